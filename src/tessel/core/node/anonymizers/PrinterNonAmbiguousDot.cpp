// The identifier printer of anonymiser map files. Dotted names are written
// in prefix form with explicit separators (".", then the left part, then ","
// unless the right part is itself dotted), so that the map reader rebuilds
// the same tree without knowing any precedence.
#include "tessel/core/node/anonymizers/PrinterNonAmbiguousDot.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

namespace {

int print_int(PrinterBase_ptr self, const char* fmt, int value) {
  char buf[32];
  const int c = std::snprintf(buf, sizeof(buf), fmt, value);
  SNPRINTF_CHECK(c, sizeof(buf));
  return printer_base_print_string(self, buf);
}

} // namespace

PrinterNonAmbiguousDot::PrinterNonAmbiguousDot(TesselEnv_ptr env)
    : PrinterBase(env, "", ATOM, DOT - ATOM + 1, true) {}

int PrinterNonAmbiguousDot::print_node(node_ptr n, int) {
  if (n == Nil || n == printer_base_no_value_node()) return 1;
  switch (node_get_type(n)) {
  case ATOM:
    if (!printer_base_print_string(
            this, UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)))))
      return 0;
    if (cdr(n) != Nil) return print_int(this, "_%d", NODE_TO_INT(cdr(n)));
    return 1;
  case NUMBER:
    return print_int(this, "%d", NODE_TO_INT(car(n)));
  case DOT:
    return printer_base_print_string(this, ".") && printer_base_throw_print_node(this, car(n), 0) &&
           (cdr(n) != Nil && node_get_type(cdr(n)) == DOT ? 1
                                                          : printer_base_print_string(this, ",")) &&
           printer_base_throw_print_node(this, cdr(n), 0);
  default:
    ErrorMgr_internal_error(TesselEnv_errors(environment), "%s: not supported type = %d",
                            "printer_anon_map_entry_print_node", node_get_type(n));
  }
}

PrinterNonAmbiguousDot_ptr PrinterNonAmbiguousDot_create(TesselEnv_ptr env) {
  return new PrinterNonAmbiguousDot(env);
}

void PrinterNonAmbiguousDot_destroy(PrinterNonAmbiguousDot_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
