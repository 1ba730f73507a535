// What the scanner and the parser of the native term text share during one
// parse: the environment whose declarations names resolve to, the parsed
// term, and whether the scanner has already reported the error.
#pragma once

#include "qrx/api/quorix.h"

struct QrxQuorixParse {
  qrx_env env = nullptr;
  qrx_term result = QRX_ERROR_TERM;
  bool scanner_failed = false;
  int errors = 0;
};

// Prints "<line>: <message>" on the standard output and counts the error.
void qrx_quorix_report(QrxQuorixParse* p, const char* message);
