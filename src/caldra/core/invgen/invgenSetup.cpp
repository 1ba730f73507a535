// The set-up of the invariant analysis (invgen.h): the one-location analysis
// automaton over the model's transition relation, trimming to assignments,
// filtering down to tracked variables (conditions on anything else become
// fresh choices), the dependency depth of the initial and invariant
// assignments, the fresh-variable declarations of the model copy, and the
// package hooks.
#include "caldra/core/invgen/invgen.h"

#include "caldra/core/automata/HybridAutomaton.h"
#include "caldra/core/invgen/invgenExpr.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/labels/AutomataHybridLabel.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

// Leaves for both walks below: the filter returns them unchanged and the depth count gives them 0.
// FAILURE is among them, so a failure node ending a case chain passes through instead of raising
// the unexpected-token error.
bool is_plain_constant(int t) {
  return t == FAILURE || t == FALSEEXP || t == TRUEEXP || t == NUMBER || t == NUMBER_FRAC ||
         t == NUMBER_REAL || t == NUMBER_EXP;
}

// The Boolean and relational operators, whose operands are kept when the
// type that decides them is tracked.
bool is_condition(int t) {
  static constexpr int CONDITIONS[] = {IMPLIES,  IFF, OR, XOR, XNOR, AND,  EQUAL,
                                       NOTEQUAL, LT,  GT, LE,  GE,   SETIN};
  return std::find(std::begin(CONDITIONS), std::end(CONDITIONS), t) != std::end(CONDITIONS);
}

// The node kinds that are looked up in the symbol table. A match here does not mean that the name
// is declared, so callers ask the table next.
bool is_name(int t) {
  return t == DOT || t == ARRAY || t == ATOM;
}

// The variable an assignment's left side names (under next or init).
node_ptr assigned_var(node_ptr lhs) {
  // Peels the wrappers in a loop, so next(x), init(x) and plain x all give x. A Nil left side
  // comes back as Nil.
  while (lhs != Nil && (node_get_type(lhs) == NEXT || node_get_type(lhs) == SMALLINIT))
    lhs = car(lhs);
  return lhs;
}

bool is_numeric_type(SymbType_ptr t) {
  // A null type stands for a left side that is not a declared variable, and it counts as not
  // numeric.
  if (t == nullptr) return false;
  return SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_pure_int_enum(t);
}

// Filters one expression, collecting the fresh variables it makes.
class Filter {
public:
  // The counter belongs to the caller and outlives this object. Several filters sharing one
  // counter draw different numbers for their fresh variables.
  Filter(TesselEnv_ptr env, int* counter)
      : env_(env), st_(TesselEnv_symb_table(env)), em_(TesselEnv_exprs(env)),
        nodes_(TesselEnv_nodes(env)), tc_(SymbTable_get_type_checker(st_)), counter_(counter) {}

  node_ptr run(node_ptr e);
  std::vector<InvgenFreshVar> fresh;

private:
  SymbType_ptr type_of(node_ptr e) {
    return e == Nil ? nullptr : TypeChecker_get_expression_type(tc_, e, Nil);
  }
  node_ptr rebuild(node_ptr e, node_ptr a, node_ptr b) {
    // Handing back the same node when both children are the same pointers keeps unchanged subtrees
    // identical. The NEXT and CASE branches of run compare pointers to see whether anything was
    // rewritten.
    if (a == car(e) && b == cdr(e)) return e;
    return NodeMgr_find_node(nodes_, node_get_type(e), a, b);
  }
  bool operands_are_tracked(node_ptr e);

  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nodes_;
  TypeChecker_ptr tc_;
  int* counter_;
  int depth_ = 0;
};

// Whether a Boolean or relational node keeps its operands (filtered) or
// becomes an unknown choice as a whole.
bool Filter::operands_are_tracked(node_ptr e) {
  const int t = node_get_type(e);
  SymbType_ptr type = nullptr;
  if (t == SETIN) {
    // For membership the left operand alone decides, since the right side is a set.
    type = type_of(car(e));
  } else {
    SymbType_ptr l = type_of(car(e));
    SymbType_ptr r = type_of(cdr(e));
    // The wider of the two operand types decides. When either side has no type, or the two have no
    // common one, the left type is used; if that is null too, the node counts as untracked.
    type = (l != nullptr && r != nullptr) ? SymbType_get_greater(l, r) : nullptr;
    if (type == nullptr) type = l;
  }
  if (type == nullptr) return false;
  const SymbTypeTag tag = SymbType_get_tag(type);
  if (tag == SYMB_TYPE_INTEGER || tag == SYMB_TYPE_REAL || tag == SYMB_TYPE_SET_INT ||
      SymbType_is_pure_int_enum(type))
    return true;
  // Boolean connectives are entered although their Boolean variables are lost: in b & (x < 3) with
  // integer x, b becomes a choice while x < 3 survives. Membership of a Boolean in a set is not
  // entered and becomes a choice as a whole.
  return (tag == SYMB_TYPE_BOOLEAN || tag == SYMB_TYPE_SET_BOOL) && t != SETIN;
}

// Rewrites bottom-up and returns the filtered expression, the same node if nothing changed, or Nil
// for a dropped assignment. Fresh variables are appended to fresh in the order in which the walk
// meets their sets and ranges.
node_ptr Filter::run(node_ptr e) {
  if (e == Nil) return Nil;
  InvgenDepthGuard guard(env_, &depth_);
  const int t = node_get_type(e);
  if (is_plain_constant(t)) return e;
  // Defines are expanded before the other name tests, so their bodies are filtered like text
  // written in place.
  if (is_name(t) && SymbTable_is_symbol_define(st_, e))
    return run(CompileFlatten_resolve_define_chains(st_, e, Nil));
  if (is_name(t) && SymbTable_is_symbol_var(st_, e)) {
    SymbType_ptr type = SymbTable_get_var_type(st_, e);
    // A one-bit word is handled like a Boolean. The replacement goes through run as well, so a set
    // inside it would get its own fresh variable.
    if (SymbType_is_boolean(type) || SymbType_is_word_1(type))
      return run(invgen_find_boolean_undefined(env_));
    // Variables of other types are kept here. Dropping them is left to the enclosing assignment or
    // condition, which looks at the type.
    return e;
  }
  if (is_name(t) && SymbTable_is_symbol_constant(st_, e)) return e;
  switch (t) {
  case ATOM:
    // A bare atom that the table does not know under its own name is retried as a normalized DOT
    // node with an empty context. If that is not a known symbol either, the retry ends in the
    // error of the default branch.
    return run(MasterNormalizer_normalize_node(TesselEnv_normalizer(env_),
                                               NodeMgr_find_node(nodes_, DOT, Nil, e)));
  case EQDEF: {
    node_ptr var = assigned_var(car(e));
    SymbType_ptr type =
        SymbTable_is_symbol_var(st_, var) ? SymbTable_get_var_type(st_, var) : nullptr;
    // An assignment to a variable that is not numeric becomes Nil, which conjoin leaves out, so
    // the analysis has no constraint on that variable. The left side is never filtered; only the
    // right side is rewritten.
    if (!is_numeric_type(type)) return Nil;
    node_ptr rhs = run(cdr(e));
    return rebuild(e, car(e), rhs);
  }
  case TWODOTS:
  case UNION: {
    // The whole set or range gives way to one integer variable, and its elements are not visited.
    // For x := {1, 3} the result is x := v, with {1, 3} kept as the domain of v for the later
    // declaration.
    InvgenFreshVar v = invgen_find_new_random_var(env_, counter_, e);
    fresh.push_back(v);
    return v.model_name;
  }
  case CASE:
  case IFTHENELSE: {
    // The node has the shape ((condition : value), rest), where rest can be the next case. A
    // rewritten CASE comes back as IFTHENELSE, while an untouched one keeps its type.
    node_ptr c = run(car(car(e)));
    node_ptr v = run(cdr(car(e)));
    node_ptr r = run(cdr(e));
    if (c == car(car(e)) && v == cdr(car(e)) && r == cdr(e)) return e;
    return NodeMgr_find_node(nodes_, IFTHENELSE, NodeMgr_find_node(nodes_, COLON, c, v), r);
  }
  case NOT:
  case UMINUS:
  case SMALLINIT:
    return rebuild(e, run(car(e)), cdr(e));
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE: {
    // The two sides are filtered in separate statements because C++ leaves the evaluation order of
    // call arguments open. Written inline in the call, the numbering of the fresh variables could
    // differ between compilers.
    node_ptr a = run(car(e));
    node_ptr b = run(cdr(e));
    return rebuild(e, a, b);
  }
  case NEXT: {
    // Rejects forms such as next(x + y), because the code below only copes with one variable under
    // the operator.
    if (!SymbTable_is_symbol_var(st_, car(e))) {
      ErrorMgr_rpterr(TesselEnv_errors(env_),
                      "Only single variable next expressions allowed for the time being");
    }
    node_ptr v = run(car(e));
    // A numeric variable keeps its next. A Boolean one has been replaced by a choice, which is
    // returned without next around it.
    return v == car(e) ? e : v;
  }
  default:
    if (is_condition(t)) {
      // The decision is taken on the original operands, before either is filtered. An untracked
      // comparison, for example between two symbolic values, is replaced as a whole.
      if (!operands_are_tracked(e)) return run(invgen_find_boolean_undefined(env_));
      node_ptr a = run(car(e));
      node_ptr b = run(cdr(e));
      return rebuild(e, a, b);
    }
    // A construct of the model language the analysis has no counterpart for.
    ErrorMgr_rpterr(TesselEnv_errors(env_), "invgen_filter_expr_aux: unexpected TOKEN %d\n", t);
  }
}

// The conjunction of the items, right-nested; a null item counts as true.
node_ptr conjoin(ExprMgr_ptr em, const std::vector<node_ptr>& items) {
  // Going backwards makes a, b, c into a & (b & c). An empty list, or one with nothing but Nil,
  // gives Nil and not a TRUE node, so callers must be ready for Nil.
  node_ptr result = Nil;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (*it == Nil) continue;
    result = result == Nil ? *it : ExprMgr_and(em, *it, result);
  }
  return result;
}

// Dependency depth of the initial or the invariant assignments.
class Depth {
public:
  Depth(TesselEnv_ptr env, bool init)
      : env_(env), st_(TesselEnv_symb_table(env)), fsm_(TesselEnv_sexp_fsm(env)), init_(init) {}

  int of(node_ptr e);
  node_ptr rhs_of(node_ptr var);

private:
  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  SexpFsm_ptr fsm_;
  bool init_;
  // Depths by node pointer. They hold for one setting of init_ only, which is why dependency_depth
  // makes a new object for each question.
  std::unordered_map<node_ptr, int> memo_;
  int depth_ = 0;
};

// Gives the right side only if the variable's entry trims down to a single assignment. A variable
// outside the machine, one without an assignment, or one whose entry still is a conjunction gives
// Nil, which counts as depth 0.
node_ptr Depth::rhs_of(node_ptr var) {
  if (!Set_IsMember(SexpFsm_get_vars(fsm_), var)) return Nil;
  node_ptr entry = init_ ? SexpFsm_get_var_init(fsm_, var) : SexpFsm_get_var_invar(fsm_, var);
  node_ptr a = invgen_trim_TRANS(env_, entry, true);
  return a != Nil && node_get_type(a) == EQDEF ? cdr(a) : Nil;
}

// Each variable on a path adds 1 plus the depth of its own right side; defines add nothing of
// their own, and operators take the larger of their two sides.
int Depth::of(node_ptr e) {
  if (e == Nil) return 0;
  const int t = node_get_type(e);
  if (is_plain_constant(t)) return 0;
  auto hit = memo_.find(e);
  if (hit != memo_.end()) return hit->second;
  InvgenDepthGuard guard(env_, &depth_);
  // The entry must exist before the recursion, or x := y with y := x would never end. Starting at
  // y there, x finds 0 for y and gets 1, and y then gets 2.
  memo_[e] = 0; // a dependency cycle counts no further
  int d = 0;
  if (is_name(t) && SymbTable_is_symbol_declared(st_, e)) {
    if (SymbTable_is_symbol_var(st_, e)) {
      d = 1 + of(rhs_of(e));
    } else if (SymbTable_is_symbol_define(st_, e)) {
      d = of(CompileFlatten_resolve_define_chains(st_, e, Nil));
    } else if (SymbTable_is_symbol_constant(st_, e)) {
      d = 0;
    } else {
      ErrorMgr_internal_error(TesselEnv_errors(env_), "Got an unexpected symbol expression:\n%s",
                              invgen_sprint(env_, e).c_str());
    }
  } else if (t != ATOM) {
    // Undeclared names other than bare atoms are walked like operators. A bare atom stays at 0
    // without a look at its children.
    d = std::max(of(car(e)), of(cdr(e)));
  }
  memo_[e] = d;
  return d;
}

int dependency_depth(TesselEnv_ptr env, const std::vector<node_ptr>& vars, bool init) {
  Depth depth(env, init);
  int d = 0;
  // Starts from the right sides, so a variable does not count itself. With x := y + 1, y := z and
  // z := 0 the depths are 2, 1 and 0, and the result is 2. An empty list gives 0.
  for (node_ptr v : vars)
    d = std::max(d, depth.of(depth.rhs_of(v)));
  return d;
}

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

} // namespace

InvgenFreshVar invgen_find_new_random_var(TesselEnv_ptr env, int* counter, node_ptr domain) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // The counter moves on with each call: at 4 the stem is "NWvar_4_" and the counter is left at 5.
  // The symbol table then turns the stem into an unused name.
  const std::string stem = "NWvar_" + std::to_string((*counter)++) + "_";
  node_ptr name = SymbTable_get_fresh_symbol_name(st, stem.c_str());
  // The type is recorded with the checker because nothing here declares the name in a symbol
  // layer; type queries on expressions that hold it can then be answered.
  tc_set_expression_type(SymbTable_get_type_checker(st), name, SymbTablePkg_integer_type(env));
  return {invgen_generate_APRON_var(env, name), name, domain};
}

// A lone assignment is returned as it is, and conjuncts that are not assignments disappear: (x :=
// 1) & (y > 0) gives x := 1. With top set, any other expression becomes Nil; without it, that is
// an internal error.
node_ptr invgen_trim_TRANS(TesselEnv_ptr env, node_ptr e, bool top) {
  if (e == Nil) return Nil;
  if (node_get_type(e) == EQDEF) return e;
  if (node_get_type(e) != AND) {
    if (top) return Nil;
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "invgen_trim_TRANS: expected an AND, found a %d\n", node_get_type(e));
  }
  // The assignments of the conjunction tree, left to right, conjoined again.
  std::vector<node_ptr> assigns;
  for (node_ptr n : invgen_operands(e, AND))
    if (node_get_type(n) == EQDEF) assigns.push_back(n);
  return conjoin(TesselEnv_exprs(env), assigns);
}

// Replaces the caller's expression and returns the fresh variables of this call alone, so callers
// collect them over several calls. The result can be Nil when no conjunct survives or the trim
// finds no assignment.
std::vector<InvgenFreshVar> invgen_filter_expr(TesselEnv_ptr env, node_ptr* expr_in_out,
                                               int* counter, bool trim) {
  node_ptr e = *expr_in_out;
  if (trim) e = invgen_trim_TRANS(env, e, true);
  // One filter serves all conjuncts, so its list covers the whole expression.
  Filter f(env, counter);
  if (e != Nil && node_get_type(e) == AND) {
    // A conjunction of assignments: each conjunct filtered, dropped ones left out.
    std::vector<node_ptr> items;
    for (node_ptr n : invgen_operands(e, AND))
      items.push_back(f.run(n));
    *expr_in_out = conjoin(TesselEnv_exprs(env), items);
  } else {
    *expr_in_out = f.run(e);
  }
  return f.fresh;
}

// Rewrites the automaton in place: each label's expression is trimmed, filtered and put back as
// its event. The list behind numeric_vars is overwritten, not extended.
std::vector<InvgenFreshVar> invgen_filter_cfg(TesselEnv_ptr env, HybridAutomaton_ptr automaton,
                                              int* counter, std::vector<node_ptr>* numeric_vars) {
  *numeric_vars = invgen_numeric_vars(env);
  std::vector<InvgenFreshVar> fresh;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  Slist_ptr locations = AbstractAutomaton_get_location_list(automaton);
  for (Siter l = Slist_first(locations); !Siter_is_end(l); l = Siter_next(l)) {
    auto* loc = static_cast<AutomataLoc_ptr>(Siter_element(l));
    Slist_ptr transitions = AutomataLoc_get_transitions(loc);
    for (Siter t = Slist_first(transitions); !Siter_is_end(t); t = Siter_next(t)) {
      auto* label = AUTOMATA_HYBRID_LABEL(
          AutomataTransition_get_label(static_cast<AutomataTransition_ptr>(Siter_element(t))));
      node_ptr e = AutomataHybridLabel_compute_expr(label, nodes);
      std::vector<InvgenFreshVar> made = invgen_filter_expr(env, &e, counter, true);
      fresh.insert(fresh.end(), made.begin(), made.end());
      AutomataHybridLabel_set_event(label, e);
    }
  }
  return fresh;
}

int invgen_compute_init_dependency_depth(TesselEnv_ptr env, const std::vector<node_ptr>& vars) {
  return dependency_depth(env, vars, true);
}

int invgen_compute_invar_dependency_depth(TesselEnv_ptr env, const std::vector<node_ptr>& vars) {
  return dependency_depth(env, vars, false);
}

bool invgen_uses_relational_domain(TesselEnv_ptr env, int manager) {
  // Accepted managers are 0 to 5; 0 answers false and 1 to 5 answer true.
  if (manager < 0 || manager > 5)
    ErrorMgr_internal_error(TesselEnv_errors(env), "APRON manager not supported: %d\n", manager);
  return manager != 0;
}

void invgen_check_program_names(TesselEnv_ptr env, InvgenFPStruct_ptr fp) {
  (void)fp;
  // The test is made on the generated name, not on the model's spelling, while the message prints
  // the model's variable.
  for (node_ptr v : invgen_numeric_vars(env)) {
    string_ptr name = invgen_generate_APRON_var(env, v);
    if (invgen_is_program_identifier(UStringMgr_get_string_text(name))) continue;
    ParserLineScope line(node_get_lineno(v));
    ErrorMgr_rpterr(TesselEnv_errors(env),
                    "the name of variable \"%s\" cannot be written as an identifier of the "
                    "analysis program",
                    invgen_sprint(env, v).c_str());
  }
}

// The order of the steps matters: names are checked first, then the automaton is built, filtered
// and encoded. The result is held by a unique_ptr until the final release, after which the caller
// owns it.
InvgenFPStruct_ptr Invgen_set_up_analysis(TesselEnv_ptr env, const char* smv_file_name,
                                          const InvgenOptions& options) {
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  std::unique_ptr<InvgenFPStruct> fp(InvgenFPStruct_create(
      options.manager, UStringMgr_find_string(TesselEnv_strings(env), smv_file_name)));
  fp->iteration_strategy = options.strategy;
  fp->bddtype = options.flavour;
  fp->widening_start = options.widening_start;
  fp->widening_descend = options.widening_descend;
  invgen_check_program_names(env, fp.get());

  // The analysis automaton: one initial location looping on itself with the
  // whole transition relation.
  struct AutomatonOwner {
    HybridAutomaton_ptr a;
    // Destroys the automaton on return and when an exception unwinds this function. Encoding the
    // transitions, which reads it, must therefore happen in here.
    ~AutomatonOwner() { HybridAutomaton_destroy(a); }
  } automaton{HybridAutomaton_create(env)};
  AutomataHybridInitLoc_ptr loc = AutomataHybridInitLoc_create(1);
  AbstractAutomaton_add_location(automaton.a, AUTOMATA_LOC(loc));
  HybridAutomaton_add_initial_location(automaton.a, AUTOMATA_LOC(loc));
  AutomataHybridLabel_ptr label = AutomataHybridLabel_create();
  // The event is still the unfiltered relation at this point; invgen_filter_cfg replaces it
  // further down.
  AutomataHybridLabel_set_event(label, SexpFsm_get_trans(fsm));
  AutomataLoc_create_transition(AUTOMATA_LOC(loc), AUTOMATA_LOC(loc), AUTOMATA_LABEL(label),
                                errors);

  const int count = AbstractAutomaton_get_location_count(automaton.a);
  // Each location starts with the expression true, that is, with nothing known about it.
  std::vector<node_ptr> loc2expr(count, ExprMgr_true(TesselEnv_exprs(env)));
  InvgenFPStruct_set_original_size(fp.get(), count);
  InvgenFPStruct_set_cfg_loc2expr(fp.get(), env, loc2expr.data(), count);

  // One counter runs through the three collecting steps. If the transitions use up 0 and 1, the
  // next number handed out is 2, so the stems do not repeat.
  int counter = 0;
  std::vector<node_ptr> numeric;
  // Must come before the next two calls, as it fills numeric, which they read.
  std::vector<InvgenFreshVar> trans = invgen_filter_cfg(env, automaton.a, &counter, &numeric);
  std::vector<InvgenFreshVar> init =
      InvgenFPStruct_add_init_assign(fp.get(), env, numeric, &counter);
  std::vector<InvgenFreshVar> invar =
      InvgenFPStruct_add_invar_assign(fp.get(), env, numeric, &counter);
  // The stored order is transitions, initial assignments, invariant assignments, and the
  // declarations are written in that order.
  fp->pairs_newvardomain = trans;
  fp->pairs_newvardomain.insert(fp->pairs_newvardomain.end(), init.begin(), init.end());
  fp->pairs_newvardomain.insert(fp->pairs_newvardomain.end(), invar.begin(), invar.end());

  // These calls get the model's own numeric variables as an argument; the fresh ones are already
  // in the structure by now.
  InvgenFPStruct_set_environment(fp.get(), env, numeric);
  InvgenFPStruct_add_var_domains(fp.get(), env, numeric);
  InvgenFPStruct_encode_transitions(fp.get(), env, automaton.a);
  return fp.release();
}

// Writes no VAR heading when there is nothing to declare. A set is flattened and printed in
// braces, such as {1, 3, 5}; any other domain, such as a range, is printed as it stands.
void Invgen_declare_new_enum_vars(TesselEnv_ptr env, InvgenFPStruct_ptr fp, FILE* file) {
  if (fp->pairs_newvardomain.empty()) return;
  std::fputs("\nVAR\n", file);
  for (const InvgenFreshVar& v : fp->pairs_newvardomain) {
    std::string domain;
    if (v.domain != Nil && node_get_type(v.domain) == UNION) {
      const std::vector<node_ptr> elements = invgen_operands(v.domain, UNION);
      for (std::size_t i = 0; i < elements.size(); ++i)
        domain += (i == 0 ? "" : ", ") + invgen_sprint(env, elements[i]);
      domain = "{" + domain + "}";
    } else {
      domain = invgen_sprint(env, v.domain);
    }
    // The declared name is the stored one without its first character.
    std::fprintf(file, "\t%s : %s;\n", UStringMgr_get_string_text(v.name) + 1, domain.c_str());
  }
}

InvgenFPStruct_ptr Invgen_go(TesselEnv_ptr env, const char* smv_file_name, FILE* smv_file,
                             const InvgenOptions& options) {
  InvgenFPStruct_ptr fp = Invgen_set_up_analysis(env, smv_file_name, options);
  // Declarations are written for manager 0 alone, and only if there is a file; the file is not
  // closed here. Managers 1 to 5 return the prepared structure directly.
  if (options.manager == 0) {
    if (smv_file != nullptr) Invgen_declare_new_enum_vars(env, fp, smv_file);
  } else if (options.manager < 0 || options.manager > 5) {
    // The structure has already been released to this function, so it is destroyed before the
    // error is raised.
    InvgenFPStruct_destroy(fp);
    ErrorMgr_internal_error(TesselEnv_errors(env), "APRON manager not supported: %d\n",
                            options.manager);
  }
  return fp;
}

void Invgen_init(TesselEnv_ptr env) {
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Initializing the Invgen package... \n");
}

void Invgen_quit(TesselEnv_ptr env) {
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Quitting the Invgen package... \n");
}

// Quitting and initializing just write log lines at a verbosity above 0, so a reset has no state
// to clear.
void Invgen_reset(TesselEnv_ptr env) {
  Invgen_quit(env);
  Invgen_init(env);
}
