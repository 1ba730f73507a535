// The expression manager's simplifying constructors: boolean connectives,
// comparisons, arithmetic on NUMBER nodes and word constants, conditionals,
// sets and ranges, the dispatch by node type (ExprMgr_resolve) and the small
// numeric helpers. Each constructor tries its rules in a fixed order and
// builds the node through the node manager when none applies. The recursive
// simplifier and the syntactic classifier are in ExprMgr_simplify.cpp, the
// word constructors in ExprMgr_word.cpp, the timed operations in
// ExprMgr_timed.cpp.
#include "tessel/core/compile/ExprMgrPrivate.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

using namespace expr_mgr;

// Builds expression nodes that are already simplified: a constructor inspects its finished
// operands, folds constants, applies identities, and calls make when no rule decides. Operands are
// compared by pointer, so the rules for equal operands rely on nodes being shared through the node
// manager; an unshared duplicate merely misses a rule. The constructors feed each other,
// implication through negation and disjunction, conditionals through all three connectives, and
// ExprMgr_resolve picks one by node type when a node is rebuilt from new children. In the rules
// here a null symbol table means that those needing types or named constants are skipped.
ExprMgr::ExprMgr(TesselEnv_ptr env)
    : EnvObject(env), nodes(TesselEnv_nodes(env)), errors(TesselEnv_errors(env)),
      words(TesselEnv_words(env)) {
  // The truth nodes are looked up once and handed out by the rules, so folded results can be
  // compared by pointer.
  true_node = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
  false_node = NodeMgr_find_node(nodes, FALSEEXP, Nil, Nil);
  // The range is the two-element list FALSE, TRUE. ExprMgr_is_boolean_range recognises it by
  // pointer alone, which works for a list obtained from the same node manager.
  boolean_range =
      NodeMgr_find_node(nodes, CONS, false_node, NodeMgr_find_node(nodes, CONS, true_node, Nil));
}

namespace expr_mgr {

SymbType_ptr type_of(SymbTable_ptr st, node_ptr e) {
  // The Nil context means that names in the expression are looked up as they stand, without an
  // enclosing module instance.
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
}

bool is_symbol_constant(SymbTable_ptr st, node_ptr e) {
  return SymbTable_is_symbol_constant(st, e);
}

} // namespace expr_mgr

namespace {

// Integer constant arithmetic is exact: two NUMBERs are combined in 64 bits,
// where no operation on 32-bit operands overflows, and any operand past 32
// bits (NUMBER_BIG) in GMP; a result past 32 bits is a NUMBER_BIG.
node_ptr integer(ExprMgr_ptr self, std::int64_t v) {
  // The bounds decide the node type: 2147483647 stays a NUMBER, while 2147483648 becomes a big
  // integer. Keeping small values out of the big form matters because equal constants are also
  // recognised by pointer.
  if (v >= INT_MIN && v <= INT_MAX) return ExprMgr_number(self, static_cast<int>(v));
  return NodeMgr_find_integer(self->nodes, mpz_class(static_cast<long>(v)));
}

node_ptr integer(ExprMgr_ptr self, const mpz_class& v) {
  return NodeMgr_find_integer(self->nodes, v);
}

// Whether both are integer constants, at least one of them past 32 bits; their
// values then in *x and *y.
bool big_integers(node_ptr a, node_ptr b, mpz_class* x, mpz_class* y) {
  // Two plain NUMBERs answer false on purpose, since callers handle them in 64 bits first. One big
  // constant beside a symbolic operand is false as well, and then x and y must not be used.
  if (!(Node_is_big_integer(a) || Node_is_big_integer(b))) return false;
  return Node_is_integer_constant(a) && Node_is_integer_constant(b) && Node_integer_value(a, x) &&
         Node_integer_value(b, y);
}

// The comparison of two integer constants (-1, 0, 1), when both are; else
// nullopt.
std::optional<int> compare_integers(node_ptr a, node_ptr b) {
  // Two small constants are compared without GMP. Callers test whether the optional holds a value,
  // not the value itself, so a result of 0 for equal constants still counts as decided.
  if (is_number(a) && is_number(b))
    return number_value(a) < number_value(b) ? -1 : number_value(a) > number_value(b) ? 1 : 0;
  mpz_class x, y;
  if (!big_integers(a, b, &x, &y)) return std::nullopt;
  return cmp(x, y) < 0 ? -1 : cmp(x, y) > 0 ? 1 : 0;
}

bool is_zero(node_ptr e) {
  // Accepts the integer 0 and a zero word of either signedness and any width, so one test serves
  // the neutral element of addition for both kinds.
  return (is_number(e) && number_value(e) == 0) ||
         (is_word_constant(e) && WordNumber_is_zero(word_value(e)));
}

bool is_unsigned_word_zero(node_ptr e) {
  return is_unsigned_word_constant(e) && WordNumber_is_zero(word_value(e));
}

// Whether e is a word constant holding the largest value of its kind and
// width.
bool is_word_max(ExprMgr_ptr self, node_ptr e) {
  if (!is_word_constant(e)) return false;
  WordNumber_ptr w = word_value(e);
  const int width = WordNumber_get_width(w);
  // The maximum depends on signedness: at width 4 it is 15 unsigned and 7 signed. The final
  // pointer comparison relies on the word manager sharing one object per value and width.
  WordNumber_ptr max = is_unsigned_word_constant(e)
                           ? WordNumberMgr_max_unsigned_value(self->words, width)
                           : WordNumberMgr_max_signed_value(self->words, width);
  return w == max;
}

bool is_not_of(node_ptr a, node_ptr b) {
  // Looks one level deep and compares by pointer, so it finds !x beside x but not two expressions
  // that are merely equivalent to each other's negation.
  return node_get_type(a) == NOT && car(a) == b;
}

bool is_boolean_typed(SymbTable_ptr st, node_ptr e) {
  return SymbType_is_boolean(type_of(st, e));
}

bool is_set_typed(SymbTable_ptr st, node_ptr e) {
  return SymbType_is_set(type_of(st, e));
}

// Whether the set a union (or a range) denotes has exactly one member, the
// members counted as Set_MakeFromUnion lists them; the member through
// *member. The operands are visited breadth first and the visit stops at a
// second distinct member: a union chain built a level at a time is answered
// after a few nodes, not after a walk over every level below.
bool sole_member(NodeMgr_ptr nodes, node_ptr e, node_ptr* member) {
  // The queue grows while it is read, so it is indexed rather than iterated. The caller may use
  // *member only on a true answer, because it can already be written when a second member ends the
  // visit.
  std::vector<node_ptr> queue{e};
  bool found = false;
  for (std::size_t k = 0; k < queue.size(); ++k) {
    node_ptr n = queue[k];
    node_ptr m = n;
    if (n != Nil && node_get_type(n) == UNION) {
      queue.push_back(car(n));
      queue.push_back(cdr(n));
      continue;
    }
    if (n != Nil && node_get_type(n) == TWODOTS && car(n) != Nil && cdr(n) != Nil &&
        node_get_type(car(n)) == NUMBER && node_get_type(cdr(n)) == NUMBER) {
      const std::int64_t low = node_get_int(car(n));
      const std::int64_t high = node_get_int(cdr(n));
      // An empty range such as 5..4 adds no member, so a union of empty ranges ends with found
      // still false and is not reduced.
      if (low > high) continue;
      if (low < high) return false;
      // A range such as 5..5 is turned into the NUMBER 5, so that it compares equal to a plain 5
      // elsewhere in the union instead of counting as a second member.
      m = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(low), Nil);
    }
    if (found && m != *member) return false;
    *member = m;
    found = true;
  }
  return found;
}

// Whether every member of the set is a constant of the table.
bool all_symbol_constants(SymbTable_ptr st, Set_t set) {
  // An empty set passes, since no member fails the test.
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (!is_symbol_constant(st, Set_GetMember(set, it))) return false;
  }
  return true;
}

// The cases in which next and attime leave their operand alone.
bool is_time_independent(ExprMgr_ptr self, node_ptr a, SymbTable_ptr st) {
  switch (node_get_type(a)) {
  case TRUEEXP:
  case FALSEEXP:
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return true;
  case TWODOTS:
    // A range with symbolic bounds is treated as depending on time, and the question is settled
    // here without consulting the symbol table.
    return is_number(car(a)) && is_number(cdr(a));
  default:
    break;
  }
  // Without a table a named constant cannot be told from a variable, so the cautious answer is to
  // keep the time operator.
  if (st == nullptr) return false;
  if (is_symbol_constant(st, a)) return true;
  if (node_get_type(a) == UNION) {
    // The members are tested one by one through a temporary set, which is released before either
    // answer is returned.
    Set_t set = Set_MakeFromUnion(self->nodes, a);
    const bool all = all_symbol_constants(st, set);
    Set_ReleaseSet(set);
    return all;
  }
  return false;
}

} // namespace

ExprMgr_ptr ExprMgr_create(TesselEnv_ptr env) {
  return new ExprMgr(env);
}

void ExprMgr_destroy(ExprMgr_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self) {
  return self->nodes;
}

node_ptr ExprMgr_true(ExprMgr_ptr self) {
  return self->true_node;
}

node_ptr ExprMgr_false(ExprMgr_ptr self) {
  return self->false_node;
}

bool ExprMgr_is_true(ExprMgr_ptr self, node_ptr e) {
  // The type test catches a TRUE node that did not come from this manager, which the pointer test
  // alone would miss.
  return e == self->true_node || node_get_type(e) == TRUEEXP;
}

bool ExprMgr_is_false(ExprMgr_ptr self, node_ptr e) {
  return e == self->false_node || node_get_type(e) == FALSEEXP;
}

node_ptr ExprMgr_boolean_range(ExprMgr_ptr self) {
  return self->boolean_range;
}

bool ExprMgr_is_boolean_range(ExprMgr_ptr self, node_ptr e) {
  return e == self->boolean_range;
}

node_ptr ExprMgr_number(ExprMgr_ptr self, int n) {
  return make(self, NUMBER, NODE_FROM_INT(n), Nil);
}

bool ExprMgr_is_number(ExprMgr_ptr, node_ptr e, int n) {
  return is_number(e) && number_value(e) == n;
}

node_ptr ExprMgr_word_max_value(ExprMgr_ptr self, int width, int type) {
  if (type == NUMBER_SIGNED_WORD)
    return make_word(self, type, WordNumberMgr_max_signed_value(self->words, width));
  if (type == NUMBER_UNSIGNED_WORD)
    return make_word(self, type, WordNumberMgr_max_unsigned_value(self->words, width));
  // A type that is neither of the two word types gives Nil, so a caller passing another type has
  // to expect it.
  return Nil;
}

// ---- Boolean connectives ---------------------------------------------------

namespace {

// Whether a rule decides the conjunction of a and b (the answer then in
// *r, possibly null); if none does, the answer is the node AND(a, b).
bool and_decided(ExprMgr_ptr self, node_ptr a, node_ptr b, node_ptr* r) {
  // Nil stands for a missing conjunct and behaves like TRUE. TRUE with Nil therefore answers Nil,
  // which is why the verdict travels in the return value and not in *r. The Nil tests come first
  // because the later tests look inside the operands.
  if (a == Nil && b == Nil) {
    *r = self->true_node;
  } else if (a == Nil || ExprMgr_is_true(self, a)) {
    *r = b;
  } else if (b == Nil || ExprMgr_is_true(self, b)) {
    *r = a;
  } else if (ExprMgr_is_false(self, a) || a == b) {
    *r = a;
  } else if (ExprMgr_is_false(self, b)) {
    *r = b;
  } else if (same_kind_words(a, b)) {
    *r = make_word(self, node_get_type(a),
                   WordNumberMgr_and(self->words, word_value(a), word_value(b)));
  } else {
    // Nothing is built here, so ExprMgr_and and ExprMgr_and_rebuilt can each choose how to obtain
    // the AND node.
    return false;
  }
  return true;
}

} // namespace

node_ptr ExprMgr_and(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  node_ptr decided = Nil;
  return and_decided(self, a, b, &decided) ? decided : make(self, AND, a, b);
}

node_ptr ExprMgr_and_rebuilt(ExprMgr_ptr self, node_ptr e, node_ptr a, node_ptr b) {
  node_ptr decided = Nil;
  if (and_decided(self, a, b, &decided)) return decided;
  // When rebuilding left both conjuncts unchanged, the existing node e is looked up instead of
  // making a new one. The operands must match in the same order; a swapped pair takes the ordinary
  // path below.
  if (node_get_type(e) == AND && car(e) == a && cdr(e) == b)
    return NodeMgr_find_atom(self->nodes, e);
  return make(self, AND, a, b);
}

node_ptr ExprMgr_and_nil(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // Nil is dropped before ExprMgr_and sees it, so TRUE with Nil gives TRUE here, where ExprMgr_and
  // would give Nil. Two missing conjuncts give TRUE, the neutral element.
  if (a != Nil && b != Nil) return ExprMgr_and(self, a, b);
  if (a != Nil) return a;
  if (b != Nil) return b;
  return self->true_node;
}

node_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list, SymbTable_ptr st) {
  if (list == Nil) return self->true_node;
  // Something that is not a list is treated as a single expression and passed through the
  // dispatcher, which may simplify it from its direct children.
  if (node_get_type(list) != CONS && node_get_type(list) != AND)
    return ExprMgr_resolve(self, st, node_get_type(list), car(list), cdr(list));
  // Walk the spine first, then conjoin from the end, so long lists take no
  // stack.
  std::vector<node_ptr> heads;
  // Only the right-hand spine is taken apart; a conjunction found in a head stays one conjunct and
  // is not resolved again.
  node_ptr rest = list;
  while (rest != Nil && (node_get_type(rest) == CONS || node_get_type(rest) == AND)) {
    heads.push_back(car(rest));
    rest = cdr(rest);
  }
  // This call goes one level deep, because rest is now Nil or neither CONS nor AND and is settled
  // by the first two tests.
  node_ptr r = ExprMgr_and_from_list(self, rest, st);
  // For the list a, b, c the result starts as TRUE and becomes c, then b & c, then a & (b & c),
  // which keeps the original order. Nil heads are passed over.
  for (auto it = heads.rbegin(); it != heads.rend(); ++it) {
    node_ptr h = *it;
    if (h != Nil && r != Nil)
      r = ExprMgr_and(self, h, r);
    else if (h != Nil)
      r = h;
    else if (r == Nil)
      r = self->true_node;
  }
  return r;
}

node_ptr ExprMgr_or(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // The constants are settled before the structural rules, so those below see no truth value as a
  // whole operand.
  if (ExprMgr_is_true(self, a)) return a;
  if (ExprMgr_is_true(self, b)) return b;
  if (ExprMgr_is_false(self, a)) return b;
  if (ExprMgr_is_false(self, b)) return a;
  if (a == b) return a;
  // (x & y) | (x & !y) in any arrangement of the conjuncts: x.
  if (node_get_type(a) == AND && node_get_type(b) == AND) {
    // For (p & q) | (!q & p) the shared conjunct is found at i = 0, j = 1; the remaining ones are
    // q and !q, so the answer is p. All four pairings are tried because conjunct order is not
    // normalised.
    const node_ptr ac[2] = {car(a), cdr(a)};
    const node_ptr bc[2] = {car(b), cdr(b)};
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        if (ac[i] != bc[j]) continue;
        node_ptr p = ac[1 - i];
        node_ptr q = bc[1 - j];
        if (is_not_of(q, p) || is_not_of(p, q)) return ac[i];
      }
    }
  }
  if (same_kind_words(a, b))
    return make_word(self, node_get_type(a),
                     WordNumberMgr_or(self->words, word_value(a), word_value(b)));
  return make(self, OR, a, b);
}

node_ptr ExprMgr_or_nil(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // A missing disjunct is ignored, and two missing ones give FALSE, the neutral element of
  // disjunction, where ExprMgr_and_nil gives TRUE.
  if (a != Nil && b != Nil) return ExprMgr_or(self, a, b);
  if (a != Nil) return a;
  if (b != Nil) return b;
  return self->false_node;
}

node_ptr ExprMgr_not(ExprMgr_ptr self, node_ptr a) {
  if (ExprMgr_is_true(self, a)) return self->false_node;
  if (ExprMgr_is_false(self, a)) return self->true_node;
  // Double negation is removed on construction, so a NOT built here does not sit directly on
  // another NOT. Rules using is_not_of depend on this one-level form.
  if (node_get_type(a) == NOT) return car(a);
  if (is_word_constant(a))
    return make_word(self, node_get_type(a), WordNumberMgr_not(self->words, word_value(a)));
  return make(self, NOT, a, Nil);
}

node_ptr ExprMgr_xor(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // A truth value either negates the other operand or disappears. Equal operands are not folded,
  // because without a type the answer could be FALSE or a zero word.
  if (ExprMgr_is_true(self, a)) return ExprMgr_not(self, b);
  if (ExprMgr_is_true(self, b)) return ExprMgr_not(self, a);
  if (ExprMgr_is_false(self, a)) return b;
  if (ExprMgr_is_false(self, b)) return a;
  if (same_kind_words(a, b))
    return make_word(self, node_get_type(a),
                     WordNumberMgr_xor(self->words, word_value(a), word_value(b)));
  return make(self, XOR, a, b);
}

namespace {

// The rules shared by xnor and iff; null when none applies.
node_ptr xnor_iff_rules(ExprMgr_ptr self, node_ptr a, node_ptr b, bool iff) {
  if (ExprMgr_is_true(self, a)) return b;
  if (ExprMgr_is_true(self, b)) return a;
  if (ExprMgr_is_false(self, a)) return ExprMgr_not(self, b);
  if (ExprMgr_is_false(self, b)) return ExprMgr_not(self, a);
  // Truth values are dealt with by now, so this folds two word constants bit by bit. The iff flag
  // does no more than choose the word operation; the rules above are the same for both operators.
  if (same_kind_words(a, b)) {
    WordNumber_ptr r = iff ? WordNumberMgr_iff(self->words, word_value(a), word_value(b))
                           : WordNumberMgr_xnor(self->words, word_value(a), word_value(b));
    return make_word(self, node_get_type(a), r);
  }
  return Nil;
}

} // namespace

node_ptr ExprMgr_xnor(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  node_ptr r = xnor_iff_rules(self, a, b, false);
  return r != Nil ? r : make(self, XNOR, a, b);
}

node_ptr ExprMgr_iff(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  node_ptr r = xnor_iff_rules(self, a, b, true);
  return r != Nil ? r : make(self, IFF, a, b);
}

node_ptr ExprMgr_simplify_iff(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b) {
  // The constant rules run first, so the type checker is consulted only for operands they leave
  // undecided.
  node_ptr r = xnor_iff_rules(self, a, b, true);
  if (r != Nil) return r;
  // With no table the type of a is unknown, and an IFF of a node with itself is built as it is.
  if (st != nullptr) {
    SymbType_ptr ta = type_of(st, a);
    (void)type_of(st, b);
    // A bitwise iff of a word with itself is a word, not the boolean TRUE.
    if (a == b && !SymbType_is_word(ta)) return self->true_node;
  }
  return make(self, IFF, a, b);
}

node_ptr ExprMgr_implies(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (ExprMgr_is_true(self, a)) return b;
  if (ExprMgr_is_false(self, a)) return self->true_node;
  if (ExprMgr_is_true(self, b)) return self->true_node;
  if (ExprMgr_is_false(self, b)) return ExprMgr_not(self, a);
  // Both patterns reduce to the consequent: !b -> b is b, and a -> !a is !a, which is b itself.
  // They come before the final step, which would otherwise build a disjunction of two equal or
  // complementary parts.
  if (is_not_of(a, b)) return b;
  if (is_not_of(b, a)) return b;
  if (same_kind_words(a, b))
    return make_word(self, node_get_type(a),
                     WordNumberMgr_implies(self->words, word_value(a), word_value(b)));
  // No IMPLIES node is created; the operator survives as !a | b, so ExprMgr_or gets a chance to
  // simplify it further.
  return ExprMgr_or(self, ExprMgr_not(self, a), b);
}

node_ptr ExprMgr_ite(ExprMgr_ptr self, node_ptr c, node_ptr t, node_ptr e, SymbTable_ptr st) {
  for (;;) {
    // A constant condition or equal branches settle the result before any type is asked for, and
    // the untaken branch is dropped without being examined.
    if (ExprMgr_is_true(self, c)) return t;
    if (ExprMgr_is_false(self, c)) return e;
    if (t == e) return t;

    // With TRUE and FALSE as branches the conditional is the condition itself, or its negation
    // when they are swapped.
    if (ExprMgr_is_true(self, t) && ExprMgr_is_false(self, e)) return c;
    if (ExprMgr_is_false(self, t) && ExprMgr_is_true(self, e)) return ExprMgr_not(self, c);

    if (ExprMgr_is_false(self, t)) {
      // A FAILURE in the else-part is taken as a case that should not occur: c ? FALSE : FAILURE
      // becomes !c. The warning is issued because the failure node disappears from the result.
      if (node_get_type(e) == FAILURE) {
        ErrorMgr_warning_failure_node(self->errors, e);
        return ExprMgr_not(self, c);
      }
      // The rewrite into a connective needs to know that the other branch is not a set, since a
      // choice among values must stay a conditional. Without a table it is therefore not tried.
      if (st != nullptr && !is_set_typed(st, e)) return ExprMgr_and(self, ExprMgr_not(self, c), e);
    }
    if (ExprMgr_is_true(self, t)) {
      if (node_get_type(e) == FAILURE) {
        ErrorMgr_warning_failure_node(self->errors, e);
        return c;
      }
      if (st != nullptr && !is_set_typed(st, e)) return ExprMgr_or(self, c, e);
    }

    if (st != nullptr && ExprMgr_is_false(self, e) && !is_set_typed(st, t))
      return ExprMgr_and(self, c, t);
    if (st != nullptr && ExprMgr_is_true(self, e) && !is_set_typed(st, t))
      return ExprMgr_or(self, ExprMgr_not(self, c), t);

    // Merge with the else-part's first branch when it yields the same value.
    if ((node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE) && cdr(car(e)) == t) {
      // c1 ? v : (c2 ? v : e2) turns into (c1 | c2) ? v : e2. The loop starts again with the
      // shorter else-part, so a chain of equal branches collapses in one call, and it ends because
      // e gets smaller at each turn.
      c = ExprMgr_or(self, c, car(car(e)));
      e = cdr(e);
      if (c == self->true_node) return t;
      continue;
    }
    break;
  }
  // Inside the then-part the condition is known to hold, so c ? (c ? x : y) : e needs only x
  // there.
  if ((node_get_type(t) == CASE || node_get_type(t) == IFTHENELSE) && car(car(t)) == c)
    t = cdr(car(t));
  // The condition and value sit together in a COLON node on the left and the else-part on the
  // right; the car and cdr chains above and in ExprMgr_resolve read this layout.
  return make(self, CASE, make(self, COLON, c, t), e);
}

// ---- Equality and order ------------------------------------------------------

namespace {

// The rules shared by equal (polarity true) and notequal (false); null when
// none applies.
node_ptr equality_rules(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st, bool eq) {
  // Swapping the two answers lets one set of rules serve both operators: for 3 and 5, equality
  // returns no = FALSE and inequality returns no = TRUE.
  node_ptr yes = eq ? self->true_node : self->false_node;
  node_ptr no = eq ? self->false_node : self->true_node;
  if (a == b) return yes;
  const bool at = ExprMgr_is_true(self, a), af = ExprMgr_is_false(self, a);
  const bool bt = ExprMgr_is_true(self, b), bf = ExprMgr_is_false(self, b);
  if (at && bt) return yes;
  if (at && bf) return no;
  if (af && bf) return yes;
  if (af && bt) return no;
  // An expression never equals its own negation, whatever its value, and for words each bit
  // differs.
  if (is_not_of(a, b) || is_not_of(b, a)) return no;
  if (const auto c = compare_integers(a, b)) return *c == 0 ? yes : no;
  if (is_word_constant(a) && is_word_constant(b))
    return WordNumber_equal(word_value(a), word_value(b)) ? yes : no;
  if (st != nullptr) {
    // Two constants of the table are different values here because the same node was already
    // caught by the pointer test at the top. Moving that test below this line would make a
    // constant unequal to itself.
    if (is_symbol_constant(st, a) && is_symbol_constant(st, b)) return no;
    // Comparing a boolean with a truth value.
    if (at && is_boolean_typed(st, b)) return eq ? b : ExprMgr_not(self, b);
    // Comparing with a truth value yields the boolean itself or its negation: x = TRUE is x and x
    // != TRUE is !x. The type test keeps operands that are not boolean out of this rewrite.
    if (bt && is_boolean_typed(st, a)) return eq ? a : ExprMgr_not(self, a);
    if (af && is_boolean_typed(st, b)) return eq ? ExprMgr_not(self, b) : b;
    if (bf && is_boolean_typed(st, a)) return eq ? ExprMgr_not(self, a) : a;
  }
  // Nil reports that no rule applied, and the two callers then build the node for their own
  // operator.
  return Nil;
}

node_ptr truth(ExprMgr_ptr self, bool v) {
  return v ? self->true_node : self->false_node;
}

} // namespace

node_ptr ExprMgr_equal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  node_ptr r = equality_rules(self, a, b, st, true);
  return r != Nil ? r : make(self, EQUAL, a, b);
}

node_ptr ExprMgr_notequal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  node_ptr r = equality_rules(self, a, b, st, false);
  return r != Nil ? r : make(self, NOTEQUAL, a, b);
}

node_ptr ExprMgr_lt(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (a == b) return self->false_node;
  if (const auto c = compare_integers(a, b)) return truth(self, *c < 0);
  // With no word constant on either side the bound rules below cannot apply, so the node is built
  // at once.
  if (!is_word_constant(a) && !is_word_constant(b)) return make(self, LT, a, b);
  if (is_word_constant(a) && is_word_constant(b)) {
    // The signedness is taken from a alone, so both words have to be of the same kind.
    return truth(self, is_unsigned_word_constant(a)
                           ? WordNumber_unsigned_less(word_value(a), word_value(b))
                           : WordNumber_signed_less(word_value(a), word_value(b)));
  }
  // Nothing lies below unsigned zero or above the largest word. At width 4, x < 0 unsigned and 15
  // < x are FALSE, as is 7 < x for signed words.
  if (is_unsigned_word_zero(b)) return self->false_node;
  if (is_word_max(self, a)) return self->false_node;
  return make(self, LT, a, b);
}

node_ptr ExprMgr_simplify_lt(ExprMgr_ptr self, SymbTable_ptr, node_ptr a, node_ptr b) {
  return ExprMgr_lt(self, a, b);
}

node_ptr ExprMgr_le(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  if (a == b) return self->true_node;
  if (const auto c = compare_integers(a, b)) return truth(self, *c <= 0);
  if (!is_word_constant(a) && !is_word_constant(b)) return make(self, LE, a, b);
  if (is_word_constant(a) && is_word_constant(b)) {
    return truth(self, is_unsigned_word_constant(a)
                           ? WordNumber_unsigned_less_or_equal(word_value(a), word_value(b))
                           : WordNumber_signed_less_or_equal(word_value(a), word_value(b)));
  }
  // No unsigned word is below zero, so x <= 0 can hold only when x = 0; the equality rules may
  // then simplify further. The next two rules cover a smallest left side and a largest right side,
  // both TRUE.
  if (is_unsigned_word_zero(b)) return ExprMgr_equal(self, a, b, st);
  if (is_unsigned_word_zero(a)) return self->true_node;
  if (is_word_max(self, b)) return self->true_node;
  return make(self, LE, a, b);
}

node_ptr ExprMgr_gt(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (a == b) return self->false_node;
  if (const auto c = compare_integers(a, b)) return truth(self, *c > 0);
  if (!is_word_constant(a) && !is_word_constant(b)) return make(self, GT, a, b);
  if (is_word_constant(a) && is_word_constant(b)) {
    return truth(self, is_unsigned_word_constant(a)
                           ? WordNumber_unsigned_greater(word_value(a), word_value(b))
                           : WordNumber_signed_greater(word_value(a), word_value(b)));
  }
  // The mirror of the bounds in ExprMgr_lt: unsigned zero exceeds nothing, and nothing exceeds the
  // largest word of its kind and width.
  if (is_unsigned_word_zero(a)) return self->false_node;
  if (is_word_max(self, b)) return self->false_node;
  return make(self, GT, a, b);
}

node_ptr ExprMgr_simplify_gt(ExprMgr_ptr self, SymbTable_ptr, node_ptr a, node_ptr b) {
  return ExprMgr_gt(self, a, b);
}

node_ptr ExprMgr_ge(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  if (a == b) return self->true_node;
  if (const auto c = compare_integers(a, b)) return truth(self, *c >= 0);
  if (!is_word_constant(a) && !is_word_constant(b)) return make(self, GE, a, b);
  if (is_word_constant(a) && is_word_constant(b)) {
    return truth(self, is_unsigned_word_constant(a)
                           ? WordNumber_unsigned_greater_or_equal(word_value(a), word_value(b))
                           : WordNumber_signed_greater_or_equal(word_value(a), word_value(b)));
  }
  // The mirror of ExprMgr_le: 0 >= x on unsigned words means x = 0, while x >= 0 and a largest
  // left side are TRUE.
  if (is_unsigned_word_zero(a)) return ExprMgr_equal(self, a, b, st);
  if (is_unsigned_word_zero(b)) return self->true_node;
  if (is_word_max(self, a)) return self->true_node;
  return make(self, GE, a, b);
}

node_ptr ExprMgr_max(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  if (a == Nil) return b;
  if (b == Nil) return a;
  // Constants fold on the way: for 3 and 5 the comparison gives FALSE and ExprMgr_ite returns 5.
  // Symbolic operands leave a conditional, and on a tie a is chosen.
  return ExprMgr_ite(self, ExprMgr_ge(self, a, b, st), a, b, st);
}

// ---- Arithmetic ----------------------------------------------------------------

node_ptr ExprMgr_plus(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  mpz_class x, y;
  // Widening before the addition is what keeps it exact: 2147483647 + 1 is computed as 2147483648
  // and becomes a big integer.
  if (is_number(a) && is_number(b))
    return integer(self, std::int64_t{number_value(a)} + std::int64_t{number_value(b)});
  if (big_integers(a, b, &x, &y)) return integer(self, mpz_class(x + y));
  if (same_kind_words(a, b))
    return make_word(self, node_get_type(a),
                     WordNumberMgr_plus(self->words, word_value(a), word_value(b)));
  // Reached when the operands were not both constants of one kind, so a zero on one side can be
  // dropped and the other returned unchanged.
  if (is_zero(a)) return b;
  if (is_zero(b)) return a;
  return make(self, PLUS, a, b);
}

node_ptr ExprMgr_minus(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  mpz_class x, y;
  if (is_number(a) && is_number(b))
    return integer(self, std::int64_t{number_value(a)} - std::int64_t{number_value(b)});
  if (big_integers(a, b, &x, &y)) return integer(self, mpz_class(x - y));
  if (same_kind_words(a, b))
    return make_word(self, node_get_type(a),
                     WordNumberMgr_minus(self->words, word_value(a), word_value(b)));
  // 0 - b is passed on as a negation, which can remove a minus sign already on b; b - 0 is simply
  // b.
  if (is_zero(a)) return ExprMgr_unary_minus(self, b);
  if (is_zero(b)) return a;
  return make(self, MINUS, a, b);
}

node_ptr ExprMgr_unary_minus(ExprMgr_ptr self, node_ptr a) {
  if (is_word_constant(a))
    return make_word(self, node_get_type(a), WordNumberMgr_unary_minus(self->words, word_value(a)));
  if (node_get_type(a) == UMINUS) return car(a);
  // Negating in 64 bits matters at the lower bound: -(-2147483648) is 2147483648, which no int
  // holds.
  if (is_number(a)) return integer(self, -std::int64_t{number_value(a)});
  mpz_class x;
  if (Node_is_big_integer(a) && Node_integer_value(a, &x)) return integer(self, mpz_class(-x));
  return make(self, UMINUS, a, Nil);
}

node_ptr ExprMgr_times(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  mpz_class x, y;
  if (is_number(a) && is_number(b))
    return integer(self, std::int64_t{number_value(a)} * std::int64_t{number_value(b)});
  if (big_integers(a, b, &x, &y)) return integer(self, mpz_class(x * y));
  if (same_kind_words(a, b))
    return make_word(self, node_get_type(a),
                     WordNumberMgr_times(self->words, word_value(a), word_value(b)));
  // An integer zero gives the NUMBER 0, whereas a zero word below is returned itself so that its
  // width and signedness are kept.
  if (ExprMgr_is_number(self, a, 0) || ExprMgr_is_number(self, b, 0))
    return ExprMgr_number(self, 0);
  if (is_word_constant(a) && WordNumber_is_zero(word_value(a))) return a;
  if (is_word_constant(b) && WordNumber_is_zero(word_value(b))) return b;
  if (ExprMgr_is_number(self, b, 1)) return a;
  if (ExprMgr_is_number(self, a, 1)) return b;
  return make(self, TIMES, a, b);
}

namespace {

// Division or remainder of two same-kind word constants; a zero divisor is
// a fatal error.
node_ptr word_divide(ExprMgr_ptr self, node_ptr a, node_ptr b, bool remainder) {
  // The error call does not come back, so the divisions below run with a nonzero divisor. The kind
  // of the result and the choice of signed operation both come from a.
  if (WordNumber_is_zero(word_value(b))) ErrorMgr_error_div_by_zero(self->errors, b);
  WordNumber_ptr r;
  if (is_unsigned_word_constant(a)) {
    r = remainder ? WordNumberMgr_unsigned_mod(self->words, word_value(a), word_value(b))
                  : WordNumberMgr_unsigned_divide(self->words, word_value(a), word_value(b));
  } else {
    r = remainder ? WordNumberMgr_signed_mod(self->words, word_value(a), word_value(b))
                  : WordNumberMgr_signed_divide(self->words, word_value(a), word_value(b));
  }
  return make_word(self, node_get_type(a), r);
}

} // namespace

// Whether "/" and "mod" on constants are floored, as the model's expressions
// compute them with the option use_ansi_c_div_op unset (-old_div_op).
static bool floored_division(ExprMgr_ptr self) {
  // Flooring shows on negative operands: -7 / 2 is -4 with remainder 1 when floored, and -3 with
  // remainder -1 in the C manner. Quotient and remainder have to use the same setting to fit
  // together.
  return !opt_use_ansi_c_div_op(OptsHandler_get_instance(self->environment));
}

node_ptr ExprMgr_divide(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  mpz_class x, y;
  if (is_number(a) && is_number(b)) {
    const std::int64_t m = number_value(b);
    if (m != 0) {
      std::int64_t q, r;
      // The 64-bit quotient covers the one case that leaves the int range: -2147483648 / -1 is
      // 2147483648 and becomes a big integer.
      Integer_divide(std::int64_t{number_value(a)}, m, floored_division(self), &q, &r);
      return integer(self, q);
    }
    // Integer division by zero is reported and kept as a node, so building the expression does not
    // stop the program.
    ErrorMgr_warning_msg(self->errors, "There is a division by 0");
    return make(self, DIVIDE, a, b);
  }
  // As for two NUMBERs; a NUMBER_BIG divisor is not 0.
  if (big_integers(a, b, &x, &y)) {
    mpz_class q, r;
    Integer_divide(x, y, floored_division(self), &q, &r);
    return integer(self, q);
  }
  // Unlike integers, two word constants with a zero divisor end in an error instead of an unfolded
  // node.
  if (same_kind_words(a, b)) return word_divide(self, a, b, false);
  if (ExprMgr_is_number(self, b, 1)) return a;
  if (ExprMgr_is_number(self, a, 0)) return ExprMgr_number(self, 0);
  return make(self, DIVIDE, a, b);
}

node_ptr ExprMgr_mod(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  mpz_class x, y;
  if (is_number(a) && is_number(b)) {
    const std::int64_t m = number_value(b);
    // As for a division: the remainder by zero is a failure only where it
    // is evaluated (a rebuilt case branch that is never taken holds one).
    if (m != 0) {
      std::int64_t q, r;
      // Both results are computed together under the same rounding rule as in ExprMgr_divide, and
      // the remainder is kept: -7 mod 2 is 1 when floored.
      Integer_divide(std::int64_t{number_value(a)}, m, floored_division(self), &q, &r);
      return integer(self, r);
    }
    ErrorMgr_warning_msg(self->errors, "There is a division by 0");
    return make(self, MOD, a, b);
  }
  // As for two NUMBERs.
  if (big_integers(a, b, &x, &y)) {
    mpz_class q, r;
    Integer_divide(x, y, floored_division(self), &q, &r);
    return integer(self, r);
  }
  if (same_kind_words(a, b)) return word_divide(self, a, b, true);
  return make(self, MOD, a, b);
}

node_ptr ExprMgr_cast_toint(ExprMgr_ptr self, node_ptr a) {
  if (Node_is_integer_constant(a) || node_get_type(a) == INTEGER) return a;
  return make(self, CAST_TOINT, a, Nil);
}

node_ptr ExprMgr_floor(ExprMgr_ptr self, node_ptr a) {
  if (Node_is_integer_constant(a) || node_get_type(a) == INTEGER) return a;
  return make(self, FLOOR, a, Nil);
}

node_ptr ExprMgr_simplify_floor(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a) {
  // The type lets a symbolic integer expression pass through without a FLOOR node; with no table,
  // ExprMgr_floor recognises just integer constants and the INTEGER type node.
  if (st != nullptr) {
    SymbType_ptr t = type_of(st, a);
    if (t != nullptr && (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t))) return a;
  }
  return ExprMgr_floor(self, a);
}

// ---- Time, sets and ranges -------------------------------------------------------

node_ptr ExprMgr_next(ExprMgr_ptr self, node_ptr a, SymbTable_ptr st) {
  // A constant has the same value at every step, so the operator is dropped instead of wrapping
  // it.
  if (is_time_independent(self, a, st)) return a;
  return make(self, NEXT, a, Nil);
}

node_ptr ExprMgr_attime(ExprMgr_ptr self, node_ptr a, int time, SymbTable_ptr st) {
  if (is_time_independent(self, a, st)) return a;
  // The time is stored as a NUMBER on the right and the expression on the left, the layout that
  // the two accessors below read back. They do not check that the node is an ATTIME.
  return make(self, ATTIME, a, ExprMgr_number(self, time));
}

int ExprMgr_attime_get_time(ExprMgr_ptr, node_ptr e) {
  return node_get_int(cdr(e));
}

node_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr, node_ptr e) {
  return car(e);
}

node_ptr ExprMgr_union(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (a == Nil) return b;
  if (a == b || b == Nil) return a;
  // The union node is built before it is examined because the test walks its structure. Joining 3
  // with 3..3 creates it, finds the single member 3, and returns that instead.
  node_ptr u = make(self, UNION, a, b);
  node_ptr member = Nil;
  return sole_member(self->nodes, u, &member) ? member : u;
}

node_ptr ExprMgr_range(ExprMgr_ptr self, node_ptr lo, node_ptr hi) {
  if (lo == Nil) return hi;
  if (lo == hi || hi == Nil) return lo;
  // Handles two NUMBER nodes that hold the same value without being the same node. A range with
  // its low bound above the high one is still built, and sole_member counts it as empty.
  if (is_number(lo) && is_number(hi) && number_value(lo) == number_value(hi)) return lo;
  return make(self, TWODOTS, lo, hi);
}

node_ptr ExprMgr_setin(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  Set_t sa = Set_MakeFromUnion(self->nodes, a);
  Set_t sb = Set_MakeFromUnion(self->nodes, b);
  node_ptr r;
  // Inclusion of all members proves TRUE. Its absence proves FALSE only when both sides consist of
  // constants, because a symbolic member might still take a value from the other set; otherwise
  // the test stays as a SETIN node.
  if (Set_Contains(sb, sa))
    r = self->true_node;
  else if (st != nullptr && all_symbol_constants(st, sa) && all_symbol_constants(st, sb))
    r = self->false_node;
  else
    r = make(self, SETIN, a, b);
  // Both temporary sets are released on one common path, which is why the branches assign r and do
  // not return.
  Set_ReleaseSet(sa);
  Set_ReleaseSet(sb);
  return r;
}

node_ptr ExprMgr_array_read(ExprMgr_ptr self, node_ptr a, node_ptr i) {
  return make(self, WAREAD, a, i);
}

node_ptr ExprMgr_array_write(ExprMgr_ptr self, node_ptr a, node_ptr i, node_ptr v) {
  // The node has three operands on two children, so the inner WAWRITE merely pairs index and value
  // and is not a write of its own.
  return make(self, WAWRITE, a, make(self, WAWRITE, i, v));
}

node_ptr ExprMgr_function(ExprMgr_ptr self, node_ptr f, node_ptr args) {
  return make(self, NFUNCTION, f, args);
}

node_ptr ExprMgr_cast_to_unsigned_word(ExprMgr_ptr self, node_ptr x, node_ptr y) {
  // The arguments are stored in reverse: y becomes the left child and x the right one.
  return make(self, CAST_TO_UNSIGNED_WORD, y, x);
}

// ---- Dispatch by node type --------------------------------------------------------

node_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr left,
                         node_ptr right) {
  switch (type) {
  case ATTIME:
    return ExprMgr_attime(self, left, node_get_int(right), st);
  case TWODOTS:
    return ExprMgr_range(self, left, right);
  case FALSEEXP:
    return self->false_node;
  case TRUEEXP:
    return self->true_node;
  case CASE:
  case IFTHENELSE:
    // The left child is the COLON pair, so it is opened here into condition and value as
    // ExprMgr_ite expects.
    return ExprMgr_ite(self, car(left), cdr(left), right, st);
  case IMPLIES:
    return ExprMgr_implies(self, left, right);
  case IFF:
    // The typed variant is chosen, so an IFF of equal operands that are not words folds here,
    // which ExprMgr_iff would leave alone.
    return ExprMgr_simplify_iff(self, st, left, right);
  case OR:
    return ExprMgr_or(self, left, right);
  case XOR:
    return ExprMgr_xor(self, left, right);
  case XNOR:
    return ExprMgr_xnor(self, left, right);
  case AND:
    return ExprMgr_and(self, left, right);
  case NOT:
    return ExprMgr_not(self, left);
  case EQUAL:
    return ExprMgr_equal(self, left, right, st);
  case NOTEQUAL:
    return ExprMgr_notequal(self, left, right, st);
  case LT:
    return ExprMgr_lt(self, left, right);
  case GT:
    return ExprMgr_gt(self, left, right);
  case LE:
    return ExprMgr_le(self, left, right, st);
  case GE:
    return ExprMgr_ge(self, left, right, st);
  case UNION:
    return ExprMgr_union(self, left, right);
  case SETIN:
    return ExprMgr_setin(self, left, right, st);
  case MOD:
    return ExprMgr_mod(self, left, right);
  case PLUS:
    return ExprMgr_plus(self, left, right);
  case MINUS:
    return ExprMgr_minus(self, left, right);
  case TIMES:
    return ExprMgr_times(self, left, right);
  case DIVIDE:
    return ExprMgr_divide(self, left, right);
  case UMINUS:
    return ExprMgr_unary_minus(self, left);
  case NEXT:
    return ExprMgr_next(self, left, st);
  case LSHIFT:
    return ExprMgr_word_left_shift(self, left, right);
  case RSHIFT:
    return ExprMgr_word_right_shift(self, left, right);
  case LROTATE:
    return ExprMgr_word_left_rotate(self, left, right);
  case RROTATE:
    return ExprMgr_word_right_rotate(self, left, right);
  case BIT_SELECTION:
    return ExprMgr_simplify_word_bit_select(self, st, left, right);
  case CONCATENATION:
    return ExprMgr_word_concatenate(self, left, right);
  case CAST_BOOL:
    return ExprMgr_word1_to_bool(self, left);
  case CAST_WORD1:
    return ExprMgr_bool_to_word1(self, left);
  case CAST_SIGNED:
    return ExprMgr_unsigned_word_to_signed(self, left);
  case CAST_UNSIGNED:
    return ExprMgr_signed_word_to_unsigned(self, left);
  case EXTEND:
    return ExprMgr_simplify_word_extend(self, st, left, right);
  case UWCONST:
  case SWCONST:
    return ExprMgr_word_constant(self, st, type, left, right);
  case WRESIZE:
    return ExprMgr_simplify_word_resize(self, st, left, right);
  case WSIZEOF:
    return ExprMgr_wsizeof(self, left);
  case CAST_TOINT:
    // Nil is tolerated here, while ExprMgr_cast_toint inspects its operand straight away.
    if (left != Nil && (Node_is_integer_constant(left) || node_get_type(left) == INTEGER))
      return left;
    return make(self, CAST_TOINT, left, Nil);
  case FLOOR:
    return ExprMgr_simplify_floor(self, st, left);
  default:
    // Types without a rule are rebuilt from the given children unchanged, so a caller can pass a
    // node of another kind without sorting it out first.
    return make(self, type, left, right);
  }
}

// ---- Small numeric operations ------------------------------------------------------

namespace {

// The word 1 of the width of the word constant e.
WordNumber_ptr word_one_like(ExprMgr_ptr self, node_ptr e) {
  // The width is copied from e because the word addition and subtraction below combine operands of
  // one width.
  return WordNumberMgr_integer_to_word_number(self->words, 1, WordNumber_get_width(word_value(e)));
}

} // namespace

node_ptr ExprMgr_plus_one(ExprMgr_ptr self, node_ptr e) {
  // Works on NUMBER nodes and word constants; other operands have no word value to read. The
  // 64-bit sum lets 2147483647 step to 2147483648.
  if (is_number(e)) return integer(self, std::int64_t{number_value(e)} + 1);
  return make_word(self, node_get_type(e),
                   WordNumberMgr_plus(self->words, word_value(e), word_one_like(self, e)));
}

node_ptr ExprMgr_minus_one(ExprMgr_ptr self, node_ptr e) {
  if (is_number(e)) return integer(self, std::int64_t{number_value(e)} - 1);
  return make_word(self, node_get_type(e),
                   WordNumberMgr_minus(self->words, word_value(e), word_one_like(self, e)));
}

node_ptr ExprMgr_plus_number(ExprMgr_ptr self, node_ptr e, int n) {
  if (is_number(e)) return integer(self, std::int64_t{number_value(e)} + n);
  // The signed conversion allows a negative n: at width 4, -2 becomes the pattern 1110. The word
  // takes the type of e, so ExprMgr_plus sees two constants of the same kind and folds them.
  WordNumber_ptr k = WordNumberMgr_signed_integer_to_word_number(
      self->words, n, WordNumber_get_width(word_value(e)));
  return ExprMgr_plus(self, e, make_word(self, node_get_type(e), k));
}

bool ExprMgr_is_equal_to_zero(ExprMgr_ptr, node_ptr e) {
  // The question makes sense for constants alone; an operand that is neither a word constant nor a
  // NUMBER ends in the unreachable stop.
  if (is_word_constant(e)) return WordNumber_is_zero(word_value(e));
  if (is_number(e)) return number_value(e) == 0;
  error_unreachable_code();
}

bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, node_ptr e, node_ptr n) {
  // The bound has to be a NUMBER node, whichever kind e is.
  const int k = number_value(n);
  if (is_number(e)) return number_value(e) >= k;
  // At width 4 a bound of 20 has no word, so the answer is false; -1 widens to a huge unsigned
  // value, has no word either, and gives true. A bound that fits is compared with the signedness
  // of e.
  if (is_word_constant(e)) {
    // The bound as a word of e's width.
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(
        self->words, static_cast<std::uint64_t>(static_cast<std::int64_t>(k)),
        WordNumber_get_width(word_value(e)));
    // A bound that no word of the width holds: below every word when
    // negative, above every word otherwise.
    if (w == nullptr) return k < 0;
    if (is_unsigned_word_constant(e)) return WordNumber_unsigned_greater_or_equal(word_value(e), w);
    return WordNumber_signed_greater_or_equal(word_value(e), w);
  }
  error_unreachable_code();
}
