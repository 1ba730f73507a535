// The arithmetic, pseudo-Boolean and global preprocessing rules: exact
// results case by case on plain inputs, and meaning kept under evaluation.
#include "qrx/simplification/ArithNormalization.h"
#include "qrx/simplification/PreprocessingNormalizations.h"
#include "qrx/simplification/rule_cases.h"
#include "qrx/simplification/simplifier_env.h"
#include "qrx/simplification/term_eval.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

#include <unistd.h>

namespace {

using qrx::Term_;
namespace norm = qrx::norm;

// Applies single rewrite rules to terms built without simplification, then runs whole normalisers.
// Results are checked either against one exact expected term or by evaluating input and output
// under the same random values. The product rules chain and distribute work on one
// reference-counted state, and the fixture holds a reference of its own to it. Plain inputs come
// from times, plus, eq and leq, while expected terms mostly come from the term manager's makers.
struct ArithNormTest : qrx_test::SimplifiedTermTest {
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* z = var("z", Int);
  const Term_* w = var("w", Int);
  const Term_* p = var("p", Bool);
  const Term_* q = var("q", Bool);
  const Term_* r = var("r", Bool);
  // Must stay declared ahead of chain and distribute: members are initialised in declaration
  // order, and both take this pointer.
  norm::MultChainState* state = new norm::MultChainState;
  norm::RewriteRule_mult_chain_EQ chain{state};
  norm::RewriteRule_mult_distributivity distribute{state};
  norm::RewriteRule_pb_ite_sum pb;
  norm::GlobalRewriteRule_contradiction_and contradiction;
  norm::GlobalRewriteRule_leq_geq_eq leq_geq;
  qrx_test::TermEval eval{tm};

  // Gives up the reference that came with new. This body runs before chain and distribute are
  // destroyed, so the state has to live on through their references until then.
  ~ArithNormTest() override { state->unref(); }

  // Names the symbol directly, which keeps the grouping and argument order as written;
  // tm.make_times would sort the factors and move a numeral to the front.
  const Term_* times(const Term_* a, const Term_* b) { return plain("*_int", {a, b}); }
  const Term_* plus(const Term_* a, const Term_* b) { return plain("+_int", {a, b}); }
  const Term_* eq(const Term_* a, const Term_* b) { return plain("=_int", {a, b}); }
  const Term_* leq(const Term_* a, const Term_* b) { return plain("<=_int", {a, b}); }
  // A sum of these terms counts how many of its conditions are true, which is the form the
  // pseudo-Boolean rule reads.
  const Term_* one_if(const Term_* c) { return tm.make_term_ite(c, num(1), num(0)); }

  void expect(const std::vector<qrx_test::RuleCase>& cases) {
    qrx_test::expect_rule_cases(tm, cases);
  }

  // Gives every constant of vars a random value in [-3, 3] or {0, 1}.
  void assign(std::mt19937& rng, const std::vector<const Term_*>& vars) {
    for (const Term_* v : vars) {
      const bool boolean = qrx::TermManager::type_of(v) == Bool;
      // The cast to long comes before the subtraction because rng() is unsigned: a remainder of 1
      // must give -2, not wrap around to a huge number.
      eval.values[v] =
          qrx::QNumber(boolean ? static_cast<long>(rng() % 2) : static_cast<long>(rng() % 7) - 3);
    }
  }
};

TEST_F(ArithNormTest, ProductsTakeOneCanonicalShape) {
  const Term_* xy = tm.make_times(x, y);
  // The rule answers whether it applied and writes its result through the third argument, so after
  // a success xy holds the rewritten equation and no longer the product. That equation is the
  // reference for the first case below, where the same factors come in another order and grouping.
  const Term_* xyz = chain(tm, eq(times(x, times(y, z)), w), xy) ? xy : nullptr;
  // A null expectation in the table means that the rule must not apply, so a null here would turn
  // the first case into its opposite.
  ASSERT_NE(xyz, nullptr);
  // Equal factors are expected side by side: (x·x)·x becomes x·(x·x), and (x·y)·(x·y) becomes
  // (x·x)·(y·y). Numerals are multiplied together in front, so 2·(3·x) becomes 6·x.
  const Term_* xx = tm.make_times(x, x);
  const Term_* yy = tm.make_times(y, y);
  expect({
      {"(z·x)·y like x·(y·z)", chain, eq(times(times(z, x), y), w), xyz},
      {"x·(2·y)", chain, eq(times(x, times(num(2), y)), w),
       tm.make_equal(tm.make_times(num(2), tm.make_times(x, y)), w)},
      {"2·(3·x)", chain, eq(times(num(2), times(num(3), x)), w),
       tm.make_equal(tm.make_times(num(6), x), w)},
      {"2·x is scaled, not a root", chain, eq(times(num(2), x), w), nullptr},
      {"(x·x)·x", chain, eq(times(times(x, x), x), w), tm.make_equal(tm.make_times(x, xx), w)},
      {"(x·y)·(x·y)", chain, eq(times(times(x, y), times(x, y)), w),
       tm.make_equal(tm.make_times(xx, yy), w)},
      {"no product", chain, eq(plus(x, y), w), nullptr},
  });
}

TEST_F(ArithNormTest, DistributionKeepsMeaningWithinItsCap) {
  std::vector<const Term_*> vars{x, y, z, w};
  std::vector<const Term_*> many;
  const Term_* wide = nullptr;
  for (int i = 0; i < 17; ++i) {
    many.push_back(var(("v" + std::to_string(i)).c_str(), Int));
    // Nests to the left, as ((v0 + v1) + v2) and so on, which is why child 0 of the finished sum
    // is the sum without v16.
    wide = wide == nullptr ? many.back() : plus(wide, many.back());
  }
  const Term_* sixteen = wide->get_child(0); // the sum of the first 16
  // The last entry multiplies out to 16 x 16 = 256 products and must still be distributed, while
  // 17 x 17 = 289 is refused below; together they pin the cap between the two.
  const std::vector<const Term_*> products{
      times(plus(x, y), plus(z, w)), times(plus(x, y), plus(x, y)), times(plus(x, num(2)), z),
      times(num(3), plus(times(x, y), times(num(2), w))), times(sixteen, sixteen)};
  std::mt19937 rng(7);
  for (const Term_* in : products) {
    const Term_* out = nullptr;
    // Has to stop the test on failure, since out would stay null and is dereferenced next.
    ASSERT_TRUE(distribute(tm, in, out)) << in->to_str();
    EXPECT_NE(tm.get_tag(out->get_symbol()), qrx::SymbolTag::TIMES) << out->to_str();
    for (int round = 0; round < 20; ++round) {
      assign(rng, vars);
      // The last product uses the v constants and the others use x to w, so both lists need values
      // before eval.
      assign(rng, many);
      ASSERT_EQ(eval(in), eval(out)) << in->to_str() << " became " << out->to_str();
    }
  }
  const Term_* out = nullptr;
  EXPECT_FALSE(distribute(tm, times(x, y), out)) << "no sum factor";
  EXPECT_FALSE(distribute(tm, times(wide, wide), out)) << "17 x 17 products are over the cap";
  // Neither refused call may write to its result argument.
  EXPECT_EQ(out, nullptr);
}

TEST_F(ArithNormTest, PseudoBooleanBounds) {
  const Term_* sum3 = plus(plus(one_if(p), one_if(q)), one_if(r));
  const Term_* sum2 = plus(one_if(p), one_if(q));
  // Says that no condition holds, with the last condition of the sum first. Results are compared
  // as exact terms, so this order matters and not just the meaning.
  const Term_* none =
      tm.make_and(tm.make_and(tm.make_and(T, tm.make_not(r)), tm.make_not(q)), tm.make_not(p));
  // A bound at or above the number of summands gives true and a negative one gives false. The case
  // 2 <= p + q is the negation of p + q <= 1, which itself means not (q and p), hence the double
  // negation. A numeral summand or a bound that is no numeral makes the rule decline.
  expect({
      {"sum <= 0", pb, leq(sum3, num(0)), none},
      {"sum <= 3", pb, leq(sum3, num(3)), T},
      {"sum <= 7", pb, leq(sum3, num(7)), T},
      {"sum <= -1", pb, leq(sum3, num(-1)), F},
      {"2 <= two-term sum", pb, leq(num(2), sum2), tm.make_not(tm.make_not(tm.make_and(q, p)))},
      {"0 <= sum", pb, leq(num(0), sum2), T},
      {"a numeral leaf", pb, leq(plus(one_if(p), num(1)), num(1)), nullptr},
      {"no numeral bound", pb, leq(sum2, x), nullptr},
  });
}

TEST_F(ArithNormTest, CardinalityConstraintsCountTrueConditions) {
  std::vector<const Term_*> conds;
  const Term_* sum = nullptr;
  // The sum grows by one condition per round and is tried with bounds from -1 to n + 1, so the
  // trivial bounds on both ends are covered too. For n = 7 that makes 10 bounds with 128
  // assignments each.
  for (int n = 1; n <= 7; ++n) {
    conds.push_back(var(("c" + std::to_string(n)).c_str(), Bool));
    sum = sum == nullptr ? one_if(conds.back()) : plus(sum, one_if(conds.back()));
    for (int k = -1; k <= n + 1; ++k) {
      const Term_* at_most = nullptr;
      const Term_* at_least = nullptr;
      // Both calls must succeed before the loop below, which evaluates the terms they write.
      ASSERT_TRUE(pb(tm, leq(sum, num(k)), at_most));
      ASSERT_TRUE(pb(tm, leq(num(k), sum), at_least));
      for (unsigned bits = 0; bits < (1U << n); ++bits) {
        int count = 0;
        for (int i = 0; i < n; ++i) {
          // Bit i of bits is the value of conds[i]: with n = 3, bits = 5 makes conditions 0 and 2
          // true and count 2.
          const bool on = (bits >> i) & 1U;
          eval.values[conds[i]] = qrx::QNumber(on ? 1 : 0);
          count += on ? 1 : 0;
        }
        // A false formula evaluates to 0, so is_zero must equal the negated comparison. With count
        // 2 and k 1, at_most must be zero and at_least must not.
        ASSERT_EQ(eval(at_most).is_zero(), !(count <= k)) << "n " << n << " k " << k;
        ASSERT_EQ(eval(at_least).is_zero(), !(k <= count)) << "n " << n << " k " << k;
      }
    }
  }
}

TEST_F(ArithNormTest, GlobalConjunctionRules) {
  const Term_* xy = leq(x, y);
  const Term_* z5 = leq(z, num(5));
  // The two opposite inequalities sit in an inner conjunction beside z <= 5, so the rule has to
  // find the pair below the top level, merge it into x = y and keep the rest.
  const Term_* both = plain("and", {plain("and", {xy, leq(y, x)}), z5});
  expect({
      {"p and (q and not p)", contradiction,
       plain("and", {p, plain("and", {q, plain("not", {p})})}), F},
      {"(p and q) and not (p and q): the negation met first", contradiction,
       plain("and", {plain("and", {p, q}), plain("not", {plain("and", {p, q})})}), F},
      {"not (p and q) and (p and q)", contradiction,
       plain("and", {plain("not", {plain("and", {p, q})}), plain("and", {p, q})}), F},
      {"p and not q", contradiction, plain("and", {p, plain("not", {q})}), nullptr},
      {"x <= y and y <= x and z <= 5", leq_geq, both, plain("and", {tm.make_equal(x, y), z5})},
      {"a repeated inequality", leq_geq, plain("and", {xy, plain("and", {xy, z5})}), nullptr},
  });
}

TEST_F(ArithNormTest, SharedStateIsFreedWithItsLastHolder) {
  auto* shared = new norm::MultChainState;
  {
    qrx::TermNormalizer normaliser(tm);
    normaliser.register_rule(new norm::RewriteRule_mult_chain_EQ(shared));
    normaliser.register_session_handler(new norm::MultChain_session_handler(shared));
    normaliser.register_rule(new norm::RewriteRule_mult_distributivity(shared));
    // Gives up the creator's reference once the two rules and the session handler hold the state.
    // Done before they are registered, it would free the state under them.
    shared->unref();
    const Term_* in = eq(times(plus(x, y), plus(z, w)), times(z, times(y, x)));
    const Term_* out = normaliser(in);
    EXPECT_NE(out, in);
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
      assign(rng, {x, y, z, w});
      EXPECT_EQ(eval(in), eval(out)) << out->to_str();
    }
    // Reading shared after the unref is valid because the normaliser is still in scope and keeps
    // the state alive, so this check must stay inside the block.
    EXPECT_EQ(shared->products.size(), 0U) << "emptied at the end of the run";
  }
  // The record went with the normaliser (a leak or a double free shows in
  // the WARDEX_SANITIZE build).
}

// The whole preprocessing normaliser of the default groups on a table of
// random arithmetic terms and atoms, with term simplification on and off:
// it ends, and every result has the value of its input.
TEST_F(ArithNormTest, DefaultNormaliserEndsAndKeepsMeaning) {
  std::mt19937 rng(80);
  // Matters for make_term_ite in gen, which would otherwise simplify its result; the sums,
  // products and atoms are built plain anyway.
  tm.set_simplification(false);
  const std::vector<const Term_*> ints{x, y, z};
  // A std::function and not auto, because the lambda has to call itself by name.
  std::function<const Term_*(int)> gen = [&](int depth) -> const Term_* {
    if (depth == 0 || rng() % 4 == 0)
      return rng() % 3 == 0 ? num(static_cast<long>(rng() % 7) - 3) : ints[rng() % ints.size()];
    switch (rng() % 5) {
    case 0:
    case 1:
      return plus(gen(depth - 1), gen(depth - 1));
    case 2:
      return times(num(static_cast<long>(rng() % 5) - 2), gen(depth - 1));
    case 3:
      return times(gen(depth - 1), gen(depth - 1));
    default:
      return tm.make_term_ite(leq(gen(depth - 1), gen(depth - 1)), gen(depth - 1), gen(depth - 1));
    }
  };
  // A product of a term and a sum of numerals first, bare and in atoms.
  std::vector<const Term_*> table{times(x, plus(num(4), num(3))),
                                  eq(times(x, plus(num(4), num(3))), y),
                                  leq(times(plus(num(1), num(2)), plus(x, num(-1))), z)};
  for (int i = 0; i < 60; ++i) {
    const Term_* a = gen(3);
    const Term_* b = gen(3);
    // Cycles through a bare term, an equality and an inequality, 20 of each, after the three fixed
    // entries.
    table.push_back(i % 3 == 0 ? a : i % 3 == 1 ? eq(a, b) : leq(a, b));
  }
  for (bool simplification : {false, true}) {
    const std::string what = simplification ? "simplification on" : "simplification off";
    // Each call uses a new normaliser and stack, so nothing carries over between the run in the
    // child and the one in the parent. It leaves simplification off when it returns.
    auto normalise_all = [&] {
      tm.set_simplification(simplification);
      qrx::Configuration config;
      // Declared before the normaliser, whose registration gets its address, so that it is
      // destroyed after it.
      qrx::RewriteStack stack;
      qrx::TermNormalizer normaliser(tm);
      qrx::register_preprocessing_normalizations(config, normaliser, &stack);
      std::vector<const Term_*> out;
      for (const Term_* t : table)
        out.push_back(normaliser(t));
      tm.set_simplification(false);
      return out;
    };
    // A normaliser that never ends would hold the test and fill the memory:
    // it first runs in a child that a timer stops.
    ASSERT_EXIT(
        {
          alarm(20);
          normalise_all();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << what << ": the normaliser does not end";
    // Reached when the child has finished in time: an expired alarm ends the child by a signal,
    // which is not exit code 0. The child's results are lost with its process, so the work is done
    // again here.
    const std::vector<const Term_*> out = normalise_all();
    for (std::size_t i = 0; i < table.size(); ++i)
      for (int round = 0; round < 10; ++round) {
        assign(rng, ints);
        ASSERT_EQ(eval(table[i]), eval(out[i]))
            << what << ": " << table[i]->to_str() << " became " << out[i]->to_str();
      }
  }
}

} // namespace

namespace {

// A chain of 10^5 nested if-then-else terms with a product in every
// branch is normalised in one pass that visits each level once (the chain
// rule used to search the whole subterm again at every level, quadratic in
// the depth), without recursion; every level ends as when it is normalised
// alone.
TEST_F(ArithNormTest, LongIteChainIsNormalisedLevelByLevel) {
  constexpr int n = 100000;
  tm.set_simplification(false);
  // The product (y + i)·x has a sum as factor and differs from level to level, so each branch
  // needs a rewrite of its own.
  auto branch = [&](int i) { return times(plus(y, num(i)), x); };
  // The rest of the chain goes into the else branch, child 2, which is the child that the loop at
  // the end follows.
  auto level = [&](int i, const Term_* rest) {
    return tm.make_term_ite(leq(num(i), z), branch(i), rest);
  };
  // Hides the fixture's rule of the same name. The chain is built from the inside out: x is
  // innermost and level n - 1 ends up on top.
  const Term_* chain = x;
  for (int i = 0; i < n; ++i)
    chain = level(i, chain);
  auto normaliser = [&](qrx::RewriteStack& stack) {
    auto norm = std::make_unique<qrx::TermNormalizer>(tm);
    qrx::register_preprocessing_normalizations(qrx::Configuration(), *norm, &stack);
    return norm;
  };
  qrx::RewriteStack stack;
  const Term_* out = (*normaliser(stack))(eq(chain, w));
  ASSERT_EQ(out->get_arity(), 2u);
  // The arguments of the equality may have been reordered, so w is looked for on both sides.
  const Term_* at = out->get_child(0) == w ? out->get_child(1) : out->get_child(0);
  // Counts down from n - 1 to 0, because the outermost level was added last.
  for (int i = n; i-- > 0;) {
    ASSERT_EQ(at->get_arity(), 3u) << "level " << i;
    // Normalising a level alone takes a normaliser of its own, so 20 of the 100000 levels are
    // sampled; the others are checked for their shape.
    if (i % 5000 == 0) {
      const Term_* alone = (*normaliser(stack))(eq(level(i, x), w));
      const Term_* ite = alone->get_child(0) == w ? alone->get_child(1) : alone->get_child(0);
      EXPECT_EQ(at->get_child(1), ite->get_child(1)) << "level " << i;
    }
    at = at->get_child(2);
  }
  // Arriving at x after exactly n steps shows that no level was dropped or added.
  EXPECT_EQ(at, x);
}

} // namespace
