// The XML trace loader: reads a document of the format of TraceXmlTag.h into
// a new trace over the symbols of the current model, checking that every
// value names a symbol of the trace's language, sits in the section of its
// kind and type-checks.
//
//   TraceXmlLoader_ptr l = TraceXmlLoader_create("t.xml", true, true);
//   Trace_ptr t = TraceLoader_load_trace(l, st, symbols);  // frozen, unregistered; null on failure
//   TraceXmlLoader_destroy(l);
//
// The file is untrusted input. It is read with the push parser of libxml2
// with no network access, no entity substitution and no document type
// declaration at all (a DOCTYPE fails the load, so no external subset or
// entity is ever loaded or expanded). Names, values and assignments are
// bounded; a step id must be a decimal number that the file's size can
// account for (missing steps before it are made empty); the trace type must
// be 0 (counterexample) or 1 (simulation); loop steps must exist. Every
// failure prints a message on the error stream and gives null.
//
// Derived loaders (traces of other kinds) accept more elements through
// `unknown_tag_begin` / `unknown_tag_end` and make their own traces with
// `make_trace`.
#pragma once

#include "tessel/core/trace/loaders/TraceLoader.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class TraceXmlLoader : public TraceLoader {
public:
  // The longest name (of a "variable" or "function" attribute) and value
  // text accepted, and the longest assignment handed to the parser.
  static constexpr std::size_t kMaxName = 16381;
  static constexpr std::size_t kMaxText = 16381;
  static constexpr std::size_t kMaxAssignment = 32767;
  // The shortest element that names a step, <s id="1"/>: a file of n bytes
  // describes at most n / kStepBytes + 1 steps.
  static constexpr long kStepBytes = 11;

  using Attributes = std::vector<std::pair<std::string, std::string>>;

  TraceXmlLoader(const char* path, bool halt_on_undefined, bool halt_on_wrong_section);
  void finalize(void* arg) override;
  Trace_ptr load(SymbTable_ptr st, NodeList_ptr symbols) override;

  // Element hooks of derived loaders: true when the element is theirs.
  virtual bool unknown_tag_begin(const char*, const Attributes&) { return false; }
  virtual bool unknown_tag_end(const char*) { return false; }
  // The trace being loaded; the default is Trace_create.
  virtual Trace_ptr make_trace(SymbTable_ptr st, const char* desc, TraceType type,
                               NodeList_ptr symbols, bool is_volatile);

  // Called by the parser's callbacks.
  void tag_begin(const char* name, const Attributes& attributes);
  void tag_end(const char* name);
  void characters(const char* text, int len);
  // Ends the load with a message on the error stream.
  void fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  std::string path;
  bool halt_on_undefined;
  bool halt_on_wrong_section;

  // ---- During a load ----
  TesselEnv_ptr env = nullptr;
  void* parser = nullptr; // the libxml2 push parser context
  Trace_ptr trace = nullptr;
  TraceIter step = nullptr;
  int section = -1; // the enclosing section element (state, combinatorial, input, rigid-functions)
  bool error = false;
  int time = 1; // the current step, 1-based
  bool collecting = false;
  long max_steps = 1;
  std::string name_buffer;
  std::string text_buffer;
  std::vector<int> loops;
  std::unordered_set<node_ptr> reported;
};
typedef TraceXmlLoader* TraceXmlLoader_ptr;

TraceXmlLoader_ptr TraceXmlLoader_create(const char* path, bool halt_on_undefined,
                                         bool halt_on_wrong_section);
void TraceXmlLoader_destroy(TraceXmlLoader_ptr self);
