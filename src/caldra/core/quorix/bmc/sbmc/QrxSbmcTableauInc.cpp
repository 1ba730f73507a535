// The SBMC tableau over the SMT encoder: the term algebra of the
// framework's SBMC rules whose terms are expressions, a variable at a
// state index being the variable wrapped at that time, and whose atoms are
// the model language's Boolean atoms.
#include "caldra/core/quorix/bmc/sbmc/QrxSbmcTableauInc.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/bmc/sbmc/sbmcTableauIncRules.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"

using namespace sbmc_inc;

namespace {

// Goes into the messages raised below, and source() hands the same path to the shared rules.
constexpr const char* kSource = "caldra/core/quorix/bmc/sbmc/QrxSbmcTableauInc.cpp";

// Each function after this class builds one of these on the spot and passes it to the shared rule
// of nearly the same name. It holds three borrowed pointers and keeps nothing between calls, so
// all progress of the unrolling lives in the arguments: the records in info, the variables in vars
// and the InLoop array.
class ExprTerms {
public:
  using Term = node_ptr;
  // The table may be null, as when the records are built before any encoder is involved. Only
  // is_input, equal and ite pass it on; the other methods work from the environment alone.
  ExprTerms(TesselEnv_ptr env, SymbTable_ptr st) : env_(env), em_(TesselEnv_exprs(env)), st_(st) {}
  explicit ExprTerms(QrxEnc_ptr enc) : ExprTerms(enc->environment, enc->symb_table) {}

  TesselEnv_ptr env() const { return env_; }
  const char* source() const { return kSource; }
  // Looks at the top node only, so a comparison such as x < y is one leaf whatever its operands
  // are. Connectives, temporal operators and constants give false.
  bool is_atom(node_ptr n) const {
    switch (node_get_type(n)) {
    case ARRAY:
    case EQDEF:
    case ATOM:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
    case NFUNCTION:
      return true;
    case MOD:
      // The type test guards node_get_int. "x mod 2" yields 0 or 1 and so can stand as a Boolean,
      // while "x mod 3" or a divisor that is not a literal ends in the error below.
      if (node_get_type(cdr(n)) == NUMBER && node_get_int(cdr(n)) == 2) return true;
      ErrorMgr_internal_error(TesselEnv_errors(env_), "%s:%d:%s: unexpected non-boolean mod\n",
                              kSource, __LINE__, __func__);
    default:
      return false;
    }
  }
  // The shape test comes first so that the symbol table is asked about names only; a compound
  // expression is false without a lookup.
  bool is_input(node_ptr v) const {
    return NodeType_operand_shape(node_get_type(v)) == NodeShape::Name &&
           SymbTable_is_symbol_input_var(st_, v);
  }
  // t is a time and not a path index: state 0 is asked for with t = 2.
  node_ptr var(node_ptr name, int t) const { return QrxBmc_untimed_expr_to_time(em_, name, t); }
  node_ptr atom(node_ptr p, int t) const { return QrxBmc_untimed_expr_to_time(em_, p, t); }
  // For a Boolean b, equal(b, 2, 5) relates path states 0 and 3 as b@2 <-> b@5; for an integer x
  // it gives x@2 = x@5.
  node_ptr equal(node_ptr name, int a, int b) const {
    node_ptr x = var(name, a), y = var(name, b);
    // A BIT node is Boolean by its type, so it is settled before the table is asked about declared
    // variables.
    if (node_get_type(name) == BIT || SymbTable_is_symbol_bool_var(st_, name))
      return ExprMgr_iff(em_, x, y);
    return ExprMgr_equal(em_, x, y, st_);
  }
  node_ptr truth() const { return ExprMgr_true(em_); }
  node_ptr falsity() const { return ExprMgr_false(em_); }
  node_ptr and_(node_ptr a, node_ptr b) const { return ExprMgr_and(em_, a, b); }
  node_ptr or_(node_ptr a, node_ptr b) const { return ExprMgr_or(em_, a, b); }
  node_ptr not_(node_ptr a) const { return ExprMgr_not(em_, a); }
  node_ptr iff(node_ptr a, node_ptr b) const { return ExprMgr_iff(em_, a, b); }
  node_ptr implies(node_ptr a, node_ptr b) const { return ExprMgr_implies(em_, a, b); }
  node_ptr ite(node_ptr c, node_ptr t, node_ptr e) const { return ExprMgr_ite(em_, c, t, e, st_); }
  void dump(node_ptr e, FILE* out) const { print_node(TesselEnv_wff_printer(env_), out, e); }
  // Stricter than is_atom: even "x mod 2" is refused here.
  void check_base_node(node_ptr n) const {
    if (node_get_type(n) == MOD)
      ErrorMgr_internal_error(TesselEnv_errors(env_), "%s:%d:%s: unexpected mod operator\n",
                              kSource, __LINE__, __func__);
  }
  // The name takes its prefix from the environment's current identifier, so the record of the
  // check has to be created before any fresh variable.
  node_ptr fresh(SymbLayer_ptr layer, unsigned* counter) const {
    return qrx_sbmc_1_fresh_state_var(env_, layer, counter);
  }

private:
  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  SymbTable_ptr st_;
};

} // namespace

// Declares the translation variables in the layer while building the records, so it has to run
// before the layer is committed to an encoding.
hash_ptr qrx_sbmc_init_LTL_info(TesselEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                lsList pd0, lsList pdx, lsList aux, bool force_state_vars,
                                bool virtual_unrolling) {
  return init_LTL_info(ExprTerms(env, nullptr), layer, formula, pd0, pdx, aux, force_state_vars,
                       virtual_unrolling);
}

// t is a time: 0 for L, or i + 2 for state i, so state 3 is passed as 5. A vector is built before
// the constraints that read it.
void qrx_sbmc_init_state_vector(QrxEnc_ptr enc, node_ptr formula, hash_ptr info, int t,
                                node_ptr LastState_var, node_ptr LoopExists) {
  init_state_vector(ExprTerms(enc), formula, info, t, LastState_var, LoopExists);
}

// t1 and t2 are times too; an empty list leaves plain TRUE.
node_ptr qrx_sbmc_equal_vectors_formula(QrxEnc_ptr enc, lsList vars, int t1, int t2) {
  return equal_vectors(ExprTerms(enc), vars, t1, t2);
}

// Call it for i = 0, 1, 2, ... in turn, as the constraint for i refers to InLoop_(i-1). That
// constraint forbids a second loop selector once the loop has begun. The caller must not assert
// the null returned for i = 0.
node_ptr qrx_sbmc_build_InLoop_i(QrxEnc_ptr enc, qrx_sbmc_state_vars* vars, array_t* InLoop,
                                 int i) {
  return build_InLoop_i(ExprTerms(enc), vars, InLoop, i);
}

// At bound 0 the list is empty.
lsList qrx_sbmc_SimplePaths(QrxEnc_ptr enc, qrx_sbmc_state_vars* vars, array_t* InLoop, int k) {
  return simple_paths(ExprTerms(enc), vars, InLoop, k);
}

lsList qrx_sbmc_unroll_base(QrxEnc_ptr enc, node_ptr formula, hash_ptr info, node_ptr LoopExists,
                            bool flag) {
  return unroll_base(ExprTerms(enc), formula, info, LoopExists, flag);
}

// A first call with prev_k = -1000 and k = 0 covers bound 0 alone, since max(-1000, -1) + 1 = 0.
// With prev_k = 2 and k = 4 it covers bounds 3 and 4, and with prev_k = k it adds none.
lsList qrx_sbmc_unroll_invariant(QrxEnc_ptr enc, node_ptr formula, int prev_k, int k,
                                 qrx_sbmc_state_vars* vars, array_t* InLoop, hash_ptr info,
                                 node_ptr LoopExists, bool flag) {
  return unroll_invariant(ExprTerms(enc), formula, prev_k, k, vars, InLoop, info, LoopExists, flag);
}

lsList qrx_sbmc_unroll_invariant_f(QrxEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                                   node_ptr InLoop_i, node_ptr l_i, node_ptr LastState_i,
                                   node_ptr LoopExists, bool flag) {
  return unroll_invariant_f(ExprTerms(enc), formula, i, info, InLoop_i, l_i, LastState_i,
                            LoopExists, flag);
}

lsList qrx_sbmc_unroll_invariant_propositional(QrxEnc_ptr enc, node_ptr formula, int i,
                                               hash_ptr info, node_ptr InLoop_i, node_ptr l_i,
                                               bool flag) {
  return unroll_invariant_propositional(ExprTerms(enc), formula, i, info, InLoop_i, l_i, flag);
}

// Unlike the future part, it takes neither LastState nor LoopExists.
lsList qrx_sbmc_unroll_invariant_p(QrxEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                                   node_ptr InLoop_i, node_ptr l_i, bool flag) {
  return unroll_invariant_p(ExprTerms(enc), formula, i, info, InLoop_i, l_i, flag);
}

// These constraints close the path at k, so they belong under a backtrack point; kept for good,
// they would clash with the longer paths of later bounds.
lsList qrx_sbmc_dependent(QrxEnc_ptr enc, node_ptr formula, int k, qrx_sbmc_state_vars* vars,
                          array_t* InLoop, node_ptr LoopExists, hash_ptr info) {
  return dependent(ExprTerms(enc), formula, k, vars, InLoop, LoopExists, info);
}

lsList qrx_sbmc_formula_dependent(QrxEnc_ptr enc, node_ptr formula, int k, hash_ptr info) {
  return formula_dependent(ExprTerms(enc), formula, k, info);
}
