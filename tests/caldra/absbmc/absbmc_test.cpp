// The implicit predicate abstraction, the formulas and interpolation groups
// of abstract BMC, the refinement loop's edge cases and its release of
// everything on an error, and the checks without refinement.
#include "absbmc_fixture.h"

#include "caldra/core/absbmc/absbmcAbstraction.h"
#include "caldra/core/absbmc/absbmcGen.h"
#include "caldra/core/absbmc/absbmcItp.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <csignal>

namespace {

// Checks the abstract checker bottom up on two small models: first the abstraction and its
// formulas, then the interpolation groups, then whole runs judged by status, output and traces.
// Each test calls model() first, which also resets opts; later changes to opts carry over from one
// check to the next within a test. printed() hands over the text written since its last call, so
// an exact comparison relies on earlier output having been drained. A verdict stays in the
// property's status and has to be cleared before the same property is checked again. In kCounter x
// runs 0, 1, 2, 3, 4, 5 and y runs 0, 0, 1, 3, 6, 10.
constexpr char kCounter[] =
    "MODULE main\n"
    "VAR x : integer; y : integer;\n"
    "ASSIGN init(x) := 0; init(y) := 0; next(x) := x + 1; next(y) := y + x;\n"
    "INVARSPEC y >= 0;\n"
    "INVARSPEC x > 0;\n"
    "INVARSPEC y < 10;\n"
    "INVARSPEC x >= 0;\n";

// Covers the declaration forms: a predicate without a time, one tagged for refinement 1, and
// mirrors of a Boolean and of a bounded range. The range 0..3 matters, because an unbounded
// integer is refused as a declared mirror.
constexpr char kDeclared[] = "MODULE main\n"
                             "VAR b : boolean; x : integer; c : 0..3;\n"
                             "ASSIGN init(b) := FALSE; init(x) := 0; init(c) := 0;\n"
                             "  next(b) := !b; next(x) := b ? x + 1 : x; next(c) := c;\n"
                             "PRED x >= 0;\n"
                             "PRED [1] x < 5 & b;\n"
                             "MIRROR b;\n"
                             "MIRROR c;\n"
                             "INVARSPEC x >= 0;\n";

// Adds text renderings of lists and abstractions to the fixture, so that expectations compare
// strings instead of node pointers.
class AbsBmcUnitTest : public AbsBmcTest {
protected:
  // Only reads the list; the caller still destroys it.
  std::vector<std::string> printed_list(NodeList_ptr l) {
    std::vector<std::string> out;
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      out.push_back(wff(NodeList_get_elem_at(l, it)));
    return out;
  }
  // The elements of a mode-2 iteration as "PRED [t] e" or "MIRROR v".
  std::vector<std::string> elements(AbsBmc_Abstraction_ptr abs) {
    // The iteration yields the predicates first, ordered by refinement time, then the mirrors.
    // Predicates whose time lies beyond the current refinement count are left out, so the same
    // abstraction can give a longer list after its count is raised.
    std::vector<std::string> out;
    AbsBmcAbstractionIter it;
    for (AbsBmc_Abstraction_gen_iter(abs, &it, ABSBMC_ITER_ALL, 0);
         !AbsBmc_Abstraction_iter_is_end(abs, &it); AbsBmc_Abstraction_iter_next(abs, &it)) {
      node_ptr e = AbsBmc_Abstraction_iter_get_element(abs, &it);
      out.push_back(node_get_type(e) == MIRROR ? "MIRROR " + wff(car(e))
                                               : "PRED [" + std::to_string(pred_get_time(e)) +
                                                     "] " + wff(pred_get_expr(e)));
    }
    return out;
  }
  // True when body leaves through an error raised to the error manager, which ErrorMgr_protect
  // reports as a nonzero result.
  template <typename Body> bool fails(Body&& body) {
    return ErrorMgr_protect(TesselEnv_errors(env), body) != 0;
  }
};

// Walks one abstraction through refinement counts 0, 1 and 2, so the order of the increments and
// additions below decides every expected list.
TEST_F(AbsBmcUnitTest, AbstractionsGrowByRefinementIterateInOrderAndPrint) {
  model(kCounter);
  AbsBmc_Abstraction_ptr abs = AbsBmc_Abstraction_create(env);
  EXPECT_FALSE(AbsBmc_Abstraction_isnot_empty(abs));
  node_ptr a = flat("x >= 0"), b = flat("y < 3"), c = flat("x = y");
  // The atoms of a & (b | !c), in order; comparisons are atoms.
  NodeList_ptr atoms =
      AbsBmc_Abstraction_extract_predicates(abs, flat("x >= 0 & (y < 3 | !(x = y))"));
  EXPECT_EQ(printed_list(atoms), (std::vector<std::string>{"x >= 0", "y < 3", "x = y"}));
  NodeList_destroy(atoms);
  atoms = AbsBmc_Abstraction_extract_predicates(abs, flat("x >= 0 -> y < 3"));
  EXPECT_EQ(printed_list(atoms), (std::vector<std::string>{"x >= 0", "y < 3"}));
  NodeList_destroy(atoms);

  // The result is not the number of predicates newly added: repeating x >= 0 gives 1 again while
  // the count stays at 1.
  EXPECT_EQ(AbsBmc_Abstraction_add_predicates_from_expr(abs, flat("x >= 0 & x >= 0"), 0), 1);
  EXPECT_EQ(AbsBmc_Abstraction_add_predicates_from_expr(abs, a, 0), 1);
  EXPECT_EQ(AbsBmc_Abstraction_get_predicates_count(abs), 1u);
  AbsBmc_Abstraction_inc_refinement_count(abs);
  // At time 1 an expression of time 0 is refused; a new one is taken.
  AbsBmc_Abstraction_add_predicate(abs, AbsBmc_Abstraction_create_pred(env, a, 1));
  AbsBmc_Abstraction_add_predicate(abs, AbsBmc_Abstraction_create_pred(env, b, 1));
  EXPECT_EQ(AbsBmc_Abstraction_get_predicates_count(abs), 2u);
  AbsBmc_Abstraction_inc_refinement_count(abs);
  AbsBmc_Abstraction_add_predicate(abs, AbsBmc_Abstraction_create_pred(env, c, 2));
  // At time 0 an expression present only at a later time is accepted.
  AbsBmc_Abstraction_add_predicate(abs, AbsBmc_Abstraction_create_pred(env, c, 0));
  // A mirror created directly may be an integer variable; the refusal of infinite domains shows up
  // when MIRROR declarations are read from a machine.
  AbsBmc_Abstraction_add_mirror(abs, AbsBmc_Abstraction_create_mirror(env, var("x")));
  // The predicate x = y is listed twice, at times 0 and 2, and both entries count towards the 4
  // printed below. The late addition at time 0 still comes before the predicate of time 1.
  EXPECT_EQ(elements(abs),
            (std::vector<std::string>{"PRED [0] x >= 0", "PRED [0] x = y", "PRED [1] y < 3",
                                      "PRED [2] x = y", "MIRROR x"}));
  NodeList_ptr cands = NodeList_create();
  for (node_ptr e : {a, b, c, flat("y > 7")})
    NodeList_append(cands, e);
  // At time 3 the first three candidates are already present at time 0, 1 or 2, which leaves y >
  // 7. The result is a list of its own, so it and the candidates are both destroyed here.
  NodeList_ptr fresh = AbsBmc_Abstraction_filter_expr_pred_list(abs, cands, 3);
  EXPECT_EQ(printed_list(fresh), (std::vector<std::string>{"y > 7"}));
  NodeList_destroy(fresh);
  NodeList_destroy(cands);
  AbsBmc_Abstraction_print(abs, out);
  EXPECT_EQ(printed(), "Abstraction details:\nNumber of predicates: 4\nNumber of mirrors: 1\n"
                       "Refinement step: 2\nPRED [0] x >= 0\nPRED [0] x = y\nPRED [1] y < 3\n"
                       "PRED [2] x = y\nMIRROR x\n");
  AbsBmc_Abstraction_destroy(abs);

  // Mirrors alone iterate and print.
  abs = AbsBmc_Abstraction_create(env);
  AbsBmc_Abstraction_add_mirror(abs, AbsBmc_Abstraction_create_mirror(env, var("y")));
  EXPECT_TRUE(AbsBmc_Abstraction_isnot_empty(abs));
  EXPECT_EQ(elements(abs), (std::vector<std::string>{"MIRROR y"}));
  AbsBmc_Abstraction_destroy(abs);
}

TEST_F(AbsBmcUnitTest, DeclaredPredicatesAndMirrorsAreReadOrRefused) {
  model(kDeclared);
  SexpFsm_ptr fsm = fsm_of(prop(0));
  // The count starts at 0, which hides the predicate declared with [1] until the increment below.
  // That predicate is kept whole, as the single conjunction x < 5 & b.
  AbsBmc_Abstraction_ptr abs = AbsBmc_Abstraction_new_from_fsm(env, fsm, 1);
  EXPECT_EQ(elements(abs), (std::vector<std::string>{"PRED [0] x >= 0", "MIRROR b", "MIRROR c"}));
  AbsBmc_Abstraction_inc_refinement_count(abs);
  EXPECT_EQ(elements(abs), (std::vector<std::string>{"PRED [0] x >= 0", "PRED [1] (x < 5 & b)",
                                                     "MIRROR b", "MIRROR c"}));
  AbsBmc_Abstraction_destroy(abs);
  // Normalised through an encoding, a declared predicate gives its atoms;
  // flag -1 leaves the mirrors out.
  abs = AbsBmc_Abstraction_new_from_fsm_norm(env, fsm, enc(), -1);
  AbsBmc_Abstraction_inc_refinement_count(abs);
  EXPECT_EQ(AbsBmc_Abstraction_get_mirrors_count(abs), 0);
  // Three atoms: x >= 0 from time 0, and x < 5 and b split out of the conjunction at time 1.
  // Without normalisation the same declarations give two predicates.
  EXPECT_EQ(AbsBmc_Abstraction_get_predicates_count(abs), 3u);
  AbsBmc_Abstraction_destroy(abs);

  const struct {
    const char* decl;
    const char* message;
  } refused[] = {
      {"PRED x + 1;\n", "Error: found non boolean predicate\nx + 1\n"},
      {"MIRROR x;\n",
       "Error: mirror x has infinite precision domain, which is not supported yet\n"},
  };
  for (const auto& r : refused) {
    // Each declaration needs a model of its own, so the environment is rebuilt by hand. Going
    // through the fixture's pair also restores the logger's stream and redirects it again; the
    // last SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    model(std::string("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x;\n") +
          r.decl + "INVARSPEC x >= 0;\n");
    EXPECT_TRUE(fails([&] { AbsBmc_Abstraction_new_from_fsm(env, fsm_of(prop(0)), 0); }));
    EXPECT_NE(printed().find(r.message), std::string::npos) << r.decl;
  }
  // Without declarations the abstraction is an empty one; verbose level 1
  // reports the counts.
  TearDown();
  SetUp();
  model(kCounter);
  verbose(1);
  abs = AbsBmc_Abstraction_new_from_fsm(env, fsm_of(prop(0)), 0);
  EXPECT_FALSE(AbsBmc_Abstraction_isnot_empty(abs));
  EXPECT_NE(printed().find("Initial Condition\nNumber of Predicates: 0\nNumber of Mirrors: 0\n"),
            std::string::npos);
  AbsBmc_Abstraction_destroy(abs);
}

TEST_F(AbsBmcUnitTest, FormulasOfEmptyAndSmallAbstractions) {
  model(kCounter);
  AbsBmc_Abstraction_ptr abs = AbsBmc_Abstraction_create(env);
  // With nothing to compare, equality of two abstract states is an empty conjunction, hence true.
  EXPECT_TRUE(ExprMgr_is_true(em(), Qrx_AbsBmc_Gen_EqAbs(abs, 0, 1)));
  EXPECT_TRUE(ExprMgr_is_true(em(), Qrx_AbsBmc_Gen_SimplePathCondition(abs, 0)));
  SexpFsm_ptr fsm = fsm_of(prop(0));
  // A path of length 0 has no step with which to close a loop, so the lasso problem is the
  // constant false.
  EXPECT_TRUE(
      ExprMgr_is_false(em(), AbsBmc_GenAbsInvarBmcLoopProblem(enc(), fsm, flat("TRUE"), 0)));
  AbsBmc_Abstraction_add_predicates_from_expr(abs, flat("x >= 0"), 0);
  AbsBmc_Abstraction_add_mirror(abs, AbsBmc_Abstraction_create_mirror(env, var("y")));
  // At bound 1 the condition is one inequality, between times 0 and 2 and not 0 and 1: the two
  // abstract states being told apart lie two time frames from each other.
  EXPECT_EQ(wff(Qrx_AbsBmc_Gen_SimplePathCondition(abs, 1)),
            wff(ExprMgr_not(em(), Qrx_AbsBmc_Gen_EqAbs(abs, 0, 2))));
  // A predicate is compared by truth value and a mirror by its exact value. States with x = 1 and
  // x = 5 agree on x >= 0, but they are equal in the abstraction only if y is the same in both.
  const std::string eq = "((@2{x >= 0} <-> @3{x >= 0}) & @2{y} = @3{y})";
  EXPECT_EQ(wff(Qrx_AbsBmc_Gen_EqAbs(abs, 2, 3)), eq);
  // Predicates of a later refinement than the count do not enter.
  AbsBmc_Abstraction_add_predicate(abs, AbsBmc_Abstraction_create_pred(env, flat("y < 3"), 4));
  EXPECT_EQ(wff(Qrx_AbsBmc_Gen_EqAbs(abs, 2, 3)), eq);
  AbsBmc_Abstraction_destroy(abs);
}

// The first half checks only the bookkeeping of group numbers; the second half solves and
// interpolates with groups made by the encoding.
TEST_F(AbsBmcUnitTest, InterpolationGroupsCutAndStrengthenThePath) {
  model(kCounter);
  QrxEnc_ptr e = qrx_bmc_new_encoder_ext(bdd(), true, abs_bmc_cegar_main_settings(false));
  AbsBmcItp_ptr main = AbsBmcItp_create(e, true);
  // Shares the encoding e without owning it, so it is destroyed before main, whose destruction
  // also destroys e.
  AbsBmcItp_ptr sim = AbsBmcItp_create(e, false);
  EXPECT_EQ(AbsBmcItp_itp_groups_to_part_a(main, sim, 0, 7), (std::vector<int>{7}));
  EXPECT_EQ(AbsBmcItp_add_expr_on_group_based_index(main, 0), -1);
  // These numbers are arbitrary and name no group created in e, which is why the list is cleaned
  // before solving.
  for (int g : {10, 11, 12, 13, 14})
    AbsBmcItp_add_itp_group(main, g);
  for (int g : {20, 21})
    AbsBmcItp_add_itp_group(sim, g);
  // Matches position 2 * index in the list: index 1 is position 2, group 12, while index 3 would
  // be position 6, past the five entries, and gives -1.
  EXPECT_EQ(AbsBmcItp_add_expr_on_group_based_index(main, 1), 12);
  EXPECT_EQ(AbsBmcItp_add_expr_on_group_based_index(main, 3), -1);
  // Each of the two steps contributes two groups of main and then one of sim, after the leading
  // group 7. Group 14 belongs to no complete step and stays out; with 0 steps only the leading
  // group remains.
  EXPECT_EQ(AbsBmcItp_itp_groups_to_part_a(main, sim, 2, 7),
            (std::vector<int>{7, 10, 11, 20, 12, 13, 21}));
  AbsBmcItp_clean(main);
  EXPECT_TRUE(AbsBmcItp_get_itp_groups(main).empty());

  // x = 0 against x@1 = x@0 + 1 & x@1 < 0: the interpolant speaks of x.
  const int g0 = AbsBmcItp_create_group_and_assert_formula(e, at(flat("x = 0"), 0));
  AbsBmcItp_add_itp_group(main, g0);
  // Both formulas speak of x at time 0 and contradict each other, so x >= 0, for example, would be
  // an interpolant.
  AbsBmcItp_create_group_and_assert_formula(e, at(flat("x < 0"), 0));
  // An interpolant exists only for an unsatisfiable problem, so the test must stop here on any
  // other answer.
  ASSERT_EQ(QrxEnc_solve(e), 0);
  node_ptr itp = AbsBmcItp_get_interpolant(e, &g0, 1);
  NodeList_ptr atoms = AbsBmc_Abstraction_extract_predicates(nullptr, itp);
  // Each side is satisfiable alone, so the interpolant can be neither constant true nor constant
  // false and must contain an atom.
  EXPECT_GE(NodeList_get_length(atoms), 1);
  NodeList_destroy(atoms);
  AbsBmcItp_destroy(sim);
  AbsBmcItp_destroy(main); // destroys the encoding it owns
}

TEST_F(AbsBmcUnitTest, EverySolverSettingOfTheThreeEncodingsIsAccepted) {
  model(kCounter);
  for (const char* const* settings :
       {abs_bmc_cegar_main_settings(false), abs_bmc_cegar_main_settings(true),
        abs_bmc_cegar_invariant_settings()}) {
    qrx_config cfg = qrx_create_config();
    // The table alternates option names and values and ends with a null name, hence the step of 2.
    for (const char* const* s = settings; *s != nullptr; s += 2)
      EXPECT_EQ(qrx_set_option(cfg, s[0], s[1]), 0) << s[0] << " " << s[1];
    qrx_destroy_config(cfg);
    QrxEnc_ptr e =
        qrx_bmc_new_encoder_ext(bdd(), settings != abs_bmc_cegar_invariant_settings(), settings);
    ASSERT_NE(e, nullptr);
    QrxEnc_destroy(e);
  }
}

TEST_F(AbsBmcUnitTest, RefinementLoopEdgeCases) {
  model(kCounter);
  NodeList_ptr empty = NodeList_create();
  EXPECT_EQ(AbsBmc_check_invar_bmc_cegarwa(env, empty, nullptr, &opts), 1);
  NodeList_destroy(empty);
  EXPECT_EQ(printed(), "No invariant properties have been specified\n");

  // A negative bound searches nothing.
  opts.bound = -3;
  // The result 0 says that the run completed, not that the property was decided; the verdict is in
  // the status. The property stays unchecked, which lets the last check of this test take it up
  // again.
  EXPECT_EQ(cegar({prop(0)}), 0);
  EXPECT_EQ(printed(), "-- invariant y >= 0 is unknown\n--  no proof or counter-example found "
                       "with bound -3\n");
  // Bound 0 proves by induction at bound 1 in the same iteration.
  opts.bound = 0;
  // x >= 0 is inductive by itself, since x + 1 >= 0 follows from it, so no deeper bound is needed.
  EXPECT_EQ(cegar({prop(3)}), 0);
  EXPECT_EQ(Prop_get_status(prop(3)), Prop_True);
  EXPECT_NE(printed().find("K-Induction BWD is unsat. No bugs. 1\nLast bound: 1\n"),
            std::string::npos);
  // A property already decided is skipped without output.
  EXPECT_EQ(cegar({prop(3)}), 0);
  EXPECT_EQ(printed(), "");
  // Violated initially: a trace of one state.
  EXPECT_EQ(cegar({prop(1)}), 0);
  EXPECT_NE(printed().find("-- invariant x > 0 is false, a counter-example of size 0 exists\n"),
            std::string::npos);
  ASSERT_NE(trace_of(prop(1)), nullptr);
  // The length counts steps, not states, so a trace holding just the initial state has length 0.
  EXPECT_EQ(Trace_get_length(trace_of(prop(1))), 0);
  EXPECT_EQ(replay(prop(1), trace_of(prop(1))), "");
  // Without induction a true property ends unknown.
  opts.kind_meth = ABSBMC_KIND_NONE;
  opts.bound = 3;
  EXPECT_EQ(cegar({prop(0)}), 0);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
}

// Uses y >= 0 because it is not inductive alone: x = -1, y = 0 satisfies it and steps to y = -1.
// The proof needs a fact about x, which refinement has to supply.
TEST_F(AbsBmcUnitTest, ManualRefinementFailsAndRestartStartsAgainFromBoundZero) {
  model(kCounter);
  verbose(1);
  opts.ref_meth = ABSBMC_REF_MANUAL;
  opts.bound = 2;
  EXPECT_EQ(cegar({prop(0)}), 0);
  std::string out = printed();
  // The model declares no predicates and manual refinement adds none, so the refinement number is
  // still 0 at step 2.
  EXPECT_NE(out.find("Refinement 0 at step 1 failed\n"), std::string::npos);
  EXPECT_NE(out.find("Refinement 0 at step 2 failed\n"), std::string::npos);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);

  opts.ref_meth = ABSBMC_REF_AUTOMATIC;
  opts.restart = true;
  opts.discover_invariants = true;
  opts.bound = 6;
  EXPECT_EQ(cegar({prop(0)}), 0);
  out = printed();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_True);
  const size_t restart = out.find("Restart the search\n");
  ASSERT_NE(restart, std::string::npos);
  // The search for this text begins at the restart message; otherwise the bound 0 line of the
  // first pass would satisfy it.
  EXPECT_NE(out.find("Abstract Bounded Model Checking with bound 0\n", restart), std::string::npos);
  // Invariants found in an iteration that restarts are not learned.
  EXPECT_NE(out.find("-- Discovered 0 invariants\n"), std::string::npos);

  // Without restart they are, and they are inductive.
  Prop_set_status(prop(0), Prop_Unchecked);
  opts.restart = false;
  EXPECT_EQ(cegar({prop(0)}), 0);
  out = printed();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_True);
  const std::vector<node_ptr> learned = learned_invariants(out);
  EXPECT_FALSE(learned.empty()) << out;
  EXPECT_EQ(inductive(prop(0), learned), "");
}

TEST_F(AbsBmcUnitTest, AnInterruptedCheckReleasesEverythingAndLeavesTheStatus) {
  model(kCounter);
  const int layers = NodeList_get_length(SymbTable_get_layers(st()));
  opts.minimize_preds = true;
  opts.bound = 6;
  // Called as a plain function before the check starts: the interrupt is left pending here and
  // surfaces as an error inside the protected check.
  ErrorMgr_interrupt_handler(SIGINT);
  EXPECT_TRUE(fails([&] { Qrx_AbsBmc_CheckInvarCegar(env, prop(0), nullptr, &opts); }));
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  // The number of symbol table layers shows whether the aborted check left behind a layer of its
  // own.
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st())), layers);
  printed();
  // The next checks declare their flags and decide.
  EXPECT_EQ(cegar({prop(0), prop(2)}), 0);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_True);
  EXPECT_EQ(Prop_get_status(prop(2)), Prop_False);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st())), layers);
}

TEST_F(AbsBmcUnitTest, ChecksWithoutRefinementRegisterATracePerSatisfiableProblem) {
  model(kCounter);
  // Three bounds of the concrete check without verdict: each adds the
  // failing forward and backward induction traces.
  int before = traces();
  // The result 1 goes with an unchecked status here; a check that reaches a verdict returns 0.
  EXPECT_EQ(AbsBmc_CheckInvarBmcConc(env, prop(0), 3), 1);
  EXPECT_EQ(traces(), before + 6);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  printed();
  // False initially: a counterexample at bound 0 names the new trace.
  EXPECT_EQ(AbsBmc_CheckInvarBmcConc(env, prop(1), 0), 0);
  EXPECT_NE(printed().find("Counterexample found with bound 0\n"), std::string::npos);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_False);
  // Trace numbers in a property start at 1, so the newest trace has the number of traces
  // registered; trace_of subtracts 1 to get the index.
  EXPECT_EQ(Prop_get_trace(prop(1)), traces());
  EXPECT_EQ(Trace_get_length(trace_of(prop(1))), 0);
  // The lasso search with bound 1 solves nothing.
  before = traces();
  // Agrees with the lasso formula being constant false at length 0: no satisfiable problem arises,
  // and so no trace is registered.
  EXPECT_EQ(AbsBmc_CheckInvarBmcAbsLoop(env, prop(2), 1), 1);
  EXPECT_EQ(traces(), before);
  // A deeper counterexample replays.
  EXPECT_EQ(AbsBmc_CheckInvarBmcConc(env, prop(2), 0), 0);
  EXPECT_EQ(Prop_get_status(prop(2)), Prop_False);
  EXPECT_EQ(replay(prop(2), trace_of(prop(2))), "");
}

} // namespace
