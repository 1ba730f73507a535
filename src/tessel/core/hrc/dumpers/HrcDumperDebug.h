// The dumper of the "debug" format: one line per snippet of the dump walk,
// "Begin " and/or "End " and the snippet's name, at the current indentation.
// Kinds without a name go to the base dumper.
//
//   HrcDumper_ptr d = HrcDumperDebug_create(env, out);
#pragma once

#include "tessel/core/hrc/dumpers/HrcDumper.h"

class HrcDumperDebug : public HrcDumper {
public:
  using HrcDumper::HrcDumper;
  void dump_snippet(int kind, const HrcSnippetInfo& info) override;
};

HrcDumper_ptr HrcDumperDebug_create(TesselEnv_ptr env, FILE* output);
// The name of a snippet kind in the debug format, null for a kind without one.
const char* HrcDumperDebug_snippet_name(int kind);
