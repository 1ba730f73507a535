// Counter identification over the module hierarchy: the shapes that make a
// counter and those that do not (with the verbose report naming why), the
// prefix, pair mode with its limits, the usage check and the big step.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/hrc/acceleration/CounterIdentifier.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A timer module with the counter's three next branches given.
std::string timer(const std::string& init, const std::string& second, const std::string& third,
                  const std::string& extra = "") {
  // init is a whole line with its newline, or empty for no init at all, while second and third are
  // only branch values. extra comes after the ASSIGN section and has to bring its own section
  // keyword. go has no assignment and so changes freely.
  return "MODULE main\nVAR go : boolean;\n    counter_t : unsigned word[8];\nASSIGN\n" + init +
         "  next(counter_t) := case !go : 0ud8_0; counter_t < 0ud8_10 : " + second +
         "; TRUE : " + third + "; esac;\n" + extra;
}
const char* const kInit = "  init(counter_t) := 0ud8_0;\n";
const std::string kTimer = timer(kInit, "counter_t + 0ud8_1", "0ud8_10");

class CounterIdentifierTest : public CaldraEnvTest {
protected:
  // The identifier goes before the environment whose hierarchy it was created over. After reset()
  // it is null, so it is not destroyed twice.
  void TearDown() override {
    if (id != nullptr) CounterIdentifier_destroy(id);
    CaldraEnvTest::TearDown();
  }
  HrcNode_ptr root() {
    return static_cast<HrcNode_ptr>(TesselEnv_get_value(env, ENV_HRC_HIERARCHY));
  }
  // Identifies over the loaded model; the verbose report.
  std::string identify(Set_t candidates = nullptr, bool pairs = false,
                       const char* prefix = nullptr) {
    if (id != nullptr) CounterIdentifier_destroy(id);
    // Each call replaces the identifier, so counters have to be fetched again with counters()
    // afterwards. id is set before the identification starts, so TearDown can still destroy it
    // when that stops with an error.
    id = CounterIdentifier_create(root(), prefix);
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::tmpfile(), std::fclose);
    CounterIdentifier_identify_counters_verbose(id, candidates, f.get(), pairs);
    std::string text;
    std::rewind(f.get());
    // c is an int so that EOF stays distinct from every character value.
    for (int c; (c = std::fgetc(f.get())) != EOF;)
      text += static_cast<char>(c);
    return text;
  }
  std::vector<Counter_ptr> counters() {
    std::vector<Counter_ptr> out;
    Set_t all = CounterIdentifier_get_all_counters(id);
    for (Set_Iterator_t i = Set_GetFirstIter(all); !Set_IsEndIter(i); i = Set_GetNextIter(i))
      out.push_back(reinterpret_cast<Counter_ptr>(Set_GetMember(all, i)));
    // Releases the set only; the counters copied into the vector are still used by the tests after
    // this.
    Set_ReleaseSet(all);
    return out;
  }
  // The shape of a pair mode candidate: the variable on the left of the CONS, its limit on the
  // right.
  node_ptr pair(const std::string& var, const std::string& limit) {
    return NodeMgr_find_node(nm(), CONS, parse(var), parse(limit));
  }

  // The counters go before the model they were found in.
  void reset() {
    CounterIdentifier_destroy(id);
    id = nullptr;
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  }

  CounterIdentifier_ptr id = nullptr;
};

TEST_F(CounterIdentifierTest, TheTimerIsOneCounterWithItsLimitEnableAndExpiry) {
  load(kTimer);
  const std::string report = identify();
  // The whole report is compared, so headings without entries count too: go is turned down by its
  // name, and nothing misses a constraint.
  EXPECT_EQ(report, "Module: Main \nNot counter because of name:\ngo\nMisses init constraint:\n"
                    "Misses next constraint:\nFound counters:\ncounter_t\n\n");
  const std::vector<Counter_ptr> cs = counters();
  ASSERT_EQ(cs.size(), 1u);
  Counter_ptr c = cs[0];
  EXPECT_EQ(Counter_get_limit_value(c), 10);
  EXPECT_EQ(Counter_get_limit_value_width(c), 8);
  // The enable is the opposite of the reset condition: the case resets on !go, so the counter is
  // enabled by go.
  EXPECT_EQ(wff(Counter_get_enabled_expression(c)), "go");
  EXPECT_EQ(wff(Counter_get_expired_expression(c)), "counter_t = 0ud8_10");
  EXPECT_EQ(wff(Counter_get_limit_value_constant(c)), "0ud8_10");
  EXPECT_EQ(Counter_get_hierarchy_node(c), root());
  EXPECT_TRUE(CounterIdentifier_is_var_counter(id, Counter_get_value_symbol(c)));
  EXPECT_EQ(CounterIdentifier_get_counters_by_value_var(id, root(), Counter_get_value_symbol(c)),
            c);
  EXPECT_FALSE(CounterIdentifier_check_counters_usage(id)) << printed();
  // With a single counter the big step takes over its limit and width, 10 and 8.
  CounterIdentifier_compute_big_step_value(id);
  EXPECT_EQ(CounterIdentifier_get_big_step_value(id), 10);
  EXPECT_EQ(CounterIdentifier_get_big_step_width(id), 8);
}

TEST_F(CounterIdentifierTest, WrongShapesAreReportedWithWhatTheyMiss) {
  // Each model departs from the timer in one point: it rests at 9 while counting to 10, steps by
  // 2, has no init, or starts from 1. The first two spoil the next constraint, the others the init
  // constraint.
  const struct {
    std::string model;
    const char* missing;
  } cases[] = {
      {timer(kInit, "counter_t + 0ud8_1", "0ud8_9"), "Misses next constraint:\ncounter_t\n"},
      {timer(kInit, "counter_t + 0ud8_2", "0ud8_10"), "Misses next constraint:\ncounter_t\n"},
      {timer("", "counter_t + 0ud8_1", "0ud8_10"), "Misses init constraint:\ncounter_t\n"},
      {timer("  init(counter_t) := 0ud8_1;\n", "counter_t + 0ud8_1", "0ud8_10"),
       "Misses init constraint:\ncounter_t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    load(c.model);
    const std::string report = identify();
    EXPECT_NE(report.find(c.missing), std::string::npos) << report;
    EXPECT_NE(report.find("Found counters:\n\n"), std::string::npos) << report;
    EXPECT_TRUE(CounterIdentifier_is_empty(id));
    CounterIdentifier_compute_big_step_value(id);
    // -1 for both value and width means that there is no counter to take them from.
    EXPECT_EQ(CounterIdentifier_get_big_step_value(id), -1);
    EXPECT_EQ(CounterIdentifier_get_big_step_width(id), -1);
    reset();
  }
}

TEST_F(CounterIdentifierTest, OnlyNamesWithThePrefixAreCandidates) {
  load("MODULE main\nVAR go : boolean; tmr_a : unsigned word[4];\nASSIGN init(tmr_a) := 0ud4_0;\n"
       "next(tmr_a) := case !go : 0ud4_0; tmr_a < 0ud4_3 : tmr_a + 0ud4_1; TRUE : 0ud4_3; esac;\n");
  // Without a prefix of its own, the identifier turns tmr_a down by name although its init and
  // next have the right shape; the same model gives a counter once "tmr" is passed.
  EXPECT_NE(identify().find("Not counter because of name:\ngo, tmr_a\n"), std::string::npos);
  EXPECT_TRUE(CounterIdentifier_is_empty(id));
  identify(nullptr, false, "tmr");
  ASSERT_EQ(counters().size(), 1u);
  EXPECT_EQ(Counter_get_limit_value(counters()[0]), 3);
}

TEST_F(CounterIdentifierTest, CountersOfSubModulesAndNamedCandidates) {
  load("MODULE tm(go)\nVAR counter_t : unsigned word[8];\nASSIGN init(counter_t) := 0ud8_0;\n"
       "next(counter_t) := case !go : 0ud8_0; counter_t < 0ud8_10 : counter_t + 0ud8_1;"
       " TRUE : 0ud8_10; esac;\n"
       "MODULE main\nVAR go : boolean; m1 : tm(go); m2 : tm(!go);\n");
  identify();
  EXPECT_EQ(counters().size(), 2u);
  // By name: only the instance named.
  Set_t names = Set_MakeSingleton(parse("m2.counter_t"));
  // A name that its module does not have is reported and skipped; the other candidates are still
  // identified.
  names = Set_AddMember(names, parse("m1.nothing"));
  identify(names);
  EXPECT_NE(printed().find("Variable m1.nothing not found in m1"), std::string::npos);
  ASSERT_EQ(counters().size(), 1u);
  EXPECT_EQ(wff(HrcNode_get_instance_name(Counter_get_hierarchy_node(counters()[0]))), "m2");
  // The enable is written in terms of the module's parameter. m2 is instantiated with !go, yet the
  // expression is go, which must be read inside m2.
  EXPECT_EQ(wff(Counter_get_enabled_expression(counters()[0])), "go");
  Set_ReleaseSet(names);
}

TEST_F(CounterIdentifierTest, PairModeTakesTheGivenLimits) {
  load(kTimer);
  // The model itself counts to 10, but the limit given in the pair, 7, is the one the counter
  // gets.
  Set_t pairs = Set_MakeSingleton(pair("counter_t", "0ud8_7"));
  pairs = Set_AddMember(pairs, pair("nothing", "0ud8_1"));
  identify(pairs, true);
  EXPECT_NE(printed().find("Candidate counter nothing not found in"), std::string::npos);
  ASSERT_EQ(counters().size(), 1u);
  Counter_ptr c = counters()[0];
  EXPECT_EQ(Counter_get_limit_value(c), 7);
  EXPECT_EQ(wff(Counter_get_limit_expression(c)), "0ud8_7");
  // The model goes on past 7 to 8, 9 and 10, so expiry is ">=" here and not the "=" of a counter
  // that stops at its limit.
  EXPECT_EQ(wff(Counter_get_expired_expression(c)), "counter_t >= 0ud8_7");
  // rfind with position 0 only tests for a prefix: the enable is a case expression here instead of
  // the plain go.
  EXPECT_EQ(wff(Counter_get_enabled_expression(c)).rfind("case", 0), 0u);
  Set_ReleaseSet(pairs);
  // An integer limit is no word constant: a fatal error.
  pairs = Set_MakeSingleton(pair("counter_t", "7"));
  EXPECT_NE(ErrorMgr_protect(TesselEnv_errors(env), [&] { identify(pairs, true); }), 0);
  EXPECT_NE(printed().find("You specified a counter with an invalid limit type"),
            std::string::npos);
  Set_ReleaseSet(pairs);
}

TEST_F(CounterIdentifierTest, UsesOtherThanTheLimitComparisonAreImproper) {
  // Comparing with the limit by = or != is proper, with the counter on either side. Another
  // constant, or a use in TRANS or in another variable's assignment, is not; the report then shows
  // the section and the constraint.
  const struct {
    std::string extra;
    const char* report; // null: proper
  } cases[] = {
      {"INVARSPEC counter_t = 0ud8_10 -> go;\n", nullptr},
      {"INVARSPEC 0ud8_10 != counter_t | go;\n", nullptr},
      {"INVARSPEC counter_t = 0ud8_5 -> go;\n",
       "Counter counter_t is used improperly and cannot be accelerated.\n"},
      {"TRANS next(counter_t) = counter_t | go;\n",
       "\nConstraint: \nTRANS\n(next(counter_t) = counter_t | go)\n\n"},
      {"VAR y : boolean;\nASSIGN next(y) := counter_t < 0ud8_3;\n",
       "\nConstraint: \nASSIGN\ny := counter_t < 0ud8_3\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    load(kTimer + c.extra);
    identify();
    // Drops what loading and identifying printed, so that a proper use can be checked to print
    // nothing at all.
    printed();
    // The function returns true when some counter is used improperly.
    EXPECT_EQ(CounterIdentifier_check_counters_usage(id), c.report != nullptr);
    const std::string out = printed();
    if (c.report != nullptr)
      EXPECT_NE(out.find(c.report), std::string::npos) << out;
    else
      EXPECT_EQ(out, "");
    reset();
  }
}

TEST_F(CounterIdentifierTest, TheFirstOfEqualLimitsSetsTheBigStepWidth) {
  load("MODULE main\nVAR go : boolean; counter_a : unsigned word[8]; counter_b : unsigned "
       "word[16];\nASSIGN init(counter_a) := 0ud8_0; init(counter_b) := 0ud16_0;\n"
       "next(counter_a) := case !go : 0ud8_0; counter_a < 0ud8_10 : counter_a + 0ud8_1; TRUE : "
       "0ud8_10; esac;\n"
       "next(counter_b) := case go : 0ud16_0; counter_b < 0ud16_10 : counter_b + 0ud16_1; TRUE "
       ": 0ud16_10; esac;\n");
  identify();
  ASSERT_EQ(counters().size(), 2u);
  CounterIdentifier_compute_big_step_value(id);
  EXPECT_EQ(CounterIdentifier_get_big_step_value(id), 10);
  // Both limits are 10, so the tie keeps the width 8 of counter_a, although counter_b has 16 bits.
  EXPECT_EQ(CounterIdentifier_get_big_step_width(id), 8);
  // The canonical next constraint of the second one negates its condition.
  EXPECT_EQ(wff(Counter_get_enabled_expression(counters()[1])), "!go");
  EXPECT_EQ(wff(Counter_get_canonical_next_constraint(counters()[1])),
            "case\ngo : 0ud16_0;\ncounter_b < 0ud16_10 : counter_b + 0ud16_1;\nTRUE : "
            "0ud16_10;\nesac");
}

} // namespace
