// The property database: the view of the problem database under the tag
// "_tags_properties". Adding a property type-checks it and checks its uses of
// `next` and of input variables; the flattener fills the view from the
// specification lists of the flat hierarchy.
#include "tessel/core/prob/PropDbAccessor.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"

namespace {

int spec_node_type(Prop_Type type) {
  switch (type) {
  case Prop_Ctl:
    return SPEC;
  case Prop_Ltl:
    return LTLSPEC;
  case Prop_Psl:
    return PSLSPEC;
  case Prop_Invar:
    return INVARSPEC;
  case Prop_Compute:
    return COMPUTE;
  default:
    break;
  }
  error_unreachable_code();
}

bool has_input_var(SymbTable_ptr st, Set_t deps) {
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it))))
      return true;
  }
  return false;
}

// CONTEXT(c, f) -> c and f; any other expression has no context.
void split_context(node_ptr expr, node_ptr* ctx, node_ptr* body) {
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    *ctx = car(expr);
    *body = cdr(expr);
  } else {
    *ctx = Nil;
    *body = expr;
  }
}

// The line of located error reports while a node is checked: its own when it
// has one, else the current one.
int line_of(node_ptr n) {
  return n != Nil && node_get_lineno(n) > 0 ? node_get_lineno(n) : tessel_yylineno;
}

} // namespace

PropDbAccessor_ptr PropDbAccessor_create(ProblemDb_ptr db) {
  auto* self = new PropDbAccessor();
  self->db = db;
  self->tags_mask = ProblemDb_get_tags(db, "_tags_properties");
  return self;
}

void PropDbAccessor_destroy(PropDbAccessor_ptr self) {
  delete self;
}

int PropDbAccessor_add(PropDbAccessor_ptr self, Prop_ptr prop) {
  const int index = ProblemDb_add_problem(self->db, prop);
  if (Prop_get_index(prop) == -1) Prop_set_index(prop, index);
  ProblemDb_set_problem_tags(self->db, prop, self->tags_mask);
  return index;
}

int PropDbAccessor_get_size(PropDbAccessor_ptr self) {
  return ProblemDbAccessor_count_problems(self);
}

Prop_ptr PropDbAccessor_get_prop_at_index(PropDbAccessor_ptr self, int index) {
  if (!ProblemDb_is_index_valid(self->db, index)) return nullptr;
  Problem_ptr p = self->db->problems[static_cast<std::size_t>(index)];
  if (p == nullptr) return nullptr;
  const std::uint64_t tags = ProblemDb_get_problem_tags(self->db, p);
  if (tags != 0 && (tags & self->tags_mask) == 0) return nullptr;
  return dynamic_cast<Prop_ptr>(p);
}

int PropDbAccessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr expr,
                                       Prop_Type type) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  auto* logger = TesselEnv_logger(env);
  auto* em = TesselEnv_errors(env);
  auto* nm = TesselEnv_nodes(env);
  const int index = ProblemDb_get_size(self->db);
  const char* type_name = PropType_to_string(type);

  node_ptr ctx = Nil;
  node_ptr body = Nil;
  split_context(expr, &ctx, &body);
  bool check_inputs = type == Prop_Ctl || type == Prop_Compute;
  node_ptr core_body = body;
  if (type == Prop_Psl) {
    // Errors of the PSL layer are reported at the property's line.
    ParserLineScope line(line_of(body));
    node_ptr expanded = PslNode_remove_forall_replicators(env, body);
    if (PslNode_is_handled_psl(env, expanded)) {
      check_inputs = false;
    } else if (PslNode_is_obe(expanded)) {
      check_inputs = true;
    } else {
      ErrorMgr_warning_psl_not_supported_feature(em, expr, index);
      return PropDbAccessor_add(self, Prop_create_partial(env, expr, type));
    }
    core_body = PslNode_convert_psl_to_core(env, expanded);
  }

  Prop_ptr prop = Prop_create_partial(env, expr, type);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  node_ptr spec = NodeMgr_find_node(nm, spec_node_type(type), expr, Nil);
  if (!TypeChecker_is_specification_wellformed(tc, spec)) {
    auto* streams = TesselEnv_streams(env);
    auto* printer = TesselEnv_wff_printer(env);
    StreamMgr_print_error(streams, "ERROR: Property \"");
    StreamMgr_nprint_error(streams, printer, "%N ", body);
    StreamMgr_print_error(streams, "\b\" is not correct or not well typed.\n");
    Prop_destroy(prop);
    return -1;
  }

  bool inputs_found = false;
  if (check_inputs) {
    if (opt_verbose_level_gt(opts, 5))
      Logger_log(logger, "Checking %s property (index %d) for input variables. \n", type_name,
                 index);
    Set_t deps = Formula_GetDependencies(st, core_body, ctx);
    inputs_found = has_input_var(st, deps);
    Set_ReleaseSet(deps);
  }

  if (type == Prop_Invar || type == Prop_Ltl) {
    Compile_check_next(st, core_body, ctx, true);
    Compile_check_input_next(st, core_body, ctx);
  } else {
    Compile_check_next(st, core_body, ctx, false);
  }

  if (inputs_found) {
    Prop_destroy(prop);
    // The property's tabular row joins with the property printers; until
    // then the report shows its formula.
    ErrorMgr_start_parsing_err(em);
    auto* streams = TesselEnv_streams(env);
    auto* printer = TesselEnv_wff_printer(env);
    StreamMgr_print_error(streams, "Property contains input variables:\n");
    StreamMgr_nprint_error(streams, printer, "%N", body);
    ErrorMgr_finish_parsing_err(em);
  }

  if (opt_verbose_level_gt(opts, 3))
    Logger_log(logger, "Attempting to add %s property (index %d) to property list.\n", type_name,
               index);
  const int result = PropDbAccessor_add(self, prop);
  if (opt_verbose_level_gt(opts, 3))
    Logger_log(logger, "%s property (index %d) successfully added to property list.\n", type_name,
               index);
  return result;
}

int PropDbAccessor_fill(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr ctl_list,
                        node_ptr compute_list, node_ptr ltl_list, node_ptr psl_list,
                        node_ptr invar_list) {
  const struct {
    node_ptr list;
    Prop_Type type;
  } lists[] = {{ctl_list, Prop_Ctl},
               {compute_list, Prop_Compute},
               {ltl_list, Prop_Ltl},
               {psl_list, Prop_Psl},
               {invar_list, Prop_Invar}};
  for (const auto& l : lists) {
    for (node_ptr iter = l.list; iter != Nil; iter = cdr(iter)) {
      node_ptr spec = car(iter);
      const int index = PropDbAccessor_prop_create_and_add(self, st, car(spec), l.type);
      if (index == -1) return 1;
      if (cdr(spec) != Nil) Prop_set_name(PropDbAccessor_get_prop_at_index(self, index), cdr(spec));
    }
  }
  return 0;
}
