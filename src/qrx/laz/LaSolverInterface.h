// The theory solver of linear arithmetic over the rationals and the
// integers, named "la". Atoms become constraints of the simplex through the
// term and constraint mappers; the integer layer joins once an integer atom
// has been told. The negation of an equality never reaches the simplex: it
// is handed back to the search as the split lemma e ∨ ¬(a ≤ b) ∨ ¬(b ≤ a).
//
//   manager.add_solver(std::make_unique<qrx::LaSolverInterface>(&config.theory.la, &tm));
//
// The theory manager drives it as any theory solver: tell_atom for every
// arithmetic atom (retract_atom in the reverse order), then per search
// step new_decision_level, assume (literals and interface equalities),
// check (approximate during the search, complete at the end); after a
// failed check get_conflict; after a successful one get_next_implied with
// get_explanation (the explanation may be refused while it is optional and
// longer than theory.la.lazy_expl_threshold literals), has_lemmas and
// get_lemma (branch and bound first, then unit lemmas, then equality
// splits, each newest first); cancel_until on backtrack. Models come last:
// build_model, get_model_value; theory combination reads the abstract
// model through build_abstract_model and model_equality.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/la/ConstraintMapper.h"
#include "qrx/la/DNumber.h"
#include "qrx/la/Equation.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/LaItpMapper.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/la/Solver.h"
#include "qrx/laz/DiophantineSystem.h"
#include "qrx/laz/Solver.h"
#include "qrx/terms/TermBank.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qrx {

class LaSolverInterface : public TheorySolver {
public:
  // Tells the integer layer which LA variables stand for interface terms.
  class InterfaceTermChecker : public laz::InterfaceTermChecker {
  public:
    InterfaceTermChecker(const la::LinearTermMapper* m, const hsh::HashSet<const Term_*>* terms)
        : mapper(m), interface_terms(terms) {}
    bool is_interface_var(int var) const override;

    const la::LinearTermMapper* mapper;
    const hsh::HashSet<const Term_*>* interface_terms;
  };

  // What this solver needs of an optimum search, which it cannot read
  // itself: the optimising environment that hands it searches fills these
  // in. objective answers the objective term of a search over linear
  // arithmetic, null for any other search; store_candidate records a
  // candidate optimum with its value source.
  struct OptimizationAccess {
    std::function<const Term_*(opt::OptSearch*)> objective;
    std::function<void(opt::OptSearch*, const la::DNumber&, int)> store_candidate;
  };

  LaSolverInterface(const Configuration::Theory::La* config, TermManager* manager,
                    Services* services = nullptr);
  ~LaSolverInterface() override;

  const char* get_name() const override { return "la"; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  // A new search starts: its integer branches are counted from 0
  // (theory.la.laz_branch_and_bound_limit).
  void begin_search() {
    if (laz_solver != nullptr) laz_solver->begin_search();
  }

  // --- atoms ---
  // Accepted when the atom is arithmetic: a <= over Int or Real, or an
  // equality between Int or Real terms.
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  bool check_int(const la::LinearTerm& lt) const;
  void retract_internal_constraints_upto(int c);

  // --- search ---
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit lit) override;
  bool has_lemmas() override;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* handle) override;
  void retract_lemma(void* handle) override;
  bool has_nonlinear_terms() const { return !term_mapper.get_product_vars().empty(); }

  // --- models and theory combination ---
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override;
  // Whether a and b are equal in the abstract model: l_True, l_False (the
  // pair is then kept apart by build_model) or l_Undef.
  lbool model_equality(const Term_* a, const Term_* b);
  // model_equality, with undefined read as equal.
  bool equal_in_model(const Term_* a, const Term_* b) override {
    return model_equality(a, b) != l_False;
  }
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_* t) override;
  bool is_interesting_interface_equality(const Term_* a, const Term_* b) override;
  TheoryStats get_stats() const override;
  // Maps t and its subterms to LA variables (the mapper's error passes).
  void ensure_mapped(const Term_* t);

  // --- interpolation ---
  // The interpolant of a conflict proof of this solver, by the
  // interpolator made at the first request (theory.la.interpolation_mode
  // then chooses its mode, 0 unless 1 or 2).
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  bool interpolant_follows_colouring() const override { return true; }
  // A plain combination of hypotheses as their weighted sum, by the same
  // interpolator (null unless in its mode 0).
  std::unique_ptr<SummedLemma> summed_lemma(proof::Proof* p) override;
  void forget_refutation() override;
  // A proof of this solver split over AB-mixed interface equalities, by
  // the same interpolator (the A part, and the B part or null).
  std::pair<proof::Proof*, proof::Proof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p, itp::EqItpMap& map) override;
  // The proof of a lemma of this solver in the external format, by the
  // same interpolator; null when it cannot be converted.
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;

  // --- optimisation ---
  void set_optimization_access(OptimizationAccess a) { opt_access = std::move(a); }
  bool optimization_set(opt::OptSearch* search) override;
  bool optimization_unset() override;
  bool optimization_store_optimum() override;
  // The greatest (maximize) or least value of an arithmetic term over the
  // simplex's current bounds, ±∞ when unbounded, and its value in the
  // current assignment. False when the term has no variable or the simplex
  // cannot tell.
  bool optimize_term(const Term_* t, bool maximize, la::DNumber* best, la::DNumber* current);

  // Makes the integer layer once an integer atom has been told, unless
  // theory.la.laz_enabled is off (it then stays null).
  void ensure_laz_solver();

  struct Explanation {
    std::vector<int> reasons;
    proof::Proof* proof = nullptr;
  };
  struct PairHash {
    std::uint64_t operator()(const std::pair<const Term_*, const Term_*>& p) const;
  };
  using TermPair = std::pair<const Term_*, const Term_*>;

  const Configuration::Theory::La* config;
  la::Solver* la_solver = nullptr;        // the simplex; owned
  la::LinearTermMapper term_mapper;       // terms and LA variables, atoms and ids
  la::ConstraintMapper constraint_mapper; // ids to slack rows and bounds
  std::vector<int> level_push_counts;     // level_pushes when each level opened
  int level_pushes = 0;                   // pushes since the current level opened
  hsh::HashMap<const Term_*, std::uintptr_t>
      eq_status;                               // split statuses, or a split atom's equality
  bool has_int_atoms = false;                  // some told atom is integer
  bool last_check_sat = true;                  // result of the last check
  hsh::HashMap<int, Explanation> explanations; // per implied constraint id
  int last_implied = 0;                        // constraint of the last implied literal
  std::deque<int> pending_teq_pushes;          // interface equalities for the next check
  std::deque<int> delayed_alien_pushes;        // delayed equalities, -1 marks a level
  std::vector<std::pair<const Term_*, int>> told_atoms; // with the next variable id before
  std::vector<const Term_*> split_queue;                // equalities waiting for a split lemma
  hsh::HashSet<const Term_*> split_queue_members;       // the same, for membership
  std::vector<const Term_*> postponed_splits;           // equalities told as disequalities for now
  std::size_t num_eq_splits = 0;                        // split lemmas made
  std::vector<TheoryLit> trivial_lits;                  // constant atoms, as their true literal
  hsh::HashMap<TermPair, std::uintptr_t, PairHash> teq_constraints; // 2·id + active bit
  la::InterfaceEqMap teq_by_constraint;                             // owned copies
  hsh::HashSet<int> teq_atom_constraints;        // equality atoms over a mapped pair
  TheoryEq* false_teq = nullptr;                 // assumed equality that simplified to false
  bool has_alien_vars = false;                   // some atom has an alien variable
  int first_alien_constraint = -1;               // the atom that set has_alien_vars
  std::size_t num_delayed_levels = 0;            // -1 entries of delayed_alien_pushes
  std::vector<la::Equation> model_disequalities; // pairs answered different
  bool euf_fragment = true;                      // every atom so far is pure equality
  int euf_breaking_constraint = -1;              // the atom that ended the fragment
  std::deque<int> euf_deferred_pushes;           // pushes and -1 levels inside the fragment
  std::size_t num_euf_levels = 0;                // -1 entries of euf_deferred_pushes
  proof::Proof* last_proof = nullptr;            // last conflict or lemma proof (one reference)
  laz::Solver* laz_solver = nullptr;             // the integer layer; owned
  hsh::HashSet<const Term_*> interface_terms;    // told by the theory manager
  InterfaceTermChecker interface_term_checker{&term_mapper, &interface_terms};
  std::vector<const Term_*> bb_clause;    // next branch-and-bound lemma
  std::size_t num_rational_conflicts = 0; // checks failing over the rationals
  std::size_t num_int_failures = 0;       // integer-layer runs ending in a conflict
  std::size_t num_int_runs = 0;           // integer-layer runs
  hsh::HashSet<TheoryLit> lemma_atoms;    // atoms made by this solver's lemmas
  opt::OptSearch* opt_search = nullptr;   // not owned
  int opt_var = -1;                       // LA variable of the objective
  OptimizationAccess opt_access;
  std::unique_ptr<la::LaItpMapper> itp_mapper;    // made with interpolator
  std::unique_ptr<la::Interpolator> interpolator; // made at the first interpolation
  std::size_t temporary_pushes = 0;               // delayed pushes of the last complete check

private:
  // The interpolator and its term mapper, made on first use.
  la::Interpolator& get_interpolator();
  bool push_constraint(int c);
  // Takes every push of constraint c off the simplex, at whatever level it
  // was made (the pushes above it are taken off and made again in their
  // order), and drops c from the queues of pushes to come: a constraint
  // that is retracted must not stay in force. An interface equality the
  // congruence solver sends again at level 0, over terms of atoms told
  // inside a backtrack point, is pushed below that point and outlives its
  // pop otherwise.
  void unpush_constraint(int c);
  void activate_theory_eq(int c);
  bool wants_postponed_splits() const;
  void activate_postponed_splits();
  // The negation of the postponed equality is asserted and the model of
  // the check that holds gives both sides the same value.
  bool model_breaks_disequality(const Term_* atom);
  void flush_euf_deferred();
  void queue_split(const Term_* atom);
  void unqueue_split(const Term_* atom);
  bool only_positive(const Term_* atom) const;
  bool is_arithmetic_atom(const Term_* atom) const;
  bool is_arithmetic(const Term_* t) const;
  bool is_numeral(const Term_* t) const;
  void set_interface_flag(int c, bool on);
  void set_pair_active(const Term_* atom);
  // Appends the literals of the constraint ids, expanding interface
  // equalities; with proofs, wraps *proof in a combination chain at the
  // first expanded one. Stops with false once more than limit literals
  // have been written (limit < 0: no limit).
  bool ids_to_literals(const std::vector<int>& ids, std::vector<TheoryLit>& out,
                       proof::Proof** proof, long limit);
  void fetch_implication_reasons(Explanation& entry, int k);
  void pop_temporary_pushes();
  void set_last_proof(proof::Proof* p);
  qrx::QNumber model_value_of_var(int x);
  const Term_* do_eval_model(const Term_* t);
  bool proofs() const;
  bool verbose(int level) const;

  laz::TermMapperFreshVarProvider no_fresh_vars{&term_mapper};
  laz::DiophantineSystem no_substitutions{&no_fresh_vars, false}; // rational abstract models
};

} // namespace qrx
