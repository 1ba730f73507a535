// Conversion between AIGs and BDDs. A BDD here is a 0/1 ADD of the
// decision-diagram package: its only leaves are the manager's true and false
// constants, there are no complemented edges, and negation builds nodes.
//
//   tenic3::BDDManager bm(0);
//   tenic3::BDDAigEncoder enc(&bm, &aig_mgr);
//   tenic3::BDD f = enc.to_bdd(lit);          // fresh BDD variables for new AIG leaves
//   unsigned long back = enc.to_aig(f);       // equivalent literal of aig_mgr
//   tenic3::BDD g = bm.bdd_and(f, bm.bdd_var(enc.to_bdd_var(3)));
//
// Both conversions use explicit stacks and memoise across calls in the
// encoder, whose caches and variable map only grow. A package call that
// yields no node (memory exhausted) or a manager that cannot be created
// throws Prover::error instead of handing on an empty handle.
#pragma once

#include "tenic3/aig/AigManager.h"

#include <cstddef>
#include <functional>
#include <unordered_map>

struct DdManager;
struct DdNode;

namespace tenic3 {

// A referenced handle on one node of a manager (or none).
class BDD {
public:
  BDD() = default;
  // Takes a reference to the node when it is not null.
  BDD(DdManager* manager, DdNode* node);
  BDD(const BDD& other);
  BDD& operator=(const BDD& other);
  ~BDD();

  DdManager* manager() const { return manager_; }
  DdNode* node() const { return node_; }
  bool operator==(const BDD& other) const { return node_ == other.node_; }
  bool operator!=(const BDD& other) const { return node_ != other.node_; }
  // The variable index of the top node; -1 for none or a constant.
  int index() const;
  bool is_constant() const;
  BDD then_child() const;
  BDD else_child() const;

private:
  DdManager* manager_ = nullptr;
  DdNode* node_ = nullptr;
};

struct BDDHash {
  std::size_t operator()(const BDD& b) const { return std::hash<const void*>()(b.node()); }
};

// Owns one manager of the package.
class BDDManager {
public:
  explicit BDDManager(int num_vars);
  ~BDDManager();
  BDDManager(const BDDManager&) = delete;
  BDDManager& operator=(const BDDManager&) = delete;

  DdManager* get() const { return mgr_; }
  int num_vars() const;

  // Writes the DOT graph of f to the path, or to standard output without one.
  void debug_dump_dot(const char* path, const BDD& f);

  BDD bdd_zero();
  BDD bdd_one();
  BDD bdd_var(int index);
  BDD bdd_newvar();
  BDD bdd_ite(const BDD& f, const BDD& g, const BDD& h);
  BDD bdd_not(const BDD& f);
  BDD bdd_and(const BDD& f, const BDD& g);
  BDD bdd_or(const BDD& f, const BDD& g);
  BDD bdd_xor(const BDD& f, const BDD& g);
  BDD bdd_iff(const BDD& f, const BDD& g);

private:
  // The handle of a fresh result; throws when the package made no node.
  BDD checked(DdNode* node);

  // The leaf values of the four constant nodes of this manager (numeric
  // zero and one, false, true), compared by address only; a zero record is
  // never taken for a failure leaf.
  struct LeafRecord {
    unsigned char bytes[16];
  };
  LeafRecord leaves_[4]{};
  DdManager* mgr_;
};

// Converts between literals of one AIG manager and BDDs of one BDD manager.
class BDDAigEncoder {
public:
  typedef std::unordered_map<int, int> VarMap;

  BDDAigEncoder(BDDManager* bdd_mgr, AigManager* aig_mgr);
  BDDAigEncoder(const BDDAigEncoder&) = delete;
  BDDAigEncoder& operator=(const BDDAigEncoder&) = delete;

  BDD to_bdd(unsigned long a);
  // Throws Prover::error "unkown BDD var" for a variable it never mapped.
  unsigned long to_aig(BDD b);
  // -1 when the variable was never converted or mapped.
  int to_bdd_var(int aig_index);
  int to_aig_var(int bdd_index) const;
  // Binds AIG variable `aig_index` to BDD variable `bdd_index`.
  void map_aig_var(int aig_index, int bdd_index);
  VarMap::const_iterator var_map_begin() const { return var_map_.begin(); }
  VarMap::const_iterator var_map_end() const { return var_map_.end(); }

private:
  BDDManager* bdd_mgr_;
  AigManager* aig_mgr_;
  std::unordered_map<unsigned long, BDD> aig2bdd_;
  std::unordered_map<BDD, unsigned long, BDDHash> bdd2aig_;
  VarMap var_map_;
};

} // namespace tenic3
