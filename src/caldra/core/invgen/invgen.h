// Invariant generation: the analysis view of the current model for an
// abstract-interpretation program written in OCaml (invgenDump.cpp). Only
// numeric variables (integers, reals, pure integer enumerations) are
// tracked; conditions on anything else become nondeterministic choices;
// each set or range choice becomes a fresh integer variable NWvar_<n>_<k>
// over that domain. The control-flow graph has one location whose loop
// carries the model's next-state assignments as one parallel assignment.
//
//   Tuple5 options: manager, strategy, flavour, widening start and descend
//   InvgenFPStruct_ptr fp = Invgen_go(env, "invgen_append.smv", file, opts);
//   Invgen_dump_analysis_setup(env, fp, program);
//   InvgenFPStruct_destroy(fp);
//
// Everything reads the scalar machine of the environment. Errors go through
// the error manager and end the command.
#pragma once

#include "caldra/core/invgen/InvgenFPStruct.h"

#include <cstdio>
#include <string>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class HybridAutomaton;
typedef HybridAutomaton* HybridAutomaton_ptr;

// The five analysis options, in their fixed order.
struct InvgenOptions {
  int manager = 0;          // 0 box, 1 oct, 2 polka_s, 3 polka_l, 4 ppl_s, 5 ppl_l
  int strategy = 0;         // 0 standard, 1 guided, 2 dynamic
  int flavour = 0;          // 0 MTBDD, 1 BDD
  int widening_start = 1;   // first widening step
  int widening_descend = 2; // largest number of descending steps
};

// The set-up, then (interval manager) the fresh-variable declarations on
// smv_file when it is given.
InvgenFPStruct_ptr Invgen_go(TesselEnv_ptr env, const char* smv_file_name, FILE* smv_file,
                             const InvgenOptions& options);
InvgenFPStruct_ptr Invgen_set_up_analysis(TesselEnv_ptr env, const char* smv_file_name,
                                          const InvgenOptions& options);
void Invgen_declare_new_enum_vars(TesselEnv_ptr env, InvgenFPStruct_ptr fp, FILE* file);
bool invgen_uses_relational_domain(TesselEnv_ptr env, int manager);

// The numeric variables, and the fresh variables the labels' filtering made.
std::vector<InvgenFreshVar> invgen_filter_cfg(TesselEnv_ptr env, HybridAutomaton_ptr automaton,
                                              int* counter, std::vector<node_ptr>* numeric_vars);
std::vector<InvgenFreshVar> invgen_filter_expr(TesselEnv_ptr env, node_ptr* expr_in_out,
                                               int* counter, bool trim);
node_ptr invgen_trim_TRANS(TesselEnv_ptr env, node_ptr e, bool top);
InvgenFreshVar invgen_find_new_random_var(TesselEnv_ptr env, int* counter, node_ptr domain);

int invgen_compute_init_dependency_depth(TesselEnv_ptr env, const std::vector<node_ptr>& vars);
int invgen_compute_invar_dependency_depth(TesselEnv_ptr env, const std::vector<node_ptr>& vars);

// Refuses (a located error naming the variable) analysis names that the
// program cannot bind as OCaml values.
void invgen_check_program_names(TesselEnv_ptr env, InvgenFPStruct_ptr fp);

// Writes the analysis program; 0.
int Invgen_dump_analysis_setup(TesselEnv_ptr env, InvgenFPStruct_ptr fp, FILE* file);
// The text as an OCaml string literal's body.
std::string invgen_ocaml_escape(const char* text);

void Invgen_init(TesselEnv_ptr env);
void Invgen_quit(TesselEnv_ptr env);
void Invgen_reset(TesselEnv_ptr env);
