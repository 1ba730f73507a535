/* With the array theory's lemmas on demand (theory.arr.mode 1), an array
 * disequality asserted outside every backtrack point, a check inside one,
 * then a pop and a second check: the terms the first check's lemmas made
 * left the congruence graph with the pop but stayed interface terms, and
 * the second check ended in a crash. Each mode answers sat twice, with a
 * model that tells the arrays apart. */
#include <stdio.h>
#include "quorix.h"
#include "trace_env.h"

int main(void)
{
    const char *modes[] = {"0", "1", "2"};
    for (int m = 0; m < 3; ++m) {
        const char *options[] = {"theory.arr.mode", modes[m], NULL};
        qrx_env env = make_env(options);
        qrx_type it = qrx_get_integer_type(env);
        qrx_type at = qrx_get_array_type(env, it, it);
        qrx_declare_function(env, "a0", at);
        qrx_declare_function(env, "a1", at);
        qrx_assert_formula(env, qrx_from_string(env, "(distinct a1 a0)"));
        qrx_push_backtrack_point(env);
        int first = qrx_solve(env);
        qrx_pop_backtrack_point(env);
        int second = qrx_solve(env);
        qrx_term apart = qrx_get_model_value(env, qrx_from_string(env, "(= a0 a1)"));
        char *shown = apart ? qrx_term_repr(apart) : NULL;
        printf("mode %s: %d %d, a0 = a1 in the model: %s\n", modes[m], first, second,
               shown ? shown : qrx_last_error_message(env));
        qrx_free(shown);
        qrx_destroy_env(env);
    }
    return 0;
}
