// The property database: the view of the problem database under the tag
// "_tags_properties". Adding a property type-checks it and checks its uses of
// `next` and of input variables; the flattener fills the view from the
// specification lists of the flat hierarchy.
#include "tessel/core/prob/PropDbAccessor.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"

#include <algorithm>
#include <memory>

namespace {

// Turns specification expressions into checked, tagged entries of the shared problem database,
// then finds, orders, lists and verifies them. Additions made from expressions or text meet in
// prop_create_and_add, which type-checks, inspects `next` and input variables, and only then hands
// the property over through PropDbAccessor_add. Lookups go back through the view, so the tag mask
// decides what is seen, and list operations start from all_props, which walks the visible indices.
// Cone-based orders compute one set per property and pass its ownership along until someone
// releases it. The print format is state kept in the accessor and shared by the printing
// functions.
struct PropDeleter {
  void operator()(Prop_ptr p) const { Prop_destroy(p); }
};

// The property's expression wrapped in the statement node of its type (SPEC,
// LTLSPEC, PSLSPEC, INVARSPEC, COMPUTE), made at the expression's line, and
// checked as a statement by the table's type checker.
bool type_check_property(TesselEnv_ptr env, SymbTable_ptr st, Prop_ptr prop) {
  node_ptr expr = Prop_get_expr(prop);
  const int spec_type = PropType_to_node_type(Prop_get_type(prop));
  // The nodes made on the way (the specification, resolved names) and the
  // errors found carry the property's line: none for a formula given to a
  // command.
  ParserLineScope line(expr != Nil ? node_get_lineno(expr) : tessel_yylineno);
  node_ptr spec = NodeMgr_find_node(TesselEnv_nodes(env), spec_type, expr, Nil);
  const bool result = TypeChecker_is_specification_wellformed(SymbTable_get_type_checker(st), spec);
  if (result && opt_verbose_level_gt(TesselEnv_options(env), 3))
    Logger_log(TesselEnv_logger(env), "Successful type-checking of a property\n");
  return result;
}

// Stops at the first dependency that the symbol table knows as an input variable; an empty set
// gives false. The set stays with the caller, who releases it.
bool has_input_var(SymbTable_ptr st, Set_t deps) {
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it))))
      return true;
  }
  return false;
}

// CONTEXT(c, f) -> c and f; any other expression has no context.
void split_context(node_ptr expr, node_ptr* ctx, node_ptr* body) {
  // The test for Nil comes first because node_get_type needs a real node. A Nil expression
  // therefore yields Nil for both results.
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
// The line of the expression; none (0) for one without (a formula given
// to a command, not in the model file).
int line_of(node_ptr n) {
  if (n == Nil) return tessel_yylineno;
  return node_get_lineno(n) > 0 ? node_get_lineno(n) : 0;
}

} // namespace

PropDbAccessor_ptr TesselEnv_prop_db(TesselEnv_ptr env) {
  // The casts are static, so nothing is checked at run time: whatever is stored under this key
  // must be a PropDbAccessor.
  return PROP_DB_ACCESSOR(TesselEnv_get_value(env, ENV_PROP_DBA));
}

PropDbAccessor_ptr PropDbAccessor_create(ProblemDb_ptr db) {
  auto* self = new PropDbAccessor();
  self->db = db;
  // The mask is looked up by name and copied once. Two accessors made on the same database thus
  // get the same bits, while a later ProblemDb_set_tags on that name does not change the mask of
  // an accessor that already exists.
  self->tags_mask = ProblemDb_get_tags(db, "_tags_properties");
  return self;
}

void PropDbAccessor::verify_all() {
  // The order is by type, not by index: with an LTL property at index 0 and a CTL property at
  // index 1, index 1 is verified first. The call is repeated per type, so each pass collects its
  // own list.
  for (Prop_Type type : {Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Psl, Prop_Invar})
    PropDbAccessor_verify_all_type(this, type);
}

void PropDbAccessor_destroy(PropDbAccessor_ptr self) {
  // Only the view goes away. The database and the properties in it are untouched, since the
  // accessor does not own them.
  delete self;
}

int PropDbAccessor_add(PropDbAccessor_ptr self, Prop_ptr prop) {
  const int index = ProblemDb_add_problem(self->db, prop);
  // A property that already carries an index keeps it, even though the slot returned here may be a
  // different one. Only -1 counts as not yet numbered.
  if (Prop_get_index(prop) == -1) Prop_set_index(prop, index);
  // The tag is what makes the new slot visible through this accessor, so lookups by index must
  // come after this call.
  ProblemDb_set_problem_tags(self->db, prop, self->tags_mask);
  return index;
}

int PropDbAccessor_get_size(PropDbAccessor_ptr self) {
  // Counts the visible problems, not the slots. After a removal, or with problems under other tags
  // in the database, the highest index can be larger than this count, so it must not serve as a
  // loop bound over indices.
  return ProblemDbAccessor_count_problems(self);
}

Prop_ptr PropDbAccessor_get_prop_at_index(PropDbAccessor_ptr self, int index) {
  // The dynamic cast turns a visible problem that is not a Prop into null, the same answer as for
  // an index that is not visible.
  return dynamic_cast<Prop_ptr>(ProblemDbAccessor_get_problem_at_index(self, index));
}

// Works in stages: choose the form to check, type-check, collect input dependencies, check `next`,
// and only then store. The property keeps the expression as given, with its context, while the
// dependency and `next` checks run on core_body under ctx.
int PropDbAccessor::prop_create_and_add(SymbTable_ptr st, node_ptr expr, Prop_Type type) {
  PropDbAccessor_ptr self = this;
  TesselEnv_ptr env = SymbTable_get_environment(st);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  auto* logger = TesselEnv_logger(env);
  auto* em = TesselEnv_errors(env);
  // The slot the property will take if nothing else is added meanwhile, because additions append.
  // It serves only the messages; the returned index comes from the addition itself.
  const int index = ProblemDb_get_size(self->db);
  const char* type_name = PropType_to_string(type);

  node_ptr ctx = Nil;
  node_ptr body = Nil;
  split_context(expr, &ctx, &body);
  // CTL and COMPUTE properties may not depend on input variables, LTL and invariants are not
  // tested for it, and PSL is decided below once its kind is known.
  bool check_inputs = type == Prop_Ctl || type == Prop_Compute;
  node_ptr core_body = body;
  if (type == Prop_Psl) {
    // Errors of the PSL layer are reported at the property's line.
    ParserLineScope line(line_of(body));
    // Replicators are expanded before the classification, so both tests and the conversion see the
    // expanded formula.
    node_ptr expanded = PslNode_remove_forall_replicators(env, body);
    if (PslNode_is_handled_psl(env, expanded)) {
      // A PSL formula of the handled kind is treated like LTL as to inputs, whereas the OBE kind
      // below is treated like CTL.
      check_inputs = false;
    } else if (PslNode_is_obe(expanded)) {
      check_inputs = true;
    } else {
      ErrorMgr_warning_psl_not_supported_feature(em, expr, index);
      // An unsupported PSL formula is still stored, with its original expression, and the caller
      // gets a normal index. This way out comes before the type check and the `next` checks, so a
      // valid index does not imply that they were passed.
      return PropDbAccessor_add(self, Prop_create_partial(env, expr, type));
    }
    // Replaces only the form used by the later checks; the stored property and the type check
    // still use the PSL expression.
    core_body = PslNode_convert_psl_to_core(env, expanded);
  }

  // Discarded on every way out until the database takes it.
  std::unique_ptr<Prop, PropDeleter> prop(Prop_create_partial(env, expr, type));
  if (!type_check_property(env, st, prop.get())) {
    OStream_ptr err = StreamMgr_get_error_ostream(TesselEnv_streams(env));
    OStream_printf(err, "ERROR: Property \"");
    Prop_print(prop.get(), err, static_cast<PropPrintMethod>(get_prop_print_method(opts)));
    // The backspace steps back over the last character printed, so that the closing quote takes
    // its place on a terminal.
    OStream_printf(err, "\b\" is not correct or not well typed.\n");
    return -1;
  }

  bool inputs_found = false;
  if (check_inputs) {
    if (opt_verbose_level_gt(opts, 5))
      Logger_log(logger, "Checking %s property (index %d) for input variables. \n", type_name,
                 index);
    // The context goes in separately because core_body has already been stripped of its CONTEXT
    // node.
    Set_t deps = Formula_GetDependencies(st, core_body, ctx);
    // The answer is kept as a flag so that the set can be released before any error is raised. The
    // report itself waits until after the `next` checks, whose complaints therefore come first.
    inputs_found = has_input_var(st, deps);
    Set_ReleaseSet(deps);
  }

  if (type == Prop_Invar || type == Prop_Ltl) {
    // Invariants and LTL take a different setting of the `next` check from the other types, and a
    // further check on `next` applied to inputs. PSL goes through the other branch, in its
    // converted form.
    Compile_check_next(st, core_body, ctx, true);
    Compile_check_input_next(st, core_body, ctx);
  } else {
    Compile_check_next(st, core_body, ctx, false);
  }

  // The property is still held by the smart pointer here, so an error that unwinds the stack also
  // destroys it.
  if (inputs_found) ErrorMgr_error_property_contains_input_vars(em, prop.get());

  if (opt_verbose_level_gt(opts, 3))
    Logger_log(logger, "Attempting to add %s property (index %d) to property list.\n", type_name,
               index);
  // Ownership passes at this point: after release() the smart pointer is empty, and the property
  // must not be reached through it again.
  const int result = PropDbAccessor_add(self, prop.release());
  if (opt_verbose_level_gt(opts, 3))
    Logger_log(logger, "%s property (index %d) successfully added to property list.\n", type_name,
               index);
  return result;
}

int PropDbAccessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr expr,
                                       Prop_Type type) {
  return self->prop_create_and_add(st, expr, type);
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
  // The order of this table fixes the indices. Starting from an empty database, two CTL
  // specifications and one LTL specification get 0, 1 and 2, whatever their order in the model.
  for (const auto& l : lists) {
    for (node_ptr iter = l.list; iter != Nil; iter = cdr(iter)) {
      node_ptr spec = car(iter);
      // The head of an element is the expression, the tail its name. The call goes through the
      // virtual method, so a derived accessor can change how properties are built.
      const int index = PropDbAccessor_prop_create_and_add(self, st, car(spec), l.type);
      // Stops at once, without undoing anything: properties added before the failing one stay in
      // the database.
      if (index == -1) return 1;
      if (cdr(spec) != Nil) Prop_set_name(PropDbAccessor_get_prop_at_index(self, index), cdr(spec));
    }
  }
  return 0;
}

int PropDbAccessor_prop_parse_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, const char* text,
                                      Prop_Type type, node_ptr name) {
  node_ptr formula = Prop_parse_formula(self->db->env, text, type);
  // Nothing has been added yet when the text fails to parse, so the database is unchanged on this
  // way out.
  if (formula == Nil) return -1;
  const int index = self->prop_create_and_add(st, formula, type);
  if (index == -1) return -1;
  // The lookup finds the property because it was tagged while being added. The name is set even
  // when it is Nil.
  Prop_set_name(PropDbAccessor_get_prop_at_index(self, index), name);
  return index;
}

// ---- Lookup ---------------------------------------------------------------

Prop_ptr PropDbAccessor_get_prop_at_iter(PropDbAccessor_ptr self, const ProblemDb_Iter* iter) {
  return dynamic_cast<Prop_ptr>(ProblemDbAccessor_get_problem_at_iter(self, iter));
}

Prop_ptr PropDbAccessor_get_last(PropDbAccessor_ptr self) {
  return dynamic_cast<Prop_ptr>(ProblemDbAccessor_get_last_problem(self, nullptr));
}

std::vector<Prop_ptr> PropDbAccessor_get_props_at_indices(PropDbAccessor_ptr self,
                                                          const char* text) {
  std::vector<Prop_ptr> result;
  // The mask makes the database leave out problems of other tags, and the list errors are raised
  // inside this call, before any result exists.
  for (Problem_ptr p : ProblemDb_get_problems_at_indices(self->db, text, self->tags_mask)) {
    auto* prop = dynamic_cast<Prop_ptr>(p);
    // Keeps the first occurrence, so "3,1-3" gives 3, 1, 2. The search is linear in the result for
    // each index named.
    if (prop != nullptr && std::find(result.begin(), result.end(), prop) == result.end())
      result.push_back(prop);
  }
  return result;
}

namespace {

// The properties of the view in index order.
std::vector<Prop_ptr> all_props(PropDbAccessor_ptr self) {
  // A snapshot of pointers: properties added while a caller walks the list are not in it, and one
  // destroyed meanwhile would leave a dangling entry.
  std::vector<Prop_ptr> result;
  for (int index : ProblemDbAccessor_get_problem_indices(self))
    if (Prop_ptr p = PropDbAccessor_get_prop_at_index(self, index)) result.push_back(p);
  return result;
}

FlatHierarchy_ptr env_flat_hierarchy(PropDbAccessor_ptr self) {
  return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(self->db->env, ENV_FLAT_HIERARCHY));
}

bool use_coi_sorting(PropDbAccessor_ptr self) {
  // The option is read at each call, so a change takes effect with the next listing or
  // verification.
  return opt_use_coi_size_sorting(OptsHandler_get_instance(self->db->env));
}

} // namespace

int PropDbAccessor_get_prop_name_index(PropDbAccessor_ptr self, node_ptr name) {
  // Names are compared as pointers, which works only for names built through the node manager. A
  // structurally equal node made in another way would not match.
  for (Prop_ptr p : all_props(self))
    if (Prop_get_name(p) == name) return Prop_get_index(p);
  return -1;
}

int PropDbAccessor_prop_parse_name(PropDbAccessor_ptr self, const char* text) {
  TesselEnv_ptr env = self->db->env;
  node_ptr parsed = Nil;
  if (Parser_ReadIdentifierExprFromString(env, text, &parsed) != 0 || parsed == Nil) {
    StreamMgr_print_error(TesselEnv_streams(env), "Parsing error: expected a property name.\n");
    return -1;
  }
  // The name is shared before it is put in context and its parsed tree goes
  // back to the node manager: a command naming its property at every step
  // leaves no node behind.
  node_ptr name = Parser_share_and_release(env, parsed);
  // Putting the name in the Nil context gives the top-level form that the pointer comparison in
  // the lookup needs.
  return PropDbAccessor_get_prop_name_index(self, CompileFlatten_concat_contexts(env, Nil, name));
}

int PropDbAccessor_get_prop_index_from_trace_index(PropDbAccessor_ptr self, int trace_index) {
  // The property stores its trace number one higher than the index: trace_index 0 looks for a
  // stored 1, and trace_index 4 for a stored 5.
  for (Prop_ptr p : all_props(self))
    if (Prop_get_trace(p) == trace_index + 1) return Prop_get_index(p);
  return -1;
}

bool PropDbAccessor_is_prop_registered(PropDbAccessor_ptr self, Prop_ptr prop) {
  const int index = Prop_get_index(prop);
  // Compares identity, not content: the slot must hold this very object. The sign test rejects a
  // property that was never numbered before any lookup is made.
  return index >= 0 && PropDbAccessor_get_prop_at_index(self, index) == prop;
}

std::vector<Prop_ptr> PropDbAccessor_get_props_of_type(PropDbAccessor_ptr self, Prop_Type type) {
  std::vector<Prop_ptr> result;
  // The type must match exactly; Prop_NoType is no wildcard here, unlike in the ordered variant.
  for (Prop_ptr p : all_props(self))
    if (Prop_get_type(p) == type) result.push_back(p);
  return result;
}

// ---- Orders by cone of influence --------------------------------------------

std::vector<PropDb_ConeEntry> PropDbAccessor_get_ordered_properties(PropDbAccessor_ptr self,
                                                                    FlatHierarchy_ptr fh) {
  TesselEnv_ptr env = self->db->env;
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (opt_verbose_level_ge(opts, 2))
    Logger_log(TesselEnv_logger(env), "Ordering properties by COI size\n");
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  std::vector<PropDb_ConeEntry> result;
  for (Prop_ptr p : all_props(self)) {
    // The cone becomes the caller's once it is in the result; nothing in this function releases
    // it.
    Set_t cone = Prop_compute_cone(p, fh, st);
    const int size = Set_GiveCardinality(cone);
    // Before the first strictly larger cone: equal sizes keep index order.
    auto at = std::find_if(result.begin(), result.end(), [size](const PropDb_ConeEntry& e) {
      return Set_GiveCardinality(e.cone) > size;
    });
    result.insert(at, PropDb_ConeEntry{p, cone});
  }
  if (opt_verbose_level_ge(opts, 2))
    Logger_log(TesselEnv_logger(env), "Properties ordering done\n");
  return result;
}

std::vector<Prop_ptr> PropDbAccessor_get_ordered_props_of_type(PropDbAccessor_ptr self,
                                                               FlatHierarchy_ptr fh,
                                                               Prop_Type type) {
  std::vector<Prop_ptr> result;
  for (const PropDb_ConeEntry& e : PropDbAccessor_get_ordered_properties(self, fh)) {
    if (type == Prop_NoType || Prop_get_type(e.prop) == type) result.push_back(e.prop);
    // Released for each entry, including those the type filter drops, since only the property
    // pointers leave this function.
    Set_ReleaseSet(e.cone);
  }
  return result;
}

std::vector<Prop_ptr> PropDbAccessor_prepare_prop_list(PropDbAccessor_ptr self, Prop_Type type) {
  if (use_coi_sorting(self))
    return PropDbAccessor_get_ordered_props_of_type(self, env_flat_hierarchy(self), type);
  return PropDbAccessor_get_props_of_type(self, type);
}

std::vector<PropDb_ConeGroup> PropDbAccessor_get_coi_grouped_properties(PropDbAccessor_ptr self,
                                                                        FlatHierarchy_ptr fh) {
  std::vector<PropDb_ConeGroup> groups;
  // Entries arrive smallest cone first and a group is opened by its first member, so the groups
  // come out in the same order. Cones {a}, {b}, {a}, {a,b} for properties 0 to 3 give the groups
  // [0, 2], [1] and [3].
  for (const PropDb_ConeEntry& e : PropDbAccessor_get_ordered_properties(self, fh)) {
    auto group = std::find_if(groups.begin(), groups.end(), [&e](const PropDb_ConeGroup& g) {
      // Equal size is not enough: {a} and {b} both have one element but belong to different
      // groups.
      return Set_Equals(g.cone, e.cone);
    });
    if (group != groups.end()) {
      group->props.push_back(e.prop);
      // The group already holds an equal set, so this duplicate has no further owner and is
      // released here.
      Set_ReleaseSet(e.cone);
    } else {
      // The group takes over the cone of its first member, and the caller later releases one set
      // per group.
      groups.push_back(PropDb_ConeGroup{e.cone, {e.prop}});
    }
  }
  return groups;
}

// ---- Printing ---------------------------------------------------------------

namespace {

// The namespace of the XML listing, which names the schema's folder too.
const char* const kPropertiesXmlns = "urn:wardex:properties";

// The accessor can hold other formats for single rows, but the header, the footer and the full
// listing exist only for these two.
void check_list_format(PropDbAccessor_ptr self, PropDb_PrintFmt fmt) {
  if (fmt != PROPDB_PRINT_FMT_TABULAR && fmt != PROPDB_PRINT_FMT_XML)
    ErrorMgr_internal_error(TesselEnv_errors(self->db->env), "Unsupported prop print format");
}

} // namespace

PropDb_PrintFmt PropDbAccessor_get_print_fmt(const PropDbAccessor* self) {
  return self->print_fmt;
}

PropDb_PrintFmt PropDbAccessor_set_print_fmt(PropDbAccessor_ptr self, PropDb_PrintFmt fmt) {
  const PropDb_PrintFmt old = self->print_fmt;
  self->print_fmt = fmt;
  // Handing back the old value lets a caller switch the format for a while and then restore it, as
  // show_property does.
  return old;
}

void PropDbAccessor_print_list_header(PropDbAccessor_ptr self, OStream_ptr out) {
  check_list_format(self, self->print_fmt);
  if (self->print_fmt == PROPDB_PRINT_FMT_TABULAR) {
    OStream_printf(out, "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n");
    OStream_printf(out, "--------------------------  PROPERTY LIST  -------------------------\n");
    return;
  }
  // The XML header leaves the properties element open, so the footer must be printed later under
  // the same format to close it.
  OStream_printf(out, "<?xml version=\"1.0\"?>\n");
  OStream_printf(out, "<properties xmlns=\"%s\"\n", kPropertiesXmlns);
  OStream_printf(out, "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n");
  OStream_printf(out, "  xsi:schemaLocation=\"%s properties.xsd\">\n\n", kPropertiesXmlns);
}

void PropDbAccessor_print_list_footer(PropDbAccessor_ptr self, OStream_ptr out) {
  check_list_format(self, self->print_fmt);
  // The tabular listing has no closing text, so the footer prints nothing for it.
  if (self->print_fmt == PROPDB_PRINT_FMT_XML) OStream_printf(out, "</properties>\n");
}

int PropDbAccessor_print_prop_at_index(PropDbAccessor_ptr self, OStream_ptr out, int index) {
  Prop_ptr p = PropDbAccessor_get_prop_at_index(self, index);
  if (p == nullptr) return 1;
  Prop_print_db(p, out, self->print_fmt);
  return 0;
}

void PropDbAccessor_print_all_status_type(PropDbAccessor_ptr self, OStream_ptr out,
                                          Prop_Status status, Prop_Type type) {
  for (Prop_ptr p : all_props(self)) {
    // Both filters must pass, and each is switched off by its own "no" value. With neither set,
    // every visible property is printed.
    if (type != Prop_NoType && Prop_get_type(p) != type) continue;
    if (status != Prop_NoStatus && Prop_get_status(p) != status) continue;
    Prop_print_db(p, out, self->print_fmt);
  }
}

void PropDbAccessor_print_all_type(PropDbAccessor_ptr self, OStream_ptr out, Prop_Type type) {
  PropDbAccessor_print_all_status_type(self, out, Prop_NoStatus, type);
}

void PropDbAccessor_print_all_status(PropDbAccessor_ptr self, OStream_ptr out, Prop_Status status) {
  PropDbAccessor_print_all_status_type(self, out, status, Prop_NoType);
}

void PropDbAccessor_print_all(PropDbAccessor_ptr self, OStream_ptr out) {
  if (self->print_fmt != PROPDB_PRINT_FMT_TABULAR && self->print_fmt != PROPDB_PRINT_FMT_XML)
    ErrorMgr_internal_error(TesselEnv_errors(self->db->env), "Invalid print format");
  // The size counts visible problems, so the empty text also appears when the database holds only
  // problems of other tags. The XML variant is a comment, which keeps the document well formed.
  if (PropDbAccessor_get_size(self) == 0) {
    OStream_printf(out, self->print_fmt == PROPDB_PRINT_FMT_TABULAR
                            ? "The properties DB is empty.\n"
                            : "  <!-- The properties DB is empty. -->\n");
    return;
  }
  PropDbAccessor_print_all_status_type(self, out, Prop_NoStatus, Prop_NoType);
}

int PropDbAccessor_show_property(PropDbAccessor_ptr self, bool count_only, PropDb_PrintFmt fmt,
                                 Prop_Type type, Prop_Status status, int index, FILE* file) {
  // The count is answered before the format is looked at, so fmt and the filters play no part in
  // it.
  if (count_only) {
    std::fprintf(file, "Current number of stored properties: %d\n", PropDbAccessor_get_size(self));
    return 0;
  }
  check_list_format(self, fmt);
  // The print functions read the format from the accessor rather than from an argument, so it is
  // set before the header and put back after the footer.
  const PropDb_PrintFmt old = PropDbAccessor_set_print_fmt(self, fmt);
  OStream_ptr out = OStream_create(file);
  PropDbAccessor_print_list_header(self, out);
  int result = 0;
  // The index counts only when neither type nor status is given. With type Prop_Ltl and index 2,
  // all LTL properties are listed and the index is ignored.
  if (type == Prop_NoType && status == Prop_NoStatus && index == -1) {
    PropDbAccessor_print_all(self, out);
  } else if (type != Prop_NoType || status != Prop_NoStatus) {
    PropDbAccessor_print_all_status_type(self, out, status, type);
  } else {
    // A missing property sets the result to 1 but does not cut the listing short: the footer still
    // follows, so the XML stays complete.
    result = PropDbAccessor_print_prop_at_index(self, out, index);
  }
  PropDbAccessor_print_list_footer(self, out);
  PropDbAccessor_set_print_fmt(self, old);
  OStream_destroy_safe(out);
  return result;
}

// ---- Verification -----------------------------------------------------------

void PropDbAccessor_verify_prop_at_index(PropDbAccessor_ptr self, int index) {
  Prop_ptr p = PropDbAccessor_get_prop_at_index(self, index);
  // Unlike printing by index, which returns 1, a missing property is an internal error here, so
  // callers must pass an index they know to be visible.
  if (p == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(self->db->env), "No property at index %d", index);
  Prop_verify(p);
}

void PropDbAccessor_verify_all_type(PropDbAccessor_ptr self, Prop_Type type) {
  // The list is complete before the first verification starts, so properties added during the run
  // are not verified in it.
  for (Prop_ptr p : PropDbAccessor_get_props_of_type(self, type))
    Prop_verify(p);
}

void PropDbAccessor_verify_all(PropDbAccessor_ptr self) {
  // Goes through the virtual method, so a derived accessor can replace the whole run.
  self->verify_all();
}

void PropDbAccessor_ordered_verify_all_type(PropDbAccessor_ptr self, FlatHierarchy_ptr fh,
                                            Prop_Type type) {
  // The cones are used only for sorting and are already released when the first verification
  // begins.
  for (Prop_ptr p : PropDbAccessor_get_ordered_props_of_type(self, fh, type))
    Prop_verify(p);
}

void PropDbAccessor_ordered_verify_all(PropDbAccessor_ptr self, FlatHierarchy_ptr fh) {
  PropDbAccessor_ordered_verify_all_type(self, fh, Prop_NoType);
}

void PropDbAccessor_verify_all_type_wrapper(PropDbAccessor_ptr self, Prop_Type type) {
  if (use_coi_sorting(self)) {
    PropDbAccessor_ordered_verify_all_type(self, env_flat_hierarchy(self), type);
  } else {
    PropDbAccessor_verify_all_type(self, type);
  }
}

int PropDbAccessor_check_property(PropDbAccessor_ptr self, Prop_Type type, const char* text,
                                  int index) {
  TesselEnv_ptr env = self->db->env;
  ErrorMgr_ptr em = TesselEnv_errors(env);
  // Without a type, the text is ignored and the index chooses between one property and all. With a
  // type, the index is ignored and the text, when given, takes precedence over verifying the whole
  // type.
  if (type == Prop_NoType) {
    const int caught = ErrorMgr_protect(em, [&] {
      if (index != -1) {
        PropDbAccessor_verify_prop_at_index(self, index);
      } else if (use_coi_sorting(self)) {
        // Sorting by cone mixes the types, smallest cone first, while the unsorted run below goes
        // type by type.
        PropDbAccessor_ordered_verify_all_type(self, env_flat_hierarchy(self), Prop_NoType);
      } else {
        PropDbAccessor_verify_all(self);
      }
    });
    // Any nonzero result of the protected call becomes 1, so callers see only 0 or 1.
    return caught != 0 ? 1 : 0;
  }
  if (text != nullptr) {
    const int added =
        PropDbAccessor_prop_parse_and_add(self, TesselEnv_symb_table(env), text, type, Nil);
    if (added == -1) return 1;
    PropDbAccessor_verify_prop_at_index(self, added);
    return 0;
  }
  const int caught =
      ErrorMgr_protect(em, [&] { PropDbAccessor_verify_all_type_wrapper(self, type); });
  return caught != 0 ? 1 : 0;
}
