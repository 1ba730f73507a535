// The depth-first traversal of the DAG store with the client's four
// callbacks. It keeps its own stack of (vertex, edge sign, next child), so a
// circuit of any depth is walked without recursion; the visit code of a
// traversal marks the vertices it entered, with no clearing pass.
#include "tessel/core/rbc/dag/dag.h"

namespace {

struct Frame {
  Dag_Vertex* v;  // the entered vertex
  int sign;       // complement bit of the edge that reached it
  unsigned child; // the child edge being handled
};

} // namespace

void Dag_Dfs(Dag_Vertex* h, const Dag_DfsFunctions* visitor, char* arg) {
  if (!h) return;
  Dag_Vertex* root = Dag_VertexGetRef(h);
  const int code = ++root->dag->dfsCode;
  int rootSign = Dag_VertexIsSet(h) ? 1 : 0;
  if (visitor->Set(root, arg, rootSign) == 1) return;
  root->visit = code;
  visitor->FirstVisit(root, arg, rootSign);
  if (root->outDim == 0) {
    visitor->LastVisit(root, arg, rootSign);
    return;
  }
  // Most walks are shallow (one clause of a constraint, a small cone): a
  // stack that starts small comes from the allocator's per-thread cache,
  // and a deep walk grows it by doubling.
  std::vector<Frame> stack;
  stack.reserve(32);
  stack.push_back({root, rootSign, 0});
  while (!stack.empty()) {
    Frame top = stack.back();
    Dag_Vertex* ch = top.v->outList[top.child];
    Dag_Vertex* c = Dag_VertexGetRef(ch);
    int sign = Dag_VertexIsSet(ch) ? 1 : 0;
    int r = visitor->Set(c, arg, sign);
    if (r == -1 || (r == 0 && c->visit != code)) {
      c->visit = code;
      visitor->FirstVisit(c, arg, sign);
      if (c->outDim > 0) {
        stack.push_back({c, sign, 0});
        continue;
      }
      visitor->LastVisit(c, arg, sign);
    }
    // The child edge is handled: tell the parent, and close every vertex
    // whose last child edge this was.
    while (!stack.empty()) {
      Frame& p = stack.back();
      visitor->BackVisit(p.v, arg, p.sign);
      if (++p.child < p.v->outDim) break;
      visitor->LastVisit(p.v, arg, p.sign);
      stack.pop_back();
    }
  }
}
