/*
 * Translates terms to AIG literals and back, each way by a bottom-up walk on an explicit stack, so
 * deep terms do not use up the call stack. An entry stays on the stack until its inputs are in the
 * cache of that call, then gets its own result. The two directions meet in the variable numbering:
 * term2aig extends it at each new leaf and aig2term reads it back, so a literal must be turned
 * back by the simplifier that numbered its variables.
 */
#include "qrx/simplification/TermAigSimplifier.h"

#include <vector>

namespace qrx {

TermAigSimplifier::TermAigSimplifier(TermManager& mgr, AigManager* aig)
    : mgr_(mgr), aig_(aig != nullptr ? aig : new AigManager), owns_aig_(aig == nullptr) {}

TermAigSimplifier::~TermAigSimplifier() {
  if (owns_aig_) delete aig_;
}

// Both maps are written together so that aig_term stays the exact inverse of this numbering.
TermAigSimplifier::Lit TermAigSimplifier::aig_var(const Term_* t) {
  auto it = term_to_var_.find(t);
  if (it != term_to_var_.end()) return aig_->aig_var(it->second);
  const int n = next_var_++;
  term_to_var_[t] = n;
  var_to_term_[n] = t;
  return aig_->aig_var(n);
}

const Term_* TermAigSimplifier::aig_term(int n) const {
  return var_to_term_.find(n)->second;
}

TermAigSimplifier::Lit TermAigSimplifier::term2aig(const Term_* t) {
  hsh::HashMap<const Term_*, Lit> cache;
  // Seeding the constants keeps them from being treated as leaves and given variables of their
  // own.
  cache[mgr_.get_true_term()] = aig_->aig_true();
  cache[mgr_.get_false_term()] = aig_->aig_false();
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* x = stack.back();
    // A subterm shared by several parents can be pushed more than once before it is done; the
    // later copies are dropped here.
    if (cache.find(x) != cache.end()) {
      stack.pop_back();
      continue;
    }
    const SymbolTag::tag tag = mgr_.get_tag(x->get_symbol());
    // Any other term is a leaf as a whole: its children are not visited, even if they contain
    // connectives.
    const bool connective = x->get_arity() > 0 && (tag == SymbolTag::AND || tag == SymbolTag::OR ||
                                                   tag == SymbolTag::NOT || tag == SymbolTag::IFF);
    Lit result;
    if (connective) {
      bool ready = true;
      for (std::uint64_t k = 0; k < x->get_arity(); ++k) {
        if (cache.find(x->get_child(k)) == cache.end()) {
          stack.push_back(x->get_child(k));
          ready = false;
        }
      }
      if (!ready) continue;
      const Lit c0 = cache.find(x->get_child(0))->second;
      // NOT has a single child, so c1 is only a filler there and its case does not read it.
      const Lit c1 = tag == SymbolTag::NOT ? 0 : cache.find(x->get_child(1))->second;
      const auto no = AigManager::aig_not;
      switch (tag) {
      case SymbolTag::AND:
        result = aig_->aig_and(c0, c1);
        break;
      case SymbolTag::OR:
        // De Morgan, as the graph has only AND gates and complements: a or b is not (not a and not
        // b).
        result = no(aig_->aig_and(no(c0), no(c1)));
        break;
      case SymbolTag::NOT:
        result = no(c0);
        break;
      default:
        // Encodes (a and b) or (not a and not b). For a = 1, b = 0 both inner ANDs are 0, the
        // outer AND of their complements is 1, and the final complement gives 0.
        result = no(aig_->aig_and(no(aig_->aig_and(c0, c1)), no(aig_->aig_and(no(c0), no(c1)))));
        break;
      }
    } else {
      result = aig_var(x);
    }
    cache[x] = result;
    stack.pop_back();
  }
  return cache.find(t)->second;
}

const Term_* TermAigSimplifier::aig2term(Lit l) {
  hsh::HashMap<unsigned long, const Term_*> cache;
  // Keys are literals, so a node and its complement have separate entries. The constants must be
  // present beforehand, since the code below would read them as variables or gates.
  cache[aig_->aig_true()] = mgr_.get_true_term();
  cache[aig_->aig_false()] = mgr_.get_false_term();
  std::vector<Lit> stack{l};
  while (!stack.empty()) {
    const Lit x = stack.back();
    if (cache.find(x) != cache.end()) {
      stack.pop_back();
      continue;
    }
    const Term_* result;
    if (AigManager::is_complemented(x)) {
      const Lit plain = AigManager::aig_not(x);
      auto it = cache.find(plain);
      if (it == cache.end()) {
        stack.push_back(plain);
        continue;
      }
      const Term_* p = it->second;
      // Undoes the OR encoding of term2aig: when p is (not a) and (not b), its complement becomes
      // a or b instead of a negated AND. The test looks at the built term, because make_and may
      // have simplified the gate to something other than an AND; checking that tag first also
      // guards the child accesses.
      const bool and_of_nots = mgr_.get_tag(p->get_symbol()) == SymbolTag::AND &&
                               mgr_.get_tag(p->get_child(0)->get_symbol()) == SymbolTag::NOT &&
                               mgr_.get_tag(p->get_child(1)->get_symbol()) == SymbolTag::NOT;
      result = and_of_nots
                   ? mgr_.make_or(p->get_child(0)->get_child(0), p->get_child(1)->get_child(0))
                   : mgr_.make_not(p);
    } else if (!AigManager::is_gate(x)) {
      // For a variable node, child0 holds the variable number rather than an input literal.
      result = aig_term(static_cast<int>(AigManager::node(x)->child0));
    } else {
      const Lit in0 = AigManager::node(x)->child0;
      const Lit in1 = AigManager::node(x)->child1;
      auto t0 = cache.find(in0);
      auto t1 = cache.find(in1);
      if (t0 == cache.end() || t1 == cache.end()) {
        if (t0 == cache.end()) stack.push_back(in0);
        if (t1 == cache.end()) stack.push_back(in1);
        continue;
      }
      result = mgr_.make_and(t0->second, t1->second);
    }
    cache[x] = result;
    stack.pop_back();
  }
  return cache.find(l)->second;
}

std::string TermAigSimplifier::aig2str(Lit l) const {
  std::string out = aig_->aig2str(l) + "\n";
  // Lists every variable numbered so far, not just those below l.
  for (const auto& [n, t] : var_to_term_)
    out += std::to_string(n) + " --> " + t->to_shallow_str() + "\n";
  return out;
}

} // namespace qrx
