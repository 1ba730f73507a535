// The shell: splitting and quoting, alias expansion and its loop limit,
// $option substitution, the dispatcher (unknown commands, errors and
// interrupts inside commands, autoexec), history substitution, the built-in
// commands and the option commands `set` and `unset`.
#include "support/temp_dir.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/cmd/cmdInt.h"
#include "tessel/shell/opt/optCmd.h"
#include "tessel/shell/cinit/cinitCmd.h"
#include "tessel/shell/compile/compileCmd.h"
#include "tessel/shell/parser/parserCmd.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/avl.h"
#include "libs/dd/util/util.h"

#include "../utils/streams_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using test_streams::Sink;

// Words each test command received, per call.
std::vector<std::vector<std::string>> calls;

// Stores the words as the command gets them, after alias expansion, variable substitution and
// quote removal, with the command name at index 0. Commands are plain function pointers that
// cannot reach the fixture, hence the global list.
int RecordWords(TesselEnv_ptr, int argc, char** argv) {
  calls.emplace_back(argv, argv + argc);
  return 0;
}

// The value 7 differs from the 1 that the dispatcher gives for its own errors, so a test can tell
// that a command's result is passed through unchanged.
int Fails(TesselEnv_ptr, int, char**) {
  return 7;
}

// There is no return statement because ErrorMgr_rpterr does not come back here; the dispatcher
// catches the error and yields 1.
int RaisesError(TesselEnv_ptr env, int, char**) {
  ErrorMgr_rpterr(ERROR_MGR(TesselEnv_get_value(env, ENV_ERROR_MANAGER)), "boom");
}

int Interrupted(TesselEnv_ptr, int, char**) {
  std::raise(SIGINT); // the handler only records it; the dispatcher takes it
  // This entry shows that the command ran on to its end after the signal.
  calls.push_back({"after raise"});
  return 0;
}

// Each test feeds lines to the dispatcher through run() and looks at three places: the result, the
// words collected in calls, and the text in the two sinks. run() does not touch the history and
// does not clear the sinks, so texts add up over several lines until a test clears them. Tests
// that need past events add them with remember().
class ShellTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The list is global and outlives the fixture, so words left by an earlier test are dropped
    // here.
    calls.clear();
    env = TesselEnv_create();
    CInit_init(env);
    Cmd_Init(env);
    Cmd_init_cmd(env);
    Opt_Cmd_init(env);
    streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_output_stream(streams, out.file);
    StreamMgr_set_error_stream(streams, err.file);
    opts = OptsHandler_get_instance(env);
    Cmd_CommandAdd(env, "rec", RecordWords, 0, true);
  }
  void TearDown() override {
    // The streams go back first, so that nothing in the shutdown below depends on the sinks.
    StreamMgr_reset_output_stream(streams);
    StreamMgr_reset_error_stream(streams);
    Cmd_quit_cmd(env);
    Cmd_End(env);
    CInit_end(env);
    TesselEnv_destroy(env);
  }

  int run(const char* line) { return Cmd_CommandExecute(env, line); }
  // Records a line in the history as the prompt loop does.
  void remember(const char* line) {
    // The history gets its own heap copy, since callers pass string literals.
    array_insert_last(char*, CmdGetHistory(env), util_strsav(line));
  }
  // Works on a writable copy because the substitution takes a char*. The result is turned into a
  // std::string while that copy is still alive, so it does not matter whether r points into it. A
  // null result, meaning the substitution failed, shows up as "<null>".
  std::string subst(const char* line) {
    std::string copy(line);
    bool changed = false;
    char* r = CmdHistorySubstitution(env, copy.data(), &changed);
    return r == nullptr ? "<null>" : std::string(r);
  }

  Sink out, err;
  TesselEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
};

using Words = std::vector<std::string>;

TEST_F(ShellTest, SplitsCommandsAndWordsWithQuoting) {
  // A `#` outside quotes drops the rest of the line, including later commands, while inside quotes
  // `#` and `;` are plain text. Quotes do not preserve spacing: "   a    b  c" arrives as the
  // single word "a b c". Empty commands between semicolons are skipped.
  struct Case {
    const char* line;
    std::vector<Words> expected;
  } cases[] = {
      {"rec a b; rec c", {{"rec", "a", "b"}, {"rec", "c"}}},
      {"rec a # b; rec c", {{"rec", "a"}}},
      {"rec 'a # b' \"c;d\"", {{"rec", "a # b", "c;d"}}},
      {"rec \"it's\" 'say \"hi\"'", {{"rec", "it's", "say \"hi\""}}},
      {"rec \"   a    b  c\"", {{"rec", "a b c"}}},
      {"  \t rec\tx  ;;  rec ", {{"rec", "x"}, {"rec"}}},
      {"rec f'a b", {{"rec", "fa", "b"}}}, // after f a quote opens nothing
      {"", {}},
      {"# only a comment", {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(run(c.line), 0) << c.line;
    EXPECT_EQ(calls, c.expected) << c.line;
  }
  EXPECT_EQ(err.text, "");
  // An unclosed quote gives a warning but no failure: the command still runs with the text up to
  // the end of the line.
  EXPECT_EQ(run("rec 'open"), 0);
  EXPECT_EQ(err.text, "ignoring unbalanced quote ...\n");
  EXPECT_EQ(calls.back(), (Words{"rec", "open"}));
}

TEST_F(ShellTest, FirstFailingCommandStopsTheLine) {
  Cmd_CommandAdd(env, "fails", Fails, 0, true);
  EXPECT_EQ(run("rec 1; fails; rec 2"), 7);
  EXPECT_EQ(calls, (std::vector<Words>{{"rec", "1"}}));
  // An unknown command stops the line like a failing one, so `rec 3` does not run and calls keeps
  // its single entry.
  EXPECT_EQ(run("nothere x; rec 3"), 1);
  EXPECT_EQ(err.text, "unknown command 'nothere'\n");
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ShellTest, ErrorsAndInterruptsInsideACommandYieldOne) {
  Cmd_CommandAdd(env, "boom", RaisesError, 0, true);
  Cmd_CommandAdd(env, "intr", Interrupted, 0, false);
  EXPECT_EQ(run("boom"), 1);
  EXPECT_NE(err.text.find("boom"), std::string::npos);

  // The interrupt texts below are checked with batch mode off.
  unset_batch(opts);
  err.text.clear();
  // The interrupt takes effect when the command returns: intr finishes, then the rest of the line
  // is given up and the result is 1, although intr itself returned 0.
  EXPECT_EQ(run("intr; rec never"), 1);
  EXPECT_EQ(out.text, "Interrupt\n");
  EXPECT_EQ(err.text, "Warning: " + std::string(get_pgm_name(opts)) +
                          " status may be not consistent. Use 'reset' command if needed.\n");
  EXPECT_EQ(calls, (std::vector<Words>{{"after raise"}}));
  // Between commands the interrupt is ignored again.
  struct sigaction now {};
  // A null new action makes sigaction report the current handler without changing it.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  EXPECT_EQ(run("rec ok"), 0);
  // rec was added with true as its last argument, intr with false; after `rec ok` the flag is
  // true.
  EXPECT_TRUE(TesselEnv_get_flag(env, "cmdreentrant"));
  // The handling of a signal belongs to the whole process, so the default is put back for the
  // tests that follow.
  signal(SIGINT, SIG_DFL);
}

TEST_F(ShellTest, AliasesExpandWithALoopLimit) {
  ASSERT_EQ(run("alias a rec x; alias b 'rec y; rec z'"), 0);
  // Arguments go to the end of the expanded text, so with several commands in an alias the last
  // one gets them: `b 2` becomes `rec y; rec z 2`.
  EXPECT_EQ(run("a 1; b 2"), 0);
  EXPECT_EQ(calls, (std::vector<Words>{{"rec", "x", "1"}, {"rec", "y"}, {"rec", "z", "2"}}));

  // An alias starting with its own name is expanded once.
  calls.clear();
  run("alias rec rec self");
  EXPECT_EQ(run("rec 1"), 0);
  EXPECT_EQ(calls, (std::vector<Words>{{"rec", "self", "1"}}));
  // Without this the chains below, which end in rec, would go through one more alias.
  run("unalias rec");

  // A chain of n aliases needs n expansions: 19 succeed, the 20th fails.
  auto chain = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const std::string next = i + 1 < n ? "c" + std::to_string(i + 1) : "rec";
      run(("alias c" + std::to_string(i) + " " + next).c_str());
    }
  };
  chain(19);
  calls.clear();
  EXPECT_EQ(run("c0 end"), 0);
  EXPECT_EQ(calls, (std::vector<Words>{{"rec", "end"}}));
  chain(20);
  err.text.clear();
  EXPECT_EQ(run("c0 end"), 1);
  EXPECT_EQ(err.text, "error -- alias loop\n");
  // A real cycle is reported in the same way as a chain that is too long.
  run("alias loop loop2; alias loop2 loop");
  err.text.clear();
  EXPECT_EQ(run("loop"), 1);
  EXPECT_EQ(err.text, "error -- alias loop\n");
}

TEST_F(ShellTest, AliasWordsTakeHistoryArguments) {
  run("alias show 'rec %:1 [%*]'");
  // The selectors in the alias read the latest history line, so that line has to be the command
  // being run, as it is at the prompt. From `show a b`, %:1 gives a and [%*] gives [a b], which is
  // then split at the blank into two words.
  remember("show a b");
  EXPECT_EQ(run("show a b"), 0);
  // The substitution used the arguments, so they are not appended again.
  EXPECT_EQ(calls.back(), (Words{"rec", "a", "[a", "b]"}));
}

TEST_F(ShellTest, AliasListingAndRemoval) {
  EXPECT_EQ(run("alias"), 0);
  EXPECT_EQ(out.text, "");
  run("alias ll ls -l; alias a echo");
  EXPECT_EQ(run("alias"), 0);
  // Aliases are listed by name, not in the order of definition: a comes before ll.
  EXPECT_EQ(out.text, "a\t echo\nll\t ls -l\n");
  out.text.clear();
  run("alias ll; unalias a nothere; alias");
  // The first line comes from `alias ll`, the second from the final listing. That the listing
  // appears at all shows that unalias does not fail on the unknown name, since a failure would
  // have ended the line.
  EXPECT_EQ(out.text, "ll\t ls -l\nll\t ls -l\n");
  EXPECT_EQ(run("unalias"), 1);
  EXPECT_EQ(run("alias -h"), 1);
}

TEST_F(ShellTest, OptionVariablesAreSubstituted) {
  set_verbose_level(opts, 3);
  EXPECT_EQ(run("rec $verbose_level x$verbose_level/y:$nosuch:$ \"$\""), 0);
  // A name ends at `/` or `:`, so x$verbose_level/y becomes x3/y. An unknown name stays as typed,
  // and a lone `$` vanishes, which leaves an empty word for the quoted one.
  EXPECT_EQ(calls.back(), (Words{"rec", "3", "x3/y:$nosuch:", ""}));
  // A value holding a variable is substituted too.
  run("set inner $verbose_level; set outer <$inner>");
  EXPECT_EQ(run("rec $outer"), 0);
  EXPECT_EQ(calls.back(), (Words{"rec", "<$inner>"})); // the name ran to the end
  // Registered directly, because `set` would have its argument substituted first and store 3/x.
  // Here the value keeps $inner, and `rec $outer2` has to go through two rounds: $outer2 to
  // $inner/x, then to 3/x.
  OptsHandler_register_user_option(opts, "outer2", "$inner/x");
  EXPECT_EQ(run("rec $outer2"), 0);
  EXPECT_EQ(calls.back(), (Words{"rec", "3/x"}));
  err.text.clear();
  // The second `$` arrives before anything has ended the first name. The word is cut off before
  // the first `$`, and the command still runs with what is left.
  EXPECT_EQ(run("rec pre$verbose_level$verbose_level"), 0);
  EXPECT_EQ(err.text, "Cannot have nested $ signs, not found termination\n");
  EXPECT_EQ(calls.back(), (Words{"rec", "pre"}));
  // A self-referring value stops substituting instead of recursing forever.
  run("set self $self");
  // When self was set, no such option was known, so the value is the literal text $self. The check
  // is that the call comes back with 0; the words are not compared.
  EXPECT_EQ(run("rec $self"), 0);
}

TEST_F(ShellTest, ShellEscapeRunsTheRestOfTheLine) {
  const std::string file = test_support::process_temp_dir() + "shell_escape_out";
  std::remove(file.c_str());
  // Leading blanks do not hide the escape, and the semicolon is left to the system shell: both
  // echo commands write to the file.
  EXPECT_EQ(run(("  !echo one > " + file + "; echo two >> " + file).c_str()), 0);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "one\ntwo\n");
  // The exit code sits in the second byte of the status: 3 << 8 is 768.
  EXPECT_EQ(run("!exit 3"), 3 << 8); // the raw status
  run("set shell_char @");
  EXPECT_EQ(run("rec !x"), 0);
  EXPECT_EQ(calls.back(), (Words{"rec", "!x"}));
  // With `@` as the escape character, `!x` is looked up as an ordinary command, and there is none
  // of that name.
  EXPECT_EQ(run("!x"), 1);
  std::remove(file.c_str());
}

TEST_F(ShellTest, AutoexecRunsOnceAfterEverySuccessfulCommand) {
  Cmd_CommandAdd(env, "fails", Fails, 0, true);
  run("set autoexec 'rec auto'");
  // `set` is itself a successful command, so whatever autoexec recorded after it is dropped before
  // the counting starts.
  calls.clear();
  EXPECT_EQ(run("rec 1"), 0);
  // One "auto" entry means that the autoexec command does not set off autoexec again.
  EXPECT_EQ(calls, (std::vector<Words>{{"rec", "1"}, {"rec", "auto"}}));
  calls.clear();
  EXPECT_EQ(run("fails"), 7);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ShellTest, RedefiningACommandKeepsOneEntry) {
  // Adding a name a second time replaces the function behind it, so rec now returns 7.
  Cmd_CommandAdd(env, "rec", Fails, 0, true);
  EXPECT_EQ(run("rec"), 7);
  int count = 0;
  // Walks the table itself, since a lookup by name could not reveal a duplicate entry.
  avl_generator* gen = avl_init_gen(CmdGetCommandTable(env), 0);
  char* key = nullptr;
  while (avl_gen(gen, &key, nullptr))
    count += std::strcmp(key, "rec") == 0;
  avl_free_gen(gen);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(Cmd_CommandRemove(env, "rec"));
  EXPECT_FALSE(Cmd_CommandDefined(env, "rec"));
  // Removing a command that is already gone also reports true.
  EXPECT_TRUE(Cmd_CommandRemove(env, "rec"));
  // The list of names to keep ends with a null pointer.
  const char* keep[] = {"echo", nullptr};
  Cmd_CommandRemoveAllBut(env, keep);
  EXPECT_EQ(avl_count(CmdGetCommandTable(env)), 1);
}

TEST_F(ShellTest, HistorySubstitution) {
  // A bare `%` asks for the latest event. The history is still empty, so that is number 0, which
  // does not exist.
  EXPECT_EQ(subst("echo 50%"), "<null>");
  EXPECT_EQ(err.text, "Event 0 not found\n");
  EXPECT_EQ(subst("echo 50\\%"), "echo 50%");
  remember("read_model -i a.smv");
  remember("go");
  err.text.clear();
  // Events count from 1, here read_model as 1 and go as 2, and a negative number counts back from
  // the end: %-2 is 2 - 2 + 1 = 1, while %-3 gives 0 and is not found. A name after `%` picks an
  // event by its beginning, and ^old^new edits the latest event.
  struct Case {
    const char* line;
    const char* expected;
    const char* message;
  } cases[] = {
      {"%-2", "read_model -i a.smv", ""},
      {"%%; x", "go; x", ""},
      {"echo %:0", "echo go", ""},
      {"echo %:2", "<null>", "Bad % arg selector\n"},
      {"%r", "read_model -i a.smv", ""},
      {"%1 %2", "read_model -i a.smv go", ""},
      {"%3", "<null>", "Event 3 not found\n"},
      {"%-3", "<null>", "Event 0 not found\n"},
      {"%zz", "<null>", "Event not found: zz\n"},
      {"^go^flatten_hierarchy", "flatten_hierarchy", ""},
      {"^xx^y", "<null>", "Modifier failed\n"},
      {"  plain line", "plain line", ""},
  };
  for (const Case& c : cases) {
    err.text.clear();
    EXPECT_EQ(subst(c.line), c.expected) << c.line;
    // Messages are compared just for the rows that fail to give a line.
    if (std::strcmp(c.expected, "<null>") == 0) {
      EXPECT_EQ(err.text, c.message) << c.line;
    }
  }
  remember("echo a b");
  // The line just added is `echo a b`: %:1 is its word a, %$ its last word b, %* both arguments,
  // and a bare `%` the whole line.
  EXPECT_EQ(subst("x %:1 %$ [%*] %"), "x a b [a b] echo a b");
  run("set history_char '#'");
  // `#` had to be quoted in the set command, or it would have started a comment. Now `%` is plain
  // text and `#:0` selects the first word.
  EXPECT_EQ(subst("echo 50% #:0"), "echo 50% echo");
}

TEST_F(ShellTest, PromptShowsTheNextEventNumberOffTheTerminal) {
  remember("a");
  FILE* in = std::tmpfile();
  std::fputs("line\n", in);
  std::rewind(in);
  char buf[64];
  // The prompt goes straight to stdout: capture it there.
  testing::internal::CaptureStdout();
  // With one event in the history the next number is 2, which replaces the `%` in the prompt. A
  // temporary file is no terminal, so the line is read without editing.
  char* line = CmdFgetsFilec(env, buf, sizeof buf, in, "P%> ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "P2> ");
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "line\n");
  // The single line has been read, so the end of the file gives null; a null prompt is accepted.
  EXPECT_EQ(CmdFgetsFilec(env, buf, sizeof buf, in, nullptr), nullptr);
  std::fclose(in);
}

TEST_F(ShellTest, FileOpenResolvesMinusAndSearchesOpenPath) {
  char* real = nullptr;
  EXPECT_EQ(Cmd_FileOpen(env, "-", "w", &real, false), stdout);
  EXPECT_STREQ(real, "stdout");
  // The resolved name is a string the caller has to free, and the next call overwrites the
  // pointer.
  FREE(real);
  EXPECT_EQ(Cmd_FileOpen(env, "-", "r", &real, false), stdin);
  EXPECT_STREQ(real, "stdin");
  FREE(real);

  const std::string dir = test_support::process_temp_dir();
  const std::string name = "cmd_test_found.txt";
  std::ofstream(dir + "/" + name) << "x";
  OptsHandler_set_option_value(opts, "open_path", dir.c_str());
  FILE* f = Cmd_FileOpen(env, name.c_str(), "r", &real, false);
  ASSERT_NE(f, nullptr);
  // The name must stand at the very end of the resolved path, behind the directory taken from
  // open_path.
  EXPECT_EQ(std::string(real).find(name), std::string(real).size() - name.size());
  std::fclose(f);
  FREE(real);
  // The last argument silences the message for a file that cannot be opened; the same call with
  // false prints it. The resolved name may be declined with null.
  EXPECT_EQ(Cmd_FileOpen(env, "/no/such/file", "r", nullptr, true), nullptr);
  EXPECT_EQ(err.text, "");
  EXPECT_EQ(Cmd_FileOpen(env, "/no/such/file", "r", nullptr, false), nullptr);
  EXPECT_EQ(err.text, "/no/such/file: No such file or directory\n");
  std::remove((dir + "/" + name).c_str());
}

TEST_F(ShellTest, GlobalOutStreamIsRestoredWithoutClosingIt) {
  const std::string file = test_support::process_temp_dir() + "cmd_test_redirect.txt";
  FILE* prev = nullptr;
  ASSERT_EQ(Cmd_Misc_set_global_out_stream(env, file.c_str(), &prev), 0);
  EXPECT_EQ(prev, out.file);
  StreamMgr_print_output(streams, "to the file\n");
  Cmd_Misc_restore_global_out_stream(env, true, prev);
  // Restoring ends the redirection but must not close the sink, which is still in use, as the next
  // output shows.
  EXPECT_EQ(out.closes, 0);
  StreamMgr_print_output(streams, "back\n");
  EXPECT_EQ(out.text, "back\n");
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "to the file\n");
  EXPECT_EQ(Cmd_Misc_set_global_out_stream(env, "/no/such/dir/x", &prev), 1);
  // On failure prev is overwritten with null, so it no longer holds the stream from the first
  // call.
  EXPECT_EQ(prev, nullptr);
  EXPECT_EQ(err.text, "Unable to open file \"/no/such/dir/x\".\n");
  std::remove(file.c_str());
}

TEST_F(ShellTest, EchoQuitTimeAndHistoryCommands) {
  EXPECT_EQ(run("echo -n a b"), 0);
  // Each word is followed by a blank, including the last, so -n leaves "a b " without a newline.
  EXPECT_EQ(out.text, "a b ");
  EXPECT_EQ(run("echo -2 e"), 0);
  EXPECT_EQ(err.text, "e \n");
  EXPECT_EQ(run("echo -o /no/such/dir/f x"), 1);

  // Negative results mark the kinds of quitting and keep them apart from the error 1. With -s an
  // extra word is tolerated, while plain quit refuses it.
  struct Case {
    const char* line;
    int result;
  } quits[] = {{"quit", -1},    {"quit -s", -2},  {"quit -s word", -2},
               {"quit -x", -4}, {"quit word", 1}, {"quit -h", 1}};
  for (const Case& c : quits)
    EXPECT_EQ(run(c.line), c.result) << c.line;

  out.text.clear();
  EXPECT_EQ(run("time"), 0);
  EXPECT_EQ(run("time"), 0);
  EXPECT_EQ(out.text.rfind("elapse: ", 0), 0u);
  EXPECT_EQ(run("time x"), 1);

  out.text.clear();
  EXPECT_EQ(run("history"), 0);
  // The listing is empty because run() does not record the lines it executes.
  EXPECT_EQ(out.text, "");
  remember("first");
  remember("second");
  // Asking for more events than there are lists them all.
  EXPECT_EQ(run("history 3"), 0);
  EXPECT_EQ(out.text, "1\tfirst\n2\tsecond\n");
  out.text.clear();
  // After a count, -h leaves out the event numbers; as the first argument it asks for the usage
  // and gives 1, as in the list below.
  EXPECT_EQ(run("history 1 -h"), 0);
  EXPECT_EQ(out.text, "second\n");
  for (const char* bad : {"history 0", "history -h", "history 1 -x", "history 1 2 3"}) {
    EXPECT_EQ(run(bad), 1) << bad;
  }
}

TEST_F(ShellTest, HelpListsNamesAndShowsTexts) {
  // The temporary vector lives until the end of this statement, so the pointer from data() is
  // valid during the call.
  Cmd_CommandRemoveAllBut(env,
                          std::vector<const char*>{"help", "echo", "_show_help", nullptr}.data());
  Cmd_CommandAdd(env, "a_command_name_that_is_long_enough_x", RecordWords, 0, true);
  EXPECT_EQ(run("help"), 0);
  // The 36-character name does not fit the column width and takes a line of its own, while shorter
  // names are padded and share one. Names with a leading underscore are left to `help -a`.
  EXPECT_EQ(out.text, "a_command_name_that_is_long_enough_x\necho                               "
                      "help                               \n");
  out.text.clear();
  EXPECT_EQ(run("help -a"), 0);
  EXPECT_EQ(out.text, "_show_help                         \n");
  out.text.clear();
  cmd_help_add(env, "echo", "Command echo: prints");
  char* say[] = {const_cast<char*>("echo")};
  CmdAliasAdd(env, "say", 1, say);
  // Help follows the alias: say stands for echo, so the text of echo is shown.
  EXPECT_EQ(run("help -p say"), 0);
  EXPECT_EQ(out.text, "Command echo: prints\n");
  EXPECT_EQ(run("help -p nothelped"), 1);
  EXPECT_EQ(err.text, "Unfound help for command: nothelped.\n");
  EXPECT_EQ(run("help a b"), 1);
}

TEST_F(ShellTest, SourceRunsScriptsAndReportsFailures) {
  const std::string script = test_support::process_temp_dir() + "cmd_test_script";
  std::ofstream(script) << "rec one\nrec two\nnothere\nrec four\n";
  EXPECT_EQ(run(("source " + script).c_str()), 1);
  // The unknown command on the third line ends the script, so `rec four` is not run.
  EXPECT_EQ(calls, (std::vector<Words>{{"rec", "one"}, {"rec", "two"}}));
  EXPECT_EQ(err.text, "unknown command 'nothere'\naborting 'source " + script + "'\n");
  set_on_failure_script_quits(opts);
  // With the option set, the same failure gives -3 instead of 1.
  EXPECT_EQ(run(("source " + script).c_str()), -3);
  // With -s a missing script is no error; without it, the same path gives a message and 1.
  EXPECT_EQ(run("source -s /no/such/script"), 0);
  err.text.clear();
  EXPECT_EQ(run("source /no/such/script"), 1);
  EXPECT_EQ(err.text, "/no/such/script: No such file or directory\n");
  EXPECT_EQ(run("source"), 1);
  std::remove(script.c_str());
}

TEST_F(ShellTest, SetAndUnset) {
  // The rows depend on their order: the first defines newvar and the last removes it. A missing
  // value prints a message but still gives 0, whereas a refused value gives 1. The `set a b c` row
  // also shows a usage split over both streams.
  struct Case {
    const char* line;
    int result;
    const char* out;
    const char* err;
  } cases[] = {
      {"set newvar", 0, "Defining new environment variable \"newvar\"\n", ""},
      {"set verbose_level", 0, "", "Please provide a value for option \"verbose_level\"\n"},
      {"set verbose_level x", 1, "",
       "The option requires an integer argument\nCannot assign value \"x\" to option "
       "\"verbose_level\"\n"},
      {"set program_name x", 1, "",
       "Option \"program_name\" is private. Cannot set value for \"program_name\"\n"},
      {"set on_failure_script_quits 2", 1, "",
       "Possible values are: \"0 1\"\nCannot assign value \"2\" to option "
       "\"on_failure_script_quits\"\n"},
      {"set a b c", 1, "usage: set [-h] [name [value]]\n", "   -h \t\tPrints the command usage.\n"},
      {"unset", 1, "", "usage: unset [-h] variables \n   -h \t\tPrints the command usage.\n"},
      {"unset nothere newvar", 0, "", "Warning: Option \"nothere\" is not registered\n"},
  };
  for (const Case& c : cases) {
    out.text.clear();
    err.text.clear();
    EXPECT_EQ(run(c.line), c.result) << c.line;
    EXPECT_EQ(out.text, c.out) << c.line;
    EXPECT_EQ(err.text, c.err) << c.line;
  }
  // The last row got past the unknown name and still removed newvar.
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "newvar"));
  // An on/off option needs no value and is switched on, unlike verbose_level in the table above.
  run("set on_failure_script_quits");
  EXPECT_TRUE(opt_on_failure_script_quits(opts));
  run("unset on_failure_script_quits");
  EXPECT_FALSE(opt_on_failure_script_quits(opts));
  run("set verbose_level 4; unset verbose_level");
  EXPECT_EQ(get_verbose_level(opts), 0);
  out.text.clear();
  EXPECT_EQ(run("set"), 0);
  EXPECT_NE(out.text.find("verbose_level"), std::string::npos);
}

TEST_F(ShellTest, SetHistoryOpensTheHistoryFile) {
  const std::string file = test_support::process_temp_dir() + "cmd_test_history";
  EXPECT_EQ(run(("set history " + file).c_str()), 0);
  ASSERT_NE(tessel_historyFile, nullptr);
  // The quotes pass an empty word as the value, which closes the history file and resets the
  // global pointer.
  EXPECT_EQ(run("set history ''"), 0);
  EXPECT_EQ(tessel_historyFile, nullptr);
  std::remove(file.c_str());
}

TEST_F(ShellTest, HelpRegistryHoldsTheTextsOfRegisteredCommands) {
  ASSERT_NE(cmd_help_get(env, "quit"), nullptr);
  EXPECT_EQ(
      std::string(cmd_help_get(env, "quit")).rfind("Command quit: exits Tessel\n\nusage: ", 0), 0u);
  // Texts come with their commands: none is kept for a command not registered.
  for (const char* name : {"optional", "check_ltlspec_sbmc_inc", "go", "rec"}) {
    EXPECT_EQ(cmd_help_get(env, name), nullptr) << name;
  }
  cmd_help_add(env, "mine", "Command mine: mine");
  EXPECT_STREQ(cmd_help_get(env, "mine"), "Command mine: mine");
  cmd_help_remove(env, "mine");
  EXPECT_EQ(cmd_help_get(env, "mine"), nullptr);
}

TEST_F(ShellTest, EachCommandBringsItsHelpAndItsUsage) {
  cinit_AddCmd(env);
  Parser_Cmd_init(env);
  Compile_init_cmd(env);
  // rec is a helper without a help text and would fail the checks below.
  Cmd_CommandRemove(env, "rec");
  std::vector<std::string> names;
  avl_generator* gen = avl_init_gen(CmdGetCommandTable(env), 0);
  char* key = nullptr;
  // The names are copied before any command runs, so the table is not being walked while commands
  // execute.
  while (avl_gen(gen, &key, nullptr))
    names.emplace_back(key);
  avl_free_gen(gen);
  // Keeps the loop below from passing on a table that is empty or nearly so.
  ASSERT_GE(names.size(), 18u);
  for (const std::string& name : names) {
    const char* text = cmd_help_get(env, name.c_str());
    ASSERT_NE(text, nullptr) << name;
    EXPECT_EQ(std::string(text).rfind("Command " + name + ": ", 0), 0u) << name;
    EXPECT_NE(std::string(text).find("\n\nusage: " + name), std::string::npos) << name;
    EXPECT_NE(std::string(text).find("\nCommand options:\n    -"), std::string::npos) << name;
    out.text.clear();
    err.text.clear();
    EXPECT_EQ(run((name + " -h").c_str()), 1) << name;
    // A usage may be split over both streams, as `set` does with its first line on the output
    // stream, so the two texts are joined in that order.
    EXPECT_EQ((out.text + err.text).rfind("usage: " + name + " [-", 0), 0u) << name;
  }
}

} // namespace
