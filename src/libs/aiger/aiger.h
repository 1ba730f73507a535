/* AIGER circuits: the in-memory record of an and-inverter graph with
 * latches and properties, its readers and writers for the ASCII ("aag") and
 * binary ("aig") encodings of the AIGER 1.9 format, with or without gzip
 * compression, symbol tables and comments.
 *
 * The interface is plain C so that C and C++ callers share it. A literal is
 * an unsigned number 2 * variable + sign; 0 is false, 1 is true. A record
 * is made by aiger_init and freed by aiger_reset; every array and string it
 * holds belongs to the record and changes (may move) when something is
 * added to it. */
#ifndef WARDEX_LIBS_AIGER_AIGER_H
#define WARDEX_LIBS_AIGER_AIGER_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct aiger aiger;
typedef struct aiger_and aiger_and;
typedef struct aiger_symbol aiger_symbol;

/* An AND gate: lhs = rhs0 & rhs1; lhs is an even (positive) literal. */
struct aiger_and {
  unsigned lhs;
  unsigned rhs0;
  unsigned rhs1;
};

/* An input, latch, output, bad-state property, invariant constraint,
 * justice property or fairness constraint. lit is its literal (for a
 * justice property: 0, its literals are lits[0 .. size-1]); next and reset
 * are a latch's next-state literal and reset value (0, 1, or the latch's
 * own literal when it starts uninitialised); name is its symbol or NULL. */
struct aiger_symbol {
  unsigned lit;
  unsigned next;
  unsigned reset;
  unsigned size;
  unsigned* lits;
  char* name;
};

struct aiger {
  unsigned maxvar;
  unsigned num_inputs;
  unsigned num_latches;
  unsigned num_outputs;
  unsigned num_ands;
  unsigned num_bad;
  unsigned num_constraints;
  unsigned num_justice;
  unsigned num_fairness;

  aiger_symbol* inputs;
  aiger_symbol* latches;
  aiger_symbol* outputs;
  aiger_symbol* bad;
  aiger_symbol* constraints;
  aiger_symbol* justice;
  aiger_symbol* fairness;
  aiger_and* ands;

  /* The comment lines, without their newline, ending with NULL. */
  char** comments;
};

typedef enum aiger_mode {
  aiger_binary_mode = 0,
  aiger_ascii_mode = 1,
} aiger_mode;

/* Reads one character (as an unsigned char) or EOF. */
typedef int (*aiger_get)(void* state);
/* Writes one character; returns it, or EOF on failure. */
typedef int (*aiger_put)(char ch, void* state);

aiger* aiger_init(void);
void aiger_reset(aiger* aig);

/* Building. Each raises maxvar to cover the literals it is given. A name is
 * copied; NULL means no symbol. */
void aiger_add_input(aiger* aig, unsigned lit, const char* name);
void aiger_add_latch(aiger* aig, unsigned lit, unsigned next, const char* name);
void aiger_add_reset(aiger* aig, unsigned lit, unsigned reset);
void aiger_add_output(aiger* aig, unsigned lit, const char* name);
void aiger_add_bad(aiger* aig, unsigned lit, const char* name);
void aiger_add_constraint(aiger* aig, unsigned lit, const char* name);
void aiger_add_justice(aiger* aig, unsigned size, const unsigned* lits, const char* name);
void aiger_add_fairness(aiger* aig, unsigned lit, const char* name);
void aiger_add_and(aiger* aig, unsigned lhs, unsigned rhs0, unsigned rhs1);
void aiger_add_comment(aiger* aig, const char* comment);

/* The error of the last failed read, write or check of the record, or NULL. */
const char* aiger_error(aiger* aig);

/* Checks the record: literals within 2 * maxvar + 1, every variable defined
 * once, every literal used defined, reset values 0, 1 or the latch itself,
 * no cycle through AND gates. Returns NULL when it is sound, otherwise the
 * error (also kept for aiger_error). */
const char* aiger_check(aiger* aig);

/* Readers, into a record that aiger_init made and nothing was added to.
 * Both encodings are recognised by their header; aiger_open_and_read_from_file
 * reads a name ending in ".gz" through zlib. They return NULL on success,
 * otherwise the error, which names the line or byte offset at fault. */
const char* aiger_read_generic(aiger* aig, void* state, aiger_get get);
const char* aiger_read_from_file(aiger* aig, FILE* file);
const char* aiger_read_from_string(aiger* aig, const char* str);
const char* aiger_read_from_buffer(aiger* aig, const char* data, size_t size);
const char* aiger_open_and_read_from_file(aiger* aig, const char* file_name);

/* Writers; they return nonzero on success. The binary encoding needs the
 * inputs, latches and AND gates numbered in that order with AND gates after
 * their operands: a record numbered otherwise is written renumbered (the
 * record itself is left as it is). aiger_open_and_write_to_file writes
 * ASCII when the name ends in ".aag" or ".aag.gz", binary otherwise, and
 * compresses when it ends in ".gz". aiger_write_to_string writes at most
 * len bytes including the terminating zero and fails when that is short. */
int aiger_write_generic(aiger* aig, aiger_mode mode, void* state, aiger_put put);
int aiger_write_to_file(aiger* aig, aiger_mode mode, FILE* file);
int aiger_write_to_string(aiger* aig, aiger_mode mode, char* str, size_t len);
int aiger_open_and_write_to_file(aiger* aig, const char* file_name);

/* Renumbers the record as the binary encoding wants it (inputs, then
 * latches, then AND gates in an order where operands come first). */
void aiger_reencode(aiger* aig);
/* Whether the record is numbered as the binary encoding wants it: inputs
 * from variable 1, then latches, then AND gates each after its operands,
 * maxvar their total (what aiger_reencode gives). */
int aiger_is_reencoded(const aiger* aig);

/* The cone of influence: maxvar + 1 flags, nonzero for a variable to keep.
 * Every variable is kept. The array belongs to the record. */
unsigned char* aiger_coi(aiger* aig);

/* The input, latch or AND gate whose literal is lit (a positive literal),
 * or NULL. The pointers stay valid until the record changes. */
aiger_symbol* aiger_is_input(aiger* aig, unsigned lit);
aiger_symbol* aiger_is_latch(aiger* aig, unsigned lit);
aiger_and* aiger_is_and(aiger* aig, unsigned lit);

/* The symbol of the input, latch or output with literal lit, or NULL. */
const char* aiger_get_symbol(aiger* aig, unsigned lit);

static inline unsigned aiger_lit2var(unsigned lit) {
  return lit >> 1;
}
static inline unsigned aiger_var2lit(unsigned var) {
  return var << 1;
}
static inline unsigned aiger_sign(unsigned lit) {
  return lit & 1u;
}
static inline unsigned aiger_strip(unsigned lit) {
  return lit & ~1u;
}
static inline unsigned aiger_not(unsigned lit) {
  return lit ^ 1u;
}

#ifdef __cplusplus
}
#endif

#endif
