// Bit-level interpolation of lazy bit-vector conflicts, the technique that
// always answers. The conflict is bit-blasted again into a private CDCL
// solver: first the leaves (variables, numerals, uninterpreted
// applications, term-ites, array reads and writes) with no group, then the
// A literals as unit clauses of group A, then, after the blaster forgot
// every non-leaf term of A, the B literals with circuits of their own in
// group B. The only variables the two groups share are therefore bits of
// leaves. The private refutation is interpolated by McMillan's rules with
// width-1 bit-vector terms: a shared bit is the extraction of that bit of
// its leaf, conjunction and disjunction are bvand and bvor, and the
// interpolant says that every top-level conjunct equals #b1.
//
//   qrx::bv::lazy::BitInterpolator bits(&tm, &atom_map, false);
//   const qrx::Term_* i = bits.get_interpolant(classifier, proof);
#pragma once

#include "qrx/bv/BvLit.h"
#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {
class DpllSolver;
class Logger;
class Term_;
class TermManager;
namespace proof {
class Proof;
}
namespace dpll::proof {
class ClauseHyp;
}
namespace itp {
class AtomClassifier;
class TheoryAtomClassifier;
} // namespace itp

namespace bv::lazy {

class AtomMap;
class BvProof;

// The clause sink of the private solver: every atom and stored clause is
// filed in the classifier's current group. An empty clause clears ok, and
// from then on every clause is ignored.
class DpllResSink : public ClauseSink {
public:
  DpllResSink(DpllSolver* solver, itp::AtomClassifier* classifier)
      : solver_(solver), classifier_(classifier) {}

  BvLit new_atom() override;
  bool get_proxy(const Term_*, BvLit*) override { return false; }
  void add_clause() override;

  bool ok = true;

private:
  DpllSolver* solver_;
  itp::AtomClassifier* classifier_;
  std::vector<dpll::Lit> converted_;
};

class BitInterpolator {
public:
  BitInterpolator(TermManager* tm, AtomMap* atoms, bool proof_simplification)
      : tm_(tm), atoms_(atoms), proof_simplification_(proof_simplification) {}

  void set_logger(Logger* l) { logger_ = l; }
  const AtomMap* atom_map() const { return atoms_; }
  // Never null; throws Interpolator::error when the private solver does
  // not refute the conflict or its proof is malformed.
  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, const BvProof* proof);
  // The interpolant of the private refutation rooted at root.
  const Term_* get_bit_interpolant(proof::Proof* root);
  // The partial interpolant of an A clause: its shared bits, or #b0.
  const Term_* make_global(const dpll::proof::ClauseHyp* hyp);
  // Appends the simplified top-level bvand conjuncts of t.
  void extract_toplevel_conjuncts(const Term_* t, std::vector<const Term_*>& out);

private:
  bool log_on() const;
  // The leaves under the literals' atoms, once each, in order of discovery.
  void collect_leaves(const std::vector<TheoryLit>& lits, std::vector<const Term_*>& leaves);
  bool is_leaf(const Term_* t) const;

  TermManager* tm_;
  AtomMap* atoms_; // kept for the engine's view; bits come from the private blaster
  itp::AtomClassifier* classifier_ = nullptr;
  bool proof_simplification_;
  hsh::HashMap<int, std::pair<const Term_*, unsigned long>> bit_map_;
  hsh::HashMap<const proof::Proof*, const Term_*> partial_;
  std::vector<bool> marks_; // one per term identifier, for the leaf walk
  hsh::HashSet<const Term_*> conjunct_seen_;
  std::vector<const Term_*> conjunct_stack_;
  Logger* logger_ = nullptr;
};

} // namespace bv::lazy
} // namespace qrx
