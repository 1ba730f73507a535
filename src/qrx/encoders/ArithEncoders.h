// The arithmetic encoders of the constraint encoder: integer modular
// congruence, floor, products with an if-then-else factor over numerals,
// the sign lines of products, and rational division. None replaces its
// term; each defines it by side constraints (and fresh integer constants).
#pragma once

#include "qrx/encoders/ConstraintEncoder.h"

#include <vector>

namespace qrx {

// a = b mod m: t holds exactly when a = b + m*x for an integer x, and
// otherwise a - b - m*x lies between 1 and m - 1.
class IntModCongrEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::INT_MOD_CONGR; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;

private:
  QNumber modulus_;
};

// floor(u) <= u < floor(u) + 1.
class FloorEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::FLOOR; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
};

// ite(c, 2, 3) * y: one constraint per leaf, (not path) or (t = leaf * y).
class TimesIteEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
  // The path condition of each numeral leaf of the tree e; false when a
  // leaf is no numeral or a subtree is shared.
  bool collect_terminals(TermManager& mgr, const Term_* e, std::vector<const Term_*>& conditions,
                         std::vector<const Term_*>& leaves);
  void add_axioms(TermManager& mgr, const Term_* t, const Term_* g,
                  const std::vector<const Term_*>& conditions,
                  const std::vector<const Term_*>& leaves, std::vector<const Term_*>& side);
};

// The zero and sign lines of a product of two non-numerals.
class TimesZeroLineEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
};

// a / b: b * t = a unless b = 0; division by zero gives 0, or with
// div_by_zero_uf the value of a function of the dividend.
class DivideEncoder : public ConstraintEncoder::enc_fun {
public:
  explicit DivideEncoder(bool div_by_zero_uf) : div_by_zero_uf_(div_by_zero_uf) {}
  SymbolTag::tag get_tag() const override { return SymbolTag::DIVIDE; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
  void forget() override { uf_symbol_ = nullptr; }

private:
  const Symbol* uf_symbol_ = nullptr;
  bool div_by_zero_uf_;
};

} // namespace qrx
