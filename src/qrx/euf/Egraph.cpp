// The E-graph: nodes, merging with congruence detection, disequalities,
// conflicts, implied atoms and the undo stack.
#include "qrx/euf/Egraph.h"

#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>

namespace qrx::euf {

// The flush is needed because abort need not write out buffered output.
void fatal(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::abort();
}

std::string EqNode::to_str() const {
  std::ostringstream s;
  // Indexed by the NodeKind values, so the order has to follow the enum.
  static const char* const kinds[] = {"TERM", "SYMB", "CONS"};
  s << kinds[kind()] << "#" << id << " key " << key << " root #" << root->id;
  if (kind() == TERM && term != nullptr) s << " " << term->to_str();
  if (kind() == SYMB) s << " symbol " << symbol_key;
  return s.str();
}

// Growing comes before probing because it moves the slots. With 64 slots the 33rd key doubles the
// table, since 2 * 33 exceeds 64; the empty slots are also what ends the loop in probe.
EqNode* NodeTable::insert(std::uint64_t key, EqNode* n) {
  if (2 * (size_ + 1) > slots_.size()) grow();
  Slot& s = slots_[probe(key)];
  if (s.node != nullptr) return s.node;
  s = {key, n};
  ++size_;
  return nullptr;
}

// insert hands back the old node and not its slot, hence the second probe. Replacing a node leaves
// the count as it is.
EqNode* NodeTable::assign(std::uint64_t key, EqNode* n) {
  EqNode* old = insert(key, n);
  if (old != nullptr) slots_[probe(key)].node = n;
  return old;
}

void NodeTable::erase(std::uint64_t key) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = probe(key);
  if (slots_[i].node == nullptr) return;
  --size_;
  // Move back every later entry of the run that may sit in the hole.
  for (std::size_t j = (i + 1) & mask; slots_[j].node != nullptr; j = (j + 1) & mask) {
    const std::size_t h = home(slots_[j].key);
    // The entry at j may fill the hole at i unless its home lies after i. With i = 3 and j = 5,
    // home 3 gives 2 >= 2 and the entry moves; home 4 gives 1 >= 2 and it stays, since a probe
    // starting at 4 would not look at slot 3.
    if (((j - h) & mask) >= ((j - i) & mask)) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i].node = nullptr;
}

void NodeTable::grow() {
  std::vector<Slot> old(2 * slots_.size(), Slot{0, nullptr});
  old.swap(slots_);
  // home takes the top bits of the product, so twice the slots need one bit more: 64 slots shift
  // by 58, 128 by 57.
  --shift_;
  for (const Slot& s : old)
    if (s.node != nullptr) slots_[probe(s.key)] = s;
}

namespace {
const std::uint64_t negated_bit = std::uint64_t(1) << 63;
}

Solver::Solver(TermManager* tm) : tm_(tm) {
  // True and false get their nodes at the bottom of the undo stack, so undoing a checkpoint leaves
  // them alone. Popping the whole stack removes them, and true_node and false_node then make new
  // ones.
  undo_.reserve(1024);
  true_node();
  false_node();
}

Solver::~Solver() {
  // This releases the references held by the nodes; the loop below drops the separate ones held by
  // the table.
  reset();
  for (auto& [key, hyp] : hypotheses_)
    qrx::proof::release(hyp);
}

std::uint64_t Solver::term_id(const Term_* t) {
  return t->get_id();
}

EqNode* Solver::need_node(const Term_* t) const {
  EqNode* n = node_of(t);
  if (n == nullptr) fatal("EUF - term without a node: " + t->to_str());
  return n;
}

EqNode* Solver::new_node(EqNode::NodeKind kind) {
  EqNode* n;
  if (!free_nodes_.empty()) {
    n = free_nodes_.back();
    free_nodes_.pop_back();
    // Constructing the node anew points root, next and congruent_to back at the node itself, which
    // free_node does not do.
    n->~EqNode();
    new (n) EqNode();
  } else {
    if (pool_.empty() || pool_used_ == pool_chunk(pool_.size() - 1)) {
      pool_.push_back(std::make_unique<EqNode[]>(pool_chunk(pool_.size())));
      pool_used_ = 0;
    }
    n = &pool_.back()[pool_used_++];
  }
  // A reused node gets a fresh id, so a pair of ids names one pair of children for good. The key
  // starts as the id but can change hands between roots in union_classes.
  n->id = ++node_counter_;
  n->key = n->id;
  // The lowest bit marks a live node and the two above it hold the kind. free_node zeroes the
  // word, by which debug_text knows to skip the node.
  n->flags = 1u | (static_cast<std::uint32_t>(kind) << 1) | (1u << 3);
  ++stats.nodes_created;
  return n;
}

void Solver::free_node(EqNode* n) {
  if (n->proof_hyp != nullptr) qrx::proof::release(n->proof_hyp);
  n->proof_hyp = nullptr;
  n->use_head = 0;
  n->use_count = 0;
  n->diseqs.clear();
  n->flags = 0;
  free_nodes_.push_back(n);
  ++stats.nodes_deleted;
}

// An if-then-else gets a key of its own, its negated term id, so two of them are not found
// congruent. The two variants of plus, times and leq share one key, so either variant applied to
// equal arguments is congruent to the other.
std::int64_t Solver::symbol_key(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  if (tm_->is_term_ite(s)) return -static_cast<std::int64_t>(t->get_id());
  if (s == tm_->get_plus_symbol(true)) s = tm_->get_plus_symbol(false);
  if (s == tm_->get_times_symbol(true)) s = tm_->get_times_symbol(false);
  if (s == tm_->get_leq_symbol(true)) s = tm_->get_leq_symbol(false);
  return static_cast<std::int64_t>(s->get_id());
}

EqNode* Solver::get_or_make_symbol_node(const Term_* t) {
  const std::int64_t k = symbol_key(t);
  auto it = symbols_.find(k);
  if (it != symbols_.end()) return it->second;
  EqNode* n = new_node(EqNode::SYMB);
  n->symbol_key = k;
  n->term = t; // the first term of the symbol, for its name
  symbols_.emplace(k, n);
  undo_.push_back({Undo::SYMBOL_NODE, false, n, {nullptr}});
  return n;
}

bool Solver::of_finite_sort(const Term_* t) const {
  const Type* type = TermManager::type_of(t);
  return type != tm_->get_bool_type() && tm_->is_finite_domain_type(type);
}

// Terms have to leave in the reverse order of their arrival in get_or_make_node. The undo stack
// gives that order, so the last term is the one whose node or alias is going.
void Solver::pop_node_term() {
  if (of_finite_sort(node_terms_.back())) --finite_sort_terms_;
  node_terms_.pop_back();
}

void Solver::set_term_node(const Term_* t, EqNode* n) {
  const auto id = static_cast<std::size_t>(term_id(t));
  // The spare room avoids a resize for each new term: id 100 gives 151 entries.
  if (term_nodes_.size() <= id) term_nodes_.resize(id + 1 + id / 2, nullptr);
  term_nodes_[id] = n;
  // The node may already belong to another term, as when both variants of plus are applied to the
  // same children. Undoing the node clears the entry of its own term, so the second term needs a
  // record for its entry.
  if (n->term != t) undo_.push_back({Undo::TERM_ALIAS, false, term_record(t), {nullptr}});
}

// The empty argument list: one static cell, never merged, without users.
static EqNode* nil() {
  static EqNode n;
  // The flags are those new_node would give a CONS node. Id and key stay 0, below those of pooled
  // nodes, so the cell cannot be taken for one of them in a pair key.
  static const bool init = (n.flags = 13, n.key = 0, true);
  (void)init;
  return &n;
}

// Works bottom-up: a term stays on the stack until its children have nodes. A shared child may be
// pushed twice; the second visit finds its node and drops it.
EqNode* Solver::get_or_make_node(const Term_* t) {
  if (EqNode* n = node_of(t)) return n;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* s = stack.back();
    if (node_of(s) != nullptr) {
      stack.pop_back();
      continue;
    }
    // An if-then-else is a leaf here, so its children get no nodes through it.
    const std::size_t arity = tm_->is_term_ite(s->get_symbol()) ? 0 : s->get_arity();
    bool ready = true;
    for (std::size_t i = arity; i-- > 0;)
      if (node_of(s->get_child(i)) == nullptr) {
        stack.push_back(s->get_child(i));
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    EqNode* sym = get_or_make_symbol_node(s);
    // The list grows from the last argument: f(a, b) makes the cell (b, nil) and then (a, (b,
    // nil)), so terms that end in the same arguments share cells.
    EqNode* list = nil();
    for (std::size_t i = arity; i-- > 0;)
      list = make_app_node(node_of(s->get_child(i)), list, nullptr);
    EqNode* n = make_app_node(sym, list, s);
    set_term_node(s, n);
    node_terms_.push_back(s);
    if (of_finite_sort(s)) ++finite_sort_terms_;
  }
  return node_of(t);
}

// Two lookups: hashcons_ by the ids of the children finds the very same pair, signatures_ by the
// keys of their classes finds a congruent one. With a and b in one class and f(a) known, f(b)
// misses in the first and hits in the second, and the new node is merged without a literal, which
// marks a congruence.
EqNode* Solver::make_app_node(EqNode* left, EqNode* right, const Term_* t) {
  const std::uint64_t hk = pair_key(left->id, right->id);
  if (EqNode* found = hashcons_.find(hk)) return found;
  EqNode* n = new_node(t != nullptr ? EqNode::TERM : EqNode::CONS);
  n->left = left;
  n->right = right;
  n->term = t;
  // The entries go to the current roots, so that a later union finds this node and rehashes it.
  // Symbol nodes and the empty list are not merged and need none.
  if (left->kind() != EqNode::SYMB) add_use(left->root, use_entry(n, 0));
  if (right != nil()) add_use(right->root, use_entry(n, 1));
  hashcons_.insert(hk, n);
  undo_.push_back({Undo::NODE, false, n, {nullptr}});
  // The node's own signature entry goes with the node on undo.
  if (EqNode* found = signatures_.insert(signature(n), n)) {
    n->congruent_to = found;
    merge(n, found, TheoryLit());
  }
  return n;
}

EqNode* Solver::true_node() {
  if (true_ == nullptr) true_ = get_or_make_node(tm_->get_true_term());
  return true_;
}

EqNode* Solver::false_node() {
  if (false_ == nullptr) false_ = get_or_make_node(tm_->get_false_term());
  return false_;
}

// A node that does not own the entry under its signature leaves the table alone. This also covers
// a node met twice in one use list because both its children lie in the class.
void Solver::sig_erase(const EqNode* n) {
  const std::uint64_t k = signature(n);
  if (signatures_.find(k) != n) return;
  UndoRecord r{Undo::SIGNATURE, true, const_cast<EqNode*>(n), {nullptr}};
  r.w = k;
  undo_.push_back(r);
  signatures_.erase(k);
}

// The record keeps the node that was replaced, if any; its flag tells undo whether to put that
// node back or to erase the key.
void Solver::sig_set(std::uint64_t key, EqNode* n) {
  EqNode* old = signatures_.assign(key, n);
  UndoRecord r{Undo::SIGNATURE, old != nullptr, old, {nullptr}};
  r.w = key;
  undo_.push_back(r);
}

void Solver::tell_atom(const Term_* t) {
  // The record goes below the nodes the atom brings, so retract_atom has removed them by the time
  // it reaches the record.
  undo_.push_back({Undo::TOLD_ATOM, false, term_record(t), {nullptr}});
  get_or_make_node(t);
}

// Pops down to the latest telling of the atom, taking along whatever was told, asserted or
// checkpointed after it. For an atom without a record the whole stack goes.
void Solver::retract_atom(const Term_* t) {
  retracting = true;
  while (!undo_.empty()) {
    const UndoRecord r = undo_.back();
    undo_.pop_back();
    undo_record(r, false);
    if (r.kind == Undo::TOLD_ATOM && record_term(r) == t) break;
  }
  retracting = false;
}

// This and is_enum_value look at the root's term alone. Without a root selector that is enough,
// because union_classes makes a value the root of its class. Callers that need no number pass
// null.
bool Solver::is_numeral(const EqNode* root, void* value) const {
  return root->kind() == EqNode::TERM && root->term != nullptr &&
         tm_->is_number(root->term->get_symbol(), static_cast<QNumber*>(value));
}

bool Solver::is_enum_value(const EqNode* root) const {
  return root->kind() == EqNode::TERM && root->term != nullptr &&
         tm_->is_enum_value(root->term->get_symbol());
}

bool Solver::is_leq(const Term_* atom) const {
  const Symbol* s = atom->get_symbol();
  return s == tm_->get_leq_symbol(true) || s == tm_->get_leq_symbol(false);
}

// The atom must have been told before, or need_node aborts. An assertion acts on the sides of an
// equality and also on the atom's own node, which joins true or false so that terms built over the
// atom follow.
void Solver::push_constraint(const Term_* p, bool value) {
  true_node();
  false_node();
  const std::size_t queued = implied_queue_.size();
  EqNode* pn = need_node(p);
  // Keeps enqueue_implied from reporting the asserted atom as its own consequence.
  asserting_ = p;
  const TheoryLit lit(p, !value);
  if (tm_->is_equality(p->get_symbol())) {
    EqNode* a = need_node(p->get_child(0));
    EqNode* b = need_node(p->get_child(1));
    if (value) {
      merge(a, b, lit);
      merge(pn, true_node(), lit);
    } else {
      add_disequality(a, b, lit);
      merge(pn, false_node(), lit);
    }
  } else {
    // When a <= b is false, b < a holds, so the sides differ as well.
    if (!value && is_leq(p))
      add_disequality(need_node(p->get_child(0)), need_node(p->get_child(1)), lit);
    if (value) {
      merge(pn, true_node(), lit);
    } else {
      add_disequality(pn, true_node(), lit);
      merge(pn, false_node(), lit);
    }
  }
  asserting_ = nullptr;
  // Implications of this assertion get the position after its last record, so their explanation
  // can use the whole assertion but nothing later. Entries queued earlier keep their positions.
  for (std::size_t i = queued; i < implied_queue_.size(); ++i)
    implied_queue_[i].second = (implied_queue_[i].second & negated_bit) | undo_.size();
}

// Unlike the version for atoms, this one makes missing nodes itself. They lie above the latest
// checkpoint and disappear when it is undone.
void Solver::push_constraint(const Term_* a, const Term_* b, bool value) {
  true_node();
  false_node();
  const Term_* e = make_interface_equality(tm_, a, b);
  EqNode* en = get_or_make_node(e);
  const TheoryLit lit(e, !value);
  if (value) {
    merge(get_or_make_node(a), get_or_make_node(b), lit);
    merge(en, true_node(), lit);
  } else {
    add_disequality(get_or_make_node(a), get_or_make_node(b), lit);
    merge(en, false_node(), lit);
  }
}

// Works off a stack of pairs: first the given one, then the congruences union_classes finds while
// rehashing. Asserting a = b with f(a) and f(b) known joins a with b, then their argument cells,
// then f(a) with f(b).
void Solver::merge(EqNode* x, EqNode* y, TheoryLit lit) {
  ++stats.asserted_equalities;
  if (!consistent_) return;
  if (x->root == y->root) return;
  const bool with_reason = !lit.is_null();
  pending_.push_back({x, y, lit});
  bool first = true;
  while (!pending_.empty()) {
    const Pending p = pending_.back();
    pending_.pop_back();
    const bool asserted_pair = first && with_reason;
    first = false;
    if (p.u->root == p.v->root) continue;
    // Checked while the classes are still apart. A conflicting pair is joined all the same, with
    // its usual undo records, and then the loop stops.
    if (find_conflict(p.u, p.v)) consistent_ = false;
    // Argument cells are joined without a proof edge, as the forest links terms alone.
    if (p.u->kind() == EqNode::TERM && p.v->kind() == EqNode::TERM) {
      add_proof_edge(p.u, p.v, asserted_pair ? p.lit : TheoryLit());
      if (consistent_) {
        if (!asserted_pair && propagator_ != nullptr && p.u->root != false_node()->root &&
            p.v->root != false_node()->root)
          propagator_->notify_equality(p.u->term, p.v->term,
                                       static_cast<unsigned>(undo_.size() + 1));
        // This has to precede the union: it needs the two classes apart to tell which members are
        // about to join true or false. Congruences met while making nodes carry no literal and
        // queue nothing.
        if (with_reason) enqueue_implied(p.u, p.v, asserting_);
      }
    }
    union_classes(p.u->root, p.v->root);
    if (!consistent_) break;
  }
  // Pairs are left over only after a conflict, and they must not leak into the next merge.
  pending_.clear();
}

// A node has room for one parent, so the edge needs an end without one. If both have parents, the
// path above one node is turned round: n -> p -> q becomes q -> p -> n, each edge taking its
// literal, hypothesis and position along, and n is free. Undo does not turn it back, since the
// forest still holds the same edges.
void Solver::add_proof_edge(EqNode* u, EqNode* v, TheoryLit lit) {
  if (u->proof_parent != nullptr && v->proof_parent != nullptr) {
    // Re-root the tree of the node of the smaller class at that node.
    EqNode* x = u->root->size < v->root->size ? u : v;
    EqNode* prev = nullptr;
    TheoryLit prev_lit;
    EqHyp* prev_hyp = nullptr;
    std::uint32_t prev_pos = 0;
    while (x != nullptr) {
      EqNode* up = x->proof_parent;
      const TheoryLit up_lit = x->proof_lit;
      EqHyp* up_hyp = x->proof_hyp;
      const std::uint32_t up_pos = x->proof_pos;
      x->proof_parent = prev;
      x->proof_lit = prev_lit;
      x->proof_hyp = prev_hyp;
      x->proof_pos = prev_pos;
      prev = x;
      prev_lit = up_lit;
      prev_hyp = up_hyp;
      prev_pos = up_pos;
      x = up;
    }
  }
  EqNode* child = u->proof_parent == nullptr ? u : v;
  EqNode* parent = child == u ? v : u;
  child->proof_parent = parent;
  child->proof_lit = lit;
  child->proof_hyp = nullptr;
  // The index of the record pushed next.
  child->proof_pos = static_cast<std::uint32_t>(undo_.size());
  undo_.push_back({Undo::PROOF_EDGE, false, child, {parent}});
}

// Queues the terms of the class about to join true or, in mode 2, false. The position part is left
// 0 here; push_constraint on an atom fills it in.
void Solver::enqueue_implied(EqNode* u, EqNode* v, const Term_* asserted) {
  if (implied_atom_mode <= 0 || true_ == nullptr || false_ == nullptr) return;
  EqNode* ru = u->root;
  EqNode* rv = v->root;
  EqNode* other = nullptr;
  bool negated = false;
  if (ru == true_->root) {
    other = rv;
  } else if (rv == true_->root) {
    other = ru;
  } else if (implied_atom_mode == 2 && (ru == false_->root || rv == false_->root)) {
    other = ru == false_->root ? rv : ru;
    negated = true;
  }
  if (other == nullptr) return;
  EqNode* m = other;
  do {
    if (m->term != nullptr && m->term != asserted)
      implied_queue_.emplace_back(m->term, negated ? negated_bit : 0);
    m = m->next;
  } while (m != other);
}

bool Solver::find_conflict(EqNode* u, EqNode* v) {
  EqNode* q = u->root;
  EqNode* r = v->root;
  if (q == r) return false;
  if (q->kind() == EqNode::TERM) {
    QNumber vq, vr;
    // Numerals of equal value do not clash, but their classes still go through the disequalities
    // below.
    if (is_numeral(q, &vq) && is_numeral(r, &vr)) {
      if (!(vq == vr)) {
        conflict_ = {Shape::CLASH, u, v, TheoryLit(), q->term, r->term};
        return true;
      }
    } else if (true_ != nullptr && false_ != nullptr &&
               ((q == true_->root && r == false_->root) ||
                (q == false_->root && r == true_->root))) {
      conflict_ = {Shape::TRUE_FALSE, u, v, TheoryLit(), nullptr, nullptr};
      return true;
    } else if (is_enum_value(q) && is_enum_value(r)) {
      conflict_ = {Shape::CLASH, u, v, TheoryLit(), q->term, r->term};
      return true;
    }
  }
  // A disequality is listed on both sides, so the shorter list is enough. The root of the other
  // side is looked up now, as its class may have been absorbed since the assertion.
  EqNode* small = q->diseqs.size() <= r->diseqs.size() ? q : r;
  EqNode* big = small == q ? r : q;
  for (const EqNode::Diseq& d : small->diseqs)
    if (d.other->root == big) {
      conflict_ = {Shape::DISEQ, d.self, d.other, d.lit, nullptr, nullptr};
      return true;
    }
  return false;
}

void Solver::add_disequality(EqNode* x, EqNode* y, TheoryLit lit) {
  ++stats.asserted_inequalities;
  if (!consistent_) return;
  if (x->root == y->root) {
    conflict_ = {Shape::DISEQ, x, y, lit, nullptr, nullptr};
    consistent_ = false;
    return;
  }
  QNumber vx, vy;
  // A false x <= y contradicts numerals for which it holds: x = 3 and y = 5 conflict because 5 < 3
  // fails, while x = 5 and y = 3 pass. The literal must not be null here.
  if (is_leq(lit.atom()) && is_numeral(x->root, &vx) && is_numeral(y->root, &vy) && !(vy < vx)) {
    conflict_ = {Shape::NUMERIC_REL, x, y, lit, x->root->term, y->root->term};
    consistent_ = false;
    return;
  }
  x->root->diseqs.push_back({y, x, lit, undo_.size()});
  y->root->diseqs.push_back({x, y, lit, undo_.size()});
  // By the time this record is undone, later unions are undone too, so both nodes are roots again
  // and these entries are the last in their lists.
  undo_.push_back({Undo::DISEQ, false, x->root, {y->root}});
}

// Inserting after the head takes constant time and leaves the head in place, which remove_use
// relies on.
void Solver::add_use(EqNode* root, std::uintptr_t e) {
  if (root->use_head == 0) {
    use_next(e) = e;
    root->use_head = e;
  } else {
    use_next(e) = use_next(root->use_head);
    use_next(root->use_head) = e;
  }
  ++root->use_count;
}

// Undoes add_use: the entry is the one after the head, or the only one.
void Solver::remove_use(EqNode* root, std::uintptr_t e) {
  if (--root->use_count == 0) {
    root->use_head = 0;
  } else {
    use_next(root->use_head) = use_next(e);
  }
}

// The survivor s is the larger class or, at equal size, the one with the lower id. The absorbed t
// keeps its size, use count, use head and disequalities untouched, because undo reads them to
// split the class again.
void Solver::union_classes(EqNode* r1, EqNode* r2) {
  ++stats.merges;
  EqNode* s = r1;
  EqNode* t = r2;
  if (root_selector != nullptr) {
    root_selector->select_root(s, t);
  } else if (t->size > s->size || (t->size == s->size && t->id < s->id)) {
    std::swap(s, t);
  }
  // A value has to become the root whatever the sizes, because find_conflict looks for values
  // there.
  if (root_selector == nullptr && t->kind() == EqNode::TERM) {
    if ((is_numeral(t, nullptr) && !is_numeral(s, nullptr)) ||
        (!is_numeral(t, nullptr) && is_enum_value(t) && !is_enum_value(s)))
      std::swap(s, t);
  }
  // Signatures are built from root keys, so the class whose key changes must have its users
  // rehashed. With 2 uses on s and 50 on t the keys are swapped: the merged class goes on under
  // t's key, and the 2 users are rehashed instead of the 50.
  const bool swap_keys = s->use_count < t->use_count;
  t->diseqs_before = static_cast<std::uint32_t>(s->diseqs.size());
  undo_.push_back({Undo::UNION, swap_keys, s, {t}});
  EqNode* w = swap_keys ? s : t;
  // The old entries must go while signature still yields the old key, before roots and keys
  // change.
  for_each_use(w, [&](EqNode* d) {
    if (d->congruent_to == d) sig_erase(d);
  });
  EqNode* m = t;
  do {
    m->root = s;
    m = m->next;
  } while (m != t);
  // Swapping the successors joins two rings: s -> a -> s and t -> b -> t become s -> b -> t -> a
  // -> s. Swapping again parts them, which is how undo does it.
  std::swap(s->next, t->next);
  s->size += t->size;
  if (swap_keys) std::swap(s->key, t->key);
  // A node that meets another's entry under the new key becomes congruent to it and is queued for
  // merge; otherwise it takes the key.
  for_each_use(w, [&](EqNode* d) {
    if (d->congruent_to != d) return;
    const std::uint64_t k = signature(d);
    EqNode* other = signatures_.find(k);
    if (other != nullptr && other != d) {
      undo_.push_back({Undo::CONGRUENT_TO, false, d, {d->congruent_to}});
      d->congruent_to = other;
      pending_.push_back({d, other, TheoryLit()});
    } else {
      sig_set(k, d);
    }
  });
  // The use lists are joined only after both walks, which must see the users of w alone. Swapping
  // one link of each ring takes constant time.
  if (t->use_count == 0) {
    t->uses_before = 0;
  } else if (s->use_count == 0) {
    t->uses_before = 1;
    s->use_head = t->use_head;
  } else {
    t->uses_before = 2;
    std::swap(use_next(s->use_head), use_next(t->use_head));
  }
  s->use_count += t->use_count;
  // Appended at the end, so undo can cut the list back to diseqs_before.
  s->diseqs.insert(s->diseqs.end(), t->diseqs.begin(), t->diseqs.end());
}

void Solver::push_checkpoint() {
  undo_.push_back({Undo::CHECKPOINT, false, nullptr, {nullptr}});
  ++depth_;
  implied_queue_.clear();
  after_backtrack();
}

void Solver::backtrack(unsigned count) {
  std::size_t size = undo_.size();
  unsigned left = count;
  while (size > 0 && left > 0) {
    --size;
    if (undo_[size].kind == Undo::CHECKPOINT) --left;
  }
  // With fewer checkpoints than asked for, the whole stack is undone, including the nodes of true
  // and false.
  if (left > 0) size = 0;
  pop_to(size, keep_told_atoms);
  // Queued implications may rest on what was just undone.
  implied_queue_.clear();
  consistent_ = true;
  after_backtrack();
}

// Keeps the first position records, wherever the checkpoints lie.
void Solver::backtrack_at(std::size_t position) {
  pop_to(position, keep_told_atoms);
  implied_queue_.clear();
  consistent_ = true;
  after_backtrack();
}

void Solver::reset() {
  pop_to(0, false);
  implied_queue_.clear();
  told_history_.clear();
  consistent_ = true;
}

void Solver::pop_to(std::size_t size, bool keep) {
  while (undo_.size() > size) {
    const UndoRecord r = undo_.back();
    undo_.pop_back();
    undo_record(r, keep);
  }
}

void Solver::after_backtrack() {
  // Atoms told above the point backtracked to are told again here, so that
  // they keep taking part in implications.
  while (!told_history_.empty()) {
    // Undo met the latest told atom first, so taking them from the back retells them in their
    // original order. An atom that still has a node is skipped.
    const Term_* t = told_history_.back();
    told_history_.pop_back();
    if (node_of(t) != nullptr) continue;
    ++stats.atoms_retold;
    tell_atom(t);
  }
}

// Each case relies on the later records being undone already, so that it finds the structures as
// its own change left them.
void Solver::undo_record(const UndoRecord& r, bool keep) {
  switch (r.kind) {
  case Undo::CHECKPOINT:
    --depth_;
    break;
  case Undo::SYMBOL_NODE:
    symbols_.erase(r.a->symbol_key);
    free_node(r.a);
    break;
  case Undo::NODE: {
    EqNode* n = r.a;
    if (n == true_) true_ = nullptr;
    if (n == false_) false_ = nullptr;
    // Right before left, the reverse of make_app_node, because remove_use can take out only the
    // entry added last.
    if (n->right != nil()) remove_use(n->right->root, use_entry(n, 1));
    if (n->left->kind() != EqNode::SYMB) remove_use(n->left->root, use_entry(n, 0));
    hashcons_.erase(pair_key(n->left->id, n->right->id));
    // A node found congruent when it was made does not own this entry and must leave it to its
    // owner.
    if (signatures_.find(signature(n)) == n) signatures_.erase(signature(n));
    if (n->term != nullptr) {
      term_nodes_[term_id(n->term)] = nullptr;
      pop_node_term();
    }
    free_node(n);
    break;
  }
  case Undo::TERM_ALIAS:
    term_nodes_[term_id(record_term(r))] = nullptr;
    pop_node_term();
    break;
  case Undo::TOLD_ATOM:
    if (keep) told_history_.push_back(record_term(r));
    break;
  case Undo::UNION: {
    ++stats.merges_undone;
    EqNode* s = r.a;
    EqNode* t = r.b;
    // From here the steps of union_classes run backwards. The rings must be parted before the
    // loop, or it would relabel the survivor's members too.
    s->use_count -= t->use_count;
    if (t->uses_before == 1)
      s->use_head = 0;
    else if (t->uses_before == 2)
      std::swap(use_next(s->use_head), use_next(t->use_head));
    s->diseqs.resize(t->diseqs_before);
    if (r.flag) std::swap(s->key, t->key);
    s->size -= t->size;
    std::swap(s->next, t->next);
    EqNode* m = t;
    do {
      m->root = t;
      m = m->next;
    } while (m != t);
    break;
  }
  case Undo::DISEQ:
    r.a->diseqs.pop_back();
    r.b->diseqs.pop_back();
    break;
  case Undo::PROOF_EDGE: {
    // Re-rooting may have turned the edge since it was made, so the end that holds it now has to
    // be found.
    EqNode* x = r.a->proof_parent == r.b ? r.a : r.b;
    if (retracting && produce_proofs && !x->proof_lit.is_null()) {
      // The table's own reference goes first, while the edge that hyp_key reads is still intact.
      auto it = hypotheses_.find(hyp_key(x));
      if (it != hypotheses_.end()) {
        qrx::proof::release(it->second);
        hypotheses_.erase(it);
      }
    }
    x->proof_parent = nullptr;
    x->proof_lit = TheoryLit();
    if (x->proof_hyp != nullptr) qrx::proof::release(x->proof_hyp);
    x->proof_hyp = nullptr;
    break;
  }
  case Undo::SIGNATURE:
    if (r.flag)
      signatures_.assign(r.w, r.a);
    else
      signatures_.erase(r.w);
    break;
  case Undo::CONGRUENT_TO:
    r.a->congruent_to = r.b;
    break;
  }
}

bool Solver::get_next_implied(const Term_** atom, bool* negated, std::size_t* position) {
  if (implied_queue_.empty()) return false;
  const auto [t, word] = implied_queue_.front();
  implied_queue_.pop_front();
  *atom = t;
  *negated = (word & negated_bit) != 0;
  // Without the top bit, the word is the undo position that get_implied_reason takes.
  if (position != nullptr) *position = static_cast<std::size_t>(word & ~negated_bit);
  return true;
}

// ---------------------------------------------------------------------------
// Queries

const Term_* Solver::get_representative(const Term_* t) const {
  EqNode* n = node_of(t);
  return n == nullptr ? nullptr : n->root->term;
}

Solver::ClassIterator Solver::congruence_class_begin(const Term_* t) const {
  EqNode* n = node_of(t);
  return n == nullptr ? ClassIterator(nullptr, nullptr) : ClassIterator(n->root, n->root);
}

void Solver::get_congruence_class(const Term_* t, std::vector<const Term_*>& out) const {
  out.clear();
  for (auto it = congruence_class_begin(t); it != congruence_class_end(t); ++it)
    out.push_back(*it);
}

void Solver::get_all_representatives(std::vector<const Term_*>* out) {
  *out = representatives();
}

// Picks from each class the term its root carries. Sorting by id makes the result independent of
// the order in which the terms got their nodes.
std::vector<const Term_*> Solver::representatives() const {
  std::vector<const Term_*> terms;
  for (const Term_* t : node_terms_)
    if (node_of(t)->root->term == t) terms.push_back(t);
  std::sort(terms.begin(), terms.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  return terms;
}

// Makes the tests of find_conflict without recording a conflict. False does not promise that a
// merge would succeed: a term may lack a node, and the congruences a merge sets off are not
// examined.
bool Solver::unmergeable_terms(const Term_* a, const Term_* b) const {
  EqNode* x = node_of(a);
  EqNode* y = node_of(b);
  if (x == nullptr || y == nullptr || x->root == y->root) return false;
  EqNode* q = x->root;
  EqNode* r = y->root;
  QNumber vq, vr;
  if (is_numeral(q, &vq) && is_numeral(r, &vr) && !(vq == vr)) return true;
  if (is_enum_value(q) && is_enum_value(r)) return true;
  if (true_ != nullptr && false_ != nullptr &&
      ((q == true_->root && r == false_->root) || (q == false_->root && r == true_->root)))
    return true;
  for (const EqNode::Diseq& d : q->diseqs)
    if (d.other->root == r) return true;
  return false;
}

// Appends to out without clearing it, and gives the atoms without their polarity.
bool Solver::collect_disequalities(const Term_* a, const Term_* b,
                                   std::vector<const Term_*>& out) const {
  EqNode* x = node_of(a);
  EqNode* y = node_of(b);
  if (x == nullptr || y == nullptr) return false;
  bool any = false;
  for (const EqNode::Diseq& d : x->root->diseqs)
    if (d.other->root == y->root) {
      out.push_back(d.lit.atom());
      any = true;
    }
  return any;
}

namespace {
std::uint64_t term_number(const EqNode* n) {
  return n->term == nullptr ? 0 : n->term->get_id();
}
} // namespace

void Solver::debug_dump() const {
  std::ostream& out = std::cout;
  out << "BEGIN EUF DUMP\nUNDO STACK\n";
  std::size_t checkpoints = 0;
  for (const UndoRecord& r : undo_) {
    switch (r.kind) {
    case Undo::CHECKPOINT:
      out << "CHECKPOINT: --- " << checkpoints++ << " ---\n";
      break;
    case Undo::SYMBOL_NODE:
      out << "SYMBOL[" << r.a->key << "]: " << r.a->term->get_symbol()->get_name() << "\n";
      break;
    case Undo::NODE:
      out << "CONS: " << r.a->left->key << " " << r.a->right->key;
      if (r.a->left->kind() == EqNode::TERM) out << " [" << term_number(r.a->left) << "]";
      out << "\n";
      break;
    case Undo::TOLD_ATOM: {
      const Term_* t = record_term(r);
      const EqNode* n = node_of(t);
      out << "TELL[" << t->get_id() << ":" << (n == nullptr ? 0 : n->key) << ":"
          << (n == nullptr ? 0 : n->id) << "]: " << t->to_str() << "\n";
      break;
    }
    case Undo::UNION: {
      // The root whose users were rehashed, chosen as in union_classes. The keys printed are the
      // present ones, which later unions may have swapped.
      const EqNode* rehashed = r.flag ? r.a : r.b;
      out << "MERGE: " << r.a->key << " " << r.b->key << " " << rehashed->key << "\n";
      break;
    }
    case Undo::DISEQ:
      out << "NEQ: " << term_number(r.a) << "[" << r.a->key << "] " << term_number(r.b) << "["
          << r.b->key << "]\n";
      break;
    case Undo::PROOF_EDGE:
      out << "PROOF: " << r.a->key << " " << r.b->key << "\n";
      break;
    case Undo::TERM_ALIAS:
    case Undo::SIGNATURE:
    case Undo::CONGRUENT_TO:
      break;
    }
  }
  out << "\nCONGRUENCE CLASSES:\n";
  for (const Term_* rep : representatives()) {
    out << "--- " << rep->get_id() << " ---\n";
    std::vector<std::uint64_t> members;
    for (auto it = congruence_class_begin(rep); it != congruence_class_end(rep); ++it)
      members.push_back((*it)->get_id());
    std::sort(members.begin(), members.end());
    for (std::uint64_t id : members)
      out << id << " ";
    out << "\n------------\n";
  }
  out << "END EUF DUMP\n";
  out.flush();
}

std::string Solver::debug_text() const {
  std::ostringstream s;
  for (std::size_t i = 0; i < pool_.size(); ++i)
    for (std::size_t j = 0; j < (i + 1 == pool_.size() ? pool_used_ : pool_chunk(i)); ++j) {
      const EqNode& n = pool_[i][j];
      if (n.flags == 0) continue;
      s << n.to_str() << " next #" << n.next->id << " congruent #" << n.congruent_to->id << " size "
        << n.size << " uses";
      for_each_use(&n, [&](const EqNode* u) { s << " #" << u->id; });
      s << " diseqs";
      for (const EqNode::Diseq& d : n.diseqs)
        s << " #" << d.other->id;
      s << "\n";
    }
  // Sorted because the slot order depends on the table's size and past, while equal states have to
  // print equal texts.
  std::vector<std::pair<std::uint64_t, std::int32_t>> sigs;
  signatures_.for_each([&](std::uint64_t k, const EqNode* n) { sigs.emplace_back(k, n->id); });
  std::sort(sigs.begin(), sigs.end());
  for (const auto& [k, id] : sigs)
    s << "signature " << k << " #" << id << "\n";
  s << "consistent " << consistent_ << " depth " << depth_ << "\n";
  return s.str();
}

} // namespace qrx::euf
