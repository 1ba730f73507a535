// The text form of a Horn clause and the writer of a clause list as an
// SMT-LIB 2 script of logic HORN: relation declarations, then one
// universally quantified implication per clause, each term written with
// its compound subterms bound by let.
#include "qrx/ic3/horn/HornClause.h"

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <sstream>

namespace qrx::ic3 {

namespace {

// The symbols of the uninterpreted constants of t, added to out.
void add_constant_symbols(const TermManager& tm, const Term_* t, hsh::HashSet<const Symbol*>& out) {
  // Terms are graphs with shared subterms: the set makes each node count once, and the explicit
  // stack keeps deep terms from exhausting the call stack.
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    const Symbol* s = u->get_symbol();
    if (u->get_arity() == 0) {
      // Only leaves are collected, so the function symbol of an application is never taken for a
      // variable; the tag test leaves out constants with a built-in meaning.
      if (tm.is_constant(s) && tm.get_tag(s) == SymbolTag::UNKNOWN) out.insert(s);
      continue;
    }
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
}

} // namespace

std::string HornClause::to_str(bool with_constraint) const {
  std::ostringstream out;
  if (with_constraint) out << constraint->to_str();
  if (!body.empty()) {
    out << " AND [";
    for (std::size_t i = 0; i < body.size(); ++i)
      out << (i > 0 ? " " : "") << body[i]->to_str();
    out << "]";
  }
  out << " => " << (head != nullptr ? head->to_str() : std::string("false"));
  return out.str();
}

void HornPrinter::print(std::ostream& out, const std::vector<HornClause>& clauses) {
  // Relations are gathered from all clauses before anything is written, because SMT-LIB wants a
  // symbol declared before its use; the set declares each once, however many clauses share it.
  hsh::HashSet<const Symbol*> relations;
  for (const HornClause& c : clauses) {
    for (const Term_* b : c.body)
      relations.insert(b->get_symbol());
    if (c.head != nullptr) relations.insert(c.head->get_symbol());
  }
  SmtLib2TermPrinter printer(tm_, nullptr, "", "", true, nullptr);
  out << "(set-logic HORN)\n";
  for (const Symbol* r : relations) {
    printer.print_symbol_declaration(out, r);
  }
  for (const HornClause& c : clauses) {
    // Variables are not declared but bound per clause, so the same name in two clauses is
    // independent. With x and y of sort Int, the clause T and inv(x) => inv(y) comes out roughly
    // as (assert (forall ((x Int) (y Int)) (=> (and T (inv x)) (inv y)))).
    hsh::HashSet<const Symbol*> vars;
    add_constant_symbols(*tm_, c.constraint, vars);
    std::vector<const Term_*> apps = c.body;
    if (c.head != nullptr) apps.push_back(c.head);
    for (const Term_* a : apps) {
      // Arguments are expected to be plain variables: the symbol at the top of each goes into the
      // binder list as it stands.
      for (std::uint64_t i = 0; i < a->get_arity(); ++i)
        vars.insert(a->get_child(i)->get_symbol());
      // A relation without arguments looks like a constant; it is declared globally and must not
      // be bound by the quantifier.
      vars.erase(a->get_symbol());
    }
    out << "(assert ";
    // SMT-LIB does not allow an empty binder list, so a clause without variables gets no forall,
    // and the matching parenthesis below depends on the same test.
    if (!vars.empty()) {
      out << "(forall (";
      for (const Symbol* v : vars)
        out << "(" << printer.to_smtlib(v) << " " << printer.to_smtlib(v->get_output_type())
            << ") ";
      out << ") ";
    }
    out << "(=> (and ";
    printer.print_single_term(out, c.constraint, true);
    for (const Term_* b : c.body)
      printer.print_single_term(out, b, true);
    out << ") ";
    if (c.head != nullptr)
      printer.print_single_term(out, c.head, true);
    else
      out << "false";
    out << ")";
    if (!vars.empty()) out << ")";
    out << ")\n";
  }
  out << "(check-sat)" << std::endl;
}

} // namespace qrx::ic3
