// Projection, the core of structural elimination: the two algorithms
// (structural and low level) walk the prepared formula, miniscope and
// distribute it, block disjuncts against each other, split bodies into
// clusters and hand each remaining problem to the core engine.
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/qe/utils/QeLanguage.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <string>

using namespace qe_structural;

namespace {

class Eliminator {
public:
  explicit Eliminator(StructuralContext_ptr ctx) : ctx(ctx), env(ctx->env), opts(ctx->opts) {}

  // Structural algorithm: normalise once, then eliminate each quantification.
  node_ptr structural(node_ptr f) {
    f = next_to_leaves(env, f, false);
    trace_stage(__LINE__, "Reduced problem: ", f);
    f = Structural_Simplify(env, f, opts.inlining);
    trace_stage(__LINE__, "Simplified problem: ", f);
    f = structuralWff2Nnf(env, f);
    trace_stage(__LINE__, "NNF problem: ", f);
    return eliminate(f);
  }

  // Low-level algorithm: quantifiers moved into disjunctions first.
  node_ptr low_level(node_ptr f) {
    f = next_to_leaves(env, f, false);
    f = structuralWff2Nnf(env, f);
    if (opts.inlining) f = inline_bounded(ctx, f);
    f = Structural_Simplify(env, f, opts.inlining);
    low = true;
    return eliminate(prepare(f));
  }

private:
  StructuralContext_ptr ctx;
  TesselEnv_ptr env;
  QeStructuralOpts opts;
  bool low = false;

  // At verbose level 2, on the output stream: the location of the line
  // ("file/function/line: ") with the message, then the formula.
  void trace_stage(int line, const char* message, node_ptr f, const char* function = "structural",
                   int level = 2) {
    if (!opt_verbose_level_ge(TesselEnv_options(env), level)) return;
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_output(streams, "%s/%s/%d: %s", QE_STRUCTURAL_SOURCE, function, line, message);
    if (f != Nil) StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env), "%N", f);
    StreamMgr_print_output(streams, "\n");
  }
  // Formulas asserted around a projection (D'Agostino blocking); a result
  // found under them is not memoised.
  std::vector<node_ptr> blocking;

  // Miniscoping: the disjuncts of a quantified disjunction that do not
  // mention its variables go outside the quantification.
  node_ptr prepare(node_ptr n) {
    if (n == Nil || node_is_terminal(n) || !has_exist(n)) return n;
    if (node_get_type(n) != EXIST) return rebuild(env, n, prepare(car(n)), prepare(cdr(n)));
    node_ptr body = prepare(cdr(n));
    if (opts.dnf && node_get_type(body) == AND) body = distribute(body);
    if (node_get_type(body) != OR)
      return NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(n), body);
    std::set<node_ptr> q(bound(n));
    std::vector<node_ptr> disjuncts;
    collect(body, OR, &disjuncts);
    node_ptr shared = ExprMgr_false(em_of(env)), free = ExprMgr_false(em_of(env));
    for (node_ptr d : disjuncts)
      if (mentions(env, d, q))
        shared = structural_mk_or(env, shared, d);
      else
        free = structural_mk_or(env, free, d);
    node_ptr inner = NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(n), shared);
    return structural_mk_or(env, free, inner);
  }

  // With the DNF option: a conjunction with disjunctive conjuncts becomes
  // the disjunction of the products of one disjunct per such conjunct with
  // the other conjuncts (bounded, so that the products stay few).
  node_ptr distribute(node_ptr body) {
    std::vector<node_ptr> conjuncts;
    collect(body, AND, &conjuncts);
    node_ptr rest = ExprMgr_true(em_of(env));
    std::vector<std::vector<node_ptr>> ors;
    size_t products = 1;
    for (node_ptr c : conjuncts) {
      if (node_get_type(c) == OR) {
        std::vector<node_ptr> d;
        collect(c, OR, &d);
        if (products * d.size() <= kMaxProducts) {
          products *= d.size();
          ors.push_back(d);
          continue;
        }
      }
      rest = structural_mk_and(env, rest, c);
    }
    if (ors.empty()) return body;
    std::vector<node_ptr> terms{rest};
    for (const std::vector<node_ptr>& d : ors) {
      std::vector<node_ptr> next;
      for (node_ptr t : terms)
        for (node_ptr x : d)
          next.push_back(structural_mk_and(env, t, x));
      terms = next;
    }
    node_ptr r = ExprMgr_false(em_of(env));
    for (node_ptr t : terms)
      r = structural_mk_or(env, r, t);
    return r;
  }

  static constexpr size_t kMaxProducts = 64;

  static void collect(node_ptr e, int kind, std::vector<node_ptr>* out) {
    for (node_ptr n : collect_operands(e, kind))
      if (std::find(out->begin(), out->end(), n) == out->end()) out->push_back(n);
  }

  std::set<node_ptr> bound(node_ptr q) {
    std::set<node_ptr> s;
    for (node_ptr l = car(q); l != Nil; l = cdr(l))
      s.insert(car(l));
    return s;
  }

  node_ptr eliminate(node_ptr e) {
    if (e == Nil || node_is_terminal(e)) return e;
    if (node_get_type(e) == EXIST) return problem(e);
    if (!has_exist(e)) return e;
    if (node_get_type(e) == OR && low && opts.dagostino && mirrors()) {
      node_ptr r = blocked_disjunction(e);
      if (r != Nil) return r;
    }
    node_ptr l = eliminate(car(e));
    // A false conjunct makes the rest irrelevant.
    if (node_get_type(e) == AND && is_false_result(ctx, l)) return l;
    node_ptr r = eliminate(cdr(e));
    switch (node_get_type(e)) {
    case AND:
      return structural_mk_and(env, l, r);
    case OR:
      return structural_mk_or(env, l, r);
    case NOT:
      if (is_bdd_leaf(l)) return make_leaf(ctx, bdd_not(dd_of(ctx), leaf_bdd(l)));
      return ExprMgr_not(em_of(env), l);
    default:
      return rebuild(env, e, remove_bdd_leaves(ctx, l), remove_bdd_leaves(ctx, r));
    }
  }

  // Assertions never hold BDD leaves: the engines take expressions.
  void assert_on(StructuralElimEnv_ptr stack, node_ptr e) {
    StructuralElimEnv_assert(stack, remove_bdd_leaves(ctx, e));
  }

  bool mirrors() {
    return !StructuralContext_get_option_hybrid(ctx) && opts.qrx.engine == QE_QRX_ALLSMT;
  }

  // D'Agostino blocking: each quantified disjunct is projected with the
  // negations of the quantifier-free disjuncts and of the earlier results
  // asserted, so that the enumeration skips the cases they cover. Only for
  // disjuncts that are single quantifications over quantifier-free bodies
  // whose variables occur nowhere else in the disjunction (else the blocking
  // would constrain a bound variable); Nil when the disjunction is not so.
  node_ptr blocked_disjunction(node_ptr e) {
    std::vector<node_ptr> disjuncts;
    collect(e, OR, &disjuncts);
    node_ptr g = ExprMgr_false(em_of(env));
    std::vector<node_ptr> groups;
    std::set<node_ptr> free_vars, bound_vars;
    for (node_ptr d : disjuncts) {
      occurring(env, d, &free_vars);
      if (!has_exist(d)) {
        g = structural_mk_or(env, g, d);
        continue;
      }
      if (node_get_type(d) != EXIST || has_exist(cdr(d))) return Nil;
      groups.push_back(d);
      for (node_ptr l = car(d); l != Nil; l = cdr(l))
        bound_vars.insert(car(l));
    }
    for (node_ptr v : bound_vars)
      if (free_vars.count(v) != 0) return Nil;
    const size_t outer = blocking.size();
    if (node_get_type(g) != FALSEEXP) blocking.push_back(ExprMgr_not(em_of(env), g));
    node_ptr result = g;
    for (size_t i = 0; i < groups.size(); ++i) {
      StructuralElimEnv_ptr stack = StructuralElimEnv_create(ctx->enc, true);
      for (node_ptr b : blocking)
        assert_on(stack, b);
      node_ptr r = Nil;
      ErrorMgr_ptr errors = TesselEnv_errors(env);
      const int failed = ErrorMgr_protect(errors, [&] { r = problem(groups[i]); });
      StructuralElimEnv_destroy(stack);
      if (failed != 0) {
        blocking.resize(outer);
        ErrorMgr_tessel_exit(errors, 1);
      }
      if (i + 1 < groups.size())
        blocking.push_back(ExprMgr_not(em_of(env), remove_bdd_leaves(ctx, r)));
      result = structural_mk_or(env, result, r);
    }
    blocking.resize(outer);
    return result;
  }

  node_ptr problem(node_ptr q) {
    auto hit = blocking.empty() ? ctx->memo.find(q) : ctx->memo.end();
    if (hit != ctx->memo.end()) {
      if (opt_verbose_level_ge(TesselEnv_options(env), 2))
        trace_stage(__LINE__, "cache hit:", cdr(q), "problem");
      else
        trace_stage(__LINE__, "cache hit", Nil, "problem", 1);
      StructuralContext_increment_memoization_hits(ctx);
      return hit->second;
    }
    // Quantifications inside the body go first.
    node_ptr defs = Nil;
    node_ptr inner = remove_bdd_leaves(ctx, eliminate(cdr(q)));
    node_ptr body = simplify_quantification(
        env, NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(q), inner), opts.inlining, &defs);
    node_ptr result;
    if (node_get_type(body) != EXIST) {
      result = body;
    } else {
      std::set<node_ptr> vars = bound(body);
      Set_t qset = Set_MakeEmpty();
      for (node_ptr v : vars)
        qset = Set_AddMember(qset, v);
      StructuralElimEnv_ptr stack = StructuralElimEnv_create(
          ctx->enc, !StructuralContext_get_option_hybrid(ctx) && opts.qrx.engine == QE_QRX_ALLSMT);
      ErrorMgr_ptr errors = TesselEnv_errors(env);
      const int failed = ErrorMgr_protect(errors, [&] {
        result = opts.analyze_conjuncts
                     ? clusters(stack, qset, cdr(body), vars)
                     : (assert_on(stack, cdr(body)), project(stack, cdr(body), vars));
      });
      StructuralElimEnv_destroy(stack);
      Set_ReleaseSet(qset);
      if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
    }
    result = structural_mk_and(env, defs, result);
    if (blocking.empty()) ctx->memo[q] = result;
    return result;
  }

  // The body split into its independent part and its clusters, which are
  // projected smallest first; with incrementality each projection keeps the
  // earlier clusters and results asserted, with preassert the whole body.
  node_ptr clusters(StructuralElimEnv_ptr stack, Set_t qset, node_ptr body,
                    const std::set<node_ptr>& vars) {
    std::vector<node_ptr> list = Structural_Add_indep_conjs(env, qset, body);
    OptsHandler_ptr options = TesselEnv_options(env);
    if (get_verbose_level(options) >= 1) {
      Logger_log(TesselEnv_logger(env), "%s/%s/%d: %s", QE_STRUCTURAL_SOURCE, "eliminate_problem",
                 __LINE__, "");
      Logger_log(TesselEnv_logger(env), "partial problem, %d clusters\n",
                 static_cast<int>(list.size()) - 1);
    }
    if (get_verbose_level(options) >= 2) print_clusters(list, vars);
    node_ptr p = list.front();
    list.erase(list.begin());
    if (opts.preassert_conjuncts)
      assert_on(stack, body);
    else if (opts.incrementality)
      assert_on(stack, p);
    while (!list.empty()) {
      auto smallest = std::min_element(list.begin(), list.end(), [&](node_ptr a, node_ptr b) {
        return Set_GiveCardinality(StructuralContext_occurring(ctx, a)) <
               Set_GiveCardinality(StructuralContext_occurring(ctx, b));
      });
      node_ptr c = *smallest;
      list.erase(smallest);
      if (!opts.preassert_conjuncts) {
        if (opts.incrementality)
          StructuralElimEnv_push(stack);
        else
          assert_on(stack, p);
        assert_on(stack, c);
      }
      node_ptr r = project(stack, c, vars);
      if (!opts.preassert_conjuncts && !list.empty()) {
        if (opts.incrementality) {
          StructuralElimEnv_push(stack);
          assert_on(stack, r);
        } else {
          StructuralElimEnv_reset(stack);
        }
      }
      p = structural_mk_and(env, p, r);
    }
    if (get_verbose_level(options) >= 2) Logger_log(TesselEnv_logger(env), "\n");
    return p;
  }

  // The cluster matrix: per list element (the independent part, then the
  // clusters in the order they are projected) an x for each quantified
  // variable that occurs in it, then for each other variable that occurs in
  // it the number of elements it occurs in (':' for ten or more).
  void print_clusters(const std::vector<node_ptr>& list, const std::set<node_ptr>& q) {
    std::vector<node_ptr> order(list.begin() + 1, list.end());
    std::stable_sort(order.begin(), order.end(), [&](node_ptr a, node_ptr b) {
      return Set_GiveCardinality(StructuralContext_occurring(ctx, a)) <
             Set_GiveCardinality(StructuralContext_occurring(ctx, b));
    });
    order.insert(order.begin(), list.front());
    NodeList_ptr all = StructuralContext_get_all_vars(ctx);
    std::vector<node_ptr> vars;
    for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      vars.push_back(NodeList_get_elem_at(all, it));
    NodeList_destroy(all);
    auto occurs = [&](node_ptr element, node_ptr v) {
      return Set_IsMember(StructuralContext_occurring(ctx, element), v);
    };
    Logger_ptr logger = TesselEnv_logger(env);
    for (node_ptr element : order) {
      std::string line;
      for (node_ptr v : vars)
        if (q.count(v) != 0) line += occurs(element, v) ? 'x' : '.';
      line += ' ';
      for (node_ptr v : vars) {
        if (q.count(v) != 0) continue;
        if (!occurs(element, v)) {
          line += '.';
          continue;
        }
        const long count = std::count_if(list.begin(), list.end(),
                                         [&](node_ptr other) { return occurs(other, v); });
        line += static_cast<char>('0' + std::min(count, 10L));
      }
      Logger_nlog(logger, TesselEnv_wff_printer(env), "%s  %N\n", line.c_str(), element);
    }
  }

  // The projection of the conjunction asserted on the stack onto the free
  // variables of the problem f (those outside vars), by the core engine.
  node_ptr project(StructuralElimEnv_ptr stack, node_ptr f, const std::set<node_ptr>& vars) {
    std::set<node_ptr> occ;
    occurring(env, f, &occ);
    Set_t keep = Set_MakeEmpty(), elim = Set_MakeEmpty();
    for (node_ptr v : occ)
      if (vars.count(v) == 0)
        keep = Set_AddMember(keep, v);
      else
        elim = Set_AddMember(elim, v);
    node_ptr conj = StructuralElimEnv_get_asserted_conjunction(stack);
    QrxEnc_ptr enc = StructuralElimEnv_get_qrx_encoder(stack);
    const bool timed = !ctx->untimed;
    node_ptr r = Nil;
    ErrorMgr_ptr errors = TesselEnv_errors(env);
    const int failed = ErrorMgr_protect(errors, [&] {
      if (Set_IsEmpty(elim)) {
        r = f;
      } else if (opts.core_engine == QE_STRUCTURAL_CORE_HYBRID) {
        bdd_ptr b = Qe_Hybrid_allsmt(opts.hybrid, opts.hybrid.backjumping, env, keep, conj);
        if (opts.genbdds) {
          r = make_leaf(ctx, b);
        } else {
          r = BddEnc_bdd_to_expr(ctx->bdd, b);
          bdd_free(dd_of(ctx), b);
        }
      } else if (opts.qrx.engine == QE_QRX_ALLSMT) {
        // The kept variables are finite: the BDD encoder encodes the result.
        r = timed ? Qe_Qrx_timed_allsmt(enc, keep) : Qe_Qrx_untimed_allsmt(enc, keep);
        if (opts.genbdds) r = make_leaf(ctx, BddEnc_expr_to_bdd(ctx->bdd, r, Nil));
      } else {
        Set_t in_conj = qe_get_variables(env, conj);
        Set_t qv = Set_MakeEmpty();
        for (Set_Iterator_t it = Set_GetFirstIter(in_conj); !Set_IsEndIter(it);
             it = Set_GetNextIter(it))
          if (vars.count(Set_GetMember(in_conj, it)) != 0)
            qv = Set_AddMember(qv, Set_GetMember(in_conj, it));
        Set_ReleaseSet(in_conj);
        r = timed ? Qe_Qrx_timed_exist_elim(enc, conj, qv, opts.qrx)
                  : Qe_Qrx_untimed_exist_elim(enc, conj, qv, opts.qrx);
        Set_ReleaseSet(qv);
      }
    });
    Set_ReleaseSet(keep);
    Set_ReleaseSet(elim);
    if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
    return r;
  }
};

} // namespace

node_ptr Structural_EliminateQuantifiers(StructuralContext_ptr ctx, SymbTable_ptr,
                                         node_ptr formula) {
  Eliminator e(ctx);
  return e.structural(formula);
}

node_ptr Structural_LowLevel_QuantElim(StructuralContext_ptr ctx, SymbTable_ptr, node_ptr formula) {
  Eliminator e(ctx);
  return e.low_level(formula);
}
