// The XML hierarchy dumper of the extended checker: the base "xml" dumper
// with elements for frozen functions (Functions, Function), predicates and
// mirrors (Predicates, Pred, Mirror), KLTL problems (KltlProblem),
// parameter-synthesis problems (ParSynthProblem) and property patterns
// (DefineProperty), and the types of the model-language dumper. Everything
// else goes to the base; every node text is escaped.
//
//   HrcDumper_ptr d = CaldraHrcDumperXml_create(env, out);   // HrcDumper_destroy
#pragma once

#include "tessel/core/hrc/dumpers/HrcDumperXml.h"

class CaldraHrcDumperXml : public HrcDumperXml {
public:
  using HrcDumperXml::HrcDumperXml;
  void dump_snippet(int kind, const HrcSnippetInfo& info) override;
  void dump_var_type(node_ptr type) override;
};

HrcDumper_ptr CaldraHrcDumperXml_create(TesselEnv_ptr env, FILE* output);
void caldra_hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info);
void caldra_hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text);

// Installs both extended dumpers as the factories of the smv and xml
// formats; CaldraHrc_quit leaves them.
void CaldraHrc_init(TesselEnv_ptr env);
void CaldraHrc_quit(TesselEnv_ptr env);
