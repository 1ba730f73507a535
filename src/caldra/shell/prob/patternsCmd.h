// The command of the pattern package: compile_patterns, which adds the
// model's property patterns to the property database as LTL properties.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void PatternsPkg_init_cmd(TesselEnv_ptr env);
void PatternsPkg_quit_cmd(TesselEnv_ptr env);

int CommandCompilePatterns(TesselEnv_ptr env, int argc, char** argv);
