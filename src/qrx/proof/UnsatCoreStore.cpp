// Unsat cores from refutations, from assumption labels and through an
// outside Boolean core extractor.
#include "qrx/proof/UnsatCoreStore.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <string>

namespace qrx {

using dpll::Clause;
using dpll::Lit;
using dpll::lit_Undef;

CNFUnsatCoreStore::CNFUnsatCoreStore(proof::Proof* p) : proof_(p) {
  if (p != nullptr) ++p->refcount;
}

CNFUnsatCoreStore::~CNFUnsatCoreStore() {
  for (std::size_t i = core_.size(); i-- > 0;)
    Clause::release(core_[i]);
  proof::release(proof_);
}

void CNFUnsatCoreStore::compute() {
  // Set before the walk because begin() and end() both test it: a second walk would append the
  // clauses again and invalidate the iterator already handed out.
  computed_ = true;
  hsh::HashSet<proof::Proof*> visited;
  std::vector<proof::Proof*> stack{proof_};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    stack.pop_back();
    // A sub-proof shared by several chains is expanded once. A null proof is dropped here too and
    // gives an empty core.
    if (!visited.insert(p).second || p == nullptr) continue;
    if (auto* ch = dynamic_cast<dpll::proof::BooleanResolutionChain*>(p)) {
      stack.push_back(ch->first());
      for (std::size_t i = 0; i < ch->num_steps(); ++i)
        stack.push_back(ch->step(i).proof);
    } else if (auto* h = dynamic_cast<dpll::proof::ClauseHyp*>(p)) {
      // The destructor gives this reference back. Theory lemmas match neither cast and add
      // nothing, as they come from no input clause.
      h->clause->add_ref();
      core_.push_back(h->clause);
    }
  }
}

// The label mode is fixed here for the store's lifetime, since label_lits_ runs parallel to
// formulas_ only if every push and pop agrees on it.
UnsatCoreStore::UnsatCoreStore(DpllSolver* solver)
    : solver_(solver), use_labels_(solver->config()->owner->unsat_core_generation == 3),
      fresh_labels_(solver->config()->owner->shallow_incrementality) {}

UnsatCoreStore::~UnsatCoreStore() {
  // The references belong to the entries of this map; assertion_clauses_ lists the same clauses
  // without holding any.
  for (const auto& e : clause_formula_)
    Clause::release(const_cast<Clause*>(e.first));
}

void UnsatCoreStore::push_backtrack_point() {
  formulas_.push_back(nullptr);
  assertion_clauses_.emplace_back();
  // lit_Undef fills the slot of the backtrack point, so that index i means the same entry in
  // label_lits_ and formulas_.
  if (use_labels_) label_lits_.push_back(lit_Undef);
}

const Term_* UnsatCoreStore::add_formula(const Term_* f) {
  // Recorded before the test for false, because set_trivial_unsat_core picks the topmost formula.
  formulas_.push_back(f);
  assertion_clauses_.emplace_back();
  TermManager* tm = solver_->term_manager();
  if (!computed_ && f == tm->get_false_term()) set_trivial_unsat_core();
  if (!use_labels_) return f;
  const Term_* l = create_label();
  last_label_ = l;
  int v = -1;
  solver_->make_proxy(l, &v);
  // The stored literal is the negated label, the form in which compute_from_labels looks for it in
  // the final conflict; get_assumptions flips it back to the positive label.
  label_lits_.push_back(dpll::mk_lit(v, true));
  return tm->make_or(tm->make_not(l), f);
}

void UnsatCoreStore::set_trivial_unsat_core() {
  // The first trivially false assertion keeps the core; later ones do not replace it.
  if (trivial_index_ != -1) return;
  for (std::size_t i = formulas_.size(); i-- > 0;)
    if (formulas_[i] != nullptr) {
      trivial_index_ = static_cast<int>(i);
      break;
    }
  computed_ = true;
  core_.clear();
  if (trivial_index_ != -1) core_.insert(formulas_[static_cast<std::size_t>(trivial_index_)]);
}

const Term_* UnsatCoreStore::create_label() {
  TermManager* tm = solver_->term_manager();
  // By position, so that a label popped with its assertion is given again;
  // a new one each time where the engine keeps the popped clauses.
  const std::size_t n = fresh_labels_ ? next_label_++ : label_lits_.size();
  // By position, the size is read before add_formula pushes the new literal: after one backtrack
  // point and one formula the next label is ".{uclbl}2".
  const std::string name = ".{uclbl}" + std::to_string(n);
  return tm->make_constant(tm->make_symbol(name, tm->get_bool_type()));
}

bool UnsatCoreStore::get_assumptions(std::vector<Lit>& out) const {
  if (!use_labels_) return false;
  // Literals are appended to what out already holds. The answer is true in label mode even if
  // there was nothing to append.
  for (Lit l : label_lits_)
    if (l != lit_Undef) out.push_back(l ^ 1);
  return true;
}

void UnsatCoreStore::add_clause(const Clause* c) {
  if (use_labels_ || formulas_.empty() || formulas_.back() == nullptr) return;
  const std::size_t pos = formulas_.size() - 1;
  auto ins = clause_formula_.insert({c, pos});
  // A clause stays with the first assertion that brought it. Returning before add_ref keeps one
  // reference per map entry, and popping the later assertion leaves the clause alone.
  if (!ins.second) return; // already attributed to an assertion
  const_cast<Clause*>(c)->add_ref();
  assertion_clauses_[pos].push_back(c);
}

void UnsatCoreStore::begin_check() {
  popped_ = false;
  if (trivial_index_ == -1) {
    computed_ = false;
    core_.clear();
  }
}

void UnsatCoreStore::pop_backtrack_point() {
  popped_ = true;
  // A trivially false assertion below the popped level is still asserted, so its core stays valid;
  // the loop drops it if that assertion goes as well.
  if (trivial_index_ == -1) {
    computed_ = false;
    core_.clear();
  }
  // Pops down to and including the nearest backtrack point, or everything if there is none. The
  // parallel vectors must shrink together.
  while (!formulas_.empty()) {
    const std::size_t pos = formulas_.size() - 1;
    const Term_* f = formulas_[pos];
    for (const Clause* c : assertion_clauses_[pos]) {
      // The entry goes before the release, which may free the clause.
      clause_formula_.erase(c);
      Clause::release(const_cast<Clause*>(c));
    }
    if (static_cast<int>(pos) == trivial_index_) {
      trivial_index_ = -1;
      computed_ = false;
      core_.clear();
    }
    formulas_.pop_back();
    assertion_clauses_.pop_back();
    if (use_labels_) label_lits_.pop_back();
    if (f == nullptr) break;
  }
}

void UnsatCoreStore::update() {
  // Tested before popped_, so that a trivial or empty core is still answered after a pop.
  if (computed_) return;
  if (popped_) throw error("no unsatisfiability proof, impossible to compute unsat core");
  try {
    if (use_labels_)
      compute_from_labels();
    else if (extractor_ != nullptr)
      compute_external();
    else
      compute_from_proof();
  } catch (...) {
    // The compute functions set the flag before they can fail, so it has to be taken back here.
    computed_ = false;
    throw;
  }
}

UnsatCoreStore::const_iterator UnsatCoreStore::begin() {
  update();
  return core_.begin();
}

UnsatCoreStore::const_iterator UnsatCoreStore::end() {
  update();
  return core_.end();
}

std::size_t UnsatCoreStore::size() {
  update();
  return core_.size();
}

void UnsatCoreStore::compute_from_proof() {
  computed_ = true;
  proof::Proof* p = solver_->get_unsat_proof();
  if (p == nullptr) throw error("no unsatisfiability proof, impossible to compute unsat core");
  // This local store holds references on the proof and its clauses while they are looked up.
  CNFUnsatCoreStore cnf(p);
  core_.clear();
  for (Clause* c : cnf) {
    auto it = clause_formula_.find(c);
    // Clauses filed under no assertion are skipped, and several clauses of one assertion add its
    // formula once, as core_ is a set.
    if (it != clause_formula_.end()) core_.insert(formulas_[it->second]);
  }
}

void UnsatCoreStore::compute_from_labels() {
  computed_ = true;
  // Every assertion's clauses hold its label, so an unsatisfiable answer
  // has a final conflict; without one there was no such answer (a trivially
  // false assertion has its core already).
  if (solver_->final_conflict_.empty())
    throw error("no unsatisfiability proof, impossible to compute unsat core");
  hsh::HashSet<int> conflict;
  for (Lit l : solver_->final_conflict_)
    conflict.insert(l);
  core_.clear();
  for (std::size_t i = 0; i < label_lits_.size(); ++i)
    if (label_lits_[i] != lit_Undef && conflict.count(label_lits_[i]) != 0)
      core_.insert(formulas_[i]);
}

void UnsatCoreStore::clause_to_dimacs(const Clause* c, const hsh::HashSet<int>& skipped,
                                      std::vector<int>& out) {
  out.clear();
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    const Lit l = (*c)[i];
    const int v = dpll::var(l);
    if (skipped.count(v) != 0) continue;
    // Numbers start at 1 because 0 cannot carry a sign: variable 4 becomes 5, or -5 when negated.
    out.push_back(dpll::sign(l) ? -(v + 1) : v + 1);
  }
  std::sort(out.begin(), out.end());
}

void UnsatCoreStore::compute_external() {
  computed_ = true;
  std::vector<int> points;
  solver_->get_backtrack_points(points);
  hsh::HashSet<int> skipped(points.begin(), points.end());
  std::vector<const Clause*> sorted;
  for (const auto& e : clause_formula_)
    sorted.push_back(e.first);
  // The hash map has no dependable order, so the clauses are sorted by identifier, and those with
  // identifier 0 by size and then literals. This makes the group numbers repeatable.
  std::sort(sorted.begin(), sorted.end(), [](const Clause* x, const Clause* y) {
    if (x->id() != y->id()) return x->id() < y->id();
    if (x->id() != 0) return false;
    if (x->size() != y->size()) return x->size() < y->size();
    return std::lexicographical_compare(x->lits(), x->lits() + x->size(), y->lits(),
                                        y->lits() + y->size());
  });
  std::vector<std::vector<int>> clauses;
  std::vector<int> groups;
  // Group k >= 1 is the k-th assertion in the order of its first clause.
  std::vector<std::size_t> assertion_of{0};
  hsh::HashMap<std::size_t, int> group_of;
  std::vector<int> dimacs;
  for (const Clause* c : sorted) {
    clause_to_dimacs(c, skipped, dimacs);
    clauses.push_back(dimacs);
    const std::size_t pos = clause_formula_.find(c)->second;
    auto it = group_of.find(pos);
    if (it == group_of.end()) {
      // The size is read before the push, and entry 0 is a filler, so the first group is 1.
      // Clauses from positions 2, 2 and 5 get groups 1, 1 and 2, with assertion_of = {0, 2, 5}.
      it = group_of.insert({pos, static_cast<int>(assertion_of.size())}).first;
      assertion_of.push_back(pos);
    }
    groups.push_back(it->second);
  }
  for (const Clause* c : solver_->stored_tlemmas()) {
    clause_to_dimacs(c, skipped, dimacs);
    clauses.push_back(dimacs);
    // Theory lemmas are always kept and stand for no assertion, so they share group 0.
    groups.push_back(0);
  }
  std::vector<int> answer;
  const int highest = static_cast<int>(assertion_of.size()) - 1;
  auto in_range = [highest](int g) { return g >= 1 && g <= highest; };
  // The groups index assertion_of below, so an answer with 0 or a number above highest is refused
  // as a whole.
  if (!extractor_->extract_core(clauses, groups, answer) ||
      !std::all_of(answer.begin(), answer.end(), in_range))
    throw error("failure in computing unsat core with external extractor");
  core_.clear();
  for (int g : answer)
    core_.insert(formulas_[assertion_of[static_cast<std::size_t>(g)]]);
}

} // namespace qrx
