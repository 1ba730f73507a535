// The CTL fixpoint operators against an explicit evaluation on the
// enumerated states of small models, with and without justice conditions
// (a model whose fairness removes every state among them): EX, EU, EF, EG,
// AU, the bounded operators over a table of ranges, and the shortest and
// longest path lengths.
#include "../fsm/bdd_model_fixture.h"
#include "../fsm/explicit_machine.h"
#include "tessel/core/mc/mc.h"

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::Explicit;
using test_support::ModelMachine;
using Set = std::vector<bool>;

#define COUNTER "MODULE main\nVAR c : 0..7;\nASSIGN init(c) := 0; next(c) := c < 5 ? c + 1 : 0;\n"
#define BRANCH                                                                                     \
  "MODULE main\nVAR s : 0..3;\nASSIGN init(s) := 0;\n"                                             \
  "next(s) := case s = 0 : {1, 2}; s = 1 : 1; s = 2 : 3; TRUE : {0, 3}; esac;\n"

struct Row {
  const char* name;
  const char* model;
  const char* f;
  const char* g;
};

const Row kRows[] = {
    {"counter, c = 3 fair", COUNTER "JUSTICE c = 3\n", "c < 4", "c = 4"},
    {"counter, fairness removes every state", COUNTER "JUSTICE c = 7\n", "TRUE", "c = 2"},
    {"mutex, both served",
     "MODULE main\nVAR turn : boolean; p : {idle, wait, crit}; q : {idle, wait, crit};\n"
     "ASSIGN init(p) := idle; init(q) := idle; init(turn) := FALSE;\n"
     "next(p) := case p = idle : {idle, wait}; p = wait & q != crit & !turn : crit;\n"
     "  p = crit : idle; TRUE : p; esac;\n"
     "next(q) := case q = idle : {idle, wait}; q = wait & p != crit & turn : crit;\n"
     "  q = crit : idle; TRUE : q; esac;\n"
     "next(turn) := case p = crit : TRUE; q = crit : FALSE; TRUE : turn; esac;\n"
     "JUSTICE p = crit\nJUSTICE q = crit\n",
     "p != crit", "q = crit"},
    {"inputs and INVAR, b fair",
     "MODULE main\nIVAR i : boolean;\nVAR a : 0..3; b : boolean;\n"
     "ASSIGN init(a) := 0; next(a) := i ? (a + 1) mod 4 : a;\n"
     "INIT !b\nTRANS next(b) = (b xor i)\nINVAR !(a = 3 & b)\nJUSTICE b\n",
     "!b", "a = 2"},
    {"chain into a deadlock",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\nTRANS x < 3 & next(x) = x + 1\n", "x < 2",
     "x = 2"},
    {"branches, no fairness", BRANCH, "s != 3", "s = 3"},
    {"branches, s = 0 fair", BRANCH "JUSTICE s = 0\n", "s != 2", "s = 1"},
    {"branches, s = 0 fair, to s = 3", BRANCH "JUSTICE s = 0\n", "TRUE", "s = 3"},
};

// inf, sup
const int kRanges[][2] = {{0, 0}, {0, 2}, {1, 3}, {2, 2}, {3, 5}, {2, 1}, {-1, 2}};

// Fair CTL evaluated on the enumerated states: reachable states only, a
// successor counting when it is fair.
class Oracle {
public:
  Oracle(Explicit& x, const std::vector<Set>& justice) : x_(x), n_(x.states()), justice_(justice) {
    reach_.resize(n_);
    fair_.resize(n_);
    for (unsigned s = 0; s < n_; ++s) {
      reach_[s] = x.distance(s) >= 0;
      fair_[s] = x.fair(s, justice);
    }
  }

  const Set& reach() const { return reach_; }
  const Set& fair() const { return fair_; }

  Set ex(const Set& g) const {
    return states([&](unsigned s) { return reach_[s] && has_succ(s, g, true); });
  }
  // Paths through f ending in a fair g-state.
  Set eu(const Set& f, const Set& g) const {
    Set y = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    for (bool grew = true; grew;) {
      grew = false;
      for (unsigned s = 0; s < n_; ++s) {
        if (!y[s] && reach_[s] && f[s] && has_succ(s, y, false)) y[s] = grew = true;
      }
    }
    return y;
  }
  // A path inside g to a cycle inside g that meets every justice set.
  Set eg(const Set& g) const {
    const Set sub = states([&](unsigned s) { return reach_[s] && g[s]; });
    const std::vector<Set> plus = closure(sub);
    return states([&](unsigned s) {
      if (!sub[s]) return false;
      for (unsigned t = 0; t < n_; ++t) {
        if (!(t == s || plus[s][t]) || !plus[t][t]) continue;
        bool all = true;
        for (const Set& j : justice_) {
          bool met = false;
          for (unsigned u = 0; u < n_ && !met; ++u)
            met = j[u] && sub[u] && (u == t || (plus[t][u] && plus[u][t]));
          all = all && met;
        }
        if (all) return true;
      }
      return false;
    });
  }
  Set au(const Set& f, const Set& g) const {
    const Set ng = negate(g);
    const Set until = eu(ng, states([&](unsigned s) { return !f[s] && !g[s]; }));
    const Set globally = eg(ng);
    return states([&](unsigned s) { return !until[s] && !globally[s]; });
  }
  // Paths of inf to sup steps through f ending in a fair g-state.
  Set ebu(const Set& f, const Set& g, int inf, int sup) const {
    Set result(n_), w = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    for (int k = 0; k <= sup; ++k) {
      if (k >= inf) result = either(result, w);
      w = states([&](unsigned s) { return reach_[s] && f[s] && has_succ(s, w, false); });
    }
    return result;
  }
  // Paths to a fair state with g at every step from inf to sup.
  Set ebg(const Set& g, int inf, int sup) const {
    Set v = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    for (int j = 0; j < sup - inf; ++j)
      v = states([&](unsigned s) { return reach_[s] && g[s] && has_succ(s, v, false); });
    for (int i = 0; i < inf; ++i)
      v = states([&](unsigned s) { return reach_[s] && has_succ(s, v, false); });
    return v;
  }
  // Universal bounded until, with AX Y: every fair successor is in Y.
  Set abu(const Set& f, const Set& g, int inf, int sup) const {
    Set y = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    auto ax = [&](const Set& z) {
      return states([&](unsigned s) {
        for (unsigned t : x_.successors(s))
          if (fair_[t] && !z[t]) return false;
        return reach_[s];
      });
    };
    auto phase = [&](int steps, const std::function<Set(const Set&)>& step) {
      for (int i = 0; i < steps; ++i) {
        Set next = step(y);
        const bool same = next == y;
        y = next;
        if (same) return;
      }
    };
    phase(sup - inf, [&](const Set& z) { return either(z, both(f, ax(z))); });
    phase(inf, [&](const Set& z) { return both(f, ax(z)); });
    return y;
  }
  // Breadth-first through fair states.
  int minu(const Set& f, const Set& g) const {
    std::vector<int> d(n_, -1);
    std::vector<unsigned> layer;
    for (unsigned s = 0; s < n_; ++s) {
      if (reach_[s] && fair_[s] && f[s] && x_.invar(s)) {
        d[s] = 0;
        layer.push_back(s);
      }
    }
    for (int k = 0; !layer.empty(); ++k) {
      for (unsigned s : layer)
        if (g[s]) return k;
      std::vector<unsigned> next;
      for (unsigned s : layer) {
        for (unsigned t : x_.successors(s)) {
          if (fair_[t] && d[t] < 0) {
            d[t] = k + 1;
            next.push_back(t);
          }
        }
      }
      layer.swap(next);
    }
    return -1;
  }
  // The longest path from an f-state through fair reachable non-g states:
  // -1 when one reaches a cycle there.
  int maxu(const Set& f, const Set& g) const {
    bool any_fair = false;
    for (bool b : fair_)
      any_fair = any_fair || b;
    auto exists = [&](const Set& p) {
      for (unsigned s = 0; s < n_; ++s)
        if (p[s] && x_.invar(s) && reach_[s] && (!any_fair || fair_[s])) return true;
      return false;
    };
    if (!exists(f) || !exists(g)) return -2;
    const Set inside =
        states([&](unsigned s) { return reach_[s] && fair_[s] && x_.invar(s) && !g[s]; });
    const std::vector<Set> plus = closure(inside);
    int longest = -1;
    for (unsigned s = 0; s < n_; ++s) {
      if (!inside[s] || !f[s]) continue;
      for (unsigned t = 0; t < n_; ++t)
        if (inside[t] && plus[t][t] && (t == s || plus[s][t])) return -1;
      longest = std::max(longest, longest_from(s, inside));
    }
    return longest + 1;
  }

  Set negate(const Set& a) const {
    return states([&](unsigned s) { return !a[s]; });
  }

private:
  template <typename Pred> Set states(Pred p) const {
    Set r(n_);
    for (unsigned s = 0; s < n_; ++s)
      r[s] = p(s);
    return r;
  }
  Set either(const Set& a, const Set& b) const {
    return states([&](unsigned s) { return a[s] || b[s]; });
  }
  Set both(const Set& a, const Set& b) const {
    return states([&](unsigned s) { return a[s] && b[s]; });
  }
  bool has_succ(unsigned s, const Set& in, bool fair_only) const {
    for (unsigned t : x_.successors(s))
      if (in[t] && (!fair_only || fair_[t])) return true;
    return false;
  }
  // plus[a][b]: b is reached from a in one step or more inside the set.
  std::vector<Set> closure(const Set& inside) const {
    std::vector<Set> plus(n_, Set(n_));
    for (unsigned a = 0; a < n_; ++a) {
      if (!inside[a]) continue;
      std::vector<unsigned> todo;
      for (unsigned t : x_.successors(a))
        if (inside[t]) todo.push_back(t);
      while (!todo.empty()) {
        const unsigned b = todo.back();
        todo.pop_back();
        if (plus[a][b]) continue;
        plus[a][b] = true;
        for (unsigned t : x_.successors(b))
          if (inside[t]) todo.push_back(t);
      }
    }
    return plus;
  }
  // The number of steps of the longest path from s inside the (acyclic) set.
  int longest_from(unsigned s, const Set& inside) const {
    int best = 0;
    for (unsigned t : x_.successors(s))
      if (inside[t]) best = std::max(best, 1 + longest_from(t, inside));
    return best;
  }

  Explicit& x_;
  unsigned n_;
  std::vector<Set> justice_;
  Set reach_, fair_;
};

class CtlFixpointTest : public BddModelTest {
protected:
  // Whether the BDD agrees with the set on every state (on the reachable
  // ones only when within_reach).
  static ::testing::AssertionResult same(Explicit& x, const Set& want, bdd_ptr got,
                                         const Set* within = nullptr) {
    for (unsigned s = 0; s < x.states(); ++s) {
      if (within != nullptr && !(*within)[s]) continue;
      if (x.holds(got, s) != want[s]) {
        return ::testing::AssertionFailure()
               << "state " << s << ": the operator says " << x.holds(got, s);
      }
    }
    return ::testing::AssertionSuccess();
  }
};

class CtlFixpointModelTest : public CtlFixpointTest, public ::testing::WithParamInterface<int> {};

TEST_P(CtlFixpointModelTest, OperatorsAgreeWithTheExplicitEvaluation) {
  const Row& row = kRows[GetParam()];
  SCOPED_TRACE(row.name);
  std::unique_ptr<ModelMachine> m = machine(row.model);
  ASSERT_NE(m, nullptr);
  BddFsm_ptr fsm = m->fsm;
  DDMgr_ptr d = m->dd;
  Explicit x(*m);
  std::vector<Set> justice;
  for (FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_justice(fsm));
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
    Set j(x.states());
    for (unsigned s = 0; s < x.states(); ++s)
      j[s] = x.holds(it->p, s);
    justice.push_back(j);
  }
  Oracle o(x, justice);
  bdd_ptr f = m->eval(expr(row.f)), g = m->eval(expr(row.g));
  Set fs(x.states()), gs(x.states());
  for (unsigned s = 0; s < x.states(); ++s) {
    fs[s] = x.holds(f, s);
    gs[s] = x.holds(g, s);
  }
  std::vector<bdd_ptr> held{f, g};
  auto check = [&](const char* what, bdd_ptr got, const Set& want, bool reach_only = false) {
    held.push_back(got);
    EXPECT_TRUE(same(x, want, got, reach_only ? &o.reach() : nullptr)) << what;
  };

  check("EX g", ex(fsm, g), o.ex(gs));
  check("EX f", ex(fsm, f), o.ex(fs));
  check("E[f U g]", eu(fsm, f, g), o.eu(fs, gs));
  check("EF g", ef(fsm, g), o.eu(Set(x.states(), true), gs));
  check("EG f", eg(fsm, f), o.eg(fs));
  bdd_ptr not_g = bdd_not(d, g);
  held.push_back(not_g);
  check("EG !g", eg(fsm, not_g), o.eg(o.negate(gs)));
  check("A[f U g]", au(fsm, f, g), o.au(fs, gs), true);
  // EG TRUE is the fair states themselves.
  bdd_ptr t = bdd_true(d), fair = BddFsm_get_fair_states(fsm), eg_true = eg(fsm, t);
  EXPECT_EQ(eg_true, fair);
  check("EG TRUE", eg_true, o.fair());
  held.insert(held.end(), {t, fair});

  for (const auto& r : kRanges) {
    const int inf = r[0], sup = r[1];
    SCOPED_TRACE(std::to_string(inf) + ".." + std::to_string(sup));
    const bool bad = sup < inf || inf < 0;
    check("EBU", ebu(fsm, f, g, inf, sup), bad ? Set(x.states()) : o.ebu(fs, gs, inf, sup));
    check("EBF", ebf(fsm, g, inf, sup),
          bad ? Set(x.states()) : o.ebu(Set(x.states(), true), gs, inf, sup));
    bdd_ptr bg = ebg(fsm, g, inf, sup);
    if (bad) {
      EXPECT_TRUE(bdd_is_true(d, bg));
      held.push_back(bg);
    } else {
      check("EBG", bg, o.ebg(gs, inf, sup));
    }
    check("ABU", abu(fsm, f, g, inf, sup), bad ? Set(x.states()) : o.abu(fs, gs, inf, sup), !bad);
  }

  EXPECT_EQ(minu(fsm, f, g), o.minu(fs, gs));
  EXPECT_EQ(maxu(fsm, f, g), o.maxu(fs, gs));
  EXPECT_EQ(minu(fsm, g, f), o.minu(gs, fs));
  EXPECT_EQ(maxu(fsm, g, f), o.maxu(gs, fs));
  for (bdd_ptr b : held)
    bdd_free(d, b);
}

INSTANTIATE_TEST_SUITE_P(SmallModels, CtlFixpointModelTest,
                         ::testing::Range(0, static_cast<int>(std::size(kRows))));

TEST_F(CtlFixpointTest, ComputeAnswersAndTheirWarnings) {
  std::unique_ptr<ModelMachine> m = machine(COUNTER);
  ASSERT_NE(m, nullptr);
  struct {
    const char* f;
    const char* g;
    int min, max;
    const char* warning; // on the error stream, or null
  } rows[] = {
      {"c = 1", "c = 4", 3, 3, nullptr},
      {"c = 2", "c < 4", 0, 0, nullptr},     // every f-state is a g-state
      {"c = 0", "c = 6", -1, -2, "final"},   // never reached
      {"c = 6", "c = 0", -1, -2, "initial"}, // no reachable f-state
      {"c = 1", "c = 1 & c = 2", -1, -2, "final"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.f) + " / " + r.g);
    bdd_ptr f = m->eval(expr(r.f)), g = m->eval(expr(r.g));
    errors_text();
    EXPECT_EQ(minu(m->fsm, f, g), r.min);
    EXPECT_EQ(maxu(m->fsm, f, g), r.max);
    const std::string warned = errors_text();
    if (r.warning == nullptr) {
      EXPECT_EQ(warned, "");
    } else {
      EXPECT_EQ(warned, std::string("Warning: in COMPUTE ") + r.warning + " state is empty\n");
    }
    bdd_free(m->dd, f);
    bdd_free(m->dd, g);
  }
}

TEST_F(CtlFixpointTest, WithoutReachableStatesOnlyTheComputeSearchesStayReachable) {
  OptsHandler_set_bool_option_value(opts, "use_reachable_states", false);
  std::unique_ptr<ModelMachine> m = machine(COUNTER);
  ASSERT_NE(m, nullptr);
  bdd_ptr zero = m->eval(expr("c = 0")), six = m->eval(expr("c = 6"));
  bdd_ptr pre = ex(m->fsm, zero);
  bdd_ptr want = m->eval(expr("c >= 5"));
  EXPECT_EQ(pre, want); // 6 and 7 are unreachable predecessors of 0
  EXPECT_EQ(minu(m->fsm, six, zero), -1);
  for (bdd_ptr b : {zero, six, pre, want})
    bdd_free(m->dd, b);
}

} // namespace
