// Linear ranking functions of lassos: for a stem (a path into the loop)
// and a loop (one iteration, current to next state), finds by Farkas' lemma
// a supporting invariant s.x + s0 >= 0 established by the stem and kept by
// the loop, and a ranking function r.x + r0 that stays at or above 0 and
// decreases by some delta > 0 on every iteration; the rank returned is read
// back from an interpolant of the loop against the rank below 0.
//
//   qrx::ic3::LassoRankFinder f(&logger, &model, &opts);
//   qrx::ic3::RankRel r = f(stem, loop);   // {rank, 0}, or {null, null}
//
// Both formulas are conjunctions over the current-state variables and their
// next-state copies; only their <= atoms and negated <= atoms count. The
// template covers the numeric state variables at construction; the
// coefficient and multiplier constants ("rankfind." and "lambda") are made
// once and reused by every call.
#pragma once

#include "qrx/env/Environment.h"
#include "qrx/ic3/live/RankRel.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace qrx::ic3 {

class LassoRankFinder {
public:
  // A linear inequality sum(c . t) <= k, or < k when strict.
  struct Leq {
    hsh::HashMap<const Term_*, const Term_*> coeffs; // term to its coefficient
    const Term_* constant = nullptr;                 // the right-hand side
    bool strict = false;
  };
  // Writes (<= (+ (* c t) ...) k), with "<" for a strict one.
  struct outleq {
    outleq(const TermManager& tm, const Leq* leq) : tm(tm), leq(leq) {}
    const TermManager& tm;
    const Leq* leq;
  };

  // The visitor of get_matrix's walk: 1 (do not descend) for a <= atom or
  // its negation, which becomes a row, 2 (descend) for any other term.
  struct LeqVisitor {
    int visit(const Term_* t, bool preorder);
    LassoRankFinder* owner;
    std::vector<Leq>& out;
  };

  LassoRankFinder(Logger* logger, ModelManager* model, OptionsManager* options);
  LassoRankFinder(const LassoRankFinder&) = delete;
  LassoRankFinder& operator=(const LassoRankFinder&) = delete;

  RankRel operator()(const Term_* stem, const Term_* loop);

  // One Leq per <= atom or negated <= atom of f, each distinct subterm once.
  void get_matrix(const Term_* f, std::vector<Leq>& out);
  // The normal form of a <= atom or its negation: constants to the right,
  // and over the integers not(a <= b) as b - a <= -1.
  static Leq mk_leq(TermManager* tm, const Term_* atom);
  // Coefficients cur[i] on x_i and next[i] on x_i' (each when given).
  Leq get_ineq(const std::vector<const Term_*>* cur, const std::vector<const Term_*>* next,
               const Term_* constant);
  // Asserts that the rows imply the target, by non-negative multipliers.
  void assert_farkas(Environment& env, const std::vector<Leq>& rows, const Leq& target, int id);
  const Term_* get_lambda(int row, int id);

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  int fresh_count = 1;
  std::vector<const Term_*> vars; // numeric state variables, in state-variable order
  std::vector<const Term_*> s_coeffs;
  std::vector<const Term_*> r_coeffs;
  const Term_* s0 = nullptr;
  const Term_* r0 = nullptr;
  const Term_* delta_var = nullptr;
  const Term_* lbl_r0 = nullptr;
  const Term_* lbl_s0 = nullptr;

  struct PairHash {
    std::uint64_t operator()(const std::pair<int, int>& p) const {
      return (std::uint64_t(std::uint32_t(p.first)) << 32) ^ std::uint32_t(p.second);
    }
  };
  hsh::HashMap<std::pair<int, int>, const Term_*, PairHash> lambdas;

private:
  // A constant ".<name>.<fresh_count>" of the type.
  const Term_* fresh_var(const std::string& name, const Type* type);
};

std::ostream& operator<<(std::ostream& out, const LassoRankFinder::outleq& o);

} // namespace qrx::ic3
