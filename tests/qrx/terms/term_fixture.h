// Shared by the term manager tests: a fresh manager with its base types,
// constants declared by name and type, and the message of a failure as data.
#pragma once

#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qrx_test {

struct TermManagerTest : ::testing::Test {
  qrx::TermManager tm;
  const qrx::Type* Bool = tm.get_bool_type();
  const qrx::Type* Int = tm.get_int_type();
  const qrx::Type* Real = tm.get_real_type();

  // The constant term of the user symbol name : t.
  const qrx::Term_* var(const char* name, const qrx::Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  }
  // The symbol of a standard or interpreted symbol by its bare name.
  const qrx::Symbol* std_symbol(const std::string& bare) {
    return tm.get_signature()->get_symbol(("`" + bare + "`").c_str());
  }
  // The message of the TermManager::error that f throws (f runs once).
  static std::string error_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const qrx::TermManager::error& e) {
      return e.get_message();
    } catch (const qrx::Exception& e) {
      return "(not a TermManager::error) " + e.get_message();
    }
    return "(no error)";
  }
  static std::string type_text(const qrx::Term_* t) {
    return qrx::TermManager::type_of(t)->to_str();
  }
};

} // namespace qrx_test
