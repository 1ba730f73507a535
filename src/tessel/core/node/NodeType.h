// Node types: the 16-bit code every node_ptr carries, saying what the node
// stands for (a model section, a declaration, an operator, a constant, a type
// or a PSL operator). Walkers divide the nodes among themselves by ranges of
// these codes, so every value below is fixed.
//
//   if (node_get_type(n) == AND) ...
//   puts(NodeType_get_name(node_get_type(n)));   // "AND"
//   node_ptr b = Node_find_boolean_type(nodemgr); // the shared BOOLEAN node
//
// The core range runs from 100 to 271: statements and declarations (101-131),
// expressions from 133 to 270; 100, 132, 133, 270 and 271 are range markers,
// not node types. The PSL range runs from 1001 to 1061 (1000 opens it, 1062
// closes it).
// Child conventions: ATOM holds a string_ptr on the left; NUMBER a 32-bit
// integer on the left; CONS the element on the left and the rest on the
// right; TWODOTS the low and high bounds; type nodes have null children.
//
// One table gives each core code its name and its operand shape: where a
// node of that type keeps its operands. Every walker takes the operands of
// an operator from it, so they all visit the same operands in the same
// order (left to right as written):
//
//   std::vector<node_ptr> ops;
//   Node_get_operands(n, ops);       // WAREAD(a, i): a, then i
//   if (NodeType_operand_shape(node_get_type(n)) == NodeShape::Bounded) ...
#pragma once

#include "tessel/core/node/node.h"

#include <vector>

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

enum NodeType {
  TESSEL_CORE_SYMBOL_FIRST = 100,
  TRANS = 101,
  INIT = 102,
  INVAR = 103,
  ASSIGN = 104,
  FAIRNESS = 105,
  JUSTICE = 106,
  COMPASSION = 107,
  SPEC = 108,
  LTLSPEC = 109,
  PSLSPEC = 110,
  INVARSPEC = 111,
  COMPUTE = 112,
  DEFINE = 113,
  ISA = 114,
  GOTO = 115,
  CONSTRAINT = 116,
  MODULE = 117,
  PROCESS = 118,
  MODTYPE = 119,
  LAMBDA = 120,
  CONSTANTS = 121,
  URGENT = 122,
  PRED = 123,
  ATTIME = 124,
  PREDS_LIST = 125,
  MIRROR = 126,
  PSYNTH_PROB = 127,
  KLTL_PROB = 128,
  DEFINE_PROPERTY = 130,
  SYNTAX_ERROR = 131,
  TESSEL_STATEMENTS_SYMBOL_LAST = 132,
  TESSEL_EXPR_SYMBOL_FIRST = 133,
  FAILURE = 134,
  CONTEXT = 135,
  EU = 136,
  AU = 137,
  EBU = 138,
  ABU = 139,
  MINU = 140,
  MAXU = 141,
  VAR = 142,
  FROZENVAR = 143,
  IVAR = 144,
  BOOLEAN = 145,
  CLOCK = 146,
  NON_CONTINUOUS = 147,
  ARRAY = 148,
  SCALAR = 149,
  CONS = 150,
  BDD = 151,
  SEMI = 152,
  EQDEF = 153,
  TWODOTS = 154,
  FALSEEXP = 155,
  TRUEEXP = 156,
  SELF = 157,
  CASE = 158,
  COLON = 159,
  IFTHENELSE = 160,
  SIMPWFF = 161,
  NEXTWFF = 162,
  LTLWFF = 163,
  CTLWFF = 164,
  COMPWFF = 165,
  ATOM = 166,
  NUMBER = 167,
  COMMA = 168,
  IMPLIES = 169,
  IFF = 170,
  OR = 171,
  XOR = 172,
  XNOR = 173,
  AND = 174,
  NOT = 175,
  EX = 176,
  AX = 177,
  EF = 178,
  AF = 179,
  EG = 180,
  AG = 181,
  SINCE = 182,
  BOUNDED_SINCE = 183,
  UNTIL = 184,
  BOUNDED_UNTIL = 185,
  TRIGGERED = 186,
  RELEASES = 188,
  EBF = 190,
  EBG = 191,
  ABF = 192,
  ABG = 193,
  OP_NEXT = 194,
  OP_GLOBAL = 195,
  OP_FUTURE = 196,
  OP_PREC = 197,
  OP_NOTPRECNOT = 198,
  OP_HISTORICAL = 199,
  OP_ONCE = 200,
  EQUAL = 201,
  NOTEQUAL = 202,
  LT = 203,
  GT = 204,
  LE = 205,
  GE = 206,
  UNION = 207,
  SETIN = 208,
  MOD = 209,
  PLUS = 210,
  MINUS = 211,
  TIMES = 212,
  DIVIDE = 213,
  UMINUS = 214,
  NEXT = 215,
  SMALLINIT = 216,
  DOT = 217,
  BIT = 218,
  RANGE = 219,
  UNSIGNED_WORD = 220,
  SIGNED_WORD = 221,
  INTEGER = 222,
  REAL = 223,
  CONTINUOUS = 224,
  NUMBER_UNSIGNED_WORD = 225,
  NUMBER_SIGNED_WORD = 226,
  NUMBER_FRAC = 227,
  NUMBER_REAL = 228,
  NUMBER_EXP = 229,
  LSHIFT = 230,
  RSHIFT = 231,
  LROTATE = 232,
  RROTATE = 233,
  BIT_SELECTION = 234,
  CONCATENATION = 235,
  CAST_BOOL = 236,
  CAST_WORD1 = 237,
  CAST_SIGNED = 238,
  CAST_UNSIGNED = 239,
  EXTEND = 240,
  WORDARRAY = 241,
  WAREAD = 242,
  WAWRITE = 243,
  UWCONST = 244,
  SWCONST = 245,
  WRESIZE = 246,
  WSIZEOF = 247,
  CAST_TOINT = 248,
  COMPID = 249,
  ARRAY_TYPE = 250,
  ARRAY_DEF = 251,
  NFUNCTION = 252,
  NFUNCTION_TYPE = 253,
  FUN = 254,
  COUNT = 255,
  FLOOR = 256,
  ITYPE = 257,
  WORDARRAY_TYPE = 258,
  INTERNAL_ARRAY_STRUCT = 259,
  CONST_ARRAY = 260,
  INTARRAY = 261,
  INTARRAY_TYPE = 262,
  TYPEOF = 263,
  CAST_TO_UNSIGNED_WORD = 264,
  TIME = 265,
  TIME_UNTIL = 266,
  TIME_SINCE = 267,
  OP_TIMED_NEXT = 268,
  OP_TIMED_PREC = 269,
  TESSEL_EXPR_SYMBOL_LAST = 270,
  TESSEL_CORE_SYMBOL_LAST = 271,

  // The PSL range: the PSL operators lie strictly between the two markers.
  TESSEL_PSL_SYMBOL_FIRST = 1000,
  TESSEL_PSL_SYMBOL_LAST = 1062,

  // Read by the model grammar: the upper bound "+oo" of a timed bound and
  // the timed "at next" / "at last" operators.
  PLUS_INFINITY = 129,
  AT_NEXT = 273,
  AT_LAST = 274,
  // Sections of the language extensions: parameter synthesis, KLTL, the
  // transcendental functions and the property patterns.
  PSYNTH_PROB_BODY = 3601,
  PSYNTH_PROB_VALID = 3602,
  PSYNTH_PROB_SAT = 3603,
  MONOPOS = 3605,
  MONONEG = 3606,
  KLTL_PROB_BODY = 3701,
  KLTL_AGENT = 3702,
  K = 3703,
  SIN_FUN = 5241,
  COS_FUN = 5242,
  TAN_FUN = 5243,
  LN_FUN = 5244,
  EXP_FUN = 5245,
  POW_FUN = 5246,
  ASIN_FUN = 5247,
  ACOS_FUN = 5248,
  ATAN_FUN = 5249,
  SQRT_FUN = 5250,
  PI_CONST = 5251,
  INITIALLY_HOLDS = 10001,
  INITIALLY_HOLDS_AFTER = 10002,
  INITIALLY_OCCURS = 10003,
  INITIALLY_OCCURS_AFTER = 10004,
  ALWAYS_HOLDS_AFTER = 10005,
  ALWAYS_OCCURS_AFTER = 10006,
  DELAY_EVENT = 10007,

  PSL_SERE = 1001,
  PSL_SERE_CONCAT = 1002,
  PSL_SERE_FUSION = 1003,
  PSL_SERE_COMPOUND = 1004,
  PSL_SERE_REPEATED = 1005,
  PSL_BRACED = 1006,
  PSL_REPL_PROP = 1007,
  PSL_INF = 1008,
  PSL_FORALL = 1009,
  PSL_FORANY = 1010,
  PSL_SUFFIX_IMPL_OVERLAP = 1011,
  PSL_SUFFIX_IMPL_DIAMOND = 1012,
  PSL_SUFFIX_IMPL_NEXT = 1013,
  PSL_ALWAYS = 1014,
  PSL_NEVER = 1015,
  PSL_EVENTUALLY_STRONG = 1016,
  PSL_WITHIN_STRONG = 1017,
  PSL_WITHIN = 1018,
  PSL_WITHIN_STRONG_INCL = 1019,
  PSL_WITHIN_INCL = 1020,
  PSL_WHILENOT_STRONG = 1021,
  PSL_WHILENOT = 1022,
  PSL_WHILENOT_STRONG_INCL = 1023,
  PSL_WHILENOT_INCL = 1024,
  PSL_NEXT_EVENT_A_STRONG = 1025,
  PSL_NEXT_EVENT_A = 1026,
  PSL_NEXT_EVENT_E_STRONG = 1027,
  PSL_NEXT_EVENT_E = 1028,
  PSL_NEXT_EVENT_STRONG = 1029,
  PSL_NEXT_EVENT = 1030,
  PSL_NEXT_A_STRONG = 1031,
  PSL_NEXT_E_STRONG = 1032,
  PSL_NEXT_A = 1033,
  PSL_NEXT_E = 1034,
  PSL_NEXT_STRONG = 1035,
  PSL_NEXT = 1036,
  PSL_BEFORE_STRONG = 1037,
  PSL_BEFORE = 1038,
  PSL_BEFORE_STRONG_INCL = 1039,
  PSL_BEFORE_INCL = 1040,
  PSL_UNTIL_STRONG = 1041,
  PSL_UNTIL = 1042,
  PSL_UNTIL_STRONG_INCL = 1043,
  PSL_UNTIL_INCL = 1044,
  PSL_ABORT = 1045,
  PSL_X_STRONG = 1046,
  PSL_X = 1047,
  PSL_W = 1048,
  PSL_PIPE_PIPE = 1049,
  PSL_AMP_AMP = 1050,
  PSL_OR = 1051,
  PSL_CARET = 1052,
  PSL_REPEAT_STAR = 1053,
  PSL_REPEAT_EQ = 1054,
  PSL_REPEAT_GOTO = 1055,
  PSL_REPEAT_PLUS = 1056,
  PSL_TILDE = 1057,
  PSL_EQ_EQ = 1058,
  PSL_RANGE = 1059,
  PSL_ITE = 1060,
  PSL_SELECT = 1061,
};

// Predicates on the type of a non-null node.
bool node_is_failure(node_ptr node);
// FAILURE, FALSEEXP, TRUEEXP, NUMBER, the word/real number constants and
// TIME; ATOM is not a leaf.
bool node_is_leaf(node_ptr node);
// ATOM, DOT, BIT or ARRAY.
bool Node_is_symbol(node_ptr node);
// EQUAL, NOTEQUAL, LT, GT, LE, GE.
bool Node_is_relation(node_ptr node);
// EU to ABU, EX to BOUNDED_UNTIL and EBF to OP_ONCE; not TRIGGERED, RELEASES.
bool Node_is_temporal_op(node_ptr node);

// The shared type nodes (hash-consed, null children) of a node manager.
node_ptr Node_find_boolean_type(NodeMgr_ptr nodemgr);
node_ptr Node_find_integer_type(NodeMgr_ptr nodemgr);
node_ptr Node_find_real_type(NodeMgr_ptr nodemgr);
node_ptr Node_find_clock_type(NodeMgr_ptr nodemgr);
// There is no error type node: always null.
node_ptr Node_find_error_type();

// The name of a core code (100 to 271) as the node-type name table holds it;
// "UNKNOWN_SYMBOL" for the unnamed codes 129, 187, 189 and any code outside
// the core range.
const char* NodeType_get_name(int type);

// Where the operands of a node sit, by its type. The operands are the
// expressions a walker descends into; annotations (a bound, a time, a type,
// a function name) are not operands.
enum class NodeShape : unsigned char {
  None,        // not an expression operator: statements, declarations, types,
               // markers, codes outside the core range
  Leaf,        // a constant: no operands (TRUE, numbers, word constants, a
               // constant range TWODOTS, FAILURE)
  Name,        // an identifier, resolved through the symbol table: ATOM, DOT,
               // ARRAY (array and index), BIT (variable and bit number)
  Context,     // the right child, read in the context held on the left
  Unary,       // left
  Binary,      // left, right
  Bounded,     // left; the right holds a constant bound or time, or is null
  Conditional, // CASE(COLON(condition, value), rest): condition, value, rest
  Select,      // left, then the two children of the right pair:
               // BIT_SELECTION(word, COLON(high, low)),
               // WAWRITE(array, WAWRITE(index, value))
  List,        // the elements of the list on the left (COUNT, ARRAY_DEF)
  Arguments,   // the elements of the list on the right; the left names the
               // function (NFUNCTION)
  Valued,      // right; the left holds a type (CONST_ARRAY)
};

// The operand shape of a code; None outside the core range.
NodeShape NodeType_operand_shape(int type);
// Whether the shape lists operands to descend into (Unary to Valued).
bool NodeShape_has_operands(NodeShape shape);
// The operands of a non-null node in their order, by its type's shape;
// empty for the shapes without operands. A missing part (a null pair or
// list) gives no operand; a null operand in place is kept.
void Node_get_operands(node_ptr n, std::vector<node_ptr>& out);
