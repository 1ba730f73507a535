/*
 * Holds interface equalities from the moment they are tied to a proxy until they are handed out as
 * implied or reported as a conflict. pending_ owns the copies and queue_ only gives their order,
 * so an entry of the queue counts only while pending_ has its literal. next_implied turns a copy
 * into reasons kept in why_, from where explanation passes them on.
 */
#include "qrx/bv/eager/EagerTheoryEqs.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/theory/TheorySolver.h"

#include <string>

namespace qrx::bv::eager {

EagerTheoryEqs::~EagerTheoryEqs() {
  clear_conflict();
  for (auto& [lit, eq] : pending_)
    eq->destroy();
}

const Term_* EagerTheoryEqs::proxy(TermManager* tm, const Term_* ie, const char* prefix) {
  auto it = proxies_.find(ie);
  if (it == proxies_.end()) {
    const Symbol* s =
        tm->make_unique_symbol(prefix + std::to_string(ie->get_id()), tm->get_bool_type());
    it = proxies_.emplace(ie, tm->make_constant(s)).first;
  }
  return it->second;
}

int EagerTheoryEqs::current_value(TheoryLit p) const {
  const int v = dpll_->term_var(p.atom());
  if (v < 0) return 2;
  const int x = int(dpll_->value(dpll::mk_lit(v, p.negated())));
  return (x & 2) != 0 ? 2 : x;
}

void EagerTheoryEqs::clear_conflict() {
  if (conflict_eq_ != nullptr) conflict_eq_->destroy();
  conflict_eq_ = nullptr;
  conflict_lit_ = TheoryLit();
}

void EagerTheoryEqs::set_conflict(const TheoryEq* e, TheoryLit p) {
  if (conflict_eq_ != nullptr) conflict_eq_->destroy();
  conflict_eq_ = e->clone();
  if (!p.is_null()) conflict_lit_ = p;
}

void EagerTheoryEqs::tie(const TheoryEq* e, TheoryLit p, bool queue_when_true) {
  auto old = pending_.find(p.word());
  if (old != pending_.end()) {
    old->second->destroy();
    pending_.erase(old);
  }
  const int value = current_value(p);
  if (value == 1) {
    if (conflict_eq_ != nullptr) conflict_eq_->destroy();
    conflict_eq_ = e->clone();
    conflict_lit_ = p;
  } else if (value == 2 || queue_when_true) {
    pending_.emplace(p.word(), e->clone());
    // After two ties p can be in the queue twice: the first entry popped takes the newer copy, the
    // second finds nothing and is skipped.
    queue_.push_back(p);
  }
}

TheoryLit EagerTheoryEqs::next_implied() {
  while (!queue_.empty()) {
    const TheoryLit p = queue_.front();
    queue_.pop_front();
    auto it = pending_.find(p.word());
    if (it == pending_.end()) continue; // replaced by a later assumption
    TheoryEq* c = it->second;
    pending_.erase(it);
    std::vector<TheoryLit>& why = why_[p.word()];
    why.clear();
    TheoryLit answer;
    // p may have become false since it was queued. Null is then returned even if the queue holds
    // more.
    if (current_value(p) == 1) {
      if (conflict_lit_.is_null()) set_conflict(c, p);
    } else {
      c->explain(why, nullptr);
      answer = p;
    }
    c->destroy();
    return answer;
  }
  return TheoryLit();
}

bool EagerTheoryEqs::explanation(TheoryLit implied, bool needed, bool delay,
                                 std::vector<TheoryLit>& out) {
  if (!needed && delay) return false;
  auto it = why_.find(implied.word());
  out.clear();
  if (it != why_.end()) {
    out = std::move(it->second);
    why_.erase(it);
  }
  return true;
}

bool EagerTheoryEqs::check() {
  if (conflict_eq_ == nullptr) return true;
  // No assignment lifts a conflict without a proxy, while one with a proxy lapses once that
  // literal is no longer false.
  if (conflict_lit_.is_null()) return false;
  if (current_value(conflict_lit_) == 1) return false;
  clear_conflict();
  return true;
}

void EagerTheoryEqs::get_conflict(std::vector<TheoryLit>& out) {
  if (conflict_eq_ != nullptr && !conflict_eq_->explain(out, nullptr)) {
    // The text is taken first because clear_conflict destroys the equality.
    const std::string what = conflict_eq_->to_str();
    clear_conflict();
    throw TheorySolver::error(std::string(name_) + ": can't explain the impossible equality " +
                              what);
  }
  if (!conflict_lit_.is_null()) out.push_back(~conflict_lit_);
  clear_conflict();
}

void EagerTheoryEqs::cancel_until(int level) {
  if (level < level_) {
    // Copies left in pending_ are out of reach of next_implied until a new tie for their literal
    // replaces them.
    queue_.clear();
    clear_conflict();
  }
  level_ = level;
}

} // namespace qrx::bv::eager
