// SMT simulation: picking states, step and look-ahead simulation, the
// interactive choice, feasible constraints and trace generation.
#include "caldra/core/quorix/simulate/QrxSimulate.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/exec/QrxMachine.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const char* const SIM_KEY = "env_qrx_simulate";

// The layer counters: step simulation, look-ahead, trace generation.
enum ObserverKind { OBSERVER_STEP = 0, OBSERVER_LOOK_AHEAD = 1, OBSERVER_GENERATION = 2 };

struct SimState {
  Trace_ptr trace = nullptr;      // the current simulation trace, not owned
  SexpFsm_ptr observer = nullptr; // the observer machine of the last formula, owned
  SymbLayer_ptr layer = nullptr;  // its variables, committed to the SMT encoding
  node_ptr sere_end = Nil;        // the end variable of a SERE formula
  int counters[3] = {0, 0, 0};
};

SimState* state_of(TesselEnv_ptr env) {
  return static_cast<SimState*>(TesselEnv_get_value(env, SIM_KEY));
}

ExprMgr_ptr exprs_of(QrxEnc_ptr enc) {
  return TesselEnv_exprs(enc->environment);
}

StreamMgr_ptr streams_of(QrxEnc_ptr enc) {
  return TesselEnv_streams(enc->environment);
}

bool verbose_above_0(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

// The state and frozen values of a step (with its state-only defines when
// asked), as a conjunction of equalities.
node_ptr step_state(Trace_ptr trace, TraceIter step, bool defines) {
  return TraceUtils_fetch_as_sexp(trace, step,
                                  defines ? TRACE_ITER_SF_SYMBOLS : TRACE_ITER_SF_VARS);
}

// The compiled constraint without its parse wrapper, flattened with its
// defines expanded; null after a message when it does not compile.
node_ptr compile_constraint(TesselEnv_ptr env, SymbTable_ptr st, const char* text, bool simple) {
  node_ptr e = simple ? Compile_compile_simpwff_from_string(env, st, text)
                      : Compile_compile_nextwff_from_string(env, st, text);
  if (e == Nil) return Nil;
  if (node_get_type(e) == SIMPWFF || node_get_type(e) == NEXTWFF) e = car(e);
  return Compile_FlattenSexpExpandDefine(st, e, Nil);
}

// The constraint of a transition: a simple one is moved to the next state.
node_ptr transition_constraint(QrxEnc_ptr enc, node_ptr c, bool simple) {
  return simple ? qrx_simulate_shift_state_to_next(enc, c) : c;
}

// The constraint of a simulation or generation (simple, or over current and
// next), null after the parse error.
node_ptr simulation_constraint(TesselEnv_ptr env, QrxEnc_ptr enc, const char* constraint,
                               bool simple) {
  node_ptr c = compile_constraint(env, enc->symb_table, constraint, simple);
  if (c == Nil)
    StreamMgr_print_error(TesselEnv_streams(env), "Parsing error: expected a simple expression.\n");
  return c;
}

// The LTL formula of the text (PSL when it starts with a SERE; TRUE without one) in a context node
// made absolute, as a new property unless extending; false when it does not compile.
bool formula_property(TesselEnv_ptr env, SymbTable_ptr st, const char* text, bool extend,
                      Prop_ptr* prop) {
  *prop = nullptr;
  // A SERE ("sequence {...}", or just its braces), and a PSL formula that
  // starts with one, is read as PSL.
  const char* first = text;
  while (first != nullptr && std::isspace(static_cast<unsigned char>(*first)))
    ++first;
  const bool braces = first != nullptr && *first == '{';
  const bool sequence = first != nullptr && std::strncmp(first, "sequence", 8) == 0 &&
                        !std::isalnum(static_cast<unsigned char>(first[8])) && first[8] != '_';
  const Prop_Type type = braces || sequence ? Prop_Psl : Prop_Ltl;
  const std::string psl_text = braces ? std::string("sequence ") + first : "";
  node_ptr f = Compile_compile_spec_from_string(env, st, braces ? psl_text.c_str() : text, type);
  if (f == Nil) return false;
  if (!ExprMgr_is_true(TesselEnv_exprs(env), f)) {
    const bool in_context = node_get_type(f) == CONTEXT;
    node_ptr context = in_context ? CompileFlatten_concat_contexts(env, Nil, car(f)) : Nil;
    f = PslNode_new_context(TesselEnv_nodes(env), context, in_context ? cdr(f) : f);
  }
  if (!extend) *prop = Prop_create_partial(env, f, type);
  return true;
}

// The trace of the solver's model over the machine's symbols.
Trace_ptr model_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc, TraceType type, const char* desc, int k) {
  return Qrx_create_trace_from_qrx_model(enc, SexpFsm_get_symbols_list(fsm), type, desc, k);
}

// The registered trace at the index becomes the trace manager's current
// trace and the current simulation trace; its number.
int make_current(TesselEnv_ptr env, int index) {
  TraceMgr_ptr tm = TesselEnv_traces(env);
  Trace_ptr trace = TraceMgr_get_trace_at_index(tm, index);
  TraceMgr_set_current_trace_number(tm, Trace_get_id(trace));
  qrx_simulate_set_curr_sim_trace(env, trace);
  return index + 1;
}

// Appends the new steps to the current simulation trace (consuming them).
void append_to_current(TesselEnv_ptr env, Trace_ptr steps) {
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  Trace_concat(current, &steps);
}

// The user's choice of 0..last on the input stream: only an in-range number
// is taken; at the end of the input the choice is 0.
int read_choice(StreamMgr_ptr streams, int last) {
  FILE* in = StreamMgr_get_input_stream(streams);
  if (last < 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    StreamMgr_flush_streams(streams);
    for (int c; (c = std::getc(in)) != '\n' && c != EOF;) {
    }
    std::clearerr(in);
    return 0;
  }
  StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", last);
  char buf[8];
  while (true) {
    StreamMgr_flush_streams(streams);
    if (std::fgets(buf, sizeof buf, in) == nullptr) {
      std::clearerr(in);
      return 0;
    }
    char* end = nullptr;
    const long n = std::strtol(buf, &end, 10);
    if (end != buf && n >= 0 && n <= last) return static_cast<int>(n);
    StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", last);
  }
}

// Writes the assignments of a step; unless show_all, a value equal to the
// one last written for the variable is left out.
void print_assignments(QrxEnc_ptr enc, Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                       bool show_all, hash_ptr last_written) {
  StreamMgr_ptr streams = streams_of(enc);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(enc->environment);
  TraceStepIter iter;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(trace, step, mask, iter, symbol, value) {
    if (!show_all && find_assoc(last_written, symbol) == value) continue;
    insert_assoc(last_written, symbol, value);
    StreamMgr_nprint_output(streams, printer, "   %N = %N\n", symbol, value);
  }
}

// Removes a layer from the SMT encoding, its BDD and Boolean encodings
// (wherever it was committed) and from the symbol table.
void remove_observer_layer(QrxEnc_ptr enc, SymbTable_ptr st, SymbLayer_ptr layer) {
  if (layer == nullptr) return;
  const std::string name = SymbLayer_get_name(layer);
  // Without the SMT encoding (shut down first) the environment's BDD
  // encoding may still hold the layer.
  BddEnc_ptr bdd =
      enc != nullptr ? QrxEnc_get_bdd_enc(enc) : TesselEnv_bdd_enc(SymbTable_get_environment(st));
  std::vector<BaseEnc_ptr> encoders;
  if (enc != nullptr) encoders.push_back(BASE_ENC(enc));
  if (bdd != nullptr) {
    encoders.push_back(BASE_ENC(bdd));
    encoders.push_back(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd))));
  }
  for (BaseEnc_ptr e : encoders)
    if (BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
  SymbTable_remove_layer(st, layer);
}

// The flattened name of a variable of the main module.
node_ptr flat_name(TesselEnv_ptr env, const std::string& name) {
  return NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, sym_intern(env, name.c_str()));
}

// The Boolean state variable that marks where a match of a SERE ends: the
// first "__sere_end_<i>__" that can still be declared; its i in *number.
node_ptr declare_sere_end(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, int* number) {
  for (int i = 0;; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%d__", "__sere_end_", i);
    node_ptr var = flat_name(env, name);
    if (!SymbTable_is_symbol_declared(st, var) && SymbLayer_can_declare_var(layer, var)) {
      SymbLayer_declare_state_var(layer, var, SymbTablePkg_boolean_type(env));
      *number = i;
      return var;
    }
  }
}

// A finite automaton over the states of a path: each edge reads one state,
// which must satisfy its label (a state expression). State 0 is the initial
// state and has no incoming edge; a SERE matches the words it accepts.
struct SereNfa {
  struct Edge {
    int from, to;
    node_ptr label;
  };
  int states = 1;
  std::vector<Edge> edges;
  std::vector<bool> final{false};
};

class SereNfaBuilder {
public:
  SereNfaBuilder(TesselEnv_ptr env, SymbTable_ptr st, node_ptr context)
      : env_(env), em_(TesselEnv_exprs(env)), st_(st), context_(context) {}

  SereNfa build(node_ptr sere) {
    const int t = node_get_type(sere);
    switch (t) {
    case PSL_SERE:
      // Braces around a SERE, or a propositional step.
      if (car(sere) != Nil && psl_node_is_sere(car(sere))) return build(car(sere));
      return letter(car(sere));
    case PSL_SERE_CONCAT:
      return concat(build(car(sere)), build(cdr(sere)));
    case PSL_SERE_FUSION:
      return fusion(build(car(sere)), build(cdr(sere)));
    case PSL_SERE_COMPOUND: {
      node_ptr op = car(sere);
      SereNfa a = build(car(op)), b = build(cdr(op));
      if (node_get_type(op) == OR) return alternative(a, b);
      if (node_get_type(op) == PSL_AMP_AMP) return product(a, b);
      // '&': the shorter match may end first.
      return alternative(product(a, concat(b, star(letter(ExprMgr_true(em_))))),
                         product(concat(a, star(letter(ExprMgr_true(em_)))), b));
    }
    case PSL_SERE_REPEATED:
      return repeated(sere);
    default:
      return letter(sere);
    }
  }

private:
  // One state satisfying the expression.
  SereNfa letter(node_ptr expr) {
    SereNfa a;
    a.states = 2;
    a.final = {false, true};
    a.edges.push_back({0, 1, Compile_FlattenSexpExpandDefine(st_, expr, context_)});
    return a;
  }
  static SereNfa empty() {
    SereNfa a;
    a.final = {true};
    return a;
  }
  // Appends the states of b but its initial one; their new numbers.
  static std::vector<int> append_states(SereNfa& r, const SereNfa& b) {
    std::vector<int> map(static_cast<std::size_t>(b.states), 0);
    for (int q = 1; q < b.states; ++q) {
      map[q] = r.states++;
      r.final.push_back(b.final[q]);
    }
    return map;
  }
  static SereNfa concat(SereNfa a, const SereNfa& b) {
    SereNfa r = a;
    for (std::size_t q = 0; q < r.final.size(); ++q)
      r.final[q] = a.final[q] && b.final[0];
    const std::vector<int> map = append_states(r, b);
    for (const SereNfa::Edge& e : b.edges) {
      if (e.from != 0) {
        r.edges.push_back({map[e.from], map[e.to], e.label});
        continue;
      }
      for (int f = 0; f < a.states; ++f)
        if (a.final[f]) r.edges.push_back({f, map[e.to], e.label});
    }
    return r;
  }
  // The last state of a's match is the first of b's.
  SereNfa fusion(const SereNfa& a, const SereNfa& b) {
    SereNfa r = a;
    r.final.assign(r.final.size(), false);
    const std::vector<int> map = append_states(r, b);
    for (const SereNfa::Edge& e : b.edges)
      if (e.from != 0) r.edges.push_back({map[e.from], map[e.to], e.label});
    for (const SereNfa::Edge& x : a.edges)
      if (a.final[x.to])
        for (const SereNfa::Edge& y : b.edges)
          if (y.from == 0)
            r.edges.push_back({x.from, map[y.to], ExprMgr_and(em_, x.label, y.label)});
    return r;
  }
  static SereNfa alternative(const SereNfa& a, const SereNfa& b) {
    SereNfa r;
    r.final = {a.final[0] || b.final[0]};
    for (const SereNfa* x : {&a, &b}) {
      const std::vector<int> map = append_states(r, *x);
      for (const SereNfa::Edge& e : x->edges)
        r.edges.push_back({map[e.from], map[e.to], e.label});
    }
    return r;
  }
  // Matches of both of the same length; only the pairs reached are kept.
  SereNfa product(const SereNfa& a, const SereNfa& b) {
    SereNfa r;
    std::unordered_map<long, int> number{{0, 0}};
    std::vector<std::pair<int, int>> todo{{0, 0}};
    r.final = {a.final[0] && b.final[0]};
    while (!todo.empty()) {
      const auto [p, q] = todo.back();
      todo.pop_back();
      const int from = number.at(static_cast<long>(p) * b.states + q);
      for (const SereNfa::Edge& x : a.edges) {
        if (x.from != p) continue;
        for (const SereNfa::Edge& y : b.edges) {
          if (y.from != q) continue;
          const long key = static_cast<long>(x.to) * b.states + y.to;
          auto it = number.find(key);
          if (it == number.end()) {
            it = number.emplace(key, r.states++).first;
            r.final.push_back(a.final[x.to] && b.final[y.to]);
            todo.push_back({x.to, y.to});
          }
          r.edges.push_back({from, it->second, ExprMgr_and(em_, x.label, y.label)});
        }
      }
    }
    return r;
  }
  static SereNfa star(const SereNfa& a) {
    SereNfa r;
    r.final = {true};
    const std::vector<int> map = append_states(r, a);
    for (const SereNfa::Edge& e : a.edges) {
      if (e.from != 0) {
        r.edges.push_back({map[e.from], map[e.to], e.label});
        continue;
      }
      r.edges.push_back({0, map[e.to], e.label});
      for (int f = 1; f < a.states; ++f)
        if (a.final[f]) r.edges.push_back({map[f], map[e.to], e.label});
    }
    return r;
  }
  static SereNfa times(const SereNfa& a, int n) {
    SereNfa r = empty();
    for (int i = 0; i < n; ++i)
      r = concat(r, a);
    return r;
  }
  // a[*low..high], high < 0 for no bound.
  static SereNfa counted(const SereNfa& a, int low, int high) {
    SereNfa r = times(a, low);
    if (high < 0) return concat(r, star(a));
    for (int i = low; i < high; ++i)
      r = concat(r, alternative(a, empty()));
    return r;
  }
  // The bounds of a count: a number, or a range whose high end may be inf.
  void bounds(node_ptr count, int* low, int* high) {
    if (count == Nil) return;
    if (node_get_type(count) == PSL_RANGE) {
      *low = psl_node_number_get_value(psl_node_range_get_low(count));
      node_ptr h = psl_node_range_get_high(count);
      *high = node_get_type(h) == PSL_INF ? -1 : psl_node_number_get_value(h);
    } else {
      *low = *high = psl_node_number_get_value(count);
    }
  }
  SereNfa repeated(node_ptr sere) {
    node_ptr op = car(sere);
    node_ptr operand = car(op);
    const int kind = node_get_type(op);
    SereNfa a = operand == Nil ? letter(ExprMgr_true(em_)) : build(operand);
    if (kind == PSL_REPEAT_STAR || kind == PSL_REPEAT_PLUS) {
      int low = kind == PSL_REPEAT_PLUS ? 1 : 0, high = -1;
      bounds(cdr(sere), &low, &high);
      return counted(a, low, high);
    }
    // b[->n]: n times {!b[*] ; b}; b[=n]: that, then !b[*].
    node_ptr b = operand != Nil && node_get_type(operand) == PSL_SERE ? car(operand) : operand;
    SereNfa not_b = letter(ExprMgr_not(em_, b));
    SereNfa one = concat(star(not_b), letter(b));
    int low = 1, high = 1;
    bounds(cdr(sere), &low, &high);
    SereNfa r = counted(one, low, high);
    return kind == PSL_REPEAT_GOTO ? r : concat(r, star(not_b));
  }

  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  SymbTable_ptr st_;
  node_ptr context_;
};

// The observer machine of a SERE, with e the end marker numbered i: the
// path from the next state on follows a match of the SERE, and e holds
// exactly where that match ends, as ({TRUE} ; sere) && ({!e}[*] ; {e})
// says. Boolean variables of the layer follow the automaton's states
// (which the states read so far can reach, among those from which an
// accepting state can still be reached), and "done" records that e has
// held; until then some state must be live, so no path leaves the SERE
// before a match has ended.
FlatHierarchy_ptr sere_observer_hierarchy(TesselEnv_ptr env, QrxEnc_ptr enc, SymbLayer_ptr layer,
                                          node_ptr sere, node_ptr context, node_ptr end, int i) {
  SymbTable_ptr st = enc->symb_table;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SereNfa a = SereNfaBuilder(env, st, context).build(sere);
  // Edges that no state can take are dropped (the caller resets the
  // assertions after building the observer), so that a state is live only
  // when states can lead from it to an accepting one.
  QrxEnc_reset_assertions(enc);
  std::unordered_map<node_ptr, bool> possible;
  std::vector<SereNfa::Edge> kept;
  for (const SereNfa::Edge& e : a.edges) {
    auto it = possible.find(e.label);
    if (it == possible.end()) {
      QrxEnc_push_backtrack_point(enc);
      QrxEnc_assert_expr(enc, ExprMgr_attime(em, e.label, 0, st));
      it = possible.emplace(e.label, QrxEnc_solve(enc) != 0).first;
      QrxEnc_pop_backtrack_point(enc);
    }
    if (it->second) kept.push_back(e);
  }
  a.edges = std::move(kept);
  // The states from which an accepting one can be reached.
  std::vector<bool> live = a.final;
  for (bool changed = true; changed;) {
    changed = false;
    for (const SereNfa::Edge& e : a.edges)
      if (live[e.to] && !live[e.from]) live[e.from] = changed = true;
  }
  auto declare = [&](const std::string& name) {
    node_ptr v = flat_name(env, name);
    // The model may have the name: the observer then takes a fresh one.
    if (SymbTable_is_symbol_declared(st, v) || !SymbLayer_can_declare_var(layer, v))
      v = SymbTable_get_fresh_symbol_name(st, (name + "_").c_str());
    SymbLayer_declare_state_var(layer, v, SymbTablePkg_boolean_type(env));
    return v;
  };
  const std::string prefix = "__sere_" + std::to_string(i) + "_";
  node_ptr done = declare(prefix + "done__");
  std::vector<node_ptr> at(static_cast<std::size_t>(a.states), Nil);
  for (int q = 0; q < a.states; ++q)
    if (live[q]) at[q] = declare(prefix + "at_" + std::to_string(q) + "__");
  auto next = [&](node_ptr v) { return ExprMgr_next(em, v, st); };
  node_ptr init = ExprMgr_and(em, ExprMgr_iff(em, done, end),
                              a.final[0] ? ExprMgr_true(em) : ExprMgr_not(em, end));
  node_ptr trans = ExprMgr_iff(em, next(done), ExprMgr_or(em, done, next(end)));
  node_ptr some_live = ExprMgr_false(em), ends = ExprMgr_false(em);
  for (int q = 0; q < a.states; ++q) {
    if (at[q] == Nil) continue;
    init = ExprMgr_and(em, init, q == 0 ? at[q] : ExprMgr_not(em, at[q]));
    some_live = ExprMgr_or(em, some_live, at[q]);
    if (a.final[q]) ends = ExprMgr_or(em, ends, next(at[q]));
    node_ptr reached = ExprMgr_false(em);
    for (const SereNfa::Edge& e : a.edges)
      if (e.to == q && at[e.from] != Nil)
        reached =
            ExprMgr_or(em, reached,
                       ExprMgr_and(em, at[e.from], qrx_simulate_shift_state_to_next(enc, e.label)));
    trans = ExprMgr_and(em, trans, ExprMgr_iff(em, next(at[q]), reached));
  }
  trans = ExprMgr_and(em, trans,
                      ExprMgr_implies(em, next(end), ExprMgr_and(em, ExprMgr_not(em, done), ends)));
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  FlatHierarchy_set_init(fh, init);
  FlatHierarchy_set_invar(fh, ExprMgr_or(em, done, some_live));
  FlatHierarchy_set_trans(fh, trans);
  return fh;
}

// The formula an observer checks: TRUE, or the property's formula from the
// next state on. A SERE is observed by its automaton (sere_observer_hierarchy).
node_ptr observer_formula(TesselEnv_ptr env, Prop_ptr prop) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr e = Prop_get_expr(prop);
  if (e != Nil && node_get_type(e) == CONTEXT) e = cdr(e);
  if (e == Nil || ExprMgr_is_true(em, e)) return ExprMgr_true(em);
  return Prop_get_type(prop) == Prop_Psl ? psl_new_node(nm, PSL_X, e, Nil)
                                         : NodeMgr_find_node(nm, OP_NEXT, e, Nil);
}

// Builds the observer of the property in a new layer committed to the
// encodings: its machine and layer replace the state's when `kind` is a
// simulation; the caller keeps them for trace generation.
void build_observer(QrxEnc_ptr enc, Prop_ptr prop, ObserverKind kind, SexpFsm_ptr* fsm_out,
                    SymbLayer_ptr* layer_out) {
  TesselEnv_ptr env = enc->environment;
  SymbTable_ptr st = enc->symb_table;
  SimState* state = state_of(env);
  if (kind != OBSERVER_GENERATION) {
    remove_observer_layer(enc, st, state->layer);
    state->layer = nullptr;
  }
  // The counters are per kind, so a name another kind's layer still holds
  // is skipped: each layer is removed by its own name.
  char name[48];
  do {
    std::snprintf(name, sizeof name, "%s%d", "QrxSimLayer_", ++state->counters[kind]);
  } while (SymbTable_get_layer(st, name) != nullptr);
  SymbLayer_ptr layer = SymbTable_create_layer(st, name, SYMB_LAYER_POS_DEFAULT);
  // Held by the state at once: an error while the tableau is built leaves
  // the layer for the next observer or the shut-down to remove.
  if (kind != OBSERVER_GENERATION) state->layer = layer;
  node_ptr sere_end = Nil;
  node_ptr given = Prop_get_expr(prop);
  node_ptr given_context = Nil;
  if (given != Nil && node_get_type(given) == CONTEXT) {
    given_context = car(given);
    given = cdr(given);
  }
  const bool sere = given != Nil && psl_node_is_sere(given);
  int sere_number = 0;
  if (sere) sere_end = declare_sere_end(env, st, layer, &sere_number);
  if (kind != OBSERVER_GENERATION) {
    if (state->observer != nullptr) SexpFsm_destroy(state->observer);
    state->observer = nullptr;
    state->sere_end = sere_end;
  }
  // The hierarchy and the observed property are released also when the
  // tableau's construction stops on an error (a next in the formula).
  std::unique_ptr<FlatHierarchy, void (*)(FlatHierarchy_ptr)> hierarchy{nullptr,
                                                                        FlatHierarchy_destroy};
  if (sere) {
    hierarchy.reset(
        sere_observer_hierarchy(env, enc, layer, given, given_context, sere_end, sere_number));
  } else {
    hierarchy.reset(FlatHierarchy_create(st));
    const std::unique_ptr<Prop, void (*)(Prop_ptr)> observed{
        Prop_create_partial(env, observer_formula(env, prop), Prop_get_type(prop)), Prop_destroy};
    node_ptr core = Prop_get_expr_core(observed.get());
    node_ptr context = Nil;
    if (core != Nil && node_get_type(core) == CONTEXT) {
      context = car(core);
      core = cdr(core);
    }
    Ltl_spec_to_hierarchy(env, core, context, ltl2smv, layer, hierarchy.get());
  }
  FlatHierarchy_ptr fh = hierarchy.get();
  if (FlatHierarchy_get_spec(fh) != Nil)
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "Error: CTL specification in tableau construction (check version of "
                            "ltl2smv)\n");
  Set_t vars = Set_MakeEmpty();
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
    vars = Set_AddMember(vars, SymbLayer_iter_get_symbol(layer, &iter));
  }
  SexpFsm_ptr fsm = SexpFsm_create(fh, vars);
  Set_ReleaseSet(vars);
  hierarchy.reset();
  BaseEnc_commit_layer(BASE_ENC(enc->bool_enc), name);
  BaseEnc_commit_layer(BASE_ENC(QrxEnc_get_bdd_enc(enc)), name);
  BaseEnc_commit_layer(BASE_ENC(enc), name);
  if (kind != OBSERVER_GENERATION) {
    state->observer = fsm;
    state->layer = layer;
  }
  *fsm_out = fsm;
  *layer_out = layer;
}

// The observer's sections when a property steers, TRUE otherwise.
QrxMachine observer_sections(QrxEnc_ptr enc, Prop_ptr prop, ObserverKind kind,
                             SymbLayer_ptr* layer_out = nullptr) {
  ExprMgr_ptr em = exprs_of(enc);
  SimState* state = state_of(enc->environment);
  SexpFsm_ptr fsm = nullptr;
  SymbLayer_ptr layer = nullptr;
  if (prop != nullptr) {
    build_observer(enc, prop, kind, &fsm, &layer);
  } else if (kind != OBSERVER_GENERATION) {
    fsm = state->observer; // an extending simulation keeps the observer
  }
  if (layer_out != nullptr) *layer_out = layer;
  const QrxMachine m = QrxMachine_of(fsm, em);
  if (kind == OBSERVER_GENERATION && fsm != nullptr) SexpFsm_destroy(fsm);
  return m;
}
} // namespace

// ---- state -------------------------------------------------------------------

void qrx_simulate_init(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, SIM_KEY)) TesselEnv_set_value(env, SIM_KEY, new SimState());
}

void qrx_simulate_quit(TesselEnv_ptr env) {
  SimState* state = static_cast<SimState*>(TesselEnv_remove_value(env, SIM_KEY));
  if (state == nullptr) return;
  if (state->observer != nullptr) SexpFsm_destroy(state->observer);
  remove_observer_layer(Qrx_get_qrx_encoding(env), TesselEnv_symb_table(env), state->layer);
  delete state;
}

void qrx_simulate_set_curr_sim_trace(TesselEnv_ptr env, Trace_ptr trace) {
  qrx_simulate_init(env);
  state_of(env)->trace = trace;
}

Trace_ptr qrx_simulate_get_curr_sim_trace(TesselEnv_ptr env) {
  SimState* s = state_of(env);
  return s == nullptr ? nullptr : s->trace;
}

// ---- moving to the next state ------------------------------------------------

namespace {

enum class Shift { Leaf, Rebuild };

// How a node moves to the next state on its own: a state variable becomes
// next of it, constants and other symbols stay, operators are rebuilt.
Shift shift_node(QrxEnc_ptr enc, node_ptr e, node_ptr* result) {
  TesselEnv_ptr env = enc->environment;
  *result = e;
  if (e == Nil || node_is_leaf(e)) return Shift::Leaf;
  switch (node_get_type(e)) {
  case ATTIME:
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: invalid ATTIME node",
                            "caldra/core/quorix/simulate/QrxSimulate", __LINE__,
                            "qrx_simulate_shift_state_to_next");
  case NEXT:
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: invalid NEXT node",
                            "caldra/core/quorix/simulate/QrxSimulate", __LINE__,
                            "qrx_simulate_shift_state_to_next");
  case ATOM:
  case DOT:
  case BIT:
    if (SymbTable_is_symbol_state_var(enc->symb_table, e))
      *result = ExprMgr_next(exprs_of(enc), e, enc->symb_table);
    return Shift::Leaf;
  case ARRAY:
  case WORDARRAY:
  case UWCONST:
  case SWCONST:
    return Shift::Leaf;
  default:
    return Shift::Rebuild;
  }
}

} // namespace

node_ptr qrx_simulate_shift_state_to_next(QrxEnc_ptr enc, node_ptr e) {
  // Iterative, children before their parent: user expressions may be deep.
  ExprMgr_ptr em = exprs_of(enc);
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (done.count(n) != 0) continue;
    node_ptr r = Nil;
    if (shift_node(enc, n, &r) == Shift::Leaf) {
      done[n] = r;
    } else if (!expanded) {
      todo.push_back({n, true});
      todo.push_back({car(n), false});
      todo.push_back({cdr(n), false});
    } else {
      done[n] =
          ExprMgr_resolve(em, enc->symb_table, node_get_type(n), done.at(car(n)), done.at(cdr(n)));
    }
  }
  return done.at(e);
}

// ---- picking a state -----------------------------------------------------------

int qrx_pick_state_from_constr(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, int mode,
                               bool show_all) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  qrx_simulate_set_curr_sim_trace(env, nullptr);
  QrxEnc_reset_assertions(enc);
  const QrxMachine m = QrxMachine_of(fsm, em);
  QrxEnc_assert_expr(
      enc, ExprMgr_attime(em, ExprMgr_and(em, m.init, ExprMgr_and(em, m.invar, constraint)), 0,
                          enc->symb_table));
  if (QrxEnc_solve(enc) == 0) return -1;
  int index = -1;
  if (mode == QRX_SIMULATE_MODE_INTERACTIVE) {
    Trace_ptr trace = qrx_simulate_interactive_step(fsm, enc, false, show_all);
    if (trace != nullptr) index = TraceMgr_register_trace(TesselEnv_traces(env), trace);
  } else {
    index =
        Qrx_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_SIMULATION, "QRX Simulation", 0);
  }
  return index < 0 ? -1 : make_current(env, index);
}

int Quorix_simulate_pick_state(TesselEnv_ptr env, TraceMgr_ptr tm, const char* label,
                               const char* constraint, int mode, bool show_all, bool verbose) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (label != nullptr) {
    int number = -1;
    if (Simulate_get_new_trace_no_from_label(env, tm, label, &number) == Nil || number == -1)
      return 1;
    // The number given back is the new trace's index in the manager.
    qrx_simulate_set_curr_sim_trace(env, TraceMgr_get_trace_at_index(tm, number));
  } else {
    QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
    node_ptr c = compile_constraint(env, enc->symb_table, constraint, true);
    if (c == Nil) return 1;
    if (qrx_pick_state_from_constr(TesselEnv_sexp_fsm(env), enc, c, mode, show_all) == -1) {
      StreamMgr_print_error(streams, ExprMgr_is_true(TesselEnv_exprs(env), c)
                                         ? "No trace: initial state is inconsistent\n"
                                         : "No trace: constraint and initial state are "
                                           "inconsistent\n");
      return 1;
    }
  }
  if (verbose && TraceMgr_execute_plugin(tm, nullptr, -1, -1) == -1) return 1;
  return 0;
}

// ---- choosing among states -------------------------------------------------------

Trace_ptr qrx_simulate_interactive_step(SexpFsm_ptr fsm, QrxEnc_ptr enc, bool next, bool show_all) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  StreamMgr_ptr streams = streams_of(enc);
  const int time = next ? 1 : 0;
  const int most = opt_shown_states_level(TesselEnv_options(env));
  std::vector<Trace_ptr> candidates;
  candidates.push_back(model_trace(fsm, enc, TRACE_TYPE_SIMULATION, "QRX Simulation", time));
  QrxEnc_push_backtrack_point(enc);
  while (static_cast<int>(candidates.size()) < most) {
    Trace_ptr last = candidates.back();
    TraceIter step = next ? Trace_last_iter(last) : Trace_first_iter(last);
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_not(em, step_state(last, step, false)), time,
                                           enc->symb_table));
    if (QrxEnc_solve(enc) == 0) break;
    candidates.push_back(model_trace(fsm, enc, TRACE_TYPE_SIMULATION, "QRX Simulation", time));
  }
  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  hash_ptr last_written = new_assoc();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Trace_ptr c = candidates[i];
    TraceIter step = next ? Trace_last_iter(c) : Trace_first_iter(c);
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", static_cast<int>(i));
    print_assignments(enc, c, step, TRACE_ITER_SF_VARS, show_all, last_written);
    StreamMgr_print_output(streams, "\n");
    if (next && NodeList_get_length(Trace_get_i_vars(c)) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      print_assignments(enc, c, step, TRACE_ITER_I_VARS, show_all, last_written);
    }
  }
  free_assoc(last_written);
  const int choice = read_choice(streams, static_cast<int>(candidates.size()) - 1);
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (static_cast<int>(i) != choice) Trace_destroy(candidates[i]);
  QrxEnc_pop_backtrack_point(enc);
  return candidates[static_cast<std::size_t>(choice)];
}

// ---- step and look-ahead simulation ---------------------------------------------------

namespace {

// The observer's values at time 1 in the solver's model.
node_ptr observer_values(QrxEnc_ptr enc, SexpFsm_ptr observer) {
  Trace_ptr t = model_trace(observer, enc, TRACE_TYPE_UNSPECIFIED, nullptr, 1);
  node_ptr result = step_state(t, Trace_last_iter(t), false);
  Trace_destroy(t);
  return result;
}

// How many transitions (at most k) can follow the state asserted at time 0:
// the transition is unrolled from time 0 on while the query stays
// satisfiable. Leaves the unrolling asserted; the caller resets.
int feasible_depth(QrxEnc_ptr enc, node_ptr transition, int k) {
  ExprMgr_ptr em = exprs_of(enc);
  int done = 0;
  while (done < k) {
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, transition, done, enc->symb_table));
    if (QrxEnc_solve(enc) == 0) break;
    ++done;
  }
  return done;
}

// Asserts the state at time 0 and `horizon` transitions after it.
void assert_horizon(QrxEnc_ptr enc, node_ptr start, node_ptr transition, int horizon) {
  ExprMgr_ptr em = exprs_of(enc);
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, ExprMgr_attime(em, start, 0, enc->symb_table));
  for (int t = 0; t < horizon; ++t)
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, transition, t, enc->symb_table));
}

} // namespace

void qrx_simulate(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, bool simple, Prop_ptr prop,
                  int steps, int mode, bool show_all) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  SymbTable_ptr st = enc->symb_table;
  StreamMgr_ptr streams = streams_of(enc);
  // The observer steers every step: its transition is asserted with the
  // model's, and its state is carried from one step to the next. An
  // extending simulation starts the kept observer afresh.
  const QrxMachine obs = observer_sections(enc, prop, OBSERVER_STEP);
  node_ptr init = prop != nullptr ? obs.init : ExprMgr_true(em);
  SexpFsm_ptr observer = state_of(env)->observer;
  const bool observed =
      observer != nullptr && NodeList_get_length(SexpFsm_get_symbols_list(observer)) > 0;
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  node_ptr start = ExprMgr_and(em, init, step_state(current, Trace_last_iter(current), false));
  const QrxMachine m = QrxMachine_of(fsm, em);
  node_ptr transition = ExprMgr_and(
      em, transition_constraint(enc, constraint, simple),
      ExprMgr_and(em, QrxMachine_transition(m, em, st), QrxMachine_transition(obs, em, st)));
  // Every step is taken on a path of all the steps that can still follow,
  // so no step walks into a dead end that another successor avoids: a
  // deadlock is reported only at the step no path of the start reaches.
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, ExprMgr_attime(em, start, 0, st));
  const int depth = feasible_depth(enc, transition, steps);
  for (int i = 1; i <= steps; ++i) {
    const int horizon = depth - i + 1;
    if (horizon > 0) assert_horizon(enc, start, transition, horizon);
    if (horizon <= 0 || QrxEnc_solve(enc) == 0) {
      QrxEnc_reset_assertions(enc);
      StreamMgr_print_error(streams, "Simulation is UNSAT (deadlock found at step %d)\n", i);
      return;
    }
    Trace_ptr step;
    if (mode == QRX_SIMULATE_MODE_INTERACTIVE) {
      step = qrx_simulate_interactive_step(fsm, enc, true, show_all);
    } else {
      if (verbose_above_0(env))
        Logger_log(TesselEnv_logger(env), "-- Simulated step %d of %d\n", i, steps);
      step = model_trace(fsm, enc, TRACE_TYPE_UNSPECIFIED, nullptr, 1);
    }
    node_ptr next = step_state(step, Trace_last_iter(step), false);
    // The observer's state at the chosen successor, on a path of the rest.
    node_ptr next_observer = ExprMgr_true(em);
    if (observed) {
      QrxEnc_assert_expr(enc, ExprMgr_attime(em, next, 1, st));
      if (QrxEnc_solve(enc) != 0) next_observer = observer_values(enc, observer);
    }
    append_to_current(env, step);
    start = ExprMgr_and(em, next, next_observer);
  }
  QrxEnc_reset_assertions(enc);
  StreamMgr_print_error(streams, "Simulation is SAT (can be extended)\n");
}

int qrx_simulate_unroll(QrxEnc_ptr enc, node_ptr guarded, int k, bool loud) {
  ExprMgr_ptr em = exprs_of(enc);
  int done = 0;
  for (int n = 1; n <= k; ++n) {
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, guarded, n - 1, enc->symb_table));
    if (QrxEnc_solve(enc) == 0) break;
    QrxEnc_push_backtrack_point(enc);
    if (loud) StreamMgr_print_output(streams_of(enc), "-- Simulated step %d of %d\n", n, k);
    done = n;
  }
  return done;
}

namespace {

// The invariants of the model and the observer.
node_ptr joint_invar(ExprMgr_ptr em, const QrxMachine& model, const QrxMachine& observer) {
  return ExprMgr_and(em, model.invar, observer.invar);
}

// (TRANS of both and next of their invariants) guarded by the constraint.
node_ptr guarded_transition(QrxEnc_ptr enc, const QrxMachine& model, const QrxMachine& observer,
                            node_ptr constraint, bool simple) {
  ExprMgr_ptr em = exprs_of(enc);
  node_ptr t = ExprMgr_and(em, ExprMgr_and(em, model.trans, observer.trans),
                           QrxBmc_shift_curr_to_next(em, joint_invar(em, model, observer)));
  return ExprMgr_and(em, transition_constraint(enc, constraint, simple), t);
}

void report_end(QrxEnc_ptr enc, int done, int k) {
  if (done == k)
    StreamMgr_print_error(streams_of(enc), "Simulation is SAT (can be extended)\n");
  else
    StreamMgr_print_error(streams_of(enc), "Simulation is UNSAT (deadlock found at step %d)\n",
                          done);
}

} // namespace

void qrx_simulate_look_ahead(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, bool simple,
                             Prop_ptr prop, int steps) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  const QrxMachine obs = observer_sections(enc, prop, OBSERVER_LOOK_AHEAD);
  node_ptr init = prop != nullptr ? obs.init : ExprMgr_true(em);
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  node_ptr s = step_state(current, Trace_last_iter(current), false);
  const QrxMachine m = QrxMachine_of(fsm, em);
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(
      enc, ExprMgr_attime(em, ExprMgr_and(em, ExprMgr_and(em, init, s), joint_invar(em, m, obs)), 0,
                          enc->symb_table));
  const int done = qrx_simulate_unroll(enc, guarded_transition(enc, m, obs, constraint, simple),
                                       steps, verbose_above_0(env));
  if (done > 0) {
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_solve(enc);
    Trace_ptr t = model_trace(fsm, enc, TRACE_TYPE_UNSPECIFIED, nullptr, done);
    QrxEnc_reset_assertions(enc);
    append_to_current(env, t);
  }
  report_end(enc, done, steps);
}

int Quorix_simulate(TesselEnv_ptr env, TraceMgr_ptr tm, const char* formula, const char* constraint,
                    int mode, int steps, bool extend, bool look_ahead, bool simple, bool show_all,
                    bool verbose) {
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  node_ptr c = simulation_constraint(env, enc, constraint, simple);
  if (c == Nil) return 1;
  Prop_ptr made = nullptr;
  if (!formula_property(env, enc->symb_table, formula, extend, &made)) return 1;
  // Released also when the simulation stops on an error.
  const std::unique_ptr<Prop, void (*)(Prop_ptr)> prop{made, Prop_destroy};
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  if (look_ahead)
    qrx_simulate_look_ahead(fsm, enc, c, simple, prop.get(), steps);
  else
    qrx_simulate(fsm, enc, c, simple, prop.get(), steps, mode, show_all);
  if (verbose) TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return 0;
}

// ---- feasible constraints ------------------------------------------------------------

NodeList_ptr qrx_simulate_check_feasible_constraints(SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                                     NodeList_ptr constraints, node_ptr start) {
  ExprMgr_ptr em = exprs_of(enc);
  SymbTable_ptr st = enc->symb_table;
  const QrxMachine m = QrxMachine_of(fsm, em);
  if (start == Nil) start = m.init;
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(
      enc, ExprMgr_attime(em, ExprMgr_and(em, start, QrxMachine_transition(m, em, st)), 0, st));
  NodeList_ptr result = NodeList_create();
  for (ListIter_ptr i = NodeList_get_first_iter(constraints); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, NodeList_get_elem_at(constraints, i), 0, st));
    NodeList_append(result, QrxEnc_solve(enc) != 0 ? ExprMgr_true(em) : ExprMgr_false(em));
    QrxEnc_pop_backtrack_point(enc);
  }
  return result;
}

int Quorix_simulate_check_feasable_constraints(TesselEnv_ptr env, NodeList_ptr constraints,
                                               FILE* out, bool table) {
  QrxEnc_ptr global = Qrx_get_qrx_encoding(env);
  QrxEnc_ptr enc = qrx_bmc_new_encoder(QrxEnc_get_bdd_enc(global));
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  node_ptr start = current == nullptr ? Nil : step_state(current, Trace_last_iter(current), true);
  NodeList_ptr results =
      qrx_simulate_check_feasible_constraints(TesselEnv_sexp_fsm(env), enc, constraints, start);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  fprintf(out, "\n");
  if (table) fprintf(out, "#num\ttruth\tconstraint\n");
  ListIter_ptr c = NodeList_get_first_iter(constraints);
  int index = 0;
  for (ListIter_ptr r = NodeList_get_first_iter(results); !ListIter_is_end(r);
       r = ListIter_get_next(r), c = ListIter_get_next(c), ++index) {
    const int truth = ExprMgr_is_true(TesselEnv_exprs(env), NodeList_get_elem_at(results, r));
    if (table) {
      fprintf(out, "%d\t%d\t", index, truth);
      print_node(printer, out, NodeList_get_elem_at(constraints, c));
      fprintf(out, "\n");
    } else {
      fprintf(out, "%d", truth);
    }
  }
  fprintf(out, "\n");
  NodeList_destroy(results);
  QrxEnc_destroy(enc);
  return 0;
}

// ---- trace generation ------------------------------------------------------------------

int Quorix_generate_traces(TesselEnv_ptr env, TraceMgr_ptr tm, const char* formula,
                           const char* constraint, int traces, int steps, bool extend, bool simple,
                           bool verbose) {
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  node_ptr c = simulation_constraint(env, enc, constraint, simple);
  if (c == Nil) return 1;
  Prop_ptr prop = nullptr;
  if (!formula_property(env, enc->symb_table, formula, extend, &prop)) return 1;
  SymbLayer_ptr layer = nullptr;
  const QrxMachine obs = observer_sections(enc, prop, OBSERVER_GENERATION, &layer);
  if (prop != nullptr) Prop_destroy(prop);
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const QrxMachine m = QrxMachine_of(fsm, em);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const bool loud = verbose_above_0(env);
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, ExprMgr_attime(em,
                                         ExprMgr_and(em, ExprMgr_and(em, obs.init, m.init),
                                                     joint_invar(em, m, obs)),
                                         0, enc->symb_table));
  const int done =
      qrx_simulate_unroll(enc, guarded_transition(enc, m, obs, c, simple), steps, loud);
  if (done > 0) {
    QrxEnc_pop_backtrack_point(enc);
    for (int i = 1; i <= traces; ++i) {
      if (QrxEnc_solve(enc) == 0) {
        if (loud)
          StreamMgr_print_output(streams, "-- Only found %d (of %d) traces!\n", i - 1, traces);
        break;
      }
      if (loud) StreamMgr_print_output(streams, "-- Generating trace %d (of %d)\n", i, traces);
      Trace_ptr t = Trace_create(enc->symb_table, nullptr, TRACE_TYPE_UNSPECIFIED,
                                 SexpFsm_get_symbols_list(fsm), false);
      t = Qrx_fill_trace_from_qrx_model_extended(enc, done, t, true);
      if (t == nullptr) break;
      TraceMgr_register_trace(tm, t);
      TraceMgr_set_current_trace_number(tm, Trace_get_id(t));
    }
    QrxEnc_reset_assertions(enc);
  }
  report_end(enc, done, steps);
  remove_observer_layer(enc, enc->symb_table, layer);
  if (verbose) TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return 0;
}
