// The EUF theory solver over the E-graph.
#include "qrx/euf/EufSolverInterface.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

namespace qrx {

namespace {
std::string lit_text(TheoryLit l) {
  const std::string a = l.atom()->to_str();
  return l.negated() ? "(not " + a + ")" : a;
}
} // namespace

bool EufSolverInterface::verbose(int level) const {
  return logger != nullptr && logger->verbosity >= level;
}

EufSolverInterface::EufSolverInterface(TermManager* tm, bool produce_proofs)
    : TheorySolver(tm), egraph_(tm) {
  egraph_.produce_proofs = produce_proofs;
  egraph_.keep_told_atoms = true;
}

EufSolverInterface::~EufSolverInterface() {
  qrx::proof::release(last_proof_);
  for (auto& [atom, eq] : foreign_equalities_)
    eq->destroy();
}

void EufSolverInterface::set_eq_propagator(TheoryEqPropagator* p) {
  eq_propagator_ = p;
  egraph_.set_eq_propagator(p != nullptr ? &propagator_ : nullptr);
}

bool EufSolverInterface::owns_atom(const Term_* atom) const {
  const Symbol* s = atom->get_symbol();
  if (!term_manager->is_interpreted(s)) return true;
  if (term_manager->is_equality(s))
    for (int i = 0; i < 2; ++i) {
      const Symbol* side = atom->get_child(i)->get_symbol();
      if (side->get_arity() > 0 && !term_manager->is_interpreted(side)) return true;
    }
  return false;
}

std::pair<bool, bool> EufSolverInterface::tell_atom(const Term_* atom) {
  const bool own = owns_atom(atom);
  const bool takes = own || term_manager->is_equality(atom->get_symbol());
  if (verbose(4)) log(4, "EUF") << "tell_atom: " << atom->to_shallow_str() << endlog;
  egraph_.tell_atom(atom);
  return {own, takes};
}

void EufSolverInterface::retract_atom(const Term_* atom) {
  if (!egraph_.has_node(atom)) return;
  if (verbose(4)) log(4, "EUF") << "retract_atom: " << atom->to_shallow_str() << endlog;
  egraph_.retract_atom(atom);
}

void EufSolverInterface::new_decision_level() {
  log(3, "EUF") << "new decision level: " << endlog;
  egraph_.push_checkpoint();
  ++decision_levels_;
}

void EufSolverInterface::cancel_until(int level) {
  log(3, "EUF") << "canceling until: " << level << endlog;
  if (decision_levels_ >= level) {
    const int depth = static_cast<int>(egraph_.checkpoint_depth());
    if (depth < decision_levels_) decision_levels_ = depth;
    if (decision_levels_ > level) {
      egraph_.backtrack(static_cast<unsigned>(decision_levels_ - level));
      decision_levels_ = level;
    }
  }
  pending_literals_.clear();
}

void EufSolverInterface::push_backtrack_point() {
  egraph_.set_backtrack_keep_told_checkpoint_limit(static_cast<unsigned>(++backtrack_points_));
}

void EufSolverInterface::pop_backtrack_point() {
  egraph_.set_backtrack_keep_told_checkpoint_limit(static_cast<unsigned>(--backtrack_points_));
}

bool EufSolverInterface::assume(TheoryLit l) {
  if (verbose(4)) log(4, "EUF") << "assume lit: " << lit_text(l) << endlog;
  pending_literals_.push_back(l);
  auto it = foreign_equalities_.find(l.atom());
  if (it != foreign_equalities_.end() && !l.negated()) {
    it->second->destroy();
    foreign_equalities_.erase(it);
  }
  return true;
}

bool EufSolverInterface::assume(TheoryEq* e) {
  const Term_* q = make_interface_equality(term_manager, e->lhs, e->rhs);
  if (verbose(4)) log(4, "EUF") << "assume eq: " << q->to_shallow_str() << endlog;
  if (egraph_.has_node(q)) return true;
  egraph_.tell_atom(q);
  TheoryEq*& slot = foreign_equalities_[q];
  if (slot != nullptr) slot->destroy();
  slot = e->clone();
  pending_literals_.push_back(TheoryLit(q, false));
  return true;
}

bool EufSolverInterface::check(bool approximate) {
  if (!pending_literals_.empty() && termination_test != nullptr) (*termination_test)();
  bool ok = egraph_.check();
  while (ok && !pending_literals_.empty()) {
    const TheoryLit l = pending_literals_.front();
    if (verbose(4)) log(4, "EUF") << "assume: " << lit_text(l) << endlog;
    if (!egraph_.has_node(l.atom())) egraph_.tell_atom(l.atom());
    egraph_.push_constraint(l.atom(), !l.negated());
    pending_literals_.pop_front();
    ok = egraph_.check();
  }
  log(4, "EUF") << "check(" << approximate << "): " << ok << endlog;
  return ok;
}

void EufSolverInterface::to_literals(const std::vector<TheoryLit>& lits,
                                     std::vector<TheoryLit>& out) {
  out.clear();
  out.reserve(lits.size());
  std::vector<TheoryLit> foreign;
  for (TheoryLit l : lits) {
    auto it = l.negated() ? foreign_equalities_.end() : foreign_equalities_.find(l.atom());
    if (it == foreign_equalities_.end()) {
      out.push_back(l);
      continue;
    }
    foreign.clear();
    it->second->explain(foreign, nullptr);
    out.insert(out.end(), foreign.begin(), foreign.end());
  }
}

void EufSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  reason_.clear();
  qrx::proof::release(last_proof_);
  bool first_negated = false;
  last_proof_ = egraph_.get_conflict(reason_, first_negated);
  to_literals(reason_, out);
  if (verbose(4)) {
    std::string text = "[ ";
    for (TheoryLit l : out)
      text += lit_text(l) + " ";
    log(4, "EUF") << "get_conflict: " << text << "]" << endlog;
  }
}

proof::Proof* EufSolverInterface::get_conflict_proof() {
  if (last_proof_ == nullptr) throw error("EUF: no conflict proof available");
  ++last_proof_->refcount;
  return last_proof_;
}

TheoryLit EufSolverInterface::get_next_implied() {
  const Term_* atom = nullptr;
  bool negated = false;
  std::size_t position = 0;
  while (egraph_.get_next_implied(&atom, &negated, &position)) {
    if (!negated && foreign_equalities_.count(atom) != 0) continue;
    implied_positions_[atom] = position;
    const TheoryLit l(atom, negated);
    if (verbose(4)) log(4, "EUF") << "get_next_implied: " << lit_text(l) << endlog;
    return l;
  }
  return TheoryLit();
}

bool EufSolverInterface::get_explanation(TheoryLit implied, bool requested,
                                         std::vector<TheoryLit>& out) {
  if (!requested) return false;
  auto it = implied_positions_.find(implied.atom());
  if (it == implied_positions_.end()) throw error("EUF: the literal was never implied");
  reason_.clear();
  qrx::proof::release(last_proof_);
  last_proof_ = egraph_.get_implied_reason(implied.atom(), it->second, implied.negated(), reason_);
  to_literals(reason_, out);
  return true;
}

proof::Proof* EufSolverInterface::get_implied_proof(TheoryLit) {
  if (last_proof_ == nullptr) throw error("EUF: no explanation proof available");
  ++last_proof_->refcount;
  return last_proof_;
}

TheoryEq* EufSolverInterface::get_teq(TheoryLit l) const {
  auto it = foreign_equalities_.find(l.atom());
  return it == foreign_equalities_.end() ? nullptr : it->second;
}

bool EufSolverInterface::is_alien(const Term_* t) {
  return is_alien(t, true);
}

bool EufSolverInterface::is_alien(const Term_* t, bool top) {
  TermManager* tm = term_manager;
  while (tm->is_equality(t->get_symbol())) {
    if (is_alien(t->get_child(0), false)) return true;
    t = t->get_child(1);
    top = false;
  }
  const Symbol* s = t->get_symbol();
  const Type* type = TermManager::type_of(t);
  if (tm->is_term_ite(s)) return tm->is_finite_domain_type(type);
  if (top) {
    const SymbolTag::tag tag = tm->get_tag(s);
    if (tag == SymbolTag::DIVIDE || tag == SymbolTag::EXP || tag == SymbolTag::SIN ||
        tag == SymbolTag::LOG)
      return false;
  }
  if (tm->is_enum_type(type)) return false;
  if (tm->is_interpreted(s)) return true;
  if (s->get_arity() == 0) return tm->is_finite_domain_type(type);
  return false;
}

TheoryStats EufSolverInterface::get_stats() const {
  const euf::Solver::Stats& s = egraph_.stats;
  return {{"egraph nodes created", std::to_string(s.nodes_created)},
          {"egraph nodes deleted", std::to_string(s.nodes_deleted)},
          {"num asserted equalities", std::to_string(s.asserted_equalities)},
          {"num asserted inequalities", std::to_string(s.asserted_inequalities)},
          {"num merges", std::to_string(s.merges)},
          {"num merges undone", std::to_string(s.merges_undone)},
          {"num atoms retold", std::to_string(s.atoms_retold)}};
}

bool EufSolverInterface::Propagator::notify_equality(const Term_* a, const Term_* b, unsigned) {
  if (solver_->eq_propagator_ == nullptr) return true;
  EufEq eq(a, b, solver_);
  return solver_->eq_propagator_->propagate(solver_, &eq);
}

bool EufSolverInterface::EufEq::explain(std::vector<TheoryLit>& out,
                                        dpll::proof::TheoryProof** proof) {
  euf::Solver& g = solver->egraph_;
  if (g.get_representative(lhs) == nullptr ||
      g.get_representative(lhs) != g.get_representative(rhs))
    return false;
  std::vector<TheoryLit> atoms;
  euf::EqProof* p = g.get_congruence_reason(lhs, rhs, atoms);
  solver->to_literals(atoms, out);
  if (proof != nullptr) {
    if (TermManager::type_of(lhs) != solver->term_manager->get_bool_type())
      p = new euf::EqNeq(make_interface_equality(solver->term_manager, lhs, rhs), p, nullptr);
    *proof = new dpll::proof::TheoryProof(solver, p);
  } else {
    qrx::proof::release(p);
  }
  return true;
}

} // namespace qrx
