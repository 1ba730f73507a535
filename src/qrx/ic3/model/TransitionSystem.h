// A symbolic transition system over solver terms, as the engine's front
// ends build it, and the properties to prove on it with their verdicts.
//
//   qrx::ic3::TransitionSystem ts(&tm);
//   ts.add_state_var(x, x_next);
//   ts.set_init(tm.make_equal(x, zero));
//   ts.set_trans(tm.make_equal(x_next, tm.make_plus(x, one)));
//   ts.add_property(tm.make_leq(zero, x), qrx::ic3::Property::INVAR);
//
// A system checks nothing: ModelManager::init reports what is wrong. It
// keeps the variables and the uninterpreted-function applications that occur
// in it (its visible variables) and their symbols; nothing is ever removed
// from these sets.
#pragma once

#include "qrx/ic3/model/Verdict.h"
#include "qrx/ic3/model/qrxic3_codes.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace qrx::ic3 {

class ModelManager;

// A witness: the steps of a counterexample (each a cube of literals) or the
// clauses of an inductive invariant.
using Witness = std::vector<std::vector<TheoryLit>>;

// The conjunction of an invariant's clauses.
const Term_* clauses_term(TermManager& tm, const Witness& clauses);

class Property {
public:
  // The numbers of the C interface, so that a kind crosses it unchanged.
  enum kind : std::int32_t { INVAR = QRX_IC3_INVARIANT, LIVENESS = QRX_IC3_LIVENESS };
  // The kind of a kind number of the C interface: liveness for
  // QRX_IC3_LIVENESS, an invariant for any other.
  static kind kind_of(int c_kind) { return c_kind == QRX_IC3_LIVENESS ? LIVENESS : INVAR; }

  Property(const Term_* term, kind k);
  // The copy has the witness but loop index -1; assignment copies all.
  Property(const Property& other);
  Property& operator=(const Property& other);
  ~Property() = default;

  // Replaces the witness by a copy of w and sets the loop index.
  void set_witness(const Witness& w, int loop_index);
  // Null until a witness is set.
  const Witness* get_witness() const { return witness.get(); }

  const Term_* term;
  kind prop_kind;
  Verdict prop_status = Verdict::UNKNOWN;
  std::unique_ptr<Witness> witness; // null until a witness is set
  int loop_index = -1;              // the step a liveness counterexample loops back to, else -1
};

class TransitionSystem {
public:
  using TermSet = hsh::HashSet<const Term_*>;
  using SymbolSet = hsh::HashSet<const Symbol*>;
  using PredicateMap = hsh::HashMap<const Term_*, TermSet>;

  explicit TransitionSystem(TermManager* tm);
  // The model after its rewrites, in plain form: state variables with their
  // next-state copies, normalised init, trans and properties, parameters,
  // predicates, k-zeno data. The inputs are found again by ModelManager::init.
  explicit TransitionSystem(ModelManager* model);
  ~TransitionSystem();
  TransitionSystem(const TransitionSystem&) = delete;
  TransitionSystem& operator=(const TransitionSystem&) = delete;

  // A new system with every member of this one; owned by the caller.
  TransitionSystem* clone() const;
  void add_state_var(const Term_* v, const Term_* next);
  void set_init(const Term_* f);
  void set_trans(const Term_* f);
  void add_init(const Term_* f);
  void add_trans(const Term_* f);
  void add_property(const Term_* f, Property::kind k);
  void add_parameter(const Term_* v);
  void add_predicate(const Term_* f);
  void set_kzeno_time_var(const Term_* v);
  void add_kzeno_bound(std::size_t prop_idx, const Term_* bound);
  void add_diverging_var_predicate(const Term_* v, const Term_* pred);
  // Enters the variables and uninterpreted-function applications of t (and
  // their symbols) into the visible sets.
  void update_visible_vars(const Term_* t);
  void remove_properties();
  void remove_predicates();
  void remove_kzeno_bounds();
  // Exchanges every part with other (both over the same term manager), so
  // that a system can be built aside and put in place when complete.
  void swap(TransitionSystem& other);

  TermManager* get_term_manager() const { return tm_; }
  const Term_* get_init() const { return init_; }
  const Term_* get_trans() const { return trans_; }
  const Term_* get_kzeno_time_var() const { return kzeno_time_var_; }
  const std::vector<std::pair<const Term_*, const Term_*>>& get_statevars() const {
    return statevars_;
  }
  const TermSet& get_visible_vars() const { return visible_vars_; }
  const SymbolSet& get_visible_functions() const { return visible_functions_; }
  const std::vector<Property>& get_properties() const { return properties_; }
  std::vector<Property>& get_properties() { return properties_; }
  const std::vector<const Term_*>& get_parameters() const { return parameters_; }
  const std::vector<const Term_*>& get_predicates() const { return predicates_; }
  const std::vector<std::pair<std::size_t, const Term_*>>& get_kzeno_bounds() const {
    return kzeno_bounds_;
  }
  const PredicateMap& get_diverging_var_predicates() const { return diverging_preds_; }

private:
  TermManager* tm_;
  const Term_* init_;
  const Term_* trans_;
  const Term_* kzeno_time_var_ = nullptr;
  std::vector<std::pair<const Term_*, const Term_*>> statevars_;
  TermSet visible_vars_;
  SymbolSet visible_functions_;
  std::vector<Property> properties_;
  std::vector<const Term_*> parameters_;
  std::vector<const Term_*> predicates_;
  std::vector<std::pair<std::size_t, const Term_*>> kzeno_bounds_;
  PredicateMap diverging_preds_;
  std::vector<const Term_*> scratch_; // used only inside update_visible_vars
  std::vector<bool> marks_;           // visit marks of update_visible_vars
};

} // namespace qrx::ic3
