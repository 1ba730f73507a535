// The theory manager's answers to the array solver's model questions.
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

namespace qrx {

namespace {

// Leaves the array solver out of the manager's loops for one operation.
class MaskArrays {
public:
  // An index past the last solver makes the mask do nothing.
  MaskArrays(TheoryManager* m, std::size_t index)
      : m_(m), index_(index), was_(index < m->num_solvers() && m->is_enabled(index)) {
    if (index_ < m_->num_solvers()) m_->set_enabled(index_, false);
  }
  // Restores the earlier state instead of simply enabling, so masks nest: an inner one finds the
  // solver off and leaves it off, and the outermost one turns it back on. It also runs on early
  // returns and exceptions.
  ~MaskArrays() {
    if (index_ < m_->num_solvers()) m_->set_enabled(index_, was_);
  }
  MaskArrays(const MaskArrays&) = delete;
  MaskArrays& operator=(const MaskArrays&) = delete;

private:
  TheoryManager* m_;
  std::size_t index_;
  bool was_;
};

} // namespace

// Judges the type of t rather than its top symbol, by asking s about a constant of that type. An
// integer-valued array read is thus treated as an integer constant would be. The probe is cached
// by type, so repeated questions make no further symbols.
bool TManagerModelComputer::is_alien_type(TheorySolver* s, const Term_* t) {
  const Type* type = TermManager::type_of(t);
  auto it = probe_constants.find(type);
  if (it == probe_constants.end()) {
    TermManager* tm = manager->term_manager;
    const Term_* probe = tm->make_constant(tm->make_unique_symbol(".tp2const", type));
    it = probe_constants.insert({type, probe}).first;
  }
  return s->is_alien(it->second);
}

bool TManagerModelComputer::qualifies(std::size_t i, const Term_* t) {
  TheorySolver* s = manager->solvers[i];
  return manager->enabled[i] && !s->uses_egraph() && !is_alien_type(s, t);
}

// The manager's solver order decides when several solvers qualify; null means none does.
TheorySolver* TManagerModelComputer::first_qualifying(const Term_* t) {
  for (std::size_t i = 0; i < manager->solvers.size(); ++i)
    if (qualifies(i, t)) return manager->solvers[i];
  return nullptr;
}

// Returns true only when this call built the models. False means either that none were pending or
// that a solver still has lemmas; in the latter case build_pending stays set and a later call
// tries again.
bool TManagerModelComputer::build_models() {
  const bool pending = build_pending;
  if (pending) {
    // A solver whose check left lemmas has no model of this assignment;
    // the next complete check, after its lemmas, asks again.
    for (std::size_t i = 0; i < manager->solvers.size(); ++i)
      if (i != array_solver_index && manager->enabled[i] && manager->solvers[i]->has_lemmas())
        return false;
    MaskArrays mask(manager, array_solver_index);
    manager->build_model();
    // Cleared only after build_model returns, so an exception there leaves the request pending.
    build_pending = false;
  }
  return pending;
}

const Term_* TManagerModelComputer::get_value(const Term_* t) {
  // Boolean elements and indices have the values of the engine's model.
  TermManager* tm = manager->term_manager;
  if (TermManager::type_of(t) == tm->get_bool_type() && manager->bool_values != nullptr) {
    const int v = manager->bool_values->model_value(t);
    // A negative value means the Boolean search has none, and the term goes on to the solvers
    // below.
    if (v >= 0) return v == 1 ? tm->get_true_term() : tm->get_false_term();
  }
  // Without the mask the manager could put the question back to the array solver, which is the one
  // asking.
  MaskArrays mask(manager, array_solver_index);
  if (manager->term_manager->get_tag(t->get_symbol()) == SymbolTag::ARRAY_READ) {
    // The values the model store gives arithmetic terms: an array read as
    // an index or an element of the array model takes the same one.
    if (const Term_* v = manager->nonlinear_model_value(t)) return v;
    if (TheorySolver* s = first_qualifying(t)) return s->get_model_value(t);
    if (!manager->solvers.empty() && manager->enabled[TheoryManager::EUF])
      return manager->solvers[TheoryManager::EUF]->get_model_value(t);
    return nullptr;
  }
  return manager->get_model_value(t);
}

// Makes t an interface term for the qualifying solvers. A solver whose bit is already set is
// passed over, so repeating the call adds no second record and no second notification.
void TManagerModelComputer::share_term(const Term_* t) {
  bool new_interface = false;
  for (std::size_t i = 0; i < manager->solvers.size(); ++i) {
    if (!qualifies(i, t)) continue;
    TheoryManager::SharedConst& entry = manager->shared_consts[t];
    const auto bit = static_cast<std::uint16_t>(1u << i);
    if ((entry.groups & bit) != 0) continue;
    entry.groups = static_cast<std::uint16_t>(entry.groups | bit);
    ++entry.group_count;
    TheoryManager::TrailRecord shared;
    shared.kind = TheoryManager::TRAIL_SHARED;
    shared.shared = std::make_unique<TheoryManager::SharedBit>(
        TheoryManager::SharedBit{t, static_cast<int>(i)});
    manager->interface_trail.push_back(std::move(shared));
    manager->solvers[i]->notify_interface_term(t);
    // Tested before t is inserted below; the flag stays false when no solver was newly notified,
    // and then no interface record is made.
    if (manager->interface_terms.count(t) == 0) new_interface = true;
  }
  // Undoing the interface record takes t out of every solver's interface;
  // a term that was an interface term before keeps its older record.
  if (new_interface && manager->interface_terms.insert(t).second) {
    TheoryManager::TrailRecord r;
    r.kind = TheoryManager::TRAIL_INTERFACE;
    r.term = t;
    manager->interface_trail.push_back(std::move(r));
  }
}

// Asks in the same order as get_value, without the model store. -1 means no hint and is the answer
// for terms that are not array reads.
int TManagerModelComputer::get_value_hint(const Term_* t) {
  if (!manager->term_manager->is_array_read(t->get_symbol())) return -1;
  MaskArrays mask(manager, array_solver_index);
  if (TheorySolver* s = first_qualifying(t)) return s->get_model_value_hint(t);
  if (!manager->solvers.empty() && manager->enabled[TheoryManager::EUF])
    return manager->solvers[TheoryManager::EUF]->get_model_value_hint(t);
  return -1;
}

// Reads the current assignment only, so an unassigned variable gives -1 even if the last model had
// a value for it.
int TManagerBoolValues::value(const Term_* t) const {
  return lookup(t, false);
}

int TManagerBoolValues::model_value(const Term_* t) const {
  return lookup(t, true);
}

// Returns 1 for true, 0 for false and -1 for unknown. Negations are stripped and their parity
// applied at the end: for NOT p with p true, v is 1 and the result 0, while two negations cancel
// out.
int TManagerBoolValues::lookup(const Term_* t, bool model) const {
  bool negated = false;
  const TermManager* tm = engine->term_manager();
  for (; tm->get_tag(t->get_symbol()) == SymbolTag::NOT; t = t->get_child(0))
    negated = !negated;
  int v;
  if (t == tm->get_true_term()) {
    v = 1;
  } else if (t == tm->get_false_term()) {
    v = 0;
  } else {
    const int x = engine->term_var(t);
    // Unknown is returned directly, because the final 1 - v would turn -1 into 2.
    if (x < 0) return -1;
    const dpll::Lit l = dpll::mk_lit(x, false);
    // A live assignment takes precedence over the stored model.
    if (!engine->is_undef(l)) {
      v = engine->is_true(l) ? 1 : 0;
    } else if (model && engine->decision_level() <= engine->base_level() &&
               (engine->get_model_value(x) & 2) == 0) {
      // Back at the base level after the search: the last model stands.
      v = engine->get_model_value(x) == l_True ? 1 : 0;
    } else {
      return -1;
    }
  }
  return negated ? 1 - v : v;
}

// Builds the constant array whose innermost elements are a fixed value of their sort. For an array
// of arrays of reals, arrays holds the outer and then the inner type, and element ends as the real
// sort.
const Term_* TManagerModelComputer::default_array(const Type* array_type) {
  TermManager* tm = manager->term_manager;
  // The element sorts of nested arrays, outermost first.
  std::vector<const Type*> arrays{array_type};
  const Type* element = nullptr;
  while (true) {
    const Type* index = nullptr;
    if (!tm->is_array_type(arrays.back(), &index, &element))
      throw TheoryManager::error("default array of a type that is no array type");
    // Because an element type is tested before it is pushed, the throw above can be reached only
    // for the type passed in.
    if (!tm->is_array_type(element)) break;
    arrays.push_back(element);
  }
  unsigned long w = 0;
  unsigned long e = 0;
  unsigned long m = 0;
  const Term_* value = nullptr;
  if (element == tm->get_int_type() || element == tm->get_real_type())
    value = tm->make_number(0);
  else if (tm->is_bv_type(element, &w))
    value = tm->make_bv_number(0, w);
  else if (tm->is_fp_type(element, &e, &m))
    value = tm->make_fp_bits_number(QNumber(0), e, m);
  else if (element == tm->get_fprounding_type())
    value = tm->make_fprounding_even();
  else
    value = tm->make_constant(tm->make_symbol("@_arr_zero_" + element->to_str(), element));
  // Wraps from the inside out: zero becomes a constant inner array, which then becomes the element
  // of the outer one. Going the other way would give the outer array an element of the wrong sort.
  for (std::size_t i = arrays.size(); i-- > 0;)
    value = tm->make_array_const(arrays[i], value);
  return value;
}

} // namespace qrx
