// The records behind the C interface's handles, and the guard every entry
// point runs its work in.
#pragma once

#include "qrx/api/Adapters.h"
#include "qrx/api/quorix.h"
#include "qrx/env/Environment.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/ConfigurationSetter.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// A configuration: the record the options are written into when an
// environment is made, and the setter holding what was set and loaded.
struct qrx_config_record {
  qrx::Configuration config;
  qrx::ConfigurationSetter setter;
};

// An environment: the solver object, the text of the last failure of a
// call given this handle, the caller's termination test and outside SAT
// engine, the marks lent to term visits (two bits per term identifier)
// with the flag telling whether they are free, and the environments over
// the same term manager (this one among them), which a collection must
// know: each holds terms of its own.
struct qrx_env_record {
  using Family = std::vector<qrx_env_record*>;
  ~qrx_env_record() {
    if (family) std::erase(*family, this);
  }
  std::unique_ptr<qrx::Environment> environment;
  std::string last_error;
  qrx::CTerminationTest termination_test;
  qrx::CExternalDpllInterface external_dpll;
  std::vector<bool> mark_cache;
  bool mark_cache_free = true;
  std::shared_ptr<Family> family;
};

// A walk over the (term, value) pairs of a model.
struct qrx_model_iterator_record {
  qrx::ModelStore::ModelIterator current;
  qrx::ModelStore::ModelIterator end;
};

namespace qrx::api {

// Handles are the solver's own objects seen through opaque C types.
inline const Type* type_of(qrx_type t) {
  return reinterpret_cast<const Type*>(t);
}
inline qrx_type handle(const Type* t) {
  return reinterpret_cast<qrx_type>(const_cast<Type*>(t));
}
inline const Symbol* decl_of(qrx_decl d) {
  return reinterpret_cast<const Symbol*>(d);
}
inline qrx_decl handle(const Symbol* s) {
  return reinterpret_cast<qrx_decl>(const_cast<Symbol*>(s));
}
inline ModelStore* model_of(qrx_model m) {
  return reinterpret_cast<ModelStore*>(m);
}
// The model of a call that reads it: NULL (the failure value of
// qrx_get_model) is refused.
inline ModelStore* model_arg(qrx_model m) {
  if (m == nullptr) throw Exception("no model given (NULL)");
  return model_of(m);
}
inline qrx_model handle(ModelStore* m) {
  return reinterpret_cast<qrx_model>(m);
}
inline const Term_* term_of(qrx_term t) {
  return reinterpret_cast<const Term_*>(t);
}
inline qrx_term handle(const Term_* t) {
  return reinterpret_cast<qrx_term>(const_cast<Term_*>(t));
}

// The firewall of the caller's terms. Every function given a term takes it
// through one of these, inside its guard: a null handle (the failure value
// of a maker) is refused with "invalid term", and a term that the term
// manager at hand did not make (one of another environment; a shared
// environment's terms are its own) with "term of another environment".
const Term_* term_arg(qrx_term t);
const Term_* term_arg(const TermManager& tm, qrx_term t);
const Term_* term_arg(qrx_env env, qrx_term t);
// The type or declaration behind a handle that a maker takes: a null one
// (a failed maker's result) is refused with "invalid type" or "invalid
// declaration".
const Type* type_arg(qrx_type t);
const Symbol* decl_arg(qrx_decl d);
// The count terms of an array (which may be null only when count is 0).
std::vector<const Term_*> term_args(qrx_env env, const qrx_term* terms, size_t count);
// The map of keys[i] to values[i] (a key given twice takes its last value).
TermManager::TermMap term_map(qrx_env env, const qrx_term* keys, const qrx_term* values,
                              size_t count);
// A term argument that must be a formula: "not a Boolean formula" otherwise.
const Term_* formula_arg(const TermManager& tm, qrx_term t);
const Term_* formula_arg(qrx_env env, qrx_term t);

// A malloc array of the handles of terms; *count receives their number.
qrx_term* malloc_terms(const std::vector<const Term_*>& terms, size_t* count);
// A malloc copy of text; raises "malloc() failed" when that fails.
char* malloc_copy(const std::string& text);
// A malloc block of n slots of T (at least one slot, so never null);
// raises "malloc() failed" when that fails.
template <class T> T* malloc_array(std::size_t n) {
  void* p = std::malloc((n == 0 ? 1 : n) * sizeof(T));
  if (p == nullptr) throw Exception("malloc() failed");
  return static_cast<T*>(p);
}

// Runs body and answers its result; whatever escapes it is turned into
// `failed`, with the failure's text kept in *last_error when given. Nothing
// thrown here reaches the caller.
template <class T, class F> T guarded(std::string* last_error, T failed, F&& body) noexcept {
  const char* fixed = nullptr;
  try {
    return body();
  } catch (const Exception& e) {
    try {
      if (last_error) *last_error = e.get_message();
      return failed;
    } catch (...) {
      fixed = "out of memory";
    }
  } catch (const std::bad_alloc&) {
    fixed = "out of memory";
  } catch (const std::exception& e) {
    try {
      if (last_error) *last_error = e.what();
      return failed;
    } catch (...) {
      fixed = "out of memory";
    }
  } catch (...) {
    fixed = "unknown error";
  }
  // Assigning a short fixed text to a string may still fail; then the
  // previous text stays.
  try {
    if (last_error) *last_error = fixed;
  } catch (...) {
  }
  return failed;
}

// Runs body as guarded does, keeping the failure's text in env. A null
// environment (the failure value of its makers) has no place for a text: the
// call gives `failed` and keeps none.
template <class T, class F> T env_guarded(qrx_env env, T failed, F&& body) noexcept {
  if (env == nullptr) return failed;
  return guarded<T>(&env->last_error, failed, body);
}

} // namespace qrx::api
