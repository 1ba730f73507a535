// Tests of the tokenizer (delimiter sets, white space, split limits, empty
// tokens) and of trim.
#include "qrx/infrastructure/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Runs strings through the tokenizer and trim and compares whole token lists, so empty tokens
// count too. The two helpers cover the two constructors: one takes a delimiter set, the other
// splits at white space.
Tokens split(const std::string& text, const char* delimiters, std::size_t limit) {
  qrx::str::Tokenizer t(text, delimiters, limit);
  return t.to_vector();
}
Tokens words(const std::string& text) {
  qrx::str::Tokenizer t(text, 0);
  return t.to_vector();
}

TEST(Tokenizer, SplitsAtEverySeparator) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::size_t limit;
    Tokens want;
  };
  // The limit counts splits, not tokens, and 0 means no limit: "a=b=c" with limit 1 splits once
  // and leaves "b=c" whole. Each separator used ends a token, so n splits give n + 1 tokens, and
  // empty text still gives one empty token.
  const Case cases[] = {
      {"a=b=c", "=", 1, {"a", "b=c"}},
      {"a=b=c", "=", 0, {"a", "b", "c"}},
      {"key", "=", 1, {"key"}},
      {"=", "=", 1, {"", ""}},
      {"==", "=", 1, {"", "="}},
      {"a;b,c", ",;", 0, {"a", "b", "c"}},
      {"x,", ",", 0, {"x", ""}},
      {"", ",", 0, {""}},
      {"", "=", 3, {""}},
      {",,a", ",", 0, {"", "", "a"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split(c.text, c.delimiters, c.limit), c.want) << c.text;
  // Runs of blanks are not merged: five separators' worth of care is not needed, since four blanks
  // around two words give five tokens, three of them empty.
  EXPECT_EQ(words(" a  b "), (Tokens{"", "a", "", "b", ""}));
  EXPECT_EQ(words("a\tb\nc"), (Tokens{"a", "b", "c"}));
  EXPECT_EQ(words(""), (Tokens{""}));
  const std::string text = "a b c d";
  qrx::str::Tokenizer limited(text, 2);
  EXPECT_EQ(limited.to_vector(), (Tokens{"a", "b", "c d"}));
}

TEST(Tokenizer, IteratorWalksOnce) {
  const std::string text = "p,q";
  qrx::str::Tokenizer t(text, ",", 0);
  auto it = t.begin();
  EXPECT_EQ(*it, "p");
  ++it;
  EXPECT_EQ(*it, "q");
  // Stepping past the last token must reach end().
  ++it;
  EXPECT_TRUE(it == t.end());
}

TEST(Tokenizer, Trim) {
  EXPECT_EQ(qrx::str::trim(" \t a b \r"), "a b");
  EXPECT_EQ(qrx::str::trim(""), "");
  EXPECT_EQ(qrx::str::trim("  "), "");
  EXPECT_EQ(qrx::str::trim("x"), "x");
}

} // namespace
