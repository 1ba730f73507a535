// The depth-first walk over the graph of a term that substitution, garbage
// collection, copying and the free-variable maps share. An explicit stack
// replaces recursion, so terms of any depth are walked; two bits per term
// identifier in a caller's vector mark terms open (entered) and done, and a
// shared subterm is handled once:
//
//   qrx::TermWalk walk(marks);
//   walk.run(root,
//            [&](const Term_* t) { return true; },   // entered: descend into t?
//            [&](const Term_* t) { ... });           // after t's arguments
//
// The done bit of identifier i is bit 2i, the open bit 2i + 1. Arguments are
// pushed first to last, so the last argument is handled first. The bits of
// every term the walk entered are cleared when the walk object goes, also
// when a visitor throws, so the vector is clear again between walks.
#pragma once

#include "qrx/terms/TermBank.h"

#include <cstdint>
#include <vector>

namespace qrx {

class TermWalk {
public:
  explicit TermWalk(std::vector<bool>& marks) : marks_(marks) {}
  ~TermWalk() {
    for (const Term_* t : entered_) {
      const std::uint64_t i = t->get_id();
      marks_[2 * i] = false;
      marks_[2 * i + 1] = false;
    }
  }
  TermWalk(const TermWalk&) = delete;
  TermWalk& operator=(const TermWalk&) = delete;

  // Walks root; pre(t) runs when t is entered and answers whether to walk
  // its arguments, post(t) runs after them (at once when pre said no).
  template <class Pre, class Post> void run(const Term_* root, Pre&& pre, Post&& post) {
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
      const Term_* t = stack_.back();
      const std::uint64_t i = t->get_id();
      if (2 * i + 1 >= marks_.size()) grow(i);
      if (marks_[2 * i]) {
        stack_.pop_back();
        continue;
      }
      if (!marks_[2 * i + 1]) {
        marks_[2 * i + 1] = true;
        entered_.push_back(t);
        if (pre(t) && push_arguments(t)) continue;
      }
      post(t);
      stack_.pop_back();
      marks_[2 * i] = true;
    }
  }

  bool is_done(const Term_* t) const {
    const std::uint64_t i = t->get_id();
    return 2 * i < marks_.size() && marks_[2 * i];
  }

private:
  void grow(std::uint64_t i) {
    std::uint64_t n = 2 * marks_.size();
    if (n < 2 * i + 2) n = 2 * i + 2;
    marks_.resize(n, false);
  }
  // Pushes the arguments not yet done; answers whether any was pushed.
  bool push_arguments(const Term_* t) {
    bool pushed = false;
    const std::uint64_t n = t->get_arity();
    for (std::uint64_t k = 0; k < n; ++k) {
      const Term_* c = t->get_child(k);
      if (!is_done(c)) {
        stack_.push_back(c);
        pushed = true;
      }
    }
    return pushed;
  }

  std::vector<bool>& marks_;          // two bits per term identifier
  std::vector<const Term_*> entered_; // every term entered, to clear its bits
  std::vector<const Term_*> stack_;   // the terms under way, the current on top
};

} // namespace qrx
