/* With free-input propagation, the constants of an assumption stay bound:
 * after a check under the assumption b2, the assertion (not b2) must not
 * turn b2 into a free input (the model of an unrelated constant failed
 * with "term is not free, cannot compute model!"); and with model
 * generation array reads are never replaced (the model of b failed with
 * "No AdHoc calculations for `read_int_int`"). An assumption over a
 * constant that an assertion freed gets that assertion's definition back:
 * (not b1) asserted, then b1 assumed, is unsatisfiable. */
#include <stdio.h>
#include "quorix.h"

static void value(qrx_env env, const char *name)
{
    qrx_term v = qrx_get_model_value(env, qrx_from_string(env, name));
    char *text = v ? qrx_term_repr(v) : NULL;
    printf("  %s: %s\n", name, text ? text : qrx_last_error_message(env));
    qrx_free(text);
}

int main(void)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_set_option(cfg, "preprocessor.free_input_propagation", "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "b1", qrx_get_bool_type(env));
    qrx_declare_function(env, "b2", qrx_get_bool_type(env));
    qrx_declare_function(env, "x", qrx_get_integer_type(env));
    qrx_type ints = qrx_get_integer_type(env);
    qrx_declare_function(env, "a", qrx_get_array_type(env, ints, ints));
    qrx_term as[1] = {qrx_from_string(env, "b2")};
    printf("under b2: %d\n", qrx_solve_with_assumptions(env, as, 1));
    qrx_assert_formula(env, qrx_from_string(env, "(not b2)"));
    printf("with (not b2): %d\n", qrx_solve(env));
    value(env, "b1");
    value(env, "b2");
    value(env, "x");
    qrx_assert_formula(env, qrx_from_string(env, "(= (select a x) 3)"));
    printf("with a read: %d\n", qrx_solve(env));
    value(env, "x");
    value(env, "(select a x)");
    qrx_destroy_env(env);

    cfg = qrx_create_config();
    qrx_set_option(cfg, "preprocessor.free_input_propagation", "true");
    qrx_set_option(cfg, "preprocessor.toplevel_propagation", "false");
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "b1", qrx_get_bool_type(env));
    qrx_assert_formula(env, qrx_from_string(env, "(not b1)"));
    as[0] = qrx_from_string(env, "b1");
    printf("(not b1) asserted, under b1: %d\n", qrx_solve_with_assumptions(env, as, 1));
    printf("plain check: %d\n", qrx_solve(env));
    qrx_destroy_env(env);
    return 0;
}
