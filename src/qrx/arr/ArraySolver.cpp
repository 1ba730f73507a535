// The array solver's frame: construction, the check loop, the lemma queue,
// term registration, write lemmas, models and statistics.
#include "qrx/arr/ArraySolver.h"

#include "qrx/arr/LitListOutput.h"
#include "qrx/arr/ModelBuilder.h"
#include "qrx/arr/ModelComputer.h"
#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/terms/NoSimplification.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/theory/TheoryEq.h"

#include <iostream>

namespace qrx {

// Prints a clause on one line, each literal followed by a space: p and a negated q come out as [ p
// (not q) ], and an empty list as [ ].
std::ostream& operator<<(std::ostream& out, const outlitlist& o) {
  out << "[ ";
  for (TheoryLit l : o.lits) {
    if (l.negated())
      out << "(not " << outterm(o.tm, l.atom()) << ")";
    else
      out << outterm(o.tm, l.atom());
    out << " ";
  }
  return out << "]";
}

namespace arr {

namespace {
const char* const kSection = "ARR";

} // namespace

// The pair is unordered, so the term with the smaller id is put first: ids 7 and 3 give the same
// key as 3 and 7. With a null on either side the order is left as given.
Solver::ExtLemma::ExtLemma(const Term_* a, const Term_* b) : first(a), second(b) {
  if (a != nullptr && b != nullptr && b->get_id() < a->get_id()) {
    first = b;
    second = a;
  }
}

// Relies on the order set by the constructor, so that both orders of a pair hash alike. Ids 3 and
// 7 give 3 * 2^32 + 7 = 12884901895; a null counts as 0.
std::uint64_t Solver::ExtLemmaHash::operator()(const ExtLemma& p) const {
  const std::uint64_t a = p.first != nullptr ? p.first->get_id() : 0;
  const std::uint64_t b = p.second != nullptr ? p.second->get_id() : 0;
  return (a << 32) + b;
}

Solver::Solver(const Configuration::Theory::Arr* config, TermManager* tm, euf::Solver* egraph)
    : config(config), term_manager(tm), egraph(egraph), logger(new Logger()) {}

Solver::~Solver() {
  // Two kinds of proof are still owned here: the one of the last lemma handed out, if nobody
  // fetched it, and those of lemmas still queued.
  qrx::proof::release(last_lemma_proof);
  for (PendingLemma& l : lemmas)
    qrx::proof::release(l.proof);
  // The builder was given a pointer to the logger, so it goes before the logger is deleted.
  model_builder.reset();
  if (owns_logger) delete logger;
}

void Solver::set_logger(Logger* l) {
  if (owns_logger) delete logger;
  logger = l;
  owns_logger = false;
  // A builder that already exists still points to the previous logger, which may just have been
  // deleted, so it must be switched at once.
  if (model_builder != nullptr) model_builder->set_logger(l);
}

Logger& Solver::log(int level, const char* section) {
  return (*logger)(section) << loglevel(level) << section << " - ";
}

bool Solver::verbose(int level) const {
  return logger->verbosity >= level && logger->section_enabled(kSection);
}

// Interpolation needs lemma proofs as well, since interpolants are computed from them, even if
// proof generation itself is off. Without an enclosing configuration no proofs are made.
bool Solver::proofs_on() const {
  const Configuration* all = config->owner->owner.get();
  return all != nullptr && (all->proof_generation || all->interpolation);
}

void Solver::poll() const {
  if (termination_test != nullptr) (*termination_test)();
}

bool Solver::is_array(const Term_* t) const {
  return term_manager->is_array_type(TermManager::type_of(t));
}

const Type* Solver::index_type_of(const Term_* array) const {
  const Type* index = nullptr;
  term_manager->is_array_type(TermManager::type_of(array), &index);
  return index;
}

// Only the literals collected in reasons are wanted, so the proof that comes back is released
// immediately. A term equals itself without any reason, hence the early return.
void Solver::explain(const Term_* x, const Term_* y) {
  if (x == y) return;
  qrx::proof::release(egraph->get_congruence_reason(x, y, reasons));
}

// Occurrences are counted because several atoms can contain the same term. Told twice, t gives
// true and then false; removed twice, it gives false and then true, and only then is its entry
// erased. The true answers thus mark the moments when t enters and leaves the set.
bool Solver::counted_insert(CountedSet& s, const Term_* t) {
  return ++s[t] == 1;
}

bool Solver::counted_remove(CountedSet& s, const Term_* t) {
  auto it = s.find(t);
  // Removing a term that was never counted changes nothing and reports false.
  if (it == s.end()) return false;
  if (--it->second == 0) {
    s.erase(it);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Checks and the lemma queue

bool Solver::check(bool approx) {
  if (approx) return true;
  // No new lemmas are generated while earlier ones wait in the queue, or before the facade has
  // marked the solver ready.
  if (!ready || !lemmas.empty()) return true;
  // Each stage runs only if the one before queued nothing, so read-over-write lemmas are sought
  // when the write and constant-array lemmas are exhausted, and extensionality comes last. The
  // result of that last stage is not needed: callers learn of lemmas from the queue.
  if (generate_write_lemmas()) return true;
  if (generate_const_lemmas()) return true;
  if (config->mode == 2 ? generate_row_lemmas_frugal() : generate_row_lemmas()) return true;
  generate_ext_lemmas();
  return true;
}

TheoryLemmaInfo Solver::get_lemma(std::vector<TheoryLit>& out) {
  // The queue must not be empty. The reference l is used until the pop further down and is
  // dangling after it, so everything needed from the lemma has to be taken before.
  PendingLemma& l = lemmas.front();
  out = std::move(l.literals);
  // Only one proof is kept for get_last_lemma_proof. If the previous one was not fetched, it is
  // given up here.
  qrx::proof::release(last_lemma_proof);
  last_lemma_proof = l.proof;
  TheoryLemmaInfo info;
  // The key comes back through retract_lemma, which finds the lemma's record by it. The cast only
  // removes const to fit the untyped handle.
  info.handle = const_cast<Term_*>(l.key);
  // Under interpolation the new atoms of every lemma join the groups they
  // are compatible with, also those of a lemma queued while lemmas could
  // mix the partitions: a local atom left out of every group would be
  // taken for a mixed one by the interpolator.
  info.flags = tl_permanent | (only_local_lemmas || classifier != nullptr ? tl_itp_groups : 0);
  // Where arrays may hold Booleans, a lemma brings Boolean terms of the
  // problem (elements, indices) to the engine: the model takes their values.
  if (!term_manager->get_bool_args_restriction()) info.flags |= tl_problem_vars;
  lemmas.pop_front();
  if (verbose(4)) log(4, kSection) << "LEMMA: " << outlitlist(*term_manager, out) << endlog;
  return info;
}

// The caller becomes the owner; clearing the field prevents a second release by the next get_lemma
// or the destructor.
proof::Proof* Solver::get_last_lemma_proof() {
  proof::Proof* p = last_lemma_proof;
  last_lemma_proof = nullptr;
  return p;
}

void Solver::retract_lemma(const Term_* key) {
  // A lemma without a key has no record to undo.
  if (key == nullptr) return;
  // The form of the key tells the kind of lemma: an equality stands for an extensionality pair, a
  // recorded read for a read-over-write lemma, and whatever is left for a write. Erasing the
  // record is what allows the lemma to be generated again. The pair is rebuilt through ExtLemma so
  // that the order of the equality's sides does not matter.
  if (term_manager->is_equality(key->get_symbol())) {
    ext_lemma_pairs.erase(ExtLemma(key->get_child(0), key->get_child(1)));
    return;
  }
  if (!row_lemma_reads.empty() && row_lemma_reads.count(key) != 0) {
    row_lemma_reads.erase(key);
    return;
  }
  write_lemma_writes.erase(key);
}

// Withdraws the lemma queued last, with its proof. The queue must not be empty.
void Solver::drop_last() {
  qrx::proof::release(lemmas.back().proof);
  lemmas.pop_back();
}

// ---------------------------------------------------------------------------
// Term registration

int Solver::ArrTermVisitor::visit(const Term_* t, bool pre) {
  // Answering 1 for an if-then-else keeps the walk out of its condition and branches, but the term
  // itself still gets its post-order visit, so one of array type is registered as an array.
  if (pre) return solver->term_manager->is_term_ite(t->get_symbol()) ? 1 : 2;
  // The compound assignment evaluates its right side even when result is already true. A
  // short-circuit or would stop registering terms after the first success.
  result |= tell ? solver->do_tell_term(t) : solver->do_remove_term(t);
  return 2;
}

namespace {
// Visits every distinct subterm of root once, arguments first, not below
// a term the visitor's pre-order step answers 1 for.
template <class V> void walk_bottom_up(const Term_* root, V& visitor) {
  hsh::HashSet<const Term_*> seen;
  std::vector<std::pair<const Term_*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto& [t, expanded] = stack.back();
    if (expanded) {
      // The term is copied out because t refers into the stack, and the pop destroys that element.
      const Term_* done = t;
      stack.pop_back();
      visitor.visit(done, false);
      continue;
    }
    // Two parents may both have pushed a term before its first expansion. The later copy is
    // dropped here, so no term is counted twice for one atom.
    if (!seen.insert(t).second) {
      stack.pop_back();
      continue;
    }
    expanded = true;
    // Another copy for the same reason: emplace_back below may move the stack's storage and leave
    // t dangling.
    const Term_* cur = t;
    if (visitor.visit(cur, true) != 2) continue;
    // Children are pushed from last to first so that the first is on top. For f(x, y) the
    // post-order visits come as x, y, f.
    for (std::uint64_t k = cur->get_arity(); k-- > 0;) {
      const Term_* c = cur->get_child(k);
      if (seen.count(c) == 0) stack.emplace_back(c, false);
    }
  }
}
} // namespace

bool Solver::tell_atom(const Term_* atom) {
  ArrTermVisitor v{false, this, true};
  walk_bottom_up(atom, v);
  if (verbose(5))
    log(5, kSection) << "tell_atom: " << outshallowterm(*term_manager, atom) << ": "
                     << (v.result ? "taken" : "passed") << endlog;
  return v.result;
}

bool Solver::retract_atom(const Term_* atom) {
  // The walk is the same as in tell_atom, with the last flag reversed, so each count that telling
  // an atom added is taken back once when it is retracted.
  ArrTermVisitor v{false, this, false};
  walk_bottom_up(atom, v);
  if (verbose(5))
    log(5, kSection) << "remove_atom: " << outshallowterm(*term_manager, atom) << ": "
                     << (v.result ? "removed" : "passed") << endlog;
  return v.result;
}

bool Solver::do_tell_term(const Term_* t) {
  bool answer = false;
  if (is_array(t)) {
    // Any term of array type is counted here first, whatever its symbol; a write or a constant
    // array is then registered a second time under its own kind.
    counted_insert(arrays, t);
    if (verbose(5))
      log(5, kSection) << "tell_term: take array output: " << outshallowterm(*term_manager, t)
                       << "." << endlog;
    answer = true;
  }
  const Symbol* s = t->get_symbol();
  // Reads and writes at a Boolean index are not entered in the read and write tables. Returning
  // true still reports the term as handled, and do_remove_term has the matching early exit.
  if (at_bool_index(term_manager, t)) return true;
  if (term_manager->is_array_write(s)) {
    const Term_* b = t->get_child(0);
    const Term_* i = t->get_child(1);
    const bool fresh = counted_insert(writes, t);
    if (counted_insert(writes_on[b], t) && model_computer != nullptr) model_computer->share_term(i);
    // The read of the write at its own index is registered although no atom need contain it: it is
    // the read that the write lemma speaks about.
    add_read(t, read_at(t, i));
    if (verbose(5))
      log(5, kSection) << "tell_term: take array write:" << outshallowterm(*term_manager, t) << "."
                       << endlog;
    // Only the first occurrence queues the write lemma. Recording the write at the same time keeps
    // generate_write_lemmas from producing it again.
    if (fresh) {
      queue(write_lemma(t, i));
      write_lemma_writes.insert(t);
    }
    return true;
  }
  if (term_manager->is_array_read(s)) {
    add_read(t->get_child(0), t);
    if (verbose(5))
      log(5, kSection) << "tell_term: take array read:" << outshallowterm(*term_manager, t) << "."
                       << endlog;
    return true;
  }
  if (term_manager->is_array_const(s)) {
    if (verbose(5)) log(5, kSection) << "tell_term: added const array" << endlog;
    counted_insert(const_arrays, t);
    return true;
  }
  if (t->get_arity() > 0 && term_manager->is_uninterpreted_function(s)) {
    for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
      const Term_* x = t->get_child(k);
      if (!is_array(x)) continue;
      // Lets the solver get from an array to the applications of uninterpreted functions it is an
      // argument of, together with the argument position.
      fun_arg_occurrences[x][t] = static_cast<int>(k);
      if (verbose(5))
        log(5, kSection) << "tell_term: take function argument array output: "
                         << outshallowterm(*term_manager, x) << "." << endlog;
      answer = true;
    }
  }
  return answer;
}

bool Solver::do_remove_term(const Term_* t) {
  bool answer = false;
  const Symbol* s = t->get_symbol();
  // Mirrors the early exit of do_tell_term, where such a term was counted as an array at most, so
  // only that count is taken back.
  if (at_bool_index(term_manager, t)) {
    if (is_array(t)) counted_remove(arrays, t);
    return true;
  }
  if (term_manager->is_array_write(s)) {
    remove_write(t->get_child(0), t);
    counted_remove(writes, t);
    // Takes back the implied read that do_tell_term added for this write. It may be registered by
    // an atom as well, and the counts keep it alive in that case.
    remove_read(t, read_at(t, t->get_child(1)));
    if (verbose(5))
      log(5, kSection) << "remove_term: remove array write:" << outshallowterm(*term_manager, t)
                       << "." << endlog;
    answer = true;
  } else if (term_manager->is_array_read(s)) {
    remove_read(t->get_child(0), t);
    if (verbose(5))
      log(5, kSection) << "remove_term: remove array read:" << outshallowterm(*term_manager, t)
                       << "." << endlog;
    answer = true;
  } else if (term_manager->is_array_const(s)) {
    counted_remove(const_arrays, t);
    answer = true;
  } else if (t->get_arity() > 0 && term_manager->is_uninterpreted_function(s)) {
    for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
      const Term_* x = t->get_child(k);
      if (!is_array(x)) continue;
      auto& occ = fun_arg_occurrences[x];
      occ.erase(t);
      // Keeps the table free of arrays without occurrences, including an empty entry that the
      // subscript above may just have created.
      if (occ.empty()) fun_arg_occurrences.erase(x);
      if (verbose(5))
        log(5, kSection) << "remove_term: remove function argument array output: "
                         << outshallowterm(*term_manager, x) << "." << endlog;
      answer = true;
    }
  }
  if (is_array(t)) {
    counted_remove(arrays, t);
    if (verbose(5))
      log(5, kSection) << "remove_term: remove array output: " << outshallowterm(*term_manager, t)
                       << "." << endlog;
    answer = true;
  }
  return answer;
}

bool Solver::add_read(const Term_* a, const Term_* r) {
  // all_reads has no counts of its own, so it changes only when a read first enters the counted
  // table and when it finally leaves it in remove_read. The index is shared with the model
  // computer at that first moment too.
  if (!counted_insert(reads_of[a], r)) return false;
  if (model_computer != nullptr) model_computer->share_term(r->get_child(1));
  all_reads.insert(r);
  return true;
}

bool Solver::add_write(const Term_* b, const Term_* w) {
  if (!counted_insert(writes_on[b], w)) return false;
  if (model_computer != nullptr) model_computer->share_term(w->get_child(1));
  return true;
}

namespace {
// Takes one count of t from the set of a; true when t left the set.
bool remove_counted_entry(hsh::HashMap<const Term_*, CountedSet>& table, const Term_* a,
                          const Term_* t) {
  // An array that has no entry yields false. An array's set is erased once it is empty, so a key
  // in the table means at least one live entry.
  auto it = table.find(a);
  if (it == table.end()) return false;
  auto entry = it->second.find(t);
  if (entry != it->second.end() && --entry->second == 0) it->second.erase(entry);
  const bool gone = it->second.count(t) == 0;
  if (it->second.empty()) table.erase(it);
  return gone;
}
} // namespace

bool Solver::remove_read(const Term_* a, const Term_* r) {
  if (reads_of.count(a) == 0) return false;
  // While the read still has occurrences left, it has to stay in all_reads.
  if (!remove_counted_entry(reads_of, a, r)) return false;
  all_reads.erase(r);
  return true;
}

bool Solver::remove_write(const Term_* b, const Term_* w) {
  return remove_counted_entry(writes_on, b, w);
}

// ---------------------------------------------------------------------------
// Write lemmas and single read-over-write lemmas

Solver::PendingLemma Solver::write_lemma(const Term_* w, const Term_* j) {
  PendingLemma l;
  // The lemma is a single positive literal: for w = store(a, i, 5) and j = i it says w[i] = 5. The
  // write itself is the key, so retract_lemma ends at write_lemma_writes.
  const Term_* r = read_at(w, j);
  l.literals.emplace_back(equal(r, w->get_child(2)), false);
  if (proofs_on()) l.proof = new WriteProof(w, j);
  l.key = w;
  ++write_lemma_count;
  return l;
}

bool Solver::generate_write_lemmas() {
  poll();
  bool any = false;
  for (const auto& [w, count] : writes) {
    // Skips writes whose lemma is still recorded; those that get past this test had it retracted.
    if (write_lemma_writes.count(w) != 0) continue;
    // A retracted lemma whose read the E-graph already has equal to the
    // element is given back only once it is not: the engine drops lemmas
    // that hold at its base level, and would drop it again at once.
    const Term_* rr = value_class(read_at(w, w->get_child(1)));
    // A null class never counts as equal, so a read the E-graph does not know gets its lemma.
    if (rr != nullptr && rr == value_class(w->get_child(2))) continue;
    write_lemma_writes.insert(w);
    queue(write_lemma(w, w->get_child(1)));
    any = true;
  }
  return any;
}

// States that a write changes no other position. With w = store(a, j, e) the clause is i = j or
// a[i] = w[i], both literals positive. The key is the read w[i], not the write, since one write
// can need such a lemma for many indices.
Solver::PendingLemma Solver::row_lemma(const Term_* w, const Term_* i) {
  PendingLemma l;
  const Term_* r = read_at(w, i);
  l.literals.emplace_back(equal(i, w->get_child(1)), false);
  l.literals.emplace_back(equal(read_at(w->get_child(0), i), r), false);
  if (proofs_on()) l.proof = new RoWProof(l.literals);
  l.key = r;
  ++row_lemma_count;
  return l;
}

// ---------------------------------------------------------------------------
// Models, statistics, dump

const Term_* Solver::value_class(const Term_* t) const {
  // For a Boolean term the assignment has precedence over the E-graph: 1 maps to the class of
  // true, 0 to that of false. Two elements with equal values thus share a class even if the
  // E-graph has not merged them. A negative value means no value yet, and the term's own class is
  // used.
  if (bool_values != nullptr && TermManager::type_of(t) == term_manager->get_bool_type()) {
    const int v = bool_values->value(t);
    if (v >= 0)
      return egraph->get_representative(v == 1 ? term_manager->get_true_term()
                                               : term_manager->get_false_term());
  }
  return egraph->get_representative(t);
}

bool Solver::in_force(const std::vector<TheoryLit>& literals) const {
  // Without access to the assignment no clause can be shown to hold, so the answer is false.
  if (bool_values == nullptr) return false;
  // One satisfied literal is enough: a positive one needs the value 1, a negated one 0. An
  // unassigned atom has a negative value and matches neither.
  for (TheoryLit l : literals)
    if (bool_values->value(l.atom()) == (l.negated() ? 0 : 1)) return true;
  return false;
}

bool Solver::equal_in_model(const Term_* a, const Term_* b) const {
  const Term_* ra = egraph->get_representative(a);
  // The null test matters when neither term has a representative: comparing the two nulls would
  // report them equal.
  return ra != nullptr && ra == egraph->get_representative(b);
}

void Solver::build_abstract_model() {
  log(5, kSection) << "build_abstract_model()" << endlog;
  if (model_computer == nullptr) return;
  // The builder is always replaced and never reused, so nothing kept for an earlier assignment
  // reaches the new model. Without a model computer there is no builder, and get_model_value then
  // returns null.
  model_builder.reset();
  model_builder = std::make_unique<ModelBuilder>(term_manager, model_computer, egraph);
  model_builder->set_logger(logger);
}

void Solver::build_model() {
  log(5, kSection) << "build_model()" << endlog;
  if (model_computer == nullptr) return;
  build_abstract_model();
  model_walk = true;
  // The flag is reset on every way out of this function, also if one of the steps below throws;
  // left set, it would affect later checks.
  ScopeExit done([this] { model_walk = false; });
  // Both loops run over a copy of the keys, so the propagation steps may change the tables without
  // invalidating the iteration.
  std::vector<const Term_*> ks;
  for (const auto& [k, n] : const_arrays)
    ks.push_back(k);
  // A constant array without a node in the E-graph has no class to propagate through and is passed
  // over.
  for (const Term_* k : ks)
    if (egraph->has_node(k)) check_propagate_const(k);
  std::vector<const Term_*> rs(all_reads.begin(), all_reads.end());
  for (const Term_* r : rs)
    check_propagate_read(r);
  // Comes last, when constant arrays and reads have been walked with the new builder in place.
  model_builder->build_model();
}

const Term_* Solver::get_model_value(const Term_* t) {
  return model_builder != nullptr ? model_builder->get_value(t) : nullptr;
}

// The write and row counters go up when a lemma is built, and neither drop_last nor retract_lemma
// lowers them. They measure work done, not lemmas in force.
TheoryStats Solver::get_stats() const {
  return {{"write lemmas added", std::to_string(write_lemma_count)},
          {"row lemmas added", std::to_string(row_lemma_count)},
          {"ext lemmas added", std::to_string(ext_lemma_count)},
          {"const lemmas added", std::to_string(const_lemma_count)}};
}

// Writes straight to standard output, past the logger and its levels. The section headed BOWTIE
// lists the registered writes, and reads are grouped by the array they are registered under.
void Solver::debug_dump() {
  std::cout << "BEGIN ARRAY DUMP\nARRAYS:\n";
  for (const auto& [t, n] : arrays)
    std::cout << "  " << outterm(*term_manager, t) << "\n";
  std::cout << "BOWTIE:\n";
  for (const auto& [t, n] : writes)
    std::cout << "  " << outterm(*term_manager, t) << "\n";
  std::cout << "READS:\n";
  for (const auto& [a, rs] : reads_of) {
    std::cout << "  " << outterm(*term_manager, a) << ":\n";
    for (const auto& [r, n] : rs)
      std::cout << "    " << outterm(*term_manager, r) << "\n";
  }
  std::cout << "END ARRAY DUMP\n" << std::flush;
}

} // namespace arr
} // namespace qrx
