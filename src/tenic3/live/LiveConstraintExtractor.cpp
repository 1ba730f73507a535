/*
 * Strengthens a liveness property with facts about signals that settle, found on a solver holding
 * two consecutive time frames. The constructor fixes a candidate list; extraction then alternates
 * a search for signals that cannot fall with a search for settled signals whose value a fairness
 * target dictates. Each find goes back into the solver as clauses, so it can help to prove the
 * next one. The facts are conjoined into one AIG literal, which the last step folds into the
 * property. Both searches use a solver and a converter owned by the extraction call, so they work
 * only while it runs.
 */
#include "tenic3/live/LiveConstraintExtractor.h"

#include <algorithm>
#include <ostream>
#include <memory>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/prover/Prover.h"

namespace tenic3 {

namespace {

// The seeded shuffle of the candidate list.
class Shuffle {
public:
  explicit Shuffle(int seed) : state_(static_cast<std::uint32_t>(seed)) {}
  void operator()(std::vector<unsigned long>& v) {
    const std::uint32_t n = static_cast<std::uint32_t>(v.size());
    // Position k swaps with a j in [k, n-1]: for n = 5 and k = 3 the remainder is modulo 2, so j
    // is 3 or 4. The state carries over between calls, so a second list continues the sequence of
    // the first.
    for (std::uint32_t k = 0; k < n; ++k) {
      state_ = state_ * 25214903917ULL + 11;
      const std::uint32_t j = k + (static_cast<std::uint32_t>(state_) >> 16) % (n - k);
      std::swap(v[k], v[j]);
    }
  }

private:
  std::uint64_t state_;
};

void sort_nodes(std::vector<unsigned long>& v) {
  std::sort(v.begin(), v.end(), aig_lt);
}

} // namespace

LiveConstraintExtractor::LiveConstraintExtractor(Options options, Model* model)
    : options_(std::move(options)), model_(model), unroller_(model, true), solver_(nullptr),
      converter_(nullptr), assumptions_(2), monitor_ok_(0), monitor_started_(0) {
  Shuffle shuffle(options_.seed);
  candidates_ = model->statevars();
  // The shuffle only matters for which candidates survive the cut below; the last sort of the
  // constructor undoes its order.
  shuffle(candidates_);
  AigManager& m = *model->aig_mgr;
  if (options_.simpl_live_extract >= 2) {
    std::vector<unsigned long> gates;
    for (std::size_t id = 1; id <= m.node_count(); ++id) {
      const unsigned long lit = AigManager::aig_lit(m.node_at(id));
      if (AigManager::aig_is_and(lit)) gates.push_back(lit);
    }
    // Sorting first makes the shuffle start from the aig_lt order instead of the order of node
    // ids.
    sort_nodes(gates);
    shuffle(gates);
    candidates_.insert(candidates_.end(), gates.begin(), gates.end());
  }
  // Latches come first in the list, so gates are cut first: with a limit of 100, 80 latches and
  // 500 gates leave all latches and 20 gates. A limit of 0 or less means no cut.
  if (options_.simpl_live_extract_max > 0 &&
      candidates_.size() > static_cast<std::size_t>(options_.simpl_live_extract_max))
    candidates_.resize(static_cast<std::size_t>(options_.simpl_live_extract_max));
  sort_nodes(candidates_);
}

// Valid only for nodes entered in frame_lits_ by the running extraction; an id past the end of the
// table throws. The table holds positive literals, so a negated lit flips both frames.
std::pair<SatLit, SatLit> LiveConstraintExtractor::frames(unsigned long lit) const {
  std::pair<SatLit, SatLit> p = frame_lits_.at(AigManager::aig_node(lit)->id);
  if (AigManager::aig_is_negated(lit)) p = {-p.first, -p.second};
  return p;
}

void LiveConstraintExtractor::operator()(std::uint64_t prop_index) {
  // Extraction only appends to this list, so it has to be emptied here for the record to describe
  // a single property.
  constraints_.clear();
  add_stabilizing_constraint(prop_index, extract_stabilizing_constraint(prop_index));
}

unsigned long LiveConstraintExtractor::extract_stabilizing_constraint(std::uint64_t prop_index) {
  SatSolverFactory* factory = SatSolverFactory::get("minisat-core");
  if (!factory) factory = options_.sat_factory();
  if (!factory) throw Prover::error("unknown solver `" + options_.sat_solver + "'");
  std::unique_ptr<SatSolver> solver(factory->new_satsolver(false));
  CnfConv converter(unroller_.target(), solver.get(), false, false, false);
  // Lent to find_monotonic and find_fixed for the length of this call; both pointers are cleared
  // again before returning, as the objects are locals.
  solver_ = solver.get();
  converter_ = &converter;
  const int verbosity = options_.verbosity;
  if (verbosity >= 1)
    options_.logger().out() << "liveextract: searching for stabilizing constraints for property "
                            << prop_index << std::endl;
  const Property& prop = model_->properties().at(prop_index);
  AigManager& m = *model_->aig_mgr;
  std::vector<unsigned long> targets;
  // Encoding 2 later strengthens each fairness condition by itself, so each is a target of its
  // own. Otherwise the only target is the justice signal, the negated formula.
  if (options_.live_extract_encoding == 2 && prop.fairness && !prop.fairness->empty()) {
    for (const auto& pair : *prop.fairness)
      targets.push_back(pair.first);
  } else {
    targets.push_back(AigManager::aig_not(prop.formula));
  }
  // The model's constraint is asserted in both frames, so no query is answered by a step that the
  // model forbids.
  if (model_->constraint() != m.aig_true())
    for (int k = 0; k < 2; ++k)
      solver->add_clause({converter.clausify(unroller_.unroll(model_->constraint(), k))});

  std::vector<unsigned long> candidates = candidates_;
  for (unsigned long c : candidates) {
    const std::size_t id = AigManager::aig_node(c)->id;
    if (frame_lits_.size() <= id) frame_lits_.resize(id + 1, {0, 0});
    frame_lits_[id] = {converter.clausify(unroller_.unroll(c, 0)),
                       converter.clausify(unroller_.unroll(c, 1))};
  }
  std::vector<unsigned long> monotonic, fixed;
  // A fixed value can make further signals monotonic, and a new monotonic signal may turn out
  // fixed. The loop ends when a round adds nothing of one kind.
  for (int iter = 0;; ++iter) {
    if (verbosity >= 1)
      options_.logger().out() << "liveextract: iter " << iter
                              << ", candidates: " << candidates.size()
                              << ", monotonic: " << monotonic.size()
                              << ", constant: " << fixed.size() << std::endl;
    bool any = false;
    // The clauses added for one signal can rule out the fall of a candidate rejected earlier, so
    // both polarities are repeated until neither finds anything.
    for (;;) {
      const bool a = find_monotonic(candidates, monotonic, true);
      const bool b = find_monotonic(candidates, monotonic, false);
      if (!a && !b) break;
      any = true;
    }
    if (!any) break;
    const bool found = find_fixed(targets, monotonic, fixed);
    if (!found) break;
  }
  if (verbosity >= 1)
    options_.logger().out() << "liveextract: found " << monotonic.size() << " monotonic and "
                            << fixed.size() << " constant signals" << std::endl;
  sort_nodes(monotonic);
  sort_nodes(fixed);
  unsigned long result = m.aig_true();
  std::size_t n_monotonic = 0, n_fixed = 0;
  // A monotonic latch contributes l == next(l), built as "both or neither". Gates are skipped
  // because only latches have a next-state function; they have served their purpose as clauses in
  // the solver.
  for (unsigned long l : monotonic) {
    const unsigned long latch = AigManager::aig_positive(l);
    if (!model_->is_statevar(latch)) continue;
    unsigned long next = model_->next_value(latch);
    if (AigManager::aig_is_negated(l)) next = AigManager::aig_not(next);
    const unsigned long both = m.aig_and(l, next);
    const unsigned long neither = m.aig_and(AigManager::aig_not(l), AigManager::aig_not(next));
    result = m.aig_and(result, AigManager::aig_not(m.aig_and(AigManager::aig_not(both),
                                                             AigManager::aig_not(neither))));
    ++n_monotonic;
  }
  for (unsigned long f : fixed) {
    // Below level 3 a fixed gate is left out of the conjunction, though its clause may already
    // have helped to fix a latch.
    if (options_.simpl_live_extract < 3 && !model_->is_statevar(AigManager::aig_positive(f)))
      continue;
    result = m.aig_and(result, f);
    ++n_fixed;
  }
  if (verbosity >= 1)
    options_.logger().out() << "liveextract: added " << n_monotonic + n_fixed
                            << " stabilizing constraints (" << n_monotonic << " monotonic, "
                            << n_fixed << " constant)" << std::endl;
  solver_ = nullptr;
  converter_ = nullptr;
  return result;
}

// Moves each candidate that cannot fall, or cannot rise when negated is set, from candidates to
// monotonic. Returns whether there was one.
bool LiveConstraintExtractor::find_monotonic(std::vector<unsigned long>& candidates,
                                             std::vector<unsigned long>& monotonic, bool negated) {
  bool found = false;
  auto signal = [&](std::size_t k) {
    return negated ? AigManager::aig_not(candidates[k]) : candidates[k];
  };
  std::size_t i = 0;
  while (i < candidates.size()) {
    if (options_.verbosity >= 2)
      options_.logger().out() << "liveextract: find_monotonic[" << i
                              << "]: " << candidates.size() - i << std::endl;
    const unsigned long x = signal(i);
    const std::pair<SatLit, SatLit> xf = frames(x);
    // Asks for a step with x true now and false next. No such step means that x, once true, stays
    // true.
    assumptions_[0] = xf.first;
    assumptions_[1] = -xf.second;
    // Random polarities vary the models, which gives one model the chance to reject several
    // candidates in the scan below.
    solver_->set_random_polarity(true);
    const bool falls = solver_->solve(assumptions_);
    solver_->set_random_polarity(false);
    if (falls) {
      // Every later candidate that falls in the same model is no candidate
      // either: move it behind x.
      for (std::size_t j = i + 1; j < candidates.size(); ++j) {
        const std::pair<SatLit, SatLit> yf = frames(signal(j));
        if (solver_->get_model_value(yf.first) == SAT_TRUE &&
            solver_->get_model_value(yf.second) == SAT_FALSE) {
          // Indices up to i hold the rejected ones. With i = 0 and only candidate 2 falling as
          // well, i becomes 1, candidates 1 and 2 trade places, and the next query starts at 2.
          ++i;
          std::swap(candidates[i], candidates[j]);
        }
      }
      ++i;
      continue;
    }
    monotonic.push_back(x);
    constraints_.push_back({x, 0, 0});
    // The first clause is what the query just proved. The second also forbids the rise, which
    // restricts later queries to the part of a run where x has settled.
    solver_->add_clause({-xf.first, xf.second});
    solver_->add_clause({xf.first, -xf.second});
    // The last candidate fills the gap, so i stays put in order to test it next.
    candidates[i] = candidates.back();
    candidates.pop_back();
    found = true;
  }
  return found;
}

// Moves a settled signal from monotonic to fixed when one of its values cannot occur together with
// some target. The signal may settle at either value, so the sign stored in monotonic is dropped
// and both are tried.
bool LiveConstraintExtractor::find_fixed(const std::vector<unsigned long>& targets,
                                         std::vector<unsigned long>& monotonic,
                                         std::vector<unsigned long>& fixed) {
  bool found = false;
  std::vector<SatLit> target_lits;
  for (unsigned long g : targets)
    target_lits.push_back(converter_->clausify(unroller_.unroll(g, 0)));
  std::size_t i = 0;
  while (i < monotonic.size()) {
    const unsigned long node = AigManager::aig_positive(monotonic[i]);
    const SatLit m0 = frames(node).first;
    unsigned long f = 0, guard = 0;
    for (int polarity = 0; polarity < 2 && !f; ++polarity)
      for (std::size_t t = 0; t < targets.size() && !f; ++t) {
        assumptions_[0] = polarity == 0 ? m0 : -m0;
        assumptions_[1] = target_lits[t];
        if (!solver_->solve(assumptions_)) {
          // If node true excludes the target, a fair run must settle at node false, so f is the
          // negation; if node false excludes it, f is the node itself.
          f = polarity == 0 ? AigManager::aig_not(node) : node;
          guard = targets[t];
        }
      }
    if (!f) {
      ++i;
      continue;
    }
    fixed.push_back(f);
    // The monotonic entry of the same signal stays in the record. Entries keep the order of
    // discovery, since each was proved with the clauses of those before it.
    constraints_.push_back({f, 1, guard});
    monotonic[i] = monotonic.back();
    monotonic.pop_back();
    // Frame 0 is enough: the equality clauses added when the signal was found monotonic carry the
    // value to frame 1.
    solver_->add_clause({frames(f).first});
    found = true;
  }
  return found;
}

void LiveConstraintExtractor::add_stabilizing_constraint(std::uint64_t prop_index,
                                                         unsigned long constraint) {
  Property& prop = model_->properties().at(prop_index);
  fairness_.clear();
  if (prop.fairness) fairness_ = *prop.fairness;
  AigManager& m = *model_->aig_mgr;
  // Nothing was found, so the property stays as it is; fairness_ already holds its conditions.
  if (constraint == m.aig_true()) return;
  auto lit_or = [&](unsigned long a, unsigned long b) {
    return AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
  };
  switch (options_.live_extract_encoding) {
  case 1:
    // The new justice signal is the constraint and the old justice signal together; where the
    // constraint is false, the formula is true.
    prop.formula = AigManager::aig_not(m.aig_and(constraint, AigManager::aig_not(prop.formula)));
    // The justice signal as the single condition the engines count.
    if (fairness_.size() <= 1) {
      fairness_.assign(1, {AigManager::aig_not(prop.formula), 0});
      prop.set_fairness(fairness_);
    }
    break;
  case 2: {
    // A property without conditions of its own has its justice signal.
    if (fairness_.empty()) fairness_.emplace_back(AigManager::aig_not(prop.formula), 0);
    for (auto& pair : fairness_)
      pair.first = m.aig_and(pair.first, constraint);
    // The strengthened conditions are folded into one justice signal, whose negation becomes the
    // formula.
    const unsigned long justice =
        model_->multi_fairness_degeneralisation(fairness_, options_.live_single_fairness_encoding);
    prop.formula = AigManager::aig_not(justice);
    prop.set_fairness(fairness_);
    break;
  }
  default: {
    // The free input lets a run choose the step from which the constraint is claimed to hold for
    // good.
    const unsigned long input = m.aig_var(model_->next_var_index++);
    const unsigned long started = m.aig_var(model_->next_var_index++);
    const unsigned long ok = m.aig_var(model_->next_var_index++);
    model_->add_aiger_input(input);
    // True from the chosen step on: the latch remembers the input for all later steps.
    const unsigned long now = lit_or(started, input);
    model_->add_aiger_latch(started, m.aig_false(), now);
    // Drops for good one step after the constraint fails. If the input fires at step 3 and the
    // constraint fails at step 5, ok is still true at 5 and false from 6 on, so justice counts
    // only finitely often on that run.
    model_->add_aiger_latch(
        ok, m.aig_true(),
        m.aig_and(ok, AigManager::aig_not(m.aig_and(now, AigManager::aig_not(constraint)))));
    prop.formula =
        AigManager::aig_not(m.aig_and(m.aig_and(ok, now), AigManager::aig_not(prop.formula)));
    monitor_ok_ = ok;
    monitor_started_ = started;
    break;
  }
  }
}

} // namespace tenic3
