// The parameter-synthesis view of the problem database.
#include "caldra/core/psynth/PSynthProbDbAccessor.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Gives parameter-synthesis problems their own tagged view of the shared problem database, with
// printing, adding and lookup by name. Text from a command is parsed, wrapped like a model entry,
// flattened, compiled and checked before it is offered to the add function, which refuses a name
// already visible. Names are compared as node pointers, so callers must pass the flattened shared
// node. A problem belongs to the database once an index comes back; on -1 it is still the
// caller's.
void PSynthProbDbAccessor::print(FILE* out, std::uint64_t mask) {
  const int n = ProblemDbAccessor_count_problems(this);
  if (n < 1) {
    std::fprintf(out, "There are no param synth problems\n");
    return;
  }
  if (n == 1)
    std::fprintf(out, "There is 1 param synth problem:\n");
  else
    std::fprintf(out, "There are %d param synth problems:\n", n);
  ProblemDbAccessor::print(out, mask);
}

PSynthProbDbAccessor_ptr PSynthProbDbAccessor_create(ProblemDb_ptr db) {
  auto* self = new PSynthProbDbAccessor();
  self->db = db;
  self->tags_mask = ProblemDb_get_tags(db, "_tags_psynth_problem");
  return self;
}

void PSynthProbDbAccessor_destroy(PSynthProbDbAccessor_ptr self) {
  delete self;
}

void PSynthProbDbAccessor_print(PSynthProbDbAccessor_ptr self, FILE* out) {
  self->print(out, self->tags_mask);
}

int PSynthProbDbAccessor_add(PSynthProbDbAccessor_ptr self, PSynthProblem_ptr problem) {
  // The name test comes before the tagging, so a refused problem leaves with its tags as they
  // were.
  if (PSynthProbDbAccessor_index_from_problem_name(self, problem->name) != -1) return -1;
  ProblemDb_set_problem_tags(self->db, problem, self->tags_mask);
  return ProblemDbAccessor_add(self, problem);
}

int PSynthProbDbAccessor_parse_and_add(PSynthProbDbAccessor_ptr self, SymbTable_ptr symb_table,
                                       const char* text) {
  TesselEnv_ptr env = self->db->env;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* words[] = {"", text};
  node_ptr parsed = Nil;
  // Starts as a failure, so an error raised before the parser returns cannot pass for success.
  int status = 1;
  if (ErrorMgr_protect(TesselEnv_errors(env),
                       [&] {
                         status =
                             Parser_ReadCmdFromString(env, 2, words, "PARSYNTH ", ";\n", &parsed);
                       }) != 0 ||
      status != 0 || parsed == Nil || node_get_type(parsed) != PSYNTH_PROB) {
    StreamMgr_print_error(streams, "Parsing error: expected an \"SYNTH\" expression.\n");
    return -1;
  }
  // The command form has no context: wrap the body as the model form does.
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // Gives PSYNTH_PROB(CONTEXT(Nil, body), Nil), the shape from which compile_problem takes the
  // context with car(car(entry)) and the body with cdr(car(entry)).
  node_ptr entry = NodeMgr_find_node(nodes, PSYNTH_PROB,
                                     NodeMgr_find_node(nodes, CONTEXT, Nil, car(parsed)), Nil);
  PSynthProblem_ptr p = nullptr;
  if (ErrorMgr_protect(TesselEnv_errors(env),
                       [&] {
                         p = PSynthCompile_create_from_ast(
                             env, Compile_FlattenSexp(symb_table, entry, Nil));
                       }) != 0 ||
      p == nullptr)
    return -1;
  if (!PSynthProblem_check_semantics(p, SymbTable_get_type_checker(symb_table))) {
    PSynthProblem_destroy(p);
    return -1;
  }
  const int index = PSynthProbDbAccessor_add(self, p);
  if (index == -1) {
    // The message reads p->name, so it has to come before the destruction.
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env),
                           "ERROR: synth problems named \"%N\" already added in the database\n",
                           p->name);
    PSynthProblem_destroy(p);
  }
  return index;
}

int PSynthProbDbAccessor_index_from_problem_name(PSynthProbDbAccessor_ptr self, node_ptr name) {
  for (int i : ProblemDbAccessor_get_problem_indices(self)) {
    // The view also shows untagged problems, which may be of another class; the cast gives null
    // for those and they are skipped.
    auto* p = dynamic_cast<PSynthProblem_ptr>(ProblemDbAccessor_get_problem_at_index(self, i));
    if (p != nullptr && p->name == name) return i;
  }
  return -1;
}
