// The rewrite stack keeps copies of the steps pushed on it and undoes and
// destroys them, newest first, when their backtrack point is popped.
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Logs its undo and destroy calls as "u<n>" and "d<n>" into a shared text.
class LoggedStep : public qrx::RewriteStep {
public:
  LoggedStep(int n, std::string* log, const qrx::Term_* from, const qrx::Term_* to)
      : n_(n), log_(log), from_(from), to_(to) {}
  void undo() override { *log_ += "u" + std::to_string(n_); }
  const qrx::Term_* rewritten() const override { return from_; }
  const qrx::Term_* replacement() const override { return to_; }
  qrx::RewriteStep* clone() const override { return new LoggedStep(*this); }
  void destroy() override {
    *log_ += "d" + std::to_string(n_);
    delete this;
  }
  bool flag() const override { return n_ % 2 == 0; }

private:
  int n_;
  std::string* log_;
  const qrx::Term_* from_;
  const qrx::Term_* to_;
};

struct RewriteStackTest : qrx_test::TermManagerTest {
  std::string log;
  const qrx::Term_* x = var("x", Bool);
  const qrx::Term_* y = var("y", Bool);
  LoggedStep step(int n) { return LoggedStep(n, &log, x, y); }
};

TEST_F(RewriteStackTest, PopUndoesAndDestroysNewestFirstDownToTheMark) {
  qrx::RewriteStack stack;
  stack.push_rewrite(step(1));
  stack.push_backtrack_point();
  stack.push_rewrite(step(2));
  stack.push_rewrite(step(3));
  EXPECT_EQ(log, "") << "pushing copies nothing away";
  ASSERT_EQ(stack.size(), 3U);
  std::string seen;
  for (const qrx::RewriteStep* s : stack) {
    seen += s->flag() ? "T" : "F";
    EXPECT_EQ(s->rewritten(), x);
    EXPECT_EQ(s->replacement(), y);
    EXPECT_TRUE(s->for_model());
  }
  EXPECT_EQ(seen, "FTF") << "oldest first";
  stack.pop_backtrack_point();
  EXPECT_EQ(log, "u3d3u2d2");
  EXPECT_EQ(stack.size(), 1U);
  EXPECT_EQ(stack.backtrack_levels(), 0U);
  log.clear();
  stack.push_backtrack_point();
  stack.push_backtrack_point();
  stack.pop_backtrack_point();
  EXPECT_EQ(log, "") << "an empty level pops nothing";
  stack.pop_backtrack_point();
  EXPECT_EQ(stack.size(), 1U);
}

TEST_F(RewriteStackTest, DestructionReleasesLiveStepsWithoutUndo) {
  {
    qrx::RewriteStack stack;
    stack.push_backtrack_point();
    stack.push_rewrite(step(4));
  }
  EXPECT_EQ(log, "d4");
}

} // namespace
