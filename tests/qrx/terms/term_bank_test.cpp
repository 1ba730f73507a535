// Tests of terms and the term bank: hash-consing and identifiers, large
// arities, collection of unmarked terms, the two texts, and terms in
// messages and log lines.
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermBank.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using qrx::Symbol;
using qrx::Term_;
using qrx::TermBank;
using qrx::Type;

// Builds terms straight in a TermBank, without a manager, over one type S. fun declares a symbol
// of a wanted arity and app passes it with its arguments to the bank, which returns the existing
// term when symbol and arguments agree. Identifiers follow the order of creation, and
// remove_unseen uses them as indexes into its marks.
struct TermBankTest : ::testing::Test {
  qrx::TypeUniverse universe;
  qrx::Signature sig{&universe};
  TermBank bank;
  const Type* s = universe.make_type("S");

  // A function symbol of the given arity over S.
  const Symbol* fun(const char* name, int arity) {
    std::vector<const Type*> c = {universe.get_application_type()};
    // The bound is inclusive to add the result type: arity 2 gives the application type and three
    // times S. Arity 0 uses S itself instead.
    for (int i = 0; i <= arity; ++i)
      c.push_back(s);
    return sig.add_symbol(name, arity == 0 ? s : universe.make_type(c));
  }
  const Term_* app(const Symbol* f, std::vector<const Term_*> args) {
    // The bank gets a bare pointer and no length, so args must hold as many terms as the arity of
    // f.
    return bank.make_term(f, args.data());
  }
};

TEST_F(TermBankTest, HashConsingAndIdentifiers) {
  const Term_* a = bank.make_term(fun("a", 0), nullptr);
  EXPECT_EQ(bank.make_term(sig.get_symbol("a"), nullptr), a);
  EXPECT_EQ(bank.size(), 1u);
  const Term_* b = bank.make_term(fun("b", 0), nullptr);
  EXPECT_EQ(a->get_id(), 1u);
  EXPECT_EQ(b->get_id(), 2u);
  const Symbol* f = fun("f", 2);
  const Term_* fab = app(f, {a, b});
  EXPECT_NE(fab, app(f, {b, a}));
  EXPECT_EQ(app(f, {a, b}), fab);
  EXPECT_NE(app(fun("g", 1), {a}), fab);
  const Symbol* h = fun("h", 5);
  const Term_* big = app(h, {a, b, fab, a, b});
  EXPECT_EQ(app(h, {a, b, fab, a, b}), big);
  EXPECT_EQ(big->get_child(2), fab);
  // These are a, b, f(a, b), f(b, a), g(a) and the h term; the repeated requests added nothing.
  EXPECT_EQ(bank.size(), 6u);
  EXPECT_EQ(qrx::hsh::hash<const Term_*>()(fab), fab->get_id());
}

TEST_F(TermBankTest, RemoveUnseenFreesYoungestFirst) {
  const Term_* a = bank.make_term(fun("a", 0), nullptr);
  const Term_* b = bank.make_term(fun("b", 0), nullptr);
  const Symbol* f = fun("f", 2);
  const Term_* fab = app(f, {a, b});
  app(f, {fab, b});
  app(fun("h", 5), {a, b, fab, a, b});
  // The index is the term's identifier. Terms 4 and 5 lie past the end of the vector and count as
  // unseen.
  std::vector<bool> seen(4, false);
  seen[1] = seen[2] = seen[3] = true;
  EXPECT_EQ(bank.remove_unseen(seen), 2u);
  EXPECT_EQ(bank.size(), 3u);
  // With 4 and 5 gone the counter falls back, and the next new term is number 4 again.
  EXPECT_EQ(app(f, {b, b})->get_id(), 4u);
  EXPECT_EQ(app(f, {a, b}), fab);
  // An empty vector marks nothing, so a, b, f(a, b) and f(b, b) all go and numbering restarts at
  // 1.
  EXPECT_EQ(bank.remove_unseen({}), 4u);
  EXPECT_EQ(bank.size(), 0u);
  EXPECT_EQ(bank.make_term(sig.get_symbol("a"), nullptr)->get_id(), 1u);
}

TEST_F(TermBankTest, TextsAndMessages) {
  const Term_* a = bank.make_term(fun("a", 0), nullptr);
  const Term_* b = bank.make_term(fun("b", 0), nullptr);
  const Symbol* f = fun("f", 2);
  const Term_* t = app(f, {app(f, {a, b}), b});
  EXPECT_EQ(t->to_str(), "(f (f a b) b)");
  EXPECT_EQ(t->to_shallow_str(), "(f _ _)");
  EXPECT_EQ(a->to_str(), "a");
  EXPECT_EQ(a->to_shallow_str(), "a");

  qrx::Exception e("bad term: ", false);
  e << t;
  // Messages and log lines use the shallow text, so their length doesn't grow with the depth of
  // the term.
  EXPECT_EQ(e.get_message(), "bad term: (f _ _)");

  qrx::Logger log;
  std::ostringstream out;
  log.out = &out;
  log.pending_cr = true;
  // The section is not switched on, so the line is dropped and pending_cr must stay as it was.
  log("SECTION") << t << qrx::endlog;
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(log.pending_cr);
  log << t << qrx::endlog;
  EXPECT_EQ(out.str(), "(f _ _)\n");
}

TEST_F(TermBankTest, DeepTermsNeedNoDeepRecursion) {
  const Symbol* g = fun("g", 1);
  const Term_* t = bank.make_term(fun("a", 0), nullptr);
  for (int i = 0; i < 200000; ++i)
    t = app(g, {t});
  const std::string text = t->to_str();
  // Each level adds four characters, "(g " and ")", and the innermost a adds one: 800001 in all.
  EXPECT_EQ(text.size(), 200000u * 4 + 1);
  EXPECT_EQ(text.substr(0, 6), "(g (g ");
}

} // namespace
