// The DATE'07 suffix-operator normal form: suffix operators pushed through
// their premise SEREs, simple formulas with one-letter premises over fresh
// variables, and their split into SONF atoms and LTL formulas.
//
// Entry points PSL_suffix_operators_rewrite_1, PSL_sonf_rewrite_1 and
// PSL_sonf_extract_sonf_ltl; the SERE views they read are those of the
// SERE rewriting (sugarNormalize). Each pass applies the first matching rule
// at every suffix node and reports whether one fired; the callers repeat it.
#include "caldra/core/sugar/sugarTessel_date07.h"

#include "caldra/core/compile/CaldraNames.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Nil reads as operator 0, so the code below can compare or switch on an operand that may be
// absent without testing it first.
int opOf(node_ptr n) {
  return n == Nil ? 0 : node_get_type(n);
}

// Nodes that the walks take whole. DOT, ARRAY and BIT do have operands but denote one value, and a
// number node keeps its value where other nodes keep a child, so car and cdr of these must not be
// followed as subformulas.
bool isLeaf(node_ptr n) {
  switch (opOf(n)) {
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case TRUEEXP:
  case FALSEEXP:
  case FAILURE:
  case DOT:
  case ARRAY:
  case BIT:
    return true;
  default:
    return false;
  }
}

// |=> does not count as a suffix operator here, so both rewriters test for it separately.
bool isSuffix(node_ptr n) {
  return opOf(n) == PSL_SUFFIX_IMPL_OVERLAP || opOf(n) == PSL_SUFFIX_IMPL_DIAMOND;
}

node_ptr mk(NodeMgr_ptr nodes, int op, node_ptr l, node_ptr r = Nil) {
  return psl_new_node(nodes, op, l, r);
}

// The strong suffix operator (r op phi)!.
node_ptr suffix(NodeMgr_ptr nodes, int op, node_ptr r, node_ptr phi) {
  // The operands sit under a COLON in the car; the cdr carries the strength mark, a NOT over Nil.
  return mk(nodes, op, mk(nodes, COLON, r, phi), mk(nodes, NOT, Nil));
}

[[noreturn]] void refuseNextImplication(TesselEnv_ptr env, const char* who) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s: Unexpected suffix operator |=> \n", who);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// True for the exact count 0 only, a premise that matches nothing but the empty word. A count that
// is not a plain number does not qualify.
bool isCountZero(node_ptr r) {
  if (!psl_sere_is_counted_star(r)) return false;
  node_ptr c = psl_sere_repetition_count(r);
  return opOf(c) == NUMBER && node_get_int(c) == 0;
}

// An OR compound, braces and compounds looked through.
bool orOperands(node_ptr r, node_ptr& r1, node_ptr& r2) {
  // The loop stops at braces around a propositional expression: such a SERE is a single letter,
  // and an OR inside it is a Boolean one that must not be split into two premises.
  while (opOf(r) == PSL_SERE && car(r) != Nil && !PslNode_is_trans_propositional(car(r)))
    r = car(r);
  if (opOf(r) != PSL_SERE_COMPOUND || opOf(car(r)) != OR) return false;
  r1 = car(car(r));
  r2 = cdr(car(r));
  return true;
}

bool concatOperands(node_ptr r, node_ptr& r1, node_ptr& r2) {
  r = psl_sere_strip_braces(r);
  if (opOf(r) != PSL_SERE_CONCAT) return false;
  r1 = car(r);
  r2 = cdr(r);
  return true;
}

bool fusionOperands(node_ptr r, node_ptr& r1, node_ptr& r2) {
  r = psl_sere_strip_braces(r);
  if (opOf(r) != PSL_SERE_FUSION) return false;
  r1 = car(r);
  r2 = cdr(r);
  return true;
}

// One pass over a formula: ordinary operators are rebuilt from their rewritten operands, suffix
// nodes go through rule(). Results are kept in the environment's memo table and not in the object,
// so they outlive the pass.
class SuffixRewrite {
public:
  explicit SuffixRewrite(TesselEnv_ptr env) : env_(env), nodes_(TesselEnv_nodes(env)) {}

  node_ptr run(node_ptr f, bool* changed) {
    if (f == Nil || isLeaf(f)) return f;
    // Nil means no entry. Rules such as the one for OR put phi under two new suffix nodes, and the
    // table spares working out the same node twice.
    if (node_ptr m = suffix_operator_memoized(env_, f); m != Nil) return m;
    node_ptr res = Nil;
    if (opOf(f) == PSL_SUFFIX_IMPL_NEXT) {
      refuseNextImplication(env_, "PSL_suffix_operators_rewrite_1");
    } else if (isSuffix(f)) {
      res = rule(opOf(f), psl_node_suffix_expression_get_premise(f),
                 psl_node_suffix_expression_get_consequence(f), changed);
    } else {
      bool c = false;
      node_ptr l = run(car(f), &c);
      node_ptr r = run(cdr(f), &c);
      if (c) *changed = true;
      switch (opOf(f)) {
      case IMPLIES:
        res = psl_make_implies(nodes_, l, r);
        break;
      case OR:
        res = psl_make_or(nodes_, l, r);
        break;
      case AND:
        res = psl_make_and(nodes_, l, r);
        break;
      case NOT:
        // A NOT without operand is a mark and not a negation, so it is rebuilt as it stands.
        res = l == Nil ? mk(nodes_, NOT, Nil) : psl_make_not(nodes_, l);
        break;
      default:
        res = mk(nodes_, opOf(f), l, r);
      }
    }
    suffix_operator_memoize(env_, f, res);
    return res;
  }

private:
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;

  node_ptr rw(int op, node_ptr r, node_ptr phi, bool* changed) {
    return run(suffix(nodes_, op, r, phi), changed);
  }
  node_ptr Xs(node_ptr f) { return mk(nodes_, PSL_X_STRONG, f); }

  // Tries the rules in turn on the normalised premise; the first that fits returns. |-> speaks of
  // every match of the premise, so it yields implications, conjunctions and releases; <>-> asks
  // for some match, so it yields conjunctions, disjunctions and strong untils.
  node_ptr rule(int op, node_ptr r0, node_ptr phi, bool* changed) {
    const bool impl = op == PSL_SUFFIX_IMPL_OVERLAP;
    node_ptr r = PSL_rewrite_sere(env_, r0);
    auto fire = [&](node_ptr x) {
      *changed = true;
      return x;
    };
    node_ptr r1 = Nil, r2 = Nil;
    PslSereHead h;
    // The empty word has no last letter on which phi could be checked: |-> holds vacuously and
    // <>-> cannot hold.
    if (isCountZero(r))
      return fire(impl ? psl_node_make_true(nodes_) : psl_node_make_false(nodes_));
    if (psl_sere_is_boolean(r)) {
      node_ptr b = psl_sere_letter(r);
      return fire(impl ? psl_make_implies(nodes_, b, phi) : psl_make_and(nodes_, b, phi));
    }
    // Peels off one leading letter: {a ; b ; c} |-> q becomes a -> X!(b -> X!(c -> q)). After a
    // fusion the rest starts on the same letter, hence no X!. The rest must not accept the empty
    // word: a ; b[*] also matches a alone, where phi is due at once and X! would come too late.
    if (psl_sere_first_letter(nodes_, r, &h) && h.join != 0 && h.rest != Nil &&
        !psl_sere_accepts_empty(h.rest)) {
      node_ptr a = psl_sere_letter(h.head);
      node_ptr t = rw(op, h.rest, phi, changed);
      if (h.join == PSL_SERE_CONCAT) t = Xs(t);
      return fire(impl ? psl_make_implies(nodes_, a, t) : psl_make_and(nodes_, a, t));
    }
    // A match of either operand is a match of the whole: |-> must hold for both, <>-> for at least
    // one.
    if (orOperands(r, r1, r2)) {
      node_ptr x = rw(op, r1, phi, changed), y = rw(op, r2, phi, changed);
      return fire(impl ? psl_make_and(nodes_, x, y) : psl_make_or(nodes_, x, y));
    }
    // For b[+] ; rest the rest may start after each run of one or more b. With b true at 0 and 1
    // and false at 2, |-> needs R at 1 and 2 and no later, which is what the release under X!
    // says; <>-> needs R at one such position, hence the until.
    if (psl_sere_first_prop_plus(nodes_, r, &h) && h.join == PSL_SERE_CONCAT && h.rest != Nil &&
        !psl_sere_accepts_empty(h.rest)) {
      node_ptr b = psl_sere_prop_operand(h.head);
      node_ptr R = rw(op, h.rest, phi, changed);
      return fire(
          impl ? psl_make_implies(nodes_, b, Xs(mk(nodes_, RELEASES, psl_make_not(nodes_, b), R)))
               : psl_make_and(nodes_, b, Xs(mk(nodes_, PSL_UNTIL_STRONG, b, R))));
    }
    // Unlike b[+], p[*] may match nothing, so R can be due at the current position and no X! is
    // added. Since p[*] accepts the empty word, a premise that rejects it has a rest that rejects
    // it too, so the rest needs no test of its own.
    if (!psl_sere_accepts_empty(r) && psl_sere_first_star(nodes_, r, &h) &&
        h.join == PSL_SERE_CONCAT && h.rest != Nil) {
      node_ptr p = psl_sere_prop_operand(h.head);
      node_ptr R = rw(op, h.rest, phi, changed);
      return fire(impl ? mk(nodes_, RELEASES, psl_make_not(nodes_, p), R)
                       : mk(nodes_, PSL_UNTIL_STRONG, p, R));
    }
    // The X! moves from the last letter of r1 to the first of r2. Both parts must consume a
    // letter: if r2 could match nothing, phi would be due on the last letter of r1 itself.
    if (concatOperands(r, r1, r2) && !psl_sere_accepts_empty(r1) && !psl_sere_accepts_empty(r2))
      return fire(rw(op, r1, Xs(rw(op, r2, phi, changed)), changed));
    // A trailing p[*] makes phi due at the end of r1 and again at each further letter while p
    // holds, so p is read one step ahead. If r1 ends at 3, p holds at 4 and fails at 5, |-> needs
    // phi at 3 and 4. As p[*] accepts the empty word, the last test also ensures that r1 does not.
    if (concatOperands(r, r1, r2) && psl_sere_is_prop_star(r2) && !psl_sere_accepts_empty(r)) {
      node_ptr p = psl_sere_prop_operand(r2);
      node_ptr inner = impl ? mk(nodes_, RELEASES, Xs(psl_make_not(nodes_, p)), phi)
                            : mk(nodes_, PSL_UNTIL_STRONG, Xs(p), phi);
      return fire(rw(op, r1, inner, changed));
    }
    // The parts of a fusion share a letter, so the inner operator starts where r1 ends, without
    // X!.
    if (fusionOperands(r, r1, r2)) return fire(rw(op, r1, rw(op, r2, phi, changed), changed));
    // No rule fits: the operator stays, over the normalised premise, and only the consequence is
    // rewritten. A premise that normalisation replaced by another node counts as a change too.
    bool c = false;
    node_ptr phi2 = run(phi, &c);
    if (c || r != r0) *changed = true;
    return suffix(nodes_, op, r, phi2);
  }
};

// Walks conjunctions and breaks each SONF atom into atoms with smaller premises, linked by fresh
// variables; other formulas pass unchanged. The result can speak of variables the input lacks,
// which is why they are reported through symbols_.
class SonfRewrite {
public:
  SonfRewrite(TesselEnv_ptr env, node_ptr* symbols)
      : env_(env), nodes_(TesselEnv_nodes(env)), symbols_(symbols) {}

  node_ptr run(node_ptr f, bool* changed) {
    if (f == Nil || isLeaf(f)) return f;
    if (opt_verbose_level_gt(TesselEnv_options(env_), 2)) {
      FILE* err = StreamMgr_get_error_stream(TesselEnv_streams(env_));
      std::fprintf(err, "--- %s: rewriting formula ", "PSL_sonf_rewrite_1");
      print_node(TesselEnv_wff_printer(env_), err, f);
      std::fprintf(err, "\n");
    }
    if (opOf(f) == AND) {
      bool c = false;
      node_ptr l = run(car(f), &c);
      node_ptr r = run(cdr(f), &c);
      if (c) *changed = true;
      return psl_make_and(nodes_, l, r);
    }
    node_ptr s = opOf(f) == PSL_ALWAYS || opOf(f) == OP_GLOBAL ? cdr(car(f)) : Nil;
    // This must come before the atom test, which does not recognise |=> and would let the formula
    // through unchanged.
    if (opOf(s) == PSL_SUFFIX_IMPL_NEXT) refuseNextImplication(env_, "PSL_sonf_rewrite_1");
    if (!psl_is_sonf_atom(f)) return f;
    return atom(f, changed);
  }

private:
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  node_ptr* symbols_;

  // Appends on each use, so a variable taken again from the memo table appears in the list more
  // than once.
  void use(node_ptr v) { *symbols_ = append(*symbols_, NodeMgr_cons(nodes_, v, Nil)); }
  // The variable stored for the key (a new one when there is none).
  node_ptr var(node_ptr key) {
    // Keyed by the atom being replaced, so meeting the same atom again yields the variable it had
    // before and not a second one.
    node_ptr v = sonf_replace_var_normalize_memoized(env_, key);
    if (v == Nil) {
      v = PslNormalize_date_make_new_variable(env_);
      sonf_replace_var_normalize_memoize(env_, key, v);
    }
    use(v);
    return v;
  }
  // For rules that need two variables for one atom: the number k keeps their keys apart, and apart
  // from the plain atom used as a key by the one-variable rules.
  node_ptr var(node_ptr a, int k) {
    return var(NodeMgr_find_node(nodes_, CONS, a,
                                 NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(k), Nil)));
  }
  node_ptr always(node_ptr f) { return mk(nodes_, PSL_ALWAYS, f); }
  node_ptr imp(node_ptr a, node_ptr b) { return psl_make_implies(nodes_, a, b); }
  node_ptr conj(node_ptr a, node_ptr b) { return psl_make_and(nodes_, a, b); }
  node_ptr rw(node_ptr x, int op, node_ptr s, node_ptr y, bool* changed) {
    return run(always(imp(x, suffix(nodes_, op, s, y))), changed);
  }

  // A is always (p -> (r op q)); psl_is_sonf_atom has established this shape, so the operands are
  // taken without further tests.
  node_ptr atom(node_ptr A, bool* changed) {
    node_ptr body = car(A);
    node_ptr p = car(body), S = cdr(body);
    const int op = opOf(S);
    const bool impl = op == PSL_SUFFIX_IMPL_OVERLAP;
    node_ptr r = psl_node_suffix_expression_get_premise(S);
    node_ptr q = psl_node_suffix_expression_get_consequence(S);
    node_ptr r1 = Nil, r2 = Nil;
    *changed = true;
    if (psl_sere_is_boolean(r)) {
      node_ptr b = psl_sere_letter(r);
      return always(imp(p, impl ? imp(b, q) : conj(b, q)));
    }
    // v marks the letter where a match of r1 ends and r2 begins: p -> ({r1 : r2} |-> q) becomes p
    // -> (r1 |-> v) and v -> (r2 |-> q).
    if (fusionOperands(r, r1, r2)) {
      node_ptr v = var(A);
      return conj(rw(p, op, r1, v, changed), rw(v, op, r2, q, changed));
    }
    // Concatenation needs two variables because the parts do not share a letter: b holds where r1
    // ends, e one step later where r2 starts, and always (b -> X! e) ties them together.
    if (concatOperands(r, r1, r2) && !psl_sere_accepts_empty(r1) && !psl_sere_accepts_empty(r2)) {
      node_ptr b = var(A, 1), e = var(A, 2);
      return conj(always(imp(b, mk(nodes_, PSL_X_STRONG, e))),
                  conj(rw(p, op, r1, b, changed), rw(e, op, r2, q, changed)));
    }
    // |-> splits into two atoms with the same p. <>-> promises only one branch, so e and e2 record
    // which one is taken; giving p to both atoms would demand both.
    if (orOperands(r, r1, r2)) {
      if (impl) return conj(rw(p, op, r1, q, changed), rw(p, op, r2, q, changed));
      node_ptr e = var(A, 1), e2 = var(A, 2);
      return conj(always(imp(p, psl_make_or(nodes_, e, e2))),
                  conj(rw(e, op, r1, q, changed), rw(e2, op, r2, q, changed)));
    }
    if (impl && psl_sere_is_plain_star(r) &&
        !psl_sere_accepts_empty(psl_sere_repetition_operand(r))) {
      node_ptr v = var(A);
      node_ptr s = mk(nodes_, PSL_SERE, psl_sere_repetition_operand(r));
      return conj(always(imp(v, conj(q, p))), rw(p, op, s, v, changed));
    }
    // Only the empty word matches, so |-> is TRUE and <>-> is false, which leaves p -> FALSE, that
    // is !p. The always formula is no longer an atom and ends up in the LTL list.
    if (isCountZero(r)) return impl ? psl_node_make_true(nodes_) : always(psl_make_not(nodes_, p));
    // s[+] through a variable that every match of s passes on: an
    // invariant of all matches, right for |-> only; a <>-> atom needs some
    // chain of matches to end on q, which no such variable says, so it is
    // left as it is (its automaton decides it).
    if (impl && psl_sere_is_plus(r)) {
      node_ptr v = var(A);
      node_ptr s = psl_sere_repetition_operand(r);
      return conj(always(imp(v, q)), conj(rw(p, PSL_SUFFIX_IMPL_OVERLAP, s, v, changed),
                                          rw(v, PSL_SUFFIX_IMPL_OVERLAP, s, v, changed)));
    }
    *changed = false;
    return A;
  }
};

// Always-style operators of the normal forms.
bool isGlobally(node_ptr f) {
  return opOf(f) == PSL_ALWAYS || opOf(f) == OP_GLOBAL;
}

} // namespace

node_ptr PSL_suffix_operators_rewrite_1(TesselEnv_ptr env, node_ptr formula, bool* changed) {
  *changed = false;
  SuffixRewrite rw(env);
  return rw.run(formula, changed);
}

node_ptr PSL_sonf_rewrite_1(TesselEnv_ptr env, node_ptr formula, node_ptr* symbols, bool* changed) {
  *changed = false;
  SonfRewrite rw(env, symbols);
  return rw.run(formula, changed);
}

// The order of the tests matters: the consequence is read only once the node is known to be a
// suffix operator. The implication is required, so always ({a ; b} |-> q) without a left side p is
// not an atom.
bool psl_is_sonf_atom(node_ptr f) {
  if (!isGlobally(f) || opOf(car(f)) != IMPLIES) return false;
  node_ptr imp = car(f);
  return PslNode_is_propositional(car(imp)) && isSuffix(cdr(imp)) &&
         PslNode_is_propositional(psl_node_suffix_expression_get_consequence(cdr(imp)));
}

void PSL_sonf_extract_sonf_ltl(TesselEnv_ptr env, node_ptr formula, node_ptr* ltl, node_ptr* psl) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  auto add = [&](node_ptr* list, node_ptr x) {
    *list = append(*list, NodeMgr_cons(nodes, x, Nil));
  };
  std::vector<node_ptr> todo{formula};
  while (!todo.empty()) {
    node_ptr f = todo.back();
    todo.pop_back();
    if (opOf(f) == AND) {
      // The cdr is pushed first so that the car is popped first; both lists thus receive the
      // conjuncts from left to right.
      todo.push_back(cdr(f));
      todo.push_back(car(f));
    } else if (psl_is_sonf_atom(f)) {
      // Tested before the general always case, because an atom is an always formula as well and
      // would otherwise be sent to the LTL list.
      add(psl, f);
    } else if (isGlobally(f)) {
      add(ltl, PslNode_pslltl2ltl(env, f, PSL2CORE));
    } else if (opOf(f) == TRUEEXP || (opOf(f) == NUMBER && node_get_int(f) == 1)) {
      // nothing to check
    } else {
      // A conjunct must be TRUE or stand under always or G; a bare proposition ends here.
      StreamMgr_print_error(TesselEnv_streams(env), "--- %s: unexpected PSL operator %d \n",
                            "PSL_sonf_extract_sonf_ltl", opOf(f));
      error_unreachable_code();
    }
  }
}

node_ptr PslNormalize_date_make_new_variable(TesselEnv_ptr env) {
  char name[100];
  // The counter moves only after the length check has passed. Starting from 0, the first name is
  // __date07_P1.
  const int c = std::snprintf(name, sizeof(name), "__date07_P%d", CaldraNames_of(env).date07 + 1);
  snprintf_check_at(c, sizeof(name), "caldra/core/sugar/sugarTessel_date07", __LINE__, __func__);
  ++CaldraNames_of(env).date07;
  return PslNode_convert_id(env, sym_intern(env, name), PSL2PSL);
}

std::vector<node_ptr> psl_collect_model_symbols(TesselEnv_ptr env, node_ptr formula) {
  std::vector<node_ptr> out;
  std::vector<node_ptr> todo{formula};
  while (!todo.empty()) {
    node_ptr f = todo.back();
    todo.pop_back();
    if (f == Nil) continue;
    // An ARRAY is recorded whole and its index is not searched. Conversion comes before the
    // lookup, so duplicates are recognised by their core form.
    if (opOf(f) == ATOM || opOf(f) == ARRAY) {
      node_ptr id = PslNode_convert_id(env, f, PSL2CORE);
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    } else if (!isLeaf(f)) {
      todo.push_back(cdr(f));
      todo.push_back(car(f));
    }
  }
  return out;
}

// Each turn of the loop removes at least one G, so it ends. G (G p & q) and G p & G q both become
// G (p & q), while G p & q stays as it is. Other operators are not entered: G (p -> G q) comes
// back unchanged.
node_ptr ltl_merge_globally(NodeMgr_ptr nodes, node_ptr f) {
  auto G = [&](node_ptr x) { return NodeMgr_find_node(nodes, OP_GLOBAL, x, Nil); };
  auto And = [&](node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, AND, a, b); };
  while (true) {
    switch (opOf(f)) {
    case CONTEXT:
      return NodeMgr_find_node(nodes, CONTEXT, car(f), ltl_merge_globally(nodes, cdr(f)));
    case OP_GLOBAL:
      if (opOf(car(f)) == OP_GLOBAL) {
        f = car(f);
        continue;
      }
      if (opOf(car(f)) == AND) {
        node_ptr a = ltl_merge_globally(nodes, car(car(f)));
        node_ptr b = ltl_merge_globally(nodes, cdr(car(f)));
        // Neither side offers a G to absorb, so this is final; otherwise the inner G is stripped
        // and the new body goes round again.
        if (opOf(a) != OP_GLOBAL && opOf(b) != OP_GLOBAL) return G(And(a, b));
        f = G(And(opOf(a) == OP_GLOBAL ? car(a) : a, opOf(b) == OP_GLOBAL ? car(b) : b));
        continue;
      }
      return f;
    case AND: {
      node_ptr a = ltl_merge_globally(nodes, car(f));
      node_ptr b = ltl_merge_globally(nodes, cdr(f));
      if (opOf(a) == OP_GLOBAL && opOf(b) == OP_GLOBAL) {
        f = G(And(car(a), car(b)));
        continue;
      }
      return And(a, b);
    }
    default:
      return f;
    }
  }
}

// |=> starts the consequence one letter after the premise ends, and the appended TRUE letter
// consumes that step: {a} |=> b becomes {{a} ; {TRUE}} |-> b. The strength mark in the cdr is
// carried over, and premises are kept without being searched.
node_ptr psl_rewrite_next_suffix_implication(NodeMgr_ptr nodes, node_ptr f) {
  if (f == Nil || isLeaf(f)) return f;
  if (opOf(f) == PSL_SUFFIX_IMPL_NEXT) {
    node_ptr r = psl_node_suffix_expression_get_premise(f);
    node_ptr phi =
        psl_rewrite_next_suffix_implication(nodes, psl_node_suffix_expression_get_consequence(f));
    node_ptr shifted =
        mk(nodes, PSL_SERE,
           mk(nodes, PSL_SERE_CONCAT, r, mk(nodes, PSL_SERE, psl_node_make_true(nodes))));
    return mk(nodes, PSL_SUFFIX_IMPL_OVERLAP, mk(nodes, COLON, shifted, phi), cdr(f));
  }
  if (isSuffix(f))
    return mk(nodes, opOf(f),
              mk(nodes, COLON, psl_node_suffix_expression_get_premise(f),
                 psl_rewrite_next_suffix_implication(
                     nodes, psl_node_suffix_expression_get_consequence(f))),
              cdr(f));
  return mk(nodes, opOf(f), psl_rewrite_next_suffix_implication(nodes, car(f)),
            psl_rewrite_next_suffix_implication(nodes, cdr(f)));
}
