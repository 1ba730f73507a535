/* Integer models stay integral when the theories' values are spread apart
 * for theory combination: moving one variable moves the variables the
 * simplex eliminated through it too (an integer x = 3 * (x / 3) through the
 * rational x / 3 of a modulus), and those must stay integers. Each check
 * prints whether its formula holds in the model and whether the integer
 * values are integers (a value 1/2 of an Int once came out). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "quorix.h"
#include "trace_env.h"

static void show(qrx_env env, const char *what, const char *formula, const char **ints)
{
    qrx_term f = qrx_from_string(env, formula);
    qrx_assert_formula(env, f);
    int r = qrx_solve(env);
    printf("%s: %d", what, r);
    if (r == 1) {
        qrx_term v = qrx_get_model_value(env, f);
        char *text = v ? qrx_term_repr(v) : NULL;
        printf(", holds: %s", text ? text : qrx_last_error_message(env));
        qrx_free(text);
        int integral = 1;
        for (; *ints; ++ints) {
            v = qrx_get_model_value(env, qrx_from_string(env, *ints));
            text = v ? qrx_term_repr(v) : NULL;
            if (!text || strchr(text, '/')) integral = 0;
            qrx_free(text);
        }
        printf(", integral: %s", integral ? "yes" : "no");
    }
    printf("\n");
}

static long value_of(qrx_env env, const char *term)
{
    qrx_term v = qrx_get_model_value(env, qrx_from_string(env, term));
    char *text = v ? qrx_term_repr(v) : NULL;
    long n = text ? atol(text) : 0;
    qrx_free(text);
    return n;
}

int main(void)
{
    /* Without the makers' simplification the modulus keeps its division by
     * 3 and its if-then-else over the divisor. */
    const char *plain[] = {"debug.term_simplifications", "false", NULL};
    qrx_env env = make_env(plain);
    qrx_declare_function(env, "x0", qrx_get_integer_type(env));
    const char *x0[] = {"x0", "(mod x0 3)", NULL};
    show(env, "(<= 0 (mod x0 3))", "(<= 0 (mod x0 3))", x0);
    qrx_destroy_env(env);

    const char *arrays[] = {"preprocessor.toplevel_propagation", "false",
                            "preprocessor.partial_nnf_conversion", "true",
                            "unsat_core_generation", "1", NULL};
    env = make_env(arrays);
    qrx_type i = qrx_get_integer_type(env);
    qrx_declare_function(env, "x1", i);
    qrx_declare_function(env, "x2", i);
    qrx_declare_function(env, "x3", i);
    qrx_declare_function(env, "a0", qrx_get_array_type(env, i, i));
    const char *reads[] = {"x1", "x2", "x3", "(select a0 x1)", NULL};
    show(env, "a modulus of an array read", "(=> (>= (mod (select a0 x1) 3) x2) (not (< (mod x3 3) 3)))",
         reads);
    /* The formula's value from the values of its integer terms: the
     * consequent is false for every x3, so the antecedent must be. */
    long m = value_of(env, "(mod (select a0 x1) 3)"), x2 = value_of(env, "x2");
    printf("  the antecedent is %s\n", m >= x2 ? "true: the model is wrong" : "false");
    qrx_destroy_env(env);
    return 0;
}
