// Expression texts of the invariant analysis: the translation table of model
// operators into the analysis language, with or without the substitution of
// next-state values, the extraction of a label's next-state assignments in
// dependency order, and the negation normal form (invgenExpr.h).
#include "caldra/core/invgen/invgenExpr.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Nesting beyond which the walks stop with a user error.
constexpr int MAX_NESTING = 20000;

// Node types that invgen_contains_var looks up as one whole symbol instead of taking them apart.
bool is_name(int t) {
  return t == DOT || t == ARRAY || t == ATOM;
}

// Real when a real variable or a non-integer constant decides the value.
bool is_real_expr(TesselEnv_ptr env, node_ptr e, int* depth) {
  if (e == Nil) return false;
  InvgenDepthGuard guard(env, depth);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  switch (node_get_type(e)) {
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return true;
  case DOT:
  case ARRAY:
  case ATOM:
    return SymbTable_is_symbol_var(st, e) && SymbType_is_real(SymbTable_get_var_type(st, e));
  case NEXT:
  case UMINUS:
    return is_real_expr(env, car(e), depth);
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case MOD:
    return is_real_expr(env, car(e), depth) || is_real_expr(env, cdr(e), depth);
  // The values decide, not the condition: cdr(car(e)) is the value of the first branch and cdr(e)
  // the rest of the chain. A comparison of reals in a condition leaves an integer result integer.
  case CASE:
  case IFTHENELSE:
    return is_real_expr(env, cdr(car(e)), depth) || is_real_expr(env, cdr(e), depth);
  default:
    return false;
  }
}

// A row gives the node type, its operator text, and whether the operator takes an "_i" or "_f"
// suffix.
struct OpText {
  int type;
  const char* op;
  bool arithmetic;
};

// EQUAL and SETIN share one text, so a membership is written as an equality. NOTEQUAL, IMPLIES,
// IFF, XNOR and XOR have no row because Translator::text rewrites them into operators that do.
constexpr OpText BINARY_OPS[] = {
    {OR, "or", false}, {AND, "and", false}, {EQUAL, "==", false}, {SETIN, "==", false},
    {LT, "<", false},  {GT, ">", false},    {LE, "<=", false},    {GE, ">=", false},
    {PLUS, "+", true}, {MINUS, "-", true},  {TIMES, "*", true},   {DIVIDE, "/", true},
    {MOD, "%", true},
};

// Null tells Translator::text that the node type has no binary form, which ends in unexpected().
// The result points into the static table and needs no release.
const OpText* binary_op(int type) {
  for (const OpText& o : BINARY_OPS)
    if (o.type == type) return &o;
  return nullptr;
}

// One translation: plain, or with the next-state values of a label (the
// state of the extraction lives here).
class Translator {
public:
  // The wound flag matters only together with with_deps, because next_value is the one place that
  // reads it. An object serves a single extraction: extract appends to members that are not
  // cleared afterwards.
  Translator(TesselEnv_ptr env, bool with_deps, bool wound)
      : env_(env), with_deps_(with_deps), wound_(wound) {}

  std::string text(node_ptr e);
  InvgenAssignments extract(node_ptr label);

private:
  std::string binary(node_ptr e, const OpText& op);
  std::string conditional(node_ptr e);
  std::string next_value(node_ptr e);
  void process(std::size_t index);
  [[noreturn]] void unexpected(node_ptr e);

  TesselEnv_ptr env_;
  bool with_deps_;
  bool wound_;
  int depth_ = 0;
  // The extraction: the label's conjuncts, the first one not yet taken,
  // and the tables of processed and pending left sides.
  std::vector<node_ptr> conjuncts_;
  // Moves forward only, so a conjunct passed over or taken on demand is not looked at again by
  // next_value.
  std::size_t rest_ = 0;
  // Maps a normalised left side to the text of its translated right side, filled once the
  // assignment stands in out_.
  std::unordered_map<node_ptr, std::string> done_;
  // Maps a left side whose translation is under way to its untranslated right side.
  std::unordered_map<node_ptr, node_ptr> pending_;
  InvgenAssignments out_;
};

[[noreturn]] void Translator::unexpected(node_ptr e) {
  ErrorMgr_internal_error(TesselEnv_errors(env_),
                          with_deps_ ? "generate_APRON_str_nd_aux: unexpected TOKEN %d\n"
                                     : "generate_APRON_str_aux: unexpected TOKEN %d\n",
                          node_get_type(e));
}

// Operators without a numeric suffix get a blank in its place, so x < 1 becomes "(_x) <  (1)" with
// two blanks, while x + 1 becomes "(_x) +_i (1)". Both operands are parenthesised, so the text
// does not depend on operator precedence in the analysis language.
std::string Translator::binary(node_ptr e, const OpText& op) {
  std::string suffix = " ";
  if (op.arithmetic) {
    suffix =
        is_real_expr(env_, car(e), &depth_) || is_real_expr(env_, cdr(e), &depth_) ? "_f" : "_i";
  }
  // This only warns; the MOD expression is still translated below.
  if (node_get_type(e) == MOD && invgen_contains_var(TesselEnv_symb_table(env_), cdr(e))) {
    StreamMgr_print_error(
        TesselEnv_streams(env_), "WARNING: %s\n",
        "[BDD]Apron cannot handle variables on the right side of a MOD operation");
  }
  return "(" + text(car(e)) + ") " + op.op + suffix + " (" + text(cdr(e)) + ")";
}

// A case chain, walked along its rest without recursion on the chain.
std::string Translator::conditional(node_ptr e) {
  ExprMgr_ptr em = TesselEnv_exprs(env_);
  MasterNormalizer_ptr norm = TesselEnv_normalizer(env_);
  std::vector<std::pair<std::string, std::string>> branches;
  node_ptr n = e;
  std::string last;
  bool closed = false;
  while (n != Nil && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE)) {
    node_ptr cond = car(car(n));
    // With dependencies on, both sides are normalised first, so that equal conditions become the
    // same node and can be compared by pointer.
    const bool is_true = with_deps_ ? MasterNormalizer_normalize_node(norm, cond) ==
                                          MasterNormalizer_normalize_node(norm, ExprMgr_true(em))
                                    : ExprMgr_is_true(em, cond);
    // A true condition ends the chain, and branches behind it are dropped because they can't be
    // reached.
    if (is_true) {
      last = text(cdr(car(n)));
      closed = true;
      break;
    }
    branches.emplace_back(text(cond), text(cdr(car(n))));
    n = cdr(n);
  }
  // Without a true branch the rest of the chain becomes the final else. A null rest gives an empty
  // text, and a FAILURE node ends in unexpected(), since text() has no case for it.
  if (!closed) last = text(n);
  // Wrapping from the last branch outwards nests the text correctly: c1:1, c2:2, TRUE:3 becomes
  // "if (c1) then (1) else (if (c2) then (2) else (3))", with c1 and c2 standing for their texts.
  for (auto it = branches.rbegin(); it != branches.rend(); ++it)
    last = "if (" + it->first + ") then (" + it->second + ") else (" + last + ")";
  return last;
}

// Resolves a use of next(v) during an extraction. If its assignment is not translated yet, the
// remaining conjuncts are processed in order until it is, which places them in out_ ahead of the
// assignment that asked. For next(x) = next(y) + 1 & next(y) = z + 1, y is emitted first. Each
// turn of the loop returns, reports an error or uses up one conjunct, so it ends.
std::string Translator::next_value(node_ptr e) {
  node_ptr key = MasterNormalizer_normalize_node(TesselEnv_normalizer(env_), e);
  for (;;) {
    auto d = done_.find(key);
    if (d != done_.end()) {
      // In the wound form the name is enough, because the assignment that defines it already
      // stands earlier in out_.
      if (wound_) return "next_" + invgen_text(invgen_generate_APRON_var(env_, car(key)));
      return d->second;
    }
    auto p = pending_.find(key);
    // The value asked for is still being translated, so its right side is expanded in place.
    // Assignments that depend on each other in a circle keep expanding until InvgenDepthGuard
    // reports the nesting error.
    if (p != pending_.end()) return text(p->second);
    // Skips conjuncts whose left side is finished or under way, such as a second assignment to the
    // same variable.
    while (rest_ < conjuncts_.size() && (done_.count(car(conjuncts_[rest_])) != 0 ||
                                         pending_.count(car(conjuncts_[rest_])) != 0))
      ++rest_;
    if (rest_ >= conjuncts_.size()) {
      ErrorMgr_rpterr(TesselEnv_errors(env_),
                      "the next value of \"%s\" is used but not assigned in the transition "
                      "relation",
                      invgen_sprint(env_, car(key)).c_str());
    }
    // The index moves on before process runs, so nested lookups start at the following conjunct
    // and can't take this one again.
    process(rest_++);
  }
}

// Recursive translation of one node. Operators that the table lacks are rebuilt from ones it has
// and translated again, so a new rewrite must lead towards table operators or it won't end.
std::string Translator::text(node_ptr e) {
  if (e == Nil) return "";
  InvgenDepthGuard guard(env_, &depth_);
  ExprMgr_ptr em = TesselEnv_exprs(env_);
  const int t = node_get_type(e);
  switch (t) {
  case DEFINE:
    ErrorMgr_internal_error(TesselEnv_errors(env_), "Unexpected DEFINE node");
  case ARRAY:
  case DOT:
  case ATOM:
    return invgen_text(invgen_generate_APRON_var(env_, e));
  case TWODOTS:
    ErrorMgr_internal_error(TesselEnv_errors(env_),
                            "impossible: TWODOTS should have been replaced");
  case UNION:
    ErrorMgr_internal_error(TesselEnv_errors(env_), "impossible: UNION should have been replaced");
  case FALSEEXP:
    return "false";
  case TRUEEXP:
    return "true";
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return invgen_sprint(env_, e);
  case CASE:
  case IFTHENELSE:
    return conditional(e);
  case IMPLIES:
    // a -> b is written as !a | b; the new NOT then passes through the negation normal form below.
    return text(ExprMgr_or(em, ExprMgr_not(em, car(e)), cdr(e)));
  case IFF:
  case XNOR:
    return text(ExprMgr_and(em, ExprMgr_or(em, ExprMgr_not(em, car(e)), cdr(e)),
                            ExprMgr_or(em, car(e), ExprMgr_not(em, cdr(e)))));
  case XOR:
    return text(ExprMgr_or(em, ExprMgr_and(em, ExprMgr_not(em, car(e)), cdr(e)),
                           ExprMgr_and(em, car(e), ExprMgr_not(em, cdr(e)))));
  case NOTEQUAL:
    // Written as a < b or a > b. Negated equalities also arrive here, because the normal form
    // turns !(a = b) into a NOTEQUAL node.
    return text(ExprMgr_or(em, ExprMgr_lt(em, car(e), cdr(e)), ExprMgr_gt(em, car(e), cdr(e))));
  case UMINUS: {
    const char* suffix = is_real_expr(env_, car(e), &depth_) ? "_f" : "_i";
    return std::string("-") + suffix + " (" + text(car(e)) + ")";
  }
  case NOT: {
    // The undetermined Boolean may be true or false, and so may its negation, hence the same text
    // without a "not".
    if (invgen_is_expr_boolean_undefined(env_, car(e))) return text(car(e));
    // The normal form moves the negation inwards, so !(x < 3) is translated as x >= 3. Where a NOT
    // stays on top, as over a Boolean variable, its operand is translated rather than the node
    // itself, which would come back to this case without end.
    node_ptr nnf = invgen_mk_nnf(env_, e);
    if (nnf != Nil && node_get_type(nnf) == NOT) return "not  (" + text(car(nnf)) + ")";
    return text(nnf);
  }
  case NEXT:
    // Only an extraction substitutes values; the plain form just prefixes the name, so next(x)
    // becomes "next__x".
    if (with_deps_) return next_value(e);
    return "next_" + text(car(e));
  case SMALLINIT:
    if (with_deps_) {
      ErrorMgr_internal_error(TesselEnv_errors(env_),
                              "Unexpected SMALLINIT node while processing %s",
                              "the next-s for dependencies");
    }
    return "";
  default:
    if (const OpText* op = binary_op(t)) return binary(e, *op);
    unexpected(e);
  }
}

// Translates one conjunct and appends it to out_. The left side is pending while its right side is
// translated, and the append comes after that, so assignments pulled in by next_value land in out_
// first. This order is what makes the result a dependency order.
void Translator::process(std::size_t index) {
  node_ptr assign = conjuncts_[index];
  node_ptr lhs = car(assign);
  pending_[lhs] = cdr(assign);
  // The left side needs a translator without dependencies: through this one, next(x) would find
  // itself pending and expand into its own right side instead of its name.
  Translator plain(env_, false, false);
  std::string ltext = plain.text(lhs);
  std::string rtext = text(cdr(assign));
  pending_.erase(lhs);
  out_.lhs.push_back(invgen_intern(env_, ltext));
  out_.rhs.push_back(invgen_intern(env_, rtext));
  done_[lhs] = rtext;
}

// Null and true labels assign nothing. In a conjunction, operands other than EQDEF are ignored,
// and of several assignments to one left side the first is kept.
InvgenAssignments Translator::extract(node_ptr label) {
  ExprMgr_ptr em = TesselEnv_exprs(env_);
  if (label == Nil || ExprMgr_is_true(em, label)) return {};
  // A lone assignment has no others to draw on, so it is translated plainly and a next value on
  // its right side stays a name instead of being reported as unassigned.
  if (node_get_type(label) == EQDEF) {
    Translator plain(env_, false, false);
    out_.lhs.push_back(invgen_intern(env_, plain.text(car(label))));
    out_.rhs.push_back(invgen_intern(env_, plain.text(cdr(label))));
    return out_;
  }
  // The conjuncts left to right, without recursion on the spine.
  MasterNormalizer_ptr norm = TesselEnv_normalizer(env_);
  for (node_ptr n : invgen_operands(label, AND)) {
    if (node_get_type(n) != EQDEF) continue;
    node_ptr lhs = MasterNormalizer_normalize_node(norm, car(n));
    // The node is rebuilt around the normalised left side because done_ and pending_ compare
    // pointers, and next_value normalises its key in the same way.
    conjuncts_.push_back(NodeMgr_find_node(TesselEnv_nodes(env_), EQDEF, lhs, cdr(n)));
  }
  for (std::size_t i = 0; i < conjuncts_.size(); ++i) {
    node_ptr lhs = car(conjuncts_[i]);
    if (done_.count(lhs) != 0) continue;
    // On-demand lookups start behind the current conjunct. If earlier lookups have already gone
    // further, their position is kept.
    if (rest_ < i + 1) rest_ = i + 1;
    process(i);
  }
  return out_;
}

// ---- Negation normal form ----------------------------------------------------

class Nnf {
public:
  // The memo belongs to the environment, so results outlive this object and are shared by later
  // calls.
  explicit Nnf(TesselEnv_ptr env)
      : env_(env), em_(TesselEnv_exprs(env)),
        memo_(TesselEnv_get_handled_hash_ptr(env, "env_invgen_hash")) {}

  node_ptr run(node_ptr e, bool positive);

private:
  node_ptr rewrite_case(node_ptr e);
  node_ptr compute(node_ptr e, bool positive);

  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  hash_ptr memo_;
  int depth_ = 0;
};

// Computes the normal form of e, or of its negation when positive is false. Polarity is part of
// the memo key because the two results differ. A hit returns before the depth guard, so shared
// subexpressions add no nesting.
node_ptr Nnf::run(node_ptr e, bool positive) {
  if (e == Nil) return Nil;
  node_ptr key = NodeMgr_find_node(TesselEnv_nodes(env_), CONS, e, NODE_FROM_INT(positive ? 1 : 0));
  node_ptr hit = find_assoc(memo_, key);
  if (hit != Nil) return hit;
  InvgenDepthGuard guard(env_, &depth_);
  node_ptr r = compute(e, positive);
  insert_assoc(memo_, key, r);
  return r;
}

// (c1 & e1) | (!c1 & rest), built from the end of the chain.
node_ptr Nnf::rewrite_case(node_ptr e) {
  ErrorMgr_ptr errors = TesselEnv_errors(env_);
  std::vector<std::pair<node_ptr, node_ptr>> branches;
  node_ptr n = e;
  node_ptr last = Nil;
  bool closed = false;
  while (n != Nil && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE)) {
    node_ptr c = car(car(n));
    if (ExprMgr_is_true(em_, c)) {
      last = cdr(car(n));
      closed = true;
      break;
    }
    // A branch whose condition is false can't be taken and adds nothing.
    if (!ExprMgr_is_false(em_, c)) branches.emplace_back(c, cdr(car(n)));
    n = cdr(n);
  }
  if (!closed) {
    last = n;
    if (n != Nil && node_get_type(n) == FAILURE) {
      switch (ErrorMgr_failure_get_kind(errors, n)) {
      case FAILURE_CASE_NOT_EXHAUSTIVE:
        ErrorMgr_warning_case_not_exhaustive(errors, n);
        break;
      case FAILURE_DIV_BY_ZERO:
        ErrorMgr_warning_possible_div_by_zero(errors, n);
        break;
      case FAILURE_ARRAY_OUT_OF_BOUNDS:
        ErrorMgr_warning_possible_array_out_of_bounds(errors, n);
        break;
      default:
        ErrorMgr_warning_failure_node(errors, n);
        ErrorMgr_warning_possible_array_out_of_bounds(errors, n);
      }
      // After the warning, the uncovered rest becomes true, so it puts no constraint on the states
      // it stands for.
      last = ExprMgr_true(em_);
    }
  }
  for (auto it = branches.rbegin(); it != branches.rend(); ++it) {
    last = ExprMgr_or(em_, ExprMgr_and(em_, it->first, it->second),
                      ExprMgr_and(em_, ExprMgr_not(em_, it->first), last));
  }
  return last;
}

// Pushes the wanted polarity down through the connectives by De Morgan: !(p & x < 3) becomes !p |
// x >= 3. A NOT remains only above the node types of the first group. Arithmetic operators and
// numbers are not expected at this level, since relations are not descended into.
node_ptr Nnf::compute(node_ptr e, bool pos) {
  SymbTable_ptr st = TesselEnv_symb_table(env_);
  node_ptr a = car(e);
  node_ptr b = cdr(e);
  switch (node_get_type(e)) {
  case ARRAY:
  case TWODOTS:
  case UNION:
  case SETIN:
  case NEXT:
  case SMALLINIT:
  case DOT:
    return pos ? e : ExprMgr_not(em_, e);
  case FALSEEXP:
    return pos ? e : ExprMgr_true(em_);
  case TRUEEXP:
    return pos ? e : ExprMgr_false(em_);
  case CASE:
  case IFTHENELSE:
    return run(rewrite_case(e), pos);
  case IMPLIES:
    return pos ? ExprMgr_or(em_, run(a, false), run(b, true))
               : ExprMgr_and(em_, run(a, true), run(b, false));
  case OR:
    return pos ? ExprMgr_or(em_, run(a, true), run(b, true))
               : ExprMgr_and(em_, run(a, false), run(b, false));
  case AND:
    return pos ? ExprMgr_and(em_, run(a, true), run(b, true))
               : ExprMgr_or(em_, run(a, false), run(b, false));
  case IFF:
  case XNOR:
    // Both operands are needed in both polarities. The memo in run keeps nested equivalences from
    // repeating that work at each level.
    return pos ? ExprMgr_and(em_, ExprMgr_or(em_, run(a, false), run(b, true)),
                             ExprMgr_or(em_, run(a, true), run(b, false)))
               : ExprMgr_or(em_, ExprMgr_and(em_, run(a, true), run(b, false)),
                            ExprMgr_and(em_, run(a, false), run(b, true)));
  case XOR:
    return pos ? ExprMgr_or(em_, ExprMgr_and(em_, run(a, true), run(b, false)),
                            ExprMgr_and(em_, run(a, false), run(b, true)))
               : ExprMgr_and(em_, ExprMgr_or(em_, run(a, true), run(b, false)),
                             ExprMgr_or(em_, run(a, false), run(b, true)));
  case NOT:
    // No node is built for the negation; the polarity flips, so a double negation cancels out.
    return run(a, !pos);
  case EQUAL:
    // Relations absorb the negation by turning into their complement, and their operands stay as
    // they are.
    return pos ? e : ExprMgr_notequal(em_, a, b, st);
  case NOTEQUAL:
    return pos ? e : ExprMgr_equal(em_, a, b, st);
  case LT:
    return pos ? e : ExprMgr_ge(em_, a, b, st);
  case GT:
    return pos ? e : ExprMgr_le(em_, a, b, st);
  case LE:
    return pos ? e : ExprMgr_gt(em_, a, b);
  case GE:
    return pos ? e : ExprMgr_lt(em_, a, b);
  case DEFINE:
    ErrorMgr_internal_error(TesselEnv_errors(env_), "Unexpected DEFINE node");
  default:
    ErrorMgr_internal_error(TesselEnv_errors(env_), "invgen_mk_nnf_aux: unexpected TOKEN %d\n",
                            node_get_type(e));
  }
}

} // namespace

std::string invgen_sprint(TesselEnv_ptr env, node_ptr n) {
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = s != nullptr ? s : "";
  // The printer hands over a heap string, which is released here after the copy; free accepts
  // null.
  std::free(s);
  return r;
}

string_ptr invgen_intern(TesselEnv_ptr env, const std::string& text) {
  return UStringMgr_find_string(TesselEnv_strings(env), text.c_str());
}

std::string invgen_text(string_ptr s) {
  return s != nullptr ? UStringMgr_get_string_text(s) : "";
}

// Uses its own stack, so a long conjunction costs no call depth. A null expression gives an empty
// list.
std::vector<node_ptr> invgen_operands(node_ptr e, int op) {
  std::vector<node_ptr> out;
  std::vector<node_ptr> pending{e};
  while (!pending.empty()) {
    node_ptr n = pending.back();
    pending.pop_back();
    if (n == Nil) continue;
    if (node_get_type(n) != op)
      out.push_back(n);
    else
      pending.insert(pending.end(), {cdr(n), car(n)});
  }
  return out;
}

std::vector<node_ptr> invgen_numeric_vars(TesselEnv_ptr env) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  NodeList_ptr vars = SexpFsm_get_vars_list(TesselEnv_sexp_fsm(env));
  std::vector<node_ptr> out;
  for (ListIter_ptr i = NodeList_get_first_iter(vars); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr v = NodeList_get_elem_at(vars, i);
    SymbType_ptr t = SymbTable_get_var_type(st, v);
    if (SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_pure_int_enum(t))
      out.push_back(v);
  }
  return out;
}

InvgenDepthGuard::InvgenDepthGuard(TesselEnv_ptr env, int* depth) : depth_(depth) {
  // The limit counts guards alive on one counter: 20000 are accepted and the next one reports the
  // error.
  if (++*depth_ > MAX_NESTING) {
    *depth_ = 0;
    ErrorMgr_rpterr(TesselEnv_errors(env),
                    "expression nested too deeply for the invariant analysis (more than %d "
                    "levels)",
                    MAX_NESTING);
  }
}

// The leading underscore turns any model name into the start of an OCaml value name, even one
// beginning with a capital. Examples: x gives "_x", m.x gives "_m_DoT_x", and a[1][2] gives
// "_aO1CO2C".
string_ptr invgen_generate_APRON_var(TesselEnv_ptr env, node_ptr name) {
  std::string suffix;
  node_ptr n = name;
  while (n != Nil && node_get_type(n) == ARRAY) {
    // The outermost node holds the last index, so each new part goes in front of the suffix.
    suffix = "O" + invgen_sprint(env, cdr(n)) + "C" + suffix;
    n = car(n);
  }
  std::string stem;
  if (n != Nil && node_get_type(n) == DOT) {
    while (n != Nil && node_get_type(n) == DOT) {
      if (car(n) != Nil) stem += invgen_sprint(env, car(n)) + "_DoT_";
      n = cdr(n);
    }
  }
  stem += invgen_sprint(env, n);
  return invgen_intern(env, "_" + stem + suffix);
}

bool invgen_is_program_identifier(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (!(first == '_' || (first >= 'a' && first <= 'z'))) return false;
  // A lone underscore is OCaml's wildcard pattern: it can be bound but not referred to afterwards.
  if (std::strcmp(text, "_") == 0) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Rejects what a printed name may still contain, such as the minus sign in "_aO-1C".
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '\'';
    if (!ok) return false;
  }
  return true;
}

string_ptr invgen_generate_APRON_str(TesselEnv_ptr env, node_ptr expr) {
  // Null sets a top-level init(...) apart from an empty text; one nested deeper is translated to
  // the empty string.
  if (expr != Nil && node_get_type(expr) == SMALLINIT) return nullptr;
  Translator t(env, false, false);
  return invgen_intern(env, t.text(expr));
}

// For next(y) = z + 1 & next(x) = next(y), the right side of x is "(_z) +_i (1)".
InvgenAssignments invgen_bring_unwound_next_out(TesselEnv_ptr env, node_ptr label) {
  Translator t(env, true, false);
  return t.extract(label);
}

// For the same label the right side of x is "next__y", which relies on the assignments being
// applied in the order returned.
InvgenAssignments invgen_bring_wound_next_out(TesselEnv_ptr env, node_ptr label) {
  Translator t(env, true, true);
  return t.extract(label);
}

bool invgen_contains_var(SymbTable_ptr symb_table, node_ptr expr) {
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    const int t = node_get_type(n);
    if (is_name(t) && SymbTable_is_symbol_var(symb_table, n)) return true;
    // Leaves such as atoms and numbers hold values where other nodes hold children, so they must
    // not be descended into. A DOT or ARRAY that is no variable is not searched either.
    if (t == ATOM || t == NUMBER || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP ||
        t == TRUEEXP || t == FALSEEXP || t == FAILURE || t == DOT || t == ARRAY)
      continue;
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
  return false;
}

node_ptr invgen_mk_nnf(TesselEnv_ptr env, node_ptr expr) {
  Nnf nnf(env);
  return nnf.run(expr, true);
}

// Node sharing makes repeated calls return the same node, which the pointer comparison in
// invgen_is_expr_boolean_undefined depends on.
node_ptr invgen_find_boolean_undefined(TesselEnv_ptr env) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  return ExprMgr_equal(em, ExprMgr_number(em, 1),
                       ExprMgr_union(em, ExprMgr_number(em, 0), ExprMgr_number(em, 1)),
                       TesselEnv_symb_table(env));
}

bool invgen_is_expr_boolean_undefined(TesselEnv_ptr env, node_ptr e) {
  if (e == Nil) return false;
  if (e == invgen_find_boolean_undefined(env)) return true;
  if (node_get_type(e) != EQUAL) return false;
  // The second form must have the constant 1 on the left and, on the right, a name without a
  // context; the operands are not tried the other way round.
  node_ptr l = car(e);
  node_ptr r = cdr(e);
  if (l == Nil || node_get_type(l) != NUMBER || node_get_int(l) != 1) return false;
  if (r == Nil || node_get_type(r) != DOT || car(r) != Nil || cdr(r) == Nil ||
      node_get_type(cdr(r)) != ATOM)
    return false;
  // A declared symbol with this prefix is an ordinary variable of the model, so the equality has a
  // definite meaning.
  if (SymbTable_is_symbol_declared(TesselEnv_symb_table(env), r)) return false;
  const char* name = UStringMgr_get_string_text(static_cast<string_ptr>(cdr(r)->left.strtype));
  return std::strlen(name) > 5 && std::strncmp(name, "NWvar_", 6) == 0;
}
