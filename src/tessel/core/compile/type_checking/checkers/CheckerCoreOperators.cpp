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

void checker_core_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr) {
  const char* text = nullptr;
  switch (node_get_type(expr)) {
  case EU:
    text = "E-U";
    break;
  case AU:
    text = "A-U";
    break;
  case EBU:
    text = "EBU";
    break;
  case ABU:
    text = "ABU";
    break;
  case MINU:
    text = "MIN";
    break;
  case MAXU:
    text = "MAX";
    break;
  case CONS:
    text = ",";
    break;
  case EQDEF:
    text = ":=";
    break;
  case TWODOTS:
    text = "..";
    break;
  case COLON:
    text = ":";
    break;
  case IMPLIES:
    text = "->";
    break;
  case IFF:
    text = "<->";
    break;
  case OR:
    text = "|";
    break;
  case XOR:
    text = "xor";
    break;
  case XNOR:
    text = "xnor";
    break;
  case AND:
    text = "&";
    break;
  case NOT:
    text = "!";
    break;
  case EX:
    text = "EX";
    break;
  case AX:
    text = "AX";
    break;
  case EF:
    text = "EF";
    break;
  case AF:
    text = "AF";
    break;
  case EG:
    text = "EG";
    break;
  case AG:
    text = "AG";
    break;
  case SINCE:
    text = "S";
    break;
  case BOUNDED_SINCE:
    text = "S[ , ]";
    break;
  case UNTIL:
    text = "U";
    break;
  case BOUNDED_UNTIL:
    text = "U[ , ]";
    break;
  case TRIGGERED:
    text = "T";
    break;
  case RELEASES:
    text = "V";
    break;
  case EBF:
    text = "EBF";
    break;
  case EBG:
    text = "EBG";
    break;
  case ABF:
    text = "ABF";
    break;
  case ABG:
    text = "ABG";
    break;
  case OP_NEXT:
    text = "X";
    break;
  case OP_GLOBAL:
    text = "G";
    break;
  case OP_FUTURE:
    text = "F";
    break;
  case OP_PREC:
    text = "Y";
    break;
  case OP_NOTPRECNOT:
    text = "Z";
    break;
  case OP_HISTORICAL:
    text = "H";
    break;
  case OP_ONCE:
    text = "O";
    break;
  case EQUAL:
    text = "=";
    break;
  case NOTEQUAL:
    text = "!=";
    break;
  case LT:
    text = "<";
    break;
  case GT:
    text = ">";
    break;
  case LE:
    text = "<=";
    break;
  case GE:
    text = ">=";
    break;
  case UNION:
    text = "union";
    break;
  case SETIN:
    text = "in";
    break;
  case MOD:
    text = "mod";
    break;
  case PLUS:
    text = "+";
    break;
  case MINUS:
    text = "-";
    break;
  case TIMES:
    text = "*";
    break;
  case DIVIDE:
    text = "/";
    break;
  case UMINUS:
    text = "unary -";
    break;
  case NEXT:
    text = "NEXT";
    break;
  case LSHIFT:
    text = "<<";
    break;
  case RSHIFT:
    text = ">>";
    break;
  case LROTATE:
    text = "<<<";
    break;
  case RROTATE:
    text = ">>>";
    break;
  case BIT_SELECTION:
    text = "[ : ]";
    break;
  case CONCATENATION:
    text = "::";
    break;
  case CAST_BOOL:
    text = "bool";
    break;
  case CAST_WORD1:
    text = "word1";
    break;
  case CAST_SIGNED:
    text = "signed";
    break;
  case CAST_UNSIGNED:
    text = "unsigned";
    break;
  case EXTEND:
    text = "extend";
    break;
  case WAREAD:
    text = "READ";
    break;
  case WAWRITE:
    text = "WRITE";
    break;
  case WRESIZE:
    text = "resize";
    break;
  case WSIZEOF:
    text = "sizeof";
    break;
  case CAST_TOINT:
    text = "toint";
    break;
  case FLOOR:
    text = "floor";
    break;
  case ITYPE:
    text = "array";
    break;
  case CONST_ARRAY:
    text = "CONSTARRAY";
    break;
  case TYPEOF:
    text = "typeof";
    break;
  case CAST_TO_UNSIGNED_WORD:
    text = "to_unsigned_word";
    break;
  // Leaves and structural nodes, in an s-expression form.
  case FAILURE:
    text = "\n(FAILURE)";
    break;
  case CONTEXT:
    text = "\n(CONTEXT ";
    break;
  case VAR:
    text = "\n(VAR ";
    break;
  case BOOLEAN:
    text = "(BOOLEAN)";
    break;
  case ARRAY:
    text = "\n(ARRAY ";
    break;
  case SCALAR:
    text = "(SCALAR ";
    break;
  case BDD:
    text = "(BDD TO BE PRINTED)";
    break;
  case SEMI:
    text = "\n(SEMI ";
    break;
  case FALSEEXP:
    text = "(FALSE)";
    break;
  case TRUEEXP:
    text = "(TRUE)";
    break;
  case SELF:
    text = "(SELF)";
    break;
  case CASE:
    text = "\n(CASE ";
    break;
  case IFTHENELSE:
    text = "\n (IFTHENELSE ";
    break;
  case ATOM:
    text = "\n(ATOM ";
    break;
  case SMALLINIT:
    text = "\n(SMALLINIT ";
    break;
  case DOT:
    text = "(DOT ";
    break;
  case BIT:
    text = "\n(BIT ";
    break;
  case INTEGER:
    text = "(INT)";
    break;
  case REAL:
    text = "(REAL)";
    break;
  case NUMBER:
    std::fprintf(file, "\n(NUMBER %d)", node_get_int(expr));
    return;
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    bool is_signed = node_get_type(expr) == NUMBER_SIGNED_WORD;
    std::fputs(is_signed ? "\n(NUMBER_SIGNED_WORD " : "\n(NUMBER_UNSIGNED_WORD ", file);
    auto* opts = TesselEnv_options(self->environment);
    const char* value = WordNumber_to_based_string(WORD_NUMBER(expr->left.wntype),
                                                   get_output_word_format(opts), is_signed);
    if (value != nullptr) std::fputs(value, file);
    std::fputs(")", file);
    return;
  }
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP: {
    const char* name = node_get_type(expr) == NUMBER_FRAC   ? "NUMBER_FRAC"
                       : node_get_type(expr) == NUMBER_REAL ? "NUMBER_REAL"
                                                            : "NUMBER_EXP";
    std::fprintf(file, "\n(%s %s)", name,
                 UStringMgr_get_string_text(static_cast<string_ptr>(expr->left.strtype)));
    return;
  }
  default:
    std::fprintf(file, "\n%d\n", node_get_type(expr));
    error_unreachable_code();
  }
  std::fputs(text, file);
}
