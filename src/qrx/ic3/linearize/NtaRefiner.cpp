// The transcendental refiner's set-up for one counterexample, its initial
// axioms, the precisions of the series bounds, the bounds of pi and the
// model data of one application at one step.
#include "qrx/ic3/linearize/NtaRefiner.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/linearize/LinearizationRefiner.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

const NtaAbstractor& nta_of(const LinearizationRefiner* owner) {
  return owner->abstractor->nta;
}

// Adds to the set without clearing it, so calls on several formulas build one union without
// duplicates.
void insert_applications(const TermManager& tm, hsh::HashSet<const Term_*>& out, const Term_* t,
                         const Symbol* f) {
  for (const Term_* a : collect_applications(tm, t, f))
    out.insert(a);
}

// Keeps a zero or negative setting from becoming a huge unsigned number of series terms; -1 would
// otherwise turn into 4294967295.
unsigned precision(std::int32_t p) {
  return p < 1 ? 1U : static_cast<unsigned>(p);
}

} // namespace

// The initialisers read the owner's term manager, abstractor and rational approximator, so the
// owner must have these set up before it builds this object.
NtaRefiner::NtaRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* owner)
    : logger(logger), options(options), owner(owner),
      exp_axioms(logger, owner->tm, nta_of(owner).fexp),
      sin_axioms(logger, owner->tm, nta_of(owner).fsin, nta_of(owner).pi),
      pi_axioms(logger, owner->tm, nta_of(owner).pi), approximator(owner->rational_approximator) {
  // Bits 5 to 12 of the option choose the axiom groups here. For example, 96 = 32 + 64 sets bits 5
  // and 6, which turns on the lower bound and the zero axiom of exp and nothing for sine.
  const int bits = options->linearization.refine_add_initial_axioms;
  const auto bit = [bits](int i) { return (bits & (1 << i)) != 0; };
  exp_axioms.add_lower_bound = bit(5);
  exp_axioms.add_zero = bit(6);
  sin_axioms.add_bound = bit(7);
  sin_axioms.add_zero = bit(8);
  sin_axioms.add_symmetry = bit(9);
  sin_axioms.add_phase = bit(10);
  sin_axioms.add_pi = bit(11);
  sin_axioms.add_significant_values = bit(12);
}

bool NtaRefiner::has_tran() const {
  return owner->abstractor->has_tran();
}

const Symbol* NtaRefiner::fexp() const {
  return nta_of(owner).fexp;
}

const Symbol* NtaRefiner::fsin() const {
  return nta_of(owner).fsin;
}

const Term_* NtaRefiner::pi_term() const {
  return owner->tm->make_constant(nta_of(owner).pi);
}

// Must run before the other steps for each counterexample, since points and approximations kept
// from an earlier one would steer the choice of new lemma points. The lemma counters are left
// alone, so they go on adding up.
void NtaRefiner::init() {
  exp_precision = options->linearization.refine_exp_initial_precision;
  trig_precision = options->linearization.refine_trig_initial_precision;
  sin_needs_pi = false;
  has_pi = false;
  cex_fterms.clear();
  reduced_fterms.clear();
  fexp_terms.clear();
  fterm_cache.clear();
  secant_points.clear();
  lemma_points.clear();
  approx_history.clear();
  if (!has_tran()) return;
  repopulate_f_terms();
  const Symbol* pi = nta_of(owner).pi;
  has_pi = contains_constant(owner->tm, owner->lin_init_relation(), pi) ||
           contains_constant(owner->tm, owner->lin_trans_relation(), pi) ||
           (owner->lin_prop != nullptr && contains_constant(owner->tm, owner->lin_prop, pi));
}

// Collects two kinds of terms: untimed applications from the linearised system, which are later
// placed at each step, and timed ones from the counterexample formula, against which the placed
// terms are looked up.
void NtaRefiner::repopulate_f_terms() {
  TermManager& tm = *owner->tm;
  fexp_terms.clear();
  fsin_map.clear();
  cex_fterms.clear();
  hsh::HashSet<const Term_*> exps;
  insert_applications(tm, exps, owner->lin_init_relation(), fexp());
  insert_applications(tm, exps, owner->lin_trans_relation(), fexp());
  if (owner->lin_prop != nullptr) insert_applications(tm, exps, owner->lin_prop, fexp());
  fexp_terms.assign(exps.begin(), exps.end());
  // The order of a hash set of pointers can change between runs; sorting by id keeps the order of
  // the lemmas steady.
  std::sort(fexp_terms.begin(), fexp_terms.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  QRX_LOG(*logger, "IC3", 4) << "* fexps_cnt = " << fexp_terms.size() << endlog;
  IC3_LOG(5) << "fexp terms: " << outtermlist(tm, fexp_terms) << endlog;
  for (const auto& [s, t] : nta_of(owner).shift_map)
    fsin_map[s] = t;
  // Each map entry stands for two applications, the original sine and the one over its shift
  // variable.
  QRX_LOG(*logger, "IC3", 4) << "* fsins_cnt = " << 2 * fsin_map.size() << endlog;
  insert_applications(tm, cex_fterms, owner->cex_formula, fexp());
  insert_applications(tm, cex_fterms, owner->cex_formula, fsin());
}

bool NtaRefiner::requires_refinement() const {
  return has_tran() && (!fexp_terms.empty() || !fsin_map.empty() || has_pi);
}

bool NtaRefiner::passes(const Term_* timed) const {
  if (options->linearization.refine_reduced_assignment && reduced_fterms.count(timed) == 0)
    return false;
  return cex_fterms.count(timed) != 0;
}

void NtaRefiner::add_starting_lemma(std::size_t k) {
  if (!has_tran() || options->linearization.refine_add_initial_axioms <= 0) return;
  Unroller* u = owner->unroller;
  const bool reduced = options->linearization.refine_reduced_assignment;
  const auto occurs = [&](const Term_* t, std::size_t j) {
    const Term_* tj = u->at_time(t, static_cast<int>(j));
    if (reduced && reduced_fterms.count(tj) == 0) return false;
    return cex_fterms.count(tj) != 0;
  };
  for (const Term_* e : fexp_terms) {
    const std::vector<const Term_*> L = exp_axioms.make_initial_axioms(e);
    for (std::size_t j = 0; j <= k; ++j)
      if (occurs(e, j)) owner->add_lemma(L, j);
  }
  // The filter looks at the original sine s alone; if it occurs at a step, the axioms of its
  // partner t and those that link the shift are added with it.
  for (const auto& [s, t] : fsin_map) {
    const std::vector<const Term_*> L1 = sin_axioms.make_initial_axioms(s);
    const std::vector<const Term_*> L2 = sin_axioms.make_initial_axioms(t);
    const std::vector<const Term_*> L3 = sin_axioms.make_shift_initial_axioms(t);
    for (std::size_t j = 0; j <= k; ++j)
      if (occurs(s, j)) {
        owner->add_lemma(L1, j);
        owner->add_lemma(L2, j);
        owner->add_lemma(L3, j);
      }
  }
}

// The return value says that another check is worthwhile, not that a lemma was found: a round that
// only raises a precision also returns true.
bool NtaRefiner::smt_refine(std::size_t k) {
  if (!has_tran()) return false;
  const LinearizationOptions& o = options->linearization;
  // The cached data holds values of the previous model. The used points and approximations are
  // kept, because they must last from round to round.
  fterm_cache.clear();
  sin_needs_pi = false;
  reduced_fterms.clear();
  if (o.refine_reduced_assignment)
    for (const Term_* l : owner->reduced_assignment) {
      insert_applications(*owner->tm, reduced_fterms, l, fexp());
      insert_applications(*owner->tm, reduced_fterms, l, fsin());
    }
  // A function's precision rises in every round without a lemma for it.
  const auto round = [&](const Symbol* f, bool (NtaRefiner::*lin)(std::size_t),
                         std::int32_t& prec) {
    const bool mono = o.refine_monotone && smt_refine_monotone(f, k);
    if (o.refine_tangent || o.refine_secant) {
      // Runs even after a monotonicity lemma was found, so one round can yield both kinds. The
      // precision rises only if neither search reports progress.
      const bool l = (this->*lin)(k);
      if (!mono && !l) ++prec;
    } else if (!mono) {
      ++prec;
    }
  };
  if (!fexp_terms.empty()) round(fexp(), &NtaRefiner::smt_refine_exp_lin, exp_precision);
  if (!fsin_map.empty()) round(fsin(), &NtaRefiner::smt_refine_sin_lin, trig_precision);
  // Runs after the sine search, which sets sin_needs_pi. When sines are present, pi is tightened
  // only if one of their arguments exceeded its lower bound.
  if (has_pi && (fsin_map.empty() || sin_needs_pi)) smt_refine_pi();
  return true;
}

// The loop ends because the model value is rational and pi is not, so a narrow enough interval
// leaves it out. A value equal to an end point still continues, so the bounds handed over exclude
// it even if they are not strict.
void NtaRefiner::smt_refine_pi() {
  const QNumber v = get_pi_num();
  for (unsigned n = 5;; ++n) {
    const QBounds b = approximator.machin_pi_bounds(n);
    if (b.first <= v && v <= b.second) continue;
    QRX_LOG(*logger, "IC3", 4) << "LinearizationRefiner -- NtaRefiner: "
                               << "increasing pi precision to " << n << endlog;
    owner->add_lemma(pi_axioms.make_bounds(pi_term(), b), 0);
    return;
  }
}

QBounds NtaRefiner::pi_bounds_around(const QNumber& v, bool lower) {
  for (unsigned n = 5;; ++n) {
    const QBounds b = approximator.machin_pi_bounds(n);
    if (lower)
      IC3_LOG(5) << "Calculated Pi LB = " << b.first << " with n = " << n << endlog;
    else
      IC3_LOG(5) << "Calculated Pi UB = " << b.second << " with n = " << n << endlog;
    // Equality with an end point is accepted here. If v is below pi, the lower bound returned is
    // at least v; if v is above pi, the lower bound is smaller than v.
    if (v <= b.first || b.second <= v) return b;
  }
}

QNumber NtaRefiner::get_pi_lb() {
  return pi_bounds_around(get_pi_num(), true).first;
}

QNumber NtaRefiner::get_pi_ub() {
  return pi_bounds_around(get_pi_num(), false).second;
}

// Read at step 0, the same step at which smt_refine_pi places its bounds.
QNumber NtaRefiner::get_pi_num() {
  return owner->get_model_num(owner->unroller->at_time(pi_term(), 0), true);
}

// For positive p, taking 2 * p * result from x lands in [-p, p). With p = 3, x = -4 gives floor(-1
// / 6) = -1 and lands on 2, while x = 3 gives 1 and lands on -3.
QNumber NtaRefiner::shift_number(const QNumber& x, const QNumber& p) {
  return QNumber::floor((x + p) / (QNumber(2) * p));
}

// Any symbol other than fexp is treated as the sine, so the caller must have checked it.
QBounds NtaRefiner::series_bounds(const Symbol* f, const QNumber& x) {
  if (f == fexp()) return approximator.maclaurin_exp_bounds(x, precision(exp_precision));
  return approximator.maclaurin_sin_bounds(x, precision(trig_precision));
}

NtaRefiner::FtermData NtaRefiner::get_fterm_data(const Term_* t, std::size_t j) {
  const Term_* tj = owner->unroller->at_time(t, static_cast<int>(j));
  // The tangent and secant searches ask for the same application in one round and must see the
  // same point. Without the cache the second call would find its point already used and move on to
  // a longer one.
  auto hit = fterm_cache.find(tj);
  if (hit != fterm_cache.end()) return hit->second;
  const Symbol* f = t->get_symbol();
  if (f != fexp() && f != fsin())
    throw Prover::error(
        "Linearization refinement failure: Not possible to compute bounds for the given fterm", -1);
  QNumber x = owner->get_model_num(tj->get_child(0), true);
  const int approx = options->linearization.refine_rational_approx;
  if (approx > 0) {
    auto h = approx_history.find(tj);
    const hsh::HashSet<QNumber> seen =
        h == approx_history.end() ? hsh::HashSet<QNumber>() : h->second;
    QNumber a;
    // Raises the accuracy until the approximation is new for this application or equals x, so that
    // a later round does not work on the same value again.
    for (unsigned d = static_cast<unsigned>(approx);; ++d) {
      a = owner->rational_approximator.approx(x, d, 0);
      if (a == x || seen.empty() || seen.count(a) == 0) break;
    }
    IC3_LOG(5) << "NtaRefiner : Approximated " << x << " to " << a << endlog;
    x = a;
    approx_history[tj].insert(a);
  }
  FtermData d;
  d.term = t;
  d.x = x;
  // The function is evaluated at the number x instead of reading the application itself, because x
  // may have been replaced by its approximation above.
  d.fx = owner->get_model_num(owner->tm->make_term(f, {owner->tm->make_number(x)}), true);
  const auto bounds_at = [&](const QNumber& v, QBounds& b, QBounds& db) {
    if (f == fexp()) {
      b = approximator.maclaurin_exp_bounds(v, precision(exp_precision));
      db = approximator.maclaurin_exp_der_bounds(v, precision(exp_precision));
    } else {
      b = approximator.maclaurin_sin_bounds(v, precision(trig_precision));
      db = approximator.maclaurin_sin_der_bounds(v, precision(trig_precision));
    }
  };
  // These bounds decide whether there is a conflict; the ones for the point, set further down, go
  // into the lemma.
  bounds_at(x, d.bounds, d.der_bounds);
  // Tangents and secants are sound at any point of the argument's sign; a
  // shorter point only keeps their numbers small. A point already used for
  // this application gets more bits, so that the lemma is a new one.
  d.point = x;
  const int bits = options->linearization.refine_point_bits;
  if (bits > 0) {
    std::set<QNumber>& used = lemma_points[tj];
    for (unsigned long w = static_cast<unsigned long>(bits);;
         w += static_cast<unsigned long>(bits)) {
      const QNumber p = truncate_fraction(x, w);
      // A tiny x may truncate to 0, which fails the sign test and gets more bits. The sign has to
      // stay because it decides on which side of the sine a line lies. Reaching x itself ends the
      // search even if x was used before.
      if (p == x || (p.sign() == x.sign() && used.count(p) == 0)) {
        d.point = p;
        break;
      }
    }
    used.insert(d.point);
  }
  if (d.point == x) {
    d.point_bounds = d.bounds;
    d.point_der_bounds = d.der_bounds;
  } else {
    IC3_LOG(5) << "NtaRefiner : point " << x << " truncated to " << d.point << endlog;
    bounds_at(d.point, d.point_bounds, d.point_der_bounds);
  }
  d.step = j;
  fterm_cache[tj] = d;
  return d;
}

void NtaRefiner::print_stats() {
  if (!has_tran()) return;
  if (!fexp_terms.empty()) {
    QRX_LOG(*logger, "IC3", 4) << "* exp_tangnet_lemmas_cnt = " << exp_tangent_lemmas_cnt << endlog;
    QRX_LOG(*logger, "IC3", 4) << "* exp_secant_lemmas_cnt = " << exp_secant_lemmas_cnt << endlog;
    QRX_LOG(*logger, "IC3", 4) << "* exp_mono_lemmas_cnt = " << exp_mono_lemmas_cnt << endlog;
  }
  if (!fsin_map.empty()) {
    QRX_LOG(*logger, "IC3", 4) << "* sin_shift_lemmas_cnt = " << sin_shift_lemmas_cnt << endlog;
    QRX_LOG(*logger, "IC3", 4) << "* sin_mono_lemmas_cnt = " << sin_mono_lemmas_cnt << endlog;
    QRX_LOG(*logger, "IC3", 4) << "* sin_tangent_lemmas_cnt = " << sin_tangent_lemmas_cnt << endlog;
    QRX_LOG(*logger, "IC3", 4) << "* sin_secant_lemmas_cnt = " << sin_secant_lemmas_cnt << endlog;
  }
}

} // namespace qrx::ic3
