// The encoding commands (clean_sexp2bdd_cache, print_formula, dump_expr), registered with the
// framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Enc_add_commands(TesselEnv_ptr env);
