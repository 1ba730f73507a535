// The FMI 3.0 unit's writers: the model description read back with libxml2,
// and all.c with its typed value functions built over the stub monitor with
// the test headers of tests/fmi and driven through dlopen.
#include "fmu_fixture.h"

#include "wardex/core/codegen/codegen_fmu3.h"

#include "fmi3Functions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace fmu_test;

// The stub monitor's inputs as the FMI 3.0 unit offers them: x, s, w, the
// array arr (three elements), e and sw; `_output` is 6, `_soft_reset` 7 and
// `time` 8.
FmuUnit stub_unit3(const std::string& identifier) {
  // The position of an entry in `inputs` is its value reference, so the order of the pushes
  // matters: the tests below address e as 4 and sw as 5. An array takes one reference whatever its
  // dimension, which is why e follows arr's 3 at 4 and not at 6.
  FmuUnit u = stub_unit(identifier);
  // Keeps just x, s and w, so that the entries pushed next start at reference 3.
  u.inputs.resize(3);
  u.inputs.push_back(
      {.name = "arr", .kind = FmuInputKind::BOOLEAN, .array = true, .dimension = 3, .lower = 0});
  u.inputs.push_back({.name = "e", .kind = FmuInputKind::INTEGER_ENUM});
  u.inputs.push_back({.name = "sw", .kind = FmuInputKind::SIGNED_WORD, .width = 16});
  return u;
}

// Checks the written file twice: as raw text where attribute order counts, which XPath cannot see,
// and as a parsed tree for everything else.
TEST(Fmu3ModelDescription, DeclaresTypedInputsArraysAndTime) {
  TempDir tmp;
  const FmuUnit unit = stub_unit3("fm3");
  const fs::path xml = tmp.path / "modelDescription.xml";
  ASSERT_EQ(fmu3_write_model_description(xml.c_str(), unit, stderr), 0);
  EXPECT_EQ(run("xmllint --noout " + xml.string()), 0);
  // Attribute order is part of the format: an enumeration names its type first.
  EXPECT_NE(read_file(xml).find("<Enumeration declaredType=\"" +
                                std::string(FMU_ENUMERATION_TYPE_NAME) +
                                "\" start=\"0\" name=\"s\""),
            std::string::npos);

  // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while it parses.
  xmlDocPtr doc = xmlReadFile(xml.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  const std::string mv = "/fmiModelDescription/ModelVariables/";
  // Each pair is an XPath expression and its result as text, numbers included. The 9 variables are
  // the six inputs, with arr counted once, plus `_output`, `_soft_reset` and `time`. A count of 0
  // asserts that an attribute is absent: arr carries a Dimension but no start value.
  const std::pair<std::string, std::string> cases[] = {
      {"string(/fmiModelDescription/@fmiVersion)", "3.0"},
      {"string(/fmiModelDescription/@instantiationToken)", "{" + unit.uuid + "}"},
      {"string(/fmiModelDescription/CoSimulation/@modelIdentifier)", "fm3"},
      {"string(/fmiModelDescription/CoSimulation/@canGetAndSetFMUState)", "true"},
      {"count(/fmiModelDescription/CoSimulation/@canInterpolateInputs)", "0"},
      {"count(//EnumerationType)", "2"},
      {"string(//EnumerationType[2]/Item[3]/@name)", "2"},
      {"count(" + mv + "*)", "9"},
      {"string(" + mv + "Boolean[@name='x']/@start)", "false"},
      {"string(" + mv + "UInt64[@name='w']/@valueReference)", "2"},
      {"string(" + mv + "Boolean[@name='arr']/@valueReference)", "3"},
      {"string(" + mv + "Boolean[@name='arr']/Dimension/@start)", "3"},
      {"count(" + mv + "Boolean[@name='arr']/@start)", "0"},
      {"string(" + mv + "UInt32[@name='e']/@valueReference)", "4"},
      {"string(" + mv + "Int64[@name='sw']/@valueReference)", "5"},
      {"string(" + mv + "Enumeration[@name='_output']/@valueReference)", "6"},
      {"string(" + mv + "Boolean[@name='_soft_reset']/@valueReference)", "7"},
      {"string(" + mv + "Float64[@name='time']/@valueReference)", "8"},
      {"string(" + mv + "Float64[@name='time']/@causality)", "independent"},
      {"string(//ModelStructure/Output/@valueReference)", "6"},
      {"string(//ModelStructure/InitialUnknown/@valueReference)", "6"},
  };
  for (const auto& [expr, value] : cases)
    EXPECT_EQ(xpath(doc, expr), value) << expr;
  // Reached even after a mismatch, since the loop uses EXPECT and not ASSERT.
  xmlFreeDoc(doc);
}

// Builds the unit anew for each test in a directory of its own, loads the shared library and holds
// one live instance. The helpers look the FMI functions up by name in that library and work on
// `inst`, so a test can swap `inst` to aim them at another instance.
class Fmi3Unit : public ::testing::Test {
protected:
  // The order is fixed: the stub's files come first because fopen does not create the `sources`
  // directory, both generated files are closed before make reads them, and the library must be
  // loaded before instantiate() can look anything up in it. A failed ASSERT leaves here early,
  // with `inst` still null.
  void SetUp() override {
    unit = stub_unit3("fm3");
    const fs::path dir = tmp.path / "fm3";
    copy_stub_monitor(dir);
    FILE* all = std::fopen((dir / "sources" / "all.c").c_str(), "w");
    fmu3_write_all_c(all, unit);
    std::fclose(all);
    FILE* mk = std::fopen((dir / "Makefile").c_str(), "w");
    fmu3_write_makefile(mk, unit.identifier);
    std::fclose(mk);
    // FMU_HEADERS_DIR has to expand to a string literal, as it is joined to its neighbours at
    // compile time.
    ASSERT_EQ(run("make -s -C " + dir.string() +
                  " x86_64-linux FMI3_HOME=" FMU_HEADERS_DIR " >/dev/null"),
              0);
    EXPECT_TRUE(fs::exists(tmp.path / "fm3.fmu"));
    lib = std::make_unique<Library>(dir / "binaries" / "x86_64-linux" / "fm3.so");
    token = "{" + unit.uuid + "}";
    inst = instantiate(token.c_str());
    ASSERT_NE(inst, nullptr);
  }
  // GoogleTest calls this even when SetUp failed. `lib` may then be null as well, and the check of
  // `inst` keeps it from being used.
  void TearDown() override {
    if (inst != nullptr) lib->get<fmi3FreeInstanceTYPE>("fmi3FreeInstance")(inst);
  }
  // Passes no callbacks and switches event mode and early return off, so the tests judge a call by
  // its status and outputs alone. The caller owns the instance returned; one that is not stored in
  // `inst` is not freed by TearDown.
  fmi3Instance instantiate(const char* tok) {
    return lib->get<fmi3InstantiateCoSimulationTYPE>("fmi3InstantiateCoSimulation")(
        "m", tok, "", false, false, false, false, nullptr, 0, nullptr, nullptr, nullptr);
  }
  // Does one step of 0.5 from time 2.0, the same point on every call. The three flags start as
  // true, so finding them false proves that the unit wrote them. With a null instance they are not
  // looked at, because the refused call need not set them.
  fmi3Status step(fmi3Float64* last = nullptr) {
    fmi3Boolean event = true, terminate = true, early = true;
    fmi3Float64 t = 0;
    const fmi3Status s = lib->get<fmi3DoStepTYPE>("fmi3DoStep")(inst, 2.0, 0.5, true, &event,
                                                                &terminate, &early, &t);
    if (inst != nullptr) {
      EXPECT_FALSE(event || terminate || early);
    }
    if (last != nullptr) *last = t;
    return s;
  }
  // One typed call on one reference, through the function of the type named;
  // the value goes through a 64-bit slot.
  fmi3Status get(const char* type, fmi3ValueReference r, uint64_t* slot) {
    // A narrow type fills only the low bytes of the slot on the little-endian x86_64 target and
    // the rest keeps its old content, so callers cast the slot back to the type they asked for
    // before comparing.
    return call(true, type, &r, 1, slot, 1);
  }
  fmi3Status set(const char* type, fmi3ValueReference r, uint64_t value) {
    // The setter reads as many low bytes of `value` as its type has. This does not suit String,
    // whose slot would have to hold a pointer to text; such calls go through call() directly.
    return call(false, type, &r, 1, &value, 1);
  }
  // `nvr` counts references and `n` counts values; they differ as soon as an array is among the
  // references. `values` must point to elements of exactly the type named, since the casts below
  // cannot check it.
  fmi3Status call(bool getter, const std::string& type, const fmi3ValueReference* vr, size_t nvr,
                  void* values, size_t n) {
// Turns the run-time name into the typed function: for "UInt16" it casts the values to fmi3UInt16
// and calls fmi3GetUInt16 or fmi3SetUInt16. A type without a line below ends in the failure after
// the list.
#define FMU3_CALL(T)                                                                               \
  if (type == #T)                                                                                  \
    return getter ? lib->get<fmi3Get##T##TYPE>("fmi3Get" #T)(inst, vr, nvr,                        \
                                                             static_cast<fmi3##T*>(values), n)     \
                  : lib->get<fmi3Set##T##TYPE>("fmi3Set" #T)(                                      \
                        inst, vr, nvr, static_cast<const fmi3##T*>(values), n);
    FMU3_CALL(Boolean)
    FMU3_CALL(Int8)
    FMU3_CALL(UInt8)
    FMU3_CALL(Int16)
    FMU3_CALL(UInt16)
    FMU3_CALL(Int32)
    FMU3_CALL(UInt32)
    FMU3_CALL(Int64)
    FMU3_CALL(UInt64)
    FMU3_CALL(String)
#undef FMU3_CALL
    ADD_FAILURE() << type;
    // No test expects fmi3Fatal, so a mistyped name cannot pass for a refusal by the unit.
    return fmi3Fatal;
  }

  // Declared before `lib` and so destroyed after it: the directory outlives the object for the
  // library loaded from it.
  TempDir tmp;
  FmuUnit unit;
  std::unique_ptr<Library> lib;
  std::string token;
  fmi3Instance inst = nullptr;
};

TEST_F(Fmi3Unit, InstantiationChecksTheToken) {
  EXPECT_EQ(instantiate("{00000000-0000-1000-8000-000000000000}"), nullptr);
  EXPECT_EQ(instantiate(nullptr), nullptr);
  // The token is the right one here and in the next call, so the refusal can only come from the
  // missing name, and there from the model exchange interface.
  EXPECT_EQ(lib->get<fmi3InstantiateCoSimulationTYPE>("fmi3InstantiateCoSimulation")(
                nullptr, token.c_str(), "", false, false, false, false, nullptr, 0, nullptr,
                nullptr, nullptr),
            nullptr);
  EXPECT_EQ(lib->get<fmi3InstantiateModelExchangeTYPE>("fmi3InstantiateModelExchange")(
                "m", token.c_str(), "", false, false, nullptr, nullptr),
            nullptr);
  // A null instance is refused, never dereferenced.
  fmi3Instance none = nullptr;
  // Puts null into `inst` so that get() and step() run on it. The swap at the end must be reached,
  // or TearDown would not free the real instance; the checks between are therefore EXPECTs.
  std::swap(inst, none);
  uint64_t slot;
  EXPECT_EQ(get("Int32", 6, &slot), fmi3Error);
  EXPECT_EQ(step(), fmi3Error);
  EXPECT_EQ(lib->get<fmi3ResetTYPE>("fmi3Reset")(nullptr), fmi3Error);
  std::swap(inst, none);
}

// Follows the verdict through the codes of `_output`: 0 while x holds, and 2, read as the string
// "false", after a step with x false.
TEST_F(Fmi3Unit, StepsTheMonitorAndAdvancesTheClock) {
  uint64_t v = 0;
  EXPECT_EQ(set("Boolean", 0, true), fmi3OK);
  fmi3Float64 last = 0;
  EXPECT_EQ(step(&last), fmi3OK);
  EXPECT_EQ(last, 2.5);
  EXPECT_EQ(get("Int32", 6, &v), fmi3OK);
  EXPECT_EQ(static_cast<fmi3Int32>(v), 0);

  // Saved while the verdict is 0, to be set back further down after a step with x false.
  fmi3FMUState state = nullptr;
  EXPECT_EQ(lib->get<fmi3GetFMUStateTYPE>("fmi3GetFMUState")(inst, &state), fmi3OK);
  EXPECT_EQ(set("Boolean", 0, false), fmi3OK);
  EXPECT_EQ(step(), fmi3OK);
  fmi3String text = nullptr;
  // The temporary array lives until the end of the full expression, which covers the call that
  // reads it.
  EXPECT_EQ(call(true, "String", std::array<fmi3ValueReference, 1>{6}.data(), 1, &text, 1), fmi3OK);
  EXPECT_STREQ(text, "false");
  EXPECT_EQ(get("UInt8", 6, &v), fmi3OK);
  EXPECT_EQ(static_cast<fmi3UInt8>(v), 2);

  // Soft reset through `_soft_reset`, for one step.
  EXPECT_EQ(set("Boolean", 7, true), fmi3OK);
  EXPECT_EQ(set("Boolean", 0, true), fmi3OK);
  EXPECT_EQ(step(), fmi3OK);
  EXPECT_EQ(get("Int64", 6, &v), fmi3OK);
  EXPECT_EQ(static_cast<fmi3Int64>(v), 0);

  // Back to a saved state and to the start.
  EXPECT_EQ(set("Boolean", 0, false), fmi3OK);
  EXPECT_EQ(step(), fmi3OK);
  EXPECT_EQ(lib->get<fmi3SetFMUStateTYPE>("fmi3SetFMUState")(inst, state), fmi3OK);
  EXPECT_EQ(set("Boolean", 0, true), fmi3OK);
  EXPECT_EQ(step(), fmi3OK);
  EXPECT_EQ(get("Int32", 6, &v), fmi3OK);
  EXPECT_EQ(static_cast<fmi3Int32>(v), 0);
  // Takes the address of the state so that it can null the caller's pointer too.
  EXPECT_EQ(lib->get<fmi3FreeFMUStateTYPE>("fmi3FreeFMUState")(inst, &state), fmi3OK);
  EXPECT_EQ(state, nullptr);

  // A value the monitor refuses fails the step; the verdict stays.
  EXPECT_EQ(set("UInt32", 1, 7), fmi3OK);
  EXPECT_EQ(step(), fmi3Error);
  EXPECT_EQ(lib->get<fmi3ResetTYPE>("fmi3Reset")(inst), fmi3OK);
  EXPECT_EQ(step(), fmi3OK); // every input cleared: x false
  EXPECT_EQ(get("Int32", 6, &v), fmi3OK);
  EXPECT_EQ(static_cast<fmi3Int32>(v), 2);
}

TEST_F(Fmi3Unit, EachTypedFunctionServesTheInputsItsTypeFits) {
  // For each input (by reference) the types whose getter reads it and whose
  // setter writes it; every other typed function refuses it with a warning
  // (get) or discard (set).
  const char* const types[] = {"Boolean", "Int8",   "UInt8", "Int16",  "UInt16",
                               "Int32",   "UInt32", "Int64", "UInt64", "String"};
  struct Case {
    fmi3ValueReference ref;
    std::vector<std::string> readers;
    std::vector<std::string> writers;
  };
  // A type reads an input when it can hold the input's values and writes it when its own values
  // fit: the 8-bit word is read by UInt8 and wider unsigned types but written by UInt8 and Boolean
  // alone. `_output` has no writers and `_soft_reset` no readers. Reference 3 is left out because
  // the array needs three values, while this test passes one.
  const Case cases[] = {
      {0, // Boolean x
       {"Boolean", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64"},
       {"Boolean"}},
      {1, // symbolic s
       {"Int32", "UInt32", "Int64", "UInt64", "String"},
       {"Boolean", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "String"}},
      {2, {"UInt8", "UInt16", "UInt32", "UInt64"}, {"Boolean", "UInt8"}}, // unsigned word of 8
      {4,                                                                 // integer enumeration e
       {"Int32", "UInt32", "Int64", "UInt64", "String"},
       {"Boolean", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "String"}},
      {5, {"Int16", "Int32", "Int64"}, {"Int8", "Int16"}}, // signed word of 16
      {6,
       {"Boolean", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64",
        "String"},
       {}},
      {7, {}, {"Boolean"}},
      {8, {}, {}}, // time
      {42, {}, {}},
  };
  for (const Case& c : cases)
    for (const char* type : types) {
      const bool string = std::strcmp(type, "String") == 0;
      uint64_t slot = 0;
      const bool reads = std::count(c.readers.begin(), c.readers.end(), type) > 0;
      EXPECT_EQ(get(type, c.ref, &slot), reads ? fmi3OK : fmi3Warning)
          << "get " << type << " " << c.ref;
      const bool writes = std::count(c.writers.begin(), c.writers.end(), type) > 0;
      const char* zero = "0";
      // The String setter needs a pointer to text; a zero slot would be a null string, which is an
      // error and not the discard looked for here.
      const fmi3Status s = string ? call(false, type, &c.ref, 1, &zero, 1) : set(type, c.ref, 0);
      EXPECT_EQ(s, writes ? fmi3OK : fmi3Discard) << "set " << type << " " << c.ref;
    }
}

TEST_F(Fmi3Unit, ValuesArePlacedByDimension) {
  // The array takes three slots; the verdict after it lands at offset 3.
  const fmi3ValueReference refs[] = {3, 6};
  const fmi3Boolean written[] = {true, false, true};
  EXPECT_EQ(call(false, "Boolean", refs, 1, const_cast<fmi3Boolean*>(written), 3), fmi3OK);
  // Starts as the opposite of what is expected in every slot, so a slot left unwritten shows.
  fmi3Boolean read[4] = {false, true, false, true};
  EXPECT_EQ(call(true, "Boolean", refs, 2, read, 4), fmi3OK);
  EXPECT_TRUE(read[0] && !read[1] && read[2]);
  EXPECT_FALSE(read[3]); // unknown
  // Too few slots for the references, or offsets past the end.
  EXPECT_EQ(call(true, "Boolean", refs, 2, read, 1), fmi3Error);
  // Three slots are enough for two references but not for their values: the array uses offsets 0
  // to 2 and the verdict would land at 3.
  EXPECT_EQ(call(true, "Boolean", refs, 2, read, 3), fmi3Error);
  // An unknown reference is skipped while the others are served.
  const fmi3ValueReference mixed[] = {42, 6};
  // The unknown reference still takes up one slot, which puts the verdict in out[1].
  fmi3Int32 out[2] = {-1, -1};
  EXPECT_EQ(call(true, "Int32", mixed, 2, out, 2), fmi3Warning);
  EXPECT_EQ(out[1], 0);
  // Null arrays with references to serve.
  EXPECT_EQ(call(true, "Int32", nullptr, 1, out, 1), fmi3Error);
  EXPECT_EQ(call(true, "Int32", mixed, 1, nullptr, 1), fmi3Error);
}

TEST_F(Fmi3Unit, StringsOfConstantsAndNumbers) {
  struct Case {
    fmi3ValueReference ref;
    const char* written;
    int64_t stored;
    const char* read;
  };
  // Each case is reference, text written, integer stored and text read back. Constant names and
  // numbers are both accepted, so "1" and "b" store the same 1; s reads it back by name as "b",
  // while the integer enumeration e reads it as the number "1".
  const Case cases[] = {
      {1, "c", 3, "c"}, {1, "1", 1, "b"},    {1, "2", 2, "2"},
      {1, "9", 9, ""},  {4, "17", 17, "17"}, {4, "b", 1, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(false, "String", &c.ref, 1, const_cast<char**>(&c.written), 1), fmi3OK);
    uint64_t v = 0;
    EXPECT_EQ(get("Int64", c.ref, &v), fmi3OK);
    EXPECT_EQ(static_cast<int64_t>(v), c.stored) << c.written;
    fmi3String text = nullptr;
    EXPECT_EQ(call(true, "String", &c.ref, 1, &text, 1), fmi3OK);
    EXPECT_STREQ(text, c.read) << c.written;
  }
  const fmi3ValueReference s_ref = 1;
  const char* null_text = nullptr;
  EXPECT_EQ(call(false, "String", &s_ref, 1, &null_text, 1), fmi3Error);
  // Many string reads at once grow the instance's buffers.
  std::vector<fmi3ValueReference> refs(40, 4);
  std::vector<fmi3String> texts(40, nullptr);
  EXPECT_EQ(call(true, "String", refs.data(), refs.size(), texts.data(), texts.size()), fmi3OK);
  // The last case left 1 in e, so the fortieth text must be "1" as well.
  EXPECT_STREQ(texts[39], "1");
}

} // namespace
