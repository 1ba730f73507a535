// One engine run: simplification, decomposition with its bounded prefix,
// the working copy, liveness constraints, the engine, and the witnesses
// mapped back to the loaded model.
#include "tenic3/session/Session.h"

#include "libs/aiger/aiger.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/bmc/SeqSimpl.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/InvariantReducer.h"
#include "tenic3/ic3/ParamBMCIC3.h"
#include "tenic3/ic3/ParamIC3.h"
#include "tenic3/live/LiveConstraintExtractor.h"
#include "tenic3/model/TraceCheck.h"
#include "tenic3/proof/KLiveProofChecker.h"
#include "tenic3/proof/ProofChecker.h"

#include <fstream>

namespace tenic3 {

Session::Session() {
  options_.set_logger(&logger_);
}

Session::~Session() {
  // The engine refers to the models and the simplifier's: it goes first.
  reducer_.reset();
  checker_.reset();
  search_bound_cb_.reset();
  param_region_cb_.reset();
  prover_.reset();
  live_extractor_.reset();
  simplifier_.reset();
}

int Session::init(aiger* aig) {
  if (!aig || initialized_) return -1;
  if (!model_.init_from_aiger(aig)) return -1;
  maxvar_ = aig->maxvar;
  initialized_ = true;
  if (options_.verbosity > 0)
    logger_.out() << "initialized model with " << model_.statevars().size() << " latches, "
                  << model_.inputs().size() << " inputs and " << model_.properties().size()
                  << " properties" << std::endl;
  return 0;
}

void Session::set_search_bound_callback(std::unique_ptr<Prover::SearchBoundCallback> callback) {
  search_bound_cb_ = std::move(callback);
}

void Session::set_param_region_callback(std::unique_ptr<Prover::ParamRegionCallback> callback) {
  param_region_cb_ = std::move(callback);
}

// Whether -reduce-inv applies to the last prove: a safety property that holds.
bool Session::reduces() const {
  return last_is(Verdict::HOLDS) && options_.reduce_inv &&
         model_.properties()[static_cast<size_t>(prop_index_)].kind == Property::SAFETY;
}

// Fills the witness from the engine's invariant, in the terms of the working
// model; false with the message set when there is none.
bool Session::fetch_invariant() {
  witness_.clear();
  if (!prover_ || !prover_->get_final_invariant(&witness_)) {
    last_error_ = "error computing witness";
    return false;
  }
  return true;
}

// Shrinks the witness with the invariant reducer, kept in `reducer_` when
// `keep`. The invariant is inductive on the model the engine ran on, which
// after simplification is not the loaded one: the reduction runs there.
bool Session::reduce_witness(bool keep) {
  auto reducer = std::make_unique<InvariantReducer>(options_, work_model_.get());
  const bool ok = reducer->reduce(static_cast<std::uint64_t>(prop_index_), witness_);
  if (keep) reducer_ = std::move(reducer);
  return ok;
}

// Fetches the engine's counterexample, maps it back to the loaded model
// and replays it there. A trace that does not show the violation (a
// constraint that fails on the way, a property that holds) is an internal
// error, never an answer: -1 with the message set, else 1.
int Session::checked_violation() {
  trace_.clear();
  trace_loop_ = prover_->get_counterexample_trace(&trace_);
  if (trace_loop_ == -2) {
    last_error_ = "internal error: the engine gave no counterexample";
    return last_result_ = -1;
  }
  if (simplifier_) {
    // Back to the loaded model: the engine's literals are read, so its
    // model is still alive here.
    Prover::Trace full;
    int loop = trace_loop_;
    simplifier_->get_trace(static_cast<unsigned long>(prop_index_), trace_, trace_loop_, &full,
                           loop);
    trace_ = std::move(full);
    trace_loop_ = loop;
  } else {
    // The working model is a copy: its variables keep their indices.
    for (std::vector<unsigned long>& step : trace_)
      for (unsigned long& l : step)
        l = model_.aig_mgr->import(l, work_model_->aig_mgr);
  }
  const std::string fault =
      trace_fault(model_, static_cast<std::size_t>(prop_index_), trace_, trace_loop_);
  if (!fault.empty()) {
    trace_.clear();
    last_error_ = "internal error: the counterexample does not replay: " + fault;
    return last_result_ = -1;
  }
  return last_result_ = static_cast<int>(Verdict::VIOLATED);
}

int Session::prove(unsigned index) {
  // A caller may have assigned another option set: the engines still print here.
  options_.set_logger(&logger_);
  prover_.reset();
  live_extractor_.reset();
  simplifier_.reset();
  work_model_.reset();
  last_result_ = -1;
  prop_index_ = static_cast<int>(index);
  witness_.clear();
  cex_loop_ = -2;
  trace_.clear();
  trace_loop_ = -2;
  witness_ready_ = false;
  simplifying_ = false;

  const Property& prop = model_.properties()[index];
  const Options& o = options_;
  const bool simplify = o.simpl != 0 || o.simpl_td > 0 || o.simpl_td_min > 0;
  // With -full-cex alone the simplifier only completes counterexample
  // traces later.
  if (simplify || o.full_cex) simplifier_ = std::make_unique<SeqSimpl>(o, &model_);
  simplifying_ = simplify;
  Model* m = &model_;
  if (simplify) {
    m = &simplifier_->simplify();
    const int depth = simplifier_->get_td_depth();
    if (depth > 0) {
      // The steps the decomposition drops are checked first by BMC.
      if (o.simpl_td_bmc_prefix && prop.kind != Property::LIVENESS) {
        Options bounded = o;
        bounded.bmc_mindepth = 0;
        bounded.maxdepth = depth;
        prover_.reset(Prover::get("bmc", bounded, m, index));
        if (prover_->prove() == Verdict::VIOLATED) {
          work_model_ = std::make_unique<Model>(nullptr);
          m->copy_to(*work_model_);
          return checked_violation();
        }
        prover_.reset();
      }
      m = &simplifier_->td();
    }
  }

  work_model_ = std::make_unique<Model>(nullptr);
  m->copy_to(*work_model_);

  if (prop.kind == Property::LIVENESS && o.simpl_live_extract > 0) {
    live_extractor_ = std::make_unique<LiveConstraintExtractor>(o, work_model_.get());
    (*live_extractor_)(index);
  }

  prover_.reset(Prover::get(o.algorithm, o, work_model_.get(), index));
  if (!prover_) {
    last_error_ = "no prover available";
    return -1;
  }
  if (search_bound_cb_) prover_->set_search_bound_callback(search_bound_cb_.get());
  if (param_region_cb_) prover_->set_param_region_callback(param_region_cb_.get());
  // The clauses are kept in the loaded model's terms; the engine reads the
  // working model's. A clause over a variable that simplification removed
  // (a constant or merged latch) is left out: fewer known clauses are still
  // true of the working model.
  Prover::Clauses initial;
  for (const std::vector<unsigned long>& clause : initial_clauses_) {
    std::vector<unsigned long> imported;
    for (unsigned long l : clause) {
      const unsigned long w = work_model_->aig_mgr->import(l, model_.aig_mgr);
      const unsigned long v = AigManager::aig_positive(w);
      if (!work_model_->is_statevar(v) && !work_model_->is_inputvar(v)) break;
      imported.push_back(w);
    }
    if (imported.size() == clause.size()) initial.push_back(std::move(imported));
  }
  prover_->set_initial_clauses(initial);
  const Verdict r = prover_->prove();
  if (r == Verdict::VIOLATED) return checked_violation();
  last_result_ = static_cast<int>(r);
  return last_result_;
}

const Prover::Clauses* Session::witness() {
  if (witness_ready_) {
    last_error_ = "error computing witness";
    return nullptr;
  }
  witness_.clear();
  if (last_is(Verdict::HOLDS) || last_is(Verdict::UNDECIDED)) {
    if (!fetch_invariant()) return nullptr;
    if (reduces() && !reduce_witness(true)) {
      last_error_ = "error computing witness";
      return nullptr;
    }
  } else if (last_is(Verdict::VIOLATED)) {
    witness_ = trace_;
    cex_loop_ = trace_loop_;
  } else {
    last_error_ = "error computing witness";
    return nullptr;
  }
  witness_ready_ = true;
  return &witness_;
}

// The clauses of the working model in the loaded model's terms.
Prover::Clauses Session::to_loaded_model(Prover::Clauses clauses) const {
  for (std::vector<unsigned long>& clause : clauses)
    for (unsigned long& l : clause)
      l = model_.aig_mgr->import(l, work_model_->aig_mgr);
  return clauses;
}

int Session::check_witness(const char* filename) {
  if (last_is(Verdict::VIOLATED)) {
    last_error_ = "counterexample checking has not been implemented yet";
    return -1;
  }
  if (!last_is(Verdict::HOLDS)) {
    last_error_ = "invalid prover state";
    return -1;
  }
  const Property& prop = model_.properties()[static_cast<size_t>(prop_index_)];
  const bool parametric = dynamic_cast<const ParamIC3*>(prover_.get()) ||
                          dynamic_cast<const ParamBMCIC3*>(prover_.get());
  // Before the witness was asked for, a safety proof on the loaded model
  // as it is may be checked on the engine's own certificate, which can
  // leave the look-ahead's steps to the checker: an invariant that needs no
  // such steps would take another run of the engine to find.
  int lookahead = 0;
  Prover::Clauses certificate;
  const bool own_certificate = !witness_ready_ && prop.kind == Property::SAFETY && !simplifying_ &&
                               !reduces() && !parametric;
  if (own_certificate) {
    if (!prover_->get_final_certificate(&certificate, &lookahead)) {
      last_error_ = "error computing witness";
      return -1;
    }
  } else if (!witness_ready_) {
    if (!fetch_invariant()) return -1;
    if (reduces() && !reduce_witness(false)) {
      last_error_ = "error in invariant reduction";
      return -1;
    }
    witness_ready_ = true;
  }
  checker_.reset();
  // The checkers read the loaded model; the witness stays in the working
  // model's terms for the other witness functions.
  Prover::Clauses invariant = to_loaded_model(own_certificate ? certificate : witness_);
  if (prop.kind != Property::SAFETY) {
    const IC3* ic3 = dynamic_cast<const IC3*>(prover_.get());
    if (!ic3 || !prop.fairness) {
      last_error_ = "liveness witness checking is available only for k-liveness";
      return -1;
    }
    checker_ = std::make_unique<KLiveProofChecker>(ic3->get_klive_counter(), live_extractor_.get(),
                                                   simplifier_.get());
  } else {
    // Without simplification the simplifier only completes traces: a
    // certificate with look-ahead steps is checked without it.
    auto checker = std::make_unique<InvarProofChecker>(lookahead > 0 ? nullptr : simplifier_.get());
    checker->set_lookahead(lookahead);
    // A parametric engine proves the property only for the parameters of
    // its region: its witness is that region, not an invariant of the
    // whole model. The certificate is the region with an invariant of the
    // model restricted to it.
    if (parametric) {
      unsigned long region = 0;
      Prover::Clauses restricted;
      if (!param_certificate(options_, work_model_.get(), static_cast<std::uint64_t>(prop_index_),
                             witness_, &region, &restricted))
        return 0;
      checker->set_region(model_.aig_mgr->import(region, work_model_->aig_mgr));
      invariant = to_loaded_model(restricted);
    }
    checker_ = std::move(checker);
  }
  try {
    if (!filename) {
      checker_->check(options_, &model_, prop_index_, invariant);
      return 1;
    }
    std::ofstream out(filename);
    if (!out) {
      last_error_ = std::string("error opening ") + filename;
      return -1;
    }
    checker_->dump_smt2(out, options_, &model_, prop_index_, invariant);
  } catch (const ProofChecker::invalid&) {
    return 0;
  }
  return 0;
}

int Session::witness_to_aiger(std::ostream& out) {
  if (!last_is(Verdict::HOLDS)) {
    last_error_ = "invalid prover state";
    return -1;
  }
  if (!witness_ready_) {
    if (!fetch_invariant()) return -1;
    witness_ready_ = true;
  }
  AigManager& wm = *work_model_->aig_mgr;
  AigManager& mm = *model_.aig_mgr;
  unsigned long inv = mm.aig_true();
  for (const std::vector<unsigned long>& clause : witness_) {
    unsigned long c = mm.aig_false();
    for (unsigned long l : clause)
      c = AigManager::aig_not(
          mm.aig_and(AigManager::aig_not(c), AigManager::aig_not(mm.import(l, &wm))));
    inv = mm.aig_and(inv, c);
  }
  mm.aig2aiger(inv, out, true);
  return 0;
}

bool Session::stats(Stats* out) {
  if (!prover_) {
    last_error_ = "no prover available";
    return false;
  }
  *out = prover_->get_stats();
  if (reducer_) {
    const Stats more = reducer_->get_stats();
    out->insert(out->end(), more.begin(), more.end());
  }
  if (checker_) {
    const Stats more = checker_->get_stats();
    out->insert(out->end(), more.begin(), more.end());
  }
  return true;
}

} // namespace tenic3
