// The invariant verdicts of qrx_check_invar_bmc (every algorithm),
// check_invar_ic3, qrx_check_invar_inc_coi and qrx_check_ltlspec_bmc on
// generated integer models whose reachable values the test computes to a
// fixpoint: none contradicts the reachable set, so none contradicts another,
// and every counterexample shown is a path of the model to the bad value.
#include "../qrx_model_fixture.h"

#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <functional>
#include <gmpxx.h>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// x moves up by a on input i, down by b otherwise, and is pushed back
// inside [lo, hi] at the bounds. The model's values are the counter's
// shifted by a base (0, or a constant past 32 or 64 bits).
struct Counter {
  int init, a, b, lo, hi, bad;
  mpz_class base = 0;

  std::string at(int v) const { return mpz_class(base + v).get_str(); }
  std::string text() const { return text("x != " + at(bad), false); }
  // The model with the invariant p; with sets, the bounds are tested by
  // membership (x >= hi as x in hi..hi+3, x <= lo as !(x in lo+1..hi+3),
  // the same on every reachable value, as a step is at most 3).
  std::string text(const std::string& p, bool sets) const {
    std::ostringstream m;
    const std::string above =
        sets ? "x in {" + at(hi) + ", " + at(hi + 1) + ", " + at(hi + 2) + "}" : "x >= " + at(hi);
    const std::string below =
        sets ? "!(x in " + at(lo + 1) + ".." + at(hi + 3) + ")" : "x <= " + at(lo);
    m << "MODULE main\nVAR x : integer;\nIVAR i : boolean;\nASSIGN init(x) := " << at(init)
      << ";\nnext(x) := case " << above << " : x - " << b << "; " << below << " : x + " << a
      << "; i : x + " << a << "; TRUE : x - " << b << "; esac;\nINVARSPEC NAME p := " << p << "\n";
    return m.str();
  }
  std::set<int> succ(int x) const {
    if (x >= hi) return {x - b};
    if (x <= lo) return {x + a};
    return {x + a, x - b};
  }
  std::set<int> reachable() const {
    std::set<int> seen{init};
    std::vector<int> todo{init};
    while (!todo.empty()) {
      const int x = todo.back();
      todo.pop_back();
      for (int y : succ(x))
        if (seen.insert(y).second) todo.push_back(y);
    }
    return seen;
  }
};

Counter random_counter(std::mt19937& rng) {
  auto in = [&](int l, int h) { return std::uniform_int_distribution<int>(l, h)(rng); };
  Counter c{};
  c.init = in(-2, 2);
  c.a = in(1, 3);
  c.b = in(1, 3);
  c.lo = in(-7, -3);
  c.hi = in(3, 7);
  c.bad = in(c.lo - 4, c.hi + 4);
  return c;
}

class QrxCrossCheckTest : public QrxModelTest {
public:
  std::pair<int, int> cross_check(std::mt19937& rng, int rounds,
                                  const std::vector<mpz_class>& bases);
  // The values of x in the last counterexample printed, less the base.
  static std::vector<int> trace_values(const std::string& out, const mpz_class& base = 0) {
    std::vector<int> xs;
    const std::size_t start = out.rfind("-- as demonstrated by the following execution sequence");
    if (start == std::string::npos) return xs;
    std::istringstream lines(out.substr(start));
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t at = line.find("    x = ");
      if (at == 0)
        xs.push_back(static_cast<int>(mpz_class(mpz_class(line.substr(8)) - base).get_si()));
    }
    return xs;
  }
};

const char* const kCommands[] = {
    "qrx_check_invar_bmc -a classic -P p",
    "qrx_check_invar_bmc -a een-sorensson -k 12 -e -P p",
    "qrx_check_invar_bmc -a falsification -k 12 -P p",
    "qrx_check_invar_bmc -a falsification -i -k 12 -P p",
    "qrx_check_invar_bmc -a dual -k 12 -P p",
    "qrx_check_invar_bmc -a zigzag -k 12 -P p",
    "qrx_check_invar_bmc -a interp_seq -k 12 -P p",
    "qrx_check_invar_bmc -a interpolants -k 12 -P p",
    "check_invar_ic3 -P p",
    "qrx_check_invar_inc_coi -k 12 -P p",
    "qrx_check_ltlspec_bmc -k 12 -p \"G x != BAD\"",
};

// Checks every command on the counters of the rounds (each shifted by the
// next base of the list, in turn); the numbers of decided and refuted checks.
std::pair<int, int> QrxCrossCheckTest::cross_check(std::mt19937& rng, int rounds,
                                                   const std::vector<mpz_class>& bases) {
  int decided = 0, refuted = 0;
  for (int round = 0; round < rounds; ++round) {
    Counter c = random_counter(rng);
    c.base = bases[static_cast<std::size_t>(round) % bases.size()];
    const std::set<int> reach = c.reachable();
    const bool holds = reach.count(c.bad) == 0;
    for (const char* pattern : kCommands) {
      TearDown();
      SetUp();
      model(c.text());
      EXPECT_EQ(Cmd_CommandExecute(env, "set bmc_length 12"), 0);
      printed();
      std::string cmd = pattern;
      const std::size_t bad = cmd.find("BAD");
      if (bad != std::string::npos) cmd.replace(bad, 3, c.at(c.bad));
      EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd << "\n" << c.text();
      const std::string out = printed();
      const int last = PropDbAccessor_get_size(props()) - 1;
      if (last < 0) continue;
      const Prop_Status status = Prop_get_status(prop(bad != std::string::npos ? last : 0));
      if (status == Prop_Unchecked) continue;
      ++decided;
      EXPECT_EQ(status == Prop_True, holds) << cmd << "\n" << c.text() << out;
      if (status != Prop_False) continue;
      ++refuted;
      const std::vector<int> xs = QrxCrossCheckTest::trace_values(out, c.base);
      if (xs.empty()) continue; // a verdict without its trace shown
      EXPECT_EQ(xs.front(), c.init) << cmd << "\n" << out;
      EXPECT_EQ(xs.back(), c.bad) << cmd << "\n" << out;
      for (std::size_t s = 1; s < xs.size(); ++s)
        EXPECT_EQ(c.succ(xs[s - 1]).count(xs[s]), 1u) << cmd << " step " << s << "\n" << out;
    }
  }
  return {decided, refuted};
}

TEST_F(QrxCrossCheckTest, VerdictsAgreeWithTheReachableValues) {
  std::mt19937 rng(20261229u);
  const auto [decided, refuted] = cross_check(rng, 12, {0});
  EXPECT_GT(decided, 60);
  EXPECT_GT(refuted, 10);
}

// The invariant "x is in S" (S a set of integers, a range or both, with
// negative elements), "x is not in S" and their disjunctions with a
// comparison, checked by every engine as an invariant and as G of it, on
// counters whose model tests its bounds by membership too: each verdict
// agrees with the reachable values, and each counterexample ends outside
// the property.
TEST_F(QrxCrossCheckTest, SetMembershipVerdictsAgreeWithTheReachableValues) {
  std::mt19937 rng(206u);
  auto in = [&](int l, int h) { return std::uniform_int_distribution<int>(l, h)(rng); };
  const char* const commands[] = {
      "check_invar_ic3 -P p",
      "qrx_check_invar_bmc -a een-sorensson -k 12 -P p",
      "qrx_check_invar_bmc -a falsification -k 12 -P p",
      "check_invar_cegar_predabs -P p",
      "check_ltlspec_ic3 -p \"G (PROP)\"",
      "qrx_check_ltlspec_bmc -k 12 -p \"G (PROP)\"",
  };
  int decided = 0, refuted = 0, holding = 0;
  for (int round = 0; round < 10; ++round) {
    const Counter c = random_counter(rng);
    const std::set<int> reach = c.reachable();
    // A set around the reachable values: all of them and some others, or
    // all but one.
    std::set<int> s = reach;
    const bool drop = in(0, 1) == 0;
    if (drop) s.erase(std::next(s.begin(), in(0, static_cast<int>(s.size()) - 1)));
    for (int k = in(0, 2); k > 0; --k)
      s.insert(in(c.lo - 6, c.hi + 6));
    auto listed = [](const std::set<int>& v) {
      std::string t;
      for (int x : v)
        t += (t.empty() ? "{" : ", ") + std::to_string(x);
      return t + "}";
    };
    const int lo = *reach.begin(), hi = *reach.rbegin();
    const int cut = in(lo, hi);
    const int far = in(hi + 1, hi + 4);
    struct Form {
      std::string text;
      std::function<bool(int)> holds_at;
    } forms[] = {
        {"x in " + listed(s), [s](int x) { return s.count(x) != 0; }},
        {"!(x in {" + std::to_string(far) + ", " + std::to_string(cut) + "})",
         [far, cut](int x) { return x != far && x != cut; }},
        {"x in " + std::to_string(lo) + ".." + std::to_string(cut) + " | x > " +
             std::to_string(cut),
         [lo](int x) { return x >= lo; }},
        {"x in " + std::to_string(cut + 1) + ".." + std::to_string(hi + 3) + " | x in " +
             listed({lo, cut}),
         [lo, cut, hi](int x) { return (x > cut && x <= hi + 3) || x == lo || x == cut; }},
    };
    for (const Form& f : forms) {
      bool holds = true;
      for (int x : reach)
        holds = holds && f.holds_at(x);
      holding += holds;
      for (const char* pattern : commands) {
        TearDown();
        SetUp();
        model(c.text(f.text, round % 2 == 0));
        ASSERT_EQ(Cmd_CommandExecute(env, "set bmc_length 12"), 0);
        printed();
        std::string cmd = pattern;
        const std::size_t at = cmd.find("PROP");
        if (at != std::string::npos) cmd.replace(at, 4, f.text);
        ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd << "\n" << c.text(f.text, true);
        const std::string out = printed();
        const int last = PropDbAccessor_get_size(props()) - 1;
        const Prop_Status status = Prop_get_status(prop(at != std::string::npos ? last : 0));
        if (status == Prop_Unchecked) continue;
        ++decided;
        EXPECT_EQ(status == Prop_True, holds) << cmd << "\n" << c.text(f.text, true) << out;
        if (status != Prop_False) continue;
        ++refuted;
        const std::vector<int> xs = trace_values(out);
        if (xs.empty()) continue;
        EXPECT_EQ(xs.front(), c.init) << cmd << "\n" << out;
        // A lasso's states all satisfy G's argument but one.
        bool outside = false;
        for (int x : xs)
          outside = outside || !f.holds_at(x);
        EXPECT_TRUE(outside) << cmd << "\n" << out;
        for (std::size_t k = 1; k < xs.size(); ++k)
          EXPECT_EQ(c.succ(xs[k - 1]).count(xs[k]), 1u) << cmd << " step " << k << "\n" << out;
      }
    }
  }
  EXPECT_GT(holding, 10);
  EXPECT_GT(decided, 150);
  EXPECT_GT(refuted, 40);
}

// The same counters around values past 32 and 64 bits, positive and
// negative: constants, folding, the encoding and the counterexamples exact.
TEST_F(QrxCrossCheckTest, VerdictsAgreePastSixtyFourBits) {
  std::mt19937 rng(20270102u);
  const mpz_class two31 = mpz_class(1) << 31, two63 = mpz_class(1) << 63;
  const auto [decided, refuted] = cross_check(
      rng, 8, {two31, two63, mpz_class(-two63 - 5), mpz_class("100000000000000000000000")});
  EXPECT_GT(decided, 40);
  EXPECT_GT(refuted, 5);
}

} // namespace
