// Expressions typed by users (a constraint to simulate under, a condition to
// verify, a property to check on the fly) read from text in the parse mode
// that fits and accepted by the symbol table's type checker. The expression
// comes back as parsed: neither flattened nor simplified (the CONTEXT node
// the parser puts around it included); resolving its names is the caller's
// business.
//
//   node_ptr e = Compile_compile_simpwff_from_string(env, st, "x + 1 = y");
//   if (e == Nil) return 1;   // the reason is on the error stream
//   node_ptr g = Compile_compile_spec_from_string(env, st, "G x > 0", Prop_Ltl);
//
// A null text gives TRUE without parsing. Syntax errors are reported by the
// parser (a fatal one in batch mode ends the command there), type errors by
// the type checker, followed by the messages below on the error stream.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/prob/prop/Prop.h"

#include <string>
#include <vector>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

// A simple expression (no next, no temporal operator), or Nil after
// "Parsing error: formula must be \"simple expression\"." or "Type System
// Violation".
node_ptr Compile_compile_simpwff_from_string(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                             const char* text);
// What is wrong with an expression read from text, as data: one message for
// each syntax error, type error or refusal, worded without a place in a
// file (the text is not a line of the model).
typedef std::vector<std::string> Compile_Diagnostics;
// Compile_compile_simpwff_from_string printing nothing: the expression, or
// Nil with at least one message in *diagnostics. A syntax error reads
// `at token "T": message` (an integer the reader cannot hold among them),
// a type error as the type checker words it, and a text that is no simple
// expression "not a simple expression".
node_ptr Compile_compile_simpwff_diagnosed(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                           const char* text, Compile_Diagnostics* diagnostics);
// Its two halves, for callers that share the expression their own way.
// The text read as a simple expression (with allow_nexts, one that may use
// next()) printing nothing: the tree as the parser made it, unshared and
// unchecked, for Parser_share_and_release or a sibling to take; or Nil
// with at least one message appended to *diagnostics, worded as above.
node_ptr Compile_read_expr_diagnosed(TesselEnv_ptr env, const char* text, bool allow_nexts,
                                     Compile_Diagnostics* diagnostics);
// Whether the type checker of the table accepts the shared expression,
// printing nothing: false with at least one message appended.
bool Compile_check_expr_diagnosed(SymbTable_ptr symb_table, node_ptr expr,
                                  Compile_Diagnostics* diagnostics);
// The same for an expression that may use next().
node_ptr Compile_compile_nextwff_from_string(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                             const char* text);
// The formula of a property of the type (CTL, LTL, PSL, Invar, Quantitative),
// or Nil after "Parsing error: expected a \"<type>\" expression." or "Type
// System Violation". Any other type is refused with the parsing message
// without reading the text.
node_ptr Compile_compile_spec_from_string(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                          const char* text, Prop_Type prop_type);
