// The theory manager's side of interpolation and proof export: theory
// lemmas go to the solver that made them, chains of theory combination are
// interpolated and split here; and the debugging dumps of theory lemmas.
#include "qrx/tmanager/TheoryManager.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/euf/CardinalityChecker.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermManager.h"

#include <fstream>
#include <string>

namespace qrx {

using dpll::proof::TheoryProof;
using proof::TheoryCombinationChain;

namespace {} // namespace

// The classifier is stored here and also passed to every solver, enabled or not. While it is null,
// get_theory_interpolant and split_mixed_proof throw.
void TheoryManager::set_classifier(itp::AtomClassifier* c) {
  classifier = c;
  for (TheorySolver* s : solvers)
    s->set_classifier(c);
}

// Makes the equality of a chain link known to the lemma's colouring: as
// the engine atom it is, else by the purity of the whole equality or, when
// it mixes both sides, of each of its two terms.
static void classify_chain_equality(DpllSolver* engine, itp::AtomClassifier* classifier,
                                    itp::TheoryAtomClassifier* c, const Term_* q) {
  // An equality the engine already has as an atom is added by its variable; -1 means it has none,
  // and the colour must come from the terms.
  const int v = engine->term_var(q);
  if (v != -1) {
    c->add_atom(v);
    return;
  }
  // Status 0 colours for A and 1 for B. Any other value sends an equality to its two sides, where
  // a side that is itself neither 0 nor 1 is left unregistered.
  const int status = classifier->get_term_status(q);
  if (status == 0) {
    c->add_A_atom(q);
  } else if (status == 1) {
    c->add_B_atom(q);
  } else if (q->get_arity() == 2) {
    for (std::uint64_t i = 0; i < 2; ++i) {
      const Term_* side = q->get_child(i);
      const int s = classifier->get_term_status(side);
      if (s == 0) c->add_A_atom(side);
      if (s == 1) c->add_B_atom(side);
    }
  }
}

// Chains answer false without asking a solver, since their interpolant is assembled here from
// several lemmas.
bool TheoryManager::interpolant_follows_colouring(TheoryProof* p) const {
  return p != nullptr && p->solver != nullptr && p->proof != nullptr &&
         dynamic_cast<TheoryCombinationChain*>(p->proof) == nullptr &&
         p->solver->interpolant_follows_colouring();
}

std::unique_ptr<SummedLemma> TheoryManager::summed_lemma(TheoryProof* p) {
  if (p == nullptr || p->solver == nullptr || p->proof == nullptr ||
      dynamic_cast<TheoryCombinationChain*>(p->proof) != nullptr)
    return nullptr;
  return p->solver->summed_lemma(p->proof);
}

void TheoryManager::forget_refutation() {
  for (TheorySolver* s : solvers)
    s->forget_refutation();
}

// Dispatches on the kind of proof. The chain test comes first because a chain's wrapper may carry
// a solver, as split_mixed_proof copies it, and that solver must not be handed the chain. A proof
// without a solver goes to the cardinality checker.
const Term_* TheoryManager::get_theory_interpolant(itp::TheoryAtomClassifier* c, TheoryProof* p) {
  if (classifier == nullptr) throw error("no AtomClassifier available");
  if (p == nullptr) throw error("no theory proof to interpolate");
  if (auto* chain = dynamic_cast<TheoryCombinationChain*>(p->proof))
    return get_theory_combination_interpolant(c, chain);
  if (p->solver == nullptr) {
    if (p->proof == nullptr) throw error("can't interpolate definitions of connectives in lemmas");
    if (cardinality_checker == nullptr)
      throw error("can't interpolate lemmas of the cardinality checker");
    return cardinality_checker->get_theory_interpolant(c, p->proof);
  }
  return p->solver->get_theory_interpolant(c, p->proof);
}

const Term_* TheoryManager::get_theory_combination_interpolant(itp::TheoryAtomClassifier* c,
                                                               TheoryCombinationChain* chain) {
  // Records how mixed equalities were split. All links and the final lemma share it, so later
  // proofs see the splits made by earlier ones.
  itp::EqItpMap local(term_manager);
  local.set_classifier(c);
  std::vector<TheoryProof*> held;
  // The proofs returned by split_mixed_proof belong to this call. They are released in reverse
  // order on every exit, including the throws below.
  ScopeExit release_held([&] {
    for (std::size_t i = held.size(); i-- > 0;)
      proof::release(held[i]);
  });
  auto hold = [&](TheoryProof* p) {
    if (p != nullptr) held.push_back(p);
  };
  std::vector<std::pair<const Term_*, const Term_*>> parts;
  for (const auto& [eq, p] : chain->links) {
    const Term_* q = make_interface_equality(term_manager, eq->lhs, eq->rhs);
    // The colouring must know the equality before the proof that derives it is split and
    // interpolated.
    classify_chain_equality(dpll, classifier, c, q);
    const auto [p1, p2] = split_mixed_proof(c, p, local);
    hold(p1);
    hold(p2);
    const Term_* i1 = get_theory_interpolant(c, p1);
    auto split = local.entries.find(q);
    const bool was_split = split != local.entries.end();
    // A second half is usable only with the recorded terms that say which equality each half
    // proves.
    if (p2 != nullptr && !was_split) throw error("AB-mixed TheoryEq has not been split");
    const itp::EqItpInfo info = was_split ? split->second : itp::EqItpInfo{};
    // For a = b split at the shared term c, the parts are (a = c, i1) and (b = c, i2). An unsplit
    // link keeps its own equality q.
    parts.emplace_back(
        was_split ? make_interface_equality(term_manager, info.a_term, info.c_term) : q, i1);
    if (p2 != nullptr)
      parts.emplace_back(make_interface_equality(term_manager, info.b_term, info.c_term),
                         get_theory_interpolant(c, p2));
  }
  const auto [f1, f2] = split_mixed_proof(c, chain->theory_proof, local);
  hold(f1);
  hold(f2);
  const Term_* result = get_theory_interpolant(c, f1);
  for (const auto& [q, iq] : parts) {
    // B is tested first, so an equality colourable for both sides is joined by conjunction.
    const auto status = c->classify_atom(q);
    if (c->is_B_colorable(status))
      result = term_manager->make_and(result, iq);
    else if (c->is_A_colorable(status))
      result = term_manager->make_or(result, iq);
    else
      throw error("AB-mixed TheoryEq has not been split");
  }
  return result;
}

// Returns new wrappers that the caller must release; the second is null when the proof did not
// need dividing. Splits are recorded in map. Chains recurse through
// split_theory_combination_mixed_proof, which calls back here for each link.
std::pair<TheoryProof*, TheoryProof*>
TheoryManager::split_mixed_proof(itp::TheoryAtomClassifier* c, TheoryProof* p, itp::EqItpMap& map) {
  if (classifier == nullptr) throw error("no AtomClassifier available");
  if (p == nullptr) throw error("no theory proof to split");
  if (auto* chain = dynamic_cast<TheoryCombinationChain*>(p->proof)) {
    const auto [c1, c2] = split_theory_combination_mixed_proof(c, chain, map);
    return {new TheoryProof(p->solver, c1),
            c2 == nullptr ? nullptr : new TheoryProof(p->solver, c2)};
  }
  if (p->solver == nullptr) throw error("can't split lemmas of the cardinality checker");
  auto parts = p->solver->split_mixed_proof(c, p->proof, map);
  auto wrap = [&](proof::Proof* q) {
    return q == nullptr ? nullptr : new TheoryProof(p->solver, q);
  };
  return {wrap(parts.first), wrap(parts.second)};
}

// Rebuilds the chain with every divided link replaced by two. If the final lemma is divided too,
// two chains result, with equal links and different final lemmas.
std::pair<TheoryCombinationChain*, TheoryCombinationChain*>
TheoryManager::split_theory_combination_mixed_proof(itp::TheoryAtomClassifier* c,
                                                    TheoryCombinationChain* chain,
                                                    itp::EqItpMap& map) {
  // Works on a copy of the caller's splits without this chain's own equalities, so that an entry
  // found for a link below was made while splitting this chain, not by an enclosing one.
  itp::EqItpMap local(term_manager);
  for (const auto& [eq, info] : map.entries)
    local.entries[eq] = info;
  for (const auto& link : chain->links)
    local.entries.erase(make_interface_equality(term_manager, link.first->lhs, link.first->rhs));

  // The links of the split chain until they are handed to it.
  std::vector<std::pair<TheoryEq*, TheoryProof*>> links;
  TheoryProof* f1 = nullptr;
  TheoryProof* f2 = nullptr;
  bool handed_over = false;
  // Until the new chains own them, the equalities and proofs gathered here are freed on a throw.
  // After the handover the guard must do nothing, or they would be freed twice.
  ScopeExit cleanup([&] {
    if (handed_over) return;
    for (auto& [eq, p] : links) {
      eq->destroy();
      proof::release(p);
    }
    proof::release(f1);
    proof::release(f2);
  });
  for (const auto& [eq, p] : chain->links) {
    const Term_* q = make_interface_equality(term_manager, eq->lhs, eq->rhs);
    classify_chain_equality(dpll, classifier, c, q);
    const auto [p1, p2] = split_mixed_proof(c, p, local);
    if (p2 == nullptr) {
      // The original chain keeps its equality, so the new link gets a clone.
      links.emplace_back(eq->clone(), p1);
      continue;
    }
    auto split = local.entries.find(q);
    if (split == local.entries.end()) {
      // These two are not in links yet, so the guard would miss them.
      proof::release(p1);
      proof::release(p2);
      throw error("AB-mixed TheoryEq has not been split");
    }
    const itp::EqItpInfo info = split->second;
    // A link a = b split at c becomes a = c with p1, followed by b = c with p2.
    links.emplace_back(new TheoryEq(info.a_term, info.c_term), p1);
    links.emplace_back(new TheoryEq(info.b_term, info.c_term), p2);
  }
  // Comes after the links, whose splits the final lemma may rely on.
  std::tie(f1, f2) = split_mixed_proof(c, chain->theory_proof, local);

  auto* first = new TheoryCombinationChain(f1);
  TheoryCombinationChain* second = f2 == nullptr ? nullptr : new TheoryCombinationChain(f2);
  for (auto& [eq, p] : links) {
    // Both chains share the link proofs, so the second takes an extra reference and its own clone
    // of the equality. It is served before the first chain receives the originals.
    if (second != nullptr) {
      if (p != nullptr) ++p->refcount;
      second->add_to_chain(eq->clone(), p);
    }
    first->add_to_chain(eq, p);
  }
  handed_over = true;
  // Passes the new splits to the caller; entries it already had stay as they were.
  for (const auto& [eq, info] : local.entries)
    if (map.entries.count(eq) == 0) map.insert(eq, info);
  return {first, second};
}

// The children are the final lemma's proof, then for each link the equality's term proof and the
// link's own proof: two links give five children. One part without an external proof makes the
// whole result null.
ExternalProof* TheoryManager::get_external_proof(ProofManager* pm, TheoryProof* p) {
  if (ExternalProof* e = pm->find_in_cache(p->proof)) return e;
  if (auto* chain = dynamic_cast<TheoryCombinationChain*>(p->proof)) {
    std::vector<ExternalProof*> kids;
    ExternalProof* first = get_external_proof(pm, chain->theory_proof);
    if (first == nullptr) return nullptr;
    kids.push_back(first);
    for (const auto& [eq, tp] : chain->links) {
      kids.push_back(pm->get_term_proof(make_interface_equality(term_manager, eq->lhs, eq->rhs)));
      ExternalProof* sub = get_external_proof(pm, tp);
      if (sub == nullptr) return nullptr;
      kids.push_back(sub);
    }
    return pm->new_ExternalProof("nelson-oppen", kids.size(), kids.data());
  }
  return p->solver == nullptr ? nullptr : p->solver->get_external_proof(pm, p->proof);
}

// ---------------------------------------------------------------------------
// Theory-lemma dumps

const Term_* TheoryManager::tlemma_formula(TheoryLit implied, const std::vector<TheoryLit>& lits,
                                           bool negate) const {
  TermManager* tm = term_manager;
  const Term_* f = tm->get_true_term();
  // The implied literal enters negated, so the conjunction is unsatisfiable exactly when the
  // premises entail it. A null literal leaves the plain conjunction, as for a conflict.
  if (!implied.is_null()) f = implied.negated() ? implied.atom() : tm->make_not(implied.atom());
  // With negate false the literals are taken as they stand; with true each is flipped, so a
  // positive literal on x contributes not x.
  for (TheoryLit l : lits)
    f = tm->make_and(f, l.negated() == negate ? l.atom() : tm->make_not(l.atom()));
  return f;
}

void TheoryManager::dump_tlemma(TheoryLit implied, const std::vector<TheoryLit>& lits,
                                bool negate) {
  // The switch is read from the owning configuration; without one, nothing is dumped and the
  // counter stays put.
  const Configuration* all = config != nullptr ? config->owner.get() : nullptr;
  if (all == nullptr || !all->dump_theory_lemmas) return;
  const Term_* f = tlemma_formula(implied, lits, negate);
  // The counter gives each dump of this manager its own file, but a file of that name from an
  // earlier run is overwritten.
  const std::string name = "tlemma_" + std::to_string(tlemma_dump_count++) + ".smt2";
  std::ofstream out(name, std::ios::out | std::ios::trunc);
  if (!out) throw error("can't open " + name + " for writing");
  SmtLib2TermPrinter printer(term_manager, nullptr, "", "", true, nullptr);
  printer.print_formula(out, f);
  // A solver run on the file should answer unsat if the lemma is valid.
  out << "(check-sat)\n";
}

} // namespace qrx
