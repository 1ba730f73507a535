// The trace manager of the environment ("+4_trace_mgr"): for now the names of
// the symbol-table layers whose symbols traces show, each recorded once.
//
//   TraceMgr_ptr tm = TesselEnv_traces(env);
//   TraceMgr_register_layer(tm, "model");
#pragma once

#include <string>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

class TraceMgr {
public:
  TesselEnv_ptr env = nullptr;
  std::vector<std::string> layer_names; // in registration order
};
typedef TraceMgr* TraceMgr_ptr;

#define TRACE_MGR(x) (static_cast<TraceMgr_ptr>(x))

TraceMgr_ptr TraceMgr_create(TesselEnv_ptr env);
void TraceMgr_destroy(TraceMgr_ptr self);
// Records the layer's name; a name already registered is ignored.
void TraceMgr_register_layer(TraceMgr_ptr self, const char* layer_name);
void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* layer_name);
const std::vector<std::string>& TraceMgr_get_layer_names(const TraceMgr* self);
