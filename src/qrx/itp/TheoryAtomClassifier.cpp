// Colouring of the terms of one theory lemma for the theory interpolators.
#include "qrx/itp/TheoryAtomClassifier.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOrder.h"

#include <algorithm>
#include <iostream>

namespace qrx::itp {

// The true term goes into both colours before anything else, so it classifies as AB_COMMON in
// every lemma. When it is also an engine atom, the atom classifier is told the same for both
// sides.
TheoryAtomClassifier::TheoryAtomClassifier(AtomClassifier* c) : classifier_(c) {
  const Term_* t = c->engine->term_manager()->get_true_term();
  do_add_term(t, &a_symbols_, &a_terms_);
  do_add_term(t, &b_symbols_, &b_terms_);
  const int v = c->term_atom(t);
  if (v != -1) {
    c->add_temporary_A_atom(v);
    c->add_temporary_B_atom(v);
  }
}

bool TheoryAtomClassifier::is_ite(const Term_* t) const {
  return classifier_->engine->term_manager()->is_term_ite(t->get_symbol());
}

void TheoryAtomClassifier::add_A_atom(const Term_* t) {
  do_add_term(t, &a_symbols_, &a_terms_);
  // A result of -1 means t is no engine atom. Its terms and symbols are still recorded, and only
  // the temporary mark is left out.
  const int v = classifier_->term_atom(t);
  if (v != -1) classifier_->add_temporary_A_atom(v);
}

void TheoryAtomClassifier::add_B_atom(const Term_* t) {
  do_add_term(t, &b_symbols_, &b_terms_);
  const int v = classifier_->term_atom(t);
  if (v != -1) classifier_->add_temporary_B_atom(v);
}

// Appends to out without clearing it, so one vector can gather several atoms. The walk uses the
// scratch members walk_ and visited_, which classify uses too: neither walk may start while
// another is running on the same object.
void TheoryAtomClassifier::collect(const Term_* t, std::vector<const Term_*>& out) const {
  visited_.clear();
  walk_.clear();
  walk_.push_back(t);
  while (!walk_.empty()) {
    const Term_* s = walk_.back();
    walk_.pop_back();
    if (!visited_.insert(s).second) continue;
    out.push_back(s);
    if (is_ite(s)) continue;
    for (std::uint64_t i = 0; i < s->get_arity(); ++i)
      walk_.push_back(s->get_child(i));
  }
}

void TheoryAtomClassifier::do_add_term(const Term_* t, SymbolSet* symbols, TermSet* terms) {
  // A term already in the set came with its subterms and their symbols.
  walk_.clear();
  walk_.push_back(t);
  while (!walk_.empty()) {
    const Term_* s = walk_.back();
    walk_.pop_back();
    // The insert has to come first: a term-ite is then recorded in the term set before the walk
    // stops at it. Its symbol is not added, which is why term-ites are looked up by term
    // everywhere else and other terms by symbol.
    if (!terms->insert(s).second || is_ite(s)) continue;
    symbols->insert(s->get_symbol());
    for (std::uint64_t i = 0; i < s->get_arity(); ++i)
      walk_.push_back(s->get_child(i));
  }
}

// B is asked before A, first by the atom's own colour and then by the purity of its term. An atom
// that counts for both sides is therefore filed with B alone.
TheoryAtomClassifier::AtomSide TheoryAtomClassifier::atom_side(AtomClassifier* c, int var) {
  if (c->is_of_B(var)) return SIDE_B;
  if (c->is_of_A(var)) return SIDE_A;
  const Term_* t = c->atom_term(var);
  if (t == nullptr) return SIDE_NONE;
  if (c->term_is_B_pure(t)) return SIDE_B;
  if (c->term_is_A_pure(t)) return SIDE_A;
  return SIDE_MIXED;
}

// A mixed atom adds nothing to either side here. Its subterms go to mixed_out for a later
// decision, or are dropped when that is null, as add_atom does.
void TheoryAtomClassifier::do_add_atom(int var, std::vector<const Term_*>* mixed_out) {
  const Term_* t = classifier_->atom_term(var);
  switch (atom_side(classifier_, var)) {
  case SIDE_B:
    do_add_term(t, &b_symbols_, &b_terms_);
    break;
  case SIDE_A:
    do_add_term(t, &a_symbols_, &a_terms_);
    break;
  case SIDE_MIXED:
    if (mixed_out != nullptr) collect(t, *mixed_out);
    break;
  case SIDE_NONE:
    break;
  }
}

// Works in three passes whose order matters: the atoms of one side fill the sets, then subterms of
// mixed atoms are tried against those sets, and last the mixed equalities are split if the caller
// asks for it.
void TheoryAtomClassifier::add_clause(const dpll::Clause& c, bool handle_interface_equalities) {
  std::vector<const Term_*> mixed;
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    const int v = dpll::var(c[i]);
    if (!classifier_->is_btpoint_atom(v)) do_add_atom(v, &mixed);
  }
  // Each term added below can make the symbols of later ones known, so the order of the loop
  // affects the result. Sorting ties it to the terms and not to the order of the literals.
  std::sort(mixed.begin(), mixed.end(), term_lt);
  for (const Term_* u : mixed) {
    // A symbol already seen on one side keeps that colour. If x came in with an A atom only, a
    // mixed atom that also holds x does not add it to B, even when x is pure for both sides.
    const bool known = is_ite(u) ? (a_terms_.count(u) != 0 || b_terms_.count(u) != 0)
                                 : (a_symbols_.count(u->get_symbol()) != 0 ||
                                    b_symbols_.count(u->get_symbol()) != 0);
    if (known) continue;
    // Only terms over shared symbols are added, and to both sides, so classify finds them common
    // instead of unknown. Terms of one side alone stay out.
    if (classifier_->term_is_A_pure(u) && classifier_->term_is_B_pure(u)) {
      do_add_term(u, &a_symbols_, &a_terms_);
      do_add_term(u, &b_symbols_, &b_terms_);
    }
  }
  if (!handle_interface_equalities) return;
  TermManager* tm = classifier_->engine->term_manager();
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    const dpll::Lit l = c[i];
    const int v = dpll::var(l);
    if (dpll::sign(l) || classifier_->is_btpoint_atom(v)) continue;
    const Term_* t = classifier_->atom_term(v);
    if (t != nullptr && tm->is_equality(t->get_symbol())) add_mixed_interface_equality(v);
  }
}

// Splits an equality that neither side can hold whole. For x = y with x over A's symbols and y
// over B's, x is filed with A and y with B. Returns false and files nothing if the atom or its
// term already belongs to a side. The atom must have a term with two children, which add_clause
// checks before calling.
bool TheoryAtomClassifier::add_mixed_interface_equality(int var) {
  if (classifier_->is_of_A(var) || classifier_->is_of_B(var)) return false;
  const Term_* t = classifier_->atom_term(var);
  if (classifier_->term_is_A_pure(t) || classifier_->term_is_B_pure(t)) return false;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  if (classifier_->term_is_A_pure(x)) {
    do_add_term(x, &a_symbols_, &a_terms_);
    do_add_term(y, &b_symbols_, &b_terms_);
  } else {
    do_add_term(y, &a_symbols_, &a_terms_);
    do_add_term(x, &b_symbols_, &b_terms_);
  }
  return true;
}

// Both flags start true and each subterm can only clear them. For f(x) + y with f and x seen in A
// only and y in B only, a non-strict call passes over the sum, f and x clear all_b, y clears
// all_a, and the result is AB_MIXED. The walk goes on after both flags are cleared, because a
// later unknown subterm still turns the answer into UNKNOWN.
TheoryAtomClassifier::status TheoryAtomClassifier::classify(const Term_* t, bool strict) const {
  TermManager* tm = classifier_->engine->term_manager();
  bool all_a = true, all_b = true;
  visited_.clear();
  walk_.clear();
  walk_.push_back(t);
  while (!walk_.empty()) {
    const Term_* s = walk_.back();
    walk_.pop_back();
    if (!visited_.insert(s).second) continue;
    if (is_ite(s)) {
      const bool in_a = a_terms_.count(s) != 0, in_b = b_terms_.count(s) != 0;
      if (!in_a && !in_b) return UNKNOWN;
      all_a &= in_a;
      all_b &= in_b;
      continue;
    }
    const bool interpreted = tm->is_interpreted(s->get_symbol());
    // Without strict, interpreted symbols have no say in the colour, so a term built from them
    // alone comes out as AB_COMMON.
    if (strict || !interpreted) {
      const bool in_a = a_symbols_.count(s->get_symbol()) != 0;
      const bool in_b = b_symbols_.count(s->get_symbol()) != 0;
      // A theory function belongs to both sides' vocabulary: one that no
      // atom of the lemma shows (the rational sum of an integer and a real
      // term that a congruence split makes) leaves the colour to its
      // arguments.
      if (!in_a && !in_b && interpreted && s->get_arity() > 0) {
        for (std::uint64_t i = 0; i < s->get_arity(); ++i)
          walk_.push_back(s->get_child(i));
        continue;
      }
      // Besides uninterpreted symbols, this catches an interpreted constant in strict mode: it has
      // no arguments that could give it a colour.
      if (!in_a && !in_b) return UNKNOWN;
      all_a &= in_a;
      all_b &= in_b;
    }
    for (std::uint64_t i = 0; i < s->get_arity(); ++i)
      walk_.push_back(s->get_child(i));
  }
  if (all_a && all_b) return AB_COMMON;
  if (!all_a && !all_b) return AB_MIXED;
  return all_a ? A_LOCAL : B_LOCAL;
}

// AB_MIXED wins over everything, then UNKNOWN, and AB_COMMON gives way to the other status.
// A_LOCAL with B_LOCAL yields UNKNOWN.
TheoryAtomClassifier::status TheoryAtomClassifier::get_common_status(status a, status b) {
  if (a == AB_MIXED || b == AB_MIXED) return AB_MIXED;
  if (a == UNKNOWN || b == UNKNOWN) return UNKNOWN;
  if (a == AB_COMMON) return b;
  if (b == AB_COMMON) return a;
  if (a == b) return a;
  return UNKNOWN;
}

std::string TheoryAtomClassifier::to_str(status s) const {
  switch (s) {
  case A_LOCAL:
    return "A_LOCAL";
  case B_LOCAL:
    return "B_LOCAL";
  case AB_COMMON:
    return "AB_COMMON";
  case AB_MIXED:
    return "AB_MIXED";
  default:
    return "UNKNOWN";
  }
}

// The constructor seeds the new object with the true term, and the assignments then replace those
// sets with the swapped ones, which hold it as well. Only the recorded sets change sides: the atom
// classifier is shared, so atoms added to the result later are still filed by its unswapped
// colours.
TheoryAtomClassifier TheoryAtomClassifier::flip() const {
  TheoryAtomClassifier f(classifier_);
  f.a_symbols_ = b_symbols_;
  f.a_terms_ = b_terms_;
  f.b_symbols_ = a_symbols_;
  f.b_terms_ = a_terms_;
  return f;
}

void TheoryAtomClassifier::debug_dump() const {
  std::ostream& os = std::cout;
  auto side = [&](const SymbolSet& syms, const TermSet& terms, const char* name) {
    os << "SYMBOLS OF " << name << ":\n";
    for (const Symbol* s : syms)
      os << "  " << s->get_name() << "\n";
    os << "TERMS OF " << name << ":\n";
    for (const Term_* t : terms)
      os << "  <" << t->get_id() << ">  " << t->to_str() << "\n";
  };
  os << "BEGIN TCLASSIFIER DUMP\n";
  side(a_symbols_, a_terms_, "A");
  os << "\n";
  side(b_symbols_, b_terms_, "B");
  os << "END TCLASSIFIER DUMP" << std::endl;
}

} // namespace qrx::itp
