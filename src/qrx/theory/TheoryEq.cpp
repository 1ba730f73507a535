// Theory equalities, their propagator and combination proofs.
#include "qrx/theory/TheoryEq.h"

#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheorySolver.h"

#include <algorithm>

namespace qrx {

static std::pair<const Term_*, const Term_*> by_id(const Term_* a, const Term_* b) {
  return b->get_id() < a->get_id() ? std::make_pair(b, a) : std::make_pair(a, b);
}

TheoryEq::TheoryEq(const Term_* a, const Term_* b) {
  std::tie(lhs, rhs) = by_id(a, b);
}

bool TheoryEq::explain(std::vector<TheoryLit>&, dpll::proof::TheoryProof**) {
  return false;
}

TheoryEq* TheoryEq::clone() const {
  return new TheoryEq(lhs, rhs);
}

std::string TheoryEq::to_str() const {
  return "Teq(= " + lhs->to_str() + " " + rhs->to_str() + ")";
}

const Term_* make_interface_equality(TermManager* tm, const Term_* a, const Term_* b) {
  auto [x, y] = by_id(a, b);
  return tm->make_equal(x, y);
}

TheoryEqPropagator::~TheoryEqPropagator() {
  for (auto& [source, eq] : queue_)
    eq->destroy();
}

void TheoryEqPropagator::unsubscribe(TheorySolver* s) {
  auto it = std::find(subscribers_.begin(), subscribers_.end(), s);
  if (it != subscribers_.end()) subscribers_.erase(it);
}

bool TheoryEqPropagator::propagate(TheorySolver* source, TheoryEq* eq) {
  if (held_ || !queue_.empty()) {
    queue_.emplace_back(source, eq->clone());
    return true;
  }
  for (TheorySolver* s : subscribers_)
    if (s != source && !s->assume(eq)) return false;
  return true;
}

bool TheoryEqPropagator::flush() {
  held_ = false;
  bool result = true;
  // Deliveries may queue more equalities: the queue is read by index.
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    auto [source, eq] = queue_[i];
    for (TheorySolver* s : subscribers_)
      if (s != source) result = s->assume(eq) && result;
    eq->destroy();
  }
  queue_.clear();
  return result;
}

namespace proof {

TheoryCombinationChain::~TheoryCombinationChain() {
  release(theory_proof);
  for (auto& [eq, p] : links) {
    eq->destroy();
    release(p);
  }
}

} // namespace proof
} // namespace qrx
