// Craig interpolants of linear-arithmetic refutations over the rationals
// and the integers.
// The interpolation framework hands the interpolator one theory proof (a
// Farkas-style derivation of the simplex: hypotheses, combinations,
// implied constraints, a refuted disequality at the root) with the atom
// classifier of the query; the answer is a term over the symbols shared by
// A and B that A implies and that contradicts B.
//
//   qrx::la::LaItpMapper mapper(&tm, &ltm, interface_eqs);
//   qrx::la::Interpolator itp(&tm, &simplex, &mapper, qrx::la::Interpolator::Mode(0), true);
//   const qrx::Term_* i = itp.get_interpolant(&classifier, simplex.get_conflict_proof());
//
// Every proof node gets a partial interpolant, a coefficient list: summaries
// e (equations read as e >= 0, strict when the coefficient of the
// strictness variable is negative), each with a multiplier, whose weighted
// sum is the A part of what the node derives. Hypotheses of A contribute
// themselves, hypotheses of B nothing; combinations join the lists of their
// sub-proofs, summing the summaries that share a variable no B atom
// mentions. Modes (theory.la.interpolation_mode): 0 the atom of the summed
// list; 1 the conjunction of the atoms of the list's summaries; 2 the
// classifier flipped (A and B exchanged) and the result negated.
//
// The frame (entry, worklist dispatch, caches) is in Interpolator.cpp, the
// rules of the proof nodes and the term building in InterpolatorRules.cpp,
// the rules of the integer layer's proofs (tightenings, branch and bound,
// lemmas, equality substitution) in InterpolatorLaz.cpp, the weighted sums
// of plain combinations (summed_lemma) in InterpolatorSums.cpp.
// Failures raise Interpolator::error with a message naming the rule and the
// fault; a proof node of a kind no rule handles raises qrx::Exception
// "Unrecognized proof rule: ...". The interpolator keeps nothing from one
// computation to the next but the mapper's fake ids and the terms of the
// tightening variables, which every computation takes again in order.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/Equation.h"
#include "qrx/la/LaItpMapper.h"
#include "qrx/la/LaProof.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/theory/SummedLemma.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class ExternalProof;
class ProofManager;
class Term_;
class TermManager;
namespace itp {
class EqItpMap;
class TheoryAtomClassifier;
} // namespace itp
class Symbol;
namespace proof {
class Proof;
}
namespace laz {
class LaZTighteningProof;
class LaZInternalBBProof;
class LaZBBLemma;
class LaZEqSubProof;
} // namespace laz
} // namespace qrx

namespace qrx::la {

class Solver;

class Interpolator {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  enum Mode : std::int32_t {
    SINGLE_SUMMARY_FROM_A = 0,
    MULTIPLE_SUMMARIES_FROM_A = 1,
    SINGLE_NEGATED_SUMMARY_FROM_B = 2
  };

  // A summary and its multiplier (null: one). Multipliers point into proof
  // nodes or into the interpolator's own store; equations are the zero
  // equation, a fake hypothesis's own, or owned by the interpolator.
  struct CoeffPair {
    const QNumber* coeff;
    Equation* eq;
  };
  using CoeffList = std::vector<CoeffPair>;
  using TermSet = hsh::HashSet<const Term_*>;

  // A tightening variable: the remainder of a rounding, 0 <= bound < |d|,
  // and the A part of the tightening before it was shifted and divided.
  struct TvarEntry {
    QNumber bound;
    Equation* saved;
  };
  // The congruence (or equality) that one tightening variable's value
  // stands for: term ≡ value·scale + neg_constant, over the shared part.
  struct LaZModEqPattern {
    const Term_* term;
    const Symbol* symbol;
    QNumber gcd;
    QNumber neg_constant;
    QNumber scale;
  };
  // (tightening variable, (its coefficient in the summary, its value)).
  using TightAssignment = std::vector<std::pair<int, std::pair<QNumber, QNumber>>>;
  // The rest of a summary as a linear term with integral coefficients of
  // gcd one, the factor that made it so, and whether the summary is strict
  // (the rest and the tightening variables' part sum to more than zero).
  struct LeqPattern {
    const Term_* term;
    QNumber scale;
    bool strict;
  };
  // Most disjuncts one tightening interpolant may enumerate.
  static constexpr std::size_t kMaxTightDisjuncts = 4096;

  Interpolator(TermManager* tm, Solver* solver, ItpLinearTermMapper* mapper, Mode mode,
               bool use_floor);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  // The interpolant of a refutation under the classifier.
  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* proof);
  // A refutation made of hypotheses and combinations alone, in mode 0, as
  // the weighted sum of its hypotheses by atom: for each colouring of the
  // atoms, the atom of the A hypotheses summed under their multipliers
  // from the root (a single A hypothesis: its own summary), which is the
  // interpolant of that colouring or a positive multiple of its summed
  // summary. Null for any other proof or mode and for a hypothesis whose
  // constraint has no literal. The sum refers to this interpolator, which
  // must outlive it.
  std::unique_ptr<SummedLemma> summed_lemma(proof::Proof* proof);
  // The same under the current classifier, without the negation of mode 2.
  const Term_* do_get_interpolant(proof::Proof* proof);

  CoeffList* find_in_cache(const proof::Proof* p) const;
  // A new empty list filed for p (replacing an earlier one).
  CoeffList* store_in_cache(const proof::Proof* p);
  // Ends a computation: its lists, equations and multipliers go (the lists
  // and equations kept for the next one).
  void clear_cache();
  // Drops the lists kept across computations (see below) and the
  // references they hold on proof nodes. The owner calls it when the
  // refutation it interpolates goes; it runs by itself when the lists
  // grow past a bound.
  void forget_kept_lists();
  // The atom status of t, or its structural status when the atom is unknown.
  int classify(const Term_* t) const;
  bool is_zero_constr(int c) const { return c == zero_constr; }
  Equation* get_zero() { return &zero_eq; }

  // --- rules of the proof nodes (the node on top of the work stack) ---
  void handle_hyp(LaHyp* node, TermSet& b_vars);
  void handle_fakehyp(LaFakeHyp* node, TermSet& b_vars);
  void handle_comb(LaComb* node, TermSet& b_vars);
  void handle_comb_imp(LaCombImp* node, TermSet& b_vars);
  void handle_neq(LaNeq* node);
  void handle_tightproof_floor(laz::LaZTighteningProof* node, TermSet& b_vars);
  void handle_tightproof(laz::LaZTighteningProof* node, TermSet& b_vars);

  // --- the integer layer's whole proofs ---
  const Term_* do_get_laz_bb_interpolant(laz::LaZInternalBBProof* root);
  const Term_* get_interpolant_from_laz_bb_lemma(laz::LaZBBLemma* lemma);
  const Term_* get_interpolant_from_split_lemma(LaEqSplitLemma* lemma);
  const Term_* get_interpolant_from_unit_lemma(LaUnitLemma* lemma);
  const Term_* get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* proof);
  // Files the atom of a branch constraint (sum <= k or k <= sum) under c.
  void map_laz_bb_tlit(int c, const LinearTerm& lt);

  // --- the terms of tightening variables ---
  // Both scale the equation in place.
  LeqPattern build_laz_leq_pattern(Equation* rest);
  LaZModEqPattern build_laz_mod_eq_pattern(Equation* saved);
  // The disjunct of one assignment; null when it is impossible.
  const Term_* build_laz_tight_subterm(const LeqPattern& leq,
                                       const std::vector<LaZModEqPattern>& patterns,
                                       const TightAssignment& values);
  // Advances the values like an odometer (the last fastest); false once
  // every value has wrapped back to 0.
  bool get_laz_next_tvar_values(TightAssignment& values);
  // The congruence over the shared part of an integer equation.
  const Term_* build_laz_mod_eq_term(Equation* e);

  // The summary of constraint c taken on side `direction`.
  Equation* get_as_rhs(int c, int direction);
  // A new equation c1·e1 + c2·e2 (null multipliers count as one).
  Equation* get_comb(const QNumber* c1, const Equation* e1, const QNumber* c2, const Equation* e2);
  // Joins two lists into out, summing the summaries that share a variable
  // outside b_vars (and other than the strictness variable).
  void combine_eq_coeff_lists(const CoeffList& l1, const CoeffList& l2, CoeffList* out,
                              const TermSet& b_vars);
  // Adds the uninterpreted subterms of an atom to out (kept per atom).
  void collect_vars(const Term_* atom, TermSet* out);
  // The atom of a summary (e >= 0 or e > 0), or its bare linear term when
  // as_constraint is false and the summary is not strict.
  const Term_* build_leq_term(const Equation* e, bool as_constraint);
  // The interpolant of a list, as the mode says.
  const Term_* build_term_from_eq_list(const CoeffList& l);
  // The literal of a constraint id; null when unknown.
  TheoryLit constraint_lit(int c);
  // Whether joining l (under multiplier c) with a list without summaries
  // gives l again: c is one, and l is in the order a join emits, its
  // summaries distinct and no two sharing a variable the join would sum on.
  bool joins_unchanged(const CoeffList& l, const QNumber* c, const TermSet& b_vars);

  // --- splitting of proofs over AB-mixed interface equalities ---
  // The A and B parts of one proof node and the equations summarising them.
  // The entry holds one reference on each part; the sums are the
  // interpolator's own equations, the zero equation, or a fake
  // hypothesis's own.
  struct SplitParts {
    LaProof* a_proof = nullptr;
    LaProof* b_proof = nullptr;
    Equation* a_sum = nullptr;
    Equation* b_sum = nullptr;
  };
  // Splits a refutation of an AB-mixed disequality x != y into an A part
  // over x = t and a B part over y = t, t over shared symbols, recording
  // (x, y, t) in the map; any other proof comes back (first, the second
  // null) with its hypotheses of recorded equalities replaced by the fake
  // hypotheses of x = t and t = y. The caller owns the results.
  std::pair<LaProof*, LaProof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier,
                                                  LaProof* proof, itp::EqItpMap& map);
  // Whether p is a whole lemma of the integer layer (an integer equality
  // split, a branch-and-bound lemma) none of whose atoms the map records:
  // such a lemma is its own part of a split, as a hypothesis would be.
  static bool is_untouched_lemma(const proof::Proof* p, const itp::EqItpMap& map);
  void clear_split_cache();
  void split_mixed_handle_comb(LaComb* node, TheoryLit lit, bool mixed, itp::EqItpMap& map);
  void split_mixed_handle_hyp(LaHyp* node, TheoryLit lit, bool mixed, itp::EqItpMap& map);
  void split_mixed_handle_fakehyp(LaFakeHyp* node, TheoryLit lit, bool mixed, itp::EqItpMap& map);
  void split_mixed_handle_comb_imp(LaCombImp* node, TheoryLit lit, bool mixed, itp::EqItpMap& map);
  // Fake hypotheses of x = t and of y = t standing for the hypothesis h,
  // made from e1 (when h reads y - x) or e2; the caller owns both.
  std::pair<LaFakeHyp*, LaFakeHyp*> make_fake_hyp(const Term_* x, const Term_* y, const Term_* t,
                                                  LaHyp* h, const Equation* e1, const Equation* e2);
  // The linear forms of x and y; whether y - x (relation of lt) 0 is lt.
  bool make_linear_exprs(const Term_* x, const Term_* y, const LinearTerm& lt, Equation& ex,
                         Equation& ey);
  void do_make_linear_expr(const Term_* t, Equation& e);
  void add_to_linear(LinearTerm& l, const Equation& e, bool negate);
  bool linear_equal(const LinearTerm& a, const LinearTerm& b) const;
  void sub_equation(Equation* e, const Equation& f);
  void add_equation(Equation* e, const QNumber& q, const Equation& f);
  // The hypothesis standing for a sub-proof that adds nothing to a part.
  LaProof* get_zero_proof();

  // The proof in the external format, its nodes filed in the manager's
  // cache; null when a node cannot be converted (a fake hypothesis, a
  // constraint without a literal).
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* proof);

  // --- diagnostics ---
  // The proof tree on standard output, one node a line.
  void debug_dump(LaProof* proof);
  void do_debug_dump(LaProof* proof, int depth);
  std::string coefflist_to_str(const CoeffList& l) const;
  // The literals of a proof's hypotheses conjoined by side, (A, B), under
  // the classifier of the last interpolation.
  std::pair<const Term_*, const Term_*> interpolation_check_parts(proof::Proof* proof);
  // The number of the next interpolation check's files.
  int get_dump_counter() const { return dump_counter; }
  // Writes A ∧ ¬itp, B ∧ itp, A, B and itp as SMT-LIB 2 scripts
  // ("la_a_imp_itp.%03d.smt2" ...) into the given directory, each file
  // created anew: an existing one is never overwritten, and a file that
  // cannot be created or written raises an error naming it. Only ever
  // called by hand for diagnosis.
  void debug_dump_interpolation_check(proof::Proof* proof, const Term_* itp,
                                      const std::string& directory);

  Mode get_mode() const { return mode; }
  // The number of joins answered from the kept lists, for tests.
  std::size_t kept_joins_reused() const { return joins_reused; }
  hsh::HashMap<int, TvarEntry>& get_tvar_map() { return tvar_map; }
  const std::vector<Equation*>& get_b_premises() const { return b_premises; }

private:
  struct SimplificationOff;
  struct TightParts {
    Equation* total;
    Equation* a;
    Equation* b;
    bool any_a, any_b;
  };
  TightParts split_tightening(laz::LaZTighteningProof* node, TermSet& b_vars, const char* unknown);
  void write_summary(std::ostream& out, int c, int direction);
  int status_of(TheoryLit lit) const;
  Equation* tight_rhs(int c, int direction);
  int tight_direction(int c);
  Equation* tightened(const Equation* total, const QNumber& d);
  // The term of a summed summary that names tightening variables.
  const Term_* build_laz_term(const Equation* sum);
  const Term_* lemma_interpolant(const std::vector<TheoryLit>& conflict, const char* mixed);

  // Whether constraint c is B's (its uninterpreted terms then join b_vars)
  // rather than A's; fails with `unknown` or `mixed` when it is neither.
  bool is_B_constraint(int c, TermSet& b_vars, const char* unknown, const char* mixed);
  Equation* summary_of(const LinearTerm& lt, int direction);
  Equation* own(Equation* e);
  const QNumber* own(const QNumber& q);
  // An equation of this computation: empty, or a copy of o. Both come from
  // the equations earlier computations left.
  Equation* own_empty();
  Equation* own_copy(const Equation& o);
  CoeffList scaled(const CoeffList& l, const QNumber* c);
  [[noreturn]] void unrecognized_rule(const proof::Proof* p) const;

  TermManager* term_manager;             // not owned
  Solver* solver;                        // the simplex, not owned
  ItpLinearTermMapper* mapper;           // not owned
  itp::TheoryAtomClassifier* classifier; // of the current computation
  Mode mode;
  bool use_floor; // floor terms allowed over the integers
  // The list of each node; a node may share its list with a sub-proof.
  hsh::HashMap<const proof::Proof*, CoeffList*> cache;
  std::vector<CoeffList*> walk_lists;     // owned, made during one computation
  int delta_var;                          // marks strictness in summaries
  int zero_constr;                        // the constraint 0 >= 0
  Equation zero_eq;                       // no monomials, constant 0
  std::vector<proof::Proof*> proof_stack; // worklist of do_get_interpolant
  std::vector<const Term_*> var_stack;    // scratch of collect_vars
  TermSet visited;                        // scratch of collect_vars
  // The uninterpreted subterms of the atoms collect_vars was given.
  hsh::HashMap<const Term_*, std::vector<const Term_*>> atom_vars;
  std::vector<Equation*> owned_equations;  // made during one computation
  std::vector<Equation*> spare_equations;  // owned, free for the next computation
  std::vector<CoeffList*> spare_lists;     // owned, free for the next computation
  std::deque<QNumber> owned_coeffs;        // multipliers made during one computation
  hsh::HashMap<int, TvarEntry> tvar_map;   // tightening variables of one computation
  std::vector<Equation*> b_premises;       // premises of the final interpolant
  hsh::HashMap<int, const Term_*> bb_lits; // atoms of branch constraints
  bool in_laz_bb_proof = false;            // a branch-and-bound tree is interpolated
  hsh::HashMap<const proof::Proof*, SplitParts> split_cache; // parts of one split
  LaProof* zero_proof = nullptr;                             // one reference held
  int dump_counter = 1;                                      // numbers the check files
  // The fresh terms of the tightening variables, the n-th of every
  // computation the same, so that equal computations make equal terms (a
  // tightening variable never reaches an interpolant), and how many the
  // current computation took.
  std::vector<const Term_*> tvar_terms;
  std::size_t tvars_taken = 0;
  // Scratch of combine_eq_coeff_lists, kept for its capacity: the summaries
  // being joined, the variables they mention (sorted) with the summaries
  // of each, the summaries without monomials, and which were emitted.
  struct CombineItem {
    const QNumber* coeff;
    Equation* eq;
    bool live;
  };
  std::vector<CombineItem> comb_items;
  std::vector<int> comb_vars;
  std::vector<std::vector<std::size_t>> comb_index;
  std::vector<std::size_t> comb_constants;
  std::vector<char> comb_emitted;

  // Lists kept across the computations on one refutation (one computation
  // per choice of A): a hypothesis of A gets the same list again, and a
  // join gets its earlier list again when it joins the same kept lists of
  // its sub-proofs and B's variables answer its questions as before (the
  // join then runs as before and gives the same list). Kept lists, their
  // equations and multipliers stay until forget_kept_lists; every node
  // they are filed under holds a reference, so that no other node takes
  // its address. Off inside branch-and-bound trees, whose constraints
  // change meaning from one computation to the next.
  struct KeptJoin {
    const CoeffList* l1;
    const CoeffList* l2;
    const CoeffList* out;
    std::vector<std::pair<const Term_*, bool>> asked; // B's variables and their answers
  };
  bool keeping() const { return !in_laz_bb_proof; }
  bool is_kept(const CoeffList* l) const { return l == &no_summary || kept_set.count(l) != 0; }
  // Whether l is the list without summaries (all of B), as the join gives it.
  bool without_summaries(const CoeffList& l) const {
    return l.size() == 1 && l[0].coeff == nullptr && l[0].eq == &zero_eq;
  }
  // A kept copy of l: multipliers copied, equations other than those of
  // the inputs (the join's new sums) copied.
  const CoeffList* keep(const CoeffList& l, const CoeffList& in1, const CoeffList& in2);
  void hold(proof::Proof* p);
  // Files the list of a hypothesis of A with summary e (kept when the
  // lists are kept).
  void file_summary(proof::Proof* node, Equation* e);
  const CoeffList no_summary{{nullptr, &zero_eq}}; // the list of B's hypotheses
  hsh::HashMap<const proof::Proof*, std::vector<KeptJoin>> kept_joins;
  hsh::HashMap<const proof::Proof*, const CoeffList*> kept_summaries;
  hsh::HashSet<const CoeffList*> kept_set;
  std::vector<std::unique_ptr<CoeffList>> kept_lists;
  std::vector<std::unique_ptr<Equation>> kept_equations;
  std::deque<QNumber> kept_coeffs;
  hsh::HashSet<proof::Proof*> held; // one reference each
  std::size_t joins_reused = 0;
  // Where the running join records its questions to B's variables.
  std::vector<std::pair<const Term_*, bool>>* asked = nullptr;

  // The linear term of a hypothesis's constraint.
  LinearTerm hyp_linear_term(const LaHyp* h);
  SplitParts& split_entry(const proof::Proof* p) { return split_cache[p]; }
  LaProof* kept(LaProof* p);
  // Whether the summary e >= 0 is false (no variable, a negative constant
  // or zero and strict).
  bool refutes(const Equation* e) const;
};

} // namespace qrx::la
