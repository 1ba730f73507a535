// Values of the current model, bounds from the trail, and the escalating
// generation of product lemmas.
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/os.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx {

namespace {
const char* const NA = "NA";

// Null gets the id 0, so entries with a missing coeff or rhs can still be ordered.
std::uint64_t id_of(const Term_* t) {
  return t == nullptr ? 0 : t->get_id();
}

const char* op_name(int op) {
  switch (op) {
  case 0:
    return "LT";
  case 1:
    return "LE";
  case 2:
    return "EQ";
  case 4:
    return "GE";
  case 5:
    return "GT";
  default:
    return "UNDEF";
  }
}

std::string lit_text(TheoryLit l) {
  return l.negated() ? "(not " + l.atom()->to_str() + ")" : l.atom()->to_str();
}
} // namespace

// Orders by term ids and not addresses, so iteration does not depend on where terms are allocated.
// The literal takes no part: two entries that differ in it alone are equivalent.
bool NaSolverInterface::BoundEntry::operator<(const BoundEntry& o) const {
  if (id_of(coeff) != id_of(o.coeff)) return id_of(coeff) < id_of(o.coeff);
  if (op != o.op) return op < o.op;
  return id_of(rhs) < id_of(o.rhs);
}

// ---------------------------------------------------------------------------
// Values

bool NaSolverInterface::get_value(const Term_* t, QNumber& out, bool eval_products) {
  // Evaluates bottom-up with an explicit stack, so deep terms use no recursion. A sum or product
  // stays on the stack until both children are in value_cache. On failure the result is false and
  // out may hold a partial value.
  value_stack.push_back(t);
  while (!value_stack.empty()) {
    const Term_* u = value_stack.back();
    // A shared subterm, such as the two children of x * x, can be pushed twice; the second visit
    // ends here.
    if (value_cache.count(u) != 0) {
      value_stack.pop_back();
      continue;
    }
    const bool sum = is_plus(u);
    const bool prod = is_times(u);
    if (!sum && !prod) {
      value_stack.pop_back();
      if (!evaluator->get_model(u, out)) {
        // The stack outlives the call, so leftovers must be dropped or the next evaluation would
        // work on them too.
        value_stack.clear();
        return false;
      }
      value_cache[u] = out;
      continue;
    }
    // Without eval_products the model's own value of a product comes first, and its factors are
    // used if it has none. With x = 2, y = 3 and the product valued 7, this yields 7; with
    // eval_products it yields 6.
    if (prod && !eval_products && evaluator->get_model(u, out)) {
      value_stack.pop_back();
      value_cache[u] = out;
      continue;
    }
    auto a = value_cache.find(u->get_child(0));
    auto b = value_cache.find(u->get_child(1));
    if (a != value_cache.end() && b != value_cache.end()) {
      value_stack.pop_back();
      out = sum ? a->second + b->second : a->second * b->second;
      value_cache[u] = out;
      continue;
    }
    if (a == value_cache.end()) value_stack.push_back(u->get_child(0));
    if (b == value_cache.end()) value_stack.push_back(u->get_child(1));
  }
  out = value_cache[t];
  return true;
}

lbool NaSolverInterface::cmp_values(const Term_* lhs, const Term_* rhs, int op) {
  QNumber a, b;
  if (!get_value(lhs, a, false) || !get_value(rhs, b, false)) return l_Undef;
  return na::compare(a, b, op);
}

// Flattens nested sums, or nested products, into their leaves. Duplicates are kept, so x * x gives
// x twice, and a term of another kind comes back as the one element. Sorting by id makes the
// result independent of nesting.
std::vector<const Term_*> NaSolverInterface::get_elements(const Term_* t, bool products) const {
  std::vector<const Term_*> out;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (products ? is_times(u) : is_plus(u)) {
      stack.push_back(u->get_child(1));
      stack.push_back(u->get_child(0));
    } else {
      out.push_back(u);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  return out;
}

// Skips by position, so of two equal summands just the one at skip is left out. With nothing left
// the sum is the numeral 0.
const Term_* NaSolverInterface::make_sum(const std::vector<const Term_*>& elems, std::size_t skip) {
  const Term_* s = term_manager->make_number(0);
  for (std::size_t i = 0; i < elems.size(); ++i)
    if (i != skip) s = term_manager->make_plus(s, elems[i]);
  return s;
}

// Skips by identity and once: x, x, y without x gives x * y. If skip is not among the elements,
// the full product results. The normalized form lets equal products be found as the same term.
const Term_* NaSolverInterface::make_prod(const std::vector<const Term_*>& elems,
                                          const Term_* skip) {
  const Term_* p = term_manager->make_number(1);
  bool skipped = false;
  for (const Term_* e : elems) {
    if (!skipped && e == skip) {
      skipped = true;
      continue;
    }
    p = term_manager->make_times(p, e);
  }
  return normalizer(p);
}

const Term_* NaSolverInterface::get_coeff(const Term_* monomial, const Term_* var) {
  return make_prod(get_elements(monomial, true), var);
}

// Checks that a lemma would bring in no new product: once a numeral coefficient is stripped, each
// summand must be linear or already in product_map. For example 3 * (x * y) needs x * y to be
// known.
bool NaSolverInterface::is_poly_relevant(const Term_* t) const {
  for (const Term_* s : get_elements(t, false)) {
    if (!is_times(s)) continue;
    const Term_* r = s;
    if (is_numeral(s->get_child(0))) r = s->get_child(1);
    if (is_numeral(s->get_child(1))) r = s->get_child(0);
    if (is_times(r) && product_map.count(r) == 0) return false;
  }
  return true;
}

// Solves an assumed literal for the factors in it and records coeff * x op rhs under x. From x * y
// + z <= 5 it stores, for x, coeff y, LE and 5 - z, and likewise for y and z.
void NaSolverInterface::extract_bounds(TheoryLit lit) {
  const bool verbose = logger->verbosity >= 4;
  if (verbose) log(4, NA) << "extracting bounds from: " << lit_text(lit) << endlog;
  TermManager& tm = *term_manager;
  const Term_* atom = lit.atom();
  const SymbolTag::tag tag = tm.get_tag(atom->get_symbol());
  const Term_* lhs;
  const Term_* rhs;
  int op;
  if (tag == SymbolTag::EQ) {
    lhs = atom->get_child(0);
    rhs = atom->get_child(1);
    if (!tm.is_subtype(lhs->get_symbol()->get_output_type(), tm.get_real_type())) return;
    if (!lit.negated()) {
      op = na::CmpOp::EQ;
    } else if (cmp_values(lhs, rhs, na::CmpOp::GT) == l_True) {
      lit = TheoryLit(tm.make_leq(lhs, rhs), true);
      op = na::CmpOp::GT;
    } else {
      lit = TheoryLit(tm.make_leq(rhs, lhs), true);
      op = na::CmpOp::LT;
    }
  } else if (tag == SymbolTag::LEQ) {
    lhs = atom->get_child(0);
    rhs = atom->get_child(1);
    op = lit.negated() ? na::CmpOp::GT : na::CmpOp::LE;
  } else {
    return;
  }
  const Term_* minus = tm.make_number(-1);
  const std::vector<const Term_*> sides[2] = {get_elements(lhs, false), get_elements(rhs, false)};
  const Term_* others[2] = {rhs, lhs};
  const int ops[2] = {op, la::LinearTerm::flip_op(op)};
  // The second pass reads the relation from the right side, so the operator is flipped and the
  // sides trade places.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<const Term_*>& list = sides[pass];
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The other summands move across: they are added up, negated and joined to the opposite
      // side.
      const Term_* rest = make_sum(list, i);
      const Term_* bound_rhs = tm.make_plus(others[pass], tm.make_times(minus, rest));
      const std::vector<const Term_*> factors = get_elements(list[i], true);
      for (const Term_* x : factors) {
        // A numeral is not a variable to bound, but it stays in the coefficient: 3 * x gives coeff
        // 3 for x.
        if (is_numeral(x)) continue;
        const Term_* coeff = make_prod(factors, x);
        bound_store[x].insert(BoundEntry{coeff, ops[pass], bound_rhs, lit});
        if (verbose)
          log(4, NA) << "bound: x = " << x << ", m = " << coeff << ", info = ["
                     << op_name(ops[pass]) << " " << bound_rhs << "]" << endlog;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The axiom check

bool NaSolverInterface::is_conflict(const Term_* product) {
  // A wrong product value matters only if it is noticed. So the product must first be read by
  // another theory or occur in an atom whose truth changes when products are computed from their
  // factors; after that its model value must differ from x * y. Example: x = 2, y = 3, product 5,
  // atom x * y <= 5 assumed true; computed, 6 <= 5 is false, and 5 /= 6, a conflict.
  auto it = product_map.find(product);
  if (it == product_map.end()) return false;
  bool violated = it->second.read_by_other_theories;
  // The atoms in creation order: reading their values makes the value terms
  // of the model, whose age orders the bounds later.
  for (const Term_* atom : keys_by_id(it->second.occurrences)) {
    if (violated) break;
    const bool pol = polarity[atom];
    const SymbolTag::tag tag = term_manager->get_tag(atom->get_symbol());
    // An atom that is neither leq nor equality cannot be evaluated here, so it counts as violated.
    if (tag != SymbolTag::LEQ && tag != SymbolTag::EQ) {
      violated = true;
      break;
    }
    QNumber a, b;
    if (!get_value(atom->get_child(0), a, true) || !get_value(atom->get_child(1), b, true))
      continue;
    const bool truth = tag == SymbolTag::LEQ ? a <= b : a == b;
    if (truth != pol) {
      violated = true;
      break;
    }
  }
  if (!violated) return false;
  QNumber x, y, v;
  // If a value is missing the product cannot be shown right, so it is reported.
  if (!get_value(product->get_child(0), x, true) || !get_value(product->get_child(1), y, true) ||
      !evaluator->get_model(product, v))
    return true;
  return v != x * y;
}

// Lists the products with the largest error |v - x y| first. A product with a missing value keeps
// error 0 and goes to the end; the stable sort leaves ties in id order.
std::vector<const Term_*> NaSolverInterface::conflicting_products() {
  std::vector<std::pair<QNumber, const Term_*>> found;
  for (const Term_* p : keys_by_id(product_map)) {
    if (!is_conflict(p)) continue;
    log(3, NA) << " conflict on [" << p->get_id() << "] " << p << endlog;
    QNumber x, y, v, error(0);
    if (get_value(p->get_child(0), x, true) && get_value(p->get_child(1), y, true) &&
        evaluator->get_model(p, v))
      error = QNumber::abs(v - x * y);
    found.emplace_back(error, p);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<const Term_*> out;
  out.reserve(found.size());
  for (const auto& entry : found)
    out.push_back(entry.second);
  return out;
}

// One step of the escalation. Mode 0 adds initial axioms. Mode 1 tries bound lemmas, then
// monotonicity, then tangents for top-level products; other modes do the last two for the
// remaining products. Within a mode, the first kind that adds something ends the call, and the
// result tells whether lemmas grew.
bool NaSolverInterface::add_lemmas(int mode, const std::vector<const Term_*>& conflicts) {
  const double start = get_cpu_time_sec();
  // Runs on leaving the function, so the early returns are timed too.
  ScopeExit timer([&] { axiom_check_time += get_cpu_time_sec() - start; });
  const std::size_t entry = lemmas.size();
  ProofVec* proofs = lemma_proofs.get();
  const bool verbose = logger->verbosity >= 4;
  if (mode == 0) {
    for (const Term_* p : conflicts) {
      const std::size_t before = lemmas.size();
      const unsigned n = axioms.make_initial_axioms(config->eager_lemmas, p, lemmas, proofs);
      if (n == 0) continue;
      log(3, NA) << "added " << n << " initial axioms for [" << p->get_id() << "] " << p << endlog;
      if (verbose)
        for (std::size_t i = before; i < lemmas.size(); ++i)
          log(4, NA) << "lemma: " << na::clause_text(lemmas[i]) << endlog;
    }
    return lemmas.size() > entry;
  }
  if (mode == 1 && config->bound_lemmas_enabled) {
    // Bounds are rebuilt from the current assumptions, since a literal may have been retracted and
    // the direction of a disequality depends on the model.
    bound_store.clear();
    for (TheoryLit l : assumed_lits)
      extract_bounds(l);
    for (const Term_* x : keys_by_id(var2monomial)) {
      auto bit = bound_store.find(x);
      if (bit == bound_store.end()) continue;
      const std::vector<const Term_*> monomials = keys_by_id(var2monomial.find(x)->second);
      bool made = false;
      // Stops at the first lemma for this x, so one variable adds lemmas for at most one bound and
      // monomial.
      for (const BoundEntry& e : bit->second) {
        for (const Term_* y : monomials) {
          const Term_* cx = term_manager->make_times(e.coeff, x);
          // mult is the monomial y without one x. Multiplying coeff * x op rhs by it gives coeff *
          // y on the left: for y = x * z and 2 * x <= 5, mult is z, newlhs 2 * x * z and newrhs 5
          // * z.
          const Term_* mult = make_prod(get_elements(y, true), x);
          const Term_* newlhs = normalizer(term_manager->make_times(mult, cx));
          const Term_* newrhs = normalizer(term_manager->make_times(mult, e.rhs));
          auto describe = [&](Logger& out) -> Logger& {
            return out << " x = " << x << ", y = " << y << ", mult = " << mult
                       << ", coeff = " << e.coeff << ", rhs = " << e.rhs << ", newlhs = " << newlhs
                       << ", newrhs = " << newrhs;
          };
          if (verbose) describe(log(4, NA) << "considering bounds for lemma: ") << endlog;
          if (!is_poly_relevant(newlhs) || !is_poly_relevant(newrhs)) continue;
          if (axioms.make_bound_lemma(mult, cx, e.rhs, e.lit, static_cast<na::CmpOp>(e.op), newlhs,
                                      newrhs, lemmas, proofs) > 0) {
            if (logs(3, NA)) {
              describe(log(3, NA) << "added bound lemma for: ") << endlog;
              log(3, NA) << na::clause_text(lemmas.back()) << endlog;
            }
            made = true;
            break;
          }
        }
        if (made) break;
      }
    }
    if (lemmas.size() > entry) return true;
  }
  // Mode 1 takes the top-level products, a later mode the others.
  const bool want = mode == 1;
  std::vector<const Term_*> chosen;
  for (const Term_* p : conflicts) {
    auto it = product_map.find(p);
    if (it != product_map.end() && it->second.top_level == want) chosen.push_back(p);
  }
  const std::size_t mono_start = lemmas.size();
  for (std::size_t i = 0; i < chosen.size(); ++i)
    for (std::size_t j = i + 1; j < chosen.size(); ++j) {
      const Term_* a = chosen[i];
      const Term_* b = chosen[j];
      // The generator treats its first product as the smaller one, so both orders are asked.
      const unsigned n = axioms.make_monotonicity_lemma(a, b, lemmas, proofs) +
                         axioms.make_monotonicity_lemma(b, a, lemmas, proofs);
      if (n > 0)
        log(3, NA) << "added " << n << " monotonicity axioms for [" << a->get_id() << "] " << a
                   << " and [" << b->get_id() << "] " << b << endlog;
    }
  if (lemmas.size() > mono_start) return true;
  if (config->tangent_lemmas_enabled) {
    for (const Term_* p : chosen) {
      const unsigned n = add_tangent_mul_lemmas(p);
      if (n > 0)
        log(3, NA) << "added " << n << " tangent axioms for [" << p->get_id() << "] " << p
                   << endlog;
      // Tested after a whole product is done, so its lemmas may pass the limit. Here lemmas since
      // entry are all tangents, as the other kinds would have returned; a limit of 0 means none.
      if (config->tangent_lemmas_limit > 0 &&
          lemmas.size() - entry >= static_cast<std::size_t>(config->tangent_lemmas_limit))
        break;
    }
  }
  return lemmas.size() > entry;
}

} // namespace qrx
