// Expression-to-circuit conversion with an explicit stack (a conditional
// converts its condition first and only the branches it needs), circuit-to-
// expression conversion over the circuit DAG, and models to assignments.
#include "tessel/core/bmc/bmcConv.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/rbc/rbc.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/wff.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kMemoKey = "bcbh";

// Converts one expression, untimed (time < 0: results memoised in the
// symbol table's table) or at a time step (memoised for this call only).
class BexpConverter {
public:
  BexpConverter(BeEnc_ptr enc, int time)
      : enc_(enc), be_(BeEnc_get_be_manager(enc)), env_(enc->environment),
        st_(BaseEnc_get_symb_table(BASE_ENC(enc))), errors_(TesselEnv_errors(env_)), time_(time) {
    if (time_ < 0)
      memo_ = SymbTable_get_handled_hash_ptr(st_, kMemoKey, nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_remove_action_hash, nullptr);
  }

  be_ptr run(node_ptr root) {
    todo_.push_back({root, 0});
    while (!todo_.empty()) {
      Frame f = todo_.back();
      todo_.pop_back();
      step(f);
    }
    return values_.back();
  }

private:
  struct Frame {
    node_ptr e;
    int stage;
  };

  be_ptr cached(node_ptr e) const {
    if (memo_ != nullptr) return reinterpret_cast<be_ptr>(find_assoc(memo_, e));
    auto it = local_.find(e);
    return it == local_.end() ? nullptr : it->second;
  }

  void finish(node_ptr e, be_ptr r) {
    if (e != Nil) {
      if (memo_ != nullptr)
        insert_assoc(memo_, e, reinterpret_cast<node_ptr>(r));
      else
        local_[e] = r;
    }
    values_.push_back(r);
  }

  be_ptr take() {
    be_ptr r = values_.back();
    values_.pop_back();
    return r;
  }

  // Stage s of e continues after its child c is converted.
  void call(node_ptr e, int s, node_ptr c) {
    todo_.push_back({e, s});
    todo_.push_back({c, 0});
  }

  const char* where() const {
    return time_ < 0 ? "bmc_conv_bexp2be_recur" : "bmc_apply_time_on_expr";
  }

  [[noreturn]] void unexpected(node_ptr e) {
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_), "%N\n", e);
    ErrorMgr_internal_error(errors_, "%s: Unexpected case value. Node type = %d\n", where(),
                            node_get_type(e));
  }

  be_ptr variable(node_ptr name) {
    return time_ < 0 ? BeEnc_name_to_untimed(enc_, name) : BeEnc_name_to_timed(enc_, name, time_);
  }

  be_ptr failure(node_ptr e) {
    switch (ErrorMgr_failure_get_kind(errors_, e)) {
    case FAILURE_CASE_NOT_EXHAUSTIVE:
      ErrorMgr_warning_case_not_exhaustive(errors_, e);
      break;
    case FAILURE_DIV_BY_ZERO:
      ErrorMgr_warning_possible_div_by_zero(errors_, e);
      break;
    case FAILURE_ARRAY_OUT_OF_BOUNDS:
      ErrorMgr_warning_possible_array_out_of_bounds(errors_, e);
      break;
    default:
      ErrorMgr_report_failure_node(errors_, e);
    }
    return Be_Truth(be_);
  }

  void step(const Frame& f) {
    node_ptr e = f.e;
    if (f.stage == 0) {
      if (e == Nil) return finish(e, Be_Truth(be_));
      if (be_ptr hit = cached(e)) {
        values_.push_back(hit);
        return;
      }
    }
    switch (node_get_type(e)) {
    case TRUEEXP:
      return finish(e, Be_Truth(be_));
    case FALSEEXP:
      return finish(e, Be_Falsity(be_));
    case NUMBER: {
      const int n = node_get_int(e);
      if (n == 0) return finish(e, Be_Falsity(be_));
      if (n == 1) return finish(e, Be_Truth(be_));
      if (time_ >= 0)
        ErrorMgr_internal_error(errors_, "bmc_apply_time_on_expr: Unexpected number value [%d]\n",
                                n);
      unexpected(e);
    }
    case DOT:
    case BIT:
    case ARRAY:
      return finish(e, variable(e));
    case NEXT:
      // A frozen variable never changes: its next value is itself.
      if (SymbTable_is_symbol_frozen_var(st_, car(e)))
        return finish(e, BeEnc_name_to_untimed(enc_, car(e)));
      return finish(e, BeEnc_name_to_untimed(enc_, e));
    case FAILURE:
      return finish(e, failure(e));
    case ATOM:
      ErrorMgr_internal_error(errors_, "Not DOT node as variable has been found!\n");
    case UNSIGNED_WORD:
      ErrorMgr_internal_error(errors_, "Words cannot be met in boolean expressions!\n");
    case ATTIME:
      if (time_ >= 0) unexpected(e);
      return finish(e, BexpConverter(enc_, node_get_int(cdr(e))).run(car(e)));
    case NOT:
      if (f.stage == 0) return call(e, 1, car(e));
      return finish(e, Be_Not(be_, take()));
    case AND:
    case CONS:
    case OR:
    case XOR:
    case XNOR:
    case IMPLIES:
    case IFF:
    case EQUAL:
    case ASSIGN:
      return binary(f);
    case CASE:
    case IFTHENELSE:
      return conditional(f);
    default:
      unexpected(e);
    }
  }

  void binary(const Frame& f) {
    node_ptr e = f.e;
    if (f.stage == 0) return call(e, 1, car(e));
    if (f.stage == 1) return call(e, 2, cdr(e));
    be_ptr right = take();
    be_ptr left = take();
    be_ptr r;
    switch (node_get_type(e)) {
    case AND:
    case CONS:
      r = Be_And(be_, left, right);
      break;
    case OR:
      r = Be_Or(be_, left, right);
      break;
    case XOR:
      r = Be_Xor(be_, left, right);
      break;
    case XNOR:
      r = Be_Not(be_, Be_Xor(be_, left, right));
      break;
    case IMPLIES:
      r = Be_Implies(be_, left, right);
      break;
    default: // IFF, EQUAL, ASSIGN
      r = Be_Iff(be_, left, right);
    }
    finish(e, r);
  }

  // CASE(COLON(condition, then), else): a constant condition converts one
  // branch only.
  void conditional(const Frame& f) {
    node_ptr e = f.e;
    node_ptr cond = car(car(e));
    node_ptr then_part = cdr(car(e));
    node_ptr else_part = cdr(e);
    switch (f.stage) {
    case 0:
      return call(e, 1, cond);
    case 1: {
      be_ptr c = values_.back();
      if (Be_IsTrue(be_, c) || Be_IsFalse(be_, c)) {
        values_.pop_back();
        return call(e, 4, Be_IsTrue(be_, c) ? then_part : else_part);
      }
      return call(e, 2, then_part);
    }
    case 2:
      return call(e, 3, else_part);
    case 3: {
      be_ptr el = take();
      be_ptr th = take();
      be_ptr c = take();
      return finish(e, Be_Ite(be_, c, th, el));
    }
    default: // the branch a constant condition chose
      return finish(e, take());
    }
  }

  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  ErrorMgr_ptr errors_;
  int time_;
  hash_ptr memo_ = nullptr;
  std::unordered_map<node_ptr, be_ptr> local_;
  std::vector<Frame> todo_;
  std::vector<be_ptr> values_;
};

} // namespace

be_ptr Bmc_Conv_Bexp2Be(BeEnc_ptr be_enc, node_ptr bexp) {
  return BexpConverter(be_enc, -1).run(bexp);
}

node_ptr Bmc_Conv_BexpList2BeList(BeEnc_ptr be_enc, node_ptr bexp_list) {
  NodeMgr_ptr nodes = TesselEnv_nodes(be_enc->environment);
  std::vector<be_ptr> items;
  for (node_ptr l = bexp_list; l != Nil; l = cdr(l))
    items.push_back(Bmc_Conv_Bexp2Be(be_enc, car(l)));
  node_ptr out = Nil;
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    out = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(*it), out);
  return out;
}

node_ptr Bmc_Conv_Be2Bexp(BeEnc_ptr be_enc, be_ptr be) {
  TesselEnv_ptr env = be_enc->environment;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  // Results per vertex (sign cleared); the output nodes are shared, so a
  // vertex met again gives the same expression.
  std::unordered_map<Rbc_t*, node_ptr> done;
  struct Frame {
    Rbc_t* v;
    bool expanded;
  };
  std::vector<Frame> todo{{static_cast<Rbc_t*>(Be_Manager_Be2Spec(mgr, be)), false}};
  auto signed_result = [&](Rbc_t* h) {
    node_ptr r = done.at(Dag_VertexGetRef(h));
    if (!Dag_VertexIsSet(h)) return r;
    if (node_get_type(r) == TRUEEXP) return NodeMgr_find_node(nodes, FALSEEXP, Nil, Nil);
    return NodeMgr_find_node(nodes, NOT, r, Nil);
  };
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    Rbc_t* v = Dag_VertexGetRef(f.v);
    if (!f.expanded && done.count(v)) continue;
    switch (v->symbol) {
    case RBCTOP:
      done[v] = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
      break;
    case RBCVAR: {
      const int index = static_cast<int>(v->data);
      node_ptr name = BeEnc_index_to_name(be_enc, BeEnc_index_to_untimed_index(be_enc, index));
      const int time = BeEnc_index_to_time(be_enc, index);
      done[v] = time > 0 ? Wff_make_opnext_times(nodes, name, time) : name;
      break;
    }
    case RBCAND:
    case RBCIFF:
      if (!f.expanded) {
        todo.push_back({v, true});
        todo.push_back({v->outList[1], false});
        todo.push_back({v->outList[0], false});
      } else {
        done[v] = NodeMgr_find_node(nodes, v->symbol == RBCAND ? AND : IFF,
                                    signed_result(v->outList[0]), signed_result(v->outList[1]));
      }
      break;
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env), "rbc had an invalid value.\n");
    }
  }
  return signed_result(static_cast<Rbc_t*>(Be_Manager_Be2Spec(mgr, be)));
}

namespace {

node_ptr prepend(NodeMgr_ptr nodes, node_ptr element, node_ptr list) {
  return NodeMgr_new_node(nodes, AND, element, list);
}

// Rewrites one list of literals into EQUAL assignments, scalar variables
// rebuilt from their bits; frees the old cells.
node_ptr to_scalars(BoolEnc_ptr benc, NodeMgr_ptr nodes, node_ptr list) {
  node_ptr out = Nil;
  std::vector<BitValues_ptr> scalars; // in order of first use
  std::unordered_map<node_ptr, BitValues_ptr> by_var;
  node_ptr t = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
  node_ptr f = NodeMgr_find_node(nodes, FALSEEXP, Nil, Nil);
  for (node_ptr l = list; l != Nil;) {
    node_ptr element = car(l);
    const bool negated = node_get_type(element) == NOT;
    node_ptr var = negated ? car(element) : element;
    if (BoolEnc_is_var_bit(benc, var)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(benc, var);
      BitValues_ptr& bv = by_var[scalar];
      if (bv == nullptr) {
        bv = BitValues_create(benc, scalar);
        scalars.push_back(bv);
      }
      BitValues_set(bv, BoolEnc_get_index_from_bit(benc, var),
                    negated ? BIT_VALUE_FALSE : BIT_VALUE_TRUE);
    } else {
      out = prepend(nodes, NodeMgr_find_node(nodes, EQUAL, var, negated ? f : t), out);
    }
    node_ptr next = cdr(l);
    NodeMgr_free_node(nodes, l);
    l = next;
  }
  for (BitValues_ptr bv : scalars) {
    out = prepend(nodes,
                  NodeMgr_find_node(nodes, EQUAL, BitValues_get_scalar_var(bv),
                                    BoolEnc_get_value_from_var_bits(benc, bv)),
                  out);
    BitValues_destroy(bv);
  }
  return out;
}

} // namespace

void Bmc_Conv_get_BeModel2SymbModel(BeEnc_ptr be_enc, Slist_ptr be_model, int k,
                                    bool convert_to_scalars, node_ptr* frozen_assignments,
                                    array_t** states, array_t** inputs) {
  NodeMgr_ptr nodes = TesselEnv_nodes(be_enc->environment);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  node_ptr frozen = Nil;
  array_t* st = array_alloc(node_ptr, k + 1);
  array_t* in = array_alloc(node_ptr, k + 1);
  for (int t = 0; t <= k; ++t) {
    array_insert(node_ptr, st, t, Nil);
    array_insert(node_ptr, in, t, Nil);
  }
  for (Siter i = Slist_first(be_model); !Siter_is_end(i); i = Siter_next(i)) {
    const int lit = static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(i)));
    const int index = Be_BeLiteral2BeIndex(mgr, lit);
    const int untimed = BeEnc_index_to_untimed_index(be_enc, index);
    const int time = BeEnc_index_to_time(be_enc, index);
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    node_ptr element = lit < 0 ? NodeMgr_find_node(nodes, NOT, name, Nil) : name;
    if (BeEnc_is_index_untimed_curr(be_enc, untimed))
      array_fetch(node_ptr, st, time) = prepend(nodes, element, array_fetch(node_ptr, st, time));
    else if (BeEnc_is_index_input_var(be_enc, untimed))
      array_fetch(node_ptr, in, time) = prepend(nodes, element, array_fetch(node_ptr, in, time));
    else
      frozen = prepend(nodes, element, frozen);
  }
  if (convert_to_scalars) {
    BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
    for (int t = 0; t <= k; ++t) {
      array_fetch(node_ptr, st, t) = to_scalars(benc, nodes, array_fetch(node_ptr, st, t));
      array_fetch(node_ptr, in, t) = to_scalars(benc, nodes, array_fetch(node_ptr, in, t));
    }
    frozen = to_scalars(benc, nodes, frozen);
  }
  *frozen_assignments = frozen;
  *states = st;
  *inputs = in;
}
