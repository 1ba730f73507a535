// The two engines that optimise one floating-point objective from outside
// the floating-point solver, on the objective's IEEE bit pattern (N + 1
// bits for exponent width e and significand width m, N = e + m: bit N the
// sign, then the exponent, then the significand). Both first exclude NaN
// as the objective's value; everything they assert lives in one backtrack
// point of the check.
//
// OFPBSEngine decides the bits one at a time from the sign down, each
// preferred value coming from an attractor: the class of value the optimum
// is heading for. A refuted preference may move the attractor and rewrite
// the preferences of the bits still to come.
//
// OFPBLSEngine walks a pivot pattern from the sign down: each step checks
// whether the objective can be no worse than the float of the pivot and
// keeps or flips the pivot's bit by the answer, a binary search over the
// ordered patterns.
#pragma once

#include "qrx/opt/Engine.h"
#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx::opt {

// What both engines share: the saved model, the model reads and the start
// of the search (first model, NaN exclusion).
class FpBitEngine : public ModelSavingEngine {
public:
  explicit FpBitEngine(OptEnvironment* env) : ModelSavingEngine(env) {}

  // True for a floating-point objective when fp_opt_engine names this
  // engine.
  bool should_handle(OptSearch* const* pos) override;
  // Optimises the first search of the range: 1, 0 or -1. The environment
  // has as many backtrack points afterwards as before, also when an
  // exception passes.
  int check(OptSearch* const* first, OptSearch* const* last) override;
  using Engine::check;

  // Hands t's model value to the search as a sat step and keeps the
  // search's model; whether the search goes on.
  bool do_store_solution(OptSearch* s, const Term_* t);

protected:
  // The engine's search of one objective.
  virtual int do_search(OptSearch* s) = 0;
  // After search_start (and what the engine set up before it): the first
  // model, then NaN excluded as the objective's value. 1 when the engine's
  // loop should run (*done false), else the search's answer (*done true).
  int start(OptSearch* s, bool* done);
  // The widths of the objective term's type.
  void widths(OptSearch* s, unsigned long* e, unsigned long* m) const;

  int engine_number_ = 0;
};

class OFPBSEngine : public FpBitEngine {
public:
  enum attractor {
    MINUS_INF = 0,
    MINUS_MAX = 1,
    MINUS_ZERO = 2,
    PLUS_ZERO = 3,
    PLUS_MAX = 4,
    PLUS_INF = 5,
    NO_ATTRACTOR = 6
  };

  explicit OFPBSEngine(OptEnvironment* env) : FpBitEngine(env) { engine_number_ = 1; }

  int do_ofpbs_search(OptSearch* s);
  // Makes the constants a_k (k = 0 .. N; a_k stands for bit N - k of the
  // cost's pattern) and asserts their definitions; returns N + 1.
  std::size_t do_init_search(OptSearch* s, std::vector<const Term_*>& attrs);
  // The pattern of the goal's infinity; returns the first attractor.
  static attractor init_expected_values(std::vector<bool>& expected, int goal, unsigned long e,
                                        unsigned long m);
  // Records the forced value f at position k (where the expected bit was
  // refuted) and moves the attractor; whether it moved.
  static bool update_expected_values(std::vector<bool>& expected, attractor& a, bool f,
                                     std::size_t k, unsigned long e, unsigned long m);
  // Hands the attribute constants from position start on to the CDCL
  // engine as preferred branches with the expected phases.
  void do_set_polarity_and_branching(const std::vector<const Term_*>& attrs,
                                     const std::vector<bool>& expected, std::size_t start,
                                     unsigned long e, unsigned long m, attractor a);

protected:
  int do_search(OptSearch* s) override { return do_ofpbs_search(s); }
};

class OFPBLSEngine : public FpBitEngine {
public:
  explicit OFPBLSEngine(OptEnvironment* env) : FpBitEngine(env) { engine_number_ = 2; }

  int do_ofpbls_search(OptSearch* s);
  // The pivot pattern of step i (bit N - i decided), pattern[b] being bit
  // b; refuted: the previous step's proposal failed.
  static void update_fp_piv(int goal, std::vector<bool>& pattern, unsigned long e, unsigned long m,
                            std::size_t i, bool refuted);

protected:
  int do_search(OptSearch* s) override { return do_ofpbls_search(s); }
};

} // namespace qrx::opt
