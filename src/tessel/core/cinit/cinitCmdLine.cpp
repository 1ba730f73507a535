// The command line: the usage text, the banner and the hand-over to the batch
// run. Options are declared here as the option registry grows.
#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/cinit/cinit.h"

#include <cstring>

void TesselCore_init_cmd_options(TesselEnv_ptr) {}

namespace {

void print_banner(FILE* file) {
  FP_V_F banner = TesselCore_get_banner_print_fun();
  if (banner != nullptr) banner(file);
}

void print_usage(bool quiet) {
  if (!quiet) print_banner(stderr);
  std::fprintf(stderr, "Usage:  %s [-h | -help] [options]* [input_file]\n",
               TesselCore_get_tool_name());
  std::fprintf(stderr, "   -h | -help\n      prints out current message\n");
  std::fprintf(stderr, "   -quiet\n      Quiet mode\n");
  std::fprintf(stderr,
               "   input-file\n      the file both the model and the spec were read from\n");
}

} // namespace

bool TesselCore_main(TesselEnv_ptr env, int argc, char** argv, int* status) {
  bool quiet = false;
  *status = 0;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "-help") == 0) {
      print_usage(quiet);
      *status = 2;
      return true;
    }
    if (word[0] != '-' && i == argc - 1) {
      TesselEnv_set_value(env, "input_file", argv[i]);
      break;
    }
    if (std::strcmp(word, "-quiet") == 0) {
      quiet = true;
      continue;
    }
    std::fprintf(stderr, "The command line option \"%s\" is unknown\n", word);
    *status = -1;
    return true;
  }
  if (!quiet) print_banner(stdout);
  FP_V_E batch = TesselCore_get_batch_fun();
  if (batch != nullptr) batch(env);
  return true;
}
