// The walk shared by the tableau translations: the value of a goal (a
// formula at a time, and whatever else a translation indexes by) is built
// from the values of other goals (its operands at some times), with an
// explicit stack so that deep formulas and long bounds use heap memory only.
//
//   class Mine : public TableauWalk { ... };   // direct, operands, combine
//   be_ptr v = Mine(...).run({wff, 0});
//   class Other : public GoalWalk<OtherGoal> { ... };
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/rbc/be.h"

#include <vector>

struct TableauGoal {
  node_ptr wff;
  int time;
};

template <typename Goal> class GoalWalk {
public:
  virtual ~GoalWalk() = default;

  be_ptr run(Goal root) {
    be_ptr value = nullptr;
    if (direct(root, value)) return value;
    std::vector<Frame> stack;
    stack.push_back(Frame{root, {}, {}, 0});
    operands(root, stack.back().deps);
    while (true) {
      Frame& top = stack.back();
      if (top.next < top.deps.size()) {
        const Goal goal = top.deps[top.next++];
        if (direct(goal, value)) {
          top.vals.push_back(value);
          continue;
        }
        Frame frame{goal, {}, {}, 0};
        operands(goal, frame.deps);
        stack.push_back(std::move(frame));
        continue;
      }
      value = combine(top.goal, top.vals);
      stack.pop_back();
      if (stack.empty()) return value;
      stack.back().vals.push_back(value);
    }
  }

protected:
  // True, with the value, when the goal needs no operand (a leaf, a
  // constant, a memoised result).
  virtual bool direct(const Goal& goal, be_ptr& value) = 0;
  // The goals the value is built from, in the order combine reads them.
  virtual void operands(const Goal& goal, std::vector<Goal>& deps) = 0;
  // The value from the operands' values (and its memoisation).
  virtual be_ptr combine(const Goal& goal, const std::vector<be_ptr>& vals) = 0;

private:
  struct Frame {
    Goal goal;
    std::vector<Goal> deps;
    std::vector<be_ptr> vals;
    std::size_t next;
  };
};

using TableauWalk = GoalWalk<TableauGoal>;
