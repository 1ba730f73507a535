// The hierarchy dumpers of timed models: the extended checker's
// model-language and XML dumpers with URGENT constraints, the types
// `clock` and "T noncontinuous", and the model's time domain (the
// "@TIME_DOMAIN" annotation of the model language, the time_domain
// attribute of the XML root). Everything else goes to the extended dumper.
//
//   TimedHrcPkg_init(env);   // the factories of the smv and xml formats
//   HrcDumper_ptr d = TimedHrcDumperSmv_create(env, out);   // HrcDumper_destroy
#pragma once

#include "caldra/core/hrc/dumpers/CaldraHrcDumperSmv.h"
#include "caldra/core/hrc/dumpers/CaldraHrcDumperXml.h"

class TimedHrcDumperSmv : public CaldraHrcDumperSmv {
public:
  using CaldraHrcDumperSmv::CaldraHrcDumperSmv;
  void dump_snippet(int kind, const HrcSnippetInfo& info) override;
  void dump_var_type(node_ptr type) override;
  void dump_annotations() override;
};

class TimedHrcDumperXml : public CaldraHrcDumperXml {
public:
  using CaldraHrcDumperXml::CaldraHrcDumperXml;
  void dump_snippet(int kind, const HrcSnippetInfo& info) override;
  void dump_var_type(node_ptr type) override;
};

HrcDumper_ptr TimedHrcDumperSmv_create(TesselEnv_ptr env, FILE* output);
HrcDumper_ptr TimedHrcDumperXml_create(TesselEnv_ptr env, FILE* output);
// The types of both timed dumpers: clock, "T noncontinuous", and the
// extended dumper's types.
void timed_hrc_dumper_smv_dump_var_type(HrcDumper_ptr self, node_ptr type);

// Installs both dumpers as the factories of the smv and xml formats; the
// quit does nothing.
void TimedHrcPkg_init(TesselEnv_ptr env);
void TimedHrcPkg_quit(TesselEnv_ptr env);
