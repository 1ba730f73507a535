/*
 * Picks the term that stays as root when two E-graph classes merge, sorts terms by the same order,
 * and evaluates operators whose result depends on configured modes. Root selection and sorting
 * both rest on precedes, which tries values, term if-then-else, containment and tree size in turn
 * and leaves what remains to tie_break. The walks share one scratch stack, so they must not be
 * nested in one selector, while computed sizes are kept between calls. The simplifier answers the
 * cases it recognises and passes the rest to the simplifier given to it, or answers null if there
 * is none.
 */
#include "qrx/model/ModelOrder.h"

#include "qrx/infrastructure/QNumber.h"
#include "qrx/simplification/BoolArithSimplifications.h"
#include "qrx/simplification/FPSimplifications.h"

#include <algorithm>

namespace qrx {

void ModelRootSelector::select_root(euf::EqNode*& first, euf::EqNode*& second) {
  // Putting the smaller id first makes the outcome independent of the order in which the roots
  // were passed; both tests below swap only on a strict win, so a tie keeps the older root.
  if (first->id > second->id) std::swap(first, second);
  if (first->kind() != euf::EqNode::TERM || first->term == nullptr || second->term == nullptr) {
    if (first->size < second->size) std::swap(first, second);
  } else if (precedes(second->term, first->term)) {
    std::swap(first, second);
  }
}

bool ModelRootSelector::occurs(const Term_* x, const Term_* y) {
  // The truth constants count as occurring only in themselves. The walk below goes through
  // representatives, so it could otherwise find TRUE under a term merely because one of its
  // arguments was merged with TRUE.
  if (x == tm_->get_true_term() || x == tm_->get_false_term()) return x == y;
  // Subterms are made before their parents: a term with a larger
  // identifier cannot lie inside y, and the walk stops below x's.
  if (x->get_id() > y->get_id()) return false;
  visited_.clear();
  stack_.clear();
  stack_.push_back(y);
  while (!stack_.empty()) {
    const Term_* t = stack_.back();
    stack_.pop_back();
    if (t == x) return true;
    // The visited set is needed for termination as well as speed: if x was merged with f(x), going
    // from a child to its representative can lead back to f(x).
    if (t->get_id() <= x->get_id() || !visited_.insert(t).second) continue;
    for (unsigned long i = 0; i < t->get_arity(); ++i) {
      const Term_* a = t->get_child(i);
      const Term_* r = egraph_->has_node(a) ? egraph_->get_representative(a) : nullptr;
      stack_.push_back(r != nullptr ? r : a);
    }
  }
  return false;
}

std::uint64_t ModelRootSelector::size(const Term_* t) {
  // Sizes are cached per term, so repeated comparisons stay cheap. In f(g(x), g(x)), x counts 1,
  // g(x) counts 2 and f counts 5.
  return bottom_up(t, sizes_, stack_, [&](const Term_* u) {
    std::uint64_t sum = 1;
    for (unsigned long i = 0; i < u->get_arity(); ++i)
      sum += sizes_[u->get_child(i)];
    return sum;
  });
}

bool ModelRootSelector::tie_break(const Term_* a, const Term_* b) const {
  // Same head: the first differing pair of arguments decides.
  while (a->get_symbol() == b->get_symbol()) {
    unsigned long i = 0;
    while (i < a->get_arity() && a->get_child(i) == b->get_child(i))
      ++i;
    if (i == a->get_arity()) return false;
    a = a->get_child(i);
    b = b->get_child(i);
  }
  const Symbol* sa = a->get_symbol();
  const Symbol* sb = b->get_symbol();
  const bool na = tm_->is_number(sa);
  const bool nb = tm_->is_number(sb);
  if (na != nb) return na;
  // Two numerals skip the name tests and are ordered by symbol identifier, not by numeric value.
  if (!na) {
    const bool aa = sa->get_name().rfind('@', 0) == 0;
    const bool ab = sb->get_name().rfind('@', 0) == 0;
    if (aa != ab) return aa;
    if (!aa) {
      auto interpreted = [&](const Symbol* s) {
        SymbolTag::tag t = tm_->get_tag(s);
        return t != SymbolTag::UNKNOWN && t != SymbolTag::ARRAY_READ &&
               t != SymbolTag::ARRAY_WRITE && t != SymbolTag::ITE;
      };
      const bool ia = interpreted(sa);
      const bool ib = interpreted(sb);
      if (ia != ib) return ia;
    }
  }
  // Reached with different head symbols, so the identifiers settle what the earlier classes left
  // open: numerals first, then names starting with '@', then interpreted operators.
  return sa->get_id() < sb->get_id();
}

bool ModelRootSelector::precedes(const Term_* a, const Term_* b) {
  // Equalities compare by their sides.
  while (a != b && a->get_symbol() == b->get_symbol() && tm_->is_equality(a->get_symbol())) {
    // The first differing side decides: x = y against x = z compares y with z. The loop repeats if
    // those are equalities too.
    if (a->get_child(0) != b->get_child(0)) {
      a = a->get_child(0);
      b = b->get_child(0);
    } else {
      a = a->get_child(1);
      b = b->get_child(1);
    }
  }
  if (a == b) return false;
  const bool va = termsimpl::is_value(*tm_, a, true);
  const bool vb = termsimpl::is_value(*tm_, b, true);
  if (va != vb) return va;
  if (va) {
    if (a->get_arity() != b->get_arity()) return a->get_arity() < b->get_arity();
    return a->get_id() < b->get_id();
  }
  const bool ia = is_ite(a);
  const bool ib = is_ite(b);
  // A term that is not an if-then-else goes first, unless the if-then-else lies inside it; then
  // the containment tests below put the inner term first.
  if (ia != ib && !(ia ? occurs(a, b) : occurs(b, a))) return ib;
  if (occurs(a, b)) return true;
  if (occurs(b, a)) return false;
  const std::uint64_t za = size(a);
  const std::uint64_t zb = size(b);
  if (za != zb) return za < zb;
  return tie_break(a, b);
}

void ModelRootSelector::sort(std::vector<const Term_*>& terms) {
  // A merge sort: the order is not guaranteed to be a strict weak order on
  // every set of terms, and a merge never reads outside the range.
  std::stable_sort(terms.begin(), terms.end(), [&](const Term_* a, const Term_* b) {
    const bool ea = tm_->is_equality(a->get_symbol());
    const bool eb = tm_->is_equality(b->get_symbol());
    if (ea != eb) return eb;
    return precedes(a, b);
  });
}

ModelTermSimplifier::ModelTermSimplifier(TermManager* tm, const Configuration::Theory* config,
                                         TermSimplifier* previous)
    : tm_(tm), config_(config), previous_(previous) {
  // The destructor puts previous_ back without checking what is installed by then, so nested
  // instances must go in the reverse order of their making.
  tm_->set_simplifier(this);
}

ModelTermSimplifier::~ModelTermSimplifier() {
  tm_->set_simplifier(previous_);
}

namespace {

bool is_abstract_value(const Term_* t) {
  return t->get_arity() == 0 && t->get_symbol()->get_name().rfind('@', 0) == 0;
}

} // namespace

const Term_* ModelTermSimplifier::fp_min_max(SymbolTag::tag tag, const Symbol* s,
                                             const std::vector<const Term_*>& args) {
  const int mode = config_->fp.minmax_zero_mode;
  if (mode == 4 || args.size() != 2 || args[0] == args[1]) return defer(s, args);
  QNumber a, b;
  if (!tm_->is_number(args[0]->get_symbol(), &a) || !tm_->is_number(args[1]->get_symbol(), &b))
    return defer(s, args);
  unsigned long e = 0, m = 0;
  if (!tm_->is_fp_type(TermManager::type_of(args[0]), &e, &m)) return defer(s, args);
  // Builds the pattern with just the sign bit set, 2^(e + m), which is negative zero; positive
  // zero is the pattern 0. For e = 5 and m = 10 this is 2^15.
  QNumber sign(1);
  for (unsigned long i = 0; i < e + m; ++i)
    sign *= QNumber(2);
  auto is_zero = [&](const QNumber& bits) { return bits == QNumber(0) || bits == sign; };
  if (!is_zero(a) || !is_zero(b)) return defer(s, args);
  // Identical arguments were deferred above, so here one argument is the negative zero and the
  // other the positive one.
  const Term_* negative = a == sign ? args[0] : args[1];
  const Term_* positive = a == sign ? args[1] : args[0];
  switch (mode) {
  case 0:
    return tag == SymbolTag::FP_MIN ? negative : positive;
  case 1:
    return positive;
  case 2:
    return args[0];
  case 3:
    return args[1];
  default:
    return defer(s, args);
  }
}

const Term_* ModelTermSimplifier::read_of_value(const Term_* a, const Term_* i) {
  // Two different values of an index sort other than arrays are different
  // elements, abstract values included.
  if (tm_->is_array_type(TermManager::type_of(i)) || !termsimpl::is_value(*tm_, i, true))
    return nullptr;
  // Walks from the outermost write inwards, so the latest write at i wins. Over a constant array
  // of 0 with 5 written at 1 and then 7 at 2, a read at 1 passes the write at 2 and gives 5, and a
  // read at 3 gives 0.
  for (;;) {
    const Symbol* f = a->get_symbol();
    if (tm_->is_array_const(f)) return a->get_child(0);
    if (!tm_->is_array_write(f)) return nullptr;
    const Term_* j = a->get_child(1);
    if (j == i) return a->get_child(2);
    // A write at an index that is not a value might be at i, so nothing below it can be trusted to
    // be the element.
    if (!termsimpl::is_value(*tm_, j, true)) return nullptr;
    a = a->get_child(0);
  }
}

const Term_* ModelTermSimplifier::operator()(const Symbol* s,
                                             const std::vector<const Term_*>& args) {
  const SymbolTag::tag tag = tm_->get_tag(s);
  if (tag == SymbolTag::EQ && args.size() == 2 && is_abstract_value(args[0]) &&
      is_abstract_value(args[1]))
    return args[0]->get_symbol() == args[1]->get_symbol() ? tm_->get_true_term()
                                                          : tm_->get_false_term();
  if (tag == SymbolTag::ARRAY_READ && args.size() == 2)
    if (const Term_* e = read_of_value(args[0], args[1])) return e;
  // The two rules above need no configuration and apply even when it is null; everything below
  // reads it.
  if (config_ == nullptr) return defer(s, args);
  QNumber n;
  switch (tag) {
  case SymbolTag::DIVIDE:
    if (config_->na.div_by_zero_mode == 0 && args.size() == 2 &&
        tm_->is_number(args[1]->get_symbol(), &n) && n == QNumber(0) &&
        !tm_->is_bv_type(TermManager::type_of(args[1])))
      return args[1];
    break;
  case SymbolTag::BV_UDIV:
  case SymbolTag::BV_SDIV:
  case SymbolTag::BV_UREM:
  case SymbolTag::BV_SREM: {
    unsigned long w = 0;
    if (config_->bv.div_by_zero_mode != 0 || args.size() != 2 ||
        !tm_->is_bv_type(TermManager::type_of(args[1]), &w) ||
        !tm_->is_number(args[1]->get_symbol(), &n) || !(n == QNumber(0)))
      break;
    // With a zero divisor the remainder is the dividend, which need not be a numeral.
    if (tag == SymbolTag::BV_UREM || tag == SymbolTag::BV_SREM) return args[0];
    QNumber ones(1);
    for (unsigned long i = 0; i < w; ++i)
      ones *= QNumber(2);
    ones -= 1L;
    if (tag == SymbolTag::BV_UDIV) return tm_->make_bv_number(ones, w);
    // Signed division by zero depends on the dividend's sign bit: at width 4 it gives 15, the
    // pattern of -1, for a non-negative dividend and 1 for a negative one. If the bit does not
    // reduce to a numeral, the application is deferred.
    const Term_* sign = tm_->make_bv_extract(w - 1, w - 1, args[0]);
    QNumber bit;
    if (!tm_->is_number(sign->get_symbol(), &bit)) break;
    return bit == QNumber(0) ? tm_->make_bv_number(ones, w) : tm_->make_bv_number(QNumber(1), w);
  }
  case SymbolTag::FP_MIN:
  case SymbolTag::FP_MAX:
    return fp_min_max(tag, s, args);
  case SymbolTag::FP_TO_SBV:
  case SymbolTag::FP_TO_UBV:
    if (config_->fp.to_bv_overflow_mode == 0) {
      std::vector<const Term_*> copy = args;
      if (tag == SymbolTag::FP_TO_SBV) return termsimpl::FpToSBvSimpl(false)(*tm_, s, copy);
      return termsimpl::FpToUBvSimpl(false)(*tm_, s, copy);
    }
    break;
  default:
    break;
  }
  return defer(s, args);
}

} // namespace qrx
