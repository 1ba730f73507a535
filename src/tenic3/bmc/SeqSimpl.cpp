/*
 * Shrinks a model by replacing constant and equivalent latches, and can fold a number of first
 * steps into the initial state. simplify() runs the passes on the original model, puts the result
 * in model_ and derives the folding depth from the ternary simulation; td() then works on model_
 * in place, so it has to come after simplify(). The simulation and induction passes fill their
 * output model even when they find nothing, which lets them be chained.
 */
#include "tenic3/bmc/SeqSimpl.h"

#include <algorithm>
#include <ostream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Coi.h"
#include "tenic3/model/TSim.h"
#include "tenic3/unroll/ModelUnroll.h"

namespace tenic3 {

namespace {

// An unroller whose frame-0 values the decomposition chooses.
class PresetUnroll : public ModelUnroll {
public:
  using ModelUnroll::ModelUnroll;
  void preset(unsigned long var, unsigned long value) { cache_[{var, 0}] = value; }
};

unsigned long aig_iff(AigManager& m, unsigned long a, unsigned long b) {
  unsigned long both = m.aig_and(a, b);
  unsigned long neither = m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b));
  return AigManager::aig_not(m.aig_and(AigManager::aig_not(both), AigManager::aig_not(neither)));
}

void plain_copy(const Model* in, Model* out) {
  SeqSimpl::Subst none;
  rebuild_model(in, out, none, nullptr, nullptr, nullptr);
}

} // namespace

// model_ points to the copied options, so opts_ must stay declared before it. A depth of -1 makes
// td() a no-op until simplify() has run, and the invariants start at true, the neutral value of a
// conjunction.
SeqSimpl::SeqSimpl(const Options& opts, Model* orig)
    : opts_(opts), orig_(orig), model_(&opts_), verbosity_(opts.verbosity), td_max_(opts.simpl_td),
      td_min_(opts.simpl_td_min), simplified_(false), substituted_(false), td_depth_(-1),
      td_applied_(false), eq_invariant_(orig->aig_mgr->aig_true()),
      reach_invariant_(orig->aig_mgr->aig_true()) {}

unsigned long SeqSimpl::import(Model* m, unsigned long lit) {
  if (m->aig_mgr == orig_->aig_mgr) return lit;
  return orig_->aig_mgr->import(lit, m->aig_mgr);
}

unsigned long SeqSimpl::equalities(Model* m, const std::vector<unsigned long>& order,
                                   const Subst& subst) {
  AigManager& a = *m->aig_mgr;
  unsigned long e = a.aig_true();
  for (unsigned long l : order) {
    auto it = subst.find(l);
    if (it != subst.end()) e = a.aig_and(e, aig_iff(a, l, it->second));
  }
  return import(m, e);
}

// With a maximum of 10 and a minimum of 2, c = 5 gives 5, c = 20 gives 10, and c = 1 or -1 gives
// 2. With a maximum of 0, a positive minimum is the depth whatever c is. Feeding a positive result
// back in returns it unchanged, which do_temporal_decomposition relies on.
int SeqSimpl::compute_td_depth(int c) const {
  const int T = td_max_, M = td_min_;
  if (T < 1 && M < 1) return -1;
  int d;
  if (T == 0 || c < 0) {
    d = M != 0 ? M : c;
  } else {
    int t = std::min(c, T);
    d = M == 0 ? t : std::max(M, t);
  }
  return d > 0 ? d : -1;
}

Model& SeqSimpl::simplify() {
  // Stays -1 unless ternary simulation runs and finds a substitution; at -1 the depth comes from
  // the configured minimum alone.
  int c = -1;
  Model fresh(&opts_);
  simplified_ = do_model_simplification(orig_, &fresh, &c);
  td_depth_ = compute_td_depth(c);
  if (simplified_) {
    fresh.transfer_to(model_);
  } else {
    Model copy(&opts_);
    plain_copy(orig_, &copy);
    copy.transfer_to(model_);
  }
  if (simplified_ && verbosity_ != 0)
    opts_.logger().out() << "seqsimpl: (" << orig_->statevars().size() << ", "
                         << orig_->inputs().size() << ") -> (" << model_.statevars().size() << ", "
                         << model_.inputs().size() << ")" << std::endl;
  return model_;
}

bool SeqSimpl::do_model_simplification(Model* in, Model* out, int* cycle_start) {
  const int S = opts_.simpl;
  if ((S & 1) && cycle_start && (S & 2)) {
    Model tmp(&opts_);
    // The two calls stand in separate statements because a || between them would skip the second
    // after a success, and the second is the one that fills out.
    bool a = do_simpl_tsim(in, &tmp, cycle_start);
    bool b = do_simpl_vaneijk(&tmp, out);
    return a || b;
  }
  if (cycle_start && (S & 2)) return do_simpl_vaneijk(in, out);
  if (S & 1) return do_simpl_tsim(in, out, cycle_start);
  in->copy_to(*out);
  return false;
}

bool SeqSimpl::do_simpl_tsim(Model* in, Model* out, int* cycle_start) {
  TSim sim(in, verbosity_, opts_.logger());
  sim.simulate(opts_.simpl_tsim_widen);
  std::vector<std::vector<bool>> concrete;
  sim.extract_concrete_states(&concrete);
  const std::vector<unsigned long>& latches = in->statevars();
  Subst subst;
  int constants = 0, equivalences = 0;
  for (std::size_t j = 0; j < latches.size(); ++j) {
    unsigned long l = latches[j];
    if (unsigned long c = sim.is_const(l)) {
      subst[l] = c;
      ++constants;
      continue;
    }
    // An empty vector must not be compared, or two latches without concrete values would count as
    // equal.
    if (j == 0 || concrete[j].empty()) continue;
    // Starting from 0 gives every latch of a group the same earliest partner, so no chains arise:
    // if latches 0, 2 and 5 agree, 2 and 5 both map to 0.
    for (std::size_t i = 0; i < j; ++i)
      if (!concrete[i].empty() && concrete[i] == concrete[j]) {
        subst[l] = latches[i];
        ++equivalences;
        break;
      }
  }
  if (subst.empty()) {
    plain_copy(in, out);
    return false;
  }
  // Tells get_trace() that latch values have to be recomputed on the original model.
  substituted_ = true;
  if (verbosity_ != 0)
    opts_.logger().out() << "tsim: found " << constants << " constants and " << equivalences
                         << " latch equivalences" << std::endl;
  reach_invariant_ = orig_->aig_mgr->aig_and(reach_invariant_, import(in, sim.get_reached(&subst)));
  eq_invariant_ = orig_->aig_mgr->aig_and(eq_invariant_, equalities(in, latches, subst));

  Model w(&opts_);
  Subst map = subst;
  rebuild_model(in, &w, map, nullptr, nullptr, nullptr);
  // Substitution only redirects reads; the cone cut then drops latches that nothing reads any
  // more. Without it the merge would find the same pairs again and the loop would not end. Merging
  // is repeated because it can make further next-state literals equal: once b is replaced by a,
  // latches fed by a and by b agree.
  for (;;) {
    Coi coi(&w);
    Model reduced(&opts_);
    coi.simplify({})->transfer_to(reduced);
    Model w2(&opts_);
    if (merge_equivalent_latches(&reduced, &w2)) {
      w2.transfer_to(w);
      continue;
    }
    reduced.transfer_to(*out);
    break;
  }
  if (cycle_start) *cycle_start = sim.get_cycle_start();
  return true;
}

// Matches latches by next-state literal up to sign, then by initial value. Returns false without
// writing to out when nothing matches.
bool SeqSimpl::merge_equivalent_latches(Model* in, Model* out) {
  AigManager& m = *in->aig_mgr;
  Subst subst;
  std::vector<unsigned long> order;
  std::unordered_map<unsigned long, unsigned long> table;
  for (unsigned long l : in->statevars()) {
    const unsigned long i = in->init_value(l), n = in->next_value(l);
    if (n == m.aig_true() && i == m.aig_true()) {
      subst[l] = m.aig_true();
      order.push_back(l);
      continue;
    }
    if (n == m.aig_false() && i == m.aig_false()) {
      subst[l] = m.aig_false();
      order.push_back(l);
      continue;
    }
    const unsigned long k = AigManager::aig_positive(n);
    auto it = table.find(k);
    if (it == table.end()) {
      // Stores the literal of l whose next value is the positive k. If a has next x and starts
      // false, the entry for x is a; a later b with next !x that starts true differs in sign and
      // has the complementary start, so b becomes !a.
      table[k] = AigManager::aig_is_negated(n) ? AigManager::aig_not(l) : l;
      continue;
    }
    const unsigned long r = it->second, p = AigManager::aig_positive(r);
    const bool same_sign = AigManager::aig_is_negated(r) == AigManager::aig_is_negated(n);
    if (same_sign && i == in->init_value(p)) {
      subst[l] = p;
      order.push_back(l);
    } else if (!same_sign && i == AigManager::aig_not(in->init_value(p))) {
      subst[l] = AigManager::aig_not(p);
      order.push_back(l);
    }
  }
  if (subst.empty()) return false;
  substituted_ = true;
  if (verbosity_ != 0)
    opts_.logger().out() << "seqsimpl: found " << subst.size() << " latch equivalences"
                         << std::endl;
  const unsigned long e = equalities(in, order, subst);
  eq_invariant_ = orig_->aig_mgr->aig_and(eq_invariant_, e);
  reach_invariant_ = orig_->aig_mgr->aig_and(reach_invariant_, e);
  rebuild_model(in, out, subst, nullptr, nullptr, nullptr);
  return true;
}

bool SeqSimpl::do_temporal_decomposition(Model* m, int depth) {
  const int N = compute_td_depth(depth);
  if (N < 1) return false;
  if (verbosity_ != 0) opts_.logger().out() << "tdecomp: unrolling " << N << " cycles" << std::endl;
  AigManager& a = *m->aig_mgr;
  const int32_t first_fresh = m->next_var_index;
  PresetUnroll u(m, false);
  for (unsigned long l : m->statevars()) {
    // An initial value that is not constant is replaced by a fresh variable, free in step 0.
    unsigned long iv = m->init_value(l);
    if (iv != a.aig_true() && iv != a.aig_false()) iv = a.aig_var(m->next_var_index++);
    u.preset(l, iv);
  }
  // The folded step 0 needs inputs of its own, because m's input variables go on to serve as
  // inputs of the shortened model.
  for (unsigned long v : m->inputs())
    u.preset(v, a.aig_var(m->next_var_index++));
  std::vector<unsigned long> init;
  for (unsigned long l : m->statevars())
    init.push_back(u.unroll(l, N));
  // Read before the loop, since each call in it adds to m's constraint, while the folded steps
  // must obey the one that m came with.
  const unsigned long c = m->constraint();
  for (int k = 0; k <= N; ++k)
    m->add_aiger_constraint(u.unroll(c, k));
  for (int32_t idx = first_fresh; idx < m->next_var_index; ++idx)
    m->add_aiger_input(a.aig_var(idx));
  Model fresh(&opts_);
  Subst none;
  rebuild_model(m, &fresh, none, nullptr, &init, nullptr);
  fresh.transfer_to(*m);
  td_depth_ = N;
  return true;
}

// Accepts only a ratio strictly below the factor: 150 of 200 latches left is 75, which passes a
// factor of 80 but not one of 75. A model without latches is refused before the division.
bool SeqSimpl::check_td_factor(const Model& before, const Model& after) const {
  if (before.statevars().empty()) return false;
  const double ratio = static_cast<double>(after.statevars().size()) /
                       static_cast<double>(before.statevars().size()) * 100.0;
  return ratio < opts_.simpl_td_factor;
}

Model& SeqSimpl::td() {
  if (td_depth_ <= 0) return model_;
  Model backup(&opts_);
  plain_copy(&model_, &backup);
  if (!do_temporal_decomposition(&model_, td_depth_)) return model_;
  Model result(&opts_);
  if (opts_.simpl & 1)
    do_simpl_tsim(&model_, &result, nullptr);
  else
    model_.copy_to(result);
  if (check_td_factor(model_, result)) {
    td_applied_ = true;
    if (verbosity_ != 0)
      opts_.logger().out() << "tdecomp: (" << model_.statevars().size() << ", "
                           << model_.inputs().size() << ") -> (" << result.statevars().size()
                           << ", " << result.inputs().size() << ")" << std::endl;
    result.transfer_to(model_);
  } else {
    if (verbosity_ != 0)
      opts_.logger().out() << "tdecomp: no improvement found, reverting original model"
                           << std::endl;
    td_depth_ = 0;
    backup.transfer_to(model_);
  }
  return model_;
}

} // namespace tenic3
