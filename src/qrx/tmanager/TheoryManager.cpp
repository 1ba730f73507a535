// Construction, ownership and the search operations of the theory manager.
#include "qrx/tmanager/TheoryManager.h"

#include "qrx/arr/ArrSolverInterface.h"
#include "qrx/bv/BVSolverInterface.h"
#include "qrx/bv/FpBvDpllCombination.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/Proof.h"
#include "qrx/euf/CardinalityChecker.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/fp/FPSolverInterface.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <cstring>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

namespace {
const char* const kSection = "TMANAGER";
}

// ---------------------------------------------------------------------------
// Construction and destruction

TheoryManager::TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* engine,
                             Services* services)
    : config(config), term_manager(tm), dpll(engine), services(services) {
  // A constructor that throws never gets its destructor run, so the raw solver pointers collected
  // so far are freed here by release_all() before the exception goes on.
  try {
    logger = new Logger();
    build_solvers();
  } catch (...) {
    release_all();
    throw;
  }
}

// Builds a manager with an empty solver list, to be filled through add_solver(). The la_interface
// and na_interface pointers are set only in build_solvers(), so la_solver() and na_solver() yield
// null here.
TheoryManager::TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* engine,
                             NoSolvers)
    : config(config), term_manager(tm), dpll(engine), services(nullptr) {
  logger = new Logger();
  init_common();
}

// Creates the six built-in solvers in a fixed order. The position in solvers is the solver's
// identity everywhere else: the EUF, LA, BV, FP, ARR and NA indices, the entries of enabled and
// solver_stats, and the bits in atom_owners all rely on it, so a push_back must not be moved or
// left out, even for a disabled solver.
void TheoryManager::build_solvers() {
  // Tells code such as retract_atom() and check_complete() that the fixed indices really name the
  // built-in solvers.
  own_solvers = true;
  const Configuration& all = *config->owner.get();
  // Interpolation needs proofs even when nobody asked for them directly, while unsat core
  // generation asks for them only with the value 1.
  const bool proofs = all.proof_generation || all.interpolation || all.unsat_core_generation == 1;
  Services* s = services.get();
  auto* euf = new EufSolverInterface(term_manager, proofs, config->euf, s);
  solvers.push_back(euf);
  auto* la = new LaSolverInterface(&config->la, term_manager, s);
  solvers.push_back(la);
  solvers.push_back(new BVSolverInterface(&config->bv, term_manager, dpll, s));
  solvers.push_back(new FPSolverInterface(&config->fp, term_manager, dpll, s));
  auto* arr = new ArrSolverInterface(&config->arr, term_manager, euf, s);
  solvers.push_back(arr);
  // At this point five solvers are in the list, so the index passed is 4, that of the array solver
  // just added. Creating the computer after the next push_back would pass 5 instead.
  model_computer = std::make_unique<TManagerModelComputer>(this, solvers.size() - 1);
  arr->set_model_computer(model_computer.get());
  bool_values = std::make_unique<TManagerBoolValues>(dpll);
  arr->set_bool_values(bool_values.get());
  na_interface = new NaSolverInterface(&config->na, term_manager, la, s);
  solvers.push_back(na_interface);
  la_interface = la;

  // Same order as the push_back calls above; a disabled solver keeps its slot and is skipped
  // through its zero here.
  enabled = {config->euf.enabled, config->la.enabled,  config->bv.enabled,
             config->fp.enabled,  config->arr.enabled, config->na.enabled};

  // Must exist before the loop below, which hands it to the enabled solvers and subscribes them to
  // it.
  if (config->eq_propagation) eq_propagator = std::make_unique<TheoryEqPropagator>();
  if (config->arr.enabled) {
    euf->add_dyn_ack_tag(SymbolTag::ARRAY_READ);
    euf->add_dyn_ack_tag(SymbolTag::ARRAY_WRITE);
  }
  for (std::size_t i = 0; i < solvers.size(); ++i) {
    solver_stats.emplace_back();
    if (eq_propagator != nullptr && enabled[i]) {
      solvers[i]->set_eq_propagator(eq_propagator.get());
      eq_propagator->subscribe(solvers[i]);
    }
  }
  if (enabled[EUF]) {
    // The checker keeps a pointer into the EUF solver's graph, which is why release_all() drops it
    // before deleting the solvers.
    cardinality_checker = std::make_unique<CardinalityChecker>(&euf->egraph());
    for (std::size_t i = 1; i < solvers.size(); ++i)
      if (enabled[i]) cardinality_checker->add_theory_solver(solvers[i]);
  }
  // The static casts are right only because the slots FP and BV were filled with exactly these
  // types above.
  fp_bv_combination = FpBvDpllCombination::connect(*config, term_manager, dpll, logger,
                                                   static_cast<FPSolverInterface*>(solvers[FP]),
                                                   static_cast<BVSolverInterface*>(solvers[BV]));
  // Zero in the configuration means no limit and is stored as -1, which batch_full() never reports
  // as full. With a limit of 20, the 21st proposed equality fills the batch, since the test there
  // is "greater than".
  interface_eq_batch_size =
      config->interface_eq_batch_size == 0 ? -1 : config->interface_eq_batch_size;
}

// The part of the setup that does not depend on built-in solvers. A null configuration is allowed
// here and leaves equality propagation off and the batch size at its initial value.
void TheoryManager::init_common() {
  if (config != nullptr) {
    if (config->eq_propagation) eq_propagator = std::make_unique<TheoryEqPropagator>();
    interface_eq_batch_size =
        config->interface_eq_batch_size == 0 ? -1 : config->interface_eq_batch_size;
  }
}

TheoryManager::~TheoryManager() {
  release_all();
}

// Frees everything in an order that respects the pointers between the parts: the cardinality
// checker goes before the solvers it looks into. Pointers are nulled and owns_logger is cleared,
// so a second call finds nothing left to delete.
void TheoryManager::release_all() {
  cardinality_checker.reset();
  for (TheorySolver*& s : solvers) {
    delete s;
    s = nullptr;
  }
  solvers.clear();
  la_interface = nullptr;
  na_interface = nullptr;
  eq_propagator.reset();
  fp_bv_combination.reset();
  model_computer.reset();
  if (owns_logger) delete logger;
  logger = nullptr;
  owns_logger = false;
}

// Gives a newly added solver whatever the setters have stored so far; a setter called later
// reaches it through the loop over solvers. A logger that the manager still owns is not passed on,
// since set_logger() will delete it when a new one comes.
void TheoryManager::attach(TheorySolver* s, bool solver_enabled) {
  if (!owns_logger) s->set_logger(logger);
  if (termination_test != nullptr) s->set_termination_test(termination_test);
  if (polarity_checker != nullptr) s->set_polarity_checker(polarity_checker);
  if (classifier != nullptr) s->set_classifier(classifier);
  if (eq_propagator != nullptr && solver_enabled) {
    s->set_eq_propagator(eq_propagator.get());
    eq_propagator->subscribe(s);
  }
}

void TheoryManager::add_solver(std::unique_ptr<TheorySolver> s) {
  attach(s.get(), true);
  if (auto* arr = dynamic_cast<ArrSolverInterface*>(s.get())) {
    // Created on demand for the first array solver and reused for further ones; the manager keeps
    // ownership and the solver gets a plain pointer.
    if (bool_values == nullptr) bool_values = std::make_unique<TManagerBoolValues>(dpll);
    arr->set_bool_values(bool_values.get());
  }
  // A solver's index is also its bit in the 64-bit words of atom_owners, so the number of solvers
  // has to stay bounded.
  if (solvers.size() >= max_solvers) throw error("too many theory solvers");
  // From here the manager owns the solver and release_all() deletes it. The three vectors grow
  // together because one index addresses all of them.
  solvers.push_back(s.release());
  enabled.push_back(1);
  solver_stats.emplace_back();
}

// Disabled solvers are not found by name: the caller gets null for them just as for an unknown
// name.
TheorySolver* TheoryManager::get_tsolver(const char* name) const {
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i] && std::strcmp(solvers[i]->get_name(), name) == 0) return solvers[i];
  return nullptr;
}

LaSolverInterface* TheoryManager::la_solver() const {
  // The null test comes first because enabled may have no LA entry when the built-in solvers were
  // not created.
  return la_interface != nullptr && enabled[LA] ? la_interface : nullptr;
}

NaSolverInterface* TheoryManager::na_solver() const {
  return na_interface != nullptr && enabled[NA] ? na_interface : nullptr;
}

// After this call the logger belongs to the caller, who must keep it alive as long as the manager
// uses it. The manager's own logger, if it still has one, is deleted first.
void TheoryManager::set_logger(Logger* l) {
  if (owns_logger) delete logger;
  logger = l;
  owns_logger = false;
  for (TheorySolver* s : solvers)
    s->set_logger(l);
  if (cardinality_checker != nullptr) cardinality_checker->set_logger(l);
  if (fp_bv_combination != nullptr) fp_bv_combination->set_logger(l);
}

void TheoryManager::set_termination_test(const TerminationTest* t) {
  termination_test = t;
  for (TheorySolver* s : solvers)
    s->set_termination_test(t);
}

void TheoryManager::set_polarity_checker(PolarityChecker* p) {
  polarity_checker = p;
  for (TheorySolver* s : solvers)
    s->set_polarity_checker(p);
}

// ---------------------------------------------------------------------------
// Logging and literals

bool TheoryManager::verbose(int level) const {
  return logger != nullptr && logger->verbosity >= level && logger->section_enabled(kSection);
}

// Dereferences logger without a test, so a call has to stand behind verbose(), which checks for
// null. The guard also saves building the text of terms when nothing is printed.
Logger& TheoryManager::log(int level) {
  return (*logger)(kSection) << loglevel(level) << "TMANAGER - ";
}

std::string TheoryManager::lits_text(const std::vector<TheoryLit>& lits) const {
  std::string text;
  for (TheoryLit l : lits) {
    if (l.negated()) text += '!';
    text += l.atom() == nullptr ? std::string("<null>") : l.atom()->to_shallow_str();
    text += ' ';
  }
  return text;
}

TheoryLit TheoryManager::theory_lit(Lit lit) const {
  return TheoryLit(dpll->var_term(dpll::var(lit)), dpll::sign(lit));
}

// Maps a theory literal to the engine. An atom the engine has no variable for gives lit_Undef with
// the sign in its lowest bit, and get_next_implied() recognises that result as a negative number.
Lit TheoryManager::engine_lit(TheoryLit l) const {
  const int v = dpll->term_var(l.atom());
  return v < 0 ? (lit_Undef | (l.negated() ? 1 : 0)) : dpll::mk_lit(v, l.negated());
}

// Appends to the output, so callers clear it first when they want only the new literals.
void TheoryManager::to_engine(const std::vector<TheoryLit>& in, std::vector<Lit>& out) const {
  for (TheoryLit l : in)
    out.push_back(engine_lit(l));
}

// Tells whether the theories may be spared this assigned literal, either because it is a ghost or
// because its atom is pure and took the value the formula does not depend on. Used both when
// assigning (do_assume) and when implying (get_next_implied), and both leave literals fixed at
// level 0 alone.
bool TheoryManager::filtered(Lit lit) const {
  const int v = dpll::var(lit);
  // A ghost: assigned by a learnt (non-permanent) theory lemma that no
  // recorded clause needs.
  const dpll::GhostFilter* ghosts = dpll->ghost_filter();
  if (ghosts != nullptr && dpll->config()->ghost_filtering && dpll->reason_is_learnt(v) &&
      ghosts->is_ghost(lit, true))
    return true;
  if (polarity_checker == nullptr || !config->pure_literal_filtering) return false;
  // The value 2 stands for an atom that occurs only positively and 1 for one that occurs only
  // negatively. An atom with value 2 that is assigned false is filtered, and so is one with value
  // 1 that is assigned true; the opposite assignments reach the theories.
  const int pol = (*polarity_checker)(dpll->var_term(v));
  return (pol == 1 && !dpll::sign(lit)) || (pol == 2 && dpll::sign(lit));
}

// ---------------------------------------------------------------------------
// Atoms

void TheoryManager::grow_vars(int var) {
  const auto v = static_cast<std::size_t>(var);
  if (v < non_theory_var.size()) return;
  // Doubling keeps repeated growth cheap, and v + 1 covers large jumps: size 8 and variable 8 give
  // 16, size 4 and variable 20 give 21, and an empty vector with variable 0 gives 1.
  const std::size_t n = std::max(2 * non_theory_var.size(), v + 1);
  // New entries start as non-theory, so variables skipped by a jump are ignored until tell_atom()
  // says otherwise.
  non_theory_var.resize(n, 1);
  atom_owners.resize(n);
}

// Only Boolean applications that are not connectives go to the theories. Boolean constants have
// arity 0 and stay with the engine, which also handles the connectives through clauses.
bool TheoryManager::is_theory_atom(const Term_* atom) const {
  if (atom == nullptr || atom->get_arity() == 0) return false;
  const Symbol* s = atom->get_symbol();
  return TermManager::type_of(atom) == term_manager->get_bool_type() &&
         !term_manager->is_bool_connective(s);
}

// Offers the atom to every enabled solver and records the ones that accept it as bits of
// atom_owners. With solvers 1 and 4 accepting, the word becomes 2 + 16 = 18. Assignments and
// retraction later reach the atom's owners through this word.
void TheoryManager::tell_atom(const Term_* atom, int var) {
  deliver_held_equalities();
  grow_vars(var);
  const auto v = static_cast<std::size_t>(var);
  if (!is_theory_atom(atom)) {
    non_theory_var[v] = 1;
    atom_owners[v] = 0;
    return;
  }
  non_theory_var[v] = 0;
  atom_owners[v] = 0;
  // A solver's tell may make proxies of its own (the eager bit-vector
  // solver, reached through an equality that EUF propagates), which tell
  // their atoms here before this call ends and grow atom_owners: the owners
  // are indexed afresh after each call. The atom's trail marker goes first,
  // below the records of such nested atoms, which have the larger
  // variables and so are retracted first.
  TrailRecord marker;
  marker.kind = TRAIL_MARKER;
  marker.var = var;
  interface_trail.push_back(std::move(marker));
  try {
    for (std::size_t i = 0; i < solvers.size(); ++i)
      if (enabled[i] && solvers[i]->tell_atom(atom).second) atom_owners[v] |= std::uint64_t(1) << i;
  } catch (...) {
    // A solver refused the atom: the ones that took it let it go, and the
    // variable stays out of the theories (its later retraction undoes
    // nothing of the other atoms).
    for (std::size_t i = 0; i < solvers.size(); ++i)
      if (owns(var, i)) solvers[i]->retract_atom(atom);
    non_theory_var[v] = 1;
    atom_owners[v] = 0;
    // Searched from the end, where the marker lies near the top. Only the marker is removed:
    // records above it may belong to nested atoms that stay alive and are undone with their own
    // markers.
    for (std::size_t j = interface_trail.size(); j-- > 0;)
      if (interface_trail[j].kind == TRAIL_MARKER && interface_trail[j].var == var) {
        interface_trail.erase(interface_trail.begin() + static_cast<std::ptrdiff_t>(j));
        break;
      }
    throw;
  }
  // The solvers already own the atom at this point; only the search for shared terms among its
  // arguments is left out. Equalities between interface terms take this way, since scanning them
  // is what their makers suppress.
  if (suppress_interface_scan || interface_scan_exempt.count(var) != 0) return;
  update_interface_terms(atom);
}

// Scans an atom whose scan was skipped when it was told, once the input formula uses it as well.
// Variables that are not exempt or do not belong to a theory need nothing here.
void TheoryManager::input_atom(const Term_* atom, int var) {
  if (var < 0 || interface_scan_exempt.count(var) == 0 || !is_theory_var(var)) return;
  // The atom stays exempt: a pop may undo the records made here while the
  // lemma keeps the atom, and a later input use scans it again (the scan
  // records only what is new).
  update_interface_terms(atom);
}

// Undoes tell_atom(). Retraction is expected from the largest variable down: entries above var are
// cut off first, and the entry of var itself goes last, after its owners have been read.
void TheoryManager::retract_atom(const Term_* atom, int var) {
  deliver_held_equalities();
  if (var < 0) return;
  const auto v = static_cast<std::size_t>(var);
  if (non_theory_var.size() > v + 1) {
    non_theory_var.resize(v + 1);
    atom_owners.resize(v + 1);
  }
  // A non-theory variable has no marker on the trail. Calling undo_interface_trail() for it would
  // find no match and unwind the records of everything else.
  if (v < non_theory_var.size() && !non_theory_var[v]) {
    for (std::size_t i = 0; i < solvers.size(); ++i) {
      const bool owner = owns(var, i);
      // The EUF solver may hold nodes of atoms it did not accept.
      if ((own_solvers && i == EUF && enabled[i]) || owner) solvers[i]->retract_atom(atom);
    }
    undo_interface_trail(var);
  }
  if (v < non_theory_var.size()) {
    non_theory_var.resize(v);
    atom_owners.resize(v);
  }
  // Read and cleared by generate_interface_equalities(), where the heuristic policy pairs
  // interface terms eagerly only after a retraction.
  atoms_retracted = true;
}

// ---------------------------------------------------------------------------
// Levels and scopes

void TheoryManager::new_decision_level() {
  deliver_held_equalities();
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->new_decision_level();
}

// Takes all enabled solvers back to the level. The result is false only when an equality found on
// the way is rejected during the final flush.
bool TheoryManager::cancel_until(int level) {
  // Saved first, because deliver_held_equalities() clears the flag in the next statement.
  const bool keep_models = model_built;
  deliver_held_equalities();
  // Equalities found while backtracking reach the others once all are back;
  // after a model (the backtrack that ends a satisfiable search) only at
  // the next operation, so that the model can be read until then.
  if (eq_propagator != nullptr) eq_propagator->hold();
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->cancel_until(level);
  // The assignments behind the conflict may be gone, so it is no longer pending and do_assume()
  // and run_check() work again.
  conflict_solver = -1;
  if (eq_propagator == nullptr) return true;
  if (keep_models) {
    model_built = true;
    equalities_held = true;
    return true;
  }
  return eq_propagator->flush();
}

// Called at the start of each operation that changes the solvers' state, which ends the time in
// which the last model may be read.
void TheoryManager::deliver_held_equalities() {
  model_built = false;
  if (!equalities_held) return;
  // Cleared before the flush: a delivered equality can make a solver tell new atoms, and
  // tell_atom() comes back here, where it must not start a second flush.
  equalities_held = false;
  // A rejected equality leaves its solver inconsistent, which its next
  // check reports.
  (void)eq_propagator->flush();
}

void TheoryManager::push_backtrack_point() {
  deliver_held_equalities();
  TrailRecord marker;
  marker.kind = TRAIL_MARKER;
  // Engine variables are never negative, so -1 marks a backtrack point and cannot be taken for an
  // atom's marker.
  marker.var = -1;
  interface_trail.push_back(std::move(marker));
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->push_backtrack_point();
}

void TheoryManager::pop_backtrack_point() {
  deliver_held_equalities();
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->pop_backtrack_point();
  // Unwinds to the nearest backtrack point, passing the markers of atoms told since then.
  undo_interface_trail(-1);
}

// Pops records, newest first, up to and including the marker of var. Markers of other variables
// met on the way are dropped. The marker must be on the trail, or the whole trail is unwound.
void TheoryManager::undo_interface_trail(int var) {
  interface_scan_exempt.erase(var);
  while (!interface_trail.empty()) {
    TrailRecord r = std::move(interface_trail.back());
    interface_trail.pop_back();
    if (r.kind == TRAIL_MARKER) {
      if (r.var == var) return;
      continue;
    }
    undo(r);
  }
}

void TheoryManager::undo(TrailRecord& r) {
  switch (r.kind) {
  case TRAIL_MARKER:
    break;
  case TRAIL_INTERFACE:
    for (TheorySolver* s : solvers)
      s->retract_interface_term(r.term);
    interface_terms.erase(r.term);
    break;
  // A shared constant carries a mask of the groups that use it and their count. With groups 5 and
  // count 2, undoing bit 2 clears mask 4 and leaves groups 1 and count 1; the constant is
  // forgotten when the count reaches 0. Testing the bit first keeps the count right if it was
  // already cleared.
  case TRAIL_SHARED: {
    auto it = shared_consts.find(r.shared->term);
    if (it == shared_consts.end()) break;
    const auto bit = static_cast<std::uint16_t>(1u << r.shared->bit);
    if ((it->second.groups & bit) != 0) {
      it->second.groups = static_cast<std::uint16_t>(it->second.groups & ~bit);
      --it->second.group_count;
    }
    if (it->second.group_count == 0) shared_consts.erase(it);
    break;
  }
  // Empty entries are erased as well, so that check_same_args() finds either no entry or a set
  // with positions in it.
  case TRAIL_ARG_POS: {
    auto it = arg_positions.find(r.arg_pos->term);
    if (it == arg_positions.end()) break;
    it->second.erase(ArgPosition{r.arg_pos->symbol, r.arg_pos->index});
    if (it->second.empty()) arg_positions.erase(it);
    break;
  }
  // The equality is indexed under both of its sides, so both entries are cleaned. If the two sides
  // are the same term, the first round may erase the entry and the second then finds none.
  case TRAIL_CONST_EQ: {
    const_eqs.erase(r.term);
    for (std::uint64_t k = 0; k < 2; ++k) {
      auto it = const_eqs_by_term.find(r.term->get_child(k));
      if (it == const_eqs_by_term.end()) continue;
      it->second.erase(r.term);
      if (it->second.empty()) const_eqs_by_term.erase(it);
    }
    break;
  }
  }
}

// ---------------------------------------------------------------------------
// Assignments and checks

void TheoryManager::do_assume(Lit lit, bool filter) {
  deliver_held_equalities();
  const int v = dpll::var(lit);
  if (!knows_var(v)) return;
  // Values at level 0 are never filtered, so the theories see all facts that hold for good.
  if (filter && dpll->var_level(v) != 0 && filtered(lit)) {
    if (verbose(2)) {
      const TheoryLit l = theory_lit(lit);
      log(2) << "filtering out " << lits_text({l}) << endlog;
    }
    return;
  }
  const TheoryLit l = theory_lit(lit);
  // An assumption may tell new atoms (see tell_atom): no reference into
  // atom_owners is held across the solvers' calls.
  const auto u = static_cast<std::size_t>(v);
  // Walks the owner bits from the lowest up and stops once no higher bit is left. For the word 18
  // the shifted values are 18, 9, 4, 2 and 1, so solvers 1 and 4 get the literal and the loop ends
  // at 5. The first solver to refuse becomes conflict_solver and the later owners are not told.
  for (std::size_t i = 0; i < max_solvers && conflict_solver < 0; ++i) {
    const std::uint64_t later = atom_owners[u] >> i; // the owners from solver i on
    if (later == 0) break;
    if ((later & 1) == 0) continue;
    if (!solvers[i]->assume(l)) {
      ++solver_stats[i].conflicts;
      conflict_solver = static_cast<int>(i);
    }
  }
}

// Runs the solvers in index order until one reports a conflict. If do_assume() has already left
// one pending, no solver is called at all.
void TheoryManager::run_check(std::size_t from, bool approx) {
  for (std::size_t i = from; i < solvers.size() && conflict_solver < 0; ++i) {
    if (!enabled[i]) continue;
    ++solver_stats[i].total_calls;
    if (!approx) ++solver_stats[i].complete_calls;
    if (!solvers[i]->check(approx)) {
      ++solver_stats[i].conflicts;
      conflict_solver = static_cast<int>(i);
    }
  }
}

bool TheoryManager::check_approx() {
  deliver_held_equalities();
  const bool low = config != nullptr && config->euf.low_priority;
  // With low priority the other solvers go first and EUF is reached only if they find no conflict.
  // The full round after it then visits them again: with three enabled solvers the order is 1, 2,
  // 0, 1, 2.
  if (low) run_check(1, true);
  run_check(0, true);
  next_implied_solver = low ? 1 : 0;
  return conflict_solver < 0;
}

bool TheoryManager::check_complete() {
  deliver_held_equalities();
  const bool low = config != nullptr && config->euf.low_priority;
  // The complete check runs on a complete Boolean assignment: the
  // non-linear solver works only then.
  if (own_solvers && solvers.size() > NA && enabled[NA]) solvers[NA]->build_abstract_model();
  run_check(0, false);
  next_implied_solver = low ? 1 : 0;
  return conflict_solver < 0;
}

// Asks the solver that failed for its conflict set. The conflict stays pending afterwards, so
// get_conflict_proof() can follow; cancel_until() is what clears it.
void TheoryManager::get_conflict(std::vector<Lit>& out) {
  if (conflict_solver < 0) throw error("no theory conflict is pending");
  scratch_lits.clear();
  solvers[static_cast<std::size_t>(conflict_solver)]->get_conflict(scratch_lits);
  out.clear();
  to_engine(scratch_lits, out);
  if (verbose(1)) log(1) << "Conflict: " << lits_text(scratch_lits) << ".." << endlog;
  dump_tlemma(TheoryLit(), scratch_lits, false);
}

dpll::proof::TheoryProof* TheoryManager::get_conflict_proof() {
  if (conflict_solver < 0) throw error("no theory conflict is pending");
  TheorySolver* s = solvers[static_cast<std::size_t>(conflict_solver)];
  return new dpll::proof::TheoryProof(s, s->get_conflict_proof());
}

// Hands out one implied literal per call, draining one solver before moving to the next. The
// position survives between calls and is reset by check_approx() and check_complete(). Literals
// that already have a value are passed over.
Lit TheoryManager::get_next_implied() {
  while (next_implied_solver < solvers.size()) {
    const std::size_t i = next_implied_solver;
    if (!enabled[i]) {
      ++next_implied_solver;
      continue;
    }
    const TheoryLit l = solvers[i]->get_next_implied();
    if (l.is_null()) {
      ++next_implied_solver;
      continue;
    }
    const Lit p = engine_lit(l);
    // An atom without an engine variable cannot be implied to the engine.
    if (p < 0) continue;
    if (!dpll->is_undef(p)) continue;
    if (dpll->decision_level() != 0 && filtered(p)) continue;
    ++solver_stats[i].implications;
    // Remembered so that get_explanation() and get_implied_proof() turn to the solver that made
    // the implication. If another solver implies the same literal later, its index replaces this
    // one.
    implied_by[p] = static_cast<int>(i);
    return p;
  }
  return lit_Undef;
}

// Valid only for a literal that get_next_implied() returned. When the solver gives no explanation
// the result is false and the output is left as it was.
bool TheoryManager::get_explanation(Lit lit, bool needed, std::vector<Lit>& out) {
  auto it = implied_by.find(lit);
  if (it == implied_by.end()) throw error("no theory implied the literal");
  const auto i = static_cast<std::size_t>(it->second);
  scratch_lits.clear();
  if (!solvers[i]->get_explanation(theory_lit(lit), needed, scratch_lits)) return false;
  ++solver_stats[i].explanations;
  out.clear();
  to_engine(scratch_lits, out);
  dump_tlemma(theory_lit(lit), scratch_lits, false);
  return true;
}

dpll::proof::TheoryProof* TheoryManager::get_implied_proof(Lit lit) {
  auto it = implied_by.find(lit);
  if (it == implied_by.end()) throw error("no theory implied the literal");
  TheorySolver* s = solvers[static_cast<std::size_t>(it->second)];
  return new dpll::proof::TheoryProof(s, s->get_implied_proof(theory_lit(lit)));
}

// ---------------------------------------------------------------------------
// Lemmas

bool TheoryManager::has_lemmas() {
  lemma_source = nullptr;
  definition_pending = !definitions.empty();
  if (definition_pending) return true;
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i] && solvers[i]->has_lemmas()) {
      lemma_source = solvers[i];
      return true;
    }
  return cardinality_checker != nullptr && cardinality_checker->has_lemmas();
}

// Fetches the pending lemma, gives each of its atoms an engine variable and returns a number for
// get_lemma_proof() and retract_lemma(). Numbers of retracted lemmas are used again, the latest
// freed first.
unsigned TheoryManager::get_lemma(std::vector<Lit>& out, bool* first, bool* second) {
  std::uint32_t n;
  if (!free_lemma_ids.empty()) {
    n = free_lemma_ids.back();
    free_lemma_ids.pop_back();
  } else {
    n = next_lemma_id++;
  }
  scratch_lits.clear();
  TheoryLemmaInfo info;
  const bool definition = definition_pending;
  if (definition) {
    scratch_lits = std::move(definitions.front().literals);
    info.flags = definitions.front().flags;
    definitions.pop_front();
    definition_pending = false;
  } else if (lemma_source != nullptr) {
    info = lemma_source->get_lemma(scratch_lits);
  } else {
    if (cardinality_checker == nullptr) throw error("no theory lemma is pending");
    info = cardinality_checker->get_lemma(scratch_lits);
  }
  // The record keeps the source and its own handle, since the number returned here means nothing
  // to the solver. A null source without the definition mark stands for the cardinality checker.
  lemmas[n] = LemmaRecord{definition ? nullptr : lemma_source, info.handle, definition};
  *first = (info.flags & tl_permanent) != 0;
  *second = (info.flags & tl_permanent) != 0 && (info.flags & tl_removable) == 0;
  // Stays -1 unless the lemma names a related term to depend on; new atoms are then tied to that
  // term's variable for decisions.
  int dep = -1;
  if ((info.flags & tl_decision_dep) != 0 && info.related_term != nullptr)
    dep = dpll->term_var(info.related_term);
  const bool no_scan = (info.flags & tl_no_interface_scan) != 0;
  const Configuration* all = config != nullptr ? config->owner.get() : nullptr;
  // The array solver reasons from the value each atom of its lemmas takes,
  // false as well as true: a numeric equality it wrote only positively (an
  // index equality, a read's value) is no pure literal, and the arithmetic
  // solver must not leave its falsity out.
  const bool from_arrays =
      lemma_source != nullptr && solvers.size() > ARR && lemma_source == solvers[ARR];
  const auto numeric_equality = [&](const Term_* atom) {
    return term_manager->is_equality(atom->get_symbol()) &&
           term_manager->is_subtype(TermManager::type_of(atom->get_child(0)),
                                    term_manager->get_real_type());
  };
  out.clear();
  for (TheoryLit l : scratch_lits) {
    // Set around make_proxy() because that call tells the atom back to this manager, and
    // tell_atom() reads the flag. It is cleared for each literal, also when the call throws.
    suppress_interface_scan = no_scan;
    if (polarity_checker != nullptr) {
      polarity_checker->add_literal(l.atom(), l.negated());
      if (from_arrays && numeric_equality(l.atom()))
        polarity_checker->add_literal(l.atom(), !l.negated());
    }
    int v = -1;
    bool made;
    try {
      made = dpll->make_proxy(l.atom(), &v);
    } catch (...) {
      suppress_interface_scan = false;
      throw;
    }
    // An atom that already had a variable keeps its settings; scan exemption, decision dependency,
    // interpolation groups and the problem mark go only to new ones.
    if (made) {
      if (no_scan) interface_scan_exempt.insert(v);
      if (dep != -1) dpll->set_decision_var_dep(v, dep);
      if (classifier != nullptr && (info.flags & tl_itp_groups) != 0) {
        if (info.related_term != nullptr) {
          classifier->add_atom_to_same_groups(v, dpll->term_var(info.related_term));
        } else {
          for (int g : classifier->get_compatible_groups(l.atom(), false))
            classifier->add_atom(v, g);
        }
      }
      if ((info.flags & tl_problem_vars) != 0 && all != nullptr && all->model_generation)
        dpll->set_problem_var(v, true);
    }
    out.push_back(dpll::mk_lit(v, l.negated()));
    suppress_interface_scan = false;
    if (made && term_manager->is_bool_connective(l.atom()->get_symbol()))
      define_connective(l.atom(), info.flags);
  }
  dump_tlemma(TheoryLit(), scratch_lits, true);
  return n;
}

// Queues the clauses that tie a connective's new variable to its operands. They come back through
// get_lemma(), which gives operands their variables and calls this again for new connectives, so
// nested formulas unfold step by step. The clauses are permanent, whatever the lemma was.
void TheoryManager::define_connective(const Term_* t, int flags) {
  const int kept =
      tl_permanent | (flags & (tl_no_interface_scan | tl_itp_groups | tl_problem_vars));
  const Term_* yes = term_manager->get_true_term();
  const Term_* no = term_manager->get_false_term();
  // A clause of literals; an operand that is a constant satisfies it or
  // drops out.
  auto clause = [&](const std::vector<TheoryLit>& lits) {
    Definition d;
    d.flags = kept;
    for (TheoryLit l : lits) {
      if (l.atom() != yes && l.atom() != no) {
        d.literals.push_back(l);
      } else if ((l.atom() == yes) != l.negated()) {
        return;
      }
    }
    definitions.push_back(std::move(d));
  };
  const TheoryLit x(t, false);
  switch (term_manager->get_tag(t->get_symbol())) {
  case SymbolTag::TRUE:
  case SymbolTag::FALSE:
    // A truth value among a lemma's literals (an index equality of two
    // different constants): its variable has that value.
    definitions.push_back(Definition{{TheoryLit(t, t == no)}, kept});
    break;
  case SymbolTag::NOT:
    clause({~x, TheoryLit(t->get_child(0), true)});
    clause({x, TheoryLit(t->get_child(0), false)});
    break;
  case SymbolTag::IFF: {
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    clause({~x, TheoryLit(a, true), TheoryLit(b, false)});
    clause({~x, TheoryLit(a, false), TheoryLit(b, true)});
    clause({x, TheoryLit(a, false), TheoryLit(b, false)});
    clause({x, TheoryLit(a, true), TheoryLit(b, true)});
    break;
  }
  case SymbolTag::AND:
  case SymbolTag::OR: {
    // and: t implies each operand, and all operands imply t; or: dually.
    const bool is_and = term_manager->get_tag(t->get_symbol()) == SymbolTag::AND;
    // Collects the one long clause. For t = and(a, b) the loop queues {not t, a} and {not t, b},
    // and this becomes {t, not a, not b}; for or(a, b) every sign is turned round.
    std::vector<TheoryLit> back{TheoryLit(t, !is_and)};
    for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
      clause({TheoryLit(t, is_and), TheoryLit(t->get_child(k), !is_and)});
      back.emplace_back(t->get_child(k), is_and);
    }
    clause(back);
    break;
  }
  default:
    break;
  }
}

// Works only while the lemma is live, since the solver is asked with the handle stored at that
// time.
dpll::proof::TheoryProof* TheoryManager::get_lemma_proof(unsigned id) {
  auto it = lemmas.find(id);
  if (it == lemmas.end()) throw error("no live theory lemma with that number");
  TheorySolver* s = it->second.source;
  // A definition holds by the meaning of its connective: no theory proves it.
  if (it->second.definition) return new dpll::proof::TheoryProof(nullptr, nullptr);
  proof::Proof* p = s != nullptr ? s->get_lemma_proof(it->second.handle)
                                 : cardinality_checker->get_lemma_proof(it->second.handle);
  return new dpll::proof::TheoryProof(s, p);
}

// Lets the source drop its lemma; a definition has no source and only loses its record. The number
// is free for the next get_lemma(), so the caller must not use it again.
void TheoryManager::retract_lemma(unsigned id) {
  auto it = lemmas.find(id);
  if (it == lemmas.end()) throw error("no live theory lemma with that number");
  if (it->second.source != nullptr)
    it->second.source->retract_lemma(it->second.handle);
  else if (cardinality_checker != nullptr && !it->second.definition)
    cardinality_checker->retract_lemma(it->second.handle);
  free_lemma_ids.push_back(id);
  lemmas.erase(it);
}

} // namespace qrx
