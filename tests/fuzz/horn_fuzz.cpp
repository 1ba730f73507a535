// Fuzz target of the Horn-clause path of the SMT IC3 engine: the input is
// read as an SMT-LIB 2 script; in HORN mode its clauses are printed back,
// rewritten to one relation and loaded as a transition system. Any input
// gives a loaded model or an error text, never a crash.
#include "qrx/ic3/horn/HornManager.h"
#include "qrx/ic3/horn/Smt2HornParser.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qrx::TermManager tm;
  qrx::StdTermSimplifier simpl(tm);
  tm.set_simplifier(&simpl);
  tm.set_simplification(true);
  tm.set_bool_args_restriction(false);
  {
    qrx::ic3::Smt2HornParser parser(&tm);
    std::istringstream in(text);
    try {
      parser.parse(in);
      if (parser.is_horn_mode()) {
        std::ostringstream out;
        qrx::ic3::HornPrinter(&tm).print(out, parser.get_clauses());
      }
    } catch (const qrx::Exception&) {
    }
  }
  tm.set_simplifier(nullptr);
  qrx::TermManager engine;
  qrx::ic3::ModelManager model(&engine);
  qrx::Logger logger;
  qrx::ic3::OptionsManager options;
  std::istringstream in(text);
  std::string error;
  qrx::ic3::load_horn_script(&logger, &options, in, &model, error);
  return 0;
}
