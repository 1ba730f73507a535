// The abstract model-checking engine of the library: every engine proves
// or refutes one property of a model, reports its statistics, and hands
// out a counterexample trace or an inductive invariant.
//
//   std::unique_ptr<tenic3::Prover> p(tenic3::Prover::get("bmc", options, &model, 0));
//   switch (p->prove()) {
//   case tenic3::Verdict::VIOLATED: p->get_counterexample_trace(&trace); break;
//   case tenic3::Verdict::HOLDS: p->get_final_invariant(&invariant); break;
//   case tenic3::Verdict::UNDECIDED: break;
//   }
//
// Literals are AIG literals of the engine's model (bit 0: negation). A
// trace is a list of steps, step 0 first, each the literals of latches and
// inputs with a value there (negated: false); clauses are read as their
// conjunction. Engines throw Prover::error for failures of the run; other
// exceptions of the layers below pass through.
#pragma once

#include "tenic3/utils/MessageError.h"
#include "tenic3/utils/Utils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tenic3 {

// The answer of a proof, with the numbers of Session::prove and of the C
// interface's tenic3_prove (which add -1 for an error).
enum class Verdict : int { HOLDS = 0, VIOLATED = 1, UNDECIDED = 2 };

class Model;
class Options;
struct RLiveData;

class Prover {
public:
  typedef std::vector<std::vector<unsigned long>> Trace;
  typedef std::vector<std::vector<unsigned long>> Clauses;

  class error : public MessageError {
  public:
    using MessageError::MessageError;
  };

  // Told of each bound finished without a counterexample; cannot stop the
  // search.
  class SearchBoundCallback {
  public:
    virtual ~SearchBoundCallback() = default;
    virtual void on_bound(unsigned bound) const = 0;
  };

  // Told of what parameter synthesis finds; false asks the engine to stop.
  class ParamRegionCallback {
  public:
    virtual ~ParamRegionCallback() = default;
    // A bad region of parameter values, as a cube over the parameters.
    virtual bool on_region(const std::vector<unsigned long>& cube) = 0;
    // A cardinality layer is completed.
    virtual bool on_layer(std::uint32_t layer) = 0;
  };

  virtual ~Prover() = default;

  virtual Verdict prove() = 0;
  virtual Stats get_stats() = 0;
  // Callbacks stay owned by the caller and must outlive the run; true when
  // the engine takes the callback.
  virtual bool set_search_bound_callback(const SearchBoundCallback* callback) {
    (void)callback;
    return false;
  }
  virtual bool set_param_region_callback(ParamRegionCallback* callback) {
    (void)callback;
    return false;
  }
  // Fills the trace of the last counterexample: -1 finite, k >= 0 a lasso
  // whose last step is followed by step k, -2 none.
  virtual int get_counterexample_trace(Trace* out) = 0;
  // Fills the invariant that proved the property; false when there is none.
  virtual bool get_final_invariant(Clauses* out) = 0;
  // The certificate of a safety proof: clauses (filled as by
  // get_final_invariant) of a set of states that holds the initial states
  // and is closed under the transitions, and a number of steps K (in
  // *steps) that the checker unrolls itself: no path of K steps from a state
  // of the set, on which the constraint holds and the property holds at
  // every state before the last, violates the property at its last state,
  // and no path of fewer than K steps from an initial state violates it.
  // K = 0: the clauses alone exclude the violations (an invariant of
  // get_final_invariant, which is what engines without a look-ahead give).
  // False when there is none.
  virtual bool get_final_certificate(Clauses* out, int* steps) {
    *steps = 0;
    return get_final_invariant(out);
  }
  // Clauses known to hold in the reachable states; false when ignored.
  virtual bool set_initial_clauses(const Clauses& clauses) {
    (void)clauses;
    return false;
  }

  // A new engine, owned by the caller, for an algorithm of getnames.
  static Prover* get(const std::string& algorithm, const Options& options, Model* model,
                     std::uint64_t property);
  // The algorithm names the factory accepts, in a fixed order.
  static std::vector<std::string> getnames();
};

// An engine that the RLive liveness engine can drive.
class RLiveProver : public Prover {
public:
  // The RLive record; only its address is kept, so it must outlive the engine.
  virtual void set_rlive(const RLiveData& data) = 0;
  // A shoal found while this engine runs.
  virtual void add_rlive_shoal(unsigned long shoal) = 0;
};

} // namespace tenic3
