// Interpolation groups: which atoms and clauses of the CDCL engine belong
// to which group, and which symbols occur in each group's atoms. An
// interpolation query names the A groups; every other group is B. The
// classifier answers whether a clause or an atom is of A or of B and
// whether a term is made of A symbols, B symbols or both, and follows the
// owner's backtrack points.
//
//   qrx::itp::AtomClassifier c;
//   c.engine = &engine;                       // before anything looks at terms
//   c.current_group = c.new_group_index();    // group 0
//   c.add_atom(v, -1);  c.add_clause(clause, -1);
//   c.set_A_groups({0});                      // brings the symbol sets up to date
//   bool a = c.is_of_A(clause);
//
// The A and B symbol sets and atom flags are those of the last rebuild
// (set_A_groups, set_frontier, build_symbols_sets); a rebuild applies the
// changes recorded since and moves only the groups that changed side, so
// its cost follows what changed, not the size or number of groups.
//
// Recorded clauses hold one reference each. Backtrack points log every
// addition so that a pop undoes it; nothing is logged while none is open.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {

class DpllSolver;

namespace itp {

class AtomClassifier {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };

  struct Group {
    hsh::HashSet<int> atoms;
    hsh::HashSet<const dpll::Clause*> clauses;
    hsh::HashMap<const Symbol*, std::int32_t> symbols;
  };

  AtomClassifier() = default;
  ~AtomClassifier();
  AtomClassifier(const AtomClassifier&) = delete;
  AtomClassifier& operator=(const AtomClassifier&) = delete;

  int new_group_index();
  std::size_t num_groups() const { return groups_.size(); }
  void reset_group(int g);

  // A negative group means the current one.
  void add_atom(int atom, int g);
  void pre_add_atom(int atom, int g);
  void add_atom_to_same_groups(int atom, int other);
  void add_clause(const dpll::Clause* c, int g);
  void add_btpoint_atom(int atom);
  bool is_btpoint_atom(int atom) const { return btpoint_atoms_.count(atom) != 0; }
  // Counts the additions and removals of backtrack points' atoms: a memo of
  // is_btpoint_atom holds while this stays the same.
  std::uint64_t btpoint_changes() const { return btpoint_changes_; }
  void add_temporary_A_atom(int atom) { add_temporary_atom(atom, true); }
  void add_temporary_B_atom(int atom) { add_temporary_atom(atom, false); }
  // While a log is set, each temporary atom added is appended to it (with
  // true for A), so that the additions can be made again later.
  void log_temporary_atoms(std::vector<std::pair<int, bool>>* log) { tmp_log_ = log; }
  void clear_temporary_atoms();

  void set_A_groups(const std::vector<int>& groups);
  void set_frontier(int k);
  void build_symbols_sets();
  void update_symbols(std::size_t g, int atom, bool add);
  const hsh::HashSet<const Symbol*>* get_term_symbols(const Term_* t);

  bool is_of_A(const dpll::Clause* c) const;
  bool is_of_B(const dpll::Clause* c) const;
  bool is_of_A(int atom) const { return atom_test(atom, true); }
  bool is_of_B(int atom) const { return atom_test(atom, false); }
  bool has_atom(int atom) const;
  bool has_atom(int atom, int g) const;
  bool has_atom(const Term_* t) const;

  bool term_is_A_pure(const Term_* t) { return covered(t, SIDE_A, nullptr, false); }
  bool term_is_B_pure(const Term_* t) { return covered(t, SIDE_B, nullptr, false); }
  bool term_is_AB_mixed(const Term_* t) { return !term_is_A_pure(t) && !term_is_B_pure(t); }
  // 1 B-pure, else 0 A-pure, else 2.
  int get_term_status(const Term_* t);
  bool symbol_is_common(const Symbol* s, bool strict) const;
  bool term_is_mixed(const Term_* t);
  std::vector<int> get_compatible_groups(const Term_* t, bool strict);
  bool are_compatible(const Term_* t1, const Term_* t2, bool strict);

  void push_backtrack_point();
  void pop_backtrack_point();
  // Drops the symbol sets; with drop_unreferenced_clauses also the clauses
  // only the classifier still holds. Refused while backtrack points are
  // open: their undo entries still name the clauses.
  void gc(bool drop_unreferenced_clauses);
  void debug_dump();

  // The atom's term in the engine, null when it has none.
  const Term_* atom_term(int atom) const;
  // The engine variable of a term, -1 when it is no atom.
  int term_atom(const Term_* t) const;

  DpllSolver* engine = nullptr;
  int current_group = -1;

private:
  struct UndoEntry {
    std::uint64_t item;
    std::int32_t tag;
  };
  static constexpr std::uint32_t TAG_ATOM = 1u << 31;
  static constexpr std::uint32_t TAG_MARK = 3u << 30;
  // The side a group's contents are counted on; none until a rebuild
  // places a group created after the last one.
  enum : std::uint8_t { SIDE_NONE = 0, SIDE_A = 1, SIDE_B = 2 };
  static constexpr std::size_t MAX_PENDING = std::size_t(1) << 16;
  // How many groups of each side hold a symbol or an atom.
  struct SideCounts {
    std::int32_t a = 0, b = 0;
  };
  // A symbol (atom -1) or an atom (symbol null) that entered (+1) or left
  // (-1) a placed group since the last rebuild.
  struct Change {
    const Symbol* symbol;
    std::int32_t atom;
    std::int32_t group;
    std::int32_t delta;
  };

  int resolve_group(int g, const char* what, int atom, const dpll::Clause* c);
  void add_temporary_atom(int atom, bool a_side) {
    (a_side ? tmp_a_ : tmp_b_).insert(atom);
    if (tmp_log_ != nullptr) tmp_log_->emplace_back(atom, a_side);
  }
  void do_add_atom(int atom, int g, bool log);
  // The groups that hold an atom, kept with the groups' atom sets.
  void link_atom(int atom, int g);
  void unlink_atom(int atom, int g);
  const std::vector<std::int32_t>& groups_of(int atom) const;
  void log_entry(std::uint64_t item, std::uint32_t tag);
  bool atom_test(int atom, bool a_side) const;
  bool in_A(int g) const {
    return g >= 0 && static_cast<std::size_t>(g) < a_flag_.size() &&
           a_flag_[static_cast<std::size_t>(g)] != 0;
  }
  void clear_A_groups();
  void add_A_group(int g);
  void grow_groups(std::size_t n);
  void note_change(std::size_t g, const Symbol* s, int atom, int delta);
  void count_symbol(const Symbol* s, std::uint8_t side, int delta);
  void count_atom(int atom, std::uint8_t side, int delta);
  void count_group(std::size_t g, std::uint8_t side, int delta);
  void place_group(std::size_t g, std::uint8_t side);
  // Whether a group of the side held s at the last rebuild.
  bool side_has(const Symbol* s, std::uint8_t side) const;
  // Coverage of t by the side's symbols (SIDE_NONE: by the group's counts).
  bool covered(const Term_* t, std::uint8_t side,
               const hsh::HashMap<const Symbol*, std::int32_t>* counts, bool strict);

  // Whether a group of the side records c, read from an index of the
  // clauses' groups made again after the clauses change.
  bool clause_on_side(const dpll::Clause* c, bool a_side) const;

  std::vector<Group> groups_;
  // Indexed by atom: the groups whose atom set holds it, in no order.
  std::vector<std::vector<std::int32_t>> atom_groups_;
  // Counts the changes of the groups' clauses; the index (the group of each
  // clause, -1 for one of several groups) is of the count it was made at.
  std::uint64_t clause_changes_ = 0;
  mutable std::uint64_t indexed_changes_ = ~std::uint64_t(0);
  mutable hsh::HashMap<const dpll::Clause*, std::int32_t> clause_group_;
  hsh::HashSet<int> btpoint_atoms_;
  std::uint64_t btpoint_changes_ = 0;
  hsh::HashSet<int> tmp_a_, tmp_b_;
  std::vector<std::pair<int, bool>>* tmp_log_ = nullptr;
  // The A groups, each once, and a flag per group for each of them.
  std::vector<int> a_groups_;
  std::vector<char> a_flag_;
  bool current_symbols_ = false;
  // The symbol sets as of the last rebuild; dropped (empty) until the
  // first one and after gc.
  bool sets_dropped_ = true;
  hsh::HashMap<const Symbol*, SideCounts> symbol_sides_;
  std::vector<SideCounts> atom_sides_;
  // Atoms at or above the engine's variable count at the last rebuild have
  // no flags.
  std::size_t flag_limit_ = 0;
  std::vector<std::uint8_t> side_;
  std::vector<int> unplaced_;
  std::vector<int> counted_a_;
  std::vector<Change> pending_;
  // Too many changes since the last rebuild: the next one counts every
  // group from scratch and nothing is logged until then.
  bool recount_ = false;
  std::vector<const Term_*> walk_;
  hsh::HashSet<const Symbol*> collected_;
  std::vector<std::uint8_t> marks_;
  std::vector<UndoEntry> undo_;
};

} // namespace itp
} // namespace qrx
