// The "tseitin" conversion: every inner vertex gets a CNF variable and the
// clauses that define it from its children's literals, in one traversal.
#include "tessel/core/rbc/rbcInt.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <initializer_list>

namespace {

// The walk carries this record through its char* argument. Since children finish before their
// parents, the last result written is that of the root.
struct CnfData {
  Rbc_Manager_t* rbcm;
  Rbc_Clauses* clauses;
  std::vector<int>* vars;
  int result; // the literal of the vertex just handled, edge negation applied
};

// Reads the variable that cnf_last left in the child's iRef, so the child must be finished first.
// A complemented edge flips the sign: variable 7 is read as -7.
int child_lit(Rbc_t* child) {
  int l = Dag_VertexGetRef(child)->iRef;
  return Dag_VertexIsSet(child) ? -l : l;
}

void push_clause(Rbc_Clauses* clauses, std::initializer_list<int> lits) {
  clauses->push(lits.begin(), lits.size());
}

// Arriving again at a finished vertex takes its literal from iRef, with no new clauses. On a first
// arrival the value is provisional, and cnf_last overwrites it.
int cnf_set(Rbc_t* f, char* arg, int sign) {
  reinterpret_cast<CnfData*>(arg)->result = sign ? -f->iRef : f->iRef;
  return 0;
}
void cnf_nothing(Rbc_t*, char*, int) {}

void cnf_last(Rbc_t* f, char* arg, int sign) {
  auto* d = reinterpret_cast<CnfData*>(arg);
  Rbc_Manager_t* rbcm = d->rbcm;
  // A vertex numbered by an earlier conversion keeps its number, but its defining clauses are
  // still pushed for this call.
  const int v = Rbc_get_node_cnf(rbcm, f, &rbcm->maxCnfVariable);
  f->iRef = v;
  switch (f->symbol) {
  case RBCVAR:
    d->vars->push_back(v);
    break;
  // With v = 5, s1 = 2 and s2 = -3 the clauses are (-5 2), (-5 -3) and (-2 3 5).
  case RBCAND: {
    int s1 = child_lit(f->outList[0]), s2 = child_lit(f->outList[1]);
    push_clause(d->clauses, {-v, s1});
    push_clause(d->clauses, {-v, s2});
    push_clause(d->clauses, {-s1, -s2, v});
    break;
  }
  // The first two clauses make the operands agree when v is true; the last two make v true when
  // they agree.
  case RBCIFF: {
    int s1 = child_lit(f->outList[0]), s2 = child_lit(f->outList[1]);
    push_clause(d->clauses, {-v, s1, -s2});
    push_clause(d->clauses, {-v, -s1, s2});
    push_clause(d->clauses, {s1, s2, v});
    push_clause(d->clauses, {-s1, -s2, v});
    break;
  }
  case RBCITE: {
    if (f->outDim < 3) error_unreachable_code();
    int i = child_lit(f->outList[0]), t = child_lit(f->outList[1]), e = child_lit(f->outList[2]);
    push_clause(d->clauses, {-v, -i, t});
    push_clause(d->clauses, {-v, i, e});
    push_clause(d->clauses, {v, -i, -t});
    push_clause(d->clauses, {v, i, -e});
    break;
  }
  default:
    ErrorMgr_internal_error(TesselEnv_errors(rbcm->env), "CnfLast: unkown RBC symbol");
  }
  d->result = sign ? -v : v;
}

} // namespace

// Expects iRef cleaned below f and f not constant, both arranged by Rbc_Convert2Cnf. No clause
// asserts f itself: the caller gets its literal.
int Rbc_Convert2CnfSimple(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_Clauses* clauses,
                          std::vector<int>* vars, int* literal) {
  CnfData d{rbcm, clauses, vars, 0};
  Dag_DfsFunctions fun = {cnf_set, cnf_nothing, cnf_nothing, cnf_last};
  Dag_Dfs(f, &fun, reinterpret_cast<char*>(&d));
  *literal = d.result;
  return rbcm->maxCnfVariable;
}
