// SERE removal: the passes that rewrite the SEREs of a supported PSL
// property away (counted stars, stars, pluses, suffix implications, the two
// "and" compounds, fusion, distribution of "|") until only concatenations of
// single-cycle elements and their disjunctions are left, and the last step
// that turns each concatenation into nested strong next operators. Holes are
// places that the rest of a sequence fills: an E-hole PSL_EVENTUALLY_STRONG
// (nil, nil) and a b-hole PSL_UNTIL_STRONG(b, b). PslNode_remove_sere runs
// the passes in their fixed order.
#include "tessel/core/parser/psl/psl_conv.h"

#include "tessel/core/parser/psl/psl_private.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <vector>

using namespace psl_internal;

namespace {

bool has_op(PslNode_ptr e, int op) {
  return e != Nil && psl_node_get_op(e) == op;
}

bool unchanged_leaf(PslNode_ptr n) {
  return n == Nil || psl_node_is_leaf(n) || psl_node_is_id(n);
}

PslNode_ptr brace(NodeMgr_ptr nm, PslNode_ptr e) {
  return psl_node_make_sere_propositional(nm, e);
}
PslNode_ptr e_hole(NodeMgr_ptr nm) {
  return psl_new_node(nm, PSL_EVENTUALLY_STRONG, Nil, Nil);
}
PslNode_ptr b_hole(NodeMgr_ptr nm, PslNode_ptr b) {
  return psl_new_node(nm, PSL_UNTIL_STRONG, b, b);
}
PslNode_ptr sere_or(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b) {
  return psl_node_make_sere_compound(nm, a, OR, b);
}
// The expression inside an element's braces.
PslNode_ptr inner(PslNode_ptr element) {
  return psl_node_sere_propositional_get_expr(element);
}
// {inner(p) AND inner(q)}
PslNode_ptr and_element(NodeMgr_ptr nm, PslNode_ptr p, PslNode_ptr q) {
  return brace(nm, psl_new_node(nm, AND, inner(p), inner(q)));
}
// The node with the braces around it removed.
PslNode_ptr strip_braces(PslNode_ptr e) {
  while (psl_node_is_serebrackets(e))
    e = psl_node_get_left(e);
  return e;
}
bool is_chain_op(int op) {
  return op == PSL_SERE_CONCAT || op == PSL_SERE_FUSION;
}

// The chain without its first (last) element; nil when nothing is left.
// Unlike a search for the element anywhere in the chain, this only follows
// the chain's left (right) spine, so an equal element elsewhere stays.
PslNode_ptr prune_end(NodeMgr_ptr nm, PslNode_ptr s, bool first) {
  if (s == Nil || psl_node_sere_is_propositional(s)) return Nil;
  const int op = psl_node_get_op(s);
  if (op == PSL_SERE) {
    // a single element left keeps its own braces
    PslNode_ptr in = prune_end(nm, psl_node_get_left(s), first);
    if (in == Nil || psl_node_sere_is_propositional(in)) return in;
    return brace(nm, in);
  }
  if (!is_chain_op(op)) return s;
  PslNode_ptr l = psl_node_get_left(s);
  PslNode_ptr r = psl_node_get_right(s);
  if (first) {
    PslNode_ptr l2 = prune_end(nm, l, true);
    return l2 == Nil ? r : psl_new_node(nm, op, l2, r);
  }
  PslNode_ptr r2 = prune_end(nm, r, false);
  return r2 == Nil ? l : psl_new_node(nm, op, l, r2);
}

// Left flag of the remake of a node: cleared under a concatenation or fusion.
int left_flag(int op, int t) {
  return is_chain_op(op) ? 0 : t;
}

// ---- Passes ---------------------------------------------------------------------

// The counts of a star repetition: a number n (n..n), a range lo..hi, or
// lo..inf (high -1); low 0 when the count is none of these.
void star_bounds(PslNode_ptr e, int* low, int* high) {
  PslNode_ptr count = psl_node_sere_star_get_count(e);
  *low = 0;
  *high = 0;
  if (psl_node_is_number(count)) {
    *low = *high = psl_node_number_get_value(count);
  } else if (psl_node_is_range(count)) {
    PslNode_ptr hi = psl_node_range_get_high(count);
    if (!psl_node_is_number(hi) && !psl_node_is_infinite(hi)) return;
    // A low bound that is not a number counts from 0, as the automata's
    // unrolling takes it: the high bound is what the copies reach.
    PslNode_ptr lo = psl_node_range_get_low(count);
    *low = psl_node_is_number(lo) ? psl_node_number_get_value(lo) : 0;
    *high = psl_node_is_infinite(hi) ? -1 : psl_node_number_get_value(hi);
  }
}

// r[*n] is r ; (r ; ( ... ; r)) with n copies nested to the right, r[*i:j]
// the disjunction of r[*i] ... r[*j] (sharing their right ends), and
// r[*i:inf] is r[*i-1] ; r[+].
PslNode_ptr expand_star_count(NodeMgr_ptr nm, PslNode_ptr root) {
  return rebuild(nm, root, 0, [nm](PslNode_ptr e, int) -> Step {
    if (unchanged_leaf(e)) return done(e);
    while (psl_node_is_serebrackets(e) && !psl_node_sere_is_propositional(e))
      e = psl_node_get_left(e);
    if (unchanged_leaf(e) || psl_node_sere_is_propositional(e)) return done(e);
    if (psl_node_sere_is_repeated(e) && !psl_node_sere_is_star_count(e)) return done(e);
    int low = 0;
    int high = 0;
    if (psl_node_sere_is_star_count(e)) star_bounds(e, &low, &high);
    if (low > 0 && (high == -1 || high >= low)) {
      PslNode_ptr operand = psl_node_sere_star_get_starred(e);
      PslNode_ptr r;
      if (operand == Nil)
        r = brace(nm, psl_node_make_true(nm));
      else if (!psl_node_is_sere(operand))
        r = brace(nm, operand);
      else
        r = expand_star_count(nm, operand);
      if (high == -1) {
        PslNode_ptr plus =
            psl_new_node(nm, PSL_SERE_REPEATED, psl_new_node(nm, PSL_REPEAT_PLUS, r, Nil), Nil);
        PslNode_ptr result = plus;
        for (int i = 1; i < low; ++i)
          result = psl_node_make_sere_concat(nm, r, result);
        return done(result);
      }
      std::vector<PslNode_ptr> chains{r}; // chains[k]: k + 1 copies
      for (int i = 1; i < high; ++i)
        chains.push_back(psl_node_make_sere_concat(nm, r, chains.back()));
      PslNode_ptr result = chains[static_cast<size_t>(high - 1)];
      for (int k = high - 1; k >= low; --k)
        result = sere_or(nm, chains[static_cast<size_t>(k - 1)], result);
      return done(result);
    }
    return remake_from(e, psl_node_get_op(e));
  });
}

PslNode_ptr remove_star(TesselEnv_ptr env, PslNode_ptr root, bool top, bool* changed) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, root, top ? 1 : 0, [&](PslNode_ptr e, int t) -> Step {
    if (unchanged_leaf(e)) return done(e);
    if (t != 0) {
      e = psl_node_sere_drop_trailing_star(env, e, changed);
      if (e == Nil) return done(Nil);
    }
    const int op = psl_node_get_op(e);
    if (op == PSL_SERE_CONCAT) {
      PslNode_ptr l = psl_node_get_left(e);
      PslNode_ptr r = psl_node_get_right(e);
      const bool r_star = psl_node_sere_is_standalone_star(r);
      const bool r_prop = !r_star && psl_node_is_propstar(r);
      const bool l_star = psl_node_sere_is_standalone_star(l);
      const bool l_prop = !l_star && psl_node_is_propstar(l);
      if (r_star || r_prop) {
        PslNode_ptr l2 = remove_star(env, l, false, changed);
        PslNode_ptr hole =
            r_star ? e_hole(nm) : b_hole(nm, psl_node_sere_repeated_get_expr(strip_braces(r)));
        *changed = true;
        return done(sere_or(nm, l2, psl_node_make_sere_concat(nm, l2, brace(nm, hole))));
      }
      if (l_star || l_prop) {
        PslNode_ptr r2 = remove_star(env, r, false, changed);
        PslNode_ptr hole =
            l_star ? e_hole(nm) : b_hole(nm, psl_node_sere_repeated_get_expr(strip_braces(l)));
        *changed = true;
        return done(sere_or(nm, r2, psl_node_make_sere_concat(nm, brace(nm, hole), r2)));
      }
    }
    if (op == PSL_SERE_COMPOUND) {
      PslNode_ptr x = remove_star(env, psl_node_sere_compound_get_left(e), t != 0, changed);
      PslNode_ptr y = remove_star(env, psl_node_sere_compound_get_right(e), t != 0, changed);
      if (x == Nil) return done(y);
      if (y == Nil) return done(x);
      return done(psl_node_make_sere_compound(nm, x, psl_node_get_op(psl_node_get_left(e)), y));
    }
    return remake_from(e, op, left_flag(op, t), t);
  });
}

PslNode_ptr remove_plus(TesselEnv_ptr env, PslNode_ptr root, bool top) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, root, top ? 1 : 0, [&](PslNode_ptr e, int t) -> Step {
    if (unchanged_leaf(e)) return done(e);
    if (t != 0 && psl_node_get_op(e) == PSL_SERE_CONCAT)
      e = psl_node_sere_trailing_plus_to_true(env, e);
    if (psl_node_sere_is_standalone_plus(e))
      return done(brace(nm, t != 0 ? psl_node_make_true(nm) : e_hole(nm)));
    if (psl_node_sere_is_plus(e))
      return done(brace(nm, b_hole(nm, psl_node_sere_repeated_get_expr(e))));
    const int op = psl_node_get_op(e);
    return remake_from(e, op, left_flag(op, t), t);
  });
}

PslNode_ptr remove_suffix_implication(TesselEnv_ptr env, PslNode_ptr root) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, root, 0, [&](PslNode_ptr e, int) -> Step {
    if (unchanged_leaf(e) || psl_node_sere_is_propositional(e)) return done(e);
    if (psl_node_is_suffix_implication_strong(e)) {
      PslNode_ptr r = psl_node_suffix_implication_get_premise(e);
      PslNode_ptr f = psl_node_suffix_implication_get_consequence(e);
      if (!psl_node_is_sere(f)) f = brace(nm, f);
      f = remove_suffix_implication(env, f);
      const int join =
          psl_node_get_op(e) == PSL_SUFFIX_IMPL_OVERLAP ? PSL_SERE_FUSION : PSL_SERE_CONCAT;
      return done(
          psl_new_node(nm, OR, psl_new_node(nm, NOT, r, Nil), psl_new_node(nm, join, r, f)));
    }
    return remake(psl_node_get_op(e));
  });
}

// The two "and" passes share their shape; `length_matching` selects "&&".
PslNode_ptr remove_and(TesselEnv_ptr env, PslNode_ptr root, bool length_matching, bool* changed) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  const int and_op = length_matching ? PSL_AMP_AMP : AND;
  return rebuild(nm, root, 0, [&](PslNode_ptr e, int) -> Step {
    if (unchanged_leaf(e)) return done(e);
    if (length_matching && psl_node_sere_is_propositional(e)) return done(e);
    const bool is_and = psl_node_is_sere_compound_binary(e) && has_op(psl_node_get_left(e), and_op);
    if (!is_and) return remake(psl_node_get_op(e));
    PslNode_ptr x = psl_node_sere_compound_get_left(e);
    PslNode_ptr y = psl_node_sere_compound_get_right(e);
    if (length_matching && (has_op(x, FALSEEXP) || has_op(y, FALSEEXP))) error_unreachable_code();
    const bool xp = psl_node_sere_is_propositional(x);
    const bool yp = psl_node_sere_is_propositional(y);
    const bool xc = !xp && psl_node_sere_is_concat_holes_free(x);
    const bool yc = !yp && psl_node_sere_is_concat_holes_free(y);
    if ((xp || xc) && (yp || yc)) {
      PslNode_ptr p = psl_node_sere_first(x);
      PslNode_ptr q = psl_node_sere_first(y);
      PslNode_ptr both = and_element(nm, p, q);
      *changed = true;
      if (xp && yp) return done(both);
      if (xc && yc) {
        PslNode_ptr rest =
            psl_node_make_sere_compound(nm, prune_end(nm, x, true), and_op, prune_end(nm, y, true));
        return done(
            psl_node_make_sere_concat(nm, both, remove_and(env, rest, length_matching, changed)));
      }
      if (length_matching) return done(brace(nm, psl_node_make_false(nm)));
      return done(psl_node_make_sere_concat(nm, both,
                                            yc ? prune_end(nm, y, true) : prune_end(nm, x, true)));
    }
    bool inner_changed = false;
    PslNode_ptr x2 = remove_and(env, x, length_matching, &inner_changed);
    PslNode_ptr y2 = remove_and(env, y, length_matching, &inner_changed);
    if (!inner_changed) return done(e);
    *changed = true;
    return done(
        remove_and(env, psl_node_make_sere_compound(nm, x2, and_op, y2), length_matching, changed));
  });
}

PslNode_ptr remove_fusion(TesselEnv_ptr env, PslNode_ptr root, bool* changed) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, root, 0, [&](PslNode_ptr e, int) -> Step {
    if (unchanged_leaf(e)) return done(e);
    if (psl_node_get_op(e) != PSL_SERE_FUSION) return remake(psl_node_get_op(e));
    PslNode_ptr x = psl_node_get_left(e);
    PslNode_ptr y = psl_node_get_right(e);
    if (!psl_node_sere_is_concat_fusion_holes_free(x) ||
        !psl_node_sere_is_concat_fusion_holes_free(y))
      return remake(PSL_SERE_FUSION);
    const bool xp = psl_node_sere_is_propositional(x);
    const bool yp = psl_node_sere_is_propositional(y);
    bool ignored = false;
    *changed = true;
    if (xp && yp) return done(and_element(nm, psl_node_sere_first(x), psl_node_sere_first(y)));
    if (xp) {
      PslNode_ptr y2 = remove_fusion(env, y, &ignored);
      PslNode_ptr q = psl_node_sere_first(y2);
      PslNode_ptr c = and_element(nm, x, q);
      PslNode_ptr rest = prune_end(nm, y2, true);
      return done(rest == Nil ? c : psl_node_make_sere_concat(nm, c, rest));
    }
    if (yp) {
      PslNode_ptr x2 = remove_fusion(env, x, &ignored);
      PslNode_ptr q = psl_node_sere_last(x2);
      PslNode_ptr c = and_element(nm, q, y);
      PslNode_ptr rest = prune_end(nm, x2, false);
      return done(rest == Nil ? c : psl_node_make_sere_concat(nm, rest, c));
    }
    PslNode_ptr x2 = remove_fusion(env, x, &ignored);
    PslNode_ptr y2 = remove_fusion(env, y, &ignored);
    PslNode_ptr s = psl_node_sere_last(x2);
    PslNode_ptr p = psl_node_sere_first(y2);
    PslNode_ptr m = and_element(nm, s, p);
    PslNode_ptr a = prune_end(nm, x2, false);
    PslNode_ptr b = prune_end(nm, y2, true);
    if (a == Nil && b == Nil) return done(m);
    if (a == Nil) return done(psl_node_make_sere_concat(nm, m, b));
    if (b == Nil) return done(psl_node_make_sere_concat(nm, a, m));
    return done(psl_node_make_sere_concat(nm, a, psl_node_make_sere_concat(nm, m, b)));
  });
}

// The [u | v] seen through the braces of e, or nil.
PslNode_ptr or_through_braces(PslNode_ptr e) {
  while (psl_node_is_serebrackets(e) && psl_node_get_left(e) != Nil)
    e = psl_node_get_left(e);
  return psl_node_is_sere_compound_binary(e) && has_op(psl_node_get_left(e), OR) ? e : Nil;
}

PslNode_ptr distribute_or(TesselEnv_ptr env, PslNode_ptr root, bool* changed) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, root, 0, [&](PslNode_ptr e, int) -> Step {
    if (unchanged_leaf(e)) return done(e);
    const int op = psl_node_get_op(e);
    int inner_op = 0; // the compound's operator, or 0 for ";" and ":"
    PslNode_ptr x;
    PslNode_ptr y;
    if (is_chain_op(op)) {
      x = psl_node_get_left(e);
      y = psl_node_get_right(e);
    } else if (op == PSL_SERE_COMPOUND &&
               (has_op(psl_node_get_left(e), PSL_AMP_AMP) || has_op(psl_node_get_left(e), AND))) {
      inner_op = psl_node_get_op(psl_node_get_left(e));
      x = psl_node_sere_compound_get_left(e);
      y = psl_node_sere_compound_get_right(e);
    } else {
      return remake(op);
    }
    auto make = [&](PslNode_ptr a, PslNode_ptr b) {
      return inner_op == 0 ? psl_new_node(nm, op, a, b)
                           : psl_node_make_sere_compound(nm, a, inner_op, b);
    };
    if (PslNode_ptr o = or_through_braces(x); o != Nil) {
      *changed = true;
      return done(sere_or(nm, make(psl_node_sere_compound_get_left(o), y),
                          make(psl_node_sere_compound_get_right(o), y)));
    }
    if (PslNode_ptr o = or_through_braces(y); o != Nil) {
      *changed = true;
      return done(sere_or(nm, make(x, psl_node_sere_compound_get_left(o)),
                          make(x, psl_node_sere_compound_get_right(o))));
    }
    return remake(op);
  });
}

// The most elements (single-cycle steps) the rewriting of a property's SEREs
// may write. The property checked in the end has one next operator per
// element, and its tableau one variable per next: a thousand take the model
// checker seconds, a few thousand minutes (the time grows with the cube of
// the length), and tens of thousands overflow the memory. A larger rewriting
// is refused (PSL_SERE_EXPANSION_LIMIT in PslNode.h); the counts below are
// capped just past the largest limit.
constexpr long long kExpansionLimit =
    std::max<long long>(PSL_SERE_EXPANSION_LIMIT, PSL_AUTOMATON_EXPANSION_LIMIT);

// What the rewriting makes of a SERE: the alternatives left once "|" is
// distributed over the chains, and their elements in all, both capped just
// above the limit.
struct Expansion {
  long long alternatives;
  long long elements;
};

long long capped(long long x) {
  return x < kExpansionLimit + 1 ? x : kExpansionLimit + 1;
}
long long capped_product(long long a, long long b) {
  if (a == 0 || b == 0) return 0;
  return a > (kExpansionLimit + 1) / b ? kExpansionLimit + 1 : capped(a * b);
}
// x followed by y: every alternative of one after every one of the other.
Expansion chained(Expansion x, Expansion y) {
  return {capped_product(x.alternatives, y.alternatives),
          capped(capped_product(x.elements, y.alternatives) +
                 capped_product(y.elements, x.alternatives))};
}
// k copies of x in a chain.
Expansion copies(Expansion x, int k) {
  Expansion r = x;
  for (int i = 1; i < k && r.elements <= kExpansionLimit; ++i)
    r = chained(x, r);
  return r;
}

// The expansion of a counted repetition of an operand expanding to x.
Expansion repeated(PslNode_ptr n, Expansion x) {
  int low = 0;
  int high = 0;
  // Every counted repetition ([*i:j], [=i:j], [->i:j]) copies its operand
  // up to its high count.
  if (psl_node_sere_repeated_get_count(n) != Nil) star_bounds(n, &low, &high);
  if (low <= 0 && high <= 0) {
    // an uncounted repetition (or [*0], [*0:inf]): a star or plus becomes
    // the operand or the operand followed by a hole
    return {capped(2 * x.alternatives), capped(2 * x.elements + 1)};
  }
  // r[*i-1] ; r[+], and a range whose high bound is below its low one,
  // which the automata's unrolling writes as its low count
  if (high == -1 || high < low) return copies(x, low);
  Expansion all{0, 0};
  Expansion k = copies(x, low);
  for (int i = low; i <= high && all.elements <= kExpansionLimit; ++i) {
    all = {capped(all.alternatives + k.alternatives), capped(all.elements + k.elements)};
    k = chained(x, k);
  }
  return all;
}

// The cycles a counted next operator steps over (its count, or the high end
// of its range), or -1 for any other node. Each step is one next of the
// rewriting, with its own copy of the operator's condition.
long long counted_next_steps(PslNode_ptr n) {
  if (!psl_node_is_extended_next(n)) return -1;
  PslNode_ptr when = psl_node_extended_next_get_when(n);
  if (when == Nil) return -1;
  if (psl_node_is_range(when)) when = psl_node_range_get_high(when);
  // a bound that is not a number is refused by the conversion
  return psl_node_is_number(when) ? std::max(0, psl_node_number_get_value(when)) : 0;
}

// The instances a replicated property expands into: one per value of its
// replicator, counted without listing them.
long long replicator_values(PslNode_ptr replicator) {
  PslNode_ptr set = psl_node_get_replicator_value_set(replicator);
  if (set == Nil) return 0;
  if (psl_node_is_boolean_type(set)) return 2;
  long long values = 0;
  for (PslNode_ptr l = set; l != Nil; l = psl_node_cons_get_next(l)) {
    PslNode_ptr v = psl_node_cons_get_element(l);
    if (v != Nil && psl_node_get_op(v) == BOOLEAN) {
      values += 2;
    } else if (psl_node_is_range(v) && psl_node_is_number(psl_node_range_get_low(v)) &&
               psl_node_is_number(psl_node_range_get_high(v))) {
      const long long lo = psl_node_number_get_value(psl_node_range_get_low(v));
      const long long hi = psl_node_number_get_value(psl_node_range_get_high(v));
      values += std::max(0LL, hi - lo + 1);
    } else {
      values += 1; // a single value, or one the expansion refuses
    }
    values = capped(values);
  }
  return values;
}

// Refuses (error exit, after the innermost expression whose rewriting is too
// large) a property whose rewriting has more than `limit` elements: counted
// repetitions copy their operands, ranges of counts and "|" under a chain
// multiply the alternatives, a counted next adds one element per cycle it
// steps over (with its condition), and a replicated property copies its body
// once per value.
void require_expansion_within_limit(TesselEnv_ptr env, PslNode_ptr root, long long limit) {
  struct Frame {
    PslNode_ptr node;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  std::vector<Expansion> done;
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    PslNode_ptr n = f.node;
    if (n == Nil || psl_node_is_leaf(n) || psl_node_is_id(n)) {
      done.push_back(n == Nil ? Expansion{1, 0} : Expansion{1, 1});
      continue;
    }
    const bool rep = psl_node_sere_is_repeated(n);
    const bool compound = psl_node_is_sere_compound_binary(n);
    const long long steps = counted_next_steps(n);
    const bool replicated = psl_node_is_repl_prop(n);
    if (!f.expanded) {
      stack.push_back({n, true});
      if (steps >= 0) {
        stack.push_back({psl_node_extended_next_get_condition(n), false});
        stack.push_back({psl_node_extended_next_get_expr(n), false});
      } else if (replicated) {
        stack.push_back({psl_node_repl_prop_get_property(n), false});
      } else if (rep) {
        stack.push_back({psl_node_sere_star_get_starred(n), false});
      } else if (compound) {
        stack.push_back({psl_node_sere_compound_get_right(n), false});
        stack.push_back({psl_node_sere_compound_get_left(n), false});
      } else {
        stack.push_back({cdr(n), false});
        stack.push_back({car(n), false});
      }
      continue;
    }
    Expansion e;
    if (steps >= 0) {
      const Expansion condition = done.back();
      done.pop_back();
      const Expansion operand = done.back();
      done.pop_back();
      e = {1,
           std::max(1LL, capped(capped_product(steps, 1 + condition.elements) + operand.elements))};
    } else if (replicated) {
      const Expansion body = done.back();
      done.pop_back();
      const long long values = replicator_values(psl_node_repl_prop_get_replicator(n));
      e = {1, std::max(1LL, capped_product(values, body.elements))};
    } else if (rep) {
      Expansion x = done.back();
      done.pop_back();
      if (x.elements == 0) x = {1, 1}; // a standalone repetition of TRUE
      e = repeated(n, x);
    } else {
      const Expansion r = done.back();
      done.pop_back();
      const Expansion l = done.back();
      done.pop_back();
      const int op = psl_node_get_op(n);
      if (op == PSL_SERE)
        e = l; // braces
      else if (compound && has_op(psl_node_get_left(n), OR))
        e = {capped(l.alternatives + r.alternatives), capped(l.elements + r.elements)};
      else if (compound || is_chain_op(op))
        e = chained(l, r);
      else
        e = {1, std::max(1LL, capped(l.elements + r.elements))};
    }
    if (e.elements > limit) PslNode_refuse_expansion(env, n, limit);
    done.push_back(e);
  }
}

} // namespace

// ---- Public passes ---------------------------------------------------------------

PslNode_ptr psl_node_sere_first(PslNode_ptr e) {
  while (e != Nil && !psl_node_sere_is_propositional(e)) {
    const int op = psl_node_get_op(e);
    if (op != PSL_SERE && !is_chain_op(op)) break;
    e = psl_node_get_left(e);
  }
  return e;
}

PslNode_ptr psl_node_sere_last(PslNode_ptr e) {
  while (e != Nil && !psl_node_sere_is_propositional(e)) {
    const int op = psl_node_get_op(e);
    if (op == PSL_SERE)
      e = psl_node_get_left(e);
    else if (is_chain_op(op))
      e = psl_node_get_right(e);
    else
      break;
  }
  return e;
}

PslNode_ptr psl_node_sere_expand_star_count(TesselEnv_ptr env, PslNode_ptr e) {
  return expand_star_count(TesselEnv_nodes(env), e);
}

PslNode_ptr psl_node_sere_remove_star(TesselEnv_ptr env, PslNode_ptr e, bool toplevel,
                                      bool* modified) {
  return remove_star(env, e, toplevel, modified);
}

PslNode_ptr psl_node_sere_drop_trailing_star(TesselEnv_ptr env, PslNode_ptr e, bool* modified) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (psl_node_sere_is_star(e)) {
    *modified = true;
    return Nil;
  }
  if (!has_op(e, PSL_SERE_CONCAT)) return e;
  // walks down the right spine, dropping trailing stars
  PslNode_ptr l = psl_node_get_left(e);
  PslNode_ptr r = psl_node_sere_drop_trailing_star(env, psl_node_get_right(e), modified);
  while (r == Nil) {
    // nothing is left of r: the concatenation is l, and the rule goes on with it
    if (psl_node_sere_is_star(l)) {
      *modified = true;
      return Nil;
    }
    if (!has_op(l, PSL_SERE_CONCAT)) return l;
    r = psl_node_sere_drop_trailing_star(env, psl_node_get_right(l), modified);
    l = psl_node_get_left(l);
  }
  return psl_node_make_sere_concat(nm, l, r);
}

PslNode_ptr psl_node_sere_remove_plus(TesselEnv_ptr env, PslNode_ptr e, bool toplevel) {
  return remove_plus(env, e, toplevel);
}

PslNode_ptr psl_node_sere_trailing_plus_to_true(TesselEnv_ptr env, PslNode_ptr e) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (!has_op(e, PSL_SERE_CONCAT)) return e;
  PslNode_ptr r = psl_node_get_right(e);
  if (psl_node_sere_is_standalone_plus(r))
    return psl_node_make_sere_concat(nm, psl_node_get_left(e), brace(nm, psl_node_make_true(nm)));
  if (has_op(r, PSL_SERE_CONCAT))
    return psl_node_make_sere_concat(nm, psl_node_get_left(e),
                                     psl_node_sere_trailing_plus_to_true(env, r));
  return e;
}

PslNode_ptr psl_node_sere_remove_suffix_implication(TesselEnv_ptr env, PslNode_ptr expr) {
  return remove_suffix_implication(env, expr);
}

PslNode_ptr psl_node_sere_remove_ampersand(TesselEnv_ptr env, PslNode_ptr e, bool* modified) {
  return remove_and(env, e, false, modified);
}

PslNode_ptr psl_node_sere_remove_2ampersand(TesselEnv_ptr env, PslNode_ptr e, bool* modified) {
  return remove_and(env, e, true, modified);
}

PslNode_ptr psl_node_sere_remove_fusion(TesselEnv_ptr env, PslNode_ptr e, bool* modified) {
  return remove_fusion(env, e, modified);
}

PslNode_ptr psl_node_sere_distribute_or(TesselEnv_ptr env, PslNode_ptr e, bool* modified) {
  return distribute_or(env, e, modified);
}

PslNode_ptr psl_node_sere_fill_hole(TesselEnv_ptr env, PslNode_ptr e, PslNode_ptr fill,
                                    bool* filled) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, e, 0, [&](PslNode_ptr n, int) -> Step {
    if (unchanged_leaf(n) || PslNode_is_propositional(n)) return done(n);
    if (has_op(n, PSL_UNTIL_STRONG) && psl_node_get_left(n) == psl_node_get_right(n)) {
      *filled = true;
      PslNode_ptr b = psl_node_get_left(n);
      return done(psl_new_node(nm, PSL_UNTIL_STRONG, b, psl_new_node(nm, AND, b, fill)));
    }
    if (has_op(n, PSL_EVENTUALLY_STRONG) && psl_node_get_left(n) == Nil) {
      *filled = true;
      return done(psl_new_node(nm, PSL_EVENTUALLY_STRONG, fill, Nil));
    }
    return remake(psl_node_get_op(n));
  });
}

PslNode_ptr psl_node_sere_concat_to_ltl(TesselEnv_ptr env, PslNode_ptr e, PslNode_ptr next) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // The chain's elements are converted last to first, each with the LTL of
  // what follows it: an explicit stack of the chains still to take, each
  // with its link (";" puts a strong next before the rest, ":" fuses).
  struct Pending {
    PslNode_ptr left;
    bool next; // the left part is followed by a strong next of the rest
  };
  std::vector<Pending> pending;
  PslNode_ptr tail = next;
  while (true) {
    e = strip_braces(e);
    if (has_op(e, PSL_SERE_CONCAT) || has_op(e, PSL_SERE_FUSION)) {
      pending.push_back({psl_node_get_left(e), has_op(e, PSL_SERE_CONCAT)});
      e = psl_node_get_right(e);
      continue;
    }
    // e is one element: its LTL followed by the tail.
    bool filled = false;
    if (tail != Nil) e = psl_node_sere_fill_hole(env, e, tail, &filled);
    PslNode_ptr element = psl_node_sere_to_ltl(env, e);
    tail = (filled || tail == Nil) ? element : psl_new_node(nm, AND, element, tail);
    if (pending.empty()) return tail;
    const Pending p = pending.back();
    pending.pop_back();
    if (p.next) tail = psl_new_node(nm, PSL_X_STRONG, tail, Nil);
    e = p.left;
  }
}

PslNode_ptr psl_node_sere_to_ltl(TesselEnv_ptr env, PslNode_ptr e) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, e, 0, [&](PslNode_ptr n, int) -> Step {
    n = strip_braces(n);
    if (unchanged_leaf(n) || PslNode_is_propositional(n)) return done(n);
    if (psl_node_sere_is_concat_fusion(n)) return done(psl_node_sere_concat_to_ltl(env, n, Nil));
    if (psl_node_is_sere_compound_binary(n) && has_op(psl_node_get_left(n), OR))
      return done(psl_new_node(nm, OR,
                               psl_node_sere_to_ltl(env, psl_node_sere_compound_get_left(n)),
                               psl_node_sere_to_ltl(env, psl_node_sere_compound_get_right(n))));
    return remake_from(n, psl_node_get_op(n));
  });
}

void PslNode_refuse_expansion(TesselEnv_ptr env, PslNode_ptr e, long long limit) {
  print_error_with_node(env, "In PSL expression '", e, "'\n");
  StreamMgr_print_error(TesselEnv_streams(env),
                        "the SEREs of the expression rewrite into more than %lld "
                        "elements, the most a property may have\n",
                        limit);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

void PslNode_require_sere_expansion_within_limit(TesselEnv_ptr env, PslNode_ptr e,
                                                 long long limit) {
  require_expansion_within_limit(env, e, limit);
}

PslNode_ptr PslNode_remove_sere(TesselEnv_ptr env, PslNode_ptr e) {
  require_expansion_within_limit(env, e, PSL_SERE_EXPANSION_LIMIT);
  bool changed = false;
  e = psl_node_sere_expand_star_count(env, e);
  e = psl_node_sere_remove_star(env, e, true, &changed);
  e = psl_node_sere_remove_plus(env, e, true);
  e = psl_node_sere_remove_suffix_implication(env, e);
  do {
    changed = false;
    e = psl_node_sere_remove_star(env, e, true, &changed);
    e = psl_node_sere_remove_ampersand(env, e, &changed);
    e = psl_node_sere_remove_2ampersand(env, e, &changed);
    e = psl_node_sere_remove_fusion(env, e, &changed);
    e = psl_node_sere_distribute_or(env, e, &changed);
  } while (changed);
  return psl_node_sere_to_ltl(env, e);
}
