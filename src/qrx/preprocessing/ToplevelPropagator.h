// Top-level propagation: eliminates the terms that an asserted formula
// fixes at its top level. The formula is split into its conjuncts, the
// substitution rules filed by symbol tag propose substitutions (x = t gives
// x := t, a Boolean constant asserted true gives b := true), the proposals
// are ordered so that each definition uses no eliminated term (one variable
// of each dependency cycle is dropped), and the eliminated terms are
// replaced everywhere; this repeats until the formula no longer changes or
// the iteration limit is reached.
//
//   qrx::ToplevelPropagator prop(tm, &stack, model_generation, true, false);
//   prop.set_protected(keep_me);
//   const qrx::Term_* g = prop(f, 0);          // 0: no iteration limit
//   const qrx::Term_* d = prop.get_substitution(x); // null unless x was eliminated
//
// Every elimination is kept in the substitution map, applied to later
// formulas, and recorded as a step on the rewrite stack (when there is
// one), whose retraction at a pop forgets it. An eliminated constant that
// an earlier formula mentioned gets its defining equality conjoined to the
// result. One caller at a time: the walks share the propagator's marks.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class ToplevelPropagator {
public:
  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  using DependencyMap = hsh::HashMap<const Term_*, TermSet>;

  // One candidate substitution var := value; with keep the substitution is
  // applied but the defining equality stays and var becomes protected.
  struct TermPair {
    const Term_* var;
    const Term_* value;
    bool keep;
  };

  // A substitution rule, filed under the tag of the atoms it recognises.
  class subst_check_fun {
  public:
    virtual ~subst_check_fun() = default;
    // True, with var and value filled, when atom yields var := value.
    virtual bool operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                            const Term_** var, const Term_** value);
    // The form the propagator calls: clears keep and asks the form above.
    virtual bool operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                            const Term_** var, const Term_** value, bool* keep);
    // Whether the rule is asked only in the first iteration of each call.
    virtual bool first_iteration_only() const { return false; }
    virtual std::string get_name() const = 0;
  };

  // With register_standard the standard rules are filed; with
  // divide_is_partial a definition containing a division is kept as an
  // equality when model_generation is on.
  ToplevelPropagator(TermManager& mgr, RewriteStack* stack, bool model_generation,
                     bool register_standard, bool divide_is_partial);
  virtual ~ToplevelPropagator();
  ToplevelPropagator(const ToplevelPropagator&) = delete;
  ToplevelPropagator& operator=(const ToplevelPropagator&) = delete;

  // Files rule under tag, after the rules already filed there; takes ownership.
  void register_substitution(SymbolTag::tag tag, subst_check_fun* rule);
  // Uses logger (not owned) from now on.
  void set_logger(Logger* logger);
  void set_termination_test(const TerminationTest* test) { termination_test_ = test; }

  // The propagated formula; limit <= 0: no limit on the iterations.
  const Term_* operator()(const Term_* formula, int limit);

  // True, with var, value and keep filled, at the first filed rule that
  // recognises atom; the terms protected now are not replaced.
  bool is_substitution(const Term_* atom, const Term_** var, const Term_** value, bool* keep);
  // Whether x occurs in t (t included); false while candidates are collected.
  bool occurs(const Term_* x, const Term_* t, bool exhaustive = false);
  bool as_constant(const Term_* t) const;
  bool has_partial_functions(const Term_* t);

  void set_protected(const Term_* t) { protected_terms_.insert(t); }
  bool is_protected(const Term_* t) const { return protected_terms_.count(t) != 0; }
  // Whether t is protected for the running candidate search.
  bool is_snapshot_protected(const Term_* t) const { return protected_snapshot_.count(t) != 0; }
  bool is_substituted(const Term_* t) const { return subst_map_.count(t) != 0; }
  // The definition of an eliminated term, free of eliminated terms; null
  // when t is not eliminated.
  const Term_* get_substitution(const Term_* t);
  // The definition recorded for an eliminated term (null when there is none).
  const Term_* get_subst_value(const Term_* t) const;
  void undo_subst(const Term_* t) { subst_map_.erase(t); }
  // A rule announces a fresh constant it put into a definition.
  void notify_introduced_var(const Term_* c) { new_constants_.insert(c); }
  // The constants of the last call: of its formula with the earlier
  // eliminations substituted, and the fresh ones its rules put into
  // definitions. Every definition the call made is over these.
  const TermSet& call_constants() const { return call_constants_; }

  void push_backtrack_point() { known_trail_.push_back(nullptr); }
  void pop_backtrack_point();

  // Starts a message of level in the propagator's log section.
  Logger& log(int level);

  // One pass of simultaneous substitution by map, memoised in the rewrite cache.
  const Term_* perform_substitutions(const Term_* t, const TermMap& map);
  // Passes of perform_substitutions (cache emptied before each) until t stays.
  const Term_* perform_substitutions_fixpoint(const Term_* t, const TermMap& map);
  // Adds every constant of t to out.
  void find_consts(const Term_* t, TermSet& out);
  void compute_subst_dependencies(const Term_* var, const Term_* value, const TermSet& vars,
                                  DependencyMap& deps);
  void prepare_substitution_map(std::vector<TermPair>& candidates, DependencyMap& deps,
                                TermMap& map);
  void find_candidate_substitutions(const Term_* p, std::vector<TermPair>& candidates,
                                    DependencyMap& deps);

  // The map of the running iteration, which the rules rewrite values with.
  const TermMap& get_iteration_map() const { return iteration_map_; }
  TermManager& get_manager() { return mgr_; }

  // The state that survives calls, as text: eliminations, protected and
  // known terms (each in term order). Equal dumps mean equal states.
  std::string dump() const;

private:
  // Rewrites t with subst_map_ to a fixpoint.
  const Term_* rewrite_fixpoint(const Term_* t) {
    return perform_substitutions_fixpoint(t, subst_map_);
  }
  // The defining equality (an equivalence for Boolean terms) of v and d.
  const Term_* make_definition(const Term_* v, const Term_* d);
  void report_resubstitution(const Term_* var);
  // The rules filed under the tag of atom, as is_substitution asks them.
  bool try_rules(const Term_* atom, const Term_** var, const Term_** value, bool* keep);

  TermManager& mgr_;
  RewriteStack* rewrite_stack_;
  bool model_generation_;
  bool divide_is_partial_;
  Logger* logger_;
  bool owns_logger_ = true;
  const TerminationTest* termination_test_ = nullptr;
  TermMap iteration_map_;      // the substitutions of the running iteration
  TermMap subst_map_;          // every recorded elimination
  TermMap rewrite_cache_;      // memo of perform_substitutions
  TermSet protected_snapshot_; // protected_terms_ at the start of a search
  std::vector<std::pair<const Term_*, const Term_*>> kept_pairs_; // keep pairs of the iteration
  TermSet protected_terms_;                                       // never eliminated; only grows
  TermSet known_constants_;                                       // constants of earlier formulas
  std::vector<const Term_*> known_trail_; // additions to known_constants_; null: a mark
  TermSet new_constants_;                 // constants of the running call
  TermSet call_constants_;                // new_constants_ of the last call
  hsh::HashMap<int, std::vector<subst_check_fun*>> rules_; // by symbol tag, in filing order
  bool first_iteration_ = true;
  hsh::HashMap<const Term_*, std::pair<std::uint64_t, std::uint64_t>> range_cache_; // leaf ids
  bool occurs_deferred_ = false;              // candidates are being collected
  TermSet visited_;                           // conjuncts seen; erased variables
  TermSet candidate_vars_;                    // terms with a candidate in this search
  std::vector<const Term_*> dfs_stack_;       // the conjunct walk and the dependency search
  hsh::HashMap<const Term_*, int> dfs_order_; // 0: entered; else the finishing number
  std::vector<bool> marks_;                   // visit marks of the term walks
};

// The finished substitution of one eliminated term, for the model store.
class ToplevelpropRewriteStep : public RewriteStep {
public:
  ToplevelpropRewriteStep(ToplevelPropagator* propagator, const Term_* term)
      : propagator_(propagator), term_(term) {}
  void retract() override { propagator_->undo_subst(term_); }
  const Term_* get_term() const override { return term_; }
  const Term_* get_definition() const override { return propagator_->get_subst_value(term_); }
  RewriteStep* clone() const override { return new ToplevelpropRewriteStep(*this); }
  bool is_free_input() const override { return false; }

private:
  ToplevelPropagator* propagator_;
  const Term_* term_;
};

} // namespace qrx
