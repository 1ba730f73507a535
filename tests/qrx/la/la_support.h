// Test-only helpers for the linear arithmetic core: a term vocabulary of
// real variables, random linear literals over it, a checker that a proof tree is a valid Farkas
// certificate of a conflict, and the Craig check of interpolants on random
// splits of refuted literals (z3 in process as the judge).
#pragma once

#include "qrx/infrastructure/QNumber.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/ConstraintMapper.h"
#include "qrx/la/LaProof.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/la/Solver.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/preprocessing/z3_terms.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qrx_test {

using qrx::QNumber;
using qrx::Term_;
using qrx::la::DNumber;

// Variables x0.. of type Real (or Int), and linear sums over them built
// without simplification, so the mapper sees the structure as written.
struct LaVocabulary {
  qrx::TermManager& tm;
  std::vector<const Term_*> vars;

  LaVocabulary(qrx::TermManager& m, int n, bool ints = false, const char* prefix = "x") : tm(m) {
    tm.set_simplification(false);
    const qrx::Type* t = ints ? tm.get_int_type() : tm.get_real_type();
    for (int i = 0; i < n; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol(prefix + std::to_string(i), t)));
  }
  const Term_* num(const QNumber& q) { return tm.make_number(q); }
  // Σ c·x over (coefficient, variable index) pairs; a coefficient 1 is left out.
  const Term_* sum(const std::vector<std::pair<QNumber, int>>& monos) {
    const Term_* s = nullptr;
    for (const auto& [c, i] : monos) {
      const Term_* t = c == QNumber(1) ? vars[i] : tm.make_times(num(c), vars[i]);
      s = s == nullptr ? t : tm.make_plus(s, t);
    }
    return s;
  }
};

// One random literal: Σ c·x rel k with rel one of <=, <, >=, >, =, ≠.
struct Literal {
  std::vector<std::pair<QNumber, int>> monos;
  int rel; // 0 <=, 1 <, 2 >=, 3 >, 4 =, 5 !=
  QNumber k;
  bool swap; // written k ⋈ sum instead of sum ⋈ k
};

inline QNumber random_rational(std::mt19937& rng, int range, bool fractions) {
  long n = static_cast<long>(rng() % (2 * range + 1)) - range;
  long d = fractions && rng() % 4 == 0 ? 2 + static_cast<long>(rng() % 2) : 1;
  return QNumber(n) / QNumber(d);
}

inline Literal random_literal(std::mt19937& rng, int nvars, bool dense) {
  Literal l;
  for (int i = 0; i < nvars; ++i) {
    if (!dense && rng() % 3 != 0) continue;
    QNumber c = random_rational(rng, 3, true);
    if (c.is_zero()) c = QNumber(1);
    l.monos.emplace_back(c, i);
  }
  if (l.monos.empty()) l.monos.emplace_back(QNumber(1), static_cast<int>(rng() % nvars));
  const unsigned r = rng() % 10;
  l.rel = r < 2 ? 0 : r < 4 ? 1 : r < 5 ? 2 : r < 7 ? 3 : r < 9 ? 4 : 5;
  l.k = random_rational(rng, 6, true);
  l.swap = rng() % 2 == 0;
  return l;
}

// The literal's atom in qrx terms, with its polarity.
inline std::pair<const qrx::Term_*, bool> to_term(LaVocabulary& v, const Literal& l) {
  qrx::TermManager& tm = v.tm;
  const qrx::Term_* s = v.sum(l.monos);
  const qrx::Term_* k = v.num(l.k);
  switch (l.rel) {
  case 0: { // s <= k, or −k <= −s
    const qrx::Term_* m = v.num(QNumber(-1));
    return {l.swap ? tm.make_leq(tm.make_times(m, k), tm.make_times(m, s)) : tm.make_leq(s, k),
            false};
  }
  case 1: // s < k: not (k <= s)
    return {tm.make_leq(k, s), true};
  case 2: // s >= k
    return {tm.make_leq(k, s), false};
  case 3: // s > k: not (s <= k)
    return {tm.make_leq(s, k), true};
  case 4:
    return {l.swap ? tm.make_equal(k, s) : tm.make_equal(s, k), false};
  default:
    return {l.swap ? tm.make_equal(k, s) : tm.make_equal(s, k), true};
  }
}

// A derived fact Σ c·x <= bound over LA variables.
struct Fact {
  qrx::la::Equation lhs;
  DNumber bound;
};

// Checks Farkas certificates: every leaf is a hypothesis of an allowed
// constraint, combinations use non-negative coefficients, and the sum,
// with every slack variable replaced by its defining row, is 0 <= b with
// b < 0.
class FarkasChecker {
public:
  FarkasChecker(qrx::la::Solver& s, qrx::la::ConstraintMapper& cm, const std::set<int>& allowed)
      : s_(s), cm_(cm), allowed_(allowed) {}

  bool refutes(const qrx::la::LaProof* p) {
    if (auto* n = dynamic_cast<const qrx::la::LaNeq*>(p)) {
      if (allowed_.count(n->constraint) == 0) return fail("LaNeq of a constraint not allowed");
      if (s_.constraint(n->constraint).kind() != qrx::la::RangeConstraint::DISEQ)
        return fail("LaNeq of a constraint that is no disequality");
      const int saved = open_diseq_;
      open_diseq_ = n->constraint;
      const bool ok = refutes(n->p1) && refutes(n->p2);
      open_diseq_ = saved;
      return ok;
    }
    Fact f;
    if (!derive(p, f)) return false;
    expand_slacks(f.lhs);
    if (f.lhs.size() != 0) return fail("combination leaves " + f.lhs.to_str(true));
    if (DNumber::compare(f.bound, DNumber::zero) >= 0)
      return fail("combination gives 0 <= " + f.bound.to_str());
    return true;
  }

  // The fact a proof derives (for implication proofs).
  bool derive(const qrx::la::LaProof* p, Fact& out) {
    using namespace qrx::la;
    if (p == nullptr) return fail("missing proof");
    if (auto* h = dynamic_cast<const LaHyp*>(p)) return hyp(h->constraint, h->side, out);
    if (auto* c = dynamic_cast<const LaComb*>(p)) {
      if (c->coeff1().sign() < 0 || c->coeff2().sign() < 0) return fail("negative coefficient");
      Fact a, b;
      if (!derive(c->p1, a) || !derive(c->p2, b)) return false;
      out.lhs = scaled(a.lhs, c->coeff1());
      for (const auto& m : b.lhs.monomials())
        out.lhs.add_monomial(m.coeff * c->coeff2(), m.var);
      out.bound = a.bound * c->coeff1() + b.bound * c->coeff2();
      return true;
    }
    if (auto* i = dynamic_cast<const LaCombImp*>(p)) return derive(i->proof, out);
    return fail("unexpected node");
  }

  void expand_slacks(qrx::la::Equation& e) {
    for (bool again = true; again;) {
      again = false;
      for (const auto& m : e.monomials()) {
        if (!cm_.is_equation_var(m.var)) continue;
        const QNumber c = m.coeff;
        const int s = m.var;
        e.add_monomial(-c, s);
        for (const auto& r : cm_.get_equation(s)->monomials())
          e.add_monomial(r.coeff * c, r.var);
        again = true;
        break;
      }
    }
  }

  std::string why;

private:
  bool fail(const std::string& w) {
    if (why.empty()) why = w;
    return false;
  }
  static qrx::la::Equation scaled(const qrx::la::Equation& e, const QNumber& c) {
    qrx::la::Equation out;
    for (const auto& m : e.monomials())
      out.add_monomial(m.coeff * c, m.var);
    return out;
  }
  bool hyp(int id, int side, Fact& out) {
    using qrx::la::RangeConstraint;
    if (allowed_.count(id) == 0) return fail("hypothesis " + std::to_string(id) + " not allowed");
    const RangeConstraint& r = s_.constraint(id);
    const DNumber unit(QNumber(0), 1);
    bool lower = false;
    DNumber b = r.bound;
    switch (r.kind()) {
    case RangeConstraint::LOWER:
    case RangeConstraint::UPPER:
      if (side != 0) return fail("side on a bound");
      lower = r.kind() == RangeConstraint::LOWER;
      break;
    case RangeConstraint::EQUAL:
      if (side == 0) return fail("equality without side");
      lower = side > 0;
      break;
    case RangeConstraint::DISEQ:
      // A half of a disequality holds only inside its refutation.
      if (id != open_diseq_ || side == 0) return fail("disequality half outside its LaNeq");
      lower = side > 0;
      b = lower ? b + unit : b - unit;
      break;
    default:
      return fail("bad kind");
    }
    out.lhs = qrx::la::Equation();
    out.lhs.add_monomial(QNumber(lower ? -1 : 1), r.var);
    out.bound = lower ? b * QNumber(-1) : b;
    return true;
  }

  qrx::la::Solver& s_;
  qrx::la::ConstraintMapper& cm_;
  std::set<int> allowed_;
  int open_diseq_ = 0;
};

// The uninterpreted symbols of a term.
inline std::set<const qrx::Symbol*> symbols(qrx::TermManager& tm, const Term_* t) {
  std::set<const qrx::Symbol*> out;
  std::set<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* s = stack.back();
    stack.pop_back();
    if (!seen.insert(s).second) continue;
    if (!tm.is_interpreted(s->get_symbol())) out.insert(s->get_symbol());
    for (std::uint64_t i = 0; i < s->get_arity(); ++i)
      stack.push_back(s->get_child(i));
  }
  return out;
}

// The conjunction of the literals.
inline const Term_* conjunction(qrx::TermManager& tm, const std::vector<qrx::TheoryLit>& ls) {
  const Term_* f = tm.get_true_term();
  for (qrx::TheoryLit l : ls)
    f = tm.make_and(f, l.negated() ? tm.make_not(l.atom()) : l.atom());
  return f;
}

// The Craig conditions of I for the literals of A and B; empty when they
// hold. The shared symbols are those of the atoms registered on each side.
inline std::string craig_fault(qrx::TermManager& tm, Z3Terms& z3,
                               const std::vector<qrx::TheoryLit>& a,
                               const std::vector<qrx::TheoryLit>& b,
                               const std::vector<qrx::TheoryLit>& a_atoms,
                               const std::vector<qrx::TheoryLit>& b_atoms, const Term_* i) {
  if (z3.check(tm.make_and(conjunction(tm, a), tm.make_not(i))) != Z3_L_FALSE)
    return "A does not imply I = " + i->to_str();
  if (z3.check(tm.make_and(i, conjunction(tm, b))) != Z3_L_FALSE)
    return "I = " + i->to_str() + " is consistent with B";
  const auto sa = symbols(tm, conjunction(tm, a_atoms)), sb = symbols(tm, conjunction(tm, b_atoms));
  for (const qrx::Symbol* s : symbols(tm, i))
    if (sa.count(s) == 0 || sb.count(s) == 0)
      return "I = " + i->to_str() + " names " + s->get_name();
  return "";
}

// A random split of refuted literals by atom: A only (one half), B only
// (three eighths) or both. The literals of an atom in both parts count as
// B's, and as A's when the summaries come from B (mode 2).
struct CraigSplit {
  std::vector<qrx::TheoryLit> a_only, b_only, ab, a_atoms, b_atoms;

  CraigSplit(const std::vector<qrx::TheoryLit>& refuted, std::mt19937& rng) {
    std::map<const Term_*, unsigned> side;
    for (qrx::TheoryLit l : refuted) {
      auto [it, fresh] = side.emplace(l.atom(), rng() % 8);
      const unsigned s = it->second;
      (s < 4 ? a_only : s < 7 ? b_only : ab).push_back(l);
      if (!fresh) continue;
      if (s < 4 || s == 7) a_atoms.push_back(l);
      if (s >= 4) b_atoms.push_back(l);
    }
  }
  static bool from_b(qrx::la::Interpolator::Mode m) {
    return m == qrx::la::Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B;
  }
  std::vector<qrx::TheoryLit> a(qrx::la::Interpolator::Mode m) const {
    return from_b(m) ? joined(a_only) : a_only;
  }
  std::vector<qrx::TheoryLit> b(qrx::la::Interpolator::Mode m) const {
    return from_b(m) ? b_only : joined(b_only);
  }

private:
  std::vector<qrx::TheoryLit> joined(const std::vector<qrx::TheoryLit>& part) const {
    std::vector<qrx::TheoryLit> out = part;
    out.insert(out.end(), ab.begin(), ab.end());
    return out;
  }
};

// The Craig check of one split in each mode; interpolant(classifier,
// mode) gives the interpolant of the refutation under the classifier of
// the split. The first fault with its mode, empty when every mode passes;
// *checks counts the modes checked.
template <class Interpolant>
std::string craig_fault_in_modes(qrx::TermManager& tm, Z3Terms& z3, qrx::DpllSolver* engine,
                                 const CraigSplit& s, Interpolant interpolant, int* checks) {
  using qrx::la::Interpolator;
  qrx::itp::AtomClassifier groups;
  groups.engine = engine;
  qrx::itp::TheoryAtomClassifier c(&groups);
  for (qrx::TheoryLit l : s.a_atoms)
    c.add_A_atom(l.atom());
  for (qrx::TheoryLit l : s.b_atoms)
    c.add_B_atom(l.atom());
  for (Interpolator::Mode mode :
       {Interpolator::SINGLE_SUMMARY_FROM_A, Interpolator::MULTIPLE_SUMMARIES_FROM_A,
        Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B}) {
    const Term_* i = interpolant(c, mode);
    const std::string fault = craig_fault(tm, z3, s.a(mode), s.b(mode), s.a_atoms, s.b_atoms, i);
    ++*checks;
    if (!fault.empty()) return "mode " + std::to_string(mode) + ": " + fault;
  }
  return "";
}

} // namespace qrx_test
