// One run of the AIG engines on one loaded model: the options, the model as
// loaded and the working copy the engine runs on, the simplifier, the
// liveness-constraint extractor, the engine, the certificate checker and the
// invariant reducer, with the verdict of the last prove and its witness, and
// the logger its engines print through. Everything a run uses is owned here,
// so sessions in one process (in turn or at once on several threads) do not
// see each other.
//
//   tenic3::Session s;
//   s.set_option("-a", "ic3");
//   s.init(aig);                            // a record read by libs/aiger
//   int r = s.prove(0);                     // 0 holds, 1 violated, 2 undecided, -1 error
//   if (r == -1) std::cerr << s.last_error();
//   const tenic3::Prover::Clauses* w = s.witness();
//   tenic3::Stats stats;
//   s.stats(&stats);
//
// The functions answer as the C interface does (-1 or null with the message
// kept in last_error()); what an engine throws goes to the caller, which
// keeps its text with fail().
#pragma once

#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/utils/Logger.h"
#include "tenic3/utils/Utils.h"

#include <memory>
#include <ostream>
#include <string>

struct aiger;

namespace tenic3 {

class InvariantReducer;
class LiveConstraintExtractor;
class ProofChecker;
class SeqSimpl;

class Session {
public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The options of the next prove; the engines print through logger().
  Options& options() { return options_; }
  const Options& options() const { return options_; }
  Logger& logger() { return logger_; }

  // Loads the model once; -1 when already loaded or the record is refused.
  int init(aiger* aig);
  bool initialized() const { return initialized_; }
  // The model as loaded, and the largest variable index of its AIGER record.
  Model& model() { return model_; }
  unsigned maxvar() const { return maxvar_; }

  // Installed in each engine that later proves make (null removes them).
  void set_search_bound_callback(std::unique_ptr<Prover::SearchBoundCallback> callback);
  void set_param_region_callback(std::unique_ptr<Prover::ParamRegionCallback> callback);
  // Clauses over the loaded model's variables known to hold in every
  // reachable state, handed to the engines of later proves.
  void set_initial_clauses(Prover::Clauses clauses) { initial_clauses_ = std::move(clauses); }

  // Proves property `index` (below model().properties().size(), after init):
  // the number of the engine's Verdict, 0 holds, 1 violated (the
  // counterexample replays on the loaded model), 2 undecided; -1 error.
  int prove(unsigned index);
  // The verdict of the last prove (-1 before any or after an error).
  int result() const { return last_result_; }

  // The witness of the last prove, once per prove: the counterexample's
  // steps over the loaded model (the loop step in witness_loop(), -2 for
  // none) or the invariant's clauses in the working model's terms (reduced
  // under -reduce-inv). Null with the message set when there is none.
  const Prover::Clauses* witness();
  int witness_loop() const { return cex_loop_; }
  // Checks the certificate of a property that holds on the loaded model: 1
  // valid, 0 refuted, -1 error; with a file name it writes the check as an
  // SMT-LIB 2 script there instead (0 or -1). Before witness() is asked,
  // a safety proof without simplification, reduction or parameters is
  // checked on the engine's certificate (Prover::get_final_certificate),
  // whose look-ahead steps the checker unrolls; otherwise on the witness.
  int check_witness(const char* filename);
  // The invariant as an ASCII AIGER circuit with one output: 0 or -1.
  int witness_to_aiger(std::ostream& out);

  // The engine's statistics, then the reducer's and the checker's; false
  // with the message set before any engine was made.
  bool stats(Stats* out);

  const std::string& last_error() const { return last_error_; }
  // Keeps the message of a failure.
  void fail(const std::string& message) { last_error_ = message; }

private:
  bool reduces() const;
  bool fetch_invariant();
  bool reduce_witness(bool keep);
  int checked_violation();
  Prover::Clauses to_loaded_model(Prover::Clauses clauses) const;

  Logger logger_;
  Options options_;
  Model model_{&options_};
  std::unique_ptr<Model> work_model_;
  std::unique_ptr<SeqSimpl> simplifier_;
  std::unique_ptr<LiveConstraintExtractor> live_extractor_;
  std::unique_ptr<Prover> prover_;
  std::unique_ptr<ProofChecker> checker_;
  std::unique_ptr<InvariantReducer> reducer_;
  std::unique_ptr<Prover::SearchBoundCallback> search_bound_cb_;
  std::unique_ptr<Prover::ParamRegionCallback> param_region_cb_;
  Prover::Clauses initial_clauses_;
  bool initialized_ = false;
  unsigned maxvar_ = 0;
  int last_result_ = -1;
  bool last_is(Verdict v) const { return last_result_ == static_cast<int>(v); }
  int prop_index_ = -1;
  Prover::Clauses witness_;
  int cex_loop_ = -2;
  // The counterexample of the last prove, checked on the loaded model.
  Prover::Trace trace_;
  int trace_loop_ = -2;
  bool witness_ready_ = false;
  // Whether the last prove ran on a simplified model (not only with a
  // simplifier kept to complete counterexamples).
  bool simplifying_ = false;
  std::string last_error_;
};

} // namespace tenic3
