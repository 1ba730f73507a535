// The C interface of the AIG engines over the engine factory. Every entry
// point catches everything that escapes the library and keeps its text in
// the handle.
#include "tenic3/api/tenic3.h"

#include "tenic3/aig/AigManager.h"
#include "tenic3/bmc/SeqSimpl.h"
#include "tenic3/factory/Version.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/InvariantReducer.h"
#include "tenic3/ic3/ParamBMCIC3.h"
#include "tenic3/ic3/ParamIC3.h"
#include "tenic3/live/LiveConstraintExtractor.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TraceCheck.h"
#include "tenic3/options/Options.h"
#include "tenic3/proof/KLiveProofChecker.h"
#include "tenic3/proof/ProofChecker.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

#include <minisat/mtl/XAlloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tenic3::Model;
using tenic3::Options;
using tenic3::Property;
using tenic3::Prover;

class CSearchBoundCallback : public Prover::SearchBoundCallback {
public:
  CSearchBoundCallback(void (*fn)(unsigned, void*), void* data) : fn_(fn), data_(data) {}
  void on_bound(unsigned bound) const override { fn_(bound, data_); }

private:
  void (*fn_)(unsigned, void*);
  void* data_;
};

class CParamRegionCallback : public Prover::ParamRegionCallback {
public:
  CParamRegionCallback(int (*region)(int*, void*), int (*layer)(unsigned, void*), void* data)
      : region_(region), layer_(layer), data_(data) {}

  bool on_region(const std::vector<unsigned long>& cube) override {
    if (!region_) return true;
    buffer_.clear();
    for (unsigned long l : cube)
      buffer_.push_back(2 * tenic3::AigManager::aig_var_index(l) +
                        (tenic3::AigManager::aig_is_negated(l) ? 1 : 0));
    buffer_.push_back(0);
    return region_(buffer_.data(), data_) != 0;
  }
  bool on_layer(std::uint32_t layer) override {
    return !layer_ || layer_(static_cast<unsigned>(layer), data_) != 0;
  }

private:
  int (*region_)(int*, void*);
  int (*layer_)(unsigned, void*);
  void* data_;
  std::vector<int> buffer_;
};

} // namespace

struct tenic3_t {
  Options options;
  Model model{&options};
  std::unique_ptr<Model> work_model;
  std::unique_ptr<Prover> prover;
  int last_result = -1;
  bool initialized = false;
  int prop_index = -1;
  std::string opt_value;
  std::unique_ptr<CSearchBoundCallback> search_bound_cb;
  std::unique_ptr<CParamRegionCallback> param_region_cb;
  std::unique_ptr<tenic3::SeqSimpl> simplifier;
  std::unique_ptr<tenic3::LiveConstraintExtractor> live_extractor;
  Prover::Clauses initial_clauses;
  std::string last_error;
  std::unique_ptr<tenic3::ProofChecker> checker;
  std::unique_ptr<tenic3::InvariantReducer> reducer;
  Prover::Clauses witness;
  int cex_loop = -2;
  // The counterexample of the last prove, checked on the loaded model.
  Prover::Trace trace;
  int trace_loop = -2;
  bool witness_ready = false;
  // The largest variable index of the loaded AIGER record.
  unsigned maxvar = 0;

  ~tenic3_t() {
    // The engine refers to the models and the simplifier's: it goes first.
    reducer.reset();
    checker.reset();
    search_bound_cb.reset();
    param_region_cb.reset();
    prover.reset();
    live_extractor.reset();
    simplifier.reset();
  }
};

namespace {

// Runs body, turning whatever escapes into `failed` with the message kept.
template <class T, class F> T guarded(tenic3_t* h, T failed, F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    h->last_error = e.what();
  } catch (const Minisat::OutOfMemoryException&) {
    h->last_error = "out of memory";
  } catch (...) {
    h->last_error = "unknown error";
  }
  return failed;
}

// Copies a C string into malloc'd memory; null when that fails.
char* c_copy(const std::string& s) {
  char* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// The names as a malloc'd array of malloc'd strings.
char** c_names(const std::vector<std::string>& names, size_t* count) {
  char** out = static_cast<char**>(std::malloc(std::max<size_t>(names.size(), 1) * sizeof(char*)));
  if (!out) return nullptr;
  for (size_t i = 0; i < names.size(); ++i)
    out[i] = c_copy(names[i]);
  *count = names.size();
  return out;
}

// Whether -reduce-inv applies to the last prove: a safety property that holds.
bool reduces(const tenic3_t* h) {
  return h->last_result == 0 && h->options.reduce_inv &&
         h->model.properties()[static_cast<size_t>(h->prop_index)].kind == Property::SAFETY;
}

// Fills the witness from the engine's invariant, in the terms of the working
// model; false with the message set when there is none.
bool fetch_invariant(tenic3_t* h) {
  h->witness.clear();
  if (!h->prover || !h->prover->get_final_invariant(&h->witness)) {
    h->last_error = "error computing witness";
    return false;
  }
  return true;
}

// Shrinks the witness with the invariant reducer, kept in `reducer` when
// `keep`. The invariant is inductive on the model the engine ran on, which
// after simplification is not the loaded one: the reduction runs there.
bool reduce_witness(tenic3_t* h, bool keep) {
  auto reducer = std::make_unique<tenic3::InvariantReducer>(h->options, h->work_model.get());
  const bool ok = reducer->reduce(static_cast<std::uint64_t>(h->prop_index), h->witness);
  if (keep) h->reducer = std::move(reducer);
  return ok;
}

int* witness_array(tenic3_t* h) {
  const bool invariant = h->last_result != 1;
  std::vector<int> out;
  if (h->cex_loop >= 0) out.push_back(h->cex_loop);
  for (const std::vector<unsigned long>& row : h->witness) {
    std::vector<int> lits;
    bool dropped = false;
    for (unsigned long l : row) {
      // Only variables of the loaded model have AIGER literals; a constant
      // or a gate would give none, or one that ends the run.
      const int var =
          tenic3::AigManager::aig_is_leaf(l) ? tenic3::AigManager::aig_var_index(l) : -1;
      if (var < 1 || static_cast<unsigned>(var) > h->maxvar) {
        dropped = true;
        continue;
      }
      lits.push_back(2 * var + (tenic3::AigManager::aig_is_negated(l) ? 1 : 0));
    }
    // A clause shortened to the loaded model's variables would be stronger
    // than the invariant's and may be false on reachable states: it goes
    // whole. A trace step only loses the values of variables the caller
    // does not know.
    if (invariant && dropped) continue;
    if (lits.empty()) lits.push_back(1);
    out.insert(out.end(), lits.begin(), lits.end());
    out.push_back(0);
  }
  out.push_back(0);
  int* arr = static_cast<int*>(std::malloc(out.size() * sizeof(int)));
  if (arr) std::memcpy(arr, out.data(), out.size() * sizeof(int));
  return arr;
}

// Fetches the engine's counterexample, maps it back to the loaded model
// and replays it there. A trace that does not show the violation (a
// constraint that fails on the way, a property that holds) is an internal
// error, never an answer: -1 with the message set, else 1.
int checked_violation(tenic3_t* h) {
  h->trace.clear();
  h->trace_loop = h->prover->get_counterexample_trace(&h->trace);
  if (h->trace_loop == -2) {
    h->last_error = "internal error: the engine gave no counterexample";
    return h->last_result = -1;
  }
  if (h->simplifier) {
    // Back to the loaded model: the engine's literals are read, so its
    // model is still alive here.
    Prover::Trace full;
    int loop = h->trace_loop;
    h->simplifier->get_trace(static_cast<unsigned long>(h->prop_index), h->trace, h->trace_loop,
                             &full, loop);
    h->trace = std::move(full);
    h->trace_loop = loop;
  } else {
    // The working model is a copy: its variables keep their indices.
    for (std::vector<unsigned long>& step : h->trace)
      for (unsigned long& l : step)
        l = h->model.aig_mgr->import(l, h->work_model->aig_mgr);
  }
  const std::string fault = tenic3::trace_fault(h->model, static_cast<std::size_t>(h->prop_index),
                                                h->trace, h->trace_loop);
  if (!fault.empty()) {
    h->trace.clear();
    h->last_error = "internal error: the counterexample does not replay: " + fault;
    return h->last_result = -1;
  }
  return h->last_result = 1;
}

int prove(tenic3_t* h, unsigned index) {
  h->prover.reset();
  h->live_extractor.reset();
  h->simplifier.reset();
  h->work_model.reset();
  h->last_result = -1;
  h->prop_index = static_cast<int>(index);
  h->witness.clear();
  h->cex_loop = -2;
  h->trace.clear();
  h->trace_loop = -2;
  h->witness_ready = false;

  const Property& prop = h->model.properties()[index];
  const Options& o = h->options;
  const bool simplify = o.simpl != 0 || o.simpl_td > 0 || o.simpl_td_min > 0;
  // With -full-cex alone the simplifier only completes counterexample
  // traces later.
  if (simplify || o.full_cex) h->simplifier = std::make_unique<tenic3::SeqSimpl>(o, &h->model);
  Model* m = &h->model;
  if (simplify) {
    m = &h->simplifier->simplify();
    const int depth = h->simplifier->get_td_depth();
    if (depth > 0) {
      // The steps the decomposition drops are checked first by BMC.
      if (o.simpl_td_bmc_prefix && prop.kind != Property::LIVENESS) {
        Options bounded = o;
        bounded.bmc_mindepth = 0;
        bounded.maxdepth = depth;
        h->prover.reset(Prover::get("bmc", bounded, m, index));
        if (h->prover->prove() == 0) {
          h->work_model = std::make_unique<Model>(nullptr);
          m->copy_to(*h->work_model);
          return checked_violation(h);
        }
        h->prover.reset();
      }
      m = &h->simplifier->td();
    }
  }

  h->work_model = std::make_unique<Model>(nullptr);
  m->copy_to(*h->work_model);

  if (prop.kind == Property::LIVENESS && o.simpl_live_extract > 0) {
    h->live_extractor = std::make_unique<tenic3::LiveConstraintExtractor>(o, h->work_model.get());
    (*h->live_extractor)(index);
  }

  h->prover.reset(Prover::get(o.algorithm, o, h->work_model.get(), index));
  if (!h->prover) {
    h->last_error = "no prover available";
    return -1;
  }
  if (h->search_bound_cb) h->prover->set_search_bound_callback(h->search_bound_cb.get());
  if (h->param_region_cb) h->prover->set_param_region_callback(h->param_region_cb.get());
  // The clauses are kept in the loaded model's terms; the engine reads the
  // working model's. A clause over a variable that simplification removed
  // (a constant or merged latch) is left out: fewer known clauses are still
  // true of the working model.
  Prover::Clauses initial;
  for (const std::vector<unsigned long>& clause : h->initial_clauses) {
    std::vector<unsigned long> imported;
    for (unsigned long l : clause) {
      const unsigned long w = h->work_model->aig_mgr->import(l, h->model.aig_mgr);
      const unsigned long v = tenic3::AigManager::aig_positive(w);
      if (!h->work_model->is_statevar(v) && !h->work_model->is_inputvar(v)) break;
      imported.push_back(w);
    }
    if (imported.size() == clause.size()) initial.push_back(std::move(imported));
  }
  h->prover->set_initial_clauses(initial);
  int r = h->prover->prove();
  if (r == 0) return checked_violation(h);
  h->last_result = r == 1 ? 0 : 2;
  return h->last_result;
}

int* witness(tenic3_t* h) {
  if (h->witness_ready) {
    h->last_error = "error computing witness";
    return nullptr;
  }
  h->witness.clear();
  if (h->last_result == 0 || h->last_result == 2) {
    if (!fetch_invariant(h)) return nullptr;
    if (reduces(h) && !reduce_witness(h, true)) {
      h->last_error = "error computing witness";
      return nullptr;
    }
  } else if (h->last_result == 1) {
    h->witness = h->trace;
    h->cex_loop = h->trace_loop;
  } else {
    h->last_error = "error computing witness";
    return nullptr;
  }
  h->witness_ready = true;
  return witness_array(h);
}

// The clauses of the working model in the loaded model's terms.
Prover::Clauses to_loaded_model(tenic3_t* h, Prover::Clauses clauses) {
  for (std::vector<unsigned long>& clause : clauses)
    for (unsigned long& l : clause)
      l = h->model.aig_mgr->import(l, h->work_model->aig_mgr);
  return clauses;
}

int check_dump(tenic3_t* h, const char* filename) {
  if (h->last_result == 1) {
    h->last_error = "counterexample checking has not been implemented yet";
    return -1;
  }
  if (h->last_result != 0) {
    h->last_error = "invalid prover state";
    return -1;
  }
  if (!h->witness_ready) {
    if (!fetch_invariant(h)) return -1;
    if (reduces(h) && !reduce_witness(h, false)) {
      h->last_error = "error in invariant reduction";
      return -1;
    }
    h->witness_ready = true;
  }
  h->checker.reset();
  // The checkers read the loaded model; the witness stays in the working
  // model's terms for the other witness functions.
  Prover::Clauses invariant = to_loaded_model(h, h->witness);
  const Property& prop = h->model.properties()[static_cast<size_t>(h->prop_index)];
  if (prop.kind != Property::SAFETY) {
    const tenic3::IC3* ic3 = dynamic_cast<const tenic3::IC3*>(h->prover.get());
    if (!ic3 || !prop.fairness) {
      h->last_error = "liveness witness checking is available only for k-liveness";
      return -1;
    }
    h->checker = std::make_unique<tenic3::KLiveProofChecker>(
        ic3->get_klive_counter(), h->live_extractor.get(), h->simplifier.get());
  } else {
    auto checker = std::make_unique<tenic3::InvarProofChecker>(h->simplifier.get());
    // A parametric engine proves the property only for the parameters of
    // its region: its witness is that region, not an invariant of the
    // whole model. The certificate is the region with an invariant of the
    // model restricted to it.
    if (dynamic_cast<const tenic3::ParamIC3*>(h->prover.get()) ||
        dynamic_cast<const tenic3::ParamBMCIC3*>(h->prover.get())) {
      unsigned long region = 0;
      Prover::Clauses restricted;
      if (!tenic3::param_certificate(h->options, h->work_model.get(),
                                     static_cast<std::uint64_t>(h->prop_index), h->witness, &region,
                                     &restricted))
        return 0;
      checker->set_region(h->model.aig_mgr->import(region, h->work_model->aig_mgr));
      invariant = to_loaded_model(h, restricted);
    }
    h->checker = std::move(checker);
  }
  try {
    if (!filename) {
      h->checker->check(h->options, &h->model, h->prop_index, invariant);
      return 1;
    }
    std::ofstream out(filename);
    if (!out) {
      h->last_error = std::string("error opening ") + filename;
      return -1;
    }
    h->checker->dump_smt2(out, h->options, &h->model, h->prop_index, invariant);
  } catch (const tenic3::ProofChecker::invalid&) {
    return 0;
  }
  return 0;
}

int witness_to_aiger_stream(tenic3_t* h, std::ostream& out) {
  if (h->last_result != 0) {
    h->last_error = "invalid prover state";
    return -1;
  }
  if (!h->witness_ready) {
    if (!fetch_invariant(h)) return -1;
    h->witness_ready = true;
  }
  tenic3::AigManager& wm = *h->work_model->aig_mgr;
  tenic3::AigManager& mm = *h->model.aig_mgr;
  unsigned long inv = mm.aig_true();
  for (const std::vector<unsigned long>& clause : h->witness) {
    unsigned long c = mm.aig_false();
    for (unsigned long l : clause)
      c = tenic3::AigManager::aig_not(mm.aig_and(tenic3::AigManager::aig_not(c),
                                                 tenic3::AigManager::aig_not(mm.import(l, &wm))));
    inv = mm.aig_and(inv, c);
  }
  mm.aig2aiger(inv, out, true);
  return 0;
}

} // namespace

extern "C" {

tenic3_t* tenic3_new(void) {
  try {
    return new tenic3_t();
  } catch (...) {
    return nullptr;
  }
}

int tenic3_init(tenic3_t* h, aiger* aig) {
  if (!h || !aig || h->initialized) return -1;
  return guarded(h, -1, [&] {
    if (!h->model.init_from_aiger(aig)) return -1;
    h->maxvar = aig->maxvar;
    h->initialized = true;
    if (h->options.verbosity > 0)
      std::cout << "initialized model with " << h->model.statevars().size() << " latches, "
                << h->model.inputs().size() << " inputs and " << h->model.properties().size()
                << " properties" << std::endl;
    return 0;
  });
}

void tenic3_delete(tenic3_t* h) {
  delete h;
}

const char* tenic3_last_error_message(tenic3_t* h) {
  return h ? h->last_error.c_str() : nullptr;
}

int tenic3_setopt(tenic3_t* h, const char* name, const char* value) {
  if (!h || !name || !value) return -1;
  return guarded(h, -1, [&] {
    h->options.set(name, value);
    return 0;
  });
}

const char* tenic3_getopt(tenic3_t* h, const char* name) {
  if (!h || !name) return nullptr;
  return guarded(h, static_cast<const char*>(nullptr), [&] {
    h->opt_value = h->options.get(name);
    return h->opt_value.c_str();
  });
}

char* tenic3_opthelp(tenic3_t* h) {
  if (!h) return nullptr;
  return guarded(h, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    h->options.print_help(out, "");
    return c_copy(out.str());
  });
}

int tenic3_set_search_bound_callback(tenic3_t* h, void (*callback)(unsigned, void*), void* data) {
  if (!h) return -1;
  return guarded(h, -1, [&] {
    h->search_bound_cb.reset();
    if (callback) h->search_bound_cb = std::make_unique<CSearchBoundCallback>(callback, data);
    return 0;
  });
}

int tenic3_set_param_region_callbacks(tenic3_t* h, int (*region)(int*, void*),
                                      int (*layer)(unsigned, void*), void* data) {
  if (!h) return -1;
  return guarded(h, -1, [&] {
    h->param_region_cb.reset();
    if (region || layer)
      h->param_region_cb = std::make_unique<CParamRegionCallback>(region, layer, data);
    return 0;
  });
}

int tenic3_set_initial_clauses(tenic3_t* h, const int* clauses) {
  if (!h || !clauses) return -1;
  return guarded(h, -1, [&] {
    Prover::Clauses read;
    read.emplace_back();
    // Literal 1 is true, as in witness arrays: its clause holds trivially
    // and is left out (variable 0 would read it as false).
    std::vector<bool> trivial(1, false);
    for (size_t i = 0;; ++i) {
      if (clauses[i] == 1) {
        trivial.back() = true;
      } else if (clauses[i] != 0) {
        unsigned long v = h->model.aig_mgr->aig_var(clauses[i] / 2);
        read.back().push_back((clauses[i] & 1) ? tenic3::AigManager::aig_not(v) : v);
      } else if (i == 0 && clauses[1] == 0) {
        read.clear();
        break;
      } else if (clauses[i + 1] == 0) {
        break;
      } else {
        read.emplace_back();
        trivial.push_back(false);
      }
    }
    // A clause set with an empty clause would say no state is reachable:
    // refuse it and keep none of it.
    Prover::Clauses kept;
    for (size_t c = 0; c < read.size(); ++c) {
      if (read[c].empty() && !trivial[c]) {
        h->initial_clauses.clear();
        h->last_error = "empty initial clause";
        return -1;
      }
      if (!trivial[c]) kept.push_back(std::move(read[c]));
    }
    h->initial_clauses = std::move(kept);
    return 0;
  });
}

int tenic3_prove(tenic3_t* h, unsigned index) {
  if (!h || !h->initialized || index >= h->model.properties().size()) return -1;
  return guarded(h, -1, [&] { return prove(h, index); });
}

int* tenic3_witness(tenic3_t* h) {
  if (!h) return nullptr;
  return guarded(h, static_cast<int*>(nullptr), [&] { return witness(h); });
}

char** tenic3_stats(tenic3_t* h) {
  if (!h) return nullptr;
  return guarded(h, static_cast<char**>(nullptr), [&]() -> char** {
    if (!h->prover) {
      h->last_error = "no prover available";
      return nullptr;
    }
    tenic3::Stats stats = h->prover->get_stats();
    if (h->reducer) {
      const tenic3::Stats more = h->reducer->get_stats();
      stats.insert(stats.end(), more.begin(), more.end());
    }
    if (h->checker) {
      const tenic3::Stats more = h->checker->get_stats();
      stats.insert(stats.end(), more.begin(), more.end());
    }
    char** out = static_cast<char**>(std::malloc((2 * stats.size() + 1) * sizeof(char*)));
    if (!out) return nullptr;
    for (size_t i = 0; i < stats.size(); ++i) {
      out[2 * i] = c_copy(stats[i].first);
      out[2 * i + 1] = c_copy(stats[i].second);
    }
    out[2 * stats.size()] = nullptr;
    return out;
  });
}

int tenic3_do_check_dump_witness(tenic3_t* h, const char* filename) {
  if (!h) return -1;
  return guarded(h, -1, [&] { return check_dump(h, filename); });
}

int tenic3_check_witness(tenic3_t* h) {
  return tenic3_do_check_dump_witness(h, nullptr);
}

int tenic3_dump_check_witness(tenic3_t* h, const char* filename) {
  if (!filename) return -1;
  return tenic3_do_check_dump_witness(h, filename);
}

int tenic3_witness_to_aiger_stream(tenic3_t* h, void* out) {
  if (!h || !out) return -1;
  return guarded(h, -1,
                 [&] { return witness_to_aiger_stream(h, *static_cast<std::ostream*>(out)); });
}

int tenic3_witness_to_aiger(tenic3_t* h, const char* filename) {
  if (!h || !filename) return -1;
  return guarded(h, -1, [&] {
    std::ofstream out(filename);
    if (!out) {
      h->last_error = std::string("error opening ") + filename;
      return -1;
    }
    return witness_to_aiger_stream(h, out);
  });
}

int tenic3_witness_to_aiger_file(tenic3_t* h, FILE* out) {
  if (!h || !out) return -1;
  return guarded(h, -1, [&] {
    std::ostringstream text;
    if (witness_to_aiger_stream(h, text) != 0) return -1;
    if (std::fputs(text.str().c_str(), out) < 0) {
      h->last_error = "error writing to file";
      return -1;
    }
    return 0;
  });
}

char* tenic3_get_version(void) {
  try {
    return c_copy(tenic3::get_version());
  } catch (...) {
    return nullptr;
  }
}

const char* tenic3_get_version_id(void) {
  return "<UNKNOWN>";
}

char** tenic3_get_algorithms(size_t* count) {
  if (!count) return nullptr;
  try {
    return c_names(Prover::getnames(), count);
  } catch (...) {
    return nullptr;
  }
}

char** tenic3_get_solvers(size_t* count) {
  if (!count) return nullptr;
  try {
    return c_names(tenic3::SatSolverFactory::getnames(), count);
  } catch (...) {
    return nullptr;
  }
}

void tenic3_free(void* p) {
  std::free(p);
}

} // extern "C"
