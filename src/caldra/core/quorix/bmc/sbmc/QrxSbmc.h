// Incremental zig-zag SBMC of LTL properties with past operators over the
// SMT encoder: one solver context for all bounds k = 0, 1, ...; each bound
// adds its step, loop and k-invariant constraints for good, optionally
// tries the simple-path completeness check, then asks for a counterexample
// of length k with the bound's closing constraints under a backtrack point.
//
//   QrxEnc_ptr enc = qrx_bmc_new_encoder(bdd_enc);
//   Qrx_Sbmc_zigzag_incr(env, enc, prop, 10, true, false);  // status, trace
//   QrxEnc_destroy(enc);
//   Quorix_sbmc_check_zigzag_inc(env, prop, 10, true, true); // own encoder, errors caught
//
// Times: state i of a path lives at time i + 2, time 0 is the state L the
// loop returns to and time 1 the state E after the last one. A property
// that is not Unchecked is left alone. The status becomes True (no simple
// path is left), False (a counterexample "QRX SBMC Counterexample" is
// registered when counter_examples is on) or stays Unchecked at the bound.
// On every way out of a check, an error's included, the layer "LTL
// translation vars", the rewriter and the SBMC records are released; only a
// check that ran to its end copies status and trace back to the property.
#pragma once

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmcTableauInc.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/list.h"

// The incremental SBMC encoding of one LTL check on an encoding, for a
// driver that owns the bound loop:
//
//   QrxSbmcIncRun run(env, enc, prop);
//   run.set_up(true, false);            // rewrites prop, resets enc, base
//   for (int k = 0, prev = -1000; ...; prev = k++) {
//     run.add_bound(k, prev, false);     // kept for every later bound
//     QrxEnc_push_backtrack_point(enc);
//     run.add_k_dependent(k);            // a path of length k closes here
//     ... QrxEnc_solve(enc) ...
//     QrxEnc_pop_backtrack_point(enc);
//   }
//   // the destructor: layer shut down, verdict of work() copied back
//
// The status set on work() reaches the property when the run ends, unless
// an error unwinds through it.
class QrxSbmcIncRun {
public:
  QrxSbmcIncRun(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop);
  virtual ~QrxSbmcIncRun();
  QrxSbmcIncRun(const QrxSbmcIncRun&) = delete;
  QrxSbmcIncRun& operator=(const QrxSbmcIncRun&) = delete;

  // Ground machine and rewriting of the property, the SBMC variables and
  // their layer, the initial condition and the base unrolling.
  void set_up(bool virtual_unrolling, bool completeness);
  // The state vectors of bound k and the constraints of bound k that hold at
  // every later bound (with completeness the simple-path constraints); prev
  // is the previous bound (-1000 before the first).
  void add_bound(int k, int prev, bool completeness);
  // LastState_k and the k-dependent part, under the caller's backtrack point.
  void add_k_dependent(int k);
  Prop_ptr work() const { return work_; }

protected:
  node_ptr at(node_ptr var, int t) const { return QrxBmc_untimed_expr_to_time(em_, var, t); }
  node_ptr l_at(int i) const { return at(vars_->l_var, qrx_sbmc_real_k(i)); }
  node_ptr last_at(int i) const { return at(vars_->LastState_var, qrx_sbmc_real_k(i)); }
  void assert_expr(node_ptr e) { QrxEnc_assert_expr(enc_, e); }
  void assert_list(lsList l);
  // Asserts e; at verbose level 6 logs the label (with its arguments) and e.
  void assert_logged(node_ptr e, const char* label, int a = 0, int b = 0);
  void warn_infinite_precision();
  void tear_down();

  TesselEnv_ptr env_;
  QrxEnc_ptr enc_;
  Prop_ptr prop_; // the property as the user named it, printed
  OptsHandler_ptr opts_;
  Logger_ptr logger_;
  ExprMgr_ptr em_;
  int unwinding_; // exceptions in flight when the run began
  QrxPropRewriter_ptr rw_ = nullptr;
  Prop_ptr work_ = nullptr; // the rewritten property, checked
  SexpFsm_ptr fsm_ = nullptr;
  node_ptr f_ = Nil; // the negated property with its justice, in NNF
  qrx_sbmc_state_vars* vars_ = nullptr;
  hash_ptr infos_ = nullptr;       // subformula -> record
  node_ptr simple_path_var_ = Nil; // declared, not constrained
  node_ptr loop_exists_ = Nil;     // LoopExists at time 0
  bool lassos_only_ = true;        // a finite path may end in a dead end
  array_t* in_loop_ = nullptr;     // InLoop_i by bound
};

// Checks the LTL property with the encoding (its assertions are reset
// first) for the bounds 0 .. k; 0. Errors leave through the error manager.
int Qrx_Sbmc_zigzag_incr(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                         bool do_virtual_unrolling, bool do_completeness_check);
// Refused: "currently not implemented" through the error manager.
int Qrx_Sbmc_zigzag_incr_assume(QrxEnc_ptr enc);
// The check on a new encoding over the environment's BDD encoding, under a
// recovery point: 0, or 1 when an error ended it.
int Quorix_sbmc_check_zigzag_inc(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                                 bool do_completeness_check);
// Each property of the list in order; 1 at the first check that failed.
int Quorix_sbmc_check_props_zigzag_inc(TesselEnv_ptr env, lsList props, int k,
                                       bool do_virtual_unrolling, bool do_completeness_check);

// The counterexample of the solver's model for bound k: announced,
// registered and shown; the trace.
Trace_ptr Qrx_Sbmc_Utils_generate_and_print_cntexample(QrxEnc_ptr enc, NodeList_ptr symbols,
                                                       node_ptr l_var, int k,
                                                       const char* description);
// Fills the fresh trace with states 0..k (times 2..k + 2) and marks the
// loopback that the selector l_var chooses; the trace.
Trace_ptr Qrx_Sbmc_Utils_fill_cntexample(QrxEnc_ptr enc, node_ptr l_var, int k, Trace_ptr trace);
