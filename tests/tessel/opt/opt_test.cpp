// The framework's option table: defaults, checks, triggers (with their
// messages on the error stream), the generated accessors and the
// preprocessor table.
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/opt/preprocessors.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/utils_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives each test a new environment with its own option table and an error stream that writes to
// memory. The tests change options through opts and read the messages this caused with errors();
// as both are made anew in SetUp, no change carries over to the next test.
class OptTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Removes CPP from the environment of the whole process, so that a value from the calling
    // shell cannot disturb the preprocessor calls that are compared literally below.
    unsetenv("CPP");
    env = TesselEnv_create();
    init_string(env);
    Stream_init(env);
    // The library brings err_buf and err_len up to date only when the stream is flushed or closed,
    // so neither may be read before that. The buffer belongs to the fixture, which frees it in
    // TearDown.
    err = open_memstream(&err_buf, &err_len);
    // Needs the stream manager made by Stream_init, and comes before the option package starts, so
    // messages from there on are caught as well.
    StreamMgr_set_error_stream(streams(), err);
    Opt_Pkg_init(env);
    Error_init(env);
    opts = OptsHandler_get_instance(env);
    // What the packages the options configure hand over at their init.
    Dd_register_options(opts);
    Enc_register_options(opts);
    Bdd_register_options(opts);
    Sat_init(env);
  }
  // Takes things down while what they depend on is still there: the stream manager outlives the
  // options and the error manager, and the environment goes last.
  void TearDown() override {
    Error_quit(env);
    Opt_Pkg_deinit(env);
    // The reset hands back the memory stream, which is closed here. Closing must come before the
    // buffer is freed, because it still writes to the buffer.
    std::fclose(StreamMgr_reset_error_stream(streams()));
    std::free(err_buf);
    Stream_quit(env);
    quit_string(env);
    TesselEnv_destroy(env);
  }
  // Reads the manager from the environment at each call, so it works only between Stream_init and
  // Stream_quit.
  StreamMgr_ptr streams() {
    return static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  }
  // What the error stream received since the last call.
  std::string errors() {
    // Without the flush the last messages could still be missing from the buffer. The stream is
    // not rewound; seen remembers how much was already returned, so after a first message of 10
    // characters the next call starts at offset 10.
    std::fflush(err);
    std::string all(err_buf, err_len);
    std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  }
  // The option's value as text. The returned string belongs to the caller, so it is copied and
  // freed here.
  std::string text(const char* name) {
    char* s = OptsHandler_get_string_representation_option_value(opts, name);
    std::string r = s;
    std::free(s);
    return r;
  }

  TesselEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  FILE* err = nullptr;
  char* err_buf = nullptr;
  std::size_t err_len = 0;
  // Length of the error text that errors() has already returned.
  std::size_t seen = 0;
};

TEST_F(OptTest, DefaultsKindsAndVisibility) {
  // Values are compared in text form, whatever the kind: integers in decimal, booleans as "0" or
  // "1", enumerations by name, and a string option without a value as "NULL".
  struct Case {
    const char* name;
    const char* value;
    bool is_public;
  } cases[] = {
      {"program_name", "Tessel", false},
      {"input_file", "NULL", true},
      {"output_order_file", "temp.ord", true},
      {"output_word_format", "10", true},
      {"verbose_level", "0", true},
      {"run_cpp", "", false},
      {"shown_states", "25", true},
      {"forward_search", "1", true},
      {"reorder_method", "sift", true},
      {"batch", "1", false},
      {"partition_method", "Threshold", true},
      {"prop_print_method", "formula", true},
      {"prop_no", "-1", false},
      {"traces_hiding_prefix", "__", true},
      {"vars_order_type", "inputs_before_bi", true},
      {"rbc_rbc2cnf_algorithm", "sheridan", true},
      {"sat_solver", "MiniSat", true},
      {"check_invar_bddbmc_threshold", "10", true},
      {"oreg_justice_emptiness_bdd_algorithm", "EL_bwd", true},
      {"expand_wordarrays", "0", true},
  };
  for (const Case& c : cases) {
    // Stops the test at an unregistered name, because the checks below would ask the table for an
    // option it does not have.
    ASSERT_TRUE(OptsHandler_is_option_registered(opts, c.name)) << c.name;
    EXPECT_EQ(text(c.name), c.value) << c.name;
    EXPECT_EQ(OptsHandler_is_option_public(opts, c.name), c.is_public) << c.name;
  }
  // Only the start of this value is fixed. A reverse search from position 0 can match nowhere but
  // at the start, so this is a prefix test.
  EXPECT_EQ(text("open_path").rfind(".:", 0), 0u);
  // The kind is independent of the check on values: the word format is a plain integer although
  // only four numbers pass, and the solver is a generic option although its names are limited.
  EXPECT_TRUE(OptsHandler_is_int_option(opts, "output_word_format"));
  EXPECT_TRUE(OptsHandler_is_generic_option(opts, "sat_solver"));
  EXPECT_TRUE(OptsHandler_is_enum_option(opts, "reorder_method"));
  EXPECT_TRUE(OptsHandler_is_bool_option(opts, "dynamic_reorder"));
  char** values = nullptr;
  int n = 0;
  // Both the array and each string in it pass to the caller, so the strings are freed first and
  // the array after them.
  OptsHandler_get_enum_option_values(opts, "reorder_method", &values, &n);
  EXPECT_EQ(n, 20);
  EXPECT_STREQ(values[0], "same"); // the reverse of registration
  for (int i = 0; i < n; ++i)
    std::free(values[i]);
  std::free(values);
}

TEST_F(OptTest, ChecksWithTheirMessages) {
  // Some values are refused without a message: "ten" and "x" are not numbers at all, whereas 4 and
  // 0 are numbers that fail the option's own check and are explained. The rows for shown_states
  // test both sides of each limit, 0 and 1, 65535 and 65536.
  struct Case {
    const char* name;
    const char* value;
    bool accepted;
    const char* message;
  } cases[] = {
      {"output_word_format", "2", true, ""},
      {"output_word_format", "16", true, ""},
      {"output_word_format", "4", false, "Valid values are 2, 8, 10 and 16.\n"},
      {"output_word_format", "ten", false, ""},
      {"shown_states", "1", true, ""},
      {"shown_states", "65535", true, ""},
      {"shown_states", "0", false, "Number must be 1 <= n <= 65535\n"},
      {"shown_states", "65536", false, "Number must be 1 <= n <= 65535\n"},
      {"shown_states", "x", false, ""},
      {"sat_solver", "minisat", true, ""},
      {"sat_solver", "zchaff", false, "The available SAT solvers are: MiniSat \n"},
      {"run_cpp", "1", false,
       "Error: the \"run_cpp\" option is no longer supported - use \"pp_list cpp\" instead.\n"},
      {"rbc_inlining_lazy", "1", false,
       "Warning: setting of variable rbc_inlining_lazyis not currently allowed\n"},
      {"traces_regexp", "^ab*", true, ""},
  };
  for (const Case& c : cases) {
    // The message is fetched right after each set, so a row sees only its own output. Accepted
    // values stay in the table for the rows that follow and for the checks after the loop.
    EXPECT_EQ(OptsHandler_set_option_value(opts, c.name, c.value), c.accepted)
        << c.name << "=" << c.value;
    EXPECT_EQ(errors(), c.message) << c.name << "=" << c.value;
  }
  // The row "minisat" was stored in the solver's own spelling, and the refused "zchaff" did not
  // replace it.
  EXPECT_STREQ(get_sat_solver(opts), "MiniSat");
  EXPECT_FALSE(set_traces_regexp(opts, "a["));
  // The text after the parenthesis comes from the regular expression library, so only the part
  // before it is compared. The refused pattern leaves "^ab*" in place.
  EXPECT_EQ(errors().rfind("Error: could not parse 'a[' (", 0), 0u);
  EXPECT_STREQ(opt_traces_regexp(opts), "^ab*");
  // Setting was refused for both options, but resetting is not treated alike: run_cpp refuses that
  // too, while rbc_inlining_lazy allows it.
  EXPECT_FALSE(OptsHandler_reset_option_value(opts, "run_cpp"));
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, "rbc_inlining_lazy"));
}

// The invalid marker of integer options is refused like any other bad value,
// from the shell's `set` and from the command line's setter alike.
TEST_F(OptTest, VerboseLevelRefusesTheInvalidMarker) {
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "verbose_level", "-9999"));
  EXPECT_FALSE(set_verbose_level(opts, -9999));
  EXPECT_EQ(get_verbose_level(opts), 0);
  // Fixes the level at 2 for the comparisons below: gt and lt are strict, so both are false for 2,
  // while ge and le include it.
  ASSERT_TRUE(set_verbose_level(opts, 2));
  EXPECT_TRUE(opt_verbose_level_eq(opts, 2));
  EXPECT_TRUE(opt_verbose_level_gt(opts, 1));
  EXPECT_FALSE(opt_verbose_level_gt(opts, 2));
  EXPECT_TRUE(opt_verbose_level_ge(opts, 2));
  EXPECT_TRUE(opt_verbose_level_lt(opts, 3));
  EXPECT_FALSE(opt_verbose_level_lt(opts, 2));
  EXPECT_TRUE(opt_verbose_level_le(opts, 2));
}

TEST_F(OptTest, TriggersThatSetOtherOptions) {
  // Both options are cleared first, so that their being on afterwards can only come from the
  // trigger of set_print_reachable.
  unset_use_reachable_states(opts);
  unset_forward_search(opts);
  ASSERT_FALSE(opt_use_reachable_states(opts));
  set_print_reachable(opts);
  EXPECT_TRUE(opt_use_reachable_states(opts));
  EXPECT_TRUE(opt_forward_search(opts));
  // The dependency also works downwards: without forward search, the use of reachable states is
  // switched off, but print_reachable stays on.
  unset_forward_search(opts);
  EXPECT_FALSE(opt_use_reachable_states(opts));
  EXPECT_TRUE(opt_print_reachable(opts));

  // Confirms the starting value, as otherwise the false reading after setting the order file would
  // prove nothing.
  ASSERT_TRUE(opt_affinity(opts));
  set_trans_order_file(opts, "order.txt");
  EXPECT_FALSE(opt_affinity(opts));
  EXPECT_TRUE(opt_trans_order_file(opts));

  ASSERT_TRUE(opt_batch(opts));
  // Reading the script file has a side effect: with none set it returns null and batch is off
  // afterwards. That is why batch is checked before this call.
  EXPECT_EQ(get_script_file(opts), nullptr);
  EXPECT_FALSE(opt_batch(opts));
}

TEST_F(OptTest, EnumeratedAccessors) {
  // The accessors take the number of an enumerated value and the table keeps its name, so 10 is
  // stored as "window4". A number the setter has no value for, such as 1, ends the process with
  // code 4.
  ASSERT_TRUE(set_reorder_method(opts, 10));
  EXPECT_EQ(text("reorder_method"), "window4");
  EXPECT_EQ(get_reorder_method(opts), 10);
  EXPECT_EXIT(set_reorder_method(opts, 1), ::testing::ExitedWithCode(4), "reached invalid code");

  // Nothing has been set yet, so this reads the default method, Threshold, to which the reset
  // below returns.
  EXPECT_TRUE(opt_conj_partitioning(opts));
  set_monolithic(opts);
  EXPECT_TRUE(opt_monolithic(opts));
  set_partition_method(opts, 2);
  EXPECT_TRUE(opt_iwls95cp_partitioning(opts));
  EXPECT_EQ(get_partition_method(opts), 2);
  reset_partitioning_method(opts);
  EXPECT_TRUE(opt_conj_partitioning(opts));
  EXPECT_EXIT(set_partition_method(opts, 3), ::testing::ExitedWithCode(4), "");

  EXPECT_STREQ(opt_check_invar_strategy_as_string(opts), "forward");
  set_check_invar_strategy(opts, 3);
  EXPECT_STREQ(opt_check_invar_strategy_as_string(opts), "bdd-bmc");
  EXPECT_EQ(opt_check_invar_strategy(opts), 3);
  // The _to_string forms translate the number they are given, whereas the _as_string form above
  // reads the current value of the option.
  EXPECT_STREQ(opt_check_invar_fb_heuristic_to_string(opts, 1), "smallest");
  EXPECT_EXIT(opt_check_invar_bddbmc_heuristic_to_string(opts, 2), ::testing::ExitedWithCode(4),
              "");

  set_rbc2cnf_algorithm(opts, 1);
  EXPECT_EQ(get_rbc2cnf_algorithm(opts), 1);
  // Unsetting this option leaves a working algorithm, number 2, and not an empty value or 0.
  unset_rbc2cnf_algorithm(opts);
  EXPECT_EQ(get_rbc2cnf_algorithm(opts), 2);
  // This setter takes the name while the getter returns a number, so "index" is read back as 2.
  EXPECT_TRUE(set_prop_print_method(opts, "index"));
  EXPECT_EQ(get_prop_print_method(opts), 2);
  set_vars_order_type(opts, 5);
  EXPECT_EQ(text("vars_order_type"), "topological_bi");
  set_bdd_static_order_heuristics(opts, 0);
  EXPECT_EQ(text("bdd_static_order_heuristics"), "none");
  set_oreg_justice_emptiness_bdd_algorithm(opts, 1);
  EXPECT_EQ(get_oreg_justice_emptiness_bdd_algorithm(opts), 1);

  char* buf = nullptr;
  std::size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  print_partition_method(f);
  // Closing the stream completes buf and len, so it has to come before the comparison. The buffer
  // is then freed by the test.
  std::fclose(f);
  EXPECT_EQ(std::string(buf, len), "Monolithic, Threshold, Iwls95CP");
  std::free(buf);
}

TEST_F(OptTest, GenericAndIntegerAccessors) {
  EXPECT_TRUE(is_default_order_file(opts));
  // The file counts as default as long as the option has its default name, temp.ord, so the reset
  // makes the check true again.
  set_output_order_file(opts, "mine.ord");
  EXPECT_FALSE(is_default_order_file(opts));
  reset_output_order_file(opts);
  EXPECT_TRUE(is_default_order_file(opts));
  set_input_file(opts, "m.smv");
  EXPECT_STREQ(get_input_file(opts), "m.smv");
  reset_input_file(opts);
  // The getter gives a null pointer for a missing input file; the word "NULL" appears only in the
  // text form of the option.
  EXPECT_EQ(get_input_file(opts), nullptr);
  EXPECT_STREQ(get_pgm_name(opts), "Tessel");
  set_conj_part_threshold(opts, 5);
  EXPECT_EQ(get_conj_part_threshold(opts), 5);
  reset_conj_part_threshold(opts);
  EXPECT_EQ(get_conj_part_threshold(opts), 1000);
  EXPECT_TRUE(set_output_word_format(opts, 16));
  // 3 is not among the accepted bases, so the setter returns false and the earlier 16 remains.
  EXPECT_FALSE(set_output_word_format(opts, 3));
  EXPECT_EQ(get_output_word_format(opts), 16);
  EXPECT_EQ(opt_get_daggifier_counter_threshold(opts), 3);
  // The whole text must be a number: "12x" is not read as 12 but gives the error value.
  EXPECT_EQ(opt_get_integer(opts, "12x", nullptr), OPTS_VALUE_ERROR);
}

// Every unset_ accessor of a boolean option makes its reading false.
#define OPT_T_NAME(id, name, kind, def, pub) constexpr const char* name_##id = name;
// Takes any arguments and expands to nothing, to blank out the sections of the table that an
// expansion does not want.
#define OPT_T_IGNORE(...)
// The first expansion uses only the first section and defines a constant name_<id> for each option
// in it. It stands before the test because the second expansion refers to these constants.
TESSEL_OPTION_TABLE(OPT_T_NAME, OPT_T_IGNORE, OPT_T_IGNORE, OPT_T_IGNORE)

TEST_F(OptTest, EveryBooleanUnsetterClearsItsOption) {
  // Collects the names of the unsetters that were run. Their number is compared at the end, so a
  // table that expanded to fewer checks would not pass unnoticed.
  std::vector<std::string> checked;
// The option is set to true first, because for one whose default is false an unsetter that did
// nothing would otherwise pass.
#define OPT_T_CHECK_SET_FALSE(fn, name)                                                            \
  OptsHandler_set_bool_option_value(opts, name, true);                                             \
  fn(opts);                                                                                        \
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, name)) << #fn;                              \
  checked.push_back(#fn);
// Selects a macro by the shape of the accessor. Only SET_FALSE does anything here, but each shape
// used in the table needs a macro, even an empty one, or its row would not compile.
#define OPT_T_CHECK(fn, shape, id, extra) OPT_T_CHECK_##shape(fn, name_##id)
#define OPT_T_CHECK_SET_TEXT(...)
#define OPT_T_CHECK_SET_INT(...)
#define OPT_T_CHECK_SET_ENUM_INT(...)
#define OPT_T_CHECK_SET_CONST(...)
#define OPT_T_CHECK_SET_TRUE(...)
#define OPT_T_CHECK_RESET(...)
#define OPT_T_CHECK_GET_TEXT(...)
#define OPT_T_CHECK_GET_INT(...)
#define OPT_T_CHECK_GET_ENUM(...)
#define OPT_T_CHECK_GET_BOOL(...)
#define OPT_T_CHECK_IS_ENUM(...)
#define OPT_T_CHECK_INT_CMP(...)
#define OPT_T_CHECK_HAS_VALUE(...)
#define OPT_T_CHECK_TEXT_EQ(...)
#define OPT_T_CHECK_ENUM_AS_STRING(...)
#define OPT_T_CHECK_ENUM_TO_STRING(...)
  // The second expansion runs inside the function body, where each matching row becomes the
  // statements of the check above.
  TESSEL_OPTION_TABLE(OPT_T_IGNORE, OPT_T_IGNORE, OPT_T_IGNORE, OPT_T_CHECK)
  EXPECT_EQ(checked.size(), 40u);
  // The unsetters that reset a boolean whose default is false.
  using Acc = bool (*)(OptsHandler_ptr);
  // These unsetters are not among those collected above, as they do not have the SET_FALSE shape,
  // so each is listed with its setter and its reader.
  struct Trio {
    Acc set, unset, get;
  } resetting[] = {
      {set_ltl2smv_single_justice, unset_ltl2smv_single_justice, opt_ltl2smv_single_justice},
      {set_boolconv_uses_prednorm, unset_boolconv_uses_prednorm, opt_boolconv_uses_prednorm},
      {set_expand_wordarrays, unset_expand_wordarrays, opt_expand_wordarrays},
  };
  // Reading true after the setter shows that the later false comes from the unsetter.
  for (auto [set, unset, get] : resetting) {
    set(opts);
    EXPECT_TRUE(get(opts));
    unset(opts);
    EXPECT_FALSE(get(opts));
  }
}

// The options whose effect lies in a higher package (reordering, the trace
// plugin) have no trigger of their own; the trigger that package registers at
// its init is told of every change the accessors make.
bool record_change(OptsHandler_ptr, const char* name, const char* value, Trigger_Action action,
                   void* seen) {
  // Readings run the trigger too. They are skipped, so that only changes are recorded.
  if (action == ACTION_GET) return true;
  // The last argument is the pointer given at registration, here the test's vector. A change is
  // noted as "dynamic_reorder=1", and a reset as "dynamic_reorder reset" without looking at the
  // value.
  static_cast<std::vector<std::string>*>(seen)->push_back(
      std::string(name) + (action == ACTION_RESET ? " reset" : "=" + std::string(value)));
  return true;
}

TEST_F(OptTest, OptionsOfHigherPackagesTellTheTriggersTheyRegister) {
  const char* names[] = {"dynamic_reorder", "enable_reorder", "reorder_method",
                         "default_trace_plugin"};
  std::vector<std::string> seen;
  // The accessors have to work before any package has added its trigger, and these calls leave no
  // entry in seen.
  set_dynamic_reorder(opts);
  set_reorder_method(opts, 10);
  EXPECT_TRUE(opt_dynamic_reorder(opts));
  for (const char* name : names)
    ASSERT_TRUE(OptsHandler_add_option_trigger(opts, name, record_change, &seen)) << name;

  struct Case {
    void (*change)(OptsHandler_ptr opts);
    const char* told;
  };
  // A set that does not change the value is reported too: the third row writes "0" when the second
  // has already cleared the option. An enumerated option reports its name, so 4 arrives as
  // "reorder_method=sift".
  const Case cases[] = {
      {[](OptsHandler_ptr o) { set_dynamic_reorder(o); }, "dynamic_reorder=1"},
      {[](OptsHandler_ptr o) { unset_dynamic_reorder(o); }, "dynamic_reorder=0"},
      {[](OptsHandler_ptr o) { OptsHandler_set_option_value(o, "dynamic_reorder", "0"); },
       "dynamic_reorder=0"},
      {[](OptsHandler_ptr o) { OptsHandler_reset_option_value(o, "dynamic_reorder"); },
       "dynamic_reorder reset"},
      {[](OptsHandler_ptr o) { set_reorder(o); }, "enable_reorder=1"},
      {[](OptsHandler_ptr o) { set_reorder_method(o, 4); }, "reorder_method=sift"},
      {[](OptsHandler_ptr o) { set_default_trace_plugin(o, 2); }, "default_trace_plugin=2"},
  };
  for (const Case& c : cases) {
    seen.clear();
    c.change(opts);
    // Comparing with a list of one entry also shows that each change is told exactly once.
    EXPECT_EQ(seen, std::vector<std::string>{c.told});
  }

  // A trigger is taken off by option name and function. After this the change made below must
  // leave seen empty.
  for (const char* name : names)
    EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, name, record_change)) << name;
  seen.clear();
  set_reorder_method(opts, 10);
  EXPECT_TRUE(seen.empty());
}

TEST_F(OptTest, PreprocessorTableAndPaths) {
  EXPECT_EQ(get_preprocessors_num(env), 2);
  // Each name is followed by a space, the last one included. The string belongs to the caller.
  char* names = get_preprocessor_names(env);
  EXPECT_STREQ(names, "cpp m4 ");
  std::free(names);
  EXPECT_STREQ(get_preprocessor_call(env, "cpp"), "cc -E -xc");
  EXPECT_STREQ(get_preprocessor_filename(env, "cpp"), "cc");
  EXPECT_STREQ(get_preprocessor_call(env, "m4"), "m4");
  // The whole name has to match, so "cpp2" does not find "cpp" and the answer is null.
  EXPECT_EQ(get_preprocessor_call(env, "cpp2"), nullptr);

  // A path that does not exist is stored all the same, with a message. The failure comes when the
  // call is asked for, and then it ends the process with code 1, which is why that check runs in a
  // child process.
  EXPECT_TRUE(set_pp_cpp_path(opts, "/nonexistent/mycpp"));
  EXPECT_EQ(errors(), "Preprocessor file /nonexistent/mycpp does not exist.\n");
  EXPECT_EXIT(get_preprocessor_call(env, "cpp"), ::testing::ExitedWithCode(1),
              ""); // the message goes to the error stream
  reset_pp_cpp_path(opts);
  set_verbose_level(opts, 1);
  set_pp_m4_path(opts, "/bin/sh");
  // Covers everything since the last errors(): the reset at verbose level 0 and the setting of an
  // existing file at level 1 are both silent. The reset at level 1 below does report the removal.
  EXPECT_EQ(errors(), "");
  EXPECT_STREQ(get_preprocessor_call(env, "m4"), "/bin/sh");
  // The file name is the last part of the path, whereas the call keeps the path in full.
  EXPECT_STREQ(get_preprocessor_filename(env, "m4"), "sh");
  reset_pp_m4_path(opts);
  EXPECT_EQ(errors(), "User specified /bin/sh preprocessor removed.\n");
}

TEST_F(OptTest, PreprocessorListsAreFiltered) {
  const char* path = std::getenv("PATH");
  // The list keeps only preprocessors whose program exists, so without cc the name "cpp" would be
  // dropped and the expected lists would not hold.
  if (path == nullptr || !Utils_file_exists_in_paths("cc", path, ":"))
    GTEST_SKIP() << "no cc on PATH";
  set_pp_m4_path(opts, "/bin/sh"); // makes "m4" name an existing program
  // Blanks and tabs both separate names. The unknown "bogus" is dropped, the rest is joined with
  // single spaces, and the setter still returns true.
  EXPECT_TRUE(set_pp_list(opts, "cpp bogus\tm4", env));
  EXPECT_STREQ(get_pp_list(opts), "cpp m4");
  EXPECT_TRUE(set_pp_list(opts, "", env));
  EXPECT_STREQ(get_pp_list(opts), "");
  // Discards the messages written so far, so that the next comparison sees only the one from the
  // refused list.
  errors();
  // Setting the option by name does not filter: one unknown entry refuses the whole list, while
  // the accessor above drops it and goes on.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "pp_list", "cpp bogus"));
  EXPECT_EQ(errors(), "Some of the specified preprocessors does not exist\n");
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "pp_list", "cpp"));
}

} // namespace
