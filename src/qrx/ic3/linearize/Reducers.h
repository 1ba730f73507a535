// The two minimisers of the linearisation refiner: each candidate is tied
// to a fresh assumption label, the check under all labels must be
// unsatisfiable, and the candidates whose labels form the unsat core are
// kept.
//
//   qrx::ic3::AxiomsReducer r(&logger, &options, &tm, &unroller);
//   r(cex_formula, k, init_candidates, trans_candidates, &init_out, &trans_out);
//   qrx::ic3::AssignmentReducer a(&logger, &options, &tm);
//   a(formula, assignment, &kept);     // a subset that still implies formula
//
// Both throw Prover::error (code -1) when the check is not unsatisfiable.
#pragma once

#include "qrx/env/Environment.h"
#include "qrx/ic3/abs/PredRefMinimizer.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <vector>

namespace qrx::ic3 {

class AxiomsReducer {
public:
  AxiomsReducer(Logger* logger, OptionsManager* options, TermManager* tm, Unroller* unroller)
      : logger(logger), tm(tm), options(options), unroller(unroller) {}
  ~AxiomsReducer() { delete env; }
  AxiomsReducer(const AxiomsReducer&) = delete;
  AxiomsReducer& operator=(const AxiomsReducer&) = delete;

  // formula: the unrolling up to step k; an initial candidate counts at
  // step 0, a transition candidate at every step 0 to k.
  void operator()(const Term_* formula, int k, const std::vector<const Term_*>& init_candidates,
                  const std::vector<const Term_*>& trans_candidates,
                  std::vector<const Term_*>* init_out, std::vector<const Term_*>* trans_out);
  // ".lm" followed by the index.
  const Term_* create_assumption_label(std::size_t index);

  Logger* logger;
  TermManager* tm;
  OptionsManager* options;
  Unroller* unroller;
  Environment* env = nullptr; // owned
};

class AssignmentReducer {
public:
  AssignmentReducer(Logger* logger, OptionsManager* options, const TermManager* tm)
      : logger(logger), options(options), tm(tm) {}
  ~AssignmentReducer() { delete env; }
  AssignmentReducer(const AssignmentReducer&) = delete;
  AssignmentReducer& operator=(const AssignmentReducer&) = delete;

  // Appends to out the literals of assignment (the caller's terms) that the
  // proof of assignment -> formula needs.
  void operator()(const Term_* formula, const std::vector<const Term_*>& assignment,
                  std::vector<const Term_*>* out);
  // ".am" followed by the index, in the environment's term manager.
  const Term_* create_assumption_label(std::size_t index);

  Logger* logger;
  OptionsManager* options;
  const TermManager* tm;
  Environment* env = nullptr; // owned; a term manager of its own
};

} // namespace qrx::ic3
