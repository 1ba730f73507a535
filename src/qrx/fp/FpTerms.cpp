/*
 * Sorts terms by comparing symbol tags against ranges of the SymbolTag enumeration, and folds a
 * term bottom-up to a constant under a model. The range tests depend on the declaration order of
 * the tags, so inserting or moving one can change which atoms are taken and which terms count as
 * foreign. The evaluator uses the leaf and rounding tests to decide when to give up.
 */
#include "qrx/fp/FpTerms.h"

#include "qrx/infrastructure/ScopeExit.h"

#include <vector>

namespace qrx::fp {

namespace {

bool in_range(SymbolTag::tag t, SymbolTag::tag lo, SymbolTag::tag hi) {
  return t >= lo && t <= hi;
}

} // namespace

bool is_fp_or_rounding_type(const TermManager& tm, const Type* t) {
  return t == tm.get_fprounding_type() || tm.is_fp_type(t);
}

bool should_handle(const TermManager& tm, const Term_* atom) {
  const SymbolTag::tag tag = tm.get_tag(atom->get_symbol());
  // UNKNOWN is excluded by name, so its position in the enumeration does not matter.
  if (tag == SymbolTag::UNKNOWN || !in_range(tag, SymbolTag::EQ, SymbolTag::FP_ISPOS)) return false;
  if (in_range(tag, SymbolTag::FP_EQ, SymbolTag::FP_LE) ||
      in_range(tag, SymbolTag::FP_ISNAN, SymbolTag::FP_ISPOS))
    return true;
  if (tag == SymbolTag::EQ)
    return is_fp_or_rounding_type(tm, TermManager::type_of(atom->get_child(0)));
  return false;
}

// An equality is foreign as soon as one side is: the left side is tested by recursion, the right
// by another turn of the loop.
bool is_alien(const TermManager& tm, const Term_* t) {
  for (;;) {
    const SymbolTag::tag tag = tm.get_tag(t->get_symbol());
    if (tag != SymbolTag::UNKNOWN && in_range(tag, SymbolTag::EQ, SymbolTag::FP_FROM_IEEEBV)) {
      if (tag == SymbolTag::EQ) {
        if (is_alien(tm, t->get_child(0))) return true;
        t = t->get_child(1);
        continue;
      }
      // Decided before the sort test below, so that a predicate such as FP_EQ, whose own sort is
      // Boolean, is not reported as foreign.
      if (in_range(tag, SymbolTag::FP_EQ, SymbolTag::FP_FROM_UBV) ||
          in_range(tag, SymbolTag::FP_ISNAN, SymbolTag::FP_FROM_IEEEBV))
        return false;
    }
    const Type* type = TermManager::type_of(t);
    if (!is_fp_or_rounding_type(tm, type)) return true;
    const Symbol* s = t->get_symbol();
    if (tm.is_constant(s) || tm.is_term_ite(s) || tm.is_number(s)) return false;
    if (type == tm.get_fprounding_type() && s->get_arity() == 0) return false;
    return true;
  }
}

bool is_terminal(const TermManager& tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (s->get_arity() == 0) return true;
  switch (tm.get_tag(s)) {
  case SymbolTag::ITE:
  case SymbolTag::ARRAY_READ:
  case SymbolTag::FP_FROM_SBV:
  case SymbolTag::FP_FROM_UBV:
    return true;
  default:
    return tm.is_uninterpreted_function(s);
  }
}

bool is_concrete_rounding(const TermManager& tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return tm.is_fprounding_even(s) || tm.is_fprounding_zero(s) || tm.is_fprounding_plus_inf(s) ||
         tm.is_fprounding_minus_inf(s);
}

const Term_* evaluate_with_model(TermManager& tm, const FpModel& model, const Term_* t) {
  const bool saved = tm.get_simplification();
  tm.set_simplification(true);
  // Restores the caller's setting on every exit, the early null returns included.
  ScopeExit restore([&] { tm.set_simplification(saved); });

  hsh::HashMap<const Term_*, const Term_*> cache;
  // A compound term is met twice: first it is marked and its arguments are pushed above it, and
  // when it surfaces again they are all cached. For a sum of x and x with x in the model, x is
  // pushed twice; the first pop caches its value and the cache test drops the second.
  std::vector<std::pair<const Term_*, bool>> stack{{t, false}}; // term, arguments pushed
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    auto [s, expanded] = stack.back();
    if (cache.find(s) != cache.end()) {
      stack.pop_back();
      continue;
    }
    if (expanded) {
      stack.pop_back();
      args.clear();
      for (unsigned long i = 0; i < s->get_arity(); ++i)
        args.push_back(cache.find(s->get_child(i))->second);
      const Symbol* f = s->get_symbol();
      cache.insert({s, tm.make_term(f, args)});
      continue;
    }
    const Symbol* f = s->get_symbol();
    // The model is asked before the term's shape, so an entry for an if-then-else supplies its
    // value instead of ending in null.
    auto m = model.find(s);
    if (m != model.end()) {
      const IEEEFloat& v = m->second;
      const IEEEFloat::format fmt = v.get_format();
      cache.insert(
          {s, tm.make_fp_bits_number(v.get_bits(), fmt.exponent_width, fmt.mantissa_width)});
      stack.pop_back();
      continue;
    }
    if (tm.is_number(f)) {
      cache.insert({s, s});
      stack.pop_back();
      continue;
    }
    if (TermManager::type_of(s) == tm.get_fprounding_type()) {
      if (!is_concrete_rounding(tm, s)) return nullptr;
      cache.insert({s, s});
      stack.pop_back();
      continue;
    }
    if (f->get_arity() == 0 || is_terminal(tm, s)) return nullptr;
    stack.back().second = true;
    for (unsigned long i = 0; i < s->get_arity(); ++i)
      stack.push_back({s->get_child(i), false});
  }
  return cache.find(t)->second;
}

} // namespace qrx::fp
