// What the SMT BMC checks share around a solver call: dump file names from
// templates, SMT-LIB 2 dumps that z3 answers as the solver does and SMT-LIB
// 1 dumps that read back to an equivalent formula, the warning block of an
// unwritable path, dump-format names, counterexample traces whose loopback
// comes from the tableau's loop vector (LTL counterexamples alone), tableau
// memos that serve one request, the solving report, the grouped
// lemma report and the package's environment values.
#include "qrx_bmc_fixture.h"
#include "qrx_z3.h"

#include "caldra/core/quorix/bmc/QrxBmcTableau.h"
#include "caldra/core/quorix/models/QrxModels.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/Vector.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using QrxBmcUtilsTest = QrxBmcTest;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct NameCase {
  const char* filename_template;
  int k;
  int loop;
  int index;
  const char* suffix;
  const char* extension;
  std::size_t size;
  const char* expected;
};

TEST_F(QrxBmcUtilsTest, DumpFileNameMacros) {
  model("MODULE main\nVAR i : integer;\n");
  ASSERT_TRUE(set_input_file(TesselEnv_options(env), "/tmp/dir/model.v1.smv"));
  const int none = Bmc_Utils_GetNoLoopback();
  const int all = Bmc_Utils_GetAllLoopbacks();
  const NameCase cases[] = {
      {"@@f", 0, 0, 0, nullptr, nullptr, 4096, "@f"},
      {"@@@f@@", 0, 0, 0, nullptr, nullptr, 4096, "@model.v1@"},
      {"@f|@F", 0, 0, 0, nullptr, nullptr, 4096, "model.v1|/tmp/dir/model.v1.smv"},
      {"k@k_l@l", 3, 1, 0, nullptr, nullptr, 4096, "k3_l1"},
      {"l@l l@l", 3, none, 0, nullptr, nullptr, 4096, "lX lX"},
      {"l@l", 3, all, 0, nullptr, nullptr, 4096, "l*"},
      {"p@n", 0, 0, -1, nullptr, nullptr, 4096, "pundef"},
      {"p@n", 0, 0, 7, nullptr, nullptr, 4096, "p7"},
      {"@f_k@k", 2, 0, 0, "_bmc_sere", "smt2", 4096, "model.v1_k2_bmc_sere.smt2"},
      {"plain", 2, 0, 0, "2", nullptr, 4096, "plain2"},
      {"abcdefgh", 0, 0, 0, "_s", "e", 6, "abcde"},
      {"ab", 0, 0, 0, "_s", "ext", 7, "ab_s.e"},
  };
  for (const NameCase& c : cases) {
    char name[4096];
    qrx_bmc_dump_expand_filename(env, c.k, c.loop, c.index, c.filename_template, c.suffix,
                                 c.extension, name, c.size);
    EXPECT_STREQ(name, c.expected) << c.filename_template;
  }
}

struct DumpModel {
  const char* text;
  bool finite;
  const char* goals[3];
};

TEST_F(QrxBmcUtilsTest, DumpsReadBackToTheSolversAnswer) {
  const DumpModel models[] = {
      {"MODULE main\nVAR i : integer; x : real;\nIVAR n : integer;\n"
       "INIT i = 0 & x = 1\nTRANS n >= 0 & n <= 2 & next(i) = i + n & 2 * next(x) = x\n",
       false,
       {"i = 5", "i = 3 & x < 1", "x = 1 & i > 0"}},
      {"MODULE main\nVAR e : {red, green, blue}; w : unsigned word[3]; r : 0..5;\n"
       "ASSIGN init(e) := red; next(e) := case e = red : green; TRUE : blue; esac;\n"
       "  init(w) := 0ud3_1; next(w) := w + 0ud3_2; init(r) := 0; next(r) := (r + 2) mod 6;\n",
       true,
       {"e = blue & w = 0ud3_5", "r = 1", "e = green & r = 2"}},
  };
  char dir[] = "/tmp/wardex_qrxbmcXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int checked = 0;
  int satisfiable = 0;
  for (const DumpModel& m : models) {
    // A fresh environment for each model.
    TearDown();
    encoders.clear();
    SetUp();
    model(m.text, m.finite);
    QrxEnc_ptr enc = bmc_enc();
    qrx_env qenv = QrxEnc_get_environment(enc);
    for (int k = 0; k <= 3; ++k)
      for (const char* goal : m.goals) {
        node_ptr problem = ExprMgr_and(
            em(), QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), k), at(expr(goal), k));
        const std::string base = std::string(dir) + "/p" + std::to_string(checked);
        ASSERT_EQ(
            qrx_bmc_dump_to_file(enc, problem, (base + ".smt2").c_str(), QRX_BMC_DUMP_SMTLIB2), 0);
        ASSERT_EQ(qrx_bmc_dump_to_file(enc, problem, (base + ".smt").c_str(), QRX_BMC_DUMP_SMTLIB1),
                  0);
        QrxEnc_push_backtrack_point(enc);
        QrxEnc_assert_expr(enc, problem);
        const int answer = QrxEnc_solve(enc);
        QrxEnc_pop_backtrack_point(enc);
        satisfiable += answer;
        std::string error;
        EXPECT_EQ(qrx_enc_test::z3_answer(read_file(base + ".smt2"), &error), answer)
            << goal << " at " << k << "\n"
            << error;
        qrx_term back = qrx_from_smtlib1(qenv, read_file(base + ".smt").c_str());
        ASSERT_NE(back, QRX_ERROR_TERM) << qrx_last_error_message(qenv);
        EXPECT_TRUE(
            qrx_enc_test::z3_equivalent(qenv, back, QrxEnc_expr_to_term(enc, problem), &error))
            << goal << " at " << k << "\n"
            << error;
        std::remove((base + ".smt2").c_str());
        std::remove((base + ".smt").c_str());
        ++checked;
      }
  }
  rmdir(dir);
  EXPECT_EQ(checked, 24);
  EXPECT_GT(satisfiable, 3);
  EXPECT_LT(satisfiable, 20);
}

TEST_F(QrxBmcUtilsTest, AnUnwritablePathWarnsAndTheCheckGoesOn) {
  model("MODULE main\nVAR i : integer;\nINIT i = 0\nTRANS next(i) = i + 1\n");
  QrxEnc_ptr enc = bmc_enc();
  node_ptr problem = ExprMgr_and(em(), QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), 2),
                                 at(expr("i = 2"), 2));
  printed();
  const char* path = "/nonexistent-wardex-dir/problem.smt2";
  for (QrxBmcDumpFormat format : {QRX_BMC_DUMP_SMTLIB1, QRX_BMC_DUMP_SMTLIB2}) {
    EXPECT_EQ(qrx_bmc_dump_to_file(enc, problem, path, format), ENOENT);
    EXPECT_EQ(printed(), std::string("\n*************    WARNING    *************\n"
                                     "An error has occurred when writing the file \"") +
                             path + "\".\n(error was '" + std::strerror(ENOENT) + "')\n" +
                             (format == QRX_BMC_DUMP_SMTLIB2 ? "smtlib2" : "smtlib1") +
                             " dumping aborted.\n*************  END WARNING  *************\n\n");
  }
  EXPECT_TRUE(qrx_bmc_solve_and_report(enc, problem, "-- reached", nullptr, nullptr, nullptr,
                                       nullptr, nullptr));
  EXPECT_EQ(printed(), "-- reached\n");
}

TEST_F(QrxBmcUtilsTest, DumpFormatNames) {
  model("MODULE main\nVAR i : integer;\n");
  const std::pair<const char*, QrxBmcDumpFormat> names[] = {{nullptr, QRX_BMC_DUMP_NONE},
                                                            {"smtlib1", QRX_BMC_DUMP_SMTLIB1},
                                                            {"SMTLIB2", QRX_BMC_DUMP_SMTLIB2},
                                                            {"SmtLib1", QRX_BMC_DUMP_SMTLIB1}};
  for (const auto& [name, format] : names)
    EXPECT_EQ(qrx_bmc_string_to_dump_format(env, name), format) << (name ? name : "null");
  EXPECT_STREQ(qrx_bmc_dump_format_to_string(env, 0), "(no format)");
  EXPECT_STREQ(qrx_bmc_dump_format_to_string(env, 1), "smtlib1");
  EXPECT_STREQ(qrx_bmc_dump_format_to_string(env, 2), "smtlib2");
  printed();

  // An unknown name is the user's mistake: a plain message, no internal
  // error.
  EXPECT_TRUE(fails([&] { qrx_bmc_string_to_dump_format(env, "smtlib3"); }));
  EXPECT_EQ(printed(), "Wrong dump format specified.\n");
  // Codes come from the program: anything else is an internal error.
  EXPECT_TRUE(fails([&] { qrx_bmc_dump_format_to_string(env, 3); }));
  EXPECT_NE(printed().find("Wrong dump format specified."), std::string::npos);
  QrxEnc_ptr enc = bmc_enc();
  EXPECT_TRUE(fails([&] { qrx_bmc_dump_to_file(enc, expr("i = 0"), "/tmp/x", 0); }));
  EXPECT_NE(printed().find("No dump format specified"), std::string::npos);
}

// Loop formulas: a time t >= 0 stands for x[t] = x[k]; NONE for a null
// entry; TRUE and FALSE for the constants.
enum { NONE = -1, YES = -2, NO = -3 };

struct LoopCase {
  std::vector<int> loops;
  int k;
  int loopback; // the step (from 1) marked as loopback, 0 for none
};

// The step (from 1) a trace of length k marks as its loopback, 0 for none.
int marked_loopback(Trace_ptr trace, int k) {
  int marked = 0;
  for (int step = 1; step <= k + 1 && Trace_is_frozen(trace); ++step)
    if (Trace_step_is_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(step)))) {
      EXPECT_EQ(marked, 0) << "a second loopback at " << step;
      marked = step;
    }
  return marked;
}

TEST_F(QrxBmcUtilsTest, TraceLoopbackComesFromTheLoopVector) {
  // x alternates 0, 1, 0, 1: times 1 and 3 hold the same state.
  model("MODULE main\nVAR x : 0..1;\nASSIGN init(x) := 0; next(x) := 1 - x;\n", true);
  const LoopCase cases[] = {
      {{0, 1, 2}, 3, 2},
      {{NONE, 1, NONE}, 3, 2},
      {{0, NO, YES}, 3, 3},
      {{0, 1}, 3, 0}, // shorter than the path
      {{YES}, 0, 0},
      {{}, 3, 0},
      {{0, 1, 2, 3, YES}, 3, 2}, // entries past k are not read
  };
  Vector_ptr loops =
      static_cast<Vector_ptr>(TesselEnv_get_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS));
  ASSERT_NE(loops, nullptr);
  node_ptr x = var("x");
  for (const LoopCase& c : cases) {
    QrxEnc_ptr enc = bmc_enc();
    QrxEnc_assert_expr(enc, QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), c.k));
    ASSERT_EQ(QrxEnc_solve(enc), 1);
    Vector_clear(loops);
    for (int l : c.loops)
      Vector_push(loops, l == NONE  ? Nil
                         : l == YES ? ExprMgr_true(em())
                         : l == NO  ? ExprMgr_false(em())
                                    : ExprMgr_equal(em(), at(x, l), at(x, c.k), st()));
    const int index = Qrx_Bmc_Utils_extract_register_lasso(fsm(), enc, "cex", c.k);
    ASSERT_GE(index, 0);
    Trace_ptr trace = TraceMgr_get_trace_at_index(TesselEnv_traces(env), index);
    EXPECT_EQ(Trace_get_length(trace), c.k);
    EXPECT_EQ(marked_loopback(trace, c.k), c.loopback) << c.loops.size() << " loops, k " << c.k;
    // A trace of another problem (an invariant, a simulation) takes no
    // loopback from the loop formulas an earlier LTL tableau left (the
    // lasso's replay used up the model: the problem is solved again).
    ASSERT_EQ(QrxEnc_solve(enc), 1);
    const int plain =
        Qrx_Bmc_Utils_extract_register_trace(fsm(), enc, TRACE_TYPE_COUNTEREXAMPLE, "cex", c.k);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(marked_loopback(TraceMgr_get_trace_at_index(TesselEnv_traces(env), plain), c.k), 0)
        << c.loops.size() << " loops, k " << c.k;
  }
}

// A counterexample replays when it is a run of the machine that ends
// against the property; a trace with a value changed (a corrupted model),
// an input changed, or a property the last state satisfies does not. The
// checks that extract a trace pass it on when it replays, and refuse it
// with their message otherwise.
TEST_F(QrxBmcUtilsTest, CounterexamplesReplayAndCorruptedOnesDoNot) {
  model("MODULE main\nVAR x : integer;\nIVAR u : 0..2;\n"
        "ASSIGN init(x) := 0; next(x) := x + u;\n");
  node_ptr P = expr("x != 3");
  const int k = 2;
  QrxEnc_ptr enc = bmc_enc();
  QrxEnc_assert_expr(enc, QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), k));
  QrxEnc_assert_expr(enc, ExprMgr_not(em(), at(P, k)));
  ASSERT_EQ(QrxEnc_solve(enc), 1);
  Trace_ptr trace = Qrx_create_trace_from_qrx_model(enc, SexpFsm_get_symbols_list(fsm()),
                                                    TRACE_TYPE_COUNTEREXAMPLE, "cex", k);
  ASSERT_NE(trace, nullptr);
  EXPECT_TRUE(Qrx_Bmc_Utils_trace_replays(fsm(), enc, trace, P));
  EXPECT_TRUE(Qrx_Bmc_Utils_trace_replays(fsm(), enc, trace, Nil));
  EXPECT_FALSE(Qrx_Bmc_Utils_trace_replays(fsm(), enc, trace, expr("x != 4")));
  const struct {
    const char* what;
    unsigned step; // counted from 1
    const char* symbol;
    const char* value;
  } corruptions[] = {
      {"a state that is not initial", 1, "x", "1"},
      {"a state the inputs do not reach", 2, "x", "7"},
      {"an input that does not lead to the next state", 3, "u", "0"},
  };
  for (const auto& c : corruptions) {
    SCOPED_TRACE(c.what);
    Trace_ptr bad = Trace_copy(trace, nullptr, false);
    ASSERT_TRUE(
        Trace_step_put_value(bad, Trace_ith_iter(bad, c.step), var(c.symbol), expr(c.value)));
    EXPECT_FALSE(Qrx_Bmc_Utils_trace_replays(fsm(), enc, bad, Nil));
    printed();
    EXPECT_EQ(Qrx_Bmc_Utils_replayed_trace(fsm(), enc, bad, P), nullptr);
    EXPECT_EQ(printed(), "-- the counterexample does not replay on the model: it is not shown\n");
  }
  EXPECT_EQ(Qrx_Bmc_Utils_replayed_trace(fsm(), enc, trace, P), trace);
  EXPECT_EQ(printed(), "");
  Trace_destroy(trace);
}

// The tableau memos serve one request: an entry an earlier request left for
// the same formula, time, bound and loopback (made when a name meant
// something else) is not read again.
TEST_F(QrxBmcUtilsTest, TableauMemosServeOneRequest) {
  model("MODULE main\nVAR b : boolean; c : boolean;\nASSIGN init(b) := TRUE;\n", true);
  QrxEnc_ptr enc = bmc_enc();
  node_ptr f = qrx_bmc_make_nnf(st(), expr("b & c"));
  node_ptr fresh = QrxBmc_Tableau_GetLtlTableau(fsm(), enc, f, 2, Bmc_Utils_GetNoLoopback());
  hash_ptr memo = static_cast<hash_ptr>(TesselEnv_get_value(env, ENV_QRX_BMC_TABLEAU_MEMOIZATION));
  ASSERT_NE(memo, nullptr);
  insert_assoc(memo, qrx_bmc_tableau_memoization_get_key(enc, f, 0, 2, Bmc_Utils_GetNoLoopback()),
               ExprMgr_false(em()));
  EXPECT_EQ(QrxBmc_Tableau_GetLtlTableau(fsm(), enc, f, 2, Bmc_Utils_GetNoLoopback()), fresh)
      << print(fresh);
}

TEST_F(QrxBmcUtilsTest, LemmasGroupedByTimeSpan) {
  model("MODULE main\nVAR x : integer; y : integer;\n");
  ExprMgr_ptr m = em();
  node_ptr x = var("x");
  node_ptr y = var("y");
  node_ptr span0 = ExprMgr_lt(m, at(x, 2), at(y, 2));           // span 0 from 2
  node_ptr span1a = ExprMgr_lt(m, at(x, 1), at(y, 2));          // span 1 from 1
  node_ptr span1b = ExprMgr_equal(m, at(x, 0), at(y, 1), st()); // span 1 from 0
  node_ptr untimed = ExprMgr_lt(m, x, y);                       // no timed variable
  node_ptr span3 = ExprMgr_lt(m, at(x, 0), at(x, 3));           // span 3 from 0
  NodeMgr_ptr n = nm();
  auto list = [&](std::vector<node_ptr> items) {
    node_ptr l = Nil;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      l = NodeMgr_cons(n, *it, l);
    return l;
  };
  printed();
  qrx_bmc_print_theory_lemmas(env, list({span0, span1a, span1b}), 0);
  EXPECT_EQ(printed(), "-- dumping 1 lemmas with timespan = 0\n1: " + print(span0) +
                           "\n-- skipping 2 lemmas with timespan = 1\n");
  // Within a group by first time, then by place in the list; a lemma over
  // no timed variable counts as span 0 from time 0.
  qrx_bmc_print_theory_lemmas(env, list({span3, span0, span1a, untimed, span1b}), 1);
  EXPECT_EQ(printed(), "-- dumping 2 lemmas with timespan = 0\n1: " + print(untimed) +
                           "\n2: " + print(span0) +
                           "\n-- dumping 2 lemmas with timespan = 1\n1: " + print(span1b) +
                           "\n2: " + print(span1a) + "\n-- skipping 1 lemmas with timespan = 3\n");
  qrx_bmc_print_theory_lemmas(env, Nil, 5);
  EXPECT_EQ(printed(), "(no theory lemma available)\n");
}

struct ReportCase {
  const char* goal;
  const char* sat_prefix;
  const char* sat_suffix;
  const char* unsat_prefix;
  const char* unsat_suffix;
  bool with_prop;
  const char* expected; // "%P" stands for the printed property
};

TEST_F(QrxBmcUtilsTest, SolveAndReport) {
  model("MODULE main\nVAR i : integer;\nINIT i = 0\nTRANS next(i) = i + 1\n"
        "INVARSPEC i >= 0\n");
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
  ASSERT_NE(prop, nullptr);
  std::string printed_prop;
  {
    print_invar(StreamMgr_get_output_ostream(TesselEnv_streams(env)), prop,
                static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
    printed_prop = printed();
  }
  const ReportCase cases[] = {
      {"i = 2", "-- ", "is reachable", "-- ", "is not", true, "-- %Pis reachable\n"},
      {"i = 1", "-- ", "is reachable", "-- ", "is not", true, "-- %Pis not\n"},
      {"i = 2", nullptr, nullptr, "x", nullptr, false, ""},
      {"i = 1", nullptr, nullptr, "x", nullptr, false, "x\n"},
      {"i = 2", nullptr, nullptr, nullptr, nullptr, true, "%P\n"},
      {"i = 2", nullptr, "only", nullptr, nullptr, false, "only\n"},
  };
  for (const ReportCase& c : cases) {
    QrxEnc_ptr enc = bmc_enc();
    node_ptr problem = ExprMgr_and(
        em(), QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), 2), at(expr(c.goal), 2));
    Prop_ptr p = c.with_prop ? prop : nullptr;
    const bool sat = qrx_bmc_solve_and_report(enc, problem, c.sat_prefix, p, c.sat_suffix,
                                              c.unsat_prefix, p, c.unsat_suffix);
    EXPECT_EQ(sat, std::string(c.goal) == "i = 2");
    std::string expected = c.expected;
    if (size_t pos = expected.find("%P"); pos != std::string::npos)
      expected.replace(pos, 2, printed_prop);
    EXPECT_EQ(printed(), expected) << c.goal;
  }
}

TEST_F(QrxBmcUtilsTest, PackageValuesAndEncoderLayers) {
  model("MODULE main\nVAR e : {red, green}; i : integer;\n");
  Vector_ptr loops =
      static_cast<Vector_ptr>(TesselEnv_get_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS));
  ASSERT_NE(loops, nullptr);
  EXPECT_TRUE(TesselEnv_get_flag(env, ENV_QRX_BMC_INIT));
  const char* tables[] = {ENV_QRX_BMC_TABLEAU_MEMOIZATION, ENV_QRX_BMC_PLTL_TABLEAU_MEMOIZATION,
                          ENV_QRX_BMC_SERESAT_RANGE_MEMOIZATION};
  for (const char* key : tables)
    EXPECT_NE(TesselEnv_get_value(env, key), nullptr) << key;
  qrx_bmc_init(env); // a second start keeps what exists
  EXPECT_EQ(TesselEnv_get_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS), loops);

  // The encoder of a check has the model's layers but not their Boolean
  // layers.
  QrxEnc_ptr enc = bmc_enc();
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), "model"));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd()));
  for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(bool_enc)))
    EXPECT_EQ(BaseEnc_layer_occurs(BASE_ENC(enc), name), !BoolEnc_is_bool_layer(name)) << name;

  // After the package stops nothing of it is left to read: resetting an
  // encoder does not touch the freed vector.
  qrx_bmc_quit(env);
  EXPECT_FALSE(TesselEnv_get_flag(env, ENV_QRX_BMC_INIT));
  EXPECT_EQ(TesselEnv_get_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS), nullptr);
  for (const char* key : tables)
    EXPECT_EQ(TesselEnv_get_value(env, key), nullptr) << key;
  QrxEnc_reset_assertions(enc);
  qrx_bmc_quit(env); // a second stop does nothing
}

} // namespace
