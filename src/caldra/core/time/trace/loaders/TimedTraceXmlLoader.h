// The XML readers of infinite and timed traces: the framework's XML trace
// loader, which makes an infinite (timed) trace and reads the elements the
// writers of plugins/TimedTraceXmlDumper add.
//
//   TimedTraceXmlLoader_ptr l = TimedTraceXmlLoader_create("t.xml", true, true);
//   Trace_ptr t = TraceLoader_load_trace(l, st, symbols);  // null on failure
//   TimedTraceXmlLoader_destroy(l);
//
// Reading rules of a timed trace. Each "transition" element gives step
// id - 1 its time (the "from" constant, else the running time), delay
// ("delta", zero for a discrete transition) and iota TRUE; the running time
// becomes "to", or the keyword `time` after a discrete transition. A
// "noncontinuous_variables" element turns iota FALSE at step id - 1 when the
// step before it was left by a time elapse with iota TRUE; the values inside
// are not kept. At the end the last step gets the running time and, without
// a loopback, iota (FALSE after an elapse from an iota TRUE step, else
// TRUE), with one, the iota and delay of the first loopback step.
//
// What the readers do not know (other elements and attributes, a type other
// than "discrete" or "timed", a "from" that is no constant, a value that
// does not parse, an id below 2 or beyond the step after the last read, a
// "noncontinuous_variables" element outside a transition) is reported by the
// framework as "Invalid TAG : <...> Encountered in XML File" and fails the
// load. A diverging symbol whose text does not parse is skipped. In an
// untimed model the timed reader knows no element.
#pragma once

#include "tessel/core/trace/loaders/TraceXmlLoader.h"

class InfiniteTraceXmlLoader : public TraceXmlLoader {
public:
  // The loader's section inside the "diverging-symbols" element.
  static constexpr int kDivergingSection = 9;

  InfiniteTraceXmlLoader(const char* path, bool halt_on_undefined, bool halt_on_wrong_section)
      : TraceXmlLoader(path, halt_on_undefined, halt_on_wrong_section) {}
  void finalize(void* arg) override;
  bool unknown_tag_begin(const char* name, const Attributes& attributes) override;
  bool unknown_tag_end(const char* name) override;
  Trace_ptr make_trace(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile) override;
};
typedef InfiniteTraceXmlLoader* InfiniteTraceXmlLoader_ptr;

class TimedTraceXmlLoader : public InfiniteTraceXmlLoader {
public:
  TimedTraceXmlLoader(const char* path, bool halt_on_undefined, bool halt_on_wrong_section)
      : InfiniteTraceXmlLoader(path, halt_on_undefined, halt_on_wrong_section) {}
  void finalize(void* arg) override;
  Trace_ptr load(SymbTable_ptr st, NodeList_ptr symbols) override;
  bool unknown_tag_begin(const char* name, const Attributes& attributes) override;
  bool unknown_tag_end(const char* name) override;
  Trace_ptr make_trace(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile) override;

  node_ptr running_time = nullptr; // the time reached by the transitions read
  int transition_id = -1;          // inside a transition element, else -1
};
typedef TimedTraceXmlLoader* TimedTraceXmlLoader_ptr;

InfiniteTraceXmlLoader_ptr InfiniteTraceXmlLoader_create(const char* path, bool halt_on_undefined,
                                                         bool halt_on_wrong_section);
TimedTraceXmlLoader_ptr TimedTraceXmlLoader_create(const char* path, bool halt_on_undefined,
                                                   bool halt_on_wrong_section);
void InfiniteTraceXmlLoader_destroy(InfiniteTraceXmlLoader_ptr self);
void TimedTraceXmlLoader_destroy(TimedTraceXmlLoader_ptr self);

Trace_ptr infinite_trace_xml_loader_load(InfiniteTraceXmlLoader_ptr self, SymbTable_ptr st,
                                         NodeList_ptr symbols);
Trace_ptr timed_trace_xml_loader_load(TimedTraceXmlLoader_ptr self, SymbTable_ptr st,
                                      NodeList_ptr symbols);
bool infinite_trace_xml_loader_try_handle_invalid_tag_begin(
    InfiniteTraceXmlLoader_ptr self, const char* name,
    const TraceXmlLoader::Attributes& attributes);
bool infinite_trace_xml_loader_try_handle_invalid_tag_end(InfiniteTraceXmlLoader_ptr self,
                                                          const char* name);
bool timed_trace_xml_loader_try_handle_invalid_tag_begin(
    TimedTraceXmlLoader_ptr self, const char* name, const TraceXmlLoader::Attributes& attributes);
bool timed_trace_xml_loader_try_handle_invalid_tag_end(TimedTraceXmlLoader_ptr self,
                                                       const char* name);
