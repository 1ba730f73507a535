// The base of the recorders of the calls made to a solver environment.
// The environment reports its requests (checks, model queries, backtrack
// points, resets, interpolation groups and interpolants) before it tests
// them and its assertions and declarations once they succeeded; a tracer
// writes them to its stream in its own language (CApiTracer: a C program
// that replays them; SmtLib2ApiTracer: an SMT-LIB 2 script). This base
// records nothing: every operation does nothing.
//
//   qrx::ApiTracer tracer(&config, &tm, &std::cout);
//   tracer.trace_assert_formula(f);        // nothing is written
#pragma once

#include "qrx/terms/TermBank.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>

#include <string>
#include <vector>

#include <ostream>

namespace qrx {

class Configuration;
class Symbol;
class Term_;
class TermManager;
class Type;
namespace opt {
class OptSearch;
}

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
  virtual void trace_push_backtrack_point() {}
  virtual void trace_pop_backtrack_point() {}
  virtual void trace_assert_formula(const Term_*) {}
  virtual void trace_check() {}
  virtual void trace_check_allsat(const std::vector<const Term_*>&) {}
  virtual void trace_check_with_assumptions(const std::vector<TheoryLit>&) {}
  virtual void trace_reset_assertions() {}
  virtual void trace_new_interpolation_group() {}
  virtual void trace_set_interpolation_group(int) {}
  // The groups of the A part.
  virtual void trace_get_interpolant(const std::vector<int>&) {}
  virtual void trace_get_unsat_core() {}
  virtual void trace_get_unsat_assumptions() {}
  virtual void trace_get_model() {}
  virtual void trace_get_model_value(const Term_*) {}
  // Optimisation calls, written by the tracers of the optimising environment.
  virtual void trace_make_minimize(const opt::OptSearch*, const Term_*, const std::string&, bool) {}
  virtual void trace_make_maximize(const opt::OptSearch*, const Term_*, const std::string&, bool) {}
  virtual void trace_make_minmax(const opt::OptSearch*, const std::vector<const Term_*>&,
                                 const std::string&, bool) {}
  virtual void trace_make_maxmin(const opt::OptSearch*, const std::vector<const Term_*>&,
                                 const std::string&, bool) {}
  virtual void trace_assert_optsearch(const opt::OptSearch*) {}
  virtual void trace_destroy_optsearch(const opt::OptSearch*) {}
  virtual void trace_assert_soft_formula(const Term_*, const Term_*, const std::string&) {}
  virtual void trace_load_objective_model(int) {}
  virtual void trace_load_objective_model(const opt::OptSearch*) {}
  virtual void trace_get_objectives() {}
  // true suspends, false resumes the writing of the calls above.
  virtual void trace_ignore(bool) {}

  std::ostream* stream() const { return out_; }

protected:
  // Runs define(u) once for every subterm u of t not yet in defined, each
  // after its arguments, and adds u to defined; the walk uses stack
  // instead of recursion.
  template <class Set, class Define>
  static void define_new_subterms(const Term_* t, Set& defined, std::vector<const Term_*>& stack,
                                  Define&& define);

  const Configuration* config_; // the environment's settings
  TermManager* tm_;             // the terms the trace names
  std::ostream* out_;           // where the trace goes
};

template <class Set, class Define>
void ApiTracer::define_new_subterms(const Term_* t, Set& defined, std::vector<const Term_*>& stack,
                                    Define&& define) {
  stack.clear();
  stack.push_back(t);
  while (!stack.empty()) {
    const Term_* u = stack.back();
    if (defined.find(u) != defined.end()) {
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (std::uint64_t k = 0; k < u->get_arity(); ++k)
      if (defined.find(u->get_child(k)) == defined.end()) {
        stack.push_back(u->get_child(k));
        pushed = true;
      }
    if (pushed) continue;
    stack.pop_back();
    defined.insert(u);
    define(u);
  }
}

} // namespace qrx
