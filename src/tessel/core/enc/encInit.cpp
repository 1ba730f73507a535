// The encodings of an environment: the Boolean, BDD and Boolean-expression
// encoders with their life, the initial BDD variable order (an ordering
// file or the static order built from the predicate clusters of the flat
// model), and the names of the variable-order kinds and static ordering
// heuristics.
#include "tessel/core/enc/enc.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/pne/PredicateExtractor.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"

#include <cstring>
#include <algorithm>
#include <vector>

namespace {

// Creates the three encoders and stores each in the environment under its own key. The Boolean
// encoder must come first, because the BDD and Boolean-expression encoders are built over it, and
// it is destroyed last. The initial BDD order is a list of groups, either parsed from a file or
// computed by walking the variables, pulling each predicate cluster together and expanding it into
// bits. Option names and numbers are converted by functions that share the same enumerations, so
// registration, printing and parsing agree. The sorted-list helper at the end gives the
// interleaved order one bit at a time.
constexpr const char* OPT_VARS_ORDER_TYPE = "vars_order_type";
constexpr const char* OPT_BDD_STATIC_ORDER_HEURISTICS = "bdd_static_order_heuristics";

bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

// The kind masks of the passes that list the variables for an order type.
std::vector<unsigned> passes_of(int order) {
  // The _BI kinds list variables exactly as their plain counterparts do; they differ only later,
  // when the bits of a group are sorted.
  switch (order) {
  case VARS_ORD_INPUTS_BEFORE:
  case VARS_ORD_INPUTS_BEFORE_BI:
    return {STT_INPUT_VAR, STT_STATE_FROZEN_VAR};
  case VARS_ORD_INPUTS_AFTER:
  case VARS_ORD_INPUTS_AFTER_BI:
    return {STT_STATE_FROZEN_VAR, STT_INPUT_VAR};
  case VARS_ORD_TOPOLOGICAL:
  case VARS_ORD_TOPOLOGICAL_BI:
    return {STT_VAR};
  default:
    error_unreachable_code();
  }
}

// The static order: the variables by the order type, each gathered with the
// variables of its predicate cluster at the place of the first of them;
// every Boolean variable or bit a group of its own, in that order.
void construct_bdd_order_statically(TesselEnv_ptr env, FlatHierarchy_ptr fh, OrdGroups_ptr groups) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  BoolEnc_ptr bool_enc = TesselEnv_bool_enc(env);
  MasterCompilePredicateExtractor_ptr extractor = MasterCompilePredicateExtractor_create(st, true);
  hash_ptr memo = new_assoc();

  const int order = get_vars_order_type(TesselEnv_options(env));
  // The variables still to place, in order: a list linked through indices
  // into one array, so that taking a variable out costs no lookup.
  std::vector<node_ptr> vars;
  std::vector<bool> bool_vars; // whether vars[i] is a Boolean variable
  for (unsigned mask : passes_of(order)) {
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(st, iter, mask) {
      node_ptr v = SymbTable_iter_get_symbol(st, &iter);
      // Bits are skipped here because they are added through the variable they belong to, when its
      // group is expanded.
      if (node_get_type(v) == BIT) continue;
      vars.push_back(v);
      bool_vars.push_back(SymbTable_iter_is_bool_var(st, &iter));
    }
  }
  // The index end marks the end of the linked list, so a model without variables starts with head
  // equal to end and gets no groups.
  const std::size_t end = vars.size();
  std::vector<std::size_t> after(end); // the next variable still to place
  for (std::size_t i = 0; i < end; ++i)
    after[i] = i + 1;
  std::size_t head = 0;
  // Relies on the three _BI kinds having the highest numbers in the enumeration, 3 to 5.
  const bool interleaved = order >= VARS_ORD_INPUTS_BEFORE_BI;

  // Boolean connectives over Boolean variables hold no predicate, so a
  // propositional model has no cluster: known from its maker, or found by a
  // walk much cheaper than the extraction.
  if (!FlatHierarchy_is_propositional(fh) && !PredicateExtractor_hierarchy_is_propositional(st, fh))
    MasterCompilePredicateExtractor_compute_preds_from_hierarchy(extractor, fh);

  std::vector<node_ptr> group;
  std::vector<node_ptr> bits; // the group's Boolean variables and bits, in placing order
  while (head != end) {
    group.clear();
    // The group starts with the first variable still to place.
    const bool first_bool = bool_vars[head];
    node_ptr first = vars[head];
    // Each round must take at least one variable out of the list for the loop to finish, so a
    // cluster has to contain a variable still to place, normally the first itself.
    Set_t cluster = MasterCompilePredicateExtractor_get_var_cluster(extractor, first);
    if (cluster == nullptr) {
      group.push_back(first);
      head = after[head];
    } else {
      // Once as many variables are gathered as the cluster has members, the scan can stop. When
      // some members are not in the list, it runs to the end instead.
      const std::size_t size = static_cast<std::size_t>(Set_GiveCardinality(cluster));
      std::size_t before = end; // the last variable kept before `it`
      for (std::size_t it = head; it != end && group.size() < size;) {
        const std::size_t next = after[it];
        // Members are taken in list order, so the order type also decides the order within a
        // group. With variables 0 to 3 and cluster {0, 2}, taking 0 moves head to 1, and taking 2
        // links 1 directly to 3.
        if (Set_IsMember(cluster, vars[it])) {
          group.push_back(vars[it]);
          (before == end ? head : after[before]) = next;
        } else {
          // Only a kept variable becomes the predecessor, so several members removed in a row are
          // all unlinked from the same place.
          before = it;
        }
        it = next;
      }
    }

    // A Boolean variable alone is a group of its own, whatever the order.
    if (group.size() == 1 &&
        (group.front() == first ? first_bool : SymbTable_is_symbol_bool_var(st, group.front()))) {
      OrdGroups_add_variable(groups, group.front(), OrdGroups_create_group(groups));
      continue;
    }
    bits.clear();
    for (node_ptr v : group) {
      // A Boolean variable stands for itself and a booleanizable one is replaced by its bits. A
      // variable that is neither adds nothing to the order.
      if (SymbType_is_boolean(SymbTable_get_var_type(st, v))) {
        bits.push_back(v);
      } else if (Compile_is_expr_booleanizable(st, v, false, memo)) {
        NodeList_ptr vbits = BoolEnc_get_var_bits(bool_enc, v);
        for (ListIter_ptr b = NodeList_get_first_iter(vbits); !ListIter_is_end(b);
             b = ListIter_get_next(b))
          bits.push_back(NodeList_get_elem_at(vbits, b));
        // Only the list is released; the bit nodes copied into bits are still used below.
        NodeList_destroy(vbits);
      }
    }
    // Interleaved orders place the bits by decreasing bit index (Booleans
    // first), keeping the order met among equal indices: the order that
    // Enc_append_bit_to_sorted_list builds one bit at a time.
    if (interleaved)
      std::stable_sort(bits.begin(), bits.end(), [](node_ptr a, node_ptr b) {
        // Equal keys must compare false for the stable sort to keep them as met. For a Boolean b
        // and two-bit x and y, met in that order, the result is b, x.1, y.1, x.0, y.0.
        return Enc_bit_sort_key(a) > Enc_bit_sort_key(b);
      });
    for (node_ptr b : bits)
      OrdGroups_add_variable(groups, b, OrdGroups_create_group(groups));
  }

  MasterCompilePredicateExtractor_destroy(extractor);
  free_assoc(memo);
}

} // namespace

void Enc_init_encodings(TesselEnv_ptr env) {
  // Without an options handler in the environment there is nothing to register.
  if (OptsHandler_ptr opts = OptsHandler_get_instance(env)) Enc_register_options(opts);
}

void Enc_register_options(OptsHandler_ptr opts) {
  std::vector<Opts_EnumRec> orders;
  // Counts through the enumeration, which must therefore stay contiguous, and takes the names from
  // the printing function so that both use the same spelling.
  for (int order = VARS_ORD_INPUTS_BEFORE; order <= VARS_ORD_TOPOLOGICAL_BI; ++order)
    orders.push_back({Enc_vars_ord_to_string(order), order});
  OptsHandler_set_enum_option_values(opts, OPT_VARS_ORDER_TYPE, orders.data(),
                                     static_cast<int>(orders.size()));
  const Opts_EnumRec heuristics[] = {
      {Enc_bdd_static_order_heuristics_to_string(BDD_STATIC_ORDER_HEURISTICS_BASIC),
       BDD_STATIC_ORDER_HEURISTICS_BASIC},
      {Enc_bdd_static_order_heuristics_to_string(BDD_STATIC_ORDER_HEURISTICS_NONE),
       BDD_STATIC_ORDER_HEURISTICS_NONE}};
  // The count passed must match the number of entries in the array above.
  OptsHandler_set_enum_option_values(opts, OPT_BDD_STATIC_ORDER_HEURISTICS, heuristics, 2);
}

void Enc_init_bool_encoding(TesselEnv_ptr env) {
  // Replacing the encoder would leave BDD or Boolean-expression encoders built over the earlier
  // one, so a repeated call only warns.
  if (TesselEnv_has_value(env, ENV_BOOL_ENCODER)) {
    StreamMgr_print_output(TesselEnv_streams(env),
                           "Warning: Boolean encoding already initialized for this environment\n");
    return;
  }
  Logger_ptr log = TesselEnv_logger(env);
  if (verbose_above(env, 1)) Logger_log(log, "\nInitializing global boolean encoding...\n");
  TesselEnv_set_value(env, ENV_BOOL_ENCODER, BoolEnc_create(TesselEnv_symb_table(env)));
  if (verbose_above(env, 1)) Logger_log(log, "Global boolean encoding initialized.\n");
}

void Enc_init_bdd_encoding(TesselEnv_ptr env, const char* input_order_file) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);
  BoolEnc_ptr bool_enc = TesselEnv_bool_enc(env);
  if (verbose_above(env, 1)) Logger_log(log, "\nInitializing global BDD encoding...\n");

  // An empty argument counts as no argument, and the file named by the option is then tried.
  const bool given = input_order_file != nullptr && input_order_file[0] != '\0';
  const char* file = given ? input_order_file : get_input_order_file(opts);
  OrdGroups_ptr groups = nullptr;
  if (file != nullptr && file[0] != '\0') {
    if (verbose_above(env, 0)) {
      Logger_log(log, "\nParsing the ordering file '");
      Logger_log(log, "%s", file);
      Logger_log(log, "'...\n");
    }
    groups = enc_utils_parse_ordering_file(env, file, bool_enc);
  } else {
    // The groups stay empty when the heuristic is "none" or when no flat hierarchy exists; the
    // encoder is created from them all the same.
    groups = OrdGroups_create();
    const int heuristics = get_bdd_static_order_heuristics(opts);
    if (heuristics != BDD_STATIC_ORDER_HEURISTICS_NONE) {
      if (verbose_above(env, 0)) {
        Logger_log(log,
                   "\nHeuristics \"%s\" is going to be used to create varordering statically\n",
                   Enc_bdd_static_order_heuristics_to_string(heuristics));
      }
      if (TesselEnv_has_value(env, ENV_FLAT_HIERARCHY)) {
        construct_bdd_order_statically(
            env, FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY)), groups);
      } else {
        // A missing hierarchy is no reason to stop: the warning is written and creation goes on
        // without a static order.
        StreamMgr_print_error(
            TesselEnv_streams(env),
            "Warning for addons writers: static BDD variables order heuristics is \n"
            "   set up but flatten hierarchy has not been constructed. Switch off\n"
            "   static order heuristics or provide the flatten hierarchy.\n"
            "   See docs on bdd_static_order_heuristics variable.\n");
      }
    }
  }

  TesselEnv_set_value(
      env, ENV_BDD_ENCODER,
      BddEnc_create(TesselEnv_symb_table(env), bool_enc, TesselEnv_dd_vars(env), groups));
  if (verbose_above(env, 1)) Logger_log(log, "Global BDD encoding initialized.\n");
  // The option is updated only after parsing and creation have finished, and only for a file given
  // as argument.
  if (given) set_input_order_file(opts, input_order_file);
}

void Enc_init_be_encoding(TesselEnv_ptr env) {
  Logger_ptr log = TesselEnv_logger(env);
  if (verbose_above(env, 1)) Logger_log(log, "\nInitializing global BE encoding...\n");
  TesselEnv_set_value(env, ENV_BE_ENCODER,
                      BeEnc_create(TesselEnv_symb_table(env), TesselEnv_bool_enc(env)));
  if (verbose_above(env, 1)) Logger_log(log, "Global BE encoding initialized.\n");
}

// The two encoders built over the Boolean encoder go first, so it outlives them. Each is removed
// from the environment as it is destroyed, which leaves no stale pointer behind and makes a second
// call harmless.
void Enc_quit_encodings(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_BDD_ENCODER))
    BddEnc_destroy(static_cast<BddEnc_ptr>(TesselEnv_remove_value(env, ENV_BDD_ENCODER)));
  if (TesselEnv_has_value(env, ENV_BE_ENCODER))
    BeEnc_destroy(static_cast<BeEnc_ptr>(TesselEnv_remove_value(env, ENV_BE_ENCODER)));
  if (TesselEnv_has_value(env, ENV_BOOL_ENCODER))
    BoolEnc_destroy(static_cast<BoolEnc_ptr>(TesselEnv_remove_value(env, ENV_BOOL_ENCODER)));
}

// The environment argument is not used; only the given encoder is touched.
int Enc_clean_evaluation_cache(TesselEnv_ptr, BddEnc_ptr enc) {
  BddEnc_clean_evaluation_cache(enc);
  return 0;
}

const char* Enc_vars_ord_to_string(int order) {
  switch (order) {
  case VARS_ORD_INPUTS_BEFORE:
    return "inputs_before";
  case VARS_ORD_INPUTS_AFTER:
    return "inputs_after";
  case VARS_ORD_TOPOLOGICAL:
    return "topological";
  case VARS_ORD_INPUTS_BEFORE_BI:
    return "inputs_before_bi";
  case VARS_ORD_INPUTS_AFTER_BI:
    return "inputs_after_bi";
  case VARS_ORD_TOPOLOGICAL_BI:
    return "topological_bi";
  default:
    // The value 6 that Enc_string_to_vars_ord returns for an unknown name ends up here, so it must
    // be checked before it is passed on.
    error_unreachable_code();
  }
}

const char* Enc_bdd_static_order_heuristics_to_string(int heuristics) {
  switch (heuristics) {
  case BDD_STATIC_ORDER_HEURISTICS_NONE:
    return "none";
  case BDD_STATIC_ORDER_HEURISTICS_BASIC:
    return "basic";
  default:
    error_unreachable_code();
  }
}

int Enc_string_to_vars_ord(const char* name, StreamMgr_ptr streams) {
  for (int order = VARS_ORD_INPUTS_BEFORE; order <= VARS_ORD_TOPOLOGICAL_BI; ++order) {
    // Names must match exactly, including case, and name must not be null.
    if (std::strcmp(name, Enc_vars_ord_to_string(order)) == 0) return order;
  }
  // The deprecated name is accepted only here; it is not among the registered option values or the
  // listed valid names.
  if (std::strcmp(name, "lexicographic") == 0) {
    if (streams != nullptr) {
      StreamMgr_print_error(streams, "Warning: value \"lexicographic\" is a deprecated feature. "
                                     "Use \"topological\" instead.\n");
    }
    return VARS_ORD_TOPOLOGICAL;
  }
  return VARS_ORD_TOPOLOGICAL_BI + 1;
}

const char* Enc_get_valid_vars_ord_types() {
  // This text is separate from the switch that names the kinds and must be kept in step with it.
  return "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, "
         "topological_bi";
}

int Enc_string_to_bdd_static_order_heuristics(const char* name) {
  if (std::strcmp(name, "none") == 0) return BDD_STATIC_ORDER_HEURISTICS_NONE;
  if (std::strcmp(name, "basic") == 0) return BDD_STATIC_ORDER_HEURISTICS_BASIC;
  // One past the last heuristic marks an unknown name; the naming function above does not accept
  // it.
  return BDD_STATIC_ORDER_HEURISTICS_BASIC + 1;
}

const char* Enc_get_valid_bdd_static_order_heuristics() {
  return "none, basic";
}

namespace {

// The car of a cache cell holds a list position cast to a node pointer, not a node, so code that
// expects ordinary nodes must not inspect it.
ListIter_ptr cell_position(node_ptr cell) {
  return reinterpret_cast<ListIter_ptr>(car(cell));
}

node_ptr position_node(ListIter_ptr it) {
  return reinterpret_cast<node_ptr>(it);
}

} // namespace

int Enc_bit_sort_key(node_ptr var) {
  // For a BIT node the index is stored as an integer in the cdr. The large key puts other
  // variables ahead of the bits in a decreasing order.
  return node_get_type(var) == BIT ? NODE_TO_INT(cdr(var)) : 0x7FFF;
}

// The cache has one cell per distinct key, in decreasing order, so finding the place costs a walk
// over keys rather than over the whole list. The cells hold positions in this list, so it must not
// be changed by other means while the cache is in use.
void Enc_append_bit_to_sorted_list(SymbTable_ptr st, NodeList_ptr list, node_ptr var,
                                   node_ptr* sort_cache) {
  NodeMgr_ptr nodes = TesselEnv_nodes(SymbTable_get_environment(st));
  const int k = Enc_bit_sort_key(var);
  auto key_of = [list](node_ptr cell) {
    return Enc_bit_sort_key(NodeList_get_elem_at(list, cell_position(cell)));
  };
  // An empty cache or a key above all present ones puts the variable at the front, with a new
  // first cell pointing to it.
  if (*sort_cache == Nil || key_of(*sort_cache) < k) {
    NodeList_prepend(list, var);
    *sort_cache =
        NodeMgr_new_node(nodes, CONS, position_node(NodeList_get_first_iter(list)), *sort_cache);
    return;
  }
  node_ptr cell = *sort_cache;
  // Stops at the last cell whose key is not below k. The test above guarantees that the first cell
  // already qualifies.
  while (cdr(cell) != Nil && key_of(cdr(cell)) >= k)
    cell = cdr(cell);
  ListIter_ptr at = cell_position(cell);
  const bool same_key = key_of(cell) == k;
  // The cell marks the last element of its key, so inserting after it keeps equal keys in
  // insertion order.
  NodeList_insert_after(list, at, var);
  ListIter_ptr inserted = ListIter_get_next(at);
  if (same_key) {
    // The new element is now the last of its key. With x.1 in the list, adding y.1 moves the cell
    // of key 1 from x.1 to y.1.
    setcar(cell, position_node(inserted));
  } else {
    // A key not seen before gets its own cell between its neighbours: key 2 goes between 32767 and
    // 1. Cells are created new because later calls overwrite them in place.
    setcdr(cell, NodeMgr_new_node(nodes, CONS, position_node(inserted), cdr(cell)));
  }
}
