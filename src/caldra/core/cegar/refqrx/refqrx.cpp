// The concrete check of abstract counterexamples. Step i of an abstract
// trace becomes, at time i of the concrete unrolling, the conjunction of
// the predicates its abstract variables stand for (negated when false) and
// of the values of its mirrors, beside the unrolling fragment of step i.
#include "caldra/core/cegar/refqrx/refqrx.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/cegar/cegar.h"
#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"

#include <unordered_map>
#include <vector>

struct Refqrx {
  int method = REFQRX_ITP;
  AbstractionMgr_ptr mgr = nullptr;
  TesselEnv_ptr concrete = nullptr;
  TesselEnv_ptr abstract = nullptr;
  Prop_ptr prop = nullptr;
  QrxEnc_ptr enc = nullptr;
  MasterCompilePredicateNormaliser_ptr normaliser = nullptr;
  Trace_ptr trace = nullptr;
  int result = -1;
  int length = 0;
  std::unordered_map<node_ptr, node_ptr> memo;
  // The timed constraints of each step: the abstract state, then the
  // unrolling fragment.
  std::vector<std::pair<node_ptr, node_ptr>> steps;
  // The first loopback step of a lasso-shaped trace, or -1.
  int loop = -1;
  int fair_result = -1;
  // Fresh activation variable -> the fairness constraint it stands for
  // (a justice expression, or a compassion pair), in creation order.
  std::vector<std::pair<node_ptr, node_ptr>> fairness;
  std::vector<bool> compassion;
  SymbLayer_ptr fair_layer = nullptr;
  // wp only, between make and unmake: the iterations done, the current
  // formulas and their pre-images (null for a formula without one).
  int wp_step = 0;
  NodeList_ptr wp_list = nullptr;
  std::unordered_map<node_ptr, node_ptr> wp_memo;
};

namespace {

SexpFsm_ptr machine(Refqrx_ptr self) {
  return TesselEnv_sexp_fsm(self->concrete);
}

// The concrete constraint of one abstract step.
node_ptr step_constraint(Refqrx_ptr self, TraceIter step, unsigned kinds) {
  ExprMgr_ptr em = TesselEnv_exprs(self->concrete);
  node_ptr r = ExprMgr_true(em);
  TraceStepIter it;
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  TRACE_STEP_FOREACH(self->trace, step, kinds, it, symbol, value) {
    node_ptr p = AbstractionMgr_get_predicate(self->mgr, symbol);
    node_ptr c = Nil;
    if (p != Nil) {
      c = node_get_type(value) == TRUEEXP ? p : ExprMgr_not(em, p);
    } else {
      c = ExprMgr_equal(em, E2E_port_node(self->abstract, self->concrete, symbol),
                        E2E_port_node(self->abstract, self->concrete, value),
                        TesselEnv_symb_table(self->concrete));
    }
    r = ExprMgr_and(em, r, c);
  }
  return r;
}

qrx_env solver(Refqrx_ptr self) {
  return QrxEnc_get_environment(self->enc);
}

// The untimed atoms of a timed formula that speak of one time only (all of
// them when any_time).
void add_untimed_atoms(Refqrx_ptr self, node_ptr timed, bool any_time, NodeList_ptr out) {
  SymbTable_ptr st = TesselEnv_symb_table(self->concrete);
  ExprMgr_ptr em = TesselEnv_exprs(self->concrete);
  NodeList_ptr atoms = NodeList_create();
  cegar_extract_predicates(st, timed, atoms);
  for (ListIter_ptr it = NodeList_get_first_iter(atoms); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr atom = NodeList_get_elem_at(atoms, it);
    if (!any_time) {
      int* interval = ExprMgr_get_time_interval(em, st, atom);
      const bool single = interval[0] == interval[1];
      delete[] interval;
      if (!single) continue;
    }
    node_ptr untimed = QrxEnc_expr_to_untimed_expr(self->enc, atom);
    untimed = MasterCompilePredicateNormaliser_normalise_expr(self->normaliser, untimed, true);
    if (!NodeList_belongs_to(out, untimed)) NodeList_append(out, untimed);
  }
  NodeList_destroy(atoms);
}

// Interpolants of the path split after each step: the atoms of each.
void refine_by_interpolation(Refqrx_ptr self, NodeList_ptr out) {
  qrx_config cfg = qrx_create_config();
  const char* const settings[][2] = {{"model_generation", "true"},
                                     {"interpolation", "true"},
                                     {"theory.eq_propagation", "false"},
                                     {"theory.bv.eager", "false"},
                                     {"theory.euf.dyn_ack", "0"}};
  for (const auto& s : settings)
    qrx_set_option(cfg, s[0], s[1]);
  qrx_env shared = qrx_create_shared_env(cfg, solver(self));
  qrx_destroy_config(cfg);
  ErrorMgr_ptr errors = TesselEnv_errors(self->concrete);
  if (shared == nullptr) ErrorMgr_rpterr(errors, "Failed to initialize interpolation support.");
  std::vector<int> groups;
  for (const auto& [state, fragment] : self->steps) {
    const int g = qrx_create_itp_group(shared);
    groups.push_back(g);
    qrx_set_itp_group(shared, g);
    qrx_assert_formula(shared, QrxEnc_expr_to_term(self->enc, state));
    qrx_assert_formula(shared, QrxEnc_expr_to_term(self->enc, fragment));
  }
  const qrx_result answer = qrx_solve(shared);
  std::vector<node_ptr> interpolants;
  if (answer == QRX_UNSAT) {
    for (size_t k = 1; k < groups.size(); ++k) {
      qrx_term itp = qrx_get_interpolant(shared, groups.data(), k);
      if (itp != nullptr) interpolants.push_back(QrxEnc_term_to_timed_expr(self->enc, itp));
    }
  }
  qrx_destroy_env(shared);
  if (answer != QRX_UNSAT)
    ErrorMgr_rpterr(errors, "The SMT Solver replied UNKNOWN to a spurious path.");
  // On a lasso the loop's closure links the last state with the loopback
  // state: an atom over two times is no predicate of a state and is left
  // out (as a predicate it would constrain the abstraction's transitions).
  for (node_ptr itp : interpolants)
    add_untimed_atoms(self, itp, self->loop < 0, out);
}

// The atoms of the unsatisfiable core that speak of one time step.
void refine_by_core(Refqrx_ptr self, NodeList_ptr out) {
  size_t count = 0;
  qrx_term* core = qrx_get_unsat_core(solver(self), &count);
  for (size_t i = 0; i < count; ++i)
    add_untimed_atoms(self, QrxEnc_term_to_timed_expr(self->enc, core[i]), false, out);
  qrx_free(core);
}

// ---- Weakest preconditions ----------------------------------------------------------

// The cases of a next-value assignment, in the order of its conditional:
// the conjunction of the conditions that lead to each value, and the values
// (one more than the conditions when the last one holds otherwise).
struct AssignCases {
  std::vector<node_ptr> conditions;
  std::vector<node_ptr> values;
  node_ptr failure = Nil; // the FAILURE default that ended a split
};

// Splits an assignment (EQDEF) or a conditional (CASE) under the enclosing
// condition ctx (null at the top of the assignment). A FAILURE default ends
// the split of its conditional. Nested conditionals are walked with an
// explicit stack, in order.
void extract_assign_cases_recur(ExprMgr_ptr em, node_ptr n, node_ptr ctx, AssignCases& out) {
  if (n == Nil || (node_get_type(n) != EQDEF && node_get_type(n) != CASE)) error_unreachable_code();
  std::vector<std::pair<node_ptr, node_ptr>> todo; // (node, enclosing condition)
  if (node_get_type(n) == EQDEF) {
    node_ptr value = cdr(n);
    if (value == Nil || node_get_type(value) != CASE) {
      out.values.push_back(value);
      return;
    }
    n = value;
  }
  todo.push_back({n, ctx});
  while (!todo.empty()) {
    auto [chain, enclosing] = todo.back();
    todo.pop_back();
    for (node_ptr c = chain;; c = cdr(c)) {
      if (c == Nil) break;
      if (node_get_type(c) == FAILURE) {
        if (out.failure == Nil) out.failure = c;
        break;
      }
      if (node_get_type(c) != CASE) {
        // The default of the conditional.
        if (enclosing != Nil) out.conditions.push_back(enclosing);
        out.values.push_back(c);
        break;
      }
      node_ptr cond = enclosing == Nil ? car(car(c)) : ExprMgr_and(em, enclosing, car(car(c)));
      node_ptr value = cdr(car(c));
      if (value != Nil && node_get_type(value) == CASE) {
        todo.push_back({cdr(c), enclosing});
        todo.push_back({value, cond});
        break;
      }
      out.conditions.push_back(cond);
      out.values.push_back(value);
    }
  }
}

// The bit of an assigned value, from its Boolean form (the booleanised
// assignment of the value to the variable): the other side of the bit's
// equivalence, TRUE or FALSE for a literal of the bit. A bit the form leaves
// free when the form is a cube of the variable's bits (a constant that the
// encoding tells apart without it) reads FALSE. Null when the form does not
// give the bit.
node_ptr value_bit(ExprMgr_ptr em, node_ptr var, node_ptr value, node_ptr form, node_ptr bit) {
  if (node_get_type(value) == FAILURE) return value;
  // The assignment keeps the value: its Boolean form is TRUE.
  if (value == var) return bit;
  auto is_var_bit = [var](node_ptr n) {
    return n != Nil && node_get_type(n) == BIT && car(n) == var;
  };
  bool cube = true;
  std::vector<node_ptr> todo{form};
  while (!todo.empty()) {
    node_ptr f = todo.back();
    todo.pop_back();
    if (f == Nil || node_get_type(f) == TRUEEXP) continue;
    if (node_get_type(f) == AND) {
      todo.push_back(cdr(f));
      todo.push_back(car(f));
    } else if (f == bit) {
      return ExprMgr_true(em);
    } else if (node_get_type(f) == NOT && car(f) == bit) {
      return ExprMgr_false(em);
    } else if (node_get_type(f) == IFF && car(f) == bit) {
      return cdr(f);
    } else if (node_get_type(f) == IFF && cdr(f) == bit) {
      return car(f);
    } else if (!is_var_bit(f) && !(node_get_type(f) == NOT && is_var_bit(car(f)))) {
      cube = false;
    }
  }
  return cube ? ExprMgr_false(em) : Nil;
}

// Pre-images through the next-value assignments of the concrete machine,
// memoised in the record (null for a formula without one).
struct Preimage {
  Refqrx_ptr self;
  SymbTable_ptr st;
  NodeMgr_ptr nm;
  SexpFsm_ptr fsm;
  using Value = std::pair<node_ptr, bool>; // the image, whether there is one

  // The next-value assignment of a variable of the machine, or null.
  node_ptr assignment(node_ptr var) {
    if (!Set_IsMember(SexpFsm_get_vars(fsm), var)) return Nil;
    node_ptr t = SexpFsm_get_var_trans(fsm, var);
    const bool assigned = t != Nil && node_get_type(t) == EQDEF && car(t) != Nil &&
                          node_get_type(car(t)) == NEXT && car(car(t)) == var;
    return assigned ? t : Nil;
  }

  // The bit chains of a scalar variable with a next-value assignment: each
  // remembered for its bit.
  void remember_bit_chains(node_ptr var, node_ptr assign) {
    TesselEnv_ptr c = self->concrete;
    ExprMgr_ptr em = TesselEnv_exprs(c);
    BddEnc_ptr bdd = TesselEnv_bdd_enc(c);
    AssignCases cases;
    extract_assign_cases_recur(em, assign, Nil, cases);
    if (cases.values.size() == cases.conditions.size())
      cases.values.push_back(
          cases.failure != Nil
              ? cases.failure
              : ErrorMgr_failure_make(TesselEnv_errors(c), "case conditions are not exhaustive",
                                      FAILURE_CASE_NOT_EXHAUSTIVE, node_get_lineno(assign)));
    std::vector<node_ptr> forms;
    for (node_ptr v : cases.values)
      forms.push_back(node_get_type(v) == FAILURE
                          ? v
                          : Compile_detexpr2bexpr(bdd, NodeMgr_find_node(nm, EQDEF, var, v)));
    NodeList_ptr bits = BoolEnc_get_var_bits(TesselEnv_bool_enc(c), var);
    for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr bit = NodeList_get_elem_at(bits, it);
      auto value_of = [&](size_t k) { return value_bit(em, var, cases.values[k], forms[k], bit); };
      node_ptr chain = value_of(forms.size() - 1);
      for (size_t k = cases.conditions.size(); chain != Nil && k-- > 0;) {
        node_ptr v = value_of(k);
        chain = v == Nil ? Nil
                         : NodeMgr_find_node(nm, CASE,
                                             NodeMgr_find_node(nm, COLON, cases.conditions[k], v),
                                             chain);
      }
      self->wp_memo[bit] = chain;
    }
    NodeList_destroy(bits);
  }

  // The assigned value normalised for the encoding. The encoding has no
  // terms for values of symbolic enumerations (only for formulas over
  // them): such a value stays as it is.
  node_ptr normalised_value(node_ptr var, node_ptr value) {
    SymbType_ptr type = SymbTable_get_var_type(st, var);
    if (SymbType_is_pure_symbolic_enum(type) || SymbType_is_int_symbolic_enum(type)) return value;
    return QrxEnc_normalize_expr(self->enc, value);
  }

  bool leaf(node_ptr n, int, Value& out) {
    if (n == Nil) {
      out = {Nil, true};
      return true;
    }
    auto known = self->wp_memo.find(n);
    if (known != self->wp_memo.end()) {
      out = {known->second, known->second != Nil};
      return true;
    }
    const int type = node_get_type(n);
    if (type == ATOM || type == DOT || type == ARRAY) {
      if (SymbTable_is_symbol_var(st, n)) {
        node_ptr t = assignment(n);
        out = {t == Nil ? Nil : normalised_value(n, cdr(t)), t != Nil};
      } else if (type == ARRAY) {
        return false;
      } else {
        // A constant stays; any other name has no pre-image.
        const bool constant = SymbTable_is_symbol_constant(st, n);
        out = {constant ? n : Nil, constant};
      }
    } else if (NodeType_is_constant(type) || type == FAILURE) {
      out = {n, true};
    } else if (type == BIT) {
      // A bit of a word or a range with a next-value assignment: its chain;
      // any other bit has none (a bit index is no expression to walk).
      node_ptr scalar = car(n);
      SymbType_ptr t =
          SymbTable_is_symbol_var(st, scalar) ? SymbTable_get_var_type(st, scalar) : nullptr;
      node_ptr assign =
          t == nullptr || SymbType_is_pure_symbolic_enum(t) || SymbType_is_int_symbolic_enum(t)
              ? Nil
              : assignment(scalar);
      if (assign != Nil) remember_bit_chains(scalar, assign);
      auto chain = self->wp_memo.find(n);
      node_ptr r = chain == self->wp_memo.end() ? Nil : chain->second;
      out = {r, r != Nil};
    } else {
      return false;
    }
    self->wp_memo[n] = out.first;
    return true;
  }
  void children(node_ptr n, int, node_ptr kids[2], int[2]) {
    kids[0] = car(n);
    kids[1] = cdr(n);
  }
  // Any other node, CASE and IFTHENELSE included (over COLON of the
  // condition and the value, and the rest): the node over the pre-images
  // of its children.
  Value combine(node_ptr n, int, Value l, Value r) {
    Value v{Nil, false};
    if (l.second && r.second) v = {NodeMgr_find_node(nm, node_get_type(n), l.first, r.first), true};
    self->wp_memo[n] = v.first;
    return v;
  }
};

node_ptr preimage(Refqrx_ptr self, node_ptr formula) {
  Preimage walker{self, TesselEnv_symb_table(self->concrete), TesselEnv_nodes(self->concrete),
                  machine(self)};
  return PostOrderWalk<Preimage::Value, Preimage>(walker).run(formula, 0).first;
}

// Weakest preconditions: the property's atoms, then, once per step of the
// trace, the atoms of the pre-images of the current formulas.
void refine_by_preimages(Refqrx_ptr self, NodeList_ptr out) {
  SymbTable_ptr st = TesselEnv_symb_table(self->concrete);
  auto add_atoms = [&](node_ptr f) {
    NodeList_ptr atoms = NodeList_create();
    cegar_extract_predicates(st, f, atoms);
    NodeList_concat_unique(out, atoms);
    NodeList_destroy(atoms);
  };
  if (self->wp_step == 0 && NodeList_get_length(self->wp_list) == 0) {
    node_ptr p = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(self->prop), Nil);
    p = MasterCompilePredicateNormaliser_normalise_expr(self->normaliser, p, true);
    if (Prop_get_type(self->prop) == Prop_Invar) {
      p = QrxEnc_normalize_expr(self->enc, p);
      cegar_extract_predicates(st, p, self->wp_list);
      add_atoms(p);
    } else {
      // The encoding has no temporal operators: its normal form is taken of
      // each atom of a temporal property.
      NodeList_ptr atoms = NodeList_create();
      cegar_extract_predicates(st, p, atoms);
      for (ListIter_ptr it = NodeList_get_first_iter(atoms); !ListIter_is_end(it);
           it = ListIter_get_next(it)) {
        node_ptr a = QrxEnc_normalize_expr(self->enc, NodeList_get_elem_at(atoms, it));
        cegar_extract_predicates(st, a, self->wp_list);
        add_atoms(a);
      }
      NodeList_destroy(atoms);
    }
  }
  for (; self->wp_step <= self->length; ++self->wp_step) {
    NodeList_ptr next = NodeList_create();
    for (ListIter_ptr it = NodeList_get_first_iter(self->wp_list); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr f = NodeList_get_elem_at(self->wp_list, it);
      node_ptr pre = preimage(self, f);
      if (pre == Nil) continue;
      NodeList_append(next, pre);
      if (pre != f) add_atoms(pre);
    }
    NodeList_destroy(self->wp_list);
    self->wp_list = next;
  }
}

// ---- Fairness of lassos ----------------------------------------------------------

#define REFQRX_FAIRNESS_LAYER "__refqrx_cslay__"

// The disjunction of e at the times of the loop (the loopback step up to the
// last step but one; the loopback step alone for a loop of one step).
node_ptr somewhere_in_loop(Refqrx_ptr self, node_ptr e) {
  ExprMgr_ptr em = TesselEnv_exprs(self->concrete);
  const int steps = self->length + 1;
  const int last = steps <= self->loop + 1 ? self->loop : steps - 1;
  node_ptr r = ExprMgr_false(em);
  for (int t = self->loop; t <= last; ++t)
    r = ExprMgr_or(em, r, QrxEnc_expr_to_timed_expr(self->enc, e, t));
  return r;
}

// Whether the feasible lasso can be fair: each justice and compassion
// constraint is tied to a fresh activation variable, and the solver is
// asked under all of them.
bool fair_loop(Refqrx_ptr self) {
  TesselEnv_ptr c = self->concrete;
  SymbTable_ptr st = TesselEnv_symb_table(c);
  ExprMgr_ptr em = TesselEnv_exprs(c);
  SexpFsm_ptr fsm = machine(self);
  node_ptr justice = SexpFsm_get_justice(fsm);
  node_ptr compassion = SexpFsm_get_compassion(fsm);
  if (justice == Nil && compassion == Nil) {
    self->fair_result = self->result;
    return true;
  }
  self->fair_layer = SymbTable_create_layer(st, REFQRX_FAIRNESS_LAYER, SYMB_LAYER_POS_DEFAULT);
  std::vector<node_ptr> implications;
  auto activate = [&](node_ptr constraint, bool pair, node_ptr body) {
    node_ptr v = abstraction_make_fresh_indexed_symbol(
        st, "__refqrx_cs_", static_cast<std::uint32_t>(self->fairness.size()));
    SymbLayer_declare_state_var(self->fair_layer, v, SymbType_create(c, SYMB_TYPE_BOOLEAN, Nil));
    self->fairness.push_back({v, constraint});
    self->compassion.push_back(pair);
    implications.push_back(body);
  };
  for (node_ptr j = justice; j != Nil; j = cdr(j))
    activate(car(j), false, somewhere_in_loop(self, car(j)));
  for (node_ptr k = compassion; k != Nil; k = cdr(k))
    activate(car(k), true,
             ExprMgr_implies(em, somewhere_in_loop(self, car(car(k))),
                             somewhere_in_loop(self, cdr(car(k)))));
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(c)), REFQRX_FAIRNESS_LAYER);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(c)), REFQRX_FAIRNESS_LAYER);
  BaseEnc_commit_layer(BASE_ENC(self->enc), REFQRX_FAIRNESS_LAYER);
  std::vector<qrx_term> assumptions;
  for (size_t i = 0; i < self->fairness.size(); ++i) {
    node_ptr s = QrxEnc_expr_to_timed_expr(self->enc, self->fairness[i].first, 0);
    QrxEnc_assert_expr(self->enc, ExprMgr_implies(em, s, implications[i]));
    assumptions.push_back(QrxEnc_expr_to_term(self->enc, s));
  }
  // An undecided answer ends the command: it is no proof that no fair run
  // follows the lasso.
  self->fair_result =
      QrxEnc_solve_with_assumptions(self->enc, assumptions.data(), assumptions.size());
  return self->fair_result == 1;
}

// The fairness constraints the failed assumptions stand for (a compassion
// pair as its two expressions, the first one first).
void refine_by_fairness(Refqrx_ptr self, NodeList_ptr out) {
  if (self->fair_result != 0) return;
  size_t count = 0;
  qrx_term* failed = qrx_get_unsat_assumptions(solver(self), &count);
  auto add = [out](node_ptr e) {
    if (!NodeList_belongs_to(out, e)) NodeList_append(out, e);
  };
  for (size_t i = 0; i < count; ++i) {
    node_ptr timed = QrxEnc_term_to_timed_expr(self->enc, failed[i]);
    node_ptr v = QrxEnc_expr_to_untimed_expr(self->enc, timed);
    if (node_get_type(v) == NOT) v = car(v);
    for (size_t k = 0; k < self->fairness.size(); ++k) {
      if (self->fairness[k].first != v) continue;
      node_ptr constraint = self->fairness[k].second;
      if (self->compassion[k]) {
        add(car(constraint));
        add(cdr(constraint));
      } else {
        add(constraint);
      }
    }
  }
  qrx_free(failed);
}

} // namespace

void Refqrx_cfg_init(Refqrx_cfg* cfg) {
  cfg->method = REFQRX_ITP;
}

Refqrx_ptr Refqrx_create(Refqrx_cfg cfg, AbstractionMgr_ptr mgr, int prop_index) {
  auto* self = new Refqrx();
  self->method = cfg.method;
  self->mgr = mgr;
  self->concrete = AbstractionMgr_get_concrete_environment(mgr);
  self->abstract = AbstractionMgr_get_abstract_environment(mgr);
  self->prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(self->concrete), prop_index);
  self->normaliser = MasterCompilePredicateNormaliser_create(TesselEnv_symb_table(self->concrete));
  return self;
}

void Refqrx_destroy(Refqrx_ptr self) {
  if (self->enc != nullptr) Refqrx_unmake(self);
  if (self->wp_list != nullptr) NodeList_destroy(self->wp_list);
  MasterCompilePredicateNormaliser_destroy(self->normaliser);
  delete self;
}

int Refqrx_make(Refqrx_ptr self, int trace_index) {
  static const char* const itp[] = {"model_generation", "true", nullptr};
  static const char* const plain[] = {"model_generation", "true", nullptr};
  static const char* const uc[] = {"model_generation", "true", "unsat_core_generation", "1",
                                   nullptr};
  const char* const* settings = nullptr;
  switch (self->method) {
  case REFQRX_ITP:
    settings = itp;
    break;
  case REFQRX_WP:
    settings = plain;
    break;
  case REFQRX_UC:
    settings = uc;
    break;
  default:
    error_unreachable_code();
  }
  if (self->method == REFQRX_WP) {
    self->wp_memo.clear();
    if (self->wp_list != nullptr) NodeList_destroy(self->wp_list);
    self->wp_list = NodeList_create();
    self->wp_step = 0;
  }
  TesselEnv_ptr c = self->concrete;
  self->enc = QrxEnc_create_ext(TesselEnv_bdd_enc(c), false, true, settings);
  SymbTable_ptr st = TesselEnv_symb_table(c);
  array_t* layers = SymbTable_get_class_layer_names(st, MODEL_LAYERS_CLASS);
  for (int i = 0; layers != nullptr && i < array_n(layers); ++i)
    BaseEnc_commit_layer(BASE_ENC(self->enc), array_fetch(const char*, layers, i));
  self->trace = TraceMgr_get_trace_at_index(TesselEnv_traces(self->abstract), trace_index);
  self->steps.clear();
  int i = 0;
  for (TraceIter step = Trace_first_iter(self->trace); !TraceIter_is_end(step);
       step = TraceIter_get_next(step), ++i) {
    node_ptr state =
        QrxEnc_expr_to_timed_expr(self->enc, step_constraint(self, step, TRACE_ITER_SF_VARS), i);
    node_ptr fragment = Qrx_Bmc_Gen_unrolling_fragment(self->enc, machine(self), i);
    // The inputs of a step were read on the transition into it, the one of
    // this step's fragment (time i - 1).
    if (i > 0)
      fragment = ExprMgr_and(TesselEnv_exprs(c), fragment,
                             QrxEnc_expr_to_timed_expr(
                                 self->enc, step_constraint(self, step, TRACE_ITER_I_VARS), i - 1));
    self->steps.push_back({state, fragment});
    QrxEnc_assert_expr(self->enc, state);
    QrxEnc_assert_expr(self->enc, fragment);
    if (self->loop < 0 && Trace_step_is_loopback(self->trace, step)) self->loop = i;
  }
  self->length = i - 1;
  // A lasso is a concrete lasso only when the concrete state also comes back:
  // the last state equals the state at the loopback (in that step's part).
  if (Prop_get_type(self->prop) != Prop_Invar && self->loop >= 0) {
    NodeList_ptr vars = Qrx_Bmc_Model_GetStateVars(self->enc, machine(self));
    node_ptr back = QrxBmc_GetLoopCondition(st, vars, self->length, self->loop);
    NodeList_destroy(vars);
    auto& part = self->steps[static_cast<size_t>(self->loop)].second;
    part = ExprMgr_and(TesselEnv_exprs(c), part, back);
    QrxEnc_assert_expr(self->enc, back);
  } else {
    self->loop = -1;
  }
  return QrxEnc_push_backtrack_point(self->enc);
}

bool Refqrx_genuine(Refqrx_ptr self) {
  self->result = QrxEnc_solve(self->enc);
  bool genuine = self->result == 1;
  if (genuine && self->loop >= 0) genuine = fair_loop(self);
  if (genuine && opt_counter_examples(TesselEnv_options(self->concrete)))
    Qrx_Bmc_Utils_extract_register_trace(machine(self), self->enc, TRACE_TYPE_COUNTEREXAMPLE,
                                         "REFQRX counterexample", self->length);
  return genuine;
}

NodeList_ptr Refqrx_refinement(Refqrx_ptr self) {
  NodeList_ptr out = NodeList_create();
  if (self->result == 1) {
    // A feasible lasso that no fair run follows: the constraints it breaks.
    refine_by_fairness(self, out);
    return out;
  }
  switch (self->method) {
  case REFQRX_ITP:
    refine_by_interpolation(self, out);
    break;
  case REFQRX_WP:
    refine_by_preimages(self, out);
    break;
  case REFQRX_UC:
    refine_by_core(self, out);
    break;
  default:
    error_unreachable_code();
  }
  return out;
}

void Refqrx_unmake(Refqrx_ptr self) {
  if (self->fair_layer != nullptr) {
    TesselEnv_ptr c = self->concrete;
    BaseEnc_remove_layer(BASE_ENC(self->enc), REFQRX_FAIRNESS_LAYER);
    BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(c)), REFQRX_FAIRNESS_LAYER);
    BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(c)), REFQRX_FAIRNESS_LAYER);
    SymbTable_remove_layer(TesselEnv_symb_table(c), self->fair_layer);
    self->fair_layer = nullptr;
  }
  self->fairness.clear();
  self->compassion.clear();
  self->fair_result = -1;
  self->loop = -1;
  self->result = -1;
  self->trace = nullptr;
  self->steps.clear();
  self->memo.clear();
  if (self->wp_list != nullptr) NodeList_destroy(self->wp_list);
  self->wp_list = nullptr;
  self->wp_memo.clear();
  if (self->enc != nullptr) QrxEnc_destroy(self->enc);
  self->enc = nullptr;
}

node_ptr Refqrx_wp_preimage(Refqrx_ptr self, node_ptr formula) {
  if (self->method != REFQRX_WP || self->enc == nullptr) error_unreachable_code();
  return preimage(self, formula);
}
