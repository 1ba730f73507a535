// The theory solver "na" of non-linear real and integer arithmetic, beside
// the linear-arithmetic solver, by incremental linearisation. The linear
// solver treats every product of two non-numerals as an opaque variable;
// once the search has a complete assignment and the linear solver a model,
// check compares the model value of each product with the product of its
// factors' values and answers with lemma clauses that cut the wrong model
// off (initial axioms, bound lemmas, monotonicity lemmas, tangent-plane
// lemmas, in that escalation), or proves the assignment satisfiable by
// solving a linear refinement in a sub-environment. It never reports a
// conflict itself; a check that finds wrong products and can neither make
// a lemma nor confirm the model raises "unknown (no new lemma discovered)".
//
//   qrx::NaSolverInterface na(&config.theory.na, &tm, &la);
//   na.set_environment_maker(maker);   // for the satisfiability check
//
// The theory manager tells it every atom, calls check(false) after
// build_abstract_model, and fetches lemmas newest first (has_lemmas,
// get_lemma, get_lemma_proof). Transcendental functions and divisions by a
// non-numeral are refused when told, with NaSolverInterface::error.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/na/NaModelEvaluator.h"
#include "qrx/na/MultAxioms.h"
#include "qrx/na/NaProof.h"
#include "qrx/na/NtaSolver.h"
#include "qrx/na/RationalApproximator.h"
#include "qrx/na/SubEnvironment.h"
#include "qrx/simplification/TermNormalizer.h"
#include "qrx/theory/TheorySolver.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class LaSolverInterface;

class NaSolverInterface : public TheorySolver {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };
  // The non-linear search gave up: the check's answer is unknown. The
  // message is "unknown (R)", R the reason; at_limit when the search
  // stopped at one of its limits (refinements, lemmas), which more effort
  // may pass.
  class undecided : public error {
  public:
    undecided(const std::string& reason, bool at_limit)
        : error("unknown (" + reason + ")"), at_limit_(at_limit) {}
    bool at_limit() const { return at_limit_; }

  private:
    bool at_limit_;
  };

  // A bound coeff * x op rhs under x, holding whenever lit holds.
  struct BoundEntry {
    const Term_* coeff;
    int op;
    const Term_* rhs;
    TheoryLit lit;
    bool operator<(const BoundEntry& o) const;
  };
  using BoundSet = std::set<BoundEntry>;
  using CountMap = hsh::HashMap<const Term_*, std::uint64_t>;
  struct ProductInfo {
    bool top_level = false;
    // An argument of an array access or of a function: its value must be
    // right whatever the atoms' truth.
    bool read_by_other_theories = false;
    CountMap occurrences;
  };
  using Point = std::pair<QNumber, QNumber>;
  struct Box {
    QNumber x_lo, x_hi, y_lo, y_hi;
  };

  // The sub-environments of the satisfiability checks come from the
  // services' maker.
  NaSolverInterface(Configuration::Theory::Na* config, TermManager* tm, LaSolverInterface* la,
                    Services* services = nullptr);
  ~NaSolverInterface() override;

  // --- theory-solver operations ---
  const char* get_name() const override { return "na"; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override { sat_check_allowed = true; }
  void pop_backtrack_point() override { sat_check_allowed = true; }
  // A new search of check starts: its refinements are counted from 0
  // (theory.na.refinement_limit), and so are the lemmas the later searches
  // carry (theory.na.lemma_limit). The searches of check_with_assumptions
  // count on: an incremental use is one search that goes on.
  void begin_search() {
    refinements = 0;
    lemmas_at_check = lemmas_given;
    begin_query();
    wide_check_misses = 0;
    wide_check_due = 0;
    final_check_done = false;
  }
  // Any new search starts: it carries the lemmas given since the last
  // search of check, collects the atoms its own lemmas bring in afresh
  // (assertions made between searches may hold earlier ones) and has no
  // model of a satisfiability check yet.
  void begin_query() {
    carried_lemmas = lemmas_given - lemmas_at_check;
    lemma_atoms.clear();
    own_atoms.clear();
    searched = nullptr;
    whole_model = false;
    // The model of an earlier query's satisfiability check describes that
    // query's assignment (a popped one, say), never this one's.
    satenv_model = false;
  }
  // The preprocessed assertions the search of check holds (null: the far
  // check takes the search's own literals). A model of them that the far
  // check finds gives the Boolean values too (get_atom_value), and the
  // caller confirms it on the input assertions (whole_model) before it
  // answers sat.
  void set_searched_formulas(const std::vector<const Term_*>* f) { searched = f; }
  bool whole_model_taken() const { return whole_model; }
  // Whether the search's model is the one a satisfiability check of the
  // linearisation found (its values then stand for every arithmetic term,
  // over the linear solver's own).
  bool sat_check_model_taken() const { return satenv_model && satenv != nullptr; }
  // The model failed the input assertions: the search goes on without it.
  void drop_whole_model();
  // Theory combination may move the linear values after the complete check
  // that confirmed the products: on the values that stand as the model the
  // check is made again. True when the search must go on (lemmas were made,
  // or the linear solver's lemmas come first).
  bool check_final_model();
  // The truth of a Boolean term in the model of the whole-formula check:
  // 1 or 0, -1 where the search's own assignment holds.
  int get_atom_value(const Term_* atom);
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  bool has_lemmas() override { return abstract_model && !lemmas.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* handle) override;
  void retract_lemma(void*) override {}
  void build_model() override {}
  const Term_* get_model_value(const Term_* t) override;
  // The value of a term of any sort (an array) in the model of the
  // satisfiability check the search took, or null. It satisfies the
  // literals and theory equalities that check held, not necessarily the
  // other solvers' constraints: only for a caller that confirms the whole
  // model against the input.
  const Term_* get_check_model_value(const Term_* t);
  void build_abstract_model() override { abstract_model = true; }
  // The solver has no opinion of its own: the linear solver, asked before
  // it, answers for the values it shares. (Answering "equal" would propose
  // an interface equality for every pair the E-graph keeps apart.)
  bool equal_in_model(const Term_*, const Term_*) override { return false; }
  bool is_alien(const Term_* t) override;
  TheoryStats get_stats() const override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;

  // Makes the sub-environment, replacing any previous one.
  virtual void init_satenv();
  // Called just before the sub-environment's check.
  virtual void before_satenv_check() {}
  // A new environment over config that shares tm, from the installed maker;
  // "can't make a sub-environment: no environment maker installed" without.
  virtual std::unique_ptr<na::SubEnvironment> create_environment(const Configuration& config,
                                                                 TermManager* tm) const;

  // --- public operations ---
  void set_environment_maker(na::EnvironmentMaker m) {
    environment_maker = std::move(m);
    nta.set_environment_maker(&environment_maker);
  }
  void set_axioms_filter(na::AxiomsFilter* f);
  void set_axioms_listener(na::AxiomsListener* l) { listener = l; }
  bool update_relevant(const Term_* atom, bool tell) { return update_relevant_mul(atom, tell); }
  // The constant ".{prefix}id" of t's type.
  const Term_* make_proxy(const Term_* t, const char* prefix);
  // Whether t itself (not its subterms) is a non-linear operation.
  bool is_nonlinear(const Term_* t) const;
  // Whether no subterm of t is a product or a non-linear operation: the
  // solver has nothing to record for such an atom. Each distinct term is
  // examined once in the solver's life.
  bool is_plain(const Term_* t);

  // Products and monomials.
  bool update_relevant_mul(const Term_* atom, bool tell);
  const Term_* remove_constant_factors(const Term_* product);

  // Lemma generation.
  bool is_conflict(const Term_* product);
  // Marks read by other theories every product the value of an argument
  // of t (an array access or a function application) is made of, through
  // sums, products and the branches of conditional terms.
  void mark_read_below(const Term_* t);
  // The products whose wrong model values falsify an atom, in the order of
  // refinement: the largest error |value - product of the factors' values|
  // first, equal errors in creation order (term id). The order is the
  // terms' own, not that of the tables, so that the refinements do not
  // depend on how the problem's terms were numbered.
  std::vector<const Term_*> conflicting_products();
  bool add_lemmas(int mode, const std::vector<const Term_*>& conflicts);
  bool check_sat();
  // How far from the model point the satisfiability check fixes factors:
  // at their model values only; also at short values near them, small
  // numbers and earlier values; and, once per search of check, past a
  // third of its refinement limit or before it ends at the length of the
  // model values, also at powers of two and their reciprocals up to 32,
  // with the literals of the atoms that the search's own lemmas brought in
  // left out (they hold the search in the region it refined in vain). The
  // far check first takes 4 and 1/4 only (far_short): its models mostly lie
  // there, and each value more multiplies the choices its search weighs.
  // Where they find no model, the next step takes 4 and 1/4 again with
  // thirds and three halves (far_thirds), the last the powers of two up to
  // 32 (far), the widest and dearest when it fails; each step is only made
  // where the ones before it failed.
  enum class Reach { model, near, far_short, far, far_thirds };
  static bool is_far(Reach r) { return r >= Reach::far_short; }
  // The values other than 0, 1 and -1 on which the satisfiability check
  // fixes the factor x, whose model value is a: a itself first, then the
  // values of the reach.
  std::vector<QNumber> fixing_values(const Term_* x, const QNumber& a, Reach reach);
  void remember_value(const Term_* x, const QNumber& a);
  // One satisfiability check with the factors fixed at fixing_values.
  bool try_fixings(Reach reach);
  // The check of the far reach, made once per search of check when
  // final_check_due: whether it found a model.
  bool final_check_due() const;
  bool final_check_sat();

  // Values and bounds.
  bool get_value(const Term_* t, QNumber& out, bool eval_products);
  lbool cmp_values(const Term_* lhs, const Term_* rhs, int op);
  std::vector<const Term_*> get_elements(const Term_* t, bool products) const;
  const Term_* make_sum(const std::vector<const Term_*>& elems, std::size_t skip);
  const Term_* make_prod(const std::vector<const Term_*>& elems, const Term_* skip);
  const Term_* get_coeff(const Term_* monomial, const Term_* var);
  const Term_* norm(const Term_* t) { return normalizer(t); }
  bool is_poly_relevant(const Term_* t) const;
  void extract_bounds(TheoryLit lit);

  // Tangent lemmas.
  unsigned add_tangent_mul_lemmas(const Term_* p);
  void update_tangent_frontier(const Term_* p, const QNumber& a, const QNumber& b);
  void cover_tangent_frontier(const Term_* p, const std::vector<Point>& points);
  bool adjust_frontier(const Term_* p, QNumber& vx, QNumber& vy);
  bool adjust_inner(const Term_* p, QNumber& vx, QNumber& vy);
  bool adjust_corridor(const Term_* p, QNumber& vx, QNumber& vy, bool y_inner);

  // --- read access, for tests and the model ---
  const hsh::HashMap<const Term_*, ProductInfo>& products() const { return product_map; }
  const hsh::HashMap<const Term_*, CountMap>& var_monomials() const { return var2monomial; }
  const CountMap& divisions() const { return division_set; }
  const hsh::HashMap<const Term_*, BoundSet>& bounds() const { return bound_store; }
  const ClauseVec& lemma_queue() const { return lemmas; }
  ClauseVec& lemma_queue() { return lemmas; }
  ProofVec* lemma_proof_queue() { return lemma_proofs.get(); }
  const hsh::HashMap<const Term_*, Box>& frontier_boxes() const { return boxes; }
  std::set<QNumber>& tangent_x_points(const Term_* p) { return x_points[p]; }
  std::set<QNumber>& tangent_y_points(const Term_* p) { return y_points[p]; }
  na::ModelEvaluator& model_evaluator();
  na::MultAxioms& mult_axioms() { return axioms; }
  na::SubEnvironment* sub_environment() const { return satenv.get(); }
  na::NtaSolver& nta_solver() { return nta; }
  const hsh::HashMap<const Term_*, const Term_*>& proxies() const { return proxy_map; }

private:
  bool cut_test(const QNumber& vx, const QNumber& vy, const QNumber& vp, const QNumber& ax,
                const QNumber& ay) const;
  QNumber product_value(const Term_* p);
  const Term_* substitute_proxies(const Term_* f);
  void release_lemma_proofs();
  void log_point(const char* what, const QNumber& vx, const QNumber& vy, const QNumber& ax,
                 const QNumber& ay);
  bool is_times(const Term_* t) const;
  bool is_plus(const Term_* t) const;
  bool is_numeral(const Term_* t) const { return term_manager->is_number(t->get_symbol()); }
  // The keys of a table of terms in creation order (term id).
  template <class Map> static std::vector<const Term_*> keys_by_id(const Map& m) {
    std::vector<const Term_*> out;
    out.reserve(m.size());
    for (const auto& entry : m)
      out.push_back(entry.first);
    std::sort(out.begin(), out.end(),
              [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
    return out;
  }
  // The transcendental solver's check; "unknown (no new lemma discovered)"
  // when it can neither make a lemma nor confirm the model.
  bool nta_check(bool final);
  // Answers with the sub-environment's model of the check just made.
  bool take_sat_model();
  // Whether a product has a real factor (the wider values are for those).
  bool has_real_product() const;

  Configuration::Theory::Na* config;
  LaSolverInterface* la;
  bool abstract_model = false;
  hsh::HashMap<const Term_*, ProductInfo> product_map;
  hsh::HashMap<const Term_*, bool> plain_terms; // term -> is_plain, for every term examined
  hsh::HashMap<const Term_*, CountMap> var2monomial;
  CountMap division_set;
  std::vector<TheoryLit> assumed_lits;
  std::vector<TheoryEq*> assumed_eqs;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> level_trail;
  hsh::HashMap<const Term_*, bool> polarity;
  hsh::HashMap<const Term_*, Box> boxes;
  hsh::HashMap<const Term_*, std::set<QNumber>> x_points;
  hsh::HashMap<const Term_*, std::set<QNumber>> y_points;
  hsh::HashMap<const Term_*, BoundSet> bound_store;
  std::unique_ptr<na::NaModelEvaluator> evaluator;
  na::MultAxioms axioms;
  na::RationalApproximator approximator;
  ClauseVec lemmas;
  std::unique_ptr<ProofVec> lemma_proofs;
  std::unique_ptr<na::SubEnvironment> satenv;
  bool satenv_model = false;
  const std::vector<const Term_*>* searched = nullptr;
  bool whole_model = false;
  bool sat_check_allowed = true;
  hsh::HashMap<const Term_*, const Term_*> proxy_map;
  hsh::HashMap<const Term_*, QNumber> value_cache;
  std::vector<const Term_*> value_stack;
  TermNormalizer normalizer;
  std::unique_ptr<na::Interpolator> interpolator;
  na::NtaSolver nta;
  na::AxiomsFilter* filter = nullptr;
  na::AxiomsListener* listener = nullptr;
  na::EnvironmentMaker environment_maker;
  std::uint64_t num_axiom_checks = 0;
  // Checks of the current search that got past the early exits.
  std::uint64_t refinements = 0;
  // The wider satisfiability checks of the current search that failed in a
  // row, and the refinement from which the next one is made.
  std::uint64_t wide_check_misses = 0;
  std::uint64_t wide_check_due = 0;
  // Whether the current search made its check of the far reach.
  bool final_check_done = false;
  // The atoms of the lemma handed out last, and those of them that were
  // new, told as the engine took the lemma in the current query: no
  // clause of the problem holds them, so the far check need not keep the
  // search's choices on them.
  hsh::HashSet<const Term_*> lemma_atoms;
  hsh::HashSet<const Term_*> own_atoms;
  // Short values that factors had in earlier models (fixing_values).
  hsh::HashMap<const Term_*, std::vector<QNumber>> earlier_values;
  std::uint64_t lemmas_given = 0;    // in the solver's life
  std::uint64_t lemmas_at_check = 0; // given before the last search of check
  std::uint64_t carried_lemmas = 0;  // given since then, before the current search
  std::uint64_t num_sat_checks = 0;
  std::uint64_t num_wide_sat_checks = 0;  // of them, those that also tried the wider values
  std::uint64_t num_final_sat_checks = 0; // and those of the far reach, before a limit
  double axiom_check_time = 0;
  double sat_check_time = 0;
};

} // namespace qrx
