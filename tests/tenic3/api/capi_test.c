/* The C interface of the AIG engines, driven from C as its callers drive
 * it: models read by the AIGER library, options by name, verdicts,
 * witnesses, statistics, AIGER invariants and every refusal with its text.
 * Exits nonzero when a check fails. */
#define _POSIX_C_SOURCE 200809L

#include "libs/aiger/aiger.h"
#include "tenic3/api/tenic3.h"
#include "support/c_check.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define CHECK_ERROR(h, text)                                                                       \
  do {                                                                                             \
    const char* msg_ = tenic3_last_error_message(h);                                               \
    if (!msg_ || strcmp(msg_, (text)) != 0) {                                                      \
      fprintf(stderr, "%s:%d: error message \"%s\", expected \"%s\"\n", __FILE__, __LINE__,        \
              msg_ ? msg_ : "(null)", (text));                                                     \
      ++failures;                                                                                  \
    }                                                                                              \
  } while (0)

/* A latch that stays 0: next = latch & input, bad = that AND. Holds. */
static const char* const kStuck = "aag 3 1 1 0 1 1\n2\n4 6\n6\n6 4 2\n";
/* A latch that copies the input: next = input, bad = latch. Violated at step 1. */
static const char* const kCopy = "aag 2 1 1 0 0 1\n2\n4 2\n4\n";
/* A shift register of three latches fed by the input, bad = the last one:
 * violated at step 3. */
static const char* const kShift = "aag 4 1 3 0 0 1\n2\n4 2\n6 4\n8 6\n8\n";
/* A toggling latch whose value 1 recurs: the justice property fails with a lasso. */
static const char* const kToggle = "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n";
/* A latch that becomes 1 for ever: its value 0 does not recur, the justice
 * property holds. */
static const char* const kSettle = "aag 1 0 1 0 0 0 0 1 0\n2 1\n1\n3\n";

static aiger* read_model(const char* text) {
  aiger* aig = aiger_init();
  const char* err = aiger_read_from_string(aig, text);
  if (err) {
    fprintf(stderr, "model refused: %s\n", err);
    exit(2);
  }
  return aig;
}

/* A loaded handle, with the AIGER record to free after it. */
typedef struct {
  tenic3_t* h;
  aiger* aig;
} loaded;

static loaded load(const char* text, const char* algorithm) {
  loaded l;
  l.aig = read_model(text);
  l.h = tenic3_new();
  CHECK(tenic3_init(l.h, l.aig) == 0);
  CHECK(tenic3_setopt(l.h, "-a", algorithm) == 0);
  return l;
}

static void unload(loaded l) {
  tenic3_delete(l.h);
  aiger_reset(l.aig);
}

/* The number of runs of a witness array, with or without a leading loop
 * index, and its total length. */
static size_t witness_runs(const int* w, int has_loop, size_t* length) {
  size_t i = has_loop ? 1 : 0, runs = 0;
  while (w[i] != 0) {
    while (w[i] != 0)
      ++i;
    ++i;
    ++runs;
  }
  *length = i + 1;
  return runs;
}

/* Whether run number `run` (from 0) holds literal lit. */
static int run_has(const int* w, int has_loop, size_t run, int lit) {
  size_t i = has_loop ? 1 : 0;
  for (; run > 0; --run) {
    while (w[i] != 0)
      ++i;
    ++i;
  }
  for (; w[i] != 0; ++i)
    if (w[i] == lit) return 1;
  return 0;
}

/* Releases a statistics array, checking that every name has a value. */
static void free_stats(char** stats) {
  for (size_t k = 0; stats && stats[k]; k += 2) {
    CHECK(stats[k + 1] != NULL);
    tenic3_free(stats[k]);
    tenic3_free(stats[k + 1]);
  }
  tenic3_free(stats);
}

static void test_holds(void) {
  loaded l = load(kStuck, "ic3");
  CHECK(tenic3_prove(l.h, 0) == 0);
  /* The invariant: runs of literals of the latch (variable 2) only, one of
   * them the clause "latch is 0". */
  int* w = tenic3_witness(l.h);
  CHECK(w != NULL);
  if (w) {
    size_t length = 0, runs = witness_runs(w, 0, &length);
    CHECK(runs >= 1);
    CHECK(w[length - 1] == 0 && w[length - 2] == 0);
    for (size_t i = 0; i + 1 < length; ++i)
      CHECK(w[i] == 0 || w[i] == 4 || w[i] == 5);
    int unit = 0;
    for (size_t r = 0; r < runs; ++r)
      unit |= run_has(w, 0, r, 5);
    CHECK(unit);
  }
  tenic3_free(w);

  /* The invariant as an AIGER circuit: no latches, one output. */
  FILE* f = tmpfile();
  CHECK(f != NULL);
  CHECK(tenic3_witness_to_aiger_file(l.h, f) == 0);
  rewind(f);
  unsigned m = 9, i = 9, lt = 9, o = 9, a = 9;
  CHECK(fscanf(f, "aag %u %u %u %u %u", &m, &i, &lt, &o, &a) == 5);
  CHECK(m == 2 && i == 1 && lt == 0 && o == 1);
  unsigned input = 0, output = 0;
  CHECK(fscanf(f, "%u %u", &input, &output) == 2);
  CHECK(input == 4); /* the latch keeps its own variable index */
  CHECK(output == 5 || a > 0);
  fclose(f);

  /* Statistics: (name, value) pairs ended by a null name. */
  char** stats = tenic3_stats(l.h);
  CHECK(stats != NULL && stats[0] != NULL);
  free_stats(stats);

  /* An index equal to the number of properties fails without touching the
   * last prove: its engine still answers. */
  CHECK(tenic3_prove(l.h, 1) == -1);
  stats = tenic3_stats(l.h);
  CHECK(stats != NULL);
  free_stats(stats);

  /* k-induction proves it too, on the same handle. */
  CHECK(tenic3_setopt(l.h, "-a", "ind") == 0);
  CHECK(tenic3_prove(l.h, 0) == 0);

  /* A second load of the same handle is refused. */
  CHECK(tenic3_init(l.h, l.aig) == -1);
  unload(l);
}

static void test_violated(void) {
  const char* engines[] = {"ic3", "bmc", "ind", "aic3"};
  for (size_t e = 0; e < sizeof engines / sizeof engines[0]; ++e) {
    loaded l = load(kCopy, engines[e]);
    CHECK(tenic3_prove(l.h, 0) == 1);
    int* w = tenic3_witness(l.h);
    CHECK(w != NULL);
    if (w) {
      /* Two steps, no loop index: the input is 1 at step 0 (latch still 0),
       * the latch is 1 at step 1. */
      size_t length = 0;
      CHECK(witness_runs(w, 0, &length) == 2);
      CHECK(w[length - 1] == 0 && w[length - 2] == 0);
      CHECK(run_has(w, 0, 1, 4));
      CHECK(!run_has(w, 0, 0, 4));
      CHECK(run_has(w, 0, 0, 2));
    }
    tenic3_free(w);
    /* The witness is handed out once per prove. */
    CHECK(tenic3_witness(l.h) == NULL);
    CHECK_ERROR(l.h, "error computing witness");

    /* What only a proof has. */
    CHECK(tenic3_check_witness(l.h) == -1);
    CHECK_ERROR(l.h, "counterexample checking has not been implemented yet");
    FILE* f = tmpfile();
    CHECK(tenic3_witness_to_aiger_file(l.h, f) == -1);
    CHECK_ERROR(l.h, "invalid prover state");
    fclose(f);
    unload(l);
  }
}

/* A proved liveness property: the k-liveness invariant speaks of counter
 * variables the caller does not know. A clause that mentions one is left
 * out whole, never shortened: every clause handed out holds in both
 * reachable states of the latch (0 at step 0, 1 afterwards). */
static void test_liveness_invariant(void) {
  loaded l = load(kSettle, "ic3");
  CHECK(tenic3_prove(l.h, 0) == 0);
  int* w = tenic3_witness(l.h);
  CHECK(w != NULL);
  if (w) {
    size_t length = 0, runs = witness_runs(w, 0, &length);
    for (size_t r = 0; r < runs; ++r) {
      int in0 = run_has(w, 0, r, 3) || run_has(w, 0, r, 1);
      int in1 = run_has(w, 0, r, 2) || run_has(w, 0, r, 1);
      CHECK(in0 && in1);
    }
    for (size_t i = 0; i + 1 < length; ++i)
      CHECK(w[i] >= 0 && w[i] <= 3);
  }
  tenic3_free(w);
  unload(l);
}

/* Whether the solver answers only "unsat" (at least once) to the script. */
static int only_unsat(const char* solver, const char* path) {
  char command[512], line[256];
  snprintf(command, sizeof command, "%s %s 2>&1", solver, path);
  FILE* p = popen(command, "r");
  if (!p) return 0;
  int answers = 0, others = 0;
  while (fgets(line, sizeof line, p)) {
    if (strcmp(line, "unsat\n") == 0)
      ++answers;
    else
      ++others;
  }
  pclose(p);
  return answers > 0 && others == 0;
}

/* Certificates of proved properties: checked by the library, and written as
 * scripts that z3 and cvc5 refute query by query; also for IC3 over the
 * abstraction and with lemma prediction. */
static void test_certificates(void) {
  const char* models[] = {kStuck, kSettle};
  const char* engines[] = {"ic3", "aic3", "ic3"};
  for (size_t e = 0; e < sizeof engines / sizeof engines[0]; ++e)
    for (size_t m = 0; m < sizeof models / sizeof models[0]; ++m) {
      loaded l = load(models[m], engines[e]);
      if (e == 2) CHECK(tenic3_setopt(l.h, "-ic3-indgen-predict", "1") == 0);
      CHECK(tenic3_prove(l.h, 0) == 0);
      CHECK(tenic3_check_witness(l.h) == 1);
      char path[] = "/tmp/tenic3_capi_XXXXXX";
      int fd = mkstemp(path);
      CHECK(fd >= 0);
      if (fd >= 0) {
        close(fd);
        CHECK(tenic3_dump_check_witness(l.h, path) == 0);
        int z3 = only_unsat("z3", path), cvc5 = only_unsat("cvc5 --lang smt2 --incremental", path);
        CHECK(z3);
        CHECK(cvc5);
        if (z3 && cvc5) remove(path); /* else kept to look at */
      }
      unload(l);
    }
}

static int bounds_seen = 0;
static void on_bound(unsigned bound, void* data) {
  (void)bound;
  ++*(int*)data;
}

static void test_callbacks_and_clauses(void) {
  /* BMC cannot decide a property that holds: it reports each bound and
   * stops at -maxdepth. */
  loaded l = load(kStuck, "bmc");
  CHECK(tenic3_setopt(l.h, "-maxdepth", "3") == 0);
  CHECK(tenic3_set_search_bound_callback(l.h, on_bound, &bounds_seen) == 0);
  CHECK(tenic3_prove(l.h, 0) == 2);
  CHECK(bounds_seen >= 3);
  /* A null function removes the callback. */
  int before = bounds_seen;
  CHECK(tenic3_set_search_bound_callback(l.h, NULL, NULL) == 0);
  CHECK(tenic3_prove(l.h, 0) == 2);
  CHECK(bounds_seen == before);
  CHECK(tenic3_set_param_region_callbacks(l.h, NULL, NULL, NULL) == 0);
  unload(l);

  /* Clauses known to hold are taken; an empty clause refuses the whole
   * list, and nothing of it reaches the next prove, which would otherwise
   * believe no state reachable and prove a violated property. */
  l = load(kShift, "ic3");
  static const int empty_list[] = {0, 0};
  static const int with_empty[] = {0, 4, 0, 0};
  static const int unit[] = {5, 0, 0};
  static const int true_clause[] = {1, 0, 0};
  CHECK(tenic3_set_initial_clauses(l.h, empty_list) == 0);
  CHECK(tenic3_set_initial_clauses(l.h, with_empty) == -1);
  CHECK_ERROR(l.h, "empty initial clause");
  CHECK(tenic3_prove(l.h, 0) == 1);
  /* Literal 1 is true, as in witness arrays: its clause says nothing. */
  CHECK(tenic3_set_initial_clauses(l.h, true_clause) == 0);
  CHECK(tenic3_prove(l.h, 0) == 1);
  unload(l);

  l = load(kStuck, "ic3");
  CHECK(tenic3_set_initial_clauses(l.h, unit) == 0);
  CHECK(tenic3_prove(l.h, 0) == 0);
  unload(l);
}

static void test_options(void) {
  loaded l = load(kStuck, "ic3");
  CHECK(tenic3_setopt(l.h, "-a", "foo") == -1);
  CHECK_ERROR(l.h, "unknown algorithm `foo'");
  CHECK(tenic3_getopt(l.h, "-nope") == NULL);
  CHECK_ERROR(l.h, "unknown option `-nope'");
  CHECK(tenic3_setopt(l.h, "-nope", "1") == -1);
  CHECK_ERROR(l.h, "unknown option `-nope'");
  CHECK(tenic3_setopt(l.h, "-k", "7") == 0);
  const char* v = tenic3_getopt(l.h, "-maxdepth");
  CHECK(v != NULL && strcmp(v, "7") == 0);
  char* help = tenic3_opthelp(l.h);
  CHECK(help != NULL && strstr(help, "-maxdepth") != NULL);
  tenic3_free(help);
  /* Null arguments fail and leave the last message. */
  CHECK(tenic3_setopt(l.h, NULL, "1") == -1);
  CHECK(tenic3_setopt(l.h, "-a", NULL) == -1);
  CHECK(tenic3_getopt(l.h, NULL) == NULL);
  CHECK_ERROR(l.h, "unknown option `-nope'");
  unload(l);

  size_t n = 0;
  char** names = tenic3_get_algorithms(&n);
  CHECK(names != NULL && n == 21);
  if (names && n == 21) {
    CHECK(strcmp(names[0], "ic3") == 0);
    CHECK(strcmp(names[2], "bmc") == 0);
    CHECK(strcmp(names[20], "rlive") == 0);
  }
  for (size_t k = 0; names && k < n; ++k)
    tenic3_free(names[k]);
  tenic3_free(names);
  names = tenic3_get_solvers(&n);
  CHECK(names != NULL && n >= 1);
  for (size_t k = 0; names && k < n; ++k)
    tenic3_free(names[k]);
  tenic3_free(names);

  char* version = tenic3_get_version();
  CHECK(version != NULL && strncmp(version, "tenic3 version ", 15) == 0);
  tenic3_free(version);
  const char* id = tenic3_get_version_id();
  CHECK(id != NULL && strlen(id) == 12);
  for (size_t k = 0; id && id[k]; ++k)
    CHECK(isxdigit((unsigned char)id[k]));
}

/* What the library cannot do yet answers -1 with a message that says so. */
static void test_not_available(void) {
  /* The interpolation engines need a proof-producing SAT back end; "itp"
   * finds that out after its initial check, the others when they are made. */
  const char* algorithms[] = {"itp", "itps", "dar", "avy"};
  for (size_t c = 0; c < sizeof algorithms / sizeof algorithms[0]; ++c) {
    loaded l = load(kStuck, algorithms[c]);
    CHECK(tenic3_prove(l.h, 0) == -1);
    CHECK_ERROR(l.h, "no proof generation available for solver minisat");
    if (c > 0) {
      CHECK(tenic3_stats(l.h) == NULL);
      CHECK_ERROR(l.h, "no prover available");
    }
    CHECK(tenic3_witness(l.h) == NULL);
    unload(l);
  }
  /* The same asked before a run; an unknown solver is no solver. */
  CHECK(tenic3_proof_solver_available("minisat") == 0);
  CHECK(tenic3_proof_solver_available("nosuch") == -1);
  CHECK(tenic3_proof_solver_available(NULL) == -1);

  loaded l = load(kStuck, "ic3");
  CHECK(tenic3_prove(l.h, 0) == 0);
  CHECK(tenic3_dump_check_witness(l.h, "/nonexistent-dir/cert.smt2") == -1);
  CHECK_ERROR(l.h, "error opening /nonexistent-dir/cert.smt2");
  CHECK(tenic3_dump_check_witness(l.h, NULL) == -1);
  CHECK_ERROR(l.h, "error opening /nonexistent-dir/cert.smt2");
  CHECK(tenic3_witness_to_aiger(l.h, "/nonexistent-dir/inv.aag") == -1);
  CHECK_ERROR(l.h, "error opening /nonexistent-dir/inv.aag");
  unload(l);
}

/* A certificate that the library and both SMT solvers accept. */
static void check_certificate(tenic3_t* h) {
  CHECK(tenic3_check_witness(h) == 1);
  char path[] = "/tmp/tenic3_capi_XXXXXX";
  int fd = mkstemp(path);
  CHECK(fd >= 0);
  if (fd < 0) return;
  close(fd);
  CHECK(tenic3_dump_check_witness(h, path) == 0);
  int z3 = only_unsat("z3", path), cvc5 = only_unsat("cvc5 --lang smt2 --incremental", path);
  CHECK(z3);
  CHECK(cvc5);
  if (z3 && cvc5) remove(path); /* else kept to look at */
}

/* A latch that stays 0, its copy and the copy's copy, which is bad; the
 * first latch's next state is an AND with the input. Ternary simulation
 * finds all three constant. */
static const char* const kConstants = "aag 5 1 3 0 1 1\n2\n4 10\n6 4\n8 6\n8\n10 4 2\n";
/* Three latches that stay 0, one feeding the next; bad is the last. */
static const char* const kZeros = "aag 3 0 3 0 0 1\n2 0\n4 2\n6 4\n6\n";

/* Sequential simplification and temporal decomposition before the engine:
 * proofs give certificates that check, counterexamples come back as traces
 * of the loaded model. */
typedef struct {
  const char *option, *value, *option2, *value2;
} setting;

/* A handle loaded with the model, the engine and one or two options. */
static loaded load_with(const char* text, const char* algorithm, setting s) {
  loaded l = load(text, algorithm);
  if (s.option) CHECK(tenic3_setopt(l.h, s.option, s.value) == 0);
  if (s.option2) CHECK(tenic3_setopt(l.h, s.option2, s.value2) == 0);
  return l;
}

static void test_simplification(void) {
  const setting settings[] = {
      {"-simpl", "1", NULL, NULL},           {"-simpl", "2", NULL, NULL},
      {"-simpl", "3", NULL, NULL},           {"-simpl-td", "5", NULL, NULL},
      {"-simpl", "1", "-simpl-td-min", "2"}, {"-simpl", "3", "-simpl-td", "5"},
      {"-full-cex", "0", NULL, NULL},
  };
  const char* engines[] = {"ic3", "ind"};
  const char* models[] = {kStuck, kConstants, kZeros};
  for (size_t s = 0; s < sizeof settings / sizeof settings[0]; ++s)
    for (size_t e = 0; e < sizeof engines / sizeof engines[0]; ++e) {
      for (size_t m = 0; m < sizeof models / sizeof models[0]; ++m) {
        loaded l = load_with(models[m], engines[e], settings[s]);
        CHECK(tenic3_prove(l.h, 0) == 0);
        if (e == 0) check_certificate(l.h);
        unload(l);
      }

      /* The shift register fails at step 3 only after input 1 at step 0,
       * whatever was simplified or decomposed: four steps, the input in the
       * first, the last latch (literal 8) in the last. */
      loaded l = load_with(kShift, engines[e], settings[s]);
      CHECK(tenic3_prove(l.h, 0) == 1);
      int* w = tenic3_witness(l.h);
      CHECK(w != NULL);
      if (w) {
        size_t length = 0;
        CHECK(witness_runs(w, 0, &length) == 4);
        CHECK(run_has(w, 0, 0, 2));
        CHECK(run_has(w, 0, 3, 8));
        for (size_t i = 0; i < length; ++i)
          CHECK(w[i] >= 0 && w[i] <= 9);
      }
      tenic3_free(w);
      unload(l);
    }
}

/* Whether the statistics hold the name. */
static int stats_have(char** stats, const char* name) {
  for (size_t k = 0; stats && stats[k]; k += 2)
    if (strcmp(stats[k], name) == 0) return 1;
  return 0;
}

/* Invariant reduction: never more clauses, the reducer's statistics after
 * the engine's, and the reduced certificate still checks. */
static void test_reduction(void) {
  size_t clauses[2] = {0, 0};
  for (int reduce = 0; reduce < 2; ++reduce) {
    loaded l = load(kZeros, "ic3");
    CHECK(tenic3_setopt(l.h, "-reduce-inv", reduce ? "1" : "0") == 0);
    CHECK(tenic3_prove(l.h, 0) == 0);
    int* w = tenic3_witness(l.h);
    CHECK(w != NULL);
    if (w) {
      size_t length = 0;
      clauses[reduce] = witness_runs(w, 0, &length);
    }
    tenic3_free(w);
    char** stats = tenic3_stats(l.h);
    CHECK(stats_have(stats, "invariant_reduced_size") == reduce);
    free_stats(stats);
    check_certificate(l.h);
    unload(l);
  }
  CHECK(clauses[1] >= 1 && clauses[1] <= clauses[0]);

  /* Reduced before the check when no witness was asked for. */
  loaded l = load(kStuck, "ic3");
  CHECK(tenic3_setopt(l.h, "-reduce-inv", "1") == 0);
  CHECK(tenic3_setopt(l.h, "-simpl", "1") == 0);
  CHECK(tenic3_prove(l.h, 0) == 0);
  check_certificate(l.h);
  unload(l);
}

/* The recurring toggle gives a lasso with every engine, with and without
 * stabilising constraints in each encoding; the settling latch is proved
 * with a k-liveness certificate that checks. */
static void test_lasso(void) {
  const setting settings[] = {
      {"-maxdepth", "6", NULL, NULL},
      {"-simpl-live-extract", "1", "-live-extract-encoding", "0"},
      {"-simpl-live-extract", "3", "-live-extract-encoding", "0"},
      {"-simpl-live-extract", "1", "-live-extract-encoding", "1"},
      {"-simpl-live-extract", "3", "-live-extract-encoding", "1"},
      {"-simpl-live-extract", "1", "-live-extract-encoding", "2"},
      {"-simpl-live-extract", "3", "-live-extract-encoding", "2"},
  };
  const char* engines[] = {"bmc", "ic3", "aic3", "l2s-ic3"};
  for (size_t s = 0; s < sizeof settings / sizeof settings[0]; ++s) {
    for (size_t e = 0; e < sizeof engines / sizeof engines[0]; ++e) {
      loaded l = load_with(kToggle, engines[e], settings[s]);
      CHECK(tenic3_setopt(l.h, "-maxdepth", "6") == 0);
      CHECK(tenic3_prove(l.h, 0) == 1);
      int* w = tenic3_witness(l.h);
      CHECK(w != NULL);
      if (w) {
        /* The loop index comes first and names a step of the trace. */
        size_t length = 0, runs = witness_runs(w, 1, &length);
        CHECK(runs >= 2);
        CHECK(w[0] >= 0 && (size_t)w[0] < runs);
        CHECK(run_has(w, 1, 0, 3)); /* the latch starts at 0 */
        CHECK(run_has(w, 1, 1, 2));
      }
      tenic3_free(w);
      unload(l);
    }
    loaded l = load_with(kSettle, "ic3", settings[s]);
    CHECK(tenic3_prove(l.h, 0) == 0);
    check_certificate(l.h);
    unload(l);
  }
}

static void test_null_handle(void) {
  static const int clauses[] = {0, 0};
  aiger* aig = read_model(kStuck);
  CHECK(tenic3_init(NULL, aig) == -1);
  CHECK(tenic3_last_error_message(NULL) == NULL);
  CHECK(tenic3_setopt(NULL, "-a", "ic3") == -1);
  CHECK(tenic3_getopt(NULL, "-a") == NULL);
  CHECK(tenic3_opthelp(NULL) == NULL);
  CHECK(tenic3_set_search_bound_callback(NULL, on_bound, NULL) == -1);
  CHECK(tenic3_set_param_region_callbacks(NULL, NULL, NULL, NULL) == -1);
  CHECK(tenic3_set_initial_clauses(NULL, clauses) == -1);
  CHECK(tenic3_prove(NULL, 0) == -1);
  CHECK(tenic3_witness(NULL) == NULL);
  CHECK(tenic3_stats(NULL) == NULL);
  CHECK(tenic3_check_witness(NULL) == -1);
  CHECK(tenic3_dump_check_witness(NULL, "x") == -1);
  CHECK(tenic3_witness_to_aiger(NULL, "x") == -1);
  CHECK(tenic3_witness_to_aiger_file(NULL, stdout) == -1);
  CHECK(tenic3_get_algorithms(NULL) == NULL);
  CHECK(tenic3_get_solvers(NULL) == NULL);
  tenic3_delete(NULL);

  /* A handle without a model proves nothing; a null record is refused. */
  tenic3_t* h = tenic3_new();
  CHECK(tenic3_prove(h, 0) == -1);
  CHECK(tenic3_init(h, NULL) == -1);
  CHECK(tenic3_witness(h) == NULL);
  CHECK_ERROR(h, "error computing witness");
  tenic3_delete(h);
  aiger_reset(aig);
}

/* A parameter latch p (variable 3, next state itself, uninitialised) and a
 * latch q that copies the input; bad when q holds while p is false. The
 * region p false is bad; with it blocked the rest is safe. */
static const char* const kParam = "aag 4 1 2 0 1 1\n2\n4 2\n6 6 6\n8\n8 4 7\n";

typedef struct {
  int regions;
  int last_region[4];
  int layers;
} param_seen;

static int on_region(int* lits, void* data) {
  param_seen* seen = (param_seen*)data;
  int i;
  ++seen->regions;
  for (i = 0; i < 4; ++i) {
    seen->last_region[i] = lits[i];
    if (lits[i] == 0) break;
  }
  return 1;
}

static int on_layer(unsigned layer, void* data) {
  (void)layer;
  ++((param_seen*)data)->layers;
  return 1;
}

static void test_param_regions(void) {
  static const char* const engines[] = {"paramic3", "parambmc", "parambmcic3"};
  static const int answers[] = {0, 2, 0};
  int e;
  for (e = 0; e < 3; ++e) {
    param_seen seen = {0, {0, 0, 0, 0}, 0};
    loaded l = load(kParam, engines[e]);
    CHECK(tenic3_setopt(l.h, "-paramic3-params-list", "3") == 0);
    CHECK(tenic3_setopt(l.h, "-parambmc-maxdepth", "3") == 0);
    CHECK(tenic3_set_param_region_callbacks(l.h, on_region, on_layer, &seen) == 0);
    CHECK(tenic3_prove(l.h, 0) == answers[e]);
    CHECK(seen.regions == 1);
    CHECK(seen.last_region[0] == 7 && seen.last_region[1] == 0);
    unload(l);
  }
  {
    /* Layered: the layer callback hears of layer 1. */
    param_seen seen = {0, {0, 0, 0, 0}, 0};
    loaded l = load(kParam, "paramic3");
    CHECK(tenic3_setopt(l.h, "-paramic3-params-list", "3") == 0);
    CHECK(tenic3_setopt(l.h, "-paramic3-monotonic", "1") == 0);
    CHECK(tenic3_setopt(l.h, "-paramic3-monotonic-layering", "1") == 0);
    CHECK(tenic3_set_param_region_callbacks(l.h, on_region, on_layer, &seen) == 0);
    CHECK(tenic3_prove(l.h, 0) == 0);
    CHECK(seen.regions == 1);
    CHECK(seen.layers == 1);
    unload(l);
  }
  {
    /* Construction errors reach the caller with their texts. */
    static const char* const lists[] = {"1", "2", "3 3"};
    static const char* const texts[] = {"parameter is not a state var",
                                        "parameter is not a frozen var", "duplicate parameter"};
    int i;
    for (i = 0; i < 3; ++i) {
      loaded l = load(kParam, "paramic3");
      CHECK(tenic3_setopt(l.h, "-paramic3-params-list", lists[i]) == 0);
      CHECK(tenic3_prove(l.h, 0) == -1);
      CHECK_ERROR(l.h, texts[i]);
      unload(l);
    }
  }
}

int main(void) {
  test_holds();
  test_violated();
  test_certificates();
  test_liveness_invariant();
  test_callbacks_and_clauses();
  test_param_regions();
  test_options();
  test_not_available();
  test_simplification();
  test_reduction();
  test_lasso();
  test_null_handle();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
