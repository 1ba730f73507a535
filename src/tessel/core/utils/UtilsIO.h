// Node-aware formatted printing on plain FILEs and string buffers: printf
// formats in which "%N" prints a node_ptr argument through a master printer.
//
//   char buf[64];
//   int n = UtilsIO_node_snprintf(printer, buf, sizeof(buf), "x = %N;", e);
//   if (n > 63) { /* the text was cut */ }
//
// The printer may be null only when the format holds no "%N". Conversions are
// checked as in OStream.h: anything outside the accepted set ends the process
// through the unreachable-code stop (status 4).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
struct node;
typedef struct node* node_ptr;

// How the ground prints a node through a master printer. The printers stand
// above the ground: each master printer, when made, registers the node
// package's print_node and sprint_node here, so a printer handed to the
// ground always finds them.
typedef int (*UtilsIO_print_node_fun)(MasterPrinter_ptr printer, FILE* out, node_ptr node);
typedef char* (*UtilsIO_sprint_node_fun)(MasterPrinter_ptr printer, node_ptr node);
void UtilsIO_set_node_printers(UtilsIO_print_node_fun print, UtilsIO_sprint_node_fun sprint);
// The node through printer on out (print_node); non-zero on success. A null
// printer ends the process through the unreachable-code stop.
int UtilsIO_print_node(MasterPrinter_ptr printer, FILE* out, node_ptr node);

// Kind of argument a conversion specification takes.
enum UtilsIOParamClass {
  UTILSIO_PARAM_INT,    // d i o u x X
  UTILSIO_PARAM_CHAR,   // c
  UTILSIO_PARAM_STRING, // s
  UTILSIO_PARAM_PTR,    // p
  UTILSIO_PARAM_FLOAT,  // e f g E F G
};

// Size code of a conversion specification.
enum UtilsIOParamSize {
  UTILSIO_SIZE_NONE,
  UTILSIO_SIZE_H,
  UTILSIO_SIZE_HH,
  UTILSIO_SIZE_L,
  UTILSIO_SIZE_LL,
  UTILSIO_SIZE_Z,
  UTILSIO_SIZE_BIG_L, // L
};

// Number of characters written.
int UtilsIO_node_fprintf(MasterPrinter_ptr printer, FILE* stream, const char* fmt, ...);
int UtilsIO_node_vfprintf(MasterPrinter_ptr printer, FILE* stream, const char* fmt, va_list args);

// Writes at most size - 1 characters and a terminator into buf; returns the
// length of the full expansion (above size - 1 when the text was cut). Unlike
// the stream printers, "%%" is kept doubled in the buffer and counts 2.
int UtilsIO_node_snprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt,
                          ...);
int UtilsIO_node_vsnprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt,
                           va_list args);

// The length of the conversion specification starting at the percent sign of
// fmt (the percent sign and the conversion letter included), with its class
// and size. "%N", "%n", "%j" and an unterminated specification end the
// process through the unreachable-code stop.
int UtilsIO_get_param_len(const char* fmt, UtilsIOParamClass* param_class,
                          UtilsIOParamSize* param_size);
