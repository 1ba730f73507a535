// The free coder: which applications over unconstrained operands are
// replaced by proxies, chains of replacements, the restoration of
// definitions when an input reappears, and backtracking.
#include "qrx/preprocessing/FreeCoder.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

// Runs formulas through the coder in sessions and compares the results by pointer with terms built
// by hand. A constant is free until a session has seen it; an application over free operands may
// then give way to a proxy, whose definition is kept. When an input of that definition occurs in a
// later session, close_session hands the definition back as a constraint. The fixture's stack
// receives the rewrite steps where a test passes it to the coder, and must then be pushed and
// popped along with it.
struct FreeCoderTest : qrx_test::TermManagerTest {
  std::ostringstream log_text;
  qrx::Logger logger;
  qrx::RewriteStack stack;
  const qrx::Type* B8 = tm.get_bv_type(8);
  const Term_* x = var("x", B8);
  const Term_* y = var("y", B8);
  const Term_* z = var("z", B8); // constrained: asserted in an earlier session
  const Term_* w = var("w", B8);
  const Term_* p = var("p", Bool);
  const Term_* q = var("q", Bool);
  const Term_* r = var("r", Bool); // constrained
  const qrx::Symbol* P = tm.make_symbol("P", tm.get_function_type({B8}, Bool));

  FreeCoderTest() {
    logger.out = &log_text;
    logger.verbosity = 2;
    logger.enable_section("FREECODER");
  }
  const Term_* num(int n) { return tm.make_bv_number(n, 8); }
  // P has no meaning of its own and its applications stay as they are, so pred(t) puts a
  // bit-vector term into a formula without hiding whether t was replaced.
  const Term_* pred(const Term_* t) { return tm.make_uninterpreted_function(P, {t}); }
  // One session on f; restored receives what close_session gives.
  const Term_* session(qrx::FreeCoder& coder, const Term_* f, const Term_** restored = nullptr) {
    // The order matters: occurrences are gathered between opening and closing, and the restored
    // definitions are known at the close.
    coder.open_session();
    const Term_* g = coder(f);
    const Term_* out = nullptr;
    coder.close_session(out);
    if (restored != nullptr) *restored = out;
    return g;
  }
  // Rebuilds the proxy from its name, which holds the id of the replaced term. For a term with id
  // 17 it is ".free_17_". This works because the same name and type give the same constant again.
  const Term_* proxy_of(const Term_* t) {
    return tm.make_constant(
        tm.make_symbol(".free_" + std::to_string(t->get_id()) + "_", qrx::TermManager::type_of(t)));
  }
};

TEST_F(FreeCoderTest, WhichApplicationsAreReplaced) {
  const Term_* i = var("i", Int);
  const Term_* j = var("j", Int);
  const qrx::Type* A = tm.get_array_type(B8, B8);
  const Term_* a = var("a", A);
  // Another name for z, so a row using k still speaks of the constrained constant.
  const Term_* k = z;
  const Term_* max = num(255);
  // As signed bytes 128 is -128, the least value, and 127 the greatest. A comparison with an end
  // of the range can be constant: x <u 0 is false and x <=u 255 true for each x. Seen from the
  // other side it stays open: x <=u 0 holds for 0 and fails for 1.
  const Term_* min_signed = num(128);
  const Term_* max_signed = num(127);
  const Term_* zero = num(0);
  struct Case {
    const char* what;
    std::function<const Term_*()> make;
    bool replaced;
    // Set for the array reads that are replaced otherwise: with model generation on they must
    // stay.
    bool model_generation = false;
  };
  // When a row is coded, x, y, p and q are still free, z and r are not. In the replaced rows the
  // free operands alone can give the application any value: x + z reaches each byte by choice of
  // x, and x * 3 does because 3 is odd and so invertible modulo 256. x * 2 and x + x give even
  // numbers alone, so they stay. Fresh operands are not enough for each operator: i = j over
  // integers, p <-> q and urem(x, y) stay too.
  const Case cases[] = {
      {"x + y", [&] { return tm.make_bv_add(x, y); }, true},
      {"x + z", [&] { return tm.make_bv_add(x, z); }, true},
      {"x + x", [&] { return tm.make_bv_add(x, x); }, false},
      {"x & x", [&] { return tm.make_bv_and(x, x); }, true},
      {"x ^ x", [&] { return tm.make_bv_xor(x, x); }, false},
      {"x * 3", [&] { return tm.make_bv_mul(x, num(3)); }, true},
      {"3 * x", [&] { return tm.make_bv_mul(num(3), x); }, true},
      {"x * 2", [&] { return tm.make_bv_mul(x, num(2)); }, false},
      {"x * y", [&] { return tm.make_bv_mul(x, y); }, true},
      {"x * z", [&] { return tm.make_bv_mul(x, z); }, false},
      {"x * x", [&] { return tm.make_bv_mul(x, x); }, false},
      {"x <u 5", [&] { return tm.make_bv_ult(x, num(5)); }, true},
      {"x <u y", [&] { return tm.make_bv_ult(x, y); }, true},
      {"x <u z", [&] { return tm.make_bv_ult(x, z); }, false},
      {"x <u x", [&] { return tm.make_bv_ult(x, x); }, false},
      {"x <=u x", [&] { return tm.make_bv_ule(x, x); }, false},
      {"x <u 0", [&] { return tm.make_bv_ult(x, zero); }, false},
      {"max <u x", [&] { return tm.make_bv_ult(max, x); }, false},
      {"x <=u max", [&] { return tm.make_bv_ule(x, max); }, false},
      {"0 <=u x", [&] { return tm.make_bv_ule(zero, x); }, false},
      {"x <=u 0", [&] { return tm.make_bv_ule(x, zero); }, true},
      {"max <=u x", [&] { return tm.make_bv_ule(max, x); }, true},
      {"x <s min", [&] { return tm.make_bv_slt(x, min_signed); }, false},
      {"max <s x", [&] { return tm.make_bv_slt(max_signed, x); }, false},
      {"x <=s max", [&] { return tm.make_bv_sle(x, max_signed); }, false},
      {"min <=s x", [&] { return tm.make_bv_sle(min_signed, x); }, false},
      {"x <s 0", [&] { return tm.make_bv_slt(x, zero); }, true},
      {"x <=s min", [&] { return tm.make_bv_sle(x, min_signed); }, true},
      {"x = y", [&] { return tm.make_equal(x, y); }, true},
      {"x = z", [&] { return tm.make_equal(x, z); }, true},
      {"x = x", [&] { return tm.make_equal(x, x); }, false},
      {"i = j", [&] { return tm.make_equal(i, j); }, false},
      {"p <-> q", [&] { return tm.make_iff(p, q); }, false},
      {"p and q", [&] { return tm.make_and(p, q); }, true},
      {"p and r", [&] { return tm.make_and(p, r); }, false},
      {"not p", [&] { return tm.make_not(p); }, true},
      {"ite(p, x, z)", [&] { return tm.make_term_ite(p, x, z); }, true},
      {"ite(p, z, k)", [&] { return tm.make_term_ite(p, z, tm.make_bv_not(k)); }, false},
      {"read(a, z)", [&] { return tm.make_array_read(a, z); }, true},
      {"read(write(a, x, z), z)",
       [&] { return tm.make_array_read(tm.make_array_write(a, x, z), k); }, true},
      {"read(write(a, z, x), z)",
       [&] { return tm.make_array_read(tm.make_array_write(a, z, x), k); }, false},
      {"read(a, z), models", [&] { return tm.make_array_read(a, z); }, false, true},
      {"read(write(a, x, z), z), models",
       [&] { return tm.make_array_read(tm.make_array_write(a, x, z), k); }, false, true},
      {"urem(x, y)", [&] { return tm.make_bv_urem(x, y); }, false},
      {"zext(x)", [&] { return tm.make_bv_extract(7, 0, tm.make_bv_zero_extend(2, x)); }, false},
      {"sext(x)", [&] { return tm.make_bv_extract(7, 0, tm.make_bv_sign_extend(2, x)); }, false},
      {"P(x) <-> r", [&] { return tm.make_iff(pred(x), r); }, false},
  };
  for (const Case& c : cases) {
    // A new coder for each row, since a used one would count x and y as seen.
    qrx::FreeCoder coder(tm, nullptr, c.model_generation);
    // This session is what makes z and r constrained.
    session(coder, tm.make_and(pred(z), r));
    const Term_* t = c.make();
    const bool boolean = qrx::TermManager::type_of(t) == Bool;
    // The wrapper must not be replaced itself. A disjunction needs both operands free, and pred(z)
    // is not, so a changed result comes from t.
    const Term_* f = boolean ? tm.make_or(t, pred(z)) : pred(t);
    const Term_* g = session(coder, f);
    EXPECT_EQ(g != f, c.replaced) << c.what << ": " << g->to_str();
  }
}

TEST_F(FreeCoderTest, ChainsClimbAndStepsArePushed) {
  qrx::FreeCoder coder(tm, &stack);
  coder.set_logger(&logger);
  // Being free is recorded when a session uses the constant, so before the first one the answer is
  // false.
  EXPECT_FALSE(coder.is_proxy_for_unconstrained_term(x));
  const Term_* sum = tm.make_bv_add(x, y);
  const Term_* neg = tm.make_bv_neg(sum);
  // The sum is replaced first; its proxy is then a free operand of the negation, which is replaced
  // in turn.
  const Term_* g = session(coder, pred(neg));
  const Term_* ps = proxy_of(sum);
  const Term_* pn = proxy_of(neg);
  EXPECT_EQ(g, pred(pn));
  // The definition speaks of the inner proxy and not of the sum, so the two definitions form a
  // chain.
  EXPECT_EQ(coder.get_definition(pn), tm.make_bv_neg(ps));
  EXPECT_EQ(coder.get_definition(ps), sum);
  EXPECT_TRUE(coder.is_proxy_for_unconstrained_term(x));
  EXPECT_TRUE(coder.is_proxy_for_unconstrained_term(pn));
  std::vector<const Term_*> steps;
  for (const qrx::RewriteStep* s : stack) {
    steps.push_back(s->get_term());
    EXPECT_TRUE(s->is_free_input());
    EXPECT_TRUE(s->is_active());
  }
  // Oldest first, the inner proxy comes before the outer one, so a definition refers to proxies of
  // earlier steps.
  EXPECT_EQ(steps, (std::vector<const Term_*>{ps, pn}));
  EXPECT_NE(log_text.str().find("FREECODER - x is a free child responsible for this .."),
            std::string::npos)
      << log_text.str();

  // A lone constant comes back as it is, and is constrained from then on:
  // not p and q must not become a free proxy after p was asserted.
  qrx::FreeCoder lone(tm, nullptr);
  EXPECT_EQ(session(lone, p), p);
  const Term_* contradiction = tm.make_and(tm.make_not(p), q);
  // p and (not p and q) has no model; a free proxy for the second part would give it one.
  EXPECT_EQ(session(lone, contradiction), contradiction);
}

TEST_F(FreeCoderTest, ReappearingInputRestoresTheDefinitions) {
  qrx::FreeCoder coder(tm, &stack);
  coder.set_logger(&logger);
  const Term_* sum = tm.make_bv_add(x, y);
  const Term_* ps = proxy_of(sum);
  const Term_* restored = nullptr;
  // z occurs in both conjuncts and is therefore not free, so the comparisons stay and the sum
  // alone is replaced.
  const Term_* first = tm.make_and(tm.make_bv_ult(sum, z), tm.make_bv_ult(z, w));
  EXPECT_EQ(session(coder, first, &restored),
            tm.make_and(tm.make_bv_ult(ps, z), tm.make_bv_ult(z, w)));
  EXPECT_EQ(restored, tm.get_true_term());
  const Term_* second = tm.make_equal(x, num(0));
  EXPECT_EQ(session(coder, second, &restored), second);
  // The result is a conjunction that starts from true, and make_and keeps that true. Without the
  // equation, later assertions could fix x and y while the proxy still took a value other than x +
  // y.
  EXPECT_EQ(restored, tm.make_and(tm.get_true_term(), tm.make_equal(sum, ps)));
  EXPECT_NE(log_text.str().find("restoring the constraint for " + ps->to_str()), std::string::npos);
  // Restoring leaves the steps on the stack and marks them inactive.
  for (const qrx::RewriteStep* s : stack)
    EXPECT_FALSE(s->is_active()) << s->get_term()->to_str();
  EXPECT_EQ(session(coder, tm.make_equal(x, num(1)), &restored), tm.make_equal(x, num(1)));
  EXPECT_EQ(restored, tm.get_true_term()) << "x was restored already";

  // A Boolean proxy comes back as an equivalence.
  qrx::FreeCoder bools(tm, nullptr);
  const Term_* both = tm.make_and(p, q);
  // Makes r constrained, so that in the next session "both or r" stays and p and q alone is
  // replaced.
  session(bools, tm.make_iff(r, pred(z)));
  session(bools, tm.make_or(both, r));
  session(bools, tm.make_not(p), &restored);
  EXPECT_EQ(restored, tm.make_and(tm.get_true_term(), tm.make_iff(both, proxy_of(both))));
}

// Top-level propagation may take a constant out of the formula into a
// definition: the formula as asserted is what counts as its occurrence.
TEST_F(FreeCoderTest, AnInputOnlyTheAssertedFormulaHoldsRestoresTheDefinitions) {
  qrx::FreeCoder coder(tm, &stack);
  const Term_* sum = tm.make_bv_add(x, y);
  const Term_* ps = proxy_of(sum);
  session(coder, tm.make_and(tm.make_bv_ult(sum, z), tm.make_bv_ult(z, w)));
  // x = v, eliminated: the coder is given what is left of it.
  const Term_* v = var("v", B8);
  // Has not occurred anywhere, so whether "v and u" can be replaced below depends on v alone.
  const Term_* u = var("u", B8);
  coder.open_session();
  // Comes after the session is opened and before the coder runs. The coder itself gets only true,
  // so this call is its one way to learn that x and v occurred.
  coder.note_occurrence(tm.make_equal(v, x));
  EXPECT_EQ(coder(tm.get_true_term()), tm.get_true_term());
  const Term_* restored = nullptr;
  coder.close_session(restored);
  EXPECT_EQ(restored, tm.make_and(tm.get_true_term(), tm.make_equal(sum, ps)));
  // v occurred too: it frees nothing later (an and needs both operands).
  const Term_* later = pred(tm.make_bv_and(v, u));
  EXPECT_EQ(session(coder, later), later);
}

TEST_F(FreeCoderTest, PushAssertPopLeavesTheCoderAsItWas) {
  qrx::FreeCoder coder(tm, &stack);
  coder.set_logger(&logger);
  session(coder, tm.make_and(tm.make_bv_ult(tm.make_bv_add(x, y), z), tm.make_bv_ult(z, w)));
  // The dump is the coder's state as text, which lets one comparison cover the whole of it.
  const std::string before = coder.dump();
  stack.push_backtrack_point();
  // Stack and coder keep separate marks, so each push and pop is made on both.
  coder.push_backtrack_point();
  const Term_* v = var("v", B8);
  const Term_* u = var("u", B8);
  // Changes the state in two ways: v + u and its negation get proxies, and x, an input of the base
  // level's proxy, reappears. The pop has to undo both.
  session(coder, tm.make_and(pred(tm.make_bv_neg(tm.make_bv_add(v, u))), tm.make_equal(x, w)));
  // Shows that the dump reflects such changes; otherwise the equality after the pop would prove
  // nothing.
  EXPECT_NE(coder.dump(), before);
  stack.pop_backtrack_point();
  coder.pop_backtrack_point();
  EXPECT_EQ(coder.dump(), before);
  EXPECT_NE(log_text.str().find("will be considered a fresh var again .."), std::string::npos);
  // v and u are fresh again: the same formula is coded the same way.
  const Term_* again = pred(tm.make_bv_neg(tm.make_bv_add(v, u)));
  // Had v and u stayed constrained after the pop, the formula would come back unchanged. The
  // proxies have the same names as before, because these depend on the term ids.
  EXPECT_EQ(session(coder, again), pred(proxy_of(tm.make_bv_neg(tm.make_bv_add(v, u)))));
}

} // namespace
