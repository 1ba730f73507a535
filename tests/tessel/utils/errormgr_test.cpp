// The error manager: the located-error format and its trail, recovery to the
// innermost armed point and the count left behind, the exit statuses 1, 4
// and 5, internal errors, deferred failures, warning tags, interrupts and a
// table of catalogue messages.
#include "streams_fixture.h"

#include "libs/dd/util/util.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using test_streams::PrinterEnv;
using test_streams::Sink;

// The packages an error manager needs, with ATOMs printed by the wff printer;
// with capture set, both streams go to in-memory sinks.
class ErrorEnv : public PrinterEnv {
public:
  // The order matters: the streams are switched before the packages start, so that what they print
  // is captured, and opts and em are read only after the packages that register them. Without
  // capture the text reaches the process's real stderr, where the death tests look for it.
  explicit ErrorEnv(bool capture = true) {
    StreamMgr_ptr sm = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    if (capture) {
      StreamMgr_set_error_stream(sm, err.file);
      StreamMgr_set_output_stream(sm, out.file);
    }
    Logger_init(env);
    Opt_Pkg_init(env);
    opts = OptsHandler_get_instance(env);
    Error_init(env);
    em = ERROR_MGR(TesselEnv_get_value(env, ENV_ERROR_MANAGER));
    TesselEnv_set_value(env, ENV_WFF_PRINTER, printer);
    node_init(env);
    ErrorMgr_set_trail_printer(em, ErrorMgr_print_definition_trail); // as node_pkg_init does
    nodes = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
    tessel_yylineno_reset();
  }
  // Takes the packages down in the reverse of the constructor's order. The streams are detached
  // last, but still before err and out are destroyed, so that the base class destructor, which
  // runs after both, finds no stream pointing at a destroyed sink.
  ~ErrorEnv() {
    tessel_yylineno_reset();
    node_quit(env);
    TesselEnv_remove_value(env, ENV_WFF_PRINTER);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    Logger_quit(env);
    StreamMgr_ptr sm = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_reset_error_stream(sm);
    StreamMgr_reset_output_stream(sm);
  }

  // Runs body under a recovery point and answers what the region yielded.
  int protect(const std::function<void()>& body) { return ErrorMgr_protect(em, body); }

  Sink err, out;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr em = nullptr;
  NodeMgr_ptr nodes = nullptr;
};

TEST(ErrorMgrTest, LocatedErrorPrefixMessageAndTrail) {
  ErrorEnv e;
  ErrorMgr_io_atom_push(e.em, e.atom("outer")); // line 0: no " at line"
  node_ptr inner = e.atom("inner");
  node_set_lineno(inner, 12);
  ErrorMgr_io_atom_push(e.em, inner);
  tessel_yylineno = 3;
  // protect yields 2 when an error unwound its body and 0 when the body ran to its end.
  EXPECT_EQ(e.protect([&] { ErrorMgr_rpterr(e.em, "bad %s", "thing"); }), 2);
  EXPECT_EQ(e.err.text, "\nfile stdin: line 3: bad thing\n"
                        "in definition of inner at line 12\n"
                        "in definition of outer\n");
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(e.em)); // the trail empties the stack

  e.err.text.clear();
  tessel_yylineno = 0; // no line part
  set_input_file(e.opts, "m.smv");
  EXPECT_EQ(e.protect([&] { ErrorMgr_error_undefined(e.em, e.atom("x")); }), 2);
  EXPECT_EQ(e.err.text, "\nfile m.smv: \"x\" undefined\n");
}

TEST(ErrorMgrTest, CatalogueTexts) {
  ErrorEnv e;
  node_ptr x = e.atom("x");
  // A second atom is turned into an init node with x as its operand. Retyping x itself would spoil
  // the other cases, which print it as a plain name.
  node_ptr init_x = e.atom("unused");
  node_set_type(init_x, SMALLINIT);
  init_x->left.nodetype = x;
  struct Case {
    std::function<void()> call;
    const char* text; // after the located prefix "\nfile stdin: "
  } cases[] = {
      {[&] { ErrorMgr_error_array_out_of_bounds(e.em, 9, 0, 3); },
       "array index has value 9 which is outside of allowed range [0, 3]\n\n"},
      {[&] { ErrorMgr_range_error(e.em, x, x); }, "cannot assign value x to variable x\n"},
      {[&] { ErrorMgr_error_empty_range(e.em, x, 4, 2); }, "empty range type 4..2 for x\n"},
      {[&] { ErrorMgr_error_assign_input_var(e.em, init_x); },
       "illegal assignment of initial value to input variable \"x\"\n"},
      {[&] { ErrorMgr_error_not_proper_numbers(e.em, "+", x, x); },
       "not suitable constants for operator '+' : x and x\n"},
      {[&] { ErrorMgr_error_not_word_wsizeof(e.em, x); }, // no trail
       "sizeof operator applied to a non-word operand: x\n"},
      {[&] { ErrorMgr_error_invalid_numeric_value(e.em, -2, "too small"); },
       "Error: invalid numeric value: -2\ntoo small\n\n"},
  };
  tessel_yylineno = 0; // no line part
  for (const auto& c : cases) {
    e.err.text.clear();
    // Each case starts with x as the sole entry of the stack. Printing the trail empties the
    // stack, so its state after the call tells whether a trail line is due. The sizeof case leaves
    // x in place and expects none; the loop below then removes it for the next case.
    ErrorMgr_io_atom_push(e.em, x);
    EXPECT_EQ(e.protect(c.call), 2);
    EXPECT_EQ(e.err.text, std::string("\nfile stdin: ") + c.text +
                              (ErrorMgr_io_atom_is_empty(e.em) ? "in definition of x\n" : ""));
    while (!ErrorMgr_io_atom_is_empty(e.em))
      ErrorMgr_io_atom_pop(e.em);
  }

  e.err.text.clear();
  ErrorMgr_error_set_preprocessor(e.em, "cpp", true); // returns
  ErrorMgr_error_invalid_number(e.em, nullptr);
  EXPECT_EQ(e.protect([&] { ErrorMgr_error_file_not_found(e.em, "f.smv"); }), 2);
  EXPECT_EQ(e.err.text, "Preprocessor file cpp does not exist.\n"
                        "Error: you have given an empty string when integer was expected.\n"
                        "Error: file 'f.smv' not found.\n");
}

TEST(ErrorMgrTest, PlainFormatsAndDetachedErrorStream) {
  ErrorEnv e;
  tessel_yylineno = 0;
  ErrorMgr_error_msg(e.em, "%d%%\n", 5);
  ErrorMgr_warning_msg(e.em, "careful");
  EXPECT_EQ(e.protect([&] { ErrorMgr_rpterr_node(e.em, e.atom("n"), "at %s: ", "node"); }), 2);
  EXPECT_EQ(e.err.text, "5%\n\n\n*** Warning *** \ncareful\n*** Warning *** \n\n"
                        "\nfile stdin: at node: n\n");

  // A stream without a FILE prints nothing, whichever way the text goes.
  StreamMgr_ptr sm = STREAM_MGR(TesselEnv_get_value(e.env, ENV_STREAM_MANAGER));
  const std::string before = e.err.text;
  StreamMgr_reset_error_stream(sm);
  ErrorMgr_error_msg(e.em, "lost");
  ErrorMgr_warning_fsm_invar_empty(e.em);
  // With no FILE attached the errors still unwind and give 2: recovery does not depend on the
  // message being written.
  EXPECT_EQ(e.protect([&] { ErrorMgr_rpterr_node(e.em, e.atom("n"), "x"); }), 2);
  EXPECT_EQ(e.protect([&] { ErrorMgr_internal_error(e.em, "y"); }), 2);
  StreamMgr_set_error_stream(sm, e.err.file);
  EXPECT_EQ(e.err.text, before);
}

TEST(ErrorMgrTest, RecoveryReturnsToTheInnermostPoint) {
  ErrorEnv e;
  int inner = -1, after = 0;
  // inner and after record what happens in the outer body once the nested region has been unwound:
  // control continues right behind the inner protect, so after becomes 1, and the second error
  // then goes to the outer point.
  const int outer = e.protect([&] {
    inner = e.protect([&] { ErrorMgr_tessel_exit(e.em, 0); }); // status 0 unwinds too
    after = 1;
    ErrorMgr_internal_error(e.em, "%s", "boom"); // the outer point is still armed
  });
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(outer, 2);
  ErrorMgr_long_jmp(e.em); // the count is back to 0: no effect
  EXPECT_EQ(e.protect([] {}), 0);
  EXPECT_NE(e.err.text.find("\n\n*** internal error *** \nboom\n"), std::string::npos);
  EXPECT_NE(e.err.text.find("Send a copy of this output and your input.\n"), std::string::npos);

  // A foreign exception releases the point on its way out.
  EXPECT_THROW(e.protect([] { throw std::runtime_error("x"); }), std::runtime_error);
  ErrorMgr_long_jmp(e.em);
  // A count pushed to -1 would be back at 0 inside the next region, where long_jmp has no effect,
  // and the result there would be 0 instead of 2.
  ErrorMgr_cancel_long_jmp(e.em); // never below 0
  EXPECT_EQ(e.protect([&] { ErrorMgr_long_jmp(e.em); }), 2);
}

TEST(ErrorMgrTest, TwentyFirstPointIsAnInternalError) {
  ErrorEnv e;
  int results[ERRORMGR_MAX_RECOVERY_POINTS] = {};
  // Arms one point per depth, 0 to 19, and tries one more from the innermost body. The refused
  // attempt unwinds to the point at depth 19, which yields 2. For the body around it that is a
  // normal return, so the other levels yield 0.
  std::function<void(int)> nest = [&](int depth) {
    results[depth] = e.protect([&] {
      if (depth + 1 < ERRORMGR_MAX_RECOVERY_POINTS) {
        nest(depth + 1);
      } else {
        e.protect([] { ADD_FAILURE() << "a 21st point was armed"; });
      }
    });
  };
  nest(0);
  EXPECT_EQ(results[ERRORMGR_MAX_RECOVERY_POINTS - 1], 2); // the 20th caught the error
  for (int i = 0; i + 1 < ERRORMGR_MAX_RECOVERY_POINTS; ++i)
    EXPECT_EQ(results[i], 0) << i;
  EXPECT_NE(e.err.text.find("*** internal error ***"), std::string::npos);
  ErrorMgr_long_jmp(e.em); // nothing left armed
}

TEST(ErrorMgrTest, FailureNodes) {
  ErrorEnv e;
  node_ptr f = ErrorMgr_failure_make(e.em, "Division by zero", FAILURE_DIV_BY_ZERO, 7);
  EXPECT_EQ(f, ErrorMgr_failure_make(e.em, "Division by zero", FAILURE_DIV_BY_ZERO, 7));
  EXPECT_STREQ(ErrorMgr_failure_get_msg(e.em, f), "Division by zero");
  EXPECT_EQ(ErrorMgr_failure_get_kind(e.em, f), FAILURE_DIV_BY_ZERO);
  EXPECT_EQ(ErrorMgr_failure_get_lineno(e.em, f), 7);
  node_ptr x = e.atom("x");
  EXPECT_STREQ(ErrorMgr_failure_get_msg(e.em, x), "Unknown");
  EXPECT_EQ(ErrorMgr_failure_get_kind(e.em, x), FAILURE_UNSPECIFIED);

  ErrorMgr_warning_failure_node(e.em, f);
  ErrorMgr_warning_possible_div_by_zero(e.em, f);
  EXPECT_EQ(e.protect([&] { ErrorMgr_report_failure_node(e.em, f); }), 2);
  EXPECT_EQ(tessel_yylineno, 7);
  EXPECT_EQ(e.err.text, "WARNING: line: 7: Division by zero\n"
                        "Warning: at line 7 expression might contain a division by zero.\n\n"
                        "\nfile stdin: line 7: Division by zero\n\n");
}

TEST(ErrorMgrTest, TagsSilenceOnlyTheirWarning) {
  ErrorEnv e;
  const std::string init_empty = "\n********   WARNING   ********\n"
                                 "The initial states set of the finite state machine is empty.\n"
                                 "This might make results of model checking not trustable.\n"
                                 "******** END WARNING ********\n";
  ErrorMgr_enable_tag(e.em, "fsm_init_empty"); // never disabled: no change
  ErrorMgr_warning_fsm_init_empty(e.em);
  EXPECT_EQ(e.err.text, init_empty);
  e.err.text.clear();
  ErrorMgr_disable_tag(e.em, "fsm_init_empty");
  ErrorMgr_warning_fsm_init_empty(e.em);
  EXPECT_EQ(e.err.text, "");
  ErrorMgr_warning_fsm_invar_empty(e.em);
  EXPECT_NE(e.err.text, "");
  e.err.text.clear();
  ErrorMgr_enable_tag(e.em, "fsm_init_empty");
  ErrorMgr_warning_fsm_init_empty(e.em);
  EXPECT_EQ(e.err.text, init_empty);
}

TEST(ErrorMgrTest, MissingVariablesSingularAndPlural) {
  ErrorEnv e;
  NodeList_ptr vars = NodeList_create();
  NodeList_append(vars, e.atom("a"));
  ErrorMgr_warning_missing_variables(e.em, vars);
  // The same list is reused with a second entry, which switches the wording from "variable ...
  // has" to "variables ... have". The list stays the caller's to destroy.
  NodeList_append(vars, e.atom("b"));
  ErrorMgr_warning_missing_variables(e.em, vars);
  NodeList_destroy(vars);
  EXPECT_EQ(e.err.text, "\n********   WARNING   ********\nThe variable: a \n"
                        "has not been specified in the ordering file.\n"
                        "It has been positioned at the end of the ordering.\n"
                        "******** END WARNING ********\n"
                        "\n********   WARNING   ********\nThe variables: a b \n"
                        "have not been specified in the ordering file.\n"
                        "They have been positioned at the end of the ordering.\n"
                        "******** END WARNING ********\n");
}

TEST(ErrorMgrTest, EmptyIoAtomStackIsAnInternalError) {
  ErrorEnv e;
  EXPECT_EQ(e.protect([&] { ErrorMgr_io_atom_pop(e.em); }), 2);
  EXPECT_NE(e.err.text.find("io_atom_pop: stack empty"), std::string::npos);
  e.err.text.clear();
  EXPECT_EQ(e.protect([&] { ErrorMgr_io_atom_head(e.em); }), 2);
  EXPECT_NE(e.err.text.find("io_atom_pop: stack empty"), std::string::npos);
}

int interrupt_notices = 0;
void count_interrupt(TesselEnv_ptr) {
  ++interrupt_notices;
}

TEST(ErrorMgrTest, InterruptsUnwindAtThePollPoint) {
  ErrorEnv e;
  ErrorMgr_set_interrupt_action(e.em, count_interrupt);
  // Signal handlers belong to the whole process, so the earlier one is kept and put back at the
  // end.
  auto previous = std::signal(SIGINT, ErrorMgr_interrupt_handler);
  int steps = 0;
  EXPECT_EQ(e.protect([&] {
    // The loop has no exit of its own. std::raise returns after the handler has run, and the
    // handler just notes the signal; the poll of the same pass unwinds before ++steps, so steps
    // stays 3.
    for (;; ++steps) {
      if (steps == 3) std::raise(SIGINT);
      ErrorMgr_poll(e.em);
    }
  }),
            2);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(interrupt_notices, 1);
  EXPECT_FALSE(ErrorMgr_interrupt_pending());

  std::signal(SIGINT, previous);
}

// An interrupt that arrives while no recovery point is armed is kept and
// ends the work at the first poll under a point (it used to be dropped by
// the poll without a point, so the work it was meant to stop ran on).
TEST(ErrorMgrTest, InterruptWithoutRecoveryPointIsDeliveredAtTheNextPoint) {
  ErrorEnv e;
  interrupt_notices = 0;
  ErrorMgr_set_interrupt_action(e.em, count_interrupt);
  auto previous = std::signal(SIGINT, ErrorMgr_interrupt_handler);
  ASSERT_FALSE(ErrorMgr_long_jmp_armed(e.em));
  std::raise(SIGINT);
  // Two polls, so that a first one that used up the request would be noticed. With no point to
  // unwind to, a poll leaves the interrupt pending and does not run the action.
  ErrorMgr_poll(e.em);
  ErrorMgr_poll(e.em);
  EXPECT_TRUE(ErrorMgr_interrupt_pending());
  EXPECT_EQ(interrupt_notices, 0);
  int steps = 0;
  EXPECT_EQ(e.protect([&] {
    for (;; ++steps)
      ErrorMgr_poll(e.em);
  }),
            2);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(interrupt_notices, 1);
  EXPECT_FALSE(ErrorMgr_interrupt_pending());
  // Delivered once: the next region runs to its end.
  EXPECT_EQ(e.protect([&] { ErrorMgr_poll(e.em); }), 0);
  std::signal(SIGINT, previous);
}

TEST(ErrorMgrTest, FlushRequestFlushesAtThePollPoint) {
  // Declared before e and so destroyed after it: e's destructor detaches the stream while this
  // sink still exists. Written text stays in the FILE's buffer until a flush, which is what the
  // two checks below tell apart.
  Sink buffered(true);
  ErrorEnv e;
  StreamMgr_set_output_stream(STREAM_MGR(TesselEnv_get_value(e.env, ENV_STREAM_MANAGER)),
                              buffered.file);
  StreamMgr_print_output(STREAM_MGR(TesselEnv_get_value(e.env, ENV_STREAM_MANAGER)), "pending");
  // The handler is called directly, without a signal. It only records the request, as the empty
  // text shows, and the poll does the flush even with no recovery point armed.
  ErrorMgr_flush_handler(SIGUSR1);
  EXPECT_EQ(buffered.text, "");
  ErrorMgr_poll(e.em);
  EXPECT_EQ(buffered.text, "pending");
}

TEST(ErrorMgrDeathTest, LocatedErrorWithoutPointEndsWithStatus1) {
  // The environment is built inside the statement because EXPECT_EXIT runs it in a child process.
  // With no recovery point armed, the located error ends that process with status 1. The closing $
  // also rules out a trail, the stack being empty.
  EXPECT_EXIT(
      {
        ErrorEnv e(false);
        tessel_yylineno = 4;
        ErrorMgr_error_circular(e.em, e.atom("d"));
      },
      testing::ExitedWithCode(1), "file stdin: line 4: recursively defined: d\n$");
  EXPECT_EXIT(
      {
        ErrorEnv e(false);
        set_verbose_level(e.opts, 1);
        ErrorMgr_tessel_exit(e.em, 1);
      },
      testing::ExitedWithCode(1), "^Tessel: exit\\(1\\)\n$");
}

TEST(ErrorMgrDeathTest, Statuses4And5BypassRecoveryPoints) {
  // Unlike ErrorMgr_tessel_exit, which unwinds to an armed point even for status 0, these two end
  // the process from inside protect.
  EXPECT_EXIT(
      {
        ErrorEnv e(false);
        e.protect([] { error_unreachable_code(); });
      },
      testing::ExitedWithCode(4), "reached invalid code");
  // A length of 10 does not fit in a buffer of 10, as the terminating zero needs a byte too, so
  // equal arguments are the smallest overflow.
  EXPECT_EXIT(
      {
        ErrorEnv e(false);
        e.protect([] { SNPRINTF_CHECK(10, 10); });
      },
      testing::ExitedWithCode(5), "String buffer overflow");
}

TEST(ErrorMgrDeathTest, OutOfMemoryHandlerEndsWithStatus1) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stops huge requests itself";
#endif
  init_memory();
  // Half of the largest size_t is more than an allocator can supply, so the request fails at once.
  // The number in the message depends on the width of size_t, hence the open pattern.
  EXPECT_EXIT((void)MMalloc(static_cast<std::size_t>(-1) / 2), testing::ExitedWithCode(1),
              "### Out of memory allocating [0-9]+ bytes");
  // The hook is global and this process goes on after the child has exited, so it is cleared for
  // whatever runs next.
  MMoutOfMemory = nullptr;
}

} // namespace
