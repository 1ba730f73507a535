// BMC against BDD checking: on a table of small generated models (a state
// variable over a few values, sometimes a free Boolean variable and an
// input, nondeterministic transitions), each LTL property and invariant is
// checked by the BDD checkers and by BMC with bounds 0-10.
//
// The models have at most 5 states and every state has a successor for
// every input, so every finite path extends to an infinite one. A witness of
// a negated property below (at most two nested temporal operators) is then a
// lasso of at most 10 states, so BMC with bounds 0-10 is complete here: it
// finds a counterexample exactly when the BDD checker says false. Temporal
// induction with bound 10 is complete for invariants of such models (no
// loop-free path is longer than 5 states), so its verdict is the BDD one.
#include "bmc_env_fixture.h"

#include <random>
#include <string>
#include <vector>

namespace {

// Future and past LTL properties over the defines p and q.
const char* const kLtl[] = {
    "G p",   "F p",          "G F p", "F G p",        "p U q",        "G (p -> X q)",
    "X X p", "G (p -> F q)", "p V q", "F (p & X !q)", "G (q -> O p)", "F (p & Y q)",
};
// Invariants over the defines p and q.
const char* const kInvar[] = {"p", "p | q", "!(p & q)", "p -> q"};

std::string set_text(const std::vector<int>& states, bool with_b, std::mt19937& rng) {
  std::string r;
  for (int s : states) {
    std::string c = "s = " + std::to_string(s);
    if (with_b && rng() % 3 == 0) c += rng() % 2 == 0 ? " & b" : " & !b";
    r += (r.empty() ? "" : " | ") + ("(" + c + ")");
  }
  return r.empty() ? "FALSE" : r;
}

std::vector<int> random_subset(int n, std::mt19937& rng, bool nonempty) {
  std::vector<int> r;
  for (int s = 0; s < n; ++s)
    if (rng() % 2 == 0) r.push_back(s);
  if (nonempty && r.empty()) r.push_back(static_cast<int>(rng() % n));
  return r;
}

// A model with n values of s (2-5; 2 when the free variable b is present,
// so at most 5 states), each state with an unconditional successor and up
// to two more guarded by the input.
std::string random_model(std::mt19937& rng) {
  const bool with_b = rng() % 3 == 0;
  const bool with_input = rng() % 2 == 0;
  const int n = with_b ? 2 : 2 + static_cast<int>(rng() % 4);
  std::string m = "MODULE main\nVAR s : 0.." + std::to_string(n - 1) + ";\n";
  if (with_b) m += "VAR b : boolean;\n";
  if (with_input) m += "IVAR i : boolean;\n";
  m += "DEFINE p := " + set_text(random_subset(n, rng, false), with_b, rng) + ";\n";
  m += "DEFINE q := " + set_text(random_subset(n, rng, false), with_b, rng) + ";\n";
  m += "INIT " + set_text(random_subset(n, rng, true), false, rng) + "\nTRANS\n";
  std::string t;
  for (int s = 0; s < n; ++s) {
    const int extra = static_cast<int>(rng() % 3);
    for (int e = 0; e <= extra; ++e) {
      std::string c = "(s = " + std::to_string(s);
      if (e > 0 && with_input) c += rng() % 2 == 0 ? " & i" : " & !i";
      c += " & next(s) = " + std::to_string(rng() % n) + ")";
      t += (t.empty() ? "  " : "  | ") + c + "\n";
    }
  }
  m += t;
  for (const char* f : kLtl)
    m += std::string("LTLSPEC ") + f + "\n";
  for (const char* f : kInvar)
    m += std::string("INVARSPEC ") + f + "\n";
  return m;
}

class BmcVsBddTest : public BmcEnvTest<testing::TestWithParam<int>> {
protected:
  // Runs the command on a property made unchecked again; its status after.
  Prop_Status run(int i, const std::string& cmd) {
    Prop_set_status(prop(i), Prop_Unchecked);
    EXPECT_EQ(Cmd_CommandExecute(env, (cmd + " -n " + std::to_string(i)).c_str()), 0) << cmd;
    return Prop_get_status(prop(i));
  }
};

TEST_P(BmcVsBddTest, VerdictsAgree) {
  std::mt19937 rng(0x5eed + GetParam());
  const std::string model = random_model(rng);
  SCOPED_TRACE(model);
  // The BDD model first, then the Boolean model and BMC on top of it.
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  const int n_ltl = static_cast<int>(std::size(kLtl));
  for (int i = 0; i < n_ltl; ++i) {
    SCOPED_TRACE(kLtl[i]);
    const Prop_Status bdd = run(i, "check_ltlspec");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    const Prop_Status bmc = run(i, "check_ltlspec_bmc -k 10");
    // A counterexample within the bound exactly when BDD checking says false.
    EXPECT_EQ(bmc == Prop_False, bdd == Prop_False) << printed();
  }
  for (int i = 0; i < static_cast<int>(std::size(kInvar)); ++i) {
    SCOPED_TRACE(kInvar[i]);
    const Prop_Status bdd = run(n_ltl + i, "check_invar");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    EXPECT_EQ(run(n_ltl + i, "check_invar_bmc -a een-sorensson -k 10"), bdd) << printed();
  }
  printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, BmcVsBddTest, testing::Range(0, 36));

} // namespace
