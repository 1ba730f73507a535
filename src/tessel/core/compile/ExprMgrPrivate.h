// The expression manager's record and the small helpers its three source
// files share: recognising NUMBER nodes, word constants and zeros, building
// them, and asking the symbol table for types and symbol kinds.
#pragma once

#include "tessel/core/compile/ExprMgr.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"

class SymbType;
typedef SymbType* SymbType_ptr;

class ExprMgr : public EnvObject {
public:
  explicit ExprMgr(TesselEnv_ptr env);

  NodeMgr_ptr nodes;       // the environment's node manager
  ErrorMgr_ptr errors;     // the environment's error manager
  WordNumberMgr_ptr words; // the environment's word-number manager
  node_ptr true_node;      // the shared TRUEEXP
  node_ptr false_node;     // the shared FALSEEXP
  node_ptr boolean_range;  // CONS(FALSE, CONS(TRUE, null)), shared
};

namespace expr_mgr {

inline bool is_number(node_ptr e) {
  return e != Nil && node_get_type(e) == NUMBER;
}
inline int number_value(node_ptr e) {
  return node_get_int(e);
}
inline bool is_word_constant(node_ptr e) {
  return e != Nil &&
         (node_get_type(e) == NUMBER_UNSIGNED_WORD || node_get_type(e) == NUMBER_SIGNED_WORD);
}
inline bool is_unsigned_word_constant(node_ptr e) {
  return e != Nil && node_get_type(e) == NUMBER_UNSIGNED_WORD;
}
inline bool is_signed_word_constant(node_ptr e) {
  return e != Nil && node_get_type(e) == NUMBER_SIGNED_WORD;
}
inline WordNumber_ptr word_value(node_ptr e) {
  return static_cast<WordNumber_ptr>(e->left.wntype);
}
inline bool same_kind_words(node_ptr a, node_ptr b) {
  return is_word_constant(a) && is_word_constant(b) && node_get_type(a) == node_get_type(b);
}

inline node_ptr make(ExprMgr_ptr self, int type, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(self->nodes, type, l, r);
}
// The word constant of the given kind (NUMBER_UNSIGNED_WORD or
// NUMBER_SIGNED_WORD) holding the word number.
inline node_ptr make_word(ExprMgr_ptr self, int kind, WordNumber_ptr w) {
  return NodeMgr_find_node(self->nodes, kind, NODE_PTR(w), Nil);
}

// The type of e in the null context, through the table's type checker.
SymbType_ptr type_of(SymbTable_ptr st, node_ptr e);
// Whether e is declared as a constant in the table.
bool is_symbol_constant(SymbTable_ptr st, node_ptr e);

} // namespace expr_mgr
