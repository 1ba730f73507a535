// Existential elimination by the solver: each variable to eliminate becomes
// the solver variables of its encodable parts at its time, and the
// solver's Fourier-Motzkin or Loos-Weispfenning elimination gives a
// quantifier-free term that is converted back to an expression, over the
// model's variables where the formula named them.
#include "caldra/core/qe/qrx/qrxExistElim.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The solver sees a finite scalar variable (a range or an enumeration) as
// the bits of its Boolean encoding, so an elimination answers over bits
// (x.1 & !x.0) where the formula named the variable. A formula over the
// variables cannot tell two bit patterns of one value apart, and neither
// can its elimination: each bit stands for the values whose first pattern
// in the encoding tree sets it, and the answer is written over the
// variable again.
class ScalarForm {
public:
  ScalarForm(TesselEnv_ptr env, BoolEnc_ptr benc, SymbTable_ptr st)
      : benc_(benc), st_(st), em_(TesselEnv_exprs(env)), nodes_(TesselEnv_nodes(env)) {}

  // Whether the expression names a bit of an encoded scalar variable.
  bool names_bits(node_ptr e) {
    Finder finder{*this};
    return PostOrderWalk<bool, Finder>(finder).run(e, 0);
  }

  // The expression with every bit of an encoded scalar variable (current,
  // next or timed) replaced by the variable's values it stands for.
  node_ptr of(node_ptr e) {
    Rewriter rewriter{*this};
    return PostOrderWalk<node_ptr, Rewriter>(rewriter).run(e, 0);
  }

private:
  // A bit of a scalar variable whose encoding is a tree of bits (words
  // keep their bits).
  bool is_scalar_bit(node_ptr n) const {
    if (n == Nil || node_get_type(n) != BIT || !BoolEnc_is_var_bit(benc_, n)) return false;
    node_ptr var = BoolEnc_get_scalar_var_from_bit(benc_, n);
    return SymbTable_is_symbol_var(st_, var) &&
           !SymbType_is_word(SymbTable_get_var_type(st_, var)) &&
           BoolEnc_get_var_encoding(benc_, var) != Nil;
  }

  // The bit of a bit, next(bit) or bit@t node, with the same form of its
  // variable; Nil for any other node.
  std::pair<node_ptr, node_ptr> unit(node_ptr n) const {
    if (is_scalar_bit(n)) return {n, car(n)};
    const int t = node_get_type(n);
    if ((t == NEXT || t == ATTIME) && is_scalar_bit(car(n)))
      return {car(n), NodeMgr_find_node(nodes_, t, car(car(n)), cdr(n))};
    return {Nil, Nil};
  }

  // A node the walks do not enter.
  static bool atomic(node_ptr n) {
    const int t = node_get_type(n);
    return node_is_leaf(n) || Node_is_symbol(n) || t == NEXT || t == ATTIME || t == SMALLINIT;
  }

  struct Finder {
    ScalarForm& form;
    bool leaf(node_ptr e, int, bool& out) {
      out = e != Nil && form.unit(e).first != Nil;
      return out || e == Nil || atomic(e);
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      kids[0] = car(e);
      kids[1] = cdr(e);
    }
    bool combine(node_ptr, int, bool left, bool right) { return left || right; }
  };

  struct Rewriter {
    ScalarForm& form;
    bool leaf(node_ptr e, int, node_ptr& out) {
      out = e;
      if (e == Nil) return true;
      const auto [bit, term] = form.unit(e);
      if (bit != Nil) out = form.values_of(bit, term);
      return bit != Nil || atomic(e);
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      kids[0] = car(e);
      kids[1] = cdr(e);
    }
    node_ptr combine(node_ptr e, int, node_ptr left, node_ptr right) {
      return left == car(e) && right == cdr(e)
                 ? e
                 : NodeMgr_find_node(form.nodes_, node_get_type(e), left, right);
    }
  };

  // The values of the bit's variable whose first pattern sets the bit, as
  // a disjunction of equalities over the term (or the negated disjunction
  // of the other values, when that is shorter).
  node_ptr values_of(node_ptr bit, node_ptr term) {
    node_ptr var = BoolEnc_get_scalar_var_from_bit(benc_, bit);
    Patterns& p = patterns(var);
    std::vector<node_ptr> set, unset;
    for (std::size_t i = 0; i < p.values.size(); ++i)
      (p.sets[i].count(bit) != 0 ? set : unset).push_back(p.values[i]);
    const bool negate = set.size() > unset.size();
    node_ptr r = ExprMgr_false(em_);
    for (node_ptr c : negate ? unset : set)
      r = ExprMgr_or(em_, r, ExprMgr_equal(em_, term, c, st_));
    return negate ? ExprMgr_not(em_, r) : r;
  }

  // Each value of the variable, in tree order, with the bits its first
  // path through the encoding tree sets.
  struct Patterns {
    std::vector<node_ptr> values;
    std::vector<std::unordered_set<node_ptr>> sets;
  };
  Patterns& patterns(node_ptr var) {
    auto found = patterns_.find(var);
    if (found != patterns_.end()) return found->second;
    Patterns& p = patterns_[var];
    std::unordered_set<node_ptr> seen;
    std::vector<std::pair<node_ptr, std::unordered_set<node_ptr>>> todo{
        {BoolEnc_get_var_encoding(benc_, var), {}}};
    while (!todo.empty()) {
      auto [n, path] = std::move(todo.back());
      todo.pop_back();
      if (node_get_type(n) != IFTHENELSE) {
        if (seen.insert(n).second) {
          p.values.push_back(n);
          p.sets.push_back(std::move(path));
        }
        continue;
      }
      // The else branch is taken after the then branch.
      node_ptr cond = car(car(n));
      todo.emplace_back(cdr(n), path);
      path.insert(cond);
      todo.emplace_back(cdr(car(n)), std::move(path));
    }
    return p;
  }

  BoolEnc_ptr benc_;
  SymbTable_ptr st_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nodes_;
  std::unordered_map<node_ptr, Patterns> patterns_;
};

// The variable a bound-variable node names and its time.
void untime(node_ptr v, node_ptr* var, int* t) {
  switch (node_get_type(v)) {
  case ATTIME:
    *var = car(v);
    *t = node_get_int(cdr(v));
    return;
  case NEXT:
    *var = car(v);
    *t = 1;
    return;
  default:
    *var = v;
    *t = 0;
  }
}

node_ptr exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts, bool timed) {
  TesselEnv_ptr env = enc->environment;
  if (get_verbose_level(TesselEnv_options(env)) > 1)
    StreamMgr_print_output(TesselEnv_streams(env),
                           timed ? "-- calling Qe_Qrx_timed_exist_elim()\n"
                                 : "-- calling Qe_Qrx_untimed_exist_elim()\n");
  qrx_term term = QrxEnc_expr_to_term(enc, formula);
  std::vector<qrx_term> terms;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr var = Nil;
    int t = 0;
    untime(Set_GetMember(vars, it), &var, &t);
    NodeList_ptr one = NodeList_create();
    NodeList_append(one, var);
    NodeList_ptr parts = QrxEnc_get_encodable_vars(enc, one);
    NodeList_destroy(one);
    for (ListIter_ptr p = NodeList_get_first_iter(parts); !ListIter_is_end(p);
         p = ListIter_get_next(p)) {
      QrxEnc_allocates_vars_upto_time(enc, t);
      qrx_term v = QrxEnc_term_from_timed_var(enc, NodeList_get_elem_at(parts, p), t);
      if (v != nullptr) terms.push_back(v);
    }
    NodeList_destroy(parts);
  }
  // A set-valued expression ({a, b}, a range, a case branch with a set)
  // is a choice: the encoding gave it a determinisation variable, which is
  // quantified with the listed ones (as all-SMT, which keeps only the
  // formula's own variables, does), so that no answer names a choice.
  for (qrx_term d : QrxEnc_determinization_terms(enc, term))
    if (std::find(terms.begin(), terms.end(), d) == terms.end()) terms.push_back(d);
  if (opts.engine != QE_QRX_FM && opts.engine != QE_QRX_LW) error_unreachable_code();
  qrx_exist_elim_options switches{opts.toplevel_propagation, opts.boolean_simplifications,
                                  opts.remove_redundant_constraints};
  qrx_term result = qrx_exist_elim(QrxEnc_get_environment(enc), term, terms.data(), terms.size(),
                                   opts.engine, switches);
  if (result == QRX_ERROR_TERM) {
    const char* msg = qrx_last_error_message(QrxEnc_get_environment(enc));
    ErrorMgr_rpterr(TesselEnv_errors(env), "Quantifier elimination failed: %s",
                    msg != nullptr ? msg : "");
  }
  node_ptr back = timed ? QrxEnc_term_to_timed_expr(enc, result)
                        : QrxEnc_term_to_untimed_expr_optimized(enc, result);
  return Qe_Qrx_scalar_form(enc, formula, back);
}

} // namespace

namespace {

node_ptr scalar_form(ScalarForm scalars, node_ptr formula, node_ptr answer) {
  // A formula that names bits itself keeps its answer over bits.
  return scalars.names_bits(formula) ? answer : scalars.of(answer);
}

} // namespace

node_ptr Qe_Qrx_scalar_form(QrxEnc_ptr enc, node_ptr formula, node_ptr answer) {
  return scalar_form(ScalarForm(enc->environment, BOOL_ENC_CLIENT(enc)->bool_enc,
                                BaseEnc_get_symb_table(BASE_ENC(enc))),
                     formula, answer);
}

node_ptr Qe_scalar_form(TesselEnv_ptr env, node_ptr formula, node_ptr answer) {
  return scalar_form(ScalarForm(env, TesselEnv_bool_enc(env), TesselEnv_symb_table(env)), formula,
                     answer);
}

node_ptr Qe_Qrx_untimed_exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts) {
  return exist_elim(enc, formula, vars, opts, false);
}

node_ptr Qe_Qrx_timed_exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts) {
  return exist_elim(enc, formula, vars, opts, true);
}
