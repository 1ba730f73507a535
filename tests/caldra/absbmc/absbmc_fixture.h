// The SMT model of a model text built by go_qrx, with the options of the
// refinement loop at the command's defaults, and the oracle checks of the
// abstract BMC tests: a counterexample trace replayed on the concrete model
// by z3, and a set of invariants checked inductive by z3.
#pragma once

#include "../quorix/qrx_model_fixture.h"
#include "../quorix/qrx_z3.h"

#include "caldra/core/absbmc/absbmc.h"
#include "caldra/core/absbmc/absbmcBmc.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"

#include <sstream>
#include <string>
#include <vector>

class AbsBmcTest : public QrxModelTest {
protected:
  // The logger writes where the test reads the output.
  void SetUp() override {
    QrxModelTest::SetUp();
    OStream_ptr log = Logger_get_ostream(TesselEnv_logger(env));
    log_stream = OStream_get_stream(log);
    OStream_set_stream(log, StreamMgr_get_error_stream(TesselEnv_streams(env)));
  }
  void TearDown() override {
    // The test's file is closed by the base; the logger gets its own back.
    OStream_ptr log = Logger_get_ostream(TesselEnv_logger(env));
    OStream_reset_stream(log);
    OStream_set_stream(log, log_stream);
    QrxModelTest::TearDown();
  }
  void model(const std::string& text) {
    QrxModelTest::model(text);
    AbsBmcCheckInvarBmcCegarWaOpts_invalidate(&opts);
    opts.bound = 10;
    opts.ref_meth = ABSBMC_REF_AUTOMATIC;
    opts.kind_meth = ABSBMC_KIND_FULL;
    printed();
  }
  // The refinement loop on the listed properties: its result.
  int cegar(const std::vector<Prop_ptr>& ps) {
    NodeList_ptr list = NodeList_create();
    for (Prop_ptr p : ps)
      NodeList_append(list, reinterpret_cast<node_ptr>(p));
    const int r = AbsBmc_check_invar_bmc_cegarwa(env, list, nullptr, &opts);
    NodeList_destroy(list);
    return r;
  }
  void verbose(int level) { set_verbose_level(TesselEnv_options(env), level); }
  int traces() { return TraceMgr_get_size(TesselEnv_traces(env)); }
  Trace_ptr trace_of(Prop_ptr p) {
    return Prop_get_trace(p) > 0
               ? TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1)
               : nullptr;
  }
  node_ptr at(node_ptr e, int t) { return QrxBmc_untimed_expr_to_time(em(), e, t); }
  node_ptr var(const char* name) { return flat(name); }
  SexpFsm_ptr fsm_of(Prop_ptr p) { return Prop_compute_ground_sexp_fsm(env, p); }
  // z3's answer (1 sat, 0 unsat) to a timed formula of the global encoding.
  int z3(node_ptr f, std::string* error) {
    return qrx_enc_test::z3_answer(QrxEnc_get_environment(enc()), QrxEnc_expr_to_term(enc(), f),
                                   error);
  }

  // Empty when z3 accepts the trace as a path of the concrete model from an
  // initial state into a violation of the property, else why not.
  std::string replay(Prop_ptr p, Trace_ptr trace) {
    if (trace == nullptr) return "no trace";
    SexpFsm_ptr fsm = fsm_of(p);
    BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc());
    const int last = Trace_get_length(trace);
    node_ptr f = ExprMgr_and(em(), QrxBmc_Model_GetInit0(client, fsm),
                             QrxBmc_Model_GetPathNoInit(client, fsm, last));
    f = ExprMgr_and(em(), f, at(ExprMgr_not(em(), Prop_get_flattened_expr(p, st())), last));
    int i = 0;
    TRACE_FOREACH(trace, step) {
      TraceStepIter it;
      node_ptr var = Nil, value = Nil;
      TRACE_STEP_FOREACH(trace, step, TRACE_ITER_SF_VARS, it, var, value) {
        f = ExprMgr_and(em(), f, at(ExprMgr_equal(em(), var, value, st()), i));
      }
      ++i;
    }
    std::string error;
    const int answer = z3(f, &error);
    return answer == 1 ? "" : "z3 answers " + std::to_string(answer) + " " + error;
  }

  // Empty when z3 proves the conjunction of the invariants inductive on the
  // property's machine, else why not.
  std::string inductive(Prop_ptr p, const std::vector<node_ptr>& invariants) {
    if (invariants.empty()) return "";
    SexpFsm_ptr fsm = fsm_of(p);
    BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc());
    node_ptr inv = ExprMgr_true(em());
    for (node_ptr m : invariants)
      inv = ExprMgr_and(em(), inv, m);
    std::string error;
    if (z3(ExprMgr_and(em(), QrxBmc_Model_GetInit0(client, fsm), at(ExprMgr_not(em(), inv), 0)),
           &error) != 0)
      return "not initial " + error;
    node_ptr step = ExprMgr_and(em(), at(inv, 0), QrxBmc_Model_GetUnrolling(client, fsm, 0, 1));
    if (z3(ExprMgr_and(em(), step, at(ExprMgr_not(em(), inv), 1)), &error) != 0)
      return "not inductive " + error;
    return "";
  }

  // The invariants of the "INVAR %N;" lines of the output, parsed.
  std::vector<node_ptr> learned_invariants(const std::string& out) {
    std::vector<node_ptr> found;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("INVAR ", 0) != 0 || line.back() != ';') continue;
      found.push_back(flat(line.substr(6, line.size() - 7)));
    }
    return found;
  }

  AbsBmcCheckInvarBmcCegarWaOpts opts{};
  FILE* log_stream = nullptr;
};
