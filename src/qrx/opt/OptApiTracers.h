// The API tracers of the optimising environment: the plain C-program and
// SMT-LIB 2 tracers, which also write the optimisation calls (objectives,
// soft formulas, objective models) and whose plain operations can be
// switched off while the environment makes solver calls on its own behalf,
// so that a trace holds the user's calls only.
//
//   qrx::OptSmtLib2ApiTracer t(&config, &tm, &out, true, false);
//   t.trace_ignore(true);          // the engine's checks leave no line
//   t.trace_check();               // (nothing)
//   t.trace_ignore(false);
//   t.trace_make_minimize(s, x, "", false);   // (minimize .5)
//
// The optimisation operations are written whatever the switch says.
#pragma once

#include "qrx/env/CApiTracer.h"
#include "qrx/env/SmtLib2ApiTracer.h"
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <string>
#include <vector>

namespace qrx {

// Base plus the switch: every plain operation does what Base does while
// tracing is enabled and nothing otherwise.
template <class Base> class SwitchableTracer : public Base {
public:
  using Base::Base;

  void trace_ignore(bool b) override { enabled_ = !b; }
  bool tracing_enabled() const { return enabled_; }

  void trace_type_declaration(const Type* t) override {
    if (enabled_) Base::trace_type_declaration(t);
  }
  void trace_symbol_declaration(const Symbol* s) override {
    if (enabled_) Base::trace_symbol_declaration(s);
  }
  void trace_push_backtrack_point() override {
    if (enabled_) Base::trace_push_backtrack_point();
  }
  void trace_pop_backtrack_point() override {
    if (enabled_) Base::trace_pop_backtrack_point();
  }
  void trace_assert_formula(const Term_* f) override {
    if (enabled_) Base::trace_assert_formula(f);
  }
  void trace_check() override {
    if (enabled_) Base::trace_check();
  }
  void trace_check_allsat(const std::vector<const Term_*>& important) override {
    if (enabled_) Base::trace_check_allsat(important);
  }
  void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) override {
    if (enabled_) Base::trace_check_with_assumptions(assumptions);
  }
  void trace_reset_assertions() override {
    if (enabled_) Base::trace_reset_assertions();
  }
  void trace_new_interpolation_group() override {
    if (enabled_) Base::trace_new_interpolation_group();
  }
  void trace_set_interpolation_group(int group) override {
    if (enabled_) Base::trace_set_interpolation_group(group);
  }
  void trace_get_interpolant(const std::vector<int>& groups) override {
    if (enabled_) Base::trace_get_interpolant(groups);
  }
  void trace_get_unsat_core() override {
    if (enabled_) Base::trace_get_unsat_core();
  }
  void trace_get_unsat_assumptions() override {
    if (enabled_) Base::trace_get_unsat_assumptions();
  }
  void trace_get_model() override {
    if (enabled_) Base::trace_get_model();
  }
  void trace_get_model_value(const Term_* t) override {
    if (enabled_) Base::trace_get_model_value(t);
  }

private:
  bool enabled_ = true;
};

// The C program: objectives become qrx_objective variables named by
// get_label.
class OptCApiTracer : public SwitchableTracer<CApiTracer> {
public:
  OptCApiTracer(const Configuration* config, TermManager* tm, std::ostream* out, bool dump_config);

  static std::string do_get_quorix_include();
  static std::string do_get_make_env();

  void trace_make_minimize(const opt::OptSearch* s, const Term_* t, const std::string& id,
                           bool is_signed) override;
  void trace_make_maximize(const opt::OptSearch* s, const Term_* t, const std::string& id,
                           bool is_signed) override;
  void trace_make_minmax(const opt::OptSearch* s, const std::vector<const Term_*>& terms,
                         const std::string& id, bool is_signed) override;
  void trace_make_maxmin(const opt::OptSearch* s, const std::vector<const Term_*>& terms,
                         const std::string& id, bool is_signed) override;
  void trace_assert_optsearch(const opt::OptSearch* s) override;
  void trace_destroy_optsearch(const opt::OptSearch* s) override;
  void trace_assert_soft_formula(const Term_* f, const Term_* w, const std::string& id) override;
  void trace_load_objective_model(int) override {}
  void trace_load_objective_model(const opt::OptSearch* s) override;
  void trace_get_objectives() override {}

  // The variable of s in the program: the printed cost term less its first
  // character (".cost3" gives cost3); a text that is no C identifier
  // there gives o<id of the cost term>.
  std::string get_label(const opt::OptSearch* s);

private:
  void make_single(const char* call, const opt::OptSearch* s, const Term_* t, bool is_signed);
  void make_list(const char* call, const opt::OptSearch* s, const std::vector<const Term_*>& terms,
                 bool is_signed);
  // Writes "// <what>: input <kind> is null" on a line of its own.
  void null_comment(const char* what, const char* kind);

  SmtLib2TermPrinter label_printer_;
};

// The SMT-LIB 2 script: minimize, maximize, minmax, maxmin, assert-soft,
// load-objective-model and get-objectives commands.
class OptSmtLib2ApiTracer : public SwitchableTracer<SmtLib2ApiTracer> {
public:
  using SwitchableTracer<SmtLib2ApiTracer>::SwitchableTracer;
  using ApiTracer::trace_load_objective_model;

  void trace_make_minimize(const opt::OptSearch* s, const Term_* t, const std::string& id,
                           bool is_signed) override;
  void trace_make_maximize(const opt::OptSearch* s, const Term_* t, const std::string& id,
                           bool is_signed) override;
  void trace_make_minmax(const opt::OptSearch* s, const std::vector<const Term_*>& terms,
                         const std::string& id, bool is_signed) override;
  void trace_make_maxmin(const opt::OptSearch* s, const std::vector<const Term_*>& terms,
                         const std::string& id, bool is_signed) override;
  void trace_assert_soft_formula(const Term_* f, const Term_* w, const std::string& id) override;
  void trace_load_objective_model(int i) override;
  void trace_get_objectives() override;

private:
  void define(const Term_* t);
  void objective(const char* command, const std::vector<const Term_*>& terms, const std::string& id,
                 bool is_signed);
};

} // namespace qrx
