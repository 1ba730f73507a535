// Bit-level interpolation: the private bit-blast of a conflict, McMillan's
// rules over its refutation with width-1 bit-vector terms, and the
// simplification of the top-level conjuncts through an and-inverter graph.
#include "qrx/bv/lazy/BitInterpolator.h"

#include "qrx/bv/WordClausifier.h"
#include "qrx/bv/lazy/ConflictPartition.h"
#include "qrx/bv/lazy/Interpolator.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/simplification/TermAigSimplifier.h"
#include "qrx/terms/TermManager.h"

#include <cstdlib>

namespace qrx::bv::lazy {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;

namespace {

// The width-1 term of an and-inverter graph literal: gates become bvand,
// a complemented gate of two complemented inputs bvor, other complements
// bvnot; the graph's variables are the terms they stand for.
const Term_* bits_of_aig(TermManager& tm, TermAigSimplifier& simplifier, AigManager::Lit root,
                         const Term_* one, const Term_* zero) {
  using Lit = AigManager::Lit;
  AigManager& aig = simplifier.get_aig_manager();
  // done is seeded with both constants and gains a literal only when its term is complete. A
  // literal stays on the stack until the ones it is built from are in done, and the explicit stack
  // keeps a deep graph from exhausting the call stack.
  hsh::HashMap<Lit, const Term_*> done;
  done[aig.aig_true()] = one;
  done[aig.aig_false()] = zero;
  std::vector<Lit> stack{root};
  while (!stack.empty()) {
    const Lit l = stack.back();
    if (done.find(l) != done.end()) {
      stack.pop_back();
      continue;
    }
    if (AigManager::is_complemented(l)) {
      const Lit p = AigManager::aig_not(l);
      auto it = done.find(p);
      if (it == done.end()) {
        stack.push_back(p);
        continue;
      }
      stack.pop_back();
      const Term_* t = it->second;
      const Symbol* s = t->get_symbol();
      // The test looks at the term built for the gate: for ~(~a & ~b) that term is bvand(bvnot a,
      // bvnot b), and taking the child below each bvnot gives bvor(a, b).
      if (tm.is_bv_and(s) && tm.is_bv_not(t->get_child(0)->get_symbol()) &&
          tm.is_bv_not(t->get_child(1)->get_symbol()))
        done[l] = tm.make_bv_or(t->get_child(0)->get_child(0), t->get_child(1)->get_child(0));
      else
        done[l] = tm.make_bv_not(t);
      continue;
    }
    const AigManager::Aig_* n = AigManager::node(l);
    if (!AigManager::is_gate(l)) {
      stack.pop_back();
      // In a node that is not a gate, child0 is no literal but the number that aig_term takes.
      done[l] = simplifier.aig_term(static_cast<int>(n->child0));
      continue;
    }
    const Lit x = n->child0, y = n->child1;
    auto ix = done.find(x), iy = done.find(y);
    if (ix == done.end() || iy == done.end()) {
      // The gate itself is not popped, so it is visited again once both inputs have terms; x is
      // pushed last and therefore finished first.
      if (iy == done.end()) stack.push_back(y);
      if (ix == done.end()) stack.push_back(x);
      continue;
    }
    stack.pop_back();
    const Term_* t = tm.make_bv_and(ix->second, iy->second);
    done[l] = t;
  }
  return done.find(root)->second;
}

} // namespace

// ---------------------------------------------------------------------------
// The private solver's sink

BvLit DpllResSink::new_atom() {
  return solver_->new_var() + 2;
}

void DpllResSink::add_clause() {
  // ok turns false when a clause has lost all its literals. Later clauses are then ignored, and
  // get_interpolant reads the flag after each side to learn whether that side is contradictory by
  // itself.
  if (!ok) return;
  converted_.clear();
  for (BvLit l : clause) {
    if (l == -1) continue;
    if (l == 1) {
      clause.clear();
      converted_.clear();
      return;
    }
    const int v = std::abs(l) - 2;
    // Variables here and the stored clause below are registered with the classifier, which the
    // interpolation later asks for the side of each hypothesis and pivot.
    classifier_->add_atom(v, -1);
    // The solver's literal is twice the variable, plus one when negated: bit literal -7 is
    // variable 5 and becomes 11, while 7 becomes 10.
    converted_.push_back(2 * v + (l < 0 ? 1 : 0));
  }
  clause.clear();
  if (converted_.empty()) {
    ok = false;
    return;
  }
  const dpll::Clause* stored = solver_->add_clause_inplace(converted_, false, true);
  converted_.clear();
  if (stored != nullptr) classifier_->add_clause(stored, -1);
}

// ---------------------------------------------------------------------------
// The conflict at bit level

bool BitInterpolator::log_on() const {
  return logger_ != nullptr && logger_->verbosity >= 4;
}

// A leaf ends the walk of collect_leaves, so nothing below it is visited. The bits of leaves are
// the only ones that bit_map_ can name, and so the only ones an interpolant is built from.
bool BitInterpolator::is_leaf(const Term_* t) const {
  switch (tm_->get_tag(t->get_symbol())) {
  case SymbolTag::UNKNOWN:
  case SymbolTag::ITE:
  case SymbolTag::ARRAY_READ:
  case SymbolTag::ARRAY_WRITE:
    return true;
  default:
    return false;
  }
}

// Lists each leaf once, even when several literals use it. marks_ is indexed by term identifier
// and outlives the call, so exactly the marks set here are taken back at the end, without a sweep
// over the whole table.
void BitInterpolator::collect_leaves(const std::vector<TheoryLit>& lits,
                                     std::vector<const Term_*>& leaves) {
  std::vector<const Term_*> stack;
  std::vector<std::uint64_t> marked;
  auto mark = [&](const Term_* t) {
    const std::uint64_t id = t->get_id();
    if (id >= marks_.size()) marks_.resize(id + 1, false);
    if (marks_[id]) return false;
    marks_[id] = true;
    marked.push_back(id);
    return true;
  };
  for (TheoryLit l : lits) {
    stack.push_back(l.atom());
    while (!stack.empty()) {
      const Term_* t = stack.back();
      stack.pop_back();
      if (!mark(t)) continue;
      if (is_leaf(t)) {
        leaves.push_back(t);
        continue;
      }
      for (std::uint64_t i = 0; i < t->get_arity(); ++i)
        stack.push_back(t->get_child(i));
    }
  }
  for (std::uint64_t id : marked)
    marks_[id] = false;
}

// Encodes the leaves first, then the A literals, then the B literals in a solver of its own, and
// reads the interpolant off the refutation. The order matters: bits made for the leaves are common
// to both sides, whereas the gates above them must be made separately for each.
const Term_* BitInterpolator::get_interpolant(itp::TheoryAtomClassifier* classifier,
                                              const BvProof* proof) {
  Configuration config;
  config.proof_generation = true;
  config.interpolation = true;
  if (proof_simplification_) config.dpll.proof_simplification = true;
  DpllSolver solver(&config.dpll, tm_);
  itp::AtomClassifier groups;
  groups.engine = &solver;
  classifier_ = &groups;
  // groups lives in this call only, so classifier_ must be reset on every way out, thrown errors
  // included.
  ScopeExit forget([&] { classifier_ = nullptr; });

  std::vector<const Term_*> leaves;
  std::vector<TheoryLit> a, b;
  collect_leaves(proof->literals, leaves);
  for (TheoryLit l : proof->literals) {
    const bool in_b = literal_in_b(*classifier, l);
    (in_b ? b : a).push_back(l);
    if (log_on())
      (*logger_)("BV") << loglevel(4) << "TLIT: " << literal_text(l) << (in_b ? " B" : " A")
                       << endlog;
  }

  DpllResSink sink(&solver, &groups);
  // No configuration: division by zero has the hardware semantics.
  WordClausifier blaster(tm_, nullptr);
  if (logger_ != nullptr) solver.set_logger(logger_, "BVITP", "");
  // Leads from a solver variable back to a leaf and a bit position, for make_global. If bit 3 of x
  // is the literal 7, variable 5 maps to (x, 3). The values 1, -1 and 0 are skipped because they
  // stand for no variable.
  bit_map_.clear();
  std::vector<BvLit> bits;
  for (const Term_* leaf : leaves) {
    blaster.bit_blast(leaf, &sink);
    bits.clear();
    blaster.get_bits(leaf, bits);
    for (std::size_t i = 0; i < bits.size(); ++i)
      if (bits[i] != 1 && bits[i] != -1 && bits[i] != 0)
        bit_map_[std::abs(bits[i]) - 2] = {leaf, i};
  }

  const int group_a = groups.new_group_index();
  const int group_b = groups.new_group_index();
  // The first atom A encodes anew: forgetting from it on leaves only the
  // leaves' bits for B to share.
  const Term_* first_new = nullptr;
  auto add_units = [&](const std::vector<TheoryLit>& lits, const char* side) {
    for (TheoryLit l : lits) {
      // This has to be asked before bit_blast, since it tells whether the call below encodes the
      // atom anew.
      const bool known = blaster.has_bits(l.atom());
      BvLit bit = blaster.bit_blast(l.atom(), &sink);
      if (first_new == nullptr && !known) first_new = l.atom();
      if (l.negated()) bit = -bit;
      if (log_on())
        (*logger_)("BV") << loglevel(4) << "TLIT: " << literal_text(l)
                         << " BvLit: " << bvlit_text(bit) << side << endlog;
      sink.clause.assign({bit});
      sink.add_clause();
    }
  };
  groups.current_group = group_a;
  add_units(a, " A");
  // A is contradictory without B, so false is already an interpolant. This happens, for example,
  // when a literal of A blasts to -1: its unit clause loses its only literal and add_clause clears
  // ok.
  if (!sink.ok) return tm_->get_false_term();
  // If B reused a gate encoded for A, the gate's variable would be of B without being a leaf's
  // bit, and make_global would throw on a clause of A that has it.
  if (first_new != nullptr) blaster.retract_upto(first_new);
  groups.current_group = group_b;
  add_units(b, " B");
  // Here B is contradictory without A, and true is enough as the interpolant.
  if (!sink.ok) return tm_->get_true_term();

  if (solver.solve(false))
    throw Interpolator::error("the bit-level encoding of the conflict is satisfiable");
  groups.set_frontier(group_a);
  proof::Proof* refutation = solver.get_unsat_proof();
  if (refutation == nullptr) throw Interpolator::error("no refutation of the bit-level conflict");
  return get_bit_interpolant(refutation);
}

// ---------------------------------------------------------------------------
// McMillan's rules

const Term_* BitInterpolator::make_global(const ClauseHyp* hyp) {
  // Keeps the literals of an A clause whose variables B also has, and joins them by bvor. If g
  // occurs in A only, the clause (x[3] | g | ~y[0]) gives x[3] | ~y[0]. A clause with no such
  // literal gives #b0, the empty disjunction.
  const Term_* r = nullptr;
  const dpll::Clause& c = *hyp->clause;
  for (std::uint32_t k = 0; k < c.size(); ++k) {
    const int v = dpll::var(c[k]);
    if (!classifier_->is_of_B(v)) continue;
    auto it = bit_map_.find(v);
    // Both sides may share leaf bits only, so a variable of B missing from the map means that
    // their encodings were not kept apart.
    if (it == bit_map_.end())
      throw Exception("Unknown bit variable in hypothesis: " + std::to_string(v));
    const auto [leaf, i] = it->second;
    const Term_* x = tm_->make_bv_extract(i, i, leaf);
    if (dpll::sign(c[k])) x = tm_->make_bv_not(x);
    r = r == nullptr ? x : tm_->make_bv_or(r, x);
  }
  return r != nullptr ? r : tm_->make_bv_number(0, 1);
}

// Gives each proof node a width-1 term in partial_, premises before the steps that use them, and
// turns the root's term into a Boolean formula. For the A clause (x) and the B clause (~x), the
// terms are x and #b1; the pivot x is of B, so the result is x & #b1, which A implies and B
// contradicts.
const Term_* BitInterpolator::get_bit_interpolant(proof::Proof* root) {
  // The extra reference keeps the refutation alive during the walk. The guard gives it back and
  // empties partial_, whose keys are plain pointers to proof nodes, even when a step below throws.
  ++root->refcount;
  ScopeExit release([&] {
    partial_.clear();
    proof::release(root);
  });
  const Term_* one = tm_->make_bv_number(1, 1);
  auto known = [&](const proof::Proof* p) { return partial_.find(p) != partial_.end(); };
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    // A step used by several chains can be on the stack more than once; its later visits end here.
    if (n != nullptr && known(n)) {
      stack.pop_back();
      continue;
    }
    if (auto* hyp = dynamic_cast<ClauseHyp*>(n)) {
      stack.pop_back();
      if (classifier_->is_of_A(hyp->clause))
        partial_[n] = make_global(hyp);
      else if (classifier_->is_of_B(hyp->clause))
        partial_[n] = one;
      else
        throw Interpolator::error("Hypothesis belongs neither to A nor to B");
      continue;
    }
    // A null premise fails both casts as well and ends in the same error as an unknown step.
    auto* chain = dynamic_cast<BooleanResolutionChain*>(n);
    if (chain == nullptr) throw Interpolator::error("Unknown proof step in resolution");
    // The chain stays on the stack until all its premises have terms.
    if (proof::push_pending_premises(chain, stack, [&](proof::Proof* q) { return known(q); }))
      continue;
    stack.pop_back();
    const Term_* c = partial_.find(chain->first())->second;
    for (std::size_t k = 0; k < chain->num_steps(); ++k) {
      const int v = dpll::var(chain->step(k).pivot);
      const Term_* q = partial_.find(chain->step(k).proof)->second;
      // B is asked first because a shared variable counts as one of B and needs the conjunction.
      // The disjunction is left for pivots that occur in A only.
      if (classifier_->is_of_B(v))
        c = tm_->make_bv_and(c, q);
      else if (classifier_->is_of_A(v))
        c = tm_->make_bv_or(c, q);
      else
        throw Interpolator::error("Unclassified pivot variable");
    }
    partial_[n] = c;
  }
  const Term_* p = partial_.find(root)->second;
  partial_.clear();
  std::vector<const Term_*> conjuncts;
  extract_toplevel_conjuncts(p, conjuncts);
  // A conjunct that is #b1, or that was met before, adds nothing: long
  // chains of B resolutions would otherwise make thousands of them.
  const Term_* result = tm_->get_true_term();
  hsh::HashSet<const Term_*> kept;
  // Each conjunct is a width-1 term and enters the formula as the equality c = #b1. When none is
  // kept, the result stays true.
  for (const Term_* c : conjuncts)
    if (c != one && kept.insert(c).second) result = tm_->make_and(result, tm_->make_equal(c, one));
  return result;
}

// ---------------------------------------------------------------------------
// Top-level conjuncts

void BitInterpolator::extract_toplevel_conjuncts(const Term_* t, std::vector<const Term_*>& out) {
  // Terms that the caller already had in out are left alone: the rewriting below starts at this
  // index.
  const std::size_t first = out.size();
  conjunct_seen_.clear();
  conjunct_stack_.assign({t});
  while (!conjunct_stack_.empty()) {
    const Term_* u = conjunct_stack_.back();
    conjunct_stack_.pop_back();
    // A term met again is not split a second time, which keeps the walk short on shared terms. Its
    // repeat in out does not change the conjunction: (a & b) & a gives a, b, a, and the caller
    // drops the second a.
    if (!conjunct_seen_.insert(u).second) {
      out.push_back(u);
      continue;
    }
    if (tm_->is_bv_and(u->get_symbol())) {
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        conjunct_stack_.push_back(u->get_child(i));
    } else {
      out.push_back(u);
    }
  }
  TermAigSimplifier simplifier(*tm_);
  const Term_* one = tm_->make_bv_number(1, 1);
  const Term_* zero = tm_->make_bv_number(0, 1);
  AigManager& aig = simplifier.get_aig_manager();
  using Lit = AigManager::Lit;
  const Type* bit_type = tm_->get_bv_type(1);
  for (std::size_t k = first; k < out.size(); ++k) {
    // Term to graph, post-order.
    hsh::HashMap<const Term_*, Lit> to_aig;
    // Numbers are not gates, so without these two entries the constants would become free
    // variables of the graph and nothing could be simplified through them.
    to_aig[one] = aig.aig_true();
    to_aig[zero] = aig.aig_false();
    std::vector<const Term_*> stack{out[k]};
    while (!stack.empty()) {
      const Term_* u = stack.back();
      if (to_aig.find(u) != to_aig.end()) {
        stack.pop_back();
        continue;
      }
      const Symbol* s = u->get_symbol();
      const Type* eq_type = nullptr;
      // Equality is a gate only between width-1 terms. Whatever is no gate, such as the extract of
      // a leaf's bit, becomes a variable of the graph and comes back unchanged.
      const bool gate =
          u->get_arity() > 0 && (tm_->is_bv_not(s) || tm_->is_bv_and(s) || tm_->is_bv_or(s) ||
                                 (tm_->is_equality(s, &eq_type) && eq_type == bit_type));
      if (!gate) {
        to_aig[u] = simplifier.aig_var(u);
        stack.pop_back();
        continue;
      }
      bool ready = true;
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        if (to_aig.find(u->get_child(i)) == to_aig.end()) {
          stack.push_back(u->get_child(i));
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      const Lit x = to_aig.find(u->get_child(0))->second;
      const auto no = AigManager::aig_not;
      if (tm_->is_bv_not(s)) {
        to_aig[u] = no(x);
        continue;
      }
      const Lit y = to_aig.find(u->get_child(1))->second;
      // The graph has only and-gates and complements, so x | y is built as ~(~x & ~y) and equality
      // as ~(~(x & y) & ~(~x & ~y)). For x = 1 and y = 0 both inner gates are 0, their complements
      // are 1, and the result is 0.
      if (tm_->is_bv_and(s))
        to_aig[u] = aig.aig_and(x, y);
      else if (tm_->is_bv_or(s))
        to_aig[u] = no(aig.aig_and(no(x), no(y)));
      else
        to_aig[u] = no(aig.aig_and(no(aig.aig_and(x, y)), no(aig.aig_and(no(x), no(y)))));
    }
    // A conjunct that the graph reduced to true comes back as the term one, which
    // get_bit_interpolant then leaves out.
    out[k] = bits_of_aig(*tm_, simplifier, to_aig.find(out[k])->second, one, zero);
  }
}

} // namespace qrx::bv::lazy
