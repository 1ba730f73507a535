// Tests of the term constructors of the core theories: hash-consing, the
// symbol each picks, type checking with its exact messages, numbers, bound
// variables, quantifiers and the literal text.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Symbol;
using qrx::SymbolTag;
using qrx::Term_;
using qrx_test::TermManagerTest;

// Exercises the term constructors of `tm` from both sides: valid requests are compared by address,
// symbol name and text, and refused ones by their exact message. Constructors choose a symbol from
// the argument types, check the arguments and return the existing term if an equal one is there. A
// failed check names the constructor that was called, or the symbol if `make_term` was called
// directly, so several tests mix both kinds of call to see that no name lingers. The manager keeps
// state such as variable counters and the checking switch, so the order of statements within a
// test matters.
TEST_F(TermManagerTest, EqualRequestsGiveTheSameTerm) {
  const Term_* p = var("p", Bool);
  const Term_* q = var("q", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* r = var("r", Real);
  using Make = std::function<const Term_*()>;
  // Held as callables so that each request can be made twice, with the size of the bank read in
  // between.
  const Make makes[] = {
      [&] { return tm.make_and(p, q); },
      [&] { return tm.make_or(p, q); },
      [&] { return tm.make_iff(p, q); },
      [&] { return tm.make_not(p); },
      [&] { return tm.make_leq(x, y); },
      [&] { return tm.make_plus(x, r); },
      [&] { return tm.make_times(x, y); },
      [&] { return tm.make_divide(r, x); },
      [&] { return tm.make_floor(r); },
      [&] { return tm.make_pi(); },
      [&] { return tm.make_exp(r); },
      [&] { return tm.make_sin(r); },
      [&] { return tm.make_log(r); },
      [&] { return tm.make_asin(r); },
      [&] { return tm.make_pow(r, x); },
      [&] { return tm.make_equal(x, y); },
      [&] { return tm.make_term_ite(p, x, r); },
      [&] { return tm.make_int_modular_congruence(5, x, y); },
      [&] { return tm.make_number(QNumber(3) / QNumber(4)); },
  };
  for (const Make& make : makes) {
    const Term_* first = make();
    // Read after the first call, which may add terms. The second must add none; comparing pointers
    // alone would miss a stray helper term.
    const std::uint64_t size = tm.get_bank()->size();
    EXPECT_EQ(make(), first) << first->to_str();
    EXPECT_EQ(tm.get_bank()->size(), size) << first->to_str();
  }
  EXPECT_EQ(tm.make_and(p, q)->to_str(), "(`and` p q)");
  // Arguments are not sorted, not even for a commutative operator, so swapping them gives another
  // term.
  EXPECT_NE(tm.make_and(p, q), tm.make_and(q, p));
  EXPECT_EQ(tm.make_pi()->to_str(), "`pi`");
}

TEST_F(TermManagerTest, SymbolChoiceByArgumentTypes) {
  const Term_* p = var("p", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* r = var("r", Real);
  // One Real argument, in either position, is enough to select the `_rat` symbol; the `_int` one
  // needs both to be Int. For the conditional only the two branches count, not the condition.
  const struct {
    const Term_* term;
    const char* symbol;
  } picks[] = {
      {tm.make_plus(x, y), "`+_int`"},          {tm.make_plus(x, r), "`+_rat`"},
      {tm.make_times(r, x), "`*_rat`"},         {tm.make_leq(x, y), "`<=_int`"},
      {tm.make_leq(r, y), "`<=_rat`"},          {tm.make_equal(x, y), "`=_int`"},
      {tm.make_equal(x, r), "`=_rat`"},         {tm.make_term_ite(p, x, y), "`ite_int`"},
      {tm.make_term_ite(p, x, r), "`ite_rat`"},
  };
  for (const auto& pick : picks)
    EXPECT_EQ(pick.term->get_symbol()->get_name(), pick.symbol);
  const Term_* s = var("s", tm.get_simple_type("S"));
  // For a user type the symbol is named after the type, so each such type has its own equality and
  // conditional.
  EXPECT_EQ(tm.make_equal(s, s)->get_symbol()->get_name(), "`=_S`");
  EXPECT_EQ(tm.make_term_ite(p, s, s)->get_symbol()->get_name(), "`ite_S`");
  EXPECT_EQ(type_text(tm.make_term_ite(p, s, s)), "S");
}

TEST_F(TermManagerTest, TypeErrorsNameTheConstructor) {
  const Term_* p = var("p", Bool);
  const Term_* y = var("y", Int);
  const Term_* b = var("b", tm.get_bv_type(8));
  // Fetched directly so that `make_term` can be called without passing through `make_and`, whose
  // name would otherwise end the message.
  const Symbol* conj = std_symbol("and");
  // Each message shows which check fires. Boolean arguments of equality and the conditional have
  // their own text, equality takes the type of its first argument as the expected one, and a
  // comparison whose arguments aren't both Int expects Real, even when the other one is Int.
  const struct {
    std::function<void()> call;
    std::string message;
  } errors[] = {
      {[&] { tm.make_and(p, y); },
       "type error. term y has type Int, but Bool was expected. (make_and)"},
      {[&] {
         // All three arguments are Bool, so only their number is wrong: `and` takes exactly two.
         tm.make_term(conj, {p, p, p});
       },
       "wrong arity for symbol `and`. expected 2, got 3"},
      {[&] { tm.make_not(y); },
       "type error. term y has type Int, but Bool was expected. (make_not)"},
      {[&] { tm.make_equal(p, p); }, "Equality arguments can't be Boolean"},
      {[&] { tm.make_equal(b, y); },
       "type error. term y has type Int, but " + type_text(b) + " was expected. (make_equal)"},
      {[&] { tm.make_term_ite(p, p, p); }, "Term-ITE arguments can't be Boolean"},
      {[&] { tm.make_leq(p, y); },
       "type error. term p has type Bool, but Real was expected. (make_leq)"},
      {[&] { tm.make_constant(tm.make_symbol("f", tm.get_function_type({Int}, Int))); },
       "wrong arity for symbol f. expected 1, got 0"},
  };
  for (const auto& e : errors)
    EXPECT_EQ(error_of(e.call), e.message);
  // A direct make_term after a failed constructor names the symbol itself.
  EXPECT_EQ(error_of([&] {
              tm.make_term(conj, {p, y});
            }),
            "type error. term y has type Int, but Bool was expected. (`and`)");
  // The context names only the current call: after an unchecked one too.
  tm.set_typecheck(false);
  // With checking off the ill-typed term is really made, and it stays in the bank after checking
  // is turned on again.
  EXPECT_EQ(tm.make_and(p, y)->to_str(), "(`and` p y)");
  tm.set_typecheck(true);
  EXPECT_EQ(error_of([&] {
              // The arguments are swapped, so this asks for a new term and not for the unchecked
              // one made above.
              tm.make_term(conj, {y, p});
            }),
            "type error. term y has type Int, but Bool was expected. (`and`)");
  // A compound argument is shown by its shallow text.
  EXPECT_EQ(error_of([&] { tm.make_not(tm.make_plus(y, y)); }),
            "type error. term (`+_int` _ _) has type Int, but Bool was expected. (make_not)");
}

TEST_F(TermManagerTest, Numbers) {
  // The value decides the type: whole numbers are Int and fractions Real. A negative number is a
  // single constant named -3, not a minus applied to 3.
  const struct {
    QNumber value;
    const char* name;
    const qrx::Type* type;
  } numbers[] = {{5, "5", Int}, {QNumber(1) / QNumber(2), "1/2", Real}, {-3, "-3", Int}};
  for (const auto& n : numbers) {
    const Term_* t = tm.make_number(n.value);
    EXPECT_EQ(t->to_str(), n.name);
    EXPECT_EQ(tm.type_of(t), n.type);
    EXPECT_EQ(tm.make_number(n.value), t);
  }
  // Numbers are found by name, so a user symbol called 7 gets in the way; with type Bool it can't
  // serve as the number.
  var("7", Bool);
  EXPECT_EQ(error_of([&] { tm.make_number(7); }),
            "a symbol for 7 already exists, but it has the wrong type: Bool");
  // With the right type the user symbol is taken over: `make_number` returns that very term, and
  // `is_number` reads 8 from it.
  const Term_* eight = var("8", Int);
  EXPECT_EQ(tm.make_number(8), eight);
  QNumber v;
  EXPECT_TRUE(tm.is_number(eight->get_symbol(), &v));
  EXPECT_EQ(v, QNumber(8));
}

TEST_F(TermManagerTest, BoundVariablesAndQuantifiers) {
  // Fresh variables are numbered by one counter shared by all types, so the Real one continues
  // with '2.
  EXPECT_EQ(tm.make_fresh_variable(Int)->to_str(), "'1");
  EXPECT_EQ(tm.make_fresh_variable(Real)->to_str(), "'2");
  EXPECT_EQ(tm.make_named_variable("x", Int)->to_str(), "'x");
  // The name 'x is taken by the line above, so the second request gets a suffix and is a different
  // variable.
  const Term_* x0 = tm.make_named_variable("x", Int);
  EXPECT_EQ(x0->to_str(), "'x_0");
  const qrx::Type* fn = tm.get_function_type({Int}, Int);
  // Refusing a leading digit keeps user names apart from the generated '1, '2 and so on.
  EXPECT_EQ(error_of([&] { tm.make_named_variable("1x", Int); }),
            "Variable names can't start with a number");
  EXPECT_EQ(error_of([&] { tm.make_named_variable("f", fn); }),
            "Higher-order variables are not supported");
  EXPECT_EQ(error_of([&] { tm.make_fresh_variable(fn); }),
            "Higher-order variables are not supported");
  // Only fresh variables move the counter: the two named ones and the two refused names in between
  // took no number.
  EXPECT_EQ(tm.make_fresh_variable(Int)->to_str(), "'4"); // the failed call used '3

  const Term_* c = var("c", Int);
  const Term_* body = tm.make_leq(x0, c);
  const Term_* all = tm.make_forall(x0, body);
  // The symbol follows the type of the bound variable, here Int, and the variable itself is the
  // first argument.
  EXPECT_EQ(all->to_str(), "(`forall_int` 'x_0 (`<=_int` 'x_0 c))");
  EXPECT_EQ(tm.make_exists(x0, body)->get_symbol()->get_name(), "`exists_int`");
  // The general maker, given the tag, must reach the same term as the dedicated one.
  EXPECT_EQ(tm.make_quantifier(SymbolTag::FORALL, x0, body), all);
  // `c` is a constant, and only variables from the variable makers can be bound, even though the
  // type would fit.
  EXPECT_EQ(error_of([&] { tm.make_forall(c, body); }), "type error. term c is not a variable");
  EXPECT_EQ(error_of([&] { tm.make_forall(x0, c); }),
            "type error. term c has type Int, but Bool was expected. (make_forall)");
  // A refused quantifier leaves no context behind.
  EXPECT_EQ(error_of([&] { tm.make_term(std_symbol("not"), {c}); }),
            "type error. term c has type Int, but Bool was expected. (`not`)");
}

TEST_F(TermManagerTest, LiteralText) {
  const Term_* p = var("p", Bool);
  const Term_* a = var("a", Int);
  const Term_* b = var("b", Int);
  const Term_* ite = tm.make_term_ite(p, a, b);
  const Term_* lit = tm.make_not(tm.make_equal(a, ite));
  // The negation and the equality below it are written out, but the arguments of the conditional
  // are cut to underscores. Its identifier is added because otherwise different conditionals would
  // look alike.
  EXPECT_EQ(tm.to_shallow_str_literal(lit),
            "(`not` (`=_int` a (`ite_int`<" + std::to_string(ite->get_id()) + "> _ _ _)))");
  // A conjunction is not a literal, so even the plain constant `p` is reduced to an underscore.
  EXPECT_EQ(tm.to_shallow_str_literal(tm.make_and(p, lit)), "(`and` _ _)");
  EXPECT_EQ(tm.to_shallow_str_literal(a), "a");
  // Ten levels are written, the eleventh shallowly.
  const Term_* deep = a;
  // Each round puts the previous sum in the first argument, so the innermost a + b ends up on
  // level eleven, just past the limit.
  for (int i = 0; i < 11; ++i)
    deep = tm.make_plus(deep, b);
  const std::string text = tm.to_shallow_str_literal(deep);
  // The innermost sum must appear with underscores, followed by the `b` of level ten; the next
  // check makes sure its arguments are not written anywhere.
  EXPECT_NE(text.find("(`+_int` _ _) b)"), std::string::npos) << text;
  EXPECT_EQ(text.find("(`+_int` a b)"), std::string::npos) << text;
}

} // namespace
