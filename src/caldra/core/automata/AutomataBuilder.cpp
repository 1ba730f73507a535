// The explicit automaton of a model written as an automaton: locations are
// the values of the enumerative state variable `location`, letters the
// assignments to the Boolean inputs, and each disjunct of a transition
// guarded by a location value one transition labelled by its input part.
#include "caldra/core/automata/HybridAutomaton.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// One Builder serves one build: finals_ and ids_ fill up during build() and are not cleared, and
// the private methods rely on loc_ and a_ being set by it.
class Builder {
public:
  Builder(AutomataManager_ptr manager, FlatHierarchy_ptr fh, SymbTable_ptr st)
      : manager_(manager), fh_(fh), st_(st), env_(SymbTable_get_environment(st)),
        nm_(TesselEnv_nodes(env_)), em_(TesselEnv_exprs(env_)) {}

  // The order of the steps is binding: loc_ is needed to read the final locations, those must be
  // known before a location is created because acceptance is passed at creation, and a_ must exist
  // before transitions are added.
  Automaton_ptr build() {
    log(2, "Building automaton from internal hierarchy!\n");
    node_ptr loc = NodeMgr_find_node(nm_, DOT, Nil, sym_intern(env_, "location"));
    loc_ = loc;
    log(2, "Parsing state variable!\n");
    if (!SymbTable_is_symbol_state_var(st_, loc))
      internal("The \"location\" variable is not declared!\nThe model must declare the variable "
               "location of enumerative type!\n");
    if (!SymbType_is_enum(SymbTable_get_var_type(st_, loc)))
      internal("The type of the state variable is not an enumeration!\n");
    log(2, "Read state variable\n");
    log(2, "Reading input variables\n");
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(st_, iter, STT_INPUT_VAR) {
      node_ptr v = SymbTable_iter_get_symbol(st_, &iter);
      if (!SymbType_is_boolean(SymbTable_get_var_type(st_, v))) {
        if (opt_verbose_level_gt(TesselEnv_options(env_), 1))
          Logger_nlog(TesselEnv_logger(env_), TesselEnv_wff_printer(env_),
                      "The variable %N is not boolean!\n", v);
        internal("The type of an input variable is not boolean!\nAll IVAR must be of boolean "
                 "type!\n");
      }
    }
    log(2, "Reading initial location.\n");
    node_ptr init = FlatHierarchy_lookup_assign(fh_, NodeMgr_find_node(nm_, SMALLINIT, loc, Nil));
    if (init == Nil) internal("The ASSIGN INIT(location) assignment is missing!\n");
    if (opt_verbose_level_gt(TesselEnv_options(env_), 2))
      Logger_nlog(TesselEnv_logger(env_), TesselEnv_wff_printer(env_),
                  "Read initial location: %N\n", init);
    log(2, "Reading final location define.\n");
    read_finals();
    log(2, "Creating initial location.\n");
    const bool init_final = finals_.count(text(init)) != 0;
    Automaton_ptr a =
        init_final ? Automaton_create_empty_word(manager_) : Automaton_create_empty(manager_);
    a_ = a;
    // The fresh automaton already has its initial location, entered here as 1 so that id_of does
    // not create a second one.
    ids_[text(init)] = 1;
    log(2, "Creating transitions.\n");
    std::vector<node_ptr> conj;
    // A Nil transition relation gives no conjuncts, and the automaton then keeps just its initial
    // location.
    split(FlatHierarchy_get_trans(fh_), AND, conj);
    for (node_ptr c : conj)
      transition(c);
    return a;
  }

private:
  void log(int level, const char* msg) {
    // The comparison is strict: a message of level 2 needs a verbosity of 3 or more.
    if (opt_verbose_level_gt(TesselEnv_options(env_), level))
      Logger_log(TesselEnv_logger(env_), "%s", msg);
  }
  // Callers rely on this not returning: build() goes on to use init, and transition() src and
  // target, with no further test.
  [[noreturn]] void internal(const char* msg) {
    ErrorMgr_internal_error(TesselEnv_errors(env_), "%s", msg);
  }
  void show_error(node_ptr e) {
    if (opt_verbose_level_gt(TesselEnv_options(env_), 1))
      Logger_nlog(TesselEnv_logger(env_), TesselEnv_wff_printer(env_), "Error in expression: %N\n",
                  e);
  }
  // Locations are identified by their printed text, so the keys of finals_ and ids_ must both come
  // from here. The printed buffer is the caller's to free, hence the copy.
  std::string text(node_ptr e) {
    char* s = sprint_node(TesselEnv_wff_printer(env_), e);
    std::string r = s;
    std::free(s);
    return r;
  }
  // Flattens nested op nodes without recursion. The right operand is pushed first so that the left
  // one is popped first: a AND (b AND c) gives a, b, c. Nil operands are dropped.
  static void split(node_ptr e, int op, std::vector<node_ptr>& out) {
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr c = todo.back();
      todo.pop_back();
      if (c == Nil) continue;
      if (node_get_type(c) == op) {
        todo.push_back(cdr(c));
        todo.push_back(car(c));
      } else {
        out.push_back(c);
      }
    }
  }
  void read_finals() {
    node_ptr name = NodeMgr_find_node(nm_, DOT, Nil, sym_intern(env_, "final_locations"));
    if (!SymbTable_is_symbol_define(st_, name))
      internal("The final locations of the automaton are not defined!");
    node_ptr body = SymbTable_get_define_flatten_body(st_, name);
    auto refuse = [&](const char* msg) {
      if (opt_verbose_level_gt(TesselEnv_options(env_), 1))
        Logger_nlog(TesselEnv_logger(env_), TesselEnv_wff_printer(env_),
                    "Final locations define: %N\n", body);
      internal(msg);
    };
    if (body == Nil || node_get_type(body) != SETIN)
      refuse("The body of final locations define is not an IN expression!\n");
    if (car(body) != loc_)
      refuse("The IN expression of the final locations define is not the state variable of the "
             "automaton!\n");
    std::vector<node_ptr> leaves;
    // A set {s1, s2, s3} is made of nested UNION nodes and gives three keys; a single value has no
    // UNION and gives one.
    split(cdr(body), UNION, leaves);
    for (node_ptr l : leaves)
      finals_[text(l)] = true;
  }
  // The constant c of "location = c" (either side), or Nil.
  node_ptr location_value(node_ptr e, bool next) {
    if (e == Nil || node_get_type(e) != EQUAL) return Nil;
    auto is_var = [&](node_ptr v) {
      if (next) return v != Nil && node_get_type(v) == NEXT && car(v) == loc_;
      return v == loc_;
    };
    if (is_var(car(e))) return cdr(e);
    if (is_var(cdr(e))) return car(e);
    return Nil;
  }
  // Whether e mentions a current-state, next-state or frozen variable (an
  // explicit stack: guards may be nested deeply).
  bool depends_on_state(node_ptr e) {
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil) continue;
      switch (node_get_type(n)) {
      case NEXT:
        // A next() counts whatever it holds, so its operand is not examined.
        return true;
      case ATOM:
      case DOT:
      case ARRAY:
        if (SymbTable_is_symbol_state_var(st_, n) || SymbTable_is_symbol_frozen_var(st_, n))
          return true;
        // Input variables and other names end the walk here without counting as state.
        continue;
      // Constants must stop here because the default branch would read their fields as operands.
      case NUMBER:
      case NUMBER_BIG:
      case TRUEEXP:
      case FALSEEXP:
      case FAILURE:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        continue;
      default:
        todo.push_back(cdr(n));
        todo.push_back(car(n));
      }
    }
    return false;
  }
  // Gives the id of a location and creates it at its first mention as source or target. With
  // initial value s0, s0 gives 1 and s1 a new id, final when its text is in finals_.
  int id_of(node_ptr value) {
    const std::string t = text(value);
    auto hit = ids_.find(t);
    if (hit != ids_.end()) return hit->second;
    const int id =
        AbstractAutomaton_new_location(manager_, ABSTRACT_AUTOMATON(a_), finals_.count(t) != 0);
    ids_[t] = id;
    return id;
  }
  // location = s0 -> (a & next(location) = s1 | !a & next(location) = s0) gives two transitions
  // out of s0: to s1 labelled a, and to s0 labelled !a.
  void transition(node_ptr c) {
    node_ptr src = Nil;
    // The left side must be the bare equality; a conjunction such as location = s0 & a leaves src
    // Nil and is refused.
    if (node_get_type(c) == IMPLIES) src = location_value(car(c), false);
    if (src == Nil) {
      show_error(c);
      internal("Transition is not guarded by a location!\n");
    }
    const int from = id_of(src);
    std::vector<node_ptr> disj;
    // ORs are split at the top level only: (a | b) & next(location) = s1 stays one transition with
    // the label a | b.
    split(cdr(c), OR, disj);
    for (node_ptr d : disj) {
      std::vector<node_ptr> parts;
      split(d, AND, parts);
      // The guard stays TRUE when a disjunct has no input part, so the transition is enabled by
      // every letter.
      node_ptr target = Nil, guard = ExprMgr_true(em_);
      for (node_ptr p : parts) {
        node_ptr v = location_value(p, true);
        if (v != Nil) {
          // A second next(location) equality is refused even when it names the same value.
          if (target != Nil)
            internal("automata_builder_get_next_location: found two next location expressions "
                     "in the same transition!\n");
          target = v;
        } else if (!depends_on_state(p)) {
          // Parts that mention state do not enter the label, because letters assign inputs.
          guard = ExprMgr_and(em_, guard, p);
        }
      }
      // A next(location) equality nested under an OR inside the conjunction is one state-dependent
      // part and not a target, so a disjunct with no other equality ends here.
      if (target == Nil) {
        show_error(d);
        internal("automata_builder_add_single_trans: next value for location in transition is "
                 "not specified!\n");
      }
      Automaton_new_transition(manager_, a_, from, id_of(target), guard);
    }
  }

  AutomataManager_ptr manager_;
  FlatHierarchy_ptr fh_;
  SymbTable_ptr st_;
  // nm_ and em_ are initialised from env_, and members are initialised in declaration order, so
  // env_ must stay declared before them.
  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  ExprMgr_ptr em_;
  node_ptr loc_ = Nil;
  Automaton_ptr a_ = nullptr;
  std::map<std::string, bool> finals_;
  // Maps the printed value of a location to its id in a_.
  std::map<std::string, int> ids_;
};

} // namespace

Automaton_ptr automata_builder_build_from_smv(AutomataManager_ptr manager, FlatHierarchy_ptr fh,
                                              SymbTable_ptr st) {
  return Builder(manager, fh, st).build();
}
