// The solver environment: construction, the solver graph, declarations,
// the assertion pipeline, checks and backtrack points (models, assumptions,
// cores, collection and statistics have files of their own).
#include "qrx/env/Environment.h"

#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/ExternalDpllEngineHook.h"
#include "qrx/dpll/Proof.h"
#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/env/ApiTracer.h"
#include "qrx/env/BvLiaSolvers.h"
#include "qrx/env/CApiTracer.h"
#include "qrx/env/SmtLib2ApiTracer.h"
#include "qrx/env/NaSubEnvironment.h"
#include "qrx/env/TseitinCNFGenerator.h"
#include "qrx/infrastructure/ConfigurationSetter.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/AtomClassifierSink.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/preprocessing/FreeCoder.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/proof/UnsatCoreStore.h"
#include "qrx/simplification/NNFGenerator.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/simplification/PreprocessingNormalizations.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/simplification/TermNormalizer.h"
#include "qrx/tmanager/TheoryManager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <utility>

namespace qrx {

namespace {

// The model store's view of the theory solvers: the theory manager's
// combined value, the term itself before there is a manager.
class TheoryValues : public ModelTheory {
public:
  // The manager is passed as a pointer to the environment's own pointer, so this object keeps
  // working when a rebuild destroys the theory manager and init makes another. The two addresses
  // must outlive it.
  TheoryValues(TheoryManager* const* manager, const Configuration::Theory* config)
      : manager_(manager), config_(config) {}
  const Term_* get_model_value(const Term_* t) override {
    TheoryManager* m = *manager_;
    return m == nullptr ? t : m->get_model_value(t);
  }
  const Configuration::Theory* get_config() const override { return config_; }
  int get_atom_value(const Term_* atom) override {
    // The answer is -1 both before there is a manager and while the manager has no non-linear
    // solver.
    TheoryManager* m = *manager_;
    NaSolverInterface* na = m == nullptr ? nullptr : m->na_solver();
    return na == nullptr ? -1 : na->get_atom_value(atom);
  }

private:
  TheoryManager* const* manager_; // the environment's current manager
  const Configuration::Theory* config_;
};

// Takes the pointer by reference and clears it, so destroying the same member twice, or one that
// was never built, does nothing. The failed-constructor paths and the rebuilds rely on this.
template <class T> void destroy(T*& p) {
  delete p;
  p = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The classifier sink

Environment::ClassifierSink::ClassifierSink(TermManager* tm, itp::AtomClassifier* classifier,
                                            UnsatCoreStore* cores, DpllClauseSink* sink)
    : sink_(sink), cores_(cores) {
  // Without a classifier, as when only unsat cores are generated, no inner sink is made and the
  // calls below go straight to the plain sink.
  if (classifier != nullptr) classifier_sink_ = new itp::AtomClassifierSink(tm, classifier, sink);
}

// Deletes only the inner sink made by the constructor. The plain sink and the core store belong to
// the environment, which destroys them after this object.
Environment::ClassifierSink::~ClassifierSink() {
  delete classifier_sink_;
}

void Environment::ClassifierSink::begin_clause(bool flag) {
  if (classifier_sink_ != nullptr)
    classifier_sink_->begin_clause(flag);
  else
    sink_->begin_clause(flag);
}

// The finished clause is also filed in the core store, whichever sink built it. A null result
// means there is no clause to file, but it is still returned to the caller.
const dpll::Clause* Environment::ClassifierSink::end_clause() {
  const dpll::Clause* c =
      classifier_sink_ != nullptr ? classifier_sink_->end_clause() : sink_->end_clause();
  if (c != nullptr && cores_ != nullptr) cores_->add_clause(c);
  return c;
}

int Environment::ClassifierSink::create_label(const Term_* t) {
  return classifier_sink_ != nullptr ? classifier_sink_->create_label(t) : sink_->create_label(t);
}

void Environment::ClassifierSink::add_literal(const Term_* t, bool negated) {
  if (classifier_sink_ != nullptr)
    classifier_sink_->add_literal(t, negated);
  else
    sink_->add_literal(t, negated);
}

// Instantiates the generator for this sink, the variant replace_clause_sink picks under
// interpolation or unsat cores.
template class TseitinCNFGenerator<Environment::ClassifierSink>;

// ---------------------------------------------------------------------------
// Construction and destruction

Environment::Environment(const Configuration* config, bool enable_tracing) {
  TermManager* terms = new TermManager();
  // Must be set before construct runs, which reads it to decide whether the simplifier and the
  // manager's switches are this environment's to set.
  owns_tm_ = true;
  try {
    construct(config, terms);
  } catch (...) {
    // When a constructor throws, the destructor does not run, so whatever construct had built is
    // taken down here. The encoder is named apart because destroy_components leaves it alone. The
    // term manager goes before the simplifier it points to.
    destroy(constraint_encoder_);
    destroy_components();
    delete terms;
    delete simplifier_;
    throw;
  }
  // Tracing comes last because the tracers are given the copied configuration and the term manager
  // that construct stores.
  setup_tracing(enable_tracing);
}

Environment::Environment(const Configuration* config, TermManager* terms, bool enable_tracing) {
  try {
    construct(config, terms);
  } catch (...) {
    // Same clean-up as in the other constructor, except that the shared term manager stays with
    // its owner.
    destroy(constraint_encoder_);
    destroy_components();
    throw;
  }
  setup_tracing(enable_tracing);
}

void Environment::construct(const Configuration* config, TermManager* terms) {
  tm_ = terms;
  // The makers' simplification switch belongs to the term manager's owner:
  // an environment over a shared manager never turns it, so no option of
  // one environment changes what its siblings' makers build.
  if (!owns_tm_ && !config->term_simplifications && terms->get_simplification())
    throw error(shared_simplification_conflict(false));
  lia_solvers_ = make_bv_lia_solvers();
  // The services are filled in before init, which hands their address to the theory manager. The
  // LIA solvers are passed as a raw pointer, so lia_solvers_ has to outlive the solver graph.
  services_.make_subenvironment = make_na_subenvironment;
  services_.lia_solvers = lia_solvers_.get();
  services_.query_printer = print_interpolation_query;
  // From here on the environment reads its own copy. The engine, the theory manager and the model
  // view keep pointers into that copy, so the caller's configuration object is not needed by them.
  config->copy_to(&config_);
  logger_.out = &log_stream_;
  if (owns_tm_) {
    simplifier_ = new StdTermSimplifier(*tm_);
    tm_->set_simplifier(simplifier_);
    tm_->set_simplification(true);
    simplifier_->set_logger(&logger_);
    tm_->set_bool_args_restriction(!config_.allow_bool_function_args);
    // The simplifier stays installed even with simplification switched off; only the switch
    // differs.
    if (!config_.term_simplifications) tm_->set_simplification(false);
  }
  logger_.verbosity = static_cast<int>(config_.verbosity);
  // An empty list of sections means that all of them log, not that none does.
  if (config_.log_sections.empty()) {
    logger_.enable_all_sections(true);
  } else {
    for (const std::string& s : config_.log_sections)
      logger_.enable_section(s.c_str());
  }
  // Takes the address of theory_manager_, not its value, because init creates the manager only in
  // the next step.
  theory_values_ = std::make_unique<TheoryValues>(&theory_manager_, &config_.theory);
  Environment::init();
}

// Builds the text for either direction of the conflict. With wanted false, as construct calls it,
// the result is "debug.term_simplifications=false conflicts with the shared term manager, which
// simplifies terms".
std::string Environment::shared_simplification_conflict(bool wanted) {
  return std::string("debug.term_simplifications=") + (wanted ? "true" : "false") +
         " conflicts with the shared term manager, which " +
         (wanted ? "does not simplify terms" : "simplifies terms");
}

void Environment::setup_tracing(bool enable_tracing) {
  if (!enable_tracing || config_.api_call_trace == 0) return;
  std::ostream* out = open_trace_stream();
  if (out == nullptr) return;
  const bool dump = config_.api_call_trace_dump_config;
  // Modes 1 and 3 share the SMT-LIB 2 tracer and differ in the flag that is true for mode 1 only;
  // mode 2 takes the C API tracer. With another non-zero mode the stream is opened and kept, but
  // no tracer writes to it.
  if (config_.api_call_trace == 1 || config_.api_call_trace == 3)
    install_api_tracer(new SmtLib2ApiTracer(&config_, tm_, out, config_.api_call_trace == 1, dump),
                       out);
  else if (config_.api_call_trace == 2)
    install_api_tracer(new CApiTracer(&config_, tm_, out, dump), out);
  else
    install_api_tracer(nullptr, out);
}

// Returns standard output for an empty file name, else a new file stream that the caller takes
// over. An existing file is truncated. A file that can't be opened costs only a warning and a null
// result, so the environment still gets built, without tracing.
std::ostream* Environment::open_trace_stream() {
  if (config_.api_call_trace_filename.empty()) return &std::cout;
  auto* file = new std::ofstream(config_.api_call_trace_filename, std::ios::out | std::ios::trunc);
  if (!file->is_open() || !file->good()) {
    logger_("ENV") << loglevel(1) << "WARNING: can't open file `" << config_.api_call_trace_filename
                   << "' for writing, tracing of API calls disabled" << endlog;
    delete file;
    return nullptr;
  }
  return file;
}

void Environment::install_api_tracer(ApiTracer* tracer, std::ostream* out) {
  // The old tracer goes before its stream, since it was built to write there.
  destroy(api_tracer_);
  // Standard output is not ours to delete, and a new tracer may be installed on the stream already
  // in use, which then has to survive.
  if (trace_stream_ != nullptr && trace_stream_ != &std::cout && trace_stream_ != out)
    delete trace_stream_;
  api_tracer_ = tracer;
  trace_stream_ = out;
}

// Tears down users before what they use: the tracer before its stream, the solver components
// before the term manager whose terms they hold, and the manager before its simplifier. A shared
// term manager and its simplifier are left untouched.
Environment::~Environment() {
  destroy(constraint_encoder_);
  destroy(api_tracer_);
  if (trace_stream_ != &std::cout) delete trace_stream_;
  trace_stream_ = nullptr;
  destroy_components();
  if (owns_tm_) {
    delete tm_;
    tm_ = nullptr;
    delete simplifier_;
    simplifier_ = nullptr;
  }
  theory_values_.reset();
  log_stream_.flush();
}

// Drops everything an interpolant could be drawn from: the proof, the cached lemma interpolants
// and the theory manager's record of the refutation. The null tests let it run on a half-built or
// suspended environment.
void Environment::drop_interpolation_proof() {
  if (interpolation_proof_ != nullptr) proof::release(interpolation_proof_);
  interpolation_proof_ = nullptr;
  if (lemma_itp_cache_ != nullptr) lemma_itp_cache_->clear();
  if (theory_manager_ != nullptr) theory_manager_->forget_refutation();
}

void Environment::forget_last_check() {
  last_result_ = -1;
  drop_interpolation_proof();
  if (unsat_core_store_ != nullptr) unsat_core_store_->begin_check();
}

// Destroys the solver graph from the outside in: the clause generator before the sinks it writes
// to, the classifier sink before the plain sink, and the theory manager before the engine it was
// built over. The constraint encoder survives, as do the assertion stack and the configuration.
// Pointers are left null, so init has to run before the next check.
void Environment::destroy_components() {
  drop_interpolation_proof();
  delete lemma_itp_cache_;
  lemma_itp_cache_ = nullptr;
  destroy(toplevel_propagator_);
  destroy(normalizer_);
  destroy(free_coder_);
  destroy(atom_classifier_);
  destroy(nnf_generator_);
  destroy(cnf_generator_);
  destroy(classifier_sink_);
  destroy(clause_sink_);
  ModelStore::release(model_store_);
  model_store_ = nullptr;
  destroy(unsat_core_store_);
  destroy(rewrite_stack_);
  destroy(polarity_checker_);
  destroy(theory_manager_);
  destroy(dpll_);
}

// ---------------------------------------------------------------------------
// The solver graph

void Environment::make_constraint_encoder() {
  ConstraintEncoder::config c;
  c.interpolation_ite_elimination =
      config_.interpolation && config_.preprocessor.interpolation_ite_elimination;
  // Bit 1 of the simplification mask belongs to the encoder, while bits 2 to 32 select the
  // normalizer in init. A mask of 6, for instance, turns this off but still gets a normalizer.
  c.ite_simplification = (config_.preprocessor.simplification & 1) != 0;
  c.ite_minimization = config_.preprocessor.ite_minimization;
  c.ite_minimization_call_limit = config_.preprocessor.ite_minimization_call_limit;
  c.bv_div_by_zero_uf = config_.theory.bv.div_by_zero_mode == 1;
  c.fp_minmax_zero_uf = config_.theory.fp.minmax_zero_mode == 4;
  c.times_zero_line = false;
  c.div_by_zero_uf = config_.theory.na.div_by_zero_mode == 1;
  c.bool_function_args = config_.allow_bool_function_args;
  c.fp_to_bv_overflow_uf = config_.theory.fp.to_bv_overflow_mode == 1;
  // The encoder works on the current rewrite stack, so that stack has to exist already. After a
  // rebuild init points the encoder at the new stack through reset.
  constraint_encoder_ = new ConstraintEncoder(*tm_, c, rewrite_stack_);
}

// Builds a fresh solver graph from the configuration. It overwrites the component pointers without
// deleting them, so do_reset or a first construction must come before it. The assertion stack is
// not touched.
void Environment::init() {
  unsat_depth_ = -1;
  unsat_group_ = -1;
  last_result_ = -1;
  interrupted_ = false;
  out_of_step_ = false;
  // Zero makes the whole assertion stack pending again. After a rebuild that keeps the stack, the
  // next check replays it into the new engine from the bottom.
  asserted_count_ = 0;
  interpolation_proof_ = nullptr;
  if (lemma_itp_cache_ != nullptr) lemma_itp_cache_->clear();
  model_store_ = nullptr;
  atom_index_ = ModelStore::AtomIndex();

  // The choice between the external and the built-in engine is made on each rebuild. The hook
  // belongs to the environment like any other engine, while the external engine behind it is not
  // deleted here.
  if (external_engine_ != nullptr) {
    auto* hook = new ExternalDpllEngineHook(&config_.dpll, tm_);
    dpll_ = hook;
    hook->set_dpll_engine_interface(external_engine_);
  } else {
    dpll_ = new DpllSolver(&config_.dpll, tm_);
  }
  // Engine and theory manager refer to each other: the manager is built over the engine, then the
  // engine is told of the manager.
  theory_manager_ = new TheoryManager(&config_.theory, tm_, dpll_, &services_);
  dpll_->set_theory_manager(theory_manager_);
  if (config_.verbosity > 2)
    dpll_->set_logger(&logger_, "DPLL", "");
  else
    dpll_->set_logger(&logger_, "", "");
  theory_manager_->set_logger(&logger_);

  // The stack comes before the passes below, which are each handed this pointer.
  rewrite_stack_ = new RewriteStack();
  if (config_.preprocessor.toplevel_propagation) {
    toplevel_propagator_ = new ToplevelPropagator(*tm_, rewrite_stack_, config_.model_generation,
                                                  true, config_.theory.na.div_by_zero_mode == 1);
    toplevel_propagator_->set_logger(&logger_);
  }
  // A mask with none of these bits, such as 0 or 1, leaves normalizer_ null, and do_assert_formula
  // then skips that step.
  if ((config_.preprocessor.simplification & (2 | 4 | 8 | 16 | 32)) != 0) {
    normalizer_ = new TermNormalizer(*tm_);
    normalizer_->set_logger(&logger_);
    register_preprocessing_normalizations(config_, *normalizer_, rewrite_stack_);
  }
  // Free-input propagation stays off under interpolation: a freed term that
  // comes back is re-linked to its fresh constant in the group of the
  // formula that brings it back, so the constant would look shared between
  // groups and could enter an interpolant.
  if (config_.preprocessor.free_input_propagation && !config_.interpolation) {
    free_coder_ = new FreeCoder(*tm_, rewrite_stack_, config_.model_generation);
    free_coder_->set_logger(&logger_);
  }
  // On a rebuild the encoder is still the old one and refers to the destroyed rewrite stack, so it
  // is moved to the new one instead of being made again.
  if (constraint_encoder_ != nullptr)
    constraint_encoder_->reset(rewrite_stack_);
  else
    make_constraint_encoder();

  polarity_checker_ = new PolarityChecker(*tm_);
  theory_manager_->set_polarity_checker(polarity_checker_);
  if (config_.unsat_core_generation != 0) unsat_core_store_ = new UnsatCoreStore(dpll_);
  if (config_.interpolation) {
    atom_classifier_ = new itp::AtomClassifier();
    atom_classifier_->engine = dpll_;
    // A new classifier has no memory of the groups handed out earlier, so it is filled up to the
    // environment's own count. With three groups in use, their indices stay valid after a rebuild.
    while (atom_classifier_->num_groups() < static_cast<std::size_t>(itp_groups_))
      atom_classifier_->new_group_index();
    atom_classifier_->current_group = itp_group_;
    theory_manager_->set_classifier(atom_classifier_);
    constraint_encoder_->set_classifier(atom_classifier_);
  }
  // Comes after the classifier, the core store and the polarity checker, since the sinks are built
  // over them.
  replace_clause_sink(
      new DpllClauseSink(tm_, dpll_, polarity_checker_, config_.unsat_core_generation == 2));
  if (config_.preprocessor.partial_nnf_conversion) nnf_generator_ = new NNFGenerator(*tm_);
  // Label numbers can start again because the engine is new and holds no clause with an old label.
  next_label_number_ = 1;
  // Passes the remembered test on to the components just made, which don't know it yet.
  set_termination_test(termination_test_);
}

// Takes ownership of the given sink and rebuilds the generator on top of it. The old generator
// goes first, then its sinks, so that none outlives what it writes to. Definitions and open points
// of the old generator are lost with it.
void Environment::replace_clause_sink(DpllClauseSink* sink) {
  destroy(cnf_generator_);
  destroy(classifier_sink_);
  destroy(clause_sink_);
  clause_sink_ = sink;
  const int mode = config_.preprocessor.full_cnf_conversion ? 1 : 0;
  // Interpolation needs the atoms sorted by group, and cores need the finished clauses recorded,
  // so either one puts the classifier sink in between. Otherwise the generator writes to the plain
  // sink directly.
  if (config_.interpolation || config_.unsat_core_generation != 0) {
    classifier_sink_ = new ClassifierSink(tm_, atom_classifier_, unsat_core_store_, clause_sink_);
    cnf_generator_ = new TseitinCNFGenerator<ClassifierSink>(tm_, classifier_sink_, mode);
  } else {
    cnf_generator_ = new TseitinCNFGenerator<DpllClauseSink>(tm_, clause_sink_, mode);
  }
  cnf_generator_->set_termination_test(termination_test_);
}

void Environment::do_reset() {
  // The encoder is reset while its rewrite stack is still alive; destroy_components deletes that
  // stack next.
  if (constraint_encoder_ != nullptr) constraint_encoder_->reset(rewrite_stack_);
  destroy_components();
  // Callers that want to keep their assertions have to move the stack and the group list out first
  // and put them back afterwards.
  assertion_stack_.clear();
  searched_formulas_.clear();
  searched_marks_.clear();
  group_list_.clear();
  label_list_.clear();
  defined_atoms_.clear();
  undefined_atoms_.clear();
  assumed_formulas_.clear();
}

// Tells the caller whether it must emit the definition of the atom, and leaves the atom's variable
// in v. A negative v asks for a lookup. An atom with a variable needs defining only if a pop took
// its definition away: the first claim after that pop erases it from undefined_atoms_ and returns
// true, the next one returns false.
bool Environment::claim_atom_definition(const Term_* atom, int* v) {
  if (*v < 0) *v = dpll_->term_var(atom);
  const bool define = *v < 0 ? dpll_->make_proxy(atom, v)
                             : !undefined_atoms_.empty() && undefined_atoms_.erase(atom) > 0;
  // Definitions made at depth 0 are not recorded, because no pop can undo them.
  if (define && current_depth() > 0) defined_atoms_.emplace_back(atom, current_depth());
  return define;
}

// The test is stored as well as passed on, so that components built later get it too. The
// components may be missing, as between suspend_solver and resume_solver, hence the null tests.
void Environment::set_termination_test(const TerminationTest* test) {
  termination_test_ = test;
  if (dpll_ != nullptr) dpll_->set_termination_test(test);
  if (theory_manager_ != nullptr) theory_manager_->set_termination_test(test);
  if (cnf_generator_ != nullptr) cnf_generator_->set_termination_test(test);
  if (toplevel_propagator_ != nullptr) toplevel_propagator_->set_termination_test(test);
  if (constraint_encoder_ != nullptr) constraint_encoder_->set_termination_test(test);
  if (model_store_ != nullptr) model_store_->set_termination_test(test);
}

void Environment::set_external_solver(dpll::ExternalDpllInterface* engine) {
  // Changing the engine rebuilds the solver and clears the stack, so it is allowed only while
  // there is nothing to lose.
  if (!assertion_stack_.empty())
    throw error("can't set external solver, assertion stack is not empty");
  // A null pointer brings back the built-in solver, as init then takes its other branch.
  external_engine_ = engine;
  do_reset();
  init();
}

// ---------------------------------------------------------------------------
// Declarations and substitution

const Type* Environment::get_simple_type(const std::string& name) {
  // The second argument asks for a lookup only, with null for an unknown name. declare_simple_type
  // uses the same lookup to detect a clash before it creates the type.
  const Type* t = tm_->get_simple_type(name, true);
  if (t == nullptr) throw error("Undeclared type: " + name);
  return t;
}

const Type* Environment::get_compound_type(const std::vector<const Type*>& types) {
  return tm_->get_compound_type(types);
}

const Type* Environment::get_enum_type(const std::string& name) {
  const Type* t = get_simple_type(name);
  if (!tm_->is_enum_type(t)) throw error("Not an enum type: " + name);
  return t;
}

const Type* Environment::declare_simple_type(const std::string& name) {
  if (tm_->get_simple_type(name, true) != nullptr) throw error("Already-declared type: " + name);
  const Type* t = tm_->get_simple_type(name);
  if (api_tracer_ != nullptr) api_tracer_->trace_type_declaration(t);
  return t;
}

const Type* Environment::declare_enum_type(const std::string& name,
                                           const std::vector<std::string>& values) {
  // The simple-type lookup also finds enum types, as get_enum_type relies on, so a name taken by
  // either kind is refused.
  if (tm_->get_simple_type(name, true) != nullptr) throw error("Already-declared type: " + name);
  const Type* t = tm_->get_enum_type(name, values);
  if (api_tracer_ != nullptr) api_tracer_->trace_type_declaration(t);
  return t;
}

const Symbol* Environment::declare_function(const std::string& name, const Type* type) {
  const Symbol* s = tm_->make_symbol(name, type);
  if (api_tracer_ != nullptr) api_tracer_->trace_symbol_declaration(s);
  return s;
}

const Symbol* Environment::get_symbol(const std::string& name) const {
  return tm_->get_signature()->get_symbol(name.c_str());
}

const Term_* Environment::apply_substitution(const Term_* t, TermManager::TermMap& map,
                                             std::vector<bool>& marks) {
  return tm_->substitute(t, map, marks, true);
}

const Term_* Environment::apply_substitution(const Term_* t, const TermManager::TermMap& map) {
  // The manager's substitute wants a map it may modify, so a copy is handed over and the caller's
  // map stays as it was.
  TermManager::TermMap copy;
  for (const auto& [from, to] : map)
    copy.insert({from, to});
  std::vector<bool> marks;
  return tm_->substitute(t, copy, marks, true);
}

// ---------------------------------------------------------------------------
// Assertions

void Environment::assert_formula(const Term_* formula) {
  if (config_.interpolation) {
    // Raised before anything is stored, so the assertion stack and the group list keep the same
    // length and matching indices.
    if (itp_group_ < 0) throw error("Interpolation enabled, but no interpolation group set");
    group_list_.push_back(itp_group_);
  }
  // Only queues the formula; preprocessing and clause conversion wait for the next check. The
  // formula must not be null, because a null entry marks a backtrack point.
  assertion_stack_.push_back(formula);
  if (api_tracer_ != nullptr) api_tracer_->trace_assert_formula(formula);
}

// Moves the pending entries to the engine. If neither interpolation, cores nor proofs need the
// formulas apart, those between two backtrack marks are joined: the stack a, b, null, c becomes
// one assertion of a and b, a push, then an assertion of c. Otherwise the formulas go in one by
// one.
void Environment::do_assert_stack() {
  const bool conjunction =
      !config_.interpolation && config_.unsat_core_generation == 0 && !config_.proof_generation;
  const Term_* collected = nullptr;
  // Each formula is filed in its own group; the caller's group is the
  // current one again afterwards.
  ScopeExit restore_group([&] {
    if (config_.interpolation) atom_classifier_->current_group = itp_group_;
  });
  while (asserted_count_ < assertion_stack_.size()) {
    // The entry counts as asserted before it is processed. If processing fails, check marks the
    // solver out of step, and the rebuild starts counting from zero again.
    const std::size_t i = asserted_count_++;
    const Term_* f = assertion_stack_[i];
    if (!conjunction) {
      if (f == nullptr) {
        do_push_backtrack_point();
        continue;
      }
      if (config_.interpolation) atom_classifier_->current_group = group_list_[i];
      do_assert_formula(f);
      continue;
    }
    if (f != nullptr) {
      collected = collected == nullptr ? f : tm_->make_and(collected, f);
      continue;
    }
    // What was collected has to go in before the push, or it would belong to the new point and
    // vanish with its pop.
    if (collected != nullptr) {
      const Term_* g = collected;
      collected = nullptr;
      do_assert_formula(g);
    }
    do_push_backtrack_point();
  }
  if (collected != nullptr) do_assert_formula(collected);
}

// Shallow points exist only as labels, and the engine's base level doesn't change for them, so
// they are counted here. The unsat depth and the recorded atom definitions are both measured on
// this scale.
int Environment::current_depth() const {
  if (config_.shallow_incrementality) return static_cast<int>(label_list_.size());
  return dpll_->base_level();
}

// Runs one formula through the preprocessing passes, the encoder and the clause generator. The
// order matters: each pass rewrites the result of the one before, and the encoder's output is what
// gets classified as true, false or worth searching.
void Environment::do_assert_formula(const Term_* f) {
  if (constraint_encoder_ == nullptr) {
    // An encoder made here missed the set-up in init, so it gets the termination test and the
    // classifier now.
    make_constraint_encoder();
    constraint_encoder_->set_termination_test(termination_test_);
    if (config_.interpolation) constraint_encoder_->set_classifier(atom_classifier_);
  }
  // Runs before the early return below, so the core store learns of formulas that never reach the
  // engine too.
  if (unsat_core_store_ != nullptr) {
    const Term_* labelled = unsat_core_store_->add_formula(f);
    // A label the search assumes is neither eliminated nor a free input: a
    // formula it guards would be lost.
    if (labelled != f) {
      const Term_* label = unsat_core_store_->last_label();
      if (toplevel_propagator_ != nullptr) toplevel_propagator_->set_protected(label);
      if (free_coder_ != nullptr) free_coder_->restore_for(label);
    }
    f = labelled;
  }
  // Once unsatisfiable, nothing more is converted. The formulas skipped lie at the unsat depth or
  // deeper, so the pop that clears unsat_depth_ removes them as well.
  if (unsat_depth_ != -1) return;
  // The label is assumed false while its point is open, which forces f; the pop makes it true,
  // which satisfies the disjunction. The innermost label is enough, because an outer point can't
  // be popped before the inner ones.
  if (config_.shallow_incrementality && !label_list_.empty())
    f = tm_->make_or(label_list_.back(), f);
  if (nnf_generator_ != nullptr) f = nnf_generator_->apply_partial(f);
  logger_("") << loglevel(1) << "preprocessing..." << endlog;
  FreeCoder* const free_coder = free_coder_;
  if (free_coder != nullptr) free_coder->open_session();
  if (toplevel_propagator_ != nullptr) {
    // The constants that propagation takes out of the formula into
    // definitions still occur in it for free-input propagation.
    if (free_coder != nullptr) free_coder->note_occurrence(f);
    logger_("") << loglevel(2) << " propagating top-level information..." << flushlog;
    f = (*toplevel_propagator_)(f, config_.preprocessor.toplevel_propagation_limit);
    logger_("") << loglevel(2) << "done" << endlog;
    // Propagation can bring in constants that were not in the original formula, so they are noted
    // in the same session.
    if (free_coder != nullptr)
      for (const Term_* c : toplevel_propagator_->call_constants())
        free_coder->note_occurrence(c);
  }
  if (free_coder != nullptr) {
    logger_("") << loglevel(2) << " propagating free inputs..." << flushlog;
    const Term_* g = (*free_coder)(f);
    logger_("") << loglevel(2) << "done" << endlog;
    const Term_* restore = nullptr;
    // Closing the session yields the definitions of freed terms that are needed again. They are
    // joined to the result, or the returning terms would lose their meaning.
    free_coder->close_session(restore);
    f = tm_->make_and(g, restore);
  }
  if (normalizer_ != nullptr) {
    logger_("") << loglevel(2) << " simplifying..." << flushlog;
    f = (*normalizer_)(f);
    logger_("") << loglevel(2) << "done" << endlog;
  }
  logger_("") << loglevel(2) << " constraint encoding..." << flushlog;
  f = (*constraint_encoder_)(f);
  logger_("") << loglevel(2) << "done" << endlog;
  // The polarities must be known before the conversion, since the clause sink consults this
  // checker.
  polarity_checker_->add_formula(f);
  logger_("") << loglevel(2) << "done" << endlog;
  // A formula reduced to false needs no clauses. Recording the depth makes begin_search answer
  // without a search until a pop goes below it.
  if (f == tm_->get_false_term()) {
    reset_model();
    unsat_depth_ = current_depth();
    if (unsat_core_store_ != nullptr) unsat_core_store_->set_trivial_unsat_core();
    if (config_.interpolation) unsat_group_ = atom_classifier_->current_group;
    return;
  }
  if (f == tm_->get_true_term()) return;
  reset_model();
  // Kept for the non-linear solver, which do_check may give the whole list. The marks set at each
  // push cut it back on a pop.
  searched_formulas_.push_back(f);
  logger_("") << loglevel(2) << " converting to cnf..." << flushlog;
  cnf_generator_->convert(f);
  logger_("") << loglevel(2) << "done" << endlog;
}

// ---------------------------------------------------------------------------
// Checks

int Environment::check() {
  // Lets end_failed_check tell a failure in preprocessing from one inside the engine; do_check
  // sets it just before the first solve.
  search_started_ = false;
  try {
    return do_check();
  } catch (...) {
    end_failed_check();
    throw;
  }
}

// Must be called from inside a handler: the bare throw raises the current exception again just to
// sort it by type. It is swallowed here, and check rethrows it to the caller.
void Environment::end_failed_check() {
  try {
    throw;
  } catch (const TerminationTest::terminated&) {
    // Only the interrupted flag is set here: the engine's backtrack points still match the stack,
    // so a pop can go through the engine, and the rebuild waits for the next check.
    set_interrupted();
  } catch (const laz::Solver::limit_reached&) {
    // The search stopped half-way: the next one starts from a rebuilt
    // solver.
    set_interrupted();
  } catch (...) {
    // A failure before the search (a preprocessing pass, the constraint
    // encoding, the clause conversion) may leave part of the pending
    // assertions with the engine: the next call rebuilds the solver over
    // the whole stack. After a failure inside its search the engine stays
    // as it was.
    if (!search_started_) {
      set_interrupted();
      out_of_step_ = true;
    }
  }
}

// Returns 1 for satisfiable, 0 for unsatisfiable and -1 when the solver is disabled, in which case
// the pending assertions stay queued.
int Environment::do_check() {
  const bool typecheck = tm_->get_typecheck();
  // Type checking is off while the passes build terms, and the scope guard restores the caller's
  // setting on every way out, exceptions included.
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (api_tracer_ != nullptr) api_tracer_->trace_check();
  if (!config_.solver_enabled) return -1;
  if (!begin_search()) return 0;
  logger_("") << loglevel(1) << "searching..." << endlog;
  std::vector<dpll::Lit> assumptions;
  search_assumptions(assumptions);
  NaSolverInterface* na = theory_manager_->na_solver();
  // The searched formulas describe the whole problem only if there are no assumptions and no open
  // points; otherwise the solver isn't given them.
  if (na != nullptr && assumptions.empty() && num_backtrack_points() == 0)
    na->set_searched_formulas(&searched_formulas_);
  search_started_ = true;
  bool sat = dpll_->solve(assumptions);
  // A model the non-linear solver found for the whole formula, apart from
  // the search's assignment, stands only if it satisfies every input
  // assertion; else the search goes on without it. A model its check found
  // for the search's assignment (without transcendental functions, whose
  // values are approximations) must satisfy them too: else there is no
  // model to answer sat with.
  while (sat && na != nullptr && na->sat_check_model_taken()) {
    // This model came from the check of the search's assignment with transcendental functions
    // involved, so its approximate values are not held against the assertions.
    if (!na->whole_model_taken() && na->nta_solver().needed()) break;
    if (whole_model_holds({}, config_.model_generation)) break;
    if (!na->whole_model_taken())
      throw NaSolverInterface::undecided(
          "the model of the non-linear check does not satisfy the assertions", false);
    // Rejects the whole-formula model and searches again under the same assumptions. The loop ends
    // when a model holds, the search finds none of this kind, or the answer turns to unsat.
    na->drop_whole_model();
    sat = dpll_->solve(assumptions);
  }
  if (sat && (na == nullptr || !na->sat_check_model_taken()))
    confirm_nonlinear_model({}, config_.model_generation);
  // A model store the confirmation kept is the caller's model: the values
  // checked are the ones handed out.
  const bool checked = model_store_ != nullptr;
#ifndef NDEBUG
  // Debug builds check every model before they answer sat with it.
  if (sat && config_.model_generation && !checked && !whole_model_holds())
    throw error("the model found does not satisfy the assertions");
#endif
  end_search(sat);
  // A store kept by the confirmation is not replaced, so the caller reads the same values that
  // were checked.
  if (sat && !checked && (config_.model_generation || config_.bool_model_generation))
    new_model_store(config_.model_generation);
  return last_result_;
}

// Brings the engine up to date with the assertion stack and says whether a search is needed. False
// means the assertions are already known to be unsatisfiable, with last_result_ set to 0.
bool Environment::begin_search() {
  constant_core_ = TheoryLit();
  // Has to come first: the rebuild replaces the theory manager, and the solvers fetched from it
  // below must be the new ones.
  if (interrupted_) reset_after_interrupted();
  if (NaSolverInterface* na = theory_manager_->na_solver()) na->begin_search();
  begin_la_search();
  do_assert_stack();
  reset_model();
  forget_last_check();
  if (unsat_depth_ == -1) return true;
  last_result_ = 0;
  return false;
}

void Environment::begin_la_search() {
  if (LaSolverInterface* la = theory_manager_->la_solver()) la->begin_search();
}

bool Environment::engine_solve(const std::vector<dpll::Lit>& assumptions) {
  // Compound assumptions are registered with their sign for as long as this object lives, so it
  // has to span the solve call. Constants, with arity 0, are left out.
  PolarityChecker::Assumed assumed(polarity_checker_);
  for (dpll::Lit l : assumptions)
    if (const Term_* t = dpll_->var_term(dpll::var(l)); t != nullptr && t->get_arity() > 0)
      assumed.add(t, dpll::sign(l));
  return dpll_->solve(assumptions);
}

// Assumes the label of each open shallow point false, not just the innermost, because formulas of
// the outer points are guarded by their own labels. With two points open this gives two negated
// literals, followed by those of the core store.
void Environment::search_assumptions(std::vector<dpll::Lit>& out) const {
  if (config_.shallow_incrementality)
    for (const Term_* label : label_list_)
      out.push_back(dpll::mk_lit(dpll_->term_var(label), true));
  if (unsat_core_store_ != nullptr) unsat_core_store_->get_assumptions(out);
}

// Remembers the depth at which the answer was unsat. After unsat at depth 2, later checks answer 0
// at once until a pop brings the depth to 1.
void Environment::end_search(bool sat) {
  if (!sat) unsat_depth_ = current_depth();
  last_result_ = sat ? 1 : 0;
}

void Environment::add_preferred_for_branching(const Term_* t, lbool phase) {
  if (!tm_->is_constant(t->get_symbol()) ||
      t->get_symbol()->get_output_type() != tm_->get_bool_type())
    throw error("only Boolean constants can be set as preferred for branching");
  int v = dpll_->term_var(t);
  // The constant may have no variable because propagation replaced it by a definition. Converting
  // the equivalence of the two ties the new variable to that definition, so that branching on it
  // affects the search.
  if (v < 0 && toplevel_propagator_ != nullptr) {
    if (const Term_* s = toplevel_propagator_->get_substitution(t)) {
      const Term_* eq = tm_->make_iff(t, s);
      if (eq != tm_->get_true_term()) {
        std::vector<const Term_*> side;
        const Term_* g = constraint_encoder_->encode(eq, &side);
        // The encoder may return side constraints of its own; they are conjoined so that the
        // encoded terms keep their meaning.
        for (const Term_* c : side)
          g = tm_->make_and(g, c);
        cnf_generator_->convert(g);
        v = dpll_->term_var(t);
      }
    }
  }
  // Still unknown to the engine, so it gets a bare variable. Protecting it stops later propagation
  // from eliminating a constant the engine branches on.
  if (v < 0) {
    dpll_->make_proxy(t, &v);
    if (toplevel_propagator_ != nullptr) toplevel_propagator_->set_protected(t);
  }
  dpll_->add_preferred_for_branching(v);
  dpll_->set_polarity(v, phase);
}

void Environment::clear_preferred_for_branching() {
  dpll_->clear_preferred_for_branching();
}

// ---------------------------------------------------------------------------
// Backtrack points and resets

void Environment::push_backtrack_point() {
  if (api_tracer_ != nullptr) api_tracer_->trace_push_backtrack_point();
  // Only a mark is queued; the engine opens its point when the next check reaches it. The group
  // list gets a -1 so that its indices still match the stack.
  assertion_stack_.push_back(nullptr);
  if (config_.interpolation) group_list_.push_back(-1);
}

void Environment::pop_backtrack_point() {
  if (api_tracer_ != nullptr) api_tracer_->trace_pop_backtrack_point();
  if (num_backtrack_points() == 0) throw error("no backtrack points to pop");
  // The last check's refutation may rest on the popped formulas: neither an
  // interpolant nor a core is drawn from it after the pop.
  last_result_ = -1;
  drop_interpolation_proof();
  // After a check that failed before its search the engine's points need
  // not match the stack's: the solver is rebuilt (nothing asserted yet) and
  // only the stack is popped. An engine a search stopped pops its own.
  if (interrupted_ && out_of_step_) reset_after_interrupted();
  // Pending entries are dropped without involving the engine. With a, null, b on the stack and
  // only a asserted, b and the mark go and the pop is done. If the mark was already asserted, only
  // the entries above it go here, and do_pop_backtrack_point removes the rest.
  while (assertion_stack_.size() > asserted_count_) {
    const bool mark = assertion_stack_.back() == nullptr;
    assertion_stack_.pop_back();
    if (config_.interpolation) group_list_.pop_back();
    if (mark) return;
  }
  do_pop_backtrack_point();
}

void Environment::do_push_backtrack_point() {
  logger_("") << loglevel(1) << "push" << endlog;
  if (config_.shallow_incrementality) {
    const int v = do_push_shallow_backtrack_point();
    if (config_.interpolation) atom_classifier_->add_btpoint_atom(v);
    // The unsat cores name only what is asserted, in shallow points too.
    if (unsat_core_store_ != nullptr) unsat_core_store_->push_backtrack_point();
    return;
  }
  // Saves the current length, to which the matching pop cuts the list back.
  searched_marks_.push_back(searched_formulas_.size());
  rewrite_stack_->push_backtrack_point();
  if (toplevel_propagator_ != nullptr) toplevel_propagator_->push_backtrack_point();
  if (free_coder_ != nullptr) free_coder_->push_backtrack_point();
  polarity_checker_->push_backtrack_point();
  cnf_generator_->push_backtrack_point();
  // The engine returns the variable that guards the new level, and the classifier has to know it
  // because it is not an atom of any formula.
  const int selector = dpll_->push_backtrack_point();
  if (config_.interpolation) {
    atom_classifier_->push_backtrack_point();
    atom_classifier_->add_btpoint_atom(selector);
  }
  if (unsat_core_store_ != nullptr) unsat_core_store_->push_backtrack_point();
}

int Environment::do_push_shallow_backtrack_point() {
  // The counter isn't turned back on a pop. A popped label is fixed to true in the engine, so a
  // point that reused its name would have its formulas switched off.
  const std::string name = ".btlabel" + std::to_string(next_label_number_++);
  const Term_* label = tm_->make_constant(tm_->make_symbol(name, tm_->get_bool_type()));
  label_list_.push_back(label);
  if (toplevel_propagator_ != nullptr) toplevel_propagator_->set_protected(label);
  // Assumed by every check inside the point: never a free input.
  if (free_coder_ != nullptr) free_coder_->restore_for(label);
  int v = -1;
  dpll_->make_proxy(label, &v);
  return v;
}

int Environment::do_pop_shallow_backtrack_point() {
  const Term_* label = label_list_.back();
  label_list_.pop_back();
  // Asserts the label itself as a unit clause, which satisfies the clauses guarded by it for good.
  // It goes to the plain sink, past the classifier and the core store, since it belongs to no
  // assertion.
  clause_sink_->begin_clause(true);
  clause_sink_->add_literal(label, false);
  clause_sink_->end_clause();
  // With two points open and unsat found at depth 2, one label is left and 1 < 2 clears the
  // verdict. Unsat found at depth 1 stays.
  if (unsat_depth_ != -1 && static_cast<int>(label_list_.size()) < unsat_depth_) {
    unsat_depth_ = -1;
    unsat_group_ = -1;
  }
  return dpll_->term_var(label);
}

// Undoes the topmost point that has reached the engine. The caller has already removed the pending
// entries, so asserted_count_ equals the stack's length and both shrink together.
void Environment::do_pop_backtrack_point() {
  logger_("") << loglevel(1) << "pop" << endlog;
  if (assertion_stack_.empty()) throw error("no backtrack points to pop");
  reset_model();
  const bool shallow = config_.shallow_incrementality;
  if (config_.interpolation && !shallow) atom_classifier_->pop_backtrack_point();
  for (bool mark = false; !mark && !assertion_stack_.empty();) {
    mark = assertion_stack_.back() == nullptr;
    assertion_stack_.pop_back();
    --asserted_count_;
    if (config_.interpolation) group_list_.pop_back();
  }
  if (shallow) {
    do_pop_shallow_backtrack_point();
    // The engine keeps the popped clauses, off behind the point's label;
    // the core store drops their assertions.
    if (unsat_core_store_ != nullptr) unsat_core_store_->pop_backtrack_point();
  } else {
    dpll_->pop_backtrack_point();
    // Checked after the engine has popped, so base_level is the new depth. Unsat found at depth 0
    // is never cleared here.
    if (unsat_depth_ != -1 && dpll_->base_level() < unsat_depth_) {
      unsat_depth_ = -1;
      unsat_group_ = -1;
    }
  }
  if (constraint_encoder_ != nullptr) constraint_encoder_->reset(rewrite_stack_);
  // The definitions made inside the popped point are gone; where the engine
  // keeps an atom's variable, the next user defines the atom again (an atom
  // whose variable went with the point gets a new one, defined then).
  while (!defined_atoms_.empty() && defined_atoms_.back().second > current_depth()) {
    const Term_* atom = defined_atoms_.back().first;
    if (dpll_->term_var(atom) >= 0) undefined_atoms_.insert(atom);
    defined_atoms_.pop_back();
  }
  // A shallow push opened no point in the passes below, so there is none to close.
  if (shallow) return;
  if (!searched_marks_.empty()) {
    searched_formulas_.resize(searched_marks_.back());
    searched_marks_.pop_back();
  }
  rewrite_stack_->pop_backtrack_point();
  cnf_generator_->pop_backtrack_point();
  if (toplevel_propagator_ != nullptr) toplevel_propagator_->pop_backtrack_point();
  if (free_coder_ != nullptr) free_coder_->pop_backtrack_point();
  polarity_checker_->pop_backtrack_point();
  if (unsat_core_store_ != nullptr) unsat_core_store_->pop_backtrack_point();
}

void Environment::reset_assertions() {
  if (api_tracer_ != nullptr) api_tracer_->trace_reset_assertions();
  do_reset();
  // A reset starts the interpolation groups afresh.
  itp_groups_ = 0;
  itp_group_ = -1;
  if (external_engine_ != nullptr) external_engine_->reset();
  init();
}

void Environment::reset_after_interrupted() {
  interrupted_ = false;
  out_of_step_ = false;
  // The stack and its groups are moved aside because do_reset clears them. Put back after init,
  // with the asserted count at zero, they are replayed by the next check; the labels are dropped
  // because the replay makes new ones.
  AssertionStack stack = std::move(assertion_stack_);
  std::vector<std::int32_t> groups = std::move(group_list_);
  group_list_.clear();
  label_list_.clear();
  // Must come before do_reset, which destroys the classifier holding the groups.
  save_groups();
  // No reset reaches the trace: the assertions stay.
  do_reset();
  if (external_engine_ != nullptr) external_engine_->reset();
  init();
  assertion_stack_ = std::move(stack);
  group_list_ = std::move(groups);
  restore_groups();
}

// The caller's interpolation groups and the current one outlive a rebuild:
// later assertions and interpolants name them.
void Environment::save_groups() {
  saved_groups_ = atom_classifier_ != nullptr
                      ? std::pair(atom_classifier_->num_groups(), atom_classifier_->current_group)
                      : std::pair<std::size_t, int>(0, -1);
}

void Environment::restore_groups() {
  if (atom_classifier_ == nullptr) return;
  // init has already created some groups, so only those still missing are added.
  while (atom_classifier_->num_groups() < saved_groups_.first)
    atom_classifier_->new_group_index();
  atom_classifier_->current_group = saved_groups_.second;
}

// Frees the solver graph but keeps the assertions and the group numbering. Until resume_solver the
// component pointers are null, so no check or engine-level pop may run in between.
void Environment::suspend_solver() {
  AssertionStack stack = std::move(assertion_stack_);
  std::vector<std::int32_t> groups = std::move(group_list_);
  save_groups();
  do_reset();
  if (external_engine_ != nullptr) external_engine_->reset();
  assertion_stack_ = std::move(stack);
  group_list_ = std::move(groups);
}

void Environment::resume_solver() {
  // The fresh engine holds nothing yet; the kept assertions count as pending and go in at the next
  // check.
  init();
  restore_groups();
}

} // namespace qrx
