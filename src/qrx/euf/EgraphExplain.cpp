// Explanations of the E-graph: the literals and proof trees behind
// derived equalities, conflicts and implied atoms. Paths are read off the
// proof forest; a congruence edge is explained by its argument pairs,
// which are older edges. The walk keeps its own stack of pending pairs.
#include "qrx/euf/Egraph.h"

#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <iostream>
#include <sstream>

namespace qrx::euf {

namespace {
// Puts the smaller id in the high 32 bits, so a pair has one key whichever way round it is given:
// ids 7 and 3 both give (3 << 32) | 7.
std::uint64_t node_pair(const EqNode* a, const EqNode* b) {
  const auto x = static_cast<std::uint32_t>(a->id);
  const auto y = static_cast<std::uint32_t>(b->id);
  return x < y ? (std::uint64_t(x) << 32) | y : (std::uint64_t(y) << 32) | x;
}
} // namespace

// Returns the live slot holding key, or else the first stale slot on its probe run, where the key
// may be stored. The mask needs a non-zero power-of-two size, and the loop ends because insert
// keeps at least half the slots stale.
ExplanationTable::Slot* ExplanationTable::probe(std::uint64_t key) {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
  // The low bits of the product depend on the low bits of key alone. Folding in the high bits lets
  // the smaller id of a node_pair key affect the index too.
  for (std::size_t i = (h ^ (h >> 29)) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.generation != generation_ || s.key == key) return &s;
  }
}

// A stored null proof gives a non-null pointer to null, while a missing key gives null. The
// pointer goes stale once insert grows the table.
EqProof** ExplanationTable::find(std::uint64_t key) {
  Slot* s = probe(key);
  return s->generation == generation_ ? &s->proof : nullptr;
}

// On true the table takes over the caller's reference on proof and clear releases it; on false the
// old entry stays and the caller keeps its reference.
bool ExplanationTable::insert(std::uint64_t key, EqProof* proof) {
  // Keeps the table at most half full: with 8 slots, an insert made when 4 are used doubles it to
  // 16 first.
  if (2 * (used_.size() + 1) > slots_.size()) {
    std::vector<Slot> old(2 * slots_.size(), Slot{0, 0, nullptr});
    old.swap(slots_);
    const std::vector<std::uint32_t> taken = std::move(used_);
    used_.clear();
    // After the swap `old` holds the previous slots; only those listed in `taken` are live, so
    // stale ones are dropped here.
    for (std::uint32_t i : taken) {
      Slot* s = probe(old[i].key);
      *s = old[i];
      used_.push_back(static_cast<std::uint32_t>(s - slots_.data()));
    }
  }
  Slot* s = probe(key);
  if (s->generation == generation_) return false;
  *s = {key, generation_, proof};
  used_.push_back(static_cast<std::uint32_t>(s - slots_.data()));
  return true;
}

// Raising the generation makes every slot stale at once, so the cost follows the number of used
// slots, not the table size.
void ExplanationTable::clear() {
  for (std::uint32_t i : used_)
    qrx::proof::release(slots_[i].proof);
  used_.clear();
  // On wrap-around, old slots could match a reused generation and look live again, so all are
  // reset to 0 and counting restarts at 1.
  if (++generation_ == 0) {
    for (Slot& s : slots_)
      s.generation = 0;
    generation_ = 1;
  }
}

// Must run before each separate explanation. A path left in trans_cache_ would be skipped by
// explain, and its literals would then be absent from expl_lits_.
void Solver::clear_explanations() {
  expl_lits_.clear();
  expl_seen_.clear();
  trans_cache_.clear();
  congr_cache_.clear();
  congruence_before_hypothesis = false;
  congruence_pairs.clear();
}

// expl_seen_ serves as a set here, with null proofs; expl_lits_ keeps each literal once, in order
// of first use.
void Solver::add_lit(TheoryLit l) {
  if (expl_seen_.insert(l.word(), nullptr)) expl_lits_.push_back(l);
}

// Finds the nearest common ancestor by marking u's path to the root and climbing from v to the
// first marked node. Both nodes must be in one proof tree, or the climb runs past the root. With u
// == v the result is u.
EqNode* Solver::meeting_node(EqNode* u, EqNode* v) {
  for (EqNode* x = u; x != nullptr; x = x->proof_parent)
    x->mark = true;
  EqNode* m = v;
  while (!m->mark)
    m = m->proof_parent;
  for (EqNode* x = u; x != nullptr; x = x->proof_parent)
    x->mark = false;
  return m;
}

// An edge's position is stored on its child end, so the meeting node's own proof_pos is not
// tested. The bound is strict: an edge at 5 fails for position 5. An empty path passes.
bool Solver::path_before(EqNode* u, EqNode* v, std::size_t position) {
  EqNode* m = meeting_node(u, v);
  for (EqNode* start : {u, v})
    for (EqNode* x = start; x != m; x = x->proof_parent)
      if (x->proof_pos >= position) return false;
  return true;
}

// The node next to `false` on the forest path from x (in the class of
// `false`), and the literal of that edge: an atom asserted false.
EqNode* Solver::false_neighbour(EqNode* x, TheoryLit& lit) {
  EqNode* f = false_node();
  // When the nodes meet above `false`, the path leaves `false` by its own parent edge; otherwise x
  // lies below it and the climb stops at its child. x must not be `false` itself.
  if (meeting_node(x, f) != f) {
    lit = f->proof_lit;
    return f->proof_parent;
  }
  EqNode* q = x;
  while (q->proof_parent != f)
    q = q->proof_parent;
  lit = q->proof_lit;
  return q;
}

// Ordering the two ids gives the same key whichever end of the edge is currently the child.
std::tuple<std::uint64_t, std::uint64_t, std::uintptr_t> Solver::hyp_key(const EqNode* x) {
  const std::uint64_t a = x->term->get_id();
  const std::uint64_t b = x->proof_parent->term->get_id();
  return {std::min(a, b), std::max(a, b), x->proof_lit.word()};
}

EqProof* Solver::edge_hyp(EqNode* x) {
  if (!produce_proofs) return nullptr;
  if (x->proof_hyp == nullptr) {
    // A hypothesis made for the same edge before a backtrack is used again.
    EqHyp*& cached = hypotheses_[hyp_key(x)];
    if (cached != nullptr) {
      x->proof_hyp = static_cast<EqHyp*>(ref(cached));
      return ref(x->proof_hyp);
    }
    const Term_* atom = x->proof_lit.atom();
    const Term_* l = x->term;
    const Term_* r = x->proof_parent->term;
    // Turns the hypothesis to match its atom: for a = b on an edge from b up to a, the sides are
    // swapped to read a = b. Negated literals and other atoms keep the child-to-parent direction.
    if (!x->proof_lit.negated() && tm_->is_equality(atom->get_symbol()) &&
        l == atom->get_child(1) && r == atom->get_child(0))
      std::swap(l, r);
    // `cached` refers to the entry in hypotheses_, so this assignment fills the table. The table,
    // the node x and the caller each hold their own reference.
    cached = new EqHyp(l, r, atom);
    x->proof_hyp = static_cast<EqHyp*>(ref(cached));
  }
  return ref(x->proof_hyp);
}

// Joins the path from u up to the meeting node with the path from there down to v. The congruence
// edges on both must already be in congr_cache_, which explain sees to. Literals are collected
// here even when no proof is produced.
EqProof* Solver::build_trans(EqNode* u, EqNode* v) {
  EqNode* m = meeting_node(u, v);
  auto edge_proof = [&](EqNode* x) -> EqProof* {
    if (!x->proof_lit.is_null()) {
      add_lit(x->proof_lit);
      return edge_hyp(x);
    }
    EqProof** p = congr_cache_.find(node_pair(x, x->proof_parent));
    return p == nullptr ? nullptr : ref(*p);
  };
  // The proof of the path from x up to m: a single edge alone, a longer
  // path as a chain read from m down to x when `downward`.
  auto path = [&](EqNode* x, bool downward) -> EqProof* {
    if (x == m) return nullptr;
    if (x->proof_parent == m) return edge_proof(x);
    EqTrans* chain = nullptr;
    if (produce_proofs)
      chain = downward ? new EqTrans(m->term, x->term) : new EqTrans(x->term, m->term);
    // Edges are met from x towards m, so a downward chain pushes to the front to end up reading
    // from m to x.
    for (; x != m; x = x->proof_parent) {
      EqProof* p = edge_proof(x);
      if (chain == nullptr) continue;
      if (downward)
        chain->steps.push_front(p);
      else
        chain->steps.push_back(p);
    }
    return chain;
  };
  EqProof* left = path(u, false);
  EqProof* right = path(v, true);
  if (!produce_proofs) return nullptr;
  // If one end is itself the meeting node, the other path is the whole proof and needs no wrapper.
  // With u == v both are null and the result is a chain without steps.
  if ((left == nullptr) != (right == nullptr)) return left != nullptr ? left : right;
  auto* t = new EqTrans(u->term, v->term);
  if (left != nullptr) t->steps.push_back(left);
  if (right != nullptr) t->steps.push_back(right);
  return t;
}

EqProof* Solver::build_congr(EqNode* u, EqNode* w) {
  if (record_congruences) {
    const bool ordered = u->term->get_id() < w->term->get_id();
    congruence_pairs.emplace_back(ordered ? u->term : w->term, ordered ? w->term : u->term);
  }
  auto* c = produce_proofs ? new EqCongr(u->term, w->term) : nullptr;
  // Arguments hang as `left` along the `right` links, and a node with a null `left` ends the list.
  // The proofs of differing pairs are looked up in trans_cache_, so explain must build them first.
  for (EqNode *lu = u->right, *lw = w->right; lu->left != nullptr && lw->left != nullptr;
       lu = lu->right, lw = lw->right) {
    EqNode* p = lu->left;
    EqNode* q = lw->left;
    if (c == nullptr) continue;
    if (p == q) {
      c->args.push_back(nullptr);
    } else {
      EqProof** pq = trans_cache_.find(node_pair(p, q));
      c->args.push_back(pq == nullptr ? nullptr : ref(*pq));
    }
  }
  return c;
}

// The proof of u = v; every literal used goes into the explanation set.
EqProof* Solver::explain(EqNode* u, EqNode* v) {
  struct Frame {
    bool congr;
    EqNode* u;
    EqNode* v;
    bool expanded;
    // Congruences: whether no hypothesis was collected when the step was
    // first met (its arguments are explained after that).
    bool before_hypothesis;
  };
  // Each frame is visited twice: first it pushes the pairs it depends on, then, once those are
  // cached, it builds its own entry.
  std::vector<Frame> stack{{false, u, v, false, false}};
  while (!stack.empty()) {
    // A copy is needed because the pushes below may reallocate the stack.
    const Frame f = stack.back();
    auto& cache = f.congr ? congr_cache_ : trans_cache_;
    const std::uint64_t key = node_pair(f.u, f.v);
    // The same pair can be pushed by several frames before it is built; later copies are dropped
    // here.
    if (cache.contains(key)) {
      stack.pop_back();
      continue;
    }
    if (!f.expanded) {
      stack.back().expanded = true;
      stack.back().before_hypothesis = expl_lits_.empty();
      if (f.congr) {
        for (EqNode *lu = f.u->right, *lw = f.v->right; lu->left != nullptr && lw->left != nullptr;
             lu = lu->right, lw = lw->right)
          if (lu->left != lw->left && !trans_cache_.contains(node_pair(lu->left, lw->left)))
            stack.push_back({false, lu->left, lw->left, false, false});
      } else {
        // Only edges without a literal need a congruence frame; build_trans takes the others
        // straight from their literal.
        EqNode* m = meeting_node(f.u, f.v);
        for (EqNode* start : {f.u, f.v})
          for (EqNode* x = start; x != m; x = x->proof_parent)
            if (x->proof_lit.is_null() && !congr_cache_.contains(node_pair(x, x->proof_parent)))
              stack.push_back({true, x, x->proof_parent, false, false});
      }
      continue;
    }
    stack.pop_back();
    // The entry is stored even when the proof is null, since its presence is what marks the pair
    // as done.
    cache.insert(key, f.congr ? build_congr(f.u, f.v) : build_trans(f.u, f.v));
    // Each finished congruence overwrites this flag, so it ends up describing the last one built.
    if (f.congr && record_congruences) congruence_before_hypothesis = f.before_hypothesis;
  }
  // The caller gets its own reference, which outlives the release of the cache entry by the next
  // clear_explanations.
  return ref(*trans_cache_.find(node_pair(u, v)));
}

// Appends to out without emptying it, unlike get_implied_reason.
EqProof* Solver::get_congruence_reason(const Term_* a, const Term_* b,
                                       std::vector<TheoryLit>& out) {
  clear_explanations();
  EqProof* p = explain(need_node(a), need_node(b));
  out.insert(out.end(), expl_lits_.begin(), expl_lits_.end());
  return p;
}

EqProof* Solver::conflict_proof(std::vector<TheoryLit>* out, bool& first_negated) {
  clear_explanations();
  first_negated = false;
  EqProof* result = nullptr;
  TheoryLit first;
  const Conflict& c = conflict_;
  switch (c.shape) {
  case Shape::NONE:
    fatal("EUF - no conflict to explain");
  case Shape::CLASH: {
    EqProof* p = explain(need_node(c.c1), need_node(c.c2));
    result = produce_proofs ? new EqNumericNeq(c.c1, c.c2, p) : nullptr;
    break;
  }
  case Shape::NUMERIC_REL: {
    first = c.lit;
    EqNode* n1 = need_node(c.c1);
    EqNode* n2 = need_node(c.c2);
    EqProof* pl = c.a == n1 ? nullptr : explain(c.a, n1);
    EqProof* pr = c.b == n2 ? nullptr : explain(c.b, n2);
    result = produce_proofs ? new EqNumericRel(c.c1, c.c2, c.lit.atom(), pl, pr) : nullptr;
    break;
  }
  case Shape::DISEQ: {
    first = c.lit;
    // Puts `true` on the right: with c.a == true_ and c.b a Boolean atom p, x is p and y is
    // `true`.
    const bool boolean = c.a == true_ || c.b == true_;
    EqNode* x = c.b == true_ ? c.a : c.a == true_ ? c.b : c.a;
    EqNode* y = boolean ? true_ : c.b;
    EqProof* p = explain(x, y);
    result = produce_proofs ? new EqNeq(c.lit.atom(), p, boolean ? true_->term : nullptr) : nullptr;
    break;
  }
  case Shape::TRUE_FALSE: {
    // The neighbour of `false` on the path to `true` was asserted false.
    EqNode* q = false_neighbour(true_, first);
    // Starting at q rather than `false` leaves the edge between them off the path; its literal is
    // reported through `first`.
    EqProof* p = explain(q, true_);
    result = produce_proofs ? new EqNeq(q->term, p, true_->term) : nullptr;
    break;
  }
  }
  // A CLASH leaves `first` null, as two distinct values conflict without an asserted literal. In
  // the other shapes `first` heads out, and the loop below skips a second copy of it.
  if (!first.is_null()) first_negated = true;
  if (out != nullptr) {
    if (first_negated) out->push_back(first);
    for (TheoryLit l : expl_lits_)
      if (!(l == first)) out->push_back(l);
  }
  return result;
}

EqProof* Solver::get_conflict(std::vector<TheoryLit>& out, bool& first_negated) {
  return conflict_proof(&out, first_negated);
}

EqProof* Solver::get_implied_reason(const Term_* p, std::size_t position, bool negated,
                                    std::vector<TheoryLit>& out) {
  out.clear();
  clear_explanations();
  EqNode* pn = need_node(p);
  EqProof* result = nullptr;
  TheoryLit first;
  if (tm_->is_equality(p->get_symbol())) {
    EqNode* a = need_node(p->get_child(0));
    EqNode* b = need_node(p->get_child(1));
    if (!negated) {
      EqProof* proof = explain(a, b);
      result = produce_proofs ? new EqNeq(p, proof, nullptr) : nullptr;
    } else {
      // A disequality that separated the two classes when the atom was
      // implied: it and the paths from its sides were there before. A
      // reason must not hold literals assigned after the implied one.
      const EqNode::Diseq* sep = nullptr;
      // The bounds differ: for position 7 a disequality recorded at 7 is accepted, but a path edge
      // at 7 is not.
      for (const EqNode::Diseq& d : a->root->diseqs)
        if (d.other->root == b->root && d.pos <= position && path_before(d.self, a, position) &&
            path_before(d.other, b, position)) {
          sep = &d;
          break;
        }
      EqNode* x;
      EqNode* y;
      QNumber unused;
      if (sep != nullptr) {
        first = sep->lit;
        x = sep->self;
        y = sep->other;
      } else if ((is_numeral(a->root, &unused) && is_numeral(b->root, &unused)) ||
                 (is_enum_value(a->root) && is_enum_value(b->root))) {
        // Two constant roots differ by themselves, so no separating literal is needed and `first`
        // stays null.
        x = a->root;
        y = b->root;
      } else {
        fatal("EUF - no reason for the implied literal (not " + p->to_str() + ")");
      }
      // The directions make the chain read x = a, a = b, b = y, where the middle step assumes p.
      // This contradicts x and y being distinct, which justifies not p. Both calls are needed
      // without proofs too, as they collect the literals.
      EqProof* px = x == a ? nullptr : explain(x, a);
      EqProof* py = y == b ? nullptr : explain(b, y);
      if (produce_proofs) {
        auto* chain = new EqTrans(x->term, y->term);
        if (px != nullptr) chain->steps.push_back(px);
        chain->steps.push_back(new EqHyp(p->get_child(0), p->get_child(1), p));
        if (py != nullptr) chain->steps.push_back(py);
        if (sep != nullptr) {
          const bool boolean = sep->self == true_ || sep->other == true_;
          result = new EqNeq(sep->lit.atom(), chain, boolean ? true_->term : nullptr);
        } else {
          result = new EqNumericNeq(x->term, y->term, chain);
        }
      }
    }
  } else if (!negated) {
    EqProof* proof = explain(pn, true_node());
    result = produce_proofs ? new EqNeq(p, proof, true_->term) : nullptr;
  } else {
    // p is in the class of `false`: the neighbour q of `false` on the
    // path was asserted false, and p = q makes q true when p is.
    EqNode* q = false_neighbour(pn, first);
    EqProof* proof = explain(q, pn);
    if (produce_proofs) {
      // The chain reads q = p, p = true. If q was asserted false and p = q asserted, out becomes
      // not q, then p = q.
      auto* chain = new EqTrans(q->term, true_node()->term);
      chain->steps.push_back(proof);
      chain->steps.push_back(new EqHyp(p, true_->term, p));
      result = new EqNeq(q->term, chain, true_->term);
    }
  }
  if (!first.is_null()) out.push_back(first);
  for (TheoryLit l : expl_lits_)
    if (!(l == first)) out.push_back(l);
  return result;
}

EqProof* Solver::get_proof(const std::vector<const Term_*>& literals) {
  push_checkpoint();
  std::vector<std::pair<const Term_*, bool>> atoms;
  for (const Term_* l : literals) {
    bool value = true;
    // Strips nested negations, flipping the value each time: not not a is asserted as a with value
    // true.
    while (tm_->get_tag(l->get_symbol()) == SymbolTag::NOT) {
      l = l->get_child(0);
      value = !value;
    }
    atoms.emplace_back(l, value);
    tell_atom(l);
  }
  // Runs as a second pass, so every atom has been told before the first one is asserted.
  for (auto [atom, value] : atoms)
    push_constraint(atom, value);
  if (consistent_) {
    std::ostringstream text;
    text << "ERROR in Solver::get_proof, unable to prove inconsistency!\nCONFLICT SET:\n";
    for (const Term_* l : literals)
      text << l->to_shallow_str() << " ";
    fatal(text.str());
  }
  bool first_negated = false;
  EqProof* p = conflict_proof(nullptr, first_negated);
  // The proof is built first because it reads the conflict and the forest made since the
  // checkpoint, which this call takes back.
  backtrack(1);
  return p;
}

} // namespace qrx::euf
