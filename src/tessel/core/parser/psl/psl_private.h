// Shared helpers of the PSL node sources: the diagnostics printed before
// errors, and a driver that rebuilds a tree bottom-up with an explicit stack,
// so that long chains of connectives (a & b & c & ...) never deepen the call
// stack.
#pragma once

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"

#include <vector>

namespace psl_internal {

// Prints prefix, the expression in the model syntax and suffix on the error
// stream.
void print_error_with_node(TesselEnv_ptr env, const char* prefix, node_ptr expr,
                           const char* suffix);

// What a rebuild step decides for one node: either the final result, or a
// remake of the node with `type` over its rebuilt children, the left one
// visited with `lflag` and the right one with `rflag`.
struct Step {
  bool remake;
  node_ptr result; // the result, or the node whose children are rebuilt (nil: the visited one)
  int type;
  int lflag;
  int rflag;
};
inline Step done(node_ptr result) {
  return Step{false, result, 0, 0, 0};
}
inline Step remake(int type, int lflag = 0, int rflag = 0) {
  return Step{true, Nil, type, lflag, rflag};
}
// A remake over the children of `source` instead of the visited node.
inline Step remake_from(node_ptr source, int type, int lflag = 0, int rflag = 0) {
  return Step{true, source, type, lflag, rflag};
}

// Rebuilds root bottom-up: step(node, flag) is called on each node reached
// (left subtrees before right ones, as a recursive walk would) and remade
// nodes are shared nodes of the chosen type.
template <typename F> node_ptr rebuild(NodeMgr_ptr nm, node_ptr root, int flag, F&& step) {
  struct Frame {
    node_ptr node;
    int type;
    int lflag, rflag;
    int stage; // 0 left next, 1 right next, 2 build
  };
  std::vector<Frame> frames;
  std::vector<node_ptr> results;
  auto visit = [&](node_ptr n, int f) {
    const Step s = step(n, f);
    if (s.remake)
      frames.push_back(Frame{s.result != Nil ? s.result : n, s.type, s.lflag, s.rflag, 0});
    else
      results.push_back(s.result);
  };
  visit(root, flag);
  while (!frames.empty()) {
    Frame& fr = frames.back();
    if (fr.stage == 0) {
      fr.stage = 1;
      const node_ptr l = car(fr.node);
      const int lf = fr.lflag;
      visit(l, lf);
    } else if (fr.stage == 1) {
      fr.stage = 2;
      const node_ptr r = cdr(fr.node);
      const int rf = fr.rflag;
      visit(r, rf);
    } else {
      const node_ptr r = results.back();
      results.pop_back();
      const node_ptr l = results.back();
      results.pop_back();
      const int type = fr.type;
      frames.pop_back();
      results.push_back(NodeMgr_find_node(nm, type, l, r));
    }
  }
  return results.back();
}

} // namespace psl_internal
