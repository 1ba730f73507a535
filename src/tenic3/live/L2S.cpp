/*
 * Reduces a liveness property to a safety property on a copy of the model, lets another engine
 * decide it, and turns a finite counterexample of the copy back into a lasso. initialize copies
 * the model and adds, by one of three encodings, shadow latches that remember a loop-start state
 * and flags that notice the justice signal inside the loop. get_counterexample_trace finds the
 * loop start, drops the added variables and calls close_lasso when the cone leaves out some
 * latches. The inner engine works on the copy held here, and shadows_ and loop_latches_ correspond
 * by position.
 */
#include "tenic3/live/L2S.h"

#include <map>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/COIManager.h"
#include "tenic3/model/TernaryEvaluator.h"

namespace tenic3 {

L2S::L2S(const std::string& engine, const Options& options, Model* model, std::uint64_t prop_index)
    : engine_name_(engine), options_(options), model_(model), prop_index_(prop_index),
      bound_callback_(nullptr), l2s_model_(&options_), save_input_(0), kind_(0) {}

L2S::~L2S() {
  // The engine was given a pointer to l2s_model_, so it must go first.
  prover_.reset();
}

Verdict L2S::prove() {
  if (!initialize()) return Verdict::UNDECIDED;
  return prover_->prove();
}

bool L2S::initialize() {
  if (model_->properties().at(prop_index_).kind != Property::LIVENESS) return false;
  // The cast turns a negative kind into a huge number, so the one comparison below rejects it too.
  const unsigned k = static_cast<unsigned>(options_.l2s_kind);
  if (k > 2) return false;
  kind_ = static_cast<int>(k);
  model_->copy_to(l2s_model_);
  shadows_.clear();
  save_input_ = 0;
  {
    // The cone is found in the model, whose fairness conditions are over
    // its own manager, and taken to the copy by variable index.
    const Property& p = model_->properties()[prop_index_];
    std::vector<unsigned long> roots{p.formula};
    if (p.fairness)
      for (const auto& [condition, monitor] : *p.fairness) {
        if (condition != 0) roots.push_back(condition);
        if (monitor != 0) roots.push_back(monitor);
      }
    loop_latches_.clear();
    for (unsigned long l : COIManager(model_).cone_latches(roots))
      loop_latches_.push_back(l2s_model_.aig_mgr->aig_var(AigManager::aig_var_index(l)));
  }
  const unsigned long bad = k == 0 ? encode_0() : k == 1 ? encode_1() : encode_2();
  // bad marks the loops to be found, and a safety formula states what must hold, hence the
  // negation. The property goes last, so its index is size() - 1.
  l2s_model_.add_aiger_property(AigManager::aig_not(bad), Property::SAFETY);
  prover_.reset();
  prover_.reset(
      Prover::get(engine_name_, options_, &l2s_model_, l2s_model_.properties().size() - 1));
  if (!prover_) return false;
  if (bound_callback_) prover_->set_search_bound_callback(bound_callback_);
  return true;
}

// get_counterexample_trace tells added variables from the model's by index, so additions must take
// indices from the model's next free one upwards.
unsigned long L2S::fresh() {
  return l2s_model_.aig_mgr->aig_var(l2s_model_.next_var_index++);
}

unsigned long L2S::iff(unsigned long a, unsigned long b) {
  AigManager& m = *l2s_model_.aig_mgr;
  return or2(m.aig_and(a, b), m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
}

unsigned long L2S::or2(unsigned long a, unsigned long b) {
  AigManager& m = *l2s_model_.aig_mgr;
  return AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
}

unsigned long L2S::encode_0() {
  AigManager& m = *l2s_model_.aig_mgr;
  const std::vector<unsigned long> latches = loop_latches_;
  const unsigned long x = fresh();
  l2s_model_.add_aiger_input(x);
  save_input_ = x;
  unsigned long bad = m.aig_true();
  for (unsigned long s : latches) {
    const unsigned long c = fresh();
    // With x true the shadow takes the current s, otherwise it keeps its value. A save at step 2
    // shows in the shadows from step 3 on.
    const unsigned long next = or2(m.aig_and(x, s), m.aig_and(AigManager::aig_not(x), c));
    l2s_model_.add_aiger_latch(c, l2s_model_.init_value(s), next);
    shadows_.push_back(c);
    // Comparing next values finds the loop a step early: with the save at step 2, bad at step 4
    // means the state of step 5 equals that of step 2, so steps 2 to 4 form the loop.
    bad = m.aig_and(bad, iff(l2s_model_.next_value(s), next));
  }
  const unsigned long justice = AigManager::aig_not(l2s_model_.properties()[prop_index_].formula);
  const unsigned long e = fresh();
  // A save forgets justice seen before it, but justice in the saving step itself counts, as that
  // step belongs to the loop.
  const unsigned long e_next = or2(justice, m.aig_and(e, AigManager::aig_not(x)));
  l2s_model_.add_aiger_latch(e, m.aig_false(), e_next);
  return m.aig_and(bad, e_next);
}

unsigned long L2S::frozen_shadows() {
  AigManager& m = *l2s_model_.aig_mgr;
  const std::vector<unsigned long> latches = loop_latches_;
  unsigned long equal = m.aig_true();
  for (unsigned long s : latches) {
    const unsigned long c = fresh();
    // A latch with itself as initial and next value holds one arbitrary value throughout, so the
    // engine is free to guess the loop-start state in advance.
    l2s_model_.add_aiger_latch(c, c, c);
    shadows_.push_back(c);
    equal = m.aig_and(equal, iff(s, c));
  }
  return equal;
}

// The triggered and seen latches of encodings 1 and 2; returns the next
// state of seen.
static unsigned long add_trigger(Model& model, unsigned long equal, unsigned long justice,
                                 unsigned long t, unsigned long e) {
  AigManager& m = *model.aig_mgr;
  auto or2 = [&m](unsigned long a, unsigned long b) {
    return AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
  };
  // The step that reaches the guessed state counts already, although t is set only from the next
  // step on. If equal and justice both hold at step 2, e is true from step 3.
  const unsigned long t_or_e = or2(t, equal);
  model.add_aiger_latch(t, m.aig_false(), t_or_e);
  const unsigned long e_next = or2(e, m.aig_and(justice, t_or_e));
  model.add_aiger_latch(e, m.aig_false(), e_next);
  return e_next;
}

unsigned long L2S::encode_1() {
  AigManager& m = *l2s_model_.aig_mgr;
  const std::vector<unsigned long>& latches = loop_latches_;
  const unsigned long equal = frozen_shadows();
  const unsigned long justice = AigManager::aig_not(l2s_model_.properties()[prop_index_].formula);
  const unsigned long t = fresh();
  const unsigned long e = fresh();
  const unsigned long e_next = add_trigger(l2s_model_, equal, justice, t, e);
  unsigned long bad = m.aig_true();
  // shadows_[i] belongs to latches[i] because frozen_shadows filled the list in that order.
  for (size_t i = 0; i < latches.size(); ++i)
    bad = m.aig_and(bad, iff(l2s_model_.next_value(latches[i]), shadows_[i]));
  return m.aig_and(bad, e_next);
}

unsigned long L2S::encode_2() {
  AigManager& m = *l2s_model_.aig_mgr;
  const unsigned long equal = frozen_shadows();
  const unsigned long justice = AigManager::aig_not(l2s_model_.properties()[prop_index_].formula);
  const unsigned long t = fresh();
  const unsigned long e = fresh();
  add_trigger(l2s_model_, equal, justice, t, e);
  // Here the repeated state itself is the last step: reached first at step 1 and again at step 4,
  // the trace ends with step 4, which get_counterexample_trace drops, leaving steps 1 to 3 as the
  // loop.
  return m.aig_and(equal, e);
}

int L2S::get_counterexample_trace(Trace* out) {
  if (!prover_) return -2;
  Trace trace;
  if (prover_->get_counterexample_trace(&trace) != -1 || trace.empty()) return -2;
  const int base_vars = model_->next_var_index;
  const std::vector<unsigned long>& latches = loop_latches_;
  // The guessed loop-start state, by latch variable index, read from the
  // shadows in the last step.
  std::map<int, bool> loop_state;
  {
    std::map<int, size_t> shadow_of;
    for (size_t i = 0; i < shadows_.size(); ++i)
      shadow_of[AigManager::aig_var_index(shadows_[i])] = i;
    for (unsigned long lit : trace.back()) {
      auto it = shadow_of.find(AigManager::aig_var_index(lit));
      if (it != shadow_of.end())
        loop_state[AigManager::aig_var_index(latches[it->second])] =
            !AigManager::aig_is_negated(lit);
    }
  }
  std::map<int, bool> is_loop_latch;
  for (unsigned long s : loop_latches_)
    is_loop_latch[AigManager::aig_var_index(s)] = true;
  int loop = -2;
  Trace lasso;
  for (size_t i = 0; i < trace.size(); ++i) {
    const std::vector<unsigned long>& step = trace[i];
    // A later save overwrites the shadows, so the last one counts. In the other encodings the
    // first visit to the guessed state sets the trigger, so the first match counts.
    if (kind_ == 0) {
      for (unsigned long lit : step)
        if (AigManager::aig_positive(lit) == save_input_ && !AigManager::aig_is_negated(lit))
          loop = static_cast<int>(i);
    } else if (loop == -2) {
      bool match = true;
      for (unsigned long lit : step) {
        const int v = AigManager::aig_var_index(lit);
        if (!is_loop_latch.count(v)) continue;
        auto it = loop_state.find(v);
        if (it == loop_state.end() || it->second == AigManager::aig_is_negated(lit)) {
          match = false;
          break;
        }
      }
      if (match) loop = static_cast<int>(i);
    }
    std::vector<unsigned long> mapped;
    for (unsigned long lit : step) {
      const int v = AigManager::aig_var_index(lit);
      if (v >= base_vars) continue;
      const unsigned long var = model_->aig_mgr->aig_var(v);
      mapped.push_back(AigManager::aig_is_negated(lit) ? AigManager::aig_not(var) : var);
    }
    lasso.push_back(std::move(mapped));
  }
  // Without a save the shadows still hold their initial copy of step 0,
  // which the state after the last step therefore equals.
  if (kind_ == 0 && loop == -2) loop = 0;
  if (kind_ == 2) lasso.pop_back();
  // The loop was closed on the cone's latches only; the others may still differ at its two ends.
  if (loop >= 0 && loop_latches_.size() < model_->statevars().size())
    loop = close_lasso(lasso, loop);
  for (std::vector<unsigned long>& step : lasso)
    out->push_back(std::move(step));
  return loop;
}

// Replays the trace in the original model with fixed inputs, then repeats the loop's inputs until
// a complete state recurs at the loop start. With the inputs fixed each state determines the next,
// and states are finitely many, so this ends.
int L2S::close_lasso(Trace& lasso, int loop) const {
  const AigManager& m = *model_->aig_mgr;
  const unsigned long t = m.aig_true();
  const std::vector<unsigned long>& latches = model_->statevars();
  const std::vector<unsigned long>& inputs = model_->inputs();
  const auto known = [](bool b) { return b ? xbool::TRUE : xbool::FALSE; };
  // The inputs of every step, open ones false.
  std::vector<std::vector<xbool::value>> ins;
  std::vector<xbool::value> first;
  for (size_t i = 0; i < lasso.size(); ++i) {
    std::map<unsigned long, bool> listed;
    for (unsigned long lit : lasso[i])
      listed[AigManager::aig_positive(lit)] = !AigManager::aig_is_negated(lit);
    std::vector<xbool::value> in;
    for (unsigned long v : inputs) {
      auto it = listed.find(v);
      in.push_back(known(it != listed.end() && it->second));
    }
    ins.push_back(std::move(in));
    if (i != 0) continue;
    // Latch values are read from step 0 only; later ones follow from the next-state functions.
    for (unsigned long v : latches) {
      const unsigned long init = model_->init_value(v);
      auto it = listed.find(v);
      first.push_back(init == t                        ? xbool::TRUE
                      : init == AigManager::aig_not(t) ? xbool::FALSE
                                                       : known(it != listed.end() && it->second));
    }
  }
  TernaryEvaluator ev(model_);
  std::vector<xbool::value> state = first;
  // A latch whose initial value is a formula takes that value.
  ev.eval(state, ins[0], false);
  for (size_t k = 0; k < latches.size(); ++k) {
    const unsigned long init = model_->init_value(latches[k]);
    if (init != t && init != AigManager::aig_not(t) && init != latches[k])
      state[k] = ev.value_of(init);
  }
  Trace full;
  auto step = [&](const std::vector<xbool::value>& in) {
    ev.eval(state, in, false);
    std::vector<unsigned long> listed;
    for (size_t k = 0; k < inputs.size(); ++k)
      listed.push_back(in[k] == xbool::TRUE ? inputs[k] : AigManager::aig_not(inputs[k]));
    for (size_t k = 0; k < latches.size(); ++k)
      listed.push_back(state[k] == xbool::TRUE ? latches[k] : AigManager::aig_not(latches[k]));
    full.push_back(std::move(listed));
    for (size_t k = 0; k < latches.size(); ++k)
      state[k] = ev.value_of(model_->next_value(latches[k]));
  };
  std::map<std::vector<xbool::value>, size_t> start_of; // loop-start state -> its round
  for (size_t i = 0; i < lasso.size(); ++i) {
    if (static_cast<int>(i) == loop) start_of[state] = 0;
    step(ins[i]);
  }
  const size_t length = lasso.size() - static_cast<size_t>(loop);
  for (size_t round = 1;; ++round) {
    // emplace keeps an existing entry, so it->second is the round that first had this state. With
    // loop 1 and length 3, a state of round 1 seen again in round 2 gives loop start 1 + 1 * 3 = 4
    // in a trace of 7 steps.
    auto [it, fresh_state] = start_of.emplace(state, round);
    if (!fresh_state) {
      lasso = std::move(full);
      return loop + static_cast<int>(it->second * length);
    }
    for (size_t i = static_cast<size_t>(loop); i < ins.size(); ++i)
      step(ins[i]);
  }
}

bool L2S::get_final_invariant(Clauses*) {
  return false;
}

Stats L2S::get_stats() {
  return prover_ ? prover_->get_stats() : Stats();
}

bool L2S::set_search_bound_callback(const SearchBoundCallback* callback) {
  // Kept for an engine that initialize creates later, which would otherwise miss it.
  bound_callback_ = callback;
  if (prover_) prover_->set_search_bound_callback(callback);
  return true;
}

} // namespace tenic3
