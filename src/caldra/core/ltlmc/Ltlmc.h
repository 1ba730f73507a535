// LTL properties checked on one trace of the trace manager instead of on the
// model: the trace becomes a formula over timed variables (state and frozen
// values of step m at time m - 1, the inputs stored at step m at time m - 2)
// and the property's bounded tableau at the trace's length, with the chosen
// loopback, is conjoined with it; the property can hold on the trace exactly
// when some completion of the unassigned values satisfies both. With finite
// semantics the property is first turned into an invariant over a monitor
// of LTL on finite words, and the trace must violate that invariant at some
// step. The problem is decided by the SMT solver or, over a fresh Boolean
// encoding, by the SAT solver named by the option sat_solver.
//
//   int r = Ltlmc_check_ltlspec_on_trace(env, prop, trace, 0, true, false);
//   // 0: "The property ... is satisfied on trace "1"." was printed
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class Prop;
typedef Prop* Prop_ptr;
class Trace;
typedef Trace* Trace_ptr;

void Ltlmc_init(TesselEnv_ptr env);
void Ltlmc_quit(TesselEnv_ptr env);

// 0 when the property can hold on the trace, 1 when it cannot (a message in
// both cases), -1 after a fatal error (its own message only). loopback: an
// absolute 0-based loopback step or the no-loopback value.
int Ltlmc_check_ltlspec_on_trace(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback,
                                 bool use_smt, bool finite);
