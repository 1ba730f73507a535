// The cone-of-influence models: the hierarchy of the cone's scalar machine
// rebuilt with the cone's assignments and the given properties, then
// written by the restricted flat writer.
#include "tessel/core/compile/build/compileWriteCoi.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/build/compileReports.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <memory>

namespace {

// Whether a property of the type has a specification section of its own.
bool has_section(Prop_Type type) {
  // These five types pair with the five lists of Compile_write_coi_prop_fsm. A type added here
  // without a slot there would land in the last list, the COMPUTE one.
  return type == Prop_Ctl || type == Prop_Ltl || type == Prop_Psl || type == Prop_Invar ||
         type == Prop_Compute;
}

// The deleters let unique_ptr free each object through its own destroy function on every return.
struct BuilderDeleter {
  void operator()(FsmBuilder* b) const { FsmBuilder_destroy(b); }
};
struct SexpFsmDeleter {
  void operator()(SexpFsm* m) const { SexpFsm_destroy(m); }
};
struct HierarchyDeleter {
  void operator()(FlatHierarchy* h) const { FlatHierarchy_destroy(h); }
};

} // namespace

// Sorts the properties into lists, builds the cone's machine, copies its parts into a fresh
// hierarchy and writes that. The cone is not released here: it stays the caller's.
void Compile_write_coi_prop_fsm(TesselEnv_ptr env, FlatHierarchy_ptr fh, Set_t cone,
                                const std::vector<Prop_ptr>& props, OStream_ptr out) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);

  // The specifications first: an unhandled property writes nothing.
  node_ptr lists[5] = {Nil, Nil, Nil, Nil, Nil}; // CTL, LTL, PSL, invariant, COMPUTE
  // Consing puts each element at the front, so walking backwards keeps the given order: for CTL
  // properties p1, p2 the list becomes (p2), then (p1 p2).
  for (auto it = props.rbegin(); it != props.rend(); ++it) {
    if (!has_section(Prop_get_type(*it))) {
      // The text is a string this function has to free. Nothing has reached out yet, since the
      // writer is called last.
      char* text = Prop_get_text(*it);
      StreamMgr_print_error(TesselEnv_streams(env), "Unhandled property \"%s\"\n", text);
      std::free(text);
      return;
    }
    const int kind = PropType_to_node_type(Prop_get_type(*it));
    node_ptr spec = NodeMgr_find_node(nodes, kind, Prop_get_expr(*it), Prop_get_name(*it));
    // The slot numbers must agree with the setters at the end; a kind not named here falls to slot
    // 4.
    node_ptr& list = lists[kind == SPEC        ? 0
                           : kind == LTLSPEC   ? 1
                           : kind == PSLSPEC   ? 2
                           : kind == INVARSPEC ? 3
                                               : 4];
    list = NodeMgr_cons(nodes, spec, list);
  }

  // Declared before the machine, so destroyed after it.
  std::unique_ptr<FsmBuilder, BuilderDeleter> builder(FsmBuilder_create(env));
  std::unique_ptr<SexpFsm, SexpFsmDeleter> machine(
      FsmBuilder_create_scalar_sexp_fsm(builder.get(), fh, cone));
  // Taken from the machine and not freed here; the machine has to live until the last lookup in
  // source.
  FlatHierarchy_ptr source = SexpFsm_get_hierarchy(machine.get());
  node_ptr urgent = FlatHierarchy_get_urgent(source);
  // Both Nil and the false constant mean no urgent constraint. The restricted hierarchy below is
  // given no urgent part, so going on with one would lose it.
  if (urgent != Nil && urgent != ExprMgr_false(exprs))
    ErrorMgr_rpterr(TesselEnv_errors(env),
                    "COI of models with URGENT constraints is not supported");

  // The assignments are stripped because the loop below puts back those of the cone's variables;
  // left in, they would appear as constraints too. Input, justice and compassion pass unchanged.
  std::unique_ptr<FlatHierarchy, HierarchyDeleter> restricted(FlatHierarchy_create_from_members(
      st, Compile_remove_assignments(env, FlatHierarchy_get_init(source)),
      Compile_remove_assignments(env, FlatHierarchy_get_invar(source)),
      Compile_remove_assignments(env, FlatHierarchy_get_trans(source)),
      FlatHierarchy_get_input(source), FlatHierarchy_get_justice(source),
      FlatHierarchy_get_compassion(source)));
  for (Set_Iterator_t i = Set_GetFirstIter(cone); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(cone, i));
    FlatHierarchy_add_var(restricted.get(), v);
    // An assignment to the current value is keyed by the variable itself, and then no init or next
    // assignment is looked up.
    if (node_ptr a = FlatHierarchy_lookup_assign(source, v); a != Nil) {
      FlatHierarchy_insert_assign(restricted.get(), v, a);
      continue;
    }
    // The other two are keyed by a node around the variable. With init(x) := 0 and next(x) := y, x
    // itself has no entry, but SMALLINIT of x and NEXT of x each have one. Either may be missing.
    for (int kind : {SMALLINIT, NEXT}) {
      node_ptr target = NodeMgr_find_node(nodes, kind, v, Nil);
      if (node_ptr a = FlatHierarchy_lookup_assign(source, target); a != Nil)
        FlatHierarchy_insert_assign(restricted.get(), target, a);
    }
  }
  // A kind without properties keeps its Nil list.
  FlatHierarchy_set_spec(restricted.get(), lists[0]);
  FlatHierarchy_set_ltlspec(restricted.get(), lists[1]);
  FlatHierarchy_set_pslspec(restricted.get(), lists[2]);
  FlatHierarchy_set_invarspec(restricted.get(), lists[3]);
  FlatHierarchy_set_compute(restricted.get(), lists[4]);

  Compile_WriteRestrictedFlattenModel(env, OStream_get_stream(out), st,
                                      SymbTable_get_class_layer_names(st, nullptr), "MODULE main",
                                      restricted.get(), true);
}

// With Prop_NoType, a single property without a section is enough for nothing to be written, as
// the whole selection goes into one call.
void Compile_write_global_coi_fsm(TesselEnv_ptr env, FlatHierarchy_ptr fh, Prop_Type type,
                                  OStream_ptr out) {
  PropDbAccessor_ptr db = TesselEnv_prop_db(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  Set_t cone = Set_MakeEmpty();
  std::vector<Prop_ptr> props;
  // Cone and props grow together, so each specification written has its variables in the cone.
  for (int i = 0; i < PropDbAccessor_get_size(db); ++i) {
    Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
    if (type != Prop_NoType && Prop_get_type(p) != type) continue;
    Set_t c = Prop_compute_cone(p, fh, st);
    cone = Set_Union(cone, c);
    Set_ReleaseSet(c);
    props.push_back(p);
  }
  // Holds a reference to cone, so the final union is what gets released, after the call below has
  // finished with it.
  struct Release {
    Set_t& s;
    ~Release() { Set_ReleaseSet(s); }
  } release{cone};
  // Reached even when no property matched, then with an empty cone and no specifications.
  Compile_write_coi_prop_fsm(env, fh, cone, props, out);
}
