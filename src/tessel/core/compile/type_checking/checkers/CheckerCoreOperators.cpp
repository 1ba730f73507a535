// The operator texts of core expressions, as type error messages name them.
#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

namespace {

// The texts that name an operator in the messages, by node type.
constexpr NodeTypeText OPERATOR_TEXTS[] = {{EU, "E-U"},
                                           {AU, "A-U"},
                                           {EBU, "EBU"},
                                           {ABU, "ABU"},
                                           {MINU, "MIN"},
                                           {MAXU, "MAX"},
                                           {CONS, ","},
                                           {EQDEF, ":="},
                                           {TWODOTS, ".."},
                                           {COLON, ":"},
                                           {IMPLIES, "->"},
                                           {IFF, "<->"},
                                           {OR, "|"},
                                           {XOR, "xor"},
                                           {XNOR, "xnor"},
                                           {AND, "&"},
                                           {NOT, "!"},
                                           {EX, "EX"},
                                           {AX, "AX"},
                                           {EF, "EF"},
                                           {AF, "AF"},
                                           {EG, "EG"},
                                           {AG, "AG"},
                                           {SINCE, "S"},
                                           {BOUNDED_SINCE, "S[ , ]"},
                                           {UNTIL, "U"},
                                           {BOUNDED_UNTIL, "U[ , ]"},
                                           {TRIGGERED, "T"},
                                           {RELEASES, "V"},
                                           {EBF, "EBF"},
                                           {EBG, "EBG"},
                                           {ABF, "ABF"},
                                           {ABG, "ABG"},
                                           {OP_NEXT, "X"},
                                           {OP_GLOBAL, "G"},
                                           {OP_FUTURE, "F"},
                                           {OP_PREC, "Y"},
                                           {OP_NOTPRECNOT, "Z"},
                                           {OP_HISTORICAL, "H"},
                                           {OP_ONCE, "O"},
                                           {EQUAL, "="},
                                           {NOTEQUAL, "!="},
                                           {LT, "<"},
                                           {GT, ">"},
                                           {LE, "<="},
                                           {GE, ">="},
                                           {UNION, "union"},
                                           {SETIN, "in"},
                                           {MOD, "mod"},
                                           {PLUS, "+"},
                                           {MINUS, "-"},
                                           {TIMES, "*"},
                                           {DIVIDE, "/"},
                                           {UMINUS, "unary -"},
                                           {NEXT, "NEXT"},
                                           {LSHIFT, "<<"},
                                           {RSHIFT, ">>"},
                                           {LROTATE, "<<<"},
                                           {RROTATE, ">>>"},
                                           {BIT_SELECTION, "[ : ]"},
                                           {CONCATENATION, "::"},
                                           {CAST_BOOL, "bool"},
                                           {CAST_WORD1, "word1"},
                                           {CAST_SIGNED, "signed"},
                                           {CAST_UNSIGNED, "unsigned"},
                                           {EXTEND, "extend"},
                                           {WAREAD, "READ"},
                                           {WAWRITE, "WRITE"},
                                           {WRESIZE, "resize"},
                                           {WSIZEOF, "sizeof"},
                                           {CAST_TOINT, "toint"},
                                           {FLOOR, "floor"},
                                           {ITYPE, "array"},
                                           {CONST_ARRAY, "CONSTARRAY"},
                                           {TYPEOF, "typeof"},
                                           {CAST_TO_UNSIGNED_WORD, "to_unsigned_word"}};
// Leaves and structural nodes, in an s-expression form (the numbers below
// print their values too).
constexpr NodeTypeText STRUCTURAL_TEXTS[] = {{FAILURE, "\n(FAILURE)"},
                                             {CONTEXT, "\n(CONTEXT "},
                                             {VAR, "\n(VAR "},
                                             {BOOLEAN, "(BOOLEAN)"},
                                             {ARRAY, "\n(ARRAY "},
                                             {SCALAR, "(SCALAR "},
                                             {BDD, "(BDD TO BE PRINTED)"},
                                             {SEMI, "\n(SEMI "},
                                             {FALSEEXP, "(FALSE)"},
                                             {TRUEEXP, "(TRUE)"},
                                             {SELF, "(SELF)"},
                                             {CASE, "\n(CASE "},
                                             {IFTHENELSE, "\n (IFTHENELSE "},
                                             {ATOM, "\n(ATOM "},
                                             {SMALLINIT, "\n(SMALLINIT "},
                                             {DOT, "(DOT "},
                                             {BIT, "\n(BIT "},
                                             {INTEGER, "(INT)"},
                                             {REAL, "(REAL)"}};

// Returns null if the type is in neither table, which is how the numeric leaves reach the switch
// in checker_core_print_operator. No type is listed in both tables, so the order of the two
// lookups does not affect the result. Keep it so when adding entries, since an operator text would
// hide a structural one.
const char* text_of(int type) {
  const char* text = NodeType_text_of(OPERATOR_TEXTS, type);
  return text != nullptr ? text : NodeType_text_of(STRUCTURAL_TEXTS, type);
}

} // namespace

// Writes the name of the top node only and does not descend into its operands. A type with a fixed
// text is finished after the lookup, and the numeric leaves are built by hand because their value
// is part of the output. Expects a node and not Nil, as the type is read at once. For a PLUS node
// the output is just "+", and the quotes around it come from the caller.
void checker_core_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr) {
  const char* text = text_of(node_get_type(expr));
  if (text != nullptr) {
    // The table text goes out exactly as stored, and fputs adds no newline. Any line break
    // therefore has to be in the table entry itself, as in those that begin with "\n".
    std::fputs(text, file);
    return;
  }
  switch (node_get_type(expr)) {
  case NUMBER:
    // The value is held in the node as an int, so a NUMBER of 5 prints a line break and then
    // (NUMBER 5).
    std::fprintf(file, "\n(NUMBER %d)", node_get_int(expr));
    return;
  case NUMBER_UNSIGNED_WORD:
  // The braces are needed because this case declares initialized variables, and C++ does not allow
  // a jump to a later case label past them.
  case NUMBER_SIGNED_WORD: {
    // One flag chooses both the label and the way the value is converted below, so the two cannot
    // disagree about the sign.
    bool is_signed = node_get_type(expr) == NUMBER_SIGNED_WORD;
    std::fputs(is_signed ? "\n(NUMBER_SIGNED_WORD " : "\n(NUMBER_UNSIGNED_WORD ", file);
    // The format of the word value comes from the options of the checker's environment, so word
    // constants in messages follow the same output setting the user chose.
    auto* opts = TesselEnv_options(self->environment);
    // The node keeps its word in the wntype member of the left union, which is valid to read only
    // for the two word types of this case. The resulting text is written straight away and is not
    // kept or released here.
    const char* value = WordNumber_to_based_string(WORD_NUMBER(expr->left.wntype),
                                                   get_output_word_format(opts), is_signed);
    // The conversion may give null, and passing null to fputs is undefined. In that case the value
    // is left out and the label and closing parenthesis are still printed, for example
    // (NUMBER_SIGNED_WORD ).
    if (value != nullptr) std::fputs(value, file);
    std::fputs(")", file);
    return;
  }
  // These four types keep their value as a string in left.strtype, so it is printed as that text
  // with no conversion or rounding. A NUMBER_REAL holding 1.5 prints a line break and then
  // (NUMBER_REAL 1.5).
  case NUMBER_BIG:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP: {
    // The last arm takes whatever is not one of the first three types, which is right only while
    // the case labels above list exactly these four. A new label here needs its own arm, or it
    // would be printed as NUMBER_EXP.
    const char* name = node_get_type(expr) == NUMBER_BIG    ? "NUMBER_BIG"
                       : node_get_type(expr) == NUMBER_FRAC ? "NUMBER_FRAC"
                       : node_get_type(expr) == NUMBER_REAL ? "NUMBER_REAL"
                                                            : "NUMBER_EXP";
    std::fprintf(file, "\n(%s %s)", name,
                 UStringMgr_get_string_text(static_cast<string_ptr>(expr->left.strtype)));
    return;
  }
  // Reached by a type that has no text in either table and no case above. A new core node type
  // that can be named in a message therefore needs a table entry, or a case here if its value
  // should be shown.
  default:
    // The bare type number is written before the error call, so the output shows which node type
    // was not covered.
    std::fprintf(file, "\n%d\n", node_get_type(expr));
    error_unreachable_code();
  }
}
