// The CTL fixpoint operators against an explicit evaluation on the
// enumerated states of small models, with and without justice and
// compassion conditions (a model whose fairness removes every state among
// them): EX, EU, EF, EG, AU, the bounded operators over a table of ranges,
// and the shortest and longest path lengths.
#include "../fsm/bdd_model_fixture.h"
#include "../fsm/explicit_machine.h"
#include "ctl_oracle.h"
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
using Oracle = test_support::CtlOracle;

// Builds a machine for each small model, runs the operators on its BDDs and compares the resulting
// sets state by state with the oracle's explicit ones. f, g and the fairness conditions are
// evaluated once per enumerated state, so both sides start from the same inputs. The BDDs obtained
// on the way are kept until the end of a test and then released on the model's own manager. Two
// further tests fix the path lengths with their warnings, and the treatment of unreachable states.
// They use this counter, where 6 and 7 are unreachable but still step to 0.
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

// With JUSTICE c = 7 no cycle passes through 7, so no state is fair. In the deadlock row x = 3 has
// no successor, so no path is infinite. With JUSTICE s = 0 state 1 only loops on itself and is
// unfair, so E[f U s = 1] is empty although 0 steps to 1. Under COMPASSION(x >= 2, FALSE) a cycle
// through 0, 1 and 2 is unfair, while 0 and 1 alone form a fair one.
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
    // Compassion: the loop on x = 0 meets p and never q, so a fair path
    // leaves it; EG x = 0 is empty although x = 0 is a fair state.
    {"compassion, a loop to leave",
     "MODULE main\nVAR x : 0..2;\nASSIGN init(x) := 0;\n"
     "next(x) := case x = 0 : {0, 1}; TRUE : 2; esac;\nCOMPASSION(x = 0, x = 1)\n",
     "x = 0", "x = 2"},
    {"compassion, a fair cycle inside an unfair one",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
     "next(x) := case x = 0 : {1, 3}; x = 1 : {0, 2}; x = 2 : 1; TRUE : 3; esac;\n"
     "COMPASSION(x >= 2, FALSE)\n",
     "x != 3", "x = 2"},
    {"compassion and justice, a cycle fair only through q",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
     "next(x) := case x = 0 : {1, 2}; x = 1 : {0, 1}; x = 2 : {0, 3}; TRUE : 3; esac;\n"
     "JUSTICE x != 3\nCOMPASSION(x = 1, x = 2)\n",
     "x < 2", "x = 2"},
    {"mutex, justice and compassion",
     "MODULE main\nVAR turn : boolean; p : {idle, wait, crit}; q : {idle, wait, crit};\n"
     "ASSIGN init(p) := idle; init(q) := idle; init(turn) := FALSE;\n"
     "next(p) := case p = idle : {idle, wait}; p = wait & q != crit & !turn : crit;\n"
     "  p = crit : idle; TRUE : p; esac;\n"
     "next(q) := case q = idle : {idle, wait}; q = wait & p != crit & turn : crit;\n"
     "  q = crit : idle; TRUE : q; esac;\n"
     "next(turn) := case p = crit : TRUE; q = crit : FALSE; TRUE : turn; esac;\n"
     "JUSTICE p = crit\nCOMPASSION(q = wait, q = crit)\n",
     "q != crit", "p = wait"},
    {"inputs, justice and compassion",
     "MODULE main\nIVAR i : boolean;\nVAR a : 0..3; b : boolean;\n"
     "ASSIGN init(a) := 0; next(a) := i ? (a + 1) mod 4 : a;\n"
     "INIT !b\nTRANS next(b) = (b xor i)\nINVAR !(a = 3 & b)\nJUSTICE a != 1\n"
     "COMPASSION(b, a = 3)\n",
     "!b", "a = 3"},
};

// inf, sup
const int kRanges[][2] = {{0, 0}, {0, 2}, {1, 3}, {2, 2}, {3, 5}, {2, 1}, {-1, 2}};

class CtlFixpointTest : public BddModelTest {
protected:
  // Whether the BDD agrees with the set on every state (on the reachable
  // ones only when within_reach).
  static ::testing::AssertionResult same(Explicit& x, const Set& want, bdd_ptr got,
                                         const Set* within = nullptr) {
    for (unsigned s = 0; s < x.states(); ++s) {
      // A null within compares every state; otherwise states outside the given set may differ
      // freely.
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
  // The conditions are read back from the built machine, so the oracle judges fairness by the same
  // BDDs that the machine holds.
  std::vector<Set> justice;
  for (FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_justice(fsm));
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
    Set j(x.states());
    for (unsigned s = 0; s < x.states(); ++s)
      j[s] = x.holds(it->p, s);
    justice.push_back(j);
  }
  // The two sets of a condition stay paired, because q is asked for only on cycles that meet p.
  test_support::CompassionSets compassion;
  for (FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_compassion(fsm));
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it))
    compassion.emplace_back(x.set_of(it->p), x.set_of(it->q));
  Oracle o(x, justice, compassion);
  bdd_ptr f = m->eval(expr(row.f)), g = m->eval(expr(row.g));
  Set fs(x.states()), gs(x.states());
  for (unsigned s = 0; s < x.states(); ++s) {
    fs[s] = x.holds(f, s);
    gs[s] = x.holds(g, s);
  }
  // Holds the BDDs to release at the end. check() adds a result before comparing it, and a
  // mismatch does not stop the test, so a wrong result is freed too.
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
  // The oracle computes AU as the complement of two sets that contain reachable states only, so it
  // answers true on every unreachable state. Hence the comparison stays within reach.
  check("A[f U g]", au(fsm, f, g), o.au(fs, gs), true);
  // EG TRUE is the fair states themselves.
  bdd_ptr t = bdd_true(d), fair = BddFsm_get_fair_states(fsm), eg_true = eg(fsm, t);
  // Compares pointers, not states: in one manager equal functions share one BDD.
  EXPECT_EQ(eg_true, fair);
  check("EG TRUE", eg_true, o.fair());
  // eg_true went into held through check(); adding it here again would free it twice.
  held.insert(held.end(), {t, fair});

  for (const auto& r : kRanges) {
    const int inf = r[0], sup = r[1];
    SCOPED_TRACE(std::to_string(inf) + ".." + std::to_string(sup));
    // Covers 2..1 and -1..2. For these the until operators and EBF must give the empty set, and
    // EBG the constant true.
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
    // A valid range is compared on the reachable states; a bad one must give the empty set on all
    // states.
    check("ABU", abu(fsm, f, g, inf, sup), bad ? Set(x.states()) : o.abu(fs, gs, inf, sup), !bad);
  }

  // In the first row (c < 4, c = 4) the shortest path is the step from 3 to 4, so 1, and the
  // longest runs from 0 to 4, so 4. With f and g swapped both are 2: from 4 over 5 to 0.
  EXPECT_EQ(minu(fsm, f, g), o.minu(fs, gs));
  EXPECT_EQ(maxu(fsm, f, g), o.maxu(fs, gs));
  EXPECT_EQ(minu(fsm, g, f), o.minu(gs, fs));
  EXPECT_EQ(maxu(fsm, g, f), o.maxu(gs, fs));
  for (bdd_ptr b : held)
    bdd_free(d, b);
}

// The range follows the size of kRows, so an added row is run without a change here.
INSTANTIATE_TEST_SUITE_P(SmallModels, CtlFixpointModelTest,
                         ::testing::Range(0, static_cast<int>(std::size(kRows))));

TEST_F(CtlFixpointTest, ComputeAnswersAndTheirWarnings) {
  std::unique_ptr<ModelMachine> m = machine(COUNTER);
  ASSERT_NE(m, nullptr);
  // Without a path minu gives -1, and maxu gives -2 when no f-state or no g-state can be reached.
  // The counter has a single path, so from 1 to 4 both lengths are 3.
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
    // Drops text left from before, so that warned holds only what the two searches print.
    errors_text();
    EXPECT_EQ(minu(m->fsm, f, g), r.min);
    EXPECT_EQ(maxu(m->fsm, f, g), r.max);
    const std::string warned = errors_text();
    if (r.warning == nullptr) {
      EXPECT_EQ(warned, "");
    } else {
      // An exact match over both calls: minu and maxu together must print the warning once, not
      // once each.
      EXPECT_EQ(warned, std::string("Warning: in COMPUTE ") + r.warning + " state is empty\n");
    }
    bdd_free(m->dd, f);
    bdd_free(m->dd, g);
  }
}

TEST_F(CtlFixpointTest, WithoutReachableStatesOnlyTheComputeSearchesStayReachable) {
  // Set before the machine is built, so that the construction and the operators both run with it.
  OptsHandler_set_bool_option_value(opts, "use_reachable_states", false);
  std::unique_ptr<ModelMachine> m = machine(COUNTER);
  ASSERT_NE(m, nullptr);
  bdd_ptr zero = m->eval(expr("c = 0")), six = m->eval(expr("c = 6"));
  bdd_ptr pre = ex(m->fsm, zero);
  bdd_ptr want = m->eval(expr("c >= 5"));
  EXPECT_EQ(pre, want); // 6 and 7 are unreachable predecessors of 0
  // State 6 steps to 0 at once, yet it is unreachable, so the search has no state to start from.
  EXPECT_EQ(minu(m->fsm, six, zero), -1);
  for (bdd_ptr b : {zero, six, pre, want})
    bdd_free(m->dd, b);
}

} // namespace
