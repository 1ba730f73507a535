// Deferred failures: FAILURE nodes carry an error (message, kind, line) that
// is reported only if the expression holding them is evaluated. The node is
// FAILURE(COLON(message, kind), line), hash-consed by the node manager.
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/ErrorMgrPrivate.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

namespace {

// Packs an error into a node, reads its parts back, and reports it as a fatal error or as a
// warning. The maker and the readers must agree on the layout; this test guards the message and
// kind readers, which fall back to "Unknown" and FAILURE_UNSPECIFIED when it fails. Both reporting
// functions go through those readers.
bool is_well_formed_failure(node_ptr n) {
  return n != Nil && node_get_type(n) == FAILURE && car(n) != Nil && node_get_type(car(n)) == COLON;
}

} // namespace

node_ptr ErrorMgr_failure_make(ErrorMgr_ptr self, const char* msg, FailureKind kind, int lineno) {
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  string_ptr text = UStringMgr_find_string(self->strings, msg);
  // The interned string is stored under a node pointer type and is not a real node, so only code
  // that casts it back may read it. Interning also lets equal message, kind and line lead to the
  // same node.
  node_ptr what =
      NodeMgr_find_node(nodes, COLON, reinterpret_cast<node_ptr>(text), NODE_FROM_INT(kind));
  return NodeMgr_find_node(nodes, FAILURE, what, NODE_FROM_INT(lineno));
}

const char* ErrorMgr_failure_get_msg(ErrorMgr_ptr, node_ptr failure) {
  if (!is_well_formed_failure(failure)) return "Unknown";
  return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(car(failure))));
}

FailureKind ErrorMgr_failure_get_kind(ErrorMgr_ptr, node_ptr failure) {
  if (!is_well_formed_failure(failure)) return FAILURE_UNSPECIFIED;
  return static_cast<FailureKind>(NODE_TO_INT(cdr(car(failure))));
}

// Tests only the FAILURE type, because the line sits in the node's own right side and can be read
// whatever the left side holds.
int ErrorMgr_failure_get_lineno(ErrorMgr_ptr, node_ptr failure) {
  if (failure == Nil || node_get_type(failure) != FAILURE) return 0;
  return NODE_TO_INT(cdr(failure));
}

void ErrorMgr_report_failure_node(ErrorMgr_ptr self, node_ptr failure) {
  // Set before the prefix is written, so the report carries the line stored in the node.
  tessel_yylineno = ErrorMgr_failure_get_lineno(self, failure);
  ErrorMgr_start_parsing_err(self);
  StreamMgr_print_error(self->streams, "%s\n", ErrorMgr_failure_get_msg(self, failure));
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_warning_failure_node(ErrorMgr_ptr self, node_ptr failure) {
  StreamMgr_print_error(self->streams, "WARNING: line: %d: %s\n",
                        parser_line_shown(ErrorMgr_failure_get_lineno(self, failure)),
                        ErrorMgr_failure_get_msg(self, failure));
}
