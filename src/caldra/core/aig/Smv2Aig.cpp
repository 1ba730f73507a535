// The Boolean-machine-to-AIGER converter. Literals: 0 FALSE, 1 TRUE, then 2
// per variable and gate as they are met. Every walk over expressions runs on
// an explicit stack with a memo, as machines of circuits are deep DAGs.
#include "caldra/core/aig/Smv2Aig.h"

#include "caldra/core/aig/Aig2Smv.h"
#include "caldra/core/aig/Smv2AigInt.h"
#include "caldra/core/aig/aig.h"
#include "caldra/core/aig/aigGates.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/Prefetch.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include <cstdlib>
#include <functional>
#include <unordered_set>

// ---- helpers shared with the functional-assignment recognition -------------

std::string smv2aig_name(TesselEnv_ptr env, node_ptr n) {
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

namespace {

bool is_leaf_var_kind(int kind) {
  return kind == DOT || kind == BIT || kind == ARRAY || kind == ATOM;
}

} // namespace

bool smv2aig_is_walked_operator(int kind) {
  switch (kind) {
  case NOT:
  case CASE:
  case IFTHENELSE:
  case COLON:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
    return true;
  default:
    return false;
  }
}

namespace {

// The operators rebuilt by smv2aig_rewrite (both operands walked).
bool is_rebuilt_kind(int kind) {
  switch (kind) {
  case NOT:
  case AND:
  case OR:
  case IMPLIES:
  case IFF:
  case XOR:
  case XNOR:
  case CASE:
  case IFTHENELSE:
  case COLON:
  case EQUAL:
  case NOTEQUAL:
    return true;
  default:
    return false;
  }
}

} // namespace

node_ptr smv2aig_rewrite(NodeMgr_ptr nm, node_ptr root, const Smv2AigLeafMap& leaf,
                         Smv2AigMemo& memo, const PtrMap<PtrMapMember>* kept) {
  struct Frame {
    node_ptr e;
    bool next;
    bool ready;
  };
  // A result the walk needs has been stored before: its absence is a fault.
  auto at = [&](node_ptr e, bool next) {
    node_ptr* r = memo.of(next).find(e);
    if (r == nullptr) error_unreachable_code();
    return *r;
  };
  // A frame is pushed for an expression without a result; a result may
  // have come since (the expression is shared), so a fresh frame looks
  // again, a ready one never needs to.
  std::vector<Frame> stack{{root, false, false}};
  auto push = [&](node_ptr c, bool next) {
    if (c != Nil && memo.of(next).find(c) == nullptr) stack.push_back({c, next, false});
  };
  while (!stack.empty()) {
    const Frame f = stack.back();
    PtrMap<node_ptr>& done = memo.of(f.next);
    if (f.e == Nil || (!f.ready && done.find(f.e) != nullptr)) {
      stack.pop_back();
      continue;
    }
    if (kept != nullptr && !f.ready && !f.next && kept->find(f.e) != nullptr) {
      // What the walk would give: the expression's own shared node.
      done.insert_or_assign(f.e, NodeMgr_find_atom(nm, f.e));
      stack.pop_back();
      continue;
    }
    const int kind = node_get_type(f.e);
    if (is_leaf_var_kind(kind)) {
      done.insert_or_assign(f.e, leaf(f.e, f.next));
      stack.pop_back();
      continue;
    }
    if (kind == NEXT) {
      if (!f.ready) {
        stack.back().ready = true;
        push(car(f.e), true);
      } else {
        done.insert_or_assign(f.e, at(car(f.e), true));
        stack.pop_back();
      }
      continue;
    }
    if (!is_rebuilt_kind(kind)) { // constants and whatever is not walked
      done.insert_or_assign(f.e, f.e);
      stack.pop_back();
      continue;
    }
    if (!f.ready) {
      stack.back().ready = true;
      push(car(f.e), f.next);
      push(cdr(f.e), f.next);
      continue;
    }
    auto get = [&](node_ptr c) { return c == Nil ? Nil : at(c, f.next); };
    node_ptr l = get(car(f.e));
    node_ptr r = get(cdr(f.e));
    // Unchanged operands: the expression's own shared node, which a shared
    // expression is without a lookup.
    done.insert_or_assign(f.e, l == car(f.e) && r == cdr(f.e) ? NodeMgr_find_atom(nm, f.e)
                                                              : NodeMgr_find_node(nm, kind, l, r));
    stack.pop_back();
  }
  return at(root, false);
}

bool smv2aig_collect_vars(SymbTable_ptr st, node_ptr root, Smv2AigCollect which,
                          std::vector<node_ptr>& out, const std::unordered_set<node_ptr>* skip,
                          const PtrMap<PtrMapMember>* covered) {
  // insert_or_assign is true for a key met for the first time.
  PtrMap<PtrMapMember> seen_cur, seen_next, added;
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [e, under_next] = stack.back();
    stack.pop_back();
    if (e == Nil) continue;
    auto& seen = under_next ? seen_next : seen_cur;
    if (!seen.insert_or_assign(e, {})) continue;
    if (covered != nullptr && !under_next && covered->find(e) != nullptr) continue;
    const int kind = node_get_type(e);
    switch (kind) {
    case TRUEEXP:
    case FALSEEXP:
    case FAILURE:
      continue;
    case ATOM:
    case DOT:
    case BIT: {
      if (skip != nullptr && skip->count(e) != 0) continue;
      if (!SymbTable_is_symbol_var(st, e)) return false;
      const bool wanted = which == Smv2AigCollect::all ||
                          (which == Smv2AigCollect::next_only && under_next) ||
                          (which == Smv2AigCollect::current_only && !under_next);
      if (wanted && added.insert_or_assign(e, {})) out.push_back(e);
      continue;
    }
    case NEXT:
      stack.emplace_back(car(e), true);
      continue;
    case ATTIME:
      stack.emplace_back(car(e), under_next);
      continue;
    default:
      if (!smv2aig_is_walked_operator(kind)) return false;
      stack.emplace_back(car(e), under_next);
      stack.emplace_back(cdr(e), under_next);
      continue;
    }
  }
  return true;
}

// ---- the converter ---------------------------------------------------------

class Smv2Aig : public EnvObject {
public:
  explicit Smv2Aig(TesselEnv_ptr env) : EnvObject(env) {}

  BoolSexpFsm_ptr fsm = nullptr;
  BddEnc_ptr enc = nullptr;
  SymbTable_ptr st = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  aiger* aig = nullptr;
  PtrMap<unsigned> lits; // expressions, next(v) for latches
  std::unordered_map<unsigned, node_ptr> lit2var;
  std::unordered_map<unsigned, node_ptr> index2var;
  std::unordered_map<node_ptr, node_ptr> next_fun;
  std::unordered_map<node_ptr, node_ptr> next_input;
  std::unordered_set<node_ptr> inputs;
  std::unordered_set<node_ptr> in_progress; // latches whose function is being converted
  std::vector<node_ptr> pending;            // latches whose function is still to convert
  std::unordered_set<node_ptr> prop_vars;
  node_ptr initialized = Nil;
  node_ptr model_valid = Nil;
  SymbLayer_ptr layer = nullptr;
  std::vector<node_ptr> props;
  bool invariant = true;
  bool property_set = false;
  bool built = false;
  bool from_aiger = false;
  unsigned next_lit = 2;

  NodeMgr_ptr nm() const { return TesselEnv_nodes(environment); }
  ExprMgr_ptr em() const { return TesselEnv_exprs(environment); }
  node_ptr flat_symbol(const std::string& name) const {
    return NodeMgr_find_node(nm(), DOT, Nil, sym_intern(environment, name.c_str()));
  }
  unsigned fresh() {
    const unsigned l = next_lit;
    next_lit += 2;
    return l;
  }
  unsigned gate(unsigned a, unsigned b) {
    const unsigned g = fresh();
    aiger_add_and(aig, g, a, b);
    return g;
  }
  node_ptr next_of(node_ptr e) const { return NodeMgr_find_node(nm(), NEXT, e, Nil); }
  bool has_lit(node_ptr e) const { return lits.find(e) != nullptr; }
  // The literal of an expression converted before: its absence is a fault.
  unsigned lit_at(node_ptr e) const {
    const unsigned* l = lits.find(e);
    if (l == nullptr) error_unreachable_code();
    return *l;
  }

  // The circuit of a model read from AIGER (see Aig2Smv_booleanized_circuit),
  // and per AIGER variable of it the literal given to its booleanisation
  // (~0u: none yet): walk converts the cone of a root there over the gates.
  const Aig2SmvCircuit* circuit = nullptr;
  std::vector<unsigned> circuit_lits;

  unsigned convert(node_ptr root);
  void walk(node_ptr root);
  void own_literal(node_ptr v);
  unsigned walk_circuit(unsigned root);
  void add_latch(node_ptr v);
  bool try_fast_path(node_ptr f, bool ltl);
  void set_property(Prop_ptr prop);
  void build();
  void build_fast();
  void build_encoded();
  std::vector<node_ptr> collect_layer_vars();
};

void Smv2Aig::add_latch(node_ptr v) {
  if (has_lit(next_of(v))) return;
  const unsigned l = lit_at(v);
  const unsigned nl = lit_at(next_fun.at(v));
  aiger_add_latch(aig, l, nl, smv2aig_name(environment, v).c_str());
  if (SymbTable_is_symbol_frozen_var(st, v)) aiger_add_reset(aig, l, l);
  lits.insert_or_assign(next_of(v), nl);
  in_progress.erase(v);
}

// The expression, then the latches of the variables it reached, each after
// its next-state function.
unsigned Smv2Aig::convert(node_ptr root) {
  walk(root);
  while (!pending.empty()) {
    node_ptr v = pending.back();
    pending.pop_back();
    if (has_lit(next_of(v))) continue;
    walk(next_fun.at(v));
    add_latch(v);
  }
  return lit_at(root);
}

// Post-order with the next flag carried by each frame; a result is stored
// under the expression, or under next(expression) with the flag.
void Smv2Aig::walk(node_ptr root) {
  struct Frame {
    node_ptr e;
    bool next;
    bool ready;
  };
  ErrorMgr_ptr errors = TesselEnv_errors(environment);
  std::vector<Frame> stack{{root, false, false}};
  auto key = [&](node_ptr e, bool next) { return next ? next_of(e) : e; };
  auto lit_of = [&](node_ptr e, bool next) { return lit_at(key(e, next)); };
  while (!stack.empty()) {
    const Frame f = stack.back();
    node_ptr k = key(f.e, f.next);
    // A variable's own literal exists before its latch is added: a ready
    // frame always finishes.
    if (!f.ready && has_lit(k)) {
      stack.pop_back();
      continue;
    }
    const int kind = node_get_type(f.e);
    switch (kind) {
    case FALSEEXP:
      lits.insert_or_assign(k, 0);
      stack.pop_back();
      continue;
    case TRUEEXP:
      lits.insert_or_assign(k, 1);
      stack.pop_back();
      continue;
    case FAILURE:
      ErrorMgr_report_failure_node(errors, f.e);
    case ATOM:
    case DOT:
    case BIT:
    case ARRAY: {
      node_ptr v = f.e;
      if (!f.next) {
        // The current value: the literal now, the latch after the root.
        own_literal(v);
        stack.pop_back();
        continue;
      }
      if (!f.ready) {
        // The next value: the latch's function first. An input has none,
        // and a latch met again under next() while its function is being
        // converted is a cycle.
        own_literal(v);
        if (inputs.count(v) != 0 || in_progress.count(v) != 0) error_unreachable_code();
        in_progress.insert(v);
        stack.back().ready = true;
        stack.push_back({next_fun.at(v), false, false});
        continue;
      }
      add_latch(v);
      stack.pop_back();
      continue;
    }
    case NEXT:
      if (f.next) error_unreachable_code();
      if (!f.ready) {
        stack.back().ready = true;
        stack.push_back({car(f.e), true, false});
      } else {
        lits.insert_or_assign(k, lit_of(car(f.e), true));
        stack.pop_back();
      }
      continue;
    case NOT:
    case AND:
      if (circuit != nullptr && !f.next && !f.ready) {
        if (const unsigned* l = circuit->roots.find(f.e)) {
          lits.insert_or_assign(k, walk_circuit(*l));
          stack.pop_back();
          continue;
        }
      }
      break;
    case OR:
    case IMPLIES:
    case IFF:
    case XNOR:
    case XOR:
    case CASE:
    case IFTHENELSE:
      break;
    default:
      error_unreachable_code();
    }
    const bool is_case = kind == CASE || kind == IFTHENELSE;
    if (is_case && (car(f.e) == Nil || node_get_type(car(f.e)) != COLON)) error_unreachable_code();
    node_ptr a = is_case ? car(car(f.e)) : car(f.e);
    node_ptr b = is_case ? cdr(car(f.e)) : cdr(f.e);
    node_ptr r = is_case ? cdr(f.e) : Nil;
    if (r != Nil && node_get_type(r) == FAILURE) r = ExprMgr_false(em());
    if (!f.ready) {
      stack.back().ready = true;
      // The operands' literal slots and nodes are loaded together before
      // either is read, so that their memory waits overlap.
      node_ptr keys[3] = {Nil, Nil, Nil};
      node_ptr operands[3] = {r, b, a};
      for (int i = 0; i < 3; ++i)
        if (operands[i] != Nil) {
          keys[i] = key(operands[i], f.next);
          lits.prefetch(keys[i]);
          Prefetch_line(operands[i]);
        }
      for (int i = 0; i < 3; ++i)
        if (operands[i] != Nil && !has_lit(keys[i])) stack.push_back({operands[i], f.next, false});
      continue;
    }
    // A variable met here again while its latch is open is in a frame
    // below: its literal exists already.
    stack.pop_back();
    const unsigned la = lit_of(a, f.next);
    const unsigned lb = kind == NOT ? 0 : lit_of(b, f.next);
    const unsigned lr = r == Nil ? 0 : lit_of(r, f.next);
    lits.insert_or_assign(
        k, aig_operator_lit(kind, la, lb, lr, [&](unsigned x, unsigned y) { return gate(x, y); }));
  }
}

// A variable's literal, made when it has none: an input's at once, a latch's
// with the latch itself left for convert.
void Smv2Aig::own_literal(node_ptr v) {
  if (has_lit(v)) return;
  const unsigned l = fresh();
  lits.insert_or_assign(v, l);
  lit2var[l] = v;
  if (inputs.count(v) != 0) {
    aiger_add_input(aig, l, smv2aig_name(environment, v).c_str());
  } else {
    if (next_fun.count(v) == 0) error_unreachable_code();
    pending.push_back(v);
  }
}

// The literal of the circuit's resolved root, converted as walk converts its
// booleanisation: post-order, the first operand first, an input or latch
// given its literal when its frame is reached, a gate's result stored under
// its conjunction, and a conjunction that has a literal already (from this
// walk or another) not converted again. A gate whose booleanisation is one
// of its operands' is that operand, and negations need no entry: a later
// walk derives theirs without a gate. The gates' operands are read from the
// circuit instead of the nodes.
unsigned Smv2Aig::walk_circuit(unsigned root) {
  using Signal = Aig2SmvCircuit::Signal;
  const std::vector<Signal>& signals = circuit->signals;
  if (circuit_lits.empty()) circuit_lits.assign(signals.size(), ~0u);
  // The written literal of a resolved one converted.
  auto value = [&](unsigned lit) { return lit < 2 ? lit : circuit_lits[lit / 2] ^ (lit & 1u); };
  struct Frame {
    unsigned v;
    bool ready;
  };
  std::vector<Frame> stack;
  if (root >= 2 && circuit_lits[root / 2] == ~0u) stack.push_back({root / 2, false});
  while (!stack.empty()) {
    const Frame f = stack.back();
    const Signal& s = signals[f.v];
    if (!f.ready) {
      // Converted since it was pushed, or by another walk.
      if (circuit_lits[f.v] != ~0u) {
        stack.pop_back();
        continue;
      }
      if (s.booleanized == Nil) error_unreachable_code();
      if (const unsigned* l = lits.find(s.booleanized)) {
        circuit_lits[f.v] = *l;
        stack.pop_back();
        continue;
      }
      if (s.rhs0 == Aig2SmvCircuit::kLeaf) {
        own_literal(s.booleanized);
        circuit_lits[f.v] = lit_at(s.booleanized);
        stack.pop_back();
        continue;
      }
      stack.back().ready = true;
      // The operands' literal slots are loaded as they are pushed, and the
      // records of their own operands, so that the wait on each slot
      // overlaps the walk of the frames above it.
      for (unsigned operand : {s.rhs1, s.rhs0})
        if (operand >= 2 && circuit_lits[operand / 2] == ~0u) {
          const Signal& o = signals[operand / 2];
          lits.prefetch(o.booleanized);
          if (o.rhs0 != Aig2SmvCircuit::kLeaf) {
            Prefetch_line(&signals[o.rhs0 / 2]);
            Prefetch_line(&signals[o.rhs1 / 2]);
          }
          stack.push_back({operand / 2, false});
        }
      continue;
    }
    stack.pop_back();
    const unsigned g = gate(value(s.rhs0), value(s.rhs1));
    circuit_lits[f.v] = g;
    lits.insert_or_assign(s.booleanized, g);
  }
  return value(root);
}

namespace {

Aig2Smv_ptr source_converter(TesselEnv_ptr env) {
  return TesselEnv_has_value(env, ENV_AIG2SMV)
             ? static_cast<Aig2Smv_ptr>(TesselEnv_get_value(env, ENV_AIG2SMV))
             : nullptr;
}

void collect_g_f_conjuncts(node_ptr conj, std::vector<node_ptr>& out, bool& ok) {
  std::vector<node_ptr> stack{conj};
  while (!stack.empty() && ok) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (node_get_type(e) == AND) {
      stack.push_back(cdr(e));
      stack.push_back(car(e));
    } else if (node_get_type(e) == OP_GLOBAL && car(e) != Nil &&
               node_get_type(car(e)) == OP_FUTURE) {
      out.push_back(car(car(e)));
    } else {
      ok = false;
    }
  }
}

} // namespace

// The properties of a model read from AIGER, over the file's own signals:
// the circuit is copied, the property expressions expanded down to them.
bool Smv2Aig::try_fast_path(node_ptr f, bool ltl) {
  Aig2Smv_ptr c = source_converter(environment);
  if (c == nullptr) return false;
  aiger* src = Aig2Smv_get_aiger(c);
  std::unordered_set<node_ptr> allowed;
  // A model rebuilt by Monitor Variables Recognition no longer declares
  // every signal of the file: its circuit is not the model's.
  for (const aiger_symbol* items : {src->inputs, src->latches}) {
    const unsigned n = items == src->inputs ? src->num_inputs : src->num_latches;
    for (unsigned i = 0; i < n; ++i) {
      node_ptr s = Aig2Smv_get_symbol(c, items[i].lit);
      if (!SymbTable_is_symbol_var(st, s)) return false;
      allowed.insert(s);
    }
  }
  for (unsigned i = 0; i < src->num_ands; ++i)
    allowed.insert(Aig2Smv_get_symbol(c, src->ands[i].lhs));
  for (unsigned i = 0; i < src->num_outputs; ++i)
    allowed.insert(Aig2Smv_get_symbol(c, src->outputs[i].lit));

  std::vector<node_ptr> exprs;
  if (ltl) {
    bool ok = node_get_type(f) == NOT && car(f) != Nil;
    if (ok) collect_g_f_conjuncts(car(f), exprs, ok);
    if (!ok) return false;
  } else {
    exprs.push_back(f);
  }
  SymbLayer_ptr model_layer = Aig2Smv_get_layer(c);
  auto is_c_define = [&](node_ptr e) {
    return SymbTable_is_symbol_define(st, e) && SymbTable_define_get_layer(st, e) == model_layer;
  };
  // Every collected expression: the listed operators over allowed leaves,
  // definitions of the file expanded.
  std::vector<node_ptr> stack(exprs.begin(), exprs.end());
  std::unordered_set<node_ptr> seen;
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == Nil || !seen.insert(e).second || allowed.count(e) != 0) continue;
    if (smv2aig_is_walked_operator(node_get_type(e))) {
      stack.push_back(car(e));
      stack.push_back(cdr(e));
      continue;
    }
    switch (node_get_type(e)) {
    case TRUEEXP:
    case FALSEEXP:
      continue;
    case DOT:
      if (!is_c_define(e)) return false;
      stack.push_back(SymbTable_get_define_body(st, e));
      continue;
    default:
      return false;
    }
  }
  Smv2AigMemo memo;
  std::function<node_ptr(node_ptr, bool)> expand = [&](node_ptr v, bool) -> node_ptr {
    if (allowed.count(v) != 0 || !is_c_define(v)) return v;
    // Definitions of the file name signals or constants: one level deep.
    return smv2aig_rewrite(nm(), SymbTable_get_define_body(st, v), expand, memo);
  };
  props.clear();
  if (ltl) {
    props.push_back(ExprMgr_true(em()));
    for (node_ptr e : exprs)
      props.push_back(smv2aig_rewrite(nm(), e, expand, memo));
  } else {
    props.push_back(ExprMgr_not(em(), smv2aig_rewrite(nm(), f, expand, memo)));
  }
  from_aiger = true;
  return true;
}

void Smv2Aig::set_property(Prop_ptr prop) {
  TesselEnv_ptr env = environment;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  if (property_set || built)
    ErrorMgr_internal_error(errors, "Smv2Aig: the property is set once, before the build");
  property_set = true;
  const Prop_Type type = Prop_get_type(prop);
  if (type != Prop_Invar && type != Prop_Ltl)
    ErrorMgr_internal_error(errors, "Smv2Aig: only invariant and LTL properties are supported");
  invariant = type == Prop_Invar;
  node_ptr init = SexpFsm_get_init(fsm);
  node_ptr trans = SexpFsm_get_trans(fsm);
  node_ptr invar = SexpFsm_get_invar(fsm);
  node_ptr f = Compile_FlattenSexp(st, Prop_get_expr_core(prop), Nil);
  {
    std::vector<node_ptr> vars;
    if (smv2aig_collect_vars(st, f, Smv2AigCollect::all, vars)) {
      prop_vars.insert(vars.begin(), vars.end());
    } else {
      Set_t deps = Formula_GetDependencies(st, f, Nil);
      for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
        prop_vars.insert(Set_GetMember(deps, it));
      Set_ReleaseSet(deps);
    }
  }
  if (try_fast_path(f, !invariant)) return;

  if (invariant) {
    node_ptr must = Nil;
    if (Prop_needs_rewriting(st, prop)) {
      node_ptr m = SymbTable_get_fresh_symbol_name(st, "aig_invar_monitor_var");
      SymbLayer_declare_state_var(layer, m, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
      node_ptr c = Compile_expr2bexpr(enc, layer, NodeMgr_find_node(nm(), EQUAL, next_of(m), f));
      init = ExprMgr_and_nil(em(), init, m);
      trans = ExprMgr_and_nil(em(), trans, c);
      must = m;
    } else {
      must = Compile_expr2bexpr(enc, layer, f);
    }
    props = {ExprMgr_not(em(), ExprMgr_implies(em(), model_valid, must))};
  } else {
    FlatHierarchy_ptr tfh = FlatHierarchy_create(st);
    MasterWffRewriter_ptr mwr = MasterWffRewriter_create(env);
    Pair_ptr res = MasterWffRewriter_rewrite_formula(mwr, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                                     WFF_REWRITER_REWRITE_INPUT_NEXT, layer, tfh, f,
                                                     LTLSPEC, true, false);
    MasterWffRewriter_destroy(mwr);
    node_ptr rewritten = static_cast<node_ptr>(Pair_get_first(res));
    Pair_destroy(res);
    Ltl_spec_to_hierarchy(env, ExprMgr_not(em(), rewritten), Nil, ltl2smv, layer, tfh);
    Set_t vars = Set_MakeEmpty();
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      vars = Set_AddMember(vars, v);
      FlatHierarchy_add_var(tfh, v);
    }
    BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
    BaseEnc_commit_layer(BASE_ENC(benc), SymbLayer_get_name(layer));
    BoolSexpFsm_ptr tableau = BoolSexpFsm_create(tfh, vars, enc, layer);
    Set_ReleaseSet(vars);
    init = ExprMgr_and_nil(em(), SexpFsm_get_init(tableau), init);
    trans = ExprMgr_and_nil(em(), SexpFsm_get_trans(tableau), trans);
    invar = ExprMgr_and_nil(em(), SexpFsm_get_invar(tableau), invar);
    std::vector<node_ptr> justice;
    for (node_ptr list : {SexpFsm_get_justice(fsm), SexpFsm_get_justice(tableau)})
      for (node_ptr l = list; l != Nil; l = cdr(l))
        justice.insert(justice.begin(), ExprMgr_and(em(), car(l), model_valid));
    props = {ExprMgr_true(em()), model_valid};
    props.insert(props.end(), justice.begin(), justice.end());
    BoolSexpFsm_destroy(tableau);
    FlatHierarchy_destroy(tfh);
  }
  FlatHierarchy_set_init(fh, init);
  FlatHierarchy_set_trans(fh, trans);
  FlatHierarchy_set_invar(fh, invar);
}

// The Boolean variables the record may hold: the default class's layers,
// then "Artifacts Class", each with its committed Boolean layer, then the
// own layer; each variable once.
std::vector<node_ptr> Smv2Aig::collect_layer_vars() {
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  std::vector<SymbLayer_ptr> layers;
  auto add_layer = [&](SymbLayer_ptr l) {
    if (l == nullptr) return;
    for (SymbLayer_ptr k : layers)
      if (k == l) return;
    layers.push_back(l);
  };
  for (const char* cls : {SymbTable_get_default_layers_class_name(st), ARTIFACTS_LAYERS_CLASS}) {
    if (cls == nullptr) continue;
    array_t* names = SymbTable_get_class_layer_names(st, cls);
    if (names == nullptr) continue;
    for (int i = 0; i < array_n(names); ++i) {
      const char* name = array_fetch(const char*, names, i);
      add_layer(SymbTable_get_layer(st, name));
      if (BoolEnc_is_bool_layer(name)) continue;
      const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(benc, name);
      if (BaseEnc_layer_occurs(BASE_ENC(benc), bool_name))
        add_layer(SymbTable_get_layer(st, bool_name));
    }
  }
  add_layer(layer);
  std::vector<node_ptr> vars;
  std::unordered_set<node_ptr> seen;
  for (SymbLayer_ptr l : layers) {
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(l, it, STT_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(l, &it);
      if (SymbTable_is_symbol_bool_var(st, v) && seen.insert(v).second) vars.push_back(v);
    }
  }
  return vars;
}

void Smv2Aig::build_fast() {
  TesselEnv_ptr env = environment;
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 0))
    Logger_log(TesselEnv_logger(env), "smv2aig: using fast conversion from the input aiger\n");
  Aig2Smv_ptr c = source_converter(env);
  aiger* src = Aig2Smv_get_aiger(c);
  auto enter = [&](unsigned l) {
    node_ptr s = Aig2Smv_get_symbol(c, l);
    lits.insert_or_assign(s, l);
    lit2var[l] = s;
    return s;
  };
  for (unsigned i = 0; i < src->num_inputs; ++i) {
    aiger_add_input(aig, src->inputs[i].lit, nullptr);
    inputs.insert(enter(src->inputs[i].lit));
  }
  for (unsigned i = 0; i < src->num_latches; ++i) {
    const aiger_symbol& l = src->latches[i];
    aiger_add_latch(aig, l.lit, l.next, nullptr);
    aiger_add_reset(aig, l.lit, l.reset);
    enter(l.lit);
  }
  for (unsigned i = 0; i < src->num_constraints; ++i)
    aiger_add_constraint(aig, src->constraints[i].lit, nullptr);
  for (unsigned i = 0; i < src->num_fairness; ++i)
    aiger_add_fairness(aig, src->fairness[i].lit, nullptr);
  for (unsigned i = 0; i < src->num_ands; ++i) {
    const aiger_and& a = src->ands[i];
    aiger_add_and(aig, a.lhs, a.rhs0, a.rhs1);
    lits.insert_or_assign(Aig2Smv_get_symbol(c, a.lhs), a.lhs);
  }
  for (unsigned i = 0; i < src->num_outputs; ++i)
    lits.insert_or_assign(Aig2Smv_get_symbol(c, src->outputs[i].lit), src->outputs[i].lit);
  next_lit = 2 * src->maxvar + 2;
}

void Smv2Aig::build_encoded() {
  ExprMgr_ptr e = em();
  node_ptr init = SexpFsm_get_init(fsm);
  node_ptr trans = SexpFsm_get_trans(fsm);
  node_ptr invar = SexpFsm_get_invar(fsm);
  node_ptr I = ExprMgr_and_nil(e, invar, init);
  node_ptr T = ExprMgr_and_nil(e, invar, trans);
  if (invar != Nil) T = ExprMgr_and_nil(e, next_of(invar), T);
  if (I == Nil) I = ExprMgr_true(e);
  if (T == Nil) T = ExprMgr_true(e);
  next_fun[initialized] = ExprMgr_true(e);

  std::vector<node_ptr> vars = collect_layer_vars();
  Smv2AigFunctions functions;
  OptsHandler_ptr opts = OptsHandler_get_instance(environment);
  if (OptsHandler_is_option_registered(opts, OPT_SMV2AIG_NEW_ENCODING) &&
      OptsHandler_get_bool_option_value(opts, OPT_SMV2AIG_NEW_ENCODING))
    functions = smv2aig_functional_assignments(environment, st, I, T);

  std::unordered_set<node_ptr> occurring(prop_vars.begin(), prop_vars.end());
  // The converter's own signals are no model variables.
  const std::unordered_set<node_ptr> own{initialized, model_valid};
  // A model read from AIGER: the booleanisations its reader noted (the
  // latches' next states and the like, over the file's inputs and latches,
  // without next) need no walk in the transitions. They can only add the
  // file's variables to those found, which changes nothing when every
  // latch of the file is found elsewhere (the inputs are inputs whether
  // found or not); else the transitions are walked whole.
  Aig2Smv_ptr source = source_converter(environment);
  std::vector<node_ptr> source_latches;
  const PtrMap<PtrMapMember>* noted = nullptr;
  if (source != nullptr) {
    aiger* src = Aig2Smv_get_aiger(source);
    bool all_vars = true;
    for (unsigned i = 0; i < src->num_inputs && all_vars; ++i)
      all_vars = SymbTable_is_symbol_var(st, Aig2Smv_get_symbol(source, src->inputs[i].lit));
    for (unsigned i = 0; i < src->num_latches && all_vars; ++i) {
      source_latches.push_back(Aig2Smv_get_symbol(source, src->latches[i].lit));
      all_vars = SymbTable_is_symbol_var(st, source_latches.back());
    }
    const PtrMap<PtrMapMember>& roots = Aig2Smv_booleanized_roots(source);
    if (all_vars && !roots.empty()) {
      noted = &roots;
      circuit = Aig2Smv_booleanized_circuit(source);
      // The walks store a literal for each gate the roots reach and a few
      // for each input and latch (its own, its next state's, the
      // transition's): room for them at once instead of growing by
      // doubling.
      if (circuit != nullptr) lits.reserve(lits.size() + circuit->gates + 4 * circuit->leaves);
    }
  }
  auto add_vars = [&](node_ptr x, const PtrMap<PtrMapMember>* covered = nullptr) {
    std::vector<node_ptr> found;
    if (smv2aig_collect_vars(st, x, Smv2AigCollect::all, found, &own, covered)) {
      occurring.insert(found.begin(), found.end());
      return;
    }
    Set_t deps = Formula_GetDependencies(st, x, Nil);
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      occurring.insert(Set_GetMember(deps, it));
    Set_ReleaseSet(deps);
  };
  add_vars(I);
  add_vars(T, noted);
  for (node_ptr p : props)
    add_vars(p);
  if (noted != nullptr)
    for (node_ptr l : source_latches)
      if (occurring.count(l) == 0) {
        add_vars(T);
        break;
      }
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  auto judged = [&](node_ptr v) {
    return node_get_type(v) == BIT && BoolEnc_is_var_bit(benc, v)
               ? BoolEnc_get_scalar_var_from_bit(benc, v)
               : v;
  };
  for (node_ptr v : vars) {
    node_ptr s = judged(v);
    if (SymbTable_is_symbol_frozen_var(st, s)) {
      next_fun[v] = v;
    } else if (SymbTable_is_symbol_input_var(st, s)) {
      inputs.insert(v);
    } else if (occurring.count(v) != 0 || occurring.count(s) != 0) {
      auto a = functions.assignments.find(v);
      if (a != functions.assignments.end()) {
        next_fun[v] =
            ExprMgr_ite(e, ExprMgr_not(e, initialized), a->second.first, a->second.second, nullptr);
      } else {
        node_ptr in = flat_symbol("__aig_next_" + smv2aig_name(environment, v));
        next_fun[v] = in;
        next_input[v] = in;
        inputs.insert(in);
      }
    } else {
      next_fun[v] = ExprMgr_false(e);
    }
  }
  if (!functions.assignments.empty()) {
    I = functions.init;
    T = functions.trans;
  }
  Smv2AigMemo memo_i, memo_t;
  node_ptr I2 = smv2aig_rewrite(
      nm(), I,
      [&](node_ptr v, bool under_next) {
        auto in = next_input.find(v);
        node_ptr r = in != next_input.end() && !under_next ? in->second : v;
        return under_next ? next_of(r) : r;
      },
      memo_i);
  node_ptr T2 = smv2aig_rewrite(
      nm(), T,
      [&](node_ptr v, bool under_next) {
        if (!under_next) return v;
        auto in = next_input.find(v);
        return in != next_input.end() ? in->second : next_of(v);
      },
      memo_t, noted);
  // Without the table: the converter's own signals have no type to check,
  // and every operand is Boolean.
  next_fun[model_valid] =
      ExprMgr_ite(e, ExprMgr_not(e, initialized), I2, ExprMgr_and(e, model_valid, T2), nullptr);
  for (node_ptr v : vars)
    convert(v);
  convert(initialized);
  convert(model_valid);
}

void Smv2Aig::build() {
  if (built) return;
  if (from_aiger)
    build_fast();
  else
    build_encoded();
  if (props.size() == 1) {
    aiger_add_bad(aig, convert(props[0]), nullptr);
  } else {
    std::vector<unsigned> js;
    for (node_ptr p : props)
      js.push_back(convert(p));
    aiger_add_justice(aig, static_cast<unsigned>(js.size()), js.data(), nullptr);
  }
  if (const char* msg = aiger_check(aig))
    ErrorMgr_internal_error(TesselEnv_errors(environment), "Aiger reported an error: '%s'\n", msg);
  // Numbers as the binary form gives them: inputs, then latches.
  for (unsigned i = 0; i < aig->num_inputs; ++i)
    index2var[i + 1] = lit2var.at(aig->inputs[i].lit);
  for (unsigned i = 0; i < aig->num_latches; ++i)
    index2var[aig->num_inputs + i + 1] = lit2var.at(aig->latches[i].lit);
  built = true;
}

// ---- interface -------------------------------------------------------------

Smv2Aig_ptr Smv2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  auto* self = new Smv2Aig(SymbTable_get_environment(st));
  self->fsm = BoolSexpFsm_copy(fsm);
  self->enc = enc;
  self->st = st;
  self->fh = SexpFsm_get_hierarchy(self->fsm);
  self->layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, SymbLayer_get_name(self->layer), ARTIFACTS_LAYERS_CLASS);
  self->aig = aiger_init();
  self->initialized = self->flat_symbol("__aig_initialized__");
  self->model_valid = self->flat_symbol("__aig_model_valid__");
  return self;
}

void Smv2Aig_destroy(Smv2Aig_ptr self) {
  aiger_reset(self->aig);
  const char* name = SymbLayer_get_name(self->layer);
  if (BaseEnc_layer_occurs(BASE_ENC(self->enc), name))
    BaseEnc_remove_layer(BASE_ENC(self->enc), name);
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
  if (BaseEnc_layer_occurs(BASE_ENC(benc), name)) BaseEnc_remove_layer(BASE_ENC(benc), name);
  SymbTable_remove_layer(self->st, self->layer);
  BoolSexpFsm_destroy(self->fsm);
  delete self;
}

void Smv2Aig_set_property(Smv2Aig_ptr self, Prop_ptr prop) {
  self->set_property(prop);
}

aiger* Smv2Aig_get_aiger_manager(Smv2Aig_ptr self) {
  self->build();
  return self->aig;
}

bool Smv2Aig_dump(Smv2Aig_ptr self, FILE* out, bool binary) {
  self->build();
  return aiger_write_to_file(self->aig, binary ? aiger_binary_mode : aiger_ascii_mode, out) != 0;
}

namespace {

// Opens, dumps, flushes and closes; the warning when it cannot be opened.
bool write_one(TesselEnv_ptr env, const std::string& path, const std::function<bool(FILE*)>& dump) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "File %s cannot be opened for writing\n",
                          path.c_str());
    return false;
  }
  bool ok = dump(out);
  ok = std::fflush(out) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  if (!ok)
    StreamMgr_print_error(TesselEnv_streams(env), "File %s cannot be written\n", path.c_str());
  return ok;
}

} // namespace

std::vector<std::string> Smv2Aig_write_aig(Smv2Aig_ptr self, bool binary, const char* file_name,
                                           const char* dir, const char* prefix,
                                           const std::vector<Prop_ptr>& props) {
  TesselEnv_ptr env = self->environment;
  const std::string d = dir != nullptr ? dir : ".";
  const char* ext = binary ? "aig" : "aag";
  std::vector<std::string> written;
  if (file_name != nullptr) {
    const std::string path = d + "/" + file_name + "." + ext;
    if (write_one(env, path, [&](FILE* out) { return Smv2Aig_dump(self, out, binary); }))
      written.push_back(path);
    return written;
  }
  auto* enc = static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER));
  auto* fsm = static_cast<BoolSexpFsm_ptr>(TesselEnv_get_value(env, ENV_BOOL_FSM));
  int counter = 0;
  for (Prop_ptr p : props) {
    const std::string path = d + "/" + (prefix != nullptr ? prefix : "") + "_" +
                             (Prop_get_type(p) == Prop_Invar ? "invar" : "ltl") + "_" +
                             std::to_string(counter) + "." + ext;
    const bool ok = write_one(env, path, [&](FILE* out) {
      Smv2Aig_ptr c = Smv2Aig_create(enc, fsm);
      Smv2Aig_set_property(c, p);
      const bool dumped = Smv2Aig_dump(c, out, binary);
      Smv2Aig_destroy(c);
      return dumped;
    });
    if (!ok) continue;
    written.push_back(path);
    ++counter;
  }
  return written;
}

node_ptr Smv2Aig_lit_to_var_internal(Smv2Aig_ptr self, unsigned lit, bool reencoded) {
  self->build();
  const auto& map = reencoded ? self->index2var : self->lit2var;
  auto it = map.find(reencoded ? lit / 2 : aiger_strip(lit));
  return it != map.end() ? it->second : Nil;
}

node_ptr Smv2Aig_lit_to_var(Smv2Aig_ptr self, unsigned lit, bool reencoded) {
  node_ptr v = Smv2Aig_lit_to_var_internal(self, lit, reencoded);
  if (v == Nil)
    StreamMgr_print_output(TesselEnv_streams(self->environment), "Error: %u (%d)", lit,
                           reencoded ? 1 : 0);
  return v;
}

unsigned Smv2Aig_var_to_lit(Smv2Aig_ptr self, node_ptr var) {
  const unsigned* l = self->lits.find(var);
  return l != nullptr ? *l : 0;
}

bool Smv2Aig_is_variable_aux(Smv2Aig_ptr self, node_ptr var) {
  return SymbTable_variable_get_layer(self->st, var) == self->layer;
}

bool Smv2Aig_is_from_aiger(Smv2Aig_ptr self) {
  return self->from_aiger;
}
