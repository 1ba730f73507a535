// The transcendental walkers, started and stopped by the SMT package: the
// typing of the functions and its reports, dependencies (pow's constant
// exponent), printing, the formula rewriter's monitors, and the pi layer.
#include "../compile/caldra_env_fixture.h"
#include "../compile/extended_expr_generator.h"

#include "caldra/core/quorix/quorix.h"
#include "caldra/core/quorix/wff/Transcendental.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"

namespace {

// Two declarations are added to the shared model: k is an integer variable, so pow(x, k) has an
// exponent that is not constant, and u is a real input, which the rewriter test uses as the base
// of pow.
const char kModel[] = EXTENDED_EXPR_MODEL "VAR k : integer;\nIVAR u : real;\n";

// The SMT package, started by the fixture's package start-up, starts them.
class TranscendentalTest : public CaldraEnvTest {
protected:
  // The base set-up comes first because load() works in the environment it prepares. The result of
  // printed() is dropped on purpose: it takes away the text left by loading, so a later search of
  // printed() sees only what the test itself caused.
  void SetUp() override {
    CaldraEnvTest::SetUp();
    load(kModel);
    printed();
  }
};

TEST_F(TranscendentalTest, Typing) {
  // The result of pow follows its operands: integer with integer gives integer, while a real base
  // gives real even with the integer exponent 2. The line for sin and cos shows that an integer
  // argument is accepted and still yields a real.
  EXPECT_TRUE(SymbType_is_integer(type_of("pow(i, 2)")));
  EXPECT_TRUE(SymbType_is_real(type_of("pow(x, 2)")));
  EXPECT_TRUE(SymbType_is_real(type_of("sin(x) + cos(i)")));
  EXPECT_TRUE(SymbType_is_real(type_of("pi")));
  EXPECT_TRUE(SymbType_is_boolean(type_of("sqrt(x) > ln(pow(x, 3)) & exp(pi) < atan(1)")));
  std::string report;
  // A real exponent is refused even when the base is real too. The report lists the operand types
  // in order after the function's name, and the searched text starts inside the quotation that the
  // message opens.
  EXPECT_TRUE(is_error(type_of("pow(x, x)", &report)));
  EXPECT_NE(report.find("illegal operand types of: pow\" : real,real"), std::string::npos)
      << report;
  EXPECT_TRUE(is_error(type_of("sqrt(b)", &report)));
  EXPECT_NE(report.find("illegal operand types of: sqrt\" : boolean"), std::string::npos) << report;
  EXPECT_TRUE(is_error(type_of("sin(c)", &report)));
  EXPECT_NE(report.find("operand types of: sin\" : boolean"), std::string::npos) << report;
}

TEST_F(TranscendentalTest, DeepNestingIsALocatedError) {
  std::string text = "x";
  // The text grows from the inside out: n = 0 gives sin(x), n = 1 gives floor(sin(x)), and the
  // last round, n = 49999, puts floor outermost.
  for (int n = 0; n < 50000; ++n)
    text = (n % 2 == 0 ? "sin(" : "floor(") + text + ")";
  node_ptr e = parse(text);
  ASSERT_NE(e, Nil);
  // Flattening and type checking both run under protection, so an error raised in either comes
  // back as a status instead of ending the test. The message checked below tells which error it
  // was.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    (void)TypeChecker_get_expression_type(tc(), Compile_FlattenSexp(st(), e, Nil), Nil);
  });
  EXPECT_EQ(status, 2);
  EXPECT_NE(printed().find("expression nested too deeply"), std::string::npos);
  // The same two functions at a shallow depth still type-check, so the abandoned deep walk leaves
  // the checker usable.
  EXPECT_TRUE(SymbType_is_real(type_of("sin(floor(x))")));
}

TEST_F(TranscendentalTest, DependenciesNeedAConstantExponent) {
  // Only the base contributes a variable; the constant 2 adds nothing to the set.
  Set_t d = Formula_GetDependencies(st(), flat("pow(x, 2)"), Nil);
  EXPECT_TRUE(Set_IsSingleton(d) && Set_IsMember(d, flat("x")));
  Set_ReleaseSet(d);
  EXPECT_TRUE(Set_IsEmpty(Formula_GetDependencies(st(), flat("pi"), Nil)));
  // The expression is flattened outside the protected call, so the expected error can come only
  // from computing the dependencies. The release inside the lambda is reached only if no error is
  // raised.
  node_ptr e = flat("pow(x, k)");
  const int status = ErrorMgr_protect(
      TesselEnv_errors(env), [&] { Set_ReleaseSet(Formula_GetDependencies(st(), e, Nil)); });
  EXPECT_EQ(status, 2);
  EXPECT_NE(printed().find("is not a constant number expression"), std::string::npos);
}

TEST_F(TranscendentalTest, PrintingAndNormalisation) {
  node_ptr p = flat("pow(x, 2)");
  // The printer's exact spelling is fixed here: no space after the comma in pow, and pi written in
  // capitals although it is read in lower case.
  EXPECT_EQ(wff(p), "pow(x,2)");
  EXPECT_EQ(wff(flat("sqrt(x) + pi")), "sqrt(x) + PI");
  EXPECT_EQ(wff(flat("pi")), "PI");
  // In the s-expression form each node starts on a new line, which is why even a lone constant
  // begins with a line break.
  EXPECT_EQ(sexp(flat("pi")), "\nPI_CONST");
  EXPECT_EQ(sexp(flat("sin(pi)")), "\n(SIN_FUN \nPI_CONST)");
  // Flattening makes unshared applications; the normaliser makes them one.
  node_ptr again = flat("pow(x, 2)");
  EXPECT_NE(again, p);
  MasterNormalizer_ptr norm = TesselEnv_normalizer(env);
  // This compares pointers, not structure: both applications must map to the very same normalised
  // node.
  EXPECT_EQ(MasterNormalizer_normalize_node(norm, again), MasterNormalizer_normalize_node(norm, p));
  // The pi layer declares pi.
  EXPECT_TRUE(SymbTable_is_symbol_constant(st(), NodeMgr_find_node(nm(), PI_CONST, Nil, Nil)));
}

// pow(u, F c), u an input: the base becomes a monitor variable and the
// whole stays temporal.
TEST_F(TranscendentalTest, RewritingPowOverAnInputAndATemporalExponent) {
  NodeMgr_ptr m = nm();
  node_ptr u = flat("u");
  // The formula is assembled from nodes rather than parsed. The future operator in the exponent is
  // what keeps the result temporal after the input in the base has been replaced.
  node_ptr e = NodeMgr_find_node(m, POW_FUN, u, NodeMgr_find_node(m, OP_FUTURE, flat("c"), Nil));
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SymbLayer_ptr layer = SymbTable_create_layer(st(), "monitors", SYMB_LAYER_POS_DEFAULT);
  MasterWffRewriter_ptr rewriter = MasterWffRewriter_create(env);
  NodeList_ptr subst = NodeList_create();
  // The formula is passed by address and replaced in place, so e is the rewritten formula from
  // here on, while u still names the original base.
  const int status = master_wff_rewriter_rewrite(rewriter, WFF_REWRITE_METHOD_STANDARD, layer, fh,
                                                 &e, LTLSPEC, subst);
  EXPECT_EQ(status, WFF_REWRITE_TEMPORAL);
  ASSERT_EQ(node_get_type(e), POW_FUN);
  EXPECT_NE(wff(car(e)).find("__WFF_MONITOR_"), std::string::npos) << wff(car(e));
  // One substitution is recorded, for the input base alone; the temporal exponent gets no monitor.
  // The second half of the pair is the expression that was replaced.
  ASSERT_EQ(NodeList_get_length(subst), 1);
  auto* pair =
      reinterpret_cast<Pair_ptr>(NodeList_get_elem_at(subst, NodeList_get_first_iter(subst)));
  EXPECT_EQ(static_cast<node_ptr>(Pair_get_second(pair)), u);
  Pair_destroy(pair);
  NodeList_destroy(subst);
  MasterWffRewriter_destroy(rewriter);
}

TEST_F(TranscendentalTest, RoundTripOfGeneratedExpressionsWithTranscendentalFunctions) {
  round_trip(*this, 1228, true);
}

TEST_F(TranscendentalTest, QuitsRemoveThePiLayerEverywhere) {
  ASSERT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << printed();
  auto* bdd = static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER));
  ASSERT_NE(bdd, nullptr);
  // The layer is committed to the encoder by hand so that quitting has something to remove there.
  // The three places are asserted to hold the layer beforehand, as the checks after the quit would
  // otherwise pass without proving anything.
  BaseEnc_commit_layer(BASE_ENC(bdd), TRANSCENDENTAL_PI_LAYER);
  ASSERT_TRUE(BaseEnc_layer_occurs(BASE_ENC(bdd), TRANSCENDENTAL_PI_LAYER));
  ASSERT_TRUE(SymbTable_is_layer_in_class(st(), TRANSCENDENTAL_PI_LAYER, ARTIFACTS_LAYERS_CLASS));
  // The package is stopped while the environment, its symbol table and the encoder are still
  // alive, so each can be asked afterwards what remains.
  Quorix_quit(env);
  EXPECT_EQ(SymbTable_get_layer(st(), TRANSCENDENTAL_PI_LAYER), nullptr);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(bdd), TRANSCENDENTAL_PI_LAYER));
  EXPECT_FALSE(SymbTable_is_layer_in_class(st(), TRANSCENDENTAL_PI_LAYER, ARTIFACTS_LAYERS_CLASS));
  // The walkers are looked up by name in the type checker and in the formula printer; a null
  // result means that they are no longer registered.
  EXPECT_EQ(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(tc()), TRANSCENDENTAL_CHECKER_NAME),
            nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                        TRANSCENDENTAL_PRINTER_NAME),
            nullptr);
}

} // namespace
