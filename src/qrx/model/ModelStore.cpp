/*
 * Builds a model from the state of a DPLL solver and a theory, then answers queries for the values
 * of terms. The work runs in two stages that state_ tracks: compute() copies atom truth values,
 * theory values and rewrite steps out of the solver, and compute_full() pushes them into a
 * separate E-graph, replays the rewrites backwards and gives the classes still open concrete
 * values. Queries start these stages on demand through ensure_full(). Two stores of truth work
 * together: the E-graph holds terms and their classes, while Boolean constants live in the values_
 * table, which also caches finished answers. Without a theory the E-graph is not built, and the
 * table of atom values from compute() is the whole model.
 */
#include "qrx/model/ModelStore.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/BoolArithSimplifications.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/simplification/TermNormalizer.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>
#include <unordered_set>

namespace qrx {

using namespace adhoccalculator;

ModelStore::ModelStore(TermManager& mgr, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll,
                       ModelTheory* theory, PolarityChecker* polarity, TermNormalizer* normalizer)
    : mgr_(mgr), coder_(coder), stack_(stack), dpll_(dpll), theory_(theory), polarity_(polarity),
      normalizer_(normalizer), own_logger_(std::make_unique<Logger>()) {
  logger_ = own_logger_.get();
}

ModelStore::~ModelStore() = default;

// Puts the store's own simplifier in force and returns a guard that puts back the former
// simplifier and on/off flag. The caller has to keep the guard in a named local for as long as
// terms are built, since a discarded guard restores at once. It captures this, so it must not
// outlive the store. The simplifier itself is created on first use and reused afterwards.
ScopeExit<std::function<void()>> ModelStore::use_standard_simplifier() {
  TermSimplifier* saved = mgr_.get_simplifier();
  const bool was_on = mgr_.get_simplification();
  if (simplifier_ == nullptr) simplifier_ = std::make_unique<StdTermSimplifier>(mgr_);
  mgr_.set_simplifier(simplifier_.get());
  mgr_.set_simplification(true);
  return ScopeExit<std::function<void()>>([this, saved, was_on] {
    mgr_.set_simplifier(saved);
    mgr_.set_simplification(was_on);
  });
}

// Destroys the store's own logger, so a reference obtained from log() before this call must no
// longer be used. The new logger is kept as a plain pointer that log() and logs() dereference
// unchecked: it must be non-null and outlive its use here.
void ModelStore::set_logger(Logger* l) {
  own_logger_.reset();
  logger_ = l;
}

Logger& ModelStore::log(int level) {
  (*logger_)("MODELSTORE") << loglevel(level) << "MODELSTORE - ";
  return *logger_;
}

// Lets callers skip costly text: the operands streamed into log() are evaluated whatever the
// level, so strings for large terms are built behind this test.
bool ModelStore::logs(int level) const {
  return logger_->enabled(level, "MODELSTORE");
}

// ---- registration ---------------------------------------------------------------

void ModelStore::register_ad_hoc_rule(SymbolTag::tag tag, AdHocCalculator* calc) {
  // Ownership is taken before anything can throw, so the calculator is freed when the tag turns
  // out to be taken. In that case the one registered earlier stays in place, because emplace
  // leaves an existing entry alone.
  std::unique_ptr<AdHocCalculator> owned(calc);
  auto [it, fresh] = calculators_.emplace(static_cast<int>(tag), nullptr);
  if (!fresh)
    throw Exception("AdHoc calculations for " + SymbolTag::to_str(tag) + " already registered",
                    true);
  it->second = std::move(owned);
}

// Runs once per store, from init_aux_structures(); a second run would throw at the first tag.
// replay_rewrites() picks a calculator by the tag of a definition's top symbol, so an operator
// without an entry here makes the replay of a free-input step over it fail.
void ModelStore::register_ad_hoc_rules() {
  TermManager* m = &mgr_;
  auto reg = [&](SymbolTag::tag tag, auto* calc) { register_ad_hoc_rule(tag, calc); };
  reg(SymbolTag::AND, new AndAdHocCalculator(m, this, coder_));
  reg(SymbolTag::OR, new OrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::NOT, new NotAdHocCalculator(m, this, coder_));
  reg(SymbolTag::IFF, new IffAdHocCalculator(m, this, coder_));
  reg(SymbolTag::ITE, new IteAdHocCalculator(m, this, coder_));
  reg(SymbolTag::EQ, new EqAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_CONCAT, new BVConcatAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_EXTRACT, new BVSelectAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_NOT, new BVNotAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_AND, new BVAndAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_OR, new BVOrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_XOR, new BVXorAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ULT, new BVUltAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SLT, new BVSltAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ULE, new BVUleAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SLE, new BVSleAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_COMP, new BVCompAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_NEG, new BVNegAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ADD, new BVAddAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SUB, new BVSubAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_MUL, new BVMulAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_UDIV, new BVUdivAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SDIV, new BVSdivAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_UREM, new BVUremAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SREM, new BVSremAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_LSHL, new BVLslAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_LSHR, new BVLsrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ASHR, new BVAsrAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ROL, new BVRolAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ROR, new BVRorAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_ZEXT, new BVZextAdHocCalculator(m, this, coder_));
  reg(SymbolTag::BV_SEXT, new BVSextAdHocCalculator(m, this, coder_));
}

// Returns null for a tag without a calculator; replay_rewrites() turns that into an error.
AdHocCalculator* ModelStore::get_calculator(SymbolTag::tag tag) const {
  auto it = calculators_.find(static_cast<int>(tag));
  return it == calculators_.end() ? nullptr : it->second.get();
}

// ---- vocabulary ----------------------------------------------------------------------

bool ModelStore::is_good_model_value(const Term_* t) const {
  return termsimpl::is_value(mgr_, t, true);
}

// Relies on the order of the SymbolTag enumeration: the tags from TRUE to IFF count as
// connectives, so a tag inserted between them becomes one too.
bool ModelStore::is_connective(const Term_* t) const {
  const SymbolTag::tag tag = mgr_.get_tag(t->get_symbol());
  return tag >= SymbolTag::TRUE && tag <= SymbolTag::IFF;
}

// Such a term has no arguments and its truth value is looked up in values_, not in the E-graph.
// Much of the code below branches on this test to decide which of the two to write.
bool ModelStore::is_bool_constant(const Term_* t) const {
  return t->get_arity() == 0 && mgr_.is_constant(t->get_symbol()) && is_boolean(t);
}

bool ModelStore::is_transcendental(const Term_* t) const {
  return mgr_.is_transcendental(t->get_symbol());
}

bool ModelStore::is_abstract(const Term_* t) const {
  // The second argument of rfind confines the match to position 0, so "@0" qualifies and "a@0"
  // does not. The names made by abstract_constant() and abstract_of_type() begin this way.
  return t->get_arity() == 0 && t->get_symbol()->get_name().rfind('@', 0) == 0;
}

bool ModelStore::known(const Term_* t) const {
  return egraph_ != nullptr && egraph_->has_node(t);
}

// Needs the E-graph to exist: known() answers false without one, and the call below would then go
// through a null pointer.
void ModelStore::tell(const Term_* t) {
  if (known(t)) return;
  egraph_->tell_atom(t);
}

// Asking for a representative has a side effect, as a term new to the E-graph is added first. The
// fallback to t keeps the result non-null.
const Term_* ModelStore::representative(const Term_* t) {
  tell(t);
  const Term_* r = egraph_->get_representative(t);
  return r != nullptr ? r : t;
}

// Connectives and Boolean constants stand for themselves: the former are recomputed from their
// arguments, the latter read from values_. Everything else is replaced by the root of its class.
const Term_* ModelStore::model_class(const Term_* t) {
  if (is_connective(t) || is_bool_constant(t)) return t;
  return representative(t);
}

// The result need not be an equation. It can be the true or false term, which is why
// unmergeable_terms() and get_value() compare against those before they use it.
const Term_* ModelStore::equality(const Term_* a, const Term_* b) {
  return make_interface_equality(&mgr_, a, b);
}

// ---- stage 1 ---------------------------------------------------------------------------

namespace {

// Calls f on every term under root (itself included) not in seen, parents
// before their arguments, and adds them to seen.
template <class F> void visit_new(const Term_* root, hsh::HashSet<const Term_*>& seen, F f) {
  std::vector<const Term_*> todo{root};
  while (!todo.empty()) {
    const Term_* t = todo.back();
    todo.pop_back();
    if (!seen.insert(t).second) continue;
    f(t);
    // Arguments are pushed last to first so that they are popped first to last: f(a, b) is visited
    // as f, then a with its subterms, then b.
    for (unsigned long i = t->get_arity(); i-- > 0;)
      todo.push_back(t->get_child(i));
  }
}

// visit_new with a mark per term id in place of the set: the same calls in
// the same order, without hashing every subterm; todo is scratch.
template <class F>
void visit_new(const Term_* root, std::vector<bool>& seen, std::vector<const Term_*>& todo, F f) {
  todo.assign(1, root);
  while (!todo.empty()) {
    const Term_* t = todo.back();
    todo.pop_back();
    const std::size_t i = t->get_id();
    // Grows to at least twice the size, and i + 1 covers the empty vector: id 5 on an empty vector
    // gives 6 marks, and id 6 after that gives 12.
    if (i >= seen.size()) seen.resize(std::max(2 * seen.size(), i + 1), false);
    if (seen[i]) continue;
    seen[i] = true;
    f(t);
    for (unsigned long k = t->get_arity(); k-- > 0;)
      todo.push_back(t->get_child(k));
  }
}

} // namespace

// Collects the constants and uninterpreted applications of the formulas, once until compute()
// clears the flag. The set of seen terms is shared by the formulas, so a term occurring in several
// of them is listed once, and an application comes before arguments first reached through it.
void ModelStore::find_formula_terminals() {
  if (terminals_found_) return;
  terminals_found_ = true;
  terminals_.clear();
  if (theory_ == nullptr) return;
  hsh::HashSet<const Term_*> seen;
  for (const Term_* f : formulas_)
    visit_new(f, seen, [&](const Term_* t) {
      const Symbol* s = t->get_symbol();
      if (mgr_.is_constant(s) || mgr_.is_uninterpreted_function(s)) terminals_.push_back(t);
    });
}

// Selects the non-Boolean terms that compute() asks the theory to value. Terms built from other
// operators are left out, as their values follow from their arguments in get_normalized().
bool ModelStore::is_theory_terminal(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return !is_boolean(t) && (mgr_.is_constant(s) || mgr_.is_uninterpreted_function(s) ||
                            mgr_.get_tag(s) == SymbolTag::ITE || is_transcendental(t));
}

// Returns null for a variable that contributes nothing to the model: one that is not a problem
// variable, has no term, or stands for a connective, whose value follows from its arguments.
const Term_* ModelStore::model_atom(int v) const {
  const Term_* atom = dpll_->var_term(v);
  if (!dpll_->is_problem_var(v) || atom == nullptr || !is_boolean(atom) || is_connective(atom))
    return nullptr;
  return atom;
}

// With an index_, what was read for earlier calls is kept and only the variables from the lowest
// changed one on are read again; a different solver empties it first. Without one, everything is
// read into fresh. The result may refer to fresh, so the caller has to keep that object alive as
// long as the result.
const ModelStore::AtomIndex& ModelStore::read_atoms(AtomIndex& fresh) {
  if (dpll_ == nullptr) return fresh;
  if (index_ == nullptr) {
    read_vars(fresh);
    return fresh;
  }
  AtomIndex& x = *index_;
  if (x.dpll != dpll_) {
    x = AtomIndex();
    x.dpll = dpll_;
  }
  // The variables below the lowest one the solver changed read as before.
  x.cut(std::min(dpll_->take_lowest_var_change(), dpll_->next_var()));
  read_vars(x);
  return x;
}

// Forgets what was read for variables from v on. Take atom_vars {2, 5, 9}, visited_before {0, 3,
// 4} and seven visited ids: cut(5) finds first = 1, clears the marks of ids 3 to 6 in visited,
// shortens that list to 3 entries and leaves only the atom of variable 2.
void ModelStore::AtomIndex::cut(int v) {
  if (v >= vars) return;
  const auto first = static_cast<std::size_t>(
      std::lower_bound(atom_vars.begin(), atom_vars.end(), v) - atom_vars.begin());
  if (first < atom_vars.size()) {
    // The marks have to go before the list is shortened. A term first met under a dropped atom
    // would otherwise still count as seen, and the next read would leave it out of
    // theory_terminals.
    for (std::size_t k = visited_before[first]; k < visited.size(); ++k)
      seen[visited[k]] = false;
    visited.resize(visited_before[first]);
    theory_terminals.resize(terminals_before[first]);
    atom_vars.resize(first);
    bool_constant.resize(first);
    visited_before.resize(first);
    terminals_before.resize(first);
  }
  // A negative v means starting over, so the next read begins at variable 0.
  vars = std::max(v, 0);
}

// Continues at x.vars and appends in ascending variable order, which the binary search in cut()
// needs. The two list lengths are noted before the atom is visited, so cut() can return to exactly
// that point. A subterm shared by several atoms is recorded under the first one only.
void ModelStore::read_vars(AtomIndex& x) {
  const int n = dpll_->next_var();
  for (int v = x.vars; v < n; ++v) {
    const Term_* atom = model_atom(v);
    if (atom == nullptr) continue;
    x.atom_vars.push_back(v);
    x.bool_constant.push_back(is_bool_constant(atom));
    x.visited_before.push_back(x.visited.size());
    x.terminals_before.push_back(x.theory_terminals.size());
    visit_new(atom, x.seen, x.todo, [&](const Term_* t) {
      x.visited.push_back(t->get_id());
      if (is_theory_terminal(t)) x.theory_terminals.push_back(t);
    });
  }
  x.vars = n;
}

// Stage one: it only gathers data and leaves the E-graph untouched. model_atoms_ receives two
// kinds of entry, told apart later by their value field: null for an atom whose truth is in the
// flag, non-null for a term with its theory value.
void ModelStore::compute() {
  state_ = 1;
  values_.clear();
  model_atoms_.clear();
  rewrites_.clear();
  terminals_found_ = false;
  terminals_.clear();
  AtomIndex fresh;
  const AtomIndex& index = read_atoms(fresh);
  const std::vector<int>& vars = index.atom_vars;
  const Term_* truth = mgr_.get_true_term();
  const Term_* falsity = mgr_.get_false_term();
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const int v = vars[i];
    lbool value = dpll_->get_model_value(v);
    const Term_* atom = dpll_->var_term(v);
    if (theory_ != nullptr)
      if (const int o = theory_->get_atom_value(atom); o >= 0) value = o == 1 ? 0 : 1;
    // A truth value is 0 for true and 1 for false. Anything with bit 2 set is undecided, so the
    // atom is left out. The theory's answer, where it is not negative, has already replaced the
    // solver's: 1 became 0, and 0 became 1.
    if (value & 2) continue;
    const bool is_true = value == 0;
    const Term_* truth_term = is_true ? truth : falsity;
    const bool bool_constant = index.bool_constant[i];
    // With a theory present, atoms other than Boolean constants stay out of the table: they become
    // constraints in compute_full(), and their values come from the E-graph.
    if (theory_ == nullptr || bool_constant) values_[atom] = truth_term;
    if (logs(4))
      log(4) << "DPLL MODEL: " << atom->to_shallow_str() << " " << truth_term->to_shallow_str()
             << endlog;
    if (theory_ == nullptr) continue;
    bool admitted = true;
    // Drops truth values that the atom's polarity does not call for. For p == 1 a false atom is
    // kept and a true one dropped, for p == 2 the reverse, and for other results both are kept. A
    // dropped atom puts no constraint on the E-graph, so its value follows from its arguments.
    if (!bool_constant && polarity_ != nullptr) {
      const int p = (*polarity_)(atom);
      admitted = p == 1 ? !is_true : p == 2 ? is_true : true;
    }
    if (admitted) model_atoms_.push_back({atom, nullptr, is_true});
  }
  if (theory_ == nullptr) return;
  for (const Term_* t : index.theory_terminals) {
    const Term_* value = theory_->get_model_value(t);
    // A term paired with itself marks "no value from the theory". compute_full() then merely
    // registers it, and it receives a value with the remaining classes.
    if (value == nullptr) value = t;
    model_atoms_.push_back({t, value, true});
    if (t->get_arity() == 0 && mgr_.is_constant(t->get_symbol()) && is_good_model_value(value))
      values_[t] = value;
  }
  if (stack_ == nullptr) return;
  // Active steps are copied in stack order; replay_rewrites() takes them from the back, so the
  // newest is undone first.
  for (const RewriteStep* step : *stack_)
    if (step->is_active())
      rewrites_.push_back({step->get_term(), step->get_definition(), step->is_free_input()});
}

// ---- stage 2 ---------------------------------------------------------------------------

void ModelStore::init_aux_structures() {
  // Does nothing without a theory or when the E-graph already exists, which makes repeated calls
  // harmless. The root selector is installed before the first term is told, so it is in place for
  // the rounding modes too.
  if (theory_ == nullptr || egraph_ != nullptr) return;
  egraph_ = std::make_unique<euf::Solver>(&mgr_);
  egraph_->implied_atom_mode = 0;
  selector_ = std::make_unique<ModelRootSelector>(&mgr_, egraph_.get());
  egraph_->root_selector = selector_.get();
  register_ad_hoc_rules();
  // The rounding modes are values: the model E-graph keeps them apart, so
  // that a class disequal to one of them never takes it.
  for (const Term_* m : rounding_values())
    keep_apart(m);
}

std::vector<const Term_*> ModelStore::rounding_values() {
  // The order matters: set_abstract_model_value() tries the modes in this sequence, so rounding to
  // even is preferred.
  return {mgr_.make_fprounding_even(), mgr_.make_fprounding_zero(), mgr_.make_fprounding_plus_inf(),
          mgr_.make_fprounding_minus_inf()};
}

// Jumps straight to state 2, so ensure_full() runs neither stage and queries work on an E-graph
// holding little more than the rounding modes.
void ModelStore::test_init_aux_structures() {
  init_aux_structures();
  state_ = 2;
}

// Stage two, in an order that matters: known values are asserted first, then arrays are settled,
// then rewrites are replayed, and only then do the classes still open get invented values.
// Inventing values earlier could clash with one that a rewrite dictates. state_ is raised at the
// start, so a nested ensure_full() returns at once.
void ModelStore::compute_full() {
  state_ = 2;
  init_aux_structures();
  if (egraph_ == nullptr) return;
  auto restore = use_standard_simplifier();
  // Array values over terms that are no values yet (elements of an
  // uninterpreted sort, reads of the array itself) wait for the values of
  // those terms.
  std::vector<std::pair<const Term_*, const Term_*>> array_values;
  for (const ModelAtom& a : model_atoms_) {
    if (a.value != nullptr && a.value != a.term &&
        mgr_.is_array_type(TermManager::type_of(a.term)) && !is_good_model_value(a.value)) {
      array_values.emplace_back(a.term, a.value);
      log(4) << "ARRAY VALUE: " << outterm(mgr_, a.term) << " := " << outterm(mgr_, a.value)
             << endlog;
    } else if (a.value == nullptr) {
      add_model_constraint(a.term, a.flag);
    } else if (a.value == a.term) {
      if (!known(a.term)) {
        log(4) << "Unassigned: " << outterm(mgr_, a.term) << endlog;
        tell(a.term);
      }
    } else {
      const Term_* eq = equality(a.term, a.value);
      log(4) << "THEORY MODEL: " << outterm(mgr_, eq) << endlog;
      add_model_constraint(eq, a.flag);
    }
  }
  model_atoms_.clear();
  std::vector<const Term_*> reps;
  auto model_reps = [&] {
    egraph_->get_all_representatives(&reps);
    selector_->sort(reps);
  };
  model_reps();
  // Called for its side effect: when a representative normalises to a different non-Boolean term,
  // get_normalized() asserts the two equal, so classes pick up the values their arguments already
  // imply.
  for (const Term_* r : reps)
    get_normalized(r, false);
  int counter = 0;
  settle_array_values(array_values, counter);
  replay_rewrites(counter);
  if (!egraph_->check()) throw error("Invalid model");
  find_formula_terminals();
  // Sorting a copy keeps terminals_ in the order in which the formulas were visited.
  std::vector<const Term_*> terminals = terminals_;
  selector_->sort(terminals);
  for (const Term_* t : terminals) {
    const Term_* n = get_normalized(t, false);
    if (is_bool_constant(t)) {
      if (!values_.count(t) && !is_good_model_value(n))
        values_[t] = assign_free_constants(n, &counter);
    } else {
      // Registers the terminal so that the next call of model_reps() includes its class and the
      // loop below values it.
      tell(t);
    }
  }
  model_reps();
  // A class whose normal form still has arguments without values waits for
  // them (a read for the value of its array, a write for its index and
  // element), so that it is valued over them; when only waiting classes are
  // left, the first of them is valued as it stands.
  std::vector<const Term_*> later;
  // Suppose the list is {f(x), x} and x is open. Round one puts f(x) off and gives x a value, say
  // 0; round two sees f(0), whose argument is a value, and can value it. A round either settles a
  // class or, if nothing moved, forces out the first one, so the list shrinks and the loop ends.
  while (!reps.empty()) {
    later.clear();
    for (const Term_* r : reps) {
      const Term_* n = get_normalized(r, false);
      if (is_good_model_value(n)) continue;
      bool ready = true;
      for (unsigned long i = 0; i < n->get_arity() && ready; ++i)
        ready = is_good_model_value(n->get_child(i));
      if (ready)
        counter = set_abstract_model_value(n, counter, true);
      else
        later.push_back(r);
    }
    if (later.size() == reps.size()) {
      const Term_* n = get_normalized(later.front(), false);
      if (!is_good_model_value(n)) counter = set_abstract_model_value(n, counter, true);
      later.erase(later.begin());
    }
    reps.swap(later);
  }
}

// Counts nesting through element types and ignores index types: an integer gives 0, an array of
// integers 1, an array of such arrays 2.
int ModelStore::array_depth(const Type* type) const {
  int d = 0;
  const Type* element = nullptr;
  for (; mgr_.is_array_type(type, nullptr, &element); type = element)
    ++d;
  return d;
}

void ModelStore::settle_array_values(std::vector<std::pair<const Term_*, const Term_*>>& values,
                                     int& counter) {
  // Inner arrays first: an array of arrays is rebuilt over their values.
  std::stable_sort(values.begin(), values.end(), [&](const auto& x, const auto& y) {
    return array_depth(TermManager::type_of(x.first)) < array_depth(TermManager::type_of(y.first));
  });
  std::vector<const Term_*> parts;
  for (const auto& [t, v] : values) {
    // The indices and elements of the chain of writes, and the element of
    // the constant array under it, get values of their own.
    parts.clear();
    const Term_* base = v;
    // For write(write(const(e), i, x), j, y) this collects j, y, i, x and leaves base at const(e),
    // whose element e is added afterwards.
    for (; mgr_.is_array_write(base->get_symbol()); base = base->get_child(0)) {
      parts.push_back(base->get_child(1));
      parts.push_back(base->get_child(2));
    }
    if (mgr_.is_array_const(base->get_symbol())) parts.push_back(base->get_child(0));
    for (const Term_* p : parts) {
      const Term_* n = get_normalized(p, false);
      if (!is_good_model_value(n)) counter = set_abstract_model_value(n, counter, true);
    }
    const Term_* n = get_normalized(v, false);
    // The chain may fall back into t's own class by congruence, whose root
    // is no value: the chain rebuilt over the values of its parts is. Only
    // a chain over a constant array can be rebuilt so.
    if (!is_good_model_value(n) && mgr_.is_array_const(base->get_symbol())) {
      const Term_* chain = mgr_.make_array_const(TermManager::type_of(base),
                                                 get_normalized(base->get_child(0), false));
      std::vector<const Term_*> writes;
      for (const Term_* w = v; mgr_.is_array_write(w->get_symbol()); w = w->get_child(0))
        writes.push_back(w);
      // The writes were collected outermost first, so counting down applies the innermost first.
      // That order decides the result when two writes have the same index, since the outer one
      // must win.
      for (std::size_t k = writes.size(); k-- > 0;)
        chain = mgr_.make_array_write(chain, get_normalized(writes[k]->get_child(1), false),
                                      get_normalized(writes[k]->get_child(2), false));
      // The rebuilt chain goes straight into the table, so get_value(t) finds it there and does
      // not fall back on the class root, which is no value.
      if (is_good_model_value(chain)) {
        values_[t] = chain;
        n = chain;
      }
    }
    const Term_* eq = equality(t, n);
    log(4) << "THEORY MODEL: " << outterm(mgr_, eq) << endlog;
    add_model_constraint(eq, true);
  }
}

// Empties rewrites_ from the back. For an ordinary step the definition rhs is evaluated in the
// model and lhs takes its value. For a free-input step the flow is reversed: lhs has or gets a
// value, and a calculator is called to make rhs come out equal to it. The shared counter runs on
// across steps, so invented values do not start again from the beginning.
void ModelStore::replay_rewrites(int& counter) {
  while (!rewrites_.empty()) {
    const Rewrite step = rewrites_.back();
    rewrites_.pop_back();
    if (step.free_code) {
      const Term_* v = get_normalized(step.lhs, false);
      if (!is_good_model_value(v)) {
        int k = 0;
        assign_free_constants(step.lhs, &k);
        v = get_normalized(step.lhs, false);
      }
      // The model already gives rhs the wanted value, so there is nothing to calculate.
      if (v == get_normalized(step.rhs, false)) continue;
      AdHocCalculator* calc = get_calculator(mgr_.get_tag(step.rhs->get_symbol()));
      if (calc == nullptr)
        throw error("No AdHoc calculations for " + step.rhs->get_symbol()->get_name());
      (*calc)(step.rhs, v);
      continue;
    }
    if (logs(4))
      log(4) << "Working reversing top: " << step.lhs->to_shallow_str()
             << " <== " << step.rhs->to_shallow_str() << endlog;
    const Term_* n = get_normalized(step.rhs, false);
    if (is_bool_constant(step.lhs)) {
      if (!is_good_model_value(n)) n = assign_free_constants(n, &counter);
      values_[step.lhs] = n;
    } else if (is_boolean(step.lhs)) {
      if (logs(4))
        log(4) << "REWRITE: " << outterm(mgr_, step.lhs) << " --> " << n->to_shallow_str()
               << endlog;
      tell(step.lhs);
      // An atom whose definition does not reduce to true or false stays registered but
      // unconstrained.
      if (n == mgr_.get_true_term() || n == mgr_.get_false_term())
        add_model_constraint(step.lhs, n == mgr_.get_true_term());
    } else {
      if (!is_good_model_value(n)) n = assign_free_constants(n, &counter);
      const Term_* eq = equality(step.lhs, n);
      log(4) << "REWRITE: " << outterm(mgr_, eq) << endlog;
      add_model_constraint(eq, true);
    }
  }
}

// Adds the active steps of another stack on top of the pending ones and replays them at once. The
// E-graph must exist by now.
void ModelStore::replay(const RewriteStack& stack) {
  for (const RewriteStep* step : stack)
    if (step->is_active())
      rewrites_.push_back({step->get_term(), step->get_definition(), step->is_free_input()});
  int counter = 0;
  replay_rewrites(counter);
  if (!egraph_->check()) throw error("Invalid model");
}

const Term_* ModelStore::normalized(const Term_* t) {
  if (normalizer_ == nullptr) return t;
  // The normaliser runs with recording switched off, because steps it put on the stack would later
  // be taken for rewrites of the input and replayed. The guard puts the earlier setting back even
  // when the normaliser throws.
  const bool recording = stack_ != nullptr && stack_->set_recording(false);
  ScopeExit restore([&] {
    if (stack_ != nullptr) stack_->set_recording(recording);
  });
  return (*normalizer_)(t);
}

// Evaluates a term in the E-graph with an explicit stack instead of recursion: arguments first,
// then the term rebuilt over their normal forms and mapped to the root of its class. The result is
// a value only if the model determines one. It is no pure query: it registers terms, can assert
// equalities, and throws if one of those contradicts the model.
const Term_* ModelStore::get_normalized(const Term_* term, bool apply_normalizer) {
  ModelTermSimplifier model_simplifier(&mgr_, theory_ != nullptr ? theory_->get_config() : nullptr,
                                       mgr_.get_simplifier());
  if (apply_normalizer) term = normalized(term);
  std::unordered_map<const Term_*, const Term_*> cache;
  std::unordered_set<const Term_*> in_progress;
  std::vector<const Term_*> stack;
  std::vector<const Term_*> args;
  cache[mgr_.get_true_term()] = mgr_.get_true_term();
  cache[mgr_.get_false_term()] = mgr_.get_false_term();
  log(4) << "get normalized: " << term->get_id() << endlog;
  const Term_* start = model_class(term);
  stack.push_back(start);
  while (!stack.empty()) {
    const Term_* t = stack.back();
    // A term can be pushed by several parents before it is done; the later copies are dropped
    // here.
    if (cache.count(t)) {
      stack.pop_back();
      continue;
    }
    in_progress.insert(t);
    args.clear();
    bool ready = true;
    for (unsigned long i = 0; i < t->get_arity(); ++i) {
      const Term_* a = t->get_child(i);
      const Term_* b = is_connective(a) || is_bool_constant(a) ? a : representative(a);
      // Take a class {a, f(a)} rooted at f(a). Normalising f(a) looks at its argument a, whose
      // root f(a) is still in progress, so a itself is pushed in place of the root. If a were in
      // progress as well, it would be used as it stands. Without this the loop would wait for
      // itself for ever.
      if (in_progress.count(b)) {
        // A cycle through the E-graph: the argument stands for itself.
        if (b == a || in_progress.count(a)) {
          args.push_back(a);
          continue;
        }
        b = a;
      }
      auto done = cache.find(b);
      if (done != cache.end()) {
        args.push_back(done->second);
      } else {
        ready = false;
        stack.push_back(b);
      }
    }
    // At least one argument is still missing. The term stays on the stack and its argument list is
    // built afresh once they are cached.
    if (!ready) continue;
    log(4) << "normalizing: " << t->get_id() << endlog;
    stack.pop_back();
    in_progress.erase(t);
    const Term_* r;
    if (is_bool_constant(t)) {
      auto v = values_.find(t);
      r = v == values_.end() ? t : v->second;
    } else {
      r = model_class(t->get_arity() == 0 ? t : mgr_.make_term(t->get_symbol(), args));
    }
    // Feeds what was learnt back into the E-graph, so that t's class joins the class of its normal
    // form. Boolean results are left out, as truth values are imposed by the callers.
    if (r != t && !is_boolean(r)) add_model_constraint(equality(t, r), true);
    cache[t] = r;
  }
  return cache[start];
}

// Checks after each constraint, so a contradiction surfaces at the constraint that causes it.
// Failure is reported by the exception; the return value is true whenever the call returns.
bool ModelStore::add_model_constraint(const Term_* atom, bool polarity) {
  tell(atom);
  egraph_->push_constraint(atom, polarity);
  if (!egraph_->check()) throw error("Invalid model");
  return true;
}

// ---- values ----------------------------------------------------------------------------

const Term_* ModelStore::default_value(const Type* t) {
  // Chooses by type alone and ignores which values are in use, so unrelated terms can end up
  // equal. Arrays recurse into their element type: an array of Booleans becomes the constant array
  // of false.
  if (t == mgr_.get_bool_type()) return mgr_.get_false_term();
  if (t == mgr_.get_fprounding_type()) return mgr_.make_fprounding_even();
  if (const Term_* zero = number_value(t, QNumber(0))) return zero;
  // Arrays, enumerations and the other sorts: a value of the sort all the
  // same (the constant array of the element's default, the first
  // enumeration value, the sort's abstract constant).
  const Type* element = nullptr;
  if (mgr_.is_array_type(t, nullptr, &element))
    return mgr_.make_array_const(t, default_value(element));
  std::vector<const Symbol*> enum_values;
  if (mgr_.is_enum_type(t, &enum_values) && !enum_values.empty())
    return mgr_.make_constant(enum_values.front());
  return abstract_of_type(t);
}

// Null means that the type has no numbers, and callers use number_value(t, 0) as the test for
// that. For floating-point types k is passed on as bits, so counting k upwards steps through bit
// patterns and not through successive whole numbers.
const Term_* ModelStore::number_value(const Type* t, const QNumber& k) {
  unsigned long w = 0, e = 0, m = 0;
  if (mgr_.is_bv_type(t, &w)) return mgr_.make_bv_number(k, w);
  if (mgr_.is_fp_type(t, &e, &m)) return mgr_.make_fp_bits_number(k, e, m);
  if (t == mgr_.get_int_type() || t == mgr_.get_real_type()) return mgr_.make_number(k);
  return nullptr;
}

// Gives a value to each open constant, uninterpreted application, if-then-else and unspecified
// division under term, then returns the value of term itself. With a counter, terms known to the
// E-graph get values not yet in use where possible; with a null counter they start from value 0,
// shared or not.
const Term_* ModelStore::assign_free_constants(const Term_* term, int* counter) {
  // Post-order: arguments before the terms over them.
  std::vector<const Term_*> collected;
  {
    std::unordered_set<const Term_*> seen;
    std::vector<std::pair<const Term_*, bool>> todo{{term, false}};
    while (!todo.empty()) {
      auto [t, expanded] = todo.back();
      todo.pop_back();
      // A term is pushed twice, and its second copy comes up after its arguments are finished:
      // f(a, b) yields a, b, f(a, b). Thus f is looked at when a and b already have values.
      if (expanded) {
        const Symbol* s = t->get_symbol();
        if (mgr_.is_constant(s) || mgr_.is_uninterpreted_function(s) ||
            mgr_.get_tag(s) == SymbolTag::ITE || is_division(t))
          collected.push_back(t);
        continue;
      }
      if (!seen.insert(t).second) continue;
      todo.push_back({t, true});
      for (unsigned long i = t->get_arity(); i-- > 0;)
        todo.push_back({t->get_child(i), false});
    }
  }
  for (const Term_* t : collected) {
    // A division by a divisor other than zero, or by zero where the
    // configuration fixes the result, is valued over its arguments.
    if (is_division(t) && !is_unspecified_division(get_normalized(t, false))) continue;
    if (known(t)) {
      const Term_* n = get_normalized(representative(t), false);
      if (!is_good_model_value(n)) {
        const int next =
            set_abstract_model_value(n, counter != nullptr ? *counter : 0, counter != nullptr);
        if (counter != nullptr) *counter = next;
      }
      continue;
    }
    const Term_* n = get_normalized(t, false);
    if (is_good_model_value(n)) {
      values_[t] = n;
      continue;
    }
    // Terms with the same normal form have to agree, so a value stored for n earlier is taken
    // before a default. Storing it under both n and t passes it on to the next such term.
    auto had = values_.find(n);
    const Term_* d = had != values_.end() ? had->second : default_value(TermManager::type_of(t));
    values_[n] = d;
    values_[t] = d;
    // The model agrees with the table.
    if (!is_bool_constant(t)) {
      if (is_boolean(t))
        add_model_constraint(t, d == mgr_.get_true_term());
      else
        add_model_constraint(equality(t, d), true);
    }
  }
  // With its parts valued, the term usually evaluates by itself. The default below is for those
  // that still do not reduce to a value.
  const Term_* r = known(term) ? representative(term) : term;
  const Term_* n = get_normalized(r, false);
  if (is_good_model_value(n)) {
    values_[term] = n;
    return n;
  }
  const Term_* d = default_value(TermManager::type_of(term));
  values_[n] = d;
  values_[term] = d;
  if (is_bool_constant(term)) return d;
  if (is_boolean(term))
    add_model_constraint(term, d == mgr_.get_true_term());
  else
    add_model_constraint(equality(term, d), true);
  return d;
}

bool ModelStore::is_division(const Term_* t) const {
  switch (mgr_.get_tag(t->get_symbol())) {
  case SymbolTag::DIVIDE:
  case SymbolTag::BV_UDIV:
  case SymbolTag::BV_SDIV:
  case SymbolTag::BV_UREM:
  case SymbolTag::BV_SREM:
    return t->get_arity() == 2;
  default:
    return false;
  }
}

bool ModelStore::is_unspecified_division(const Term_* n) const {
  // Meant for a normal form: a quotient that was folded to a number is no division any more, and 5
  // / 0 left standing has a value on top and the number 0 below, so its result is free to choose.
  QNumber d;
  return is_division(n) && is_good_model_value(n->get_child(0)) &&
         mgr_.is_number(n->get_child(1)->get_symbol(), &d) && d == QNumber(0);
}

// k is both input and output. If "@0.U" already names a symbol of another type, k moves to 1 and
// "@1.U" is tried, and the caller goes on from there. A symbol of the right type is reused, so the
// result may already be in the model.
const Term_* ModelStore::abstract_constant(const Type* t, unsigned long& k) {
  for (;;) {
    const std::string name = "@" + std::to_string(k) + "." + t->to_str();
    const Symbol* s = mgr_.get_signature()->get_symbol(name.c_str());
    if (s != nullptr && s->get_output_type() != t) {
      ++k;
      continue;
    }
    return mgr_.make_constant(s != nullptr ? s : mgr_.make_symbol(name, t));
  }
}

// Picks a concrete value for p, asserts it and returns the counter for the next search. With
// distinct set, values already known to the E-graph are avoided while others remain. The returned
// counter is the number just used and not the one after it: with 0 and 1 known the search stops at
// 2 and returns 2, and the next one finds 2 known and takes 3.
int ModelStore::set_abstract_model_value(const Term_* p, int counter, bool distinct) {
  const Type* type = TermManager::type_of(p);
  if (type == mgr_.get_bool_type()) {
    if (p != mgr_.get_true_term() && p != mgr_.get_false_term()) {
      add_model_constraint(p, true);
      if (is_bool_constant(p) && !values_.count(p)) values_[p] = mgr_.get_true_term();
    }
    return counter;
  }
  const Type* element = nullptr;
  std::vector<const Symbol*> enum_values;
  if (number_value(type, QNumber(0)) != nullptr) {
    if (mgr_.is_number(p->get_symbol())) return counter;
    QNumber size;
    const bool finite = mgr_.is_finite_domain_type(type, &size);
    auto below = [&](long i) { return !finite || QNumber(i) < size; };
    auto fresh = [&](long i) { return !known(number_value(type, QNumber(i))); };
    long k = counter;
    // Sharing is allowed here, so the counter itself serves as the value; past the end of a finite
    // type it falls back to 0.
    if (!distinct) {
      if (!below(k)) k = 0;
    } else {
      while (below(k) && !fresh(k))
        ++k;
      if (below(k)) {
        counter = static_cast<int>(k);
      } else {
        // Every value from the counter on is in use: the first one p can
        // still join; the next search starts past the type's values.
        counter = static_cast<int>(k);
        k = 0;
        // For a bit-vector of width 1 with 0 and 1 both known, the search above ended at 2. This
        // one restarts at 0 and stops at the first value that is unused or that p can equal
        // without a conflict. If it too reaches 2, no value fits and the exception follows.
        while (below(k) && !fresh(k) && unmergeable_terms(number_value(type, QNumber(k)), p))
          ++k;
        if (!below(k))
          throw Exception("Impossible to assign a concrete model value to " + p->to_shallow_str(),
                          true);
      }
    }
    add_model_constraint(equality(p, number_value(type, QNumber(k))), true);
    return counter;
  }
  if (mgr_.is_array_type(type, nullptr, &element)) {
    // The value will be a constant array over a helper constant for the element, which is valued
    // first, recursively when it is itself an array. Adding p's id to the name gives each class
    // its own helper; without distinct, arrays of one type share it.
    std::string name = "..model-arr-const-elem." + type->to_str();
    if (distinct) name += "." + std::to_string(p->get_id());
    const Term_* elem = mgr_.make_constant(mgr_.make_symbol(name, element));
    const Term_* e = get_normalized(elem, false);
    if (!is_good_model_value(e)) {
      counter = set_abstract_model_value(elem, counter, distinct);
      e = get_normalized(elem, false);
    }
    add_model_constraint(equality(p, mgr_.make_array_const(type, e)), true);
    return counter;
  }
  if (type == mgr_.get_fprounding_type()) {
    if (is_good_model_value(p)) return counter;
    // A mode no other class holds yet when distinct is set, else the first
    // one p can join; none left means the model contradicts its classes.
    const std::vector<const Term_*> modes = rounding_values();
    const Term_* chosen = nullptr;
    std::vector<const Term_*> members;
    for (const Term_* m : modes) {
      if (chosen != nullptr || !distinct) break;
      members.clear();
      egraph_->get_congruence_class(m, members);
      // A class with a single member holds the mode alone, so no other term has taken it yet.
      if (members.size() == 1 && !unmergeable_terms(m, p)) chosen = m;
    }
    for (const Term_* m : modes)
      if (chosen == nullptr && !unmergeable_terms(m, p)) chosen = m;
    if (chosen == nullptr)
      throw Exception("Impossible to assign a concrete model value to " + p->to_shallow_str(),
                      true);
    add_model_constraint(equality(p, chosen), true);
    return counter;
  }
  if (mgr_.is_enum_type(type, &enum_values) && !enum_values.empty()) {
    const Term_* chosen = mgr_.make_constant(enum_values.front());
    if (distinct) {
      // Tries an enumeration value new to the E-graph, then one that p can join. If neither
      // exists, the last value is asserted all the same and the check in add_model_constraint()
      // decides.
      chosen = nullptr;
      for (const Symbol* s : enum_values)
        if (chosen == nullptr && !known(mgr_.make_constant(s))) chosen = mgr_.make_constant(s);
      for (const Symbol* s : enum_values)
        if (chosen == nullptr && !unmergeable_terms(mgr_.make_constant(s), p))
          chosen = mgr_.make_constant(s);
      if (chosen == nullptr) chosen = mgr_.make_constant(enum_values.back());
    }
    add_model_constraint(equality(p, chosen), true);
    return counter;
  }
  unsigned long k = counter < 0 ? 0 : static_cast<unsigned long>(counter);
  const Term_* c = abstract_constant(type, k);
  while (distinct && known(c)) {
    ++k;
    c = abstract_constant(type, k);
  }
  // The constant is made different from the earlier ones of its type before p joins it, so that
  // p's class inherits these disequalities.
  keep_apart(c);
  add_model_constraint(equality(p, c), true);
  return static_cast<int>(k);
}

void ModelStore::keep_apart(const Term_* c) {
  // Abstract constants are values: two different ones never stand for the
  // same element, which the E-graph learns through disequalities.
  std::vector<const Term_*>& same_type = abstract_values_[TermManager::type_of(c)];
  // Makes repeated calls for the same constant harmless. A new one is set against those listed
  // before it, so the four rounding modes lead to 0 + 1 + 2 + 3 = 6 disequalities.
  if (std::find(same_type.begin(), same_type.end(), c) != same_type.end()) return;
  tell(c);
  for (const Term_* d : same_type)
    egraph_->push_constraint(c, d, false);
  same_type.push_back(c);
  if (!egraph_->check()) throw error("Invalid model");
}

// The last resort of get_value(). For Booleans it answers true, where default_value() answers
// false.
const Term_* ModelStore::get_abstract_model_value(const Term_* t) {
  const Type* type = TermManager::type_of(t);
  if (type == mgr_.get_bool_type()) return mgr_.get_true_term();
  if (const Term_* zero = number_value(type, QNumber(0))) return zero;
  return abstract_of_type(type);
}

const Term_* ModelStore::abstract_of_type(const Type* type) {
  // One constant per type, remembered so that later calls agree. The names carry no type: if the
  // first sort took "@0", the next finds that symbol with another type and moves on to "@1".
  auto it = abstract_.find(type);
  if (it != abstract_.end()) return it->second;
  for (unsigned long n = 0;; ++n) {
    const std::string name = "@" + std::to_string(n);
    const Symbol* s = mgr_.get_signature()->get_symbol(name.c_str());
    if (s != nullptr && s->get_output_type() != type) continue;
    const Term_* c = mgr_.make_constant(s != nullptr ? s : mgr_.make_symbol(name, type));
    abstract_[type] = c;
    if (egraph_ != nullptr) keep_apart(c);
    return c;
  }
}

bool ModelStore::unmergeable_terms(const Term_* a, const Term_* b) {
  const Term_* eq = equality(a, b);
  if (eq == mgr_.get_true_term()) return false;
  if (eq == mgr_.get_false_term()) return true;
  // Tries the merge for real: the equality is asserted after a checkpoint, checked, and then
  // backtracked, so the trial constraint does not stay in the model. A failed check means that a
  // and b cannot be equal.
  egraph_->push_checkpoint();
  egraph_->tell_atom(eq);
  egraph_->push_constraint(eq, true);
  const bool failed = !egraph_->check();
  egraph_->backtrack(1);
  return failed;
}

// ---- queries ---------------------------------------------------------------------------

void ModelStore::ensure_full() {
  // Moves from state 0 through 1 to 2 and does nothing at 2. debug_check() calls back into this
  // function, which ends there because compute_full() has already set state 2.
  if (state_ == 0) compute();
  if (state_ != 1) return;
  compute_full();
  if (check_formulas_ && !debug_check()) throw error("Invalid model");
}

// Tries the table, then the normal form, then default values for the open parts, and at last an
// abstract value. What is chosen is cached, and choices for non-constant terms are also asserted
// in the E-graph, so later queries agree with earlier answers. Without a theory, a term missing
// from the table comes back unchanged and no stage is started from here, so compute() must have
// run before.
const Term_* ModelStore::get_value(const Term_* t) {
  auto it = values_.find(t);
  if (it != values_.end()) return it->second;
  if (theory_ == nullptr) return t;
  ensure_full();
  auto restore = use_standard_simplifier();
  const Term_* n = get_normalized(t, true);
  if (!is_good_model_value(n)) n = assign_free_constants(n, nullptr);
  if (!is_good_model_value(n)) {
    const Term_* a = get_abstract_model_value(n);
    const Term_* eq = equality(a, n);
    if (eq != mgr_.get_true_term()) add_model_constraint(eq, true);
    n = a;
  }
  values_[t] = n;
  return n;
}

// Stops at the first formula part that does not evaluate to the true term itself, so an undecided
// result counts as a failure just like false. Without a theory there is nothing to evaluate and
// the answer is true.
bool ModelStore::debug_check() {
  if (theory_ == nullptr) return true;
  ensure_full();
  auto restore = use_standard_simplifier();
  const Symbol* and_symbol =
      mgr_.make_and(mgr_.get_true_term(), mgr_.get_true_term())->get_symbol();
  std::vector<const Term_*> todo;
  for (const Term_* f : formulas_) {
    todo.assign(1, normalized(f));
    while (!todo.empty()) {
      const Term_* t = todo.back();
      todo.pop_back();
      if (t->get_symbol() == and_symbol) {
        for (unsigned long i = 0; i < t->get_arity(); ++i)
          todo.push_back(t->get_child(i));
        continue;
      }
      const Term_* n = evaluate(t);
      if (n != mgr_.get_true_term()) {
        if (logs(2)) log(2) << "Not satsfied: " << n->to_shallow_str() << endlog;
        return false;
      }
    }
  }
  return true;
}

const Term_* ModelStore::evaluate(const Term_* term) {
  // Bottom-up from the constants: an atom that the model E-graph holds as
  // true is still rebuilt from its arguments' values, so that values which
  // contradict it are seen.
  std::unordered_map<const Term_*, const Term_*> done;
  std::vector<const Term_*> stack;
  std::vector<const Term_*> args;
  // Suppose x has the value 2 while the E-graph holds x < 1 as true. The atom is rebuilt as 2 < 1,
  // which can fold to false and expose the contradiction, whereas a lookup of the original atom
  // would repeat the stored truth. The E-graph is asked only when the rebuilt term is no value.
  return bottom_up(term, done, stack, [&](const Term_* t) {
    const Term_* r = t;
    if (t->get_arity() > 0) {
      args.clear();
      for (unsigned long i = 0; i < t->get_arity(); ++i)
        args.push_back(done[t->get_child(i)]);
      r = mgr_.make_term(t->get_symbol(), args);
    }
    return is_good_model_value(r) ? r : get_normalized(r, false);
  });
}

// Prepares the entries for iteration once. Applications are listed over the values of their
// arguments: if x and y are both 3, then f(x) and f(y) both turn into f(3) and are reported as one
// entry.
void ModelStore::build_iteration_terms() {
  if (!iteration_terms_.empty()) return;
  find_formula_terminals();
  std::vector<const Term_*> args;
  for (const Term_* t : terminals_) {
    if (t->get_arity() == 0) {
      iteration_terms_.push_back(t);
      continue;
    }
    args.clear();
    for (unsigned long i = 0; i < t->get_arity(); ++i)
      args.push_back(get_value(t->get_child(i)));
    iteration_terms_.push_back(mgr_.make_term(t->get_symbol(), args));
  }
  // Sorting by symbol and then by term id keeps the applications of one function together and puts
  // identical terms side by side, which std::unique needs to remove them.
  std::sort(iteration_terms_.begin(), iteration_terms_.end(), [](const Term_* a, const Term_* b) {
    const auto sa = a->get_symbol()->get_id();
    const auto sb = b->get_symbol()->get_id();
    return sa != sb ? sa < sb : a->get_id() < b->get_id();
  });
  iteration_terms_.erase(std::unique(iteration_terms_.begin(), iteration_terms_.end()),
                         iteration_terms_.end());
}

ModelStore::ModelIterator ModelStore::begin() {
  build_iteration_terms();
  return ModelIterator(this, 0);
}

// Builds the list as begin() does, so the two may be called in either order and still refer to the
// same sequence.
ModelStore::ModelIterator ModelStore::end() {
  build_iteration_terms();
  return ModelIterator(this, iteration_terms_.size());
}

const ModelStore::ModelIterator::value_type& ModelStore::ModelIterator::operator*() {
  const Term_* t = store_->iteration_terms_[pos_];
  // The value is worked out when the entry is read, which can extend the model through
  // get_value(). The returned reference points into the iterator and is overwritten by the next
  // dereference.
  current_ = {t, store_->get_value(t)};
  return current_;
}

} // namespace qrx
