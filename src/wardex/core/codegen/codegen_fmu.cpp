// The FMI 2.0 unit's files: the identifier, UUID and directory helpers that
// both units share, modelDescription.xml (libxml2's text writer), all.c (its
// parts that both versions have are written by codegen_fmu_all_c.cpp) and the
// Makefile. The generator that fills a unit description from a monitor is in
// codegen_fmu_generate.cpp.
#include "wardex/core/codegen/codegen_fmu.h"
#include "wardex/core/codegen/codegen_fmu_private.h"

#include <uuid/uuid.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// A variable's declaredType must name a type listed under TypeDefinitions, so these strings have
// to be the same in both places of the XML.
const char* const FMU_VERDICT_TYPE_NAME = "org.wardex.wardex.RV_value";
const char* const FMU_ENUMERATION_TYPE_NAME = "org.wardex.tessel.enumeration";

// Turns the last component of a path into a C identifier: "out/3-way/" loses its trailing slash,
// leaves "3-way" and becomes "_3_way". Returns null for a null path and when the component is
// empty (as for "/"), "." or "..". The result comes from strdup, so the caller frees it.
char* fmu_model_identifier(const char* path) {
  if (path == nullptr) return nullptr;
  size_t end = std::strlen(path);
  while (end > 0 && path[end - 1] == '/')
    --end;
  size_t start = end;
  while (start > 0 && path[start - 1] != '/')
    --start;
  const std::string component(path + start, end - start);
  if (component.empty() || component == "." || component == "..") return nullptr;

  std::string id;
  // An identifier cannot start with a digit, hence the extra underscore. component[0] exists
  // because the empty case has returned above. The casts matter: the ctype functions are undefined
  // for negative char values, which bytes above 127 can be.
  if (std::isdigit(static_cast<unsigned char>(component[0]))) id += '_';
  for (char c : component)
    id += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
  return strdup(id.c_str());
}

// Writes a time-based UUID in lower case. The buffer must hold 37 bytes: 36 characters and the
// terminating zero.
int fmu_generate_uuid(char* buffer) {
  uuid_t uuid;
  uuid_generate_time(uuid);
  uuid_unparse_lower(uuid, buffer);
  return 0;
}

// A path that already exists counts as success, so generating into the same directory again works.
// Parents are not created: a missing one gives -1. The process's umask further limits the mode.
int fmu_mkdir(const char* path) {
  if (mkdir(path, 0775) == 0) return 0;
  return errno == EEXIST ? 0 : -1;
}

std::string fmu_model_name(const std::string& identifier) {
  return "org.wardex.wardex." + identifier;
}

// ---- modelDescription.xml --------------------------------------------------------

namespace {

// Maps an input kind to the FMI 2.0 element that gives its type. Kinds without a case of their own
// are described as Integer.
const char* fmi2_type_element(FmuInputKind kind) {
  switch (kind) {
  case FmuInputKind::BOOLEAN:
    return "Boolean";
  case FmuInputKind::SYMBOLIC_ENUM:
    return "Enumeration";
  case FmuInputKind::REAL:
    return "Real";
  default:
    return "Integer";
  }
}

// Opens the ScalarVariable element of a discrete variable.
void start_scalar_variable(FmuXmlOut& xml, const std::string& name, long reference,
                           const char* causality) {
  // The element is left open on return: the caller adds the type element inside it and then ends
  // it.
  xml.start("ScalarVariable");
  xml.attr("name", name);
  xml.attr("valueReference", reference);
  xml.attr("causality", causality);
  xml.attr("variability", "discrete");
}

} // namespace

// Writes modelDescription.xml and fixes the value references that all.c tests for: inputs take 0
// to n - 1 in list order, _output takes n and _soft_reset n + 1. With three inputs, _output is 3
// and _soft_reset is 4. A change of this numbering has to be made in fmu_write_all_c as well.
// Every start needs its end in the right order, since the ends name no element.
int fmu_write_model_description(const char* path, const FmuUnit& unit, FILE* err) {
  FmuXmlOut xml(path, err);
  xml.indent();
  xml.start_document();

  xml.start("fmiModelDescription");
  xml.attr("fmiVersion", "2.0");
  xml.attr("modelName", fmu_model_name(unit.identifier));
  xml.attr("version", "1.0");
  xml.attr("description", "A runtime monitor for co-simulation");
  xml.attr("generationTool", "Wardex 2.0");
  // The host hands this value to fmi2Instantiate, which compares it by strcmp with monitor_uuid in
  // all.c and returns NULL on a difference. The XML and all.c must therefore be written from the
  // same unit.
  xml.attr("guid", "{" + unit.uuid + "}");
  xml.attr("numberOfEventIndicators", 0);

  xml.start("CoSimulation");
  // FMI finds the library under this name in the platform's directory, so it must equal the file
  // name that the Makefile gives to its -o option.
  xml.attr("modelIdentifier", unit.identifier);
  xml.attr("canNotUseMemoryManagementFunctions", "false");
  // These flags have to agree with the functions in all.c: the serialization functions there
  // return fmi2Warning, and fmi2SetRealInputDerivatives returns fmi2Discard, hence the two "false"
  // entries for them.
  xml.attr("canGetAndSetFMUstate", "true");
  xml.attr("canSerializeFMUstate", "false");
  xml.attr("canInterpolateInputs", "false");
  xml.attr("canHandleVariableCommunicationStepSize", "true");
  xml.start("SourceFiles");
  xml.element("File", {{"name", "all.c"}});
  xml.end();
  xml.end(); // CoSimulation

  xml.start("TypeDefinitions");
  // The callback opens two elements for a type, SimpleType and Enumeration, and returns that
  // count. The end after this call is the one for TypeDefinitions.
  fmu_write_enumeration_items(xml, unit.constants, [&xml](const char* name) {
    xml.start("SimpleType");
    xml.attr("name", name);
    xml.start("Enumeration");
    return 2;
  });
  xml.end();

  const long n = static_cast<long>(unit.inputs.size());
  xml.start("ModelVariables");
  // The position k doubles as the value reference, so the order of unit.inputs is part of the
  // unit's interface.
  for (long k = 0; k < n; ++k) {
    const FmuInput& in = unit.inputs[k];
    start_scalar_variable(xml, in.name, k, "input");
    xml.start(fmi2_type_element(in.kind));
    // FMI 2.0 requires a start value for every input. Booleans spell it "false", the other kinds
    // 0, and an Enumeration element must also name its declared type.
    if (in.kind == FmuInputKind::BOOLEAN) {
      xml.attr("start", "false");
    } else {
      if (in.kind == FmuInputKind::SYMBOLIC_ENUM)
        xml.attr("declaredType", FMU_ENUMERATION_TYPE_NAME);
      xml.attr("start", 0);
    }
    // The first end closes the type element, the second the ScalarVariable.
    xml.end();
    xml.end();
  }
  // The output has no start attribute: its value is calculated, and FMI 2.0 does not allow a start
  // value there.
  start_scalar_variable(xml, "_output", n, "output");
  xml.element("Enumeration", {{"declaredType", FMU_VERDICT_TYPE_NAME}});
  xml.end();
  start_scalar_variable(xml, "_soft_reset", n + 1, "input");
  xml.element("Boolean", {{"start", "false"}});
  xml.end();
  xml.end(); // ModelVariables

  xml.start("ModelStructure");
  // The index counts the entries of ModelVariables from 1, unlike the value reference, which
  // counts from 0. With three inputs _output has reference 3 and index 4, hence n + 1 here.
  for (const char* list : {"Outputs", "InitialUnknowns"}) {
    xml.start(list);
    xml.element("Unknown",
                {{"index", std::to_string(n + 1)}, {"dependencies", ""}, {"dependenciesKind", ""}});
    xml.end();
  }
  xml.end(); // ModelStructure
  xml.end(); // fmiModelDescription
  xml.end_document();
  return xml.result();
}

// ---- all.c -----------------------------------------------------------------------

void fmu_write_constant_array(FILE* out, const FmuConstants& constants, const char* string_type) {
  // Writes the table that fmi2GetString indexes by value, so each value needs a slot. A value
  // without a name gets its own number as text: if 3 has none, its entry is "3". The closing NULL
  // is not counted in by_value.size().
  std::fprintf(out, "static %s constants[] = {\n", string_type);
  for (size_t v = 0; v < constants.by_value.size(); ++v) {
    const auto& name = constants.by_value[v];
    if (name)
      std::fprintf(out, "  \"%s\", /* %zu */\n", name->c_str(), v);
    else
      std::fprintf(out, "  \"%zu\",\n", v);
  }
  std::fputs("  NULL\n};\n\n", out);
}

// Writes one if / else-if chain that turns v_str into v_int. The surrounding C code must declare
// both and set v_int beforehand, because it stays unchanged when no name matches, and nothing is
// written at all when there are no constants.
void fmu_write_constant_tests(FILE* out, const FmuConstants& constants, const char* indent) {
  bool first = true;
  for (const auto& [name, value] : constants.in_order) {
    std::fprintf(out, "%s%sif (strcmp(v_str, \"%s\") == 0) { v_int = %d; }\n", indent,
                 first ? "" : "else ", name.c_str(), value);
    first = false;
  }
}

namespace {

// The fixed text from the type-platform query to fmi2Terminate. fmi2Instantiate zeroes the
// instance before it copies the name, so that fmi2FreeInstance can clean up a half-built instance
// whose name is still NULL. It keeps the host's callback pointer without copying the structure,
// which therefore has to outlive the instance. A new instance starts at location 1.
const char* const ALL_C_LIFECYCLE = R"(/* FMI functions */
const char* fmi2GetTypesPlatform () { return fmi2TypesPlatform; }

const char* fmi2GetVersion () { return fmi2Version; }

fmi2Status fmi2SetDebugLogging (fmi2Component _instance, fmi2Boolean loggingOn,
                                size_t nCategories, const fmi2String categories[])
  { return fmi2OK; }

fmi2Component fmi2Instantiate (fmi2String instanceName,
                               fmi2Type fmuType,
                               fmi2String fmuGUID,
                               fmi2String fmuResourceLocation,
                               const fmi2CallbackFunctions *functions,
                               fmi2Boolean visible,
                               fmi2Boolean loggingOn)
{
  struct monitor_fmu *_mon;

  if (fmuGUID == NULL || instanceName == NULL) { return NULL; }
  /* 1. check GUID */
  if (strcmp(fmuGUID, monitor_uuid) != 0) { return NULL; }
  /* 2. check FMU type (only CoSimulation is supported) */
  if (fmuType != fmi2CoSimulation) { return NULL; }
  if (functions && functions->allocateMemory) {
    _mon = (struct monitor_fmu *)
             functions->allocateMemory(1, sizeof(struct monitor_fmu));
    if (_mon == NULL) return NULL;
    memset((void *)_mon, 0, sizeof(struct monitor_fmu));
    _mon->functions = (fmi2CallbackFunctions *)functions;
  } else {
    _mon = (struct monitor_fmu *)calloc(1, sizeof(struct monitor_fmu));
    if (_mon == NULL) return NULL;
  }

  if (functions && functions->allocateMemory) {
    _mon->instanceName = (char *)
      functions->allocateMemory(strlen(instanceName) + 1, sizeof(char));
    if (_mon->instanceName == NULL) { fmi2FreeInstance((fmi2Component)_mon); return NULL; }
    strcpy(_mon->instanceName, instanceName);
  } else {
    _mon->instanceName = strdup(instanceName);
    if (_mon->instanceName == NULL) { fmi2FreeInstance((fmi2Component)_mon); return NULL; }
  }
  _mon->current_loc = 1; /* initial location */
  return (fmi2Component)_mon;
}

fmi2Status fmi2SetupExperiment (fmi2Component _instance, fmi2Boolean toleranceDefined,
                                fmi2Real tolerance, fmi2Real startTime,
                                fmi2Boolean stopTimeDefined, fmi2Real stopTime)
  { return fmi2OK; }

fmi2Status fmi2EnterInitializationMode (fmi2Component _instance)
  { return fmi2OK; }

fmi2Status fmi2ExitInitializationMode (fmi2Component _instance)
  { return fmi2OK; }

fmi2Status fmi2Terminate (fmi2Component _instance) { return fmi2OK; }

)";

// The callback pointer is read into a local first, because the instance that holds it is freed
// here; the name goes before the instance for the same reason. Memory obtained from the host's
// allocateMemory must go back through its freeMemory, so a host has to supply the two as a pair. A
// NULL instance is ignored.
const char* const ALL_C_FREE_INSTANCE = R"(void fmi2FreeInstance (fmi2Component _instance)
{
  struct monitor_fmu *_mon = (struct monitor_fmu *)_instance;
  const fmi2CallbackFunctions *functions;
  if (_mon == NULL) { return; }
  functions = _mon->functions;
  if (functions && functions->freeMemory) {
    functions->freeMemory(_mon->instanceName);
    functions->freeMemory(_mon);
  } else {
    free(_mon->instanceName);
    free(_mon);
  }
}

)";

// Fixed answers for optional features the unit does not offer. They leave their output arguments
// untouched and report this through the status alone, in line with the capability flags in
// modelDescription.xml.
const char* const ALL_C_SERIALIZE =
    R"(fmi2Status fmi2SerializedFMUstateSize (fmi2Component _instance, fmi2FMUstate FMUstate,
                                       size_t *size)
  { return fmi2Warning; }

fmi2Status fmi2SerializeFMUstate (fmi2Component _instance, fmi2FMUstate FMUstate,
                                  fmi2Byte serializedState[], size_t size)
  { return fmi2Warning; }

fmi2Status fmi2DeSerializeFMUstate (fmi2Component _instance,
                                    const fmi2Byte serializedState[], size_t size,
                                    fmi2FMUstate *FMUstate)
  { return fmi2Warning; }

fmi2Status fmi2GetDirectionalDerivative (fmi2Component _instance,
                                         const fmi2ValueReference vUnknown_ref[],
                                         size_t nUnknown,
                                         const fmi2ValueReference vKnown_ref[],
                                         size_t nKnown,
                                         const fmi2Real dvKnown[],
                                         fmi2Real dvUnknown[])
  { return fmi2Warning; }

/* Functions for FMI for Co-Simulation */
fmi2Status fmi2SetRealInputDerivatives (fmi2Component _instance,
                                        const fmi2ValueReference vr[], size_t nvr,
                                        const fmi2Integer order[],
                                        const fmi2Real value[])
  { return fmi2Discard; }

fmi2Status fmi2GetRealOutputDerivatives (fmi2Component _instance,
                                         const fmi2ValueReference vr[], size_t nvr,
                                         const fmi2Integer order[],
                                         fmi2Real value[])
  { return fmi2Warning; }

fmi2Status fmi2CancelStep (fmi2Component _instance) { return fmi2Warning; }

)";

// The status queries answer fmi2Warning for every kind and do not write to value, so a host must
// not read it afterwards.
const char* const ALL_C_STATUS =
    R"(fmi2Status fmi2GetStatus (fmi2Component _instance, const fmi2StatusKind s,
                          fmi2Status *value)
{
  return fmi2Warning;
}

fmi2Status fmi2GetRealStatus (fmi2Component _instance, const fmi2StatusKind s,
                              fmi2Real *value)
{
  return fmi2Warning;
}

fmi2Status fmi2GetIntegerStatus (fmi2Component _instance, const fmi2StatusKind s,
                                 fmi2Integer *value)
{
  return fmi2Warning;
}

fmi2Status fmi2GetBooleanStatus (fmi2Component _instance, const fmi2StatusKind s,
                                 fmi2Boolean *value)
{
  return fmi2Warning;
}

fmi2Status fmi2GetStringStatus (fmi2Component _instance, const fmi2StatusKind s,
                                fmi2String *value)
{
  return fmi2Warning;
}
)";

// The head of a value function up to its loop over the references; the
// instance pointer is named inst.
void write_value_head(FILE* out, const char* signature, const char* inst) {
  // Opens the function and its loop; write_value_tail closes both. The names i, r, status and inst
  // are what the case lines written in between refer to, so the caller must use the same instance
  // name in its case text. Null arrays are accepted when nvr is 0, since the loop then does not
  // run.
  std::fprintf(out,
               "%s\n"
               "{\n"
               "  struct monitor_fmu *%s = (struct monitor_fmu *)_instance;\n"
               "  size_t i = 0;\n"
               "  fmi2Status status = fmi2OK;\n"
               "  if (%s == NULL) { return fmi2Error; }\n"
               "  if (nvr > 0 && NULL == vr)    { return fmi2Error; }\n"
               "  if (nvr > 0 && NULL == value) { return fmi2Error; }\n"
               "  for (; i < nvr; i++) {\n"
               "    fmi2ValueReference r = vr[i];\n",
               signature, inst, inst);
}

void write_value_tail(FILE* out, const char* last) {
  // The last argument is the final else of the chain, for a reference that no case matched. It
  // sets the status without leaving the loop, so the remaining references are still served and the
  // function reports the problem at the end.
  std::fprintf(out,
               "    %s\n"
               "  }\n"
               "  return status;\n"
               "}\n\n",
               last);
}

// An "else if" line for each input that keep selects, whose statement is
// the input's name between before and after.
void write_input_cases(FILE* out, const FmuUnit& unit, bool (*keep)(const FmuInput&),
                       const char* before, const char* after) {
  // The number k is the position in the whole input list, not among the selected inputs, which
  // keeps it equal to the value reference in the XML. With a boolean, a real and a boolean, the
  // boolean cases test for 0 and 2. Each line starts with else, so the caller must have written an
  // if just before.
  for (size_t k = 0; k < unit.inputs.size(); ++k)
    if (keep(unit.inputs[k]))
      std::fprintf(out, "    else if (r == %zu) { %s%s%s }\n", k, before,
                   unit.inputs[k].name.c_str(), after);
}

// The inputs that a value function serves: all but the reals
// (fmi2GetInteger), those of them that are not array elements
// (fmi2SetInteger), and of these the booleans and the symbolic enumerations.
bool any_input(const FmuInput& in) {
  return in.kind != FmuInputKind::REAL;
}
bool scalar_input(const FmuInput& in) {
  // Array elements are left out here, while any_input lets them through for reading.
  return !in.array_element && in.kind != FmuInputKind::REAL;
}

// fmi2GetReal (getter) or fmi2SetReal over the real inputs of the
// booleanizer wrapper; without it there are none and the body refuses.
void write_real_function(FILE* out, const FmuUnit& unit, bool getter) {
  const char* signature = getter ? "fmi2Status fmi2GetReal (fmi2Component _instance,\n"
                                   "                        const fmi2ValueReference vr[], "
                                   "size_t nvr,\n"
                                   "                        fmi2Real value[])"
                                 : "fmi2Status fmi2SetReal (fmi2Component _instance,\n"
                                   "                        const fmi2ValueReference vr[], "
                                   "size_t nvr,\n"
                                   "                        const fmi2Real value[])";
  // The short form returns the same statuses that an unknown reference gets in the long form: a
  // warning when reading, a discard when writing.
  if (!unit.wrapper) {
    std::fprintf(out, "%s\n  { return %s; }\n\n", signature,
                 getter ? "fmi2Warning" : "fmi2Discard");
    return;
  }
  write_value_head(out, signature, getter ? "_mon" : "m");
  if (!getter) std::fputs("    if (r < 0) { return fmi2Error; }\n", out);
  // Tells whether a case has opened the chain yet, since the first real input need not be at
  // position 0. Reals at 1 and 4 give "if (r == 1)", "else if (r == 4)" and the closing else.
  bool written = false;
  for (size_t k = 0; k < unit.inputs.size(); ++k) {
    if (unit.inputs[k].kind != FmuInputKind::REAL) continue;
    const char* name = unit.inputs[k].name.c_str();
    if (getter)
      std::fprintf(out, "    %sif (r == %zu) { value[i] = _mon->input.%s; }\n",
                   written ? "else " : "", k, name);
    else
      std::fprintf(out, "    %sif (r == %zu) { m->input.%s = value[i]; }\n", written ? "else " : "",
                   k, name);
    written = true;
  }
  // When the unit has no real input, "if (1)" stands in for the missing chain, so every reference
  // gets the refusing status and the C code stays valid.
  std::fprintf(out, "    %s{ status = %s; }\n", written ? "else " : "if (1) ",
               getter ? "fmi2Warning" : "fmi2Discard");
  // The loop and function are closed here and not by write_value_tail, which would add another
  // final branch after the one just written.
  std::fputs("  }\n"
             "  return status;\n"
             "}\n\n",
             out);
}
// Serves both fmi2GetBoolean and fmi2SetBoolean, so a boolean that can be written through this
// pair can also be read through it. A boolean array element is read with fmi2GetInteger instead.
bool boolean_input(const FmuInput& in) {
  return in.kind == FmuInputKind::BOOLEAN && !in.array_element;
}
bool symbolic_input(const FmuInput& in) {
  return in.kind == FmuInputKind::SYMBOLIC_ENUM && !in.array_element;
}

// Final branches for write_value_tail: getters answer an unknown reference with a warning, setters
// with a discard. Each begins with else and so needs a chain before it.
const char* const GET_WARNING = "else { status = fmi2Warning; }";
const char* const SET_DISCARD = "else { status = fmi2Discard; }";

} // namespace

// Writes the whole of all.c, alternating fixed text with functions generated from the inputs. The
// order matters where C needs a definition before its use: the constants array must precede
// fmi2GetString. The references n (the verdict) and n + 1 (the soft reset) repeat the numbering of
// fmu_write_model_description.
void fmu_write_all_c(FILE* out, const FmuUnit& unit) {
  const int n = static_cast<int>(unit.inputs.size());
  fmu_write_all_c_head(out, FMI2_VERSION, unit.uuid);
  std::fputs(ALL_C_LIFECYCLE, out);
  fmu_write_reset(out, FMI2_VERSION);
  std::fputs(ALL_C_FREE_INSTANCE, out);

  write_real_function(out, unit, true);

  write_value_head(out,
                   "fmi2Status fmi2GetInteger (fmi2Component _instance,\n"
                   "                           const fmi2ValueReference vr[], size_t nvr,\n"
                   "                           fmi2Integer value[])",
                   "_mon");
  // Besides serving the verdict, this if opens the chain that the else-if lines of
  // write_input_cases continue, so it must come first.
  std::fprintf(out, "    if (r == %d) { value[i] = _mon->output; }\n", n);
  // Every kind of input (array elements included) reads as an integer.
  write_input_cases(out, unit, any_input, "value[i] = _mon->input.", ";");
  write_value_tail(out, GET_WARNING);

  write_value_head(out,
                   "fmi2Status fmi2GetBoolean (fmi2Component _instance,\n"
                   "                           const fmi2ValueReference vr[], size_t nvr,\n"
                   "                           fmi2Boolean value[])",
                   "_mon");
  // This line also opens the chain: without an if here, the first generated case would begin with
  // a stray else. The same holds in fmi2SetInteger and fmi2SetString.
  std::fputs("    if (r < 0) { return fmi2Error; }\n", out);
  write_input_cases(out, unit, boolean_input, "value[i] = _mon->input.", ";");
  write_value_tail(out, GET_WARNING);

  fmu_write_constant_array(out, unit.constants, "fmi2String");

  const size_t count = unit.constants.by_value.size();
  write_value_head(out,
                   "fmi2Status fmi2GetString (fmi2Component _instance,\n"
                   "                          const fmi2ValueReference vr[], size_t nvr,\n"
                   "                          fmi2String value[])",
                   "_mon");
  // The verdict is read as text through RV_value_string, while symbolic inputs below go through
  // the constants array.
  std::fprintf(out,
               "    if (r == %d) {\n"
               "      value[i] = RV_value_string(_mon->output);\n"
               "    }\n",
               n);
  for (int k = 0; k < n; ++k) {
    const FmuInput& in = unit.inputs[k];
    if (!symbolic_input(in)) continue;
    // The bound is the number of values without the closing NULL. With three values, 0 to 2 give
    // their text, and 3 or a negative number gives the empty string instead of a null pointer or a
    // read outside the array.
    std::fprintf(out,
                 "    else if (r == %d) {\n"
                 "      fmi2Integer v_int = _mon->input.%s;\n"
                 "      fmi2String v_str = \"\";\n"
                 "      if (v_int >= 0 && v_int < %zu) { v_str = constants[v_int]; }\n"
                 "      value[i] = v_str;\n"
                 "    }\n",
                 k, in.name.c_str(), count);
  }
  write_value_tail(out, GET_WARNING);

  write_real_function(out, unit, false);

  write_value_head(out,
                   "fmi2Status fmi2SetInteger (fmi2Component _instance,\n"
                   "                           const fmi2ValueReference vr[], size_t nvr,\n"
                   "                           const fmi2Integer value[])",
                   "m");
  std::fputs("    if (r < 0) { return fmi2Error; }\n", out);
  write_input_cases(out, unit, scalar_input, "m->input.", " = value[i];");
  write_value_tail(out, SET_DISCARD);

  write_value_head(out,
                   "fmi2Status fmi2SetBoolean (fmi2Component _instance,\n"
                   "                           const fmi2ValueReference vr[], size_t nvr,\n"
                   "                           const fmi2Boolean value[])",
                   "_mon");
  // The soft reset has a field of its own in the instance, outside input, and its reference is one
  // past the verdict's, as in the XML.
  std::fprintf(out, "    if (r == %d) { _mon->soft_reset = value[i]; }\n", n + 1);
  write_input_cases(out, unit, boolean_input, "_mon->input.", " = value[i];");
  write_value_tail(out, SET_DISCARD);

  write_value_head(out,
                   "fmi2Status fmi2SetString (fmi2Component _instance,\n"
                   "                          const fmi2ValueReference vr[], size_t nvr,\n"
                   "                          const fmi2String value[])",
                   "_mon");
  // The value -1 means that no constant name has matched yet. The null check must stay ahead of
  // the name tests, which pass v_str to strcmp.
  std::fputs("    const fmi2String   v_str = value[i];\n"
             "    fmi2Integer        v_int = -1;\n"
             "    if (v_str == NULL) { return fmi2Error; }\n",
             out);
  fmu_write_constant_tests(out, unit.constants, "    ");
  // Text that is no constant name is read as a number, so "7" gives 7. This accepts back the
  // digits that the constants array holds for a value without a name. The conversion is done
  // before the reference is looked at, and the cases below store v_int.
  std::fputs("    if (v_int == -1) {\n"
             "      v_int = atoi(v_str);\n"
             "    }\n"
             "    if (r < 0) { return fmi2Error; }\n",
             out);
  write_input_cases(out, unit, symbolic_input, "_mon->input.", " = v_int;");
  write_value_tail(out, SET_DISCARD);

  fmu_write_state_functions(out, FMI2_VERSION);
  std::fputs(ALL_C_SERIALIZE, out);
  fmu_write_do_step(out, FMI2_VERSION);
  std::fputs(ALL_C_STATUS, out);
}

void fmu_write_makefile_targets(FILE* out, std::span<const FmuMakeTarget> targets,
                                const char* headers_variable, const std::string& identifier) {
  // Writes one rule per platform, each compiling sources/all.c alone, so that file has to bring in
  // everything else the library needs. The paths are relative, so make must run in the unit's top
  // directory. The archive is put one level up, outside the tree being zipped, and building a
  // second platform updates the same archive.
  std::fputs("# -*- Mode: Makefile -*-\n\n", out);
  for (const FmuMakeTarget& t : targets)
    std::fprintf(out,
                 "%s:\n"
                 "\tmkdir -p binaries/%s\n"
                 "\t%s -I${%s} -Wno-array-bounds sources/all.c -o binaries/%s/%s.%s\n"
                 "\tzip -r ../%s.fmu .\n\n",
                 t.platform, t.platform, t.compiler, headers_variable, t.platform,
                 identifier.c_str(), t.extension, identifier.c_str());
}

void fmu_write_makefile(FILE* out, const std::string& identifier) {
  // The platform names are the directory names that FMI 2.0 prescribes under binaries, and they
  // serve as make targets too. The first entry is what a plain make builds. For the identifier
  // "_3_way" it produces binaries/linux64/_3_way.so.
  static constexpr FmuMakeTarget targets[] = {
      {"linux64", "cc -fPIC -shared", "so"},
      {"darwin64", "cc -fPIC -shared", "dylib"},
      {"win64", "gcc -shared -static-libgcc", "dll"},
  };
  // FMI2_HOME is left for make to expand, so the user sets it, in the environment or on the
  // command line, to the directory with the FMI headers.
  fmu_write_makefile_targets(out, targets, "FMI2_HOME", identifier);
}
