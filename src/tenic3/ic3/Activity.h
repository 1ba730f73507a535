// Literal activity of IC3: a score per state variable, raised for the
// variables of learnt lemmas and decayed over time, and the orders of
// literals and cubes by it.
//
//   tenic3::ActivityMap activity;
//   tenic3::ActivityCounter counter{&activity};
//   counter.count(lemma);                          // +1.0 per literal
//   tenic3::activity_sort_stable(cube, activity, false); // least active first
//
// Every read of an activity inserts the variable with 0.0 when it is absent.
#pragma once

#include "tenic3/ic3/Frames.h"

#include <unordered_map>
#include <vector>

namespace tenic3 {

// Activity by variable literal (an AIG literal with the sign bit cleared).
class ActivityMap : public std::unordered_map<unsigned long, float> {
public:
  ActivityMap() { max_load_factor(1.0f); }
  // The activity of a literal's variable, inserted with 0.0 when absent.
  float& of(unsigned long lit) { return (*this)[lit & ~1UL]; }
};

// The two updates of the activities.
struct ActivityCounter {
  ActivityMap* act;

  // Adds 1.0 to the variable of each literal, in order (twice for a
  // variable that occurs twice).
  void count(const Cube& cube) const;
  // Multiplies every activity by 0.99 in single precision.
  void decay() const;
};

// Increasing activity with an unstable sort: equal activities in no
// particular order.
void activity_sort_unstable(Cube& cube, ActivityMap& act);
// Increasing activity, equal ones in their order; with `reverse` exactly
// the reverse of that result.
void activity_sort_stable(Cube& cube, ActivityMap& act, bool reverse);
// Cubes by decreasing average activity, stably. The average of the empty
// cube is not a number and compares with nothing.
void activity_sort_cubes(std::vector<Cube>& cubes, ActivityMap& act);

} // namespace tenic3
