// The FMI 2.0 unit's writers: identifiers, UUIDs and directories; the model
// description checked by xmllint and read back with libxml2; all.c and the
// Makefile built over a stub monitor with the test headers of tests/fmi and
// driven through dlopen as an importer does.
#include "fmu_fixture.h"

#include "fmi2Functions.h"

#include <cstring>

namespace {

using namespace fmu_test;

// The cases show the rules: trailing slashes are dropped before the last component is taken, a
// character that C does not allow in an identifier becomes an underscore, and a leading digit gets
// one in front. In "a.b/c d+e" the dot belongs to an earlier component, so only the space and the
// plus change, giving "c_d_e". A path whose last component is empty, "." or ".." has no
// identifier.
TEST(FmuModelIdentifier, FromTheLastComponentOfThePath) {
  struct Case {
    const char* path;
    const char* id; // null: none
  };
  const Case cases[] = {
      {"out/my-monitor/", "my_monitor"},
      {"3way", "_3way"},
      {"out/mon//", "mon"},
      {"fm", "fm"},
      {"a.b/c d+e", "c_d_e"},
      {"/abs/_x9", "_x9"},
      {"/", nullptr},
      {"a/..", nullptr},
      {"a/./", nullptr},
      {"", nullptr},
      {"//", nullptr},
  };
  for (const Case& c : cases) {
    char* id = fmu_model_identifier(c.path);
    if (c.id == nullptr)
      EXPECT_EQ(id, nullptr) << c.path;
    else
      EXPECT_STREQ(id, c.id) << c.path;
    // The string belongs to the caller. Freeing null does nothing, so the cases without an
    // identifier need no branch.
    free(id);
  }
}

TEST(FmuUuid, TimeBasedAndFresh) {
  // 36 characters and the terminating zero.
  char a[37], b[37];
  ASSERT_EQ(fmu_generate_uuid(a), 0);
  ASSERT_EQ(fmu_generate_uuid(b), 0);
  EXPECT_EQ(std::strlen(a), 36u);
  EXPECT_EQ(a[14], '1') << a; // version 1
  // The dashes split the text into groups of 8, 4, 4, 4 and 12 digits, which puts the version
  // digit, the first of the third group, at index 14.
  for (int dash : {8, 13, 18, 23})
    EXPECT_EQ(a[dash], '-');
  EXPECT_STRNE(a, b);
}

TEST(FmuMkdir, CreatesOrAcceptsAnExistingDirectory) {
  TempDir tmp;
  const std::string d = (tmp.path / "unit").string();
  EXPECT_EQ(fmu_mkdir(d.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(d));
  // The mask keeps only the write bit for others, so the remaining permissions, which may depend
  // on the umask, do not affect the result.
  EXPECT_EQ(fs::status(d).permissions() & fs::perms::others_write, fs::perms::none);
  EXPECT_EQ(fmu_mkdir(d.c_str()), 0);
  // Only the last level is created: the parent "no" does not exist, so the call fails.
  EXPECT_EQ(fmu_mkdir((tmp.path / "no" / "such").c_str()), -1);
}

TEST(FmuModelDescription, DeclaresInputsOutputAndTypes) {
  TempDir tmp;
  const FmuUnit unit = stub_unit("fm");
  const fs::path xml = tmp.path / "modelDescription.xml";
  ASSERT_EQ(fmu_write_model_description(xml.c_str(), unit, stderr), 0);
  // Without a schema, xmllint checks only that the file is well-formed; names, references and
  // types are checked by the XPath cases below.
  EXPECT_EQ(run("xmllint --noout " + xml.string()), 0);

  xmlDocPtr doc = xmlReadFile(xml.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  struct Case {
    std::string expr;
    std::string value;
  };
  const std::string mv = "/fmiModelDescription/ModelVariables/ScalarVariable";
  // The six inputs take references 0 to 5 in the order of the unit's inputs (x 0, s 1, w 2, arr[0]
  // to arr[2] 3 to 5), then come _output with 6 and _soft_reset with 7, eight in all. An index in
  // Outputs or InitialUnknowns counts variables from 1, so _output has reference 6 but index 7.
  // XPath positions also start at 1: Item[3] of the constants is value 2.
  const Case cases[] = {
      {"string(/fmiModelDescription/@fmiVersion)", "2.0"},
      {"string(/fmiModelDescription/@guid)", "{" + unit.uuid + "}"},
      {"string(/fmiModelDescription/@modelName)", "org.wardex.wardex.fm"},
      {"string(/fmiModelDescription/CoSimulation/@modelIdentifier)", "fm"},
      {"string(/fmiModelDescription/CoSimulation/SourceFiles/File/@name)", "all.c"},
      {"count(" + mv + ")", "8"},
      {"string(" + mv + "[@name='x']/@valueReference)", "0"},
      {"string(" + mv + "[@name='x']/Boolean/@start)", "false"},
      {"string(" + mv + "[@name='s']/Enumeration/@declaredType)", FMU_ENUMERATION_TYPE_NAME},
      {"string(" + mv + "[@name='w']/Integer/@start)", "0"},
      {"string(" + mv + "[@name='arr[2]']/@valueReference)", "5"},
      {"string(" + mv + "[@name='_output']/@valueReference)", "6"},
      {"string(" + mv + "[@name='_output']/@causality)", "output"},
      {"string(" + mv + "[@name='_soft_reset']/@valueReference)", "7"},
      {"string(//Outputs/Unknown/@index)", "7"},
      {"string(//InitialUnknowns/Unknown/@index)", "7"},
      {"count(//SimpleType)", "2"},
      {"string(//SimpleType[1]/Enumeration/Item[4]/@name)", "out-of-model"},
      {"string(//SimpleType[2]/@name)", FMU_ENUMERATION_TYPE_NAME},
      {"string(//SimpleType[2]/Enumeration/Item[3]/@name)", "2"}, // a hole
      {"string(//SimpleType[2]/Enumeration/Item[4]/@name)", "c"},
  };
  // A missing attribute reads as the empty string, so it shows up as a mismatch on its own
  // expression and the other cases still run.
  for (const Case& c : cases)
    EXPECT_EQ(xpath(doc, c.expr), c.value) << c.expr;
  xmlFreeDoc(doc);

  // Without symbolic constants there is no enumeration type.
  FmuUnit plain = unit;
  plain.constants = {};
  // Only x is left. The symbolic input s has to go along with the constants, because its declared
  // type is the enumeration made from them; the one type that remains is that of the verdict.
  plain.inputs.resize(1);
  ASSERT_EQ(fmu_write_model_description(xml.c_str(), plain, stderr), 0);
  doc = xmlReadFile(xml.c_str(), nullptr, XML_PARSE_NONET);
  EXPECT_EQ(xpath(doc, "count(//SimpleType)"), "1");
  xmlFreeDoc(doc);
}

TEST(FmuModelDescription, UnwritableFileIsReported) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* err = open_memstream(&buf, &len);
  EXPECT_EQ(fmu_write_model_description("/nonexistent/dir/m.xml", stub_unit("fm"), err), 1);
  // The stream sets buf and len only when it is flushed or closed, so it must be closed before buf
  // is read.
  std::fclose(err);
  EXPECT_EQ(std::string(buf), "Error creating the xml writer\nError write FMU XML descriptions.\n");
  free(buf);
}

// Writes all.c and the Makefile of the unit over the stub monitor into
// dir/<id> and builds it with the Makefile; the library's path.
fs::path build_stub_unit(const fs::path& dir, const FmuUnit& unit) {
  const fs::path unit_dir = dir / unit.identifier;
  // This comes first because it also creates the sources directory, into which all.c is written
  // next.
  copy_stub_monitor(unit_dir);
  FILE* all = std::fopen((unit_dir / "sources" / "all.c").c_str(), "w");
  fmu_write_all_c(all, unit);
  // Closing flushes the buffered text; make, run below as another process, would otherwise see an
  // incomplete file.
  std::fclose(all);
  FILE* mk = std::fopen((unit_dir / "Makefile").c_str(), "w");
  fmu_write_makefile(mk, unit.identifier);
  std::fclose(mk);
  // EXPECT is used here since ASSERT returns without a value and cannot be used in a function that
  // returns a path.
  EXPECT_EQ(
      run("make -s -C " + unit_dir.string() + " linux64 FMI2_HOME=" FMU_HEADERS_DIR " >/dev/null"),
      0);
  // The archive is placed beside the unit's directory, not inside it.
  EXPECT_TRUE(fs::exists(dir / (unit.identifier + ".fmu")));
  return unit_dir / "binaries" / "linux64" / (unit.identifier + ".so");
}

// SetUp runs for each test, so each one builds and loads its own unit with a new UUID and shares
// no monitor state with the others.
class Fmi2Unit : public ::testing::Test {
protected:
  void SetUp() override {
    unit = stub_unit("fm");
    lib = std::make_unique<Library>(build_stub_unit(tmp.path, unit));
    // The braces are part of the guid in the model description, and the importer must pass the
    // same text.
    guid = "{" + unit.uuid + "}";
  }
  // Passes no callback functions; the unit must then manage without the importer's allocator.
  fmi2Component instantiate() {
    return lib->get<fmi2InstantiateTYPE>("fmi2Instantiate")("m", fmi2CoSimulation, guid.c_str(), "",
                                                            nullptr, fmi2False, fmi2False);
  }
  // Every call names the same start time and step size. The tests rely on each successful call
  // feeding the monitor one observation, whatever the time says.
  fmi2Status step(fmi2Component c) {
    return lib->get<fmi2DoStepTYPE>("fmi2DoStep")(c, 0.0, 1.0, fmi2True);
  }
  // Reads _output, reference 6, as its integer code. Starting from -1 keeps a read that writes
  // nothing from looking like verdict 0.
  fmi2Integer output(fmi2Component c) {
    const fmi2ValueReference vr[] = {6};
    fmi2Integer v = -1;
    EXPECT_EQ(lib->get<fmi2GetIntegerTYPE>("fmi2GetInteger")(c, vr, 1, &v), fmi2OK);
    return v;
  }
  void set_bool(fmi2Component c, fmi2ValueReference r, fmi2Boolean v) {
    EXPECT_EQ(lib->get<fmi2SetBooleanTYPE>("fmi2SetBoolean")(c, &r, 1, &v), fmi2OK);
  }

  // Members are destroyed in reverse order, so lib closes the shared library before tmp deletes
  // the directory that holds it.
  TempDir tmp;
  FmuUnit unit;
  std::unique_ptr<Library> lib;
  std::string guid;
};

TEST_F(Fmi2Unit, InstantiateChecksItsArguments) {
  auto inst = lib->get<fmi2InstantiateTYPE>("fmi2Instantiate");
  // Well-formed but not this unit's guid. Each of the four calls spoils one argument only, so each
  // refusal has a single cause.
  const std::string other = "{00000000-0000-1000-8000-000000000000}";
  EXPECT_EQ(inst("m", fmi2CoSimulation, other.c_str(), "", nullptr, 0, 0), nullptr);
  EXPECT_EQ(inst("m", fmi2ModelExchange, guid.c_str(), "", nullptr, 0, 0), nullptr);
  EXPECT_EQ(inst("m", fmi2CoSimulation, nullptr, "", nullptr, 0, 0), nullptr);
  EXPECT_EQ(inst(nullptr, fmi2CoSimulation, guid.c_str(), "", nullptr, 0, 0), nullptr);

  // With the importer's memory functions.
  static int allocations = 0;
  // Static counters can be used by lambdas that capture nothing, and only such lambdas convert to
  // the plain function pointers of the callback structure.
  static int frees = 0;
  const fmi2CallbackFunctions functions = {nullptr,
                                           [](size_t n, size_t size) -> void* {
                                             ++allocations;
                                             return calloc(n, size);
                                           },
                                           [](void* p) {
                                             // Null is not counted, so the two counters compare
                                             // real blocks only.
                                             if (p != nullptr) ++frees;
                                             free(p);
                                           },
                                           nullptr, nullptr};
  fmi2Component c = inst("m", fmi2CoSimulation, guid.c_str(), "", &functions, 0, 0);
  ASSERT_NE(c, nullptr);
  fmi2FMUstate state = nullptr;
  EXPECT_EQ(lib->get<fmi2GetFMUstateTYPE>("fmi2GetFMUstate")(c, &state), fmi2OK);
  EXPECT_EQ(lib->get<fmi2FreeFMUstateTYPE>("fmi2FreeFMUstate")(c, &state), fmi2OK);
  lib->get<fmi2FreeInstanceTYPE>("fmi2FreeInstance")(c);
  // Creating the instance and saving its state take three blocks in all, and the two release calls
  // must give every one back through the importer's function.
  EXPECT_EQ(allocations, 3);
  EXPECT_EQ(frees, 3);

  // A null instance is refused, never dereferenced.
  EXPECT_EQ(step(nullptr), fmi2Error);
  EXPECT_EQ(lib->get<fmi2ResetTYPE>("fmi2Reset")(nullptr), fmi2Error);
  const fmi2ValueReference vr[] = {0};
  fmi2Integer v;
  EXPECT_EQ(lib->get<fmi2GetIntegerTYPE>("fmi2GetInteger")(nullptr, vr, 1, &v), fmi2Error);
  // This function returns no status, so the check is simply that the call comes back.
  lib->get<fmi2FreeInstanceTYPE>("fmi2FreeInstance")(nullptr);
}

TEST_F(Fmi2Unit, StepsTheMonitor) {
  fmi2Component c = instantiate();
  ASSERT_NE(c, nullptr);
  auto get_string = lib->get<fmi2GetStringTYPE>("fmi2GetString");
  const fmi2ValueReference out_ref[] = {6};
  fmi2String text = nullptr;

  // In the stub monitor, x true keeps verdict 0 and x false leads to verdict 2, whose text is
  // "false". Once reached, 2 stays until a reset or a restored state.
  set_bool(c, 0, fmi2True);
  EXPECT_EQ(step(c), fmi2OK);
  EXPECT_EQ(output(c), 0);
  // Saved here, at the initial location.
  fmi2FMUstate state = nullptr;
  EXPECT_EQ(lib->get<fmi2GetFMUstateTYPE>("fmi2GetFMUstate")(c, &state), fmi2OK);

  set_bool(c, 0, fmi2False);
  EXPECT_EQ(step(c), fmi2OK);
  EXPECT_EQ(output(c), 2);
  EXPECT_EQ(get_string(c, out_ref, 1, &text), fmi2OK);
  EXPECT_STREQ(text, "false");

  // Inputs keep their values: still false.
  set_bool(c, 0, fmi2True);
  EXPECT_EQ(step(c), fmi2OK);
  EXPECT_EQ(output(c), 2);
  // A soft reset applies to the next step only.
  set_bool(c, 7, fmi2True);
  EXPECT_EQ(step(c), fmi2OK);
  EXPECT_EQ(output(c), 0);
  set_bool(c, 0, fmi2False);
  EXPECT_EQ(step(c), fmi2OK);
  EXPECT_EQ(output(c), 2);

  // Back to the saved location.
  EXPECT_EQ(lib->get<fmi2SetFMUstateTYPE>("fmi2SetFMUstate")(c, state), fmi2OK);
  // x is set again so that the result does not depend on whether the state also holds the inputs.
  // The verdict was 2 before the restore and would have stayed 2, so 0 shows that the location
  // came back.
  set_bool(c, 0, fmi2True);
  EXPECT_EQ(step(c), fmi2OK);
  EXPECT_EQ(output(c), 0);
  EXPECT_EQ(lib->get<fmi2FreeFMUstateTYPE>("fmi2FreeFMUstate")(c, &state), fmi2OK);
  // The function takes the address of the handle and clears it, so the freed state cannot be used
  // again by mistake.
  EXPECT_EQ(state, nullptr);

  // An input the monitor refuses fails the step and keeps the verdict.
  const fmi2ValueReference s_ref[] = {1};
  // No constant has the value 7. The setter stores it all the same, and the refusal comes only at
  // the step.
  const fmi2Integer bad[] = {7};
  EXPECT_EQ(lib->get<fmi2SetIntegerTYPE>("fmi2SetInteger")(c, s_ref, 1, bad), fmi2OK);
  EXPECT_EQ(step(c), fmi2Error);
  EXPECT_EQ(output(c), 0);

  // fmi2Reset: back to the start, inputs cleared.
  set_bool(c, 0, fmi2False);
  // s still holds 7, so the step fails again even though x has changed: a failed step does not
  // undo the inputs.
  EXPECT_EQ(step(c), fmi2Error);
  EXPECT_EQ(lib->get<fmi2ResetTYPE>("fmi2Reset")(c), fmi2OK);
  EXPECT_EQ(output(c), 0);
  EXPECT_EQ(step(c), fmi2OK); // x cleared to false
  EXPECT_EQ(output(c), 2);
  lib->get<fmi2FreeInstanceTYPE>("fmi2FreeInstance")(c);
}

TEST_F(Fmi2Unit, ValueAccessByReference) {
  fmi2Component c = instantiate();
  ASSERT_NE(c, nullptr);
  auto get_int = lib->get<fmi2GetIntegerTYPE>("fmi2GetInteger");
  auto set_int = lib->get<fmi2SetIntegerTYPE>("fmi2SetInteger");
  auto get_bool = lib->get<fmi2GetBooleanTYPE>("fmi2GetBoolean");
  auto get_string = lib->get<fmi2GetStringTYPE>("fmi2GetString");
  auto set_string = lib->get<fmi2SetStringTYPE>("fmi2SetString");

  // Symbolic values by name or number; a value outside the constants reads
  // as the empty string.
  struct Case {
    const char* written;
    int stored;
    const char* read;
  };
  // The constants table covers values 0 to 3. The number "0" therefore reads back as its name "a",
  // 2 is inside the table but has no name and reads as "2", and 9 lies beyond the end.
  const Case cases[] = {{"c", 3, "c"}, {"b", 1, "b"}, {"0", 0, "a"}, {"2", 2, "2"}, {"9", 9, ""}};
  const fmi2ValueReference s_ref[] = {1};
  for (const Case& k : cases) {
    EXPECT_EQ(set_string(c, s_ref, 1, &k.written), fmi2OK) << k.written;
    fmi2Integer v = -1;
    EXPECT_EQ(get_int(c, s_ref, 1, &v), fmi2OK);
    EXPECT_EQ(v, k.stored) << k.written;
    fmi2String text = nullptr;
    EXPECT_EQ(get_string(c, s_ref, 1, &text), fmi2OK);
    EXPECT_STREQ(text, k.read) << k.written;
  }
  const fmi2String null_text[] = {nullptr};
  EXPECT_EQ(set_string(c, s_ref, 1, null_text), fmi2Error);

  // Several references in one call; an unknown one is skipped with a
  // warning (get) or discard (set) while the others are served.
  const fmi2ValueReference refs[] = {2, 99, 0};
  // Values pair with references by position: 200 goes to w, 5 to the unknown 99 and 1 to x. The
  // unknown one sits in the middle, so x is served only if the loop goes on after it.
  const fmi2Integer written[] = {200, 5, 1};
  EXPECT_EQ(set_int(c, refs, 3, written), fmi2Discard);
  fmi2Integer read[3] = {-1, -1, -1};
  EXPECT_EQ(get_int(c, refs, 3, read), fmi2Warning);
  EXPECT_EQ(read[0], 200);
  EXPECT_EQ(read[2], 1);

  // An array element reads as an integer only, and cannot be set.
  const fmi2ValueReference el[] = {4};
  const fmi2Integer one[] = {1};
  EXPECT_EQ(set_int(c, el, 1, one), fmi2Discard);
  fmi2Integer v = -1;
  EXPECT_EQ(get_int(c, el, 1, &v), fmi2OK);
  // Still 0, not 1: the discarded write left arr[1] unchanged.
  EXPECT_EQ(v, 0);
  fmi2Boolean bv;
  EXPECT_EQ(get_bool(c, el, 1, &bv), fmi2Warning);

  // Real values do not exist without the booleanizer wrapper.
  fmi2Real real;
  EXPECT_EQ(lib->get<fmi2GetRealTYPE>("fmi2GetReal")(c, el, 1, &real), fmi2Warning);
  EXPECT_EQ(lib->get<fmi2SetRealTYPE>("fmi2SetReal")(c, el, 1, &real), fmi2Discard);
  // A null array with references to serve.
  EXPECT_EQ(get_int(c, nullptr, 1, &v), fmi2Error);
  EXPECT_EQ(get_int(c, el, 1, nullptr), fmi2Error);
  lib->get<fmi2FreeInstanceTYPE>("fmi2FreeInstance")(c);
}

} // namespace
