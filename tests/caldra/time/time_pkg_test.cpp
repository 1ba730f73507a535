// The time package through its commands: readiness, set-up and its
// failures, checks by groups of hierarchies with timed counterexamples
// registered in the main trace manager, the untimed model written and read
// back by the untimed checkers, and timed traces read from their XML.
#include "timed_env_fixture.h"

#include "caldra/core/time/TimePkg.h"
#include "caldra/core/time/TimedTraceExecutors.h"
#include "caldra/core/time/infinite_trace/InfiniteTrace.h"
#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/TranslateUntime.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Compared with the whole of the printed output, so the line break and the blank at the end count
// as part of the message.
const char* const NOT_READY = "Timed model must be built before. Use the 'go_time' command.\n ";

// A clocked two-state machine: busy lasts at most 2 time units.
const char* const MODEL = "@TIME_DOMAIN continuous\n"
                          "MODULE main\n"
                          "VAR s : {idle, busy}; c : clock;\n"
                          "INIT s = idle & c = 0\n"
                          "INVAR s = busy -> c <= 2\n"
                          "TRANS (s = idle & next(s) = busy & next(c) = 0) |\n"
                          "      (s = busy & c >= 1 & next(s) = idle & next(c) = c)\n"
                          "INVARSPEC NAME safe := s = busy -> c <= 2\n"
                          "INVARSPEC NAME never_busy := s = idle\n"
                          "INVARSPEC NAME short := c <= 1\n"
                          "LTLSPEC NAME live := G F s = idle\n";

// The helpers ask the environment anew on each call and keep no pointer of their own: time_setup
// replaces the translator, and some tests rebuild the whole environment half-way by calling
// TearDown and SetUp themselves.
class TimePkgTest : public TimedEnvTest {
public:
  // The flag is set before the base set-up runs, so that the base already sees it. Tests that call
  // SetUp a second time get the flag again in the same way.
  void SetUp() override {
    extended_commands = true;
    TimedEnvTest::SetUp();
  }
  int exec(const std::string& cmd) { return Cmd_CommandExecute(env, cmd.c_str()); }
  // Null before a successful set-up and after a failed one, so helpers that dereference the result
  // need a model that was set up.
  TranslateUntime_ptr translator() { return TimePkg_get_translator(env); }
  TraceMgr_ptr traces() { return TesselEnv_traces(env); }
  // Goes from name to index to property without checking the index, so the name must be one of
  // those declared in the model that was read.
  Prop_ptr named(const char* name) {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    return PropDbAccessor_get_prop_at_index(dba, PropDbAccessor_prop_parse_name(dba, name));
  }
  // Every translated property's layer is gone from the untimed model.
  bool no_monitor_layer() {
    // Looks in the symbol table of the untimed model, not of the main one. It goes through the
    // current translator, so call it only after go_time or time_setup has succeeded.
    return !SymbTable_has_layer(TesselEnv_symb_table(translate_untime_get_disc_env(translator())),
                                UNTIME_MONITORS_LAYER);
  }
  // The timed executors of the main trace manager, and whether they belong
  // to the current translator.
  std::string executors() {
    // Each entry ends in a blank, and so do the expected strings: with one complete and two
    // partial executors the result is "complete: timed(current) partial: timed(current)
    // timed_r(current) ", and with none it is "complete: partial: ".
    std::string r = "complete: ";
    auto mark = [&](const char* name, TranslateUntime_ptr of) {
      r += std::string(name) + (of == translator() ? "(current) " : "(other) ");
    };
    TraceMgr_ptr tm = traces();
    // rfind from position 0 can match only at the start, so this is a prefix test. The casts to
    // the timed executor types in both loops rely on it, since the manager also lists executors
    // that are not timed.
    for (const char* name : TraceMgr_get_complete_trace_executor_ids(tm))
      if (std::string(name).rfind("timed", 0) == 0)
        mark(name, static_cast<TimedCompleteTraceExecutor_ptr>(
                       TraceMgr_get_complete_trace_executor(tm, name))
                       ->translator);
    r += "partial: ";
    for (const char* name : TraceMgr_get_partial_trace_executor_ids(tm))
      if (std::string(name).rfind("timed", 0) == 0)
        mark(name, static_cast<TimedPartialTraceExecutor_ptr>(
                       TraceMgr_get_partial_trace_executor(tm, name))
                       ->translator);
    return r;
  }
  std::string temp_name() {
    // A writable array, because mkstemp puts the chosen name over the X's. The file it creates is
    // removed again, so the caller gets a path where nothing exists yet; the test of the repeated
    // `-o` option needs that to see that a file was never written.
    char path[] = "/tmp/wardex_timepkgXXXXXX";
    close(mkstemp(path));
    std::remove(path);
    return path;
  }
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each step of the timed trace: its time, delay and iota, then the values
// of the symbols in the given order.
std::string show(TesselEnv_ptr env, node_ptr n) {
  // A missing value shows as "-", so a step without a value for a symbol stays distinct from one
  // that has it.
  if (n == nullptr) return "-";
  char* text = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = text;
  // The printer's text is malloc'ed and belongs to the caller; the string above already holds a
  // copy.
  free(text);
  return r;
}

// The caller gives the symbols, so two traces described with one list print in the same order and
// can be compared as plain text.
std::string describe(Trace_ptr trace, NodeList_ptr symbols) {
  TesselEnv_ptr env = trace->environment;
  TimedTrace_ptr timed = TIMED_TRACE(trace);
  std::string r = std::to_string(Trace_get_length(trace)) + " steps\n";
  for (TraceIter it = Trace_first_iter(trace); it != nullptr; it = TraceIter_get_next(it)) {
    // No iota is asked for on the last step; its place stays empty and the colon follows the blank
    // after the delay.
    const bool last = TraceIter_get_next(it) == nullptr;
    r += show(env, TimedTrace_get_time(timed, it)) + " " +
         show(env, TimedTrace_get_delta(timed, it)) + " " +
         (last ? "" : show(env, TimedTrace_get_iota(timed, it))) + ":";
    for (ListIter_ptr l = NodeList_get_first_iter(symbols); !ListIter_is_end(l);
         l = ListIter_get_next(l)) {
      node_ptr symbol = NodeList_get_elem_at(symbols, l);
      r += " " + show(env, symbol) + "=" + show(env, Trace_step_get_value(trace, it, symbol));
    }
    r += "\n";
  }
  return r;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST_F(TimePkgTest, CommandsNeedingTheTimedModelRefuseBeforeGoTimeAndAfterEncoding) {
  const char* commands[] = {"timed_check_invar", "timed_check_ltlspec", "write_untimed_model",
                            "write_untimed_model -s -o /tmp/wardex_never_written.smv"};
  for (const char* c : commands) {
    EXPECT_EQ(exec(c), 1) << c;
    EXPECT_EQ(printed(), NOT_READY) << c;
  }
  // Reading and flattening alone do not make the package ready; the refusal must stay until the
  // translator is built.
  ASSERT_EQ(read(MODEL, "flatten_hierarchy; build_flat_model"), 0) << printed();
  EXPECT_EQ(exec("timed_check_invar"), 1);
  EXPECT_EQ(printed(), NOT_READY);
  ASSERT_EQ(exec("time_setup"), 0) << printed();
  EXPECT_TRUE(TimePkg_is_ready(env));
  // Readiness can be lost again: once the variables are encoded, the same commands must refuse
  // with the same message although the set-up had succeeded.
  ASSERT_EQ(exec("encode_variables"), 0) << printed();
  EXPECT_FALSE(TimePkg_is_ready(env));
  for (const char* c : commands) {
    EXPECT_EQ(exec(c), 1) << c;
    EXPECT_EQ(printed(), NOT_READY) << c;
  }
  // The last command of the list names this file; a refusal must come before the output is opened.
  EXPECT_NE(access("/tmp/wardex_never_written.smv", F_OK), 0);
}

TEST_F(TimePkgTest, SetUpReplacesTheTranslatorAndAFailedUntimingLeavesNone) {
  ASSERT_EQ(read(MODEL, "flatten_hierarchy; build_flat_model"), 0) << printed();
  ASSERT_EQ(exec("time_setup"), 0) << printed();
  // Kept only as an address to compare with; it is not dereferenced after the second set-up.
  TranslateUntime_ptr first = translator();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(exec("time_setup"), 0) << printed();
  EXPECT_NE(translator(), nullptr);
  EXPECT_NE(translator(), first);
  // One set of timed executors, those of the current translator.
  EXPECT_EQ(executors(), "complete: timed(current) partial: timed(current) timed_r(current) ");
  // A check after the second set-up shows that the new translator is usable. The verdict is false
  // because the first discrete step may already lead from idle to busy.
  ASSERT_EQ(exec("timed_check_invar -P never_busy"), 0) << printed();
  EXPECT_EQ(Prop_get_status(named("never_busy")), Prop_False);

  // A timed invariant with a clock outside a guard: the untiming refuses it.
  TearDown();
  SetUp();
  // Here the clock bound stands alone, whereas in MODEL the bound on c is guarded by `s = busy`.
  ASSERT_EQ(read("@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; c : clock;\n"
                 "INVAR c <= 5;\nINVAR b;\n",
                 "flatten_hierarchy; build_flat_model"),
            0)
      << printed();
  EXPECT_EQ(exec("time_setup"), 1);
  EXPECT_NE(printed().find("The invariant can not contain `Clock`"), std::string::npos);
  EXPECT_EQ(translator(), nullptr);
  EXPECT_EQ(executors(), "complete: partial: ");
  // The null translator comes from an absent entry, not from a null value left under the key.
  EXPECT_FALSE(TesselEnv_has_value(env, ENV_TRANSLATE_UNTIME));
  EXPECT_FALSE(TimePkg_is_ready(env));
  EXPECT_EQ(exec("go_time"), 1);
  EXPECT_FALSE(TimePkg_is_ready(env));
}

TEST_F(TimePkgTest, FalseVerdictsCarryARegisteredTimedCounterexample) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  // The order matters, since the trace numbers expected below follow it. The first and third
  // commands check the properties of the model; those with `-p` add their formula at the end of
  // the database.
  for (const char* cmd :
       {"timed_check_invar", "timed_check_invar -b -k 4 -p \"c <= 1\"", "timed_check_ltlspec",
        "timed_check_ltlspec -p \"G s = idle\"", "timed_check_ltlspec -b -k 5 -p \"F s = busy\""}) {
    ASSERT_EQ(exec(cmd), 0) << cmd << "\n" << printed();
    EXPECT_TRUE(no_monitor_layer());
  }
  for (const char* name : {"safe", "live"}) {
    EXPECT_EQ(Prop_get_status(named(name)), Prop_True) << name;
    // A number of 0 or less means that no trace belongs to the property.
    EXPECT_LE(Prop_get_trace(named(name)), 0) << name;
  }
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const int size = PropDbAccessor_get_size(dba);
  // In the order in which the counterexamples arise: the first command gives traces 1 and 2 for
  // never_busy and short, then the three `-p` formulas, now last in the database, give 3, 4 and 5.
  std::vector<Prop_ptr> falses = {named("never_busy"), named("short"),
                                  PropDbAccessor_get_prop_at_index(dba, size - 3),
                                  PropDbAccessor_get_prop_at_index(dba, size - 2),
                                  PropDbAccessor_get_prop_at_index(dba, size - 1)};
  int expected_number = 0;
  for (Prop_ptr p : falses) {
    ASSERT_EQ(Prop_get_status(p), Prop_False);
    const int n = Prop_get_trace(p);
    // Numbers without gaps also show that the true properties registered no trace.
    EXPECT_EQ(n, ++expected_number);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, TraceMgr_get_size(traces()));
    // Trace numbers start at 1 and the manager's indices at 0, so trace 3 is found at index 2. The
    // two assertions above keep the index in range.
    Trace_ptr t = TraceMgr_get_trace_at_index(traces(), n - 1);
    EXPECT_EQ(Trace_get_id(t), n);
    EXPECT_EQ(trace_get_kind(t), TRACE_KIND_TIMED);
    EXPECT_EQ(Trace_get_type(t), TRACE_TYPE_COUNTEREXAMPLE);
    // The trace must speak of the timed model's symbols, not of those of the untimed model on
    // which the engine ran.
    EXPECT_EQ(Trace_get_symb_table(t), TesselEnv_symb_table(env));
    // The timed executor replays it on the timed model.
    printed();
    EXPECT_EQ(exec("execute_traces -e timed " + std::to_string(n)), 0);
    EXPECT_NE(printed().find("Trace execution completed succesfully"), std::string::npos);
  }
  // The last state of the invariant's counterexample breaks it; the LTL
  // counterexamples are lassos, one of them in state busy, the other never.
  Trace_ptr busy = TraceMgr_get_trace_at_index(traces(), 0);
  // Nodes are compared by address, which counts on equal expressions being one shared node.
  EXPECT_EQ(Trace_step_get_value(busy, Trace_last_iter(busy), flat("s")), flat("busy"));
  for (int n : {4, 5})
    EXPECT_TRUE(Trace_has_loopback(TraceMgr_get_trace_at_index(traces(), n - 1))) << n;
  // Trace 5, the counterexample of `F s = busy`, not that of the property named never_busy. A step
  // may carry no value for s, hence the null accepted below.
  Trace_ptr never_busy = TraceMgr_get_trace_at_index(traces(), 4);
  for (TraceIter it = Trace_first_iter(never_busy); it != nullptr; it = TraceIter_get_next(it)) {
    node_ptr v = Trace_step_get_value(never_busy, it, flat("s"));
    EXPECT_TRUE(v == nullptr || v == flat("idle"));
  }
}

TEST_F(TimePkgTest, FailuresInsideACheckGiveTheLayerBack) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  // Refused by the untiming of the property: an error unwinds the check.
  EXPECT_EQ(exec("timed_check_invar -p \"time + 1 > 3\""), 1);
  EXPECT_NE(printed().find("usage of builtin `time` allowed only"), std::string::npos);
  EXPECT_TRUE(no_monitor_layer());
  EXPECT_EQ(exec("timed_check_ltlspec -p \"F [2, 5] s = busy\""), 1);
  EXPECT_NE(printed().find("Unsupported bounded operator"), std::string::npos);
  EXPECT_TRUE(no_monitor_layer());
  // A formula that does not parse ends the command, nothing else is checked.
  EXPECT_EQ(exec("timed_check_invar -p \"s = \""), 1);
  // Still unchecked, so the command did not fall back to checking the properties of the model when
  // its own formula was bad.
  EXPECT_EQ(Prop_get_status(named("safe")), Prop_Unchecked);
  // The checks still work afterwards.
  ASSERT_EQ(exec("timed_check_invar -P safe"), 0) << printed();
  EXPECT_EQ(Prop_get_status(named("safe")), Prop_True);
  EXPECT_TRUE(no_monitor_layer());
  // Discrete time without abstraction: the engine refuses the integer
  // arithmetic, with the hint.
  TearDown();
  SetUp();
  ASSERT_EQ(
      read("@TIME_DOMAIN discrete\nMODULE main\nVAR c : clock;\nINIT c = 0\nTRANS next(c) = c\n"
           "INVARSPEC c >= 0\n",
           "go_time"),
      0)
      << printed();
  // The failure comes from the engine this time, after the property was translated, so the layer
  // has to be given back on this path as well.
  EXPECT_EQ(exec("timed_check_invar"), 1);
  EXPECT_NE(printed().find("Try with abstraction enabled `-a 1`\n"), std::string::npos);
  EXPECT_TRUE(no_monitor_layer());
  ASSERT_EQ(exec("timed_check_invar -a 1"), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_True);
}

TEST_F(TimePkgTest, PropertiesOfAnotherHierarchyAreCheckedWithTheirOwnTranslator) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  TranslateUntime_ptr main_translator = translator();
  // A hierarchy where the machine never leaves idle.
  FlatHierarchy_ptr fh = FlatHierarchy_copy(
      static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY)));
  // From the initial idle state each discrete step leads to idle again, so never_busy is true here
  // and false in the main model.
  FlatHierarchy_set_trans(fh, flat("next(s) = idle & next(c) = c"));
  SexpFsm_ptr idle_only = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  Prop_ptr in_main = named("never_busy");
  Prop_ptr in_other = Prop_copy(in_main);
  Prop_set_scalar_sexp_fsm(in_other, idle_only);
  // The same formula is passed twice with different machines, the foreign one first. Opposite
  // verdicts show that each was checked on its own model, and the checks below that the main
  // translator and its executors are in place afterwards.
  EXPECT_EQ(TimePkg_check_invar_properties(env, {in_other, in_main}, 0, false, false), 0)
      << printed();
  EXPECT_EQ(Prop_get_status(in_main), Prop_False);
  EXPECT_EQ(Prop_get_status(in_other), Prop_True);
  EXPECT_EQ(translator(), main_translator);
  EXPECT_TRUE(TimePkg_is_ready(env));
  EXPECT_EQ(executors(), "complete: timed(current) partial: timed(current) timed_r(current) ");
  // The test owns these three. They go in reverse order of creation, as the property refers to the
  // machine and the machine was built from the hierarchy.
  Prop_destroy(in_other);
  SexpFsm_destroy(idle_only);
  FlatHierarchy_destroy(fh);
  // Nothing to check: nothing changes.
  EXPECT_EQ(TimePkg_check_invar_properties(env, {}, 0, false, false), 0);
  // The one trace is the counterexample of never_busy in the main model from the call before.
  EXPECT_EQ(TraceMgr_get_size(traces()), 1);
}

TEST_F(TimePkgTest, TheUntimedModelReadsBackAndGivesTheSameVerdicts) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  const std::string bare = temp_name(), full = temp_name(), unused = temp_name();
  ASSERT_EQ(exec("write_untimed_model -s -o " + bare), 0) << printed();
  // With `-o` given twice the last one wins, and the first file must not even be created.
  ASSERT_EQ(exec("write_untimed_model -o " + unused + " -o " + full), 0) << printed();
  EXPECT_NE(access(unused.c_str(), F_OK), 0);
  const std::string bare_text = contents(bare), full_text = contents(full);
  // "SPEC" also covers INVARSPEC and LTLSPEC, which contain it.
  for (const char* section : {"SPEC", "COMPUTE", "PARSYNTH"})
    EXPECT_EQ(bare_text.find(section), std::string::npos) << section;
  EXPECT_EQ(count(full_text, "INVARSPEC\n"), 3);
  EXPECT_EQ(count(full_text, "LTLSPEC\n"), 1);
  // In index order.
  EXPECT_LT(full_text.find("s = busy -> c <= 2"), full_text.find("s = idle);"));
  EXPECT_LT(full_text.find("s = idle);"), full_text.find("c <= 1);"));
  ASSERT_EQ(exec("timed_check_invar"), 0) << printed();
  // The verdicts are copied out as values, because the properties themselves go away with the
  // environment in the loop below.
  std::vector<Prop_Status> timed;
  // Index 0 is the LTL property, although MODEL declares it last; the invariants follow at 1 to 3
  // in their written order.
  for (int i = 1; i <= 3; ++i)
    timed.push_back(Prop_get_status(prop(i)));

  for (const std::string& file : {bare, full}) {
    TearDown();
    SetUp();
    ASSERT_EQ(exec("read_model -i " + file), 0) << printed();
    ASSERT_EQ(exec("go_qrx"), 0) << printed();
    if (file == bare) {
      EXPECT_EQ(PropDbAccessor_get_size(TesselEnv_prop_db(env)), 0);
      continue;
    }
    ASSERT_EQ(PropDbAccessor_get_size(TesselEnv_prop_db(env)), 4);
    ASSERT_EQ(exec("check_invar_ic3 -i"), 0) << printed();
    // Property i is matched with entry i - 1: safe, at index 1, with timed[0].
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(Prop_get_status(prop(i)), timed[i - 1]) << i;
  }
  for (const std::string& file : {bare, full})
    std::remove(file.c_str());
}

TEST_F(TimePkgTest, AFailedWriteLeavesTheFileAsItWas) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  // A property the untiming refuses stands in the database.
  EXPECT_EQ(exec("timed_check_ltlspec -p \"F [2, 5] s = busy\""), 1);
  // A directory of its own, so that the rmdir at the end, which fails unless the directory is
  // empty, shows whether the command left another file there.
  char dir[] = "/tmp/wardex_timepkg_dirXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/u.smv";
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the command runs.
  std::ofstream(file) << "old\n";
  // Drops the message of the failed check, which has the same text as the one expected from the
  // write.
  printed();
  EXPECT_EQ(exec("write_untimed_model -o " + file), 1);
  EXPECT_NE(printed().find("Unsupported bounded operator"), std::string::npos);
  EXPECT_EQ(contents(file), "old\n");
  // Only the model's constraints: written in full, in place of the old text.
  EXPECT_EQ(exec("write_untimed_model -s -o " + file), 0) << printed();
  EXPECT_NE(contents(file).find("MODULE main"), std::string::npos);
  std::remove(file.c_str());
  EXPECT_EQ(rmdir(dir), 0) << "a temporary file was left beside the model";
}

TEST_F(TimePkgTest, ATimedTraceWrittenAsXmlReadsBackEqual) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  ASSERT_EQ(exec("timed_check_invar -b -k 4 -P short"), 0) << printed();
  const std::string file = temp_name();
  // Empties the output, since the message of read_trace is compared whole below.
  printed();
  ASSERT_EQ(exec("show_traces -p 4 -o " + file + " 1"), 0) << printed();
  ASSERT_EQ(exec("read_trace " + file), 0) << printed();
  EXPECT_EQ(printed(), "Trace is stored at 2 index \n");
  ASSERT_EQ(TraceMgr_get_size(traces()), 2);
  Trace_ptr written = TraceMgr_get_trace_at_index(traces(), 0);
  Trace_ptr read_back = TraceMgr_get_trace_at_index(traces(), 1);
  EXPECT_EQ(trace_get_kind(read_back), TRACE_KIND_TIMED);
  // Both traces are described with the symbols of the written one, so the order in which the
  // reader declares them does not matter.
  EXPECT_EQ(describe(read_back, Trace_get_symbols(written)),
            describe(written, Trace_get_symbols(written)));
  std::remove(file.c_str());
}

TEST_F(TimePkgTest, PickStateTakesOnlyStatesOfTimedTraces) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  // A plain trace over the model's variables has no timing to start from.
  NodeList_ptr language = NodeList_create();
  NodeList_append(language, flat("s"));
  Trace_ptr plain = Trace_create(st(), "plain", TRACE_TYPE_SIMULATION, language, false);
  Trace_step_put_value(plain, Trace_first_iter(plain), flat("s"), flat("idle"));
  const int index = TraceMgr_register_trace(traces(), plain);
  // A label is the trace number and the step, both from 1: index 0 gives "1.1".
  const std::string label = std::to_string(index + 1) + ".1";
  EXPECT_EQ(exec("timed_pick_state -s " + label), 1);
  EXPECT_EQ(printed(), "Label \"" + label + "\" is invalid\n");
  EXPECT_FALSE(TimePkg_can_simulate(env));
  ASSERT_EQ(exec("timed_pick_state"), 0) << printed();
  EXPECT_TRUE(TimePkg_can_simulate(env));
  // The pick without a label has started a trace of its own, numbered right after the plain one:
  // with the plain trace at index 0 the label is "2.1".
  ASSERT_EQ(exec("timed_pick_state -s " + std::to_string(index + 2) + ".1"), 0) << printed();
  EXPECT_EQ(TraceMgr_get_current_trace_number(traces()), index + 2);
  NodeList_destroy(language);
}

TEST_F(TimePkgTest, AFailedRequirementEngineFailsTheCommand) {
  // Discrete time: the SMT IC3 engine refuses integer arithmetic without
  // abstraction.
  ASSERT_EQ(read("@TIME_DOMAIN discrete\nMODULE main\nVAR c : clock;\nINIT c = 0\n"
                 "TRANS next(c) = c\nINVARSPEC c >= 0\nINVARSPEC c <= 3\n",
                 "go_time"),
            0)
      << printed();
  EXPECT_EQ(exec("timed_check_consistency -a 0 -r 0:1"), 1);
  const std::string text = printed();
  EXPECT_NE(text.find("Try with abstraction enabled `-a 1`"), std::string::npos) << text;
  // A failed engine must not be reported as an answer, so no verdict line may appear.
  EXPECT_EQ(text.find("DizUz"), std::string::npos) << text;
  // The same two requirements without `-a 0` get their verdict: any c from 0 to 3 meets both.
  EXPECT_EQ(exec("timed_check_consistency -r 0:1"), 0);
  EXPECT_NE(printed().find("DizUz: given requisites are consistent"), std::string::npos);
  // On the language alone c may start below 0.
  EXPECT_EQ(exec("timed_check_assertion -r 1 -p 0"), 0);
  EXPECT_NE(printed().find("DizUz: assertion holds"), std::string::npos);
  // With `-i` the model no longer constrains c, and c <= 3 alone admits a negative value, so the
  // answer turns round.
  EXPECT_EQ(exec("timed_check_assertion -i -r 1 -p 0"), 0);
  EXPECT_NE(printed().find("DizUz: assertion does not hold"), std::string::npos);
}

TEST_F(TimePkgTest, RequirementsWithLtlAreCheckedOnNonZenoRuns) {
  ASSERT_EQ(read(MODEL, "go_time"), 0) << printed();
  // live (index 0) with never_busy (2): consistent, and both possible with safe (1).
  EXPECT_EQ(exec("timed_check_consistency -r 0,2"), 0);
  EXPECT_NE(printed().find("DizUz: given requisites are consistent"), std::string::npos);
  // On such a run safe holds too, as its premise `s = busy` is never true.
  EXPECT_EQ(exec("timed_check_possibility -r 0,2 -p 1"), 0);
  EXPECT_NE(printed().find("DizUz: possibility exists"), std::string::npos);
  // live holds on every run: it follows from safe.
  EXPECT_EQ(exec("timed_check_assertion -r 1 -p 0"), 0);
  EXPECT_NE(printed().find("DizUz: assertion holds"), std::string::npos);
  EXPECT_TRUE(no_monitor_layer());
  EXPECT_EQ(TimePkg_get_translator(env), translator());
  EXPECT_EQ(executors(), "complete: timed(current) partial: timed(current) timed_r(current) ");
}

} // namespace
