// Tests of the logger's gating by section and level, the message-ending
// manipulators, the section table and the terminal-only parts.
#include "qrx/infrastructure/Logger.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Google Test builds a new fixture for each test, so verbosity and enabled sections set by one
// test do not leak into the next. SetUp points the logger at a string stream, which also makes the
// output a non-terminal.
struct LoggerTest : ::testing::Test {
  qrx::Logger log;
  std::ostringstream out;
  void SetUp() override { log.out = &out; }
};

TEST_F(LoggerTest, PrintsOnlyEnabledSectionsAndLevels) {
  log << "plain " << 1 << qrx::endlog;
  log("EUF") << "muted" << qrx::endlog;
  // The empty section name counts as no section, so this prints although nothing has been enabled,
  // while "EUF" above stays muted.
  log("") << "unnamed" << qrx::endlog;
  log.verbosity = 1;
  // The level set inside a message ends with it: 2 exceeds verbosity 1 and is dropped, and the
  // next message prints at level 0 again.
  log << qrx::loglevel(2) << "too detailed" << qrx::endlog;
  log << "level 0 again" << qrx::endlog;
  log.enable_section("EUF");
  // flushlog ends the message without a newline, which is why the expected text stops at "euf 3".
  log("EUF") << qrx::loglevel(1) << "euf " << 3 << qrx::flushlog;
  log("LA") << "la" << qrx::endlog;
  // At -1 even level 0 lies above the verbosity, so plain messages go quiet too.
  log.verbosity = -1;
  log << "silenced" << qrx::endlog;
  EXPECT_EQ(out.str(), "plain 1\nunnamed\nlevel 0 again\neuf 3");
}

// A message that is off builds nothing: the level test comes before any
// operand is evaluated, and it honours the sections like the pieces do.
TEST_F(LoggerTest, MessagesThatAreOffEvaluateNoOperand) {
  int built = 0;
  auto text = [&] {
    ++built;
    return std::string("text");
  };
  log.verbosity = 1;
  QRX_LOG(log, "", 2) << text() << qrx::endlog;
  if (log.enabled(2)) log << text() << qrx::endlog;
  QRX_LOG(log, "EUF", 1) << text() << qrx::endlog;
  EXPECT_EQ(built, 0);
  EXPECT_EQ(out.str(), "");
  log.enable_section("EUF");
  EXPECT_TRUE(log.enabled(1, "EUF"));
  EXPECT_FALSE(log.enabled(1, "LA"));
  QRX_LOG(log, "EUF", 1) << text() << qrx::endlog;
  QRX_LOG(log, "", 0) << "plain" << qrx::endlog;
  EXPECT_EQ(built, 1);
  EXPECT_EQ(out.str(), "text\nplain\n");
}

TEST_F(LoggerTest, TtylogSuppressesTheRestOnANonTerminal) {
  // The stream is no terminal, so everything after ttylog is lost, including the newline of
  // endlog, and a later loglevel(0) does not bring it back. The "a" already written is therefore
  // joined by the next message: "ac\n".
  log << "a" << qrx::ttylog << qrx::loglevel(0) << "b" << qrx::endlog;
  log << "c" << qrx::endlog;
  EXPECT_EQ(out.str(), "ac\n");
}

TEST_F(LoggerTest, SectionTable) {
  // Names go in out of order and "a" goes in twice; the table must come back sorted and without
  // duplicates. Disabling a name that was not enabled changes nothing.
  log.enable_section("b");
  log.enable_section("a");
  log.enable_section("c");
  log.enable_section("a");
  log.disable_section("zz");
  const auto names = log.enabled_sections();
  // ASSERT rather than EXPECT, because the lines below index the vector.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_STREQ(names[0], "a");
  EXPECT_STREQ(names[1], "b");
  EXPECT_STREQ(names[2], "c");
  log.disable_section("b");
  EXPECT_FALSE(log.section_enabled("b"));
  EXPECT_EQ(log.section_names.size(), 2u);
  log.enable_all_sections(true);
  EXPECT_TRUE(log.section_enabled("anything"));
}

TEST_F(LoggerTest, SpinnerNeedsATerminal) {
  log.enable_interactive_progress(true);
  log.show_interactive_progress();
  log << "x" << qrx::endlog << "y" << qrx::endlog;
  EXPECT_EQ(out.str(), "x\ny\n");
  // The index staying at 0 shows that neither the explicit call nor the two message ends advanced
  // the spinner.
  EXPECT_EQ(log.progress_index, 0);
}

} // namespace
