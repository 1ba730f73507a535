// KLTL problems: a named epistemic specification over agents that each
// observe some of the model's variables, with a recall bound; their
// semantic check, their printed form, their compilation from the flattened
// model's KLTLPROBLEM sections into the KLTL problem database, and the
// database view (KltlProbDbAccessor) over the framework's problem database.
//
//   KltlProbDbAccessor_ptr dba = KltlProbDbAccessor_create(db);
//   if (KltlCompile_AndUpdateDatabase(env) != 0) ...   // message printed
//   KltlProbDbAccessor_print(dba, stdout);             // "There are 2 KLTL problems:\n..."
//   KltlProbDbAccessor_destroy(dba);
//
// A problem added to the database belongs to it; a refused one is destroyed
// by the caller.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/prob/ProblemDb.h"

#include <cstdio>
#include <vector>

class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;

// An agent: its flattened name and the flattened variables it observes, in
// declaration order.
struct KltlAgent {
  node_ptr name = Nil;
  std::vector<node_ptr> variables;
};
typedef KltlAgent* KltlAgent_ptr;

class KltlProblem : public Problem {
public:
  KltlProblem(TesselEnv_ptr env, node_ptr name, node_ptr context, int recall,
              std::vector<KltlAgent> agents, node_ptr spec);
  // "KLTLPROBLEM name := {\n", "RECALL r;\n", one "AGENT a := x, y;\n" per
  // agent, "SPEC f;\n" and "}; \n".
  void print(FILE* out) override;

  node_ptr name;                 // the flattened problem name
  node_ptr context;              // the context recorded with the entry
  int recall;                    // the recall bound, -1 and up
  std::vector<KltlAgent> agents; // in declaration order
  node_ptr spec;                 // the flattened specification
};
typedef KltlProblem* KltlProblem_ptr;

KltlProblem_ptr KltlProblem_create(TesselEnv_ptr env, node_ptr name, node_ptr context, int recall,
                                   const std::vector<KltlAgent>& agents, node_ptr spec);
void KltlProblem_destroy(KltlProblem_ptr self);
node_ptr KltlProblem_get_name(const KltlProblem* self);
node_ptr KltlProblem_get_context(const KltlProblem* self);
const std::vector<KltlAgent>& KltlProblem_get_agents(const KltlProblem* self);
int KltlProblem_get_recall(const KltlProblem* self);
node_ptr KltlProblem_get_spec(const KltlProblem* self);
// False after the first error found (duplicate agent, recall below -1, a
// specification that is not well formed, an unknown agent), printed on the
// error stream.
bool KltlProblem_check_semantics(KltlProblem_ptr self, TypeChecker_ptr type_checker);

// The problem of one entry of the flat hierarchy's KLTL list.
KltlProblem_ptr KltlCompile_create_from_ast(TesselEnv_ptr env, node_ptr entry);
// Checks and adds every KLTL problem of the flat hierarchy, in order; 0, or
// 1 at the first that fails (those added before it stay). 1 without a flat
// hierarchy or a KLTL database.
int KltlCompile_AndUpdateDatabase(TesselEnv_ptr env);

// ---- The KLTL problem database ---------------------------------------------

// The view of the problems tagged "_tags_kltl_problem" (and of untagged ones).
class KltlProbDbAccessor : public ProblemDbAccessor {
public:
  // The count line, then "%03d: ", the problem and "\n" for each.
  void print(FILE* out, std::uint64_t mask) override;
};
typedef KltlProbDbAccessor* KltlProbDbAccessor_ptr;

// The environment key of the KLTL accessor.
#define KLTL_PROBLEM_DBA "_KltlProblem_DBA"

KltlProbDbAccessor_ptr KltlProbDbAccessor_create(ProblemDb_ptr db);
void KltlProbDbAccessor_destroy(KltlProbDbAccessor_ptr self);
// The new index, or -1 (nothing added) when a visible problem has the name.
int KltlProbDbAccessor_add(KltlProbDbAccessor_ptr self, KltlProblem_ptr problem);
void KltlProbDbAccessor_print(KltlProbDbAccessor_ptr self, FILE* out);
// The index of the first visible problem of that (flattened) name, or -1.
int KltlProbDbAccessor_index_from_problem_name(KltlProbDbAccessor_ptr self, node_ptr name);
