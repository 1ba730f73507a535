// The term builder's name scopes: let scopes and their shadowing,
// definitions and their expansion, bound variables, the fresh-variable
// pool, numerals, and every refusal with its message.
#include "smtlib_fixture.h"

namespace qrx_test {
namespace {

using TermParserTest = SmtLibFixture;

TEST_F(TermParserTest, NestedLetShadowsAndRestores) {
  // (let ((x 1)) (let ((x 2)) x)) is 2, and x is 1 again afterwards.
  b->push_let_namespace(false);
  b->define_let_binding("x", num(1), false);
  b->push_let_namespace(false);
  b->define_let_binding("x", num(2), false);
  b->define_let_binding("y", num(3), false);
  EXPECT_EQ(app("x"), num(2));
  b->pop_let_namespace(false);
  EXPECT_EQ(app("x"), num(1));
  EXPECT_EQ(error_of([&] { app("y"); }), "unknown symbol: y");
  // (let ((x 1) (x 2)) x): twice in one scope.
  EXPECT_EQ(error_of([&] { b->define_let_binding("x", num(2), false); }),
            "symbol `x' already defined");
  EXPECT_EQ(app("x"), num(1));
  b->pop_let_namespace(false);
  EXPECT_EQ(b->get_binding("x"), nullptr);
  EXPECT_EQ(error_of([&] { b->define_let_binding("x", num(1), false); }), "parse error");
}

// A let binding shadows a declared or defined name inside its scope, and
// leaves it as it was afterwards.
TEST_F(TermParserTest, LetShadowsDeclaredAndDefinedNames) {
  var("c", Int);
  b->define_binding("d", num(7));
  b->push_let_namespace(false);
  b->define_let_binding("c", num(1), false);
  b->define_let_binding("d", num(2), false);
  EXPECT_EQ(app("c"), num(1));
  EXPECT_EQ(app("d"), num(2));
  // A live let binding cannot be defined.
  EXPECT_EQ(error_of([&] { b->define_binding("c", num(3)); }), "symbol `c' already defined");
  b->pop_let_namespace(false);
  EXPECT_EQ(app("c"), var("c", Int));
  EXPECT_EQ(app("d"), num(7));
  // A parameter too.
  b->push_let_namespace(true);
  b->define_let_binding("c", num(4), true);
  EXPECT_EQ(app("c"), num(4));
  b->pop_let_namespace(true);
  EXPECT_EQ(app("c"), var("c", Int));
}

// The innermost binder of a name decides, whether it is a let binding, a
// definition's parameter or a quantified variable: (let ((x 1)) (forall
// ((x Int)) x)) is the variable, and a variable shadows a definition.
TEST_F(TermParserTest, InnermostBinderDecidesBetweenLetAndQuantifier) {
  const Term_* v = b->make_named_variable("x", Int);
  b->push_let_namespace(false);
  b->define_let_binding("x", num(1), false);
  b->push_bound_variable("x", v);
  EXPECT_EQ(app("x"), v);
  b->push_let_namespace(false);
  b->define_let_binding("x", num(2), false);
  EXPECT_EQ(app("x"), num(2));
  b->pop_let_namespace(false);
  EXPECT_EQ(app("x"), v);
  b->pop_bound_variables(1);
  EXPECT_EQ(app("x"), num(1));
  b->pop_let_namespace(false);
  b->define_binding("c", num(5));
  b->push_bound_variable("c", v);
  EXPECT_EQ(app("c"), v);
  b->pop_bound_variables(1);
  EXPECT_EQ(app("c"), num(5));
}

TEST_F(TermParserTest, DefinitionsExpandBySubstitution) {
  // (define-fun f ((p Int) (q Int)) Int (+ p (* 2 q)))
  b->push_let_namespace(true);
  const Term_* p = b->make_fresh_variable(Int);
  const Term_* q = b->make_fresh_variable(Int);
  b->define_let_binding("p", p, true);
  b->define_let_binding("q", q, true);
  const Term_* body = app("+", {app("p"), app("*", {num(2), app("q")})});
  b->pop_let_namespace(true);
  b->define_binding("f", {p, q}, body);

  const Term_* x = var("x", Int);
  EXPECT_EQ(app("f", {x, num(5)}), tm.make_plus(x, tm.make_times(num(2), num(5))));
  // The stored body is unchanged and a second expansion starts afresh.
  EXPECT_EQ(b->get_binding("f"), body);
  EXPECT_EQ(app("f", {num(5), x}), tm.make_plus(num(5), tm.make_times(num(2), x)));
  const std::vector<const Term_*>* params = nullptr;
  EXPECT_EQ(b->do_get_binding("f", &params), body);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(*params, (std::vector<const Term_*>{p, q}));

  EXPECT_EQ(error_of([&] { app("f", {x}); }),
            "(term manager) Incompatible arguments to substitute");
  EXPECT_EQ(error_of([&] {
              app("f", {x, var("t", Bool)});
            }),
            "(term manager) substitution between terms of incompatible types");
  EXPECT_EQ(error_of([&] { b->define_binding("f", num(1)); }), "symbol `f' already defined");
  EXPECT_EQ(error_of([&] { as("f", Bool, {x, x}); }), "bad type requested for symbol `f'");

  // A constant definition takes no arguments; one with an empty parameter
  // list (as the built-in constants) fails in the substitution instead.
  b->define_binding("k", num(3));
  EXPECT_EQ(app("k"), num(3));
  EXPECT_EQ(b->do_get_binding("k", &params), num(3));
  EXPECT_EQ(params, nullptr);
  EXPECT_EQ(error_of([&] { app("k", {x}); }), "wrong number of arguments for symbol `k'");
  EXPECT_EQ(error_of([&] { app("RNE", {x}); }),
            "(term manager) Incompatible arguments to substitute");

  // A definition hides a built-in of the same name, until undefined.
  b->define_binding("abs", {p}, p);
  EXPECT_EQ(app("abs", {x}), x);
  b->undefine_binding("abs");
  EXPECT_TRUE(tm.is_term_ite(app("abs", {x})->get_symbol()));
  EXPECT_EQ(error_of([&] { b->undefine_binding("abs"); }), "symbol `abs' is not defined");
  EXPECT_EQ(error_of([&] { b->define_binding("x", num(1)); }), "symbol `x' already defined");
}

TEST_F(TermParserTest, FreshVariablesAreReused) {
  // Two one-parameter definitions share their parameter variable.
  auto define = [&](const char* name, const std::vector<const Type*>& types) {
    b->push_let_namespace(true);
    std::vector<const Term_*> params;
    for (std::size_t i = 0; i < types.size(); ++i) {
      params.push_back(b->make_fresh_variable(types[i]));
      b->define_let_binding("p" + std::to_string(i), params.back(), true);
    }
    b->pop_let_namespace(true);
    b->define_binding(name, params, params.empty() ? num(0) : params[0]);
    return params;
  };
  const auto f = define("f", {Int});
  const auto g = define("g", {Int});
  EXPECT_EQ(f, g);
  const auto h = define("h", {Int, Int, Real});
  EXPECT_EQ(h[0], f[0]);
  EXPECT_NE(h[1], h[0]);
  EXPECT_EQ(qrx::TermManager::type_of(h[2]), Real);
  // The scope released (h0, h1, h2) in reverse order: the next Int request
  // takes h1, the first pooled Int.
  const auto k = define("k", {Int});
  EXPECT_EQ(k[0], h[1]);
  // A variable bound with the flag off, or one this builder did not make,
  // does not return to the pool.
  const Term_* named = b->make_named_variable("n", Int);
  b->push_let_namespace(true);
  b->define_let_binding("v", named, true);
  b->pop_let_namespace(true);
  std::vector<const Term_*> held;
  b->collect_terms_to_keep(held);
  EXPECT_EQ(std::count(held.begin(), held.end(), named), 0);
}

TEST_F(TermParserTest, BoundVariablesInnermostFirst) {
  const Term_* v1 = b->make_named_variable("x", Int);
  const Term_* v2 = b->make_named_variable("x", Int);
  ASSERT_NE(v1, v2);
  b->push_bound_variable("x", v1);
  b->push_bound_variable("y", v1);
  b->push_bound_variable("x", v2);
  EXPECT_EQ(app("x"), v2);
  EXPECT_EQ(b->get_bound_variable("x"), v2);
  b->pop_bound_variables(1);
  EXPECT_EQ(app("x"), v1);
  // A let binding hides a bound variable of the same name.
  b->push_let_namespace(false);
  b->define_let_binding("y", num(1), false);
  EXPECT_EQ(app("y"), num(1));
  b->pop_let_namespace(false);
  EXPECT_EQ(app("y"), v1);
  // A null entry ends the search: the declared symbol shows through.
  const Term_* xc = var("x", Int);
  b->push_bound_variable("x", nullptr);
  EXPECT_EQ(app("x"), xc);
  EXPECT_EQ(error_of([&] { b->pop_bound_variables(4); }),
            "pop_bound_variables: not enough variables to pop");
  EXPECT_EQ(b->get_bound_variable("y"), v1);
  b->pop_bound_variables(1);
  EXPECT_EQ(app("x"), v1);
  // A quantified body over the bound variable.
  const Term_* body = app(">=", {app("x"), num(0)});
  EXPECT_EQ(app("forall", {v1, body}), tm.make_forall(v1, body));
  b->pop_bound_variables(2);
  EXPECT_EQ(app("x"), xc);
}

TEST_F(TermParserTest, NamesResolveInOrder) {
  const Term_* p = var("p", Bool);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  EXPECT_EQ(app("p"), p);
  EXPECT_EQ(app("f", {num(1)}), tm.make_uninterpreted_function(f, {num(1)}));
  EXPECT_EQ(error_of([&] { app("f"); }), "symbol `f' has non-zero arity");
  EXPECT_EQ(error_of([&] { as("p", Int); }), "bad type requested for symbol `p'");
  EXPECT_EQ(as("p", Bool), p);
  EXPECT_EQ(error_of([&] { as("f", Bool, {num(1)}); }), "bad type requested for symbol `f'");
  // The bare Boolean names; no other built-in answers without arguments.
  EXPECT_EQ(app("and"), tm.get_true_term());
  EXPECT_EQ(app("true"), tm.get_true_term());
  EXPECT_EQ(app("or"), tm.get_false_term());
  EXPECT_EQ(app("false"), tm.get_false_term());
  EXPECT_EQ(error_of([&] { app("xor"); }), "unknown symbol: xor");
  EXPECT_EQ(error_of([&] { app("nosuch", {p}); }), "unknown symbol: nosuch");
  EXPECT_EQ(error_of([&] { idx("nosuch", {QNumber(1)}); }), "unknown indexed symbol: nosuch");
}

TEST_F(TermParserTest, Numerals) {
  EXPECT_EQ(idx("bv13", {QNumber(8)}), bv(13, 8));
  EXPECT_EQ(idx("bv0", {QNumber(1)}), bv(0, 1));
  EXPECT_EQ(error_of([&] { idx("bv5", {QNumber(0)}); }), "bit-vector width out of range: 0");
  EXPECT_EQ(error_of([&] { idx("bv5", {QNumber(2)}); }), "the number 5 doesn't fit in 2 bits");
  EXPECT_EQ(error_of([&] { idx("bvx", {QNumber(2)}); }), "unknown indexed symbol: bvx");
  EXPECT_EQ(error_of([&] { idx("bv5", {QNumber(8)}, {num(1)}); }), "unknown indexed symbol: bv5");
  EXPECT_EQ(b->make_number_term("1F", 8, 16), bv(31, 8));
  EXPECT_EQ(b->make_number_term("ff", 8, 16), b->make_number_term("255", 8, 10));
  EXPECT_EQ(b->make_number_term("0101", 4, 2), bv(5, 4));
  EXPECT_EQ(b->make_number_term("", 4, 16), bv(0, 4));
  EXPECT_EQ(b->make_number_term("ffffffffffffffffffffffff", 96, 16),
            tm.make_bv_number(QNumber::from_str("79228162514264337593543950335"), 96));
  EXPECT_EQ(error_of([&] { b->make_number_term("1G", 8, 16); }),
            "bad value for number in base 16: 1G");
  EXPECT_EQ(error_of([&] { b->make_number_term("0102", 4, 2); }),
            "bad value for number in base 2: 0102");
  EXPECT_EQ(error_of([&] { b->make_number_term("17", 8, 8); }), "unsupported base for number: 8");
  EXPECT_EQ(error_of([&] { b->make_number_term("100", 4, 16); }),
            "the number 256 doesn't fit in 4 bits");
  EXPECT_EQ(b->make_number_term("1.5", 10), tm.make_number(QNumber::from_str("3/2")));
  EXPECT_EQ(qrx::TermManager::type_of(b->make_number_term("12", 10)), Int);
  EXPECT_EQ(error_of([&] { b->make_number_term("12", 16); }), "only base-10 numbers implemented");
}

TEST_F(TermParserTest, KeptTermsAndFailedCallsLeaveNoTrace) {
  b->push_let_namespace(false);
  b->define_let_binding("a", num(10), false);
  const Term_* v = b->make_fresh_variable(Int);
  b->define_binding("f", {v}, num(11));
  std::vector<const Term_*> held;
  b->collect_terms_to_keep(held);
  for (const Term_* t : {v, num(10), num(11), tm.make_fprounding_even(), tm.make_pi()})
    EXPECT_NE(std::find(held.begin(), held.end(), t), held.end()) << t->to_str();
  // Fresh variables come first, parameter vectors last.
  EXPECT_EQ(held.front(), v);
  EXPECT_EQ(held.back(), v);
  // A refused binding changes nothing: the scope still closes cleanly.
  EXPECT_NE(error_of([&] { b->define_let_binding("a", num(12), false); }), "(no error)");
  b->pop_let_namespace(false);
  EXPECT_EQ(b->get_binding("a"), nullptr);
}

TEST_F(TermParserTest, SoundForms) {
  // A builder is made even where a front end declared a built-in
  // constant's name in the shared term manager.
  qrx::TermManager shared;
  shared.make_symbol("RNE", shared.get_bool_type());
  shared.make_symbol("pi", shared.get_int_type());
  qrx::SmtLibTermParser other(&shared, false, nullptr);
  EXPECT_EQ(other.make_number_term("ff", 8, 16), shared.make_bv_number(QNumber(255), 8));
  // Closing a scope that was never opened is refused, not undefined.
  EXPECT_EQ(error_of([&] { b->pop_let_namespace(false); }), "parse error");
  // A bound variable applied to arguments is refused, not taken alone.
  const Term_* v = b->make_named_variable("x", Int);
  b->push_bound_variable("x", v);
  EXPECT_EQ(error_of([&] { app("x", {num(1)}); }), "wrong number of arguments for symbol `x'");
}

} // namespace
} // namespace qrx_test
