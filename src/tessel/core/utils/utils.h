// Small services shared by the whole framework: numbers read from text, the
// option parser every shell command uses, string services (case, XML
// escaping, interned formatted strings, integer texts) and the macro
// expansion used for generated file names.
//
//   Utils_getopt_state st;
//   Utils_getopt_init(&st);
//   int c;
//   while ((c = Utils_getopt(&st, argc, argv, "hk:")) != -1) {
//     if (c == 'k' && util_str2int(st.optarg, &k) != 0) return usage();
//     ...
//   }
//   // argv[st.optind] is the first word after the options.
//
// Functions that answer 0/1 return 0 on success and 1 on failure; they never
// print. Utils_getopt writes its two messages to the process's stderr.
#pragma once

#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/list.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class Olist;
typedef Olist* Olist_ptr;

// --- Package: the table of named timers under "hash_timers".
void Utils_pkg_init(TesselEnv_ptr env);
// Destroys every timer and the table.
void Utils_pkg_quit(TesselEnv_ptr env);

// --- Named timers, keyed by the address of the name: pass the same constant
// text every time. Starting creates the timer on first use; stop, reset and
// print expect a timer started before (otherwise an unreachable-code stop).
void Utils_start_timer(TesselEnv_ptr env, const char* name);
void Utils_stop_timer(TesselEnv_ptr env, const char* name);
void Utils_reset_timer(TesselEnv_ptr env, const char* name);
// Prints the timer with the message on the environment's error stream.
void Utils_print_timer(TesselEnv_ptr env, const char* name, const char* msg);

// --- Numbers from text (0 on success, 1 on failure).

// A decimal integer (leading white space and a sign allowed) followed by the
// end of the text, a blank or a tab; the empty text reads as 0. On failure the
// result is left untouched, except for a value outside 32 bits, which is
// stored truncated.
int util_str2int(const char* str, int* outvalue);
// As util_str2int without the 32-bit test; values beyond 64 bits give the
// largest or smallest 64-bit value.
int util_str2long(const char* str, long* outvalue);
// The leading decimal number, and in *endptr where conversion stopped,
// whatever follows.
int util_str2int_incr(const char* str, char** endptr, int* outvalue);
// True for a null or empty text.
bool util_is_string_null(const char* str);

// --- Option parsing.

// One parse over an argument vector, owned by the caller.
typedef struct Utils_getopt_state {
  char* optarg; // the current option's argument, or null
  int optind;   // index of the next word to look at
  char* scan;   // next option letter inside the current word, or null
} Utils_getopt_state;

void Utils_getopt_init(Utils_getopt_state* state);
// The next option letter; -1 when the options are over (a word not starting
// with a dash, a lone dash, or "--", which is consumed); '?' after printing
// "%s: unknown option %c\n" or "%s: %c requires an argument\n" on stderr.
// A letter followed by ':' in optstring takes an argument (state->optarg).
int Utils_getopt(Utils_getopt_state* state, int argc, char** argv, const char* optstring);

// --- Strings.

int Utils_strcasecmp(const char* s1, const char* s2);
// Turns a..z into upper case in place; returns the text.
char* Utils_strupr(char* s);
// The interned string of the formatted text, cut to 99 characters.
string_ptr Utils_generate_string(UStringMgr_ptr strings, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Writes the text with XML escapes: tab, line feed, carriage return, space
// and '!' as "&#NNN;", the other control characters (which XML 1.0 cannot
// hold) as the replacement character "&#65533;", and " & ' < > as
// entities. A null text writes nothing.
void Utils_str_escape_xml_file(const char* str, FILE* file);
// A malloc'ed decimal text of the integer.
char* Utils_int_to_str(int an_int);
// The size of the buffer Utils_int_to_str uses for the integer.
int Utils_int_size_as_string(int an_int);
// The number of bits needed to write n (1 for 0 and 1).
int Utils_log2_round(std::uint64_t n);
// qsort comparison of the 32-bit integers stored at the two addresses.
int Utils_ptr_compar(const void* a, const void* b);
// An Olist of the tokens of the text cut at any delimiter character; the text
// is changed in place and the tokens point into it. A null text gives an
// empty list. The caller destroys the list.
Olist_ptr Utils_split_string(char* str, const char* delimiters);

// --- Lists.

// Destroys every inner ls list, then the list.
void Utils_FreeListOfLists(lsList list_of_lists);

// --- Macro expansion for generated names.

typedef enum SubstValueKind {
  sv_string = 0,
  sv_integer = 1,
  sv_floating = 2,
  sv_pointer = 3,
  sv_undef = 4, // refused: expanding it is an unreachable-code stop
} SubstValueKind;

typedef struct SubstValue {
  SubstValueKind type;
  union {
    const char* string;
    int integer;
    double floating;
    void* pointer;
  } assign;
} SubstValue;

// A pattern, the value that replaces it and the printf format (one
// conversion) that turns the value into text.
typedef struct SubstString {
  const char* symbol;
  SubstValue value;
  const char* format;
} SubstString;

// The macro's value formatted (failed formatting ends the process with
// status 5).
std::string subst_value_text(const SubstString* subst);

// Replaces every occurrence of the macro's pattern in the NUL-terminated
// buffer of buff_len bytes by the formatted value. Expanded text
// that contains the pattern is not expanded again. When the result would not
// fit the buffer, the buffer is left unchanged from that occurrence on and
// the function returns false; otherwise true.
bool apply_string_macro_expansion(const SubstString* subst, char* string, std::size_t buff_len);
