// The abstraction refiner of the provers with implicit abstraction: the
// concrete system is unrolled along an abstract counterexample (one cube of
// predicate literals per step) in an interpolating solver. A satisfiable
// unrolling is a real counterexample, read back as a concrete trace; an
// unsatisfiable one is spurious, and the atoms of its sequence interpolants
// (minimised by PredRefMinimizer) become new predicates.
//
//   qrx::ic3::SmtItpAbsRefiner::install();   // the "quorix" factory makes it
//   qrx::ic3::SmtAbsRefiner* r = factory->new_absrefiner(&abstractor, &options);
//
// ic3ipa.refinement_mode: 0 the whole path at once, 1 forward and 2 backward,
// stopping early at an infeasible prefix or suffix. Mode 0 over the kept
// unrolling first checks a long path's last 4, 8, ... positions alone and
// refines from the first of them that is infeasible. A refutation the solver
// cannot interpolate falls back to a refinement that needs no interpolant:
// the concrete system is unrolled a few steps past the trace in search of a
// real counterexample, and else the atoms of the system over state
// variables become predicates. Every failure is a Prover::error with code
// -5.
#pragma once

#include "qrx/ic3/abs/PredRefMinimizer.h"
#include "qrx/ic3/abs/SmtAbsRefiner.h"
#include "qrx/ic3/smt/SmtCube.h"
#include "qrx/infrastructure/Configuration.h"

#include <string>
#include <vector>

namespace qrx {
class Environment;
}

namespace qrx::ic3 {

class SmtItpAbsRefiner : public SmtAbsRefiner {
public:
  SmtItpAbsRefiner(SmtAbstractor* abstractor, OptionsManager* opts);
  ~SmtItpAbsRefiner() override;

  // Registers this class as the abstraction refiner of the "quorix" factory.
  static void install();

  bool refine(const Trace& trace) override;
  void initialize(const Term_* prop) override;

  // The n-step unrolling of init and trans along no trace, one step at a
  // time (group g_i, init at 0 for i = 0, trans at i).
  void add_concrete_step(int i);

  // Debugging aids, not used by the refinement. debug_check_abstraction
  // follows the trace backwards from its last cube over the abstract
  // transitions linked through the predicates, in a solver with a term
  // manager of its own: false (with the predicate links that refute a step
  // written to standard output) when a step is infeasible or the first cube
  // leaves the initial states. The dumps write the solver
  // calls as an SMT-LIB 2 script to the named file (created new); a null or
  // empty name writes nothing.
  bool debug_check_abstraction(const Trace& trace);
  void debug_dump_interpolation(const Trace& trace, const char* filename);
  void debug_dump_interpolants(const Trace& trace, const std::vector<const Term_*>& interpolants,
                               const char* filename);

private:
  bool do_refine(const Trace& trace);
  // The environment made afresh over the interpolating configuration (or
  // config), nothing kept.
  void new_env();
  void new_env(const Configuration* config);
  // The whole path at once over the unrolling kept from the last refinement
  // (ic3ipa.refiner.keep_unrolling): init and the transition steps stay
  // asserted, each step in its group, and each position of the trace has a
  // backtrack point of its own (nested in the order of the path) with its
  // cube and, past the steps kept outside every point, the step into it.
  // The points of the longest prefix whose cubes and groups are those of
  // the last refinement's trace stay; the rest are popped and asserted
  // anew. A trace that shares no position moves the steps of its path
  // outside the points. A trace shorter than the steps kept outside, or a
  // changed init or trans, starts a fresh environment. Falls back to
  // refine_afresh when the solver fails on the kept path (an interpolant it
  // cannot build over the kept refutation).
  bool refine_on_kept_path(const Trace& trace);
  // The refinement of a trace of 16 positions or more from its last
  // positions alone (their cubes and the steps between them, without init),
  // over suffixes of 4, 8, ... positions shorter than the whole path: true
  // when one of them is unsatisfiable and its sequence interpolants give
  // new predicates, which it then minimises and adds; false (nothing added)
  // otherwise. A spurious path is usually refuted by its last steps, and
  // the refutation of a suffix costs in proportion to the suffix, not to
  // the path.
  bool refine_on_suffix(const Trace& trace);
  // The cube position i of the trace asserts, on the kept path and afresh
  // (null: none; the last position always asserts its own).
  const Term_* kept_cube(const Trace& trace, int i);
  // Forgets the kept path (its environment is no longer to be trusted).
  void drop_kept_path();
  // The refinement in a fresh environment, in the refinement mode chosen.
  bool refine_afresh(const Trace& trace);
  void add_trace_elem(const Trace& trace, int i, int bad_group);
  void create_concrete_bmc_path(int m);
  void extract_new_predicates(int m, int bad_group);
  // The refinement of a spurious trace whose refutation could not be
  // interpolated (why says what failed): false with a real counterexample
  // of the unrolling to a few steps past the trace, else true with the
  // system's atoms not yet predicates; a failure when there is neither.
  bool refine_without_interpolants(const Trace& trace, const std::string& why);
  // Minimises the new predicates against the trace: null when some are
  // left that block it, else why not.
  const char* minimize_failure(const Trace& trace);
  // True when some new predicates relate two or more state variables, some
  // do not, and the relations block the trace with the known ones: new_preds
  // then holds the relations minimised, and the others go to set_aside. On
  // false new_preds is as it was.
  bool keep_relations(const Trace& trace);
  // As minimize_failure, a failure thrown as the refinement's.
  void minimize_new_predicates(const Trace& trace);
  void build_cex_trace(int n);
  // Replaces itp_env by an empty environment without interpolation.
  void use_plain_env();
  // The conjunction of the cube's literals at time (untimed when negative),
  // without those implied_bounds flags.
  const Term_* cube2term(const Cube& c, int time);
  // The model value of t at time, an uninterpreted-function application
  // rebuilt over its evaluated arguments.
  const Term_* eval_in_model(const Term_* t, int time);
  void add_to_cex(const std::vector<const Term_*>& vars, Cube& out, int time);
  // The formula in group g (null: the current group).
  void assert_in(int g, const Term_* f);
  bool consider_trace() const;
  // A configuration that traces the solver calls to the file.
  // P_0 = c_0 & init & trans at 0, P_i = c_i & trans at i for the first
  // steps, then the last cube at its time.
  std::vector<const Term_*> dump_parts(const Trace& trace, int steps);
  static void dump_config(const char* filename, bool interpolation, Configuration* c);

  Configuration itp_config;
  // The predicates read as bounds, for the cubes' terms.
  BoundAtoms bound_atoms;
  // The term of the cube at a position of the trace, at that position's
  // time, as cube2term makes it, from the term of the last cube asked there
  // when that cube is the new one's beginning and the literals after it
  // leave its bounds as they were (as a trace grows by the predicates of a
  // refinement).
  const Term_* cube_term_at(const Cube& c, int time);
  struct CubeMemo {
    Cube cube;
    BoundScan scan;
    const Term_* term = nullptr;
    std::uint64_t collections = 0; // the term manager's, when made
  };
  std::vector<CubeMemo> cube_memo;
  Environment* itp_env = nullptr;
  PredRefMinimizer minimizer;
  std::vector<int> groups;
  // The depths to which the unrolling of the fallback has no counterexample
  // since initialize (-1: none checked).
  int unrolled_without_cex = -1;
  // The refinements without interpolants since initialize.
  int fallbacks = 0;
  // The transition steps asserted in itp_env outside every backtrack point
  // for the kept path (-1: none kept), over these init and trans.
  int kept_steps = -1;
  // The open backtrack points of the kept path, one per position of the
  // last trace: the cube asserted there and its group.
  struct KeptLevel {
    const Term_* cube = nullptr;
    int group = -1;
  };
  std::vector<KeptLevel> kept_levels;
  const Term_* kept_init = nullptr;
  const Term_* kept_trans = nullptr;
  int bad_group = -1; // the last cube's group on the kept path
  // The candidates relation-first refinements left out, for the first
  // refinement of the usual choice.
  std::vector<const Term_*> set_aside;
};

} // namespace qrx::ic3
