// SERE rewriting, the PSL memo tables and the PSL Boolean constructors.
//
// The rewriting pass is a machine over an explicit stack of frames: a frame
// visits its node, waits for the passes of the children it needs, applies the
// first rule of its family that matches and, for the rules that rewrite a
// smaller conjunction or disjunction further, waits for that nested pass too.
#include "caldra/core/sugar/sugarNormalize.h"

#include "caldra/core/compile/CaldraNames.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Rewrites PSL formulas and the SEREs inside them, and keeps results in tables held by the
// environment. PSL_rewrite_sere unrolls counted stars and then feeds SerePass its own output until
// a pass reports no change; the head-finding helpers, nullability and fixed lengths decide which
// rule applies. PslNNF pushes negations down to the atoms, and PslNormalize_fmcad replaces suffix
// implications by fresh variables, collecting the constraints on them in a normalized_psl record.
// Subexpressions are compared by pointer, so the rules depend on equal nodes being shared.
// Memoising has no effect until the init function for its key has run.
const char* const SERE_MEMO_HASH = "sere_memoizing_hash";
const char* const SUFFIX_OPERATOR_MEMO_HASH = "suffix_operator_memoizing_hash";
const char* const SONF_REPLACE_VAR_NORMALIZE_MEMO_HASH =
    "sonf_replace_var_normalize_memoizing_hash";
const char* const SB00_EH00_MEMO_HASH = "sb00_eh00_memoizing_hash";
const char* const SB00_EH00_IMPLIES_HASH = "sb00_eh00_implies_hash";
const char* const REPLACE_VAR_NORMALIZE_MEMO_HASH = "replace_var_normalize_memoizing_hash";

// --- Memo tables ---

void sugar_memoize_init(TesselEnv_ptr env, const char* key) {
  // A second init for the same key keeps the existing table and its entries, so repeated
  // initialisation loses nothing.
  if (!TesselEnv_has_value(env, key)) TesselEnv_set_value(env, key, new_assoc());
}

// The table is taken out of the environment before it is freed, so a later lookup under this key
// finds no table and returns null instead of reaching released memory.
void sugar_memoize_quit(TesselEnv_ptr env, const char* key) {
  if (!TesselEnv_has_value(env, key)) return;
  auto table = static_cast<hash_ptr>(TesselEnv_remove_value(env, key));
  clear_assoc(table);
  free_assoc(table);
}

void sugar_memoize(TesselEnv_ptr env, const char* key, node_ptr node, void* value) {
  if (!TesselEnv_has_value(env, key)) return;
  insert_assoc(static_cast<hash_ptr>(TesselEnv_get_value(env, key)), node,
               static_cast<node_ptr>(value));
}

// Null stands both for a missing table and for a node without an entry. Callers treat the two
// alike: Fmcad::combine, for example, draws a new variable in either case.
void* sugar_memoized(TesselEnv_ptr env, const char* key, node_ptr node) {
  if (!TesselEnv_has_value(env, key)) return nullptr;
  return find_assoc(static_cast<hash_ptr>(TesselEnv_get_value(env, key)), node);
}

// Generates the four functions of one memo table under a common prefix, each bound to its key. The
// key is what separates the tables, so two prefixes with equal keys would share entries.
#define SUGAR_MEMO_WRAPPERS(prefix, key)                                                           \
  void prefix##_memoize_init(TesselEnv_ptr env) {                                                  \
    sugar_memoize_init(env, key);                                                                  \
  }                                                                                                \
  void prefix##_memoize_quit(TesselEnv_ptr env) {                                                  \
    sugar_memoize_quit(env, key);                                                                  \
  }                                                                                                \
  void prefix##_memoize(TesselEnv_ptr env, node_ptr node, node_ptr value) {                        \
    sugar_memoize(env, key, node, value);                                                          \
  }                                                                                                \
  node_ptr prefix##_memoized(TesselEnv_ptr env, node_ptr node) {                                   \
    return static_cast<node_ptr>(sugar_memoized(env, key, node));                                  \
  }

SUGAR_MEMO_WRAPPERS(sere, SERE_MEMO_HASH)
SUGAR_MEMO_WRAPPERS(suffix_operator, SUFFIX_OPERATOR_MEMO_HASH)
SUGAR_MEMO_WRAPPERS(sonf_replace_var_normalize, SONF_REPLACE_VAR_NORMALIZE_MEMO_HASH)
// The SB00/EH00 table comes with the cache of syntactic implications of the
// same rewriting: both hold node pointers, so both go when the nodes may.
void sb00_eh00_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, SB00_EH00_MEMO_HASH);
  sugar_memoize_init(env, SB00_EH00_IMPLIES_HASH);
}
void sb00_eh00_memoize_quit(TesselEnv_ptr env) {
  sugar_memoize_quit(env, SB00_EH00_MEMO_HASH);
  sugar_memoize_quit(env, SB00_EH00_IMPLIES_HASH);
}
void sb00_eh00_memoize(TesselEnv_ptr env, node_ptr node, node_ptr value) {
  sugar_memoize(env, SB00_EH00_MEMO_HASH, node, value);
}
node_ptr sb00_eh00_memoized(TesselEnv_ptr env, node_ptr node) {
  return static_cast<node_ptr>(sugar_memoized(env, SB00_EH00_MEMO_HASH, node));
}

void replace_var_normalize_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, REPLACE_VAR_NORMALIZE_MEMO_HASH);
}
void replace_var_normalize_memoize_quit(TesselEnv_ptr env) {
  sugar_memoize_quit(env, REPLACE_VAR_NORMALIZE_MEMO_HASH);
}

// --- Boolean constructors ---

namespace {

// The number 1 counts as TRUE, and in the next function 0 counts as FALSE, so the constructors
// also fold constants written as numbers. Null is neither.
bool isTrue(node_ptr e) {
  return e != Nil &&
         (node_get_type(e) == TRUEEXP || (node_get_type(e) == NUMBER && node_get_int(e) == 1));
}
bool isFalse(node_ptr e) {
  return e != Nil &&
         (node_get_type(e) == FALSEEXP || (node_get_type(e) == NUMBER && node_get_int(e) == 0));
}
// Recognises only a direct negation, by pointer: p and !p match, while a & b and !a | !b do not.
bool complementary(node_ptr a, node_ptr b) {
  return (a != Nil && node_get_type(a) == NOT && car(a) == b) ||
         (b != Nil && node_get_type(b) == NOT && car(b) == a);
}

} // namespace

// Tests run from the cheapest identity to the general case, and a node is built only when none
// applies. For example p and 1 give p, p and !p give FALSE, and p and p give p without a new node.
node_ptr psl_make_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  if (a == b) return a;
  if (complementary(a, b)) return psl_node_make_false(nodes);
  if (isTrue(a)) return b;
  if (isFalse(a)) return psl_node_make_false(nodes);
  if (isTrue(b)) return a;
  if (isFalse(b)) return psl_node_make_false(nodes);
  return psl_new_node(nodes, AND, a, b);
}

node_ptr psl_make_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  if (a == b) return a;
  if (complementary(a, b) || isTrue(a)) return psl_node_make_true(nodes);
  if (isFalse(a)) return b;
  if (isTrue(b)) return psl_node_make_true(nodes);
  if (isFalse(b)) return a;
  return psl_new_node(nodes, OR, a, b);
}

node_ptr psl_make_not(NodeMgr_ptr nodes, node_ptr a) {
  if (isTrue(a)) return psl_node_make_false(nodes);
  if (isFalse(a)) return psl_node_make_true(nodes);
  // A double negation is removed here, so applying this constructor twice to a plain p gives p
  // back rather than a growing chain of NOT nodes.
  if (a != Nil && node_get_type(a) == NOT) return car(a);
  return psl_new_node(nodes, NOT, a, Nil);
}

node_ptr psl_make_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  if (a == b) return psl_node_make_true(nodes);
  // With complementary sides the implication equals its right side: !p -> p is p, and p -> !p is
  // !p.
  if (complementary(a, b)) return b;
  if (isTrue(a)) return b;
  if (isTrue(b) || isFalse(a)) return psl_node_make_true(nodes);
  // p -> FALSE is !p, and !p -> FALSE is p. The type of a is read directly, so a must not be null
  // when b is false.
  if (isFalse(b)) return node_get_type(a) == NOT ? car(a) : psl_make_not(nodes, a);
  return psl_new_node(nodes, IMPLIES, a, b);
}

// --- SERE structure ---

namespace {

// Mapping null to 0 lets the callers compare kinds without a null test of their own; it works as
// long as no kind they test for has the value 0.
int opOf(node_ptr n) {
  return n == Nil ? 0 : node_get_type(n);
}

bool isBraces(node_ptr n) {
  return opOf(n) == PSL_SERE;
}

// Braces, possibly nested, around a propositional expression.
bool isBoolean(node_ptr n) {
  return n != Nil && psl_node_sere_is_trans_propositional(n);
}

// The innermost braces of a Boolean SERE.
node_ptr letterNode(node_ptr n) {
  // Expects a SERE for which isBoolean holds. It stops at the braces directly around the
  // expression, so car of the result is the propositional expression itself; the rules depend on
  // that when they combine two letters.
  while (isBraces(car(n)))
    n = car(n);
  return n;
}

node_ptr letterOf(node_ptr n) {
  return car(letterNode(n));
}

// Braces around something that is not propositional removed.
node_ptr noRedundantBraces(node_ptr n) {
  // The loop stops at braces around a propositional expression, because those braces are what
  // makes the expression a one-letter SERE. Removing them too would hide a letter from isBoolean.
  while (isBraces(n) && !PslNode_is_trans_propositional(car(n)))
    n = car(n);
  return n;
}

node_ptr noBraces(node_ptr n) {
  return isBraces(n) ? psl_node_sere_propositional_get_expr(n) : n;
}

bool isRepetition(node_ptr n) {
  return psl_node_sere_is_repeated(noRedundantBraces(n));
}
int repetitionKind(node_ptr n) {
  return opOf(car(noRedundantBraces(n)));
}
node_ptr repetitionOperand(node_ptr n) {
  return car(car(noRedundantBraces(n)));
}
node_ptr repetitionCount(node_ptr n) {
  return cdr(noRedundantBraces(n));
}

bool isCountedStar(node_ptr n) {
  return isRepetition(n) && repetitionKind(n) == PSL_REPEAT_STAR && repetitionCount(n) != Nil;
}
bool isPlainStar(node_ptr n) {
  return isRepetition(n) && repetitionKind(n) == PSL_REPEAT_STAR && repetitionCount(n) == Nil;
}
// Only a star with a count is excluded. A repetition of another kind passes even when it carries a
// count, which is why andLenRule also asks oneLetterIsOperand.
bool isRepetitionWithoutCount(node_ptr n) {
  return isRepetition(n) && !isCountedStar(n);
}
bool isPropStar(node_ptr n) {
  return n != Nil && psl_node_is_propstar(n) && isPlainStar(n);
}
// The propositional operand of a propositional star, braces removed.
node_ptr propStarOperand(node_ptr n) {
  // Braces can stand around the star as well as around its operand, and both layers are removed:
  // {a}[*] gives a, ready for psl_make_and.
  return noBraces(repetitionOperand(noBraces(n)));
}

bool isJoin(node_ptr n) {
  return opOf(n) == PSL_SERE_CONCAT || opOf(n) == PSL_SERE_FUSION;
}

// The low bound of a repetition count (a number or a range), 1 without count.
int countLow(node_ptr count) {
  // A range 2..5 gives 2. A bound that is not a number gives 1, so nullableOf does not conclude
  // from the count alone that such a repetition matches the empty word.
  if (count == Nil) return 1;
  if (opOf(count) == PSL_RANGE) count = car(count);
  return opOf(count) == NUMBER ? node_get_int(count) : 1;
}

// A head of a SERE reached through left (or right) operands of braces,
// concatenations and fusions: the head, the operator joining it, and the SERE
// with the head removed. The walk keeps only paths whose joins are all of
// one kind, where removing the head leaves exactly the remaining words.
struct Head {
  node_ptr head = Nil;
  // PSL_SERE_CONCAT or PSL_SERE_FUSION, or 0 when the head is the whole SERE and nothing was
  // joined to it.
  int join = 0;
  // Null when join is 0, so callers that use the rest test join first.
  node_ptr rest = Nil;
};

template <class Pred>
bool findHead(NodeMgr_ptr nodes, node_ptr n, bool fromLeft, Pred isHead, Head& out) {
  // Records the nodes passed on the way down, so that the SERE can be rebuilt without its head.
  // From the left, ({a} ; {b}) ; {c} gives the head {a}, the join ; and the rest {b} ; {c}. On
  // failure out is left untouched.
  std::vector<node_ptr> path;
  node_ptr cur = n;
  int join = 0;
  while (!isHead(cur)) {
    if (isBraces(cur) && !PslNode_is_trans_propositional(car(cur))) {
      path.push_back(cur);
      cur = car(cur);
    } else if (isJoin(cur)) {
      if (join != 0 && opOf(cur) != join) return false;
      join = opOf(cur);
      path.push_back(cur);
      cur = fromLeft ? car(cur) : cdr(cur);
    } else {
      return false;
    }
  }
  out.head = cur;
  out.join = join;
  out.rest = Nil;
  if (join == 0) return true;
  // the innermost join is replaced by its other operand
  size_t k = path.size();
  // Braces passed after the innermost join enclose only the head, so they disappear along with it.
  while (!isJoin(path[k - 1]))
    --k;
  node_ptr r = fromLeft ? cdr(path[k - 1]) : car(path[k - 1]);
  // Rebuilds from the innermost join outward: braces are put back, and a join keeps its other
  // operand on its own side. New nodes are made, and the SERE passed in is not modified.
  for (size_t i = k - 1; i-- > 0;) {
    node_ptr p = path[i];
    if (isBraces(p))
      r = psl_new_node(nodes, PSL_SERE, r, Nil);
    else
      r = fromLeft ? psl_new_node(nodes, opOf(p), r, cdr(p))
                   : psl_new_node(nodes, opOf(p), car(p), r);
  }
  out.rest = r;
  return true;
}

bool firstLetter(NodeMgr_ptr nodes, node_ptr n, Head& out) {
  if (!findHead(nodes, n, true, isBoolean, out)) return false;
  // The head is narrowed to its innermost braces, so that two letters can be compared by pointer
  // and car(head) is the expression.
  out.head = letterNode(out.head);
  return true;
}
bool lastLetter(NodeMgr_ptr nodes, node_ptr n, Head& out) {
  if (!findHead(nodes, n, false, isBoolean, out)) return false;
  out.head = letterNode(out.head);
  return true;
}
bool firstStar(NodeMgr_ptr nodes, node_ptr n, Head& out) {
  // The walk stops at a counted star as well as at a propositional one, and the test after it then
  // rejects the counted star.
  return findHead(
             nodes, n, true, [](node_ptr x) { return isPropStar(x) || isCountedStar(x); }, out) &&
         isPropStar(out.head);
}

bool isPropPlus(node_ptr n) {
  return isRepetition(n) && repetitionKind(n) == PSL_REPEAT_PLUS && repetitionCount(n) == Nil &&
         PslNode_is_trans_propositional(noBraces(repetitionOperand(n)));
}

} // namespace

bool psl_sere_is_boolean(node_ptr sere) {
  return isBoolean(sere);
}
node_ptr psl_sere_letter(node_ptr sere) {
  return letterOf(sere);
}
node_ptr psl_sere_strip_braces(node_ptr sere) {
  return noRedundantBraces(sere);
}
bool psl_sere_is_counted_star(node_ptr sere) {
  return isCountedStar(sere);
}
bool psl_sere_is_plain_star(node_ptr sere) {
  return isPlainStar(sere);
}
bool psl_sere_is_prop_star(node_ptr sere) {
  return isPropStar(sere);
}
bool psl_sere_is_plus(node_ptr sere) {
  return isRepetition(sere) && repetitionKind(sere) == PSL_REPEAT_PLUS &&
         repetitionCount(sere) == Nil;
}
node_ptr psl_sere_repetition_operand(node_ptr sere) {
  return repetitionOperand(sere);
}
node_ptr psl_sere_repetition_count(node_ptr sere) {
  return repetitionCount(sere);
}
node_ptr psl_sere_prop_operand(node_ptr sere) {
  return propStarOperand(sere);
}
bool psl_sere_first_letter(NodeMgr_ptr nodes, node_ptr sere, PslSereHead* out) {
  Head h;
  if (!firstLetter(nodes, sere, h)) return false;
  *out = {h.head, h.join, h.rest};
  return true;
}
bool psl_sere_first_star(NodeMgr_ptr nodes, node_ptr sere, PslSereHead* out) {
  Head h;
  if (!firstStar(nodes, sere, h)) return false;
  *out = {h.head, h.join, h.rest};
  return true;
}
bool psl_sere_first_prop_plus(NodeMgr_ptr nodes, node_ptr sere, PslSereHead* out) {
  Head h;
  if (!findHead(nodes, sere, true, isPropPlus, h)) return false;
  *out = {h.head, h.join, h.rest};
  return true;
}

namespace {

// Nullability and fixed lengths, computed bottom-up with an explicit stack.
template <class Combine>
int bottomUp(node_ptr root, std::unordered_map<node_ptr, int>& memo, Combine combine) {
  // A node is visited twice. The first visit calls combine just to learn which operands are
  // missing and drops its value; the second, after those operands are in memo, stores the real
  // value. The explicit stack keeps deep SEREs from exhausting the call stack.
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    // The pair is copied, since the push_back below may move the stack's storage; the expanded
    // mark is therefore written through stack.back().
    auto [n, expanded] = stack.back();
    // A shared operand can be pushed more than once before it is computed; later copies are
    // dropped here.
    if (memo.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      stack.back().second = true;
      std::vector<node_ptr> need;
      combine(n, memo, need);
      for (node_ptr c : need)
        if (memo.count(c) == 0) stack.push_back({c, false});
      continue;
    }
    stack.pop_back();
    std::vector<node_ptr> need;
    memo[n] = combine(n, memo, need);
  }
  return memo[root];
}

// combine(n, memo, need): the value of n from the values of its operands,
// pushing into need the operands whose values are not known yet.
int nullableOf(node_ptr n, std::unordered_map<node_ptr, int>& memo, std::vector<node_ptr>& need) {
  // The 0 returned for an unknown operand is only a placeholder: that call's result is discarded
  // by bottomUp.
  auto get = [&](node_ptr c) {
    auto it = memo.find(c);
    if (it == memo.end()) {
      need.push_back(c);
      return 0;
    }
    return it->second;
  };
  if (n == Nil) return 0;
  switch (opOf(n)) {
  case PSL_SERE:
    return PslNode_is_trans_propositional(car(n)) ? 0 : get(car(n));
  case PSL_SERE_CONCAT: {
    // Both operands are asked for before the test. With a short-circuit && the placeholder 0 of
    // the left one would keep the right one out of need, and the second visit would then work
    // without its value.
    const int l = get(car(n)), r = get(cdr(n));
    return l != 0 && r != 0 ? 1 : 0;
  }
  case PSL_SERE_FUSION:
    // The two sides of a fusion share a letter, so its words have at least one letter whatever the
    // operands accept.
    return 0;
  case PSL_SERE_COMPOUND: {
    const int l = get(car(car(n))), r = get(cdr(car(n)));
    // The operator node hangs under the compound with the operands as its children. A union
    // accepts the empty word if one side does; both kinds of conjunction need both sides to.
    return opOf(car(n)) == OR ? (l != 0 || r != 0 ? 1 : 0) : (l != 0 && r != 0 ? 1 : 0);
  }
  case PSL_SERE_REPEATED: {
    const int kind = opOf(car(n));
    node_ptr count = cdr(n);
    node_ptr operand = car(car(n));
    if (kind == PSL_REPEAT_STAR) {
      // r[*] and r[*0..3] match the empty word by taking no copy of r. With a low bound of 1 or
      // more, each copy has to match the empty word itself.
      if (count == Nil || countLow(count) == 0) return 1;
      return operand == Nil ? 0 : get(operand);
    }
    if (kind == PSL_REPEAT_PLUS) return operand == Nil ? 0 : get(operand);
    return count != Nil && countLow(count) == 0 ? 1 : 0; // [->] and [=]
  }
  default:
    return 0; // a propositional expression: one letter
  }
}

int lengthOf(node_ptr n, std::unordered_map<node_ptr, int>& memo, std::vector<node_ptr>& need) {
  // The value -1 means that no fixed length is known. It also serves as the placeholder for an
  // operand not computed yet, and is then discarded by bottomUp.
  auto get = [&](node_ptr c) {
    auto it = memo.find(c);
    if (it == memo.end()) {
      need.push_back(c);
      return -1;
    }
    return it->second;
  };
  if (isBoolean(n)) return 1;
  switch (opOf(n)) {
  case PSL_SERE:
    return get(car(n));
  case PSL_SERE_CONCAT:
  case PSL_SERE_FUSION: {
    const int l = get(car(n)), r = get(cdr(n));
    if (l < 0 || r < 0) return -1;
    // A fusion overlaps its sides by one letter: lengths 2 and 3 give 5 when concatenated and 4
    // when fused.
    return opOf(n) == PSL_SERE_CONCAT ? l + r : l + r - 1;
  }
  case PSL_SERE_REPEATED:
    // The star with count 0 is the only repetition given a length here. Others yield -1, as do
    // compounds, and the rule on two stars in andLenRule then does not apply.
    if (opOf(car(n)) == PSL_REPEAT_STAR && opOf(cdr(n)) == NUMBER && node_get_int(cdr(n)) == 0)
      return 0;
    return -1;
  default:
    return -1;
  }
}

} // namespace

bool psl_sere_accepts_empty(node_ptr sere) {
  std::unordered_map<node_ptr, int> memo;
  return bottomUp(sere, memo, nullableOf) != 0;
}

// Gives -1 when the words of the SERE are not known to share one length. The memo lives for this
// call only, unlike the one a SerePass keeps for a whole pass.
int psl_sere_compute_length(TesselEnv_ptr, node_ptr sere) {
  std::unordered_map<node_ptr, int> memo;
  return bottomUp(sere, memo, lengthOf);
}

// --- Expansion of counted stars ---

namespace {

// r^k: r ; (r ; ...), r itself below 2.
node_ptr power(NodeMgr_ptr nodes, node_ptr r, int k) {
  // The chain nests to the right, so the tail for k - 1 copies is a node of the chain for k. For k
  // = 3 the result is r ; (r ; r). A k of 0 also gives r, so callers that mean the empty word must
  // treat 0 themselves.
  node_ptr out = r;
  for (int i = 1; i < k; ++i)
    out = psl_new_node(nodes, PSL_SERE_CONCAT, r, out);
  return out;
}

bool isNumber(node_ptr n) {
  return opOf(n) == NUMBER;
}

} // namespace

node_ptr PSL_sere_expand_repetitions(TesselEnv_ptr env, node_ptr sere) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // Hides the helper of the same name above. This one tests n itself and does not look through
  // braces, since the walk reaches the contents of braces as nodes of their own.
  auto isCountedStar = [](node_ptr n) { return psl_node_sere_is_star(n) && cdr(n) != Nil; };
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{sere, false}};
  // These nodes are returned as they are and their operands are not visited. A plus or a plain
  // star is therefore kept whole, including counted stars within its operand.
  auto kept = [&](node_ptr n) {
    return n == Nil || psl_node_is_leaf(n) || psl_node_is_id(n) || isBoolean(n) ||
           (psl_node_sere_is_repeated(n) && !isCountedStar(n));
  };
  // the operand of a counted star, {TRUE} for a standalone one
  auto operand = [&](node_ptr n) {
    node_ptr op = car(car(n));
    return op == Nil ? psl_new_node(nodes, PSL_SERE, psl_node_make_true(nodes), Nil) : done.at(op);
  };
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    if (done.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    if (kept(n)) {
      done[n] = n;
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      stack.back().second = true;
      if (isBraces(n)) {
        stack.push_back({car(n), false});
      } else {
        if (isCountedStar(n) && car(car(n)) != Nil) stack.push_back({car(car(n)), false});
        if (car(n) != Nil) stack.push_back({car(n), false});
        if (cdr(n) != Nil) stack.push_back({cdr(n), false});
      }
      continue;
    }
    stack.pop_back();
    node_ptr out;
    node_ptr count = cdr(n);
    if (isBraces(n)) {
      // Braces around a letter were kept earlier, so the ones arriving here enclose something else
      // and are dropped; the structure of the nodes already gives the grouping.
      out = done.at(car(n));
    } else if (isCountedStar(n) && isNumber(count) && node_get_int(count) > 0) {
      out = power(nodes, operand(n), node_get_int(count));
    } else if (isCountedStar(n) && opOf(count) == PSL_RANGE && isNumber(car(count)) &&
               isNumber(cdr(count))) {
      const int lo = node_get_int(car(count)), hi = node_get_int(cdr(count));
      node_ptr r = operand(n);
      // A low bound of 0 starts the union with TRUE[*0], which matches just the empty word,
      // because power would return r for 0.
      out = lo == 0
                ? psl_new_node(nodes, PSL_SERE_REPEATED,
                               psl_new_node(nodes, PSL_REPEAT_STAR, psl_node_make_true(nodes), Nil),
                               psl_node_make_number(nodes, 0))
                : power(nodes, r, lo);
      // r^i grown from r^(i-1) (the nodes are shared: the same as power's).
      node_ptr p = power(nodes, r, lo);
      // Each round adds one longer alternative. For r[*0..2], out goes from TRUE[*0] to TRUE[*0] |
      // r, then to (TRUE[*0] | r) | (r ; r). For r[*2..3], p starts as r ; r and one round adds r
      // ; (r ; r).
      for (int i = lo + 1; i <= hi; ++i) {
        p = i == 1 ? r : psl_new_node(nodes, PSL_SERE_CONCAT, r, p);
        out = psl_new_node(nodes, PSL_SERE_COMPOUND, psl_new_node(nodes, OR, out, p), Nil);
      }
    } else if (isCountedStar(n) && opOf(count) == PSL_RANGE) {
      out = n; // an unbounded range stays
    } else {
      // Rebuilds other nodes from their converted children. A star with count 0 arrives here too
      // and so remains a counted star.
      auto sub = [&](node_ptr c) { return c == Nil ? Nil : done.at(c); };
      out = psl_new_node(nodes, opOf(n), sub(car(n)), sub(cdr(n)));
    }
    done[n] = out;
  }
  return done.at(sere);
}

// --- The rewriting pass ---

namespace {

class SerePass {
public:
  explicit SerePass(TesselEnv_ptr env)
      : env_(env), nodes_(TesselEnv_nodes(env)), printer_(TesselEnv_wff_printer(env)),
        err_(StreamMgr_get_error_stream(TesselEnv_streams(env))),
        tracing_(opt_verbose_level_gt(TesselEnv_options(env), 0)) {}

  node_ptr run(node_ptr root, bool* changed);

private:
  // What a rule leaves for a nested pass: the result is join(op, fixed,
  // nested result) (or the mirror when nestedFirst).
  struct Nested {
    // The SERE to rewrite further. Null means that the rule has already delivered its final
    // result, which is how run tells the two cases apart.
    node_ptr node = Nil;
    node_ptr fixed = Nil;
    int op = 0;
    bool nestedFirst = false;
  };

  // Stage 0 visits the node, 1 and 2 wait for the left and right operand, 4 waits for the nested
  // pass, and 5 traces, memoises and hands over the result. A and B receive the rewritten
  // operands, cA and cB whether rewriting changed them.
  struct Frame {
    explicit Frame(node_ptr node) : n(node) {}
    node_ptr n;
    int stage = 0;
    node_ptr A = Nil, B = Nil;
    bool cA = false, cB = false;
    Nested nested;
    const char* tag = nullptr;
    node_ptr result = Nil;
    bool changed = false;
  };

  struct Outcome {
    node_ptr result;
    bool changed;
  };

  void trace(const char* tag, node_ptr n) {
    // Printing happens only above verbosity 0. The flag is read once, in the constructor.
    if (!tracing_) return;
    std::fprintf(err_, "-- %s -- %s: ", "SERE Rewrite", tag);
    print_node(printer_, err_, n);
    std::fputc('\n', err_);
  }

  node_ptr braces(node_ptr x) { return psl_new_node(nodes_, PSL_SERE, x, Nil); }
  node_ptr compound(node_ptr a, int op, node_ptr b) {
    return psl_node_make_sere_compound(nodes_, a, op, b);
  }
  node_ptr join(int op, node_ptr a, node_ptr b) { return psl_new_node(nodes_, op, a, b); }
  // A repetition is stored as the kind node over the operand, with the count beside it. Null as
  // count means none, and null as operand means a standalone repetition.
  node_ptr repeat(int kind, node_ptr operand, node_ptr count) {
    return psl_new_node(nodes_, PSL_SERE_REPEATED, psl_new_node(nodes_, kind, operand, Nil), count);
  }
  node_ptr trueStar() { return repeat(PSL_REPEAT_STAR, psl_node_make_true(nodes_), Nil); }
  node_ptr letterAnd(node_ptr a, node_ptr b) { return braces(psl_make_and(nodes_, a, b)); }
  node_ptr falseSere() { return braces(psl_node_make_false(nodes_)); }

  // The memo belongs to the pass, so rules asking about the same operands again find the answers
  // there; nodes built by rules get entries of their own.
  bool nullable(node_ptr n) { return bottomUp(n, nullable_, nullableOf) != 0; }
  // Which sides of a concatenation match the empty word: 0 neither, 1 the
  // right one only, 2 the left one only, 3 both.
  int nullCase(node_ptr c) { return (nullable(car(c)) ? 2 : 0) + (nullable(cdr(c)) ? 1 : 0); }
  int length(node_ptr n) { return bottomUp(n, length_, lengthOf); }

  // The rule of the compound's family; a rule needing a nested pass fills
  // nested and returns Nil.
  node_ptr andLenRule(Frame& f);
  node_ptr andRule(Frame& f);
  node_ptr orRule(Frame& f);
  // The operand of a repetition as a SERE: {TRUE} for a standalone one.
  node_ptr operandSere(node_ptr rep) {
    node_ptr op = repetitionOperand(rep);
    if (op == Nil) return braces(psl_node_make_true(nodes_));
    return isBraces(op) || psl_node_is_sere(op) ? op : braces(op);
  }
  // &&2: a one-letter word of the repetition is a one-letter match of its
  // operand only for stars, plusses and single occurrences.
  static bool oneLetterIsOperand(node_ptr rep) {
    const int kind = repetitionKind(rep);
    if (kind == PSL_REPEAT_STAR || kind == PSL_REPEAT_PLUS) return true;
    node_ptr count = repetitionCount(rep);
    if (count == Nil) return true;
    if (isNumber(count)) return node_get_int(count) == 1;
    return opOf(count) == PSL_RANGE && isNumber(car(count)) && isNumber(cdr(count)) &&
           node_get_int(car(count)) == 1 && node_get_int(cdr(count)) == 1;
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  MasterPrinter_ptr printer_;
  FILE* err_;
  bool tracing_;
  std::unordered_map<node_ptr, int> nullable_, length_;
};

node_ptr SerePass::andLenRule(Frame& f) {
  // Works on the rewritten operands, not on the children of f.n. The && operator asks both sides
  // to match the same word, so the rules below can pair the letters of the two sides one by one.
  node_ptr A = f.A, B = f.B;
  // Set in advance because the rules below replace the compound; the final fallback resets it to
  // what the operands reported.
  f.changed = true;
  const bool boolA = isBoolean(A), boolB = isBoolean(B);
  if (boolA && boolB) {
    f.tag = "&&1:Exit";
    return letterAnd(letterOf(A), letterOf(B));
  }
  if ((boolA && isRepetitionWithoutCount(B) && oneLetterIsOperand(B)) ||
      (boolB && isRepetitionWithoutCount(A) && oneLetterIsOperand(A))) {
    f.tag = "&&2:Exit";
    node_ptr letter = boolA ? letterNode(A) : letterNode(B);
    return compound(letter, PSL_AMP_AMP, operandSere(boolA ? B : A));
  }
  node_ptr nA = noRedundantBraces(A), nB = noRedundantBraces(B);
  if (boolA && opOf(nB) == PSL_SERE_FUSION) {
    f.tag = "&&3:Exit";
    // A one-letter word matches r : s only if r and s both match that same letter, so x && (r : s)
    // becomes (x && r) && s.
    return compound(compound(letterNode(A), PSL_AMP_AMP, car(nB)), PSL_AMP_AMP, cdr(nB));
  }
  if (boolB && opOf(nA) == PSL_SERE_FUSION) {
    f.tag = "&&4:Exit";
    return compound(compound(letterNode(B), PSL_AMP_AMP, car(nA)), PSL_AMP_AMP, cdr(nA));
  }
  if ((boolA && opOf(nB) == PSL_SERE_CONCAT) || (boolB && opOf(nA) == PSL_SERE_CONCAT)) {
    node_ptr x = boolA ? A : B;
    node_ptr c = boolA ? nB : nA;
    static const char* const tags[2][4] = {
        {"&&5.1:Exit", "&&5.2:Exit", "&&5.3:Exit", "&&5.4:Exit"},
        {"&&6.1:Exit", "&&6.2:Exit", "&&6.3:Exit", "&&6.4:Exit"}};
    // A single letter has to come wholly from one side of the concatenation, and the other side
    // must then match the empty word. If neither side can, two letters are the minimum and the
    // result is FALSE.
    const int k = nullCase(c);
    f.tag = tags[boolA ? 0 : 1][k];
    switch (k) {
    case 0:
      return falseSere();
    case 1:
      return compound(x, PSL_AMP_AMP, car(c));
    case 2:
      return compound(x, PSL_AMP_AMP, cdr(c));
    case 3:
      return compound(compound(x, PSL_AMP_AMP, car(c)), OR, compound(x, PSL_AMP_AMP, cdr(c)));
    default:
      error_unreachable_code_at(__FILE__, __LINE__, "PSL_sere_rewrite_1");
    }
  }
  const bool starA = isPropStar(A), starB = isPropStar(B);
  if (starA && isJoin(nB)) {
    f.tag = "&&7:Exit";
    // Whether a word consists of p letters can be checked on its pieces, so p[*] && (r ; s)
    // becomes (p[*] && r) ; (p[*] && s). The same holds for a fusion, whose shared letter is
    // checked on both sides.
    return join(opOf(nB), compound(A, PSL_AMP_AMP, car(nB)), compound(A, PSL_AMP_AMP, cdr(nB)));
  }
  if (starB && isJoin(nA)) {
    f.tag = "&&8:Exit";
    return join(opOf(nA), compound(B, PSL_AMP_AMP, car(nA)), compound(B, PSL_AMP_AMP, cdr(nA)));
  }
  if (starA && starB) {
    f.tag = "&&9:Exit";
    // A word made of p letters and also of q letters is made of p & q letters, so one star is
    // enough: a[*] && b[*] becomes {a & b}[*].
    return repeat(PSL_REPEAT_STAR,
                  braces(psl_make_and(nodes_, propStarOperand(A), propStarOperand(B))), Nil);
  }
  // a star or plus of the operand's matches: p[*] keeps exactly those made
  // of p letters
  auto starOrPlus = [](node_ptr r) {
    return isPlainStar(r) || (isRepetition(r) && repetitionKind(r) == PSL_REPEAT_PLUS);
  };
  if (starA && starOrPlus(B)) {
    f.tag = "&&10:Exit";
    return repeat(repetitionKind(B), braces(compound(A, PSL_AMP_AMP, operandSere(B))), Nil);
  }
  if (starB && starOrPlus(A)) {
    f.tag = "&&11:Exit";
    return repeat(repetitionKind(A), braces(compound(B, PSL_AMP_AMP, operandSere(A))), Nil);
  }
  Head hA, hB;
  // Strips one letter from the front of both sides: {a} ; r && {b} ; s becomes {a & b} ; (r && s),
  // where the part in parentheses goes to a nested pass. The joins must agree, since a single
  // operator puts the pieces together again.
  if (firstLetter(nodes_, A, hA) && firstLetter(nodes_, B, hB) && hA.join != 0 &&
      hA.join == hB.join) {
    f.tag = "&&12:Exit";
    f.nested = {compound(hA.rest, PSL_AMP_AMP, hB.rest), letterAnd(car(hA.head), car(hB.head)),
                hA.join, false};
    return Nil;
  }
  // The mirror image, for sides that end in a letter: the rests go first and the combined letter
  // follows, hence nestedFirst is true.
  if (lastLetter(nodes_, A, hA) && lastLetter(nodes_, B, hB) && hA.join != 0 &&
      hA.join == hB.join) {
    f.tag = "&&13:Exit";
    f.nested = {compound(hA.rest, PSL_AMP_AMP, hB.rest), letterAnd(car(hA.head), car(hB.head)),
                hA.join, true};
    return Nil;
  }
  // the star may match nothing only before a concatenation
  Head sA, sB;
  // In a fusion the star would have to supply the shared letter and could not be skipped, so the
  // split into none or one more letter below holds for concatenations alone.
  const bool fsA = firstStar(nodes_, A, sA) && sA.join == PSL_SERE_CONCAT;
  const bool fsB = firstStar(nodes_, B, sB) && sB.join == PSL_SERE_CONCAT;
  const bool flA = firstLetter(nodes_, A, hA) && hA.join == PSL_SERE_CONCAT;
  const bool flB = firstLetter(nodes_, B, hB) && hB.join == PSL_SERE_CONCAT;
  if (fsA && flB) {
    f.tag = "&&14:Exit";
    // With A = p[*] ; r and B = {q} ; s, the star takes either no letter, leaving r && B, or one,
    // leaving {p & q} ; (A && s). A stays in the second part because its star may go on.
    return compound(compound(sA.rest, PSL_AMP_AMP, B), OR,
                    join(PSL_SERE_CONCAT, letterAnd(propStarOperand(sA.head), car(hB.head)),
                         compound(A, PSL_AMP_AMP, hB.rest)));
  }
  if (flA && fsB) {
    f.tag = "&&15:Exit";
    return compound(compound(sB.rest, PSL_AMP_AMP, A), OR,
                    join(PSL_SERE_CONCAT, letterAnd(propStarOperand(sB.head), car(hA.head)),
                         compound(B, PSL_AMP_AMP, hA.rest)));
  }
  if (fsA && fsB) {
    f.tag = "&&16:Exit";
    // With A = p[*] ; r and B = q[*] ; s, letters satisfy both p and q until one of the stars
    // ends. From there either r has to match along with B, or s along with A.
    return join(
        PSL_SERE_CONCAT,
        repeat(PSL_REPEAT_STAR,
               braces(psl_make_and(nodes_, propStarOperand(sA.head), propStarOperand(sB.head))),
               Nil),
        compound(compound(sA.rest, PSL_AMP_AMP, B), OR, compound(A, PSL_AMP_AMP, sB.rest)));
  }
  if (isPlainStar(A) && isPlainStar(B) && repetitionOperand(A) != Nil &&
      repetitionOperand(B) != Nil) {
    node_ptr r1 = repetitionOperand(A), r2 = repetitionOperand(B);
    const int l1 = length(r1), l2 = length(r2);
    // Both lengths must be known, and at least one must be positive so that the divisor g below is
    // not 0.
    if (l1 >= 0 && l2 >= 0 && (l1 > 0 || l2 > 0)) {
      // Copies are chosen so that both blocks have the least common length. With lengths 2 and 3,
      // g is 1 and the result repeats r1 r1 r1 && r2 r2, blocks of 6 letters on each side.
      const int g = l2 == 0 ? l1 : std::gcd(l1, l2);
      f.tag = "&&16:Exit";
      return repeat(
          PSL_REPEAT_STAR,
          braces(compound(power(nodes_, r1, l2 / g), PSL_AMP_AMP, power(nodes_, r2, l1 / g))), Nil);
    }
  }
  f.tag = "&&17:Exit";
  // Nothing was rewritten at this level, so only changes in the operands count. Reporting true
  // here would keep the loop in PSL_rewrite_sere going for ever.
  f.changed = f.cA || f.cB;
  return braces(compound(A, PSL_AMP_AMP, B));
}

node_ptr SerePass::andRule(Frame& f) {
  // With the single & the sides start together but may end apart: one matches the whole word and
  // the other the word or a beginning of it. That is why the rules here differ from those for &&.
  node_ptr A = f.A, B = f.B;
  f.changed = true;
  const bool boolA = isBoolean(A), boolB = isBoolean(B);
  if (boolA && boolB) {
    f.tag = "&1:Exit";
    return letterAnd(letterOf(A), letterOf(B));
  }
  Head hA, hB;
  if (boolA && firstLetter(nodes_, B, hB) && hB.join != 0) {
    f.tag = "&2:Exit";
    // The letter x ends on the first letter of the other side, so {x} & ({b} ; r) becomes {x & b}
    // ; r. Only the rest r still needs a pass.
    f.nested = {hB.rest, letterAnd(letterOf(A), car(hB.head)), hB.join, false};
    return Nil;
  }
  if (boolB && firstLetter(nodes_, A, hA) && hA.join != 0) {
    f.tag = "&3:Exit";
    f.nested = {hA.rest, letterAnd(letterOf(B), car(hA.head)), hA.join, false};
    return Nil;
  }
  node_ptr nA = noRedundantBraces(A), nB = noRedundantBraces(B);
  if ((boolA && opOf(nB) == PSL_SERE_CONCAT) || (boolB && opOf(nA) == PSL_SERE_CONCAT)) {
    // x & (c1 ; c2): the words of the concatenation beginning with x, and x
    // itself when the concatenation matches the empty word
    node_ptr x = boolA ? A : B;
    node_ptr y = boolA ? B : A;
    node_ptr c = boolA ? nB : nA;
    static const char* const tags[2][4] = {{"&4.1:Exit", "&4.2:Exit", "&4.3:Exit", "&4.4:Exit"},
                                           {"&5.1:Exit", "&5.2:Exit", "&5.3:Exit", "&5.4:Exit"}};
    const int k = nullCase(c);
    f.tag = tags[boolA ? 0 : 1][k];
    node_ptr fused = join(PSL_SERE_FUSION, x, y);
    switch (k) {
    case 0:
      return fused;
    case 1:
      return compound(fused, OR, compound(x, PSL_AMP_AMP, car(c)));
    case 2:
      return compound(fused, OR, compound(x, PSL_AMP_AMP, cdr(c)));
    case 3:
      return compound(x, OR, fused);
    default:
      error_unreachable_code_at(__FILE__, __LINE__, "PSL_sere_rewrite_1");
    }
  }
  // For fusions both rests must reject the empty word. Otherwise their conjunction could count a
  // rest as matched by no letters, while a fusion requires that rest to match the shared letter at
  // least.
  if (firstLetter(nodes_, A, hA) && firstLetter(nodes_, B, hB) && hA.join != 0 &&
      hA.join == hB.join &&
      (hA.join == PSL_SERE_CONCAT || (!nullable(hA.rest) && !nullable(hB.rest)))) {
    f.tag = "&6:Exit";
    f.nested = {compound(hA.rest, AND, hB.rest), letterAnd(car(hA.head), car(hB.head)), hA.join,
                false};
    return Nil;
  }
  // x & r for a repetition r: the words of r beginning with x, and x when r
  // matches the empty word
  if (boolA && isRepetitionWithoutCount(B) && nullable(B)) {
    f.tag = "&8:Exit";
    return compound(A, OR, join(PSL_SERE_FUSION, A, B));
  }
  if (boolB && isRepetitionWithoutCount(A) && nullable(A)) {
    f.tag = "&9:Exit";
    return compound(B, OR, join(PSL_SERE_FUSION, B, A));
  }
  if (boolA && opOf(nB) == PSL_SERE_FUSION) {
    f.tag = "&10:Exit";
    return join(PSL_SERE_FUSION, A, B);
  }
  if (boolB && opOf(nA) == PSL_SERE_FUSION) {
    f.tag = "&11:Exit";
    return join(PSL_SERE_FUSION, B, A);
  }
  if (isPropStar(A)) {
    f.tag = "&12:Exit";
    // The star can match the empty beginning, so B alone suffices. Otherwise the star is the
    // longer side: B runs within p letters and more p letters follow. So a[*] & B becomes B |
    // ((a[*] && B) ; a[*]).
    return compound(B, OR, join(PSL_SERE_CONCAT, compound(A, PSL_AMP_AMP, B), A));
  }
  if (isPropStar(B)) {
    f.tag = "&13:Exit";
    return compound(A, OR, join(PSL_SERE_CONCAT, compound(B, PSL_AMP_AMP, A), B));
  }
  const bool plainA = isPlainStar(A), plainB = isPlainStar(B);
  if (plainA && plainB) {
    f.tag = "&14:Exit";
    // Either star is satisfied by the empty beginning of a word, so a word that matches one of
    // them matches the conjunction.
    return compound(A, OR, B);
  }
  if (plainA) {
    f.tag = "&15:Exit";
    // The star A may match nothing, which leaves B; or A is the longer side, and then B followed
    // by arbitrary letters has to match the same word as A.
    return compound(B, OR, compound(A, PSL_AMP_AMP, join(PSL_SERE_CONCAT, B, trueStar())));
  }
  if (plainB) {
    f.tag = "&16:Exit";
    return compound(A, OR, compound(B, PSL_AMP_AMP, join(PSL_SERE_CONCAT, A, trueStar())));
  }
  f.tag = "&17:Exit";
  f.changed = f.cA || f.cB;
  return compound(A, AND, B);
}

node_ptr SerePass::orRule(Frame& f) {
  node_ptr A = f.A, B = f.B;
  Head hA, hB;
  // Factors out a common first letter: {a} ; r | {a} ; s becomes {a} ; (r | s), with r | s going
  // to a nested pass. The letters are compared as nodes, which works because equal letters share
  // one node.
  if (firstLetter(nodes_, A, hA) && firstLetter(nodes_, B, hB) && hA.head == hB.head &&
      hA.join == hB.join) {
    if (hA.join != 0) {
      f.tag = "|1.1:Exit";
      f.changed = true;
      f.nested = {compound(hA.rest, OR, hB.rest), hA.head, hA.join, false};
      return Nil;
    }
    f.tag = "|1.2:Exit";
    return hA.head;
  }
  f.tag = "|2:Exit";
  f.changed = f.cA || f.cB;
  return compound(A, OR, B);
}

node_ptr SerePass::run(node_ptr root, bool* changed) {
  // Frames replace recursion, so the depth of a SERE is limited by memory rather than by the call
  // stack. A finished frame leaves its outcome in last, and the frame below picks it up on the
  // next round.
  std::vector<Frame> stack;
  stack.push_back(Frame{root});
  Outcome last{Nil, false};
  // hands an outcome to the frame below, or to the caller
  auto finish = [&](node_ptr result, bool flag) {
    stack.pop_back();
    last = {result, flag};
  };
  // consumes the outcome of the child just finished into the current frame
  bool haveChild = false;
  while (!stack.empty()) {
    // The reference is valid only until the next push or pop of the stack. The stages below
    // therefore update f first and push a new frame last.
    Frame& f = stack.back();
    if (haveChild) {
      haveChild = false;
      if (f.stage == 1) {
        f.A = last.result;
        f.cA = last.changed;
      } else if (f.stage == 2) {
        f.B = last.result;
        f.cB = last.changed;
      } else if (f.stage == 4) {
        // The rule set the change flag before asking for the nested pass, so the flag reported by
        // that pass is not needed.
        f.result = f.nested.nestedFirst ? join(f.nested.op, last.result, f.nested.fixed)
                                        : join(f.nested.op, f.nested.fixed, last.result);
      }
    }
    node_ptr n = f.n;
    switch (f.stage) {
    case 0: {
      trace("Enter", n);
      if (n == Nil || psl_node_is_leaf(n) || psl_node_is_id(n) ||
          PslNode_is_trans_propositional(n)) {
        finish(n, false);
        haveChild = true;
        continue;
      }
      // A letter keeps its braces, because the rules for the enclosing compound recognise a letter
      // by them.
      if (isBoolean(n)) {
        trace("PSL_SERE 1:Exit", n);
        sere_memoize(env_, n, n);
        finish(n, false);
        haveChild = true;
        continue;
      }
      if (node_ptr m = sere_memoized(env_, n)) {
        finish(m, false);
        haveChild = true;
        continue;
      }
      if (psl_node_sere_is_repeated(n)) {
        // A repetition ends the walk: its operand gets no frame and is rewritten only if a rule
        // later takes it out. Dropping braces at the operand is not reported as a change.
        node_ptr out = repeat(opOf(car(n)), noBraces(car(car(n))), cdr(n));
        trace("r[]:Exit", out);
        sere_memoize(env_, n, out);
        finish(out, false);
        haveChild = true;
        continue;
      }
      node_ptr left = isBraces(n) ? car(n) : (opOf(n) == PSL_SERE_COMPOUND ? car(car(n)) : car(n));
      f.stage = 1;
      stack.push_back(Frame{left});
      continue;
    }
    case 1: {
      if (isBraces(n)) {
        // Braces reaching this stage do not hold a letter, so they are dropped and the result is
        // that of their content.
        f.result = f.A;
        f.changed = f.cA;
        f.tag = "PSL_SERE 2:Exit";
        f.stage = 5;
        continue;
      }
      node_ptr right = opOf(n) == PSL_SERE_COMPOUND ? cdr(car(n)) : cdr(n);
      f.stage = 2;
      stack.push_back(Frame{right});
      continue;
    }
    case 2: {
      f.stage = 5;
      if (opOf(n) == PSL_SERE_COMPOUND) {
        const int op = opOf(car(n));
        f.result = op == PSL_AMP_AMP ? andLenRule(f) : (op == AND ? andRule(f) : orRule(f));
        // A rule that filled nested has no result yet. Stage 4 then waits for the nested outcome
        // and joins it with the fixed part.
        if (f.nested.node != Nil) {
          f.stage = 4;
          stack.push_back(Frame{f.nested.node});
        }
        continue;
      }
      f.result = psl_new_node(nodes_, opOf(n), f.A, f.B);
      f.changed = f.cA || f.cB;
      f.tag = "fall back:Exit";
      continue;
    }
    case 4:
      f.stage = 5;
      continue;
    default: {
      trace(f.tag, f.result);
      sere_memoize(env_, n, f.result);
      // The arguments are passed by value, as finish pops the frame f refers to before storing the
      // outcome.
      finish(f.result, f.changed);
      haveChild = true;
      continue;
    }
    }
  }
  if (changed != nullptr) *changed = last.changed;
  return last.result;
}

} // namespace

node_ptr PSL_sere_rewrite_1(TesselEnv_ptr env, node_ptr sere, bool* changed) {
  SerePass pass(env);
  bool c = false;
  node_ptr out = pass.run(sere, &c);
  // The caller's flag is only raised here and never cleared, so the caller has to reset it before
  // each pass, as the loop in PSL_rewrite_sere does.
  if (c && changed != nullptr) *changed = true;
  return out;
}

namespace {

// Whether a counted repetition (r[*n], r[*i..j]) occurs in the SERE.
bool has_counted_repetition(node_ptr sere) {
  std::vector<node_ptr> todo{sere};
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    // Shared nodes are entered once; without the set, a SERE with heavy sharing would be walked
    // again along each path.
    if (n == Nil || psl_node_is_leaf(n) || !seen.insert(n).second) continue;
    if (psl_node_sere_is_star_count(n)) return true;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

} // namespace

node_ptr PSL_rewrite_sere(TesselEnv_ptr env, node_ptr sere) {
  // Counted repetitions are unrolled below: a SERE whose unrolling would
  // hold more elements than an automaton may have is refused first.
  if (has_counted_repetition(sere))
    PslNode_require_sere_expansion_within_limit(env, sere, PSL_AUTOMATON_EXPANSION_LIMIT);
  node_ptr expanded = PSL_sere_expand_repetitions(env, sere);
  node_ptr current = expanded;
  // A rule's result may enable another rule, so the pass is repeated on its own output until no
  // rule fires.
  for (bool changed = true; changed;) {
    changed = false;
    current = PSL_sere_rewrite_1(env, current, &changed);
  }
  // Files the fixpoint, rather than the result of a single pass, under the expanded SERE. The SERE
  // passed in gets no entry of its own from this line.
  sere_memoize(env, expanded, current);
  return current;
}

// --- The normal-form record ---

namespace {

node_ptr appended(TesselEnv_ptr env, node_ptr list, node_ptr element) {
  node_ptr cell = NodeMgr_cons(TesselEnv_nodes(env), element, Nil);
  if (list == Nil) return cell;
  node_ptr l = list;
  while (cdr(l) != Nil)
    l = cdr(l);
  // The last cell is changed in place, so a list given to one of the set functions and extended
  // later also changes for whoever else holds it. Walking to the end makes each addition linear in
  // the length.
  setcdr(l, cell);
  return list;
}

} // namespace

normalized_psl_ptr normalized_psl_create() {
  // Allocated with new and owned by whoever receives it; PslNormalize_fmcad passes it on to its
  // caller.
  return new normalized_psl();
}
void normalized_psl_set_ltl(normalized_psl_ptr self, node_ptr ltl) {
  self->ltl = ltl;
}
node_ptr normalized_psl_get_ltl(normalized_psl_ptr self) {
  // The get functions accept null because PslNormalize_fmcad returns null for an empty formula.
  // The set and add functions need a record.
  return self == nullptr ? Nil : self->ltl;
}
void normalized_psl_set_ltls(normalized_psl_ptr self, node_ptr list) {
  self->ltls = list;
}
void normalized_psl_add_ltls(TesselEnv_ptr env, normalized_psl_ptr self, node_ptr f) {
  self->ltls = appended(env, self->ltls, f);
}
node_ptr normalized_psl_get_ltls(normalized_psl_ptr self) {
  return self == nullptr ? Nil : self->ltls;
}
void normalized_psl_set_psl(normalized_psl_ptr self, node_ptr list) {
  self->psl = list;
}
void normalized_psl_add_psl(TesselEnv_ptr env, normalized_psl_ptr self, node_ptr f) {
  self->psl = appended(env, self->psl, f);
}
node_ptr normalized_psl_get_psl(normalized_psl_ptr self) {
  return self == nullptr ? Nil : self->psl;
}
void normalized_psl_set_new_symbols(normalized_psl_ptr self, node_ptr list) {
  self->new_symbols = list;
}
void normalized_psl_add_new_symbol(TesselEnv_ptr env, normalized_psl_ptr self, node_ptr s) {
  self->new_symbols = appended(env, self->new_symbols, s);
}
node_ptr normalized_psl_get_new_symbols(normalized_psl_ptr self) {
  return self == nullptr ? Nil : self->new_symbols;
}

// --- Suffix operators and small services ---

bool psl_node_is_suffix_expression(node_ptr node) {
  const int op = opOf(node);
  return op == PSL_SUFFIX_IMPL_OVERLAP || op == PSL_SUFFIX_IMPL_DIAMOND ||
         op == PSL_SUFFIX_IMPL_NEXT;
}
node_ptr psl_node_suffix_expression_get_premise(node_ptr node) {
  // A suffix operator keeps premise and consequence under one inner node, its left child, so both
  // accessors go down two levels.
  return car(car(node));
}
node_ptr psl_node_suffix_expression_get_consequence(node_ptr node) {
  return cdr(car(node));
}

node_ptr psl_conv_new_node(NodeMgr_ptr nodes, int conversion, int kind, node_ptr left,
                           node_ptr right) {
  TesselEnv_ptr env = NodeMgr_get_environment(nodes);
  // Just these two conversions are known. Another value is reported on the error stream before the
  // run is stopped.
  if (conversion != PSL2CORE && conversion != PSL2PSL) {
    std::fprintf(StreamMgr_get_error_stream(TesselEnv_streams(env)),
                 "psl_conv_new_node: undefined type %d\n", conversion);
    error_unreachable_code();
  }
  return NodeMgr_find_node(nodes, psl_conv_op(env, conversion, kind), left, right);
}

void PslNode_print(FILE* file, MasterPrinter* printer, node_ptr node) {
  print_node(printer, file, node);
}

node_ptr PslNormalize_fmcad_make_new_variable(TesselEnv_ptr env, int n) {
  // The number becomes part of the name: 7 gives _PN_7. Distinct numbers are what keeps the
  // variables apart.
  return sym_intern(env, ("_PN_" + std::to_string(n)).c_str());
}

// --- Negation normal form ---

namespace {

bool isSereKind(node_ptr n) {
  // Relies on the SERE kinds being numbered in one unbroken run from PSL_SERE to
  // PSL_SERE_REPEATED. A new SERE kind has to be placed within that range to be recognised here.
  return opOf(n) >= PSL_SERE && opOf(n) <= PSL_SERE_REPEATED;
}

// A result to build once the normal forms of some subformulas are known:
// a tree of fixed nodes, holes (the normal form of a node) and new nodes.
class Plan {
public:
  struct Item {
    int what; // 0 fixed, 1 hole, 2 new node
    node_ptr node;
    // For a new node, its kind and the indices of its children in items; -1 marks an absent child,
    // which build turns into null.
    int type, left, right;
  };
  int fixed(node_ptr n) { return add({0, n, 0, -1, -1}); }
  int hole(node_ptr n) { return add({1, n, 0, -1, -1}); }
  // Children are added before their parent, so the index returned by the outermost call is the
  // root of the plan.
  int make(int type, int left, int right = -1) { return add({2, Nil, type, left, right}); }
  std::vector<Item> items;

private:
  int add(Item it) {
    items.push_back(it);
    return static_cast<int>(items.size()) - 1;
  }
};

class Nnf {
public:
  explicit Nnf(NodeMgr_ptr nodes) : nodes_(nodes) {}

  node_ptr run(node_ptr root) {
    // A node stays on the stack until the holes of its plan are filled, and is planned again on
    // its next visit. This ends because mk returns shared nodes: the second plan names the same
    // holes, which are then found in done_.
    std::vector<node_ptr> stack{root};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      if (done_.count(n) != 0) {
        stack.pop_back();
        continue;
      }
      Plan p;
      const int top = plan(n, p);
      bool ready = true;
      for (const Plan::Item& it : p.items)
        if (it.what == 1 && done_.count(it.node) == 0) {
          ready = false;
          stack.push_back(it.node);
        }
      if (!ready) continue;
      stack.pop_back();
      done_[n] = build(p, top);
    }
    return done_.at(root);
  }

private:
  node_ptr mk(int type, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(nodes_, type, l, r);
  }
  // NOT over null is the mark of a strong operator, not a negation. The suffix rules insert it as
  // a fixed item so that it is not planned as a formula.
  node_ptr strong() { return mk(NOT, Nil); }
  // (s <>-> TRUE)!
  node_ptr occurs(node_ptr s) {
    return mk(PSL_SUFFIX_IMPL_DIAMOND, mk(COLON, s, psl_node_make_true(nodes_)), strong());
  }

  node_ptr build(const Plan& p, int i) {
    // Recursion is limited by the few levels of a single plan, not by the depth of the formula,
    // because holes are looked up in done_.
    if (i < 0) return Nil;
    const Plan::Item& it = p.items[static_cast<size_t>(i)];
    if (it.what == 0) return it.node;
    if (it.what == 1) return it.node == Nil ? Nil : done_.at(it.node);
    return mk(it.type, build(p, it.left), build(p, it.right));
  }

  // The hole of a node that may be null.
  int sub(Plan& p, node_ptr n) { return n == Nil ? p.fixed(Nil) : p.hole(n); }

  int plan(node_ptr n, Plan& p) {
    if (n == Nil || psl_node_is_leaf(n) || psl_node_is_id(n)) return p.fixed(n);
    const int op = opOf(n);
    node_ptr a = car(n), b = cdr(n);
    switch (op) {
    case IMPLIES:
      return p.make(OR, p.hole(mk(NOT, a)), p.hole(b));
    case IFF:
      // a <-> b becomes (!a | b) & (a | !b). The two disjunctions are holes, so the negations
      // inside them are pushed further down in their own turn.
      return p.make(AND, p.hole(mk(OR, mk(NOT, a), b)), p.hole(mk(OR, a, mk(NOT, b))));
    case OP_GLOBAL:
    case OP_FUTURE:
    case PSL_ALWAYS:
    case PSL_EVENTUALLY_STRONG:
      // A SERE cannot stand as a plain temporal operand, so it is replaced by the formula that it
      // occurs. It goes in as a fixed item since no negation is moved inside a SERE.
      if (isSereKind(a)) return p.make(op, p.fixed(occurs(a)), p.fixed(b));
      break;
    case PSL_SUFFIX_IMPL_OVERLAP:
    case PSL_SUFFIX_IMPL_DIAMOND: {
      node_ptr r = car(a), phi = cdr(a);
      const int consequence =
          isSereKind(phi) ? p.make(PSL_SUFFIX_IMPL_DIAMOND,
                                   p.make(COLON, p.hole(phi), p.fixed(psl_node_make_true(nodes_))),
                                   p.fixed(strong()))
                          : p.hole(phi);
      // The premise r is a SERE and is carried over untouched; only the consequence is normalised.
      // A consequence that is itself a SERE s was wrapped above as s <>-> TRUE.
      return p.make(op, p.make(COLON, p.fixed(r), consequence), p.fixed(strong()));
    }
    case PSL_NEVER:
      return p.make(PSL_ALWAYS, p.hole(mk(NOT, a)));
    case NOT:
      return negation(n, a, p);
    default:
      break;
    }
    return p.make(op, sub(p, a), sub(p, b));
  }

  int negation(node_ptr n, node_ptr g, Plan& p) {
    // n is the whole negation and g its operand. Each case moves NOT one level down by duality and
    // leaves the smaller negations as holes, so repeated planning brings them to the atoms.
    const int op = opOf(g);
    node_ptr a = g == Nil ? Nil : car(g), b = g == Nil ? Nil : cdr(g);
    switch (op) {
    case ARRAY:
    case FALSEEXP:
    case TRUEEXP:
    case ATOM:
    case DOT:
    case BIT:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
      return p.fixed(n); // the negation of a relation is an atom of its own
    case IMPLIES:
      return p.make(AND, p.hole(a), p.hole(mk(NOT, b)));
    case IFF:
      return p.make(OR, p.hole(mk(AND, a, mk(NOT, b))), p.hole(mk(AND, mk(NOT, a), b)));
    case OR:
      return p.make(AND, p.hole(mk(NOT, a)), p.hole(mk(NOT, b)));
    case AND:
      return p.make(OR, p.hole(mk(NOT, a)), p.hole(mk(NOT, b)));
    case NOT:
      return p.hole(a);
    case UNTIL:
    case PSL_UNTIL_STRONG:
      // !(a U b) is !a V !b: until and releases are duals, so both operands are negated and keep
      // their places.
      return p.make(RELEASES, p.hole(mk(NOT, a)), p.hole(mk(NOT, b)));
    case RELEASES:
    case PSL_W:
      return p.make(PSL_UNTIL_STRONG, p.hole(mk(NOT, a)), p.hole(mk(NOT, b)));
    case PSL_UNTIL: // a until b fails where b never came while a stopped
      return p.make(PSL_UNTIL_STRONG, p.hole(mk(NOT, b)), p.hole(mk(AND, mk(NOT, a), mk(NOT, b))));
    case OP_NEXT:
    case PSL_NEXT_STRONG:
    case PSL_NEXT:
    case PSL_X_STRONG:
    case PSL_X:
      return p.make(op, p.hole(mk(NOT, a)), p.fixed(b));
    case OP_GLOBAL:
    case PSL_ALWAYS:
      return p.make(PSL_EVENTUALLY_STRONG, p.hole(mk(NOT, a)));
    case OP_FUTURE:
    case PSL_EVENTUALLY_STRONG:
      return p.make(PSL_ALWAYS, p.hole(mk(NOT, a)));
    case PSL_SUFFIX_IMPL_OVERLAP:
    case PSL_SUFFIX_IMPL_DIAMOND: {
      node_ptr r = car(a), phi = cdr(a);
      // The dual below negates the consequence, and a SERE has to be turned into a formula first.
      if (isSereKind(phi)) phi = occurs(phi);
      const int dual =
          op == PSL_SUFFIX_IMPL_OVERLAP ? PSL_SUFFIX_IMPL_DIAMOND : PSL_SUFFIX_IMPL_OVERLAP;
      // r |-> f asks f after every match of r and r <>-> f after some match, so negation swaps the
      // operators: !(r |-> f) is r <>-> !f. The premise keeps its sign.
      return p.make(dual, p.make(COLON, p.fixed(r), p.hole(mk(NOT, phi))), p.fixed(strong()));
    }
    case PSL_NEVER:
      return p.hole(mk(PSL_EVENTUALLY_STRONG, a));
    default:
      // The negation of a SERE s is s |-> FALSE, which holds when s has no match. An operator with
      // no rule here is reported and ends the program.
      if (isSereKind(g))
        return p.fixed(
            mk(PSL_SUFFIX_IMPL_OVERLAP, mk(COLON, g, psl_node_make_false(nodes_)), strong()));
      TesselEnv_ptr env = NodeMgr_get_environment(nodes_);
      std::fprintf(StreamMgr_get_error_stream(TesselEnv_streams(env)),
                   "PslNNF: operator type not supported \"%d\"\n", op);
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
  }

  NodeMgr_ptr nodes_;
  std::unordered_map<node_ptr, node_ptr> done_;
};

} // namespace

node_ptr PslNNF(NodeMgr_ptr nodes, node_ptr formula) {
  return Nnf(nodes).run(formula);
}

// --- The FMCAD normal form ---

namespace {

// Turns a formula into a core formula in which suffix operators are replaced by variables. The
// record receives what those variables stand for: LTL constraints, PSL constraints and the list of
// new symbols.
class Fmcad {
public:
  Fmcad(TesselEnv_ptr env, normalized_psl_ptr out)
      : env_(env), nodes_(TesselEnv_nodes(env)), out_(out) {}

  node_ptr run(node_ptr root) {
    struct Frame {
      node_ptr n; // as normalised (suffix implications of SEREs replaced)
      int stage;
    };
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      node_ptr n = f.n;
      // A subformula used in several places is converted once, so its variables and constraints
      // are also shared.
      if (done_.count(n) != 0) {
        stack.pop_back();
        continue;
      }
      if (n == Nil || psl_node_is_leaf(n) || psl_node_is_id(n) || isSereKind(n)) {
        done_[n] = leaf(n);
        stack.pop_back();
        continue;
      }
      if (opOf(n) == PSL_SUFFIX_IMPL_OVERLAP && isSereKind(cdr(car(n)))) {
        // r |-> s becomes (r |-> (s <>-> TRUE)!)!
        node_ptr strongMark = NodeMgr_find_node(nodes_, NOT, Nil, Nil);
        node_ptr occurs = NodeMgr_find_node(
            nodes_, PSL_SUFFIX_IMPL_DIAMOND,
            NodeMgr_find_node(nodes_, COLON, cdr(car(n)), psl_node_make_true(nodes_)), strongMark);
        // A SERE on the right becomes a formula, so that combine can later treat the consequence
        // like any other. The original node is kept in alias_ because its parent still refers to
        // it.
        node_ptr replaced =
            NodeMgr_find_node(nodes_, PSL_SUFFIX_IMPL_OVERLAP,
                              NodeMgr_find_node(nodes_, COLON, car(car(n)), occurs), strongMark);
        stack.pop_back();
        stack.push_back({replaced, 0});
        alias_.emplace_back(n, replaced);
        continue;
      }
      node_ptr left, right;
      operands(n, left, right);
      if (f.stage == 0) {
        // the right operand first: it fixes the numbering of the variables
        f.stage = 1;
        // The operand pushed last is taken first, so the right one goes on top. Swapping the two
        // pushes would give the variables other numbers.
        if (left != Nil) stack.push_back({left, 0});
        if (right != Nil) stack.push_back({right, 0});
        continue;
      }
      stack.pop_back();
      done_[n] = combine(n, value(left), value(right));
    }
    // Gives replaced nodes the result of their replacement; without this a root that was itself
    // replaced would have no entry in done_.
    for (auto it = alias_.rbegin(); it != alias_.rend(); ++it)
      done_[it->first] = done_.at(it->second);
    return done_.at(root);
  }

  node_ptr value(node_ptr n) {
    if (n == Nil) return Nil;
    auto it = done_.find(n);
    if (it != done_.end()) return it->second;
    // While the loop runs, a replaced operand has no entry of its own in done_, so its result is
    // looked up through the replacement.
    for (auto a = alias_.rbegin(); a != alias_.rend(); ++a)
      if (a->first == n) return done_.at(a->second);
    return done_.at(n);
  }

private:
  static bool isSuffix(node_ptr n) {
    return opOf(n) == PSL_SUFFIX_IMPL_OVERLAP || opOf(n) == PSL_SUFFIX_IMPL_DIAMOND;
  }
  static void operands(node_ptr n, node_ptr& left, node_ptr& right) {
    if (isSuffix(n)) {
      // Premise and consequence are taken from beneath the inner colon node, so that node does not
      // get a frame of its own.
      left = car(car(n));
      right = cdr(car(n));
    } else if (psl_node_is_extended_next(n)) {
      // the operand and the condition; the count or range stays with the node
      left = car(n);
      right = psl_node_extended_next_get_condition(n);
    } else {
      left = car(n);
      right = cdr(n);
    }
  }
  node_ptr core(int op, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(nodes_, op, l, r);
  }
  node_ptr leaf(node_ptr n) {
    if (n == Nil) return Nil;
    // The value TRUE for a SERE merely fills its place. combine takes the premise from the suffix
    // formula itself and does not use the value of the left operand there.
    if (isSereKind(n)) return psl_node_make_true(nodes_);
    if (psl_node_is_id(n)) return PslNode_convert_id(env_, n, PSL2CORE);
    return psl_conv_new_node(nodes_, PSL2CORE, opOf(n), car(n), cdr(n));
  }
  node_ptr fresh() {
    // The counter lives with the environment rather than in this object, so names go on from one
    // formula to the next instead of starting over.
    return PslNormalize_fmcad_make_new_variable(env_, CaldraNames_of(env_).fresh++);
  }

  node_ptr combine(node_ptr f, node_ptr L, node_ptr R) {
    // For r |-> p with the counter at 0, p gets _PN_0 and the whole formula _PN_1. The record
    // gains G (_PN_0 -> p) and always (_PN_1 -> (r |-> _PN_0)!), and _PN_1 is returned in place of
    // the formula.
    const int op = opOf(f);
    if (isSuffix(f)) {
      auto known = byFormula_.find(f);
      if (known != byFormula_.end()) return known->second;
      node_ptr q;
      // A consequence that is TRUE needs no variable. It also arrives as !FALSE, because PslNNF
      // leaves the negation of a constant as it is.
      if (opOf(R) == TRUEEXP || (opOf(R) == NOT && opOf(car(R)) == FALSEEXP)) {
        q = psl_node_make_true(nodes_);
      } else if (byConsequence_.count(R) != 0) {
        q = byConsequence_.at(R);
      } else {
        // The table outlives this run, so a later formula with the same consequence gets the same
        // variable. The constraint and the symbol are still added below, since each record has to
        // be complete by itself.
        q = static_cast<node_ptr>(sugar_memoized(env_, REPLACE_VAR_NORMALIZE_MEMO_HASH, R));
        if (q == Nil) {
          q = fresh();
          sugar_memoize(env_, REPLACE_VAR_NORMALIZE_MEMO_HASH, R, q);
        }
        // Only q -> R is required, not the converse. That is enough where the suffix operator
        // stands unnegated, since q is then needed only to force R; under a negation it would not
        // be.
        normalized_psl_add_ltls(env_, out_, core(OP_GLOBAL, core(IMPLIES, q, R)));
        normalized_psl_add_new_symbol(env_, out_, q);
        byConsequence_[R] = q;
      }
      node_ptr v = static_cast<node_ptr>(sugar_memoized(env_, REPLACE_VAR_NORMALIZE_MEMO_HASH, f));
      if (v == Nil) {
        v = fresh();
        sugar_memoize(env_, REPLACE_VAR_NORMALIZE_MEMO_HASH, f, v);
      }
      normalized_psl_add_new_symbol(env_, out_, v);
      byFormula_[f] = v;
      node_ptr strongMark = core(NOT, Nil);
      node_ptr suffix = core(op, core(COLON, car(car(f)), q), strongMark);
      // Again an implication in one direction: where v holds, the suffix formula must hold from
      // that point on. The premise is taken unchanged from the original formula.
      normalized_psl_add_psl(env_, out_, core(PSL_ALWAYS, core(IMPLIES, v, suffix)));
      return v;
    }
    // next[n] f is f under n nexts, and so on for the other next operators
    if (psl_node_is_extended_next(f)) return PslNode_next_to_ltl(env_, f, L, R, PSL2CORE);
    if (op == PSL_NEVER) return core(OP_GLOBAL, core(NOT, L));
    if (op == RELEASES || op == PSL_W) return core(NOT, core(UNTIL, core(NOT, L), core(NOT, R)));
    return psl_conv_new_node(nodes_, PSL2CORE, op, L, R);
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  normalized_psl_ptr out_;
  std::unordered_map<node_ptr, node_ptr> done_, byFormula_, byConsequence_;
  std::vector<std::pair<node_ptr, node_ptr>> alias_;
};

} // namespace

normalized_psl_ptr PslNormalize_fmcad(TesselEnv_ptr env, node_ptr formula) {
  // An empty formula gives null instead of an empty record, which the get functions above read as
  // empty parts.
  if (formula == Nil) return nullptr;
  normalized_psl_ptr out = normalized_psl_create();
  normalized_psl_set_ltl(out, Fmcad(env, out).run(formula));
  return out;
}
