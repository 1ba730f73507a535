// The base of the abstraction refiners of the provers with implicit
// abstraction: the model's initial, transition and property formulas with
// the abstract transition formula, the store of predicates with the formula
// that links the abstract next state to the concrete one through them
// (p(X') equivalent to p(X^) for each p), the initial predicates (the atoms
// of the property and the initial formula, the model's predicates and those
// handed in), and the concrete counterexample of the last refinement.
//
//   qrx::ic3::SmtAbsRefiner* r = factory->new_absrefiner(&abstractor, &options);
//   r->abstract_bool_vars = options.ic3ipa.abstract_bool_vars;
//   r->initialize(prop);
//   for (const Term_* p : r->get_initial_predicates()) ...
//   if (r->refine(abstract_trace)) for (const Term_* p : r->get_new_predicates()) ...
//   else r->get_counterexample_trace(&trace);
//
// The refine of this class has no method and always fails with code -5.
#pragma once

#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Hashtable.h"

#include <vector>

namespace qrx::ic3 {

class SmtAbsRefiner {
public:
  using Cube = std::vector<TheoryLit>;
  using Trace = std::vector<Cube>;

  SmtAbsRefiner(SmtAbstractor* abstractor, OptionsManager* opts);
  virtual ~SmtAbsRefiner();
  SmtAbsRefiner(const SmtAbsRefiner&) = delete;
  SmtAbsRefiner& operator=(const SmtAbsRefiner&) = delete;

  // Takes the model's init and trans and the property; the predicate
  // constraint starts again from true, the predicates stay.
  virtual void initialize(const Term_* prop);
  // Computed at most once per (init, property); the vector of the last
  // computation or refinement.
  virtual const std::vector<const Term_*>& get_initial_predicates();
  // True: the trace was spurious and get_new_predicates holds the predicates
  // added; false: a real counterexample, read by get_counterexample_trace.
  virtual bool refine(const Trace& abstract_trace);
  // -1 with the concrete trace of the last real counterexample appended to
  // out; -2 (out untouched) when there is none.
  virtual int get_counterexample_trace(Trace* out);
  // Whether the trace is a concrete path from an initial state (a debugging
  // check over an IC3 solver of its own).
  virtual bool debug_check_concrete_bug(const Trace& trace);

  void set_init(const Term_* f);
  void set_trans(const Term_* f);
  void set_property(const Term_* f);
  const Term_* get_init() const { return init; }
  const Term_* get_trans() const { return trans; }
  // Appended to every later computation of the initial predicates.
  void add_initial_predicates(const std::vector<const Term_*>& preds);

  const std::vector<const Term_*>& get_new_predicates() const { return new_preds; }
  const std::vector<const Term_*>& get_all_predicates() const { return all_preds; }
  const Term_* get_pred_constraint() const { return pred_constraint; }
  void add_predicates(const std::vector<const Term_*>& preds);
  // Replaces the whole store.
  void set_predicates(const std::vector<const Term_*>& preds);
  // Stores and links every predicate of new_preds.
  void add_new_predicates();
  // Appends the model's predicates and the pending initial ones; true when
  // preds grew.
  bool read_initial_predicates(std::vector<const Term_*>& preds);

  // The number of distinct atoms of f (Boolean variables included, atoms
  // inside atoms not looked at).
  static unsigned count_atoms(ModelManager* model, const Term_* f);

  bool abstract_bool_vars = true; // Boolean variables count as atoms
  // Whether a refinement of a short trace tries the candidates relating two
  // or more state variables before the others (the search turns it off for
  // the rest of the run once a frame has had many queries).
  bool relations_first = true;
  // The refinements may keep what they unrolled for the next one (a
  // refiner that keeps nothing ignores it); the prover clears it for
  // liveness properties and recurrence queries.
  bool keep_path = true;

protected:
  // Adds the atoms of f to atoms.
  void collect_atoms(const Term_* f);
  // The atoms not known yet that speak of state variables alone, into
  // new_preds, by identifier. An atom over an input (a variable without a
  // next-state copy, such as an interpolant's name for a product of one
  // step) is no predicate: its next-state form would read the input of the
  // step before, and the abstraction would carry a step's input into the
  // next step.
  void take_new_atoms();
  ModelManager* model() const { return abstractor->get_model(); }

  SmtAbstractor* abstractor;                                      // not owned
  Unroller* unroller;                                             // owned
  OptionsManager* opts;                                           // not owned
  const Term_ *init = nullptr, *trans = nullptr, *prop = nullptr; // the model's, or set
  const Term_* abs_trans = nullptr;                               // the abstraction of trans
  const Term_* pred_constraint = nullptr;       // the links of the predicates since initialize
  std::vector<const Term_*> all_preds;          // in the order added
  std::vector<const Term_*> new_preds;          // of the last computation
  std::vector<const Term_*> pending_init_preds; // added to every initial computation
  hsh::HashSet<const Term_*> known_preds;       // all_preds as a set
  hsh::HashSet<const Term_*> atoms;             // scratch of collect_atoms
  Trace cex_trace;
  bool init_preds_valid = false;
};

} // namespace qrx::ic3
