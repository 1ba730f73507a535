// Tests of the term manager's frame: the standard signature and its
// identifiers, tags, numbers from machine integers, type-shape queries, the
// simplifier slot, and the error class.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::Symbol;
using qrx::SymbolTag;
using qrx::Term_;
using qrx::TermManager;
using qrx_test::TermManagerTest;

// Pins down what a new manager contains before a user adds anything, and the parts of its
// interface that other terms and types rest on. The standard symbols are looked up by name and
// compared with a table whose row order is itself the expected numbering, so inserting or moving a
// standard symbol shifts the identifiers and fails here. Later tests cover numbers, queries with
// output pointers, the optional simplifier and the error class.
TEST_F(TermManagerTest, StandardSignatureAndIdentifiers) {
  // The standard symbols in their order, with their tags: identifiers 1 to 26.
  const struct {
    const char* bare;
    SymbolTag::tag tag;
    unsigned arity;
  } standard[] = {{"true", SymbolTag::TRUE, 0},
                  {"false", SymbolTag::FALSE, 0},
                  {"not", SymbolTag::NOT, 1},
                  {"and", SymbolTag::AND, 2},
                  {"or", SymbolTag::OR, 2},
                  {"iff", SymbolTag::IFF, 2},
                  {"+_rat", SymbolTag::PLUS, 2},
                  {"*_rat", SymbolTag::TIMES, 2},
                  {"/_rat", SymbolTag::DIVIDE, 2},
                  {"<=_rat", SymbolTag::LEQ, 2},
                  {"=_rat", SymbolTag::EQ, 2},
                  {"+_int", SymbolTag::PLUS, 2},
                  {"*_int", SymbolTag::TIMES, 2},
                  {"<=_int", SymbolTag::LEQ, 2},
                  {"=_int", SymbolTag::EQ, 2},
                  {"floor", SymbolTag::FLOOR, 1},
                  {"pi", SymbolTag::PI, 0},
                  {"exp", SymbolTag::EXP, 1},
                  {"sin", SymbolTag::SIN, 1},
                  {"log", SymbolTag::LOG, 1},
                  {"asin", SymbolTag::ASIN, 1},
                  {"pow", SymbolTag::POW, 2},
                  {"fprounding_even", SymbolTag::UNKNOWN, 0},
                  {"fprounding_zero", SymbolTag::UNKNOWN, 0},
                  {"fprounding_plus_inf", SymbolTag::UNKNOWN, 0},
                  {"fprounding_minus_inf", SymbolTag::UNKNOWN, 0}};
  std::uint64_t id = 0;
  for (const auto& row : standard) {
    const Symbol* s = std_symbol(row.bare);
    // Stops the test at a missing symbol, since the next lines dereference s.
    ASSERT_NE(s, nullptr) << row.bare;
    EXPECT_EQ(s->get_id(), ++id) << row.bare;
    EXPECT_EQ(tm.get_tag(s), row.tag) << row.bare;
    EXPECT_EQ(s->get_arity(), row.arity) << row.bare;
  }
  // Standard symbols are stored with their backquotes, so the bare name remains free for a user.
  EXPECT_EQ(tm.get_signature()->get_symbol("true"), nullptr);
  EXPECT_EQ(tm.get_true_term()->get_id(), 1u);
  EXPECT_EQ(tm.get_false_term()->get_id(), 2u);
  EXPECT_EQ(tm.get_true_term()->to_str(), "`true`");
  // A new manager holds just the terms true and false; the other standard symbols have no term
  // yet.
  EXPECT_EQ(tm.get_bank()->size(), 2u);

  // The first symbol and term made afterwards.
  const Term_* x = var("x", Int);
  EXPECT_EQ(x->get_symbol()->get_id(), 27u);
  EXPECT_EQ(x->get_id(), 3u);
  EXPECT_EQ(tm.get_tag(x->get_symbol()), SymbolTag::UNKNOWN);
  EXPECT_TRUE(tm.is_subtype(Int, Real));
  EXPECT_FALSE(tm.is_subtype(Real, Int));
}

TEST_F(TermManagerTest, NumbersFromMachineIntegers) {
  // The machine integer and the QNumber forms must meet in the same term, not just in equal texts.
  EXPECT_EQ(tm.make_number(-1), tm.make_number(qrx::QNumber(-1)));
  EXPECT_EQ(tm.make_number(-1)->to_str(), "-1");
  EXPECT_EQ(tm.make_bv_number(5, 8), tm.make_bv_number(qrx::QNumber(5), 8));
  EXPECT_EQ(error_of([&] { tm.make_bv_number(-1, 8); }),
            "can't make a bv number from a negative number: -1");
  // The refusal of negative values is part of the type checking, so with the switch off -1 goes
  // through and is printed as value_width.
  tm.set_typecheck(false);
  EXPECT_EQ(tm.make_bv_number(-1, 8)->to_str(), "-1_8");

  // 99 is a start value that no query here returns, so the 7 below must have been written by
  // is_number.
  qrx::QNumber v(99);
  EXPECT_TRUE(tm.is_number(tm.make_number(7)->get_symbol(), &v));
  EXPECT_EQ(v, qrx::QNumber(7));
  // A false answer doesn't touch v, and a null pointer is accepted when the value is not wanted.
  EXPECT_FALSE(tm.is_number(tm.get_true_term()->get_symbol(), &v));
  EXPECT_EQ(v, qrx::QNumber(7));
  EXPECT_TRUE(tm.is_number(tm.make_number(7)->get_symbol(), nullptr));
}

TEST_F(TermManagerTest, TypeShapes) {
  unsigned long w = 0, e = 0, s = 0;
  EXPECT_TRUE(tm.is_bv_type(tm.get_bv_type(16), &w));
  EXPECT_EQ(w, 16u);
  EXPECT_FALSE(tm.is_bv_type(Int, &w));
  EXPECT_FALSE(tm.is_bv_type(tm.get_array_type(Int, Real), &w));
  EXPECT_TRUE(tm.is_fp_type(tm.get_fp_type(8, 24), &e, &s));
  // The outputs come in the order of get_fp_type's parameters: first 8, then 24.
  EXPECT_EQ(e, 8u);
  EXPECT_EQ(s, 24u);
  EXPECT_TRUE(tm.is_fp_type(tm.get_fp_type(8, 24), nullptr, nullptr));
  EXPECT_FALSE(tm.is_fp_type(tm.get_bv_type(8)));
}

// Answers a fixed term for every application of one symbol.
struct FixedSimplifier : qrx::TermSimplifier {
  const Symbol* target = nullptr;
  const Term_* answer = nullptr;
  int calls = 0;
  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>&) override {
    ++calls;
    // Null means that the simplifier has no answer, and the manager then builds the plain
    // application.
    return s == target ? answer : nullptr;
  }
};

TEST_F(TermManagerTest, SimplifierSlot) {
  const Term_* p = var("p", Bool);
  const Term_* q = var("q", Bool);
  FixedSimplifier simpl;
  simpl.target = std_symbol("and");
  simpl.answer = p;
  tm.set_simplifier(&simpl);
  // The simplifier is already installed but is consulted only once simplification is switched on
  // as well.
  EXPECT_NE(tm.make_and(p, q), p); // simplification still off
  tm.set_simplification(true);
  EXPECT_EQ(tm.make_and(p, q), p);
  EXPECT_EQ(tm.make_or(p, q)->to_str(), "(`or` p q)"); // a null answer: the plain term
  // do_make_term goes past the simplifier, which would otherwise answer p for this symbol.
  const Term_* raw = tm.do_make_term(simpl.target, {p, q});
  EXPECT_EQ(raw->to_str(), "(`and` p q)");
  // One call came from make_and and one from make_or after the switch; the earlier make_and and
  // do_make_term made none.
  EXPECT_EQ(simpl.calls, 2);
  {
    // A manager destroyed with a simplifier installed leaves it alone.
    TermManager other;
    // simpl is a local object, so the manager must not delete it when other is destroyed at the
    // end of the block.
    other.set_simplifier(&simpl);
    other.set_simplification(true);
  }
  EXPECT_EQ(simpl.calls, 2);
}

TEST(TermManagerError, IsASolverException) {
  try {
    // throw copies the static type of its expression, so << has to return TermManager::error&. If
    // it returned the base class, the thrown object would be a plain Exception and the cast below
    // would give null.
    throw TermManager::error("value ") << 7;
  } catch (const qrx::Exception& e) {
    EXPECT_EQ(e.get_message(), "value 7");
    EXPECT_NE(dynamic_cast<const TermManager::error*>(&e), nullptr);
  }
}

} // namespace
