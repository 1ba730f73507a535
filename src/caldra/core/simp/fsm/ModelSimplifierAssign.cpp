// The assignment-based model simplifier.
#include "caldra/core/simp/fsm/ModelSimplifierAssign.h"

#include "caldra/core/simp/fsm/simpFsmNodes.h"

#include "caldra/core/compile/CaldraChecker.h"
#include "caldra/core/compile/CaldraNames.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Finds variables whose value can be written with constants or other variables, judging by their
// init, current and next assignments, and prints the flat model without them. collect classifies
// variables into records, resolve_chains follows records that name other recorded variables, and
// write passes the sections through simplify, which reads the records. That order matters, because
// simplify returns a record's field without looking it up again and memoises its results. An
// expression is simplified for one time (first, current or next state), since a variable may stand
// for something different at each. A variable with a define value becomes a DEFINE of the same
// name.
enum Time { TIME_INIT = 0, TIME_CURRENT = 1, TIME_NEXT = 2 };

// What a simplifiable variable stands for; null fields mean no replacement.
struct Record {
  node_ptr init = Nil;
  node_ptr current = Nil;
  // Stands for next(x) as a whole, so a variable stored here already carries its NEXT.
  node_ptr next = Nil;
  // Set when one expression gives the variable in each state; the variable then becomes a DEFINE.
  // With init(x) := 0 and next(x) := x + 1 it stays Nil, so x remains a variable and only its
  // first-state uses turn into 0.
  node_ptr define = Nil;
};

// The assignments of a variable.
struct Assigns {
  // Right-hand sides with DEFINEs expanded; Nil where the model has no such assignment.
  node_ptr init = Nil;
  node_ptr current = Nil;
  node_ptr next = Nil;
};

// Variables already processed that share one type: for each assignment
// text, the newest variable assigned it (the one compared first).
struct TypeClass {
  SymbType_ptr type;
  // Keys are compared as pointers, which works because equal expressions share one node.
  std::unordered_map<node_ptr, node_ptr> newest_by_current;
  std::unordered_map<node_ptr, node_ptr> newest_by_next;
};

// One run over one model. st and fh come from the FSM and are not freed here.
struct Simplifier {
  TesselEnv_ptr env = nullptr;
  SymbTable_ptr st = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  bool use_f = false;
  bool simplify_assigns = false;
  std::unordered_map<node_ptr, Assigns> assigns_memo;
  node_ptr f = Nil;
  // Set by ite, the one place that builds an expression over f. While it is false f is neither
  // declared nor written.
  bool f_needed = false;
  std::unordered_map<node_ptr, Record> records;
  // The order in which records were added. The hash map has no fixed order, so loops over the
  // records go through this list.
  std::vector<node_ptr> record_order;
  std::deque<TypeClass> classes; // stable addresses
  // Results of simplify by expression and time. It is filled during write, when the records no
  // longer change; an entry made earlier could hold an unresolved value.
  std::map<std::pair<node_ptr, int>, node_ptr> memo;

  ExprMgr_ptr em() const { return TesselEnv_exprs(env); }
  NodeMgr_ptr nm() const { return TesselEnv_nodes(env); }

  std::string text(node_ptr n) const {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r = s == nullptr ? "" : s;
    std::free(s);
    return r;
  }

  // Expanding DEFINEs lets x := d and y := a + 1, with d := a + 1, end as the same node and so
  // match. With simplify_assigns on, differences that simplification removes do not hide a match
  // either.
  node_ptr lookup(node_ptr name) {
    node_ptr e = FlatHierarchy_lookup_assign(fh, name);
    if (e == Nil) return Nil;
    e = Compile_FlattenSexpExpandDefine(st, e, Nil);
    if (simplify_assigns) e = ExprMgr_simplify(em(), st, e);
    return e;
  }
  Assigns assigns_of(node_ptr v) {
    auto hit = assigns_memo.find(v);
    if (hit != assigns_memo.end()) return hit->second;
    Assigns& a = assigns_memo[v];
    a.init = lookup(NodeMgr_find_node(nm(), SMALLINIT, v, Nil));
    a.current = lookup(v);
    a.next = lookup(NodeMgr_find_node(nm(), NEXT, v, Nil));
    return a;
  }

  // A missing assignment (Nil) is not a constant. Symbolic constants count as well as numbers and
  // truth values.
  bool is_constant(node_ptr e) const {
    if (e == Nil) return false;
    return simp_is_number_or_truth(node_get_type(e)) || SymbTable_is_symbol_constant(st, e);
  }
  // State and frozen variables only. An input is refused, because the callers go on to build
  // next() of the variable and let it stand for x in each state.
  bool is_state_var(node_ptr e) const {
    return e != Nil &&
           (SymbTable_is_symbol_state_var(st, e) || SymbTable_is_symbol_frozen_var(st, e));
  }

  // Whether the expression has one value at each use: a set, a range or a
  // union anywhere gives independent choices, so equal texts of such
  // expressions do not mean equal values.
  static bool is_deterministic(node_ptr e) {
    std::vector<node_ptr> stack{e};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil) continue;
      const int type = node_get_type(n);
      if (type == TWODOTS || type == UNION) return false;
      // The car of an ATOM is a string and not a node, so the walk has to stop here instead of
      // pushing the children.
      if (type == ATOM || simp_is_constant_leaf(type)) continue;
      stack.push_back(car(n));
      stack.push_back(cdr(n));
    }
    return true;
  }
  // Equal expressions that give equal values.
  static bool same_value(node_ptr a, node_ptr b) {
    return a != Nil && a == b && is_deterministic(a);
  }

  // Builds a value that is t in the first state and e in later ones. It may be called only when
  // use_f is on, since otherwise f is still Nil.
  node_ptr ite(node_ptr t, node_ptr e) {
    f_needed = true;
    return ExprMgr_ite(em(), f, t, e, st);
  }
  void add_record(node_ptr x, const Record& r) {
    if (records.find(x) == records.end()) record_order.push_back(x);
    records[x] = r;
  }

  // Tries the plain name first, then numbered ones. If the plain name is taken and the counter
  // stands at 0, the next try is __IS_INIT_STATE_1. The counter lives in the environment, so a
  // later run goes on from where this one stopped.
  void choose_first_state_name() {
    UStringMgr_ptr strings = TesselEnv_strings(env);
    auto make = [&](const std::string& s) {
      return NodeMgr_find_node(
          nm(), DOT, Nil,
          NodeMgr_find_node(nm(), ATOM, NODE_PTR(UStringMgr_find_string(strings, s.c_str())), Nil));
    };
    f = make("__IS_INIT_STATE");
    while (SymbTable_is_symbol_declared(st, f)) {
      f = make("__IS_INIT_STATE_" + std::to_string(++CaldraNames_of(env).first_state));
    }
  }

  // Gives the class of an equal type, making it on first use, or null for a type of another kind.
  // Variables are compared only within a class.
  TypeClass* class_of(SymbType_ptr t) {
    if (!(SymbType_is_boolean(t) || SymbType_is_enum(t) || SymbType_is_integer(t) ||
          SymbType_is_real(t) || SymbType_is_continuous(t) || SymbType_is_word(t))) {
      return nullptr;
    }
    for (TypeClass& c : classes) {
      if (SymbType_equals(c.type, t)) return &c;
    }
    classes.push_back(TypeClass{t, {}, {}});
    return &classes.back();
  }

  // The rules, first match wins.
  void classify(node_ptr x, TypeClass& cls) {
    const Assigns a = assigns_of(x);
    const node_ptr I = a.init;
    const node_ptr C = a.current;
    const node_ptr N = a.next;
    NodeMgr_ptr n = nm();
    auto next_of = [&](node_ptr v) { return NodeMgr_find_node(n, NEXT, v, Nil); };
    // x := 3 gives 3 at each time, and next() of a constant is the constant, so the four fields
    // are equal.
    if (is_constant(C)) {
      add_record(x, {C, C, C, C});
      return;
    }
    // From the second state on x is N. With init(x) := 0 and next(x) := 1 the record using f is
    // {0, f ? 0 : 1, 1, f ? 0 : 1}. Without f no single expression fits, so x stays and only its
    // first-state and next() uses are replaced.
    if (is_constant(N)) {
      if (!is_constant(I)) {
        add_record(x, {Nil, Nil, N, Nil});
      } else if (I == N) {
        add_record(x, {N, N, N, N});
      } else if (use_f) {
        add_record(x, {I, ite(I, N), N, ite(I, N)});
      } else {
        add_record(x, {I, Nil, N, Nil});
      }
      return;
    }
    // x := y makes x a copy of y at each time, and next(x) becomes next(y).
    if (C != Nil && is_state_var(C)) {
      add_record(x, {C, C, next_of(C), C});
      return;
    }
    // With next(x) := next(s), x equals s from the second state on, so only the first state has to
    // be settled.
    if (N != Nil && node_get_type(N) == NEXT && is_state_var(car(N))) {
      if (I == Nil) return;
      const node_ptr s = car(N);
      const Assigns as = assigns_of(s);
      // The first values agree if one variable starts as the other, or if both start from the same
      // deterministic expression. A shared init of {0, 1} does not count, as each variable makes
      // its own choice.
      if (as.init == x || I == s || same_value(I, as.init) || same_value(I, as.current)) {
        add_record(x, {s, s, next_of(s), s});
      } else if (is_constant(I)) {
        add_record(x,
                   use_f ? Record{I, ite(I, s), next_of(s), ite(I, s)} : Record{I, Nil, Nil, Nil});
      }
      return;
    }
    // A variable has either a plain or a next assignment, so only one of
    // the two comparisons can match for the newest variable of the class.
    if (C != Nil && is_deterministic(C)) {
      // An earlier variable of this type has the same right-hand side, so x copies it. If a, b and
      // c share one expression, c points to b and b to a; resolve_chains later brings c to a.
      auto y = cls.newest_by_current.find(C);
      if (y != cls.newest_by_current.end()) {
        add_record(x, {y->second, y->second, next_of(y->second), y->second});
        return;
      }
    }
    if (N != Nil && is_deterministic(N)) {
      auto hit = cls.newest_by_next.find(N);
      if (hit != cls.newest_by_next.end()) {
        node_ptr y = hit->second;
        // The same step from the same start gives the same values. With another, constant start x
        // is that constant first and y afterwards, which needs f to be said in one expression.
        if (I != Nil && same_value(I, assigns_of(y).init)) {
          add_record(x, {y, y, next_of(y), y});
        } else if (is_constant(I)) {
          add_record(x, use_f ? Record{I, ite(I, y), next_of(y), ite(I, y)}
                              : Record{I, Nil, Nil, Nil});
        }
        return;
      }
    }
    // Nothing is known after the first state, so only uses at TIME_INIT are replaced.
    if (is_constant(I)) add_record(x, {I, Nil, Nil, Nil});
  }

  void collect() {
    if (use_f) choose_first_state_name();
    std::unordered_map<node_ptr, bool> visited;
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it);
         SymbTable_iter_next(st, &it)) {
      node_ptr x = SymbTable_iter_get_symbol(st, &it);
      if (node_get_type(x) == BIT || visited[x]) continue;
      visited[x] = true;
      SymbType_ptr t = SymbTable_get_var_type(st, x);
      TypeClass* cls = class_of(t);
      // A variable of an unsupported type gets no record, so write declares it again as a
      // variable.
      if (cls == nullptr) {
        char* s = SymbType_sprint(t, TesselEnv_wff_printer(env));
        StreamMgr_print_error(TesselEnv_streams(env), "Not yet supported/or unknown type: %s\n", s);
        std::free(s);
        continue;
      }
      classify(x, *cls);
      const Assigns a = assigns_of(x);
      // Done after classify, so that x is compared with earlier variables and cannot match itself.
      // It is done for recorded variables too, which is what makes chains.
      if (a.current != Nil) cls->newest_by_current[a.current] = x;
      if (a.next != Nil) cls->newest_by_next[a.next] = x;
    }
  }

  // Follows each field through the records of the variables it names.
  void resolve_chains() {
    for (node_ptr x : record_order) {
      Record& r = records[x];
      node_ptr Record::*fields[] = {&Record::init, &Record::current, &Record::next,
                                    &Record::define};
      for (node_ptr Record::*field : fields) {
        node_ptr v = r.*field;
        // The step limit ends the walk should records name one another in a circle.
        for (std::size_t steps = 0; v != Nil && steps <= record_order.size(); ++steps) {
          // A next value is held as next(y), so the record to follow is the one of y.
          node_ptr key = field == &Record::next && node_get_type(v) == NEXT ? car(v) : v;
          auto hit = records.find(key);
          // A value that is no recorded variable ends the chain. In f ? 0 : y the y is therefore
          // left as a name, which still resolves because a removed variable is declared as a
          // DEFINE.
          if (hit == records.end() || hit->first == x) break;
          node_ptr w = hit->second.*field;
          if (w == Nil) break;
          v = w;
        }
        r.*field = v;
      }
    }
  }

  void report() {
    OptsHandler_ptr opts = TesselEnv_options(env);
    if (!opt_verbose_level_gt(opts, 1)) return;
    Logger_ptr logger = TesselEnv_logger(env);
    MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
    Logger_log(logger, "Sets of variables to be simplified (fields are: init-value, "
                       "current-value, next-value, define-value):\n");
    if (records.empty()) Logger_log(logger, "There is none\n");
    int bits = 0;
    for (node_ptr x : record_order) {
      const Record& r = records[x];
      // Without a define value the variable stays in the model, so it saves no bits.
      if (r.define == Nil) continue;
      Logger_nlog(logger, wff, ">>> %N: %N, %N, %N, %N.\n", x, r.init, r.current, r.next, r.define);
      bits += SymbType_calculate_type_size(SymbTable_get_var_type(st, x));
    }
    Logger_log(logger, "\nIn total %d state bits can be removed\n", bits);
    if (f_needed) Logger_log(logger, "And 1 bit has to be added\n\n");
  }

  // ---- Expression simplification --------------------------------------------------

  node_ptr simplify(node_ptr e, int time);

  // Callbacks for PostOrderWalk: leaf answers a node at once, children names the operands to walk,
  // and combine rebuilds the node from their results.
  struct Walk {
    Simplifier& s;
    bool leaf(node_ptr e, int time, node_ptr& out) {
      if (e == Nil) {
        out = Nil;
        return true;
      }
      auto hit = s.memo.find({e, time});
      if (hit != s.memo.end()) {
        out = hit->second;
        return true;
      }
      const int type = node_get_type(e);
      if (simp_is_constant_leaf(type) || type == TWODOTS) {
        out = e;
        return true;
      }
      switch (type) {
      case CONTEXT:
        out = s.simplify(Compile_FlattenSexp(s.st, cdr(e), car(e)), time);
        break;
      case NEXT:
        // The NEXT is dropped here and put back by name around each variable that needs it. With x
        // := TRUE, next(x & y) is rebuilt from TRUE and next(y).
        out = s.simplify(car(e), TIME_NEXT);
        break;
      case EQDEF:
        // An assignment must not get here; write strips them with remove_assignments from INIT,
        // INVAR and TRANS before simplifying.
        ErrorMgr_internal_error(TesselEnv_errors(s.env),
                                "ModelSimplifier2: Assignments are processed in "
                                "model_simplifier2_create_simp_hierarchy");
      default:
        if (!simp_is_name(type)) return false;
        out = s.name(e, time);
      }
      s.memo[{e, time}] = out;
      return true;
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      const int type = node_get_type(e);
      // The car of an NFUNCTION and the cdr of a COUNT are not walked; combine puts them back
      // unchanged.
      if (type != NFUNCTION) kids[0] = car(e);
      if (type != COUNT) kids[1] = cdr(e);
    }
    node_ptr combine(node_ptr e, int time, node_ptr left, node_ptr right) {
      const int type = node_get_type(e);
      if (type == NFUNCTION) left = car(e);
      if (type == COUNT) right = cdr(e);
      node_ptr r = ExprMgr_resolve(s.em(), s.st, type, left, right);
      s.memo[{e, time}] = r;
      return r;
    }
  };

  node_ptr name(node_ptr e, int time) {
    node_ptr expanded = Compile_FlattenSexpExpandDefine(st, e, Nil);
    // A different node means that e named a DEFINE, so its body is simplified instead. A variable
    // comes back as the same node and goes on to the records.
    if (expanded != e) return simplify(expanded, time);
    auto hit = records.find(e);
    if (hit != records.end()) {
      const Record& r = hit->second;
      node_ptr v = time == TIME_INIT ? r.init : (time == TIME_CURRENT ? r.current : r.next);
      if (v != Nil) return v;
      return time == TIME_NEXT ? NodeMgr_find_node(nm(), NEXT, e, Nil) : e;
    }
    if (time == TIME_NEXT && !is_constant(e)) return NodeMgr_find_node(nm(), NEXT, e, Nil);
    return e;
  }

  // Assignments inside AND trees become TRUE.
  node_ptr remove_assignments(node_ptr e) {
    if (e == Nil) return Nil;
    std::vector<node_ptr> parts;
    for (node_ptr n : simp_conjuncts(e)) {
      if (n != Nil && node_get_type(n) != EQDEF) parts.push_back(n);
    }
    node_ptr r = ExprMgr_true(em());
    for (node_ptr p : parts)
      r = ExprMgr_and(em(), r, p);
    return r;
  }

  void write(FILE* out);
};

node_ptr Simplifier::simplify(node_ptr e, int time) {
  if (e == Nil) return Nil;
  Walk w{*this};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, time);
}

// Declares the new language in a table of its own, fills a new hierarchy from fh, prints both and
// frees them. Types are copied, since nst is destroyed at the end while st lives on.
void Simplifier::write(FILE* out) {
  TesselEnv_ptr e = env;
  NodeMgr_ptr n = nm();
  ErrorMgr_ptr errors = TesselEnv_errors(e);
  SymbTable_ptr nst = CaldraSymbTable_create(e);
  SymbLayer_ptr layer =
      SymbTable_create_layer(nst, "simplification2-model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(nst, "simplification2-model", "Model Class");
  SymbTable_set_default_layers_class_name(nst, "Model Class");

  SymbLayer_ptr input = SymbTable_get_layer(st, "model");
  SymbLayerIter it;
  for (SymbLayer_gen_iter(input, &it, STT_ALL); !SymbLayer_iter_is_end(input, &it);
       SymbLayer_iter_next(input, &it)) {
    node_ptr sym = SymbLayer_iter_get_symbol(input, &it);
    if (SymbTable_is_symbol_var(st, sym)) {
      auto hit = records.find(sym);
      if (hit != records.end() && hit->second.define != Nil) {
        // The old name stays declared, now with a body, so expressions and properties that name it
        // still have a meaning.
        SymbLayer_declare_define(layer, sym, Nil, hit->second.define);
        Flatten_remove_symbol_info(e, sym);
        continue;
      }
      SymbType_ptr t = SymbType_copy(SymbTable_get_var_type(st, sym));
      if (SymbTable_is_symbol_frozen_var(st, sym)) {
        SymbLayer_declare_frozen_var(layer, sym, t);
      } else if (SymbTable_is_symbol_state_var(st, sym)) {
        SymbLayer_declare_state_var(layer, sym, t);
      } else if (SymbTable_is_symbol_input_var(st, sym)) {
        SymbLayer_declare_input_var(layer, sym, t);
      } else {
        ErrorMgr_rpterr_node(errors, sym, "Unknown kind of variable : ");
      }
    } else if (SymbTable_is_symbol_constant(st, sym)) {
      if (SymbLayer_can_declare_constant(layer, sym)) SymbLayer_declare_constant(layer, sym);
    } else if (SymbTable_is_symbol_array_define(st, sym)) {
      SymbLayer_declare_array_define(
          layer, sym, Nil,
          simplify(SymbTable_get_array_define_flatten_body(st, sym), TIME_CURRENT));
      Flatten_remove_symbol_info(e, sym);
    } else if (SymbTable_is_symbol_define(st, sym)) {
      SymbLayer_declare_define(layer, sym, Nil,
                               simplify(SymbTable_get_define_flatten_body(st, sym), TIME_CURRENT));
      Flatten_remove_symbol_info(e, sym);
    } else if (SymbTable_is_symbol_parameter(st, sym)) {
      continue;
    } else if (SymbTable_is_symbol_function(st, sym)) {
      SymbLayer_declare_function(layer, sym, SymbTable_get_function_context(st, sym),
                                 SymbType_copy(SymbTable_get_function_type(st, sym)));
    } else if (SymbTable_is_symbol_variable_array(st, sym)) {
      // Arrays have no type class: declared unchanged.
      SymbLayer_declare_variable_array(layer, sym,
                                       SymbType_copy(SymbTable_get_variable_array_type(st, sym)));
    } else {
      ErrorMgr_rpterr_node(errors, sym, "Unknown kind of symbol : ");
    }
  }

  FlatHierarchy_ptr nfh = FlatHierarchy_create(nst);
  // Only variables still declared as such are visited, so the assignments of removed ones are not
  // carried over.
  for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it);
       SymbLayer_iter_next(layer, &it)) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
    FlatHierarchy_add_var(nfh, v);
    const Assigns a = assigns_of(v);
    if (a.init != Nil) {
      FlatHierarchy_insert_assign(nfh, NodeMgr_find_node(n, SMALLINIT, v, Nil),
                                  simplify(a.init, TIME_INIT));
    }
    if (a.current != Nil) FlatHierarchy_insert_assign(nfh, v, simplify(a.current, TIME_CURRENT));
    if (a.next != Nil) {
      // The right side of a next assignment is read in the current state; parts under a NEXT
      // switch to TIME_NEXT by themselves.
      FlatHierarchy_insert_assign(nfh, NodeMgr_find_node(n, NEXT, v, Nil),
                                  simplify(a.next, TIME_CURRENT));
    }
  }
  FlatHierarchy_set_init(nfh, simplify(remove_assignments(FlatHierarchy_get_init(fh)), TIME_INIT));
  FlatHierarchy_set_input(nfh, simplify(FlatHierarchy_get_input(fh), TIME_CURRENT));
  FlatHierarchy_set_invar(nfh,
                          simplify(remove_assignments(FlatHierarchy_get_invar(fh)), TIME_CURRENT));
  FlatHierarchy_set_trans(nfh,
                          simplify(remove_assignments(FlatHierarchy_get_trans(fh)), TIME_CURRENT));
  FlatHierarchy_set_compassion(nfh, simplify(FlatHierarchy_get_compassion(fh), TIME_CURRENT));
  FlatHierarchy_set_justice(nfh, simplify(FlatHierarchy_get_justice(fh), TIME_CURRENT));

  const struct {
    node_ptr (*get)(const FlatHierarchy*);
    void (*set)(FlatHierarchy_ptr, node_ptr);
  } lists[] = {{FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec},
               {FlatHierarchy_get_spec, FlatHierarchy_set_spec},
               {FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec},
               {FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec},
               {FlatHierarchy_get_compute, FlatHierarchy_set_compute}};
  for (const auto& l : lists) {
    node_ptr result = Nil;
    // A property is a node of its kind over a CONTEXT and a name. The name is kept, and consing at
    // the front reverses the order of the list.
    for (node_ptr c = l.get(fh); c != Nil; c = cdr(c)) {
      node_ptr spec = car(c);
      node_ptr body = car(spec);
      node_ptr ctx = node_get_type(body) == CONTEXT ? car(body) : Nil;
      node_ptr simplified = simplify(body, TIME_CURRENT);
      node_ptr wrapped = NodeMgr_find_node(n, CONTEXT, ctx, simplified);
      result =
          NodeMgr_cons(n, NodeMgr_find_node(n, node_get_type(spec), wrapped, cdr(spec)), result);
    }
    l.set(nfh, result);
  }

  // These two assignments make f true in the first state and false in later ones, which the values
  // built by ite rely on.
  if (f_needed) {
    SymbLayer_declare_state_var(layer, f, SymbType_create(e, SYMB_TYPE_BOOLEAN, Nil));
    FlatHierarchy_add_var(nfh, f);
    FlatHierarchy_insert_assign(nfh, NodeMgr_find_node(n, SMALLINIT, f, Nil), ExprMgr_true(em()));
    FlatHierarchy_insert_assign(nfh, NodeMgr_find_node(n, NEXT, f, Nil), ExprMgr_false(em()));
  }

  array_t* layers =
      SymbTable_get_class_layer_names(nst, SymbTable_get_default_layers_class_name(nst));
  Compile_WriteFlattenModel(e, out, nst, layers, "MODULE main", nfh, true);
  FlatHierarchy_destroy(nfh);
  SymbTable_destroy(nst);
  std::fflush(out);
}

} // namespace

int ModelSimplifierAssign_SimplifyAndWriteModel(TesselEnv_ptr env, SexpFsm_ptr fsm, FILE* out,
                                                bool use_first_state_var, bool simplify) {
  Simplifier s;
  s.env = env;
  s.st = SexpFsm_get_symb_table(fsm);
  s.fh = SexpFsm_get_hierarchy(fsm);
  s.use_f = use_first_state_var;
  s.simplify_assigns = simplify;
  s.collect();
  s.resolve_chains();
  s.report();
  SymbLayer_ptr f_layer = nullptr;
  // The records now name f, and write resolves expressions against st, so f has to be declared
  // there for the time of the call. The layer is removed afterwards, which leaves the caller's
  // table without it.
  if (s.f_needed) {
    f_layer = SymbTable_create_layer(s.st, "is_init_state layer", SYMB_LAYER_POS_DEFAULT);
    SymbLayer_declare_state_var(f_layer, s.f, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  }
  s.write(out);
  if (f_layer != nullptr) SymbTable_remove_layer(s.st, f_layer);
  return 0;
}
