/*
 * Lends the definitions of the weighted sums to the environment for the length of a check. push()
 * asks each sum for a pending definition and asserts it behind one backtrack point; pop()
 * withdraws them together, and every notification handler calls it. open_ and entry_depth_ link
 * the two. Both mute notifications around their calls, since the environment would otherwise
 * report the manager's own changes back to it and close the point.
 */
#include "qrx/opt/PBManager.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

PBManager::PBManager(OptEnvironment* env) : env_(env), tm_(env->get_term_manager()) {}

// reset() calls into the environment, which must therefore still be alive here.
PBManager::~PBManager() {
  reset();
}

// Leaves the map entry in place with a dangling sum, so the caller must erase it at once.
void PBManager::drop(const Term_* id, const Entry& e) {
  if (e.declared_here) tm_->free_symbol(id->get_symbol());
  delete e.sum;
}

void PBManager::reset() {
  pop();
  for (auto& [id, e] : sums_)
    drop(id, e);
  sums_.clear();
  open_ = false;
  entry_depth_ = 0;
  // Replaced last, because drop() frees the symbols through the manager that declared them.
  tm_ = env_->get_term_manager();
}

PBSum* PBManager::make_sum(const Term_* id) const {
  const auto& opt = env_->get_config().optimization;
  if (opt.pb_sum_kind == 0) return new PBSimpleSum(env_, id);
  return new PBCompositeSum(env_, id, opt.pb_sum_kind == 1 ? 1 : 2, opt.pb_circuit_limit);
}

void PBManager::assert_soft_formula(const Term_* f, const Term_* w, const std::string& name) {
  if (w == nullptr) w = tm_->make_number(1);
  const Symbol* s = tm_->get_signature()->get_symbol(name.c_str());
  const bool declared_here = s == nullptr;
  if (declared_here) s = tm_->make_symbol(name, tm_->get_real_type());
  const Term_* id = tm_->make_constant(s);
  auto it = sums_.find(id);
  // The ownership flag is stored only with a new entry. A second formula under "cost" finds the
  // symbol present, yet the entry still remembers that the first one declared it.
  if (it == sums_.end()) it = sums_.insert({id, Entry{make_sum(id), declared_here}}).first;
  it->second.sum->assert_soft_formula(f, w);
}

void PBManager::push() {
  if (open_) return;
  const bool muted = env_->notifications_muted();
  env_->set_notifications_muted(true);
  ScopeExit restore([&] { env_->set_notifications_muted(muted); });
  for (auto& [id, e] : sums_) {
    const Term_* def = nullptr;
    if (!e.sum->has_pending_push(def)) continue;
    // Opened at the first pending definition, so a check without any adds no backtrack point. With
    // 2 points present, entry_depth_ is 2 and pop() later unwinds from 3 to 2.
    if (!open_) {
      entry_depth_ = env_->num_backtrack_points();
      env_->push_backtrack_point();
      // Set before the assertion, so that pop() can still undo the point if asserting throws.
      open_ = true;
    }
    env_->assert_formula(def);
  }
}

void PBManager::pop() {
  if (!open_) return;
  const bool muted = env_->notifications_muted();
  env_->set_notifications_muted(true);
  ScopeExit restore([&] { env_->set_notifications_muted(muted); });
  while (env_->num_backtrack_points() > entry_depth_)
    env_->pop_backtrack_point();
  open_ = false;
}

void PBManager::notify_push_backtrack_point() {
  for (auto& [id, e] : sums_)
    e.sum->push();
  pop();
}

void PBManager::notify_pop_backtrack_point() {
  // Collected first, because erasing from the map while iterating over it would disturb the loop.
  std::vector<const Term_*> emptied;
  for (auto& [id, e] : sums_) {
    e.sum->pop();
    if (e.sum->is_empty()) emptied.push_back(id);
  }
  for (const Term_* id : emptied) {
    auto it = sums_.find(id);
    drop(id, it->second);
    sums_.erase(it);
  }
  pop();
}

const Term_* PBManager::make_circuit(const std::vector<const Term_*>& formulas,
                                     const std::vector<const Term_*>& weights, const Term_* id) {
  if (formulas.size() != weights.size())
    throw Exception("there must be the same number of clauses and weights");
  // Never entered in sums_, so it takes no part in backtracking and is deleted on return.
  std::unique_ptr<PBSum> sum(make_sum(id));
  for (std::size_t i = 0; i < formulas.size(); ++i)
    sum->assert_soft_formula(formulas[i], weights[i]);
  const Term_* def = nullptr;
  sum->has_pending_push(def);
  return def;
}

bool PBManager::is_tracked_pseudo_boolean(const Term_* t) const {
  return tm_->get_tag(t->get_symbol()) == SymbolTag::UNKNOWN && !sums_.empty() &&
         sums_.find(t) != sums_.end();
}

PBSum* PBManager::get_sum(const Term_* id) const {
  auto it = sums_.find(id);
  return it == sums_.end() ? nullptr : it->second.sum;
}

// The check guarantees that get_sum() finds an entry, which makes the dereference valid.
const PBSum& PBManager::tracked(const Term_* id) const {
  if (!is_tracked_pseudo_boolean(id)) throw Exception("argument is not a tracked pseudo boolean");
  return *get_sum(id);
}

// The iterators point into the sum and end with it, for instance when a backtrack empties it.
PBSum::const_iterator PBManager::softclauses_begin(const Term_* id) const {
  return tracked(id).softclauses_begin();
}
PBSum::const_iterator PBManager::softclauses_end(const Term_* id) const {
  return tracked(id).softclauses_end();
}
PBSum::const_reverse_iterator PBManager::softclauses_rbegin(const Term_* id) const {
  return tracked(id).softclauses_rbegin();
}
PBSum::const_reverse_iterator PBManager::softclauses_rend(const Term_* id) const {
  return tracked(id).softclauses_rend();
}

} // namespace qrx::opt
