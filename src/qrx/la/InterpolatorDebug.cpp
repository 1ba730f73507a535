// Diagnostics of the interpolator: a readable dump of a proof tree on
// standard output, the text of a coefficient list, and the check that
// splits a proof's hypotheses into A and B for writing, with the
// interpolant, as SMT-LIB 2 scripts an outside solver can judge.
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/infrastructure/NewFile.h"
#include "qrx/la/LazProof.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>

namespace qrx::la {

namespace {

// Creates path as a new file holding text.
void write_check_file(const std::string& path, const std::string& text) {
  // write_new_file reports failure by returning false and filling why; turning that into
  // Interpolator::error stops a check from going on with a script missing.
  std::string why;
  if (!write_new_file(path, text, why, "interpolation check file ")) throw Interpolator::error(why);
}

} // namespace

// Writes the summary of a hypothesis and drops it again when it was made
// just for the dump.
void Interpolator::write_summary(std::ostream& out, int c, int direction) {
  // get_as_rhs may return an equation it already holds or append a new one to owned_equations; the
  // size taken before the call tells the two apart afterwards.
  const std::size_t before = owned_equations.size();
  const Equation* e = get_as_rhs(c, direction);
  out << e->to_str(true);
  // Both tests are needed: the list must have grown, and its last entry must be e itself, or the
  // delete would free an equation that is still in use elsewhere.
  if (owned_equations.size() > before && owned_equations.back() == e) {
    delete owned_equations.back();
    owned_equations.pop_back();
  }
}

void Interpolator::debug_dump(LaProof* proof) {
  do_debug_dump(proof, 0);
  std::cout << '\n';
  std::cout.flush();
}

// The depth is the number of spaces before a node and grows by one per level. It must not be
// negative, since it is cast to an unsigned length.
void Interpolator::do_debug_dump(LaProof* proof, int depth) {
  std::ostream& out = std::cout;
  // The tree is written depth first with an explicit stack of nodes still
  // to dump and texts still to write after them.
  using Item = std::variant<std::pair<LaProof*, int>, const char*>;
  std::vector<Item> stack{std::make_pair(proof, depth)};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (const char* const* text = std::get_if<const char*>(&item)) {
      out << *text;
      // Flushing after each item keeps the part already dumped visible if a later node brings the
      // program down.
      out.flush();
      continue;
    }
    auto [p, d] = std::get<std::pair<LaProof*, int>>(item);
    out << std::string(static_cast<std::size_t>(d), ' ');
    if (auto* h = dynamic_cast<LaHyp*>(p)) {
      out << "(LAHYP: " << h->constraint << ' ' << h->side << " -> ";
      write_summary(out, h->constraint, h->side);
      // There is a classifier only while an interpolation is set up, so a dump made without one
      // leaves out the literal and its colour.
      if (classifier != nullptr) {
        const TheoryLit l = constraint_lit(h->constraint);
        if (!l.is_null()) {
          out << ' ' << (l.negated() ? "(not " : "") << outterm(*term_manager, l.atom())
              << (l.negated() ? ")" : "") << ' '
              << classifier->to_str(classifier->classify(l.atom(), false));
        }
      }
      out << ')';
    } else if (auto* c = dynamic_cast<LaComb*>(p)) {
      out << "(LACOMB: " << c->coeff1() << ' ' << c->coeff2() << '\n';
      // The stack is last in, first out, so the pieces go on in reverse: p1 is printed first, then
      // the newline, p2 and the closing bracket.
      stack.push_back(")");
      stack.push_back(std::make_pair(c->p2, d + 1));
      stack.push_back("\n");
      stack.push_back(std::make_pair(c->p1, d + 1));
    } else if (auto* t = dynamic_cast<laz::LaZTighteningProof*>(p)) {
      // The last constraint is printed first and without a multiplier, as split_tightening gives
      // it the multiplier one. The coefficients pair by index with the constraints before it.
      out << "(LATIGHTHYP: " << t->constraints.back() << ' ';
      for (std::size_t i = 0; i < t->coefficients.size(); ++i)
        out << t->coefficients[i] << '*' << t->constraints[i] << ' ';
      out << ')';
    } else if (auto* m = dynamic_cast<LaCombImp*>(p)) {
      out << "(LACOMBIMP: " << m->implied << ' ' << m->side << " -> ";
      write_summary(out, m->implied, m->side);
      out << '\n';
      stack.push_back(")");
      stack.push_back(std::make_pair(m->proof, d + 1));
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      out << "(LANEQ: " << n->constraint << '\n';
      stack.push_back(")");
      stack.push_back(std::make_pair(n->p2, d + 1));
      stack.push_back("\n");
      stack.push_back(std::make_pair(n->p1, d + 1));
    } else if (auto* f = dynamic_cast<LaFakeHyp*>(p)) {
      out << "(LAFAKEHYP: " << f->constraint << ' ' << f->side << ' '
          << (f->equation != nullptr ? f->equation->to_str(true) : std::string("EMPTY")) << ')';
    } else {
      out << "(UNKNOWN: " << static_cast<const void*>(p) << ')';
    }
    out.flush();
  }
}

// Entries with a null coefficient are legal, as the tightening handlers store their partial
// interpolants that way; the equation pointer must not be null.
std::string Interpolator::coefflist_to_str(const CoeffList& l) const {
  std::ostringstream out;
  for (const CoeffPair& p : l) {
    out << "{ ";
    if (p.coeff != nullptr)
      out << *p.coeff;
    else
      out << "<NULL>";
    out << ", " << p.eq->to_str(true) << " }";
  }
  return out.str();
}

// Rebuilds A and B from the proof's leaves alone, so they hold just the literals this proof uses.
// Both start as true, which is also the result for a side that gets no literal.
std::pair<const Term_*, const Term_*> Interpolator::interpolation_check_parts(proof::Proof* proof) {
  const Term_* a = term_manager->get_true_term();
  const Term_* b = term_manager->get_true_term();
  auto add = [&](TheoryLit l) {
    if (l.is_null()) return;
    const Term_* t = l.negated() ? term_manager->make_not(l.atom()) : l.atom();
    // The atom is classified without its sign. B is tested first, so a shared literal goes to B,
    // the same choice the interpolation rules make; putting it in A would check a different split.
    const auto s = static_cast<itp::TheoryAtomClassifier::status>(classify(l.atom()));
    // A mixed or unknown literal belongs to neither side.
    if (classifier->is_B_colorable(s))
      b = term_manager->make_and(b, t);
    else if (classifier->is_A_colorable(s))
      a = term_manager->make_and(a, t);
  };
  hsh::HashSet<const proof::Proof*> visited;
  // This is the member stack that the interpolation handlers also use, so calling this in the
  // middle of a traversal would lose their pending nodes.
  proof_stack.clear();
  proof_stack.push_back(proof);
  while (!proof_stack.empty()) {
    proof::Proof* p = proof_stack.back();
    proof_stack.pop_back();
    // A subproof can be reached from several parents; visiting it once avoids repeated work and
    // repeated conjuncts.
    if (!visited.insert(p).second) continue;
    if (auto* h = dynamic_cast<LaHyp*>(p)) {
      add(constraint_lit(h->constraint));
    } else if (auto* f = dynamic_cast<LaFakeHyp*>(p)) {
      add(constraint_lit(f->constraint));
    } else if (auto* c = dynamic_cast<LaComb*>(p)) {
      proof_stack.push_back(c->p1);
      proof_stack.push_back(c->p2);
    } else if (auto* m = dynamic_cast<LaCombImp*>(p)) {
      // The subproof refutes the negation of the implied constraint, so that negation counts as a
      // hypothesis.
      add(~constraint_lit(m->implied));
      proof_stack.push_back(m->proof);
    } else if (auto* t = dynamic_cast<laz::LaZTighteningProof*>(p)) {
      for (int id : t->constraints)
        add(constraint_lit(id));
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      proof_stack.push_back(n->p1);
      proof_stack.push_back(n->p2);
      const TheoryLit l = constraint_lit(n->constraint);
      // The hypothesis here is the disequality, so the atom is added negated whatever the sign of
      // the constraint's literal.
      if (!l.is_null()) add(TheoryLit(l.atom(), true));
    } else if (auto* s = dynamic_cast<LaEqSplitLemma*>(p)) {
      const auto st = static_cast<itp::TheoryAtomClassifier::status>(classify(s->first));
      if (classifier->is_B_colorable(st))
        b = term_manager->get_false_term();
      else if (classifier->is_A_colorable(st))
        a = term_manager->get_false_term();
    }
  }
  return {a, b};
}

// For a correct interpolant both scripts ending in check-sat are unsatisfiable: A with the negated
// interpolant, and B with the interpolant. The other three hold A, B and the interpolant alone,
// for inspection.
void Interpolator::debug_dump_interpolation_check(proof::Proof* proof, const Term_* itp,
                                                  const std::string& directory) {
  if (classifier == nullptr)
    throw error("the interpolation check needs the classifier of an interpolation");
  if (directory.empty()) throw error("the interpolation check needs a directory for its files");
  const auto [a, b] = interpolation_check_parts(proof);
  // One number is taken per call and shared by its five files, so number 7 gives la_a.007.smt2 and
  // la_b.007.smt2. It is used up even if a write then fails.
  const int n = dump_counter++;
  struct Script {
    const char* format;
    const Term_* formula;
    bool check_sat;
  };
  const Script scripts[] = {
      {"la_a_imp_itp.%03d.smt2", term_manager->make_and(a, term_manager->make_not(itp)), true},
      {"la_b_and_itp.%03d.smt2", term_manager->make_and(b, itp), true},
      {"la_a.%03d.smt2", a, false},
      {"la_b.%03d.smt2", b, false},
      {"la_itp.%03d.smt2", itp, false},
  };
  for (const Script& s : scripts) {
    char name[64];
    std::snprintf(name, sizeof name, s.format, n);
    std::ostringstream text;
    SmtLib2TermPrinter printer(term_manager, nullptr, "QF_LRA", "", true, nullptr);
    printer.print_formula(text, s.formula);
    if (s.check_sat) text << "(check-sat)\n";
    write_check_file(directory.empty() ? std::string(name) : directory + "/" + name, text.str());
  }
}

} // namespace qrx::la
