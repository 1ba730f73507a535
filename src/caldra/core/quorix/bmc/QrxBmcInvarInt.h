// What the invariant algorithms of SMT BMC share: the preparation of one
// check (status test, ground machine, property rewriter, scalar machine and
// flattened invariant, with status and trace copied back and the rewriter
// released when the run ends, also when an error unwinds through it), the
// options they read, the verdict texts and the timed formulas they build.
// Private to QrxBmcNonInc.cpp, QrxBmcInc.cpp and QrxBmcItp.cpp.
#pragma once

#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/utils/StreamMgr.h"

#include <optional>

class QrxBmcInvarRun {
public:
  // Prepares the check of prop on enc (enc2: a second encoding that also
  // gets the rewriter's layer, or null). With status_test, a property that
  // is not Unchecked leaves the run empty (skipped() is true).
  QrxBmcInvarRun(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, QrxEnc_ptr enc2,
                 bool status_test = true);
  // Copies status and trace back to the given property; releases the
  // rewriter.
  ~QrxBmcInvarRun();
  QrxBmcInvarRun(const QrxBmcInvarRun&) = delete;
  QrxBmcInvarRun& operator=(const QrxBmcInvarRun&) = delete;

  bool skipped() const { return rw == nullptr; }
  // Logs the text at verbosity above 0.
  void banner(const char* text) const;
  // e[t].
  node_ptr at(node_ptr e, int t) const;
  node_ptr not_p(int t) const;
  // Prints the property as the verdicts show it (print_invar).
  void print_prop() const;
  void print_prop_line(const char* prefix, const char* suffix) const;
  // " for " and the property in the log, at verbosity above 2.
  void log_for_prop() const;
  // The model of `from` at times 0..s as a registered counterexample when
  // cex is on and it replays (Qrx_Bmc_Utils_trace_replays: the model of
  // `from` is gone then): its index, or -1.
  int extract(QrxEnc_ptr from, const char* name, int s) const;
  // Status False with the trace of that index (-1 for none); prints the
  // verdict when print_verdict.
  void report_false_with_trace(int index, int s, bool print_verdict);
  void report_true(const char* suffix);
  // The first time in lo .. hi at which the model of `from` violates the
  // property; hi when none does.
  int first_violation(QrxEnc_ptr from, int lo, int hi) const;
  // Asserts NOT P[t] above a new backtrack point of `on` and solves:
  // whether it is satisfiable. The point stays for the caller to pop.
  bool violated_at(QrxEnc_ptr on, int t) const;
  // Writes the problem when a template is given.
  void dump(const char* file, QrxBmcDumpFormat format, node_ptr problem, int k,
            const char* suffix) const;

  TesselEnv_ptr env;
  ExprMgr_ptr em;
  StreamMgr_ptr streams;
  QrxEnc_ptr enc;
  Prop_ptr original;               // the caller's property
  QrxPropRewriter_ptr rw{nullptr}; // owned; null when skipped
  Prop_ptr prop{nullptr};          // the rewritten property, owned by rw
  SexpFsm_ptr fsm{nullptr};        // its scalar machine
  node_ptr P{nullptr};             // its flattened invariant
  bool show;                       // "qrx BMC show trace option"
  bool cex;                        // counter_examples
  int verbosity;
};

// Uniq(t): the state at time t differs from those at times 0 .. t-1.
node_ptr qrx_bmc_invar_uniqueness(QrxEnc_ptr enc, SexpFsm_ptr fsm, int t);
// Whether the environment's options ask for shown traces.
bool qrx_bmc_invar_show(TesselEnv_ptr env);
