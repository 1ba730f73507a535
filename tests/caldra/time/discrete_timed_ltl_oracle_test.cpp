// Discrete-time LTL with timed operators against an explicit semantics.
// Each model has one run up to how its delays are cut: a lasso of
// locations, each left by a discrete step after a fixed integer delay (0:
// at once). The run is a signal over dense time: a location holds from the
// point where it is entered, through its delay, to the point at the delay's
// end, where the discrete step leaves it at the same moment. The oracle cuts every delay into open
// unit intervals and the integer moments between them, evaluates the timed operators over those
// pieces (a formula with integer bounds is constant on each), and reads
// `G` over every point of every cutting of the run: the points and the
// integer moments inside delays. timed_check_ltlspec must give its verdict.
#include "timed_checks_fixture.h"

#include "support/test_time.h"

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kInf = -1; // an upper bound of +oo

// A piece of the signal: a point (time tau) or the open interval
// (tau, tau + 1), holding the location loc.
struct Piece {
  bool point;
  long tau;
  int loc;
};

// A formula over the atoms a and b of the locations.
struct Formula {
  enum Kind { A, B, Not, And, Or, F, G, O, H, U, S, V, T } kind;
  long lo = 0, hi = kInf;
  bool ranged = true; // false: the LTL G at the top
  std::shared_ptr<Formula> l, r;

  std::string range() const {
    return " [" + std::to_string(lo) + ", " + (hi == kInf ? "+oo)" : std::to_string(hi) + "]");
  }
  std::string text() const {
    switch (kind) {
    case A:
      return "a";
    case B:
      return "b";
    case Not:
      return "!(" + l->text() + ")";
    case And:
      return "(" + l->text() + " & " + r->text() + ")";
    case Or:
      return "(" + l->text() + " | " + r->text() + ")";
    case F:
    case G:
    case O:
    case H:
      return std::string(1, "FGOH"[kind - F]) + (ranged ? range() : "") + " (" + l->text() + ")";
    default:
      return "((" + l->text() + ") " + std::string(1, "USVT"[kind - U]) + range() + " (" +
             r->text() + "))";
    }
  }
};
using P = std::shared_ptr<Formula>;

P mk(Formula::Kind k, P l = nullptr, P r = nullptr, long lo = 0, long hi = kInf) {
  auto f = std::make_shared<Formula>();
  f->kind = k;
  f->l = l;
  f->r = r;
  f->lo = lo;
  f->hi = hi;
  return f;
}

// The run: the location of each point in order, the delay after it, and
// where the lasso goes back to after the last one.
struct Lasso {
  std::vector<int> delay;
  int loop = 0;
  std::vector<bool> a, b; // the atoms by location

  int size() const { return static_cast<int>(delay.size()); }
  std::string model(const std::vector<P>& props) const {
    const int n = size();
    auto set = [&](const std::vector<bool>& in) {
      std::string r;
      for (int k = 0; k < n; ++k)
        if (in[k]) r += (r.empty() ? "" : " | ") + std::string("k = ") + std::to_string(k);
      return r.empty() ? std::string("FALSE") : r;
    };
    std::string m = "@TIME_DOMAIN discrete\nMODULE main\nVAR k : 0.." + std::to_string(n - 1) +
                    "; c : clock;\nDEFINE a := " + set(a) + "; b := " + set(b) +
                    ";\nINIT k = 0 & c = 0\n";
    for (int k = 0; k < n; ++k)
      m += "INVAR k = " + std::to_string(k) + " -> c <= " + std::to_string(delay[k]) + "\n";
    m += "TRANS FALSE";
    for (int k = 0; k < n; ++k)
      m += " | (k = " + std::to_string(k) + " & c >= " + std::to_string(delay[k]) +
           " & next(k) = " + std::to_string(k + 1 < n ? k + 1 : loop) + " & next(c) = 0)";
    m += "\n";
    for (const P& p : props)
      m += "LTLSPEC " + p->text() + "\n";
    return m;
  }
};

class Oracle {
public:
  // The pieces of the run up to time `horizon`.
  Oracle(const Lasso& run, long horizon) : run_(run) {
    long t = 0;
    for (int k = 0; t <= horizon; k = k + 1 < run.size() ? k + 1 : run.loop) {
      pieces_.push_back({true, t, k});
      // the delay, up to the point at its end before the location is left
      for (int u = 0; u < run.delay[k]; ++u) {
        pieces_.push_back({false, t + u, k});
        pieces_.push_back({true, t + u + 1, k});
      }
      t += run.delay[k];
    }
  }

  // G f over the points up to time `until` (every cutting's points).
  bool globally(const P& f, long until) {
    for (int i = 0; i < static_cast<int>(pieces_.size()) && pieces_[i].tau <= until; ++i)
      if (pieces_[i].point && !eval(f, i)) return false;
    return true;
  }
  bool at_start(const P& f) { return eval(f, 0); }

private:
  // Whether a piece meets the window [m + from, m + to] (future) or
  // [m - to, m - from] (past), to = kInf having no end; m2 is twice the
  // moment, so that the middle of an interval is exact.
  static bool meets(const Piece& p, long m2, long from, long to, bool future) {
    constexpr long kFar = 1L << 40;
    long a2, b2; // the window, twice
    if (future) {
      a2 = m2 + 2 * from;
      b2 = to == kInf ? kFar : m2 + 2 * to;
    } else {
      a2 = to == kInf ? -kFar : m2 - 2 * to;
      b2 = m2 - 2 * from;
    }
    const long lo2 = 2 * p.tau;
    if (p.point) return a2 <= lo2 && lo2 <= b2;
    return lo2 < b2 && lo2 + 2 > a2;
  }

  bool eval(const P& f, int i) {
    auto key = std::make_pair(f.get(), i);
    auto hit = memo_.find(key);
    if (hit != memo_.end()) return hit->second;
    const bool v = compute(f, i);
    memo_[key] = v;
    return v;
  }

  bool compute(const P& f, int i) {
    const Piece& p = pieces_[i];
    const long m2 = 2 * p.tau + (p.point ? 0 : 1);
    const int n = static_cast<int>(pieces_.size());
    switch (f->kind) {
    case Formula::A:
      return run_.a[p.loc];
    case Formula::B:
      return run_.b[p.loc];
    case Formula::Not:
      return !eval(f->l, i);
    case Formula::And:
      return eval(f->l, i) && eval(f->r, i);
    case Formula::Or:
      return eval(f->l, i) || eval(f->r, i);
    case Formula::G:
    case Formula::H:
    case Formula::V:
    case Formula::T:
      return !eval(dual(f), i);
    case Formula::F:
    case Formula::U: {
      // a witness at a later piece within the window, phi from here up to
      // it (and in it when it is an interval); or here, at distance 0
      const bool until = f->kind == Formula::U;
      P psi = until ? f->r : f->l;
      if (f->lo == 0 && eval(psi, i)) return true;
      if (until && !eval(f->l, i)) return false;
      for (int j = i + 1; j < n; ++j) {
        const Piece& q = pieces_[j];
        if (f->hi != kInf && 2 * q.tau > m2 + 2 * f->hi) break;
        const bool phi_in = !until || q.point || eval(f->l, j);
        if (eval(psi, j) && phi_in && meets(q, m2, f->lo, f->hi, true)) return true;
        if (until && !eval(f->l, j)) return false;
      }
      return false;
    }
    case Formula::O:
    case Formula::S: {
      const bool since = f->kind == Formula::S;
      P psi = since ? f->r : f->l;
      if (f->lo == 0 && eval(psi, i)) return true;
      if (since && !eval(f->l, i)) return false;
      for (int j = i - 1; j >= 0; --j) {
        const Piece& q = pieces_[j];
        const bool phi_in = !since || q.point || eval(f->l, j);
        if (eval(psi, j) && phi_in && meets(q, m2, f->lo, f->hi, false)) return true;
        if (since && !eval(f->l, j)) return false;
      }
      return false;
    }
    }
    return false;
  }

  // G, H, V and T as the negations of F, O, U and S over negated operands,
  // made once (the memo is keyed by the formula's address).
  const P& dual(const P& f) {
    P& d = duals_[f.get()];
    if (d == nullptr) {
      const auto kind = f->kind == Formula::G   ? Formula::F
                        : f->kind == Formula::H ? Formula::O
                        : f->kind == Formula::V ? Formula::U
                                                : Formula::S;
      d = mk(kind, mk(Formula::Not, f->l), f->r == nullptr ? nullptr : mk(Formula::Not, f->r),
             f->lo, f->hi);
    }
    return d;
  }

  const Lasso& run_;
  std::vector<Piece> pieces_;
  std::map<const Formula*, P> duals_;
  std::map<std::pair<const Formula*, int>, bool> memo_;
};

// A run of 2 to 5 points whose loop lets time pass.
Lasso random_run(std::mt19937& rng) {
  Lasso r;
  const int n = 2 + static_cast<int>(rng() % 4);
  r.loop = static_cast<int>(rng() % n);
  for (int k = 0; k < n; ++k) {
    r.delay.push_back(static_cast<int>(rng() % 4));
    r.a.push_back(rng() % 2 == 0);
    r.b.push_back(rng() % 2 == 0);
  }
  if (r.delay.back() == 0 && r.delay[r.loop] == 0)
    r.delay[r.loop + rng() % (n - r.loop)] = 1 + rng() % 3;
  bool passes = false;
  for (int k = r.loop; k < n; ++k)
    passes = passes || r.delay[k] > 0;
  if (!passes) r.delay[n - 1] = 1 + static_cast<int>(rng() % 3);
  return r;
}

P random_state(std::mt19937& rng) {
  switch (rng() % 6) {
  case 0:
    return mk(Formula::A);
  case 1:
    return mk(Formula::B);
  case 2:
    return mk(Formula::Not, mk(Formula::A));
  case 3:
    return mk(Formula::Not, mk(Formula::B));
  case 4:
    return mk(Formula::And, mk(Formula::A), mk(Formula::Not, mk(Formula::B)));
  default:
    return mk(Formula::Or, mk(Formula::A), mk(Formula::B));
  }
}

// A timed operator over state formulas; with nest, an operand may be a
// future operator whose range starts at 0.
P random_timed(std::mt19937& rng, bool nest) {
  const auto kind = static_cast<Formula::Kind>(Formula::F + rng() % 8);
  const long c = static_cast<long>(rng() % 4);
  const bool upper = rng() % 2 == 0;
  auto operand = [&] {
    if (!nest || rng() % 3 != 0) return random_state(rng);
    return mk(rng() % 2 == 0 ? Formula::F : Formula::G, random_state(rng), nullptr, 0,
              static_cast<long>(rng() % 3));
  };
  P l = operand();
  P r = kind >= Formula::U ? operand() : nullptr;
  return mk(kind, l, r, upper ? 0 : c, upper ? c : kInf);
}

P globally(P f) {
  P g = mk(Formula::G, f);
  g->ranged = false;
  return g;
}

P random_property(std::mt19937& rng, bool nest) {
  switch (rng() % 4) {
  case 0:
    return random_timed(rng, nest);
  case 1:
    return globally(random_timed(rng, nest));
  case 2:
    return globally(mk(Formula::Or, mk(Formula::Not, random_state(rng)), random_timed(rng, nest)));
  default:
    return globally(mk(Formula::Or, random_timed(rng, nest), random_timed(rng, nest)));
  }
}

// The oracle's verdict: G at the top over every point, else at the start.
bool holds(const Lasso& run, const P& prop) {
  long prefix = 0, period = 0;
  for (int k = 0; k < run.size(); ++k)
    (k < run.loop ? prefix : period) += run.delay[k];
  // values are periodic a few periods after the largest constant (3),
  // nested twice; the future looks at most a few periods further
  const long until = prefix + period * 12 + 12;
  Oracle o(run, until + 2 * period + 12);
  if (!prop->ranged) return o.globally(prop->l, until);
  return o.at_start(prop);
}

class DiscreteTimedLtlTest : public TimedAutomataTest, public ::testing::WithParamInterface<int> {};

// Random runs and properties: the timed operators over state formulas, and
// future operators from 0 inside them.
TEST_P(DiscreteTimedLtlTest, VerdictsAgreeWithTheSignalOfTheRun) {
  std::mt19937 rng(4600 + GetParam());
  int decided = 0, held = 0, checked = 0;
  for (int round = 0; round < 6; ++round) {
    const Lasso lasso = random_run(rng);
    std::vector<P> props;
    for (int k = 0; k < 6; ++k)
      props.push_back(random_property(rng, round % 2 == 1));
    const std::string model = lasso.model(props);
    fresh();
    ASSERT_EQ(timed(model, "timed_check_ltlspec"), 0) << model << printed();
    const std::vector<Prop_Status> got = statuses();
    ASSERT_EQ(got.size(), props.size()) << model;
    for (std::size_t k = 0; k < props.size(); ++k) {
      ++checked;
      if (got[k] != Prop_True && got[k] != Prop_False) continue;
      ++decided;
      const bool expected = holds(lasso, props[k]);
      held += expected ? 1 : 0;
      EXPECT_EQ(got[k] == Prop_True, expected) << "property " << props[k]->text() << "\n" << model;
    }
  }
  EXPECT_GE(decided * 100, checked * (100 - wardex_test::kMaxUndecidedPercent));
  EXPECT_GT(held, 0);
  EXPECT_LT(held, decided);
}

INSTANTIATE_TEST_SUITE_P(Shards, DiscreteTimedLtlTest, ::testing::Range(0, 4));

// Hand-checked cases: transient points at one moment, a delay crossing the
// lower bound, nested bounded operators over one long delay, and the
// bounded until, since and their duals without upper bound.
TEST_F(TimedAutomataTest, DiscreteTimedOperatorsOnHandMadeRuns) {
  struct Case {
    const Lasso& run;
    const char* property;
    bool holds;
  };
  // 0 (a) at time 0, then 1 (b) from time 0 to 5, then 2 for ever
  const Lasso transient{{0, 5, 1}, 2, {true, false, false}, {false, true, false}};
  // 0 (a) from 0 to 2, then 1 (b) for ever: the move at time 2
  const Lasso move{{2, 1}, 1, {true, false}, {false, true}};
  // 0 (a, b) at time 0, then 1 (a) from 0 to 5, then 2 for ever: b only
  // at time 0, a until 5
  const Lasso fading{{0, 5, 1}, 2, {true, true, false}, {true, false, false}};
  const Case cases[] = {
      {fading, "(a) U [2, +oo) (b)", false},
      {fading, "(a) U [0, +oo) (b)", true},
      {fading, "F [2, +oo) (b)", false},
      {fading, "(!b) V [2, +oo) (a)", true},
      {fading, "(!a) V [2, +oo) (!b)", true},
      {fading, "G [2, +oo) (!b)", true},
      {transient, "F [2, +oo) (a)", false},
      {transient, "F [2, +oo) (b)", true},
      {transient, "F [5, +oo) (b)", true},
      {transient, "F [6, +oo) (b)", false},
      {transient, "(!b) U [0, 0] (b)", true},
      {transient, "(a | b) U [3, +oo) (!a & !b)", true},
      {transient, "(a) U [1, +oo) (b)", false},
      {transient, "G ((!a & !b) -> ((b) S [2, +oo) (a)))", false},
      {transient, "G ((!a & !b) -> ((b | !a) S [2, +oo) (a)))", true},
      {transient, "G ((!a & !b) -> ((b | !a) S [5, +oo) (a)))", true},
      {transient, "G ((!a & !b) -> ((b | !a) S [6, +oo) (a)))", false},
      {move, "G (a -> F [0, 1] (F [0, 1] (b)))", true},
      {move, "G (a -> F [0, 1] (b))", false},
      {move, "(a) U [2, +oo) (b)", true},
      {move, "(a) U [3, +oo) (b)", false},
      {move, "(b) V [1, +oo) (a)", false},
      {move, "(b) V [3, +oo) (a)", true},
      {move, "G (b -> ((a | b) S [1, +oo) (a)))", true},
      {move, "G (b -> ((a | b) S [3, +oo) (a)))", false},
      {move, "G (b -> (!(a | b) T [3, +oo) (!a)))", false},
  };
  // one model per run, all its properties checked together
  for (const Lasso* run : {&transient, &move, &fading}) {
    std::string specs;
    std::vector<const Case*> mine;
    for (const Case& c : cases)
      if (&c.run == run) {
        specs += std::string("LTLSPEC ") + c.property + "\n";
        mine.push_back(&c);
      }
    fresh();
    const std::string model = run->model({}) + specs;
    ASSERT_EQ(timed(model, "timed_check_ltlspec"), 0) << model << printed();
    const std::vector<Prop_Status> got = statuses();
    ASSERT_EQ(got.size(), mine.size()) << model;
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(got[k], mine[k]->holds ? Prop_True : Prop_False) << mine[k]->property << "\n"
                                                                 << model;
  }
}

} // namespace
