// The identity record: defaults, rc-file names, the version text and the
// library directory.
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/cinit/cinit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks the texts derived from the tool's identity: the rc-file name, version line, library
// directory and banners. The identity functions take no environment, so their data is shared by
// the whole process. It is therefore released before and after each test, and each test sets the
// fields it needs before asking for a derived text.
class IdentityTest : public testing::Test {
protected:
  void SetUp() override { TesselCore_free_data(); }
  void TearDown() override { TesselCore_free_data(); }
};

TEST_F(IdentityTest, FieldsAreNullUntilSetAndDefaultsAreTheFramework) {
  EXPECT_EQ(TesselCore_get_tool_name(), nullptr);
  TesselCore_init_data();
  EXPECT_STREQ(TesselCore_get_tool_name(), "Tessel");
  EXPECT_STREQ(TesselCore_get_tool_rc_file_name(), ".tesselrc");
  EXPECT_STREQ(TesselCore_get_prompt_string(), "Tessel > ");
  EXPECT_STREQ(TesselCore_get_linked_addons(), "vantor");
  EXPECT_STREQ(TesselCore_get_library_version(), "2.7.0");
  // rfind from position 0 can only match at the start, so this is a prefix check that leaves the
  // address open.
  EXPECT_EQ(std::string(TesselCore_get_bug_report_message()).rfind("Please report bugs to <", 0),
            0u);
  EXPECT_EQ(TesselCore_get_batch_fun(), CInit_batch_main);
}

TEST_F(IdentityTest, RcFileNameFollowsTheToolName) {
  struct Case {
    const char* name;
    const char* rc;
  } cases[] = {{"Wardex", ".wardexrc"}, {"My-Tool_2", ".my-tool_2rc"}, {"ABC", ".abcrc"}};
  for (const Case& c : cases) {
    TesselCore_set_tool_name(c.name);
    EXPECT_STREQ(TesselCore_get_tool_rc_file_name(), c.rc);
  }
  // Only the last name counts.
  TesselCore_set_tool_name("Wardex");
  TesselCore_set_tool_name("Other");
  EXPECT_STREQ(TesselCore_get_tool_rc_file_name(), ".otherrc");
}

TEST_F(IdentityTest, VersionText) {
  TesselCore_set_tool_name("Wardex");
  TesselCore_set_tool_version("2.1.0");
  TesselCore_set_build_date("Tue Oct 27 14:07:15 2026");
  char* v = CInit_TesselReadVersion();
  EXPECT_STREQ(v, "Wardex 2.1.0 (compiled on Tue Oct 27 14:07:15 2026)");
  std::free(v);
}

TEST_F(IdentityTest, LibraryDirectory) {
  TesselCore_set_tool_name("Wa-1x");
  // The variable's name is the upper-cased tool name plus _LIBRARY_PATH, with the hyphen kept. It
  // is unset first so that an inherited value cannot hide the default directory.
  unsetenv("WA-1X_LIBRARY_PATH");
  char* dir = CInit_TesselObtainLibrary();
  EXPECT_STREQ(dir, "/usr/share/tessel");
  std::free(dir);

  // A leading ~ must be replaced by the home directory.
  setenv("WA-1X_LIBRARY_PATH", "~/lib/wardex", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  dir = CInit_TesselObtainLibrary();
  // Without HOME there is no known expansion to compare with, so the check is skipped.
  if (!home.empty()) {
    EXPECT_EQ(std::string(dir), home + "/lib/wardex");
  }
  std::free(dir);
  unsetenv("WA-1X_LIBRARY_PATH");
}

TEST_F(IdentityTest, FrameworkBannerShowsAddonsOnlyWhenThereAreSome) {
  TesselCore_init_data();
  testing::internal::CaptureStdout();
  CInit_BannerPrint(stdout);
  std::string with = testing::internal::GetCapturedStdout();
  EXPECT_NE(with.find("*** Enabled addons are: vantor\n"), std::string::npos);
  // The plain banner leaves out the linking line when the tool is the framework itself; the
  // library banner below prints it even then.
  EXPECT_EQ(with.find("This version of Tessel is linked to Tessel"), std::string::npos);

  TesselCore_set_linked_addons("");
  testing::internal::CaptureStdout();
  CInit_BannerPrintLibrary(stdout);
  std::string without = testing::internal::GetCapturedStdout();
  EXPECT_EQ(without.find("Enabled addons"), std::string::npos);
  EXPECT_NE(without.find("*** This version of Tessel is linked to Tessel 2.7.0.\n"),
            std::string::npos);
  EXPECT_NE(without.find("linked to the MiniSat SAT solver. \n"), std::string::npos);
}

} // namespace
