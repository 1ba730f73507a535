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
//
// A walker may also have
//     bool redirect(node_ptr e, int ctx, node_ptr& target);
//     R redirected(node_ptr e, int ctx, R target_value);
// asked for a node that is no leaf: when redirect() gives true, e's value is
// redirected(e, ctx, v) where v is the value of target walked in the same
// walk (so a chain of redirections costs no call stack). Such walks give
// nodes (R is node_ptr); a node reached again while its own redirection is
// under way (a cycle) has itself as value there.
#pragma once

#include "tessel/core/node/node.h"

#include <concepts>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

template <typename Walker>
concept RedirectingWalker = requires(Walker& w, node_ptr e, int ctx, node_ptr& target) {
  { w.redirect(e, ctx, target) } -> std::same_as<bool>;
};

template <typename R, typename Walker> class PostOrderWalk {
public:
  explicit PostOrderWalk(Walker& w) : w_(w) {}

  R run(node_ptr root, int ctx) {
    todo_.push_back({root, ctx, false});
    while (!todo_.empty()) {
      Item it = todo_.back();
      todo_.pop_back();
      if constexpr (RedirectingWalker<Walker>) {
        if (it.redirected) {
          R r = w_.redirected(it.n, it.ctx, values_.back());
          values_.pop_back();
          redirecting_.erase({it.n, it.ctx});
          memo_[{it.n, it.ctx}] = r;
          values_.push_back(r);
          continue;
        }
      }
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
        if constexpr (RedirectingWalker<Walker>) {
          static_assert(std::is_same_v<R, node_ptr>, "a redirecting walk gives nodes");
          node_ptr target = Nil;
          if (w_.redirect(it.n, it.ctx, target)) {
            if (!redirecting_.insert({it.n, it.ctx}).second) {
              // A cycle of redirections: the node stands for itself.
              values_.push_back(it.n);
              continue;
            }
            todo_.push_back({it.n, it.ctx, false, true});
            todo_.push_back({target, it.ctx, false});
            continue;
          }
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
    bool redirected = false; // the value of the target is on the stack
  };
  Walker& w_;
  std::vector<Item> todo_;
  std::vector<R> values_;
  std::map<std::pair<node_ptr, int>, R> memo_;
  std::set<std::pair<node_ptr, int>> redirecting_;
};
