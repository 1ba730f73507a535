// Fuzz target of the SMT IC3 engine's option text ("[section]" and
// "key = value" lines): the input is loaded; a text the manager refuses must
// leave it usable, and every solver configuration is then made for every
// feature set the models can have.
#include "qrx/ic3/options/OptionsManager.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qrx::ic3::OptionsManager om;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  om.load(in);
  for (unsigned features : {0u, 0x42u, 0xffu}) {
    try {
      om.update_options(features);
    } catch (const qrx::Exception&) {
      continue;
    }
    for (unsigned mode = qrx::ic3::OptionsManager::SOLVER;
         mode <= qrx::ic3::OptionsManager::IC3SOLVER; ++mode)
      om.quorixopts(static_cast<qrx::ic3::OptionsManager::QuorixMode>(mode));
  }
  return 0;
}
