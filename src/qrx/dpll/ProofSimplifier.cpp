// Recycle-pivots-with-intersection over binarised refutations.
#include "qrx/dpll/ProofSimplifier.h"

#include "qrx/infrastructure/Exception.h"

#include <iostream>

namespace qrx::proof {

using dpll::Lit;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

ProofSimplifier::BinRes::~BinRes() {
  release(first);
  release(second);
}

void ProofSimplifier::reset() {
  counters_.clear();
  stack_.clear();
  status_.clear();
  lit_sets_.clear();
  rebuild_map_.clear();
  bin_map_.clear();
}

// The caller gets one reference in each case: to root itself when it has no binary form or nothing
// was cut, otherwise to the rebuilt proof.
Proof* ProofSimplifier::simplify(Proof* root) {
  BinRes* b = make_bin(root);
  if (b == nullptr) {
    ++root->refcount;
    return root;
  }
  Proof* result;
  if (do_simplify(b)) {
    result = rebuild_proof(b);
  } else {
    result = root;
    ++root->refcount;
  }
  // Released only after rebuilding, which walks b's nodes; reset then discards map keys that may
  // point to freed nodes.
  release(b);
  reset();
  return result;
}

ProofSimplifier::BinRes* ProofSimplifier::new_binres(Proof* first, Lit pivot, Proof* second) {
  auto* n = new BinRes(first, pivot, second);
  // parents counts uses as a premise of binary nodes only, while refcount also covers references
  // held elsewhere.
  if (auto* f = dynamic_cast<BinRes*>(first)) ++f->parents;
  if (auto* s = dynamic_cast<BinRes*>(second)) ++s->parents;
  return n;
}

// Post-order walk: a chain stays on the stack until its premises are in bin_map_, where a leaf
// maps to null and a chain to its last binary node. The result is null when root is a leaf or only
// stepless chains lead to one.
ProofSimplifier::BinRes* ProofSimplifier::make_bin(Proof* root) {
  auto bin_of = [&](Proof* p) {
    Proof* b = bin_map_[p];
    return b != nullptr ? b : p;
  };
  stack_.push_back(root);
  while (!stack_.empty()) {
    Proof* x = stack_.back();
    if (bin_map_.count(x) != 0) {
      stack_.pop_back();
      continue;
    }
    auto* ch = dynamic_cast<BooleanResolutionChain*>(x);
    if (ch == nullptr) {
      bin_map_[x] = nullptr;
      stack_.pop_back();
      continue;
    }
    const bool pushed =
        proof::push_pending_premises(ch, stack_, [&](Proof* p) { return bin_map_.count(p) != 0; });
    if (pushed) continue;
    stack_.pop_back();
    Proof* acc = bin_of(ch->first());
    for (std::size_t i = 0; i < ch->num_steps(); ++i) {
      const Lit l = ch->step(i).pivot;
      Proof* q = bin_of(ch->step(i).proof);
      ++acc->refcount;
      ++q->refcount;
      // The step's pivot is the literal as the step's clause holds it. For the negative literal 7
      // the step's proof becomes first, with pivot 6; for 6 it becomes second.
      BinRes* n = dpll::sign(l) ? new_binres(q, l & ~1, acc) : new_binres(acc, l, q);
      temporaries_.push_back(n);
      acc = n;
    }
    bin_map_[x] = acc;
  }
  Proof* b = bin_map_[root];
  auto* result = dynamic_cast<BinRes*>(b);
  // Taken before the temporaries give up their makers' references, so that the result and all it
  // reaches survive.
  if (result != nullptr) ++result->refcount;
  for (std::size_t i = temporaries_.size(); i-- > 0;)
    release(temporaries_[i]);
  temporaries_.clear();
  bin_map_.clear();
  return result;
}

// The set holds the literals resolved away on every path to the root seen so far. The first parent
// supplies its own set plus l; later parents can only shrink it.
void ProofSimplifier::update_recycled(Proof* node, ProofLitSet& s, Lit l, bool seen) {
  ProofLitSet& mine = lit_sets_[node];
  if (seen) {
    mine.intersect(s, l);
  } else {
    mine = s;
    mine.insert(l);
  }
}

// The slot's reference moves to the stack entry, and the DETACHED step releases it. parents falls
// at once, so readiness checks stop waiting for this edge.
void ProofSimplifier::cut(Proof*& slot) {
  Proof* p = slot;
  if (auto* b = dynamic_cast<BinRes*>(p)) --b->parents;
  stack_.push_back(p);
  status_.push_back(DETACHED);
  slot = nullptr;
}

void ProofSimplifier::do_step(Proof* node, SimplStatus st) {
  auto* n = dynamic_cast<BinRes*>(node);
  switch (st) {
  case CHECK_FIRST:
    if (n == nullptr) {
      stack_.pop_back();
      status_.pop_back();
      return;
    }
    // Set before cut, which pushes a status of its own; afterwards back() would be the detached
    // premise's entry.
    status_.back() = CHECK_SECOND;
    // first holds the negated pivot. When the positive pivot is safe, second can stand for the
    // whole resolution, since its extra literal is resolved away nearer the root.
    if (n->first != nullptr && lit_sets_[n].find(n->pivot)) cut(n->first);
    return;
  case CHECK_SECOND:
    status_.back() = PROPAGATE;
    if (n->second != nullptr && lit_sets_[n].find(n->pivot ^ 1)) cut(n->second);
    return;
  case PROPAGATE: {
    // A copy, because update_recycled may add entries to lit_sets_ while s is in use. A premise
    // gains a literal only when s lacks the opposite one, so sets grown from an empty root set
    // never hold both literals of a variable, and a node loses at most one premise to these
    // checks.
    ProofLitSet s = lit_sets_[n];
    auto give = [&](Proof* p, Lit l) {
      if (p == nullptr) return;
      std::uint32_t& c = counters_[p];
      update_recycled(p, s, l, c != 0);
      ++c;
    };
    if (!s.find(n->pivot)) give(n->first, n->pivot ^ 1);
    if (!s.find(n->pivot ^ 1)) give(n->second, n->pivot);
    stack_.pop_back();
    status_.pop_back();
    for (Proof* p : {n->first, n->second}) {
      auto* b = dynamic_cast<BinRes*>(p);
      if (b == nullptr) continue;
      auto it = counters_.find(b);
      const std::uint32_t c = it == counters_.end() ? 0 : it->second;
      // A premise is visited only when all its remaining parents have contributed, so its set is
      // the complete intersection.
      if (static_cast<std::int64_t>(c) == b->parents) {
        stack_.push_back(b);
        status_.push_back(CHECK_FIRST);
      }
    }
    return;
  }
  case DETACHED: {
    changed_ = true;
    // Other parents remain. If they have all contributed, none will push the node again, so it is
    // checked now: of three parents, two done and the third cut gives c = parents = 2.
    if (n != nullptr && n->parents > 0) {
      auto it = counters_.find(n);
      const std::uint32_t c = it == counters_.end() ? 0 : it->second;
      if (static_cast<std::int64_t>(c) == n->parents) {
        status_.back() = CHECK_FIRST;
      } else {
        stack_.pop_back();
        status_.pop_back();
      }
      release(n);
    } else if (n != nullptr) {
      stack_.pop_back();
      status_.pop_back();
      // The node is dying. Its premises are cut first because the destructor would release them
      // without lowering their parents, and they would wait for a contribution that never comes.
      if (n->first != nullptr) cut(n->first);
      if (n->second != nullptr) cut(n->second);
      release(n);
    } else {
      stack_.pop_back();
      status_.pop_back();
      release(node);
    }
    return;
  }
  }
}

// Expects counters_ and lit_sets_ to be empty, so that the root starts without safe literals.
bool ProofSimplifier::do_simplify(BinRes* root) {
  changed_ = false;
  stack_.push_back(root);
  status_.push_back(CHECK_FIRST);
  while (!stack_.empty())
    do_step(stack_.back(), status_.back());
  return changed_;
}

void ProofSimplifier::init_lit_set(Proof* leaf) {
  const dpll::Clause* c = nullptr;
  if (auto* h = dynamic_cast<ClauseHyp*>(leaf))
    c = h->clause;
  else if (auto* t = dynamic_cast<TheoryLemma*>(leaf))
    c = t->clause;
  else
    throw Exception("unknown proof node");
  ProofLitSet& s = lit_sets_[leaf];
  for (std::uint32_t i = 0; i < c->size(); ++i)
    s.insert((*c)[i]);
}

// Gives n the literals of its rebuilt clause: mode -1 uses first's, 1 second's, and 0 their union
// without either pivot literal.
void ProofSimplifier::update_lit_set(BinRes* n, int mode) {
  ProofLitSet& s = lit_sets_[n];
  auto take = [&](Proof* p) {
    auto* b = dynamic_cast<BinRes*>(p);
    if (b == nullptr || b->parents != 1) return false;
    // A sole parent may steal the set, leaving the premise's empty. s must be empty before the
    // swap, so at most one premise is taken and the other is united.
    s.swap(lit_sets_[p]);
    return true;
  };
  auto unite = [&](Proof* p) { s.insert(lit_sets_[p]); };
  if (mode == -1) {
    if (!take(n->first)) unite(n->first);
  } else if (mode == 1) {
    if (!take(n->second)) unite(n->second);
  } else {
    if (take(n->first)) {
      unite(n->second);
    } else {
      const bool took_second = take(n->second);
      unite(n->first);
      if (!took_second) unite(n->second);
    }
    s.erase(n->pivot);
    s.erase(n->pivot ^ 1);
  }
}

Proof* ProofSimplifier::rebuild_proof(BinRes* root) {
  // Both maps change meaning here: lit_sets_ now holds the literals of rebuilt clauses, and
  // counters_ subproof sizes, with a shared node counted once per use.
  lit_sets_.clear();
  counters_.clear();
  stack_.push_back(root);
  while (!stack_.empty()) {
    Proof* p = stack_.back();
    if (rebuild_map_.count(p) != 0) {
      stack_.pop_back();
      continue;
    }
    auto* n = dynamic_cast<BinRes*>(p);
    if (n == nullptr) {
      rebuild_map_[p] = p;
      init_lit_set(p);
      counters_[p] = 1;
      stack_.pop_back();
      continue;
    }
    bool pushed = false;
    for (Proof* q : {n->first, n->second})
      if (q != nullptr && rebuild_map_.count(q) == 0) {
        stack_.push_back(q);
        pushed = true;
      }
    if (pushed) continue;
    stack_.pop_back();
    std::uint32_t size = 1;
    for (Proof* q : {n->first, n->second})
      if (q != nullptr) size += counters_[q];
    counters_[n] = size;
    Proof* r;
    int mode;
    if (n->first == nullptr) {
      r = rebuild_map_[n->second];
      mode = 1;
    } else if (n->second == nullptr) {
      r = rebuild_map_[n->first];
      mode = -1;
    } else {
      // Cuts nearer the leaves may have removed the pivot literal from a premise's rebuilt clause.
      // Such a premise replaces the resolution by itself; if both lost it, the smaller one is
      // used, and second on a tie.
      const bool f = lit_sets_[n->first].find(n->pivot ^ 1);
      const bool s = lit_sets_[n->second].find(n->pivot);
      if (f && s) {
        Proof* rf = rebuild_map_[n->first];
        Proof* rs = rebuild_map_[n->second];
        ++rf->refcount;
        ++rs->refcount;
        auto* chain = new BooleanResolutionChain(rf);
        chain->add_to_chain(n->pivot, rs);
        temporaries_.push_back(chain);
        r = chain;
        mode = 0;
      } else if (f) {
        r = rebuild_map_[n->second];
        mode = 1;
      } else if (s) {
        r = rebuild_map_[n->first];
        mode = -1;
      } else if (counters_[n->first] < counters_[n->second]) {
        r = rebuild_map_[n->first];
        mode = -1;
      } else {
        r = rebuild_map_[n->second];
        mode = 1;
      }
    }
    rebuild_map_[n] = r;
    // Comes last because it may empty the premise sets read by the choice above.
    update_lit_set(n, mode);
  }
  Proof* result = rebuild_map_[root];
  ++result->refcount;
  for (std::size_t i = temporaries_.size(); i-- > 0;)
    release(temporaries_[i]);
  temporaries_.clear();
  rebuild_map_.clear();
  return result;
}

void ProofSimplifier::debug_dump(Proof* p) {
  debug_dump_rec(p, 0);
  std::cout << std::endl;
}

// A shared subproof is written again at each use, so the text can be far larger than the graph.
void ProofSimplifier::debug_dump_rec(Proof* p, int indent) {
  // An explicit stack of (node, indent) and text pieces.
  struct Item {
    Proof* node;
    int indent;
    const char* text; // non-null: write this text instead
    Lit pivot;
  };
  // Shifting by one lets variable 0 carry a sign, as 1 or -1.
  auto lit_text = [](Lit l) { return dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1; };
  std::vector<Item> work{{p, indent, nullptr, 0}};
  std::ostream& os = std::cout;
  while (!work.empty()) {
    Item it = work.back();
    work.pop_back();
    if (it.text != nullptr) {
      if (it.text[0] == 'P')
        os << " " << lit_text(it.pivot) << "\n";
      else
        os << it.text;
      continue;
    }
    os << std::string(static_cast<std::size_t>(it.indent), ' ');
    if (it.node == nullptr) {
      os << "<NULL>";
    } else if (auto* b = dynamic_cast<BinRes*>(it.node)) {
      os << "(res\n";
      // Pieces are pushed in reverse, since the last one pushed is written first.
      work.push_back({nullptr, 0, ")", 0});
      work.push_back({b->second, it.indent + 2, nullptr, 0});
      work.push_back({nullptr, 0, "P", b->pivot});
      work.push_back({b->first, it.indent + 2, nullptr, 0});
    } else if (auto* ch = dynamic_cast<BooleanResolutionChain*>(it.node)) {
      os << "(res\n";
      work.push_back({nullptr, 0, ")", 0});
      for (std::size_t i = ch->num_steps(); i-- > 0;) {
        work.push_back({ch->step(i).proof, it.indent + 2, nullptr, 0});
        work.push_back({nullptr, 0, "P", ch->step(i).pivot});
      }
      work.push_back({ch->first(), it.indent + 2, nullptr, 0});
    } else {
      const dpll::Clause* c = nullptr;
      if (auto* h = dynamic_cast<ClauseHyp*>(it.node))
        c = h->clause;
      else if (auto* t = dynamic_cast<TheoryLemma*>(it.node))
        c = t->clause;
      os << "(leaf";
      for (std::uint32_t i = 0; c != nullptr && i < c->size(); ++i)
        os << " " << lit_text((*c)[i]);
      os << ")";
    }
  }
}

} // namespace qrx::proof
