// The unroller's walks: a formula copied to a time step (a variable to its
// timed variable, a next-state variable to the timed variable one step
// later), a timed formula copied back, both iterative and memoised per term
// and time.
#include "qrx/ic3/unroll/Unroller.h"

#include "qrx/terms/TermWalk.h"

#include <string>

namespace qrx::ic3 {

Unroller::Unroller(ModelManager* model) : model_(model) {}

Unroller::~Unroller() = default;

// A null answer covers both a term with no entry and a time slot that was never filled. k must not
// be negative, since the cast would turn it into a huge index.
const Term_* Unroller::cached(const Term_* t, int k) const {
  auto it = time_cache_.find(t);
  if (it == time_cache_.end() || static_cast<std::size_t>(k) >= it->second.size()) return nullptr;
  return it->second[k];
}

// Slots are indexed by time, and skipped times stay null: a first store at 3 makes four slots,
// with 0 to 2 empty.
void Unroller::store(const Term_* t, int k, const Term_* copy) {
  std::vector<const Term_*>& v = time_cache_[t];
  if (v.size() <= static_cast<std::size_t>(k)) v.resize(k + 1, nullptr);
  v[k] = copy;
}

// The first visit decides whether to descend, the second builds the result once the arguments have
// theirs.
void Unroller::walk(const Term_* root, ProcessCallback& cb) {
  TermWalk w(marks_);
  w.run(
      root, [&](const Term_* s) { return cb.visit(s, true) != 1; },
      [&](const Term_* s) { cb.visit(s, false); });
}

const Term_* Unroller::at_time(const Term_* t, int k) {
  if (const Term_* c = cached(t, k)) return c;
  ProcessCallback cb(this, k);
  walk(t, cb);
  return cached(t, k);
}

const Term_* Unroller::untime(const Term_* t) {
  auto it = untime_map_.find(t);
  if (it != untime_map_.end() && it->second != nullptr) return it->second;
  if (it == untime_map_.end()) untime_map_[t] = nullptr;
  ProcessCallback cb(this, -1);
  walk(t, cb);
  return untime_map_[t];
}

const Term_* Unroller::get_timed_var(const Term_* v, int k) {
  if (const Term_* c = cached(v, k)) return c;
  const Term_* timed = model_->aux_var(".at{" + std::to_string(k) + "}.", v);
  store(v, k, timed);
  // The reverse entry makes untime stop at this leaf with v; without it the timed variable would
  // map to itself.
  untime_map_[timed] = v;
  return timed;
}

int Unroller::ProcessCallback::visit(const Term_* t, bool first) {
  return time_ >= 0 ? visit_time(t, first) : visit_untime(t, first);
}

int Unroller::ProcessCallback::visit_time(const Term_* t, bool first) {
  Unroller& u = *unroller_;
  if (u.cached(t, time_) != nullptr) return 1;
  if (first) return 2;
  TermManager* tm = u.model_->get_term_manager();
  const Term_* copy;
  if (tm->is_constant(t->get_symbol())) {
    // x' at 2 and x at 3 must be the same term, as this is what links consecutive steps. Hence
    // untime gives x for both.
    copy = u.model_->is_nextstatevar(t) ? u.get_timed_var(u.model_->cur_var(t), time_ + 1)
                                        : u.get_timed_var(t, time_);
  } else {
    args_.clear();
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      args_.push_back(u.cached(t->get_child(i), time_));
    // A leaf that is not a constant symbol is the same at every time.
    copy = t->get_arity() == 0 ? t : tm->make_term(t->get_symbol(), args_);
  }
  u.store(t, time_, copy);
  return 2;
}

int Unroller::ProcessCallback::visit_untime(const Term_* t, bool first) {
  auto& map = unroller_->untime_map_;
  auto it = map.find(t);
  if (first) {
    if (it == map.end()) {
      // Null marks a term entered but not yet rebuilt, so only a non-null entry counts as a
      // result.
      map[t] = nullptr;
      return 2;
    }
    return it->second != nullptr ? 1 : 2;
  }
  if (it != map.end() && it->second != nullptr) return 1;
  // Leaves without a reverse entry stand for themselves.
  const Term_* value = t;
  if (t->get_arity() > 0) {
    args_.clear();
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      args_.push_back(map[t->get_child(i)]);
    value = unroller_->model_->get_term_manager()->make_term(t->get_symbol(), args_);
  }
  map[t] = value;
  return 2;
}

} // namespace qrx::ic3
