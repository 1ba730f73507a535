// The add-on core and the Vantor package it starts. Their start and stop
// messages join when the logger exists; they hold no other state.
#include "wardex-lite/core/addons_core/AddonsCore.h"

void Vantor_init(TesselEnv_ptr) {}
void Vantor_reset() {}
void Vantor_quit(TesselEnv_ptr) {}

void AddonsCore_Init(TesselEnv_ptr env) {
  Vantor_init(env);
}
void AddonsCore_Reset() {
  Vantor_reset();
}
void AddonsCore_Quit(TesselEnv_ptr env) {
  Vantor_quit(env);
}
