// The base of the recorders of the calls made to a solver environment.
// The environment reports its requests (checks, model queries, backtrack
// points, resets) before it tests them and its assertions and declarations
// once they succeeded; a tracer writes them to its stream in its own
// language. This base records nothing: every operation does nothing.
//
//   qrx::ApiTracer tracer(&config, &tm, &std::cout);
//   tracer.trace_assert_formula(f);        // nothing is written
#pragma once

#include "qrx/terms/TheoryLit.h"

#include <vector>

#include <ostream>

namespace qrx {

class Configuration;
class Symbol;
class Term_;
class TermManager;
class Type;

class ApiTracer {
public:
  // None of the pointers is owned; the stream must outlive the tracer.
  ApiTracer(const Configuration* config, TermManager* tm, std::ostream* out)
      : config_(config), tm_(tm), out_(out) {}
  virtual ~ApiTracer() = default;
  ApiTracer(const ApiTracer&) = delete;
  ApiTracer& operator=(const ApiTracer&) = delete;

  virtual void trace_type_declaration(const Type*) {}
  virtual void trace_symbol_declaration(const Symbol*) {}
  virtual void trace_assert_formula(const Term_*) {}
  virtual void trace_push_backtrack_point() {}
  virtual void trace_pop_backtrack_point() {}
  virtual void trace_reset_assertions() {}
  virtual void trace_check() {}
  virtual void trace_check_with_assumptions(const std::vector<TheoryLit>&) {}
  virtual void trace_get_unsat_assumptions() {}
  virtual void trace_get_unsat_core() {}
  virtual void trace_check_allsat(const std::vector<const Term_*>&) {}
  virtual void trace_get_model() {}
  virtual void trace_get_model_value(const Term_*) {}
  virtual void trace_new_interpolation_group() {}
  virtual void trace_set_interpolation_group(int) {}
  virtual void trace_get_interpolant(const std::vector<int>&) {}

  std::ostream* stream() const { return out_; }

protected:
  const Configuration* config_; // the environment's settings
  TermManager* tm_;             // the terms the trace names
  std::ostream* out_;           // where the trace goes
};

} // namespace qrx
