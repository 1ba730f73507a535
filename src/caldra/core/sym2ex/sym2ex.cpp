// The explicit-machine methods and the package's options.
#include "caldra/core/sym2ex/sym2ex.h"
#include "caldra/core/sym2ex/sym2exInt.h"

#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sym2ex_detail {

// Prints from verbosity level 1 upwards. The text goes through "%s", so a percent sign in it is
// printed as it stands.
void log_if_verbose(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

void error(TesselEnv_ptr env, const char* text) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s", text);
}

// The values of a finite variable in their order, or nothing (an error is
// printed for a word too wide; infinite precision gives no message).
std::optional<std::vector<node_ptr>> value_range(TesselEnv_ptr env, SymbTable_ptr st, node_ptr v,
                                                 bool* infinite) {
  *infinite = false;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbType_ptr type = SymbTable_get_var_type(st, v);
  // FALSE comes before TRUE. The order of a range matters beyond this function: cartesian_product
  // enumerates by it and model_state computes list indices from it, so both must see the same
  // vector.
  if (SymbType_is_boolean(type)) return std::vector<node_ptr>{ExprMgr_false(em), ExprMgr_true(em)};
  if (SymbType_is_enum(type)) {
    std::vector<node_ptr> values;
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l))
      values.push_back(car(l));
    return values;
  }
  if (SymbType_is_word(type)) {
    const int w = SymbType_get_word_width(type);
    const int max =
        OptsHandler_get_int_option_value(TesselEnv_options(env), OPT_WRITE_XMI_MAX_WORD_WIDTH);
    // The limit is checked before anything is built, because a word of width w has 2^w values. The
    // default limit of 6 allows 64 values for one variable, and the ranges of all entries are
    // multiplied together later.
    if (w > max) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: the model contains a word of width %d, that is greater than "
                            "the value\nthe environmental variable write_xmi_max_word_width, that "
                            "is %d.\n",
                            w, max);
      return std::nullopt;
    }
    const bool is_signed = SymbType_is_signed_word(type);
    WordNumberMgr_ptr words = TesselEnv_words(env);
    NodeMgr_ptr nodes = TesselEnv_nodes(env);
    std::vector<node_ptr> values;
    // A signed range starts at minus half the count. Width 3 gives count 8 and start -4, hence the
    // values -4 to 3; the unsigned word of the same width runs from 0 to 7.
    const std::int64_t count = std::int64_t{1} << w;
    const std::int64_t start = is_signed ? -(count / 2) : 0;
    for (std::int64_t i = 0; i < count; ++i) {
      WordNumber_ptr n =
          is_signed ? WordNumberMgr_signed_integer_to_word_number(words, start + i, w)
                    : WordNumberMgr_integer_to_word_number(words, static_cast<std::uint64_t>(i), w);
      values.push_back(NodeMgr_find_node(
          nodes, is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, NODE_PTR(n), Nil));
    }
    return values;
  }
  // The flag tells this case from a word that is too wide, since both return nothing. Callers
  // therefore test the flag before they test the result.
  if (SymbType_is_infinite_precision(type)) {
    *infinite = true;
    return std::nullopt;
  }
  ErrorMgr_internal_error(TesselEnv_errors(env), "sym2ex: unexpected variable type");
}

// The entries of the state variables (state and frozen, or input) of the
// layer "model", in declaration order, infinite precision skipped.
std::optional<std::vector<Entry>> model_entries(TesselEnv_ptr env, SymbTable_ptr st,
                                                unsigned int kind, const char* failure) {
  std::vector<Entry> entries;
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  // A model without this layer gives an empty list, not a failure. For inputs that means there is
  // nothing to enumerate; for state variables state_entries turns it into an error.
  if (layer == nullptr) return entries;
  SymbLayerIter it;
  SYMB_LAYER_FOREACH(layer, it, kind) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
    bool infinite = false;
    auto values = value_range(env, st, v, &infinite);
    // This test has to precede the one on values, which are missing here too; otherwise one
    // infinite-precision variable would fail the whole model.
    if (infinite) continue;
    // A finite variable that cannot be enumerated fails the whole list. Leaving it out would merge
    // all states that differ only in its value.
    if (!values) {
      error(env, failure);
      return std::nullopt;
    }
    entries.push_back({v, *values});
  }
  return entries;
}

// Tells whether the expression depends on a variable of the kinds in the filter, a bit mask of
// VFT_ values. The dependency set is released here, so only the answer leaves the function.
bool depends_on(SymbTable_ptr st, node_ptr e, int filter) {
  Set_t deps = Formula_GetDependenciesByType(st, e, Nil, filter, false);
  const bool any = !Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return any;
}

// The entries of an abstraction list, in list order.
std::optional<std::vector<Entry>> abstraction_entries(TesselEnv_ptr env, SymbTable_ptr st,
                                                      Slist_ptr list) {
  std::vector<Entry> entries;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    const char* text = static_cast<const char*>(Siter_element(i));
    // A syntax or type error unwinds to these points and ends the list.
    ErrorMgr_ptr errors = TesselEnv_errors(env);
    node_ptr parsed = Nil;
    int r = 1;
    // Three outcomes count as a parse failure: an unwound error, a nonzero parser result and an
    // empty tree. The lambda writes to locals declared outside it, so they still hold their
    // initial values if the parser unwinds early.
    if (ErrorMgr_protect(errors, [&] { r = Parser_ReadSimpExprFromString(env, text, &parsed); }) !=
            0 ||
        r != 0 || parsed == Nil) {
      error(env, "Parsing error: expected an expression.\n");
      return std::nullopt;
    }
    node_ptr e = Nil;
    bool wellformed = false;
    if (ErrorMgr_protect(errors,
                         [&] {
                           // The parser's result wraps the expression, so its car is what gets
                           // flattened. The type check works on the flattened form, and both calls
                           // share one protected region because either can raise an error.
                           e = Compile_FlattenSexp(st, car(parsed), Nil);
                           wellformed = TypeChecker_is_expression_wellformed(tc, e, Nil);
                         }) != 0 ||
        !wellformed)
      return std::nullopt;
    // A variable is tried first because it may have any finite type and brings its full range.
    // Whatever is not a variable has to be Boolean and contributes two values, so a three-valued
    // enumeration x and the expression x = a give 3 * 2 = 6 combinations.
    if (SymbTable_is_symbol_var(st, e)) {
      // A location stands for a state alone; inputs appear on the transitions instead, as the
      // labels.
      if (SymbTable_is_symbol_input_var(st, e)) {
        error(env, "error: input variables cannot be specified in explist.\n");
        return std::nullopt;
      }
      bool infinite = false;
      auto values = value_range(env, st, e, &infinite);
      if (infinite) {
        error(env, "error: Infinite precision variables specified in explist had been ignored.\n");
        return std::nullopt;
      }
      if (!values) {
        error(env, "error: while processing explist\n");
        return std::nullopt;
      }
      entries.push_back({e, *values});
      continue;
    }
    SymbType_ptr type = TypeChecker_get_expression_type(tc, e, Nil);
    if (!SymbType_is_boolean(type)) {
      error(env, SymbTable_is_symbol_define(st, e)
                     ? "error: only boolean defines can be specified in explist.\n"
                     : "error: argument expression type must be boolean.\n");
      return std::nullopt;
    }
    // The value of an entry must be decided by one state. An expression over inputs or next values
    // would depend on the step being taken, and the methods could not assert it at time 0 and at
    // time 1 as a property of each end.
    if (depends_on(st, e, VFT_INPUT | VFT_NEXT)) {
      error(env, "error: input variables and next expressions cannot be specified in explist.\n");
      return std::nullopt;
    }
    entries.push_back({e, {ExprMgr_false(em), ExprMgr_true(em)}});
  }
  return entries;
}

// Picks the variables or predicates that make up a location. A null abstraction means the model's
// finite state and frozen variables, while a list that is given but empty ends in the error below.
// On success the result has at least one entry, which cartesian_product needs to build a real
// expression.
std::optional<std::vector<Entry>> state_entries(TesselEnv_ptr env, SymbTable_ptr st,
                                                Slist_ptr abstraction) {
  std::optional<std::vector<Entry>> entries =
      abstraction == nullptr
          ? model_entries(env, st, STT_STATE_FROZEN_VAR, "error while computing variable ranges.\n")
          : abstraction_entries(env, st, abstraction);
  if (!entries) return std::nullopt;
  if (entries->empty()) {
    error(env, "error: the set of variables is empty. Either the model does not contain finite "
               "variables or the abstraction list produced an empty set.\n");
    return std::nullopt;
  }
  return entries;
}

// Makes the EQUAL node directly, so a Boolean entry keeps the form v = TRUE. The node serves both
// as a conjunct of the state expression and as a line of the location's name.
node_ptr equality(TesselEnv_ptr env, node_ptr v, node_ptr value) {
  return NodeMgr_find_node(TesselEnv_nodes(env), EQUAL, v, value);
}

// The printer hands over an allocated C string; it is copied and then released with free. A null
// result becomes an empty text.
std::string text_of(TesselEnv_ptr env, node_ptr e) {
  char* s = sprint_node(TesselEnv_wff_printer(env), e);
  std::string text = s == nullptr ? "" : s;
  std::free(s);
  return text;
}

// Every combination of values, the first entry outermost, each entry's
// values in range order; the result is in the reverse of that order.
std::vector<State> cartesian_product(TesselEnv_ptr env, const std::vector<Entry>& entries) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  std::vector<State> states;
  // One position per entry, working like an odometer. Every entry needs at least one value, since
  // position 0 is read before any bound is tested.
  std::vector<size_t> index(entries.size(), 0);
  while (true) {
    // With no entries this loop would run once and yield a single state whose expression is Nil.
    // Callers with an empty input list therefore avoid the call.
    node_ptr expr = Nil;
    std::string name;
    for (size_t k = 0; k < entries.size(); ++k) {
      node_ptr eq = equality(env, entries[k].expr, entries[k].values[index[k]]);
      expr = expr == Nil ? eq : NodeMgr_find_node(nodes, AND, expr, eq);
      if (k > 0) name += '\n';
      name += text_of(env, eq);
    }
    states.push_back({expr, name});
    size_t k = entries.size();
    // Advances the last entry and carries to the left whenever a range is used up. With ranges of
    // sizes 2 and 3, positions (0,2) become (1,0), and after (1,2) both wrap, k reaches 0 and the
    // loop ends.
    while (k > 0 && ++index[k - 1] == entries[k - 1].values.size())
      index[--k] = 0;
    if (k == 0) break;
  }
  // The reversal is part of the contract with model_state. Two Booleans a and b are enumerated as
  // FF, FT, TF, TT and returned as TT, TF, FT, FF.
  return {states.rbegin(), states.rend()};
}

// Creates the machine with its artificial start location. The location is handed back because
// add_state needs it as the source of the transitions to the initial states.
Automaton_ptr new_machine(AutomataManager_ptr manager, AutomataLoc_ptr* initial) {
  Automaton_ptr a = Automaton_create();
  *initial = AutomataNamedLoc_create_and_add_to_automaton(manager, ABSTRACT_AUTOMATON(a), false,
                                                          "Initial");
  AbstractAutomaton_add_initial_location(ABSTRACT_AUTOMATON(a), *initial);
  return a;
}

// Adds a location for one state and, if the state is initial, a TRUE transition to it from the
// start location. A state that is not initial gets no incoming transition here; the transition
// phase of each method may add one later.
AutomataLoc_ptr add_state(AutomataManager_ptr manager, Automaton_ptr a, AutomataLoc_ptr initial,
                          const std::string& name, bool is_initial) {
  AutomataLoc_ptr loc = AutomataNamedLoc_create_and_add_to_automaton(manager, ABSTRACT_AUTOMATON(a),
                                                                     true, name.c_str());
  if (is_initial)
    Automaton_new_transition(manager, a, AutomataLoc_get_id(initial), AutomataLoc_get_id(loc),
                             ExprMgr_true(TesselEnv_exprs(manager->environment)));
  return loc;
}

void add_transition(AutomataManager_ptr manager, Automaton_ptr a, AutomataLoc_ptr from,
                    AutomataLoc_ptr to, node_ptr label) {
  Automaton_new_transition(manager, a, AutomataLoc_get_id(from), AutomataLoc_get_id(to), label);
}

// The SMT methods' shared start: the state list and the input combinations.
struct SmtSetting {
  // Kept next to the states because model_state computes an index from the order of the entries
  // and the sizes of their ranges.
  std::vector<Entry> entries;
  std::vector<State> states;
  // Holds at least one element: without finite inputs it is the single constant TRUE. Loops over
  // it thus run at least once, and its first element shows whether there are inputs.
  std::vector<node_ptr> input_combinations;
};

// Computes everything that can fail before the solver or a machine is touched, so a caller can
// return null without cleaning up. The abstraction restricts only the states; the inputs come from
// the whole model.
std::optional<SmtSetting> smt_setting(TesselEnv_ptr env, SymbTable_ptr st, Slist_ptr abstraction) {
  auto entries = state_entries(env, st, abstraction);
  if (!entries) return std::nullopt;
  auto inputs =
      model_entries(env, st, STT_INPUT_VAR, "error while computing input variable ranges.\n");
  if (!inputs) return std::nullopt;
  SmtSetting s{*entries, cartesian_product(env, *entries), {}};
  if (inputs->empty()) {
    s.input_combinations.push_back(ExprMgr_true(TesselEnv_exprs(env)));
  } else {
    std::vector<State> combos = cartesian_product(env, *inputs);
    // Walking the reversed product backwards restores the enumeration order, so the disjuncts of a
    // label appear with the first values first: i = FALSE before i = TRUE.
    for (auto it = combos.rbegin(); it != combos.rend(); ++it)
      s.input_combinations.push_back(it->expr);
  }
  return s;
}

node_ptr at(TesselEnv_ptr env, node_ptr e, int t, SymbTable_ptr st) {
  return ExprMgr_attime(TesselEnv_exprs(env), e, t, st);
}

// A new machine with its "Initial" location, and the solver holding only
// the state constraints at time 0.
Automaton_ptr start_smt_machine(AutomataManager_ptr manager, SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                SymbTable_ptr st, AutomataLoc_ptr* initial) {
  Automaton_ptr a = new_machine(manager, initial);
  // The encoder is passed in by the caller and may still hold assertions of an earlier use, which
  // would rule out states of this machine.
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, at(manager->environment, SexpFsm_get_invar(fsm), 0, st));
  return a;
}

// The OR of the input combinations under which the asserted problem stays
// satisfiable, or Nil when none does.
node_ptr enabling_label(TesselEnv_ptr env, QrxEnc_ptr enc, SymbTable_ptr st,
                        const std::vector<node_ptr>& combos) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr label = Nil;
  for (node_ptr c : combos) {
    // Each combination is tried in its own scope, so the combinations do not exclude one another
    // and the solver is left with the assertions it had on entry.
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, at(env, c, 0, st));
    // Only the result 1 counts as satisfiable. If i = FALSE and i = TRUE both pass, the label is
    // their OR; if only i = FALSE passes, it is that equality alone.
    if (QrxEnc_solve(enc) == 1) label = label == Nil ? c : ExprMgr_or(em, label, c);
    QrxEnc_pop_backtrack_point(enc);
  }
  return label;
}

} // namespace sym2ex_detail

using namespace sym2ex_detail;

void Sym2ex_init_opt(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  // Registration happens once per environment. The marker is looked up before it is read, and
  // because quitting does not remove it, a word-width limit changed by the user survives
  // Sym2ex_reset.
  if (OptsHandler_is_option_registered(opts, OPT_SYM2EX_OPTIONS_INITIALIZED) &&
      OptsHandler_get_bool_option_value(opts, OPT_SYM2EX_OPTIONS_INITIALIZED))
    return;
  OptsHandler_register_int_option(opts, OPT_WRITE_XMI_MAX_WORD_WIDTH, SYM2EX_DEFAULT_MAX_WORD_WIDTH,
                                  true);
  // The marker is registered last, after the option it vouches for.
  OptsHandler_register_bool_option(opts, OPT_SYM2EX_OPTIONS_INITIALIZED, true, false);
}

void Sym2ex_init(TesselEnv_ptr env) {
  log_if_verbose(env, "Initializing the Sym2ex package... \n");
  Sym2ex_init_opt(env);
}

void Sym2ex_reset(TesselEnv_ptr env) {
  log_if_verbose(env, "Quitting the Sym2ex package... \n");
  log_if_verbose(env, "Initializing the Sym2ex package... \n");
  Sym2ex_init_opt(env);
}

void Sym2ex_quit(TesselEnv_ptr env) {
  log_if_verbose(env, "Quitting the Sym2ex package... \n");
}

// Builds the machine by set operations: each combination becomes a set of states, and a transition
// is drawn where the forward image of one set meets another. Reachability plays no part, so a
// location may have no path from "Initial". Null is returned when the entries cannot be computed,
// before any BDD is built.
Automaton_ptr Sym2ex_Bdd_compute_efsm(AutomataManager_ptr manager, BddFsm_ptr fsm,
                                      Slist_ptr abstraction) {
  TesselEnv_ptr env = manager->environment;
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  auto entries = state_entries(env, st, abstraction);
  if (!entries) return nullptr;
  std::vector<State> states = cartesian_product(env, *entries);
  ExprMgr_ptr em = TesselEnv_exprs(env);

  // Inputs are only collected here, not enumerated, because the label is read off a BDD. The
  // word-width limit therefore does not apply to them in this method.
  NodeList_ptr inputs = NodeList_create();
  if (SymbLayer_ptr layer = SymbTable_get_layer(st, "model"); layer != nullptr) {
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_INPUT_VAR)
    NodeList_append(inputs, SymbLayer_iter_get_symbol(layer, &it));
  }
  const bool has_inputs = NodeList_get_length(inputs) > 0;

  AutomataLoc_ptr initial = nullptr;
  Automaton_ptr a = new_machine(manager, &initial);
  bdd_ptr init = BddFsm_get_init(fsm);
  bdd_ptr invar = BddFsm_get_state_constraints(fsm);
  // For each state, sets holds its expression restricted by the state constraints and plain holds
  // the expression alone. Both run parallel to states and are kept until the transitions are done.
  std::vector<bdd_ptr> sets(states.size(), nullptr);
  std::vector<bdd_ptr> plain(states.size(), nullptr);
  for (size_t i = 0; i < states.size(); ++i) {
    plain[i] = BddEnc_expr_to_bdd(enc, states[i].expr, Nil);
    bdd_ptr s = bdd_and(dd, plain[i], invar);
    bdd_ptr si = bdd_and(dd, s, init);
    // There are three cases: a set that meets the initial states gets an initial location, one
    // that merely meets the constraints gets an ordinary location, and an empty one keeps a null
    // loc and is passed over below.
    if (!bdd_is_false(dd, si))
      states[i].loc = add_state(manager, a, initial, states[i].name, true);
    else if (!bdd_is_false(dd, s))
      states[i].loc = add_state(manager, a, initial, states[i].name, false);
    bdd_free(dd, si);
    sets[i] = s;
  }
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].loc == nullptr) continue;
    // Under an abstraction a set can hold many concrete states. One of them with a successor in
    // the target is enough for a transition, so the result can contain paths that the model itself
    // does not have.
    bdd_ptr image = BddFsm_get_forward_image(fsm, sets[i]);
    for (size_t j = 0; j < states.size(); ++j) {
      if (states[j].loc == nullptr) continue;
      bdd_ptr meet = bdd_and(dd, image, plain[j]);
      if (!bdd_is_false(dd, meet)) {
        node_ptr label = ExprMgr_true(em);
        // The inputs joining the two sets are computed only for pairs already known to be
        // connected. Without input variables the label stays TRUE.
        if (has_inputs) {
          bdd_ptr ins = BddFsm_states_to_states_get_inputs(fsm, sets[i], sets[j]);
          label = BddEnc_bdd_to_wff(enc, ins, inputs);
          bdd_free(dd, ins);
        }
        add_transition(manager, a, states[i].loc, states[j].loc, label);
      }
      bdd_free(dd, meet);
    }
    bdd_free(dd, image);
  }
  // The sets of skipped states are released as well, since both BDDs were built for every
  // combination.
  for (size_t i = 0; i < states.size(); ++i) {
    bdd_free(dd, sets[i]);
    bdd_free(dd, plain[i]);
  }
  bdd_free(dd, init);
  bdd_free(dd, invar);
  NodeList_destroy(inputs);
  return a;
}

// Decides every question with a solver call of its own: one or two per state, then one per pair of
// located states and input combination. The BDD encoding serves only to reach the symbol table.
// The order of the phases matters, because assertions outside a scope stay in force until the
// final reset.
Automaton_ptr Sym2ex_Sexp_compute_efsm(AutomataManager_ptr manager, SexpFsm_ptr fsm,
                                       Slist_ptr abstraction, QrxEnc_ptr enc, BddEnc_ptr bdd_enc) {
  TesselEnv_ptr env = manager->environment;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  auto setting = smt_setting(env, st, abstraction);
  if (!setting) return nullptr;
  std::vector<State>& states = setting->states;
  AutomataLoc_ptr initial = nullptr;
  Automaton_ptr a = start_smt_machine(manager, fsm, enc, st, &initial);
  // These pointers go into the states vector, which must not grow or be reordered while they are
  // in use.
  std::vector<State*> located;
  for (State& s : states) {
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, at(env, s.expr, 0, st));
    if (QrxEnc_solve(enc) == 1) {
      // The first check settles that the state exists, the second only whether it is initial. The
      // initial condition joins the same scope, so the pop removes it together with the state.
      QrxEnc_assert_expr(enc, at(env, SexpFsm_get_init(fsm), 0, st));
      s.loc = add_state(manager, a, initial, s.name, QrxEnc_solve(enc) == 1);
      located.push_back(&s);
    }
    QrxEnc_pop_backtrack_point(enc);
  }
  // Added only after all locations are known. With the transition relation in force earlier, a
  // state without a successor would be unsatisfiable and would lose its location.
  QrxEnc_assert_expr(enc, SexpFsm_get_trans(fsm));
  QrxEnc_assert_expr(enc, at(env, SexpFsm_get_invar(fsm), 1, st));
  for (State* from : located) {
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, at(env, from->expr, 0, st));
    for (State* to : located) {
      // The inner scope holds the target at time 1 and the outer one the source at time 0, so the
      // source is asserted once for all its targets.
      QrxEnc_push_backtrack_point(enc);
      QrxEnc_assert_expr(enc, at(env, to->expr, 1, st));
      node_ptr label = enabling_label(env, enc, st, setting->input_combinations);
      if (label != Nil) add_transition(manager, a, from->loc, to->loc, label);
      QrxEnc_pop_backtrack_point(enc);
    }
    QrxEnc_pop_backtrack_point(enc);
  }
  // Leaves the encoder without the transition relation and constraints of this run.
  QrxEnc_reset_assertions(enc);
  return a;
}

namespace {

// The state the solver's model gives at time t: its index in the list.
size_t model_state(TesselEnv_ptr env, QrxEnc_ptr enc, const SmtSetting& s, int t) {
  // The state list is the reverse of the enumeration: the index of the
  // combination with entry values v_k is computed from the value positions.
  size_t position = 0;
  // Reads the positions as digits of a mixed-radix number, the first entry being the most
  // significant. For Booleans a = TRUE, b = FALSE the position goes from 0 to 1 to 1 * 2 + 0 = 2;
  // of four states that is index 4 - 1 - 2 = 1, which is TF in the reversed list.
  for (const Entry& e : s.entries) {
    size_t found = 0;
    for (size_t k = 0; k < e.values.size(); ++k) {
      node_ptr v = Qrx_model_extract_predicate_value(enc, equality(env, e.expr, e.values[k]), t);
      // The model may give no value for an equality, which then counts as no match. If no equality
      // of an entry is true, found remains 0, the first value.
      if (v != Nil && node_get_type(v) == TRUEEXP) {
        found = k;
        break;
      }
    }
    position = position * e.values.size() + found;
  }
  return s.states.size() - 1 - position;
}

} // namespace

// Lets the solver propose states and transitions instead of testing every candidate: each model is
// mapped to list entries and then blocked, until no model is left. This takes one solver call per
// result plus a closing one for each phase, and the calls for the labels.
Automaton_ptr Sym2ex_SexpAllSat_compute_efsm(AutomataManager_ptr manager, SexpFsm_ptr fsm,
                                             Slist_ptr abstraction, QrxEnc_ptr enc,
                                             BddEnc_ptr bdd_enc) {
  TesselEnv_ptr env = manager->environment;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  ExprMgr_ptr em = TesselEnv_exprs(env);
  auto setting = smt_setting(env, st, abstraction);
  if (!setting) return nullptr;
  std::vector<State>& states = setting->states;
  AutomataLoc_ptr initial = nullptr;
  Automaton_ptr a = start_smt_machine(manager, fsm, enc, st, &initial);
  std::vector<node_ptr> initial_states;
  QrxEnc_push_backtrack_point(enc);
  QrxEnc_assert_expr(enc, at(env, SexpFsm_get_init(fsm), 0, st));
  while (QrxEnc_solve(enc) == 1) {
    State& s = states[model_state(env, enc, *setting, 0)];
    s.loc = add_state(manager, a, initial, s.name, true);
    initial_states.push_back(s.expr);
    // Blocks the whole expression and not just the one model, so under an abstraction all concrete
    // states behind this location are ruled out at once.
    QrxEnc_assert_expr(enc, at(env, ExprMgr_not(em, s.expr), 0, st));
  }
  QrxEnc_pop_backtrack_point(enc);
  QrxEnc_push_backtrack_point(enc);
  // The blocking assertions of the first loop went away with its scope. They are repeated here
  // without the initial condition, otherwise the initial states would be found again and given a
  // second location.
  for (node_ptr e : initial_states)
    QrxEnc_assert_expr(enc, at(env, ExprMgr_not(em, e), 0, st));
  while (QrxEnc_solve(enc) == 1) {
    State& s = states[model_state(env, enc, *setting, 0)];
    s.loc = add_state(manager, a, initial, s.name, false);
    QrxEnc_assert_expr(enc, at(env, ExprMgr_not(em, s.expr), 0, st));
  }
  QrxEnc_pop_backtrack_point(enc);

  // The scope that blocked the states is closed by now; had it stayed open, no source state would
  // be left at time 0.
  QrxEnc_assert_expr(enc, SexpFsm_get_trans(fsm));
  QrxEnc_assert_expr(enc, at(env, SexpFsm_get_invar(fsm), 1, st));
  const bool has_inputs = node_get_type(setting->input_combinations.front()) != TRUEEXP;
  while (QrxEnc_solve(enc) == 1) {
    // Both ends are read before the solver is used again, since the calls in enabling_label
    // replace the model.
    State& from = states[model_state(env, enc, *setting, 0)];
    State& to = states[model_state(env, enc, *setting, 1)];
    node_ptr pair = ExprMgr_and(em, at(env, from.expr, 0, st), at(env, to.expr, 1, st));
    node_ptr label = ExprMgr_true(em);
    if (has_inputs) {
      QrxEnc_push_backtrack_point(enc);
      // The pair already carries its times, so it is asserted without a further shift.
      QrxEnc_assert_expr(enc, pair);
      label = enabling_label(env, enc, st, setting->input_combinations);
      QrxEnc_pop_backtrack_point(enc);
    }
    // Asserted after the pop, so that it lasts for the following rounds. The label covers every
    // input combination that allows this pair, so the same pair does not come back with another
    // input.
    QrxEnc_assert_expr(enc, ExprMgr_not(em, ExprMgr_and(em, pair, at(env, label, 0, st))));
    if (from.loc != nullptr && to.loc != nullptr)
      add_transition(manager, a, from.loc, to.loc, label);
  }
  QrxEnc_reset_assertions(enc);
  return a;
}
