// The timed specification patterns (vidoriPatterns.h). With c the pattern
// clock, t the time variable and E the formula next(c) - c = next(t) - t:
//
//   universality(p, T)    (c = 0) -> !(E U ((c <= T) & !p))
//   absence(p, T)         universality(!p, T)
//   existence(p, T)       (c = 0) -> !((E & !p) U (c > T))
//   precedence(p, q, T)   !F((0 = c) & p & ((Y(E) & !q) S (c < -T)))
//   response(p, q, T)     !F((c = 0) & p & ((E & !q) U (c > T)))
#include "caldra/core/vidori/vidoriPatterns.h"

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/vidori/vidoriCheckZeno.h"
#include "caldra/core/vidori/vidoriLayer.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Reduces five timed patterns to one K-zeno LTL check. The public functions differ only in the
// pattern kind and operands they pass to check_pattern, which declares the clock, builds the
// product machine and the formula over that clock, runs the check and copies status and trace into
// the result. The formula and the machine both use the clock's symbol, so the temporary layer has
// to exist before they are built and outlive them.
constexpr char PATTERNS_LAYER[] = "_layer_vidori_patterns";

// Absence has no value of its own because its entry point negates p and asks for Universality.
enum class Pattern { Universality, Existence, Precedence, Response };

// With these deleters the machine and the property are released on the early null return and
// during unwinding as well.
struct SexpFsmRelease {
  void operator()(SexpFsm_ptr m) const { SexpFsm_destroy(m); }
};
using SexpFsmOwner = std::unique_ptr<SexpFsm, SexpFsmRelease>;
struct PropRelease {
  void operator()(Prop_ptr p) const { Prop_destroy(p); }
};
using PropOwner = std::unique_ptr<Prop, PropRelease>;

// The model's machine in synchronous product with the clock's machine,
// which has the clock as its only variable and no constraint.
SexpFsm_ptr pattern_machine(SexpFsm_ptr model, SymbTable_ptr st, node_ptr clock) {
  // The hierarchy is left empty, so the clock's machine brings in a variable and nothing that
  // restricts it. How the clock moves is stated only in the formula, through E.
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  Set_t vars = Set_MakeSingleton(clock);
  SexpFsm_ptr clock_fsm = SexpFsm_create(fh, vars);
  Set_ReleaseSet(vars);
  FlatHierarchy_destroy(fh);
  // The product is built in place in its first argument, so it works on a copy and the caller's
  // model stays as it was.
  SexpFsm_ptr product = SexpFsm_copy(model);
  SexpFsm_apply_synchronous_product(product, clock_fsm);
  SexpFsm_destroy(clock_fsm);
  return product;
}

// Each formula denies that a violating run exists. The clock is unconstrained in the machine, so
// runs with every clock behaviour are present, and E inside the formula picks out those where the
// clock keeps pace with time.
node_ptr pattern_formula(TesselEnv_ptr env, SymbTable_ptr st, Pattern kind, node_ptr c,
                         node_ptr tau, node_ptr p, node_ptr q, node_ptr T) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  auto ltl = [&](int type, node_ptr a, node_ptr b) { return NodeMgr_find_node(nm, type, a, b); };
  node_ptr zero = ExprMgr_number(em, 0);
  // Only differences are compared, so the clock may be offset from time: c going from 2 to 5 while
  // tau goes from 10 to 13 satisfies E.
  node_ptr E = ExprMgr_equal(em, ExprMgr_minus(em, ExprMgr_next(em, c, st), c),
                             ExprMgr_minus(em, ExprMgr_next(em, tau, st), tau), st);
  switch (kind) {
  case Pattern::Universality:
    // With T = 5 and clock values 0, 3, 7, p must hold at 0 and 3. The state at 7 fails c <= T, so
    // p may be false there.
    return ExprMgr_implies(
        em, ExprMgr_equal(em, c, zero, st),
        ExprMgr_not(em,
                    ltl(UNTIL, E, ExprMgr_and(em, ExprMgr_le(em, c, T, st), ExprMgr_not(em, p)))));
  case Pattern::Existence:
    // With T = 5 and clock values 0, 3, 7, p false at 0 and 3 is already a violation. The state at
    // 7 ends the until, and p is not looked at there.
    return ExprMgr_implies(
        em, ExprMgr_equal(em, c, zero, st),
        ExprMgr_not(em, ltl(UNTIL, ExprMgr_and(em, E, ExprMgr_not(em, p)), ExprMgr_gt(em, c, T))));
  case Pattern::Precedence:
    // The clock runs up to 0 at the p state, so earlier states have negative values. With T = 5
    // and values -7, -3, 0, the pattern fails when q is false at -3 and 0; q at -7 is not looked
    // at. E describes the step leaving a state, so Y(E) is needed to constrain the step entering
    // it. Without a linked state below -T there is no violation.
    return ExprMgr_not(
        em, ltl(OP_FUTURE,
                ExprMgr_and(em, ExprMgr_and(em, ExprMgr_equal(em, zero, c, st), p),
                            ltl(SINCE, ExprMgr_and(em, ltl(OP_PREC, E, Nil), ExprMgr_not(em, q)),
                                ExprMgr_lt(em, c, ExprMgr_unary_minus(em, T)))),
                Nil));
  case Pattern::Response:
    // The free clock can be 0 at whichever state p holds, so each p state is covered. With T = 5
    // and values 0, 3, 7, q must occur at 0 or 3; at 7 it comes too late.
    return ExprMgr_not(em, ltl(OP_FUTURE,
                               ExprMgr_and(em, ExprMgr_and(em, ExprMgr_equal(em, c, zero, st), p),
                                           ltl(UNTIL, ExprMgr_and(em, E, ExprMgr_not(em, q)),
                                               ExprMgr_gt(em, c, T))),
                               Nil));
  }
  return Nil;
}

std::unique_ptr<VidoriPatternResult> check_pattern(TesselEnv_ptr env, SexpFsm_ptr model,
                                                   Pattern kind, node_ptr p, node_ptr q, node_ptr T,
                                                   const VidoriZenoOpts& opts) {
  // The constructor commits the clock to the encodings, so the symbol is ready for the machine and
  // the formula below.
  VidoriTempLayer layer(Qrx_get_qrx_encoding(env), PATTERNS_LAYER, "vidori_pattern_clock_");
  // Declared after the layer: machine and property go before it.
  SexpFsmOwner machine(pattern_machine(model, layer.st, layer.var));
  // Declared after the machine it is given below, the property is destroyed first and never
  // outlives that machine.
  PropOwner prop(Prop_create_partial(
      env, pattern_formula(env, layer.st, kind, layer.var, opts.time_var, p, q, T), Prop_Ltl));
  Prop_set_scalar_sexp_fsm(prop.get(), machine.get());
  if (opt_verbose_level_ge(TesselEnv_options(env), 2))
    StreamMgr_nprint_output(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                            "LTL for the pattern: %N\n", Prop_get_expr(prop.get()));
  // The caller's options are const, so the changes go into a copy. Counterexamples are switched on
  // whatever the caller chose, because the result reports a trace.
  VidoriZenoOpts kz = opts;
  kz.compute_cex = true;
  kz.bmc_lockstep = true;
  if (vidori_check_ltl_property_kzeno(env, prop.get(), nullptr, kz) != 0) return nullptr;
  auto result = std::make_unique<VidoriPatternResult>();
  result->status = Prop_get_status(prop.get());
  // Positive trace numbers of the property count from 1 and the trace manager's index from 0, so 1
  // becomes 0. Otherwise the result keeps its -1.
  if (Prop_get_trace(prop.get()) > 0) result->trace = Prop_get_trace(prop.get()) - 1;
  return result;
}

} // namespace

std::unique_ptr<VidoriPatternResult> vidoriPatterns_check_absence(TesselEnv_ptr env,
                                                                  SexpFsm_ptr sexp_fsm, node_ptr p,
                                                                  node_ptr T, VidoriZenoOpts opts) {
  return check_pattern(env, sexp_fsm, Pattern::Universality, ExprMgr_not(TesselEnv_exprs(env), p),
                       Nil, T, opts);
}

// Nil stands in for q, which the universality formula does not read.
std::unique_ptr<VidoriPatternResult> vidoriPatterns_check_universality(TesselEnv_ptr env,
                                                                       SexpFsm_ptr sexp_fsm,
                                                                       node_ptr p, node_ptr T,
                                                                       VidoriZenoOpts opts) {
  return check_pattern(env, sexp_fsm, Pattern::Universality, p, Nil, T, opts);
}

std::unique_ptr<VidoriPatternResult> vidoriPatterns_check_existence(TesselEnv_ptr env,
                                                                    SexpFsm_ptr sexp_fsm,
                                                                    node_ptr p, node_ptr T,
                                                                    VidoriZenoOpts opts) {
  return check_pattern(env, sexp_fsm, Pattern::Existence, p, Nil, T, opts);
}

// The operands are not symmetric: p is the event being checked and q is what must have come before
// it.
std::unique_ptr<VidoriPatternResult>
vidoriPatterns_check_precedence(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, node_ptr p, node_ptr q,
                                node_ptr T, VidoriZenoOpts opts) {
  return check_pattern(env, sexp_fsm, Pattern::Precedence, p, q, T, opts);
}

std::unique_ptr<VidoriPatternResult>
vidoriPatterns_check_response_global(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, node_ptr p,
                                     node_ptr q, node_ptr T, VidoriZenoOpts opts) {
  return check_pattern(env, sexp_fsm, Pattern::Response, p, q, T, opts);
}
