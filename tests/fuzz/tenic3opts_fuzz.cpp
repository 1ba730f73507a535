// Fuzz target of the AIG engines' option reader: the input, split at white
// space, is read as a list of option names and values. A refusal must come as
// Options::error with a message; every option the list names must read back
// the same from a copy, and setting it to the text it reads must keep that text.
#include "tenic3/options/Options.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> args;
  for (std::string word; in >> word;)
    args.push_back(word);

  tenic3::Options opts;
  try {
    opts.parse(args);
  } catch (const tenic3::Options::error& e) {
    if (*e.what() == '\0') __builtin_trap();
  }
  const tenic3::Options copy(opts);
  for (const std::string& name : args) {
    std::string value;
    try {
      value = opts.get(name);
    } catch (const tenic3::Options::error&) {
      continue; // not an option name
    }
    if (copy.get(name) != value) __builtin_trap();
    try {
      opts.set(name, value);
    } catch (const tenic3::Options::error&) {
      continue; // a stored name that is refused, such as an unknown algorithm
    }
    if (opts.get(name) != value) __builtin_trap();
  }
  return 0;
}
