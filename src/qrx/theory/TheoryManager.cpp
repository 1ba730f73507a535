// Routing between the CDCL engine and the theory solvers.
#include "qrx/theory/TheoryManager.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/Proof.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

TheoryManager::TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* engine)
    : config_(config), tm_(tm), engine_(engine) {
  lemmas_.emplace_back(); // id 0 is never handed out
  if (config_ != nullptr && config_->eq_propagation)
    eq_propagator_ = std::make_unique<TheoryEqPropagator>();
}

TheoryManager::~TheoryManager() = default;

// The subscribed raw pointer stays good after the move below, since moving a unique_ptr does not
// move the solver. enabled_ grows in step with solvers_, and a solver's index there is its name in
// var_solvers_, implied_by_ and the lemma records.
void TheoryManager::add_solver(std::unique_ptr<TheorySolver> s) {
  if (polarity_ != nullptr) s->set_polarity_checker(polarity_);
  if (eq_propagator_ != nullptr) {
    s->set_eq_propagator(eq_propagator_.get());
    eq_propagator_->subscribe(s.get());
  }
  solvers_.push_back(std::move(s));
  enabled_.push_back(true);
}

void TheoryManager::set_polarity_checker(PolarityChecker* p) {
  polarity_ = p;
  for (const auto& s : solvers_)
    s->set_polarity_checker(p);
}

bool TheoryManager::filtered(Lit lit) const {
  const int v = dpll::var(lit);
  // A ghost: implied by a learnt clause although no recorded clause needs it.
  const dpll::GhostFilter* ghosts = engine_->ghost_filter();
  if (ghosts != nullptr && engine_->config()->ghost_filtering && engine_->reason_is_learnt(v) &&
      ghosts->is_ghost(lit, true))
    return true;
  if (polarity_ == nullptr || !config_->pure_literal_filtering) return false;
  // Code 1 filters the positive literal and code 2 the negated one; another value filters neither.
  const int pol = (*polarity_)(engine_->var_term(dpll::var(lit)));
  return (pol == 1 && !dpll::sign(lit)) || (pol == 2 && dpll::sign(lit));
}

// ---------------------------------------------------------------------------
// Atoms

void TheoryManager::tell_atom(const Term_* atom, int var) {
  const auto need = static_cast<std::size_t>(var) + 1;
  // Variables may arrive with gaps: telling variable 5 first makes six entries, and 0 to 4 count
  // as Boolean until they are told themselves.
  if (boolean_.size() < need) {
    boolean_.resize(need, true);
    var_solvers_.resize(need);
  }
  // Without a term manager this test alone decides. With one, a term that is not of Boolean type
  // or is a connective also counts as purely Boolean, and no solver hears of it.
  bool purely_boolean = atom == nullptr || atom->get_arity() == 0;
  if (!purely_boolean && tm_ != nullptr) {
    purely_boolean = TermManager::type_of(atom) != tm_->get_bool_type() ||
                     tm_->is_bool_connective(atom->get_symbol());
  }
  boolean_[var] = purely_boolean;
  var_solvers_[var].clear();
  if (purely_boolean) return;
  // Only enabled solvers that take the atom are listed, so do_assume and retract_atom can go by
  // the list without testing enabled_.
  for (std::size_t i = 0; i < solvers_.size(); ++i)
    if (enabled_[i] && solvers_[i]->tell_atom(atom).second)
      var_solvers_[var].push_back(static_cast<int>(i));
}

// Entries above var are dropped without telling a solver, so atoms must be retracted from the
// highest variable down. With eight entries, retracting variable 5 cuts the tables to six, tells
// the solvers listed for 5, then cuts to five.
void TheoryManager::retract_atom(const Term_* atom, int var) {
  const auto keep = static_cast<std::size_t>(var) + 1;
  if (boolean_.size() > keep) {
    boolean_.resize(keep);
    var_solvers_.resize(keep);
  }
  if (!knows_var(var)) return;
  if (!boolean_[var])
    for (int s : var_solvers_[var])
      solvers_[s]->retract_atom(atom);
  boolean_.resize(var);
  var_solvers_.resize(var);
}

// ---------------------------------------------------------------------------
// Levels and scopes

void TheoryManager::new_decision_level() {
  for (std::size_t i = 0; i < solvers_.size(); ++i)
    if (enabled_[i]) solvers_[i]->new_decision_level();
}

bool TheoryManager::cancel_until(int level) {
  // Equalities found while backtracking reach the others once all are back.
  if (eq_propagator_ != nullptr) eq_propagator_->hold();
  for (std::size_t i = 0; i < solvers_.size(); ++i)
    if (enabled_[i]) solvers_[i]->cancel_until(level);
  // The conflict belongs to the undone levels; left set, it would make do_assume and check stop
  // before asking a solver.
  conflicting_ = -1;
  return eq_propagator_ == nullptr || eq_propagator_->flush();
}

void TheoryManager::push_backtrack_point() {
  for (std::size_t i = 0; i < solvers_.size(); ++i)
    if (enabled_[i]) solvers_[i]->push_backtrack_point();
}

void TheoryManager::pop_backtrack_point() {
  for (std::size_t i = 0; i < solvers_.size(); ++i)
    if (enabled_[i]) solvers_[i]->pop_backtrack_point();
}

// ---------------------------------------------------------------------------
// Assignments and checks

TheoryLit TheoryManager::theory_lit(Lit lit) const {
  return TheoryLit(engine_->var_term(dpll::var(lit)), dpll::sign(lit));
}

// An atom without an engine variable gives lit_Undef combined with the sign bit; get_next_implied
// recognises such a result by its being negative.
Lit TheoryManager::engine_lit(TheoryLit l) const {
  int v = engine_->term_var(l.atom());
  return v < 0 ? (lit_Undef | (l.negated() ? 1 : 0)) : dpll::mk_lit(v, l.negated());
}

void TheoryManager::to_engine(const std::vector<TheoryLit>& in, std::vector<Lit>& out) const {
  for (TheoryLit l : in)
    out.push_back(engine_lit(l));
}

// A literal is filtered only when it comes from the trail and was assigned above level 0. The
// first solver to refuse it is kept in conflicting_, and while that is set neither the remaining
// solvers nor later literals are served.
void TheoryManager::do_assume(Lit lit, bool from_trail) {
  const int v = dpll::var(lit);
  if (!knows_var(v)) return;
  if (from_trail && engine_->var_level(v) > 0 && filtered(lit)) return;
  const TheoryLit l = theory_lit(lit);
  for (int s : var_solvers_[v]) {
    if (conflicting_ >= 0) return;
    if (!solvers_[s]->assume(l)) conflicting_ = s;
  }
}

// A conflict left by do_assume makes this answer false without asking a solver. Otherwise the
// solvers run in order and the first to fail is recorded for get_conflict, so those after it are
// not asked.
bool TheoryManager::check(bool approx) {
  for (std::size_t i = 0; i < solvers_.size() && conflicting_ < 0; ++i)
    if (enabled_[i] && !solvers_[i]->check(approx)) conflicting_ = static_cast<int>(i);
  // The checks may have found implications in more than one solver, so get_next_implied starts
  // over at the first.
  implied_cursor_ = 0;
  return conflicting_ < 0;
}

bool TheoryManager::check_approx() {
  return check(true);
}

bool TheoryManager::check_complete() {
  return check(false);
}

// Needs a solver in conflicting_: call it after a failed assume or check and before cancel_until
// clears the index.
void TheoryManager::get_conflict(std::vector<Lit>& out) {
  lits_buf_.clear();
  solvers_[conflicting_]->get_conflict(lits_buf_);
  out.clear();
  to_engine(lits_buf_, out);
}

// The wrapper keeps the solver beside its proof because interpolation, splitting and external
// proofs are sent back to that solver.
dpll::proof::TheoryProof* TheoryManager::get_conflict_proof() {
  TheorySolver* s = solvers_[conflicting_].get();
  return new dpll::proof::TheoryProof(s, s->get_conflict_proof());
}

dpll::proof::TheoryProof* TheoryManager::get_implied_proof(Lit lit) {
  auto it = implied_by_.find(lit);
  if (it == implied_by_.end()) throw error("no theory implied the literal");
  TheorySolver* s = solvers_[it->second].get();
  return new dpll::proof::TheoryProof(s, s->get_implied_proof(theory_lit(lit)));
}

dpll::proof::TheoryProof* TheoryManager::get_lemma_proof(unsigned id) {
  const LemmaRecord& r = lemmas_[id];
  TheorySolver* s = solvers_[r.solver].get();
  return new dpll::proof::TheoryProof(s, s->get_lemma_proof(r.handle));
}

void TheoryManager::set_classifier(itp::AtomClassifier* c) {
  classifier_ = c;
  for (auto& s : solvers_)
    s->set_classifier(c);
}

// The request goes to the one solver that made the proof. A combination chain joins proofs of
// several solvers, so it is refused before p->solver is used.
const Term_* TheoryManager::get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                                   dpll::proof::TheoryProof* p) {
  if (classifier_ == nullptr) throw error("no AtomClassifier available");
  if (dynamic_cast<proof::TheoryCombinationChain*>(p->proof) != nullptr)
    throw error("can't interpolate theory combinations");
  if (p->solver == nullptr) throw error("can't interpolate lemmas of the cardinality checker");
  return p->solver->get_theory_interpolant(c, p->proof);
}

std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*>
TheoryManager::split_mixed_proof(itp::TheoryAtomClassifier* c, dpll::proof::TheoryProof* p,
                                 itp::EqItpMap& map) {
  if (classifier_ == nullptr) throw error("no AtomClassifier available");
  if (dynamic_cast<proof::TheoryCombinationChain*>(p->proof) != nullptr)
    throw error("can't split theory combinations");
  if (p->solver == nullptr) throw error("can't split lemmas of the cardinality checker");
  auto parts = p->solver->split_mixed_proof(c, p->proof, map);
  // A null part stays null instead of becoming a wrapper around nothing, so callers must expect it
  // on either side.
  auto wrap = [&](proof::Proof* q) {
    return q == nullptr ? nullptr : new dpll::proof::TheoryProof(p->solver, q);
  };
  return {wrap(parts.first), wrap(parts.second)};
}

// Recurses through combination chains. The children are the receiving solver's proof, then for
// each link the equality and its proof: two links give five children. One null sub-proof makes the
// whole result null.
ExternalProof* TheoryManager::get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* p) {
  if (ExternalProof* e = pm->find_in_cache(p->proof)) return e;
  if (auto* chain = dynamic_cast<proof::TheoryCombinationChain*>(p->proof)) {
    std::vector<ExternalProof*> kids;
    ExternalProof* first = get_external_proof(pm, chain->theory_proof);
    if (first == nullptr) return nullptr;
    kids.push_back(first);
    for (const auto& [eq, tp] : chain->links) {
      kids.push_back(pm->get_term_proof(make_interface_equality(tm_, eq->lhs, eq->rhs)));
      ExternalProof* sub = get_external_proof(pm, tp);
      if (sub == nullptr) return nullptr;
      kids.push_back(sub);
    }
    return pm->new_ExternalProof("nelson-oppen", kids.size(), kids.data());
  }
  return p->solver == nullptr ? nullptr : p->solver->get_external_proof(pm, p->proof);
}

// The cursor stays on a solver until that solver answers a null literal, so skipping a literal
// means asking the same solver again. Skipped are literals without an engine variable, already
// assigned or filtered. Once past the last solver, the answer is lit_Undef until check resets the
// cursor.
Lit TheoryManager::get_next_implied() {
  while (implied_cursor_ < solvers_.size()) {
    const std::size_t s = implied_cursor_;
    if (!enabled_[s]) {
      ++implied_cursor_;
      continue;
    }
    TheoryLit l = solvers_[s]->get_next_implied();
    if (l.is_null()) {
      ++implied_cursor_;
      continue;
    }
    Lit p = engine_lit(l);
    if (p < 0 || !engine_->is_undef(p)) continue;
    // Above level 0, a literal of a polarity that never occurs is of no use.
    if (engine_->decision_level() > 0 && filtered(p)) continue;
    // get_explanation and get_implied_proof find the solver through this entry; a later
    // implication of the same literal replaces it.
    implied_by_[p] = static_cast<int>(s);
    return p;
  }
  return lit_Undef;
}

bool TheoryManager::get_explanation(Lit lit, bool needed, std::vector<Lit>& out) {
  auto it = implied_by_.find(lit);
  if (it == implied_by_.end()) throw error("no theory implied the literal");
  // The solver writes to the buffer first, so a false answer leaves out untouched.
  lits_buf_.clear();
  if (!solvers_[it->second]->get_explanation(theory_lit(lit), needed, lits_buf_)) return false;
  out.clear();
  to_engine(lits_buf_, out);
  return true;
}

// ---------------------------------------------------------------------------
// Lemmas

bool TheoryManager::has_lemmas() {
  // Call this before get_lemma and act on a true answer only: it leaves in lemma_solver_ the
  // solver that get_lemma will ask.
  for (std::size_t i = 0; i < solvers_.size(); ++i)
    if (enabled_[i] && solvers_[i]->has_lemmas()) {
      lemma_solver_ = static_cast<int>(i);
      return true;
    }
  return false;
}

unsigned TheoryManager::get_lemma(std::vector<Lit>& out, bool* tell_ghost, bool* permanent) {
  unsigned id;
  // Identifiers of retracted lemmas are reused, last freed first, so one kept past retract_lemma
  // may come to name another lemma.
  if (!free_lemma_ids_.empty()) {
    id = free_lemma_ids_.back();
    free_lemma_ids_.pop_back();
  } else {
    id = static_cast<unsigned>(lemmas_.size());
    lemmas_.emplace_back();
  }
  lits_buf_.clear();
  TheoryLemmaInfo info = solvers_[lemma_solver_]->get_lemma(lits_buf_);
  lemmas_[id] = LemmaRecord{lemma_solver_, info.handle};
  *tell_ghost = (info.flags & tl_permanent) != 0;
  *permanent = (info.flags & tl_permanent) != 0 && (info.flags & tl_removable) == 0;
  for (TheoryLit l : lits_buf_) {
    int v = -1;
    // A lemma may bring atoms the engine does not know yet, for which engine_lit would give no
    // usable literal; make_proxy supplies the variable.
    engine_->make_proxy(l.atom(), &v);
    // The lemma adds occurrences of its literals; untold, the checker could let filtered hold back
    // a literal that the lemma now uses.
    if (polarity_ != nullptr) polarity_->add_literal(l.atom(), l.negated());
    out.push_back(dpll::mk_lit(v, l.negated()));
  }
  return id;
}

void TheoryManager::retract_lemma(unsigned id) {
  LemmaRecord& r = lemmas_[id];
  solvers_[r.solver]->retract_lemma(r.handle);
  r = LemmaRecord{};
  free_lemma_ids_.push_back(id);
}

// ---------------------------------------------------------------------------
// Models

int TheoryManager::boolean_model_found() {
  return -1;
}

void TheoryManager::build_model() {
  for (std::size_t i = 0; i < solvers_.size(); ++i)
    if (enabled_[i]) solvers_[i]->build_model();
}

} // namespace qrx
