// Tests of symbols and the signature: identifiers, clashes, withdrawal and
// revival, retirement, collection, and the names of the symbol tags.
#include "qrx/terms/Signature.h"

#include "qrx/error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qrx::Signature;
using qrx::Symbol;
using qrx::Type;

// Takes symbols through their whole life in a Signature built on a fresh universe. add_symbol
// makes a symbol or hands back the one with the same name and type, remove_symbol withdraws it
// from lookup, and gc_removed or gc collects it, gc also taking live symbols outside the set to
// keep. universe is declared before sig because sig is initialised with its address and the three
// types come from it.
struct SignatureTest : ::testing::Test {
  qrx::TypeUniverse universe;
  Signature sig{&universe};
  const Type* integer = universe.make_type("Int");
  const Type* real = universe.make_type("Real");
  const Type* boolean = universe.make_type("Bool");

  // Every failure here is a Signature::error.
  std::string error_of(const std::function<void()>& f) {
    // message_of is handed the callable, not the caught exception, so f must fail the same way
    // again after its first run.
    EXPECT_THROW(f(), Signature::error);
    return qrx_test::message_of(f);
  }
};

TEST_F(SignatureTest, IdentifiersAritiesAndClashes) {
  Symbol* x = sig.add_symbol("x", integer);
  EXPECT_EQ(x->get_id(), 1u);
  EXPECT_EQ(sig.add_symbol("x", integer), x);
  // The application type comes first and the result last, so these four components give arity 2.
  const Type* fn = universe.make_type({universe.get_application_type(), integer, integer, boolean});
  Symbol* f = sig.add_symbol("f", fn);
  EXPECT_EQ(f->get_id(), 2u);
  EXPECT_EQ(f->get_arity(), 2u);
  EXPECT_EQ(f->get_output_type(), boolean);
  EXPECT_EQ(sig.add_symbol("b", boolean)->get_output_type(), boolean);
  EXPECT_EQ(error_of([&] { sig.add_symbol("x", real); }),
            "A symbol with name `x' already exists, with type: Int");
  EXPECT_EQ(error_of([&] { sig.remove_symbol("nope"); }), "No symbol with name `nope' is present");
  EXPECT_EQ(sig.get_symbol("x"), x);
  // These bytes lie above 127 and are negative where char is signed; lookup and removal must still
  // find the name.
  const std::string high = "\xc3\xa9t\xc3\xa9";
  Symbol* h = sig.add_symbol(high.c_str(), integer);
  EXPECT_EQ(sig.get_symbol(high.c_str()), h);
  EXPECT_EQ(h->get_name(), high);
  sig.remove_symbol(high.c_str());
  EXPECT_EQ(sig.get_symbol(high.c_str()), nullptr);
}

TEST_F(SignatureTest, WithdrawalRevivalAndRetirement) {
  Symbol* x = sig.add_symbol("x", integer);
  sig.add_symbol("y", integer);
  sig.remove_symbol("x");
  EXPECT_EQ(sig.get_symbol("x"), nullptr);
  EXPECT_EQ(error_of([&] { sig.remove_symbol("x"); }), "No symbol with name `x' is present");
  EXPECT_EQ(sig.add_symbol("x", integer), x);
  EXPECT_EQ(x->get_id(), 1u);
  sig.remove_symbol("x");
  sig.remove_symbol("y");
  Symbol* x_real = sig.add_symbol("x", real); // retires the withdrawn x
  EXPECT_NE(x_real, x);
  // The withdrawn x and y still hold identifiers 1 and 2, so the new symbol gets 3.
  EXPECT_EQ(x_real->get_id(), 3u);
  EXPECT_EQ(sig.gc_removed(), 2u);
  EXPECT_EQ(sig.gc_removed(), 0u);
  int live = 0;
  for (const auto& entry : sig) {
    EXPECT_STREQ(entry.first, "x");
    ++live;
  }
  EXPECT_EQ(live, 1);
}

TEST_F(SignatureTest, CollectionResetsTheIdentifierCounter) {
  std::vector<Symbol*> symbols;
  for (int i = 1; i <= 9; ++i)
    symbols.push_back(sig.add_symbol(("s" + std::to_string(i)).c_str(), integer));
  sig.remove_symbol("s9");
  qrx::hsh::HashSet<const Symbol*> keep;
  keep.insert(symbols[4]);
  EXPECT_EQ(sig.gc(keep), 8u); // the withdrawn s9 and the seven live ones not kept
  // s5 has identifier 5 and is the highest survivor, so numbering resumes at 6, not at 10.
  EXPECT_EQ(sig.add_symbol("new", integer)->get_id(), 6u);
  EXPECT_EQ(sig.get_symbol("s5"), symbols[4]);
  EXPECT_EQ(sig.gc({}), 2u);
  EXPECT_EQ(sig.add_symbol("first", integer)->get_id(), 1u);
}

TEST(SymbolTag, Names) {
  EXPECT_EQ(qrx::SymbolTag::to_str(qrx::SymbolTag::UNKNOWN), "SymbolTag::UNKNOWN");
  EXPECT_EQ(qrx::SymbolTag::to_str(qrx::SymbolTag::BV_ADD), "SymbolTag::BV_ADD");
  EXPECT_EQ(qrx::SymbolTag::BV_ADD, 27);
  EXPECT_EQ(qrx::SymbolTag::to_str(81), "SymbolTag::EXISTS");
  // 81 is the last tag; the number after it gives an empty text rather than a failure.
  EXPECT_EQ(qrx::SymbolTag::to_str(82), "");
}

} // namespace
