// The future translation of the tableau: one rule per operator and time, on
// the path s_0..s_k (no loopback) or on the lasso closing at l.
#include "tessel/core/bmc/bmcTableau.h"

#include "tessel/core/bmc/bmcTableauWalk.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <string_view>

namespace {

// Turns a formula at a time into a circuit by splitting it into goals, each a subformula paired
// with a position. In LtlWalk, direct settles leaves and goals already in the memo table, operands
// names the goals a formula depends on, and combine folds their circuits and records the result.
// The last two are a pair: combine reads its vector in the order in which operands pushed, so a
// change to one needs the same change in the other. The memo table belongs to the symbol table and
// outlives each walk, which is why its keys carry the bound and the loopback.
constexpr const char* kLtlPath = "tessel/core/bmc/bmcTableauLTLformula";

class LtlWalk : public TableauWalk {
public:
  // The initialisers depend on member declaration order: env_ must stay declared before errors_
  // and nodes_, which read it.
  LtlWalk(BeEnc_ptr enc, int k, int l)
      : enc_(enc), be_(BeEnc_get_be_manager(enc)), env_(enc->environment),
        errors_(TesselEnv_errors(env_)), nodes_(TesselEnv_nodes(env_)),
        memo_(Bmc_Tableau_get_handled_hash(enc->symb_table, "btlh")), k_(k), l_(l),
        loop_(!Bmc_Utils_IsNoLoopback(l)) {}

protected:
  bool direct(const TableauGoal& g, be_ptr& value) override {
    if (Bmc_Tableau_leaf_at_time(
            enc_, g.wff, g.time, [this](node_ptr v, int t) { return variable(v, t); }, &value))
      return true;
    // Leaves return earlier and never enter the table. A null result means not yet built, so null
    // must not be stored as a circuit.
    value = bmc_tableau_memoization_lookup(memo_, key(g));
    return value != nullptr;
  }

  void operands(const TableauGoal& g, std::vector<TableauGoal>& deps) override {
    node_ptr f = g.wff;
    node_ptr p = car(f);
    node_ptr q = cdr(f);
    const int t = g.time;
    switch (node_get_type(f)) {
    case IFF:
    case OR:
    case AND:
      deps.push_back({p, t});
      deps.push_back({q, t});
      return;
    case OP_NEXT: {
      const int s = Bmc_Utils_GetSuccTime(t, k_, l_);
      // The last state of a loop-free path has no successor. No goal is pushed then, and combine
      // takes the empty vector as false.
      if (!Bmc_Utils_IsNoLoopback(s)) deps.push_back({p, s});
      return;
    }
    case OP_GLOBAL:
      // A loop-free path says nothing about the states after k, so globally cannot be established
      // on it; combine starts from false in that case.
      if (!loop_) return;
      // Starting at min(t, l) takes in the positions reached again through the loop: with k = 5, l
      // = 1 and t = 3 the goals are at 4, 3, 2 and 1. Position k is left out because it repeats l.
      for (int i = k_ - 1; i >= std::min(t, l_); --i)
        deps.push_back({p, i});
      return;
    case OP_FUTURE: {
      // On a loop-free path k is a state of its own and must be searched too; on a lasso it is the
      // same state as l.
      const int last = loop_ ? k_ - 1 : k_;
      const int first = loop_ ? std::min(t, l_) : t;
      for (int i = last; i >= first; --i)
        deps.push_back({p, i});
      return;
    }
    case UNTIL:
    case RELEASES: {
      // q and p at each of the positions reachable from t, in path order.
      int s = t;
      // The right operand goes first in each pair, and combine indexes the pairs that way. With k
      // = 5, l = 2 and t = 3 the positions are 3, 4 and 2.
      for (int i = steps(t); i > 0; --i) {
        deps.push_back({q, s});
        deps.push_back({p, s});
        s = Bmc_Utils_GetSuccTime(s, k_, l_);
      }
      return;
    }
    case ATOM:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      ErrorMgr_internal_error(errors_, "Unexpected CTL operator, node type %d\n", node_get_type(f));
    case IMPLIES:
      ErrorMgr_internal_error(errors_, "'Implies' should had been nnf-ed away!\n");
    default:
      error_unreachable_code_at(kLtlPath, __LINE__, "BmcInt_Tableau_GetAtTime");
    }
  }

  be_ptr combine(const TableauGoal& g, const std::vector<be_ptr>& v) override {
    be_ptr r = nullptr;
    switch (node_get_type(g.wff)) {
    case IFF:
      r = Be_Iff(be_, v[0], v[1]);
      break;
    case OR:
      r = Be_Or(be_, v[0], v[1]);
      break;
    case AND:
      r = Be_And(be_, v[0], v[1]);
      break;
    case OP_NEXT:
      r = v.empty() ? Be_Falsity(be_) : v[0];
      break;
    case OP_GLOBAL:
      // From the last position down; the first false one decides.
      r = loop_ ? Be_Truth(be_) : Be_Falsity(be_);
      for (be_ptr e : v) {
        if (Be_IsFalse(be_, e)) {
          r = e;
          break;
        }
        r = Be_And(be_, e, r);
      }
      break;
    case OP_FUTURE:
      r = Be_Falsity(be_);
      for (be_ptr e : v) {
        if (Be_IsTrue(be_, e)) {
          r = e;
          break;
        }
        r = Be_Or(be_, e, r);
      }
      break;
    case UNTIL:
    case RELEASES: {
      // v holds q_0, p_0, q_1, p_1, ...; the expansion is folded from the
      // last position back to t.
      const bool until = node_get_type(g.wff) == UNTIL;
      // At least one pair is required, or n - 1 would wrap around. That holds for times below k on
      // a lasso and up to k on a loop-free path.
      const std::size_t n = v.size() / 2;
      be_ptr eq = v[2 * (n - 1)];
      be_ptr ep = v[2 * (n - 1) + 1];
      // At the last position until still needs its right side. Releases on a lasso needs only q
      // there, as q has then held at all reachable positions; on a loop-free path p must release
      // at that point, since q is unknown beyond k.
      r = until ? eq : (loop_ ? eq : Be_And(be_, ep, eq));
      // The index runs from n - 2 down to 0. For k = 1 and t = 0 without a loop, until becomes
      // q(0) or (p(0) and q(1)), and releases becomes q(0) and (p(0) or (p(1) and q(1))).
      for (std::size_t i = n - 1; i-- > 0;) {
        eq = v[2 * i];
        ep = v[2 * i + 1];
        r = until ? Be_Or(be_, eq, Be_And(be_, ep, r)) : Be_And(be_, eq, Be_Or(be_, ep, r));
      }
      break;
    }
    default:
      error_unreachable_code_at(kLtlPath, __LINE__, "BmcInt_Tableau_GetAtTime");
    }
    // Must use the same key as the lookup in direct, so that a subformula shared by several goals
    // is built once.
    bmc_tableau_memoization_insert(memo_, key(g), r);
    return r;
  }

private:
  node_ptr key(const TableauGoal& g) const {
    return bmc_tableau_memoization_get_key(nodes_, g.wff, g.time, k_, l_);
  }
  // The number of distinct positions reachable from t.
  int steps(int t) const { return loop_ ? k_ - std::min(t, l_) : k_ - t + 1; }

  // v(t), or false for an input variable at the last state of a loop-free
  // path (it has no value there).
  be_ptr variable(node_ptr v, int t) const {
    if (!loop_ && t == k_ && BeEnc_is_index_input_var(enc_, BeEnc_name_to_index(enc_, v)))
      return Be_Falsity(be_);
    return BeEnc_name_to_timed(enc_, v, t);
  }

  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  TesselEnv_ptr env_;
  ErrorMgr_ptr errors_;
  NodeMgr_ptr nodes_;
  hash_ptr memo_;
  int k_, l_;
  bool loop_;
};

} // namespace

namespace {

// An array leaf must be a declared Boolean variable.
void check_boolean_array(BeEnc_ptr enc, node_ptr v) {
  TesselEnv_ptr env = enc->environment;
  // Declaration is tested first, so that an unknown array gets its own message rather than the one
  // about scalars.
  if (!SymbTable_is_symbol_declared(enc->symb_table, v))
    ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected array node\n");
  if (!SymbTable_is_symbol_bool_var(enc->symb_table, v)) {
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                           "Detected scalar array variable '%N'", v);
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "Scalar array variable has been found where a boolean "
                            "variable had to be used instead.\nThis might be due to "
                            "a bug on your model.");
  }
}

} // namespace

bool Bmc_Tableau_leaf_at_time(BeEnc_ptr enc, node_ptr f, int t,
                              const std::function<be_ptr(node_ptr, int)>& variable, be_ptr* value) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  switch (node_get_type(f)) {
  case FALSEEXP:
    *value = Be_Falsity(be);
    return true;
  case TRUEEXP:
    *value = Be_Truth(be);
    return true;
  case ARRAY:
    check_boolean_array(enc, f);
    *value = variable(f, t);
    return true;
  case DOT:
  case BIT:
    *value = variable(f, t);
    return true;
  // Only a negated symbol is accepted: in negation normal form no negation stands above an
  // operator.
  case NOT: {
    node_ptr v = car(f);
    if (!SymbTable_is_symbol_declared(enc->symb_table, v))
      ErrorMgr_internal_error(TesselEnv_errors(enc->environment),
                              "Unexpected scalar or undefined node\n");
    if (node_get_type(v) == ARRAY) check_boolean_array(enc, v);
    // A false circuit is returned as it is, not negated. LtlWalk gives false for an input at the
    // end of a loop-free path, and negating that would make the negated input true at a state
    // where the input has no value. Both literals are thus false there.
    be_ptr x = variable(v, t);
    *value = Be_IsFalse(be, x) ? x : Be_Not(be, x);
    return true;
  }
  // The value is left unwritten, so the caller must look at the result before using it.
  default:
    return false;
  }
}

// Each call makes a new walk, but repeated calls still share subformulas through the memo table.
be_ptr BmcInt_Tableau_GetAtTime(BeEnc_ptr be_enc, node_ptr wff, int time, int k, int l) {
  return LtlWalk(be_enc, k, l).run({wff, time});
}

hash_ptr Bmc_Tableau_get_handled_hash(SymbTable_ptr symb_table, const char* name) {
  if (std::string_view(name) != "btlh")
    error_unreachable_code_at(kLtlPath, __LINE__, "Bmc_Tableau_get_handled_hash");
  return SymbTable_get_handled_hash_ptr(symb_table, name, nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

node_ptr bmc_tableau_memoization_get_key(NodeMgr_ptr node_mgr, node_ptr wff, int time, int k,
                                         int l) {
  // Bound and loopback are part of the key because the same formula at the same time gives
  // different circuits: eventually p at 0 with k = 2 covers p(0), p(1) and p(2) without a loop,
  // but only p(0) and p(1) on a lasso. For time 0, k = 2 and l = 1 the key is (wff, (0, (2, 1))).
  node_ptr kl = NodeMgr_find_node(node_mgr, CONS, NODE_FROM_INT(k), NODE_FROM_INT(l));
  return NodeMgr_find_node(node_mgr, CONS, wff,
                           NodeMgr_find_node(node_mgr, CONS, NODE_FROM_INT(time), kl));
}

be_ptr bmc_tableau_memoization_lookup(hash_ptr hash, node_ptr key) {
  return reinterpret_cast<be_ptr>(find_assoc(hash, key));
}

// The table holds node pointers, so the circuit is stored under a cast that the lookup reverses;
// it must not be read as a node.
void bmc_tableau_memoization_insert(hash_ptr hash, node_ptr key, be_ptr be) {
  insert_assoc(hash, key, reinterpret_cast<node_ptr>(be));
}
