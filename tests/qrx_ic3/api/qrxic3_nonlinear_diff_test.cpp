// Implicit abstraction through the C interface against an explicit-state
// oracle on generated non-linear systems: one to three integer state
// variables kept in a small range, an integer input in [-2, 2], updates
// and guards with products of state variables and the input, and an
// invariant over a product; and one-state systems of a real variable that
// steps over integers, with a property of exp. The oracle enumerates the
// reachable states. No answer may contradict it, every "holds" hands out a
// witness the engine's check accepts (ic3core.debug_check_witness), and
// the answers lost to a check of the prover's own are counted and printed.
// Each proof runs in a forked child under an alarm; a proof that does not
// come back counts as unknown. WARDEX_NL_DIFF_SYSTEMS sets the number of
// systems (default 40).
#include "qrx_ic3/capi_handle.h"
#include "qrx_ic3/forked_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kInputLow = -2;
constexpr int kInputHigh = 2;

// A term over the state variables, the input and constants: a * b + c,
// where a and b are a variable (index), the input (-1) or one (-2).
struct Product {
  int a = -2;
  int b = -2;
  int c = 0;
  long long eval(const std::vector<int>& s, int h) const {
    return atom(a, s, h) * atom(b, s, h) + c;
  }
  static long long atom(int i, const std::vector<int>& s, int h) {
    return i == -1 ? h : i == -2 ? 1 : s[static_cast<std::size_t>(i)];
  }
  std::string text() const {
    return "(+ (* " + atom_text(a) + " " + atom_text(b) + ") " + num(c) + ")";
  }
  static std::string atom_text(int i) { return i == -1 ? "h" : i == -2 ? "1" : var(i); }
  static std::string var(int i) { return "v" + std::to_string(i); }
  static std::string num(long long n) {
    return n < 0 ? "(- " + std::to_string(-n) + ")" : std::to_string(n);
  }
};

// next(v) = if guard <= g_bound and low <= e <= high then e else if
// other < o_bound then reset else v: every value stays within the range
// or is a constant, so the states are finite.
struct Update {
  Product guard;
  int g_bound = 0;
  Product e;
  int low = -4;
  int high = 4;
  Product other;
  int o_bound = 0;
  int reset = 0;
  int next(const std::vector<int>& s, int h, int v) const {
    const long long x = e.eval(s, h);
    if (guard.eval(s, h) <= g_bound && low <= x && x <= high) return static_cast<int>(x);
    if (other.eval(s, h) < o_bound) return reset;
    return v;
  }
  std::string text(int i) const {
    const std::string x = e.text();
    return "(ite (and (<= " + guard.text() + " " + Product::num(g_bound) +
           ") (<= " + Product::num(low) + " " + x + ") (<= " + x + " " + Product::num(high) +
           ")) " + x + " (ite (< " + other.text() + " " + Product::num(o_bound) + ") " +
           Product::num(reset) + " " + Product::var(i) + "))";
  }
};

struct System {
  std::vector<int> init;
  std::vector<Update> updates;
  Product prop; // the property: prop != forbidden
  long long forbidden = 0;
  std::string vmt;
};

// The reachable states by breadth-first search.
std::set<std::vector<int>> reachable(const System& s) {
  std::set<std::vector<int>> seen{s.init};
  std::vector<std::vector<int>> todo{s.init};
  while (!todo.empty()) {
    const std::vector<int> x = todo.back();
    todo.pop_back();
    for (int h = kInputLow; h <= kInputHigh; ++h) {
      std::vector<int> y(x.size());
      for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = s.updates[i].next(x, h, x[i]);
      if (seen.insert(y).second) todo.push_back(y);
    }
  }
  return seen;
}

// Whether some reachable state and input make prop equal forbidden (the
// property reads the input too when it names it).
bool violated(const System& s, const std::set<std::vector<int>>& states) {
  for (const std::vector<int>& x : states)
    for (int h = kInputLow; h <= kInputHigh; ++h)
      if (s.prop.eval(x, h) == s.forbidden) return true;
  return false;
}

Product random_product(std::mt19937& g, int n, bool input) {
  std::uniform_int_distribution<int> atom(input ? -2 : -2, n - 1);
  Product p;
  do {
    p.a = atom(g);
    p.b = atom(g);
  } while ((!input && (p.a == -1 || p.b == -1)) || (p.a == -2 && p.b == -2));
  p.c = std::uniform_int_distribution<int>(-2, 2)(g);
  return p;
}

// A system of n integer state variables; about half of the properties hold.
System integer_system(unsigned seed) {
  std::mt19937 g(seed);
  const int n = 1 + static_cast<int>(seed % 3);
  System s;
  std::uniform_int_distribution<int> value(-3, 3);
  for (int i = 0; i < n; ++i) {
    s.init.push_back(value(g));
    Update u;
    u.guard = random_product(g, n, true);
    u.g_bound = std::uniform_int_distribution<int>(-2, 6)(g);
    u.e = random_product(g, n, true);
    u.low = std::uniform_int_distribution<int>(-6, -2)(g);
    u.high = std::uniform_int_distribution<int>(2, 6)(g);
    u.other = random_product(g, n, false);
    u.o_bound = std::uniform_int_distribution<int>(-2, 3)(g);
    u.reset = value(g);
    s.updates.push_back(u);
  }
  s.prop = random_product(g, n, false);
  s.prop.c = 0;
  const std::set<std::vector<int>> states = reachable(s);
  std::set<long long> taken;
  for (const std::vector<int>& x : states)
    taken.insert(s.prop.eval(x, 0));
  if (g() % 2 == 0) {
    auto it = taken.begin();
    std::advance(it, static_cast<long>(g() % taken.size()));
    s.forbidden = *it;
  } else {
    long long c = std::uniform_int_distribution<int>(-9, 9)(g);
    while (taken.count(c) != 0)
      ++c;
    s.forbidden = c;
  }
  std::string decl, svs, init = "(and", trans = "(and (<= (- 2) h) (<= h 2)";
  for (int i = 0; i < n; ++i) {
    const std::string v = Product::var(i);
    decl += "(declare-fun " + v + " () Int) (declare-fun " + v + "n () Int)\n";
    svs += "(define-fun .sv" + std::to_string(i) + " () Int (! " + v + " :next " + v + "n))\n";
    init += " (= " + v + " " + Product::num(s.init[static_cast<std::size_t>(i)]) + ")";
    trans += "\n  (= " + v + "n " + s.updates[static_cast<std::size_t>(i)].text(i) + ")";
  }
  s.vmt = decl + "(declare-fun h () Int)\n" + svs + "(define-fun .init () Bool (! " + init +
          " true) :init true))\n(define-fun .trans () Bool (! " + trans +
          ") :trans true))\n(define-fun .p0 () Bool (! (not (= " + s.prop.text() + " " +
          Product::num(s.forbidden) + ")) :invar-property 0))\n";
  return s;
}

// One real state variable x from x0 that steps by the input within
// [low, high] (else stays), and exp(x) <= bound: the oracle reads exp
// with doubles, the bound at least 0.5 away from every exp of the range.
struct TranSystem {
  int x0 = 0;
  int low = 0;
  int high = 0;
  double bound = 0;
  bool holds = false;
  std::string vmt;
};

TranSystem tran_system(unsigned seed) {
  std::mt19937 g(seed);
  TranSystem t;
  t.low = std::uniform_int_distribution<int>(-3, 0)(g);
  t.high = std::uniform_int_distribution<int>(0, 3)(g);
  t.x0 = std::uniform_int_distribution<int>(t.low, t.high)(g);
  const double top = std::exp(t.high);
  t.holds = g() % 2 == 0;
  t.bound = t.holds ? std::ceil(top + 0.5) : std::floor(top - 0.5);
  t.holds = top <= t.bound;
  const std::string lo = Product::num(t.low), hi = Product::num(t.high);
  t.vmt = "(declare-fun x () Real) (declare-fun xn () Real) (declare-fun h () Real)\n"
          "(define-fun .sv0 () Real (! x :next xn))\n"
          "(define-fun .init () Bool (! (= x " +
          Product::num(t.x0) +
          ") :init true))\n"
          "(define-fun .trans () Bool (! (and (or (= h (- 1)) (= h 0) (= h 1))\n"
          "  (= xn (ite (and (<= " +
          lo + " (+ x h)) (<= (+ x h) " + hi +
          ")) (+ x h) x))) :trans true))\n"
          "(define-fun .p0 () Bool (! (<= (exp x) " +
          Product::num(static_cast<long long>(t.bound)) + ") :invar-property 0))\n";
  return t;
}

enum Result {
  HOLDS = 0,
  VIOLATED = 1,
  UNKNOWN = 2,
  LOST_TO_A_CHECK = 3,
  NO_WITNESS = 4,
  ERROR = 5
};

// The engine's answer in mode 1, with the witness of a "holds" checked.
int run(const std::string& vmt) {
  qrx_ic3_test::CapiHandle c;
  if (qrx_ic3_from_vmtlib(c.h, vmt.c_str()) != 0) return ERROR;
  qrx_ic3_setopt(c.h, "ic3core.debug_check_witness", "true");
  if (qrx_ic3_init(c.h, 1) != 0) return ERROR;
  const int r = qrx_ic3_prove(c.h, 0);
  if (r == QRX_IC3_HOLDS) {
    qrx_term* w = qrx_ic3_witness(c.h);
    if (w == nullptr) return NO_WITNESS;
    qrx_free(w);
    return HOLDS;
  }
  if (r == QRX_IC3_VIOLATED) return VIOLATED;
  const std::string why = qrx_ic3_last_error_message(c.h);
  if (why.find("the prover's answer is unknown") != std::string::npos) return LOST_TO_A_CHECK;
  return UNKNOWN;
}

int systems() {
  const char* n = std::getenv("WARDEX_NL_DIFF_SYSTEMS");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 40;
}

TEST(QrxIc3NonLinearDiff, AnswersAgreeWithTheReachableStates) {
  const int n = systems();
  std::vector<std::string> texts;
  std::vector<bool> truth;
  for (int i = 0; i < n; ++i) {
    if (i % 5 == 4) {
      const TranSystem t = tran_system(static_cast<unsigned>(i));
      texts.push_back(t.vmt);
      truth.push_back(t.holds);
    } else {
      const System s = integer_system(static_cast<unsigned>(i));
      texts.push_back(s.vmt);
      truth.push_back(!violated(s, reachable(s)));
    }
  }
  const std::vector<int> r =
      qrx_ic3_test::run_forked_each(20, texts.size(), [&](std::size_t i) { return run(texts[i]); });
  std::map<int, int> count;
  int true_ones = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE("system " + std::to_string(i) + ":\n" + texts[i]);
    const int x = r[i] < 0 ? UNKNOWN : r[i];
    ++count[x];
    true_ones += truth[i] ? 1 : 0;
    EXPECT_NE(x, ERROR);
    EXPECT_NE(x, NO_WITNESS);
    if (x == HOLDS) {
      EXPECT_TRUE(truth[i]);
    }
    if (x == VIOLATED) {
      EXPECT_FALSE(truth[i]);
    }
  }
  std::printf("%d systems (%d hold): %d holds, %d violated, %d lost to a check, %d unknown\n", n,
              true_ones, count[HOLDS], count[VIOLATED], count[LOST_TO_A_CHECK], count[UNKNOWN]);
}

} // namespace
