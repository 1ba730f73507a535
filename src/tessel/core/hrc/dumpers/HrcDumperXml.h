// The dumper of the "xml" format: the module hierarchy as an XML document
// whose root element SmvHRC carries the hierarchy namespace, with one Module
// element per module type and nested elements for its parameters, instances,
// declarations, assignments, constraints, fairness constraints, properties
// and the parser's syntax errors.
//
//   HrcDumper_ptr d = HrcDumperXml_create(env, out);
//
// Every text that comes from the model (names, types, expressions, file
// names, tokens, messages) is escaped, so the document is well formed
// whatever the identifiers hold. With indentation disabled the document is
// one line.
#pragma once

#include "tessel/core/hrc/dumpers/HrcDumper.h"

#include <string>

// The namespace of the root element.
#define HRC_XML_NAMESPACE "urn:wardex:hierarchy"

class HrcDumperXml : public HrcDumper {
public:
  using HrcDumper::HrcDumper;
  void dump_snippet(int kind, const HrcSnippetInfo& info) override;
  // "<!-- ", the text, " -->", then a newline when indenting.
  void dump_comment(const char* text) override;

  // The expression printed by the printer, escaped.
  void dump_escaped_node(node_ptr n);
  // The text escaped.
  void dump_escaped(const std::string& text);
};

HrcDumper_ptr HrcDumperXml_create(TesselEnv_ptr env, FILE* output);
void hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info);
void hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text);
void hrc_dumper_xml_dump_escaped_node(HrcDumper_ptr self, node_ptr n);

// The text as XML character data: the five special characters as entities,
// characters from tab to "!" as decimal references ("&#032;" for a space),
// and what XML cannot hold (other control characters, bytes that are not
// UTF-8) as the replacement character "&#65533;".
std::string Hrc_xml_escape(const std::string& text);
