// Porting between environments. Nodes are rebuilt bottom up in the
// destination's node manager by a post-order walk with an explicit stack
// (expressions may be deep); names are re-interned by text, word constants re-made from their
// bits and width, types re-made from their tags.
#include "caldra/core/abstraction/utils/e2e/e2e.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The car of these nodes is an interned string_ptr rather than a node, so it belongs to the
// source's string manager and has to be interned again by text.
bool is_text_leaf(int type) {
  return type == ATOM || type == NUMBER_FRAC || type == NUMBER_REAL || type == NUMBER_EXP;
}

// Here the car is a WordNumber_ptr owned by the source's word manager; following it as a node
// would misread memory.
bool is_word_leaf(int type) {
  return type == NUMBER_UNSIGNED_WORD || type == NUMBER_SIGNED_WORD;
}

// Nodes whose children are no nodes: copied as they are.
bool is_plain_leaf(int type) {
  return type == FALSEEXP || type == TRUEEXP || type == NUMBER || type == PLUS_INFINITY ||
         type == FAILURE;
}

// Expects a node that one of the three leaf tests accepts: whatever is neither plain nor text is
// read as a word constant, with no further check.
node_ptr port_leaf(TesselEnv_ptr dst, node_ptr n) {
  NodeMgr_ptr nm = TesselEnv_nodes(dst);
  const int type = node_get_type(n);
  if (is_plain_leaf(type)) return NodeMgr_find_atom(nm, n);
  if (is_text_leaf(type)) {
    const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
    string_ptr s = UStringMgr_find_string(TesselEnv_strings(dst), text);
    return NodeMgr_find_node(nm, type, reinterpret_cast<node_ptr>(s), Nil);
  }
  // Word constants: the same bits and width in the destination's manager.
  WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(n));
  // The value travels unsigned and the node type alone carries the sign: a signed 4-bit word with
  // bits 1111 is passed as value 15 and width 4, then stored under NUMBER_SIGNED_WORD again.
  WordNumber_ptr v = WordNumberMgr_integer_to_word_number(
      TesselEnv_words(dst), WordNumber_get_unsigned_value(w), WordNumber_get_width(w));
  return NodeMgr_find_node(nm, type, reinterpret_cast<node_ptr>(v), Nil);
}

// Rebuilds a node bottom up in the destination; a bit keeps its index.
struct Porter {
  TesselEnv_ptr dst;
  // Returns true with the finished result in out, or false to have the walk visit the children and
  // call combine. The int state of the walk is not used.
  bool leaf(node_ptr n, int, node_ptr& out) {
    // Nil stands for an absent operand, so it must be caught before node_get_type reads the node.
    if (n == Nil) {
      out = Nil;
      return true;
    }
    const int type = node_get_type(n);
    if (!is_plain_leaf(type) && !is_text_leaf(type) && !is_word_leaf(type)) return false;
    out = port_leaf(dst, n);
    return true;
  }
  void children(node_ptr n, int, node_ptr kids[2], int[2]) {
    kids[0] = car(n);
    // The cdr of a BIT is its index, not a node, so it is not offered to the walk; visiting it
    // would treat a small integer as an address.
    if (node_get_type(n) != BIT) kids[1] = cdr(n);
  }
  node_ptr combine(node_ptr n, int, node_ptr l, node_ptr r) {
    const int type = node_get_type(n);
    // l and r are already destination nodes. A BIT takes its index from the source node instead,
    // because that child was never walked.
    return NodeMgr_find_node(TesselEnv_nodes(dst), type, l, type == BIT ? cdr(n) : r);
  }
};

} // namespace

node_ptr E2E_port_node(TesselEnv_ptr src, TesselEnv_ptr dst, node_ptr node) {
  // With a single environment the node is returned unchanged, so callers may port unconditionally
  // and still compare by pointer.
  if (node == Nil || src == dst) return node;
  Porter porter{dst};
  return PostOrderWalk<node_ptr, Porter>(porter).run(node, 0);
}

// Recurses through array and function types. Each case rebuilds the body layout its tag expects,
// so the shapes here must match what the SymbType getters read back.
SymbType_ptr E2E_port_type(TesselEnv_ptr src, TesselEnv_ptr dst, SymbType_ptr type) {
  NodeMgr_ptr nm = TesselEnv_nodes(dst);
  auto number = [nm](int i) { return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(i), Nil); };
  const SymbTypeTag tag = SymbType_get_tag(type);
  switch (tag) {
  case SYMB_TYPE_BOOLEAN:
  case SYMB_TYPE_INTEGER:
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
    return SymbType_create(dst, tag, Nil);
  case SYMB_TYPE_ENUM:
    // Shared enumerations are tested first, since they map to the destination's own predefined
    // types rather than to a new enumeration built from a list of values.
    if (SymbType_is_memory_shared(type)) {
      // The predefined enumerations of one class: re-created by class.
      if (SymbType_is_pure_int_enum(type)) return SymbTablePkg_pure_int_enum_type(dst);
      if (SymbType_is_int_symbolic_enum(type)) return SymbTablePkg_int_symbolic_enum_type(dst);
      return SymbTablePkg_pure_symbolic_enum_type(dst);
    }
    // The values form an ordinary node list, so porting its head rebuilds the whole list in the
    // same order.
    return SymbType_create(dst, SYMB_TYPE_ENUM,
                           E2E_port_node(src, dst, SymbType_get_enum_type_values(type)));
  case SYMB_TYPE_NFUNCTION:
    return SymbType_create_nfunction(
        dst, E2E_port_nfunction(src, dst, SymbType_get_nfunction_type(type)));
  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD:
    // The body of a word type is its width as a NUMBER node: an unsigned word of 8 bits becomes
    // the same tag over NUMBER 8.
    return SymbType_create(dst, tag, number(SymbType_get_word_width(type)));
  case SYMB_TYPE_WORDARRAY:
    // The body is CONS(address width, subtype). The subtype is a SymbType_ptr cast to a node,
    // which is why it goes through E2E_port_type; E2E_port_node would walk it as an expression.
    return SymbType_create(dst, tag,
                           NodeMgr_find_node(nm, CONS, number(SymbType_get_wordarray_awidth(type)),
                                             reinterpret_cast<node_ptr>(E2E_port_type(
                                                 src, dst, SymbType_get_wordarray_subtype(type)))));
  case SYMB_TYPE_ARRAY:
    return SymbType_create_array(E2E_port_type(src, dst, SymbType_get_array_subtype(type)),
                                 SymbType_get_array_lower_bound(type),
                                 SymbType_get_array_upper_bound(type));
  case SYMB_TYPE_INTARRAY:
    // Unlike the word array, the subtype sits in the car and the cdr is Nil.
    return SymbType_create(dst, tag,
                           NodeMgr_find_node(nm, CONS,
                                             reinterpret_cast<node_ptr>(E2E_port_type(
                                                 src, dst, SymbType_get_intarray_subtype(type))),
                                             Nil));
  default:
    error_unreachable_code();
  }
}

NFunction_ptr E2E_port_nfunction(TesselEnv_ptr src, TesselEnv_ptr dst, NFunction_ptr fun) {
  if (!NFunction_is_uninterpreted(fun))
    ErrorMgr_rpterr(TesselEnv_errors(dst), "Interpreted functions not supported yet\n");
  std::vector<SymbType_ptr> args;
  NodeList_ptr src_args = NFunction_get_args(fun);
  for (ListIter_ptr it = NodeList_get_first_iter(src_args); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    args.push_back(E2E_port_type(
        src, dst, reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(src_args, it))));
  SymbType_ptr ret = E2E_port_type(src, dst, NFunction_get_return_type(fun));
  // The argument order is that of the source's list; a function without arguments passes a count
  // of 0.
  NFunction_ptr r = NFunction_create_uninterpreted(static_cast<int>(args.size()), args.data(), ret);
  // The function holds copies of its types.
  for (SymbType_ptr t : args)
    SymbType_destroy(t);
  // The ported types are temporaries of this call and may be released only after the function has
  // been created from them.
  SymbType_destroy(ret);
  return r;
}

Set_t E2E_port_node_set(TesselEnv_ptr src, TesselEnv_ptr dst, Set_t set) {
  Set_t r = Set_MakeEmpty();
  // Set_AddMember hands back the set to go on with, so its result has to be assigned each time.
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    r = Set_AddMember(r, E2E_port_node(src, dst, Set_GetMember(set, it)));
  return r;
}

bdd_ptr E2E_port_bdd(TesselEnv_ptr src, TesselEnv_ptr dst, bdd_ptr bdd) {
  // The expression still belongs to the source's node manager and must be ported before the
  // destination's encoder sees it.
  node_ptr e = BddEnc_bdd_to_expr(TesselEnv_bdd_enc(src), bdd);
  return BddEnc_expr_to_bdd(TesselEnv_bdd_enc(dst), E2E_port_node(src, dst, e), Nil);
}

// ---- Declarations -------------------------------------------------------------

void E2E_declare_from_symbol(SymbTable_ptr src_st, node_ptr symbol, SymbTable_ptr dst_st,
                             SymbLayer_ptr dst_layer) {
  TesselEnv_ptr src = SymbTable_get_environment(src_st);
  TesselEnv_ptr dst = SymbTable_get_environment(dst_st);
  node_ptr name = E2E_port_node(src, dst, symbol);
  // This comes before any change to the destination, so a name already declared keeps its first
  // declaration, even if the source gives it another kind or type.
  if (SymbTable_is_symbol_declared(dst_st, name)) return;
  auto port = [&](node_ptr n) { return E2E_port_node(src, dst, n); };
  if (SymbTable_is_symbol_var(src_st, symbol) && SymbTable_is_var_non_continuous(src_st, symbol))
    SymbTable_mark_var_as_non_continuous(dst_st, name);
  if (SymbTable_is_symbol_define(src_st, symbol)) {
    // Bodies and contexts are ported as expressions only. Symbols they mention are not declared by
    // this call; the caller has to bring those over as well.
    SymbLayer_declare_define(dst_layer, name, port(SymbTable_get_define_context(src_st, symbol)),
                             port(SymbTable_get_define_body(src_st, symbol)));
  } else if (SymbTable_is_symbol_constant(src_st, symbol)) {
    SymbLayer_declare_constant(dst_layer, name);
  } else if (SymbTable_is_symbol_frozen_var(src_st, symbol)) {
    SymbLayer_declare_frozen_var(dst_layer, name,
                                 E2E_port_type(src, dst, SymbTable_get_var_type(src_st, symbol)));
  } else if (SymbTable_is_symbol_state_var(src_st, symbol)) {
    SymbLayer_declare_state_var(dst_layer, name,
                                E2E_port_type(src, dst, SymbTable_get_var_type(src_st, symbol)));
  } else if (SymbTable_is_symbol_input_var(src_st, symbol)) {
    SymbLayer_declare_input_var(dst_layer, name,
                                E2E_port_type(src, dst, SymbTable_get_var_type(src_st, symbol)));
  } else if (SymbTable_is_symbol_function(src_st, symbol)) {
    SymbLayer_declare_function(
        dst_layer, name, port(SymbTable_get_function_context(src_st, symbol)),
        E2E_port_type(src, dst, SymbTable_get_function_type(src_st, symbol)));
  } else if (SymbTable_is_symbol_parameter(src_st, symbol)) {
    // A parameter keeps its link to the actual expression, together with the context in which that
    // expression is to be read.
    SymbLayer_declare_parameter(dst_layer, name,
                                port(SymbTable_get_actual_parameter_context(src_st, symbol)),
                                port(SymbTable_get_actual_parameter(src_st, symbol)));
  } else if (SymbTable_is_symbol_array_define(src_st, symbol)) {
    SymbLayer_declare_array_define(dst_layer, name,
                                   port(SymbTable_get_array_define_context(src_st, symbol)),
                                   port(SymbTable_get_array_define_body(src_st, symbol)));
  } else if (SymbTable_is_symbol_variable_array(src_st, symbol)) {
    SymbLayer_declare_variable_array(
        dst_layer, name,
        E2E_port_type(src, dst, SymbTable_get_variable_array_type(src_st, symbol)));
  } else {
    error_unreachable_code();
  }
}

void E2E_declare_from_layer_filtering(SymbTable_ptr src_st, SymbLayer_ptr src_layer,
                                      SymbTable_ptr dst_st, SymbLayer_ptr dst_layer, Set_t skip) {
  SymbLayerIter it;
  SYMB_LAYER_FOREACH(src_layer, it, STT_ALL) {
    node_ptr symbol = SymbLayer_iter_get_symbol(src_layer, &it);
    // The skip set holds source nodes, so membership is tested on the source symbol before it is
    // ported.
    if (!Set_IsMember(skip, symbol)) E2E_declare_from_symbol(src_st, symbol, dst_st, dst_layer);
  }
}

void E2E_declare_from_layer(SymbTable_ptr src_st, SymbLayer_ptr src_layer, SymbTable_ptr dst_st,
                            SymbLayer_ptr dst_layer) {
  E2E_declare_from_layer_filtering(src_st, src_layer, dst_st, dst_layer, Set_MakeEmpty());
}

void E2E_declare_from_layer_class(SymbTable_ptr src_st, const char* layer_class,
                                  SymbTable_ptr dst_st, SymbLayer_ptr dst_layer) {
  array_t* names = SymbTable_get_class_layer_names(src_st, layer_class);
  // A null list of names, like an empty one, declares nothing.
  for (int i = 0; names != nullptr && i < array_n(names); ++i) {
    const char* name = array_fetch(const char*, names, i);
    E2E_declare_from_layer(src_st, SymbTable_get_layer(src_st, name), dst_st, dst_layer);
  }
}

// The layer structure is lost here: symbols from every source layer end up in dst_layer.
// E2E_copy_table keeps the layers apart.
void E2E_declare_from_table(SymbTable_ptr src_st, SymbTable_ptr dst_st, SymbLayer_ptr dst_layer) {
  SymbTableIter it;
  for (SymbTable_gen_iter(src_st, &it, STT_ALL); !SymbTable_iter_is_end(src_st, &it);
       SymbTable_iter_next(src_st, &it))
    E2E_declare_from_symbol(src_st, SymbTable_iter_get_symbol(src_st, &it), dst_st, dst_layer);
}

Set_t E2E_copy_table(SymbTable_ptr src_st, SymbTable_ptr dst_st, Set_t skip_layers,
                     Set_t skip_symbols) {
  TesselEnv_ptr src = SymbTable_get_environment(src_st);
  node_ptr parameter_layer = reinterpret_cast<node_ptr>(
      UStringMgr_find_string(TesselEnv_strings(src), E2E_PARAMETER_LAYER_NAME));
  // Remembers whether the caller had already listed the parameter layer, so that the removal at
  // the end does not take away the caller's own entry.
  const bool had_parameter_layer = Set_IsMember(skip_layers, parameter_layer);
  skip_layers = Set_AddMember(skip_layers, parameter_layer);
  NodeList_ptr layers = SymbTable_get_layers(src_st);
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    const char* name = SymbLayer_get_name(layer);
    // Keys are strings interned in the source environment, matching the entries of skip_layers; a
    // string of the destination would not be found.
    node_ptr key = reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(src), name));
    if (Set_IsMember(skip_layers, key)) continue;
    SymbLayer_ptr target = SymbTable_get_layer(dst_st, name);
    if (target == nullptr) {
      // Only a layer made here receives the source's policy and class. One that already exists
      // keeps its own and just gains symbols.
      target = SymbTable_create_layer(dst_st, name, SymbLayer_get_insert_policy(layer));
      const char* layer_class = SymbTable_get_class_of_layer(src_st, name);
      if (layer_class != nullptr) SymbTable_layer_add_to_class(dst_st, name, layer_class);
    }
    E2E_declare_from_layer_filtering(src_st, layer, dst_st, target, skip_symbols);
  }
  // Undoes the temporary entry: a set {A} grows to hold A and the parameter layer during the loop
  // and comes back as {A}, while a set that held both comes back with both.
  if (!had_parameter_layer) skip_layers = Set_RemoveMember(skip_layers, parameter_layer);
  return skip_layers;
}

// ---- Traces -------------------------------------------------------------------

Trace_ptr E2E_port_trace(TesselEnv_ptr src, TesselEnv_ptr dst, SymbTable_ptr dst_st,
                         Trace_ptr trace) {
  NodeList_ptr language = NodeList_create();
  SymbTableIter sit;
  for (SymbTable_gen_iter(dst_st, &sit, STT_VAR | STT_DEFINE | STT_FUNCTION);
       !SymbTable_iter_is_end(dst_st, &sit); SymbTable_iter_next(dst_st, &sit))
    NodeList_append(language, SymbTable_iter_get_symbol(dst_st, &sit));
  Trace_ptr r = Trace_create(dst_st, Trace_get_desc(trace), Trace_get_type(trace), language, false);
  NodeList_destroy(language);
  // Must run before the values are read: a variable of the destination may be a define in the
  // source, and then its value exists only once the defines are evaluated.
  Trace_Eval_evaluate_defines(trace);
  // The symbols of the new trace's language with their names in the source.
  std::vector<std::pair<node_ptr, node_ptr>> symbols;
  NodeList_ptr kept = Trace_get_symbols(r);
  for (ListIter_ptr it = NodeList_get_first_iter(kept); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr symbol = NodeList_get_elem_at(kept, it);
    // Functions get their values from the rigid function list further down, not step by step.
    if (SymbTable_is_symbol_function(dst_st, symbol) || SymbTable_is_symbol_define(dst_st, symbol))
      continue;
    // This ports in the opposite direction, from destination to source, because the source trace
    // is queried with source nodes. Doing it once per symbol avoids repeating it at every step.
    symbols.push_back({symbol, E2E_port_node(dst, src, symbol)});
  }
  TraceIter to = Trace_first_iter(r);
  bool first = true;
  for (TraceIter from = Trace_first_iter(trace); !TraceIter_is_end(from);
       from = TraceIter_get_next(from)) {
    // The new trace already has its first step, so a step is appended only from the second source
    // step on: three source steps cause two appends.
    if (!first) to = Trace_append_step(r);
    first = false;
    for (const auto& [symbol, source_name] : symbols) {
      // The language test comes first, so that the assignment query is made only for symbols the
      // source trace knows. A symbol without a value in this step is left unassigned.
      if (!Trace_symbol_in_language(trace, source_name) ||
          !Trace_symbol_is_assigned(trace, from, source_name))
        continue;
      Trace_step_put_value(r, to, symbol,
                           E2E_port_node(src, dst, Trace_step_get_value(trace, from, source_name)));
    }
  }
  // These values hold for the whole trace rather than for one step, hence the separate pass after
  // the loop.
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(trace);
  for (ListIter_ptr it = NodeList_get_first_iter(rigid); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    // Each element pairs a function application with its value, so one port brings over both
    // halves.
    node_ptr pair = E2E_port_node(src, dst, NodeList_get_elem_at(rigid, it));
    node_ptr application = car(pair);
    // The car of the application is the function's name; entries whose function the destination
    // does not declare are dropped.
    if (application != Nil && SymbTable_is_symbol_function(dst_st, car(application)))
      Trace_rigidfunctions_put_value(r, application, cdr(pair));
  }
  NodeList_destroy(rigid);
  return r;
}
