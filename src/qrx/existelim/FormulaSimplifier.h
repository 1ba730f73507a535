// Simplifiers of the formulas that elimination produces.
//
// BoolSimplifier is a Boolean simplifier as a callable object;
// AigBoolSimplifier rebuilds a formula's Boolean skeleton through an
// and-inverter graph. FormulaSimplifier removes the arithmetic atoms whose
// truth value the formula does not need: it compares the formula with a
// copy over primed arithmetic constants, drops each atom whose agreement
// with its primed copy is implied by the others, and rebuilds an equivalent
// formula over the kept atoms as an interpolant. When no such interpolant
// comes out (integer lemmas over constants the solver made up), the
// formula is returned as it is.
//
//   qrx::existelim::AigBoolSimplifier aig(tm);
//   qrx::existelim::FormulaSimplifier simp(tm, logger, &aig);
//   simp(f);      // (x <= 1) or (x <= 2)  gives a formula over x <= 2 only
//
// The checks run in environments of their own, made and destroyed by each
// call; the primed constants (named ".<name>_primed") stay in the term
// manager.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/simplification/TermAigSimplifier.h"

#include <sstream>
#include <utility>
#include <vector>

namespace qrx {
class Logger;
class Term_;
class TermManager;
} // namespace qrx

namespace qrx::existelim {

class BoolSimplifier {
public:
  virtual ~BoolSimplifier() = default;
  virtual const Term_* operator()(const Term_* formula) = 0;
};

class AigBoolSimplifier : public BoolSimplifier {
public:
  explicit AigBoolSimplifier(TermManager& mgr) : simplifier_(mgr) {}
  const Term_* operator()(const Term_* formula) override { return simplifier_(formula); }

private:
  TermAigSimplifier simplifier_;
};

class FormulaSimplifier {
public:
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  using AtomPairs = std::vector<std::pair<const Term_*, const Term_*>>;

  // Copies a formula over the primed arithmetic constants, recording each
  // arithmetic atom with its primed copy.
  class Visitor {
  public:
    Visitor(TermManager& mgr, TermMap* primes, AtomPairs* atoms)
        : mgr_(mgr), primes_(primes), atoms_(atoms) {}
    int visit(const Term_* t, bool pre);
    const Term_* get_newvar(const Term_* c);
    const Term_* image(const Term_* t) const { return images_.find(t)->second; }

  private:
    TermManager& mgr_;
    TermMap* primes_;
    AtomPairs* atoms_;
    TermMap images_;
    std::vector<const Term_*> args_;
    std::ostringstream name_;
  };

  // Pairs the arithmetic atoms of the theory lemmas that mention primed
  // constants' originals with their primed copies.
  class ExtraConstrVisitor {
  public:
    ExtraConstrVisitor(TermManager& mgr, hsh::HashSet<const Term_*>* known, TermMap* primes,
                       AtomPairs* atoms)
        : mgr_(mgr), known_(known), primes_(primes), atoms_(atoms) {}
    int visit(const Term_* t, bool pre);

  private:
    TermManager& mgr_;
    hsh::HashSet<const Term_*>* known_;
    TermMap* primes_;
    AtomPairs* atoms_;
    std::vector<const Term_*> stack_;
    TermMap memo_;
    std::vector<const Term_*> args_;
  };

  FormulaSimplifier(TermManager& mgr, Logger& logger, BoolSimplifier* simplifier)
      : mgr_(mgr), logger_(logger), simplifier_(simplifier) {}

  const Term_* operator()(const Term_* formula);

  // Whether t is an equality, an arithmetic <= atom or a congruence.
  static bool is_arith_atom(const TermManager& mgr, const Term_* t);

private:
  TermManager& mgr_;
  Logger& logger_;
  BoolSimplifier* simplifier_;
};

} // namespace qrx::existelim
