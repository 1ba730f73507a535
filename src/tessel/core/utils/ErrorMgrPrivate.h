// The error manager's record and the helpers shared by its source files:
// ErrorMgr.cpp here, and in the node package the ones that make, read or
// print nodes (ErrorMgr_failure.cpp, ErrorMgr_catalogue.cpp). Not for other
// code: it uses the functions of ErrorMgr.h.
#pragma once

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdarg>
#include <unordered_map>
#include <vector>

class ErrorMgr : public EnvObject {
public:
  explicit ErrorMgr(TesselEnv_ptr env);
  void finalize(void* arg) override;

  int recovery_count = 0;                               // armed recovery points, 0 to 20
  std::vector<node_ptr> io_atoms;                       // definitions being processed, newest last
  std::vector<std::size_t> io_atoms_at_point;           // io_atoms' size when each point was armed
  OptsHandler_ptr options;                              // the environment's registry
  StreamMgr_ptr streams;                                // every message goes to its error stream
  UStringMgr_ptr strings;                               // interns tag names and failure messages
  node_ptr the_node = nullptr;                          // the expression being processed
  std::unordered_map<string_ptr, unsigned char> tags;   // 1 enabled, 0 disabled
  ErrorMgr_interrupt_action interrupt_action = nullptr; // run before an interrupt unwinds
  ErrorMgr_property_printer property_printer = nullptr; // null: properties print nothing
  ErrorMgr_trail_printer trail_printer = nullptr;       // null: the trail is dropped unprinted
};

// The located prefix ("file ...: line ...: ") then the message, as every
// located error starts.
void error_start_located(ErrorMgr_ptr self, const char* fmt, va_list args);

// A tag without an entry is enabled.
bool error_mgr_tag_enabled(ErrorMgr_ptr self, const char* tag);
