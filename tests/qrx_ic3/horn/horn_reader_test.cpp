// The Horn-clause reader: the normal form of its clauses (fresh .x{n}
// arguments, the body sorted, the constraint without relations or
// quantifiers) and its refusals, as a table of scripts.
#include "qrx_ic3/horn/horn_fixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using qrx_ic3_test::HornParse;

const char* const kDecls =
    "(set-logic HORN)(declare-fun R (Int) Bool)(declare-fun S (Int Int) Bool)";

// A row expects either a refusal or clauses. When error is set the test stops there, and the
// clauses field is not looked at.
struct ReaderRow {
  const char* name;
  const char* assertions;
  const char* error;   // "" when the script is read
  const char* clauses; // the clauses' texts, one per line
};

// Constraints appear in the simplifier's normal form. In the first row x < 10 becomes not 10 <= x,
// and .x{1} = x + 1 becomes x - .x{1} = -1: for x = 4 the new argument is 5, and 4 - 5 = -1. In
// the second row both uses of x in S(x, x) get a fresh variable, not just the repeated one. A
// clause without relations in its body prints no AND part.
const ReaderRow kRows[] = {
    {"a head argument that is no variable is replaced",
     "(assert (forall ((x Int)) (=> (and (R x) (< x 10)) (R (+ x 1)))))", "",
     "(`and` (`not` (`<=_int` 10 x)) (`=_int` (`+_int` x (`*_int` -1 .x{1})) -1)) AND [(R x)] => "
     "(R .x{1})\n"},
    {"a repeated head argument is replaced", "(assert (forall ((x Int)) (=> (R x) (S x x))))", "",
     "(`and` (`=_int` x .x{1}) (`=_int` x .x{2})) AND [(R x)] => (S .x{1} .x{2})\n"},
    {"the .x{n} numbering runs over the whole script",
     "(assert (R 0)) (assert (forall ((y Int)) (=> (R y) (R (+ y 2)))))", "",
     "(`=_int` .x{1} 0) => (R .x{1})\n"
     "(`=_int` (`+_int` y (`*_int` -1 .x{2})) -2) AND [(R y)] => (R .x{2})\n"},
    {"false asserted is a query with an empty body", "(assert false)", "", "`true` => false\n"},
    {"a conjunction of relations as conclusion is no Horn clause",
     "(assert (forall ((x Int)) (=> (< x 0) (and (R x) (S x x)))))",
     "make_horn_clause: clause is not horn (line: 1)", ""},
    {"two positive relations are no Horn clause", "(assert (forall ((x Int)) (or (R x) (S x x))))",
     "make_horn_clause: clause is not horn (line: 1)", ""},
    {"a relation under ite is no Horn clause",
     "(assert (forall ((x Int)) (=> (ite (R x) (< x 0) (> x 0)) false)))",
     "make_horn_clause: clause is not horn (line: 1)", ""},
    {"a relation in an equation is no Horn clause",
     "(assert (forall ((x Int) (b Bool)) (=> (= b (R x)) (R x))))",
     "make_horn_clause: clause is not horn (line: 1)", ""},
    {"an existential quantifier is refused",
     "(assert (forall ((x Int)) (=> (exists ((y Int)) (< x y)) (R x))))",
     "quantifiers found in the constraint part of a clause", ""},
    {"a non-Boolean term is refused", "(assert (+ 1 2))",
     "make_horn_clause: term is not of Bool type (line: 1)", ""},
    {"a non-Boolean function is refused", "(declare-fun f (Int) Int)",
     "non-Boolean function declared: f", ""},
};

TEST(HornReader, NormalFormAndRefusals) {
  for (const ReaderRow& row : kRows) {
    SCOPED_TRACE(row.name);
    HornParse p(std::string(kDecls) + row.assertions);
    if (*row.error != '\0') {
      // The expected text may be any part of the message, so a row can leave out the place. The
      // test after this one compares whole messages where the absence of a place matters.
      EXPECT_NE(p.error.find(row.error), std::string::npos) << p.error;
      continue;
    }
    ASSERT_EQ(p.error, "");
    std::string text;
    for (const qrx::ic3::HornClause& c : p.clauses())
      text += c.to_str() + "\n";
    // The texts are joined in the order the reader keeps its clauses, so a change of order fails
    // here as much as a change of form.
    EXPECT_EQ(text, row.clauses);
  }
}

// Two refusals name no place: their messages end without " (line: N)".
TEST(HornReader, UnlocatedRefusalsCarryNoLine) {
  // The second script breaks the line before its implication, and still no line number may appear
  // in the message.
  const std::pair<const char*, const char*> rows[] = {
      {"(declare-fun f (Int) Int)", "non-Boolean function declared: f"},
      {"(assert (forall ((x Int))\n (=> (exists ((y Int)) (< x y)) (R x))))",
       "quantifiers found in the constraint part of a clause"},
  };
  for (const auto& [assertions, message] : rows) {
    HornParse p(std::string(kDecls) + assertions);
    EXPECT_EQ(p.error, message);
  }
}

TEST(HornReader, BodySortedAndParametersMapped) {
  std::string script = kDecls;
  // The body is written with S before R, so finding R first below shows that the reader sorted it.
  // The call of inc is a defined function, not a relation: it goes into the constraint, and the
  // body keeps two applications.
  script += "(define-fun inc ((a Int) (b Int)) Bool (= b (+ a 1)))"
            "(assert (forall ((x Int) (y Int)) (=> (and (S x y) (R y) (inc x y)) (R x))))";
  HornParse p(script);
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.clauses().size(), 1u);
  const qrx::ic3::HornClause& c = p.clauses()[0];
  ASSERT_EQ(c.body.size(), 2u);
  EXPECT_EQ(c.body[0]->get_symbol()->get_name(), "R");
  // The body's and the head's uses of x and y are distinct variables.
  EXPECT_EQ(c.head->to_str(), "(R .x{4})");
  // There is one entry for each parameter of inc, leading from a variable of the clause to a
  // variable that bears the parameter's name. The loop accepts a or b for either entry and does
  // not depend on the order of the map.
  EXPECT_EQ(p.parser->get_param_map().size(), 2u);
  for (const auto& [var, named] : p.parser->get_param_map())
    EXPECT_TRUE(named->get_symbol()->get_name() == "a" || named->get_symbol()->get_name() == "b");
}

// The logic name is matched with its case. In Horn mode the integer function f would be refused;
// here both it and the existential quantifier are read without error, and no clause is collected.
TEST(HornReader, LowerCaseLogicLeavesHornModeOff) {
  HornParse p("(set-logic horn)(declare-fun f (Int) Int)"
              "(assert (exists ((y Int)) (< (f y) 0)))");
  EXPECT_EQ(p.error, "");
  EXPECT_FALSE(p.parser->is_horn_mode());
  EXPECT_TRUE(p.clauses().empty());
}

} // namespace
