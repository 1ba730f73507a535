// AIG formulas in clause groups over one proof-producing SAT solver, and
// McMillan interpolants between groups from the solver's resolution proof.
//
//   tenic3::ItpManager im(unroller.target(), proof_solver, /*simple=*/false);
//   int a = im.new_group(), b = im.new_group();
//   proof_solver->add_clause({im.clausify(fa, a)});
//   proof_solver->add_clause({im.clausify(fb, b)});
//   if (!im.solve({})) {
//     unsigned long i = im.interpolant_base(proof_solver->proof_root(), {b}, &unroller);
//   }
//
// Each group converts through its own CNF converter, whose clauses pass a
// recording sink that notes their variables. AIG leaves (variables and the
// constant) share one SAT variable across groups; gate variables are private
// to their group. The groups named as B form one side of the interpolant,
// every other clause (also those added directly to the solver, classified by
// their variables) the A side: A implies the interpolant, the interpolant
// and B are unsatisfiable, and it mentions only leaves both sides share.
// Formulas may come from another manager than the one given (nodes are
// found by node number); interpolants are built in the given manager, or in
// the model's manager through an unroller.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/utils/Hasher.h"

namespace tenic3 {

class CnfConv;
class ItpSatSolver;
class ItpUnroll;

class ItpManager {
public:
  typedef std::unordered_set<SatLit, Hasher> VarSet;

  // Neither the manager nor the solver is owned. `simple` selects the simple
  // CNF conversion for every group.
  ItpManager(AigManager* manager, SatSolver* solver, bool simple);
  ~ItpManager();
  ItpManager(const ItpManager&) = delete;
  ItpManager& operator=(const ItpManager&) = delete;

  // A new empty group; groups are numbered 0, 1, ... in order.
  int new_group();
  int num_groups() const { return static_cast<int>(convs_.size()); }
  // The formula's literal in group g, converting it into g's clauses first.
  SatLit clausify(unsigned long a, int g);
  // The literal group g already has for the formula, else 0.
  SatLit lookup(unsigned long a, int g) const;
  // Gives the formula's leaves their shared variables in group g.
  void add_vars(unsigned long a, int g);
  // Enters a variable of the caller (an activation variable) into group g.
  void set_group(SatLit var, int g);
  // The shared solver's answer under the assumptions; true: satisfiable.
  bool solve(const std::vector<SatLit>& assumptions);
  // Frees every group converter's scratch storage.
  void gc();

  // The interpolant, from the proof below `root` (normally the solver's
  // proof_root after an unsatisfiable solve), of the other clauses against
  // the groups `b`: with an unroller built in the model's manager over the
  // model's variables, else in the manager given at construction.
  unsigned long interpolant_base(std::uint64_t root, const std::vector<int>& b,
                                 ItpUnroll* unroller);
  unsigned long interpolant(std::uint64_t root, const std::vector<int>& b) {
    return interpolant_base(root, b, nullptr);
  }

  // Marks the variables of the groups `b` (the B variables).
  void setup_groups_mask(const std::vector<int>& b);
  // Whether a proof leaf is a clause of the B side: all its variables are B
  // variables, and it is not the unit clause of a literal that a group
  // outside `b` returned (a formula over shared leaves asserted on the A
  // side; the engines assert B formulas through assumptions or gate
  // literals of their own).
  bool is_b_clause(std::uint64_t leaf, const std::vector<int>& b);
  // Whether the literal's variable was marked by the last setup_groups_mask
  // (the groups argument is not consulted).
  bool in_groups(SatLit l, const std::vector<int>& b) const;
  // The AIG leaf of the literal's variable (through the unroller's base when
  // given), negated for a negative literal; 0 when the variable is no leaf.
  unsigned long getvar(SatLit l, ItpUnroll* unroller) const;

private:
  AigManager* manager_;
  SatSolver* solver_;
  bool simple_;
  std::vector<SatLit> leaf_var_;                      // by AIG node id, 0 none
  std::unordered_map<SatLit, unsigned long> leaf_of_; // SAT variable -> leaf node
  std::vector<unsigned long> work_;                   // scratch of add_vars
  std::unordered_set<unsigned long> visited_;         // scratch of add_vars
  std::vector<std::unique_ptr<CnfConv>> convs_;       // per group
  std::vector<std::unique_ptr<VarSet>> vars_;         // per group
  std::vector<std::unique_ptr<ItpSatSolver>> sinks_;  // per group
  std::vector<VarSet> tops_;                          // per group: literals clausify returned
  std::vector<bool> mask_;                            // by SAT variable
  SatLit max_var_;                                    // largest recorded variable
};

} // namespace tenic3
