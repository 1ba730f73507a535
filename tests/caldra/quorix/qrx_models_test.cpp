// Traces and all-SAT from the SMT encoder's models: an unrolled finite model
// gives a trace the framework's BDD complete trace executor accepts; the
// values of an infinite model's trace satisfy the same unrolling in a fresh
// encoder; exclusion makes the next fill differ everywhere; all models of a
// formula as a BDD, as an expression and through callbacks match the
// formula's BDD.
#include "qrx_enc_fixture.h"

#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/trace/exec/BDDCompleteTraceExecutor.h"
#include "tessel/core/utils/OptsHandler.h"

#include <vector>

namespace {

// Asserts the model's initial states, invariants and k transitions (of the
// scalar machine after "go", else of the flat hierarchy).
void assert_unrolling(QrxEncTest& t, QrxEnc_ptr enc, int k) {
  // Which machine is read depends on what has been built: without a scalar machine in the
  // environment the three formulas come from the flat hierarchy, so one helper serves both the
  // finite and the infinite models below.
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(t.env);
  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TesselEnv_get_value(t.env, ENV_FLAT_HIERARCHY));
  ExprMgr_ptr em = t.em();
  node_ptr init = fsm != nullptr ? SexpFsm_get_init(fsm) : FlatHierarchy_get_init(fh);
  node_ptr invar = fsm != nullptr ? SexpFsm_get_invar(fsm) : FlatHierarchy_get_invar(fh);
  node_ptr trans = fsm != nullptr ? SexpFsm_get_trans(fsm) : FlatHierarchy_get_trans(fh);
  QrxEnc_assert_expr(enc, QrxEnc_expr_to_timed_expr(enc, ExprMgr_and_nil(em, init, Nil), 0));
  // The bound is inclusive because a transition at i relates steps i and i + 1. With k = 5 this
  // asserts six invariants, at 0 to 5, and five transitions, at 0 to 4; stopping at k - 1 would
  // leave the last state free to break the invariant.
  for (int i = 0; i <= k; ++i) {
    if (invar != Nil) QrxEnc_assert_expr(enc, QrxEnc_expr_to_timed_expr(enc, invar, i));
    if (i < k && trans != Nil) QrxEnc_assert_expr(enc, QrxEnc_expr_to_timed_expr(enc, trans, i));
  }
}

// The variables mix Boolean, enumerated, range and both word kinds, so the decoder meets each of
// them in one trace. u wraps modulo 8 and runs 2, 5, 0, 3, 6, 1. The invariant also prunes: r goes
// from 1 to 2 only under go, go makes the next b true, and r = 2 demands b false, so r never gets
// past 1.
const char* const FINITE =
    "MODULE main\n"
    "VAR b : boolean; e : {red, green, blue}; r : 0..3; u : unsigned word[3];\n"
    "    s : signed word[3];\n"
    "IVAR go : boolean;\n"
    "ASSIGN init(r) := 0; next(r) := case go & r < 3 : r + 1; TRUE : r; esac;\n"
    "  init(e) := red; next(e) := case e = red : green; e = green : blue; TRUE : red; esac;\n"
    "  init(u) := 0ud3_2; next(u) := u + 0ud3_3; next(b) := !b | go;\n"
    "  next(s) := s - 0sd3_1;\n"
    "INVAR r != 2 | !b\n";

TEST_F(QrxEncTest, TraceOfAFiniteUnrollingIsExecutedByTheBddExecutor) {
  load(FINITE, true);
  QrxEnc_ptr enc = make();
  const int k = 5;
  assert_unrolling(*this, enc, k);
  ASSERT_EQ(QrxEnc_solve(enc), 1);
  NodeList_ptr vars = model_vars();
  Trace_ptr trace = Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, "qrx", k);
  NodeList_destroy(vars);
  ASSERT_NE(trace, nullptr);
  // The length counts transitions and not states, so k = 5 stands for six states.
  EXPECT_EQ(Trace_get_length(trace), k);
  BDDCompleteTraceExecutor_ptr exec =
      BDDCompleteTraceExecutor_create(TesselEnv_bdd_fsm(env), bdd());
  // Starting at -1 keeps a run that never writes the counter from passing the comparison with k.
  // The execution is checked with EXPECT and not ASSERT, so a rejected trace still reports how
  // many steps were accepted.
  int steps = -1;
  EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), trace, &steps))
      << printed();
  EXPECT_EQ(steps, k);
  BDDCompleteTraceExecutor_destroy(exec);
  Trace_destroy(trace);
}

// The solver term of a constant of the model language written by the
// decoder (numbers, fractions, reals, negations).
qrx_term constant_term(QrxEncTest& t, qrx_env env, node_ptr v) {
  // A negative constant is a UMINUS node over its magnitude, so -7 becomes -1 * 7 through one
  // recursive call.
  if (node_get_type(v) == UMINUS)
    return qrx_make_times(env, qrx_make_number(env, "-1"), constant_term(t, env, car(v)));
  std::string text = t.print(v);
  // A fraction prints with a two-character prefix, as in f'1/2, which is no part of the number;
  // the solver gets 1/2.
  if (node_get_type(v) == NUMBER_FRAC) text = text.substr(2);
  return qrx_make_number(env, text.c_str());
}

TEST_F(QrxEncTest, TraceOfAnInfiniteUnrollingSatisfiesItInAFreshEncoder) {
  // Halving x forces true fractions: x is 0, then 1/2, and with j starting at 4 it is 11/4 at step
  // 2, while i runs 0, 4, 7, 9, 10. Once j and b are chosen at step 0 the transitions fix every
  // later value, so a single wrongly decoded one contradicts the unrolling.
  load("MODULE main\nVAR i : integer; j : integer; x : real; b : boolean;\n"
       "INIT i = 0 & x = 0 & j > 3\n"
       "TRANS next(i) = i + j & next(j) = j - 1 & 2 * next(x) = x + i + 1 & next(b) = (x < i)\n");
  QrxEnc_ptr enc = make();
  const int k = 4;
  assert_unrolling(*this, enc, k);
  ASSERT_EQ(QrxEnc_solve(enc), 1);
  NodeList_ptr vars = model_vars();
  Trace_ptr trace = Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, nullptr, k);
  ASSERT_NE(trace, nullptr);
  // The second encoder holds nothing but the unrolling until the loop adds the trace's values as
  // equalities. Its answer therefore depends on the decoded text of the values and not on the
  // model they were read from.
  QrxEnc_ptr fresh = make();
  assert_unrolling(*this, fresh, k);
  qrx_env env = QrxEnc_get_environment(fresh);
  int values = 0;
  for (int step = 0; step <= k; ++step) {
    // Trace iterators count from 1 while encoder times count from 0, hence the + 1 here and in the
    // next test.
    TraceIter it = Trace_ith_iter(trace, static_cast<unsigned>(step) + 1);
    for (ListIter_ptr l = NodeList_get_first_iter(vars); !ListIter_is_end(l);
         l = ListIter_get_next(l)) {
      node_ptr v = NodeList_get_elem_at(vars, l);
      node_ptr value = Trace_step_get_value(trace, it, v);
      ASSERT_NE(value, Nil) << print(v) << " at " << step;
      qrx_term var = QrxEnc_term_from_timed_var(fresh, v, step);
      // Truth constants have solver terms of their own and cannot go through constant_term, which
      // makes numbers.
      qrx_term val = node_get_type(value) == TRUEEXP    ? qrx_make_true(env)
                     : node_get_type(value) == FALSEEXP ? qrx_make_false(env)
                                                        : constant_term(*this, env, value);
      qrx_assert_formula(env, qrx_make_eq(env, var, val));
      ++values;
    }
  }
  // Four variables over five steps give 20 values. The count shows that the equalities were really
  // asserted, since the unrolling alone is satisfiable and would let the last check pass.
  EXPECT_EQ(values, 4 * (k + 1));
  EXPECT_EQ(QrxEnc_solve(fresh), 1);
  NodeList_destroy(vars);
  Trace_destroy(trace);
}

TEST_F(QrxEncTest, WithExclusionASecondFillDiffersInEveryValue) {
  // There are no constraints between variables or steps, and every finite domain has at least two
  // values. Excluding one value of each variable at each step thus leaves a model; for p the
  // second value can only be the opposite one.
  load("MODULE main\nVAR p : boolean; q : 0..3; n : integer; w : unsigned word[2];\nIVAR c : "
       "boolean;\n");
  QrxEnc_ptr enc = make();
  const int k = 2;
  // No formula is asserted in this test, so nothing else would bring the variables of steps 0 to k
  // into the encoder.
  QrxEnc_allocates_vars_upto_time(enc, k);
  ASSERT_EQ(QrxEnc_solve(enc), 1);
  NodeList_ptr vars = model_vars();
  Trace_ptr first = Trace_create(st(), "first", TRACE_TYPE_SIMULATION, vars, false);
  // The last argument asks for the exclusion, which the plain creation function used for the
  // second trace has no parameter for; that is why this trace is created empty and filled in a
  // separate call.
  ASSERT_NE(Qrx_fill_trace_from_qrx_model_extended(enc, k, first, true), nullptr);
  // The exclusion only constrains later answers, so the encoder has to solve again before the
  // second trace is read.
  ASSERT_EQ(QrxEnc_solve(enc), 1);
  Trace_ptr second = Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, "second", k);
  int compared = 0;
  for (int step = 0; step <= k; ++step) {
    TraceIter a = Trace_ith_iter(first, static_cast<unsigned>(step) + 1);
    TraceIter b = Trace_ith_iter(second, static_cast<unsigned>(step) + 1);
    for (ListIter_ptr l = NodeList_get_first_iter(vars); !ListIter_is_end(l);
         l = ListIter_get_next(l)) {
      node_ptr v = NodeList_get_elem_at(vars, l);
      node_ptr x = Trace_step_get_value(first, a, v), y = Trace_step_get_value(second, b, v);
      if (x == Nil) continue; // an input of step 0
      ASSERT_NE(y, Nil);
      // This compares node pointers, so it speaks about values only as long as equal constants are
      // one shared node.
      EXPECT_NE(x, y) << print(v) << " at step " << step << ": " << print(x);
      ++compared;
    }
  }
  // Four state variables have a value at each of the three steps and the input c only at steps 1
  // and 2: 4 * 3 + 2 = 14.
  EXPECT_EQ(compared, 4 * (k + 1) + k);
  NodeList_destroy(vars);
  Trace_destroy(first);
  Trace_destroy(second);
}

// Accumulator handed to add_cube through the untyped data pointer. models holds a BDD reference
// that each call replaces and that the test must free at the end; count is the number of calls.
struct Cubes {
  QrxEncTest* t;
  BddEnc_ptr enc;
  bdd_ptr models;
  int count;
};

int add_cube(NodeList_ptr literals, void* data) {
  Cubes* c = static_cast<Cubes*>(data);
  DDMgr_ptr dd = BddEnc_get_dd_manager(c->enc);
  // True is the neutral start of a conjunction: a cube without literals would cover every
  // assignment. Variables missing from the literals stay free in the same way.
  bdd_ptr cube = bdd_true(dd);
  for (ListIter_ptr it = NodeList_get_first_iter(literals); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    bdd_ptr l = BddEnc_expr_to_bdd(c->enc, NodeList_get_elem_at(literals, it), Nil);
    bdd_and_accumulate(dd, &cube, l);
    bdd_free(dd, l);
  }
  // Cubes are joined by disjunction, so overlapping ones would not change the set, though each
  // would still raise count.
  bdd_or_accumulate(dd, &c->models, cube);
  bdd_free(dd, cube);
  ++c->count;
  return 1;
}

TEST_F(QrxEncTest, AllModelsAsBddsExpressionsAndCallbacksMatchTheFormula) {
  load("MODULE main\nVAR b : boolean; c : boolean; e : {red, green, blue};\n", true);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  node_ptr f = expr("(b -> next(e) != e) & (e = blue | next(c) xor c) & (next(b) | e != red)");
  // Each form enumerates in an encoder of its own, the formula asserted
  // with the masks of its variables: the solver keeps the blocking clauses
  // of an enumeration, so that after qrx_all_sat a later check or
  // enumeration of the same environment finds no model (a fault of the
  // solver's C API, worked around here).
  auto asserted = [&] {
    QrxEnc_ptr e = make();
    QrxEnc_assert_expr(e, QrxEnc_get_expr_with_mask(e, f));
    return e;
  };
  QrxEnc_ptr enc = asserted();
  node_ptr masked = QrxEnc_get_expr_with_mask(enc, f);
  // The reference is built from the masked formula and not from f, because the encoders assert the
  // masked one; otherwise the two sides could differ on encodings that stand for no value of e.
  bdd_ptr want = BddEnc_expr_to_bdd(bdd(), masked, Nil);
  NodeList_ptr vars = model_vars();

  bdd_ptr as_bdd = Qrx_get_all_models_as_bdd(enc, vars, 1);
  // BDDs of one manager are canonical, so equal pointers mean equivalent formulas. The later
  // comparisons with want rest on this too.
  EXPECT_EQ(as_bdd, want);

  node_ptr as_expr = Qrx_get_all_models_as_expr(asserted(), vars, 1);
  bdd_ptr from_expr = BddEnc_expr_to_bdd(bdd(), QrxEnc_expr_to_untimed_expr(enc, as_expr), Nil);
  EXPECT_EQ(from_expr, want);

  NodeList_ptr enc_vars = QrxEnc_get_encodable_vars(enc, vars);
  // f relates current and next values, so both forms of each variable must be enumerated. Without
  // the next ones the cubes would lose constraints such as next(c) xor c and their union would be
  // larger than want.
  Set_t atoms = Set_MakeEmpty();
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(enc_vars, it);
    atoms = Set_AddMember(atoms, v);
    atoms = Set_AddMember(atoms, ExprMgr_next(em(), v, st()));
  }
  // False is the neutral start for the disjunction built up by add_cube.
  Cubes cubes{this, bdd(), bdd_false(dd), 0};
  const int n = Qrx_untimed_all_sat(asserted(), atoms, add_cube, &cubes);
  EXPECT_EQ(cubes.models, want);
  EXPECT_EQ(n, cubes.count);
  // More than one model is needed for the joining of cubes to be exercised at all.
  EXPECT_GT(n, 1);
  Set_ReleaseSet(atoms);
  NodeList_destroy(enc_vars);
  NodeList_destroy(vars);
  for (bdd_ptr b : {want, as_bdd, from_expr, cubes.models})
    bdd_free(dd, b);
}

// The framework's type checker has no rule for function applications yet,
// so the test gives the applications it builds their types by hand.
node_ptr typed(QrxEncTest& t, node_ptr e, SymbType_ptr type) {
  // The type is recorded with the symbol table's type checker, and the node is handed back so that
  // calls can be nested while an expression is built.
  tc_set_expression_type(SymbTable_get_type_checker(t.st()), e, type);
  return e;
}

TEST_F(QrxEncTest, UninterpretedFunctionsAreDeclaredAppliedDecodedAndReadFromModels) {
  load("MODULE main\nVAR i : integer; b : boolean; w : unsigned word[4];\n"
       "FUN g : integer -> integer; h : boolean * unsigned word[4] -> unsigned word[4];\n");
  QrxEnc_ptr enc = make();
  node_ptr g = Nil, h = Nil;
  SymbLayer_ptr layer = SymbTable_get_layer(st(), "model");
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, STT_FUNCTION) {
    node_ptr f = SymbLayer_iter_get_symbol(layer, &iter);
    (print(f) == "g" ? g : h) = f;
  }
  ASSERT_NE(g, Nil);
  ASSERT_NE(h, Nil);
  SymbType_ptr integer = SymbTablePkg_integer_type(env), boolean = SymbTablePkg_boolean_type(env);
  node_ptr i = var("i"), b = var("b"), w = var("w");
  // Arguments form a CONS list closed by Nil, also when there is only one.
  node_ptr gi =
      typed(*this, ExprMgr_function(em(), g, NodeMgr_find_node(nm(), CONS, i, Nil)), integer);
  node_ptr gn = typed(
      *this,
      ExprMgr_function(em(), g, NodeMgr_find_node(nm(), CONS, ExprMgr_next(em(), i, st()), Nil)),
      integer);
  node_ptr hbw =
      typed(*this,
            ExprMgr_function(
                em(), h, NodeMgr_find_node(nm(), CONS, b, NodeMgr_find_node(nm(), CONS, w, Nil))),
            SymbTablePkg_unsigned_word_type(env, 4));
  // The formula is g(i) = 3 & g(next(i)) = g(i) & h(b, w) != w. Every inner node gets its type as
  // well as the root, since the applications below them cannot be typed by inference.
  node_ptr f = typed(
      *this,
      ExprMgr_and(
          em(), typed(*this, NodeMgr_find_node(nm(), EQUAL, gi, ExprMgr_number(em(), 3)), boolean),
          typed(*this,
                NodeMgr_find_node(nm(), AND,
                                  typed(*this, NodeMgr_find_node(nm(), EQUAL, gn, gi), boolean),
                                  typed(*this, NodeMgr_find_node(nm(), NOTEQUAL, hbw, w), boolean)),
                boolean)),
      boolean);
  qrx_term term = QrxEnc_expr_to_term(enc, f);
  ASSERT_NE(term, nullptr) << printed();
  qrx_env qenv = QrxEnc_get_environment(enc);
  EXPECT_NE(qrx_find_decl(qenv, "g"), nullptr);
  qrx_term app = QrxEnc_expr_to_term(enc, gi);
  EXPECT_EQ(QrxEnc_function_term_to_function_name(enc, app), g);
  // Decoding must give back the very node that was encoded, not merely an expression that prints
  // alike.
  EXPECT_EQ(QrxEnc_term_to_untimed_expr_optimized(enc, app), gi);
  // h's Boolean argument goes as a 2-bit word and comes back Boolean.
  node_ptr decoded_h = QrxEnc_term_to_untimed_expr_optimized(enc, QrxEnc_expr_to_term(enc, hbw));
  ASSERT_EQ(node_get_type(decoded_h), NFUNCTION);
  EXPECT_EQ(car(decoded_h), h);
  EXPECT_EQ(SymbType_get_tag(TypeChecker_get_expression_type(SymbTable_get_type_checker(st()),
                                                             car(cdr(decoded_h)), Nil)),
            SYMB_TYPE_BOOLEAN);
  qrx_assert_formula(qenv, term);
  // Pinning i to 5 at time 0 turns g(i) = 3 into the known entry g(5) = 3, which the trace can be
  // searched for.
  qrx_assert_formula(qenv, qrx_make_equal(qenv, QrxEnc_term_from_timed_var(enc, i, 0),
                                          qrx_make_number(qenv, "5")));
  ASSERT_EQ(QrxEnc_solve(enc), 1);
  NodeList_ptr vars = model_vars();
  // One transition is enough, and needed, as the formula speaks of next(i).
  Trace_ptr trace = Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, nullptr, 1);
  NodeList_destroy(vars);
  ASSERT_NE(trace, nullptr);
  // Function interpretations do not change from step to step, so they are read from the trace as a
  // whole. Only g(5) is looked for, because the other entries depend on the model the solver
  // picks.
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(trace);
  std::string shown;
  for (ListIter_ptr it = NodeList_get_first_iter(rigid); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    shown += print(NodeList_get_elem_at(rigid, it)) + "\n";
  EXPECT_NE(shown.find("g(5) = 3"), std::string::npos) << shown;
  NodeList_destroy(rigid);
  Trace_destroy(trace);
}

TEST_F(QrxEncTest, OptionsAreRegisteredOnceAndDumpFormatsAreChecked) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Quorix_init_opt(env); // a second time: nothing new
  for (const char* o : {"qrx_native_word_support", "qrx_dump_format", "qrx_dump_frac_as_float"})
    EXPECT_TRUE(OptsHandler_is_option_registered(opts, o)) << o;
  EXPECT_TRUE(opt_qrx_native_word_support(opts));
  EXPECT_FALSE(opt_qrx_dump_frac_as_float(opts));
  EXPECT_EQ(get_qrx_dump_format(opts), 2);
  EXPECT_TRUE(OptsHandler_set_enum_option_value(opts, "qrx_dump_format", "smtlib1"));
  EXPECT_EQ(get_qrx_dump_format(opts), 1);
  EXPECT_FALSE(OptsHandler_set_enum_option_value(opts, "qrx_dump_format", "smtlib3"));
  EXPECT_FALSE(OptsHandler_set_enum_option_value(opts, "qrx_dump_format", "native"));
  // The two refused names must leave the earlier choice in place, so the format is still 1.
  EXPECT_EQ(get_qrx_dump_format(opts), 1);
  EXPECT_TRUE(set_qrx_dump_format(opts, 2));
  EXPECT_EQ(get_qrx_dump_format(opts), 2);
  // Moving away from the default first is what makes the reset observable: the value has to go
  // from 1 back to 2.
  EXPECT_TRUE(set_qrx_dump_format(opts, 1));
  EXPECT_TRUE(reset_qrx_dump_format(opts));
  EXPECT_EQ(get_qrx_dump_format(opts), 2);
  EXPECT_TRUE(unset_qrx_native_word_support(opts));
  EXPECT_FALSE(opt_qrx_native_word_support(opts));
  EXPECT_TRUE(set_qrx_dump_frac_as_float(opts));
  EXPECT_TRUE(opt_qrx_dump_frac_as_float(opts));
  // The shell's set command must refuse and accept the same names as the direct calls and write to
  // the same option.
  EXPECT_NE(Cmd_CommandExecute(env, "set qrx_dump_format smtlib3"), 0);
  EXPECT_EQ(Cmd_CommandExecute(env, "set qrx_dump_format smtlib1"), 0);
  EXPECT_EQ(get_qrx_dump_format(opts), 1);
}

TEST_F(QrxEncTest, NativeWordSupportDecidesWhatIsEncodable) {
  load("MODULE main\nVAR w : unsigned word[3];\n");
  QrxEnc_ptr native = make();
  EXPECT_NE(QrxEnc_term_from_timed_var(native, var("w"), 0), nullptr);
  // Word support is fixed when an encoder is made. The order matters: native was created with the
  // option on and keeps its behaviour after this line, while bits is created with it off.
  unset_qrx_native_word_support(TesselEnv_options(env));
  QrxEnc_ptr bits = make();
  EXPECT_FALSE(QrxEnc_get_native_word_support(bits));
  EXPECT_EQ(QrxEnc_term_from_timed_var(bits, var("w"), 0), nullptr);
  NodeList_ptr wbits = BoolEnc_get_var_bits(bits->bool_enc, var("w"));
  for (ListIter_ptr it = NodeList_get_first_iter(wbits); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr bit = NodeList_get_elem_at(wbits, it);
    // The two encoders complement each other: without native words the bits of w have terms and w
    // has none, and with native words it is the other way round.
    EXPECT_NE(QrxEnc_term_from_timed_var(bits, bit, 1), nullptr);
    EXPECT_EQ(QrxEnc_term_from_timed_var(native, bit, 1), nullptr);
  }
  NodeList_destroy(wbits);
}

TEST_F(QrxEncTest, GlobalEncodingIsMadeAndReplaced) {
  load("MODULE main\nVAR b : boolean; i : 0..2;\n", true);
  // Loading the model does not create the global encoder; it exists only after an explicit
  // initialisation.
  EXPECT_EQ(Qrx_get_qrx_encoding(env), nullptr);
  Qrx_init_qrx_encoding(env);
  QrxEnc_ptr g = Qrx_get_qrx_encoding(env);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(g), "model"));
  // The encoder works on the model's own variables, so the layer of Boolean bits is not expected
  // in it.
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(g), "model_bool"));
  // Initialising again while an encoder is in place must make the getter return the new one, and
  // quitting must bring it back to null.
  QrxEnc_ptr itp = Qrx_init_qrx_encoding_with_itp_modelgen_proofgen(env);
  EXPECT_EQ(Qrx_get_qrx_encoding(env), itp);
  Qrx_quit_encodings(env);
  EXPECT_EQ(Qrx_get_qrx_encoding(env), nullptr);
}

} // namespace
