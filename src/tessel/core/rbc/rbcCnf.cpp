// Circuit-to-CNF conversion: the numbering of CNF variables (model
// variables keep their index, everything else is numbered freshly above),
// the entry point, and the "sheridan" conversion: polarities are counted,
// only shared vertices get variables, clauses are built as a clause graph
// whose too-large disjunctions are cut by extra variables, and the graph is
// enumerated once at the end. "tseitin" is in rbcCnfSimple.cpp.
#include "tessel/core/rbc/rbcInt.h"

#include "tessel/core/rbc/clg/clg.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

void set_inverse(std::vector<Rbc_t*>& inv, int cnf, Rbc_t* v) {
  if (static_cast<std::size_t>(cnf) >= inv.size())
    inv.resize(static_cast<std::size_t>(cnf) + 1, nullptr);
  inv[static_cast<std::size_t>(cnf)] = v;
}

Rbc_t* get_inverse(const std::vector<Rbc_t*>& inv, int cnf) {
  return cnf >= 0 && static_cast<std::size_t>(cnf) < inv.size() ? inv[static_cast<std::size_t>(cnf)]
                                                                : nullptr;
}

int get_by_serial(const std::vector<int>& map, const Rbc_t* v) {
  return v->serial < map.size() ? map[v->serial] : 0;
}

void set_by_serial(std::vector<int>& map, const Rbc_t* v, int cnf) {
  if (v->serial >= map.size()) map.resize(std::max<std::size_t>(v->serial + 1, map.size() * 2), 0);
  map[v->serial] = cnf;
}

// The CNF variable a vertex has, 0 when none.
int known_cnf(Rbc_Manager_t* rbcm, const Rbc_t* v) {
  if (int m = get_by_serial(rbcm->rbcNode2cnfVar_model, v)) return m;
  return get_by_serial(rbcm->rbcNode2cnfVar_fresh, v);
}

} // namespace

Rbc_t* Rbc_get_extra_var_key(Rbc_Manager_t* rbcm) {
  return reinterpret_cast<Rbc_t*>(&rbcm->extraVarKey);
}

int Rbc_get_node_cnf(Rbc_Manager_t* rbcm, Rbc_t* f, int* max) {
  Rbc_t* key = Rbc_get_extra_var_key(rbcm);
  if (f == key) {
    ++*max;
    set_inverse(rbcm->cnfVar2rbcNode_fresh, *max, key);
    return *max;
  }
  Rbc_t* v = Dag_VertexGetRef(f);
  if (int known = known_cnf(rbcm, v)) return known;
  if (v->symbol == RBCVAR && v->data != 0 && v->data <= rbcm->maxUnchangedRbcVariable) {
    int i = static_cast<int>(v->data);
    set_by_serial(rbcm->rbcNode2cnfVar_model, v, i);
    set_inverse(rbcm->cnfVar2rbcNode_model, i, v);
    return i;
  }
  ++*max;
  set_by_serial(rbcm->rbcNode2cnfVar_fresh, v, *max);
  set_inverse(rbcm->cnfVar2rbcNode_fresh, *max, v);
  return *max;
}

int Rbc_CnfVar2RbcIndex(Rbc_Manager_t* rbcm, int cnfVar) {
  Rbc_t* v = get_inverse(rbcm->cnfVar2rbcNode_model, cnfVar);
  if (!v) v = get_inverse(rbcm->cnfVar2rbcNode_fresh, cnfVar);
  if (!v || v == Rbc_get_extra_var_key(rbcm)) return -1;
  return Rbc_GetVarIndex(v);
}

int Rbc_RbcIndex2CnfVar(Rbc_Manager_t* rbcm, int rbcIndex) {
  return known_cnf(rbcm, Rbc_GetIthVar(rbcm, rbcIndex));
}

Rbc_2CnfAlgorithm Rbc_CnfConversionAlgorithmFromStr(const char* name) {
  if (std::strcmp(name, "tseitin") == 0) return RBC_TSEITIN_CONVERSION;
  if (std::strcmp(name, "sheridan") == 0) return RBC_SHERIDAN_CONVERSION;
  return RBC_INVALID_CONVERSION;
}

const char* Rbc_CnfConversionAlgorithm2Str(Rbc_2CnfAlgorithm algorithm) {
  switch (algorithm) {
  case RBC_TSEITIN_CONVERSION:
    return "tseitin";
  case RBC_SHERIDAN_CONVERSION:
    return "sheridan";
  default:
    return "invalid";
  }
}

const char* Rbc_CnfGetValidRbc2CnfAlgorithms() {
  return "tseitin, sheridan";
}

int Rbc_Convert2Cnf(Rbc_Manager_t* rbcm, Rbc_t* f, int polarity, Rbc_2CnfAlgorithm algorithm,
                    Rbc_Clauses* clauses, std::vector<int>* vars, int* literal) {
  *literal = INT_MAX;
  if (f == rbcm->one) return 0;
  if (f == rbcm->zero) {
    clauses->push(nullptr, 0); // the empty clause
    return 0;
  }
  const int m = rbcm->maxVarIndex < 0 ? 0 : rbcm->maxVarIndex;
  if (rbcm->maxUnchangedRbcVariable < m && rbcm->maxUnchangedRbcVariable == rbcm->maxCnfVariable) {
    rbcm->maxUnchangedRbcVariable = m;
    rbcm->maxCnfVariable = m;
  }
  switch (algorithm) {
  case RBC_SHERIDAN_CONVERSION:
    // It reads no slot it did not write in this conversion: no clean walk.
    return Rbc_Convert2CnfCompact(rbcm, f, polarity, clauses, vars, literal);
  case RBC_TSEITIN_CONVERSION:
    Rbc_Dfs_clean_exported(f, rbcm);
    return Rbc_Convert2CnfSimple(rbcm, f, clauses, vars, literal);
  default:
    StreamMgr_print_error(TesselEnv_streams(rbcm->env),
                          "%s: No RBC2CNF conversion algorithm has been enabled.\n",
                          "Rbc_Convert2Cnf");
    error_unreachable_code();
  }
}

// ---- "sheridan" -------------------------------------------------------------------

namespace {

struct Record {
  int N = 0;                    // negative occurrences
  int P = 0;                    // positive occurrences
  bool notConverted = true;     // pass 2 has not left it yet
  clause_graph pos = nullptr;   // clauses of the vertex true
  clause_graph neg = nullptr;   // clauses of the vertex false
  clause_graph third = nullptr; // an if-then-else's condition, positive form
  Rbc_t* vertex = nullptr;      // the vertex whose scratch slots hold it
};

} // namespace

// What one conversion builds, cleared and kept for the next: the records
// (a vertex's scratch pointer holds its record's position plus one) and
// the clause graphs.
struct RbcCnfScratch {
  std::vector<Record> records;
  ClgManager clg;
  bool busy = false; // a conversion is using it
};

void rbc_cnf_scratch_free(RbcCnfScratch* scratch) {
  delete scratch;
}

namespace {

struct Compact {
  Rbc_Manager_t* rbcm;
  ClgManager_ptr clg;
  int maxVar; // working copy of the largest CNF variable
  clause_graph definitions = nullptr;
  std::vector<int>* vars;
  clause_graph pos = nullptr; // the current pair
  clause_graph neg = nullptr;
  int pol = 0;      // current polarity
  bool dbl = false; // count occurrences twice
  std::vector<Record>* records = nullptr;
};

Compact* C(char* arg) {
  return reinterpret_cast<Compact*>(arg);
}
// The record of a vertex, null before its first visit.
Record* R(Compact* c, Rbc_t* f) {
  const auto at = reinterpret_cast<std::uintptr_t>(f->gRef);
  return at == 0 ? nullptr : &(*c->records)[at - 1];
}

// Pass 1: occurrence counts per polarity.
int count_set(Rbc_t* f, char* arg, int sign) {
  Compact* c = C(arg);
  const int e = sign ? -c->pol : c->pol;
  int answer;
  // Entered before in this walk (no other walk runs inside it): its record
  // is the one its slot names. Otherwise the slots may hold what an earlier
  // client left there.
  Record* r = f->visit == f->dag->dfsCode ? R(c, f) : nullptr;
  if (!r) {
    c->records->emplace_back();
    r = &c->records->back();
    r->vertex = f;
    f->gRef = reinterpret_cast<void*>(static_cast<std::uintptr_t>(c->records->size()));
    f->iRef = f->symbol == RBCIFF ? 0 : e;
    answer = -1;
  } else if (f->symbol == RBCIFF) {
    bool enter = e > 0 ? r->P == 0 : e < 0 ? r->N == 0 : (r->P == 0 || r->N == 0);
    answer = enter ? -1 : 1;
  } else if (e > 0) {
    answer = r->P > 0 ? 1 : (f->iRef = 1, -1);
  } else if (e < 0) {
    answer = r->N > 0 ? 1 : (f->iRef = -1, -1);
  } else if (r->P > 0 && r->N > 0) {
    answer = 1;
  } else {
    f->iRef = r->N > 0 ? 1 : r->P > 0 ? -1 : 0;
    answer = -1;
  }
  if (c->dbl) {
    r->P += 2;
    r->N += 2;
  } else {
    if (e >= 0) r->P += 1;
    if (e <= 0) r->N += 1;
  }
  if (f->symbol == RBCITE || (f->symbol == RBCIFF && c->pol == 0)) f->iRef -= 10;
  return answer;
}

void count_first_back(Rbc_t* f, char* arg, int) {
  Compact* c = C(arg);
  const int a = f->iRef;
  if (a >= -1) {
    c->pol = a;
    c->dbl = false;
  } else if (f->symbol == RBCITE) {
    f->iRef = a + 10;
    c->pol = 0;
    if (a + 10 == 0) c->dbl = true;
  } else {
    c->pol = 0;
    c->dbl = true;
  }
}

void nothing(Rbc_t*, char*, int) {}

clause_graph lit(Compact* c, int l) {
  return Clg_Lit(c->clg, l);
}

int extra(Compact* c) {
  return Rbc_get_node_cnf(c->rbcm, Rbc_get_extra_var_key(c->rbcm), &c->maxVar);
}

// A single clause disjoined with many is copied into each of them: past
// this many copied literals the disjunction is cut (a long clause, such as
// the negation of a wide conjunction, would make the CNF quadratic).
constexpr std::int64_t kCopiedLiteralsLimit = 256;

bool too_big(clause_graph a, clause_graph b) {
  if (!a || !b) return false;
  std::int64_t sa = Clg_Size(a), sb = Clg_Size(b);
  std::int64_t lo = sa < sb ? sa : sb, hi = sa < sb ? sb : sa;
  if (lo == 1 && hi >= 2) {
    const std::int64_t w = Clg_Width(sa < sb ? a : b);
    return (w - 1) * (hi - 1) >= kCopiedLiteralsLimit;
  }
  return lo >= 3 || (lo == 2 && hi >= 3);
}

// Cuts the larger operand of a disjunction about to be made (a on a tie).
void limit(Compact* c, clause_graph& a, clause_graph& b) {
  if (!too_big(a, b)) return;
  clause_graph& larger = Clg_Size(a) >= Clg_Size(b) ? a : b;
  int x = extra(c);
  c->definitions = Clg_Conj(c->clg, c->definitions, Clg_Disj(c->clg, lit(c, -x), larger));
  larger = lit(c, x);
}

// For p | q and r | s: cuts p and r, or q and s, whichever weigh more.
void pair_limit(Compact* c, clause_graph& p, clause_graph& q, clause_graph& r, clause_graph& s) {
  const bool first = Clg_Size(p) + Clg_Size(r) >= Clg_Size(q) + Clg_Size(s);
  clause_graph& c1 = first ? p : q;
  clause_graph& c2 = first ? r : s;
  if (too_big(p, q)) {
    int x = extra(c);
    c->definitions = Clg_Conj(c->clg, c->definitions, Clg_Disj(c->clg, lit(c, -x), c1));
    c1 = lit(c, x);
  }
  if (too_big(r, s)) {
    int y = extra(c);
    c->definitions = Clg_Conj(c->clg, c->definitions, Clg_Disj(c->clg, lit(c, y), c2));
    c2 = lit(c, -y);
  }
}

// Pass 2: the clause graphs of each vertex.
int convert_set(Rbc_t* f, char* arg, int sign) {
  Compact* c = C(arg);
  Record* r = R(c, f);
  if (r->notConverted) return 0;
  c->pos = sign ? r->neg : r->pos;
  c->neg = sign ? r->pos : r->neg;
  return 1;
}

void convert_back(Rbc_t* f, char* arg, int) {
  if (f->symbol == RBCVAR) return;
  Compact* c = C(arg);
  Record* r = R(c, f);
  if (!r->pos && !r->neg) {
    r->pos = c->pos;
    r->neg = c->neg;
  } else if (f->symbol == RBCITE && !r->third) {
    r->third = r->pos;
    clause_graph negCond = r->neg;
    if (r->P > 0) {
      limit(c, negCond, c->pos);
      r->pos = Clg_Disj(c->clg, negCond, c->pos);
    } else {
      r->pos = nullptr;
    }
    if (r->N > 0) {
      limit(c, negCond, c->neg);
      r->neg = Clg_Disj(c->clg, negCond, c->neg);
    } else {
      r->neg = nullptr;
    }
  }
}

void convert_last(Rbc_t* f, char* arg, int sign) {
  Compact* c = C(arg);
  Record* r = R(c, f);
  int l = 0;
  if (r->P > 1 || r->N > 1 || f->symbol == RBCVAR) l = Rbc_get_node_cnf(c->rbcm, f, &c->maxVar);
  clause_graph A = r->pos, B = r->neg, Cc = c->pos, D = c->neg;
  clause_graph pos = nullptr, neg = nullptr;
  switch (f->symbol) {
  case RBCVAR:
    c->vars->push_back(l);
    pos = lit(c, l);
    neg = lit(c, -l);
    break;
  case RBCAND:
    if (r->P > 0) pos = Clg_Conj(c->clg, A, Cc);
    if (r->N > 0) {
      limit(c, B, D);
      neg = Clg_Disj(c->clg, B, D);
    }
    break;
  case RBCIFF:
    if (r->P > 0) {
      pair_limit(c, B, Cc, A, D);
      pos = Clg_Conj(c->clg, Clg_Disj(c->clg, B, Cc), Clg_Disj(c->clg, A, D));
    }
    if (r->N > 0) {
      pair_limit(c, A, Cc, B, D);
      neg = Clg_Conj(c->clg, Clg_Disj(c->clg, A, Cc), Clg_Disj(c->clg, B, D));
    }
    break;
  case RBCITE:
    if (r->P > 0) {
      limit(c, r->third, Cc);
      pos = Clg_Conj(c->clg, r->pos, Clg_Disj(c->clg, r->third, Cc));
    }
    if (r->N > 0) {
      limit(c, r->third, D);
      neg = Clg_Conj(c->clg, r->neg, Clg_Disj(c->clg, r->third, D));
    }
    break;
  default:
    ErrorMgr_internal_error(TesselEnv_errors(c->rbcm->env), "rbcCnf: unexpected node %d\n",
                            f->symbol);
  }
  if (r->P >= 2) {
    c->definitions = Clg_Conj(c->clg, c->definitions, Clg_Disj(c->clg, lit(c, -l), pos));
    pos = lit(c, l);
  }
  if (r->N >= 2) {
    c->definitions = Clg_Conj(c->clg, c->definitions, Clg_Disj(c->clg, lit(c, l), neg));
    neg = lit(c, -l);
  }
  r->pos = pos;
  r->neg = neg;
  c->pos = sign ? neg : pos;
  c->neg = sign ? pos : neg;
  r->notConverted = false;
}

// A clause with its literals in the reverse of the order met (the
// enumeration's buffer is left as it is).
void sink(void* data, int* clause, int len) {
  if (len == 0) return;
  Rbc_Clauses* out = static_cast<Rbc_Clauses*>(data);
  const std::size_t at = out->literals.size();
  out->starts.push_back(at);
  out->literals.resize(at + static_cast<std::size_t>(len) + 1);
  int* to = out->literals.data() + at;
  for (int i = len - 1; i >= 0; --i)
    *to++ = clause[i];
  *to = 0;
}

} // namespace

int Rbc_Convert2CnfCompact(Rbc_Manager_t* rbcm, Rbc_t* f, int polarity, Rbc_Clauses* clauses,
                           std::vector<int>* vars, int* literal) {
  // The manager's scratch, or one of its own for a conversion started while
  // another runs.
  if (!rbcm->cnfScratch) rbcm->cnfScratch.reset(new RbcCnfScratch());
  std::unique_ptr<RbcCnfScratch> own;
  RbcCnfScratch* scratch = rbcm->cnfScratch.get();
  if (scratch->busy) {
    own = std::make_unique<RbcCnfScratch>();
    scratch = own.get();
  }
  // The scratch of a large conversion is given back: kept, it would stay
  // beside the solver the clauses go to, at the height of the memory use.
  // The many small conversions of an incremental unrolling reuse theirs.
  struct Release {
    RbcCnfScratch* s;
    ~Release() {
      constexpr std::size_t kKept = std::size_t(1) << 16;
      if (s->records.capacity() > kKept) {
        std::vector<Record>().swap(s->records);
      } else {
        s->records.clear();
      }
      ClgManager_trim(&s->clg, kKept);
      s->busy = false;
    }
  } release{scratch};
  scratch->busy = true;
  Compact c;
  c.rbcm = rbcm;
  c.clg = &scratch->clg;
  c.records = &scratch->records;
  c.maxVar = rbcm->maxCnfVariable;
  c.vars = vars;
  char* arg = reinterpret_cast<char*>(&c);

  c.pol = polarity;
  c.dbl = false;
  Dag_DfsWith(f, Dag_DfsStatic<count_set, count_first_back, count_first_back, nothing>{}, arg);
  Dag_DfsWith(f, Dag_DfsStatic<convert_set, nothing, convert_back, convert_last>{}, arg);

  int x = extra(&c);
  if (polarity >= 0)
    c.definitions = Clg_Conj(c.clg, c.definitions, Clg_Disj(c.clg, lit(&c, -x), c.pos));
  if (polarity <= 0)
    c.definitions = Clg_Conj(c.clg, c.definitions, Clg_Disj(c.clg, lit(&c, x), c.neg));
  *literal = x;
  // Room for every clause of the graph (tautologies are dropped), three
  // literals each to begin with.
  if (c.definitions != nullptr) {
    const auto n = static_cast<std::size_t>(Clg_Size(c.definitions));
    clauses->starts.reserve(clauses->starts.size() + n);
    clauses->literals.reserve(clauses->literals.size() + 4 * n);
  }
  Clg_Extract(c.clg, rbcm->env, c.definitions, CLG_NUSMV, sink, clauses);

  // Every vertex below f has its record: the scratch slots back to their
  // clean state without a third walk.
  for (Record& r : *c.records) {
    r.vertex->gRef = nullptr;
    r.vertex->iRef = 0;
  }
  rbcm->maxCnfVariable = c.maxVar;
  return c.maxVar;
}
