// The monitor interface: what every front end asks of a runtime monitor of
// one LTL property, whatever its kind. Two kinds answer it: the
// finite-state monitor of this package (rvFsm_private.h: the property's
// tableau multiplied with the model's BDD machine, a belief state per
// side) and the SMT monitor of the full layer (wardex/core/rvqrx). The
// interface holds no data: each kind keeps its own state, and what a front
// end may read of it comes back as data (RV_Step, RV_Settings, RV_Scope,
// estimates as texts).
//
//   RV_monitor_ptr m = RV_build_monitor_from_props(env, {prop}, false, nullptr, observables);
//   RV_Observation o;
//   o.text = "x = 1 & y = 0";
//   RV_Step s = m->heartbeat(o);              // s.verdict: RV_Verdict::False
//   m->reset(true);                           // hard reset: back to the initial states
//
// Monitors are kept in the environment under "RVMonitorDB", from the
// property they were built for to the monitor, so every front end finds the
// same one. The package (RVsynth_init/RVsynth_quit) owns them; building a
// monitor for a property that has one replaces it. A monitor owns its
// tableau's layers and everything it built over them; destroying it
// removes the layers from the encoders and the symbol table.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"
#include "wardex-lite/core/rvsynth/rvVerdict.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class Prop;
typedef Prop* Prop_ptr;
class Prop_Rewriter;
typedef Prop_Rewriter* Prop_Rewriter_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class Automaton;
typedef Automaton* Automaton_ptr;
class AutomataBddLoc;
typedef AutomataBddLoc* AutomataBddLoc_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;

// How a step of the monitor interface went.
enum class RV_StepStatus {
  Ok,             // the monitor took the step; the verdict is its verdict now
  BadObservation, // the observation did not compile (its message printed); no step was
                  // taken and the monitor is as it was
  Failed,         // the step or reset raised an error (its message printed)
};

struct RV_Step {
  RV_StepStatus status;
  RV_Verdict verdict; // Error unless the status is Ok
};

// A monitor's settings, for RV_monitor::configure and settings. A field
// left at -1 is not changed by configure; settings gives -1 for one the
// kind of monitor does not have (a finite-state monitor has neither).
struct RV_Settings {
  int observation_budget_ms = -1; // the time budget of one observation in ms (> 0)
  int search_depth = -1;          // the depth bound of its searches (0: none)
};

// A stored trace replayed through a monitor: the trace numbered from 1,
// its states from `from` to `to` (0 or -1: the last), "n, verdict" per
// state to out (null: the output stream). always_reset soft-resets before
// every state but the first. An SMT monitor replays with one of its
// engines (0 simple, 1 optimized, 2 incremental) and its optimisation
// flags; a finite-state one steps itself and ignores both.
struct RV_Replay {
  Prop_ptr property = nullptr; // the property the monitor was built for
  TraceMgr_ptr traces = nullptr;
  int trace_number = 1;
  int from = 0;
  int to = 0;
  FILE* out = nullptr;
  bool always_reset = false;
  int engine = 2;
  int flags = -1;
};

class TraceVarFrame;
class Trace;
typedef Trace* Trace_ptr;
typedef TraceVarFrame* TraceIter;

// One observation as a caller has it; each kind of monitor compiles it as
// it reads observations. Exactly one of the forms is given: the text of a
// simple expression over the model's variables (the shell's -c, the
// service), a step of a stored trace (its frozen and state variables), or
// an observation its caller compiled already for this kind of monitor (a
// BDD for a finite-state monitor, an expression for an SMT one: the
// generated monitors' steps).
struct RV_Observation {
  const char* text = nullptr;
  Trace* trace = nullptr;
  TraceVarFrame* step = nullptr;
  bdd_ptr bdd = nullptr;
  node_ptr expr = Nil;
};

// Environment keys.
#define RV_MONITOR_DB_KEY "RVMonitorDB"
#define RV_MONITOR_UN_KEY "RVMonitorUN"
#define RV_LTL_SPEC_COUNTER_KEY "ltl_spec_counter"
// The monitor booleanizer of a booleanized model (the full layer owns it).
#define RV_BOOLEANIZER_KEY "runtime_monitor_booleanizer"

// What a monitor watches, as data: the property, the model's encoder and
// symbols it was built over, the model's variables and the observed ones,
// and the symbol-table layers it declared its own symbols in. Borrowed:
// valid while the monitor lives and is not rebuilt.
struct RV_Scope {
  Prop_ptr property = nullptr; // the property as the monitor reads it (rewritten)
  Prop_ptr source = nullptr;   // the first of the list it was built from, else property
  BddEnc_ptr bdd_enc = nullptr;
  SymbTable_ptr symb_table = nullptr;
  NodeList_ptr model_vars = nullptr;  // state, frozen and input variables of the model
  NodeList_ptr observables = nullptr; // the observed variables and expressions
  std::vector<SymbLayer_ptr> layers;  // the monitor's own layers
};

// The one interface of both kinds of monitor, through which every front
// end reaches them: the shell's commands, the trace replays, the monitor
// service, the code generators and the library's generated monitors.
// Nothing escapes a step: errors come back as RV_Step statuses.
class RV_monitor : public EnvObject {
public:
  explicit RV_monitor(TesselEnv_ptr env) : EnvObject(env) {}
  RV_monitor(const RV_monitor&) = delete;
  RV_monitor& operator=(const RV_monitor&) = delete;

  // Whether this is the infinite-state (SMT) monitor (for the monitor
  // packages and tests: front ends ask refuse_kind).
  virtual bool is_smt() const = 0;
  // Whether a command that asks for the SMT kind (smt: its -x) or for the
  // finite-state kind refuses this monitor, after the message that says
  // which kind it is: "The monitor of this property is not an SMT monitor."
  // from a finite-state monitor asked as an SMT one, "The monitor of this
  // property is an SMT monitor: use -x." from an SMT monitor asked as a
  // finite-state one.
  virtual bool refuse_kind(bool smt) = 0;

  // One step with the observation. Both kinds read a text once, its
  // reasons as data, and refuse one that does not compile with
  // RV_refuse_observation ("observation N: reason", kept as
  // observation_diagnostic()): a finite-state monitor into a BDD of
  // constraints (simulate_get_constraints_diagnosed, through the
  // booleanizer when one is active), an SMT monitor with
  // RV_check_observation_text, also refusing a value no integer has.
  virtual RV_Step heartbeat(const RV_Observation& observation) = 0;
  // Hard (true) or soft reset; the verdict the monitor holds afterwards.
  virtual RV_Step reset(bool hard) = 0;
  // The assignments of the variables that are not observed which agree
  // with the observations so far, as texts over the model the user wrote
  // (at most "shown_states" of them): false, after a message, when they
  // cannot be found.
  virtual bool estimate(std::vector<std::string>* states) = 0;
  // Around RV_release_transient: the monitor adds the shared nodes it holds
  // to `held` and lets go of everything else that may hold transient
  // nodes; after the release it makes what it let go of again. A monitor
  // whose beliefs are diagrams has nothing to do.
  virtual void before_transient_release(std::vector<node_ptr>* held) { (void)held; }
  virtual void after_transient_release() {}
  // Whether the constraint (a simple expression over the model) meets the
  // states the monitor believes possible. Errors leave through the error
  // manager.
  virtual bool constraint_possible(node_ptr constraint) = 0;
  // Replays the trace slice: 0, or 1 when a step or a reset could not be
  // made (after its message). A first state past the trace is refused with
  // "Error: invalid initial state of trace!" (0).
  virtual int verify_trace(const RV_Replay& replay) = 0;
  // Gives the monitor the settings that are set (not -1): false, the
  // monitor unchanged, when it has no such setting or a value is out of
  // range (a budget of 0 or less, a negative depth).
  virtual bool configure(const RV_Settings& settings) = 0;
  // The monitor's settings now.
  virtual RV_Settings settings() const = 0;

  // The verdict the monitor holds.
  virtual RV_Verdict current_verdict() const = 0;
  // The observations the monitor took in its current run (since the build
  // or the last reset): an observation that does not compile is named by
  // the number the next one takes ("observation N: reason").
  virtual unsigned observations_in_run() const = 0;
  // The message of the last observation that did not compile, as the
  // heartbeat printed it on the error stream ("observation N: reason",
  // without the newline); empty once a step was taken. Front ends that
  // hand the reason on (the service's error data) read it here.
  virtual const std::string& observation_diagnostic() const = 0;
  // What the monitor watches.
  virtual RV_Scope scope() const = 0;
  // The cube of the observed Boolean variables and bits the monitor reads
  // its observations over (a new reference): what a generated monitor
  // packs its inputs over.
  virtual bdd_ptr observables_cube() const = 0;
};
typedef RV_monitor* RV_monitor_ptr;

// Destroys a monitor of either kind (not stored: the caller's).
void RV_monitor_destroy(RV_monitor_ptr self);
// The verdict as the generated monitors' RV_value (0 unknown, 1 true, 2
// false, 3 error).
int RV_output_value(const RV_monitor* self);

// ---- Construction ------------------------------------------------------------

// Builds, registers and returns the monitor of the one property of the
// list (the s flag is not used by the finite-state build). The observables
// are the variables of the list and of the observable cube's support (both
// may be empty: then every model variable is observable). A list that does
// not hold exactly one property, a cube with a negated variable or a
// value, or an observable that RV_observable_is_valid refuses, is refused
// before the property's current monitor is touched: a message on the error
// stream and null. An error while the tableau is built removes the monitor,
// prints "An error occured during tableau construction." and ends the command with status 1.
RV_monitor_ptr RV_build_monitor_from_props(TesselEnv_ptr env,
                                           const std::vector<Prop_ptr>& properties, bool s_flag,
                                           bdd_ptr observable_cube, NodeList_ptr observables);
// Whether the observable is a variable of the model or a well-formed
// Boolean expression over it (the type checker reports what is ill-formed).
bool RV_observable_is_valid(TesselEnv_ptr env, node_ptr observable);
// The tableau of the formula (in context, or Nil) as a module numbered uid,
// flattened into layer and merged into hierarchy; its future-time and
// past-time variables are handed back through the out parameters that are
// given (new lists, the caller's).
void RV_ltl_spec_to_hierarchy(TesselEnv_ptr env, node_ptr formula, node_ptr context,
                              SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, unsigned uid,
                              NodeList_ptr* future_vars, NodeList_ptr* past_vars);
// The monitor of the property, or null.
RV_monitor_ptr RV_find_monitor(TesselEnv_ptr env, Prop_ptr property);
// Stores the monitor as the property's, destroying the one it replaces.
void RV_register_monitor(TesselEnv_ptr env, Prop_ptr property, RV_monitor_ptr monitor);
// The monitor of the property at the index, or null after "There's no
// property at this index!" or "There's no monitor built!" on the error
// stream.
RV_monitor_ptr RV_lookup_monitor(TesselEnv_ptr env, int prop_index);
// True, after "The monitor of this property is an SMT monitor: use -x." on
// the error stream, when the monitor is an SMT monitor: the finite-state
// commands read BDDs it does not have.
bool RV_refuse_smt_monitor(RV_monitor_ptr monitor);
// RV_lookup_monitor, refusing an SMT monitor (null after the message).
RV_monitor_ptr RV_lookup_finite_monitor(TesselEnv_ptr env, int prop_index);

// ---- Observations that do not compile -------------------------------------------

// The observation text read and type-checked as a Boolean simple
// expression over the symbol table, nothing printed: the expression, or Nil
// with the reasons in *reasons ("not a Boolean expression" for a
// well-typed one of another type).
node_ptr RV_check_observation_text(TesselEnv_ptr env, SymbTable_ptr st, const char* text,
                                   std::vector<std::string>* reasons);

// ---- Stored traces as observations --------------------------------------------

// A step of a stored trace read as an observation, the one reading of every
// replay and of every heartbeat given a trace step: the step's frozen and
// state variables and state defines, and the inputs (and input defines) of
// the transition that leaves it, which the next step holds; the last step
// of the trace has none. A new BDD over the encoder's current-state and
// input variables.
bdd_ptr RV_trace_observation_bdd(BddEnc_ptr enc, Trace_ptr trace, TraceIter step);
// The same as an expression over the trace's symbols (neither flattened nor
// checked); a value that is a set is left out.
node_ptr RV_trace_observation_expr(TesselEnv_ptr env, Trace_ptr trace, TraceIter step);
// Its two parts: the step's state, and the inputs of the transition that
// leaves it (TRUE after the last step).
node_ptr RV_trace_state_expr(TesselEnv_ptr env, Trace_ptr trace, TraceIter step);
node_ptr RV_trace_inputs_expr(TesselEnv_ptr env, Trace_ptr trace, TraceIter step);
// "%u, " with the step when not 0, then the verdict's word and a newline,
// to file or (null) the output stream.
void RV_print_verdict_line(TesselEnv_ptr env, FILE* file, unsigned step, RV_Verdict verdict);

// ---- The package ---------------------------------------------------------------

// The simulation package's parser of constraint texts, for the monitor's
// front ends: the text as a BDD over the encoder's variables, or null after
// a message (next() only with allow_nexts, inputs only with allow_inputs).
bdd_ptr Simulate_get_constraints_from_string(TesselEnv_ptr env, const char* text, BddEnc_ptr enc,
                                             bool allow_nexts, bool allow_inputs);

// The entries of observations the memos keep between heartbeats: what
// observations share (their atoms) is found again, while the memory stays
// bounded however many distinct observations a monitor is given.
#define RV_OBSERVATION_MEMO 16384
// The shared nodes observations may leave in the node manager (their
// atoms, their constants and what their evaluation made of them) before
// they are all let go.
#define RV_OBSERVATION_NODES (4 * RV_OBSERVATION_MEMO)
// Brackets the compilation of one observation into a BDD of the encoder:
// of what observations add to the encoder's evaluation cache and to the
// type checker's memo, the most recent `keep` entries stay; the dependency
// memo is emptied past four times `keep` entries. Entries the model's own
// compilation made stay. The shared nodes the observations made are
// transient (NodeMgr.h): once more than RV_OBSERVATION_NODES of them are in
// the node manager, every memo that may hold them is emptied (the
// observations' entries in the encoder's cache and the type checker's
// memo, the symbol table's memos) and they are freed, so that the memory
// stays bounded by the model however many new atoms and constants the
// observations bring.
void RV_observation_start(TesselEnv_ptr env, BddEnc_ptr enc);
void RV_observation_end(TesselEnv_ptr env, BddEnc_ptr enc, std::size_t keep);
// Frees the transient nodes (NodeMgr.h) that no monitor of the environment
// holds, after every monitor has let go of its encoders and memos that may
// hold others (RV_monitor::before_transient_release) and the memos of the
// encoder's symbol table, its evaluation cache and type checker, the
// dependency memo and the normal forms are emptied; then every monitor
// makes its encoders again.
void RV_release_transient(TesselEnv_ptr env, BddEnc_ptr enc);

// Creates "RVMonitorDB" (or empties it, destroying its monitors) and drops
// any "RVMonitorUN" monitor.
void RVsynth_init(TesselEnv_ptr env);
// Destroys every monitor and removes both keys.
void RVsynth_quit(TesselEnv_ptr env);
