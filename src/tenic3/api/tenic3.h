/* The C interface of the AIG engines: load one AIGER model into a handle,
 * set options by name, prove one property with the engine named by "-a",
 * and read the verdict's witness, statistics, certificate check or script,
 * or the invariant as an AIGER circuit.
 *
 *   tenic3_t *h = tenic3_new();
 *   tenic3_init(h, aig);                   // a record read by libs/aiger
 *   tenic3_setopt(h, "-a", "bmc");
 *   if (tenic3_prove(h, 0) == TENIC3_VIOLATED) {   // or HOLDS, UNDECIDED, -1 on error
 *     int *w = tenic3_witness(h);          // see below; NULL: tenic3_last_error_message(h)
 *     tenic3_free(w);
 *   }
 *   tenic3_delete(h);
 *
 * A run has no termination test: it ends only by the engine's own bounds
 * (such as "-maxdepth"), so a caller that needs a time limit must run it
 * where it can be stopped from outside.
 *
 * Every function taking a handle fails at once on a null handle (-1, or
 * NULL for pointer results). Failures keep their message in the handle,
 * read with tenic3_last_error_message; failures of argument checks leave
 * the previous message. Memory the library hands out is allocated with
 * malloc and released with tenic3_free; the texts of
 * tenic3_last_error_message, tenic3_getopt and tenic3_get_version_id stay
 * owned by the library.
 *
 * Literal arrays use AIGER literals (2 * variable, plus 1 when negated):
 * runs of literals each ended by 0, the whole list ended by a further 0.
 * The witness of a lasso counterexample (a liveness property) begins with
 * the index of the step the last step loops back to; every other witness
 * has no leading number. A counterexample has one run per step (the values
 * of latches and inputs there), an invariant one run per clause; a run
 * without literals is written as 1 (true). */
#ifndef WARDEX_TENIC3_API_TENIC3_H
#define WARDEX_TENIC3_API_TENIC3_H

#include <stddef.h>
#include <stdio.h>

#include "libs/aiger/aiger.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tenic3_t tenic3_t;

/* The verdicts of tenic3_prove (a failure there is -1). */
typedef enum tenic3_verdict {
  TENIC3_HOLDS = 0,
  TENIC3_VIOLATED = 1,
  TENIC3_UNDECIDED = 2 /* a bound of the engine's own reached without an answer */
} tenic3_verdict;

/* A new handle with the default options. */
tenic3_t* tenic3_new(void);
/* Loads the model; -1 when already loaded, aig is NULL or refused. */
int tenic3_init(tenic3_t* h, aiger* aig);
/* Destroys the handle and everything it owns; NULL is ignored. */
void tenic3_delete(tenic3_t* h);
/* The text of the last error. */
const char* tenic3_last_error_message(tenic3_t* h);

/* Options by name: 0 or -1. */
int tenic3_setopt(tenic3_t* h, const char* name, const char* value);
/* The value as text (valid until the next call), or NULL. */
const char* tenic3_getopt(tenic3_t* h, const char* name);
/* The option help text (malloc), or NULL. */
char* tenic3_opthelp(tenic3_t* h);

/* Told of each bound finished without a counterexample. A NULL function
 * removes the callback. Always 0. */
int tenic3_set_search_bound_callback(tenic3_t* h, void (*callback)(unsigned bound, void* data),
                                     void* data);
/* Parameter synthesis: a bad region as a 0-ended array of literals, and a
 * finished layer; returning 0 asks the engine to stop. Always 0. */
int tenic3_set_param_region_callbacks(tenic3_t* h, int (*region)(int* lits, void* data),
                                      int (*layer)(unsigned layer, void* data), void* data);
/* Clauses known to hold in every reachable state; [0, 0] clears them.
 * -1 with "empty initial clause" when a clause is empty (nothing is kept). */
int tenic3_set_initial_clauses(tenic3_t* h, const int* clauses);

/* Proves property index (bad properties first, then justice properties):
 * TENIC3_HOLDS, TENIC3_VIOLATED, TENIC3_UNDECIDED, or -1 on error. */
int tenic3_prove(tenic3_t* h, unsigned index);
/* The witness of the last prove (malloc), once per prove, or NULL. */
int* tenic3_witness(tenic3_t* h);
/* Statistics: (name, value) string pairs ended by a NULL name (malloc,
 * each string too), or NULL. */
char** tenic3_stats(tenic3_t* h);

/* Checks the proof certificate of a property that holds: 1 valid, 0
 * refuted, -1 error. The witness of a parametric engine is the safe
 * region over the parameters; its certificate is that region with an
 * inductive invariant of the model restricted to it. */
int tenic3_check_witness(tenic3_t* h);
/* Writes the certificate as an SMT-LIB 2 script: 0 or -1. */
int tenic3_dump_check_witness(tenic3_t* h, const char* filename);
/* The common body of the two above: NULL checks, a name dumps. */
int tenic3_do_check_dump_witness(tenic3_t* h, const char* filename);

/* The invariant of a property that holds as an ASCII AIGER circuit with
 * one output: 0 or -1. tenic3_witness_to_aiger_stream takes a C++
 * std::ostream. */
int tenic3_witness_to_aiger_stream(tenic3_t* h, void* out);
int tenic3_witness_to_aiger(tenic3_t* h, const char* filename);
int tenic3_witness_to_aiger_file(tenic3_t* h, FILE* out);

/* The version banner (malloc) and the version identifier: the source
   revision the build was configured from, 12 hexadecimal digits. */
char* tenic3_get_version(void);
const char* tenic3_get_version_id(void);
/* The engine and SAT solver names (malloc array of malloc strings, no end
 * mark); *count receives their number. */
char** tenic3_get_algorithms(size_t* count);
char** tenic3_get_solvers(size_t* count);
/* Whether the engines that need resolution proofs ("itp", "itps", "avy")
 * get a proof-logging solver with the named solver selected: 1 or 0, and
 * -1 when no solver has that name. */
int tenic3_proof_solver_available(const char* solver);
/* Releases memory the library handed out. */
void tenic3_free(void* p);

#ifdef __cplusplus
}
#endif

#endif /* WARDEX_TENIC3_API_TENIC3_H */
