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
// integer on the left; NUMBER_BIG the decimal text of a larger integer;
// CONS the element on the left and the rest on the right; TWODOTS the low
// and high bounds; type nodes have null children.
//
// One table gives each core code its name, its operand shape (where a node
// of that type keeps its operands), the temporal logic of an operator and
// the kind of a constant. Walkers read these columns rather than list node
// types of their own; every walker takes the operands of an operator from
// the table, so they all visit the same operands in the same order (left to
// right as written):
//
//   std::vector<node_ptr> ops;
//   Node_get_operands(n, ops);       // WAREAD(a, i): a, then i
//   if (NodeType_operand_shape(node_get_type(n)) == NodeShape::Bounded) ...
//   if (NodeType_is_temporal(node_get_type(n))) ...  // EX, U, V, MIN, ...
//   if (NodeType_is_constant(node_get_type(n))) ...  // TRUE, 3, 1..3, uwconst(3, 4)
#pragma once

#include "tessel/core/node/node.h"

#include <cstddef>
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
  // An integer constant past the signed 32-bit range: the left holds its
  // decimal text (a string_ptr, with a leading minus when negative). Every
  // integer constant that fits 32 bits is a NUMBER, so each value has one node.
  NUMBER_BIG = 187,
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
  // Sections of the language extensions: parameter synthesis, quantifier
  // elimination, KLTL, the transcendental functions and the property
  // patterns.
  PSYNTH_PROB_BODY = 3601,
  PSYNTH_PROB_VALID = 3602,
  PSYNTH_PROB_SAT = 3603,
  MONONONE = 3604,
  MONOPOS = 3605,
  MONONEG = 3606,
  // Quantifier elimination: an existential (left the CONS list of the bound
  // variables, right the body).
  EXIST = 3501,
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

// The temporal logic an operator belongs to. The timed operators
// (TIME_UNTIL, TIME_SINCE, OP_TIMED_NEXT, OP_TIMED_PREC) belong to neither:
// the type checker refuses them before any temporal walk.
enum class NodeLogic : unsigned char {
  None, // not a temporal operator
  Ctl,  // a path quantifier with its temporal operator: EX, EU, EBF, MINU, ...
  Ltl,  // a future or past operator: X, U, V, Y, S, T, and their bounded forms
};

// What kind of constant a Leaf-shaped code is. SELF, the enclosing module
// instance, has the Leaf shape (no operands) but is no constant.
enum class NodeConstant : unsigned char {
  None,   // not a constant
  Atomic, // holds its value itself, with no sub-expression: TRUE, FALSE, the
          // numbers, FAILURE, TIME (node_is_leaf)
  Built,  // built of constant operands a walker may evaluate: a range of two
          // numbers (TWODOTS), a word constant of value and width (UWCONST,
          // SWCONST)
};

// The node-type table: one entry per core code, in code order.
struct NodeTypeEntry {
  int code;
  const char* name;
  NodeShape shape;
  NodeLogic logic = NodeLogic::None;
  NodeConstant constant = NodeConstant::None;
};

namespace node_type_table {

inline constexpr NodeTypeEntry entries[TESSEL_CORE_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1] = {
    {100, "TESSEL_CORE_SYMBOL_FIRST", NodeShape::None},
    {101, "TRANS", NodeShape::None},
    {102, "INIT", NodeShape::None},
    {103, "INVAR", NodeShape::None},
    {104, "ASSIGN", NodeShape::None},
    {105, "FAIRNESS", NodeShape::None},
    {106, "JUSTICE", NodeShape::None},
    {107, "COMPASSION", NodeShape::None},
    {108, "SPEC", NodeShape::None},
    {109, "LTLSPEC", NodeShape::None},
    {110, "PSLSPEC", NodeShape::None},
    {111, "INVARSPEC", NodeShape::None},
    {112, "COMPUTE", NodeShape::None},
    {113, "DEFINE", NodeShape::None},
    {114, "ISA", NodeShape::None},
    {115, "GOTO", NodeShape::None},
    {116, "CONSTRAINT", NodeShape::None},
    {117, "MODULE", NodeShape::None},
    {118, "PROCESS", NodeShape::None},
    {119, "MODTYPE", NodeShape::None},
    {120, "LAMBDA", NodeShape::None},
    {121, "CONSTANTS", NodeShape::None},
    {122, "URGENT", NodeShape::None},
    {123, "PRED", NodeShape::None},
    {124, "ATTIME", NodeShape::Bounded},
    {125, "PREDS_LIST", NodeShape::None},
    {126, "MIRROR", NodeShape::None},
    {127, "PSYNTH_PROB", NodeShape::None},
    {128, "KLTL_PROB", NodeShape::None},
    {129, "UNKNOWN_SYMBOL", NodeShape::None},
    {130, "DEFINE_PROPERTY", NodeShape::None},
    {131, "SYNTAX_ERROR", NodeShape::None},
    {132, "TESSEL_STATEMENTS_SYMBOL_LAST", NodeShape::None},
    {133, "TESSEL_EXPR_SYMBOL_FIRST", NodeShape::None},
    {134, "FAILURE", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {135, "CONTEXT", NodeShape::Context},
    {136, "EU", NodeShape::Binary, NodeLogic::Ctl},
    {137, "AU", NodeShape::Binary, NodeLogic::Ctl},
    {138, "EBU", NodeShape::Bounded, NodeLogic::Ctl},
    {139, "ABU", NodeShape::Bounded, NodeLogic::Ctl},
    {140, "MINU", NodeShape::Binary, NodeLogic::Ctl},
    {141, "MAXU", NodeShape::Binary, NodeLogic::Ctl},
    {142, "VAR", NodeShape::None},
    {143, "FROZENVAR", NodeShape::None},
    {144, "IVAR", NodeShape::None},
    {145, "BOOLEAN", NodeShape::None},
    {146, "CLOCK", NodeShape::None},
    {147, "NON_CONTINUOUS", NodeShape::None},
    {148, "ARRAY", NodeShape::Name},
    {149, "SCALAR", NodeShape::None},
    {150, "CONS", NodeShape::Binary},
    {151, "BDD", NodeShape::None},
    {152, "SEMI", NodeShape::None},
    {153, "EQDEF", NodeShape::Binary},
    {154, "TWODOTS", NodeShape::Leaf, NodeLogic::None, NodeConstant::Built},
    {155, "FALSEEXP", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {156, "TRUEEXP", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {157, "SELF", NodeShape::Leaf},
    {158, "CASE", NodeShape::Conditional},
    {159, "COLON", NodeShape::Binary},
    {160, "IFTHENELSE", NodeShape::Conditional},
    {161, "SIMPWFF", NodeShape::None},
    {162, "NEXTWFF", NodeShape::None},
    {163, "LTLWFF", NodeShape::None},
    {164, "CTLWFF", NodeShape::None},
    {165, "COMPWFF", NodeShape::None},
    {166, "ATOM", NodeShape::Name},
    {167, "NUMBER", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {168, "COMMA", NodeShape::None},
    {169, "IMPLIES", NodeShape::Binary},
    {170, "IFF", NodeShape::Binary},
    {171, "OR", NodeShape::Binary},
    {172, "XOR", NodeShape::Binary},
    {173, "XNOR", NodeShape::Binary},
    {174, "AND", NodeShape::Binary},
    {175, "NOT", NodeShape::Unary},
    {176, "EX", NodeShape::Unary, NodeLogic::Ctl},
    {177, "AX", NodeShape::Unary, NodeLogic::Ctl},
    {178, "EF", NodeShape::Unary, NodeLogic::Ctl},
    {179, "AF", NodeShape::Unary, NodeLogic::Ctl},
    {180, "EG", NodeShape::Unary, NodeLogic::Ctl},
    {181, "AG", NodeShape::Unary, NodeLogic::Ctl},
    {182, "SINCE", NodeShape::Binary, NodeLogic::Ltl},
    {183, "BOUNDED_SINCE", NodeShape::Bounded, NodeLogic::Ltl},
    {184, "UNTIL", NodeShape::Binary, NodeLogic::Ltl},
    {185, "BOUNDED_UNTIL", NodeShape::Bounded, NodeLogic::Ltl},
    {186, "TRIGGERED", NodeShape::Binary, NodeLogic::Ltl},
    {187, "NUMBER_BIG", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {188, "RELEASES", NodeShape::Binary, NodeLogic::Ltl},
    {189, "UNKNOWN_SYMBOL", NodeShape::None},
    {190, "EBF", NodeShape::Bounded, NodeLogic::Ctl},
    {191, "EBG", NodeShape::Bounded, NodeLogic::Ctl},
    {192, "ABF", NodeShape::Bounded, NodeLogic::Ctl},
    {193, "ABG", NodeShape::Bounded, NodeLogic::Ctl},
    {194, "OP_NEXT", NodeShape::Unary, NodeLogic::Ltl},
    {195, "OP_GLOBAL", NodeShape::Bounded, NodeLogic::Ltl},
    {196, "OP_FUTURE", NodeShape::Bounded, NodeLogic::Ltl},
    {197, "OP_PREC", NodeShape::Unary, NodeLogic::Ltl},
    {198, "OP_NOTPRECNOT", NodeShape::Unary, NodeLogic::Ltl},
    {199, "OP_HISTORICAL", NodeShape::Bounded, NodeLogic::Ltl},
    {200, "OP_ONCE", NodeShape::Bounded, NodeLogic::Ltl},
    {201, "EQUAL", NodeShape::Binary},
    {202, "NOTEQUAL", NodeShape::Binary},
    {203, "LT", NodeShape::Binary},
    {204, "GT", NodeShape::Binary},
    {205, "LE", NodeShape::Binary},
    {206, "GE", NodeShape::Binary},
    {207, "UNION", NodeShape::Binary},
    {208, "SETIN", NodeShape::Binary},
    {209, "MOD", NodeShape::Binary},
    {210, "PLUS", NodeShape::Binary},
    {211, "MINUS", NodeShape::Binary},
    {212, "TIMES", NodeShape::Binary},
    {213, "DIVIDE", NodeShape::Binary},
    {214, "UMINUS", NodeShape::Unary},
    {215, "NEXT", NodeShape::Unary},
    {216, "SMALLINIT", NodeShape::Unary},
    {217, "DOT", NodeShape::Name},
    {218, "BIT", NodeShape::Name},
    {219, "RANGE", NodeShape::None},
    {220, "UNSIGNED_WORD", NodeShape::None},
    {221, "SIGNED_WORD", NodeShape::None},
    {222, "INTEGER", NodeShape::None},
    {223, "REAL", NodeShape::None},
    {224, "CONTINUOUS", NodeShape::None},
    {225, "NUMBER_UNSIGNED_WORD", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {226, "NUMBER_SIGNED_WORD", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {227, "NUMBER_FRAC", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {228, "NUMBER_REAL", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {229, "NUMBER_EXP", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {230, "LSHIFT", NodeShape::Binary},
    {231, "RSHIFT", NodeShape::Binary},
    {232, "LROTATE", NodeShape::Binary},
    {233, "RROTATE", NodeShape::Binary},
    {234, "BIT_SELECTION", NodeShape::Select},
    {235, "CONCATENATION", NodeShape::Binary},
    {236, "CAST_BOOL", NodeShape::Unary},
    {237, "CAST_WORD1", NodeShape::Unary},
    {238, "CAST_SIGNED", NodeShape::Unary},
    {239, "CAST_UNSIGNED", NodeShape::Unary},
    {240, "EXTEND", NodeShape::Binary},
    {241, "WORDARRAY", NodeShape::None},
    {242, "WAREAD", NodeShape::Binary},
    {243, "WAWRITE", NodeShape::Select},
    {244, "UWCONST", NodeShape::Leaf, NodeLogic::None, NodeConstant::Built},
    {245, "SWCONST", NodeShape::Leaf, NodeLogic::None, NodeConstant::Built},
    {246, "WRESIZE", NodeShape::Binary},
    {247, "WSIZEOF", NodeShape::Unary},
    {248, "CAST_TOINT", NodeShape::Unary},
    {249, "COMPID", NodeShape::None},
    {250, "ARRAY_TYPE", NodeShape::None},
    {251, "ARRAY_DEF", NodeShape::List},
    {252, "NFUNCTION", NodeShape::Arguments},
    {253, "NFUNCTION_TYPE", NodeShape::None},
    {254, "FUN", NodeShape::None},
    {255, "COUNT", NodeShape::List},
    {256, "FLOOR", NodeShape::Unary},
    {257, "ITYPE", NodeShape::None},
    {258, "WORDARRAY_TYPE", NodeShape::None},
    {259, "INTERNAL_ARRAY_STRUCT", NodeShape::None},
    {260, "CONST_ARRAY", NodeShape::Valued},
    {261, "INTARRAY", NodeShape::None},
    {262, "INTARRAY_TYPE", NodeShape::None},
    {263, "TYPEOF", NodeShape::Unary},
    {264, "CAST_TO_UNSIGNED_WORD", NodeShape::Binary},
    {265, "TIME", NodeShape::Leaf, NodeLogic::None, NodeConstant::Atomic},
    {266, "TIME_UNTIL", NodeShape::Unary},
    {267, "TIME_SINCE", NodeShape::Unary},
    {268, "OP_TIMED_NEXT", NodeShape::Unary},
    {269, "OP_TIMED_PREC", NodeShape::Unary},
    {270, "TESSEL_EXPR_SYMBOL_LAST", NodeShape::None},
    {271, "TESSEL_CORE_SYMBOL_LAST", NodeShape::None},
};

constexpr bool codes_in_order() {
  for (int i = 0; i <= TESSEL_CORE_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST; ++i)
    if (entries[i].code != TESSEL_CORE_SYMBOL_FIRST + i) return false;
  return true;
}
static_assert(codes_in_order(), "the node-type table holds every core code in order");

// The constants are exactly the Leaf shapes but SELF; a temporal operator
// has one operand (Unary, Bounded) or two (Binary).
constexpr bool columns_agree() {
  for (const NodeTypeEntry& e : entries) {
    const bool leaf = e.shape == NodeShape::Leaf && e.code != SELF;
    if (leaf != (e.constant != NodeConstant::None)) return false;
    if (e.logic != NodeLogic::None && e.shape != NodeShape::Unary &&
        e.shape != NodeShape::Bounded && e.shape != NodeShape::Binary)
      return false;
  }
  return true;
}
static_assert(columns_agree(), "the node-type table's columns agree with its shapes");

} // namespace node_type_table

// The name of a core code (100 to 271) as the node-type name table holds it;
// "UNKNOWN_SYMBOL" for the unnamed codes 129, 189 and any code outside
// the core range.
const char* NodeType_get_name(int type);

// The keyword a model is written with for a transcendental function or pi
// ("sin", ..., "pow", "pi"), which the reader accepts but nothing after it
// handles; null for every other code.
const char* NodeType_transcendental_keyword(int type);

namespace node_type_table {

// What the table says of a code outside the core range.
inline constexpr NodeTypeEntry outside{0, "UNKNOWN_SYMBOL", NodeShape::None};

// The row of a code, or `outside` for a code outside the core range.
constexpr const NodeTypeEntry& row(int type) {
  if (type < TESSEL_CORE_SYMBOL_FIRST || type > TESSEL_CORE_SYMBOL_LAST) return outside;
  return entries[type - TESSEL_CORE_SYMBOL_FIRST];
}

} // namespace node_type_table

// The operand shape of a code; None outside the core range.
constexpr NodeShape NodeType_operand_shape(int type) {
  return node_type_table::row(type).shape;
}
// The temporal logic of a code; None outside the core range.
constexpr NodeLogic NodeType_logic(int type) {
  return node_type_table::row(type).logic;
}
// Whether a code is a temporal operator of either logic (TRIGGERED, RELEASES,
// MINU and MAXU included, unlike Node_is_temporal_op).
constexpr bool NodeType_is_temporal(int type) {
  return NodeType_logic(type) != NodeLogic::None;
}
// Whether a code is a temporal operator over one operand: its left child,
// the right holding a bound or null (EX, OP_GLOBAL, EBF, BOUNDED_UNTIL, ...).
constexpr bool NodeType_is_unary_temporal(int type) {
  const NodeShape shape = NodeType_operand_shape(type);
  return NodeType_is_temporal(type) && (shape == NodeShape::Unary || shape == NodeShape::Bounded);
}
// The constant kind of a code; None outside the core range.
constexpr NodeConstant NodeType_constant(int type) {
  return node_type_table::row(type).constant;
}
// Whether a code is a constant of either kind: it mentions no symbol, so a
// walker looking for names, dependencies or time need not enter it.
constexpr bool NodeType_is_constant(int type) {
  return NodeType_constant(type) != NodeConstant::None;
}
// Whether a code is one of the two-operand Boolean connectives (AND, OR,
// IFF, XOR, XNOR, IMPLIES), which also apply bitwise to words.
constexpr bool NodeType_is_binary_connective(int type) {
  return type == AND || type == OR || type == IFF || type == XOR || type == XNOR || type == IMPLIES;
}
// Whether the shape lists operands to descend into (Unary to Valued).
constexpr bool NodeShape_has_operands(NodeShape shape) {
  return shape >= NodeShape::Unary;
}
// The operands of a non-null node in their order, by its type's shape;
// empty for the shapes without operands. A missing part (a null pair or
// list) gives no operand; a null operand in place is kept.
void Node_get_operands(node_ptr n, std::vector<node_ptr>& out);
// The same for a node whose shape has at most three operands (all but List
// and Arguments), into out: their count, or -1 for a list shape.
inline int Node_get_fixed_operands(node_ptr n, node_ptr out[3]) {
  int k = 0;
  auto pair = [&](node_ptr p) {
    if (p == Nil) return;
    out[k++] = car(p);
    out[k++] = cdr(p);
  };
  switch (NodeType_operand_shape(node_get_type(n))) {
  case NodeShape::Unary:
  case NodeShape::Bounded:
    out[k++] = car(n);
    break;
  case NodeShape::Binary:
    out[k++] = car(n);
    out[k++] = cdr(n);
    break;
  case NodeShape::Conditional:
    pair(car(n));
    out[k++] = cdr(n);
    break;
  case NodeShape::Select:
    out[k++] = car(n);
    pair(cdr(n));
    break;
  case NodeShape::Valued:
    out[k++] = cdr(n);
    break;
  case NodeShape::List:
  case NodeShape::Arguments:
    return -1;
  case NodeShape::None:
  case NodeShape::Leaf:
  case NodeShape::Name:
  case NodeShape::Context:
    break;
  }
  return k;
}

// One row of a table from node types to texts (an operator's printed form,
// its name in messages).
struct NodeTypeText {
  int type;
  const char* text;
};

// The text of the type's row in the table, or null.
template <std::size_t N>
constexpr const char* NodeType_text_of(const NodeTypeText (&table)[N], int type) {
  for (const NodeTypeText& row : table)
    if (row.type == type) return row.text;
  return nullptr;
}
