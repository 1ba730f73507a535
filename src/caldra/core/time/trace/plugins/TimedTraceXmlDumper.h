// The XML writers of infinite and timed traces: the framework's XML trace
// writer, which adds the list of diverging symbols after the opening of the
// trace and, for a timed trace in a timed model, a "transition" element
// between the nodes of steps k - 1 and k with the timing of step k - 1:
//
//   <diverging-symbols>
//           <diverging-symbol>d</diverging-symbol>
//   </diverging-symbols>
//   <transition id="2" type="discrete"/>
//   <transition id="3" type="timed" from="0.0" to="2.5" delta="2.5">
//           <noncontinuous_variables>
//                   <noncontinuous variable="m">1</noncontinuous>
//           </noncontinuous_variables>
//   </transition>
//
// A transition whose delay is unset (an incomplete trace) gets no element.
// Every text written (symbols, times, values) is escaped as the framework
// writer escapes its own, so traces over quoted names read back. An
// embedded writer leaves the XML declaration to the enclosing document.
#pragma once

#include "tessel/core/trace/plugins/TraceXmlDumper.h"

class InfiniteTraceXmlDumper : public TraceXmlDumper {
public:
  explicit InfiniteTraceXmlDumper(bool embedded) : TraceXmlDumper(embedded) {}
  void print_trace_info() override;
};

class TimedTraceXmlDumper : public InfiniteTraceXmlDumper {
public:
  explicit TimedTraceXmlDumper(bool embedded) : InfiniteTraceXmlDumper(embedded) {}
  void print_transition(int step) override;
};

TracePlugin_ptr InfiniteTraceXmlDumper_create(bool embedded);
TracePlugin_ptr TimedTraceXmlDumper_create(bool embedded);
void InfiniteTraceXmlDumper_destroy(TracePlugin_ptr self);
void TimedTraceXmlDumper_destroy(TracePlugin_ptr self);

// The framework's heading, then the diverging symbols of an infinite or
// timed trace that has any.
void infinite_trace_xml_dumper_print_trace_info(InfiniteTraceXmlDumper* self);
// The transition element before step k (k > 1) of a timed trace.
void timed_trace_xml_dumper_print_transition(TimedTraceXmlDumper* self, int k);

// The element names added to the framework's format.
#define TIMED_XML_TAG_DIVERGING_SYMBOLS "diverging-symbols"
#define TIMED_XML_TAG_DIVERGING_SYMBOL "diverging-symbol"
#define TIMED_XML_TAG_TRANSITION "transition"
#define TIMED_XML_TAG_NONCONTINUOUS_VARIABLES "noncontinuous_variables"
#define TIMED_XML_TAG_NONCONTINUOUS "noncontinuous"
