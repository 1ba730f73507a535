// The sugar automata of sugar expression trees. Each operator, for the
// formula and for its negation, names the automata of sub-formulas it needs
// (negation pushed inwards: a negated operand is the other generator's
// automaton of it) and a construction that combines them; the walk keeps the
// pending operators on an explicit stack, so the depth of the tree costs no
// call stack. Almost every result is pruned.
#include "caldra/core/sugar/sugarExpression.h"

#include "caldra/core/sugar/sugarAutomatonInt.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/error_stops.h"

#include <functional>
#include <utility>
#include <vector>

namespace sugar_int {

using Node = SugarAutomatonNode_ptr;

// A TRUE self-loop on every accepting node.
SugarAutomaton_ptr loops(SugarAutomaton_ptr a) {
  for (int i = 0; i < array_n(a->accepting); ++i)
    SugarAutomatonNewEdgeLoop(a, array_fetch(Node, a->accepting, i));
  return a;
}

void allAccepting(SugarAutomaton_ptr a) {
  a->accepting->num = 0;
  for (Node n : listItems<Node>(a->nodes))
    array_insert_last(Node, a->accepting, n);
}

SugarAutomaton_ptr trueStep() {
  return SugarAutomatonIdentifier(nullptr, 0, 0);
}

SugarAutomaton_ptr trueStar() {
  return SugarAutomatonSelfLoopIdentifier(nullptr, 0);
}

// The dual of the automaton with its own copies of the symbols; the
// automaton is freed.
SugarAutomaton_ptr ownDual(TesselEnv_ptr env, SugarAutomaton_ptr s, bool pruneFirst) {
  SugarAutomaton_ptr d = SugarAutomatonNegateNFA(env, s);
  if (pruneFirst) SugarAutomatonPruneLocs(d);
  adoptSymbols(d, s->symbols);
  Sugar_AutomatonFree(s);
  return d;
}

// A SERE consequence s read as a formula from the letter it starts at: its
// matches hold for good (a TRUE loop on its accepting nodes) unless flag is
// 2, and when weak (flag 0) so does every prefix it can extend.
static SugarAutomaton_ptr asFormula(SugarAutomaton_ptr s, unsigned flag) {
  SugarAutomatonPruneLocs(s);
  if (flag != 2) loops(s);
  if (flag == 0) allAccepting(s);
  return s;
}

// The premise p fused with the dual of the consequence s, as in the
// negation of the suffix implications.
SugarAutomaton_ptr joined(TesselEnv_ptr env, SugarAutomaton_ptr p, SugarAutomaton_ptr s,
                          unsigned flag) {
  return SugarAutomatonConcat(p, ownDual(env, asFormula(s, flag), true), 1);
}

// Some match of the premise p fused with the formula automaton f from its
// last letter (f is expanded first: the fusion takes a nondeterministic
// automaton); both are freed into the result.
static SugarAutomaton_ptr fusedOn(SugarAutomaton_ptr p, SugarAutomaton_ptr f) {
  SugarAutomaton_ptr x = Sugar_AutomatonExpand(f);
  Sugar_AutomatonFree(f);
  return SugarAutomatonConcat(p, x, 1);
}

// The premise implies the consequence; both are freed and the result keeps
// texts of its own.
SugarAutomaton_ptr implyOwn(TesselEnv_ptr env, SugarAutomaton_ptr p, SugarAutomaton_ptr c,
                            int type) {
  SugarAutomaton_ptr q = SugarAutomatonImplyNFA(env, p, c, type);
  adoptSymbols(q, p->symbols);
  Sugar_AutomatonFree(p);
  Sugar_AutomatonFree(c);
  return q;
}

// The concatenation of the automata, in order (empty word for none).
static SugarAutomaton_ptr chain(std::vector<SugarAutomaton_ptr>& as, size_t from, size_t count) {
  if (count == 0) return SugarAutomatonEpsilon(nullptr, 0, 0);
  SugarAutomaton_ptr a = as[from];
  for (size_t i = 1; i < count; ++i)
    SugarAutomatonConcat(a, as[from + i], 0);
  return a;
}

Counts counts(int low, int high) {
  if (low < 0 && high < 0) return {1, 0, false, false}; // one occurrence
  const size_t lo = low < 0 ? 0 : static_cast<size_t>(low);
  if (high < 0) return {lo, 0, false, false};
  if (high == SUGAR_INFINITE) return {lo, 0, true, false};
  if (high < low) return {0, 0, false, true};
  return {lo, static_cast<size_t>(high) - lo, false, false};
}

// low fixed copies, then the optional ones or a star of one more copy.
SugarAutomaton_ptr repeat(std::vector<SugarAutomaton_ptr>& as, const Counts& c) {
  if (c.empty) return SugarAutomatonIdentifier(nullptr, 1, 0);
  SugarAutomaton_ptr a = chain(as, 0, c.fixed);
  if (c.star) return SugarAutomatonConcat(a, SugarAutomatonStar(as[c.fixed]), 0);
  if (c.optional > 0) return SugarAutomatonConcat(a, optionals(as, c.fixed, c.optional), 0);
  return a;
}

size_t copies(const Counts& c) {
  if (c.empty) return 0;
  return c.fixed + c.optional + (c.star ? 1 : 0);
}

// [=low:high] and [->low:high] of the proposition b: occurrences of
// (not b)* b, for [=] followed by (not b)*.
SugarAutomaton_ptr occurrences(const char* b, bool eq, int low, int high) {
  if (low < 0 && high < 0) return SugarAutomatonGoto(b);
  const Counts c = counts(low, high);
  std::vector<SugarAutomaton_ptr> occ;
  for (size_t i = 0; i < copies(c); ++i)
    occ.push_back(SugarAutomatonGoto(b));
  SugarAutomaton_ptr a = repeat(occ, c);
  if (eq && !c.empty) SugarAutomatonConcat(a, SugarAutomatonSelfLoopIdentifier(b, 1), 0);
  return a;
}

} // namespace sugar_int

using namespace sugar_int;

namespace {

using Node = SugarAutomatonNode_ptr;
using Automata = std::vector<SugarAutomaton_ptr>;
using Build = std::function<SugarAutomaton_ptr(Automata&)>;

// What one operator needs: the sub-formulas (with their polarity, true for
// the negation) in the order they are generated, and the construction.
struct Plan {
  std::vector<std::pair<SugarExpression_ptr, bool>> needs;
  Build build;
  bool prune = true;
};

SugarExpression_ptr leftOf(SugarExpression_ptr e) {
  return static_cast<SugarExpression_ptr>(e->left);
}

SugarExpression_ptr rightOf(SugarExpression_ptr e) {
  return static_cast<SugarExpression_ptr>(e->right);
}

void say(TesselEnv_ptr env, const char* text) {
  auto* streams = env == nullptr
                      ? nullptr
                      : static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  if (streams != nullptr)
    StreamMgr_print_output(streams, "%s", text);
  else
    std::fputs(text, stdout);
}

int strength(TesselEnv_ptr env, unsigned flag, bool next) {
  static const char* const message = "Operator |=> : wrong Strongflag, using strong version\n";
  if (next) {
    if (flag > 1) say(env, message);
    return flag == 0 ? 3 : 1;
  }
  if (flag == 0) return 3;
  if (flag == 1 || flag == 2) return static_cast<int>(flag);
  say(env, message);
  return 1;
}

// Whether the expression is a SERE (a Boolean of propositions without
// their TRUE loop included): its automaton reads finite words, a match
// being complete on reaching an accepting node, where a formula's automaton
// reads infinite ones.
bool isSere(SugarExpression_ptr e) {
  std::vector<SugarExpression_ptr> work{e};
  while (!work.empty()) {
    SugarExpression_ptr x = work.back();
    work.pop_back();
    if (x->kind >= SUGAR_SERE_CONCAT && x->kind <= SUGAR_SERE_GOTO) continue;
    switch (x->kind) {
    case SUGAR_PROP:
    case SUGAR_TRUE:
    case SUGAR_FALSE:
      if (x->flag != 0) return false;
      break;
    case SUGAR_AND:
    case SUGAR_OR:
      work.push_back(rightOf(x));
      [[fallthrough]];
    case SUGAR_NOT:
      work.push_back(leftOf(x));
      break;
    default:
      return false;
    }
  }
  return true;
}

// The premise of a suffix implication as matches ending on the letter the
// consequence starts at: {r} |=> f is {r ; TRUE} |-> f, so that an empty
// match of r obliges f from the first letter.
SugarAutomaton_ptr premise(SugarAutomaton_ptr p, bool next) {
  return next ? SugarAutomatonConcat(p, trueStep(), 0) : p;
}

[[noreturn]] void unexpected() {
  error_unreachable_code();
}

class Generator {
public:
  explicit Generator(TesselEnv_ptr env) : env_(env) {}

  SugarAutomaton_ptr run(SugarExpression_ptr root, bool negated) {
    if (root == nullptr) return nullptr;
    struct Frame {
      Plan plan;
      Automata done;
    };
    std::vector<Frame> stack;
    stack.push_back({plan(root, negated), {}});
    SugarAutomaton_ptr result = nullptr;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.done.size() < f.plan.needs.size()) {
        const auto [sub, neg] = f.plan.needs[f.done.size()];
        if (sub == nullptr) {
          f.done.push_back(nullptr);
          continue;
        }
        Plan p = plan(sub, neg);
        stack.push_back({std::move(p), {}});
        continue;
      }
      SugarAutomaton_ptr a = nullptr;
      try {
        a = f.plan.build(f.done);
      } catch (const SugarExpansionRefused& refusal) {
        // A construction refuses before it consumes any of its operands:
        // they are freed with those of the pending steps.
        for (Frame& pending : stack)
          for (SugarAutomaton_ptr x : pending.done)
            Sugar_AutomatonFree(x);
        Sugar_TesselReportRefusedExpansion(env_, refusal);
      }
      if (f.plan.prune && a != nullptr) SugarAutomatonPruneLocs(a);
      stack.pop_back();
      if (stack.empty())
        result = a;
      else
        stack.back().done.push_back(a);
    }
    return result;
  }

private:
  // Needs: G(x) is (x, false), N(x) is (x, true).
  static std::pair<SugarExpression_ptr, bool> G(SugarExpression_ptr x) { return {x, false}; }
  static std::pair<SugarExpression_ptr, bool> N(SugarExpression_ptr x) { return {x, true}; }

  using Need = std::pair<SugarExpression_ptr, bool>;
  using Binary = SugarAutomaton_ptr (*)(SugarAutomaton_ptr, SugarAutomaton_ptr);

  // The construction on the two automata.
  static Plan both(Need x, Need y, Binary op) {
    return {{x, y}, [op](Automata& a) { return op(a[0], a[1]); }};
  }
  // op(op2(a, b), op2(c, d)), as in the equivalence.
  static Plan twice(Need a, Need b, Need c, Need d, Binary outer, Binary inner) {
    return {{a, b, c, d},
            [outer, inner](Automata& x) { return outer(inner(x[0], x[1]), inner(x[2], x[3])); }};
  }
  // The one-step automaton of the literal. Pruning leaves it as it is,
  // unless the literal is FALSE, so only that one is pruned.
  static Plan literal(const char* name, int negated, unsigned flag) {
    return {{},
            [name, negated, flag](Automata&) {
              return SugarAutomatonIdentifier(name, negated, static_cast<int>(flag));
            },
            name == nullptr && negated != 0};
  }
  // The operand's automaton itself.
  static Plan itself(Need x, bool prune) {
    return {{x}, [](Automata& a) { return a[0]; }, prune};
  }

  Plan plan(SugarExpression_ptr e, bool negated) { return negated ? negation(e) : formula(e); }

  // The complement of the whole expression's automaton.
  Plan complement(SugarExpression_ptr e) {
    return {{G(e)}, [](Automata& a) {
              SugarAutomaton_ptr c = SugarAutomatonNegate(a[0]);
              Sugar_AutomatonFree(a[0]);
              return c;
            }};
  }

  Plan formula(SugarExpression_ptr e) {
    TesselEnv_ptr env = env_;
    SugarExpression_ptr l = leftOf(e);
    SugarExpression_ptr r = rightOf(e);
    switch (e->kind) {
    case SUGAR_NEXT:
      return next(e, G(l));
    case SUGAR_ALWAYS:
      return {{G(l)}, [](Automata& a) { return SugarAutomatonAlways(a[0]); }};
    case SUGAR_NEVER:
      return {{N(l)}, [](Automata& a) { return SugarAutomatonAlways(a[0]); }, false};
    case SUGAR_EVENTUALLY:
      return {{G(l)}, [](Automata& a) { return SugarAutomatonEventually(a[0]); }};
    case SUGAR_RELEASE:
      return {{G(l), G(r), G(r)}, [](Automata& a) {
                return SugarAutomatonUntil(a[1], SugarAutomatonAndEq(a[0], a[2]), 0);
              }};
    case SUGAR_UNTIL: {
      const int strong = static_cast<int>(e->flag);
      return {{G(l), G(r)},
              [strong](Automata& a) { return SugarAutomatonUntil(a[0], a[1], strong); }};
    }
    case SUGAR_UNTIL_INCL: {
      const int strong = static_cast<int>(e->flag);
      return {{G(l), G(r), G(l)}, [strong](Automata& a) {
                return SugarAutomatonUntil(a[0], SugarAutomatonAndEq(a[1], a[2]), strong);
              }};
    }
    case SUGAR_BEFORE:
    case SUGAR_BEFORE_INCL:
    case SUGAR_WITHIN:
    case SUGAR_WITHIN_INCL:
    case SUGAR_WHILENOT:
    case SUGAR_WHILENOT_INCL:
      say(env, unsupported(e->kind));
      return itself(G(l), true);
    case SUGAR_NOT:
      return itself(N(l), false);
    case SUGAR_AND:
      return both(G(l), G(r), SugarAutomatonAndEq);
    case SUGAR_OR:
    case SUGAR_SERE_OR:
      return both(G(l), G(r), SugarAutomatonOr);
    case SUGAR_IMPLIES:
      return both(N(l), G(r), SugarAutomatonOr);
    case SUGAR_IFF:
      return twice(G(l), G(r), N(l), N(r), SugarAutomatonOr, SugarAutomatonAndEq);
    case SUGAR_SERE_ALWAYS:
      return {{G(l)}, [](Automata& a) {
                SugarAutomaton_ptr s = SugarAutomatonAlways(loops(a[0]));
                allAccepting(s);
                return s;
              }};
    case SUGAR_SERE_NEVER:
      return {{G(l)}, [env](Automata& a) {
                SugarAutomaton_ptr d = ownDual(env, loops(a[0]), false);
                SugarAutomatonPruneLocs(d);
                return SugarAutomatonAlways(d);
              }};
    case SUGAR_SERE_EVENTUALLY:
      return {{G(l)}, [](Automata& a) { return loops(SugarAutomatonConcat(trueStar(), a[0], 0)); }};
    case SUGAR_SERE_FOLLOWED_BY: {
      // {r} <>-> f: some match of r ends on a letter from which f holds,
      // the existential dual of {r} |-> f.
      const unsigned flag = e->flag;
      if (isSere(r))
        return {{G(l), G(r)}, [flag](Automata& a) {
                  return SugarAutomatonConcat(a[0], asFormula(a[1], flag), 1);
                }};
      return {{G(l), G(r)}, [](Automata& a) { return fusedOn(a[0], a[1]); }};
    }
    case SUGAR_SUFFIX_IMPL:
    case SUGAR_SUFFIX_IMPL_NEXT: {
      // A SERE consequence holds for good once it has matched, and its
      // strength says whether it must; a formula's automaton reads infinite
      // words as it is, whatever the strength: a TRUE loop on its accepting
      // nodes would let a run skip the rest of it.
      const bool next = e->kind == SUGAR_SUFFIX_IMPL_NEXT;
      const int strong = strength(env, e->flag, next);
      const int type = isSere(r) ? strong : 0;
      return {{G(l), G(r)}, [env, type, next](Automata& a) {
                return implyOwn(env, premise(a[0], next), a[1], type);
              }};
    }
    case SUGAR_SERE_CONCAT:
    case SUGAR_SERE_FUSION: {
      const int type = e->kind == SUGAR_SERE_FUSION ? 1 : 0;
      return {{G(l), G(r)}, [type](Automata& a) { return SugarAutomatonConcat(a[0], a[1], type); }};
    }
    case SUGAR_SERE_AND:
      return {{G(l), G(r), G(l), G(r)}, [](Automata& a) {
                SugarAutomaton_ptr x =
                    SugarAutomatonAndEq(a[0], SugarAutomatonConcat(a[1], trueStar(), 0));
                SugarAutomaton_ptr y =
                    SugarAutomatonAndEq(SugarAutomatonConcat(a[2], trueStar(), 0), a[3]);
                SugarAutomaton_ptr xs = Sugar_AutomatonSubsetConstruction(x);
                SugarAutomaton_ptr ys = Sugar_AutomatonSubsetConstruction(y);
                Sugar_AutomatonFree(x);
                Sugar_AutomatonFree(y);
                return SugarAutomatonOr(ys, xs);
              }};
    case SUGAR_SERE_AND_LEN:
      return {{G(l), G(r)}, [](Automata& a) {
                SugarAutomaton_ptr both = SugarAutomatonAndEq(a[0], a[1]);
                SugarAutomaton_ptr s = Sugar_AutomatonSubsetConstruction(both);
                Sugar_AutomatonFree(both);
                return s;
              }};
    case SUGAR_SERE_PLUS:
      return {{G(l)}, [](Automata& a) { return SugarAutomatonPlus(a[0]); }};
    case SUGAR_SERE_REPEAT: {
      if (e->low < 0 && e->high < 0)
        return {{G(l)}, [](Automata& a) { return SugarAutomatonStar(a[0]); }};
      const Counts c = counts(e->low, e->high);
      Plan p{{}, [c](Automata& a) { return repeat(a, c); }};
      p.needs.assign(copies(c), G(l));
      return p;
    }
    case SUGAR_SERE_EQ_REPEAT:
    case SUGAR_SERE_GOTO:
      return {{}, [e](Automata&) {
                return occurrences(static_cast<const char*>(leftOf(e)->left),
                                   e->kind == SUGAR_SERE_EQ_REPEAT, e->low, e->high);
              }};
    case SUGAR_PROP:
      return literal(static_cast<const char*>(e->left), 0, e->flag);
    case SUGAR_TRUE:
    case SUGAR_FALSE:
      return literal(nullptr, e->kind == SUGAR_FALSE ? 1 : 0, e->flag);
    default:
      unexpected();
    }
  }

  Plan negation(SugarExpression_ptr e) {
    TesselEnv_ptr env = env_;
    SugarExpression_ptr l = leftOf(e);
    SugarExpression_ptr r = rightOf(e);
    switch (e->kind) {
    case SUGAR_NEXT:
      return next(e, N(l));
    case SUGAR_ALWAYS:
      return {{N(l)}, [](Automata& a) { return SugarAutomatonEventually(a[0]); }};
    case SUGAR_NEVER:
      return {{G(l)}, [](Automata& a) { return SugarAutomatonEventually(a[0]); }, false};
    case SUGAR_EVENTUALLY:
      return {{N(l)}, [](Automata& a) { return SugarAutomatonAlways(a[0]); }};
    case SUGAR_RELEASE:
      return {{N(l), N(r)}, [](Automata& a) { return SugarAutomatonUntil(a[0], a[1], 1); }};
    case SUGAR_UNTIL: {
      const bool weak = e->flag == 0;
      Plan p{{N(l), N(r), N(r)}, [weak](Automata& a) {
               SugarAutomaton_ptr u = SugarAutomatonUntil(a[1], SugarAutomatonAndEq(a[0], a[2]), 0);
               return weak ? SugarAutomatonAndEq(u, SugarAutomatonEventually(a[3])) : u;
             }};
      if (weak) p.needs.push_back(N(l));
      return p;
    }
    case SUGAR_UNTIL_INCL: {
      const bool weak = e->flag == 0;
      Plan p{{N(l), N(r), N(l)}, [weak](Automata& a) {
               SugarAutomaton_ptr u = SugarAutomatonUntil(SugarAutomatonOr(a[0], a[1]), a[2], 0);
               return weak ? SugarAutomatonAndEq(u, SugarAutomatonEventually(a[3])) : u;
             }};
      if (weak) p.needs.push_back(N(l));
      return p;
    }
    case SUGAR_BEFORE:
    case SUGAR_BEFORE_INCL:
      say(env, unsupported(e->kind));
      return itself(N(l), true);
    case SUGAR_NOT:
      return itself(G(l), false);
    case SUGAR_AND:
      return both(N(l), N(r), SugarAutomatonOr);
    case SUGAR_OR:
      return both(N(l), N(r), SugarAutomatonAndEq);
    case SUGAR_IMPLIES:
      return both(G(l), N(r), SugarAutomatonAndEq);
    case SUGAR_IFF:
      return twice(N(l), N(r), G(l), G(r), SugarAutomatonAndEq, SugarAutomatonOr);
    case SUGAR_SERE_ALWAYS: {
      const unsigned flag = e->flag;
      return {{G(l)}, [env, flag](Automata& a) {
                return joined(env, SugarAutomatonPlus(trueStep()), a[0], flag);
              }};
    }
    case SUGAR_SERE_NEVER:
      return {{G(l)},
              [](Automata& a) { return loops(SugarAutomatonConcat(trueStar(), a[0], 0)); },
              false};
    case SUGAR_SERE_EVENTUALLY:
      return {{G(l)},
              [env](Automata& a) {
                SugarAutomaton_ptr d = ownDual(env, loops(a[0]), false);
                SugarAutomatonPruneLocs(d);
                return SugarAutomatonAlways(d);
              },
              false};
    case SUGAR_SERE_FOLLOWED_BY: {
      // Every match of r ends on a letter from which f fails.
      const unsigned flag = e->flag;
      if (isSere(r))
        return {{G(l), G(r)}, [env, flag](Automata& a) {
                  return implyOwn(env, a[0], ownDual(env, asFormula(a[1], flag), true), 0);
                }};
      return {{G(l), N(r)}, [env](Automata& a) { return implyOwn(env, a[0], a[1], 0); }};
    }
    case SUGAR_SUFFIX_IMPL:
    case SUGAR_SUFFIX_IMPL_NEXT: {
      // Some match of the premise after which the consequence fails: the
      // dual of a SERE consequence, or the negated formula, fused on.
      const unsigned flag = e->flag;
      const bool next = e->kind == SUGAR_SUFFIX_IMPL_NEXT;
      if (isSere(r))
        return {{G(l), G(r)}, [env, flag, next](Automata& a) {
                  return joined(env, premise(a[0], next), a[1], flag);
                }};
      return {{G(l), N(r)}, [next](Automata& a) { return fusedOn(premise(a[0], next), a[1]); }};
    }
    case SUGAR_PROP:
      return literal(static_cast<const char*>(e->left), 1, e->flag);
    case SUGAR_TRUE:
    case SUGAR_FALSE:
      return literal(nullptr, e->kind == SUGAR_TRUE ? 1 : 0, e->flag);
    case 14:
    case 21:
    case SUGAR_WITHIN:
    case SUGAR_WITHIN_INCL:
    case SUGAR_WHILENOT:
    case SUGAR_WHILENOT_INCL:
      unexpected();
    default: // the SERE operators and anything else: the complement
      return complement(e);
    }
  }

  // Next, low times: a TRUE step before the automaton so far, each step's
  // start accepting when weak (the trace may end before).
  Plan next(SugarExpression_ptr e, std::pair<SugarExpression_ptr, bool> operand) {
    const int times = e->low == -1 ? 1 : (e->low <= 0 ? 0 : e->low);
    const bool weak = e->flag == 0;
    return {{operand}, [times, weak](Automata& a) {
              return stepsBefore(a[0], std::vector<bool>(static_cast<size_t>(times), weak));
            }};
  }

  static const char* unsupported(unsigned kind) {
    switch (kind) {
    case SUGAR_BEFORE:
      return "Construct 'before' not implemented yet! IGNORED!\n";
    case SUGAR_BEFORE_INCL:
      return "Construct 'before_' not implemented yet! IGNORED!\n";
    case SUGAR_WITHIN:
      return "Construct 'within' not implemented yet! IGNORED!\n";
    case SUGAR_WITHIN_INCL:
      return "Construct 'within_' not implemented yet! IGNORED!\n";
    case SUGAR_WHILENOT:
      return "Construct 'whilenot' not implemented yet! IGNORED!\n";
    default:
      return "Construct 'whilenot_' not implemented yet! IGNORED!\n";
    }
  }

  TesselEnv_ptr env_;
};

} // namespace

SugarAutomaton_ptr Sugar_AutomatonGenerate(TesselEnv_ptr env, SugarExpression_ptr expression) {
  return Generator(env).run(expression, false);
}

SugarAutomaton_ptr SugarAutomatonNot(TesselEnv_ptr env, SugarExpression_ptr expression) {
  return Generator(env).run(expression, true);
}
