// Craig interpolants from refutations of the CDCL engine. The atom
// classifier's A groups (chosen before the call) split the clauses into A
// and B; every proof node gets a partial interpolant, leaves from their
// literals, theory lemmas from the theory that made them, resolution
// chains by the colour of each pivot. Three systems differ in the colours:
// McMillan's, the symmetric one and the inverse of McMillan's.
//
//   classifier.set_A_groups({0});
//   qrx::itp::Interpolator itp(&engine, &theory_manager, &classifier);
//   const qrx::Term_* i = itp.get_interpolant(engine.get_unsat_proof(),
//                                             qrx::itp::Interpolator::MCMILLAN);
//
// The walk is iterative and computes each shared node once per call. With a
// cache, the later queries on one refutation follow the order the first
// walk recorded instead of searching the proof again.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/SummedLemma.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

namespace qrx {

class DpllSolver;
namespace proof {
class Proof;
}
namespace dpll::proof {
class ClauseHyp;
class BooleanResolutionChain;
class TheoryLemma;
class TheoryProof;
} // namespace dpll::proof

namespace itp {

class AtomClassifier;
class TheoryAtomClassifier;
class EqItpMap;

// The theory side of interpolation, as the theory manager offers it: the
// partial interpolant of a theory lemma from the solver that made it, and
// the split of a theory proof over the mixed interface equalities it uses.
class TheoryItpSource {
public:
  virtual const Term_* get_theory_interpolant(TheoryAtomClassifier* c,
                                              dpll::proof::TheoryProof* p) = 0;
  virtual std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*>
  split_mixed_proof(TheoryAtomClassifier* c, dpll::proof::TheoryProof* p, EqItpMap& map) = 0;
  // Whether p's interpolant is a function of p and the theory classifier's
  // colouring alone.
  virtual bool interpolant_follows_colouring(dpll::proof::TheoryProof* p) const = 0;
  // p as a weighted sum of its hypotheses, when its theory offers one
  // (null: its interpolants come from get_theory_interpolant alone).
  virtual std::unique_ptr<SummedLemma> summed_lemma(dpll::proof::TheoryProof*) { return nullptr; }

protected:
  TheoryItpSource() = default;
  TheoryItpSource(const TheoryItpSource&) = default;
  TheoryItpSource& operator=(const TheoryItpSource&) = default;
  ~TheoryItpSource() = default;
};

// The theory interpolants of the lemmas of one refutation, kept across the
// interpolation queries on it (one per choice of A groups). A lemma whose
// atoms fall on the same sides again, under a theory whose interpolant
// follows that colouring alone, gets its interpolant again, and the
// temporary atoms its interpolation gave the atom classifier are given
// again: every query answers as it would without the cache. A lemma that
// its theory offers as a weighted sum of hypotheses is kept in that form
// instead, with the engine atoms of its hypotheses, and answers each
// colouring of them from it. The cache also keeps the order of the walk of
// the refutation and the makers' answers for the joins of the resolution
// steps with a unit. The owner of the refutation clears the cache when it
// drops the refutation (and before the theory solvers go).
class LemmaItpCache {
public:
  void clear() {
    entries_.clear();
    summed_.clear();
    unit_joins_.clear();
    walk_root_ = nullptr;
    walk_.clear();
    walk_premises_.clear();
  }

private:
  friend class Interpolator;
  struct Entry {
    std::vector<std::uint8_t> sides;
    const Term_* interpolant;
    std::vector<std::pair<int, bool>> temporaries;
  };
  // The sum (null: the lemma has none), the engine atom of each of its
  // atoms, and the colouring of the query; whether one of the atoms is a
  // backtrack point's, as of the classifier's count of their changes.
  struct Summed {
    std::unique_ptr<SummedLemma> lemma;
    std::vector<int> vars;
    std::vector<char> on_a;
    bool btpoint = false;
    std::uint64_t btpoint_changes = ~std::uint64_t(0);
  };
  hsh::HashMap<const proof::Proof*, std::vector<Entry>> entries_;
  hsh::HashMap<const proof::Proof*, Summed> summed_;
  // What the makers gave for a term the resolution steps joined with the
  // join's unit (false for or, true for and), by the term tagged with the
  // join and the side it stood on, under unit_state_: the partial
  // interpolants of one refutation meet most of them again at every cut.
  hsh::HashMap<std::uint64_t, const Term_*> unit_joins_;
  TermManager::MakerState unit_state_{};
  // The nodes of walk_root_'s refutation in the order its walk gave them
  // their partial interpolants, which is the same for every colouring (the
  // walk's choices follow the proof and the groups, not the A groups), with
  // how each got it and where a chain's premises (first, then each step's)
  // stand in walk_premises_; empty when no walk of the root was recorded.
  enum WalkKind : std::uint8_t { WALK_LEAF, WALK_LOCAL, WALK_CHAIN, WALK_LEMMA };
  struct WalkStep {
    proof::Proof* node;
    WalkKind kind;
    std::uint32_t premises;
  };
  proof::Proof* walk_root_ = nullptr;
  std::vector<WalkStep> walk_;
  std::vector<std::uint32_t> walk_premises_;
  std::vector<const Term_*> walk_values_;
};

class Interpolator {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };
  enum Algorithm { MCMILLAN = 0, SYMMETRIC = 1, MCMILLAN_PRIME = 2 };
  enum Color { COLOR_NONE = 0, COLOR_A = 1, COLOR_B = 2, COLOR_AB = 3 };
  struct Lit_hash {
    std::uint64_t operator()(dpll::Lit l) const { return static_cast<std::uint64_t>(l); }
  };
  using LitSet = hsh::HashSet<dpll::Lit, Lit_hash>;
  using LitSets = hsh::HashMap<proof::Proof*, LitSet>;

  // With a cache, the theory lemmas' interpolants are taken from it and
  // filed in it.
  Interpolator(DpllSolver* solver, TheoryItpSource* tm, AtomClassifier* classifier,
               LemmaItpCache* lemma_cache = nullptr);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  // Null when the root got no partial interpolant.
  const Term_* get_interpolant(proof::Proof* proof, Algorithm algorithm);

  const Term_* find_in_cache(proof::Proof* p) const;
  void store_in_cache(proof::Proof* p, const Term_* t) { cache_[p] = t; }
  const Term_* get_projection(dpll::proof::ClauseHyp* leaf, Color c);

  Color color(int var) const;
  Color color_mcmillan(int var) const;
  Color color_symmetric(int var) const;
  Color color_mcmillan_prime(int var) const;
  bool leq(Color c1, Color c2) const { return c1 == c2 || c1 == COLOR_NONE || c2 == COLOR_AB; }
  Color join(Color c1, Color c2) const;
  Color meet(Color c1, Color c2) const;
  // The partial interpolant of a subproof whose resolutions are all on
  // mixed interface equalities over theory lemmas: each lemma's theory
  // proof is split over the mixed equalities and interpolated in parts.
  const Term_* get_ie_local_interpolant(dpll::proof::BooleanResolutionChain* chain);

  // Checking aids, not used by get_interpolant.
  LitSet get_lit_set(const dpll::Clause& c) const;
  LitSet get_resolution(dpll::proof::BooleanResolutionChain* chain, LitSets& sets) const;
  const Term_* get_term(const dpll::Clause& c) const;
  std::pair<const Term_*, const Term_*> get_AB(dpll::proof::BooleanResolutionChain* chain) const;
  void dump_lit_set(const LitSet& s) const;
  void debug_dump_contra_check(dpll::proof::TheoryLemma*, const Term_*) {}

private:
  // The atom term of a literal, negated for a negative literal; null when
  // its variable has no term.
  const Term_* lit_term(dpll::Lit l) const;
  // Whether an atom lies on the A side and on the B side of the cut: by the
  // groups that hold it, else (an atom no group holds) as the theory
  // interpolants take it.
  struct Sides {
    bool a, b;
  };
  Sides sides(int var) const;
  // Whether a resolution on the atom is one the proof's localisation
  // gathers into a subproof of its own: an atom no group holds over the
  // symbols of several groups (not an atom a theory made over the symbols
  // of one side, nor a backtrack point's label).
  bool is_mixed_pivot(int var) const;
  const Term_* leaf_interpolant(dpll::proof::ClauseHyp* leaf);
  // From the premises' partial interpolants: first's, then each step's.
  const Term_* chain_interpolant(dpll::proof::BooleanResolutionChain* chain,
                                 const Term_* const* premises);
  // The walk of the root in the order the cache recorded, each node's
  // partial interpolant made as the walk makes it; null when a node gets
  // none.
  const Term_* replay_walk();
  // Records the order of a complete walk of root in the cache.
  void record_walk(proof::Proof* root,
                   const std::vector<std::pair<proof::Proof*, LemmaItpCache::WalkKind>>& order);
  // make_or (or make_and) of the two, the same term; when one of them is
  // the join's unit, from the cache's record of the other where it has one.
  const Term_* join_terms(bool disjunction, const Term_* left, const Term_* right);
  const Term_* lemma_interpolant(dpll::proof::TheoryLemma* lemma);
  // The interpolant of a lemma kept as a weighted sum in the cache; null
  // when it has none or one of its hypotheses' atoms is of neither side.
  const Term_* summed_interpolant(dpll::proof::TheoryLemma* lemma);
  // The side of each literal's atom in the lemma's colouring; false when
  // one is mixed (its colouring then depends on more than the sides).
  bool lemma_sides(const dpll::Clause& c, std::vector<std::uint8_t>& sides) const;

  DpllSolver* solver_;
  TheoryItpSource* theory_manager_;
  AtomClassifier* classifier_;
  LemmaItpCache* lemma_cache_;
  Algorithm algorithm_ = MCMILLAN;
  hsh::HashMap<proof::Proof*, const Term_*> cache_;
  std::vector<dpll::proof::TheoryProof*> split_proofs_;
};

} // namespace itp
} // namespace qrx
