// The decision-diagram manager of an environment: one package manager whose
// ADD leaves are expressions (TRUE and FALSE, numbers, words, FAILURE nodes)
// and whose callbacks print leaves with the wff printer and report the
// package's type and fatal errors through the error manager.
//
//   DDMgr_ptr dd = DDMgr_create(env);      // Dd_init does this for the env
//   DdManager* raw = DDMgr_get_dd_manager(dd);
//   DDMgr_destroy(dd);                     // quits the package manager
//
// The error handlers never return: they end the running command through the
// error manager (status 1); the manager stays usable afterwards.
#pragma once

#include "libs/dd/cudd/cudd.h"
#include "tessel/core/utils/object.h"

#include <cstdio>

class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;

class DDMgr : public EnvObject {
public:
  explicit DDMgr(TesselEnv_ptr env);
  ~DDMgr() override;
  DDMgr(const DDMgr&) = delete;
  DDMgr& operator=(const DDMgr&) = delete;

  void finalize(void* arg) override;

  DdManager* dd = nullptr;       // the package manager, owned
  ErrorMgr_ptr errors = nullptr; // where failures are reported, not owned
  FILE* out = nullptr;           // the package's output: forwards to the output stream
  FILE* err = nullptr;           // the package's errors: forward to the error stream
  unsigned memory_failures = 0;  // the failures reported for want of memory
};
typedef DDMgr* DDMgr_ptr;

#define DD_MGR(x) (static_cast<DDMgr_ptr>(x))

// A new manager; an engine that cannot start is reported ("init_dd_package:
// Unable to initialize the manager.").
DDMgr_ptr DDMgr_create(TesselEnv_ptr env);
void DDMgr_destroy(DDMgr_ptr self);
// The package manager, for code that calls the package directly.
DdManager* DDMgr_get_dd_manager(DDMgr_ptr self);
// The manager under "+2_dd_manager", or null.
DDMgr_ptr DDMgr_get_instance(TesselEnv_ptr env);

// Reports a failure of the layer: "%s" with the text, through the error
// manager (the running command ends with status 1). An interrupt that made
// the package give up unwinds as an interrupt instead; a package out of
// memory (or past its node or memory bound) says so instead of the text,
// and is counted.
[[noreturn]] void DDMgr_report(DDMgr_ptr self, const char* text);
// How many failures DDMgr_report has reported for want of memory.
unsigned DDMgr_memory_failures(DDMgr_ptr self);
