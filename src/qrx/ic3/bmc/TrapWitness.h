// A counterexample to "eventually always p" without a loop: a finite path
// from an initial state into a trap. The trap is a region R of states in
// which p is false, with a choice of successor for each of them (the next
// value of every state variable and the value of every input, as terms
// over the current state) whose step is a transition of the model that
// stays in R. Following the choice for ever from the path's end is an
// infinite run that leaves p at every step. A run whose states never
// repeat (a counter that grows beside an array written further) has no
// lasso, but a violation of a safety-shaped property has such a trap: past
// its bad prefix every continuation is fair.
//
//   qrx::ic3::TrapWitness t;
//   if (qrx::ic3::find_trap(&model, prop, 20, &options, &t) &&
//       qrx::ic3::judge_trap(&model, prop, t) == qrx::ic3::CheckOutcome::PASSED) ...
//
// Both take the model's initial states, transition relation and
// properties as they are; a model with a time variable, diverging
// variables (whose lassos compare less than the state) or constraints of
// single steps is not searched, and its traps are refused.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/witness/Refutation.h"

#include <string>
#include <vector>

namespace qrx::ic3 {

struct TrapWitness {
  Witness steps;                  // the path: each state's values, the last one in the trap
  const Term_* region = nullptr;  // R, over the state variables
  std::vector<const Term_*> from; // the next-state copies and the inputs
  std::vector<const Term_*> to;   // the value chosen for each, over the state variables
};

// Searches paths of at most max_k transitions ending in a state where
// prop is false, and from the last such state a trap: the candidate region
// is the conjunction of the literals of the model's state atoms that hold
// there, weakened until the chosen successor keeps it (each transition's
// equation for a next-state variable, else its current value; each input
// at its value on the path), from at most eight path ends. True with out
// filled when one was found; false when none was, when a solver query was
// left undecided, or when the model is of a kind the search does not take.
bool find_trap(ModelManager* model, const Term_* prop, int max_k, OptionsManager* opts,
               TrapWitness* out);

// Whether fresh solvers accept the trap (PASSED): the path runs from an
// initial state through transitions to a state of R; no state of R
// satisfies prop; in every state of R the chosen successor is a transition
// of the model into R; the chosen values name no next-state variable and R
// names state variables only. FAILED when a check finds a state against
// it, UNDECIDED (the solver's reason in why) when a solver gave up.
CheckOutcome judge_trap(ModelManager* model, const Term_* prop, const TrapWitness& trap,
                        std::string* why = nullptr);

} // namespace qrx::ic3
