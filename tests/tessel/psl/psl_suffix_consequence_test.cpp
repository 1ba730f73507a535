// PSL suffix implications whose consequence is a temporal property,
// {r}(f), {r} |-> f and {r} |=> f with f an until, release, before, always
// or eventually in its weak and strong forms, checked by the BDD PSL checker
// against the BDD LTL checker on the hand-written LTL of the same meaning,
// on small generated models (random_models.h) over their defines p and q
// and t := (s = 1), all over the state.
#include "../bmc/bmc_env_fixture.h"
#include "../bmc/random_models.h"

#include "tessel/core/prob/prop/Prop.h"

#include <random>
#include <string>
#include <vector>

namespace {

struct Form {
  const char* psl;
  const char* ltl;
};

// The weak until is (q U t) | G q; the consequence holds where a match of
// the SERE ends.
const Form kForms[] = {
    {"{p}(q until t)", "p -> ((q U t) | G q)"},
    {"{p}(q until! t)", "p -> (q U t)"},
    {"{p}(q until_ t)", "p -> ((q U (q & t)) | G q)"},
    {"{p}(q until!_ t)", "p -> (q U (q & t))"},
    {"{p}([q W t])", "p -> ((q U t) | G q)"},
    {"{p}([q U t])", "p -> (q U t)"},
    {"{p}([q V t])", "p -> (q V t)"},
    {"{p}(q before t)", "p -> ((!t U (q & !t)) | G !t)"},
    {"{p}(q before! t)", "p -> (!t U (q & !t))"},
    {"{p}(always q)", "p -> G q"},
    {"{p}(eventually! t)", "p -> F t"},
    {"{p}((q until t) & next t)", "p -> (((q U t) | G q) & X t)"},
    {"{p} |-> (q until t)", "p -> ((q U t) | G q)"},
    {"{p} |=> (q until t)", "p -> X ((q U t) | G q)"},
    {"{p ; q}(q until t)", "p -> X (q -> ((q U t) | G q))"},
    {"{p ; q}(t until! q)", "p -> X (q -> (t U q))"},
    {"{p : q}(t until q)", "(p & q) -> ((t U q) | G t)"},
    {"{p | q}(q until t)", "(p | q) -> ((q U t) | G q)"},
    {"{p[*2]}(q until t)", "p -> X (p -> ((q U t) | G q))"},
    {"always {p}(q until t)", "G (p -> ((q U t) | G q))"},
    {"always {p ; q}([t V p])", "G (p -> X (q -> (t V p)))"},
};

class PslSuffixConsequenceTest : public BmcEnvTest<testing::TestWithParam<int>> {
protected:
  Prop_Status run(int i, const char* cmd) {
    EXPECT_EQ(Cmd_CommandExecute(env, (std::string(cmd) + " -n " + std::to_string(i)).c_str()), 0)
        << printed();
    return Prop_get_status(prop(i));
  }
};

// A weak until (or any temporal property but a strong one) as the
// consequence of a SERE was cut to its left operand at the end of the match:
// {a}(b until c) came out false where c holds at once.
TEST_P(PslSuffixConsequenceTest, TemporalConsequencesAgreeWithTheirLtl) {
  std::mt19937 rng(0x5f1c + GetParam());
  std::vector<const char*> ltl;
  for (const Form& f : kForms)
    ltl.push_back(f.ltl);
  std::string model = bmc_models::random_model(rng, ltl, {}) + "DEFINE t := (s = 1);\n";
  for (const Form& f : kForms)
    model += std::string("PSLSPEC ") + f.psl + ";\n";
  SCOPED_TRACE(model);
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  const int n = static_cast<int>(std::size(kForms));
  ASSERT_EQ(PropDbAccessor_get_size(TesselEnv_prop_db(env)), 2 * n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(kForms[i].psl);
    ASSERT_EQ(Prop_get_type(prop(n + i)), Prop_Psl);
    const Prop_Status expected = run(i, "check_ltlspec");
    ASSERT_TRUE(expected == Prop_True || expected == Prop_False) << printed();
    EXPECT_EQ(run(n + i, "check_pslspec"), expected) << printed();
  }
  printed();
}

// The reported case: a, !b and c at the start, everything free after.
TEST_F(PslSuffixConsequenceTest, WeakUntilWhoseRightOperandHoldsAtOnce) {
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
                   "INIT a & !b & c\n"
                   "LTLSPEC a -> ((b U c) | G b)\n"
                   "PSLSPEC {a}(b until c);\n"))
      << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  EXPECT_EQ(run(0, "check_ltlspec"), Prop_True);
  EXPECT_EQ(run(1, "check_pslspec"), Prop_True) << printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, PslSuffixConsequenceTest, testing::Range(0, 16));

} // namespace
