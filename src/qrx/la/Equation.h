// A linear equation Σ c·x (+ k) = 0 over numbered variables: the tableau
// row, the slack definition and the linear sum of the arithmetic layer.
// Monomials are sorted by strictly increasing variable and never have a
// zero coefficient. One tagged word holds either the constant (an owned
// rational, address with bit 0 set) or the basic variable v (as 2·(v + 1))
// of a row in solved form, where v has coefficient −1 and the row reads
// v = Σ (the other monomials).
//
//   qrx::la::Equation e;
//   e.add_monomial(2, 3); e.add_monomial(4, 5);   // 2·x3 + 4·x5
//   e.change_basic_var(5);                        // x5 = 1/2·x3
#pragma once

#include "qrx/infrastructure/QNumber.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qrx::la {

class Equation {
public:
  struct VarCoeff {
    int var;
    QNumber coeff;
  };

  Equation() = default;
  Equation(const Equation& o);
  Equation& operator=(const Equation& o);
  // The moved-from equation is left empty (no monomials, no constant).
  Equation(Equation&& o) noexcept : tag_(o.tag_), monos_(std::move(o.monos_)) {
    o.tag_ = 0;
    o.monos_.clear();
  }
  Equation& operator=(Equation&& o) noexcept;
  ~Equation();

  Equation* new_copy() const { return new Equation(*this); }

  void add_monomial(const QNumber& coeff, int var);
  // Only on rows without a basic variable.
  void add_constant(const QNumber& q);
  Equation& mult(const QNumber& q);

  const QNumber& get_coeff(int var) const;
  int get_basic_var() const {
    return (tag_ != 0 && (tag_ & 1u) == 0) ? static_cast<int>(tag_ / 2) - 1 : -1;
  }
  void set_basic_var(int v) {
    free_constant();
    tag_ = 2 * static_cast<std::uint64_t>(v + 1);
  }
  // The constant, null when there is none.
  const QNumber* get_constant() const {
    return (tag_ & 1u) != 0 && tag_ > 1 ? reinterpret_cast<const QNumber*>(tag_ & ~std::uint64_t(1))
                                        : nullptr;
  }
  bool is_simple() const;
  std::vector<int> get_variables() const;
  const std::vector<VarCoeff>& monomials() const { return monos_; }
  std::size_t size() const { return monos_.size(); }

  // Solves the row for v, which occurs in it: v gets coefficient −1.
  void change_basic_var(int v);
  // Replaces x_v, which occurs here, by its definition in `def` (where v
  // has coefficient −1). Variables whose coefficient cancels are appended
  // to `cancelled` when given; `scratch` (passed empty) comes back with
  // the old monomials so its capacity is reused.
  void substitute_var(int v, const Equation& def, std::vector<int>* cancelled,
                      std::vector<VarCoeff>& scratch);
  void substitute_var(int v, const Equation& def, std::vector<int>* cancelled);

  // "2*x3 + -1*x5 + 7 = 0"; without `all`, the basic variable's monomial
  // is left out; "EMPTY" for a row with nothing.
  std::string to_str(bool all) const;

  static const QNumber coeff_zero;

private:
  void free_constant();
  QNumber* constant() { return const_cast<QNumber*>(get_constant()); }

  std::uint64_t tag_ = 0;
  std::vector<VarCoeff> monos_;
};

} // namespace qrx::la
