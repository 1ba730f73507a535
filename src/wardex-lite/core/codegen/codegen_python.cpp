// The Python target of generated monitors: the C code with its FFI entry
// point written first, then the Python 3 module of verdict and reset
// enumerations and the scalar interface that calls the compiled C code
// through ctypes.
#include "wardex-lite/core/codegen/codegen_python.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex-lite/core/codegen/scalar-support.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <cstdio>
#include <string>

int RV_generate_python_code(RV_monitor_ptr monitor, const RV_CodegenOptions& options) {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* directory = options.directory;
  const char* name = options.name;
  // The C code comes first: what it refuses, nothing is written for.
  RV_CodegenOptions c_options = options;
  c_options.hard_reset = false;
  c_options.symbolic = false;
  c_options.infinite_state = false;
  size_t input_words = 0;
  RV_CCodeForm ffi;
  ffi.scalar = false;
  ffi.input_words_out = &input_words;
  if (RV_generate_c_code(monitor, c_options, ffi) != 0) return 1;

  FILE* file = RV_codegen_open_for_writing(streams, RV_codegen_file_name(directory, name, "py"));
  if (file == nullptr) return 1;
  std::fprintf(file, "#!/usr/bin/env python3\n\n");
  std::fprintf(file, "from enum import Enum\n");
  std::fprintf(file, "from ctypes import *\n");
  std::fprintf(file, "import pathlib\n");
  std::fprintf(file, "\n");
  std::fprintf(file, "class RV_value(Enum):\n");
  std::fprintf(file, "    RV_UNKNOWN     = 0\n");
  std::fprintf(file, "    RV_TRUE        = 1\n");
  std::fprintf(file, "    RV_FALSE       = 2\n");
  std::fprintf(file, "    RV_ERROR       = 3\n");
  std::fprintf(file, "    RV_INVALID_ARG = 4\n");
  std::fprintf(file, "    RV_INVALID_LOC = 5\n");
  std::fprintf(file, "\n");
  std::fprintf(file, "class RV_reset(Enum):\n");
  std::fprintf(file, "    NO_RESET       = 0\n");
  std::fprintf(file, "    HARD_RESET     = 1\n");
  std::fprintf(file, "    SOFT_RESET     = 2\n");
  std::fprintf(file, "\n");
  RV_generate_scalar_interface(monitor, name, file, nullptr, input_words, 6, false, false,
                               options.booleanize, options.wrapping, nullptr, options.partial);
  std::fclose(file);
  return 0;
}
