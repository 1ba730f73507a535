// The model-language hierarchy dumper of the extended checker: the base
// "smv" dumper with the sections the base does not know, frozen functions
// (FUN), predicates (PRED), mirror variables (MIRROR), KLTL problems
// (KLTLPROBLEM), parameter-synthesis problems (PARSYNTH) and property
// patterns (DEFINE_PROPERTY), and the types integer, real, function types
// and arrays indexed by integers. Everything else goes to the base.
//
//   HrcDumper_ptr d = CaldraHrcDumperSmv_create(env, out);   // HrcDumper_destroy
//
// Derived dumpers override dump_snippet and dump_var_type and call these
// for what they do not handle themselves.
#pragma once

#include "tessel/core/hrc/dumpers/HrcDumperSmv.h"

class CaldraHrcDumperSmv : public HrcDumperSmv {
public:
  using HrcDumperSmv::HrcDumperSmv;
  void dump_snippet(int kind, const HrcSnippetInfo& info) override;
  void dump_var_type(node_ptr type) override;
};

HrcDumper_ptr CaldraHrcDumperSmv_create(TesselEnv_ptr env, FILE* output);
void caldra_hrc_dumper_smv_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info);
void caldra_hrc_dumper_smv_dump_comment(HrcDumper_ptr self, const char* text);
void caldra_hrc_dumper_smv_dump_header(HrcDumper_ptr self, const char* text);
void caldra_hrc_dumper_smv_dump_annotations(HrcDumper_ptr self);
// The types of both extended dumpers: integer, real, function types
// ("a * b -> r") and arrays indexed by integers, nested types through the
// dumper's own dump_var_type; the others as the base writes them.
void caldra_hrc_dumper_smv_dump_var_type(HrcDumper_ptr self, node_ptr type);
