// Shrinks a resolution refutation before interpolation by recycling
// pivots with intersection: a resolution whose pivot literal is resolved
// away again on every path to the root is cut, and the proof is rebuilt
// from the leaves, repairing resolutions whose premises lost their pivot.
// The phases: chains become rows of binary resolutions; the safe literals
// of every binary node are computed from the root down and premises whose
// pivot literal is safe are cut; new chains are built bottom-up.
//
//   qrx::proof::ProofSimplifier simp;
//   qrx::proof::Proof* smaller = simp.simplify(refutation);  // one reference for the caller
//
// The result proves a subset of the root's clause. Every walk is iterative
// and subproofs stay shared.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/dpll/Proof.h"
#include "qrx/dpll/ProofLitSet.h"

#include <iosfwd>
#include <vector>

namespace qrx::proof {

class ProofSimplifier {
public:
  class BinRes : public Proof {
  public:
    BinRes(Proof* f, dpll::Lit p, Proof* s) : pivot(p), first(f), second(s) {}
    ~BinRes() override;

    dpll::Lit pivot; // positive literal of the pivot variable
    Proof* first;    // holds the negative pivot literal
    Proof* second;   // holds the positive pivot literal
    std::int32_t parents = 0;
  };
  enum SimplStatus { CHECK_FIRST = 0, CHECK_SECOND = 1, PROPAGATE = 2, DETACHED = 3 };

  ProofSimplifier() = default;
  ProofSimplifier(const ProofSimplifier&) = delete;
  ProofSimplifier& operator=(const ProofSimplifier&) = delete;

  Proof* simplify(Proof* root);
  void reset();
  BinRes* make_bin(Proof* root);
  bool do_simplify(BinRes* root);
  Proof* rebuild_proof(BinRes* root);
  BinRes* new_binres(Proof* first, dpll::Lit pivot, Proof* second);
  void do_step(Proof* node, SimplStatus st);
  void update_recycled(Proof* node, ProofLitSet& s, dpll::Lit l, bool seen);
  void init_lit_set(Proof* leaf);
  void update_lit_set(BinRes* node, int mode);
  void clear_lit_sets() { lit_sets_.clear(); }
  void debug_dump(Proof* p);
  void debug_dump_rec(Proof* p, int indent);

private:
  // Cuts the premise in `slot` of n and pushes it as detached.
  void cut(Proof*& slot);

  hsh::HashMap<Proof*, std::uint32_t> counters_;
  std::vector<Proof*> stack_;
  std::vector<Proof*> temporaries_;
  hsh::HashMap<Proof*, ProofLitSet> lit_sets_;
  hsh::HashMap<Proof*, Proof*> bin_map_;
  hsh::HashMap<Proof*, Proof*> rebuild_map_;
  std::vector<SimplStatus> status_;
  bool changed_ = false;
};

} // namespace qrx::proof
