// Start and stop of the extended checker's packages. They join here, at
// their fixed places in the order, as they are built: the extended
// compilation walkers, the AIG package, the automata package, the extended
// hierarchy dumpers, the SMT package, the extended problem databases and
// the extended printers and normaliser. They stop in the reverse order.
#include "caldra/core/cinit/caldra.h"

#include "caldra/core/aig/aig.h"
#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/hrc/dumpers/CaldraHrcDumperXml.h"
#include "caldra/core/node/CaldraNode.h"
#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/automata/automata.h"

void Caldra_Init(TesselEnv_ptr env) {
  CaldraCompilePkg_init(env);
  Aig_init(env);
  Automata_init(env);
  CaldraHrc_init(env);
  Quorix_init(env);
  CaldraProbPkg_init(env);
  CaldraNodePkg_init(env);
}

void Caldra_Quit(TesselEnv_ptr env) {
  CaldraNodePkg_quit(env);
  CaldraProbPkg_quit(env);
  Quorix_quit(env);
  CaldraHrc_quit(env);
  Automata_quit(env);
  Aig_quit(env);
  CaldraCompilePkg_quit(env);
}

void Caldra_Reset(TesselEnv_ptr env) {
  Caldra_Quit(env);
  Caldra_Init(env);
}
