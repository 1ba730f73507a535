// IC3 portfolio runs against fake portfolio programs (shell scripts): the
// protocol (bound lines once per increase, solution and result lines,
// witnesses, engine errors, nonsense, children that die or fill a pipe
// before reading their input), and both variants end to end: the model on
// the child's input, the verdict, and witnesses read back as traces that
// the BDD or SMT executors accept.
#include "ic3_aiger_fixture.h"
#include "ic3_fixture.h"

#include "caldra/core/aig/Smv2Aig.h"
#include "caldra/core/ic3/ic3_par.h"
#include "support/subprocess.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/OptsHandler.h"

#include <fstream>
#include <sys/stat.h>

namespace {

// A fake portfolio program: /bin/sh running the body.
std::string fake(const test_support::TempDir& dir, const std::string& name,
                 const std::string& body) {
  const std::string path = dir.path() + "/" + name;
  // The stream is a temporary, closed before the script is run; a file still open for writing
  // cannot be executed on Linux. Reusing a name replaces the earlier script.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  // A file made by ofstream has no execute permission, so without this the program could not be
  // started.
  chmod(path.c_str(), 0755);
  return path;
}

// Runs the child as the portfolio does, with the given model text.
int communicate(Ic3ParRun& run, const std::string& exe, bool smt) {
  // argv needs writable, null-terminated strings, so local std::string objects own them and must
  // outlive the call below.
  std::string a0 = exe, a1 = smt ? "--smt" : "--sat", a2 = "-c", a3 = "single";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  return qrx_subprocess_popen(exe.c_str(), argv,
                              smt ? ic3_smt_portfolio_callback : ic3_aiger_portfolio_callback, &run,
                              7, nullptr);
}

// Gives the protocol rows a suite name of their own on top of the AIGER fixture, so they can be
// selected apart from the end-to-end test.
class Ic3ParProtocol : public Ic3AigerTest {};

// Each script plays the child's side of the protocol: status lines go to stderr ("u" bound, "."
// solution, "e" engine error), the result and the witness numbers to stdout. Code, result, printed
// text and witness are then compared exactly.
TEST_F(Ic3ParProtocol, StatusResultAndWitnessLines) {
  const std::string long_name(100, 'n');
  struct Row {
    const char* what;
    bool smt, ltl;
    std::string body;
    // code is what communicate returns: in these rows 1 for a complete answer, -1 for a breach of
    // the protocol or a fatal engine error, and otherwise the exit status of the script, such as 3
    // for "exit 3". result is -1 where no verdict was read.
    int code, result;
    std::string out;
    std::vector<int> witness;
    std::string model = "model\n";
  };
  // 1 MiB is more than a Linux pipe holds by default. With the two flooding rows below, parent and
  // child would block on each other if the parent wrote the whole model before it read the child's
  // output.
  const std::string big_model(1 << 20, 'm');
  // Bounds are tracked per engine: after "u 3 ic3" the line "u 2 ic3" prints nothing, while "u 3
  // bmc" is that engine's first and does print. The partial witness row keeps result 1 but yields
  // code -1 and no numbers, since its list lacks the closing pair of zeros. In the liveness row
  // the leading 0 is the loop index and belongs to the witness.
  const Row rows[] = {
      {"bounds once per increase",
       false,
       false,
       "printf 'u 3 ic3\\nu 2 ic3\\nu 3 bmc\\nu 5 ic3\\n. ic3\\n' >&2; printf '0\\n'",
       1,
       0,
       "-- engine ic3 reached bound 3\n-- engine bmc reached bound 3\n"
       "-- engine ic3 reached bound 5\n-- solution found by engine ic3\n",
       {}},
      {"AIG witness",
       false,
       false,
       "printf '. ic3\\n' >&2; printf '1\\n2 4 0\\n3 0 0\\n'",
       1,
       1,
       "-- solution found by engine ic3\n",
       {2, 4, 0, 3, 0, 0}},
      {"AIG liveness witness, loop index 0",
       false,
       true,
       "printf '. l2s\\n' >&2; printf '1\\n0 2 0 3 0 0\\n'",
       1,
       1,
       "-- solution found by engine l2s\n",
       {0, 2, 0, 3, 0, 0}},
      {"empty witness",
       false,
       false,
       "printf '. ic3\\n' >&2; printf '1\\n'",
       1,
       1,
       "-- solution found by engine ic3\n",
       {}},
      {"partial witness",
       false,
       false,
       "printf '. ic3\\n' >&2; printf '1\\n2 4 0'",
       -1,
       1,
       "-- solution found by engine ic3\n",
       {}},
      {"no result",
       false,
       false,
       "printf '. ic3\\n' >&2; printf 'x\\n'",
       -1,
       -1,
       "-- solution found by engine ic3\n",
       {}},
      {"no solution",
       false,
       false,
       "printf 'u 1 ic3\\n' >&2",
       0,
       -1,
       "-- engine ic3 reached bound 1\n",
       {}},
      {"a child that dies", false, false, "exit 3", 3, -1, "", {}},
      {"nonsense", false, false, "printf 'hello\\n' >&2", -1, -1, "", {}},
      {"no bound", false, false, "printf 'u x ic3\\n' >&2", -1, -1, "", {}},
      {"engine errors are SMT only", false, false, "printf 'e ic3 boom\\n' >&2", -1, -1, "", {}},
      {"an engine without trace goes on",
       true,
       false,
       "printf 'e ic3 error computing counterexample trace\\n. bmc\\n' >&2; printf '0\\n'",
       1,
       0,
       "-- engine ic3 could not compute a counterexample trace\n"
       "-- solution found by engine bmc\n",
       {}},
      {"an engine error ends the run",
       true,
       false,
       "printf 'e ic3 out of memory\\n. bmc\\n' >&2; printf '0\\n'",
       -1,
       -1,
       "-- engine ic3 internal error: out of memory\n",
       {}},
      {"1 MB of status lines before the input is read",
       false,
       false,
       "yes 'u 1 ic3' | head -c 1000000 >&2; cat > /dev/null; printf '. ic3\\n' >&2; "
       "printf '0\\n'",
       1,
       0,
       "-- engine ic3 reached bound 1\n-- solution found by engine ic3\n",
       {},
       big_model},
      {"1 MB of output before the solution line",
       false,
       false,
       "cat > /dev/null; printf '0\\n'; head -c 1000000 /dev/zero | tr '\\0' ' '; "
       "printf '. ic3\\n' >&2",
       1,
       0,
       "-- solution found by engine ic3\n",
       {},
       big_model},
      {"long engine names are cut",
       false,
       false,
       "printf '. " + long_name + "\\n' >&2; printf '0\\n'",
       1,
       0,
       "-- solution found by engine " + long_name + "\n",
       {}},
  };
  test_support::TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Ic3ParRun run;
    run.env = env;
    run.ltl = r.ltl;
    run.model = r.model;
    // A fresh map for each row; a shared one would carry bounds over and silence the lines that
    // the next row expects. The test owns it, and run merely points to it during the call.
    Ic3ParBoundMap* bounds = ic3_par_boundmap_create();
    run.bounds = bounds;
    EXPECT_EQ(communicate(run, fake(dir, "p", r.body), r.smt), r.code);
    ic3_par_boundmap_destroy(bounds);
    EXPECT_EQ(run.result, r.result);
    EXPECT_EQ(printed(), r.out);
    // The "empty witness" row has result 1 and still expects false here: a violated verdict does
    // not imply a witness.
    EXPECT_EQ(run.has_witness, !r.witness.empty());
    EXPECT_EQ(run.aig_witness, r.witness);
    // Selects the long name row, as no other engine name starts with n. The message prints all 100
    // characters, while run.engine keeps the first 80.
    if (r.code == 1 && r.out.find("solution found by engine n") != std::string::npos) {
      EXPECT_EQ(std::string(run.engine), long_name.substr(0, 80));
    }
  }
}

TEST(Ic3ParLines, GetlineGrowsItsBufferAndDropsAnUnendedLastLine) {
  const std::string text = std::string(300, 'a') + "\nb\nc";
  // The cast is harmless because the stream is opened for reading. The size leaves out the
  // terminating null, so the text ends right after "c".
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  // Starting from a null buffer and capacity 0 makes the reader allocate by itself; the caller
  // frees the result with std::free.
  char* buf = nullptr;
  size_t cap = 0;
  ASSERT_TRUE(ic3_par_getline(f, &buf, &cap));
  EXPECT_EQ(std::string(buf), std::string(300, 'a'));
  // 300 characters and the terminating null.
  EXPECT_GE(cap, 301u);
  ASSERT_TRUE(ic3_par_getline(f, &buf, &cap));
  EXPECT_STREQ(buf, "b");
  // "c" has no newline, so it counts as cut off and is not returned as a line.
  EXPECT_FALSE(ic3_par_getline(f, &buf, &cap));
  std::free(buf);
  std::fclose(f);
}

// The real witness of the library's own run, as the portfolio prints it.
int witness_text(Smv2Aig_ptr, tenic3_t** h, int result, void* data) {
  // Result 1 is a violated property. In the other cases the text stays empty, which the caller
  // detects with its ASSERT_FALSE.
  if (result != 1) return 0;
  int* w = tenic3_witness(*h);
  if (w == nullptr) return 0;
  std::string& text = *static_cast<std::string*>(data);
  // The array carries no length: two zeros in a row end it, while a single zero separates parts.
  // In 2 4 0 3 0 0 the first zero sets the count to 1, 3 resets it, and the last two stop the
  // loop. Both closing zeros are copied too, because the portfolio reader needs them.
  int zeros = 0;
  for (int* p = w; zeros < 2; ++p) {
    text += std::to_string(*p) + " ";
    zeros = *p == 0 ? zeros + 1 : 0;
  }
  tenic3_free(w);
  return 0;
}

TEST_F(Ic3AigerTest, AigPortfolioSendsTheModelAndReadsTheVerdict) {
  model("MODULE main\nIVAR i : boolean;\nVAR c : 0..5;\n"
        "ASSIGN init(c) := 0; next(c) := i ? (c < 5 ? c + 1 : 5) : c;\n"
        "INVARSPEC c < 3;\nINVARSPEC c <= 5;\n");
  std::string witness;
  // Runs the library in-process first to get a genuine witness for c < 3; the fake child replays
  // it later, so the resulting trace can really be executed on the model.
  Ic3_aiger_check_invar_property_lib_extended(env, prop(0), &opts, bdd(), nullptr, nullptr,
                                              witness_text, &witness);
  ASSERT_FALSE(witness.empty()) << printed();
  // Drops what the library run printed, so that the comparison after the portfolio run sees the
  // portfolio's lines alone.
  printed();
  test_support::TempDir dir;
  OptsHandler_ptr oh = OptsHandler_get_instance(env);
  const std::string exe =
      fake(dir, "p",
           "echo \"$@\" > " + dir.path() + "/args; cat > " + dir.path() +
               "/model.aag; printf 'u 2 ic3\\n. ic3\\n' >&2; printf '1\\n" + witness + "\\n'");
  OptsHandler_set_option_value(oh, "ic3.portfolio_exe", exe.c_str());
  opts.portfolio = true;
  Trace_ptr t = Ic3_aiger_check_property_portfolio(env, prop(0), &opts, bdd());
  EXPECT_EQ(printed(), "-- engine ic3 reached bound 2\n-- solution found by engine ic3\n");
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  ASSERT_NE(t, nullptr);
  // The trace returned is the very one registered with the property, not a second copy.
  EXPECT_EQ(trace_of(prop(0)), t);
  EXPECT_STREQ(Trace_get_desc(t), "IC3 counterexample");
  EXPECT_TRUE(executes(t));
  EXPECT_EQ(test_support::run_program({"/bin/cat", dir.path() + "/args"}).output,
            "--sat -c single\n");
  // "aag " opens the header of an ASCII AIGER file; the binary form starts with "aig".
  EXPECT_EQ(
      test_support::run_program({"/usr/bin/head", "-c", "4", dir.path() + "/model.aag"}).output,
      "aag ");

  // This child answers without reading its input, so the parent also has to cope with a pipe whose
  // reader is gone.
  OptsHandler_set_option_value(oh, "ic3.portfolio_exe",
                               fake(dir, "q", "printf '. bmc\\n' >&2; printf '0\\n'").c_str());
  Ic3_aiger_check_invar_properties_portfolio(env, {prop(1)}, &opts, bdd());
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);

  // Protocol errors, an unset path and a path that is not executable.
  Prop_set_status(prop(1), Prop_Unchecked);
  // "?" is no known status line: the callback's -1 turns up in the message, and the error unwinds
  // to ErrorMgr_protect, which then returns nonzero.
  OptsHandler_set_option_value(oh, "ic3.portfolio_exe",
                               fake(dir, "r", "printf '?\\n' >&2").c_str());
  EXPECT_NE(
      ErrorMgr_protect(TesselEnv_errors(env),
                       [&] { Ic3_aiger_check_property_portfolio(env, prop(1), &opts, bdd()); }),
      0);
  EXPECT_NE(printed().find("error -1 while executing tenic3\n"), std::string::npos);
  const std::string plain = dir.path() + "/plain";
  // Written without chmod, so the file exists but cannot be executed; it is reported with the same
  // "not found" message as a missing one.
  std::ofstream(plain) << "text\n";
  for (const std::string& path : {std::string(""), plain}) {
    OptsHandler_set_option_value(oh, "ic3.portfolio_exe", path.c_str());
    EXPECT_NE(
        ErrorMgr_protect(TesselEnv_errors(env),
                         [&] { Ic3_aiger_check_property_portfolio(env, prop(1), &opts, bdd()); }),
        0);
    EXPECT_NE(printed().find(path.empty()
                                 ? "tenic3 portfolio executable not set\n"
                                 : "tenic3 portfolio executable '" + path + "' not found\n"),
              std::string::npos);
  }
  // None of the three failed runs may leave a verdict behind. The reset to Prop_Unchecked above is
  // what gives this check its meaning, since the run before had set Prop_True.
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
}

// The SMT engine's own witness, one SMT-LIB 2 term per line.
struct SmtWitness {
  std::string text;
};

int smt_witness_text(qrx_ic3* engine, QrxEnc_ptr enc, int result, void* data) {
  // As in witness_text, the text is filled for a violated property and stays empty otherwise.
  if (result != 1) return 0;
  qrx_term* w = qrx_ic3_witness(*engine);
  if (w == nullptr) return 0;
  auto& sw = *static_cast<SmtWitness*>(data);
  // The terms come in groups, each closed by a null, with one more null after the last group. Each
  // null becomes a ";" line: a, b, null, c, null, null is written as a, b, ;, c, ;, ; on lines of
  // their own.
  for (qrx_term* p = w;; ++p) {
    if (*p == nullptr) {
      sw.text += ";\n";
      // Looking one element ahead is within the array, because the null that closes a group is
      // followed by the next group or by the final null.
      if (p[1] == nullptr) {
        sw.text += ";\n";
        break;
      }
      continue;
    }
    char* s = qrx_to_smtlib2_term(QrxEnc_get_environment(enc), *p);
    sw.text += std::string(s) + "\n";
    // The string and the array w are both the caller's to release, with qrx_free.
    qrx_free(s);
  }
  qrx_free(w);
  return 0;
}

TEST_F(Ic3Test, SmtPortfolioSendsVmtAndReadsWitnessTerms) {
  model(kCounter);
  SmtWitness sw;
  // The in-process engine supplies the witness; opts.portfolio is switched on only afterwards, for
  // the run with the fake child.
  ASSERT_EQ(Ic3_smt_check_invar_property_extended(env, prop(1), &opts, nullptr, nullptr,
                                                  smt_witness_text, &sw),
            0)
      << printed();
  ASSERT_FALSE(sw.text.empty());
  test_support::TempDir dir;
  const std::string out = dir.path() + "/witness.txt";
  std::ofstream(out) << "1\n" << sw.text;
  const std::string exe = fake(dir, "p",
                               "echo \"$@\" > " + dir.path() + "/args; cat > " + dir.path() +
                                   "/model.vmt; printf '. ic3\\n' >&2; "
                                   "cat " +
                                   out);
  OptsHandler_set_option_value(OptsHandler_get_instance(env), "ic3.portfolio_exe", exe.c_str());
  opts.portfolio = true;
  EXPECT_EQ(Ic3_smt_check_invar_properties(env, {prop(1)}, &opts), 0);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_False) << printed();
  Trace_ptr t = trace_of(prop(1));
  ASSERT_NE(t, nullptr) << printed();
  EXPECT_STREQ(Trace_get_desc(t), "IC3 counterexample");
  // Three steps, x = 0, 1, 2, 3; the last state is the first to break x < 3.
  EXPECT_EQ(Trace_get_length(t), 3);
  auto* exec = dynamic_cast<CompleteTraceExecutor_ptr>(
      TraceMgr_get_complete_trace_executor(TesselEnv_traces(env), "smt"));
  int steps = 0;
  ASSERT_NE(exec, nullptr);
  EXPECT_TRUE(CompleteTraceExecutor_execute(exec, t, &steps)) << printed();
  EXPECT_EQ(test_support::run_program({"/bin/cat", dir.path() + "/args"}).output,
            "--smt -c single\n");
  EXPECT_NE(test_support::run_program({"/bin/cat", dir.path() + "/model.vmt"})
                .output.find(":invar-property"),
            std::string::npos);
}

TEST_F(Ic3Test, SmtPortfolioOfAnLtlPropertyGivesATraceWithoutLoopBack) {
  model(std::string(kCounter) + "LTLSPEC G x < 3;\nLTLSPEC G x >= 0;\n");
  // The database mixes invariant and LTL properties, so they are picked by type instead of by
  // position.
  const std::vector<Prop_ptr> invars = PropDbAccessor_get_props_of_type(props(), Prop_Invar);
  const std::vector<Prop_ptr> ltl = PropDbAccessor_get_props_of_type(props(), Prop_Ltl);
  ASSERT_EQ(invars.size(), 2u);
  ASSERT_EQ(ltl.size(), 2u);
  SmtWitness sw;
  // invars[1] is x < 3. A path that reaches x = 3 also refutes G x < 3, so its witness can serve
  // for the LTL run below.
  ASSERT_EQ(Ic3_smt_check_invar_property_extended(env, invars[1], &opts, nullptr, nullptr,
                                                  smt_witness_text, &sw),
            0)
      << printed();
  test_support::TempDir dir;
  const std::string out = dir.path() + "/witness.txt";
  std::ofstream(out) << "1\n" << sw.text;
  OptsHandler_ptr oh = OptsHandler_get_instance(env);
  const std::string args = dir.path() + "/args";
  OptsHandler_set_option_value(
      oh, "ic3.portfolio_exe",
      fake(dir, "p", "echo \"$@\" > " + args + "; printf '. l2s\\n' >&2; cat " + out).c_str());
  // Replaces the invariant defaults used so far, and comes before portfolio is set because both
  // write the same record. The child is then called with "-c live" instead of "-c single".
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  opts.portfolio = true;
  EXPECT_EQ(Ic3_smt_check_property_portfolio(env, ltl[0], &opts), 0);
  EXPECT_EQ(Prop_get_status(ltl[0]), Prop_False) << printed();
  Trace_ptr t = trace_of(ltl[0]);
  ASSERT_NE(t, nullptr) << printed();
  EXPECT_STREQ(Trace_get_desc(t), "L2S counterexample");
  // x grows in each step, so no state ever recurs and no loop could be closed; the finite prefix
  // alone refutes the property.
  EXPECT_FALSE(Trace_has_loopback(t));
  EXPECT_EQ(Trace_get_length(t), 3);
  EXPECT_EQ(test_support::run_program({"/bin/cat", args}).output, "--smt -c live\n");
  // A holding property; the tableau layer is gone after each run.
  const int before = layers();
  // G x >= 0 holds: the child answers 0 and sends no witness, so this run takes the path that
  // builds no trace.
  OptsHandler_set_option_value(oh, "ic3.portfolio_exe",
                               fake(dir, "q", "printf '. ic3\\n' >&2; printf '0\\n'").c_str());
  EXPECT_EQ(Ic3_smt_check_property_portfolio(env, ltl[1], &opts), 0);
  EXPECT_EQ(Prop_get_status(ltl[1]), Prop_True) << printed();
  EXPECT_EQ(layers(), before);
}

} // namespace
