// The model every prover of the SMT IC3 engine works on: state variables
// with their next-state copies, inputs, init and trans, the properties with
// their verdicts and witnesses, parameters, predicates, the k-liveness and
// k-zeno data and the constraints of single steps.
//
//   qrx::ic3::ModelManager m(&tm);
//   m.init(ts);                          // checks the system, finds the inputs
//   m.add_trans_constraint(f);           // more constraints
//   m.remove_ites();                     // rewrites for the provers
//   const qrx::Term_* fn = m.next(f);    // f over the next-state copies
//   m.set_witness(0, qrx::ic3::Verdict::VIOLATED, trace, loop);
//
// Rewrites register witness builders; set_witness runs their chain from the
// first so that a witness of the rewritten model speaks of the model as it
// was given. Names the model makes never clash with a front end's: a
// next-state copy is the name and ".next", auxiliary names begin with a dot,
// and a taken name gets the next number of one counter of the model.
// One thread at a time; the model owns its witness builders only.
#pragma once

#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrx::ic3 {

class ModelManager;

// One step of mapping a witness back through a rewrite of the model.
class PropertyWitnessBuilder {
public:
  virtual ~PropertyWitnessBuilder() = default;
  // Rewrites the witness and the loop index in place so that they speak of
  // the model as it was before the rewrite; the result is not used.
  virtual bool build(ModelManager* model, Property* prop, Witness& witness, int& loop) = 0;

  PropertyWitnessBuilder* next = nullptr; // the following builder of the chain
};

// Feature bits: the theories a formula uses.
enum ModelFeature : unsigned {
  FEATURE_LA = 0x2,
  FEATURE_UF = 0x4,
  FEATURE_BV = 0x8,
  FEATURE_ARR = 0x10,
  FEATURE_FUNCTIONAL = 0x20,
  FEATURE_INT = 0x40,
  FEATURE_RAT = 0x80,
  FEATURE_NA = 0x100,
  FEATURE_TRAN = 0x200,
  FEATURE_FP = 0x400,
};

class ModelManager {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  // The k-liveness (and k-zeno) record of one property; all null and not
  // initialized until setup_klive.
  struct KLiveData {
    const Term_* counter = nullptr;         // K, rational
    const Term_* time_copy = nullptr;       // the k-zeno copy T of the time variable
    const Term_* bound_var = nullptr;       // the k-zeno bound variable B, or null
    const Term_* bound = nullptr;           // the k-zeno bound of the property
    const Term_* step_var = nullptr;        // marks a counted k-zeno step
    const Term_* reset_condition = nullptr; // the time-set variable, or the frozen condition
    bool initialized = false;
  };

  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  using PredicateMap = hsh::HashMap<const Term_*, TermSet>;

  explicit ModelManager(TermManager* tm);
  ~ModelManager();
  ModelManager(const ModelManager&) = delete;
  ModelManager& operator=(const ModelManager&) = delete;

  // ---- access -------------------------------------------------------------

  TermManager* get_term_manager() const { return tm_; }
  const Term_* get_init() const { return init_; }
  const Term_* get_trans() const { return trans_; }
  bool is_functional() const { return functional_; }
  const std::vector<const Term_*>& statevars() const { return statevars_; }
  const std::vector<const Term_*>& nextstatevars() const { return nextstatevars_; }
  const std::vector<const Term_*>& inputs() const { return inputs_; }
  const std::vector<Property>& properties() const { return properties_; }
  std::vector<Property>& properties() { return properties_; }
  const std::vector<const Term_*>& parameters() const { return parameters_; }
  const std::vector<const Term_*>& predicates() const { return predicates_; }
  const Term_* get_kzeno_time_var() const { return kzeno_time_var_; }
  const PredicateMap& get_diverging_var_predicates() const { return diverging_preds_; }
  const Term_* get_step_constraint(int step) const;
  // Every step given a constraint, with its term (null once consumed).
  const hsh::HashMap<int, const Term_*>& get_step_constraints() const { return step_constraints_; }
  int get_largest_step() const { return largest_step_; }
  // Both follow the variables and constraints added after init.
  bool is_boolean_only() const { return bool_only_; }
  unsigned get_features() const { return features_; }
  const Term_* get_reset_var() const { return reset_var_; }
  PropertyWitnessBuilder* get_witness_builders() const { return builders_; }

  bool is_statevar(const Term_* t) const { return statevar_set_.count(t) != 0; }
  bool is_inputvar(const Term_* t) const { return input_set_.count(t) != 0; }
  bool is_nextstatevar(const Term_* t) const { return cur_map_.count(t) != 0; }
  // The next-state copy of a state variable, or null.
  const Term_* next_var(const Term_* v) const;
  // The state variable of a next-state copy, or null.
  const Term_* cur_var(const Term_* v) const;
  // t with every state variable replaced by its next-state copy; cached per
  // term until the state variables change.
  const Term_* next(const Term_* t);
  // t with every next-state copy replaced by its state variable; cached alike.
  const Term_* cur(const Term_* t);
  // Whether the name is a model variable (state, next or input) or a function.
  bool has_var(const std::string& name);
  bool has_var(const Term_* t) const;
  // The premise that weakens every property, else the reset variable.
  const Term_* get_property_premise() const;
  // A copy of record i; a cleared record past the end.
  KLiveData get_klive_data(std::size_t i) const;
  std::string stats_str() const;

  // ---- building -------------------------------------------------------------

  void init(const TransitionSystem& ts);
  const Term_* new_state_var(const Type* type, std::string name);
  // The Boolean state variable ".{name}".
  const Term_* new_state_var(const std::string& name);
  // The state variable prefix + t's name, of t's type.
  const Term_* new_state_var(const std::string& prefix, const Term_* t);
  void add_state_var(const Term_* v, const Term_* n);
  // An unregistered constant of that name and type; throws when the name is a
  // model variable.
  const Term_* aux_var(const std::string& name, const Type* type);
  const Term_* aux_var(const std::string& prefix, const Term_* t);
  void add_input_var(const Term_* v);
  void add_property(const Property& p);
  void add_init_constraint(const Term_* f);
  void add_trans_constraint(const Term_* f);
  void add_step_constraint(const Term_* f, int step);
  // Marks the constraint of the step as consumed by a prover (its entry
  // stays, with a null term).
  void consume_step_constraint(int step);
  void set_kzeno_time_var(const Term_* v);
  void set_kzeno_bound(std::size_t i, const Term_* bound);
  // Throws unless every variable of f is a model variable of an allowed kind.
  void check_good(const Term_* f, bool allow_state_vars, bool allow_inputs, bool allow_nexts);

  // ---- queries ------------------------------------------------------------------

  bool is_state_predicate(const Term_* t, bool allow_inputs);
  bool is_input_predicate(const Term_* t);
  unsigned extract_features(const Term_* t);
  void get_init_uninterpreted_functions(std::vector<const Term_*>& out);
  void get_trans_uninterpreted_functions(std::vector<const Term_*>& out, bool with_properties);
  bool is_transcendental(const Symbol* s) const;
  const Symbol* get_sin_symbol() const;
  const Symbol* get_exp_symbol() const;
  const Symbol* get_ln_symbol() const;
  const Symbol* get_pi_symbol() const;
  const Symbol* get_cos_symbol();
  const Symbol* get_tan_symbol();

  // ---- rewrites for the provers ---------------------------------------------------

  void add_initial_reset();
  void make_simple_property(std::size_t i);
  void make_functional();
  void remove_ites();
  void setup_klive(std::size_t i, bool use_kzeno, bool fixed_bound);

  // ---- witnesses and output --------------------------------------------------------

  // Takes ownership; at_front puts it first in the chain, else last.
  void add_witness_builder(PropertyWitnessBuilder* b, bool at_front);
  // Stores the verdict; the witness and loop index given are rewritten back
  // through the builder chain first (and left so).
  void set_witness(std::size_t index, Verdict status, Witness& witness, int& loop);
  // Writes the model as annotated SMT-LIB 2 ("-": standard output); false when
  // the file does not open.
  bool dump_smt2(const std::string& filename);

private:
  friend class ModelTransformations;

  // x ≡ x' over the parameters: true ∧ (p1 ≡ p1') ∧ ...
  const Term_* frozen_parameters();
  // A fresh Boolean state variable from a unique symbol name based on base.
  const Term_* fresh_bool_state_var(const std::string& base);
  // Registers a pair without the clash test.
  void register_pair(const Term_* v, const Term_* n);
  // Clears bool_only_ for a variable that is not Boolean.
  void note_var_type(const Term_* v);
  // Answers of the walk of is_state_predicate / is_input_predicate.
  bool vars_within(const Term_* t, bool states, bool inputs);

  TermManager* tm_;
  const Term_* init_ = nullptr;
  const Term_* trans_ = nullptr;
  bool functional_ = false;
  PropertyWitnessBuilder* builders_ = nullptr;
  std::vector<const Term_*> statevars_;
  std::vector<const Term_*> nextstatevars_;
  std::vector<const Term_*> inputs_;
  TermSet statevar_set_;
  TermSet input_set_;
  TermSet nextvar_set_;
  TermMap next_map_;
  TermMap cur_map_;
  TermMap next_cache_; // answers of next
  TermMap cur_cache_;  // answers of cur
  std::vector<Property> properties_;
  bool bool_only_ = true;
  unsigned features_ = 1;
  // Answers of is_state_predicate, apart for each allow_inputs setting.
  hsh::HashMap<const Term_*, bool> state_pred_cache_[2];
  std::uint64_t name_counter_ = 1;
  const Term_* reset_var_ = nullptr;
  const Term_* prop_premise_ = nullptr;
  std::vector<const Term_*> parameters_;
  std::vector<const Term_*> predicates_;
  const Term_* kzeno_time_var_ = nullptr;
  std::vector<KLiveData> klive_;
  PredicateMap diverging_preds_;
  hsh::HashMap<int, const Term_*> step_constraints_;
  int largest_step_ = 0;
  mutable std::vector<bool> marks_; // visit marks of the model's walks, clear between walks
};

} // namespace qrx::ic3
