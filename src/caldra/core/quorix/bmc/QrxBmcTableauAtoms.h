// What the future and the past-time LTL tableaux of SMT bounded model
// checking share: how a node of a formula in negation normal form is
// treated (a constant, a variable, an atom taken at its time, a Boolean
// connective or a temporal operator), the connectives, and the refusal of a
// node no tableau knows.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/node.h"

#include <functional>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

enum class QrxBmcTableauNode {
  Constant,   // a leaf, returned as it is
  Variable,   // a Boolean variable (ARRAY), taken at its time, not memoised
  Atom,       // a formula without temporal operators, taken at its time
  Connective, // IFF, OR, AND, NOT over tableau operands
  Temporal,   // X, G, F, U, V and the past operators S, T, Y, Z, H, O
  Unknown,    // a temporal formula under a node the tableaux do not know
};

// The role of f. A CTL operator or IMPLIES is an internal error (the
// formula was not an LTL formula in negation normal form).
QrxBmcTableauNode qrx_bmc_tableau_node_role(TesselEnv_ptr env, node_ptr f);
// IFF, OR or AND of the operands' tableaux.
node_ptr qrx_bmc_tableau_connective(ExprMgr_ptr em, int kind, node_ptr a, node_ptr b);
// Whether the kind is a past-time operator (S, T, Y, Z, H, O).
bool qrx_bmc_tableau_is_past_operator(int kind);
// The value of a node of role `role` that is not temporal, at time t:
// false for a variable, an atom or a negation over an input at the last
// time (inputs have no value there); the operands' tableaux of a
// connective come from `operand`. *memoise tells whether the value goes to
// the memo. False, with nothing set, for a temporal or unknown node.
bool qrx_bmc_tableau_value_at(QrxEnc_ptr enc, QrxBmcTableauNode role, node_ptr f, int t,
                              bool last_time, const std::function<node_ptr(node_ptr)>& operand,
                              node_ptr* value, bool* memoise);
// The user error for a formula the tableaux cannot translate: "unsupported
// node: " and the formula on the error stream, then the error path with
// status 1.
[[noreturn]] void qrx_bmc_tableau_refuse(TesselEnv_ptr env, node_ptr f);
