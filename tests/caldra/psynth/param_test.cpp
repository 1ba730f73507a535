// The parameter-synthesis syntax: the flattened forms of PARSYNTH
// problems (VALID written or not, SAT, the options), their wff and
// s-expression prints, and the walkers that Param_reset leaves in place.
#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/psynth/Param.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/node/MasterNodeWalker.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Feeds PARSYNTH text through the parser and flattener and checks the resulting nodes, their two
// printed forms and the walkers that handle them. bodies() loads one fixed model with the problems
// appended, then reads the problem list from the environment, so the model must be read before the
// list exists. The static accessors take apart the bodies it returns. The print test builds the
// same node shapes by hand instead, and the reset test looks only at the environment's master
// walkers.
class ParamTest : public CaldraEnvTest {
protected:
  // The flattened bodies of the model's problems, in order.
  std::vector<node_ptr> bodies(const std::string& problems) {
    std::string model = "MODULE main\nVAR x : boolean; a : boolean; b : boolean; n : 0..3;\n";
    model += problems;
    EXPECT_EQ(run(model), 0) << printed();
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    std::vector<node_ptr> r;
    for (node_ptr l = FlatHierarchy_get_psynth_problems(fh); l != Nil; l = cdr(l)) {
      node_ptr flat = Compile_FlattenSexp(st(), car(l), Nil);
      r.push_back(cdr(car(flat))); // PSYNTH_PROB (CONTEXT (nil, body))
    }
    return r;
  }
  // A body has a COLON node as its car and the problem's name as its cdr. The COLON's car is the
  // VALID or SAT node, whose own car is the parameter list, and its cdr is the option list, Nil
  // when no option is written.
  static node_ptr quantifier(node_ptr body) { return car(car(body)); }
  static node_ptr options(node_ptr body) { return cdr(car(body)); }
};

TEST_F(ParamTest, ValidWrittenOrNotIsTheSameProblemAndSatIsExistential) {
  const std::vector<node_ptr> b = bodies("PARSYNTH p := { a, b | VALID G x }\n"
                                         "PARSYNTH q := { a, b | G x }\n"
                                         "PARSYNTH r := { a, b | SAT G x }\n");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(node_get_type(quantifier(b[0])), PSYNTH_PROB_VALID);
  EXPECT_EQ(node_get_type(quantifier(b[1])), PSYNTH_PROB_VALID);
  EXPECT_EQ(sexp(quantifier(b[0])), sexp(quantifier(b[1])));
  EXPECT_EQ(options(b[1]), Nil);
  EXPECT_EQ(node_get_type(quantifier(b[2])), PSYNTH_PROB_SAT);
  EXPECT_EQ(sexp(car(quantifier(b[2]))), sexp(car(quantifier(b[0])))) << "the same parameters";
  EXPECT_EQ(wff(cdr(b[0])), "p");
}

TEST_F(ParamTest, MononegWithMaxIsAccepted) {
  const std::vector<node_ptr> b = bodies("PARSYNTH p := { a | SAT F x, MONONEG, MAX(n) }\n");
  ASSERT_EQ(b.size(), 1u);
  std::vector<int> kinds;
  for (node_ptr o = options(b[0]); o != Nil; o = cdr(o))
    kinds.push_back(node_get_type(car(o)));
  // Sorting removes the dependence on the order in which the option list is built. The expected
  // vector must then stay in ascending order of the node type numbers.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{MAXU, MONONEG}));
}

TEST_F(ParamTest, WffAndSexpPrints) {
  load("MODULE main\nVAR x : boolean; a : boolean; b : boolean; p : boolean;\n");
  node_ptr params = NodeMgr_cons(nm(), flat("a"), NodeMgr_cons(nm(), flat("b"), Nil));
  node_ptr valid = NodeMgr_find_node(nm(), PSYNTH_PROB_VALID, params, flat("x"));
  node_ptr sat = NodeMgr_find_node(nm(), PSYNTH_PROB_SAT, params, flat("x"));
  node_ptr mono = NodeMgr_find_node(nm(), MONOPOS, Nil, Nil);
  node_ptr body = NodeMgr_find_node(nm(), PSYNTH_PROB_BODY,
                                    NodeMgr_find_node(nm(), COLON, valid, Nil), flat("p"));
  // The expected text of the children comes from the printer itself, so the cases below pin only
  // what the PSYNTH nodes add around them: keyword, parentheses, spaces and newlines.
  const std::string children = sexp(params) + sexp(flat("x"));
  const struct {
    node_ptr node;
    const char* wff;
    std::string sexp;
  } cases[] = {
      {valid, "a, b | VALIDx", "\n (PSYNTH_PROB_VALID " + children + ")\n"},
      {sat, "a, b | SATx", "\n (PSYNTH_PROB_SAT " + children + ")\n"},
      {mono, "MONOPOS", "MONOPOS"},
      {NodeMgr_find_node(nm(), MONONEG, Nil, Nil), "MONONEG", "MONONEG"},
      {NodeMgr_find_node(nm(), MONONONE, Nil, Nil), "MONONONE", "MONONONE"},
      {body, "p := { a, b | VALIDx }",
       "(PSYNTH_PROB_BODY " + sexp(car(body)) + sexp(flat("p")) + ")\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wff(c.node), c.wff);
    EXPECT_EQ(sexp(c.node), c.sexp) << c.wff;
  }
}

TEST_F(ParamTest, ResetLeavesOneWalkerInEachMaster) {
  // The second reset runs with the walkers of the first already registered. A count of 2 below
  // would mean that a reset adds without removing, and a count of 0 that it removes without
  // adding.
  Param_reset(env);
  Param_reset(env);
  auto count = [](void* master, const char* name) {
    int n = 0;
    for (NodeWalker_ptr w : MASTER_NODE_WALKER(master)->walkers)
      n += std::string(w->name) == name ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(TesselEnv_wff_printer(env), PSYNTH_PRINTER_NAME), 1);
  EXPECT_EQ(count(TesselEnv_sexp_printer(env), PSYNTH_PRINTER_NAME), 1);
  EXPECT_EQ(count(TesselEnv_flattener(env), PSYNTH_FLATTENER_NAME), 1);
}

} // namespace
