// The AIG transition system that every engine of the library verifies.
//
//   tenic3::Options opts;
//   tenic3::Model m(&opts);
//   if (!m.init_from_aiger("design.aig")) ...;      // or init_from_aiger(aiger*)
//   unsigned long bad = m.aig_mgr->aig_not(m.prop_formula(0));
//   unsigned long i = m.init_relation(), t = m.trans_relation();
//
// A model holds inputs, latches (with initial values and next-state
// functions), one invariant constraint and a list of properties, all as
// literals of the one AigManager it owns. Every latch has a next-state
// variable, an ordinary variable that is neither input nor latch. Fresh
// variables are taken from next_var_index (take the index, then increment).
// A model is filled once (import, copy_to, transfer_to) and then only grows.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct aiger;

namespace tenic3 {

class AigManager;
class Logger;
class Options;

// One property of a model. For SAFETY the formula holds in every reachable
// state; for LIVENESS it is the negation of the accepting signal, which a
// counterexample path makes true infinitely often.
class Property {
public:
  enum kind : int32_t { SAFETY = 0, LIVENESS = 1 };
  typedef std::vector<std::vector<unsigned long>> Witness;
  // (condition, monitor latch); the monitor is 0 for a single condition.
  typedef std::vector<std::pair<unsigned long, unsigned long>> Fairness;

  unsigned long formula;
  enum kind kind;
  std::unique_ptr<Witness> witness;   // null until set_witness
  std::unique_ptr<Fairness> fairness; // null unless set_fairness

  Property(unsigned long formula, enum kind k) : formula(formula), kind(k) {}
  Property(const Property& other);
  Property& operator=(const Property& other);
  Property(Property&&) noexcept = default;
  Property& operator=(Property&&) noexcept = default;
  ~Property() = default;

  // Create the list when absent, then replace its contents with a copy.
  void set_witness(const Witness& w);
  void set_fairness(const Fairness& f);
};

class Model {
public:
  // Owned manager of every literal of the model; null only after transfer_to.
  AigManager* aig_mgr;
  // The next free variable index of the manager.
  int32_t next_var_index;

  explicit Model(const Options* options);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  const Options* options() const { return options_; }
  const std::vector<unsigned long>& inputs() const { return inputs_; }
  const std::vector<unsigned long>& statevars() const { return statevars_; }
  const std::vector<Property>& properties() const { return properties_; }
  std::vector<Property>& properties() { return properties_; }
  unsigned long constraint() const { return constraint_; }

  bool is_statevar(unsigned long v) const { return next_.count(v) != 0; }
  bool is_inputvar(unsigned long v) const { return input_set_.count(v) != 0; }
  bool is_nextstatevar(unsigned long v) const { return cur_.count(v) != 0; }
  // Next-state variable of a latch, latch of a next-state variable; 0 if none.
  unsigned long next(unsigned long latch) const;
  unsigned long cur(unsigned long nextvar) const;
  // Initial value and next-state function of a latch; 0 for no latch.
  unsigned long init_value(unsigned long latch) const;
  unsigned long next_value(unsigned long latch) const;
  // latch <-> initial value; 0 for a literal that is no latch.
  unsigned long init_formula(unsigned long latch);

  // Registers a latch (and its next-state variable) on first call; a later
  // call for the same latch only replaces its initial value and function.
  void add_aiger_latch(unsigned long v, unsigned long init, unsigned long next);
  void add_aiger_input(unsigned long v);
  void add_aiger_property(unsigned long formula, enum Property::kind k);
  unsigned long add_aiger_constraint(unsigned long c);
  void set_aiger_constraint(unsigned long c) { constraint_ = c; }

  // constraint /\ every latch equal to its initial value.
  unsigned long init_relation() const;
  // constraint /\ every next-state variable equal to its function.
  unsigned long trans_relation() const;
  // constraint -> formula of property i.
  unsigned long prop_formula(int i) const;

  // Combines the first members of F into one accepting signal, adding
  // monitor latches (stored as second members) in the given encoding.
  unsigned long multi_fairness_degeneralisation(Property::Fairness& F, int mode);

  // Rebuilds this model in dst over a fresh manager (inputs and latches keep
  // their indices; witnesses are not copied).
  void copy_to(Model& dst) const;
  // Moves the contents, manager included, into dst; this model may then only
  // be destroyed or overwritten.
  void transfer_to(Model& dst);

  // The dumps go to the logger of the model's options.
  void debug_dump(bool brief);

  // Fills an empty model from a record the AIGER library accepted.
  bool init_from_aiger(aiger* aig);
  // Reads the file with the AIGER library; false when it reports an error.
  bool init_from_aiger(const std::string& filename);
  // Writes the model as ASCII AIGER, node ids as variable numbers.
  void to_aiger(std::ostream& out) const;
  void debug_dump_aiger() const;

private:
  const Logger& logger() const;

  struct LatchDef {
    unsigned long init;
    unsigned long next;
  };

  const Options* options_;
  std::vector<unsigned long> inputs_;
  std::vector<unsigned long> statevars_;
  std::vector<Property> properties_;
  std::unordered_map<unsigned long, LatchDef> latches_;
  std::unordered_map<unsigned long, unsigned long> next_;
  std::unordered_map<unsigned long, unsigned long> cur_;
  std::unordered_set<unsigned long> input_set_;
  unsigned long constraint_;

  void clear_tables();
  unsigned long fresh_var();
  unsigned long aig_or(unsigned long a, unsigned long b) const;
  unsigned long aig_ite(unsigned long c, unsigned long a, unsigned long b) const;
  unsigned long aig_iff(unsigned long a, unsigned long b) const;
};

} // namespace tenic3
