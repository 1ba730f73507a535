// Tangent-plane lemmas of products, the frontier of tangent points of each
// product, and the moving of a tangent point so that one lemma cuts more.
#include "qrx/infrastructure/Logger.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/terms/TermManager.h"

namespace qrx {

namespace {
const char* const NA = "NA";

bool same_sign(const QNumber& a, const QNumber& b) {
  return a.sign() == b.sign();
}

// The centre coordinate of [lo, hi].
QNumber centre(const QNumber& lo, const QNumber& hi) {
  // The rounded midpoint is taken only for an interval on one side of zero that crosses an
  // integer: [2, 5] has midpoint 7/2 and gives 3. Otherwise the centre is 0, as for [-1, 1] or
  // [1/4, 3/4].
  if (same_sign(lo, hi) && QNumber::floor(lo) != QNumber::floor(hi))
    return QNumber::floor(lo + (hi - lo) / 2);
  return QNumber(0);
}
} // namespace

QNumber NaSolverInterface::product_value(const Term_* p) {
  QNumber vp;
  // A product without a model value counts as 0, so the callers have a number for cut_test.
  if (!evaluator->get_model(p, vp)) vp = QNumber(0);
  return vp;
}

// Tells whether the tangent plane at (ax, ay) excludes the model point (vx, vy, vp). As vx*vy - T
// = (vx-ax)*(vy-ay), the true product is at most T when the differences have opposite signs and at
// least T when they agree. With vx=2, vy=3, vp=5 and the point (2, 2), T is 6 and 5 < 6, so the
// point cuts; (1, 1) gives T = 4 and does not.
bool NaSolverInterface::cut_test(const QNumber& vx, const QNumber& vy, const QNumber& vp,
                                 const QNumber& ax, const QNumber& ay) const {
  const QNumber T = ay * vx + ax * vy - ax * ay;
  const bool opposite = (vx <= ax && vy >= ay) || (vx >= ax && vy <= ay);
  const bool same = (vx <= ax && vy <= ay) || (vx >= ax && vy >= ay);
  return (opposite && T < vp) || (same && vp < T);
}

void NaSolverInterface::log_point(const char* what, const QNumber& vx, const QNumber& vy,
                                  const QNumber& ax, const QNumber& ay) {
  log(2, NA) << what << "(" << vx << ", " << vy << ") to (" << ax << ", " << ay << ")" << endlog;
}

unsigned NaSolverInterface::add_tangent_mul_lemmas(const Term_* p) {
  QNumber vx, vy, vp;
  // Without values for both factors and the product there is nothing to cut, and the queue stays
  // as it was.
  if (!get_value(p->get_child(0), vx, true) || !get_value(p->get_child(1), vy, true)) return 0;
  if (!evaluator->get_model(p, vp)) return 0;
  std::set<QNumber>& xs = x_points[p];
  std::set<QNumber>& ys = y_points[p];
  for (int c : {-1, 0, 1}) {
    xs.insert(QNumber(c));
    ys.insert(QNumber(c));
  }
  const std::size_t k = lemmas.size();
  ProofVec* proofs = lemma_proofs.get();
  std::vector<Point> points;
  // adjust_frontier writes vx and vy only when it returns true. If the lemma at the moved point
  // adds nothing, the branches below therefore start from the moved point, not from the model
  // values.
  if (adjust_frontier(p, vx, vy) &&
      axioms.make_tangent_lemma(p, vx, vy, true, lemmas, proofs) > 0) {
    points.emplace_back(vx, vy);
  } else if (QNumber::den(vy) < QNumber::den(vx)) {
    // The coordinate with the larger denominator is replaced by the two integers around it, the
    // other is kept: (7/3, 1/2) gives tangents at (2, 1/2) and (3, 1/2). Since one coordinate is
    // kept, the plane at (vx, vy) has exactly the value vx*vy, here 7/6, so it separates a wrong
    // product value on either side. On equal denominators y is rounded.
    const QNumber f = QNumber::floor(vx);
    for (const QNumber& a : {f, f + 1})
      if (axioms.make_tangent_lemma(p, a, vy, true, lemmas, proofs) > 0) points.emplace_back(a, vy);
  } else {
    const QNumber f = QNumber::floor(vy);
    for (const QNumber& b : {f, f + 1})
      if (axioms.make_tangent_lemma(p, vx, b, true, lemmas, proofs) > 0) points.emplace_back(vx, b);
  }
  for (const Point& pt : points) {
    x_points[p].insert(pt.first);
    y_points[p].insert(pt.second);
  }
  // Boxes are grown from here; while p has none, adjust_frontier returns false at once and the
  // rounding above is used. The returned count includes the lemmas this call adds.
  if (config->enable_tangent_lemmas_frontier) cover_tangent_frontier(p, points);
  return static_cast<unsigned>(lemmas.size() - k);
}

void NaSolverInterface::update_tangent_frontier(const Term_* p, const QNumber& a,
                                                const QNumber& b) {
  auto it = boxes.find(p);
  if (it == boxes.end()) {
    // The first point makes a box of zero width and height; later points can only widen it.
    boxes.insert({p, Box{a, a, b, b}});
    return;
  }
  Box& box = it->second;
  if (a < box.x_lo) box.x_lo = a;
  if (box.x_hi < a) box.x_hi = a;
  if (b < box.y_lo) box.y_lo = b;
  if (box.y_hi < b) box.y_hi = b;
}

void NaSolverInterface::cover_tangent_frontier(const Term_* p, const std::vector<Point>& points) {
  if (points.empty()) return;
  QNumber xmin = points[0].first, xmax = xmin, ymin = points[0].second, ymax = ymin;
  for (const Point& pt : points) {
    if (pt.first < xmin) xmin = pt.first;
    if (xmax < pt.first) xmax = pt.first;
    if (pt.second < ymin) ymin = pt.second;
    if (ymax < pt.second) ymax = pt.second;
  }
  const Point corners[4] = {{xmin, ymin}, {xmin, ymax}, {xmax, ymin}, {xmax, ymax}};
  std::vector<Point> cover;
  auto it = boxes.find(p);
  if (it == boxes.end()) {
    cover.assign(corners, corners + 4);
  } else {
    // A corner already in the box needs nothing. One outside is combined with the box's limits:
    // for the box [0, 2] x [0, 2] and the corner (5, 6) the points are (5, 0), (5, 2), (0, 6) and
    // (2, 6), after which the box is [0, 5] x [0, 6].
    const Box box = it->second;
    for (const Point& c : corners) {
      if (box.x_lo <= c.first && c.first <= box.x_hi && box.y_lo <= c.second &&
          c.second <= box.y_hi)
        continue;
      cover.emplace_back(c.first, box.y_lo);
      cover.emplace_back(c.first, box.y_hi);
      cover.emplace_back(box.x_lo, c.second);
      cover.emplace_back(box.x_hi, c.second);
    }
  }
  for (const Point& c : cover) {
    axioms.make_tangent_lemma(p, c.first, c.second, false, lemmas, lemma_proofs.get());
    update_tangent_frontier(p, c.first, c.second);
    x_points[p].insert(c.first);
    y_points[p].insert(c.second);
  }
}

// Pushes a model point at or beyond a corner of the box further out, as far as its tangent still
// cuts the model; other points go to adjust_inner. Without a box, or when no farther point passes,
// it returns false with vx and vy unchanged.
bool NaSolverInterface::adjust_frontier(const Term_* p, QNumber& vx, QNumber& vy) {
  auto it = boxes.find(p);
  if (it == boxes.end()) return false;
  const Box box = it->second;
  const QNumber vp = product_value(p);
  int quadrant;
  if (vx >= box.x_hi) {
    if (vy >= box.y_hi)
      quadrant = 1;
    else if (vy <= box.y_lo)
      quadrant = 2;
    else
      return adjust_inner(p, vx, vy);
  } else if (vx <= box.x_lo) {
    if (vy <= box.y_lo)
      quadrant = 3;
    else if (vy >= box.y_hi)
      quadrant = 4;
    else
      return adjust_inner(p, vx, vy);
  } else {
    return adjust_inner(p, vx, vy);
  }
  const QNumber mx = centre(box.x_lo, box.x_hi);
  const QNumber my = centre(box.y_lo, box.y_hi);
  // dx and dy hold the last accepted offset from the centre, cx and cy the one on trial. The model
  // point itself is the first accepted offset.
  QNumber dx = vx - mx, dy = vy - my;
  QNumber cx = 2 * dx, cy = 2 * dy;
  bool big_x = !dx.is_small(), big_y = !dy.is_small();
  const bool x_out = quadrant == 1 || quadrant == 2;
  const bool y_out = quadrant == 1 || quadrant == 4;
  int accept = 10, reject = 10;
  for (;;) {
    // Rounds outward to an integer: with dx = 5/2 on the high side the trial 5 becomes 6, on the
    // low side floor already moves away from the centre.
    cx = x_out ? QNumber::floor(cx) + 1 : QNumber::floor(cx);
    cy = y_out ? QNumber::floor(cy) + 1 : QNumber::floor(cy);
    if (cut_test(vx, vy, vp, mx + cx, my + cy)) {
      // An offset that was small may not become non-small, though one that already was may go on.
      // The break comes before the assignment, so the last accepted pair is kept.
      if ((!cx.is_small() && !big_x) || (!cy.is_small() && !big_y)) break;
      big_x = !cx.is_small();
      big_y = !cy.is_small();
      dx = cx;
      dy = cy;
      cx = 2 * dx;
      cy = 2 * dy;
      if (--accept == 0) break;
    } else {
      if (--reject == 0) break;
      // After a failure the trial goes back halfway to the accepted offset: 3 accepted and 7
      // refused gives 5, rounded to 6 on the high side. The budget of ten refusals is for the
      // whole loop and is not renewed by a success.
      cx = dx + (cx - dx) / 2;
      cy = dy + (cy - dy) / 2;
    }
  }
  const QNumber rx = mx + dx, ry = my + dy;
  if (rx == vx && ry == vy) return false;
  log(2, NA) << "pushed frontier of quadrant " << quadrant << " from (" << vx << ", " << vy
             << ") to (" << rx << ", " << ry << ")" << endlog;
  vx = rx;
  vy = ry;
  return true;
}

bool NaSolverInterface::adjust_inner(const Term_* p, QNumber& vx, QNumber& vy) {
  const QNumber vp = product_value(p);
  const std::set<QNumber>& X = x_points[p];
  const std::set<QNumber>& Y = y_points[p];
  auto inner = [](const std::set<QNumber>& s, const QNumber& v, QNumber& lo, QNumber& hi) {
    auto a = s.lower_bound(v);
    auto b = s.upper_bound(v);
    if (a == s.end() || b == s.end() || v < *a) return false;
    lo = *a;
    hi = *b;
    return true;
  };
  QNumber A, B, C, D;
  const bool xi = inner(X, vx, A, B);
  const bool yi = inner(Y, vy, C, D);
  if (!xi && !yi) return false;
  if (!yi) return adjust_corridor(p, vx, vy, false);
  if (!xi) return adjust_corridor(p, vx, vy, true);
  const QNumber xm = A + (B - A) / 2, ym = C + (D - C) / 2;
  const QNumber s = (ym - vy) / (xm - vx);
  const QNumber t = vy - s * vx;
  const int n = config->tangent_lemmas_rat_approx;
  const Point corners[4] = {{A, C}, {A, D}, {B, C}, {B, D}};
  // Corners made of recorded coordinates are preferred, and the first that cuts the model is
  // taken.
  for (const Point& c : corners)
    if (cut_test(vx, vy, vp, c.first, c.second)) {
      log_point("pushed inner point from ", vx, vy, c.first, c.second);
      vx = c.first;
      vy = c.second;
      return true;
    }
  // The line y = s*x + t passes through the model point. Trials start at x = B and halve the
  // distance to vx each time, so B = 8 and vx = 0 would give 8, 4, 2 and so on. Shortening works
  // on the copies cx and cy, so ax stays exact; cut_test follows it because the shortened point
  // may leave the line.
  QNumber ax = B;
  for (int i = 0; i < 10; ++i) {
    QNumber cx = ax, cy = s * ax + t;
    if (n != 0) {
      cx = approximator.approx(cx, static_cast<unsigned>(n), 0);
      cy = approximator.approx(cy, static_cast<unsigned>(n), 0);
    }
    if (cut_test(vx, vy, vp, cx, cy)) {
      log_point("pushed inner point from ", vx, vy, cx, cy);
      vx = cx;
      vy = cy;
      return true;
    }
    ax = ax + (vx - ax) / 2;
  }
  return false;
}

bool NaSolverInterface::adjust_corridor(const Term_* p, QNumber& vx, QNumber& vy, bool y_inner) {
  const QNumber vp = product_value(p);
  const std::set<QNumber>& X = x_points[p];
  const std::set<QNumber>& Y = y_points[p];
  const int n = config->tangent_lemmas_rat_approx;
  // With the option at 0 the values stay exact.
  auto shorten = [&](const QNumber& q) {
    return n != 0 ? approximator.approx(q, static_cast<unsigned>(n), 0) : q;
  };
  QNumber lo, hi;
  if (!y_inner) {
    auto a = X.lower_bound(vx);
    if (a == X.end()) return false;
    lo = hi = *a;
  } else {
    auto a = Y.lower_bound(vy);
    auto b = Y.upper_bound(vy);
    if (a == Y.end() || b == Y.end()) return false;
    lo = *a;
    hi = *b;
  }
  const QNumber mid = lo + (hi - lo) / 2;
  QNumber ax = y_inner ? mid : shorten(vx);
  QNumber ay = y_inner ? shorten(vy) : mid;
  // One coordinate stays at the shortened model value while the other starts at mid and halves its
  // distance to the model value after each failure. Here the shortened value is carried into the
  // next step. vx and vy change only on success, so after ten failures the caller still has its
  // own point.
  for (int i = 0; i < 10; ++i) {
    if (y_inner)
      ax = shorten(ax);
    else
      ay = shorten(ay);
    if (cut_test(vx, vy, vp, ax, ay)) {
      log_point("pushed inner point from ", vx, vy, ax, ay);
      vx = ax;
      vy = ay;
      return true;
    }
    if (y_inner)
      ax = ax + (vx - ax) / 2;
    else
      ay = ay + (vy - ay) / 2;
  }
  return false;
}

} // namespace qrx
