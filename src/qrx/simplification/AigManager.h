// An and-inverter graph with structural hashing and local two-level
// rewriting of every requested conjunction.
//
//   qrx::AigManager aig;
//   auto x = aig.aig_var(1), y = aig.aig_var(2);
//   auto g = aig.aig_and(x, aig.aig_not(y));
//   aig.aig2aiger(g, std::cout);               // ASCII AIGER, one output
//
// A literal is the address of a node record with the complement flag in its
// lowest bit; records never move and live as long as the manager, so users
// may read them through literals. No valid literal is 0. Literals are not
// checked: one from another manager is a precondition violation. The cut
// mapping members cover a cone with cuts of at most four leaves for clause
// generation (see Cut). One thread at a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qrx {

class AigManager {
public:
  // constant: both children 0; variable: child0 its number, child1 0;
  // gate: two input literals, child0's node numbered no higher.
  struct Aig_ {
    std::uint64_t id;
    std::uint64_t child0;
    std::uint64_t child1;
  };
  using Lit = unsigned long;
  using SopTable = std::vector<std::vector<char>>;

  AigManager();
  ~AigManager();
  AigManager(const AigManager&) = delete;
  AigManager& operator=(const AigManager&) = delete;

  Lit aig_true() const { return true_; }
  Lit aig_false() const { return false_; }
  static Lit aig_not(Lit l) { return l ^ 1UL; }
  // Variable 0 is the constant node.
  Lit aig_var(int n);
  Lit aig_nosimpl_and(Lit a, Lit b);
  Lit aig_and(Lit a, Lit b);
  // The local rules: a literal, or 0 when none applies.
  Lit simplify_1(Lit a, Lit b) const;
  Lit simplify_2(Lit a, Lit b) const;
  // Replaces one argument by a simpler literal; true when it did.
  bool simplify_3(Lit& a, Lit& b) const;
  // The stored record equal to rec in its children, made when missing.
  Aig_* insert(const Aig_& rec);

  // The node of a literal, and its kind.
  static Aig_* node(Lit l) { return reinterpret_cast<Aig_*>(l & ~1UL); }
  static bool is_complemented(Lit l) { return (l & 1UL) != 0; }
  static bool is_gate(Lit l) { return node(l)->child1 != 0; }
  static Lit lit(const Aig_* n) { return reinterpret_cast<Lit>(n); }

  // A gate's node and inputs; a leaf gives itself as first input and 0,
  // null, false as the second.
  static void aig_get_components(Lit l, bool& neg, Aig_*& n, Lit& in0, Aig_*& n0, bool& neg0,
                                 Lit& in1, Aig_*& n1, bool& neg1);

  // "(and a b)", "(not a)", "v<n>" nested; for small cones.
  std::string aig2str(Lit l) const;
  // The cone of l as an ASCII AIGER file with one output.
  void aig2aiger(Lit l, std::ostream& out) const;
  // Adds to refs, for every node of root's cone, how many gate inputs of
  // the cone refer to it (root's own entry set to 0). stack is work space.
  void find_parents(std::vector<Lit>& stack, Lit root,
                    hsh::HashMap<unsigned long, int>& refs) const;

  // ---- cut mapping --------------------------------------------------------------------

  // At most four leaves (uncomplemented node literals, decreasing node
  // number) and the gate's truth table over them: bit m is the value when
  // leaf k has bit k of m.
  struct Cut {
    std::uint16_t truth;
    std::int16_t size;
    std::uint32_t signature;
    std::uint64_t leaves[4];
  };
  using CutMap = hsh::HashMap<unsigned long, std::vector<Cut>>;
  using RefMap = hsh::HashMap<unsigned long, int>;

  // Removes from cuts those c dominates; true when c itself is dominated.
  static bool filter_cut(const Cut& c, std::vector<Cut>& cuts);
  // Drops the leaves the truth table does not depend on; true when changed.
  static bool cut_minimize_support(Cut& c, bool allow_empty);
  // The union of the leaves into out; false beyond four.
  static bool merge_cuts(const Cut& c1, const Cut& c2, Cut& out);
  static std::uint16_t cut_compute_truth_table(const Cut& merged, const Cut& c1, bool s1,
                                               const Cut& c2, bool s2);
  // Fills an empty table: entry t a cover of the function with truth table t.
  static void cnf_init_sop_data(SopTable& table);
  // The cover of the function with truth table f, as the table holds it.
  static void sop_cover(std::uint16_t f, std::vector<char>& out);
  // The covers the mapping reads: those of a filled table, or by default
  // those of the whole process, each computed at its first use (all of them
  // at once take tens of milliseconds; a mapping needs a few hundred) and
  // only read afterwards, from any thread.
  class SopCovers {
  public:
    SopCovers() = default;
    SopCovers(const SopTable& table) : table_(&table) {} // NOLINT(google-explicit-constructor)
    const std::vector<char>& operator[](std::uint16_t f) const {
      return table_ != nullptr ? (*table_)[f] : shared_sop_cover(f);
    }

  private:
    const SopTable* table_ = nullptr;
  };
  static const std::vector<char>& shared_sop_cover(std::uint16_t f);
  // Moves the cheapest cut of every gate of root's cone to the front.
  static void compute_best_cuts(std::vector<Lit>& stack, Lit root, CutMap& cuts, const RefMap& refs,
                                const SopCovers& table);
  // Appends the gates the chosen cuts use, by decreasing node number.
  static void get_nodes_in_mapping(std::vector<Lit>& stack, Lit root, const CutMap& cuts,
                                   const RefMap& refs, std::vector<Lit>& out);

  // The manager's own sum-of-products table, null until its user sets it;
  // owned then.
  SopTable* get_sop_table() const { return sop_; }
  void set_sop_table(SopTable* table) { sop_ = table; }

private:
  struct RecordHash {
    std::uint64_t operator()(const Aig_& a) const { return a.child0 + (a.child1 << 32); }
  };
  struct RecordEq {
    bool operator()(const Aig_& a, const Aig_& b) const {
      return a.child0 == b.child0 && a.child1 == b.child1;
    }
  };

  hsh::HashSet<Aig_, RecordHash, RecordEq> store_;
  std::uint64_t next_id_ = 1;
  Lit true_;
  Lit false_;
  SopTable* sop_ = nullptr;
};

} // namespace qrx
