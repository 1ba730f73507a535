%{
// The reader of the solver's native term text: an infix formula over the
// functions declared in a solver environment, built into one term with the
// C API. Identifiers and numbers are texts owned by the parser's stack;
// argument lists are arrays of terms. Every error is printed with the
// running line count and fails the parse. The parser frees the values left
// on its stack when it fails, except those of the rule whose action fails:
// each action frees its own before it gives up.
#include "caldra/core/quorix/enc/qrx_compat.h"
#include "caldra/core/quorix/enc/qrxparser_state.h"

#include <cstdio>
#include <string>
#include <vector>
%}

%code requires {
#include "caldra/core/quorix/enc/qrxparser_state.h"
#include <string>
#include <vector>
}

%code provides {
int qrx_quorixlex(QRX_QUORIXSTYPE* value, void* scanner);
}

%code {
// The stack starts with 200 entries and doubles up to 10000; deeper nesting
// fails the parse with "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0

namespace {

void qrx_quorixerror(void*, QrxQuorixParse* p, const char* message) {
  if (p->scanner_failed) return; // the scanner has printed its own error
  qrx_quorix_report(p, message);
}

// A term the C API failed to build is a parse error with the solver's text.
bool built(QrxQuorixParse* p, qrx_term t) {
  if (t != QRX_ERROR_TERM) return true;
  const char* m = qrx_last_error_message(p->env);
  qrx_quorix_report(p, m != nullptr ? m : "cannot build the term");
  return false;
}

// The declaration a name refers to, with the arity it is used with; null
// (after an error) when none is declared or the arity differs.
qrx_decl lookup(QrxQuorixParse* p, const std::string& name, size_t arity) {
  qrx_decl d = qrx_find_decl(p->env, name.c_str());
  if (d == nullptr) {
    qrx_quorix_report(p, ("undeclared identifier '" + name + "'").c_str());
    return nullptr;
  }
  if (qrx_decl_get_arity(d) != arity) {
    qrx_quorix_report(p, ("wrong number of arguments for '" + name + "'").c_str());
    return nullptr;
  }
  return d;
}

} // namespace

#define BUILD(lhs, expr)                                                                          \
  do {                                                                                            \
    (lhs) = (expr);                                                                               \
    if (!built(parser, (lhs))) YYABORT;                                                           \
  } while (0)
}

%define api.pure full
%define api.prefix {qrx_quorix}
%lex-param {void* scanner}
%parse-param {void* scanner} {QrxQuorixParse* parser}

%union {
  std::string* text;
  qrx_term term;
  std::vector<qrx_term>* args;
}

%token <text> IDENTIFIER NUMBER
%token TK_LEQ TK_GEQ TK_NEQ TK_IMPLIES TK_IFF TK_AND TK_OR TK_NOT TK_XOR TK_NAND
%token TK_TRUE TK_FALSE TK_EQ TK_LT TK_GT TK_PLUS TK_MINUS TK_TIMES TK_BAD

%type <term> formula iff_expr impl_expr or_expr and_expr not_expr eq_expr cmp_expr sum_expr
%type <term> prod_expr unary_expr primary
%type <args> arguments

%destructor { delete $$; } <text> <args>

%start formula

%%

formula: iff_expr { parser->result = $1; }
  ;

iff_expr: impl_expr
  | impl_expr TK_IFF iff_expr { BUILD($$, qrx_make_iff(parser->env, $1, $3)); }
  ;

impl_expr: or_expr
  | or_expr TK_IMPLIES impl_expr {
      qrx_term n;
      BUILD(n, qrx_make_not(parser->env, $1));
      BUILD($$, qrx_make_or(parser->env, n, $3));
    }
  ;

or_expr: and_expr
  | or_expr TK_OR and_expr { BUILD($$, qrx_make_or(parser->env, $1, $3)); }
  | or_expr TK_XOR and_expr {
      qrx_term e;
      BUILD(e, qrx_make_iff(parser->env, $1, $3));
      BUILD($$, qrx_make_not(parser->env, e));
    }
  ;

and_expr: not_expr
  | and_expr TK_AND not_expr { BUILD($$, qrx_make_and(parser->env, $1, $3)); }
  | and_expr TK_NAND not_expr {
      qrx_term a;
      BUILD(a, qrx_make_and(parser->env, $1, $3));
      BUILD($$, qrx_make_not(parser->env, a));
    }
  ;

not_expr: eq_expr
  | TK_NOT not_expr { BUILD($$, qrx_make_not(parser->env, $2)); }
  ;

eq_expr: cmp_expr
  | eq_expr TK_EQ cmp_expr { BUILD($$, qrx_make_equal(parser->env, $1, $3)); }
  | eq_expr TK_NEQ cmp_expr {
      qrx_term e;
      BUILD(e, qrx_make_equal(parser->env, $1, $3));
      BUILD($$, qrx_make_not(parser->env, e));
    }
  ;

cmp_expr: sum_expr
  | cmp_expr TK_LEQ sum_expr { BUILD($$, qrx_make_leq(parser->env, $1, $3)); }
  | cmp_expr TK_LT sum_expr {
      qrx_term l;
      BUILD(l, qrx_make_leq(parser->env, $3, $1));
      BUILD($$, qrx_make_not(parser->env, l));
    }
  | cmp_expr TK_GEQ sum_expr { BUILD($$, qrx_make_leq(parser->env, $3, $1)); }
  | cmp_expr TK_GT sum_expr {
      qrx_term l;
      BUILD(l, qrx_make_leq(parser->env, $1, $3));
      BUILD($$, qrx_make_not(parser->env, l));
    }
  ;

sum_expr: prod_expr
  | sum_expr TK_PLUS prod_expr { BUILD($$, qrx_make_plus(parser->env, $1, $3)); }
  | sum_expr TK_MINUS prod_expr {
      qrx_term m;
      BUILD(m, qrx_make_times(parser->env, qrx_make_number(parser->env, "-1"), $3));
      BUILD($$, qrx_make_plus(parser->env, $1, m));
    }
  ;

prod_expr: unary_expr
  | prod_expr TK_TIMES unary_expr { BUILD($$, qrx_make_times(parser->env, $1, $3)); }
  ;

unary_expr: primary
  | TK_MINUS unary_expr {
      BUILD($$, qrx_make_times(parser->env, qrx_make_number(parser->env, "-1"), $2));
    }
  ;

primary: IDENTIFIER {
      qrx_decl d = lookup(parser, *$1, 0);
      delete $1;
      if (d == nullptr) YYABORT;
      BUILD($$, qrx_make_constant(parser->env, d));
    }
  | NUMBER {
      $$ = qrx_make_number(parser->env, $1->c_str());
      delete $1;
      if (!built(parser, $$)) YYABORT;
    }
  | TK_TRUE { BUILD($$, qrx_make_true(parser->env)); }
  | TK_FALSE { BUILD($$, qrx_make_false(parser->env)); }
  | IDENTIFIER '(' arguments ')' {
      qrx_decl d = lookup(parser, *$1, $3->size());
      delete $1;
      $$ = d != nullptr ? qrx_make_uif(parser->env, d, $3->data()) : QRX_ERROR_TERM;
      delete $3;
      if (d == nullptr) YYABORT;
      if (!built(parser, $$)) YYABORT;
    }
  | '(' iff_expr ')' { $$ = $2; }
  ;

arguments: iff_expr { $$ = new std::vector<qrx_term>{$1}; }
  | arguments ',' iff_expr { $$ = $1; $$->push_back($3); }
  ;

%%
