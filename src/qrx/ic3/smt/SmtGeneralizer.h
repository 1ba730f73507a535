// Widens a cube that IC3 has just blocked: the cube's next-state form is
// refuted once more against a frame and the transition relation, and the
// interpolant of the cube against the rest, brought back to state
// variables, is the wider cube (still unreachable in one step from the
// frame).
//
//   qrx::ic3::SmtGeneralizer g(&model, &options);
//   g.begin_compute();
//   g.add_init();                  // frame 1, or add_frame_cube per clause
//   if (g.compute(cube, wider)) ...
//   g.end_compute();
//
// The private interpolating solver holds the transition relation in a
// group of its own for its whole life; a query lives in one backtrack
// point. A query that is not refuted, an interpolant that cannot be had or
// one that is not a cube answer false: the caller keeps its cube.
//
// The interpolant speaks of the successors of the frame only, so it may hold
// initial states; separate_from_init gives a cube, from a second solver that
// knows the initial formula alone (for its whole life; a query lives in one
// backtrack point), that cuts them off again.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx {
class Environment;
}

namespace qrx::ic3 {

class SmtGeneralizer {
public:
  using Cube = std::vector<TheoryLit>;

  SmtGeneralizer(ModelManager* model, OptionsManager* opts);
  // Virtual: the parameter-synthesis generaliser derives from it and is
  // owned through this type.
  virtual ~SmtGeneralizer();
  SmtGeneralizer(const SmtGeneralizer&) = delete;
  SmtGeneralizer& operator=(const SmtGeneralizer&) = delete;

  // Strengthens the initial formula and the transition relation.
  void add_constraints(const Term_* init_part, const Term_* trans_part);
  void begin_compute();
  void add_init();
  // Asserts the clause that blocks the cube.
  void add_frame_cube(const Cube& c);
  // The conjunction of the cube from true, over next-state variables with
  // next, negated with negate.
  const Term_* cube2term(const Cube& c, bool negate, bool next);
  bool compute(const Cube& c, Cube& out);
  // Asserts f in a group of its own: true when the query is refuted, with
  // the interpolant of f against the rest in *itp (null when none could be
  // had; with itp null none is computed).
  bool refute(const Term_* f, const Term_** itp);
  // The literals of a conjunction (over state variables with to_current);
  // false when it is not one.
  bool term2cube(const Term_* t, bool to_current, Cube& out);
  void end_compute();
  // A cube over state variables that holds every state of c and no initial
  // state: the interpolant of c against the initial formula alone, in a
  // solver without the transition relation. False when c meets the initial
  // states or no such cube could be had.
  bool separate_from_init(const Cube& c, Cube& out);

  const Term_* get_init() const { return init; }

  // Whether the interpolating solver has left a query undecided (the
  // generalisation it was for is then skipped).
  bool left_undecided = false;

private:
  Configuration config;
  ModelManager* model;
  OptionsManager* opts;
  Environment* env;
  const Term_* trans;
  const Term_* init;
  int trans_group;
  int query_group = 0;
  Environment* init_env = nullptr; // owned; made by the first separate_from_init
  // The group of the initial formula in init_env, asserted there outside
  // the queries, and the initial formula as last asserted (a strengthened
  // one is asserted again).
  int init_group = 0;
  const Term_* init_asserted = nullptr;
};

} // namespace qrx::ic3
