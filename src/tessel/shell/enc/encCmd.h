// The encoding commands: clean_sexp2bdd_cache empties the BDD encoder's
// cache of evaluated expressions, print_formula prints the models or the
// canonical formula of a predicate, dump_expr writes the decision diagrams
// of an expression as a dot or daVinci graph.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers the three commands, reentrant, not changing the hierarchy.
void Enc_add_commands(TesselEnv_ptr env);
