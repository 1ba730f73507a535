/* The environment of a hand-written trace: model generation on, and the
 * options given as name, value pairs up to a NULL name. */
#pragma once
#include "quorix.h"

static qrx_env make_env(const char** options) {
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  for (; options && *options; options += 2)
    qrx_set_option(cfg, options[0], options[1]);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  return env;
}
