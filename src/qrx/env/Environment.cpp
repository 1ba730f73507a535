// The solver environment: construction, the solver graph, declarations,
// the assertion pipeline, checks, backtrack points and models.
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
  TheoryValues(TheoryManager* const* manager, const Configuration::Theory* config)
      : manager_(manager), config_(config) {}
  const Term_* get_model_value(const Term_* t) override {
    TheoryManager* m = *manager_;
    return m == nullptr ? t : m->get_model_value(t);
  }
  const Configuration::Theory* get_config() const override { return config_; }
  int get_atom_value(const Term_* atom) override {
    TheoryManager* m = *manager_;
    NaSolverInterface* na = m == nullptr ? nullptr : m->na_solver();
    return na == nullptr ? -1 : na->get_atom_value(atom);
  }

private:
  TheoryManager* const* manager_; // the environment's current manager
  const Configuration::Theory* config_;
};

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
  if (classifier != nullptr) classifier_sink_ = new itp::AtomClassifierSink(tm, classifier, sink);
}

Environment::ClassifierSink::~ClassifierSink() {
  delete classifier_sink_;
}

void Environment::ClassifierSink::begin_clause(bool flag) {
  if (classifier_sink_ != nullptr)
    classifier_sink_->begin_clause(flag);
  else
    sink_->begin_clause(flag);
}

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

template class TseitinCNFGenerator<Environment::ClassifierSink>;

// ---------------------------------------------------------------------------
// Construction and destruction

Environment::Environment(const Configuration* config, bool enable_tracing) {
  TermManager* terms = new TermManager();
  owns_tm_ = true;
  try {
    construct(config, terms);
  } catch (...) {
    destroy(constraint_encoder_);
    destroy_components();
    delete terms;
    delete simplifier_;
    throw;
  }
  setup_tracing(enable_tracing);
}

Environment::Environment(const Configuration* config, TermManager* terms, bool enable_tracing) {
  try {
    construct(config, terms);
  } catch (...) {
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
  services_.make_subenvironment = make_na_subenvironment;
  services_.lia_solvers = lia_solvers_.get();
  services_.query_printer = print_interpolation_query;
  config->copy_to(&config_);
  logger_.out = &log_stream_;
  if (owns_tm_) {
    simplifier_ = new StdTermSimplifier(*tm_);
    tm_->set_simplifier(simplifier_);
    tm_->set_simplification(true);
    simplifier_->set_logger(&logger_);
    tm_->set_bool_args_restriction(!config_.allow_bool_function_args);
    if (!config_.term_simplifications) tm_->set_simplification(false);
  }
  logger_.verbosity = static_cast<int>(config_.verbosity);
  if (config_.log_sections.empty()) {
    logger_.enable_all_sections(true);
  } else {
    for (const std::string& s : config_.log_sections)
      logger_.enable_section(s.c_str());
  }
  theory_values_ = std::make_unique<TheoryValues>(&theory_manager_, &config_.theory);
  Environment::init();
}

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
  if (config_.api_call_trace == 1 || config_.api_call_trace == 3)
    install_api_tracer(new SmtLib2ApiTracer(&config_, tm_, out, config_.api_call_trace == 1, dump),
                       out);
  else if (config_.api_call_trace == 2)
    install_api_tracer(new CApiTracer(&config_, tm_, out, dump), out);
  else
    install_api_tracer(nullptr, out);
}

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
  destroy(api_tracer_);
  if (trace_stream_ != nullptr && trace_stream_ != &std::cout && trace_stream_ != out)
    delete trace_stream_;
  api_tracer_ = tracer;
  trace_stream_ = out;
}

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
  c.ite_simplification = (config_.preprocessor.simplification & 1) != 0;
  c.ite_minimization = config_.preprocessor.ite_minimization;
  c.ite_minimization_call_limit = config_.preprocessor.ite_minimization_call_limit;
  c.bv_div_by_zero_uf = config_.theory.bv.div_by_zero_mode == 1;
  c.fp_minmax_zero_uf = config_.theory.fp.minmax_zero_mode == 4;
  c.times_zero_line = false;
  c.div_by_zero_uf = config_.theory.na.div_by_zero_mode == 1;
  c.bool_function_args = config_.allow_bool_function_args;
  c.fp_to_bv_overflow_uf = config_.theory.fp.to_bv_overflow_mode == 1;
  constraint_encoder_ = new ConstraintEncoder(*tm_, c, rewrite_stack_);
}

void Environment::init() {
  unsat_depth_ = -1;
  unsat_group_ = -1;
  last_result_ = -1;
  interrupted_ = false;
  out_of_step_ = false;
  asserted_count_ = 0;
  interpolation_proof_ = nullptr;
  if (lemma_itp_cache_ != nullptr) lemma_itp_cache_->clear();
  model_store_ = nullptr;
  atom_index_ = ModelStore::AtomIndex();

  if (external_engine_ != nullptr) {
    auto* hook = new ExternalDpllEngineHook(&config_.dpll, tm_);
    dpll_ = hook;
    hook->set_dpll_engine_interface(external_engine_);
  } else {
    dpll_ = new DpllSolver(&config_.dpll, tm_);
  }
  theory_manager_ = new TheoryManager(&config_.theory, tm_, dpll_, &services_);
  dpll_->set_theory_manager(theory_manager_);
  if (config_.verbosity > 2)
    dpll_->set_logger(&logger_, "DPLL", "");
  else
    dpll_->set_logger(&logger_, "", "");
  theory_manager_->set_logger(&logger_);

  rewrite_stack_ = new RewriteStack();
  if (config_.preprocessor.toplevel_propagation) {
    toplevel_propagator_ = new ToplevelPropagator(*tm_, rewrite_stack_, config_.model_generation,
                                                  true, config_.theory.na.div_by_zero_mode == 1);
    toplevel_propagator_->set_logger(&logger_);
  }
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
    while (atom_classifier_->num_groups() < static_cast<std::size_t>(itp_groups_))
      atom_classifier_->new_group_index();
    atom_classifier_->current_group = itp_group_;
    theory_manager_->set_classifier(atom_classifier_);
    constraint_encoder_->set_classifier(atom_classifier_);
  }
  replace_clause_sink(
      new DpllClauseSink(tm_, dpll_, polarity_checker_, config_.unsat_core_generation == 2));
  if (config_.preprocessor.partial_nnf_conversion) nnf_generator_ = new NNFGenerator(*tm_);
  next_label_number_ = 1;
  set_termination_test(termination_test_);
}

void Environment::replace_clause_sink(DpllClauseSink* sink) {
  destroy(cnf_generator_);
  destroy(classifier_sink_);
  destroy(clause_sink_);
  clause_sink_ = sink;
  const int mode = config_.preprocessor.full_cnf_conversion ? 1 : 0;
  if (config_.interpolation || config_.unsat_core_generation != 0) {
    classifier_sink_ = new ClassifierSink(tm_, atom_classifier_, unsat_core_store_, clause_sink_);
    cnf_generator_ = new TseitinCNFGenerator<ClassifierSink>(tm_, classifier_sink_, mode);
  } else {
    cnf_generator_ = new TseitinCNFGenerator<DpllClauseSink>(tm_, clause_sink_, mode);
  }
  cnf_generator_->set_termination_test(termination_test_);
}

void Environment::do_reset() {
  if (constraint_encoder_ != nullptr) constraint_encoder_->reset(rewrite_stack_);
  destroy_components();
  assertion_stack_.clear();
  searched_formulas_.clear();
  searched_marks_.clear();
  group_list_.clear();
  label_list_.clear();
  defined_atoms_.clear();
  undefined_atoms_.clear();
  assumed_formulas_.clear();
}

bool Environment::claim_atom_definition(const Term_* atom, int* v) {
  if (*v < 0) *v = dpll_->term_var(atom);
  const bool define = *v < 0 ? dpll_->make_proxy(atom, v)
                             : !undefined_atoms_.empty() && undefined_atoms_.erase(atom) > 0;
  if (define && current_depth() > 0) defined_atoms_.emplace_back(atom, current_depth());
  return define;
}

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
  if (!assertion_stack_.empty())
    throw error("can't set external solver, assertion stack is not empty");
  external_engine_ = engine;
  do_reset();
  init();
}

// ---------------------------------------------------------------------------
// Declarations and substitution

const Type* Environment::get_simple_type(const std::string& name) {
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
    if (itp_group_ < 0) throw error("Interpolation enabled, but no interpolation group set");
    group_list_.push_back(itp_group_);
  }
  assertion_stack_.push_back(formula);
  if (api_tracer_ != nullptr) api_tracer_->trace_assert_formula(formula);
}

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
    if (collected != nullptr) {
      const Term_* g = collected;
      collected = nullptr;
      do_assert_formula(g);
    }
    do_push_backtrack_point();
  }
  if (collected != nullptr) do_assert_formula(collected);
}

int Environment::current_depth() const {
  if (config_.shallow_incrementality) return static_cast<int>(label_list_.size());
  return dpll_->base_level();
}

void Environment::do_assert_formula(const Term_* f) {
  if (constraint_encoder_ == nullptr) {
    make_constraint_encoder();
    constraint_encoder_->set_termination_test(termination_test_);
    if (config_.interpolation) constraint_encoder_->set_classifier(atom_classifier_);
  }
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
  if (unsat_depth_ != -1) return;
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
    if (free_coder != nullptr)
      for (const Term_* c : toplevel_propagator_->call_constants())
        free_coder->note_occurrence(c);
  }
  if (free_coder != nullptr) {
    logger_("") << loglevel(2) << " propagating free inputs..." << flushlog;
    const Term_* g = (*free_coder)(f);
    logger_("") << loglevel(2) << "done" << endlog;
    const Term_* restore = nullptr;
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
  polarity_checker_->add_formula(f);
  logger_("") << loglevel(2) << "done" << endlog;
  if (f == tm_->get_false_term()) {
    reset_model();
    unsat_depth_ = current_depth();
    if (unsat_core_store_ != nullptr) unsat_core_store_->set_trivial_unsat_core();
    if (config_.interpolation) unsat_group_ = atom_classifier_->current_group;
    return;
  }
  if (f == tm_->get_true_term()) return;
  reset_model();
  searched_formulas_.push_back(f);
  logger_("") << loglevel(2) << " converting to cnf..." << flushlog;
  cnf_generator_->convert(f);
  logger_("") << loglevel(2) << "done" << endlog;
}

// ---------------------------------------------------------------------------
// Checks

int Environment::check() {
  search_started_ = false;
  try {
    return do_check();
  } catch (...) {
    end_failed_check();
    throw;
  }
}

void Environment::end_failed_check() {
  try {
    throw;
  } catch (const TerminationTest::terminated&) {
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

int Environment::do_check() {
  const bool typecheck = tm_->get_typecheck();
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (api_tracer_ != nullptr) api_tracer_->trace_check();
  if (!config_.solver_enabled) return -1;
  if (!begin_search()) return 0;
  logger_("") << loglevel(1) << "searching..." << endlog;
  std::vector<dpll::Lit> assumptions;
  search_assumptions(assumptions);
  NaSolverInterface* na = theory_manager_->na_solver();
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
    if (!na->whole_model_taken() && na->nta_solver().needed()) break;
    if (whole_model_holds({}, config_.model_generation)) break;
    if (!na->whole_model_taken())
      throw NaSolverInterface::error(
          "unknown (the model of the non-linear check does not satisfy the assertions)");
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
  if (sat && !checked && (config_.model_generation || config_.bool_model_generation))
    new_model_store(config_.model_generation);
  return last_result_;
}

void Environment::confirm_nonlinear_model(const std::vector<TheoryLit>& assumptions,
                                          bool model_built) {
  NaSolverInterface* na = theory_manager_->na_solver();
  // Transcendental values are approximations that no exact evaluation
  // confirms.
  if (na == nullptr || na->nta_solver().needed()) return;
  // A model of the non-linear solver's own check stands for the search's
  // answer; the linear model the solver confirmed is rebuilt for the
  // caller, and the rebuilding may move the values of its products' factors.
  const bool own = na->sat_check_model_taken();
  if (!own && !(model_built && (!na->products().empty() || !na->divisions().empty()))) return;
  if (!whole_model_holds(assumptions, model_built))
    throw NaSolverInterface::error(
        "unknown (the model of the non-linear check does not satisfy the assertions)");
}

bool Environment::whole_model_holds(const std::vector<TheoryLit>& assumptions, bool keep) {
  new_model_store(true);
  bool holds = false;
  ScopeExit drop([&] {
    if (!(keep && holds)) reset_model();
  });
  for (const Term_* f : assertion_stack_)
    if (f != nullptr) model_store_->add_formula(f);
  for (const TheoryLit& a : assumptions)
    model_store_->add_formula(a.negated() ? tm_->make_not(a.atom()) : a.atom());
  // Each formula is evaluated from the values of its leaves: an atom's
  // truth value in the model could contradict its arguments' values. A
  // contradiction the model meets while it is built is a failure too.
  try {
    model_store_->compute();
    holds = model_store_->debug_check();
  } catch (const ModelStore::error&) {
    holds = false;
  }
  return holds;
}

bool Environment::begin_search() {
  constant_core_ = TheoryLit();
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
  PolarityChecker::Assumed assumed(polarity_checker_);
  for (dpll::Lit l : assumptions)
    if (const Term_* t = dpll_->var_term(dpll::var(l)); t != nullptr && t->get_arity() > 0)
      assumed.add(t, dpll::sign(l));
  return dpll_->solve(assumptions);
}

void Environment::search_assumptions(std::vector<dpll::Lit>& out) const {
  if (config_.shallow_incrementality)
    for (const Term_* label : label_list_)
      out.push_back(dpll::mk_lit(dpll_->term_var(label), true));
  if (unsat_core_store_ != nullptr) unsat_core_store_->get_assumptions(out);
}

void Environment::end_search(bool sat) {
  if (!sat) unsat_depth_ = current_depth();
  last_result_ = sat ? 1 : 0;
}

void Environment::add_preferred_for_branching(const Term_* t, lbool phase) {
  if (!tm_->is_constant(t->get_symbol()) ||
      t->get_symbol()->get_output_type() != tm_->get_bool_type())
    throw error("only Boolean constants can be set as preferred for branching");
  int v = dpll_->term_var(t);
  if (v < 0 && toplevel_propagator_ != nullptr) {
    if (const Term_* s = toplevel_propagator_->get_substitution(t)) {
      const Term_* eq = tm_->make_iff(t, s);
      if (eq != tm_->get_true_term()) {
        std::vector<const Term_*> side;
        const Term_* g = constraint_encoder_->encode(eq, &side);
        for (const Term_* c : side)
          g = tm_->make_and(g, c);
        cnf_generator_->convert(g);
        v = dpll_->term_var(t);
      }
    }
  }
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
  searched_marks_.push_back(searched_formulas_.size());
  rewrite_stack_->push_backtrack_point();
  if (toplevel_propagator_ != nullptr) toplevel_propagator_->push_backtrack_point();
  if (free_coder_ != nullptr) free_coder_->push_backtrack_point();
  polarity_checker_->push_backtrack_point();
  cnf_generator_->push_backtrack_point();
  const int selector = dpll_->push_backtrack_point();
  if (config_.interpolation) {
    atom_classifier_->push_backtrack_point();
    atom_classifier_->add_btpoint_atom(selector);
  }
  if (unsat_core_store_ != nullptr) unsat_core_store_->push_backtrack_point();
}

int Environment::do_push_shallow_backtrack_point() {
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
  clause_sink_->begin_clause(true);
  clause_sink_->add_literal(label, false);
  clause_sink_->end_clause();
  if (unsat_depth_ != -1 && static_cast<int>(label_list_.size()) < unsat_depth_) {
    unsat_depth_ = -1;
    unsat_group_ = -1;
  }
  return dpll_->term_var(label);
}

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
  AssertionStack stack = std::move(assertion_stack_);
  std::vector<std::int32_t> groups = std::move(group_list_);
  group_list_.clear();
  label_list_.clear();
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
  while (atom_classifier_->num_groups() < saved_groups_.first)
    atom_classifier_->new_group_index();
  atom_classifier_->current_group = saved_groups_.second;
}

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
  init();
  restore_groups();
}

// ---------------------------------------------------------------------------
// All-SAT and diversification

int Environment::allsat(const AllSatModelFoundHook& hook,
                        const std::vector<const Term_*>& important, lbool phase) {
  const bool typecheck = tm_->get_typecheck();
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (api_tracer_ != nullptr) api_tracer_->trace_check_allsat(important);
  if (!config_.solver_enabled) return -1;
  if (config_.proof_generation) throw error("allsat is not compatible with proof generation");
  if (interrupted_) reset_after_interrupted();
  do_assert_stack();
  reset_model();
  std::vector<int> vars;
  std::vector<const Term_*> side;
  for (const Term_* t : important) {
    while (tm_->get_tag(t->get_symbol()) == SymbolTag::NOT)
      t = t->get_child(0);
    if (toplevel_propagator_ != nullptr &&
        !(tm_->is_constant(t->get_symbol()) && TermManager::type_of(t) == tm_->get_bool_type()))
      throw error("allsat important symbols might only be Boolean constants when using "
                  "preprocessor.toplevel_propagation");
    int v = dpll_->term_var(t);
    // An atom whose definition a pop removed is defined again.
    if (v >= 0 && undefined_atoms_.erase(t) > 0) v = -1;
    const bool defining = v < 0;
    const Term_* s = v < 0 && toplevel_propagator_ != nullptr
                         ? toplevel_propagator_->get_substitution(t)
                         : nullptr;
    if (v < 0 && s != nullptr && tm_->make_iff(t, s) != tm_->get_true_term()) {
      cnf_generator_->convert(constraint_encoder_->encode(tm_->make_iff(t, s), &side));
      v = dpll_->term_var(t);
    } else if (v < 0) {
      const Term_* e = constraint_encoder_->encode(t, &side);
      const Term_* link = tm_->make_iff(t, e);
      if (link != tm_->get_true_term()) {
        cnf_generator_->convert(link);
        v = dpll_->term_var(t);
      }
    }
    if (v < 0) {
      QRX_LOG(logger_, "ENV", 1) << "WARNING: unknown allsat important symbol: "
                                 << t->to_shallow_str() << ", assuming it is unconstrained"
                                 << endlog;
      dpll_->make_proxy(t, &v);
    }
    if (defining && current_depth() > 0) defined_atoms_.emplace_back(t, current_depth());
    vars.push_back(v);
  }
  const Term_* sides = tm_->get_true_term();
  for (const Term_* c : side)
    sides = tm_->make_and(sides, c);
  if (sides != tm_->get_true_term()) cnf_generator_->convert(sides);
  if (important.empty()) {
    for (int v = 0; v < dpll_->next_var(); ++v) {
      const Term_* t = dpll_->var_term(v);
      if (t != nullptr && TermManager::type_of(t) == tm_->get_bool_type() &&
          !tm_->is_bool_connective(t->get_symbol()))
        vars.push_back(v);
    }
  }
  forget_last_check();
  if (unsat_depth_ != -1) {
    last_result_ = 0;
    return 0;
  }
  // Each model reports the important atoms with the values it gives them:
  // the filters that leave out of the theories a value the formula never
  // needs (an equality it has only positively, made false) count both.
  PolarityChecker::Assumed reported(polarity_checker_);
  for (int v : vars)
    if (const Term_* t = dpll_->var_term(v); t != nullptr && t->get_arity() > 0) {
      reported.add(t, false);
      reported.add(t, true);
    }
  const int r = dpll_->allsat(&hook, vars, phase);
  if (r == -2) {
    last_result_ = 1;
    return -2;
  }
  unsat_depth_ = current_depth();
  last_result_ = 0;
  return r;
}

int Environment::diversify(const ModelFoundHook& hook,
                           const std::vector<const Term_*>& diversifiers) {
  const bool typecheck = tm_->get_typecheck();
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (config_.proof_generation)
    throw error("diversification is not compatible with proof generation");
  if (!config_.model_generation)
    throw error("model generation must be enabled for diversification");
  if (interrupted_) reset_after_interrupted();
  if (unsat_core_store_ != nullptr) unsat_core_store_->begin_check();
  int count = 0;
  while (true) {
    do_assert_stack();
    reset_model();
    if (unsat_depth_ != -1) break;
    if (!dpll_->solve()) {
      unsat_depth_ = current_depth();
      break;
    }
    new_model_store(true);
    for (const Term_* f : assertion_stack_)
      if (f != nullptr) model_store_->add_formula(f);
    compute_model();
    ++count;
    if (!hook(model_store_->begin(), model_store_->end())) return count;
    const Term_* block = tm_->get_false_term();
    for (const Term_* d : diversifiers) {
      const Term_* v = model_store_->get_value(d);
      if (TermManager::type_of(d) == tm_->get_bool_type()) {
        block = tm_->make_or(block, v == tm_->get_true_term() ? tm_->make_not(d) : d);
      } else {
        if (!tm_->is_number(v->get_symbol()))
          throw Exception("bad model value for diversifier: ") << v->to_shallow_str();
        block = tm_->make_or(block, tm_->make_not(tm_->make_equal(v, d)));
      }
    }
    assert_formula(block);
    last_result_ = 1;
  }
  last_result_ = 0;
  return count;
}

// ---------------------------------------------------------------------------
// Assumptions, unsat cores and theory lemmas

int Environment::check_with_assumptions(const std::vector<TheoryLit>& assumptions) {
  return check_with_assumptions(assumptions, {});
}

int Environment::check_with_assumptions(const std::vector<TheoryLit>& assumptions,
                                        const std::vector<dpll::Lit>& known) {
  const bool typecheck = tm_->get_typecheck();
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (api_tracer_ != nullptr) api_tracer_->trace_check_with_assumptions(assumptions);
  if (!config_.solver_enabled) return -1;
  // A constant assumption (an atom the makers folded) is trivially true, or
  // false and then the core on its own; the other ones must be literals.
  // All are checked before anything changes.
  constant_core_ = TheoryLit();
  for (std::size_t i = 0; i < assumptions.size(); ++i) {
    if (i < known.size() && known[i] != dpll::lit_Undef) continue;
    const Term_* t = assumptions[i].atom();
    if (t == tm_->get_true_term() || t == tm_->get_false_term()) {
      if ((t == tm_->get_true_term()) == assumptions[i].negated() && constant_core_.is_null())
        constant_core_ = assumptions[i];
    } else if (TermManager::type_of(t) != tm_->get_bool_type()) {
      throw error("assumptions can only be Boolean terms");
    }
  }
  search_started_ = false;
  try {
    if (interrupted_) reset_after_interrupted();
    PolarityChecker::Assumed assumed(polarity_checker_);
    if (NaSolverInterface* na = theory_manager_->na_solver()) na->begin_query();
    begin_la_search();
    do_assert_stack();
    std::vector<dpll::Lit>& lits = query_lits_;
    lits.clear();
    given_lits_.clear();
    std::vector<const Term_*> side;
    for (std::size_t i = 0; i < assumptions.size(); ++i) {
      const TheoryLit& a = assumptions[i];
      // An assumption occurs in the query like a unit clause: the filters
      // that leave a literal the formula never needs out of the theories
      // (an equality seen only positively, assumed false) count it for
      // this check.
      if (a.atom()->get_arity() > 0) assumed.add(a.atom(), a.negated());
      if (i < known.size() && known[i] != dpll::lit_Undef) {
        lits.push_back(known[i]);
        given_lits_.emplace_back(known[i], a);
        dpll_->set_frozen(dpll::var(known[i]), true);
        dpll_->set_problem_var(dpll::var(known[i]), true);
        dpll_->input_proxy(dpll::var(known[i]));
        continue;
      }
      const Term_* t = a.atom();
      if (t == tm_->get_true_term() || t == tm_->get_false_term()) continue;
      // The assumption constrains its constants: the definitions that
      // free-input propagation took away from them come back, and later
      // assertions never replace them as free inputs.
      if (free_coder_ != nullptr)
        if (const Term_* back = free_coder_->restore_for(t); back != tm_->get_true_term())
          side.push_back(constraint_encoder_->encode(back, &side));
      const Term_* atom = tm_->is_bool_connective(t->get_symbol()) ? assumed_formula_literal(t) : t;
      int v =
          toplevel_propagator_ != nullptr ? assumption_restore_substituted(t) : dpll_->term_var(t);
      if (atom != t) v = dpll_->term_var(atom);
      if (claim_atom_definition(atom, &v)) {
        const Term_* e = constraint_encoder_->encode(t, &side);
        if (e != atom) {
          side.push_back(tm_->make_iff(atom, e));
          // The assumed atom keeps the applications its encoding replaced
          // by abstraction constants: each equals its constant, or the
          // theories value it apart from its side constraints.
          for (const auto& [u, k] : constraint_encoder_->last_abstractions())
            side.push_back(tm_->make_equal(u, k));
        }
      }
      lits.push_back(dpll::mk_lit(v, a.negated()));
      given_lits_.emplace_back(lits.back(), a);
      // An atom of the search that no group holds takes the groups whose
      // symbols cover it, as the atoms the theories create do: the clauses
      // learnt under the assumption outlive the check, and their resolutions
      // must colour it as the theory interpolants do.
      if (config_.interpolation && !atom_classifier_->has_atom(v))
        for (int g : atom_classifier_->get_compatible_groups(atom, false))
          atom_classifier_->add_atom(v, g);
      dpll_->set_frozen(v, true);
      dpll_->set_problem_var(v, true);
      dpll_->input_proxy(v);
    }
    reset_model();
    if (!side.empty()) {
      // The definitions go in the current interpolation group, as the
      // formulas asserted there do.
      if (config_.interpolation && itp_group_ < 0)
        throw error("Interpolation enabled, but no interpolation group set: the definitions "
                    "that these assumptions need go in the current group");
      const Term_* all = side[0];
      for (std::size_t i = 1; i < side.size(); ++i)
        all = tm_->make_and(all, side[i]);
      // The definitions go to the engine as they are: a rewriting pass
      // would rewrite the defined atoms and terms inside them and leave
      // the variables of the assumed atoms unconstrained. Propagation turns
      // the definition of x3 = t into one of x2 = t after x3 := x2 (the
      // substituted subterms are linked to their values above); the normal
      // form gives an if-then-else term of an assumed atom a definition of
      // its rewritten twin only. They hold in every context, as the side
      // constraints of an assertion do, and stay unguarded by the label of
      // a shallow backtrack point: its pop would leave the assumed atoms'
      // variables and the encoded terms under them (an if-then-else, a
      // division) to the search and the theories, and the model would
      // read their values as those of the terms.
      polarity_checker_->add_formula(all);
      cnf_generator_->convert(all);
    }
    forget_last_check();
    const bool theory_model = config_.model_generation && theory_model_wanted_;
    dpll_->set_theory_model_wanted(theory_model);
    ScopeExit model_wanted([&] { dpll_->set_theory_model_wanted(true); });
    // The labels of the open backtrack points (shallow backtracking) too,
    // else what was asserted inside them is off for this check.
    const std::size_t given = lits.size();
    search_assumptions(lits);
    if (unsat_depth_ != -1 || !constant_core_.is_null()) {
      // Unsatisfiable assertions keep the final conflict of the search that
      // refuted them: the unsat core is read from it again after a pop that
      // leaves them unsatisfiable (any part of the assumptions is then a
      // core of its own).
      if (unsat_depth_ == -1) dpll_->clear_final_conflict();
      last_result_ = 0;
      return 0;
    }
    search_started_ = true;
    if (!dpll_->solve(lits)) {
      // The unsat assumptions are the caller's: the labels stay out.
      if (config_.shallow_incrementality && !label_list_.empty())
        dpll_->drop_from_final_conflict(std::vector<dpll::Lit>(
            lits.begin() + static_cast<std::ptrdiff_t>(given),
            lits.begin() + static_cast<std::ptrdiff_t>(given + label_list_.size())));
      last_result_ = 0;
      return 0;
    }
    confirm_nonlinear_model(assumptions, theory_model);
#ifndef NDEBUG
    // Debug builds check every model before they answer sat with it.
    if (theory_model && model_store_ == nullptr && !whole_model_holds(assumptions))
      throw error("the model found does not satisfy the assertions and assumptions");
#endif
    last_result_ = 1;
    // A model store the confirmation kept holds the assumptions already.
    if (model_store_ == nullptr &&
        (theory_model || (config_.bool_model_generation && !config_.model_generation))) {
      new_model_store(theory_model);
      for (const TheoryLit& a : assumptions)
        model_store_->add_formula(a.negated() ? tm_->make_not(a.atom()) : a.atom());
    }
    return last_result_;
  } catch (...) {
    end_failed_check();
    last_result_ = -1;
    throw;
  }
}

const Term_* Environment::assumed_formula_literal(const Term_* f) {
  const Term_*& lit = assumed_formulas_[f];
  if (lit == nullptr)
    lit = tm_->make_constant(tm_->make_symbol(
        ".assumed_formula_" + std::to_string(next_assumed_formula_++), tm_->get_bool_type()));
  return lit;
}

int Environment::assumption_restore_substituted(const Term_* t) {
  // Gives the engine the link between u and what propagation replaced it by.
  // The link names the constants of the replacement as they were before
  // free-input propagation: those that propagation took for free inputs
  // get back the definitions of their proxies, as an assumption's own do,
  // or the model would have to give a constant the link values a second,
  // free value.
  auto restore = [&](const Term_* u, const Term_* s) {
    const Term_* link = TermManager::type_of(s) == tm_->get_bool_type() ? tm_->make_iff(u, s)
                                                                        : tm_->make_equal(u, s);
    if (link == tm_->get_true_term()) return;
    cnf_generator_->convert((*constraint_encoder_)(link));
    if (free_coder_ != nullptr)
      if (const Term_* back = free_coder_->restore_for(link); back != tm_->get_true_term())
        cnf_generator_->convert((*constraint_encoder_)(back));
  };
  // The engine keeps a variable of each constant of an assumption from now
  // on: a later assertion must constrain it there, not be propagated away
  // (the next model would read the variable's stale value).
  auto keep = [&](const Term_* u) {
    if (u->get_arity() == 0 && tm_->is_constant(u->get_symbol()))
      toplevel_propagator_->set_protected(u);
  };
  if (tm_->is_constant(t->get_symbol()) && TermManager::type_of(t) == tm_->get_bool_type()) {
    if (const Term_* s = toplevel_propagator_->get_substitution(t)) restore(t, s);
    keep(t);
    return dpll_->term_var(t);
  }
  // Every subterm once, depth first, on private marks.
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    if (const Term_* s = toplevel_propagator_->get_substitution(u)) restore(u, s);
    keep(u);
    for (std::uint64_t i = u->get_arity(); i-- > 0;)
      stack.push_back(u->get_child(i));
  }
  // A new atom gets its variable from the caller, which encodes it first.
  return dpll_->term_var(t);
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_begin() {
  if (api_tracer_ != nullptr) api_tracer_->trace_get_unsat_assumptions();
  unsat_assumptions_.clear();
  if (!constant_core_.is_null()) {
    unsat_assumptions_.push_back(constant_core_);
  } else {
    // Only the caller's own (the conflict holds their negations): the
    // engine's final conflict may also hold literals it assumed itself.
    std::stable_sort(given_lits_.begin(), given_lits_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (dpll::Lit l : dpll_->final_conflict()) {
      const auto it = std::lower_bound(
          given_lits_.begin(), given_lits_.end(), l ^ 1,
          [](const std::pair<dpll::Lit, TheoryLit>& g, dpll::Lit k) { return g.first < k; });
      if (it != given_lits_.end() && it->first == (l ^ 1)) unsat_assumptions_.push_back(it->second);
    }
  }
  return unsat_assumptions_.begin();
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_end() {
  return unsat_assumptions_.end();
}

void Environment::set_external_core_extractor(BooleanUnsatCoreExtractor* extractor) {
  if (unsat_core_store_ == nullptr) throw error("unsat core generation not enabled");
  unsat_core_store_->set_external_core_extractor(extractor);
}

UnsatCoreStore::const_iterator Environment::unsat_core_begin() {
  if (unsat_core_store_ == nullptr) throw error("unsat core generation not enabled");
  if (api_tracer_ != nullptr) api_tracer_->trace_get_unsat_core();
  // Only the last check's refutation has a core.
  if (last_result_ != 0)
    throw UnsatCoreStore::error("no unsatisfiability proof, impossible to compute unsat core");
  return unsat_core_store_->begin();
}

UnsatCoreStore::const_iterator Environment::unsat_core_end() {
  if (unsat_core_store_ == nullptr) throw error("unsat core generation not enabled");
  return unsat_core_store_->end();
}

const Term_* const& Environment::theory_lemmas_iterator::operator*() {
  TermManager* tm = env->tm_;
  const dpll::Clause& c = **pos;
  const Term_* out = tm->get_false_term();
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    const Term_* t = env->dpll_->var_term(dpll::var(c[i]));
    if (t == nullptr) continue;
    out = tm->make_or(out, dpll::sign(c[i]) ? tm->make_not(t) : t);
  }
  current = out;
  return current;
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_begin() const {
  return {this, dpll_->stored_tlemmas().begin()};
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_end() const {
  return {this, dpll_->stored_tlemmas().end()};
}

// ---------------------------------------------------------------------------
// Statistics

Environment::stats Environment::get_raw_stats() const {
  stats raw;
  if (clause_sink_ != nullptr) {
    raw.cnf_variables = clause_sink_->num_vars();
    raw.cnf_literals = clause_sink_->num_literals();
    raw.cnf_clauses = clause_sink_->num_clauses();
  }
  if (dpll_ != nullptr) raw.engine = dpll_->get_stats();
  if (theory_manager_ != nullptr) raw.theories = theory_manager_->get_stats();
  return raw;
}

Environment::StatsText Environment::get_stats(const stats& raw) {
  const DpllSolver::Stats& e = raw.engine;
  StatsText out = {
      {":cnf-variables", std::to_string(raw.cnf_variables)},
      {":cnf-literals", std::to_string(raw.cnf_literals)},
      {":cnf-clauses", std::to_string(raw.cnf_clauses)},
      {":sat-checks", std::to_string(e.checks)},
      {":sat-restarts", std::to_string(e.restarts)},
      {":sat-decisions", std::to_string(e.decisions)},
      {":sat-random-decisions", std::to_string(e.random_decisions)},
      {":sat-propagations", std::to_string(e.propagations)},
      {":sat-theory-propagations", std::to_string(e.theory_propagations)},
      {":sat-watched-clauses-visited", std::to_string(e.watched_clauses_visited)},
      {":sat-binary-watched-clauses-visited", std::to_string(e.binary_watched_clauses_visited)},
      {":sat-conflicts", std::to_string(e.conflicts)},
      {":sat-theory-conflicts", std::to_string(e.theory_conflicts)},
  };
  for (const TheoryManager::StatsSection& group : raw.theories) {
    for (const auto& [name, value] : group.entries) {
      std::string key = ":" + (group.name.empty() ? std::string("theory") : group.name) + "-";
      for (char c : name)
        key += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.emplace_back(key, value);
    }
  }
  return out;
}

void Environment::print_stats(const StatsText& stats, std::ostream& out, const char* prefix) {
  for (const auto& [name, value] : stats)
    out << prefix << name << ' ' << value << '\n';
  out.flush();
}

void Environment::dump_config(std::ostream& out) const {
  ConfigurationSetter setter;
  setter.initialize_options();
  setter.dump(&config_, out, "");
}

void Environment::dump_config() const {
  dump_config(std::cout);
}

// ---------------------------------------------------------------------------
// Garbage collection

namespace {

struct NoGcHook : Environment::gc_hook {
  void operator()(std::vector<const Term_*>&, std::vector<const Symbol*>&,
                  std::vector<const Type*>&) override {}
};

} // namespace

void Environment::gc(const hsh::HashSet<const Term_*>& keep) {
  NoGcHook hook;
  gc(keep, hook);
}

void Environment::gc(const hsh::HashSet<const Term_*>& keep, gc_hook& hook) {
  logger_("ENV") << loglevel(2) << "gc" << endlog;
  AssertionStack stack = std::move(assertion_stack_);
  std::vector<std::int32_t> groups = std::move(group_list_);
  std::vector<const Term_*> labels = std::move(label_list_);
  group_list_.clear();
  label_list_.clear();
  // A failure puts the assertions back before it leaves: nothing asserted
  // is lost. The rebuilt solver takes the caller's interpolation groups and
  // current group again (itp_groups_, itp_group_).
  auto put_back = [&] {
    assertion_stack_ = std::move(stack);
    group_list_ = std::move(groups);
  };
  try {
    collect(keep, hook, stack.items(), labels);
  } catch (...) {
    // The solver graph is built again when the failure left none.
    if (dpll_ == nullptr) {
      try {
        init();
      } catch (...) {
      }
    }
    put_back();
    throw;
  }
  put_back();
}

void Environment::collect(const hsh::HashSet<const Term_*>& keep, gc_hook& hook,
                          const std::vector<const Term_*>& stack,
                          const std::vector<const Term_*>& labels) {
  do_reset();
  if (owns_tm_ && api_tracer_ == nullptr) {
    std::vector<const Term_*> terms(keep.begin(), keep.end());
    for (const Term_* f : stack)
      if (f != nullptr) terms.push_back(f);
    terms.insert(terms.end(), labels.begin(), labels.end());
    std::vector<const Symbol*> symbols;
    std::vector<const Type*> types;
    hook(terms, symbols, types);
    tm_->gc(terms, symbols, types);
    // The simplifier's caches may name freed terms: a new one takes over.
    auto* fresh = new StdTermSimplifier(*tm_);
    tm_->set_simplifier(fresh);
    fresh->set_logger(&logger_);
    delete simplifier_;
    simplifier_ = fresh;
  }
  init();
}

// ---------------------------------------------------------------------------
// Models

void Environment::new_model_store(bool with_theories) {
  ModelTheory* theory = with_theories ? theory_values_.get() : nullptr;
  model_store_ = new ModelStore(*tm_, rewrite_stack_, free_coder_, dpll_, theory, polarity_checker_,
                                normalizer_);
  model_store_->set_termination_test(termination_test_);
  model_store_->set_logger(&logger_);
  if (external_engine_ == nullptr) model_store_->set_atom_index(&atom_index_);
}

void Environment::set_model_store(ModelStore* m) {
  if (m != nullptr) m->add_ref();
  ModelStore::release(model_store_);
  model_store_ = m;
}

void Environment::reset_model() {
  ModelStore::release(model_store_);
  model_store_ = nullptr;
}

void Environment::lazy_model() {
  if (model_store_->state() != 0) return;
  if (config_.model_generation)
    for (const Term_* f : assertion_stack_)
      if (f != nullptr) model_store_->add_formula(f);
  model_store_->compute();
}

void Environment::compute_model() {
  lazy_model();
}

void Environment::require_model() {
  if (model_store_ == nullptr)
    throw error(config_.model_generation || config_.bool_model_generation
                    ? "no model: the last check did not answer sat"
                    : "model generation not enabled");
  lazy_model();
}

const Term_* Environment::get_model_value(const Term_* t) {
  if (api_tracer_ != nullptr) api_tracer_->trace_get_model_value(t);
  require_model();
  return model_store_->get_value(t);
}

ModelStore::ModelIterator Environment::model_begin() {
  if (api_tracer_ != nullptr) api_tracer_->trace_get_model();
  require_model();
  return model_store_->begin();
}

ModelStore::ModelIterator Environment::model_end() {
  require_model();
  return model_store_->end();
}

void Environment::get_asserted_formulas(std::vector<const Term_*>* out) const {
  out->clear();
  out->reserve(assertion_stack_.size() - num_backtrack_points());
  for (const Term_* f : assertion_stack_)
    if (f != nullptr) out->push_back(f);
}

} // namespace qrx
