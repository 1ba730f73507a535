// Interface-equality-local refutations: binarisation of the subproofs with
// mixed pivots, raising of their mixed resolutions towards the leaves, and
// the rebuilding of the rest of the proof over the rewritten parts.
#include "qrx/itp/IeLocalProofBuilder.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

#include <iostream>
#include <string>

namespace qrx::itp {

using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

namespace {
IeLocalProofBuilder::Chain* as_chain(proof::Proof* p) {
  return dynamic_cast<IeLocalProofBuilder::Chain*>(p);
}
} // namespace

// The maps are keyed by node address and hold no references. They are emptied together with the
// release of the nodes, since a later node at a reused address would otherwise find a stale entry.
void IeLocalProofBuilder::reset() {
  sets_.clear();
  replacement_.clear();
  raised_.clear();
  binary_.clear();
  stitched_.clear();
  // This gives up only the creation references. A node that something else still references, such
  // as the result make_ie_local has just counted, survives along with its premises.
  for (std::size_t i = temporaries_.size(); i-- > 0;)
    proof::release(temporaries_[i]);
  temporaries_.clear();
}

// Null covers chains as well as unknown kinds of step, so callers use as_chain to tell these
// apart.
const dpll::Clause* IeLocalProofBuilder::leaf_clause(Proof* p) const {
  if (auto* h = dynamic_cast<ClauseHyp*>(p)) return h->clause;
  if (auto* t = dynamic_cast<TheoryLemma*>(p)) return t->clause;
  return nullptr;
}

// A variable without a term counts as not mixed, so resolutions on it are never raised.
bool IeLocalProofBuilder::must_raise(Lit l) const {
  const Term_* t = classifier_->atom_term(dpll::var(l));
  return t != nullptr && classifier_->term_is_mixed(t);
}

void IeLocalProofBuilder::remove_pivot_from_lit_set(Proof* p, Lit l) {
  proof::ProofLitSet& s = sets_[p];
  s.erase(l);
  s.erase(l ^ 1);
}

void IeLocalProofBuilder::update_lit_set(Proof* p, const dpll::Clause& c) {
  proof::ProofLitSet& s = sets_[p];
  for (std::uint32_t i = 0; i < c.size(); ++i)
    s.insert(c[i]);
}

// Called before any reference count is touched, so that the throw leaves no count too high. The
// measure is temporaries_, which also holds the binarised chains of make_binary, not just the
// stitched nodes.
void IeLocalProofBuilder::charge() {
  if (temporaries_.size() < node_limit_) return;
  throw error("interpolation gave up: making the interface equalities of the refutation local "
              "needs more than " +
              std::to_string(node_limit_) + " new resolutions");
}

// The chain takes over one reference to first, which the caller must have added. Its own creation
// reference belongs to temporaries_ until reset, so callers may pass the node around without
// counting it.
IeLocalProofBuilder::Chain* IeLocalProofBuilder::new_res(Proof* first) {
  auto* c = new Chain(first);
  temporaries_.push_back(c);
  return c;
}

// An entry that maps x to itself may still be replaced, but a real raised form is final: other
// nodes may already be built on it.
void IeLocalProofBuilder::set_raised(Proof* x, Proof* y) {
  auto it = raised_.find(x);
  if (it != raised_.end() && it->second != x && it->second != y)
    throw error("set_raised on an already-raised proof");
  raised_[x] = y;
}

IeLocalProofBuilder::Proof* IeLocalProofBuilder::get_raised(Proof* x) {
  auto it = raised_.find(x);
  return it == raised_.end() ? x : it->second;
}

// The caller gets one reference to the result. With no mixed pivot the result is root itself; it
// is null when the rewritten proof has shrunk to a single leaf, which is no chain. The reset at
// the start also clears what a call that ended in an error left behind.
IeLocalProofBuilder::Chain* IeLocalProofBuilder::make_ie_local(Chain* root) {
  reset();
  std::vector<Proof*> todo;
  const std::size_t steps = find_subproofs_to_rewrite(root, todo);
  node_limit_ = kNodesPerStep * steps + kNodeAllowance;
  if (todo.empty()) {
    ++root->refcount;
    return root;
  }
  for (Proof* p : todo)
    do_make_ie_local(p);
  rebuild(root);
  Chain* result = as_chain(replacement_[root]);
  // Counted before reset, which would otherwise release the last reference to a newly built
  // result.
  if (result != nullptr) ++result->refcount;
  reset();
  return result;
}

// Walks the proof with an explicit stack, premises before conclusions, so out lists inner
// subproofs ahead of those that use them. The return value counts the steps of each shared chain
// once and sets the node limit.
std::size_t IeLocalProofBuilder::find_subproofs_to_rewrite(Chain* root, std::vector<Proof*>& out) {
  std::size_t steps = 0;
  hsh::HashSet<Proof*> visited;
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (visited.count(p) != 0) {
      stack.pop_back();
      continue;
    }
    Chain* c = as_chain(p);
    if (c == nullptr) {
      visited.insert(p);
      stack.pop_back();
      continue;
    }
    const bool pushed =
        proof::push_pending_premises(c, stack, [&](Proof* q) { return visited.count(q) != 0; });
    if (pushed) continue;
    stack.pop_back();
    visited.insert(p);
    steps += c->num_steps();
    for (std::size_t i = c->num_steps(); i-- > 0;)
      if (must_raise(c->step(i).pivot)) {
        out.push_back(p);
        break;
      }
  }
  return steps;
}

// Turns each chain of k steps into k nested one-step chains and records their literal sets. For
// example, first with steps (l1, q1), (l2, q2) becomes ((first l1 q1) l2 q2). The result carries
// an extra reference that the caller must release.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::make_binary(Proof* root) {
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (binary_.count(p) != 0) {
      stack.pop_back();
      continue;
    }
    Chain* c = as_chain(p);
    if (c == nullptr) {
      binary_[p] = p;
      if (const dpll::Clause* cl = leaf_clause(p)) update_lit_set(p, *cl);
      stack.pop_back();
      continue;
    }
    const bool pushed =
        proof::push_pending_premises(c, stack, [&](Proof* q) { return binary_.count(q) != 0; });
    if (pushed) continue;
    stack.pop_back();
    Proof* f = binary_[c->first()];
    // A chain without steps proves just what its first premise proves, so it vanishes here and the
    // raising meets one-step chains.
    if (c->num_steps() == 0) {
      binary_[p] = f;
      continue;
    }
    ++f->refcount;
    auto* cur = new Chain(f);
    sets_[cur] = sets_[f];
    for (std::size_t i = 0; i < c->num_steps(); ++i) {
      const Lit l = c->step(i).pivot;
      Proof* q = binary_[c->step(i).proof];
      ++q->refcount;
      cur->add_to_chain(l, q);
      sets_[cur].insert(sets_[q]);
      remove_pivot_from_lit_set(cur, l);
      if (i + 1 < c->num_steps()) {
        auto* next = new Chain(cur); // takes over cur's creation reference
        sets_[next] = sets_[cur];
        cur = next;
      }
    }
    // Only the outermost chain is recorded: each inner one gave its creation reference to the
    // chain around it, and recording it too would release it twice.
    temporaries_.push_back(cur);
    binary_[p] = cur;
  }
  Proof* b = binary_[root];
  ++b->refcount;
  return b;
}

// Walks the three sets in step, which needs them to iterate in one common order. False is also
// possible when both premises share a literal: with l = 8, neg {2,4,9}, pos {2,6,8} and res
// {2,4,6}, the 2 advances only neg, pos stays at 2, and 6 finds no match. Stitch then computes the
// set from the premises.
bool IeLocalProofBuilder::lit_set_contained(Proof* res, Proof* neg, Lit l, Proof* pos) {
  const proof::ProofLitSet& r = sets_[res];
  const proof::ProofLitSet& n = sets_[neg];
  const proof::ProofLitSet& p = sets_[pos];
  auto ni = n.begin(), ne = n.end(), pi = p.begin(), pe = p.end();
  for (Lit x : r) {
    if (ni != ne && *ni == (l ^ 1)) ++ni;
    if (pi != pe && *pi == l) ++pi;
    if (ni == ne && pi == pe) return false;
    if (ni != ne && *ni == x)
      ++ni;
    else if (pi != pe && *pi == x)
      ++pi;
    else
      return false;
  }
  return true;
}

// Resolves neg, which should hold l ^ 1, with pos, which should hold l. Raised premises may prove
// smaller clauses than the ones they replace; a side that has lost its pivot literal already
// proves a subset of the resolvent and is returned without a new node.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::stitch(Proof* neg, Lit l, Proof* pos,
                                                        Proof* replaced) {
  if (!has_lit(neg, l ^ 1)) return neg;
  if (!has_lit(pos, l)) return pos;
  charge();
  ++neg->refcount;
  ++pos->refcount;
  Chain* res = new_res(neg);
  res->add_to_chain(l, pos);
  // The new node stands in for replaced, so that node's literal set is tried first.
  if (replaced != nullptr) {
    sets_[res].insert(sets_[replaced]);
    if (lit_set_contained(res, neg, l, pos)) return res;
    sets_[res].clear();
  }
  proof::ProofLitSet& s = sets_[res];
  s.insert(sets_[neg]);
  s.insert(sets_[pos]);
  s.erase(l);
  s.erase(l ^ 1);
  return res;
}

// The same three arguments give the same node, so raised_ recognises it when it turns up again and
// shared parts of the proof are not raised once per use.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::shared_stitch(Proof* neg, Lit l, Proof* pos) {
  const StitchKey key{neg, l, pos};
  auto it = stitched_.find(key);
  if (it != stitched_.end()) return it->second;
  Proof* res = stitch(neg, l, pos);
  stitched_.emplace(key, res);
  return res;
}

IeLocalProofBuilder::Frame IeLocalProofBuilder::plan_into(Proof* x, Chain* inner, Lit px,
                                                          Proof* other, bool into_neg) {
  // Raising into the negative side resolves each inner premise that holds
  // the negative pivot literal with the positive side; raising into the
  // positive side resolves the negative side with each inner premise that
  // holds the positive literal.
  Proof* u = get_first(inner);
  Proof* o = get_second(inner);
  const Lit t = get_pivot(inner);
  const Lit held = into_neg ? px ^ 1 : px;
  auto st = [&](Proof* q) {
    return into_neg ? shared_stitch(q, px, other) : shared_stitch(other, px, q);
  };
  const bool hu = has_lit(u, held), ho = has_lit(o, held);
  if (hu && ho) {
    // The outer resolution is copied into both premises and t is resolved last: (u t o) px other
    // becomes (u px other) t (o px other).
    if (!has_lit(other, t ^ 1) && !has_lit(other, t)) {
      Proof* s1 = st(u);
      Proof* s2 = st(o);
      return {x, 3, s1, s2, t, nullptr, nullptr, nullptr, 0};
    }
    // Here other already holds a literal of t, so x's clause keeps it and one premise is enough.
    // If other holds t ^ 1, u resolved with other leaves only literals of x's clause, the t ^ 1 of
    // u included.
    return {x, 1, st(has_lit(other, t ^ 1) ? u : o), nullptr, 0, nullptr, nullptr, nullptr, 0};
  }
  Proof* w = hu ? u : o;
  Proof* v = hu ? o : u;
  // Orients the inner pivot so that w holds t2 ^ 1 and v holds t2, the order stitch expects. If w
  // is o, which holds t, then t2 is t ^ 1.
  const Lit t2 = hu ? t : t ^ 1;
  if (has_lit(other, t2 ^ 1)) return {x, 1, st(w), nullptr, 0, nullptr, nullptr, nullptr, 0};
  // v alone proves a subset of x's clause, and it is local already.
  if (has_lit(other, t2)) return {x, 0, nullptr, nullptr, 0, nullptr, v, nullptr, 0};
  return {x, 2, st(w), nullptr, t2, v, nullptr, nullptr, 0};
}

// Decides one raising step for x without carrying it out. Plan 0 gives a finished node, 1 raises
// in1 and takes it, 2 raises in1 and resolves it with v on t, and 3 raises both inputs and
// resolves them on t.
IeLocalProofBuilder::Frame IeLocalProofBuilder::plan_raise(Proof* x) {
  Chain* c = as_chain(x);
  // A known result of -1 plan marks "not a chain": no raised form is set.
  if (c == nullptr || c->num_steps() == 0)
    return {x, -1, nullptr, nullptr, 0, nullptr, x, nullptr, 0};
  Proof* f0 = get_first(c);
  const Lit d = get_pivot(c);
  Proof* g0 = get_second(c);
  const Lit px = d & ~1;
  // The second premise of a step holds the pivot as written and the first its negation. With pivot
  // 7, g0 holds 7 and is the negative side, and px is 6.
  Proof* n = dpll::sign(d) ? g0 : f0;
  Proof* p = dpll::sign(d) ? f0 : g0;
  Chain* cn = as_chain(n);
  Chain* cp = as_chain(p);
  // Nothing to raise past: x stays, written with its negative side first
  // (the interpolator reads a mixed step's pivot as the positive literal).
  auto as_is = [&]() -> Frame {
    if (f0 == n) return {x, 0, nullptr, nullptr, 0, nullptr, x, nullptr, 0};
    charge();
    ++n->refcount;
    ++p->refcount;
    Chain* r = new_res(n);
    r->add_to_chain(px, p);
    sets_[r] = sets_[x];
    return {x, 0, nullptr, nullptr, 0, nullptr, r, nullptr, 0};
  };
  if (cn == nullptr && cp == nullptr) return as_is();
  if (cn != nullptr && cn->num_steps() == 1 && !must_raise(get_pivot(cn)))
    return plan_into(x, cn, px, p, true);
  // A positive side that is itself a resolution on a mixed atom is kept:
  // raising into it would leave that resolution below the new ones.
  if (cp == nullptr || cp->num_steps() != 1 || must_raise(get_pivot(cp))) return as_is();
  return plan_into(x, cp, px, n, false);
}

// Runs the plans on an explicit stack, so deep proofs do not exhaust the call stack. A finished
// frame leaves its node in result, and the frame below stores it as r1 or r2 according to done.
IeLocalProofBuilder::Proof* IeLocalProofBuilder::do_raise(Proof* x0) {
  auto known = raised_.find(x0);
  if (known != raised_.end()) return known->second;
  std::vector<Frame> frames{plan_raise(x0)};
  Proof* result = nullptr;
  bool have_result = false;
  while (!frames.empty()) {
    if (have_result) {
      Frame& f = frames.back();
      (f.done == 0 ? f.r1 : f.r2) = result;
      ++f.done;
      have_result = false;
    }
    // Taken afresh on every round, because push_back may move the frames.
    Frame& f = frames.back();
    const int needed = f.plan == 3 ? 2 : (f.plan == 1 || f.plan == 2) ? 1 : 0;
    if (f.done < needed) {
      // A resolution met again (a premise shared by two raises in the same
      // context) keeps the raised form it got the first time.
      Proof* in = f.done == 0 ? f.in1 : f.in2;
      auto seen = raised_.find(in);
      if (seen != raised_.end()) {
        result = seen->second;
        have_result = true;
        continue;
      }
      frames.push_back(plan_raise(in));
      continue;
    }
    Proof* r;
    switch (f.plan) {
    case 2:
      r = stitch(f.r1, f.t, f.v, f.x);
      break;
    case 3:
      r = stitch(f.r1, f.t, f.r2, f.x);
      break;
    default:
      r = f.r1;
    }
    if (f.plan != -1) set_raised(f.x, r);
    frames.pop_back();
    result = r;
    have_result = true;
  }
  return result;
}

// Works premises first, so when a mixed resolution is raised, those above it already have their
// raised forms. raised_ and binary_ live on between calls, which lets a later subproof reuse the
// work done on the inner ones.
void IeLocalProofBuilder::do_make_ie_local(Proof* p) {
  Proof* b = make_binary(p);
  // Released on every way out, an error of the raising included.
  ScopeExit drop_binary([&] { proof::release(b); });
  std::vector<Proof*> stack{b};
  while (!stack.empty()) {
    Proof* x = stack.back();
    if (raised_.count(x) != 0) {
      stack.pop_back();
      continue;
    }
    Chain* c = as_chain(x);
    if (c == nullptr || c->num_steps() == 0) {
      raised_[x] = x;
      stack.pop_back();
      continue;
    }
    Proof* f = get_first(c);
    Proof* g = get_second(c);
    bool pushed = false;
    for (Proof* q : {f, g})
      if (raised_.count(q) == 0) {
        stack.push_back(q);
        pushed = true;
      }
    if (pushed) continue;
    stack.pop_back();
    Proof* f2 = get_raised(f);
    Proof* g2 = get_raised(g);
    const Lit l = get_pivot(c);
    Proof* o;
    if (must_raise(l)) {
      o = stitch(f2, l, g2, x);
      // If stitch returned one of the premises, that node is already in raised form and needs no
      // further step.
      if (o != f2 && o != g2) o = do_raise(o);
    } else if (f2 == f && g2 == g) {
      o = x;
    } else {
      o = stitch(f2, l, g2, x);
    }
    set_raised(x, o);
  }
  // rebuild finds this entry and stops at p instead of descending into the old subproof.
  replacement_[p] = get_raised(b);
}

// Fills in only missing sets and does not look below a node that has one. Each step adds the
// premise's literals and then drops both signs of the pivot.
void IeLocalProofBuilder::build_lit_set(Proof* root) {
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (p != nullptr && sets_.count(p) != 0) {
      stack.pop_back();
      continue;
    }
    if (const dpll::Clause* cl = p == nullptr ? nullptr : leaf_clause(p)) {
      update_lit_set(p, *cl);
      stack.pop_back();
      continue;
    }
    Chain* c = as_chain(p);
    if (c == nullptr) throw error("unrecognized proof step");
    const bool pushed = proof::push_pending_premises(
        c, stack, [&](Proof* q) { return q != nullptr && sets_.count(q) != 0; });
    if (pushed) continue;
    stack.pop_back();
    proof::ProofLitSet s = sets_[c->first()];
    for (std::size_t i = 0; i < c->num_steps(); ++i) {
      s.insert(sets_[c->step(i).proof]);
      s.erase(c->step(i).pivot);
      s.erase(c->step(i).pivot ^ 1);
    }
    sets_[p] = s;
  }
}

// Copies the chains above the rewritten subproofs, and keeps a chain whose premises are all
// unchanged. It makes at most one node per chain and one more per step, so it does not call
// charge.
void IeLocalProofBuilder::rebuild(Proof* root) {
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (p != nullptr && replacement_.count(p) != 0) {
      stack.pop_back();
      continue;
    }
    if (p != nullptr && leaf_clause(p) != nullptr) {
      replacement_[p] = p;
      stack.pop_back();
      continue;
    }
    Chain* c = as_chain(p);
    if (c == nullptr) throw error("unrecognized proof rule");
    const bool pushed = proof::push_pending_premises(
        c, stack, [&](Proof* q) { return q != nullptr && replacement_.count(q) != 0; });
    if (pushed) continue;
    stack.pop_back();
    Proof* m0 = replacement_[c->first()];
    bool changed = m0 != c->first();
    bool any_set = sets_.count(m0) != 0;
    std::vector<Proof*> m(c->num_steps());
    for (std::size_t i = 0; i < c->num_steps(); ++i) {
      m[i] = replacement_[c->step(i).proof];
      changed = changed || m[i] != c->step(i).proof;
      any_set = any_set || sets_.count(m[i]) != 0;
    }
    if (!changed) {
      replacement_[p] = p;
      continue;
    }
    // Replaced premises may prove smaller clauses, so each pivot has to be looked up before its
    // step is copied.
    const bool checks = any_set;
    if (checks) {
      build_lit_set(m0);
      for (Proof* q : m)
        build_lit_set(q);
    }
    ++m0->refcount;
    Chain* cur = new_res(m0);
    if (checks) sets_[cur] = sets_[m0];
    for (std::size_t i = 0; i < c->num_steps(); ++i) {
      const Lit l = c->step(i).pivot;
      if (!checks) {
        ++m[i]->refcount;
        cur->add_to_chain(l, m[i]);
      } else if (has_lit(cur, l ^ 1) && has_lit(m[i], l)) {
        ++m[i]->refcount;
        cur->add_to_chain(l, m[i]);
        update_lit_set(m[i], cur);
        remove_pivot_from_lit_set(cur, l);
      } else if (has_lit(cur, l ^ 1)) {
        // m[i] has lost its pivot literal and alone proves enough, so the chain starts again from
        // it. With cur {5,7}, pivot 4 and m[i] {2}, cur becomes {2}; a following step on 6 is then
        // skipped, as cur has no 7. The abandoned chain stays in temporaries_ until reset.
        ++m[i]->refcount;
        cur = new_res(m[i]);
        sets_[cur] = sets_[m[i]];
      }
    }
    // A chain left without steps is replaced by its premise, so a rewritten root can come out as a
    // leaf.
    replacement_[p] = cur->num_steps() == 0 ? cur->first() : cur;
  }
}

void IeLocalProofBuilder::log_proof(Proof* p, int indent) {
  std::ostream& os = std::cout;
  DpllSolver* engine = classifier_->engine;
  hsh::HashMap<Proof*, int> numbers;
  int counter = 1;
  auto lit_text = [&](Lit l) {
    const Term_* t = engine->var_term(dpll::var(l));
    if (dpll::sign(l)) os << "!";
    if (t != nullptr)
      os << outshallowterm(*engine->term_manager(), t);
    else
      os << "<" << (dpll::sign(l) ? "~" : "") << dpll::var(l) << ">";
  };
  struct Item {
    Proof* node;
    int indent;
    int kind; // 0 node, 1 closing parenthesis, 2 pivot
    Lit pivot;
  };
  std::vector<Item> work{{p, indent, 0, 0}};
  while (!work.empty()) {
    const Item it = work.back();
    work.pop_back();
    if (it.kind == 1) {
      os << ")" << std::flush;
      continue;
    }
    if (it.kind == 2) {
      const Term_* t = engine->var_term(dpll::var(it.pivot));
      if (t != nullptr)
        os << " [" << outshallowterm(*engine->term_manager(), t) << "]\n";
      else
        os << " [<" << (dpll::sign(it.pivot) ? "~" : "") << dpll::var(it.pivot) << ">]\n";
      continue;
    }
    os << std::string(static_cast<std::size_t>(it.indent), ' ');
    auto num = numbers.find(it.node);
    // A shared node is written out once; later uses print only its number.
    if (num != numbers.end()) {
      os << "#" << num->second;
      continue;
    }
    numbers[it.node] = ++counter;
    os << "@" << counter;
    // Items print in the reverse of the order they are pushed, so the closing parenthesis goes in
    // before the node's contents. For the same reason the steps are pushed last to first, each
    // proof before its pivot, to print the pivot ahead of the proof.
    work.push_back({nullptr, 0, 1, 0});
    if (auto* h = dynamic_cast<ClauseHyp*>(it.node)) {
      os << "(HYP: ";
      for (std::uint32_t i = 0; i < h->clause->size(); ++i) {
        lit_text((*h->clause)[i]);
        os << " ";
      }
    } else if (auto* tl = dynamic_cast<TheoryLemma*>(it.node)) {
      os << "(TLEMMA: ";
      for (std::uint32_t i = 0; i < tl->clause->size(); ++i) {
        lit_text((*tl->clause)[i]);
        os << " ";
      }
    } else if (Chain* c = as_chain(it.node)) {
      os << "(RES:\n";
      for (std::size_t i = c->num_steps(); i-- > 0;) {
        work.push_back({c->step(i).proof, it.indent + 1, 0, 0});
        work.push_back({nullptr, 0, 2, c->step(i).pivot});
      }
      work.push_back({c->first(), it.indent + 1, 0, 0});
    } else {
      os << "(PROOF: " << static_cast<const void*>(it.node);
    }
  }
  os << std::endl;
}

} // namespace qrx::itp
