// The C interface of the SMT IC3 engine over its facade: every entry point
// runs its call inside a guard that keeps the failure's text in the handle.
#include "qrx/ic3/api/qrxic3.h"

#include "qrx/api/Records.h"
#include "qrx/env/Streams.h"
#include "qrx/ic3/api/Records.h"
#include "qrx/ic3/facade/ProverState.h"
#include "qrx/ic3/witness/WitnessChecker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::api::handle;
using qrx::ic3::CParamRegionCallback;
using qrx::ic3::CSearchBoundCallback;
using qrx::ic3::Prover;

const char* const kOutOfMemory = "out of memory";

// The one route from the C calls into the engine: body runs under qrx::api::guarded, which gets
// the handle's last_error for the message and the value to return on failure. A null handle
// returns failed at once, as there is nowhere to keep a text. Since this is noexcept, an exception
// that got past the guard would end the program instead of unwinding into C callers.
template <class T, class F> T guarded(qrx_ic3 h, T failed, F&& body) noexcept {
  if (h == nullptr) return failed;
  return qrx::api::guarded<T>(&h->last_error, failed, body);
}

// A term given by the caller: null stays null (the facade names what is
// missing); any other must be one of the engine's term manager.
const Term_* term_in(qrx_ic3 h, qrx_term t) {
  if (t == nullptr) return nullptr;
  return qrx::api::term_arg(*h->engine.get_state()->system.get_term_manager(), t);
}

qrx::TermManager& terms_of(qrx_ic3 h) {
  return *h->engine.get_state()->system.get_term_manager();
}

// The checks of the caller's terms at the call, each failure naming the call
// and the argument; a null term is left to the facade, which names it.
const Term_* boolean_in(qrx_ic3 h, qrx_term t, const char* call, const char* what) {
  // term_in comes first so that type_of sees only null-checked terms of this engine's manager. The
  // sort test then compares pointers, which works because both types come from that same manager.
  const Term_* f = term_in(h, t);
  if (f != nullptr && qrx::TermManager::type_of(f) != terms_of(h).get_bool_type())
    throw qrx::Exception(call) << ": " << what << " must be Boolean";
  return f;
}

bool is_uninterpreted_constant(qrx_ic3 h, const Term_* t) {
  return terms_of(h).is_constant(t->get_symbol());
}

// The number of a proof's verdict. The facade answers only HOLDS or
// VIOLATED: a proof without an answer is its QRX_IC3_NO_ANSWER error.
int c_verdict(qrx::ic3::Verdict v) {
  // The switch has no default, so a compiler can warn when a new verdict is left out. UNKNOWN, or
  // a value outside the enumeration, drops to the return below.
  switch (v) {
  case qrx::ic3::Verdict::HOLDS:
    return QRX_IC3_HOLDS;
  case qrx::ic3::Verdict::VIOLATED:
    return QRX_IC3_VIOLATED;
  case qrx::ic3::Verdict::UNKNOWN:
    break;
  }
  return QRX_IC3_NO_ANSWER;
}

// The largest step of a step constraint: the unrolling counts its steps in
// an int.
constexpr int kMaxStep = 2147483646;

// Returns the engine's result for the new property as an int, or -1 on failure. Kind 0 is special:
// the engine gets a null formula and f is not looked at, so even a term of another manager raises
// no error here. For other kinds f must be Boolean or null, and call is the name that the error
// text shows.
int add_property(qrx_ic3 h, qrx_term f, int kind, const char* call) {
  return guarded(h, -1, [&] {
    if (kind == 0) return static_cast<int>(h->engine.add_property(nullptr, 0));
    return static_cast<int>(h->engine.add_property(boolean_in(h, f, call, "a property"), kind));
  });
}

template <class T> T* malloc_block(std::size_t n) {
  // A request for zero elements still allocates one, because malloc(0) may return null and that
  // would be taken for lack of memory. The result is therefore non-null even for an empty list,
  // which lets callers use null for failure alone. The memory is uninitialised, and it comes from
  // malloc so that C code can release it with free.
  void* p = std::malloc((n == 0 ? 1 : n) * sizeof(T));
  if (p == nullptr) throw qrx::Exception(kOutOfMemory);
  return static_cast<T*>(p);
}

char* malloc_text(const std::string& text) {
  char* out = malloc_block<char>(text.size() + 1);
  // Copies by length, so a zero byte inside the text is kept, though a C reader will stop there.
  // The terminator takes the extra byte: a text of 5 characters needs a block of 6.
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

// Null entries stay null and do not go through handle. Neither the length nor a terminator is
// added, so a caller whose reader needs an end mark must append a null to the vector first.
qrx_term* malloc_terms(const std::vector<const Term_*>& terms) {
  qrx_term* out = malloc_block<qrx_term>(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i)
    out[i] = terms[i] == nullptr ? nullptr : handle(terms[i]);
  return out;
}

// Indices cross as ints, widened with their sign: a negative one is out of
// every range.
std::size_t index_of(int i) {
  // The step through long long keeps the sign: -1 becomes the largest size_t value, which the
  // engine's range check then has to reject.
  return static_cast<std::size_t>(static_cast<long long>(i));
}

} // namespace

extern "C" {

qrx_ic3 qrx_create_ic3(qrx_env env) {
  if (env == nullptr || env->environment == nullptr) return nullptr;
  try {
    // The unique_ptr owns the record until release, so it is freed if setting the option throws. A
    // failed creation leaves no handle to ask for a message; the caller sees just null.
    auto h = std::make_unique<qrx_ic3_record>(env);
    // k-liveness alone can only prove: a violated liveness property would
    // raise its count without end. A handle confirms counterexamples with
    // the inner bounded checker, as the tool's own commands do; setting
    // live.klive_use_bmc to false gives the proof-only search.
    h->engine.set_option("live.klive_use_bmc", "true");
    return h.release();
  } catch (...) {
    return nullptr;
  }
}

void qrx_destroy_ic3(qrx_ic3 h) {
  delete h;
}

const char* qrx_ic3_last_error_message(qrx_ic3 h) {
  // The pointer leads into the handle's own string. It must not be freed, and it stops being valid
  // when a later call changes last_error or the handle is destroyed.
  return h == nullptr ? nullptr : h->last_error.c_str();
}

char* qrx_ic3_get_version(void) {
  // There is no handle here, so the guard writes a failure's text into this local string, and it
  // is dropped. The caller sees null.
  std::string ignored;
  return qrx::api::guarded<char*>(&ignored, nullptr,
                                  [] { return malloc_text(qrx::ic3::get_version()); });
}

const char* qrx_ic3_get_version_id(void) {
  return qrx_get_version_id();
}

int qrx_ic3_set_verbosity(qrx_ic3 h, int level) {
  return guarded(h, -1, [&] {
    h->engine.set_verbosity(static_cast<std::uint64_t>(static_cast<long long>(level)));
    return 0;
  });
}

int qrx_ic3_setopt(qrx_ic3 h, const char* name, const char* value) {
  return guarded(h, -1, [&] {
    if (name == nullptr || value == nullptr) throw qrx::Exception("invalid option arguments");
    h->engine.set_option(name, value);
    return 0;
  });
}

int qrx_ic3_parse_opts(qrx_ic3 h, const char* text) {
  return guarded(h, -1, [&] {
    if (text == nullptr) throw qrx::Exception("Error reading configuration");
    h->engine.parse_options(text);
    return 0;
  });
}

char* qrx_ic3_opthelp(qrx_ic3 h) {
  return guarded<char*>(h, nullptr, [&] { return malloc_text(h->engine.options_help()); });
}

int qrx_ic3_add_state_var(qrx_ic3 h, qrx_term var, qrx_term next) {
  return guarded(h, -1, [&] {
    const Term_* v = term_in(h, var);
    const Term_* n = term_in(h, next);
    // The checks need both terms, so they are skipped when either is null and the engine is left
    // to report it. Otherwise both must be uninterpreted constants, next included, and their types
    // must be the same object.
    if (v != nullptr && n != nullptr &&
        (!is_uninterpreted_constant(h, v) || !is_uninterpreted_constant(h, n) ||
         qrx::TermManager::type_of(v) != qrx::TermManager::type_of(n)))
      throw qrx::Exception("qrx_ic3_add_state_var: a state variable must be an uninterpreted "
                           "constant of its next's sort");
    h->engine.add_state_var(v, n);
    return 0;
  });
}

int qrx_ic3_set_init(qrx_ic3 h, qrx_term f) {
  return guarded(h, -1, [&] {
    h->engine.set_init(boolean_in(h, f, "qrx_ic3_set_init", "init"));
    return 0;
  });
}

int qrx_ic3_set_trans(qrx_ic3 h, qrx_term f) {
  return guarded(h, -1, [&] {
    h->engine.set_trans(boolean_in(h, f, "qrx_ic3_set_trans", "trans"));
    return 0;
  });
}

int qrx_ic3_add_invar_property(qrx_ic3 h, qrx_term f) {
  return add_property(h, f, qrx::ic3::Engine::PROP_INVAR, "qrx_ic3_add_invar_property");
}

int qrx_ic3_add_property(qrx_ic3 h, qrx_term f, int kind) {
  return add_property(h, f, kind, "qrx_ic3_add_property");
}

int qrx_ic3_add_init_constraint(qrx_ic3 h, qrx_term f) {
  return guarded(h, -1, [&] {
    h->engine.add_init_constraint(boolean_in(h, f, "qrx_ic3_add_init_constraint", "a constraint"));
    return 0;
  });
}

int qrx_ic3_add_step_constraint(qrx_ic3 h, qrx_term f, int step) {
  return guarded(h, -1, [&] {
    const Term_* c = boolean_in(h, f, "qrx_ic3_add_step_constraint", "a constraint");
    // The term is checked before the step, so when both are wrong the error is about the term.
    // Step 0 is allowed.
    if (step < 0 || step > kMaxStep)
      throw qrx::Exception("qrx_ic3_add_step_constraint: step must be between 0 and ")
          << kMaxStep << ", not " << step;
    h->engine.add_step_constraint(c, step);
    return 0;
  });
}

int qrx_ic3_add_trans_constraint(qrx_ic3 h, qrx_term f) {
  return guarded(h, -1, [&] {
    h->engine.add_trans_constraint(
        boolean_in(h, f, "qrx_ic3_add_trans_constraint", "a constraint"));
    return 0;
  });
}

int qrx_ic3_add_param(qrx_ic3 h, qrx_term var) {
  return guarded(h, -1, [&] {
    const Term_* v = term_in(h, var);
    if (v != nullptr && !is_uninterpreted_constant(h, v))
      throw qrx::Exception("qrx_ic3_add_param: a parameter must be an uninterpreted constant");
    h->engine.add_param(v);
    return 0;
  });
}

int qrx_ic3_add_predicate(qrx_ic3 h, qrx_term pred) {
  return guarded(h, -1, [&] {
    h->engine.add_predicate(term_in(h, pred));
    return 0;
  });
}

int qrx_ic3_set_kzeno_time_var(qrx_ic3 h, qrx_term var) {
  return guarded(h, -1, [&] {
    h->engine.set_kzeno_time_var(term_in(h, var));
    return 0;
  });
}

int qrx_ic3_set_kzeno_bound(qrx_ic3 h, int prop_idx, qrx_term bound) {
  return guarded(h, -1, [&] {
    h->engine.set_kzeno_bound(index_of(prop_idx), term_in(h, bound));
    return 0;
  });
}

int qrx_ic3_add_diverging_var(qrx_ic3 h, qrx_term var, unsigned n, const qrx_term* preds) {
  return guarded(h, -1, [&] {
    if (n > 0 && preds == nullptr) throw qrx::Exception("invalid predicate");
    // With n equal to 0 nothing happens, and var is not examined either. Predicates go to the
    // engine one by one, so an error at the third comes after the first two have been handed over.
    for (unsigned i = 0; i < n; ++i)
      h->engine.add_diverging_var_predicate(term_in(h, var), term_in(h, preds[i]));
    return 0;
  });
}

int qrx_ic3_init(qrx_ic3 h, int mode) {
  return guarded(h, -1, [&] {
    h->engine.initialize(mode);
    return 0;
  });
}

int qrx_ic3_set_search_bound_callback(qrx_ic3 h, qrx_ic3_search_bound_callback cb,
                                      void* user_data) {
  return guarded(h, -1, [&] {
    // The engine gets a raw pointer, while the handle owns the adapter and must keep it alive. A
    // null cb leaves the adapter empty, so the engine is given null. If the engine call throws,
    // the move below is not reached: the handle keeps its old adapter and the new one is freed.
    std::unique_ptr<CSearchBoundCallback> adapter;
    if (cb != nullptr) adapter.reset(new CSearchBoundCallback(cb, user_data));
    // The facade hands the new adapter to a prover it keeps before the old
    // one goes.
    h->engine.set_search_bound_callback(adapter.get());
    h->search_bound_adapter = std::move(adapter);
    return 0;
  });
}

int qrx_ic3_set_param_region_callbacks(qrx_ic3 h, qrx_ic3_param_region_callback region_cb,
                                       qrx_ic3_param_value_callback value_cb, void* user_data) {
  return guarded(h, -1, [&] {
    std::unique_ptr<CParamRegionCallback> adapter;
    // One callback is enough to make an adapter, which then receives null for the other. Ownership
    // and order are as in qrx_ic3_set_search_bound_callback.
    if (region_cb != nullptr || value_cb != nullptr)
      adapter.reset(new CParamRegionCallback(region_cb, value_cb, user_data));
    h->engine.set_param_region_callback(adapter.get());
    h->param_region_adapter = std::move(adapter);
    return 0;
  });
}

int qrx_ic3_prove(qrx_ic3 h, int prop_idx) {
  // Reset before the guard, so a reason from an earlier proof cannot outlast this call, whichever
  // way it ends.
  if (h != nullptr) h->no_answer_reason = -1;
  return guarded(h, -1, [&] {
    try {
      return c_verdict(h->engine.prove(index_of(prop_idx)));
    } catch (const Prover::error& e) {
      h->last_error = e.what();
      if (e.get_code() == QRX_IC3_NO_ANSWER) {
        // The facade leaves the text empty when the prover gave no reason
        // of its own.
        h->no_answer_reason =
            h->last_error.empty() ? QRX_IC3_SEARCH_STOPPED : QRX_IC3_PROVER_REASON;
        if (h->last_error.empty()) h->last_error = "selected algorithm returned unknown";
      }
      return static_cast<int>(e.get_code());
    }
  });
}

int qrx_ic3_no_answer_reason(qrx_ic3 h) {
  return h == nullptr ? -1 : h->no_answer_reason;
}

qrx_term* qrx_ic3_witness(qrx_ic3 h) {
  // Assumes a general error first; the handler below narrows it to QRX_IC3_NO_TRACE when the code
  // says so, and success sets it to 0. The error is thrown again so that the guard still records
  // its text.
  if (h != nullptr) h->witness_failure = QRX_IC3_ERROR;
  qrx_term* w = guarded<qrx_term*>(h, nullptr, [&] {
    try {
      return malloc_terms(h->engine.witness());
    } catch (const Prover::error& e) {
      if (e.get_code() == QRX_IC3_NO_TRACE) h->witness_failure = QRX_IC3_NO_TRACE;
      throw;
    }
  });
  // A null handle makes guarded return null, so h is not dereferenced here. An empty witness still
  // comes back as a non-null block and counts as success.
  if (w != nullptr) h->witness_failure = 0;
  return w;
}

int qrx_ic3_witness_failure(qrx_ic3 h) {
  return h == nullptr ? 0 : h->witness_failure;
}

int qrx_ic3_witness_loopback(qrx_ic3 h) {
  return guarded(h, -1, [&] { return h->engine.witness_loopback(); });
}

qrx_term* qrx_ic3_witness_diverging_vars(qrx_ic3 h) {
  return guarded<qrx_term*>(h, nullptr, [&] {
    std::vector<const Term_*> vars = h->engine.witness_diverging_vars();
    // The caller gets no count, so a null entry marks the end of the array.
    vars.push_back(nullptr);
    return malloc_terms(vars);
  });
}

char** qrx_ic3_stats(qrx_ic3 h) {
  return guarded<char**>(h, nullptr, [&] {
    const qrx::ic3::Engine::Stats stats = h->engine.stats();
    // The layout is name, value, name, value and so on, then a null: 3 statistics take 7 pointers,
    // with the null at index 6. The array and each string in it are separate malloc blocks.
    char** out = malloc_block<char*>(2 * stats.size() + 1);
    std::size_t made = 0;
    try {
      for (const auto& [name, value] : stats) {
        out[made] = malloc_text(name);
        // made goes up only after a string has been stored, so it counts exactly the entries the
        // handler may free. If the second value fails to allocate, made is 3 and those three
        // strings are released before the array.
        ++made;
        out[made] = malloc_text(value);
        ++made;
      }
    } catch (...) {
      for (std::size_t i = 0; i < made; ++i)
        std::free(out[i]);
      std::free(out);
      throw;
    }
    out[made] = nullptr;
    return out;
  });
}

int qrx_ic3_num_state_vars(qrx_ic3 h) {
  return guarded(h, -1, [&] { return static_cast<int>(h->engine.num_state_vars()); });
}

int qrx_ic3_get_state_var(qrx_ic3 h, int i, qrx_term* var, qrx_term* next) {
  return guarded(h, -1, [&] {
    const auto [v, n] = h->engine.get_state_var(index_of(i));
    // Either output pointer may be null when the caller wants just one of the two. The lookup
    // comes first, so a bad index leaves both outputs untouched.
    if (var != nullptr) *var = handle(v);
    if (next != nullptr) *next = handle(n);
    return 0;
  });
}

qrx_term qrx_ic3_get_init(qrx_ic3 h) {
  return guarded<qrx_term>(h, nullptr, [&] { return handle(h->engine.get_init()); });
}

qrx_term qrx_ic3_get_trans(qrx_ic3 h) {
  return guarded<qrx_term>(h, nullptr, [&] { return handle(h->engine.get_trans()); });
}

int qrx_ic3_num_properties(qrx_ic3 h) {
  return guarded(h, -1, [&] { return static_cast<int>(h->engine.num_properties()); });
}

int qrx_ic3_num_params(qrx_ic3 h) {
  return guarded(h, -1, [&] { return static_cast<int>(h->engine.num_params()); });
}

int qrx_ic3_num_predicates(qrx_ic3 h) {
  return guarded(h, -1, [&] { return static_cast<int>(h->engine.num_predicates()); });
}

qrx_term qrx_ic3_get_property(qrx_ic3 h, int i) {
  return guarded<qrx_term>(h, nullptr, [&] { return handle(h->engine.get_property(index_of(i))); });
}

qrx_term qrx_ic3_get_param(qrx_ic3 h, int i) {
  return guarded<qrx_term>(h, nullptr, [&] { return handle(h->engine.get_param(index_of(i))); });
}

qrx_term qrx_ic3_get_predicate(qrx_ic3 h, int i) {
  return guarded<qrx_term>(h, nullptr,
                           [&] { return handle(h->engine.get_predicate(index_of(i))); });
}

int qrx_ic3_get_property_kind(qrx_ic3 h, int i) {
  // Failure gives 0 here, not -1; 0 is also the kind that add_property passes on without a
  // formula.
  return guarded(h, 0, [&] { return h->engine.get_property_kind(index_of(i)); });
}

void* qrx_ic3_get_learnt_info(qrx_ic3 h) {
  return guarded<void*>(h, nullptr,
                        [&] { return static_cast<void*>(h->engine.get_learnt_info()); });
}

int qrx_ic3_set_learnt_info(qrx_ic3 h, void* info) {
  // Failure is 1 for this call, where the other setters return -1, and a null handle counts as
  // failure. The cast below is unchecked, so info has to be a pointer obtained as learnt info.
  if (h == nullptr) return 1;
  return guarded(h, 1, [&] {
    h->engine.set_learnt_info(static_cast<const Prover::LearntInfo*>(info));
    return 0;
  });
}

int qrx_ic3_from_vmtlib(qrx_ic3 h, const char* text) {
  return guarded(h, -1, [&] {
    if (text == nullptr) throw qrx::Exception("invalid text");
    // The braces matter: with parentheses this line would declare a function named in, not a
    // stream.
    std::istringstream in{std::string(text)};
    h->engine.from_vmt(in);
    return 0;
  });
}

int qrx_ic3_from_vmtlib_file(qrx_ic3 h, FILE* file) {
  return guarded(h, -1, [&] {
    if (file == nullptr) throw qrx::Exception("invalid file");
    qrx::file_istream in(file);
    h->engine.from_vmt(in);
    return 0;
  });
}

// The whole text is built in memory before it is copied out, so a failure midway gives null and no
// partial result.
char* qrx_ic3_to_vmtlib(qrx_ic3 h) {
  return guarded<char*>(h, nullptr, [&] {
    std::ostringstream out;
    h->engine.to_vmt(out);
    return malloc_text(out.str());
  });
}

int qrx_ic3_to_vmtlib_file(qrx_ic3 h, FILE* file) {
  return guarded(h, -1, [&] {
    if (file == nullptr) throw qrx::Exception("invalid file");
    {
      // The inner block destroys the stream before fflush runs, so whatever its destructor still
      // passes on to the FILE is flushed too. The FILE is used after that and stays open for the
      // caller.
      qrx::file_ostream out(file);
      h->engine.to_vmt(out);
    }
    std::fflush(file);
    return 0;
  });
}

void qrx_ic3_destroy_learnt_info(void* info) {
  // No handle is needed, and null is accepted because deleting null does nothing. The cast must
  // name the type the object was handed out as, since a void pointer carries no type to check.
  delete static_cast<Prover::LearntInfo*>(info);
}

} // extern "C"

char* qrx_ic3_to_smtlib2_horn(qrx_ic3 h) {
  return guarded<char*>(h, nullptr, [&] {
    std::ostringstream out;
    h->engine.to_horn(out);
    return malloc_text(out.str());
  });
}

// Writes straight to the caller's file, so an error midway can leave part of the output there,
// unlike the string form above.
int qrx_ic3_to_smtlib2_horn_file(qrx_ic3 h, FILE* f) {
  return guarded(h, -1, [&] {
    if (f == nullptr) throw qrx::Exception("null file");
    qrx::file_ostream out(f);
    h->engine.to_horn(out);
    return 0;
  });
}
