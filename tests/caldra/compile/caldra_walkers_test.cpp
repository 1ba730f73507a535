// The extended compilation walkers (dependencies, flattening, predicate
// extraction and normalisation), the theory check of machines, and the
// installation and removal of the extended walkers.
#include "caldra_env_fixture.h"

#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/node/CaldraNode.h"
#include "caldra/core/time/TimePkg.h"
#include "caldra/core/time/walker/TimedCompile.h"

#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdint>

namespace {

// Runs the extended compilation walkers and the theory check on small models and compares the
// sets, nodes and codes they return. The first group shares this model, whose instance sub binds a
// to x and s to c, so flattening inside an instance can be followed by hand. The theory tests
// build a machine from a few declarations each and check the code and the report. The last test
// stops the packages by hand, time package first, and looks for walkers left in their masters.
const char kModel[] = "MODULE m(a, s)\n"
                      "LTLSPEC G ((a @F~ s) > 1.0)\n"
                      "MODULE main\n"
                      "VAR x : real; y : real; c : boolean; b : boolean; sub : m(x, c);\n"
                      "FUN f : real -> real;\n";

class CaldraWalkersTest : public CaldraEnvTest {
protected:
  void SetUp() override {
    CaldraEnvTest::SetUp();
    load(kModel);
    printed();
  }
  // Gives the flattened name, which is the form in which variables appear in the sets these tests
  // look into.
  node_ptr atom(const char* name) { return flat(name); }
};

// The context is Nil because the expressions passed in are already flattened. The returned set is
// a reference the caller can release.
Set_t deps(SymbTable_ptr st, node_ptr e) {
  return Formula_GetDependencies(st, e, Nil);
}

TEST_F(CaldraWalkersTest, DependenciesOfExtendedKinds) {
  node_ptr x = atom("x");
  Set_t d = deps(st(), flat("floor(x)"));
  // Both halves are needed: the set holds x, and it holds nothing besides.
  EXPECT_TRUE(Set_IsSingleton(d) && Set_IsMember(d, x));
  Set_ReleaseSet(d);
  d = deps(st(), flat("(x @O~ c)"));
  EXPECT_TRUE(Set_IsMember(d, x) && Set_IsMember(d, atom("c")));
  Set_ReleaseSet(d);
  d = deps(st(), flat("f(y)"));
  EXPECT_TRUE(Set_IsMember(d, atom("y")));
  Set_ReleaseSet(d);

  // A real literal has none, and the empty result is memoised.
  node_ptr lit = flat("1.5");
  EXPECT_TRUE(Set_IsEmpty(deps(st(), lit)));
  hash_ptr memo = formula_dependency_get_hash(TesselEnv_dependency(env), st());
  Tuple5 key;
  // The memo is found only under the full key, so the context, the filter and the time have to
  // match those used by the plain dependency call: Nil, VFT_CNIF and DEPENDENCY_TIME_NONE.
  formula_dependency_mk_hash_key(lit, Nil, VFT_CNIF, false, DEPENDENCY_TIME_NONE, &key);
  // An empty result is stored as the marker DEPENDENCY_EMPTY_SET, so the comparison is with that
  // marker and not with an empty set.
  EXPECT_EQ(formula_dependency_lookup_hash(memo, &key), DEPENDENCY_EMPTY_SET);
}

TEST_F(CaldraWalkersTest, FlatteningSamplingInAnInstanceIsSharedAndKeepsTheLine) {
  // Only parsed, not flattened, because a and s are parameters of module m and have a meaning only
  // in the context of an instance.
  node_ptr sampling = parse("(a @F~ s)");
  ASSERT_NE(sampling, Nil);
  node_ptr ctx = NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "sub"));
  // The parser's line number is a global. It gets a recognisable value here, so the check after
  // the two calls shows whether flattening left it changed.
  tessel_yylineno = 77;
  node_ptr first = Compile_FlattenSexp(st(), sampling, ctx);
  node_ptr second = Compile_FlattenSexp(st(), sampling, ctx);
  EXPECT_EQ(tessel_yylineno, 77);
  // Compares pointers: both calls have to return the same node.
  EXPECT_EQ(first, second);
  ASSERT_EQ(node_get_type(first), AT_NEXT);
  // In sub : m(x, c) the first argument is x and the second c, so a flattens to the variable x and
  // s to c.
  EXPECT_EQ(car(first), atom("x"));
  EXPECT_EQ(cdr(first), atom("c"));
}

TEST_F(CaldraWalkersTest, PredicateExtraction) {
  MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(st(), true);
  // The time package's walker, derived from the extended one, stands in its place.
  EXPECT_NE(dynamic_cast<CaldraPredicateExtractor*>(MasterNodeWalker_get_walker(
                MASTER_NODE_WALKER(pe), TIMED_PREDICATE_EXTRACTOR_NAME)),
            nullptr);
  // The core extractor must not be registered beside its replacement.
  EXPECT_EQ(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(pe), PREDICATE_EXTRACTOR_CORE_NAME),
            nullptr);
  // A boolean sampling over a variable without predicates: any boolean.
  EXPECT_EQ(MasterCompilePredicateExtractor_compute_preds(pe, flat("(b @O~ c)")),
            PREDICATES_ARBITRARY);
  // A real one: the variable's values and the flattened sampling itself.
  node_ptr sampling = flat("(x @O~ c)");
  Set_t values = MasterCompilePredicateExtractor_compute_preds(pe, sampling);
  // compute_preds can return these two special values in place of a set, so they are ruled out
  // before the result is searched for members.
  ASSERT_FALSE(values == PREDICATES_OVERAPPROX || values == PREDICATES_ARBITRARY);
  EXPECT_TRUE(Set_IsMember(values, atom("x")));
  EXPECT_TRUE(Set_IsMember(values, sampling));
  MasterCompilePredicateExtractor_destroy(pe);
}

TEST_F(CaldraWalkersTest, PredicateNormalisationHitsItsMemo) {
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st());
  EXPECT_NE(dynamic_cast<CaldraPredicateNormaliser*>(MasterNodeWalker_get_walker(
                MASTER_NODE_WALKER(pn), TIMED_PREDICATE_NORMALISER_NAME)),
            nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(pn), PREDICATE_NORMALISER_CORE_NAME),
            nullptr);
  // The root is the conjunction, its left child the comparison and the left child of that the
  // sampling, which is why car(car(e)) below is x @F~ c.
  node_ptr e = flat("(x @F~ c) > 1.0 & b");
  node_ptr once = MasterCompilePredicateNormaliser_normalise_expr(pn, e, true);
  // The key is made from the same expression, context and flag as the normalisation above; with
  // another flag it would not stand for this entry.
  node_ptr key = caldra_predicate_normaliser_key(env, car(car(e)), Nil, true);
  EXPECT_NE(find_assoc(pn->support->memo, key), Nil);
  EXPECT_EQ(MasterCompilePredicateNormaliser_normalise_expr(pn, e, true), once);
  // The set is passed by address and the call may put another in its place, so it is the value
  // left in preds afterwards that is checked and released.
  Set_t preds = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, once);
  EXPECT_FALSE(Set_IsEmpty(preds));
  Set_ReleaseSet(preds);
  MasterCompilePredicateNormaliser_destroy(pn);
}

// The theory check over machines of a few declarations.
class CaldraTheoryTest : public CaldraEnvTest {
protected:
  SexpFsm_ptr fsm(const std::string& vars) {
    // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. The
    // test therefore goes on after a failure, and the callers check the machine for null
    // themselves.
    EXPECT_EQ(run("MODULE main\n" + vars, "flatten_hierarchy; build_flat_model"), 0) << printed();
    return static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
  }
};

TEST_F(CaldraTheoryTest, CodesAndReports) {
  // accepted is the set of theories the caller can handle, and code names what the machine needs
  // beyond it, or is 0. An integer variable with CALDRA_THEORY_IC3 gives 2, while a real one with
  // the same mask gives 0. text is null exactly in the rows whose code is 0.
  struct Case {
    const char* vars;
    int accepted;
    int code;
    const char* text; // the explanation in the report
  } cases[] = {
      {"VAR b : boolean; w : unsigned word[3];\n", CALDRA_THEORY_BMC, 0, nullptr},
      {"VAR i : integer; x : real;\n", CALDRA_THEORY_BMC, 8,
       "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)"},
      {"VAR i : integer; b : boolean;\n", CALDRA_THEORY_IC3, 2, "Linear Integer Arithmetic (LIA)"},
      {"VAR x : real;\n", CALDRA_THEORY_IC3, 0, nullptr},
      {"VAR w : unsigned word[2];\n", CALDRA_THEORY_IC3, 16, "Bit Vector (BV)"},
      {"VAR x : real;\nFUN f : real -> real;\n", CALDRA_THEORY_BMC, 32,
       "Uninterpreted Function (UF)"},
      {"DEFINE d := TRUE;\n", CALDRA_THEORY_IC3, 0, nullptr},
  };
  for (const Case& k : cases) {
    // Each row reads a new model into the same environment, so the previous one has to be dropped
    // first.
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
    printed();
    SexpFsm_ptr m = fsm(k.vars);
    ASSERT_NE(m, nullptr) << k.vars;
    EXPECT_EQ(Caldra_compile_check_theory_fsm_language(env, m, k.accepted), k.code) << k.vars;
    EXPECT_EQ(printed(), "") << "the plain form never prints";
    // The reporting form returns only 0 or 1 and puts the detail into its message. For the bit
    // vector row the plain form gives 16, while this one gives 1 and prints the explanation.
    EXPECT_EQ(Caldra_compile_check_theory_fsm_constraints_report(env, m, k.accepted),
              k.code == 0 ? 0 : 1);
    const std::string report = printed();
    if (k.text == nullptr) {
      EXPECT_EQ(report, "");
    } else {
      // The whole output is compared, so a second message or a different line ending would fail
      // too.
      EXPECT_EQ(report, std::string("FSM language is not compatible with expected types: found "
                                    "unexpected ") +
                            k.text + "\n");
    }
  }
}

TEST_F(CaldraTheoryTest, ExplanationsOfCodes) {
  EXPECT_STREQ(CaldraFlagTheoryType_to_explanation(0), "");
  EXPECT_STREQ(CaldraFlagTheoryType_to_explanation(1), "Pure Boolean");
  EXPECT_STREQ(CaldraFlagTheoryType_to_explanation(4), "Linear Real Arithmetic (LRA)");
  EXPECT_STREQ(CaldraFlagTheoryType_to_explanation(64), "Arrays (AR)");
  // 3 combines 1 and 2 and has no explanation of its own. The answer is null, unlike the empty
  // string given for 0.
  EXPECT_EQ(CaldraFlagTheoryType_to_explanation(3), nullptr);
}

TEST_F(CaldraTheoryTest, AMachineWithoutVariablesNeedsNothing) {
  SexpFsm_ptr m = fsm("");
  ASSERT_NE(m, nullptr);
  // Even a mask that accepts nothing gives 0, because there is no variable that could need a
  // theory.
  EXPECT_EQ(Caldra_compile_check_theory_fsm_language(env, m, 0), 0);
}

// A clock counts as an integer in a discrete-time model and as a real in a
// continuous-time one; in an untimed model it is an internal error.
TEST_F(CaldraTheoryTest, ClocksCountByTimeDomain) {
  // The machine has only a boolean, so any code other than 0 below comes from the clock added to
  // the table afterwards.
  SexpFsm_ptr m = fsm("VAR b : boolean;\n");
  ASSERT_NE(m, nullptr);
  SymbLayer_ptr layer = SymbTable_create_layer(st(), "clocks", SYMB_LAYER_POS_DEFAULT);
  // The name is wrapped in a DOT node with a Nil context, the form of a variable of the main
  // module.
  SymbLayer_declare_state_var(layer, NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "clk")),
                              SymbTablePkg_clock_type(env));
  // The domain is stored as an integer in the pointer itself, so there is no object to keep alive
  // or free.
  auto domain = [&](std::intptr_t d) {
    TesselEnv_set_value(env, ENV_TIME_DOMAIN_TYPE, reinterpret_cast<void*>(d));
  };
  // Domain 2 counts the clock as an integer, which CALDRA_THEORY_IC3 does not accept, so the code
  // is 2. Domain 3 counts it as a real, which is accepted, so the code is 0.
  domain(2);
  EXPECT_EQ(Caldra_compile_check_theory_fsm_language(env, m, CALDRA_THEORY_IC3), 2);
  domain(3);
  EXPECT_EQ(Caldra_compile_check_theory_fsm_language(env, m, CALDRA_THEORY_IC3), 0);
  domain(1);
  // ErrorMgr_protect catches the internal error and returns a value other than 0 for it, so the
  // test can go on and read the message.
  EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] { (void)Caldra_compile_check_theory_fsm_language(env, m, 5); }),
            2);
  EXPECT_NE(printed().find("Language should not allow clock in untimed model; 8"),
            std::string::npos);
  // Removes the value this test stored, so that it is not still there when the fixture shuts the
  // environment down.
  TesselEnv_remove_value(env, ENV_TIME_DOMAIN_TYPE);
}

// After the quits the extended walkers are gone from their masters and
// registries; the core ones are not put back.
TEST_F(CaldraEnvTest, QuitsRemoveTheExtendedWalkers) {
  // The time package stops first, as in Caldra_Quit.
  TimePkg_quit(env);
  CaldraNodePkg_quit(env);
  CaldraCompilePkg_quit(env);
  // Takes a void pointer because the printers, the normaliser, the flattener and the predicate
  // normaliser are different types that share the node walker base.
  auto has = [](void* master, const char* name) {
    return MasterNodeWalker_get_walker(MASTER_NODE_WALKER(master), name) != nullptr;
  };
  EXPECT_FALSE(has(TesselEnv_wff_printer(env), CALDRA_PRINTER_WFF_NAME));
  EXPECT_FALSE(has(TesselEnv_iwff_printer(env), CALDRA_PRINTER_IWFF_NAME));
  EXPECT_FALSE(has(TesselEnv_sexp_printer(env), CALDRA_PRINTER_SEXP_NAME));
  EXPECT_FALSE(has(TesselEnv_wff_printer(env), "Core Wff Printer"));
  EXPECT_FALSE(has(TesselEnv_normalizer(env), CALDRA_NORMALIZER_NAME));
  EXPECT_FALSE(has(TesselEnv_flattener(env), CALDRA_FLATTENER_NAME));
  // Created after the quits, so it shows that a new master no longer receives the extended walker
  // either.
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st());
  EXPECT_FALSE(has(pn, CALDRA_PREDICATE_NORMALISER_NAME));
  MasterCompilePredicateNormaliser_destroy(pn);
  // The printers come back for the framework's own quit.
  CaldraNodePkg_init(env);
}

} // namespace
