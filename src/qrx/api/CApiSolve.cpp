// The C interface's assertions, backtrack points, checks and models.
#include "qrx/api/Records.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/opt/OptEnvironment.h"

#include <sstream>

using qrx::Term_;
using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::model_of;
using qrx::api::term_arg;
using qrx::api::term_args;

// No terminator is added, so the count is the only way to know the length. It is optional, and is
// written only after the array has been obtained and filled.
qrx_term* qrx::api::malloc_terms(const std::vector<const Term_*>& terms, size_t* count) {
  qrx_term* out = malloc_array<qrx_term>(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i)
    out[i] = handle(terms[i]);
  if (count) *count = terms.size();
  return out;
}

namespace {

// Runs body on env's environment: 0, or -1 with the message kept.
template <class F> int status(qrx_env env, F&& body) {
  // The result 0 says only that body did not throw; whatever body returns is dropped.
  return env_guarded(env, -1, [&] {
    body(*env->environment);
    return 0;
  });
}

// An iterator record over [begin, end), the first pair computed.
qrx_model_iterator new_iterator(qrx::ModelStore::ModelIterator begin,
                                qrx::ModelStore::ModelIterator end) {
  // Held by a unique_ptr until the end, so the record is freed if computing the first pair throws.
  // After release the caller owns it and ends it with qrx_destroy_model_iterator.
  auto it = std::make_unique<qrx_model_iterator_record>(qrx_model_iterator_record{begin, end});
  // The dereference is done for its effect alone. The end must not be dereferenced, so an empty
  // model skips it.
  if (it->current != it->end) *it->current;
  return it.release();
}

} // namespace

extern "C" {

int qrx_assert_formula(qrx_env env, qrx_term formula) {
  return status(
      env, [&](qrx::Environment& e) { e.assert_formula(qrx::api::formula_arg(env, formula)); });
}

// An optimising environment moves its objectives' backtrack points first.
int qrx_push_backtrack_point(qrx_env env) {
  return status(env, [](qrx::Environment& e) {
    if (auto* o = dynamic_cast<qrx::opt::OptEnvironment*>(&e)) o->push_obj_backtrack_point();
    e.push_backtrack_point();
  });
}

int qrx_pop_backtrack_point(qrx_env env) {
  // Mirrors the push: both stacks move together, or objectives and assertions would stand at
  // different depths. For a plain environment the cast gives null and only its own point is
  // popped.
  return status(env, [](qrx::Environment& e) {
    if (auto* o = dynamic_cast<qrx::opt::OptEnvironment*>(&e)) o->pop_obj_backtrack_point();
    e.pop_backtrack_point();
  });
}

int qrx_num_backtrack_points(qrx_env env) {
  return env_guarded(env, -1,
                     [&] { return static_cast<int>(env->environment->num_backtrack_points()); });
}

int qrx_reset_env(qrx_env env) {
  return status(env, [](qrx::Environment& e) { e.reset_assertions(); });
}

int qrx_add_preferred_for_branching(qrx_env env, qrx_term atom, int phase) {
  // 1 prefers true, 0 prefers false, and any other number, such as -1, leaves the phase open.
  const qrx::lbool value = phase == 1 ? qrx::l_True : phase == 0 ? qrx::l_False : qrx::l_Undef;
  return status(
      env, [&](qrx::Environment& e) { e.add_preferred_for_branching(term_arg(env, atom), value); });
}

int qrx_clear_preferred_for_branching(qrx_env env) {
  return status(env, [](qrx::Environment& e) { e.clear_preferred_for_branching(); });
}

qrx_result qrx_solve(qrx_env env) {
  return env_guarded(env, -1, [&] {
    const int r = env->environment->check();
    // Only 1 and 0 pass through. Any other answer becomes -1, which is also the value for an
    // error.
    return r == 1 || r == 0 ? r : -1;
  });
}

qrx_result qrx_solve_with_assumptions(qrx_env env, qrx_term* assumptions, size_t count) {
  return env_guarded(env, -1, [&] {
    qrx::TermManager* tm = env->environment->get_term_manager();
    std::vector<qrx::TheoryLit> lits;
    lits.reserve(count);
    for (const Term_* t : term_args(env, assumptions, count)) {
      // Splits an assumption into an atom and a sign: a becomes (a, false) and not a becomes (a,
      // true). Just one negation is removed, so not not a keeps not a as its atom.
      const bool negated = tm->get_tag(t->get_symbol()) == qrx::SymbolTag::NOT;
      lits.emplace_back(negated ? t->get_child(0) : t, negated);
    }
    const int r = env->environment->check_with_assumptions(lits);
    return r == 1 || r == 0 ? r : -1;
  });
}

qrx_term* qrx_get_unsat_assumptions(qrx_env env, size_t* out_count) {
  return env_guarded<qrx_term*>(env, nullptr, [&] {
    qrx::Environment& e = *env->environment;
    qrx::TermManager* tm = e.get_term_manager();
    std::vector<const Term_*> terms;
    for (auto it = e.unsat_assumptions_begin(), end = e.unsat_assumptions_end(); it != end; ++it) {
      const qrx::TheoryLit l = *it;
      // Undoes the split made in qrx_solve_with_assumptions: a negated literal on a comes back as
      // the term not a.
      terms.push_back(l.negated() ? tm->make_not(l.atom()) : l.atom());
    }
    return qrx::api::malloc_terms(terms, out_count);
  });
}

qrx_term* qrx_get_unsat_core(qrx_env env, size_t* out_count) {
  return env_guarded<qrx_term*>(env, nullptr, [&] {
    qrx::Environment& e = *env->environment;
    auto begin = e.unsat_core_begin(); // brings the core up to date
    // begin has its own statement because C++ does not fix the order in which arguments are
    // evaluated, and the end must be asked for after the update.
    std::vector<const Term_*> core(begin, e.unsat_core_end());
    return qrx::api::malloc_terms(core, out_count);
  });
}

qrx_term* qrx_get_unsat_core_ext(qrx_env env, size_t* out_count, qrx_unsat_core_extractor func,
                                 void* user_data) {
  return env_guarded<qrx_term*>(env, nullptr, [&] {
    qrx::Environment& e = *env->environment;
    // The extractor lives in this stack frame, so the environment may point to it only during this
    // call.
    qrx::CBooleanUnsatCoreExtractor extractor(func, user_data);
    e.set_external_core_extractor(&extractor);
    // Declared after the extractor and so run before it is destroyed, on an exception too. It sets
    // the pointer to null and does not restore an extractor installed earlier.
    qrx::ScopeExit uninstall([&] { e.set_external_core_extractor(nullptr); });
    // The inner call has its own guard, so its failure arrives here as NULL and not as an
    // exception.
    return qrx_get_unsat_core(env, out_count);
  });
}

qrx_term* qrx_get_theory_lemmas(qrx_env env, size_t* out_count) {
  return env_guarded<qrx_term*>(env, nullptr, [&] {
    qrx::Environment& e = *env->environment;
    std::vector<const Term_*> lemmas;
    for (auto it = e.theory_lemmas_begin(), end = e.theory_lemmas_end(); it != end; ++it)
      lemmas.push_back(*it);
    // The count is written before the array is taken.
    if (out_count) *out_count = lemmas.size();
    return qrx::api::malloc_terms(lemmas, nullptr);
  });
}

char* qrx_get_search_stats(qrx_env env) {
  return env_guarded<char*>(env, nullptr, [&] {
    std::ostringstream out;
    env->environment->print_stats(out, "");
    return qrx::api::malloc_copy(out.str());
  });
}

qrx_term* qrx_get_asserted_formulas(qrx_env env, size_t* out_count) {
  return env_guarded<qrx_term*>(env, nullptr, [&] {
    std::vector<const Term_*> formulas;
    env->environment->get_asserted_formulas(&formulas);
    return qrx::api::malloc_terms(formulas, out_count);
  });
}

qrx_term qrx_get_model_value(qrx_env env, qrx_term t) {
  return env_guarded<qrx_term>(
      env, nullptr, [&] { return handle(env->environment->get_model_value(term_arg(env, t))); });
}

qrx_model_iterator qrx_create_model_iterator(qrx_env env) {
  return env_guarded<qrx_model_iterator>(env, nullptr, [&] {
    return new_iterator(env->environment->model_begin(), env->environment->model_end());
  });
}

int qrx_model_iterator_has_next(qrx_model_iterator i) {
  // NULL (the failure value of the iterator makers) has nothing next.
  return i != nullptr && i->current != i->end;
}

// Gives 0 with the pair written, or -1 for a null argument, at the end, or on an error.
int qrx_model_iterator_next(qrx_model_iterator i, qrx_term* t, qrx_term* v) {
  if (i == nullptr || t == nullptr || v == nullptr || i->current == i->end) return -1;
  return guarded(nullptr, -1, [&] {
    // The names may refer into the pair the iterator holds, so both handles are written before it
    // moves on.
    const auto& [term, value] = *i->current;
    *t = handle(term);
    *v = handle(value);
    ++i->current;
    return 0;
  });
}

// Deleting NULL does nothing, so the failure value of the makers is accepted. The zeros are there
// because guarded has to return something.
void qrx_destroy_model_iterator(qrx_model_iterator i) {
  guarded(nullptr, 0, [&] {
    delete i;
    return 0;
  });
}

qrx_model qrx_get_model(qrx_env env) {
  return env_guarded<qrx_model>(env, nullptr, [&] {
    qrx::ModelStore* store = env->environment->get_model_store();
    if (store == nullptr) throw qrx::Exception("no model available");
    // State 0 makes the model be computed now; in other states the store is used as it is.
    if (store->state() == 0) env->environment->compute_model();
    // Taken after the computation, so an exception there leaves no extra reference behind. The
    // caller gives this one back with qrx_destroy_model.
    store->add_ref();
    return handle(store);
  });
}

void qrx_destroy_model(qrx_model m) {
  guarded(nullptr, 0, [&] {
    qrx::ModelStore::release(model_of(m));
    return 0;
  });
}

qrx_term qrx_model_eval(qrx_model m, qrx_term t) {
  return guarded<qrx_term>(nullptr, nullptr, [&] {
    qrx::ModelStore* store = qrx::api::model_arg(m);
    // There is no environment in this call, so the term is checked against the term manager of the
    // model itself.
    return handle(store->get_value(term_arg(store->manager(), t)));
  });
}

qrx_model_iterator qrx_model_create_iterator(qrx_model m) {
  return guarded<qrx_model_iterator>(nullptr, nullptr, [&] {
    qrx::ModelStore* store = qrx::api::model_arg(m);
    return new_iterator(store->begin(), store->end());
  });
}

} // extern "C"

// Hands the model over as an array closed by NULL, with a count that leaves the NULL out: two
// literals give three entries and the count 2. The buffer is reused, so the array holds only until
// the next model, and a callback that wants to keep handles must copy them.
bool qrx::CAllSatModelFoundHook::operator()(const std::vector<TheoryLit>& model) const {
  buffer_.clear();
  buffer_.reserve(model.size() + 1);
  TermManager* tm = env_->get_term_manager();
  for (const TheoryLit& l : model)
    buffer_.push_back(handle(l.negated() ? tm->make_not(l.atom()) : l.atom()));
  buffer_.push_back(nullptr);
  return func_(buffer_.data(), static_cast<int>(model.size()), user_data_) != 0;
}

bool qrx::CModelFoundHook::operator()(ModelStore::ModelIterator begin,
                                      ModelStore::ModelIterator end) const {
  // This record is on the stack and lent for the duration of the callback, which must neither keep
  // it nor pass it to qrx_destroy_model_iterator, since that would delete it.
  qrx_model_iterator_record range{begin, end};
  if (range.current != range.end) *range.current;
  return func_(&range, user_data_) != 0;
}

bool qrx::CBooleanUnsatCoreExtractor::extract_core(const std::vector<std::vector<int>>& clauses,
                                                   const std::vector<int>& groups,
                                                   std::vector<int>& core) {
  std::vector<int> flat;
  for (const std::vector<int>& c : clauses) {
    flat.insert(flat.end(), c.begin(), c.end());
    // A 0 closes a clause in the flat list: the clauses {1, -2} and {3} become 1, -2, 0, 3, 0,
    // with n = 2.
    flat.push_back(0);
  }
  // core starts as a copy of the groups and is overwritten in place by the extractor. The caller
  // may pass the same vector for both, and then there is nothing to copy.
  if (&core != &groups) core = groups;
  int n = static_cast<int>(clauses.size());
  // The extractor writes into the group list; an empty one still needs a
  // place to point at.
  if (core.empty()) core.reserve(1);
  // n goes in as the number of clauses and comes back as the number of entries kept; a nonzero
  // answer means failure.
  if (func_(flat.data(), core.data(), &n, user_data_) != 0) return false;
  // A count outside 0 to core.size() is refused, so the resize below can only shrink the list and
  // never adds entries the extractor did not write.
  if (n < 0 || static_cast<std::size_t>(n) > core.size()) return false;
  core.resize(static_cast<std::size_t>(n));
  return true;
}

extern "C" {

int qrx_all_sat(qrx_env env, qrx_term* important, size_t count, qrx_all_sat_model_callback func,
                void* user_data) {
  // The -1 is neither 1 nor 0, so the longer form leaves the phase open.
  return qrx_all_sat_ext(env, important, count, -1, func, user_data);
}

int qrx_all_sat_ext(qrx_env env, qrx_term* important, size_t count, int value,
                    qrx_all_sat_model_callback func, void* user_data) {
  return env_guarded(env, -1, [&] {
    if (func == nullptr) throw qrx::Exception("no model callback given (NULL)");
    // The hook is a local object that allsat uses while this call runs. It carries func and
    // user_data to the callback.
    qrx::CAllSatModelFoundHook hook(env->environment.get(), func, user_data);
    const qrx::lbool phase = value == 1 ? qrx::l_True : value == 0 ? qrx::l_False : qrx::l_Undef;
    return env->environment->allsat(hook, term_args(env, important, count), phase);
  });
}

int qrx_solve_diversify(qrx_env env, qrx_term* terms, size_t count,
                        qrx_diversify_model_callback func, void* user_data) {
  return env_guarded(env, -1, [&] {
    if (func == nullptr) throw qrx::Exception("no model callback given (NULL)");
    // Unlike the all-sat callback, this one receives a model iterator and not an array of
    // literals.
    qrx::CModelFoundHook hook(func, user_data);
    return env->environment->diversify(hook, term_args(env, terms, count));
  });
}

} // extern "C"
