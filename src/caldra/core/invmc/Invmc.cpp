// The invariant check on a trace: one satisfiability query per step, the
// step's values conjoined with the negated invariant.
#include "caldra/core/invmc/Invmc.h"

#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/sat/SatSolver.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

void Invmc_init(TesselEnv_ptr) {}
void Invmc_quit(TesselEnv_ptr) {}

InvmcEncoding::InvmcEncoding(BddEnc_ptr bdd_enc) : enc_(qrx_bmc_new_encoder(bdd_enc)) {}
InvmcEncoding::~InvmcEncoding() {
  QrxEnc_destroy(enc_);
}

// The Boolean encoding must exist first, because the second one is created over it; the class
// declares the members in this order.
InvmcBoolEncodings::InvmcBoolEncodings(SymbTable_ptr st)
    : bool_enc_(BoolEnc_create(st)), be_enc_(BeEnc_create(st, bool_enc_)) {
  NodeList_ptr layers = SymbTable_get_layers(st);
  for (ListIter_ptr i = NodeList_get_first_iter(layers); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    const char* name =
        SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, i)));
    // A layer that already occurs in an encoding is skipped, so none is committed twice. For each
    // layer the Boolean encoding goes first, since the other builds on it.
    if (!BaseEnc_layer_occurs(BASE_ENC(bool_enc_), name))
      BaseEnc_commit_layer(BASE_ENC(bool_enc_), name);
    if (!BaseEnc_layer_occurs(BASE_ENC(be_enc_), name))
      BaseEnc_commit_layer(BASE_ENC(be_enc_), name);
  }
}
InvmcBoolEncodings::~InvmcBoolEncodings() {
  // Destroyed in reverse order of creation, as be_enc_ was built over bool_enc_.
  BeEnc_destroy(be_enc_);
  BoolEnc_destroy(bool_enc_);
}

void Invmc_add_to_sat_group(TesselEnv_ptr env, BeEnc_ptr be_enc, SatSolver_ptr solver,
                            std::intptr_t group, node_ptr expr) {
  be_ptr be = Bmc_Conv_Bexp2Be(be_enc, Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), expr));
  Be_Cnf_ptr cnf = Be_ConvertToCnf(
      BeEnc_get_be_manager(be_enc), be, 1,
      static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(TesselEnv_options(env))));
  SatSolver_add(solver, cnf, group);
  // Adding the CNF brings in its clauses; setting the polarity is what demands that the formula be
  // true in this group. The CNF is deleted only after both calls have used it.
  SatSolver_set_polarity(solver, cnf, 1, group);
  Be_Cnf_Delete(cnf);
}

node_ptr Invmc_value_equality(ExprMgr_ptr em, SymbTable_ptr st, node_ptr var, node_ptr value) {
  if (SymbTable_is_symbol_bool_var(st, var)) return ExprMgr_iff(em, var, value);
  return ExprMgr_equal(em, var, value, st);
}

node_ptr Invmc_step_formula(TesselEnv_ptr env, Trace_ptr trace, TraceVarFrame* step,
                            unsigned mask) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = Trace_get_symb_table(trace);
  // Starting from true lets a step without values work. For x = 3 and a Boolean b = TRUE the
  // result is (x = 3) & (b <-> TRUE).
  node_ptr f = ExprMgr_true(em);
  TraceStepIter it;
  node_ptr var = nullptr, value = nullptr;
  TRACE_STEP_FOREACH(trace, step, mask, it, var, value) {
    f = ExprMgr_and(em, f, Invmc_value_equality(em, st, var, value));
  }
  return f;
}

int Invmc_check_invarspec_on_trace(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  InvmcEncoding encoding(TesselEnv_bdd_enc(env));
  QrxEnc_ptr enc = encoding.get();
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Frozen variables and functions keep their values along the trace, so this part is built once
  // and joined to the values of each step.
  node_ptr fixed = ExprMgr_and(em, Trace_get_initial_frozenvars_formula(env, trace),
                               Trace_get_initial_functions_formula(env, trace));
  node_ptr phi = Prop_get_flattened_expr(prop, st);
  int position = 1;
  TRACE_FOREACH(trace, step) {
    node_ptr values = ExprMgr_and(
        em, fixed, Invmc_step_formula(env, trace, step, TRACE_ITER_S_VARS | TRACE_ITER_I_VARS));
    // The negated implication equals values & !phi. With x = 3 and the invariant x < 3 it is
    // satisfiable, a violation; with x = 2 it is not.
    QrxEnc_assert_expr(enc, ExprMgr_not(em, ExprMgr_implies(em, values, phi)));
    const int r = QrxEnc_solve(enc);
    // Cleared before the result is looked at, so that steps do not mix. Left in place, x = 1 from
    // one step and x = 2 from the next would contradict each other and hide a violation.
    QrxEnc_reset_assertions(enc);
    // The first violating step ends the walk, and later ones are not tried. Positions count from
    // 1, and the encoding is destroyed on this return too.
    if (r == 1) {
      StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                              "The property %N is not satisfied on trace \"%d\" at state \"%d\".\n",
                              Prop_get_expr_core(prop), Trace_get_id(trace), position);
      return 1;
    }
    ++position;
  }
  StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                          "The property %N is satisfied on trace \"%d\".\n",
                          Prop_get_expr_core(prop), Trace_get_id(trace));
  return 0;
}
