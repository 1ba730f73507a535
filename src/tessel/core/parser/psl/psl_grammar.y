%{
// Grammar of PSL properties. Every semantic action builds its value with an
// expression maker (pslExpr.h), which checks the operands' syntactic classes
// and makes the shared PSL node; the accepted property is left in
// psl_parsed_tree. A property embedded in a model file ends at its ";": the
// parse returns at once, without reading a look-ahead token, and hands the
// shared input back to the model scanner (Parser_switch_to_smv). Lines are
// counted from the start of each property; an error is reported at
// tessel_yylineno + psl_yylineno - 1, the line of the model file.
//
// Readings chosen where the precedence list leaves a choice: the body of a
// "forall"/"forany" replicator extends as far as possible ("forall i in
// {0,1} : a -> b" replicates the implication).
//
// Besides the forms of the core dialect the reader takes those that the
// automata commands and the random formula generator write:
// - counts with "..": "lo..hi" is "lo:hi", "lo.." has no upper bound (inf)
//   and "..hi" starts at the lowest count (1 for "[->", else 0);
// - "[f V g]", the release, read as !([!f U !g]);
// - "X[n] f", "X![n] f", "next[n] f", "next![n] f" with an operand that is
//   not parenthesised, binding like the unbounded prefix operator; a
//   parenthesised operand right after the bound closes the property as
//   before ("next[2](a) & b" is (next[2](a)) & b);
// - "{r} |-> f" and "{r} |=> f" with a consequence that is not a braced
//   SERE, read as "{r}(f)" (the strong form, as the premise's matches are
//   finite); such a suffix implication binds tighter than "->" and looser
//   than "until": "{r} |-> a until b" is {r} |-> (a until b);
// - the SERE operators ":", "&&", "&" and "|" with unbraced operands
//   ("{a[+] && b[*2]}", "{b : c}"); between two Boolean expressions "&&",
//   "&" and "|" stay Boolean operators (they match the same words), and
//   repetitions bind tighter than ";" and ":", which bind tighter than the
//   compound operators.
#include "tessel/core/parser/psl/psl_parser.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/pslExpr.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/parser/psl/psl_tokens.h"
#include "tessel/core/utils/StreamMgr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

TesselEnv_ptr __psl_parser_env__ = nullptr;
node_ptr psl_parsed_tree = Nil;
node_ptr psl_property_name = Nil;

#define ENV __psl_parser_env__

namespace {

// The parser reads tokens through this filter: the end of the input (258) is
// an ordinary token of the grammar, so once it has been handed to the parser
// any further request answers the parser's own end marker. The error
// recovery therefore never waits past the end of the input: having
// discarded 258 it meets the end marker and gives up.
bool end_seen = false;

// The parser's stacks, once grown past their first 200 entries, live on the
// heap; an error that unwinds through the parser leaves them behind, and the
// next parse releases them.
std::vector<void*>& grown_stacks() {
  static auto* stacks = new std::vector<void*>(); // never destroyed: stays reachable
  return *stacks;
}
void* stack_alloc(std::size_t size) {
  void* p = std::malloc(size);
  if (p != nullptr) grown_stacks().push_back(p);
  return p;
}
void stack_free(void* p) {
  std::vector<void*>& stacks = grown_stacks();
  const auto it = std::find(stacks.begin(), stacks.end(), p);
  if (it != stacks.end()) stacks.erase(it);
  std::free(p);
}
void release_grown_stacks() {
  for (void* p : grown_stacks())
    std::free(p);
  grown_stacks().clear();
}

// Gives the input back to the model scanner. A property read from the model
// file moves the model's line counter over the lines it spanned, so that
// what follows is reported at its own line.
void hand_back() {
  if (psl_yy_reads_file(tessel_yyin)) tessel_yylineno += psl_yylineno - 1;
  Parser_switch_to_smv();
}

PslExpr binary(PslExpr l, int op, PslExpr r, int in_type, int out_type) {
  PslExpr res;
  psl_expr_make_binary_op(ENV, &res, l, op, r, in_type, out_type);
  return res;
}
PslExpr mixed(PslExpr l, int op, PslExpr r, int l_type, int r_type, int out_type) {
  PslExpr res;
  psl_expr_make_binary_mixed_op(ENV, &res, l, op, r, l_type, r_type, out_type);
  return res;
}
PslExpr unary(PslExpr e, int op, int in_type, int out_type) {
  PslExpr res;
  psl_expr_make_unary_op(ENV, &res, e, op, in_type, out_type);
  return res;
}
PslExpr next_op(int op, PslExpr prop, PslExpr when, PslExpr cond) {
  PslExpr res;
  psl_expr_make_extended_next_op(ENV, op, prop, when, cond, &res);
  return res;
}
// [f V g]: the dual of the until, !([!f U !g]).
PslExpr release(PslExpr f, PslExpr g) {
  auto negated = [](PslExpr e) { return unary(e, TKBANG, SC_FL_PROPERTY, SC_FL_PROPERTY); };
  return negated(binary(negated(f), TKU, negated(g), SC_FL_PROPERTY, SC_FL_PROPERTY));
}

// A SERE operand of ":" or a compound operator: a braced SERE's own node
// (the braces add no node, as when the operator's operands are braced).
PslExpr sere_operand(PslExpr e) {
  if (psl_node_get_op(e.node) == psl_conv_op(ENV, TOK2PSL, TKSERE) &&
      psl_node_is_sere(psl_node_get_left(e.node)))
    e.node = psl_node_get_left(e.node);
  return e;
}

// A count or range bound past 32 bits, refused by its value (the
// grammar's action then aborts the parse).
void refuse_big_count(char* digits, bool negative) {
  psl_yyerror("%s%s is out of range: a count, a bound or a range end is at most 2147483647 "
              "in magnitude",
              negative ? "-" : "", digits);
  psl_token_text_free(digits);
}

// The count "..hi" of a repetition: from the lowest count to hi.
PslExpr upto(int lowest, PslExpr hi) {
  return psl_expr_make_range(ENV, psl_expr_make_number(ENV, lowest), hi);
}

PslExpr atom_of(char* text) {
  const PslExpr e = psl_expr_make_atom(ENV, text);
  psl_token_text_free(text);
  return e;
}

} // namespace

#undef yylex
#define yylex next_token
#define YYMALLOC stack_alloc
#define YYFREE stack_free
// The stacks start with room for 200 states and double up to 2^31 - 1, so a
// chain of prefix operators or a right-nested SERE as long as the input
// allows is read (a few dozen bytes of stack per level).
#define YYINITDEPTH 200
#define YYMAXDEPTH 2147483647
%}

%code {
namespace {

// Where a bounded next ("X", "X!", "next", "next!" followed by a bracketed
// bound) is followed by "(", the parenthesis opens the operator's operand
// and the filter hands it over as a token of its own, so that the
// parenthesised form keeps its reading while an unparenthesised operand is
// an expression of the next's precedence.
enum class BoundState { none, after_next, in_bound, after_bound };
BoundState bound_state = BoundState::none;
int bound_depth = 0;

bool opens_bracket(int tok) {
  return tok == PSL_TOKEN_TKLB || tok == PSL_TOKEN_TKLBSPLAT || tok == PSL_TOKEN_TKLBEQ ||
         tok == PSL_TOKEN_TKLBMINUSGT;
}

int mark_bounded_operand(int tok) {
  switch (bound_state) {
  case BoundState::in_bound:
    if (opens_bracket(tok)) ++bound_depth;
    if (tok == PSL_TOKEN_TKRB && --bound_depth == 0) bound_state = BoundState::after_bound;
    return tok;
  case BoundState::after_next:
    bound_state = tok == PSL_TOKEN_TKLB ? BoundState::in_bound : BoundState::none;
    bound_depth = 1;
    if (bound_state == BoundState::in_bound) return tok;
    break;
  case BoundState::after_bound:
    bound_state = BoundState::none;
    if (tok == PSL_TOKEN_TKLP) return PSL_TOKEN_TKLPOPERAND;
    break;
  case BoundState::none:
    break;
  }
  if (tok == PSL_TOKEN_TKX || tok == PSL_TOKEN_TKXBANG || tok == PSL_TOKEN_TKNEXT ||
      tok == PSL_TOKEN_TKNEXTBANG)
    bound_state = BoundState::after_next;
  return tok;
}

int next_token() {
  if (end_seen) return 0;
  const int tok = psl_yylex();
  if (tok == TKEOF) end_seen = true;
  return mark_bounded_operand(tok);
}

} // namespace
}

%define api.prefix {psl_yy}
%define api.token.prefix {PSL_TOKEN_}

%code requires {
#include "tessel/core/parser/psl/pslExpr.h"
}

%union {
  int ival;
  char* wval;
  PslExpr psl;
}

%token TKEOF 258
%token <ival> TKNUMBER 262
%token <wval> TKREALNUMBER 263
%token <wval> TKWORDNUMBER 264
%token TKTRUE 266 TKFALSE 267
%token TKINCONTEXT 270 TKDEFINE 271 TKNAME 272
%token <wval> TKATOM 283
%token TKDOTTOKEN 340
%token TKPROPERTY 345 TKSEQUENCE 346
%token <ival> TKFORALL 351 TKFORANY 352
%token TKBOOLEAN 357 TKCASE 358 TKESAC 362
%token <ival> TKPIPEMINUSGT 370 TKPIPEEQGT 371
%token TKLP 374 TKRP 375 TKLC 376 TKRC 377 TKLB 378 TKRB 379 TKCOMMA 380
%token <ival> TKALWAYS 385 TKNEVER 386 TKEVENTUALLYBANG 387
%token <ival> TKWITHINBANG 388 TKWITHIN 389 TKWITHINBANG_ 390 TKWITHIN_ 391
%token <ival> TKWHILENOTBANG 392 TKWHILENOT 393 TKWHILENOTBANG_ 394 TKWHILENOT_ 395
%token <ival> TKNEXT_EVENT_ABANG 396 TKNEXT_EVENT_A 397 TKNEXT_EVENT_EBANG 398
%token <ival> TKNEXT_EVENT_E 399 TKNEXT_EVENTBANG 400 TKNEXT_EVENT 401
%token <ival> TKNEXT_ABANG 402 TKNEXT_EBANG 403 TKNEXT_A 404 TKNEXT_E 405
%token <ival> TKNEXTBANG 406 TKNEXT 407
%token <ival> TKBEFOREBANG 409 TKBEFORE 410 TKBEFOREBANG_ 411 TKBEFORE_ 412
%token <ival> TKUNTILBANG 413 TKUNTIL 414 TKUNTILBANG_ 415 TKUNTIL_ 416
%token TKABORT 417
%token <ival> TKG 421 TKXBANG 422 TKX 423 TKF 424 TKU 425 TKW 426
%token <ival> TKEG 427 TKEX 428 TKEF 429 TKAG 430 TKAX 431 TKAF 432 TKA 433 TKE 434
%token <ival> TKIN 435 TKUNION 436
%token TKQUESTIONMARK 437 TKCOLON 438 TKSEMI 439
%token <ival> TKPIPEPIPE 440 TKAMPERSANDAMPERSAND 441 TKMINUSGT 442 TKLTMINUSGT 443
%token <ival> TKPIPE 444 TKTILDEPIPE 445
%token TKOR 446 TKPOSEDGE 447 TKNEGEDGE 448
%token <ival> TKCARET 449 TKXOR 450 TKXNOR 451 TKCARETTILDE 452 TKTILDECARET 453
%token <ival> TKAMPERSAND 454 TKTILDEAMPERSAND 455
%token <ival> TKEQEQ 456 TKBANGEQ 457 TKEQEQEQ 458 TKBANGEQEQ 459 TKEQ 460
%token <ival> TKGT 461 TKGE 462 TKLT 463 TKLE 464 TKLTLT 465 TKGTGT 466 TKSELECT 467
%token <ival> TKGTGTGT 468 TKLTLTLT 469
%token <ival> TKPLUS 470 TKMINUS 471 TKSTAR 472 TKSLASH 473 TKMOD 474 TKSTARSTAR 475
%token <ival> TKBANG 476 TKTILDE 477
%token <ival> TKLBSPLAT 478 TKLBEQ 479 TKLBMINUSGT 480 TKLBPLUSRB 481 TKCOLONCOLON 482
%token <ival> TKBOOL 483 TKWRESIZE 484 TKWSIZEOF 485 TKTOINT 486 TKUWCONST 487
%token <ival> TKSWCONST 490 TKWORD1 491 TKSIGNED 492 TKUNSIGNED 493 TKEXTEND 494
%token <wval> TKBIGNUMBER 495
%token TKGRSEQUENCE 496 TKPSLSPEC 497
%token TKLPOPERAND 498 TKDOTDOT 499

%destructor { psl_token_text_free($$); } <wval>

/* From the loosest binding to the tightest. */
%precedence REPLICATOR
%precedence TKG TKALWAYS TKNEVER
%left TKMINUSGT TKLTMINUSGT
%precedence SUFFIX_IMPLICATION
%precedence TKNEXT TKNEXTBANG TKEVENTUALLYBANG
%left TKBEFOREBANG TKBEFORE TKBEFOREBANG_ TKBEFORE_
%left TKUNTILBANG TKUNTIL TKUNTILBANG_ TKUNTIL_
%left TKABORT
%precedence TKX TKXBANG TKF TKAX TKAG TKAF TKEX TKEG TKEF
%left TKUNION TKIN
%precedence SERE_OF_EXPRESSION
%right TKQUESTIONMARK
%left TKPIPEPIPE
%left TKAMPERSANDAMPERSAND
%left TKPIPE
%left TKCARET TKXOR TKXNOR
%left TKAMPERSAND
%left TKEQ TKEQEQ TKBANGEQ
%left TKLT TKLE TKGT TKGE
%left TKLTLT TKGTGT
%left TKPLUS TKMINUS
%left TKSTAR TKSLASH TKMOD TKCOLONCOLON
%right TKSEMI TKCOLON
%precedence TKLBSPLAT TKLBPLUSRB

%type <psl> property_declaration property_body property index_range_opt value_set
%type <psl> value_set_items value_set_item logic_property fl_property obe_property
%type <psl> within_start braced_sere sere count_opt count upto_count range range_bound
%type <psl> expression unary_expression binary_expression conditional_expression
%type <psl> case_expression case_branches primary boolean_constant number word_constant
%type <psl> word_function identifier concatenation expression_list multiple_concatenation
%type <ival> next_range_op next_event_op next_event_range_op
%type <ival> within_op whilenot_op until_op before_op suffix_op sere_compound_op

%start psl_file
%initial-action {
  end_seen = false;
  psl_invalid_character = false;
  psl_yylineno = 1; // lines are counted from the start of each property
  psl_token_texts_release(); // left by a parse that an error unwound
  release_grown_stacks();
  bound_state = BoundState::none;
}

%expect 0

%%

psl_file
  : TKPSLSPEC property_declaration TKSEMI TKEOF
      { if (psl_invalid_character) YYABORT; psl_parsed_tree = $2.node; YYACCEPT; }
  | TKGRSEQUENCE braced_sere TKSEMI TKEOF
      { if (psl_invalid_character) YYABORT; psl_parsed_tree = $2.node; YYACCEPT; }
  | property_declaration TKSEMI
      {
        hand_back();
        if (psl_invalid_character) YYABORT;
        psl_parsed_tree = $1.node;
        YYACCEPT;
      }
  | property_declaration TKEOF
      {
        psl_yyerror("Unexpected end of file (did you forget a semicolon ';' ?)\n");
        hand_back();
        YYABORT;
      }
  ;

property_declaration
  : property_body { $$ = $1; }
  | TKNAME identifier TKDEFINE property_body { psl_property_name = $2.node; $$ = $4; }
  ;

property_body
  : expression { $$ = $1; }
  | expression TKINCONTEXT identifier { $$ = psl_expr_make_context(ENV, $3, $1); }
  | TKSEQUENCE braced_sere { $$ = $2; }
  ;

property
  : TKFORALL TKATOM index_range_opt TKIN value_set TKCOLON expression %prec REPLICATOR
      {
        $$ = psl_expr_make_replicated_property(
            ENV, psl_expr_make_replicator(ENV, $1, atom_of($2), $3, $5), $7);
      }
  | TKFORANY TKATOM index_range_opt TKIN value_set TKCOLON expression %prec REPLICATOR
      {
        $$ = psl_expr_make_replicated_property(
            ENV, psl_expr_make_replicator(ENV, $1, atom_of($2), $3, $5), $7);
      }
  | logic_property { $$ = $1; }
  | fl_property { $$ = $1; }
  | obe_property { $$ = $1; }
  ;

index_range_opt
  : %empty { $$ = psl_expr_make_empty(); }
  | TKLB range TKRB { $$ = $2; }
  | TKLB error TKRB { psl_error(); $$ = psl_expr_make_empty(); }
  ;

value_set
  : TKLC value_set_items value_set_item TKRC { $$ = psl_expr_make_cons(ENV, $3, $2); }
  | TKLC value_set_items error TKRC { psl_error(); $$ = psl_expr_make_empty(); }
  | TKBOOLEAN { $$ = psl_expr_make_boolean_type(ENV); }
  ;

value_set_items
  : %empty { $$ = psl_expr_make_empty(); }
  | value_set_items value_set_item TKCOMMA { $$ = psl_expr_make_cons(ENV, $2, $1); }
  | value_set_items error TKCOMMA { psl_error(); $$ = $1; }
  ;

value_set_item
  : expression { $$ = $1; }
  | range { $$ = $1; }
  ;

logic_property
  : expression TKABORT expression { $$ = psl_expr_make_abort(ENV, $1, $3); }
  | expression TKLTMINUSGT expression
      { $$ = binary($1, $2, $3, SC_BOOL_WORD_EXPR, SC_BOOL_WORD_EXPR); }
  | expression TKMINUSGT expression
      { $$ = binary($1, $2, $3, SC_BOOL_WORD_EXPR, SC_BOOL_WORD_EXPR); }
  ;



next_range_op
  : TKNEXT_A | TKNEXT_ABANG | TKNEXT_E | TKNEXT_EBANG
  ;

next_event_op
  : TKNEXT_EVENT | TKNEXT_EVENTBANG
  ;

next_event_range_op
  : TKNEXT_EVENT_A | TKNEXT_EVENT_ABANG | TKNEXT_EVENT_E | TKNEXT_EVENT_EBANG
  ;


until_op
  : TKUNTILBANG | TKUNTIL | TKUNTILBANG_ | TKUNTIL_
  ;

before_op
  : TKBEFOREBANG | TKBEFORE | TKBEFOREBANG_ | TKBEFORE_
  ;

within_op
  : TKWITHINBANG | TKWITHIN | TKWITHINBANG_ | TKWITHIN_
  ;

whilenot_op
  : TKWHILENOTBANG | TKWHILENOT | TKWHILENOTBANG_ | TKWHILENOT_
  ;

suffix_op
  : TKPIPEMINUSGT | TKPIPEEQGT
  ;

fl_property
  : TKX expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKXBANG expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKF expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKG expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKALWAYS expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKNEVER expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKNEXT expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKNEXTBANG expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKEVENTUALLYBANG expression { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKALWAYS braced_sere { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKNEVER braced_sere { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKEVENTUALLYBANG braced_sere { $$ = unary($2, $1, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKLB expression TKU expression TKRB
      { $$ = binary($2, $3, $4, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKLB expression TKW expression TKRB
      { $$ = binary($2, $3, $4, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKLB expression TKATOM expression TKRB
      {
        const bool is_release = std::strcmp($3, "V") == 0;
        psl_token_text_free($3);
        if (!is_release) {
          psl_yyerror("syntax error");
          YYABORT;
        }
        $$ = release($2, $4);
      }
  | expression until_op expression %prec TKUNTIL
      { $$ = binary($1, $2, $3, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | expression before_op expression %prec TKBEFORE
      { $$ = binary($1, $2, $3, SC_FL_PROPERTY, SC_FL_PROPERTY); }
  | TKX TKLB expression TKRB TKLPOPERAND expression TKRP
      { $$ = next_op($1, $6, $3, psl_expr_make_empty()); }
  | TKX TKLB expression TKRB expression %prec TKX
      { $$ = next_op($1, $5, $3, psl_expr_make_empty()); }
  | TKXBANG TKLB expression TKRB TKLPOPERAND expression TKRP
      { $$ = next_op($1, $6, $3, psl_expr_make_empty()); }
  | TKXBANG TKLB expression TKRB expression %prec TKX
      { $$ = next_op($1, $5, $3, psl_expr_make_empty()); }
  | TKNEXT TKLB expression TKRB TKLPOPERAND expression TKRP
      { $$ = next_op($1, $6, $3, psl_expr_make_empty()); }
  | TKNEXT TKLB expression TKRB expression %prec TKNEXT
      { $$ = next_op($1, $5, $3, psl_expr_make_empty()); }
  | TKNEXTBANG TKLB expression TKRB TKLPOPERAND expression TKRP
      { $$ = next_op($1, $6, $3, psl_expr_make_empty()); }
  | TKNEXTBANG TKLB expression TKRB expression %prec TKNEXT
      { $$ = next_op($1, $5, $3, psl_expr_make_empty()); }
  | next_range_op TKLB range TKRB TKLP expression TKRP
      { $$ = next_op($1, $6, $3, psl_expr_make_empty()); }
  | next_event_op TKLP expression TKRP TKLP expression TKRP
      { $$ = next_op($1, $6, psl_expr_make_empty(), $3); }
  | next_event_op TKLP expression TKRP TKLB expression TKRB TKLP expression TKRP
      { $$ = next_op($1, $9, $6, $3); }
  | next_event_range_op TKLP expression TKRP TKLB range TKRB TKLP expression TKRP
      { $$ = next_op($1, $9, $6, $3); }
  | braced_sere TKLP expression TKRP
      { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, TKPIPEMINUSGT, $3); }
  | braced_sere suffix_op braced_sere TKBANG
      { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, $2, $3); }
  | braced_sere suffix_op braced_sere
      { $$ = psl_expr_make_suffix_implication_weak(ENV, $1, $2, $3); }
  | braced_sere suffix_op expression %prec SUFFIX_IMPLICATION
      { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, $2, $3); }
  | within_op TKLP within_start TKCOMMA expression TKRP braced_sere
      { $$ = psl_expr_make_within(ENV, $1, $3, $5, $7); }
  | whilenot_op TKLP expression TKRP braced_sere
      { $$ = psl_expr_make_whilenot(ENV, $1, $3, $5); }
  ;

within_start
  : braced_sere { $$ = $1; }
  | expression { $$ = $1; }
  ;


obe_property
  : TKAX expression { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKAG expression { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKAF expression { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKEX expression { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKEG expression { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKEF expression { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKA TKLB expression TKU expression TKRB { $$ = psl_expr_make_obe_binary(ENV, $3, $1, $5); }
  | TKE TKLB expression TKU expression TKRB { $$ = psl_expr_make_obe_binary(ENV, $3, $1, $5); }
  ;

braced_sere
  : TKLC sere TKRC { $$ = $2; }
  ;

sere_compound_op
  : TKAMPERSANDAMPERSAND | TKAMPERSAND | TKPIPE
  ;

sere
  : expression %prec SERE_OF_EXPRESSION { $$ = psl_expr_make_sere(ENV, $1); }
  | braced_sere { $$ = psl_expr_make_sere(ENV, $1); }
  | sere TKSEMI sere { $$ = psl_expr_make_sere_concat(ENV, $1, $3); }
  | sere TKCOLON sere
      { $$ = psl_expr_make_sere_fusion(ENV, sere_operand($1), sere_operand($3)); }
  | sere sere_compound_op sere %prec TKAMPERSANDAMPERSAND
      {
        $$ = psl_expr_make_sere_compound_binary_op(ENV, sere_operand($1), $2,
                                                   sere_operand($3));
      }
  | sere TKLBSPLAT count_opt TKRB { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, $3); }
  | TKLBSPLAT count_opt TKRB
      { $$ = psl_expr_make_repeated_sere(ENV, $1, psl_expr_make_empty(), $2); }
  | sere TKLBPLUSRB
      { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, psl_expr_make_empty()); }
  | TKLBPLUSRB
      {
        $$ = psl_expr_make_repeated_sere(ENV, $1, psl_expr_make_empty(),
                                         psl_expr_make_empty());
      }
  | expression TKLBEQ count TKRB { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, $3); }
  | expression TKLBMINUSGT count_opt TKRB { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, $3); }
  | sere TKLBSPLAT upto_count TKRB
      { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, upto(0, $3)); }
  | TKLBSPLAT upto_count TKRB
      { $$ = psl_expr_make_repeated_sere(ENV, $1, psl_expr_make_empty(), upto(0, $2)); }
  | expression TKLBEQ upto_count TKRB
      { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, upto(0, $3)); }
  | expression TKLBMINUSGT upto_count TKRB
      { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, upto(1, $3)); }
  ;

upto_count
  : TKDOTDOT range_bound { $$ = $2; }
  ;

count_opt
  : %empty { $$ = psl_expr_make_empty(); }
  | count { $$ = $1; }
  ;

count
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | TKBIGNUMBER { refuse_big_count($1, false); YYABORT; }
  | range { $$ = $1; }
  | identifier { $$ = $1; }
  | range_bound TKDOTDOT { $$ = psl_expr_make_range(ENV, $1, psl_expr_make_inf(ENV)); }
  ;

range
  : range_bound TKCOLON range_bound { $$ = psl_expr_make_range(ENV, $1, $3); }
  | range_bound TKDOTDOT range_bound { $$ = psl_expr_make_range(ENV, $1, $3); }
  ;

range_bound
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | TKBIGNUMBER { refuse_big_count($1, false); YYABORT; }
  | TKMINUS TKNUMBER { $$ = psl_expr_make_number(ENV, -$2); }
  | TKMINUS TKBIGNUMBER { refuse_big_count($2, true); YYABORT; }
  | identifier { $$ = $1; }
  ;

expression
  : primary { $$ = $1; }
  | unary_expression { $$ = $1; }
  | binary_expression { $$ = $1; }
  | conditional_expression { $$ = $1; }
  | case_expression { $$ = $1; }
  | property { $$ = $1; }
  ;

unary_expression
  : TKPLUS primary { $$ = unary($2, $1, SC_NUM_WORD_EXPR, SC_NUM_WORD_EXPR); }
  | TKMINUS primary { $$ = unary($2, $1, SC_NUM_WORD_EXPR, SC_NUM_WORD_EXPR); }
  | TKBANG primary { $$ = unary($2, $1, SC_BOOL_WORD_EXPR, SC_BOOL_WORD_EXPR); }
  | TKBOOL TKLP expression TKRP { $$ = unary($3, $1, SC_WORD_EXPR, SC_BOOL_EXPR); }
  | TKWORD1 TKLP expression TKRP { $$ = unary($3, $1, SC_BOOL_EXPR, SC_WORD_EXPR); }
  | TKSIGNED TKLP expression TKRP { $$ = unary($3, $1, SC_WORD_EXPR, SC_WORD_EXPR); }
  | TKUNSIGNED TKLP expression TKRP { $$ = unary($3, $1, SC_WORD_EXPR, SC_WORD_EXPR); }
  | TKEXTEND TKLP expression TKCOMMA primary TKRP
      { $$ = mixed($3, $1, $5, SC_WORD_EXPR, SC_NUM_EXPR, SC_WORD_EXPR); }
  | TKWRESIZE TKLP expression TKCOMMA primary TKRP
      { $$ = mixed($3, $1, $5, SC_WORD_EXPR, SC_NUM_EXPR, SC_WORD_EXPR); }
  ;

binary_expression
  : expression TKPLUS expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_NUM_WORD_EXPR); }
  | expression TKMINUS expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_NUM_WORD_EXPR); }
  | expression TKSTAR expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_NUM_WORD_EXPR); }
  | expression TKSLASH expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_NUM_WORD_EXPR); }
  | expression TKMOD expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_NUM_WORD_EXPR); }
  | expression TKUNION expression { $$ = binary($1, $2, $3, $1.expr_class, $1.expr_class); }
  | expression TKIN expression { $$ = binary($1, $2, $3, SC_NUM_BOOL_EXPR, SC_BOOL_EXPR); }
  | expression TKEQ expression { $$ = binary($1, $2, $3, SC_NUM_BOOL_WORD_EXPR, SC_BOOL_EXPR); }
  | expression TKEQEQ expression
      { $$ = binary($1, $2, $3, SC_NUM_BOOL_WORD_EXPR, SC_BOOL_EXPR); }
  | expression TKBANGEQ expression
      { $$ = binary($1, $2, $3, SC_NUM_BOOL_WORD_EXPR, SC_BOOL_EXPR); }
  | expression TKLT expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_BOOL_EXPR); }
  | expression TKLE expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_BOOL_EXPR); }
  | expression TKGT expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_BOOL_EXPR); }
  | expression TKGE expression { $$ = binary($1, $2, $3, SC_NUM_WORD_EXPR, SC_BOOL_EXPR); }
  | expression TKAMPERSAND expression
      { $$ = binary($1, $2, $3, SC_BOOL_WORD_EXPR, SC_BOOL_WORD_EXPR); }
  | expression TKPIPE expression
      { $$ = binary($1, $2, $3, SC_BOOL_WORD_EXPR, SC_BOOL_WORD_EXPR); }
  | expression TKXOR expression
      { $$ = binary($1, $2, $3, SC_BOOL_WORD_EXPR, SC_BOOL_WORD_EXPR); }
  | expression TKXNOR expression
      { $$ = binary($1, $2, $3, SC_BOOL_WORD_EXPR, SC_BOOL_WORD_EXPR); }
  | expression TKAMPERSANDAMPERSAND expression
      { $$ = binary($1, TKAMPERSAND, $3, SC_BOOL_EXPR, SC_BOOL_EXPR); }
  | expression TKPIPEPIPE expression
      { $$ = binary($1, TKPIPE, $3, SC_BOOL_EXPR, SC_BOOL_EXPR); }
  | expression TKCARET expression { $$ = binary($1, $2, $3, SC_BOOL_EXPR, SC_BOOL_EXPR); }
  | expression TKLTLT expression
      { $$ = mixed($1, $2, $3, SC_WORD_EXPR, SC_NUM_WORD_EXPR, SC_WORD_EXPR); }
  | expression TKGTGT expression
      { $$ = mixed($1, $2, $3, SC_WORD_EXPR, SC_NUM_WORD_EXPR, SC_WORD_EXPR); }
  | TKSELECT TKLP expression TKCOMMA expression TKCOMMA expression TKRP
      { $$ = psl_expr_make_bit_selection(ENV, $3, $5, $7); }
  | expression TKCOLONCOLON expression { $$ = psl_expr_make_word_concatenation(ENV, $1, $3); }
  ;

conditional_expression
  : expression TKQUESTIONMARK expression TKCOLON expression %prec TKQUESTIONMARK
      { $$ = psl_expr_make_ite(ENV, $1, $3, $5); }
  ;

case_expression
  : TKCASE case_branches TKESAC { $$ = $2; }
  ;

case_branches
  : %empty { $$ = psl_expr_make_failure(ENV, "case conditions are not exhaustive", 1); }
  | expression TKCOLON expression TKSEMI case_branches
      { $$ = psl_expr_make_case(ENV, $1, $3, $5); }
  ;

primary
  : number { $$ = $1; }
  | boolean_constant { $$ = $1; }
  | word_constant { $$ = $1; }
  | word_function { $$ = $1; }
  | identifier { $$ = $1; }
  | concatenation { $$ = $1; }
  | multiple_concatenation { $$ = $1; }
  | TKLP expression TKRP { $$ = $2; }
  ;

boolean_constant
  : TKTRUE { $$ = psl_expr_make_boolean_value(ENV, 1); }
  | TKFALSE { $$ = psl_expr_make_boolean_value(ENV, 0); }
  ;

number
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | TKBIGNUMBER { $$ = psl_expr_make_big_number(ENV, $1); psl_token_text_free($1); }
  | TKREALNUMBER { $$ = psl_expr_make_real_number(ENV, $1); psl_token_text_free($1); }
  ;

word_constant
  : TKWORDNUMBER { $$ = psl_expr_make_word_number(ENV, $1); psl_token_text_free($1); }
  | TKUWCONST TKLP expression TKCOMMA expression TKRP
      { $$ = binary($3, $1, $5, SC_NUM_EXPR, SC_WORD_EXPR); }
  | TKSWCONST TKLP expression TKCOMMA expression TKRP
      { $$ = binary($3, $1, $5, SC_NUM_EXPR, SC_WORD_EXPR); }
  ;

word_function
  : TKWSIZEOF TKLP expression TKRP { $$ = unary($3, $1, SC_WORD_EXPR, SC_BOOL_EXPR); }
  | TKTOINT TKLP expression TKRP { $$ = unary($3, $1, SC_WORD_EXPR, SC_BOOL_EXPR); }
  ;

identifier
  : TKATOM { $$ = atom_of($1); }
  | identifier TKDOTTOKEN TKATOM { $$ = psl_expr_make_id(ENV, $1, atom_of($3)); }
  | identifier TKDOTTOKEN TKNUMBER
      { $$ = psl_expr_make_id(ENV, $1, psl_expr_make_number(ENV, $3)); }
  | identifier TKLB expression TKRB { $$ = psl_expr_make_id_array(ENV, $1, $3); }
  ;

/* "{" expression "}" is a braced SERE, so a concatenation has at least two
   elements. */
concatenation
  : TKLC expression_list TKCOMMA expression TKRC
      { $$ = psl_expr_make_concatenation(ENV, psl_expr_make_cons(ENV, $4, $2)); }
  ;

expression_list
  : expression { $$ = psl_expr_make_cons(ENV, $1, psl_expr_make_empty()); }
  | expression_list TKCOMMA expression { $$ = psl_expr_make_cons(ENV, $3, $1); }
  ;

multiple_concatenation
  : TKLC expression TKLC expression_list TKRC TKRC
      { $$ = psl_expr_make_multiple_concatenation(ENV, $2, $4); }
  ;

%%

void psl_yyerror(const char* fmt, ...) {
  FILE* err = stderr; // before any reader has set the environment
  if (__psl_parser_env__ != nullptr)
    err = StreamMgr_get_error_stream(TesselEnv_streams(__psl_parser_env__));
  // A formula read from a string has no line (0) unless it spans several.
  const int line = tessel_yylineno + psl_yylineno - 1;
  if (line > 0)
    std::fprintf(err, "PSL parse error line %d: ", line);
  else
    std::fprintf(err, "PSL parse error: ");
  // The parser's own message when its stacks cannot grow names the cause.
  if (std::strcmp(fmt, "memory exhausted") == 0) {
    std::fprintf(err, "the property nests too deeply for the memory available "
                      "(the parser's stack could not grow)\n");
    return;
  }
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(err, fmt, ap);
  va_end(ap);
  std::fprintf(err, "\n");
}

int psl_error() {
  psl_yyerror("%s", "");
  return 1;
}
