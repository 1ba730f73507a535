// The KLTL problem database after go_qrx: the listing of show_kltl_problems,
// its selections and their errors, the semantic checks of the problems, the
// population flag of the problem databases, and the views' visibility
// rules.
#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/kltl/KltlProblem.h"
#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/prob/patterns/PropPatDbAccessor.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The tests feed small models with KLTL sections to shell commands and check exit status, printed
// text and the contents of the problem database. with() joins this header and the sections into
// one model, run() loads it and executes commands, and kltl() and db() reach the KLTL view and the
// database below it. Output gathers until printed() takes it, so a test empties it before an exact
// comparison. Flattening alone leaves the database unpopulated; go_qrx or a direct population call
// fills it.
const char kHeader[] = "MODULE main\n"
                       "VAR x : boolean; y : boolean; i : 0..3;\n"
                       "ASSIGN init(x) := FALSE; next(x) := !x;\n";

const char kTwoProblems[] =
    "KLTLPROBLEM p1 := { RECALL 2; AGENT a := x; AGENT b := x, y; SPEC G K[a] x; }\n"
    "KLTLPROBLEM p2 := { RECALL -1; AGENT a := y; SPEC F K[a] (x | y); }\n";

// The listing is compared byte for byte, including the two spaces after SPEC, the space after "};"
// and the blank line behind each problem. It is a normalized form: the input K[a] x comes out as
// K[a]x.
const char kListing[] = "There are 2 KLTL problems:\n"
                        "000: KLTLPROBLEM p1 := {\n"
                        "RECALL 2;\n"
                        "AGENT a := x;\n"
                        "AGENT b := x, y;\n"
                        "SPEC  G K[a]x;\n"
                        "}; \n"
                        "\n"
                        "001: KLTLPROBLEM p2 := {\n"
                        "RECALL -1;\n"
                        "AGENT a := y;\n"
                        "SPEC  F K[a](x | y);\n"
                        "}; \n"
                        "\n";

class KltlProblemsTest : public CaldraEnvTest {
protected:
  void SetUp() override {
    // The flag is set first so that it is already in force when the base SetUp() runs.
    extended_commands = true;
    CaldraEnvTest::SetUp();
  }
  int command(const std::string& text) { return Cmd_CommandExecute(env, text.c_str()); }
  // The accessor is looked up on each call instead of being kept, because quitting the package
  // clears the entry and a later init stores one again.
  KltlProbDbAccessor_ptr kltl() {
    return static_cast<KltlProbDbAccessor_ptr>(TesselEnv_get_value(env, KLTL_PROBLEM_DBA));
  }
  // This is the same database that the property view works on: an index added here is also valid
  // through TesselEnv_prop_db().
  ProblemDb_ptr db() { return ProblemDbAccessor_get_db(kltl()); }
  // The model of the header and the given sections.
  static std::string with(const char* sections) {
    std::string model(kHeader);
    model.append(sections);
    model.append("\n");
    return model;
  }
};

TEST_F(KltlProblemsTest, GoQrxFillsTheDatabaseAndTheListingShowsEveryProblem) {
  ASSERT_EQ(run(with(kTwoProblems), "go_qrx"), 0) << printed();
  EXPECT_TRUE(CaldraProbPkg_has_populated_databases(env));
  printed();
  EXPECT_EQ(command("show_kltl_problems"), 0);
  EXPECT_EQ(printed(), kListing);
  EXPECT_EQ(command("show_kltl_problems -n 1"), 0);
  // A single selected problem keeps its database index, 001, and is printed without the count
  // line.
  EXPECT_EQ(printed(), "001: KLTLPROBLEM p2 := {\nRECALL -1;\nAGENT a := y;\n"
                       "SPEC  F K[a](x | y);\n}; \n\n");
  EXPECT_EQ(command("show_kltl_problems -P p1"), 0);
  // A result of 0 from rfind() with start position 0 means that the output begins with this text.
  EXPECT_EQ(printed().rfind("000: KLTLPROBLEM p1 := {\n", 0), 0u);
}

TEST_F(KltlProblemsTest, ModelWithoutProblemsAndCommandBeforeAnyGo) {
  ASSERT_EQ(run(kHeader, ""), 0) << printed();
  // A database that was never built is an error with status 1, whereas after go_qrx an empty one
  // is a normal result with status 0 and its own text.
  EXPECT_EQ(command("show_kltl_problems"), 1);
  EXPECT_EQ(printed(), "Error: problem database not yet built. Use go_qrx\n");
  ASSERT_EQ(command("go_qrx"), 0) << printed();
  printed();
  EXPECT_EQ(command("show_kltl_problems"), 0);
  EXPECT_EQ(printed(), "There are no KLTL problems\n");
}

TEST_F(KltlProblemsTest, SelectionErrorsPrintTheirTexts) {
  const char usage[] = "usage: show_kltl_problems [-h] [[-n prob_no] | [-P prob_name ]]\n"
                       "  -h           Prints the command usage\n"
                       "  -n prob_no   Prints only problem prob_no\n"
                       "  -P prob_name Prints only problem named \"prob_name\"\n";
  // Both 7 and -1 parse as integers but lie outside the valid indices 0 and 1, so they get a
  // different message from x. Combining or repeating selections gives the usage text, as do -h and
  // a stray argument. The status is 1 throughout, even for -h.
  const struct {
    const char* args;
    std::string expected;
  } cases[] = {
      {"-n x", "Error: problem index \"x\" is not a valid value (must be integer).\n"},
      {"-n 7", "Error: there is no valid problem at given index \"7\"\n"},
      {"-n -1", "Error: there is no valid problem at given index \"-1\"\n"},
      {"-P zz", "Error: There is no problem named \"zz\"\n"},
      {"-P \"a[\"", "Parsing error: expected a valid name.\n"},
      {"-n 0 -P p1", usage},
      {"-n 0 -n 1", usage},
      {"-h", usage},
      {"extra", usage},
  };
  ASSERT_EQ(run(with(kTwoProblems), "go_qrx"), 0) << printed();
  printed();
  for (const auto& c : cases) {
    EXPECT_EQ(command(std::string("show_kltl_problems ") + c.args), 1) << c.args;
    const std::string out = printed();
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.args << "\n" << out;
  }
}

// The selection is resolved before the command looks at whether the database was built. Index 0
// and name p1, both valid after go_qrx, are therefore reported as unknown here, not as a missing
// build.
TEST_F(KltlProblemsTest, SelectionErrorsComeBeforeTheUnbuiltDatabase) {
  ASSERT_EQ(run(with(kTwoProblems), "flatten_hierarchy"), 0) << printed();
  printed();
  EXPECT_EQ(command("show_kltl_problems -n 0"), 1);
  EXPECT_EQ(printed(), "Error: there is no valid problem at given index \"0\"\n");
  EXPECT_EQ(command("show_kltl_problems -P p1"), 1);
  EXPECT_EQ(printed(), "Error: There is no problem named \"p1\"\n");
}

struct SemanticCase {
  const char* problem;
  const char* message; // null: the problem is accepted
};

class KltlSemanticsTest : public KltlProblemsTest,
                          public ::testing::WithParamInterface<SemanticCase> {};

// Each row is a model with a single problem. Acceptance must leave exactly that one in the
// database; a refusal must fail the command, leave the database empty and keep the populated flag
// down.
TEST_P(KltlSemanticsTest, SemanticChecksStopThePopulation) {
  const SemanticCase& c = GetParam();
  const int status = run(with(c.problem), "go_qrx");
  const std::string out = printed();
  if (c.message == nullptr) {
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(ProblemDbAccessor_count_problems(kltl()), 1);
  } else {
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_FALSE(CaldraProbPkg_has_populated_databases(env));
    EXPECT_EQ(ProblemDbAccessor_count_problems(kltl()), 0);
  }
}

// Recall -1 is the lowest value accepted and -2 the first one refused. The unknown agent b is
// reported directly under G, but the row that has it inside a case expression is accepted. The row
// with recall -5 breaks two rules and expects the duplicate-agent message. In the last row i
// ranges over 0..3, so it is no Boolean operand for K.
INSTANTIATE_TEST_SUITE_P(
    Problems, KltlSemanticsTest,
    ::testing::Values(
        SemanticCase{"KLTLPROBLEM p := { RECALL -1; AGENT a := x; SPEC G K[a] x; }", nullptr},
        SemanticCase{"KLTLPROBLEM p := { RECALL -2; AGENT a := x; SPEC G K[a] x; }",
                     "ERROR: In KLTL problem 'p': recall must be >= -1."},
        SemanticCase{"KLTLPROBLEM p := { RECALL 1; AGENT a := x; SPEC G K[b] x; }",
                     "ERROR: In KLTL problem 'p': unknown agent b.\n"},
        SemanticCase{"KLTLPROBLEM p := { RECALL 1; AGENT a := x; "
                     "SPEC G (case x : K[b] y; TRUE : y; esac); }",
                     nullptr},
        SemanticCase{"KLTLPROBLEM p := { RECALL -5; AGENT a := x; AGENT a := y; SPEC G K[a] x; }",
                     "ERROR: In KLTL problem 'p': duplicate agent name."},
        SemanticCase{"KLTLPROBLEM p := { RECALL 1; AGENT a := x; SPEC G K[a] i; }",
                     "ERROR: In KLTL problem 'p': property is not well formed."}));

TEST_F(KltlProblemsTest, DuplicateNameIsReportedWithItsLine) {
  const std::string model = with("KLTLPROBLEM p := { RECALL 1; AGENT a := x; SPEC G K[a] x; }\n"
                                 "KLTLPROBLEM p := { RECALL 2; AGENT a := y; SPEC G K[a] y; }");
  EXPECT_NE(run(model, "go_qrx"), 0);
  EXPECT_NE(printed().find("ERROR: In KLTL problem 'p' at line 5: name must be unique\n"),
            std::string::npos);
  // A failed population is not rolled back: what was added before the error remains, although the
  // flag stays false.
  EXPECT_EQ(ProblemDbAccessor_count_problems(kltl()), 1) << "the first problem stays";
  EXPECT_FALSE(CaldraProbPkg_has_populated_databases(env));
}

TEST_F(KltlProblemsTest, ALaterPopulationRunsBothStepsAgain) {
  // The parameter-synthesis step fails on this model (its parameter is a
  // state variable); the KLTL step runs
  // anyway, and again at the next population, where its problem is then a
  // duplicate.
  const std::string model = with("PARSYNTH s := { i | G x }\n"
                                 "KLTLPROBLEM p := { RECALL 1; AGENT a := x; SPEC G K[a] x; }");
  ASSERT_EQ(run(model, "flatten_hierarchy"), 0) << printed();
  // Population is called directly, after flattening only, so its result can be checked without the
  // other work of go_qrx. The count of 1 below shows that the KLTL step ran although the step
  // before it failed.
  EXPECT_NE(CaldraProbPkg_populate_databases(env), 0);
  std::string out = printed();
  EXPECT_NE(out.find("symbol 'i' does not refer a frozen variable"), std::string::npos);
  EXPECT_EQ(ProblemDbAccessor_count_problems(kltl()), 1);
  EXPECT_FALSE(CaldraProbPkg_has_populated_databases(env));
  EXPECT_NE(CaldraProbPkg_populate_databases(env), 0);
  out = printed();
  EXPECT_NE(out.find("symbol 'i' does not refer a frozen variable"), std::string::npos);
  EXPECT_NE(out.find("name must be unique"), std::string::npos) << out;
}

TEST_F(KltlProblemsTest, ViewsAndFlagFollowTheVisibilityRules) {
  ASSERT_EQ(run(with("KLTLPROBLEM p := { RECALL 1; AGENT a := x; SPEC G K[a] x; }"), "go_qrx"), 0)
      << printed();
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  node_ptr entry = car(FlatHierarchy_get_kltl_problems(fh));
  struct Row {
    const char* what;
    std::function<void()> check;
  };
  // The rows share one environment and run in order. The first three leave p as the sole problem,
  // which the counts of 1 and 2 rely on; the last one shuts the package down and starts it again,
  // so it has to stay at the end.
  const Row rows[] = {
      {"one problem is listed with its index",
       [&] {
         char* text = nullptr;
         std::size_t size = 0;
         FILE* f = open_memstream(&text, &size);
         KltlProbDbAccessor_print(kltl(), f);
         // The memory stream's buffer is complete once the stream is closed, and from then on it
         // belongs to the caller, who frees it.
         std::fclose(f);
         EXPECT_EQ(
             std::string(text).rfind("There is 1 KLTL problem:\n000: KLTLPROBLEM p := {\n", 0), 0u);
         std::free(text);
       }},
      {"a second problem of the same flattened name is refused",
       [&] {
         KltlProblem_ptr again = KltlCompile_create_from_ast(env, entry);
         node_ptr name = KltlProblem_get_name(again);
         // A refused add returns -1 and leaves the problem with the caller, hence the explicit
         // destroy below. The lookup afterwards still finds the stored problem at index 0.
         EXPECT_EQ(KltlProbDbAccessor_add(kltl(), again), -1);
         EXPECT_EQ(ProblemDbAccessor_count_problems(kltl()), 1);
         KltlProblem_destroy(again);
         EXPECT_EQ(KltlProbDbAccessor_index_from_problem_name(kltl(), name), 0);
       }},
      {"a problem with tag word 0 is visible through every view",
       [&] {
         auto* bare = new Problem(env);
         const int index = ProblemDb_add_problem(db(), bare);
         EXPECT_TRUE(ProblemDbAccessor_is_index_valid(kltl(), index));
         EXPECT_TRUE(ProblemDbAccessor_is_index_valid(TesselEnv_prop_db(env), index));
         // The two are p and the untagged problem, so the KLTL view counts a member that is no
         // KLTL problem. Looking up a name must cope with such a member, and Nil yields -1.
         EXPECT_EQ(ProblemDbAccessor_count_problems(kltl()), 2);
         EXPECT_EQ(KltlProbDbAccessor_index_from_problem_name(kltl(), Nil), -1);
         ProblemDb_remove_problem(db(), bare); // the database destroys it
       }},
      {"the pattern view counts pattern-tagged problems only",
       [&] {
         PropPatDbAccessor_ptr pp = PropPatDbAccessor_create(db());
         Prop_ptr ordinary = Prop_create_partial(env, Nil, Prop_Ltl);
         // The view through which a property is added decides its tag: this one enters as an
         // ordinary property, the next one as a pattern.
         PropDbAccessor_add(TesselEnv_prop_db(env), ordinary);
         Prop_ptr pattern = Prop_create_partial(env, Nil, Prop_Ltl);
         PropPatDbAccessor_add(pp, pattern);
         EXPECT_EQ(PropPatDbAccessor_count_patterns(pp), 1);
         // Being visible and being a pattern are separate questions: the ordinary property has a
         // valid index in the pattern view but is not counted as a pattern.
         EXPECT_TRUE(ProblemDbAccessor_is_index_valid(pp, Prop_get_index(ordinary)));
         EXPECT_FALSE(PropPatDbAccessor_property_is_pattern(pp, ordinary));
         EXPECT_TRUE(PropPatDbAccessor_property_is_pattern(pp, pattern));
         EXPECT_EQ(ProblemDb_get_tags(db(), "_tags_prop_pattern"), pp->tags_mask);
         PropPatDbAccessor_destroy(pp);
       }},
      {"quit and init bring the databases back to unpopulated",
       [&] {
         EXPECT_TRUE(CaldraProbPkg_has_populated_databases(env));
         // After quitting, the lookup gives null. A new init brings back an accessor and a lowered
         // flag, so the earlier population is not remembered.
         CaldraProbPkg_quit(env);
         EXPECT_EQ(TesselEnv_get_value(env, KLTL_PROBLEM_DBA), nullptr);
         CaldraProbPkg_init(env);
         EXPECT_FALSE(CaldraProbPkg_has_populated_databases(env));
         EXPECT_NE(kltl(), nullptr);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.check();
  }
}

} // namespace

namespace {

TEST_F(KltlProblemsTest, FlattenedSectionsPrintInBothForms) {
  ASSERT_EQ(run(with(kTwoProblems)), 0) << printed();
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // The path leads from the first list entry to the body of p1. There car(body) is the recall, and
  // cdr(body) pairs the agent list with the specification; the second element of the list is agent
  // b.
  node_ptr body = cdr(cdr(car(car(FlatHierarchy_get_kltl_problems(fh)))));
  node_ptr agents = car(cdr(body));
  node_ptr agent = car(cdr(agents));
  node_ptr spec = cdr(cdr(body));
  node_ptr k = car(spec); // G (K[a] x)
  // The expected s-expressions are put together from those of the children, so each row pins only
  // the outermost form of its node. An agent's text ends in a space, which is why the body shows
  // two spaces before SPEC.
  const struct {
    node_ptr node;
    std::string wff;
    std::string sexp;
  } cases[] = {
      {k, "K[a]x", "\n(K " + sexp(car(k)) + sexp(cdr(k)) + ")"},
      {agent, "AGENT b := x, y; ", "\n(KLTL_AGENT " + sexp(car(agent)) + sexp(cdr(agent)) + ")"},
      {body, "{ RECALL 2; AGENT a := x; AGENT b := x, y;  SPEC  G K[a]x; }",
       "\n(KLTL_PROB_BODY " + sexp(car(body)) + sexp(agents) + sexp(spec) + ")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wff(c.node), c.wff);
    EXPECT_EQ(sexp(c.node), c.sexp) << c.wff;
  }
}

} // namespace
