// The base dumper: indentation at line starts, expressions through the wff
// printer, variable types written in the model language, and the output's
// ownership.
#include "tessel/core/hrc/dumpers/HrcDumper.h"

#include "tessel/core/hrc/HrcNode.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdlib>
#include <vector>

HrcDumper::HrcDumper(TesselEnv_ptr env, FILE* out)
    : EnvObject(env), printer(TesselEnv_wff_printer(env)), output(out) {}

HrcDumper::~HrcDumper() {
  if (output == nullptr || output == stdout || output == stderr) return;
  StreamMgr_ptr streams = TesselEnv_streams(environment);
  // The stream manager is asked at destruction time, so the environment must still be alive here,
  // and the streams spared are those it holds at this moment.
  if (output == StreamMgr_get_output_stream(streams) ||
      output == StreamMgr_get_error_stream(streams))
    return;
  std::fclose(output);
}

void HrcDumper::finalize(void*) {
  // The object frees itself, so it must have been created with new, and nothing may touch it after
  // this call.
  delete this;
}

void HrcDumper::dump_snippet(int kind, const HrcSnippetInfo&) {
  // HDS_ASSIGN_URGENT is 19, inside the accepted range of 1 to 38, and so needs its own test.
  if (kind < HDS_HRC_TOP || kind > HDS_PROPERTY_PATTERN || kind == HDS_ASSIGN_URGENT)
    ErrorMgr_internal_error(TesselEnv_errors(environment), "Unexpected node %d", kind);
}

void HrcDumper::dump_comment(const char*) {
  error_unreachable_code();
}

void HrcDumper::dump_header(const char*) {
  error_unreachable_code();
}

void HrcDumper::dump_annotations() {
  error_unreachable_code();
}

void HrcDumper::dump_node(node_ptr n) {
  // The printer writes straight to the output and bypasses write(), so the indentation has to be
  // put out here first.
  hrc_dumper_dump_indent(this);
  print_node(printer, output, n);
}

void HrcDumper::dump_var_type(node_ptr type) {
  // Array types nest to the right: their prefixes are written in a loop.
  while (type != Nil &&
         (node_get_type(type) == ARRAY_TYPE || node_get_type(type) == WORDARRAY_TYPE)) {
    if (node_get_type(type) == ARRAY_TYPE) {
      write("array ");
      dump_node(car(type));
      write(" of ");
    } else {
      write("array word[");
      dump_node(car(type));
      write("] of ");
    }
    // The right part is the element type. An array over 0..3 of an array over 1..2 writes two
    // "array ... of " prefixes, and the switch below then writes the innermost element type.
    type = cdr(type);
  }
  // A nil type is mapped to 0, so it ends in the default case and is reported as type 0.
  switch (type == Nil ? 0 : node_get_type(type)) {
  case BOOLEAN:
  case TWODOTS:
    dump_node(type);
    break;
  case SCALAR: {
    // The list holds the values in the reverse of the order to be written, so they are gathered
    // first and walked backwards: a list c, b, a comes out as {a, b, c}.
    std::vector<node_ptr> values;
    for (node_ptr l = car(type); l != Nil; l = cdr(l))
      values.push_back(car(l));
    write("{");
    for (auto v = values.rbegin(); v != values.rend(); ++v) {
      if (v != values.rbegin()) write(", ");
      dump_node(*v);
    }
    write("}");
    break;
  }
  case UNSIGNED_WORD:
  case SIGNED_WORD:
    write(node_get_type(type) == UNSIGNED_WORD ? "unsigned word[" : "signed word[");
    dump_node(car(type));
    write("]");
    break;
  default:
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "Type %d not supported by hrc emitter.\n",
                            type == Nil ? 0 : node_get_type(type));
  }
}

void HrcDumper::write(const char* text) {
  hrc_dumper_dump_indent(this);
  std::fputs(text, output);
}

std::string HrcDumper::capture(const std::function<void()>& body) {
  char* buf = nullptr;
  std::size_t len = 0;
  // The memory stream updates buf and len when it is flushed or closed, which is why Restore holds
  // buf by reference: a copy taken now would miss the final buffer.
  FILE* mem = open_memstream(&buf, &len);
  // The output and the indentation come back on every way out, an
  // unwinding error included; captured text is never indented.
  struct Restore {
    HrcDumper* self;
    FILE* saved;
    bool indenting;
    FILE* mem;
    char*& buf;
    ~Restore() {
      self->output = saved;
      self->use_indentation = indenting;
      // Closing comes before freeing, because the stream may still write to the buffer or move it
      // while it closes.
      std::fclose(mem);
      std::free(buf);
    }
  } restore{this, output, use_indentation, mem, buf};
  output = mem;
  // With indentation off, a pending line start is not used up by captured text, so it still
  // applies to what is written after the capture.
  use_indentation = false;
  body();
  std::fflush(mem);
  // The returned string is built before the destructor of restore runs, so the text is copied out
  // before its buffer is freed.
  return std::string(buf, len);
}

HrcDumper_ptr HrcDumper_create(TesselEnv_ptr env, FILE* output) {
  return new HrcDumper(env, output);
}

void HrcDumper_destroy(HrcDumper_ptr self) {
  Object_destroy(self, nullptr);
}

void HrcDumper_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info) {
  self->dump_snippet(kind, *info);
}

void HrcDumper_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  self->dump_var_type(type);
}

void HrcDumper_dump_annotations(HrcDumper_ptr self) {
  self->dump_annotations();
}

void HrcDumper_enable_indentation(HrcDumper_ptr self, bool flag) {
  self->use_indentation = flag;
}

void HrcDumper_enable_mod_suffix(HrcDumper_ptr self, bool flag) {
  self->use_mod_suffix = flag;
}

void HrcDumper_inc_indent(HrcDumper_ptr self) {
  // A change of level shows at the next indentation written, including one already pending; each
  // increase needs a matching decrease.
  self->indent += 1;
}

void HrcDumper_dec_indent(HrcDumper_ptr self) {
  self->indent -= 1;
}

void hrc_dumper_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info) {
  // The qualified call bypasses virtual dispatch, so an override can hand a case to the base
  // without calling itself again.
  self->HrcDumper::dump_snippet(kind, *info);
}

void hrc_dumper_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  self->HrcDumper::dump_var_type(type);
}

void hrc_dumper_dump_indent(HrcDumper_ptr self) {
  if (!self->use_indentation || !self->indent_pending) return;
  // Level 2 with 4 spaces per level gives 8 spaces. The casts keep the arithmetic signed: without
  // them a negative level would turn into a huge unsigned count, whereas here it writes nothing.
  for (long i = 0; i < static_cast<long>(self->indent) * static_cast<long>(self->indent_size); ++i)
    std::fputc(' ', self->output);
  self->indent_pending = false;
}

void hrc_dumper_nl(HrcDumper_ptr self) {
  // The newline is written directly, not through write(), so an empty line gets no trailing
  // spaces.
  std::fputc('\n', self->output);
  self->indent_pending = true;
}

void HrcDumper_refuse_functions(HrcDumper_ptr self, const HrcSnippetInfo& info,
                                const char* format) {
  node_ptr name = Nil;
  if (info.hrcNode != nullptr) {
    Oiter i = HrcNode_get_frozen_functions_iter(info.hrcNode);
    if (!Oiter_is_end(i)) name = car(static_cast<node_ptr>(Oiter_element(i)));
  }
  // The scope must be open before the report so that the error carries the line of the first
  // function; without a node or a function the name stays nil and the line is 0.
  ParserLineScope line(name != Nil ? node_get_lineno(name) : 0);
  ErrorMgr_rpterr_node(TesselEnv_errors(self->environment), name,
                       "the %s dump has no form for the function declaration of ", format);
}
