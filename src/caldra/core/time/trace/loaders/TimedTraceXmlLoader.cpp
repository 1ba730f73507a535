// The XML readers of infinite and timed traces.
#include "caldra/core/time/trace/loaders/TimedTraceXmlLoader.h"

#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/trace/plugins/TimedTraceXmlDumper.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstring>
#include <string>

namespace {

// Reads infinite and timed traces from XML by handling the tags that the general trace loader
// passes on as unknown. Handlers share state on the loader: the open section, the number of the
// current transition, and the running time reached so far. A transition's timing is written on the
// step it leaves, and the running time carries its end forward to the next transition. After
// parsing, the load function completes the last step from the running time and, if there is a
// loopback, from the step it returns to. The timed handlers try their own tags first and then fall
// back on the infinite ones.
bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The text read as an expression, flattened in the trace's symbol table and
// normalised; null when it does not parse or flatten.
node_ptr expression_of_text(TraceXmlLoader_ptr l, const std::string& text) {
  TesselEnv_ptr env = l->env;
  node_ptr result = nullptr;
  node_ptr parsed = Nil;
  // Errors raised while flattening or normalising end the protected block with a non-zero status
  // instead of leaving this function. Since parsed lives outside the block, the tree can be freed
  // on failure too.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (Parser_ReadSimpExprFromString(env, text.c_str(), &parsed) != 0) return;
    // The parser wraps its result: the expression is the right child of the SIMPWFF node's left
    // child, so the wrapper and that child are checked before being opened.
    if (parsed == Nil || node_get_type(parsed) != SIMPWFF || car(parsed) == Nil) return;
    node_ptr flat = Compile_FlattenSexp(Trace_get_symb_table(l->trace), cdr(car(parsed)), Nil);
    result = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), flat);
  });
  if (parsed != Nil) NodeMgr_free_node(TesselEnv_nodes(env), parsed);
  return status == 0 ? result : nullptr;
}

// A decimal number of at most nine digits, or -1.
int small_decimal(const std::string& text) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow. Signs and blanks give -1 as well.
  if (text.empty() || text.size() > 9) return -1;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool is_constant_time(node_ptr n) {
  if (n == nullptr) return false;
  const int t = node_get_type(n);
  return t == NUMBER || t == NUMBER_FRAC || t == NUMBER_REAL;
}

// Guards the timed handlers, which call get_clock_zero and would stop in an untimed or unset
// domain.
bool timed_model(TesselEnv_ptr env) {
  const int domain = timed_trace_time_domain(env);
  return domain != TIME_DOMAIN_UNTIMED && domain != TIME_DOMAIN_NOT_SET;
}

// The transition element's attributes: false for one the reader does not
// know or cannot read.
bool read_transition(TimedTraceXmlLoader_ptr l, const TraceXmlLoader::Attributes& attributes) {
  TesselEnv_ptr env = l->env;
  // Defaults for attributes that are absent: the transition starts where the previous one ended
  // and takes no time. The start is taken before the loop, so a "to" read first cannot change it.
  node_ptr from = l->running_time;
  node_ptr delta = get_clock_zero(env);
  // Keys are recognised by their prefix. Both "type" (when discrete) and "to" set the running
  // time, so the one that comes later among the attributes decides it.
  for (const auto& [key, value] : attributes) {
    if (starts_with(key, "id")) {
      l->transition_id = small_decimal(value);
    } else if (starts_with(key, "type")) {
      if (starts_with(value, "discrete"))
        l->running_time = NodeMgr_find_node(TesselEnv_nodes(env), TIME, Nil, Nil);
      else if (!starts_with(value, "timed"))
        return false;
    } else if (starts_with(key, "from")) {
      node_ptr f = expression_of_text(l, value);
      // A constant replaces the start time. The keyword TIME leaves the running time in place, and
      // anything else is refused.
      if (is_constant_time(f))
        from = f;
      else if (f == nullptr || node_get_type(f) != TIME)
        return false;
    } else if (starts_with(key, "to")) {
      node_ptr t = expression_of_text(l, value);
      if (t == nullptr) return false;
      l->running_time = t;
    } else if (starts_with(key, "delta")) {
      node_ptr d = expression_of_text(l, value);
      if (d == nullptr) return false;
      delta = d;
    } else {
      return false;
    }
  }
  const int steps = Trace_get_length(l->trace) + 1;
  // A transition is numbered after the step it leads to, so the smallest id is 2. This also
  // refuses an id that was absent or unreadable, which is -1. With a length of 2 there are 3 steps
  // and ids 2 to 4 are accepted.
  if (l->transition_id < 2 || l->transition_id > steps + 1) return false;
  // The timing belongs to the step before: for id 2 with from 0, to 2.5 and delta 2.5, step 1 gets
  // time 0 and delta 2.5, and 2.5 stays behind as the running time.
  TraceIter step = Trace_ith_iter(l->trace, static_cast<unsigned>(l->transition_id - 1));
  TimedTraceVarFrame_set_time(step, from);
  TimedTraceVarFrame_set_delta(step, delta);
  // TRUE is provisional: the non-continuous variables element inside the same transition may turn
  // it to FALSE.
  TimedTraceVarFrame_set_iota(step, ExprMgr_true(TesselEnv_exprs(env)));
  return true;
}

} // namespace

// ---- Infinite traces -------------------------------------------------------------

void InfiniteTraceXmlLoader::finalize(void*) {
  delete this;
}

Trace_ptr InfiniteTraceXmlLoader::make_trace(SymbTable_ptr st, const char* desc, TraceType type,
                                             NodeList_ptr symbols, bool is_volatile) {
  // No diverging symbols are given here; they are added one by one as their closing tags are read.
  return InfiniteTrace_create(st, desc, type, symbols, nullptr, is_volatile, false);
}

bool InfiniteTraceXmlLoader::unknown_tag_begin(const char* name, const Attributes& attributes) {
  return infinite_trace_xml_loader_try_handle_invalid_tag_begin(this, name, attributes);
}

bool InfiniteTraceXmlLoader::unknown_tag_end(const char* name) {
  return infinite_trace_xml_loader_try_handle_invalid_tag_end(this, name);
}

bool infinite_trace_xml_loader_try_handle_invalid_tag_begin(InfiniteTraceXmlLoader_ptr self,
                                                            const char* name,
                                                            const TraceXmlLoader::Attributes&) {
  if (std::strcmp(name, TIMED_XML_TAG_DIVERGING_SYMBOLS) == 0) {
    self->section = InfiniteTraceXmlLoader::kDivergingSection;
    return true;
  }
  if (std::strcmp(name, TIMED_XML_TAG_DIVERGING_SYMBOL) == 0) {
    // The element counts only inside its section; elsewhere it is left unhandled.
    if (self->section != InfiniteTraceXmlLoader::kDivergingSection) return false;
    self->collecting = true;
    return true;
  }
  return false;
}

bool infinite_trace_xml_loader_try_handle_invalid_tag_end(InfiniteTraceXmlLoader_ptr self,
                                                          const char* name) {
  if (std::strcmp(name, TIMED_XML_TAG_DIVERGING_SYMBOLS) == 0) {
    self->section = -1;
    return true;
  }
  if (std::strcmp(name, TIMED_XML_TAG_DIVERGING_SYMBOL) == 0) {
    if (self->section != InfiniteTraceXmlLoader::kDivergingSection) return false;
    self->collecting = false;
    node_ptr symbol = expression_of_text(self, self->text_buffer);
    // Text that gives no expression adds no symbol, yet the tag still counts as handled.
    if (symbol != nullptr) infinite_trace_add_diverging_symbol(INFINITE_TRACE(self->trace), symbol);
    return true;
  }
  return false;
}

Trace_ptr infinite_trace_xml_loader_load(InfiniteTraceXmlLoader_ptr self, SymbTable_ptr st,
                                         NodeList_ptr symbols) {
  // The qualified name bypasses virtual dispatch. A timed loader's own load leads here, so a
  // virtual call would come back to it without end.
  return self->TraceXmlLoader::load(st, symbols);
}

// ---- Timed traces ------------------------------------------------------------------

void TimedTraceXmlLoader::finalize(void*) {
  delete this;
}

Trace_ptr TimedTraceXmlLoader::make_trace(SymbTable_ptr st, const char* desc, TraceType type,
                                          NodeList_ptr symbols, bool is_volatile) {
  // The trace must be a timed one, because the handlers write timing on its steps and the setters
  // stop on any other kind of step.
  return TimedTrace_create(st, desc, type, symbols, nullptr, is_volatile, false);
}

bool TimedTraceXmlLoader::unknown_tag_begin(const char* name, const Attributes& attributes) {
  return timed_trace_xml_loader_try_handle_invalid_tag_begin(this, name, attributes);
}

bool TimedTraceXmlLoader::unknown_tag_end(const char* name) {
  return timed_trace_xml_loader_try_handle_invalid_tag_end(this, name);
}

Trace_ptr TimedTraceXmlLoader::load(SymbTable_ptr st, NodeList_ptr symbols) {
  return timed_trace_xml_loader_load(this, st, symbols);
}

bool timed_trace_xml_loader_try_handle_invalid_tag_begin(
    TimedTraceXmlLoader_ptr self, const char* name, const TraceXmlLoader::Attributes& attributes) {
  // In an untimed or unset domain every tag is declined, including those for diverging symbols.
  if (!timed_model(self->env)) return false;
  if (std::strcmp(name, TIMED_XML_TAG_TRANSITION) == 0) return read_transition(self, attributes);
  if (std::strcmp(name, TIMED_XML_TAG_NONCONTINUOUS_VARIABLES) == 0) {
    // Outside a transition the id is -1, so the element is refused there.
    if (self->transition_id < 2) return false;
    TraceIter s = Trace_ith_iter(self->trace, static_cast<unsigned>(self->transition_id - 1));
    TraceIter p = TraceIter_get_prev(s);
    ExprMgr_ptr exprs = TesselEnv_exprs(self->env);
    // An iota becomes FALSE only after an elapse that started from TRUE, so it alternates along a
    // run of elapses. If steps 1, 2 and 3 each have delta 2.5, step 1 stays TRUE, step 2 turns
    // FALSE because of step 1, and step 3 stays TRUE because step 2 is FALSE.
    if (p != nullptr && TimedTraceVarFrame_get_delta(p) != get_clock_zero(self->env) &&
        TimedTraceVarFrame_get_iota(p) == ExprMgr_true(exprs))
      TimedTraceVarFrame_set_iota(s, ExprMgr_false(exprs));
    return true;
  }
  if (std::strcmp(name, TIMED_XML_TAG_NONCONTINUOUS) == 0) {
    self->collecting = true;
    return true;
  }
  return infinite_trace_xml_loader_try_handle_invalid_tag_begin(self, name, attributes);
}

bool timed_trace_xml_loader_try_handle_invalid_tag_end(TimedTraceXmlLoader_ptr self,
                                                       const char* name) {
  if (!timed_model(self->env)) return false;
  if (std::strcmp(name, TIMED_XML_TAG_TRANSITION) == 0) {
    self->transition_id = -1;
    return true;
  }
  if (std::strcmp(name, TIMED_XML_TAG_NONCONTINUOUS_VARIABLES) == 0) return true;
  if (std::strcmp(name, TIMED_XML_TAG_NONCONTINUOUS) == 0) {
    // The text gathered for the element is not evaluated here; iota was already settled when the
    // enclosing element opened.
    self->collecting = false;
    return true;
  }
  return infinite_trace_xml_loader_try_handle_invalid_tag_end(self, name);
}

Trace_ptr timed_trace_xml_loader_load(TimedTraceXmlLoader_ptr self, SymbTable_ptr st,
                                      NodeList_ptr symbols) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  // Must be set before parsing, as the first transition takes it as its default start. In a domain
  // without a clock zero this call stops.
  self->running_time = get_clock_zero(env);
  self->transition_id = -1;
  Trace_ptr trace = infinite_trace_xml_loader_load(self, st, symbols);
  // The result is taken out and the loader's state reset before the null check, so a failed load
  // leaves no running time behind.
  const node_ptr running = self->running_time;
  self->running_time = nullptr;
  self->transition_id = -1;
  if (trace == nullptr) return nullptr;

  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  TraceIter last = Trace_last_iter(trace);
  // The last step's time is where the final transition ended, or the clock zero if there was none.
  TimedTraceVarFrame_set_time(last, running);
  TraceIter loop = Trace_first_iter(trace);
  if (Trace_get_first_loopback_from(trace, &loop) < 0) {
    // Applies the same alternation as the non-continuous variables element. A trace of one step
    // has no predecessor and gets TRUE.
    TraceIter prev = TraceIter_get_prev(last);
    const bool after_elapse = prev != nullptr &&
                              TimedTraceVarFrame_get_iota(prev) == ExprMgr_true(exprs) &&
                              TimedTraceVarFrame_get_delta(prev) != get_clock_zero(env);
    TimedTraceVarFrame_set_iota(last, after_elapse ? ExprMgr_false(exprs) : ExprMgr_true(exprs));
  } else {
    // With a loopback the last step stands for the step it returns to, so it takes that step's
    // iota and delta but keeps its own time.
    TimedTraceVarFrame_set_iota(last, TimedTraceVarFrame_get_iota(loop));
    TimedTraceVarFrame_set_delta(last, TimedTraceVarFrame_get_delta(loop));
  }
  return trace;
}

InfiniteTraceXmlLoader_ptr InfiniteTraceXmlLoader_create(const char* path, bool halt_on_undefined,
                                                         bool halt_on_wrong_section) {
  return new InfiniteTraceXmlLoader(path, halt_on_undefined, halt_on_wrong_section);
}

// The running time is filled in by load rather than here, because the environment that holds the
// time domain arrives with the symbol table.
TimedTraceXmlLoader_ptr TimedTraceXmlLoader_create(const char* path, bool halt_on_undefined,
                                                   bool halt_on_wrong_section) {
  return new TimedTraceXmlLoader(path, halt_on_undefined, halt_on_wrong_section);
}

void InfiniteTraceXmlLoader_destroy(InfiniteTraceXmlLoader_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void TimedTraceXmlLoader_destroy(TimedTraceXmlLoader_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
