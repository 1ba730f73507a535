/*
 * Copies formulas of the model into a manager of its own, with separate variables for each time
 * frame, and translates formulas over those variables back. unroll walks with an explicit stack,
 * caches its result per node and frame, and records in origin_ which model variable a new variable
 * copies. base reads origin_ in the other direction and also keeps its own results there, so the
 * variables of its argument must have come from unroll first. The self-checks build a formula that
 * is contradictory when the check passes and give it to a fresh solver.
 */
#include "tenic3/itp/ItpUnroll.h"

#include <memory>

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Model.h"
#include "tenic3/sat/SatSolver.h"

namespace tenic3 {

ItpUnroll::ItpUnroll(Model* model) : ModelUnroll(model, true) {}

AigManager* ItpUnroll::model_manager() const {
  return model_->aig_mgr;
}

// The reference is good only until a later call grows the table, so read the value out or assign
// through it at once.
unsigned long& ItpUnroll::origin(unsigned long node_lit) {
  const unsigned long id = AigManager::aig_id(node_lit);
  if (id >= origin_.size()) origin_.resize(id + 1, 0);
  return origin_[id];
}

unsigned long ItpUnroll::unroll(unsigned long a, int frame) {
  AigManager* tgt = &own_mgr_;
  const unsigned long mtrue = model_->aig_mgr->aig_true();
  stack_.clear();
  stack_.emplace_back(AigManager::aig_positive(a), frame);
  while (!stack_.empty()) {
    const auto top = stack_.back();
    if (cache_.count(top)) {
      stack_.pop_back();
      continue;
    }
    const unsigned long n = top.first;
    const int k = top.second;
    if (model_->is_statevar(n) || model_->is_inputvar(n)) {
      stack_.pop_back();
      const int index = k == 0 ? AigManager::aig_var_index(n) : own_next_index_++;
      const unsigned long v = tgt->aig_var(index);
      cache_[top] = v;
      origin(v) = n;
    } else if (model_->is_nextstatevar(n)) {
      // x' at frame 0 and x at frame 1 get the same variable, which is what chains the frames
      // together. If x at k + 1 has no variable yet, it is pushed and this entry stays below it
      // for a second visit. The variable's origin is x, so base gives back x and not x'.
      const unsigned long c = AigManager::aig_positive(model_->cur(n));
      auto it = cache_.find({c, k + 1});
      if (it != cache_.end()) {
        const unsigned long v = it->second;
        stack_.pop_back();
        cache_[top] = v;
      } else {
        stack_.emplace_back(c, k + 1);
      }
    } else if (n == mtrue) {
      stack_.pop_back();
      cache_[top] = tgt->aig_true();
    } else if (AigManager::aig_is_leaf(n)) {
      // No variable of the model (outside the contract): one copy for every
      // frame, as the plain unroller does, rather than a walk into nothing.
      stack_.pop_back();
      const unsigned long v = tgt->aig_var(AigManager::aig_var_index(n));
      cache_[top] = v;
      origin(v) = n;
    } else {
      step_and(n, k, tgt);
    }
  }
  // Only positive nodes are cached, so the sign of a, its lowest bit, is put back here.
  return cache_.at({AigManager::aig_positive(a), frame}) ^ (a & 1UL);
}

unsigned long ItpUnroll::base(unsigned long a) {
  AigManager* mgr = model_->aig_mgr;
  walk_.clear();
  walk_.push_back(AigManager::aig_positive(a));
  while (!walk_.empty()) {
    const unsigned long n = walk_.back();
    if (origin(n) != 0) {
      walk_.pop_back();
      continue;
    }
    // unroll records no origin for the constant, so it is mapped on first sight.
    if (n == own_mgr_.aig_true()) {
      walk_.pop_back();
      origin(n) = mgr->aig_true();
      continue;
    }
    // What remains is taken to be an AND node, which is why a variable without an origin must not
    // occur here.
    const AigManager::Aig_* node = AigManager::aig_node(n);
    const unsigned long l = AigManager::aig_positive(node->left);
    const unsigned long r = AigManager::aig_positive(node->right);
    const unsigned long lo = origin(l), ro = origin(r);
    if (lo != 0 && ro != 0) {
      walk_.pop_back();
      origin(n) = mgr->aig_and(lo ^ (node->left & 1UL), ro ^ (node->right & 1UL));
    } else {
      // n stays on the stack below its missing operands and is built when it surfaces again.
      if (ro == 0) walk_.push_back(r);
      if (lo == 0) walk_.push_back(l);
    }
  }
  return origin(AigManager::aig_positive(a)) ^ (a & 1UL);
}

bool ItpUnroll::unsatisfiable(AigManager* manager, unsigned long formula) {
  std::unique_ptr<SatSolver> solver(SatSolverFactory::get("minisat")->new_satsolver(false));
  CnfConv conv(manager, solver.get(), true, false, false);
  solver->add_clause({conv.clausify(formula)});
  return !solver->solve({});
}

bool ItpUnroll::debug_check_unroll(unsigned long a, int frame1, int frame2) {
  const unsigned long f1 = unroll(a, frame1), f2 = unroll(a, frame2);
  AigManager* mgr = model_->aig_mgr;
  unsigned long equal = own_mgr_.aig_true();
  std::vector<char> seen(mgr->node_count() + 1, 0);
  std::vector<unsigned long> stack{AigManager::aig_positive(a)};
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    stack.pop_back();
    if (seen[AigManager::aig_id(n)]) continue;
    seen[AigManager::aig_id(n)] = 1;
    if (AigManager::aig_is_leaf(n)) {
      const unsigned long x = unroll(n, frame1), y = unroll(n, frame2);
      equal = own_mgr_.aig_and(equal, own_mgr_.aig_iff(x, y));
      continue;
    }
    const AigManager::Aig_* node = AigManager::aig_node(n);
    stack.push_back(AigManager::aig_positive(node->right));
    stack.push_back(AigManager::aig_positive(node->left));
  }
  const unsigned long same = own_mgr_.aig_iff(f1, f2);
  // A satisfying assignment would give both frames equal leaves but different results.
  return unsatisfiable(&own_mgr_, own_mgr_.aig_and(equal, AigManager::aig_not(same)));
}

bool ItpUnroll::debug_check_base(unsigned long a, int frame) {
  AigManager* mgr = model_->aig_mgr;
  const unsigned long c = base(unroll(a, frame));
  return unsatisfiable(mgr, AigManager::aig_not(mgr->aig_iff(a, c)));
}

} // namespace tenic3
