// Craig interpolants of EUF conflicts by the coloured congruence graph
// method. A conflict proof of the E-graph becomes a congruence graph: the
// main path of equalities between the two sides of the refuted equality,
// and for each congruence edge the paths that prove its arguments equal.
// Every edge is coloured A or B by the classifier of the query, congruence
// edges between an A term and a B term are split through a shared
// intermediate term, and the interpolant is read off the coloured graph.
//
//   qrx::euf::Interpolator itp(&tm, &egraph);
//   const qrx::Term_* i = itp.get_interpolant(&classifier, conflict_proof);
//
// The interpolator also splits conflicts over mixed interface equalities
// (split_mixed_proof) and offers text renderings for debugging. It works in
// two private E-graphs; the one it is given is only remembered. Failures
// raise Interpolator::error.
#pragma once

#include "qrx/euf/EqProof.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/theory/Services.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class Term_;
class Symbol;
class TermManager;
namespace itp {
class TheoryAtomClassifier;
class EqItpMap;
} // namespace itp

namespace euf {

class Solver;

class Interpolator {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  // An edge of a path, oriented from lhs to rhs; as a key of the graph's
  // maps an unordered pair of terms.
  struct EufItpEdge {
    const Term_* lhs;
    const Term_* rhs;
    bool operator==(const EufItpEdge& o) const { return lhs == o.lhs && rhs == o.rhs; }
  };
  struct EdgeHash {
    std::uint64_t operator()(const EufItpEdge& e) const {
      return reinterpret_cast<std::uintptr_t>(e.lhs) ^ reinterpret_cast<std::uintptr_t>(e.rhs);
    }
  };
  struct EdgeEq {
    bool operator()(const EufItpEdge& a, const EufItpEdge& b) const {
      return (a.lhs == b.lhs && a.rhs == b.rhs) || (a.lhs == b.rhs && a.rhs == b.lhs);
    }
  };
  // Consecutive edges meet; the first lhs and the last rhs are the two
  // terms the path proves equal. Empty: a term equal to itself.
  using Path = std::vector<EufItpEdge>;
  using TermSet = hsh::HashSet<const Term_*>;

  struct EufItpGraph {
    EufItpGraph() = default;
    ~EufItpGraph();
    EufItpGraph(const EufItpGraph&) = delete;
    EufItpGraph& operator=(const EufItpGraph&) = delete;

    Path* path = nullptr; // the main path, owned
    // Per congruence edge, one argument path per argument position (null:
    // the same term on both sides); an edge recorded twice lists two runs.
    hsh::HashMap<EufItpEdge, std::vector<Path*>, EdgeHash, EdgeEq> parents;
    // false: colour A, true: colour B.
    hsh::HashMap<EufItpEdge, bool, EdgeHash, EdgeEq> edge_colors;
  };

  struct PathSegment {
    Path* segment; // null when the path has this one segment
    bool is_B;
  };
  using Factorization = std::vector<PathSegment>;
  struct PremiseSet {
    std::vector<Path*> paths;
    hsh::HashSet<Path*> members;
  };

  // Check printer and file numbers come from the run's services (a fresh
  // record of the interpolator's own when null).
  Interpolator(TermManager* mgr, Solver* solver, Services* services = nullptr);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  // The interpolant of a conflict proof (an EqNeq or an EqNumericNeq).
  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, EqProof* proof);
  void set_classifier(itp::TheoryAtomClassifier* c) { classifier_ = c; }

  // Splits a conflict over mixed equalities (see the definition); the
  // caller owns one reference on each non-null proof returned.
  std::pair<EqProof*, EqProof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier,
                                                  EqProof* proof, itp::EqItpMap& map);
  // Adds the hypothesis atoms of the proof tree to out.
  void extract_constraints(EqProof* proof, TermSet& out);

  // The graph construction and colouring.
  void make_graph(const Term_* conflict, EqProof* proof, EufItpGraph* graph);
  bool do_make_graph(const Term_* conflict, EqProof* proof, EufItpGraph* graph,
                     const TermSet* terms);
  EqProof* recompute_proof(const Term_* conflict, EqProof* proof, TermSet* terms);
  bool make_colored(const EufItpGraph& graph, EufItpGraph* out);

  // The interpolant extraction.
  const Term_* get_A_interpolant(EufItpGraph& graph);
  const Term_* get_B_interpolant(EufItpGraph& graph, Path* path);
  Factorization* get_factorization(EufItpGraph& graph, Path* path);
  PremiseSet* get_B_premise_set(EufItpGraph& graph, Path* path);
  const Term_* get_A_justification(EufItpGraph& graph, Path* path);
  const Term_* path_to_term(const Path* path);
  bool are_compatible(const Term_* a, const Term_* b);
  const Term_* split_AB_mixed_path(const Path* path, Path** first, Path** second);
  const Term_* make_term_nosimpl(const Symbol* symbol, const std::vector<const Term_*>& args);
  void clear_factorization_cache();
  void clear_premise_cache();

  // Debugging renderings.
  void dump_edge(const EufItpEdge& e, std::ostream& out) const;
  std::ostream& dump_path(const Path* path, std::ostream& out) const;
  void dump_graph(const EufItpGraph& graph, std::ostream& out) const;
  std::string edge_to_str(const EufItpEdge& e) const;
  std::string path_to_str(const Path* path) const;
  std::string graph_to_str(const EufItpGraph& graph) const;
  std::ostream& dump_proof(const EqProof* proof) const;
  void do_dump_proof(const EqProof* proof, int depth) const;
  void do_dump_proof(const EqProof* proof, int depth, std::ostream& out) const;

  // Writes the two benchmarks whose unsatisfiability confirms an
  // interpolant, "euf_a_imp_itp.NNN.smt" (A and not I) and
  // "euf_b_and_itp.NNN.smt" (B and I), into the existing directory `dir`,
  // NNN from the run's counter. Each file is created new: an existing
  // file or link of that name is refused, not overwritten or followed.
  // The benchmarks are written by the services' check printer; without
  // one the call refuses. Every failure raises error.
  void debug_dump_interpolation_check(const std::string& dir, EqProof* proof,
                                      const Term_* interpolant);
  using CheckPrinter = Services::CheckPrinter;
  // Installs the check printer in the services (null: none).
  void set_check_printer(CheckPrinter printer);

private:
  // Factorization and premise caches: the values are owned.
  hsh::HashMap<Path*, Factorization*> factorization_cache_;
  hsh::HashMap<Path*, PremiseSet*> premise_cache_;
  TermManager* mgr_;
  Solver* solver_;
  itp::TheoryAtomClassifier* classifier_ = nullptr;
  Solver* proof_solver_;
  Solver* split_solver_;
  hsh::HashMap<const Term_*, const Term_*> nosimpl_terms_;
  std::vector<TheoryLit> reason_terms_;
  TermSet constraints_;
  ServicesHandle services_;

  bool is_bool(const Term_* t) const;
  std::string txt(const Term_* t) const;
};

} // namespace euf
} // namespace qrx
