// The tool's identity, banner and entry sequence.
#include "main/Wardex.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/shell/cinit/caldraShell.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/core/utils/error_stops.h"
#include "wardex-lite/core/addons_core/AddonsCore.h"
#include "wardex/core/cinit/wardex.h"
#include "wardex/core/network/network.h"
#include "wardex/shell/cinit/WardexShell.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Caldra's name and version are fixed text, unlike the ORB version, which the banner asks
// Network_orb_version() for. Linking another Caldra release means editing the version here, or the
// banner will report the old one.
constexpr const char* kCaldraName = "Caldra";
constexpr const char* kCaldraVersion = "2.2.0";
constexpr const char* kCaldraWebsite = "https://caldra.example.org";
constexpr const char* kCaldraEmail = "caldra-users@example.org";
// The CORBA ORB the monitor service is built on.
constexpr const char* kOrbName = "omniORB";
constexpr const char* kOrbWebsite = "https://omniorb.sourceforge.io";

} // namespace

// Prints the tool's own notice first, then one block for each linked component. The tool's name,
// version, build date, website and bug report line are read back through the TesselCore getters,
// so Wardex_set_identity must have run before the first call.
void Wardex_BannerPrint(FILE* file) {
  const char* tool = TesselCore_get_tool_name();
  std::fprintf(file, "*** This is %s %s (compiled on %s)\n", tool, TesselCore_get_tool_version(),
               TesselCore_get_build_date());
  std::fprintf(file, "*** Copyright (c) 2026, the %s developers.\n", tool);
  std::fprintf(file, "*** For more information on %s see <%s>\n", tool, TesselCore_get_website());
  std::fprintf(file, "*** %s\n\n", TesselCore_get_bug_report_message());

  std::fprintf(file, "*** This version of %s is linked to %s %s.\n", tool, kCaldraName,
               kCaldraVersion);
  std::fprintf(file, "*** For more information on %s see <%s>\n", kCaldraName, kCaldraWebsite);
  std::fprintf(file, "*** or email to <%s>.\n", kCaldraEmail);
  std::fprintf(file, "*** Copyright (c) 2026, the %s developers.\n\n", kCaldraName);

  CInit_BannerPrint_tessel_library(file);
  CInit_BannerPrint_cudd(file);

  std::fprintf(file, "*** This version of %s is linked with %s %s\n", tool, kOrbName,
               Network_orb_version());
  std::fprintf(file, "*** For more information on %s see <%s>\n", kOrbName, kOrbWebsite);
  std::fprintf(file, "*** %s is free software distributed under the GNU LGPL.\n\n", kOrbName);

  CInit_BannerPrint_minisat(file);

  std::fprintf(file, "*** This version of %s is linked to Quorix\n", tool);
  std::fprintf(file, "*** Quorix is the SMT solver of the %s developers.\n", tool);
  std::fprintf(file, "*** Copyright (c) 2026, the %s developers.\n", tool);
  // Quorix has no website constant of its own: its block reuses the tool's address.
  std::fprintf(file, "*** For more information on Quorix see <%s>\n\n", TesselCore_get_website());

  std::fflush(file);
  // With a null argument, fflush flushes every open output stream, not just the one the banner was
  // written to.
  std::fflush(nullptr);
}

namespace {

// Whether the scalar machine has variables of an infinite domain, which
// the batch run cannot check.
bool has_infinite_domain(TesselEnv_ptr env) {
  return Caldra_compile_check_theory_fsm_language(env, TesselEnv_sexp_fsm(env),
                                                  CALDRA_THEORY_BATCH) != 0;
}

} // namespace

// Registered by Wardex_set_identity as the batch function. It hands has_infinite_domain over as a
// callback, so the domain test is made from within CInit_batch_run, not here.
void Wardex_batch_main(TesselEnv_ptr env) {
  CInit_batch_run(env, has_infinite_domain);
}

void Wardex_set_identity() {
  TesselCore_set_tool_name(WARDEX_TOOL_NAME);
  TesselCore_set_website(WARDEX_WEBSITE);
  TesselCore_set_email(WARDEX_EMAIL);
  TesselCore_set_tool_version(WARDEX_TOOL_VERSION);
  TesselCore_set_prompt_string(WARDEX_PROMPT);
  TesselCore_set_build_date(WARDEX_BUILD_DATE);
  TesselCore_set_banner_print_fun(Wardex_BannerPrint);
  TesselCore_set_batch_fun(Wardex_batch_main);

  // The email must already be set, since the message is built from what the getter returns. The
  // fixed text takes 25 characters, so with the terminating null an address of up to 230
  // characters fits.
  char bug_report[256];
  int n = std::snprintf(bug_report, sizeof(bug_report), "Please report bugs to <%s>.",
                        TesselCore_get_email());
  // snprintf returns the length the whole text needs, even when it cuts it short, so comparing n
  // with the buffer size reveals truncation.
  SNPRINTF_CHECK(n, sizeof(bug_report));
  TesselCore_set_bug_report_message(bug_report);
}

int Wardex_main(int argc, char** argv) {
  TesselCore_init_data();
  TesselShell_init_data();
  Wardex_set_identity();

  TesselEnv_ptr env = TesselEnv_create();
  // Each row pairs an init function with its quit function. The row count is repeated in the
  // TesselCore_init call, so adding a row means changing both numbers.
  FP_V_E addons[6][2] = {
      {AddonsCore_Init, AddonsCore_Quit}, {Caldra_Init, Caldra_Quit},
      {Wardex_Init, Wardex_Quit},         {CInit_init_cmd, CInit_quit_cmd},
      {Caldra_init_cmd, Caldra_quit_cmd}, {Wardex_init_cmd, Wardex_quit_cmd},
  };
  TesselCore_init(env, addons, 6);
  TesselCore_init_cmd_options(env);

  int status = 0;
  // Set only once TesselCore_main has returned, so the handler can tell a failed run from a failed
  // release.
  bool ran = false;
  try {
    const bool quit = TesselCore_main(env, argc, argv, &status);
    ran = true;
    if (quit) TesselCore_quit(env);
    TesselEnv_destroy(env);
  } catch (const std::bad_alloc&) {
    // A run out of memory outside the shell's commands (the batch run), or
    // a release that needs memory that a command's failure left taken: the
    // process ends here, and the system takes its memory back.
    std::fflush(nullptr);
    std::fputs(ran ? "out of memory while releasing the model\n" : "out of memory\n", stderr);
    // A finished run keeps its own status even if the release fails: status 0 still exits with 0.
    // An interrupted run may have left status at its initial 0, so it returns 1 instead.
    return ran ? status : 1;
  }
  return status;
}
