// The colouring that theory interpolators work with: built for one theory
// lemma over the atom classifier, it records the symbols and terms seen on
// the A side and on the B side and classifies any term as A-local, B-local,
// common, mixed or unknown. Term-ite subterms are opaque: recorded and
// looked up whole.
//
//   qrx::itp::TheoryAtomClassifier tc(&classifier);
//   tc.add_clause(*lemma_clause, false);
//   if (tc.is_A_colorable(tc.classify(t, false))) ...
//
// Registering a term that is an engine atom also makes it a temporary A or
// B atom of the atom classifier, until that classifier's next rebuild.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrx::itp {

class AtomClassifier;

class TheoryAtomClassifier {
public:
  enum status { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };
  using SymbolSet = hsh::HashSet<const Symbol*>;
  using TermSet = hsh::HashSet<const Term_*>;

  // Where add_clause files the term of an atom: with B's or A's terms
  // (the atom is of that side, or its term is pure over that side's
  // symbols), among the mixed terms, or nowhere (no term).
  enum AtomSide : std::uint8_t { SIDE_NONE = 0, SIDE_A = 1, SIDE_B = 2, SIDE_MIXED = 3 };
  static AtomSide atom_side(AtomClassifier* c, int var);

  explicit TheoryAtomClassifier(AtomClassifier* c);

  void add_A_atom(const Term_* t);
  void add_B_atom(const Term_* t);
  void add_atom(int var) { do_add_atom(var, nullptr); }
  void do_add_atom(int var, std::vector<const Term_*>* mixed_out);
  // Files t and its subterms (not below term-ites) with a side's terms and
  // their symbols with its symbols. The two sets go together: a term in
  // `terms` has its subterms there and their symbols in `symbols`.
  void do_add_term(const Term_* t, SymbolSet* symbols, TermSet* terms);
  void add_clause(const dpll::Clause& c, bool handle_interface_equalities);
  bool add_mixed_interface_equality(int var);

  status classify(const Term_* t, bool strict) const;
  status classify_atom(const Term_* t) const {
    return both(a_terms_.count(t) != 0, b_terms_.count(t) != 0);
  }
  status classify_symbol(const Symbol* s) const {
    return both(a_symbols_.count(s) != 0, b_symbols_.count(s) != 0);
  }
  bool is_A_colorable(status s) const { return s == A_LOCAL || s == AB_COMMON; }
  bool is_B_colorable(status s) const { return s == B_LOCAL || s == AB_COMMON; }
  static status get_common_status(status a, status b);
  std::string to_str(status s) const;
  TheoryAtomClassifier flip() const;
  void debug_dump() const;

private:
  static status both(bool in_a, bool in_b) {
    return in_a ? (in_b ? AB_COMMON : A_LOCAL) : (in_b ? B_LOCAL : UNKNOWN);
  }
  bool is_ite(const Term_* t) const;
  // Every subterm of t once, not below term-ites, t included.
  void collect(const Term_* t, std::vector<const Term_*>& out) const;

  AtomClassifier* classifier_;
  SymbolSet a_symbols_;
  TermSet a_terms_;
  SymbolSet b_symbols_;
  TermSet b_terms_;
  mutable std::vector<const Term_*> walk_;
  mutable TermSet visited_;
};

} // namespace qrx::itp
