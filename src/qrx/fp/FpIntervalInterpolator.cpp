/*
 * Computes an interpolant for a refutation split into sides A and B: a formula implied by A and
 * inconsistent with B. get_interpolant picks a method by the kind of proof. For interval proofs, a
 * first pass colours hypotheses, lemmas and literals, and a second combines partial interpolants
 * from the leaves up, cached by proof node. The algorithm decides on which side shared literals
 * count. The classifier and the colours of the last call stay in place, and the debug dumps depend
 * on them.
 */
#include "qrx/fp/FpIntervalInterpolator.h"

#include "qrx/euf/EqProof.h"
#include "qrx/euf/EqSubstInterpolator.h"
#include "qrx/euf/Interpolator.h"
#include "qrx/fp/FpAcdclSolver.h"
#include "qrx/fp/FpTerms.h"
#include "qrx/infrastructure/NewFile.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/theory/TheoryEq.h"

#include <sstream>

namespace qrx::fp {

namespace {

using S = itp::TheoryAtomClassifier;

} // namespace

FpIntervalInterpolator::FpIntervalInterpolator(TermManager* tm, bool inlining,
                                               itp::Interpolator::Algorithm a, Services* services)
    : term_manager(tm), eq_inlining(inlining), algorithm(a), services_(services) {}

itp::Interpolator::Algorithm FpIntervalInterpolator::algorithm_of_mode(int m) {
  if (m == 2 || m == 3) return itp::Interpolator::SYMMETRIC;
  if (m == 4 || m == 5) return itp::Interpolator::MCMILLAN_PRIME;
  return itp::Interpolator::MCMILLAN;
}

const Term_* FpIntervalInterpolator::literal_term(const FpBoundLit& l) const {
  const TheoryLit t = l.to_lit(term_manager);
  return t.negated() ? term_manager->make_not(t.atom()) : t.atom();
}

// Colours are stored as classified and resolved on lookup. Shared literals count as B under
// MCMILLAN and as A under MCMILLAN_PRIME, while SYMMETRIC keeps them shared.
FpIntervalInterpolator::Color FpIntervalInterpolator::resolve_atom(Color c) const {
  if (c != S::AB_COMMON) return c;
  if (algorithm == itp::Interpolator::MCMILLAN) return S::B_LOCAL;
  if (algorithm == itp::Interpolator::MCMILLAN_PRIME) return S::A_LOCAL;
  return c;
}

// A leaf of the proof must belong to one side, so a shared node is resolved under SYMMETRIC too,
// where it counts as B.
FpIntervalInterpolator::Color FpIntervalInterpolator::resolve_node(Color c) const {
  if (c != S::AB_COMMON) return c;
  return algorithm == itp::Interpolator::MCMILLAN_PRIME ? S::A_LOCAL : S::B_LOCAL;
}

const Term_* FpIntervalInterpolator::get_interpolant(itp::TheoryAtomClassifier* c,
                                                     proof::Proof* proof) {
  cache.clear();
  work_stack.clear();
  lit_colors.clear();
  bound_colors.clear();
  proof_colors.clear();
  // Kept after the call for debug_dump_interpolation_query, so the classifier must still be alive
  // when that is used.
  classifier = c;
  if (auto* k = dynamic_cast<FpRoundingLemma*>(proof)) {
    // False is an interpolant when A alone is contradictory, and true when B alone is. A shared
    // term is counted on the B side.
    const Color s = c->classify(k->term, false);
    if (s == S::B_LOCAL || s == S::AB_COMMON) return term_manager->get_true_term();
    if (s == S::A_LOCAL) return term_manager->get_false_term();
    throw error("uncolorable rounding variable");
  }
  if (auto* r = dynamic_cast<FpIntervalSymbolicRounding*>(proof)) {
    const Term_* i = do_get_interpolant(r->proof);
    std::vector<const Term_*> from, to;
    for (const Term_* a : r->atoms) {
      // The concrete rounding mode may be either child. It always goes into to and the other child
      // into from, so the two lists match index by index.
      const bool constant_first = is_concrete_rounding(*term_manager, a->get_child(0));
      from.push_back(a->get_child(constant_first ? 1 : 0));
      to.push_back(a->get_child(constant_first ? 0 : 1));
    }
    return term_manager->substitute(i, from, to);
  }
  if (auto* q = dynamic_cast<FpRoundingEqProof*>(proof)) {
    // The four modes give 3 + 2 + 1 = 6 pairs. The equalities are built once and kept across
    // calls, but are added below on every call because the classifier may be a different one.
    if (rounding_eqs.empty()) {
      const Term_* m[4] = {
          term_manager->make_fprounding_even(), term_manager->make_fprounding_zero(),
          term_manager->make_fprounding_plus_inf(), term_manager->make_fprounding_minus_inf()};
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
          rounding_eqs.push_back(make_interface_equality(term_manager, m[i], m[j]));
    }
    for (const Term_* e : rounding_eqs) {
      c->add_A_atom(e);
      c->add_B_atom(e);
    }
    euf::Interpolator eq_itp(term_manager, q->solver, services_.get());
    return eq_itp.get_interpolant(c, dynamic_cast<euf::EqProof*>(q->proof));
  }
  return do_get_interpolant(dynamic_cast<FpIntervalProof*>(proof));
}

// Calls f once for each distinct node reachable from proof, though proofs share nodes, and skips
// null ones. It runs on the member work_stack, so f must not touch that stack, and the function
// must not be called while do_get_interpolant is looping over it.
template <class F> void FpIntervalInterpolator::for_each_node(FpIntervalProof* proof, F&& f) {
  hsh::HashSet<const FpIntervalProof*> seen;
  work_stack.assign(1, proof);
  while (!work_stack.empty()) {
    FpIntervalProof* n = work_stack.back();
    work_stack.pop_back();
    if (n == nullptr || !seen.insert(n).second) continue;
    f(n);
    if (auto* r = dynamic_cast<FpIntervalRes*>(n)) {
      work_stack.push_back(r->first);
      for (const auto& s : r->steps)
        work_stack.push_back(s.second);
    }
  }
}

std::vector<FpIntervalHyp*> FpIntervalInterpolator::hypotheses(FpIntervalProof* proof) {
  std::vector<FpIntervalHyp*> out;
  for_each_node(proof, [&out](FpIntervalProof* n) {
    if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) out.push_back(h);
  });
  return out;
}

// Tries the equality method first if inlining is on, and falls back to the resolution proof when
// that gives null. The loop looks at the top node without removing it: hypotheses and lemmas are
// finished at once, while a resolution stays until its premises are cached. For a resolution of h1
// with h2, the stack goes from r to r h1 h2, then back to r, which is now combined.
const Term_* FpIntervalInterpolator::do_get_interpolant(FpIntervalProof* proof) {
  if (eq_inlining) {
    if (const Term_* i = get_eq_interpolant(proof)) return i;
  }
  assign_colors(proof);
  work_stack.assign(1, proof);
  while (!work_stack.empty()) {
    FpIntervalProof* n = work_stack.back();
    // A shared premise can be pushed more than once before it is computed; the later copies are
    // dropped here.
    if (n != nullptr && cache.find(n) != cache.end()) {
      work_stack.pop_back();
    } else if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      work_stack.pop_back();
      handle_hyp(h);
    } else if (auto* l = dynamic_cast<FpIntervalLemma*>(n)) {
      work_stack.pop_back();
      handle_lemma(l);
    } else if (auto* r = dynamic_cast<FpIntervalRes*>(n)) {
      handle_res(r);
    } else {
      // A null node also ends up here, since the casts above yield null for it.
      throw error("unknown proof step");
    }
  }
  auto it = cache.find(proof);
  return it == cache.end() ? nullptr : it->second;
}

// Needs just the hypotheses, and these must be strictly A or B: a shared one throws. The node
// colours are recorded because assign_colors does not run when this succeeds, yet
// debug_dump_interpolation_check looks them up.
const Term_* FpIntervalInterpolator::get_eq_interpolant(FpIntervalProof* proof) {
  std::vector<TheoryLit> a, b;
  for (FpIntervalHyp* h : hypotheses(proof)) {
    const Color s = classifier->classify_atom(h->lit.atom());
    if (s == S::A_LOCAL) {
      a.push_back(h->lit);
      proof_colors[h] = S::A_LOCAL;
    } else if (s == S::B_LOCAL) {
      b.push_back(h->lit);
      proof_colors[h] = S::B_LOCAL;
    } else {
      throw error("bad status hyp");
    }
  }
  cache.clear();
  const Term_* i = itp::EqSubstInterpolator(term_manager, classifier).get_interpolant(a, b);
  // Drops these colours so that assign_colors starts afresh.
  if (i == nullptr) proof_colors.clear();
  return i;
}

void FpIntervalInterpolator::assign_colors(FpIntervalProof* proof) {
  for_each_node(proof, [this](FpIntervalProof* n) {
    if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      const Term_* t = h->lit.atom();
      const Color hc = classifier->classify_atom(t);
      // Colours above AB_COMMON in the enumeration are unusable; the checks here depend on that
      // order.
      if (hc > S::AB_COMMON) throw error("unclassifiable hyp");
      proof_colors[h] = hc;
      // The node takes the colour from classify_atom, the literal the one from classify. A literal
      // local to one side must sit in a hypothesis of that same side, while a shared literal may
      // come from either.
      const Color m = classifier->classify(t, false);
      if ((m == S::A_LOCAL && hc != S::A_LOCAL) || (m == S::B_LOCAL && hc != S::B_LOCAL))
        throw error("mismatch between hyp and lit color");
      if (m > S::AB_COMMON) throw error("uncolorable atom in hyp");
      lit_colors[t] = m;
    } else if (auto* l = dynamic_cast<FpIntervalLemma*>(n)) {
      // The first literal fixes the side of the whole lemma, so lits must not be empty. Any bound
      // whose variable is local to the opposite side is then rejected as mixed.
      const FpBoundLit& f = l->lits.front();
      const Color k = f.var != nullptr
                          ? classifier->classify(literal_term(f), false)
                          : classifier->classify_atom(TheoryLit::from_word(f.lit).atom());
      if (k > S::AB_COMMON) throw error("uncolorable atom in lemma");
      proof_colors[l] = k;
      for (const FpBoundLit& b : l->lits) {
        // Literals without a variable get no colour here; color finds them only if their atom also
        // occurs in a hypothesis of the proof. The whole proof is coloured before any lookup, so
        // the visiting order does not matter.
        if (b.var == nullptr) continue;
        const Color a = classifier->classify(b.var, false);
        if ((a == S::B_LOCAL && k == S::A_LOCAL) || (a == S::A_LOCAL && k == S::B_LOCAL))
          throw error("mixed lemma");
        if (a > S::AB_COMMON) throw error("uncolorable bound in lemma");
        // The low bit of lit is cleared here and in color, so two literals that differ only in
        // that bit share one colour.
        bound_colors[{b.var, b.lit & ~std::uintptr_t(1)}] = a;
      }
    }
  });
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(TheoryLit l) const {
  auto it = lit_colors.find(l.atom());
  if (it == lit_colors.end()) throw error("uncolored lit");
  return resolve_atom(it->second);
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(const FpBoundLit& l) const {
  if (l.var == nullptr) return color(TheoryLit::from_word(l.lit));
  auto it = bound_colors.find({l.var, l.lit & ~std::uintptr_t(1)});
  if (it == bound_colors.end()) throw error("uncolored bound");
  return resolve_atom(it->second);
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(const FpIntervalProof* p) const {
  auto it = proof_colors.find(p);
  if (it == proof_colors.end()) throw error("uncolored proof");
  return resolve_node(it->second);
}

// The partial interpolant of a unit clause l. For a shared l under MCMILLAN, an A hypothesis gives
// l and a B hypothesis gives true; under MCMILLAN_PRIME they give false and the negation of l.
void FpIntervalInterpolator::handle_hyp(FpIntervalHyp* h) {
  const Color node = color(h);
  const Color lc = color(h->lit);
  const Term_* l = literal_term(h->bound_lit());
  const Term_* i;
  if (node == S::A_LOCAL)
    i = lc == S::A_LOCAL ? term_manager->get_false_term() : l;
  else if (node == S::B_LOCAL)
    i = lc == S::B_LOCAL ? term_manager->get_true_term() : term_manager->make_not(l);
  else
    throw error("bad color for hyp");
  cache[h] = i;
}

// On the A side the result is the disjunction of the literals that are not A-local; on the B side
// it is the negated disjunction of those that are not B-local. An A lemma of p, local to A, and q,
// coloured B, gives q. If all literals are local, d stays false, so the result is false for A and
// true for B.
void FpIntervalInterpolator::handle_lemma(FpIntervalLemma* l) {
  const Color node = color(l);
  if (node != S::A_LOCAL && node != S::B_LOCAL) throw error("bad color for lemma");
  const Term_* d = term_manager->get_false_term();
  for (const FpBoundLit& b : l->lits) {
    const Color c = color(b);
    if (c > S::AB_COMMON) throw error("bad status for literal in lemma");
    if (node == S::A_LOCAL ? c != S::A_LOCAL : c != S::B_LOCAL)
      d = term_manager->make_or(d, literal_term(b));
  }
  cache[l] = node == S::A_LOCAL ? d : term_manager->make_not(d);
}

// Called at least twice for a resolution whose premises are not all cached: the first call pushes
// the missing ones above r and returns, and a later one removes r and combines them.
void FpIntervalInterpolator::handle_res(FpIntervalRes* r) {
  bool pending = false;
  auto need = [&](FpIntervalProof* p) {
    if (p == nullptr || cache.find(p) == cache.end()) {
      work_stack.push_back(p);
      pending = true;
    }
  };
  need(r->first);
  for (const auto& s : r->steps)
    need(s.second);
  if (pending) return;
  work_stack.pop_back();
  const Term_* i = cache.find(r->first)->second;
  // Folds the steps from left to right, so i is the partial interpolant of the clause derived so
  // far and j that of the step's premise.
  for (const auto& [pivot, sub] : r->steps) {
    const Term_* j = cache.find(sub)->second;
    const Color c = color(pivot);
    if (c == S::A_LOCAL) {
      i = term_manager->make_or(i, j);
    } else if (c == S::B_LOCAL) {
      i = term_manager->make_and(i, j);
    } else if (c == S::AB_COMMON) {
      const Term_* l = literal_term(pivot);
      const Term_* not_l = literal_term(complement(pivot));
      // Selects by the pivot: where it holds the result equals i, where it fails it equals j. This
      // fits a premise that contains the pivot and a running clause that contains its complement,
      // so the two guards must not be swapped.
      i = term_manager->make_and(term_manager->make_or(not_l, i), term_manager->make_or(l, j));
    } else {
      throw error("bad status for pivot");
    }
  }
  cache[r] = i;
}

// Writes two queries, A with the negation of i and B with i; both are unsatisfiable when i is an
// interpolant. The proof must be the one coloured by the last get_interpolant call, otherwise
// color throws.
std::pair<std::string, std::string>
FpIntervalInterpolator::debug_dump_interpolation_check(FpIntervalProof* proof, const Term_* i,
                                                       const std::string& dir) {
  cache.clear();
  const Term_* a = term_manager->get_true_term();
  const Term_* b = term_manager->get_true_term();
  for (FpIntervalHyp* h : hypotheses(proof)) {
    const Term_* l = literal_term(h->bound_lit());
    const Color c = color(h);
    if (c == S::A_LOCAL)
      a = term_manager->make_and(a, l);
    else if (c == S::B_LOCAL)
      b = term_manager->make_and(b, l);
    else
      throw error("bad status hyp");
  }
  // One number serves both files, so a pair can be matched: a_impl_itp_3.smt2 belongs with
  // b_and__itp_3.smt2.
  const int n = ++services_->names.fp_check_files;
  auto write = [&](const std::string& name, const Term_* f) {
    std::ostringstream text;
    SmtLib2TermPrinter(term_manager, nullptr, "", "", true, nullptr).print_formula(text, f);
    text << "(check-sat)\n";
    const std::string path =
        (dir.empty() ? std::string() : dir + "/") + name + std::to_string(n) + ".smt2";
    std::string why;
    if (!write_new_file(path, text.str(), why, "interpolant check file ")) throw error(why);
    return path;
  };
  return {write("a_impl_itp_", term_manager->make_and(a, term_manager->make_not(i))),
          write("b_and__itp_", term_manager->make_and(b, i))};
}

void FpIntervalInterpolator::debug_dump_interpolation_query(FpIntervalProof* proof,
                                                            const std::string& path) {
  // Both preconditions are tested before any work: a printer must be available and get_interpolant
  // must have set the classifier. The hypotheses are classified anew, so the stored colours are
  // not needed.
  const Services::QueryPrinter query_printer = services_->query_printer;
  if (query_printer == nullptr)
    throw error("interpolation query file not written: no SMT-LIB printer is available");
  if (classifier == nullptr)
    throw error("interpolation query file not written: no interpolant was asked for");
  std::vector<const Term_*> a, b;
  for (FpIntervalHyp* h : hypotheses(proof)) {
    const Term_* l = literal_term(h->bound_lit());
    const Color s = classifier->classify_atom(h->lit.atom());
    if (s != S::A_LOCAL && s != S::B_LOCAL && s != S::AB_COMMON) throw error("bad status hyp");
    // Each test excludes just the opposite side, so a shared hypothesis is put into both lists.
    if (s != S::B_LOCAL) a.push_back(l);
    if (s != S::A_LOCAL) b.push_back(l);
  }
  std::ostringstream text;
  query_printer(text, term_manager, a, b);
  std::string why;
  if (!write_new_file(path, text.str(), why, "interpolation query file ")) throw error(why);
}

} // namespace qrx::fp
