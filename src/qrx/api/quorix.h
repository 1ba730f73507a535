/* The C interface of the SMT solver: configurations, environments, the
 * error convention and the version queries.
 *
 *   qrx_config cfg = qrx_create_config();
 *   qrx_set_option(cfg, "model_generation", "true");   // 0, or -1
 *   qrx_env env = qrx_create_env(cfg);                 // NULL on failure
 *   qrx_destroy_config(cfg);                           // env keeps its copy
 *   ...
 *   qrx_destroy_env(env);
 *
 * Handles are opaque pointers; NULL is the failure value of every handle
 * kind (QRX_ERROR_TERM for terms). No exception crosses this interface:
 * a call given an environment keeps the text of its failure there, read
 * with qrx_last_error_message; a successful call leaves it unchanged.
 * Functions returning int give 0 on success and -1 on failure. Texts the
 * interface hands out are taken with malloc and released with qrx_free;
 * the texts of qrx_last_error_message and qrx_get_version_id stay owned by
 * the library. Calls are made from one thread at a time. */
#ifndef WARDEX_QRX_API_QUORIX_H
#define WARDEX_QRX_API_QUORIX_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qrx_config_record* qrx_config;
typedef struct qrx_env_record* qrx_env;
typedef struct qrx_term_record* qrx_term;

/* The failure value of the functions returning a term. */
#define QRX_ERROR_TERM ((qrx_term)0)

/* Releases a block the interface returned; NULL is accepted. */
void qrx_free(void* mem);
/* "Quorix5 version ..." (malloc), or NULL. */
char* qrx_get_version(void);
/* The build identifier: 12 hexadecimal digits, not to be freed. */
const char* qrx_get_version_id(void);
/* The text of the last failure of a call given env; "" when none. Valid
 * until the next failing call on env or its destruction. */
const char* qrx_last_error_message(qrx_env env);

/* A configuration with the built-in defaults, or NULL. */
qrx_config qrx_create_config(void);
/* A configuration with the built-in default text for the logic named
 * (every logic gets the built-in defaults), or NULL if logic is NULL. */
qrx_config qrx_create_default_config(const char* logic);
/* A configuration loading the configuration text: "name = value" lines,
 * "#" comments, "[section]" headers. The options are checked only when an
 * environment is made from it. NULL if text is NULL or malformed. */
qrx_config qrx_parse_config(const char* text);
/* Sets one option now (it wins over any configuration text): 0, or -1 for
 * an unknown option or a value that does not fit it. */
int qrx_set_option(qrx_config cfg, const char* name, const char* value);
/* NULL is accepted. */
void qrx_destroy_config(qrx_config cfg);

/* A solver environment with a term manager of its own, configured by cfg
 * (which stays the caller's); NULL when the configuration is refused. */
qrx_env qrx_create_env(qrx_config cfg);
/* As qrx_create_env, over the term manager of sibling, which must outlive
 * the new environment: terms, declarations and types are valid in both. */
qrx_env qrx_create_shared_env(qrx_config cfg, qrx_env sibling);
/* NULL is accepted. */
void qrx_destroy_env(qrx_env env);

#ifdef __cplusplus
}
#endif

#endif
