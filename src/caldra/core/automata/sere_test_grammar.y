%{
// The grammar of SERE test files: a comma-separated list of SEREs over
// ~pattern~ leaves, built as PSL nodes. A parse error is reported with the
// current token and fails the parse.
#include "caldra/core/automata/sereTestParse.h"
%}

%code requires {
#include "caldra/core/automata/sereTestParse.h"
}

%code provides {
int seretest_lex(SERETEST_STYPE* value, void* scanner);
int seretest_parse(seretest::Parse* parse);
}

%code {
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/parser/psl/psl_tokens.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

// The parser stack starts with 200 entries and doubles up to 100000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 100000
#define YYSTACK_USE_ALLOCA 0

namespace {

void seretest_error(seretest::Parse* parse, const char* message) {
  parse->failed = true;
  StreamMgr_print_error(TesselEnv_streams(parse->env), "automata sere test: %s: %s\n", message,
                        parse->last_text.c_str());
}

// The PSL node of the parser's token kind.
node_ptr mk(seretest::Parse* p, int token, node_ptr l, node_ptr r) {
  return psl_new_node(TesselEnv_nodes(p->env), psl_conv_op(p->env, TOK2PSL, token), l, r);
}
int psl_op(seretest::Parse* p, int token) {
  return psl_conv_op(p->env, TOK2PSL, token);
}
node_ptr atom(seretest::Parse* p, const std::string& text) {
  return mk(p, TKATOM,
            reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(p->env), text.c_str())),
            Nil);
}
node_ptr number(seretest::Parse* p, int n) {
  return psl_node_make_number(TesselEnv_nodes(p->env), n);
}

} // namespace

#define scanner (parse->scanner)
}

%define api.pure full
%define api.prefix {seretest_}
%define api.token.prefix {SERETEST_}
%lex-param {scanner}
%parse-param {seretest::Parse* parse}

%union {
  const std::string* text;
  int number;
  node_ptr node;
}

%token SEMI COLON COMMA AMPAMP AMP PIPE LC RC LB RB STAR PLUS BANG MINUS INF QNUMBER
%token <number> NUMBER
%token <text> PATTERN

%type <node> list sere braced count low high
%type <number> operator

%precedence BANG
%right SEMI
%precedence LB

%%

start: list { parse->result = $1; } ;

list: sere { $$ = mk(parse, TKCOMMA, $1, Nil); }
    | sere COMMA list { $$ = mk(parse, TKCOMMA, $1, $3); }
    ;

braced: LC sere RC { $$ = $2; } ;

sere: PATTERN { $$ = mk(parse, TKSERE, atom(parse, *$1), Nil); }
    | braced { $$ = mk(parse, TKSERE, $1, Nil); }
    | sere SEMI sere { $$ = mk(parse, TKSERECONCAT, $1, $3); }
    | braced COLON braced { $$ = mk(parse, TKSEREFUSION, $1, $3); }
    | braced operator braced {
        $$ = psl_node_make_sere_compound(TesselEnv_nodes(parse->env), $1, $2, $3);
      }
    | sere LB STAR count RB { $$ = mk(parse, TKSEREREPEATED, mk(parse, TKLBSPLAT, $1, Nil), $4); }
    | LB STAR count RB { $$ = mk(parse, TKSEREREPEATED, mk(parse, TKLBSPLAT, Nil, Nil), $3); }
    | sere LB PLUS RB { $$ = mk(parse, TKSEREREPEATED, mk(parse, TKLBPLUSRB, $1, Nil), Nil); }
    | LB PLUS RB { $$ = mk(parse, TKSEREREPEATED, mk(parse, TKLBPLUSRB, Nil, Nil), Nil); }
    | BANG sere %prec BANG { $$ = mk(parse, TKSERE, mk(parse, TKBANG, $2, Nil), Nil); }
    ;

operator: AMP { $$ = psl_op(parse, TKAMPERSAND); }
        | AMPAMP { $$ = psl_op(parse, TKAMPERSANDAMPERSAND); }
        | PIPE { $$ = psl_op(parse, TKPIPE); }
        ;

count: %empty { $$ = Nil; }
     | NUMBER { $$ = number(parse, $1); }
     | low COLON high { $$ = mk(parse, TKRANGE, $1, $3); }
     ;

low: NUMBER { $$ = number(parse, $1); }
   | MINUS NUMBER { $$ = number(parse, -$2); }
   ;

high: NUMBER { $$ = number(parse, $1); }
    | MINUS NUMBER { $$ = number(parse, -$2); }
    | INF { $$ = mk(parse, TKINF, Nil, Nil); }
    ;

%%
