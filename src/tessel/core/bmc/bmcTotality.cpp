// The form of a transition relation and its invariants that shows a machine
// total (bmcTotality.h): one walk over the conjuncts, which classifies each
// and collects the conditions the callers' solvers must decide.
#include "tessel/core/bmc/bmcTotality.h"

#include "tessel/core/bmc/bmcConv.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/conjuncts.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// What an expression reads, through the defines it names.
enum Reads : unsigned {
  kNext = 1,    // a next-state operator
  kState = 2,   // a state or frozen variable
  kInput = 4,   // an input variable
  kUnknown = 8, // a symbol of no known kind (an array read with a variable index, say)
};

// Past this many values a domain condition is not built: the machine may
// deadlock.
constexpr std::size_t kMaxDomainValues = 1024;

class TotalByForm {
public:
  TotalByForm(TesselEnv_ptr env, SymbTable_ptr st)
      : em_(TesselEnv_exprs(env)), nodes_(TesselEnv_nodes(env)), st_(st),
        tc_(SymbTable_get_type_checker(st)) {
    form_.inputs = form_.values = form_.defs = form_.def_values = ExprMgr_true(em_);
  }

  Bmc_TotalityForm run(node_ptr trans, node_ptr invar) {
    form_.shown = relation(trans);
    if (form_.shown) invariants(invar);
    return form_;
  }

private:
  // Every conjunct binds a next-state variable of its own, or reads inputs
  // alone, or is one of the conjuncts that read the next state of one
  // finite variable alone (`s = idle -> next(s) in {idle, busy}`), whose
  // group some value of the variable meets in every state.
  bool relation(node_ptr trans) {
    if (trans == Nil) return true;
    std::vector<node_ptr> order;
    std::unordered_map<node_ptr, std::vector<node_ptr>> steps;
    for (node_ptr n : Node_conjuncts(trans)) {
      if (node_get_type(n) == TRUEEXP) continue;
      if ((reads(n) & kNext) == 0) {
        if ((reads(n) & ~kInput) != 0) return false;
        form_.inputs = ExprMgr_and(em_, form_.inputs, n);
        continue;
      }
      node_ptr var = stepped_var(n);
      if (var == Nil) return false;
      std::vector<node_ptr>& group = steps[var];
      if (group.empty()) order.push_back(var);
      group.push_back(n);
    }
    for (node_ptr var : order) {
      const std::vector<node_ptr>& group = steps[var];
      // A lone assignment, equality or comparison binds its variable or
      // shows nothing.
      if (group.size() == 1 && binds_form(group[0])) {
        if (binds(group[0])) continue;
        return false;
      }
      if (!chooses(var, group)) return false;
    }
    return true;
  }

  // The one state variable whose next state n reads, outside defines; Nil
  // when there are more, or a next state is read through a define or of
  // anything but a state variable.
  node_ptr stepped_var(node_ptr n) {
    node_ptr var = Nil;
    std::vector<node_ptr> todo{n};
    while (!todo.empty()) {
      node_ptr e = todo.back();
      todo.pop_back();
      if (e == Nil || (reads(e) & kNext) == 0) continue;
      if (node_get_type(e) == NEXT) {
        node_ptr v = car(e);
        if (v == Nil || !Node_is_symbol(v) || !SymbTable_is_symbol_state_var(st_, v) ||
            SymbTable_is_symbol_frozen_var(st_, v) || (var != Nil && v != var))
          return Nil;
        var = v;
        continue;
      }
      if (Node_is_symbol(e) && SymbTable_is_symbol_define(st_, e)) return Nil;
      for (node_ptr k : children(e))
        todo.push_back(k);
    }
    return var;
  }

  // Whether the conjuncts that read var's next state alone leave it a value
  // of its finite type in every state: the condition that some value meets
  // them all (each with that value for next(var)) joins `values`.
  bool chooses(node_ptr var, const std::vector<node_ptr>& group) {
    // An assignment's left side is no place for a value.
    for (node_ptr n : group)
      if (node_get_type(n) == EQDEF) return false;
    if (!bound_.insert(var).second) return false;
    SymbType_ptr t = SymbTable_get_var_type(st_, var);
    std::vector<node_ptr> vals;
    if (SymbType_is_boolean(t)) {
      vals = {ExprMgr_false(em_), ExprMgr_true(em_)};
    } else if (SymbType_get_tag(t) == SYMB_TYPE_ENUM) {
      for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l)) {
        if (vals.size() == kMaxDomainValues) return false;
        vals.push_back(car(l));
      }
    }
    if (vals.empty()) return false;
    node_ptr some = ExprMgr_false(em_);
    for (node_ptr c : vals) {
      node_ptr all = ExprMgr_true(em_);
      for (node_ptr n : group)
        all = ExprMgr_and(em_, all, replaced(n, var, c));
      some = ExprMgr_or(em_, some, all);
    }
    // Every next(var) replaced: the condition reads the current state and
    // inputs alone.
    if ((reads(some) & (kNext | kUnknown)) != 0) return false;
    form_.values = ExprMgr_and(em_, form_.values, some);
    return true;
  }

  // e with every next(var) (outside defines) replaced by the value,
  // rebuilt from its leaves up without recursion.
  node_ptr replaced(node_ptr e, node_ptr var, node_ptr value) {
    std::unordered_map<node_ptr, node_ptr> done;
    std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
    while (!todo.empty()) {
      auto [n, ready] = todo.back();
      todo.pop_back();
      if (n == Nil || done.count(n) != 0) continue;
      if (node_get_type(n) == NEXT && car(n) == var) {
        done[n] = value;
        continue;
      }
      if (node_is_leaf(n) || (Node_is_symbol(n) && node_get_type(n) != ARRAY) ||
          (reads(n) & kNext) == 0) {
        done[n] = n;
        continue;
      }
      if (!ready) {
        todo.push_back({n, true});
        todo.push_back({car(n), false});
        todo.push_back({cdr(n), false});
        continue;
      }
      node_ptr l = car(n) == Nil ? Nil : done[car(n)];
      node_ptr r = cdr(n) == Nil ? Nil : done[cdr(n)];
      done[n] = l == car(n) && r == cdr(n) ? n : NodeMgr_find_node(nodes_, node_get_type(n), l, r);
    }
    return done[e];
  }

  // Whether n has the operator of a conjunct that binds a variable.
  static bool binds_form(node_ptr n) {
    switch (node_get_type(n)) {
    case EQDEF:
    case EQUAL:
    case IFF:
    case LT:
    case LE:
    case GT:
    case GE:
      return true;
    default:
      return false;
    }
  }

  bool binds(node_ptr n) {
    const int op = node_get_type(n);
    if (!binds_form(n)) return false;
    // next(v) on one side, the current state and inputs on the other.
    node_ptr bound = car(n);
    node_ptr other = cdr(n);
    if (op != EQDEF && (bound == Nil || node_get_type(bound) != NEXT)) std::swap(bound, other);
    if (bound == Nil || node_get_type(bound) != NEXT) return false;
    node_ptr var = car(bound);
    if (var == Nil || !SymbTable_is_symbol_state_var(st_, var) ||
        SymbTable_is_symbol_frozen_var(st_, var))
      return false;
    if (!bound_.insert(var).second || (reads(other) & (kNext | kUnknown)) != 0) return false;
    if (op == EQDEF || op == EQUAL || op == IFF) return takes_values(var, other, &form_.values);
    // A comparison: some integer or real lies on the side asked for.
    SymbType_ptr t = SymbTable_get_var_type(st_, var);
    return (SymbType_is_integer(t) || SymbType_is_real(t)) && numeric(type_of(other));
  }

  // The INVAR conjuncts that define a variable the relation leaves free.
  void invariants(node_ptr invar) {
    if (invar == Nil) return;
    for (node_ptr n : Node_conjuncts(invar)) {
      const int op = node_get_type(n);
      if (op != EQUAL && op != IFF && op != EQDEF) continue;
      if (defines(car(n), cdr(n)) || defines(cdr(n), car(n)))
        form_.defs = ExprMgr_and(em_, form_.defs, n);
    }
  }

  // Whether `var = e` defines var: e reads state variables only, none
  // defined before (so the definitions have an order in which each reads
  // only later ones or free variables), and takes var's values.
  bool defines(node_ptr var, node_ptr e) {
    if (var == Nil || !Node_is_symbol(var) || !SymbTable_is_symbol_state_var(st_, var) ||
        SymbTable_is_symbol_frozen_var(st_, var) || bound_.count(var) != 0 ||
        defined_.count(var) != 0)
      return false;
    if ((reads(e) & ~kState) != 0) return false;
    std::vector<node_ptr> vars = state_vars_of(e);
    if (std::any_of(vars.begin(), vars.end(),
                    [&](node_ptr v) { return v == var || defined_.count(v) != 0; }))
      return false;
    node_ptr range = ExprMgr_true(em_);
    if (!takes_values(var, e, &range)) return false;
    defined_.insert(var);
    form_.def_values = ExprMgr_and(em_, form_.def_values, range);
    return true;
  }

  // Whether every value of e is one of var's; for a range or an
  // enumeration the condition that says so joins *cond.
  bool takes_values(node_ptr var, node_ptr e, node_ptr* cond) {
    SymbType_ptr tv = SymbTable_get_var_type(st_, var);
    SymbType_ptr te = type_of(e);
    if (te == nullptr || SymbType_is_error(te)) return false;
    const SymbTypeTag t = SymbType_get_tag(te);
    switch (SymbType_get_tag(tv)) {
    case SYMB_TYPE_INTEGER:
      return t == SYMB_TYPE_INTEGER || t == SYMB_TYPE_SET_INT || SymbType_is_pure_int_enum(te);
    case SYMB_TYPE_REAL:
      return numeric(te) || t == SYMB_TYPE_SET_INT || t == SYMB_TYPE_SET_REAL;
    case SYMB_TYPE_BOOLEAN:
      return t == SYMB_TYPE_BOOLEAN || t == SYMB_TYPE_SET_BOOL;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      return t == SymbType_get_tag(tv) &&
             SymbType_get_word_width(te) == SymbType_get_word_width(tv);
    case SYMB_TYPE_ENUM: {
      if (SymbType_is_set(te)) return false;
      node_ptr in = domain(e, SymbType_get_enum_type_values(tv));
      if (in == Nil) return false;
      *cond = ExprMgr_and(em_, *cond, in);
      return true;
    }
    default:
      // Clocks, continuous variables, arrays: their own rules, not shown.
      return false;
    }
  }

  // e lies in the values: an interval of integers as two comparisons, else
  // a disjunction of equalities; Nil past kMaxDomainValues.
  node_ptr domain(node_ptr e, node_ptr values) {
    std::vector<node_ptr> vals;
    bool ints = true;
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      if (vals.size() == kMaxDomainValues) return Nil;
      vals.push_back(car(l));
      ints = ints && node_get_type(car(l)) == NUMBER;
    }
    if (vals.empty()) return Nil;
    if (ints) {
      auto [lo, hi] = std::minmax_element(vals.begin(), vals.end(), [](node_ptr a, node_ptr b) {
        return node_get_int(a) < node_get_int(b);
      });
      const long span = static_cast<long>(node_get_int(*hi)) - node_get_int(*lo) + 1;
      if (span == static_cast<long>(vals.size()))
        return ExprMgr_and(em_, ExprMgr_ge(em_, e, *lo, st_), ExprMgr_le(em_, e, *hi, st_));
    }
    node_ptr in = ExprMgr_false(em_);
    for (node_ptr c : vals)
      in = ExprMgr_or(em_, in, ExprMgr_equal(em_, e, c, st_));
    return in;
  }

  SymbType_ptr type_of(node_ptr e) { return TypeChecker_get_expression_type(tc_, e, Nil); }

  static bool numeric(SymbType_ptr t) {
    return t != nullptr &&
           (SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_pure_int_enum(t));
  }

  // The kinds of symbols e reads (Reads bits), memoised over the walk.
  unsigned reads(node_ptr e) {
    // Post-order without recursion: a node is summed once its children are.
    std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
    while (!todo.empty()) {
      auto [n, ready] = todo.back();
      todo.pop_back();
      if (n == Nil || reads_.count(n) != 0) continue;
      std::vector<node_ptr> kids = children(n);
      if (!ready) {
        todo.push_back({n, true});
        for (node_ptr k : kids)
          todo.push_back({k, false});
        continue;
      }
      unsigned r = own_reads(n);
      for (node_ptr k : kids)
        if (k != Nil) r |= reads_[k];
      reads_[n] = r;
    }
    return e == Nil ? 0 : reads_[e];
  }

  // The nodes whose reads add to n's: a define's body, an operator's
  // operands.
  std::vector<node_ptr> children(node_ptr n) {
    if (node_is_leaf(n)) return {};
    if (Node_is_symbol(n)) {
      if (SymbTable_is_symbol_define(st_, n)) return {SymbTable_get_define_flatten_body(st_, n)};
      if (node_get_type(n) != ARRAY) return {};
    }
    return {car(n), cdr(n)};
  }

  unsigned own_reads(node_ptr n) {
    const int t = node_get_type(n);
    if (t == NEXT) return kNext;
    if (node_is_leaf(n) || !Node_is_symbol(n) || SymbTable_is_symbol_define(st_, n)) return 0;
    if (SymbTable_is_symbol_input_var(st_, n)) return kInput;
    if (SymbTable_is_symbol_var(st_, n)) return kState;
    if (SymbTable_is_symbol_constant(st_, n)) return 0;
    return kUnknown;
  }

  // The state variables e reads, through defines.
  std::vector<node_ptr> state_vars_of(node_ptr e) {
    std::vector<node_ptr> out;
    std::unordered_set<node_ptr> seen;
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil || (reads(n) & kState) == 0 || !seen.insert(n).second) continue;
      if (own_reads(n) == kState) out.push_back(n);
      for (node_ptr k : children(n))
        todo.push_back(k);
    }
    return out;
  }

  ExprMgr_ptr em_;
  NodeMgr_ptr nodes_;
  SymbTable_ptr st_;
  TypeChecker_ptr tc_;
  Bmc_TotalityForm form_;
  std::unordered_set<node_ptr> bound_;           // next-state variables the relation binds
  std::unordered_set<node_ptr> defined_;         // variables an INVAR conjunct defines
  std::unordered_map<node_ptr, unsigned> reads_; // Reads bits of the nodes walked
};

// Whether the circuit at time 0 is satisfiable (1), unsatisfiable (0) or
// left undecided (-1, no proof).
int satisfiable(TesselEnv_ptr env, BeEnc_ptr enc, be_ptr f) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
  if (solver == nullptr) return -1;
  Bmc_Utils_add_be_into_non_inc_solver_positively(
      solver, f, enc, static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(opts)));
  const SatSolverResult r = SatSolver_solve_all_groups(solver);
  SatSolver_destroy(solver);
  return r == SAT_RESULT_SAT ? 1 : r == SAT_RESULT_UNSAT ? 0 : -1;
}

// The valid codes of the machine's state variables: the condition under
// which the bits of each encode one of its values.
node_ptr state_masks(ExprMgr_ptr em, SexpFsm_ptr fsm, BddEnc_ptr bool_enc) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bool_enc));
  node_ptr masks = ExprMgr_true(em);
  Set_t vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    if (SymbTable_is_symbol_state_var(st, v))
      masks = ExprMgr_and(em, masks, BoolEnc_get_var_mask(benc, v));
  }
  return masks;
}

} // namespace

bool Bmc_be_machine_may_deadlock(TesselEnv_ptr env) {
  SexpFsm_ptr scalar = TesselEnv_sexp_fsm(env);
  BeFsm_ptr fsm = TesselEnv_be_fsm(env);
  BddEnc_ptr bool_enc = TesselEnv_bdd_enc(env);
  const Bmc_TotalityForm form = Bmc_totality_of(env, scalar);
  if (form.known_total) return false;
  if (!form.shown || fsm == nullptr || bool_enc == nullptr) return true;
  node_ptr invar = SexpFsm_get_invar(scalar);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  auto at = [&](node_ptr e, int t) {
    return BeEnc_untimed_expr_to_timed(
        enc, Bmc_Conv_Bexp2Be(enc, Compile_detexpr2bexpr(bool_enc, e)), t);
  };
  // Some inputs meet the relation's conjuncts over inputs alone.
  be_ptr inputs0 = at(form.inputs, 0);
  if (!ExprMgr_is_true(em, form.inputs) && satisfiable(env, enc, inputs0) != 1) return true;
  // Every value the relation gives lies in its variable's domain.
  be_ptr invar0 = Bmc_Model_GetInvarAtTime(fsm, 0);
  if (!ExprMgr_is_true(em, form.values) &&
      satisfiable(env, enc,
                  Be_And(be, Be_And(be, invar0, inputs0), Be_Not(be, at(form.values, 0)))) != 0)
    return true;
  if (invar == Nil || ExprMgr_is_true(em, invar)) return false;
  // Every successor of a state meeting the invariants, with the defined
  // variables set by their definitions, meets them. The successors asked
  // about are those whose variables have valid codes (the machine's
  // invariants hold those of a state): the relation's values lie in their
  // domains (the query above), so each has such a code, whatever the number
  // of values.
  be_ptr kept = Be_And(be, at(form.def_values, 1),
                       Be_Implies(be, at(form.defs, 1), Bmc_Model_GetInvarAtTime(fsm, 1)));
  be_ptr step =
      Be_And(be, Bmc_Model_GetTransAtTime(fsm, 0), at(state_masks(em, scalar, bool_enc), 1));
  be_ptr broken = Be_And(be, Be_And(be, invar0, step), Be_Not(be, kept));
  return satisfiable(env, enc, broken) != 0;
}

Bmc_TotalityForm Bmc_totality_of(TesselEnv_ptr env, SexpFsm_ptr fsm) {
  Bmc_TotalityForm form;
  if (!Bmc_Utils_machine_may_deadlock(env)) {
    form.known_total = true;
    return form;
  }
  if (TesselEnv_get_flag(env, BMC_LASSO_COUNTEREXAMPLES_ONLY) || fsm == nullptr) return form;
  return Bmc_totality_by_form(env, SexpFsm_get_symb_table(fsm), SexpFsm_get_trans(fsm),
                              SexpFsm_get_invar(fsm));
}

Bmc_TotalityForm Bmc_totality_by_form(TesselEnv_ptr env, SymbTable_ptr st, node_ptr trans,
                                      node_ptr invar) {
  return TotalByForm(env, st).run(trans, invar);
}
