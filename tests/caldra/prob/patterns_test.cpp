// Property patterns: the LTL formula each template compiles to, the
// reports and the unchanged database when a pattern cannot compile, a
// second compile_patterns adding nothing, and, on generated deterministic
// models, the BDD verdict of every compiled pattern against an evaluation
// of the template's meaning on the model's lassos.
#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/prob/patterns/PropPatDbAccessor.h"
#include "caldra/core/prob/patterns/PropPattern.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/shell/cmd/cmd.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const char kHeader[] = "MODULE main\n"
                       "VAR p : boolean; s : boolean; d : boolean; e : boolean; i : 0..3;\n";

class PatternsTest : public CaldraEnvTest {
protected:
  void SetUp() override {
    extended_commands = true;
    CaldraEnvTest::SetUp();
  }
  int command(const std::string& text) { return Cmd_CommandExecute(env, text.c_str()); }
  PropDbAccessor_ptr props() { return TesselEnv_prop_db(env); }
  // The model of the header and one DEFINE_PROPERTY section per pattern.
  static std::string model_of(const std::vector<std::string>& patterns) {
    std::string model(kHeader);
    for (std::size_t k = 0; k < patterns.size(); ++k)
      model += "DEFINE_PROPERTY q" + std::to_string(k) + " := " + patterns[k] + ";\n";
    return model;
  }
  // The compiled formula of the property at the index, without its context.
  std::string formula(int index) {
    node_ptr e = Prop_get_expr(PropDbAccessor_get_prop_at_index(props(), index));
    return wff(node_get_type(e) == CONTEXT ? cdr(e) : e);
  }
};

TEST_F(PatternsTest, EachTemplateCompilesToItsFormula) {
  const struct {
    const char* pattern;
    const char* formula; // in the model language
  } cases[] = {
      {"INITIALLY_HOLDS(p, 0, 0)", "p"},
      {"INITIALLY_HOLDS(p, 0, 2)", "p & X (p & X p)"},
      {"INITIALLY_OCCURS(p, 2, 3)", "X X (p | X p)"},
      {"INITIALLY_HOLDS(p, 3, 1)", "X X X p"},
      {"INITIALLY_HOLDS_AFTER(p, s, 1, 2)", "s -> X (p & X p)"},
      {"INITIALLY_OCCURS_AFTER(p, s, 0, 1)", "s -> (p | X p)"},
      {"ALWAYS_HOLDS_AFTER(p, s, 1, 2)", "G (s -> X (p & X p))"},
      {"ALWAYS_OCCURS_AFTER(p, s, 0, 2)", "G (s -> (p | X (p | X p)))"},
      {"ALWAYS_HOLDS_AFTER(p, s, DELAY_EVENT(d, 2), DELAY_EVENT(e, 2))",
       "G (s -> ((!d U (d & X X (p & ((p U (e & (p & X p))) | G p)))) | G !d))"},
      {"ALWAYS_HOLDS_AFTER(p, s, DELAY_EVENT(d, 3), DELAY_EVENT(e, 1))",
       "G (s -> ((!d U (d & X X X (p & ((p U (e & p)) | G p)))) | G !d))"},
      {"ALWAYS_HOLDS_AFTER(p, s, d, e)",
       "G (s -> ((!d U (d & (p & (((p & !e) U e) | G (p & !e))))) | G !d))"},
      {"ALWAYS_OCCURS_AFTER(p, s, d, e)",
       "G (s -> ((!d U (d & (p | (((!p & !e) U e) | G (!p & !e))))) | G !d))"},
  };
  std::vector<std::string> patterns;
  for (const auto& c : cases)
    patterns.push_back(c.pattern);
  ASSERT_EQ(run(model_of(patterns), "flatten_hierarchy; compile_patterns"), 0) << printed();
  ASSERT_EQ(PropDbAccessor_get_size(props()), static_cast<int>(std::size(cases)));
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(formula(static_cast<int>(k)), wff(parse(cases[k].formula))) << cases[k].pattern;
}

TEST_F(PatternsTest, OneDelayedEventAndOnePlainEventTakeTheEventForm) {
  ASSERT_EQ(run(model_of({"ALWAYS_HOLDS_AFTER(p, s, DELAY_EVENT(d, 1), e)"}),
                "flatten_hierarchy; compile_patterns"),
            0)
      << printed();
  const std::string f = formula(0);
  EXPECT_EQ(f.find(" G (s -> ((!DELAY_EVENT (d ,1) U (DELAY_EVENT (d ,1) & (p & (((p & !e) U e)"),
            0u)
      << f;
}

TEST_F(PatternsTest, PatternsThatCannotCompileChangeNothing) {
  const struct {
    const char* pattern;
    const char* report;
  } cases[] = {
      {"INITIALLY_HOLDS(i, 0, 2)", "illegal operand types of: INITIALLY_HOLDS\" : "},
      {"ALWAYS_HOLDS_AFTER(p, s, i, 3)", "Pattern \"ALWAYS_HOLDS_AFTER(p, s, i, 3)\" is not well "
                                         "typed.\n"},
      {"ALWAYS_OCCURS_AFTER(p, s, DELAY_EVENT(d, 1), DELAY_EVENT(e, 2))",
       "\nALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet supported\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    if (&c != cases) {
      ASSERT_EQ(command("reset"), 0);
    }
    ASSERT_EQ(run(model_of({"INITIALLY_HOLDS(p, 0, 1)", c.pattern})), 0) << printed();
    PropDbAccessor_ptr before = props();
    const int size = PropDbAccessor_get_size(before);
    EXPECT_EQ(command("compile_patterns"), 1);
    const std::string out = printed();
    EXPECT_NE(out.find(c.report), std::string::npos) << out;
    EXPECT_EQ(props(), before);
    EXPECT_EQ(PropDbAccessor_get_size(props()), size);
    EXPECT_EQ(ProblemDb_count_problems(ProblemDbAccessor_get_db(before), ~std::uint64_t{0}), size);
  }
}

TEST_F(PatternsTest, IllTypedPatternsAreListedThenSummarised) {
  ASSERT_EQ(run(model_of({"INITIALLY_HOLDS(i, 0, 2)", "INITIALLY_OCCURS(i = 1, 0, 2)"})), 0)
      << printed();
  printed();
  EXPECT_EQ(command("compile_patterns"), 1);
  const std::string out = printed();
  EXPECT_NE(out.find("Pattern \"INITIALLY_HOLDS(i, 0, 2)\" is not well typed.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\" is not well typed.\nFailing to compile the property patterns.\n"),
            std::string::npos)
      << out;
}

TEST_F(PatternsTest, ASecondRunAddsNoSecondCopy) {
  ASSERT_EQ(run(model_of({"INITIALLY_HOLDS(p, 0, 1)", "ALWAYS_HOLDS_AFTER(p, s, 0, 1)"}),
                "flatten_hierarchy; compile_patterns; compile_patterns"),
            0)
      << printed();
  auto* dba = dynamic_cast<PropPatDbAccessor_ptr>(props());
  ASSERT_NE(dba, nullptr);
  EXPECT_EQ(PropPatDbAccessor_count_patterns(dba), 2);
}

TEST_F(PatternsTest, AModelWithoutPatternsGetsAnEmptyPatternDatabase) {
  ASSERT_EQ(run(std::string(kHeader) + "LTLSPEC G p\n", "flatten_hierarchy; compile_patterns"), 0)
      << printed();
  auto* dba = dynamic_cast<PropPatDbAccessor_ptr>(props());
  ASSERT_NE(dba, nullptr);
  EXPECT_EQ(PropPatDbAccessor_count_patterns(dba), 0);
  EXPECT_EQ(PropDbAccessor_get_size(dba), 1) << "the ordinary property stays visible";
  EXPECT_FALSE(
      PropPatDbAccessor_property_is_pattern(dba, PropDbAccessor_get_prop_at_index(dba, 0)));
}

// ---- Verdicts on generated models -------------------------------------------

// A deterministic model over st : 0..n-1 with one or two initial states and
// the four atoms as sets of states; its runs are lassos.
struct Lassos {
  int n = 0;
  std::vector<int> next;
  std::vector<int> init;
  std::vector<std::vector<bool>> atoms; // p, s, d, e

  std::string text() const {
    std::string m = "MODULE main\nVAR st : 0.." + std::to_string(n - 1) + ";\n";
    m += "ASSIGN init(st) := {";
    for (std::size_t k = 0; k < init.size(); ++k)
      m += (k > 0 ? ", " : "") + std::to_string(init[k]);
    m += "};\nnext(st) := case\n";
    for (int q = 0; q < n; ++q)
      m += "  st = " + std::to_string(q) + " : " + std::to_string(next[q]) + ";\n";
    m += "esac;\nDEFINE\n";
    const char* names[] = {"p", "s", "d", "e"};
    for (int a = 0; a < 4; ++a) {
      std::string set;
      for (int q = 0; q < n; ++q)
        if (atoms[a][q]) set += (set.empty() ? "" : ", ") + std::to_string(q);
      m += std::string("  ") + names[a] + " := " + (set.empty() ? "FALSE" : "st in {" + set + "}") +
           ";\n";
    }
    return m;
  }
};

Lassos random_lassos(std::mt19937& rng) {
  Lassos l;
  l.n = 2 + static_cast<int>(rng() % 5);
  for (int q = 0; q < l.n; ++q)
    l.next.push_back(static_cast<int>(rng() % l.n));
  l.init.push_back(static_cast<int>(rng() % l.n));
  if (rng() % 2 == 0 && l.init[0] + 1 < l.n) l.init.push_back(l.init[0] + 1);
  l.atoms.assign(4, std::vector<bool>(l.n));
  for (auto& atom : l.atoms)
    for (int q = 0; q < l.n; ++q)
      atom[q] = rng() % 2 == 0;
  return l;
}

// The meaning of the templates on one run, read position by position. Each
// run repeats with a period and a prefix below n, so positions below n
// stand for every position, and a look-ahead of 3n reaches every state
// still to come.
class LassoRun {
public:
  LassoRun(const Lassos& l, int start) : l_(l) {
    for (int q = start, k = 0; k < 8 * l.n + 16; ++k, q = l.next[q])
      states_.push_back(q);
  }
  bool at(int atom, int i) const { return l_.atoms[atom][states_[i]]; }
  bool always_from(int atom, int i) const {
    for (int j = i; j < i + 3 * l_.n; ++j)
      if (!at(atom, j)) return false;
    return true;
  }
  // The first position from i where the atom holds, or -1.
  int first(int atom, int i) const {
    for (int j = i; j < i + 3 * l_.n; ++j)
      if (at(atom, j)) return j;
    return -1;
  }
  // P at every (or some) step of the window l..u from i; at step l alone when
  // u <= l.
  bool window(bool every, int i, int lo, int hi) const {
    if (hi <= lo) return at(P, i + lo);
    for (int j = i + lo; j <= i + hi; ++j)
      if (at(P, j) != every) return !every;
    return every;
  }
  bool for_each_trigger(const std::function<bool(int)>& body) const {
    for (int i = 0; i < l_.n; ++i)
      if (at(S, i) && !body(i)) return false;
    return true;
  }
  static constexpr int P = 0, S = 1, D = 2, E = 3;

private:
  const Lassos& l_;
  std::vector<int> states_;
};

struct Template {
  std::string text;
  std::function<bool(const LassoRun&)> holds;
};

std::vector<Template> templates(std::mt19937& rng) {
  auto bound = [&] { return static_cast<int>(rng() % 4); };
  const int l1 = bound(), u1 = bound(), l2 = bound(), u2 = bound(), l3 = bound(), u3 = bound();
  const int nd = 1 + static_cast<int>(rng() % 3), ne = static_cast<int>(rng() % 3);
  auto args = [](int a, int b) { return std::to_string(a) + ", " + std::to_string(b) + ")"; };
  constexpr int P = LassoRun::P, D = LassoRun::D, E = LassoRun::E;
  return {
      {"INITIALLY_HOLDS(p, " + args(l1, u1),
       [=](const LassoRun& r) { return r.window(true, 0, l1, u1); }},
      {"INITIALLY_OCCURS(p, " + args(l2, u2),
       [=](const LassoRun& r) { return r.window(false, 0, l2, u2); }},
      {"INITIALLY_HOLDS_AFTER(p, s, " + args(l3, u3),
       [=](const LassoRun& r) { return !r.at(LassoRun::S, 0) || r.window(true, 0, l3, u3); }},
      {"INITIALLY_OCCURS_AFTER(p, s, " + args(l1, u2),
       [=](const LassoRun& r) { return !r.at(LassoRun::S, 0) || r.window(false, 0, l1, u2); }},
      {"ALWAYS_HOLDS_AFTER(p, s, " + args(l2, u3),
       [=](const LassoRun& r) {
         return r.for_each_trigger([&](int i) { return r.window(true, i, l2, u3); });
       }},
      {"ALWAYS_OCCURS_AFTER(p, s, " + args(l3, u1),
       [=](const LassoRun& r) {
         return r.for_each_trigger([&](int i) { return r.window(false, i, l3, u1); });
       }},
      // From the first d after the trigger, p up to the next e (or for ever).
      {"ALWAYS_HOLDS_AFTER(p, s, d, e)",
       [=](const LassoRun& r) {
         return r.for_each_trigger([&](int i) {
           const int j = r.first(D, i);
           if (j < 0) return true;
           const int k = r.first(E, j);
           if (k < 0) return r.always_from(P, j);
           for (int m = j; m < std::max(k, j + 1); ++m)
             if (!r.at(P, m)) return false;
           return true;
         });
       }},
      // At the first d after the trigger p, or else no p before the next e
      // (and none at all when no e comes).
      {"ALWAYS_OCCURS_AFTER(p, s, d, e)",
       [=](const LassoRun& r) {
         return r.for_each_trigger([&](int i) {
           const int j = r.first(D, i);
           if (j < 0 || r.at(P, j)) return true;
           const int k = r.first(E, j);
           const int stop = k < 0 ? j + 3 * 8 : k;
           for (int m = j; m < stop; ++m)
             if (r.at(P, m)) return false;
           return true;
         });
       }},
      // nd steps after the first d, p holds until an e from which p holds
      // for ne - nd + 1 more steps (or at the e alone when ne < nd), or p
      // holds for ever.
      {"ALWAYS_HOLDS_AFTER(p, s, DELAY_EVENT(d, " + std::to_string(nd) + "), DELAY_EVENT(e, " +
           std::to_string(ne) + "))",
       [=](const LassoRun& r) {
         return r.for_each_trigger([&](int i) {
           const int j = r.first(D, i);
           if (j < 0) return true;
           const int m = j + nd;
           if (r.always_from(P, m)) return true;
           const int extra = ne < nd ? 0 : ne - nd + 1;
           for (int k = m; r.at(P, k); ++k) {
             if (!r.at(E, k)) continue;
             bool w = true;
             for (int t = k; t <= k + extra; ++t)
               w = w && r.at(P, t);
             if (w) return true;
           }
           return false;
         });
       }},
  };
}

TEST_F(PatternsTest, BddVerdictsMatchTheTemplatesOnGeneratedModels) {
  std::mt19937 rng(20261229);
  int checked = 0;
  int held = 0;
  for (int round = 0; round < 40; ++round) {
    TearDown();
    SetUp();
    const Lassos lassos = random_lassos(rng);
    const std::vector<Template> ts = templates(rng);
    std::string model = lassos.text();
    for (std::size_t k = 0; k < ts.size(); ++k)
      model += "DEFINE_PROPERTY q" + std::to_string(k) + " := " + ts[k].text + ";\n";
    ASSERT_EQ(run(model, "go; compile_patterns; check_ltlspec"), 0) << model << printed();
    for (std::size_t k = 0; k < ts.size(); ++k) {
      bool expected = true;
      for (int start : lassos.init)
        expected = expected && ts[k].holds(LassoRun(lassos, start));
      Prop_ptr p = PropDbAccessor_get_prop_at_index(props(), static_cast<int>(k));
      EXPECT_EQ(Prop_get_status(p), expected ? Prop_True : Prop_False) << ts[k].text << "\n"
                                                                       << model;
      ++checked;
      held += expected ? 1 : 0;
    }
  }
  EXPECT_EQ(checked, 40 * 9);
  // Both verdicts are well represented.
  EXPECT_GT(held, checked / 5);
  EXPECT_LT(held, checked - checked / 5);
}

} // namespace
