/*
 * Runs a model forward from its initial values with unknown inputs and records the states reached,
 * plus one summary byte per latch. simulate fills both by stepping a TernaryEvaluator until a
 * state repeats or no latch is known, and the query methods read that record, so simulate has to
 * run first. Constants come from the summary bytes, value sequences from bytes and states
 * together, and the reached-states formula is a disjunction of the states joined with equalities.
 * Widening trades precision for an earlier end, and a widened run reports no cycle start.
 */
#include "tenic3/model/TSim.h"

#include <ostream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"

namespace tenic3 {

namespace {

// Summary byte of a latch: 0 or 1 while constant, 2 once both values were
// seen; the top bit once it was unknown (then the byte stays 0x82).
constexpr unsigned char SEEN_X = 0x82;
constexpr unsigned char BOTH = 0x02;

// The table of seen states holds indices into the state list, and hash and equality follow an
// index to its contents. The pointer is to the vector itself, so growth of the list does no harm,
// but a state must not change once its index is a key. The state 1, 0, 2 hashes to (1 * 5 + 0) * 5
// + 2 = 27.
struct StateHash {
  const std::vector<TSim::State>* states;
  std::size_t operator()(std::size_t i) const {
    std::uint64_t h = 0;
    for (xbool::value v : (*states)[i])
      h = 5 * h + static_cast<std::uint64_t>(v);
    return static_cast<std::size_t>(h);
  }
};
struct StateEq {
  const std::vector<TSim::State>* states;
  bool operator()(std::size_t a, std::size_t b) const { return (*states)[a] == (*states)[b]; }
};

} // namespace

TSim::TSim(Model* model, int verbosity, const Logger& log)
    : model_(model), verbosity_(verbosity), log_(log), cycle_start_(-1) {
  latch_info_.max_load_factor(1.0f);
}

void TSim::simulate(int widen_after) {
  states_.clear();
  latch_info_.clear();
  const AigManager& m = *model_->aig_mgr;
  const std::vector<unsigned long>& latches = model_->statevars();
  const std::vector<xbool::value> inputs(model_->inputs().size(), xbool::UNKNOWN);

  State s0;
  for (unsigned long l : latches) {
    unsigned long iv = model_->init_value(l);
    xbool::value v = iv == m.aig_true()    ? xbool::TRUE
                     : iv == m.aig_false() ? xbool::FALSE
                                           : xbool::UNKNOWN;
    latch_info_[l] = v == xbool::UNKNOWN ? SEEN_X : static_cast<unsigned char>(v);
    s0.push_back(v);
  }
  states_.push_back(s0);
  std::unordered_map<std::size_t, std::size_t, StateHash, StateEq> seen(16, StateHash{&states_},
                                                                        StateEq{&states_});
  seen.max_load_factor(1.0f);
  seen.emplace(0, 0);

  TernaryEvaluator ev(model_);
  ev.eval_default_inputs(states_[0]);
  if (verbosity_ > 2)
    log_.out() << "tsim: reached state 0: " << state_string(states_[0]) << std::endl;

  cycle_start_ = -1;
  int step = 1;
  bool widened = false;
  bool repeated = false;
  std::size_t first = 0;
  for (;;) {
    ev.set_inputs(inputs);
    State s;
    bool any_bool = false;
    for (unsigned long l : latches) {
      xbool::value v = ev.value_of(l);
      s.push_back(v);
      unsigned char& info = latch_info_[l];
      if (v != xbool::UNKNOWN) any_bool = true;
      // Unknown is final for a latch. The other bytes move from 0 or 1 to BOTH, which further
      // known values leave as it is.
      if (info & 0x80) continue;
      if (v == xbool::UNKNOWN)
        info = SEEN_X;
      else if (v != info)
        info = BOTH;
    }
    // The state is appended before the lookup because the table compares by index. Its own index
    // is not a key yet, so a hit is an earlier state with equal contents.
    states_.push_back(s);
    const std::size_t idx = states_.size() - 1;
    // A model without latches also ends here, after one step.
    if (!any_bool) {
      if (verbosity_ != 0) log_.out() << "tsim: reached all X state" << std::endl;
      break;
    }
    if (verbosity_ > 2)
      log_.out() << "tsim: reached state " << idx << ": " << state_string(states_[idx])
                 << std::endl;
    auto it = seen.find(idx);
    // With widen_after 200 the first attempt comes at step 210, the first multiple of 10 above
    // 200, and compares state 210 with state 209.
    if (widen_after > 0 && it == seen.end() && step > widen_after && step % 10 == 0) {
      if (abstract_cur_state(states_[idx], states_[idx - 1]) > 0) {
        widened = true;
        for (std::size_t j = 0; j < latches.size(); ++j)
          if (states_[idx][j] == xbool::UNKNOWN) latch_info_[latches[j]] = SEEN_X;
        // The evaluator still holds the state as it was before widening, so it is reloaded for the
        // next step to start from the widened one. The lookup below is repeated because the
        // contents, and with them the hash, have changed.
        ev.eval_default_inputs(states_[idx]);
      }
      it = seen.find(idx);
    }
    if (it != seen.end()) {
      repeated = true;
      first = it->second;
      break;
    }
    seen.emplace(idx, idx);
    ++step;
  }
  // The repeated state stays at the end of the list: if state 3 equals state 1, four states are
  // kept, the cycle starts at 1 and its length is 2. After widening, a repeat need not be a cycle
  // of the plain simulation, so -1 stays.
  if (repeated && !widened) cycle_start_ = static_cast<int32_t>(first);
  if (verbosity_ != 0) {
    log_.out() << "tsim: performed " << states_.size() << " steps" << std::endl;
    if (cycle_start_ >= 0) log_.out() << "tsim: found cycle from " << cycle_start_ << std::endl;
  }
}

unsigned long TSim::is_const(unsigned long latch) const {
  auto it = latch_info_.find(latch);
  if (it == latch_info_.end() || (it->second & 0x80)) return 0;
  if (it->second == 1) return model_->aig_mgr->aig_true();
  if (it->second == 0) return model_->aig_mgr->aig_false();
  return 0;
}

bool TSim::is_concrete(unsigned long latch) const {
  auto it = latch_info_.find(latch);
  return it != latch_info_.end() && !(it->second & 0x80);
}

void TSim::extract_concrete_states(std::vector<std::vector<bool>>* out) {
  out->clear();
  const std::vector<unsigned long>& latches = model_->statevars();
  for (std::size_t j = 0; j < latches.size(); ++j) {
    out->emplace_back();
    // A BOTH latch was never unknown, so the test against FALSE below yields its exact value.
    // Constant and unknown latches keep their empty vector, which preserves the latch order.
    if (latch_info_[latches[j]] != BOTH) continue;
    for (const State& s : states_)
      out->back().push_back(s[j] != xbool::FALSE);
  }
}

unsigned long TSim::get_reached(const std::unordered_map<unsigned long, unsigned long>* eq) {
  AigManager& m = *model_->aig_mgr;
  const std::vector<unsigned long>& latches = model_->statevars();
  auto skipped = [&](unsigned long l) { return is_const(l) != 0 || (eq && eq->count(l)); };
  unsigned long a = m.aig_false();
  bool all_skipped = true;
  for (const State& s : states_) {
    unsigned long c = m.aig_true();
    for (std::size_t j = 0; j < latches.size(); ++j) {
      unsigned long l = latches[j];
      if (skipped(l)) continue;
      // An unknown latch adds no literal, so the cube covers both of its values.
      if (s[j] == xbool::TRUE)
        c = m.aig_and(c, l);
      else if (s[j] == xbool::FALSE)
        c = m.aig_and(c, AigManager::aig_not(l));
      all_skipped = false;
    }
    // Disjunction by De Morgan. For latches p and q and the states 10 and 01, a ends as (p & !q) |
    // (!p & q).
    a = AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(c)));
  }
  unsigned long d = m.aig_true();
  for (unsigned long l : latches) {
    unsigned long e = is_const(l);
    // A constant takes precedence over a replacement in eq. Either way the latch is left out of
    // the cubes above and constrained here by l <-> e, built as both true or both false.
    if (e == 0 && eq) {
      auto it = eq->find(l);
      if (it != eq->end()) e = it->second;
    }
    if (e == 0) continue;
    unsigned long both = m.aig_and(l, e);
    unsigned long neither = m.aig_and(AigManager::aig_not(l), AigManager::aig_not(e));
    d = m.aig_and(
        d, AigManager::aig_not(m.aig_and(AigManager::aig_not(both), AigManager::aig_not(neither))));
  }
  return all_skipped ? d : m.aig_and(d, a);
}

int TSim::abstract_cur_state(State& cur, const State& ref) const {
  int changed = 0;
  for (std::size_t j = 0; j < cur.size() && j < ref.size(); ++j)
    if (cur[j] != ref[j] && cur[j] != xbool::UNKNOWN) {
      cur[j] = xbool::UNKNOWN;
      ++changed;
    }
  return changed;
}

std::string TSim::state_string(const State& s) const {
  std::string r;
  for (xbool::value v : s)
    r += v == xbool::TRUE ? '1' : v == xbool::FALSE ? '0' : 'x';
  return r;
}

} // namespace tenic3
