/* Proves each property of a VMT-LIB file through the C interface of the
 * SMT IC3 engine, in the mode given (a qrx_ic3_mode), and prints one line
 * per property: "holds", "violated", or "unknown" with the engine's code
 * and text when the prover gave no answer. The operator sweep
 * (operator_sweep.py) runs it on the transition systems the tool writes.
 *
 * usage: qrx_ic3_vmt_prove FILE MODE     (status 0; 2 when the file or the
 * engine could not be set up, with the reason on the error stream) */
#include "qrx/ic3/api/qrxic3.h"

#include <stdio.h>
#include <stdlib.h>

static int fail(qrx_ic3 h, const char* what) {
  fprintf(stderr, "%s: %s\n", what, h != NULL ? qrx_ic3_last_error_message(h) : "no engine");
  return 2;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE MODE\n", argv[0]);
    return 2;
  }
  FILE* file = fopen(argv[1], "r");
  if (file == NULL) {
    perror(argv[1]);
    return 2;
  }
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_ic3 h = env != NULL ? qrx_create_ic3(env) : NULL;
  int status = 0;
  if (h == NULL) {
    status = fail(h, "engine");
  } else if (qrx_ic3_from_vmtlib_file(h, file) != 0) {
    status = fail(h, argv[1]);
  } else if (qrx_ic3_init(h, atoi(argv[2])) != 0) {
    status = fail(h, "mode");
  } else {
    const int n = qrx_ic3_num_properties(h);
    for (int i = 0; i < n; ++i) {
      const int r = qrx_ic3_prove(h, i);
      if (r == QRX_IC3_HOLDS)
        printf("holds\n");
      else if (r == QRX_IC3_VIOLATED)
        printf("violated\n");
      else
        printf("unknown %d %s\n", r, qrx_ic3_last_error_message(h));
    }
  }
  fclose(file);
  qrx_destroy_ic3(h);
  if (env != NULL) qrx_destroy_env(env);
  return status;
}
