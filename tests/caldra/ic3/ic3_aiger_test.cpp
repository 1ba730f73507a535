// The AIG front end: the option words it passes the library, and its
// verdicts on generated finite models (ranges, enumerations, words, inputs,
// fairness) against the BDD checkers, for invariants, liveness by
// k-liveness, liveness-to-safety and rlive, safety LTL as invariants with
// and without patterns and LTL over finite traces (invariants also against
// berkeley-abc's pdr on the converter's AIGER); every counterexample is an
// execution the BDD complete executor accepts.
#include "ic3_aiger_fixture.h"

#include "../../tessel/bmc/random_models.h"
#include "caldra/core/aig/Smv2Aig.h"
#include "caldra/core/ic3/ic3_trace.h"
#include "support/subprocess.h"

#include "tessel/core/enc/bool/BoolEnc.h"

#include <random>

namespace {

using Words = std::vector<std::pair<std::string, std::string>>;

// Flattens the pairs into one string, with a space after each word. The expected strings of the
// table must therefore end in a space, and an empty list gives the empty string.
std::string joined(const Words& w) {
  std::string r;
  for (const auto& [n, v] : w)
    r += n + " " + v + " ";
  return r;
}

TEST_F(Ic3AigerTest, OptionWordsAndTheirOrderFollowTheRecord) {
  // `edit` is a plain function pointer, so the lambdas in the table cannot capture. It changes a
  // record that the initialiser has already filled.
  struct Row {
    const char* what;
    bool ltl;
    void (*edit)(Ic3Tenic3Opts&);
    const char* words;
  };
  const Row rows[] = {
      {"invariant defaults", false, [](Ic3Tenic3Opts&) {}, "-u 4 -p 1 -d 2 -a ic3 -m 1 -v 0 "},
      {"verbosity 1 as 0", false, [](Ic3Tenic3Opts& o) { o.verbosity = 1; },
       "-u 4 -p 1 -d 2 -a ic3 -m 1 -v 0 "},
      {"verbosity 3", false, [](Ic3Tenic3Opts& o) { o.verbosity = 3; },
       "-u 4 -p 1 -d 2 -a ic3 -m 1 -v 2 "},
      {"abstraction, generalisation, bound", false,
       [](Ic3Tenic3Opts& o) {
         // Against the defaults row, "-p 1 -d 2" disappears, the algorithm word turns to aic3, and
         // the bound 7 and the k-liveness limit 3 come after the verbosity, in that order.
         o.abstraction = true;
         o.generalization = true;
         o.preprocessing = 0;
         o.bound = 7;
         o.klive_max_k = 3;
       },
       "-u 4 -a aic3 -z 1 -g 1 -D 0 -I 1 -X 0 -m 1 -v 0 -k 7 -ic3-klive-max 3 "},
      {"invariant with -E fields set", false,
       [](Ic3Tenic3Opts& o) {
         // These fields belong to liveness runs. For an invariant record the words must equal
         // those of the defaults row, with no -e, -L or -E among them.
         o.live_constraints = true;
         o.klive_use_bmc = true;
         o.live_candidates = 9;
       },
       "-u 4 -p 1 -d 2 -a ic3 -m 1 -v 0 "},
      {"LTL defaults (k-liveness)", true, [](Ic3Tenic3Opts&) {},
       "-u 4 -p 1 -a ic3 -e 3 -L 1 -E 3000 -m 1 -v 0 "},
      {"liveness to safety with abstraction", true,
       [](Ic3Tenic3Opts& o) {
         // Value 0 gives the l2s- prefix, and abstraction decides what follows it: aic3 here, ic3
         // in the next row. "-e 3 -L 1" is gone as well, while "-E 3000" stays.
         o.live_algorithm = 0;
         o.abstraction = true;
         o.live_constraints = false;
         o.klive_use_bmc = false;
       },
       "-u 4 -p 1 -a l2s-aic3 -E 3000 -m 1 -v 0 "},
      {"liveness to safety", true, [](Ic3Tenic3Opts& o) { o.live_algorithm = 0; },
       "-u 4 -p 1 -a l2s-ic3 -e 3 -L 1 -E 3000 -m 1 -v 0 "},
      {"rlive", true, [](Ic3Tenic3Opts& o) { o.live_algorithm = 2; },
       "-u 4 -p 1 -a rlive -rlive-prove-bounded 3 -rlive-reset 5000 -rlive-bdd-simplify 1 "
       "-rlive-prune-dead 2 -e 3 -L 1 -E 3000 -m 1 -v 0 "},
      {"algorithm overrides rlive", true,
       [](Ic3Tenic3Opts& o) {
         // An explicit algorithm name replaces the choice made by live_algorithm: "-a bmc" appears
         // and the -rlive- words do not, while -e, -L and -E are still passed.
         o.live_algorithm = 2;
         o.algorithm = "bmc";
       },
       "-u 4 -p 1 -a bmc -e 3 -L 1 -E 3000 -m 1 -v 0 "},
      {"algorithm overrides aic3", false,
       [](Ic3Tenic3Opts& o) {
         // With the algorithm named, abstraction leaves no mark: "-p 1 -d 2" stays as in the
         // defaults row. Only max_solvers and unroll show, as "-m 3" and "-u 2".
         o.abstraction = true;
         o.algorithm = "itp";
         o.max_solvers = 3;
         o.unroll = 2;
       },
       "-u 2 -p 1 -d 2 -a itp -m 3 -v 0 "},
  };
  for (const Row& r : rows) {
    // A new zeroed record for each row, so that an edit of one row cannot reach the next.
    Ic3Tenic3Opts o{};
    if (r.ltl) {
      Ic3_tenic3_opts_init_ltl(&o, env);
    } else {
      Ic3_tenic3_opts_init_invar(&o, env);
    }
    // Must follow the initialiser, which writes the defaults that the edit is meant to override.
    r.edit(o);
    // Compares the whole string, so a missing, added or moved word fails the row.
    EXPECT_EQ(joined(ic3_aiger_option_words(&o)), r.words) << r.what;
  }
}

// Hand-made models with enumerations, words, frozen variables and
// fairness, each with invariants then LTL properties.
const char* const kModels[] = {
    "MODULE main\nIVAR go : boolean;\nVAR m : {idle, busy, done}; c : 0..3;\n"
    "ASSIGN init(m) := idle; init(c) := 0;\n"
    "  next(m) := case m = idle & go : busy; m = busy & c = 3 : done; m = done : idle; "
    "TRUE : m; esac;\n"
    "  next(c) := case m = busy & c < 3 : c + 1; m = done : 0; TRUE : c; esac;\n"
    "FAIRNESS go;\n"
    "INVARSPEC !(m = idle & c = 3);\nINVARSPEC c < 3;\n"
    "LTLSPEC G (m = busy -> F m = done);\nLTLSPEC G F m = done;\nLTLSPEC F G m = idle;\n",
    "MODULE main\nIVAR i : word[3];\nVAR w : unsigned word[3]; f : boolean;\n"
    "FROZENVAR k : unsigned word[3];\n"
    "ASSIGN init(w) := 0ud3_0; next(w) := f ? w + 0ud3_1 : w; init(f) := TRUE;\n"
    "  next(f) := i != 0ud3_0;\n"
    "INVARSPEC w != 0ud3_5;\nINVARSPEC w <= k | k < 0ud3_2 | TRUE;\n"
    "LTLSPEC G (w = 0ud3_7 -> X w = 0ud3_7 | X w = 0ud3_0);\nLTLSPEC F w = 0ud3_4;\n",
    "MODULE main\nVAR a : boolean; b : boolean; n : 0..4;\n"
    "ASSIGN init(a) := FALSE; init(n) := 0;\n"
    "  next(n) := (n + 1) mod 5; next(a) := n = 4;\n"
    "JUSTICE b;\n"
    "INVARSPEC n < 4 | !a;\nINVARSPEC !(n = 0 & a);\n"
    "LTLSPEC G F a;\nLTLSPEC G (a -> X !a);\nLTLSPEC G b;\n",
};

// The liveness algorithms of LTL runs.
struct LiveRow {
  const char* what;
  int live_algorithm;
};
// The numbers are those of the option-word rows above: 1 is what the LTL initialiser sets, 0 gives
// l2s- and 2 gives rlive.
const LiveRow kLive[] = {{"k-liveness", 1}, {"liveness to safety", 0}, {"rlive", 2}};

// Each library run starts from an unchecked property and is followed by a reset, so a verdict
// cannot come from the run before it. The counters record the optional work that was really done,
// which lets the tests fail when it was skipped throughout.
class Ic3AigerVerdicts : public Ic3AigerTest {
protected:
  // Checks every property of the loaded model with the library runner in
  // each mode and compares with the BDD checkers.
  void check_all(const std::string& text) {
    SCOPED_TRACE(text);
    model(text);
    for (int i = 0; i < nprops(); ++i) {
      const Prop_Status want = bdd_verdict(i);
      // The oracle must have decided. Without this, an undecided oracle and a library run that
      // leaves the property unchecked would count as agreement.
      ASSERT_TRUE(want == Prop_True || want == Prop_False) << printed();
      SCOPED_TRACE(i);
      if (Prop_get_type(prop(i)) == Prop_Invar) {
        // The record is shared by all properties of the loop, and an LTL property leaves it set up
        // for liveness, so it is filled again here.
        Ic3_tenic3_opts_init_invar(&opts, env);
        expect_verdict(i, want,
                       [&] { Ic3_aiger_check_invar_properties_lib(env, {prop(i)}, &opts, bdd()); });
        expect_abc_verdict(i, want);
        continue;
      }
      for (const LiveRow& row : kLive) {
        SCOPED_TRACE(row.what);
        Ic3_tenic3_opts_init_ltl(&opts, env);
        // Set after the initialiser, which would otherwise put k-liveness back and make the three
        // rows run the same algorithm.
        opts.live_algorithm = row.live_algorithm;
        expect_verdict(i, want,
                       [&] { Ic3_aiger_check_ltl_properties_lib(env, {prop(i)}, &opts, bdd()); });
      }
      // As invariants: a safety formula keeps its verdict; the others are
      // skipped with the message.
      for (bool pattern : {false, true}) {
        SCOPED_TRACE(pattern ? "patterns" : "safety LTL");
        Ic3_tenic3_opts_init_invar(&opts, env);
        // Not run through expect_verdict, because staying unchecked is a legal outcome here,
        // provided that the matching skip message was printed.
        Ic3_check_properties_as_invar_lib(env, {prop(i)}, &opts, bdd(), pattern);
        const std::string out = printed();
        const Prop_Status got = Prop_get_status(prop(i));
        if (got == Prop_Unchecked) {
          EXPECT_NE(out.find(pattern ? "cannot be converted into INVARSPEC. Skipping it."
                                     : "is not a safetyLTL property. Skipping it."),
                    std::string::npos)
              << out;
        } else {
          EXPECT_EQ(got, want) << out;
          if (got == Prop_False) expect_trace(prop(i));
          // The bool serves as index: 0 without patterns, 1 with them. Skipped formulas are not
          // counted.
          ++converted[pattern];
        }
        reset(i);
      }
    }
  }

  // berkeley-abc's pdr on the AIGER the converter writes for the invariant.
  void expect_abc_verdict(int i, Prop_Status want) {
    // Static, so the program is searched for once per process. When it is not installed the
    // comparison is left out and abc_runs stays 0.
    static const std::string abc = test_support::find_program({"berkeley-abc", "abc"});
    if (abc.empty()) return;
    const std::string path = dir.path() + "/p.aig";
    // Prefers the Boolean FSM attached to the property and falls back to the one of the
    // environment when the property has none.
    Smv2Aig_ptr conv = Smv2Aig_create(bdd(), Prop_get_bool_sexp_fsm(prop(i)) != nullptr
                                                 ? Prop_get_bool_sexp_fsm(prop(i))
                                                 : TesselEnv_bool_fsm(env));
    Smv2Aig_set_property(conv, prop(i));
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Smv2Aig_dump(conv, f, true));
    // Closed before the program starts, so that the buffered end of the AIGER file is on disk when
    // it is read.
    std::fclose(f);
    Smv2Aig_destroy(conv);
    const std::string out = test_support::run_program({abc, "-c", "read " + path + "; pdr"}).output;
    const bool proved = out.find("Property proved") != std::string::npos;
    const bool refuted = out.find("asserted in frame") != std::string::npos;
    // Exactly one of the two phrases must appear. Output with neither, such as that of a failed
    // read, is an error and not a refutation.
    EXPECT_NE(proved, refuted) << out;
    EXPECT_EQ(proved, want == Prop_True) << out;
    ++abc_runs;
  }

  // The order matters: the trace is examined while it is still attached to the property, and the
  // reset then detaches it and empties the captured output.
  template <typename Check> void expect_verdict(int i, Prop_Status want, Check&& check) {
    check();
    EXPECT_EQ(Prop_get_status(prop(i)), want) << printed();
    if (want == Prop_False) expect_trace(prop(i));
    reset(i);
  }
  void expect_trace(Prop_ptr p) {
    Trace_ptr t = trace_of(p);
    ASSERT_NE(t, nullptr) << printed();
    // The description shows that the trace comes from this engine and not from the BDD checker,
    // which ran on the same property just before.
    EXPECT_STREQ(Trace_get_desc(t), "IC3 counterexample");
    EXPECT_TRUE(executes(t)) << printed();
  }
  int converted[2] = {0, 0}; // LTL checked as invariants, without and with patterns
  int abc_runs = 0;
  test_support::TempDir dir;
  // Also discards the captured output, so that a message found after the next run was printed by
  // that run.
  void reset(int i) {
    Prop_set_status(prop(i), Prop_Unchecked);
    Prop_set_trace(prop(i), 0);
    printed();
  }
};

TEST_F(Ic3AigerVerdicts, HandMadeModelsAgreeWithTheBddCheckers) {
  for (const char* m : kModels) {
    // Renews the environment between models but keeps the fixture object, so converted and
    // abc_runs add up over all models of the test.
    TearDown();
    SetUp();
    check_all(m);
  }
  // Guards against a run that passes because every LTL formula was skipped as not convertible.
  EXPECT_GT(converted[0], 0);
  EXPECT_GT(converted[1], 0);
  if (!test_support::find_program({"berkeley-abc", "abc"}).empty()) {
    EXPECT_GT(abc_runs, 0);
  }
}

TEST_F(Ic3AigerVerdicts, RandomModelsAgreeWithTheBddCheckers) {
  // Mixes safety formulas, such as G p, with others such as G F p, so that both the converted and
  // the skipped branch of check_all can be reached.
  const std::vector<const char*> ltl = {"G p", "G F p", "F G q", "G (p -> X q)", "p U q"};
  const std::vector<const char*> invar = {"p | q", "!(p & q)"};
  for (int seed = 0; seed < 6; ++seed) {
    // Each model has its own generator, seeded 0xa16 to 0xa1b, so one model can be generated again
    // without the ones before it.
    std::mt19937 rng(0xa16 + seed);
    TearDown();
    SetUp();
    check_all(bmc_models::random_model(rng, ltl, invar));
  }
  EXPECT_GT(converted[0], 0);
  EXPECT_GT(converted[1], 0);
  if (!test_support::find_program({"berkeley-abc", "abc"}).empty()) {
    EXPECT_GT(abc_runs, 0);
  }
}

// Finite-trace semantics (LTL as invariants with `ltl` off): on these
// models every state has a successor, so a G formula over states holds on
// every finite prefix exactly when it holds on every path.
TEST_F(Ic3AigerVerdicts, FiniteTraceLtlOfStateFormulasAgreesWithTheBddChecker) {
  // The path 0, 1, 2, 3 is possible, since 2 may step to 0 or 3. The first formula is thus false
  // and the second, which covers the whole range, is true.
  model("MODULE main\nVAR s : 0..3;\nASSIGN init(s) := 0; next(s) := case s < 2 : s + 1; "
        "TRUE : {0, 3}; esac;\nLTLSPEC G s != 3;\nLTLSPEC G (s = 3 | s < 3);\n");
  for (int i = 0; i < nprops(); ++i) {
    const Prop_Status want = bdd_verdict(i);
    Ic3_tenic3_opts_init_invar(&opts, env);
    Ic3_aiger_check_ltl_properties_lib(env, {prop(i)}, &opts, bdd());
    const std::string out = printed();
    EXPECT_EQ(out.find("safetyLTL"), std::string::npos) << out;
    EXPECT_EQ(Prop_get_status(prop(i)), want) << i << out;
    if (want == Prop_False) expect_trace(prop(i));
  }
}

// The trace of a model of the model language leaves out the converter's
// initialisation step; a liveness trace ends with a copy of its loop's
// first state.
struct WitnessSteps {
  Ic3AigerTest* test;
  // Must be the record the run itself uses, since its `ltl` flag tells count_steps how the witness
  // is laid out.
  Ic3Tenic3Opts* opts;
  // Stays -1 when the callback is not called or returns early, which the tests can tell from a
  // real count.
  int rows = -1;
  int steps = -1;
  bool loop_closed = false;
};

// Callback for the extended runner, with `data` pointing to a WitnessSteps. It counts the rows of
// the raw witness, builds the trace from the same witness and records the length, so that both can
// be compared. It leaves the property's status alone.
int count_steps(Smv2Aig_ptr conv, tenic3_t** h, int result, void* data) {
  auto& ws = *static_cast<WitnessSteps*>(data);
  if (result != 1) return 0;
  int* w = tenic3_witness(*h);
  if (w == nullptr) return 0;
  ws.rows = 0;
  // Rows end in 0 and a further 0 ends the list; for LTL one leading number is skipped. For
  // example 1 -2 0 3 0 0 counts two rows: the inner loop stops at each closing 0, the step moves
  // past it, and the last 0 ends the count.
  for (int* p = ws.opts->ltl ? w + 1 : w; *p != 0; ++p, ++ws.rows)
    while (*p != 0)
      ++p;
  TesselEnv_ptr env = ws.test->env;
  Trace_ptr t = ic3_aiger_create_trace(
      env, w, ws.opts, aiger_is_reencoded(Smv2Aig_get_aiger_manager(conv)) != 0,
      BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(TesselEnv_bdd_enc(env))), conv, nullptr,
      TesselEnv_exprs(env), TesselEnv_traces(env));
  // Freed only after the trace has been built from it, and with the library's own function, since
  // the library allocated it.
  tenic3_free(w);
  // The length counts transitions, so a trace of a single state has length 0 and the number of
  // states is one more.
  ws.steps = Trace_get_length(t) + 1;
  if (ws.opts->ltl) {
    TraceIter start = Trace_first_iter(t);
    ws.loop_closed = Trace_is_frozen(t) && Trace_get_first_loopback_from(t, &start) >= 0;
  }
  Trace_destroy(t);
  return 0;
}

TEST_F(Ic3AigerTest, TracesLeaveOutTheInitialisationStep) {
  model("MODULE main\nVAR c : 0..5;\nASSIGN init(c) := 0; next(c) := c < 5 ? c + 1 : 5;\n"
        "INVARSPEC c < 4;\n");
  WitnessSteps ws{this, &opts};
  Ic3_aiger_check_invar_property_lib_extended(env, prop(0), &opts, bdd(), nullptr, nullptr,
                                              count_steps, &ws);
  // The invariant fails at c = 4, so the trace has the five states 0 to 4. The witness has one row
  // more, for the initialisation step.
  EXPECT_EQ(ws.rows, 6) << printed();
  EXPECT_EQ(ws.steps, ws.rows - 1);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked); // the callback decides
}

TEST_F(Ic3AigerTest, VerdictMessagesAndBoundReached) {
  model("MODULE main\nVAR c : 0..7;\nASSIGN init(c) := 0; next(c) := c < 7 ? c + 1 : 7;\n"
        "INVARSPEC c < 6;\nINVARSPEC c <= 7;\n");
  // Has to come after model(), which fills the record again.
  opts.counter_examples = false;
  Ic3_aiger_check_invar_properties_lib(env, {prop(0), prop(1)}, &opts, bdd());
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  // Trace numbers start at 1, as trace_of shows, so 0 means that no trace is attached.
  EXPECT_EQ(Prop_get_trace(prop(0)), 0);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  Ic3_print_verification_result(env, prop(0));
  EXPECT_NE(printed().find("-- (trace generation was suppressed)"), std::string::npos);
  // The library's BMC with too small a bound.
  Prop_set_status(prop(0), Prop_Unchecked);
  opts.algorithm = "bmc";
  // The first violation, c = 6, lies six transitions from the initial state, out of reach of bound
  // 2.
  opts.bound = 2;
  EXPECT_EQ(Ic3_aiger_check_invar_property_lib(env, prop(0), &opts, bdd()), nullptr);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  EXPECT_NE(printed().find("Maximum bound reached\n"), std::string::npos);
  // An engine error keeps the status.
  opts.algorithm = "itp";
  // Takes back the small bound of the BMC run, as the record is reused.
  opts.bound = 0;
  Ic3_aiger_check_invar_property_lib(env, prop(0), &opts, bdd());
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  EXPECT_NE(printed().find("The algorithm terminated with an error\n"), std::string::npos);
}

TEST_F(Ic3AigerTest, LivenessTraceClosesItsLoop) {
  // The run is 0, 1, 2, 1, 2 and so on. The value 1 keeps coming back, so F G c = 2 fails on a
  // loop of two states.
  model("MODULE main\nVAR c : 0..2;\nASSIGN init(c) := 0; next(c) := c = 2 ? 1 : c + 1;\n"
        "LTLSPEC F G c = 2;\n");
  // model() leaves an invariant record. The LTL one is needed both for the run and for
  // count_steps, which reads the witness by its flag.
  Ic3_tenic3_opts_init_ltl(&opts, env);
  WitnessSteps ws{this, &opts};
  Ic3_aiger_check_invar_property_lib_extended(env, prop(0), &opts, bdd(), nullptr, nullptr,
                                              count_steps, &ws);
  // Stops here if the callback saw no witness, since loop_closed would then say nothing about the
  // trace.
  ASSERT_GT(ws.rows, 0) << printed();
  EXPECT_TRUE(ws.loop_closed);
}

} // namespace
