/*
 * Builds resolution refutations step by step while a conflict is analysed, and can print them,
 * check them or write out their lemmas. Between begin_proof and end_proof, the calls for
 * resolutions, markings and valid premises gather steps in a shared chain, which end_proof folds
 * into one pending proof. notify_redundant may then rewrite that proof, before set_proof stores it
 * for a constraint or set_unsat_proof makes it the final refutation; the next begin_proof drops
 * one left unclaimed. Stored constraint proofs serve as premises of later chains, so nodes are
 * shared and each raw pointer handed over carries one counted reference.
 */
#include "qrx/fp/FpIntervalProof.h"

#include "qrx/fp/FpIntervalDecision.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/NewFile.h"
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace qrx::fp {

namespace {

std::string lit_str(const FpBoundLit& l, bool as_terms) {
  return as_terms ? l.to_term_str() : l.to_str();
}

// Gives up the reference each step holds. Only for steps still owned here: after a vector's steps
// were copied to a new owner it must be cleared or erased instead, or the premises would be
// released twice.
void release_steps(std::vector<FpIntervalRes::Step>& steps) {
  for (auto& s : steps)
    proof::release(s.second);
  steps.clear();
}

// For a premise that stays with its present owner while a new node also holds it.
template <class T> T* add_ref(T* p) {
  ++p->refcount;
  return p;
}

// The clause of an unsorted literal list as a formula: their disjunction.
const Term_* disjunction(TermManager* tm, const std::vector<FpBoundLit>& lits) {
  // False is the neutral start of the disjunction, so an empty clause comes out as false.
  const Term_* d = tm->get_false_term();
  for (const FpBoundLit& l : lits) {
    const TheoryLit t = l.to_lit(tm);
    d = tm->make_or(d, t.negated() ? tm->make_not(t.atom()) : t.atom());
  }
  return d;
}

} // namespace

// ---- nodes ----------------------------------------------------------------------------------

void FpIntervalProof::debug_dump(bool as_terms) const {
  debug_dump_rec(std::cout, 0, as_terms);
  std::cout << "\n" << std::flush;
}

std::ostream& FpIntervalHyp::debug_dump_rec(std::ostream& out, int indent, bool as_terms) const {
  return out << std::string(std::size_t(indent), ' ') << "(HYP " << lit_str(bound_lit(), as_terms)
             << ")";
}

std::ostream& FpIntervalLemma::debug_dump_rec(std::ostream& out, int indent, bool as_terms) const {
  out << std::string(std::size_t(indent), ' ') << "(LEMMA";
  // A theory literal, which has no var, stands first when there is one, so the first literal alone
  // tells whether the lemma is purely about bounds.
  if (!lits.empty() && lits.front().var != nullptr) out << "-BOUNDS";
  for (const FpBoundLit& l : lits)
    out << " " << lit_str(l, as_terms);
  return out << ")";
}

FpIntervalRes::~FpIntervalRes() {
  proof::release(first);
  release_steps(steps);
}

// Each pivot is printed ahead of the proof it is resolved with. A premise shared by several nodes
// is printed again at each use, so the text can be far larger than the proof.
std::ostream& FpIntervalRes::debug_dump_rec(std::ostream& out, int indent, bool as_terms) const {
  out << std::string(std::size_t(indent), ' ') << "(RES\n";
  first->debug_dump_rec(out, indent + 1, as_terms);
  for (const Step& s : steps) {
    out << " " << lit_str(s.first, as_terms) << "\n";
    s.second->debug_dump_rec(out, indent + 1, as_terms);
  }
  return out << ")";
}

// The low bit of a literal word is its sign, 1 meaning negated. Literals that tie here have the
// same sign, term and atom, which lets sorting bring duplicates together for std::unique.
bool bound_lit_less(const FpBoundLit& a, const FpBoundLit& b) {
  const bool na = (a.lit & 1u) != 0, nb = (b.lit & 1u) != 0;
  if (na != nb) return na;
  if ((a.var == nullptr) != (b.var == nullptr)) return a.var == nullptr;
  if (a.var != b.var) return a.var->get_id() < b.var->get_id();
  const Term_* ca = TheoryLit::from_word(a.lit).atom();
  const Term_* cb = TheoryLit::from_word(b.lit).atom();
  return ca->get_id() < cb->get_id();
}

// ---- manager --------------------------------------------------------------------------------

std::uint64_t FpIntervalProofManager::LemmaHash::operator()(const FpIntervalLemma* l) const {
  // Depends on the order of the literals, as LemmaEq does: the same clause in another order counts
  // as another lemma.
  std::uint64_t h = l->lits.size();
  for (const FpBoundLit& b : l->lits) {
    const std::uint64_t v = b.var == nullptr ? 0 : b.var->get_id();
    const std::uint64_t c = TheoryLit::from_word(b.lit).atom()->get_id() * 2 + (b.lit & 1u);
    h = h * 1000003u ^ (v * 31 + c);
  }
  return h;
}

FpIntervalProofManager::FpIntervalProofManager(TermManager* tm, FpIntervalDomain* d)
    : term_manager(tm), domain(d) {}

// Steps of an analysis that was never finished are still owned here and go too. marking_lemmas
// needs no release, since its pointers are not counted.
FpIntervalProofManager::~FpIntervalProofManager() {
  release_steps(chain);
  for (auto& [pos, steps] : marking_steps)
    release_steps(steps);
  proof::release(unsat_proof);
  proof::release(pending_proof);
  for (auto& [c, p] : constraint_proofs)
    proof::release(p);
  for (FpIntervalLemma* l : lemma_table)
    proof::release(l);
}

// Expresses both kinds of bound through atoms [x >= c], so that opposite bounds become
// complementary literals that can be resolved. A lower bound x >= 1 maps to [x >= 1] directly;
// negate flips the sign bit of the result.
FpBoundLit FpIntervalProofManager::make_pivot_lit(const FpBoundElement* e, bool negate) {
  IEEEFloat c = e->value;
  bool negated = false;
  if (!e->is_lower()) {
    // x <= +inf always holds, like x >= NaN: both are [x >= NaN].
    if (c.is_inf() && !c.get_sign()) {
      c.self_nan();
    } else {
      // Floats are discrete, so x <= 1 is the same as not [x >= d], where d is the next float
      // above 1. The bound x >= d gives the same atom unnegated, the exact complement.
      c = domain_next(c, true);
      negated = true;
    }
  }
  const IEEEFloat::format f = c.get_format();
  const Term_* k =
      term_manager->make_fp_bits_number(c.get_bits(), f.exponent_width, f.mantissa_width);
  FpBoundLit l{e->term(), TheoryLit(k, negated).word()};
  if (negate) l.lit ^= 1u;
  return l;
}

// Takes ownership of l and returns the one lemma with these literals, deleting l if the table
// already has it. The table keeps one reference and the caller gets another, which it must hand on
// or release. Equal lemmas thus share a pointer, which marking_lemmas relies on.
FpIntervalLemma* FpIntervalProofManager::intern(FpIntervalLemma* l) {
  auto it = lemma_table.find(l);
  if (it != lemma_table.end()) {
    delete l;
    return add_ref(*it);
  }
  lemma_table.insert(l);
  return add_ref(l);
}

// The clause says that c and the premises together imply q: not c, or not some premise, or q. When
// q is bottom they contradict each other, and no positive conclusion is added.
FpIntervalLemma*
FpIntervalProofManager::new_tlemma(const FpBoundElement* q,
                                   const std::vector<const FpBoundElement*>& premises,
                                   const FpTLitConstraint* c) {
  std::vector<FpBoundLit> lits;
  lits.push_back({nullptr, (~c->lit).word()});
  for (const FpBoundElement* v : premises)
    lits.push_back(make_pivot_lit(v, true));
  if (q != domain->get_bottom()) lits.push_back(make_pivot_lit(q, false));
  // The theory literal stays in front, where readers of the lemma expect it; sorting only the
  // bounds gives the same clause one form whatever the order of the premises.
  std::sort(lits.begin() + 1, lits.end(), bound_lit_less);
  return intern(new FpIntervalLemma(std::move(lits)));
}

// The clause "not p or q", for a bound p that implies q: with p as x >= 2 and q as x >= 1 it is
// not [x >= 2] or [x >= 1].
FpIntervalLemma* FpIntervalProofManager::new_tlemma(const FpBoundElement* p,
                                                    const FpBoundElement* q) {
  return intern(new FpIntervalLemma({make_pivot_lit(p, true), make_pivot_lit(q, false)}));
}

// Takes over the caller's references on both premises. The clause of proof must contain pivot, and
// that of first its complement.
FpIntervalRes* FpIntervalProofManager::new_res(FpIntervalProof* first, FpBoundLit pivot,
                                               FpIntervalProof* proof) {
  return new FpIntervalRes(first, {{pivot, proof}});
}

// Drops whatever an earlier analysis left behind, including a pending proof nobody claimed.
void FpIntervalProofManager::begin_proof() {
  release_steps(chain);
  for (auto& [pos, steps] : marking_steps)
    release_steps(steps);
  marking_steps.clear();
  marking_order_.clear();
  marking_lemmas.clear();
  proof::release(pending_proof);
  pending_proof = nullptr;
}

// Adds the step that resolves on q, the bound that reason produced; p is the bound as it stands in
// the proof of a reason that is not a theory literal. The first step of a chain supplies the
// starting clause, so its pivot is not used.
void FpIntervalProofManager::add_res_proof(std::uint64_t position, const FpBoundElement* p,
                                           const FpBoundElement* q, const FpConstraint& reason,
                                           const std::vector<const FpBoundElement*>& premises) {
  const bool is_bottom = q == domain->get_bottom();
  const FpBoundLit pivot = is_bottom ? FpBoundLit{} : make_pivot_lit(q, false);
  FpIntervalProof* step;
  if (const auto* t = dynamic_cast<const FpTLitConstraint*>(&reason)) {
    FpIntervalLemma* lemma = new_tlemma(q, premises, t);
    FpIntervalProof* hyp = add_ref(get_proof(&reason));
    // Resolving away the asserted literal leaves "not some premise, or q". The hypothesis gets an
    // extra reference because constraint_proofs keeps its own.
    step = new_res(lemma, {nullptr, t->lit.word()}, hyp);
  } else {
    step = add_ref(get_proof(&reason));
    if (!is_bottom) {
      const FpBoundLit lp = make_pivot_lit(p, false);
      // The reason's clause contains p, but the chain resolves on q, so p is exchanged for q: a
      // clause with [x >= 2] becomes one with [x >= 1]. If both are the same literal, the lemma
      // would be a tautology and is left out.
      if (!(lp == pivot)) step = new_res(new_tlemma(p, q), lp, step);
    }
  }
  auto it = marking_steps.find(position);
  if (it != marking_steps.end()) {
    // Marking steps of this position must come before the step itself: they exchange weaker
    // literals in the chain's clause for the one this step resolves on. Their references move to
    // the chain, so the entry is erased without releasing.
    chain.insert(chain.end(), it->second.begin(), it->second.end());
    marking_steps.erase(position);
  }
  chain.push_back({pivot, step});
}

// Records that the chain's literal "not q" is to be exchanged for "not p", where p implies q.
// Resolving with "not p or q" on q does this: not [x >= 1] becomes not [x >= 2].
void FpIntervalProofManager::add_marking_proof(std::uint64_t position, const FpBoundElement* p,
                                               const FpBoundElement* q) {
  const FpBoundLit lq = make_pivot_lit(q, false);
  if (make_pivot_lit(p, false) == lq) return;
  FpIntervalLemma* lemma = new_tlemma(p, q);
  // One use of a lemma per analysis is enough: it removes every copy of "not q", and a second step
  // would find nothing to resolve on. The spare reference from new_tlemma is given back.
  if (!marking_lemmas.insert(lemma).second) {
    proof::release(lemma);
    return;
  }
  auto it = marking_steps.find(position);
  if (it == marking_steps.end()) {
    // The hash map has no dependable order, so positions are also listed as they arrive, which
    // keeps the resulting proof reproducible.
    marking_order_.push_back(position);
    it = marking_steps.insert({position, {}}).first;
  }
  it->second.push_back({lq, lemma});
}

void FpIntervalProofManager::add_valid_premise(const FpBoundElement* e) {
  chain.push_back(
      {make_pivot_lit(e, false), intern(new FpIntervalLemma({make_pivot_lit(e, false)}))});
}

// Needs at least one step in the chain.
void FpIntervalProofManager::end_proof() {
  proof::release(pending_proof);
  pending_proof = nullptr;
  for (std::uint64_t pos : marking_order_) {
    auto it = marking_steps.find(pos);
    // Positions already consumed by add_res_proof are gone from the map. The rest were never
    // resolved on, so their exchanged literals stay in the final clause.
    if (it == marking_steps.end()) continue;
    chain.insert(chain.end(), it->second.begin(), it->second.end());
  }
  marking_steps.clear();
  marking_order_.clear();
  if (chain.size() == 1) {
    // A single step is already the whole proof and needs no resolution node around it.
    pending_proof = chain.front().second;
  } else {
    FpIntervalProof* first = chain.front().second;
    pending_proof =
        new FpIntervalRes(first, std::vector<FpIntervalRes::Step>(chain.begin() + 1, chain.end()));
  }
  // Cleared, not released: the pending proof now owns these references.
  chain.clear();
}

// Exchanges p for the implied bound q in the clause of the pending proof, by resolving it with
// "not p or q". The old pending proof becomes a premise of the new one, so it must exist.
void FpIntervalProofManager::notify_redundant(const FpBoundElement& p, const FpBoundElement& q) {
  const FpBoundLit lp = make_pivot_lit(&p, false);
  if (lp == make_pivot_lit(&q, false)) return;
  pending_proof = new_res(new_tlemma(&p, &q), lp, pending_proof);
}

// A theory literal is its own hypothesis and leaves the pending proof alone; other constraints
// take the pending proof over. A proof stored earlier for c is replaced.
void FpIntervalProofManager::set_proof(const FpConstraint* c) {
  FpIntervalProof* p;
  if (const auto* t = dynamic_cast<const FpTLitConstraint*>(c)) {
    p = new FpIntervalHyp(t->lit);
  } else {
    p = pending_proof;
    pending_proof = nullptr;
  }
  auto it = constraint_proofs.find(c);
  if (it != constraint_proofs.end()) {
    proof::release(it->second);
    it->second = p;
  } else {
    constraint_proofs.insert({c, p});
  }
}

void FpIntervalProofManager::set_unsat_proof() {
  proof::release(unsat_proof);
  unsat_proof = pending_proof;
  pending_proof = nullptr;
}

// The reference stays with the manager; a caller that keeps the proof must add its own. An entry
// stored as null counts as missing.
FpIntervalProof* FpIntervalProofManager::get_proof(const FpConstraint* c) const {
  auto it = constraint_proofs.find(c);
  if (it == constraint_proofs.end() || it->second == nullptr)
    throw Exception("interval proof: a constraint without a proof: " + c->to_str());
  return it->second;
}

// ---- debug aids -----------------------------------------------------------------------------

void FpIntervalProofManager::debug_sort_for_check(std::vector<FpBoundLit>& lits) {
  std::sort(lits.begin(), lits.end(), bound_lit_less);
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
}

// Recomputes the clause of each node from the leaves up and compares the root's with the expected
// one. Validity of the lemmas is taken for granted here; debug_dump_lemmas writes them out for a
// solver.
bool FpIntervalProofManager::debug_check_unsat_proof(const FpIntervalProof* proof,
                                                     const std::vector<FpBoundLit>* expected) {
  using Clause = std::vector<FpBoundLit>;
  auto contains = [](const Clause& c, const FpBoundLit& l) {
    return std::find(c.begin(), c.end(), l) != c.end();
  };
  auto print = [](const Clause& c) {
    for (const FpBoundLit& l : c)
      std::cout << l.to_str() << " ";
  };
  hsh::HashMap<const FpIntervalProof*, Clause> clauses;
  bool ok = proof != nullptr;
  std::vector<const FpIntervalProof*> stack;
  if (ok) stack.push_back(proof);
  while (ok && !stack.empty()) {
    const FpIntervalProof* n = stack.back();
    // A shared premise can be on the stack more than once; later visits find its clause already
    // computed.
    if (clauses.find(n) != clauses.end()) {
      stack.pop_back();
      continue;
    }
    Clause c;
    if (const auto* h = dynamic_cast<const FpIntervalHyp*>(n)) {
      c.push_back(h->bound_lit());
    } else if (const auto* l = dynamic_cast<const FpIntervalLemma*>(n)) {
      c = l->lits;
      debug_sort_for_check(c);
    } else if (const auto* r = dynamic_cast<const FpIntervalRes*>(n)) {
      bool pending = false;
      // A premise without a clause is pushed above n, which stays on the stack and is visited
      // again once its premises are done.
      auto need = [&](const FpIntervalProof* s) {
        if (s == nullptr) {
          ok = false;
        } else if (clauses.find(s) == clauses.end()) {
          stack.push_back(s);
          pending = true;
        }
      };
      need(r->first);
      for (const auto& s : r->steps)
        need(s.second);
      if (!ok) break;
      if (pending) continue;
      c = clauses.find(r->first)->second;
      for (const auto& [pivot, sub] : r->steps) {
        const FpBoundLit neg = complement(pivot);
        Clause other = clauses.find(sub)->second;
        // The pivot must occur in the step's clause and its complement in the running one, and
        // neither clause may hold both signs. Thus {not a, b} with {a, c} on pivot a gives {b, c}.
        if (c.empty() || !contains(c, neg) || contains(c, pivot) || other.empty() ||
            !contains(other, pivot) || contains(other, neg)) {
          ok = false;
          break;
        }
        std::erase(c, neg);
        std::erase(other, pivot);
        c.insert(c.end(), other.begin(), other.end());
        // Both premises may contribute the same literal; merging them keeps the clause a set, so
        // it can be compared directly.
        debug_sort_for_check(c);
      }
      if (!ok) break;
    } else {
      ok = false;
      break;
    }
    clauses.insert({n, std::move(c)});
    stack.pop_back();
  }
  Clause got, want;
  if (ok) got = clauses.find(proof)->second;
  if (expected != nullptr) {
    want = *expected;
    debug_sort_for_check(want);
  }
  if (ok && got == want) return true;
  std::cout << "ERROR, expected: ";
  if (expected == nullptr)
    std::cout << "<empty>";
  else
    print(want);
  std::cout << ", GOT: ";
  if (ok)
    print(got);
  else
    std::cout << "<ill-formed proof>";
  std::cout << "\n" << std::flush;
  return false;
}

void FpIntervalProofManager::debug_dump_proof(const FpIntervalProof* proof, std::ostream& out,
                                              int indent) {
  proof->debug_dump_rec(out, indent, false);
}

void FpIntervalProofManager::debug_dump_proof(const FpIntervalProof* proof) {
  std::cout << "BEGIN PROOF\n";
  proof->debug_dump_rec(std::cout, 0, false);
  std::cout << "\nEND PROOF\n" << std::flush;
}

// Uses a stack, so the last step's premises are visited before earlier ones and first comes last.
// Each shared lemma is listed once, and the order fixes the file numbers of debug_dump_lemmas.
std::vector<const FpIntervalLemma*>
FpIntervalProofManager::debug_collect_lemmas(const FpIntervalProof* proof) {
  std::vector<const FpIntervalLemma*> lemmas;
  hsh::HashSet<const FpIntervalProof*> seen;
  std::vector<const FpIntervalProof*> stack{proof};
  while (!stack.empty()) {
    const FpIntervalProof* n = stack.back();
    stack.pop_back();
    if (n == nullptr || !seen.insert(n).second) continue;
    if (const auto* l = dynamic_cast<const FpIntervalLemma*>(n)) {
      lemmas.push_back(l);
    } else if (const auto* r = dynamic_cast<const FpIntervalRes*>(n)) {
      stack.push_back(r->first);
      for (const auto& s : r->steps)
        stack.push_back(s.second);
    }
  }
  return lemmas;
}

std::vector<std::string> FpIntervalProofManager::debug_dump_lemmas(const FpIntervalProof* proof,
                                                                   const std::string& dir) {
  std::vector<std::string> paths;
  const std::vector<const FpIntervalLemma*> lemmas = debug_collect_lemmas(proof);
  for (std::size_t i = 0; i < lemmas.size(); ++i) {
    std::ostringstream text;
    text << ";; lemma: " << static_cast<const void*>(lemmas[i]) << "\n";
    SmtLib2TermPrinter(term_manager, nullptr, "", "", true, nullptr)
        .print_formula(text, term_manager->make_not(disjunction(term_manager, lemmas[i]->lits)));
    text << "(check-sat)\n";
    // An empty dir gives a bare file name, with no leading slash that would point at the root.
    const std::string path =
        (dir.empty() ? std::string() : dir + "/") + "iclemma_" + std::to_string(i) + ".smt2";
    std::string why;
    // A failure stops the loop, and files already written for earlier lemmas remain.
    if (!write_new_file(path, text.str(), why, "interval lemma file ")) throw Exception(why);
    paths.push_back(path);
  }
  return paths;
}

} // namespace qrx::fp
