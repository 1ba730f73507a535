// Counting and conversion of expressions into their DAG form, each with an
// explicit stack.
#include "tessel/core/compile/compileDag.h"

#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/anonymizers/NodeAnonymizerBase.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The operands walked: the array, index and value of an array write, else
// the two children.
int operands(node_ptr e, node_ptr out[3], bool udg) {
  // An array write is WAWRITE(array, WAWRITE(index, value)), so its three operands sit on two
  // levels. When udg is set the inner WAWRITE is walked as a node of its own.
  if (!udg && node_get_type(e) == WAWRITE) {
    out[0] = car(e);
    out[1] = car(cdr(e));
    out[2] = cdr(cdr(e));
    return 3;
  }
  out[0] = car(e);
  out[1] = cdr(e);
  return 2;
}

// Occurrence records kept in the table: COLON(COLON(count, depth), flag).
struct Occurrence {
  // Times the expression was met by the counting walk; a repeat inside an already recorded
  // expression is not counted again, because that expression is not re-entered.
  std::uintptr_t count;
  // Height above the leaves, which have 0: in x & (y | z) the disjunction has 1 and the
  // conjunction 2.
  std::uintptr_t depth;
  // False as soon as the expression or something below it may not be replaced by an introduced
  // name.
  bool shareable;
};

// Count and depth are plain numbers held in the pointer fields, so they must not be followed as
// nodes; the flag is any value other than Nil.
Occurrence read_record(node_ptr r) {
  return {reinterpret_cast<std::uintptr_t>(car(car(r))),
          reinterpret_cast<std::uintptr_t>(cdr(car(r))), cdr(r) != Nil};
}

node_ptr as_node(std::uintptr_t v) {
  return reinterpret_cast<node_ptr>(v);
}

// The environment slot of the hit counter, kept as a number in the pointer.
constexpr const char* DAG_HITS_KEY = "compile_dag_hits";

void count_hit(TesselEnv_ptr env) {
  TesselEnv_set_or_replace_value(env, DAG_HITS_KEY, as_node(Compile_get_dag_hits(env) + 1u));
}

// The fields of an introduced definition: COLON(EQDEF(id, body), uses).
std::uintptr_t uses_of(node_ptr entry) {
  return reinterpret_cast<std::uintptr_t>(cdr(entry));
}

} // namespace

unsigned Compile_get_dag_hits(TesselEnv_ptr env) {
  return static_cast<unsigned>(
      reinterpret_cast<std::uintptr_t>(TesselEnv_get_value(env, DAG_HITS_KEY)));
}

// The null stored here reads back as the number 0.
void Compile_reset_dag_hits(TesselEnv_ptr env) {
  TesselEnv_set_or_replace_value(env, DAG_HITS_KEY, nullptr);
}

namespace {

// The drawing writers share temporal operators and array writes too, and
// take an array write's two children as its operands.
node_ptr make_dag_info(TesselEnv_ptr env, node_ptr expr, hash_ptr occurrences, bool udg) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // The conversion normalises its input in the same way, so the nodes it looks up are those used
  // as keys here.
  expr = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), expr);
  struct Frame {
    node_ptr e;
    bool expanded;
  };
  // Post-order walk: a frame is popped once to push its operands and again, with expanded set, to
  // combine their results from values.
  std::vector<Frame> todo{{expr, false}};
  std::vector<Occurrence> values;
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    node_ptr e = f.e;
    if (!f.expanded) {
      if (e == Nil || Compile_is_leaf_kind(e)) {
        values.push_back({1, 0, true});
        continue;
      }
      node_ptr known = find_assoc(occurrences, e);
      if (known != Nil) {
        // The count is raised in place, so every record needs nodes of its own. The operands are
        // not walked again: if (a & b) | c occurs twice and a & b nowhere else, the disjunction
        // has count 2 and a & b stays at 1.
        setcar(car(known), as_node(reinterpret_cast<std::uintptr_t>(car(car(known))) + 1));
        values.push_back(read_record(known));
        continue;
      }
      node_ptr kids[3];
      const int n = operands(e, kids, udg);
      // The node goes below its operands, which are pushed last to first so that they are popped,
      // and leave their results, in operand order.
      todo.push_back({e, true});
      for (int k = n - 1; k >= 0; --k)
        todo.push_back({kids[k], false});
      continue;
    }
    node_ptr kids[3];
    const int n = operands(e, kids, udg);
    std::uintptr_t depth = 0;
    bool shareable = true;
    for (int k = 0; k < n; ++k) {
      // The results of the n operands are the top of the stack, the first one deepest: with five
      // values and n = 3 they are at indices 2, 3 and 4.
      const Occurrence& o = values[values.size() - static_cast<std::size_t>(n - k)];
      depth = std::max(depth, o.depth);
      shareable = shareable && o.shareable;
    }
    values.resize(values.size() - static_cast<std::size_t>(n));
    const int t = node_get_type(e);
    // Without udg, temporal operators and array writes get no record and also make every
    // expression above them unshareable.
    const bool opaque = !udg && (NodeType_is_temporal(t) || t == WAWRITE);
    if (opaque) shareable = false;
    values.push_back({1, depth + 1, shareable});
    // COLON and NEXT get no record either but leave their parents shareable. Nodes without a
    // record are walked at each occurrence, so two occurrences of NEXT(a & b) give a & b the count
    // 2.
    if (!opaque && t != COLON && t != NEXT) {
      insert_assoc(occurrences, e,
                   NodeMgr_new_node(nodes, COLON,
                                    NodeMgr_new_node(nodes, COLON, as_node(1), as_node(depth + 1)),
                                    shareable ? as_node(1) : Nil));
    }
  }
  // Nil also results for a root that gets no record, such as a leaf or a NEXT.
  return expr == Nil ? Nil : find_assoc(occurrences, expr);
}

node_ptr convert_to_dag(TesselEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr occurrences,
                        hash_ptr defines, bool udg) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  const auto counter = static_cast<std::uintptr_t>(opt_get_daggifier_counter_threshold(opts));
  const auto depth = static_cast<std::uintptr_t>(opt_get_daggifier_depth_threshold(opts));
  expr = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), expr);
  // Without tables nothing is shared: the normalised expression is its own
  // DAG form.
  if (occurrences == nullptr || defines == nullptr) return expr;
  struct Frame {
    node_ptr e;
    bool expanded;
    bool introduce;
  };
  std::vector<Frame> todo{{expr, false, false}};
  std::vector<node_ptr> values;
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    node_ptr e = f.e;
    if (!f.expanded) {
      // Without udg a function node is kept whole, with nothing inside it replaced.
      if (e == Nil || Compile_is_leaf_kind(e) || (!udg && node_get_type(e) == NFUNCTION)) {
        values.push_back(e);
        continue;
      }
      node_ptr entry = find_assoc(defines, e);
      // An expression introduced earlier, possibly by a previous call with the same table, is
      // replaced by its name and gains a use; its operands are not visited.
      if (entry != Nil) {
        count_hit(env);
        setcdr(entry, as_node(uses_of(entry) + 1));
        values.push_back(car(car(entry)));
        continue;
      }
      bool introduce = false;
      node_ptr record = find_assoc(occurrences, e);
      if (record != Nil) {
        const Occurrence o = read_record(record);
        // With a counter threshold of 3 and a depth threshold of 2, an expression counted twice is
        // introduced at depth 2 but not at depth 1, and one counted three times at either. A
        // single occurrence does not qualify through depth alone.
        introduce = o.shareable && (o.count >= counter || (o.count >= 2 && o.depth >= depth));
      }
      node_ptr kids[3];
      const int n = operands(e, kids, udg);
      todo.push_back({e, true, introduce});
      for (int k = n - 1; k >= 0; --k)
        todo.push_back({kids[k], false, false});
      continue;
    }
    node_ptr kids[3];
    const int n = operands(e, kids, udg);
    for (int k = 0; k < n; ++k)
      kids[k] = values[values.size() - static_cast<std::size_t>(n - k)];
    values.resize(values.size() - static_cast<std::size_t>(n));
    // A three-operand array write is put back into its nested two-level form.
    node_ptr rebuilt = n == 3
                           ? NodeMgr_find_node(nodes, WAWRITE, kids[0],
                                               NodeMgr_find_node(nodes, WAWRITE, kids[1], kids[2]))
                           : NodeMgr_find_node(nodes, node_get_type(e), kids[0], kids[1]);
    if (f.introduce) {
      node_ptr id = SymbTable_get_fresh_symbol_name(st, "__expr");
      // The key is the expression before conversion, so later occurrences find it, while the body
      // already uses the names introduced for its operands. The use count starts at 1 for this
      // occurrence.
      insert_assoc(
          defines, e,
          NodeMgr_new_node(nodes, COLON, NodeMgr_new_node(nodes, EQDEF, id, rebuilt), as_node(1)));
      rebuilt = id;
    }
    values.push_back(rebuilt);
  }
  return values.back();
}

} // namespace

// Must run before the conversion with the same table; calls for several expressions add up their
// counts there.
node_ptr Compile_make_dag_info(TesselEnv_ptr env, node_ptr expr, hash_ptr occurrences) {
  return make_dag_info(env, expr, occurrences, false);
}

node_ptr Compile_convert_to_dag(TesselEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                hash_ptr occurrences, hash_ptr defines) {
  return convert_to_dag(env, st, expr, occurrences, defines, false);
}

// Pair this with Compile_convert_to_dag_shared_temporal: the plain counting leaves no records for
// temporal operators and array writes, so they would not be introduced.
node_ptr Compile_make_dag_info_shared_temporal(TesselEnv_ptr env, node_ptr expr,
                                               hash_ptr occurrences) {
  return make_dag_info(env, expr, occurrences, true);
}

node_ptr Compile_convert_to_dag_shared_temporal(TesselEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                                hash_ptr occurrences, hash_ptr defines) {
  return convert_to_dag(env, st, expr, occurrences, defines, true);
}

namespace {

enum st_retval collect_entry(void*, void* value, void* arg) {
  static_cast<std::vector<node_ptr>*>(arg)->push_back(static_cast<node_ptr>(value));
  return ST_CONTINUE;
}

std::vector<node_ptr> entries_of(hash_ptr table) {
  std::vector<node_ptr> all;
  assoc_foreach(table, collect_entry, &all);
  return all;
}

// The entries in the order of introduction, the same in every run.
std::vector<node_ptr> introduced_in_order(TesselEnv_ptr env, hash_ptr defines) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  std::vector<node_ptr> entries = entries_of(defines);
  // Operands are finished before the expression containing them, so an inner definition comes
  // ahead of the outer one whose body names it.
  std::sort(entries.begin(), entries.end(), [nodes](node_ptr a, node_ptr b) {
    return NodeMgr_node_serial(nodes, a) < NodeMgr_node_serial(nodes, b);
  });
  return entries;
}

} // namespace

namespace {

void write_dag_defines(TesselEnv_ptr env, FILE* out, hash_ptr defines,
                       NodeAnonymizerBase_ptr anonymizer) {
  std::vector<node_ptr> entries = introduced_in_order(env, defines);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  const bool talk = opt_verbose_level_gt(TesselEnv_options(env), 0);
  bool first = true;
  for (node_ptr entry : entries) {
    if (uses_of(entry) == 0) continue;
    // The heading is written once, ahead of the first definition, and not at all when there is
    // none.
    if (first) std::fputs("-- Symbols introduced by the dumper:\n", out);
    first = false;
    if (talk) {
      Logger_log(TesselEnv_logger(env), "-- occurrences: %d\n",
                 static_cast<int>(uses_of(entry) + 1));
    }
    std::fputs("DEFINE ", out);
    // This is EQDEF(id, body), printed as a whole; the anonymizer, when given, maps both the name
    // and the body.
    node_ptr def = car(entry);
    if (anonymizer != nullptr) def = NodeAnonymizerBase_map_expr(anonymizer, def);
    print_node(wff, out, def);
    std::fputs(" ;\n\n", out);
  }
}

} // namespace

void Compile_write_dag_defines(TesselEnv_ptr env, FILE* out, hash_ptr defines) {
  write_dag_defines(env, out, defines, nullptr);
}

void Compile_write_dag_defines_anonymized(TesselEnv_ptr env, FILE* out, hash_ptr defines,
                                          NodeAnonymizerBase_ptr anonymizer) {
  write_dag_defines(env, out, defines, anonymizer);
}

// Write or declare the definitions before calling this, since both tables are empty afterwards.
void Compile_destroy_dag_info(TesselEnv_ptr env, hash_ptr occurrences, hash_ptr defines) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  for (node_ptr r : entries_of(occurrences)) {
    // The inner COLON holds only numbers, so nothing below it is freed.
    NodeMgr_free_node(nodes, car(r));
    NodeMgr_free_node(nodes, r);
  }
  for (node_ptr d : entries_of(defines)) {
    // Only the entry's own two nodes are freed; the name and body stay, as converted expressions
    // may still refer to them.
    NodeMgr_free_node(nodes, car(d));
    NodeMgr_free_node(nodes, d);
  }
  // The stored values now point to freed nodes, so the tables must not keep them.
  clear_assoc(occurrences);
  clear_assoc(defines);
}

void Compile_declare_dag_defines_in_layer(SymbLayer_ptr layer, hash_ptr defines) {
  // In this order a definition is declared after those its body mentions.
  for (node_ptr entry : introduced_in_order(SymbLayer_get_environment(layer), defines)) {
    if (uses_of(entry) == 0) continue;
    SymbLayer_declare_define(layer, car(car(entry)), Nil, cdr(car(entry)));
  }
}
