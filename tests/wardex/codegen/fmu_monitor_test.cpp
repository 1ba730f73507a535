// The co-simulation units of real monitors against the C monitor generated
// for the same monitor: on random observation sequences with soft and hard
// resets, the FMI 2.0 and FMI 3.0 units (built with their Makefiles and
// loaded with dlopen) give the verdicts that a small C program over the C
// monitor's scalar interface prints. The units find their inputs by the
// names and value references of their model descriptions.
#include "fmu_fixture.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"

#include "wardex-lite/codegen/monitor_fixture.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex/core/codegen/codegen_fmu3.h"

#include "fmi2Functions.h"
#include "fmi3Functions.h"

#include <random>
#include <set>

namespace {

using namespace fmu_test;

// An input of the model with the values that the test may draw for it. Its name must be the same
// in the model text, in the C monitor's input structure and in the model descriptions, since all
// three are addressed through it.
struct Var {
  std::string name;
  // Steps store positions in this list, so one sequence can drive the C program and both units.
  // Each text is also pasted into C source and must be valid there.
  std::vector<std::string> values; // as the C monitor knows them: numbers or constants
  bool symbolic = false;           // set through the units' string setters
  // Only the FMI 3.0 run looks at this flag, as its setters depend on the type; the FMI 2.0 run
  // sends booleans as integers.
  bool boolean = false;
};

// One model with its property and the inputs to drive. The name becomes part of the test's name,
// so it must be unique and made of letters, digits and underscores.
struct Pair {
  const char* name;
  const char* model;
  std::vector<Var> vars;
};

// Must stay above PAIRS, which copies it: objects in one file are initialised in the order of
// their definitions.
const Var X{"x", {"0", "1"}, false, true};

// Values are drawn without regard to the model's transitions, so x of toggle_always may repeat
// although the model alternates it. The word model lists only 0 to 4 of its 256 values, which
// makes the forbidden 3 come up often.
const Pair PAIRS[] = {
    {"toggle_always",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\nLTLSPEC G x\n",
     {X}},
    {"toggle_next",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
     "LTLSPEC G (x -> X !x)\n",
     {X}},
    {"counter",
     "MODULE main\nVAR c : 0..3; b : boolean;\n"
     "ASSIGN init(c) := 0; next(c) := (c + 1) mod 4;\nLTLSPEC G (b -> X c != 0)\n",
     {{"c", {"0", "1", "2", "3"}}, {"b", {"0", "1"}, false, true}}},
    {"colours",
     "MODULE main\nVAR s : {red, green, blue}; p : boolean;\n"
     "ASSIGN init(s) := red;\n"
     "next(s) := case s = red : green; s = green : {blue, red}; TRUE : red; esac;\n"
     "LTLSPEC G (s = blue -> X (s = red & p))\n",
     {{"s", {"red", "green", "blue"}, true}, {"p", {"0", "1"}, false, true}}},
    {"word",
     "MODULE main\nVAR w : unsigned word[8];\n"
     "ASSIGN init(w) := 0ud8_0; next(w) := w + 0ud8_1;\nLTLSPEC G (w != 0ud8_3)\n",
     {{"w", {"0", "1", "2", "3", "4"}}}},
    {"free_pair",
     "MODULE main\nVAR a : boolean; b : boolean;\nLTLSPEC G (a -> X b)\n",
     {{"a", {"0", "1"}, false, true}, {"b", {"0", "1"}, false, true}}},
};

// The numbers are written to the driver's input and cast there to RV_reset, so they must match the
// values of that type.
enum Reset { NONE = 0, HARD = 1, SOFT = 2 };
struct Step {
  Reset reset;
  std::vector<int> value; // index into each variable's values
};

// The generator's output is fixed by the C++ standard and reduced with a plain remainder, so a
// seed gives the same steps with every standard library; the standard distributions would not
// promise that.
std::vector<Step> random_steps(const Pair& pair, unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    Step s;
    const unsigned r = rng() % 10;
    // The first step is a hard reset, so all three runs start from the initial location. After
    // that r, from 0 to 9, gives a hard reset for 0, a soft one for 1 and none for the other eight
    // values.
    s.reset = i == 0 ? HARD : r == 0 ? HARD : r == 1 ? SOFT : NONE;
    for (const Var& v : pair.vars)
      s.value.push_back(static_cast<int>(rng() % v.values.size()));
    steps.push_back(s);
  }
  return steps;
}

// The C monitor's verdicts: a program reads "reset value-index..." lines.
std::vector<int> c_verdicts(const Pair& pair, const fs::path& dir, const std::vector<Step>& steps) {
  // The driver keeps its input structure and loc outside the loop, so the monitor's location
  // carries over from one line to the next.
  std::string src = "#include <stdio.h>\n#include \"mon.h\"\nint main(void) {\n"
                    "  mon_input_t in = {0};\n  int loc = 0, r, k;\n";
  for (const Var& v : pair.vars) {
    // Maps positions to values in C: for s of the colours model this gives "static const int
    // s_values[] = {red, green, blue, };", where the names come from mon.h and the last comma is
    // legal.
    src += "  static const int " + v.name + "_values[] = {";
    for (const std::string& value : v.values)
      src += value + ", ";
    src += "};\n";
  }
  // The loop ends when no further reset number can be read, that is, at the end of the input.
  src += "  while (scanf(\"%d\", &r) == 1) {\n";
  for (const Var& v : pair.vars)
    src += "    if (scanf(\"%d\", &k) != 1) return 1;\n    in." + v.name + " = " + v.name +
           "_values[k];\n";
  src += "    printf(\"%d\\n\", (int)mon_scalar(&in, NULL, (RV_reset)r, &loc));\n  }\n"
         "  return 0;\n}\n";
  // The temporary stream is destroyed at the end of this statement, so the source is complete on
  // disk before the compiler runs.
  std::ofstream(dir / "driver.c") << src;
  std::ofstream input(dir / "steps.txt");
  for (const Step& s : steps) {
    // The enumerator prints as its number. For the counter model, "1 2 0" means a hard reset, c =
    // 2 and b = 0.
    input << s.reset;
    for (int k : s.value)
      input << " " << k;
    input << "\n";
  }
  // Unlike the temporary above, this stream lives to the end of the function and must be closed
  // before the driver reads the file.
  input.close();
  const std::string d = dir.string();
  // With -Werror, a warning in the generated monitor fails the test too.
  EXPECT_EQ(run("cc -Wall -Werror -o " + d + "/driver " + d + "/driver.c " + d + "/mon.c"), 0);
  EXPECT_EQ(run(d + "/driver < " + d + "/steps.txt > " + d + "/verdicts.txt"), 0);
  std::vector<int> verdicts;
  std::ifstream out(dir / "verdicts.txt");
  // Stops at the end of the output. If the driver stopped early the list is short, which the
  // caller's size check catches.
  for (int v; out >> v;)
    verdicts.push_back(v);
  return verdicts;
}

// Value references by input name, from the unit's model description.
std::vector<unsigned> references(const Pair& pair, const fs::path& xml, unsigned* output) {
  xmlDocPtr doc = xmlReadFile(xml.c_str(), nullptr, XML_PARSE_NONET);
  std::vector<unsigned> refs;
  // The star matches any element name, because FMI 2.0 calls each variable ScalarVariable while
  // FMI 3.0 names the element after the type. A name that is not found gives an empty string, on
  // which stoul throws, so the test fails. The result follows the order of pair.vars.
  for (const Var& v : pair.vars)
    refs.push_back(std::stoul(
        xpath(doc, "string(//ModelVariables/*[@name='" + v.name + "']/@valueReference)")));
  *output = std::stoul(xpath(doc, "string(//ModelVariables/*[@name='_output']/@valueReference)"));
  xmlFreeDoc(doc);
  return refs;
}

// Builds and loads the unit, then replays the steps on one instance: apply the reset, set every
// input, step, read the verdict. The reset must come before the step it belongs to, as in the C
// driver.
std::vector<int> fmi2_verdicts(const Pair& pair, const fs::path& unit, const char* id,
                               const std::vector<Step>& steps) {
  EXPECT_EQ(
      run("make -s -C " + unit.string() + " linux64 FMI2_HOME=" FMU_HEADERS_DIR " >/dev/null"), 0);
  unsigned out = 0;
  const std::vector<unsigned> refs = references(pair, unit / "modelDescription.xml", &out);
  Library lib(unit / "binaries" / "linux64" / (std::string(id) + ".so"));
  xmlDocPtr doc = xmlReadFile((unit / "modelDescription.xml").c_str(), nullptr, 0);
  const std::string guid = xpath(doc, "string(/*/@guid)");
  xmlFreeDoc(doc);
  fmi2Component c = lib.get<fmi2InstantiateTYPE>("fmi2Instantiate")(
      "m", fmi2CoSimulation, guid.c_str(), "", nullptr, 0, 0);
  EXPECT_NE(c, nullptr);
  // The empty list differs from the expected verdicts, so the comparison fails without calling
  // into a null instance.
  if (c == nullptr) return {};
  std::vector<int> verdicts;
  for (const Step& s : steps) {
    // Reset also clears the inputs, which does no harm here because every input is set again
    // below.
    if (s.reset == HARD) lib.get<fmi2ResetTYPE>("fmi2Reset")(c);
    if (s.reset == SOFT) {
      // _soft_reset directly follows _output in the numbering, as with 6 and 7 in the stub unit.
      // It is set on soft steps only, since the unit applies it to a single step.
      const fmi2ValueReference r = out + 1;
      const fmi2Boolean yes = fmi2True;
      lib.get<fmi2SetBooleanTYPE>("fmi2SetBoolean")(c, &r, 1, &yes);
    }
    for (size_t k = 0; k < pair.vars.size(); ++k) {
      const Var& v = pair.vars[k];
      const fmi2ValueReference r = refs[k];
      const std::string& text = v.values[s.value[k]];
      if (v.symbolic) {
        const fmi2String str = text.c_str();
        EXPECT_EQ(lib.get<fmi2SetStringTYPE>("fmi2SetString")(c, &r, 1, &str), fmi2OK);
      } else {
        // Booleans, ranges and words all go through the integer setter in FMI 2.0.
        const fmi2Integer i = std::stoi(text);
        EXPECT_EQ(lib.get<fmi2SetIntegerTYPE>("fmi2SetInteger")(c, &r, 1, &i), fmi2OK);
      }
    }
    EXPECT_EQ(lib.get<fmi2DoStepTYPE>("fmi2DoStep")(c, 0, 1, fmi2True), fmi2OK);
    fmi2Integer verdict = -1;
    lib.get<fmi2GetIntegerTYPE>("fmi2GetInteger")(c, &out, 1, &verdict);
    verdicts.push_back(verdict);
  }
  lib.get<fmi2FreeInstanceTYPE>("fmi2FreeInstance")(c);
  return verdicts;
}

// The same replay as for FMI 2.0, with the differences of FMI 3.0: another platform directory, an
// instantiation token in place of the guid, and a setter chosen by each input's type.
std::vector<int> fmi3_verdicts(const Pair& pair, const fs::path& unit, const char* id,
                               const std::vector<Step>& steps) {
  EXPECT_EQ(
      run("make -s -C " + unit.string() + " x86_64-linux FMI3_HOME=" FMU_HEADERS_DIR " >/dev/null"),
      0);
  unsigned out = 0;
  const std::vector<unsigned> refs = references(pair, unit / "modelDescription.xml", &out);
  Library lib(unit / "binaries" / "x86_64-linux" / (std::string(id) + ".so"));
  xmlDocPtr doc = xmlReadFile((unit / "modelDescription.xml").c_str(), nullptr, 0);
  const std::string token = xpath(doc, "string(/*/@instantiationToken)");
  xmlFreeDoc(doc);
  fmi3Instance c = lib.get<fmi3InstantiateCoSimulationTYPE>("fmi3InstantiateCoSimulation")(
      "m", token.c_str(), "", false, false, false, false, nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_NE(c, nullptr);
  if (c == nullptr) return {};
  std::vector<int> verdicts;
  for (const Step& s : steps) {
    if (s.reset == HARD) lib.get<fmi3ResetTYPE>("fmi3Reset")(c);
    if (s.reset == SOFT) {
      const fmi3ValueReference r = out + 1;
      const fmi3Boolean yes = true;
      // The last argument counts values and the one after the references counts references; they
      // can differ in FMI 3.0, where one reference may stand for an array.
      lib.get<fmi3SetBooleanTYPE>("fmi3SetBoolean")(c, &r, 1, &yes, 1);
    }
    for (size_t k = 0; k < pair.vars.size(); ++k) {
      const Var& v = pair.vars[k];
      const fmi3ValueReference r = refs[k];
      const std::string& text = v.values[s.value[k]];
      fmi3Status st;
      if (v.symbolic) {
        const fmi3String str = text.c_str();
        st = lib.get<fmi3SetStringTYPE>("fmi3SetString")(c, &r, 1, &str, 1);
      } else if (v.boolean) {
        const fmi3Boolean b = text == "1";
        st = lib.get<fmi3SetBooleanTYPE>("fmi3SetBoolean")(c, &r, 1, &b, 1);
      } else if (v.name == "w") {
        // An 8-bit word needs the UInt8 setter, while the range 0..3 of the counter takes UInt32
        // below. The word is recognised by its name w, so a word input with another name would
        // need its own branch.
        const fmi3UInt8 u = static_cast<fmi3UInt8>(std::stoi(text));
        st = lib.get<fmi3SetUInt8TYPE>("fmi3SetUInt8")(c, &r, 1, &u, 1);
      } else {
        const fmi3UInt32 u = static_cast<fmi3UInt32>(std::stoi(text));
        st = lib.get<fmi3SetUInt32TYPE>("fmi3SetUInt32")(c, &r, 1, &u, 1);
      }
      EXPECT_EQ(st, fmi3OK) << v.name;
    }
    // Outputs that the step function fills in; the test looks only at its status.
    fmi3Boolean event, terminate, early;
    fmi3Float64 last;
    EXPECT_EQ(
        lib.get<fmi3DoStepTYPE>("fmi3DoStep")(c, 0, 1, true, &event, &terminate, &early, &last),
        fmi3OK);
    fmi3Int32 verdict = -1;
    lib.get<fmi3GetInt32TYPE>("fmi3GetInt32")(c, &out, 1, &verdict, 1);
    verdicts.push_back(verdict);
  }
  lib.get<fmi3FreeInstanceTYPE>("fmi3FreeInstance")(c);
  return verdicts;
}

// Joins the fixture that builds models and monitors with the parameter, so each entry of PAIRS
// becomes a test of its own.
class FmuAgainstCMonitor : public MonitorTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(FmuAgainstCMonitor, SameVerdicts) {
  const Pair& pair = GetParam();
  ASSERT_TRUE(build(pair.model));
  RV_monitor_ptr m = monitor({});
  ASSERT_NE(m, nullptr);
  TempDir tmp;
  // Kept in a variable because the options hold only a pointer to its characters.
  const std::string dir = tmp.path.string();
  RV_CodegenOptions options;
  options.directory = dir.c_str();
  // The driver relies on this name: it includes mon.h, is compiled with mon.c, and uses
  // mon_input_t and mon_scalar.
  options.name = "mon";
  ASSERT_EQ(RV_generate_c_code(m, options), 0);
  ASSERT_EQ(RV_generate_FMU(m, (dir + "/u2").c_str(), 3, RV_fsm_view(m).cube, false, nullptr), 0);
  // The trailing slash here, absent for u2, must make no difference: the identifier is still the
  // last component, u3.
  ASSERT_EQ(RV_generate_FMU3(m, (dir + "/u3/").c_str(), 3, RV_fsm_view(m).cube, false, nullptr), 0);

  const std::vector<Step> steps = random_steps(pair, 17, 60);
  const std::vector<int> expected = c_verdicts(pair, tmp.path, steps);
  // Without this check, a driver that failed early could leave a short list as the reference for
  // both units.
  ASSERT_EQ(expected.size(), steps.size());
  // The sequence says something: more than one verdict occurs.
  EXPECT_GT(std::set<int>(expected.begin(), expected.end()).size(), 1u);
  EXPECT_EQ(fmi2_verdicts(pair, tmp.path / "u2", "u2", steps), expected);
  EXPECT_EQ(fmi3_verdicts(pair, tmp.path / "u3", "u3", steps), expected);
}

// Names each test after its pair, such as Pairs/FmuAgainstCMonitor.SameVerdicts/counter, instead
// of a bare index.
INSTANTIATE_TEST_SUITE_P(Pairs, FmuAgainstCMonitor, ::testing::ValuesIn(PAIRS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

using namespace fmu_test;

class FmuArrays : public MonitorTest {};

// An array of the model is one FMI 3.0 input with its dimension, and one
// FMI 2.0 scalar per element; the units build.
TEST_F(FmuArrays, ArrayInputs) {
  // The lower bound 2 tells model indices from positions. The text uses only a[2] and a[3], yet
  // all four elements must become inputs.
  ASSERT_TRUE(build("MODULE main\nVAR a : array 2..5 of boolean; y : boolean;\n"
                    "ASSIGN init(y) := FALSE; next(y) := a[3];\nLTLSPEC G (a[2] -> X y)\n"));
  RV_monitor_ptr m = monitor({});
  ASSERT_NE(m, nullptr);
  TempDir tmp;
  const fs::path u2 = tmp.path / "a2", u3 = tmp.path / "a3";
  ASSERT_EQ(RV_generate_FMU(m, u2.c_str(), 3, RV_fsm_view(m).cube, false, nullptr), 0);
  ASSERT_EQ(RV_generate_FMU3(m, u3.c_str(), 3, RV_fsm_view(m).cube, false, nullptr), 0);

  xmlDocPtr doc = xmlReadFile((u3 / "modelDescription.xml").c_str(), nullptr, XML_PARSE_NONET);
  EXPECT_EQ(xpath(doc, "count(//ModelVariables/Boolean[@name='a'])"), "1");
  // The dimension is the number of elements: 5 - 2 + 1 = 4.
  EXPECT_EQ(xpath(doc, "string(//Boolean[@name='a']/Dimension/@start)"), "4");
  EXPECT_EQ(xpath(doc, "count(//Boolean[@name='a']/@start)"), "0");
  const std::string a_ref = xpath(doc, "string(//Boolean[@name='a']/@valueReference)");
  const std::string y_ref = xpath(doc, "string(//Boolean[@name='y']/@valueReference)");
  // The absolute difference allows either order of a and y. Together they take references 0 and 1,
  // which is why _output has 2 below.
  EXPECT_EQ(std::abs(std::stoi(a_ref) - std::stoi(y_ref)), 1); // one reference for the array
  EXPECT_EQ(xpath(doc, "string(//Enumeration[@name='_output']/@valueReference)"), "2");
  xmlFreeDoc(doc);
  EXPECT_NE(read_file(u3 / "sources" / "all.c").find("static int dimension_table[] = {"),
            std::string::npos);

  doc = xmlReadFile((u2 / "modelDescription.xml").c_str(), nullptr, XML_PARSE_NONET);
  EXPECT_EQ(xpath(doc, "count(//ScalarVariable)"), "7"); // four elements, y and the two specials
  // Elements keep their index from the model, so the last of the four is a[5] and not a[3].
  EXPECT_EQ(xpath(doc, "count(//ScalarVariable[@name='a[5]'])"), "1");
  xmlFreeDoc(doc);

  // The units are only compiled and linked here; they are not loaded or stepped.
  EXPECT_EQ(run("make -s -C " + u2.string() + " linux64 FMI2_HOME=" FMU_HEADERS_DIR " >/dev/null"),
            0);
  EXPECT_EQ(
      run("make -s -C " + u3.string() + " x86_64-linux FMI3_HOME=" FMU_HEADERS_DIR " >/dev/null"),
      0);
}

} // namespace
