// The master printer: every expression shown to a user, written into a model
// file or turned into a string goes through one. It is a master node walker
// whose printer walkers (PrinterBase) each print a range of node types, with
// one destination (a stream of the environment, a FILE, a growing string
// buffer or a callback). It splits the text into lines, keeps the column and
// re-indents every new line to the top of its indentation stack.
//
//   MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
//   print_node(wff, stdout, expr);          // to a FILE, flushed
//   char* s = sprint_node(wff, expr);       // a new string the caller frees
//   FREE(s);
//
// The entry points (print_node, sprint_node and their variants) select the
// destination, reset the column and the indentation stack and leave the
// printer in the kind they selected. A node that no walker handles prints as
// nothing and counts as success. Printing returns non-zero on success.
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
class PrinterBase;
typedef PrinterBase* PrinterBase_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

#define MASTER_PRINTER(x) (static_cast<MasterPrinter_ptr>(x))
#define MASTER_PRINTER_CHECK_INSTANCE(x) ((void)(x))

// Destinations of a master printer.
enum PrinterStreamKind : std::int32_t {
  PRINTER_STREAM_DEFAULT = 0,  // the output stream as it was when selected
  PRINTER_STREAM_OUTPUT = 1,   // the same, flushed through the stream manager
  PRINTER_STREAM_ERROR = 2,    // the error stream as it was when selected
  PRINTER_STREAM_STRING = 3,   // the printer's own string buffer
  PRINTER_STREAM_FILE = 4,     // a caller's FILE
  PRINTER_STREAM_CALLBACK = 5, // a caller's function
};

// The callback of PRINTER_STREAM_CALLBACK: receives each piece of text (NUL
// terminated) and the opaque argument; answers non-zero on success.
typedef int (*PrinterCallback)(const char* text, void* arg);

// The argument of MasterPrinter_set_stream_type: the FILE for kind 4, the
// function and its argument for kind 5; ignored by other kinds.
struct PrinterStreamArg {
  FILE* file = nullptr;
  PrinterCallback func = nullptr;
  void* argument = nullptr;
};

class MasterPrinter : public MasterNodeWalker {
public:
  explicit MasterPrinter(TesselEnv_ptr env);
  ~MasterPrinter() override;

  PrinterStreamKind stream_type = PRINTER_STREAM_DEFAULT; // current destination
  FILE* stream = nullptr;                                 // FILE of kinds 0, 1, 2 and 4
  PrinterCallback callback = nullptr;                     // function of kind 5
  void* callback_arg = nullptr;                           // its argument, not owned
  std::vector<std::int32_t> indent_stack;                 // columns; back() is the top
  std::int32_t current_ofs = 0;                           // characters since the last line break
  char* sstream = nullptr;                                // string buffer of kind 3, NUL-terminated
  std::uint64_t sstream_cap = 1;                          // bytes allocated
  std::uint64_t sstream_len = 0;                          // characters held, without the NUL
  std::uint64_t sstream_total = 0;                        // sum of the lengths that caused a growth
  std::int32_t sstream_grow_num = 0;                      // growths so far
  StreamMgr_ptr streams = nullptr;                        // the environment's stream manager

protected:
  MasterNodeWalker_ptr make_empty() const override;
};

MasterPrinter_ptr MasterPrinter_create(TesselEnv_ptr env);

// Selects the destination; a kind above 5 is an internal error. Kind 3 empties
// the buffer unless the printer is already of kind 3.
void MasterPrinter_set_stream_type(MasterPrinter_ptr self, PrinterStreamKind type,
                                   const PrinterStreamArg* arg);
PrinterStreamKind MasterPrinter_get_stream_type(const MasterPrinter* self);
// Column := the initial column when positive, else 0; empties the
// indentation stack, and the buffer for kind 3.
void MasterPrinter_reset_stream(MasterPrinter_ptr self, int initial_offset);
// Writes the text, splitting it at newlines and indenting each new line.
int MasterPrinter_print_string(MasterPrinter_ptr self, const char* str);
int MasterPrinter_flush_stream(MasterPrinter_ptr self);
// Kind 3 empties the buffer; kind 4 closes its FILE unless it is the stream
// manager's output or error FILE; then back to kind 0 on the output stream.
void MasterPrinter_close_stream(MasterPrinter_ptr self);
// The buffer itself, valid until the next print or reset.
const char* MasterPrinter_get_streamed_string(const MasterPrinter* self);
// Prints with priority 0 through the first walker that can handle the node.
int MasterPrinter_print_node(MasterPrinter_ptr self, node_ptr n);
// The same with a priority: how a printer hands a sub-expression back.
int master_printer_print_node(MasterPrinter_ptr self, node_ptr n, int priority);
// Pushes the current column on the indentation stack; pops it (an empty stack
// is an internal error). Both answer 1.
int master_printer_indent(MasterPrinter_ptr self);
int master_printer_deindent(MasterPrinter_ptr self);

// Entry points.
int print_node(MasterPrinter_ptr printer, FILE* file, node_ptr n);
int print_node_indent_at(MasterPrinter_ptr printer, FILE* file, node_ptr n, int ofs);
int print_node_indent(MasterPrinter_ptr printer, FILE* file, node_ptr n);
// A malloc'ed copy of the text (released with FREE), or null on failure.
char* sprint_node(MasterPrinter_ptr printer, node_ptr n);
char* sprint_node_indent_at(MasterPrinter_ptr printer, node_ptr n, int ofs);
char* sprint_node_indent(MasterPrinter_ptr printer, node_ptr n);
// Debugging aids printing on the output stream.
int debug_print_node(TesselEnv_ptr env, node_ptr n);
int debug_print_sexp(TesselEnv_ptr env, node_ptr n);
int debug_print_node_type(TesselEnv_ptr env, node_ptr n);
