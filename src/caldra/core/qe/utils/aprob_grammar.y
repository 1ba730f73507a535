%code top {
// The grammar of abstraction-problem files: VAR sections, predicates,
// mirrors and one ABSTRACT formula, over the model language's expressions
// with the quantifier "exists". The actions build the problem record
// CONS(vars, CONS(preds, CONS(mirrors, formula))) of unshared nodes. A
// syntax error prints its located message and, in batch mode, leaves
// through the error manager; interactively the parser returns 1. The stack
// grows from 200 up to 10000 entries, then "memory exhausted" (result 2).
}

%code requires {
#include "tessel/core/node/node.h"
}

%code {
#include "caldra/core/qe/utils/ParserAprob.h"
#include "caldra/core/qe/utils/ParserAprobInt.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdlib>
#include <cstring>
#include <string>

// The parser stack: 200 entries first, at most kAprobMaxDepth, in blocks
// that the read owns (AprobScan), so that an error leaving through the
// error manager does not lose them.
#define YYINITDEPTH 200
#define YYMAXDEPTH kAprobMaxDepth
#define YYSTACK_USE_ALLOCA 0
#define YYMALLOC(n) scan_of(scanner)->stack_alloc(n)
#define YYFREE(p) scan_of(scanner)->stack_free(p)

int parser_aprob_lex(PARSER_APROB_STYPE* value, void* scanner);
char* parser_aprob_get_text(void* scanner);
void* parser_aprob_get_extra(void* scanner);

namespace {

AprobScan* scan_of(void* scanner) {
  return static_cast<AprobScan*>(parser_aprob_get_extra(scanner));
}

NodeMgr_ptr nodes(void* scanner) {
  return TesselEnv_nodes(scan_of(scanner)->env);
}

// A node with the line of its token.
node_ptr mkl(void* scanner, int type, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nodes(scanner), type, l, r, line);
}

// A node stamped with the model parser's line.
node_ptr mk(void* scanner, int type, node_ptr l, node_ptr r) {
  return NodeMgr_new_node(nodes(scanner), type, l, r);
}

node_ptr cons(void* scanner, node_ptr a, node_ptr b) {
  return NodeMgr_cons(nodes(scanner), a, b);
}

// The negative literal: the NUMBER node's value negated.
node_ptr negate(node_ptr number) {
  setcar(number, NODE_FROM_INT(-node_get_int(number)));
  return number;
}

// A list built by consing at the front, put back in source order.
node_ptr reversed(node_ptr list) {
  node_ptr r = Nil;
  while (list != Nil) {
    node_ptr next = cdr(list);
    setcdr(list, r);
    r = list;
    list = next;
  }
  return r;
}

bool dot_left(node_ptr p) {
  switch (node_get_type(p)) {
  case ATOM:
  case SELF:
  case DOT:
  case ARRAY:
    return true;
  default:
    return false;
  }
}

} // namespace

// A semantic error at the token's line: the located prefix and the message;
// in batch mode the error manager's end of a parsing error.
void parser_aprob_semantic_error(void* scanner, const char* message, int line) {
  TesselEnv_ptr env = scan_of(scanner)->env;
  tessel_yylineno = line;
  ErrorMgr_start_parsing_err(TesselEnv_errors(env));
  StreamMgr_print_error(TesselEnv_streams(env), ": %s\n", message);
  if (opt_batch(TesselEnv_options(env))) ErrorMgr_finish_parsing_err(TesselEnv_errors(env));
}

void parser_aprob_error(void* scanner, const char* message) {
  AprobScan* s = scan_of(scanner);
  TesselEnv_ptr env = s->env;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* token = parser_aprob_get_text(scanner);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_print_error(streams, "file %s: ", s->file_name);
  if (s->line != 0) StreamMgr_print_error(streams, "line %d: ", s->line);
  StreamMgr_print_error(streams, "at token \"%s\": %s", token != nullptr ? token : "", message);
  if (std::strcmp(message, "memory exhausted") == 0)
    StreamMgr_print_error(streams, " (nesting deeper than the parser's limit of %d levels)",
                          kAprobMaxDepth);
  StreamMgr_print_error(streams, "\n");
  if (opt_batch(TesselEnv_options(env))) {
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_print_io_atom_stack(TesselEnv_errors(env));
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
}

#define SEMANTIC_ERROR(message, line)                                                              \
  do {                                                                                             \
    parser_aprob_semantic_error(scanner, (message), (line));                                       \
    YYABORT;                                                                                       \
  } while (0)
}

%define api.pure full
%define api.prefix {parser_aprob_}
%lex-param {void* scanner}
%parse-param {void* scanner}

%union {
  node_ptr node;
  int lineno;
}

%token <lineno> TOK_ABSTRACT TOK_VAR TOK_PRED TOK_MIRROR
%token <lineno> TOK_ARRAY TOK_OF TOK_BOOL TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_WORD TOK_WORD1
%token <lineno> TOK_SIGNED TOK_UNSIGNED TOK_EXTEND TOK_EXISTS TOK_CASE TOK_ESAC TOK_NEXT TOK_SELF
%token <lineno> TOK_UNION TOK_SETIN TOK_MOD TOK_XOR TOK_XNOR TOK_READ TOK_WRITE TOK_FLOOR
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_COLON TOK_SEMI TOK_COMMA TOK_DOT
%token <lineno> TOK_TWODOTS TOK_CONCATENATION TOK_EQDEF
%token <lineno> TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT TOK_LROTATE
%token <lineno> TOK_RROTATE TOK_EQUAL TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE TOK_NOT TOK_AND
%token <lineno> TOK_OR TOK_IMPLIES TOK_IFF
%token <node> TOK_TRUEEXP TOK_FALSEEXP TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_EXP TOK_NUMBER_REAL TOK_ATOM

%type <node> problem var_sections var_section decls decl pred_list pred mirror_list mirror
%type <node> abstract var_name pred_name type scalar_list scalar_value snum
%type <node> expr implies_expr iff_expr or_expr and_expr quant_expr quantified bound_list bound_var
%type <node> rel_expr in_expr union_expr set_expr set_list shift_expr add_expr mul_expr
%type <node> concat_expr unary_expr postfix_expr primary case_list

%start problem

%%

problem
  : var_sections pred_list mirror_list abstract {
      $$ = aprob_make_abstraction_problem(nodes(scanner), $1, $2, $3, $4);
      scan_of(scanner)->result = $$;
    }
  ;

var_sections
  : %empty                 { $$ = Nil; }
  | var_sections var_section { $$ = cons(scanner, $2, $1); }
  ;

var_section
  : TOK_VAR decls          { $$ = mkl(scanner, VAR, $2, Nil, $1); }
  ;

decls
  : %empty                 { $$ = Nil; }
  | decls decl             { $$ = cons(scanner, $2, $1); }
  ;

decl
  : var_name TOK_COLON type TOK_SEMI { $$ = mkl(scanner, COLON, $1, $3, $2); }
  ;

pred_list
  : %empty                 { $$ = Nil; }
  | pred_list pred         { $$ = cons(scanner, $2, $1); }
  ;

pred
  : TOK_PRED expr TOK_SEMI {
      // The name of an unnamed predicate is its quoted text.
      TesselEnv_ptr env = scan_of(scanner)->env;
      char* printed = sprint_node(TesselEnv_wff_printer(env), $2);
      const std::string text = std::string("\"") + printed + "\"";
      free(printed);
      node_ptr atom = mkl(scanner, ATOM,
                          reinterpret_cast<node_ptr>(UStringMgr_find_string(
                              TesselEnv_strings(env), text.c_str())), Nil, $1);
      node_ptr name = mkl(scanner, DOT, Nil, atom, $1);
      $$ = mkl(scanner, PRED, mkl(scanner, EQDEF, name, $2, $1),
               mkl(scanner, NUMBER, NODE_FROM_INT(0), Nil, $1), $1);
    }
  | TOK_PRED TOK_LT pred_name TOK_GT TOK_EQDEF expr TOK_SEMI {
      $$ = mkl(scanner, PRED, mkl(scanner, EQDEF, $3, $6, $1),
               mkl(scanner, NUMBER, NODE_FROM_INT(0), Nil, $1), $1);
    }
  ;

mirror_list
  : %empty                 { $$ = Nil; }
  | mirror_list mirror     { $$ = cons(scanner, $2, $1); }
  ;

mirror
  : TOK_MIRROR var_name TOK_SEMI { $$ = mkl(scanner, MIRROR, $2, Nil, $1); }
  ;

abstract
  : TOK_ABSTRACT expr TOK_SEMI { $$ = $2; }
  ;

var_name
  : TOK_ATOM                         { $$ = $1; }
  | var_name TOK_DOT TOK_ATOM        { $$ = mk(scanner, DOT, $1, $3); }
  | var_name TOK_DOT TOK_NUMBER      { $$ = mk(scanner, DOT, $1, $3); }
  | var_name TOK_LB snum TOK_RB      { $$ = mk(scanner, ARRAY, $1, $3); }
  ;

pred_name
  : TOK_ATOM                         { $$ = $1; }
  | TOK_SELF                         { $$ = mk(scanner, SELF, Nil, Nil); }
  | pred_name TOK_DOT TOK_ATOM       { $$ = mkl(scanner, DOT, $1, $3, $2); }
  | pred_name TOK_DOT TOK_NUMBER     { $$ = mkl(scanner, DOT, $1, $3, $2); }
  | pred_name TOK_LB expr TOK_RB     { $$ = mkl(scanner, ARRAY, $1, $3, $2); }
  ;

snum
  : TOK_NUMBER                       { $$ = $1; }
  | TOK_PLUS TOK_NUMBER              { $$ = $2; }
  | TOK_MINUS TOK_NUMBER             { $$ = negate($2); }
  ;

type
  : TOK_BOOLEAN                      { $$ = mk(scanner, BOOLEAN, Nil, Nil); }
  | TOK_INTEGER                      { $$ = mk(scanner, INTEGER, Nil, Nil); }
  | TOK_REAL                         { $$ = mk(scanner, REAL, Nil, Nil); }
  | TOK_WORD TOK_LB expr TOK_RB      { $$ = mkl(scanner, UNSIGNED_WORD, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB expr TOK_RB { $$ = mkl(scanner, UNSIGNED_WORD, $4, Nil, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB expr TOK_RB   { $$ = mkl(scanner, SIGNED_WORD, $4, Nil, $1); }
  | snum TOK_TWODOTS snum            { $$ = mkl(scanner, TWODOTS, $1, $3, $2); }
  | TOK_LCB scalar_list TOK_RCB      { $$ = mkl(scanner, SCALAR, $2, Nil, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB expr TOK_RB TOK_OF TOK_WORD TOK_LB expr TOK_RB {
      $$ = mkl(scanner, WORDARRAY_TYPE, $4, $9, $1);
    }
  | TOK_ARRAY snum TOK_TWODOTS snum TOK_OF type {
      $$ = mkl(scanner, ARRAY_TYPE, mkl(scanner, TWODOTS, $2, $4, $3), $6, $1);
    }
  ;

scalar_list
  : scalar_value                     { $$ = cons(scanner, NodeMgr_find_atom(nodes(scanner), $1), Nil); }
  | scalar_list TOK_COMMA scalar_value {
      $$ = cons(scanner, NodeMgr_find_atom(nodes(scanner), $3), $1);
    }
  ;

scalar_value
  : var_name                         { $$ = $1; }
  | TOK_NUMBER                       { $$ = $1; }
  | TOK_PLUS TOK_NUMBER              { $$ = $2; }
  | TOK_MINUS TOK_NUMBER             { $$ = negate($2); }
  | TOK_TRUEEXP                      { $$ = $1; }
  | TOK_FALSEEXP                     { $$ = $1; }
  ;

expr
  : implies_expr
  ;

implies_expr
  : iff_expr
  | iff_expr TOK_IMPLIES implies_expr { $$ = mkl(scanner, IMPLIES, $1, $3, $2); }
  ;

iff_expr
  : or_expr
  | iff_expr TOK_IFF or_expr         { $$ = mkl(scanner, IFF, $1, $3, $2); }
  ;

or_expr
  : and_expr
  | or_expr TOK_OR and_expr          { $$ = mkl(scanner, OR, $1, $3, $2); }
  | or_expr TOK_XOR and_expr         { $$ = mkl(scanner, XOR, $1, $3, $2); }
  | or_expr TOK_XNOR and_expr        { $$ = mkl(scanner, XNOR, $1, $3, $2); }
  ;

and_expr
  : quant_expr
  | and_expr TOK_AND quant_expr      { $$ = mkl(scanner, AND, $1, $3, $2); }
  ;

// The negation of level 5 stands before a quantifier; any other negation
// is the tighter one of unary_expr.
quant_expr
  : rel_expr
  | quantified
  ;

quantified
  : TOK_EXISTS bound_list TOK_COLON quant_expr {
      $$ = mkl(scanner, EXIST, reversed($2), $4, $1);
    }
  | TOK_NOT quantified               { $$ = mkl(scanner, NOT, $2, Nil, $1); }
  ;

bound_list
  : bound_var                        { $$ = cons(scanner, $1, Nil); }
  | bound_list TOK_COMMA bound_var   { $$ = cons(scanner, $3, $1); }
  ;

bound_var
  : var_name                         { $$ = $1; }
  | TOK_NEXT TOK_LP var_name TOK_RP  { $$ = mk(scanner, NEXT, $3, Nil); }
  ;

rel_expr
  : in_expr
  | rel_expr TOK_EQUAL in_expr       { $$ = mkl(scanner, EQUAL, $1, $3, $2); }
  | rel_expr TOK_NOTEQUAL in_expr    { $$ = mkl(scanner, NOTEQUAL, $1, $3, $2); }
  | rel_expr TOK_LT in_expr          { $$ = mkl(scanner, LT, $1, $3, $2); }
  | rel_expr TOK_GT in_expr          { $$ = mkl(scanner, GT, $1, $3, $2); }
  | rel_expr TOK_LE in_expr          { $$ = mkl(scanner, LE, $1, $3, $2); }
  | rel_expr TOK_GE in_expr          { $$ = mkl(scanner, GE, $1, $3, $2); }
  ;

in_expr
  : union_expr
  | in_expr TOK_SETIN union_expr     { $$ = mkl(scanner, SETIN, $1, $3, $2); }
  ;

union_expr
  : set_expr
  | union_expr TOK_UNION set_expr    { $$ = mkl(scanner, UNION, $1, $3, $2); }
  ;

set_expr
  : shift_expr
  | TOK_LCB set_list TOK_RCB         { $$ = $2; }
  | snum TOK_TWODOTS snum            { $$ = mkl(scanner, TWODOTS, $1, $3, $2); }
  ;

set_list
  : expr                             { $$ = $1; }
  | set_list TOK_COMMA expr          { $$ = mkl(scanner, UNION, $1, $3, $2); }
  ;

shift_expr
  : add_expr
  | shift_expr TOK_LSHIFT add_expr   { $$ = mkl(scanner, LSHIFT, $1, $3, $2); }
  | shift_expr TOK_RSHIFT add_expr   { $$ = mkl(scanner, RSHIFT, $1, $3, $2); }
  ;

add_expr
  : mul_expr
  | add_expr TOK_PLUS mul_expr       { $$ = mkl(scanner, PLUS, $1, $3, $2); }
  | add_expr TOK_MINUS mul_expr      { $$ = mkl(scanner, MINUS, $1, $3, $2); }
  ;

mul_expr
  : concat_expr
  | mul_expr TOK_TIMES concat_expr   { $$ = mkl(scanner, TIMES, $1, $3, $2); }
  | mul_expr TOK_DIVIDE concat_expr  { $$ = mkl(scanner, DIVIDE, $1, $3, $2); }
  | mul_expr TOK_MOD concat_expr     { $$ = mkl(scanner, MOD, $1, $3, $2); }
  ;

concat_expr
  : unary_expr
  | concat_expr TOK_CONCATENATION unary_expr { $$ = mkl(scanner, CONCATENATION, $1, $3, $2); }
  ;

unary_expr
  : postfix_expr
  | TOK_MINUS unary_expr             { $$ = mkl(scanner, UMINUS, $2, Nil, $1); }
  | TOK_NOT unary_expr               { $$ = mkl(scanner, NOT, $2, Nil, $1); }
  ;

postfix_expr
  : primary
  | postfix_expr TOK_DOT TOK_ATOM {
      if (!dot_left($1)) SEMANTIC_ERROR("incorrect DOT expression", $2);
      $$ = mkl(scanner, DOT, $1, $3, $2);
    }
  | postfix_expr TOK_DOT TOK_NUMBER {
      if (!dot_left($1)) SEMANTIC_ERROR("incorrect DOT expression", $2);
      $$ = mkl(scanner, DOT, $1, $3, $2);
    }
  | postfix_expr TOK_LB expr TOK_RB {
      if (!dot_left($1)) SEMANTIC_ERROR("incorrect ARRAY expression", $2);
      $$ = mkl(scanner, ARRAY, $1, $3, $2);
    }
  | postfix_expr TOK_LB expr TOK_COLON expr TOK_RB {
      $$ = mkl(scanner, BIT_SELECTION, $1, mkl(scanner, COLON, $3, $5, $4), $2);
    }
  ;

primary
  : TOK_ATOM
  | TOK_SELF                         { $$ = mk(scanner, SELF, Nil, Nil); }
  | TOK_TRUEEXP
  | TOK_FALSEEXP
  | TOK_NUMBER
  | TOK_PLUS TOK_NUMBER              { $$ = $2; }
  | TOK_NUMBER_WORD
  | TOK_NUMBER_FRAC
  | TOK_NUMBER_REAL
  | TOK_NUMBER_EXP
  | TOK_LP expr TOK_RP               { $$ = $2; }
  | TOK_CASE case_list TOK_ESAC      { $$ = $2; }
  | TOK_NEXT TOK_LP expr TOK_RP      { $$ = mkl(scanner, NEXT, $3, Nil, $1); }
  | TOK_BOOL TOK_LP expr TOK_RP      { $$ = mkl(scanner, CAST_BOOL, $3, Nil, $1); }
  | TOK_WORD1 TOK_LP expr TOK_RP     { $$ = mkl(scanner, CAST_WORD1, $3, Nil, $1); }
  | TOK_SIGNED TOK_LP expr TOK_RP    { $$ = mkl(scanner, CAST_SIGNED, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_LP expr TOK_RP  { $$ = mkl(scanner, CAST_UNSIGNED, $3, Nil, $1); }
  | TOK_EXTEND TOK_LP expr TOK_COMMA expr TOK_RP { $$ = mkl(scanner, EXTEND, $3, $5, $1); }
  | TOK_READ TOK_LP expr TOK_COMMA expr TOK_RP   { $$ = mkl(scanner, WAREAD, $3, $5, $1); }
  | TOK_WRITE TOK_LP expr TOK_COMMA expr TOK_COMMA expr TOK_RP {
      $$ = mkl(scanner, WAWRITE, $3, mkl(scanner, WAWRITE, $5, $7, $1), $1);
    }
  | TOK_FLOOR TOK_LP expr TOK_RP     { $$ = mkl(scanner, FLOOR, $3, Nil, $1); }
  ;

case_list
  : expr TOK_COLON expr TOK_SEMI {
      AprobScan* s = scan_of(scanner);
      node_ptr failure = ErrorMgr_failure_make(TesselEnv_errors(s->env),
                                               "case conditions are not exhaustive",
                                               FAILURE_CASE_NOT_EXHAUSTIVE, s->line);
      $$ = mk(scanner, CASE, mkl(scanner, COLON, $1, $3, $2), failure);
    }
  | expr TOK_COLON expr TOK_SEMI case_list {
      $$ = mk(scanner, CASE, mkl(scanner, COLON, $1, $3, $2), $5);
    }
  ;

%%
