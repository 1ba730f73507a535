// The standard substitution rules of top-level propagation. Each rule
// recognises one shape of top-level conjunct and proposes the term it fixes
// and that term's value; it never replaces a protected term.
//
//   EqSubst            x = t                  x := t (or t := x when t is the variable)
//   RatPolyEqSubst     ... + x + ... = r      x := r - (the other summands)
//   IffSubst           p <-> q                p := q
//   NotIffSubst        not (p <-> q)          p := not q
//   BoolConstSubst     p                      p := true
//   NegBoolConstSubst  not p                  p := false
//   BVZextEqSubst      zext(y) = c            y := the low bits of c
//   BVSextEqSubst      sext(y) = c            y := the low bits of c
//   BVSelectEqSubst    extract(x) = c         x := concat(fresh high bits, c, fresh low bits)
//   BVDiseqOneSubst    not (v = k), width 1   v := the other bit
#pragma once

#include "qrx/preprocessing/ToplevelPropagator.h"

#include <vector>

namespace qrx::tpsubst {

using Rule = ToplevelPropagator::subst_check_fun;

class EqSubst : public Rule {
public:
  using Rule::operator();
  bool operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom, const Term_** var,
                  const Term_** value, bool* keep) override;
  std::string get_name() const override { return "EqSubst"; }
};

// Solves a linear sum for a summand of coefficient 1 or -1. A sum that lists
// the chosen summand more than once is refused.
class RatPolyEqSubst : public Rule {
public:
  using Rule::operator();
  bool operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom, const Term_** var,
                  const Term_** value) override;
  bool first_iteration_only() const override { return true; }
  std::string get_name() const override { return "RatPolyEqSubst"; }

private:
  std::vector<const Term_*> work_stack_;
};

#define QRX_TPSUBST_RULE(Name)                                                                     \
  class Name : public Rule {                                                                       \
  public:                                                                                          \
    using Rule::operator();                                                                        \
    bool operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,                 \
                    const Term_** var, const Term_** value) override;                              \
    std::string get_name() const override { return #Name; }                                        \
  };
QRX_TPSUBST_RULE(IffSubst)
QRX_TPSUBST_RULE(NotIffSubst)
QRX_TPSUBST_RULE(BVZextEqSubst)
QRX_TPSUBST_RULE(BVSextEqSubst)
QRX_TPSUBST_RULE(BVDiseqOneSubst)
QRX_TPSUBST_RULE(BoolConstSubst)
QRX_TPSUBST_RULE(NegBoolConstSubst)
QRX_TPSUBST_RULE(BVSelectEqSubst)
#undef QRX_TPSUBST_RULE

// Files one object of each standard rule on prop, in the order of trial.
void register_standard_substitutions(ToplevelPropagator& prop);

} // namespace qrx::tpsubst
