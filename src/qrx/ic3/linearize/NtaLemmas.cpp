// The lemma search of the transcendental refiner: for the fexp and fsin
// applications that the model gets wrong at a step of the counterexample,
// tangent lemmas at the argument's value, secants to the neighbouring
// points already used (a frontier per application), monotonicity lemmas
// between pairs of applications, and shift lemmas that put the shift
// variable of a sine on the period of its argument.
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/linearize/LinearizationRefiner.h"
#include "qrx/ic3/linearize/NtaRefiner.h"

namespace qrx::ic3 {

namespace {

// Reached when a symbol is neither fexp nor fsin, or when a monotonicity pair mixes the two
// functions.
[[noreturn]] void unexpected() {
  throw Exception("LinearizationRefiner -- NtaRefiner: This should not happen");
}

} // namespace

// Exp is convex, so its tangents lie below the curve and can cut off only a model value that is
// too low. Sine is concave from 0 to pi and convex from -pi to 0, so its tangents cut off values
// that are too high for a positive argument and too low for a negative one. A sine at argument 0
// gives no conflict here.
bool NtaRefiner::is_tangent_conflict(const FtermData& d) const {
  const Symbol* f = d.term->get_symbol();
  if (f == fexp()) return d.fx < d.bounds.first;
  if (f != fsin()) unexpected();
  if (d.x.sign() > 0) return d.fx >= d.bounds.second;
  if (d.x.sign() < 0) return d.fx <= d.bounds.first;
  return false;
}

bool NtaRefiner::is_secant_conflict(const FtermData& d) const {
  const Symbol* f = d.term->get_symbol();
  if (f == fexp()) return d.fx > d.bounds.second;
  if (f != fsin()) unexpected();
  if (d.x.sign() > 0) return d.fx <= d.bounds.first;
  if (d.x.sign() < 0) return d.fx >= d.bounds.second;
  return false;
}

// The test is ordered: it reports a conflict only if u has the smaller argument, so a caller has
// to try both orders of a pair.
bool NtaRefiner::is_monotone_conflict(const Term_* u, const Term_* w) {
  const Symbol* f = u->get_symbol();
  if (f != w->get_symbol() || (f != fexp() && f != fsin())) unexpected();
  const QNumber a1 = owner->get_model_num(u->get_child(0), true);
  const QNumber a2 = owner->get_model_num(w->get_child(0), true);
  const QNumber y1 = owner->get_model_num(u, true);
  const QNumber y2 = owner->get_model_num(w, true);
  if (f == fexp()) return a1 < a2 && y1 >= y2;
  const QNumber pm = get_pi_num();
  const QNumber half = pm / QNumber(2);
  // Both arguments must lie in one zone where sine keeps its direction: falling, rising, falling.
  // With a model value of 3.2 for pi, the arguments 1 and 2 lie on both sides of 1.6, so nothing
  // can be concluded and no conflict is reported.
  const auto in = [&](const QNumber& lo, const QNumber& hi) {
    return lo <= a1 && a1 < a2 && a2 <= hi;
  };
  if (in(-pm, -half) && y1 <= y2) return true;
  if (in(-half, half) && y1 >= y2) return true;
  return in(half, pm) && y1 <= y2;
}

// The conflict is judged at d.x with d.bounds, but the line is built at d.point with that point's
// own bounds. The two sets must not be mixed, as the points can differ.
bool NtaRefiner::smt_refine_tangent(const Term_* t, std::size_t j) {
  const FtermData d = get_fterm_data(t, j);
  if (!is_tangent_conflict(d)) return false;
  if (t->get_symbol() == fexp()) {
    owner->add_lemma(exp_axioms.make_tangent_lemma(t, d.point, d.point_bounds, d.point_der_bounds),
                     j);
    ++exp_tangent_lemmas_cnt;
  } else {
    owner->add_lemma(sin_axioms.make_tangent_lemma(t, d.point, d.point_bounds, d.point_der_bounds),
                     j);
    ++sin_tangent_lemmas_cnt;
  }
  return true;
}

bool NtaRefiner::smt_refine_secant(const Term_* t, std::size_t j) {
  const FtermData d = get_fterm_data(t, j);
  if (!is_secant_conflict(d)) return false;
  const QNumber& c = d.point;
  const Term_* u = owner->unroller->at_time(t, static_cast<int>(j));
  // Starting with 0 keeps both neighbours of a point on its own side of zero. A sine chord
  // therefore never crosses 0, where the curve changes between convex and concave.
  if (secant_points.find(u) == secant_points.end()) secant_points[u] = {QNumber(0)};
  std::set<QNumber>& P = secant_points[u];
  QNumber lo = *P.begin();
  QNumber hi = *P.rbegin();
  // Finds the nearest used points around c. With P = {0, 2} and c = 1 this gives lo = 0 and hi =
  // 2, hence two chords. With c = 3 there is no point above, both end at 2, and one chord is made.
  for (const QNumber& p : P) {
    if (p < c && lo < p) lo = p;
    if (c < p && p < hi) hi = p;
  }
  const bool is_exp = t->get_symbol() == fexp();
  const auto chord = [&](const QNumber& p) {
    // The neighbour's bounds are computed again at the present precision, so a point used in an
    // early round profits from later, tighter series.
    const QBounds b = series_bounds(t->get_symbol(), p);
    if (is_exp) {
      owner->add_lemma(exp_axioms.make_secant_lemma(d.term, c, d.point_bounds, p, b), d.step);
      ++exp_secant_lemmas_cnt;
    } else {
      owner->add_lemma(sin_axioms.make_secant_lemma(d.term, c, d.point_bounds, p, b), d.step);
      ++sin_secant_lemmas_cnt;
    }
  };
  if (lo != c) chord(lo);
  if (hi != lo && hi != c) chord(hi);
  // Inserted after the chords are made, so that c is not taken for its own neighbour; later rounds
  // for the same counterexample use it as an end point.
  P.insert(c);
  return true;
}

bool NtaRefiner::smt_refine_exp_lin(std::size_t k) {
  const LinearizationOptions& o = options->linearization;
  bool r = false;
  for (const Term_* t : fexp_terms)
    for (std::size_t j = 0; j <= k; ++j) {
      if (!passes(owner->unroller->at_time(t, static_cast<int>(j)))) continue;
      if (o.refine_tangent && smt_refine_tangent(t, j)) r = true;
      if (o.refine_secant && smt_refine_secant(t, j)) r = true;
    }
  return r;
}

bool NtaRefiner::smt_refine_sin_lin(std::size_t k) {
  const LinearizationOptions& o = options->linearization;
  Unroller* un = owner->unroller;
  bool r = false;
  for (const auto& [s, t] : fsin_map)
    for (std::size_t j = 0; j <= k; ++j) {
      const int step = static_cast<int>(j);
      if (!passes(un->at_time(s, step)) || !passes(un->at_time(t, step))) continue;
      // While the shift variable disagrees with its argument, the sine's value says nothing
      // useful, so this step is left until the shift lemma has taken effect.
      if (smt_refine_sin_shift(s, t, j)) {
        r = true;
        continue;
      }
      // Series bounds of the sine hold within one period only.
      const QNumber lb = get_pi_lb();
      const QNumber v = owner->get_model_num(un->at_time(t->get_child(0), step), true);
      // With the shift test passed, the argument's size is at most the model's value of pi, so
      // this happens only when that value is too large. No sine lemma is made, but r is set so
      // that smt_refine corrects pi instead of raising the sine precision.
      if (lb < QNumber::abs(v)) {
        sin_needs_pi = true;
        r = true;
        continue;
      }
      if (o.refine_tangent && smt_refine_tangent(t, j)) r = true;
      if (o.refine_secant && smt_refine_secant(t, j)) r = true;
    }
  return r;
}

bool NtaRefiner::smt_refine_sin_shift(const Term_* s, const Term_* t, std::size_t j) {
  Unroller* un = owner->unroller;
  QNumber n(0);
  const int step = static_cast<int>(j);
  const bool r = is_sin_shift_conflict(un->at_time(s, step), un->at_time(t, step), &n);
  if (r) {
    owner->add_lemma(sin_axioms.make_shift_lemma(s, t, n), j);
    ++sin_shift_lemmas_cnt;
  }
  return r;
}

// With x = 7 and a model value of 3 for pi, the shift number is floor(10 / 6) = 1 and the shift
// variable must equal 7 - 6 = 1. The number is stored in n whether or not there is a conflict.
bool NtaRefiner::is_sin_shift_conflict(const Term_* s, const Term_* t, QNumber* n) {
  const QNumber x = owner->get_model_num(s->get_child(0), true);
  const QNumber v = owner->get_model_num(t->get_child(0), true);
  const QNumber pm = get_pi_num();
  const QNumber p = shift_number(x, pm);
  if (n != nullptr) *n = p;
  return v != x - QNumber(2) * p * pm;
}

bool NtaRefiner::smt_refine_sin_monotone(std::size_t k) {
  return smt_refine_monotone(fsin(), k);
}

bool NtaRefiner::smt_refine_monotone(const Symbol* f, std::size_t k) {
  std::vector<const Term_*> C;
  if (f == fexp()) {
    C = fexp_terms;
  } else if (f == fsin()) {
    // The versions over the shift variable are used because the zones of the conflict test cover
    // one period only.
    for (const auto& [s, t] : fsin_map)
      C.push_back(t);
  } else {
    return false;
  }
  std::vector<const Term_*> cur;
  for (const Term_* t : C)
    if (owner->is_cur(t)) cur.push_back(t);
  Unroller* un = owner->unroller;
  const auto at = [un](const Term_* t, std::size_t j) {
    return un->at_time(t, static_cast<int>(j));
  };
  std::vector<MonotonePair> pairs;
  for (const Term_* t1 : C)
    for (const Term_* t2 : C) {
      if (t1 == t2) continue;
      for (std::size_t j = 0; j <= k; ++j) {
        const Term_* u = at(t1, j);
        const Term_* w = at(t2, j);
        if (passes(u) && passes(w) && is_monotone_conflict(u, w)) pairs.push_back({t1, j, t2, j});
      }
    }
  // Pairs across neighbouring steps may join an application with itself, unlike the pairs within
  // one step.
  if (!cur.empty() && k > 0)
    for (const Term_* t1 : cur)
      for (const Term_* t2 : cur)
        for (std::size_t j = 0; j < k; ++j) {
          const Term_* u = at(t1, j);
          const Term_* w = at(t2, j + 1);
          if (passes(u) && passes(w) && is_monotone_conflict(u, w))
            pairs.push_back({t1, j, t2, j + 1});
        }
  for (const MonotonePair& p : pairs) {
    // A lemma is handed over untimed with one step number, so the second term of a cross-step pair
    // is written in its next-state form and the lemma is placed at the first step.
    const Term_* q = p.first_step == p.second_step ? p.second : owner->model->next(p.second);
    if (f == fexp()) {
      owner->add_lemma(exp_axioms.make_monotone_lemma(p.first, q), p.first_step);
      ++exp_mono_lemmas_cnt;
      continue;
    }
    // The zone comes from the first argument's value at the pair's first
    // step, the value its conflict test read.
    const QNumber a = owner->get_model_num(at(p.first->get_child(0), p.first_step), true);
    const QNumber pm = get_pi_num();
    const QNumber half = pm / QNumber(2);
    int zone;
    // The strict comparisons agree with the conflict test: its first argument is below the zone's
    // upper end, so a value of exactly -half belongs to zone 0 and exactly half to zone 1.
    if (a < -half)
      zone = -1;
    else if (a < half)
      zone = 0;
    else if (a < pm)
      zone = 1;
    else
      continue;
    owner->add_lemma(sin_axioms.make_monotone_lemma(p.first, q, zone), p.first_step);
    ++sin_mono_lemmas_cnt;
  }
  return !pairs.empty();
}

} // namespace qrx::ic3
