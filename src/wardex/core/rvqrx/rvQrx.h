// The runtime monitor of one LTL property over a model with infinite-domain
// variables. It answers the monitor interface (rv.h): the property's tableau is
// kept as two expression machines synchronised with the model (the
// positive one starts where the tableau's formula holds, the negative one
// where it fails), and each machine gets a side at the first heartbeat: an
// incremental SMT IC3 engine in BMC mode that answers whether the machine
// still has a fair run agreeing with every observation so far.
//
//   RV_monitor_ptr m = QrxRV_build_monitor_from_prop(prop, depth, false, observables);
//   m->configure({.observation_budget_ms = 500, .search_depth = -1});
//   RV_Observation o;
//   o.text = "x = 3";
//   RV_Step s = m->heartbeat(o);            // s.verdict: unknown, true, false or error
//   m->reset(true);                         // hard: back to the initial states
//
// This header is what the front ends call: the build, the options, the
// service's cap on the budget. Every step, reset, estimate, replay and
// setting goes through the monitor interface (rv.h); the monitor's record,
// its sides and its raw steps are the package's own (rvQrx_private.h).
//
// Verdicts come from proofs only: a side is empty when no run of its
// machine agrees with the observations, and the verdict is unknown while
// neither side is, true when only the failing side is, false when only the
// holding side is, error when both are. Two checks empty a side. The
// safety check asks whether any path of the machine from the side's belief
// agrees with the observations and takes one more transition (fairness
// left out): none gives false at the first observation that violates a
// safety property and error at the first one that no run of the model
// agrees with, whether or not the model's runs ever repeat a state. The
// engine's checks follow: a BMC search for a fair lasso, and, when it finds
// none, IC3 with implicit abstraction from the folded belief, whose proof
// that no fair run exists empties the side (an inductive invariant, as for
// G (x >= 0) on a counter). Neither of these changes a verdict by what it
// does not find: a side they leave undecided stays alive. The lasso search
// runs in a slice of the budget (a tenth, at least 20 ms), a proof at most
// 16 IC3 frames and within the heartbeat's proof budget (the option
// qrx_rv_proof_budget, by default 3 % of the budget and at least 300 ms,
// shared by both sides: the positive side's proof takes at most half of it)
// and the time the heartbeat has left (the positive side's at most half of
// that while the negative side lives). The IC3 runs of a side that stays
// undecided are tried at its first four undecided heartbeats, then at the
// 8th, 16th, ...; a proof the budget stopped is tried again there. So a
// side whose runs never loop costs little at most heartbeats and never
// starves the other, and the heartbeats that try proofs stay short.
//
// An observation at step k is the state at k and the inputs of the
// transition from k to k + 1.
//
// A side folds its observations into its belief formula (forward images by
// quantifier elimination) and restarts its engine past twice a non-zero
// maximum depth, or every 8 observations without one; a fold over
// integers may keep more states than the observations leave, which only
// weakens the proofs. An undecided BMC answer folds as well. Every 64
// restarts a side's SMT encoder, which keeps what every engine made in
// it, is made anew. Neither changes a verdict, and a long run's memory
// stays flat.
//
// A fold whose quantifier elimination fails (a non-linear machine whose
// observations leave a factor free) changes nothing of the side: a restart
// it was for is not made and the engine keeps every observation; an
// undecided side runs IC3-IPA from its belief before the observations
// (only a proof that no fair run exists counts; the run is made once per
// belief) and sets its engine up again with all of them at its next step.
// A soft reset whose fold fails restarts both sides from every state.
//
// Every heartbeat ends within the monitor's time budget (its setting
// observation_budget_ms, QRXRV_DEFAULT_BUDGET_MS unless configured): a side
// whose engine runs out of its slice is undecided, the side keeps its
// belief and observations and the next heartbeat sets its engine up again
// and resumes. An interrupt ends the heartbeat the same way at once (the
// other side gets no time).
#pragma once

#include "wardex-lite/core/rvsynth/rv.h"

// The default time budget of one observation, in milliseconds.
#define QRXRV_DEFAULT_BUDGET_MS 10000

struct Ic3Qrxic3Opts;
struct Ic3SmtLtlSetupArgs;
struct Ic3SmtLtlEngine;

// The SMT monitor of the property, stored in "RVMonitorDB"; a stored SMT
// monitor is returned unchanged (depth and observables ignored), a stored
// finite-state one is replaced. The search depth is max_depth, the budget
// QRXRV_DEFAULT_BUDGET_MS until configure gives another. An error while
// the tableau is built leaves nothing stored, prints "An error occured
// during tableau construction." and leaves through the error manager with
// status 1; so does a model or property the SMT encoder does not take,
// after the encoder's reason and "The SMT monitor cannot be built: ...".
RV_monitor_ptr QrxRV_build_monitor_from_prop(Prop_ptr property, unsigned max_depth, bool flag,
                                             NodeList_ptr observables);

// Registers (and unregisters) the SMT monitors' options: among them
// qrx_rv_proof_budget, the time in milliseconds that the sides' proofs that
// no fair run exists may take together in one heartbeat (0: none is
// tried), or "auto" (the default): 3 % of the heartbeat's budget, at least
// 300 ms. Either way a proof ends within the heartbeat's budget.
void QrxRV_init_opts(TesselEnv_ptr env);
void QrxRV_quit_opts(TesselEnv_ptr env);

// Caps the time budget of every SMT monitor's heartbeat at ms milliseconds
// (0 removes the cap): the monitor server's budget per request.
void QrxRV_set_budget_cap(TesselEnv_ptr env, int ms);

// Test seam: replaces, for the SMT monitors of this environment, the
// engine set-up of the sides and of their IC3-IPA runs (null restores
// Ic3_smt_check_ltl_property_setup, as the full layer's quit and reset do).
typedef int (*QrxRV_engine_setup_fn)(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                     const Ic3SmtLtlSetupArgs& args, Ic3SmtLtlEngine* out);
void QrxRV_set_engine_setup(TesselEnv_ptr env, QrxRV_engine_setup_fn fn);
