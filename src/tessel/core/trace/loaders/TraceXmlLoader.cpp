// The XML trace loader over the push parser of libxml2.
#include "tessel/core/trace/loaders/TraceXmlLoader.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/trace/TraceXmlTag.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Builds a trace from an XML file by feeding it in chunks to libxml2, whose callbacks reach
// tag_begin, characters and tag_end through guarded. These methods share the loader's state: the
// current section, time and step, and the name and text being collected. A closed value element is
// parsed as an assignment in the model's language, turned into a symbol and a value, and put into
// the step that this kind of symbol calls for. A failure in a callback sets error, which stops the
// parser and makes load destroy the trace. Loop numbers are kept aside and applied after the whole
// file is read.
constexpr std::size_t kReadChunk = 32768;

// ctx is the loader that load hands to xmlCreatePushParserCtxt as user data; the cast depends on
// that.
TraceXmlLoader_ptr loader_of(void* ctx) {
  return static_cast<TraceXmlLoader_ptr>(ctx);
}

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// A text of decimal digits only, read up to a bound: the number, or nullopt
// for any other text. A number above the bound reads as bound + 1.
std::optional<long> decimal(const std::string& text, long bound) {
  // An empty id or type is refused here and not read as 0.
  if (text.empty()) return std::nullopt;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Digits are no longer added once v has passed the bound, so a long text cannot overflow v,
    // but the loop runs on to refuse a later non-digit. With bound 3, "123" gives 1, then 12,
    // stays at 12 and is returned as 4.
    if (v <= bound) v = v * 10 + (c - '0');
  }
  return v > bound ? bound + 1 : v;
}

// In attribute values the parser keeps every ampersand as "&#38;" when it
// does not substitute entities; this puts them back.
std::string attribute_value(const xmlChar* begin, const xmlChar* end) {
  // libxml2 gives an attribute value as a begin and an end pointer without a terminating zero, so
  // the length has to come from their difference.
  std::string raw(reinterpret_cast<const char*>(begin), end - begin);
  std::string r;
  r.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Near the end of the text compare sees fewer than five characters and finds no match. After a
    // match i moves by 4 here and by 1 in the loop header, which skips all five.
    if (raw.compare(i, 5, "&#38;") == 0) {
      r += '&';
      i += 4;
    } else {
      r += raw[i];
    }
  }
  return r;
}

std::string qualified(const xmlChar* prefix, const xmlChar* localname) {
  // A name without a namespace prefix arrives with a null prefix and stays as it is; otherwise the
  // result is prefix:name.
  std::string name = prefix != nullptr ? reinterpret_cast<const char*>(prefix) : "";
  if (!name.empty()) name += ':';
  return name + reinterpret_cast<const char*>(localname);
}

// Runs a callback's work unless the load already failed; an error raised
// inside fails the load. Once failed, the parser stops.
template <typename Body> void guarded(TraceXmlLoader_ptr l, Body&& body) {
  // A callback that still arrives after a failure does nothing, so it neither changes the doomed
  // trace nor prints more messages.
  if (l->error) return;
  if (ErrorMgr_protect(TesselEnv_errors(l->env), body) != 0) l->error = true;
  // The flag is tested again because body can also set it through fail, which raises no error.
  if (l->error) xmlStopParser(static_cast<xmlParserCtxtPtr>(l->parser));
}

void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
              const xmlChar**, int nb_attributes, int, const xmlChar** attributes) {
  TraceXmlLoader_ptr l = loader_of(ctx);
  guarded(l, [&] {
    TraceXmlLoader::Attributes attrs;
    for (int i = 0; i < nb_attributes; ++i) {
      const xmlChar** a = attributes + 5 * i; // localname, prefix, URI, value, end
      attrs.emplace_back(qualified(a[1], a[0]), attribute_value(a[3], a[4]));
    }
    l->tag_begin(qualified(prefix, localname).c_str(), attrs);
  });
}

void on_end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*) {
  TraceXmlLoader_ptr l = loader_of(ctx);
  guarded(l, [&] { l->tag_end(qualified(prefix, localname).c_str()); });
}

void on_characters(void* ctx, const xmlChar* text, int len) {
  TraceXmlLoader_ptr l = loader_of(ctx);
  guarded(l, [&] { l->characters(reinterpret_cast<const char*>(text), len); });
}

// A trace file has no use for a document type: refusing it keeps external
// subsets and entity declarations (and so their expansion) out.
void on_doctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  TraceXmlLoader_ptr l = loader_of(ctx);
  guarded(l,
          [&] { l->fail("Error: document type declarations are not accepted in XML traces\n"); });
}

// The parser's own messages are printed once, at the end of a failed load.
void on_parser_error(void*, xmlErrorPtr) {}

// Section -1, set by load and by tag_end, means outside a section element.
const char* section_name(int section) {
  return section >= 0 ? TraceXmlTag_to_string(section) : "(none)";
}

void log_at_4(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_ge(TesselEnv_options(env), 4))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

// The option input_file names the trace file during a load, so that errors
// located by the model's parser name it; the previous value comes back.
class InputFileAsTrace {
public:
  InputFileAsTrace(OptsHandler_ptr opts, const char* path) : opts_(opts) {
    // An option that was not set leaves saved_ without a value, so the destructor resets it and
    // does not set it to an empty text.
    if (const char* old = get_input_file(opts)) saved_ = old;
    set_input_file(opts, path);
  }
  ~InputFileAsTrace() {
    if (saved_)
      set_input_file(opts_, saved_->c_str());
    else
      reset_input_file(opts_);
  }
  // A copy would restore the option a second time.
  InputFileAsTrace(const InputFileAsTrace&) = delete;
  InputFileAsTrace& operator=(const InputFileAsTrace&) = delete;

private:
  OptsHandler_ptr opts_;
  std::optional<std::string> saved_;
};

// Whether the parsed text is a name: an identifier, possibly qualified by
// dotted parts and indexed, as opposed to a constant or another expression.
bool is_name(node_ptr n) {
  // The walk goes down the left side: for a.b[1] it passes ARRAY and DOT and ends at the ATOM a,
  // while a number or an operator ends it with false. The index inside an ARRAY is not looked at.
  while (n != Nil) {
    switch (node_get_type(n)) {
    case ATOM:
      return true;
    case DOT:
      if (cdr(n) == Nil || (node_get_type(cdr(n)) != ATOM && node_get_type(cdr(n)) != NUMBER))
        return false;
      // A DOT with nothing on its left is a top-level name, which has to be an identifier and not
      // a number.
      if (car(n) == Nil) return node_get_type(cdr(n)) == ATOM;
      n = car(n);
      break;
    case ARRAY:
      n = car(n);
      break;
    default:
      return false;
    }
  }
  return false;
}

// The line the parser has reached in the file.
int current_line(void* parser) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(parser);
  return ctxt != nullptr && ctxt->input != nullptr ? ctxt->input->line : 0;
}

// The number a unary minus of a number stands for; any other node unchanged.
node_ptr negated_number(NodeMgr_ptr nodes, node_ptr n) {
  // UMINUS over the number 5 becomes the number -5. An unchanged node comes back as the same
  // pointer, and symbol_of_name relies on that to tell the two cases apart.
  if (n != Nil && node_get_type(n) == UMINUS && car(n) != Nil && node_get_type(car(n)) == NUMBER)
    return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(-node_get_int(car(n))), Nil);
  return n;
}

// A value as the trace keeps it: a negative integer written in the file (a
// unary minus of a number) becomes that number, also in a set of values.
node_ptr value_of_text(TesselEnv_ptr env, node_ptr value) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  if (value == Nil || node_get_type(value) != UNION) return negated_number(nodes, value);
  const std::vector<node_ptr> elements = trace_set_elements(value);
  // The set is rebuilt from its last element backwards, which keeps the order: for -1, 2, 3 r is
  // 3, then UNION(2, 3), then UNION(-1, UNION(2, 3)).
  node_ptr r = negated_number(nodes, elements.back());
  for (auto e = elements.rbegin() + 1; e != elements.rend(); ++e)
    r = NodeMgr_find_node(nodes, UNION, negated_number(nodes, *e), r);
  return r;
}

// A parsed name as a symbol of the flattened model: the leftmost identifier
// becomes a top-level name, an index written as a negative number becomes
// that number. The left spine is walked with an explicit stack.
node_ptr symbol_of_name(TesselEnv_ptr env, node_ptr name) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  MasterNormalizer_ptr norm = TesselEnv_normalizer(env);
  std::vector<node_ptr> spine;
  node_ptr n = name;
  // Stopping at a DOT that is already top-level keeps it from being wrapped in a second one.
  // tag_end calls this only for names that passed is_name, so the walk ends at one of the two
  // accepted forms.
  while (n != Nil && node_get_type(n) != ATOM && !(node_get_type(n) == DOT && car(n) == Nil)) {
    spine.push_back(n);
    n = car(n);
  }
  node_ptr r = Nil;
  if (n != Nil) r = NodeMgr_find_node(nodes, DOT, Nil, node_get_type(n) == ATOM ? n : cdr(n));
  // The saved nodes are put back from the innermost outwards. For a.b[-1], r starts as DOT(Nil,
  // a), becomes DOT(r, b) and then ARRAY(r, -1).
  for (auto s = spine.rbegin(); s != spine.rend(); ++s) {
    node_ptr right = negated_number(nodes, cdr(*s));
    // The same pointer means that negated_number changed nothing, so the right side still has to
    // be normalized.
    if (right == cdr(*s)) right = MasterNormalizer_normalize_node(norm, right);
    r = NodeMgr_find_node(nodes, node_get_type(*s), r, right);
  }
  return MasterNormalizer_normalize_node(norm, r);
}

} // namespace

// A null path becomes an empty one, which fopen cannot open, so load then returns null.
TraceXmlLoader::TraceXmlLoader(const char* path, bool halt_on_undefined, bool halt_on_wrong_section)
    : TraceLoader("TRACE XML LOADER"), path(path != nullptr ? path : ""),
      halt_on_undefined(halt_on_undefined), halt_on_wrong_section(halt_on_wrong_section) {}

void TraceXmlLoader::finalize(void*) {
  delete this;
}

// load calls this before the first chunk is parsed, so the description and type given here are
// initial values that the attributes of the trace element may replace.
Trace_ptr TraceXmlLoader::make_trace(SymbTable_ptr st, const char* desc, TraceType type,
                                     NodeList_ptr symbols, bool is_volatile) {
  return Trace_create(st, desc, type, symbols, is_volatile);
}

// Prints and sets error but does not leave the caller, which has to return by itself. Inside a
// callback, guarded then stops the parser. env must be set before the first call, as load does.
void TraceXmlLoader::fail(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  char* text = nullptr;
  // The content of text is undefined after a failed vasprintf, so it is set to null. The bare
  // format is then printed, and free ignores the null.
  if (vasprintf(&text, fmt, args) < 0) text = nullptr;
  va_end(args);
  StreamMgr_print_error(TesselEnv_streams(env), "%s", text != nullptr ? text : fmt);
  std::free(text);
  error = true;
}

namespace {

// Reports a symbol once per load: the part of the message before the symbol
// and the part after it.
void report_symbol(TraceXmlLoader_ptr l, node_ptr symbol, const char* before, const char* after) {
  // One set serves both the undefined and the wrong-section messages, so a symbol is named once
  // per load whatever the reason. The argument after is itself a format and has to take the
  // section name and then the time.
  if (!l->reported.insert(symbol).second) return;
  StreamMgr_ptr sm = TesselEnv_streams(l->env);
  StreamMgr_print_error(sm, "%s", before);
  StreamMgr_nprint_error(sm, TesselEnv_wff_printer(l->env), "%N", symbol);
  StreamMgr_print_error(sm, after, section_name(l->section), l->time);
  StreamMgr_print_error(sm, "(Each symbol is reported only once)\n\n");
}

// The step a value of the symbol's section belongs to, given the element it
// was found in; null when the load fails.
TraceIter step_for(TraceXmlLoader_ptr l, node_ptr symbol, int symbol_section) {
  int expected = TRACE_XML_TAG_COMBINATORIAL;
  if (symbol_section == TRACE_SECTION_FROZEN_VAR || symbol_section == TRACE_SECTION_STATE_VAR ||
      symbol_section == TRACE_SECTION_STATE_DEFINE)
    expected = TRACE_XML_TAG_STATE;
  else if (symbol_section == TRACE_SECTION_INPUT_VAR ||
           symbol_section == TRACE_SECTION_INPUT_DEFINE)
    expected = TRACE_XML_TAG_INPUT;
  if (l->section == expected) return l->step;

  const std::string before =
      std::string(l->halt_on_wrong_section ? "Error" : "Warning") + ": " +
      trace_symb_category_to_string(trace_section_to_category(symbol_section)) + " '";
  // The message may be left out as a repeat, but the choice of the step below is still made for
  // each value.
  report_symbol(l, symbol, before.c_str(), "' is in section %s (time %d).\n");
  if (l->halt_on_wrong_section) {
    l->error = true;
    return nullptr;
  }
  if (expected == TRACE_XML_TAG_STATE) {
    if (l->section != TRACE_XML_TAG_COMBINATORIAL && l->section != TRACE_XML_TAG_INPUT)
      return l->step;
    // A step holds a state together with the inputs and combinatorial values leading to it, so a
    // state symbol found among those belongs to the step before. In the input element of time 3 it
    // goes to step 2; at time 1 there is no earlier step and the load fails.
    TraceIter prev = TraceIter_get_prev(l->step);
    if (prev == nullptr)
      l->fail("Error: the value of a state symbol in section %s (time %d) has no step before "
              "it\n",
              section_name(l->section), l->time);
    return prev;
  }
  if (l->section != TRACE_XML_TAG_STATE) return l->step;
  // The opposite case: an input or combinatorial value found in the state element of time 3 goes
  // to step 4. That step may be appended here, before its own element is read, while l->step stays
  // where it is.
  TraceIter next = TraceIter_get_next(l->step);
  return next != nullptr ? next : Trace_append_step(l->trace);
}

// Whether every value given (one, or the elements of a set) is among the
// values of the variable's enumerated type. Other types are left to the
// type check of the assignment.
bool in_range(SymbTable_ptr st, node_ptr variable, node_ptr value) {
  SymbType_ptr type = SymbTable_get_var_type(st, variable);
  if (type == nullptr || !SymbType_is_enum(type)) return true;
  const node_ptr range = SymbType_get_enum_type_values(type);
  for (node_ptr v : trace_set_elements(value)) {
    bool found = false;
    // Values are compared by pointer, so a match needs the same node on both sides. This is why
    // tag_end normalizes the value first.
    for (node_ptr r = range; r != Nil && !found; r = cdr(r))
      found = car(r) == v;
    // One value outside the type refuses the whole set.
    if (!found) return false;
  }
  return true;
}

// A false result makes tag_end fail the load; true also covers a value that was dropped with a
// warning.
bool put_variable(TraceXmlLoader_ptr l, node_ptr symbol, node_ptr value) {
  int symbol_section = 0, index = 0;
  if (!trace_symbol_fwd_lookup(l->trace, symbol, &symbol_section, &index)) {
    const std::string before =
        std::string(l->halt_on_undefined ? "Error" : "Warning") + ": undefined symbol '";
    report_symbol(l, symbol, before.c_str(), "' is in section %s (time %d).\n");
    return !l->halt_on_undefined;
  }
  // The range test reads the type of a variable, so defines go past it.
  if ((symbol_section == TRACE_SECTION_FROZEN_VAR || symbol_section == TRACE_SECTION_STATE_VAR ||
       symbol_section == TRACE_SECTION_INPUT_VAR) &&
      !in_range(Trace_get_symb_table(l->trace), symbol, value)) {
    l->fail("Error: at line %d of XML File, \"%s\" is not a possible value of %s\n",
            current_line(l->parser), l->text_buffer.c_str(), l->name_buffer.c_str());
    return false;
  }
  TraceIter target = step_for(l, symbol, symbol_section);
  if (target == nullptr) return false;
  return Trace_step_put_value(l->trace, target, symbol, value);
}

bool put_function(TraceXmlLoader_ptr l, node_ptr function, node_ptr value) {
  if (Trace_rigidfunctions_put_value(l->trace, function, value)) return true;
  StreamMgr_ptr sm = TesselEnv_streams(l->env);
  StreamMgr_print_error(sm, "%s: multiple inconsistent assignement for function '",
                        l->halt_on_undefined ? "Error" : "Warning");
  StreamMgr_nprint_error(sm, TesselEnv_wff_printer(l->env), "%N", function);
  StreamMgr_print_error(sm, "' in section %s.\n", section_name(l->section));
  // Without halt_on_undefined the conflict is only a warning and the load goes on.
  return !l->halt_on_undefined;
}

} // namespace

void TraceXmlLoader::tag_begin(const char* name, const Attributes& attributes) {
  // Starting from the current time, an element without an id stays on the current step.
  int t = time;
  name_buffer.clear();
  text_buffer.clear();
  // Each opening tag drops the text gathered so far, also when it stands inside a value; the value
  // and loops elements turn collecting on again.
  collecting = false;
  const int tag = TraceXmlTag_from_string(name);
  switch (tag) {
  case TRACE_XML_TAG_TRACE:
    for (const auto& [key, value] : attributes) {
      if (starts_with(key, "type")) {
        // Every type the writer writes: unspecified (-1) to induction (3).
        const bool unspecified = value == "-1";
        // A number above 3 comes back as 4 and is refused below, so the cast to TraceType gets a
        // value from -1 to 3.
        const std::optional<long> type = unspecified ? std::optional<long>(-1) : decimal(value, 3);
        if (!type || *type > 3) {
          fail("Error: invalid trace type \"%s\" in XML File (must be -1, 0, 1, 2 or 3)\n",
               value.c_str());
          return;
        }
        Trace_set_type(trace, static_cast<TraceType>(*type));
      } else if (starts_with(key, "desc")) {
        Trace_set_desc(trace, value.c_str());
      }
    }
    break;
  case TRACE_XML_TAG_NODE:
    break;
  case TRACE_XML_TAG_STATE:
  case TRACE_XML_TAG_COMBINATORIAL:
  case TRACE_XML_TAG_INPUT:
    for (const auto& [key, value] : attributes) {
      if (!starts_with(key, "id")) continue;
      // max_steps comes from the file size, so a small file with a huge id cannot make the loop at
      // the end append a huge number of steps.
      const std::optional<long> id = decimal(value, max_steps);
      if (!id) {
        fail("Error: invalid step id \"%s\" in XML File (must be a decimal number)\n",
             value.c_str());
        return;
      }
      if (*id > max_steps) {
        fail("Error: step id \"%s\" in XML File is beyond the %ld steps the file can describe\n",
             value.c_str(), max_steps);
        return;
      }
      t = static_cast<int>(*id);
    }
    section = tag;
    break;
  case TRACE_XML_TAG_VALUE:
    collecting = true;
    for (const auto& [key, value] : attributes) {
      if (!starts_with(key, "variable") && !starts_with(key, "function")) continue;
      if (value.size() > kMaxName) {
        fail("Error: a name in XML File is longer than %zu characters\n", kMaxName);
        return;
      }
      name_buffer = value;
    }
    break;
  case TRACE_XML_TAG_LOOPS:
    collecting = true;
    section = tag;
    break;
  case TRACE_XML_TAG_RIGID_FUNCTIONS:
    section = tag;
    break;
  default:
    if (!unknown_tag_begin(name, attributes)) {
      fail("Invalid TAG : <%s> Encountered in XML File\n", name);
      return;
    }
  }
  // The walk through the steps goes forward only, so ids may repeat or grow but not fall: id 1
  // after id 2 is refused.
  if (t < time) {
    fail("Invalid time : <%d> detected in XML File\n", t);
    return;
  }
  while (time < t) {
    ++time;
    // time and step have to move together. From time 1, id 3 takes two turns and also passes step
    // 2 if the file does not describe it. An existing step is used first, since step_for may
    // already have appended it.
    TraceIter next = TraceIter_get_next(step);
    step = next != nullptr ? next : Trace_append_step(trace);
  }
}

void TraceXmlLoader::characters(const char* text, int len) {
  // Line breaks and indentation between elements arrive here too and are dropped.
  if (!collecting) return;
  if (text_buffer.size() + static_cast<std::size_t>(len) > kMaxText) {
    fail("Error: a value in XML File is longer than %zu characters\n", kMaxText);
    return;
  }
  // libxml2 may deliver one text in several pieces, so each is appended and the value is read only
  // at the closing tag.
  text_buffer.append(text, len);
}

void TraceXmlLoader::tag_end(const char* name) {
  const int tag = TraceXmlTag_from_string(name);
  switch (tag) {
  case TRACE_XML_TAG_TRACE:
  case TRACE_XML_TAG_NODE:
    break;
  case TRACE_XML_TAG_STATE:
  case TRACE_XML_TAG_COMBINATORIAL:
  case TRACE_XML_TAG_INPUT:
  case TRACE_XML_TAG_RIGID_FUNCTIONS:
    section = -1;
    break;
  case TRACE_XML_TAG_VALUE: {
    collecting = false;
    // A comma in the text marks a set: for the name x, the text "1, 2" gives "x in { 1, 2 }" and
    // the text "1" gives "x = 1".
    const bool is_set = text_buffer.find(',') != std::string::npos;
    const std::string assignment =
        is_set ? name_buffer + " in { " + text_buffer + " }" : name_buffer + " = " + text_buffer;
    if (assignment.size() > kMaxAssignment) {
      fail("Error: an assignment in XML File is longer than %zu characters\n", kMaxAssignment);
      return;
    }
    node_ptr parsed = Nil;
    int read = 1;
    // This inner protection turns a raised parse error into the message below, which quotes the
    // assignment. Without it guarded would catch the error and the load would fail without that
    // message.
    if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
          read = Parser_ReadSimpExprFromString(env, assignment.c_str(), &parsed);
        }) != 0)
      read = 1;
    // The null tests come before the reads that depend on them. A text that parses with another
    // operator on top is refused as well, because only EQUAL and SETIN split into a name and its
    // value.
    if (read != 0 || parsed == Nil || node_get_type(parsed) != SIMPWFF || car(parsed) == Nil ||
        cdr(car(parsed)) == Nil ||
        (node_get_type(cdr(car(parsed))) != EQUAL && node_get_type(cdr(car(parsed))) != SETIN)) {
      fail("Error: the assignment \"%s\" in XML File cannot be read\n", assignment.c_str());
      return;
    }
    node_ptr a = cdr(car(parsed));
    // The left side comes from the file and could be a number or another expression, while
    // symbol_of_name counts on a name.
    if (!is_name(car(a))) {
      fail("Error: at line %d of XML File, \"%s\" is not the name of a variable or function\n",
           current_line(parser), name_buffer.c_str());
      NodeMgr_free_node(TesselEnv_nodes(env), parsed);
      return;
    }
    SymbTable_ptr st = Trace_get_symb_table(trace);
    node_ptr symbol = symbol_of_name(env, car(a));
    // Flattening and normalizing come first and negative numbers are folded last, so in_range and
    // the trace get the value in its final form.
    node_ptr value =
        value_of_text(env, MasterNormalizer_normalize_node(TesselEnv_normalizer(env),
                                                           Compile_FlattenSexp(st, cdr(a), Nil)));
    const bool put = section == TRACE_XML_TAG_RIGID_FUNCTIONS ? put_function(this, symbol, value)
                                                              : put_variable(this, symbol, value);
    // The parsed tree is kept until the value has been put, since symbol and value are built from
    // its parts.
    NodeMgr_free_node(TesselEnv_nodes(env), parsed);
    if (!put) error = true;
    break;
  }
  case TRACE_XML_TAG_LOOPS: {
    collecting = false;
    std::size_t start = 0;
    // The test with <= also takes in the piece after the last comma. For "2,5," the pieces are 2,
    // 5 and an empty one, which strtol reads as 0 and the test on k drops.
    while (start <= text_buffer.size()) {
      std::size_t comma = text_buffer.find(',', start);
      if (comma == std::string::npos) comma = text_buffer.size();
      const long k = std::strtol(text_buffer.substr(start, comma - start).c_str(), nullptr, 10);
      // A number above max_steps is stored as max_steps + 1, so that narrowing a huge long to int
      // cannot turn it into a small step number. load compares the result with the real number of
      // steps.
      if (k > 0)
        loops.push_back(k > max_steps ? static_cast<int>(max_steps) + 1 : static_cast<int>(k));
      start = comma + 1;
    }
    break;
  }
  default:
    if (!unknown_tag_end(name)) error = true;
  }
}

Trace_ptr TraceXmlLoader::load(SymbTable_ptr st, NodeList_ptr symbols) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return nullptr;
  env = SymbTable_get_environment(st);
  StreamMgr_ptr sm = TesselEnv_streams(env);
  struct stat info;
  const long size = fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : 0;
  // When fstat fails the size counts as 0 and only step id 1 or lower is within the limit.
  max_steps = size / kStepBytes + 1;

  xmlSAXHandler sax;
  // libxml2 skips handlers that are null, so the fields not set below have to be zero.
  std::memset(&sax, 0, sizeof(sax));
  // This mark makes libxml2 use the namespace-aware element handlers and serror.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = on_start;
  sax.endElementNs = on_end;
  sax.characters = on_characters;
  sax.ignorableWhitespace = on_characters;
  sax.internalSubset = on_doctype;
  sax.serror = on_parser_error;
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
  // The trace does not exist yet at this point, so the file is the only thing to release.
  if (ctxt == nullptr) {
    std::fclose(file);
    StreamMgr_print_error(sm, "Error: the XML parser could not be created\n");
    return nullptr;
  }
  // NONET forbids network access. No option for entity substitution is given, and attribute_value
  // depends on that when it restores ampersands.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
  parser = ctxt;

  error = false;
  trace = make_trace(st, "(no description available)", TRACE_TYPE_UNSPECIFIED, symbols, false);
  step = Trace_first_iter(trace);
  // time 1 belongs to the first step; tag_begin moves both from here.
  time = 1;
  section = -1;
  collecting = false;
  loops.clear();
  reported.clear();
  log_at_4(env, "xml parser ready\n");

  bool ok = true;
  {
    ParserLineScope line(-1);
    // The option is put back at the end of this block, whichever way the loop is left.
    InputFileAsTrace input_file(TesselEnv_options(env), path.c_str());
    std::vector<char> buffer(kReadChunk);
    std::size_t total = 0;
    for (;;) {
      const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
      total += n;
      // An empty file is caught before the parser sees it, so that it gets a message of its own.
      if (n == 0 && total == 0 && !std::ferror(file)) {
        fail("Error: the XML File is empty\n");
        ok = false;
        break;
      }
      if (n == 0 && std::ferror(file)) {
        StreamMgr_print_error(sm, "I/O Error occurred while reading file '%s'\n", path.c_str());
        ok = false;
        break;
      }
      // The last call passes no bytes and a terminate flag of 1, which lets libxml2 report a
      // document that ends too early.
      const int rc = xmlParseChunk(ctxt, buffer.data(), static_cast<int>(n), n == 0 ? 1 : 0);
      if (rc != 0 || error) {
        ok = false;
        break;
      }
      if (n == 0) break;
    }
  }

  if (ok) {
    // The length counts transitions, so a trace of length 2 has 3 steps. The loop numbers are
    // checked only now because the number of steps is not final until the file has been read.
    const int steps = Trace_get_length(trace) + 1;
    for (int k : loops) {
      if (k > steps) {
        fail("Error: loop step %d in XML File is not a step of the trace (it has %d)\n", k, steps);
        ok = false;
        break;
      }
    }
  }
  Trace_ptr result = nullptr;
  if (ok) {
    // All loop numbers have passed the check above before the trace is frozen and the first
    // loopback is forced.
    Trace_freeze(trace);
    for (int k : loops)
      Trace_step_force_loopback(trace, Trace_ith_iter(trace, k));
    result = trace;
  } else {
    // The last error belongs to the parser context, so it has to be read before the context is
    // freed below.
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    if (e != nullptr && e->code != XML_ERR_OK && e->message != nullptr)
      StreamMgr_print_error(sm, "At line %d: %s", e->line, e->message);
    Trace_destroy(trace);
  }

  log_at_4(env, "xml parser reset\n");
  xmlFreeParserCtxt(ctxt);
  parser = nullptr;
  // The trace is now either destroyed or handed to the caller through result, so the loader drops
  // its pointers to it and can start another load.
  trace = nullptr;
  step = nullptr;
  section = -1;
  error = false;
  reported.clear();
  loops.clear();
  std::fclose(file);
  return result;
}

TraceXmlLoader_ptr TraceXmlLoader_create(const char* path, bool halt_on_undefined,
                                         bool halt_on_wrong_section) {
  return new TraceXmlLoader(path, halt_on_undefined, halt_on_wrong_section);
}

void TraceXmlLoader_destroy(TraceXmlLoader_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
