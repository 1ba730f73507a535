// The rewrite steps that preprocessing records for model reconstruction,
// on a stack that follows the solver's backtracking.
//
//   qrx::RewriteStack stack;
//   stack.push_backtrack_point();
//   stack.push_rewrite(step);        // keeps step.clone()
//   for (const qrx::RewriteStep* s : stack) use(s->rewritten(), s->replacement());
//   stack.pop_backtrack_point();     // undoes and destroys the steps above the mark
//
// One thread at a time.
#pragma once

#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <vector>

namespace qrx {

// The base of the rewrite steps: a term that preprocessing replaced and the
// term that replaced it.
class RewriteStep {
public:
  virtual ~RewriteStep() = default;
  // Called when the step is popped, before it is destroyed.
  virtual void undo() = 0;
  // The term that was rewritten.
  virtual const Term_* rewritten() const = 0;
  // The term that replaced it.
  virtual const Term_* replacement() const = 0;
  // A new copy on the heap, released with destroy.
  virtual RewriteStep* clone() const = 0;
  // Releases a step made by clone.
  virtual void destroy() { delete this; }
  // The flag the model store records beside the pair.
  virtual bool flag() const = 0;
  // Whether the model store reconstructs this rewrite.
  virtual bool for_model() const { return true; }
};

class RewriteStack {
public:
  using const_iterator = std::vector<RewriteStep*>::const_iterator;

  RewriteStack() = default;
  // Destroys the live steps without undoing them.
  ~RewriteStack();
  RewriteStack(const RewriteStack&) = delete;
  RewriteStack& operator=(const RewriteStack&) = delete;

  // Keeps a copy of step made by its clone.
  void push_rewrite(const RewriteStep& step);
  void push_backtrack_point();
  // Undoes and destroys the steps above the last mark, newest first, and
  // removes the mark; without a mark, all steps.
  void pop_backtrack_point();

  // The live steps, oldest first.
  const_iterator begin() const { return steps_.begin(); }
  const_iterator end() const { return steps_.end(); }
  std::size_t size() const { return steps_.size(); }
  std::size_t backtrack_levels() const { return marks_.size(); }

private:
  std::vector<RewriteStep*> steps_;
  std::vector<std::size_t> marks_; // steps_.size() at each mark
};

} // namespace qrx
