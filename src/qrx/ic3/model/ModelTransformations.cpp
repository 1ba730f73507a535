// The rewrites that put a model into the shapes some provers need, the
// witness builders that map their witnesses back, and the conversion of a
// model into a plain transition system.
#include "qrx/ic3/model/ModelManager.h"

#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/TermNormalizer.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace qrx::ic3 {

namespace {

// Rebuilds the init, trans and property terms of a model for provers that want a reset state, a
// property that is one variable, a functional transition, encoded ites or a k-liveness counter,
// and copies a model into a TransitionSystem. Rewrites whose effect must be undone in witnesses
// register a builder that remembers the terms involved; the chain later changes each witness in
// place. The rewrites share reset_var_, prop_premise_ and functional_, which decide whether a
// later one runs, returns or throws. So make_functional throws once add_initial_reset has added
// its variable, while in the opposite order add_initial_reset returns at once.
bool by_id(const Term_* a, const Term_* b) {
  return a->get_id() < b->get_id();
}

// Drops the literals over term from every element of a witness. A
// counterexample first loses its first step (the added initial state); an
// invariant loses every clause with the negative literal of term, which
// holds in every state of the model before the rewrite. When anything but
// literals went, the empty elements go too and the loop index moves back.
void drop_initial_state(const Term_* term, const Property* prop, Witness& witness, int& loop) {
  bool changed = false;
  if (prop->prop_status == Verdict::VIOLATED && !witness.empty()) {
    // Only emptied here; the erase below takes the step out together with the other empty
    // elements.
    witness.front().clear();
    changed = true;
  }
  for (std::vector<TheoryLit>& element : witness) {
    bool negative = false;
    std::vector<TheoryLit> kept;
    for (TheoryLit l : element) {
      if (l.atom() != term)
        kept.push_back(l);
      else if (l.negated())
        negative = true;
    }
    if (prop->prop_status == Verdict::HOLDS && negative) {
      kept.clear();
      changed = true;
    }
    element = std::move(kept);
  }
  if (!changed) return;
  witness.erase(std::remove_if(witness.begin(), witness.end(),
                               [](const std::vector<TheoryLit>& e) { return e.empty(); }),
                witness.end());
  // A loop back to step 3 becomes one to step 2, as the added first state is gone; a negative
  // index stays as it is.
  if (loop >= 0) --loop;
}

// Elements that lose their last literal stay in the witness as empty ones, so step positions and
// the loop index keep their meaning.
void drop_literals_over(const Term_* term, Witness& witness) {
  for (std::vector<TheoryLit>& element : witness)
    element.erase(std::remove_if(element.begin(), element.end(),
                                 [term](TheoryLit l) { return l.atom() == term; }),
                  element.end());
}

class InitialResetWitnessBuilder : public PropertyWitnessBuilder {
public:
  explicit InitialResetWitnessBuilder(const Term_* reset) : reset_(reset) {}
  bool build(ModelManager*, Property* prop, Witness& witness, int& loop) override {
    drop_initial_state(reset_, prop, witness, loop);
    return true;
  }

private:
  const Term_* reset_;
};

// Undoes make_simple_property. A counterexample can simply lose the literals over the variable,
// but an invariant needs the property put in its place with the same sign, because dropping a
// literal would strengthen the clause.
class SimplePropertyWitnessBuilder : public PropertyWitnessBuilder {
public:
  SimplePropertyWitnessBuilder(const Term_* var, const Term_* prop) : var_(var), prop_(prop) {}
  bool build(ModelManager*, Property* prop, Witness& witness, int&) override {
    if (prop->prop_status != Verdict::HOLDS) {
      drop_literals_over(var_, witness);
      return true;
    }
    for (std::vector<TheoryLit>& clause : witness)
      for (TheoryLit& l : clause)
        if (l.atom() == var_) l = TheoryLit(prop_, l.negated());
    return true;
  }

private:
  const Term_* var_;  // the state variable that stands for the property
  const Term_* prop_; // the property before the rewrite
};

class FunctionalWitnessBuilder : public PropertyWitnessBuilder {
public:
  FunctionalWitnessBuilder(const Term_* valid, const Term_* premise, const Term_* reset)
      : valid_(valid), premise_(premise), reset_(reset) {}
  bool build(ModelManager* model, Property* prop, Witness& witness, int& loop) override {
    // Provers state the valid variable itself in their cubes and clauses: as
    // the premise with the opposite sign it goes like the premise, so that
    // the witness speaks only of the model's own variables.
    for (std::vector<TheoryLit>& element : witness)
      for (TheoryLit& l : element)
        if (l.atom() == valid_) l = TheoryLit(premise_, !l.negated());
    // Must run before drop_initial_state, which still needs the premise literals that this step
    // leaves in the clauses.
    if (prop->prop_status == Verdict::HOLDS) fix_valid_states(model, witness);
    // For an invariant, the clause (not valid or a) has become (premise or a) and is cut to (a),
    // while (valid or a) holds a negative premise literal and goes as a whole.
    drop_initial_state(premise_, prop, witness, loop);
    if (prop->prop_status == Verdict::VIOLATED) drop_literals_over(reset_, witness);
    return true;
  }

private:
  // Atoms of an invariant may hold the two variables inside (the
  // predicates of an abstraction are formulas of the rewritten model): the
  // invariant speaks of the valid states, which are past the reset, so
  // such an atom is read with valid true and reset false. A literal that
  // becomes true satisfies its clause, one that becomes false leaves it.
  void fix_valid_states(ModelManager* model, Witness& witness) const {
    TermManager* tm = model->get_term_manager();
    TermManager::TermMap map;
    map[valid_] = tm->get_true_term();
    map[reset_] = tm->get_false_term();
    std::vector<bool> marks;
    std::vector<std::vector<TheoryLit>> kept;
    for (std::vector<TheoryLit>& clause : witness) {
      std::vector<TheoryLit> lits;
      bool satisfied = false;
      for (TheoryLit l : clause) {
        if (l.atom() == premise_ || l.atom() == reset_) {
          lits.push_back(l);
          continue;
        }
        // The map and marks are shared by all clauses, since the same two replacements apply to
        // each of them.
        const Term_* a = tm->substitute(l.atom(), map, marks, false);
        if (a == tm->get_true_term() || a == tm->get_false_term()) {
          // A negated literal whose atom becomes false satisfies the clause (false != true); a
          // negated one whose atom becomes true just drops out.
          satisfied = satisfied || (a == tm->get_true_term()) != l.negated();
          continue;
        }
        lits.emplace_back(a, l.negated());
      }
      if (!satisfied) kept.push_back(std::move(lits));
    }
    witness = std::move(kept);
  }

  const Term_* valid_;
  const Term_* premise_; // not valid
  const Term_* reset_;
};

// Undoes remove_ites by replacing each constant the encoder defined with the term it stands for.
// The encoder fills the stack through a pointer while it runs, so the builder has to exist before
// the encoder does.
class TermIteWitnessBuilder : public PropertyWitnessBuilder {
public:
  RewriteStack stack;

  bool build(ModelManager* model, Property*, Witness& witness, int&) override {
    TermManager* tm = model->get_term_manager();
    TermManager::TermMap map;
    for (const RewriteStep* step : stack) {
      std::vector<bool> marks;
      // The substitution works on a copy because it caches answers in its map; such an answer
      // could be out of date once the next definition is added.
      TermManager::TermMap seen = map;
      // Earlier definitions are expanded inside later ones: with d1 := t and then d2 := f(d1), the
      // map holds d2 -> f(t), so one substitution per literal is enough.
      map[step->get_definition()] = tm->substitute(step->get_term(), seen, marks, false);
    }
    if (map.empty()) return true;
    // One working map for every literal: what it caches holds for all of them.
    std::vector<bool> marks;
    for (std::vector<TheoryLit>& element : witness)
      for (TheoryLit& l : element)
        l = TheoryLit(tm->substitute(l.atom(), map, marks, false), l.negated());
    return true;
  }
};

} // namespace

// Without parameters the result is plain true, so callers can conjoin it unconditionally.
const Term_* ModelManager::frozen_parameters() {
  const Term_* frozen = tm_->get_true_term();
  for (const Term_* p : parameters_) {
    const Term_* pn = next(p);
    frozen = tm_->make_and(frozen, TermManager::type_of(p) == tm_->get_bool_type()
                                       ? tm_->make_iff(p, pn)
                                       : tm_->make_equal(p, pn));
  }
  return frozen;
}

const Term_* ModelManager::fresh_bool_state_var(const std::string& base) {
  const Type* b = tm_->get_bool_type();
  return new_state_var(b, tm_->make_unique_symbol(base, b)->get_name());
}

// Puts one extra state in front of every trace, in which only r is fixed. The first step then
// leads into a state of the old init, and all later steps follow the old trans.
void ModelManager::add_initial_reset() {
  if (reset_var_ != nullptr) return;
  const unsigned f = extract_features(init_);
  // No theory bit is set in either value, as the feature bits start at 0x2: a purely propositional
  // init needs no reset state.
  if (f == 0 || f == 1) return;
  const Term_* r = fresh_bool_state_var(".reset");
  // The added state satisfies r, so the weakened invariant cannot fail there.
  for (Property& p : properties_)
    if (p.prop_kind == Property::INVAR) p.term = tm_->make_or(r, p.term);
  // Taken before init_ is overwritten. The old init must hold after the reset step, hence over the
  // next-state copies.
  const Term_* old_init = next(init_);
  init_ = r;
  // With r true the step demands init' and unchanged parameters; with r false it demands the old
  // trans. Since r' is false in both cases, the reset state is never entered again.
  trans_ = tm_->make_and(
      tm_->make_not(next(r)),
      tm_->make_and(tm_->make_or(tm_->make_not(r), tm_->make_and(old_init, frozen_parameters())),
                    tm_->make_or(r, trans_)));
  functional_ = false;
  reset_var_ = r;
  add_witness_builder(new InitialResetWitnessBuilder(r), false);
}

void ModelManager::make_simple_property(std::size_t i) {
  Property& prop = properties_.at(i);
  const Term_* p = prop.term;
  const Term_* premise = get_property_premise();
  // Takes the weakening out again: with premise r, the property (r or q) is read as q, and only q
  // is tied to the new variable.
  if (premise != nullptr) p = tm_->substitute(p, {premise}, {tm_->get_false_term()});
  if (is_statevar(p)) return;
  const Term_* c = fresh_bool_state_var(".prop" + std::to_string(i));
  if (premise == nullptr) {
    properties_[i].term = c;
    // Needed because trans_ alone would not bind c in an initial state that has no successor. With
    // a premise the initial state already satisfies the premise, so the value of c does not matter
    // there.
    init_ = tm_->make_and(init_, tm_->make_iff(c, p));
  } else {
    properties_[i].term = tm_->make_or(premise, c);
  }
  trans_ =
      tm_->make_and(trans_, tm_->make_and(tm_->make_iff(c, p), tm_->make_iff(next(c), next(p))));
  // c' is now defined through p over next-state copies, which is no longer a function of the
  // current state and the inputs.
  functional_ = false;
  // First in the chain, so that c is turned back into p before the builders of earlier rewrites
  // see the witness.
  add_witness_builder(new SimplePropertyWitnessBuilder(c, p), true);
}

void ModelManager::make_functional() {
  if (functional_) return;
  if (reset_var_ != nullptr) {
    // A premise shows that this rewrite has already run, even if make_simple_property cleared
    // functional_ since; there is nothing left to do.
    if (prop_premise_ != nullptr) return;
    throw error("initial reset detected, can't make functional");
  }
  const Term_* e = tm_->get_true_term();
  const std::vector<const Term_*> vars = statevars_;
  for (const Term_* v : vars) {
    // Parameters get no input, as frozen_parameters() keeps their values in the new trans. The two
    // variables created after the loop get none either.
    if (std::find(parameters_.begin(), parameters_.end(), v) != parameters_.end()) continue;
    // The next value of v becomes a free input. Whether the chosen values form a legal step is no
    // longer required by trans_ but recorded in the valid variable.
    const Term_* u = aux_var(".input", v);
    inputs_.push_back(u);
    input_set_.insert(u);
    const Term_* vn = next(v);
    e = tm_->make_and(e, TermManager::type_of(v) == tm_->get_bool_type() ? tm_->make_iff(vn, u)
                                                                         : tm_->make_equal(vn, u));
  }
  std::sort(inputs_.begin(), inputs_.end(), by_id);
  const Term_* old_init = next(init_);
  const Term_* s = fresh_bool_state_var(".reset");
  const Term_* v = fresh_bool_state_var(".valid");
  init_ = tm_->make_and(s, tm_->make_not(v));
  // In the reset step s holds, so valid' equals the old init over the chosen next state.
  // Afterwards s is false and valid' equals (valid and trans): one illegal step makes valid false
  // for the rest of the trace.
  const Term_* valid_next =
      tm_->make_iff(next(v), tm_->make_and(tm_->make_or(tm_->make_not(s), old_init),
                                           tm_->make_or(s, tm_->make_and(v, trans_))));
  trans_ = tm_->make_and(tm_->make_and(tm_->make_and(tm_->make_not(next(s)), valid_next), e),
                         frozen_parameters());
  functional_ = true;
  features_ |= FEATURE_FUNCTIONAL;
  const Term_* not_valid = tm_->make_not(v);
  // Traces that broke the old init or trans have valid false and so cannot violate a property.
  for (Property& p : properties_)
    p.term = tm_->make_or(not_valid, p.term);
  reset_var_ = s;
  prop_premise_ = not_valid;
  add_witness_builder(new FunctionalWitnessBuilder(v, not_valid, s), true);
}

void ModelManager::remove_ites() {
  auto builder = std::make_unique<TermIteWitnessBuilder>();
  ConstraintEncoder::config cfg;
  cfg.interpolation_ite_elimination = true;
  cfg.div_by_zero_uf = true;
  cfg.fp_to_bv_overflow_uf = true;
  ConstraintEncoder enc(*tm_, cfg, &builder->stack);
  std::vector<const Term_*> side;
  init_ = enc.encode(init_, &side);
  for (Property& p : properties_)
    p.term = enc.encode(p.term, &side);
  trans_ = enc(trans_);
  // The encoded formulas stay in place, but no variable or builder is registered; the unique_ptr
  // frees the builder.
  if (enc.get_added_constants().empty()) return;

  std::vector<const Term_*> added(enc.get_added_constants().begin(),
                                  enc.get_added_constants().end());
  std::sort(added.begin(), added.end(), by_id);
  // The added constants become state variables, so that next() and the provers treat them like the
  // model's own.
  for (const Term_* e : added)
    register_pair(e, tm_->make_constant(tm_->make_symbol(e->get_symbol()->get_name() + ".next",
                                                         TermManager::type_of(e))));
  // Sorted as pairs: position i of both vectors stays one variable and its copy.
  std::vector<std::pair<const Term_*, const Term_*>> pairs;
  for (std::size_t i = 0; i < statevars_.size(); ++i)
    pairs.emplace_back(statevars_[i], nextstatevars_[i]);
  std::sort(pairs.begin(), pairs.end(),
            [](const auto& a, const auto& b) { return a.first->get_id() < b.first->get_id(); });
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    statevars_[i] = pairs[i].first;
    nextstatevars_[i] = pairs[i].second;
  }

  // Init and several properties can yield the same definition; sorting by identifier brings equal
  // terms together for unique.
  std::sort(side.begin(), side.end(), by_id);
  side.erase(std::unique(side.begin(), side.end()), side.end());
  const Term_* c = tm_->get_true_term();
  for (const Term_* d : side)
    c = tm_->make_and(c, d);
  init_ = tm_->make_and(init_, c);
  trans_ = tm_->make_and(trans_, c);
  // A last state without a successor is not bound by the definitions in trans_. There an added
  // constant could take a value its definition excludes, so a property counts only where c holds.
  const Term_* not_c = tm_->make_not(c);
  for (Property& p : properties_)
    p.term = tm_->make_or(not_c, p.term);
  add_witness_builder(builder.release(), true);
}

void ModelManager::setup_klive(std::size_t i, bool use_kzeno, bool fixed_bound) {
  if (i >= klive_.size()) throw error("invalid klive property index");
  if (use_kzeno && klive_[i].bound == nullptr) throw error("no kzeno bound for the property");
  if (klive_[i].initialized) throw error("klive data already initialized for property");
  if (use_kzeno && kzeno_time_var_ == nullptr) throw error("no kzeno time variable");
  const Term_* p = properties_.at(i).term;
  const std::string n = std::to_string(p->get_id());
  const Term_* not_p = tm_->make_not(p);
  const Term_* counted = not_p;
  // Work goes on in a copy that is stored at the end, so an exception on the way leaves the record
  // uninitialized.
  KLiveData data = klive_[i];

  if (use_kzeno) {
    const Term_* tv = kzeno_time_var_;
    const Term_* t = new_state_var(TermManager::type_of(tv), ".{kz-T}" + n);
    const Term_* tset = nullptr;
    const Term_* b = nullptr;
    if (!fixed_bound) {
      tset = new_state_var(tm_->get_bool_type(), ".{kz-T-set}" + n);
      b = new_state_var(TermManager::type_of(t), ".{kz-B}" + n);
    }
    std::vector<const Term_*> xs;
    collect_vars(*tm_, data.bound, xs, marks_, true);
    for (const Term_* x : xs) {
      if (!is_statevar(x)) throw error("non-state var found in kzeno bound");
      if (TermManager::type_of(x) == tm_->get_bool_type())
        throw error("Boolean var found in kzeno bound");
    }
    // sample says that the copies equal the current time and bound variables; frozen says that the
    // copies keep their values over a step.
    const Term_* sample = tm_->make_equal(tv, t);
    const Term_* frozen = tm_->make_equal(t, next(t));
    std::vector<const Term_*> cs;
    for (const Term_* x : xs) {
      const Term_* c =
          new_state_var(TermManager::type_of(x), ".{kz-" + x->get_symbol()->get_name() + "}" + n);
      cs.push_back(c);
      sample = tm_->make_and(sample, tm_->make_equal(x, c));
      frozen = tm_->make_and(frozen, tm_->make_equal(c, next(c)));
    }
    // The bound now reads the copies, so it keeps the value it had when they were last sampled.
    if (!xs.empty()) data.bound = tm_->substitute(data.bound, xs, cs);
    if (tset != nullptr) trans_ = tm_->make_and(trans_, tm_->make_or(tm_->make_not(tset), frozen));
    const Term_* limit = b != nullptr ? b : data.bound;
    // A step needs the property false and more time than the limit since the sample: with T = 3
    // and limit 2, the time must exceed 5.
    const Term_* step =
        tm_->make_and(not_p, tm_->make_not(tm_->make_leq(tv, tm_->make_plus(t, limit))));
    const Term_* sv = new_state_var("sv");
    init_ = tm_->make_and(init_, tm_->make_not(sv));
    // If sv' is false the copies stay frozen. If sv' is true, the current state must satisfy step
    // and the copies are sampled afresh in the next state. Since step does not force sv', the next
    // state may also leave it uncounted.
    trans_ = tm_->make_and(
        trans_,
        tm_->make_and(tm_->make_or(tm_->make_not(next(tm_->make_not(sv))), frozen),
                      tm_->make_or(tm_->make_not(next(sv)), tm_->make_and(step, next(sample)))));
    counted = sv;
    data.time_copy = t;
    data.bound_var = b;
    data.step_var = sv;
    data.reset_condition = tset != nullptr ? tset : frozen;
  }

  const Term_* k = new_state_var(tm_->get_real_type(), ".{kz-K}" + n);
  const Term_* zero = tm_->make_number(0);
  const Term_* one = tm_->make_number(1);
  init_ = tm_->make_and(init_, tm_->make_equal(k, zero));
  const Term_* kn = next(k);
  // K grows by one on leaving a counted state and is kept otherwise. Without k-zeno, property
  // values false, false, true, false give K = 0, 1, 2, 2 in those states and 3 after them.
  trans_ =
      tm_->make_and(trans_, tm_->make_and(tm_->make_or(tm_->make_not(counted),
                                                       tm_->make_equal(kn, tm_->make_plus(k, one))),
                                          tm_->make_or(counted, tm_->make_equal(kn, k))));
  data.counter = k;
  data.initialized = true;
  klive_[i] = data;
}

// Hands over normalized formulas, but neither verdicts, witnesses nor step constraints. Inputs are
// not passed on either; ModelManager::init finds them from the system.
TransitionSystem::TransitionSystem(ModelManager* m) : TransitionSystem(m->get_term_manager()) {
  TermNormalizer norm(*tm_);
  for (const Term_* v : m->statevars())
    add_state_var(v, m->next(v));
  set_init(norm(m->get_init()));
  set_trans(norm(m->get_trans()));
  for (const Property& p : m->properties())
    add_property(norm(p.term), p.prop_kind);
  for (const Term_* p : m->parameters())
    add_parameter(p);
  for (const Term_* p : m->predicates())
    add_predicate(p);
  set_kzeno_time_var(m->get_kzeno_time_var());
  for (std::size_t i = 0; i < m->properties().size(); ++i) {
    // Past the end this returns a cleared record, whose null bound skips the property, so no size
    // check is needed.
    const ModelManager::KLiveData d = m->get_klive_data(i);
    if (d.bound != nullptr) add_kzeno_bound(i, d.bound);
  }
  for (const auto& [v, preds] : m->get_diverging_var_predicates())
    for (const Term_* pred : preds)
      add_diverging_var_predicate(v, pred);
}

} // namespace qrx::ic3
