// The companions of the model store: the model order, which decides which
// member of a class of the model's E-graph the other members are rebuilt
// over (values first, small plain terms before large ones and term
// if-then-else, never a term over one of its own subterms), and the model
// simplifier, which evaluates the operators whose value on some arguments
// depends on a solver option, the way the theory solvers were configured.
//
//   qrx::ModelRootSelector order(&tm, &egraph);
//   order.precedes(tm.make_number(3), x);         // true: values first
//   order.sort(terms);                            // equalities last
//
//   qrx::ModelTermSimplifier simpl(&tm, &config.theory, tm.get_simplifier());
//   // installed on tm until simpl goes
#pragma once

#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermSimplifier.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qrx {

// Computes a value for every subterm of t, arguments first: f(u) runs once
// the values of u's arguments are in done, and its answer is u's entry.
// stack is scratch. Returns t's value.
template <class V, class F>
V bottom_up(const Term_* t, std::unordered_map<const Term_*, V>& done,
            std::vector<const Term_*>& stack, F f) {
  stack.clear();
  stack.push_back(t);
  while (!stack.empty()) {
    const Term_* u = stack.back();
    if (done.count(u)) {
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (unsigned long i = 0; i < u->get_arity(); ++i)
      if (!done.count(u->get_child(i))) {
        ready = false;
        stack.push_back(u->get_child(i));
      }
    if (!ready) continue;
    stack.pop_back();
    V v = f(u);
    done[u] = v;
  }
  return done[t];
}

// Installed on the model's E-graph, it chooses which root survives each
// merge; the survivor is the term the class is rebuilt over.
class ModelRootSelector : public euf::EqRootSelector {
public:
  ModelRootSelector(TermManager* tm, euf::Solver* egraph) : tm_(tm), egraph_(egraph) {}
  ModelRootSelector(const ModelRootSelector&) = delete;
  ModelRootSelector& operator=(const ModelRootSelector&) = delete;

  // Of the roots of two merging classes: puts first the one that precedes
  // in the model order (the older one on a tie; for nodes without a term,
  // the root of the larger class).
  void select_root(euf::EqNode*& first, euf::EqNode*& second) override;
  // Whether a precedes b in the model order.
  bool precedes(const Term_* a, const Term_* b);
  // Sorts ascending in the model order, every equality after every other
  // term.
  void sort(std::vector<const Term_*>& terms);
  // The number of nodes of t's tree (shared subterms counted each time).
  std::uint64_t size(const Term_* t);

private:
  bool occurs(const Term_* x, const Term_* y);
  bool is_ite(const Term_* t) const { return tm_->is_term_ite(t->get_symbol()); }
  bool tie_break(const Term_* a, const Term_* b) const;

  TermManager* tm_;
  euf::Solver* egraph_;
  std::vector<const Term_*> stack_;
  std::unordered_map<const Term_*, std::uint64_t> sizes_;
  std::unordered_set<const Term_*> visited_;
};

// Installs itself in front of the term manager's simplifier when made and
// puts that one back when it goes.
class ModelTermSimplifier : public TermSimplifier {
public:
  ModelTermSimplifier(TermManager* tm, const Configuration::Theory* config,
                      TermSimplifier* previous);
  ~ModelTermSimplifier() override;
  ModelTermSimplifier(const ModelTermSimplifier&) = delete;
  ModelTermSimplifier& operator=(const ModelTermSimplifier&) = delete;

  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override;

private:
  const Term_* defer(const Symbol* s, const std::vector<const Term_*>& args) {
    return previous_ != nullptr ? (*previous_)(s, args) : nullptr;
  }
  const Term_* fp_min_max(SymbolTag::tag tag, const Symbol* s,
                          const std::vector<const Term_*>& args);
  // The element that array a holds at i, when a is a chain of writes at
  // values over a constant array and i a value; else null.
  const Term_* read_of_value(const Term_* a, const Term_* i);

  TermManager* tm_;
  const Configuration::Theory* config_;
  TermSimplifier* previous_;
};

} // namespace qrx
