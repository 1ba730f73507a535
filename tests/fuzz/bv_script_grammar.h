// A small grammar of SMT-LIB 2 scripts over bit-vectors with arrays and
// uninterpreted functions (QF_ABV, QF_AUFBV, QF_UFBV), driven by a stream
// of choices: the fuzz target takes its choices from the fuzzer's bytes, a
// differential test from a seeded generator. Every script is well sorted:
// a few bit-vector constants of widths 1, 4 and 8, Boolean constants,
// arrays between those widths (A logics) and functions over them (UF
// logics); terms mix the arithmetic, bitwise, shift, division, extraction,
// extension and concatenation operators, reads and writes of arrays,
// function applications and if-then-else; atoms are equalities (of arrays
// too), unsigned and signed comparisons and distinct. A script ends with
// one check-sat.
//
//   qrx_fuzz::ByteChoices c(data, size);
//   const std::string script = qrx_fuzz::bv_script(c);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrx_fuzz {

// A source of choices: next(n) is in [0, n).
class Choices {
public:
  virtual ~Choices() = default;
  virtual unsigned next(unsigned n) = 0;
};

// Choices read from bytes, one byte each; 0 once the bytes are used up,
// which ends every recursion at its leaves.
class ByteChoices : public Choices {
public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned next(unsigned n) override { return pos_ < size_ ? data_[pos_++] % n : 0; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Choices of a linear congruential generator: the same seed gives the same
// scripts.
class SeededChoices : public Choices {
public:
  explicit SeededChoices(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
  unsigned next(unsigned n) override {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((state_ >> 33) % n);
  }

private:
  std::uint64_t state_;
};

namespace detail {

class ScriptBuilder {
public:
  explicit ScriptBuilder(Choices& c) : c_(c) {}

  std::string build() {
    const unsigned logic = c_.next(3);
    arrays_ = logic != 2;
    functions_ = logic != 0;
    static const char* const names[] = {"QF_ABV", "QF_AUFBV", "QF_UFBV"};
    std::string out = std::string("(set-logic ") + names[logic] + ")\n";
    for (unsigned w : kWidths)
      for (int i = 0; i < 2; ++i)
        out += "(declare-const " + var(w, i) + " (_ BitVec " + std::to_string(w) + "))\n";
    out += "(declare-const p Bool)\n(declare-const q Bool)\n";
    if (arrays_)
      for (int i = 0; i < 2; ++i)
        out += "(declare-const " + array_name(i) + " (Array (_ BitVec " +
               std::to_string(index_width(i)) + ") (_ BitVec " + std::to_string(element_width(i)) +
               ")))\n";
    if (functions_)
      out += "(declare-fun f ((_ BitVec 4)) (_ BitVec 4))\n"
             "(declare-fun g ((_ BitVec 8) (_ BitVec 1)) (_ BitVec 8))\n"
             "(declare-fun h ((_ BitVec 4)) Bool)\n";
    const unsigned n = 1 + c_.next(4);
    for (unsigned i = 0; i < n; ++i)
      out += "(assert " + formula(3) + ")\n";
    return out + "(check-sat)\n";
  }

private:
  static constexpr unsigned kWidths[3] = {1, 4, 8};

  static std::string var(unsigned w, int i) {
    return std::string(i == 0 ? "x" : "y") + std::to_string(w);
  }
  static std::string array_name(int i) { return i == 0 ? "a" : "b"; }
  // a: 8 -> 8 (the width of the reads of the crash of re-entered atoms),
  // b: 4 -> 1.
  static unsigned index_width(int i) { return i == 0 ? 8 : 4; }
  static unsigned element_width(int i) { return i == 0 ? 8 : 1; }

  unsigned width() { return kWidths[c_.next(3)]; }

  std::string literal(unsigned w) {
    const unsigned v = c_.next(1u << w);
    std::string bits;
    for (unsigned i = w; i-- > 0;)
      bits += ((v >> i) & 1) != 0 ? '1' : '0';
    return "#b" + bits;
  }

  std::string array(int i, int depth) {
    if (depth <= 0 || c_.next(3) == 0) return array_name(i);
    if (c_.next(4) == 0)
      return "(ite " + formula(depth - 1) + " " + array(i, depth - 1) + " " + array(i, depth - 1) +
             ")";
    return "(store " + array(i, depth - 1) + " " + term(index_width(i), depth - 1) + " " +
           term(element_width(i), depth - 1) + ")";
  }

  std::string term(unsigned w, int depth) {
    if (depth <= 0) return c_.next(3) == 0 ? literal(w) : var(w, static_cast<int>(c_.next(2)));
    const std::string W = std::to_string(w);
    switch (c_.next(16)) {
    case 0:
      return literal(w);
    case 1:
    case 2:
      return var(w, static_cast<int>(c_.next(2)));
    case 3: {
      static const char* const ops[] = {"bvadd", "bvsub", "bvmul", "bvand", "bvor", "bvxor"};
      return std::string("(") + ops[c_.next(6)] + " " + term(w, depth - 1) + " " +
             term(w, depth - 1) + ")";
    }
    case 4: {
      static const char* const ops[] = {"bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvshl", "bvlshr"};
      return std::string("(") + ops[c_.next(6)] + " " + term(w, depth - 1) + " " +
             term(w, depth - 1) + ")";
    }
    case 5:
      return std::string(c_.next(2) == 0 ? "(bvnot " : "(bvneg ") + term(w, depth - 1) + ")";
    case 6:
      return "(ite " + formula(depth - 1) + " " + term(w, depth - 1) + " " + term(w, depth - 1) +
             ")";
    case 7:
    case 8:
      for (int i = 0; arrays_ && i < 2; ++i)
        if (element_width(i) == w)
          return "(select " + array(i, depth - 1) + " " + term(index_width(i), depth - 1) + ")";
      break;
    case 9:
    case 10:
      if (functions_ && w == 4) return "(f " + term(4, depth - 1) + ")";
      if (functions_ && w == 8) return "(g " + term(8, depth - 1) + " " + term(1, depth - 1) + ")";
      break;
    case 11:
      // A slice of a wider term.
      if (w < 8) {
        const unsigned low = c_.next(8 - w + 1);
        return "((_ extract " + std::to_string(low + w - 1) + " " + std::to_string(low) + ") " +
               term(8, depth - 1) + ")";
      }
      break;
    case 12:
      if (w == 8) return "(concat " + term(4, depth - 1) + " " + term(4, depth - 1) + ")";
      if (w == 4) return "((_ zero_extend 3) " + term(1, depth - 1) + ")";
      break;
    case 13:
      if (w == 8) return "((_ sign_extend 4) " + term(4, depth - 1) + ")";
      break;
    default:
      break;
    }
    return var(w, static_cast<int>(c_.next(2)));
  }

  std::string atom(int depth) {
    const unsigned w = width();
    switch (c_.next(8)) {
    case 0:
      return c_.next(2) == 0 ? "p" : "q";
    case 1: {
      static const char* const ops[] = {"bvult", "bvule", "bvslt", "bvsle"};
      return std::string("(") + ops[c_.next(4)] + " " + term(w, depth) + " " + term(w, depth) + ")";
    }
    case 2:
      return "(distinct " + term(w, depth) + " " + term(w, depth) + " " + term(w, depth) + ")";
    case 3:
      if (arrays_) {
        const int i = static_cast<int>(c_.next(2));
        return "(= " + array(i, depth) + " " + array(i, depth) + ")";
      }
      break;
    case 4:
      if (functions_) return "(h " + term(4, depth) + ")";
      break;
    default:
      break;
    }
    return "(= " + term(w, depth) + " " + term(w, depth) + ")";
  }

  std::string formula(int depth) {
    if (depth <= 0) return atom(0);
    switch (c_.next(6)) {
    case 0:
      return "(not " + formula(depth - 1) + ")";
    case 1:
      return "(and " + formula(depth - 1) + " " + formula(depth - 1) + ")";
    case 2:
      return "(or " + formula(depth - 1) + " " + formula(depth - 1) + ")";
    default:
      return atom(depth - 1);
    }
  }

  Choices& c_;
  bool arrays_ = false;
  bool functions_ = false;
};

} // namespace detail

inline std::string bv_script(Choices& c) {
  return detail::ScriptBuilder(c).build();
}

} // namespace qrx_fuzz
