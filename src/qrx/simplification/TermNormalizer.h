// The rule normaliser: rewrites terms with registered rewrite rules.
//
//   qrx::TermNormalizer norm(tm);
//   norm.register_rule(new MyRule);          // owned from now on
//   const qrx::Term_* u = norm.norm_single(t);   // one cached step at the root
//   const qrx::Term_* n = norm(t);               // the normal form of all of t
//
// A rule (norm_fun) names the tag of the root symbol it rewrites and, when
// that tag is EQ, the class of sorts whose equalities it rewrites; it answers
// true with the rewritten term in `out` when it applies. Rules of one tag
// are tried in registration order; the first that answers a different term
// wins. Global rules are tried once, at the root, at the start of every
// whole-term normalisation; session handlers bracket every such call.
//
// The cache maps a term to the result of one step at its root (a normal
// form maps to itself) and is never cleared: it refers to terms without
// keeping them alive, so a normaliser must be thrown away before its term
// manager collects unreachable terms. Rule sets must terminate; nothing
// bounds the number of steps. Exceptions of rules and of the term manager
// pass through. One thread at a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermManager.h"

#include <string>
#include <vector>

namespace qrx {

class TermNormalizer {
public:
  // A rewrite rule for terms whose root symbol has head_tag().
  class norm_fun {
  public:
    virtual ~norm_fun() = default;
    // The tag of the root symbols the rule rewrites; UNKNOWN stands for
    // applications of uninterpreted function symbols.
    virtual SymbolTag::tag head_tag() const = 0;
    // True, with the rewritten term in out, when the rule rewrites t;
    // false, with out untouched, otherwise. Results are built through the
    // makers of mgr.
    virtual bool operator()(TermManager& mgr, const Term_* t, const Term_*& out) const = 0;
    // A readable text of the rule, for log messages.
    virtual std::string rule_text() const = 0;
    // For EQ-headed rules only: the sorts of the equalities rewritten,
    // 0 other sorts, 1 Real or Int, 2 bit-vectors and floating point,
    // 3 arrays.
    virtual unsigned sort_class() const { return 0; }
  };

  // A rule applied once at the root by operator(), before the bottom-up pass.
  class global_norm_fun : public norm_fun {};

  // Told of the start and the end of every whole-term normalisation.
  class session_fun {
  public:
    virtual ~session_fun() = default;
    virtual void begin_session() = 0;
    virtual void end_session() = 0;
  };

  explicit TermNormalizer(TermManager& mgr);
  // Deletes the rules, global rules, session handlers and the own logger.
  ~TermNormalizer();
  TermNormalizer(const TermNormalizer&) = delete;
  TermNormalizer& operator=(const TermNormalizer&) = delete;

  // Each takes ownership; no check for duplicates.
  void register_rule(norm_fun* r);
  void register_global_rule(global_norm_fun* r);
  void register_session_handler(session_fun* h);

  // One rewriting step at the root of t; t when no rule applies (always for
  // a symbol of arity 0).
  const Term_* normalize(const Term_* t);
  // normalize through the cache: the end of t's cache chain when t has an
  // entry; otherwise one step, recorded only when it changed t.
  const Term_* norm_single(const Term_* t);
  // The normal form of t under every registered rule.
  const Term_* operator()(const Term_* t);
  // The end of the cache chain from t; t itself without an entry.
  const Term_* find_in_cache(const Term_* t) const;

  // Uses logger from now on without owning it (the own one is deleted).
  void set_logger(Logger* logger);
  // Begins a message of the given level in section "NORM", written only
  // when enabled, after the prefix "TermNormalizer - ".
  Logger& log(int level);
  // True when a message of the level would be printed.
  bool logs(int level) const;

  // The sort class of an equality term (the class of its first argument's sort).
  static unsigned sort_class_of(const TermManager& mgr, const Term_* eq);

  // Counts, for inspection.
  std::size_t rule_list_count() const { return rules_.size(); }
  std::size_t rule_count(SymbolTag::tag tag) const;
  std::size_t equality_rule_count(unsigned sort_class) const;
  std::size_t global_rule_count() const { return global_rules_.size(); }
  std::size_t session_handler_count() const { return session_handlers_.size(); }
  // The rules filed under tag, in registration order (EQ: of every sort class).
  std::vector<const norm_fun*> rules_of(SymbolTag::tag tag) const;

private:
  using RuleList = std::vector<norm_fun*>;
  const RuleList* candidates(const Term_* t) const;
  // One entry of the cache, replacing any.
  void record(const Term_* from, const Term_* to) { cache_[from] = to; }

  TermManager& mgr_;                               // borrowed
  Logger* logger_;                                 // receives the messages
  bool owns_logger_ = true;                        // logger_ is ours to delete
  hsh::HashMap<int, RuleList> rules_;              // tag -> rules in registration order
  std::vector<global_norm_fun*> global_rules_;     // in registration order
  hsh::HashMap<const Term_*, const Term_*> cache_; // term -> one step at its root
  std::vector<const Term_*> stack_;                // work stack of operator()
  std::vector<const Term_*> args_;                 // arguments of a rebuilt term
  hsh::HashMap<unsigned long, RuleList> eq_rules_; // sort class -> EQ rules
  std::vector<session_fun*> session_handlers_;     // in registration order
};

} // namespace qrx
