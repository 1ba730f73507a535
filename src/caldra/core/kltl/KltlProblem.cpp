// KLTL problems, their compilation from the flattened model and the KLTL
// view of the problem database.
#include "caldra/core/kltl/KltlProblem.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_set>
#include <utility>

namespace {

// KltlProbDbAccessor_create turns this tag into a mask, which is then used both to mark added
// problems and to select those printed.
constexpr const char* kKltlTag = "_tags_kltl_problem";

// The agents that the specification's K operators name, reached through
// the temporal and Boolean connectives only.
std::vector<node_ptr> referenced_agents(node_ptr spec) {
  // An explicit stack replaces recursion, so a deeply nested specification does not use up the
  // call stack. An agent is listed once per K that names it, duplicates included.
  std::vector<node_ptr> found;
  std::vector<node_ptr> stack{spec};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    switch (node_get_type(n)) {
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
    case EQUAL:
    case NOTEQUAL:
      // The right operand is pushed first so that the left one is popped first. Agents thus come
      // out from left to right, and the unknown agent reported is the leftmost one.
      stack.push_back(cdr(n));
      stack.push_back(car(n));
      break;
    case NOT:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      stack.push_back(car(n));
      break;
    // The walk goes on into the known formula, so K[a] K[b] p yields a and then b.
    case K:
      found.push_back(cdr(n));
      stack.push_back(car(n));
      break;
    default:
      break;
    }
  }
  return found;
}

} // namespace

KltlProblem::KltlProblem(TesselEnv_ptr env, node_ptr name, node_ptr context, int recall,
                         std::vector<KltlAgent> agents, node_ptr spec)
    : Problem(env), name(name), context(context), recall(recall), agents(std::move(agents)),
      spec(spec) {}

void KltlProblem::print(FILE* out) {
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  OStream_ptr s = OStream_create(out);
  OStream_nprintf(s, wff, "KLTLPROBLEM %N := {\n", name);
  OStream_printf(s, "RECALL %d;\n", recall);
  for (const KltlAgent& a : agents) {
    OStream_nprintf(s, wff, "AGENT %N := ", a.name);
    // The comma goes before each variable but the first: x and y print as "x, y", and an agent
    // that observes nothing prints as "AGENT a := ;".
    for (std::size_t i = 0; i < a.variables.size(); ++i) {
      if (i > 0) OStream_printf(s, ", ");
      OStream_nprintf(s, wff, "%N", a.variables[i]);
    }
    OStream_printf(s, ";\n");
  }
  OStream_nprintf(s, wff, "SPEC %N;\n", spec);
  OStream_printf(s, "}; \n");
  OStream_destroy_safe(s);
}

KltlProblem_ptr KltlProblem_create(TesselEnv_ptr env, node_ptr name, node_ptr context, int recall,
                                   const std::vector<KltlAgent>& agents, node_ptr spec) {
  return new KltlProblem(env, name, context, recall, agents, spec);
}

void KltlProblem_destroy(KltlProblem_ptr self) {
  Problem_destroy(self);
}

node_ptr KltlProblem_get_name(const KltlProblem* self) {
  return self->name;
}
node_ptr KltlProblem_get_context(const KltlProblem* self) {
  return self->context;
}
const std::vector<KltlAgent>& KltlProblem_get_agents(const KltlProblem* self) {
  return self->agents;
}
int KltlProblem_get_recall(const KltlProblem* self) {
  return self->recall;
}
node_ptr KltlProblem_get_spec(const KltlProblem* self) {
  return self->spec;
}

// Runs the checks in a fixed order and stops at the first failure. The problem is neither changed
// nor destroyed, so on false the caller still has to dispose of it.
bool KltlProblem_check_semantics(KltlProblem_ptr self, TypeChecker_ptr type_checker) {
  TesselEnv_ptr env = self->env;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  // Names are compared as node pointers, not as text. This relies on equal flattened names being
  // the same node, which the node manager's find function provides.
  std::unordered_set<node_ptr> names;
  for (const KltlAgent& a : self->agents) {
    // insert reports false in second when the name is already in the set, so one call both tests
    // and records. The filled set serves again for the K operators below.
    if (!names.insert(a.name).second) {
      StreamMgr_nprint_error(streams, wff, "ERROR: In KLTL problem '%N': duplicate agent name.",
                             self->name);
      return false;
    }
  }
  // -1 is the lowest value accepted: -1 and 0 pass, -2 is refused.
  if (self->recall < -1) {
    StreamMgr_nprint_error(streams, wff, "ERROR: In KLTL problem '%N': recall must be >= -1.",
                           self->name);
    return false;
  }
  // The type checker's test is for specification nodes, so the bare formula is wrapped as an LTL
  // specification for this call only; self->spec stays unwrapped.
  node_ptr wrapped = NodeMgr_find_node(TesselEnv_nodes(env), LTLSPEC, self->spec, Nil);
  if (!TypeChecker_is_specification_wellformed(type_checker, wrapped)) {
    StreamMgr_nprint_error(streams, wff,
                           "ERROR: In KLTL problem '%N': property is not well formed.", self->name);
    return false;
  }
  // The checker walker for K types the formula and ignores the agent, so a misspelled agent passes
  // the test above and is caught only here. With agents a and b declared, K[c] p fails at c.
  for (node_ptr agent : referenced_agents(self->spec)) {
    if (names.count(agent) == 0) {
      StreamMgr_nprint_error(streams, wff, "ERROR: In KLTL problem '%N': unknown agent %N.\n",
                             self->name, agent);
      return false;
    }
  }
  return true;
}

// Takes apart an entry whose car is (context . (name . body)), with body as (recall . (agents .
// spec)). Nothing is validated here; the caller must run KltlProblem_check_semantics on the result
// before using it.
KltlProblem_ptr KltlCompile_create_from_ast(TesselEnv_ptr env, node_ptr entry) {
  node_ptr ctx_node = car(entry);
  node_ptr context = car(ctx_node);
  node_ptr definition = cdr(ctx_node);
  node_ptr name = car(definition);
  node_ptr body = cdr(definition);
  // The flattener passes the recall node through untouched, so it is still the number from the
  // model and can be read directly.
  const int recall = node_get_int(car(body));
  std::vector<KltlAgent> agents;
  // Both loops append while following the lists, which keeps agents and variables in declaration
  // order. An empty list leaves the vector empty.
  for (node_ptr l = car(cdr(body)); l != Nil; l = cdr(l)) {
    node_ptr agent = car(l);
    KltlAgent a;
    a.name = car(agent);
    for (node_ptr v = cdr(agent); v != Nil; v = cdr(v))
      a.variables.push_back(car(v));
    agents.push_back(std::move(a));
  }
  return KltlProblem_create(env, name, context, recall, agents, cdr(cdr(body)));
}

int KltlCompile_AndUpdateDatabase(TesselEnv_ptr env) {
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  auto* dba = static_cast<KltlProbDbAccessor_ptr>(TesselEnv_get_value(env, KLTL_PROBLEM_DBA));
  // Either value missing ends the call with 1 and no message, unlike the failures below, which are
  // reported.
  if (fh == nullptr || dba == nullptr) return 1;
  TypeChecker_ptr tc = SymbTable_get_type_checker(TesselEnv_symb_table(env));
  for (node_ptr l = FlatHierarchy_get_kltl_problems(fh); l != Nil; l = cdr(l)) {
    node_ptr entry = car(l);
    KltlProblem_ptr p = KltlCompile_create_from_ast(env, entry);
    // Until the database accepts the problem it belongs to this function, so both failure paths
    // destroy it before returning. Entries after the failing one are not looked at.
    if (!KltlProblem_check_semantics(p, tc)) {
      KltlProblem_destroy(p);
      return 1;
    }
    // This comes after the semantic check, so a problem that is both malformed and a duplicate is
    // reported as malformed.
    if (KltlProbDbAccessor_add(dba, p) == -1) {
      // The message reads p->name, so it has to be printed before the problem is destroyed.
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                             "ERROR: In KLTL problem '%N' at line %d: name must be unique\n",
                             p->name, node_get_lineno(entry));
      KltlProblem_destroy(p);
      return 1;
    }
  }
  return 0;
}

// ---- The KLTL problem database ---------------------------------------------

void KltlProbDbAccessor::print(FILE* out, std::uint64_t mask) {
  const int n = ProblemDbAccessor_count_problems(this);
  // An empty view prints just this line and never reaches the base class, which prints the
  // entries.
  if (n < 1) {
    std::fprintf(out, "There are no KLTL problems\n");
    return;
  }
  if (n == 1)
    std::fprintf(out, "There is 1 KLTL problem:\n");
  else
    std::fprintf(out, "There are %d KLTL problems:\n", n);
  ProblemDbAccessor::print(out, mask);
}

KltlProbDbAccessor_ptr KltlProbDbAccessor_create(ProblemDb_ptr db) {
  auto* self = new KltlProbDbAccessor();
  self->db = db;
  // The mask is fetched once and kept, so adding and printing through this accessor use the same
  // tag.
  self->tags_mask = ProblemDb_get_tags(db, kKltlTag);
  return self;
}

void KltlProbDbAccessor_destroy(KltlProbDbAccessor_ptr self) {
  delete self;
}

// The name is looked up before anything is touched, so a refused problem keeps its tags and stays
// with the caller. The tag is set before the problem is added, so it enters the database already
// marked as a KLTL problem.
int KltlProbDbAccessor_add(KltlProbDbAccessor_ptr self, KltlProblem_ptr problem) {
  if (KltlProbDbAccessor_index_from_problem_name(self, problem->name) != -1) return -1;
  ProblemDb_set_problem_tags(self->db, problem, self->tags_mask);
  return ProblemDbAccessor_add(self, problem);
}

void KltlProbDbAccessor_print(KltlProbDbAccessor_ptr self, FILE* out) {
  self->print(out, self->tags_mask);
}

int KltlProbDbAccessor_index_from_problem_name(KltlProbDbAccessor_ptr self, node_ptr name) {
  for (int i : ProblemDbAccessor_get_problem_indices(self)) {
    // The view also shows untagged problems, which can be of another class. The cast gives null
    // for those and they are skipped instead of being read as KLTL problems.
    auto* p = dynamic_cast<KltlProblem_ptr>(ProblemDbAccessor_get_problem_at_index(self, i));
    // Names are compared by node, so the argument must be the flattened name. The value returned
    // is a database index, not a position within the view: if the view holds indices 2 and 5 and
    // the second matches, the result is 5.
    if (p != nullptr && p->name == name) return i;
  }
  return -1;
}
