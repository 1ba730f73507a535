// The Python target of generated monitors: a Python 3 module that loads the
// monitor's C code, compiled as a shared library, through ctypes and runs it
// with one method call per observation.
//
//   RV_CodegenOptions o;
//   o.name = "mon";
//   RV_generate_python_code(monitor, o);
//   // writes mon.py, and mon.c/mon.h with the FFI entry point; then:
//   //   cc -fPIC -shared -o libmon.so mon.c
//   //   python3 -c 'import mon; m = mon.Monitor(); print(m.run({"x": 0},
//   mon.RV_reset.HARD_RESET))'
//
// The class keeps the current location; its first call must ask for a hard
// reset, which puts the monitor at its initial location.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "wardex-lite/core/codegen/codegen_options.h"

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;

// Writes <directory>/<name>.py and, through RV_generate_c_code, the C source
// and header beside it (the tables form, synthesised without a hard reset;
// the symbolic and infinite-state requests are not read). The variables
// cube (null: the monitor's observable cube) is what the C code's state
// vector holds. 0, or 1 after a message (the file cannot be opened, or the
// monitor cannot be written in C).
int RV_generate_python_code(RV_monitor_ptr monitor, const RV_CodegenOptions& options);
