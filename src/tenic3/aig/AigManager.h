// The store of and-inverter graphs every part of the AIG engine library works
// on. Nodes are hash-consed: one Boolean structure has one node. Each
// conjunction is simplified by one- and two-level rewriting rules before a node
// is made. Literals are plain 64-bit values (a node's address with bit 0 as the
// negation flag) that stay valid while the manager lives:
//
//   tenic3::AigManager m;
//   unsigned long x = m.aig_var(1), y = m.aig_var(2);
//   unsigned long f = m.aig_and(x, AigManager::aig_not(y)); // x & !y
//   std::string s = m.aig2str(f);                            // "(and v1 (not v2))"
//
// Literals of one manager are meaningless in another; `import` translates them
// by variable index. The manager also holds the bookkeeping types of the CNF
// conversions (cuts, the per-conversion record, the sum-of-products table).
// Every walk uses an explicit stack, so chains of millions of nodes are fine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>
#include <deque>

namespace tenic3 {

// A vector indexed by node id that grows on demand with zero (default) entries.
template <class T> class AigIdMap {
public:
  T& operator[](unsigned long id) {
    if (id >= data_.size()) data_.resize(id + 1 + id / 2);
    return data_[id];
  }
  // The entry for id, or the default value when it was never written.
  T get(unsigned long id) const { return id < data_.size() ? data_[id] : T(); }
  void clear() { data_.clear(); }
  std::size_t size() const { return data_.size(); }

private:
  std::vector<T> data_; // the entries, by node id
};

class AigManager {
public:
  // A node: leaves hold their variable index (sign-extended) in `left` and 0
  // in `right`; AND nodes their two operand literals, the one with the smaller
  // id first. Ids are given in creation order, so they are a topological order.
  struct Aig_ {
    unsigned long id;    // creation number: 1 for the constant node, then 2, 3, ...
    unsigned long left;  // first operand literal, or the variable index of a leaf
    unsigned long right; // second operand literal, 0 for a leaf
  };

  // A cut of a node: up to four nodes below it that determine it, with the
  // node's truth table over them (leaf k is bit k of the row index).
  struct Cut {
    std::uint16_t truth;     // truth table over the leaves
    std::int16_t size;       // number of leaves, 0 to 4
    std::uint32_t signature; // OR of 1 << (leaf reference mod 32)
    Aig_* leaves[4];         // sorted by decreasing node id
  };

  // The scratch storage of one CNF conversion; reused between conversions.
  struct CnfData_ {
    AigIdMap<int> counts;                // fan-out counts of the last conversion
    std::vector<unsigned long> stack;    // work stack
    std::vector<unsigned long> stack2;   // second stack; the emission list of the cut algorithm
    std::vector<unsigned long> inputs;   // gate inputs of the simple algorithm
    AigIdMap<unsigned char> marks;       // one mark per node
    std::vector<unsigned long> marked;   // ids whose mark was set since the last reset
    AigIdMap<std::vector<Cut>> cut_sets; // cuts per node (the picked one first once kept alone)
    AigIdMap<int> flows;                 // area flow per node
    AigIdMap<int> readers;               // readers of a node in the cone being cut
    AigIdMap<int> readers_done;          // of those, the ones that made their cuts
    AigIdMap<int> picked;                // index of the cut picked for a node

    // Empties the stacks and the input list and clears the marks set since
    // the last reset. The arguments do not change what it does.
    void reset(std::size_t node_count, bool flag);
    unsigned char get_mark(const Aig_* n) const { return marks.get(n->id); }
    void set_mark(const Aig_* n, unsigned char value);
  };
  typedef CnfData_* CnfData;

  // A sum-of-products cover per 16-bit truth table; each byte is one cube of
  // four base-3 digits (27*d0 + 9*d1 + 3*d2 + d3; 1 positive, 0 negative, 2 absent).
  typedef std::vector<std::vector<std::uint8_t>> SopTable;

  AigManager();
  ~AigManager();
  AigManager(const AigManager&) = delete;
  AigManager& operator=(const AigManager&) = delete;

  unsigned long aig_true() const { return true_; }
  unsigned long aig_false() const { return false_; }
  static unsigned long aig_not(unsigned long a) { return a ^ 1UL; }

  // The leaf of variable `index`, made on first request; index 0 is the constant true.
  unsigned long aig_var(int index);
  // Looks up the value's (left, right); stores a copy with the next id when absent.
  Aig_* insert(const Aig_* value);
  // Hash-consed AND with operand ordering only; always a positive literal.
  unsigned long aig_nosimpl_and(unsigned long a, unsigned long b);
  // The conjunction after the rewriting rules, hash-consed.
  unsigned long aig_and(unsigned long a, unsigned long b);
  // a <-> b, as the negation of two conjunctions.
  unsigned long aig_iff(unsigned long a, unsigned long b);

  // The view of a literal that the rewriting rules use: for an AND node its two
  // operands; for a leaf the literal itself as left operand and 0, a null node
  // and false as right operand.
  static void aig_get_components(unsigned long a, bool& sign, Aig_*& node, unsigned long& left,
                                 Aig_*& left_node, bool& left_sign, unsigned long& right,
                                 Aig_*& right_node, bool& right_sign);
  // One-level rules (equal operands, constants); 0 when none applies.
  unsigned long simplify_1(unsigned long a, unsigned long b) const;
  // Two-level rules (contradictions and subsumptions among the kids); 0 when none applies.
  unsigned long simplify_2(unsigned long a, unsigned long b) const;
  // Substitution rules: replaces one operand by a simpler literal and answers true.
  bool simplify_3(unsigned long& a, unsigned long& b) const;

  // The literal as an S-expression: "(not x)", "(and x y)", "v<index>".
  std::string aig2str(unsigned long a) const;
  // Writes the cone of a as an ASCII AIGER circuit with one output; with
  // keep_ids the leaves keep their variable indices.
  void aig2aiger(unsigned long a, std::ostream& out, bool keep_ids) const;

  typedef std::unordered_map<unsigned long, unsigned long> NodeMap;
  // Substitutes the images of the map's nodes into a and rebuilds it with
  // aig_and. The map is also the memo: afterwards it holds every node visited.
  unsigned long apply_subst(unsigned long a, NodeMap& map);
  // The same with the caller's work stack (empty on entry and on return).
  unsigned long apply_subst(unsigned long a, NodeMap& map, std::vector<unsigned long>& stack);
  unsigned long do_apply_subst(unsigned long a, NodeMap& map, std::vector<unsigned long>& stack,
                               bool simplify);
  // A structural copy of a literal of another manager, variables by index.
  unsigned long import(unsigned long a, AigManager* other);
  unsigned long import(unsigned long a, AigManager* other, NodeMap& map);

  // Node access. Literals are node addresses with the sign in bit 0.
  static Aig_* aig_node(unsigned long a) { return reinterpret_cast<Aig_*>(a & ~1UL); }
  static unsigned long aig_lit(const Aig_* n) { return reinterpret_cast<unsigned long>(n); }
  static bool aig_is_negated(unsigned long a) { return (a & 1UL) != 0; }
  static unsigned long aig_positive(unsigned long a) { return a & ~1UL; }
  static unsigned long aig_id(unsigned long a) { return aig_node(a)->id; }
  static bool aig_is_leaf(unsigned long a) { return aig_node(a)->right == 0; }
  static bool aig_is_and(unsigned long a) { return aig_node(a)->right != 0; }
  // The variable index of a leaf literal.
  static int aig_var_index(unsigned long a) { return static_cast<int>(aig_node(a)->left); }
  // The number of nodes made so far (ids run from 1 to this number).
  std::size_t node_count() const { return nodes_.size(); }
  // The node with the given id (1 to node_count()), for walks in id order.
  const Aig_* node_at(unsigned long id) const { return &nodes_[id - 1]; }

  // Bookkeeping of the CNF conversions.
  static CnfData new_CnfData();
  static void delete_CnfData(CnfData data);
  static bool filter_cut(const Cut& cut, std::vector<Cut>& cuts);
  static bool merge_cuts(const Cut& c1, const Cut& c2, Cut& result);
  static std::uint16_t cut_compute_truth_table(const Cut& merged, const Cut& c1, bool neg1,
                                               const Cut& c2, bool neg2);
  static bool cut_minimize_support(Cut& cut, bool allow_empty);
  static std::uint32_t get_area_flow_cost(const Cut& cut, AigIdMap<int>& counts,
                                          AigIdMap<int>& flows, const SopTable& table,
                                          int& leaf_ref_sum);
  static void cnf_init_sop_data(SopTable& table);
  // The sum-of-products table of this manager, made on first request.
  const SopTable& sop_table();

private:
  // The unique table: open addressing with linear probing over a power-of-two
  // number of slots, at most half full; the key of a node is (left, right),
  // hashed as left + 2^32 * right and spread by a multiplicative mix.
  std::size_t slot_of(unsigned long left, unsigned long right) const;
  void grow_table();

  std::vector<Aig_*> table_;      // unique table keyed by (left, right); null slots are free
  unsigned long next_id_;         // id of the next new node
  unsigned long true_;            // positive literal of the constant node
  unsigned long false_;           // its negation
  std::unique_ptr<SopTable> sop_; // sum-of-products table, made on demand
  std::deque<Aig_> nodes_;        // node storage in id order (stable addresses)
};

// Literal order by node id, the sign ignored.
bool aig_lt(unsigned long a, unsigned long b);
// A list of literals as "[ v1 ~{7} ]": leaves by index, AND nodes by id in braces.
std::string aiglist2str(const std::vector<unsigned long>& lits);

} // namespace tenic3
