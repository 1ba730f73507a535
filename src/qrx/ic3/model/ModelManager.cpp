// The model of the provers: access to state variables and their next-state
// copies, building from a transition system (with its checks and the inputs
// found), fresh state and auxiliary variables with names that never clash,
// constraints of the whole run and of single steps, queries of variables,
// predicates and theory features, and the chain of witness builders.
#include "qrx/ic3/model/ModelManager.h"

#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

// Inputs are gathered from a hash set, whose iteration order means nothing. Sorting by term id
// gives callers an order that does not depend on hashing.
bool by_id(const Term_* a, const Term_* b) {
  return a->get_id() < b->get_id();
}

} // namespace

ModelManager::ModelManager(TermManager* tm) : tm_(tm) {}

// The model owns every builder given to add_witness_builder. The link to the following builder has
// to be read before the delete, because it is stored in the builder itself.
ModelManager::~ModelManager() {
  while (builders_ != nullptr) {
    PropertyWitnessBuilder* b = builders_;
    builders_ = b->next;
    delete b;
  }
}

// ---- access -----------------------------------------------------------------

const Term_* ModelManager::get_step_constraint(int step) const {
  // Null has two sources here: the step never had a constraint, or consume_step_constraint has set
  // its entry to null. Callers cannot tell them apart.
  auto it = step_constraints_.find(step);
  return it == step_constraints_.end() ? nullptr : it->second;
}

const Term_* ModelManager::next_var(const Term_* v) const {
  auto it = next_map_.find(v);
  return it == next_map_.end() ? nullptr : it->second;
}

const Term_* ModelManager::cur_var(const Term_* v) const {
  auto it = cur_map_.find(v);
  return it == cur_map_.end() ? nullptr : it->second;
}

// A state variable is answered straight from the map; other terms are rewritten by substitution
// and remembered. With x paired to x.next and an input i, x + i becomes x.next + i, since inputs
// are not in statevars_. The cached results hold only for the current set of pairs, which is why
// init and register_pair empty the cache.
const Term_* ModelManager::next(const Term_* t) {
  if (const Term_* n = next_var(t)) return n;
  auto it = next_cache_.find(t);
  if (it != next_cache_.end()) return it->second;
  const Term_* n = tm_->substitute(t, statevars_, nextstatevars_);
  next_cache_[t] = n;
  return n;
}

// The mirror image of next(), with the two vectors swapped: x.next + i goes back to x + i. It has
// its own cache, emptied at the same places.
const Term_* ModelManager::cur(const Term_* t) {
  if (const Term_* c = cur_var(t)) return c;
  auto it = cur_cache_.find(t);
  if (it != cur_cache_.end()) return it->second;
  const Term_* c = tm_->substitute(t, nextstatevars_, statevars_);
  cur_cache_[t] = c;
  return c;
}

bool ModelManager::has_var(const std::string& name) {
  const Symbol* s = tm_->get_signature()->get_symbol(name.c_str());
  if (s == nullptr) return false;
  // A function symbol counts as taken as soon as the signature knows it, even if no formula of the
  // model uses it. A constant counts only when it is a state, next-state or input variable here.
  if (s->get_arity() > 0) return true;
  return has_var(tm_->make_constant(s));
}

bool ModelManager::has_var(const Term_* t) const {
  return statevar_set_.count(t) != 0 || nextvar_set_.count(t) != 0 || input_set_.count(t) != 0;
}

// An explicit premise wins over the reset variable. With neither, the result is null and
// add_property leaves the property as given.
const Term_* ModelManager::get_property_premise() const {
  return prop_premise_ != nullptr ? prop_premise_ : reset_var_;
}

ModelManager::KLiveData ModelManager::get_klive_data(std::size_t i) const {
  // Properties added after init have no record, so an index valid for properties_ can lie past the
  // end of klive_. Such an index gets a default record.
  return i < klive_.size() ? klive_[i] : KLiveData();
}

std::string ModelManager::stats_str() const {
  std::string s = "statevars = " + std::to_string(statevars_.size()) + "\n";
  s += "inputs = " + std::to_string(inputs_.size()) + "\n";
  s += "theories = ";
  if (bool_only_) {
    s += "bool";
  } else {
    // FEATURE_INT and FEATURE_RAT have no word in this table: integer and real arithmetic both
    // show up as "la".
    static const std::pair<unsigned, const char*> words[] = {
        {FEATURE_UF, "uf "},   {FEATURE_LA, "la "}, {FEATURE_BV, "bv "},    {FEATURE_FP, "fp "},
        {FEATURE_ARR, "arr "}, {FEATURE_NA, "na "}, {FEATURE_TRAN, "tran "}};
    for (const auto& [bit, word] : words)
      if ((features_ & bit) != 0) s += word;
  }
  s += "\n";
  std::uint64_t size = 0;
  if (trans_ != nullptr) {
    TermWalk walk(marks_);
    walk.run(
        trans_, [](const Term_*) { return true; }, [&](const Term_*) { ++size; });
  }
  s += "trans size = " + std::to_string(size);
  return s;
}

// ---- building -------------------------------------------------------------------

void ModelManager::init(const TransitionSystem& ts) {
  // Starts true and is only ever lowered, by the loop over the variables below and later by
  // note_var_type.
  bool_only_ = true;
  functional_ = false;
  properties_ = ts.get_properties();
  init_ = ts.get_init();
  trans_ = ts.get_trans();
  klive_.resize(properties_.size());

  std::vector<const Term_*> vars;
  collect_vars(*tm_, {init_, trans_}, vars);

  statevar_set_.clear();
  nextvar_set_.clear();
  input_set_.clear();
  // Both sets must be filled before the next loop, which takes whatever is in neither of them to
  // be an input.
  for (const auto& [v, n] : ts.get_statevars()) {
    statevar_set_.insert(v);
    nextvar_set_.insert(n);
  }
  for (const Term_* v : vars) {
    if (bool_only_ && TermManager::type_of(v) != tm_->get_bool_type()) bool_only_ = false;
    if (statevar_set_.count(v) == 0 && nextvar_set_.count(v) == 0) input_set_.insert(v);
  }

  std::vector<const Term_*> roots{ts.get_init()};
  for (const Property& p : ts.get_properties())
    roots.push_back(p.term);
  std::vector<const Term_*> checked;
  collect_vars(*tm_, roots, checked);
  // An undeclared variable of init was classed as an input above, so it is reported by the first
  // test. One that occurs in a property but in neither init nor trans was never classed and
  // reaches the last test.
  for (const Term_* v : checked) {
    if (input_set_.count(v) != 0)
      throw Exception("init and properties can't contain inputs: ") << v;
    if (nextvar_set_.count(v) != 0) throw error("init and properties can't contain nexts");
    if (statevar_set_.count(v) == 0) throw error("unknown variable in init or properties");
  }

  statevars_.clear();
  nextstatevars_.clear();
  inputs_.clear();
  next_map_.clear();
  cur_map_.clear();
  next_cache_.clear();
  cur_cache_.clear();
  for (const Term_* v : input_set_)
    inputs_.push_back(v);
  std::sort(inputs_.begin(), inputs_.end(), by_id);
  // Position i of statevars_ and position i of nextstatevars_ form a pair. The substitutions in
  // next() and cur() rely on this, so the two vectors must grow together.
  for (const auto& [v, n] : ts.get_statevars()) {
    statevars_.push_back(v);
    nextstatevars_.push_back(n);
    next_map_[v] = n;
    cur_map_[n] = v;
  }

  features_ = extract_features(init_) | extract_features(trans_);
  for (const Property& p : properties_)
    features_ |= extract_features(p.term);

  parameters_ = ts.get_parameters();
  predicates_ = ts.get_predicates();
  kzeno_time_var_ = ts.get_kzeno_time_var();
  // Bounds are read only when there is a time variable. set_kzeno_bound checks the index against
  // properties_ and klive_, so both must already have been set up.
  if (kzeno_time_var_ != nullptr)
    for (const auto& [i, bound] : ts.get_kzeno_bounds())
      set_kzeno_bound(i, bound);
  diverging_preds_ = ts.get_diverging_var_predicates();
}

// The counter is shared by all names and never restarts here. Each try replaces the text from base
// on, so suffixes do not pile up: with the counter at 4 and "p" taken, the tries are "p5", then
// "p6", not "p56".
const Term_* ModelManager::new_state_var(const Type* type, std::string name) {
  const std::size_t base = name.size();
  while (has_var(name)) {
    ++name_counter_;
    name.replace(base, std::string::npos, std::to_string(name_counter_));
  }
  const Term_* v = tm_->make_constant(tm_->make_symbol(name, type));
  // The next-state name is built from the requested name, without the number the variable itself
  // may have received. If "p" became "p5", the first try is "p.next", and if that is taken,
  // "p.next6".
  name.replace(base, std::string::npos, ".next");
  const std::size_t next_base = name.size();
  while (has_var(name)) {
    ++name_counter_;
    name.replace(next_base, std::string::npos, std::to_string(name_counter_));
  }
  const Term_* n = tm_->make_constant(tm_->make_symbol(name, type));
  add_state_var(v, n);
  return v;
}

const Term_* ModelManager::new_state_var(const std::string& name) {
  return new_state_var(tm_->get_bool_type(), ".{" + name + "}");
}

const Term_* ModelManager::new_state_var(const std::string& prefix, const Term_* t) {
  return new_state_var(TermManager::type_of(t), prefix + t->get_symbol()->get_name());
}

void ModelManager::add_state_var(const Term_* v, const Term_* n) {
  // Both variables are tested before anything is registered, so a throw leaves the model
  // unchanged.
  if (has_var(v) || has_var(n)) throw Exception("variable already in the model");
  register_pair(v, n);
}

void ModelManager::register_pair(const Term_* v, const Term_* n) {
  note_var_type(v);
  statevar_set_.insert(v);
  nextvar_set_.insert(n);
  statevars_.push_back(v);
  nextstatevars_.push_back(n);
  next_map_[v] = n;
  cur_map_[n] = v;
  // A term cached before may mention the new pair.
  next_cache_.clear();
  cur_cache_.clear();
}

// The new constant is not entered in the variable sets. has_var therefore stays false for it, and
// check_good rejects a formula that mentions it as having an unknown variable.
const Term_* ModelManager::aux_var(const std::string& name, const Type* type) {
  if (has_var(name)) throw Exception("aux var clashing with model var");
  return tm_->make_constant(tm_->make_symbol(name, type));
}

const Term_* ModelManager::aux_var(const std::string& prefix, const Term_* t) {
  return aux_var(prefix + t->get_symbol()->get_name(), TermManager::type_of(t));
}

void ModelManager::note_var_type(const Term_* v) {
  if (TermManager::type_of(v) != tm_->get_bool_type()) bool_only_ = false;
}

void ModelManager::add_input_var(const Term_* v) {
  note_var_type(v);
  // The set absorbs a repeated variable but the vector does not, so v must not be an input
  // already. Inputs added here follow the sorted ones from init in the order of the calls.
  input_set_.insert(v);
  inputs_.push_back(v);
}

void ModelManager::add_property(const Property& p) {
  // The check comes first so that a rejected property changes nothing.
  check_good(p.term, true, false, false);
  features_ |= extract_features(p.term);
  const Term_* t = p.term;
  // The property is weakened by the premise: with reset variable r and no explicit premise, p is
  // stored as r or p, which holds trivially in states where r is true.
  if (const Term_* premise = get_property_premise()) t = tm_->make_or(premise, t);
  properties_.emplace_back(t, p.prop_kind);
}

void ModelManager::add_init_constraint(const Term_* f) {
  check_good(f, true, false, false);
  features_ |= extract_features(f);
  // With a reset variable r, the constraint moves into the transition relation and init_ stays as
  // it is. For f being x = 0, trans_ gains (not r) or x.next = 0: a step taken from a state where
  // r holds must land in a state satisfying f.
  if (reset_var_ == nullptr)
    init_ = tm_->make_and(init_, f);
  else
    trans_ = tm_->make_and(trans_, tm_->make_or(tm_->make_not(reset_var_), next(f)));
}

void ModelManager::add_trans_constraint(const Term_* f) {
  check_good(f, true, true, true);
  features_ |= extract_features(f);
  // Steps leaving a state where the reset variable holds are exempt, so x.next = x + 1 is added as
  // r or x.next = x + 1.
  if (reset_var_ != nullptr) f = tm_->make_or(reset_var_, f);
  trans_ = tm_->make_and(trans_, f);
}

void ModelManager::add_step_constraint(const Term_* f, int step) {
  check_good(f, true, false, false);
  features_ |= extract_features(f);
  // A second constraint for the same step replaces the first instead of being conjoined with it.
  // largest_step_ never goes down here.
  step_constraints_[step] = f;
  largest_step_ = std::max(largest_step_, step);
}

void ModelManager::consume_step_constraint(int step) {
  auto it = step_constraints_.find(step);
  // The entry stays in the map with a null term, and largest_step_ keeps its value.
  if (it != step_constraints_.end()) it->second = nullptr;
}

void ModelManager::set_kzeno_time_var(const Term_* v) {
  if (!is_statevar(v)) throw error("time var should be a state variable");
  kzeno_time_var_ = v;
}

void ModelManager::set_kzeno_bound(std::size_t i, const Term_* bound) {
  // A property added after init has no k-liveness record: its index is as bad
  // as one past the properties.
  if (i >= properties_.size() || i >= klive_.size() ||
      properties_[i].prop_kind != Property::LIVENESS)
    throw error("bad property index");
  // Once a record is marked initialized its bound is frozen, so bounds have to be set before that.
  if (klive_[i].initialized) throw error("property already initialized, can't set kzeno bound");
  klive_[i].bound = bound;
}

// Sorts the variables of f into kinds first and throws afterwards. An unknown variable is
// therefore reported ahead of a forbidden kind. The adders call this before changing the model.
void ModelManager::check_good(const Term_* f, bool allow_state_vars, bool allow_inputs,
                              bool allow_nexts) {
  std::vector<const Term_*> vars;
  collect_vars(*tm_, f, vars, marks_, true);
  bool inputs = false, states = false, nexts = false;
  for (const Term_* v : vars) {
    if (is_nextstatevar(v))
      nexts = true;
    else if (is_inputvar(v))
      inputs = true;
    else if (is_statevar(v))
      states = true;
    else
      throw error("unknown variable ") << v << " in formula";
  }
  if (inputs && !allow_inputs) throw error("formula can't contain inputs");
  if (states && !allow_state_vars) throw error("formula can't contain state vars");
  if (nexts && !allow_nexts) throw error("formula can't contain nexts");
}

// ---- queries ------------------------------------------------------------------------

bool ModelManager::vars_within(const Term_* t, bool states, bool inputs) {
  // Once a variable outside the permitted kinds is found, ok turns false and the walk stops
  // descending. Next-state variables are in neither kind, so x.next > 0 fails under either flag.
  bool ok = true;
  TermWalk walk(marks_);
  walk.run(
      t, [&](const Term_*) { return ok; },
      [&](const Term_* u) {
        if (!ok || !tm_->is_constant(u->get_symbol())) return;
        if ((states && is_statevar(u)) || (inputs && is_inputvar(u))) return;
        ok = false;
      });
  return ok;
}

bool ModelManager::is_state_predicate(const Term_* t, bool allow_inputs) {
  // One cache for each value of allow_inputs, because the answers differ: x < i, with i an input,
  // is a state predicate only when inputs are allowed.
  auto& cache = state_pred_cache_[allow_inputs ? 1 : 0];
  auto it = cache.find(t);
  if (it != cache.end()) return it->second;
  const bool answer = vars_within(t, true, allow_inputs);
  cache[t] = answer;
  return answer;
}

bool ModelManager::is_input_predicate(const Term_* t) {
  return is_inputvar(t) || vars_within(t, false, true);
}

unsigned ModelManager::extract_features(const Term_* t) {
  unsigned features = 0;
  TermWalk walk(marks_);
  walk.run(
      t, [](const Term_*) { return true; },
      [&](const Term_* s) {
        const Symbol* sym = s->get_symbol();
        const Type* type = sym->get_output_type();
        const SymbolTag::tag tag = tm_->get_tag(sym);
        if (tm_->is_bv_type(type)) {
          features |= FEATURE_BV;
        } else if (tm_->is_array_type(type)) {
          features |= FEATURE_ARR;
        } else if (type == tm_->get_int_type()) {
          // Every integer term but a number: a model without integer
          // variables may still compare integers (an if-then-else over
          // numbers, as a range variable's bits make), and its atoms are
          // then the arithmetic's, not free Booleans.
          if (!tm_->is_number(sym)) features |= FEATURE_LA | FEATURE_INT;
        } else if (type == tm_->get_real_type()) {
          features |= FEATURE_LA | FEATURE_RAT;
        } else if (tm_->is_fp_type(type)) {
          features |= FEATURE_FP;
        } else if (tm_->is_enum_type(type)) {
          features |= FEATURE_UF;
        }
        // Tested before the general case because sine and the like may themselves be uninterpreted
        // functions, and would then lose FEATURE_TRAN.
        if (is_transcendental(sym))
          features |= FEATURE_TRAN | FEATURE_UF;
        else if (tm_->is_uninterpreted_function(sym))
          features |= FEATURE_UF;
        // Counts factors that are not numerals: 3 * x has one and stays linear, while x * y and x
        // * x have two and are non-linear. A division node counts as non-linear whatever its
        // divisor.
        if (tag == SymbolTag::TIMES) {
          int non_numbers = 0;
          for (std::uint64_t k = 0; k < s->get_arity(); ++k)
            if (!tm_->is_number(s->get_child(k)->get_symbol())) ++non_numbers;
          if (non_numbers >= 2) features |= FEATURE_NA;
        } else if (tag == SymbolTag::DIVIDE) {
          features |= FEATURE_NA;
        }
      });
  return features;
}

void ModelManager::get_init_uninterpreted_functions(std::vector<const Term_*>& out) {
  collect_ufs(*tm_, {init_}, out);
  std::sort(out.begin(), out.end(), by_id);
}

void ModelManager::get_trans_uninterpreted_functions(std::vector<const Term_*>& out,
                                                     bool with_properties) {
  std::vector<const Term_*> roots{trans_};
  if (with_properties)
    for (const Property& p : properties_)
      roots.push_back(p.term);
  collect_ufs(*tm_, roots, out);
  std::sort(out.begin(), out.end(), by_id);
}

bool ModelManager::is_transcendental(const Symbol* s) const {
  // Built-in operators are recognised by tag, the rest by symbol. Pi takes no argument, so it is
  // looked for among the variables and not among the functions.
  switch (tm_->get_tag(s)) {
  case SymbolTag::PI:
  case SymbolTag::EXP:
  case SymbolTag::SIN:
  case SymbolTag::LOG:
    return true;
  default:
    break;
  }
  if (!tm_->is_uninterpreted_function(s)) return tm_->is_variable(s) && s == get_pi_symbol();
  const Signature* sig = tm_->get_signature();
  return s == get_sin_symbol() || s == sig->get_symbol("cos") || s == sig->get_symbol("tan") ||
         s == get_exp_symbol() || s == get_ln_symbol();
}

const Symbol* ModelManager::get_sin_symbol() const {
  // A lookup only: the result is null while the signature has no such symbol. is_transcendental
  // can compare against that null, as it never equals a real symbol.
  return tm_->get_signature()->get_symbol("`sin`");
}
const Symbol* ModelManager::get_exp_symbol() const {
  return tm_->get_signature()->get_symbol("`exp`");
}
const Symbol* ModelManager::get_ln_symbol() const {
  return tm_->get_signature()->get_symbol("`log`");
}
const Symbol* ModelManager::get_pi_symbol() const {
  return tm_->get_signature()->get_symbol("`pi`");
}

const Symbol* ModelManager::get_cos_symbol() {
  const Type* real = tm_->get_real_type();
  // Unlike the lookups above, this makes the symbol, as a function from real to real, under the
  // plain name that is_transcendental searches for.
  return tm_->make_symbol("cos", tm_->get_function_type({real}, real));
}

const Symbol* ModelManager::get_tan_symbol() {
  const Type* real = tm_->get_real_type();
  return tm_->make_symbol("tan", tm_->get_function_type({real}, real));
}

// ---- witnesses ----------------------------------------------------------------------

void ModelManager::add_witness_builder(PropertyWitnessBuilder* b, bool at_front) {
  // Position matters, since set_witness runs the builders from front to back. The list takes
  // ownership of b, and b->next is overwritten, so a builder must not be in a list already.
  if (at_front || builders_ == nullptr) {
    b->next = builders_;
    builders_ = b;
    return;
  }
  PropertyWitnessBuilder* last = builders_;
  while (last->next != nullptr)
    last = last->next;
  b->next = nullptr;
  last->next = b;
}

void ModelManager::set_witness(std::size_t index, Verdict status, Witness& witness, int& loop) {
  Property& p = properties_.at(index);
  // The status is stored before the builders run, so they can read it from the property. The
  // witness and loop go through the chain in order, and the property records them only after the
  // last builder. An index out of range throws from at() before anything changes.
  p.prop_status = status;
  for (PropertyWitnessBuilder* b = builders_; b != nullptr; b = b->next)
    b->build(this, &p, witness, loop);
  p.set_witness(witness, loop);
}

} // namespace qrx::ic3
