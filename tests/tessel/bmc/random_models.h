// Small generated models for the differential tests of bounded model
// checking: a state variable s over 2-5 values, sometimes a free Boolean
// variable b and an input i, the defines p and q over them, the define r
// (the input i, or FALSE without it), nondeterministic transitions, and the
// given LTL and invariant properties in that order. With the input, one
// model in three also forces its value in one state by TRANS.
//
// The models have at most 5 states and every state has a successor for
// every input it allows, so every finite path extends to an infinite one;
// with dead ends asked for, one value of s has no successor at all, so a
// finite path may end there and be no run.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace bmc_models {

// LTL properties with past operators over the input r (and p, q), checked
// after each table's own ones.
inline const std::vector<const char*> kInputLtl = {
    "G (r -> O p)", "F G r", "G (q -> Y !r)", "G F (r & q)", "F (r & Y r)", "G (p -> r)",
};

// The table followed by the properties over the input.
inline std::vector<const char*> with_input_ltl(std::vector<const char*> ltl) {
  ltl.insert(ltl.end(), kInputLtl.begin(), kInputLtl.end());
  return ltl;
}

inline std::string set_text(const std::vector<int>& states, bool with_b, std::mt19937& rng) {
  std::string r;
  for (int s : states) {
    std::string c = "s = " + std::to_string(s);
    if (with_b && rng() % 3 == 0) c += rng() % 2 == 0 ? " & b" : " & !b";
    r += (r.empty() ? "" : " | ") + ("(" + c + ")");
  }
  return r.empty() ? "FALSE" : r;
}

inline std::vector<int> random_subset(int n, std::mt19937& rng, bool nonempty) {
  std::vector<int> r;
  for (int s = 0; s < n; ++s)
    if (rng() % 2 == 0) r.push_back(s);
  if (nonempty && r.empty()) r.push_back(static_cast<int>(rng() % n));
  return r;
}

// A model with n values of s (2-5; 2 when the free variable b is present,
// so at most 5 states), each state with an unconditional successor and up
// to two more guarded by the input.
inline std::string random_model(std::mt19937& rng, const std::vector<const char*>& ltl,
                                const std::vector<const char*>& invar, bool dead_ends = false) {
  const bool with_b = rng() % 3 == 0;
  const bool with_input = rng() % 2 == 0;
  const int n = with_b ? 2 : 2 + static_cast<int>(rng() % 4);
  std::string m = "MODULE main\nVAR s : 0.." + std::to_string(n - 1) + ";\n";
  if (with_b) m += "VAR b : boolean;\n";
  if (with_input) m += "IVAR i : boolean;\n";
  m += "DEFINE p := " + set_text(random_subset(n, rng, false), with_b, rng) + ";\n";
  m += "DEFINE q := " + set_text(random_subset(n, rng, false), with_b, rng) + ";\n";
  m += std::string("DEFINE r := ") + (with_input ? "i" : "FALSE") + ";\n";
  m += "INIT " + set_text(random_subset(n, rng, true), false, rng) + "\nTRANS\n";
  std::string t;
  const int dead = dead_ends ? static_cast<int>(rng() % n) : -1;
  for (int s = 0; s < n; ++s) {
    if (s == dead) continue;
    const int extra = static_cast<int>(rng() % 3);
    for (int e = 0; e <= extra; ++e) {
      std::string c = "(s = " + std::to_string(s);
      if (e > 0 && with_input) c += rng() % 2 == 0 ? " & i" : " & !i";
      c += " & next(s) = " + std::to_string(rng() % n) + ")";
      t += (t.empty() ? "  " : "  | ") + c + "\n";
    }
  }
  m += t.empty() ? "  FALSE\n" : t;
  // Drawn last, so that the rest of the model is the one drawn without it.
  const unsigned forced = with_input ? static_cast<unsigned>(rng() % 6) : 0;
  if (forced >= 4)
    m += "TRANS s = " + std::to_string(rng() % n) + (forced == 4 ? " -> i\n" : " -> !i\n");
  for (const char* f : ltl)
    m += std::string("LTLSPEC ") + f + "\n";
  for (const char* f : invar)
    m += std::string("INVARSPEC ") + f + "\n";
  return m;
}

} // namespace bmc_models
