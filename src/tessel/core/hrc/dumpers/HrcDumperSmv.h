// The dumper of the "smv" format: the module hierarchy written back as a
// model file in the model language, one MODULE per module type, with what
// the module's instance holds in the order of the dump walk. With the module
// suffix, every module but the root gets "_hrc" after its name, in its
// MODULE line and in every instance declaration.
//
//   HrcDumper_ptr d = HrcDumperSmv_create(env, out);
//
// Frozen functions, urgent assignments and types the base cannot write are
// internal errors that end the dump; URGENT sections, predicates, mirrors
// and problems are not written.
#pragma once

#include "tessel/core/hrc/dumpers/HrcDumper.h"

class HrcDumperSmv : public HrcDumper {
public:
  using HrcDumper::HrcDumper;
  void dump_snippet(int kind, const HrcSnippetInfo& info) override;
  // "-- " and the text, without a newline.
  void dump_comment(const char* text) override;
  // A boxed header of rules of "=" (columns wide) around the text.
  void dump_header(const char* text) override;
  void dump_annotations() override {}
};

HrcDumper_ptr HrcDumperSmv_create(TesselEnv_ptr env, FILE* output);
void hrc_dumper_smv_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info);
void hrc_dumper_smv_dump_comment(HrcDumper_ptr self, const char* text);
void hrc_dumper_smv_dump_header(HrcDumper_ptr self, const char* text);
