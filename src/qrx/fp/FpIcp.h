// Interval constraint propagation over floating-point terms: a literal
// becomes projection constraints, each narrowing the interval of one term
// from the intervals of the terms it relates; check_sat sweeps them over an
// assignment and answers whether the constraint can still hold. Narrowed
// intervals go into a working copy (`changed`); the assignment only gains
// the initial intervals of terms it did not hold.
//
//   qrx::fp::FpIcp icp(&logger, domain, true, 1);
//   icp.check_sat(values, qrx::fp::FpTLitConstraint(lit), 1, false);
//   icp.changed;   // term -> narrowed interval
//
// Every projection encloses the IEEE-754 results: no value that satisfies
// the relation is dropped, whatever the rounding when the rounding-mode
// operand is not fixed.
#pragma once

#include "qrx/fp/FpInterval.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Logger.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qrx::fp {

class FpIcp {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  struct ProjData {
    const Term_* term = nullptr; // the operation term; null for a predicate
    const Term_* lhs = nullptr;  // first operand / argument
    const Term_* rhs = nullptr;  // second operand / argument, or null
    const Term_* rm = nullptr;   // the rounding-mode operand, or null
    TheoryLit lit;               // the literal (predicate) or the positive atom (operation)
  };
  using Proj = const Term_* (FpIcp::*)(const ProjData&);
  struct ProjConstr {
    Proj proj = nullptr;
    ProjData data;
    bool inverse = false;
  };
  struct stats {
    std::uint64_t calls = 0;
    std::uint64_t attempts = 0;
    std::uint64_t propagations = 0;
  };
  struct Hasher {
    std::uint64_t operator()(Proj p) const {
      unsigned char bytes[sizeof(Proj)];
      std::memcpy(bytes, &p, sizeof(Proj));
      std::uint64_t h = 0;
      for (unsigned char b : bytes)
        h = 31 * h + b;
      return h;
    }
  };
  // The callback of the term walk that collects operation constraints.
  struct ProjVisitor {
    ProjVisitor(FpIcp* i, TheoryLit l, bool inv) : icp(i), lit(l), with_inverse(inv) {}
    // 1: do not enter the children; 2: enter them.
    int visit(const Term_* t, bool before);
    FpIcp* icp;
    TheoryLit lit;
    bool with_inverse;
  };

  FpIcp(Logger* logger, FpIntervalDomain& domain, bool with_inverse, int unused);
  FpIcp(const FpIcp&) = delete;
  FpIcp& operator=(const FpIcp&) = delete;

  void set_single_propoagation_limit(int limit);
  void set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode);
  // False when c cannot hold under the assignment; narrowings in `changed`.
  bool check_sat(FpValueElement& assignment, const FpConstraint& c, int pass_limit, bool deduce);
  bool is_unit(const FpValueElement& assignment, const FpConstraint& c) const;
  void debug_check_propagation(const Term_*, ProjConstr*) {}
  void init_propagation(TheoryLit lit);
  // The current interval of t (working copy first).
  const FpValueInterval& get_interval(const Term_* t);
  FpValueInterval& get_writable_interval(const Term_* t);

  // Direct projections.
  const Term_* proj_add_direct(const ProjData& d);
  const Term_* proj_sub_direct(const ProjData& d);
  const Term_* proj_mul_direct(const ProjData& d);
  const Term_* proj_div_direct(const ProjData& d);
  const Term_* proj_cast_direct(const ProjData& d);
  const Term_* proj_neg_direct(const ProjData& d);
  // Inverse projections.
  const Term_* proj_add_inv1(const ProjData& d);
  const Term_* proj_add_inv2(const ProjData& d);
  const Term_* proj_sub_inv1(const ProjData& d);
  const Term_* proj_sub_inv2(const ProjData& d);
  const Term_* proj_mul_inv1(const ProjData& d);
  const Term_* proj_mul_inv2(const ProjData& d);
  const Term_* proj_div_inv1(const ProjData& d);
  const Term_* proj_div_inv2(const ProjData& d);
  const Term_* proj_cast_inv(const ProjData& d);
  const Term_* proj_neg_inv(const ProjData& d);
  // Comparisons.
  const Term_* proj_eq_arg1(const ProjData& d);
  const Term_* proj_eq_arg2(const ProjData& d);
  const Term_* proj_eq_neg_arg1(const ProjData& d);
  const Term_* proj_eq_neg_arg2(const ProjData& d);
  const Term_* proj_fpeq_arg1(const ProjData& d);
  const Term_* proj_fpeq_arg2(const ProjData& d);
  const Term_* proj_fpeq_neg_arg1(const ProjData& d);
  const Term_* proj_fpeq_neg_arg2(const ProjData& d);
  const Term_* proj_lt_arg1(const ProjData& d);
  const Term_* proj_lt_arg2(const ProjData& d);
  const Term_* proj_lt_neg_arg1(const ProjData& d);
  const Term_* proj_lt_neg_arg2(const ProjData& d);
  const Term_* proj_le_arg1(const ProjData& d);
  const Term_* proj_le_arg2(const ProjData& d);
  const Term_* proj_le_neg_arg1(const ProjData& d);
  const Term_* proj_le_neg_arg2(const ProjData& d);
  // Classification predicates.
  const Term_* proj_isnan(const ProjData& d);
  const Term_* proj_isnan_neg(const ProjData& d);
  const Term_* proj_isinf(const ProjData& d);
  const Term_* proj_isinf_neg(const ProjData& d);
  const Term_* proj_iszero(const ProjData& d);
  const Term_* proj_iszero_neg(const ProjData& d);
  const Term_* proj_issubnormal(const ProjData& d);
  const Term_* proj_issubnormal_neg(const ProjData& d);
  const Term_* proj_isnormal(const ProjData& d);
  const Term_* proj_isnormal_neg(const ProjData& d);

  Logger* logger;
  FpIntervalDomain& domain;
  TermManager* mgr;
  bool with_inverse;
  int unused_arg;
  FpValueElement* values = nullptr;
  FpValueElement changed;
  hsh::HashMap<TheoryLit, std::vector<ProjConstr*>> lit_constraints;
  std::deque<ProjConstr*> queue;
  hsh::HashMap<Proj, std::string, Hasher> proj_names;
  hsh::HashMap<const Term_*, IEEEFloat::rounding_mode> rounding_values;
  int single_propagation_limit = -1;
  const Term_* chain_term = nullptr;
  int chain_length = 0;
  struct stats* stats; // where the counters go: own_stats unless an owner redirects it
  struct stats own_stats;

private:
  enum Op { ADD = 0, SUB = 1, MUL = 2, DIV = 3 };
  enum Side { LOWER, UPPER };

  ProjConstr* new_constr();
  bool propagate(int pass_limit, bool deduce);
  bool is_deduction_leaf(const Term_* t) const;

  void set_empty(const Term_* u);
  void set_nan(const Term_* u);
  void exclude_nan(const Term_* u);
  void set_lo(const Term_* u, const IEEEFloat& v);
  void set_hi(const Term_* u, const IEEEFloat& v);
  const Term_* set_special_value(const Term_* u, int code);
  IEEEFloat::rounding_mode get_rounding_mode(const Term_* rm, Side side) const;
  bool known_rounding(const Term_* rm, IEEEFloat::rounding_mode* mode) const;
  const Term_* exact_result(const Term_* u, const ProjData& d, const IEEEFloat& r, bool narrow);
  const Term_* eval_exact(Op op, const Term_* u, const ProjData& d, bool narrow);
  const Term_* exact_cast(const Term_* u, const ProjData& d, bool narrow);
  const Term_* exact_neg(const Term_* u, const ProjData& d, bool narrow);
  const Term_* direct_arith(Op op, const ProjData& d);
  const Term_* arith_special(Op op, const ProjData& d, bool* handled);
  const Term_* inverse_arith(Op op, const Term_* u, const Term_* other, const ProjData& d, int row);
  IEEEFloat strict_bound(Op op, Side mode, const IEEEFloat& a, const IEEEFloat& b,
                         bool step_first) const;
  const Term_* narrow_to(const Term_* u, const IEEEFloat& lo, const IEEEFloat& hi, bool* changed);

  const Term_* do_proj_eq_neg_arg1(const ProjData& d, bool ieee);
  const Term_* do_proj_lt_arg1(const ProjData& d, bool may_remove_nan);
  const Term_* do_proj_le_arg1(const ProjData& d, bool may_remove_nan);
  const Term_* do_proj_lt_arg2(const ProjData& d, bool may_remove_nan);
  const Term_* do_proj_le_arg2(const ProjData& d, bool may_remove_nan);
  const Term_* order_worker(const ProjData& d, bool target_lhs, bool strict, bool may_remove_nan);
  int classify_first_step(const Term_* x, bool positive, bool* written);

  static constexpr std::size_t BLOCK = 1024;
  std::vector<std::unique_ptr<ProjConstr[]>> constr_pool_;
  std::size_t used_in_last_ = BLOCK;
  hsh::HashSet<TheoryLit> built_; // signed literals whose constraints exist
  std::vector<bool> walk_marks_;  // visit marks of the term walk
};

} // namespace qrx::fp
