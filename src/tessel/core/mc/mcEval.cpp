// The evaluator of CTL formulas into sets of states. Propositional
// subformulas go to the encoder in one piece; the temporal and Boolean
// structure above them is walked with an explicit stack (operands left to
// right, then the bounds), each operator applied to its operands' sets,
// complemented where the operator is the dual of an existential one.
#include "tessel/core/mc/mcEval.h"

#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/mc/mc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/wff/wff.h"

#include <vector>

namespace {

// How an operator node keeps its operands.
enum class Shape {
  None,         // not an operator of the evaluator: handed to the encoder
  Unary,        // car
  Binary,       // car, cdr
  Bounded,      // car; cdr a TWODOTS range
  BoundedUntil, // car holds f and g; cdr a TWODOTS range
};

Shape shape_of(int type) {
  switch (type) {
  case NOT:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
    return Shape::Unary;
  case AND:
  case OR:
  case XOR:
  case XNOR:
  case IMPLIES:
  case IFF:
  case EU:
  case AU:
    return Shape::Binary;
  case EBF:
  case EBG:
  case ABF:
  case ABG:
    return Shape::Bounded;
  case EBU:
  case ABU:
    return Shape::BoundedUntil;
  default:
    return Shape::None;
  }
}

// The signs of an operator: the result's and each operand's (1 keeps the
// set, -1 complements it).
struct Signs {
  int result;
  int left;
  int right;
};

Signs signs_of(int type) {
  switch (type) {
  case XNOR:
    return {1, 1, -1};
  case IMPLIES:
    return {1, -1, 1};
  case IFF:
    return {-1, 1, 1};
  case AX:
  case AF:
  case AG:
  case ABF:
  case ABG:
    return {-1, -1, -1};
  default:
    return {1, 1, 1};
  }
}

class Evaluator {
public:
  Evaluator(BddFsm_ptr fsm, BddEnc_ptr enc)
      : fsm_(fsm), enc_(enc), dd_(BddEnc_get_dd_manager(enc)),
        st_(BaseEnc_get_symb_table(BASE_ENC(enc))),
        errors_(TesselEnv_errors(EnvObject_get_environment(ENV_OBJECT(enc)))) {}

  ~Evaluator() {
    for (Frame& f : stack_)
      for (int i = 0; i < f.nops; ++i)
        bdd_free(dd_, f.ops[i]);
    if (result_ != nullptr) bdd_free(dd_, result_);
  }

  bdd_ptr run(node_ptr n, node_ptr context) {
    stack_.push_back({n, context});
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (!f.expanded) {
        expand(f);
        continue;
      }
      if (f.next < f.kids) {
        const int k = f.next++;
        stack_.push_back({f.kid[k], f.ctx});
        continue;
      }
      finish(apply(f));
    }
    bdd_ptr r = result_;
    result_ = nullptr;
    return r;
  }

private:
  struct Frame {
    node_ptr n;
    node_ptr ctx;
    bool expanded = false;
    int kids = 0; // operands to evaluate
    int next = 0; // the next of them
    node_ptr kid[2] = {Nil, Nil};
    int nops = 0; // operands evaluated
    bdd_ptr ops[2] = {nullptr, nullptr};
  };

  // The top frame's value: handed to the frame below, or the result.
  void finish(bdd_ptr value) {
    Frame& f = stack_.back();
    for (int i = 0; i < f.nops; ++i)
      bdd_free(dd_, f.ops[i]);
    f.nops = 0;
    stack_.pop_back();
    if (stack_.empty()) {
      result_ = value;
    } else {
      Frame& parent = stack_.back();
      parent.ops[parent.nops++] = value;
    }
  }

  bdd_ptr propositional(node_ptr n, node_ptr ctx) {
    bdd_ptr r = BddEnc_expr_to_bdd(enc_, n, ctx);
    if (r == nullptr)
      ErrorMgr_rpterr(errors_, "eval_ctl_spec: res = NULL after a call to \"eval\".");
    return r;
  }

  void expand(Frame& f) {
    for (;;) {
      if (f.n == Nil) return finish(bdd_true(dd_));
      tessel_yylineno = node_get_lineno(f.n);
      if (node_get_type(f.n) != CONTEXT) break;
      f.ctx = car(f.n);
      f.n = cdr(f.n);
    }
    const int type = node_get_type(f.n);
    const Shape shape = shape_of(type);
    if (shape == Shape::None || Wff_is_propositional(st_, f.n, f.ctx, false))
      return finish(propositional(f.n, f.ctx));
    f.expanded = true;
    switch (shape) {
    case Shape::Unary:
    case Shape::Bounded:
      f.kids = 1;
      f.kid[0] = car(f.n);
      break;
    case Shape::Binary:
      f.kids = 2;
      f.kid[0] = car(f.n);
      f.kid[1] = cdr(f.n);
      break;
    case Shape::BoundedUntil:
      f.kids = 2;
      f.kid[0] = car(car(f.n));
      f.kid[1] = cdr(car(f.n));
      break;
    case Shape::None:
      break;
    }
  }

  bdd_ptr apply(Frame& f) {
    tessel_yylineno = node_get_lineno(f.n);
    const int type = node_get_type(f.n);
    int lower = 0, upper = 0;
    const Shape shape = shape_of(type);
    if (shape == Shape::Bounded || shape == Shape::BoundedUntil) {
      node_ptr range = cdr(f.n);
      lower = BddEnc_eval_num(enc_, car(range), f.ctx);
      upper = BddEnc_eval_num(enc_, cdr(range), f.ctx);
    }
    ErrorMgr_set_the_node(errors_, f.n);
    const Signs s = signs_of(type);
    BddHeld a(dd_, BddEnc_eval_sign_bdd(enc_, f.ops[0], s.left));
    BddHeld b(dd_, f.nops > 1 ? BddEnc_eval_sign_bdd(enc_, f.ops[1], s.right) : nullptr);
    BddHeld r(dd_, nullptr);
    switch (type) {
    case AND:
      r.reset(bdd_and(dd_, a, b));
      break;
    case OR:
    case IMPLIES:
      r.reset(bdd_or(dd_, a, b));
      break;
    case XOR:
    case XNOR:
    case IFF:
      r.reset(bdd_xor(dd_, a, b));
      break;
    case NOT:
      r.reset(bdd_not(dd_, a));
      break;
    case EX:
    case AX:
      r.reset(ex(fsm_, a));
      break;
    case EF:
    case AG:
      r.reset(ef(fsm_, a));
      break;
    case EG:
    case AF:
      r.reset(eg(fsm_, a));
      break;
    case EU:
      r.reset(eu(fsm_, a, b));
      break;
    case AU:
      r.reset(au(fsm_, a, b));
      break;
    case EBU:
      r.reset(ebu(fsm_, a, b, lower, upper));
      break;
    case ABU:
      r.reset(abu(fsm_, a, b, lower, upper));
      break;
    case EBF:
    case ABG:
      r.reset(ebf(fsm_, a, lower, upper));
      break;
    case EBG:
    case ABF:
      r.reset(ebg(fsm_, a, lower, upper));
      break;
    default:
      error_unreachable_code();
    }
    return BddEnc_eval_sign_bdd(enc_, r, s.result);
  }

  BddFsm_ptr fsm_;
  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  SymbTable_ptr st_;
  ErrorMgr_ptr errors_;
  std::vector<Frame> stack_; // frames whose value is pending, innermost last
  bdd_ptr result_ = nullptr; // the value of the whole formula
};

} // namespace

bdd_ptr eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  ParserLineScope line;
  Evaluator e(fsm, enc);
  return e.run(n, context);
}

node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr list, node_ptr context) {
  NodeMgr_ptr nodes = TesselEnv_nodes(EnvObject_get_environment(ENV_OBJECT(enc)));
  // The list's spine first, then the sets rebuilt from its end.
  std::vector<node_ptr> spine;
  for (node_ptr l = list; l != Nil && node_get_type(l) == CONS; l = cdr(l))
    spine.push_back(l);
  node_ptr tail = Nil;
  if (!spine.empty() && cdr(spine.back()) != Nil) {
    tail = NodeMgr_find_node(
        nodes, BDD, reinterpret_cast<node_ptr>(eval_ctl_spec(fsm, enc, cdr(spine.back()), context)),
        Nil);
  } else if (spine.empty() && list != Nil) {
    return NodeMgr_find_node(
        nodes, BDD, reinterpret_cast<node_ptr>(eval_ctl_spec(fsm, enc, list, context)), Nil);
  }
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    node_ptr head = NodeMgr_find_node(
        nodes, BDD, reinterpret_cast<node_ptr>(eval_ctl_spec(fsm, enc, car(*it), context)), Nil);
    tail = NodeMgr_find_node(nodes, CONS, head, tail);
  }
  return tail;
}

void free_formula_list(DDMgr_ptr dd, node_ptr list) {
  std::vector<node_ptr> todo{list};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    if (node_get_type(n) == BDD) {
      bdd_free(dd, reinterpret_cast<bdd_ptr>(car(n)));
    } else if (node_get_type(n) == CONS) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    }
  }
}
