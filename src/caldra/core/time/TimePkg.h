// The time package: the entry point of timed models. Its start-up installs
// the timed walkers of the compilation, the hierarchy dumpers, the type
// checking, the dependency analysis, the predicate walkers and the
// printers in place of the extended checker's, and marks the model
// untimed until a model file declares its time domain. A timed model is
// never encoded in the main environment: its set-up builds the untiming
// translator, which holds the untimed model in an environment of its own;
// the checks, the simulation and the writer of the untimed model work there
// and bring verdicts and counterexamples back as timed traces.
//
//   TimePkg_init(env);   // last of Caldra_Init
//   TimePkg_go(env);     // read, flatten, build the flat model, set up
//   if (TimePkg_is_ready(env))
//     TimePkg_check_invar_properties(env, props, 0, false, false);  // verdicts in props
//   TimePkg_quit(env);   // first of Caldra_Quit
//
// Ready means: model read, hierarchy flattened, flat model built, variables
// not encoded and a translator stored under "env_translate_untime". The
// check, pick, simulation and requirement operations require readiness
// (their callers test it); TimePkg_simulate also requires
// TimePkg_can_simulate.
#pragma once

#include <cstdio>
#include <vector>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class Prop;
typedef Prop* Prop_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;
class TranslateUntime;
typedef TranslateUntime* TranslateUntime_ptr;

// The translator of the main flat hierarchy (owned by the entry).
#define ENV_TRANSLATE_UNTIME "env_translate_untime"
// The name of the layer of a translated property's monitor variables.
#define UNTIME_MONITORS_LAYER "Untime_monitors"

// Sets "env_time_domain_type" to 1 (the key must not exist yet) and
// registers the option "timed_enabled" (off), then installs, in this order,
// timed flattening, the hierarchy dumpers, type checking, dependency, the
// predicate normaliser, the predicate extractor and the printers; last, the
// timed trace printers (TimedTracePkg_init).
void TimePkg_init(TesselEnv_ptr env);
// Quits the timed trace printers, the printers, the predicate extractor, the
// predicate normaliser, the dumpers, flattening, dependency and type
// checking, in this order; destroys the translator and removes
// "env_time_domain_type".
void TimePkg_quit(TesselEnv_ptr env);

// Builds the translator of the main flat hierarchy (replacing an earlier
// one) and its untimed model: 0; 1, leaving no translator, when the
// translation raised an error (the failing step said why) or built nothing.
int TimePkg_setup_time(TesselEnv_ptr env);
// Reads the model named by the option input_file, flattens it and builds the
// flat model where not yet done, then TimePkg_setup_time; the first
// non-zero result.
int TimePkg_go(TesselEnv_ptr env);
bool TimePkg_is_ready(TesselEnv_ptr env);
// The translator of the main flat hierarchy, or null.
TranslateUntime_ptr TimePkg_get_translator(TesselEnv_ptr env);

// Writes the untimed model (with the translated specifications and problems
// of the model when with_specs) to the open file: 0, or 1 when an error was
// raised while translating or writing (part of the text may be written).
int TimePkg_write_untimed_model(TesselEnv_ptr env, FILE* out, bool with_specs);

// Check every property of the list on the untimed model, in order, grouped
// by the hierarchy of their own machines: invariants with the SMT IC3
// engine (bound k frames, implicit abstraction when asked) or with SMT BMC
// up to k; LTL properties with the K-zeno check. 0 when every check ran
// (the verdicts are in the properties: status, number and, for a false one,
// the number of its timed counterexample registered in the main trace
// manager); the engine's non-zero result at the first failure.
int TimePkg_check_invar_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props, int k,
                                   bool abstraction, bool use_bmc);
int TimePkg_check_ltl_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props, int k,
                                 bool use_bmc);

// Registers the executors "timed" (complete and partial) and "timed_r"
// (partial, with restart) of the translator in the main trace manager,
// replacing and destroying those of the same names.
void time_pkg_register_executors(TesselEnv_ptr env, TranslateUntime_ptr translator);
// Destroys the executors of those names, so that none outlives its
// translator.
void time_pkg_unregister_executors(TesselEnv_ptr env);

// The interactive mode of the simulation operations (anything else is
// automatic).
enum { TIME_PKG_MODE_INTERACTIVE = 2 };

// Chooses the starting state of the timed simulation: with a label
// ("trace.state", of a timed trace), a copy of that trace up to the state,
// with its timing and without loopbacks; otherwise a state of the initial
// ones satisfying the constraint (a simple expression as text, null for
// TRUE), chosen by the user in the interactive mode. The new trace is
// registered, made current and becomes the simulator's working trace; with
// verbose it is shown by the default plugin. 0, or 1 after a message.
int TimePkg_pick_state(TesselEnv_ptr env, TraceMgr_ptr trace_mgr, const char* label,
                       const char* constraint, int mode, bool show_all, bool verbose);
// Ready, and the simulator has a working trace.
bool TimePkg_can_simulate(TesselEnv_ptr env);
// Extends the working trace by up to `steps` steps under the constraint (a
// simple expression when `simple`, else a next expression; null for TRUE);
// with verbose the trace is shown afterwards. 0, or 1 (the trace unchanged)
// for a constraint that does not compile or cannot be untimed.
int TimePkg_simulate(TesselEnv_ptr env, TraceMgr_ptr trace_mgr, const char* constraint, int mode,
                     int steps, bool look_ahead, bool simple, bool show_all, bool verbose);

// ---- Requirements analysis on the timed model ---------------------------------
//
// Each builds the analysis's property from the requirements (a Set_t of
// properties, possibly empty; the caller's), gives it a machine of the
// language alone when ignore_fsm, checks it on the timed model (LTL with
// the K-zeno check, invariants with IC3 or SMT BMC and the abstraction
// flag) and prints a false verdict with its counterexample. The property
// (the caller's, to destroy) when the check ran; null when it failed, after
// the engine's message. A type other than LTL or invariant is an internal
// error.
struct Set_TAG;
Prop_ptr TimedDizuz_check_consistency(TesselEnv_ptr env, Set_TAG* requirements, bool ignore_fsm,
                                      bool abstraction, bool use_bmc, int k);
Prop_ptr TimedDizuz_check_assertion(TesselEnv_ptr env, Set_TAG* requirements, Prop_ptr assertion,
                                    bool ignore_fsm, bool abstraction, bool use_bmc, int k);
Prop_ptr TimedDizuz_check_possibility(TesselEnv_ptr env, Set_TAG* requirements,
                                      Prop_ptr possibility, bool ignore_fsm, bool abstraction,
                                      bool use_bmc, int k);
