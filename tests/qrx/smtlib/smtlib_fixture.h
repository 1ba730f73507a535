// Shared by the SMT-LIB builder tests: a term manager with a builder in
// one SMT-LIB version, identifiers applied by name, declared constants,
// and the message of a failure together with its class.
#pragma once

#include "qrx/smtlib/SmtLibTermParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qrx_test {

using qrx::QNumber;
using qrx::Term_;
using qrx::Type;

class SmtLibFixture : public ::testing::Test {
protected:
  qrx::TermManager tm;
  std::unique_ptr<qrx::SmtLibTermParser> b =
      std::make_unique<qrx::SmtLibTermParser>(&tm, false, nullptr);
  const Type* Bool = tm.get_bool_type();
  const Type* Int = tm.get_int_type();
  const Type* Real = tm.get_real_type();

  // Starts over with a builder of the other SMT-LIB version.
  void use_smtlib1() { b = std::make_unique<qrx::SmtLibTermParser>(&tm, true, nullptr); }

  // (name args...), ((_ name indices...) args...), (as name type).
  const Term_* app(const std::string& name, const std::vector<const Term_*>& args = {}) {
    return b->make_term(name, nullptr, {}, args);
  }
  const Term_* idx(const std::string& name, const std::vector<QNumber>& indices,
                   const std::vector<const Term_*>& args = {}) {
    return b->make_term(name, nullptr, indices, args);
  }
  const Term_* as(const std::string& name, const Type* type,
                  const std::vector<const Term_*>& args = {}) {
    return b->make_term(name, type, {}, args);
  }
  // A declared constant of the term manager.
  const Term_* var(const std::string& name, const Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  }
  const Term_* num(long v) { return tm.make_number(QNumber(v)); }
  const Term_* bv(long v, unsigned long w) { return tm.make_bv_number(QNumber(v), w); }
  const Type* bv_type(unsigned long w) { return tm.get_bv_type(w); }

  // The message of what f throws, prefixed by its class when it is not a
  // ParserInterface::error: "(term manager) ", "(exception) ".
  static std::string error_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const qrx::ParserInterface::error& e) {
      return e.get_message();
    } catch (const qrx::TermManager::error& e) {
      return "(term manager) " + e.get_message();
    } catch (const qrx::Exception& e) {
      return "(exception) " + e.get_message();
    }
    return "(no error)";
  }
};

} // namespace qrx_test
