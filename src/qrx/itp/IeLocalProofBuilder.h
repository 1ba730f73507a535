// Rewrites a refutation so that every resolution on a mixed atom (one
// whose symbols come from more than one interpolation group) happens as
// close to the leaves as the clauses allow: such a resolution is raised
// above the resolutions on other atoms in its premises, until its positive
// side is a leaf (or itself a mixed resolution, which stays where it is)
// and its negative side a leaf or another mixed resolution.
// The interpolator then finds mixed resolutions gathered in small
// subproofs over leaves.
//
//   qrx::itp::IeLocalProofBuilder b(&classifier);
//   auto* local = b.make_ie_local(refutation);   // one reference for the caller
//
// The given proof is never changed: every rewritten node is a new chain.
// All walks, raising included, use explicit stacks. A premise that several
// raisings reach in the same context is raised once and shared; a proof
// whose local form outgrows it past a bound makes make_ie_local throw.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/dpll/Proof.h"
#include "qrx/dpll/ProofLitSet.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace qrx::itp {

class AtomClassifier;

class IeLocalProofBuilder {
public:
  using Proof = proof::Proof;
  using Chain = dpll::proof::BooleanResolutionChain;
  using Lit = dpll::Lit;

  class error : public Exception {
  public:
    using Exception::Exception;
  };

  explicit IeLocalProofBuilder(AtomClassifier* c) : classifier_(c) {}
  ~IeLocalProofBuilder() { reset(); }
  IeLocalProofBuilder(const IeLocalProofBuilder&) = delete;
  IeLocalProofBuilder& operator=(const IeLocalProofBuilder&) = delete;

  Chain* make_ie_local(Chain* proof);
  void reset();
  // Collects the chains with mixed pivots; returns the number of
  // resolution steps of the proof.
  std::size_t find_subproofs_to_rewrite(Chain* root, std::vector<Proof*>& out);
  void do_make_ie_local(Proof* p);
  Proof* make_binary(Proof* p);
  Proof* do_raise(Proof* x);
  Proof* stitch(Proof* neg, Lit l, Proof* pos, Proof* replaced = nullptr);
  void build_lit_set(Proof* p);
  Chain* new_res(Proof* first);
  // Raising can outgrow the proof by far (every resolution on a mixed atom
  // is copied into each context it is raised into): past kNodesPerStep new
  // resolutions per step of the given proof, plus kNodeAllowance, the
  // rewriting stops with an error.
  static constexpr std::size_t kNodesPerStep = 16;
  static constexpr std::size_t kNodeAllowance = std::size_t(1) << 16;
  void charge();
  void set_raised(Proof* x, Proof* y);
  Proof* get_raised(Proof* x);
  bool lit_set_contained(Proof* res, Proof* neg, Lit l, Proof* pos);

  bool has_lit(Proof* p, Lit l) { return sets_[p].find(l); }
  bool lit_is_removed(Proof* p, Lit l) { return !has_lit(p, l); }
  void remove_pivot_from_lit_set(Proof* p, Lit l);
  void update_lit_set(Proof* from, Proof* to) { sets_[to].insert(sets_[from]); }
  void update_lit_set(Proof* p, const dpll::Clause& c);
  bool must_raise(Lit l) const;
  static Proof* get_first(Chain* c) { return c->first(); }
  static Proof* get_second(Chain* c) { return c->step(0).proof; }
  static Lit get_pivot(Chain* c) { return c->step(0).pivot; }
  void log_proof(Proof* p, int indent);

private:
  // One pending raise: the plan decided for x and the results gathered.
  struct Frame {
    Proof* x;
    int plan; // 0 known result, 1 raise in1, 2 raise in1 then stitch with v, 3 raise both
    Proof* in1;
    Proof* in2;
    Lit t;
    Proof* v;
    Proof* r1;
    Proof* r2;
    int done;
  };
  Frame plan_raise(Proof* x);
  // The resolution of neg and pos on l made once per (neg, l, pos): raising
  // into a premise shared by several resolutions reaches it in the same
  // context again, and then finds the node, and its raised form, it made.
  Proof* shared_stitch(Proof* neg, Lit l, Proof* pos);
  // Raising x into its binary premise `inner`, the other premise being
  // `other`; into_neg when inner is the side that holds the negative pivot.
  Frame plan_into(Proof* x, Chain* inner, Lit px, Proof* other, bool into_neg);
  void rebuild(Proof* root);
  const dpll::Clause* leaf_clause(Proof* p) const;

  AtomClassifier* classifier_;
  hsh::HashMap<Proof*, proof::ProofLitSet> sets_;
  hsh::HashMap<Proof*, Proof*> replacement_;
  hsh::HashMap<Proof*, Proof*> raised_;
  hsh::HashMap<Proof*, Proof*> binary_;
  struct StitchKey {
    Proof* neg;
    Lit l;
    Proof* pos;
    bool operator==(const StitchKey& o) const { return neg == o.neg && l == o.l && pos == o.pos; }
  };
  struct StitchKeyHash {
    std::size_t operator()(const StitchKey& k) const {
      const auto a = reinterpret_cast<std::uintptr_t>(k.neg);
      const auto b = reinterpret_cast<std::uintptr_t>(k.pos);
      return std::hash<std::uintptr_t>()(a * 31 + b) ^ (static_cast<std::size_t>(k.l) << 1);
    }
  };
  std::unordered_map<StitchKey, Proof*, StitchKeyHash> stitched_;
  std::vector<Chain*> temporaries_;
  std::size_t node_limit_ = ~std::size_t(0);
};

} // namespace qrx::itp
