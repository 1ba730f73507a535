// The modules of SMT IC3, derived from the Boolean ones; also the bases of
// the modules of the abstraction, CTIGAR and parameter-synthesis provers.
//
//   IC3SmtInitializer      the Boolean main solver plus the set of theory atoms,
//                          each a variable of the solver
//   IC3SmtModelExtractor   a model as literals of the atoms, split into state
//                          literals and the rest
//   IC3SmtModelGeneralizer predecessors widened by the SMT preimage
//   IC3SmtCubeGeneralizer  blocked cubes widened by interpolation
//   IC3SmtCexHandler       trace values read from one SMT model per trace
//   IC3SmtCubeBlocker      semantic subsumption by the frame of a level
//   IC3SmtDebugger         the debugging solvers of the solver environment
#pragma once

#include "qrx/ic3/sat/IC3SatModules.h"
#include "qrx/ic3/smt/SmtGeneralizer.h"
#include "qrx/ic3/smt/SmtPreimage.h"
#include "qrx/infrastructure/Hashtable.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

// k-zeno is chosen for a liveness property when the model has a k-zeno time
// variable and the k-zeno switch of the liveness options is on.
bool kzeno_chosen(ModelManager* model, const OptionsManager* opts);
// The k-liveness data of property idx: set up by the first proof of the
// property, read as they are by later ones.
ModelManager::KLiveData klive_data_once(ModelManager* model, const OptionsManager* opts,
                                        std::size_t idx);

class IC3SmtInitializer : public IC3SatInitializer {
public:
  IC3SmtInitializer(IC3SolverFactory* f, bool model_gen);

  // Rewrites away term if-then-else; sets up the k-liveness data of a
  // liveness property the first time the property is proved.
  void init(IC3State* st) override;
  // The Boolean set-up, then every atom of init, trans and the property
  // becomes a variable of the main solver.
  void operator()() override;

  // Each literal's atom joins the atoms and is made a solver variable.
  void add_atoms(const Cube& cube);
  // The terms as literals (leading negations stripped).
  void add_atoms(const std::vector<const Term_*>& terms);
  void add_atoms(const hsh::HashSet<const Term_*>& terms);
  // The order of cube_lt: term id, then the positive literal first.
  static bool tlit_lt(TheoryLit a, TheoryLit b);
  // Every Boolean-typed subterm of f that is no connective, into out.
  void collect_atoms(const Term_* f, hsh::HashSet<const Term_*>& out) const;

  hsh::HashSet<const Term_*> atoms;

private:
  // Joins the atom to the set; it (and the next-state form of a state atom
  // that is encoded) become solver variables.
  void register_atom(const Term_* a);
  // The solver encodes the atom with definitions: it has an operator beyond
  // linear sums and comparisons (a congruence, floor, division,
  // if-then-else, ...).
  bool encoded(const Term_* a);
};

class IC3SmtModelExtractor : public IC3ModelExtractor {
public:
  explicit IC3SmtModelExtractor(IC3SmtInitializer* init) : initializer(init) {}

  // The defined value of every atom as a literal: to state_out when the
  // atom speaks of state variables only, else to inputs_out. Appends.
  bool operator()(int level, Cube* state_out, Cube* inputs_out) override;
  bool is_state(const Term_* t);
  bool has_extra_query() { return false; }

  IC3SmtInitializer* initializer = nullptr;
};

class IC3SmtModelGeneralizer : public IC3SatModelGeneralizer {
public:
  explicit IC3SmtModelGeneralizer(IC3SmtInitializer* init) : initializer(init) {}
  ~IC3SmtModelGeneralizer() override;

  void init(IC3State* st) override;
  // With a target and numeric state, the preimage of the target through the
  // step; the cube's new atoms become solver variables.
  void operator()(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                  Cube* out) override;
  bool assume_relational_model() override { return true; }
  // A fresh preimage object (the model has changed).
  void reset();

  double preimage_time = 0;
  std::uint64_t num_preimages = 0;
  SmtPreimage* preimage = nullptr; // owned
  IC3SmtInitializer* initializer = nullptr;
};

class IC3SmtCubeGeneralizer : public IC3CubeGeneralizer {
public:
  IC3SmtCubeGeneralizer(bool itp, IC3SmtInitializer* init) : use_itp(itp), initializer(init) {}
  ~IC3SmtCubeGeneralizer() override;

  void init(IC3State* st) override;
  // The cube widened by an interpolant against the frame below its level;
  // the level stays.
  void operator()(Cube& cube, int& level) override;
  // No successor of a state of the frame at the level outside c lies in c:
  // asked of the main solver, which holds the frames already.
  bool blocked_above(const Cube& c, int level);
  // Once the interpolating solver has left a query undecided: the search
  // gets ic3ipa.max_frame_queries as its per-frame query bound, unless it
  // has one.
  void bound_without_interpolants();

  double generalization_time = 0;
  std::uint64_t num_generalizations = 0;
  bool use_itp;
  // An interpolant that holds initial states is joined with a separation
  // from them rather than dropped.
  bool join_init_separation = true;
  // Keeps a join only when the joined cube is blocked one frame further up
  // as well (set once a liveness-to-safety encoding is installed; init
  // clears it). The separations of an encoded system fall on the
  // encoding's counter and flags, whose initial values are left after a
  // step: such a join blocks a region only next to the initial states and
  // sends the search on long detours.
  bool join_needs_push = false;
  std::uint64_t num_init_joins = 0;
  // Joins left out because the joined cube was not blocked a frame up.
  std::uint64_t num_unpushed_joins = 0;
  SmtGeneralizer* generalizer = nullptr; // owned
  IC3SmtInitializer* initializer = nullptr;
};

class IC3SmtCexHandler : public IC3SatCexHandler {
public:
  explicit IC3SmtCexHandler(IC3SolverFactory* f) : IC3SatCexHandler(f) {}

  using IC3SatCexHandler::operator();
  int operator()(std::vector<Cube>* trace) override;
  // The values of the state variables, then of the inputs, at the step, as
  // equalities (equivalences for Booleans). Appends.
  void get_cex_state(Unroller* un, IC3SatSolver* solver, int step, Cube& out) override;
  // The whole assignment of the step, as get_cex_state.
  void get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver, int step,
                      Cube& out) override;
  TheoryLit make_model_equal(const Term_* a, const Term_* b);

  bool model_built = false;
};

class IC3SmtCubeBlocker : public IC3CubeBlocker {
public:
  explicit IC3SmtCubeBlocker(bool sub) : semsub(sub) {}

  // True when the cube has no state in the frame of the level (the initial
  // states at level 0), the transition relation off.
  bool operator()(const Cube& cube, int level) override;

  bool semsub;
};

class IC3SmtDebugger : public IC3SatDebugger {
public:
  IC3SolverFactory* get_factory() override;
};

} // namespace qrx::ic3
