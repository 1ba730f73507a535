// The depth-first traversal of the DAG store with the client's four
// callbacks. It keeps a stack of (vertex, edge sign, next child), so a
// circuit of any depth is walked without recursion; the stack belongs to
// the store and stays between traversals, so that the many small walks of
// a conversion do not allocate one each. The visit code of a traversal
// marks the vertices it entered, with no clearing pass.
#include "tessel/core/rbc/dag/dag.h"

#include <algorithm>

namespace {

// Gives the frames a traversal stacked back to the store, whichever way it
// ends.
struct StackScope {
  Dag_Manager* dag;
  std::size_t base;
  ~StackScope() { dag->dfsTop = base; }
};

} // namespace

void Dag_Dfs(Dag_Vertex* h, const Dag_DfsFunctions* visitor, char* arg) {
  if (!h) return;
  Dag_Vertex* root = Dag_VertexGetRef(h);
  Dag_Manager* dag = root->dag;
  const int code = ++dag->dfsCode;
  int rootSign = Dag_VertexIsSet(h) ? 1 : 0;
  if (visitor->Set(root, arg, rootSign) == 1) return;
  root->visit = code;
  visitor->FirstVisit(root, arg, rootSign);
  if (root->outDim == 0) {
    visitor->LastVisit(root, arg, rootSign);
    return;
  }
  // The frames live in the store's stack from base up: a callback may start
  // another traversal, which stacks above them and may move the stack, so
  // frames are reached by position after every callback.
  std::vector<Dag_DfsFrame>& stack = dag->dfsStack;
  const std::size_t base = dag->dfsTop;
  StackScope scope{dag, base};
  std::size_t top = base;
  auto push = [&](Dag_Vertex* v, int sign) {
    if (top == stack.size()) stack.resize(std::max<std::size_t>(64, 2 * stack.size()));
    stack[top++] = {v, sign, 0};
    dag->dfsTop = top;
  };
  push(root, rootSign);
  while (top > base) {
    const Dag_DfsFrame t = stack[top - 1];
    Dag_Vertex* ch = t.v->outList[t.child];
    Dag_Vertex* c = Dag_VertexGetRef(ch);
    int sign = Dag_VertexIsSet(ch) ? 1 : 0;
    int r = visitor->Set(c, arg, sign);
    if (r == -1 || (r == 0 && c->visit != code)) {
      c->visit = code;
      visitor->FirstVisit(c, arg, sign);
      if (c->outDim > 0) {
        push(c, sign);
        continue;
      }
      visitor->LastVisit(c, arg, sign);
    }
    // The child edge is handled: tell the parent, and close every vertex
    // whose last child edge this was.
    while (top > base) {
      const Dag_DfsFrame p = stack[top - 1];
      visitor->BackVisit(p.v, arg, p.sign);
      Dag_DfsFrame& q = stack[top - 1];
      if (++q.child < p.v->outDim) break;
      visitor->LastVisit(p.v, arg, p.sign);
      dag->dfsTop = --top;
    }
  }
}
