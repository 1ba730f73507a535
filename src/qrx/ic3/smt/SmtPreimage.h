// The preimage of a cube for SMT IC3: from one concrete step found by IC3 (a
// state, a transition and a successor inside a cube to block), a cube of
// predecessor states, every one of which has a successor in the cube.
//
//   qrx::ic3::SmtPreimage pre(&model, &options);
//   std::vector<qrx::TheoryLit> p;
//   pre(s, t, u, p);   // s: state literals, t: the step's other literals,
//                      // u: the cube over next-state variables
//
// The inputs and the next-state variables are eliminated from s ∧ t ∧ u by
// model-based virtual term substitution (the road whenever the model has
// integers, exact there), by Fourier-Motzkin projection of one all-SAT
// model (bounded by ic3smt.preimage_qelim_maxpivots), or not at all: with
// quantifier elimination off, a projection stopped by the pivot limit or a
// projection that is not a cube, the result is the single state of a model.
// The private solver is made on the first call. A query of literals is
// checked under assumptions (its atoms stay defined for the next calls);
// any other query, and one that answered unsatisfiable under assumptions,
// works inside a backtrack point.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qrx {
class Environment;
}

namespace qrx::existelim {
class ExistElimModelCache;
}

namespace qrx::ic3 {

class SmtPreimage {
public:
  using Cube = std::vector<TheoryLit>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  SmtPreimage(ModelManager* model, OptionsManager* opts);
  ~SmtPreimage();
  SmtPreimage(const SmtPreimage&) = delete;
  SmtPreimage& operator=(const SmtPreimage&) = delete;

  // The preimage of u (over next-state variables) through the step s ∧ t:
  // a cube over the state variables written to out. Throws Prover::error
  // when s ∧ t ∧ u is unsatisfiable.
  void operator()(const Cube& s, const Cube& t, const Cube& u, Cube& out);

  // The conjunction of the cube from true; with split, each negated
  // equality a = b becomes a > b ∨ b > a.
  const Term_* cube2term(const Cube& c, bool split);
  // After a satisfiable check: the value of every variable to eliminate
  // (and of every state variable, with with_state) stored under it.
  void get_model_map(TermMap& map, bool with_state);
  // Appends the inputs and next-state variables of each disequality of the
  // cube that also mentions a state variable, once per disequality.
  void collect_vars_in_disequalities(const Cube& c, std::vector<const Term_*>& vars);
  void compute_fm(const Cube& s, const Cube& t, const Cube& u, Cube& out);
  void compute_vts(const Cube& s, const Cube& t, const Cube& u, Cube& out);
  // Appends the literals of a conjunction; false when it is not one.
  bool conj2cube(const Term_* t, Cube& out);
  std::int64_t get_fmelim_pivot_limit() const;

  // The inputs and the next-state copies of the state variables, by term
  // identifier (filled on the first call, again after the model gained
  // variables, as liveness encodings add them while the search runs).
  const std::vector<const Term_*>& get_vars_to_eliminate() const { return vars_to_elim; }

private:
  void initialize();
  void update_vars_to_elim();
  // The state of the model of the last satisfiable check: for each state
  // variable in order, v or ¬v, or v ≤ val and val ≤ v.
  void model_state(Cube& out);
  // The projection of f under the model of the last satisfiable check.
  void project(const Term_* f, Cube& out);
  // Returns when the query was satisfiable; an unsatisfiable one (a step
  // that is no model of the transition) stops the prover with an error.
  void require_sat(int answer);

  Configuration config;
  ModelManager* model;
  OptionsManager* opts;
  Environment* env = nullptr;
  // The passes the projections keep from one query to the next.
  std::unique_ptr<existelim::ExistElimModelCache> elim_cache;
  bool has_int;
  std::vector<const Term_*> vars_to_elim;
  Cube assumed; // the literals of the current query
  // The model's input and state variable counts vars_to_elim was built from.
  std::size_t known_inputs = 0, known_statevars = 0;
};

} // namespace qrx::ic3
