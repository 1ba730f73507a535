// An outside SAT engine given through C: the adapter the solver drives it
// through, and the functions by which it calls the solver back.
#include "qrx/api/Records.h"

using qrx::api::env_guarded;
using qrx::api::guarded;

namespace qrx {

namespace {

[[noreturn]] void engine_error(const char* operation) {
  throw Exception("error reported by the external SAT solver on ") << operation;
}

} // namespace

int* CExternalDpllInterface::terminated(const std::vector<int>& list) {
  if (!list.empty() && list.back() == 0) return const_cast<int*>(list.data());
  scratch_.assign(list.begin(), list.end());
  scratch_.push_back(0);
  return scratch_.data();
}

bool CExternalDpllInterface::add_clause(const std::vector<int>& clause, bool tell_ghost,
                                        bool in_callback) {
  return engine_->add_clause(engine_, terminated(clause), tell_ghost, in_callback) == 0;
}

bool CExternalDpllInterface::solve(const std::vector<int>& assumptions, std::vector<int>& out) {
  int* answer = nullptr;
  const int r = engine_->solve(engine_, terminated(assumptions), &answer);
  out.clear();
  if (r == 0 && answer != nullptr)
    for (const int* l = answer; *l != 0; ++l)
      out.push_back(*l);
  if (r == -1) throw Exception("external SAT solver returned unknown");
  return r == 1;
}

int CExternalDpllInterface::model_value(int var) {
  const int m = engine_->model_value(engine_, var);
  return m == 1 ? 1 : m == 0 ? -1 : 0;
}

void CExternalDpllInterface::set_decision_var(int var, bool on) {
  if (engine_->set_decision_var(engine_, var, on) != 0) engine_error("set_decision_var");
}

void CExternalDpllInterface::set_frozen(int var, bool on) {
  if (engine_->set_frozen(engine_, var, on) != 0) engine_error("set_frozen");
}

void CExternalDpllInterface::new_var(bool decision, bool frozen) {
  engine_->new_var(engine_, decision, frozen);
}

void CExternalDpllInterface::enqueue_assignment(int lit) {
  if (engine_->enqueue_assignment(engine_, lit) != 0) engine_error("enqueue_assignment");
}

void CExternalDpllInterface::remove_clauses_containing(int var) {
  if (engine_->remove_clauses_containing(engine_, var) != 0)
    engine_error("remove_clauses_containing");
}

void CExternalDpllInterface::reset() {
  if (engine_->reset(engine_) != 0) engine_error("reset");
}

void CExternalDpllInterface::set_callback(dpll::DpllCallbackEvents* events) {
  callback_.events = events;
  handle_ = &callback_;
  if (engine_->set_callback(engine_, handle_) != 0) engine_error("set_callback");
}

} // namespace qrx

namespace {

// The callback record of a call: NULL is refused.
qrx_dpll_callback checked(qrx_dpll_callback cb) {
  if (cb == nullptr) throw qrx::Exception("no SAT solver callback given (NULL)");
  return cb;
}

// The record's buffer, ended by 0, as the array handed to the engine.
int* hand_out(qrx_dpll_callback cb) {
  if (cb->buffer.empty() || cb->buffer.back() != 0) cb->buffer.push_back(0);
  return cb->buffer.data();
}

// The events' answer to a status for the engine: 0 a conflict in the
// buffer, 1 all consistent, -1 more work was handed over.
int report(qrx_dpll_callback cb, int* status, int** out,
           int (qrx::dpll::DpllCallbackEvents::*event)(std::vector<int>&)) {
  if (status == nullptr || out == nullptr) return -1;
  return guarded(nullptr, -1, [&] {
    checked(cb)->buffer.clear();
    const int r = (cb->events->*event)(cb->buffer);
    *out = hand_out(cb);
    *status = r == 0 ? 0 : r == 2 ? 1 : -1;
    return 0;
  });
}

} // namespace

extern "C" {

int qrx_set_external_dpll_engine(qrx_env env, qrx_external_dpll_engine* engine) {
  return env_guarded(env, -1, [&] {
    if (engine == nullptr) throw qrx::Exception("no external SAT solver given");
    env->external_dpll.set_engine(engine);
    env->environment->set_external_solver(&env->external_dpll);
    return 0;
  });
}

int qrx_dpll_callback_no_conflict_after_bcp(qrx_dpll_callback cb, int* status, int** out) {
  return report(cb, status, out, &qrx::dpll::DpllCallbackEvents::no_conflict_ater_bcp);
}

int qrx_dpll_callback_model_found(qrx_dpll_callback cb, int* status, int** out) {
  return report(cb, status, out, &qrx::dpll::DpllCallbackEvents::model_found);
}

int qrx_dpll_callback_notify_assignment(qrx_dpll_callback cb, int lit) {
  return guarded(nullptr, -1, [&] {
    checked(cb)->events->inform_hook_of_assignment(lit);
    return 0;
  });
}

int qrx_dpll_callback_notify_new_level(qrx_dpll_callback cb) {
  return guarded(nullptr, -1, [&] {
    checked(cb)->events->inform_hook_of_new_level();
    return 0;
  });
}

int qrx_dpll_callback_notify_backtrack(qrx_dpll_callback cb, int level) {
  return guarded(nullptr, -1, [&] {
    checked(cb)->events->inform_hook_of_backtrack(level);
    return 0;
  });
}

int qrx_dpll_callback_ask_theory_reason(qrx_dpll_callback cb, int lit, int** out) {
  if (out == nullptr) return -1;
  return guarded(nullptr, -1, [&] {
    checked(cb)->buffer.clear();
    cb->events->ask_hook_for_theory_reason(lit, cb->buffer);
    *out = hand_out(cb);
    return 0;
  });
}

} // extern "C"
