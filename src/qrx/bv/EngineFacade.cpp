#include "qrx/bv/EngineFacade.h"

namespace qrx {

TheorySolver* EngineFacade::made() const {
  // Facades live in their theory manager, never as const objects: the
  // const accessors may make a deferred engine.
  if (engine_ == nullptr) const_cast<EngineFacade*>(this)->make();
  return engine_.get();
}

void EngineFacade::make() {
  maker_();
  if (set_logger_ != nullptr) engine_->set_logger(set_logger_);
  if (test_set_) engine_->set_termination_test(set_test_);
  if (classifier_set_) engine_->set_classifier(set_classifier_);
  if (listener_ != nullptr && hub_ != nullptr) listener_->set_fp_bv_combination(hub_);
  // The engine opens the points and levels it would have opened, empty.
  for (int i = 0; i < points_; ++i)
    engine_->push_backtrack_point();
  for (int i = 0; i < level_; ++i)
    engine_->new_decision_level();
  made_at_points_ = points_;
}

void EngineFacade::drop_if_outscoped() {
  if (maker_ == nullptr || engine_ == nullptr || points_ >= made_at_points_) return;
  // Its bits and clauses went with the point; the points below it held
  // nothing of it, and the hub gets back to them.
  engine_->cancel_until(0);
  for (int i = 0; i < points_; ++i)
    engine_->pop_backtrack_point();
  engine_.reset();
  listener_ = nullptr;
}

void EngineFacade::set_logger(Logger* l) {
  set_logger_ = l;
  if (engine_ != nullptr) engine_->set_logger(l);
}

void EngineFacade::set_termination_test(const TerminationTest* t) {
  set_test_ = t;
  test_set_ = true;
  if (engine_ != nullptr) engine_->set_termination_test(t);
}

void EngineFacade::set_classifier(itp::AtomClassifier* c) {
  set_classifier_ = c;
  classifier_set_ = true;
  if (engine_ != nullptr) engine_->set_classifier(c);
}

void EngineFacade::set_fp_bv_combination(FpBvCombination* hub) {
  hub_ = hub;
  if (listener_ != nullptr) listener_->set_fp_bv_combination(hub);
}

std::pair<bool, bool> EngineFacade::tell_atom(const Term_* atom) {
  if (engine_ == nullptr && !mine_atom_(atom)) return {false, false};
  return made()->tell_atom(atom);
}

void EngineFacade::notify_interface_term(const Term_* t) {
  if (engine_ == nullptr && !mine_term_(t)) return;
  made()->notify_interface_term(t);
}

void EngineFacade::fp_bv_comb_notify_tell(const Term_* t) {
  if (engine_ == nullptr && (maker_ == nullptr || !mine_term_(t))) return;
  (void)made();
  if (listener_ != nullptr) listener_->fp_bv_comb_notify_tell(t);
}

void EngineFacade::new_decision_level() {
  ++level_;
  if (engine_ != nullptr) engine_->new_decision_level();
}

void EngineFacade::cancel_until(int level) {
  if (level < level_) level_ = level;
  if (engine_ != nullptr) engine_->cancel_until(level);
}

void EngineFacade::push_backtrack_point() {
  ++points_;
  if (engine_ != nullptr) engine_->push_backtrack_point();
}

void EngineFacade::pop_backtrack_point() {
  if (points_ > 0) --points_;
  if (engine_ != nullptr) engine_->pop_backtrack_point();
  drop_if_outscoped();
}

} // namespace qrx
