// The hierarchy flattener. The walk goes down the hierarchy with an explicit
// stack (parents before children, children in declaration order), so
// a deep hierarchy costs no call depth; each node's symbols are declared by
// hrc_symb_table_utils_populate_symb_table and its sections are put into the
// node's context and gathered into the flat hierarchy, which
// Compile_ProcessHierarchy then flattens, orders and checks.
#include "tessel/core/hrc/flattener/HrcFlattener.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/HrcPrefixUtils.h"
#include "tessel/core/hrc/flattener/HrcSymbTableUtils.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

node_ptr element(Oiter it) {
  return static_cast<node_ptr>(Oiter_element(it));
}

// AND(last, ... AND(first, nil)) of the expressions of a list, or nil.
node_ptr fold(NodeMgr_ptr nm, int op, Oiter it) {
  node_ptr chain = Nil;
  for (; !Oiter_is_end(it); it = Oiter_next(it))
    chain = NodeMgr_find_node(nm, op, element(it), chain);
  return chain;
}

// Walks the hierarchy from the root: the node's symbols, then its model,
// then its children with their contexts.
void walk(HrcFlattener_ptr self) {
  TesselEnv_ptr env = self->environment;
  // Each entry pairs a node with the context its names are put under. The root starts with Nil,
  // which means no prefix.
  std::vector<std::pair<HrcNode_ptr, node_ptr>> todo{{self->root, Nil}};
  while (!todo.empty()) {
    // The pair is copied out on purpose: a reference to back() would dangle after pop_back, and
    // the pushes below may move the vector's storage.
    auto [node, context] = todo.back();
    todo.pop_back();
    // Symbols are declared before the node's model is gathered, as populate_model resolves
    // property names against the same table.
    if (self->populate_symb_table)
      hrc_symb_table_utils_populate_symb_table(self->symb_table, self->layer, node, context,
                                               self->allow_symb_table_update);
    if (self->build_hierarchy) self->populate_model(node, context);
    // The children list is a stack (the last declared first), so pushing it
    // in list order walks the children in declaration order, as the
    // flattening of the parse tree does: symbols, variables and properties
    // come out in the same order.
    for (Siter i = Slist_first(HrcNode_get_child_hrc_nodes(node)); !Siter_is_end(i);
         i = Siter_next(i)) {
      auto child = static_cast<HrcNode_ptr>(Siter_element(i));
      // The child's context is its parent's joined with the instance name, so an instance b inside
      // an instance a is known as a.b.
      todo.emplace_back(
          child, hrc_prefix_utils_concat_context(env, context, HrcNode_get_instance_name(child)));
    }
  }
}

} // namespace

HrcFlattener::HrcFlattener(TesselEnv_ptr env, HrcNode_ptr root_node, SymbTable_ptr st,
                           SymbLayer_ptr symb_layer)
    : EnvObject(env), symb_table(st), layer(symb_layer), root(root_node) {}

// Root, symbol table and layer are borrowed and left alone. Only a hierarchy that nobody has taken
// through HrcFlattener_get_flat_hierarchy is released.
HrcFlattener::~HrcFlattener() {
  if (hierarchy != nullptr && !hierarchy_taken) FlatHierarchy_destroy(hierarchy);
}

// The object deletes itself, so it must have been made with new, as HrcFlattener_create and copy
// do.
void HrcFlattener::finalize(void*) {
  delete this;
}

// The copy shares root, table and layer with the original and takes over the three flags. The
// gathered hierarchy is not carried over, so the copy has to flatten on its own.
Object_ptr HrcFlattener::copy() const {
  auto* c = new HrcFlattener(environment, root, symb_table, layer);
  c->build_hierarchy = build_hierarchy;
  c->populate_symb_table = populate_symb_table;
  c->allow_symb_table_update = allow_symb_table_update;
  return c;
}

// Adds one node's sections to the hierarchy, with all names put under the context. The hierarchy
// must exist and hold the assignment process, both of which HrcFlattener_flatten_hierarchy sets up
// before the walk. New material goes in front of what earlier nodes left.
void HrcFlattener::populate_model(HrcNode_ptr node, node_ptr context) {
  TesselEnv_ptr env = environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  FlatHierarchy_ptr fh = hierarchy;
  auto contextualize = [&](node_ptr e) {
    return hrc_prefix_utils_contextualize_expr(env, e, context);
  };

  // INIT, INVAR, TRANS and URGENT.
  const struct {
    Oiter (*items)(HrcNode_ptr);
    node_ptr (*get)(const FlatHierarchy*);
    void (*set)(FlatHierarchy_ptr, node_ptr);
    // The operator that links this node's chain to the one gathered from earlier nodes.
    int join;
  } sections[] = {
      {HrcNode_get_init_exprs_iter, FlatHierarchy_get_init, FlatHierarchy_set_init, AND},
      {HrcNode_get_invar_exprs_iter, FlatHierarchy_get_invar, FlatHierarchy_set_invar, AND},
      {HrcNode_get_trans_exprs_iter, FlatHierarchy_get_trans, FlatHierarchy_set_trans, AND},
      {HrcNode_get_urgent_exprs_iter, FlatHierarchy_get_urgent, FlatHierarchy_set_urgent, OR},
  };
  for (const auto& s : sections) {
    node_ptr chain = contextualize(fold(nm, AND, s.items(node)));
    // A node without the section leaves the hierarchy as it is. Otherwise a child's chain C is put
    // before the parent's P, as AND(C, P) for INIT.
    if (chain != Nil) s.set(fh, NodeMgr_find_node(nm, s.join, chain, s.get(fh)));
  }

  // COMPASSION, then JUSTICE: the last of the node ends up first.
  for (Oiter i = HrcNode_get_compassion_exprs_iter(node); !Oiter_is_end(i); i = Oiter_next(i))
    FlatHierarchy_set_compassion(
        fh, NodeMgr_cons(nm, contextualize(element(i)), FlatHierarchy_get_compassion(fh)));
  for (Oiter i = HrcNode_get_justice_exprs_iter(node); !Oiter_is_end(i); i = Oiter_next(i))
    FlatHierarchy_set_justice(
        fh, NodeMgr_cons(nm, contextualize(element(i)), FlatHierarchy_get_justice(fh)));

  // The assignments, as one chain of EQDEFs of the single process.
  const struct {
    Oiter (*items)(HrcNode_ptr);
    int wrap; // the target's wrapper, 0 for none
  } assigns[] = {
      {HrcNode_get_init_assign_exprs_iter, SMALLINIT},
      {HrcNode_get_next_assign_exprs_iter, NEXT},
      {HrcNode_get_invar_assign_exprs_iter, 0},
      {HrcNode_get_urgent_assign_exprs_iter, URGENT},
  };
  node_ptr chain = Nil;
  for (const auto& a : assigns) {
    for (Oiter i = a.items(node); !Oiter_is_end(i); i = Oiter_next(i)) {
      // Each element is a pair with the assigned name in its car and the value in its cdr.
      node_ptr left = car(element(i));
      // The wrapper tells the kinds of assignment apart once they share one chain: an initial
      // assignment of 0 to x becomes EQDEF(SMALLINIT(x), 0), an invariant one EQDEF(x, 0).
      node_ptr target = a.wrap == 0 ? left : NodeMgr_find_node(nm, a.wrap, left, Nil);
      chain =
          NodeMgr_find_node(nm, AND, NodeMgr_find_node(nm, EQDEF, target, cdr(element(i))), chain);
    }
  }
  if (chain != Nil) {
    node_ptr process = car(FlatHierarchy_get_assign(fh));
    // setcdr changes the process cell in place, so the hierarchy needs no set call. The node's
    // chain is put before the assignments already there, and contextualizing the finished chain
    // covers targets and values together.
    setcdr(process, NodeMgr_find_node(nm, AND, contextualize(chain), cdr(process)));
  }

  // The properties, kind by kind; the node's in reverse order before the
  // ones gathered so far.
  const struct {
    Oiter (*items)(HrcNode_ptr);
    // The node type that wraps each property, with the expression on its left and the name, or
    // Nil, on its right.
    int kind;
    node_ptr (*get)(const FlatHierarchy*);
    void (*set)(FlatHierarchy_ptr, node_ptr);
  } props[] = {
      {HrcNode_get_ltl_properties_iter, LTLSPEC, FlatHierarchy_get_ltlspec,
       FlatHierarchy_set_ltlspec},
      {HrcNode_get_invar_properties_iter, INVARSPEC, FlatHierarchy_get_invarspec,
       FlatHierarchy_set_invarspec},
      {HrcNode_get_ctl_properties_iter, SPEC, FlatHierarchy_get_spec, FlatHierarchy_set_spec},
      {HrcNode_get_psl_properties_iter, PSLSPEC, FlatHierarchy_get_pslspec,
       FlatHierarchy_set_pslspec},
      {HrcNode_get_compute_properties_iter, COMPUTE, FlatHierarchy_get_compute,
       FlatHierarchy_set_compute},
  };
  for (const auto& p : props) {
    node_ptr list = Nil;
    for (Oiter i = p.items(node); !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr prop = element(i);
      node_ptr name = cdr(prop);
      if (name != Nil) {
        // The name is resolved in the node's context, so a property p of a module used as a and as
        // b gives two different names and no clash.
        name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(symb_table, name, context));
        if (!FlatHierarchy_add_property_name(fh, name)) {
          // The printed name is copied into a std::string and freed before the error is raised,
          // because the code after that call is not reached and an unwinding error would otherwise
          // leak the buffer.
          char* printed = sprint_node(TesselEnv_wff_printer(env), name);
          std::string text = printed;
          std::free(printed);
          ErrorMgr_internal_error(TesselEnv_errors(env), "Property named %s already declared",
                                  text.c_str());
        }
      }
      list = NodeMgr_cons(nm, NodeMgr_find_node(nm, p.kind, contextualize(car(prop)), name), list);
    }
    // With p1 and p2 in this node and q from an earlier one, list is (p2 p1) and the result (p2 p1
    // q).
    if (list != Nil) p.set(fh, append_ns(nm, list, p.get(fh)));
  }
}

HrcFlattener_ptr HrcFlattener_create(TesselEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st,
                                     SymbLayer_ptr layer) {
  // Without a layer, one called "model" is created and its class made the default of the table. A
  // layer passed in is used as it is, and no class is touched.
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_UNSET);
    SymbTable_layer_add_to_class(st, "model", "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
  }
  return new HrcFlattener(env, root, st, layer);
}

void HrcFlattener_destroy(HrcFlattener_ptr self) {
  Object_destroy(self, nullptr);
}

void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self) {
  TesselEnv_ptr env = self->environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  self->build_hierarchy = true;
  // A second flattening drops the earlier result, unless a caller has taken it and so has to
  // destroy it.
  if (self->hierarchy != nullptr && !self->hierarchy_taken) FlatHierarchy_destroy(self->hierarchy);
  self->hierarchy = FlatHierarchy_create(self->symb_table);
  self->hierarchy_taken = false;
  // Builds the list of one process with an empty body. populate_model takes its car and extends
  // its cdr, so this must be in place before the walk.
  FlatHierarchy_set_assign(self->hierarchy, NodeMgr_cons(nm, NodeMgr_cons(nm, Nil, Nil), Nil));
  walk(self);
  SymbLayerIter it;
  // This runs after the walk because the walk may be what declares the variables in the layer.
  SYMB_LAYER_FOREACH(self->layer, it, STT_VAR) {
    FlatHierarchy_add_var(self->hierarchy, SymbLayer_iter_get_symbol(self->layer, &it));
  }
  // Comes last, since it works on the complete set of variables and sections.
  Compile_ProcessHierarchy(env, self->symb_table, self->layer, self->hierarchy, Nil, true, true);
}

FlatHierarchy_ptr HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self) {
  // The caller owns the hierarchy from here on and must destroy it. The flattener keeps the
  // pointer, so later calls return the same object. Before any flattening the result is null and
  // nothing is marked as taken.
  if (self->hierarchy != nullptr) self->hierarchy_taken = true;
  return self->hierarchy;
}

void HrcFlattener_write_flatten_model(HrcFlattener_ptr self, FILE* out) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  // Needs a flattening first. If the hierarchy was taken, it must still be alive, because the same
  // pointer is read here.
  if (self->hierarchy == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "HrcFlattener_write_flatten_model: the hierarchy is not flattened");
  Compile_WriteFlattenModel(env, out, self->symb_table,
                            SymbTable_get_class_layer_names(self->symb_table, nullptr),
                            "MODULE main", self->hierarchy, true);
}

SymbTable_ptr HrcFlattener_get_symbol_table(HrcFlattener_ptr self) {
  return self->symb_table;
}

SymbLayer_ptr HrcFlattener_get_symbol_layer(HrcFlattener_ptr self) {
  return self->layer;
}

void HrcFlattener_populate_symbol_table(HrcFlattener_ptr self) {
  // Switches off the gathering of the model, so the walk only declares symbols.
  // HrcFlattener_flatten_hierarchy switches it on again.
  self->build_hierarchy = false;
  walk(self);
}

// Takes effect in later walks, which pass the flag on when they declare symbols, so it has to be
// called before them.
void HrcFlattener_allow_symb_table_update(HrcFlattener_ptr self) {
  self->allow_symb_table_update = true;
}

FlatHierarchy_ptr HrcToFlatHierarchy(TesselEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st,
                                     SymbLayer_ptr layer) {
  // The flattener goes on every way out, an unwinding error included.
  std::unique_ptr<HrcFlattener, void (*)(HrcFlattener_ptr)> flattener(
      HrcFlattener_create(env, root, st, layer), HrcFlattener_destroy);
  HrcFlattener_flatten_hierarchy(flattener.get());
  // Taking the hierarchy marks it as the caller's before the flattener is destroyed on return, so
  // the returned pointer stays valid.
  return HrcFlattener_get_flat_hierarchy(flattener.get());
}

SexpFsm_ptr HrcToSexpFsm(TesselEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st,
                         SymbLayer_ptr layer) {
  FlatHierarchy_ptr fh = HrcToFlatHierarchy(env, root, st, layer);
  // The hierarchy is only needed to build the machine. It is destroyed when this function returns
  // or unwinds, after SexpFsm_create has finished with it.
  std::unique_ptr<FlatHierarchy, void (*)(FlatHierarchy_ptr)> owned(fh, FlatHierarchy_destroy);
  return SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
}
