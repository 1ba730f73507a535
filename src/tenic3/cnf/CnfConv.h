// Conversion of AIG literals of one manager into SAT literals of one clause
// receiver. Each node converted for the first time gets its defining clauses;
// its SAT variable (its label) is remembered, so later conversions reuse it.
//
//   tenic3::CnfConv conv(&manager, solver, /*simple=*/false, /*freeze=*/false,
//                        /*relevance=*/false);
//   tenic3::SatLit p = conv.clausify(f);   // f's cone is now in the solver
//   solver->solve({p});                    // is f satisfiable?
//
// Two algorithms, chosen at construction: the simple one (a Tseitin encoding
// over maximal multi-input AND gates, CnfConv.cpp) and the advanced one (a
// cover of the AIG by 4-input cuts whose functions are written as
// sum-of-products clauses, CnfCuts.cpp). Optionally every created variable is
// frozen in the receiver, and each converted node keeps the set of SAT
// variables its clauses reach (its relevance set). A converter must only ever
// see literals of its own manager; it keeps the receiver and the manager by
// pointer and owns neither.
#pragma once

#include "tenic3/aig/AigManager.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/utils/Hasher.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tenic3 {

class CnfConv {
public:
  typedef std::unordered_set<SatLit, Hasher> VarSet;

  // What an algorithm emits one conversion through; lives for one clausify.
  class ClauseSink {
  public:
    explicit ClauseSink(CnfConv* conv) : result_(0), conv_(conv), current_(nullptr) {}
    // Gives the node a fresh variable and makes it the current node.
    SatLit set_label(AigManager::Aig_* node);
    SatLit set_label(AigManager::Aig_* node, int) { return set_label(node); }
    void begin_clause();
    // Appends the node's label (negated when asked) to the clause; the
    // current node's relevance set takes the label and the node's own set.
    void add_literal(AigManager::Aig_* node, bool negated);
    void end_clause();
    // Records the node's label (negated when asked) as the result; answers the label.
    SatLit toplevel_literal(AigManager::Aig_* node, bool negated);
    void update_relevant(AigManager::Aig_*) {}
    SatLit result() const { return result_; }

  private:
    SatLit result_;             // the literal of the converted AIG literal
    CnfConv* conv_;             // the converter written into
    AigManager::Aig_* current_; // the node whose clauses are being emitted
  };

  // Creates a variable for the manager's constant and asserts it with a unit clause.
  CnfConv(AigManager* manager, CnfSink* sink, bool simple, bool freeze, bool relevance);
  ~CnfConv();
  CnfConv(const CnfConv&) = delete;
  CnfConv& operator=(const CnfConv&) = delete;

  // The SAT literal of a, converting its cone first when a's node has no label.
  SatLit clausify(unsigned long a);
  // The SAT literal of a when its node has a label, else 0.
  SatLit lookup(unsigned long a) const;
  // Makes l the label of a's node (the sign of a is ignored).
  void set_label(unsigned long a, SatLit l);
  // Uses a record owned elsewhere (possibly shared by several converters).
  void set_cnfdata(AigManager::CnfData data);
  // Frees the algorithms' scratch storage; labels and relevance sets stay.
  void gc();
  // The relevance set of a's node; an empty set when it has none.
  const VarSet& relevant(unsigned long a) const;

private:
  // Gives a node a fresh variable (frozen when asked, with its own relevance set).
  SatLit new_label(AigManager::Aig_* node);
  SatLit label_of(const AigManager::Aig_* node) const { return labels_.get(node->id); }
  // Fan-out counts of a's cone, as both algorithms read them.
  void compute_counts(unsigned long a);
  void simple_clausify(unsigned long a, ClauseSink& sink);
  // The cut-based conversion with at most `limit` cuts per node (0: ten).
  void advanced_clausify(unsigned long a, ClauseSink& sink, int limit, bool filter);
  // Enumerates the cuts of a's cone in post-order and picks each node's cut
  // (first in its list) as soon as they are made.
  void enumerate_and_map_cuts(unsigned long a, unsigned limit, bool filter,
                              const AigManager::SopTable& sop);
  // Picks the node's cut of least area flow (its leaves are mapped already).
  void map_node(AigManager::Aig_* n, const AigManager::SopTable& sop);
  // Once no node of the cone reads its other cuts: the node keeps only its
  // picked cut, first.
  void keep_picked_cut(AigManager::Aig_* n);
  void emit_cover(unsigned long a, ClauseSink& sink, const AigManager::SopTable& sop);

  AigManager* manager_;      // whose literals are converted
  CnfSink* sink_;            // receives variables and clauses
  AigManager::CnfData data_; // scratch storage of the algorithms
  bool simple_;              // simple algorithm, else the cut-based one
  bool freeze_;              // freeze every variable made for a node
  bool relevance_;           // keep relevance sets
  bool owns_data_;           // data_ is freed by this converter
  AigIdMap<SatLit> labels_;  // SAT variable per node id, 0 when unconverted
  std::unordered_map<unsigned long, VarSet> relevant_; // by node (positive literal)
  std::vector<SatLit> clause_;                         // the clause being built
};

} // namespace tenic3
