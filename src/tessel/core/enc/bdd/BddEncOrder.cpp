// Reading and writing the variable order of the BDD encoder.
#include "tessel/core/enc/bdd/BddEncOrder.h"

#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/NodeList.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <cstring>

NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, bool bits) {
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
  NodeList_ptr order = NodeList_create();
  const int size = dd_get_size(self->dd);
  for (int level = 1; level < size; ++level) {
    node_ptr name = BddEnc_get_var_name_from_index(self, dd_get_index_at_level(self->dd, level));
    if (name == Nil || node_get_type(name) == NEXT) continue;
    if (!bits && BoolEnc_is_var_bit(be, name)) name = BoolEnc_get_scalar_var_from_bit(be, name);
    if (!NodeList_belongs_to(order, name)) NodeList_append(order, name);
  }
  return order;
}

int BddEnc_write_var_ordering(BddEnc_ptr self, const char* path, bool bits) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  OptsHandler_ptr opts = TesselEnv_options(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const bool to_file = path != nullptr && path[0] != '\0';
  if (to_file) {
    const char* current = get_output_order_file(opts);
    if (current == nullptr || std::strcmp(current, path) != 0) set_output_order_file(opts, path);
  }

  NodeList_ptr order = BddEnc_get_var_ordering(self, bits);
  if (TesselEnv_has_value(env, ENV_PROC_SELECTOR_VNAME)) {
    node_ptr selector = NODE_PTR(TesselEnv_get_value(env, ENV_PROC_SELECTOR_VNAME));
    BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
    if (bits) {
      NodeList_ptr sbits = BoolEnc_get_var_bits(be, selector);
      for (ListIter_ptr it = NodeList_get_first_iter(sbits); !ListIter_is_end(it);
           it = ListIter_get_next(it)) {
        node_ptr b = NodeList_get_elem_at(sbits, it);
        if (!NodeList_belongs_to(order, b)) NodeList_prepend(order, b);
      }
      NodeList_destroy(sbits);
    } else if (!NodeList_belongs_to(order, selector)) {
      NodeList_prepend(order, selector);
    }
  }

  FILE* out = OStream_get_stream(StreamMgr_get_output_ostream(TesselEnv_streams(env)));
  if (to_file) {
    out = std::fopen(path, "w");
    if (out == nullptr) {
      NodeList_destroy(order);
      ErrorMgr_rpterr(errors, "output_order: unable to open file %s", path);
    }
  }
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  for (ListIter_ptr it = NodeList_get_first_iter(order); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    print_node(wff, out, NodeList_get_elem_at(order, it));
    std::fputs("\n", out);
  }
  NodeList_destroy(order);
  if (to_file) {
    if (std::fclose(out) != 0) ErrorMgr_rpterr(errors, "cannot close %s", path);
  } else {
    std::fflush(out);
  }
  return 0;
}
