// The fixed texts of a generated trace executor: the runtime header (the
// library's functions declared with untyped handles, the types and globals)
// and the runtime body (main, the XML trace reader's handlers, the checks
// and reports), written around the part made for the model.
#include "caldra/core/texec/TraceExecRuntime.h"

namespace {

// The header. The library is C++: its functions are declared here with
// untyped handles and int for booleans, as its C interface exports them.
constexpr const char* HEADER =
    R"RUNTIME(/**************************************************************************
  Package: runtime

  The runtime of a generated trace executor. The program reads one trace in
  the XML trace format (from the file named on the command line, or from the
  standard input), checks every step against the model the executor was
  generated for, and reports the first step that is not a run of the model.
  Build it with:
    gcc -std=c11 -c <file>.c && gcc -o trace_executor <file>.o -lwardex -lexpat -lm
**************************************************************************/

#ifndef __CALDRA_CORE_TRACE_EXECUTOR_RUNTIME_MAIN_H__
#define __CALDRA_CORE_TRACE_EXECUTOR_RUNTIME_MAIN_H__

#ifndef _POSIX_C_SOURCE
#define _POSIX_C_SOURCE 200809L
#endif

#include <stdio.h>
#include <assert.h>
#include <string.h>
#include <stdlib.h>
#include <expat.h>

/* Tessel */
#include <stdbool.h>
typedef bool boolean;
typedef void* TesselEnv_ptr;
typedef void* ErrorMgr_ptr;
typedef void* StreamMgr_ptr;
typedef void* UStringMgr_ptr;
typedef void* OptsHandler_ptr;
typedef void* WordNumberMgr_ptr;
typedef void* WordNumber_ptr;
#define ENV_STRING_MGR "+#_ustring_manager"
#define ENV_STREAM_MANAGER "+\"_stream_mgr"
#define ENV_ERROR_MANAGER "+&_error_manager"
#define ENV_OPTS_HANDLER "+,_opts_handler"
TesselEnv_ptr TesselEnv_create(void);
void TesselEnv_set_value(TesselEnv_ptr, const char*, void*);
UStringMgr_ptr UStringMgr_create(void);
OptsHandler_ptr OptsHandler_create(void);
StreamMgr_ptr StreamMgr_create(void);
ErrorMgr_ptr ErrorMgr_create(TesselEnv_ptr);
WordNumberMgr_ptr WordNumberMgr_create(TesselEnv_ptr);
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr, const char*,
                                                          const char**);
WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr, unsigned long long, int);
WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr, long long, int);
WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr, WordNumber_ptr, int, int);
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr, WordNumber_ptr, int);
WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr, WordNumber_ptr, int);
WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr, WordNumber_ptr, int);
WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr, WordNumber_ptr, int);
WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr, WordNumber_ptr, int);
unsigned long long WordNumber_get_unsigned_value(WordNumber_ptr);
int WordNumber_get_bit(WordNumber_ptr, int);
int WordNumber_equal(WordNumber_ptr, WordNumber_ptr);
int WordNumber_not_equal(WordNumber_ptr, WordNumber_ptr);
int WordNumber_unsigned_less(WordNumber_ptr, WordNumber_ptr);
int WordNumber_unsigned_less_or_equal(WordNumber_ptr, WordNumber_ptr);
int WordNumber_unsigned_greater(WordNumber_ptr, WordNumber_ptr);
int WordNumber_unsigned_greater_or_equal(WordNumber_ptr, WordNumber_ptr);
int WordNumber_signed_less(WordNumber_ptr, WordNumber_ptr);
int WordNumber_signed_less_or_equal(WordNumber_ptr, WordNumber_ptr);
int WordNumber_signed_greater(WordNumber_ptr, WordNumber_ptr);
int WordNumber_signed_greater_or_equal(WordNumber_ptr, WordNumber_ptr);

#include <stdarg.h>
#include <unistd.h>

#define BUFF_SIZE 1024
#define MAX_STR_SIZE 128

#define TRACE_XML_CNTX_TAG_STRING "counter-example"
#define TRACE_XML_NODE_TAG_STRING "node"
#define TRACE_XML_STATE_TAG_STRING "state"
#define TRACE_XML_COMB_TAG_STRING "combinatorial"
#define TRACE_XML_INPUT_TAG_STRING "input"
#define TRACE_XML_VALUE_TAG_STRING "value"
#define TRACE_XML_LOOPS_TAG_STRING "loops"

#define FAILURE (failure_assert())

typedef struct _Status {
  enum { OK, FAIL } status;
  enum { INIT, INVAR, TRANS, DEFINE } cause;
  int step;
  char* formula;
} Status;

typedef enum _VarType {
  INTEGER,
  BOOLEAN,
  SIGNEDWORD,
  UNSIGNEDWORD,
  FLOAT,
  ENUMERATIVE
} VarType;

typedef enum _VarKind { DEFINE_SYMBOL, STATE_VAR, INPUT_VAR } VarKind;

typedef struct _Set Set;
#define Empty ((Set*)NULL)

typedef struct _SSet {
  struct _SSet* next;
  Set* element;
} SSet;

typedef union _Types Types;

void starter(void* userData, const XML_Char* name, const XML_Char** atts);
void ender(void* userData, const XML_Char* name);
void text(void* userData, const XML_Char* s, int len);
const char* getVarName(long idx);
VarType getVarType(long var);
void assignVarValue(long var, char* buff);
long getVarIndex(const char* name);
Status verifyStep(Types* current, Types* next, long cycle);
boolean failure_assert(void);
Set* makeset(Types a);
Set* addtoset(Set* set, Types elem);
void add_to_living_sets(Set* s);
void freesets(void);
void reset_values(void);
void setVariableRead(long var);
boolean isVariableRead(long var);
Types castToTypes(int anchor, ...);
boolean set_contains(Set* set, Types elem);
boolean equal_types(Types a, Types b);
void print_error(Status* res);
void check_completeness(boolean last_state);
boolean get_bit(void* var, int n);
void unknown_symbol(const char* name);
void unknown_value(long var, const char* text);

long cycle = -1;
long current_var = -1;
SSet* living_sets = (SSet*)NULL;
boolean check_defines = true;
boolean defines_completeness = false;
TesselEnv_ptr env = NULL;
ErrorMgr_ptr errmgr = NULL;
WordNumberMgr_ptr words = NULL;

#endif /* __CALDRA_CORE_TRACE_EXECUTOR_RUNTIME_MAIN_H__ */
)RUNTIME";

// The generated program's control flow. main feeds the XML parser chunk by chunk; starter selects
// a variable, text collects its value, and ender, at the close of a node, assigns the values and
// checks a step. Checking lags one node behind, because a step needs its successor: cycle starts
// at -1, so the first node is only stored. With three nodes, the second checks step 0, the third
// checks step 1, and main checks step 2 after the input ends, with a null next state. The two
// scalar vectors swap roles by the parity of cycle.
constexpr const char* BODY = R"RUNTIME(
static char in_value_tag = 0;
static char values[VARNUM][MAX_STR_SIZE];
static int values_pos[VARNUM];
static boolean wasread[VARNUM];
static boolean wasread1[VARNUM];

struct _Set {
  struct _Set* next;
  struct _Set* previous;
  Types value;
};

int main(int argc, char** argv) {
  FILE* input = stdin;
  int c;
  XML_Parser parser = XML_ParserCreate(NULL);
  env = TesselEnv_create();
  TesselEnv_set_value(env, ENV_STRING_MGR, UStringMgr_create());
  TesselEnv_set_value(env, ENV_OPTS_HANDLER, OptsHandler_create());
  TesselEnv_set_value(env, ENV_STREAM_MANAGER, StreamMgr_create());
  errmgr = ErrorMgr_create(env);
  TesselEnv_set_value(env, ENV_ERROR_MANAGER, errmgr);
  words = WordNumberMgr_create(env);
  XML_SetElementHandler(parser, starter, ender);
  XML_SetCharacterDataHandler(parser, text);

  opterr = 0;
  optind = 1;
  while ((c = getopt(argc, argv, "hdc")) != -1) {
    switch (c) {
    case 'd':
      check_defines = false;
      break;
    case 'c':
      defines_completeness = true;
      break;
    case 'h':
      printf(" This is a generated tessel trace verifier\n");
      printf(" Usage:\n");
      printf(" %s [-h] [-d] [-c] [filename]\n\n", argv[0]);
      printf("    -h               Show usage information\n");
      printf("    -d               Disable defines check\n");
      printf("    -c               Force define completeness check (will stop if a define is missing in the trace)\n");
      printf("    <filename>       The filename of the xml trace to verify, if the filename is not specified than STDIN will be used\n\n");
      exit(0);
    default:
      break;
    }
  }
  if (optind < argc) {
    input = fopen(argv[optind], "rt");
    if ((FILE*)NULL == input) {
      printf("Unable to open the specified file.\n");
      return 1;
    }
  }

  reset_values();
  for (;;) {
    size_t len;
    int done;
    void* buff = XML_GetBuffer(parser, BUFF_SIZE);
    if (NULL == buff) {
      printf("Unable to allocate the needed buffer, check the remaining memory or the buffer size!");
      if (input != stdin) fclose(input);
      return 1;
    }
    len = fread(buff, 1, BUFF_SIZE, input);
    if (ferror(input)) {
      printf("Error while reading from buffer!");
      if (input != stdin) fclose(input);
      return 1;
    }
    done = (0 == len);
    if (XML_ParseBuffer(parser, (int)len, done) == XML_STATUS_ERROR) {
      printf("The given XML trace file is not sintactically correct!");
      if (input != stdin) fclose(input);
      return 1;
    }
    if (done) break;
  }

  if (cycle < 0) {
    printf("The given XML trace has no state!\n");
    if (input != stdin) fclose(input);
    return 1;
  }
  {
    Status res = verifyStep((cycle % 2) ? scalarvector1 : scalarvector, (Types*)NULL, cycle);
    print_error(&res);
  }

  printf(" -- The given trace is compatible with the given model. --\n");
  XML_ParserFree(parser);
  if (input != stdin) fclose(input);
  return 0;
}

void starter(void* userData, const XML_Char* name, const XML_Char** atts) {
  (void)userData;
  if (!strcmp(name, TRACE_XML_VALUE_TAG_STRING)) {
    const XML_Char* variable = (const XML_Char*)NULL;
    int i;
    for (i = 0; atts[i] != NULL; i += 2) {
      if (!strcmp(atts[i], "variable")) variable = atts[i + 1];
    }
    if ((const XML_Char*)NULL == variable) {
      printf("Error, a value element has no variable attribute!\n");
      exit(1);
    }
    in_value_tag = 1;
    current_var = getVarIndex(variable);
  }
}

void text(void* userData, const XML_Char* s, int len) {
  (void)userData;
  if (in_value_tag && current_var >= 0) {
    if (len >= MAX_STR_SIZE - values_pos[current_var]) {
      printf("Error, the value of symbol '%s' is longer than %d characters!\n",
             getVarName(current_var), MAX_STR_SIZE - 1);
      exit(1);
    }
    memcpy(values[current_var] + values_pos[current_var], s, (size_t)len);
    values_pos[current_var] += len;
  }
}

void ender(void* userData, const XML_Char* name) {
  (void)userData;
  in_value_tag = 0;
  current_var = -1;
  if (!strcmp(name, TRACE_XML_NODE_TAG_STRING)) {
    long i;
    for (i = 0; i < VARNUM; i++) {
      values[i][values_pos[i]] = 0;
      if (values_pos[i] > 0) {
        assignVarValue(i, values[i]);
        setVariableRead(i);
      }
    }
    if (cycle >= 0) {
      Status res;
      if (cycle % 2) {
        res = verifyStep(scalarvector1, scalarvector, cycle);
      } else {
        res = verifyStep(scalarvector, scalarvector1, cycle);
      }
      print_error(&res);
    }
    reset_values();
    cycle++;
  }
}

const char* getVarName(long idx) {
  return names[idx];
}

VarType getVarType(long var) {
  return vartypes[var];
}

boolean failure_assert(void) {
  printf("Error, reached FAILURE node!\n");
  exit(1);
  return false;
}

void unknown_symbol(const char* name) {
  printf("Error, '%s' is not a symbol of the model!\n", name);
  exit(1);
}

void unknown_value(long var, const char* text) {
  printf("Error, '%s' is not a value of symbol '%s'!\n", text, getVarName(var));
  exit(1);
}

Set* makeset(Types a) {
  Set* res = (Set*)malloc(sizeof(Set));
  if ((Set*)NULL == res) {
    printf("Unable to allocate a set element!\n");
    exit(1);
  }
  res->next = (Set*)NULL;
  res->previous = (Set*)NULL;
  res->value = a;
  add_to_living_sets(res);
  return res;
}

Set* addtoset(Set* set, Types elem) {
  Set* res;
  if (Empty == set) return makeset(elem);
  res = (Set*)malloc(sizeof(Set));
  if ((Set*)NULL == res) {
    printf("Unable to allocate a set element!\n");
    exit(1);
  }
  res->value = elem;
  res->previous = (Set*)NULL;
  res->next = set;
  set->previous = res;
  return res;
}

void add_to_living_sets(Set* s) {
  SSet* cell = (SSet*)malloc(sizeof(SSet));
  if ((SSet*)NULL == cell) {
    printf("Unable to allocate a set element!\n");
    exit(1);
  }
  cell->element = s;
  cell->next = living_sets;
  living_sets = cell;
}

void freesets(void) {
  while ((SSet*)NULL != living_sets) {
    SSet* cell = living_sets;
    Set* s = cell->element;
    while ((Set*)NULL != s) {
      Set* prev = s->previous;
      free(s);
      s = prev;
    }
    living_sets = cell->next;
    free(cell);
  }
}

Types castToTypes(int anchor, ...) {
  Types res;
  va_list ap;
  va_start(ap, anchor);
  res = va_arg(ap, Types);
  va_end(ap);
  return res;
}

boolean set_contains(Set* set, Types elem) {
  Set* s;
  for (s = set; (Set*)NULL != s; s = s->next) {
    if (equal_types(s->value, elem)) return true;
  }
  return false;
}

void reset_values(void) {
  long i;
  for (i = 0; i < VARNUM; i++) {
    values_pos[i] = 0;
    if (cycle % 2) {
      wasread[i] = false;
    } else {
      wasread1[i] = false;
    }
  }
}

void setVariableRead(long var) {
  if (cycle % 2) {
    wasread1[var] = true;
  } else {
    wasread[var] = true;
  }
}

boolean isVariableRead(long var) {
  if (cycle % 2) {
    return wasread[var];
  }
  return wasread1[var];
}

void print_error(Status* res) {
  if (OK == res->status) return;
  printf(" -- Trace incorrect for the given model from state %d. --\n", res->step + 1);
  switch (res->cause) {
  case INVAR:
    printf(" --   The problem was caused by an unmatching INVAR    --\n");
    break;
  case INIT:
    printf(" --    The problem was caused by an unmatching INIT    --\n");
    break;
  case TRANS:
    printf(" --   The problem was caused by an unmatching TRANS    --\n");
    break;
  case DEFINE:
    printf(" --   The problem was caused by an unmatching DEFINE   --\n");
    break;
  default:
    assert(0);
  }
  printf(" -- The formula: \n\"%s\"\nis not true as expected --\n\n", res->formula);
  exit(1);
}

void check_completeness(boolean last_state) {
  long i;
  for (i = 0; i < VARNUM; i++) {
    if (isVariableRead(i)) continue;
    if (DEFINE_SYMBOL == varkinds[i] && !defines_completeness) continue;
    if (last_state && (INPUT_VAR == varkinds[i] || DEFINE_SYMBOL == varkinds[i])) continue;
    printf(" --   Incomplete trace given!   --\n");
    printf(" --   In state %ld there is no symbol '%s'  --\n", cycle + 1, getVarName(i));
    printf(" --   Check the value of 'counter_examples_hiding_prefix' variable, because maybe the symbol was omitted by trace printer  --\n");
    exit(1);
  }
}

boolean get_bit(void* var, int n) {
  return (boolean)((*(int*)var >> n) & 1);
}
)RUNTIME";

} // namespace

// The header text goes first in the generated program. It defines the globals such as cycle and
// living_sets rather than declaring them extern, so including it in two source files of one
// program would give duplicate definitions. The union behind Types is left incomplete: prototypes
// may name it, but the model's part has to complete it before the body stores or passes one by
// value. _POSIX_C_SOURCE is set ahead of the system includes, so that getopt is declared under
// -std=c11.
const char* TraceExecRuntime_header() {
  // The text has static storage: it stays valid for the whole run and must not be freed.
  return HEADER;
}

// The body cannot stand alone. Ahead of it the model's part must supply VARNUM, the arrays names,
// vartypes and varkinds, both scalar vectors and the complete Types union; getVarIndex,
// assignVarValue, verifyStep and equal_types must be defined too. In the set functions, only
// makeset registers an element in living_sets. addtoset prepends and sets the old head's previous
// link, so freesets starts at the first element made and follows those links to the newest.
const char* TraceExecRuntime_body() {
  // The literal is raw, so a backslash and n inside a printf reach the generated source as two
  // characters and are interpreted by its own compiler. An edit of the text must not double its
  // backslashes, nor contain the closing delimiter.
  return BODY;
}

// Writes the header to a stream that the caller has opened and must close. It has to be written
// before the model's part, which relies on its types and prototypes.
void print_runtime_main_h(FILE* out) {
  // The text is written as it is and not used as a format, so percent signs in it need no
  // escaping.
  std::fputs(HEADER, out);
}

// Writes the body after the model's part. Two of its rules matter when editing. A value may have
// at most 127 characters, which leaves room for the terminator; the parser can deliver it in
// pieces, so with 120 stored, 7 more fit and 8 end the program. The read flags alternate by
// parity: at cycle 0 a closing node marks wasread, while isVariableRead looks at wasread1, filled
// by the node before. So completeness is judged on the current state, and reset_values clears that
// older set before cycle advances.
void print_runtime_main_c(FILE* out) {
  // The body holds many printf formats such as %s and %d, which must arrive unchanged in the
  // generated source; fputs copies them, where fprintf would try to expand them.
  std::fputs(BODY, out);
}
