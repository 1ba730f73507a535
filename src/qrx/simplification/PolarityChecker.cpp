// The polarity record with its undo trail: kind 0 opens a backtrack point,
// kind 1 undoes a first record, kind 2 a change from 2 to 3, kind 3 a change
// from 1 to 3.
#include "qrx/simplification/PolarityChecker.h"

namespace qrx {

// The codes are bit sets, so a recorded 2 and an assumed 1 combine by "or" to 3.
int PolarityChecker::operator()(const Term_* t) const {
  if (TermManager::type_of(t) != mgr_.get_bool_type())
    throw error("polarity information is meaningful only for terms of type Bool");
  auto it = polarity_.find(t);
  const int code = it == polarity_.end() ? 0 : it->second;
  if (assumed_.empty()) return code;
  auto a = assumed_.find(t);
  return a == assumed_.end() ? code : code | a->second;
}

// A code only grows, from 1 or 2 to 3, and each change leaves a trail entry that tells the old
// value. The merged code is returned so that add_formula can pass it on to the arguments.
int PolarityChecker::record(const Term_* t, int c) {
  auto [it, fresh] = polarity_.insert({t, c});
  if (fresh) {
    trail_.emplace_back(1, t);
    return c;
  }
  int& code = it->second;
  if (code == 1 && c != 1) {
    trail_.emplace_back(3, t);
    code = 3;
  } else if (code == 2 && c != 2) {
    trail_.emplace_back(2, t);
    code = 3;
  }
  return code;
}

void PolarityChecker::add_formula(const Term_* f) {
  if (!enabled_) return;
  work_.clear();
  work_.emplace_back(f, 2);
  while (!work_.empty()) {
    const auto [t, c] = work_.back();
    work_.pop_back();
    auto it = polarity_.find(t);
    // A record that already covers c ends the descent. Any visit that gets past this test changes
    // the record, so a shared term is entered at most twice.
    if (it != polarity_.end() && (it->second == 3 || it->second == c)) continue;
    const int code = record(t, c);
    if (TermManager::type_of(t) != mgr_.get_bool_type() || t->get_arity() == 0) continue;
    switch (mgr_.get_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
      // The arguments get the merged code, not c: a conjunction recorded as 1 and now met with 2
      // passes on 3.
      work_.emplace_back(t->get_child(0), code);
      work_.emplace_back(t->get_child(1), code);
      break;
    case SymbolTag::NOT:
      // A negation swaps the polarities: 3 - 1 is 2 and 3 - 2 is 1, while 3 stays 3.
      work_.emplace_back(t->get_child(0), code == 3 ? 3 : 3 - code);
      break;
    case SymbolTag::IFF:
      work_.emplace_back(t->get_child(0), 3);
      work_.emplace_back(t->get_child(1), 3);
      break;
    default:
      break;
    }
  }
}

void PolarityChecker::add_literal(const Term_* t, bool negated) {
  if (enabled_) record(t, negated ? 1 : 2);
}

PolarityChecker::Assumed::Assumed(PolarityChecker* checker) : checker_(checker) {
  if (checker_ != nullptr) mark_ = checker_->assumed_trail_.size();
}

// Takes back the entries above the mark, newest first. Nested scopes must therefore end in the
// reverse order of their start.
PolarityChecker::Assumed::~Assumed() {
  if (checker_ == nullptr) return;
  auto& trail = checker_->assumed_trail_;
  while (trail.size() > mark_) {
    const auto [t, c] = trail.back();
    trail.pop_back();
    auto it = checker_->assumed_.find(t);
    // Clears only the bit this entry added, and the term leaves the map once no assumed polarity
    // remains.
    if ((it->second &= ~c) == 0) checker_->assumed_.erase(it);
  }
}

void PolarityChecker::Assumed::add(const Term_* t, bool negated) {
  if (checker_ == nullptr || !checker_->enabled_) return;
  const int c = negated ? 1 : 2;
  // A polarity that the record or an outer scope already counts is not added again. Otherwise the
  // end of an inner scope would clear a bit that the outer one still needs.
  if (((*checker_)(t)&c) != 0) return;
  checker_->assumed_[t] |= c;
  checker_->assumed_trail_.emplace_back(t, c);
}

void PolarityChecker::push_backtrack_point() {
  trail_.emplace_back(0, nullptr);
}

// Undoing newest first matters when a term changed twice since the push: recorded as 2 and then
// raised to 3, it is set back to 2 and then erased.
void PolarityChecker::pop_backtrack_point() {
  while (!trail_.empty()) {
    const auto [kind, t] = trail_.back();
    trail_.pop_back();
    if (kind == 0) return;
    if (kind == 1)
      polarity_.erase(t);
    else if (kind == 2)
      polarity_[t] = 2;
    else if (kind == 3)
      polarity_[t] = 1;
  }
}

} // namespace qrx
