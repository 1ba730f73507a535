// Completion of counterexamples found on a simplified model: the prefix
// that a temporal decomposition skipped is found again by BMC, literals are
// moved to the original model, latch values are recomputed by ternary
// simulation and liveness loops are closed on the original model.
#include <ostream>
#include <unordered_map>

#include "tenic3/aig/AigManager.h"
#include "tenic3/bmc/BMC.h"
#include "tenic3/bmc/SeqSimpl.h"
#include "tenic3/model/TernaryEvaluator.h"

namespace tenic3 {

namespace {

// BMC driven towards an explicit target with chosen depths.
class SeqSimplBMC : public BMC {
public:
  using BMC::BMC;
};

xbool::value value_of_sign(unsigned long lit) {
  return AigManager::aig_is_negated(lit) ? xbool::FALSE : xbool::TRUE;
}

} // namespace

void SeqSimpl::get_trace(unsigned long prop_index, const Prover::Trace& cex, int loop,
                         Prover::Trace* out, int& out_loop) {
  out->clear();
  std::size_t prefix = 0;
  AigManager& om = *orig_->aig_mgr;
  // Original latches and inputs by variable index.
  std::unordered_map<int, unsigned long> latch_of, input_of;
  std::unordered_map<unsigned long, std::size_t> latch_pos, input_pos;
  for (std::size_t i = 0; i < orig_->statevars().size(); ++i) {
    latch_of[AigManager::aig_var_index(orig_->statevars()[i])] = orig_->statevars()[i];
    latch_pos[orig_->statevars()[i]] = i;
  }
  for (std::size_t i = 0; i < orig_->inputs().size(); ++i) {
    input_of[AigManager::aig_var_index(orig_->inputs()[i])] = orig_->inputs()[i];
    input_pos[orig_->inputs()[i]] = i;
  }
  // The literal of the original model with the same variable and sign, or 0.
  auto translate = [&](unsigned long lit, bool latches, bool inputs) -> unsigned long {
    const int idx = AigManager::aig_var_index(lit);
    if (latches) {
      auto it = latch_of.find(idx);
      if (it != latch_of.end()) return it->second ^ (lit & 1UL);
    }
    if (inputs) {
      auto it = input_of.find(idx);
      if (it != input_of.end()) return it->second ^ (lit & 1UL);
    }
    return 0;
  };

  if (td_applied_) {
    if (verbosity_ != 0)
      opts_.logger().out() << "tdecomp: completing cex trace with " << td_depth_ << " initial steps"
                           << std::endl;
    Options defaults;
    defaults.set_logger(&opts_.logger());
    SeqSimplBMC bmc(defaults, orig_, 0);
    unsigned long target = om.aig_true();
    if (!cex.empty())
      for (unsigned long lit : cex[0])
        if (unsigned long t = translate(lit, true, false)) target = om.aig_and(target, t);
    bmc.min_depth = td_depth_;
    bmc.max_depth = td_depth_;
    if (bmc.do_prove(target, false) == Verdict::VIOLATED) {
      bmc.get_counterexample_trace(out);
      if (!out->empty()) out->pop_back();
    }
    prefix = out->size();
  }

  for (const auto& step : cex) {
    out->emplace_back();
    for (unsigned long lit : step)
      if (unsigned long t = translate(lit, true, true)) out->back().push_back(t);
  }

  if (!td_applied_ && !substituted_ && !opts_.full_cex) {
    out_loop = loop >= 0 ? loop + static_cast<int>(prefix) : loop;
    return;
  }

  if (verbosity_ != 0)
    opts_.logger().out() << "seqsimpl: completing cex trace with simulation" << std::endl;
  const bool live = prop_index < orig_->properties().size() &&
                    orig_->properties()[prop_index].kind == Property::LIVENESS;
  const xbool::value fill = live || opts_.full_cex ? xbool::FALSE : xbool::UNKNOWN;
  const std::vector<unsigned long>& latches = orig_->statevars();
  const std::vector<unsigned long>& inputs = orig_->inputs();

  std::vector<xbool::value> state(latches.size(), fill);
  for (std::size_t i = 0; i < latches.size(); ++i) {
    const unsigned long iv = orig_->init_value(latches[i]);
    if (iv == om.aig_true())
      state[i] = xbool::TRUE;
    else if (iv == om.aig_false())
      state[i] = xbool::FALSE;
    else if (iv == latches[i] && !opts_.full_cex)
      state[i] = xbool::UNKNOWN;
  }
  if (!out->empty())
    for (unsigned long lit : (*out)[0]) {
      auto it = latch_pos.find(AigManager::aig_positive(lit));
      if (it != latch_pos.end()) state[it->second] = value_of_sign(lit);
    }
  TernaryEvaluator ev(orig_);
  ev.eval_default_inputs(state);

  // The latch values recorded at each step, for closing loops.
  std::vector<std::vector<xbool::value>> recorded;
  // Writes the inputs and the current latch values into step, then steps.
  auto advance = [&](std::vector<unsigned long>& step, const std::vector<xbool::value>& in,
                     bool all_inputs) {
    if (all_inputs) {
      step.clear();
      for (std::size_t i = 0; i < inputs.size(); ++i)
        step.push_back(in[i] == xbool::TRUE ? inputs[i] : AigManager::aig_not(inputs[i]));
    }
    const std::vector<xbool::value>& cur = ev.current_state();
    for (std::size_t i = 0; i < latches.size(); ++i) {
      if (cur[i] == xbool::TRUE)
        step.push_back(latches[i]);
      else if (cur[i] == xbool::FALSE)
        step.push_back(AigManager::aig_not(latches[i]));
    }
    recorded.push_back(cur);
    ev.set_inputs(in);
  };
  auto step_inputs = [&](const std::vector<unsigned long>& step) {
    std::vector<xbool::value> in(inputs.size(), fill);
    for (unsigned long lit : step) {
      auto it = input_pos.find(AigManager::aig_positive(lit));
      if (it != input_pos.end()) in[it->second] = value_of_sign(lit);
    }
    return in;
  };

  const std::size_t steps = out->size();
  for (std::size_t k = 0; k < steps; ++k) {
    std::vector<unsigned long>& step = (*out)[k];
    const std::vector<xbool::value> in = step_inputs(step);
    std::vector<unsigned long> kept;
    for (unsigned long lit : step)
      if (input_pos.count(AigManager::aig_positive(lit))) kept.push_back(lit);
    step.swap(kept);
    // A complete trace gives every input at every step, unset ones false.
    advance(step, in, live || opts_.full_cex);
  }

  if (loop >= 0 && live) {
    const std::size_t L = static_cast<std::size_t>(loop) + prefix;
    const std::size_t N0 = out->size();
    // The engine's loop body, replayed in the loaded model until its latches
    // come back. The loop may only close on whole copies of the body: its
    // fairness conditions hold somewhere in each copy, and a loop over part
    // of a copy may miss them.
    const std::size_t body = N0 > L ? N0 - L : 0;
    std::size_t cursor = N0;
    std::size_t added = 0;
    for (;;) {
      const std::vector<xbool::value>& s = ev.current_state();
      bool hit = false;
      std::size_t found = L;
      if (latches.empty()) {
        hit = L < out->size();
      } else if (body > 0 && (out->size() - L) % body == 0) {
        for (std::size_t k = L; k < recorded.size() && !hit; k += body)
          if (recorded[k] == s) {
            hit = true;
            found = k;
          }
      }
      if (hit) {
        if (verbosity_ != 0 && added > 0)
          opts_.logger().out() << "extended looping trace from size " << out->size() - added
                               << " to size " << out->size() << std::endl;
        out_loop = static_cast<int>(found);
        return;
      }
      if (L >= N0) break; // no loop body to replay
      if (verbosity_ != 0 && added > 0 && added % 10 == 0)
        opts_.logger().out() << "extending trace to size " << out->size() << std::endl;
      if (cursor >= N0) cursor = L;
      const std::vector<xbool::value> in = step_inputs((*out)[cursor]);
      ++cursor;
      out->emplace_back();
      advance(out->back(), in, true);
      ++added;
    }
  }
  out_loop = loop >= 0 ? loop + static_cast<int>(prefix) : loop;
}

} // namespace tenic3
