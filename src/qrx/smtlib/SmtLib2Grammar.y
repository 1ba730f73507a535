%{
// The SMT-LIB 2 command grammar: one call reads one command and hands its
// phrases to the operations of the reader (SmtLib2AbstractParser). Every
// text, list and record it builds is taken from the reader's value pool.
#include "qrx/smtlib/SmtLib2Driver.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using qrx::SmtLib2AbstractParser;
using TermSymbol = SmtLib2AbstractParser::TermSymbol;
using StringPair = SmtLib2AbstractParser::StringPair;
using TermList = std::vector<const qrx::Term_*>;
using SortList = std::vector<const qrx::Type*>;
using NumList = std::vector<qrx::QNumber>;
using LetList = SmtLib2AbstractParser::LetList;
using TextList = std::vector<std::string>;
using AttrList = std::vector<StringPair>;
%}

%code requires {
#include "qrx/smtlib/SmtLib2Parser.h"
}

%code provides {
int qrx_smtlib2_parser_lex(QRX_SMTLIB2_PARSER_STYPE* value, void* scanner);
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

#define POOL parser->values()

namespace {

void qrx_smtlib2_parser_error(void*, SmtLib2AbstractParser* parser, const char* message) {
  parser->handle_error(message);
}

// A quoted symbol without its bars; any other text unchanged. The empty
// quoted symbol keeps them: the term manager has no symbol of an empty
// name, and "||" is no name of a standard script (a quoted symbol has no
// bar inside), so it stands for the empty one.
std::string unquoted(const std::string& s) {
  if (!s.empty() && s[0] == '|' && s.size() > 2) return s.substr(1, s.size() - 2);
  return s;
}

// The items of a parenthesised verbatim text, "(a (b c) |d e|)" -> "a",
// "(b c)", "|d e|": split at the spaces of its top level, outside quoted
// symbols (the reader rebuilt the text with single spaces). Any other text
// is one item of its own.
std::vector<std::string> verbatim_items(const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return {text};
  std::vector<std::string> items;
  std::string item;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '|') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    if (!quoted && depth == 0 && c == ' ') {
      if (!item.empty()) items.push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

bool is_parenthesised(const std::string& text) {
  return !text.empty() && text.front() == '(';
}

// The value named by a constructor of a datatype declaration: "(red)", or
// also "red" in the old form; a constructor with fields is refused, as the
// solver's datatypes are enumerations.
std::string constructor_value(qrx::SmtLib2AbstractParser* parser, const std::string& text,
                              bool bare_allowed) {
  if (!is_parenthesised(text)) {
    if (!bare_allowed) parser->handle_error("bad constructor format in declare-datatypes");
    return unquoted(text);
  }
  const std::vector<std::string> items = verbatim_items(text);
  if (items.empty() || is_parenthesised(items.front()))
    parser->handle_error("bad constructor format in declare-datatypes");
  if (items.size() > 1)
    parser->handle_error("unsupported datatypes declaration: constructor `" +
                         unquoted(items.front()) +
                         "' has fields (only enumerations, whose constructors have none, are "
                         "supported)");
  return unquoted(items.front());
}

// A datatype declaration of enumerations, in the current form (sorts
// "(name 0)", one constructor list each) or in the old one (no sorts, each
// datatype "(name constructor...)"). Every sort is read before the first
// is declared.
void declare_datatypes(qrx::SmtLib2AbstractParser* parser, const std::vector<std::string>& sorts,
                       const std::vector<std::string>& bodies) {
  const bool old_form = sorts.empty();
  if (!old_form && sorts.size() != bodies.size())
    parser->handle_error("declare-datatypes: " + std::to_string(sorts.size()) +
                         " sorts but " + std::to_string(bodies.size()) + " constructor lists");
  std::vector<std::pair<std::string, std::vector<std::string>>> types;
  for (std::size_t k = 0; k < bodies.size(); ++k) {
    std::vector<std::string> constructors = verbatim_items(bodies[k]);
    std::string name;
    if (old_form) {
      if (!is_parenthesised(bodies[k]) || constructors.empty() ||
          is_parenthesised(constructors.front()))
        parser->handle_error("bad datatype format in declare-datatypes");
      name = unquoted(constructors.front());
      constructors.erase(constructors.begin());
    } else {
      // The old form's sort parameters, "(T)", are plain symbols.
      if (!is_parenthesised(sorts[k]) || (!constructors.empty() && constructors.front() == "par"))
        parser->handle_error(
            "unsupported datatypes declaration: datatypes with sort parameters are not supported");
      const std::vector<std::string> sort = verbatim_items(sorts[k]);
      if (sort.size() != 2 || is_parenthesised(sort[0]))
        parser->handle_error("bad sort format in declare-datatypes");
      if (sort[1] != "0") parser->handle_error("unsupported datatypes declaration");
      if (!is_parenthesised(bodies[k]))
        parser->handle_error("bad constructor format in declare-datatypes");
      name = unquoted(sort[0]);
    }
    if (constructors.empty())
      parser->handle_error("declare-datatypes: datatype `" + name + "' has no constructor");
    std::vector<std::string> values;
    for (const std::string& c : constructors)
      values.push_back(constructor_value(parser, c, old_form));
    types.emplace_back(std::move(name), std::move(values));
  }
  for (const auto& [name, values] : types)
    parser->declare_enum_sort(name, values);
}

std::string number_text(const qrx::QNumber& n) {
  std::ostringstream out;
  out << n;
  return out.str();
}

} // namespace
}

%define api.pure full
%define api.prefix {qrx_smtlib2_parser_}
%define parse.error custom
%lex-param {void* scanner}
%parse-param {void* scanner} {qrx::SmtLib2AbstractParser* parser}

%union {
  std::string* text;
  const qrx::Term_* term;
  const qrx::Type* sort;
  qrx::SmtLib2AbstractParser::TermSymbol* symbol;
  std::vector<const qrx::Term_*>* terms;
  std::vector<const qrx::Type*>* sorts;
  std::vector<qrx::QNumber>* nums;
  qrx::SmtLib2AbstractParser::LetList* lets;
  std::vector<std::string>* texts;
  std::pair<std::string, std::string>* attr;
  std::vector<std::pair<std::string, std::string>>* attrs;
  qrx::opt::OptAttributes* opt;
}

%token <text> BINCONSTANT 258 HEXCONSTANT 259 RATCONSTANT 260 NUMERAL 261 STRING 262
%token <text> SYMBOL 263 KEYWORD 264
%token TK_AS 266 "as"
%token TK_UNDERSCORE 267 "_"
%token TK_LET 268 "let"
%token TK_BANG 269 "!"
%token TK_FORALL 270 "forall"
%token TK_EXISTS 271 "exists"
%token TK_SET_LOGIC 272 "set-logic"
%token TK_DECLARE_SORT 273 "declare-sort"
%token TK_DECLARE_ENUM_SORT 274 "declare-enum-sort"
%token TK_DECLARE_DATATYPES 275 "declare-datatypes"
%token TK_DEFINE_SORT 276 "define-sort"
%token TK_DECLARE_FUN 277 "declare-fun"
%token TK_DECLARE_CONST 278 "declare-const"
%token TK_DEFINE_FUN 279 "define-fun"
%token TK_DEFINE_CONST 280 "define-const"
%token TK_PUSH 281 "push"
%token TK_POP 282 "pop"
%token TK_ASSERT 283 "assert"
%token TK_CHECK_SAT 284 "check-sat"
%token TK_GET_ASSERTIONS 285 "get-assertions"
%token TK_GET_UNSAT_CORE 286 "get-unsat-core"
%token TK_GET_PROOF 287 "get-proof"
%token TK_SET_OPTION 288 "set-option"
%token TK_GET_INFO 289 "get-info"
%token TK_SET_INFO 290 "set-info"
%token TK_GET_ASSIGNMENT 291 "get-assignment"
%token TK_GET_MODEL 292 "get-model"
%token TK_GET_VALUE 293 "get-value"
%token TK_EXIT 294 "exit"
%token TK_CHECK_SAT_ASSUMPTIONS 295
%token TK_GET_UNSAT_ASSUMPTIONS 296 "get-unsat-assumptions"
%token TK_RESET_ASSERTIONS 297 "reset-assertions"
%token TK_GET_INTERPOLANT 298 "get-interpolant"
%token TK_CHECK_ALLSAT 299 "check-allsat"
%token TK_INTERNAL_PARSE_TERMS 300 ".internal-parse-terms"
%token TK_MINIMIZE 301 "minimize"
%token TK_MAXIMIZE 302 "maximize"
%token TK_MINMAX 303 "minmax"
%token TK_MAXMIN 304 "maxmin"
%token TK_ASSERT_SOFT 305 "assert-soft"
%token TK_GET_OBJECTIVES 306 "get-objectives"
%token TK_LOAD_OBJECTIVE_MODEL 307 "load-objective-model"
%token TK_ID 308 ":id"
%token TK_SIGNED 309 ":signed"
%token TK_WEIGHT 310 ":weight"
%token TK_DWEIGHT 311 ":dweight"

%type <term> a_term annotated_term plain_term term_num_constant quantifier_bound_var
%type <sort> a_sort a_sort_param
%type <symbol> term_symbol term_unqualified_symbol define_fun_arg
%type <terms> term_list define_fun_arg_list quantifier_bound_var_list
%type <sorts> sort_list sort_param_list
%type <nums> num_list
%type <lets> let_bindings
%type <texts> attribute_value_list verbatim_term_list
%type <text> info_argument attribute_value verbatim_term logic_name
%type <attr> term_attribute
%type <attrs> term_attribute_list
%type <opt> opt_attributes opt_new

%start single_command

%%

single_command : command { YYACCEPT; } ;

command : cmd_set_logic | cmd_declare_sort | cmd_declare_enum_sort | cmd_declare_datatypes
        | cmd_define_sort | cmd_declare_fun | cmd_define_fun | cmd_push | cmd_pop | cmd_assert
        | cmd_simple | cmd_set_option | cmd_get_info | cmd_set_info | cmd_get_value
        | cmd_get_interpolant | cmd_check_allsat | cmd_check_sat_assumptions
        | cmd_internal_parse_terms | cmd_objective | cmd_load_objective_model | cmd_generic
        | cmd_error
        ;

cmd_error : %empty { YYABORT; } ;

logic_name : SYMBOL { $$ = $1; } ;

cmd_set_logic : '(' TK_SET_LOGIC logic_name ')' { parser->set_logic(*$3); } ;

cmd_declare_sort : '(' TK_DECLARE_SORT SYMBOL NUMERAL ')'
    { parser->declare_sort(unquoted(*$3), std::atoi($4->c_str())); } ;

cmd_declare_enum_sort : '(' TK_DECLARE_ENUM_SORT SYMBOL '(' verbatim_term_list ')' ')'
    {
      TextList names;
      for (const auto& w : *$5) names.push_back(unquoted(w));
      parser->declare_enum_sort(unquoted(*$3), names);
    } ;

cmd_declare_datatypes :
    '(' TK_DECLARE_DATATYPES '(' verbatim_term_list ')' '(' verbatim_term_list ')' ')'
    { declare_datatypes(parser, *$4, *$7); }
  | '(' TK_DECLARE_DATATYPES '(' ')' '(' verbatim_term_list ')' ')'
    { declare_datatypes(parser, {}, *$6); }
  ;

cmd_define_sort : '(' TK_DEFINE_SORT SYMBOL '(' ')' a_sort ')'
    { parser->define_sort(unquoted(*$3), SortList(), $6); }
  | '(' TK_DEFINE_SORT SYMBOL '(' sort_param_list ')' a_sort ')'
    { parser->define_sort(unquoted(*$3), *$5, $7); }
  ;

sort_param_list : a_sort_param { $$ = POOL.make<SortList>(1, $1); }
  | sort_param_list a_sort_param { $$ = $1; $$->push_back($2); }
  ;

a_sort_param : SYMBOL { $$ = parser->make_sort_parameter(unquoted(*$1)); } ;

cmd_declare_fun : '(' TK_DECLARE_FUN SYMBOL '(' ')' a_sort ')'
    { parser->declare_function(unquoted(*$3), $6); }
  | '(' TK_DECLARE_CONST SYMBOL a_sort ')'
    { parser->declare_function(unquoted(*$3), $4); }
  | '(' TK_DECLARE_FUN SYMBOL '(' sort_list ')' a_sort ')'
    {
      $5->push_back($7);
      parser->declare_function(unquoted(*$3), parser->make_function_sort(*$5));
    }
  ;

cmd_define_fun : '(' TK_DEFINE_FUN SYMBOL '(' ')' a_sort a_term ')'
    { parser->define_function(unquoted(*$3), $6, $7); }
  | '(' TK_DEFINE_CONST SYMBOL a_sort a_term ')'
    { parser->define_function(unquoted(*$3), $4, $5); }
  | '(' TK_DEFINE_FUN SYMBOL '(' define_fun_arg_list ')' a_sort a_term ')'
    {
      parser->pop_let_namespace(true);
      parser->define_function(unquoted(*$3), *$5, $7, $8);
    }
  ;

define_fun_arg_list : define_fun_arg
    {
      parser->push_let_namespace(true);
      $$ = POOL.make<TermList>();
      const qrx::Term_* p = parser->make_fresh_variable($1->sort);
      parser->define_let_binding($1->name, p, true);
      $$->push_back(p);
    }
  | define_fun_arg_list define_fun_arg
    {
      $$ = $1;
      const qrx::Term_* p = parser->make_fresh_variable($2->sort);
      parser->define_let_binding($2->name, p, true);
      $$->push_back(p);
    }
  ;

define_fun_arg : '(' SYMBOL a_sort ')'
    { $$ = POOL.make<TermSymbol>(); $$->name = unquoted(*$2); $$->sort = $3; } ;

cmd_push : '(' TK_PUSH NUMERAL ')' { parser->push(std::atoi($3->c_str())); } ;
cmd_pop : '(' TK_POP NUMERAL ')' { parser->pop(std::atoi($3->c_str())); } ;

cmd_assert : '(' TK_ASSERT a_term ')' { parser->assert_formula($3); } ;

cmd_simple : '(' TK_CHECK_SAT ')' { parser->check_sat(); }
  | '(' TK_GET_ASSERTIONS ')' { parser->get_assertions(); }
  | '(' TK_GET_UNSAT_CORE ')' { parser->get_unsat_core(); }
  | '(' TK_GET_PROOF ')' { parser->get_proof(); }
  | '(' TK_GET_ASSIGNMENT ')' { parser->get_assignment(); }
  | '(' TK_GET_MODEL ')' { parser->get_model(); }
  | '(' TK_GET_UNSAT_ASSUMPTIONS ')' { parser->get_unsat_assumptions(); }
  | '(' TK_RESET_ASSERTIONS ')' { parser->reset_assertions(); }
  | '(' TK_EXIT ')' { parser->exit(); }
  | '(' TK_GET_OBJECTIVES ')' { parser->get_objectives(); }
  ;

cmd_set_option : '(' TK_SET_OPTION KEYWORD NUMERAL ')'
    { parser->set_option(*$3, std::atoi($4->c_str())); }
  | '(' TK_SET_OPTION KEYWORD RATCONSTANT ')'
    { parser->set_option(*$3, std::atof($4->c_str())); }
  | '(' TK_SET_OPTION KEYWORD SYMBOL ')'
    {
      if (*$4 == "true") parser->set_option(*$3, 1);
      else if (*$4 == "false") parser->set_option(*$3, 0);
      else if (*$4 == "none") parser->set_option(*$3, 0.0);
      else parser->set_option(*$3, *$4);
    }
  | '(' TK_SET_OPTION KEYWORD STRING ')'
    { parser->set_option(*$3, *$4); }
  ;

cmd_get_info : '(' TK_GET_INFO KEYWORD ')' { parser->get_info(*$3); } ;

cmd_set_info : '(' TK_SET_INFO KEYWORD info_argument ')' { parser->set_info(*$3, *$4); } ;

cmd_get_value : '(' TK_GET_VALUE '(' verbatim_term_list ')' ')' { parser->get_value(*$4); } ;

cmd_get_interpolant : '(' TK_GET_INTERPOLANT '(' ')' ')' { parser->get_interpolant(TextList()); }
  | '(' TK_GET_INTERPOLANT '(' verbatim_term_list ')' ')' { parser->get_interpolant(*$4); }
  ;

cmd_check_allsat : '(' TK_CHECK_ALLSAT '(' ')' ')' { parser->check_allsat(TermList()); }
  | '(' TK_CHECK_ALLSAT '(' term_list ')' ')' { parser->check_allsat(*$4); }
  ;

cmd_check_sat_assumptions : '(' TK_CHECK_SAT_ASSUMPTIONS '(' term_list ')' ')'
    { parser->check_sat_assumptions(*$4); } ;

cmd_internal_parse_terms : '(' TK_INTERNAL_PARSE_TERMS '(' term_list ')' ')'
    { parser->internal_set_parsed_terms(*$4); } ;

cmd_objective : '(' TK_MINIMIZE a_term ')' { parser->push_minimize($3, qrx::opt::OptAttributes()); }
  | '(' TK_MINIMIZE a_term opt_attributes ')' { parser->push_minimize($3, *$4); }
  | '(' TK_MAXIMIZE a_term ')' { parser->push_maximize($3, qrx::opt::OptAttributes()); }
  | '(' TK_MAXIMIZE a_term opt_attributes ')' { parser->push_maximize($3, *$4); }
  | '(' TK_MINMAX term_list ')' { parser->push_minmax(*$3, qrx::opt::OptAttributes()); }
  | '(' TK_MINMAX term_list opt_attributes ')' { parser->push_minmax(*$3, *$4); }
  | '(' TK_MAXMIN term_list ')' { parser->push_maxmin(*$3, qrx::opt::OptAttributes()); }
  | '(' TK_MAXMIN term_list opt_attributes ')' { parser->push_maxmin(*$3, *$4); }
  | '(' TK_ASSERT_SOFT a_term ')' { parser->assert_soft_formula($3, qrx::opt::OptAttributes()); }
  | '(' TK_ASSERT_SOFT a_term opt_attributes ')' { parser->assert_soft_formula($3, *$4); }
  ;

opt_attributes : opt_new TK_ID SYMBOL { $$ = $1; $$->set_id(*$3); }
  | opt_new TK_SIGNED { $$ = $1; $$->set_signed(true); }
  | opt_new TK_WEIGHT plain_term { $$ = $1; $$->set_weight($3); }
  | opt_new TK_DWEIGHT plain_term { $$ = $1; $$->set_weight($3); }
  | opt_attributes TK_ID SYMBOL { $$ = $1; $$->set_id(*$3); }
  | opt_attributes TK_SIGNED { $$ = $1; $$->set_signed(true); }
  | opt_attributes TK_WEIGHT plain_term { $$ = $1; $$->set_weight($3); }
  | opt_attributes TK_DWEIGHT plain_term { $$ = $1; $$->set_weight($3); }
  ;

opt_new : %empty { $$ = POOL.make<qrx::opt::OptAttributes>(); } ;

cmd_load_objective_model : '(' TK_LOAD_OBJECTIVE_MODEL info_argument ')'
    { parser->load_objective_model(*$3); } ;

cmd_generic : '(' SYMBOL ')' { parser->generic_command(*$2); }
  | '(' SYMBOL verbatim_term_list ')' { parser->generic_command(*$2, *$3); }
  ;

info_argument : NUMERAL { $$ = $1; } | RATCONSTANT { $$ = $1; } | SYMBOL { $$ = $1; }
  | STRING { $$ = $1; } | BINCONSTANT { $$ = $1; } | HEXCONSTANT { $$ = $1; }
  ;

attribute_value : info_argument { $$ = $1; }
  | TK_LET { $$ = POOL.make<std::string>("let"); }
  | '(' ')' { $$ = POOL.make<std::string>("()"); }
  | '(' TK_UNDERSCORE SYMBOL num_list ')'
    {
      std::string s = "(_ " + *$3;
      for (const auto& n : *$4) s += " " + number_text(n);
      $$ = POOL.make<std::string>(s + ")");
    }
  | '(' attribute_value_list ')'
    {
      std::string s = "(";
      for (std::size_t i = 0; i < $2->size(); ++i) {
        if (i > 0) s += ' ';
        s += (*$2)[i];
      }
      $$ = POOL.make<std::string>(s + ")");
    }
  ;

attribute_value_list : attribute_value { $$ = POOL.make<TextList>(1, *$1); }
  | attribute_value_list attribute_value { $$ = $1; $$->push_back(*$2); }
  ;

verbatim_term : attribute_value { $$ = $1; } | KEYWORD { $$ = $1; } ;

verbatim_term_list : verbatim_term { $$ = POOL.make<TextList>(1, *$1); }
  | verbatim_term_list verbatim_term { $$ = $1; $$->push_back(*$2); }
  ;

term_list : a_term { $$ = POOL.make<TermList>(1, $1); }
  | term_list a_term { $$ = $1; $$->push_back($2); }
  ;

a_term : annotated_term { $$ = $1; } | plain_term { $$ = $1; } ;

annotated_term : '(' TK_BANG a_term term_attribute_list ')'
    { parser->annotate_term($3, *$4); $$ = $3; } ;

term_attribute_list : term_attribute { $$ = POOL.make<AttrList>(1, *$1); }
  | term_attribute_list term_attribute { $$ = $1; $$->push_back(*$2); }
  ;

term_attribute : KEYWORD { $$ = POOL.make<StringPair>(*$1, std::string()); }
  | KEYWORD attribute_value { $$ = POOL.make<StringPair>(*$1, *$2); }
  ;

plain_term : term_num_constant { $$ = $1; }
  | term_symbol
    {
      if ($1->indices == nullptr) $$ = parser->make_term($1->name, $1->sort);
      else $$ = parser->make_term($1->name, $1->sort, *$1->indices);
    }
  | '(' term_symbol term_list ')'
    {
      if ($2->indices == nullptr) $$ = parser->make_term($2->name, $2->sort, *$3);
      else $$ = parser->make_term($2->name, $2->sort, *$2->indices, *$3);
    }
  | '(' TK_LET '(' let_bindings ')'
    {
      // Every bound term was read in the scope outside the let: the names
      // are bound together, for the body only.
      parser->push_let_namespace(false);
      for (const auto& [name, t] : *$4) parser->define_let_binding(name, t, false);
    }
    a_term ')'
    { $$ = $7; parser->pop_let_namespace(false); }
  | '(' TK_FORALL '(' quantifier_bound_var_list ')' a_term ')'
    { $$ = parser->make_forall_term(*$4, $6); }
  | '(' TK_EXISTS '(' quantifier_bound_var_list ')' a_term ')'
    { $$ = parser->make_exists_term(*$4, $6); }
  ;

let_bindings : '(' SYMBOL a_term ')' { $$ = POOL.make<LetList>(); $$->emplace_back(unquoted(*$2), $3); }
  | let_bindings '(' SYMBOL a_term ')' { $$ = $1; $$->emplace_back(unquoted(*$3), $4); }
  ;

quantifier_bound_var_list : quantifier_bound_var { $$ = POOL.make<TermList>(1, $1); }
  | quantifier_bound_var_list quantifier_bound_var { $$ = $1; $$->push_back($2); }
  ;

quantifier_bound_var : '(' SYMBOL a_sort ')'
    {
      const qrx::Term_* q = parser->make_named_variable(unquoted(*$2), $3);
      parser->push_bound_variable(unquoted(*$2), q);
      $$ = q;
    } ;

term_num_constant : NUMERAL { $$ = parser->make_number_term(*$1); }
  | RATCONSTANT { $$ = parser->make_number_term(*$1); }
  | BINCONSTANT { $$ = parser->make_number_term($1->substr(2), $1->size() - 2, 2); }
  | HEXCONSTANT { $$ = parser->make_number_term($1->substr(2), 4 * ($1->size() - 2), 16); }
  ;

term_unqualified_symbol : SYMBOL
    { $$ = POOL.make<TermSymbol>(); $$->name = unquoted(*$1); }
  | '(' TK_UNDERSCORE SYMBOL num_list ')'
    { $$ = POOL.make<TermSymbol>(); $$->name = unquoted(*$3); $$->indices = $4; }
  ;

term_symbol : term_unqualified_symbol { $$ = $1; }
  | '(' TK_AS term_unqualified_symbol a_sort ')' { $$ = $3; $$->sort = $4; }
  ;

num_list : NUMERAL { $$ = POOL.make<NumList>(1, qrx::QNumber::from_str(*$1)); }
  | num_list NUMERAL { $$ = $1; $$->push_back(qrx::QNumber::from_str(*$2)); }
  ;

a_sort : SYMBOL { $$ = parser->make_sort(unquoted(*$1)); }
  | '(' TK_UNDERSCORE SYMBOL num_list ')' { $$ = parser->make_sort(unquoted(*$3), *$4); }
  | '(' SYMBOL sort_list ')' { $$ = parser->make_parametric_sort(unquoted(*$2), *$3); }
  ;

sort_list : a_sort { $$ = POOL.make<SortList>(1, $1); }
  | sort_list a_sort { $$ = $1; $$->push_back($2); }
  ;

%%

// Messages: "syntax error, unexpected X" and, when at most four tokens have
// an action here, ", expecting A or B ...". Names as the token table prints
// them: without the double quotes of a reserved word.
static std::string token_name(yysymbol_kind_t kind) {
  if (kind == YYSYMBOL_YYEOF) return "$end";
  if (kind == YYSYMBOL_YYUNDEF) return "$undefined";
  std::string name = yysymbol_name(kind);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  return name;
}

static int yyreport_syntax_error(const yypcontext_t* ctx, void*, SmtLib2AbstractParser* parser) {
  std::string message;
  try {
    message = "syntax error, unexpected " + token_name(yypcontext_token(ctx));
    enum { kMaxExpected = 4 };
    yysymbol_kind_t expected[kMaxExpected + 1];
    int n = yypcontext_expected_tokens(ctx, expected, kMaxExpected + 1);
    if (n > 0 && n <= kMaxExpected) {
      for (int i = 0; i < n; ++i)
        message += (i == 0 ? ", expecting " : " or ") + token_name(expected[i]);
    }
  } catch (const std::bad_alloc&) {
    message = "syntax error";
  }
  parser->handle_error(message);
  return 0;
}

namespace qrx {

int smtlib2_parse_command(void* scanner, SmtLib2AbstractParser* parser) {
  return qrx_smtlib2_parser_parse(scanner, parser);
}

} // namespace qrx
