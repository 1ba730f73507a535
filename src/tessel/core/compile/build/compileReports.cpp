// The model reports: machine statistics, predicates, variables with their
// types and bit counts, cones of influence of properties as lists.
#include "tessel/core/compile/build/compileReports.h"

#include "tessel/core/compile/build/compileWriteCoi.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// The width of a type printed in a summary line.
constexpr int SUMMARY_TYPE_WIDTH = 71;
// The width of a variable's line; its name takes part of it.
constexpr int VAR_LINE_WIDTH = 77;
// Room kept for "(other N values)}" when an enumeration is cut.
constexpr int OTHER_VALUES_ROOM = 19;

// The printer hands back a heap buffer that must be freed; copying it into a string here lets
// print_enum and Compile_show_vars measure and keep the text without owning anything.
std::string text_of(TesselEnv_ptr env, node_ptr n) {
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = s;
  std::free(s);
  return r;
}

FlatHierarchy_ptr model_flat_hierarchy(TesselEnv_ptr env) {
  return FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
}

// The layer names of the symbol table's default class (none when it has no
// such class).
std::vector<const char*> default_layer_names(SymbTable_ptr st) {
  std::vector<const char*> names;
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers == nullptr) return names;
  for (int i = 0; i < array_n(layers); ++i)
    names.push_back(array_fetch(const char*, layers, i));
  return names;
}

// Calls fn on every symbol of the kinds in the default class's layers, in
// layer and declaration order.
template <typename Fn> void for_each_default_symbol(SymbTable_ptr st, unsigned mask, Fn fn) {
  for (const char* name : default_layer_names(st)) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name);
    if (layer == nullptr) continue;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, mask) {
      fn(SymbLayer_iter_get_symbol(layer, &it));
    }
  }
}

// An enumeration's values printed as "{a, b, (other N values)}": once the
// running length passes the width, values are dropped from the end until
// there is room for the note, and every later value is only counted.
void print_enum(TesselEnv_ptr env, OStream_ptr out, node_ptr values, int max_width) {
  // With max_width 30 and the values red, green, blue, yellow, orange, purple the length runs 5,
  // 12, 18, 26, 34. At 34 the cut starts: orange, yellow, blue and green are popped until the
  // length is 5, within 30 - 19 = 11, and purple is merely counted. The result is "{red, (other 5
  // values)}".
  std::vector<std::string> kept;
  int dropped = 0;
  int length = 0;
  bool cut = false;
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    if (cut) {
      ++dropped;
      continue;
    }
    kept.push_back(text_of(env, car(l)));
    length += static_cast<int>(kept.back().size()) + (cdr(l) != Nil ? 2 : 0);
    // Zero means no limit. A negative width, which Compile_show_vars passes for a variable name
    // longer than VAR_LINE_WIDTH, is exceeded by the first value, so the braces then hold just the
    // count of values.
    if (max_width == 0 || length <= max_width) continue;
    cut = true;
    // The value that overflowed is dropped in every case, hence the do loop. Further values go
    // only if the width can hold the note at all; below OTHER_VALUES_ROOM the values already kept
    // stay in front of it.
    do {
      length -= static_cast<int>(kept.back().size()) + 2;
      kept.pop_back();
      ++dropped;
    } while (max_width >= OTHER_VALUES_ROOM && !kept.empty() &&
             length > max_width - OTHER_VALUES_ROOM);
  }
  OStream_printf(out, "{");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    OStream_printf(out, "%s", kept[i].c_str());
    if (i + 1 < kept.size() || dropped > 0) OStream_printf(out, ", ");
  }
  if (dropped > 0) OStream_printf(out, "(other %d values)", dropped);
  OStream_printf(out, "}\n");
}

// Being noreturn, it lets Compile_get_var_type end on this call without a value and the default
// case of Compile_print_type stand without a break; if it came back, that loop would go round
// again on the same node.
[[noreturn]] void unsupported_type(TesselEnv_ptr env) {
  ErrorMgr_rpterr(TesselEnv_errors(env), "Unsupported type found.");
}

// Find-or-create gives one node per number, so two word types of width 8 get the same width node
// and, through it, the same type node.
node_ptr number(NodeMgr_ptr nodes, int n) {
  return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(n), Nil);
}

// The bits of one variable's type; -1 for a type without bits.
int type_bits(SymbType_ptr type) {
  if (SymbType_is_boolean(type)) return 1;
  if (SymbType_is_enum(type)) {
    // The values count from 0, so five of them pass 4, the highest index, and a single one passes
    // 0. The guard keeps an empty list from turning -1 into a huge unsigned number.
    const int n = llength(SymbType_get_enum_type_values(type));
    return Utils_log2_round(static_cast<std::uint64_t>(n > 0 ? n - 1 : 0));
  }
  if (SymbType_is_word(type)) return SymbType_get_word_width(type);
  if (SymbType_is_wordarray(type)) {
    const int element = type_bits(SymbType_get_wordarray_subtype(type));
    // An element type without bits makes the whole array one without bits: the -1 goes up
    // unchanged, because Compile_get_bits tells such types by the sign.
    if (element < 0) return -1;
    return SymbType_get_wordarray_awidth(type) * element;
  }
  return -1;
}

// Variables kept by kind while the report reads the layers.
struct VarsByKind {
  NodeList_ptr input = NodeList_create();
  NodeList_ptr state = NodeList_create();
  NodeList_ptr frozen = NodeList_create();
  NodeList_ptr selected = NodeList_create();
  VarsByKind() = default;
  // The destructor destroys the four lists, so a copy would destroy them a second time.
  VarsByKind(const VarsByKind&) = delete;
  VarsByKind& operator=(const VarsByKind&) = delete;
  ~VarsByKind() {
    for (NodeList_ptr l : {input, state, frozen, selected})
      NodeList_destroy(l);
  }
};

void print_defines(TesselEnv_ptr env, SymbTable_ptr st, OStream_ptr out) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  const int indent = OStream_get_indent_size(out);
  OStream_set_indent_size(out, 1);
  SymbTableIter it;
  SYMB_TABLE_FOREACH(st, it, STT_DEFINE) {
    node_ptr define = SymbTable_iter_get_symbol(st, &it);
    SymbType_ptr type = TypeChecker_get_expression_type(tc, define, Nil);
    char* type_text = SymbType_sprint(type, printer);
    OStream_nprintf(out, printer, "%N : ", define);
    OStream_printf(out, "%s\n", type_text);
    std::free(type_text);
  }
  OStream_set_indent_size(out, indent);
}

// The property printed as the option prop_print_method says.
void print_prop(TesselEnv_ptr env, Prop_ptr prop, OStream_ptr out) {
  Prop_print(prop, out,
             static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env))));
}

// Rebuilds conjunctions around their cleaned sides; assignments and missing
// sides become TRUE, every other expression stays.
struct AssignmentRemover {
  ExprMgr_ptr exprs;
  // Answering true with out set ends the descent at e; answering false makes the walk visit the
  // two sides and hand their results to combine. TRUE stands in for an assignment because it is
  // neutral in a conjunction: AND(x := 1, p) becomes the conjunction of TRUE and p, which still
  // means p.
  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil || node_get_type(e) == EQDEF) {
      out = ExprMgr_true(exprs);
      return true;
    }
    // Only conjunctions are opened, so an EQDEF below another operator, an OR for instance, stays
    // where it is.
    if (node_get_type(e) == AND) return false;
    out = e;
    return true;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = cdr(e);
  }
  node_ptr combine(node_ptr, int, node_ptr left, node_ptr right) {
    return ExprMgr_and(exprs, left, right);
  }
};

} // namespace

int Compile_print_fsm_stats(TesselEnv_ptr env, BddFsm_ptr fsm, FILE* out, bool print_predicates) {
  if (fsm != nullptr) {
    OStream_ptr stream = OStream_create(out);
    BddFsm_print_info(fsm, stream);
    // The file stays open for its owner: destroying the wrapper does not close what is under it,
    // which Compile_write_properties_coi relies on when it calls fclose afterwards.
    OStream_destroy_safe(stream);
  }
  if (print_predicates) Compile_print_predicates(env);
  return 0;
}

void Compile_print_predicates(TesselEnv_ptr env) {
  FlatHierarchy_ptr fh = model_flat_hierarchy(env);
  // The refusal comes before the normaliser and the set are created, so nothing is left to release
  // when the error ends the command.
  if (FlatHierarchy_get_urgent(fh) != Nil)
    ErrorMgr_rpterr(TesselEnv_errors(env),
                    "Print predicates of models with URGENT constraints is not supported");
  SymbTable_ptr st = TesselEnv_symb_table(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  Set_t preds = Set_MakeEmpty();
  // Each section is normalised first and its predicates are then added to the one set, so a
  // predicate that occurs in several sections is printed once. The set is passed by address
  // because the call updates it.
  auto collect = [&](node_ptr expr) {
    node_ptr normal = MasterCompilePredicateNormaliser_normalise_expr(pn, expr, true);
    MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, normal);
  };
  collect(FlatHierarchy_get_init(fh));
  collect(FlatHierarchy_get_invar(fh));
  collect(FlatHierarchy_get_trans(fh));
  collect(FlatHierarchy_get_input(fh));
  collect(FlatHierarchy_get_justice(fh));
  collect(FlatHierarchy_get_compassion(fh));
  // Assignments are looked up by the node of their left side, and three are tried per variable: x
  // itself, init(x) and next(x). The last two are built with the node manager's find function so
  // that they are the same nodes the assignments were stored under.
  for_each_default_symbol(st, STT_VAR, [&](node_ptr var) {
    for (node_ptr target : {var, NodeMgr_find_node(nodes, SMALLINIT, var, Nil),
                            NodeMgr_find_node(nodes, NEXT, var, Nil)}) {
      node_ptr value = FlatHierarchy_lookup_assign(fh, target);
      // The target is joined with its value again, so that the normaliser sees an assignment such
      // as next(x) := y as one expression; y alone would lose the relation between the two.
      if (value != Nil) collect(NodeMgr_find_node(nodes, EQDEF, target, value));
    }
  });

  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  OStream_printf(out, "\nFSM consists of the following Predicates:\n");
  for (Set_Iterator_t it = Set_GetFirstIter(preds); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    OStream_nprintf(out, printer, "%N\n\n", Set_GetMember(preds, it));
  Set_ReleaseSet(preds);
  MasterCompilePredicateNormaliser_destroy(pn);
}

void Compile_show_vars(TesselEnv_ptr env, bool total_only, bool defines_only, bool list_only,
                       bool show_state, bool show_frozen, bool show_input, OStream_ptr out,
                       bool verbose) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // total_only wins over defines_only: with both set the summary of variables is printed.
  if (defines_only && !total_only) {
    print_defines(env, st, out);
    return;
  }

  VarsByKind vars;
  // Every variable goes into the list of its kind, whatever the show flags say; the flags decide
  // just about vars.selected. The summaries per kind and the bit counts below therefore cover
  // variables that the listing leaves out.
  for_each_default_symbol(st, STT_VAR, [&](node_ptr var) {
    bool selected = false;
    if (SymbTable_is_symbol_state_var(st, var)) {
      NodeList_append(vars.state, var);
      selected = show_state;
    } else if (SymbTable_is_symbol_frozen_var(st, var)) {
      NodeList_append(vars.frozen, var);
      selected = show_frozen;
    } else if (SymbTable_is_symbol_input_var(st, var)) {
      NodeList_append(vars.input, var);
      selected = show_input;
    } else {
      error_unreachable_code();
    }
    if (selected) NodeList_append(vars.selected, var);
  });

  if (total_only) {
    Compile_print_summary(env, out, st, vars.selected, "all selected variables", !verbose);
    return;
  }
  if (!list_only) {
    Compile_print_summary(env, out, st, vars.input, "Input Variables", !verbose);
    Compile_print_summary(env, out, st, vars.state, "State Variables", !verbose);
    Compile_print_summary(env, out, st, vars.frozen, "Frozen Variables", !verbose);
  }
  const int indent = OStream_get_indent_size(out);
  OStream_set_indent_size(out, 1);
  for (ListIter_ptr it = NodeList_get_first_iter(vars.selected); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(vars.selected, it);
    const std::string name = text_of(env, var);
    OStream_printf(out, "%s : ", name.c_str());
    // The name uses up part of the line: "request" has 7 characters and leaves 70 for the type.
    // Verbose passes 0, which print_enum takes as no limit.
    const int width = verbose ? 0 : VAR_LINE_WIDTH - static_cast<int>(name.size());
    Compile_print_type(env, out, Compile_get_var_type(env, SymbTable_get_var_type(st, var)), width);
  }
  OStream_set_indent_size(out, indent);
  if (!list_only) {
    const int frozen = Compile_get_bits(st, vars.frozen);
    const int input = Compile_get_bits(st, vars.input);
    const int state = Compile_get_bits(st, vars.state);
    OStream_printf(out, "Number of bits: %d (%d frozen, %d input, %d state)\n",
                   frozen + input + state, frozen, input, state);
  }
}

void Compile_print_summary(TesselEnv_ptr env, OStream_ptr out, SymbTable_ptr st, NodeList_ptr vars,
                           const char* title, bool limit_output) {
  // Counts per type node, in the order the types are first met.
  std::vector<std::pair<node_ptr, int>> counts;
  // Maps a type node to its index in counts. The pointer is the key, so this depends on
  // Compile_get_var_type giving equal types one shared node.
  std::unordered_map<node_ptr, std::size_t> position;
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr type =
        Compile_get_var_type(env, SymbTable_get_var_type(st, NodeList_get_elem_at(vars, it)));
    // A new type gets the index its entry is about to have. For variables of types boolean,
    // integer, boolean the indexes are 0, 1, 0 and counts ends as boolean 2, integer 1.
    auto [at, fresh] = position.try_emplace(type, counts.size());
    if (fresh) counts.emplace_back(type, 0);
    ++counts[at->second].second;
  }
  OStream_printf(out, "Number of %s: %d\n", title, NodeList_get_length(vars));
  for (const auto& [type, count] : counts) {
    OStream_printf(out, " %4d: ", count);
    Compile_print_type(env, out, type, limit_output ? SUMMARY_TYPE_WIDTH : 0);
  }
}

void Compile_print_type(TesselEnv_ptr env, OStream_ptr out, node_ptr type, int max_width) {
  // Element types of arrays follow their array's words on the same line.
  while (type != Nil) {
    // The cases read the nodes as Compile_get_var_type builds them. An array case prints its
    // prefix and moves type to the element, so a word array of address width 4 over unsigned words
    // of 8 bits comes out as "array word[4] of unsigned word[8]" in two rounds; the plain types
    // print the newline and return.
    switch (node_get_type(type)) {
    case BOOLEAN:
      OStream_printf(out, "boolean\n");
      return;
    case SCALAR:
      print_enum(env, out, car(type), max_width);
      return;
    case INTEGER:
      OStream_printf(out, "integer\n");
      return;
    case REAL:
      OStream_printf(out, "real\n");
      return;
    case CLOCK:
      OStream_printf(out, "clock\n");
      return;
    case SIGNED_WORD:
      OStream_printf(out, "signed word[%d]\n", NODE_TO_INT(car(car(type))));
      return;
    case UNSIGNED_WORD:
      OStream_printf(out, "unsigned word[%d]\n", NODE_TO_INT(car(car(type))));
      return;
    case WORDARRAY_TYPE:
      OStream_printf(out, "array word[%d] of ", NODE_TO_INT(car(car(type))));
      // The element is the right child here, but the left one for an integer array, which has no
      // address width to store.
      type = cdr(type);
      break;
    case INTARRAY_TYPE:
      OStream_printf(out, "array integer of ");
      type = car(type);
      break;
    default:
      unsupported_type(env);
    }
  }
  unsupported_type(env);
}

node_ptr Compile_get_var_type(TesselEnv_ptr env, SymbType_ptr type) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  if (SymbType_is_boolean(type)) return NodeMgr_find_node(nodes, BOOLEAN, Nil, Nil);
  if (SymbType_is_enum(type)) {
    // Normalising the value list first lets enumerations with equal lists, though built
    // separately, reach one SCALAR node; otherwise Compile_print_summary would count them as
    // different types.
    node_ptr values = MasterNormalizer_normalize_node(TesselEnv_normalizer(env),
                                                      SymbType_get_enum_type_values(type));
    return NodeMgr_find_node(nodes, SCALAR, values, Nil);
  }
  if (SymbType_is_integer(type)) return NodeMgr_find_node(nodes, INTEGER, Nil, Nil);
  if (SymbType_is_real(type)) return NodeMgr_find_node(nodes, REAL, Nil, Nil);
  if (SymbType_is_clock(type)) return NodeMgr_find_node(nodes, CLOCK, Nil, Nil);
  if (SymbType_is_signed_word(type) || SymbType_is_unsigned_word(type)) {
    const int kind = SymbType_is_signed_word(type) ? SIGNED_WORD : UNSIGNED_WORD;
    return NodeMgr_find_node(nodes, kind, number(nodes, SymbType_get_word_width(type)), Nil);
  }
  if (SymbType_is_wordarray(type)) {
    node_ptr element = Compile_get_var_type(env, SymbType_get_wordarray_subtype(type));
    return NodeMgr_find_node(nodes, WORDARRAY_TYPE,
                             number(nodes, SymbType_get_wordarray_awidth(type)), element);
  }
  if (SymbType_is_intarray(type)) {
    node_ptr element = Compile_get_var_type(env, SymbType_get_intarray_subtype(type));
    return NodeMgr_find_node(nodes, INTARRAY_TYPE, element, Nil);
  }
  unsupported_type(env);
}

int Compile_get_bits(SymbTable_ptr st, NodeList_ptr vars) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  int total = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(vars, it);
    SymbType_ptr type = SymbTable_is_symbol_variable_array(st, var)
                            ? SymbTable_get_variable_array_type(st, var)
                            : SymbTable_get_var_type(st, var);
    const int bits = type_bits(type);
    // A type without bits adds nothing and the total goes on: a boolean, a word of 8 bits and an
    // integer give 1 + 8 + 0 = 9.
    if (bits >= 0) {
      total += bits;
    } else if (opt_verbose_level_gt(OptsHandler_get_instance(env), 0)) {
      char* text = SymbType_sprint(type, TesselEnv_wff_printer(env));
      StreamMgr_print_error(TesselEnv_streams(env),
                            "**WARNING** For type %s not possible to compute bits.\n", text);
      std::free(text);
    }
  }
  return total;
}

void Compile_write_coi_prop(TesselEnv_ptr env, Set_t cone, const std::vector<Prop_ptr>& props,
                            OStream_ptr out) {
  const bool several = props.size() > 1;
  OStream_printf(out, "Propert%s", several ? "ies\n" : "y ");
  if (several) {
    int n = 1;
    for (Prop_ptr prop : props) {
      OStream_printf(out, "\t%d) ", n++);
      print_prop(env, prop, out);
      OStream_printf(out, "\n");
    }
  } else if (!props.empty()) {
    print_prop(env, props.front(), out);
  }
  OStream_printf(out, "%s COI:\n", several ? "share" : "has");
  OStream_printf(out, "   {\n   ");
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  bool first = true;
  for (Set_Iterator_t it = Set_GetFirstIter(cone); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (!first) OStream_printf(out, ",\n   ");
    OStream_nprintf(out, printer, "%N", Set_GetMember(cone, it));
    first = false;
  }
  OStream_printf(out, "\n   }\n");
}

node_ptr Compile_remove_assignments(TesselEnv_ptr env, node_ptr expr) {
  AssignmentRemover remover{TesselEnv_exprs(env)};
  return PostOrderWalk<node_ptr, AssignmentRemover>(remover).run(expr, 0);
}

int Compile_write_properties_coi(TesselEnv_ptr env, FlatHierarchy_ptr fh, Prop_Type prop_type,
                                 bool list_only, const char* prefix) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The cone sets in the groups have to be released here; that happens in one place after the
  // loop, so a failed open breaks out of the loop instead of returning.
  std::vector<PropDb_ConeGroup> groups =
      PropDbAccessor_get_coi_grouped_properties(TesselEnv_prop_db(env), fh);
  int result = 0;
  int written = 0;
  for (const PropDb_ConeGroup& group : groups) {
    std::vector<Prop_ptr> props;
    for (Prop_ptr p : group.props)
      if (prop_type == Prop_NoType || Prop_get_type(p) == prop_type) props.push_back(p);
    // A group with no property of the wanted type uses up no number: if the second of three groups
    // is empty after filtering, the files are cones.0 and cones.1 for the prefix "cones".
    if (props.empty()) continue;

    FILE* file = StreamMgr_get_output_stream(streams);
    if (prefix != nullptr) {
      // Any number of groups: the name grows with the group's number.
      const std::string name = std::string(prefix) + "." + std::to_string(written);
      file = std::fopen(name.c_str(), "w");
      if (file == nullptr) {
        StreamMgr_print_error(streams, "Cannot open file '%s' for writing\n", name.c_str());
        result = 1;
        break;
      }
    }
    ++written;
    OStream_ptr out = OStream_create(file);
    if (list_only)
      Compile_write_coi_prop(env, group.cone, props, out);
    else
      Compile_write_coi_prop_fsm(env, fh, group.cone, props, out);
    OStream_flush(out);
    OStream_destroy_safe(out);
    // Without a prefix, file is the shared output stream, which must stay open for later output.
    if (prefix != nullptr) std::fclose(file);
  }
  for (const PropDb_ConeGroup& group : groups)
    Set_ReleaseSet(group.cone);
  return result;
}
