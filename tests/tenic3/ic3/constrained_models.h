// Random circuits whose invariant constraint decides the answer, for the
// differential tests of the AIG engines. Three parts share the inputs, each
// with a constraint of its own kind:
//   ring     a token ring that an input can inject a second token into; the
//            constraint "at most one token" excludes most of its states, and
//            a sticky error latch set one step after two tokens meet feeds
//            the bad state;
//   counter  a counter with an enable input; the constraint forbids enabling
//            it one below its target (it holds only for some input values),
//            and reaching the target is bad;
//   noise    latches with random next-state functions and resets, and a
//            constraint clause over the enable input and two of them that a
//            noise input steers.
// The bad state is reachable only through a state that breaks the
// constraint, one step before it: a counterexample that ignores the
// constraint at an inner step is caught by a replay that checks it at
// every step. A model asked to be unsafe leaves out the ring's or the
// counter's constraint (drawn), so that its counterexamples must still
// respect the others (the noise clause may keep the counter from its
// target all the same: the oracles decide).
//
//   std::mt19937 rng(7);
//   tenic3_test::ConstrainedModel m = tenic3_test::make_constrained(rng, 40, false);
//   m.aig.get()   // one bad state, one constraint per part
#pragma once

#include <random>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/aiger_models.h"

namespace tenic3_test {

struct ConstrainedModel {
  test_support::Aiger aig;
  // "safe", or the part whose constraint an unsafe model left out.
  std::string dropped;
};

// A model of about `latches` latches (at least 8): a ring of 2-5 latches, a
// counter of 2-3 bits, a sticky error latch and noise latches for the rest
// (at least two).
inline ConstrainedModel make_constrained(std::mt19937& rng, unsigned latches, bool safe) {
  const unsigned ring = 2 + rng() % 4, width = 2 + rng() % 2;
  const unsigned fixed = ring + width + 1;
  const unsigned noise = latches > fixed + 2 ? latches - fixed : 2;
  const unsigned noise_inputs = 1 + rng() % 2;
  // Inputs: inject, shift, enable, reset, then the noise inputs.
  test_support::AigerBuilder b(4 + noise_inputs, fixed + noise);
  const unsigned inject = b.input(0), shift = b.input(1), enable = b.input(2), reset = b.input(3);
  auto latch = [&b](unsigned i) { return b.latch(i); };
  const unsigned error = fixed - 1;

  // The ring: one token at latch 0, moved on by shift; inject adds one at 0.
  std::vector<unsigned> r;
  for (unsigned i = 0; i < ring; ++i)
    r.push_back(latch(i));
  b.set_reset(0, 1);
  for (unsigned i = 0; i < ring; ++i) {
    const unsigned from = r[(i + ring - 1) % ring];
    unsigned next = b.mux(shift, from, r[i]);
    if (i == 0) next = b.or2(next, inject);
    b.set_next(i, next);
  }
  unsigned two = 0, at_most_one = 1;
  for (unsigned i = 0; i < ring; ++i)
    for (unsigned j = i + 1; j < ring; ++j) {
      const unsigned both = b.and2(r[i], r[j]);
      two = b.or2(two, both);
      at_most_one = b.and2(at_most_one, aiger_not(both));
    }
  b.set_next(error, b.or2(latch(error), two));

  // The counter: counts while enabled, back to 0 on reset.
  std::vector<unsigned> count;
  for (unsigned i = 0; i < width; ++i)
    count.push_back(latch(ring + i));
  const unsigned long long target = 2 + rng() % ((1ull << width) - 2);
  const std::vector<unsigned> sum = b.increment(count, enable);
  for (unsigned i = 0; i < width; ++i)
    b.set_next(ring + i, b.and2(aiger_not(reset), sum[i]));
  const unsigned below = b.equals(count, target - 1);
  const unsigned no_step_to_target = aiger_not(b.and2(enable, below));

  // Noise: random functions over noise latches and inputs.
  std::vector<unsigned> pool;
  for (unsigned i = 0; i < noise; ++i)
    pool.push_back(latch(fixed + i));
  for (unsigned i = 0; i < noise_inputs; ++i)
    pool.push_back(b.input(4 + i));
  pool.push_back(enable);
  auto pick = [&] {
    const unsigned l = pool[rng() % pool.size()];
    return rng() % 2 ? aiger_not(l) : l;
  };
  for (unsigned i = 0; i < noise; ++i) {
    unsigned f = pick();
    for (unsigned k = rng() % 3; k > 0; --k)
      f = rng() % 2 ? b.and2(f, pick()) : b.xor2(f, pick());
    // The clause reads the first two, which a noise input steers.
    if (i < 2) f = b.xor2(f, b.input(4));
    b.set_next(fixed + i, f);
    const unsigned reset_kind = rng() % 3;
    b.set_reset(fixed + i, reset_kind < 2 ? reset_kind : latch(fixed + i));
  }
  // A clause over noise latches and the enable input: the counter moves
  // only in some noise states.
  unsigned clause = aiger_not(enable);
  for (unsigned k = 1 + rng() % 2; k > 0; --k) {
    const unsigned l = latch(fixed + rng() % 2);
    clause = b.or2(clause, rng() % 2 ? aiger_not(l) : l);
  }

  ConstrainedModel m;
  const char* parts[] = {"ring", "counter"};
  m.dropped = safe ? "safe" : parts[rng() % 2];
  const unsigned bad = b.or2(latch(error), b.equals(count, target));
  if (m.dropped != "ring") aiger_add_constraint(b.get(), at_most_one, "at most one token");
  if (m.dropped != "counter")
    aiger_add_constraint(b.get(), no_step_to_target, "no step to the target");
  aiger_add_constraint(b.get(), clause, "noise clause");
  m.aig = b.finish(bad, false);
  return m;
}

} // namespace tenic3_test
