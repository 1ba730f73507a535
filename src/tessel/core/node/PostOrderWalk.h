// A post-order walk over (node, context) pairs with an explicit stack, so
// that walks over deep expressions (chains of 10^5 operators) use heap
// memory instead of the call stack. Results are memoised per (node,
// context) for the life of the walk.
//
//   struct Depth {
//     bool leaf(node_ptr e, int ctx, int& out);          // value at once?
//     void children(node_ptr e, int ctx, node_ptr kids[2], int kctx[2]);
//     int combine(node_ptr e, int ctx, int left, int right);
//   };
//   Depth d;
//   int r = PostOrderWalk<int, Depth>(d).run(expr, 0);
//
// children() starts with both kids null and both contexts equal to ctx; a
// null kid is handed to leaf() like any other node. The walker may throw
// (the error manager's unwind); the walk's memory is released normally.
#pragma once

#include "tessel/core/node/node.h"

#include <map>
#include <utility>
#include <vector>

template <typename R, typename Walker> class PostOrderWalk {
public:
  explicit PostOrderWalk(Walker& w) : w_(w) {}

  R run(node_ptr root, int ctx) {
    todo_.push_back({root, ctx, false});
    while (!todo_.empty()) {
      Item it = todo_.back();
      todo_.pop_back();
      if (!it.expanded) {
        auto hit = memo_.find({it.n, it.ctx});
        if (hit != memo_.end()) {
          values_.push_back(hit->second);
          continue;
        }
        R out{};
        if (w_.leaf(it.n, it.ctx, out)) {
          values_.push_back(out);
          continue;
        }
        node_ptr kids[2] = {Nil, Nil};
        int kctx[2] = {it.ctx, it.ctx};
        w_.children(it.n, it.ctx, kids, kctx);
        todo_.push_back({it.n, it.ctx, true});
        todo_.push_back({kids[1], kctx[1], false});
        todo_.push_back({kids[0], kctx[0], false});
      } else {
        R right = values_.back();
        values_.pop_back();
        R left = values_.back();
        values_.pop_back();
        R r = w_.combine(it.n, it.ctx, left, right);
        memo_[{it.n, it.ctx}] = r;
        values_.push_back(r);
      }
    }
    return values_.back();
  }

private:
  struct Item {
    node_ptr n;
    int ctx;
    bool expanded;
  };
  Walker& w_;
  std::vector<Item> todo_;
  std::vector<R> values_;
  std::map<std::pair<node_ptr, int>, R> memo_;
};
