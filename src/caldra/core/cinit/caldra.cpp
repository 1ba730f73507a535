// Start and stop of the extended checker's packages. They join here, at their
// fixed places in the order, as they are built: the extended compilation
// walkers, the AIG package, the automata package, guided reachability, the
// extended hierarchy dumpers, invariant generation, the SMT package, the
// extended problem databases (with the property patterns), the BMC add-on,
// core extraction, incremental
// cone-of-influence checking, the IC3 front ends, the quantifier-elimination
// language, abstract BMC, the CEGAR loop, the predicate abstraction,
// requirements analysis, the simplification package, the PSL package's memo
// tables, the symbolic-to-explicit machines, the trace-executor writer, the
// hybrid analyses, KLTL, parameter synthesis, the extended printers and
// normaliser, the at-time formula
// rewriter, and last the time package, which puts the timed walkers in place
// of the extended ones. They stop in the reverse order.
#include "caldra/core/cinit/caldra.h"

#include "caldra/core/absbmc/absbmc.h"
#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/aig/aig.h"
#include "caldra/core/cegar/cegar.h"
#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/ctp/Ctp.h"
#include "caldra/core/gr/gr.h"
#include "caldra/core/hrc/dumpers/CaldraHrcDumperXml.h"
#include "caldra/core/ic3/bmc_addon.h"
#include "caldra/core/invgen/invgen.h"
#include "caldra/core/cores/cores.h"
#include "caldra/core/dizuz/Dizuz.h"
#include "caldra/core/ic3/ic3.h"
#include "caldra/core/icoimc/ICoiMc.h"
#include "caldra/core/invmc/Invmc.h"
#include "caldra/core/kltl/Kltl.h"
#include "caldra/core/ltlmc/Ltlmc.h"
#include "caldra/core/node/CaldraNode.h"
#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/psynth/Param.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/core/simp/simp.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sym2ex/sym2ex.h"
#include "caldra/core/bapsl/BaPsl.h"
#include "caldra/core/texec/TraceExecutor.h"
#include "caldra/core/time/TimePkg.h"
#include "caldra/core/time/wff/rewrite/WffAtExprRewriter.h"
#include "caldra/core/vidori/vidori.h"

#include "tessel/core/automata/automata.h"

#include <iterator>

const CaldraPackageRow caldra_packages[] = {
    {"CaldraCompilePkg", CaldraCompilePkg_init, CaldraCompilePkg_quit},
    {"Aig", Aig_init, Aig_quit},
    {"Automata", Automata_init, Automata_quit},
    {"BaPsl", BaPsl_Init, BaPsl_Quit},
    {"GR", GR_init, GR_quit},
    {"CaldraHrc", CaldraHrc_init, CaldraHrc_quit},
    {"Invgen", Invgen_init, Invgen_quit},
    {"Quorix", Quorix_init, Quorix_quit},
    {"CaldraProbPkg", CaldraProbPkg_init, CaldraProbPkg_quit},
    {"Bmc_Addon", Bmc_Addon_init, Bmc_Addon_quit},
    {"Cegar", Cegar_init, Cegar_quit},
    {"Cores", Cores_Init, Cores_Quit},
    {"ICoiMc", ICoiMc_init, ICoiMc_quit},
    {"Ic3", Ic3_init, Ic3_quit},
    {"Qe", Qe_init, Qe_quit},
    {"AbsBmc", AbsBmc_init, AbsBmc_quit},
    {"Abstraction", Abstraction_init, Abstraction_quit},
    {"Dizuz", Dizuz_init, Dizuz_quit},
    {"Simp", Simp_init, Simp_quit},
    {"SugarTessel", SugarTessel_Init, SugarTessel_Quit},
    {"Sym2ex", Sym2ex_init, Sym2ex_quit},
    {"Trace_Executor", Trace_Executor_init, Trace_Executor_quit},
    {"Vidori", Vidori_init, Vidori_quit},
    {"Ltlmc", Ltlmc_init, Ltlmc_quit},
    {"Invmc", Invmc_init, Invmc_quit},
    {"Ctp", Ctp_init, Ctp_quit},
    {"Kltl", Kltl_init, Kltl_quit},
    {"Param", Param_init, Param_quit},
    {"CaldraNodePkg", CaldraNodePkg_init, CaldraNodePkg_quit},
    {"WffAtExprRewriterPkg", WffAtExprRewriterPkg_init, WffAtExprRewriterPkg_quit},
    {"TimePkg", TimePkg_init, TimePkg_quit},
};
const int caldra_packages_count = static_cast<int>(std::size(caldra_packages));

void Caldra_Init(TesselEnv_ptr env) {
  for (const CaldraPackageRow& row : caldra_packages)
    row.init(env);
}

void Caldra_Quit(TesselEnv_ptr env) {
  for (int i = caldra_packages_count - 1; i >= 0; --i)
    caldra_packages[i].quit(env);
}

void Caldra_Reset(TesselEnv_ptr env) {
  Caldra_Quit(env);
  Caldra_Init(env);
}
