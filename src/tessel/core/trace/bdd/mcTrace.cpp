// Traces from BDD paths of states and inputs: one sparse assignment picked
// from each BDD, each symbol's value read by evaluating its encoding under
// that assignment (words bit by bit, most significant first).
#include "tessel/core/trace/bdd/mcTrace.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/AddArray.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/compile/ExprMgr.h"

namespace {

// The value of an ADD under the assignment A: the leaf it reaches.
node_ptr value_under(DDMgr_ptr dd, add_ptr a, add_ptr f) {
  add_ptr r = add_if_then(dd, a, f);
  node_ptr v = add_value(dd, r);
  add_free(dd, r);
  return v;
}

// The word constant whose bits, most significant first, are the leaves of
// the bits of E under A.
node_ptr word_value(TesselEnv_ptr env, DDMgr_ptr dd, add_ptr a, AddArray_ptr e, bool is_signed) {
  WordNumberMgr_ptr words = TesselEnv_words(env);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  const int width = AddArray_get_size(e);
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words, 0, width);
  WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, width);
  for (int bit = width - 1; bit >= 0; --bit) {
    const bool set = ExprMgr_is_true(exprs, value_under(dd, a, AddArray_get_n(e, bit)));
    if (width > 1) w = WordNumberMgr_left_shift(words, w, 1);
    if (set) w = WordNumberMgr_plus(words, w, one);
  }
  return NodeMgr_find_node(TesselEnv_nodes(env),
                           is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                           reinterpret_cast<node_ptr>(w), Nil);
}

void mc_trace_step_put_values(Trace_ptr trace, TraceIter step, BddEnc_ptr enc, bdd_ptr bdd,
                              NodeList_ptr symbols) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  TesselEnv_ptr env = SymbTable_get_environment(st);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  const bool keep_all = opt_keep_single_value_vars(TesselEnv_options(env));

  bdd_ptr cube = bdd_get_one_sparse_sat(dd, bdd);
  add_ptr a = bdd_to_add(dd, cube);
  add_ptr support = add_support(dd, a);
  bdd_free(dd, cube);

  for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr x = NodeList_get_elem_at(symbols, i);
    node_ptr kind_of = node_get_type(x) == NEXT ? car(x) : x;
    SymbType_ptr type = nullptr;
    if (SymbTable_is_symbol_var(st, kind_of))
      type = SymbTable_get_var_type(st, kind_of);
    else if (SymbTable_is_symbol_define(st, kind_of))
      type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), x, Nil);
    else
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: reached invalid code",
                              "tessel/core/mc/mcTrace", __LINE__, "mc_trace_step_put_values");

    if (!Compile_is_expr_booleanizable(st, x, false, nullptr)) continue;
    if (!keep_all && !BddEnc_is_var_in_cube(enc, x, support)) continue;

    AddArray_ptr e = BddEnc_expr_to_addarray(enc, x, Nil);
    node_ptr value = SymbType_is_word(type)
                         ? word_value(env, dd, a, e, SymbType_is_signed_word(type))
                         : value_under(dd, a, AddArray_get_n(e, 0));
    Trace_step_put_value(trace, step, x, value);
    AddArray_destroy(dd, e);
  }
  add_free(dd, a);
  add_free(dd, support);
}

} // namespace

Trace_ptr Mc_create_trace_from_bdd_state_input_list(BddEnc_ptr enc, NodeList_ptr symbols,
                                                    const char* desc, TraceType type,
                                                    node_ptr path) {
  if (path == Nil) return nullptr;
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(BASE_ENC(enc)), desc, type, symbols, false);
  return Mc_fill_trace_from_bdd_state_input_list(enc, trace, path);
}

Trace_ptr Mc_fill_trace_from_bdd_state_input_list(BddEnc_ptr enc, Trace_ptr trace, node_ptr path) {
  TraceIter step = Trace_first_iter(trace);
  Mc_trace_step_put_state_from_bdd(trace, step, enc, reinterpret_cast<bdd_ptr>(car(path)));
  for (node_ptr l = cdr(path); l != Nil && cdr(l) != Nil; l = cdr(cdr(l))) {
    step = Trace_append_step(trace);
    Mc_trace_step_put_input_from_bdd(trace, step, enc, reinterpret_cast<bdd_ptr>(car(l)));
    Mc_trace_step_put_state_from_bdd(trace, step, enc, reinterpret_cast<bdd_ptr>(car(cdr(l))));
  }
  return trace;
}

void Mc_trace_step_put_state_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc,
                                      bdd_ptr state) {
  mc_trace_step_put_values(trace, step, enc, state, Trace_get_sf_vars(trace));
}

void Mc_trace_step_put_input_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc,
                                      bdd_ptr input) {
  mc_trace_step_put_values(trace, step, enc, input, Trace_get_i_vars(trace));
}
