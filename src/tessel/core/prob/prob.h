// The problem package: the property database ("+@_problem_db") and its
// accessor ("+/_prop_dba"), recreated at start-up and at every reset.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void ProbPkg_init(TesselEnv_ptr env);
void ProbPkg_quit(TesselEnv_ptr env);
