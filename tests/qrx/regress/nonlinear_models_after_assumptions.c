/* A sat answer of a search the non-linear solver took part in comes with a
 * model that satisfies every assertion and assumption, or the answer is
 * unknown. The linear model the solver confirmed is built again for the
 * caller and the values of a product's factors may move there: after a
 * check under an assumption with a division, x2 = x3 / (ite ...) once
 * answered sat with x3 = 3/2, x0 = -3 and x2 = -3/2. A check with
 * assumptions also took the model of the solver's own check without
 * confirming it. Each check prints "sound" for sat with a model that
 * holds and for unknown, and what it answered otherwise (z3: each is
 * satisfiable). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "quorix.h"
#include "trace_env.h"

/* A rational model value p/q (or p). */
static int value(qrx_env env, const char *name, long *p, long *q)
{
    qrx_term v = qrx_get_model_value(env, qrx_from_string(env, name));
    char *text = v ? qrx_term_repr(v) : NULL;
    int ok = text && sscanf(text, "%ld/%ld", p, q) >= 1;
    if (ok && !strchr(text, '/')) *q = 1;
    qrx_free(text);
    return ok;
}

/* x2 = x3 / d with d = (ite (>= 1.5 x2) x0 -3) when asserted, and
 * x3 / x3 < -1.5 x0 when assumed (divisions by zero give zero). */
static int holds(qrx_env env, int asserted, int assumed)
{
    long p0, q0, p2, q2, p3, q3;
    if (!value(env, "x0", &p0, &q0) || !value(env, "x2", &p2, &q2) || !value(env, "x3", &p3, &q3))
        return 0;
    long dp = -3, dq = 1;
    if (3 * q2 >= 2 * p2) dp = p0, dq = q0;       /* 3/2 >= x2 */
    /* x2 * d = x3, or x2 = 0 when d = 0 */
    int first = !asserted || (dp == 0 ? p2 == 0 : p2 * dp * q3 == p3 * q2 * dq);
    /* x3 / x3 is 1 or 0; -1.5 x0 = -3 p0 / 2 q0 */
    long r = p3 != 0 ? 1 : 0;
    int second = !assumed || 2 * r * q0 < -3 * p0;
    return first && second;
}

static void answer(qrx_env env, const char *what, int r, int asserted, int assumed)
{
    printf("%s: %s\n", what,
           r == 1 ? (holds(env, asserted, assumed) ? "sound" : "sat with a model that fails")
           : r == 0 ? "unsat"
                    : "sound");
}

int main(void)
{
    const char *options[] = {"theory.na.div_by_zero_mode", "0", NULL};
    qrx_env env = make_env(options);
    qrx_type real = qrx_get_rational_type(env);
    const char *names[] = {"x0", "x1", "x2", "x3"};
    for (int k = 0; k < 4; ++k) qrx_declare_function(env, names[k], real);
    qrx_term a = qrx_from_string(env, "(< (/ x3 x3) (* (- 1.5) x0))");
    answer(env, "under the assumption", qrx_solve_with_assumptions(env, &a, 1), 0, 1);
    qrx_assert_formula(env,
                       qrx_from_string(env, "(= x2 (/ x3 (ite (>= 1.5 x2) x0 (- 3.0))))"));
    answer(env, "the division by an if-then-else", qrx_solve(env), 1, 0);
    answer(env, "and under the assumption", qrx_solve_with_assumptions(env, &a, 1), 1, 1);
    qrx_destroy_env(env);
    return 0;
}
