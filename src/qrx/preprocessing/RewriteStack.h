// The rewrite steps that preprocessing records for model reconstruction,
// on a stack that follows the solver's backtracking.
//
//   qrx::RewriteStack stack;
//   stack.push_backtrack_point();
//   stack.push_rewrite(step);        // keeps step.clone()
//   for (const qrx::RewriteStep* s : stack) use(s->get_term(), s->get_definition());
//   stack.pop_backtrack_point();     // retracts and destroys the steps above the mark
//
// The stack holds its steps in push order, with a null entry for each open
// backtrack point; the iterator passes over those markers. One thread at a
// time.
#pragma once

#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace qrx {

// The base of the rewrite steps: a term that preprocessing eliminated or
// introduced, and the term that defines it.
class RewriteStep {
public:
  virtual ~RewriteStep() = default;
  // Called when the step is popped, just before it is destroyed, so that the
  // pass that made it can undo its own bookkeeping.
  virtual void retract() = 0;
  // The term whose model value the step settles.
  virtual const Term_* get_term() const = 0;
  // The term that defines it.
  virtual const Term_* get_definition() const = 0;
  // A new copy on the heap, released with destroy.
  virtual RewriteStep* clone() const = 0;
  // Releases a step made by clone.
  virtual void destroy() { delete this; }
  // Whether the value flows from the term back into the inputs of the
  // definition (instead of from the definition to the term).
  virtual bool is_free_input() const = 0;
  // Whether the model store replays this step.
  virtual bool is_active() const { return true; }
};

class RewriteStack {
public:
  // Walks the steps oldest first, passing over the backtrack markers.
  class iterator {
  public:
    iterator(const std::vector<RewriteStep*>& steps, std::size_t start)
        : steps_(&steps), pos_(start) {
      adjust();
      set_cur();
    }
    RewriteStep* operator*() const { return cur_; }
    iterator& operator++() {
      ++pos_;
      adjust();
      set_cur();
      return *this;
    }
    iterator operator++(int) {
      iterator old(*steps_, pos_);
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return steps_ == o.steps_ && pos_ == o.pos_; }
    bool operator!=(const iterator& o) const { return !(*this == o); }
    std::size_t pos() const { return pos_; }

  private:
    void adjust() {
      while (pos_ < steps_->size() && (*steps_)[pos_] == nullptr)
        ++pos_;
    }
    void set_cur() {
      if (pos_ < steps_->size()) cur_ = (*steps_)[pos_];
    }

    const std::vector<RewriteStep*>* steps_;
    std::size_t pos_;
    RewriteStep* cur_ = nullptr;
  };
  using const_iterator = iterator;

  RewriteStack() = default;
  // Destroys the steps still held without retracting them.
  ~RewriteStack();
  RewriteStack(const RewriteStack&) = delete;
  RewriteStack& operator=(const RewriteStack&) = delete;

  // Keeps a copy of step made by its clone; the caller keeps its object.
  // While recording is off, keeps nothing.
  void push_rewrite(const RewriteStep& step);
  // Turns recording on or off and returns the former setting. The model
  // store rewrites terms with the preprocessing rules after the search, to
  // evaluate them: what those rules eliminate then is no step of the
  // search's, and a step over a variable eliminated earlier would be
  // replayed before the step that defines the variable.
  bool set_recording(bool on) { return std::exchange(recording_, on); }
  void push_backtrack_point();
  // Retracts and destroys the steps above the last marker, newest first, and
  // removes the marker; without a marker, all steps.
  void pop_backtrack_point();

  // The steps, oldest first.
  iterator begin() const { return iterator(steps_, 0); }
  iterator end() const { return iterator(steps_, steps_.size()); }
  // The number of steps held (markers not counted).
  std::size_t size() const { return steps_.size() - markers_; }
  std::size_t backtrack_levels() const { return markers_; }

private:
  std::vector<RewriteStep*> steps_; // null: a backtrack marker
  std::size_t markers_ = 0;
  bool recording_ = true;
};

} // namespace qrx
