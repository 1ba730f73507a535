// The records behind the C interface's handles, and the guard every entry
// point runs its work in.
#pragma once

#include "qrx/api/Adapters.h"
#include "qrx/api/quorix.h"
#include "qrx/env/Environment.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/ConfigurationSetter.h"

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
// engine, and the marks lent
// to term visits (two bits per term identifier) with the flag telling
// whether they are free.
struct qrx_env_record {
  std::unique_ptr<qrx::Environment> environment;
  std::string last_error;
  qrx::CTerminationTest termination_test;
  qrx::CExternalDpllInterface external_dpll;
  std::vector<bool> mark_cache;
  bool mark_cache_free = true;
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
inline qrx_model handle(ModelStore* m) {
  return reinterpret_cast<qrx_model>(m);
}
inline const Term_* term_of(qrx_term t) {
  return reinterpret_cast<const Term_*>(t);
}
inline qrx_term handle(const Term_* t) {
  return reinterpret_cast<qrx_term>(const_cast<Term_*>(t));
}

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

} // namespace qrx::api
