// Circuit-to-expression conversion over the circuit DAG, and models to
// assignments. Expressions become circuits in enc/be/BeConv.h.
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

// Walks the circuit depth first on an explicit stack, so the depth of the circuit does not use up
// the call stack. A conjunction or equivalence is visited twice: first to push itself again with
// its operands, then to combine their results. Signs sit on the edges, so done holds the plain
// result of a vertex and signed_result applies the sign at each use.
node_ptr Bmc_Conv_Be2Bexp(BeEnc_ptr be_enc, be_ptr be) {
  TesselEnv_ptr env = be_enc->environment;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  // Results per vertex (sign cleared); the output nodes are shared, so a
  // vertex met again gives the same expression.
  std::unordered_map<Rbc_t*, node_ptr> done;
  // expanded marks the second visit, when both operands are already in done.
  struct Frame {
    Rbc_t* v;
    bool expanded;
  };
  std::vector<Frame> todo{{static_cast<Rbc_t*>(Be_Manager_Be2Spec(mgr, be)), false}};
  auto signed_result = [&](Rbc_t* h) {
    node_ptr r = done.at(Dag_VertexGetRef(h));
    if (!Dag_VertexIsSet(h)) return r;
    // A negated truth becomes the constant FALSEEXP instead of a NOT over TRUEEXP; other results
    // get a NOT node.
    if (node_get_type(r) == TRUEEXP) return NodeMgr_find_node(nodes, FALSEEXP, Nil, Nil);
    return NodeMgr_find_node(nodes, NOT, r, Nil);
  };
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    Rbc_t* v = Dag_VertexGetRef(f.v);
    // A shared vertex can be pushed by several parents before its first visit; the later frames
    // find it in done and are dropped, so its operands are walked once.
    if (!f.expanded && done.count(v)) continue;
    switch (v->symbol) {
    case RBCTOP:
      done[v] = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
      break;
    case RBCVAR: {
      const int index = static_cast<int>(v->data);
      node_ptr name = BeEnc_index_to_name(be_enc, BeEnc_index_to_untimed_index(be_enc, index));
      const int time = BeEnc_index_to_time(be_enc, index);
      // The name carries no time, so the time comes back as next operators: a variable at time 2
      // gets two of them, while one at time 0 is its bare name.
      done[v] = time > 0 ? Wff_make_opnext_times(nodes, name, time) : name;
      break;
    }
    case RBCAND:
    case RBCIFF:
      if (!f.expanded) {
        // The vertex goes under its operands on the stack, so both are finished when it comes up
        // again; operand 0 is pushed last and handled first.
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

// Cells are made with NodeMgr_new_node and not NodeMgr_find_node, so they are not shared and
// to_scalars can free them; the elements they hold come from find_node or the encoder and are left
// alone.
node_ptr prepend(NodeMgr_ptr nodes, node_ptr element, node_ptr list) {
  return NodeMgr_new_node(nodes, AND, element, list);
}

// Rewrites one list of literals into EQUAL assignments, scalar variables
// rebuilt from their bits; frees the old cells.
node_ptr to_scalars(BoolEnc_ptr benc, NodeMgr_ptr nodes, node_ptr list) {
  node_ptr out = Nil;
  // The map is keyed by pointers, so walking it would give an order that can change between runs;
  // this vector fixes the order of the output.
  std::vector<BitValues_ptr> scalars; // in order of first use
  std::unordered_map<node_ptr, BitValues_ptr> by_var;
  node_ptr t = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
  node_ptr f = NodeMgr_find_node(nodes, FALSEEXP, Nil, Nil);
  for (node_ptr l = list; l != Nil;) {
    node_ptr element = car(l);
    // A literal is a variable or a NOT over it. Two bits of one scalar variable, one plain and one
    // negated, set two positions of the same BitValues and end up as one EQUAL; a variable that is
    // not a bit gets its own EQUAL with TRUEEXP or FALSEEXP.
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
    // The next cell is read before this one is freed.
    node_ptr next = cdr(l);
    NodeMgr_free_node(nodes, l);
    l = next;
  }
  for (BitValues_ptr bv : scalars) {
    // The value is computed from the collected bits before the record is destroyed. As this loop
    // prepends last, scalar assignments stand ahead of the Boolean ones in the list.
    out = prepend(nodes,
                  NodeMgr_find_node(nodes, EQUAL, BitValues_get_scalar_var(bv),
                                    BoolEnc_get_value_from_var_bits(benc, bv)),
                  out);
    BitValues_destroy(bv);
  }
  return out;
}

} // namespace

// State and input literals must have a time in 0..k, since that time indexes the two arrays;
// whatever is neither a current-state nor an input variable goes to the frozen list. Prepending
// reverses the order of the model within each list.
void Bmc_Conv_get_BeModel2SymbModel(BeEnc_ptr be_enc, Slist_ptr be_model, int k,
                                    bool convert_to_scalars, node_ptr* frozen_assignments,
                                    array_t** states, array_t** inputs) {
  NodeMgr_ptr nodes = TesselEnv_nodes(be_enc->environment);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  node_ptr frozen = Nil;
  array_t* st = array_alloc(node_ptr, k + 1);
  array_t* in = array_alloc(node_ptr, k + 1);
  // Slots start as Nil because the lists grow by prepending; a time without literals stays an
  // empty list.
  for (int t = 0; t <= k; ++t) {
    array_insert(node_ptr, st, t, Nil);
    array_insert(node_ptr, in, t, Nil);
  }
  for (Siter i = Slist_first(be_model); !Siter_is_end(i); i = Siter_next(i)) {
    // The list stores the integer literal in the pointer itself, so the element is converted back
    // and not dereferenced. Its sign is the polarity of the variable.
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
      // to_scalars frees the cells of the list it is given, so the slot has to be overwritten with
      // the new list.
      array_fetch(node_ptr, st, t) = to_scalars(benc, nodes, array_fetch(node_ptr, st, t));
      array_fetch(node_ptr, in, t) = to_scalars(benc, nodes, array_fetch(node_ptr, in, t));
    }
    frozen = to_scalars(benc, nodes, frozen);
  }
  *frozen_assignments = frozen;
  *states = st;
  *inputs = in;
}
