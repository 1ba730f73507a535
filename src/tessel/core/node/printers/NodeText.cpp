// A node as text through the environment's expression printer.
#include "tessel/core/node/printers/NodeText.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>

std::string Node_wff_text(TesselEnv_ptr env, node_ptr n) {
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = s == nullptr ? "" : s;
  std::free(s);
  return r;
}
