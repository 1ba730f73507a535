// The records behind the C interface's handles, and the guard every entry
// point runs its work in.
#pragma once

#include "qrx/api/quorix.h"
#include "qrx/env/Environment.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/ConfigurationSetter.h"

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
// call given this handle, and the marks lent to term visits (two bits per
// term identifier) with the flag telling whether they are free.
struct qrx_env_record {
  std::unique_ptr<qrx::Environment> environment;
  std::string last_error;
  std::vector<bool> mark_cache;
  bool mark_cache_free = true;
};

namespace qrx::api {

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
