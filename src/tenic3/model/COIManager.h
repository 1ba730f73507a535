// One-step cones of influence over a model's AIG: which variables a
// literal (or a latch's next-state function) reads, cached per node, and
// the shortening of a predecessor cube to the literals that can influence
// its successor or the constraint.
//
//   tenic3::COIManager coi(&model);
//   coi.init(property);
//   coi.filter(cube, &successor_next_form);   // drops literals that cannot matter
//
// Cones stop at variables: they do not follow next-state functions.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tenic3 {

class Model;

class COIManager {
public:
  // Nodes are AIG literals with the sign bit cleared.
  typedef std::unordered_set<unsigned long> NodeSet;

  explicit COIManager(const Model* model);

  // Computes the constraint's cone and forgets the cached ones; filter does
  // nothing before the first call. The property is not used.
  void init(unsigned long property);
  // Keeps, in order, the literals of the cube whose node lies in the cone of
  // a literal of succ or in the constraint's cone. Nothing happens before
  // init, without succ or for an empty cube.
  void filter(std::vector<unsigned long>& cube, const std::vector<unsigned long>* succ);
  // Keeps, in order, the literals of the cube whose variable can change the
  // root `steps` transitions later or the constraint at any of those steps:
  // the cone of the root and the constraint, widened `steps` times through
  // the next-state functions of its latches and by the constraint's cone.
  // Nothing happens before init. The widened cone is kept until the next
  // init or another root or count.
  void filter_within(std::vector<unsigned long>& cube, unsigned long root, int steps);
  // Adds the leaves of the cones of the cube's literals (of their latches'
  // next-state functions with `next`) and the constraint's leaves to out.
  void get_coi(const std::vector<unsigned long>& cube, bool next, NodeSet& out);
  // Computes the constraint's cone (as init does) and returns, in model
  // order, the latches of the sequential cone of the roots and the
  // constraint: those that reach them through next-state functions. The
  // other latches can change neither the roots nor the cone's own steps.
  std::vector<unsigned long> cone_latches(const std::vector<unsigned long>& roots);

  // The number of cone walks made since construction.
  unsigned long walks() const { return walks_; }

private:
  // Walks from the nodes on the work stack and adds the leaves reached.
  void do_compute(NodeSet& out);
  // The cached cone of a node, computed on first request.
  const NodeSet& cone(unsigned long node);

  const Model* model_;
  bool initialised_;
  std::unordered_map<unsigned long, NodeSet> cache_;
  NodeSet constraint_cone_;
  // The widened cone of filter_within, for its root and count.
  NodeSet within_cone_;
  unsigned long within_root_ = 0;
  int within_steps_ = -1;
  std::vector<unsigned long> stack_;
  NodeSet visited_;
  unsigned long walks_;
};

} // namespace tenic3
