// The rewrite stack keeps copies of the steps pushed on it, walks them oldest
// first past its backtrack markers, and retracts and destroys them, newest
// first, when their backtrack point is popped.
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Logs its retract and destroy calls as "r<n>" and "d<n>" into a shared text.
class LoggedStep : public qrx::RewriteStep {
public:
  LoggedStep(int n, std::string* log, const qrx::Term_* from, const qrx::Term_* to)
      : n_(n), log_(log), from_(from), to_(to) {}
  void retract() override { *log_ += "r" + std::to_string(n_); }
  const qrx::Term_* get_term() const override { return from_; }
  const qrx::Term_* get_definition() const override { return to_; }
  // The copy shares the log pointer, so calls on the stack's copies show up in the test's text.
  // The text must outlive the stack.
  qrx::RewriteStep* clone() const override { return new LoggedStep(*this); }
  void destroy() override {
    *log_ += "d" + std::to_string(n_);
    // Valid only for copies that clone() made with new. The steps that the tests build as locals
    // or temporaries never get this call.
    delete this;
  }
  // Even numbers say true and odd ones false, so a test can tell whether the answer comes from the
  // right step.
  bool is_free_input() const override { return n_ % 2 == 0; }
  int number() const { return n_; }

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

  // The numbers of the steps the iterator visits, oldest first.
  static std::string walk(const qrx::RewriteStack& stack) {
    std::string seen;
    for (const qrx::RewriteStep* s : stack)
      seen += std::to_string(static_cast<const LoggedStep*>(s)->number());
    return seen;
  }
};

TEST_F(RewriteStackTest, PopRetractsAndDestroysNewestFirstDownToTheMark) {
  qrx::RewriteStack stack;
  stack.push_rewrite(step(1));
  stack.push_backtrack_point();
  stack.push_rewrite(step(2));
  stack.push_rewrite(step(3));
  // The temporaries are gone by now, but their end is not logged, since only retract() and
  // destroy() write.
  EXPECT_EQ(log, "") << "pushing copies nothing away";
  ASSERT_EQ(stack.size(), 3U);
  std::string seen;
  for (const qrx::RewriteStep* s : stack) {
    seen += s->is_free_input() ? "T" : "F";
    EXPECT_EQ(s->get_term(), x);
    EXPECT_EQ(s->get_definition(), y);
    EXPECT_TRUE(s->is_active());
  }
  EXPECT_EQ(seen, "FTF") << "oldest first";
  stack.pop_backtrack_point();
  // Step 3 is retracted and destroyed before step 2 is touched; step 1 lies below the mark and
  // stays.
  EXPECT_EQ(log, "r3d3r2d2");
  EXPECT_EQ(stack.size(), 1U);
  EXPECT_EQ(stack.backtrack_levels(), 0U);
  log.clear();
  stack.push_backtrack_point();
  stack.push_backtrack_point();
  // Takes away one of two adjacent markers and must not reach step 1 beneath them.
  stack.pop_backtrack_point();
  EXPECT_EQ(log, "") << "an empty level pops nothing";
  stack.pop_backtrack_point();
  EXPECT_EQ(stack.size(), 1U);
  // Both markers are gone, so nothing stops this pop above step 1.
  stack.pop_backtrack_point();
  EXPECT_EQ(log, "r1d1") << "a pop without marker empties the stack";
  EXPECT_EQ(stack.size(), 0U);
  stack.pop_backtrack_point();
  EXPECT_EQ(log, "r1d1") << "a pop of an empty stack does nothing";
}

TEST_F(RewriteStackTest, IteratorPassesOverMarkers) {
  struct Case {
    const char* layout; // digits: steps, '|': markers
    const char* seen;
  };
  // Markers stand in front, between, in a row and at the end. In "1||2|||3|" the iterator must
  // skip two, then three, and still reach end() past the last one.
  const Case cases[] = {
      {"", ""}, {"||", ""}, {"|1", "1"}, {"1||2|||3|", "123"}, {"12|3", "123"},
  };
  for (const Case& c : cases) {
    qrx::RewriteStack stack;
    for (const char* p = c.layout; *p != 0; ++p)
      if (*p == '|')
        stack.push_backtrack_point();
      else
        stack.push_rewrite(step(*p - '0'));
    EXPECT_EQ(walk(stack), c.seen) << c.layout;
    // A stack that holds markers but no steps, such as "||", has to look empty to a loop.
    EXPECT_EQ(stack.begin() == stack.end(), std::string(c.seen).empty()) << c.layout;
    auto it = stack.begin();
    // The postfix form returns the old position, so before is the first step and it the second, or
    // the end.
    auto before = it++;
    // Also guards substr(1) below, which throws on an empty string.
    if (before != stack.end()) {
      EXPECT_EQ(static_cast<const LoggedStep*>(*before)->number(), c.seen[0] - '0') << c.layout;
      // After one increment the end is reached exactly when the walk shows a single step.
      EXPECT_EQ(walk(stack).substr(1).empty(), it == stack.end()) << c.layout;
    }
  }
}

TEST_F(RewriteStackTest, NestedLevelsNeedOnePopEach) {
  qrx::RewriteStack stack;
  stack.push_backtrack_point();
  stack.push_rewrite(step(1));
  stack.push_backtrack_point();
  stack.push_rewrite(step(2));
  stack.pop_backtrack_point();
  EXPECT_EQ(walk(stack), "1") << "the outer level's steps stay";
  // The inner pop stops at the nearest marker, so step 1 is not logged until its own level goes.
  EXPECT_EQ(log, "r2d2");
  stack.pop_backtrack_point();
  EXPECT_EQ(walk(stack), "");
  EXPECT_EQ(log, "r2d2r1d1");
}

TEST_F(RewriteStackTest, DestructionReleasesEveryCopyWithoutRetract) {
  {
    // The inner block ends the stack's life before the log is checked.
    qrx::RewriteStack stack;
    LoggedStep s = step(4);
    stack.push_backtrack_point();
    stack.push_rewrite(s);
    stack.push_rewrite(s);
    EXPECT_EQ(walk(stack), "44") << "two independent copies";
  }
  // One d4 for each copy and no r4: destruction frees the steps without undoing them. The local s
  // adds nothing, as its end is not logged.
  EXPECT_EQ(log, "d4d4");
}

} // namespace
