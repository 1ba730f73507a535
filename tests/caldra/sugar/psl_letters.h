// The value of a propositional PSL expression over the propositions a (bit
// 0 of the letter), b (bit 1) and c (bit 2).
#pragma once

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

namespace sugar_test {

inline bool pslHolds(node_ptr e, unsigned letter) {
  if (e == Nil) return true;
  switch (node_get_type(e)) {
  case TRUEEXP:
    return true;
  case FALSEEXP:
    return false;
  case NUMBER:
    return node_get_int(e) != 0;
  case ATOM:
    return ((letter >>
             (UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)))[0] - 'a')) &
            1u) != 0;
  case NOT:
    return !pslHolds(car(e), letter);
  case AND:
    return pslHolds(car(e), letter) && pslHolds(cdr(e), letter);
  case OR:
    return pslHolds(car(e), letter) || pslHolds(cdr(e), letter);
  case IMPLIES:
    return !pslHolds(car(e), letter) || pslHolds(cdr(e), letter);
  case IFF:
    return pslHolds(car(e), letter) == pslHolds(cdr(e), letter);
  default:
    ADD_FAILURE() << "unexpected letter type " << node_get_type(e);
    return false;
  }
}

} // namespace sugar_test
