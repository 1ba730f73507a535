// The array theory facade: solver choice, ownership of array atoms, alien
// terms, lemma locality, proof export and interpolation.
#include "qrx/arr/ArrSolverInterface.h"

#include "qrx/arr/ArraySolver.h"
#include "qrx/arr/ArraySolverLOD.h"
#include "qrx/arr/ArrayTerms.h"
#include "qrx/arr/LemmaProof.h"
#include "qrx/arr/LitListOutput.h"
#include "qrx/arr/Interpolator.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/NoSimplification.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

namespace qrx {

namespace {
const char* const kSection = "ARR";
}

// Exactly one of solver and lod is created here and stays for the facade's lifetime; the other
// pointer remains null, and the methods below pick their path by testing which one is set. Any
// mode but 1 gets arr::Solver, which tells mode 2 from the rest itself when it chooses its
// read-over-write lemmas. Both engines work on the objects of euf, which must therefore outlive
// this facade.
ArrSolverInterface::ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* tm,
                                       EufSolverInterface* euf, Services* services)
    : TheorySolver(tm, services), config(config), mode(config->mode) {
  if (mode != 1) {
    solver = std::make_unique<arr::Solver>(config, tm, &euf->egraph());
    solver->set_logger(logger);
  } else {
    lod = std::make_unique<arr::ArraySolverLOD>(config, tm, euf);
    lod->set_logger(logger);
  }
}

ArrSolverInterface::~ArrSolverInterface() {
  // A split lemma sits either in the queue or in the map, never in both, because get_lemma takes
  // it out of the first as it enters the second. The two loops therefore free each lemma once.
  for (BoolIndexLemma* l : bool_index_queue) {
    proof::release(l->proof);
    delete l;
  }
  for (auto& [h, l] : bool_index_lemmas) {
    proof::release(l->proof);
    delete l;
  }
}

void ArrSolverInterface::split_bool_indices(const Term_* atom) {
  TermManager* tm = term_manager;
  const Term_* t_true = tm->get_true_term();
  const Term_* t_false = tm->get_false_term();
  // A configuration with no enclosing one leaves this pointer null, which counts as proofs off.
  const Configuration* all = config->owner->owner.get();
  const bool proofs = all != nullptr && all->proof_generation;
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{atom};
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    // Terms share subterms, so one can be pushed several times; it is expanded only at its first
    // visit.
    if (!seen.insert(t).second) continue;
    for (std::uint64_t k = 0; k < t->get_arity(); ++k)
      stack.push_back(t->get_child(k));
    const Type* element = nullptr;
    // Tested on each subterm before the filter on reads and writes below, so a plain array
    // variable with Boolean elements sets the flag too.
    if (tm->is_array_type(TermManager::type_of(t), nullptr, &element) &&
        element == tm->get_bool_type())
      bool_elements = true;
    const Symbol* s = t->get_symbol();
    if (!tm->is_array_read(s) && !tm->is_array_write(s)) continue;
    const Term_* p = t->get_child(1);
    // At the indices true and false there is nothing to split: the lemmas would only equate the
    // term with itself.
    if (TermManager::type_of(p) != tm->get_bool_type() || p == t_true || p == t_false) continue;
    // This set outlives the call: a term met again in a later atom gets no second pair of lemmas
    // while it is still recorded here.
    if (!bool_index_terms.insert(t).second) continue;
    // The literal of p is taken on the atom under its negations.
    const Term_* atom_of_p = p;
    // Each negation stripped turns flip over. For p = not q, flip ends true, so the case value =
    // true yields the literal q, giving q or a[p] = a[true]: if q is false, p is true and the
    // equality must hold. For p = not not q, flip is false again and the literals are those of q
    // itself.
    bool flip = false;
    for (; tm->get_tag(atom_of_p->get_symbol()) == SymbolTag::NOT; flip = !flip)
      atom_of_p = atom_of_p->get_child(0);
    for (bool value : {true, false}) {
      const Term_* v = value ? t_true : t_false;
      const Term_* at = nullptr;
      {
        // The block limits the suspended simplification to building this one term; it is on again
        // when the equality of t and at is made below.
        NoSimplification off(tm);
        at = tm->is_array_write(s) ? tm->make_array_write(t->get_child(0), v, t->get_child(2))
                                   : tm->make_array_read(t->get_child(0), v);
      }
      // The lemma is a raw allocation owned by bool_index_queue from the push below. Its literals
      // are complete at construction, since the proof made next takes them from it.
      auto* l = new BoolIndexLemma{
          t, {TheoryLit(atom_of_p, value != flip), TheoryLit(arr::equal(tm, t, at), false)}};
      if (proofs) l->proof = new arr::RoWProof(l->literals);
      log(4, kSection) << "split at a Boolean index: " << outlitlist(*tm, l->literals) << endlog;
      bool_index_queue.push_back(l);
    }
  }
}

// Handles of both kinds reach the callers: addresses of split lemmas and the term keys set by
// arr::Solver. Looking the address up tells them apart without dereferencing it.
bool ArrSolverInterface::is_bool_index_lemma(void* handle) const {
  return !bool_index_lemmas.empty() && bool_index_lemmas.count(handle) != 0;
}

void ArrSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  if (solver != nullptr) solver->set_logger(l);
  if (lod != nullptr) lod->set_logger(l);
}

void ArrSolverInterface::set_termination_test(const TerminationTest* t) {
  if (solver != nullptr) solver->set_termination_test(t);
  if (lod != nullptr) lod->set_termination_test(t);
}

// Only arr::Solver is given the checker; in mode 1 it stays with the base class alone.
void ArrSolverInterface::set_polarity_checker(const PolarityChecker* p) {
  TheorySolver::set_polarity_checker(p);
  if (solver != nullptr) solver->set_polarity_checker(p);
}

void ArrSolverInterface::set_model_computer(arr::ModelComputer* mc) {
  // The facade keeps the pointer whatever the configuration says, while arr::Solver gets it only
  // under model generation. That is why keeps_models asks the solver for its own pointer instead
  // of reading this field in modes 0 and 2.
  model_computer = mc;
  // Lemmas on demand compare model values in every complete check.
  if (lod != nullptr) lod->set_model_computer(mc);
  if (solver == nullptr) return;
  const Configuration* all = config->owner->owner.get();
  if (all != nullptr && all->model_generation) solver->set_model_computer(mc);
}

bool ArrSolverInterface::keeps_models() const {
  if (lod != nullptr) return model_computer != nullptr;
  return solver != nullptr && solver->get_model_computer() != nullptr;
}

void ArrSolverInterface::set_bool_values(const arr::BoolValues* v) {
  if (solver != nullptr) solver->set_bool_values(v);
}

void ArrSolverInterface::set_classifier(itp::AtomClassifier* c) {
  TheorySolver::set_classifier(c);
  if (solver != nullptr) solver->set_classifier(c);
  if (lod != nullptr) lod->set_classifier(c);
}

// True for a = b over arrays, false for a[i] = 5, whose argument type is that of the elements. arg
// stays null when the symbol is no equality, and the test on it guards the type query.
bool ArrSolverInterface::should_own(const Term_* atom) const {
  const Type* arg = nullptr;
  return term_manager->is_equality(atom->get_symbol(), &arg) && arg != nullptr &&
         term_manager->is_array_type(arg);
}

std::pair<bool, bool> ArrSolverInterface::tell_atom(const Term_* atom) {
  log(4, kSection) << "tell_atom: " << outshallowterm(*term_manager, atom) << endlog;
  // Arrays over Booleans exist only where the term manager allows Boolean
  // arguments.
  if (!term_manager->get_bool_args_restriction()) split_bool_indices(atom);
  // Lemmas on demand compare index values, which Boolean indices do not
  // have in the E-graph: such atoms are refused rather than answered
  // wrongly.
  if (lod != nullptr && !bool_index_terms.empty())
    throw error("array theory solver not available: arrays over Boolean indices are not "
                "supported by lemmas on demand (theory.arr.mode 1)");
  // So do Boolean elements, whose values are in the engine's assignment.
  if (lod != nullptr && bool_elements)
    throw error("array theory solver not available: arrays of Boolean elements are not "
                "supported by lemmas on demand (theory.arr.mode 1)");
  if (lod != nullptr) return lod->tell_atom(atom);
  // Owned and handled are separate answers. For a[i] = 5 the pair is false and true: the equality
  // is not between arrays, but the solver registered the read inside it. For a = b both are true,
  // since the two arrays are registered.
  const bool owned = should_own(atom);
  const bool handled = solver->tell_atom(atom);
  log(4, kSection) << "tell_atom: " << outshallowterm(*term_manager, atom) << ": "
                   << (owned ? "owned" : "pass") << (handled ? "/handled" : "") << endlog;
  return {owned, handled};
}

void ArrSolverInterface::retract_atom(const Term_* atom) {
  if (solver != nullptr) solver->retract_atom(atom);
  if (lod != nullptr) lod->retract_atom(atom);
}

// Modes 0 and 2 accept each literal without looking at it, because arr::Solver reads equalities
// from the E-graph when it checks. Only lemmas on demand can answer false.
bool ArrSolverInterface::assume(TheoryLit l) {
  return lod == nullptr || lod->assume(l);
}

void ArrSolverInterface::new_decision_level() {
  // The abstract model belongs to one assignment, so a new level makes it stale. The solver's
  // ready mark is left standing, which is what lets the next complete check run its local-only
  // pass first.
  abstract_model_built = false;
  if (lod != nullptr) lod->new_decision_level();
}

void ArrSolverInterface::cancel_until(int level) {
  abstract_model_built = false;
  // Unlike a new level, backtracking also clears the ready mark: arr::Solver::check then generates
  // nothing until build_abstract_model sets it again.
  if (solver != nullptr) solver->set_ready(false);
  if (lod != nullptr) lod->cancel_until(level);
}

void ArrSolverInterface::push_backtrack_point() {
  if (lod != nullptr) lod->push_backtrack_point();
}

void ArrSolverInterface::pop_backtrack_point() {
  if (lod != nullptr) lod->pop_backtrack_point();
}

void ArrSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  if (lod != nullptr) lod->get_conflict(out);
}

// The result of arr::Solver::check is always true, so in modes 0 and 2 progress shows in
// has_lemmas and not in the return value. The configuration is read afresh at each call, so
// interpolation need not be known at construction.
bool ArrSolverInterface::check(bool approx) {
  const Configuration* all = config->owner->owner.get();
  if (lod != nullptr) {
    const bool interpolation = all != nullptr && all->interpolation;
    lod->set_only_local_lemmas(interpolation);
    // Each complete check compares values of the current assignment: the
    // other theories' models are built for it.
    if (!approx && model_computer != nullptr) model_computer->invalidate_models();
    return lod->check(approx);
  }
  if (solver == nullptr) return true;
  const bool interpolation = all != nullptr && all->interpolation;
  if (!approx) {
    // A complete check is made against a complete Boolean model. The
    // lemmas that must stay local come first, as long as the model stands
    // unannounced; then the check stands in for the announcement of the
    // model that the theory manager does not send yet. Each complete check
    // starts a fresh array model, so that the reads recorded for it are
    // those of the E-graph as it stands.
    if (!abstract_model_built && solver->is_ready()) {
      // If this pass queues lemmas, the check ends before the model is built, and lemmas that may
      // mix partitions have to wait until the local ones run out.
      if (interpolation) solver->set_only_local_lemmas(true);
      solver->check(false);
      if (solver->has_lemmas()) return true;
    }
    build_abstract_model();
  }
  // After the build above, a complete check gets false here and may produce mixed lemmas. An
  // approximate check gets true; it generates nothing, but the setting also feeds the flags of
  // lemmas fetched afterwards.
  if (interpolation) solver->set_only_local_lemmas(approx || !abstract_model_built);
  return solver->check(approx);
}

bool ArrSolverInterface::check_final_model() {
  if (lod == nullptr) return false;
  // The E-graph stood its complete check on this assignment: the check
  // finds only clashes of reads. While another theory still has lemmas
  // there are no values to compare: the search goes on with those first.
  check(false);
  return lod->has_lemmas() || !lod->checked_values();
}

bool ArrSolverInterface::has_lemmas() {
  // Split lemmas are announced as soon as an atom is told, without waiting for a check, and
  // get_lemma hands them out before those of either engine.
  if (!bool_index_queue.empty()) return true;
  if (lod != nullptr) return lod->has_lemmas();
  return solver != nullptr && solver->has_lemmas();
}

TheoryLemmaInfo ArrSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  if (!bool_index_queue.empty()) {
    BoolIndexLemma* l = bool_index_queue.front();
    bool_index_queue.pop_front();
    out = l->literals;
    TheoryLemmaInfo info;
    // The handle is the lemma's own address, so the object must stay allocated until retract_lemma
    // or the destructor frees it.
    info.handle = l;
    // p is a Boolean term of the problem: the model takes its value.
    info.flags = tl_permanent | tl_problem_vars;
    const Configuration* all = config->owner->owner.get();
    if (all != nullptr && all->interpolation) info.flags |= tl_itp_groups;
    // From here the map owns the lemma. Without this entry retract_lemma would take the handle for
    // a term key.
    bool_index_lemmas[l] = l;
    return info;
  }
  if (lod != nullptr) {
    TheoryLemmaInfo info = lod->get_lemma(out);
    if (config->owner->owner.get() != nullptr && config->owner->owner.get()->interpolation)
      info.flags |= tl_itp_groups;
    return info;
  }
  if (solver == nullptr) return TheorySolver::get_lemma(out);
  return solver->get_lemma(out);
}

// Ownership of a split lemma's proof passes to the caller. Clearing the field keeps retract_lemma
// and the destructor from releasing it again, and a second request for the same handle gets null.
proof::Proof* ArrSolverInterface::get_lemma_proof(void* handle) {
  if (is_bool_index_lemma(handle)) {
    BoolIndexLemma* l = bool_index_lemmas[handle];
    proof::Proof* p = l->proof;
    l->proof = nullptr;
    return p;
  }
  if (lod != nullptr) return lod->get_lemma_proof(handle);
  // The handle is not consulted here: arr::Solver keeps only the proof of the lemma it handed out
  // last, so the proof has to be fetched before the next get_lemma.
  return solver != nullptr ? solver->get_last_lemma_proof() : nullptr;
}

void ArrSolverInterface::retract_lemma(void* handle) {
  if (is_bool_index_lemma(handle)) {
    // The term is split again when an atom brings it back.
    BoolIndexLemma* l = bool_index_lemmas[handle];
    // The term and the map entry go first, as both steps need the lemma or its handle before it is
    // deleted.
    bool_index_terms.erase(l->term);
    bool_index_lemmas.erase(handle);
    proof::release(l->proof);
    delete l;
    return;
  }
  // Any other handle from modes 0 and 2 is the key that arr::Solver::get_lemma stored, cast back
  // to its type. In mode 1 the call has no effect.
  if (solver != nullptr) solver->retract_lemma(static_cast<const Term_*>(handle));
}

void ArrSolverInterface::build_model() {
  if (solver != nullptr) solver->build_model();
  if (lod != nullptr) lod->build_model();
}

const Term_* ArrSolverInterface::get_model_value(const Term_* t) {
  if (lod != nullptr) return lod->get_model_value(t);
  return solver != nullptr ? solver->get_model_value(t) : nullptr;
}

void ArrSolverInterface::build_abstract_model() {
  // In mode 1 only this flag changes. In the other modes the solver is also marked ready, without
  // which its complete check would return at once.
  abstract_model_built = true;
  if (solver == nullptr) return;
  solver->set_ready(true);
  solver->build_abstract_model();
}

// Answers from the classes of the E-graph in modes 0 and 2. In mode 1 the answer is false for any
// pair, so false does not mean that the terms differ.
bool ArrSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  return solver != nullptr && solver->equal_in_model(a, b);
}

bool ArrSolverInterface::is_alien(const Term_* t) {
  TermManager* tm = term_manager;
  const Symbol* s = t->get_symbol();
  const Type* type = TermManager::type_of(t);
  bool alien;
  const Type* arg = nullptr;
  // The order of the cases matters: an equality is judged by the type of its arguments, not by its
  // own Boolean type, so a = b over arrays is native and an equality over integers is alien. Reads
  // are native whatever their element type, which the last case would otherwise reject.
  if (tm->is_equality(s, &arg)) {
    alien = arg == nullptr || !tm->is_array_type(arg);
  } else if (tm->is_term_ite(s) || tm->is_constant(s)) {
    // These symbols are judged by the result type alone: alien exactly when it is a finite domain
    // type.
    alien = tm->is_finite_domain_type(type);
  } else if (tm->is_array_read(s) || tm->is_array_write(s) || tm->is_array_const(s)) {
    alien = false;
  } else {
    // An application of a symbol with arguments has a function type.
    alien = s->get_arity() > 0 || !tm->is_array_type(type);
  }
  log(4, kSection) << (alien ? "is_alien: " : "is_native: ") << outshallowterm(*tm, t) << endlog;
  return alien;
}

TheoryStats ArrSolverInterface::get_stats() const {
  if (lod != nullptr) return lod->get_stats();
  return solver != nullptr ? solver->get_stats() : TheoryStats{};
}

const Term_* ArrSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                                        proof::Proof* p) {
  if (interpolator == nullptr) interpolator = std::make_unique<arr::Interpolator>(term_manager);
  // For a proof that is no array lemma the cast gives null, and the interpolator is called with
  // that.
  return interpolator->get_interpolant(c, dynamic_cast<arr::LemmaProof*>(p));
}

std::pair<proof::Proof*, proof::Proof*>
ArrSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                      itp::EqItpMap& map) {
  if (interpolator == nullptr) interpolator = std::make_unique<arr::Interpolator>(term_manager);
  std::vector<const Term_*> atoms;
  auto* lemma = dynamic_cast<arr::LemmaProof*>(p);
  // The whole-lemma path needs an array lemma whose atoms the interpolator can list, with none of
  // them in the map. If one of these conditions fails, control falls through to the base class.
  if (lemma != nullptr && interpolator->get_lemma_atoms(lemma, atoms)) {
    bool uses_split = false;
    for (const Term_* a : atoms)
      uses_split = uses_split || map.entries.count(a) != 0;
    if (!uses_split) {
      // The returned pair carries a reference of its own to p, beside the one the caller already
      // holds; without the increment the two would share a single count.
      ++p->refcount;
      return {p, nullptr};
    }
  }
  return TheorySolver::split_mixed_proof(c, p, map);
}

// The concrete class of the proof selects the rule name and the order of the children, which a
// reader of the exported proof relies on by position. Null is returned for a null proof and for
// one of no known array class.
ExternalProof* ArrSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  if (p == nullptr) return nullptr;
  std::vector<ExternalProof*> kids;
  const char* rule = nullptr;
  if (auto* w = dynamic_cast<arr::WriteProof*>(p)) {
    rule = "arr-write";
    kids = {pm->get_term_proof(w->write), pm->get_term_proof(w->index)};
  } else if (auto* c = dynamic_cast<arr::ConstProof*>(p)) {
    rule = "arr-const";
    kids = {pm->get_term_proof(c->premise), pm->get_term_proof(c->conclusion)};
  } else if (auto* e = dynamic_cast<arr::ExtProof*>(p)) {
    rule = "arr-ext";
    kids = {pm->get_term_proof(e->first), pm->get_term_proof(e->second)};
    // A lemma without an index constant names only its two arrays.
    if (e->index != nullptr) kids.push_back(pm->get_term_proof(e->index));
  } else if (auto* r = dynamic_cast<arr::RoWProof*>(p)) {
    // Boolean index splits use this rule too, as their proofs are also RoWProof objects. Each
    // child is one literal of the clause, so a negated one is exported as an explicit negation:
    // for not p or a[p] = a[true] the children are not p and the equality.
    rule = "arr-row";
    for (TheoryLit l : r->literals)
      kids.push_back(pm->get_term_proof(l.negated() ? term_manager->make_not(l.atom()) : l.atom()));
  } else {
    return nullptr;
  }
  return pm->new_ExternalProof(rule, kids.size(), kids.data());
}

} // namespace qrx
