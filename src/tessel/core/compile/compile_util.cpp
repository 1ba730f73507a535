// Expression and symbol utilities of the compile package: identifiers named
// after printed expressions, and the two rewritings the property layer applies before checking a
// property: popping distributive temporal operators and expanding bounded
// temporal operators into nested next-time and previous-time operators.
// Ordering a list of variables by an ordering list closes the package.
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/utils/parser_lineno.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

// The printed form of an expression with the wff printer.
std::string printed(TesselEnv_ptr env, node_ptr expr) {
  char* text = sprint_node(TesselEnv_wff_printer(env), expr);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

bool is_universal(node_ptr n) {
  if (n == Nil) return false;
  const int t = node_get_type(n);
  return ((t == OP_GLOBAL || t == OP_HISTORICAL) && cdr(n) == Nil) || t == AG;
}

bool is_existential(node_ptr n) {
  if (n == Nil) return false;
  const int t = node_get_type(n);
  return ((t == OP_FUTURE || t == OP_ONCE) && cdr(n) == Nil) || t == EF;
}

// A rewriting of temporal formulas: a post-order walk on an explicit stack
// (long conjunctions cost no call depth) whose results are memoised on the
// (hash-consed) input node for one call. A context's body is rewritten in
// place; derived walks choose the parts rewritten below other nodes (parts,
// false for both children) and the node's rewriting from them (compute).
template <typename Derived> class TemporalRewrite {
public:
  explicit TemporalRewrite(TesselEnv_ptr env) : nodes_(TesselEnv_nodes(env)) {}

  node_ptr run(node_ptr n) {
    return PostOrderWalk<node_ptr, Derived>(static_cast<Derived&>(*this)).run(n, 0);
  }

  bool leaf(node_ptr n, int, node_ptr& out) {
    if (n == Nil || Compile_is_leaf_kind(n)) {
      out = n;
      return true;
    }
    auto hit = memo_.find(n);
    if (hit == memo_.end()) return false;
    out = hit->second;
    return true;
  }

  void children(node_ptr n, int, node_ptr kids[2], int[2]) {
    if (node_get_type(n) == CONTEXT) {
      kids[1] = cdr(n);
    } else if (!static_cast<Derived*>(this)->parts(n, kids)) {
      kids[0] = car(n);
      kids[1] = cdr(n);
    }
  }

  node_ptr combine(node_ptr n, int, node_ptr l, node_ptr r) {
    // What a node is rewritten into is located where the node was.
    ParserLineScope line(node_get_lineno(n));
    node_ptr result = node_get_type(n) == CONTEXT ? make(CONTEXT, car(n), r)
                                                  : static_cast<Derived*>(this)->compute(n, l, r);
    memo_.emplace(n, result);
    return result;
  }

protected:
  node_ptr make(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes_, type, l, r); }

private:
  NodeMgr_ptr nodes_;
  std::unordered_map<node_ptr, node_ptr> memo_;
};

// Simplification by popping distributive operators.
class DistribPopper : public TemporalRewrite<DistribPopper> {
public:
  using TemporalRewrite::TemporalRewrite;

  // What is simplified below n: the operand of a repeated operator, or the
  // operands of the conjunction or disjunction below a distributive one.
  bool parts(node_ptr n, node_ptr kids[2]) {
    if (is_repeated(n)) {
      kids[0] = car(n);
    } else if (distributes(n)) {
      kids[0] = car(car(n));
      kids[1] = cdr(car(n));
    } else {
      return false;
    }
    return true;
  }

  // The simplified n from its simplified parts (those children() chose).
  node_ptr compute(node_ptr n, node_ptr l, node_ptr r) {
    const int t = node_get_type(n);
    if (is_repeated(n)) return l;

    if (t == AND || t == OR) {
      const bool pops = t == AND ? is_universal(l) : is_existential(l);
      if (pops && l != Nil && r != Nil && node_get_type(l) == node_get_type(r) && cdr(l) == cdr(r))
        return run(same_op(l, make(t, car(l), car(r))));
      return make(t, l, r);
    }

    if (distributes(n)) {
      bool lost = false;
      auto strip = [&](node_ptr operand) {
        if (operand != Nil && node_get_type(operand) == t && cdr(operand) == cdr(n)) {
          lost = true;
          return car(operand);
        }
        return operand;
      };
      l = strip(l);
      r = strip(r);
      node_ptr rebuilt = same_op(n, make(node_get_type(car(n)), l, r));
      return lost ? run(rebuilt) : rebuilt;
    }

    return make(t, l, r);
  }

private:
  // The same operator (type and bound) as op over a new operand.
  node_ptr same_op(node_ptr op, node_ptr operand) {
    return make(node_get_type(op), operand, cdr(op));
  }

  // Idempotence: G G a -> G a, EF EF a -> EF a.
  static bool is_repeated(node_ptr n) {
    return (is_universal(n) || is_existential(n)) && car(n) != Nil &&
           node_get_type(car(n)) == node_get_type(n) && cdr(car(n)) == cdr(n);
  }

  // G over a conjunction, F over a disjunction.
  static bool distributes(node_ptr n) {
    if (car(n) == Nil) return false;
    return (is_universal(n) && node_get_type(car(n)) == AND) ||
           (is_existential(n) && node_get_type(car(n)) == OR);
  }
};

// Expansion of bounded temporal operators.
class BoundedOpRemover : public TemporalRewrite<BoundedOpRemover> {
public:
  using TemporalRewrite::TemporalRewrite;

  // The operand of a bounded G, F, H or O, or the two operands of a
  // bounded U or S.
  bool parts(node_ptr n, node_ptr kids[2]) {
    const int t = node_get_type(n);
    if (is_bounded_unary(n)) {
      kids[0] = car(n);
    } else if (t == BOUNDED_UNTIL || t == BOUNDED_SINCE) {
      kids[0] = car(car(n));
      kids[1] = cdr(car(n));
    } else {
      return false;
    }
    return true;
  }

  // The rewritten n from its rewritten parts (those children() chose).
  node_ptr compute(node_ptr n, node_ptr l, node_ptr r) {
    const int t = node_get_type(n);
    if (is_bounded_unary(n)) {
      const bool future = t == OP_GLOBAL || t == OP_FUTURE;
      const bool conj = t == OP_GLOBAL || t == OP_HISTORICAL;
      const int step = future ? OP_NEXT : (t == OP_HISTORICAL ? OP_NOTPRECNOT : OP_PREC);
      return unfold_unary(t, l, cdr(n), conj ? AND : OR, step);
    }
    if (t == BOUNDED_UNTIL || t == BOUNDED_SINCE) {
      const bool until = t == BOUNDED_UNTIL;
      return unfold_binary(until ? UNTIL : SINCE, l, r, cdr(n), until ? OP_NEXT : OP_PREC);
    }
    return make(t, l, r);
  }

private:
  static bool is_number(node_ptr n) { return n != Nil && node_get_type(n) == NUMBER; }

  static bool is_bounded_unary(node_ptr n) {
    const int t = node_get_type(n);
    return (t == OP_GLOBAL || t == OP_FUTURE || t == OP_HISTORICAL || t == OP_ONCE) &&
           cdr(n) != Nil;
  }

  // G, F, H, O with bound [l, h] over p: join is AND or OR, step X or Z/Y.
  node_ptr unfold_unary(int op, node_ptr p, node_ptr bound, int join, int step) {
    node_ptr low = car(bound);
    node_ptr high = cdr(bound);
    const int l = is_number(low) ? node_get_int(low) : 0;
    node_ptr result;
    if (is_number(high)) {
      result = p;
      for (int i = l; i < node_get_int(high); ++i)
        result = make(join, p, make(step, result, Nil));
    } else {
      result = make(op, p, Nil);
    }
    for (int i = 0; i < l; ++i)
      result = make(step, result, Nil);
    return result;
  }

  // a U[l, h] b (or S with Y).
  node_ptr unfold_binary(int op, node_ptr a, node_ptr b, node_ptr bound, int step) {
    node_ptr low = car(bound);
    node_ptr high = cdr(bound);
    const int l = is_number(low) ? node_get_int(low) : 0;
    node_ptr result;
    if (is_number(high)) {
      result = b;
      for (int i = l; i < node_get_int(high); ++i)
        result = make(OR, b, make(AND, a, make(step, result, Nil)));
    } else {
      result = make(op, a, b);
    }
    for (int i = 0; i < l; ++i)
      result = make(AND, a, make(step, result, Nil));
    return result;
  }
};

void log_rewrite(TesselEnv_ptr env, node_ptr before, node_ptr after, const char* unchanged,
                 const char* changed) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!opt_verbose_level_gt(opts, 6)) return;
  auto* logger = TesselEnv_logger(env);
  if (before == after)
    Logger_log(logger, "%s", unchanged);
  else
    Logger_nlog(logger, TesselEnv_wff_printer(env), changed, after);
}

} // namespace

bool Compile_is_leaf_kind(node_ptr n) {
  switch (node_get_type(n)) {
  case FAILURE:
  case BOOLEAN:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case DOT:
  case BIT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case UWCONST:
  case SWCONST:
  case TIME:
    return true;
  default:
    return false;
  }
}

node_ptr Compile_Util_symbol_from_expr(TesselEnv_ptr env, node_ptr expr, const char* prefix,
                                       const char* suffix) {
  std::string text = printed(env, expr);
  bool dropped = false;
  if ((prefix[0] != '\0' || suffix[0] != '\0') && !text.empty() && text[0] == '"') {
    text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    dropped = true;
  }
  node_ptr atom = sym_intern(env, (std::string(prefix) + text + suffix).c_str());
  if (!dropped) return atom;

  std::string name = printed(env, atom);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  return sym_intern(env, ("\"" + name + "\"").c_str());
}

node_ptr Compile_pop_distrib_ops(TesselEnv_ptr env, node_ptr formula) {
  node_ptr result = DistribPopper(env).run(formula);
  log_rewrite(env, formula, result, "-- No simplification occured\n",
              "-- The simplified formula is: \"%N\"\n");
  return result;
}

node_ptr Compile_remove_ltl_bop(TesselEnv_ptr env, node_ptr formula) {
  node_ptr result = BoundedOpRemover(env).run(formula);
  log_rewrite(env, formula, result, "-- No bounded operators have been rewritten\n",
              "-- The rewritten formula is: \"%N\"\n");
  return result;
}

Set_t Compile_make_sorted_vars_list_from_order(SymbTable_ptr st, NodeList_ptr vars,
                                               NodeList_ptr vars_order) {
  auto resolved = [st](node_ptr name) {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, Nil));
  };
  Set_t result = Set_MakeEmpty();
  for (ListIter_ptr i = NodeList_get_first_iter(vars_order); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr name = resolved(NodeList_get_elem_at(vars_order, i));
    if (NodeList_belongs_to(vars, name)) result = Set_AddMember(result, name);
  }
  for (ListIter_ptr i = NodeList_get_first_iter(vars); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    result = Set_AddMember(result, resolved(NodeList_get_elem_at(vars, i)));
  return result;
}
