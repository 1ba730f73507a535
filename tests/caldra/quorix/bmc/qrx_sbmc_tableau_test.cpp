// The pieces of SMT SBMC one by one: the names of the SBMC variables and
// their layer, the formula a check refutes, the variables it covers, the
// subformula records, state vectors, InLoop and simple paths, the base and
// k-invariant constraints (by the solver's answers or by the expressions
// themselves), and a check that ends by an error leaving nothing behind.
#include "../qrx_bmc_fixture.h"

#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmcTableauInc.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/prob/prop/Prop.h"

#include <functional>
#include <utility>

namespace {

// The lookups made after a whole check mean something only while this is the name the checker
// gives its own layer; under another name they would find nothing whether or not the layer was
// removed.
constexpr const char* kLayer = "LTL translation vars";

// Properties are fetched by position, so their order matters: prop(0) is G (p | z), prop(1) is G x
// < 3, which fails once x has counted 0, 1, 2, 3. The initial q is left open and z never changes.
// The text ends with a newline so that fairness sections can be appended.
const std::string kModel =
    "MODULE main\nVAR p : boolean; q : boolean; x : integer;\nFROZENVAR z : boolean;\n"
    "IVAR i : boolean;\nASSIGN init(p) := FALSE; next(p) := q; next(q) := !q;\n"
    "  init(x) := 0; next(x) := x + 1;\n"
    "LTLSPEC G (p | z)\nLTLSPEC G x < 3\nLTLSPEC F i\n";

// Loads the model in SetUp, then leaves each test to build up what it needs: setup() creates the
// SBMC variables, the layer and the subformula records, and vectors() fills in the records' values
// per time, which tr() and the unrolling functions read. It must be called after setup(), since it
// works on the formula stored there.
class QrxSbmcTableauTest : public QrxBmcTest {
public:
  void SetUp() override {
    QrxBmcTest::SetUp();
    model(kModel);
  }
  // A non-null vars_ marks that setup() ran. The layer is shut down while the machine, the encoder
  // and the variables still exist, and before the base class tears down the environment. Clearing
  // vars_ lets tests that call TearDown by hand go through it again later without releasing twice.
  void TearDown() override {
    if (vars_ != nullptr) {
      Qrx_Sbmc_inc_shutdown_layer(fsm(), enc_, kLayer, &info_);
      qrx_sbmc_state_vars_destroy(vars_);
      vars_ = nullptr;
    }
    QrxBmcTest::TearDown();
  }
  // The SBMC layer and records over the formula.
  void setup(node_ptr f, bool virtual_unrolling = true) {
    // Nothing from an earlier setup() is released here, so a test that calls it twice in one
    // environment must first shut the layer down and destroy vars_ itself.
    enc_ = bmc_enc();
    vars_ = qrx_sbmc_state_vars_create(env);
    node_ptr sp = Nil;
    Qrx_Sbmc_inc_setup_layer(fsm(), enc_, kLayer, vars_, f, virtual_unrolling, 0, false, &sp,
                             &info_);
    f_ = f;
  }
  // The node manager hands back the one shared node for equal type and children. The tests rely on
  // it: records are looked up by node, and expected constraints are compared by pointer.
  node_ptr op(int type, node_ptr a, node_ptr b = Nil) {
    return NodeMgr_find_node(nm(), type, a, b);
  }
  sbmc_node_info* info(node_ptr n) { return sbmc_node_info_assoc_find(info_, n); }
  int depth(node_ptr n) { return sbmc_node_info_get_past_depth(info(n)); }
  // A node that got no variable of its own may have no array at all, which counts as 0.
  int nvars(node_ptr n) {
    array_t* v = sbmc_node_info_get_trans_vars(info(n));
    return v == nullptr ? 0 : array_n(v);
  }
  // Whether a loop exists is one choice for the whole path, so the variable is read at index 0
  // whatever the bound.
  node_ptr loop_exists() { return at(vars_->LoopExists_var, 0); }
  // The state vectors of L, E and the states 0 .. n + 1 (what bound n reads).
  void vectors(int n) {
    // Index 0 is L, index 1 is E, and state s sits at index s + 2. For n = 0 this fills 0 to 3: L,
    // E, state 0 and state 1, the last being needed because the row of a future operator at state
    // 0 reads its value at state 1.
    for (int t = 0; t <= n + 3; ++t)
      qrx_sbmc_init_state_vector(enc_, f_, info_, t, vars_->LastState_var, loop_exists());
  }
  // The value of f at index t (not state t) and past depth d, taken from an array per index of
  // arrays per depth. It is valid only for indices vectors() has filled and for d up to depth(f).
  node_ptr tr(node_ptr f, int t, int d = 0) {
    return array_fetch(node_ptr, array_fetch(array_t*, sbmc_node_info_get_trans_bes(info(f)), t),
                       d);
  }
  // Whether the constraints together with e can hold.
  bool satisfiable(lsList cs, node_ptr e) {
    // The assertions are made inside a backtrack point, so they vanish afterwards and one test can
    // ask several independent questions of the same encoder. The list stays the caller's.
    QrxEnc_push_backtrack_point(enc_);
    lsGen gen = lsStart(cs);
    lsGeneric c = nullptr;
    while (lsNext(gen, &c, LS_NH) == LS_OK)
      QrxEnc_assert_expr(enc_, static_cast<node_ptr>(c));
    lsFinish(gen);
    QrxEnc_assert_expr(enc_, e);
    // Only the answer 1 counts as satisfiable; every other result of the solver is reported as
    // false.
    const bool sat = QrxEnc_solve(enc_) == 1;
    QrxEnc_pop_backtrack_point(enc_);
    return sat;
  }
  // Looks for the very node, not for an equivalent formula. An expected constraint must therefore
  // be built with the same ExprMgr calls, and operands in a matching order, as the tableau uses.
  static bool contains(lsList cs, node_ptr e) {
    lsGen gen = lsStart(cs);
    lsGeneric c = nullptr;
    bool found = false;
    while (lsNext(gen, &c, LS_NH) == LS_OK)
      found = found || c == e;
    lsFinish(gen);
    return found;
  }

  // The encoder comes from bmc_enc(). The state variables and the records are released in
  // TearDown; info_ is filled through its address by the layer's setup and handed back the same
  // way to its shutdown.
  QrxEnc_ptr enc_ = nullptr;
  qrx_sbmc_state_vars* vars_ = nullptr;
  hash_ptr info_ = nullptr;
  node_ptr f_ = Nil;
};

TEST_F(QrxSbmcTableauTest, NamesAndTheLayerOfSuccessiveChecks) {
  // A check numbers its variables 0 and removes its layer; the next one
  // numbers them 1.
  ASSERT_EQ(Quorix_sbmc_check_zigzag_inc(env, prop(0), 0, true, false), 0);
  // The id read back is the last one given out: 0 after this single check, so the setup below
  // takes 1.
  EXPECT_EQ(qrx_sbmc_get_unique_id(env), 0);
  EXPECT_EQ(SymbTable_get_layer(st(), kLayer), nullptr);
  setup(op(OP_GLOBAL, var("p")));
  EXPECT_EQ(print(vars_->l_var), "1_#LTL_l");
  EXPECT_EQ(print(vars_->LastState_var), "1_#LTL_LastState");
  lsGeneric first = nullptr;
  lsLastItem(vars_->translation_vars_pd0, &first, LS_NH);
  EXPECT_EQ(print(static_cast<node_ptr>(first)), "1_#LTL_t0");
  // The same release as in TearDown, done early so that the second setup() starts with no layer
  // and no variables.
  Qrx_Sbmc_inc_shutdown_layer(fsm(), enc_, kLayer, &info_);
  qrx_sbmc_state_vars_destroy(vars_);
  vars_ = nullptr;
  // Ids 0 and 1 are used up by now; the reset makes the next setup start from 0 again.
  qrx_sbmc_reset_unique_id(env);
  setup(op(OP_GLOBAL, var("p")));
  EXPECT_EQ(print(vars_->l_var), "0_#LTL_l");
}

// The property used is false, so a check that tried enough bounds would change its status. Its
// staying unchecked, together with the exact output, shows that no bound was examined.
TEST_F(QrxSbmcTableauTest, ANegativeBoundTriesNoBound) {
  // Discards what loading the model printed, because the comparison below is with the entire
  // output.
  printed();
  ASSERT_EQ(Quorix_sbmc_check_zigzag_inc(env, prop(1), -1, true, false), 0);
  EXPECT_EQ(printed(), "-- terminating with bound -1000.\n");
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
}

TEST_F(QrxSbmcTableauTest, FormulaToRefuteAndTheVariablesItCovers) {
  Prop_compute_ground_sexp_fsm(env, prop(0));
  node_ptr f = qrx_sbmc_make_boolean_formula(env, prop(0));
  // The model has no fairness here, so the result is just the negated property in negation normal
  // form, with no G F conjunct.
  EXPECT_EQ(f, qrx_bmc_make_nnf(st(), ExprMgr_not(em(), Prop_get_flattened_expr(prop(0), st()))));
  setup(f);
  // The transition variables are entered by hand, in the order p, q, because the search for
  // relevant variables picks from this list and its order decides which comes first in the
  // results.
  lsNewEnd(vars_->trans_state_vars, var("p"), LS_NH);
  lsNewEnd(vars_->trans_state_vars, var("q"), LS_NH);
  qrx_sbmc_find_relevant_vars(env, vars_, fsm(), f);
  // p once, at its transition place; the frozen z in no list.
  EXPECT_EQ(lsLength(vars_->formula_state_vars), 1);
  EXPECT_EQ(lsLength(vars_->formula_input_vars), 0);
  // q does not occur in the formula but still counts: two states that differ only in q are
  // different states of a simple path.
  EXPECT_EQ(lsLength(vars_->simple_path_system_vars), 2);
  lsGeneric first = nullptr;
  lsFirstItem(vars_->simple_path_system_vars, &first, LS_NH);
  EXPECT_EQ(static_cast<node_ptr>(first), var("p"));
  // Setting the layer up again over the records first shuts the old one down.
  node_ptr sp = Nil;
  Qrx_Sbmc_inc_setup_layer(fsm(), enc_, kLayer, vars_, f, true, 0, false, &sp, &info_);
  EXPECT_NE(SymbTable_get_layer(st(), kLayer), nullptr);
}

TEST_F(QrxSbmcTableauTest, JusticeAndCompassion) {
  struct Case {
    const char* fairness;
    const char* expected; // the justice conjoined, "" when refused
    const char* message;
  };
  const Case cases[] = {
      {"JUSTICE q\n", "q", nullptr},
      {"COMPASSION (p, q)\n", "", "Compassion not handled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fairness);
    // Fairness belongs to the model, so each case needs a fresh environment. The base SetUp is
    // called rather than this class's own, which would load the model without the fairness line.
    TearDown();
    encoders.clear();
    QrxBmcTest::SetUp();
    model(kModel + c.fairness);
    Prop_compute_ground_sexp_fsm(env, prop(0));
    printed();
    node_ptr f = Nil;
    // The call may end by an error instead of returning; fails() turns that into a result, and f
    // then stays Nil.
    const bool failed = fails([&] { f = qrx_sbmc_make_boolean_formula(env, prop(0)); });
    const std::string out = printed();
    if (c.message != nullptr) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // An empty expected text stands for a refusal, so the error must occur in exactly those cases.
    EXPECT_EQ(failed, std::string(c.expected).empty());
    if (failed) continue;
    // JUSTICE q adds the conjunct G F q to the negated property: a counterexample must meet q
    // infinitely often.
    node_ptr gf = op(OP_GLOBAL, op(OP_FUTURE, var(c.expected)));
    node_ptr phi = Prop_get_flattened_expr(prop(0), st());
    EXPECT_EQ(f, qrx_bmc_make_nnf(st(), ExprMgr_and(em(), ExprMgr_not(em(), phi), gf)));
  }
}

// A justice constraint with a temporal operator (the model language has
// none; other packages may build such machines) is dropped with the
// fairness filter's warning, and the propositional one is kept.
TEST_F(QrxSbmcTableauTest, ATemporalJusticeConstraintIsDroppedWithTheWarning) {
  TearDown();
  encoders.clear();
  QrxBmcTest::SetUp();
  model(kModel + "JUSTICE q\n");
  Prop_compute_ground_sexp_fsm(env, prop(0));
  FlatHierarchy_ptr h = SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(prop(0)));
  node_ptr kept = FlatHierarchy_get_justice(h);
  // The temporal constraint goes in front of the existing list, which is why the warning names
  // index 0. The cell is made with new_node, not find_node, so that this test owns it and may free
  // it at the end.
  node_ptr temporal = NodeMgr_new_node(nm(), CONS, op(OP_FUTURE, var("p")), kept);
  FlatHierarchy_set_justice(h, temporal);
  // The logger writes where the test reads the output.
  OStream_ptr log = Logger_get_ostream(TesselEnv_logger(env));
  FILE* log_stream = OStream_get_stream(log);
  OStream_set_stream(log, StreamMgr_get_error_stream(TesselEnv_streams(env)));
  set_verbose_level(TesselEnv_options(env), 1);
  printed();
  node_ptr f = Nil;
  const bool failed = fails([&] { f = qrx_sbmc_make_boolean_formula(env, prop(0)); });
  const std::string out = printed();
  // Verbosity, the logger's stream and the justice list are all put back before the first
  // assertion, as a failing ASSERT leaves the test at once and would skip the restoring.
  set_verbose_level(TesselEnv_options(env), 0);
  OStream_reset_stream(log);
  OStream_set_stream(log, log_stream);
  // The hierarchy gets its own list back before the extra cell is freed; the other order would
  // leave it pointing at a freed node.
  FlatHierarchy_set_justice(h, kept);
  NodeMgr_free_node(nm(), temporal);
  ASSERT_FALSE(failed) << out;
  EXPECT_NE(out.find("Warning!\n  One offending fairness formula contains one or more temporal "
                     "operators.\n  The offending formula has been found at index [0] into the "
                     "fairness list.\n"),
            std::string::npos)
      << out;
  node_ptr phi = Prop_get_flattened_expr(prop(0), st());
  node_ptr gf = op(OP_GLOBAL, op(OP_FUTURE, var("q")));
  EXPECT_EQ(f, qrx_bmc_make_nnf(st(), ExprMgr_and(em(), ExprMgr_not(em(), phi), gf)));
}

// With virtual unrolling a past operator adds one to the depth, and a node of depth d has d + 1
// variables: Y p has depth 1 and 2 variables, Y Y p depth 2 and 3. Without it every depth is 0 and
// one variable is enough. A lone atom needs none, but an atom under X gets one, as its value is
// read at another time.
TEST_F(QrxSbmcTableauTest, SubformulaRecords) {
  // The formula and the node looked at, over p, q and Y p.
  using Pick = std::function<std::pair<node_ptr, node_ptr>(node_ptr, node_ptr, node_ptr)>;
  struct Case {
    const char* name;
    Pick pick;
    bool virtual_unrolling;
    int depth, vars;
  };
  const Case cases[] = {
      {"a lone atom", [](node_ptr p, node_ptr, node_ptr) { return std::make_pair(p, p); }, true, 0,
       0},
      {"X p gives p a variable",
       [&](node_ptr p, node_ptr, node_ptr) { return std::make_pair(op(OP_NEXT, p), p); }, true, 0,
       1},
      {"Y p without unrolling",
       [](node_ptr, node_ptr, node_ptr yp) { return std::make_pair(yp, yp); }, false, 0, 1},
      {"H p without unrolling",
       [&](node_ptr p, node_ptr, node_ptr) {
         return std::make_pair(op(OP_HISTORICAL, p), op(OP_HISTORICAL, p));
       },
       false, 0, 1},
      {"p S q without unrolling",
       [&](node_ptr p, node_ptr q, node_ptr) {
         return std::make_pair(op(SINCE, p, q), op(SINCE, p, q));
       },
       false, 0, 1},
      {"Y Y p",
       [&](node_ptr, node_ptr, node_ptr yp) {
         return std::make_pair(op(OP_PREC, yp), op(OP_PREC, yp));
       },
       true, 2, 3},
      {"Y p inside Y Y p",
       [&](node_ptr, node_ptr, node_ptr yp) { return std::make_pair(op(OP_PREC, yp), yp); }, true,
       1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    encoders.clear();
    SetUp();
    node_ptr p = var("p");
    // The nodes are picked only now because they belong to the environment just created; nodes
    // built with the table of cases would belong to the one already torn down.
    const auto [formula, node] = c.pick(p, var("q"), op(OP_PREC, p));
    setup(formula, c.virtual_unrolling);
    EXPECT_EQ(depth(node), c.depth);
    EXPECT_EQ(nvars(node), c.vars);
  }
  // A shared subformula has one record: G (Y p) & F (Y p) gives G, F, Y p
  // and p variables, not a second set for Y p.
  TearDown();
  encoders.clear();
  SetUp();
  node_ptr yp = op(OP_PREC, var("p"));
  setup(ExprMgr_and(em(), op(OP_GLOBAL, yp), op(OP_FUTURE, yp)));
  // This list holds one depth-0 variable per node, hence 4. Separate records for the two
  // occurrences of Y p would bring Y p and p in twice and make it 6.
  EXPECT_EQ(lsLength(vars_->translation_vars_pd0), 4);
}

TEST_F(QrxSbmcTableauTest, AnInputHasNoValueAtTheLastStateWithoutLoop) {
  node_ptr i = var("i");
  setup(ExprMgr_or(em(), i, ExprMgr_not(em(), i)));
  vectors(0);
  // The list is empty on purpose: the rule must come from the state vectors alone, without any
  // unrolling constraint.
  lsList none = lsCreate();
  node_ptr last_no_loop =
      ExprMgr_and(em(), at(vars_->LastState_var, 2), ExprMgr_not(em(), loop_exists()));
  // At bound 0 the last state is state 0, index 2. There both i and its negation must be false
  // when no loop exists, so neither can serve as a witness; without that condition each can be
  // true.
  for (node_ptr n : {i, ExprMgr_not(em(), i)}) {
    EXPECT_FALSE(satisfiable(none, ExprMgr_and(em(), last_no_loop, tr(n, 2))));
    EXPECT_TRUE(satisfiable(none, tr(n, 2)));
  }
  lsDestroy(none, nullptr);
}

TEST_F(QrxSbmcTableauTest, InLoopAndSimplePaths) {
  setup(op(OP_GLOBAL, var("p")));
  array_t* in_loop = array_alloc(node_ptr, 1);
  // State 0 is never inside the loop, so its entry is the constant false and there is no
  // constraint to return. Entries of in_loop are numbered by state, without the shift by 2 of the
  // state vectors.
  EXPECT_EQ(qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, 0), Nil);
  EXPECT_EQ(array_fetch(node_ptr, in_loop, 0), ExprMgr_false(em()));
  node_ptr c3 = Nil;
  // The bounds are built upwards, as the entry for a state rests on the one before it.
  for (int i = 1; i <= 3; ++i)
    c3 = qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, i);
  node_ptr kept = array_fetch(node_ptr, in_loop, 3);
  // Asking again for a bound already built gives the same constraint and leaves the stored entry
  // alone.
  EXPECT_EQ(qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, 3), c3);
  EXPECT_EQ(array_fetch(node_ptr, in_loop, 3), kept);
  lsList paths = qrx_sbmc_SimplePaths(enc_, vars_, in_loop, 2);
  EXPECT_EQ(lsLength(paths), 2);
  lsDestroy(paths, nullptr);
  array_free(in_loop);
}

TEST_F(QrxSbmcTableauTest, BaseAndFirstBoundOfFNotP) {
  node_ptr not_p = ExprMgr_not(em(), var("p"));
  node_ptr f = op(OP_FUTURE, not_p);
  setup(f);
  vectors(0);
  node_ptr le = loop_exists();
  // The auxiliary variable of F is kept in the record of its operand, here !p, and not in the
  // record of the F node.
  node_ptr aux = sbmc_node_info_get_aux_F_node(info(not_p));
  ASSERT_NE(aux, Nil);
  lsList base = qrx_sbmc_unroll_base(enc_, f, info_, le, true);
  EXPECT_TRUE(
      contains(base, ExprMgr_implies(em(), le, ExprMgr_implies(em(), tr(f, 1), at(aux, 1)))));
  EXPECT_TRUE(contains(base, ExprMgr_implies(em(), at(aux, 1), tr(f, 1))));
  // Without a loop the value at L, index 0, is forced to false, so an F cannot be put off to a
  // loop that is not there.
  EXPECT_TRUE(
      contains(base, ExprMgr_implies(em(), ExprMgr_not(em(), le), ExprMgr_not(em(), tr(f, 0)))));
  lsDestroy(base, nullptr);
  array_t* in_loop = array_alloc(node_ptr, 1);
  qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, 0);
  lsList bound0 = qrx_sbmc_unroll_invariant(enc_, f, -1000, 0, vars_, in_loop, info_, le, true);
  // Index 2 is state 0: F !p holds there if p is false now or F !p holds at state 1, index 3.
  EXPECT_TRUE(contains(
      bound0,
      ExprMgr_iff(em(), tr(f, 2), ExprMgr_or(em(), ExprMgr_not(em(), at(var("p"), 2)), tr(f, 3)))));
  // The auxiliary variable records that !p was seen inside the loop so far. State 0 is outside it,
  // so the recurrence collapses to false.
  EXPECT_TRUE(contains(bound0, ExprMgr_iff(em(), at(aux, 2), ExprMgr_false(em()))));
  // (-1000, 0) is bound 0 alone; (2, 2) is nothing.
  lsList f0 =
      qrx_sbmc_unroll_invariant_f(enc_, f, 0, info_, ExprMgr_false(em()), at(vars_->l_var, 2),
                                  at(vars_->LastState_var, 2), le, true);
  lsList p0 = qrx_sbmc_unroll_invariant_p(enc_, f, 0, info_, ExprMgr_false(em()),
                                          at(vars_->l_var, 2), true);
  EXPECT_EQ(lsLength(bound0), lsLength(f0) + lsLength(p0));
  // The first bound is excluded and the last included: from 2 to 2 there is nothing left to
  // unroll.
  lsList none = qrx_sbmc_unroll_invariant(enc_, f, 2, 2, vars_, in_loop, info_, le, true);
  EXPECT_EQ(lsLength(none), 0);
  for (lsList l : {bound0, f0, p0, none})
    lsDestroy(l, nullptr);
  array_free(in_loop);
}

// The propositional subset of bound 1 of (X i) & (F p), i an input: the
// input's row without the last-state factor, the <<F>> recurrence and the
// bindings to L as in the future part, and no row of X or F.
TEST_F(QrxSbmcTableauTest, PropositionalSubsetOfTheFutureInvariant) {
  node_ptr i = var("i"), p = var("p");
  node_ptr xi = op(OP_NEXT, i), fp = op(OP_FUTURE, p);
  node_ptr f = ExprMgr_and(em(), xi, fp);
  setup(f);
  // Bound 1 is state 1, index 3. The rows of X and F also read index 4, which this call fills too.
  vectors(1);
  node_ptr le = loop_exists();
  array_t* in_loop = array_alloc(node_ptr, 2);
  qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, 0);
  node_ptr in_loop_1 = qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, 1);
  node_ptr l1 = at(vars_->l_var, 3), last1 = at(vars_->LastState_var, 3);
  lsList full = qrx_sbmc_unroll_invariant_f(enc_, f, 1, info_, in_loop_1, l1, last1, le, true);
  lsList prop = qrx_sbmc_unroll_invariant_propositional(enc_, f, 1, info_, in_loop_1, l1, true);
  node_ptr aux = sbmc_node_info_get_aux_F_node(info(p));
  ASSERT_NE(aux, Nil);
  // The factor that takes an input's value away at the last state unless there is a loop.
  node_ptr guard = ExprMgr_or(em(), ExprMgr_not(em(), last1), le);
  node_ptr input_row = ExprMgr_iff(em(), tr(i, 3), at(i, 3));
  struct Row {
    const char* name;
    node_ptr row;
    bool in_full, in_propositional;
  };
  const Row rows[] = {
      {"input row without the factor", input_row, false, true},
      {"input row with the factor", ExprMgr_iff(em(), tr(i, 3), ExprMgr_and(em(), at(i, 3), guard)),
       true, false},
      {"X", ExprMgr_iff(em(), tr(xi, 3), tr(i, 4)), true, false},
      {"F", ExprMgr_iff(em(), tr(fp, 3), ExprMgr_or(em(), tr(p, 3), tr(fp, 4))), true, false},
      {"<<F p>> recurrence",
       ExprMgr_iff(em(), at(aux, 3),
                   ExprMgr_or(em(), at(aux, 2), ExprMgr_and(em(), in_loop_1, tr(p, 3)))),
       true, true},
      {"<<F p>> to E", ExprMgr_implies(em(), at(aux, 3), at(aux, 1)), true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(contains(full, r.row), r.in_full);
    EXPECT_EQ(contains(prop, r.row), r.in_propositional);
  }
  // Every node with variables is bound to L in both; every other
  // propositional row is a row of the future part.
  for (node_ptr n : {i, xi, fp}) {
    // If the loop starts at this state, each value at L must equal the value here. The conjunction
    // itself has no variables and so no such row.
    node_ptr bind = ExprMgr_implies(em(), l1, ExprMgr_iff(em(), tr(n, 0), tr(n, 3)));
    EXPECT_TRUE(contains(full, bind));
    EXPECT_TRUE(contains(prop, bind));
  }
  lsGen gen = lsStart(prop);
  lsGeneric c = nullptr;
  while (lsNext(gen, &c, LS_NH) == LS_OK)
    if (static_cast<node_ptr>(c) != input_row) {
      EXPECT_TRUE(contains(full, static_cast<node_ptr>(c))) << print(static_cast<node_ptr>(c));
    }
  lsFinish(gen);
  lsDestroy(full, nullptr);
  lsDestroy(prop, nullptr);
  array_free(in_loop);
}

TEST_F(QrxSbmcTableauTest, PreviousOperatorsAtTheFirstState) {
  for (int type : {OP_PREC, OP_NOTPRECNOT}) {
    SCOPED_TRACE(type);
    TearDown();
    encoders.clear();
    SetUp();
    node_ptr f = op(type, op(OP_PREC, var("p")));
    setup(f);
    vectors(0);
    array_t* in_loop = array_alloc(node_ptr, 1);
    qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, 0);
    lsList bound0 =
        qrx_sbmc_unroll_invariant(enc_, f, -1000, 0, vars_, in_loop, info_, loop_exists(), true);
    // The operator over Y p has past depth 2, so depths 0, 1 and 2 are tried. With no state before
    // the first, Y must be false and Z true at each of them, which is shown by the opposite being
    // unsatisfiable.
    for (int d = 0; d <= depth(f); ++d) {
      node_ptr v = tr(f, 2, d);
      EXPECT_FALSE(satisfiable(bound0, type == OP_PREC ? v : ExprMgr_not(em(), v))) << d;
    }
    lsDestroy(bound0, nullptr);
    array_free(in_loop);
  }
}

TEST_F(QrxSbmcTableauTest, AModuloAtomStopsTheBase) {
  node_ptr mod =
      op(MOD, var("x"), NodeMgr_find_node(nm(), NUMBER, reinterpret_cast<node_ptr>(2), Nil));
  node_ptr f = op(OP_FUTURE, mod);
  setup(f);
  vectors(0);
  // The layer and the state vectors accept the modulo node like any other atom; the error arises
  // only when the base constraints are built.
  EXPECT_EQ(depth(mod), 0);
  printed();
  EXPECT_TRUE(fails(
      [&] { lsDestroy(qrx_sbmc_unroll_base(enc_, f, info_, loop_exists(), true), nullptr); }));
  EXPECT_NE(printed().find("unexpected mod operator"), std::string::npos);
}

// The tableau walks its formula with a work stack: 10^4 nested operators
// take no recursion as deep.
TEST_F(QrxSbmcTableauTest, DeeplyNestedFormulas) {
  node_ptr f = var("p");
  // The loop starts with X innermost and ends, at i = 9999, with Y outermost, so the whole formula
  // is false at state 0. Half of the operators are Y: with virtual unrolling the outermost node
  // would have depth 5000 and 5001 variables.
  for (int i = 0; i < 10000; ++i)
    f = op(i % 2 == 0 ? OP_NEXT : OP_PREC, f);
  setup(f, false); // past depths 0: one variable a node
  vectors(0);
  EXPECT_EQ(nvars(f), 1);
  array_t* in_loop = array_alloc(node_ptr, 1);
  qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop, 0);
  lsList base = qrx_sbmc_unroll_base(enc_, f, info_, loop_exists(), true);
  lsList bound0 =
      qrx_sbmc_unroll_invariant(enc_, f, -1000, 0, vars_, in_loop, info_, loop_exists(), true);
  lsList closing = qrx_sbmc_dependent(enc_, f, 0, vars_, in_loop, loop_exists(), info_);
  EXPECT_GT(lsLength(base), 0);
  EXPECT_GT(lsLength(bound0), 0);
  EXPECT_GT(lsLength(closing), 0);
  for (lsList l : {base, bound0, closing})
    lsDestroy(l, nullptr);
  array_free(in_loop);
  // The whole check of that formula: its outermost Y fails at once.
  Prop_ptr deep = Prop_create_partial(env, f, Prop_Ltl);
  EXPECT_EQ(Quorix_sbmc_check_zigzag_inc(env, deep, 1, false, false), 0) << printed();
  EXPECT_EQ(Prop_get_status(deep), Prop_False);
  // The property was created by this test, so the test destroys it, after its status has been
  // read.
  Prop_destroy(deep);
}

// A check ended by an error releases its layer and leaves the property as
// it was; the next check runs normally.
TEST_F(QrxSbmcTableauTest, ACheckEndedByAnErrorLeavesNothingBehind) {
  node_ptr two = NodeMgr_find_node(nm(), NUMBER, reinterpret_cast<node_ptr>(2), Nil);
  Prop_ptr bad = Prop_create_partial(env, op(OP_GLOBAL, op(MOD, var("x"), two)), Prop_Ltl);
  printed();
  // A failed check returns 1 and reports through its output, unlike the unrolling call on its own,
  // which ends by an error that fails() has to catch.
  EXPECT_EQ(Quorix_sbmc_check_zigzag_inc(env, bad, 3, true, false), 1);
  EXPECT_NE(printed().find("unexpected mod operator"), std::string::npos);
  EXPECT_EQ(Prop_get_status(bad), Prop_Unchecked);
  EXPECT_EQ(SymbTable_get_layer(st(), kLayer), nullptr);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd())));
  // Removing the layer from the symbol table is not enough: it must also be gone from the Boolean
  // encoding, so both are tested.
  EXPECT_FALSE(BaseEnc_layer_occurs(bool_enc, kLayer));
  // x reaches 3 at state 3, well within the bound of 8, so a normally working check must find G x
  // < 3 false.
  EXPECT_EQ(Quorix_sbmc_check_zigzag_inc(env, prop(1), 8, true, false), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_False);
  EXPECT_EQ(SymbTable_get_layer(st(), kLayer), nullptr);
  Prop_destroy(bad);
}

} // namespace
