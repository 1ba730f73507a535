// Repairs of EUF models over finite sorts, and the lemmas when no repair
// exists.
#include "qrx/euf/CardinalityChecker.h"

#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TypeUniverse.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>

namespace qrx {

namespace {

// Switches the E-graph's told-atom memory and its equality propagator off
// for a scope, restoring both on every exit.
class QuietEgraph {
public:
  // Both settings are read before either is changed, since the destructor puts these saved values
  // back. With mute_propagator false the equality propagator keeps running and just the told-atom
  // memory is switched off.
  QuietEgraph(euf::Solver* s, bool mute_propagator)
      : s_(s), keep_(s->keep_told_atoms), propagator_(s->get_eq_propagator()),
        mute_(mute_propagator) {
    s_->keep_told_atoms = false;
    if (mute_) s_->set_eq_propagator(nullptr);
  }
  ~QuietEgraph() {
    s_->keep_told_atoms = keep_;
    if (mute_) s_->set_eq_propagator(propagator_);
  }
  QuietEgraph(const QuietEgraph&) = delete;
  QuietEgraph& operator=(const QuietEgraph&) = delete;

private:
  euf::Solver* s_;
  bool keep_;
  euf::EqPropagator* propagator_;
  bool mute_;
};

} // namespace

CardinalityChecker::CardinalityChecker(euf::Solver* solver)
    : solver_(solver), mgr_(solver->term_manager()), logger_(new Logger()) {}

// Frees the logger unless set_logger replaced it, and releases the proofs still queued. A proof
// handed out by get_lemma_proof has left the queue, so it is not released here.
CardinalityChecker::~CardinalityChecker() {
  if (own_logger_) delete logger_;
  for (proof::Proof* p : lemma_proofs_)
    proof::release(p);
}

// The checker does not take ownership of l: it must outlive its use here, and the destructor
// leaves it alone.
void CardinalityChecker::set_logger(Logger* l) {
  if (own_logger_) delete logger_;
  logger_ = l;
  own_logger_ = false;
}

Logger& CardinalityChecker::log(int level) {
  return (*logger_)("CARDINALITY") << loglevel(level) << "CARDINALITY - ";
}

bool CardinalityChecker::logs(int level) const {
  return logger_->enabled(level, "CARDINALITY");
}

// Trouble means more classes than the sort has values: with two values, three classes are too many
// and two still fit. Expects a finite sort, which check ensures by counting no others.
bool CardinalityChecker::spells_trouble(const Type* t, std::uint64_t count) {
  QNumber size;
  mgr_->is_finite_domain_type(t, &size);
  return size < QNumber(static_cast<long>(count));
}

void CardinalityChecker::log_entry(const Type* t, std::uint64_t count) {
  if (!logs(2)) return;
  log(2) << "MAXCARD[" << t->to_str() << "] = " << count << endlog;
  if (spells_trouble(t, count)) log(2) << "   Spells trouble" << endlog;
}

// Asked at every satisfying Boolean assignment: without a term of a finite
// sort in the E-graph the answer is known at once; else the classes are
// walked in place, each sort looked up once per call.
bool CardinalityChecker::has_finite_classes() const {
  if (!solver_->has_finite_sort_terms()) return false;
  const Type* const boolean = mgr_->get_bool_type();
  std::vector<const Type*>& seen = seen_types_;
  seen.clear();
  bool found = false;
  solver_->for_each_representative([&](const Term_* r) {
    const Type* t = TermManager::type_of(r);
    // The walk has no early exit, so once a finite sort is found the remaining representatives
    // return at once. Only sorts that turned out not finite are remembered, as a finite one
    // settles the answer.
    if (found || t == boolean || std::find(seen.begin(), seen.end(), t) != seen.end()) return;
    if (mgr_->is_finite_domain_type(t))
      found = true;
    else
      seen.push_back(t);
  });
  return found;
}

// True means new lemmas are queued for get_lemma; false means the model was repaired or no lemma
// was added. Repair goes first because it leaves no clause behind.
bool CardinalityChecker::check() {
  std::vector<const Term_*> reps;
  solver_->get_all_representatives(&reps);
  log(2) << "Number of representants = " << reps.size() << endlog;
  OccurrenceMap occ;
  for (const Term_* r : reps) {
    const Type* t = TermManager::type_of(r);
    if (t != mgr_->get_bool_type() && mgr_->is_finite_domain_type(t)) ++occ[t];
  }
  if (do_check_fix_euf_model(reps, occ)) return false;
  return do_check_generate_lemmas(reps, occ);
}

// Remembers the last enumeration sort and its values. A false answer leaves enum_values_ holding
// another sort's values, so read them only right after a true answer for the sort at hand.
bool CardinalityChecker::is_enum_type(const Type* t) {
  if (t == enum_type_ && t != nullptr) return true;
  std::vector<const Symbol*> values;
  if (!mgr_->is_enum_type(t, &values)) return false;
  enum_type_ = t;
  enum_values_ = std::move(values);
  return true;
}

// Tries to merge surplus classes by equating each representative of an overfull sort with a model
// value. The trial runs under a checkpoint that is undone either way; on success the equalities
// are kept for begin_build_model to assert again. When no sort is overfull it succeeds with an
// empty list.
bool CardinalityChecker::do_check_fix_euf_model(const std::vector<const Term_*>& reps,
                                                const OccurrenceMap& occ) {
  model_fixed_ = false;
  QuietEgraph quiet(solver_, true);
  bool pushed = false;
  std::vector<const Term_*> equalities;
  for (const auto& [type, count] : occ) {
    log_entry(type, count);
    if (!spells_trouble(type, count)) continue;
    // One checkpoint covers all overfull sorts, so a later sort is tested together with the merges
    // of the earlier ones, and a single backtrack undoes everything.
    if (!pushed) {
      solver_->push_checkpoint();
      pushed = true;
    }
    for (const Term_* t : reps) {
      if (TermManager::type_of(t) != type) continue;
      const Term_* value = nullptr;
      if (is_enum_type(type)) {
        // Every non-value representative gets the same first value. With values a and b and
        // classes a, x and y, x = a and y = a leave one class, unless a disequality such as x != y
        // makes the check fail.
        if (!mgr_->is_enum_value(t->get_symbol()) && !enum_values_.empty())
          value = mgr_->make_constant(enum_values_.front());
      } else {
        for (TheorySolver* s : theory_solvers_)
          if ((value = s->get_model_value(t)) != nullptr) break;
      }
      if (value == nullptr || value == t) continue;
      const Term_* e = make_interface_equality(mgr_, t, value);
      equalities.push_back(e);
      if (!solver_->has_node(e)) solver_->tell_atom(e);
      solver_->push_constraint(e, true);
    }
    if (!solver_->check()) {
      solver_->backtrack(1);
      return false;
    }
  }
  if (pushed) solver_->backtrack(1);
  fix_equalities_ = std::move(equalities);
  model_fixed_ = true;
  return true;
}

bool CardinalityChecker::do_check_generate_lemmas(const std::vector<const Term_*>& reps,
                                                  const OccurrenceMap& occ) {
  bool made = false;
  const Term_* true_term = mgr_->get_true_term();
  const Term_* false_term = mgr_->get_false_term();
  for (const auto& [type, count] : occ) {
    log_entry(type, count);
    const bool trouble = spells_trouble(type, count);
    QNumber size;
    mgr_->is_finite_domain_type(type, &size);
    // Strictly below the limit each term gets its own clause over the values; from the limit
    // upwards one clause over pairs of representatives is built instead, which needs no list of
    // values.
    if (trouble && size < QNumber(static_cast<long>(small_domain_limit_))) {
      log(2) << "Special case" << endlog;
      std::vector<const Term_*> values;
      mgr_->get_finite_domain(type, values);
      for (const Term_* t : reps) {
        // A term is recorded before its clause is built, so it is instantiated once until
        // retract_lemma forgets it. Terms that prove to be values are recorded too and skipped
        // from then on.
        if (TermManager::type_of(t) != type || !instantiated_terms_.insert(t).second) continue;
        if (logs(2)) log(2) << "forcing instantiation of " << t->to_str() << endlog;
        std::vector<TheoryLit> clause;
        bool is_value = false;
        for (const Term_* v : values) {
          // t itself a value: without simplification its equality with
          // itself is not the constant true.
          const Term_* e = t == v ? true_term : mgr_->make_equal(t, v);
          if (e == true_term) {
            is_value = true;
            break;
          }
          // An equality that is already false adds nothing to the disjunction t = v1 or ... or t =
          // vn.
          if (e != false_term) clause.emplace_back(e, false);
        }
        if (is_value) continue;
        lemmas_.push_back(std::move(clause));
        lemma_terms_.push_back(t);
        if (solver_->produce_proofs) lemma_proofs_.push_back(new CardValueProof(t));
        made = true;
      }
    } else if (trouble) {
      // With more classes than values, two representatives must be equal, so the clause is the
      // disjunction of all pairwise equalities. Four representatives give at most 3 + 2 + 1 = 6
      // literals.
      std::vector<const Term_*> list;
      for (const Term_* t : reps)
        if (TermManager::type_of(t) == type) list.push_back(t);
      std::vector<TheoryLit> clause;
      Logger& l = log(2) << "   Clause [ ";
      bool dropped = false;
      for (std::size_t i = 0; i + 1 < list.size() && !dropped; ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j) {
          const Term_* e = mgr_->make_equal(list[i], list[j]);
          // One true equality satisfies the whole clause, so it is dropped and nothing is queued
          // for this sort.
          if (e == true_term) {
            dropped = true;
            break;
          }
          if (e == false_term) continue;
          l << e->get_id() << " ";
          clause.emplace_back(e, false);
        }
      l << "] " << clause.size() << endlog;
      if (!dropped) {
        lemmas_.push_back(std::move(clause));
        // The null entry keeps lemma_terms_ in step with lemmas_, and later becomes a null handle
        // that retract_lemma ignores.
        lemma_terms_.push_back(nullptr);
        if (solver_->produce_proofs) lemma_proofs_.push_back(new CardMergeProof());
        made = true;
      }
    }
    log(2) << "Added " << lemmas_.size() << " clauses" << endlog;
  }
  return made;
}

// Asserts the repair again and leaves its checkpoint open while the model is read. model_fixed_
// stays set so that end_build_model knows to pop it; the two calls must therefore come in pairs.
void CardinalityChecker::begin_build_model() {
  if (!model_fixed_) return;
  solver_->push_checkpoint();
  QuietEgraph quiet(solver_, true);
  for (const Term_* e : fix_equalities_) {
    if (!solver_->has_node(e)) solver_->tell_atom(e);
    solver_->push_constraint(e, true);
  }
  fix_equalities_.clear();
}

void CardinalityChecker::end_build_model() {
  QuietEgraph quiet(solver_, false);
  if (model_fixed_) solver_->backtrack(1);
  model_fixed_ = false;
  fix_equalities_.clear();
}

// Picks enumeration values by the same rule as the repair, so both agree. For other sorts the
// first theory solver with a value wins, and t stands for itself when none has one.
const Term_* CardinalityChecker::get_value(const Term_* t) {
  const Type* type = TermManager::type_of(t);
  if (is_enum_type(type)) {
    if (mgr_->is_enum_value(t->get_symbol()) || enum_values_.empty()) return t;
    return mgr_->make_constant(enum_values_.front());
  }
  for (TheorySolver* s : theory_solvers_)
    if (const Term_* v = s->get_model_value(t)) return v;
  return t;
}

bool CardinalityChecker::create_numbers(const Type* t, unsigned long count,
                                        std::vector<const Term_*>& out) {
  out.reserve(out.size() + count);
  return mgr_->get_finite_domain(t, out, count);
}

// Takes lemmas in the order they were queued and moves the clause out, replacing what out held.
// Throws when the queue is empty.
TheoryLemmaInfo CardinalityChecker::get_lemma(std::vector<TheoryLit>& out) {
  if (lemmas_.empty()) throw error("no cardinality lemma is waiting");
  out = std::move(lemmas_.front());
  lemmas_.pop_front();
  TheoryLemmaInfo info;
  info.flags = tl_permanent | tl_no_interface_scan | tl_itp_groups;
  // A value lemma is known by its term, which gets a new one once the
  // search drops it (a pop of a backtrack point takes lemmas over atoms made
  // inside it).
  info.handle = const_cast<Term_*>(lemma_terms_.front());
  lemma_terms_.pop_front();
  return info;
}

// Forgetting the term lets the next check build its value clause again.
void CardinalityChecker::retract_lemma(void* handle) {
  if (handle != nullptr) instantiated_terms_.erase(static_cast<const Term_*>(handle));
}

// The handle is ignored: proofs come out purely in queue order. With proofs on, call this once per
// get_lemma, or the proofs fall out of step with their lemmas.
proof::Proof* CardinalityChecker::get_lemma_proof(void*) {
  if (lemma_proofs_.empty()) throw error("no cardinality lemma proof is waiting");
  proof::Proof* p = lemma_proofs_.front();
  lemma_proofs_.pop_front();
  return p;
}

// Only value lemmas can be interpolated; a merge lemma, whose equalities may span both sides,
// throws. The term's side decides: on the A side the negated lemma already contradicts A, giving
// false, and on the B side it contradicts B, giving true. A common term is treated as A's.
const Term_* CardinalityChecker::get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                                        proof::Proof* p) {
  auto* value = dynamic_cast<CardValueProof*>(p);
  if (value == nullptr) throw error("interpolation not supported for cardinality constraints");
  switch (c->classify(value->term, false)) {
  case itp::TheoryAtomClassifier::A_LOCAL:
  case itp::TheoryAtomClassifier::AB_COMMON:
    return mgr_->get_false_term();
  case itp::TheoryAtomClassifier::B_LOCAL:
    return mgr_->get_true_term();
  default:
    throw error("uncolorable term in cardinality constraint");
  }
}

} // namespace qrx
