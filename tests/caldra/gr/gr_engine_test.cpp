// The parts of guided reachability on small models: strategies checked and
// normalised (a table of texts and their forms or refusals), the cache of
// leaf machines and their stuttering variables, the support graph's choice
// of predecessors, a model without initial states and a generalised
// invariant whose counterexample ends with the violating step.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/gr/GRDag.h"
#include "caldra/core/gr/GRDisjunct.h"
#include "caldra/core/gr/GREnv.h"
#include "caldra/core/gr/gr.h"
#include "caldra/core/gr/grUtils.h"

#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The model of most cases, as a literal that others extend.
#define GR_MODEL                                                                                   \
  "MODULE main\n"                                                                                  \
  "VAR x : 0..3; a : boolean; b : boolean;\n"                                                      \
  "IVAR i : boolean;\n"                                                                            \
  "ASSIGN init(x) := 0; init(a) := FALSE; init(b) := FALSE;\n"                                     \
  "  next(x) := i ? (x + 1) mod 4 : x;\n"                                                          \
  "  next(a) := i ? !a : a;\n"                                                                     \
  "  next(b) := !b;\n"

class GrEngineTest : public CaldraEnvTest {
public:
  GrEngineTest() { extended_commands = true; }
  void build(const std::string& model = GR_MODEL) { ASSERT_EQ(run(model, "go"), 0) << printed(); }

  // The normalised strategy printed, or "refused: " and what was reported.
  std::string normalised(const std::string& text, std::vector<node_ptr>* terms = nullptr) {
    node_ptr s = Nil;
    if (gr_utils_read_psl_strategy_from_string(env, text.c_str(), &s) != 0)
      return "refused: " + printed();
    node_ptr parsed = s;
    gr_utils_normalize_and_check_strategy(env, &s, st());
    if (s == Nil) return "refused: " + printed();
    if (terms != nullptr) gr_utils_normalize_expr(env, parsed, *terms, true);
    printed();
    return wff(s) + (s == parsed ? " (same node)" : "");
  }
};

TEST_F(GrEngineTest, StrategiesAreNormalisedOrRefusedWithTheirMessages) {
  build();
  const struct {
    const char* text;
    const char* expected; // the form, or some text of the refusal
  } cases[] = {
      {"{x = 1} [*3]", "{{x = 1}[*3]} (same node)"},
      {"{a} ; {b}", "{{a}; {b}} (same node)"},
      {"{{a}[*]} | {{b}[*0]}", "{{{a}[*]} | {{b}[*0]}} (same node)"},
      {"{a} : {b}", "Unsupported PSL expression : "},
      {"{a} && {b}", "Only the '|' operator allowed in the PSL part of the expression"},
      {"{a}[+]", "PSL Repeated-operator [] is only allowed to contain '*' or '*N'"},
      {"{x + 1}", "refused: "},
      {"{a}[*-1]", "Parsing error: expected an \"PSL\" expression."},
      {"{nosuch}", "PSL strategy expression is not well formed."},
      {"{next(a)}", "refused: "},
  };
  for (const auto& c : cases) {
    const std::string got = normalised(c.text);
    EXPECT_NE(got.find(c.expected), std::string::npos) << c.text << " gave " << got;
  }
  std::vector<node_ptr> terms;
  normalised("{a} ; {a}[*2] ; {x = 1}", &terms);
  ASSERT_EQ(terms.size(), 2u); // a once
  EXPECT_EQ(wff(terms[0]) + ", " + wff(terms[1]), "x = 1, a");
}

// A copied leaf owns machines and BDD references of its own: it outlives
// the original; a manager stores a copy of an inserted leaf only for a
// guard it has none for.
TEST_F(GrEngineTest, CopiedLeavesOutliveTheOriginalAndInsertsKeepTheStoredOne) {
  build();
  GREnv_ptr genv = GREnv_create(env, TesselEnv_sexp_fsm(env), TesselEnv_bdd_fsm(env));
  genv->use_simp_leaf = true;
  genv->use_ifc_leaf = true;
  node_ptr g = parse("x = 1 & !i");
  GRDisjunct_ptr original = GRDisjunct_create(TesselEnv_sexp_fsm(env), g, genv);
  GRDisjunct_ptr copy = GRDisjunct_copy(original);
  EXPECT_EQ(GRDisjunct_get_bexpr(copy), g);
  EXPECT_NE(GRDisjunct_get_sexp_fsm_efc(copy), GRDisjunct_get_sexp_fsm_efc(original));
  EXPECT_NE(GRDisjunct_get_bdd_fsm_efc(copy), GRDisjunct_get_bdd_fsm_efc(original));
  EXPECT_TRUE(GRDisjunct_has_bdd_fsm_efc(copy));
  EXPECT_TRUE(GRDisjunct_has_bdd_fsm_ifc(copy));
  EXPECT_EQ(GRDisjunct_get_input_assumptions(copy), GRDisjunct_get_input_assumptions(original));
  EXPECT_EQ(GRDisjunct_get_spurious_input_cube(copy), GRDisjunct_get_spurious_input_cube(original));
  EXPECT_EQ(GRDisjunct_get_stuttering_vars(copy), GRDisjunct_get_stuttering_vars(original));
  EXPECT_EQ(GRDisjunct_get_not_stuttering_vars(copy), GRDisjunct_get_not_stuttering_vars(original));
  GRDisjunctMgr_insert_disjunct(genv->disjunct_mgr, original);
  GRDisjunct_ptr stored = GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, g);
  EXPECT_NE(stored, original);
  GRDisjunctMgr_insert_disjunct(genv->disjunct_mgr, copy);
  EXPECT_EQ(GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, g), stored);
  GRDisjunct_destroy(original);
  // The copy's machine and BDDs are still whole: its image from x = 1 under
  // the guard (i false) stays in x = 1.
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr dd = TesselEnv_dd(env);
  bdd_ptr from = BddEnc_expr_to_bdd(enc, flat("x = 1"), Nil);
  bdd_ptr image = BddFsm_get_forward_image(GRDisjunct_get_bdd_fsm_efc(copy), from);
  EXPECT_TRUE(bdd_entailed(dd, image, from));
  EXPECT_NE(GRDisjunct_get_input_assumptions(copy), nullptr);
  bdd_free(dd, image);
  bdd_free(dd, from);
  GRDisjunct_destroy(copy);
  GREnv_destroy(genv);
}

TEST_F(GrEngineTest, LeavesShareTheirMachineAndKnowTheVariablesTheyKeep) {
  build();
  GREnv_ptr genv = GREnv_create(env, TesselEnv_sexp_fsm(env), TesselEnv_bdd_fsm(env));
  genv->use_ifc_leaf = true;
  node_ptr still = parse("!i");
  node_ptr moving = parse("i");
  GRDisjunct_ptr d = GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, still);
  EXPECT_TRUE(GRDisjunctMgr_has_disjunct(genv->disjunct_mgr, still));
  EXPECT_EQ(GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, still), d);
  EXPECT_FALSE(GRDisjunctMgr_has_disjunct(genv->disjunct_mgr, moving));
  auto names = [&](const std::vector<node_ptr>& vars) {
    std::string r;
    for (node_ptr v : vars)
      r += wff(v) + " ";
    return r;
  };
  GRDisjunct_compute_ifc(d);
  EXPECT_EQ(names(d->stuttering_vars), "x a ");
  EXPECT_EQ(names(d->not_stuttering_vars), "b ");
  GRDisjunct_ptr m = GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, moving);
  GRDisjunct_compute_ifc(m);
  EXPECT_EQ(names(m->stuttering_vars), "");
  EXPECT_EQ(m->state_assumptions, nullptr);
  EXPECT_EQ(m->spurious_state_cube, nullptr);
  GREnv_destroy(genv);

  // Simplified, a leaf loses the input its guard fixes and remembers it;
  // the guard's condition on states holds only where its steps leave, so no
  // state equality is learned from it.
  genv = GREnv_create(env, TesselEnv_sexp_fsm(env), TesselEnv_bdd_fsm(env));
  genv->use_simp_leaf = true;
  GRDisjunct_ptr s = GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, parse("x = 1 & !i"));
  EXPECT_NE(s->input_assumptions, nullptr);
  EXPECT_NE(s->spurious_input_cube, nullptr);
  EXPECT_EQ(s->state_assumptions, nullptr);
  EXPECT_EQ(s->spurious_state_cube, nullptr);
  GREnv_destroy(genv);
}

TEST_F(GrEngineTest, PredecessorsPreferShortDistancesAndStatesThatLeadOn) {
  build();
  DDMgr_ptr dd = TesselEnv_dd(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  auto set = [&](const char* e) { return BddEnc_expr_to_bdd(enc, flat(e), Nil); };
  bdd_ptr s0 = set("x = 0"), s1 = set("x = 1"), s2 = set("x = 2"), t = set("TRUE");
  node_ptr g = parse("TRUE");
  GRDag_ptr root = GRDag_create_simple(s0, g);
  GRDag_ptr left = GRDag_create_simple(s1, g);
  GRDag_ptr right = GRDag_create_simple(s2, g);
  GRDag_add_inbound(left, root);
  GRDag_add_inbound(right, root);
  GRDag_ptr join = GRDag_create_aggregation(t);
  GRDag_add_inbound(join, left);
  GRDag_add_inbound(join, right);
  GRDag_ptr top = GRDag_create_simple(t, g);
  GRDag_add_inbound(top, join);
  EXPECT_EQ(join->distance, 1);
  EXPECT_EQ(top->distance, 2);
  EXPECT_EQ(GRDag_get_shortest_inbound(join), left); // a tie: the first
  // Through the aggregation to the simple node whose states meet P.
  EXPECT_EQ(GRDag_get_first_simple_valid_inbound(top, s2, dd), right);
  EXPECT_EQ(GRDag_get_first_simple_valid_inbound(top, s1, dd), left);
  // A single inbound node is taken without looking at its states.
  EXPECT_EQ(GRDag_get_first_simple_valid_inbound(left, s2, dd), root);
  GRDag_destroy(root, dd);
  for (bdd_ptr b : {s0, s1, s2, t})
    bdd_free(dd, b);
}

// The debugging listings of the support graph: every node once, numbered in
// the depth-first visiting order, each listed after its neighbours.
TEST_F(GrEngineTest, SupportGraphListingsNumberEveryNodeOnce) {
  build();
  DDMgr_ptr dd = TesselEnv_dd(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  node_ptr g = parse("TRUE");
  auto states = [&] { return BddEnc_expr_to_bdd(enc, flat("TRUE"), Nil); };
  GRDag_ptr root = GRDag_create_simple(states(), g);
  GRDag_ptr left = GRDag_create_simple(states(), g);
  GRDag_ptr right = GRDag_create_simple(states(), g);
  GRDag_add_inbound(left, root);
  GRDag_add_inbound(right, root);
  GRDag_ptr join = GRDag_create_aggregation(states());
  GRDag_add_inbounds(join, {left, right});
  GRDag_ptr top = GRDag_create_simple(states(), g);
  GRDag_add_inbound(top, join);
  printed();
  GRDag_print_inbounds(root, true, TesselEnv_streams(env));
  EXPECT_EQ(printed(), "[GR] printing inbounds for node 4\n\t1 \n"
                       "[GR] printing inbounds for node 5\n\t3 \n"
                       "[GR] printing inbounds for node 3\n\t2 4 \n"
                       "[GR] printing inbounds for node 2\n\t1 \n"
                       "[GR] printing inbounds for node 1\n\t\n");
  GRDag_print_outbounds(top, true, TesselEnv_streams(env));
  EXPECT_EQ(printed(), "[GR] printing outbounds for node 5\n\t2 \n"
                       "[GR] printing outbounds for node 4\n\t3 5 \n"
                       "[GR] printing outbounds for node 3\n\t2 \n"
                       "[GR] printing outbounds for node 2\n\t1 \n"
                       "[GR] printing outbounds for node 1\n\t\n");
  GRDag_destroy(root, dd);
}

// Leaf building reports its times at verbose level 2 (with implicit frame
// conditions, the splitting and the machine too), not at level 1.
TEST_F(GrEngineTest, LeafBuildingTimesAtVerboseLevelTwo) {
  for (const int level : {1, 2}) {
    TearDown();
    SetUp();
    build(GR_MODEL "INVARSPEC x != 3 | a | !a\n");
    const std::string cmd =
        "set verbose_level " + std::to_string(level) + "; check_invar_guided -R -e \"{i}[*]\"";
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    const std::string out = printed();
    for (const char* line :
         {"[GR] GRLeaf_GRNode_Building_Time: All: ", "; Sexp_Fsm_Efc: ", "; Bdd_Fsm_Efc: ",
          "\nGRLeaf_GRNode_Building_Ifc_Time: All: ", "; Split_Stuttering: ", "; Bdd_Fsm_Ifc: ",
          "[GR] GRLeaf_Stuttering_Getting_Time: Get_mono: ", "; Entailments: "})
      EXPECT_EQ(out.find(line) != std::string::npos, level == 2) << level << line << "\n" << out;
    EXPECT_NE(out.find("Computing GRDisjunct for BExpr"), std::string::npos);
  }
}

TEST_F(GrEngineTest, WithoutInitialStatesEveryInvariantIsTrue) {
  build("MODULE main\nVAR x : 0..3;\nINIT x = 1 & x = 2\nINVARSPEC x = 3\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 3; check_invar_guided -e \"{TRUE}[*]\""), 0);
  const std::string out = printed();
  PropDbAccessor_ptr dba = static_cast<PropDbAccessor_ptr>(TesselEnv_get_value(env, ENV_PROP_DBA));
  EXPECT_EQ(Prop_get_status(PropDbAccessor_get_prop_at_index(dba, 0)), Prop_True) << out;
  EXPECT_EQ(out.find("_img_in"), std::string::npos) << "an image was taken:\n" << out;
}

TEST_F(GrEngineTest, AGeneralisedInvariantEndsItsCounterexampleWithTheViolatingStep) {
  build(GR_MODEL "INVARSPEC next(x) != 2 | x = 2\nINVARSPEC next(b) = !b\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "check_invar_guided -e \"{i}[*]\""), 0) << printed();
  PropDbAccessor_ptr dba = static_cast<PropDbAccessor_ptr>(TesselEnv_get_value(env, ENV_PROP_DBA));
  Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, 0);
  ASSERT_EQ(Prop_get_status(p), Prop_False) << printed();
  EXPECT_EQ(Prop_get_status(PropDbAccessor_get_prop_at_index(dba, 1)), Prop_True);
  Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1);
  std::vector<int> xs;
  TRACE_FOREACH(t, step) {
    node_ptr v = Trace_step_get_value(t, step, flat("x"));
    xs.push_back(v == Nil ? -1 : node_get_int(v));
  }
  // 0 -> 1 under i, then the step into 2 that breaks it.
  ASSERT_GE(xs.size(), 3u);
  EXPECT_EQ(xs.front(), 0);
  EXPECT_EQ(xs[xs.size() - 2], 1);
  EXPECT_EQ(xs.back(), 2);
  // With -d and without a BDD machine a generalised invariant is skipped.
  TearDown();
  SetUp();
  ASSERT_EQ(run(GR_MODEL "INVARSPEC next(x) != 2 | x = 2\n",
                "flatten_hierarchy; encode_variables; build_flat_model"),
            0);
  EXPECT_EQ(Cmd_CommandExecute(env, "check_invar_guided -d -e \"{i}\""), 0);
  const std::string out = printed();
  EXPECT_NE(out.find("A BDD FSM is needed in order to check generalized invariants.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\" will not be verified unless a BDD FSM is provided  either specifying "
                     "the -f option or removing the -d option.\n"),
            std::string::npos)
      << out;
}

} // namespace
