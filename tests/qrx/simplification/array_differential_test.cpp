// Differential test of the array simplifications: random terms over arrays
// with an infinite (Int) and a finite (2-bit) index sort, with constant
// arrays, writes, reads and equalities, are made plain and then rebuilt with
// the standard simplifier switched on; both are evaluated under random
// assignments, arrays as finite maps with a default element.
#include "qrx/simplification/simplifier_env.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using qrx::QNumber;
using qrx::SymbolTag;
using qrx::Term_;

// A value: a number (Booleans as 0 and 1), or an array.
struct Val {
  QNumber n;                          // the number
  bool array = false;                 // the value is an array
  QNumber fallback;                   // the array's element outside entries
  std::map<QNumber, QNumber> entries; // index -> element, none equal to fallback
};

// Generates terms over two array sorts and evaluates them with its own small interpreter, in which
// an array is a default element plus a finite map of exceptions. The generators draw indices and
// elements from a few small values, so that writes and reads often meet at the same index. Writes
// to a Val go through put, which keeps entries free of the fallback, and equal depends on that.
struct ArrayDifferentialTest : qrx_test::SimplifiedTermTest {
  std::mt19937 rng{424242};
  const qrx::Type* bv2 = tm.get_bv_type(2);
  const qrx::Type* A1 = tm.get_array_type(Int, Int); // infinite index sort
  const qrx::Type* A2 = tm.get_array_type(bv2, Int); // four indices
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* u = var("u", bv2);
  const Term_* a1 = var("a1", A1);
  const Term_* a2 = var("a2", A2);
  qrx::hsh::HashMap<const Term_*, Val> values;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // The terms x and x + 1 can never be equal, while x and a numeral may or may not be, so both
  // decided and undecided index comparisons come up.
  const Term_* gen_index(bool finite) {
    if (finite) return pick(3) == 0 ? u : tm.make_bv_number(pick(4), 2);
    switch (pick(4)) {
    case 0:
      return x;
    case 1:
      return tm.make_plus(x, num(1));
    default:
      return num(pick(3));
    }
  }
  const Term_* gen_elem(int depth) {
    if (depth > 0 && pick(3) == 0) {
      const bool finite = pick(2) == 0;
      return tm.make_array_read(gen_array(finite, depth - 1), gen_index(finite));
    }
    return pick(3) == 0 ? y : num(pick(3));
  }
  const Term_* gen_array(bool finite, int depth) {
    if (depth == 0 || pick(4) == 0) {
      if (pick(2) == 0) return finite ? a2 : a1;
      // An element of depth 0 is y or a numeral, so a constant array never contains a read.
      return tm.make_array_const(finite ? A2 : A1, gen_elem(0));
    }
    return tm.make_array_write(gen_array(finite, depth - 1), gen_index(finite),
                               gen_elem(depth - 1));
  }
  const Term_* gen_bool(int depth) {
    // At depth 0 this gives 3 or 4, both of which fall to the default case, so the recursion ends
    // in an array equality.
    switch (depth == 0 ? 3 + pick(2) : pick(5)) {
    case 0:
      return tm.make_and(gen_bool(depth - 1), gen_bool(depth - 1));
    case 1:
      return tm.make_not(gen_bool(depth - 1));
    case 2:
      return tm.make_equal(gen_elem(depth), gen_elem(depth));
    default: {
      const bool finite = pick(2) == 0;
      // One level deeper than the formula, so that even a formula of depth 0 can compare arrays
      // with a write in them.
      return tm.make_equal(gen_array(finite, depth + 1), gen_array(finite, depth + 1));
    }
    }
  }

  static QNumber at(const Val& a, const QNumber& i) {
    auto it = a.entries.find(i);
    return it == a.entries.end() ? a.fallback : it->second;
  }
  // Drops an entry equal to the fallback, so that one function over an infinite index sort has one
  // form. With fallback 0, storing 0 at index 1 must leave the same map as storing nothing.
  static void put(Val& a, const QNumber& i, const QNumber& e) {
    if (e == a.fallback)
      a.entries.erase(i);
    else
      a.entries[i] = e;
  }

  Val eval(const Term_* t) {
    Val v;
    if (t == T || t == F) {
      v.n = QNumber(t == T ? 1 : 0);
      return v;
    }
    if (t->get_arity() == 0) {
      // A successful test also writes the numeral's value to v.n. Any other leaf must have an
      // entry in values, as the result of find is dereferenced unchecked.
      if (tm.is_number(t->get_symbol(), &v.n)) return v;
      return values.find(t)->second;
    }
    std::vector<Val> a;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      a.push_back(eval(t->get_child(i)));
    const qrx::Symbol* s = t->get_symbol();
    if (tm.is_array_const(s)) {
      v.array = true;
      v.fallback = a[0].n;
      return v;
    }
    if (tm.is_array_write(s)) {
      // The vector a holds copies, so the update does not reach the arrays stored in values.
      put(a[0], a[1].n, a[2].n);
      return a[0];
    }
    if (tm.is_array_read(s)) {
      v.n = at(a[0], a[1].n);
      return v;
    }
    // Covers the operators the generators use. A simplification that brings in another one fails
    // the test here, and then needs a case of its own.
    switch (tm.get_tag(s)) {
    case SymbolTag::AND:
      v.n = QNumber(!a[0].n.is_zero() && !a[1].n.is_zero() ? 1 : 0);
      break;
    case SymbolTag::NOT:
      v.n = QNumber(a[0].n.is_zero() ? 1 : 0);
      break;
    case SymbolTag::PLUS:
      v.n = a[0].n + a[1].n;
      break;
    case SymbolTag::EQ:
      // Passes the left child along because a Val does not know its index sort, which decides how
      // arrays are compared.
      v.n = QNumber(equal(t->get_child(0), a[0], a[1]) ? 1 : 0);
      break;
    default:
      ADD_FAILURE() << "no evaluation for " << t->to_str();
    }
    return v;
  }
  bool equal(const Term_* side, const Val& p, const Val& q) {
    if (!p.array) return p.n == q.n;
    // With four indices the fallback can be hidden completely: fallback 0 with 1 stored at all
    // four indices equals the constant array of 1. So the elements are compared one by one.
    if (qrx::TermManager::type_of(side) == A2) {
      for (int i = 0; i < 4; ++i)
        if (at(p, QNumber(i)) != at(q, QNumber(i))) return false;
      return true;
    }
    // Over the integers finitely many entries always leave the fallback visible somewhere, so
    // arrays are equal exactly when both parts are.
    return p.fallback == q.fallback && p.entries == q.entries;
  }
  // Makes at most two writes at indices 0 to 3, which exist in both index sorts, so one generator
  // serves a1 and a2.
  Val random_array() {
    Val v;
    v.array = true;
    v.fallback = QNumber(pick(3));
    for (int k = pick(3); k > 0; --k)
      put(v, QNumber(pick(4)), QNumber(pick(3)));
    return v;
  }
};

TEST_F(ArrayDifferentialTest, SimplifiedAndPlainTermsAgreeOnRandomAssignments) {
  int changed = 0, checked = 0;
  for (int round = 0; round < 3000; ++round) {
    tm.set_simplification(false);
    const bool formula = round % 2 == 0;
    const Term_* plain_term = formula ? gen_bool(2) : gen_elem(3);
    tm.set_simplification(true);
    const Term_* simplified = rebuild(plain_term);
    changed += simplified != plain_term;
    for (int k = 0; k < 6; ++k) {
      values.clear();
      Val xv, yv, uv;
      // From -1 to 3, so that x and x + 1 often hit the numeral indices 0 to 2 and sometimes miss
      // them.
      xv.n = QNumber(pick(5) - 1);
      yv.n = QNumber(pick(3));
      uv.n = QNumber(pick(4));
      values.insert({x, xv});
      values.insert({y, yv});
      values.insert({u, uv});
      values.insert({a1, random_array()});
      values.insert({a2, random_array()});
      ASSERT_EQ(eval(plain_term).n, eval(simplified).n)
          << plain_term->to_str() << "\nsimplified to\n"
          << simplified->to_str();
      ++checked;
    }
  }
  EXPECT_GT(changed, 1000);
  // No assignment is skipped here, so a full run makes 3000 x 6 = 18000 comparisons.
  EXPECT_GT(checked, 10000);
}

} // namespace
