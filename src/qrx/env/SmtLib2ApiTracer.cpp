#include "qrx/env/SmtLib2ApiTracer.h"

#include "qrx/env/CApiTracer.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>
#include <ctime>

namespace qrx {

SmtLib2ApiTracer::SmtLib2ApiTracer(const Configuration* config, TermManager* tm, std::ostream* out,
                                   bool global_decls, bool dump_config)
    : ApiTracer(config, tm, out), printer_(tm, &config->printer, "", "", global_decls, nullptr),
      global_(global_decls),
      prefix_(config->printer.defines_prefix.empty() ? "." : config->printer.defines_prefix) {
  *out_ << ";; Quorix API call trace\n";
  const long when = static_cast<long>(std::time(nullptr));
  struct tm local = get_local_time(&when);
  char buf[256];
  const std::size_t n = std::strftime(buf, 255, "%c", &local);
  if (n > 0) *out_ << ";; generated on " << std::string(buf, n) << "\n";
  if (global_) *out_ << "(set-option :global-declarations true)\n";
  if (dump_config) do_print_config(config);
  out_->flush();
}

void SmtLib2ApiTracer::do_print_config(const Configuration* config) {
  ConfigurationSetter setter;
  setter.dump(config, *out_, TraceConfigPrinter("", true));
  *out_ << "\n";
  out_->flush();
}

std::ostream& SmtLib2ApiTracer::outlabel(const Term_* t, std::ostream* out) {
  std::ostream& o = out == nullptr ? *out_ : *out;
  return o << prefix_ << t->get_id();
}

// ---- declarations ----------------------------------------------------------------

void SmtLib2ApiTracer::trace_type_declaration(const Type* t) {
  if (declared_types_.insert(t).second) {
    printer_.print_type_declaration(*out_, t);
    if (!global_) type_scopes_.push_back(t);
  }
  out_->flush();
}

void SmtLib2ApiTracer::trace_symbol_declaration(const Symbol* s) {
  if (declared_symbols_.count(s) != 0) {
    out_->flush();
    return;
  }
  declared_symbols_.insert(s);
  types_to_declare_.clear();
  collect_types_to_declare(s->get_type(), types_to_declare_);
  const TermPrinter::TypeSet types = types_to_declare_;
  for (const Type* t : types)
    trace_type_declaration(t);
  printer_.print_symbol_declaration(*out_, s);
  if (!global_) symbol_scopes_.push_back(s);
  out_->flush();
}

void SmtLib2ApiTracer::collect_types_to_declare(const Type* t, TermPrinter::TypeSet& types) {
  std::vector<const Type*> work{t};
  while (!work.empty()) {
    const Type* u = work.back();
    work.pop_back();
    const Type* index = nullptr;
    const Type* element = nullptr;
    std::vector<const Type*> args;
    const Type* result = nullptr;
    if (u->is_simple() && tm_->get_simple_type(u->get_name(), true) != nullptr) {
      types.insert(u);
    } else if (tm_->is_enum_type(u)) {
      types.insert(u);
    } else if (tm_->is_array_type(u, &index, &element)) {
      work.push_back(element);
      work.push_back(index);
    } else if (tm_->is_function_type(u, &args, &result)) {
      for (std::size_t i = args.size(); i-- > 0;) {
        work.push_back(result);
        work.push_back(args[i]);
      }
    }
  }
}

void SmtLib2ApiTracer::find_symbols_and_types_to_declare(const Term_* t,
                                                         TermPrinter::SymbolSet& symbols,
                                                         TermPrinter::TypeSet& types) {
  symbols.clear();
  types.clear();
  TermWalk walk(marks_);
  walk.run(
      t,
      [&](const Term_* u) {
        const Symbol* s = u->get_symbol();
        if (!tm_->is_interpreted(s) && declared_symbols_.count(s) == 0) symbols.insert(s);
        collect_types_to_declare(s->get_output_type(), types);
        return true;
      },
      [](const Term_*) {});
}

void SmtLib2ApiTracer::do_print_new_declarations(const Term_* t) {
  find_symbols_and_types_to_declare(t, symbols_to_declare_, types_to_declare_);
  const TermPrinter::TypeSet types = types_to_declare_;
  const TermPrinter::SymbolSet symbols = symbols_to_declare_;
  for (const Type* ty : types)
    trace_type_declaration(ty);
  for (const Symbol* s : symbols)
    trace_symbol_declaration(s);
}

// ---- definitions -------------------------------------------------------------------

void SmtLib2ApiTracer::do_print_formula(const Term_* t) {
  definitions_.clear();
  const TermManager::FreeVariableMap free_vars = tm_->get_free_variable_map(t);
  static const std::vector<const Symbol*> none;
  auto vars_of = [&](const Term_* u) -> const std::vector<const Symbol*>& {
    auto it = free_vars.find(u);
    return it == free_vars.end() ? none : it->second;
  };
  auto application = [&](const Term_* u) {
    std::ostringstream label;
    outlabel(u, &label);
    printer_.print_label_application(scratch_, label.str(), u, vars_of(u));
  };
  define_new_subterms(t, defined_, stack_, [&](const Term_* u) {
    const Symbol* s = u->get_symbol();
    scratch_.str("");
    scratch_.clear();
    scratch_ << "(define-fun ";
    outlabel(u, &scratch_) << " (";
    printer_.print_free_variable_list(scratch_, u, vars_of(u));
    scratch_ << ") " << printer_.to_smtlib(s->get_output_type()) << " ";
    const Type* var_type = nullptr;
    if (u->get_arity() == 0) {
      scratch_ << printer_.to_smtlib(s);
    } else if (tm_->is_quantifier(s, &var_type)) {
      scratch_ << "(" << printer_.to_smtlib(s) << " (("
               << printer_.to_smtlib(u->get_child(0)->get_symbol()) << " "
               << printer_.to_smtlib(var_type) << ")) ";
      application(u->get_child(1));
      scratch_ << ")";
    } else {
      const bool congruence = tm_->get_tag(s) == SymbolTag::INT_MOD_CONGR;
      scratch_ << "(" << printer_.to_smtlib(s);
      if (congruence) scratch_ << " (-";
      for (std::uint64_t k = 0; k < u->get_arity(); ++k) {
        scratch_ << " ";
        application(u->get_child(k));
      }
      if (congruence) scratch_ << ")";
      scratch_ << ")";
    }
    scratch_ << ")\n";
    definitions_.emplace_back(u, scratch_.str());
  });
  std::sort(definitions_.begin(), definitions_.end(),
            [](const auto& a, const auto& b) { return a.first->get_id() < b.first->get_id(); });
  for (const auto& [u, text] : definitions_)
    *out_ << text;
  definitions_.clear();
}

std::string SmtLib2ApiTracer::term_text(const Term_* t) {
  std::ostringstream text;
  if (global_)
    outlabel(t, &text);
  else
    printer_.print_term(text, t, false);
  return text.str();
}

// ---- calls ---------------------------------------------------------------------------

void SmtLib2ApiTracer::trace_push_backtrack_point() {
  *out_ << "(push 1)\n";
  out_->flush();
  if (global_) return;
  type_scopes_.push_back(nullptr);
  symbol_scopes_.push_back(nullptr);
}

void SmtLib2ApiTracer::drop_scopes(std::size_t keep_symbols, std::size_t keep_types) {
  while (symbol_scopes_.size() > keep_symbols) {
    if (symbol_scopes_.back() != nullptr) declared_symbols_.erase(symbol_scopes_.back());
    symbol_scopes_.pop_back();
  }
  while (type_scopes_.size() > keep_types) {
    if (type_scopes_.back() != nullptr) declared_types_.erase(type_scopes_.back());
    type_scopes_.pop_back();
  }
}

void SmtLib2ApiTracer::trace_pop_backtrack_point() {
  *out_ << "(pop 1)\n";
  out_->flush();
  if (global_) return;
  // A pop without a matching push leaves the scopes as they are: the
  // environment refuses that pop right after tracing it.
  auto last_symbol = std::find(symbol_scopes_.rbegin(), symbol_scopes_.rend(), nullptr);
  auto last_type = std::find(type_scopes_.rbegin(), type_scopes_.rend(), nullptr);
  if (last_symbol == symbol_scopes_.rend() || last_type == type_scopes_.rend()) return;
  drop_scopes(static_cast<std::size_t>(symbol_scopes_.rend() - last_symbol) - 1,
              static_cast<std::size_t>(type_scopes_.rend() - last_type) - 1);
}

void SmtLib2ApiTracer::trace_reset_assertions() {
  auto first_symbol = std::find(symbol_scopes_.begin(), symbol_scopes_.end(), nullptr);
  auto first_type = std::find(type_scopes_.begin(), type_scopes_.end(), nullptr);
  drop_scopes(static_cast<std::size_t>(first_symbol - symbol_scopes_.begin()),
              static_cast<std::size_t>(first_type - type_scopes_.begin()));
  group_ = -1;
  *out_ << "(reset-assertions)\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_assert_formula(const Term_* f) {
  do_print_new_declarations(f);
  if (global_) {
    do_print_formula(f);
    if (group_ < 0) {
      *out_ << "(assert ";
      outlabel(f) << ")\n";
    } else {
      *out_ << "(assert (! ";
      outlabel(f) << " :interpolation-group .g" << group_ << "))\n";
    }
  } else {
    printer_.apitracer_print_term(
        *out_, f, group_ < 0 ? "" : ":interpolation-group .g" + std::to_string(group_));
  }
  out_->flush();
}

void SmtLib2ApiTracer::trace_check() {
  *out_ << "(check-sat)\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_check_allsat(const std::vector<const Term_*>& terms) {
  for (const Term_* t : terms)
    do_print_new_declarations(t);
  if (global_)
    for (const Term_* t : terms)
      do_print_formula(t);
  *out_ << "(check-allsat (";
  for (const Term_* t : terms)
    *out_ << term_text(t) << " ";
  *out_ << "))\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) {
  for (const TheoryLit& l : assumptions)
    do_print_new_declarations(l.atom());
  if (global_)
    for (const TheoryLit& l : assumptions)
      do_print_formula(l.atom());
  *out_ << "(check-sat-assuming (";
  for (const TheoryLit& l : assumptions) {
    if (l.negated()) *out_ << "(not ";
    *out_ << term_text(l.atom());
    if (l.negated()) *out_ << ")";
    *out_ << " ";
  }
  *out_ << "))\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_set_interpolation_group(int group) {
  if (group_ >= 0 && group_ != group)
    *out_ << "(assert (! true :interpolation-group .g" << group_ << "))\n";
  group_ = group;
}

void SmtLib2ApiTracer::trace_get_interpolant(const std::vector<int>& groups) {
  *out_ << "(get-interpolant (";
  for (std::size_t i = 0; i < groups.size(); ++i)
    *out_ << (i == 0 ? ".g" : " .g") << groups[i];
  *out_ << "))\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_get_unsat_core() {
  *out_ << "(get-unsat-core)\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_get_unsat_assumptions() {
  *out_ << "(get-unsat-assumptions)\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_get_model() {
  *out_ << "(get-model)\n";
  out_->flush();
}

void SmtLib2ApiTracer::trace_get_model_value(const Term_* t) {
  do_print_new_declarations(t);
  if (global_) do_print_formula(t);
  *out_ << "(get-value (" << term_text(t) << "))\n";
  out_->flush();
}

void print_interpolation_query(std::ostream& out, TermManager* tm,
                               const std::vector<const Term_*>& a,
                               const std::vector<const Term_*>& b) {
  const Configuration defaults;
  SmtLib2ApiTracer tracer(&defaults, tm, &out, true, false);
  tracer.trace_set_interpolation_group(1);
  for (const Term_* f : a)
    tracer.trace_assert_formula(f);
  tracer.trace_set_interpolation_group(2);
  for (const Term_* f : b)
    tracer.trace_assert_formula(f);
  tracer.trace_check();
  tracer.trace_get_interpolant({1});
}

} // namespace qrx
