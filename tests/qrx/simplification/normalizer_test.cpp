// Tests of the rule normaliser: which rules are tried on which terms, the
// one-step and cached forms, the bottom-up pass with global rules and
// session handlers, its log messages and the ownership of rules.
#include "qrx/simplification/TermNormalizer.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

using qrx::SymbolTag;
using qrx::Term_;
using qrx::TermManager;
using qrx::TermNormalizer;

// A rule given as a lambda; counts its calls and its destruction.
struct LambdaRule : TermNormalizer::norm_fun {
  using Fn = std::function<const Term_*(TermManager&, const Term_*)>; // null: does not apply
  // The tag picks the list the rule is kept in, and cls narrows an EQ rule to equalities over one
  // class of sorts. The int behind deleted must outlive the normaliser that owns the rule.
  LambdaRule(SymbolTag::tag tag, Fn fn, unsigned cls = 0, int* deleted = nullptr,
             std::string text = "rule")
      : tag_(tag), fn_(std::move(fn)), cls_(cls), deleted_(deleted), text_(std::move(text)) {}
  ~LambdaRule() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  SymbolTag::tag head_tag() const override { return tag_; }
  // A null from the lambda becomes false and leaves out as it was, while returning t itself still
  // counts as an answer, so a refusal and an unchanged result stay apart. The call is counted
  // before the lambda runs, so refusals count too.
  bool operator()(TermManager& m, const Term_* t, const Term_*& out) const override {
    ++calls;
    const Term_* r = fn_(m, t);
    if (r == nullptr) return false;
    out = r;
    return true;
  }
  std::string rule_text() const override { return text_; }
  unsigned sort_class() const override { return cls_; }

  SymbolTag::tag tag_; // head tag
  Fn fn_;              // the rewrite
  unsigned cls_;       // sort class
  int* deleted_;       // incremented by the destructor
  std::string text_;   // rule_text
  mutable int calls = 0;
};

// Unlike LambdaRule it cannot refuse: the answer is true whatever fn_ returns, so fn_ must return
// a term, its own argument for no change.
struct GlobalRule : TermNormalizer::global_norm_fun {
  GlobalRule(SymbolTag::tag tag, std::function<const Term_*(const Term_*)> fn)
      : tag_(tag), fn_(std::move(fn)) {}
  SymbolTag::tag head_tag() const override { return tag_; }
  bool operator()(TermManager&, const Term_* t, const Term_*& out) const override {
    out = fn_(t);
    return true;
  }
  std::string rule_text() const override { return "global"; }
  SymbolTag::tag tag_;
  std::function<const Term_*(const Term_*)> fn_;
};

struct Session : TermNormalizer::session_fun {
  Session(std::string name, std::string* trace) : name_(std::move(name)), trace_(trace) {}
  void begin_session() override { *trace_ += "begin " + name_ + ";"; }
  void end_session() override { *trace_ += "end " + name_ + ";"; }
  std::string name_;
  std::string* trace_;
};

struct NormalizerTest : qrx_test::TermManagerTest {
  TermNormalizer norm{tm};
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  const Term_* fx = tm.make_uninterpreted_function(f, {x});
  const Term_* fy = tm.make_uninterpreted_function(f, {y});

  // f(x) -> y: the one rewrite several tests use.
  LambdaRule* fx_to_y() {
    // Made with new because register_rule hands the rule to the normaliser, which deletes it; left
    // unregistered, it would leak.
    return new LambdaRule(SymbolTag::UNKNOWN,
                          [this](TermManager&, const Term_* t) { return t == fx ? y : nullptr; });
  }
};

TEST_F(NormalizerTest, ConstantsAreNeverRewrittenAtTheirOwnStep) {
  // This rule would turn whatever it is given into y, so x coming back with a call count of zero
  // shows that the rule was not even asked.
  auto* r = new LambdaRule(SymbolTag::UNKNOWN, [&](TermManager&, const Term_*) { return y; });
  norm.register_rule(r);
  EXPECT_EQ(norm.normalize(x), x);
  EXPECT_EQ(norm.norm_single(x), x);
  EXPECT_EQ(r->calls, 0);
  EXPECT_EQ(norm.normalize(fx), y); // an uninterpreted application is tried
}

TEST_F(NormalizerTest, FirstRuleAnsweringAnotherTermWins) {
  auto* same = new LambdaRule(SymbolTag::UNKNOWN, [](TermManager&, const Term_* t) { return t; });
  auto* refuses = new LambdaRule(SymbolTag::UNKNOWN, [](TermManager&, const Term_*) {
    return static_cast<const Term_*>(nullptr);
  });
  auto* wins = fx_to_y();
  auto* later = new LambdaRule(SymbolTag::UNKNOWN, [&](TermManager&, const Term_*) { return x; });
  for (auto* r : {same, refuses, wins, later})
    norm.register_rule(r);
  // Rules are tried in the order registered: same answers with the term unchanged, which does not
  // end the step, refuses answers false, and wins gives y and ends it, so later is not reached.
  EXPECT_EQ(norm.normalize(fx), y);
  EXPECT_EQ(same->calls, 1);
  EXPECT_EQ(refuses->calls, 1);
  EXPECT_EQ(later->calls, 0);
}

TEST_F(NormalizerTest, EqualityRulesAreChosenBySortClass) {
  const qrx::Type* U = tm.get_simple_type("U");
  const Term_* u1 = var("u1", U);
  const Term_* u2 = var("u2", U);
  const Term_* b1 = var("b1", tm.get_bv_type(8));
  const Term_* b2 = var("b2", tm.get_bv_type(8));
  const Term_* a1 = var("a1", tm.get_array_type(Int, Int));
  const Term_* a2 = var("a2", tm.get_array_type(Int, Int));
  const Term_* t = tm.get_true_term();
  // These four rules accept whatever equality reaches them, so the result true alone does not tell
  // which one ran; the normaliser below with a single class 2 rule shows that an integer equality,
  // class 1, does not reach it.
  for (unsigned cls = 0; cls < 4; ++cls)
    norm.register_rule(new LambdaRule(
        SymbolTag::EQ, [t](TermManager&, const Term_*) { return t; }, cls));
  const struct {
    const Term_* eq;
    unsigned cls;
  } cases[] = {{tm.make_equal(u1, u2), 0},
               {tm.make_equal(x, y), 1},
               {tm.make_equal(b1, b2), 2},
               {tm.make_equal(a1, a2), 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(TermNormalizer::sort_class_of(tm, c.eq), c.cls) << c.eq->to_str();
    EXPECT_EQ(norm.normalize(c.eq), t);
  }
  EXPECT_EQ(norm.rule_count(SymbolTag::EQ), 4u);
  for (unsigned cls = 0; cls < 4; ++cls)
    EXPECT_EQ(norm.equality_rule_count(cls), 1u);

  TermNormalizer only_bv(tm);
  auto* bv_rule = new LambdaRule(
      SymbolTag::EQ, [t](TermManager&, const Term_*) { return t; }, 2);
  only_bv.register_rule(bv_rule);
  EXPECT_EQ(only_bv.normalize(tm.make_equal(x, y)), tm.make_equal(x, y));
  EXPECT_EQ(bv_rule->calls, 0);
  EXPECT_EQ(only_bv.normalize(tm.make_equal(b1, b2)), t);
}

TEST_F(NormalizerTest, CacheRecordsChangesInSingleStepsAndIdentitiesInWholePasses) {
  // A miss returns the argument itself, so a lookup cannot tell an absent entry from a recorded
  // identity; a changed result, such as y for f(x) below, is what shows in the cache.
  EXPECT_EQ(norm.find_in_cache(fx), fx); // no entry
  norm.register_rule(fx_to_y());
  EXPECT_EQ(norm.norm_single(fy), fy);
  EXPECT_EQ(norm.find_in_cache(fy), fy);
  EXPECT_EQ(norm.norm_single(fx), y);
  EXPECT_EQ(norm.find_in_cache(fx), y);

  // A rule set rewriting g(f(x)) at two levels: f(x) -> y, then g(y) -> x.
  const qrx::Symbol* g = tm.make_symbol("g", tm.get_function_type({Int}, Int));
  const Term_* gfx = tm.make_uninterpreted_function(g, {fx});
  const Term_* gy = tm.make_uninterpreted_function(g, {y});
  auto* gy_to_x = new LambdaRule(
      SymbolTag::UNKNOWN, [&](TermManager&, const Term_* t) { return t == gy ? x : nullptr; });
  norm.register_rule(gy_to_x);
  // The pass works bottom-up: the argument f(x) becomes y, g is rebuilt over it as g(y), and the
  // second rule turns that into x. The result is then found under the original g(f(x)).
  EXPECT_EQ(norm(gfx), x);
  EXPECT_EQ(norm.find_in_cache(gfx), x);
  EXPECT_EQ(norm(fy), fy);
  const int calls = gy_to_x->calls;
  EXPECT_EQ(norm(gfx), x); // answered from the cache
  EXPECT_EQ(gy_to_x->calls, calls);
}

TEST_F(NormalizerTest, EmptyNormalizerRebuildsNothing) {
  const Term_* t = tm.make_plus(fx, tm.make_times(x, y));
  const std::uint64_t before = tm.get_bank()->size();
  EXPECT_EQ(norm(t), t);
  EXPECT_EQ(norm.norm_single(t), t);
  EXPECT_EQ(tm.get_bank()->size(), before);
}

TEST_F(NormalizerTest, GlobalRulesRunAtTheRootAndSessionsBracketEveryPass) {
  std::string trace;
  norm.register_session_handler(new Session("a", &trace));
  norm.register_session_handler(new Session("b", &trace));
  int global_calls = 0;
  // On a constant (arity 0) too; its answer counts even when unchanged.
  norm.register_global_rule(new GlobalRule(SymbolTag::UNKNOWN, [&](const Term_* t) {
    ++global_calls;
    return t == x ? fx : t;
  }));
  norm.register_rule(fx_to_y());
  // The global rule turns x into f(x), and the ordinary rule then turns that into y. The handlers
  // end in the reverse of their opening order, like nested brackets.
  EXPECT_EQ(norm(x), y);
  EXPECT_EQ(trace, "begin a;begin b;end b;end a;");
  EXPECT_EQ(norm(x), y);
  EXPECT_EQ(global_calls, 2);
  // A global rule of another head tag is not tried.
  EXPECT_EQ(norm(tm.make_leq(x, y)), tm.make_leq(x, y));
  // x also occurs below the root of this term, where the global rule would have raised the count
  // and put f(x) in its place, so the check also shows that subterms are left out.
  EXPECT_EQ(global_calls, 2);
  EXPECT_EQ(norm.normalize(x), x); // single steps ignore global rules
}

TEST_F(NormalizerTest, LogsRulesAndPassesInSectionNorm) {
  std::ostringstream out;
  qrx::Logger logger;
  logger.out = &out;
  logger.verbosity = 4;
  logger.enable_section("NORM");
  norm.set_logger(&logger);
  norm.register_rule(new LambdaRule(
      SymbolTag::UNKNOWN, [&](TermManager&, const Term_* t) { return t == fx ? y : nullptr; }, 0,
      nullptr, "f(x) -> y"));
  norm(fx);
  EXPECT_EQ(out.str(), "TermNormalizer - normalizing ...\n"
                       "TermNormalizer - normalizing with f(x) -> y\n"
                       "(f x) ===> y\n"
                       "TermNormalizer - done normalizing\n");
  // Emptied so that the last check sees just what is written at verbosity 2, too low for the rule
  // message although the section is still on.
  out.str("");
  logger.verbosity = 2;
  norm.normalize(fx);
  EXPECT_EQ(out.str(), "");
}

TEST_F(NormalizerTest, OwnsEveryRuleOnce) {
  int deleted = 0;
  {
    // The inner scope ends the normaliser's life before the count is read. An EQ rule is counted
    // both under its tag and under its sort class, yet two rules must give two deletions, not
    // three.
    TermNormalizer n(tm);
    n.register_rule(new LambdaRule(
        SymbolTag::EQ, [](TermManager&, const Term_*) { return nullptr; }, 2, &deleted));
    n.register_rule(new LambdaRule(
        SymbolTag::AND, [](TermManager&, const Term_*) { return nullptr; }, 0, &deleted));
    EXPECT_EQ(n.rule_list_count(), 2u);
  }
  EXPECT_EQ(deleted, 2);
}

TEST_F(NormalizerTest, DeepTermsAreWalkedWithoutRecursion) {
  // A stack frame for each level of a chain 200000 deep could exhaust the call stack. The PLUS
  // rule makes the normaliser non-empty but fits neither f nor x, so the answer must be t itself.
  const Term_* t = x;
  for (int i = 0; i < 200000; ++i)
    t = tm.make_uninterpreted_function(f, {t});
  norm.register_rule(new LambdaRule(SymbolTag::PLUS, [](TermManager&, const Term_*) {
    return static_cast<const Term_*>(nullptr);
  }));
  EXPECT_EQ(norm(t), t);
}

} // namespace
