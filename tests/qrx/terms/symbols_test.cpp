// Tests of interpreted symbols made per sort or modulus, user symbols and
// unused names, and the classification of symbols.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Symbol;
using qrx::SymbolTag;
using qrx::Type;
using qrx_test::TermManagerTest;

// Checks how the manager makes symbols on demand and later recognises them. A sort or modulus is
// written into the symbol's name, so asking again finds the same symbol, and the is_ queries hand
// the sort or modulus back through an output pointer. User symbols go through name checks first,
// and the last test sets one symbol of each sort of origin against the classification queries.
TEST_F(TermManagerTest, SymbolsPerSort) {
  const Symbol* eq_real = tm.make_equality_symbol(Real);
  // Equality over Real already exists in the standard signature, so no new symbol is made.
  EXPECT_EQ(eq_real, std_symbol("=_rat"));
  EXPECT_EQ(tm.make_equality_symbol(Real), eq_real);
  EXPECT_EQ(error_of([&] { tm.make_equality_symbol(Bool); }),
            "Equality arguments can't be Boolean");
  const Type* bv8 = tm.get_bv_type(8);
  const Symbol* eq_bv = tm.make_equality_symbol(bv8);
  // The type's identifier is part of the name, which keeps equalities over different bit-vector
  // widths apart.
  EXPECT_EQ(eq_bv->get_name(), "`=_T(" + std::to_string(bv8->get_id()) + ")`");
  const Type* t = nullptr;
  EXPECT_TRUE(tm.is_equality(eq_bv, &t));
  EXPECT_EQ(t, bv8);

  const Symbol* ite = tm.make_term_ite_symbol(Int);
  EXPECT_EQ(ite->get_name(), "`ite_int`");
  EXPECT_EQ(ite->get_arity(), 3u);
  // After the application type come the condition, the two branches and the result, hence arity 3.
  EXPECT_EQ(ite->get_type(), tm.get_universe()->make_type(
                                 {tm.get_universe()->get_application_type(), Bool, Int, Int, Int}));
  EXPECT_TRUE(tm.is_term_ite(ite, &t));
  EXPECT_EQ(t, Int);
  EXPECT_EQ(tm.get_tag(ite), SymbolTag::ITE);
  EXPECT_EQ(error_of([&] { tm.make_term_ite_symbol(Bool); }),
            "Term-ITE arguments can't be Boolean");

  const Symbol* all = tm.make_quantifier_symbol(SymbolTag::FORALL, Int);
  const Symbol* some = tm.make_quantifier_symbol(SymbolTag::EXISTS, Real);
  EXPECT_EQ(all->get_name(), "`forall_int`");
  // The two arguments are the bound variable and the body.
  EXPECT_EQ(all->get_arity(), 2u);
  EXPECT_EQ(some->get_name(), "`exists_rat`");
  EXPECT_EQ(tm.make_forall_symbol(Int), all);
  EXPECT_EQ(tm.make_exists_symbol(Real), some);
  EXPECT_TRUE(tm.is_quantifier(all, &t));
  EXPECT_EQ(t, Int);
  EXPECT_TRUE(tm.is_quantifier(some, &t));
  EXPECT_EQ(t, Real);
  EXPECT_TRUE(tm.is_forall(all));
  EXPECT_FALSE(tm.is_exists(all));
  EXPECT_FALSE(tm.is_quantifier(SymbolTag::EXISTS, all));
  EXPECT_FALSE(tm.is_term_ite(all, &t));
  // A query that answers false leaves the output alone, so t still holds Real from the query on
  // some.
  EXPECT_EQ(t, Real);
}

TEST_F(TermManagerTest, CongruenceSymbols) {
  // A modulus must be a positive integer: zero, a negative number and a fraction are each refused,
  // with the value in the message.
  for (const char* bad : {"0", "-3", "1/2"})
    EXPECT_EQ(error_of([&] { tm.make_int_modular_congruence_symbol(QNumber::from_str(bad)); }),
              std::string("invalid modulus in make_int_modular_congruence_symbol: ") + bad);
  const Symbol* c = tm.make_int_modular_congruence_symbol(7);
  EXPECT_EQ(tm.make_int_modular_congruence_symbol(7), c);
  EXPECT_EQ(c->get_name(), "`int_mod_congr_7`");
  QNumber m;
  EXPECT_TRUE(tm.is_int_modular_congruence(c, &m));
  EXPECT_EQ(m, QNumber(7));
  EXPECT_FALSE(tm.is_int_modular_congruence(std_symbol("and"), &m));
}

TEST_F(TermManagerTest, UserSymbolsAndUnusedNames) {
  // The two refused first characters are those the manager's own names begin with: ' for bound
  // variables and ` for interpreted symbols.
  const struct {
    const char* name;
    const char* message;
  } refusals[] = {{"", "Empty name for symbol"},
                  {"'x", "Symbols can't start with the \"'\" character"},
                  {"`x", "Symbols can't start with the \"`\" character"}};
  for (const auto& r : refusals)
    EXPECT_EQ(error_of([&] { tm.make_symbol(r.name, Int); }), r.message);
  const Symbol* x = tm.make_symbol("x", Int);
  EXPECT_EQ(tm.make_symbol("x", Int), x);
  // The clash is raised by the signature, not by the manager, so error_of would put its marker in
  // front of the message.
  EXPECT_THROW(tm.make_symbol("x", Real), qrx::Signature::error);

  EXPECT_EQ(tm.get_unused_symbol_name("y"), "y");
  tm.make_symbol("x_0", Int);
  // x and x_0 are taken, so the counter moves on to x_1. The call just proposes the name and
  // declares nothing, which is why make_unique_symbol can still take x_1 below.
  EXPECT_EQ(tm.get_unused_symbol_name("x"), "x_1");
  EXPECT_EQ(tm.make_unique_symbol("x", Real)->get_name(), "x_1");
  EXPECT_EQ(error_of([&] { tm.make_unique_symbol("", Int); }), "Empty name for symbol");
}

TEST_F(TermManagerTest, KindsOfSymbols) {
  const Symbol* x = tm.make_symbol("x", Int);
  const Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  const Symbol* bound = tm.make_fresh_variable(Int)->get_symbol();
  const Symbol* seven = tm.make_number(7)->get_symbol();
  tm.get_enum_type("Color", {"red"});
  // Enumeration values are stored under their bare names, without the backquotes of the standard
  // symbols.
  const Symbol* red = tm.get_signature()->get_symbol("red");
  const Symbol* conj = std_symbol("and");
  const struct {
    const Symbol* s;
    // The flags stand in the order of the checks in the loop. A number such as 7 is interpreted
    // and so not a constant, and an enumeration value is both interpreted and an enum value.
    bool interpreted, constant, variable, uf, enum_value;
  } kinds[] = {
      {x, false, true, false, false, false},     {f, false, false, false, true, false},
      {bound, false, false, true, false, false}, {seven, true, false, false, false, false},
      {red, true, false, false, false, true},    {conj, true, false, false, false, false},
  };
  for (const auto& k : kinds) {
    const std::string name = k.s->get_name();
    EXPECT_EQ(tm.is_interpreted(k.s), k.interpreted) << name;
    EXPECT_EQ(tm.is_constant(k.s), k.constant) << name;
    EXPECT_EQ(tm.is_variable(k.s), k.variable) << name;
    EXPECT_EQ(tm.is_uninterpreted_function(k.s), k.uf) << name;
    EXPECT_EQ(tm.is_enum_value(k.s), k.enum_value) << name;
  }
}

} // namespace
