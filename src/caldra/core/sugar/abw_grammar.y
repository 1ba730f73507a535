%{
// The grammar of the ABW format: initial conjunctions, edges, the accepting
// states. Each list is gathered in file order into the parse record.
#include "caldra/core/sugar/abwParse.h"
%}

%code requires {
#include "caldra/core/sugar/abwParse.h"
}

%code provides {
int abw_lex(ABW_STYPE* value, void* scanner);
int abw_parse(abw::Parse* parse);
int abw_get_lineno(void* scanner);
}

%code {
// The parser stack starts with 200 entries and doubles up to 10000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0

namespace {

void abw_error(abw::Parse* parse, const char* message) {
  throw abw::Error(abw_get_lineno(parse->scanner), message, false);
}

} // namespace

#define scanner (parse->scanner)
}

%define api.pure full
%define api.prefix {abw_}
%define api.token.prefix {ABW_}
%lex-param {scanner}
%parse-param {abw::Parse* parse}

%union {
  const std::string* text;
}

%token ARROW COMMA AMP LABEL ACCEPT
%token <text> STRING NAME

%%

automaton: initials edges accepting ;

initials: initial | initials initial ;

initial: ARROW conjunction { parse->initials.push_back(std::move(parse->current)); parse->current.clear(); } ;

conjunction: NAME { parse->current.push_back($1); }
           | conjunction AMP NAME { parse->current.push_back($3); } ;

edges: edge | edges edge ;

edge: NAME ARROW states LABEL STRING {
        parse->edges.push_back(abw::Edge{$1, std::move(parse->current), $5});
        parse->current.clear();
      } ;

states: NAME { parse->current.push_back($1); }
      | states COMMA NAME { parse->current.push_back($3); } ;

accepting: ACCEPT states { parse->accepting = std::move(parse->current); parse->current.clear(); } ;

%%
