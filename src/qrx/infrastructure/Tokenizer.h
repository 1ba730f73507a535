// Splitting text into tokens at delimiter characters or at white space,
// and trimming white space.
//
//   qrx::str::Tokenizer t(line, "=", 1);        // at the first "=" only
//   std::vector<std::string> parts = t.to_vector();   // "a=b=c" -> "a", "b=c"
//   qrx::str::trim(" \t a b \r");               // "a b"
//
// Every separator ends a token, so consecutive separators give empty tokens
// and a text with n separators gives n + 1 tokens; with a split limit m the
// last of at most m + 1 tokens holds the rest of the text. White space is
// what isspace classifies so in the C locale. The text is not copied: it
// must outlive the tokenizer. A tokenizer supports one traversal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qrx::str {

// The interface of a tokenizer implementation; positions are offsets where
// tokens start, -1 (all bits set) past the last one.
class TokenizerBase {
public:
  static constexpr std::uint64_t npos = ~std::uint64_t{0};
  virtual ~TokenizerBase() = default;
  // Computes the first token; its position is 0.
  virtual std::uint64_t begin() = 0;
  virtual std::uint64_t end() { return npos; }
  // Moves to the next token; its position, or npos when there is none.
  virtual std::uint64_t next() = 0;
  virtual const std::string& current() const = 0;
};

struct IsSpace {
  bool operator()(char c) const;
};

class Tokenizer {
public:
  struct IsDelim {
    std::string delimiters; // the separator characters
    bool operator()(char c) const { return delimiters.find(c) != std::string::npos; }
  };
  template <class Pred> class TokenizerImpl;

  class iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    iterator(TokenizerBase* impl, std::uint64_t pos) : impl_(impl), pos_(pos) {}
    reference operator*() const { return impl_->current(); }
    pointer operator->() const { return &impl_->current(); }
    iterator& operator++() {
      pos_ = impl_->next();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.impl_ == b.impl_ && a.pos_ == b.pos_;
    }

  private:
    TokenizerBase* impl_; // the tokenizer walked
    std::uint64_t pos_;   // start of the current token; npos at the end
  };

  // Splits at any character of delimiters; max_splits 0 means no limit.
  Tokenizer(const std::string& text, const char* delimiters, std::size_t max_splits);
  // Splits at white space; max_splits 0 means no limit.
  Tokenizer(const std::string& text, std::size_t max_splits);
  // The text is not copied, so a temporary text is refused.
  Tokenizer(std::string&& text, const char* delimiters, std::size_t max_splits) = delete;
  Tokenizer(std::string&& text, std::size_t max_splits) = delete;
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  iterator begin();
  iterator end();
  // Every token, in order.
  std::vector<std::string> to_vector();

private:
  std::unique_ptr<TokenizerBase> impl_; // the splitting implementation
};

// s without white space at both ends.
std::string trim(const std::string& s);

} // namespace qrx::str
