// Sequential simplification of a model before a proof engine runs, and the
// mapping of the engine's counterexamples back to the model as read.
//
//   tenic3::SeqSimpl s(opts, &model);
//   tenic3::Model& small = s.simplify();       // passes chosen by -simpl
//   if (s.get_td_depth() > 0) ...               // check the skipped steps by BMC
//   tenic3::Model& work = s.td();               // temporal decomposition
//   ... prove on a copy of work ...
//   s.get_trace(prop, cex, loop, &full, full_loop);
//
// Latches that are constant or equal to an earlier latch in every reachable
// state are replaced (ternary simulation, -simpl bit 1; induction over
// latch classes, bit 2; structural merging after each), and the model is
// cut to the cone of its properties and constraint. Derived models keep
// the variable indices of the original inputs and latches. The proven
// equalities (and the reached-state approximations) are kept as formulas
// over the original model. The original model is only read.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

namespace tenic3 {

class SeqSimpl {
public:
  typedef std::unordered_map<unsigned long, unsigned long> Subst;

  SeqSimpl(const Options& opts, Model* orig);
  ~SeqSimpl() = default;
  SeqSimpl(const SeqSimpl&) = delete;
  SeqSimpl& operator=(const SeqSimpl&) = delete;

  Model& simplify();
  // Folds the first get_td_depth() steps into the initial states when that
  // lets more latches go; otherwise reverts and sets the depth to 0.
  Model& td();
  int get_td_depth() const { return td_depth_; }
  // false: the proven latch equalities; true: those and the reached-state
  // approximations. Literals of the original model's manager.
  unsigned long get_simpl_invariant(bool reach) const {
    return reach ? reach_invariant_ : eq_invariant_;
  }
  // The manager of the invariants' literals: the original model's.
  AigManager* original_manager() const { return orig_->aig_mgr; }
  bool simplified() const { return simplified_; }
  bool td_applied() const { return td_applied_; }

  // A counterexample of the simplified model (with its loop index) as a
  // counterexample of the original model.
  void get_trace(unsigned long prop_index, const Prover::Trace& cex, int loop, Prover::Trace* out,
                 int& out_loop);

  bool do_model_simplification(Model* in, Model* out, int* cycle_start);
  bool do_simpl_tsim(Model* in, Model* out, int* cycle_start);
  bool do_simpl_vaneijk(Model* in, Model* out);
  bool merge_equivalent_latches(Model* in, Model* out);
  bool do_temporal_decomposition(Model* m, int depth);
  int compute_td_depth(int cycle_start) const;
  bool check_td_factor(const Model& before, const Model& after) const;

private:
  // Conjoins the equalities latch = substitute (a formula of m) to the
  // recorded invariants.
  unsigned long equalities(Model* m, const std::vector<unsigned long>& order, const Subst& subst);
  unsigned long import(Model* m, unsigned long lit);

  Options opts_;
  Model* orig_;
  Model model_;
  int32_t verbosity_;
  int32_t td_max_;
  int32_t td_min_;
  bool simplified_;
  bool substituted_;
  int32_t td_depth_;
  bool td_applied_;
  unsigned long eq_invariant_;
  unsigned long reach_invariant_;
};

} // namespace tenic3
