/* With interpolation, the encoding of an assumed atom replaces its nested
 * if-then-else by abstraction constants; the atom itself stays the
 * engine's assumption, so each replaced application must equal its
 * constant. Each check must be sat with a model (no "Invalid model") under
 * which the assumed atom is true, with and without an assertion beside it
 * (the sessions of the C interface judge such models by z3). */
#include <stdio.h>
#include "quorix.h"

static void check(qrx_env env, const char *what, qrx_term atom)
{
    int r = qrx_solve_with_assumptions(env, &atom, 1);
    qrx_term v = r == 1 ? qrx_get_model_value(env, atom) : NULL;
    printf("%s: %d, model value %s %s\n", what, r,
           v == NULL ? "-" : qrx_term_is_true(env, v) ? "true" : "not true",
           v == NULL ? qrx_last_error_message(env) : "");
}

int main(void)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_set_option(cfg, "interpolation", "true");
    qrx_set_option(cfg, "preprocessor.interpolation_ite_elimination", "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    const char *names[] = {"x0", "x1", "x2", "x3"};
    for (int i = 0; i < 4; ++i)
        qrx_declare_function(env, names[i], qrx_get_integer_type(env));
    for (int g = 0; g < 3; ++g)
        qrx_create_itp_group(env);
    qrx_set_itp_group(env, 2);
    qrx_term atom = qrx_from_string(env, "(>= (ite (= (ite (< x2 x3) x1 3) x2) 1 x2) 3)");
    check(env, "assumed alone", atom);
    qrx_assert_formula(env, qrx_from_string(env, "(<= (- 4) x1)"));
    check(env, "beside an assertion", atom);
    qrx_term x0 = qrx_from_string(env, "x0");
    printf("a constant outside the atom has a value: %s\n",
           qrx_get_model_value(env, x0) != NULL ? "yes" : qrx_last_error_message(env));
    qrx_destroy_env(env);
    return 0;
}
