// Start and stop of the extended checker. Its packages, command groups, help
// texts and command-line options join here, in their fixed order, as they
// are built; for now the extended compilation walkers, the automata
// package, the extended printers and normaliser, the AIG package and its
// commands, the extended hierarchy dumpers, and the command-line option.
#include "caldra/core/cinit/caldra.h"

#include "caldra/core/aig/aig.h"
#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/hrc/dumpers/CaldraHrcDumperXml.h"
#include "caldra/core/node/CaldraNode.h"
#include "caldra/shell/aig/aigCmd.h"

#include "tessel/core/automata/automata.h"
#include "tessel/core/cinit/TesselCore.h"

void Caldra_Init(TesselEnv_ptr env) {
  CaldraCompilePkg_init(env);
  Automata_init(env);
  CaldraNodePkg_init(env);
  Aig_init(env);
  CaldraHrc_init(env);
}
void Caldra_Quit(TesselEnv_ptr env) {
  CaldraHrc_quit(env);
  Aig_quit(env);
  CaldraNodePkg_quit(env);
  Automata_quit(env);
  CaldraCompilePkg_quit(env);
}

void Caldra_init_cmd(TesselEnv_ptr env) {
  Aig_init_cmd(env);
  TesselCore_add_env_command_line_option("-ewa", "Wordarrays are expanded", nullptr,
                                         "expand_wordarrays", true, false, nullptr, nullptr);
}

void Caldra_quit_cmd(TesselEnv_ptr env) {
  Aig_quit_cmd(env);
}
