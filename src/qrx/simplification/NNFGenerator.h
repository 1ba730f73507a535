// Negation normal form of the Boolean structure of formulas: equivalences
// are expanded into implications and negations pushed down through
// conjunctions and disjunctions until they stand directly above atoms.
//
//   qrx::NNFGenerator nnf(tm);
//   nnf(f);                 // the full form: no equivalence left
//   nnf.apply_partial(f);   // keeps the top-level definitions v <=> phi of
//                           // uninterpreted Boolean constants v
//
// Only AND, OR, NOT and IFF are entered; every other term (equalities,
// predicates, if-then-else, quantifiers, variables) is an atom, left as it
// is. Results are made with the term manager's makers, so its simplifier
// applies. Walks use explicit stacks; each distinct subterm (with each
// polarity) is handled once. The results of the full expansion and of
// pushing negations are kept from call to call, so that a generator kept
// by its caller converts formulas over subterms met before at the cost of
// their new part; they are emptied when the term manager's makers change
// (another simplifier, the switch, a collection). The partial expansion's
// results depend on where a term is met and are kept for one call. Terms
// are not kept alive. One thread at a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {

class NNFGenerator {
public:
  explicit NNFGenerator(TermManager& mgr) : mgr_(mgr) {}
  NNFGenerator(const NNFGenerator&) = delete;
  NNFGenerator& operator=(const NNFGenerator&) = delete;

  // The full negation normal form of f.
  const Term_* operator()(const Term_* f);
  // The negation normal form of f that keeps each equivalence reached from
  // f through conjunctions only and with an uninterpreted constant on one
  // side, its sides in negation normal form.
  const Term_* apply_partial(const Term_* f);
  // Negations pushed down to the atoms; an equivalence met under a negation
  // is expanded into (a or b) and (not a or not b), one met positively
  // stays with its sides converted.
  const Term_* push_not(const Term_* f);

  // Whether the passes enter t: a conjunction, disjunction, negation or
  // equivalence; every other term is an atom to them.
  static bool is_connective(const TermManager& mgr, const Term_* t);

private:
  struct WordHash {
    std::uint64_t operator()(std::uint64_t w) const { return w; }
  };
  // Results keyed by a term's address, its lowest bit set for a negated pair.
  using Cache = hsh::HashMap<std::uint64_t, const Term_*, WordHash>;

  bool is_connective(const Term_* t) const { return is_connective(mgr_, t); }
  // The expansion pass: full, or partial with the top-level flag.
  const Term_* expand(const Term_* f, bool partial);
  static std::uint64_t key(const Term_* t, bool negated) {
    return reinterpret_cast<std::uintptr_t>(t) | (negated ? 1u : 0u);
  }
  // Empties the kept results when the makers' state has changed.
  void refresh();
  // The post-order walk of every pass from (f, start). children fills
  // children_ with the (argument, flag) entries of a connective; build makes
  // the result of a term from scratch_, the results of those entries. With
  // keyed_by_flag the cache keeps one result per (term, flag), else one per
  // term.
  template <class Children, class Build>
  const Term_* walk(Cache& cache, const Term_* f, bool start, bool keyed_by_flag, Children children,
                    Build build);

  TermManager& mgr_;                                    // borrowed
  TermManager::MakerState state_{};                     // the makers' state of the kept results
  Cache polarity_;                                      // (term, negated) -> result of push_not
  Cache expansion_;                                     // term -> result of the full expansion
  Cache partial_;                                       // term -> partial expansion, this call
  std::vector<const Term_*> stack_;                     // terms still to handle
  std::vector<bool> flags_;                             // one flag per stack entry
  std::vector<const Term_*> scratch_;                   // results of the arguments
  std::vector<std::pair<const Term_*, bool>> children_; // argument entries of a term
};

} // namespace qrx
