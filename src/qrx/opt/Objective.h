// An objective: a term to minimise or maximise, the cost term whose model
// value is the objective's value, and the constraint asserted with it
// (cost = term, and the bounds of a min-max constant). The searches and the
// engines read the fields directly.
#pragma once

#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermBank.h"

namespace qrx::opt {

class Objective {
public:
  enum goal { MINIMIZE = 0, MAXIMIZE = 1 };

  Objective(int goal, const Term_* term, const Term_* cost, const Term_* constraint)
      : goal(goal), term(term), cost(cost), constraint(constraint) {}
  virtual ~Objective() = default;

  int goal;
  const Term_* term;
  const Term_* cost;
  const Term_* constraint;
};

// An integer or real objective.
class LaObjective : public Objective {
public:
  using Objective::Objective;
};

// A bit-vector objective; the sentinels lie one beyond the type's values
// read with the signedness, the ideal value is an unsigned bit pattern.
class BvObjective : public Objective {
public:
  BvObjective(int goal, const Term_* term, const Term_* cost, const Term_* constraint,
              bool is_signed, unsigned width, const QNumber& lower, const QNumber& upper,
              const QNumber& ideal)
      : Objective(goal, term, cost, constraint), is_signed(is_signed), width(width), lower(lower),
        upper(upper), ideal(ideal) {}

  bool is_signed;
  unsigned width;
  QNumber lower;
  QNumber upper;
  QNumber ideal;
};

// A floating-point objective: the format, its lowest (-oo) and highest
// (+oo) values, and the ideal bit pattern (the most negative finite value
// when minimising, the greatest finite value when maximising).
class FpObjective : public Objective {
public:
  FpObjective(int goal, const Term_* term, const Term_* cost, const Term_* constraint,
              IEEEFloat::format format, const QNumber& ideal)
      : Objective(goal, term, cost, constraint), format(format),
        lowest(format, IEEEFloat::ROUND_NEAREST_EVEN),
        highest(format, IEEEFloat::ROUND_NEAREST_EVEN), ideal(ideal) {
    lowest.self_inf(true);
    highest.self_inf(false);
  }

  IEEEFloat::format format;
  IEEEFloat lowest;
  IEEEFloat highest;
  QNumber ideal;
};

} // namespace qrx::opt
