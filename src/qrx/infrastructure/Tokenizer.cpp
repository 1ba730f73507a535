// The tokenizer's implementations (delimiter set, white space) and trim.
#include "qrx/infrastructure/Tokenizer.h"

#include <cctype>

namespace qrx::str {

bool IsSpace::operator()(char c) const {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class Pred> class Tokenizer::TokenizerImpl : public TokenizerBase {
public:
  TokenizerImpl(const std::string* text, Pred pred, std::uint64_t max_splits)
      : text_(text), pred_(std::move(pred)), max_splits_(max_splits) {}
  std::uint64_t begin() override {
    advance();
    return 0;
  }
  std::uint64_t next() override {
    if (pos_ == npos) return npos;
    const std::uint64_t start = pos_;
    advance();
    return start;
  }
  const std::string& current() const override { return token_; }

private:
  void rest() {
    token_ = pos_ < text_->size() ? text_->substr(pos_) : std::string();
    pos_ = npos;
  }
  void advance() {
    if (max_splits_ != 0 && splits_ >= max_splits_) {
      rest();
      return;
    }
    for (std::uint64_t k = pos_; k < text_->size(); ++k) {
      if (pred_((*text_)[k])) {
        token_ = text_->substr(pos_, k - pos_);
        pos_ = k + 1;
        ++splits_;
        return;
      }
    }
    rest();
  }

  const std::string* text_;  // the text split; not owned
  Pred pred_;                // which characters separate tokens
  std::uint64_t max_splits_; // separators that may end a token; 0: no limit
  std::uint64_t splits_ = 0; // tokens ended by a separator so far
  std::string token_;        // the current token
  std::uint64_t pos_ = 0;    // where the next token starts; npos: none follows
};

Tokenizer::Tokenizer(const std::string& text, const char* delimiters, std::size_t max_splits)
    : impl_(std::make_unique<TokenizerImpl<IsDelim>>(&text, IsDelim{delimiters}, max_splits)) {}

Tokenizer::Tokenizer(const std::string& text, std::size_t max_splits)
    : impl_(std::make_unique<TokenizerImpl<IsSpace>>(&text, IsSpace{}, max_splits)) {}

Tokenizer::~Tokenizer() = default;

Tokenizer::iterator Tokenizer::begin() {
  if (!impl_) return iterator(nullptr, TokenizerBase::npos);
  return iterator(impl_.get(), impl_->begin());
}

Tokenizer::iterator Tokenizer::end() {
  if (!impl_) return iterator(nullptr, TokenizerBase::npos);
  return iterator(impl_.get(), impl_->end());
}

std::vector<std::string> Tokenizer::to_vector() {
  std::vector<std::string> out;
  for (iterator it = begin(), e = end(); it != e; ++it)
    out.push_back(*it);
  return out;
}

std::string trim(const std::string& s) {
  const IsSpace space;
  std::size_t b = 0, e = s.size();
  while (e > 0 && space(s[e - 1]))
    --e;
  while (b < e && space(s[b]))
    ++b;
  return s.substr(b, e - b);
}

} // namespace qrx::str
