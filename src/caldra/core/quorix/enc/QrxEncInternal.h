// What the three parts of the SMT encoder (core, expression translation,
// term decoding) share and nothing outside the package needs.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include <string>

class SymbType;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;
typedef SymbType* SymbType_ptr;

// The source file named in the encoder's located messages.
#define QRX_ENC_SOURCE "caldra/core/quorix/enc/QrxEnc.cpp"

// What the translations in both directions read from an encoder.
struct QrxEncContext {
  QrxEnc_ptr self;
  TesselEnv_ptr tenv;
  qrx_env env;
  SymbTable_ptr st;
  ExprMgr_ptr em;
  NodeMgr_ptr nm;
  ErrorMgr_ptr errors;
  explicit QrxEncContext(QrxEnc_ptr s);
};

// A translation that failed in the solver (a term made from the expression
// printed as `what`, or an expression decoded from it): the two lines of
// the failure and the solver's last error on the error stream, then the
// error manager's exit with status 1.
[[noreturn]] void qrx_enc_translation_failure(const QrxEncContext& c, const std::string& what);

// The solver type of a symbol type: an internal error for types the solver
// has no counterpart of.
qrx_type qrx_enc_symb_type_to_type(QrxEnc_ptr self, SymbType_ptr type);
// Opens a determinisation layer when none is open; closes the open one
// (committing it) when it declares variables.
void qrx_enc_setup_det_layer(QrxEnc_ptr self);
void qrx_enc_commit_det_layer(QrxEnc_ptr self);
// Declares a new variable at every time up to the maximum time and makes
// it encodable.
void qrx_enc_register_var(QrxEnc_ptr self, node_ptr var);
// A variable of a determinisation layer that another encoder opened is
// registered with this one (true); false for any other variable.
bool qrx_enc_register_foreign_det_var(QrxEnc_ptr self, node_ptr var);
// The printed expression.
std::string qrx_enc_print(QrxEnc_ptr self, node_ptr e);
// The type of an expression (memoised by the type checker).
SymbType_ptr qrx_enc_type_of(QrxEnc_ptr self, node_ptr e);
