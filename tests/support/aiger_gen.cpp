// Writes one generated circuit of tests/support/aiger_models.h to a file
// (binary AIGER, ASCII for a name ending in ".aag", compressed for ".gz")
// and prints the first frame of its bad state, or "safe".
//
//   aiger_gen FAMILY N safe|unsafe FILE
#include "support/aiger_models.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  auto usage = [] {
    std::fprintf(stderr, "usage: aiger_gen FAMILY N safe|unsafe FILE\nfamilies:");
    for (const std::string& f : test_support::model_families())
      std::fprintf(stderr, " %s", f.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  };
  if (argc != 5) return usage();
  const std::string family = argv[1], size = argv[2], variant = argv[3];
  if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos ||
      size.size() > 6 || (variant != "safe" && variant != "unsafe"))
    return usage();
  try {
    test_support::GeneratedModel m =
        test_support::generate(family, unsigned(std::stoul(size)), variant == "safe");
    if (!aiger_open_and_write_to_file(m.aig.get(), argv[4])) {
      std::fprintf(stderr, "aiger_gen: %s\n", aiger_error(m.aig.get()));
      return 1;
    }
    if (m.bad_frame < 0)
      std::printf("safe\n");
    else
      std::printf("%d\n", m.bad_frame);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "aiger_gen: %s\n", e.what());
    return 2;
  }
  return 0;
}
