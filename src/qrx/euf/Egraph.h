// The E-graph: incremental congruence closure over the terms of a term
// manager, with disequalities, conflict detection, implied atoms,
// explanations with proofs, and exact undo through checkpoints.
//
//   qrx::euf::Solver g(&tm);
//   g.tell_atom(eq_ab); g.tell_atom(neq_fafb);   // makes the nodes
//   g.push_checkpoint();
//   g.push_constraint(eq_ab, true);
//   g.push_constraint(eq_fafb, false);
//   if (!g.check()) { bool first_negated; g.get_conflict(lits, first_negated); }
//   g.backtrack(1);                               // as before the checkpoint
//
// Terms are curried: f(a1..an) is a TERM node over the SYMB node of f and a
// list of CONS cells, so congruence is one rule over pairs of children.
// Every walk over terms and proofs uses explicit stacks: terms and chains
// of any depth are told, merged and explained without deep recursion.
#pragma once

#include "qrx/euf/EqProof.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qrx {

class Term_;
class TermManager;
class Logger;

namespace euf {

class EqNode {
public:
  enum NodeKind { TERM = 0, SYMB = 1, CONS = 2 };
  struct Diseq {
    EqNode* other;   // the other side as asserted
    EqNode* self;    // this side as asserted
    TheoryLit lit;   // the literal that keeps the two apart
    std::size_t pos; // undo position when asserted
  };

  NodeKind kind() const { return static_cast<NodeKind>((flags >> 1) & 3u); }
  std::string to_str() const;

  std::int64_t key = 0;
  std::int32_t id = 0;
  std::uint32_t flags = 0;
  EqNode* root = this;
  EqNode* next = this;
  EqNode* congruent_to = this;
  // Use lists: circular lists of entries, an entry naming a node and which
  // of its children (0 left, 1 right) lies in the class. use_next holds
  // the entries after this node's two; a root holds one entry of its list
  // (0: none) and the number of entries.
  std::uintptr_t use_next[2] = {0, 0};
  std::uintptr_t use_head = 0;
  std::uint32_t use_count = 0;
  std::uint32_t size = 1; // on a root: class size
  EqNode* left = nullptr;
  EqNode* right = nullptr;
  const Term_* term = nullptr; // TERM: its term; SYMB: the first term of the symbol
  std::int64_t symbol_key = 0;
  // Proof forest: the edge to the parent, its literal (null: congruence)
  // and the hypothesis proof made for it on demand.
  EqNode* proof_parent = nullptr;
  TheoryLit proof_lit;
  EqHyp* proof_hyp = nullptr;
  std::uint32_t proof_pos = 0; // undo position of the edge when it was made
  // On an absorbed root: how the survivor took its use list (0 it had
  // none, 1 the survivor had none, 2 spliced) and the survivor's number of
  // disequalities before the union.
  std::uint32_t uses_before = 0;
  std::uint32_t diseqs_before = 0;
  bool mark = false;
  std::vector<Diseq> diseqs; // on a root
};

// A map from 64-bit keys to nodes (the signature and hash-consing tables):
// open addressing with linear probing, deletion by shifting back, at most
// half full.
class NodeTable {
public:
  EqNode* find(std::uint64_t key) const {
    const Slot& s = slots_[probe(key)];
    return s.node;
  }
  // Stores the node unless the key is present; the node found otherwise.
  EqNode* insert(std::uint64_t key, EqNode* n);
  // Stores the node under the key; the node it replaced, or null.
  EqNode* assign(std::uint64_t key, EqNode* n);
  void erase(std::uint64_t key);
  template <class F> void for_each(F f) const {
    for (const Slot& s : slots_)
      if (s.node != nullptr) f(s.key, s.node);
  }

private:
  struct Slot {
    std::uint64_t key;
    EqNode* node; // null: empty
  };
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  std::size_t probe(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].node != nullptr && slots_[i].key != key)
      i = (i + 1) & mask;
    return i;
  }
  void grow();
  std::vector<Slot> slots_ = std::vector<Slot>(64, Slot{0, nullptr});
  unsigned shift_ = 64 - 6;
  std::size_t size_ = 0;
};

// A table from 64-bit keys to proofs for one explanation
// request: open addressing, emptied in constant time by a new generation,
// so that requests in a search loop allocate nothing.
class ExplanationTable {
public:
  // The proof stored under the key, or null when there is none.
  EqProof** find(std::uint64_t key);
  bool contains(std::uint64_t key) { return find(key) != nullptr; }
  // Stores the proof unless the key is present; whether it was stored.
  bool insert(std::uint64_t key, EqProof* proof);
  // Empties the table, releasing the stored proofs.
  void clear();
  ~ExplanationTable() { clear(); }

private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t generation;
    EqProof* proof;
  };
  Slot* probe(std::uint64_t key);
  std::vector<Slot> slots_ = std::vector<Slot>(64, Slot{0, 0, nullptr});
  std::vector<std::uint32_t> used_; // slots taken in this generation
  std::uint32_t generation_ = 1;
};

// Chooses which of the roots of two merging classes survives: on return
// `first` is the root of the merged class (it may swap the two).
class EqRootSelector {
public:
  virtual ~EqRootSelector() = default;
  virtual void select_root(EqNode*& first, EqNode*& second) = 0;
};

// Told of every equality the E-graph derives, with the undo position + 1.
class EqPropagator {
public:
  virtual ~EqPropagator() = default;
  virtual bool notify_equality(const Term_* a, const Term_* b, unsigned position) = 0;
};

class Solver {
public:
  struct Stats {
    std::uint64_t nodes_created = 0;
    std::uint64_t nodes_deleted = 0;
    std::uint64_t asserted_equalities = 0;
    std::uint64_t asserted_inequalities = 0;
    std::uint64_t merges = 0;
    std::uint64_t merges_undone = 0;
    std::uint64_t atoms_retold = 0;
  };

  class ClassIterator {
  public:
    ClassIterator(const EqNode* cur, const EqNode* first) : cur_(cur), first_(first) {}
    const Term_* operator*() const { return cur_->term; }
    ClassIterator& operator++() {
      cur_ = cur_->next == first_ ? nullptr : cur_->next;
      return *this;
    }
    bool operator==(const ClassIterator& o) const { return cur_ == o.cur_; }
    bool operator!=(const ClassIterator& o) const { return cur_ != o.cur_; }

  private:
    const EqNode* cur_;
    const EqNode* first_;
  };

  explicit Solver(TermManager* tm);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  void set_logger(Logger* l) { logger_ = l; }
  TermManager* term_manager() const { return tm_; }
  void set_eq_propagator(EqPropagator* p) { propagator_ = p; }
  EqPropagator* get_eq_propagator() const { return propagator_; }

  void tell_atom(const Term_* t);
  void retract_atom(const Term_* t);
  void push_constraint(const Term_* atom, bool value);
  void push_constraint(const Term_* a, const Term_* b, bool value);
  void push_checkpoint();
  void backtrack(unsigned count);
  void backtrack_at(std::size_t position);
  void reset();
  void set_backtrack_keep_told_checkpoint_limit(unsigned limit) { keep_told_limit_ = limit; }
  bool check() const { return consistent_; }
  bool get_next_implied(const Term_** atom, bool* negated, std::size_t* position);

  // Explanations. The literals are appended; with a conflict the flag
  // tells that the first is the literal the contradiction is about.
  EqProof* get_conflict(std::vector<TheoryLit>& out, bool& first_negated);
  EqProof* get_congruence_reason(const Term_* a, const Term_* b, std::vector<TheoryLit>& out);
  // Why the atom is implied with that polarity, using only what was
  // asserted up to the undo position the implication was queued at.
  EqProof* get_implied_reason(const Term_* atom, std::size_t position, bool negated,
                              std::vector<TheoryLit>& out);
  // A proof that the literals (atoms under any number of negations) are
  // inconsistent together; aborts when they are not.
  EqProof* get_proof(const std::vector<const Term_*>& literals);

  // Queries.
  bool has_node(const Term_* t) const { return node_of(t) != nullptr; }
  const Term_* get_representative(const Term_* t) const;
  ClassIterator congruence_class_begin(const Term_* t) const;
  ClassIterator congruence_class_end(const Term_*) const { return {nullptr, nullptr}; }
  void get_congruence_class(const Term_* t, std::vector<const Term_*>& out) const;
  void get_all_representatives(std::vector<const Term_*>* out);
  // Whether a term of a finite sort other than Bool has a node: without
  // one, no class has such a sort.
  bool has_finite_sort_terms() const { return finite_sort_terms_ != 0; }
  // Calls f on the root term of every class with a term, in no fixed order
  // (a root may come more than once): for a reader whose result does not
  // depend on the order, without the sort of get_all_representatives.
  template <class F> void for_each_representative(F f) const {
    for (const Term_* t : node_terms_)
      if (node_of(t)->root->term == t) f(t);
  }
  bool unmergeable_terms(const Term_* a, const Term_* b) const;
  bool collect_disequalities(const Term_* a, const Term_* b, std::vector<const Term_*>& out) const;
  std::size_t checkpoint_depth() const { return depth_; }
  std::size_t undo_position() const { return undo_.size(); }
  // Writes the undo stack, one line per record, and the members of every
  // class to standard output.
  void debug_dump() const;
  // Every live node with its class, key, congruence, uses and disequalities,
  // then the signature table: equal texts mean equal states.
  std::string debug_text() const;

  Stats stats;
  bool produce_proofs = false;
  int implied_atom_mode = 2;
  bool keep_told_atoms = false;
  bool record_congruences = false;
  // When set, decides every merge's surviving root (not owned).
  EqRootSelector* root_selector = nullptr;
  bool congruence_before_hypothesis = false;
  // Set while retract_atom pops records: the hypotheses of the edges it
  // removes are dropped, where backtracking keeps them for a later
  // assertion of the same edge.
  bool retracting = false;
  std::vector<std::pair<const Term_*, const Term_*>> congruence_pairs;

private:
  enum class Undo : std::uint8_t {
    CHECKPOINT,
    SYMBOL_NODE,
    NODE,
    TERM_ALIAS,
    TOLD_ATOM,
    UNION,
    DISEQ,
    PROOF_EDGE,
    SIGNATURE,
    CONGRUENT_TO
  };
  // A kind and two words: nodes, a term (in a) or a signature key (in w).
  struct UndoRecord {
    Undo kind;
    bool flag;
    EqNode* a;
    union {
      EqNode* b;
      std::uint64_t w;
    };
  };
  struct Pending {
    EqNode* u;
    EqNode* v;
    TheoryLit lit;
  };
  enum class Shape { NONE, CLASH, NUMERIC_REL, DISEQ, TRUE_FALSE };
  struct Conflict {
    Shape shape = Shape::NONE;
    EqNode* a = nullptr; // the two nodes whose meeting gave the conflict
    EqNode* b = nullptr;
    TheoryLit lit;
    const Term_* c1 = nullptr;
    const Term_* c2 = nullptr;
  };

  EqNode* node_of(const Term_* t) const {
    const auto id = static_cast<std::size_t>(term_id(t));
    return id < term_nodes_.size() ? term_nodes_[id] : nullptr;
  }
  EqNode* need_node(const Term_* t) const;
  static std::uint64_t term_id(const Term_* t);
  EqNode* new_node(EqNode::NodeKind kind);
  void free_node(EqNode* n);
  std::int64_t symbol_key(const Term_* t) const;
  EqNode* get_or_make_symbol_node(const Term_* t);
  EqNode* get_or_make_node(const Term_* t);
  EqNode* make_app_node(EqNode* left, EqNode* right, const Term_* t);
  void set_term_node(const Term_* t, EqNode* n);
  EqNode* true_node();
  EqNode* false_node();
  static std::uint64_t pair_key(std::int64_t a, std::int64_t b) {
    return (static_cast<std::uint64_t>(a) << 32) ^ static_cast<std::uint32_t>(b);
  }
  static std::uint64_t signature(const EqNode* n) {
    return pair_key(n->left->root->key, n->right->root->key);
  }
  void sig_erase(const EqNode* n);
  void sig_set(std::uint64_t key, EqNode* n);
  void merge(EqNode* x, EqNode* y, TheoryLit lit);
  void add_disequality(EqNode* x, EqNode* y, TheoryLit lit);
  bool find_conflict(EqNode* u, EqNode* v);
  void add_proof_edge(EqNode* u, EqNode* v, TheoryLit lit);
  void enqueue_implied(EqNode* u, EqNode* v, const Term_* asserted);
  void union_classes(EqNode* r1, EqNode* r2);
  // Use-list entries: a node and a child side in one word.
  static std::uintptr_t use_entry(EqNode* n, unsigned side) {
    return reinterpret_cast<std::uintptr_t>(n) | side;
  }
  static EqNode* use_node(std::uintptr_t e) {
    return reinterpret_cast<EqNode*>(e & ~std::uintptr_t(1));
  }
  static std::uintptr_t& use_next(std::uintptr_t e) { return use_node(e)->use_next[e & 1]; }
  static void add_use(EqNode* root, std::uintptr_t e);
  static void remove_use(EqNode* root, std::uintptr_t e);
  // Calls f on the node of every entry of the root's use list.
  template <class F> static void for_each_use(const EqNode* root, F f) {
    std::uintptr_t e = root->use_head;
    for (std::uint32_t k = 0; k < root->use_count; ++k, e = use_next(e))
      f(use_node(e));
  }
  bool is_numeral(const EqNode* root, void* value) const;
  bool is_enum_value(const EqNode* root) const;
  bool is_leq(const Term_* atom) const;
  void pop_to(std::size_t size, bool keep);
  void undo_record(const UndoRecord& r, bool keep);
  static EqNode* term_record(const Term_* t) {
    return reinterpret_cast<EqNode*>(const_cast<Term_*>(t));
  }
  static const Term_* record_term(const UndoRecord& r) {
    return reinterpret_cast<const Term_*>(r.a);
  }
  void after_backtrack();
  // The root term of every class with a term, in ascending term id.
  std::vector<const Term_*> representatives() const;

  // Explanations.
  void clear_explanations();
  void add_lit(TheoryLit l);
  EqNode* meeting_node(EqNode* u, EqNode* v);
  // Whether every forest edge between u and v was made before the undo
  // position.
  bool path_before(EqNode* u, EqNode* v, std::size_t position);
  EqProof* explain(EqNode* u, EqNode* v);
  EqProof* edge_hyp(EqNode* x);
  // The key of x's forest edge in the hypothesis table.
  static std::tuple<std::uint64_t, std::uint64_t, std::uintptr_t> hyp_key(const EqNode* x);
  EqNode* false_neighbour(EqNode* x, TheoryLit& lit);
  EqProof* build_trans(EqNode* u, EqNode* v);
  EqProof* build_congr(EqNode* u, EqNode* w);
  EqProof* conflict_proof(std::vector<TheoryLit>* out, bool& first_negated);
  static EqProof* ref(EqProof* p) {
    if (p != nullptr) ++p->refcount;
    return p;
  }

  TermManager* tm_;
  Logger* logger_ = nullptr;
  EqPropagator* propagator_ = nullptr;
  // Chunks of nodes: the first small (most solver environments need few
  // nodes, and a chunk is constructed in full), each next one twice the
  // last, up to the largest size.
  std::vector<std::unique_ptr<EqNode[]>> pool_;
  std::size_t pool_used_ = 0; // nodes handed out of the last chunk
  static constexpr std::size_t pool_first_chunk = 64;
  static constexpr std::size_t pool_max_chunk = 4096;
  static std::size_t pool_chunk(std::size_t i) {
    return i >= 6 ? pool_max_chunk : pool_first_chunk << i;
  }
  std::vector<EqNode*> free_nodes_;
  std::int32_t node_counter_ = 0;
  std::vector<Pending> pending_;
  std::vector<EqNode*> term_nodes_;
  std::vector<const Term_*> node_terms_; // terms that got a node, for representatives
  // The terms of node_terms_ of a finite sort other than Bool.
  std::size_t finite_sort_terms_ = 0;
  bool of_finite_sort(const Term_* t) const;
  void pop_node_term();
  NodeTable signatures_;
  NodeTable hashcons_;
  std::unordered_map<std::int64_t, EqNode*> symbols_;
  std::vector<UndoRecord> undo_;
  std::size_t depth_ = 0;
  bool consistent_ = true;
  Conflict conflict_;
  std::deque<std::pair<const Term_*, std::uint64_t>> implied_queue_; // bit 63: negated
  EqNode* true_ = nullptr;
  EqNode* false_ = nullptr;
  std::vector<const Term_*> told_history_;
  unsigned keep_told_limit_ = 0;
  const Term_* asserting_ = nullptr;

  // The hypothesis of each forest edge asserted so far (the two terms by
  // ascending id and the literal), holding one reference.
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uintptr_t>, EqHyp*> hypotheses_;

  // One explanation request.
  std::vector<TheoryLit> expl_lits_;
  ExplanationTable expl_seen_; // literal words
  ExplanationTable trans_cache_;
  ExplanationTable congr_cache_;
};

// The abort of the E-graph's internal errors: prints the text and stops.
[[noreturn]] void fatal(const std::string& text);

} // namespace euf
} // namespace qrx
