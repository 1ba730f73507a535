/* A small outside SAT engine written against the solver's C interface, as
 * a caller would write one: chronological backtracking over the clauses
 * it is given, reporting every level, assignment and backtrack to the
 * solver and asking it after propagation and on complete assignments.
 * Assumptions take a level each, decisions try false first, a conflict
 * flips the latest decision. Sizes are fixed and small. */
#ifndef WARDEX_TESTS_QRX_API_TINY_SAT_H
#define WARDEX_TESTS_QRX_API_TINY_SAT_H

#include "qrx/api/quorix.h"

#include <stdlib.h>
#include <string.h>

#define TS_VARS 512
#define TS_CLAUSES 8192
#define TS_LITS 131072

struct tiny_sat {
  qrx_external_dpll_engine base; /* first: the solver calls with its address */
  qrx_dpll_callback cb;
  int nvars;
  signed char val[TS_VARS]; /* by variable, from 1: 1 true, -1 false, 0 none */
  /* Clause c occupies lits[start[c]] up to, but not including, lits[start[c + 1]]. The extra entry
     closes the last clause. */
  int start[TS_CLAUSES + 1];
  int nclauses;
  int lits[TS_LITS];
  int trail[TS_VARS];
  /* Indexed by trail position, not by variable: 1 marks a free choice that ts_flip may still
     reverse. */
  char decision[TS_VARS];
  int ntrail;
  /* lim[k] is the trail length at the moment level k + 1 was opened. */
  int lim[TS_VARS];
  int nlim;
  int queue[TS_VARS];
  int nqueue;
  int overflow; /* a size was exceeded */
  /* A list holding just its terminating zero, which ts_solve hands out through out whatever the
     result. */
  int empty[1];
};

static struct tiny_sat* ts_of(qrx_external_dpll_engine* self) {
  return (struct tiny_sat*)self;
}

/* Value of a literal, not of a variable: with val[5] at -1, literal 5 gives -1 and literal -5
   gives 1. */
static int ts_value(const struct tiny_sat* s, int l) {
  int v = s->val[abs(l)];
  return l > 0 ? v : -v;
}

/* Copies a zero-terminated clause without its zero, so the caller's array is not needed
   afterwards. A clause of no literals is stored too, and ts_propagate then reports a conflict. An
   overflow is only noted here; ts_solve turns it into -1. */
static void ts_add(struct tiny_sat* s, const int* lits) {
  int n = 0;
  while (lits[n] != 0)
    ++n;
  if (s->nclauses >= TS_CLAUSES || s->start[s->nclauses] + n > TS_LITS) {
    s->overflow = 1;
    return;
  }
  memcpy(s->lits + s->start[s->nclauses], lits, (size_t)n * sizeof(int));
  s->start[s->nclauses + 1] = s->start[s->nclauses] + n;
  ++s->nclauses;
}

static void ts_new_level(struct tiny_sat* s) {
  s->lim[s->nlim++] = s->ntrail;
  qrx_dpll_callback_notify_new_level(s->cb);
}

static void ts_assign(struct tiny_sat* s, int l, int decision) {
  s->val[abs(l)] = (signed char)(l > 0 ? 1 : -1);
  s->decision[s->ntrail] = (char)decision;
  s->trail[s->ntrail++] = l;
  qrx_dpll_callback_notify_assignment(s->cb, l);
}

/* Keeps levels 1 to to. With lim = {0, 3, 5} and to = 1, the trail is cut to 3 entries. Queued
   literals are dropped even when no level is undone, since they belonged to the abandoned state. */
static void ts_backtrack(struct tiny_sat* s, int to) {
  s->nqueue = 0;
  if (to >= s->nlim) return;
  while (s->ntrail > s->lim[to])
    s->val[abs(s->trail[--s->ntrail])] = 0;
  s->nlim = to;
  qrx_dpll_callback_notify_backtrack(s->cb, to);
}

/* 0 on a conflict. */
static int ts_propagate(struct tiny_sat* s) {
  /* Repeats until a full pass over the clauses assigns nothing. An assignment in that pass also
     brings another look at the queue, so literals queued during its notification are picked up. */
  for (int changed = 1; changed;) {
    changed = 0;
    for (int i = 0; i < s->nqueue; ++i) {
      int l = s->queue[i];
      if (ts_value(s, l) < 0) return 0;
      if (ts_value(s, l) == 0) ts_assign(s, l, 0);
    }
    s->nqueue = 0;
    for (int c = 0; c < s->nclauses; ++c) {
      int unassigned = 0, last = 0, sat = 0;
      for (int k = s->start[c]; k < s->start[c + 1]; ++k) {
        int v = ts_value(s, s->lits[k]);
        sat = sat || v > 0;
        if (v == 0) {
          ++unassigned;
          last = s->lits[k];
        }
      }
      if (sat) continue;
      if (unassigned == 0) return 0;
      /* A literal repeated in a clause is counted twice, so such a clause is not seen as unit
         here; it conflicts once the literal is false. */
      if (unassigned == 1) {
        ts_assign(s, last, 0);
        changed = 1;
      }
    }
  }
  return 1;
}

/* Flips the latest decision one level below it; 0 when there is none. */
static int ts_flip(struct tiny_sat* s) {
  int i = s->ntrail;
  /* Assumptions and propagated literals carry a 0 flag and are passed over, so a conflict that
     rests on them alone ends the search. */
  while (i > 0 && !s->decision[i - 1])
    --i;
  if (i == 0) return 0;
  int d = s->trail[i - 1];
  int lv = s->nlim;
  /* Level lv begins at trail position lim[lv - 1]. With lim = {0, 0, 2}, a decision at position 2
     belongs to level 3, and the backtrack goes to 2. */
  while (s->lim[lv - 1] > i - 1)
    --lv;
  ts_backtrack(s, lv - 1);
  /* The opposite literal is no longer a decision: both values have now been tried at this point,
     and a later conflict must go further down. */
  ts_assign(s, -d, 0);
  return 1;
}

/* Returns 1 when the solver accepts a complete assignment, 0 when the search is exhausted or an
   assumption is false, and -1 on an overflow or a failed callback. */
static int ts_solve(qrx_external_dpll_engine* self, int* assumptions, int** out) {
  struct tiny_sat* s = ts_of(self);
  int n = 0;
  while (assumptions[n] != 0)
    ++n;
  *out = s->empty;
  ts_backtrack(s, 0);
  int next = 0;
  for (;;) {
    if (s->overflow) return -1;
    /* Level 1 is opened before any propagation, so everything implied by the clauses alone sits
       above level 0 and the next call's backtrack to 0 empties the trail. */
    if (s->nlim == 0) {
      ts_new_level(s);
      next = 0;
    }
    int status = 0, *answer = NULL;
    int ok = ts_propagate(s);
    if (ok) {
      if (qrx_dpll_callback_no_conflict_after_bcp(s->cb, &status, &answer) != 0) return -1;
      /* Status 0 brings a clause, which is kept and handled as a conflict; -1 asks for another
         round of propagation; anything else lets the search go on to assumptions and decisions. */
      if (status == 0) {
        ts_add(s, answer);
        ok = 0;
      } else if (status == -1) {
        continue;
      }
    }
    if (!ok) {
      if (!ts_flip(s)) return 0;
      continue;
    }
    if (next < n) {
      int a = assumptions[next++];
      if (ts_value(s, a) < 0) return 0;
      /* An assumption that already holds takes no level. Each one is propagated before the next is
         looked at, so a clash between them shows up as a false value above. */
      if (ts_value(s, a) == 0) {
        ts_new_level(s);
        ts_assign(s, a, 0);
      }
      continue;
    }
    int free = 0;
    for (int v = 1; v <= s->nvars && free == 0; ++v)
      if (s->val[v] == 0) free = v;
    if (free != 0) {
      ts_new_level(s);
      ts_assign(s, -free, 1);
      continue;
    }
    /* The assignment is complete here, but the solver has the last word: 0 adds its clause and
       flips a decision, while a status other than 0 and 1 repeats the loop, which also picks up
       new variables. */
    if (qrx_dpll_callback_model_found(s->cb, &status, &answer) != 0) return -1;
    if (status == 1) return 1;
    if (status == 0) {
      ts_add(s, answer);
      if (!ts_flip(s)) return 0;
    }
  }
}

static int ts_new_var(qrx_external_dpll_engine* self, int decision, int frozen) {
  (void)decision, (void)frozen;
  struct tiny_sat* s = ts_of(self);
  /* Variables run from 1 to 511, as index 0 is unused and the arrays have 512 entries. */
  if (s->nvars + 1 >= TS_VARS) {
    s->overflow = 1;
    return -1;
  }
  s->val[++s->nvars] = 0;
  return 0;
}

static int ts_flags(qrx_external_dpll_engine* self, int var, int on) {
  (void)self, (void)var, (void)on;
  return 0;
}

static int ts_add_clause(qrx_external_dpll_engine* self, int* lits, int tell_ghost,
                         int in_callback) {
  (void)tell_ghost, (void)in_callback;
  ts_add(ts_of(self), lits);
  return 0;
}

/* 2 stands for unassigned. The values outlive ts_solve, as the trail is undone only when the next
   call starts. */
static int ts_model_value(qrx_external_dpll_engine* self, int var) {
  int v = ts_of(self)->val[var];
  return v > 0 ? 1 : v < 0 ? 0 : 2;
}

static int ts_enqueue(qrx_external_dpll_engine* self, int lit) {
  struct tiny_sat* s = ts_of(self);
  if (s->nqueue < TS_VARS) s->queue[s->nqueue++] = lit;
  return 0;
}

/* Closes the gaps in place. Clauses of lengths 2, 3 and 1 that lose the middle one end with start
   = {0, 2, 3}. Since kept never exceeds c, start[c] and start[c + 1] are read before they are
   overwritten. */
static int ts_remove(qrx_external_dpll_engine* self, int var) {
  struct tiny_sat* s = ts_of(self);
  int kept = 0, at = 0;
  for (int c = 0; c < s->nclauses; ++c) {
    int has = 0;
    for (int k = s->start[c]; k < s->start[c + 1]; ++k)
      has = has || abs(s->lits[k]) == var;
    if (has) continue;
    int len = s->start[c + 1] - s->start[c];
    memmove(s->lits + at, s->lits + s->start[c], (size_t)len * sizeof(int));
    s->start[kept] = at;
    at += len;
    ++kept;
  }
  s->start[kept] = at;
  s->nclauses = kept;
  return 0;
}

static int ts_reset(qrx_external_dpll_engine* self) {
  (void)self;
  return 0;
}

static int ts_set_callback(qrx_external_dpll_engine* self, qrx_dpll_callback cb) {
  ts_of(self)->cb = cb;
  return 0;
}

/* A new engine, to be released with free. */
static struct tiny_sat* tiny_sat_new(void) {
  /* The zeroed memory is the initial state: start[0] is 0, each variable is unassigned and the
     empty list is terminated. */
  struct tiny_sat* s = calloc(1, sizeof *s);
  if (!s) return NULL;
  s->base.new_var = ts_new_var;
  s->base.set_decision_var = ts_flags;
  s->base.set_frozen = ts_flags;
  s->base.add_clause = ts_add_clause;
  s->base.solve = ts_solve;
  s->base.model_value = ts_model_value;
  s->base.enqueue_assignment = ts_enqueue;
  s->base.remove_clauses_containing = ts_remove;
  s->base.reset = ts_reset;
  s->base.set_callback = ts_set_callback;
  return s;
}

#endif
