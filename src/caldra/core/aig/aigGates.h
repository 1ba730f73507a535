// The AND gates of the Boolean operators, shared by the writers of models
// as AIGER.
#pragma once

#include "libs/aiger/aiger.h"
#include "tessel/core/node/NodeType.h"

// The literal of NOT, AND, OR, IMPLIES, IFF, XNOR, XOR, or of CASE and
// IFTHENELSE (a the condition, b the value, rest the other branch), over the
// literals of the operands; gate(x, y) adds one AND gate and gives its
// literal.
template <class Gate>
unsigned aig_operator_lit(int kind, unsigned a, unsigned b, unsigned rest, Gate&& gate) {
  switch (kind) {
  case NOT:
    return aiger_not(a);
  case AND:
    return gate(a, b);
  case OR:
    return aiger_not(gate(aiger_not(a), aiger_not(b)));
  case IMPLIES:
    return aiger_not(gate(a, aiger_not(b)));
  case IFF:
  case XNOR:
  case XOR: {
    const unsigned g1 = gate(a, aiger_not(b));
    const unsigned g2 = gate(b, aiger_not(a));
    const unsigned g = gate(aiger_not(g1), aiger_not(g2));
    return kind == XOR ? aiger_not(g) : g;
  }
  default: {
    const unsigned g1 = gate(a, b);
    const unsigned g2 = gate(aiger_not(a), rest);
    return aiger_not(gate(aiger_not(g1), aiger_not(g2)));
  }
  }
}
