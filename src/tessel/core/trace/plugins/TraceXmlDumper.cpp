// The XML trace printers.
#include "tessel/core/trace/plugins/TraceXmlDumper.h"

#include "tessel/core/compile/symb_table/NodeAnonymizerST.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/trace/TraceXmlTag.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"

#include <cstdlib>

namespace {

// Writes the text with XML escapes on the plugin's output. The escapes hold
// no line end, so the stream's idea of the current line stays right.
void print_escaped(TracePlugin_ptr p, const char* text) {
  OStream_ptr out = trace_plugin_out(p);
  FILE* file = OStream_get_stream(out);
  // Without a FILE behind the stream the text is dropped, since the escaping routine can only
  // write to a FILE.
  if (file == nullptr) return;
  // The escaped text goes straight to the FILE, past the stream. What the stream still holds must
  // go out first, or the text would land ahead of the markup meant to precede it.
  OStream_flush(out);
  Utils_str_escape_xml_file(text, file);
}

const char* tag(int t) {
  return TraceXmlTag_to_string(t);
}

} // namespace

TraceXmlDumper::TraceXmlDumper(bool embedded)
    : TracePlugin(embedded ? "TRACE XML EMBEDDED DUMP PLUGIN - an xml element"
                           : "TRACE XML DUMP PLUGIN - an xml document"),
      embedded(embedded) {}

// Prints the symbol to a string first so that it can be escaped. With an anonymizer set, the
// expression is mapped before printing and only the local pointer changes. The string is this
// method's to release.
void TraceXmlDumper::print_symbol(node_ptr symbol) {
  TesselEnv_ptr env = trace->environment;
  if (anonymizer != nullptr)
    symbol = NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(anonymizer), symbol);
  char* text = sprint_node(TesselEnv_wff_printer(env), symbol);
  print_escaped(this, text);
  std::free(text);
}

// The symbol goes into a quoted attribute and the value into the element's content. Both pass
// through virtual print methods, so a derived writer can change either one.
void TraceXmlDumper::print_assignment(node_ptr symbol, node_ptr value) {
  OStream_ptr out = trace_plugin_out(this);
  OStream_printf(out, "\t\t\t<%s variable=\"", tag(TRACE_XML_TAG_VALUE));
  print_symbol(symbol);
  OStream_printf(out, "\">");
  print_list(value);
  OStream_printf(out, "</%s>\n", tag(TRACE_XML_TAG_VALUE));
}

// Leaves the root element open; action closes it as its last output. The id attribute is written
// only for a registered trace, so a reader cannot count on it.
void TraceXmlDumper::print_trace_info() {
  OStream_ptr out = trace_plugin_out(this);
  if (!embedded) OStream_printf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  OStream_printf(out, "<%s type=\"%d\" ", tag(TRACE_XML_TAG_TRACE), Trace_get_type(trace));
  if (Trace_is_registered(trace)) OStream_printf(out, "id=\"%d\" ", Trace_get_id(trace));
  OStream_printf(out, "desc=\"");
  print_escaped(this, Trace_get_desc(trace));
  OStream_printf(out, "\" >\n");
}

// Writes in a fixed order: the root opening, the function values if there are visible ones, a node
// per step, the loop list and the root closing.
int TraceXmlDumper::action() {
  OStream_ptr out = trace_plugin_out(this);
  const unsigned sd = TraceOpt_show_defines(opt) ? 1u : 0u;
  const TraceIteratorType combinatorial = sd != 0 ? TRACE_ITER_COMBINATORIAL : TRACE_ITER_NONE;
  const TraceIteratorType inputs = TRACE_ITER_I_VARS | (sd << 5);
  const TraceIteratorType states = TRACE_ITER_SF_VARS | (sd << 4);

  // One element of the visible assignments of the step in the mask; with
  // `always` also when there is none.
  auto print_section = [&](TraceIter step, TraceIteratorType mask, int section, int k,
                           bool always) {
    // The element is opened by the first visible assignment, so a section whose symbols are all
    // hidden leaves no empty element. The same flag decides whether a closing tag is due.
    bool opened = false;
    auto open = [&] {
      if (opened) return;
      OStream_printf(out, "\t\t<%s id=\"%d\">\n", tag(section), k);
      opened = true;
    };
    if (always) open();
    if (mask != TRACE_ITER_NONE) {
      TraceStepIter it;
      node_ptr symbol, value;
      TRACE_STEP_FOREACH(trace, step, mask, it, symbol, value) {
        if (!trace_plugin_is_visible_symbol(this, symbol)) continue;
        open();
        print_assignment(symbol, value);
      }
    }
    if (opened) OStream_printf(out, "\t\t</%s>\n", tag(section));
  };

  print_trace_info();
  const auto functions = trace_plugin_visible_functions(this);
  if (!functions.empty()) {
    OStream_printf(out, "\t<%s>\n", tag(TRACE_XML_TAG_RIGID_FUNCTIONS));
    for (auto [function, value] : functions) {
      OStream_printf(out, "\t\t<%s function=\"", tag(TRACE_XML_TAG_VALUE));
      print_symbol(function);
      OStream_printf(out, "\">");
      print_list(value);
      OStream_printf(out, "</%s>\n", tag(TRACE_XML_TAG_VALUE));
    }
    OStream_printf(out, "\t</%s>\n", tag(TRACE_XML_TAG_RIGID_FUNCTIONS));
  }

  std::vector<int> loops;
  const TracePluginSlice slice = trace_plugin_slice(this);
  int k = slice.first_number;
  for (TraceIter step = slice.first; step != slice.end; step = TraceIter_get_next(step), ++k) {
    // The sections below read the values of the defines, so these are evaluated first.
    if (sd != 0) trace_step_evaluate_defines(trace, step);
    print_section(step, combinatorial, TRACE_XML_TAG_COMBINATORIAL, k, false);
    print_section(step, inputs, TRACE_XML_TAG_INPUT, k, false);
    // The node of step k - 1 is closed only now, after the combinatorial and input sections of
    // step k, so what leads to a step sits in the node before it but carries the id of the step it
    // leads to. For steps 1 and 2, node 1 holds state 1, combinatorial 2 and input 2, and node 2
    // holds state 2.
    if (k != slice.first_number) {
      OStream_printf(out, "\t</%s>\n", tag(TRACE_XML_TAG_NODE));
      // What leads from the previous step to this one (nothing for plain
      // traces; derived writers add their own elements).
      print_transition(k);
    }
    OStream_printf(out, "\t<%s>\n", tag(TRACE_XML_TAG_NODE));
    // The state element is written even when it has no visible assignment, so every node has one.
    print_section(step, states, TRACE_XML_TAG_STATE, k, true);
    if (Trace_step_is_loopback(trace, step)) loops.push_back(k);
  }
  // Closes the node of the last step, which the loop leaves open because a node is closed only
  // when the next step begins.
  OStream_printf(out, "\t</%s>\n", tag(TRACE_XML_TAG_NODE));

  OStream_printf(out, "\t<%s> ", tag(TRACE_XML_TAG_LOOPS));
  // The separator comes before every number but the first, and a space follows each one: loops at
  // steps 2 and 4 give "2 ,4 ".
  for (std::size_t i = 0; i < loops.size(); ++i)
    OStream_printf(out, i == 0 ? "%d " : ",%d ", loops[i]);
  OStream_printf(out, "</%s>\n", tag(TRACE_XML_TAG_LOOPS));
  OStream_printf(out, "</%s>\n", tag(TRACE_XML_TAG_TRACE));
  return 0;
}

TracePlugin_ptr TraceXmlDumper_create(bool embedded) {
  return new TraceXmlDumper(embedded);
}
