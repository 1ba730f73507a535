// The abstract prover of the SMT IC3 engine: every engine that decides a
// property of a transition system (IC3 and its variants, BMC, k-induction,
// the liveness provers) is made for a model, the options and a logger, and
// is then asked to prove one property by its index.
//
//   qrx::ic3::BmcProver p(&logger, &model, &options);
//   switch (p.prove(0)) {
//   case qrx::ic3::Verdict::VIOLATED: loop = p.get_counterexample_trace(&trace); break;
//   case qrx::ic3::Verdict::HOLDS: p.get_final_invariant(&invariant); break;
//   case qrx::ic3::Verdict::UNKNOWN: break;
//   }
//   qrx::ic3::Prover::Stats stats = p.get_stats();
//
// The logger, the model and the options are borrowed and outlive the
// prover; callbacks stay owned by the caller; what get_learnt_info hands
// out belongs to the caller. Failures of a run are Prover::error, whose code
// is the result the engine's C API returns; other exceptions of the solver
// (a fired termination test among them) pass through unchanged.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/ic3/model/Verdict.h"
#include "qrx/ic3/model/qrxic3_codes.h"
#include "qrx/ic3/prover/InvariantCertificate.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qrx::ic3 {

struct TrapWitness;

class Prover {
public:
  // One conjunction of literals per step, or one disjunction per clause.
  using Cubes = std::vector<std::vector<TheoryLit>>;
  // (name, value) pairs in the prover's own order.
  using Stats = std::vector<std::pair<std::string, std::string>>;

  // The failure of a run, with a code of qrx_ic3_failure: QRX_IC3_ERROR,
  // QRX_IC3_NO_ANSWER (a bound of the prover's own reached) or
  // QRX_IC3_REFINEMENT_FAILURE.
  class error : public qrx::Exception {
  public:
    explicit error(const std::string& msg, std::int32_t code = QRX_IC3_ERROR)
        : qrx::Exception(msg, true), code_(code) {}
    std::int32_t get_code() const { return code_; }
    void set_code(std::int32_t code) { code_ = code; }

  private:
    std::int32_t code_;
  };

  // Told the bound the search has reached; cannot stop it.
  class SearchBoundCallback {
  public:
    virtual ~SearchBoundCallback() = default;
    virtual void notify(int bound) const = 0;
  };

  // What parameter synthesis finds; false asks the prover to stop.
  class ParamRegionCallback {
  public:
    virtual ~ParamRegionCallback() = default;
    // The negation of a parameter region found bad.
    virtual bool report_bad_region(const Term_* region) = 0;
    // The bound of a completed layer.
    virtual bool report_layer(int bound) = 0;
  };

  // What a prove call learnt that a later prover of the same model can use.
  class LearntInfo {
  public:
    virtual ~LearntInfo() = default;
    // A new object of the same class with copies of the contents.
    virtual LearntInfo* clone() const = 0;
  };

  Prover() = default;
  virtual ~Prover() = default;
  Prover(const Prover&) = delete;
  Prover& operator=(const Prover&) = delete;

  // Whether the property of that index holds, is violated, or the search
  // stopped without an answer.
  virtual Verdict prove(int prop_idx) = 0;
  // Appends the variables that a lasso counterexample lets diverge.
  virtual void get_counterexample_diverging_vars(std::vector<const Term_*>& vars) { (void)vars; }
  // Fills one cube per step from the first state on: the loop-back step of
  // a lasso, -1 without a loop, -2 when no trace could be made.
  virtual int get_counterexample_trace(Cubes* out) = 0;
  // Fills the clauses of an inductive invariant; false (and nothing filled)
  // when there is none.
  virtual bool get_final_invariant(Cubes* out) = 0;
  // The certificate the prover checked before its last "holds", when it
  // checked one: its invariant is the witness of the answer, and its
  // queries what proves it. Null otherwise (the engine then checks the
  // final invariant against the model as declared).
  virtual const InvariantCertificate* checked_certificate() const { return nullptr; }
  // The trap of a liveness counterexample without a loop-back step, when
  // the last "violated" ended in one: the engine judges it (judge_trap)
  // over the prover's model. Null otherwise.
  virtual const TrapWitness* trap_witness() const { return nullptr; }
  virtual Stats get_stats() = 0;
  virtual void set_search_bound_callback(const SearchBoundCallback* cb) = 0;
  // True when the prover takes the callback (parameter synthesis only).
  virtual bool set_param_region_callback(ParamRegionCallback* cb) {
    (void)cb;
    return false;
  }
  // May take over the contents; the caller keeps and deletes the object.
  virtual void set_learnt_info(LearntInfo* info) { (void)info; }
  // Null, or a new object owned by the caller.
  virtual LearntInfo* get_learnt_info() { return nullptr; }
};

// Appends (name, value): integers in decimal, a double in fixed notation
// with three decimals.
void add_stat(qrx::ic3::Prover::Stats& stats, const std::string& name, int value);
void add_stat(qrx::ic3::Prover::Stats& stats, const std::string& name, unsigned long value);
void add_stat(qrx::ic3::Prover::Stats& stats, const std::string& name, double value);

// The answer of a solver query the search goes on from: true when
// satisfiable, false when unsatisfiable. Any other answer is none: the
// proof ends with an unknown (QRX_IC3_NO_ANSWER) that names the query
// ("a query", "the ranking query of the liveness refinement").
bool decided_sat(int answer, const char* query);
// The unknown a proof ends with when the solver left a query undecided at
// one of its limits; the solver's reason ("unknown (R)") is told once.
Prover::error undecided_query(const std::string& reason);

// The literal of a formula: its leading negations stripped into the sign.
TheoryLit literal_of(const TermManager& tm, const Term_* t);

// Appends the conjuncts of t (t itself when it is no conjunction), nested
// conjunctions flattened, first argument first.
void split_conjuncts(const TermManager& tm, const Term_* t, std::vector<const Term_*>& out);

// Orders terms by identifier, ascending.
struct term_lt {
  bool operator()(const Term_* a, const Term_* b) const { return a->get_id() < b->get_id(); }
};

} // namespace qrx::ic3
