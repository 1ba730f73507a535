// Strategies of guided reachability and the machines of their leaves.
#include "caldra/core/gr/grUtils.h"

#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/trans/bdd/Cluster.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace {

// Deeper strategies are refused: normalising and evaluating them recurse.
constexpr int kMaxDepth = 2000;

// These kinds are taken whole: the Normaliser returns such a node as it is and
// gr_utils_sere_is_propositional doesn't look inside. ARRAY and DOT are among them although they
// have children, so an index or a qualified name is never rebuilt.
bool is_leaf_kind(int t) {
  switch (t) {
  case FAILURE:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case DOT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return true;
  default:
    return false;
  }
}

// Kinds whose two children are both ordinary expressions. The Normaliser and
// gr_utils_sere_is_propositional share this list, so a kind added here is at once rebuilt by the
// one and accepted by the other.
bool is_binary_kind(int t) {
  switch (t) {
  case TWODOTS:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case AND:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case UNION:
  case SETIN:
  case MOD:
  case PLUS:
  case TIMES:
  case DIVIDE:
  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE:
  case BIT_SELECTION:
  case EXTEND:
  case WRESIZE:
    return true;
  default:
    return false;
  }
}

bool is_sere_kind(int t) {
  return t == PSL_SERE || t == PSL_SERE_CONCAT || t == PSL_SERE_COMPOUND || t == PSL_SERE_REPEATED;
}

// Rebuilds a strategy bottom-up through the node manager and collects the guards it meets. The
// in_psl flag tells the two levels apart: it is true while the walk is among SERE operators and
// turns false for good below the first ordinary operator. Refusals don't return; they unwind
// through the error manager, so a caller needs ErrorMgr_protect around run or further out.
class Normaliser {
public:
  // The list of terms is held by reference and appended to, so it must outlive the object, and
  // what it already contains takes part in the duplicate test.
  Normaliser(TesselEnv_ptr env, std::vector<node_ptr>& terms)
      : env_(env), nm_(TesselEnv_nodes(env)), errors_(TesselEnv_errors(env)),
        streams_(TesselEnv_streams(env)), terms_(terms) {}

  node_ptr run(node_ptr e, bool in_psl, int depth) {
    // The root has depth 0 and each nested call adds one, so a node at depth 2000 is still
    // accepted and one at 2001 is refused. The test comes first, before the recursion can go any
    // deeper.
    if (depth > kMaxDepth)
      ErrorMgr_rpterr(errors_, "PSL strategy expression is nested too deeply.");
    if (e == Nil) return Nil;
    const int t = node_get_type(e);
    node_ptr r = Nil;
    bool term = false;
    if (is_leaf_kind(t)) {
      r = e;
      term = true;
    } else if (t == CONTEXT) {
      // The context itself is kept and only the body is rebuilt. The body counts as an ordinary
      // expression, and the guard that gets collected is the whole CONTEXT node, so its names can
      // still be resolved in the right scope.
      r = find(t, car(e), run(cdr(e), false, depth + 1));
      term = true;
    } else if (t == CASE || t == IFTHENELSE) {
      node_ptr branch = car(e);
      node_ptr rest = cdr(e);
      // The rest is the next arm of the chain, so a case with n arms uses up about n levels of the
      // depth limit. The FAILURE node that may end the chain is passed on untouched.
      node_ptr nrest =
          rest != Nil && node_get_type(rest) == FAILURE ? rest : run(rest, false, depth + 1);
      // The condition and value pair is rebuilt under its own node type and is never collected as
      // a term; only the complete case is one.
      node_ptr nbranch = find(node_get_type(branch), run(car(branch), false, depth + 1),
                              run(cdr(branch), false, depth + 1));
      r = find(t, nbranch, nrest);
      term = true;
    } else if (is_binary_kind(t) || t == XNOR) {
      // Looking ahead here makes the message show the whole conjunction or disjunction. Without it
      // the walk would go down and could at best complain about the operand alone.
      if ((t == OR || t == AND) && gr_utils_is_expr_psl(e)) sere_below_expression(e);
      r = find(t, run(car(e), false, depth + 1), run(cdr(e), false, depth + 1));
      term = true;
    } else if (t == NOT || t == UMINUS || t == CAST_BOOL || t == CAST_WORD1 || t == CAST_SIGNED ||
               t == CAST_UNSIGNED || t == WSIZEOF || t == CAST_TOINT) {
      r = find(t, run(car(e), false, depth + 1), Nil);
      term = true;
    } else if (t == MINUS) {
      r = find(t, run(car(e), false, depth + 1), run(cdr(e), false, depth + 1));
      term = true;
    } else if (t == FLOOR) {
      ErrorMgr_internal_error(
          errors_, "floor operator needs infinite precision domain variables handling\n");
    } else if (t == PSL_SERE) {
      if (!in_psl) sere_below_expression(e);
      // Only the left child is normalised; the right one is carried over as it stands.
      r = find(t, run(car(e), true, depth + 1), cdr(e));
    } else if (t == PSL_SERE_CONCAT) {
      if (!in_psl) sere_below_expression(e);
      r = find(t, run(car(e), true, depth + 1), run(cdr(e), true, depth + 1));
    } else if (t == PSL_SERE_COMPOUND) {
      node_ptr op = car(e);
      if (op == Nil || node_get_type(op) != OR) {
        ErrorMgr_rpterr(errors_,
                        "%s: Unexpected type (%d)\nOnly the '|' operator allowed in the PSL part "
                        "of the expression\n",
                        "gr_utils_normalize_expr", op == Nil ? 0 : node_get_type(op));
      }
      // The inner OR is rebuilt here and not by run, because run would treat an OR as a boolean
      // operator and refuse its SERE operands. For {a} | {b} both operands are therefore visited
      // with in_psl still true, and a and b become two separate terms.
      r = find(t, find(OR, run(car(op), true, depth + 1), run(cdr(op), true, depth + 1)), cdr(e));
    } else if (t == PSL_SERE_REPEATED) {
      if (!in_psl) sere_below_expression(e);
      node_ptr op = car(e);
      if (op == Nil || node_get_type(op) != PSL_REPEAT_STAR) {
        ErrorMgr_rpterr(errors_, "PSL Repeated-operator [] is only allowed to contain '*' or '*N'");
      }
      // A star without an operand has nothing to repeat, so it is refused here; otherwise run
      // would quietly return Nil for the operand and the tree would carry an empty star.
      if (car(op) == Nil)
        ErrorMgr_rpterr(errors_, "PSL Repeated-operator [*] has to have SERE on the left");
      // The right child of the star, where the N of '*N' is kept, is copied without being
      // normalised, so it is never mistaken for a guard.
      r = find(t, find(PSL_REPEAT_STAR, run(car(op), true, depth + 1), cdr(op)), cdr(e));
    } else if (t == PSL_SERE_FUSION ||
               (t >= PSL_SUFFIX_IMPL_OVERLAP && t <= PSL_EQ_EQ && t != PSL_REPEAT_STAR &&
                t != PSL_REPEAT_EQ && t != PSL_REPEAT_GOTO && t != PSL_REPEAT_PLUS &&
                t != PSL_SUFFIX_IMPL_DIAMOND) ||
               t == PSL_ITE) {
      // Operators recognised as PSL get the offending expression printed, while other kinds only
      // get the short message further down. The test relies on the numeric order of the node
      // kinds, so renumbering them changes which message appears, though both ways end in a
      // refusal.
      StreamMgr_nprint_error(streams_, TesselEnv_wff_printer(env_), "%s%N\n",
                             "Unsupported PSL expression : ", e);
      ErrorMgr_rpterr(errors_, "gr_normalizeexpr: unsupported psl expression");
    } else {
      ErrorMgr_rpterr(errors_, "gr_normalizeexpr: unknown expression");
    }
    // Only the outermost boolean expression is recorded, since its parts are visited with in_psl
    // false. Comparing pointers is enough to find duplicates because equal nodes come from the
    // node manager as one. For {a} ; {b & c} ; {a} the list ends up as a, b & c.
    if (term && in_psl && std::find(terms_.begin(), terms_.end(), r) == terms_.end())
      terms_.push_back(r);
    return r;
  }

private:
  node_ptr find(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm_, t, l, r); }

  [[noreturn]] void sere_below_expression(node_ptr e) {
    StreamMgr_nprint_error(streams_, TesselEnv_wff_printer(env_), "%s%N\n",
                           "PSL expression is sub-expression of TESSEL operator : ", e);
    ErrorMgr_rpterr(errors_, "PSL expression is not allowed to be a sub-expression of TESSEL one.");
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  ErrorMgr_ptr errors_;
  StreamMgr_ptr streams_;
  std::vector<node_ptr>& terms_;
};

} // namespace

// Returns 0 with the parsed tree in *strategy, or 1 with *strategy set to Nil, so the output is
// defined in both cases. Nothing is normalised or type checked yet; that is left to
// gr_utils_normalize_and_check_strategy.
int gr_utils_read_psl_strategy_from_string(TesselEnv_ptr env, const char* text,
                                           node_ptr* strategy) {
  // The PSL grammar takes one braced SERE after the keyword: the text is
  // braced so that any SERE, "{a} ; {b}" or "{TRUE}[*]" as well, is one.
  const std::string input = std::string("grsequence {") + text + "}";
  const char* words[] = {input.c_str()};
  node_ptr result = Nil;
  // Starts as a failure, so that an error which unwinds before the parser returns can't leave a
  // value that looks like success.
  int r = 1;
  // The reader reports some refusals (a SERE of the wrong type) as errors.
  const int unwound = ErrorMgr_protect(
      TesselEnv_errors(env), [&] { r = Parser_read_psl_from_string(env, 1, words, &result); });
  if (unwound != 0 || r != 0 || result == Nil) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "[GR] Parsing error: expected an \"%s\" expression.\n", "PSL");
    *strategy = Nil;
    return 1;
  }
  *strategy = result;
  return 0;
}

// Unlike gr_utils_normalize_and_check_strategy this sets up no protection, so a refusal unwinds
// into the caller. Passing in_psl as false makes a SERE at the root an error and leaves terms
// unchanged.
node_ptr gr_utils_normalize_expr(TesselEnv_ptr env, node_ptr expr, std::vector<node_ptr>& terms,
                                 bool in_psl) {
  Normaliser n(env, terms);
  return n.run(expr, in_psl, 0);
}

// Replaces *strategy by its normalised form, or by Nil after any refusal, and Nil is the only sign
// of failure the caller gets. The order matters: the specification is checked as a whole first,
// then normalised, and only then are the collected terms known and can be tested for being
// boolean.
void gr_utils_normalize_and_check_strategy(TesselEnv_ptr env, node_ptr* strategy,
                                           SymbTable_ptr st) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  std::vector<node_ptr> terms;
  node_ptr result = Nil;
  const int failed = ErrorMgr_protect(errors, [&] {
    // The type checker works on specifications, so the bare SERE is wrapped in a PSLSPEC with an
    // empty context for this one check. The normalisation below starts again from the unwrapped
    // strategy.
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    node_ptr spec =
        NodeMgr_find_node(nm, PSLSPEC, NodeMgr_find_node(nm, CONTEXT, Nil, *strategy), Nil);
    if (!TypeChecker_is_specification_wellformed(tc, spec))
      ErrorMgr_rpterr(errors, "PSL strategy expression is not well formed.");
    result = gr_utils_normalize_expr(env, *strategy, terms, true);
    for (node_ptr t : terms) {
      // The well-formedness check looks at the strategy as a whole; here each guard is typed by
      // itself, since it will later be used as a condition on the steps of a machine. A guard such
      // as a plain number is refused, and the first one found ends the loop.
      SymbType_ptr type = TypeChecker_get_expression_type(tc, t, Nil);
      if (type == nullptr || !SymbType_is_boolean(type)) {
        StreamMgr_nprint_error(streams, wff, "%s%s%N\n", "[GR] ", "Not boolean expression : ", t);
        ErrorMgr_rpterr(errors, "Tessel sub-expression of PSL operators have to be boolean.");
      }
    }
  });
  if (failed != 0) {
    *strategy = Nil;
    return;
  }
  *strategy = result;
  if (opt_verbose_level_gt(TesselEnv_options(env), 0)) {
    StreamMgr_nprint_output(streams, wff, "\n[GR] The GR strategy is : %N\n", result);
    for (node_ptr t : terms)
      StreamMgr_nprint_output(streams, wff, "[GR] A Boolean Tessel term : %N\n", t);
  }
}

// Answers whether a SERE shows at the top of the expression, looking only through OR and AND. For
// a | (b & {c}) it is true, but a SERE below another operator such as NOT isn't seen.
bool gr_utils_is_expr_psl(node_ptr expr) {
  // An OR chain is walked operand by operand, without recursion.
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil) continue;
    const int t = node_get_type(e);
    if (is_sere_kind(t)) return true;
    if (t == OR || t == AND) {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
    }
  }
  return false;
}

// True if the expression is built from ordinary operators alone, with PSL_OR, PSL_CARET and
// PSL_TILDE let through as well. The first kind that isn't listed makes the answer false. Nil
// children are skipped, so an empty expression counts as propositional. The explicit stack keeps
// long chains from recursing.
bool gr_utils_sere_is_propositional(TesselEnv_ptr env, node_ptr expr) {
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil) continue;
    const int t = node_get_type(e);
    if (is_leaf_kind(t)) continue;
    if (t == CONTEXT) {
      todo.push_back(cdr(e));
    } else if (is_binary_kind(t) || t == PSL_OR || t == PSL_CARET) {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
    } else if (t == CASE || t == IFTHENELSE) {
      todo.push_back(car(car(e)));
      todo.push_back(cdr(car(e)));
      todo.push_back(cdr(e));
    } else if (t == NOT || t == UMINUS || t == CAST_BOOL || t == CAST_WORD1 || t == CAST_SIGNED ||
               t == CAST_UNSIGNED || t == PSL_TILDE) {
      todo.push_back(car(e));
    } else if (t == FLOOR) {
      ErrorMgr_internal_error(
          TesselEnv_errors(env),
          "floor operator needs infinite precision domain variables handling\n");
    } else {
      return false;
    }
  }
  return true;
}

// ---- Leaf machines ------------------------------------------------------------

SexpFsm_ptr gr_utils_build_and_simplify_sfsm(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm,
                                             node_ptr bexpr, bool simplify, GRSimplified* out) {
  // The machine returned is a new one that the caller has to destroy, and sexp_fsm stays with the
  // caller. The out structure is touched only when simplify is set, so it may be left unused
  // otherwise; with simplify, results are added to what it already holds.
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  node_ptr f = Compile_FlattenSexp(st, bexpr, Nil);
  // The guard TRUE (the root and the completion) adds nothing.
  if (node_get_type(f) == TRUEEXP && !simplify) return SexpFsm_copy(sexp_fsm);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  // The variables of the guard have to be declared in the hierarchy, because the small machine
  // built from it knows no others until the product adds those of the model.
  Set_t deps = Formula_GetDependencies(st, f, Nil);
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    FlatHierarchy_add_var(fh, Set_GetMember(deps, it));
  Set_ReleaseSet(deps);
  // Placed in the transition relation, the guard restricts steps and not states. With guard a, a
  // state where a is false remains a state of the machine but has no step out of it.
  FlatHierarchy_set_trans(fh, f);
  SexpFsm_ptr guarded =
      FsmBuilder_create_scalar_sexp_fsm(TesselEnv_fsm_builder(env), fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  // The product is accumulated into guarded, which from here on is the model with the guard
  // conjoined to its relation.
  SexpFsm_apply_synchronous_product(guarded, sexp_fsm);
  if (!simplify) return guarded;

  // The guard is not handed over as an assumption: it holds in the states a
  // step leaves from, not in every state, and taken as an invariant it
  // would fix state variables the step changes. What it fixes of the
  // inputs the simplifier learns from the relation, where the guard is.
  ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(guarded);
  ModelSimplifierExpr_prepare(ms);
  ModelSimplifierExpr_simplify_model(ms);
  SexpFsm_ptr simplified = ModelSimplifierExpr_build_simplified_fsm(ms);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  hash_ptr invariants = ModelSimplifierExpr_get_invariants(ms);
  // Each variable the simplifier could define is turned into an equation, such as v = TRUE, so
  // that what was removed from the machine can still be put back later. Input and state equations
  // are kept apart. Walking the ordered list instead of the hash gives the conjunctions the order
  // of that list.
  for (node_ptr v : ms->invariant_order) {
    node_ptr body = find_assoc(invariants, v);
    if (body == Nil) continue;
    node_ptr eq = ExprMgr_equal(exprs, v, body, st);
    if (SymbTable_is_symbol_input_var(st, v)) {
      out->input_assumptions = ExprMgr_and_nil(exprs, out->input_assumptions, eq);
    } else {
      out->state_assumptions = ExprMgr_and_nil(exprs, out->state_assumptions, eq);
    }
  }
  // This has to wait until the loop above is done, as it reads both the invariants and their order
  // from the simplifier.
  ModelSimplifierExpr_clean(ms);
  ModelSimplifierExpr_destroy(ms);
  Set_t kept = SexpFsm_get_vars(simplified);
  Set_t before = SexpFsm_get_vars(guarded);
  // A variable is spurious if the guarded machine had it and the simplified one doesn't. With x,
  // y, z before and x, z kept, only y is reported.
  for (Set_Iterator_t it = Set_GetFirstIter(before); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(before, it);
    if (Set_IsMember(kept, v)) continue;
    (SymbTable_is_symbol_input_var(st, v) ? out->spurious_input_vars : out->spurious_state_vars)
        .push_back(v);
  }
  // The set of variables being walked was obtained from guarded, so the machine is released only
  // after the loop.
  SexpFsm_destroy(guarded);
  return simplified;
}

BddFsm_ptr gr_utils_build_bdd_fsm(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm) {
  // The builder goes also when the machine is refused (an error unwinds).
  struct Builder {
    FsmBuilder_ptr b;
    ~Builder() { FsmBuilder_destroy(b); }
  } builder{FsmBuilder_create(env)};
  // Machines built here use the one BDD encoding of the environment, so sets of states computed on
  // one leaf can be combined directly with those of another.
  return FsmBuilder_create_bdd_fsm(
      builder.b, TesselEnv_bdd_enc(env), sexp_fsm,
      static_cast<TransType>(get_partition_method(TesselEnv_options(env))));
}

long gr_utils_cpu_time() {
  // Milliseconds of processor time used by the process, so only differences between two calls are
  // of interest. The factor is a double, which keeps the product from overflowing an integer:
  // 2500000 ticks at 1000000 per second give 2500.
  return static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC);
}

// A variable counts as stuttering if the relation, under the input and state constraints, implies
// that its next value equals its current one. For a relation x' = x & y' = !y, x is stuttering and
// y isn't. If no step is possible at all the relation is false and implies everything, so each
// variable tested is stuttering. Both lists are appended to, not cleared.
void gr_utils_split_stuttering_state_frozen_vars(TesselEnv_ptr env, BddFsm_ptr bdd_fsm,
                                                 std::vector<node_ptr>& stuttering,
                                                 std::vector<node_ptr>& not_stuttering) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(bdd_fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  const long t0 = gr_utils_cpu_time();
  bdd_ptr t = BddFsm_get_monolithic_trans_bdd(bdd_fsm);
  bdd_ptr c = BddFsm_get_input_constraints(bdd_fsm);
  bdd_and_accumulate(dd, &t, c);
  bdd_free(dd, c);
  c = BddFsm_get_state_constraints(bdd_fsm);
  bdd_and_accumulate(dd, &t, c);
  bdd_free(dd, c);
  const long t1 = gr_utils_cpu_time();
  SymbTableIter it;
  SYMB_TABLE_FOREACH(st, it, STT_STATE_VAR | STT_FROZEN_VAR) {
    node_ptr v = SymbTable_iter_get_symbol(st, &it);
    const int k = node_get_type(v);
    // Only symbols that are plain names, qualified names or array elements are sorted; others end
    // up in neither list.
    if (k != DOT && k != ATOM && k != ARRAY) continue;
    node_ptr eq = ExprMgr_equal(exprs, v, ExprMgr_next(exprs, v, st), st);
    bdd_ptr b = BddEnc_expr_to_bdd(enc, eq, Nil);
    (bdd_entailed(dd, t, b) ? stuttering : not_stuttering).push_back(v);
    bdd_free(dd, b);
  }
  bdd_free(dd, t);
  if (opt_verbose_level_gt(TesselEnv_options(env), 1))
    StreamMgr_print_error(TesselEnv_streams(env),
                          "[GR] GRLeaf_Stuttering_Getting_Time: Get_mono: %ld; Entailments: %ld\n",
                          t1 - t0, gr_utils_cpu_time() - t1);
}

// The cube belongs to the caller. Going through a set means that a variable listed twice does no
// harm. The mask admits inputs too, so the same function serves for lists of state and of input
// variables.
bdd_ptr gr_utils_var_list_to_cube(TesselEnv_ptr env, BddEnc_ptr enc,
                                  const std::vector<node_ptr>& vars) {
  (void)env;
  Set_t set = Set_MakeEmpty();
  for (node_ptr v : vars)
    set = Set_AddMember(set, v);
  bdd_ptr cube = BddEnc_get_vars_cube(enc, set, VFT_CURRENT | VFT_FROZEN | VFT_INPUT);
  Set_ReleaseSet(set);
  return cube;
}

// Builds a machine with a single cluster whose relation mentions neither inputs nor the next
// values of the stuttering variables. The two lists must come from a split done for this same
// machine: dropping x' is right only because x' = x was implied. The caller owns the result and
// bdd_fsm is left as it was.
BddFsm_ptr gr_utils_build_bdd_fsm_ifc(TesselEnv_ptr env, BddFsm_ptr bdd_fsm,
                                      const std::vector<node_ptr>& stuttering,
                                      const std::vector<node_ptr>& not_stuttering) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(bdd_fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // The input constraints join the relation before the inputs are
  // abstracted, so that the abstraction keeps only allowed inputs.
  bdd_ptr t = BddFsm_get_monolithic_trans_bdd(bdd_fsm);
  bdd_ptr input = BddFsm_get_input_constraints(bdd_fsm);
  bdd_and_accumulate(dd, &t, input);
  bdd_ptr ci = BddEnc_get_input_vars_cube(enc);
  bdd_ptr cs = gr_utils_var_list_to_cube(env, enc, stuttering);
  bdd_ptr cs_next = BddEnc_state_var_to_next_state_var(enc, cs);
  bdd_ptr q = bdd_and(dd, cs_next, ci);
  // Inputs and next stuttering variables are removed in one quantification. From x' = x & y' = !y,
  // with x stuttering, only y' = !y is left.
  bdd_ptr abstracted = bdd_forsome(dd, t, q);
  bdd_free(dd, q);
  bdd_free(dd, t);

  ClusterList_ptr clusters = ClusterList_create(dd);
  Cluster_ptr cluster = Cluster_create(dd);
  Cluster_set_trans(cluster, dd, abstracted);
  ClusterList_append_cluster(clusters, cluster);
  bdd_free(dd, abstracted);
  bdd_ptr cn = gr_utils_var_list_to_cube(env, enc, not_stuttering);
  bdd_ptr cn_next = BddEnc_state_var_to_next_state_var(enc, cn);
  bdd_ptr none = bdd_true(dd);
  ClusterOptions_ptr options = ClusterOptions_create(TesselEnv_options(env));
  // Only the variables that can change are handed over as current and next variables, so an image
  // quantifies and renames just those, and a stuttering variable keeps its value in the set of
  // states by itself. The input cube is TRUE because no inputs are left to abstract.
  BddTrans_ptr trans =
      BddTrans_create(dd, clusters, cn, none, cn_next, static_cast<TransType>(0), options);
  ClusterOptions_destroy(options);
  ClusterList_destroy(clusters);
  // The input constraints aren't in this list because the new machine is still to be created with
  // them.
  for (bdd_ptr b : {ci, cs, cs_next, cn, cn_next, none})
    bdd_free(dd, b);

  bdd_ptr init = BddFsm_get_init(bdd_fsm);
  bdd_ptr invar = BddFsm_get_state_constraints(bdd_fsm);
  // The fairness lists are copied by a product with an empty list, so that the new machine gets
  // lists of its own and doesn't share those of bdd_fsm.
  JusticeList_ptr justice = JusticeList_create(dd);
  JusticeList_apply_synchronous_product(justice, BddFsm_get_justice(bdd_fsm));
  CompassionList_ptr compassion = CompassionList_create(dd);
  CompassionList_apply_synchronous_product(compassion, BddFsm_get_compassion(bdd_fsm));
  BddFsm_ptr m = BddFsm_create(enc, init, invar, input, trans, justice, compassion);
  bdd_free(dd, init);
  bdd_free(dd, invar);
  bdd_free(dd, input);
  return m;
}

// The mask keeps one code for each value of a variable. Three values take two bits, so four codes,
// and without the mask a state could be counted twice. The result is a double, so very large
// counts are rounded. The caller keeps its reference to states.
double gr_utils_get_reachable_count(BddEnc_ptr enc, bdd_ptr states) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_ptr mask = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  bdd_ptr s = bdd_and(dd, states, mask);
  const double n = BddEnc_count_states_of_bdd(enc, s);
  bdd_free(dd, s);
  bdd_free(dd, mask);
  return n;
}

// Abstracts the variables of both cubes, one cube after the other, which gives the same as doing
// it at once. A null cube is skipped. The result is always a fresh reference to be freed by the
// caller, even when both cubes are null, and the argument bdd isn't consumed.
bdd_ptr gr_utils_remove_spurious_vars(DDMgr_ptr dd, bdd_ptr bdd, bdd_ptr cube1, bdd_ptr cube2) {
  bdd_ptr r = bdd_dup(bdd);
  for (bdd_ptr c : {cube1, cube2}) {
    if (c == nullptr) continue;
    bdd_ptr q = bdd_forsome(dd, r, c);
    bdd_free(dd, r);
    r = q;
  }
  return r;
}
