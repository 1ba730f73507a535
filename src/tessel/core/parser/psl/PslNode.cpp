// The PSL node vocabulary: constructors, accessors and predicates over the
// PSL node layouts, the classifiers of the PSL fragments (propositional,
// OBE, LTL) and the supported-subset check with its diagnostics, replicator
// value sets, contexts, pruning of SERE chains and identifier conversion.
// The classifiers walk with an explicit work list, so long chains of
// connectives do not deepen the call stack.
#include "tessel/core/parser/psl/PslNode.h"

#include "tessel/core/opt/opt.h"

#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/parser/psl/psl_private.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace psl_internal;

namespace psl_internal {

// The three parts go to the error stream one after the other, so callers put any opening quote in
// the prefix, and the closing quote and newline in the suffix. Both strings are passed as "%s"
// arguments, so a percent sign in them is printed as it stands.
void print_error_with_node(TesselEnv_ptr env, const char* prefix, node_ptr expr,
                           const char* suffix) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_error(streams, "%s", prefix);
  print_node(TesselEnv_wff_printer(env), StreamMgr_get_error_stream(streams), expr);
  StreamMgr_print_error(streams, "%s", suffix);
}

} // namespace psl_internal

namespace {

// The range test relies on the operator codes from PSL_NEXT_EVENT_A_STRONG to PSL_NEXT being
// contiguous, while the two X operators lie outside it. psl_node_operand_shape repeats this
// condition, so a new next operator has to be added in both places.
bool is_extended_next_op(int op) {
  return (op >= PSL_NEXT_EVENT_A_STRONG && op <= PSL_NEXT) || op == PSL_X_STRONG || op == PSL_X;
}

bool is_ctl_op(int op) {
  return op == EU || op == AU || (op >= EX && op <= AG);
}

// Stops with the unreachable-code report after a message naming the type.
[[noreturn]] void unsupported(const char* fmt, int op) {
  // The format must take exactly one int. The message goes straight to stderr because the callers
  // have no environment at hand, and so no stream manager.
  std::fprintf(stderr, fmt, op);
  error_unreachable_code();
}

// Runs test(node, flag, push) over a work list: the test answers false to
// fail at once, or true after pushing (via push(node, flag)) what must also
// pass. Nodes are taken depth first, left parts before right ones.
template <typename Test> bool all_pass(PslNode_ptr root, int flag, Test&& test) {
  // Each entry pairs a node with the flag it is to be tested under, so one walk can apply
  // different rules to different parts. The list starts with the root alone, and the root may be
  // Nil: the test decides what Nil means.
  std::vector<std::pair<PslNode_ptr, int>> work{{root, flag}};
  std::vector<std::pair<PslNode_ptr, int>> pending;
  auto push = [&](PslNode_ptr n, int f) { pending.emplace_back(n, f); };
  while (!work.empty()) {
    // The pair is copied out before pop_back destroys the entry, and the later pushes may
    // reallocate the vector.
    auto [n, f] = work.back();
    work.pop_back();
    // The buffer is reused between steps. Without the clear, parts of an earlier node would be
    // queued again and the walk might not end.
    pending.clear();
    // A failure drops everything still queued. Tests that print or raise errors therefore report
    // only what they meet up to the first failing node, which makes the left-to-right order
    // visible to the user. If a node pushes A then B, the list ends in B, A, so A and all its
    // parts are tested before B.
    if (!test(n, f, push)) return false;
    // pushed in left-to-right order: take the first pushed first
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
      work.push_back(*it);
  }
  return true;
}

// Propositional test; flag 1 allows next() over propositional operands.
bool propositional_with_next(PslNode_ptr expr, bool next_flag) {
  // The flag travels with each node: 1 means a next() may still appear here, 0 means it may not.
  // Connectives hand their own flag down unchanged, so in "p & next(q)" both sides start with the
  // permission of the whole.
  return all_pass(expr, next_flag ? 1 : 0, [](PslNode_ptr e, int f, auto push) {
    if (e == Nil || psl_node_is_leaf(e)) return true;
    const int op = psl_node_get_op(e);
    // These are accepted whole and their operands are not visited, so a next() under a comparison
    // does not make this test fail. PslNode_propositional_contains_next does open comparisons.
    if (op == ARRAY || op == EQDEF || op == DOT || (op >= EQUAL && op <= DIVIDE) || op == PSL_EQ_EQ)
      return true;
    // CASE and PSL_ITE share one layout: the left child is a pair of condition and result, and the
    // right child is the rest, so three parts are queued. For the nodes under CONTEXT and
    // PSL_REPL_PROP only the right child is a proposition; the left one holds the context or the
    // replicator.
    switch (op) {
    case CASE:
    case PSL_ITE:
      push(car(car(e)), f);
      push(cdr(car(e)), f);
      push(cdr(e), f);
      return true;
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case PSL_OR:
    case PSL_CARET:
      push(car(e), f);
      push(cdr(e), f);
      return true;
    case CONTEXT:
    case PSL_REPL_PROP:
      push(cdr(e), f);
      return true;
    case NOT:
    case PSL_TILDE:
      push(car(e), f);
      return true;
    case NEXT:
      // The operand is queued with flag 0, so next() does not nest: with the flag set, next(p)
      // passes and next(next(p)) fails. SMALLINIT lowers the flag in the same way, though it is
      // itself accepted under either flag.
      if (f == 0) return false;
      push(car(e), 0);
      return true;
    case SMALLINIT:
      push(car(e), 0);
      return true;
    default:
      return false;
    }
  });
}

// Operators at which the OBE and LTL walks stop with success. Comparisons and arithmetic count as
// atoms here, so whatever stands below them is not examined by those walks.
bool is_obe_atom(int op) {
  return op == FAILURE || op == ARRAY || op == FALSEEXP || op == TRUEEXP || op == ATOM ||
         op == NUMBER || (op >= EQUAL && op <= DIVIDE) || op == DOT || op == PSL_EQ_EQ;
}

// Facts about the SEREs below one expression, each computed once per node
// (bottom-up, from an explicit stack), so that a long sequence, whose every
// element asks about the rest of it, is checked in linear time.
class SereFacts {
public:
  // Non-emptiness of a SERE: whether it surely takes at least one cycle.
  bool non_empty(PslNode_ptr s) { return compute(s, non_empty_, &SereFacts::non_empty_rule); }
  // Whether no repetition occurs in the SERE.
  bool repetition_free(PslNode_ptr s) {
    return compute(s, repetition_free_, &SereFacts::repetition_free_rule);
  }

private:
  using Memo = std::unordered_map<PslNode_ptr, bool>;
  // The answer of a node from its operands' answers; none, with the operand
  // in `missing`, while an operand it needs is not answered yet.
  using Rule = std::optional<bool> (*)(PslNode_ptr, const Memo&, PslNode_ptr* missing);

  // Plain nodes (no operator, a leaf, an identifier) are answered by both
  // facts with true.
  static bool is_plain(PslNode_ptr e) {
    // Plain nodes are answered before any lookup, so they never enter the memo tables, and a node
    // reported through `missing` is never Nil.
    return e == Nil || psl_node_is_leaf(e) || psl_node_is_id(e);
  }
  static std::optional<bool> answer_of(const Memo& memo, PslNode_ptr n, PslNode_ptr* missing) {
    if (is_plain(n)) return true;
    const auto it = memo.find(n);
    if (it != memo.end()) return it->second;
    *missing = n;
    return std::nullopt;
  }
  // Both operands must hold, the left one asked first.
  static std::optional<bool> both(const Memo& memo, PslNode_ptr e, PslNode_ptr* missing) {
    // Returns the left answer when it is either unknown or false. The right operand is thus asked
    // for only once the left one is known to hold, and a false left side saves computing the right
    // one.
    const std::optional<bool> l = answer_of(memo, car(e), missing);
    if (!l || !*l) return l;
    return answer_of(memo, cdr(e), missing);
  }

  static std::optional<bool> non_empty_rule(PslNode_ptr e, const Memo& memo, PslNode_ptr* missing) {
    if (is_plain(e)) return true;
    // One non-empty part is enough for a concatenation: in {a[*] ; b} the left side may take no
    // cycle, but b takes one, so the whole is non-empty. The other operators that reach the end of
    // the rule need both children to hold; braces and compounds have Nil on the right, which is
    // plain and counts as true.
    if (psl_node_get_op(e) == PSL_SERE_CONCAT) {
      const std::optional<bool> l = answer_of(memo, car(e), missing);
      if (!l || *l) return l;
      return answer_of(memo, cdr(e), missing);
    }
    if (psl_node_sere_is_plus(e)) return true;
    // A star is non-empty exactly when it carries a count, whatever the count is. A count of zero
    // is not caught here but by the count_low test in sere_test, which visits the same operands.
    if (psl_node_sere_is_star(e)) return psl_node_sere_is_star_count(e);
    return both(memo, e, missing);
  }

  static std::optional<bool> repetition_free_rule(PslNode_ptr e, const Memo& memo,
                                                  PslNode_ptr* missing) {
    if (is_plain(e)) return true;
    // Braces and operator nodes are looked through by the rule's last line, so a repetition at any
    // depth below the node makes the answer false.
    if (psl_node_sere_is_repeated(e)) return false;
    return both(memo, e, missing);
  }

  // A node stays on the stack while a missing operand is computed above it, and its rule is then
  // run again. For a concatenation with an unknown, possibly empty left side the rule runs three
  // times: it asks for the left, then for the right, then answers. Answers are keyed by node
  // address, so the nodes must not be changed while the tables live.
  static bool compute(PslNode_ptr root, Memo& memo, Rule rule) {
    PslNode_ptr missing = Nil;
    if (const std::optional<bool> known = answer_of(memo, root, &missing)) return *known;
    std::vector<PslNode_ptr> stack{root};
    while (!stack.empty()) {
      PslNode_ptr n = stack.back();
      if (memo.count(n) != 0) {
        stack.pop_back();
        continue;
      }
      const std::optional<bool> answer = rule(n, memo, &missing);
      if (!answer) {
        stack.push_back(missing);
        continue;
      }
      memo.emplace(n, *answer);
      stack.pop_back();
    }
    // The root was not plain, or answer_of would have answered it on entry, so the loop has stored
    // its answer by now.
    return memo.at(root);
  }

  Memo non_empty_;
  Memo repetition_free_;
};

// Requires the count of a star repetition to be a NUMBER or a range of a
// NUMBER to a NUMBER (or, when `infinite` is allowed, to inf); otherwise the
// expected-number error, after "In expression " and the repetition. A range
// whose high bound is below its low one is an invalid numeric value.
void require_number_count(TesselEnv_ptr env, PslNode_ptr rep, bool infinite) {
  // With `infinite` set, [*3], [*2:5], [*3:3] and [*2:inf] are accepted. [*5:2] has numeric bounds
  // but 2 < 5, so it is reported with the value 2. Zero and negative counts are let through here;
  // sere_test refuses them afterwards.
  PslNode_ptr count = psl_node_sere_star_get_count(rep);
  if (psl_node_is_number(count)) return;
  if (psl_node_is_range(count) && psl_node_is_number(psl_node_range_get_low(count))) {
    PslNode_ptr high = psl_node_range_get_high(count);
    if (infinite && psl_node_is_infinite(high)) return;
    if (psl_node_is_number(high)) {
      const int lo = psl_node_number_get_value(psl_node_range_get_low(count));
      const int hi = psl_node_number_get_value(high);
      if (hi >= lo) return;
      print_error_with_node(env, "Error in: ", rep, "\n");
      ErrorMgr_error_invalid_numeric_value(
          TesselEnv_errors(env), hi,
          "Repetition ranges expect a high bound greater than or equal to the low bound.");
    }
  }
  print_error_with_node(env, "In expression ", rep, "\n");
  ErrorMgr_error_expected_number(TesselEnv_errors(env));
}

// The low bound of a counted repetition: its count, or its range's low end.
int count_low(PslNode_ptr rep) {
  // Expects a count that require_number_count has accepted, since the bound is read as a number
  // without a check. [*3] gives 3 and [*2:5] gives 2.
  PslNode_ptr count = psl_node_sere_star_get_count(rep);
  return psl_node_number_get_value(psl_node_is_range(count) ? psl_node_range_get_low(count)
                                                            : count);
}

// The tests of the SERE walk below: a node's SERE test as the first
// element of the sequence or not, its non-emptiness, its freedom from
// repetitions.
enum SereCheck : int { kSereLater = 0, kSereFirst = 1, kSereNonEmpty = 2, kSereNoRepetition = 3 };

// Whether a SERE is in the supported subset (first: it starts the
// sequence). The checks that the definition joins with "and" are taken from
// a work list, left to right, so long sequences do not deepen the stack.
bool sere_test(TesselEnv_ptr env, PslNode_ptr root, bool first) {
  // One set of facts serves the whole walk, and the lambda holds it by reference. Each nested
  // concatenation asks about its remaining elements, and these questions are answered from the
  // tables filled by the first one.
  SereFacts facts;
  return all_pass(
      root, first ? kSereFirst : kSereLater, [env, &facts](PslNode_ptr s, int check, auto push) {
        // The two fact checks come before the Nil test on purpose: a Nil operand satisfies both
        // facts, but as a SERE to be tested it fails.
        if (check == kSereNonEmpty) return facts.non_empty(s);
        if (check == kSereNoRepetition) return facts.repetition_free(s);
        const bool at_first = check == kSereFirst;
        const int as_first = at_first ? kSereFirst : kSereLater;
        if (s == Nil) return false;
        if (PslNode_is_propositional(s)) return true;
        switch (psl_node_get_op(s)) {
        // Braces do not change the position in the sequence, so the content keeps the rule its
        // braces were tested under.
        case PSL_SERE:
          push(car(s), as_first);
          return true;
        case PSL_SERE_CONCAT:
          // A sequence at the start must surely take a cycle, so {a[*] ; b} passes and {a[*] ;
          // b[*]} fails. Once that is known, both parts are tested as later elements, the left one
          // included; otherwise the uncounted star in {a[*] ; b} would be refused as a first
          // element.
          if (at_first && !facts.non_empty(car(s)) && !facts.non_empty(cdr(s))) return false;
          push(car(s), kSereLater);
          push(cdr(s), kSereLater);
          return true;
        case PSL_SERE_FUSION:
          // The two sides of a fusion share a cycle, so each must have at least one, wherever the
          // fusion stands. The structural tests are queued first, so a malformed count in an
          // operand is reported before emptiness is looked at.
          push(car(s), kSereLater);
          push(cdr(s), kSereLater);
          push(car(s), kSereNonEmpty);
          push(cdr(s), kSereNonEmpty);
          return true;
        case PSL_SERE_COMPOUND: {
          PslNode_ptr l = psl_node_sere_compound_get_left(s);
          PslNode_ptr r = psl_node_sere_compound_get_right(s);
          // The operator sits on the inner node, not on the compound itself. An alternative that
          // does not start the sequence may be empty, so {c ; {a | b[*]}} passes here, while {a |
          // b[*]} at the start goes on to the non-emptiness check below and fails.
          const int op = psl_node_get_op(car(s));
          if (op == OR && !at_first) {
            push(l, kSereLater);
            push(r, kSereLater);
            return true;
          }
          // Both conjunctions refuse any repetition below them, even a counted one such as {a[*2]}
          // && {b}. The remaining operators, among them an alternative at the start, need both
          // sides non-empty. These facts are queued ahead of the structural tests, so an operand
          // that fails them is refused before its counts are examined.
          const int side = op == AND || op == PSL_AMP_AMP ? kSereNoRepetition : kSereNonEmpty;
          push(l, side);
          push(r, side);
          push(l, as_first);
          push(r, as_first);
          return true;
        }
        case PSL_SERE_REPEATED: {
          if (!psl_node_sere_is_star_count(s)) {
            // The [=] and [->] repetitions arrive here even with a count, since only a star with a
            // count skips this block. A bare star is refused at the start because it may take no
            // cycle, while [+] is allowed there. The repeated part must be propositional: a[+]
            // passes, {a ; b}[+] does not.
            if (psl_node_sere_is_stareq(s) || psl_node_sere_is_starminusgt(s)) return false;
            if (psl_node_sere_is_star(s) && at_first) return false;
            PslNode_ptr repeated = psl_node_sere_repeated_get_expr(s);
            return repeated == Nil || PslNode_is_propositional(repeated); // Nil: a lone [*] or [+]
          }
          // This has to run before count_low, which reads the bound as a number. After it, [*0]
          // and [*0:3] are refused because their low bound is not positive.
          require_number_count(env, s, true);
          if (count_low(s) <= 0) return false;
          // r[*i:inf] is r[*i-1] ; r[+], and only a propositional r repeats
          // without a count.
          PslNode_ptr count = psl_node_sere_star_get_count(s);
          if (psl_node_is_range(count) && psl_node_is_infinite(psl_node_range_get_high(count)) &&
              !PslNode_is_propositional(psl_node_sere_repeated_get_expr(s)))
            return false;
          // With a finite count the repeated part may be a whole sequence, so it is tested in
          // turn, under the same position rule as the repetition.
          push(psl_node_sere_repeated_get_expr(s), as_first);
          return true;
        }
        default:
          return false;
        }
      });
}

// The premise of a strong suffix implication may repeat only with counts.
bool premise_test(TesselEnv_ptr env, PslNode_ptr premise) {
  return all_pass(premise, 0, [env](PslNode_ptr e, int, auto push) {
    // Leaves stop the walk before their fields, which may hold a packed number or a string, are
    // followed as nodes.
    if (e == Nil || psl_node_is_leaf(e) || psl_node_is_id(e)) return true;
    // The walk does not enter the repeated part: only the count matters at this point, and it must
    // be finite, so a[*2:inf] raises the expected-number error while a[*] or a[+] just fails. The
    // SERE structure of the premise is tested later, when handled_step queues it.
    if (psl_node_sere_is_repeated(e)) {
      if (!psl_node_sere_is_star_count(e)) return false;
      require_number_count(env, e, false);
      return true;
    }
    push(car(e), 0);
    push(cdr(e), 0);
    return true;
  });
}

// Each message begins with the quote that closes the one opened by reject, so the two have to
// change together.
const char* const MSG_WEAK_SUFFIX = "'\nWeak suffix implications are not currently supported.\n";
const char* const MSG_OPERATOR = "'\nPSL operator not currently supported.\n";
const char* const MSG_NEXT = "'\nPSL next expression contains an unsupported feature.\n";
const char* const MSG_PREMISE =
    "'\nPremise in suffix implication contains an unsupported feature.\n";
const char* const MSG_SERE = "'\nPSL SERE expression contains an unsupported feature.\n";

// Prints the diagnostic and answers false, so that a caller can return its result directly. The
// false ends the walk, which keeps the output to the first unsupported construct.
bool reject(TesselEnv_ptr env, PslNode_ptr e, const char* msg) {
  print_error_with_node(env, "In PSL expression '", e, msg);
  return false;
}

// One step of the supported-subset walk.
template <typename Push> bool handled_step(TesselEnv_ptr env, PslNode_ptr e, Push push) {
  // Propositional parts are accepted before their operator is examined, so the checks below see
  // only temporal operators, SEREs and the nodes inside their layouts.
  if (e == Nil || PslNode_is_propositional(e)) return true;
  const int op = psl_node_get_op(e);
  // CTL operators fail without a message, so a false answer does not mean that something was
  // printed. PslNode_is_obe is the test that accepts them.
  if (is_ctl_op(op)) return false;
  if (psl_node_is_suffix_implication_weak(e)) return reject(env, e, MSG_WEAK_SUFFIX);
  // Relies on the within and whilenot operator codes being contiguous.
  if ((op >= PSL_WITHIN_STRONG && op <= PSL_WHILENOT_INCL) || op == PSL_ABORT)
    return reject(env, e, MSG_OPERATOR);
  if (psl_node_is_extended_next(e)) {
    PslNode_ptr expr = psl_node_extended_next_get_expr(e);
    PslNode_ptr cond = psl_node_extended_next_get_condition(e);
    // The operand is required, and a condition, if given, must be Boolean: a temporal or SERE
    // condition is refused. The operand itself may be temporal and is queued for its own test.
    if (expr == Nil || (cond != Nil && !PslNode_is_propositional(cond)))
      return reject(env, e, MSG_NEXT);
    push(expr, 0);
    PslNode_ptr when = psl_node_extended_next_get_when(e);
    // Both ends of a range must be numbers, so a range up to inf is an error here. A single `when`
    // is not looked at in this step.
    if (psl_node_is_range(when) && !(psl_node_is_number(psl_node_range_get_low(when)) &&
                                     psl_node_is_number(psl_node_range_get_high(when)))) {
      print_error_with_node(env, "In expression ", when, "\n");
      ErrorMgr_error_expected_number(TesselEnv_errors(env));
    }
    // The right child is a pair of `when` and condition. It is no SERE, so when its turn comes its
    // two halves are queued by the general rule below; numbers and the Boolean condition then pass
    // as propositional, and a Nil right child passes at once.
    push(cdr(e), 0);
    return true;
  }
  if (psl_node_is_suffix_implication_strong(e)) {
    PslNode_ptr premise = psl_node_suffix_implication_get_premise(e);
    // The premise is checked twice: first for its repetitions, so that the message can name the
    // premise, then as an ordinary part of the walk, where it meets the SERE rules for the start
    // of a sequence.
    if (!premise_test(env, premise)) return reject(env, e, MSG_PREMISE);
    push(premise, 0);
    push(psl_node_suffix_implication_get_consequence(e), 0);
    return true;
  }
  if (!psl_node_is_sere(e)) {
    // Unary operators have Nil on the right, which passes, so one rule serves both unary and
    // binary operators.
    push(car(e), 0);
    push(cdr(e), 0);
    return true;
  }
  // A SERE is judged as one unit, and its parts are not queued in this walk: they depend on their
  // place in the sequence, which only sere_test tracks.
  if (!sere_test(env, e, true)) return reject(env, e, MSG_SERE);
  return true;
}

} // namespace

// ---- Views and constructors ----------------------------------------------------

PslNode_ptr PslNode_convert_from_node_ptr(node_ptr expr) {
  // PslNode_ptr and node_ptr name the same type, so this and the reverse function return the very
  // node they are given, without a copy.
  return expr;
}
node_ptr PslNode_convert_to_node_ptr(PslNode_ptr expr) {
  return expr;
}

// Asks the manager to find a node with these contents instead of making a new one. The result may
// have other holders, so cells that will be relinked are made with psl_node_make_cons_new.
PslNode_ptr psl_new_node(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr left, PslNode_ptr right) {
  return NodeMgr_find_node(nodemgr, op, left, right);
}

PslNode_ptr PslNode_new_context(NodeMgr_ptr nodemgr, PslNode_ptr ctx, PslNode_ptr node) {
  return psl_new_node(nodemgr, CONTEXT, ctx, node);
}

PslNode_ptr psl_node_make_true(NodeMgr_ptr nodemgr) {
  return psl_new_node(nodemgr, TRUEEXP, Nil, Nil);
}

PslNode_ptr psl_node_make_false(NodeMgr_ptr nodemgr) {
  return psl_new_node(nodemgr, FALSEEXP, Nil, Nil);
}

PslNode_ptr psl_node_make_number(NodeMgr_ptr nodemgr, int value) {
  // The value is packed into the left pointer slot and is not a node. Code that walks trees must
  // stop at a NUMBER and read it with psl_node_number_get_value.
  return psl_new_node(nodemgr, NUMBER, NODE_FROM_INT(value), Nil);
}

// The wrapped expression need not be propositional: PSL_SERE stands for a pair of braces around
// any content, and psl_node_is_serebrackets recognizes it.
PslNode_ptr psl_node_make_sere_propositional(NodeMgr_ptr nodemgr, PslNode_ptr expr) {
  return psl_new_node(nodemgr, PSL_SERE, expr, Nil);
}

PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr nodemgr, PslNode_ptr seq1, PslNode_ptr seq2) {
  return psl_new_node(nodemgr, PSL_SERE_CONCAT, seq1, seq2);
}

PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr nodemgr, PslNode_ptr seq) {
  // Repetitions take two nodes: the inner one names the kind and holds the repeated part, the
  // outer one holds the count on its right. Nil there means no count, and a Nil `seq` makes a lone
  // [*].
  return psl_new_node(nodemgr, PSL_SERE_REPEATED, psl_new_node(nodemgr, PSL_REPEAT_STAR, seq, Nil),
                      Nil);
}

PslNode_ptr psl_node_make_sere_2ampersand(NodeMgr_ptr nodemgr, PslNode_ptr seq1, PslNode_ptr seq2) {
  return psl_node_make_sere_compound(nodemgr, seq1, PSL_AMP_AMP, seq2);
}

PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr nodemgr, PslNode_ptr seq1, PslOp op,
                                        PslNode_ptr seq2) {
  // The operator gets an inner node of its own with both operands, which is why the compound
  // accessors go through the left child twice.
  return psl_new_node(nodemgr, PSL_SERE_COMPOUND, psl_new_node(nodemgr, op, seq1, seq2), Nil);
}

PslNode_ptr psl_node_make_cons(NodeMgr_ptr nodemgr, PslNode_ptr elem, PslNode_ptr next) {
  return psl_new_node(nodemgr, CONS, elem, next);
}

PslNode_ptr psl_node_make_cons_new(NodeMgr_ptr nodemgr, PslNode_ptr elem, PslNode_ptr next) {
  // The fresh cell belongs to the list under construction, so its tail may be set later without
  // changing any other list.
  return NodeMgr_new_node(nodemgr, CONS, elem, next);
}

PslNode_ptr psl_node_make_case(NodeMgr_ptr nodemgr, PslNode_ptr cond, PslNode_ptr _then,
                               PslNode_ptr _list) {
  // `_list` is the remainder of the case, usually another CASE node, so a case of several branches
  // is a chain along the right children.
  return psl_new_node(nodemgr, CASE, psl_new_node(nodemgr, COLON, cond, _then), _list);
}

PslNode_ptr psl_node_make_failure(NodeMgr_ptr nodemgr, const char* msg, int kind) {
  auto* strings = TesselEnv_strings(NodeMgr_get_environment(nodemgr));
  node_ptr text = NODE_PTR(UStringMgr_find_string(strings, msg));
  // The text and the kind are stored as a string handle and a packed integer in node slots.
  // FAILURE counts as a leaf, which keeps the walks out of them.
  return psl_new_node(nodemgr, FAILURE, psl_new_node(nodemgr, COLON, text, NODE_FROM_INT(kind)),
                      Nil);
}

PslNode_ptr psl_node_make_extended_next(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr expr,
                                        PslNode_ptr when, PslNode_ptr condition) {
  // The pair is built even when both `when` and the condition are Nil. The accessors also accept a
  // Nil right child, as found on a next without a pair.
  return psl_new_node(nodemgr, op, expr, psl_new_node(nodemgr, COLON, when, condition));
}

// Changes the node in place, and every tree that holds it sees the change. The same goes for
// psl_node_set_right.
void psl_node_set_left(PslNode_ptr n, PslNode_ptr l) {
  setcar(n, l);
}
void psl_node_set_right(PslNode_ptr n, PslNode_ptr r) {
  setcdr(n, r);
}

// Relinks the cells of the list itself, so 1, 2, 3 becomes 3, 2, 1 and the pointer passed in now
// names the last cell. The cells must not be shared with another list. Nil gives Nil.
PslNode_ptr psl_node_cons_reverse(PslNode_ptr e) {
  PslNode_ptr result = Nil;
  while (e != Nil) {
    // The tail has to be saved first, because the next line overwrites the only link to it.
    PslNode_ptr next = cdr(e);
    setcdr(e, result);
    result = e;
    e = next;
  }
  return result;
}

// ---- Accessors ---------------------------------------------------------------

PslOp psl_node_get_op(PslNode_ptr n) {
  // Does not test for Nil, unlike has_op further down, which most of the predicates use.
  return node_get_type(n);
}
PslNode_ptr psl_node_get_left(PslNode_ptr n) {
  return car(n);
}
PslNode_ptr psl_node_get_right(PslNode_ptr n) {
  return cdr(n);
}
PslNode_ptr psl_node_get_case_cond(PslNode_ptr e) {
  return car(car(e));
}
PslNode_ptr psl_node_get_case_then(PslNode_ptr e) {
  return cdr(car(e));
}
PslNode_ptr psl_node_get_case_next(PslNode_ptr e) {
  return cdr(e);
}
PslNode_ptr psl_node_get_ite_cond(PslNode_ptr e) {
  return car(car(e));
}
PslNode_ptr psl_node_get_ite_then(PslNode_ptr e) {
  return cdr(car(e));
}
PslNode_ptr psl_node_get_ite_else(PslNode_ptr e) {
  return cdr(e);
}
// The left child pairs the premise with the consequence; the right child is kept for the mark that
// tells strong implications from weak ones.
PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr e) {
  return car(car(e));
}
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr e) {
  return cdr(car(e));
}
PslNode_ptr psl_node_repl_prop_get_replicator(PslNode_ptr e) {
  return car(e);
}
PslNode_ptr psl_node_repl_prop_get_property(PslNode_ptr e) {
  return cdr(e);
}
// A replicator holds its identifier on the left and a SETIN pair of range and value set on the
// right.
PslNode_ptr psl_node_get_replicator_id(PslNode_ptr e) {
  return car(e);
}
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr e) {
  return car(cdr(e));
}
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr e) {
  return cdr(cdr(e));
}

// The operator that combines the instances of the property: all must hold for forall, one is
// enough for forany. Any other node stops the program.
PslOp psl_node_get_replicator_join_op(PslNode_ptr e) {
  switch (psl_node_get_op(e)) {
  case PSL_FORALL:
    return AND;
  case PSL_FORANY:
    return OR;
  default:
    error_unreachable_code();
  }
}

PslNode_ptr psl_node_range_get_low(PslNode_ptr e) {
  return car(e);
}
PslNode_ptr psl_node_range_get_high(PslNode_ptr e) {
  return cdr(e);
}
int psl_node_number_get_value(PslNode_ptr e) {
  return NODE_TO_INT(car(e));
}
PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr e) {
  return car(e);
}
PslNode_ptr psl_node_extended_next_get_when(PslNode_ptr e) {
  // Without a right child there is neither a `when` nor a condition, and both accessors answer
  // Nil. An answer of Nil can also come from an empty half of the pair.
  return cdr(e) == Nil ? Nil : car(cdr(e));
}
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr e) {
  return cdr(e) == Nil ? Nil : cdr(cdr(e));
}
PslNode_ptr psl_node_cons_get_element(PslNode_ptr e) {
  return car(e);
}
PslNode_ptr psl_node_cons_get_next(PslNode_ptr e) {
  return cdr(e);
}
PslOp psl_node_sere_repeated_get_op(PslNode_ptr e) {
  return psl_node_get_op(car(e));
}

PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr e) {
  // All braces around the repeated part are removed, so {{a}}[*] gives a, and a lone [*] gives
  // Nil. psl_node_sere_star_get_starred returns the same part with its braces.
  PslNode_ptr r = car(car(e));
  while (psl_node_is_serebrackets(r))
    r = car(r);
  return r;
}

PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr e) {
  return cdr(e);
}
PslNode_ptr psl_node_sere_star_get_count(PslNode_ptr e) {
  return cdr(e);
}
PslNode_ptr psl_node_sere_star_get_starred(PslNode_ptr e) {
  return car(car(e));
}

PslNode_ptr psl_node_sere_propositional_get_expr(PslNode_ptr e) {
  // The node itself must be a pair of braces, as its left child is taken unconditionally. {{p}}
  // gives p.
  PslNode_ptr r = car(e);
  while (psl_node_is_serebrackets(r))
    r = car(r);
  return r;
}

PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr e) {
  return car(car(e));
}
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr e) {
  return cdr(car(e));
}

namespace {
// The node itself, or the operation it wraps in one pair of braces.
PslNode_ptr unwrap_one(PslNode_ptr e, int op) {
  // Just one pair is looked through: {a ; b} is seen as a concatenation, {{a ; b}} is not. The
  // concatenation and fusion predicates use the same helper as their accessors, so both agree on
  // what counts.
  if (psl_node_is_serebrackets(e) && car(e) != Nil && psl_node_get_op(car(e)) == op) return car(e);
  return e;
}
} // namespace

PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr e) {
  // Any other non-Nil node is not refused; its own left child is returned. Callers therefore ask
  // psl_node_sere_is_concat first, as the loops below do.
  return e == Nil ? Nil : car(unwrap_one(e, PSL_SERE_CONCAT));
}
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr e) {
  return e == Nil ? Nil : cdr(unwrap_one(e, PSL_SERE_CONCAT));
}
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr e) {
  return e == Nil ? Nil : car(unwrap_one(e, PSL_SERE_FUSION));
}
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr e) {
  return e == Nil ? Nil : cdr(unwrap_one(e, PSL_SERE_FUSION));
}

PslNode_ptr psl_node_sere_concat_get_leftmost(PslNode_ptr e) {
  // Each step may pass one pair of braces, so {a ; b} ; c gives a. A node that is no concatenation
  // is returned unchanged.
  while (psl_node_sere_is_concat(e))
    e = psl_node_sere_concat_get_left(e);
  return e;
}

PslNode_ptr psl_node_sere_concat_get_rightmost(PslNode_ptr e) {
  while (psl_node_sere_is_concat(e))
    e = psl_node_sere_concat_get_right(e);
  return e;
}

// ---- Predicates ----------------------------------------------------------------

namespace {
bool has_op(PslNode_ptr e, int op) {
  return e != Nil && psl_node_get_op(e) == op;
}
bool is_repetition_of(PslNode_ptr e, int kind) {
  // Both levels are checked, the repetition and the kind below it, so a true answer also means
  // that the repeated part may be read through the left child twice.
  return has_op(e, PSL_SERE_REPEATED) && has_op(car(e), kind);
}
} // namespace

bool psl_node_is_sere(PslNode_ptr expr) {
  // Relies on the SERE operator codes lying together between PSL_SERE and PSL_SERE_REPEATED.
  return expr != Nil && psl_node_get_op(expr) >= PSL_SERE &&
         psl_node_get_op(expr) <= PSL_SERE_REPEATED;
}
bool psl_node_is_serebrackets(PslNode_ptr expr) {
  return has_op(expr, PSL_SERE);
}
bool psl_node_is_sere_compound_binary(PslNode_ptr e) {
  return has_op(e, PSL_SERE_COMPOUND);
}
bool psl_node_sere_is_repeated(PslNode_ptr e) {
  return has_op(e, PSL_SERE_REPEATED);
}
bool psl_node_sere_is_star(PslNode_ptr e) {
  return is_repetition_of(e, PSL_REPEAT_STAR);
}
bool psl_node_sere_is_plus(PslNode_ptr e) {
  return is_repetition_of(e, PSL_REPEAT_PLUS);
}
bool psl_node_sere_is_stareq(PslNode_ptr e) {
  return is_repetition_of(e, PSL_REPEAT_EQ);
}
bool psl_node_sere_is_starminusgt(PslNode_ptr e) {
  return is_repetition_of(e, PSL_REPEAT_GOTO);
}
bool psl_node_sere_is_star_count(PslNode_ptr e) {
  // The [=] and [->] forms answer false although they keep a count in the same place.
  return psl_node_sere_is_star(e) && cdr(e) != Nil;
}
bool psl_node_sere_is_star_count_zero(PslNode_ptr e) {
  // Looks at single numbers only: [*0] answers true, the range [*0:3] false.
  return psl_node_sere_is_star_count(e) && psl_node_is_number(cdr(e)) &&
         psl_node_number_get_value(cdr(e)) == 0;
}
bool psl_node_sere_is_standalone_star(PslNode_ptr e) {
  return psl_node_sere_is_star(e) && car(car(e)) == Nil;
}
bool psl_node_sere_is_standalone_plus(PslNode_ptr e) {
  return psl_node_sere_is_plus(e) && car(car(e)) == Nil;
}

bool psl_node_is_propstar(PslNode_ptr e) {
  // All outer braces are removed first. The count is not examined, so p[*] and p[*3] both qualify,
  // while a lone [*] and {a ; b}[*] do not.
  while (psl_node_is_serebrackets(e))
    e = car(e);
  if (!psl_node_sere_is_star(e)) return false;
  PslNode_ptr r = psl_node_sere_repeated_get_expr(e);
  return r != Nil && PslNode_is_propositional(r);
}

bool psl_node_sere_is_2ampersand(PslNode_ptr e) {
  return psl_node_is_sere_compound_binary(e) && has_op(car(e), PSL_AMP_AMP);
}

bool psl_node_sere_is_or(PslNode_ptr e) {
  // Stops at empty braces instead of stepping to Nil. Unlike the concatenation test, it looks
  // through any number of braces.
  while (psl_node_is_serebrackets(e) && car(e) != Nil)
    e = car(e);
  return psl_node_is_sere_compound_binary(e) && has_op(car(e), OR);
}

bool psl_node_sere_is_concat(PslNode_ptr e) {
  return has_op(unwrap_one(e, PSL_SERE_CONCAT), PSL_SERE_CONCAT);
}
bool psl_node_sere_is_fusion(PslNode_ptr e) {
  return has_op(unwrap_one(e, PSL_SERE_FUSION), PSL_SERE_FUSION);
}

bool psl_node_sere_is_propositional(PslNode_ptr e) {
  // At least one pair of braces is needed: {p} and {{p}} answer true, a bare p false. Nil is
  // propositional, so empty braces answer true as well.
  while (psl_node_is_serebrackets(e)) {
    if (PslNode_is_propositional(car(e))) return true;
    e = car(e);
  }
  return false;
}

bool psl_node_sere_is_trans_propositional(PslNode_ptr e) {
  while (psl_node_is_serebrackets(e)) {
    if (PslNode_is_trans_propositional(car(e))) return true;
    e = car(e);
  }
  return false;
}

bool psl_node_sere_is_concat_fusion(PslNode_ptr e) {
  if (e == Nil) return false;
  return all_pass(e, 0, [](PslNode_ptr n, int, auto push) {
    // Nil as a part fails, though empty braces pass further down: an operand may be empty inside
    // its braces but not absent. A bare Boolean or a repetition as an element fails too, since an
    // element must be braced.
    if (n == Nil) return false;
    const int op = psl_node_get_op(n);
    if (op == PSL_SERE_CONCAT || op == PSL_SERE_FUSION) {
      push(car(n), 0);
      push(cdr(n), 0);
      return true;
    }
    if (op != PSL_SERE) return false;
    PslNode_ptr content = car(n);
    if (content == Nil || !psl_node_is_sere(content)) return true;
    // A braced element may stand in braces of its own ({{a | b}; c}).
    const int cop = psl_node_get_op(content);
    if (cop == PSL_SERE_CONCAT || cop == PSL_SERE_FUSION || cop == PSL_SERE) {
      push(content, 0);
      return true;
    }
    return false;
  });
}

namespace {
// Chains of concatenations (and fusions when allowed) of braced elements
// each of which is one cycle's Boolean: neither a hole (until!, X!,
// eventually!) nor another temporal property (the consequence of a suffix
// implication, braced by its removal), which the element-wise passes would
// cut to its first operand.
bool holes_free(PslNode_ptr e, bool allow_fusion) {
  if (e == Nil) return false;
  return all_pass(e, 0, [allow_fusion](PslNode_ptr n, int, auto push) {
    if (n == Nil) return false;
    const int op = psl_node_get_op(n);
    if (op == PSL_SERE_CONCAT || (allow_fusion && op == PSL_SERE_FUSION)) {
      push(car(n), 0);
      push(cdr(n), 0);
      return true;
    }
    if (op != PSL_SERE) return false;
    PslNode_ptr content = car(n);
    // Nested SERE content is checked by a new call that allows fusions whatever the outer setting,
    // so the caller's choice governs only the outermost chain. The call depth follows the nesting
    // of braces, not the length of a chain.
    if (psl_node_is_sere(content)) return holes_free(content, true);
    return PslNode_is_trans_propositional(content);
  });
}
} // namespace

bool psl_node_sere_is_concat_holes_free(PslNode_ptr e) {
  return holes_free(e, false);
}
bool psl_node_sere_is_concat_fusion_holes_free(PslNode_ptr e) {
  return holes_free(e, true);
}

bool psl_node_is_suffix_implication(PslNode_ptr expr) {
  return has_op(expr, PSL_SUFFIX_IMPL_OVERLAP) || has_op(expr, PSL_SUFFIX_IMPL_NEXT);
}
bool psl_node_is_suffix_implication_weak(PslNode_ptr expr) {
  // The right slot carries the strength: Nil marks a weak implication, a NOT node a strong one. An
  // implication with something else there is neither.
  return psl_node_is_suffix_implication(expr) && cdr(expr) == Nil;
}
bool psl_node_is_suffix_implication_strong(PslNode_ptr expr) {
  return psl_node_is_suffix_implication(expr) && has_op(cdr(expr), NOT);
}
bool psl_node_is_extended_next(PslNode_ptr e) {
  return e != Nil && is_extended_next_op(psl_node_get_op(e));
}

// Leaves may keep packed integers or strings in their child slots, so the walks test for a leaf
// before they follow a child. Nil is included, which lets them treat an absent operand as a leaf.
// Identifiers built with DOT or ARRAY are not leaves.
bool psl_node_is_leaf(PslNode_ptr expr) {
  if (expr == Nil) return true;
  const int op = psl_node_get_op(expr);
  return op == FAILURE || op == FALSEEXP || op == TRUEEXP || op == ATOM || op == NUMBER ||
         op == NUMBER_BIG || (op >= NUMBER_UNSIGNED_WORD && op <= NUMBER_EXP);
}

bool psl_node_is_id(PslNode_ptr expr) {
  return has_op(expr, ATOM) || has_op(expr, DOT) || has_op(expr, ARRAY);
}
// The node must not be Nil here, nor in the false, cons and replicated-property tests. The tests
// written with has_op answer false for Nil.
bool psl_node_is_true(PslNode_ptr e) {
  return psl_node_get_op(e) == TRUEEXP;
}
bool psl_node_is_false(PslNode_ptr e) {
  return psl_node_get_op(e) == FALSEEXP;
}
bool psl_node_is_number(PslNode_ptr e) {
  return has_op(e, NUMBER);
}
bool psl_node_is_cons(PslNode_ptr e) {
  return psl_node_get_op(e) == CONS;
}
bool psl_node_is_range(PslNode_ptr expr) {
  return has_op(expr, PSL_RANGE);
}
bool psl_node_is_repl_prop(PslNode_ptr _prop) {
  return psl_node_get_op(_prop) == PSL_REPL_PROP;
}
bool psl_node_is_word_number(PslNode_ptr e) {
  return has_op(e, NUMBER_UNSIGNED_WORD) || has_op(e, NUMBER_SIGNED_WORD);
}
bool psl_node_is_boolean_type(PslNode_ptr expr) {
  return has_op(expr, BOOLEAN);
}
bool psl_node_is_infinite(PslNode_ptr expr) {
  return has_op(expr, PSL_INF);
}
bool psl_node_is_ite(PslNode_ptr _ite) {
  // The inner pair is checked as well, so that the accessors for the condition and its result can
  // be used on a node that passes.
  return has_op(_ite, PSL_ITE) && has_op(car(_ite), COLON);
}
bool psl_node_is_case(PslNode_ptr _case) {
  return has_op(_case, CASE) && has_op(car(_case), COLON);
}
bool psl_node_is_replicator(PslNode_ptr _repl) {
  return (has_op(_repl, PSL_FORALL) || has_op(_repl, PSL_FORANY)) && has_op(cdr(_repl), SETIN);
}

bool psl_node_is_id_equal(PslNode_ptr _id1, PslNode_ptr _id2) {
  PslNode_ptr a = _id1;
  PslNode_ptr b = _id2;
  while (true) {
    // An absent part equals only another absent part, so an identifier whose context is Nil
    // differs from one with a context.
    if (a == Nil || b == Nil) return a == b;
    if (psl_node_get_op(a) != psl_node_get_op(b)) return false;
    switch (psl_node_get_op(a)) {
    case ATOM:
    case NUMBER:
      // Compares the stored slot itself: the name of an atom or the packed value of a number.
      return car(a) == car(b);
    case ARRAY:
    case DOT:
      // Only the left part recurses, and the loop goes on with the right one. For a.b against a.c
      // the left parts agree, then b and c are compared and the answer is false. Different
      // operators answer false above; the program stops only when both nodes have the same
      // unsupported operator.
      if (!psl_node_is_id_equal(car(a), car(b))) return false;
      a = cdr(a);
      b = cdr(b);
      break;
    default:
      unsupported("psl_node_is_id_equal: operator type not supported \"%d\"\n", psl_node_get_op(a));
    }
  }
}

bool psl_node_is_num_equal(PslNode_ptr _id1, PslNode_ptr _id2) {
  // Compares the packed values without checking the operators, so both arguments must be NUMBER
  // nodes.
  return car(_id1) == car(_id2);
}

// ---- Classifiers ---------------------------------------------------------------

bool PslNode_is_propositional(PslNode_ptr expr) {
  return propositional_with_next(expr, false);
}

// Differs from PslNode_is_propositional in admitting one level of next(): "p & next(q)" passes
// here and fails there.
bool PslNode_is_trans_propositional(PslNode_ptr expr) {
  return propositional_with_next(expr, true);
}

bool PslNode_propositional_contains_next(PslNode_ptr expr) {
  // searches for a NEXT: the walk "fails" as soon as one is found
  const bool none = all_pass(expr, 0, [](PslNode_ptr e, int, auto push) {
    if (e == Nil || psl_node_is_leaf(e)) return true;
    const int op = psl_node_get_op(e);
    switch (op) {
    case NEXT:
      return false;
    case CASE:
    case PSL_ITE:
      push(car(car(e)), 0);
      push(cdr(car(e)), 0);
      push(cdr(e), 0);
      return true;
    case CONTEXT:
    case PSL_REPL_PROP:
      push(cdr(e), 0);
      return true;
    case NOT:
    case PLUS:
    case MINUS:
    case PSL_TILDE:
      push(car(e), 0);
      return true;
    default:
      // Comparisons are opened here, so the next() in "next(x) = y" is found. An operator that is
      // not listed passes without being searched.
      if (op == IMPLIES || op == IFF || op == OR || op == XOR || op == AND ||
          (op >= EQUAL && op <= MOD) || op == TIMES || op == DIVIDE || op == PSL_OR ||
          op == PSL_CARET || op == PSL_EQ_EQ) {
        push(car(e), 0);
        push(cdr(e), 0);
      }
      return true;
    }
  });
  // The walk succeeds when it meets no NEXT, so its result is turned round.
  return !none;
}

bool PslNode_is_obe(PslNode_ptr expr) {
  return all_pass(expr, 0, [](PslNode_ptr e, int, auto push) {
    if (e == Nil) return true;
    const int op = psl_node_get_op(e);
    // Must come before the switch: atoms are not listed there and would end in the default branch
    // as failures.
    if (is_obe_atom(op)) return true;
    switch (op) {
    case EU:
    case AU:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case PSL_OR:
    case PSL_CARET:
      push(car(e), 0);
      push(cdr(e), 0);
      return true;
    case CONTEXT:
    case PSL_REPL_PROP:
      push(cdr(e), 0);
      return true;
    case CASE:
    case PSL_ITE:
      push(car(car(e)), 0);
      push(cdr(car(e)), 0);
      push(cdr(e), 0);
      return true;
    case NOT:
    case PSL_TILDE:
      push(car(e), 0);
      return true;
    default:
      // The unary path operators have one operand on the left, while EU and AU above have two.
      // Operators of linear time, such as the PSL until forms, match nothing and make the answer
      // false.
      if (op >= EX && op <= AG) {
        push(car(e), 0);
        return true;
      }
      return false;
    }
  });
}

bool PslNode_is_ltl(PslNode_ptr expr) {
  return all_pass(expr, 0, [](PslNode_ptr e, int, auto push) {
    if (e == Nil) return true;
    const int op = psl_node_get_op(e);
    if (is_ctl_op(op)) return false;
    if (is_obe_atom(op)) return true;
    if (op == OP_NEXT || is_extended_next_op(op)) {
      push(car(e), 0);
      // A plain next has no right child. Otherwise the condition must be LTL too, and a single
      // `when` is tested like an operand; a range is skipped, because PSL_RANGE is no formula and
      // would fail in the default branch.
      if (cdr(e) != Nil) {
        push(psl_node_extended_next_get_condition(e), 0);
        PslNode_ptr when = psl_node_extended_next_get_when(e);
        if (when != Nil && !psl_node_is_range(when)) push(when, 0);
      }
      return true;
    }
    switch (op) {
    case CASE:
    case PSL_ITE:
      push(car(car(e)), 0);
      push(cdr(car(e)), 0);
      push(cdr(e), 0);
      return true;
    case CONTEXT:
    case PSL_REPL_PROP:
      push(cdr(e), 0);
      return true;
    case NOT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_STRONG:
    case PSL_TILDE:
      push(car(e), 0);
      return true;
    default:
      // Relies on the before and until codes being contiguous from PSL_BEFORE_STRONG to
      // PSL_UNTIL_INCL.
      if (op == IMPLIES || op == IFF || op == OR || op == XOR || op == AND || op == UNTIL ||
          (op >= PSL_BEFORE_STRONG && op <= PSL_UNTIL_INCL) || op == PSL_W || op == PSL_OR ||
          op == PSL_CARET) {
        push(car(e), 0);
        push(cdr(e), 0);
        return true;
      }
      return false;
    }
  });
}

// May print diagnostics and raise errors for malformed counts, so it is more than a silent query.
// Nil and propositional expressions are accepted at once.
bool PslNode_is_handled_psl(TesselEnv_ptr env, PslNode_ptr e) {
  return all_pass(e, 0,
                  [env](PslNode_ptr n, int, auto push) { return handled_step(env, n, push); });
}

// ---- Replicators, contexts, pruning ------------------------------------------------

PslNode_ptr psl_node_get_replicator_normalized_value_set(TesselEnv_ptr env, PslNode_ptr rep) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  if (psl_node_get_replicator_range(rep) != Nil) {
    StreamMgr_print_error(TesselEnv_streams(env), "psl_node_get_replicator_normalized_value_set: "
                                                  "Replicator range not yet handled.\n");
    ErrorMgr_error_psl_not_supported_feature(em);
  }
  PslNode_ptr set = psl_node_get_replicator_value_set(rep);
  if (set == Nil) return Nil;

  PslNode_ptr head = Nil;
  PslNode_ptr tail = Nil;
  auto add = [&](PslNode_ptr v) {
    // Fresh cells are needed because each is linked to its successor afterwards. Only the cells
    // are new; an identifier or number from the set is put in as it is. The returned list can
    // therefore be released with free_list without touching the set.
    PslNode_ptr cell = psl_node_make_cons_new(nm, v, Nil);
    if (tail == Nil)
      head = cell;
    else
      setcdr(tail, cell);
    tail = cell;
  };
  // A set that is the Boolean type itself gives false, then true. A Boolean type inside a list is
  // expanded further down in the opposite order, so the order of the values depends on how the set
  // is written.
  if (psl_node_is_boolean_type(set)) {
    add(psl_node_make_false(nm));
    add(psl_node_make_true(nm));
    return head;
  }
  long long values = 0; // of the ranges
  for (PslNode_ptr l = set; l != Nil; l = psl_node_cons_get_next(l)) {
    PslNode_ptr v = psl_node_cons_get_element(l);
    // A Nil element is mapped to -1, so it takes the default branch instead of having its operator
    // read.
    switch (v == Nil ? -1 : psl_node_get_op(v)) {
    case BOOLEAN:
      add(psl_node_make_true(nm));
      add(psl_node_make_false(nm));
      break;
    case ATOM:
    case NUMBER:
    case DOT:
      add(v);
      break;
    case PSL_RANGE: {
      PslNode_ptr low = psl_node_range_get_low(v);
      PslNode_ptr high = psl_node_range_get_high(v);
      if (!psl_node_is_number(low) || !psl_node_is_number(high)) {
        // The cells built so far are freed before the report, as on each error path of this loop,
        // so nothing after the report may use the list.
        free_list(nm, head);
        ErrorMgr_error_psl_not_supported_feature_next_number(em);
      }
      const int lo = psl_node_number_get_value(low);
      const int hi = psl_node_number_get_value(high);
      if (hi < lo) {
        free_list(nm, head);
        print_error_with_node(env, "Error in: ", v, "\n");
        ErrorMgr_error_invalid_numeric_value(em, hi,
                                             "Range with high bound greater than low bound.");
      }
      // A replicator expands its property once per value: as many as a
      // range type may have.
      const int limit = get_expansion_limit(OptsHandler_get_instance(env));
      // The total grows over all ranges of the set: {1:3, 10:12} counts 3 and then 6. The bounds
      // are widened before subtracting because their difference may not fit an int. The limit is
      // tested before any number of the range is made, so a huge range costs nothing.
      values += static_cast<long long>(hi) - lo + 1;
      if (values > limit) {
        free_list(nm, head);
        print_error_with_node(env, "Error in: ", v, "\n");
        ErrorMgr_rpterr(em, "the replicator has %lld values, more than expansion_limit (%d)",
                        values, limit);
      }
      for (long i = lo; i <= hi; ++i)
        add(psl_node_make_number(nm, static_cast<int>(i)));
      break;
    }
    default:
      // Anything else the user wrote in the set ({-1}, {1 < 2}, a nested
      // replicator) is refused as an unsupported value.
      free_list(nm, head);
      ErrorMgr_rpterr_node(em, v,
                           "replicator values must be numbers, identifiers or ranges of "
                           "numbers, not: ");
    }
  }
  return head;
}

// Puts the empty context at the root of a path: m becomes DOT(Nil, m), and DOT(a, b) becomes
// DOT(DOT(Nil, a), b). Only left parts are rewritten, so array indexes and member names stay as
// they are. A path that already starts from Nil comes back with the same structure.
PslNode_ptr psl_node_context_to_main_context(NodeMgr_ptr nodemgr, PslNode_ptr context) {
  if (context == Nil) return Nil;
  switch (psl_node_get_op(context)) {
  case ATOM:
    return psl_new_node(nodemgr, DOT, Nil, context);
  case DOT:
  case ARRAY:
    return psl_new_node(nodemgr, psl_node_get_op(context),
                        psl_node_context_to_main_context(nodemgr, car(context)), cdr(context));
  default:
    unsupported("psl_node_context_to_mainc_ontext: undefined token \"%d\"\n",
                psl_node_get_op(context));
  }
}

namespace {
// Removes the braces around non-propositional content.
PslNode_ptr strip_for_match(PslNode_ptr e) {
  // Braces around a Boolean are kept, because there they form an element of the sequence and not
  // mere grouping.
  while (psl_node_is_serebrackets(e) && !PslNode_is_propositional(car(e)))
    e = car(e);
  return e;
}
bool prune_matches(PslNode_ptr a, PslNode_ptr b) {
  // The comparison is by address, so the branch must be the same node as the one in the tree,
  // apart from grouping braces. A Nil operand never matches, which keeps absent operands from
  // being taken for the branch.
  return a != Nil && strip_for_match(a) == strip_for_match(b);
}
} // namespace

// Replaces an operator that has the branch as an operand by its other operand. Pruning {b} from
// {a} ; {{b} ; {c}} finds no match at the top, rebuilds the concatenation and gets {c} for its
// right side, so the result is {a} ; {c}. The given tree is not changed, and Nil is returned when
// the tree is the branch.
PslNode_ptr psl_node_prune(NodeMgr_ptr nodemgr, PslNode_ptr tree, PslNode_ptr branch) {
  if (tree == Nil) return Nil;
  if (prune_matches(tree, branch)) return Nil;
  // A braced Boolean is one unit and is kept whole, so a branch is not sought among the operands
  // inside it.
  if (psl_node_sere_is_propositional(tree)) return tree;
  // The other operand is returned as it stands, without being pruned itself.
  if (prune_matches(car(tree), branch)) return cdr(tree);
  if (prune_matches(cdr(tree), branch)) return car(tree);
  if (psl_node_is_leaf(tree) || psl_node_is_id(tree)) return tree;
  return psl_new_node(nodemgr, psl_node_get_op(tree), psl_node_prune(nodemgr, car(tree), branch),
                      psl_node_prune(nodemgr, cdr(tree), branch));
}

PslNode_ptr psl_node_sere_concat_cut_leftmost(NodeMgr_ptr nodemgr, PslNode_ptr e) {
  PslNode_ptr l = psl_node_sere_concat_get_left(e);
  PslNode_ptr r = psl_node_sere_concat_get_right(e);
  // Expects a concatenation. For {a ; b} ; c the left part is cut to b and the result is b ; c;
  // for a ; b just b remains. New nodes are asked for along the left side only, and the original
  // stays intact.
  if (!psl_node_sere_is_concat(l)) return r;
  return psl_node_make_sere_concat(nodemgr, psl_node_sere_concat_cut_leftmost(nodemgr, l), r);
}

PslNode_ptr PslNode_convert_id(TesselEnv_ptr env, PslNode_ptr id, int dir) {
  if (id == Nil) return Nil;
  const int type = psl_node_get_op(id);
  const int translated = psl_conv_op(env, dir, type);
  // The switch below tests for node operators. When converting from tokens, the incoming code is a
  // token and only the translated one can be compared; in the other directions the incoming one is
  // used.
  const int which = (dir == TOK2PSL || dir == TOK2CORE) ? translated : type;
  switch (which) {
  case ARRAY:
  case DOT:
    // Both parts are converted recursively, so the operators change throughout the path. Atoms and
    // numbers keep their contents and only get a new operator. Nil parts stay Nil.
    return psl_new_node(TesselEnv_nodes(env), translated, PslNode_convert_id(env, car(id), dir),
                        PslNode_convert_id(env, cdr(id), dir));
  case ATOM:
  case NUMBER:
    return psl_new_node(TesselEnv_nodes(env), translated, car(id), cdr(id));
  default:
    StreamMgr_print_error(TesselEnv_streams(env),
                          "PslNode_convert_id: operator type not supported \"%d\"\n", type);
    ErrorMgr_internal_error(TesselEnv_errors(env), "Invalid op");
  }
}

// Tells psl_node_get_operands where an operator keeps its operands. A compound is unary because
// its one child is the inner operator node. The unary PSL_TILDE is listed as binary, so its absent
// right side appears as an operand. Operators outside the PSL set give None.
PslShape psl_node_operand_shape(PslOp op) {
  switch (op) {
  case PSL_SERE:
  case PSL_SERE_COMPOUND:
  case PSL_ALWAYS:
  case PSL_NEVER:
  case PSL_EVENTUALLY_STRONG:
    return PslShape::Unary;
  case PSL_SERE_REPEATED:
    return PslShape::Repeated;
  case PSL_REPL_PROP:
    return PslShape::Replicated;
  case PSL_INF:
  case PSL_RANGE:
    return PslShape::Leaf;
  case PSL_SUFFIX_IMPL_OVERLAP:
  case PSL_SUFFIX_IMPL_DIAMOND:
  case PSL_SUFFIX_IMPL_NEXT:
    return PslShape::Implication;
  case PSL_WITHIN_STRONG:
  case PSL_WITHIN:
  case PSL_WITHIN_STRONG_INCL:
  case PSL_WITHIN_INCL:
    return PslShape::Within;
  case PSL_ITE:
    return PslShape::Ite;
  case PSL_SELECT:
    return PslShape::Select;
  case PSL_BRACED:
    return PslShape::Braced;
  case PSL_SERE_CONCAT:
  case PSL_SERE_FUSION:
  case PSL_WHILENOT_STRONG:
  case PSL_WHILENOT:
  case PSL_WHILENOT_STRONG_INCL:
  case PSL_WHILENOT_INCL:
  case PSL_BEFORE_STRONG:
  case PSL_BEFORE:
  case PSL_BEFORE_STRONG_INCL:
  case PSL_BEFORE_INCL:
  case PSL_UNTIL_STRONG:
  case PSL_UNTIL:
  case PSL_UNTIL_STRONG_INCL:
  case PSL_UNTIL_INCL:
  case PSL_ABORT:
  case PSL_W:
  case PSL_PIPE_PIPE:
  case PSL_AMP_AMP:
  case PSL_OR:
  case PSL_CARET:
  case PSL_TILDE:
  case PSL_EQ_EQ:
    return PslShape::Binary;
  default:
    if ((op >= PSL_NEXT_EVENT_A_STRONG && op <= PSL_NEXT) || op == PSL_X_STRONG || op == PSL_X)
      return PslShape::ExtendedNext;
    return PslShape::None;
  }
}

// False means the operator has no PSL shape, and `out` is then empty. A leaf also leaves it empty
// but answers true, so callers must look at the result, not at the size. Entries can be Nil, for
// instance an absent `when` or condition. The node itself must not be Nil.
bool psl_node_get_operands(PslNode_ptr e, std::vector<node_ptr>& out) {
  out.clear();
  switch (psl_node_operand_shape(psl_node_get_op(e))) {
  case PslShape::None:
    return false;
  case PslShape::Leaf:
    break;
  case PslShape::Unary:
    out = {psl_node_get_left(e)};
    break;
  case PslShape::Repeated:
    // The operand comes without its braces, and the count is not reported. In the same way the
    // replicator and the strength mark of an implication are left out in the cases below, so a
    // node cannot be rebuilt from this list alone.
    out = {psl_node_sere_repeated_get_expr(e)};
    break;
  case PslShape::Replicated:
    out = {psl_node_repl_prop_get_property(e)};
    break;
  case PslShape::Implication:
    out = {psl_node_suffix_implication_get_premise(e),
           psl_node_suffix_implication_get_consequence(e)};
    break;
  case PslShape::Within:
    // The first two operands share the pair on the left, and the third is the right child.
    out = {psl_node_get_left(psl_node_get_left(e)), psl_node_get_right(psl_node_get_left(e)),
           psl_node_get_right(e)};
    break;
  case PslShape::Ite:
    out = {psl_node_get_ite_cond(e), psl_node_get_ite_then(e), psl_node_get_ite_else(e)};
    break;
  case PslShape::Select:
    out = {psl_node_get_left(e), psl_node_get_left(psl_node_get_right(e)),
           psl_node_get_right(psl_node_get_right(e))};
    break;
  case PslShape::Braced:
  case PslShape::Binary:
    out = {psl_node_get_left(e), psl_node_get_right(e)};
    break;
  case PslShape::ExtendedNext:
    out = {psl_node_extended_next_get_expr(e), psl_node_extended_next_get_when(e),
           psl_node_extended_next_get_condition(e)};
    break;
  }
  return true;
}
