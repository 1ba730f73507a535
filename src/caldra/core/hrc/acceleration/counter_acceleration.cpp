// Counter acceleration, the verification model of the recognised counters,
// limit synthesis, and the variable and list files.
#include "caldra/core/hrc/acceleration/counter_acceleration.h"

#include "caldra/core/hrc/hrcLocalize.h"

#include "caldra/core/hrc/acceleration/CounterIdentifier.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/HrcPrefixUtils.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/parser/ord/ParserOrd.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Builds, from a module hierarchy whose counters have been recognised, either an accelerated copy
// or a copy that checks the counters. In the accelerated copy one transition may add more than 1
// to the running counters, while the other state variables stand still; the root's two new inputs
// choose such a step and its size, and reach the instances below as parameters. The checking copy
// drops the old properties and states for each counter how it starts, steps and stays bounded.
// Limits can first be synthesised with invariant checks, giving pairs (variable . limit) that
// replace the candidates before identification. The remaining functions print such pairs as one
// conjunction and read pairs or variable names from files.
constexpr const char* kSourcePath = "caldra/core/hrc/acceleration/counter_acceleration";

// The text with blanks, double quotes and dots turned into underscores,
// wrapped in double quotes, as an atom.
node_ptr quoted_atom(TesselEnv_ptr env, const char* text) {
  std::string s = text;
  for (char& ch : s)
    if (ch == ' ' || ch == '"' || ch == '.') ch = '_';
  // The name has to fit into 255 characters, quotes included. snprintf returns the length it
  // needed, not the length it wrote, so passing that number on lets the check notice a cut name.
  char buf[256];
  const int chars = std::snprintf(buf, sizeof(buf), "\"%s\"", s.c_str());
  snprintf_check_at(chars, sizeof(buf), kSourcePath, __LINE__, __func__);
  return sym_intern(env, buf);
}

// Nil prints as the empty string, so a name can be composed without testing each part. The
// printer's heap string is copied and then freed here.
std::string printed(TesselEnv_ptr env, node_ptr n) {
  if (n == Nil) return "";
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = s == nullptr ? "" : s;
  std::free(s);
  return r;
}

// The property rebuilt with its name: prefix and the printed node.
node_ptr add_prop_name(TesselEnv_ptr env, node_ptr prop, const char* prefix, node_ptr name) {
  // The name replaces the right operand of the property, and the body is kept. Prefix
  // "Bound_check_for_" with the name counter_a gives the atom "Bound_check_for_counter_a" with its
  // quotes; a Nil name leaves the prefix alone.
  char buf[256];
  const std::string shown = printed(env, name);
  const int chars = std::snprintf(buf, sizeof(buf), "%s%s%s", prefix, "", shown.c_str());
  snprintf_check_at(chars, sizeof(buf), kSourcePath, __LINE__, __func__);
  return NodeMgr_find_node(TesselEnv_nodes(env), node_get_type(prop), car(prop),
                           quoted_atom(env, buf));
}

node_ptr uword(TesselEnv_ptr env, std::uint64_t value, int width) {
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(TesselEnv_words(env), value, width);
  return NodeMgr_find_node(TesselEnv_nodes(env), NUMBER_UNSIGNED_WORD, NODE_PTR(w), Nil);
}

std::vector<HrcNode_ptr> children_in_reverse(HrcNode_ptr node) {
  std::vector<HrcNode_ptr> kids;
  Slist_ptr children = HrcNode_get_child_hrc_nodes(node);
  for (Siter i = Slist_first(children); !Siter_is_end(i); i = Siter_next(i))
    kids.push_back(static_cast<HrcNode_ptr>(Siter_element(i)));
  return {kids.rbegin(), kids.rend()};
}

// An instance the identifier did not visit has no list and yields an empty vector, so callers loop
// without a null test.
std::vector<Counter_ptr> counters_of(CounterIdentifier_ptr id, HrcNode_ptr node) {
  std::vector<Counter_ptr> out;
  Olist_ptr list = CounterIdentifier_get_counters_by_node(id, node);
  if (list == nullptr) return out;
  for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i))
    out.push_back(static_cast<Counter_ptr>(Oiter_element(i)));
  return out;
}

// ---- The accelerated model --------------------------------------------------

class Accelerator {
public:
  // The width must be at least that of each counter: the rewriting extends counter expressions by
  // width minus counter width, which must not be negative.
  Accelerator(TesselEnv_ptr env, CounterIdentifier_ptr id, int width)
      : env_(env), nm_(TesselEnv_nodes(env)), id_(id), width_(width),
        do_big_step_(sym_intern(env, "do_big_step")),
        big_step_value_(sym_intern(env, "big_step_value")) {}

  // Declares the two inputs in the copied root and constrains them, then walks the original and
  // builds the copy beside it. The original is only read for structure; additions go to the copy.
  void run(HrcNode_ptr root, HrcNode_ptr copy, bool useless_check) {
    node_ptr one = uword(env_, 1, width_);
    HrcNode_add_input_variable(copy, NodeMgr_cons(nm_, do_big_step_, mk(BOOLEAN, Nil, Nil)));
    HrcNode_add_input_variable(
        copy, NodeMgr_cons(nm_, big_step_value_,
                           mk(UNSIGNED_WORD, ExprMgr_number(TesselEnv_exprs(env_), width_), Nil)));
    // A big step must be longer than an ordinary one. This also rules it out when a counter is 1
    // below its limit, since the size is then forced down to 0.
    HrcNode_add_trans_expr(copy, mk(IMPLIES, do_big_step_, mk(GT, big_step_value_, one)));
    // The property says that the step size never exceeds 1. If it holds, no big step can ever be
    // taken in this model; a counterexample shows a state where the size can exceed 1.
    if (useless_check) {
      node_ptr prop =
          mk(LTLSPEC, mk(OP_GLOBAL, mk(NOT, mk(GT, big_step_value_, one), Nil), Nil), Nil);
      HrcNode_add_ltl_property_expr(
          copy, add_prop_name(env_, prop, "Counter_acceleration_is_useless", Nil));
    }
    // Depth first, each child's subtree before its next sibling, children
    // in the reverse order of their list.
    struct Frame {
      HrcNode_ptr p, q;
      node_ptr ctx;
      std::vector<HrcNode_ptr> kids;
      std::size_t next = 0;
    };
    rewrite(root, copy);
    std::vector<Frame> stack;
    stack.push_back({root, copy, Nil, children_in_reverse(root)});
    while (!stack.empty()) {
      // This reference points into the vector, and the push at the end of the loop may move the
      // elements. Everything needed from the frame is therefore read before that push.
      Frame& f = stack.back();
      if (f.next == f.kids.size()) {
        stack.pop_back();
        continue;
      }
      HrcNode_ptr r = f.kids[f.next++];
      node_ptr module = HrcNode_get_name(r);
      // The number counts the copies made so far of this module. Two instances m1 and m2 of one
      // module, met in that order, get the suffixes m1_0 and m2_1, which keeps their names apart.
      const int k = copies_[module]++;
      char suffix[256];
      const std::string inst = printed(env_, HrcNode_get_instance_name(r));
      const int chars = std::snprintf(suffix, sizeof(suffix), "%s_%d", inst.c_str(), k);
      snprintf_check_at(chars, sizeof(suffix), kSourcePath, __LINE__, __func__);
      node_ptr naming = hrc_prefix_utils_concat_context(env_, f.ctx, sym_intern(env_, suffix));
      // Each instance below the root gets a renamed module, because the rewriting puts define
      // names and limits into it that belong to this instance alone.
      HrcNode_ptr rc = HrcNode_copy_rename(r, hrc_prefix_utils_assign_module_name(r, naming));
      HrcNode_set_parent(rc, f.q);
      HrcNode_add_child_hrc_node(f.q, rc);
      rewrite(r, rc);
      node_ptr down = f.p == root ? f.ctx
                                  : hrc_prefix_utils_concat_context(env_, f.ctx,
                                                                    HrcNode_get_instance_name(f.p));
      stack.push_back({r, rc, down, children_in_reverse(r)});
    }
  }

private:
  node_ptr mk(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm_, type, l, r); }
  node_ptr truth() { return ExprMgr_true(TesselEnv_exprs(env_)); }
  node_ptr num(int n) { return ExprMgr_number(TesselEnv_exprs(env_), n); }
  // Closes a case chain. The branches built here end with a TRUE condition, so this node is not
  // reached in evaluation, but the last CASE still needs a right operand.
  node_ptr failure() {
    return ErrorMgr_failure_make(TesselEnv_errors(env_), "Error in case",
                                 FAILURE_CASE_NOT_EXHAUSTIVE, 0);
  }
  node_ptr branch(node_ptr cond, node_ptr value, node_ptr rest) {
    return mk(CASE, mk(COLON, cond, value), rest);
  }

  // The instance path is part of the name, so equally named counters of different instances get
  // different defines: counter_a in s.m1 gives "enabled_s_m1_counter_a".
  node_ptr enabled_define_name(HrcNode_ptr p, Counter_ptr c) {
    char buf[256];
    const std::string inst = printed(env_, HrcNode_get_flattened_instance_name(p));
    const std::string name = printed(env_, Counter_get_name(c));
    const int chars =
        std::snprintf(buf, sizeof(buf), "%s_%s_%s", "enabled", inst.c_str(), name.c_str());
    snprintf_check_at(chars, sizeof(buf), kSourcePath, __LINE__, __func__);
    return quoted_atom(env_, buf);
  }

  // Reads the original instance p and changes its copy q. The counters and their stored
  // assignments refer to the nodes of p, so lookups must go through p.
  void rewrite(HrcNode_ptr p, HrcNode_ptr q) {
    // The root declares the two names as inputs, and every other instance receives them as
    // parameters. Formal and actual parameter have the same name, because the parent already knows
    // it, as an input or as its own parameter.
    if (!HrcNode_is_root(p)) {
      HrcNode_add_formal_parameter(q, NodeMgr_cons(nm_, do_big_step_, Nil));
      HrcNode_add_formal_parameter(q, NodeMgr_cons(nm_, big_step_value_, Nil));
      HrcNode_add_actual_parameter(q, NodeMgr_cons(nm_, do_big_step_, Nil));
      HrcNode_add_actual_parameter(q, NodeMgr_cons(nm_, big_step_value_, Nil));
    }
    // Everything that is no counter keeps its value in a big step.
    node_ptr frame = Nil;
    for (Oiter i = HrcNode_get_state_variables_iter(p); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto v = static_cast<node_ptr>(Oiter_element(i));
      if (CounterIdentifier_is_var_counter(id_, v)) continue;
      // One equation next(v) = v per variable, joined below into a single constraint that applies
      // only while do_big_step is true. Without it a long step could hide changes that ordinary
      // steps would have shown.
      node_ptr eq = mk(EQUAL, mk(NEXT, car(v), Nil), car(v));
      frame = frame == Nil ? eq : mk(AND, eq, frame);
    }
    if (frame != Nil) HrcNode_add_trans_expr(q, mk(IMPLIES, do_big_step_, frame));

    const std::vector<Counter_ptr> counters = counters_of(id_, p);
    // The enabling condition becomes a define, since it is used several times below. Its name is
    // also stored in the counter, where the second loop picks it up, so this loop must run first.
    for (Counter_ptr c : counters) {
      node_ptr e = enabled_define_name(p, c);
      HrcNode_add_define(q, NodeMgr_cons(nm_, e, Counter_get_enabled_expression(c)));
      Counter_set_enabled_expression_define(c, e);
    }
    // Keyed by the assignment node itself, so an entry matches only if the counter stored the very
    // node that the list of p holds.
    std::unordered_map<node_ptr, node_ptr> replacement; // next assignment -> new right side
    for (Counter_ptr c : counters) {
      node_ptr e = Counter_get_enabled_expression_define(c);
      node_ptr name = Counter_get_name(c);
      node_ptr limit = Counter_get_limit_value_constant(c);
      const int w = Counter_get_limit_value_width(c);
      node_ptr below = mk(LT, name, limit);
      // Forbids a big step while a counter is both disabled and at its limit.
      HrcNode_add_trans_expr(q, mk(IMPLIES, do_big_step_, mk(OR, e, below)));
      // Keeps a big step strictly short of the limit, so that the limit is reached only by an
      // ordinary step. With limit 10 and value 3 the size must be below 7, at most 6, which leads
      // to 9. With several running counters the nearest limit decides. The subtraction cannot
      // wrap, because the condition requires the value to be below the limit. The size 0 always
      // satisfies the constraint, so ordinary steps are not blocked.
      HrcNode_add_trans_expr(
          q, mk(IMPLIES, mk(AND, e, below),
                mk(LT, big_step_value_, mk(EXTEND, mk(MINUS, limit, name), num(width_ - w)))));
      HrcNode_add_invar_expr(q, mk(LE, name, limit));
      // Cuts the size down to the counter's own width w, as bits w-1 to 0, so that the addition is
      // well typed. Where the result is used, the counter is enabled and below its limit, so the
      // size is less than limit minus value and no set bit is lost.
      node_ptr step = mk(BIT_SELECTION, big_step_value_, mk(COLON, num(w - 1), num(0)));
      node_ptr inner = branch(do_big_step_, mk(PLUS, name, step),
                              branch(truth(), mk(PLUS, name, Counter_get_word_one(c)), failure()));
      // The order of the cases matters. A failed condition resets to 0 first; below the limit the
      // counter adds the step size or 1; otherwise it stays at the limit. With limit 10 and value
      // 3, a big step of 6 gives 9, an ordinary step gives 4, and a value of 10 stays 10.
      node_ptr rhs = branch(mk(NOT, e, Nil), Counter_get_word_zero(c),
                            branch(below, inner, branch(truth(), limit, failure())));
      replacement[car(Counter_get_next_constraint(c))] = rhs;
    }
    // The next assignments in P's order, the counters' ones replaced.
    Olist_ptr nexts = Olist_create();
    // The two lists are walked in step, which relies on the copy having the same next assignments
    // in the same order. The node from p finds the replacement; the node from q supplies the left
    // side, the line number and, for a variable that is no counter, the right side.
    Oiter qi = HrcNode_get_next_assign_exprs_iter(q);
    for (Oiter pi = HrcNode_get_next_assign_exprs_iter(p); !Oiter_is_end(pi);
         pi = Oiter_next(pi), qi = Oiter_next(qi)) {
      auto pa = static_cast<node_ptr>(Oiter_element(pi));
      auto qa = static_cast<node_ptr>(Oiter_element(qi));
      auto it = replacement.find(pa);
      node_ptr rhs = it == replacement.end() ? cdr(qa) : it->second;
      Olist_append(nexts, NodeMgr_new_lined_node(nm_, ASSIGN, car(qa), rhs, node_get_lineno(qa)));
    }
    HrcNode_replace_next_assign_exprs(q, nexts);
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  CounterIdentifier_ptr id_;
  int width_;
  node_ptr do_big_step_;
  node_ptr big_step_value_;
  std::unordered_map<node_ptr, int> copies_; // module name -> copies made
};

// ---- The verification model -------------------------------------------------

void add_verification_properties(TesselEnv_ptr env, CounterIdentifier_ptr id, HrcNode_ptr p,
                                 HrcNode_ptr q) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  // The model's own properties are dropped from the copy, so that only the checks on the counters
  // remain.
  HrcNode_replace_ctl_properties(q, Olist_create());
  HrcNode_replace_ltl_properties(q, Olist_create());
  HrcNode_replace_invar_properties(q, Olist_create());
  HrcNode_replace_compute_properties(q, Olist_create());
  HrcNode_replace_psl_properties(q, Olist_create());
  for (Counter_ptr c : counters_of(id, p)) {
    node_ptr name = Counter_get_name(c);
    node_ptr zero = Counter_get_word_zero(c);
    // A formula without a temporal operator is judged in the initial states, so this checks that
    // the counter starts at zero.
    node_ptr init = NodeMgr_find_node(nm, SPEC, ExprMgr_equal(em, name, zero, nullptr), Nil);
    HrcNode_add_ctl_property_expr(q, add_prop_name(env, init, "Init_zero_check_for_", name));
    // Compares the model's real next value with the canonical counter step. This matters most for
    // limits given in pairs, where the identifier does not examine the next assignment.
    node_ptr step =
        NodeMgr_find_node(nm, INVARSPEC,
                          ExprMgr_equal(em, ExprMgr_next(em, name, nullptr),
                                        Counter_get_canonical_next_constraint(c), nullptr),
                          Nil);
    HrcNode_add_invar_property_expr(q, add_prop_name(env, step, "Increment_check_for_", name));
    // The lower bound holds for any unsigned word; the upper one is the real check. It uses the
    // limit expression, while the step check above uses the limit constant.
    node_ptr bound = NodeMgr_find_node(
        nm, INVARSPEC,
        ExprMgr_and(em, ExprMgr_ge(em, name, zero, nullptr),
                    ExprMgr_le(em, name, Counter_get_limit_expression(c), nullptr)),
        Nil);
    HrcNode_add_invar_property_expr(q, add_prop_name(env, bound, "Bound_check_for_", name));
  }
}

// How many instances each module (by name) has in the hierarchy.
std::unordered_map<node_ptr, int> instances_per_module(HrcNode_ptr root) {
  // The root is counted too, and every instance is visited once, so each module name found in this
  // hierarchy has an entry of at least 1.
  std::unordered_map<node_ptr, int> uses;
  std::vector<HrcNode_ptr> todo{root};
  while (!todo.empty()) {
    HrcNode_ptr n = todo.back();
    todo.pop_back();
    ++uses[HrcNode_get_name(n)];
    for (HrcNode_ptr c : children_in_reverse(n))
      todo.push_back(c);
  }
  return uses;
}

// The module name of an instance's own copy: the module's name followed by
// the instance's path, "_" between the names (tm_m1, tm_s_m2).
node_ptr own_module_name(TesselEnv_ptr env, HrcNode_ptr instance) {
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  auto text = [&](node_ptr n) {
    char* s = sprint_node(printer, n);
    std::string r = s;
    std::free(s);
    return r;
  };
  // The path grows at the front while the walk goes up, and the root's name is left out. For m2
  // inside s, with module tm, it is first "_m2", then "_s_m2", which gives tm_s_m2.
  std::string path;
  for (HrcNode_ptr n = instance; n != nullptr && HrcNode_get_parent(n) != nullptr;
       n = HrcNode_get_parent(n))
    path = "_" + text(HrcNode_get_instance_name(n)) + path;
  const std::string name = text(HrcNode_get_name(instance)) + path;
  return NodeMgr_find_node(TesselEnv_nodes(env), ATOM,
                           NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), name.c_str())),
                           Nil);
}

void build_verification_model(TesselEnv_ptr env, CounterIdentifier_ptr id, HrcNode_ptr root,
                              HrcNode_ptr copy) {
  // Counted on the original before any renaming, because the decision below depends on how many
  // instances share a module there.
  const std::unordered_map<node_ptr, int> uses = instances_per_module(root);
  std::vector<std::pair<HrcNode_ptr, HrcNode_ptr>> todo{{root, copy}};
  while (!todo.empty()) {
    auto [p, q] = todo.back();
    todo.pop_back();
    add_verification_properties(env, id, p, q);
    for (HrcNode_ptr r : children_in_reverse(p)) {
      // A module is written once for all its instances: an instance whose
      // counters get checks of their own (their limits may differ from one
      // instance to the next) gets a module of its own, so that its checks
      // apply to it alone.
      const bool own = !counters_of(id, r).empty() && uses.at(HrcNode_get_name(r)) > 1;
      HrcNode_ptr rc = own ? HrcNode_copy_rename(r, own_module_name(env, r)) : HrcNode_copy(r);
      HrcNode_set_parent(rc, q);
      HrcNode_add_child_hrc_node(q, rc);
      todo.emplace_back(r, rc);
    }
  }
}

// ---- Limit synthesis ----------------------------------------------------------

// Whether the invariant over the variable holds, checked on the hierarchy
// localised to the variable's cone of influence.
bool invariant_holds(TesselEnv_ptr env, node_ptr var, node_ptr expr) {
  Prop_ptr prop = Prop_create_partial(env, expr, Prop_Invar);
  Set_t set = Set_MakeSingleton(var);
  Mc_CheckLocalizedInvarOverSet(env, prop, true, set, true);
  Set_ReleaseSet(set);
  // Only a proved property counts as holding. A refuted or undecided one gives false, which makes
  // the caller set the bit and so can only raise the limit.
  const bool holds = Prop_get_status(prop) == Prop_True;
  Prop_destroy(prop);
  return holds;
}

// The largest reachable value of the word variable, found bit by bit from
// the most significant one.
node_ptr synthesize_limit(TesselEnv_ptr env, node_ptr var) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // The symbol table and the bit expressions use the name with its context added, while the check
  // and the error message take the variable as it was given.
  node_ptr flat = hrc_prefix_utils_add_context(nm, Nil, var);
  SymbType_ptr type =
      SymbTable_is_symbol_var(st, flat) ? SymbTable_get_var_type(st, flat) : nullptr;
  if (type == nullptr || !SymbType_is_word(type))
    ErrorMgr_rpterr_node(TesselEnv_errors(env), var, "Limit synthesis needs a word variable: ");
  const int width = SymbType_get_word_width(type);
  WordNumberMgr_ptr words = TesselEnv_words(env);
  WordNumber_ptr limit = WordNumberMgr_integer_to_word_number(words, 0, width);
  // Holds the conjunction of the bits already found set in the maximum. Bits found to be 0 need no
  // entry, because the invariants proved for them already exclude the larger values.
  node_ptr cond = ExprMgr_true(em);
  // Each bit costs one invariant check, which asks whether the bit is 0 whenever the higher bits
  // chosen so far are 1. For a word of width 4 that reaches at most 10: bit 3 can be set, giving
  // 8; bit 2 cannot; bit 1 can, giving 10; bit 0 cannot. The order from the top is essential,
  // since each answer depends on the bits above it.
  for (int i = width - 1; i >= 0; --i) {
    node_ptr bit = NodeMgr_find_node(nm, BIT, flat, NODE_FROM_INT(i));
    if (invariant_holds(env, var,
                        NodeMgr_find_node(nm, IMPLIES, cond, NodeMgr_find_node(nm, NOT, bit, Nil))))
      continue;
    WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, width);
    limit = WordNumberMgr_or(words, limit, WordNumberMgr_left_shift(words, one, i));
    cond = ExprMgr_and(em, cond, bit);
  }
  node_ptr result = NodeMgr_find_node(nm, NUMBER_UNSIGNED_WORD, NODE_PTR(limit), Nil);
  Logger_vnlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), TesselEnv_options(env), 2,
               "Synthetized limit for %N : %N\n", var, result);
  return result;
}

// Builds the set in the form the identifier expects in pair mode. The variables come from the
// given set alone; the prefix plays no part in choosing them.
Set_t synthesize_limits(TesselEnv_ptr env, Set_t vars) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  Set_t pairs = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    pairs = Set_AddMember(pairs, NodeMgr_find_node(nm, CONS, v, synthesize_limit(env, v)));
  }
  return pairs;
}

} // namespace

void HrcCounterAccOpts_init(HrcCounterAccOpts* opts) {
  *opts = HrcCounterAccOpts{false, false, false, false, false, false};
}

// Returns the new hierarchy, or null when there is none: the pairs were handed out instead, no
// counter was found, or the usage check objected. Verification takes precedence over acceleration,
// so the uselessness check has no effect together with it.
HrcNode_ptr Hrc_acceleration_accelerate_model(TesselEnv_ptr env, HrcNode_ptr root,
                                              const char* prefix, Set_t candidates, Set_t* pairs,
                                              const HrcCounterAccOpts* opts) {
  bool use_limits = opts->use_limits;
  Set_t synthesized = nullptr;
  if (opts->synthesize_limits) {
    synthesized = synthesize_limits(env, candidates);
    // The synthesised set passes to the caller, who must supply a place for it. This return comes
    // before the release guard exists, so the set is not freed here.
    if (opts->print_pairs) {
      *pairs = synthesized;
      return nullptr;
    }
    // The synthesised pairs replace the candidates, and their limits must then be taken as given.
    use_limits = true;
    candidates = synthesized;
  }
  CounterIdentifier_ptr id = CounterIdentifier_create(root, prefix);
  // Frees the identifier, with its counters, and the synthesised set on every later return and
  // when an error unwinds. The identifier goes first, while the set it was given still exists.
  struct Release {
    CounterIdentifier_ptr id;
    Set_t set;
    ~Release() {
      CounterIdentifier_destroy(id);
      Set_ReleaseSet(set);
    }
  } release{id, synthesized};
  CounterIdentifier_identify_counters(id, candidates, use_limits);
  if (CounterIdentifier_is_empty(id)) return nullptr;
  if (opts->check_usage && CounterIdentifier_check_counters_usage(id)) return nullptr;
  HrcNode_ptr copy = HrcNode_copy(root);
  if (opts->verify_counters) {
    build_verification_model(env, id, root, copy);
  } else {
    // Must come before the width is read. That width belongs to the counter with the largest limit
    // and need not be the greatest: a limit of 200 in 8 bits and a limit of 10 in 16 bits need a
    // big step of 16 bits.
    CounterIdentifier_compute_big_step_value(id);
    // A counter wider than the one with the largest limit widens the big
    // step, so that every extension and selection stays well typed.
    int width = CounterIdentifier_get_big_step_width(id);
    Set_t all = CounterIdentifier_get_all_counters(id);
    for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      width =
          std::max(width, reinterpret_cast<Counter_ptr>(Set_GetMember(all, it))->limit_value_width);
    Set_ReleaseSet(all);
    Accelerator(env, id, width).run(root, copy, opts->useless_check);
  }
  return copy;
}

int Hrc_acceleration_print_pairs(TesselEnv_ptr env, Set_t pairs, FILE* file) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr conj = Nil;
  for (Set_Iterator_t it = Set_GetFirstIter(pairs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr p = Set_GetMember(pairs, it);
    node_ptr le = NodeMgr_find_node(nm, LE, car(p), cdr(p));
    // Each new comparison goes in front: after a <= 3, the pair for b gives b <= 5 & a <= 3. The
    // order has no meaning to the reader, which collects the pairs into a set.
    conj = conj == Nil ? le : NodeMgr_find_node(nm, AND, le, conj);
  }
  // An empty set is written as TRUE, which the list reader takes as no pairs, so an empty result
  // survives being written and read back.
  if (conj == Nil) conj = ExprMgr_true(TesselEnv_exprs(env));
  if (file == nullptr) file = StreamMgr_get_output_stream(TesselEnv_streams(env));
  std::fputs("SIMPWFF ", file);
  print_node(TesselEnv_wff_printer(env), file, conj);
  std::fputs("\n", file);
  return 0;
}

// Adds the variables of the file to the given set and returns 0, or returns 1 when the file cannot
// be opened or parsed. In the failing case the set is left as it was.
int read_variable_file(TesselEnv_ptr env, const char* path, Set_t* set) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Unable to open variable file \"%s\".\n", path);
    return 1;
  }
  // Released also when a syntax error unwinds.
  struct Reading {
    FILE* f;
    ParserOrd_ptr parser;
    ~Reading() {
      ParserOrd_destroy(parser);
      std::fclose(f);
    }
  } reading{f, ParserOrd_create(env)};
  const int r = ParserOrd_parse_from_file(reading.parser, f);
  if (r == 0) *set = Set_AddMembersFromList(*set, ParserOrd_get_vars_list(reading.parser));
  return r == 0 ? 0 : 1;
}

int read_variable_list_file(TesselEnv_ptr env, const char* path, Set_t* set) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr parsed = Nil;
  // Starts as a failure, so the result is only good once the parser has returned 0.
  int r = 1;
  // A syntax error unwinds from the parser: it is this reader's failure.
  const bool unwound = ErrorMgr_protect(TesselEnv_errors(env), [&] {
                         r = Parser_ReadCmdFromFile(env, path, &parsed);
                       }) != 0;
  if (unwound || r != 0 || parsed == Nil || node_get_type(parsed) != SIMPWFF) {
    StreamMgr_print_error(streams, "Parsing error: expected a well formed expression.\n");
    return 1;
  }
  node_ptr expr = car(parsed);
  // The parser may wrap the expression in a context; the comparisons are in its right operand.
  if (expr != Nil && node_get_type(expr) == CONTEXT) expr = cdr(expr);
  // An empty list reads back as no pair.
  if (expr != Nil && node_get_type(expr) == TRUEEXP) return 0;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // Both sides of a comparison are normalised before they are paired, so the set holds the
  // normalizer's nodes and not the parser's.
  MasterNormalizer_ptr normalizer = TesselEnv_normalizer(env);
  // Conjunctions through the left operand, then the right one.
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n != Nil && node_get_type(n) == AND) {
      // The right operand is pushed first so that the left one is popped first.
      todo.push_back(cdr(n));
      todo.push_back(car(n));
      continue;
    }
    // Only variable <= limit is accepted, with the variable on the left; 10 >= a is refused. Pairs
    // added before the faulty part stay in the set, so the caller must go by the return value.
    if (n == Nil || node_get_type(n) != LE) {
      StreamMgr_print_error(streams, "Error while parsing your list, please check your syntax!\n");
      return 1;
    }
    *set = Set_AddMember(
        *set, NodeMgr_find_node(nm, CONS, MasterNormalizer_normalize_node(normalizer, car(n)),
                                MasterNormalizer_normalize_node(normalizer, cdr(n))));
  }
  return 0;
}
