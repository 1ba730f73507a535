// The commands that look at the compiled model: show_vars, show_dependencies,
// write_order, print_iwls95options and print_fsm_stats. Their rows stand in
// the compilation commands' table (Compile_init_cmd).
#pragma once

#include "tessel/shell/cmd/cmd.h"

namespace compile_inspect_cmd {

extern const Cmd_CommandTexts SHOW_VARS_TEXTS;
extern const Cmd_CommandTexts SHOW_DEPENDENCIES_TEXTS;
extern const Cmd_CommandTexts WRITE_ORDER_TEXTS;
extern const Cmd_CommandTexts PRINT_IWLS95OPTIONS_TEXTS;
extern const Cmd_CommandTexts PRINT_FSM_STATS_TEXTS;

int CommandShowVars(TesselEnv_ptr env, int argc, char** argv);
int CommandShowDependencies(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteOrder(TesselEnv_ptr env, int argc, char** argv);
int CommandPrintIwls95Options(TesselEnv_ptr env, int argc, char** argv);
int CommandPrintFsmStats(TesselEnv_ptr env, int argc, char** argv);

} // namespace compile_inspect_cmd
