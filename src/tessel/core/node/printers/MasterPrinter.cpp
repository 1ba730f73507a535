// The master printer: destinations (stream manager streams, a caller's FILE,
// a growing string buffer, a callback), the line splitting that re-indents
// every new line to the top of the indentation stack, dispatch of nodes to
// the printer walkers, and the print_node / sprint_node entry points. The
// string buffer grows by the length needed plus the average of the lengths
// that caused the growths so far.
#include "tessel/core/node/printers/MasterPrinter.h"

#include "libs/dd/util/util.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UtilsIO.h"

#include <cstring>
#include <string>

namespace {

// Without a stream manager there is no FILE; write_piece then refuses non-empty text and
// MasterPrinter_flush_stream answers 0.
FILE* output_file(const MasterPrinter* self) {
  return self->streams == nullptr ? nullptr : StreamMgr_get_output_stream(self->streams);
}

FILE* error_file(const MasterPrinter* self) {
  return self->streams == nullptr ? nullptr : StreamMgr_get_error_stream(self->streams);
}

// Keeps the allocated capacity, so a printer used repeatedly for strings does not have to grow its
// buffer again for texts of similar length.
void empty_buffer(MasterPrinter_ptr self) {
  self->sstream[0] = '\0';
  self->sstream_len = 0;
}

// Appends len characters to the string buffer, growing it when the new
// length reaches the capacity.
void buffer_append(MasterPrinter_ptr self, const char* text, std::uint64_t len) {
  const std::uint64_t new_len = self->sstream_len + len;
  // Equality also grows the buffer, because the terminating null needs one byte beyond new_len.
  if (new_len >= self->sstream_cap) {
    self->sstream_total += new_len;
    self->sstream_grow_num += 1;
    // The count was raised just above, so the divisor is at least 1. With length, total and count
    // at zero, appending 5 characters gives 5 + 1 + 5 = 11 bytes; reaching length 11 next makes
    // the total 16 over 2 growths, hence 11 + 1 + 8 = 20.
    self->sstream_cap = new_len + 1 + self->sstream_total / self->sstream_grow_num;
    self->sstream = REALLOC(char, self->sstream, self->sstream_cap);
  }
  std::memcpy(self->sstream + self->sstream_len, text, len);
  self->sstream_len = new_len;
  self->sstream[new_len] = '\0';
}

// Writes one piece of text (no newline inside) to the destination; answers
// false when the write failed.
bool write_piece(MasterPrinter_ptr self, const char* piece, std::size_t len) {
  switch (self->stream_type) {
  case PRINTER_STREAM_DEFAULT:
  case PRINTER_STREAM_OUTPUT:
  case PRINTER_STREAM_ERROR:
  case PRINTER_STREAM_FILE:
    // Printing an empty string makes fprintf return 0, which the test below would take for a
    // failure.
    if (len == 0) return true;
    if (self->stream == nullptr) return false; // no FILE to write to
    // The length is not used here: the piece must end in a null character, which
    // MasterPrinter_print_string puts in place of each newline.
    return std::fprintf(self->stream, "%s", piece) > 0;
  case PRINTER_STREAM_STRING:
    if (len > 0) buffer_append(self, piece, len);
    return true;
  case PRINTER_STREAM_CALLBACK:
    // The callback also receives empty pieces, for instance after a trailing newline. Its answer
    // of 0 stops the printing.
    return self->callback != nullptr && self->callback(piece, self->callback_arg) != 0;
  }
  return false;
}

} // namespace

MasterPrinter::MasterPrinter(TesselEnv_ptr env) : MasterNodeWalker(env) {
  // The ground prints nodes ("%N", list printing) through the printers it is
  // handed; it learns how from the first printer made.
  static const bool ground_knows_printing =
      (UtilsIO_set_node_printers(::print_node, ::sprint_node), true);
  (void)ground_knows_printing;
  streams = TesselEnv_streams(env);
  // Must follow the assignment of streams, which output_file reads.
  stream = output_file(this);
  // One byte holds the empty string, so the streamed string can be read before anything is
  // printed.
  sstream = ALLOC(char, 1);
  sstream[0] = '\0';
}

MasterPrinter::~MasterPrinter() {
  std::free(sstream);
}

MasterNodeWalker_ptr MasterPrinter::make_empty() const {
  return new MasterPrinter(environment);
}

MasterPrinter_ptr MasterPrinter_create(TesselEnv_ptr env) {
  return new MasterPrinter(env);
}

void MasterPrinter_set_stream_type(MasterPrinter_ptr self, PrinterStreamKind type,
                                   const PrinterStreamArg* arg) {
  // Switching on the plain integer lets a value outside the enumeration reach the default branch,
  // which leaves stream and stream_type untouched.
  switch (static_cast<int>(type)) {
  case PRINTER_STREAM_DEFAULT:
  case PRINTER_STREAM_OUTPUT:
    self->stream = output_file(self);
    break;
  case PRINTER_STREAM_ERROR:
    self->stream = error_file(self);
    break;
  case PRINTER_STREAM_STRING:
    // Text is dropped only on entering string mode. Selecting it again keeps what has accumulated,
    // so a caller wanting a fresh text must also reset the stream.
    if (self->stream_type != PRINTER_STREAM_STRING) empty_buffer(self);
    break;
  case PRINTER_STREAM_FILE:
    self->stream = arg == nullptr ? nullptr : arg->file;
    break;
  case PRINTER_STREAM_CALLBACK:
    self->callback = arg == nullptr ? nullptr : arg->func;
    self->callback_arg = arg == nullptr ? nullptr : arg->argument;
    break;
  default:
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "MasterPrinter::set_stream_type: Invalid stream type\n");
    return;
  }
  self->stream_type = type;
}

PrinterStreamKind MasterPrinter_get_stream_type(const MasterPrinter* self) {
  return self->stream_type;
}

void MasterPrinter_reset_stream(MasterPrinter_ptr self, int initial_offset) {
  // The offset only sets the assumed column; no spaces are written. With offset 4, printing "a"
  // moves to column 5, and an indent taken there pads later lines with five spaces.
  self->current_ofs = initial_offset > 0 ? initial_offset : 0;
  self->indent_stack.clear();
  if (self->stream_type == PRINTER_STREAM_STRING) empty_buffer(self);
}

// Writes the text line by line, keeping current_ofs in step. With 4 on top of the indentation
// stack and the column at 6, "ab\ncd" writes "ab", a newline, four spaces and "cd", ending at
// column 6. A failed write returns 0 at once, leaving earlier pieces written.
int MasterPrinter_print_string(MasterPrinter_ptr self, const char* str) {
  std::string text(str); // split in place at each newline
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    const bool has_newline = nl != std::string::npos;
    const std::size_t end = has_newline ? nl : text.size();
    // Without a newline, end equals text.size(); storing a null character at that position is
    // allowed for std::string.
    text[end] = '\0';
    const std::size_t len = end - start;
    if (!write_piece(self, text.c_str() + start, len)) return 0;
    self->current_ofs += static_cast<std::int32_t>(len);
    if (!has_newline) return 1;

    if (!write_piece(self, "\n", 1)) return 0;
    const std::int32_t indent = self->indent_stack.empty() ? 0 : self->indent_stack.back();
    for (std::int32_t i = 0; i < indent; ++i)
      if (!write_piece(self, " ", 1)) return 0;
    // Assigned rather than added: the padding bypassed the column count, and the new line starts
    // from zero.
    self->current_ofs = indent;
    start = end + 1;
  }
}

int MasterPrinter_flush_stream(MasterPrinter_ptr self) {
  FILE* f = nullptr;
  // Output and error ask the stream manager for its present FILE instead of using the stored one.
  // The kinds that fall to the default branch count as flushed without any action.
  switch (self->stream_type) {
  case PRINTER_STREAM_OUTPUT:
    f = output_file(self);
    break;
  case PRINTER_STREAM_ERROR:
    f = error_file(self);
    break;
  case PRINTER_STREAM_FILE:
    f = self->stream;
    break;
  default:
    return 1;
  }
  return f != nullptr && std::fflush(f) == 0;
}

// Closing takes over a FILE given by the caller, unless it is the manager's current output or
// error stream. Afterwards the printer is back on default output, so the closed FILE is no longer
// referenced.
void MasterPrinter_close_stream(MasterPrinter_ptr self) {
  if (self->stream_type == PRINTER_STREAM_STRING) {
    empty_buffer(self);
  } else if (self->stream_type == PRINTER_STREAM_FILE && self->stream != nullptr &&
             self->stream != output_file(self) && self->stream != error_file(self)) {
    std::fclose(self->stream);
  }
  self->stream_type = PRINTER_STREAM_DEFAULT;
  self->stream = output_file(self);
}

// The pointer refers to the printer's own buffer: a later append may move it and a reset empties
// it. Copy the text to keep it, as sprint_node_indent_at does.
const char* MasterPrinter_get_streamed_string(const MasterPrinter* self) {
  return self->sstream;
}

int MasterPrinter_print_node(MasterPrinter_ptr self, node_ptr n) {
  return master_printer_print_node(self, n, 0);
}

// The first walker that accepts the node prints it, so the order of walkers decides when ranges
// overlap. The keyword forms below are reached only when no walker accepts.
int master_printer_print_node(MasterPrinter_ptr self, node_ptr n, int priority) {
  for (NodeWalker_ptr w : self->walkers)
    if (printer_base_can_handle(w, n)) return PrinterBase_print_node(PRINTER_BASE(w), n, priority);
  // The transcendental functions and pi, which the reader accepts so that
  // later stages can name them in their refusals: "pi", "sin(e)", "pow(e, x)".
  if (const char* keyword =
          n != Nil ? NodeType_transcendental_keyword(node_get_type(n)) : nullptr) {
    if (node_get_type(n) == PI_CONST) return MasterPrinter_print_string(self, keyword);
    MasterPrinter_print_string(self, keyword);
    MasterPrinter_print_string(self, "(");
    master_printer_print_node(self, car(n), 0);
    // A null right child means a single argument: "sin(e)" has no comma, while "pow(e, x)" prints
    // both children.
    if (cdr(n) != Nil) {
      MasterPrinter_print_string(self, ", ");
      master_printer_print_node(self, cdr(n), 0);
    }
    return MasterPrinter_print_string(self, ")");
  }
  return 1; // no printer for this node: nothing to print
}

int master_printer_indent(MasterPrinter_ptr self) {
  // Saves the column reached, not a fixed step, so following lines align under the text printed
  // next. Each call needs a matching master_printer_deindent.
  self->indent_stack.push_back(self->current_ofs);
  return 1;
}

int master_printer_deindent(MasterPrinter_ptr self) {
  if (self->indent_stack.empty())
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "printout failure: empty indentation stack!");
  else
    self->indent_stack.pop_back();
  return 1;
}

// The printer stays directed at this file after the call, and the file is flushed but not closed.
// A null file makes the result 0.
int print_node_indent_at(MasterPrinter_ptr printer, FILE* file, node_ptr n, int ofs) {
  PrinterStreamArg arg;
  arg.file = file;
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_FILE, &arg);
  MasterPrinter_reset_stream(printer, ofs);
  return MasterPrinter_print_node(printer, n) && MasterPrinter_flush_stream(printer);
}

int print_node(MasterPrinter_ptr printer, FILE* file, node_ptr n) {
  return print_node_indent_at(printer, file, n, 0);
}

int print_node_indent(MasterPrinter_ptr printer, FILE* file, node_ptr n) {
  return print_node_indent_at(printer, file, n, 0);
}

char* sprint_node_indent_at(MasterPrinter_ptr printer, node_ptr n, int ofs) {
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_STRING, nullptr);
  // The reset must come after the type is set: it empties the buffer only in string mode, and a
  // printer already in that mode still holds its previous text.
  MasterPrinter_reset_stream(printer, ofs);
  // The caller receives its own copy and must free it; a failed print gives null instead.
  if (MasterPrinter_print_node(printer, n) && MasterPrinter_flush_stream(printer))
    return util_strsav(MasterPrinter_get_streamed_string(printer));
  return nullptr;
}

char* sprint_node(MasterPrinter_ptr printer, node_ptr n) {
  return sprint_node_indent_at(printer, n, 0);
}

char* sprint_node_indent(MasterPrinter_ptr printer, node_ptr n) {
  return sprint_node_indent_at(printer, n, 0);
}

namespace {

// The key selects which of the environment's printers is used. That printer is left in file mode
// on its output stream.
int debug_print_with(TesselEnv_ptr env, const char* key, node_ptr n) {
  auto* printer = MASTER_PRINTER(TesselEnv_get_value(env, key));
  return print_node(printer, output_file(printer), n);
}

} // namespace

int debug_print_node(TesselEnv_ptr env, node_ptr n) {
  return debug_print_with(env, ENV_WFF_PRINTER, n);
}

int debug_print_sexp(TesselEnv_ptr env, node_ptr n) {
  return debug_print_with(env, ENV_SEXP_PRINTER, n);
}

// Prints the name of the node's type rather than its expression, with null treated as type 0. No
// walker is involved, so the destination and column are prepared here before the string is
// written.
int debug_print_node_type(TesselEnv_ptr env, node_ptr n) {
  auto* printer = TesselEnv_wff_printer(env);
  PrinterStreamArg arg;
  arg.file = output_file(printer);
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_FILE, &arg);
  MasterPrinter_reset_stream(printer, 0);
  const char* name = NodeType_get_name(n == Nil ? 0 : node_get_type(n));
  return MasterPrinter_print_string(printer, name) && MasterPrinter_flush_stream(printer);
}
