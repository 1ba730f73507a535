// Diagnostic renderings of the EUF interpolator's graphs, paths and proofs,
// and the writer of the two benchmarks that check an interpolant.
#include "qrx/euf/Interpolator.h"
#include "qrx/infrastructure/NewFile.h"

#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace qrx::euf {

namespace {

// Creates dir/name as a new file holding text.
void write_check_file(const std::string& dir, const std::string& name, const std::string& text) {
  std::string why;
  // write_new_file reports failure by its return value and puts the reason in why; raising it as
  // Interpolator::error keeps the single exception type that callers catch.
  if (!write_new_file(dir + "/" + name, text, why, "interpolation check file "))
    throw Interpolator::error(why);
}

} // namespace

std::string Interpolator::txt(const Term_* t) const {
  return mgr_->to_shallow_str_literal(t);
}

void Interpolator::dump_edge(const EufItpEdge& e, std::ostream& out) const {
  out << "(" << txt(e.lhs) << " -- " << txt(e.rhs) << ")";
}

// A null path, which in a parents list means the same term on both sides, renders as "[ ]",
// exactly like an empty path.
std::ostream& Interpolator::dump_path(const Path* path, std::ostream& out) const {
  out << "[ ";
  if (path != nullptr)
    for (const EufItpEdge& e : *path) {
      dump_edge(e, out);
      out << " ";
    }
  return out << "]";
}

void Interpolator::dump_graph(const EufItpGraph& graph, std::ostream& out) const {
  out << "BEGIN GRAPH\n";
  dump_path(graph.path, out);
  out << "\nPARENTS\n";
  // Entries come in the map's iteration order, and an edge is shown in the orientation in which
  // its key was stored.
  for (const auto& [edge, list] : graph.parents) {
    dump_edge(edge, out);
    out << " := {\n";
    for (const Path* p : list) {
      out << "    ";
      dump_path(p, out);
      out << "\n";
    }
    out << "  }\n";
  }
  out << "EDGE COLORS\n";
  for (const auto& [edge, is_b] : graph.edge_colors) {
    dump_edge(edge, out);
    out << " " << (is_b ? "B" : "A") << "\n";
  }
  out << "END GRAPH" << std::endl;
}

std::string Interpolator::edge_to_str(const EufItpEdge& e) const {
  std::ostringstream s;
  dump_edge(e, s);
  return s.str();
}

std::string Interpolator::path_to_str(const Path* path) const {
  std::ostringstream s;
  dump_path(path, s);
  return s.str();
}

std::string Interpolator::graph_to_str(const EufItpGraph& graph) const {
  std::ostringstream s;
  dump_graph(graph, s);
  return s.str();
}

std::ostream& Interpolator::dump_proof(const EqProof* proof) const {
  do_dump_proof(proof, 0);
  std::cout << "\n" << std::flush;
  return std::cout;
}

void Interpolator::do_dump_proof(const EqProof* proof, int depth) const {
  do_dump_proof(proof, depth, std::cout);
}

// Walks the proof in preorder with an explicit stack, so a very deep proof cannot exhaust the call
// stack. Shared subproofs are printed again at each use.
void Interpolator::do_dump_proof(const EqProof* proof, int depth, std::ostream& out) const {
  // Each entry: a node to open at a depth, or the closing text of a node.
  struct Item {
    const EqProof* node;
    int depth;
    const char* close; // non-null: write it and go on
  };
  std::vector<Item> stack{{proof, depth, nullptr}};
  while (!stack.empty()) {
    // Copied, not referenced: the pop destroys the entry, and later pushes may move the vector's
    // storage.
    const Item it = stack.back();
    stack.pop_back();
    if (it.close != nullptr) {
      out << it.close;
      continue;
    }
    const EqProof* n = it.node;
    const int d = it.depth;
    // A negative depth counts as 0; cast to size_t unclamped, it would ask for an enormous string.
    out << std::string(static_cast<std::size_t>(d > 0 ? d : 0), ' ');
    // This test must precede the get_left and get_right calls below, which need a real node.
    if (n == nullptr) {
      out << "(REFL)";
      continue;
    }
    const std::string ends = "<" + txt(n->get_left()) + " : " + txt(n->get_right());
    // Children are pushed last first; each is preceded by a newline.
    auto children = [&](const std::vector<const EqProof*>& kids, bool newline_each) {
      // The stack reverses order, so the closing text goes in first. For children p and q with
      // newlines the pushes are ")", q, newline, p, newline, which print as newline, p, newline,
      // q, ")". The entries of p's own children land above q, so p's subtree is finished and
      // closed before q starts.
      stack.push_back({nullptr, 0, ")"});
      for (auto k = kids.rbegin(); k != kids.rend(); ++k) {
        stack.push_back({*k, d + 1, nullptr});
        if (newline_each) stack.push_back({nullptr, 0, "\n"});
      }
    };
    if (auto* h = dynamic_cast<const EqHyp*>(n)) {
      out << "(EQHYP: (= " << txt(n->get_left()) << " " << txt(n->get_right()) << "))";
      (void)h;
    } else if (auto* t = dynamic_cast<const EqTrans*>(n)) {
      out << "(EQTRANS: " << ends << ">";
      children(std::vector<const EqProof*>(t->steps.begin(), t->steps.end()), true);
    } else if (auto* c = dynamic_cast<const EqCongr*>(n)) {
      out << "(EQCONGR: " << ends << ">";
      children(std::vector<const EqProof*>(c->args.begin(), c->args.end()), true);
    } else if (auto* q = dynamic_cast<const EqNeq*>(n)) {
      // The newline is written here, hence the false passed to children; true would leave a blank
      // line.
      out << "(EQNEQ: " << ends << ">\n";
      children({q->proof()}, false);
    } else if (auto* m = dynamic_cast<const EqNumericNeq*>(n)) {
      out << "(EQNUMNEQ: " << ends << ">\n";
      children({m->proof}, false);
    } else {
      out << "(UNKNOWN: " << static_cast<const void*>(n) << ")";
    }
    out << std::flush;
  }
}

void Interpolator::set_check_printer(CheckPrinter printer) {
  services_->check_printer = std::move(printer);
}

void Interpolator::debug_dump_interpolation_check(const std::string& dir, EqProof* proof,
                                                  const Term_* interpolant) {
  TermSet constraints;
  if (auto* n = dynamic_cast<EqNeq*>(proof)) {
    extract_constraints(n->proof(), constraints);
    // The hypotheses alone are consistent with the equality they prove; the conflict also needs
    // its negation.
    constraints.insert(mgr_->make_not(n->atom()));
  } else if (auto* m = dynamic_cast<EqNumericNeq*>(proof)) {
    extract_constraints(m->proof, constraints);
  }
  // True is neutral for conjunction: a side that receives no constraint leaves just the
  // interpolant, or its negation, in its file.
  const Term_* a = mgr_->get_true_term();
  const Term_* b = mgr_->get_true_term();
  for (const Term_* c : constraints) {
    // The classifier is asked about the bare atom, while the conjunct added below is c with its
    // sign: not p is classified as p but added as not p.
    const Term_* atom = c;
    while (mgr_->get_tag(atom->get_symbol()) == SymbolTag::NOT)
      atom = atom->get_child(0);
    const itp::TheoryAtomClassifier::status s = classifier_ == nullptr
                                                    ? itp::TheoryAtomClassifier::UNKNOWN
                                                    : classifier_->classify_atom(atom);
    // B is tested first, so an atom colourable both ways goes to B alone.
    if (classifier_ != nullptr && classifier_->is_B_colorable(s))
      b = mgr_->make_and(b, c);
    else if (classifier_ != nullptr && classifier_->is_A_colorable(s))
      a = mgr_->make_and(a, c);
  }
  const CheckPrinter& check_printer = services_->check_printer;
  // Tested before the counter moves, so a refused call uses up no file number.
  if (!check_printer)
    throw error("interpolation check files not written: no SMT-LIB printer is available");
  // Both files share this number: a counter at 6 gives 007 in each name. From 1000 on the field
  // widens, which the 64-byte buffers still hold.
  const int n = ++services_->names.euf_check_files;
  char a_name[64], b_name[64];
  std::snprintf(a_name, sizeof a_name, "euf_a_imp_itp.%03d.smt", n);
  std::snprintf(b_name, sizeof b_name, "euf_b_and_itp.%03d.smt", n);
  // Both texts are completed in memory first, so a printer that throws leaves no file behind.
  std::ostringstream a_text, b_text;
  check_printer(a_text, mgr_, mgr_->make_and(a, mgr_->make_not(interpolant)));
  check_printer(b_text, mgr_, mgr_->make_and(b, interpolant));
  write_check_file(dir, a_name, a_text.str());
  write_check_file(dir, b_name, b_text.str());
}

} // namespace qrx::euf
