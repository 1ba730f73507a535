// One module instance of a parsed model; a tree of them is the model's module
// hierarchy. Each node keeps, unflattened and as written in its module, the
// module's parameters, declarations, sections, assignments, fairness
// constraints, properties and extended-checker sections.
//
//   HrcNode_ptr root = HrcNode_create(env);
//   HrcNode_set_name(root, sym_intern(env, "main"));
//   HrcNode_ptr child = HrcNode_create(env);
//   HrcNode_set_instance_name(child, sym_intern(env, "m1"));
//   HrcNode_link_nodes(root, child);                // parent + children
//   HrcNode_add_state_variable(child, NodeMgr_cons(nodes, name, type));
//   HrcNode_add_next_assign_expr(child, NodeMgr_new_node(nodes, ASSIGN, n, e));
//   for (Oiter i = HrcNode_get_state_variables_iter(child); !Oiter_is_end(i);
//        i = Oiter_next(i)) use(Oiter_element(i));
//   HrcNode_destroy_recur(root);
//
// Entries of the parameter, variable, function, define, array-define,
// assignment and COMPASSION lists are owned by the node (made with
// NodeMgr_cons/NodeMgr_new_node by the builder, freed with NodeMgr_free_node);
// entries of the other lists are shared and never freed by the node. The
// children list is a stack: the most recently added child comes first.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/object.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class HrcNode;
typedef HrcNode* HrcNode_ptr;

class HrcNode : public EnvObject {
public:
  explicit HrcNode(TesselEnv_ptr env);
  HrcNode(const HrcNode& other);
  HrcNode& operator=(const HrcNode&) = delete;
  ~HrcNode() override;
  void finalize(void* arg) override;
  Object_ptr copy() const override;

  // The lists, in declaration order; owned ones hold entries the node frees.
  enum ListKind {
    FORMAL_PARAMS,
    ACTUAL_PARAMS,
    STATE_VARS,
    INPUT_VARS,
    FROZEN_VARS,
    FUNCTIONS,
    FROZEN_FUNCTIONS,
    DEFINES,
    ARRAY_DEFINES,
    INIT_EXPRS,
    INIT_ASSIGNS,
    INVAR_EXPRS,
    INVAR_ASSIGNS,
    TRANS_EXPRS,
    NEXT_ASSIGNS,
    URGENT_EXPRS,
    URGENT_ASSIGNS,
    JUSTICE_EXPRS,
    COMPASSION_EXPRS,
    CONSTANTS,
    PREDICATES,
    MIRRORS,
    INVAR_PROPS,
    CTL_PROPS,
    LTL_PROPS,
    PSL_PROPS,
    COMPUTE_PROPS,
    PSYNTH_PROBS,
    KLTL_PROBS,
    PROPERTY_PATTERNS,
    LIST_KIND_COUNT
  };

  SymbTable_ptr st = nullptr; // not owned
  int lineno = 0;
  node_ptr name = Nil;          // module name, not owned
  node_ptr instance_name = Nil; // nil for the root
  HrcNode_ptr parent = nullptr; // not owned
  Olist_ptr lists[LIST_KIND_COUNT];
  Slist_ptr children; // the list is owned, the children are not
  // Assigned name (normalised) -> CONS(first kind . second kind), records
  // owned.
  std::unordered_map<node_ptr, node_ptr> assigns;
  // Assignments the record of a name cannot hold (a second plain or urgent
  // assignment, or a plain or urgent one after another assignment): name ->
  // (plain count, urgent count), so that every listed assignment stays
  // accounted for when lists are replaced.
  std::unordered_map<node_ptr, std::pair<int, int>> surplus_assigns;
  void* undef = nullptr;
  // The entries of a list that refuses duplicates, so that adding to it
  // does not scan it: valid while `list` is the node's list of the kind and
  // still has `size` entries (rebuilt otherwise; never copied).
  struct Members {
    Olist_ptr list = nullptr;
    std::size_t size = 0;
    std::unordered_set<const void*> entries;
  };
  Members members[LIST_KIND_COUNT];
};

#define HRC_NODE(x) (static_cast<HrcNode_ptr>(x))
#define HRC_NODE_CHECK_INSTANCE(x) ((void)(x))

// Life cycle
HrcNode_ptr HrcNode_create(TesselEnv_ptr env);
// Releases owned entries and the node; the children are left alone.
void HrcNode_destroy(HrcNode_ptr self);
// Destroys the children recursively (children order), then the node.
void HrcNode_destroy_recur(HrcNode_ptr self);
// Back to the state of a fresh node; the children are destroyed.
void HrcNode_cleanup(HrcNode_ptr self);

// Copies: no parent, no children (the recursive copy copies the subtree).
HrcNode_ptr HrcNode_copy(HrcNode_ptr self);
HrcNode_ptr HrcNode_copy_rename(HrcNode_ptr self, node_ptr name);
HrcNode_ptr HrcNode_recursive_copy(HrcNode_ptr self);

// Identity and place in the tree
void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable_ptr st);
SymbTable_ptr HrcNode_get_symbol_table(HrcNode_ptr self);
void HrcNode_set_lineno(HrcNode_ptr self, int lineno);
int HrcNode_get_lineno(HrcNode_ptr self);
void HrcNode_set_name(HrcNode_ptr self, node_ptr name);
// The hash-consed ATOM equal to the stored name.
node_ptr HrcNode_get_name(HrcNode_ptr self);
// The stored name itself.
node_ptr HrcNode_get_crude_name(HrcNode_ptr self);
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_get_instance_name(HrcNode_ptr self);
// The instance names from the root down joined into a DOT chain; nil for
// the root.
node_ptr HrcNode_get_flattened_instance_name(HrcNode_ptr self);
void HrcNode_set_parent(HrcNode_ptr self, HrcNode_ptr parent);
HrcNode_ptr HrcNode_get_parent(HrcNode_ptr self);
bool HrcNode_is_root(HrcNode_ptr self);
HrcNode_ptr HrcNode_get_root(HrcNode_ptr self);
// Non-zero marks the whole hierarchy unusable.
void HrcNode_set_undef(HrcNode_ptr self, void* undef);
void* HrcNode_get_undef(HrcNode_ptr self);

// Children
Slist_ptr HrcNode_get_child_hrc_nodes(HrcNode_ptr self);
// Destroys the old list (not the children) and takes the new one.
void HrcNode_set_child_hrc_nodes(HrcNode_ptr self, Slist_ptr list);
// Pushes the child; does not set its parent.
void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child);
// Sets the child's parent and pushes it on the parent's children.
void HrcNode_link_nodes(HrcNode_ptr parent, HrcNode_ptr child);
// Detaches the child: no instance name, parent or actual parameters.
void HrcNode_unlink_nodes(HrcNode_ptr parent, HrcNode_ptr child);
bool HrcNode_is_leaf(HrcNode_ptr self);

// Searches: depth first, the node before its children, children in order.
HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(HrcNode_ptr self, node_ptr module_name);
// A new list of the matching nodes; nothing is searched below a match.
Olist_ptr HrcNode_find_hrc_nodes_by_mod_type(HrcNode_ptr self, node_ptr module_name);
HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(HrcNode_ptr self, node_ptr name);
// kind is VAR, FROZENVAR, IVAR or FUN; the first CONS(name . type) entry.
node_ptr HrcNode_find_var(HrcNode_ptr self, node_ptr name, int kind);
node_ptr HrcNode_find_var_all(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_find_formal_parameter(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_find_define(HrcNode_ptr self, node_ptr name);

// Removals (every occurrence, entry not freed); true when one was found.
bool HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr entry);
bool HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr entry);
bool HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr entry);
bool HrcNode_remove_frozen_function(HrcNode_ptr self, node_ptr entry);

// The section lists: replace (the node takes the list and drops the old
// one), iterator on the first entry, add.
void HrcNode_replace_formal_parameters(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_formal_parameters_iter(HrcNode_ptr self);
void HrcNode_add_formal_parameter(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_actual_parameters(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_actual_parameters_iter(HrcNode_ptr self);
void HrcNode_add_actual_parameter(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_state_variables(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_state_variables_iter(HrcNode_ptr self);
void HrcNode_add_state_variable(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_input_variables(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_input_variables_iter(HrcNode_ptr self);
void HrcNode_add_input_variable(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_frozen_variables(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_frozen_variables_iter(HrcNode_ptr self);
void HrcNode_add_frozen_variable(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_frozen_functions(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_frozen_functions_iter(HrcNode_ptr self);
void HrcNode_add_frozen_function(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_defines(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_defines_iter(HrcNode_ptr self);
void HrcNode_add_define(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_array_defines(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_array_defines_iter(HrcNode_ptr self);
void HrcNode_add_array_define(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_init_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_init_exprs_iter(HrcNode_ptr self);
void HrcNode_add_init_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_init_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_init_assign_exprs_iter(HrcNode_ptr self);
void HrcNode_add_init_assign_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_invar_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_invar_exprs_iter(HrcNode_ptr self);
void HrcNode_add_invar_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_invar_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_invar_assign_exprs_iter(HrcNode_ptr self);
void HrcNode_add_invar_assign_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_trans_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_trans_exprs_iter(HrcNode_ptr self);
void HrcNode_add_trans_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_next_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_next_assign_exprs_iter(HrcNode_ptr self);
void HrcNode_add_next_assign_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_urgent_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_urgent_exprs_iter(HrcNode_ptr self);
void HrcNode_add_urgent_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_urgent_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_urgent_assign_exprs_iter(HrcNode_ptr self);
void HrcNode_add_urgent_assign_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_justice_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_justice_exprs_iter(HrcNode_ptr self);
void HrcNode_add_justice_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_compassion_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_compassion_exprs_iter(HrcNode_ptr self);
void HrcNode_add_compassion_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_constants(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_constants_iter(HrcNode_ptr self);
void HrcNode_add_constants(HrcNode_ptr self, node_ptr constants);
void HrcNode_replace_predicates(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_predicate_exprs_iter(HrcNode_ptr self);
void HrcNode_add_predicate(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_mirrors(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_mirror_exprs_iter(HrcNode_ptr self);
void HrcNode_add_mirror(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_ctl_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_ctl_properties_iter(HrcNode_ptr self);
void HrcNode_add_ctl_property_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_ltl_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_ltl_properties_iter(HrcNode_ptr self);
void HrcNode_add_ltl_property_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_psl_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_psl_properties_iter(HrcNode_ptr self);
void HrcNode_add_psl_property_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_invar_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_invar_properties_iter(HrcNode_ptr self);
void HrcNode_add_invar_property_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_compute_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_compute_properties_iter(HrcNode_ptr self);
void HrcNode_add_compute_property_expr(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_psynth_problems(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_psynth_problems_iter(HrcNode_ptr self);
void HrcNode_add_psynth_problem(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_kltl_problems(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_kltl_problems_iter(HrcNode_ptr self);
void HrcNode_add_kltl_problem(HrcNode_ptr self, node_ptr entry);
void HrcNode_replace_property_pattern_expr(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_property_pattern_exprs_iter(HrcNode_ptr self);
void HrcNode_add_property_pattern_expr(HrcNode_ptr self, node_ptr entry);

int HrcNode_get_formal_parameters_length(HrcNode_ptr self);
int HrcNode_get_actual_parameters_length(HrcNode_ptr self);

// Counts
int HrcNode_get_vars_num(HrcNode_ptr self);
int HrcNode_get_state_vars_num(HrcNode_ptr self);
int HrcNode_get_input_vars_num(HrcNode_ptr self);
int HrcNode_get_frozen_vars_num(HrcNode_ptr self);
int HrcNode_get_constants_num(HrcNode_ptr self);
int HrcNode_get_defines_num(HrcNode_ptr self);
int HrcNode_get_array_defines_num(HrcNode_ptr self);
int HrcNode_get_parameters_num(HrcNode_ptr self);
int HrcNode_get_functions_num(HrcNode_ptr self);
int HrcNode_get_symbols_num(HrcNode_ptr self);

// Whether an assignment of kind (INVAR, SMALLINIT, NEXT, URGENT) to name may
// be added without conflicting with the node's earlier assignments.
bool HrcNode_can_declare_assign(HrcNode_ptr self, node_ptr name, int kind);
