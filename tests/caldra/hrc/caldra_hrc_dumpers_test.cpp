// The extended hierarchy dumpers against the base ones on one hierarchy:
// frozen functions, which the base dumpers refuse, become a FUN section and
// a Functions element; the start-up installs the extended dumpers as the
// factories of the smv and xml formats.
#include "tessel/bmc/bmc_env_fixture.h"

#include "caldra/core/hrc/dumpers/CaldraHrcDumperSmv.h"
#include "caldra/core/hrc/dumpers/CaldraHrcDumperXml.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/dumpers/HrcDumperDebug.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const kModel = "MODULE main\nVAR x : integer;\nFUN f : integer * boolean -> real;\n"
                           "PRED [1] <p> := x > 3;\nMIRROR x;\n";

class CaldraHrcDumpersTest : public BmcEnvTest<> {
protected:
  bool read(const std::string& text) {
    char path[] = "/tmp/wardex_hrcdumpXXXXXX";
    const int fd = mkstemp(path);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    const std::string cmd = std::string("read_model -i ") + path + "; flatten_hierarchy";
    const int r = written ? Cmd_CommandExecute(env, cmd.c_str()) : 1;
    unlink(path);
    return r == 0;
  }
  // The dump of the hierarchy by the factory's dumper; failed when the
  // dump stopped with an error.
  std::string dump(HrcDumperFactory factory, bool indent, bool& failed) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    HrcDumper_ptr d = factory(env, out);
    HrcDumper_enable_indentation(d, indent);
    auto* root = static_cast<HrcNode_ptr>(TesselEnv_get_value(env, ENV_HRC_HIERARCHY));
    failed = ErrorMgr_protect(TesselEnv_errors(env), [&] { Hrc_DumpModel(root, d); }) != 0;
    std::fflush(out);
    std::string text(buf, len);
    HrcDumper_destroy(d);
    std::free(buf);
    return text;
  }
};

TEST_F(CaldraHrcDumpersTest, FunctionsThatTheBaseRefusesAreWritten) {
  ASSERT_TRUE(read(kModel)) << printed();
  bool failed = false;
  dump(HrcDumperSmv_create, true, failed);
  EXPECT_TRUE(failed);
  // The base refuses with a located error.
  const std::string smv = dump(CaldraHrcDumperSmv_create, true, failed);
  EXPECT_FALSE(failed) << printed();
  EXPECT_NE(smv.find("    FUN\n        f : integer * boolean -> real;\n\n"), std::string::npos)
      << smv;
  EXPECT_NE(smv.find("    PRED [1] <p> := x > 3;\n\n    MIRROR x;\n\n"), std::string::npos) << smv;
  EXPECT_NE(smv.find("x : integer;"), std::string::npos) << smv;

  dump(HrcDumperXml_create, true, failed);
  EXPECT_TRUE(failed);
  // Without indentation, closing tags are not followed by newlines.
  const std::string xml = dump(CaldraHrcDumperXml_create, false, failed);
  EXPECT_FALSE(failed) << printed();
  EXPECT_NE(xml.find("<Functions><Function lineno=\"3\"><name>f</name><type>integer&#032;*&#032;"
                     "boolean&#032;-&gt;&#032;real</type></Function></Functions>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Predicates><Pred lineno=\"4\"><time>1</time><name>p</name><expr>x&#032;"
                     "&gt;&#032;3</expr></Pred><Mirror lineno=\"5\"><expr>x</expr></Mirror>"
                     "</Predicates>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find('\n'), std::string::npos) << xml;
}

TEST_F(CaldraHrcDumpersTest, StartUpInstallsTheExtendedDumpersForSmvAndXml) {
  auto* f = static_cast<HrcDumperFactories_ptr>(TesselEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->smv, HrcDumperSmv_create);
  CaldraHrc_init(env);
  EXPECT_EQ(f->smv, CaldraHrcDumperSmv_create);
  EXPECT_EQ(f->xml, CaldraHrcDumperXml_create);
  EXPECT_EQ(f->debug, HrcDumperDebug_create);
}

} // namespace
