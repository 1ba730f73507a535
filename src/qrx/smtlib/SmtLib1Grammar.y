%{
// The SMT-LIB 1 benchmark grammar: one benchmark, its attributes handed to
// the reader (SmtLib1Parser) as they are read. Every text and list it
// builds is taken from the reader and given back once consumed; what a
// parse ended by an exception still holds, the reader frees.
#include "qrx/smtlib/SmtLib1Driver.h"
#include "qrx/smtlib/SmtLib1Parser.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using qrx::SmtLib1Parser;
%}

%code requires {
#include "qrx/smtlib/SmtLib1Parser.h"
}

%code provides {
int qrx_smtlib1_parser_lex(QRX_SMTLIB1_PARSER_STYPE* value, QRX_SMTLIB1_PARSER_LTYPE* location,
                           void* scanner);
}

%code {
// The parser stack starts with room for 200 entries and grows without a
// bound other than memory; its blocks are the reader's, so that an
// exception leaving a parse frees them.
#define YYINITDEPTH 200
#define YYMAXDEPTH (PTRDIFF_MAX / 64)
#define YYSTACK_USE_ALLOCA 0
#define YYMALLOC(n) parser->stack_alloc(n)
#define YYFREE(p) parser->stack_free(p)
#define YYSTACK_ALLOC_MAXIMUM (PTRDIFF_MAX / 2)

namespace {

void qrx_smtlib1_parser_error(QRX_SMTLIB1_PARSER_LTYPE*, void*, SmtLib1Parser* parser,
                              const char* message) {
  parser->handle_error(message);
}

// The width a numeral gives a sort or a constant: the decimal integer of
// its leading digits ("8.5" is 8). A width of 0 or beyond the bit-vectors
// the readers accept is refused.
unsigned long width_of(SmtLib1Parser* parser, const std::string& numeral) {
  unsigned long w = 0;
  for (char c : numeral) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    const unsigned long digit = static_cast<unsigned long>(c - '0');
    if (w > (qrx::max_bv_width - digit) / 10) w = qrx::max_bv_width + 1;
    else w = w * 10 + digit;
  }
  if (w == 0 || w > qrx::max_bv_width)
    parser->raise_error("bit-vector width out of range: " + qrx::shown_text(numeral));
  return w;
}

} // namespace
}

%define api.pure full
%define api.prefix {qrx_smtlib1_parser_}
%define parse.error custom
%locations
%lex-param {void* scanner}
%parse-param {void* scanner} {qrx::SmtLib1Parser* parser}

%union {
  std::string* text;
  const qrx::Term_* term;
  const qrx::Type* sort;
  std::vector<const qrx::Term_*>* terms;
  std::vector<const qrx::Type*>* sorts;
}

%token <text> VAR 258 FVAR 259 IDENTIFIER 260 BVDECCONSTANT 261 BVBINCONSTANT 262
%token <text> BVHEXCONSTANT 263 NUMERAL 264 STRING 265 USER_VALUE 266 SYMBOL 267 ATTRIBUTE 268
%token TK_EOF 269
%token TK_LET 270 "let"
%token TK_FLET 271 "flet"
%token TK_ASSUMPTION 272 ":assumption"
%token TK_FORMULA 273 ":formula"
%token TK_EXTRAFUNS 274 ":extrafuns"
%token TK_EXTRAPREDS 275 ":extrapreds"
%token TK_EXTRASORTS 276 ":extrasorts"
%token TK_LOGIC 277 ":logic"
%token TK_STATUS 278 ":status"

%type <text> bench_name logic_name status_name term_symbol term_var
%type <term> an_term
%type <terms> an_term_list
%type <sorts> sort_list
%type <sort> sort_symb

%start benchmark

%%

benchmark : '(' IDENTIFIER bench_name bench_attribute_list ')'
    {
      const bool named = *$2 == "benchmark";
      parser->release($2);
      parser->release($3);
      if (!named) parser->handle_error("syntax error");
    } ;

bench_name : IDENTIFIER { $$ = $1; } | SYMBOL { $$ = $1; } ;

bench_attribute_list : bench_attribute | bench_attribute_list bench_attribute ;

bench_attribute : TK_LOGIC logic_name { parser->handle_logic(*$2); parser->release($2); }
  | TK_STATUS status_name { parser->handle_status(*$2); parser->release($2); }
  | TK_ASSUMPTION an_term { parser->handle_assumption($2); }
  | TK_FORMULA an_term { parser->handle_formula($2); }
  | TK_EXTRASORTS '(' extra_sort_list ')'
  | TK_EXTRAFUNS '(' func_decl_list ')'
  | TK_EXTRAPREDS '(' pred_decl_list ')'
  | ATTRIBUTE STRING
    { parser->handle_attribute(*$1, *$2); parser->release($1); parser->release($2); }
  | ATTRIBUTE USER_VALUE
    { parser->handle_attribute(*$1, *$2); parser->release($1); parser->release($2); }
  ;

logic_name : IDENTIFIER { $$ = $1; }
  | IDENTIFIER '[' NUMERAL ']'
    { $$ = $1; $$->append("[").append(*$3).append("]"); parser->release($3); }
  ;

status_name : IDENTIFIER { $$ = $1; } ;

an_term : '(' begin_define_namespace define_decl an_term ')'
    { $$ = $4; parser->pop_define_namespace(); }
  | term_var { $$ = parser->make_term(*$1); parser->release($1); }
  | NUMERAL { $$ = parser->make_number_term(*$1); parser->release($1); }
  | BVDECCONSTANT '[' NUMERAL ']'
    {
      const unsigned long w = width_of(parser, *$3);
      $$ = parser->make_number_term($1->substr(2), w, 10);
      parser->release($1);
      parser->release($3);
    }
  | BVBINCONSTANT
    {
      $$ = parser->make_number_term($1->substr(5), $1->size() - 5, 2);
      parser->release($1);
    }
  | BVHEXCONSTANT
    {
      $$ = parser->make_number_term($1->substr(5), 4 * ($1->size() - 5), 16);
      parser->release($1);
    }
  | '(' term_symbol an_term_list ')'
    { $$ = parser->make_term(*$2, *$3); parser->release($2); parser->release($3); }
  | '(' term_symbol '[' NUMERAL ']' an_term_list ')'
    {
      $$ = parser->make_term(*$2, qrx::QNumber::from_str(*$4), *$6);
      parser->release($2);
      parser->release($4);
      parser->release($6);
    }
  | '(' term_symbol '[' NUMERAL ':' NUMERAL ']' an_term_list ')'
    {
      $$ = parser->make_term(*$2, qrx::QNumber::from_str(*$4), qrx::QNumber::from_str(*$6), *$8);
      parser->release($2);
      parser->release($4);
      parser->release($6);
      parser->release($8);
    }
  | '(' an_term ')' { $$ = $2; }
  ;

term_symbol : IDENTIFIER { $$ = $1; } | VAR { $$ = $1; } | FVAR { $$ = $1; }
  | SYMBOL { $$ = $1; }
  ;

term_var : IDENTIFIER { $$ = $1; } | VAR { $$ = $1; } | FVAR { $$ = $1; } ;

an_term_list : an_term { $$ = parser->make_term_list(); $$->push_back($1); }
  | an_term_list an_term { $$ = $1; $$->push_back($2); }
  ;

begin_define_namespace : TK_LET { parser->push_define_namespace(); }
  | TK_FLET { parser->push_define_namespace(); }
  ;

define_decl : '(' VAR an_term ')' { parser->define_symbol(*$2, $3); parser->release($2); }
  | '(' FVAR an_term ')' { parser->define_symbol(*$2, $3); parser->release($2); }
  ;

extra_sort_list : IDENTIFIER { parser->handle_extrasort(*$1); parser->release($1); }
  | extra_sort_list IDENTIFIER { parser->handle_extrasort(*$2); parser->release($2); }
  ;

func_decl_list : func_decl | func_decl_list func_decl ;

/* One sort declares a constant; with more, the last is the result. */
func_decl : '(' IDENTIFIER sort_symb ')'
    { parser->handle_declaration(*$2, $3); parser->release($2); }
  | '(' IDENTIFIER sort_symb sort_list ')'
    {
      $4->insert($4->begin(), $3);
      parser->handle_declaration(*$2, parser->make_sort(*$4));
      parser->release($2);
      parser->release($4);
    }
  ;

sort_list : sort_symb { $$ = parser->make_sort_list(); $$->push_back($1); }
  | sort_list sort_symb { $$ = $1; $$->push_back($2); }
  ;

sort_symb : IDENTIFIER { $$ = parser->make_sort(*$1); parser->release($1); }
  | IDENTIFIER '[' NUMERAL ']'
    {
      const unsigned long w = width_of(parser, *$3);
      $$ = parser->make_sort(*$1, w);
      parser->release($1);
      parser->release($3);
    }
  | IDENTIFIER '[' NUMERAL ':' NUMERAL ']'
    {
      const unsigned long w1 = width_of(parser, *$3);
      const unsigned long w2 = width_of(parser, *$5);
      $$ = parser->make_sort(*$1, w1, w2);
      parser->release($1);
      parser->release($3);
      parser->release($5);
    }
  ;

pred_decl_list : pred_decl | pred_decl_list pred_decl ;

pred_decl : '(' IDENTIFIER sort_list ')'
    {
      $3->push_back(parser->make_bool_sort());
      parser->handle_declaration(*$2, parser->make_sort(*$3));
      parser->release($2);
      parser->release($3);
    }
  | '(' IDENTIFIER ')'
    { parser->handle_declaration(*$2, parser->make_bool_sort()); parser->release($2); }
  ;

%%

// Every syntax error has the one text "syntax error".
static int yyreport_syntax_error(const yypcontext_t*, void*, SmtLib1Parser* parser) {
  parser->handle_error("syntax error");
  return 0;
}

namespace qrx {

int smtlib1_parse_benchmark(void* scanner, SmtLib1Parser* parser) {
  return qrx_smtlib1_parser_parse(scanner, parser);
}

} // namespace qrx
