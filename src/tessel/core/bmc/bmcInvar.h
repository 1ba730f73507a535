// Invariant checking with SAT: an invariant P (a propositional property
// that must hold in every reachable state) decided by
// - classic induction: base and one-step induction in one problem; proves P
//   or reports that the induction fails;
// - Een-Sorensson: temporal induction over loop-free paths, a base and a
//   step problem per bound, each with a fresh solver;
// - ZigZag: the same with one incremental solver, the initial states in a
//   group of their own so that the step is the base without it;
// - Dual: one incremental solver extending paths from the initial states,
//   another extending induction paths forward or backward from a bad state;
// - falsification: incremental search for counterexamples only, a window
//   of bounds per solve.
// Each prints its verdict ("-- invariant P  is true" / "  is false", or a
// progress line per bound), sets the property's status and, when the
// option counter_examples is set, registers and prints the counterexample.
//
//   Bmc_GenSolveInvarZigzag(env, prop, 10);
//
// A property already True or False is left alone. Solver failures end the
// command with an internal error; an interrupted solve unwinds with the
// interrupt.
#pragma once

#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"

// Classic induction; with must_solve the problem is solved, with a dump
// type it is written first. Returns 0.
int Bmc_GenSolveInvar(TesselEnv_ptr env, Prop_ptr prop, bool must_solve, Bmc_DumpType dump_type,
                      const char* dump_fname_template);
// The classic problem for the Boolean expression p on fsm: 0 proved, 3
// false, an initial state breaking p (its one-state counterexample in
// trace_out), 2 only the induction step fails (its trace in trace_out),
// 1 no solver. Traces only when counter_examples is set and trace_out given.
int Bmc_induction_algorithm(TesselEnv_ptr env, BeFsm_ptr fsm, node_ptr p, Trace_ptr* trace_out,
                            NodeList_ptr symbols);

// Een-Sorensson up to max_k; returns 0.
int Bmc_GenSolveInvar_EenSorensson(TesselEnv_ptr env, Prop_ptr prop, int max_k,
                                   Bmc_DumpType dump_type, const char* dump_fname_template,
                                   bool use_extra_step);
// 0 proved, 1 false (trace in trace_out when counter_examples is set), 2
// undecided up to max_k, 3 no solver. prop may be null (no dumps).
int Bmc_een_sorensson_algorithm(TesselEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr bool_fsm,
                                node_ptr p, int max_k, Bmc_DumpType dump_type,
                                const char* dump_fname_template, Prop_ptr prop, bool print_progress,
                                bool use_extra_step, Trace_ptr* trace_out);
int Bmc_een_sorensson_algorithm_without_dump(TesselEnv_ptr env, BeFsm_ptr fsm,
                                             BoolSexpFsm_ptr bool_fsm, node_ptr p, int max_k,
                                             bool use_extra_step, Trace_ptr* trace_out);

// 0, or 1 when no solver could be made.
int Bmc_GenSolveInvarZigzag(TesselEnv_ptr env, Prop_ptr prop, int max_k);
// closure 0 backward (refused for models with inputs), 1 forward; 0, or 1
// when no solver or refused.
int Bmc_GenSolveInvarDual(TesselEnv_ptr env, Prop_ptr prop, int max_k, int closure);
// step (> 0) bounds per solve; 0, or 1 when no solver.
int Bmc_GenSolveInvarFalsification(TesselEnv_ptr env, Prop_ptr prop, int max_k, int step);

// Gives BDD invariant checking its hand-over to SAT (the "bdd-bmc"
// strategy): classic induction and Een-Sorensson. Called at start-up after
// the BDD checkers.
void Bmc_init_invar_handover(TesselEnv_ptr env);
