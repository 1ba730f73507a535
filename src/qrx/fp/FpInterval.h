// The interval domain of floating-point reasoning: bounds on terms, the
// intervals of terms with the history of their narrowings, constraints over
// bounds, the trail of bounds and the midpoints of intervals.
//
// Intervals are taken in the domain order (packed_lt): NaN, -inf, the
// negative values by decreasing magnitude, -0, +0, the positive values by
// increasing magnitude, +inf. Bounds are compared only by this order and by
// bit identity.
//
//   qrx::fp::FpIntervalDomain dom(&tm);
//   qrx::fp::FpBoundsTrail trail(dom);
//   trail.push_bound(dom.new_element(FpBoundElement::LOWER, x, two));   // x >= 2
//   trail.interval(x).lo();                                             // 2
//   dom.release_element(trail.pop_bound());
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qrx::fp {

// a is before b in the domain order.
bool packed_lt(const IEEEFloat& a, const IEEEFloat& b);
// a and b have the same bit pattern (and format).
bool identical(const IEEEFloat& a, const IEEEFloat& b);

// One bound on one term: var >= value (lower) or var <= value (upper), in
// the domain order. The kind is the lowest bit of the term word.
struct FpBoundElement {
  enum Kind : unsigned { UPPER = 0, LOWER = 1 };

  FpBoundElement() = default;
  FpBoundElement(Kind k, const Term_* t, const IEEEFloat& v)
      : var(reinterpret_cast<std::uintptr_t>(t) | k), value(v) {}

  const Term_* term() const { return reinterpret_cast<const Term_*>(var & ~std::uintptr_t(1)); }
  bool is_lower() const { return (var & 1u) != 0; }
  Kind kind() const { return is_lower() ? LOWER : UPPER; }

  std::ostream& print(std::ostream& os) const;
  std::string to_str() const;

  std::uintptr_t var = 0; // the bounded term, with the kind in bit 0
  IEEEFloat value;        // the bound, in the format of the term's sort
};

// The interval of one term with the history of its narrowings.
struct FpValueInterval {
  static constexpr bool INFO_LOWER = true;
  static constexpr bool INFO_UPPER = false;

  // Gives an interval without levels its first level: [NaN, +inf] of t's
  // format, or the single value of a floating-point numeral.
  void init_from_type(const TermManager* mgr, const Term_* t);
  void push_lower(const IEEEFloat& v) {
    lower.push_back(v);
    info.push_back(INFO_LOWER);
  }
  void push_upper(const IEEEFloat& v) {
    upper.push_back(v);
    info.push_back(INFO_UPPER);
  }
  void pop_level();

  bool has_levels() const { return !info.empty(); }
  std::size_t levels() const { return info.size(); }
  const IEEEFloat& lo() const { return lower.back(); }
  const IEEEFloat& hi() const { return upper.back(); }
  IEEEFloat& lo() { return lower.back(); }
  IEEEFloat& hi() { return upper.back(); }
  // Upper bound before lower bound (only for an interval with levels).
  bool is_empty() const { return packed_lt(hi(), lo()); }

  std::string to_str() const;

  std::vector<IEEEFloat> lower; // lower bounds; the last is the current one
  std::vector<IEEEFloat> upper; // upper bounds; the last is the current one
  std::vector<bool> info;       // per level: which stack it pushed
};
std::ostream& operator<<(std::ostream& os, const FpValueInterval& i);

// The assignment: the interval of every term that a bound touched.
class FpValueElement : public hsh::HashMap<const Term_*, FpValueInterval> {
public:
  std::string to_str() const;
};
std::ostream& operator<<(std::ostream& os, const FpValueElement& e);

class FpIntervalDomain;

// The trail of bounds, with what each push changed so that pops undo it.
class FpBoundsTrail {
public:
  explicit FpBoundsTrail(FpIntervalDomain& d);
  FpBoundsTrail(const FpBoundsTrail&) = delete;
  FpBoundsTrail& operator=(const FpBoundsTrail&) = delete;

  void push_bound(const FpBoundElement* e);
  // Removes the last bound; the caller gives it back to the domain's pool
  // unless it is a sentinel.
  const FpBoundElement* pop_bound();
  // The current interval of t, inserted and initialised when needed.
  FpValueInterval& interval(const Term_* t);
  void debug_dump(bool terminals_only) const;

  FpIntervalDomain& domain;
  TermManager* mgr;
  FpValueElement values;
  std::vector<std::uint64_t> marks;
  std::vector<const Term_*> changes;
  const Term_* conflict = nullptr;
  std::vector<const FpBoundElement*> bounds;
};

// A constraint: a disjunction of bounds, or a theory literal.
class FpConstraint {
public:
  virtual ~FpConstraint() = default;
  virtual std::ostream& print(std::ostream& os) const = 0;
  std::string to_str() const;
};

class FpBoundsConstraint : public FpConstraint, public std::vector<FpBoundElement> {
public:
  FpBoundsConstraint() = default;
  explicit FpBoundsConstraint(std::vector<FpBoundElement> elements)
      : std::vector<FpBoundElement>(std::move(elements)) {}
  std::ostream& print(std::ostream& os) const override;
};

class FpTLitConstraint : public FpConstraint {
public:
  explicit FpTLitConstraint(TheoryLit l) : lit(l) {}
  std::ostream& print(std::ostream& os) const override;
  TheoryLit lit;
};

// The domain of one check: the two sentinels and the pool of bounds.
class FpIntervalDomain {
public:
  // Told each bound that remove_redundant drops, with the bound kept for it.
  using RedundantHook =
      std::function<void(const FpBoundElement& dropped, const FpBoundElement& kept)>;

  explicit FpIntervalDomain(TermManager* m);
  ~FpIntervalDomain();
  FpIntervalDomain(const FpIntervalDomain&) = delete;
  FpIntervalDomain& operator=(const FpIntervalDomain&) = delete;

  const FpBoundElement* get_top() const { return &top; }
  const FpBoundElement* get_bottom() const { return &bottom; }
  FpBoundElement* new_element(FpBoundElement::Kind k, const Term_* t, const IEEEFloat& v);
  void release_element(const FpBoundElement* e);
  // a implies b.
  bool leq(const FpBoundElement* a, const FpBoundElement* b) const;
  // Keeps only the weakest bound of each term and side of a disjunction.
  void remove_redundant(std::vector<const FpBoundElement*>& v,
                        const RedundantHook* notify = nullptr) const;
  FpBoundsConstraint* get_constraint(const std::vector<const FpBoundElement*>& v) const;

  TermManager* mgr;
  FpBoundElement top;
  FpBoundElement bottom;

private:
  static constexpr std::size_t BLOCK = 1024;
  struct Slot {
    alignas(FpBoundElement) unsigned char bytes[sizeof(FpBoundElement)];
  };
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::size_t used_in_last_ = BLOCK; // slots handed out of the last block
  std::vector<void*> free_;          // released records, reused first
};

// A literal of the interval proofs: [var >= c] (c a numeral term, negated
// by bit 0 of lit), or a theory literal when var is null.
struct FpBoundLit {
  TheoryLit to_lit(TermManager* mgr) const;
  std::string to_str() const;
  std::string to_term_str() const;

  const Term_* var = nullptr;
  std::uintptr_t lit = 0;
};

namespace utils {
// A value between a and b in the domain order; one step above a when they
// are identical.
IEEEFloat pick_mid_packed(const IEEEFloat& a, const IEEEFloat& b);
// The arithmetic midpoint rounded toward negative; the packed one with NaN.
IEEEFloat pick_mid_avg(IEEEFloat a, IEEEFloat b);
[[noreturn]] void abort_segfault();
} // namespace utils

} // namespace qrx::fp
