// The XML trace printers: a whole document (with the XML declaration) or one
// "counter-example" element to embed in a larger document, in the format of
// TraceXmlTag.h that the XML loader reads back. Every text written (symbols,
// values, the description) is escaped.
//
//   TracePlugin_ptr doc = TraceXmlDumper_create(false);
//   TracePlugin_action(doc, trace, opt);   // <?xml ...?><counter-example ...>...
//
// Between the node elements of two shown steps k - 1 and k the writer calls
// print_transition(k), which writes nothing here.
#pragma once

#include "tessel/core/trace/plugins/TracePlugin.h"

class TraceXmlDumper : public TracePlugin {
public:
  explicit TraceXmlDumper(bool embedded);
  int action() override;
  void print_symbol(node_ptr symbol) override;
  void print_assignment(node_ptr symbol, node_ptr value) override;
  // The XML declaration (documents only) and the opening of the root.
  void print_trace_info() override;
  bool embedded;
};

TracePlugin_ptr TraceXmlDumper_create(bool embedded);
