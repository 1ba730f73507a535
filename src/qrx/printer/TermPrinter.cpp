/*
 * Turns a term into a document: declarations first, then definitions of labelled subterms, then
 * the formula itself. print_formula collects the symbols and types, writes the start, and lets
 * do_print_term fill a map from each visited term to the text its parents use for it. The concrete
 * syntax comes from hooks such as get_define_label and print_define_start. visit reuses the
 * members children_ and scratch_, so a hook must not start another print on the same printer.
 */
#include "qrx/printer/TermPrinter.h"

#include "qrx/terms/TermWalk.h"

namespace qrx {

// Types without components come before compound ones and are ordered by identifier; compound types
// are ordered by component count, then by the first differing component. For component identifiers
// (3, 5) against (3, 4), the pair 3, 3 is skipped and 5 < 4 gives false.
bool TermPrinter::sym_ty_lt::operator()(const Type* a, const Type* b) const {
  // Iterative over the component trees: pairs still to compare, leftmost first.
  std::vector<std::pair<const Type*, const Type*>> todo{{a, b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x == y) continue;
    const std::size_t nx = x->get_num_components(), ny = y->get_num_components();
    if (nx == 0 || ny == 0) {
      if (nx != ny) return nx == 0;
      if (x->get_id() != y->get_id()) return x->get_id() < y->get_id();
      continue;
    }
    if (nx != ny) return nx < ny;
    // The first differing component decides: compare components in order,
    // so push them last to first.
    for (std::size_t i = nx; i-- > 0;)
      todo.emplace_back(x->get_component(i), y->get_component(i));
  }
  // No pair differed, so the types are equivalent; a strict order must answer false here.
  return false;
}

TermPrinter::TermPrinter(TermManager* manager, const Configuration::Printer* config)
    : manager_(manager), config_(config) {}

void TermPrinter::collect_symbols_and_types(TermManager* manager, const Term_* t,
                                            SymbolSet& symbols, TypeSet& types) {
  std::vector<bool> marks;
  std::vector<const Type*> work;
  TermWalk walk(marks);
  walk.run(
      t, [](const Term_*) { return true; },
      [&](const Term_* u) {
        const Symbol* s = u->get_symbol();
        symbols.insert(s);
        work.push_back(s->get_output_type());
        while (!work.empty()) {
          const Type* ty = work.back();
          work.pop_back();
          // A type already in the set has had its components queued, so shared component types are
          // expanded once.
          if (!types.insert(ty).second) continue;
          std::vector<const Type*> args;
          const Type* result = nullptr;
          const Type* index = nullptr;
          const Type* element = nullptr;
          if (manager->is_function_type(ty, &args, &result)) {
            for (const Type* a : args)
              work.push_back(a);
            work.push_back(result);
          } else if (manager->is_array_type(ty, &index, &element)) {
            work.push_back(index);
            work.push_back(element);
          }
        }
      });
}

void TermPrinter::print_formula(std::ostream& out, const Term_* t) {
  SymbolSet symbols;
  TypeSet types;
  collect_symbols_and_types(manager_, t, symbols, types);
  print_document_start(out, symbols, types);
  TextMap texts;
  const std::string root = do_print_term(out, t, texts);
  print_define_section_end(out);
  print_formula_term(out, root, t);
  print_end(out);
}

void TermPrinter::print_document_start(std::ostream& out, const SymbolSet& symbols,
                                       const TypeSet& types) {
  print_document_start(out, std::vector<const Symbol*>(symbols.begin(), symbols.end()), types);
}

void TermPrinter::print_document_start(std::ostream& out, const std::vector<const Symbol*>& symbols,
                                       const TypeSet& types) {
  print_start(out);
  for (const Type* ty : types)
    print_type_declaration(out, ty);
  for (const Symbol* s : symbols)
    print_symbol_declaration(out, s);
  print_define_section_start(out);
}

const std::vector<const Symbol*>& TermPrinter::free_variables(const Term_* t) const {
  auto it = free_var_map_.find(t);
  return it == free_var_map_.end() ? no_vars_ : it->second;
}

std::string TermPrinter::do_print_term(std::ostream& out, const Term_* t, TextMap& texts) {
  // Must precede the walk, because visit looks up the free variables of labelled terms in this
  // map.
  free_var_map_ = manager_->get_free_variable_map(t);
  {
    TermWalk walk(marks_);
    // Terms that already have a text are not entered, so a caller that keeps the map across calls
    // does not get their definitions twice.
    walk.run(
        t, [&](const Term_* u) { return texts.find(u) == texts.end(); },
        [&](const Term_* u) { visit(out, u, texts); });
  }
  return texts[t];
}

void TermPrinter::visit(std::ostream& out, const Term_* t, TextMap& texts) {
  if (texts.find(t) != texts.end()) return;
  children_.clear();
  for (std::uint64_t i = 0; i < t->get_arity(); ++i)
    children_.push_back(texts[t->get_child(i)]);
  std::string label;
  get_define_label(t, label);
  scratch_.str("");
  scratch_.clear();
  // An empty label means the term is written inline: its whole text is copied into each parent and
  // nothing goes to out.
  if (label.empty()) {
    print_term_and_children(scratch_, t, children_);
    texts[t] = scratch_.str();
    return;
  }
  // Parents receive only this short application, while the body goes to out once, after the
  // definitions of its children.
  print_label_application(scratch_, label, t, free_variables(t));
  texts[t] = scratch_.str();
  print_define_start(out, label, t);
  print_term_and_children(out, t, children_);
  print_define_end(out, t);
}

} // namespace qrx
