// Traces from BDD paths of states and inputs: one sparse assignment picked
// from each BDD, each symbol's value read by evaluating its encoding under
// that assignment (words bit by bit, most significant first). A value is
// read by following the assignment down each diagram, variables the
// assignment leaves free taking their else branch; only where that meets
// no value is the diagram restricted to the assignment's cube and its first
// value taken, as both readings agree wherever the first finds one.
#include "tessel/core/trace/bdd/mcTrace.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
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

#include <string>
#include <vector>

namespace {

// One sparse assignment of a BDD's variables: the values by index (1 or 0,
// -1 where it leaves a variable free) and, made when first needed, its cube
// as an ADD (values read through the cube are the first value, else branches
// first, of the diagram restricted to it).
class Assignment {
public:
  Assignment(DDMgr_ptr dd, bdd_ptr f)
      : dd_(dd), f_(f), none_(bdd_is_false(dd, f)), values_(dd_get_size(dd), -1) {
    for (const auto& [index, value] : bdd_one_sparse_path(dd, f))
      values_[static_cast<std::size_t>(index)] = value ? 1 : 0;
  }
  Assignment(const Assignment&) = delete;
  Assignment& operator=(const Assignment&) = delete;
  ~Assignment() {
    if (cube_ != nullptr) add_free(dd_, cube_);
  }

  // The value of an ADD under the assignment.
  node_ptr value(add_ptr f) {
    if (!none_) {
      node_ptr v = add_value_at(dd_, f, values_);
      if (v != CUDD_NO_VALUE) return v;
    }
    add_ptr r = add_if_then(dd_, cube(), f);
    node_ptr v = add_value(dd_, r);
    add_free(dd_, r);
    return v;
  }
  // Whether the assignment gives a value to a variable of the ADD.
  bool reads(add_ptr f) const {
    add_ptr support = add_support(dd_, f);
    bool found = false;
    for (int index : bdd_cube_indices(dd_, support))
      if (static_cast<std::size_t>(index) < values_.size() &&
          values_[static_cast<std::size_t>(index)] >= 0) {
        found = true;
        break;
      }
    add_free(dd_, support);
    return found;
  }

private:
  add_ptr cube() {
    if (cube_ == nullptr) {
      bdd_ptr c = bdd_get_one_sparse_sat(dd_, f_);
      cube_ = bdd_to_add(dd_, c);
      bdd_free(dd_, c);
    }
    return cube_;
  }

  DDMgr_ptr dd_;
  bdd_ptr f_;
  bool none_; // the BDD is false: no assignment, every value is no value
  std::vector<signed char> values_;
  add_ptr cube_ = nullptr;
};

// The word constant whose bits, most significant first, are the leaves of
// the bits of E under A.
node_ptr word_value(TesselEnv_ptr env, Assignment& a, AddArray_ptr e, bool is_signed) {
  WordNumberMgr_ptr words = TesselEnv_words(env);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  const int width = AddArray_get_size(e);
  std::string digits(static_cast<std::size_t>(width), '0');
  for (int bit = width - 1; bit >= 0; --bit)
    if (ExprMgr_is_true(exprs, a.value(AddArray_get_n(e, bit))))
      digits[static_cast<std::size_t>(width - 1 - bit)] = '1';
  WordNumber_ptr w = WordNumberMgr_string_to_word_number(words, digits.c_str(), 2);
  return NodeMgr_find_node(TesselEnv_nodes(env),
                           is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                           reinterpret_cast<node_ptr>(w), Nil);
}

// Whether the assignment gives a value to a variable of an encoding.
bool reads_any(Assignment& a, AddArray_ptr e) {
  for (int i = AddArray_get_size(e) - 1; i >= 0; --i)
    if (a.reads(AddArray_get_n(e, i))) return true;
  return false;
}

void mc_trace_step_put_values(Trace_ptr trace, TraceIter step, BddEnc_ptr enc, bdd_ptr bdd,
                              NodeList_ptr symbols) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  TesselEnv_ptr env = SymbTable_get_environment(st);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  const bool keep_all = opt_keep_single_value_vars(TesselEnv_options(env));
  Assignment a(dd, bdd);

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
    AddArray_ptr e = BddEnc_expr_to_addarray(enc, x, Nil);
    if (!keep_all && !reads_any(a, e)) {
      AddArray_destroy(dd, e);
      continue;
    }
    node_ptr value = SymbType_is_word(type) ? word_value(env, a, e, SymbType_is_signed_word(type))
                                            : a.value(AddArray_get_n(e, 0));
    Trace_step_put_value(trace, step, x, value);
    AddArray_destroy(dd, e);
  }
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
