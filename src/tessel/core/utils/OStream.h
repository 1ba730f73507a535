// Output streams: an open FILE with an indentation level (two blanks per
// level) and formatted printing in which "%N" prints an expression node
// through a master printer.
//
//   OStream_ptr s = OStream_create(stdout);
//   OStream_inc_indent_size(s);
//   OStream_printf(s, "a\nb\n");              // "  a\n  b\n"
//   OStream_nprintf(s, printer, "e = %N\n", e); // node printed by `printer`
//   OStream_destroy(s);                       // flushes; never closes stdout/stderr
//
// Only the newlines of the format itself start a new (indented) line; text of
// the arguments is written as is. A stream without a FILE prints nothing.
// Conversions are those of printf with digits for widths and precisions;
// "%N", "%%" and the integer, character, string, pointer and floating
// conversions are accepted, anything else (an asterisk width, "%n", "%j",
// "%lf", ...) ends the process through the unreachable-code stop (status 4).
#pragma once

#include <cstdarg>
#include <cstdio>

class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

struct OStream;
typedef OStream* OStream_ptr;

// A new stream over an open FILE: indent 0, split newline on, at line start.
OStream_ptr OStream_create(FILE* stream);
// A new stream over a file opened for appending (append != 0) or truncated.
// A path that cannot be opened prints "Unable to create file <path>" on
// stdout and ends the process through the unreachable-code stop (status 4).
OStream_ptr OStream_create_file(const char* fname, int append);
// A second stream over the same FILE with the same indentation and flags.
OStream_ptr OStream_copy(const OStream* self);
// Flushes, closes the FILE unless it is stdout or stderr, frees the stream.
void OStream_destroy(OStream_ptr self);
// Flushes and frees the stream; never closes the FILE.
void OStream_destroy_safe(OStream_ptr self);

FILE* OStream_get_stream(const OStream* self);
// Attaches a FILE. Nothing happens when it is the current one; otherwise the
// current FILE is flushed and closed (unless stdout or stderr).
void OStream_set_stream(OStream_ptr self, FILE* stream);
// Detaches and returns the current FILE; the stream then prints nothing.
FILE* OStream_reset_stream(OStream_ptr self);

void OStream_printf(OStream_ptr self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void OStream_vprintf(OStream_ptr self, const char* fmt, va_list args);
// As OStream_printf, with "%N" printing a node_ptr argument through printer.
void OStream_nprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);
void OStream_nvprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, va_list args);

// The result of fflush (0 for a stream without a FILE).
int OStream_flush(OStream_ptr self);

// One level more or less, with no bound check.
void OStream_inc_indent_size(OStream_ptr self);
void OStream_dec_indent_size(OStream_ptr self);
int OStream_get_indent_size(const OStream* self);
void OStream_set_indent_size(OStream_ptr self, int level);
void OStream_reset_indent_size(OStream_ptr self);

// With split newline off the format is printed whole and indented once when
// the print starts at the beginning of a line.
void OStream_set_split_newline(OStream_ptr self, bool split);
