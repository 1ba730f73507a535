// The depth-first traversal of the DAG store with the client's four
// callbacks given at run time. The traversal itself (Dag_DfsWith, in the
// header) keeps a stack of (vertex, edge sign, next child), so a circuit of
// any depth is walked without recursion; the stack belongs to the store and
// stays between traversals, so that the many small walks of a conversion do
// not allocate one each. The visit code of a traversal marks the vertices
// it entered, with no clearing pass.
#include "tessel/core/rbc/dag/dag.h"

namespace {

// The callbacks of a visitor given at run time.
struct Dynamic {
  const Dag_DfsFunctions* f;
  int set(Dag_Vertex* v, char* arg, int sign) const { return f->Set(v, arg, sign); }
  void first(Dag_Vertex* v, char* arg, int sign) const { f->FirstVisit(v, arg, sign); }
  void back(Dag_Vertex* v, char* arg, int sign) const { f->BackVisit(v, arg, sign); }
  void last(Dag_Vertex* v, char* arg, int sign) const { f->LastVisit(v, arg, sign); }
};

} // namespace

void Dag_Dfs(Dag_Vertex* h, const Dag_DfsFunctions* visitor, char* arg) {
  Dag_DfsWith(h, Dynamic{visitor}, arg);
}
