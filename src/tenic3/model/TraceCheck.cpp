/*
 * Replays a counterexample step by step and returns a text for the first mismatch, or an empty
 * string when the trace holds up. Each step merges the listed latch values into the replayed
 * state, evaluates it under the listed inputs, checks the constraint and then derives the next
 * state from the evaluator. A safety trace succeeds inside the loop at its first violation,
 * whereas a liveness trace is judged after the last step, once the closing state and the
 * conditions met on the loop are known.
 */
#include "tenic3/model/TraceCheck.h"

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TernaryEvaluator.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tenic3 {

namespace {

std::string at(const std::string& what, std::size_t step) {
  return what + " at step " + std::to_string(step);
}

} // namespace

std::string trace_fault(const Model& model, std::size_t prop, const Prover::Trace& trace,
                        int loop) {
  if (prop >= model.properties().size()) return "no such property";
  if (trace.empty()) return "empty trace";
  const Property& p = model.properties()[prop];
  const bool lasso = p.kind == Property::LIVENESS;
  // A safety property requires a negative loop, a liveness property a loop from 0 to the last
  // step.
  if (lasso != (loop >= 0) || (lasso && static_cast<std::size_t>(loop) >= trace.size()))
    return "the loop step does not fit the property";
  const AigManager& m = *model.aig_mgr;
  const unsigned long t = m.aig_true();
  const std::vector<unsigned long>& latches = model.statevars();
  const std::vector<unsigned long>& inputs = model.inputs();
  TernaryEvaluator ev(&model);
  std::unordered_map<unsigned long, xbool::value> listed;
  auto read_step = [&](std::size_t i) {
    // Each step starts with an empty table, so a value listed earlier does not carry over. Keys
    // have the sign removed, and the sign becomes the value.
    listed.clear();
    for (unsigned long l : trace[i])
      listed[AigManager::aig_positive(l)] =
          AigManager::aig_is_negated(l) ? xbool::FALSE : xbool::TRUE;
  };
  auto listed_value = [&](unsigned long v) {
    auto it = listed.find(v);
    return it == listed.end() ? xbool::UNKNOWN : it->second;
  };
  // Latches that only serve the liveness encoding stay out of the loop's
  // closure: the record the trace is read against does not have them.
  std::unordered_set<unsigned long> monitors;
  std::vector<unsigned long> conditions;
  if (lasso && p.fairness) {
    for (const auto& [condition, monitor] : *p.fairness) {
      conditions.push_back(condition);
      if (monitor != 0) monitors.insert(AigManager::aig_positive(monitor));
    }
  } else if (lasso) {
    // Without fairness conditions, the negated formula is the one condition to be met on the loop.
    conditions.push_back(AigManager::aig_not(p.formula));
  }
  std::vector<char> met(conditions.size(), 0);
  std::vector<xbool::value> state, in, loop_state;
  read_step(0);
  for (unsigned long v : latches) {
    const unsigned long init = model.init_value(v);
    const xbool::value given = listed_value(v);
    if (init == t || init == AigManager::aig_not(t)) {
      const xbool::value fixed = init == t ? xbool::TRUE : xbool::FALSE;
      if (given != xbool::UNKNOWN && given != fixed) return "a latch leaves its initial value";
      state.push_back(fixed);
    } else {
      state.push_back(given);
    }
  }
  for (std::size_t i = 0; i < trace.size(); ++i) {
    read_step(i);
    for (std::size_t k = 0; k < latches.size(); ++k) {
      const xbool::value given = listed_value(latches[k]);
      // An unlisted latch keeps its replayed value. A listed one may fill in an unknown value but
      // may not contradict a known one.
      if (given == xbool::UNKNOWN) continue;
      if (state[k] != xbool::UNKNOWN && state[k] != given)
        return at("a listed latch value differs from the replay", i);
      state[k] = given;
    }
    in.clear();
    for (unsigned long v : inputs)
      in.push_back(listed_value(v));
    ev.eval(state, in, false);
    if (i == 0) {
      // A latch whose initial value is a formula takes that value.
      bool changed = false;
      for (std::size_t k = 0; k < latches.size(); ++k) {
        const unsigned long init = model.init_value(latches[k]);
        // Constants were handled before the loop, and a latch that is its own initial value is
        // free to start either way.
        if (init == t || init == AigManager::aig_not(t) || init == latches[k]) continue;
        const xbool::value want = ev.value_of(init);
        if (want == xbool::UNKNOWN) continue;
        if (state[k] != xbool::UNKNOWN && state[k] != want) return "the first state is not initial";
        if (state[k] == xbool::UNKNOWN) changed = true;
        state[k] = want;
      }
      // The values in ev were computed while these latches were unknown, so the step is evaluated
      // again before the constraint and the property are read.
      if (changed) ev.eval(state, in, false);
    }
    if (ev.value_of(model.constraint()) != xbool::TRUE) return at("the constraint fails", i);
    if (static_cast<int>(i) == loop) loop_state = state;
    if (lasso && static_cast<int>(i) >= loop)
      for (std::size_t c = 0; c < conditions.size(); ++c)
        met[c] = met[c] || ev.value_of(conditions[c]) == xbool::TRUE;
    // A safety trace ends with its first violation; the steps an engine
    // may list after it are no part of the counterexample.
    if (!lasso && ev.value_of(p.formula) == xbool::FALSE) return "";
    // The next values are read from ev, not from state, so overwriting state in place is sound.
    // After the last step, state holds that step's successor.
    for (std::size_t k = 0; k < latches.size(); ++k)
      state[k] = ev.value_of(model.next_value(latches[k]));
  }
  if (!lasso) return "the property does not fail";
  for (std::size_t k = 0; k < latches.size(); ++k) {
    if (monitors.count(latches[k])) continue;
    // With four steps and loop 1, the successor of step 3 must equal the state of step 1. An
    // unknown value does not count as equal, since it would not prove that the loop closes.
    if (state[k] == xbool::UNKNOWN || state[k] != loop_state[k])
      return "the last step does not return to the loop step";
  }
  for (char c : met)
    if (!c) return "a fairness condition never holds on the loop";
  return "";
}

} // namespace tenic3
