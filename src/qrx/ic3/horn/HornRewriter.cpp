// The pass sequence of the Horn-clause rewriter and its pruning and
// simplifying passes: the cone of influence of the queries, the inlining
// of local variables by top-level propagation, the removal of clauses that
// can never fire; with the clause-variable walks and the fresh variables
// that every pass shares.
#include "qrx/ic3/horn/HornRewriter.h"

#include "qrx/env/Environment.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/printer/SmtLibTermPrinter.h"

#include <sstream>

namespace qrx::ic3 {

// Names differ only by prefix and number. A new factory starts at 1, so whoever creates several
// with one prefix on the same manager has to carry the counter over, as do_resolve does.
const Term_* FreshVarFactory::make_var(const Type* t) {
  const std::string name = "." + prefix_ + "{" + std::to_string(counter++) + "}";
  const Term_* v = tm_->make_constant(tm_->make_symbol(name, t));
  made_[t].push_back(v);
  return v;
}

HornRewriter::HornRewriter(Logger* logger, TermManager* tm, Options opts, const TermMap& renaming)
    : logger_(logger), tm_(tm), opts_(opts), renaming_(renaming) {}

bool HornRewriter::operator()(const Clauses& clauses) {
  result.clear();
  Clauses cur = clauses, next;
  // A pass reads cur and fills next, then the two are swapped, so input and output are distinct
  // vectors and the caller's clauses stay unchanged. What a pass reports is not used here.
  const auto run = [&](bool (HornRewriter::*pass)(const Clauses&, Clauses&)) {
    const bool r = (this->*pass)(cur, next);
    cur.swap(next);
    return r;
  };
  if (opts_.use_coi) run(&HornRewriter::remove_not_in_coi);
  if (opts_.optimization_level >= 1) {
    run(&HornRewriter::inline_locals);
    run(&HornRewriter::remove_tautologies);
    // Removing a query or a rule whose constraint became false can cut relations off from the
    // remaining queries, so the cone is computed once more.
    if (opts_.use_coi) run(&HornRewriter::remove_not_in_coi);
    if (opts_.optimization_level >= 2) {
      run(&HornRewriter::elim_nonrec);
      run(&HornRewriter::elim_nonrec);
    }
  }
  if (opts_.use_binary) run(&HornRewriter::make_binary);
  // Clauses of equal shape are merged also when the clauses held one
  // relation already: two facts or two rules of it are ordinary input.
  if (opts_.use_single) {
    run(&HornRewriter::make_single);
    if (opts_.use_collapse) run(&HornRewriter::collapse);
  }
  run(&HornRewriter::remove_tautologies);
  result = std::move(cur);
  return true;
}

// Grows the set of relations the queries depend on until a round takes no further clause. Example:
// with the fact A, then B from A, and a query on B, the first round takes the rule for B, the
// second the fact A, the third nothing. Queries come first in out and the other clauses follow in
// the order they were taken. Without a query, out is empty.
bool HornRewriter::remove_not_in_coi(const Clauses& in, Clauses& out) {
  out.clear();
  SymbolSet cone;
  std::vector<bool> taken(in.size(), false);
  for (const HornClause& c : in) {
    if (c.head != nullptr) continue;
    out.push_back(c);
    for (const Term_* b : c.body)
      cone.insert(b->get_symbol());
  }
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
      const HornClause& c = in[i];
      if (c.head == nullptr || taken[i] || !cone.count(c.head->get_symbol())) continue;
      out.push_back(c);
      taken[i] = true;
      again = true;
      for (const Term_* b : c.body)
        cone.insert(b->get_symbol());
    }
  }
  const std::size_t k = in.size() - out.size();
  if (k > 0)
    QRX_LOG(*logger_, "IC3", 3) << "removed " << k << " / " << in.size() << " clauses not in cone"
                                << endlog;
  return k > 0;
}

bool HornRewriter::do_inline_locals(const HornClause& in, HornClause& out) {
  ToplevelPropagator prop(*tm_, nullptr, false, true, true);
  prop.set_logger(logger_);
  std::vector<const Term_*> apps = in.body;
  if (in.head != nullptr) apps.push_back(in.head);
  // Only the constraint is rewritten while body and head stay as they are, so a variable that
  // occurs there must not be eliminated: its link to the constraint would be lost. An application
  // without arguments is itself a constant and is protected as such.
  for (const Term_* a : apps) {
    if (a->get_arity() == 0) prop.set_protected(a);
    for (std::uint64_t i = 0; i < a->get_arity(); ++i)
      prop.set_protected(a->get_child(i));
  }
  out = in;
  out.constraint = prop(in.constraint, 0);
  return out.constraint != in.constraint;
}

bool HornRewriter::inline_locals(const Clauses& in, Clauses& out) {
  out.clear();
  std::size_t k = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    out.emplace_back();
    if (do_inline_locals(in[i], out.back())) {
      ++k;
      QRX_LOG(*logger_, "IC3", 5) << "[inline_locals:" << __LINE__ << "] inlined locals in clause "
                                  << i << endlog;
    }
  }
  if (k > 0)
    QRX_LOG(*logger_, "IC3", 3) << "simplified " << k << " / " << in.size()
                                << " clauses via inlining" << endlog;
  return k > 0;
}

bool HornRewriter::remove_tautologies(const Clauses& in, Clauses& out) {
  out.clear();
  for (const HornClause& c : in) {
    // This is a comparison with the one false term, so a constraint that is merely unsatisfiable
    // passes. The solver is asked only about queries without body applications, where the
    // constraint alone decides whether the clause fires.
    if (c.constraint == tm_->get_false_term()) continue;
    if (opts_.optimization_level >= 1 && c.head == nullptr && c.body.empty()) {
      const Configuration config;
      // A new environment per clause keeps the assertions of one query out of the check of the
      // next. A result other than 0 keeps the clause.
      Environment env(&config, tm_, false);
      env.assert_formula(c.constraint);
      if (env.check() == 0) continue;
    }
    out.push_back(c);
  }
  const std::size_t k = in.size() - out.size();
  if (k > 0)
    QRX_LOG(*logger_, "IC3", 3) << "removed " << k << " / " << in.size() << " tautologies"
                                << endlog;
  return k > 0;
}

// Walks the term with an explicit stack, so deep terms do not exhaust the call stack. seen makes
// shared subterms cost one visit and keeps the result free of duplicates.
std::vector<const Term_*> HornRewriter::collect_vars(const Term_* t) {
  std::vector<const Term_*> vars;
  TermSet seen;
  std::vector<const Term_*> work{t};
  while (!work.empty()) {
    const Term_* u = work.back();
    work.pop_back();
    if (!seen.insert(u).second) continue;
    if (u->get_arity() == 0) {
      // Constants with a tag other than UNKNOWN are not treated as variables.
      if (tm_->is_constant(u->get_symbol()) && tm_->get_tag(u->get_symbol()) == SymbolTag::UNKNOWN)
        vars.push_back(u);
      continue;
    }
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      work.push_back(u->get_child(i));
  }
  return vars;
}

// Example: for the constraint x > y, the body P(x) and the head Q(z), the set becomes {x, y, z},
// or {y} with locals_only. Arguments are entered as they stand, variables or not. The set is not
// cleared first, and locals_only also erases arguments that were in it before the call.
void HornRewriter::collect_clause_vars(TermManager*, const HornClause& c, TermSet& set,
                                       bool locals_only) {
  for (const Term_* v : collect_vars(c.constraint))
    set.insert(v);
  std::vector<const Term_*> apps = c.body;
  if (c.head != nullptr) apps.push_back(c.head);
  for (const Term_* a : apps) {
    for (std::uint64_t i = 0; i < a->get_arity(); ++i) {
      if (locals_only)
        set.erase(a->get_child(i));
      else
        set.insert(a->get_child(i));
    }
    // An application without arguments is a constant and could have been collected as a variable;
    // it stands for a relation, so it is taken out.
    set.erase(a);
  }
}

std::size_t HornRewriter::get_num_vars(const HornClause& c) {
  TermSet set;
  collect_clause_vars(tm_, c, set, false);
  return set.size();
}

std::size_t HornRewriter::get_max_vars(const Clauses& clauses) {
  std::size_t n = 0;
  for (const HornClause& c : clauses)
    n = std::max(n, get_num_vars(c));
  return n;
}

bool HornRewriter::rename_arguments(const Clauses& in, Clauses& out) {
  out.clear();
  bool changed = false;
  std::vector<const Term_*> from, to;
  for (const auto& [k, v] : renaming_) {
    from.push_back(k);
    to.push_back(v);
  }
  // from and to are filled in one loop and so match by index; the same renaming is applied to
  // constraint, body and head, which keeps their shared variables in step.
  const auto rename = [&](const Term_* t) { return tm_->substitute(t, from, to); };
  for (const HornClause& c : in) {
    HornClause d = c;
    d.constraint = rename(c.constraint);
    for (const Term_*& b : d.body)
      b = rename(b);
    if (d.head != nullptr) d.head = rename(d.head);
    changed = changed || d.constraint != c.constraint || d.body != c.body || d.head != c.head;
    out.push_back(std::move(d));
  }
  return changed;
}

std::string HornRewriter::debug_dump(const Term_* t) {
  SmtLibTermPrinter printer(false, tm_, nullptr, "", "");
  std::ostringstream out;
  printer.print_atom(out, t, true);
  return out.str();
}

} // namespace qrx::ic3
