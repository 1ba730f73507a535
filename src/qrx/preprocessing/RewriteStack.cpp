#include "qrx/preprocessing/RewriteStack.h"

namespace qrx {

RewriteStack::~RewriteStack() {
  for (RewriteStep* s : steps_)
    s->destroy();
}

void RewriteStack::push_rewrite(const RewriteStep& step) {
  steps_.reserve(steps_.size() + 1);
  steps_.push_back(step.clone());
}

void RewriteStack::push_backtrack_point() {
  marks_.push_back(steps_.size());
}

void RewriteStack::pop_backtrack_point() {
  std::size_t keep = 0;
  if (!marks_.empty()) {
    keep = marks_.back();
    marks_.pop_back();
  }
  while (steps_.size() > keep) {
    RewriteStep* s = steps_.back();
    steps_.pop_back();
    s->undo();
    s->destroy();
  }
}

} // namespace qrx
