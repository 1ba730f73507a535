// The expression-based model simplifier.
#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"

#include "caldra/core/simp/fsm/simpFsmNodes.h"

#include "caldra/core/compile/CaldraChecker.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/sexp/SexpInliner.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"
#include "tessel/core/node/printers/NodeText.h"

#include <cstdlib>
#include <string>

namespace {

// Removes variables that an equality defines, replaces them by their definitions and builds a new
// symbol table and hierarchy for the model that is left. The prepare calls learn equalities into
// three inliners: one for facts that hold in each state, one for INIT and one for TRANS.
// ModelSimplifierExpr_simplify_model then declares the new language, rewrites sections and
// properties through those inliners, and puts back the INIT and TRANS equalities that inlining
// would have folded away. Settings, assumptions and added properties must therefore come before
// that call, which works once; the FSM or the written model is taken after it.
constexpr const char* kSource = "caldra/core/simp/fsm/ModelSimplifierExpr";

enum Phase { PHASE_INIT, PHASE_TRANS };

ExprMgr_ptr em_of(ModelSimplifierExpr_ptr self) {
  return TesselEnv_exprs(self->env);
}
NodeMgr_ptr nm_of(ModelSimplifierExpr_ptr self) {
  return TesselEnv_nodes(self->env);
}
bool verbose_ge(ModelSimplifierExpr_ptr self, int level) {
  return opt_verbose_level_ge(TesselEnv_options(self->env), level);
}

// Our own fault: the message, then the unreachable-code report.
[[noreturn]] void internal_error(TesselEnv_ptr env, const std::string& message, int line,
                                 const char* func) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s", message.c_str());
  error_unreachable_code_at(kSource, line, func);
}

void announce(ModelSimplifierExpr_ptr self, int level, const char* text) {
  if (verbose_ge(self, level)) {
    StreamMgr_print_output(TesselEnv_streams(self->env), "[ModelSimplifierExpr] %s\n", text);
  }
}

// Learned equalities and the expressions they are applied to both go through here, so that equal
// terms have the same form when the inliner looks for them.
node_ptr normalize(ModelSimplifierExpr_ptr self, node_ptr e) {
  return e == Nil ? Nil : MasterNormalizer_normalize_node(TesselEnv_normalizer(self->env), e);
}

// With the input's DEFINEs not carried over, expressions read their bodies.
node_ptr prepared(ModelSimplifierExpr_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  if (!self->use_defines) e = Compile_FlattenSexpExpandDefine(self->symb_table, e, Nil);
  return normalize(self, e);
}

// Replaces what the inliner already knows and learns nothing new from e, so the order of such
// calls does not change its contents.
node_ptr inline_with(ModelSimplifierExpr_ptr self, SexpInliner_ptr in, node_ptr e,
                     bool* changed = nullptr) {
  if (e == Nil) return Nil;
  return SexpInliner_inline_no_learning(in, prepared(self, e), changed);
}

node_ptr simplify(ModelSimplifierExpr_ptr self, node_ptr e) {
  return e == Nil ? Nil : ExprMgr_simplify(em_of(self), self->symb_table, e);
}

// The variable of x, next(x) or init(x).
node_ptr lhs_variable(node_ptr lhs) {
  while (lhs != Nil && (node_get_type(lhs) == NEXT || node_get_type(lhs) == SMALLINIT)) {
    lhs = car(lhs);
  }
  return lhs;
}

// A variable in this table is removed from the new model. If it is recorded twice it keeps its
// first place in invariant_order, so it is handled once.
void record_invariant(ModelSimplifierExpr_ptr self, node_ptr lhs, node_ptr formula) {
  if (find_assoc(self->invariants, lhs) == Nil) self->invariant_order.push_back(lhs);
  insert_assoc(self->invariants, lhs, formula);
}

// The members of an inline result's set in set order.
std::vector<node_ptr> members(Set_t set) {
  std::vector<node_ptr> r;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    r.push_back(Set_GetMember(set, it));
  }
  return r;
}

// True also for a formula with no dependencies at all. The loop stops at the first variable
// outside the allowed set, and the dependency set is released in either case.
bool depends_only_on(ModelSimplifierExpr_ptr self, node_ptr formula, Set_t allowed) {
  Set_t deps = Formula_GetDependencies(self->symb_table, formula, Nil);
  bool ok = true;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); ok && !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    ok = Set_IsMember(allowed, Set_GetMember(deps, it));
  }
  Set_ReleaseSet(deps);
  return ok;
}

// Learns the invariants and equivalences of the expression and forces each
// accepted one as an invariant of the three inliners; the variables they
// define go.
void model_simplifier_learn_invariants(ModelSimplifierExpr_ptr self, node_ptr expr, Set_t allowed,
                                       bool filtered) {
  if (expr == Nil) return;
  Logger_ptr logger = TesselEnv_logger(self->env);
  // A fresh inliner learns from expr, so the result holds the facts of this expression and not
  // those learned before.
  SexpInliner_ptr learner = SexpInliner_create(self->symb_table, 0);
  InlineRes_ptr res = SexpInliner_inline(learner, prepared(self, expr), nullptr);
  const struct {
    Set_t set;
    const char* title;
    const char* none;
  } groups[] = {
      {InlineRes_get_invariants(res), "Learned invariants: %s", "no learned invariants"},
      {InlineRes_get_equivalences(res), "Learned equivalences: %s", "no learned equivalences"},
  };
  for (const auto& g : groups) {
    if (verbose_ge(self, 3)) Logger_log(logger, g.title, Set_IsEmpty(g.set) ? g.none : "");
    for (node_ptr f : members(g.set)) {
      if (filtered && !depends_only_on(self, f, allowed)) continue;
      // A fact that holds in each state also holds in the first state and on both sides of a step,
      // so the three inliners all need it.
      for (SexpInliner_ptr in : {self->inliner, self->init_inliner, self->trans_inliner}) {
        SexpInliner_force_invariant(in, car(f), cdr(f));
      }
      record_invariant(self, car(f), f);
      if (verbose_ge(self, 3)) Logger_log(logger, "-- %s", Node_wff_text(self->env, f).c_str());
    }
    if (verbose_ge(self, 3)) Logger_log(logger, "\n");
  }
  InlineRes_destroy(res);
  SexpInliner_destroy(learner);
}

// Learns the equivalences of INIT or TRANS into the phase's inliner.
void mode_simplifier_learn_from(ModelSimplifierExpr_ptr self, node_ptr expr, Phase phase) {
  if (expr == Nil) return;
  const char* name = phase == PHASE_INIT ? "INIT" : "TRANS";
  Logger_ptr logger = TesselEnv_logger(self->env);
  node_ptr e = inline_with(self, self->inliner, expr);
  SexpInliner_ptr learner = SexpInliner_create(self->symb_table, 0);
  InlineRes_ptr res = SexpInliner_inline(learner, e, nullptr);
  // Equalities found here count for INIT or TRANS alone. An invariant would have to remove a
  // variable everywhere, so finding one at this point stops the run.
  if (!Set_IsEmpty(InlineRes_get_invariants(res))) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "Found invariants while inlining %s\n", name);
    internal_error(self->env, buf, __LINE__, __func__);
  }
  Set_t equivs = InlineRes_get_equivalences(res);
  if (!Set_IsEmpty(equivs) && verbose_ge(self, 2)) {
    Logger_log(logger, "Found equivalences while inlining %s", name);
  }
  SexpInliner_ptr phase_inliner = phase == PHASE_INIT ? self->init_inliner : self->trans_inliner;
  for (node_ptr f : members(equivs)) {
    if (verbose_ge(self, 5)) {
      Logger_log(logger, "Learned equivalence: %s", Node_wff_text(self->env, f).c_str());
    }
    f = normalize(self, f);
    node_ptr v = lhs_variable(car(f));
    // The variable is already removed by an invariant and must not get a second definition.
    if (find_assoc(self->invariants, v) != Nil) continue;
    const bool accepted = SexpInliner_force_equivalence(phase_inliner, car(f), cdr(f));
    // An assignment helps inlining but is not listed for restoring, because it reaches the new
    // model through the ASSIGN section.
    if (node_get_type(f) == EQDEF) continue;
    // Remembers that an equality outside ASSIGN defines this left side; distribute_one then turns
    // an init or next assignment to it into a constraint.
    if (accepted) insert_assoc(self->forced_lhs, car(f), NODE_FROM_INT(1));
    // Inlining x = e with itself would leave e = e and lose the fact, so the equality is kept here
    // and model_simplifier_restore_equivalences adds it again at the end.
    if (phase == PHASE_INIT || !SymbTable_is_symbol_input_var(self->symb_table, v)) {
      auto& list = phase == PHASE_INIT ? self->init_equivalences : self->trans_equivalences;
      list.insert(list.begin(), f);
      continue;
    }
    if (verbose_ge(self, 3)) {
      Logger_log(logger, "Found equivalence over inputs: %s", Node_wff_text(self->env, v).c_str());
    }
    // An equality over an input found in TRANS is promoted: once the general inliner accepts it,
    // the input is removed like a variable with an invariant.
    if (SexpInliner_force_equivalence(self->inliner, car(f), cdr(f))) {
      record_invariant(self, car(f), f);
    }
  }
  InlineRes_destroy(res);
  SexpInliner_destroy(learner);
}

// Skips Nil parts. If there is nothing else the result is Nil and not TRUE, so callers have to
// expect both.
node_ptr and_all(ExprMgr_ptr em, const std::vector<node_ptr>& parts) {
  node_ptr r = Nil;
  for (node_ptr p : parts) {
    if (p == Nil) continue;
    r = r == Nil ? p : ExprMgr_and(em, r, p);
  }
  return r;
}

node_ptr model_simplifier_remove_assignments(ModelSimplifierExpr_ptr self, node_ptr e) {
  if (e == Nil) return ExprMgr_true(em_of(self));
  std::vector<node_ptr> parts = simp_conjuncts(e);
  for (node_ptr& p : parts) {
    if (p == Nil || node_get_type(p) == EQDEF) p = ExprMgr_true(em_of(self));
  }
  return and_all(em_of(self), parts);
}

// Tells whether an expression yields one value, so that "=" can be used for it. For a case with
// the branches 1 and {2, 3} the walk reaches the union and answers false.
bool model_simplifier_is_single_value(node_ptr b) {
  std::vector<node_ptr> stack{b};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    const int type = node_get_type(n);
    if (simp_is_constant_leaf(type) || simp_is_name(type)) continue;
    if (type == TWODOTS || type == UNION) return false;
    // The car of a case is a condition paired with its value, and the cdr is the rest of the
    // cases. A union inside a condition is therefore not seen.
    if (type == CASE || type == IFTHENELSE) {
      // The value of each branch; conditions do not matter.
      stack.push_back(cdr(car(n)));
      stack.push_back(cdr(n));
    } else {
      stack.push_back(car(n));
      stack.push_back(cdr(n));
    }
  }
  return true;
}

// Turns an assignment into a formula. With b being 3 it gives a = 3, and with b being {1, 2} it
// gives a in {1, 2}, since equality with a set would not express the choice. Words always use
// equality.
node_ptr model_simplifier_mk_constraint(ModelSimplifierExpr_ptr self, node_ptr a, node_ptr b) {
  SymbTable_ptr st = self->symb_table;
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), a, Nil);
  node_ptr c = (t != nullptr && SymbType_is_word(t)) || model_simplifier_is_single_value(b)
                   ? ExprMgr_equal(em_of(self), a, b, st)
                   : ExprMgr_setin(em_of(self), a, b, st);
  return simplify(self, c);
}

// The left side chooses the inliner: init(x) may use facts of INIT, next(x) those of TRANS, and a
// plain x only facts that hold in each state. The left side itself is not inlined, because
// distribute_one still has to find the variable in it.
node_ptr simplify_one_assign(ModelSimplifierExpr_ptr self, node_ptr a) {
  if (a == Nil || node_get_type(a) != EQDEF) return a;
  node_ptr hit = find_assoc(self->assign_memo, a);
  if (hit != Nil) return hit;
  node_ptr lhs = car(a);
  SexpInliner_ptr in = node_get_type(lhs) == SMALLINIT ? self->init_inliner
                       : node_get_type(lhs) == NEXT    ? self->trans_inliner
                                                       : self->inliner;
  node_ptr rhs = simplify(self, inline_with(self, in, cdr(a)));
  node_ptr r = ExprMgr_resolve(em_of(self), self->symb_table, EQDEF, lhs, rhs);
  insert_assoc(self->assign_memo, a, r);
  return r;
}

node_ptr model_simplifier_simplify_assigns(ModelSimplifierExpr_ptr self, node_ptr e) {
  if (e == Nil || ExprMgr_is_true(em_of(self), e)) return e;
  std::vector<node_ptr> parts = simp_conjuncts(e);
  for (node_ptr& p : parts)
    p = simplify_one_assign(self, p);
  return and_all(em_of(self), parts);
}

node_ptr atom_of(TesselEnv_ptr env, const char* name) {
  return NodeMgr_find_node(TesselEnv_nodes(env), ATOM,
                           NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), name)), Nil);
}

// What distribute_one needs to place one assignment. The vectors and the table belong to
// simplify_sections and are shared by the calls for the different processes.
struct Distribution {
  bool has_processes;
  // Nil stands for the main module.
  node_ptr process;
  std::vector<node_ptr>* init_constraints;
  std::vector<node_ptr>* trans_constraints;
  // From a variable to the case expression built so far for its next value. process_order keeps
  // the order in which variables first got an entry.
  hash_ptr process_table;
  std::vector<node_ptr>* process_order;
};

// Sends one assignment to where the new model needs it and returns what stays in the ASSIGN
// section: the assignment itself, or TRUE once it has become a constraint.
node_ptr distribute_one(ModelSimplifierExpr_ptr self, const Distribution& d, node_ptr a) {
  ExprMgr_ptr em = em_of(self);
  NodeMgr_ptr nm = nm_of(self);
  SymbTable_ptr st = self->symb_table;
  if (a == Nil) return Nil;
  if (ExprMgr_is_true(em, a) || node_get_type(a) != EQDEF) return a;
  node_ptr lhs = car(a);
  node_ptr rhs = cdr(a);
  node_ptr v = lhs_variable(lhs);
  node_ptr formula = find_assoc(self->invariants, v);
  // With processes, several of them may assign next(x), so the parts are collected and written
  // once at the end. If p1 assigns a and then p2 assigns b, the result is: selector = p2 : b, else
  // selector = p1 : a, else x.
  if (d.has_processes && node_get_type(lhs) == NEXT) {
    node_ptr proc =
        d.process == Nil
            ? atom_of(self->env, "main")
            : ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, d.process, Nil));
    node_ptr selector = NodeMgr_find_node(nm, DOT, Nil, atom_of(self->env, "_process_selector_"));
    node_ptr cond = NodeMgr_find_node(nm, EQUAL, selector, proc);
    node_ptr previous = find_assoc(d.process_table, v);
    if (previous == Nil) {
      // The last branch applies when no assigning process is selected, and x keeps its value. For
      // a removed variable its defining expression is used in its place.
      previous = formula != Nil ? cdr(formula) : v;
      d.process_order->push_back(v);
    }
    insert_assoc(d.process_table, v,
                 NodeMgr_find_node(nm, CASE, NodeMgr_find_node(nm, COLON, cond, rhs), previous));
    return a;
  }
  // The variable is gone, so its init or next assignment becomes a condition on its definition e:
  // next(x) := r turns into next(e) = r in TRANS, and init(x) := r into e = r in INIT.
  if (formula != Nil) {
    if (node_get_type(lhs) == NEXT) {
      d.trans_constraints->push_back(
          model_simplifier_mk_constraint(self, ExprMgr_next(em, cdr(formula), st), rhs));
    } else if (node_get_type(lhs) == SMALLINIT) {
      d.init_constraints->push_back(model_simplifier_mk_constraint(self, cdr(formula), rhs));
    }
    return ExprMgr_true(em);
  }
  node_ptr nlhs = normalize(self, lhs);
  // Normalised because forced_lhs was filled with normalised left sides. A left side without a
  // forced equality is simply assigned in the new hierarchy.
  if (find_assoc(self->forced_lhs, nlhs) == Nil) {
    FlatHierarchy_insert_assign(self->simplified_hierarchy, nlhs, rhs);
    return a;
  }
  if (node_get_type(lhs) == SMALLINIT) {
    // INIT already fixes this variable by an equality, so the assignment is added as a constraint,
    // inlined with that equality, and both conditions hold together.
    node_ptr c = model_simplifier_mk_constraint(self, v, rhs);
    d.init_constraints->push_back(simplify(self, inline_with(self, self->init_inliner, c)));
    return ExprMgr_true(em);
  }
  if (node_get_type(lhs) == NEXT) {
    node_ptr c = model_simplifier_mk_constraint(self, ExprMgr_next(em, v, st), rhs);
    d.trans_constraints->push_back(simplify(self, inline_with(self, self->trans_inliner, c)));
    return ExprMgr_true(em);
  }
  // A plain assignment keeps its meaning as an assignment of the new model.
  FlatHierarchy_insert_assign(self->simplified_hierarchy, nlhs, rhs);
  return a;
}

node_ptr model_simplifier_add_assigns_recur(ModelSimplifierExpr_ptr self, const Distribution& d,
                                            node_ptr e) {
  if (e == Nil) return Nil;
  if (ExprMgr_is_true(em_of(self), e)) return e;
  std::vector<node_ptr> parts = simp_conjuncts(e);
  for (node_ptr& p : parts)
    p = distribute_one(self, d, p);
  return and_all(em_of(self), parts);
}

// Declares one symbol of the old model in the new layer, or leaves it out if it is removed. Types
// are copied, so the two tables do not share them.
void declare_symbol(ModelSimplifierExpr_ptr self, SymbLayer_ptr layer, node_ptr name) {
  SymbTable_ptr st = self->symb_table;
  TesselEnv_ptr env = self->env;
  if (SymbTable_is_symbol_var(st, name)) {
    SymbType_ptr type = SymbTable_get_var_type(st, name);
    // The values are declared even if the variable itself is then removed, since other expressions
    // and range constraints may still use them.
    if (SymbType_is_enum(type)) {
      for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
        node_ptr c = car(l);
        if (node_get_type(c) == DOT) {
          c = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, c, Nil));
        }
        if (SymbTable_is_symbol_constant(st, c) && SymbLayer_can_declare_constant(layer, c)) {
          SymbLayer_declare_constant(layer, c);
        }
      }
    }
    // Not declared here: the name must stay free, because model_simplifier_build_new_language
    // declares it as a DEFINE after this pass.
    if (find_assoc(self->invariants, name) != Nil) {
      if (verbose_ge(self, 3)) {
        Logger_log(TesselEnv_logger(env), "Removed variable \"%s\"",
                   Node_wff_text(env, name).c_str());
      }
      return;
    }
    if (SymbTable_is_symbol_frozen_var(st, name)) {
      SymbLayer_declare_frozen_var(layer, name, SymbType_copy(type));
    } else if (SymbTable_is_symbol_state_var(st, name)) {
      SymbLayer_declare_state_var(layer, name, SymbType_copy(type));
    } else if (SymbTable_is_symbol_input_var(st, name)) {
      SymbLayer_declare_input_var(layer, name, SymbType_copy(type));
    } else {
      internal_error(env, "Unhandled variable type", __LINE__, __func__);
    }
    return;
  }
  if (SymbTable_is_symbol_constant(st, name)) {
    // The constant may already be there from the values of an enumeration, so it is declared only
    // if the layer still accepts it.
    if (SymbLayer_can_declare_constant(layer, name)) SymbLayer_declare_constant(layer, name);
    return;
  }
  if (SymbTable_is_symbol_variable_array(st, name)) {
    SymbType_ptr type = SymbTable_get_variable_array_type(st, name);
    if (!SymbType_is_array(type))
      SymbLayer_declare_variable_array(layer, name, SymbType_copy(type));
    return;
  }
  if (SymbTable_is_symbol_array_define(st, name)) {
    // Without use_defines the array is dropped, and expressions get its contents through the
    // expansion in prepared. An inlined body is already flat and gets no context; an untouched one
    // keeps its own.
    if (self->use_defines) {
      node_ptr ctx = SymbTable_get_array_define_context(st, name);
      node_ptr body = SymbTable_get_array_define_body(st, name);
      if (self->inline_defines) {
        bool changed = false;
        node_ptr flat = Compile_FlattenSexp(st, body, ctx);
        node_ptr inlined =
            SexpInliner_inline_no_learning(self->inliner, normalize(self, flat), &changed);
        if (changed && verbose_ge(self, 3)) {
          Logger_log(TesselEnv_logger(env),
                     "Warning: an ARRAY DEFINE has been altered by the model simplifier");
        }
        SymbLayer_declare_array_define(layer, name, Nil, inlined);
      } else {
        SymbLayer_declare_array_define(layer, name, ctx, body);
      }
    }
    Flatten_remove_symbol_info(env, name);
    return;
  }
  if (SymbTable_is_symbol_define(st, name)) {
    if (self->use_defines) {
      node_ptr body = Compile_FlattenSexp(st, SymbTable_get_define_body(st, name),
                                          SymbTable_get_define_context(st, name));
      if (self->inline_defines) {
        bool changed = false;
        body = SexpInliner_inline_no_learning(self->inliner, normalize(self, body), &changed);
        if (changed && verbose_ge(self, 3)) {
          Logger_log(TesselEnv_logger(env),
                     "Warning: a DEFINE has been altered by the model simplifier");
        }
      }
      SymbLayer_declare_define(layer, name, Nil, body);
      // Remembered for ModelSimplifierExpr_clean, which drops the flattening information of these
      // names once the new model is done.
      self->defines = Set_AddMember(self->defines, name);
    }
    Flatten_remove_symbol_info(env, name);
    return;
  }
  if (SymbTable_is_symbol_parameter(st, name)) {
    SymbLayer_declare_parameter(layer, name, SymbTable_get_actual_parameter_context(st, name),
                                SymbTable_get_actual_parameter(st, name));
    return;
  }
  if (SymbTable_is_symbol_function(st, name)) {
    SymbLayer_declare_function(layer, name, SymbTable_get_function_context(st, name),
                               SymbType_copy(SymbTable_get_function_type(st, name)));
    return;
  }
  internal_error(env, "Symbol " + Node_wff_text(env, name) + " not handled\n", __LINE__, __func__);
}

// Creates the table, layer and hierarchy that the later steps write to, so it has to run first.
// The layer is called "model" like the old one, and later steps look it up by that name.
void model_simplifier_build_new_language(ModelSimplifierExpr_ptr self) {
  announce(self, 1, "Building new language");
  TesselEnv_ptr env = self->env;
  SymbTable_ptr nst = CaldraSymbTable_create(env);
  SymbLayer_ptr layer = SymbTable_create_layer(nst, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(nst, "model", "Model Class");
  SymbTable_set_default_layers_class_name(nst, "Model Class");

  SymbLayer_ptr input = SymbTable_get_layer(self->symb_table, "model");
  if (input != nullptr) {
    SymbLayerIter it;
    for (SymbLayer_gen_iter(input, &it, STT_ALL); !SymbLayer_iter_is_end(input, &it);
         SymbLayer_iter_next(input, &it)) {
      declare_symbol(self, layer, SymbLayer_iter_get_symbol(input, &it));
    }
  }
  // Runs after the old symbols are declared, so a name that was declared there by mistake shows up
  // as a clash. The check is made even when no DEFINEs are to be written.
  for (node_ptr v : self->invariant_order) {
    node_ptr formula = find_assoc(self->invariants, v);
    if (!SymbLayer_can_declare_define(layer, v)) {
      internal_error(env,
                     "Cannot define \"" + Node_wff_text(env, v) +
                         " := " + Node_wff_text(env, cdr(formula)) + "\n",
                     __LINE__, __func__);
    }
    if (!self->use_defines) continue;
    // The formula may itself name removed variables, so it is inlined before it becomes the body.
    node_ptr body = inline_with(self, self->inliner, cdr(formula));
    if (verbose_ge(self, 3)) {
      Logger_log(TesselEnv_logger(env),
                 "Adding DEFINE \"%s\" := \"%s\", based on previously removed variable",
                 Node_wff_text(env, v).c_str(), Node_wff_text(env, body).c_str());
    }
    SymbLayer_declare_define(layer, v, Nil, body);
    self->defines = Set_AddMember(self->defines, v);
  }
  self->simplified_symbol_table = nst;
  self->simplified_hierarchy = FlatHierarchy_create(nst);
  SymbLayerIter it;
  for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it);
       SymbLayer_iter_next(layer, &it)) {
    FlatHierarchy_add_var(self->simplified_hierarchy, SymbLayer_iter_get_symbol(layer, &it));
  }
}

// Whether every value of the enumeration a is a value of the enumeration b.
bool values_within(SymbType_ptr a, SymbType_ptr b) {
  if (!SymbType_is_enum(a)) return false;
  Set_t bs = Set_Make(SymbType_get_enum_type_values(b));
  bool all = true;
  for (node_ptr l = SymbType_get_enum_type_values(a); all && l != Nil; l = cdr(l)) {
    all = Set_IsMember(bs, car(l));
  }
  Set_ReleaseSet(bs);
  return all;
}

// A removed variable no longer bounds its defining expression by its type:
// for each removed enumeration or range variable (inputs or the others)
// whose expression may leave that type, the expression's membership in
// the type's values.
node_ptr range_constraints(ModelSimplifierExpr_ptr self, bool inputs) {
  SymbTable_ptr st = self->symb_table;
  ExprMgr_ptr em = em_of(self);
  NodeMgr_ptr nm = nm_of(self);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  node_ptr all = ExprMgr_true(em);
  for (node_ptr v : self->invariant_order) {
    // The caller asks twice: constraints for state and frozen variables go to INVAR, and those for
    // inputs to TRANS, where inputs may be mentioned.
    if (SymbTable_is_symbol_input_var(st, v) != inputs) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (!SymbType_is_enum(type)) continue;
    node_ptr rhs = inline_with(self, self->inliner, cdr(find_assoc(self->invariants, v)));
    // A variable's own type; an expression's type as the checker gives it.
    SymbType_ptr rhs_type = SymbTable_is_symbol_var(st, rhs)
                                ? SymbTable_get_var_type(st, rhs)
                                : TypeChecker_get_expression_type(tc, rhs, Nil);
    // The definition cannot leave the range, so no constraint is needed. If the type is unknown
    // the constraint is added.
    if (rhs_type != nullptr && values_within(rhs_type, type)) continue;
    node_ptr values = Nil;
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
      // Builds nested unions from the list: the values 1, 2, 3 become 3 union (2 union 1). If x
      // with these values is replaced by y of 0..5, the constraint says that y is in that set.
      values = values == Nil ? car(l) : NodeMgr_find_node(nm, UNION, car(l), values);
    }
    all = ExprMgr_and(em, all, simplify(self, ExprMgr_setin(em, rhs, values, st)));
  }
  return all;
}

// Takes the assignments out of the section, since they are written as ASSIGN, and adds the
// constraints that distribute_one made from some of them.
node_ptr with_constraints(ModelSimplifierExpr_ptr self, node_ptr section,
                          const std::vector<node_ptr>& constraints) {
  node_ptr e = model_simplifier_remove_assignments(self, section);
  for (node_ptr c : constraints)
    e = ExprMgr_and(em_of(self), c, e);
  return e;
}

// Simplifies list items one by one; with pairs set, as for COMPASSION, the two halves separately.
// The items are taken from last to first, so consing gives back the original order.
node_ptr inline_list(ModelSimplifierExpr_ptr self, node_ptr list, bool pairs) {
  NodeMgr_ptr nm = nm_of(self);
  std::vector<node_ptr> items;
  for (node_ptr l = list; l != Nil; l = cdr(l))
    items.push_back(car(l));
  node_ptr out = Nil;
  for (auto i = items.rbegin(); i != items.rend(); ++i) {
    node_ptr item = *i;
    if (pairs) {
      item = NodeMgr_cons(nm, simplify(self, inline_with(self, self->inliner, car(item))),
                          simplify(self, inline_with(self, self->inliner, cdr(item))));
    } else {
      item = simplify(self, inline_with(self, self->inliner, item));
    }
    out = NodeMgr_cons(nm, item, out);
  }
  return out;
}

// ASSIGN must come first, because handling it fills the constraint lists that INIT and TRANS then
// take in.
void simplify_sections(ModelSimplifierExpr_ptr self) {
  announce(self, 1, "Simplifying the FSM");
  ExprMgr_ptr em = em_of(self);
  NodeMgr_ptr nm = nm_of(self);
  FlatHierarchy_ptr in = self->hierarchy;
  FlatHierarchy_ptr out = self->simplified_hierarchy;
  std::vector<node_ptr> init_constraints;
  std::vector<node_ptr> trans_constraints;

  announce(self, 2, "Simplifying ASSIGN");
  node_ptr assigns = FlatHierarchy_get_assign(in);
  node_ptr new_assigns = Nil;
  if (assigns != Nil && cdr(car(assigns)) != Nil) {
    // One named process is enough: next assignments of the main module are then collected under
    // the process selector too.
    bool has_processes = false;
    for (node_ptr l = assigns; l != Nil; l = cdr(l))
      has_processes |= car(car(l)) != Nil;
    hash_ptr table = new_assoc();
    std::vector<node_ptr> order;
    for (node_ptr l = assigns; l != Nil; l = cdr(l)) {
      Distribution d{has_processes,      car(car(l)), &init_constraints,
                     &trans_constraints, table,       &order};
      node_ptr simplified = model_simplifier_simplify_assigns(self, cdr(car(l)));
      node_ptr rest = model_simplifier_add_assigns_recur(self, d, simplified);
      new_assigns = NodeMgr_cons(nm, NodeMgr_cons(nm, car(car(l)), rest), new_assigns);
    }
    // The case expressions are complete only after the loop over the processes. A removed variable
    // gets a TRANS constraint on next() of its definition; another one gets a single next
    // assignment.
    for (node_ptr v : order) {
      node_ptr cases = find_assoc(table, v);
      node_ptr formula = find_assoc(self->invariants, v);
      if (formula != Nil) {
        trans_constraints.push_back(model_simplifier_mk_constraint(
            self, ExprMgr_next(em, cdr(formula), self->symb_table), cases));
      } else {
        FlatHierarchy_insert_assign(out, NodeMgr_find_node(nm, NEXT, v, Nil), cases);
      }
    }
    free_assoc(table);
  }
  FlatHierarchy_set_assign(out, new_assigns);

  announce(self, 2, "Simplifying INIT");
  FlatHierarchy_set_init(
      out, simplify(self, inline_with(self, self->init_inliner,
                                      with_constraints(self, FlatHierarchy_get_init(in),
                                                       init_constraints))));
  announce(self, 2, "Simplifying TRANS");
  FlatHierarchy_set_trans(
      out, simplify(self, inline_with(self, self->trans_inliner,
                                      with_constraints(self, FlatHierarchy_get_trans(in),
                                                       trans_constraints))));
  announce(self, 2, "Simplifying INPUT");
  FlatHierarchy_set_input(
      out, simplify(self, inline_with(self, self->inliner, FlatHierarchy_get_input(in))));
  announce(self, 2, "Simplifying INVAR");
  FlatHierarchy_set_invar(out, simplify(self, inline_with(self, self->inliner,
                                                          model_simplifier_remove_assignments(
                                                              self, FlatHierarchy_get_invar(in)))));
  // Added after the section has been inlined, as range_constraints already returns inlined and
  // simplified formulas.
  FlatHierarchy_set_invar(
      out, ExprMgr_and(em, range_constraints(self, false), FlatHierarchy_get_invar(out)));
  FlatHierarchy_set_trans(
      out, ExprMgr_and(em, range_constraints(self, true), FlatHierarchy_get_trans(out)));
  announce(self, 2, "Simplifying COMPASSION");
  FlatHierarchy_set_compassion(out, inline_list(self, FlatHierarchy_get_compassion(in), true));
  announce(self, 2, "Simplifying JUSTICE");
  FlatHierarchy_set_justice(out, inline_list(self, FlatHierarchy_get_justice(in), false));
}

// Gives a property the shape that the hierarchy lists hold: the kind over a context with the body,
// then the name.
node_ptr spec_node(ModelSimplifierExpr_ptr self, int kind, node_ptr ctx, node_ptr body,
                   node_ptr name) {
  NodeMgr_ptr nm = nm_of(self);
  return NodeMgr_find_node(nm, kind, NodeMgr_find_node(nm, CONTEXT, ctx, body), name);
}

void push_spec(FlatHierarchy_ptr fh, node_ptr (*get)(const FlatHierarchy*),
               void (*set)(FlatHierarchy_ptr, node_ptr), NodeMgr_ptr nm, node_ptr spec) {
  set(fh, NodeMgr_cons(nm, spec, get(fh)));
}

// Puts the property at the front of the list of its kind, so properties added later come first.
// Another kind ends the run.
void push_spec_of_kind(ModelSimplifierExpr_ptr self, int kind, node_ptr spec) {
  FlatHierarchy_ptr fh = self->simplified_hierarchy;
  NodeMgr_ptr nm = nm_of(self);
  switch (kind) {
  case SPEC:
    push_spec(fh, FlatHierarchy_get_spec, FlatHierarchy_set_spec, nm, spec);
    break;
  case LTLSPEC:
    push_spec(fh, FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec, nm, spec);
    break;
  case PSLSPEC:
    push_spec(fh, FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec, nm, spec);
    break;
  case INVARSPEC:
    push_spec(fh, FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec, nm, spec);
    break;
  case COMPUTE:
    push_spec(fh, FlatHierarchy_get_compute, FlatHierarchy_set_compute, nm, spec);
    break;
  default:
    internal_error(self->env, "Invalid property type", __LINE__, __func__);
  }
}

// Expands DEFINEs whatever use_defines says, so the rewriting below works on the variables behind
// them.
node_ptr flatten_spec(ModelSimplifierExpr_ptr self, node_ptr spec) {
  return Compile_FlattenSexpExpandDefine(self->symb_table, car(spec), Nil);
}

// Carries the properties over to the new model. It runs after simplify_sections, because rewriting
// a property may add conditions to the INIT, TRANS and INVAR that were set there.
void model_simplifier_add_simplified_spec(ModelSimplifierExpr_ptr self) {
  TesselEnv_ptr env = self->env;
  ExprMgr_ptr em = em_of(self);
  NodeMgr_ptr nm = nm_of(self);
  SymbTable_ptr st = self->symb_table;
  FlatHierarchy_ptr out = self->simplified_hierarchy;
  // Holds the variables that rewriting creates. They are declared in the old table, as flattening
  // and inlining still work on that one.
  SymbLayer_ptr tmp = SymbTable_create_layer(st, "simp_tmp_layer", SYMB_LAYER_POS_BOTTOM);

  for (node_ptr l = FlatHierarchy_get_ltlspec(self->hierarchy); l != Nil; l = cdr(l)) {
    node_ptr f = flatten_spec(self, car(l));
    if (self->rewrite_properties) {
      // Collects what the rewriter adds to the model for this property. Those parts are inlined
      // and joined to the new sections below, and then the temporary hierarchy is freed.
      FlatHierarchy_ptr tfh = FlatHierarchy_create(st);
      MasterWffRewriter_ptr mwr = MasterWffRewriter_create(env);
      Pair_ptr res = MasterWffRewriter_rewrite_formula(mwr, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                                       WFF_REWRITER_REWRITE_INPUT_NEXT, tmp, tfh, f,
                                                       LTLSPEC, true, false);
      MasterWffRewriter_destroy(mwr);
      f = static_cast<node_ptr>(Pair_get_first(res));
      Pair_destroy(res);
      FlatHierarchy_set_init(
          out, ExprMgr_and(em, inline_with(self, self->inliner, FlatHierarchy_get_init(tfh)),
                           FlatHierarchy_get_init(out)));
      FlatHierarchy_set_trans(
          out, ExprMgr_and(em, inline_with(self, self->inliner, FlatHierarchy_get_trans(tfh)),
                           FlatHierarchy_get_trans(out)));
      FlatHierarchy_set_invar(
          out, ExprMgr_and(em, inline_with(self, self->inliner, FlatHierarchy_get_invar(tfh)),
                           FlatHierarchy_get_invar(out)));
      FlatHierarchy_destroy(tfh);
    }
    push_spec_of_kind(
        self, LTLSPEC,
        spec_node(self, LTLSPEC, Nil, inline_with(self, self->inliner, f), cdr(car(l))));
  }

  for (node_ptr l = FlatHierarchy_get_invarspec(self->hierarchy); l != Nil; l = cdr(l)) {
    node_ptr f = flatten_spec(self, car(l));
    if (self->rewrite_properties) {
      Set_t deps = Formula_GetDependenciesByType(st, f, Nil, VFT_NEXT | VFT_INPUT, false);
      const bool needs = !Set_IsEmpty(deps);
      Set_ReleaseSet(deps);
      // An invariant over next values or inputs is not a property of one state, so a monitor takes
      // its place. For next(x) = x + 1 the monitor m starts TRUE, TRANS gets next(m) = (next(x) =
      // x + 1), and the property becomes m.
      if (needs) {
        node_ptr m = SymbTable_get_fresh_symbol_name(st, "invar_monitor_var");
        SymbLayer_declare_state_var(tmp, m, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
        node_ptr init =
            inline_with(self, self->inliner, NodeMgr_find_node(nm, EQUAL, m, ExprMgr_true(em)));
        node_ptr trans = inline_with(self, self->inliner,
                                     NodeMgr_find_node(nm, EQUAL, ExprMgr_next(em, m, st), f));
        FlatHierarchy_set_init(out, ExprMgr_and(em, init, FlatHierarchy_get_init(out)));
        FlatHierarchy_set_trans(out, ExprMgr_and(em, trans, FlatHierarchy_get_trans(out)));
        f = m;
      }
    }
    push_spec_of_kind(
        self, INVARSPEC,
        spec_node(self, INVARSPEC, Nil, inline_with(self, self->inliner, f), cdr(car(l))));
  }

  SymbLayer_ptr model = SymbTable_get_layer(self->simplified_symbol_table, "model");
  SymbLayerIter it;
  // Rewritten properties now name these variables, so they are declared in the new model before
  // the temporary layer is removed.
  for (SymbLayer_gen_iter(tmp, &it, STT_ALL); !SymbLayer_iter_is_end(tmp, &it);
       SymbLayer_iter_next(tmp, &it)) {
    node_ptr m = SymbLayer_iter_get_symbol(tmp, &it);
    SymbLayer_declare_state_var(model, m, SymbType_copy(SymbTable_get_var_type(st, m)));
    FlatHierarchy_add_var(out, m);
  }

  const struct {
    node_ptr (*get)(const FlatHierarchy*);
    int kind;
  } others[] = {{FlatHierarchy_get_spec, SPEC}, {FlatHierarchy_get_compute, COMPUTE}};
  for (const auto& o : others) {
    for (node_ptr l = o.get(self->hierarchy); l != Nil; l = cdr(l)) {
      node_ptr body = car(car(l));
      node_ptr ctx = node_get_type(body) == CONTEXT ? car(body) : Nil;
      // These kinds are not rewritten, only flattened and inlined, and they keep their context and
      // name.
      push_spec_of_kind(self, o.kind,
                        spec_node(self, o.kind, ctx,
                                  ModelSimplifierExpr_simplify_expression(self, body, nullptr),
                                  cdr(car(l))));
    }
  }
  if (FlatHierarchy_get_pslspec(self->hierarchy) != Nil) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_error(streams, "WARNING: PSLSPECs are not supported by the ModelSimplifier\n");
    StreamMgr_print_error(streams,
                          "WARNING: PSLSPECs will not be available in the simplified model\n");
  }
  SymbTable_remove_layer(st, tmp);

  // Properties added by the caller go in last. They are inlined but not rewritten, so no monitor
  // is made for them. A type outside the five kinds ends the run.
  for (Prop_ptr p : self->properties) {
    int kind = 0;
    switch (Prop_get_type(p)) {
    case Prop_Ctl:
      kind = SPEC;
      break;
    case Prop_Ltl:
      kind = LTLSPEC;
      break;
    case Prop_Psl:
      kind = PSLSPEC;
      break;
    case Prop_Invar:
      kind = INVARSPEC;
      break;
    case Prop_Compute:
      kind = COMPUTE;
      break;
    default:
      internal_error(env, "Invalid property type", __LINE__, __func__);
    }
    node_ptr expr = Prop_get_expr(p);
    node_ptr ctx = expr != Nil && node_get_type(expr) == CONTEXT ? car(expr) : Nil;
    node_ptr body = ModelSimplifierExpr_simplify_expression(self, Prop_get_expr_core(p), nullptr);
    push_spec_of_kind(self, kind, spec_node(self, kind, ctx, body, Prop_get_name(p)));
  }
}

// A frozen variable never changes, so next(f) can be read as f in TRANS: next(a) = b becomes a = b
// for a frozen a. It works on the new table, so frozen variables that were removed are not
// considered.
void simplify_frozen(ModelSimplifierExpr_ptr self) {
  announce(self, 1, "Simplifying frozen variables");
  SymbTable_ptr nst = self->simplified_symbol_table;
  SexpInliner_ptr fi = SexpInliner_create(nst, 0);
  SymbLayer_ptr layer = SymbTable_get_layer(nst, "model");
  SymbLayerIter it;
  for (SymbLayer_gen_iter(layer, &it, STT_FROZEN_VAR); !SymbLayer_iter_is_end(layer, &it);
       SymbLayer_iter_next(layer, &it)) {
    node_ptr f = SymbLayer_iter_get_symbol(layer, &it);
    SexpInliner_force_equivalence(fi, ExprMgr_next(em_of(self), f, nst), f);
  }
  node_ptr trans = FlatHierarchy_get_trans(self->simplified_hierarchy);
  if (trans != Nil) {
    trans = SexpInliner_inline_no_learning(fi, trans, nullptr);
    FlatHierarchy_set_trans(self->simplified_hierarchy, ExprMgr_simplify(em_of(self), nst, trans));
  }
  SexpInliner_destroy(fi);
}

// Rebuilds a section from the facts a fresh learner finds in it and the expression it leaves, then
// adds the equalities that were used for inlining. Without them the new model would allow more
// states or steps than the old one. A Nil section counts as TRUE.
node_ptr model_simplifier_restore_equivalences(ModelSimplifierExpr_ptr self, node_ptr section,
                                               const std::vector<node_ptr>& equivalences) {
  ExprMgr_ptr em = em_of(self);
  SymbTable_ptr nst = self->simplified_symbol_table;
  if (section == Nil) section = ExprMgr_true(em);
  SexpInliner_ptr learner = SexpInliner_create(nst, 0);
  InlineRes_ptr res = SexpInliner_inline(learner, section, nullptr);
  node_ptr r = ExprMgr_true(em);
  for (node_ptr f : members(InlineRes_get_invariants(res)))
    r = ExprMgr_and(em, r, f);
  for (node_ptr f : members(InlineRes_get_equivalences(res)))
    r = ExprMgr_and(em, r, f);
  // The forced equalities, with every removed variable replaced.
  for (node_ptr f : equivalences) {
    // Uses the general inliner and not the one of the phase, which knows f itself and would reduce
    // x = e to e = e.
    node_ptr g = SexpInliner_inline_no_learning(self->inliner, f, nullptr);
    r = ExprMgr_and(em, r, ExprMgr_simplify(em, nst, g));
  }
  r = ExprMgr_and(em, r, InlineRes_get_inlined_expr(res));
  InlineRes_destroy(res);
  SexpInliner_destroy(learner);
  return r;
}

} // namespace

// The FSM and its table and hierarchy are borrowed: ModelSimplifierExpr_destroy does not free
// them. The inliners and tables made here are freed there.
ModelSimplifierExpr_ptr ModelSimplifierExpr_create(SexpFsm_ptr fsm) {
  auto* self = new ModelSimplifierExpr();
  self->fsm = fsm;
  self->symb_table = SexpFsm_get_symb_table(fsm);
  self->hierarchy = SexpFsm_get_hierarchy(fsm);
  self->env = FlatHierarchy_get_environment(self->hierarchy);
  self->fsm_builder = TesselEnv_fsm_builder(self->env);
  self->inliner = SexpInliner_create(self->symb_table, 0);
  self->init_inliner = SexpInliner_create(self->symb_table, 0);
  self->trans_inliner = SexpInliner_create(self->symb_table, 0);
  self->invariants = new_assoc();
  self->forced_lhs = new_assoc();
  self->assign_memo = new_assoc();
  self->defines = Set_MakeEmpty();
  return self;
}

// The order is needed: what holds in each state is learned first, from INIT over frozen variables
// and from INVAR. The steps for INIT and TRANS inline with those facts and stop the run if they
// still find an invariant.
void ModelSimplifierExpr_prepare(ModelSimplifierExpr_ptr self) {
  SymbTable_ptr st = self->symb_table;
  Set_t frozen = Set_MakeEmpty();
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &it);
       SymbTable_iter_next(st, &it)) {
    frozen = Set_AddMember(frozen, SymbTable_iter_get_symbol(st, &it));
  }
  model_simplifier_learn_invariants(self, FlatHierarchy_get_init(self->hierarchy), frozen, true);
  Set_ReleaseSet(frozen);
  model_simplifier_learn_invariants(self, FlatHierarchy_get_invar(self->hierarchy), nullptr, false);
  mode_simplifier_learn_from(self, FlatHierarchy_get_init(self->hierarchy), PHASE_INIT);
  mode_simplifier_learn_from(self, FlatHierarchy_get_trans(self->hierarchy), PHASE_TRANS);
}

// Calls the plain prepare itself, so it is used instead of it. The properties are learned first,
// so that INIT and TRANS are already read with them.
void ModelSimplifierExpr_prepare_with_invarspec(ModelSimplifierExpr_ptr self) {
  PropDbAccessor_ptr dba = TesselEnv_prop_db(self->env);
  for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, Prop_Invar)) {
    // Only a property proved true holds in each reachable state; one that is false or undecided
    // must not replace a variable.
    if (Prop_get_status(p) != Prop_True) continue;
    model_simplifier_learn_invariants(self, Prop_get_expr_core(p), nullptr, false);
  }
  ModelSimplifierExpr_prepare(self);
}

// Precondition: expr holds in each state, as its equalities are used like those of INVAR and may
// remove variables. Called before prepare, it also helps in reading INIT and TRANS.
void ModelSimplifierExpr_add_assumption(ModelSimplifierExpr_ptr self, node_ptr expr) {
  model_simplifier_learn_invariants(self, Compile_FlattenSexp(self->symb_table, expr, Nil), nullptr,
                                    false);
}

// Keeps only the pointer, so the property must live until ModelSimplifierExpr_simplify_model has
// run. One added after that is not written.
void ModelSimplifierExpr_add_property(ModelSimplifierExpr_ptr self, Prop_ptr prop) {
  self->properties.push_back(prop);
}

// DEFINEs are then expanded in expressions and not declared, and removed variables leave no DEFINE
// behind. Set it before preparing, since learning already expands expressions by this setting.
void ModelSimplifierExpr_disable_defines(ModelSimplifierExpr_ptr self) {
  self->use_defines = false;
}
void ModelSimplifierExpr_enable_defines(ModelSimplifierExpr_ptr self) {
  self->use_defines = true;
}
// Leaves the bodies of the model's own DEFINEs as they are. A DEFINE that replaces a removed
// variable is inlined all the same.
void ModelSimplifierExpr_disable_defines_inlining(ModelSimplifierExpr_ptr self) {
  self->inline_defines = false;
}
void ModelSimplifierExpr_enable_defines_inlining(ModelSimplifierExpr_ptr self) {
  self->inline_defines = true;
}
// Keeps LTL properties and invariants in their own form, so no monitor variables are added to the
// model.
void ModelSimplifierExpr_disable_property_rewriting(ModelSimplifierExpr_ptr self) {
  self->rewrite_properties = false;
}
void ModelSimplifierExpr_enable_property_rewriting(ModelSimplifierExpr_ptr self) {
  self->rewrite_properties = true;
}

// Runs once; a second call returns at once and ignores later changes. The equalities are put back
// last, because an inlining step after that could fold them away again.
void ModelSimplifierExpr_simplify_model(ModelSimplifierExpr_ptr self) {
  if (self->simplified) return;
  self->simplified = true;
  model_simplifier_build_new_language(self);
  simplify_sections(self);
  model_simplifier_add_simplified_spec(self);
  simplify_frozen(self);
  FlatHierarchy_ptr out = self->simplified_hierarchy;
  FlatHierarchy_set_init(out, model_simplifier_restore_equivalences(
                                  self, FlatHierarchy_get_init(out), self->init_equivalences));
  FlatHierarchy_set_trans(out, model_simplifier_restore_equivalences(
                                   self, FlatHierarchy_get_trans(out), self->trans_equivalences));
}

// Needs a finished ModelSimplifierExpr_simplify_model, which creates the hierarchy that is read
// here.
SexpFsm_ptr ModelSimplifierExpr_build_simplified_fsm(ModelSimplifierExpr_ptr self) {
  return FsmBuilder_create_scalar_sexp_fsm(self->fsm_builder, self->simplified_hierarchy,
                                           FlatHierarchy_get_vars(self->simplified_hierarchy));
}

int ModelSimplifierExpr_write_simplified_model(ModelSimplifierExpr_ptr self, FILE* out) {
  // Drops flattening information held for the DEFINE names, some of which were variables in the
  // old model, before the writer looks at them.
  ModelSimplifierExpr_clean(self);
  SymbTable_ptr nst = self->simplified_symbol_table;
  array_t* layers =
      SymbTable_get_class_layer_names(nst, SymbTable_get_default_layers_class_name(nst));
  Compile_WriteFlattenModel(self->env, out, nst, layers, "MODULE main", self->simplified_hierarchy,
                            true);
  std::fflush(out);
  return 0;
}

// Uses only the general inliner, so the result is valid in any state and not just in the first one
// or across a step. A context is split off and used for flattening. changed may be null.
node_ptr ModelSimplifierExpr_simplify_expression(ModelSimplifierExpr_ptr self, node_ptr expr,
                                                 bool* changed) {
  node_ptr ctx = Nil;
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    ctx = car(expr);
    expr = cdr(expr);
  }
  node_ptr flat = self->use_defines ? Compile_FlattenSexp(self->symb_table, expr, ctx)
                                    : Compile_FlattenSexpExpandDefine(self->symb_table, expr, ctx);
  return SexpInliner_inline_no_learning(self->inliner, normalize(self, flat), changed);
}

// The hierarchy stays owned by the simplifier and is freed by ModelSimplifierExpr_destroy.
FlatHierarchy_ptr ModelSimplifierExpr_get_simplified_hierarchy(ModelSimplifierExpr_ptr self) {
  return self->simplified_hierarchy;
}
SymbTable_ptr ModelSimplifierExpr_get_simplified_symbol_table(ModelSimplifierExpr_ptr self) {
  return self->simplified_symbol_table;
}
// The live table and not a copy: from a removed variable to its whole formula, whose cdr is the
// definition. It is gone after destroy.
hash_ptr ModelSimplifierExpr_get_invariants(ModelSimplifierExpr_ptr self) {
  return self->invariants;
}

void ModelSimplifierExpr_clean(ModelSimplifierExpr_ptr self) {
  for (node_ptr d : members(self->defines))
    Flatten_remove_symbol_info(self->env, d);
}

// Frees the new hierarchy if there is one. The new symbol table is left alive, because an FSM
// built from it may outlive the simplifier, as in ModelSimplifierExpr_SimplifyModel.
void ModelSimplifierExpr_destroy(ModelSimplifierExpr_ptr self) {
  Set_ReleaseSet(self->defines);
  free_assoc(self->invariants);
  free_assoc(self->forced_lhs);
  free_assoc(self->assign_memo);
  SexpInliner_destroy(self->inliner);
  SexpInliner_destroy(self->init_inliner);
  SexpInliner_destroy(self->trans_inliner);
  if (self->simplified_hierarchy != nullptr) FlatHierarchy_destroy(self->simplified_hierarchy);
  delete self;
}

// The whole run with the settings a new simplifier starts with. The FSM is built before destroy,
// which frees the hierarchy, and clean also comes before it, as it reads the set of DEFINE names.
SexpFsm_ptr ModelSimplifierExpr_SimplifyModel(SexpFsm_ptr fsm) {
  ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm);
  ModelSimplifierExpr_prepare(ms);
  ModelSimplifierExpr_simplify_model(ms);
  SexpFsm_ptr result = ModelSimplifierExpr_build_simplified_fsm(ms);
  ModelSimplifierExpr_clean(ms);
  ModelSimplifierExpr_destroy(ms);
  return result;
}
