// The time package: the entry point of timed models. Its start-up installs
// the timed walkers of the compilation, the hierarchy dumpers, the type
// checking, the dependency analysis, the predicate walkers and the
// printers in place of the extended checker's, and marks the model
// untimed until a model file declares its time domain.
//
//   TimePkg_init(env);   // last of Caldra_Init
//   ...                  // "env_time_domain_type": 1 untimed, 2 discrete, 3 continuous
//   TimePkg_quit(env);   // first of Caldra_Quit
#pragma once

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Sets "env_time_domain_type" to 1 (the key must not exist yet), then
// installs, in this order, timed flattening, the hierarchy dumpers, type
// checking, dependency, the predicate normaliser, the predicate extractor
// and the printers; last, the timed trace printers (TimedTracePkg_init).
void TimePkg_init(TesselEnv_ptr env);
// Quits the timed trace printers (nothing to do), the printers, the predicate extractor, the
// predicate normaliser, the dumpers, flattening, dependency and type checking, in this order, and
// removes "env_time_domain_type".
void TimePkg_quit(TesselEnv_ptr env);
