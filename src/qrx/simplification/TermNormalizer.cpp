// The rule normaliser: rule tables by tag and by sort class, the one-step
// rewrite `normalize`, its cached form `norm_single` used by the standard
// simplifier on every new term, and the bottom-up whole-term pass
// `operator()` with an explicit work stack.
#include "qrx/simplification/TermNormalizer.h"

#include "qrx/terms/TermOutput.h"

namespace qrx {

TermNormalizer::TermNormalizer(TermManager& mgr) : mgr_(mgr), logger_(new Logger()) {}

TermNormalizer::~TermNormalizer() {
  if (owns_logger_) delete logger_;
  // An EQ-headed rule stands in both tables; rules_ holds every rule once.
  for (auto& entry : rules_)
    for (norm_fun* r : entry.second)
      delete r;
  for (global_norm_fun* g : global_rules_)
    delete g;
  for (session_fun* h : session_handlers_)
    delete h;
}

// An EQ rule is filed twice: rules_ serves ownership and the counts by tag, eq_rules_ the lookup
// by sort class. Cached results are not dropped here, so a rule added after use does not reach
// terms that already have an entry.
void TermNormalizer::register_rule(norm_fun* r) {
  const SymbolTag::tag tag = r->head_tag();
  rules_[tag].push_back(r);
  if (tag == SymbolTag::EQ) eq_rules_[r->sort_class()].push_back(r);
}

void TermNormalizer::register_global_rule(global_norm_fun* r) {
  global_rules_.push_back(r);
}

void TermNormalizer::register_session_handler(session_fun* h) {
  session_handlers_.push_back(h);
}

std::size_t TermNormalizer::rule_count(SymbolTag::tag tag) const {
  auto it = rules_.find(tag);
  return it == rules_.end() ? 0 : it->second.size();
}

std::vector<const TermNormalizer::norm_fun*> TermNormalizer::rules_of(SymbolTag::tag tag) const {
  auto it = rules_.find(tag);
  if (it == rules_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

std::size_t TermNormalizer::equality_rule_count(unsigned sort_class) const {
  auto it = eq_rules_.find(sort_class);
  return it == eq_rules_.end() ? 0 : it->second.size();
}

unsigned TermNormalizer::sort_class_of(const TermManager& mgr, const Term_* eq) {
  const Type* t = TermManager::type_of(eq->get_child(0));
  // Int and Real share a class, so looking at the first argument is enough even for an equality
  // that mixes the two.
  if (t == mgr.get_real_type() || t == mgr.get_int_type()) return 1;
  if (mgr.is_bv_type(t) || mgr.is_fp_type(t)) return 2;
  if (mgr.is_array_type(t)) return 3;
  return 0;
}

// Null means that no rule can apply. Equalities are narrowed by sort class, so an array rule is
// not tried on an arithmetic equality.
const TermNormalizer::RuleList* TermNormalizer::candidates(const Term_* t) const {
  const SymbolTag::tag tag = mgr_.get_tag(t->get_symbol());
  if (tag != SymbolTag::EQ) {
    auto it = rules_.find(tag);
    return it == rules_.end() ? nullptr : &it->second;
  }
  if (eq_rules_.empty()) return nullptr;
  auto it = eq_rules_.find(sort_class_of(mgr_, t));
  return it == eq_rules_.end() ? nullptr : &it->second;
}

Logger& TermNormalizer::log(int level) {
  return (*logger_)("NORM") << loglevel(level) << "TermNormalizer - ";
}

bool TermNormalizer::logs(int level) const {
  return logger_->enabled(level, "NORM");
}

void TermNormalizer::set_logger(Logger* logger) {
  if (owns_logger_) delete logger_;
  logger_ = logger;
  owns_logger_ = false;
}

const Term_* TermNormalizer::normalize(const Term_* t) {
  if (t->get_arity() == 0) return t;
  const RuleList* list = candidates(t);
  if (list == nullptr) return t;
  const Term_* out = nullptr;
  for (const norm_fun* r : *list) {
    // A rule that answers t itself counts as not applying, and the search goes on to the next one.
    if (!(*r)(mgr_, t, out) || out == t) continue;
    if (logs(3))
      log(3) << "normalizing with " << r->rule_text() << "\n"
             << outshallowterm(mgr_, t) << " ===> " << outshallowterm(mgr_, out) << "\n";
    return out;
  }
  return t;
}

const Term_* TermNormalizer::norm_single(const Term_* t) {
  if (cache_.find(t) != cache_.end()) return find_in_cache(t);
  const Term_* r = normalize(t);
  // An unchanged term gets no entry here; self-entries, which mark finished normal forms, are
  // written by operator().
  if (r != t) record(t, r);
  return r;
}

// Follows entries until a term has none or maps to itself: with a -> b, b -> c and c -> c, a
// yields c. A cycle such as a -> b, b -> a would never end, so rules must not undo each other.
const Term_* TermNormalizer::find_in_cache(const Term_* t) const {
  for (;;) {
    auto it = cache_.find(t);
    if (it == cache_.end() || it->second == t) return t;
    t = it->second;
  }
}

const Term_* TermNormalizer::operator()(const Term_* t) {
  log(4) << "normalizing ..." << endlog;
  for (session_fun* h : session_handlers_)
    h->begin_session();

  const Term_* cur = t;
  // Each global rule sees the result of the ones before it, so the tag is checked against the
  // current root, not that of t.
  for (const global_norm_fun* g : global_rules_) {
    const Term_* out = nullptr;
    if (g->head_tag() != mgr_.get_tag(cur->get_symbol()) || !(*g)(mgr_, cur, out)) continue;
    if (logs(3)) log(3) << "normalizing with " << g->rule_text() << endlog;
    log(4) << " :=\n"
           << outshallowterm(mgr_, cur) << " ===> " << outshallowterm(mgr_, out) << endlog;
    cur = out;
  }

  // The stack is a member and may still hold entries if an exception ended an earlier call.
  stack_.clear();
  stack_.push_back(cur);
  while (!stack_.empty()) {
    const Term_* s = stack_.back();
    if (cache_.find(s) != cache_.end()) {
      stack_.pop_back();
      continue;
    }
    const std::uint64_t n = s->get_arity();
    bool pushed = false;
    for (std::uint64_t i = 0; i < n; ++i) {
      const Term_* a = s->get_child(i);
      if (cache_.find(a) == cache_.end()) {
        stack_.push_back(a);
        pushed = true;
      }
    }
    // s stays below its children and is looked at again once they all have entries.
    if (pushed) continue;
    const Term_* rebuilt = s;
    if (n > 0) {
      args_.clear();
      bool changed = false;
      for (std::uint64_t i = 0; i < n; ++i) {
        // Takes the end of the chain, not the first step, so that s is rebuilt over fully
        // normalised arguments.
        const Term_* a = find_in_cache(s->get_child(i));
        changed |= a != s->get_child(i);
        args_.push_back(a);
      }
      // If no argument changed, s itself is kept and the term manager is not called.
      if (changed) rebuilt = mgr_.make_term(s->get_symbol(), args_);
    }
    const Term_* r = normalize(rebuilt);
    record(s, r);
    // The result goes on top, so it is normalised, with any new subterms, before the parent is
    // looked at again. Suppose a -> b is the only rule and s is f(a): a is recorded as b, b as
    // itself, f(a) as f(b), and f(b) as itself. When r equals s, the pushed copy is popped at once
    // through its self-entry.
    stack_.push_back(r);
  }

  // Sessions close in reverse order of opening, so handlers nest.
  for (auto it = session_handlers_.rbegin(); it != session_handlers_.rend(); ++it)
    (*it)->end_session();
  log(4) << "done normalizing" << endlog;
  // Starts from cur, because a global rule may have replaced t at the root without recording that
  // step in the cache.
  return find_in_cache(cur);
}

} // namespace qrx
