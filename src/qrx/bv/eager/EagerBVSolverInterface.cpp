#include "qrx/bv/eager/EagerBVSolverInterface.h"

#include "qrx/bv/BvAtoms.h"
#include "qrx/bv/MakeClausifier.h"
#include "qrx/bv/eager/EagerBVModelEvaluator.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>

namespace qrx::bv::eager {

namespace {

void* lemma_handle(int id) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

} // namespace

EagerBVSolverInterface::EagerBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                               DpllSolver* dpll)
    : TheorySolver(tm), config_(config), dpll_(dpll), clausifier_(make_word_clausifier(tm, config)),
      sink_(dpll) {}

EagerBVSolverInterface::~EagerBVSolverInterface() {
  if (conflict_eq_ != nullptr) conflict_eq_->destroy();
  for (auto& [lit, eq] : implied_eqs_)
    eq->destroy();
}

void EagerBVSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  clausifier_->set_logger(l);
}

void EagerBVSolverInterface::set_termination_test(const TerminationTest* t) {
  clausifier_->set_termination_test(t);
}

// ---------------------------------------------------------------------------
// Atoms and interface terms

bool EagerBVSolverInterface::is_bv_atom(const Term_* t) const {
  return bv::is_bv_atom(term_manager, t, false);
}

std::pair<bool, bool> EagerBVSolverInterface::tell_atom(const Term_* atom) {
  if (!is_bv_atom(atom)) {
    if (logger->verbosity >= 4)
      (*logger)("BV") << loglevel(4) << "BV:Interface - "
                      << "don't have to handle this!: " << TermManager::type_of(atom)->to_str()
                      << endlog;
    return {false, false};
  }
  if (config_->owner->owner->proof_generation)
    throw Exception("eager bv solver does not support proof generation");
  current_atom_ = atom;
  if (clausifier_->has_bits(atom)) return {true, true};
  const BvLit l = clausifier_->bit_blast(atom, &sink_);
  // The atom's own variable must be the circuit's output. A bit-blaster
  // that gave the output a variable of its own (instead of asking the sink
  // for the atom's proxy) gets the two tie clauses here.
  BvLit p = 0;
  if (l != 1 && l != -1 && l != 0 && sink_.get_proxy(atom, &p) && p != l) {
    sink_.clause.assign({-l, p});
    sink_.add_clause();
    sink_.clause.assign({-p, l});
    sink_.add_clause();
  }
  if (l == 1)
    lemma_queue_.push_back({TheoryLit(atom, false), false});
  else if (l == -1)
    lemma_queue_.push_back({TheoryLit(atom, true), false});
  return {true, true};
}

void EagerBVSolverInterface::retract_atom(const Term_* atom) {
  clausifier_->retract_upto(atom);
  current_atom_ = nullptr;
  if (atom == interface_atom_) {
    interface_atom_ = nullptr;
    interface_seen_ = false;
  }
}

bool EagerBVSolverInterface::is_alien(const Term_* t) {
  return is_alien_to_bv(term_manager, t, false);
}

void EagerBVSolverInterface::notify_interface_term(const Term_* t) {
  if (!term_manager->is_bv_type(TermManager::type_of(t))) return;
  clausifier_->notify_interface_term(t, &sink_);
  if (!interface_seen_) {
    interface_seen_ = true;
    interface_atom_ = current_atom_;
  }
}

// ---------------------------------------------------------------------------
// Levels and scopes

void EagerBVSolverInterface::cancel_until(int level) {
  if (level < level_) {
    implied_queue_.clear();
    clear_conflict();
  }
  level_ = level;
}

void EagerBVSolverInterface::push_backtrack_point() {
  clausifier_->push_backtrack_point();
}

bool EagerBVSolverInterface::still_blasted(const LemmaEntry& e) const {
  const Term_* a = e.lit.atom();
  if (!e.teq) return clausifier_->has_bits(a);
  return clausifier_->has_bits(a->get_child(0)) && clausifier_->has_bits(a->get_child(1));
}

void EagerBVSolverInterface::pop_backtrack_point() {
  clausifier_->pop_backtrack_point();
  std::deque<LemmaEntry> kept;
  for (const LemmaEntry& e : lemma_queue_)
    if (still_blasted(e)) kept.push_back(e);
  lemma_queue_.swap(kept);
}

// ---------------------------------------------------------------------------
// Theory equalities, implications and conflicts

int EagerBVSolverInterface::current_value(TheoryLit p) const {
  const int v = dpll_->term_var(p.atom());
  if (v < 0) return 2;
  const int x = int(dpll_->value(dpll::mk_lit(v, p.negated())));
  return (x & 2) != 0 ? 2 : x;
}

void EagerBVSolverInterface::clear_conflict() {
  if (conflict_eq_ != nullptr) conflict_eq_->destroy();
  conflict_eq_ = nullptr;
  conflict_lit_ = TheoryLit();
}

void EagerBVSolverInterface::set_conflict(const TheoryEq* e, TheoryLit p) {
  if (conflict_eq_ != nullptr) conflict_eq_->destroy();
  conflict_eq_ = e->clone();
  if (!p.is_null()) conflict_lit_ = p;
}

bool EagerBVSolverInterface::assume(TheoryEq* e) {
  const Term_* a = e->lhs;
  const Term_* b = e->rhs;
  if (!interface_seen_ || !term_manager->is_bv_type(TermManager::type_of(a))) return true;
  if (!check(false)) return false;
  const Term_* eq = term_manager->make_equal(a, b);
  if (eq == term_manager->get_true_term()) {
    lemma_queue_.push_back({TheoryLit(make_interface_equality(term_manager, a, b), false), true});
    return true;
  }
  if (eq == term_manager->get_false_term()) {
    set_conflict(e, TheoryLit());
    return false;
  }
  const Term_* ie = make_interface_equality(term_manager, a, b);
  const Term_* p = nullptr;
  auto it = teq_proxies_.find(ie);
  if (it != teq_proxies_.end() && dpll_->term_var(it->second) != -1) {
    p = it->second;
  } else {
    if (it == teq_proxies_.end()) {
      const Symbol* s = term_manager->make_unique_symbol(".bvteq" + std::to_string(ie->get_id()),
                                                         term_manager->get_bool_type());
      it = teq_proxies_.emplace(ie, term_manager->make_constant(s)).first;
    }
    p = it->second;
    BvLit lit = 0;
    sink_.get_proxy(p, &lit);
    const int var = lit - 2;
    dpll_->set_frozen(var, true);
    if (!clausifier_->bit_blast_theory_eq(lit, a, b, &sink_)) {
      set_conflict(e, TheoryLit());
      return false;
    }
    dpll_->set_decision_var(var, false);
  }
  const TheoryLit pl(p, false);
  auto old = implied_eqs_.find(pl.word());
  if (old != implied_eqs_.end()) {
    old->second->destroy();
    implied_eqs_.erase(old);
  }
  TheoryEq* c = e->clone();
  if (current_value(pl) == 1) {
    if (conflict_eq_ != nullptr) conflict_eq_->destroy();
    conflict_eq_ = c;
    conflict_lit_ = pl;
  } else {
    implied_eqs_.emplace(pl.word(), c);
    implied_queue_.push_back(pl);
  }
  return true;
}

TheoryLit EagerBVSolverInterface::get_next_implied() {
  while (!implied_queue_.empty()) {
    const TheoryLit p = implied_queue_.front();
    implied_queue_.pop_front();
    auto it = implied_eqs_.find(p.word());
    if (it == implied_eqs_.end()) continue; // replaced by a later assumption
    TheoryEq* c = it->second;
    implied_eqs_.erase(it);
    std::vector<TheoryLit>& why = explanations_[p.word()];
    why.clear();
    TheoryLit answer;
    if (current_value(p) == 1) {
      if (conflict_lit_.is_null()) set_conflict(c, p);
    } else {
      c->explain(why, nullptr);
      answer = p;
    }
    c->destroy();
    return answer;
  }
  return TheoryLit();
}

bool EagerBVSolverInterface::get_explanation(TheoryLit implied, bool needed,
                                             std::vector<TheoryLit>& out) {
  if (!needed && config_->delay_propagated_eqs) return false;
  auto it = explanations_.find(implied.word());
  out.clear();
  if (it != explanations_.end()) {
    out = std::move(it->second);
    explanations_.erase(it);
  }
  return true;
}

bool EagerBVSolverInterface::check(bool) {
  if (conflict_eq_ == nullptr) return true;
  if (conflict_lit_.is_null()) return false;
  if (current_value(conflict_lit_) == 1) return false;
  clear_conflict();
  return true;
}

void EagerBVSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  // Without the equality's reason the conflict would claim too much (or,
  // empty, refute everything).
  if (conflict_eq_ != nullptr && !conflict_eq_->explain(out, nullptr)) {
    const std::string what = conflict_eq_->to_str();
    clear_conflict();
    throw error("bv: can't explain the impossible equality " + what);
  }
  if (!conflict_lit_.is_null()) out.push_back(~conflict_lit_);
  clear_conflict();
}

// ---------------------------------------------------------------------------
// Lemmas

TheoryLemmaInfo EagerBVSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  const LemmaEntry e = lemma_queue_.front();
  lemma_queue_.pop_front();
  out.clear();
  out.push_back(e.lit);
  int id = 0;
  if (clausifier_->num_backtrack_points() != 0) {
    if (!free_lemma_ids_.empty()) {
      id = free_lemma_ids_.back();
      free_lemma_ids_.pop_back();
    } else {
      id = next_lemma_id_++;
    }
    issued_lemmas_[id] = e;
  }
  TheoryLemmaInfo info;
  info.handle = lemma_handle(id);
  info.flags = tl_permanent;
  return info;
}

proof::Proof* EagerBVSolverInterface::get_lemma_proof(void*) {
  throw Exception("EagerBVSolverInterface does not support proof generation");
}

void EagerBVSolverInterface::retract_lemma(void* handle) {
  const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
  if (id == 0) return;
  auto it = issued_lemmas_.find(id);
  if (it == issued_lemmas_.end()) return;
  lemma_queue_.push_back(it->second);
  free_lemma_ids_.push_back(id);
  issued_lemmas_.erase(it);
}

// ---------------------------------------------------------------------------
// Models

void EagerBVSolverInterface::build_model() {
  dpll_->build_model();
}

void EagerBVSolverInterface::build_abstract_model() {
  if (dpll_->preprocessor() != nullptr) dpll_->build_model();
}

const Term_* EagerBVSolverInterface::get_model_value(const Term_* t) {
  EagerBVModelEvaluator eval(term_manager, clausifier_.get(), &sink_);
  return eval(t, true, true, false);
}

int EagerBVSolverInterface::equal_in_model3(const Term_* a, const Term_* b) {
  EagerBVModelEvaluator eval(term_manager, clausifier_.get(), &sink_);
  const Term_* va = eval(a, true, false, false);
  const Term_* vb = eval(b, true, false, false);
  if (va == nullptr || vb == nullptr) return 2;
  return va == vb ? 0 : 1;
}

bool EagerBVSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  return equal_in_model3(a, b) == 0;
}

int EagerBVSolverInterface::get_model_value_hint(const Term_* t) {
  std::vector<BvLit> bits;
  if (!term_manager->is_bv_type(TermManager::type_of(t)) || !clausifier_->get_bits(t, bits))
    return -1;
  int level = 0;
  for (BvLit l : bits)
    if (l != 1 && l != -1 && l != 0) level = std::max(level, dpll_->var_level(std::abs(l) - 2));
  return level;
}

// ---------------------------------------------------------------------------
// Optimisation and bit sharing

bool EagerBVSolverInterface::optimization_set(opt::OptSearch*) {
  // No bit-vector objective search exists yet that could steer the phases.
  return true;
}

void EagerBVSolverInterface::set_fp_bv_combination(FpBvCombination* hub) {
  clausifier_->set_fp_combination(hub);
}

void EagerBVSolverInterface::fp_bv_comb_notify_tell(const Term_* t) {
  clausifier_->notify_interface_term(t, &sink_);
}

void EagerBVSolverInterface::fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& out) {
  out.clear();
  clausifier_->make_bits(t, out, &sink_);
}

} // namespace qrx::bv::eager
