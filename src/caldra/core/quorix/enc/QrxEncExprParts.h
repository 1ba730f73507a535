// What the translation of expressions to solver terms shares between its
// files: the context of one translation and the parts the files call in
// each other (the division-by-zero check, QrxEncDivision.cpp, beside the
// translation machine, QrxEncExpr.cpp).
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/enc/QrxEncInternal.h"
#include "caldra/core/quorix/enc/qrx_compat.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <vector>

namespace qrx_enc_expr {

struct Ctx : QrxEncContext {
  using QrxEncContext::QrxEncContext;

  SymbType_ptr type(node_ptr e) const { return qrx_enc_type_of(self, e); }
  bool is_word(node_ptr e) const { return e != Nil && SymbType_is_word(type(e)); }
  bool is_signed(node_ptr e) const { return e != Nil && SymbType_is_signed_word(type(e)); }
  bool is_bool(node_ptr e) const { return e != Nil && SymbType_is_boolean(type(e)); }
  int width(node_ptr e) const { return SymbType_get_word_width(type(e)); }
  bool is_integral(node_ptr e) const {
    SymbType_ptr t = type(e);
    return SymbType_is_integer(t) || SymbType_is_pure_int_enum(t);
  }
  // Whether e is the integer constant 0 (a divisor no state escapes).
  bool is_zero_int_constant(node_ptr e) const {
    node_ptr n = CompileFlatten_resolve_number(st, e, Nil);
    return n != Nil && node_get_type(n) == NUMBER && node_get_int(n) == 0;
  }
  int resolve_int(node_ptr e) const {
    node_ptr n = CompileFlatten_resolve_number(st, e, Nil);
    if (n == Nil || node_get_type(n) != NUMBER)
      ErrorMgr_internal_error(errors, "QrxEnc: '%s' is not a constant number",
                              qrx_enc_print(self, e).c_str());
    return node_get_int(n);
  }
  qrx_term bv(const char* digits, size_t w) const { return qrx_make_bv_number(env, digits, w, 10); }
  // The left operand of an equality, without the init() of a definition.
  static node_ptr equality_left(node_ptr w) {
    node_ptr l = car(w);
    if (node_get_type(w) == EQDEF && l != Nil && node_get_type(l) == SMALLINIT) l = car(l);
    return l;
  }
  // A Boolean value or a set of them ({TRUE, FALSE}, a case with such a
  // branch), whose choice is a Boolean term.
  bool is_bool_value(node_ptr e) const {
    if (e == Nil) return false;
    SymbType_ptr t = type(e);
    return SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL;
  }
  bool boolean_equality(node_ptr w) const {
    return is_bool_value(equality_left(w)) && is_bool_value(cdr(w));
  }
  // ite(b, 0b1_1, 0b1_0)
  qrx_term word1(qrx_term b) const { return qrx_make_ite(env, b, bv("1", 1), bv("0", 1)); }
};

// Relations (comparisons, membership, the Boolean cast) and constants
// (Booleans, numbers, word constants) among the node types.
bool is_relational(int type);
bool is_number(int type);
// The line of the define whose body holds an operation, or 0: an
// expression with its defines expanded keeps no line of theirs.
int define_line_of(Ctx& c, node_ptr w);
// Where a failure of operation w is reported: the line of the define that
// holds it, else `line` (the operation's own or its context's), else 0. A
// node first read from a command's text is located there, even where a
// define made of it later holds it.
int failure_line_of(Ctx& c, node_ptr w, int line);
// An integer division or remainder: both fail on a zero divisor.
bool is_division(int type);
// The subexpressions the division checks look into: a define's body for
// its name, the body of a context, the condition and both branches of a
// conditional, the operands of anything else.
void division_scan_children(Ctx& c, node_ptr n, std::vector<node_ptr>& out);
// Whether e reaches a division of numbers (through defines), remembered by
// the encoder, so that models without one pay a single walk.
bool reaches_number_division(Ctx& c, node_ptr e);
// Refuses, with the located "Division by zero", an integer division that
// some values reach with a zero divisor (see QrxEncDivision.cpp).
void check_division_by_zero(Ctx& c, node_ptr e);

} // namespace qrx_enc_expr
