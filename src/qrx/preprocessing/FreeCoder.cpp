/*
 * Replaces terms over free operands by proxy constants and puts their definitions back when such
 * an operand turns up again. Each call of operator() records parents, lets freeness climb from
 * constants to the terms above them through queue_, and rebuilds the formula; the first call of a
 * session also substitutes known proxies and gathers the definitions to restore. close_session
 * hands those over and marks the session's constants as known, so they are not free later.
 * Restoring and replacing share queue_, so one must drain it before the other starts. trail_
 * records what pop_backtrack_point has to undo.
 */
#include "qrx/preprocessing/FreeCoder.h"

#include "qrx/terms/TermOrder.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>
#include <sstream>

namespace qrx {

FreeCoder::FreeCoder(TermManager& mgr, RewriteStack* stack, bool model_generation)
    : mgr_(mgr), logger_(new Logger()), stack_(stack), model_generation_(model_generation) {
  tests_.push_back(std::make_unique<BVFreeCoderTest>(mgr, *this));
  tests_.push_back(std::make_unique<BoolFreeCoderTest>(mgr, *this));
  tests_.push_back(std::make_unique<ArrayFreeCoderTest>(mgr, *this));
}

FreeCoder::~FreeCoder() {
  if (owns_logger_) delete logger_;
}

// Ownership ends here: the coder deletes the logger it made itself, but not the one given, which
// must outlive its use by the coder.
void FreeCoder::set_logger(Logger* logger) {
  if (owns_logger_) delete logger_;
  logger_ = logger;
  owns_logger_ = false;
}

Logger& FreeCoder::log(int level) {
  return (*logger_)("FREECODER") << loglevel(level) << "FREECODER - ";
}

bool FreeCoder::logs(int level) const {
  return logger_->enabled(level, "FREECODER");
}

// Starting from the true term means that a session closed without a call of operator() adds no
// constraint.
void FreeCoder::open_session() {
  calls_in_session_ = 0;
  restore_formula_ = mgr_.get_true_term();
  noted_constants_.clear();
}

void FreeCoder::note_occurrence(const Term_* t) {
  TermWalk walk(marks_);
  walk.run(
      t, [](const Term_*) { return true; },
      [&](const Term_* u) {
        if (u->get_arity() == 0 && mgr_.is_constant(u->get_symbol())) noted_constants_.insert(u);
      });
}

bool FreeCoder::is_proxy_for_unconstrained_term(const Term_* t) const {
  return !proxies_.empty() && proxies_.count(t) != 0;
}

const Term_* FreeCoder::get_definition(const Term_* proxy) const {
  auto it = proxies_.find(proxy);
  return it == proxies_.end() ? nullptr : it->second;
}

const Term_* FreeCoder::return_proxy_for_unconstrained_term(const Term_* t) {
  const std::string name = ".free_" + std::to_string(t->get_id()) + "_";
  const Symbol* s = mgr_.get_signature()->get_symbol(name.c_str());
  if (s == nullptr) s = mgr_.make_symbol(name, TermManager::type_of(t));
  return mgr_.make_constant(s);
}

bool FreeCoder::is_replaceable(const Term_* t) const {
  if (mgr_.is_constant(t->get_symbol())) return previously_appeared_.count(t) == 0;
  return replaceable_terms_.count(t) != 0;
}

bool FreeCoder::can_be_declared_replaceable(const Term_* t) {
  if (mgr_.is_constant(t->get_symbol())) return is_free_in_this_session(t);
  for (auto& test : tests_)
    if ((*test)(t, true)) return true;
  return false;
}

bool FreeCoder::has_lt_two_parents_in_this_session(const Term_* t, const Term_** parent) const {
  *parent = nullptr;
  auto it = parent_list_.find(t);
  // A term without an entry, such as the root, gives true with a null parent, so a caller that
  // needs a parent must test the pointer as well.
  if (it == parent_list_.end()) return true;
  int n = 0;
  for (const auto& [p, counts] : it->second)
    if (counts) {
      if (++n > 1) {
        *parent = nullptr;
        return false;
      }
      *parent = p;
    }
  return true;
}

// Free means exactly one counting parent; with none there is no term above to make use of the
// freedom. This is more than a query: a constant found free is entered in proxies_ as standing for
// itself.
bool FreeCoder::is_free_in_this_session(const Term_* t) {
  if (mgr_.is_constant(t->get_symbol())) {
    if (previously_appeared_.count(t) != 0) return false;
  } else if (replaceable_terms_.count(t) == 0) {
    return false;
  }
  const Term_* parent = nullptr;
  if (!has_lt_two_parents_in_this_session(t, &parent) || parent == nullptr) return false;
  if (mgr_.is_constant(t->get_symbol())) proxies_.insert({t, t});
  return true;
}

bool FreeCoder::child_still_frees_parent_in_current_session(const Term_* child,
                                                            const Term_* t) const {
  auto it = freed_parent_.find(child);
  return it != freed_parent_.end() && it->second == t && restored_.count(child) == 0;
}

// Restoring looks at stored definitions, in which the operands that freed the term are already
// constants, either inputs or proxies. A compound operand therefore does not qualify there.
bool FreeCoder::operand_qualifies(const Term_* c, const Term_* t, bool declaring) {
  if (declaring) return is_free_in_this_session(c);
  return mgr_.is_constant(c->get_symbol()) && child_still_frees_parent_in_current_session(c, t);
}

void FreeCoder::enqueue(const Term_* t) {
  queue_.push_back(t);
  in_queue_.insert(t);
}

// The queue must not be empty. Leaving in_queue_ here allows the term to be queued again later,
// when another of its parents has dropped away.
const Term_* FreeCoder::dequeue() {
  const Term_* t = queue_.front();
  queue_.pop_front();
  in_queue_.erase(t);
  return t;
}

// Records that t will be replaced, but does not yet store the proxy's definition: that needs the
// rewritten operands, which exist only once evaluate_according_to_replacabe_terms runs. The
// responsible children are collected now, while the parent flags still show which operands are
// free.
void FreeCoder::declare_replaceable(const Term_* t) {
  if (logs(2))
    log(2) << t->to_shallow_str() << " (" << t->get_id() << ") is replaceable " << endlog;
  replaceable_terms_.insert(t);
  const Term_* f = return_proxy_for_unconstrained_term(t);
  std::vector<const Term_*>& responsible = responsible_children_[t];
  responsible.clear();
  for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
    const Term_* c = t->get_child(k);
    if (!is_free_in_this_session(c)) continue;
    if (logs(2))
      log(2) << c->to_shallow_str() << " is a free child responsible for this .." << endlog;
    responsible.push_back(c);
  }
  new_proxies_.push_back(f);
  if (stack_ != nullptr) stack_->push_rewrite(FreeCodeRewriteStep(this, f));
  // The proxy counts as a constant of this session, so it can free terms above it now but becomes
  // a known constant at close_session.
  session_constants_.insert(f);
  declared_[f] = t;
  trail_.emplace_back(0, f);
  ++declared_in_call_;
}

template <class Skip, class EnqueueChild>
void FreeCoder::drop_as_parent(const Term_* t, Skip skip, EnqueueChild enqueue_child) {
  for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
    const Term_* c = t->get_child(k);
    if (skip(c)) continue;
    ParentFlags& flags = parent_list_[c];
    auto it = flags.find(t);
    if (it == flags.end()) {
      flags.insert({t, false});
    } else if (it->second) {
      // Within a call a pair changes from counting to dropped at most once, so it can requeue the
      // child only once.
      it->second = false;
      if (enqueue_child(c) && !is_in_queue(c)) enqueue(c);
    }
  }
}

// Dropping a parent can free terms elsewhere. Take x + g(y) with x free and y also used in h(y).
// Once the sum is declared replaceable, g(y) loses its only parent and is queued; if it is not
// replaceable itself, it drops out as a parent of y. Now y counts h(y) alone, is free, and h(y) is
// queued for examination.
const Term_* FreeCoder::replace_replaceable_terms(const Term_* root) {
  while (!queue_.empty()) {
    const Term_* t = dequeue();
    const Term_* parent = nullptr;
    // Constants do not get past this test: a new one is already replaceable, and a known one is
    // not free.
    if (!is_replaceable(t) && can_be_declared_replaceable(t)) {
      declare_replaceable(t);
      // Free operands keep t as their parent, because they are what makes its proxy reachable. The
      // others lose it, since t leaves the formula.
      drop_as_parent(
          t, [&](const Term_* c) { return is_free_in_this_session(c); },
          [&](const Term_* c) {
            const Term_* other = nullptr;
            return has_lt_two_parents_in_this_session(c, &other);
          });
    } else {
      bool counted = false;
      auto it = parent_list_.find(t);
      if (it != parent_list_.end())
        for (const auto& [p, counts] : it->second)
          counted = counted || counts;
      // The root has no parent either, yet it stays in the formula, so it must keep its operands.
      if (!counted && t != root)
        drop_as_parent(
            t, [](const Term_*) { return false; }, [](const Term_*) { return true; });
    }
    if (is_free_in_this_session(t)) {
      has_lt_two_parents_in_this_session(t, &parent);
      if (parent != nullptr && !is_replaceable(parent) && !is_in_queue(parent)) enqueue(parent);
    }
  }
  return evaluate_according_to_replacabe_terms(root);
}

// Rebuilds bottom-up, so definitions refer to inner proxies. If x + 5 and the term ~(x + 5) are
// both declared, with proxies f1 and f2, then proxies_ maps f1 to x + 5 and f2 to ~f1, while
// freed_parent_ maps x to f1 and f1 to f2.
const Term_* FreeCoder::evaluate_according_to_replacabe_terms(const Term_* root) {
  TermMap result;
  std::vector<const Term_*> args;
  TermWalk walk(marks_);
  walk.run(
      root, [](const Term_*) { return true; },
      [&](const Term_* t) {
        args.clear();
        bool changed = false;
        for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
          const Term_* c = result.find(t->get_child(k))->second;
          changed = changed || c != t->get_child(k);
          args.push_back(c);
        }
        const Term_* e = changed ? mgr_.make_term(t->get_symbol(), args) : t;
        if (mgr_.is_constant(t->get_symbol()) || replaceable_terms_.count(t) == 0) {
          result.insert({t, e});
          return;
        }
        const Term_* f = return_proxy_for_unconstrained_term(t);
        proxies_[f] = e;
        auto r = responsible_children_.find(t);
        if (r != responsible_children_.end())
          for (const Term_* w : r->second)
            freed_parent_[result.find(w)->second] = f;
        result.insert({t, f});
      });
  return result.find(root)->second;
}

const Term_* FreeCoder::operator()(const Term_* formula) {
  parent_list_.clear();
  responsible_children_.clear();
  new_proxies_.clear();
  declared_in_call_ = 0;
  // Terms replaced in earlier sessions must become their proxies before parents are recorded;
  // otherwise their operands would seem to occur again. responsible_children_ is empty at this
  // point, so the pass adds no freed_parent_ links.
  if (calls_in_session_ == 0 && !freed_parent_.empty())
    formula = evaluate_according_to_replacabe_terms(formula);

  std::uint64_t steps = 0;
  {
    auto record = [&](const Term_* t) {
      ++steps;
      // The map is keyed by parent, so it counts distinct parents, not occurrences: in f(x, x), x
      // has one.
      for (std::uint64_t k = 0; k < t->get_arity(); ++k)
        parent_list_[t->get_child(k)][t] = true;
    };
    TermWalk walk(marks_);
    walk.run(
        formula,
        [&](const Term_* t) {
          record(t);
          return true;
        },
        record);
  }

  std::vector<const Term_*> candidates, to_restore;
  for (const auto& [c, flags] : parent_list_) {
    if (!mgr_.is_constant(c->get_symbol())) continue;
    if (previously_appeared_.count(c) == 0) {
      session_constants_.insert(c);
      const Term_* parent = nullptr;
      has_lt_two_parents_in_this_session(c, &parent);
      if (is_free_in_this_session(c)) candidates.push_back(parent);
    }
    if (freed_parent_.count(c) != 0) to_restore.push_back(c);
  }
  // A formula that is a lone constant has no parent list, but asserting it
  // constrains the constant like any other occurrence.
  if (mgr_.is_constant(formula->get_symbol())) {
    if (previously_appeared_.count(formula) == 0) session_constants_.insert(formula);
    if (freed_parent_.count(formula) != 0) to_restore.push_back(formula);
  }
  if (calls_in_session_ == 0) {
    for (const Term_* c : noted_constants_) {
      if (previously_appeared_.count(c) == 0) session_constants_.insert(c);
      if (freed_parent_.count(c) != 0) to_restore.push_back(c);
    }
    noted_constants_.clear();
    for (const Term_* c : to_restore)
      if (!is_in_queue(c) && restored_.count(c) == 0) enqueue(c);
    // This empties queue_, which has to happen before the candidates go in: they are terms to
    // examine for replacement, not constants to restore.
    restore_formula_ = calculate_constraints_that_must_be_restored();
  }
  for (const Term_* p : candidates)
    if (!is_in_queue(p)) enqueue(p);
  const Term_* result = replace_replaceable_terms(formula);

  log(2) << "We can replace " << declared_in_call_ << " / " << steps << " .." << endlog;
  log(2) << "We can replace: " << endlog;
  if (logs(2))
    for (const Term_* f : new_proxies_)
      log(2) << f->to_str() << " <== " << get_definition(f)->to_shallow_str() << endlog;
  ++calls_in_session_;
  return result;
}

// Works through queue_ and returns the conjunction of the restored definitions. With f1 for x + 5
// and f2 for ~f1, a new occurrence of x restores x, which adds no conjunct because it stands for
// itself. If no test still accepts x + 5, f1 follows and adds x + 5 = f1; if none accepts ~f1, f2
// adds ~f1 = f2.
const Term_* FreeCoder::calculate_constraints_that_must_be_restored() {
  const Term_* formula = mgr_.get_true_term();
  while (!queue_.empty()) {
    const Term_* x = dequeue();
    // Must come before the tests below: it puts x in restored_, and from then on
    // child_still_frees_parent_in_current_session denies that x frees anything.
    restore_unconstraint_formula_for_proxy(x, formula);
    auto fp = freed_parent_.find(x);
    if (fp != freed_parent_.end()) {
      const Term_* p = fp->second;
      const Term_* u = get_definition(p);
      bool kept = false;
      if (u != nullptr)
        for (auto& test : tests_)
          kept = kept || (*test)(u, false);
      if (!kept && !is_in_queue(p) && restored_.count(p) == 0) enqueue(p);
    }
    const Term_* d = get_definition(x);
    if (d == nullptr) continue;
    TermWalk walk(marks_);
    std::vector<const Term_*> inner;
    walk.run(
        d,
        [&](const Term_* s) {
          if (mgr_.is_constant(s->get_symbol())) inner.push_back(s);
          return true;
        },
        [](const Term_*) {});
    for (const Term_* h : inner) {
      // The restored definition is asserted, so its constants occur again. One that freed x itself
      // is passed over; one that freed another proxy has to be restored in turn.
      auto hp = freed_parent_.find(h);
      if (hp != freed_parent_.end() && hp->second != x && !is_in_queue(h) &&
          restored_.count(h) == 0)
        enqueue(h);
    }
  }
  return formula;
}

void FreeCoder::restore_unconstraint_formula_for_proxy(const Term_* x, const Term_*& formula) {
  restored_.insert(x);
  const Term_* d = get_definition(x);
  // A free input stands for itself, and a constant may have no definition at all. Both are marked
  // as restored without adding a conjunct.
  if (d != nullptr && d != x) {
    const Term_* c = TermManager::type_of(x) == mgr_.get_bool_type() ? mgr_.make_iff(d, x)
                                                                     : mgr_.make_equal(d, x);
    if (logs(2))
      log(2) << "restoring the constraint for " << x->to_str() << " <== " << c->to_shallow_str()
             << endlog;
    formula = mgr_.make_and(formula, c);
  }
  trail_.emplace_back(1, x);
}

void FreeCoder::close_session(const Term_*& out) {
  out = restore_formula_ != nullptr ? restore_formula_ : mgr_.get_true_term();
  if (logs(2))
    log(2) << "Restoring the following constraints: " << out->to_shallow_str() << " .." << endlog;
  restore_formula_ = nullptr;
  // The set also holds this session's proxies. The trail record lets a pop make each constant new
  // again.
  for (const Term_* c : session_constants_) {
    previously_appeared_.insert(c);
    trail_.emplace_back(2, c);
  }
  session_constants_.clear();
}

// Needs an empty queue_, as between calls of operator(). The restorations it triggers go on the
// trail, so a pop of the current level undoes them together with the constraints asserted there.
const Term_* FreeCoder::restore_for(const Term_* t) {
  TermSet seen;
  std::vector<const Term_*> stack = {t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    if (u->get_arity() == 0 && mgr_.is_constant(u->get_symbol())) {
      previously_appeared_.insert(u);
      if (freed_parent_.count(u) != 0 && restored_.count(u) == 0 && !is_in_queue(u)) enqueue(u);
    }
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
  return calculate_constraints_that_must_be_restored();
}

void FreeCoder::push_backtrack_point() {
  log(2) << "pushing bt point " << endlog;
  trail_.emplace_back(3, nullptr);
}

// Unwinds to the newest marker, kind 3, and removes it too; without a marker the whole trail is
// undone. For a level that declared f for x + 5 and closed its session, the kind 2 records of x
// and f go first, then the kind 0 record of f, which makes x + 5 an ordinary term again.
void FreeCoder::pop_backtrack_point() {
  log(2) << "poping bt point " << endlog;
  while (!trail_.empty()) {
    const auto [kind, t] = trail_.back();
    trail_.pop_back();
    switch (kind) {
    case 0: {
      auto d = declared_.find(t);
      if (d != declared_.end()) {
        replaceable_terms_.erase(d->second);
        declared_.erase(t);
      }
      proxies_.erase(t);
      freed_parent_.erase(t);
      if (logs(2))
        log(2) << "The term proxied by " << t->to_str() << " is no longer replacable .." << endlog;
      break;
    }
    case 1:
      restored_.erase(t);
      if (logs(2))
        log(2) << "The constraints corresponding to " << t->to_str() << " are no longer restored .."
               << endlog;
      break;
    case 2: {
      previously_appeared_.erase(t);
      freed_parent_.erase(t);
      // A free input of the popped level no longer stands for itself.
      auto self = proxies_.find(t);
      // A proxy fails this comparison and keeps its definition until its kind 0 record, which lies
      // deeper in the trail because declaring precedes closing.
      if (self != proxies_.end() && self->second == t) proxies_.erase(self);
      if (logs(2)) log(2) << t->to_str() << " will be considered a fresh var again .." << endlog;
      break;
    }
    default:
      return;
    }
  }
}

namespace {

// Hash sets give no dependable order, so sorting is what makes dumps of equal states comparable as
// text.
std::vector<const Term_*> by_id(std::vector<const Term_*> v) {
  std::sort(v.begin(), v.end(), term_lt);
  return v;
}

} // namespace

std::string FreeCoder::dump() const {
  std::ostringstream out;
  auto set = [&](const char* name, const TermSet& s) {
    out << name << ":";
    for (const Term_* t : by_id(std::vector<const Term_*>(s.begin(), s.end())))
      out << " " << t->to_str();
    out << "\n";
  };
  auto map = [&](const char* name, const TermMap& m) {
    std::vector<const Term_*> keys;
    for (const auto& [k, v] : m)
      keys.push_back(k);
    out << name << ":";
    for (const Term_* k : by_id(keys))
      out << " " << k->to_str() << "->" << m.find(k)->second->to_str();
    out << "\n";
  };
  set("previously appeared", previously_appeared_);
  set("restored", restored_);
  set("replaceable", replaceable_terms_);
  map("freed parent", freed_parent_);
  map("proxies", proxies_);
  map("declared", declared_);
  out << "trail:";
  // Backtrack markers carry no term and print as 3:-.
  for (const auto& [kind, t] : trail_)
    out << " " << kind << ":" << (t == nullptr ? "-" : t->to_str());
  out << "\n";
  return out.str();
}

} // namespace qrx
