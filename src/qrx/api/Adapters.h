// The solver's callback interfaces implemented over C functions and the
// caller's user data.
#pragma once

#include "qrx/api/quorix.h"
#include "qrx/dpll/AllSat.h"
#include "qrx/dpll/ExternalDpllInterface.h"
#include "qrx/env/Environment.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <vector>

// The handle an outside SAT engine calls the solver back through: the
// solver's events and the buffer the answers are handed out in.
struct qrx_dpll_callback_record {
  qrx::dpll::DpllCallbackEvents* events = nullptr;
  std::vector<int> buffer;
};

namespace qrx {

// The termination test of a C caller: a nonzero answer of its function
// stops the computation with TerminationTest::terminated; without a
// function nothing is ever stopped.
class CTerminationTest : public TerminationTest {
public:
  using Function = int (*)(void* user_data);

  void set(Function func, void* user_data) {
    func_ = func;
    user_data_ = user_data;
  }
  void operator()() const override {
    if (func_ != nullptr && func_(user_data_) != 0) throw terminated();
  }

private:
  Function func_ = nullptr;
  void* user_data_ = nullptr;
};

// Hands every model of an enumeration to a C callback as a NULL-ended
// array of literal terms (negative ones as negations).
class CAllSatModelFoundHook : public AllSatModelFoundHook {
public:
  CAllSatModelFoundHook(Environment* env, qrx_all_sat_model_callback func, void* user_data)
      : env_(env), func_(func), user_data_(user_data) {}
  bool operator()(const std::vector<TheoryLit>& model) const override;

private:
  Environment* env_;
  qrx_all_sat_model_callback func_;
  void* user_data_;
  mutable std::vector<qrx_term> buffer_;
};

// Hands every model of a diversification to a C callback as an iterator
// over its pairs.
class CModelFoundHook : public ModelFoundHook {
public:
  CModelFoundHook(qrx_diversify_model_callback func, void* user_data)
      : func_(func), user_data_(user_data) {}
  bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const override;

private:
  qrx_diversify_model_callback func_;
  void* user_data_;
};

// An unsat-core extractor over a C function: the clauses flattened into one
// zero-separated array, the groups of the core written back in place.
class CBooleanUnsatCoreExtractor : public BooleanUnsatCoreExtractor {
public:
  CBooleanUnsatCoreExtractor(qrx_unsat_core_extractor func, void* user_data)
      : func_(func), user_data_(user_data) {}
  bool extract_core(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                    std::vector<int>& core) override;

private:
  qrx_unsat_core_extractor func_;
  void* user_data_;
};

// The solver's view of an outside SAT engine given as a structure of C
// functions.
class CExternalDpllInterface : public dpll::ExternalDpllInterface {
public:
  void set_engine(qrx_external_dpll_engine* engine) { engine_ = engine; }
  qrx_external_dpll_engine* engine() const { return engine_; }

  bool add_clause(const std::vector<int>& clause, bool tell_ghost, bool in_callback) override;
  bool solve(const std::vector<int>& assumptions, std::vector<int>& out) override;
  int reserved_query() override { return -1; }
  int model_value(int var) override;
  void set_decision_var(int var, bool on) override;
  void set_frozen(int var, bool on) override;
  void new_var(bool decision, bool frozen) override;
  void enqueue_assignment(int lit) override;
  void remove_clauses_containing(int var) override;
  void reset() override;
  void request_backtrack() override {}
  void set_callback(dpll::DpllCallbackEvents* events) override;

private:
  // The list with a 0 at its end, in scratch_ unless it has one already.
  int* terminated(const std::vector<int>& list);

  qrx_dpll_callback_record callback_;
  qrx_dpll_callback handle_ = nullptr;
  qrx_external_dpll_engine* engine_ = nullptr;
  std::vector<int> scratch_;
};

} // namespace qrx
