// SEREs to automata, by a post-order walk with an explicit stack (SEREs
// written by users can be long chains): each operator's operands are
// translated first, combined, and then destroyed.
#include "tessel/core/automata/AutomatonSere.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonOps.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <vector>

namespace {

class SereTranslator {
public:
  explicit SereTranslator(AutomataManager_ptr manager)
      : manager_(manager), env_(EnvObject_get_environment(ENV_OBJECT(manager))),
        errors_(TesselEnv_errors(env_)), exprs_(TesselEnv_exprs(env_)) {}

  ~SereTranslator() {
    // Only left over when an error report unwound through the walk.
    for (Automaton_ptr a : values_)
      Automaton_destroy(a);
  }

  Automaton_ptr run(node_ptr sere) {
    todo_.push_back({sere, false});
    while (!todo_.empty()) {
      Item it = todo_.back();
      todo_.pop_back();
      if (it.expanded) {
        combine(it.node);
        continue;
      }
      Automaton_ptr leaf = leaf_of(it.node);
      if (leaf != nullptr) {
        values_.push_back(leaf);
        continue;
      }
      todo_.push_back({it.node, true});
      std::vector<node_ptr> kids = operands(it.node);
      for (auto k = kids.rbegin(); k != kids.rend(); ++k)
        todo_.push_back({*k, false});
    }
    return pop();
  }

private:
  struct Item {
    node_ptr node;
    bool expanded;
  };

  [[noreturn]] void unknown(node_ptr r) {
    automata_error_unknown_sere_operator(errors_, r == Nil ? 0 : node_get_type(r));
  }

  // The automaton of a SERE that needs no translated operand, or null.
  Automaton_ptr leaf_of(node_ptr r) {
    if (r != Nil && node_get_type(r) == FALSEEXP) return Automaton_create_empty(manager_);
    if (r != Nil && node_get_type(r) == TRUEEXP)
      return Automaton_create_from_expr(manager_, ExprMgr_true(exprs_));
    if (psl_node_is_id(r) || PslNode_is_propositional(r))
      return Automaton_create_from_expr(manager_, r);
    if (psl_node_is_serebrackets(r) && PslNode_is_propositional(psl_node_get_left(r)))
      return Automaton_create_from_expr(manager_, psl_node_get_left(r));
    if (psl_node_sere_is_repeated(r)) {
      const int op = psl_node_sere_repeated_get_op(r);
      if (op == PSL_REPEAT_PLUS && psl_node_sere_is_standalone_plus(r)) {
        Automaton_ptr one = Automaton_create_from_expr(manager_, ExprMgr_true(exprs_));
        Automaton_ptr plus = automaton_kleene_plus(manager_, one);
        Automaton_destroy(one);
        return plus;
      }
      if (op == PSL_REPEAT_STAR) {
        if (psl_node_sere_is_star_count(r)) unknown(r);
        if (psl_node_sere_is_standalone_star(r))
          return automaton_create_expr_star(manager_, ExprMgr_true(exprs_));
        node_ptr e = psl_node_sere_repeated_get_expr(r);
        if (PslNode_is_propositional(e)) return automaton_create_expr_star(manager_, e);
      } else if (op != PSL_REPEAT_PLUS) {
        unknown(r);
      }
    }
    return nullptr;
  }

  std::vector<node_ptr> operands(node_ptr r) {
    switch (r == Nil ? 0 : node_get_type(r)) {
    case PSL_SERE:
      return {psl_node_get_left(r)};
    case PSL_SERE_CONCAT:
    case PSL_SERE_FUSION:
      return {psl_node_get_left(r), psl_node_get_right(r)};
    case PSL_SERE_COMPOUND:
      return {psl_node_get_left(psl_node_get_left(r)), psl_node_get_right(psl_node_get_left(r))};
    case PSL_SERE_REPEATED:
      return {psl_node_sere_repeated_get_expr(r)};
    case NOT:
      return {psl_node_get_left(r)};
    default:
      unknown(r);
    }
  }

  // The automaton at values_[i] replaced by its reduction (same language),
  // when it is small enough for the reduction's cost (a simulation relation
  // over its locations); a larger one stays as it is.
  Automaton_ptr reduced_at(std::size_t i) {
    AbstractAutomaton_ptr a = ABSTRACT_AUTOMATON(values_[i]);
    if (AbstractAutomaton_get_location_count(a) > kReduceLocations ||
        AbstractAutomaton_get_transitions_count(a) > kReduceTransitions)
      return values_[i];
    Automaton_ptr r = automaton_nfa_reduction(manager_, values_[i]);
    Automaton_destroy(values_[i]);
    values_[i] = r;
    return r;
  }

  static long long size_of(Automaton_ptr x) {
    AbstractAutomaton_ptr a = ABSTRACT_AUTOMATON(x);
    return static_cast<long long>(AbstractAutomaton_get_location_count(a)) +
           AbstractAutomaton_get_transitions_count(a);
  }

  // The refusal of a product past the bound, told by what was reached:
  // the product itself, or the products it is made of, known to pass the
  // bound before it is made of them.
  [[noreturn]] void refuse(const char* reached, long long n) {
    StreamMgr_print_error(TesselEnv_streams(env_),
                          "The automaton of a SERE conjunction needs more than %lld locations and "
                          "transitions, the most its product may build (%s %lld)\n",
                          kProductLimit, reached, n);
    ErrorMgr_tessel_exit(errors_, 1);
  }

  // A product past the bound is destroyed and refused with a message.
  void bound(Automaton_ptr product) {
    const long long n = size_of(product);
    if (n <= kProductLimit) return;
    Automaton_destroy(product);
    refuse("reached", n);
  }

  // Room for the locations and transitions of the product of x and y (the
  // pairs of their locations, and of their transitions), y taken with one
  // more location and two more transitions when it is followed by any word.
  static long long room(Automaton_ptr x, Automaton_ptr y, bool yExtended) {
    AbstractAutomaton_ptr a = ABSTRACT_AUTOMATON(x);
    AbstractAutomaton_ptr b = ABSTRACT_AUTOMATON(y);
    const long long la = AbstractAutomaton_get_location_count(a);
    const long long ta = AbstractAutomaton_get_transitions_count(a);
    const long long lb = AbstractAutomaton_get_location_count(b) + (yExtended ? 1 : 0);
    const long long tb = AbstractAutomaton_get_transitions_count(b) + (yExtended ? 2 : 0);
    return 2 * la * lb + ta * tb + 2;
  }

  // Building a product costs time in proportion to the pairs of its
  // operands' locations and transitions, most of which the pruning then
  // removes: past kRoomLimit (a product of twice the bound's size would
  // stay within it) the product is refused before it is built.
  void roomFor(Automaton_ptr left, Automaton_ptr right, bool intersection) {
    const long long n =
        intersection ? room(left, right, false) : room(right, left, true) + room(left, right, true);
    if (n <= kRoomLimit) return;
    StreamMgr_print_error(TesselEnv_streams(env_),
                          "The automaton of a SERE conjunction may need more than %lld locations "
                          "and transitions, the most its product may build (its operands' product "
                          "has room for %lld)\n",
                          kProductLimit, n);
    ErrorMgr_tessel_exit(errors_, 1);
  }

  // Each conjunction of the same SERE triples the product or more: the
  // bound lets about ten small operands through.
  static constexpr long long kProductLimit = 1LL << 17;
  static constexpr long long kRoomLimit = 2 * kProductLimit;
  // The reduction compares every pair of locations through their
  // transitions: past these sizes it costs more than the product saves.
  static constexpr int kReduceLocations = 2048;
  static constexpr int kReduceTransitions = 1 << 16;

  Automaton_ptr pop() {
    Automaton_ptr a = values_.back();
    values_.pop_back();
    return a;
  }

  void combine(node_ptr r) {
    const int kind = node_get_type(r);
    if (kind == PSL_SERE) return; // the operand's automaton stands for the braces
    Automaton_ptr result = nullptr;
    if (kind == PSL_SERE_CONCAT || kind == PSL_SERE_FUSION || kind == PSL_SERE_COMPOUND) {
      Automaton_ptr right = pop();
      Automaton_ptr left = pop();
      values_.push_back(left);
      values_.push_back(right);
      if (kind == PSL_SERE_CONCAT) {
        result = automaton_concatenation(manager_, left, right);
      } else if (kind == PSL_SERE_FUSION) {
        result = automaton_fusion(manager_, left, right);
      } else {
        const int op = psl_node_get_op(psl_node_get_left(r));
        if (op == OR) {
          result = automaton_union(manager_, left, right);
        } else if (op == PSL_AMP_AMP || op == AND) {
          // A product multiplies the operands' locations: each operand has
          // its equivalent locations merged first, and the product is
          // bounded.
          left = reduced_at(values_.size() - 2);
          right = reduced_at(values_.size() - 1);
          roomFor(left, right, op == PSL_AMP_AMP);
          long long known = 0;
          result = op == PSL_AMP_AMP
                       ? automaton_intersection(manager_, left, right)
                       : automaton_and_within(manager_, left, right, kProductLimit, &known);
          if (result == nullptr) refuse("the products it is made of have", known);
          bound(result);
        } else {
          unknown(r);
        }
      }
      pop();
      pop();
      Automaton_destroy(left);
      Automaton_destroy(right);
      if (kind == PSL_SERE_COMPOUND && AutomataManager_is_minimize_automaton(manager_)) {
        values_.push_back(result);
        result = reduced_at(values_.size() - 1);
        pop();
      }
    } else {
      Automaton_ptr operand = values_.back();
      if (kind == PSL_SERE_REPEATED)
        result = psl_node_sere_repeated_get_op(r) == PSL_REPEAT_PLUS
                     ? automaton_kleene_plus(manager_, operand)
                     : automaton_kleene_star(manager_, operand);
      else
        result = automaton_complement(manager_, operand);
      pop();
      Automaton_destroy(operand);
    }
    values_.push_back(result);
  }

  AutomataManager_ptr manager_;
  TesselEnv_ptr env_;
  ErrorMgr_ptr errors_;
  ExprMgr_ptr exprs_;
  std::vector<Item> todo_;
  std::vector<Automaton_ptr> values_;
};

} // namespace

Automaton_ptr Automaton_create_from_sere(AutomataManager_ptr manager, node_ptr sere) {
  SereTranslator t(manager);
  return t.run(sere);
}
