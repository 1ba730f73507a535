// The encoders between integers and bit-vectors, and those that give the
// operators whose value SMT-LIB leaves open a value the solvers can reason
// about: bit-vector division and remainder by zero, the minimum and maximum
// of two zeros of opposite sign, and floating-point to bit-vector
// conversions outside the target range, each an uninterpreted function.
#pragma once

#include "qrx/encoders/ConstraintEncoder.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {

// The atom extract[i:i](v) = 1.
const Term_* bv_bit_set(TermManager& mgr, const Term_* v, unsigned long i);
// The unsigned value of the width-w bit-vector v as an integer sum of
// if-then-else terms, whose defining constraints are appended to side.
const Term_* bv_value_sum(TermManager& mgr, const Term_* v, unsigned long w,
                          std::vector<const Term_*>& side);

// int2bv: u equals the unsigned value of t plus a multiple of 2^w (for
// negative u, -u and the negation of t).
class IntToBvEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::INT_TO_BV; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
};

// The unsigned or signed integer value of a bit-vector, as a sum over its bits.
class IntFromBvEncoder : public ConstraintEncoder::enc_fun {
public:
  explicit IntFromBvEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;

private:
  SymbolTag::tag tag_;
};

// op(a, 0) = f(a) for a function f per width.
class BvDivEncoder : public ConstraintEncoder::enc_fun {
public:
  explicit BvDivEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
  const Symbol* get_uf_div(TermManager& mgr, unsigned long width);
  void forget() override { uf_cache_.clear(); }

private:
  SymbolTag::tag tag_;
  hsh::HashMap<std::uint64_t, const Symbol*> uf_cache_;
};

// min or max of +0 and -0 is f(a, b), a zero.
class FpMinMaxEncoder : public ConstraintEncoder::enc_fun {
public:
  explicit FpMinMaxEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
  const Symbol* get_uf_minmax(TermManager& mgr, unsigned long e, unsigned long s);
  void forget() override { uf_cache_.clear(); }

private:
  SymbolTag::tag tag_;
  hsh::HashMap<std::uint64_t, const Symbol*> uf_cache_; // by e << 32 | s
};

// The conversion is replaced by f(r, x), equal to it inside the target range.
class FpToBvEncoder : public ConstraintEncoder::enc_fun {
public:
  explicit FpToBvEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;

private:
  SymbolTag::tag tag_;
};

} // namespace qrx
