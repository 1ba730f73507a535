// The sugar automata of PSL node trees. Each operator names the automata of
// its operands it needs (a formula's, its negation's or a SERE's) and the
// construction that combines them; the pending operators wait on an explicit
// stack, so the depth of the formula costs no call stack. The label texts
// are written with a stack of their own.
#include "caldra/core/sugar/sugarTessel.h"

#include "caldra/core/compile/CaldraNames.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"
#include "caldra/core/sugar/sugarExpression.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel_FMCAD.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

using namespace sugar_int;

node_ptr psl_get_formula_from_string(TesselEnv_ptr env, const char* text) {
  node_ptr tree = Nil;
  const char* words[] = {text};
  if (Parser_read_psl_from_string(env, 1, words, &tree) != 0) return Nil;
  return tree;
}

// --- Label texts ---

namespace {

int opOf(node_ptr n) {
  return n == Nil ? 0 : node_get_type(n);
}

[[noreturn]] void userError(TesselEnv_ptr env, const char* fmt, int kind) {
  StreamMgr_print_error(TesselEnv_streams(env), fmt, kind);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

const char* binaryText(int op) {
  switch (op) {
  case EQUAL:
    return "=";
  case NOTEQUAL:
    return "!=";
  case LT:
    return "<";
  case GT:
    return ">";
  case LE:
    return "<=";
  case GE:
    return ">=";
  case UNION:
    return "union";
  case SETIN:
    return "in";
  case MOD:
    return "%";
  case PLUS:
    return "+";
  case MINUS:
  case UMINUS:
    return "-";
  case TIMES:
    return "*";
  case DIVIDE:
    return "/";
  case XOR:
  case PSL_CARET:
    return "xor";
  case PSL_EQ_EQ:
    return "==";
  default:
    return nullptr;
  }
}

} // namespace

char* psl_node_sprint_expr(TesselEnv_ptr env, node_ptr expr) {
  if (expr == Nil) return nullptr;
  std::string out;
  // pieces to write, last first: a text or a node
  std::vector<std::variant<const char*, node_ptr>> work{expr};
  while (!work.empty()) {
    auto item = work.back();
    work.pop_back();
    if (std::holds_alternative<const char*>(item)) {
      out += std::get<const char*>(item);
      continue;
    }
    node_ptr n = std::get<node_ptr>(item);
    node_ptr a = n == Nil ? Nil : car(n), b = n == Nil ? Nil : cdr(n);
    // pushes the pieces in reading order
    auto seq = [&](std::initializer_list<std::variant<const char*, node_ptr>> pieces) {
      for (auto it = std::rbegin(pieces); it != std::rend(pieces); ++it)
        work.push_back(*it);
    };
    const int op = opOf(n);
    switch (op) {
    case ATOM:
      out += UStringMgr_get_string_text(reinterpret_cast<string_ptr>(a));
      break;
    case NUMBER:
      out += std::to_string(node_get_int(n));
      break;
    case TRUEEXP:
      out += "TRUE";
      break;
    case FALSEEXP:
      out += "FALSE";
      break;
    case BOOLEAN:
      out += "boolean";
      break;
    case DOT:
      if (a == Nil)
        seq({b});
      else
        seq({a, ".", b});
      break;
    case ARRAY:
      seq({a, "[", b, "]"});
      break;
    case CONTEXT:
      if (a == Nil)
        seq({b});
      else
        seq({b, " IN ", a});
      break;
    case CONS:
      if (b == Nil)
        seq({a});
      else
        seq({b, ", ", a});
      break;
    case CASE: {
      // "case c : v; ... esac", the form the PSL reader takes
      std::vector<std::variant<const char*, node_ptr>> pieces{"(case "};
      node_ptr c = n;
      for (; opOf(c) == CASE; c = cdr(c)) {
        pieces.insert(pieces.end(), {car(car(c)), " : ", cdr(car(c)), "; "});
      }
      if (c != Nil && opOf(c) != FAILURE) pieces.insert(pieces.end(), {"TRUE : ", c, "; "});
      pieces.push_back("esac)");
      for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        work.push_back(*it);
      break;
    }
    case IMPLIES:
      seq({"(", a, " -> ", b, ")"});
      break;
    case IFF:
      seq({"(", a, " <-> ", b, ")"});
      break;
    case OR:
      seq({"(", a, " | ", b, ")"});
      break;
    case AND:
      seq({"(", a, " & ", b, ")"});
      break;
    case NOT:
      seq({"!(", a, ")"});
      break;
    default: {
      const char* t = binaryText(op);
      if (t == nullptr)
        userError(env, "psl_node_sprint_expr: operator type not supported \"%d\"\n", op);
      if (b == Nil)
        seq({"(", t, a, ")"});
      else
        seq({"((", a, " ", t, " ", b, "))"});
    }
    }
  }
  return strdup(out.c_str());
}

// --- Translation ---

namespace {

using Automata = std::vector<SugarAutomaton_ptr>;
using Build = std::function<SugarAutomaton_ptr(Automata&)>;

enum Mode { A, N, S }; // the formula's automaton, its negation's, a SERE's

struct Need {
  node_ptr node;
  Mode mode;
};

struct Plan {
  std::vector<Need> needs;
  Build build;
  bool flush = true;
  bool prune = true;
};

// The pruning's simulation relation costs time cubic in the locations: an
// automaton larger than this (a formula thousands of operators deep) is
// flushed only.
constexpr int kPruneLimit = 1000;

bool isSereKind(node_ptr n) {
  return opOf(n) >= PSL_SERE && opOf(n) <= PSL_SERE_REPEATED;
}
bool isIdentifier(node_ptr n) {
  return opOf(n) == ATOM || opOf(n) == DOT || opOf(n) == ARRAY;
}
bool isConstant(node_ptr n) {
  return opOf(n) == TRUEEXP || opOf(n) == FALSEEXP;
}

// The initial condition of a conjunction is the product of its operands'
// ones, and nested `<->` square it at every level (the negation of `<->` is a
// conjunction of two disjunctions): six of them in a chain ask for hundreds
// of thousands of conjunctions, seven for more than the memory holds, and
// the clean-up of an initial condition costs time quadratic in its size. A
// product larger than this is not built and the translation is refused.
constexpr long long kProductLimit = 1 << 15;

// The largest product refused since the translation's current construction
// step began (0 when none), read by the translation once the step is done.
thread_local long long refusedProduct = 0;

// SugarAutomatonAndEq within kProductLimit. Past it, right is freed, left is
// returned unchanged (so that the step's construction can go on with well
// formed automata) and the refusal is recorded for the translation.
SugarAutomaton_ptr conjoin(SugarAutomaton_ptr left, SugarAutomaton_ptr right) {
  const long long size = static_cast<long long>(array_n(left->initial)) * array_n(right->initial);
  if (size <= kProductLimit) return SugarAutomatonAndEq(left, right);
  refusedProduct = std::max(refusedProduct, size);
  Sugar_AutomatonFree(right);
  return left;
}

SugarAutomaton_ptr freed(SugarAutomaton_ptr keep, SugarAutomaton_ptr drop) {
  Sugar_AutomatonFree(drop);
  return keep;
}

class Translator {
public:
  explicit Translator(TesselEnv_ptr env) : env_(env), nodes_(TesselEnv_nodes(env)) {}
  ~Translator() {
    for (Frame& f : stack_)
      for (SugarAutomaton_ptr a : f.done)
        Sugar_AutomatonFree(a);
  }

  SugarAutomaton_ptr run(node_ptr root, Mode mode) {
    if (root == Nil) return nullptr;
    // Each copy a counted repetition makes is an automaton joined to the
    // rest: a bound on the elements keeps them few.
    PslNode_require_sere_expansion_within_limit(env_, root, PSL_AUTOMATON_EXPANSION_LIMIT);
    stack_.push_back({plan(root, mode), {}});
    SugarAutomaton_ptr result = nullptr;
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.done.size() < f.plan.needs.size()) {
        const Need need = f.plan.needs[f.done.size()];
        if (need.node == Nil) {
          f.done.push_back(nullptr);
          continue;
        }
        Plan p = plan(need.node, need.mode);
        stack_.push_back({std::move(p), {}});
        continue;
      }
      Frame top = std::move(stack_.back());
      stack_.pop_back();
      // A translation started within the step leaves this step's record as
      // it found it.
      const long long outer = refusedProduct;
      refusedProduct = 0;
      SugarAutomaton_ptr a = nullptr;
      try {
        a = top.plan.build(top.done);
      } catch (const SugarExpansionRefused& refusal) {
        // A construction refuses before it consumes any of its operands:
        // they go with the pending steps' automata.
        refusedProduct = outer;
        for (SugarAutomaton_ptr x : top.done)
          Sugar_AutomatonFree(x);
        Sugar_TesselReportRefusedExpansion(env_, refusal);
      }
      const long long size = refusedProduct;
      refusedProduct = outer;
      if (size != 0) {
        Sugar_AutomatonFree(a);
        StreamMgr_print_error(TesselEnv_streams(env_),
                              "Sugar_TesselAutomatonGenerate: the automaton of the formula needs "
                              "an initial condition of %lld conjunctions, more than the %lld "
                              "it may have (nested <-> multiply them at every level)\n",
                              size, kProductLimit);
        ErrorMgr_tessel_exit(TesselEnv_errors(env_), 1);
      }
      if (a != nullptr && top.plan.flush) SugarAutomatonFlush(a);
      if (a != nullptr && top.plan.prune && lsLength(a->nodes) <= kPruneLimit)
        SugarAutomatonPruneLocs(a);
      if (stack_.empty())
        result = a;
      else
        stack_.back().done.push_back(a);
    }
    return result;
  }

private:
  struct Frame {
    Plan plan;
    Automata done;
  };

  static Plan both(Need x, Need y,
                   SugarAutomaton_ptr (*op)(SugarAutomaton_ptr, SugarAutomaton_ptr)) {
    return {{x, y}, [op](Automata& a) { return op(a[0], a[1]); }};
  }
  static Plan itself(Need x) {
    return {{x}, [](Automata& a) { return a[0]; }, false, false};
  }
  static Plan until(Need x, Need y, int strong) {
    return {{x, y}, [strong](Automata& a) { return SugarAutomatonUntil(a[0], a[1], strong); }};
  }
  // Until(x, y and z, strong)
  static Plan untilAnd(Need x, Need y, Need z, int strong) {
    return {{x, y, z}, [strong](Automata& a) {
              return SugarAutomatonUntil(a[0], conjoin(a[1], a[2]), strong);
            }};
  }
  // Until(x, y, strong) and Eventually(z)
  static Plan untilEventually(Plan u, Need z) {
    Build b = u.build;
    u.needs.push_back(z);
    u.build = [b](Automata& a) {
      SugarAutomaton_ptr e = SugarAutomatonEventually(a.back());
      a.pop_back();
      return conjoin(b(a), e);
    };
    return u;
  }

  // A literal: the constant or the text of the proposition.
  Plan literal(node_ptr n, int negated, int loop) {
    if (isConstant(n)) {
      const int neg = (opOf(n) == FALSEEXP ? 1 : 0) ^ negated;
      return {{},
              [neg, loop](Automata&) { return SugarAutomatonIdentifier(nullptr, neg, loop); },
              false,
              false};
    }
    char* text = psl_node_sprint_expr(env_, n);
    std::string t(text);
    std::free(text);
    return {{},
            [t, negated, loop](Automata&) {
              return SugarAutomatonIdentifier(t.c_str(), negated, loop);
            },
            true,
            false};
  }

  // The SERE automaton closed, complemented (universal), pruned.
  Plan closedComplement(Need x) {
    TesselEnv_ptr env = env_;
    return {{x}, [env](Automata& a) {
              SugarAutomaton_ptr c = ownDual(env, loops(a[0]), false);
              SugarAutomatonPruneLocs(c);
              return c;
            }};
  }

  static bool isNext(node_ptr f) {
    const int op = opOf(f);
    return op == PSL_NEXT || op == PSL_X || op == PSL_NEXT_STRONG || op == PSL_X_STRONG;
  }

  // next, X (weak) and next!, X! (strong) of the operand's automaton: a chain
  // of nested next operators is one plan whose steps, innermost first, each
  // put one letter before the automaton so far (its start accepting when the
  // step is weak: the trace may end before).
  Plan next(node_ptr f, Mode mode) {
    std::vector<bool> steps; // outermost first
    node_ptr x = f;
    for (; isNext(x); x = car(x)) {
      const int op = opOf(x);
      const bool weak = op == PSL_NEXT || op == PSL_X;
      int times = 1;
      if (cdr(x) != Nil) {
        node_ptr count = car(cdr(x));
        if (opOf(count) != NUMBER) {
          StreamMgr_ptr streams = TesselEnv_streams(env_);
          StreamMgr_print_error(streams, "In PSL expression '");
          PslNode_print(StreamMgr_get_error_stream(streams), TesselEnv_wff_printer(env_), x);
          StreamMgr_print_error(streams, "'\n");
          ErrorMgr_error_psl_not_supported_feature_next_number(TesselEnv_errors(env_));
        }
        times = node_get_int(count);
      }
      for (int i = 0; i < times; ++i)
        steps.push_back(weak);
    }
    return {{{x, mode}}, [steps](Automata& a) {
              return sugar_int::stepsBefore(a[0], std::vector<bool>(steps.rbegin(), steps.rend()));
            }};
  }

  // The operands of a chain of concatenations, in order; one plan
  // concatenates them all.
  static Plan concatenation(node_ptr s) {
    std::vector<Need> parts;
    std::vector<node_ptr> work{s};
    while (!work.empty()) {
      node_ptr x = work.back();
      work.pop_back();
      if (opOf(x) == PSL_SERE_CONCAT) {
        work.push_back(cdr(x));
        work.push_back(car(x));
      } else {
        parts.push_back({x, S});
      }
    }
    return {parts, [](Automata& a) {
              SugarAutomaton_ptr r = a[0];
              for (size_t i = 1; i < a.size(); ++i)
                SugarAutomatonConcat(r, a[i], 0);
              return r;
            }};
  }

  node_ptr mk(int type, node_ptr l, node_ptr r = Nil) { return psl_new_node(nodes_, type, l, r); }

  // The SERE of the prefixes on which r <>-> c holds for a SERE c: a
  // non-empty match of r fused with one of c, or any non-empty match of r
  // when c matches the empty word.
  node_ptr diamond(node_ptr r, node_ptr c) {
    node_ptr fused = mk(PSL_SERE_FUSION, r, c);
    if (!psl_sere_accepts_empty(c)) return fused;
    node_ptr any = mk(PSL_SERE_FUSION, r, mk(PSL_SERE, psl_node_make_true(nodes_)));
    return mk(PSL_SERE_COMPOUND, mk(OR, fused, any));
  }

  [[noreturn]] void unsupported(node_ptr f, bool generating) {
    const int op = opOf(f);
    if (op == PSL_REPL_PROP || op == PSL_FORALL || op == PSL_FORANY)
      userError(env_, "Sugar_TesselAutomatonGenerate: Unexpected \"forall\" construct\n%.0d", 0);
    if (op >= PSL_WITHIN_STRONG && op <= PSL_WITHIN_INCL)
      userError(env_, "Sugar_TesselAutomatonGenerate: within_* \"%d\" operator not yet handled\n",
                op);
    if (op >= PSL_WHILENOT_STRONG && op <= PSL_WHILENOT_INCL)
      userError(env_, "Sugar_TesselAutomatonGenerate: whilenot_* \"%d\" operator not yet handled\n",
                op);
    if (op >= PSL_NEXT_EVENT_A_STRONG && op <= PSL_NEXT_E)
      userError(env_, "Sugar_TesselAutomatonGenerate: next_* \"%d\" operator not yet handled\n",
                op);
    if (generating) {
      StreamMgr_ptr streams = TesselEnv_streams(env_);
      StreamMgr_print_error(streams, "--- PSL expression = ");
      PslNode_print(StreamMgr_get_error_stream(streams), TesselEnv_wff_printer(env_), f);
      StreamMgr_print_error(streams, "\n");
    }
    userError(env_, "Sugar_TesselAutomatonGenerate: unknown PSL operator %d\n", op);
  }

  Plan plan(node_ptr f, Mode mode) {
    if (mode == S) return sere(f);
    const bool neg = mode == N;
    if (isConstant(f)) return literal(f, neg ? 1 : 0, 1);
    if (isIdentifier(f) || (PslNode_is_propositional(f) && binaryText(opOf(f)) != nullptr))
      return literal(f, neg ? 1 : 0, 1);
    return neg ? negation(f) : formula(f);
  }

  Plan formula(node_ptr f) {
    TesselEnv_ptr env = env_;
    node_ptr a = car(f), b = cdr(f);
    const int op = opOf(f);
    switch (op) {
    case IMPLIES:
      return both({a, N}, {b, A}, SugarAutomatonOr);
    case IFF:
      return {{{a, A}, {b, A}, {a, N}, {b, N}}, [](Automata& x) {
                return SugarAutomatonOr(conjoin(x[0], x[1]), conjoin(x[2], x[3]));
              }};
    case OR:
      return both({a, A}, {b, A}, SugarAutomatonOr);
    case AND:
      return both({a, A}, {b, A}, conjoin);
    case NOT:
    case PSL_TILDE:
      return itself({a, N});
    case UNTIL:
    case PSL_UNTIL_STRONG:
      return until({a, A}, {b, A}, 1);
    case PSL_UNTIL:
    case PSL_W:
      return until({a, A}, {b, A}, 0);
    case RELEASES:
      return untilAnd({b, A}, {a, A}, {b, A}, 0);
    case OP_GLOBAL:
    case PSL_ALWAYS:
      if (isSereKind(a))
        return {{{a, A}}, [](Automata& x) { return SugarAutomatonAlways(loops(x[0])); }};
      return {{{a, A}}, [](Automata& x) { return SugarAutomatonAlways(x[0]); }};
    case OP_FUTURE:
    case PSL_EVENTUALLY_STRONG:
      if (isSereKind(a))
        return {{{a, A}},
                [](Automata& x) { return loops(SugarAutomatonConcat(trueStar(), x[0], 0)); }};
      return {{{a, A}}, [](Automata& x) { return SugarAutomatonEventually(x[0]); }};
    case PSL_NEVER:
      if (isSereKind(a)) {
        Plan p = closedComplement({a, A});
        Build c = p.build;
        p.build = [c](Automata& x) { return SugarAutomatonAlways(c(x)); };
        return p;
      }
      return {{{a, N}}, [](Automata& x) { return SugarAutomatonAlways(x[0]); }, false, false};
    case PSL_SUFFIX_IMPL_OVERLAP:
    case PSL_SUFFIX_IMPL_NEXT: {
      node_ptr r = psl_node_suffix_implication_get_premise(f);
      node_ptr c = psl_node_suffix_implication_get_consequence(f);
      const bool next = op == PSL_SUFFIX_IMPL_NEXT;
      const int type = isSereKind(c) ? 1 : 0;
      return {{{r, A}, {c, A}}, [env, next, type](Automata& x) {
                // {r} |=> b is {r ; TRUE} |-> b
                SugarAutomaton_ptr premise =
                    next ? SugarAutomatonConcat(x[0], trueStep(), 0) : x[0];
                return implyOwn(env, premise, x[1], type);
              }};
    }
    case PSL_SUFFIX_IMPL_DIAMOND: {
      node_ptr r = psl_node_suffix_expression_get_premise(f);
      node_ptr c = psl_node_suffix_expression_get_consequence(f);
      if (isSereKind(c))
        // some match of r, then a match of c from its last letter
        return {{{diamond(r, c), A}}, [](Automata& x) { return loops(x[0]); }};
      return plan(mk(PSL_SUFFIX_IMPL_OVERLAP, mk(COLON, r, mk(NOT, c)), mk(NOT, Nil)), N);
    }
    case PSL_NEXT_STRONG:
    case PSL_X_STRONG:
    case PSL_NEXT:
    case PSL_X:
      return next(f, A);
    case PSL_BEFORE_STRONG:
    case PSL_BEFORE:
      return untilAnd({b, N}, {a, A}, {b, N}, op == PSL_BEFORE_STRONG ? 1 : 0);
    case PSL_BEFORE_STRONG_INCL:
    case PSL_BEFORE_INCL:
      return until({b, N}, {a, A}, op == PSL_BEFORE_STRONG_INCL ? 1 : 0);
    case PSL_UNTIL_STRONG_INCL:
    case PSL_UNTIL_INCL:
      return untilAnd({a, A}, {b, A}, {a, A}, op == PSL_UNTIL_STRONG_INCL ? 1 : 0);
    default:
      if (isSereKind(f)) return itself({f, S});
      unsupported(f, true);
    }
  }

  Plan negation(node_ptr f) {
    TesselEnv_ptr env = env_;
    node_ptr a = car(f), b = cdr(f);
    const int op = opOf(f);
    switch (op) {
    case IMPLIES:
      return both({a, A}, {b, N}, conjoin);
    case IFF:
      return {{{a, N}, {b, N}, {a, A}, {b, A}}, [](Automata& x) {
                return conjoin(SugarAutomatonOr(x[0], x[1]), SugarAutomatonOr(x[2], x[3]));
              }};
    case OR:
      return both({a, N}, {b, N}, conjoin);
    case AND:
      return both({a, N}, {b, N}, SugarAutomatonOr);
    case NOT:
    case PSL_TILDE:
      return itself({a, A});
    case UNTIL:
    case PSL_UNTIL_STRONG:
      return untilAnd({b, N}, {b, N}, {a, N}, 0);
    case PSL_UNTIL:
    case PSL_W:
      return untilEventually(untilAnd({b, N}, {b, N}, {a, N}, 0), {a, N});
    case RELEASES:
      return until({a, N}, {b, N}, 1);
    case OP_GLOBAL:
    case PSL_ALWAYS:
      if (isSereKind(a))
        return {{{a, A}}, [env](Automata& x) {
                  return joined(env, SugarAutomatonPlus(trueStep()), x[0], 1);
                }};
      return {{{a, N}}, [](Automata& x) { return SugarAutomatonEventually(x[0]); }};
    case OP_FUTURE:
    case PSL_EVENTUALLY_STRONG:
      if (isSereKind(a)) {
        Plan p = closedComplement({a, A});
        Build c = p.build;
        p.build = [c](Automata& x) { return SugarAutomatonAlways(c(x)); };
        return p;
      }
      return {{{a, N}}, [](Automata& x) { return SugarAutomatonAlways(x[0]); }};
    case PSL_NEVER:
      if (isSereKind(a))
        return {{{a, A}},
                [](Automata& x) { return loops(SugarAutomatonConcat(trueStar(), x[0], 0)); }};
      return {{{a, A}}, [](Automata& x) { return SugarAutomatonEventually(x[0]); }};
    case PSL_SUFFIX_IMPL_OVERLAP:
    case PSL_SUFFIX_IMPL_NEXT: {
      node_ptr r = psl_node_suffix_implication_get_premise(f);
      node_ptr c = psl_node_suffix_implication_get_consequence(f);
      const bool next = op == PSL_SUFFIX_IMPL_NEXT;
      if (isSereKind(c))
        return {{{r, A}, {c, A}}, [env, next](Automata& x) {
                  SugarAutomaton_ptr p = next ? SugarAutomatonConcat(x[0], trueStep(), 0) : x[0];
                  return joined(env, p, x[1], 1);
                }};
      return {{{r, A}, {c, N}}, [next](Automata& x) {
                // some match of r after which b fails: the premise (kept
                // nondeterministic: its words are finite) fused with the
                // expansion of the negated consequence
                // (expanded first: a refused expansion leaves both operands
                // as they were)
                SugarAutomaton_ptr e = freed(Sugar_AutomatonExpand(x[1]), x[1]);
                SugarAutomaton_ptr p = next ? SugarAutomatonConcat(x[0], trueStep(), 0) : x[0];
                return SugarAutomatonConcat(p, e, 1);
              }};
    }
    case PSL_SUFFIX_IMPL_DIAMOND: {
      node_ptr r = psl_node_suffix_expression_get_premise(f);
      node_ptr c = psl_node_suffix_expression_get_consequence(f);
      if (isSereKind(c)) {
        // no prefix of the word is a match of r fused with one of c
        return closedComplement({diamond(r, c), A});
      }
      return plan(mk(PSL_SUFFIX_IMPL_OVERLAP, mk(COLON, r, mk(NOT, c)), mk(NOT, Nil)), A);
    }
    case PSL_NEXT_STRONG:
    case PSL_X_STRONG:
    case PSL_NEXT:
    case PSL_X:
      return next(f, N);
    // not (a before! b) = !a W b, not (a before b) = !a U! b, and with b & !a
    // for the inclusive forms
    case PSL_BEFORE_STRONG:
    case PSL_BEFORE:
      return until({a, N}, {b, A}, op == PSL_BEFORE ? 1 : 0);
    case PSL_BEFORE_STRONG_INCL:
    case PSL_BEFORE_INCL:
      return untilAnd({a, N}, {b, A}, {a, N}, op == PSL_BEFORE_INCL ? 1 : 0);
    case PSL_UNTIL_STRONG_INCL:
      return {{{a, N}, {b, N}, {a, N}}, [](Automata& x) {
                return SugarAutomatonUntil(SugarAutomatonOr(x[0], x[1]), x[2], 0);
              }};
    case PSL_UNTIL_INCL:
      return untilEventually(
          {{{a, N}, {b, N}, {a, N}},
           [](Automata& x) { return SugarAutomatonUntil(SugarAutomatonOr(x[0], x[1]), x[2], 0); }},
          {a, N});
    default:
      if (isSereKind(f))
        return {{{f, S}}, [](Automata& x) { return freed(SugarAutomatonNegate(x[0]), x[0]); }};
      unsupported(f, false);
    }
  }

  Plan sere(node_ptr s) {
    if (isConstant(s)) return literal(s, 0, 0);
    if (PslNode_is_propositional(s)) {
      Plan p = literal(s, 0, 0);
      p.prune = false;
      return p;
    }
    const int op = opOf(s);
    switch (op) {
    case PSL_SERE:
      return itself({car(s), S});
    case PSL_SERE_CONCAT:
      return concatenation(s);
    case PSL_SERE_FUSION:
      return {{{car(s), S}, {cdr(s), S}},
              [](Automata& x) { return SugarAutomatonConcat(x[0], x[1], 1); }};
    case PSL_SERE_COMPOUND: {
      node_ptr l = car(car(s)), r = cdr(car(s));
      switch (opOf(car(s))) {
      case OR:
        return both({l, S}, {r, S}, SugarAutomatonOr);
      case PSL_AMP_AMP:
        return {{{l, S}, {r, S}}, [](Automata& x) {
                  SugarAutomaton_ptr c = conjoin(x[0], x[1]);
                  return freed(Sugar_AutomatonSubsetConstruction(c), c);
                }};
      case AND:
        return {{{l, S}, {r, S}, {l, S}, {r, S}}, [](Automata& x) {
                  SugarAutomaton_ptr p = conjoin(x[0], SugarAutomatonConcat(x[1], trueStar(), 0));
                  SugarAutomaton_ptr ps = freed(Sugar_AutomatonSubsetConstruction(p), p);
                  SugarAutomaton_ptr q = conjoin(SugarAutomatonConcat(x[2], trueStar(), 0), x[3]);
                  SugarAutomaton_ptr qs = freed(Sugar_AutomatonSubsetConstruction(q), q);
                  return SugarAutomatonOr(qs, ps);
                }};
      default:
        userError(env_, "SugarTesselAutomatonSere: unknown PSL SERE operator %d\n", op);
      }
    }
    case PSL_SERE_REPEATED:
      return repetition(s);
    default:
      userError(env_, "SugarTesselAutomatonSere: unknown PSL SERE operator %d\n", op);
    }
  }

  // Bounds of a count: a number n (n..n), a range lo..hi or lo..inf.
  static void bounds(node_ptr count, int& low, int& high) {
    low = -1;
    high = -1;
    if (count == Nil) return;
    if (opOf(count) == NUMBER) {
      low = node_get_int(count);
      return;
    }
    if (opOf(count) == PSL_RANGE) {
      low = opOf(car(count)) == NUMBER ? node_get_int(car(count)) : 0;
      high = opOf(cdr(count)) == NUMBER ? node_get_int(cdr(count)) : SUGAR_INFINITE;
    }
  }

  Plan repetition(node_ptr s) {
    const int kind = opOf(car(s));
    node_ptr operand = car(car(s));
    node_ptr count = cdr(s);
    // the operand's automaton; one letter for a standalone repetition
    auto one = [&]() -> Need { return {operand, S}; };
    int low, high;
    bounds(count, low, high);
    switch (kind) {
    case PSL_REPEAT_PLUS:
      if (operand == Nil) return {{}, [](Automata&) { return SugarAutomatonPlus(trueStep()); }};
      return {{one()}, [](Automata& x) { return SugarAutomatonPlus(x[0]); }};
    case PSL_REPEAT_STAR: {
      if (count == Nil) {
        if (operand == Nil) return {{}, [](Automata&) { return trueStar(); }};
        return {{one()}, [](Automata& x) { return SugarAutomatonStar(x[0]); }};
      }
      if (high == -1) high = low; // exactly n
      const Counts c = counts(low, high);
      Plan p{{}, [c](Automata& x) { return repeat(x, c); }};
      if (operand == Nil)
        p.build = [c](Automata&) {
          Automata steps;
          for (size_t i = 0; i < copies(c); ++i)
            steps.push_back(trueStep());
          return repeat(steps, c);
        };
      else
        p.needs.assign(copies(c), one());
      return p;
    }
    case PSL_REPEAT_GOTO:
    case PSL_REPEAT_EQ: {
      char* text =
          psl_node_sprint_expr(env_, operand == Nil ? psl_node_make_true(nodes_) : operand);
      std::string t(text);
      std::free(text);
      const bool eq = kind == PSL_REPEAT_EQ;
      if (high == -1 && low >= 0) high = low;
      return {{}, [t, eq, low, high](Automata&) { return occurrences(t.c_str(), eq, low, high); }};
    }
    default:
      userError(env_, "SugarTesselAutomatonSere: unknown PSL SERE Repetition operator %d\n", kind);
    }
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  std::vector<Frame> stack_;
};

} // namespace

SugarAutomaton_ptr Sugar_TesselAutomatonGenerate(TesselEnv_ptr env, node_ptr formula) {
  return Translator(env).run(formula, A);
}

SugarAutomaton_ptr SugarTesselAutomatonNot(TesselEnv_ptr env, node_ptr formula) {
  return Translator(env).run(formula, N);
}

SugarAutomaton_ptr SugarTesselAutomatonSere(TesselEnv_ptr env, node_ptr sere) {
  return Translator(env).run(sere, S);
}

// --- Symbolic encodings ---

namespace {

class Encoder {
public:
  explicit Encoder(TesselEnv_ptr env) : env_(env), nodes_(TesselEnv_nodes(env)) {}

  node_ptr mk(int type, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(nodes_, type, l, r);
  }
  node_ptr var(const std::string& name) { return sym_intern(env_, name.c_str()); }
  // p := p and c, p := p or c
  node_ptr conj(node_ptr p, node_ptr c) { return p == Nil ? c : mk(AND, p, c); }
  node_ptr disj(node_ptr p, node_ptr c) { return p == Nil ? c : mk(OR, p, c); }
  node_ptr cons(node_ptr e, node_ptr list) { return NodeMgr_cons(nodes_, e, list); }

  node_ptr label(array_t* label) {
    node_ptr out = Nil;
    for (int i = 0; i < array_n(label); ++i) {
      SugarLabel_ptr l = array_fetch(SugarLabel_ptr, label, i);
      node_ptr f;
      if (l->name == nullptr) {
        f = l->negated != 0 ? mk(FALSEEXP, Nil) : mk(TRUEEXP, Nil);
      } else {
        auto it = labels_.find(l->name);
        if (it == labels_.end()) {
          node_ptr parsed = psl_get_formula_from_string(env_, l->name);
          if (parsed == Nil)
            userError(env_, "Sugar_AutomatonGetSMV: label text does not parse%.0d\n", 0);
          it = labels_.emplace(l->name, PslNode_pslltl2ltl(env_, parsed, PSL2CORE)).first;
        }
        f = l->negated != 0 ? mk(NOT, it->second) : it->second;
      }
      out = conj(out, f);
    }
    return out == Nil ? mk(TRUEEXP, Nil) : out;
  }

  // The disjunction of the initial conjunctions' variables (empty ones
  // skipped).
  template <class Name> node_ptr initial(SugarAutomaton_ptr a, Name name) {
    node_ptr out = Nil;
    for (int i = 0; i < array_n(a->initial); ++i) {
      array_t* c = array_fetch(array_t*, a->initial, i);
      node_ptr conj = Nil;
      for (int j = 0; j < array_n(c); ++j)
        conj = this->conj(conj, name(array_fetch(SugarAutomatonNode_ptr, c, j)));
      if (conj != Nil) out = disj(out, conj);
    }
    return out;
  }

  // The conjunction of the variables of the nodes (TRUE for none).
  template <class Name> node_ptr conjunction(lsList dests, Name name) {
    node_ptr c = Nil;
    for (SugarAutomatonNode_ptr d : listItems<SugarAutomatonNode_ptr>(dests))
      c = conj(c, name(d));
    return c == Nil ? mk(TRUEEXP, Nil) : c;
  }

private:
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  std::unordered_map<std::string, node_ptr> labels_;
};

Sugar_Automaton_SMV_ptr breakpoint(SymbTable_ptr st, SugarAutomaton_ptr a, int split,
                                   bool counters) {
  if (a == nullptr) return nullptr;
  TesselEnv_ptr env = SymbTable_get_environment(st);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Encoder e(env);
  const unsigned number = ++CaldraNames_of(env).encoding;
  const std::string tag = "_" + std::to_string(number) + "_";
  const AcceptingNodes accepting(a);
  auto L = [&](SugarAutomatonNode_ptr n) { return e.var("qL" + tag + std::to_string(n->id)); };
  auto R = [&](SugarAutomatonNode_ptr n) { return e.var("qR" + tag + std::to_string(n->id)); };
  const std::vector<SugarAutomatonNode_ptr> locations = listItems<SugarAutomatonNode_ptr>(a->nodes);
  // The symbols of the labels first: a label that does not parse or names
  // an undeclared symbol ends the encoding before anything else is built.
  struct Symbols {
    Set_t set = Set_MakeEmpty();
    ~Symbols() { Set_ReleaseSet(set); }
  } symbols;
  for (SugarAutomatonNode_ptr q : locations)
    for (auto* edge : listItems<SugarAutomatonEdge_ptr>(q->out_edges)) {
      Set_t deps = Formula_GetDependencies(st, e.label(edge->label), Nil);
      symbols.set = Set_Union(symbols.set, deps);
      Set_ReleaseSet(deps);
    }
  Sugar_Automaton_SMV_ptr out = Sugar_Automaton_SMVCreate(env);
  NodeList_destroy(out->symbols);
  out->symbols = NodeList_copy(Set_Set2List(symbols.set));
  for (int i = 0; i < array_n(a->accepting); ++i)
    out->F = e.cons(L(array_fetch(SugarAutomatonNode_ptr, a->accepting, i)), out->F);
  if (counters) {
    out->counter_symbol = e.var("__counter__" + std::to_string(number));
    SugarAutomatonSCCs_ptr sccs = SugarAutomatonFindSCCs(a);
    node_ptr list = Nil;
    for (auto* n : listItems<SugarAutomatonNode_ptr>(sccs->loops))
      list = e.cons(e.var("c_" + std::to_string(n->id) + "_"), list);
    lsDestroy(sccs->loops, nullptr);
    lsDestroy(sccs->single, nullptr);
    lsDestroy(sccs->multi, nullptr);
    delete sccs;
    if (list != Nil) {
      StreamMgr_print_error(streams, "\nCOUNTER RANGE: ");
      print_node(TesselEnv_wff_printer(env), StreamMgr_get_error_stream(streams), list);
      StreamMgr_print_error(streams, "\n");
    }
  }
  node_ptr rempty = Nil;
  for (SugarAutomatonNode_ptr q : locations) {
    if (!accepting(q)) {
      out->R = e.cons(R(q), out->R);
      out->LR = e.cons(R(q), out->LR);
      rempty = e.conj(rempty, e.mk(NOT, R(q)));
    }
    out->L = e.cons(L(q), out->L);
    out->LR = e.cons(L(q), out->LR);
  }
  if (locations.empty() || rempty == Nil) {
    StreamMgr_print_output(streams, "-- Set R is empty!!!!\n");
    rempty = e.mk(TRUEEXP, Nil);
  }
  out->Rempty = rempty;
  out->I = e.initial(a, L);
  node_ptr T = Nil, reset = Nil, P = Nil;
  node_ptr remptySymbol = e.var("__Rempty__" + std::to_string(number));
  auto nextR = [&](SugarAutomatonNode_ptr d) { return accepting(d) ? L(d) : R(d); };
  for (SugarAutomatonNode_ptr q : locations) {
    const auto edges = listItems<SugarAutomatonEdge_ptr>(q->out_edges);
    node_ptr t = Nil;
    for (auto* edge : edges)
      t = e.disj(t, e.mk(AND, e.label(edge->label), e.mk(NEXT, e.conjunction(edge->dests, L))));
    T = e.conj(T, edges.empty() ? e.mk(NOT, L(q)) : e.mk(IMPLIES, L(q), t));
  }
  for (SugarAutomatonNode_ptr q : locations)
    if (!accepting(q)) reset = e.conj(reset, e.mk(IMPLIES, L(q), R(q)));
  reset = reset == Nil ? e.mk(TRUEEXP, Nil) : e.mk(NEXT, reset);
  for (SugarAutomatonNode_ptr q : locations) {
    if (accepting(q)) continue;
    const auto edges = listItems<SugarAutomatonEdge_ptr>(q->out_edges);
    node_ptr c;
    if (edges.empty()) {
      c = e.mk(NOT, R(q));
    } else {
      node_ptr t = Nil;
      for (auto* edge : edges)
        t = e.disj(t, e.mk(AND, e.label(edge->label), e.conjunction(edge->dests, [&](auto d) {
          return e.mk(NEXT, nextR(d));
        })));
      c = e.mk(IMPLIES, R(q), t);
      if (split != 0) c = e.mk(IMPLIES, e.mk(NOT, remptySymbol), c);
    }
    P = e.conj(P, c);
    P = e.mk(AND, P, e.mk(NEXT, e.mk(IMPLIES, R(q), L(q))));
  }
  node_ptr Q = P == Nil ? e.mk(TRUEEXP, Nil) : P;
  if (split == 0) Q = e.mk(IMPLIES, e.mk(NOT, remptySymbol), Q);
  out->T = T;
  out->TLR = e.mk(AND, T, e.mk(AND, e.mk(IMPLIES, remptySymbol, reset), Q));
  if (out->F == Nil) {
    const char* warn = "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n";
    for (int i = 0; i < 4; ++i)
      StreamMgr_print_output(streams, "%s", warn);
    for (int i = 0; i < 4; ++i)
      StreamMgr_print_output(streams, "-- The set of accepting states is empty!!!!!\n");
    for (int i = 0; i < 4; ++i)
      StreamMgr_print_output(streams, "%s", warn);
  }
  out->Rempty_symbol = remptySymbol;
  return out;
}

} // namespace

Sugar_Automaton_SMV_ptr Sugar_Automaton_SMVCreate(TesselEnv_ptr) {
  auto* smv = new Sugar_Automaton_SMV();
  smv->symbols = NodeList_create();
  return smv;
}

void Sugar_Automaton_SMVFree(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv) {
  if (smv == nullptr) return;
  NodeList_destroy(smv->symbols);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  for (node_ptr list : {smv->L, smv->R, smv->LR, smv->I, smv->F})
    if (list != Nil && node_get_type(list) == CONS) free_list(nodes, list);
  delete smv;
}

Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMV(SymbTable_ptr st, SugarAutomaton_ptr automaton,
                                              int split) {
  return breakpoint(st, automaton, split, false);
}

Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMV_opt(SymbTable_ptr st, SugarAutomaton_ptr automaton,
                                                  int split) {
  return breakpoint(st, automaton, split, true);
}

node_ptr get_formula_from_label(TesselEnv_ptr env, array_t* label) {
  return Encoder(env).label(label);
}

Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMVD(TesselEnv_ptr env, SugarAutomaton_ptr a) {
  if (a == nullptr) return nullptr;
  Encoder e(env);
  auto L = [&](SugarAutomatonNode_ptr n) { return e.var("qL" + std::to_string(n->id)); };
  const AcceptingNodes accepting(a);
  Sugar_Automaton_SMV_ptr out = Sugar_Automaton_SMVCreate(env);
  const auto locations = listItems<SugarAutomatonNode_ptr>(a->nodes);
  for (SugarAutomatonNode_ptr q : locations)
    out->L = e.cons(L(q), out->L);
  for (int i = 0; i < array_n(a->accepting); ++i) {
    node_ptr v = L(array_fetch(SugarAutomatonNode_ptr, a->accepting, i));
    out->F = out->F == Nil ? v : e.mk(AND, v, out->F);
  }
  out->I = e.initial(a, L);
  for (SugarAutomatonNode_ptr q : locations)
    if (accepting(q)) out->Rempty = e.conj(out->Rempty, e.mk(NOT, L(q)));
  for (SugarAutomatonNode_ptr q : locations) {
    const auto edges = listItems<SugarAutomatonEdge_ptr>(q->out_edges);
    // groups of edges with equal labels, in the order of first appearance;
    // within a group the edges in reverse order
    std::vector<std::vector<SugarAutomatonEdge_ptr>> groups;
    for (auto* edge : edges) {
      auto same = [&](const std::vector<SugarAutomatonEdge_ptr>& g) {
        array_t* x = g.front()->label;
        if (array_n(x) != array_n(edge->label)) return false;
        for (int i = 0; i < array_n(x); ++i) {
          SugarLabel_ptr p = array_fetch(SugarLabel_ptr, x, i);
          SugarLabel_ptr r = array_fetch(SugarLabel_ptr, edge->label, i);
          if ((p->name == nullptr) != (r->name == nullptr)) return false;
          if (p->name == nullptr ? p->negated != r->negated : std::strcmp(p->name, r->name) != 0)
            return false;
        }
        return true;
      };
      auto it = std::find_if(groups.begin(), groups.end(), same);
      if (it == groups.end())
        groups.push_back({edge});
      else
        it->insert(it->begin(), edge);
    }
    const int k = static_cast<int>(edges.size());
    node_ptr t = e.mk(FALSEEXP, Nil);
    node_ptr x = Nil;
    if (k >= 2) {
      x = e.var("_psldet_psl_" + std::to_string(CaldraNames_of(env).choice++));
      out->R = e.cons(
          e.mk(VAR, x, NodeMgr_find_node(TesselEnv_nodes(env), NUMBER, NODE_FROM_INT(k), Nil)),
          out->R);
    }
    int m = k;
    for (const auto& g : groups) {
      node_ptr l = e.label(g.front()->label);
      for (auto* edge : g) {
        node_ptr guard = l;
        if (k >= 2)
          guard =
              e.mk(AND, l,
                   e.mk(EQUAL, x,
                        NodeMgr_find_node(TesselEnv_nodes(env), NUMBER, NODE_FROM_INT(m), Nil)));
        t = e.mk(OR, t, e.mk(AND, guard, e.mk(NEXT, e.conjunction(edge->dests, L))));
        --m;
      }
    }
    node_ptr c = e.mk(IMPLIES, L(q), t);
    out->TLR = e.conj(out->TLR, c);
    if (accepting(q)) out->T = e.conj(out->T, c);
  }
  return out;
}

NodeList_ptr Sugar_Automaton_SMV_GetSymbols(Sugar_Automaton_SMV_ptr smv) {
  return smv->symbols;
}
node_ptr Sugar_Automaton_SMV_GetL(Sugar_Automaton_SMV_ptr smv) {
  return smv->L;
}
node_ptr Sugar_Automaton_SMV_GetR(Sugar_Automaton_SMV_ptr smv) {
  return smv->R;
}
node_ptr Sugar_Automaton_SMV_GetI(Sugar_Automaton_SMV_ptr smv) {
  return smv->I;
}
node_ptr Sugar_Automaton_SMV_GetT(Sugar_Automaton_SMV_ptr smv) {
  return smv->T;
}
node_ptr Sugar_Automaton_SMV_GetF(Sugar_Automaton_SMV_ptr smv) {
  return smv->F;
}
node_ptr Sugar_Automaton_SMV_GetRempty(Sugar_Automaton_SMV_ptr smv) {
  return smv->Rempty;
}
node_ptr Sugar_Automaton_SMV_GetRempty_symbol(Sugar_Automaton_SMV_ptr smv) {
  return smv->Rempty_symbol;
}
node_ptr Sugar_Automaton_SMV_GetTLR(Sugar_Automaton_SMV_ptr smv) {
  return smv->TLR;
}

// --- Printers ---

namespace {

using Edge = SugarAutomatonEdge_ptr;
using Loc = SugarAutomatonNode_ptr;

std::vector<Loc> conjunctionOf(SugarAutomaton_ptr a, int i) {
  std::vector<Loc> out;
  array_t* c = array_fetch(array_t*, a->initial, i);
  for (int j = 0; j < array_n(c); ++j)
    out.push_back(array_fetch(Loc, c, j));
  return out;
}

std::vector<SugarLabel_ptr> literalsOf(Edge e) {
  std::vector<SugarLabel_ptr> out;
  for (int i = 0; i < array_n(e->label); ++i)
    out.push_back(array_fetch(SugarLabel_ptr, e->label, i));
  return out;
}

} // namespace

void Sugar_AutomatonTesselPrint(FILE* file, SugarAutomaton_ptr a) {
  if (a == nullptr) return;
  std::fputc('\n', file);
  for (int i = 0; i < array_n(a->initial); ++i) {
    bool first = true;
    for (Loc q : conjunctionOf(a, i)) {
      std::fprintf(file, " %s q%d", first ? "->" : " & ", q->id);
      first = false;
    }
    std::fputc('\n', file);
  }
  for (Edge e : listItems<Edge>(a->edges)) {
    std::fprintf(file, "q%d", e->source->id);
    bool first = true;
    for (Loc d : listItems<Loc>(e->dests)) {
      std::fprintf(file, "%sq%d", first ? " -> " : ",", d->id);
      first = false;
    }
    std::fprintf(file, "\t\t Label \"");
    first = true;
    for (SugarLabel_ptr l : literalsOf(e)) {
      if (l->name == nullptr)
        std::fputs(l->negated != 0 ? "FALSE" : "TRUE", file);
      else
        std::fprintf(file, "%s%s%s", first ? "" : " & ", l->negated != 0 ? "!" : "", l->name);
      first = false;
    }
    std::fprintf(file, "\"\n");
  }
  std::fprintf(file, "AcceptStates  ");
  for (int i = 0; i < array_n(a->accepting); ++i)
    std::fprintf(file, "%sq%d", i == 0 ? "" : ",", array_fetch(Loc, a->accepting, i)->id);
  std::fputc('\n', file);
}

void Sugar_AutomatonTesselPrintWABA(TesselEnv_ptr, FILE* file, SugarAutomaton_ptr a) {
  if (a == nullptr) return;
  std::unordered_map<int, std::vector<Edge>> bySource;
  for (Edge e : listItems<Edge>(a->edges))
    bySource[e->source->id].push_back(e);
  std::fprintf(file, "\naba {\n");
  for (Loc q : listItems<Loc>(a->nodes)) {
    std::fprintf(file, "  state $s%d", q->id);
    auto it = bySource.find(q->id);
    if (it == bySource.end()) {
      std::fprintf(file, " {\n   $s%d", q->id);
    } else {
      std::fputs(SugarAutomatonLocIsAccepting(a, q) != 0 ? " accepting {" : " {", file);
      bool firstEdge = true;
      for (Edge e : it->second) {
        const auto literals = literalsOf(e);
        if (!literals.empty() && literals.back()->name == nullptr && literals.back()->negated != 0)
          continue; // FALSE
        std::fputs(firstEdge ? "\n   " : ",\n   ", file);
        firstEdge = false;
        bool first = true;
        for (Loc d : listItems<Loc>(e->dests)) {
          std::fprintf(file, first ? "$s%d" : " & $s%d", d->id);
          first = false;
        }
        bool firstLiteral = true;
        for (SugarLabel_ptr l : literals) {
          if (l->name == nullptr) continue;
          const bool bare = firstLiteral && lsLength(e->dests) == 0;
          std::fprintf(file, "%s%s%s", bare ? "" : " & ", l->negated != 0 ? "~" : "", l->name);
          firstLiteral = false;
        }
      }
    }
    std::fprintf(file, "\n  };\n");
  }
  std::fprintf(file, "  initial {");
  for (int i = 0; i < array_n(a->initial); ++i) {
    std::fputs(i == 0 ? "\n     " : ",\n     ", file);
    bool first = true;
    for (Loc q : conjunctionOf(a, i)) {
      std::fprintf(file, "%s$s%d", first ? "" : " & ", q->id);
      first = false;
    }
  }
  std::fprintf(file, "\n  };\n}\n");
}

void Sugar_AutomatonAlaskaPrint(TesselEnv_ptr env, FILE* file, SugarAutomaton_ptr a) {
  if (a == nullptr) return;
  int m = -1;
  auto see = [&](Loc q) { m = std::max(m, q->id); };
  for (int i = 0; i < array_n(a->initial); ++i)
    for (Loc q : conjunctionOf(a, i))
      see(q);
  node_ptr atoms = Nil;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  for (Edge e : listItems<Edge>(a->edges)) {
    see(e->source);
    for (Loc d : listItems<Loc>(e->dests))
      see(d);
    for (SugarLabel_ptr l : literalsOf(e)) {
      if (l->name == nullptr) continue;
      node_ptr atom = sym_intern(env, l->name);
      bool known = false;
      for (node_ptr x = atoms; x != Nil && !known; x = cdr(x))
        known = car(x) == atom;
      if (!known) atoms = NodeMgr_cons(nodes, atom, atoms);
    }
  }
  for (int i = 0; i < array_n(a->accepting); ++i)
    see(array_fetch(Loc, a->accepting, i));
  int& offset = CaldraNames_of(env).alaska_offset;
  const int o = offset;
  std::fprintf(file, "\n(\n\tautomaton_type = \"sABW\",\n\tlocations = range(%d,%d),\n", o,
               o + m + 1);
  std::fprintf(file, "\tpropositions = [");
  for (node_ptr x = atoms; x != Nil; x = cdr(x)) {
    std::fputc('"', file);
    print_node(TesselEnv_wff_printer(env), file, car(x));
    std::fprintf(file, "\"%s", cdr(x) != Nil ? ", " : "");
  }
  std::fprintf(file, "],\n\tinitial_contraint = \"(");
  for (int i = 0; i < array_n(a->initial); ++i) {
    std::fprintf(file, "%s(", i == 0 ? "" : " | ");
    bool first = true;
    for (Loc q : conjunctionOf(a, i)) {
      std::fprintf(file, "%s%d", first ? "" : " & ", o + q->id);
      first = false;
    }
    std::fputc(')', file);
  }
  std::fprintf(file, ")\",\n\taccepting_locations = [");
  for (int i = 0; i < array_n(a->accepting); ++i)
    std::fprintf(file, "%s%d", i == 0 ? "" : ", ", o + array_fetch(Loc, a->accepting, i)->id);
  std::fprintf(file, "],\n\ttransition_function = {");
  bool firstEdge = true;
  for (Edge e : listItems<Edge>(a->edges)) {
    std::fprintf(file, "%s%d : \"(", firstEdge ? "\n\t   " : ",\n\t   ", o + e->source->id);
    firstEdge = false;
    bool first = true;
    for (Loc d : listItems<Loc>(e->dests)) {
      std::fprintf(file, "%s%d", first ? "" : " & ", o + d->id);
      first = false;
    }
    for (SugarLabel_ptr l : literalsOf(e)) {
      if (l->name != nullptr)
        std::fprintf(file, " & %s%s", l->negated != 0 ? "~" : "", l->name);
      else
        std::fprintf(file, " & %s", l->negated != 0 ? "false" : "true");
    }
    std::fprintf(file, ")\"");
  }
  std::fprintf(file, "\n\t}\n)\n");
  offset += m + 1;
}

namespace {

SugarAutomaton_ptr translated(TesselEnv_ptr env, node_ptr formula) {
  return Sugar_TesselAutomatonGenerate(env, PslNode_remove_forall_replicators(env, formula));
}

} // namespace

void Sugar_TesselReportRefusedExpansion(TesselEnv_ptr env, const SugarExpansionRefused& refusal) {
  StreamMgr_print_error(TesselEnv_streams(env),
                        "Sugar_AutomatonExpand: the nondeterministic automaton needs more than "
                        "%lld states, edges and pending edge choices, the most the expansion "
                        "may build (reached %lld)\n",
                        refusal.limit, refusal.size);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

void PSLToAut(TesselEnv_ptr env, FILE* file, node_ptr formula, int nondeterministic,
              int deterministic) {
  SugarAutomaton_ptr a = translated(env, formula);
  if (a == nullptr) return;
  SugarAutomaton_ptr x = nullptr;
  try {
    if (deterministic == 1 || nondeterministic == 1) x = Sugar_AutomatonExpand(a);
    if (deterministic == 1) {
      SugarAutomaton_ptr d = Sugar_AutomatonDeterministic(x);
      Sugar_AutomatonFree(x);
      x = d;
    }
  } catch (const SugarExpansionRefused& refusal) {
    Sugar_AutomatonFree(x);
    Sugar_AutomatonFree(a);
    Sugar_TesselReportRefusedExpansion(env, refusal);
  }
  if (x != nullptr)
    a = freed(x, a);
  else
    SugarAutomatonFlush(a);
  Sugar_AutomatonTesselPrint(file, a);
  Sugar_AutomatonFree(a);
}

void PSLToWABA(TesselEnv_ptr env, FILE* file, node_ptr formula, int, int) {
  SugarAutomaton_ptr a = translated(env, formula);
  if (a == nullptr) return;
  Sugar_AutomatonTesselPrint(StreamMgr_get_output_stream(TesselEnv_streams(env)), a);
  Sugar_AutomatonTesselPrintWABA(env, file, a);
  Sugar_AutomatonFree(a);
}

// --- Package start-up ---

namespace {

struct MemoTable {
  void (*init)(TesselEnv_ptr);
  void (*quit)(TesselEnv_ptr);
};

// The package's memo tables, in the order they are created and removed.
const MemoTable memo_tables[] = {
    {sb00_eh00_memoize_init, sb00_eh00_memoize_quit},
    {suffix_operator_memoize_init, suffix_operator_memoize_quit},
    {sere_memoize_init, sere_memoize_quit},
    {sos_automata_memoize_init, sos_automata_memoize_quit},
    {sugar_automata_memoize_init, sugar_automata_memoize_quit},
    {sugar_automata_addon_memoize_init, sugar_automata_addon_memoize_quit},
    {replace_var_normalize_memoize_init, replace_var_normalize_memoize_quit},
    {sonf_replace_var_normalize_memoize_init, sonf_replace_var_normalize_memoize_quit},
};

} // namespace

void SugarTessel_Init(TesselEnv_ptr env) {
  for (const MemoTable& t : memo_tables)
    t.init(env);
}

void SugarTessel_Quit(TesselEnv_ptr env) {
  for (const MemoTable& t : memo_tables)
    t.quit(env);
}

void SugarTessel_Reset(TesselEnv_ptr env) {
  SugarTessel_Quit(env);
  SugarTessel_Init(env);
}
