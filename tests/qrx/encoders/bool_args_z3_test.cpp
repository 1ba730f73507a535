// Boolean arguments of uninterpreted functions and Boolean array indices,
// allowed by allow_bool_function_args, against z3: a function of a Boolean
// takes at most two values, so distinct applications on three Boolean
// arguments are unsat; random QF_UF and QF_AX scripts over such functions
// and arrays give z3's answers.
#include "fuzz/bv_script_grammar.h"
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both tests put this prefix before their assertions, and Gen writes its names out as plain
// strings, so a symbol renamed or given another arity here must change there too. Three Boolean
// constants are the fewest that force two of them to be equal.
const char* const kDecls = "(declare-sort U 0)(declare-fun f (Bool) U)(declare-fun g (Bool Bool) U)"
                           "(declare-fun h (Bool) Bool)(declare-const x Bool)(declare-const y Bool)"
                           "(declare-const z Bool)(declare-const u U)(declare-const v U)"
                           "(declare-const a (Array Bool U))(declare-const b (Array Bool U))";

int qrx_answer(const std::string& script, std::string* error) {
  return qrx_test::solve_script(script, {{"allow_bool_function_args", "true"}}, error);
}

// Random terms of sort U and Bool over the declarations.
class Gen {
public:
  explicit Gen(std::uint64_t seed) : c_(seed) {}
  std::string boolean(int depth) {
    // At depth 0 or below only cases 0 to 2 remain. Cases 1 and 2 still recurse there with a
    // negative depth, so depth limits the choice of operators, not strictly the nesting of h.
    switch (depth <= 0 ? c_.next(3) : c_.next(9)) {
    case 0:
      return pick({"x", "y", "z"});
    case 1:
      return "(h " + boolean(depth - 1) + ")";
    case 2:
      return "(= " + u(depth - 1) + " " + u(depth - 1) + ")";
    case 3:
      return "(not " + boolean(depth - 1) + ")";
    case 4:
      return "(and " + boolean(depth - 1) + " " + boolean(depth - 1) + ")";
    case 5:
      return "(or " + boolean(depth - 1) + " " + boolean(depth - 1) + ")";
    case 6:
      return "(= " + array(depth - 1) + " " + array(depth - 1) + ")";
    case 7:
      return pick({"true", "false"});
    default:
      return "(distinct " + u(depth - 1) + " " + u(depth - 1) + " " + u(depth - 1) + ")";
    }
  }

private:
  std::string pick(std::initializer_list<const char*> names) {
    // The drawn number is an offset into the list, so the list must not be empty.
    return *(names.begin() + c_.next(static_cast<unsigned>(names.size())));
  }
  std::string u(int depth) {
    // At depth 0 or below this yields a constant or f of a plain name, neither of which recurses,
    // so the equalities of boolean() end here.
    switch (depth <= 0 ? c_.next(2) : c_.next(6)) {
    case 0:
      return pick({"u", "v"});
    case 1:
      return "(f " + pick({"x", "y", "z", "true", "false"}) + ")";
    case 2:
      return "(f " + boolean(depth - 1) + ")";
    case 3:
      return "(g " + boolean(depth - 1) + " " + boolean(depth - 1) + ")";
    case 4:
      return "(select " + array(depth - 1) + " " + boolean(depth - 1) + ")";
    default:
      return "(ite " + boolean(depth - 1) + " " + u(depth - 1) + " " + u(depth - 1) + ")";
    }
  }
  std::string array(int depth) {
    // Each store lowers the depth by one, so array(2) wraps a or b in at most two nested stores.
    if (depth <= 0 || c_.next(2) == 0) return pick({"a", "b"});
    return "(store " + array(depth - 1) + " " + boolean(depth - 1) + " " + u(depth - 1) + ")";
  }
  qrx_fuzz::SeededChoices c_;
};

TEST(BoolArgsZ3, AFunctionOfABooleanHasTwoValues) {
  // An answer of 1 means sat and 0 unsat. In the g case, x = y merges (g x x) with (g y y), y = z
  // merges (g y z) with (g y y), and z = x merges (g z x) with (g x x). In the h case x and z both
  // differ from y, so they are equal, against x = (not z).
  const struct {
    const char* assertions;
    int answer;
  } cases[] = {
      {"(assert (distinct (f x) (f y) (f z)))", 0},
      {"(assert (distinct (f x) (f y)))", 1},
      {"(assert (distinct (g x y) (g y z) (g z x) (g x x) (g y y)))", 0},
      {"(assert (distinct (h x) (h y)))(assert (distinct (h y) (h z)))(assert (= x (not z)))", 0},
      {"(assert (distinct (select a x) (select a y) (select a z)))", 0},
      {"(assert (not (= (f (and x y)) (f (and y x)))))", 0},
  };
  for (const auto& c : cases) {
    const std::string script = std::string("(set-logic QF_AUF)") + kDecls + c.assertions;
    // Checking z3 against the table first shows whether a mismatch lies in the expected answer or
    // in the solver under test.
    EXPECT_EQ(qrx_test::z3_answer(script + "(check-sat)"), c.answer) << c.assertions;
    std::string error;
    EXPECT_EQ(qrx_answer(script, &error), c.answer) << c.assertions << "\n" << error;
  }
}

TEST(BoolArgsZ3, RandomScriptsAgreeWithZ3) {
  int sat = 0, unsat = 0;
  for (std::uint64_t seed = 0; seed < 100; ++seed) {
    Gen gen(seed);
    std::string script = std::string("(set-logic QF_AUF)") + kDecls;
    for (int i = 0; i < 3; ++i)
      script += "(assert " + gen.boolean(3) + ")";
    std::string error;
    const int want = qrx_test::z3_answer(script + "(check-sat)", 20000, &error);
    // Without an answer from z3 there is nothing to compare, and the tally below would count -1 as
    // unsat.
    ASSERT_NE(want, -1) << error << "\n" << script;
    EXPECT_EQ(qrx_answer(script, &error), want) << "seed " << seed << " " << error << "\n"
                                                << script;
    (want == 1 ? sat : unsat) += 1;
  }
  // Both floors keep agreement from being trivial, as it would be if nearly all 100 scripts had
  // the same answer.
  EXPECT_GT(sat, 15);
  EXPECT_GT(unsat, 15);
}

} // namespace
