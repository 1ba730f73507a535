// Loopbacks, successor times, dump file names, circuits into solvers (and
// the conversions kept for other solvers), loop labels, uniqueness variables
// and constraints from text.
#include "../fsm/bdd_model_fixture.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/sat/SatIncSolver.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/utils/Vector.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Outcome 5 stands for an accepted text or loop and 0 for a refused one, in both tables of this
// test.
TEST(BmcUtilsLoopbacks, TextsAndChecks) {
  struct Read {
    const char* text;
    int outcome;
    int value;
  };
  // The value column is compared only for accepted rows, so the zeros beside refused texts are
  // filler. Blanks around a number are accepted, a lower-case x or a doubled symbol is not, and
  // -2147483646 is refused although it fits in an int.
  const Read reads[] = {
      {"X", 5, Bmc_Utils_GetNoLoopback()},
      {"*", 5, Bmc_Utils_GetAllLoopbacks()},
      {"x", 0, 0},
      {"XX", 0, 0},
      {"**", 0, 0},
      {"abc", 0, 0},
      {"-2147483646", 0, 0},
      {" 3", 5, 3},
      {"3 ", 5, 3},
      {"-1", 5, -1},
  };
  for (const Read& r : reads) {
    // No row expects -1, so a call that returns without setting the outcome fails the check.
    int outcome = -1;
    int l = Bmc_Utils_ConvertLoopFromString(r.text, &outcome);
    EXPECT_EQ(outcome, r.outcome) << r.text;
    if (r.outcome == 5) {
      EXPECT_EQ(l, r.value) << r.text;
    }
  }
  int outcome = -1;
  Bmc_Utils_ConvertLoopFromString(nullptr, &outcome);
  EXPECT_EQ(outcome, 0);
  EXPECT_STREQ(Bmc_Utils_GetAllLoopbacksString(), "*");

  // With k = 10, relative loopbacks count back from the bound.
  struct Check {
    int k, l, outcome;
  };
  // Each l is made absolute before the check. With k = 10, -1 becomes 9 and -10 reaches step 0,
  // while -11 goes past it and is refused; 10 is refused because a loop must return to a step
  // before the bound. At k = 0 the two special values are still accepted, and a negative k is
  // refused even with them.
  const Check checks[] = {{10, 9, 5},
                          {10, 10, 0},
                          {10, -1, 5},
                          {10, -10, 5},
                          {10, -11, 0},
                          {0, Bmc_Utils_GetNoLoopback(), 5},
                          {0, Bmc_Utils_GetAllLoopbacks(), 5},
                          {-1, Bmc_Utils_GetNoLoopback(), 0},
                          {-1, 0, 0}};
  for (const Check& c : checks)
    EXPECT_EQ(Bmc_Utils_Check_k_l(c.k, Bmc_Utils_RelLoop2AbsLoop(c.l, c.k)), c.outcome)
        << "k " << c.k << " l " << c.l;
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(-1, 10), 9);
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(Bmc_Utils_GetAllLoopbacks(), 10),
            Bmc_Utils_GetAllLoopbacks());
  EXPECT_TRUE(Bmc_Utils_IsSingleLoopback(0));
  EXPECT_FALSE(Bmc_Utils_IsSingleLoopback(Bmc_Utils_GetNoLoopback()));

  // Successors on a lasso of bound 5 closing at 2, and without a loop.
  const int succ[] = {1, 2, 3, 4, 2};
  // Time 5 is the same state as time 2 on this lasso, so the successor of 4 is 2 and never 5.
  for (int t = 0; t < 5; ++t)
    EXPECT_EQ(Bmc_Utils_GetSuccTime(t, 5, 2), succ[t]) << t;
  EXPECT_EQ(Bmc_Utils_GetSuccTime(4, 5, Bmc_Utils_GetNoLoopback()), 5);
  // Without a loop the bound itself has no successor, which is reported by the no-loopback value.
  EXPECT_EQ(Bmc_Utils_GetSuccTime(5, 5, Bmc_Utils_GetNoLoopback()), Bmc_Utils_GetNoLoopback());

  char buf[16];
  // INT_MIN comes out as an ordinary number, so neither special value may be equal to it. Its 11
  // characters and the terminator fit in the 16 bytes.
  const std::pair<int, const char*> renders[] = {{Bmc_Utils_GetNoLoopback(), "X"},
                                                 {Bmc_Utils_GetAllLoopbacks(), "*"},
                                                 {INT_MIN, "-2147483648"},
                                                 {7, "7"}};
  for (const auto& r : renders) {
    Bmc_Utils_ConvertLoopFromInteger(r.first, buf, sizeof(buf));
    EXPECT_STREQ(buf, r.second);
  }
  // "-12" and its terminator take four bytes, and a buffer of exactly that size is already
  // refused. The death test runs the call in a child process, so the exit does not end the test
  // program.
  EXPECT_EXIT(
      {
        char small[4];
        Bmc_Utils_ConvertLoopFromInteger(-12, small, sizeof(small));
      },
      ::testing::ExitedWithCode(5),
      "tessel/core/bmc/bmcUtils:[0-9]+:Bmc_Utils_ConvertLoopFromInteger: String buffer overflow");
}

// The dump's kind of table: "@@" kept through the other macros by a
// placeholder; every occurrence replaced; an over-long name refused.
TEST(BmcUtilsFileNames, MacrosExpandInTableOrder) {
  auto str = [](const char* sym, const char* value) {
    SubstString s{};
    s.symbol = sym;
    s.value.type = sv_string;
    s.value.assign.string = value;
    s.format = "%s";
    return s;
  };
  SubstString k{};
  k.symbol = "@k";
  k.value.type = sv_integer;
  k.value.assign.integer = 12;
  k.format = "%d";
  // Entries are applied one after the other over the whole name. Below, "@@k" first becomes "\1k",
  // which the @k entry no longer matches, and the last entry turns it into "@k"; replacing "@@" by
  // "@" at once would let the later @k entry make it "12".
  const SubstString table[] = {str("@@", "\1"), str("@f", "model"), k, str("@l", "X"),
                               str("\1", "@")};
  std::string name;
  ASSERT_TRUE(Bmc_Utils_ExpandMacrosInFilename("@f_k@k_l@l_@@k_@k", table, 5, &name));
  EXPECT_EQ(name, "model_k12_lX_@k_12");

  const std::string value(255, 'v');
  const SubstString longer[] = {str("@f", value.c_str())};
  // The name grows well past the pattern's length: 16 letters and two values of 255 make 526
  // characters.
  ASSERT_TRUE(Bmc_Utils_ExpandMacrosInFilename(std::string(16, 'a').append("@f@f").c_str(), longer,
                                               1, &name));
  EXPECT_EQ(name.size(), 16u + 510u);
  std::string many;
  for (int i = 0; i < 17; ++i)
    many += "@f";
  // 17 values of 255 characters would make 4335. The refusal also empties name, which still held
  // the result of the call before.
  EXPECT_FALSE(Bmc_Utils_ExpandMacrosInFilename(many.c_str(), longer, 1, &name));
  EXPECT_EQ(name, "");
}

class BmcUtilsTest : public BddModelTest {
protected:
  void SetUp() override {
    m = machine("MODULE main\n"
                "VAR e : {red, green, blue}; b : boolean; c : boolean;\n"
                "IVAR i : boolean;\n"
                "FROZENVAR f : boolean;\n");
    // A fatal assertion only leaves SetUp, before enc is created; the test body is then skipped.
    ASSERT_NE(m, nullptr);
    enc = BeEnc_create(st, m->benc);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    be = BeEnc_get_be_manager(enc);
  }
  void TearDown() override {
    // TearDown runs even after a failed SetUp, when enc is still null. The encoding goes before m,
    // whose Boolean encoding it was built on and which lives until the fixture object is
    // destroyed.
    if (enc != nullptr) BeEnc_destroy(enc);
  }
  be_ptr u(const char* n) { return BeEnc_name_to_untimed(enc, name(n)); }

  std::unique_ptr<test_support::ModelMachine> m;
  BeEnc_ptr enc = nullptr;
  Be_Manager_ptr be = nullptr;
};

TEST_F(BmcUtilsTest, CircuitsGoIntoSolversAsserted) {
  for (bool inlining : {false, true}) {
    OptsHandler_set_bool_option_value(opts, "rbc_inlining", inlining);
    // p holds only with b true and c false, so it is satisfiable alone and contradicts c, which is
    // added next.
    be_ptr p = Be_And(be, u("b"), Be_Iff(be, u("c"), Be_Not(be, u("b"))));
    SatSolver_ptr s = Sat_CreateNonIncSolver(env, "MiniSat");
    Bmc_Utils_add_be_into_non_inc_solver_positively(s, p, enc, RBC_SHERIDAN_CONVERSION);
    ASSERT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SAT) << inlining;
    Bmc_Utils_add_be_into_non_inc_solver_positively(s, u("c"), enc, RBC_SHERIDAN_CONVERSION);
    EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSAT) << inlining;
    SatSolver_destroy(s);

    SatIncSolver_ptr inc = Sat_CreateIncSolver(env, "MiniSat");
    // p goes into the permanent group and c into g, so destroying g withdraws c alone and the
    // solver must become satisfiable again.
    SatSolverGroup g = SatIncSolver_create_group(inc);
    Bmc_Utils_add_be_into_inc_solver_positively(inc, SatSolver_get_permanent_group(SAT_SOLVER(inc)),
                                                p, enc, RBC_TSEITIN_CONVERSION);
    Bmc_Utils_add_be_into_inc_solver_positively(inc, g, u("c"), enc, RBC_TSEITIN_CONVERSION);
    EXPECT_EQ(SatSolver_solve_all_groups(SAT_SOLVER(inc)), SAT_RESULT_UNSAT) << inlining;
    SatIncSolver_destroy_group(inc, g);
    EXPECT_EQ(SatSolver_solve_all_groups(SAT_SOLVER(inc)), SAT_RESULT_SAT) << inlining;
    SatIncSolver_destroy(inc);
  }
}

// What a solver is given, each CNF variable renamed by its first appearance
// (as a back end numbers its own variables).
class RecordingSat : public SatIncSolver {
public:
  explicit RecordingSat(TesselEnv_ptr env) : SatIncSolver(env, "MiniSat") {}
  // The object deletes itself, so it must be created with new and not be used after
  // SatIncSolver_destroy.
  void finalize(void*) override { delete this; }
  void add(const Be_Cnf_ptr cnf, SatSolverGroup) override {
    const Rbc_Clauses& clauses = *Be_Cnf_GetClauses(cnf);
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      // A clause is a run of literals ended by 0. The group is not recorded.
      std::vector<int> c;
      for (const int* l = clauses.at(i); *l != 0; ++l)
        c.push_back(renamed(*l));
      stream.push_back(c);
    }
  }
  void set_polarity(const Be_Cnf_ptr cnf, int polarity, SatSolverGroup) override {
    // Forcing a formula is recorded as a clause of one literal, negated when the polarity is -1,
    // in the same stream as the clauses so that their order is compared too.
    stream.push_back({renamed(Be_Cnf_GetFormulaLiteral(cnf) * polarity)});
  }
  bool knows_cnf_var(int var) override { return names.count(var) != 0; }
  void set_preferred_variables(Slist_ptr) override {}
  void clear_preferred_variables() override {}

  std::vector<std::vector<int>> stream;

private:
  int renamed(int lit) {
    // emplace leaves an existing entry alone, so a variable keeps its first number; the size is
    // read before the insertion, so numbers start at 1. Literals 7, -3, -7 become 1, -2, -1.
    const int n = names.emplace(std::abs(lit), static_cast<int>(names.size()) + 1).first->second;
    return lit > 0 ? n : -n;
  }
  std::map<int, int> names;
};

// Forcing the same expressions again, into the solver that has them and into
// others, gives every solver what new conversions would give it: the kept
// conversions (off above verbose level 1, where conversions print) change
// no solver's clauses beyond the names of its variables.
TEST_F(BmcUtilsTest, KeptConversionsGiveSolversWhatNewOnesWould) {
  be_ptr b = u("b"), c = u("c"), f = u("f"), i = u("i");
  be_ptr p = Be_And(be, b, Be_Iff(be, c, Be_Not(be, b)));
  be_ptr q = Be_Or(be, Be_Iff(be, b, Be_And(be, c, f)), Be_And(be, Be_Xor(be, c, i), f));
  be_ptr r = Be_Implies(be, Be_Or(be, p, i), Be_Iff(be, q, Be_And(be, p, f)));
  // per solver, the expressions forced in turn
  const std::vector<std::vector<be_ptr>> runs = {{p, q, p, r}, {q, r, r, p}, {r, p, q}};
  for (bool inlining : {false, true}) {
    OptsHandler_set_bool_option_value(opts, "rbc_inlining", inlining);
    // Index 0 takes the streams at verbose level 0, where conversions are kept, and index 1 those
    // at level 2, where they are made anew.
    std::vector<std::vector<std::vector<int>>> streams[2];
    for (int verbose : {0, 2}) {
      OptsHandler_set_int_option_value(opts, "verbose_level", verbose);
      for (const auto& run : runs) {
        auto* s = new RecordingSat(env);
        for (be_ptr e : run)
          Bmc_Utils_add_be_into_inc_solver_positively(
              s, SatSolver_get_permanent_group(SAT_SOLVER(s)), e, enc, RBC_SHERIDAN_CONVERSION);
        // The stream is copied out before the solver deletes itself.
        streams[verbose / 2].push_back(s->stream);
        SatIncSolver_destroy(s);
      }
    }
    OptsHandler_set_int_option_value(opts, "verbose_level", 0);
    EXPECT_EQ(streams[0], streams[1]) << inlining;
    // Shows that a conversion really was kept for this inlining setting; otherwise the comparison
    // above would only set new conversions against new ones.
    EXPECT_NE(Be_Cnf_find_kept(be, r, inlining), nullptr) << inlining;
  }
}

TEST_F(BmcUtilsTest, LoopConditionsGetFreshLabels) {
  Vector_ptr loops = Vector_create();
  be_ptr c0 = u("b"), c2 = Be_And(be, u("b"), u("c"));
  Vector_push(loops, c0);
  Vector_push(loops, nullptr);
  Vector_push(loops, c2);
  // The labelling function is not passed the vector: it finds it in the environment under this key
  // and replaces the conditions in place.
  TesselEnv_set_value(env, ENV_BMC_LOOPBACK, loops);
  be_ptr prob = u("f");
  // With no loopback the problem comes back unchanged.
  EXPECT_EQ(Bmc_Utils_add_loopback_labels(enc, 3, Bmc_Utils_GetNoLoopback(), prob), prob);
  // Read before labelling, because the fresh variables are expected right after the highest index
  // in use.
  const int max = BeEnc_get_max_var_index(enc);
  be_ptr labelled = Bmc_Utils_add_loopback_labels(enc, 3, 1, prob);
  // The empty slot 1 uses up no index, so slot 2 gets max + 2. Both conditions are labelled
  // although the loopback asked for is 1.
  be_ptr x0 = Be_Index2Var(be, max + 1), x2 = Be_Index2Var(be, max + 2);
  EXPECT_EQ(loops->data[0], x0);
  EXPECT_EQ(loops->data[1], nullptr);
  EXPECT_EQ(loops->data[2], x2);
  // This compares pointers, which works because the manager gives the same node for the same
  // circuit.
  EXPECT_EQ(labelled, Be_And(be, Be_And(be, prob, Be_Iff(be, x0, c0)), Be_Iff(be, x2, c2)));
  // This empties the vector but does not free it. The test takes it out of the environment before
  // destroying it, so no dangling pointer stays there.
  Bmc_Utils_destroy_loopback_labels(enc);
  EXPECT_EQ(loops->count, 0u);
  TesselEnv_remove_value(env, ENV_BMC_LOOPBACK);
  Vector_destroy(loops);
}

TEST_F(BmcUtilsTest, UniquenessTakesStateVariablesAndBits) {
  // The machine is given all variables of the hierarchy, so leaving out i and f is up to the
  // function under test.
  SexpFsm_ptr fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  lsList vars = Bmc_Utils_get_vars_list_for_uniqueness_fsm(enc, fsm);
  std::vector<be_ptr> got;
  lsGen gen = lsStart(vars);
  lsGeneric d;
  while (lsNext(gen, &d, LS_NH) == LS_OK)
    got.push_back(static_cast<be_ptr>(d));
  lsFinish(gen);
  lsDestroy(vars, nullptr);
  SexpFsm_destroy(fsm);
  // e's two bits, then b and c; neither the input nor the frozen variable.
  ASSERT_EQ(got.size(), 4u);
  // Three values need two bits, which with b and c makes the four entries. The comparison below
  // also fixes their order.
  NodeList_ptr bits = BoolEnc_get_var_bits(m->benc, name("e"));
  std::vector<be_ptr> want;
  for (ListIter_ptr i = NodeList_get_first_iter(bits); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    want.push_back(BeEnc_name_to_untimed(enc, NodeList_get_elem_at(bits, i)));
  NodeList_destroy(bits);
  want.push_back(u("b"));
  want.push_back(u("c"));
  EXPECT_EQ(got, want);
}

TEST_F(BmcUtilsTest, ConstraintsFromText) {
  node_ptr e = Nil;
  EXPECT_EQ(Bmc_Utils_simple_costraint_from_string(enc, m->enc, "b & !c", &e),
            Be_And(be, u("b"), Be_Not(be, u("c"))));
  EXPECT_EQ(print(e), "(b & !c)");
  // next(b) has an untimed variable of its own, distinct from that of b.
  be_ptr nb = BeEnc_name_to_untimed(enc, op(NEXT, name("b")));
  EXPECT_EQ(Bmc_Utils_next_costraint_from_string(enc, m->enc, "next(b) -> b", nullptr),
            Be_Implies(be, nb, u("b")));
  be_ptr red = Bmc_Utils_simple_costraint_from_string(enc, m->enc, "e = red", nullptr);
  EXPECT_FALSE(Be_IsConstant(be, red));

  // next is refused in a simple constraint, 5 is not a value of e, and the last two texts break
  // off after an operator.
  const char* refused[][2] = {
      {"simple", "next(b)"}, {"simple", "e = 5"}, {"simple", "b &"}, {"next", "b + "}};
  for (const auto& r : refused) {
    // Takes out the errors printed so far, so that the search below cannot match the message of an
    // earlier row.
    errors_text();
    e = name("b");
    const bool next = std::string(r[0]) == "next";
    EXPECT_EQ(protect([&] {
                if (next)
                  Bmc_Utils_next_costraint_from_string(enc, m->enc, r[1], &e);
                else
                  Bmc_Utils_simple_costraint_from_string(enc, m->enc, r[1], &e);
              }),
              2)
        << r[1];
    EXPECT_NE(errors_text().find("Conversion from expression to BE (aka RBC) failed."),
              std::string::npos)
        << r[1];
  }
}

} // namespace
