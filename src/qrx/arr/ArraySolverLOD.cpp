// The lemmas-on-demand array solver: state, term registration, the
// assignment trail, lemma hand-out and statistics.
#include "qrx/arr/ArraySolverLOD.h"

#include "qrx/arr/LemmaProof.h"
#include "qrx/arr/LitListOutput.h"
#include "qrx/arr/ModelBuilder.h"
#include "qrx/arr/ModelComputer.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/NoSimplification.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::arr {

namespace {
const char* const kSection = "ARR";

std::string term_part(const Term_* t) {
  if (t == nullptr) return "X";
  return t->to_shallow_str() + " (" + std::to_string(t->get_id()) + ") ";
}

const char* kind_name(std::int32_t k) {
  switch (k) {
  case ArraySolverLOD::DOWN:
    return "DOWN";
  case ArraySolverLOD::UP:
    return "UP";
  case ArraySolverLOD::EQ:
    return "EQ";
  case ArraySolverLOD::EUF_EQ:
    return "EUF_EQ";
  default:
    return "INIT";
  }
}

// Visits every distinct subterm of root once, arguments first, not below a
// term the visitor's pre-order step answers 1 for.
template <class V> void walk_bottom_up(const Term_* root, V& visitor) {
  hsh::HashSet<const Term_*> seen;
  std::vector<std::pair<const Term_*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto& [t, expanded] = stack.back();
    if (expanded) {
      const Term_* done = t;
      stack.pop_back();
      if (visitor.visit(done, false) == 0) return;
      continue;
    }
    if (!seen.insert(t).second) {
      stack.pop_back();
      continue;
    }
    expanded = true;
    const Term_* cur = t;
    const int answer = visitor.visit(cur, true);
    if (answer == 0) return;
    if (answer != 2) continue;
    for (std::uint64_t k = cur->get_arity(); k-- > 0;) {
      const Term_* c = cur->get_child(k);
      if (seen.count(c) == 0) stack.emplace_back(c, false);
    }
  }
}
} // namespace

std::string ArraySolverLOD::ToCheck::to_str() const {
  return "[r:" + term_part(read) + " c:" + term_part(current) + " p:" + term_part(previous) +
         " t: " + kind_name(type) + " ]";
}

std::ostream& operator<<(std::ostream& out, const ArraySolverLOD::ToCheck& tc) {
  return out << tc.to_str();
}

ArraySolverLOD::ArraySolverLOD(Configuration::Theory::Arr* config, TermManager* tm,
                               EufSolverInterface* euf)
    : config(config), term_manager(tm), logger(new Logger()), euf(euf), local_egraph(tm) {
  const Configuration::Theory* theory = config->owner.get();
  if (theory != nullptr && !theory->euf.enabled) {
    this->euf = new EufSolverInterface(tm, false, default_config.theory.euf);
    owns_euf = true;
  }
}

ArraySolverLOD::~ArraySolverLOD() {
  proof::release(lemma_proof);
  model_builder.reset();
  if (owns_euf) delete euf;
  if (owns_logger) delete logger;
}

void ArraySolverLOD::set_logger(Logger* l) {
  if (owns_logger) delete logger;
  logger = l;
  owns_logger = false;
}

Logger& ArraySolverLOD::log(int level) {
  return (*logger)(kSection) << loglevel(level) << kSection << " - ";
}

bool ArraySolverLOD::verbose(int level) const {
  return logger->verbosity >= level && logger->section_enabled(kSection);
}

bool ArraySolverLOD::proofs_on() const {
  const Configuration::Theory* theory = config->owner.get();
  const Configuration* all = theory != nullptr ? theory->owner.get() : nullptr;
  return all != nullptr && (all->proof_generation || all->interpolation);
}

bool ArraySolverLOD::is_array(const Term_* t) const {
  return term_manager->is_array_type(TermManager::type_of(t));
}

bool ArraySolverLOD::is_array_equality(const Term_* t) const {
  const Type* arg = nullptr;
  return term_manager->is_equality(t->get_symbol(), &arg) && arg != nullptr &&
         term_manager->is_array_type(arg);
}

bool ArraySolverLOD::has_infinite_index(const Term_* array) const {
  const Type* index = nullptr;
  term_manager->is_array_type(TermManager::type_of(array), &index);
  return index == term_manager->get_int_type() || index == term_manager->get_real_type();
}

const Term_* ArraySolverLOD::witness(const std::string& name, const Type* index) {
  const Symbol* s = term_manager->get_signature()->get_symbol(name.c_str());
  if (s == nullptr) s = term_manager->make_symbol(name, index);
  return term_manager->make_constant(s);
}

// ---------------------------------------------------------------------------
// Registration

int ArraySolverLOD::ArrTermVisitor::visit(const Term_* t, bool preorder) {
  if (preorder) return solver->term_manager->is_term_ite(t->get_symbol()) ? 1 : 2;
  if (mode == TELL) {
    if (solver->do_tell_array_term(t, root)) found = true;
  } else {
    solver->do_remove_array_term(t, root);
  }
  return 2;
}

std::pair<bool, bool> ArraySolverLOD::tell_atom(const Term_* atom) {
  ArrTermVisitor v(this, TELL, atom);
  walk_bottom_up(atom, v);
  known_atoms.insert(atom);
  return {v.found, true};
}

bool ArraySolverLOD::do_tell_array_term(const Term_* t, const Term_* root) {
  TermManager* tm = term_manager;
  const Symbol* s = t->get_symbol();
  if (is_array_equality(t)) {
    if (!array_equalities.insert(t).second) return false;
    NoSimplification off(tm);
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    const Type* index = nullptr;
    tm->is_array_type(TermManager::type_of(a), &index);
    const Term_* w = witness(".array_witness" + std::to_string(t->get_id()), index);
    const Term_* ra = read_at(a, w);
    const Term_* rb = read_at(b, w);
    const Term_* q = tm->make_equal(rb, ra);
    witness_reads[rb] = t;
    witness_reads[ra] = t;
    pending_ext.emplace_back(q, t);
    if (model_computer != nullptr) model_computer->share_term(w);
    return true;
  }
  if ((tm->is_constant(s) || tm->is_term_ite(s)) && is_array(t)) return true;
  if (at_bool_index(tm, t)) return true;
  if (tm->is_array_write(s)) {
    if (write_roots.count(t) != 0) return false;
    const Term_* b = t->get_child(0);
    write_roots[t] = root;
    writes_on[b].insert(t);
    pending_writes.push_back(t);
    if (model_computer != nullptr) model_computer->share_term(t->get_child(1));
    auto it = const_base.find(b);
    if (it != const_base.end()) const_base[t] = it->second;
    return true;
  }
  if (tm->is_array_read(s)) {
    hsh::HashSet<const Term_*>& roots = read_roots[t];
    if (roots.empty() && model_computer != nullptr) model_computer->share_term(t->get_child(1));
    roots.insert(root);
    return true;
  }
  if (tm->is_array_const(s)) {
    ++const_array_uses[t];
    const_base[t] = t;
    if (model_computer != nullptr) model_computer->share_term(t->get_child(0));
    return true;
  }
  return false;
}

void ArraySolverLOD::retract_atom(const Term_* atom) {
  if (owns_euf && euf_told.erase(atom) != 0) euf->retract_atom(atom);
  ArrTermVisitor v(this, REMOVE, atom);
  walk_bottom_up(atom, v);
  known_atoms.erase(atom);
}

void ArraySolverLOD::do_remove_array_term(const Term_* t, const Term_* root) {
  TermManager* tm = term_manager;
  const Symbol* s = t->get_symbol();
  if (is_array_equality(t)) {
    if (array_equalities.count(t) == 0) return;
    NoSimplification off(tm);
    const Type* index = nullptr;
    tm->is_array_type(TermManager::type_of(t->get_child(0)), &index);
    const Term_* w = witness(".array_witness" + std::to_string(t->get_id()), index);
    witness_reads.erase(read_at(t->get_child(1), w));
    witness_reads.erase(read_at(t->get_child(0), w));
    array_equalities.erase(t);
    return;
  }
  if (at_bool_index(tm, t)) return;
  if (tm->is_array_write(s)) {
    auto it = write_roots.find(t);
    if (it == write_roots.end() || it->second != root) return;
    auto on = writes_on.find(t->get_child(0));
    if (on != writes_on.end()) on->second.erase(t);
    write_roots.erase(t);
    const_base.erase(t);
    return;
  }
  if (tm->is_array_read(s)) {
    auto it = read_roots.find(t);
    if (it == read_roots.end()) return;
    it->second.erase(root);
    if (it->second.empty()) read_roots.erase(t);
    return;
  }
  if (tm->is_array_const(s)) {
    if (--const_array_uses[t] <= 0) {
      const_array_uses.erase(t);
      const_base.erase(t);
    }
  }
}

// ---------------------------------------------------------------------------
// The assignment

bool ArraySolverLOD::assume(TheoryLit lit) {
  trail.push_back(lit);
  const Term_* atom = lit.atom();
  if (owns_euf && is_array_equality(atom)) {
    // The E-graph takes only literals of atoms it has been told.
    if (euf_told.insert(atom).second) euf->tell_atom(atom);
    euf->assume(lit);
  }
  return true;
}

void ArraySolverLOD::new_decision_level() {
  trail.emplace_back();
  ++decision_level;
  if (owns_euf) euf->new_decision_level();
}

void ArraySolverLOD::cancel_until(int level) {
  clause.clear();
  if (owns_euf) euf->cancel_until(level);
  if (level < 0) level = 0;
  while (decision_level > static_cast<std::uint64_t>(level)) {
    while (!trail.empty() && trail.back().atom() != nullptr)
      trail.pop_back();
    if (!trail.empty()) trail.pop_back();
    --decision_level;
  }
}

void ArraySolverLOD::push_backtrack_point() {
  if (owns_euf) euf->push_backtrack_point();
}

void ArraySolverLOD::pop_backtrack_point() {
  // Lemmas made inside the point may go with it.
  row_step_reads.clear();
  reads.clear();
  clause.clear();
  for (std::size_t k = 0; k < pending_writes.size();) {
    if (write_roots.count(pending_writes[k]) != 0) {
      ++k;
      continue;
    }
    pending_writes[k] = pending_writes.back();
    pending_writes.pop_back();
  }
  for (std::size_t k = 0; k < pending_ext.size();) {
    if (array_equalities.count(pending_ext[k].second) != 0) {
      ++k;
      continue;
    }
    pending_ext[k] = pending_ext.back();
    pending_ext.pop_back();
  }
  if (array_equalities.empty()) pending_ext.clear();
  // A witness lemma of a base pair may have gone with the popped point.
  base_witnesses.clear();
  base_reads.clear();
  if (owns_euf) euf->pop_backtrack_point();
}

void ArraySolverLOD::get_conflict(std::vector<TheoryLit>& out) {
  euf->get_conflict(out);
}

// ---------------------------------------------------------------------------
// Lemma hand-out and statistics

bool ArraySolverLOD::has_lemmas() const {
  return !lemma_queue.empty() || !pending_writes.empty() || !pending_ext.empty();
}

void ArraySolverLOD::set_lemma_proof(proof::Proof* p) {
  proof::release(lemma_proof);
  lemma_proof = p;
}

proof::Proof* ArraySolverLOD::get_lemma_proof(void*) {
  proof::Proof* p = lemma_proof;
  lemma_proof = nullptr;
  return p;
}

TheoryLemmaInfo ArraySolverLOD::get_lemma(std::vector<TheoryLit>& out) {
  out.clear();
  const bool proofs = proofs_on();
  if (!pending_writes.empty()) {
    const Term_* w = pending_writes.back();
    pending_writes.pop_back();
    const Term_* j = w->get_child(1);
    const Term_* r = nullptr;
    {
      NoSimplification off(term_manager);
      r = term_manager->make_array_read(w, j);
    }
    const Term_* q = equal(r, w->get_child(2));
    if (verbose(4))
      log(4) << "Generate Write Lemma: " << outterm(*term_manager, q) << " ==> " << q->get_id()
             << " .." << endlog;
    ++write_lemma_count;
    out.emplace_back(q, false);
    if (proofs) set_lemma_proof(new WriteProof(w, j));
  } else if (!pending_ext.empty()) {
    auto [q, t] = pending_ext.back();
    pending_ext.pop_back();
    out.emplace_back(q, true);
    out.emplace_back(t, false);
    ++ext_lemma_count;
    if (verbose(4))
      log(4) << "Generate Ext Lemm: " << outlitlist(*term_manager, out) << " ==> " << q->get_id()
             << ", " << t->get_id() << " .." << endlog;
    if (proofs) set_lemma_proof(new ExtProof(t->get_child(0), t->get_child(1), nullptr));
  } else {
    out = std::move(lemma_queue.front());
    lemma_queue.pop_front();
    ++refinement_lemma_count;
    if (verbose(4))
      log(4) << "Generate Refinement Lemma: " << outlitlist(*term_manager, out) << " .." << endlog;
    if (proofs) set_lemma_proof(new RoWProof(out));
  }
  TheoryLemmaInfo info;
  info.handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(next_lemma_id++));
  info.flags = tl_permanent;
  return info;
}

TheoryStats ArraySolverLOD::get_stats() const {
  return {{"write lemmas added", std::to_string(write_lemma_count)},
          {"ext lemmas added", std::to_string(ext_lemma_count)},
          {"refinement lemmas added", std::to_string(refinement_lemma_count)},
          {"euf conflicts", std::to_string(euf_conflict_count)}};
}

} // namespace qrx::arr
