// Monitors in further languages, each reached through the generate_monitor
// hook for its target language. Every generator synthesises the monitor
// automaton, packs the tables as the C monitor does, and writes its files
// into the working directory:
//
//   "cpp"     <name>.hpp, <name>.cpp: class <name> in namespace <module>
//   "java"    RV_value.java, RV_reset.java, BaseMonitor.java, <name>.java
//             in package <module>
//   "lisp"    <name>.lisp: class <name> in package <module>
//   "prolog"  <name>.pl: module <module> exporting <name>/5, <name>_old/5
//   "llvm"    <module>.ll: the functions <name> and <name>_ex (no -p)
//
//   int r = RV_generate_cpp_code(monitor, "rvsynth", "monitor", 3, false, nullptr);
//
// The arguments are the monitor, the module name, the monitor name, the
// construction level (1 to 4), partial observability (base-3 packing) and the
// variables cube that state vectors hold (null: the observable cube). Result:
// 0, or 1 after a message on the error stream.
#pragma once

#include "tessel/core/dd/ddOps.h"

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;

int RV_generate_cpp_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                         int level, bool partial, bdd_ptr vars_cube);
int RV_generate_java_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                          int level, bool partial, bdd_ptr vars_cube);
int RV_generate_lisp_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                          int level, bool partial, bdd_ptr vars_cube);
int RV_generate_prolog_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                            int level, bool partial, bdd_ptr vars_cube);
int RV_generate_llvm_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                          int level, bool partial, bdd_ptr vars_cube);
