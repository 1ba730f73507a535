// The SMT package with the tool's start-up: building the SMT model (once,
// the trace services at every build), the replaced go and go_bmc filling
// the extended problem databases, the model written in the solver's native
// text read back and compared by z3 with the encoder's terms, and the
// theory-combination encoder.
#include "../compile/caldra_env_fixture.h"
#include "qrx_z3.h"

#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/enc/TCCQrxEnc.h"
#include "caldra/core/quorix/enc/qrx_compat.h"
#include "caldra/core/quorix/exec/QrxEvaluator.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/core/quorix/quorixWriter.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/shell/cmd/cmd.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Drives the SMT package through shell commands and then inspects what they left in the
// environment: the encoding, flags, trace services and problem databases. A test first hands its
// model to input, then runs go_qrx, and only after that can it ask for the encoding or write the
// model. The output checks depend on printed returning just what was printed since its previous
// call. Tests of the written model parse its formulas back into the encoder's own solver
// environment, so that both sides speak about the same variables.
class QuorixPkgTest : public CaldraEnvTest {
protected:
  // The constructor runs before SetUp, so the flag is already in place when the fixture sets up.
  QuorixPkgTest() { extended_commands = true; }

  // Writes the model to a file and sets it as the input file.
  void input(const std::string& model) {
    // A writable array, because mkstemp replaces the six X characters in place with the name it
    // chose.
    char p[] = "/tmp/wardex_quorixXXXXXX";
    const int fd = mkstemp(p);
    // A failed assertion in this helper returns from the helper alone; the calling test goes on.
    ASSERT_EQ(write(fd, model.data(), model.size()), static_cast<ssize_t>(model.size()));
    close(fd);
    path = p;
    ASSERT_EQ(Cmd_CommandExecute(env, ("set input_file " + path).c_str()), 0) << printed();
  }
  void TearDown() override {
    if (!path.empty()) unlink(path.c_str());
    CaldraEnvTest::TearDown();
  }
  // Looked up on each call because the answer changes during a test: null before the first build
  // and after the package has quit.
  QrxEnc_ptr enc() { return Qrx_get_qrx_encoding(env); }
  ExprMgr_ptr em() { return TesselEnv_exprs(env); }

  std::string path;
};

const char kCounter[] = "MODULE main\n"
                        "VAR x : integer;\n"
                        "    b : boolean;\n"
                        "ASSIGN init(x) := 0;\n"
                        "TRANS next(x) = x + 1 & next(b) = !b\n";

TEST_F(QuorixPkgTest, GoQrxBuildsTheModelOnceAndLaterCommandsFindIt) {
  EXPECT_EQ(Cmd_CommandExecute(env, "_write_quorix_model"), 1);
  EXPECT_EQ(Cmd_CommandExecute(env, "go_qrx"), 1);
  // Both refusals are expected in one string, since printed was not called between the two
  // commands. The "(null)" is how the message shows an input file that was never set.
  EXPECT_EQ(printed(), "A model must be read before. Use the \"read_model\" command.\n"
                       "Input file is (null). You must set the input file before.\n");
  EXPECT_EQ(enc(), nullptr);
  input(kCounter);
  // Setting the input file builds nothing, so commands that need the SMT model are still refused.
  EXPECT_EQ(Cmd_CommandExecute(env, "_normalize_expr -e \"x > 1\""), 1);
  EXPECT_EQ(printed(), "SMT model not built. Use the 'go_qrx' command.\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
  QrxEnc_ptr first = enc();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(CaldraProbPkg_has_populated_databases(env));
  EXPECT_EQ(Quorix_check_if_model_was_built(env, nullptr), 0);
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx -f"), 0) << printed();
  // A repeated build, even with -f, keeps the same encoding object, so pointers to it stay valid.
  EXPECT_EQ(enc(), first);
  EXPECT_EQ(Cmd_CommandExecute(env, "_normalize_expr -e \"x + 1 > 2\""), 0);
  // The constants are gathered and the strict comparison is turned into a negated "<=": x + 1 > 2
  // is x > 1, which is !(x <= 1).
  EXPECT_EQ(printed(), "Normalized expression:!(x <= 1)\n\n\n");
  // After a reset of the flag only the encoding is looked for again.
  quorix_reset_model_built(env);
  // The check follows the flag and not the encoding: it reports 1 although the encoding still
  // exists, and the next call finds that same object.
  EXPECT_EQ(Quorix_check_if_model_was_built(env, nullptr), 1);
  EXPECT_EQ(Quorix_compile_encode_variables(env), 0);
  EXPECT_EQ(enc(), first);
}

TEST_F(QuorixPkgTest, EveryBuildInstallsAFreshEvaluatorAndTheExecutorsUnlessDeferred) {
  // Each row builds once more over the same model: the cone of influence
  // defers the executors unless -f forces them.
  const struct {
    const char* setting;
    const char* go;
    bool executors;
  } rows[] = {
      {"set cone_of_influence", "go_qrx", false},
      {"set cone_of_influence", "go_qrx -f", true},
      {"unset cone_of_influence", "go_qrx", true},
      {"unset cone_of_influence", "go_qrx", true},
  };
  input(kCounter);
  TraceMgr_ptr tm = TesselEnv_traces(env);
  // Kept solely to compare addresses. The object may be gone after the next build, so these
  // pointers must not be dereferenced.
  BaseEvaluator_ptr last_evaluator = nullptr;
  BaseTraceExecutor_ptr last_complete = nullptr;
  // Order matters: the deferred row comes first, while no build has registered executors yet, and
  // the last row repeats its predecessor to show that an unchanged setting still installs new
  // objects.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.setting) + "; " + row.go);
    ASSERT_EQ(Cmd_CommandExecute(env, row.setting), 0) << printed();
    ASSERT_EQ(Cmd_CommandExecute(env, row.go), 0) << printed();
    // The manager returns the base type; the cast gives null if an evaluator of another class is
    // installed.
    auto* evaluator = dynamic_cast<QrxEvaluator_ptr>(TraceMgr_get_evaluator(tm));
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(evaluator->enc, enc());
    EXPECT_NE(evaluator, last_evaluator);
    last_evaluator = evaluator;
    BaseTraceExecutor_ptr complete = TraceMgr_get_complete_trace_executor(tm, "smt");
    if (!row.executors) {
      EXPECT_EQ(complete, nullptr);
      EXPECT_EQ(TraceMgr_get_partial_trace_executor(tm, "smt"), nullptr);
      EXPECT_EQ(TraceMgr_get_partial_trace_executor(tm, "smt_r"), nullptr);
      continue;
    }
    auto* c = dynamic_cast<SMTCompleteTraceExecutor_ptr>(complete);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(complete, last_complete);
    last_complete = complete;
    EXPECT_EQ(c->enc, enc());
    EXPECT_EQ(c->fsm, TesselEnv_sexp_fsm(env));
    EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(tm, "smt"),
                 "SMT complete trace execution");
    for (const char* name : {"smt", "smt_r"}) {
      auto* p =
          dynamic_cast<SMTPartialTraceExecutor_ptr>(TraceMgr_get_partial_trace_executor(tm, name));
      ASSERT_NE(p, nullptr) << name;
      // Both names are served by the same class and differ in this field: false for "smt", true
      // for "smt_r".
      EXPECT_EQ(p->restart, std::string(name) == "smt_r");
      EXPECT_EQ(p->enc, enc());
      EXPECT_EQ(p->fsm, TesselEnv_sexp_fsm(env));
    }
    EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(tm, "smt"),
                 "SMT partial trace execution (no restart)");
    EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(tm, "smt_r"),
                 "SMT partial trace execution (restart)");
  }
}

TEST_F(QuorixPkgTest, GoAndGoBmcFillTheProblemDatabases) {
  const char finite[] = "MODULE main\nVAR b : boolean;\nASSIGN next(b) := !b;\n";
  for (const char* go : {"go", "go_bmc"}) {
    SCOPED_TRACE(go);
    // The second round needs a reset environment; otherwise the databases filled by the first
    // command would already be there before the second one runs.
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
    input(finite);
    EXPECT_FALSE(CaldraProbPkg_has_populated_databases(env));
    ASSERT_EQ(Cmd_CommandExecute(env, go), 0) << printed();
    EXPECT_TRUE(CaldraProbPkg_has_populated_databases(env));
    // A failing framework command is answered unchanged and fills nothing.
    CaldraProbPkg_quit(env);
    // The databases were dropped just above so that this check can tell: had they stayed filled, a
    // failing command that wrongly filled them would go unnoticed.
    EXPECT_EQ(Cmd_CommandExecute(env, (std::string(go) + " extra").c_str()), 1);
    EXPECT_FALSE(CaldraProbPkg_has_populated_databases(env));
    // Discards the failed command's messages, which would otherwise show up in the next round's
    // diagnostics.
    printed();
  }
}

TEST_F(QuorixPkgTest, InitAndQuitRunOnce) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  // This option is the visible sign of a started package: it is present after a start, gone after
  // the quit, and back after the restart at the end.
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, QRX_CONSTANT_ARRAY_EXPAND_TYPE));
  Quorix_init(env); // a second start does nothing
  input(kCounter);
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
  Quorix_quit(env);
  EXPECT_EQ(enc(), nullptr);
  EXPECT_FALSE(TesselEnv_get_flag(env, QUORIX_INITIALIZED_FLAG));
  // Quitting also withdraws the built state, so a model made earlier no longer counts.
  EXPECT_EQ(Quorix_check_if_model_was_built(env, nullptr), 1);
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, QRX_CONSTANT_ARRAY_EXPAND_TYPE));
  Quorix_quit(env); // without a start, nothing
  Quorix_init(env);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, QRX_CONSTANT_ARRAY_EXPAND_TYPE));
}

// The FORMULA lines of each section of the written model.
std::map<std::string, std::vector<std::string>> sections(const std::string& text) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(text);
  std::string section, line;
  while (std::getline(in, line)) {
    // The latest title applies to the FORMULA lines that follow it. "FORMULA x__AT1 < f__AT1" is
    // stored as "x__AT1 < f__AT1" under that title, in file order.
    if (line.rfind("# ", 0) == 0) section = line.substr(2);
    if (line.rfind("FORMULA ", 0) == 0) out[section].push_back(line.substr(8));
  }
  return out;
}

// Declares the names of the VAR lines the solver environment lacks (the
// encoder keeps one copy of a frozen variable).
void declare_missing(qrx_env qe, const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VAR ", 0) != 0) continue;
    // For "VAR x__AT1 : integer" the separator is found at 10, so the name is the 6 characters
    // from 4, "x__AT1", and the type starts at 13. A quoted name keeps its quotes.
    const std::size_t colon = line.find(" : ");
    const std::string name = line.substr(4, colon - 4), type = line.substr(colon + 3);
    // A name the encoder already declared must stay its own, so that the parsed formulas and the
    // encoded terms share the variable.
    if (qrx_find_decl(qe, name.c_str()) != nullptr) continue;
    // A type other than integer or real is taken as Boolean.
    qrx_type t = type == "integer" ? qrx_get_integer_type(qe)
                 : type == "real"  ? qrx_get_rational_type(qe)
                                   : qrx_get_bool_type(qe);
    qrx_declare_function(qe, name.c_str(), t);
  }
}

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(QuorixPkgTest, WrittenFormulasReadBackEquivalentToTheEncodersTerms) {
  input("MODULE main\n"
        "VAR x : integer;\n"
        "    y : integer;\n"
        "    r : real;\n"
        "    b : boolean;\n"
        "    s : {lo, mid, hi};\n"
        "IVAR i : boolean;\n"
        "DEFINE sum := x + y;\n"
        "INIT x = 0 & y >= 2 * x & !b & s = lo & r >= 0\n"
        "INVAR x - y <= 10 & (b -> sum > 0)\n"
        "TRANS next(x) = x + 1 & next(y) = y + x - 1 & next(r) = r + 1\n"
        "TRANS (s = lo -> next(s) = mid) & (next(b) <-> (b xor i))\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
  char out[] = "/tmp/wardex_quorix_modelXXXXXX";
  // mkstemp is used just to reserve a unique name; the descriptor is closed at once and the
  // command writes to the file by name.
  close(mkstemp(out));
  ASSERT_EQ(Cmd_CommandExecute(env, (std::string("_write_quorix_model -o ") + out).c_str()), 0)
      << printed();
  const std::string text = read_file(out);
  unlink(out);
  EXPECT_NE(text.find("VAR x__AT1 : integer\n"), std::string::npos) << text;
  EXPECT_NE(text.find("VAR i__AT0 : boolean\n"), std::string::npos) << text;
  // An input belongs to a transition, and a single transition is written, so i has a copy at step
  // 0 and none at step 1.
  EXPECT_EQ(text.find("i__AT1"), std::string::npos) << text;
  EXPECT_NE(text.find("DEFINE sum__AT1 : integer := ((x__AT1 + y__AT1))\n"), std::string::npos)
      << text;

  QrxEnc_ptr e = enc();
  // Has to come before declare_missing, so that the step 1 variables are already the encoder's and
  // are skipped there.
  QrxEnc_allocates_vars_upto_time(e, 1);
  qrx_env qe = QrxEnc_get_environment(e);
  declare_missing(qe, text);
  FlatHierarchy_ptr h =
      static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SymbTable_ptr table = st();
  // The keys must match the written titles exactly. The transition relation is passed untimed and
  // is still compared with text over steps 0 and 1, so the encoder has to read current variables
  // as step 0 and next ones as step 1.
  const std::map<std::string, node_ptr> expected = {
      {"INITIAL CONDITION", ExprMgr_attime(em(), FlatHierarchy_get_init(h), 0, table)},
      {"INVARIANT at step 0", ExprMgr_attime(em(), FlatHierarchy_get_invar(h), 0, table)},
      {"INVARIANT at step 1", ExprMgr_attime(em(), FlatHierarchy_get_invar(h), 1, table)},
      {"TRANS at step 0-1", FlatHierarchy_get_trans(h)},
  };
  const auto found = sections(text);
  // The finite variables' values are legal ones on both sides.
  qrx_term masks = QrxEnc_expr_to_term(e, QrxEnc_get_expr_with_mask(e, ExprMgr_true(em())));
  for (const auto& [name, formula] : expected) {
    SCOPED_TRACE(name);
    // A missing or empty section fails here; otherwise the conjunction below would remain plain
    // true and hide the cause.
    ASSERT_TRUE(found.count(name) && !found.at(name).empty()) << text;
    qrx_term written = qrx_make_true(qe);
    for (const std::string& line : found.at(name)) {
      qrx_term t = qrx_from_qrx_string(qe, line.c_str());
      ASSERT_NE(t, QRX_ERROR_TERM) << line << "\n" << text;
      // A section may spread its condition over several FORMULA lines, so their conjunction is
      // what has to match the encoder's single term.
      written = qrx_make_and(qe, written, t);
    }
    qrx_term encoded = QrxEnc_expr_to_term(e, formula);
    ASSERT_NE(encoded, QRX_ERROR_TERM);
    std::string error;
    // Satisfiable exactly when some legal assignment makes the two sides differ, so the expected
    // answer is 0, unsatisfiable. An unknown answer is -1 and fails the test as well.
    qrx_term differ = qrx_make_and(qe, masks, qrx_make_not(qe, qrx_make_eq(qe, written, encoded)));
    EXPECT_EQ(qrx_enc_test::z3_answer(qe, differ, &error), 0) << error << text;
  }
}

TEST_F(QuorixPkgTest, WritingStopsAtSignedWordsAndOperatorsTheTextLacks) {
  const struct {
    const char* model;
    const char* message;
  } cases[] = {
      {"MODULE main\nVAR w : signed word[4];\n", "Signed words are not supported by quorix"},
      {"MODULE main\nVAR x : integer;\nINVAR x mod 2 = 0\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
    input(c.model);
    // Both models build without complaint; the refusal comes when the model is written.
    ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
    EXPECT_EQ(Cmd_CommandExecute(env, "_write_quorix_model -o /dev/null"), 1);
    EXPECT_NE(printed().find(c.message), std::string::npos);
  }
}

TEST_F(QuorixPkgTest, FrozenVariablesAreDeclaredAtEveryStepAndKeptEqual) {
  input("MODULE main\nFROZENVAR f : integer;\nVAR x : integer;\nINVAR x < f\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
  // With null in place of a file name the model goes to the captured output, where printed picks
  // it up.
  ASSERT_EQ(Quorix_write_model_flat(
                env, static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY)),
                nullptr),
            0);
  const std::string text = printed();
  for (const char* line : {"VAR f__AT0 : integer\n", "VAR f__AT1 : integer\n",
                           "FORMULA f__AT0 = f__AT1\n", "FORMULA x__AT1 < f__AT1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  // Every FORMULA line names declared variables only.
  qrx_env qe = QrxEnc_get_environment(enc());
  // Same order as needed for any read back: first the encoder's own variables, then the leftover
  // VAR names, here a timed copy of f that the encoder does not keep.
  QrxEnc_allocates_vars_upto_time(enc(), 1);
  declare_missing(qe, text);
  for (const auto& [name, lines] : sections(text))
    for (const std::string& l : lines)
      EXPECT_NE(qrx_from_qrx_string(qe, l.c_str()), QRX_ERROR_TERM) << l << "\n" << text;
}

TEST_F(QuorixPkgTest, TimedNames) {
  input("MODULE main\nVAR x : integer;\n a : array 0..1 of boolean;\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
  node_ptr x = flat("x");
  node_ptr a0 = flat("a[0]");
  // A name such as a[0], which is no plain identifier, is quoted. The step suffix goes inside the
  // quotes, while next(...) is wrapped around them.
  const struct {
    node_ptr var;
    int step;
    const char* name;
  } cases[] = {
      {x, 3, "x__AT3"},
      {x, QUORIX_UNTIMED_CURRENT, "x"},
      {x, QUORIX_UNTIMED_NEXT, "next(x)"},
      {a0, 0, "\"a[0]__AT0\""},
      {a0, QUORIX_UNTIMED_NEXT, "next(\"a[0]\")"},
  };
  for (const auto& c : cases) {
    // The name is allocated for the caller and released with free.
    char* n = Quorix_sprint_var_at_time(env, c.var, c.step);
    EXPECT_STREQ(n, c.name);
    std::free(n);
  }
  // Instantiation touches the variables only: x becomes x__AT1 while the constants stay as they
  // are.
  node_ptr timed = Quorix_instantiate_expr_at_time(st(), flat("x + 1 > 2"), 1);
  EXPECT_EQ(wff(timed), "x__AT1 + 1 > 2");
}

TEST_F(QuorixPkgTest, TheoryCombinationEncoderEncodesWordsThroughBits) {
  input("MODULE main\nVAR w : unsigned word[3];\n    x : integer;\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go_qrx"), 0) << printed();
  // Native word support is switched on before the encoder is created, so the check below shows
  // that this encoder leaves it off regardless of the option.
  set_qrx_native_word_support(TesselEnv_options(env));
  BddEnc_ptr bdd = static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER));
  TCCQrxEnc_ptr tcc = TCCQrxEnc_create(bdd, 0);
  // Without the committed layer the encoder would not know w and x, and the expression below could
  // not be encoded.
  BaseEnc_commit_layer(BASE_ENC(tcc), "model");
  EXPECT_FALSE(QrxEnc_get_native_word_support(tcc));
  ASSERT_NE(TCCQrxEnc_get_tcc_environment(tcc), nullptr);
  EXPECT_EQ(TCCQrxEnc_get_qrx_environment(tcc), QrxEnc_get_environment(tcc));
  // Combines a word constraint, the 3-bit value 5, with an integer one. It is satisfiable, for
  // example by w = 5 and x = 3, so the solve call below must answer 1.
  qrx_term t = TCCQrxEnc_expr_to_term(tcc, flat("w = 0ud3_5 & x > 2"));
  ASSERT_NE(t, QRX_ERROR_TERM);
  qrx_tcc_env env_tcc = TCCQrxEnc_get_tcc_environment(tcc);
  EXPECT_EQ(qrx_tcc_assert_formula(env_tcc, t), 0);
  qrx_term blamed = nullptr;
  EXPECT_EQ(qrx_tcc_solve(env_tcc, &blamed), 1);
  // The encoder was created over the environment's BDD encoder, so it is released before the
  // fixture tears that environment down.
  TCCQrxEnc_destroy(tcc);
}

} // namespace
