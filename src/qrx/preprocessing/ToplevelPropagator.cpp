/*
 * A call first rewrites the formula with the eliminations of earlier calls, then iterates: one
 * stage collects candidates from the conjuncts, the next orders them into iteration_map_, and a
 * substitution pass rebuilds the formula. The results move into subst_map_ after each iteration.
 * The stages share scratch members, so their order matters: visited_ holds seen conjuncts in the
 * search but dropped variables in the ordering, and rewrite_cache_ is valid for one map at a time
 * and must be emptied before another map is used.
 */
#include "qrx/preprocessing/ToplevelPropagator.h"

#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/preprocessing/ToplevelSubstitutions.h"
#include "qrx/terms/TermOrder.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace qrx {

bool ToplevelPropagator::subst_check_fun::operator()(ToplevelPropagator&, TermManager&,
                                                     const Term_*, const Term_**, const Term_**) {
  return false;
}

bool ToplevelPropagator::subst_check_fun::operator()(ToplevelPropagator& prop, TermManager& mgr,
                                                     const Term_* atom, const Term_** var,
                                                     const Term_** value, bool* keep) {
  *keep = false;
  // This is a virtual call, so a rule that overrides just the five-argument form works through
  // both and has keep false.
  return (*this)(prop, mgr, atom, var, value);
}

ToplevelPropagator::ToplevelPropagator(TermManager& mgr, RewriteStack* stack, bool model_generation,
                                       bool register_standard, bool divide_is_partial)
    : mgr_(mgr), rewrite_stack_(stack), model_generation_(model_generation),
      divide_is_partial_(divide_is_partial), logger_(new Logger()) {
  if (register_standard) tpsubst::register_standard_substitutions(*this);
}

ToplevelPropagator::~ToplevelPropagator() {
  for (auto& [tag, list] : rules_)
    for (subst_check_fun* r : list)
      delete r;
  if (owns_logger_) delete logger_;
}

// Each list entry is deleted by the destructor, so a rule object may be filed only once; a second
// tag needs its own object.
void ToplevelPropagator::register_substitution(SymbolTag::tag tag, subst_check_fun* rule) {
  rules_[static_cast<int>(tag)].push_back(rule);
}

void ToplevelPropagator::set_logger(Logger* logger) {
  if (owns_logger_) delete logger_;
  logger_ = logger;
  owns_logger_ = false;
}

Logger& ToplevelPropagator::log(int level) {
  return (*logger_)("TOPLEVELPROP") << loglevel(level) << "TOPLEVELPROP - ";
}

// Enum values do not count as constants here, so find_consts does not collect them either.
bool ToplevelPropagator::as_constant(const Term_* t) const {
  return mgr_.is_constant(t->get_symbol()) && !mgr_.is_enum_value(t->get_symbol());
}

const Term_* ToplevelPropagator::make_definition(const Term_* v, const Term_* d) {
  if (TermManager::type_of(d) == mgr_.get_bool_type()) return mgr_.make_iff(v, d);
  return mgr_.make_equal(v, d);
}

const Term_* ToplevelPropagator::operator()(const Term_* formula, int limit) {
  const bool typecheck = mgr_.get_typecheck();
  mgr_.set_typecheck(false);
  // Runs on every exit, also when a rule or the termination test throws. The constants are handed
  // to call_constants_ before new_constants_ is emptied, which keeps them readable until the next
  // call.
  ScopeExit restore([&] {
    mgr_.set_typecheck(typecheck);
    iteration_map_.clear();
    kept_pairs_.clear();
    range_cache_.clear();
    visited_.clear();
    candidate_vars_.clear();
    dfs_order_.clear();
    call_constants_ = new_constants_;
    new_constants_.clear();
    dfs_stack_.clear();
  });

  new_constants_.clear();
  call_constants_.clear();
  const Term_* p = rewrite_fixpoint(formula);
  // Collected after the rewriting, so constants eliminated by earlier calls are absent unless a
  // definition brings them back. The set joins known_constants_ only at the end, so a constant
  // first met in this call does not count as known below.
  find_consts(p, new_constants_);
  first_iteration_ = true;
  std::vector<TermPair> candidates;
  DependencyMap deps;
  std::vector<const Term_*> reassert;
  const Term_* result = p;
  for (int i = 0; limit <= 0 || i < limit;) {
    log(2) << "iter: " << i << endlog;
    deps.clear();
    candidates.clear();
    rewrite_cache_.clear();
    find_candidate_substitutions(p, candidates, deps);
    prepare_substitution_map(candidates, deps, iteration_map_);
    // The cache that prepare_substitution_map filled is still good here, because it was built with
    // the same substitutions.
    result = perform_substitutions(p, iteration_map_);
    for (auto it = kept_pairs_.rbegin(); it != kept_pairs_.rend(); ++it) {
      const auto [var, value] = *it;
      // A kept variable leaves the map before the loop below records eliminations, so it does not
      // enter subst_map_. It must also go before var is rewritten: otherwise a non-constant var
      // would turn into its own value and the equality would say nothing.
      iteration_map_.erase(var);
      const Term_* v = as_constant(var) ? var : perform_substitutions_fixpoint(var, iteration_map_);
      result = mgr_.make_and(result, make_definition(v, value));
      protected_terms_.insert(v);
    }
    kept_pairs_.clear();
    first_iteration_ = false;
    for (const auto& [var, value] : iteration_map_) {
      // An earlier formula still mentions this variable, so dropping its definition would leave it
      // unconstrained there. The equality is conjoined only after the loop; added here, it would
      // be offered to the rules again in the next iteration.
      if (known_constants_.count(var) != 0) reassert.push_back(var);
      if (subst_map_.count(var) != 0) report_resubstitution(var);
      subst_map_[var] = value;
    }
    ++i;
    // Comparing pointers is enough, since perform_substitutions hands back the same term when
    // nothing below it changed.
    if (result == p) break;
    p = result;
  }
  for (const Term_* x : reassert) {
    // Later iterations may have eliminated terms inside the recorded definition. If x := y + 1
    // came first and y := 3 after it, the equality added for x is over 3 + 1, not over the
    // vanished y.
    const Term_* d = rewrite_fixpoint(subst_map_.find(x)->second);
    result = mgr_.make_and(result, make_definition(x, d));
  }
  iteration_map_.clear();
  for (const Term_* c : new_constants_)
    if (known_constants_.insert(c).second) known_trail_.push_back(c);
  return result;
}

void ToplevelPropagator::report_resubstitution(const Term_* var) {
  log(2) << "BAD: " << outterm(mgr_, var) << endlog;
  std::cout << "PREVIOUS SUBST:" << std::endl;
  for (const auto& [k, v] : subst_map_)
    std::cout << outshallowterm(mgr_, k) << " --> " << outshallowterm(mgr_, v) << std::endl;
}

bool ToplevelPropagator::is_substitution(const Term_* atom, const Term_** var, const Term_** value,
                                         bool* keep) {
  // Outside a search the snapshot may be stale, so it is taken afresh. After a call
  // first_iteration_ is false, and rules meant for the first iteration are then skipped.
  protected_snapshot_ = protected_terms_;
  return try_rules(atom, var, value, keep);
}

bool ToplevelPropagator::try_rules(const Term_* atom, const Term_** var, const Term_** value,
                                   bool* keep) {
  auto it = rules_.find(static_cast<int>(mgr_.get_tag(atom->get_symbol())));
  if (it == rules_.end()) return false;
  // The first rule to accept the atom wins, so the filing order sets the priority.
  for (subst_check_fun* rule : it->second) {
    if (rule->first_iteration_only() && !first_iteration_) continue;
    if ((*rule)(*this, mgr_, atom, var, value, keep)) return true;
  }
  return false;
}

void ToplevelPropagator::find_candidate_substitutions(const Term_* p,
                                                      std::vector<TermPair>& candidates,
                                                      DependencyMap& deps) {
  rewrite_cache_.clear();
  protected_snapshot_ = protected_terms_;
  const bool deferred = occurs_deferred_;
  // While this flag is set, occurs answers false at once, which saves a walk per atom. Rules may
  // therefore propose x := f(x); the dependency search finds such cycles later and drops them.
  occurs_deferred_ = true;
  ScopeExit restore([&] { occurs_deferred_ = deferred; });
  visited_.clear();
  candidate_vars_.clear();
  dfs_stack_.assign(1, p);
  while (!dfs_stack_.empty()) {
    const Term_* t = dfs_stack_.back();
    dfs_stack_.pop_back();
    if (!visited_.insert(t).second) continue;
    if (mgr_.get_tag(t->get_symbol()) == SymbolTag::AND) {
      // Children are pushed last to first, so conjuncts are examined from left to right.
      for (std::uint64_t k = t->get_arity(); k-- > 0;)
        dfs_stack_.push_back(t->get_child(k));
      continue;
    }
    const Term_* var = nullptr;
    const Term_* value = nullptr;
    bool keep = false;
    if (!try_rules(t, &var, &value, &keep)) continue;
    // The first proposal for a term wins. With x = 1 and x = 2, only x := 1 is taken; the second
    // conjunct stays in the formula and becomes 1 = 2, so the contradiction is not lost.
    if (!candidate_vars_.insert(var).second) continue;
    if (model_generation_ && !keep && has_partial_functions(value)) keep = true;
    candidates.push_back({var, value, keep});
    log(2) << "candidate: " << outterm(mgr_, var) << " --> " << outterm(mgr_, value) << endlog;
  }
  // Dependencies wait until the search is over, because an early value may contain a variable that
  // became a candidate later.
  for (const TermPair& c : candidates)
    compute_subst_dependencies(c.var, c.value, candidate_vars_, deps);
}

// Two shortcuts avoid full walks. The first relies on a term having a higher id than its subterms,
// so an x newer than t cannot be inside it; exhaustive turns both off. The second uses the span of
// leaf ids below a term: with leaves 4 and 9, a search for leaf 12 stops there, while one for 7
// must go on.
bool ToplevelPropagator::occurs(const Term_* x, const Term_* t, bool exhaustive) {
  if (occurs_deferred_) return false;
  if (!exhaustive && x->get_id() > t->get_id()) return false;
  const std::uint64_t xid = x->get_id();
  const bool use_ranges = !exhaustive && x->get_arity() == 0;
  bool found = false;
  TermWalk walk(marks_);
  walk.run(
      t,
      [&](const Term_* s) {
        if (found) return false;
        if (use_ranges) {
          auto r = range_cache_.find(s);
          if (r != range_cache_.end() && (xid < r->second.first || xid > r->second.second))
            return false;
        }
        if (s == x) {
          found = true;
          return false;
        }
        return true;
      },
      [&](const Term_* s) {
        if (range_cache_.count(s) != 0) return;
        const std::uint64_t n = s->get_arity();
        if (n == 0) {
          range_cache_[s] = {s->get_id(), s->get_id()};
          return;
        }
        std::uint64_t lo = UINT64_MAX, hi = 0;
        for (std::uint64_t k = 0; k < n; ++k) {
          auto r = range_cache_.find(s->get_child(k));
          // A child has no range when the walk was cut short after finding x. The parent then gets
          // none either, since too narrow a range would hide occurrences from later searches.
          if (r == range_cache_.end()) return;
          lo = std::min(lo, r->second.first);
          hi = std::max(hi, r->second.second);
        }
        range_cache_[s] = {lo, hi};
      });
  return found;
}

bool ToplevelPropagator::has_partial_functions(const Term_* t) {
  if (!divide_is_partial_) return false;
  bool found = false;
  TermWalk walk(marks_);
  walk.run(
      t,
      [&](const Term_* s) {
        if (found) return false;
        if (mgr_.get_tag(s->get_symbol()) == SymbolTag::DIVIDE) found = true;
        return !found;
      },
      [](const Term_*) {});
  return found;
}

const Term_* ToplevelPropagator::get_substitution(const Term_* t) {
  auto it = subst_map_.find(t);
  if (it == subst_map_.end()) return nullptr;
  return rewrite_fixpoint(it->second);
}

const Term_* ToplevelPropagator::get_subst_value(const Term_* t) const {
  auto it = subst_map_.find(t);
  return it == subst_map_.end() ? nullptr : it->second;
}

// Without a mark this empties the trail. Eliminations are not undone here but by the retraction of
// their steps, so the rewrite stack has to be popped along with this one. Protected terms stay
// protected.
void ToplevelPropagator::pop_backtrack_point() {
  while (!known_trail_.empty()) {
    const Term_* t = known_trail_.back();
    known_trail_.pop_back();
    if (t == nullptr) return;
    known_constants_.erase(t);
  }
}

void ToplevelPropagator::find_consts(const Term_* t, TermSet& out) {
  TermWalk walk(marks_);
  walk.run(
      t,
      [&](const Term_* s) {
        if (as_constant(s)) out.insert(s);
        return true;
      },
      [](const Term_*) {});
}

void ToplevelPropagator::compute_subst_dependencies(const Term_* var, const Term_* value,
                                                    const TermSet& vars, DependencyMap& deps) {
  TermSet& entry = deps[var];
  TermWalk walk(marks_);
  walk.run(
      value,
      [&](const Term_* s) {
        // The walk includes value itself and may meet var, so x := f(x) makes x its own
        // dependency.
        if (vars.count(s) != 0) entry.insert(s);
        return true;
      },
      [](const Term_*) {});
}

// A depth-first search numbers each variable after those its value uses. For x := y + 1 and y :=
// z, y gets 1 and x gets 2, so y enters the map first and x becomes z + 1.
void ToplevelPropagator::prepare_substitution_map(std::vector<TermPair>& candidates,
                                                  DependencyMap& deps, TermMap& map) {
  dfs_order_.clear();
  visited_.clear();
  dfs_stack_.clear();
  int finished = 1;
  for (std::size_t k = candidates.size(); k-- > 0;) {
    if (dfs_order_.count(candidates[k].var) != 0) continue;
    dfs_stack_.push_back(candidates[k].var);
    while (!dfs_stack_.empty()) {
      const Term_* v = dfs_stack_.back();
      auto o = dfs_order_.find(v);
      // A variable can be pushed by several users before it is entered; the extra copies are
      // discarded here.
      if (o != dfs_order_.end() && o->second != 0) {
        dfs_stack_.pop_back();
        continue;
      }
      dfs_order_[v] = 0;
      bool pushed = false;
      auto d = deps.find(v);
      if (d != deps.end()) {
        for (const Term_* dep : d->second) {
          auto od = dfs_order_.find(dep);
          if (od == dfs_order_.end()) {
            dfs_stack_.push_back(dep);
            // An entered but unfinished dependency closes a cycle, so it is dropped. For
            // candidates x := y + 1 and y := x - 1 the search starts at y, reaches x and meets y
            // again: y goes and x stays.
            pushed = true;
          } else if (od->second == 0) {
            visited_.insert(dep);
            log(2) << "erased: " << outterm(mgr_, dep) << endlog;
          }
        }
      }
      // Nothing was pushed, so every dependency is finished or dropped and v can take its number.
      if (!pushed) {
        dfs_stack_.pop_back();
        dfs_order_[v] = finished++;
      }
    }
  }
  map.clear();
  std::sort(candidates.begin(), candidates.end(), [&](const TermPair& a, const TermPair& b) {
    return dfs_order_.find(a.var)->second < dfs_order_.find(b.var)->second;
  });
  // One cache serves the whole loop although map grows: a candidate variable found in a value is
  // either in map already or dropped for good, so no entry goes stale.
  rewrite_cache_.clear();
  for (TermPair& c : candidates) {
    if (visited_.count(c.var) != 0) continue;
    auto d = deps.find(c.var);
    if (d != deps.end() && !d->second.empty()) c.value = perform_substitutions(c.value, map);
    map[c.var] = c.value;
    log(2) << "subst: " << outterm(mgr_, c.var) << " --> " << outterm(mgr_, c.value) << endlog;
    if (c.keep)
      kept_pairs_.emplace_back(c.var, c.value);
    else if (rewrite_stack_ != nullptr)
      rewrite_stack_->push_rewrite(ToplevelpropRewriteStep(this, c.var));
  }
}

// The cache must be empty or come from the same map. An explicit stack replaces recursion, so deep
// terms cannot exhaust the call stack.
const Term_* ToplevelPropagator::perform_substitutions(const Term_* t, const TermMap& map) {
  if (map.empty()) return t;
  std::vector<const Term_*> stack(1, t);
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    const Term_* s = stack.back();
    if (rewrite_cache_.count(s) != 0) {
      stack.pop_back();
      continue;
    }
    // The map is asked before the children, so a compound term is replaced whole. The replacement
    // is not rewritten in turn; that takes another pass.
    auto m = map.find(s);
    if (m != map.end()) {
      rewrite_cache_[s] = m->second;
      stack.pop_back();
      continue;
    }
    const std::uint64_t n = s->get_arity();
    bool pushed = false;
    for (std::uint64_t k = 0; k < n; ++k)
      if (rewrite_cache_.count(s->get_child(k)) == 0) {
        stack.push_back(s->get_child(k));
        pushed = true;
      }
    if (pushed) continue;
    stack.pop_back();
    args.clear();
    bool changed = false;
    for (std::uint64_t k = 0; k < n; ++k) {
      const Term_* c = rewrite_cache_.find(s->get_child(k))->second;
      changed = changed || c != s->get_child(k);
      args.push_back(c);
    }
    if (termination_test_ != nullptr) (*termination_test_)();
    rewrite_cache_[s] = changed ? mgr_.make_term(s->get_symbol(), args) : s;
  }
  return rewrite_cache_.find(t)->second;
}

// Ends only if map has no cycle, as x := f(x) would grow forever. The cache may hold results for
// another map, hence the clearing, and callers must clear it again before changing maps.
const Term_* ToplevelPropagator::perform_substitutions_fixpoint(const Term_* t,
                                                                const TermMap& map) {
  for (;;) {
    rewrite_cache_.clear();
    const Term_* r = perform_substitutions(t, map);
    if (r == t) return r;
    t = r;
  }
}

namespace {

// Sorting makes the text independent of the hash tables' iteration order.
std::vector<const Term_*> in_term_order(const ToplevelPropagator::TermSet& s) {
  std::vector<const Term_*> v(s.begin(), s.end());
  std::sort(v.begin(), v.end(), term_lt);
  return v;
}

} // namespace

std::string ToplevelPropagator::dump() const {
  std::ostringstream out;
  ToplevelPropagator::TermSet keys;
  for (const auto& [k, v] : subst_map_)
    keys.insert(k);
  for (const Term_* k : in_term_order(keys))
    out << "subst " << outterm(mgr_, k) << " --> " << outterm(mgr_, get_subst_value(k)) << "\n";
  for (const Term_* k : in_term_order(protected_terms_))
    out << "protected " << outterm(mgr_, k) << "\n";
  for (const Term_* k : in_term_order(known_constants_))
    out << "known " << outterm(mgr_, k) << "\n";
  return out.str();
}

} // namespace qrx
