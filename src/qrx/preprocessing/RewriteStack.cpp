/*
 * Unwinds in one loop over one vector, where a null entry ends a pop; the destructor skips those
 * nulls.
 */
#include "qrx/preprocessing/RewriteStack.h"

namespace qrx {

RewriteStack::~RewriteStack() {
  for (RewriteStep* s : steps_)
    if (s != nullptr) s->destroy();
}

void RewriteStack::push_rewrite(const RewriteStep& step) {
  if (!recording_) return;
  // Room is reserved before cloning, so push_back cannot fail and leak the fresh clone.
  steps_.reserve(steps_.size() + 1);
  steps_.push_back(step.clone());
}

void RewriteStack::push_backtrack_point() {
  steps_.push_back(nullptr);
  ++markers_;
}

void RewriteStack::pop_backtrack_point() {
  while (!steps_.empty()) {
    RewriteStep* s = steps_.back();
    steps_.pop_back();
    if (s == nullptr) {
      --markers_;
      return;
    }
    s->retract();
    s->destroy();
  }
}

} // namespace qrx
