/*
 * Adapts the base printer's hooks so that shared subterms can be written as define-fun commands
 * instead of nested lets, and so that terms can carry annotations. Two predicates steer the hooks:
 * define_mode() selects commands over lets, and framed() says whether an assert is written around
 * the term. The assert opens before the definitions with lets but after them with commands, and
 * print_end closes it in both cases. The trace entry point keeps its table of written definitions
 * between calls, so the order of calls shapes its output.
 */
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <algorithm>

#include "qrx/infrastructure/ScopeExit.h"

namespace qrx {

SmtLib2TermPrinter::SmtLib2TermPrinter(TermManager* manager, const Configuration::Printer* config,
                                       const std::string& logic, const std::string& status,
                                       bool use_defines, const Annotations* annotations)
    : SmtLibTermPrinter(false, manager, config, logic, status), use_defines_(use_defines),
      annotations_(annotations) {}

// The base gives a leaf an empty label. An annotated leaf gets a real one here, because its text
// is no longer a bare name but a whole (! ...) expression.
void SmtLib2TermPrinter::get_define_label(const Term_* t, std::string& label) {
  if (t->get_arity() > 0 || annotations_ == nullptr ||
      annotations_->find(t) == annotations_->end()) {
    SmtLibTermPrinter::get_define_label(t, label);
    return;
  }
  label = define_prefix() + std::to_string(label_number(t));
  while (manager_->get_signature()->get_symbol(label.c_str()) != nullptr)
    label += "_";
}

void SmtLib2TermPrinter::print_label_application(std::ostream& out, const std::string& label,
                                                 const Term_*,
                                                 const std::vector<const Symbol*>& free_vars) {
  if (free_vars.empty()) {
    out << label;
    return;
  }
  // A definition over free variables is a function, so its use must pass them in the order in
  // which they were declared: (.def_7 x y).
  out << "(" << label;
  for (const Symbol* v : free_vars)
    out << " " << to_smtlib(v);
  out << ")";
}

void SmtLib2TermPrinter::print_free_variable_list(std::ostream& out, const Term_*,
                                                  const std::vector<const Symbol*>& free_vars) {
  for (std::size_t i = 0; i < free_vars.size(); ++i)
    out << (i == 0 ? "(" : " (") << to_smtlib(free_vars[i]) << " "
        << to_smtlib(free_vars[i]->get_output_type()) << ")";
}

void SmtLib2TermPrinter::print_term_and_children(std::ostream& out, const Term_* t,
                                                 const std::vector<std::string>& children) {
  if (annotations_ == nullptr || annotations_->find(t) == annotations_->end()) {
    SmtLibTermPrinter::print_term_and_children(out, t, children);
    return;
  }
  auto pairs = annotations_->find(t);
  // With the pair (key, value) attached to t the text becomes (! t :key value), the pairs
  // following in stored order.
  out << "(! ";
  SmtLibTermPrinter::print_term_and_children(out, t, children);
  for (const auto& [key, value] : pairs->second)
    out << " :" << key << " " << value;
  out << ")";
}

void SmtLib2TermPrinter::print_define_section_start(std::ostream& out) {
  // Commands cannot stand inside an assert, so with defines print_formula_term opens it later.
  // With lets it must open here, as the bindings belong to the asserted term.
  if (use_defines_ || !framed()) return;
  out << (annotation_.empty() ? "(assert " : "(assert (! ");
}

void SmtLib2TermPrinter::print_define_start(std::ostream& out, const std::string& label,
                                            const Term_* t) {
  const std::vector<const Symbol*>& vars = free_variables(t);
  if (define_mode()) {
    out << "(define-fun " << label << " (";
    print_free_variable_list(out, t, vars);
    out << ") " << to_smtlib(TermManager::type_of(t)) << " ";
    return;
  }
  // A let binding takes no parameters, so a subterm over a bound variable cannot be bound in front
  // of the formula.
  if (!use_defines_ && !vars.empty())
    throw error("printing without use-defines is not supported for quantified formulas");
  SmtLibTermPrinter::print_define_start(out, label, t);
}

void SmtLib2TermPrinter::print_define_end(std::ostream& out, const Term_* t) {
  if (define_mode()) {
    out << ")\n";
    return;
  }
  SmtLibTermPrinter::print_define_end(out, t);
}

void SmtLib2TermPrinter::print_formula_term(std::ostream& out, const std::string& root,
                                            const Term_*) {
  if (define_mode()) out << (annotation_.empty() ? "(assert " : "(assert (! ");
  out << root;
}

void SmtLib2TermPrinter::print_end(std::ostream& out) {
  // Closing runs from the inside out: first the lets, then the annotation with its (! and last the
  // assert.
  for (int i = 0; i < open_lets_; ++i)
    out << ")";
  if (framed()) {
    if (!annotation_.empty()) out << " " << annotation_ << ")";
    out << ")";
  }
  if (newlines_) out << "\n";
  open_lets_ = 0;
}

void SmtLib2TermPrinter::apitracer_print_term(std::ostream& out, const Term_* t,
                                              const std::string& annotation) {
  ScopeExit restore([&] {
    annotation_.clear();
    tracer_mode_ = false;
    term_only_ = false;
  });
  // term_only_ holds back the declarations while tracer_mode_ brings the assert back, so both must
  // be set. The guard resets them even when printing throws.
  term_only_ = true;
  tracer_mode_ = true;
  annotation_ = annotation;
  // A let label ends with its assertion and must not be reused by the next one; a define-fun stays
  // valid, so its table is kept.
  if (!use_defines_) trace_texts_.clear();
  print_define_section_start(out);
  const std::string root = do_print_term(out, t, trace_texts_);
  print_formula_term(out, root, t);
  print_end(out);
}

void SmtLib2TermPrinter::print_terms(std::ostream& out, const std::vector<const Term_*>& terms) {
  SymbolSet symbols;
  TypeSet types;
  for (const Term_* t : terms)
    collect_symbols_and_types(manager_, t, symbols, types);
  if (number_in_order_) {
    // Declared by name: the order the manager made the symbols in is no
    // part of the text.
    std::vector<const Symbol*> by_name(symbols.begin(), symbols.end());
    std::stable_sort(by_name.begin(), by_name.end(), [](const Symbol* a, const Symbol* b) {
      return a->get_name() < b->get_name();
    });
    print_document_start(out, by_name, types);
  } else {
    print_document_start(out, symbols, types);
  }
  TextMap texts;
  std::string label;
  for (const Term_* t : terms) {
    const std::string root = do_print_term(out, t, texts);
    get_define_label(t, label);
    // The root text is already the label, so the term has been defined; defining it again would
    // make the name refer to itself.
    if (root == label) continue;
    print_define_start(out, label, t);
    out << root;
    print_define_end(out, t);
    texts[t] = label;
  }
  print_formula_term(out, "true", manager_->get_true_term());
  print_define_section_end(out);
  print_end(out);
}

} // namespace qrx
