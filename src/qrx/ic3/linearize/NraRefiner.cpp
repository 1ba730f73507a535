// The multiplication part of the linearisation refiner: the products of the
// linearised system and their copies in the unrolling, the initial axioms
// and bound tangents before the first check, the monotonicity and tangent
// lemmas a model violates after it (with the frontier of tangents placed so
// far), and the search for a model in which every product is linear.
#include "qrx/ic3/linearize/NraRefiner.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/linearize/LinearizationRefiner.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

QNumber qabs(const QNumber& q) {
  return QNumber::abs(q);
}

} // namespace

// This runs while owner is still being constructed and reads its tm and abstractor, so both must
// stay declared before nra_refiner in LinearizationRefiner. The mask selects axiom families by
// bit: 5 = 1 + 4 turns on commutativity and zero and leaves the others off.
NraRefiner::NraRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* owner)
    : logger(logger), options(options), owner(owner),
      axioms(logger, owner->tm, owner->abstractor->nra.fmul, owner->abstractor->nra.fmul_int) {
  const int mask = options->linearization.refine_add_initial_axioms;
  axioms.add_commutative = (mask & 1) != 0;
  axioms.add_sign = (mask & 2) != 0;
  axioms.add_zero = (mask & 4) != 0;
  axioms.add_neutral = (mask & 8) != 0;
  axioms.add_proportionality = (mask & 16) != 0;
}

bool NraRefiner::has_na() const {
  return owner->abstractor->has_na();
}

bool NraRefiner::requires_refinement() const {
  return has_na() && !fmul_terms.empty();
}

// A product counts at step j only if its copy at that step occurs in the counterexample formula
// and, with the reduced assignment in use, also in the assignment last collected by smt_refine.
bool NraRefiner::considered(const Term_* t, std::size_t j) {
  const Term_* tj = owner->unroller->at_time(t, static_cast<int>(j));
  if (cex_fmuls.count(tj) == 0) return false;
  return !options->linearization.refine_reduced_assignment || reduced_fmuls.count(tj) != 0;
}

// owner's cex_formula and lin_prop have to be set beforehand, since the products are gathered from
// them. The frontier is emptied too: it describes tangents placed for the previous counterexample.
void NraRefiner::init() {
  fmul_terms.clear();
  cex_fmuls.clear();
  reduced_fmuls.clear();
  tangent_frontier.clear();
  fmul_data_cache.clear();
  tangent_lemmas_cnt = 0;
  mono_lemmas_cnt = 0;
  if (has_na()) repopulate_fmul_terms();
}

void NraRefiner::repopulate_fmul_terms() {
  fmul_terms.clear();
  cex_fmuls.clear();
  LinearizationAbstractor* a = owner->abstractor;
  hsh::HashSet<const Term_*> seen;
  for (const Term_* f : {owner->lin_init_relation(), owner->lin_trans_relation(), owner->lin_prop})
    for (const Term_* t : a->get_fmuls(f))
      if (seen.insert(t).second) fmul_terms.push_back(t);
  // Sorting by identifier fixes the order in which lemmas are later tried and added, whichever
  // relation a product was found in first.
  std::sort(fmul_terms.begin(), fmul_terms.end(),
            [](const Term_* x, const Term_* y) { return x->get_id() < y->get_id(); });
  QRX_LOG(*logger, "IC3", 4) << "* fmuls_cnt = " << fmul_terms.size() << endlog;
  IC3_LOG(5) << "fmul terms: " << outtermlist(*owner->tm, fmul_terms) << endlog;
  for (const Term_* t : a->get_fmuls(owner->cex_formula))
    cex_fmuls.insert(t);
}

// The factors are evaluated through conc, so a nested product counts with its real value, while z
// is what the model assigns to the application itself. With x = 2, y = 3 and z = 5, diff is -1;
// zero means that the model multiplies correctly here. Results are cached per unrolled term and
// hold for one model only.
NraRefiner::FmulData NraRefiner::get_fmul_data(const Term_* t, std::size_t j) {
  const Term_* tj = owner->unroller->at_time(t, static_cast<int>(j));
  auto it = fmul_data_cache.find(tj);
  if (it != fmul_data_cache.end()) return it->second;
  FmulData d;
  d.term = t;
  d.x = owner->get_model_num(owner->abstractor->conc(tj->get_child(0)), true);
  d.y = owner->get_model_num(owner->abstractor->conc(tj->get_child(1)), true);
  d.z = owner->get_model_num(tj, true);
  d.diff = d.z - d.x * d.y;
  d.step = j;
  fmul_data_cache[tj] = d;
  return d;
}

void NraRefiner::add_starting_lemma(std::size_t k) {
  if (!has_na()) return;
  if (options->linearization.refine_add_initial_axioms > 0) {
    for (const Term_* t : fmul_terms) {
      // The axioms are built once over the system's variables and then instantiated at each step
      // considered.
      const FunctionAxioms::Terms l = axioms.make_initial_axioms(t);
      for (std::size_t j = 0; j <= k; ++j) {
        if (!considered(t, j)) continue;
        owner->add_lemma(l, j);
        // The origin is recorded as covered without placing a tangent, so that later points extend
        // the frontier from (0, 0).
        update_tangent_frontier(t, j, QNumber(0), QNumber(0));
      }
    }
  }
  if (options->linearization.refine_preprocess_bounds) add_bound_tangent_lemma(k);
}

// False means that each product considered agrees with real multiplication in the current model,
// or that there are none; true means that lemmas were handed to owner. The cached values and the
// reduced products belong to the previous model and are dropped first.
bool NraRefiner::smt_refine(std::size_t k) {
  if (!has_na()) return false;
  fmul_data_cache.clear();
  reduced_fmuls.clear();
  const LinearizationOptions& o = options->linearization;
  if (o.refine_reduced_assignment)
    for (const Term_* f : owner->reduced_assignment)
      for (const Term_* t : owner->abstractor->get_fmuls(f))
        reduced_fmuls.insert(t);
  std::vector<FmulData> wrong;
  for (const Term_* t : fmul_terms)
    for (std::size_t j = 0; j <= k; ++j) {
      if (!considered(t, j)) continue;
      FmulData d = get_fmul_data(t, j);
      if (!d.diff.is_zero()) wrong.push_back(d);
    }
  if (wrong.empty()) return false;
  bool refined = false;
  if (o.refine_monotone) refined = smt_refine_monotone(k);
  if (o.refine_tangent)
    for (const FmulData& d : wrong)
      refined = smt_refine_tangent(d) || refined;
  // Reached only with tangents switched off and no monotonicity violation, since
  // smt_refine_tangent reports success for each wrong product.
  if (!refined) throw Prover::error("Linearization refinement failure: ", -1);
  return true;
}

// Tests whether d1, taken as the smaller product, breaks monotonicity of |x*y|. Factors no larger
// in magnitude must not give a larger result: (2, 3, 7) against (-3, 4, 6) fails, as 7 > 6. One
// strictly smaller factor must give a strictly smaller result: (2, 3, 6) against (3, 3, 6) fails
// too. Each rule is also tried with the factors of d2 crossed, because multiplication commutes.
bool monotone_violated(const NraRefiner::FmulData& d1, const NraRefiner::FmulData& d2) {
  const QNumber x1 = qabs(d1.x), y1 = qabs(d1.y), z1 = qabs(d1.z);
  const QNumber x2 = qabs(d2.x), y2 = qabs(d2.y), z2 = qabs(d2.z);
  // The strict rules need the other factor to be nonzero: 2*0 and 3*0 are rightly equal although 2
  // < 3.
  const bool nz_x1 = !d1.x.is_zero(), nz_y1 = !d1.y.is_zero();
  const bool nz_x2 = !d2.x.is_zero(), nz_y2 = !d2.y.is_zero();
  const bool gt = z2 < z1;
  const bool ge = !(z1 < z2);
  if (!(x2 < x1) && !(y2 < y1) && gt) return true;
  if (!(y2 < x1) && !(x2 < y1) && gt) return true;
  if (nz_y1 && nz_y2 && x1 < x2 && !(y2 < y1) && ge) return true;
  if (nz_x1 && nz_x2 && !(x2 < x1) && y1 < y2 && ge) return true;
  if (nz_y1 && nz_x2 && x1 < y2 && !(x2 < y1) && ge) return true;
  if (nz_x1 && nz_y2 && !(y2 < x1) && y1 < x2 && ge) return true;
  return false;
}

// Violating pairs are collected first and turned into lemmas afterwards. The test is one-sided, so
// the first loops visit both orders of two products within a step.
bool NraRefiner::smt_refine_monotone(std::size_t k) {
  std::vector<const Term_*> cur;
  for (const Term_* t : fmul_terms)
    if (owner->is_cur(t)) cur.push_back(t);
  std::vector<std::pair<FmulData, FmulData>> pairs;
  const auto examine = [&](const Term_* t1, std::size_t i1, const Term_* t2, std::size_t i2) {
    const FmulData d1 = get_fmul_data(t1, i1);
    const FmulData d2 = get_fmul_data(t2, i2);
    // Two correct products cannot violate monotonicity, so at least one of the pair must be wrong.
    if (d1.diff.is_zero() && d2.diff.is_zero()) return;
    if (monotone_violated(d1, d2)) pairs.emplace_back(d1, d2);
  };
  for (const Term_* t1 : fmul_terms)
    for (const Term_* t2 : fmul_terms) {
      if (t1 == t2) continue;
      for (std::size_t i = 0; i <= k; ++i)
        if (considered(t1, i) && considered(t2, i)) examine(t1, i, t2, i);
    }
  // Neighbouring steps are compared only for products accepted by is_cur, since the second one is
  // shifted with next. Here t1 may equal t2: a product is also compared with itself one step
  // later.
  if (!cur.empty() && k >= 1)
    for (const Term_* t1 : cur)
      for (const Term_* t2 : cur)
        for (std::size_t i = 0; i < k; ++i)
          if (considered(t1, i) && considered(t2, i + 1)) examine(t1, i, t2, i + 1);
  for (const auto& [d1, d2] : pairs) {
    // For different steps the second product is written over next-state variables, which lets a
    // single lemma at d1's step speak about both.
    const Term_* q = d1.step == d2.step ? d2.term : owner->model->next(d2.term);
    owner->add_lemma(axioms.make_monotone_lemma(d1.term, q), d1.step);
    ++mono_lemmas_cnt;
  }
  return !pairs.empty();
}

void NraRefiner::print_stats() {
  if (!has_na()) return;
  QRX_LOG(*logger, "IC3", 4) << "* mult_tangnet_lemmas_cnt = " << tangent_lemmas_cnt << endlog;
  QRX_LOG(*logger, "IC3", 4) << "* mult_mono_lemmas_cnt = " << mono_lemmas_cnt << endlog;
}

// ---- tangent placement ----------------------------------------------------------------

void NraRefiner::place_tangent(const Term_* t, std::size_t j, const QNumber& a, const QNumber& b) {
  owner->add_lemma(axioms.make_tangent_lemma(t, a, b), j);
  // This counts placements, including those that add_lemma skips because the lemma is already
  // asserted.
  ++tangent_lemmas_cnt;
}

// Picks the points for the tangents, either the model's point or points near it, places one lemma
// at each, then lets the frontier grow to cover them. There is at least one point, hence the
// constant result; it does not say that a lemma was new.
bool NraRefiner::smt_refine_tangent(const FmulData& d) {
  const LinearizationOptions& o = options->linearization;
  const int p = o.refine_rational_approx;
  const auto prec = static_cast<unsigned>(p < 1 ? 1 : p);
  std::vector<Point> pts;
  if (o.refine_tangent_rounding) {
    const QNumber fx = QNumber::floor(d.x), fy = QNumber::floor(d.y);
    // The coordinate with the larger denominator is rounded both ways and the other kept exact,
    // which keeps the numerals in the lemmas short. For x = 7/3 and y = 1/2 the points are (2,
    // 1/2) and (3, 1/2); on a tie y is rounded.
    if (QNumber::den(d.y) < QNumber::den(d.x))
      pts = {{fx, d.y}, {fx + QNumber(1), d.y}};
    else
      pts = {{d.x, fy}, {d.x, fy + QNumber(1)}};
  } else if (p < 1) {
    pts = {{d.x, d.y}};
  } else {
    pts = {mult_point_rat_approx({d.x, d.y}, d.z, prec)};
  }
  // If x*y = z with z nonzero, then x*(1/z) = 1/y and y*(1/z) = 1/x. The extra points come from
  // these two products, and the inverses on the right are the values to approximate against, so a
  // zero factor gives no point there.
  if (o.refine_tangent_triple && !d.z.is_zero()) {
    const QNumber iz = QNumber::inv(d.z);
    if (p < 1) {
      pts.emplace_back(d.x, iz);
      pts.emplace_back(iz, d.y);
    } else {
      if (!d.y.is_zero()) pts.push_back(mult_point_rat_approx({d.x, iz}, QNumber::inv(d.y), prec));
      if (!d.x.is_zero()) pts.push_back(mult_point_rat_approx({iz, d.y}, QNumber::inv(d.x), prec));
    }
  }
  // Converting last also covers the inverse points: a coordinate of 1/5 gives 0 and 1.
  if (d.term->get_symbol() == owner->abstractor->nra.fmul_int) pts = integral_points(pts);
  for (const Point& q : pts)
    place_tangent(d.term, d.step, q.first, q.second);
  if (o.refine_tangent_frontier) cover_tangent_frontier(d.term, d.step, pts);
  return true;
}

// Combines the neighbours of both coordinates and drops repeats: (5/2, 3) gives (2, 3) and (3, 3).
// As floor rounds down, -5/2 gives -3 and -2.
std::vector<NraRefiner::Point> NraRefiner::integral_points(const std::vector<Point>& pts) {
  // A product of integers takes its values at integral points only: a
  // fractional coordinate gives the two integers around it.
  const auto around = [](const QNumber& q) {
    std::vector<QNumber> r{QNumber::floor(q)};
    if (!q.is_integer()) r.push_back(r[0] + QNumber(1));
    return r;
  };
  std::vector<Point> out;
  for (const Point& p : pts)
    for (const QNumber& a : around(p.first))
      for (const QNumber& b : around(p.second))
        if (std::find(out.begin(), out.end(), Point(a, b)) == out.end()) out.emplace_back(a, b);
  return out;
}

// Looks for a point (a2, b2) with simpler coordinates whose tangent still excludes the value c at
// (a, b), raising the precision each round. If none is found, the exact point is returned, whose
// tangent touches the product there.
NraRefiner::Point NraRefiner::mult_point_rat_approx(const Point& pt, const QNumber& c,
                                                    unsigned precision) {
  const QNumber& a = pt.first;
  const QNumber& b = pt.second;
  IC3_LOG(5) << "NraRefiner : Finding Rational Approximation of " << a << " and " << b << endlog;
  Point r = pt;
  for (unsigned q = precision;; ++q) {
    QRX_LOG(*logger, "IC3", 5) << "." << flushlog;
    const QNumber a2 = owner->rational_approximator.approx(a, q, 0);
    const QNumber b2 = owner->rational_approximator.approx(b, q, 0);
    // t is the tangent plane at (a2, b2) evaluated at (a, b), equal to a*b - (a - a2)*(b - b2). It
    // bounds a*b from above if the two differences have opposite signs and from below if they
    // agree, hence the four cases. With a = b = 1.4, c = 1 and a2 = b2 = 1, t is 1.8: a lower
    // bound above c, so the point is accepted.
    const QNumber t = b2 * a + a2 * b - a2 * b2;
    const bool ok = (!(a2 < a) && !(b < b2) && t < c) || (!(a < a2) && !(b2 < b) && t < c) ||
                    (!(a2 < a) && !(b2 < b) && c < t) || (!(a < a2) && !(b < b2) && c < t);
    if (ok) {
      r = {a2, b2};
      break;
    }
    // The check follows the attempt, so even a starting precision above 11 gets one round;
    // starting at 3 gives at most nine.
    if (q >= 11) break;
  }
  QRX_LOG(*logger, "IC3", 5) << "" << endlog;
  IC3_LOG(5) << "NraRefiner : Approximated a = " << r.first << endlog;
  IC3_LOG(5) << "NraRefiner : Approximated b = " << r.second << endlog;
  return r;
}

// The frontier is the bounding box of the points recorded for one unrolled product. The first
// point makes a box of zero size; adding (2, -3) to the origin gives x in [0, 2] and y in [-3, 0].
void NraRefiner::update_tangent_frontier(const Term_* t, std::size_t j, const QNumber& a,
                                         const QNumber& b) {
  const Term_* tj = owner->unroller->at_time(t, static_cast<int>(j));
  auto it = tangent_frontier.find(tj);
  if (it == tangent_frontier.end()) {
    tangent_frontier[tj] = TangentFrontier{a, a, b, b};
    return;
  }
  TangentFrontier& f = it->second;
  if (a < f.x_lo) f.x_lo = a;
  if (f.x_hi < a) f.x_hi = a;
  if (b < f.y_lo) f.y_lo = b;
  if (f.y_hi < b) f.y_hi = b;
}

// Extends the frontier to the bounding box of pts and places tangents at the points that extend
// it. Without a frontier these are the four corners of that box.
void NraRefiner::cover_tangent_frontier(const Term_* t, std::size_t j,
                                        const std::vector<Point>& pts) {
  if (pts.empty()) return;
  QNumber a_lo = pts[0].first, a_hi = pts[0].first, b_lo = pts[0].second, b_hi = pts[0].second;
  for (const Point& p : pts) {
    if (p.first < a_lo) a_lo = p.first;
    if (a_hi < p.first) a_hi = p.first;
    if (p.second < b_lo) b_lo = p.second;
    if (b_hi < p.second) b_hi = p.second;
  }
  const Point corners[4] = {{a_lo, b_lo}, {a_lo, b_hi}, {a_hi, b_lo}, {a_hi, b_hi}};
  const Term_* tj = owner->unroller->at_time(t, static_cast<int>(j));
  std::vector<Point> q;
  auto it = tangent_frontier.find(tj);
  if (it == tangent_frontier.end()) {
    q.assign(corners, corners + 4);
  } else {
    const TangentFrontier f = it->second;
    // A corner outside the old box is combined with the box's limits on both axes. From the box
    // holding only the origin, the point (2, 3) yields (2, 0) and (0, 3), after which the box is
    // [0, 2] x [0, 3].
    for (const Point& c : corners) {
      const bool inside = !(c.first < f.x_lo) && !(f.x_hi < c.first) && !(c.second < f.y_lo) &&
                          !(f.y_hi < c.second);
      if (inside) continue;
      q.emplace_back(c.first, f.y_lo);
      q.emplace_back(c.first, f.y_hi);
      q.emplace_back(f.x_lo, c.second);
      q.emplace_back(f.x_hi, c.second);
    }
  }
  // The points were all computed against the old box; only now does it grow.
  for (const Point& p : q) {
    place_tangent(t, j, p.first, p.second);
    update_tangent_frontier(t, j, p.first, p.second);
  }
}

// Places tangents at the constant bounds collected in owner's simp_bounds, and skips a product
// unless both factors have some. A bound that is not a numeral raises an error.
void NraRefiner::add_bound_tangent_lemma(std::size_t k) {
  TermManager* tm = owner->tm;
  const auto value = [&](const Term_* c) {
    QNumber q;
    if (!tm->is_number(c->get_symbol(), &q))
      throw Prover::error(
          "Linearization refinement failure: error adding tangent lemmas for simple bounds", -1);
    return q;
  };
  for (const Term_* t : fmul_terms) {
    const Term_* x = t->get_child(0);
    const Term_* y = t->get_child(1);
    auto bx = owner->simp_bounds.find(x);
    auto by = owner->simp_bounds.find(y);
    if (bx == owner->simp_bounds.end() || by == owner->simp_bounds.end()) continue;
    std::vector<Point> pts;
    // For a square both coordinates are the same term, so only diagonal points matter: bounds 1
    // and 4 give (1, 1) and (4, 4), where two distinct factors with these bounds would give four
    // points.
    if (x == y) {
      for (const Term_* c : bx->second)
        pts.emplace_back(value(c), value(c));
    } else {
      for (const Term_* cx : bx->second)
        for (const Term_* cy : by->second)
          pts.emplace_back(value(cx), value(cy));
    }
    for (std::size_t j = 0; j <= k; ++j) {
      if (!considered(t, j)) continue;
      for (const Point& p : pts)
        place_tangent(t, j, p.first, p.second);
      cover_tangent_frontier(t, j, pts);
    }
  }
}

// ---- model search ------------------------------------------------------------------------

bool NraRefiner::try_find_model(std::size_t k) {
  // Searches for a model in which each product considered has one factor fixed to a constant,
  // which makes it linear. The environment is kept between searches and only its assertions are
  // reset; it has its own term manager, so terms of the refiner must be copied before use.
  if (owner->sat_env != nullptr)
    owner->sat_env->reset_assertions();
  else {
    owner->sat_env = new Environment(&owner->solver_config, true);
    options->watch(owner->sat_env);
  }
  Environment* env = owner->sat_env;
  TermManager* m = env->get_term_manager();
  const TermManager* src = owner->tm;
  hsh::HashSet<const Term_*> asserted;
  const auto assert_once = [&](const Term_* f) {
    if (asserted.insert(f).second) env->assert_formula(f);
  };
  // The reduced assignment constrains the search less than the full one and so leaves more room
  // for a model.
  const std::vector<const Term_*>& start =
      options->linearization.refine_sat_strategy_reduced_assignment ? owner->reduced_assignment
                                                                    : owner->bool_assignment;
  for (const Term_* f : start)
    assert_once(m->copy_term(src, f));
  std::vector<const Symbol*> gs;
  const NraAbstractor& nra = owner->abstractor->nra;
  // The order matters: gs[0] is the copy of fmul and gs[1] that of fmul_int, as the lookup below
  // expects.
  m->copy_symbols(src, {nra.fmul, nra.fmul_int}, gs);
  const Term_* zero = m->make_number(0);
  const Term_* one = m->make_number(1);
  const Term_* m1 = m->make_number(-1);
  // These values already have their own equations below, so a model value among them adds nothing.
  const auto special = [](const QNumber& q) {
    return q.is_zero() || q == QNumber(1) || q == QNumber(-1);
  };
  for (const Term_* t : fmul_terms)
    for (std::size_t j = 0; j <= k; ++j) {
      if (!considered(t, j)) continue;
      const FmulData d = get_fmul_data(t, j);
      const Term_* tj = owner->unroller->at_time(t, static_cast<int>(j));
      const Term_* u = m->copy_term(src, tj->get_child(0));
      const Term_* v = m->copy_term(src, tj->get_child(1));
      const Term_* X = m->make_number(d.x);
      const Term_* Y = m->make_number(d.y);
      // In a square the equations for the second factor would only repeat those for the first.
      const bool two = u != v;
      const Symbol* g = gs.at(tj->get_symbol() == nra.fmul_int ? 1 : 0);
      const auto app = [&](const Term_* a, const Term_* b) { return m->make_term(g, {a, b}); };
      assert_once(m->make_equal(app(u, zero), zero));
      assert_once(m->make_equal(app(u, one), u));
      assert_once(m->make_equal(app(u, m1), m->make_times(m1, u)));
      if (two) {
        assert_once(m->make_equal(app(zero, v), zero));
        assert_once(m->make_equal(app(one, v), v));
        assert_once(m->make_equal(app(m1, v), m->make_times(m1, v)));
      }
      // Fixes the function to real multiplication along the line where the first factor has its
      // model value, just as the equations above do for 0, 1 and -1.
      if (!special(d.x)) assert_once(m->make_equal(app(X, v), m->make_times(X, v)));
      if (two && !special(d.y)) assert_once(m->make_equal(app(u, Y), m->make_times(Y, u)));
      // The disjunction forces one factor onto a value for which the equations define the product.
      // With x = 5/2 and y = 3, either u is one of 0, 1, -1, 5/2 or v is one of 0, 1, -1, 3.
      const Term_* c = m->make_or(m->make_or(m->make_equal(u, zero), m->make_equal(u, one)),
                                  m->make_equal(u, m1));
      if (!special(d.x)) c = m->make_or(c, m->make_equal(u, X));
      if (two) {
        c = m->make_or(c, m->make_equal(v, zero));
        c = m->make_or(c, m->make_equal(v, one));
        c = m->make_or(c, m->make_equal(v, m1));
        if (!special(d.y)) c = m->make_or(c, m->make_equal(v, Y));
      }
      assert_once(c);
    }
  // Any answer but 1 means only that this restricted search found no model; the counterexample may
  // still be real.
  return env->check() == 1;
}

} // namespace qrx::ic3
