// What the walkers of the extended language's own node kinds (the
// abstraction problems', KLTL's, parameter synthesis', the property
// patterns', the transcendental functions') share: the copy of a walker,
// the memoised typing of an expression whose operands go to the walker
// that handles them, and the flattening of operands through the master.
//
//   SymbType_ptr CheckerX::check_expression(node_ptr expr, node_ptr context) {
//     CaldraTyping typing(this, expr, context);
//     if (SymbType_ptr memo = typing.memo()) return memo;
//     SymbType_ptr body = typing.operand(car(expr));
//     return typing.done(body);            // memoised under the key
//   }
//   Object_ptr CheckerX::copy() const { return caldra_walker_copy(this, new CheckerX(this)); }
#pragma once

#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"

#include <type_traits>

class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;

// The copy of a walker made by its class, with the state of its base
// (checker or plain walker) copied into it.
template <typename Walker> Object_ptr caldra_walker_copy(const Walker* self, Walker* copy) {
  if constexpr (std::is_base_of_v<CheckerBase, Walker>)
    checker_base_copy_aux(self, copy);
  else
    node_walker_copy_aux(self, copy);
  return copy;
}

// The typing of one expression by a checker: the type checker memoises it
// under the expression in its context (the key).
class CaldraTyping {
public:
  CaldraTyping(CheckerBase* checker, node_ptr expr, node_ptr context);
  node_ptr key() const { return key_; }
  // The memoised type, or null.
  SymbType_ptr memo() const;
  // The type of an operand in the same context: by the checker when it
  // handles the operand's kind, else by the type checker.
  SymbType_ptr operand(node_ptr e) const;
  // The type memoised under the key, then returned.
  SymbType_ptr done(SymbType_ptr type) const;

private:
  CheckerBase* checker_;
  TypeChecker_ptr tc_;
  node_ptr context_;
  node_ptr key_;
};

// The operands of one flattening call flattened through the master, in the
// call's symbol table, definitions, context and mode.
class CaldraFlattening {
public:
  CaldraFlattening(FlattenerBase* flattener, SymbTable_ptr st, hash_ptr def_hash, node_ptr context,
                   int mode)
      : flattener_(flattener), st_(st), def_hash_(def_hash), context_(context), mode_(mode) {}
  node_ptr operand(node_ptr e) const {
    return flattener_base_throw_flatten(flattener_, st_, def_hash_, e, context_, mode_);
  }
  node_ptr list(node_ptr l) const {
    return flattener_base_throw_flatten_list(flattener_, st_, def_hash_, l, context_, mode_);
  }

private:
  FlattenerBase* flattener_;
  SymbTable_ptr st_;
  hash_ptr def_hash_;
  node_ptr context_;
  int mode_;
};
