// The invariant algorithms against an explicit-state oracle: on a table of
// two-variable machines, each algorithm's verdict for bounds 0-10 is the
// one the machine's own rules, written out in the test, call for: false
// when a reachable bad state lies within the bound, true when the
// algorithm's induction closes within it, otherwise undecided. Classic
// induction is checked against the initial states (false where one breaks
// the invariant) and one-step inductiveness.
#include "bmc_env_fixture.h"
#include "tessel/core/bmc/bmcInvar.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A state of the variables a and b: bit 0 is a, bit 1 is b.
using St = int;
bool A(St s) {
  return (s & 1) != 0;
}
bool B(St s) {
  return (s & 2) != 0;
}
using Pred = std::function<bool(St)>;

struct Invariant {
  const char* text;
  Pred p;
};

struct Machine {
  const char* text;
  Pred init, invar;
  std::function<bool(St, St)> trans;
  std::vector<Invariant> invariants;
};

const Pred kAll = [](St) { return true; };

const std::vector<Machine> kMachines = {
    // A two-bit counter 0, 1, 2, 3, 0, ...
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a & !b\nTRANS next(a) = !a & next(b) = (a xor b)\n",
     [](St s) { return s == 0; },
     kAll,
     [](St s, St t) { return t == (s + 1) % 4; },
     {{"!(a & b)", [](St s) { return s != 3; }},
      {"a | !a", kAll},
      {"!b", [](St s) { return !B(s); }},
      {"!a | !b | a", kAll}}},
    // b follows a, a is free; from a & b.
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT a & b\nTRANS next(b) = a\n",
     [](St s) { return s == 3; },
     kAll,
     [](St s, St t) { return B(t) == A(s); },
     {{"b", [](St s) { return B(s); }}, {"a | b", [](St s) { return A(s) || B(s); }}}},
    // A constrained machine: a implies b everywhere, a only stays set.
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a\nINVAR a -> b\nTRANS next(a) = (a | b)\n",
     [](St s) { return !A(s); },
     [](St s) { return !A(s) || B(s); },
     [](St s, St t) { return A(t) == (A(s) || B(s)); },
     {{"b", [](St s) { return B(s); }},
      {"!(a & !b)", [](St s) { return !(A(s) && !B(s)); }},
      {"!a", [](St s) { return !A(s); }}}},
    // A self-loop on 0 with unreachable states that lead to a bad one: true,
    // but one-step induction fails and the step needs longer paths.
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a & !b\n"
     "TRANS (!a & !b -> next(!a & !b)) & (a & !b -> next(!a & b)) &\n"
     "      (!a & b -> next(a & b)) & (a & b -> next(a & b))\n",
     [](St s) { return s == 0; },
     kAll,
     [](St s, St t) { return s == 0   ? t == 0
                             : s == 1 ? t == 2
                                      : t == 3; },
     {{"!(a & b)", [](St s) { return s != 3; }}, {"!a | b", [](St s) { return !A(s) || B(s); }}}},
    // A chain 0 -> 1 -> 2 -> 3 -> 3 reaching the bad state at depth 3.
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a & !b\n"
     "TRANS (!a & !b -> next(a & !b)) & (a & !b -> next(!a & b)) &\n"
     "      (!a & b -> next(a & b)) & (a & b -> next(a & b))\n",
     [](St s) { return s == 0; },
     kAll,
     [](St s, St t) { return s == 3 ? t == 3 : t == s + 1; },
     {{"!(a & b)", [](St s) { return s != 3; }}, {"!b", [](St s) { return !B(s); }}}},
};

// Whether some sequence of k + 1 states satisfies ok(prefix) for every
// prefix (checked as it grows).
bool exists_sequence(int k, const std::function<bool(const std::vector<St>&)>& ok) {
  std::vector<St> seq;
  std::function<bool()> grow = [&]() {
    if (static_cast<int>(seq.size()) == k + 1) return true;
    for (St s = 0; s < 4; ++s) {
      seq.push_back(s);
      if (ok(seq) && grow()) return true;
      seq.pop_back();
    }
    return false;
  };
  return grow();
}

bool distinct(const std::vector<St>& seq, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < seq.size(); ++i)
    for (std::size_t j = from; j < i; ++j)
      if (seq[i] == seq[j]) return false;
  return true;
}

// The depth of the first reachable bad state, or -1.
int bad_depth(const Machine& m, const Pred& p, int max_k) {
  for (int k = 0; k <= max_k; ++k) {
    const bool found = exists_sequence(k, [&](const std::vector<St>& q) {
      const std::size_t i = q.size() - 1;
      if (!m.invar(q[i])) return false;
      if (i == 0 && !m.init(q[0])) return false;
      if (i > 0 && !m.trans(q[i - 1], q[i])) return false;
      return static_cast<int>(i) == k ? !p(q[i]) : p(q[i]);
    });
    if (found) return k;
  }
  return -1;
}

// The step problems of the algorithms at bound k: true when satisfiable.
enum class Step { kLoopFree, kForwardDual, kBackwardDual };

bool step_sat(const Machine& m, const Pred& p, Step kind, int k) {
  if (kind == Step::kBackwardDual) {
    // t0 bad, t_i -> t_{i-1} for i = 1..k, P at 1..k, the states from 3 on
    // differ from those after t0 before them.
    return exists_sequence(k, [&](const std::vector<St>& q) {
      const std::size_t i = q.size() - 1;
      if (i == 0) return !p(q[0]);
      if (!m.invar(q[i]) || !m.invar(q[i - 1]) || !m.trans(q[i], q[i - 1]) || !p(q[i]))
        return false;
      if (i >= 3)
        for (std::size_t j = 1; j < i; ++j)
          if (q[j] == q[i]) return false;
      return true;
    });
  }
  if (kind == Step::kLoopFree && k == 0)
    return exists_sequence(0, [&](auto& q) { return !p(q[0]); });
  return exists_sequence(k, [&](const std::vector<St>& q) {
    const std::size_t i = q.size() - 1;
    if (!m.invar(q[i])) return false;
    if (i > 0 && !m.trans(q[i - 1], q[i])) return false;
    if (static_cast<int>(i) == k ? p(q[i]) : !p(q[i])) return false;
    return kind == Step::kForwardDual ? distinct(q, 0, q.size())
                                      : distinct(q, 0, std::min<std::size_t>(q.size(), k));
  });
}

Prop_Status expected(const Machine& m, const Pred& p, Step kind, int max_k, bool proves) {
  const int d = bad_depth(m, p, max_k);
  if (d >= 0) return Prop_False;
  if (proves)
    for (int k = 0; k <= max_k; ++k)
      if (!step_sat(m, p, kind, k)) return Prop_True;
  return Prop_Unchecked;
}

// Whether an initial state (within the invariant) breaks p.
bool base_fails(const Machine& m, const Pred& p) {
  for (St s = 0; s < 4; ++s)
    if (m.init(s) && m.invar(s) && !p(s)) return true;
  return false;
}

bool one_step_inductive(const Machine& m, const Pred& p) {
  for (St s = 0; s < 4; ++s) {
    if (m.init(s) && m.invar(s) && !p(s)) return false;
    for (St t = 0; t < 4; ++t)
      if (m.invar(s) && m.invar(t) && m.trans(s, t) && p(s) && !p(t)) return false;
  }
  return true;
}

class BmcInvarTest : public BmcEnvTest<testing::TestWithParam<std::size_t>> {
protected:
  // Reads the machine with its invariants and sets BMC up.
  void load(const Machine& m) {
    std::string text = m.text;
    for (const Invariant& inv : m.invariants)
      text += std::string("INVARSPEC ") + inv.text + "\n";
    ASSERT_TRUE(BmcEnvTest::load(text));
  }
  // Runs the algorithm on a property made unchecked again.
  Prop_Status run(int i, const std::function<int(Prop_ptr)>& algorithm) {
    Prop_set_status(prop(i), Prop_Unchecked);
    EXPECT_EQ(algorithm(prop(i)), 0);
    return Prop_get_status(prop(i));
  }
};

TEST_P(BmcInvarTest, VerdictsAgreeWithTheExplicitStates) {
  const Machine& m = kMachines[GetParam()];
  load(m);
  for (std::size_t i = 0; i < m.invariants.size(); ++i) {
    const Pred& p = m.invariants[i].p;
    const int n = static_cast<int>(i);
    SCOPED_TRACE(m.invariants[i].text);
    EXPECT_EQ(run(n, [&](Prop_ptr q) { return Bmc_GenSolveInvar(env, q, true, 0, nullptr); }),
              base_fails(m, p)           ? Prop_False
              : one_step_inductive(m, p) ? Prop_True
                                         : Prop_Unchecked);
    for (int k = 0; k <= 10; ++k) {
      SCOPED_TRACE("bound " + std::to_string(k));
      const Prop_Status loop_free = expected(m, p, Step::kLoopFree, k, true);
      EXPECT_EQ(run(n, [&](Prop_ptr q) { return Bmc_GenSolveInvarZigzag(env, q, k); }), loop_free);
      EXPECT_EQ(run(n,
                    [&](Prop_ptr q) {
                      return Bmc_GenSolveInvar_EenSorensson(env, q, k, 0, nullptr, false);
                    }),
                loop_free);
      EXPECT_EQ(run(n, [&](Prop_ptr q) { return Bmc_GenSolveInvarDual(env, q, k, 1); }),
                expected(m, p, Step::kForwardDual, k, true));
      EXPECT_EQ(run(n, [&](Prop_ptr q) { return Bmc_GenSolveInvarDual(env, q, k, 0); }),
                expected(m, p, Step::kBackwardDual, k, true));
      for (int step : {1, 2, 3})
        EXPECT_EQ(
            run(n, [&](Prop_ptr q) { return Bmc_GenSolveInvarFalsification(env, q, k, step); }),
            expected(m, p, Step::kLoopFree, k, false));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, BmcInvarTest, testing::Range<std::size_t>(0, kMachines.size()));

} // namespace
