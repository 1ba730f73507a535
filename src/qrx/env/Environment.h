// One solver instance. The environment owns a copy of the configuration it
// was made from, a logger over standard output, the term manager (its own,
// or one another owner keeps alive), the preprocessing components, the CNF
// conversion, the CDCL engine and the theory manager with its solvers,
// and the services record of the run (the sub-environment maker, the LA(Z) solvers of bit-vector
// interpolation, the SMT-LIB printers, the counters of generated names) that it hands to the theory
// manager and through it to every theory solver: what one environment generates never depends on
// another one.
//
//   qrx::Configuration config;
//   config.model_generation = true;
//   qrx::Environment env(&config, false);
//   qrx::TermManager* tm = env.get_term_manager();
//   const qrx::Term_* p = tm->make_constant(env.declare_function("p", tm->get_bool_type()));
//   env.assert_formula(p);                 // only recorded
//   int r = env.check();                   // 1 sat, 0 unsat, -1 undecided
//   const qrx::Term_* v = env.get_model_value(p);
//
// Assertion is lazy: formulas and backtrack points are recorded on the
// assertion stack and reach the solver components at the next check, which
// preprocesses them, converts them to clauses and searches. Every failure
// the environment raises itself is an Environment::error with a fixed
// text; failures of the components pass through unchanged. A check stopped
// by the termination test raises TerminationTest::terminated, and the next
// check rebuilds the solver and asserts the whole stack again.
#pragma once

#include "qrx/dpll/AllSat.h"
#include "qrx/dpll/Clause.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/FileBuf.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/model/ModelStore.h"
#include "qrx/proof/UnsatCoreStore.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/tmanager/TheoryManager.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class ApiTracer;
class CNFGenerator;
class ConstraintEncoder;
class DpllClauseSink;
class DpllSolver;
class FreeCoder;
class NNFGenerator;
class PolarityChecker;
class RewriteStack;
class StdTermSimplifier;
class TermNormalizer;
class TerminationTest;
class TheoryManager;
class ToplevelPropagator;
class UnsatCoreStore;
namespace dpll {
class ExternalDpllInterface;
}
namespace itp {
class AtomClassifier;
class AtomClassifierSink;
class LemmaItpCache;
} // namespace itp
namespace proof {
class Proof;
}

// The caller's view of each model of a diversification: the (term, value)
// pairs; false stops.
class ModelFoundHook {
public:
  virtual ~ModelFoundHook() = default;
  virtual bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const = 0;
};

// The user's assertions in order, with a null for each backtrack point, and
// the number of those points (kept with the stack, so that a moved stack
// takes its count along).
class AssertionStack {
public:
  AssertionStack() = default;
  AssertionStack(AssertionStack&& other) noexcept
      : items_(std::move(other.items_)), marks_(other.marks_) {
    other.clear();
  }
  AssertionStack& operator=(AssertionStack&& other) noexcept {
    items_ = std::move(other.items_);
    marks_ = other.marks_;
    other.clear();
    return *this;
  }

  // A formula, or null for a backtrack point.
  void push_back(const Term_* f) {
    items_.push_back(f);
    if (f == nullptr) ++marks_;
  }
  void pop_back() {
    if (items_.back() == nullptr) --marks_;
    items_.pop_back();
  }
  void clear() {
    items_.clear();
    marks_ = 0;
  }
  const Term_* back() const { return items_.back(); }
  const Term_* operator[](std::size_t i) const { return items_[i]; }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  std::size_t num_marks() const { return marks_; }
  std::vector<const Term_*>::const_iterator begin() const { return items_.begin(); }
  std::vector<const Term_*>::const_iterator end() const { return items_.end(); }
  const std::vector<const Term_*>& items() const { return items_; }

private:
  std::vector<const Term_*> items_;
  std::size_t marks_ = 0;
};

class Environment {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  // The sink between the CNF conversion and the engine when interpolation
  // or unsat cores are on: with a classifier, every call goes through an
  // atom-classifier sink that files atoms and clauses under the current
  // interpolation group; a clause the engine stores is also given to the
  // unsat-core store. None of the pointers is owned but the classifier's
  // sink.
  class ClassifierSink {
  public:
    ClassifierSink(TermManager* tm, itp::AtomClassifier* classifier, UnsatCoreStore* cores,
                   DpllClauseSink* sink);
    ~ClassifierSink();
    ClassifierSink(const ClassifierSink&) = delete;
    ClassifierSink& operator=(const ClassifierSink&) = delete;

    void begin_clause(bool flag);
    const dpll::Clause* end_clause();
    int create_label(const Term_* t);
    void add_literal(const Term_* t, bool negated);

  private:
    DpllClauseSink* sink_;
    itp::AtomClassifierSink* classifier_sink_ = nullptr;
    UnsatCoreStore* cores_;
  };

  // With a term manager of the environment's own. With enable_tracing the
  // configuration may switch API call tracing on.
  Environment(const Configuration* config, bool enable_tracing);
  // Over a term manager that another owner keeps alive longer. Its makers'
  // simplification switch stays as its owner set it: a configuration with
  // debug.term_simplifications=false over a manager that simplifies is
  // refused (shared_simplification_conflict).
  Environment(const Configuration* config, TermManager* terms, bool enable_tracing);
  // The refusal of a shared term manager whose simplification switch is not
  // the one debug.term_simplifications asks for (wanted).
  static std::string shared_simplification_conflict(bool wanted);
  virtual ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // ---- assertions and checks ------------------------------------------------

  // Records a formula on the assertion stack; nothing else happens before
  // the next check.
  virtual void assert_formula(const Term_* formula);
  // 1 satisfiable, 0 unsatisfiable, -1 when the solver is disabled. A check
  // that fails half-way (interrupted, a limit, a failing pass) leaves every
  // assertion and backtrack point in place: the next call rebuilds the
  // solver over the stack.
  virtual int check();
  // Builds the solver components over the configuration copy.
  virtual void init();
  // Destroys the solver components and empties the assertion stack.
  virtual void do_reset();
  // Drops the environment's reference to the model.
  virtual void reset_model();
  // Rebuilds the solver after an interrupted check, keeping the assertions
  // for the next check.
  virtual void reset_after_interrupted();

  // The preprocessing pipeline of one formula, down to its clauses.
  void do_assert_formula(const Term_* formula);
  // Hands the stack entries no component has seen to the components.
  void do_assert_stack();
  int do_check();
  // Inside the handler of a check's failure: marks the solver for a
  // rebuild where the failure may have left it out of step with the stack.
  void end_failed_check();

  // t must be a Boolean constant; the engine branches on it first, with
  // the phase given (l_True, l_False or l_Undef).
  void add_preferred_for_branching(const Term_* t, lbool phase);
  void clear_preferred_for_branching();

  // ---- backtrack points -----------------------------------------------------

  // Virtual: an optimising environment closes its own point first, also
  // for a caller that holds it as an Environment.
  virtual void push_backtrack_point();
  // Removes everything since the last backtrack point; "no backtrack
  // points to pop" when there is none.
  virtual void pop_backtrack_point();
  // The marks on the assertion stack, also those no component has seen.
  std::size_t num_backtrack_points() const { return assertion_stack_.num_marks(); }
  // Empties the assertion stack and rebuilds the solver; declarations and
  // terms survive.
  void reset_assertions();

  // ---- all-SAT and diversification ----------------------------------------------

  // Enumerates the assignments of the important atoms (every atom the engine
  // knows when none is given; with phase l_True or l_False only the atoms of
  // that value are reported), each to the hook and then blocked: the number
  // of models, or -2 when the enumeration ended otherwise, 0 when already
  // unsatisfiable, -1 when the solver is disabled.
  virtual int allsat(const AllSatModelFoundHook& hook, const std::vector<const Term_*>& important,
                     lbool phase);
  // Full checks, each model reported to the hook and then excluded by a
  // clause over the diversifiers asserted on the stack: the number of models
  // reported.
  int diversify(const ModelFoundHook& hook, const std::vector<const Term_*>& diversifiers);

  // ---- assumptions, unsat cores and theory lemmas -----------------------------

  // A check under assumptions (Boolean terms, possibly negated): 1, 0, or -1
  // when the solver is disabled; "assumptions can only be Boolean terms"
  // for another term (refused before anything changes). An atom is assumed
  // as it is; a formula (a connective, given or made by the makers from an
  // atom) through a constant of its own defined equivalent to it. The
  // constants true and false (atoms the makers folded) are taken too: a true
  // one constrains nothing, a false one makes the check unsatisfiable with
  // itself as the core. An unsatisfiable answer here is never remembered:
  // later checks search again. A check that fails half-way leaves the
  // assertions and backtrack points as they were (the next call rebuilds
  // the solver), as check does.
  int check_with_assumptions(const std::vector<TheoryLit>& assumptions);
  // The same with the engine literals of some assumptions given: known[i],
  // unless dpll::lit_Undef, is the engine's literal of assumptions[i] as an
  // earlier check converted it (a Boolean constant whose variable was made
  // outside every backtrack point, so that it stays), used without that
  // conversion. known may be shorter than assumptions.
  int check_with_assumptions(const std::vector<TheoryLit>& assumptions,
                             const std::vector<dpll::Lit>& known);
  // The engine variable of an assumption atom (-1 when it has none yet),
  // after the definitions that top-level propagation took away from its
  // symbols are given back; its constants are never propagated away after.
  int assumption_restore_substituted(const Term_* t);

  // The assumptions responsible for the last unsatisfiable check under
  // assumptions, as the caller gave them (a constant false assumption alone
  // when there was one). begin() gathers them; the
  // iterators stay valid until the next begin() or check.
  using unsat_assumptions_iterator = std::vector<TheoryLit>::const_iterator;
  unsat_assumptions_iterator unsat_assumptions_begin();
  unsat_assumptions_iterator unsat_assumptions_end();

  // The core of the asserted formulas; "unsat core generation not enabled"
  // without an unsat-core store.
  void set_external_core_extractor(BooleanUnsatCoreExtractor* extractor);
  UnsatCoreStore::const_iterator unsat_core_begin();
  UnsatCoreStore::const_iterator unsat_core_end();

  // The theory lemmas the engine stored ("dpll.store_tlemmas"), each as the
  // disjunction of its literals.
  class theory_lemmas_iterator {
  public:
    theory_lemmas_iterator(const Environment* env, std::vector<dpll::Clause*>::const_iterator pos)
        : env(env), pos(pos) {}
    const Term_* const& operator*();
    const Term_* const* operator->() { return &**this; }
    theory_lemmas_iterator& operator++() {
      ++pos;
      return *this;
    }
    theory_lemmas_iterator operator++(int) {
      theory_lemmas_iterator old = *this;
      ++pos;
      return old;
    }
    bool operator==(const theory_lemmas_iterator& o) const { return pos == o.pos; }
    bool operator!=(const theory_lemmas_iterator& o) const { return pos != o.pos; }

  private:
    const Environment* env;
    std::vector<dpll::Clause*>::const_iterator pos;
    const Term_* current = nullptr;
  };
  theory_lemmas_iterator theory_lemmas_begin() const;
  theory_lemmas_iterator theory_lemmas_end() const;

  // ---- interpolation and simplification ------------------------------------

  // A new interpolation group; "Interpolation not enabled in this
  // environment" without interpolation.
  int new_interpolation_group();
  // Formulas asserted from now on belong to group g, one handed out by
  // new_interpolation_group ("Invalid interpolation group" otherwise),
  // whatever checks come between. The groups and the current one outlive
  // checks, collections (gc) and failed checks; reset_assertions drops them.
  void set_interpolation_group(int g);
  // After an unsatisfiable check: an interpolant of A = the formulas of the
  // listed groups against B = all others, over the symbols they share. The
  // refutation is rewritten for interpolation once per check and shared by
  // every later partition.
  const Term_* get_interpolant(const std::vector<int>& a_groups);
  // f normalised; with toplevel also simplified by a private top-level
  // propagation that leaves the protected terms in place. Nothing of the
  // environment's own state changes.
  const Term_* simplify(const Term_* f, const std::vector<const Term_*>& protected_terms,
                        bool toplevel);

  // ---- statistics -----------------------------------------------------------------

  struct stats {
    std::uint32_t cnf_variables = 0;
    std::uint32_t cnf_literals = 0;
    std::uint32_t cnf_clauses = 0;
    DpllSolver::Stats engine;
    std::vector<TheoryManager::StatsSection> theories;
  };
  using StatsText = std::vector<std::pair<std::string, std::string>>;
  stats get_raw_stats() const;
  // ":cnf-variables" ... ":sat-theory-conflicts", then ":<group>-<entry>"
  // for every entry of the theory groups (":theory-..." for the unnamed).
  static StatsText get_stats(const stats& raw);
  StatsText get_stats() const { return get_stats(get_raw_stats()); }
  // One "<prefix><name> <value>" line per pair.
  static void print_stats(const StatsText& stats, std::ostream& out, const char* prefix);
  void print_stats(std::ostream& out, const char* prefix) const {
    print_stats(get_stats(), out, prefix);
  }
  // The configuration copy as "name = value" lines.
  void dump_config(std::ostream& out) const;
  void dump_config() const;

  // ---- garbage collection -------------------------------------------------------

  // Receives the root lists of a collection right before it runs and may
  // add to them.
  class gc_hook {
  public:
    virtual ~gc_hook() = default;
    virtual void operator()(std::vector<const Term_*>& terms, std::vector<const Symbol*>& symbols,
                            std::vector<const Type*>& types) = 0;
  };
  // Rebuilds the solver graph, keeping the assertions (in their
  // interpolation groups, with the caller's current group) for the next
  // check, and frees every term that neither keep nor the assertions
  // reach. With a shared term manager or an API tracer nothing is freed.
  void gc(const hsh::HashSet<const Term_*>& keep, gc_hook& hook);
  void gc(const hsh::HashSet<const Term_*>& keep);
  // Around a collection by another environment over the same term manager:
  // the solver graph is destroyed while the terms it names are alive, and
  // built again after the collection; the assertions (and interpolation
  // groups) stay for the next check. Nothing else is called in between.
  void suspend_solver();
  void resume_solver();

protected:
  // The model of a satisfiable answer: over the theory manager's values, or
  // Boolean only; it becomes the current model.
  void new_model_store(bool with_theories);
  // Makes m the current model, taking one reference (null: none).
  void set_model_store(ModelStore* m);

private:
  // gc's work between setting the assertions aside and putting them back.
  void collect(const hsh::HashSet<const Term_*>& keep, gc_hook& hook,
               const std::vector<const Term_*>& stack, const std::vector<const Term_*>& labels);

public:
  // ---- models -----------------------------------------------------------------

  // The value of t in the model of the last satisfiable check; "model
  // generation not enabled" when there is no model.
  const Term_* get_model_value(const Term_* t);
  // With model generation on, whether check_with_assumptions builds the
  // theory-level model of a satisfiable answer (true when made). Off, such
  // a check has no model (get_model_value as without model generation);
  // the search and the Boolean values of its atoms are the same.
  void set_theory_model_wanted(bool on) { theory_model_wanted_ = on; }
  ModelStore::ModelIterator model_begin();
  ModelStore::ModelIterator model_end();
  // Completes a model that has not been computed yet.
  void compute_model();
  // The asserted formulas in order, backtrack marks left out.
  void get_asserted_formulas(std::vector<const Term_*>* out) const;

  // ---- solver graph -----------------------------------------------------------

  // Remembered and handed to every component that polls one, also to those
  // later inits build. Not owned; null for none.
  void set_termination_test(const TerminationTest* test);
  // Replaces the CDCL engine by a hook over an outside SAT engine (not
  // owned); only while the assertion stack is empty.
  void set_external_solver(dpll::ExternalDpllInterface* engine);

  // ---- declarations -----------------------------------------------------------

  const Type* get_simple_type(const std::string& name);
  const Type* get_compound_type(const std::vector<const Type*>& types);
  const Type* get_enum_type(const std::string& name);
  const Type* declare_simple_type(const std::string& name);
  const Type* declare_enum_type(const std::string& name, const std::vector<std::string>& values);
  const Symbol* declare_function(const std::string& name, const Type* type);
  // The declared symbol of that name, or null.
  const Symbol* get_symbol(const std::string& name) const;

  // t with the map applied; the map is extended as a cache and marks is the
  // scratch marking of the walk.
  const Term_* apply_substitution(const Term_* t, TermManager::TermMap& map,
                                  std::vector<bool>& marks);
  // The same on a private copy of the map.
  const Term_* apply_substitution(const Term_* t, const TermManager::TermMap& map);

  // ---- SMT-LIB 2 text ---------------------------------------------------------

  // Prints a term alone.
  struct outsmt2term {
    const Environment* env;
    const Term_* term;
  };
  // Prints a whole script asserting formula; shared subterms become
  // definitions (define-fun) when use_defines is set, let-bindings
  // otherwise. logic may be empty.
  struct outsmt2script {
    const Environment* env;
    const Term_* formula;
    std::string logic;
    bool use_defines;
  };

  // The term of one or more terms of text over the declarations of the
  // term manager (their conjunction when several). Input errors are thrown
  // as qrx::Exception; the assertion stack is not touched.
  const Term_* from_smt2(const char* text);
  const Term_* from_smt2(const std::string& text);
  const Term_* from_smt2(std::istream& in);
  // The conjunction of the asserts of a script (true for none).
  const Term_* from_smt2_script(std::istream& in);
  // A (key, value) annotation of a term; the key has no leading colon.
  using Annotation = std::pair<std::string, std::string>;
  // Reads a script and lists every annotation of its `!` terms: terms[i]
  // carries annotations[i]; the terms come in creation order, a term once
  // for each of its annotations, in the order written.
  void from_smt2_script(std::istream& in, std::vector<const Term_*>& terms,
                        std::vector<Annotation>& annotations);
  std::string to_smt2_string(const Term_* t) const;
  // A script defining every term of the list with the annotations listed
  // beside it (a term listed twice carries all its pairs). Throws
  // Environment::error before writing when the lists differ in length.
  void to_smt2_script(std::ostream& out, const std::vector<const Term_*>& terms,
                      const std::vector<Annotation>& annotations) const;
  std::string to_smt2(const Type* type) const;
  std::string to_smt2(const Symbol* symbol) const;

  // ---- member access ----------------------------------------------------------

  TermManager* get_term_manager() const { return tm_; }
  const Configuration& get_config() const { return config_; }
  Logger& get_logger() { return logger_; }
  // The run's services; the counters live as long as the environment.
  Services& get_services() { return services_; }
  DpllSolver* get_dpll_solver() const { return dpll_; }
  TheoryManager* get_theory_manager() const { return theory_manager_; }
  // The current model, null when none exists; whoever keeps it past the
  // next check takes a reference (ModelStore::add_ref).
  ModelStore* get_model_store() const { return model_store_; }
  ConstraintEncoder* get_constraint_encoder() const { return constraint_encoder_; }
  // Whoever encodes an atom outside of an assertion (an assumption, an
  // important symbol) and asserts its definition at the current level asks
  // here first: true when the definition is to be asserted now, because the
  // atom has no variable yet (*v gets a new one) or because its definition
  // was made inside a backtrack point that has been popped since (*v keeps
  // the variable the engine still has). The atom is then taken as defined
  // until the current backtrack point is popped.
  bool claim_atom_definition(const Term_* atom, int* v);
  // The engine's search under engine literals, for the drivers that search
  // the CDCL engine themselves: each assumed literal occurs in the query
  // like a unit clause, so the filters that leave out of the theories a
  // value the formula never needs (an equality it has only positively,
  // assumed false) count it for this search.
  bool engine_solve(const std::vector<dpll::Lit>& assumptions);
  CNFGenerator* get_cnf_generator() const { return cnf_generator_; }
  DpllClauseSink* get_clause_sink() const { return clause_sink_; }
  ToplevelPropagator* get_toplevel_propagator() const { return toplevel_propagator_; }
  TermNormalizer* get_normalizer() const { return normalizer_; }
  FreeCoder* get_free_coder() const { return free_coder_; }
  NNFGenerator* get_nnf_generator() const { return nnf_generator_; }
  PolarityChecker* get_polarity_checker() const { return polarity_checker_; }
  RewriteStack* get_rewrite_stack() const { return rewrite_stack_; }
  UnsatCoreStore* get_unsat_core_store() const { return unsat_core_store_; }
  itp::AtomClassifier* get_atom_classifier() const { return atom_classifier_; }
  ApiTracer* get_api_tracer() const { return api_tracer_; }
  const std::vector<const Term_*>& get_assertion_stack() const { return assertion_stack_.items(); }
  std::uint64_t get_asserted_count() const { return asserted_count_; }
  bool owns_term_manager() const { return owns_tm_; }
  bool is_interrupted() const { return interrupted_; }
  // Marks the environment as left by an interrupted check (an engine that
  // drives checks of its own caught the termination).
  void set_interrupted() {
    interrupted_ = true;
    last_result_ = -1;
  }
  int get_last_result() const { return last_result_; }
  int get_unsat_depth() const { return unsat_depth_; }

protected:
  // Puts sink (owned from now on) between the CNF conversion and the engine
  // in the place of the current one, which is deleted; before any formula
  // has been converted.
  void replace_clause_sink(DpllClauseSink* sink);
  // The start of a search of a check: the solver rebuilt after an
  // interruption, the pending assertions handed over, the model and the
  // last proof dropped, the last result unknown. False (the last result 0)
  // when the stack is already known to be unsatisfiable.
  bool begin_search();
  // The integer solver counts the branches of a new search from 0.
  void begin_la_search();
  // The assumptions every search of a check makes: the labels of the
  // shallow backtrack points and of the unsat-core formulas.
  void search_assumptions(std::vector<dpll::Lit>& out) const;
  // The last result of a search; unsatisfiable also notes the depth at
  // which the stack became so.
  void end_search(bool sat);
  // Throws unknown when the model of a satisfiable search that the
  // non-linear solver took part in fails an assertion or an assumption:
  // always for a model of that solver's own check, and for the linear
  // model it confirmed when the search built the theories' model for the
  // caller (model_built), whose model is then the store that was checked.
  // Without that build the theories still hold the values of an earlier
  // search: nobody reads them, and they confirm nothing.
  void confirm_nonlinear_model(const std::vector<TheoryLit>& assumptions, bool model_built);
  // Whether the model of the search satisfies every asserted formula and
  // every assumption given, each evaluated from the values of its leaves;
  // with keep, a model that holds stays as the environment's model store.
  bool whole_model_holds(const std::vector<TheoryLit>& assumptions = {}, bool keep = false);

  void do_push_backtrack_point();
  void do_pop_backtrack_point();
  // The next shallow label's CDCL variable.
  int do_push_shallow_backtrack_point();
  // Retires the innermost shallow label; its CDCL variable or -1.
  int do_pop_shallow_backtrack_point();
  // The stream the trace of API calls goes to: standard output without a
  // file name, else the file, truncated; null (and a warning logged) when
  // the file cannot be written. Whoever gets a file passes it to
  // install_api_tracer, which owns it from then on.
  std::ostream* open_trace_stream();
  // Makes tracer (owned; may be null) the environment's tracer, writing to out.
  void install_api_tracer(ApiTracer* tracer, std::ostream* out);

private:
  void construct(const Configuration* config, TermManager* terms);
  void setup_tracing(bool enable_tracing);
  // Frees every solver component (the encoder survives) and clears its
  // pointer.
  void destroy_components();
  void make_constraint_encoder();
  // The depth at which the stack became unsatisfiable.
  int current_depth() const;
  // Registers the asserted formulas with an uncomputed model and computes
  // it.
  void lazy_model();
  void require_model();

  Configuration config_;
  file_outbuf log_buf_{stdout};
  std::ostream log_stream_{&log_buf_};
  Logger logger_;
  TermManager* tm_ = nullptr;
  bool owns_tm_ = false;
  StdTermSimplifier* simplifier_ = nullptr;
  DpllSolver* dpll_ = nullptr;
  dpll::ExternalDpllInterface* external_engine_ = nullptr;
  TheoryManager* theory_manager_ = nullptr;
  std::int32_t unsat_depth_ = -1;
  std::int32_t unsat_group_ = -1;
  const TerminationTest* termination_test_ = nullptr;
  RewriteStack* rewrite_stack_ = nullptr;
  ToplevelPropagator* toplevel_propagator_ = nullptr;
  TermNormalizer* normalizer_ = nullptr;
  FreeCoder* free_coder_ = nullptr;
  ConstraintEncoder* constraint_encoder_ = nullptr;
  PolarityChecker* polarity_checker_ = nullptr;
  DpllClauseSink* clause_sink_ = nullptr;
  CNFGenerator* cnf_generator_ = nullptr;
  // The preprocessed formulas the search holds, as converted to clauses,
  // and their count at each backtrack point.
  std::vector<const Term_*> searched_formulas_;
  std::vector<std::size_t> searched_marks_;
  NNFGenerator* nnf_generator_ = nullptr;
  ModelStore* model_store_ = nullptr; // one reference held while current
  // What the model stores read of dpll_'s variables, kept between models.
  ModelStore::AtomIndex atom_index_;
  UnsatCoreStore* unsat_core_store_ = nullptr;
  AssertionStack assertion_stack_;
  std::uint64_t asserted_count_ = 0;
  std::vector<std::int32_t> group_list_;
  std::vector<const Term_*> label_list_;
  // The atoms defined through claim_atom_definition above level 0, with the
  // depth of the definition, and the atoms whose definitions a pop removed
  // while the engine keeps their variables.
  std::vector<std::pair<const Term_*, int>> defined_atoms_;
  hsh::HashSet<const Term_*> undefined_atoms_;
  // The Boolean constant assumed for each formula assumption (a connective,
  // given or made by the makers from an atom), defined equivalent to it
  // where claim_atom_definition asks; emptied with the solver.
  hsh::HashMap<const Term_*, const Term_*> assumed_formulas_;
  const Term_* assumed_formula_literal(const Term_* f);
  // The parts of a check under assumptions, in their order: the constant
  // assumptions noted (a false one is the core on its own) and the others'
  // types checked; each assumption's search literal, encoded with the
  // definitions it needs (side) and taken into the query; the definitions
  // given to the engine; the search and the model of its answer.
  void note_constant_assumptions(const std::vector<TheoryLit>& assumptions,
                                 const std::vector<dpll::Lit>& known);
  dpll::Lit encode_assumption(const TheoryLit& a, std::vector<const Term_*>& side);
  void take_assumption_literal(dpll::Lit l, const TheoryLit& a);
  void add_assumption_definitions(const std::vector<const Term_*>& side);
  int solve_under_assumptions(const std::vector<TheoryLit>& assumptions);
  std::uint64_t next_assumed_formula_ = 0;
  std::uint64_t next_label_number_ = 1;
  itp::AtomClassifier* atom_classifier_ = nullptr;
  // The interpolation groups handed out and the group of the formulas
  // asserted next, as the caller set them: the classifier's current group
  // follows each formula while the stack is asserted, and a classifier
  // made again (after a collection or a failed check) starts with these.
  std::int32_t itp_groups_ = 0;
  std::int32_t itp_group_ = -1;
  ClassifierSink* classifier_sink_ = nullptr;
  std::int32_t last_result_ = -1;
  proof::Proof* interpolation_proof_ = nullptr;
  // The theory lemmas' interpolants of interpolation_proof_, shared by the
  // interpolation queries on it; cleared with it.
  itp::LemmaItpCache* lemma_itp_cache_ = nullptr;
  // Releases the refutation of the interpolation queries and clears the
  // cache of its lemmas' interpolants.
  void drop_interpolation_proof();
  // A new check begins: the last one's answer, interpolation proof and
  // unsat core are gone.
  void forget_last_check();
  bool interrupted_ = false;
  // A check failed before its search: the engine may hold part of the
  // pending assertions, so a pop rebuilds it first.
  bool out_of_step_ = false;
  bool theory_model_wanted_ = true; // for check_with_assumptions
  // The engine's assumptions of the running check_with_assumptions, kept
  // from one check to the next for their storage.
  std::vector<dpll::Lit> query_lits_;
  // A constant assumption the last check under assumptions found false (the
  // makers folded its atom): the core on its own. Null otherwise.
  TheoryLit constant_core_;
  bool search_started_ = false; // the running check has reached the engine's search
  // The interpolation groups kept while the solver is rebuilt: their number
  // and the current one.
  std::pair<std::size_t, int> saved_groups_{0, -1};
  void save_groups();
  void restore_groups();
  std::vector<TheoryLit> unsat_assumptions_; // gathered by unsat_assumptions_begin
  // The engine literal of each assumption of the last check, with the
  // assumption as the caller gave it.
  std::vector<std::pair<dpll::Lit, TheoryLit>> given_lits_;
  ApiTracer* api_tracer_ = nullptr;
  std::ostream* trace_stream_ = nullptr;
  // The theory manager's solvers as the model store asks them for values.
  std::unique_ptr<ModelTheory> theory_values_;
  // The private solvers of the LA(Z) interpolation of bit-vector conflicts.
  std::unique_ptr<bv::lazy::LiaSolverSource> lia_solvers_;
  Services services_; // handed to the theory manager of every init
};

std::ostream& operator<<(std::ostream& out, const Environment::outsmt2term& p);
// Writes the script and flushes the stream.
std::ostream& operator<<(std::ostream& out, const Environment::outsmt2script& p);

} // namespace qrx
