// Clause lists per literal, the two ghost tests and the undo log of
// backtrack points.
#include "qrx/dpll/GhostFilter.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/TheoryInterface.h"

#include <algorithm>

namespace qrx::dpll {

namespace {

// Whether every clause of the list has a literal that meets `holds`. The
// literal that met it at the last test of an entry is tried first (the same
// literals tend to stay true from one assignment to the next), and the
// position found is kept for the next test.
template <class Holds>
bool each_has(const std::vector<Clause*>& list, std::vector<std::uint32_t>& hints, Holds holds) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Clause& c = *list[i];
    // The bounds test comes first because a hint is only a guess about the clause at this index.
    // If the guess fails, the whole clause is scanned from its start.
    if (hints[i] < c.size() && holds(c[hints[i]])) continue;
    std::uint32_t k = 0;
    while (k < c.size() && !holds(c[k]))
      ++k;
    // One clause without a fitting literal settles the answer, and its hint is left as it was. An
    // empty clause ends here too, while an empty list passes.
    if (k == c.size()) return false;
    hints[i] = k;
  }
  return true;
}

} // namespace

GhostFilter::GhostFilter(DpllSolver* solver, bool all_vars)
    : solver_(solver), all_vars_(all_vars) {}

// Each list entry owns one reference, so a clause recorded under three literals is released three
// times. Clauses in retracted_ carry one further reference, taken by retract_lemma.
GhostFilter::~GhostFilter() {
  for (Clause* c : retracted_)
    Clause::release(c);
  for (auto& list : clauses_of_)
    for (Clause* c : list)
      Clause::release(c);
}

bool GhostFilter::counts(int var) const {
  return all_vars_ || (theory_manager_ != nullptr && theory_manager_->is_theory_var(var));
}

void GhostFilter::tell_clause(Clause* c) {
  bool recorded = false;
  for (std::uint32_t k = 0; k < c->size(); ++k) {
    const Lit l = (*c)[k];
    if (!counts(var(l))) continue;
    // The table is indexed by literal and grows on demand. Both vectors are resized together,
    // since an entry and its hint share the same two indices.
    if (clauses_of_.size() <= static_cast<std::size_t>(l)) {
      clauses_of_.resize(static_cast<std::size_t>(l) + 1);
      satisfier_of_.resize(static_cast<std::size_t>(l) + 1);
    }
    c->add_ref();
    clauses_of_[static_cast<std::size_t>(l)].push_back(c);
    satisfier_of_[static_cast<std::size_t>(l)].push_back(0);
    if (!undo_.empty()) told_lits_.push_back(static_cast<std::uint32_t>(l));
    recorded = true;
  }
  // One word per clause, however many lists it went into. Tagging bit 0 relies on clause addresses
  // being even, and a tagged address cannot be mistaken for the marker 1 because c is not null.
  if (recorded && !undo_.empty()) undo_.push_back(reinterpret_cast<std::uintptr_t>(c) | 1);
}

bool GhostFilter::is_ghost(Lit lit, bool check_never) const {
  const int v = var(lit);
  // The clause test first: it fails for most assignments, which then need
  // neither of the variable's lookups.
  const std::vector<Clause*>* list = get_clauses_of(lit);
  if (list != nullptr && !list->empty()) {
    // Take a recorded clause of a and b, both true, with a at trail position 2 and b at 5. Then b
    // is a ghost, because a satisfied the clause earlier, but a is not, since 5 is not below 2.
    const int pos = solver_->var_trail_pos(v);
    auto before = [&](Lit o) {
      return o != lit && solver_->is_true(o) && solver_->var_trail_pos(var(o)) < pos;
    };
    if (!each_has(*list, satisfier_of_[static_cast<std::size_t>(lit)], before)) return false;
  }
  return counts(v) && !(check_never && never_ghost_.count(v) != 0);
}

bool GhostFilter::is_ghost(int v) const {
  if (!counts(v) || never_ghost_.count(v) != 0) return false;
  for (Lit lit : {mk_lit(v, false), mk_lit(v, true)}) {
    const std::vector<Clause*>* list = get_clauses_of(lit);
    // The positive literal has the smaller index, so if it lies beyond the table the negative one
    // does too. If only the negative one does, the positive one has already passed. Either way no
    // recorded clause is left to test.
    if (list == nullptr) return true;
    if (!each_has(*list, satisfier_of_[static_cast<std::size_t>(lit)],
                  [&](Lit o) { return solver_->is_true(o); }))
      return false;
  }
  return true;
}

const std::vector<Clause*>* GhostFilter::get_clauses_of(Lit lit) const {
  return static_cast<std::size_t>(lit) < clauses_of_.size()
             ? &clauses_of_[static_cast<std::size_t>(lit)]
             : nullptr;
}

void GhostFilter::set_never_ghost(int var) {
  never_ghost_.insert(var);
  if (!undo_.empty()) undo_.push_back(2 * static_cast<std::uintptr_t>(var));
}

void GhostFilter::retract_lemma(Clause* c) {
  if (!undo_.empty()) {
    // The undo log may still hold this clause's address. The extra reference keeps the clause
    // alive until the pop that reads the word, so the address cannot come to mean another clause.
    c->add_ref();
    retracted_.insert(c);
  }
  bool found = false;
  for (std::uint32_t k = 0; k < c->size(); ++k) {
    const auto l = static_cast<std::size_t>((*c)[k]);
    if (l >= clauses_of_.size()) continue;
    std::vector<Clause*>& list = clauses_of_[l];
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end()) continue;
    std::vector<std::uint32_t>& hints = satisfier_of_[l];
    // Removal moves the last entry into the gap, and the hint has to move with it or it would
    // describe a different clause. Order within a list is not kept.
    hints[static_cast<std::size_t>(it - list.begin())] = hints.back();
    hints.pop_back();
    *it = list.back();
    list.pop_back();
    found = true;
    // Gives back this entry's reference. The loop goes on reading c, so the caller must hold a
    // reference of its own.
    Clause::release(c);
  }
  // If no list held the clause, the reference taken above is not needed and is returned. With no
  // open point none was taken.
  if (found || undo_.empty()) return;
  if (retracted_.erase(c) != 0) Clause::release(c);
}

void GhostFilter::pop_backtrack_point() {
  while (!undo_.empty()) {
    const std::uintptr_t e = undo_.back();
    undo_.pop_back();
    if (e == 1) break;
    if ((e & 1) == 0) {
      never_ghost_.erase(static_cast<int>(e / 2));
      continue;
    }
    Clause* c = reinterpret_cast<Clause*>(e & ~std::uintptr_t(1));
    // A retracted clause has left the lists already, so only its kept reference is dropped. Any
    // other clause is collected and removed from the lists below in one pass.
    if (retracted_.erase(c) != 0)
      Clause::release(c);
    else
      pop_purge_.insert(c);
  }
  // The lists that can hold the purged clauses, in the order of their
  // literals.
  const std::size_t mark = told_lits_marks_.empty() ? 0 : told_lits_marks_.back();
  if (!told_lits_marks_.empty()) told_lits_marks_.pop_back();
  if (pop_purge_.empty()) {
    told_lits_.resize(mark);
    return;
  }
  // Entries from the mark on belong to the point being closed. With marks 0 and 4 and nine
  // literals logged, the inner pop visits those at 4 to 8 and leaves the first four to the outer
  // point.
  std::vector<std::uint32_t> lits(told_lits_.begin() + static_cast<std::ptrdiff_t>(mark),
                                  told_lits_.end());
  told_lits_.resize(mark);
  std::sort(lits.begin(), lits.end());
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
  for (const std::uint32_t l : lits) {
    std::vector<Clause*>& list = clauses_of_[l];
    std::vector<std::uint32_t>& hints = satisfier_of_[l];
    // Compacts list and hints in step, with j as the next place to keep. Surviving entries stay in
    // order, and clauses told before the point remain even when they share a list with purged
    // ones.
    std::size_t j = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (pop_purge_.count(list[i]) != 0) {
        Clause::release(list[i]);
      } else {
        hints[j] = hints[i];
        list[j++] = list[i];
      }
    }
    list.resize(j);
    hints.resize(j);
  }
  pop_purge_.clear();
}

} // namespace qrx::dpll
