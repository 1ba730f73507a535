// Sugar expression trees: the PSL and SERE formulas that the generators turn
// into sugar automata, bottom-up, with the operator constructions.
//
//   SugarExpression p{SUGAR_PROP, (void*)"p", nullptr, -1, -1, 0};
//   SugarExpression g{SUGAR_ALWAYS, &p, nullptr, -1, -1, 0};
//   SugarAutomaton_ptr a = Sugar_AutomatonGenerate(env, &g);  // always p
//
// The generators walk the tree with an explicit stack: a formula nested
// thousands deep costs no call stack.
#pragma once

#include "caldra/core/sugar/sugarAutomaton.h"

#include <climits>

enum SugarExpressionKind : unsigned {
  SUGAR_NEXT = 0,
  SUGAR_ALWAYS = 1,
  SUGAR_NEVER = 2,
  SUGAR_EVENTUALLY = 3,
  SUGAR_RELEASE = 4,
  SUGAR_UNTIL = 5,
  SUGAR_UNTIL_INCL = 6,
  SUGAR_BEFORE = 7,
  SUGAR_BEFORE_INCL = 8,
  SUGAR_NOT = 9,
  SUGAR_AND = 10,
  SUGAR_OR = 11,
  SUGAR_IMPLIES = 12,
  SUGAR_IFF = 13,
  SUGAR_SERE_ALWAYS = 15,
  SUGAR_SERE_NEVER = 16,
  SUGAR_SERE_EVENTUALLY = 17,
  SUGAR_SERE_FOLLOWED_BY = 18,
  SUGAR_SUFFIX_IMPL = 19,
  SUGAR_SUFFIX_IMPL_NEXT = 20,
  SUGAR_WITHIN = 22,
  SUGAR_WITHIN_INCL = 23,
  SUGAR_WHILENOT = 24,
  SUGAR_WHILENOT_INCL = 25,
  SUGAR_SERE_CONCAT = 27,
  SUGAR_SERE_FUSION = 28,
  SUGAR_SERE_OR = 29,
  SUGAR_SERE_AND = 30,
  SUGAR_SERE_AND_LEN = 31,
  SUGAR_SERE_PLUS = 32,
  SUGAR_SERE_REPEAT = 33,
  SUGAR_SERE_EQ_REPEAT = 34,
  SUGAR_SERE_GOTO = 35,
  SUGAR_PROP = 36,
  SUGAR_TRUE = 37,
  SUGAR_FALSE = 38,
};

// The unbounded upper repetition bound.
constexpr int SUGAR_INFINITE = INT_MAX;

// One node of a sugar expression tree.
struct SugarExpression {
  unsigned kind; // SugarExpressionKind
  void* left;    // first operand; the name text for a proposition
  void* right;   // second operand or null
  int low;       // repetition or count bound; -1 when absent
  int high;      // upper bound; -1 when absent, SUGAR_INFINITE when unbounded
  unsigned flag; // strength (0 weak); for propositions and constants: a TRUE loop
};
typedef SugarExpression* SugarExpression_ptr;

// A new automaton of the expression (null for null). Unsupported operators
// are reported on the output stream of the environment's stream manager and
// stand for their first operand.
SugarAutomaton_ptr Sugar_AutomatonGenerate(TesselEnv_ptr env, SugarExpression_ptr expression);
// A new automaton of the expression's negation (null for null).
SugarAutomaton_ptr SugarAutomatonNot(TesselEnv_ptr env, SugarExpression_ptr expression);
