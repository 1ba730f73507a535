// Boolean expressions to untimed circuits, with an explicit stack: deep
// operator chains (the TRANS of a large model) use heap memory only.
#include "tessel/core/enc/be/BeConv.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_map>
#include <vector>

namespace {

// Converts Boolean expression trees to circuits with two stacks: one of nodes still to be worked
// on, one of finished circuits. A node is entered once, which either yields its circuit at once or
// schedules its operands, and is resumed when they are done to combine their circuits. Untimed
// results go to a table held by the symbol table and outlive the conversion; results at a time
// step stay inside one converter. The public functions at the end start a converter per
// expression, and empty or list the lasting table.
hash_ptr memo_of(SymbTable_ptr st) {
  return SymbTable_get_handled_hash_ptr(st, "bcbh", nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

// One conversion: untimed (time < 0, results kept in the symbol table's
// memo) or at a time step (an ATTIME operand, results kept for this call).
class Converter {
public:
  // The lasting memo is keyed by expression alone, so a timed circuit must not get into it: the
  // same node has another circuit at each time. With time 0 or more, memo_ stays null and local_
  // serves instead.
  Converter(BeEnc_ptr enc, int time)
      : enc_(enc), be_(BeEnc_get_be_manager(enc)), env_(enc->environment),
        errors_(TesselEnv_errors(env_)), time_(time) {
    if (time_ < 0) memo_ = memo_of(enc->symb_table);
  }

  be_ptr run(node_ptr root) {
    todo_.push_back({root, 0, nullptr});
    while (!todo_.empty()) {
      Frame f = todo_.back();
      todo_.pop_back();
      if (f.stage == 0) {
        enter(f.n);
      } else {
        resume(f);
      }
    }
    return values_.back();
  }

private:
  struct Frame {
    node_ptr n;
    int stage;
    be_ptr held; // the condition of a CASE waiting for its branches
  };

  // Null means a miss, in either table.
  be_ptr lookup(node_ptr n) {
    if (memo_ != nullptr) return reinterpret_cast<be_ptr>(find_assoc(memo_, n));
    auto hit = local_.find(n);
    return hit == local_.end() ? nullptr : hit->second;
  }
  void done(node_ptr n, be_ptr r) {
    if (n != Nil) {
      if (memo_ != nullptr) {
        // n missed in enter, and no operand of n is n: added without a
        // second search.
        (void)st_add_direct(memo_, n, r);
      } else {
        local_[n] = r;
      }
    }
    values_.push_back(r);
  }
  be_ptr pop() {
    be_ptr r = values_.back();
    values_.pop_back();
    return r;
  }
  // The last frame pushed is the first to run, so a parent's later stage has to be pushed before
  // its children.
  void push(node_ptr n, int stage, be_ptr held = nullptr) { todo_.push_back({n, stage, held}); }
  // Evaluates a child after the frame of its parent resumes.
  void then_eval(node_ptr parent, int stage, node_ptr child, be_ptr held = nullptr) {
    push(parent, stage, held);
    push(child, 0);
  }

  bool is_frozen(node_ptr name) { return SymbTable_is_symbol_frozen_var(enc_->symb_table, name); }

  // An untimed name is only looked up, while a timed one may make the encoder allocate frames up
  // to that time.
  be_ptr variable(node_ptr name) {
    return time_ < 0 ? BeEnc_name_to_untimed(enc_, name) : BeEnc_name_to_timed(enc_, name, time_);
  }

  // The promise not to return rests on ErrorMgr_internal_error not coming back; the cases of enter
  // that end in that call without a return lean on it too.
  [[noreturn]] void unexpected(node_ptr n) {
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_), "%N\n", n);
    ErrorMgr_internal_error(errors_,
                            time_ < 0
                                ? "bmc_conv_bexp2be_recur: Unexpected case value. Node type = %d\n"
                                : "bmc_apply_time_on_expr: Unexpected case value. Node type = %d\n",
                            node_get_type(n));
  }

  // The caller stores the result under the node, so meeting the same FAILURE again finds it in the
  // table and does not repeat the warning.
  be_ptr failure(node_ptr n) {
    switch (ErrorMgr_failure_get_kind(errors_, n)) {
    case FAILURE_CASE_NOT_EXHAUSTIVE:
      ErrorMgr_warning_case_not_exhaustive(errors_, n);
      break;
    case FAILURE_DIV_BY_ZERO:
      ErrorMgr_warning_possible_div_by_zero(errors_, n);
      break;
    case FAILURE_ARRAY_OUT_OF_BOUNDS:
      ErrorMgr_warning_possible_array_out_of_bounds(errors_, n);
      break;
    default:
      ErrorMgr_report_failure_node(errors_, n);
    }
    return Be_Truth(be_);
  }

  void enter(node_ptr n) {
    if (n == Nil) {
      done(Nil, Be_Truth(be_));
      return;
    }
    if (be_ptr known = lookup(n)) {
      values_.push_back(known);
      return;
    }
    switch (node_get_type(n)) {
    case TRUEEXP:
      done(n, Be_Truth(be_));
      return;
    case FALSEEXP:
      done(n, Be_Falsity(be_));
      return;
    case NUMBER: {
      const int v = node_get_int(n);
      if (v == 0 || v == 1) {
        done(n, v == 1 ? Be_Truth(be_) : Be_Falsity(be_));
        return;
      }
      if (time_ >= 0) {
        ErrorMgr_internal_error(errors_, "bmc_apply_time_on_expr: Unexpected number value [%d]\n",
                                v);
      }
      unexpected(n);
    }
    case DOT:
    case BIT:
    case ARRAY:
      done(n, variable(n));
      return;
    case NEXT:
      // A NEXT node is itself a name in the encoder's table, entered there when its state variable
      // is committed, so the whole node is looked up and not its operand.
      done(n, is_frozen(car(n)) ? BeEnc_name_to_untimed(enc_, car(n))
                                : BeEnc_name_to_untimed(enc_, n));
      return;
    case NOT:
      then_eval(n, 1, car(n));
      return;
    case AND:
    case CONS:
    case OR:
    case XOR:
    case XNOR:
    case IMPLIES:
    case IFF:
    case EQUAL:
    case ASSIGN:
      push(n, 1);
      push(cdr(n), 0);
      push(car(n), 0);
      return;
    case CASE:
    case IFTHENELSE:
      // The condition goes first and alone. When it turns out constant, the other branch is never
      // entered, so a FAILURE standing there as the default of an exhaustive CASE gives no
      // warning.
      then_eval(n, 1, car(car(n)));
      return;
    case ATTIME:
      if (time_ >= 0) unexpected(n);
      // The nested converter refuses a further ATTIME, so this recursion is one level deep at
      // most. Storing the result in the lasting memo is sound because the ATTIME node includes the
      // time.
      done(n, Converter(enc_, node_get_int(cdr(n))).run(car(n)));
      return;
    case FAILURE:
      done(n, failure(n));
      return;
    case ATOM:
      ErrorMgr_internal_error(errors_, "Not DOT node as variable has been found!\n");
    case UNSIGNED_WORD:
      ErrorMgr_internal_error(errors_, "Words cannot be met in boolean expressions!\n");
    default:
      unexpected(n);
    }
  }

  void resume(const Frame& f) {
    node_ptr n = f.n;
    switch (node_get_type(n)) {
    case NOT:
      done(n, Be_Not(be_, pop()));
      return;
    case CASE:
    case IFTHENELSE:
      resume_case(f);
      return;
    default:
      break;
    }
    // The left operand was evaluated first and so lies below the right one; the order matters for
    // IMPLIES.
    be_ptr right = pop();
    be_ptr left = pop();
    be_ptr r = nullptr;
    switch (node_get_type(n)) {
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
      break;
    }
    done(n, r);
  }

  // Stages: 1 the condition is known; 2 a constant condition's branch is
  // known; 3 the then-branch is known; 4 both branches are known.
  void resume_case(const Frame& f) {
    node_ptr n = f.n;
    node_ptr then_branch = cdr(car(n));
    node_ptr rest = cdr(n);
    switch (f.stage) {
    case 1: {
      be_ptr cond = pop();
      if (Be_IsTrue(be_, cond)) {
        then_eval(n, 2, then_branch);
      } else if (Be_IsFalse(be_, cond)) {
        then_eval(n, 2, rest);
      } else {
        // The condition travels in the frame while the then-branch is evaluated on the value
        // stack.
        then_eval(n, 3, then_branch, cond);
      }
      return;
    }
    case 2:
      done(n, pop());
      return;
    case 3:
      // The condition and the then-branch wait on the value stack.
      values_.push_back(f.held);
      // The stack goes from t to t, c and by the swap to c, t. The else branch then lands on top,
      // and stage 4 pops e, t, c in that order.
      std::swap(values_[values_.size() - 1], values_[values_.size() - 2]);
      then_eval(n, 4, rest);
      return;
    default: {
      be_ptr e = pop();
      be_ptr t = pop();
      be_ptr c = pop();
      done(n, Be_Ite(be_, c, t, e));
    }
    }
  }

  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  TesselEnv_ptr env_;
  ErrorMgr_ptr errors_;
  int time_;
  hash_ptr memo_ = nullptr;
  std::unordered_map<node_ptr, be_ptr> local_;
  std::vector<Frame> todo_;
  std::vector<be_ptr> values_;
};

} // namespace

void be_conv_clean_memo(SymbTable_ptr st) {
  // Has to happen before the circuits' manager is deleted, or a later conversion with this symbol
  // table would find pointers into it.
  clear_assoc(memo_of(st));
}

void be_conv_memo_circuits(SymbTable_ptr st, std::vector<be_ptr>* out) {
  assoc_foreach(
      memo_of(st),
      [](void*, void* value, void* arg) {
        static_cast<std::vector<be_ptr>*>(arg)->push_back(static_cast<be_ptr>(value));
        return ST_CONTINUE;
      },
      out);
}

be_ptr Bmc_Conv_Bexp2Be(BeEnc_ptr be_enc, node_ptr expr) {
  return Converter(be_enc, -1).run(expr);
}

node_ptr Bmc_Conv_BexpList2BeList(BeEnc_ptr be_enc, node_ptr list) {
  std::vector<be_ptr> converted;
  for (node_ptr l = list; l != Nil; l = cdr(l))
    converted.push_back(Bmc_Conv_Bexp2Be(be_enc, car(l)));
  NodeMgr_ptr nodes = TesselEnv_nodes(be_enc->environment);
  node_ptr result = Nil;
  // Conversion runs forwards, so warnings come in list order; the cells are then built from the
  // tail, which keeps that order without reversing a list.
  for (auto it = converted.rbegin(); it != converted.rend(); ++it)
    result = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(*it), result);
  return result;
}
