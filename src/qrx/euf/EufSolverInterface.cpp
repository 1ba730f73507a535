// The EUF theory solver over the E-graph.
#include "qrx/euf/EufSolverInterface.h"

#include "qrx/euf/Interpolator.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/proof/ProofManager.h"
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

// Leaves dynamic Ackermann expansion off, and without the adaptive switch too, as the member
// defaults say.
EufSolverInterface::EufSolverInterface(TermManager* tm, bool produce_proofs, Services* services)
    : TheorySolver(tm, services), egraph_(tm) {
  egraph_.produce_proofs = produce_proofs;
  egraph_.keep_told_atoms = true;
}

EufSolverInterface::EufSolverInterface(TermManager* tm, bool produce_proofs,
                                       const Configuration::Theory::Euf& cfg, Services* services)
    : EufSolverInterface(tm, produce_proofs, services) {
  dyn_ack_ = cfg.dyn_ack;
  dyn_ack_threshold_ = cfg.dyn_ack_threshold;
  dyn_ack_limit_ = cfg.dyn_ack_limit;
  // Proofs (and so interpolants) keep expansion as configured.
  dyn_ack_adaptive_ = dyn_ack_ == 0 && !produce_proofs;
  // The adaptive mode needs the congruence pairs recorded while expansion is still off, because
  // their number is what it decides on.
  egraph_.record_congruences = dyn_ack_ > 0 || dyn_ack_adaptive_;
}

EufSolverInterface::~EufSolverInterface() {
  qrx::proof::release(last_proof_);
  // The map owns its equalities: they are clones made by assume, and whoever drops an entry must
  // destroy it.
  for (auto& [atom, eq] : foreign_equalities_)
    eq->destroy();
}

void EufSolverInterface::set_eq_propagator(TheoryEqPropagator* p) {
  eq_propagator_ = p;
  // The E-graph gets the internal propagator only while an outside one is set, and notify_equality
  // forwards from the first to the second.
  egraph_.set_eq_propagator(p != nullptr ? &propagator_ : nullptr);
}

// An uninterpreted atom is owned, and so is an equality with an uninterpreted application on
// either side. For example f(x) = y is owned, while x = y between two constants is not, since both
// sides have arity 0.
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
  // A read of an array of Booleans (arrays over Booleans exist where
  // Boolean arguments are allowed) joins the class of its value, as an
  // uninterpreted predicate does: congruence then compares its value with
  // those of the reads it is merged with.
  const bool takes = own || term_manager->is_equality(atom->get_symbol()) ||
                     term_manager->is_array_read(atom->get_symbol());
  if (verbose(4)) log(4, "EUF") << "tell_atom: " << atom->to_shallow_str() << endlog;
  // The atom enters the E-graph whatever the two answers are; they only tell the caller whether it
  // is owned and whether it is taken.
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
  // Checkpoint and counter have to move together, because cancel_until turns a difference of
  // levels into a number of checkpoints.
  egraph_.push_checkpoint();
  ++decision_levels_;
}

void EufSolverInterface::cancel_until(int level) {
  log(3, "EUF") << "canceling until: " << level << endlog;
  if (decision_levels_ >= level) {
    const int depth = static_cast<int>(egraph_.checkpoint_depth());
    // The counter is first lowered to the checkpoints that exist, so that backtrack is not asked
    // for more than there are. With 5 levels counted, 4 checkpoints and target 2, the counter
    // becomes 4 and 2 checkpoints are undone.
    if (depth < decision_levels_) decision_levels_ = depth;
    if (decision_levels_ > level) {
      egraph_.backtrack(static_cast<unsigned>(decision_levels_ - level));
      decision_levels_ = level;
    }
  }
  // Literals still queued are dropped even when no level is undone, such as those left behind by a
  // check that ended in a conflict.
  pending_literals_.clear();
}

void EufSolverInterface::push_backtrack_point() {
  // The limit passed on is the count after the increment, so the first push sets it to 1.
  egraph_.set_backtrack_keep_told_checkpoint_limit(static_cast<unsigned>(++backtrack_points_));
}

void EufSolverInterface::pop_backtrack_point() {
  // Needs an earlier push to match: a count below zero would become a huge unsigned limit.
  egraph_.set_backtrack_keep_told_checkpoint_limit(static_cast<unsigned>(--backtrack_points_));
}

// Merely queues the literal. The E-graph sees it in check, so a conflict shows up there and the
// answer here is true in every case.
bool EufSolverInterface::assume(TheoryLit l) {
  if (verbose(4)) log(4, "EUF") << "assume lit: " << lit_text(l) << endlog;
  pending_literals_.push_back(l);
  auto it = foreign_equalities_.find(l.atom());
  // Once the engine asserts the equality itself, the literal can stand for itself in explanations,
  // and the other solver's explanation is dropped.
  if (it != foreign_equalities_.end() && !l.negated()) {
    it->second->destroy();
    foreign_equalities_.erase(it);
  }
  return true;
}

// Takes an equality derived by another solver. It is asserted like a literal, but the clone kept
// under its atom lets to_literals replace it later by the literals that it came from.
bool EufSolverInterface::assume(TheoryEq* e) {
  const Term_* q = make_interface_equality(term_manager, e->lhs, e->rhs);
  if (verbose(4)) log(4, "EUF") << "assume eq: " << q->to_shallow_str() << endlog;
  if (egraph_.has_node(q)) return true;
  egraph_.tell_atom(q);
  TheoryEq*& slot = foreign_equalities_[q];
  // An entry can outlive its E-graph node, so an older clone may still sit here and must be
  // destroyed before it is overwritten.
  if (slot != nullptr) slot->destroy();
  // The caller's object may be gone by the time an explanation is wanted, as with the stack object
  // in notify_equality, so a clone is stored.
  slot = e->clone();
  pending_literals_.push_back(TheoryLit(q, false));
  return true;
}

// Feeds the queue to the E-graph one literal at a time and checks after each, stopping at the
// first conflict. The literals behind it stay queued until the next cancel_until.
bool EufSolverInterface::check(bool approximate) {
  if (!pending_literals_.empty() && termination_test != nullptr) (*termination_test)();
  bool ok = egraph_.check();
  while (ok && !pending_literals_.empty()) {
    const TheoryLit l = pending_literals_.front();
    if (verbose(4)) log(4, "EUF") << "assume: " << lit_text(l) << endlog;
    // A queued atom may have no node at this point, and it needs one before it can be constrained.
    if (!egraph_.has_node(l.atom())) egraph_.tell_atom(l.atom());
    egraph_.push_constraint(l.atom(), !l.negated());
    pending_literals_.pop_front();
    ok = egraph_.check();
  }
  log(4, "EUF") << "check(" << approximate << "): " << ok << endlog;
  if (approximate && !ok && dyn_ack_ != 0) enqueue_dyn_ack_lemmas();
  return ok;
}

// Rewrites an E-graph reason into literals the engine knows, replacing each foreign equality by
// its own explanation. The two vectors must be distinct, because out is cleared before lits is
// read; the callers collect into reason_ or a local vector for that purpose.
void EufSolverInterface::to_literals(const std::vector<TheoryLit>& lits,
                                     std::vector<TheoryLit>& out) {
  out.clear();
  out.reserve(lits.size());
  std::vector<TheoryLit> foreign;
  for (TheoryLit l : lits) {
    // Foreign equalities are asserted positively, so a negated literal stands for itself even if
    // its atom is in the map.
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

// Has the E-graph explain the conflict and keeps the proof for get_conflict_proof, releasing the
// one held before. The explanation also refreshes what observe_congruence_conflict measures, so
// that call comes after it.
void EufSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  reason_.clear();
  qrx::proof::release(last_proof_);
  bool first_negated = false;
  last_proof_ = egraph_.get_conflict(reason_, first_negated);
  if (dyn_ack_adaptive_) observe_congruence_conflict();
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
  // The caller receives a reference of its own, while last_proof_ keeps the solver's until the
  // next conflict or explanation replaces it.
  ++last_proof_->refcount;
  return last_proof_;
}

TheoryLit EufSolverInterface::get_next_implied() {
  const Term_* atom = nullptr;
  bool negated = false;
  std::size_t position = 0;
  while (egraph_.get_next_implied(&atom, &negated, &position)) {
    // An equality that came from another solver is not reported back as news, unless it is implied
    // with the negative sign.
    if (!negated && foreign_equalities_.count(atom) != 0) continue;
    // The position is saved so that a later explanation can refer to the point of the implication.
    // A newer implication of the same atom overwrites it.
    implied_positions_[atom] = position;
    const TheoryLit l(atom, negated);
    if (verbose(4)) log(4, "EUF") << "get_next_implied: " << lit_text(l) << endlog;
    return l;
  }
  return TheoryLit();
}

// Without a request it returns false and leaves out untouched, so the work is put off until the
// reason is needed. A literal that get_next_implied has not handed out is an error.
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

// The literal is ignored: the proof returned is the last one stored, so get_explanation for that
// literal must come directly before.
proof::Proof* EufSolverInterface::get_implied_proof(TheoryLit) {
  if (last_proof_ == nullptr) throw error("EUF: no explanation proof available");
  ++last_proof_->refcount;
  return last_proof_;
}

// The sign of the literal plays no part in the lookup. The map keeps ownership of the result,
// which is gone once the atom is asserted positively or the entry is replaced.
TheoryEq* EufSolverInterface::get_teq(TheoryLit l) const {
  auto it = foreign_equalities_.find(l.atom());
  return it == foreign_equalities_.end() ? nullptr : it->second;
}

bool EufSolverInterface::is_alien(const Term_* t) {
  return is_alien(t, true);
}

// Walks an equality by recursion on the left side and iteration on the right. The flag top holds
// only for a term that is not under an equality, where a division, exponential, sine or logarithm
// is accepted; below an equality the same term counts as interpreted and so alien.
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
  TheoryStats stats{{"egraph nodes created", std::to_string(s.nodes_created)},
                    {"egraph nodes deleted", std::to_string(s.nodes_deleted)},
                    {"num asserted equalities", std::to_string(s.asserted_equalities)},
                    {"num asserted inequalities", std::to_string(s.asserted_inequalities)},
                    {"num merges", std::to_string(s.merges)},
                    {"num merges undone", std::to_string(s.merges_undone)},
                    {"num atoms retold", std::to_string(s.atoms_retold)}};
  // With the adaptive mode these two lines appear only after expansion has switched itself on.
  if (dyn_ack_ != 0) {
    stats.emplace_back("dynamic ackermann lemmas generated", std::to_string(lemmas_generated_));
    stats.emplace_back("dynamic ackermann lemmas deleted", std::to_string(lemmas_deleted_));
  }
  return stats;
}

// ---------------------------------------------------------------------------
// Dynamic Ackermann expansion

std::size_t EufSolverInterface::PairHash::operator()(const TermPair& p) const {
  // The order of the pair counts: ids 3 and 5 give 3 * 2^32 + 5, and the reversed pair gives 5 *
  // 2^32 + 3. Lemmas for predicates rely on the two directions being separate entries.
  return static_cast<std::size_t>((static_cast<std::uint64_t>(p.first->get_id()) << 32) +
                                  static_cast<std::uint64_t>(p.second->get_id()));
}

void EufSolverInterface::observe_congruence_conflict() {
  // A chain this long costs the CDCL engine one conflict per combination of
  // the choices along it unless its congruences become clauses.
  constexpr std::size_t long_chain = 3;
  constexpr std::uint64_t min_chain_conflicts = 32;
  ++theory_conflicts_;
  if (egraph_.congruence_pairs.size() >= long_chain) ++chain_conflicts_;
  // Both conditions must hold: at least 32 chain conflicts, and at least half of the total. 32 of
  // 64 switches expansion on, since 64 < 64 is false, while 32 of 65 does not.
  if (chain_conflicts_ < min_chain_conflicts || 2 * chain_conflicts_ < theory_conflicts_) return;
  log(2, "EUF") << "switching dynamic Ackermann expansion on after " << chain_conflicts_ << " of "
                << theory_conflicts_ << " conflicts through congruence chains" << endlog;
  dyn_ack_ = 2;
  // The switch is one-way: from here on get_conflict stops counting, and check starts to queue
  // lemmas.
  dyn_ack_adaptive_ = false;
}

void EufSolverInterface::enqueue_dyn_ack_lemmas() {
  // A limit of 0 means no limit.
  if (dyn_ack_limit_ != 0 && active_lemmas_ >= dyn_ack_limit_) return;
  const auto& pairs = egraph_.congruence_pairs;
  std::size_t n = pairs.size();
  // Mode 1 takes at most the first pair, and that only if the E-graph flags a congruence before a
  // hypothesis. Other nonzero modes take the whole list.
  if (dyn_ack_ == 1) n = egraph_.congruence_before_hypothesis && n > 0 ? 1 : 0;
  for (std::size_t i = 0; i < n; ++i) {
    CongruenceCount& c = congruence_counts_[pairs[i]];
    // A pair whose lemma is live is not counted, so it cannot be queued again until retract_lemma
    // erases its entry.
    if (c.active) continue;
    // The test is for equality, not for at least, so a pair is queued once, at the moment it
    // reaches the threshold. With threshold 3 the third sighting queues it and the fourth does
    // not.
    if (++c.count != dyn_ack_threshold_) continue;
    const Symbol* s = pairs[i].first->get_symbol();
    if (term_manager->is_uninterpreted_function(s) ||
        dyn_ack_tags_.count(static_cast<int>(term_manager->get_tag(s))) != 0)
      pending_pairs_.push_back(pairs[i]);
  }
}

bool EufSolverInterface::has_lemmas() {
  return !pending_pairs_.empty() || !companion_lemma_.empty();
}

// Hands out one lemma per call, and a waiting companion goes before the queue. Call it only after
// has_lemmas returned true, since with nothing waiting it throws.
TheoryLemmaInfo EufSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  std::uint64_t id;
  if (!companion_lemma_.empty()) {
    out.insert(out.end(), companion_lemma_.begin(), companion_lemma_.end());
    id = companion_lemma_id_;
    companion_lemma_.clear();
    companion_lemma_id_ = 0;
  } else {
    if (pending_pairs_.empty()) throw error("EUF: no lemma is waiting");
    const TermPair pair = pending_pairs_.front();
    pending_pairs_.pop_front();
    id = make_dyn_ack_lemma(pair, out);
  }
  ++lemmas_generated_;
  ++active_lemmas_;
  // At the limit the pairs still queued are discarded. A waiting companion is kept and may exceed
  // the limit by one.
  if (dyn_ack_limit_ != 0 && active_lemmas_ >= dyn_ack_limit_) pending_pairs_.clear();
  TheoryLemmaInfo info;
  // Identifiers start at 1, so the handle is not null. It is a number in pointer form and must not
  // be dereferenced.
  info.handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
  info.flags = tl_no_interface_scan;
  return info;
}

// Builds the clause that equal arguments give equal results. For f(a, c) and f(b, c) it is not a =
// b, or f(a, c) = f(b, c). For predicates an equality is replaced by two clauses, one for each
// direction, and the second waits in companion_lemma_.
std::uint64_t EufSolverInterface::make_dyn_ack_lemma(const TermPair& pair,
                                                     std::vector<TheoryLit>& out) {
  const auto [t1, t2] = pair;
  const std::uint64_t id = new_dyn_ack_id();
  congruence_counts_[pair].active = true;
  lemma_pairs_[id] = pair;
  TermManager* tm = term_manager;
  for (std::size_t i = 0; i < t1->get_arity(); ++i) {
    // The same term on both sides gives no literal, with or without the
    // term manager's simplification.
    if (t1->get_child(i) == t2->get_child(i)) continue;
    const Term_* e = tm->make_equal(t1->get_child(i), t2->get_child(i));
    // An argument equality that simplified to true would add a false literal to the clause, so it
    // is left out.
    if (e->get_symbol() != tm->get_true_term()->get_symbol()) out.emplace_back(e, true);
  }
  if (TermManager::type_of(t1) != tm->get_bool_type()) {
    out.emplace_back(tm->make_equal(t1, t2), false);
    return id;
  }
  // At this point out holds just the argument literals, which both directions share. This needs
  // out to be empty on entry, because anything else in it would be copied into the companion.
  companion_lemma_ = out;
  companion_lemma_id_ = new_dyn_ack_id();
  out.emplace_back(t1, true);
  out.emplace_back(t2, false);
  companion_lemma_.emplace_back(t2, true);
  companion_lemma_.emplace_back(t1, false);
  CongruenceCount& back = congruence_counts_[{t2, t1}];
  back.active = true;
  // The entry of pair was created above, and references into an unordered_map survive insertions,
  // so back stays valid across this lookup.
  back.count = congruence_counts_[pair].count;
  // The reverse direction is registered under its own identifier, so its proof and its retraction
  // work apart from the first one's.
  lemma_pairs_[companion_lemma_id_] = {t2, t1};
  return id;
}

proof::Proof* EufSolverInterface::get_lemma_proof(void* handle) {
  auto it = lemma_pairs_.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == lemma_pairs_.end()) throw error("EUF: unknown lemma identifier");
  // Makes a new proof node on each call from the pair alone, so it works only until the lemma is
  // retracted.
  return new euf::EqDynAck(it->second.first, it->second.second);
}

void EufSolverInterface::retract_lemma(void* handle) {
  auto it = lemma_pairs_.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == lemma_pairs_.end()) throw error("EUF: unknown lemma identifier");
  // Erasing the entry also resets its count, so the pair has to reach the threshold from zero
  // before it is queued again.
  congruence_counts_.erase(it->second);
  lemma_pairs_.erase(it);
  --active_lemmas_;
  ++lemmas_deleted_;
}

// ---------------------------------------------------------------------------
// Models

void EufSolverInterface::build_model(const hsh::HashSet<const Term_*>& interface_terms) {
  model_values_.clear();
  model_classes_.clear();
  model_members_.clear();
  std::vector<const Term_*> reps;
  // The classes are disjoint and each one's value depends on its members
  // alone: the order of the classes matters only to the log, which lists
  // them in term order.
  if (verbose(2))
    egraph_.get_all_representatives(&reps);
  else
    egraph_.for_each_representative([&](const Term_* r) { reps.push_back(r); });
  log(2, "EUF") << "build_model - CONGRUENCE CLASSES:" << endlog;
  auto constant = [](const Term_* t) { return t->get_symbol()->get_arity() == 0; };
  for (const Term_* r : reps) {
    const std::size_t first = model_members_.size();
    for (auto it = egraph_.congruence_class_begin(r), end = egraph_.congruence_class_end(r);
         it != end; ++it)
      model_members_.push_back(*it);
    // Offsets are stored rather than pointers, because the vector may move its storage as later
    // classes are appended.
    model_classes_[r] = {first, model_members_.size() - first};
    // This view points into the vector and is used only until the next class starts to append.
    const ClassMembers members{model_members_.data() + first, model_members_.size() - first};
    // A value of an enumerated sort is the value of its class; else an
    // interface term, a constant, an if-then-else in that order.
    const Term_* v = r;
    // v_in says whether the current choice v is an interface term, and it is kept in step with v
    // below.
    bool v_in = interface_terms.count(r) != 0;
    for (const Term_* m : members)
      if (term_manager->is_enum_value(m->get_symbol())) {
        v = m;
        v_in = true;
        break;
      }
    for (const Term_* m : members) {
      if (v_in && constant(v)) break;
      const bool m_in = interface_terms.count(m) != 0;
      // Interface membership outranks the form of the term. In a class of f(a), c and g(b) with
      // only g(b) an interface term, f(a) gives way to c, c gives way to g(b), and c would not win
      // it back if it came later.
      if (m_in != v_in) {
        if (m_in) {
          v = m;
          v_in = true;
        }
        continue;
      }
      // The first constant found keeps its place among terms of equal interface standing. An
      // if-then-else replaces only an application that is neither.
      if (constant(v)) continue;
      if (constant(m) || (term_manager->is_term_ite(m->get_symbol()) &&
                          !term_manager->is_term_ite(v->get_symbol())))
        v = m;
    }
    for (const Term_* m : members)
      model_values_[m] = v;
    if (verbose(2)) {
      Logger& l = log(2, "EUF");
      l << "---" << r->to_str() << "---\n";
      for (const Term_* m : members)
        l << "EUF - " << m->to_str() << " ";
      l << endlog;
      log(2, "EUF") << "\n-------------------------" << endlog;
    }
  }
}

const Term_* EufSolverInterface::get_model_value(const Term_* t) {
  auto it = model_values_.find(t);
  return it == model_values_.end() ? nullptr : it->second;
}

EufSolverInterface::ClassMembers
EufSolverInterface::get_model_congruence_class(const Term_* t) const {
  // Lookup works by representative alone: another member of the class gives an empty range with a
  // null start. The pointers returned hold until the next build_model.
  auto it = model_classes_.find(t);
  if (it == model_classes_.end()) return {};
  return {model_members_.data() + it->second.first, it->second.second};
}

bool EufSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  const Term_* ra = egraph_.get_representative(a);
  // A term without a class gives null, and the null test keeps two such terms from being reported
  // as equal.
  return ra != nullptr && ra == egraph_.get_representative(b);
}

// ---------------------------------------------------------------------------
// Interpolation and external proofs

euf::Interpolator& EufSolverInterface::interpolator() {
  // Made on first use and then shared by both interpolation calls. It is bound to this solver's
  // E-graph, which is declared before it and so outlives it.
  if (!interpolator_)
    interpolator_ = std::make_unique<euf::Interpolator>(term_manager, &egraph_, get_services());
  return *interpolator_;
}

const Term_* EufSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                                        proof::Proof* p) {
  // The cast yields null for a proof of another kind, and that null is what the interpolator then
  // receives.
  return interpolator().get_interpolant(c, dynamic_cast<euf::EqProof*>(p));
}

std::pair<proof::Proof*, proof::Proof*>
EufSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                      itp::EqItpMap& map) {
  return interpolator().split_mixed_proof(c, dynamic_cast<euf::EqProof*>(p), map);
}

// Converts the proof bottom-up with an explicit stack, so deep proofs do not exhaust the call
// stack. A node stays on the stack until its subproofs are in the cache, then it is visited again
// and converted. Shared subproofs are converted once.
ExternalProof* EufSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* root) {
  using namespace euf;
  std::vector<proof::Proof*> stack{root};
  std::vector<ExternalProof*> premises;
  // Collects the converted proofs; pushes those not converted yet.
  auto gather = [&](proof::Proof* node, const auto& subs) {
    premises.clear();
    bool pushed = false;
    for (proof::Proof* s : subs) {
      if (s == nullptr) {
        // A missing subproof still takes a place among the premises, filled by the term proof of
        // true, so the positions of the others do not shift.
        premises.push_back(pm->get_term_proof(term_manager->get_true_term()));
        continue;
      }
      ExternalProof* e = pm->find_in_cache(s);
      if (e == nullptr) {
        stack.push_back(s);
        pushed = true;
      }
      premises.push_back(e);
    }
    (void)node;
    // When something was pushed, premises holds null entries and must not be used. The next visit
    // builds it anew.
    return !pushed;
  };
  auto make = [&](proof::Proof* node, const char* rule) {
    // The node must be on top of the stack here, which holds because make runs only when gather
    // pushed nothing.
    stack.pop_back();
    pm->store_in_cache(node, pm->new_ExternalProof(rule, premises.size(), premises.data()));
  };
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (n != nullptr && pm->find_in_cache(n) != nullptr) {
      // A subproof shared by several parents can be pushed more than once, and the later copies
      // are dropped here.
      stack.pop_back();
    } else if (auto* h = dynamic_cast<EqHyp*>(n)) {
      premises.assign(1, pm->get_term_proof(h->atom));
      make(n, "euf-hyp");
    } else if (auto* t = dynamic_cast<EqTrans*>(n)) {
      std::vector<proof::Proof*> subs(t->steps.begin(), t->steps.end());
      if (gather(n, subs)) make(n, "euf-trans");
    } else if (auto* c = dynamic_cast<EqCongr*>(n)) {
      std::vector<proof::Proof*> subs(c->args.begin(), c->args.end());
      if (gather(n, subs)) make(n, "euf-congr");
    } else if (auto* q = dynamic_cast<EqNeq*>(n)) {
      if (gather(n, std::vector<proof::Proof*>{q->proof()})) {
        premises.insert(premises.begin(), pm->get_term_proof(q->atom()));
        make(n, "euf-neq");
      }
    } else if (auto* m = dynamic_cast<EqNumericNeq*>(n)) {
      if (gather(n, std::vector<proof::Proof*>{m->proof})) {
        // Inserting the right side first and then the left puts the premises in the order left,
        // right, subproof.
        premises.insert(premises.begin(), pm->get_term_proof(m->get_right()));
        premises.insert(premises.begin(), pm->get_term_proof(m->get_left()));
        make(n, "euf-numneq");
      }
    } else {
      // A null or unknown node ends the whole conversion. The root has not been stored by then, so
      // the final lookup finds no result for it from this run.
      stack.clear();
    }
  }
  return root == nullptr ? nullptr : pm->find_in_cache(root);
}

bool EufSolverInterface::Propagator::notify_equality(const Term_* a, const Term_* b, unsigned) {
  if (solver_->eq_propagator_ == nullptr) return true;
  // The equality lives on the stack for this one call, so a receiver that wants to keep it has to
  // clone it.
  EufEq eq(a, b, solver_);
  return solver_->eq_propagator_->propagate(solver_, &eq);
}

bool EufSolverInterface::EufEq::explain(std::vector<TheoryLit>& out,
                                        dpll::proof::TheoryProof** proof) {
  euf::Solver& g = solver->egraph_;
  // The explanation comes from the live E-graph, so it exists only while both sides share a class.
  // Otherwise out and proof are left untouched.
  if (g.get_representative(lhs) == nullptr ||
      g.get_representative(lhs) != g.get_representative(rhs))
    return false;
  std::vector<TheoryLit> atoms;
  euf::EqProof* p = g.get_congruence_reason(lhs, rhs, atoms);
  solver->to_literals(atoms, out);
  if (proof != nullptr) {
    // For terms that are not Boolean the equality proof is wrapped together with the interface
    // equality atom; a Boolean pair passes its congruence proof on as it is.
    if (TermManager::type_of(lhs) != solver->term_manager->get_bool_type())
      p = new euf::EqNeq(make_interface_equality(solver->term_manager, lhs, rhs), p, nullptr);
    *proof = new dpll::proof::TheoryProof(solver, p);
  } else {
    // With no proof requested nobody else takes the node over, so the reference is given up here.
    qrx::proof::release(p);
  }
  return true;
}

} // namespace qrx
