// Interpolation over resolution proofs: colours, projections of leaves,
// the resolution rule, theory lemmas, and the iterative walk.
#include "qrx/itp/Interpolator.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>
#include <iostream>

namespace qrx::itp {

using dpll::Lit;
using dpll::proof::AssumptionHyp;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

// Builds an interpolant by giving each proof node a partial interpolant after its premises have
// theirs, and returns the root's. get_interpolant drives this with an explicit stack and sends a
// node to leaf_interpolant, chain_interpolant, lemma_interpolant or, when a chain's first pivot is
// mixed, get_ie_local_interpolant. All of these read the atom classifier's current A groups, so
// the groups must be set before the call and stay put during it. cache_ holds the partial
// interpolants of a single call, while the optional LemmaItpCache outlives calls and lets
// replay_walk repeat a recorded order without searching the proof.
Interpolator::Interpolator(DpllSolver* solver, TheoryItpSource* tm, AtomClassifier* classifier,
                           LemmaItpCache* lemma_cache)
    : solver_(solver), theory_manager_(tm), classifier_(classifier), lemma_cache_(lemma_cache) {}

Interpolator::~Interpolator() {
  for (dpll::proof::TheoryProof* p : split_proofs_)
    proof::release(p);
}

// Null stands both for a node not reached yet and for one stored with a null term, so the walk
// cannot tell the two apart.
const Term_* Interpolator::find_in_cache(proof::Proof* p) const {
  auto it = cache_.find(p);
  return it == cache_.end() ? nullptr : it->second;
}

// Depends on algorithm_, which get_interpolant sets before its walk; a call from outside gets the
// colours of the last algorithm used, or McMillan's before the first call. An unknown algorithm
// gives COLOR_NONE, which chain_interpolant answers by throwing.
Interpolator::Color Interpolator::color(int v) const {
  switch (algorithm_) {
  case MCMILLAN:
    return color_mcmillan(v);
  case SYMMETRIC:
    return color_symmetric(v);
  case MCMILLAN_PRIME:
    return color_mcmillan_prime(v);
  default:
    return COLOR_NONE;
  }
}

// Both flags are true for an atom held by groups on each side. A backtrack point's atom keeps what
// the groups say, even when that is neither side, because the colour methods handle it by
// themselves.
Interpolator::Sides Interpolator::sides(int v) const {
  Sides s{classifier_->is_of_A(v), classifier_->is_of_B(v)};
  if (s.a || s.b || classifier_->is_btpoint_atom(v)) return s;
  // An atom a theory made that no group holds (such as the value the
  // arithmetic gives a product of two constants, which a non-linear lemma
  // then uses) lies on the side its symbols give it, as the theory
  // interpolants of the lemmas over it take it: a resolution on it must
  // colour it alike, or a lemma whose interpolant took it for B would be
  // joined as if it were A.
  const TheoryAtomClassifier::AtomSide side = TheoryAtomClassifier::atom_side(classifier_, v);
  // Any other side, such as SIDE_NONE or SIDE_MIXED, leaves both flags false: color_mcmillan then
  // answers COLOR_A, the other two systems COLOR_B.
  s.a = side == TheoryAtomClassifier::SIDE_A;
  s.b = side == TheoryAtomClassifier::SIDE_B;
  return s;
}

// An atom without a term is not mixed, so its resolution goes through chain_interpolant like an
// ordinary one.
bool Interpolator::is_mixed_pivot(int v) const {
  if (classifier_->has_atom(v) || classifier_->is_btpoint_atom(v)) return false;
  const Term_* t = classifier_->atom_term(v);
  return t != nullptr && classifier_->term_is_mixed(t);
}

// A shared atom counts as B. With A = {a or s, not a} and B = {not s}, the A leaves project to s
// and false, and their resolution on a joins them by or into s. The B leaf gives not false, which
// is true, and the pivot s joins by and: s and true, so s.
Interpolator::Color Interpolator::color_mcmillan(int v) const {
  return sides(v).b ? COLOR_B : COLOR_A;
}

// The one system that answers COLOR_AB, for shared atoms. Projections to COLOR_A or COLOR_B leave
// such literals out, and chain_interpolant brings the atom in at the resolution instead.
Interpolator::Color Interpolator::color_symmetric(int v) const {
  const Sides s = sides(v);
  if (s.a) return s.b ? COLOR_AB : COLOR_A;
  return classifier_->is_btpoint_atom(v) ? COLOR_A : COLOR_B;
}

// A shared atom counts as A, the reverse of color_mcmillan. For A = {s} and B = {not s} the A leaf
// gives false, the B leaf gives not (not s), and the pivot joins them by or into s.
Interpolator::Color Interpolator::color_mcmillan_prime(int v) const {
  return sides(v).a || classifier_->is_btpoint_atom(v) ? COLOR_A : COLOR_B;
}

// Least upper bound in the order that leq defines, with COLOR_NONE at the bottom and COLOR_AB at
// the top. On the enum's values it equals bitwise or: COLOR_A (1) and COLOR_B (2) give COLOR_AB
// (3).
Interpolator::Color Interpolator::join(Color c1, Color c2) const {
  if (c1 == c2) return c1;
  if (c1 == COLOR_NONE || c2 == COLOR_AB) return c2;
  if (c2 == COLOR_NONE) return c1;
  return COLOR_AB;
}

// Greatest lower bound, the counterpart of join, equal to bitwise and on the enum's values:
// COLOR_A (1) and COLOR_B (2) share nothing and give COLOR_NONE (0).
Interpolator::Color Interpolator::meet(Color c1, Color c2) const {
  if (c1 == c2 || c1 == COLOR_NONE || c2 == COLOR_AB) return c1;
  if (c1 == COLOR_AB) return c2;
  return COLOR_NONE;
}

const Term_* Interpolator::lit_term(Lit l) const {
  const Term_* t = solver_->var_term(dpll::var(l));
  if (t == nullptr) return nullptr;
  return dpll::sign(l) ? solver_->term_manager()->make_not(t) : t;
}

// Disjunction of the leaf's literals whose colour is at most c. When none qualifies the result is
// false, the empty disjunction, so a clause of A with purely local atoms contributes false and one
// of B, after the negation in leaf_interpolant, true.
const Term_* Interpolator::get_projection(ClauseHyp* leaf, Color c) {
  TermManager* tm = solver_->term_manager();
  const dpll::Clause& cl = *leaf->clause;
  const Term_* acc = nullptr;
  for (std::uint32_t i = 0; i < cl.size(); ++i) {
    const int v = dpll::var(cl[i]);
    // A backtrack point's literal is false under the check's assumptions
    // (the clause holds without it), whichever groups hold the formulas it
    // guards: it is the engine's own and never enters an interpolant.
    if (classifier_->is_btpoint_atom(v) || !leq(color(v), c)) continue;
    // The term is looked up after the filter, so a literal without a term is an error just when it
    // would enter the interpolant.
    const Term_* t = lit_term(cl[i]);
    if (t == nullptr) throw error("Invalid proxy for global atom");
    acc = acc == nullptr ? t : tm->make_or(acc, t);
  }
  return acc != nullptr ? acc : tm->get_false_term();
}

// A is asked before B, so a clause that both sides hold is treated as A's. A hypothesis of neither
// side is accepted only as an assumption, which is then placed by the colour of its first
// literal's atom.
const Term_* Interpolator::leaf_interpolant(ClauseHyp* leaf) {
  TermManager* tm = solver_->term_manager();
  if (classifier_->is_of_A(leaf->clause)) return get_projection(leaf, COLOR_B);
  if (classifier_->is_of_B(leaf->clause)) return tm->make_not(get_projection(leaf, COLOR_A));
  if (dynamic_cast<AssumptionHyp*>(leaf) == nullptr)
    throw error("Hypothesis belongs neither to A nor to B");
  const int v = dpll::var((*leaf->clause)[0]);
  // False is the unit of the or with which chain_interpolant joins resolutions on backtrack
  // points, so the assumption leaves the other premise's interpolant as it is.
  if (classifier_->is_btpoint_atom(v)) return tm->get_false_term();
  switch (color(v)) {
  case COLOR_NONE:
    throw error("Unclassified assumption literal");
  case COLOR_A:
    return get_projection(leaf, COLOR_B);
  case COLOR_B:
    return tm->make_not(get_projection(leaf, COLOR_A));
  // Reached under the symmetric system alone, since the other two never answer COLOR_AB.
  default:
    throw error("Assumption literal shared by A and B");
  }
}

const Term_* Interpolator::join_terms(bool disjunction, const Term_* left, const Term_* right) {
  TermManager* tm = solver_->term_manager();
  const Term_* unit = disjunction ? tm->get_false_term() : tm->get_true_term();
  // The record is used only when exactly one term is the unit. With two units or none, one term
  // and its side would not determine the join, so the maker is called directly.
  if (lemma_cache_ == nullptr || (left == unit) == (right == unit))
    return disjunction ? tm->make_or(left, right) : tm->make_and(left, right);
  // The other term, tagged with the join and its side.
  static_assert(alignof(Term_) >= 4);
  const bool on_left = right == unit;
  const Term_* other = on_left ? left : right;
  // Alignment of at least 4 leaves the two low address bits free. An or with the unit on the right
  // sets both (address + 3), an and with the unit on the left sets neither, so the four cases of
  // one term have separate keys.
  const std::uint64_t key =
      reinterpret_cast<std::uintptr_t>(other) | (disjunction ? 2u : 0u) | (on_left ? 1u : 0u);
  // The recorded answers hold for one state of the term makers, so they must be dropped before the
  // lookup; afterwards a stale term could already have been returned.
  if (tm->maker_state_changed(&lemma_cache_->unit_state_)) lemma_cache_->unit_joins_.clear();
  auto it = lemma_cache_->unit_joins_.find(key);
  if (it != lemma_cache_->unit_joins_.end()) return it->second;
  const Term_* r = disjunction ? tm->make_or(left, right) : tm->make_and(left, right);
  lemma_cache_->unit_joins_.insert({key, r});
  return r;
}

// Folds the steps from left to right, the running interpolant standing for the clause resolved so
// far. premises must hold num_steps() + 1 terms: premises[0] belongs to first() and premises[i +
// 1] to step i.
const Term_* Interpolator::chain_interpolant(BooleanResolutionChain* chain,
                                             const Term_* const* premises) {
  TermManager* tm = solver_->term_manager();
  const Term_* itp = premises[0];
  for (std::size_t i = 0; i < chain->num_steps(); ++i) {
    const Lit pivot = chain->step(i).pivot;
    const int v = dpll::var(pivot);
    const Term_* ip = premises[i + 1];
    // Tested before the colour, because a backtrack point's atom may also be held by B and
    // color_mcmillan would then join by and; here it is an or under all three systems.
    if (classifier_->is_btpoint_atom(v)) {
      itp = join_terms(true, itp, ip);
      continue;
    }
    switch (color(v)) {
    case COLOR_NONE:
      throw error("Unclassified pivot variable");
    case COLOR_A:
      itp = join_terms(true, itp, ip);
      break;
    case COLOR_B:
      itp = join_terms(false, itp, ip);
      break;
    case COLOR_AB: {
      // The running clause holds the complement of the pivot and the step's premise holds the
      // pivot itself. So t, the complement's term, guards itp, and its negation guards ip;
      // swapping the two would pair each interpolant with the wrong literal.
      const Term_* t = lit_term(pivot ^ 1);
      const Term_* left = tm->make_or(t, itp);
      const Term_* nt = tm->make_not(t);
      const Term_* right = tm->make_or(nt, ip);
      itp = tm->make_and(left, right);
      break;
    }
    }
  }
  return itp;
}

// Appends one side per literal in clause order, so two results compare equal exactly when the
// literals match position by position. After a false answer the vector holds only the literals
// before the mixed one, and lemma_interpolant does not use it.
bool Interpolator::lemma_sides(const dpll::Clause& c, std::vector<std::uint8_t>& sides) const {
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    const int v = dpll::var(c[i]);
    const TheoryAtomClassifier::AtomSide s = classifier_->is_btpoint_atom(v)
                                                 ? TheoryAtomClassifier::SIDE_NONE
                                                 : TheoryAtomClassifier::atom_side(classifier_, v);
    if (s == TheoryAtomClassifier::SIDE_MIXED) return false;
    sides.push_back(s);
  }
  return true;
}

const Term_* Interpolator::summed_interpolant(TheoryLemma* lemma) {
  // Must be read before the subscript below, which creates the entry. An entry whose lemma is null
  // is kept as well, so the theory is asked for the sum once and not at each query.
  const bool fresh = lemma_cache_->summed_.find(lemma) == lemma_cache_->summed_.end();
  LemmaItpCache::Summed& s = lemma_cache_->summed_[lemma];
  if (fresh) {
    s.lemma = theory_manager_->summed_lemma(lemma->proof);
    if (s.lemma == nullptr) return nullptr;
    // Each hypothesis's atom is one of the lemma's: the theory classifier
    // would colour any other by its symbols, which the sum does not follow.
    const dpll::Clause& c = *lemma->clause;
    std::vector<int> clause_vars;
    clause_vars.reserve(c.size());
    for (std::uint32_t i = 0; i < c.size(); ++i)
      clause_vars.push_back(dpll::var(c[i]));
    std::sort(clause_vars.begin(), clause_vars.end());
    // vars gets one engine atom per atom of the sum, in the same order; on_a is filled by the same
    // index and handed to the sum.
    for (const Term_* a : s.lemma->atoms()) {
      const int v = classifier_->term_atom(a);
      if (v == -1 || !std::binary_search(clause_vars.begin(), clause_vars.end(), v)) {
        s.lemma.reset();
        return nullptr;
      }
      s.vars.push_back(v);
    }
  }
  if (s.lemma == nullptr) return nullptr;
  // The count starts at the largest 64-bit value, which forces the scan at the first query; later
  // the scan is repeated only after the classifier's count has moved.
  if (s.btpoint_changes != classifier_->btpoint_changes()) {
    s.btpoint_changes = classifier_->btpoint_changes();
    s.btpoint = std::any_of(s.vars.begin(), s.vars.end(),
                            [&](int v) { return classifier_->is_btpoint_atom(v); });
  }
  if (s.btpoint) return nullptr;
  // The sides the theory classifier would give the atoms: a shared atom
  // counts as B's, as the theory's interpolator counts it.
  s.on_a.resize(s.vars.size());
  for (std::size_t i = 0; i < s.vars.size(); ++i) {
    const int v = s.vars[i];
    const TheoryAtomClassifier::AtomSide side = TheoryAtomClassifier::atom_side(classifier_, v);
    // A query where some atom is on neither side falls back to the theory's own interpolation. The
    // sum stays in the cache, since another choice of A groups may place all its atoms.
    if (side != TheoryAtomClassifier::SIDE_A && side != TheoryAtomClassifier::SIDE_B)
      return nullptr;
    s.on_a[i] = side == TheoryAtomClassifier::SIDE_A ? 1 : 0;
  }
  // What the theory classifier's making leaves in the atom classifier.
  const int t = classifier_->term_atom(solver_->term_manager()->get_true_term());
  if (t != -1) {
    classifier_->add_temporary_A_atom(t);
    classifier_->add_temporary_B_atom(t);
  }
  return s.lemma->interpolant(s.on_a);
}

// Tries the cheapest source first: the weighted sum, then an entry with the same sides, then the
// theory itself. Only the last builds a theory classifier, so the two shortcuts must repeat its
// effect on the atom classifier's temporary atoms.
const Term_* Interpolator::lemma_interpolant(TheoryLemma* lemma) {
  if (lemma_cache_ != nullptr) {
    if (const Term_* i = summed_interpolant(lemma)) return i;
  }
  // The theory classifier that add_clause builds is a function of the
  // sides of the lemma's atoms when none is mixed.
  std::vector<LemmaItpCache::Entry>* entries = nullptr;
  std::vector<std::uint8_t> sides;
  if (lemma_cache_ != nullptr && theory_manager_->interpolant_follows_colouring(lemma->proof) &&
      lemma_sides(*lemma->clause, sides)) {
    entries = &lemma_cache_->entries_[lemma];
    for (const LemmaItpCache::Entry& e : *entries) {
      if (e.sides != sides) continue;
      // Later nodes are coloured through the same classifier, so skipping these additions could
      // change their colours compared with a query that ran the theory.
      for (const auto& [atom, a_side] : e.temporaries)
        a_side ? classifier_->add_temporary_A_atom(atom) : classifier_->add_temporary_B_atom(atom);
      return e.interpolant;
    }
  }
  std::vector<std::pair<int, bool>> temporaries;
  if (entries != nullptr) classifier_->log_temporary_atoms(&temporaries);
  // The log points at the local vector above. Declared after it, this guard detaches the log
  // before the vector is destroyed, also when the theory throws.
  ScopeExit stop_log([&] { classifier_->log_temporary_atoms(nullptr); });
  TheoryAtomClassifier tc(classifier_);
  tc.add_clause(*lemma->clause, false);
  const Term_* i = theory_manager_->get_theory_interpolant(&tc, lemma->proof);
  if (entries != nullptr) entries->push_back({std::move(sides), i, std::move(temporaries)});
  return i;
}

const Term_* Interpolator::get_interpolant(proof::Proof* root, Algorithm algorithm) {
  algorithm_ = algorithm;
  if (lemma_cache_ != nullptr && lemma_cache_->walk_root_ == root) {
    if (const Term_* r = replay_walk()) return r;
    // A node without an interpolant: the walk below as it goes, from the
    // classifier's state at the start.
    classifier_->clear_temporary_atoms();
  }
  // Taken before the walk: a root already recorded, whose replay has just failed, is not recorded
  // again.
  const bool record = lemma_cache_ != nullptr && lemma_cache_->walk_root_ != root;
  std::vector<std::pair<proof::Proof*, LemmaItpCache::WalkKind>> order;
  bool complete = true;
  // A null term spoils the order for replay, because a chain that reads it would have no premise
  // value, so such a walk is not recorded.
  auto store = [&](proof::Proof* n, LemmaItpCache::WalkKind kind, const Term_* t) {
    store_in_cache(n, t);
    if (record) order.emplace_back(n, kind);
    if (t == nullptr) complete = false;
  };
  std::vector<const Term_*> premises;
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    // A shared premise can be pushed by several chains before it is computed; the later copies are
    // dropped here.
    if (find_in_cache(n) != nullptr) {
      stack.pop_back();
    } else if (auto* leaf = dynamic_cast<ClauseHyp*>(n)) {
      stack.pop_back();
      store(n, LemmaItpCache::WALK_LEAF, leaf_interpolant(leaf));
    } else if (auto* chain = dynamic_cast<BooleanResolutionChain*>(n);
               chain != nullptr && chain->num_steps() > 0 &&
               is_mixed_pivot(dpll::var(chain->step(0).pivot))) {
      // A subproof gathered around resolutions on mixed atoms.
      stack.pop_back();
      store(n, LemmaItpCache::WALK_LOCAL, get_ie_local_interpolant(chain));
    } else if (chain != nullptr) {
      // The chain stays on the stack while premises are pending and is met again once they are
      // done, so the lookups below find their terms.
      const bool pushed = proof::push_pending_premises(
          chain, stack, [&](proof::Proof* p) { return find_in_cache(p) != nullptr; });
      if (!pushed) {
        stack.pop_back();
        premises.assign(1, find_in_cache(chain->first()));
        for (std::size_t i = 0; i < chain->num_steps(); ++i)
          premises.push_back(find_in_cache(chain->step(i).proof));
        store(n, LemmaItpCache::WALK_CHAIN, chain_interpolant(chain, premises.data()));
      }
    } else if (auto* lemma = dynamic_cast<TheoryLemma*>(n)) {
      stack.pop_back();
      store(n, LemmaItpCache::WALK_LEMMA, lemma_interpolant(lemma));
    } else {
      throw error("unexpected proof node");
    }
  }
  const Term_* result = find_in_cache(root);
  if (record && complete && !order.empty() && order.back().first == root) record_walk(root, order);
  // The terms belong to this choice of algorithm and A groups; kept, they would answer the next
  // query for a different cut.
  cache_.clear();
  return result;
}

// Replaces node lookups by indices. For leaves P and Q and a chain R over them, walk_ is P, Q, R,
// and R's slice of walk_premises_ starts at 0 and holds 0, 1. A next chain over R and P starts at
// 2 and adds 2, 0.
void Interpolator::record_walk(
    proof::Proof* root,
    const std::vector<std::pair<proof::Proof*, LemmaItpCache::WalkKind>>& order) {
  LemmaItpCache& c = *lemma_cache_;
  hsh::HashMap<const proof::Proof*, std::uint32_t> position;
  c.walk_.clear();
  c.walk_premises_.clear();
  // Every premise of a chain got its interpolant before the chain.
  auto premise = [&](const proof::Proof* p) {
    auto it = position.find(p);
    if (it == position.end()) return false;
    c.walk_premises_.push_back(it->second);
    return true;
  };
  for (const auto& [node, kind] : order) {
    position[node] = static_cast<std::uint32_t>(c.walk_.size());
    const auto at = static_cast<std::uint32_t>(c.walk_premises_.size());
    c.walk_.push_back({node, kind, at});
    if (kind != LemmaItpCache::WALK_CHAIN) continue;
    auto* chain = static_cast<BooleanResolutionChain*>(node);
    bool found = premise(chain->first());
    for (std::size_t i = 0; i < chain->num_steps() && found; ++i)
      found = premise(chain->step(i).proof);
    // A premise outside the order has no index to read at replay, so the whole record is given up
    // and not left half filled.
    if (!found) {
      c.walk_.clear();
      c.walk_premises_.clear();
      return;
    }
  }
  // Set last, so that the root is named only once its steps and premise indices are complete.
  c.walk_root_ = root;
}

// Goes through the steps once, in order. The static casts rely on each kind having been recorded
// from a successful dynamic cast in get_interpolant, and on the proof still being alive.
const Term_* Interpolator::replay_walk() {
  LemmaItpCache& c = *lemma_cache_;
  std::vector<const Term_*>& values = c.walk_values_;
  values.assign(c.walk_.size(), nullptr);
  std::vector<const Term_*> premises;
  for (std::size_t k = 0; k < c.walk_.size(); ++k) {
    const LemmaItpCache::WalkStep& s = c.walk_[k];
    const Term_* t = nullptr;
    switch (s.kind) {
    case LemmaItpCache::WALK_LEAF:
      t = leaf_interpolant(static_cast<ClauseHyp*>(s.node));
      break;
    case LemmaItpCache::WALK_LOCAL:
      t = get_ie_local_interpolant(static_cast<BooleanResolutionChain*>(s.node));
      break;
    case LemmaItpCache::WALK_CHAIN: {
      auto* chain = static_cast<BooleanResolutionChain*>(s.node);
      premises.clear();
      // Runs to num_steps() inclusive because the slice holds first() as well as each step's
      // premise. Their indices are smaller than k, so the values are already filled.
      for (std::size_t i = 0; i <= chain->num_steps(); ++i)
        premises.push_back(values[c.walk_premises_[s.premises + i]]);
      t = chain_interpolant(chain, premises.data());
      break;
    }
    case LemmaItpCache::WALK_LEMMA:
      t = lemma_interpolant(static_cast<TheoryLemma*>(s.node));
      break;
    }
    if (t == nullptr) return nullptr;
    values[k] = t;
  }
  // record_walk is called only with a non-empty order that ends in the root, so the last value is
  // the root's.
  return values.back();
}

// Each lemma yields a pair, the interpolants of the two parts of its split proof, the second null
// when there is no second part. Chains combine the pairs step by step, reading from map how each
// mixed equality was split, so a lemma must be split before any chain that resolves on its
// equality is evaluated.
const Term_* Interpolator::get_ie_local_interpolant(BooleanResolutionChain* root) {
  TermManager* tm = solver_->term_manager();
  struct Release {
    std::vector<dpll::proof::TheoryProof*>& split;
    ~Release() {
      // Runs on every exit, exceptions included, and releases the split proofs in the reverse
      // order of their making.
      for (std::size_t i = split.size(); i-- > 0;)
        proof::release(split[i]);
      split.clear();
    }
  } release_splits{split_proofs_};
  EqItpMap map(tm);
  hsh::HashMap<proof::Proof*, std::pair<const Term_*, const Term_*>> results;
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (results.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    if (auto* ch = dynamic_cast<BooleanResolutionChain*>(n)) {
      bool done = true;
      auto need = [&](proof::Proof* p) {
        if (results.count(p) == 0) {
          stack.push_back(p);
          done = false;
        }
      };
      // The stack takes the last push first, so the last step's premise is handled before the
      // others and first() comes last; map is filled in that order.
      need(ch->first());
      for (std::size_t i = 0; i < ch->num_steps(); ++i) {
        const Lit l = ch->step(i).pivot;
        const Term_* e = solver_->var_term(dpll::var(l));
        // A negative pivot is refused: the step's premise must be the side that holds the equality
        // positively, as the premise that proves it.
        if (e == nullptr || !classifier_->term_is_mixed(e) || dpll::sign(l))
          throw error("can't build ie-local interpolant");
        need(ch->step(i).proof);
      }
      if (!done) continue;
      stack.pop_back();
      const Term_* itp = results[ch->first()].first;
      for (std::size_t i = 0; i < ch->num_steps(); ++i) {
        auto [ip, jp] = results[ch->step(i).proof];
        const Term_* e = solver_->var_term(dpll::var(ch->step(i).pivot));
        auto it = map.entries.find(e);
        if (it != map.entries.end()) {
          // The premise of the recorded equality must be a lemma split in two.
          if (jp == nullptr) throw error("split equality without the two parts of its premise");
          ip = tm->make_or(ip, jp);
          // The mixed equality belongs to neither side, so the interface equality between the
          // recorded terms stands in for it when the join is chosen below.
          e = make_interface_equality(tm, it->second.b_term, it->second.c_term);
        }
        // As in chain_interpolant, B joins by and, and A by or. B is asked first, so an equality
        // pure for both sides is joined by and, like a shared pivot under McMillan's colours.
        if (classifier_->term_is_B_pure(e))
          itp = tm->make_and(itp, ip);
        else if (classifier_->term_is_A_pure(e))
          itp = tm->make_or(itp, ip);
        else
          throw error("cur_eq unknown to the classifier");
      }
      // A chain has no second part. If it is the premise of an equality recorded in map, the step
      // above throws.
      results[n] = {itp, nullptr};
    } else if (auto* lemma = dynamic_cast<TheoryLemma*>(n)) {
      stack.pop_back();
      TheoryAtomClassifier tc(classifier_);
      tc.add_clause(*lemma->clause, true);
      // map outlives this block but tc does not. Declared after tc, the guard clears the pointer
      // before tc is destroyed, also on an exception.
      struct Detach {
        EqItpMap& m;
        ~Detach() { m.set_classifier(nullptr); }
      } detach{map};
      map.set_classifier(&tc);
      auto [p1, p2] = theory_manager_->split_mixed_proof(&tc, lemma->proof, map);
      // Both parts are listed for release before they are interpolated, so a throw from the theory
      // does not leak them.
      if (p1 != nullptr) split_proofs_.push_back(p1);
      if (p2 != nullptr) split_proofs_.push_back(p2);
      const Term_* i1 = theory_manager_->get_theory_interpolant(&tc, p1);
      const Term_* i2 = p2 != nullptr ? theory_manager_->get_theory_interpolant(&tc, p2) : nullptr;
      results[n] = {i1, i2};
    } else {
      throw error("Unexpected proof node in a ie-local subproof");
    }
  }
  return results[root].first;
}

Interpolator::LitSet Interpolator::get_lit_set(const dpll::Clause& c) const {
  LitSet s;
  for (std::uint32_t i = 0; i < c.size(); ++i)
    s.insert(c[i]);
  return s;
}

// Literals of the chain's conclusion, computed from the sets of its premises, which must be filled
// beforehand; the result is returned and not stored in sets.
Interpolator::LitSet Interpolator::get_resolution(BooleanResolutionChain* chain,
                                                  LitSets& sets) const {
  LitSet s = sets[chain->first()];
  for (std::size_t i = 0; i < chain->num_steps(); ++i) {
    const Lit l = chain->step(i).pivot;
    // Removed before the premise is merged and l after it. With pivot 6, first {7, 2} and premise
    // {6, 4}: dropping 7 leaves {2}, merging gives {2, 6, 4}, dropping 6 gives {2, 4}. A 7 in the
    // premise would survive and show up as a bad step.
    s.erase(l ^ 1);
    for (Lit x : sets[chain->step(i).proof])
      s.insert(x);
    s.erase(l);
  }
  return s;
}

const Term_* Interpolator::get_term(const dpll::Clause& c) const {
  TermManager* tm = solver_->term_manager();
  const Term_* acc = tm->get_false_term();
  for (std::uint32_t i = 0; i < c.size(); ++i)
    acc = tm->make_or(acc, lit_term(c[i]));
  return acc;
}

// Conjoins the clauses of the leaves under the chain by side, each leaf once through visited.
// Theory lemmas and hypotheses of neither side are left out, and a side without clauses stays
// true.
std::pair<const Term_*, const Term_*> Interpolator::get_AB(BooleanResolutionChain* chain) const {
  TermManager* tm = solver_->term_manager();
  const Term_* a = tm->get_true_term();
  const Term_* b = a;
  hsh::HashSet<proof::Proof*> visited;
  std::vector<proof::Proof*> stack{chain};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    stack.pop_back();
    if (!visited.insert(p).second) continue;
    if (auto* h = dynamic_cast<ClauseHyp*>(p)) {
      if (classifier_->is_of_A(h->clause))
        a = tm->make_and(a, get_term(*h->clause));
      else if (classifier_->is_of_B(h->clause))
        b = tm->make_and(b, get_term(*h->clause));
    } else if (auto* ch = dynamic_cast<BooleanResolutionChain*>(p)) {
      stack.push_back(ch->first());
      for (std::size_t i = 0; i < ch->num_steps(); ++i)
        stack.push_back(ch->step(i).proof);
    }
  }
  return {a, b};
}

// Sorted because the hash set's own order is not meaningful; this makes two dumps comparable by
// eye.
void Interpolator::dump_lit_set(const LitSet& s) const {
  std::vector<Lit> lits(s.begin(), s.end());
  std::sort(lits.begin(), lits.end());
  for (Lit l : lits)
    std::cout << (dpll::sign(l) ? "~" : "") << dpll::var(l) << " ";
  std::cout << std::endl;
}

} // namespace qrx::itp
