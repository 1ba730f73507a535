// The XML writers of infinite and timed traces.
#include "caldra/core/time/trace/plugins/TimedTraceXmlDumper.h"

#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/trace/plugins/TimedTracePlugins.h"

#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Writes the diverging symbols and the transition timing as XML elements amid the framework
// writer's output. The class overrides only forward to the two free functions, which return
// without adding anything when the trace has no such data. Timing, loop and interval are worked
// out by the helpers shared with the text printers, so both kinds of output agree on which step a
// value belongs to.
void infinite_trace_xml_dumper_print_trace_info(InfiniteTraceXmlDumper* self) {
  // Qualified to reach the framework's version; the virtual call would come back here. It runs
  // first so that the symbols follow the opening of the trace.
  self->TraceXmlDumper::print_trace_info();
  if (!infinite_trace_is_infinite(self->trace)) return;
  NodeList_ptr symbols = InfiniteTrace_get_diverging_symbs(INFINITE_TRACE(self->trace));
  // Returning before the opening tag avoids an empty list element.
  if (NodeList_is_empty(symbols)) return;
  OStream_ptr out = trace_plugin_out(self);
  OStream_printf(out, "\t<%s>\n", TIMED_XML_TAG_DIVERGING_SYMBOLS);
  for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    OStream_printf(out, "\t\t<%s>", TIMED_XML_TAG_DIVERGING_SYMBOL);
    TracePlugin_print_symbol(self, NodeList_get_elem_at(symbols, i));
    OStream_printf(out, "</%s>\n", TIMED_XML_TAG_DIVERGING_SYMBOL);
  }
  OStream_printf(out, "\t</%s>\n", TIMED_XML_TAG_DIVERGING_SYMBOLS);
}

void InfiniteTraceXmlDumper::print_trace_info() {
  infinite_trace_xml_dumper_print_trace_info(this);
}

void timed_trace_xml_dumper_print_transition(TimedTraceXmlDumper* self, int k) {
  if (!timed_trace_plugin_shows_timing(self)) return;
  TesselEnv_ptr env = self->trace->environment;
  OStream_ptr out = trace_plugin_out(self);
  const TimedTransition t = timed_trace_transition(self, k, k);
  // Nothing is known of a transition whose delay is unset (an incomplete
  // trace): no element, so that the file reads back the same.
  if (t.delta == nullptr) return;
  if (timed_trace_util_is_zero(env, timed_trace_time_domain(env), t.delta)) {
    OStream_printf(out, "\t<%s id=\"%d\" type=\"discrete\"/>\n", TIMED_XML_TAG_TRANSITION, k);
    return;
  }
  // The id is k although the timing is that of step k - 1: id 3 carries the time and delay of step
  // 2, which is how the loader assigns them.
  OStream_printf(out, "\t<%s id=\"%d\" type=\"timed\" from=\"", TIMED_XML_TAG_TRANSITION, k);
  // Once the loop has begun the start is the keyword instead of a constant. With limit k and a
  // loop starting at step 3, this already applies to id 3.
  if (t.loop == nullptr)
    timed_trace_print_timing(self, t.from_time);
  else
    OStream_printf(out, "time");
  OStream_printf(out, "\" to=\"");
  timed_trace_print_timing(self, t.to_time); // step k: the from step is never the last
  OStream_printf(out, "\" delta=\"");
  timed_trace_print_timing(self, t.delta);
  OStream_printf(out, "\">");

  // The step whose non-continuous values the elapse shows: the from step,
  // else step k, whichever has iota FALSE.
  TraceIter interval = timed_trace_interval_step(self, t);
  if (interval != nullptr) {
    // The line break is written only when a child element follows; otherwise the closing tag stays
    // on the line of the opening one.
    OStream_printf(out, "\n");
    const auto values = timed_trace_noncontinuous_values(self, interval);
    // Unlike the explainer, an empty set of values still gets an element: its presence alone tells
    // the loader that iota is FALSE, and leaving it out would lose that on reading back.
    if (values.empty()) {
      OStream_printf(out, "\t\t<%s/>\n", TIMED_XML_TAG_NONCONTINUOUS_VARIABLES);
    } else {
      OStream_printf(out, "\t\t<%s>\n", TIMED_XML_TAG_NONCONTINUOUS_VARIABLES);
      for (auto [symbol, value] : values) {
        OStream_printf(out, "\t\t\t<%s variable=\"", TIMED_XML_TAG_NONCONTINUOUS);
        // Symbols and values go through the plugin's own printing, which escapes them, while the
        // fixed tags go straight to the stream.
        TracePlugin_print_symbol(self, symbol);
        OStream_printf(out, "\">");
        TracePlugin_print_list(self, value);
        OStream_printf(out, "</%s>\n", TIMED_XML_TAG_NONCONTINUOUS);
      }
      OStream_printf(out, "\t\t</%s>\n", TIMED_XML_TAG_NONCONTINUOUS_VARIABLES);
    }
  }
  OStream_printf(out, "\t</%s>\n", TIMED_XML_TAG_TRANSITION);
}

void TimedTraceXmlDumper::print_transition(int k) {
  timed_trace_xml_dumper_print_transition(this, k);
}

TracePlugin_ptr InfiniteTraceXmlDumper_create(bool embedded) {
  return new InfiniteTraceXmlDumper(embedded);
}

TracePlugin_ptr TimedTraceXmlDumper_create(bool embedded) {
  return new TimedTraceXmlDumper(embedded);
}

void InfiniteTraceXmlDumper_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}

void TimedTraceXmlDumper_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}
