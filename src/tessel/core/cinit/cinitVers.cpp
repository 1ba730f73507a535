// The framework's defaults of the identity record, the version text and the
// framework's banners.
#include "tessel/core/cinit/cinit.h"

#include "tessel/core/cinit/cinitInt.h"

#include "libs/dd/dd_version.h"
#include "libs/dd/util/util.h"
#include "tessel/core/utils/error_stops.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Fills the identity record with the framework's own values and prints the version text and
// banners from that record. TesselCore_init_data must run before the printing functions, which
// read the fields through getters and so show whatever a tool has set since. The record has a tool
// half and a library half; both start out equal, and a tool that replaces its own half can still
// name the framework it is built on. The two public banner functions share one body and differ in
// whether the library half is printed.
constexpr const char* kFrameworkName = "Tessel";
constexpr const char* kFrameworkVersion = "2.7.0";
constexpr const char* kFrameworkBuildDate = "Tue Oct 27 14:07:14 2026";
constexpr const char* kFrameworkEmail = "tessel-users@example.org";
constexpr const char* kFrameworkWebsite = "https://tessel.example.org";
constexpr const char* kFrameworkBugAddress = "tessel-bugs@example.org";
constexpr const char* kBugReportFormat = "Please report bugs to <%s>.";

// The fixed text takes 25 characters, so an address of up to 230 fits the 256 bytes with the
// terminator; a longer one is caught by the check on the returned length.
std::string bug_report(const char* address) {
  char buf[256];
  int n = std::snprintf(buf, sizeof(buf), kBugReportFormat, address);
  SNPRINTF_CHECK(n, sizeof(buf));
  return buf;
}

void print_notice(FILE* file, const char* owner) {
  std::fprintf(file, "*** Copyright (c) 2026, the %s developers.\n", owner);
}

} // namespace

void TesselCore_init_data() {
  TesselCore_set_tool_name(kFrameworkName);
  TesselCore_set_tool_version(kFrameworkVersion);
  TesselCore_set_build_date(kFrameworkBuildDate);
  TesselCore_set_prompt_string("Tessel > ");
  TesselCore_set_email(kFrameworkEmail);
  TesselCore_set_website(kFrameworkWebsite);
  TesselCore_set_bug_report_message(bug_report(kFrameworkBugAddress).c_str());
  TesselCore_set_linked_addons("vantor");
  TesselCore_set_library_name(kFrameworkName);
  TesselCore_set_library_version(kFrameworkVersion);
  TesselCore_set_library_build_date(kFrameworkBuildDate);
  TesselCore_set_library_email(kFrameworkEmail);
  TesselCore_set_library_website(kFrameworkWebsite);
  TesselCore_set_library_bug_report_message(bug_report(kFrameworkBugAddress).c_str());
  // The default banner leaves out the library section, which would only repeat the tool's own
  // lines while both halves of the record are equal.
  TesselCore_set_banner_print_fun(CInit_BannerPrint);
  TesselCore_set_batch_fun(CInit_batch_main);
}

// After this the getters no longer have a record to read, so banners and version text belong
// before it. TesselCore_quit_extended skips the call when asked to keep the core data.
void TesselCore_free_data() {
  TesselCore_free_cmd_line_options();
  TesselCore_free_identity();
}

char* CInit_TesselReadVersion() {
  const char* name = TesselCore_get_tool_name();
  const char* version = TesselCore_get_tool_version();
  const char* date = TesselCore_get_build_date();
  // The fixed text needs 16 characters and the terminator one more, so 20 leaves three spare. With
  // lengths 6, 5 and 24 the buffer has 55 bytes and the text uses 52. A longer format needs a
  // larger constant.
  std::size_t size = std::strlen(name) + std::strlen(version) + std::strlen(date) + 20;
  char* buf = ALLOC(char, size);
  int n = std::snprintf(buf, size, "%s %s (compiled on %s)", name, version, date);
  SNPRINTF_CHECK(n, size);
  // The buffer passes to the caller, who has to release it.
  return buf;
}

void CInit_BannerPrint_tessel_library(FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to %s %s.\n", TesselCore_get_tool_name(),
               TesselCore_get_library_name(), TesselCore_get_library_version());
  std::fprintf(file, "*** For more information on %s see <%s>\n", TesselCore_get_library_name(),
               TesselCore_get_library_website());
  std::fprintf(file, "*** or email to <%s>.\n", TesselCore_get_library_email());
  print_notice(file, TesselCore_get_library_name());
  std::fprintf(file, "\n");
}

// Names the decision-diagram library that is really linked: our own engine.
void CInit_BannerPrint_cudd(FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to the %s library version %s\n",
               TesselCore_get_tool_name(), DD_LIBRARY_NAME, DD_LIBRARY_VERSION);
  print_notice(file, DD_LIBRARY_NAME);
  std::fprintf(file, "\n");
  // A null argument flushes every open output stream, not just the one written here.
  std::fflush(nullptr);
}

void CInit_BannerPrint_minisat(FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to the MiniSat SAT solver. \n",
               TesselCore_get_tool_name());
  std::fprintf(file, "*** See http://minisat.se/Main.html\n");
  std::fprintf(file, "*** Copyright (c) 2003-2006, Niklas Een, Niklas Sorensson\n");
  std::fprintf(file, "*** Copyright (c) 2007-2010, Niklas Sorensson\n");
  std::fprintf(file, "\n");
  std::fflush(nullptr);
}

namespace {

void banner(FILE* file, bool with_library) {
  std::fprintf(file, "*** This is %s %s (compiled on %s)\n", TesselCore_get_tool_name(),
               TesselCore_get_tool_version(), TesselCore_get_build_date());
  const char* addons = TesselCore_get_linked_addons();
  // A null or empty list drops the whole line, so a tool without add-ons shows no empty heading.
  if (addons != nullptr && addons[0] != '\0')
    std::fprintf(file, "*** Enabled addons are: %s\n", addons);
  std::fprintf(file, "*** For more information on %s see <%s>\n", TesselCore_get_tool_name(),
               TesselCore_get_website());
  std::fprintf(file, "*** or email to <%s>.\n", TesselCore_get_email());
  std::fprintf(file, "*** %s\n\n", TesselCore_get_bug_report_message());
  print_notice(file, TesselCore_get_tool_name());
  std::fprintf(file, "\n");
  // The library section sits between the tool's own lines and those of the linked engines, and
  // uses the library half of the record for its contact details.
  if (with_library) CInit_BannerPrint_tessel_library(file);
  CInit_BannerPrint_cudd(file);
  CInit_BannerPrint_minisat(file);
}

} // namespace

void CInit_BannerPrint(FILE* file) {
  banner(file, false);
}

void CInit_BannerPrintLibrary(FILE* file) {
  banner(file, true);
}

bool CInit_print_tool_compilation_mode() {
  return true;
}
