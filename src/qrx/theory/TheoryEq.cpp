// Theory equalities, their propagator and combination proofs.
#include "qrx/theory/TheoryEq.h"

#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermSimplifier.h"
#include "qrx/infrastructure/QNumber.h"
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

namespace {

// Gives an equality its canonical form: the two sides ordered (an
// uninterpreted side before a numeral, otherwise by term identifier),
// folded to true or false only when that is decided syntactically. Every
// other application goes to the term bank unchanged.
class InterfaceEqSimplifier : public TermSimplifier {
public:
  explicit InterfaceEqSimplifier(TermManager* tm) : tm_(tm) {}
  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override {
    if (!tm_->is_equality(s) || args.size() != 2) return tm_->do_make_term(s, args);
    const Term_* x = args[0];
    const Term_* y = args[1];
    if (x == y) return tm_->get_true_term();
    QNumber vx, vy;
    const bool nx = tm_->is_number(x->get_symbol(), &vx);
    const bool ny = tm_->is_number(y->get_symbol(), &vy);
    if (nx && ny) return vx == vy ? tm_->get_true_term() : tm_->get_false_term();
    // With one numeral and an uninterpreted other side, the numeral goes second whatever the
    // identifiers: (5, c) becomes (c, 5). An interpreted other side, or two sides that are not
    // numerals, are ordered by identifier.
    if (nx != ny && !tm_->is_interpreted((nx ? y : x)->get_symbol())) {
      if (nx) std::swap(x, y);
    } else if (y->get_id() < x->get_id()) {
      std::swap(x, y);
    }
    return tm_->do_make_term(s, {x, y});
  }

private:
  TermManager* tm_;
};

// Puts back the term manager's simplifier and switch, also on an error.
class SimplifierScope {
public:
  SimplifierScope(TermManager* tm, TermSimplifier* s)
      : tm_(tm), saved_(tm->get_simplifier()), saved_on_(tm->get_simplification()) {
    tm->set_simplifier(s);
    tm->set_simplification(true);
  }
  ~SimplifierScope() {
    tm_->set_simplifier(saved_);
    tm_->set_simplification(saved_on_);
  }
  SimplifierScope(const SimplifierScope&) = delete;
  SimplifierScope& operator=(const SimplifierScope&) = delete;

private:
  TermManager* tm_;
  TermSimplifier* saved_;
  bool saved_on_;
};

} // namespace

// canonical is declared before scope and so destroyed after it: the manager has its old simplifier
// back before canonical dies. Passing the same term twice gives the true term, not an equality.
const Term_* make_interface_equality(TermManager* tm, const Term_* a, const Term_* b) {
  InterfaceEqSimplifier canonical(tm);
  SimplifierScope scope(tm, &canonical);
  return tm->make_equal(a, b);
}

TheoryEqPropagator::~TheoryEqPropagator() {
  for (auto& [source, eq] : queue_)
    eq->destroy();
}

void TheoryEqPropagator::unsubscribe(TheorySolver* s) {
  auto it = std::find(subscribers_.begin(), subscribers_.end(), s);
  if (it != subscribers_.end()) subscribers_.erase(it);
}

// A true answer for a queued equality says nothing about the receivers; a rejection shows up in
// flush. The queue test also covers equalities raised during flush, when held_ is already false:
// they line up behind the waiting ones instead of overtaking them.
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
    // Copied, not bound by reference: an assume below may append to queue_ and reallocate it.
    auto [source, eq] = queue_[i];
    // assume stands left of && so that a solver is still told after an earlier one rejected.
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
bool explain_impossible_equality(TheoryEq*& eq, std::vector<TheoryLit>& out,
                                 dpll::proof::TheoryProof** proof, const std::string& who) {
  if (eq == nullptr) return false;
  const bool explained = eq->explain(out, proof);
  // The text is taken while the copy still exists. eq is destroyed and cleared before the throw,
  // so the caller has nothing to free on either path.
  const std::string what = eq->to_str();
  eq->destroy();
  eq = nullptr;
  if (!explained)
    throw TheorySolver::error(who + ": can't explain the impossible equality " + what);
  return true;
}

void EqReasonedConflict::add(TheoryLit l, const std::unordered_map<const Term_*, TheoryEq*>& eqs) {
  // A negated literal is kept as it is: the reason explains why the equality holds, not why it
  // fails.
  auto it = l.negated() ? eqs.end() : eqs.find(l.atom());
  if (it != eqs.end()) {
    reason_.clear();
    dpll::proof::TheoryProof* why = nullptr;
    if (it->second->explain(reason_, proof_ != nullptr ? &why : nullptr)) {
      out_.insert(out_.end(), reason_.begin(), reason_.end());
      if (proof_ != nullptr) {
        if (chain_ == nullptr) {
          // proof_ refers to the caller's slot, so the slot must hold the solver's own proof
          // before the first add; afterwards the caller finds the chain there. Later equalities
          // reuse chain_: two of them give one chain with two links.
          chain_ = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(solver_, proof_));
          proof_ = chain_;
        }
        // The chain destroys the equalities in its links, so it gets a clone and the one in eqs is
        // left alone.
        chain_->add_to_chain(it->second->clone(), why);
      }
      return;
    }
  }
  // Also reached when explain answers false; whatever it left in reason_ is dropped.
  out_.push_back(l);
}

} // namespace qrx
