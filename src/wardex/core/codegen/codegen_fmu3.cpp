// The FMI 3.0 unit's files: modelDescription.xml, all.c with the typed value
// functions (its parts that both versions have are written by
// codegen_fmu_all_c.cpp), and the Makefile. The generator that fills a unit
// description from a monitor is in codegen_fmu_generate.cpp.
#include "wardex/core/codegen/codegen_fmu3.h"
#include "wardex/core/codegen/codegen_fmu_private.h"

#include <cstring>
#include <string>

// ---- modelDescription.xml --------------------------------------------------------

namespace {

// Maps an input kind to the FMI 3.0 XML element that declares it. Words are declared with the
// 64-bit element of their signedness whatever their width, so a 5-bit unsigned word is a UInt64
// too. The switch has no default label, which lets a compiler warn when a new FmuInputKind is
// added without a case here.
const char* fmi3_type_element(FmuInputKind kind) {
  switch (kind) {
  case FmuInputKind::BOOLEAN:
    return "Boolean";
  case FmuInputKind::SYMBOLIC_ENUM:
    return "Enumeration";
  case FmuInputKind::INTEGER_ENUM:
    return "UInt32";
  case FmuInputKind::UNSIGNED_WORD:
    return "UInt64";
  case FmuInputKind::SIGNED_WORD:
    return "Int64";
  case FmuInputKind::INTEGER:
    return "Int32";
  case FmuInputKind::REAL:
    return "Float64";
  }
  // Reached only for a value that is not one of the enumerators; it also gives the function a
  // return on each path.
  return "";
}

// The elements inside ModelVariables: one per input, then `_output`,
// `_soft_reset` and `time`. N, the number of inputs.
long write_fmu3_model_variables(FmuXmlOut& xml, const FmuUnit& unit) {
  // The index in unit.inputs is the value reference. The case labels of the typed value functions
  // and the rows of dimension_table use the same index, so the order of the inputs must not change
  // between writing the XML and writing all.c.
  const long n = static_cast<long>(unit.inputs.size());
  for (long k = 0; k < n; ++k) {
    const FmuInput& in = unit.inputs[k];
    xml.start(fmi3_type_element(in.kind));
    // The name must be one that TypeDefinitions declares; fmu3_write_model_description writes that
    // section first, from the same unit.
    if (in.kind == FmuInputKind::SYMBOLIC_ENUM) xml.attr("declaredType", FMU_ENUMERATION_TYPE_NAME);
    // A start value of false or 0 agrees with the instance that fmi3InstantiateCoSimulation
    // allocates with calloc, where the input fields begin as zero. An array input gets no start
    // attribute.
    if (!in.array) xml.attr("start", in.kind == FmuInputKind::BOOLEAN ? "false" : "0");
    xml.attr("name", in.name);
    xml.attr("valueReference", k);
    xml.attr("causality", "input");
    xml.attr("variability", "discrete");
    // Dimension is a child element, so it has to follow the last attribute of the variable. An
    // array of length 3 gets a Dimension with start 3, the same number that dimension_table holds
    // for it.
    if (in.array) xml.element("Dimension", {{"start", std::to_string(in.dimension)}});
    xml.end();
  }
  // The verdict takes the reference right after the inputs. With four inputs, numbered 0 to 3,
  // `_output` is 4, `_soft_reset` 5 and `time` 6. write_typed_function uses the same n and n + 1
  // for its case labels, so both places have to change together.
  xml.element("Enumeration", {{"name", "_output"},
                              {"valueReference", std::to_string(n)},
                              {"causality", "output"},
                              {"variability", "discrete"},
                              {"declaredType", FMU_VERDICT_TYPE_NAME}});
  xml.element("Boolean", {{"name", "_soft_reset"},
                          {"valueReference", std::to_string(n + 1)},
                          {"causality", "input"},
                          {"variability", "discrete"},
                          {"start", "false"}});
  xml.element(
      "Float64",
      {{"name", "time"}, {"valueReference", std::to_string(n + 2)}, {"causality", "independent"}});
  // The caller needs the verdict's value reference for ModelStructure, and that equals the number
  // of inputs.
  return n;
}

} // namespace

// Writes the document from top to bottom through one FmuXmlOut, so each start needs its matching
// end and attributes must come before child elements. The sections depend on each other by name
// and number: the variables refer to the types declared before them, and ModelStructure refers to
// the verdict by the reference that the variables' writer returns.
int fmu3_write_model_description(const char* path, const FmuUnit& unit, FILE* err) {
  FmuXmlOut xml(path, err);
  xml.indent();
  xml.start_document();

  xml.start("fmiModelDescription");
  xml.attr("fmiVersion", "3.0");
  xml.attr("modelName", fmu_model_name(unit.identifier));
  // fmi3InstantiateCoSimulation compares the token it is given with monitor_uuid and returns NULL
  // when they differ. The XML and all.c must therefore be written from a unit with the same UUID;
  // a new UUID for one of them alone makes instantiation fail.
  xml.attr("instantiationToken", "{" + unit.uuid + "}");
  xml.attr("description", "A runtime monitor for co-simulation");
  xml.attr("version", "1.0");
  xml.attr("generationTool", "Wardex 2.0");

  xml.start("CoSimulation");
  xml.attr("modelIdentifier", unit.identifier);
  // Several instances can live in one process because the state of an instance is in its own heap
  // block, which the instantiation function allocates.
  for (const char* name : {"needsExecutionTool", "canBeInstantiatedOnlyOncePerProcess"})
    xml.attr(name, "false");
  // These two flags describe different parts of all.c. The state functions come from
  // fmu_write_state_functions, while the serialisation functions in ALL_C_SERIALIZE are stubs that
  // return fmi3Warning. Whoever implements serialisation has to change the flag as well.
  xml.attr("canGetAndSetFMUState", "true");
  xml.attr("canSerializeFMUState", "false");
  xml.attr("canHandleVariableCommunicationStepSize", "true");
  xml.attr("maxOutputDerivativeOrder", 0);
  // These features have no implementation behind them: the derivative and dependency functions,
  // for example, are stubs that return fmi3Warning. The flags tell an importer not to rely on
  // them.
  for (const char* name : {"providesIntermediateUpdate", "providesDirectionalDerivatives",
                           "providesAdjointDerivatives", "providesPerElementDependencies",
                           "providesEvaluateDiscreteStates", "mightReturnEarlyFromDoStep",
                           "canReturnEarlyAfterIntermediateUpdate", "hasEventMode"})
    xml.attr(name, "false");
  xml.end(); // CoSimulation

  xml.start("TypeDefinitions");
  // The callback opens the element of an enumeration type and gives it its name. It holds the part
  // that is specific to FMI 3.0, where the element is called EnumerationType, and leaves the items
  // to the called writer.
  fmu_write_enumeration_items(xml, unit.constants, [&xml](const char* name) {
    xml.start("EnumerationType");
    xml.attr("name", name);
    return 1;
  });
  xml.end();

  xml.start("ModelVariables");
  const long n = write_fmu3_model_variables(xml, unit);
  xml.end();

  xml.start("ModelStructure");
  // The verdict is listed both as an output and as an initial unknown, with an empty dependency
  // list. The setters in all.c store into the input fields or the soft-reset flag and leave
  // _mon->output alone, so setting an input does not by itself change the verdict that a getter
  // returns.
  for (const char* entry : {"Output", "InitialUnknown"})
    xml.element(
        entry,
        {{"valueReference", std::to_string(n)}, {"dependencies", ""}, {"dependenciesKind", ""}});
  xml.end(); // ModelStructure
  xml.end(); // fmiModelDescription
  xml.end_document();
  // The result is asked for only after end_document, so that it covers the whole document.
  return xml.result();
}

// ---- Typed value functions ---------------------------------------------------------

namespace {

// Whether fmi3Get<type> (getter) or fmi3Set<type> serves the input.
bool serves(const FmuInput& in, bool getter, bool string, int bits, bool is_signed) {
  switch (in.kind) {
  case FmuInputKind::BOOLEAN:
    // Any getter but the String one can return a Boolean. Only the Boolean setter has 1 bit in the
    // table, so bits == 1 selects it and keeps the integer setters away.
    return getter ? !string : bits == 1;
  case FmuInputKind::UNSIGNED_WORD:
    // Reading may widen and writing may not narrow. A 16-bit unsigned word is read by the UInt16,
    // UInt32 and UInt64 getters and written by the Boolean, UInt8 and UInt16 setters.
    return !is_signed && !string && (getter ? in.width <= bits : in.width >= bits);
  case FmuInputKind::SIGNED_WORD:
    // The same width rule for signed words. No string test is needed because the String row of the
    // table is marked unsigned.
    return is_signed && (getter ? in.width <= bits : in.width >= bits);
  case FmuInputKind::SYMBOLIC_ENUM:
  case FmuInputKind::INTEGER_ENUM:
    // Signedness is ignored for enumerations. Getters need at least 32 bits since the value is
    // handled as an int; setters take at most 32. The String row has 64 for the getter and 32 for
    // the setter and so passes both tests, which makes enumerations the only inputs that can be
    // read or written as text.
    return getter ? bits >= 32 : bits <= 32;
  case FmuInputKind::INTEGER:
    // The bit count alone would not do for the setter, as String also has 32 there; the other two
    // tests leave just the Int32 functions.
    return is_signed && !string && bits == 32;
  case FmuInputKind::REAL: // fmi3GetFloat64 and fmi3SetFloat64
    // Real inputs are kept out of the table-driven functions because write_float64_function writes
    // their cases.
    return false;
  }
  return false;
}

// Writes the signature and the checks made before any value is touched. Null arrays are accepted
// when nvr is 0, as the loop then does not run. A reference stands for one value or for a whole
// array, so fewer values than references is rejected at once; the exact bound is tested later at
// each access, because it depends on the array lengths. The body opened here is closed by
// write_loop_tail.
void write_typed_head(FILE* out, const char* verb, const char* type, const char* value_decl) {
  std::fprintf(out,
               "fmi3Status fmi3%s%s\n"
               "              (fmi3Instance _instance,\n"
               "               const fmi3ValueReference vr[], size_t nvr,\n"
               "               %s value[], size_t nValues)\n"
               "{\n"
               "  struct monitor_fmu *_mon = (struct monitor_fmu *)_instance;\n"
               "  size_t i, j, offset;\n"
               "  fmi3Status status = fmi3OK;\n"
               "\n"
               "  if (_mon == NULL) { return fmi3Error; }\n"
               "  if (nvr > 0 && NULL == vr)    { return fmi3Error; }\n"
               "  if (nvr > 0 && NULL == value) { return fmi3Error; }\n"
               "  if (nvr > nValues) { return fmi3Error; }\n"
               "\n",
               verb, type, value_decl);
}

// Opens the loop over the references and the switch on the current one. Values are packed one
// after another in value[], so the position of a reference is the sum of the lengths before it.
// With dimension_table {1, 3, 1, 0} and vr {1, 2}, reference 1 uses slots 0 to 2 and reference 2
// starts at offset 3. References from n upwards, the verdict and the soft reset, count as one
// value and are never looked up in the table.
void write_loop_head(FILE* out, bool blank_after_r, int n) {
  std::fprintf(out,
               "  for (i = 0; i < nvr; i++) {\n"
               "    fmi3ValueReference r = vr[i];\n"
               "%s"
               "    for (j = 0, offset = 0; j < i; j++) {\n"
               "      offset += (vr[j] < %d) ? dimension_table[vr[j]] : 1;\n"
               "    }\n"
               "    switch (r) {\n",
               blank_after_r ? "\n" : "", n);
}

// Closes what write_loop_head and write_typed_head opened. An unserved reference sets the status
// but does not stop the loop, so the remaining references are still handled and the caller learns
// of the problem from the final status.
void write_loop_tail(FILE* out, bool getter) {
  std::fprintf(out,
               "    default:\n"
               "      status = %s;\n"
               "    }\n"
               "  }\n"
               "  return status;\n"
               "}\n\n",
               getter ? "fmi3Warning" : "fmi3Discard");
}

// The lines that turn v_int into v_str for fmi3GetString, at an indentation
// and for a slot expression.
void write_string_of(FILE* out, const FmuUnit& unit, const FmuInput& in, const char* indent,
                     const char* slot) {
  // A symbolic value indexes the constants array, which has by_value.size() slots. A value outside
  // it yields an empty string rather than an access beyond the array.
  if (in.kind == FmuInputKind::SYMBOLIC_ENUM) {
    std::fprintf(out,
                 "%schar *v_str = \"\";\n"
                 "%sif (v_int >= 0 && v_int < %zu) {\n"
                 "%s  v_str = (char *)constants[v_int];\n"
                 "%s}\n",
                 indent, indent, unit.constants.by_value.size(), indent, indent);
  } else {
    // Integer enumerations are printed into the slot's own 32-character buffer in the instance, so
    // the returned pointer stays usable after the call. The longest 32-bit value, -2147483648,
    // needs 12 characters with its terminating zero. The buffer must already have nValues rows,
    // which write_typed_function arranges before the loop.
    std::fprintf(out,
                 "%schar *v_str = _mon->str_values[%s];\n"
                 "%ssnprintf(v_str, 32, \"%%d\", v_int);\n",
                 indent, slot, indent);
  }
}

// How one typed value function reads or writes an input's values: the
// indentation of its statements, the slot of value[] and the input's field
// (for an array input, inside the loop over its elements).
struct ValueAccess {
  const char* indent;
  const char* slot;
  // A string rather than a pointer, since the text is put together for each input, for instance
  // `_mon->input.x[2 + j]` for an array x with lower bound 2.
  std::string field;
};

// Writes the statements that copy one value out. The bounds test comes first, as both value[] and,
// for strings, the row of str_values are indexed by the slot.
void write_get_value(FILE* out, const FmuUnit& unit, const FmuInput& in, const ValueAccess& a,
                     bool string) {
  const char* ind = a.indent;
  if (!string) {
    std::fprintf(out,
                 "%sif (%s >= nValues) return fmi3Error;\n"
                 "%svalue[%s] = %s;\n",
                 ind, a.slot, ind, a.slot, a.field.c_str());
    return;
  }
  // The variables declared here live in the block of the case or, for an array, in the body of its
  // element loop, so the names can be used again in the next case.
  std::fprintf(out,
               "%sint v_int = %s;\n"
               "%sif (%s >= nValues) return fmi3Error;\n",
               ind, a.field.c_str(), ind, a.slot);
  write_string_of(out, unit, in, ind, a.slot);
  std::fprintf(out, "%svalue[%s] = (fmi3String)v_str;\n", ind, a.slot);
}

// Writes the statements that copy one value in. An error return in the middle of a call leaves the
// inputs stored before it at their new values.
void write_set_value(FILE* out, const FmuUnit& unit, const ValueAccess& a, bool string) {
  const char* ind = a.indent;
  if (!string) {
    std::fprintf(out,
                 "%sif (%s >= nValues) return fmi3Error;\n"
                 "%s%s = value[%s];\n",
                 ind, a.slot, ind, a.field.c_str(), a.slot);
    return;
  }
  // The null test has to come before the constant tests, which work on v_str. The value -1 marks
  // that no constant has matched yet.
  std::fprintf(out,
               "%sfmi3String v_str;\n"
               "%sif (%s >= nValues) return fmi3Error;\n"
               "%sv_str = value[%s];\n"
               "%sint v_int = -1;\n"
               "%sif (v_str == NULL) { return fmi3Error; }\n",
               ind, ind, a.slot, ind, a.slot, ind, ind);
  fmu_write_constant_tests(out, unit.constants, ind);
  // A string that names a constant takes that constant's integer; other text is read as a decimal
  // number. With no constant called "7", the string "7" leaves v_int at -1 and atoi then gives 7.
  std::fprintf(out,
               "%sif (v_int == -1) v_int = atoi(v_str);\n"
               "%s%s = v_int;\n",
               ind, ind, a.field.c_str());
}

// The case of the input (value reference ref) in fmi3Get<type> (getter) or
// fmi3Set<type>: its value, or each element of an array input.
void write_value_case(FILE* out, const FmuUnit& unit, const FmuInput& in, int ref, bool getter,
                      bool string) {
  // The braces are needed because the statements inside may begin with declarations, which C does
  // not allow directly after a case label before C23.
  std::fprintf(out, "    case %d: {\n", ref);
  ValueAccess a{"      ", "offset", "_mon->input." + in.name};
  if (in.array) {
    // The generated j is free for reuse here: the loop that computed offset has ended, and the
    // next reference starts it again from 0.
    std::fputs("      for (j = 0; j < dimension_table[r]; j++) {\n", out);
    // value[] is counted from offset and the C array from its lower bound. For bounds 2 to 4,
    // lower is 2 and the length 3, so slots offset + 0 to offset + 2 go with elements 2 to 4. The
    // new field text is built from the old one before the assignment replaces it.
    a = {"        ", "offset + j", a.field + "[" + std::to_string(in.lower) + " + j]"};
  }
  if (getter)
    write_get_value(out, unit, in, a, string);
  else
    write_set_value(out, unit, a, string);
  if (in.array) std::fputs("      }\n", out);
  std::fputs("      break;\n"
             "    }\n",
             out);
}

// fmi3Get<type> (getter) or fmi3Set<type>.
void write_typed_function(FILE* out, const FmuUnit& unit, const char* type, int bits,
                          bool is_signed, bool getter) {
  // Also the value reference of the verdict, used below and in the offset computation.
  const int n = static_cast<int>(unit.inputs.size());
  const bool string = std::strcmp(type, "String") == 0;
  // Setters take const values, as in the FMI prototypes.
  const std::string value_type = std::string(getter ? "fmi3" : "const fmi3") + type;
  write_typed_head(out, getter ? "Get" : "Set", type, value_type.c_str());
  // The text buffer grows before the loop, since the loop stores addresses inside it in value[]; a
  // realloc between two references could move the block and leave the earlier pointers dangling.
  // The first call passes NULL to realloc, which then allocates. If it fails, the old block is
  // still owned by the instance and is freed with it. The buffer never shrinks, and growing it may
  // invalidate strings returned by an earlier call.
  if (getter && string)
    std::fputs("  if (nValues > _mon->n_str_values) {\n"
               "    char (*str_values)[32] =\n"
               "      realloc(_mon->str_values, nValues * sizeof(*str_values));\n"
               "    if (str_values == NULL) { return fmi3Error; }\n"
               "    _mon->str_values = str_values;\n"
               "    _mon->n_str_values = nValues;\n"
               "  }\n"
               "\n",
               out);
  write_loop_head(out, getter, n);
  // The case number is the index among all inputs, also when some are skipped, so it stays equal
  // to the reference in the XML.
  for (int k = 0; k < n; ++k)
    if (serves(unit.inputs[k], getter, string, bits, is_signed))
      write_value_case(out, unit, unit.inputs[k], k, getter, string);
  // The verdict can be read through each function of the table, as text with String and as a
  // number otherwise. The soft reset has a case in the Boolean setter alone. Setting the verdict
  // therefore ends in the default case with fmi3Discard.
  if (getter)
    std::fprintf(out,
                 "    case %d:\n"
                 "      if (offset >= nValues) return fmi3Error;\n"
                 "      value[offset] = %s;\n"
                 "      break;\n",
                 n, string ? "RV_value_string(_mon->output)" : "_mon->output");
  else if (std::strcmp(type, "Boolean") == 0)
    std::fprintf(out,
                 "    case %d:\n"
                 "      if (offset >= nValues) return fmi3Error;\n"
                 "      _mon->soft_reset = value[offset];\n"
                 "      break;\n",
                 n + 1);
  write_loop_tail(out, getter);
}

// fmi3GetFloat64 (getter) or fmi3SetFloat64 over the real inputs of the
// booleanizer wrapper.
void write_float64_function(FILE* out, const FmuUnit& unit, bool getter) {
  const int n = static_cast<int>(unit.inputs.size());
  write_typed_head(out, getter ? "Get" : "Set", "Float64",
                   getter ? "fmi3Float64" : "const fmi3Float64");
  write_loop_head(out, false, n);
  for (int k = 0; k < n; ++k) {
    if (unit.inputs[k].kind != FmuInputKind::REAL) continue;
    const char* name = unit.inputs[k].name.c_str();
    std::fprintf(out, "    case %d:\n      if (offset >= nValues) return fmi3Error;\n", k);
    if (getter)
      std::fprintf(out, "      value[offset] = _mon->input.%s;\n", name);
    else
      std::fprintf(out, "      _mon->input.%s = value[offset];\n", name);
    std::fputs("      break;\n", out);
  }
  write_loop_tail(out, getter);
}

} // namespace

// The type name becomes part of the C function's name, so it must be spelled as in FMI. bits and
// is_signed only choose the inputs that get a case, by the rules in serves.
void fmu3_write_getter(FILE* out, const FmuUnit& unit, const char* type, int bits, bool is_signed) {
  write_typed_function(out, unit, type, bits, is_signed, true);
}

// Takes the setter's bit number, which differs from the getter's for String: with 64 instead of 32
// no enumeration could be set by name.
void fmu3_write_setter(FILE* out, const FmuUnit& unit, const char* type, int bits, bool is_signed) {
  write_typed_function(out, unit, type, bits, is_signed, false);
}

// ---- all.c -----------------------------------------------------------------------

namespace {

// Creates and frees instances. calloc matters here: str_values starts as NULL and n_str_values as
// 0, which the growth step in fmi3GetString and the free in fmi3FreeInstance both rely on. The
// instance keeps its own copy of the name, and a failed copy frees the half-built instance. A new
// field that owns memory needs a matching free in fmi3FreeInstance. The other two interface types
// return NULL, in line with a description that offers only CoSimulation.
const char* const ALL_C_LIFECYCLE = R"(/* FMI functions */
/* Inquire version numbers and set debug logging */
const char* fmi3GetVersion () { return fmi3Version; }

fmi3Status fmi3SetDebugLogging (fmi3Instance _instance,
                                fmi3Boolean loggingOn,
                                size_t nCategories,
                                const fmi3String categories[])
  { return fmi3Discard; }

/* Creation and destruction of FMU instances */
fmi3Instance fmi3InstantiateCoSimulation (
             fmi3String                     instanceName,
             fmi3String                     instantiationToken,
             fmi3String                     resourcePath,
             fmi3Boolean                    visible,
             fmi3Boolean                    loggingOn,
             fmi3Boolean                    eventModeUsed,
             fmi3Boolean                    earlyReturnAllowed,
             const fmi3ValueReference       requiredIntermediateVariables[],
             size_t                         nRequiredIntermediateVariables,
             fmi3InstanceEnvironment        instanceEnvironment,
             fmi3LogMessageCallback         logMessage,
             fmi3IntermediateUpdateCallback intermediateUpdate)
{
  struct monitor_fmu *_monitor;

  if (instantiationToken == NULL || instanceName == NULL) { return NULL; }
  if (strcmp(instantiationToken, monitor_uuid) != 0) { return NULL; }
  _monitor = (struct monitor_fmu *)calloc(1, sizeof(struct monitor_fmu));
  if (_monitor == NULL) { return NULL; }
  _monitor->instanceName = strdup(instanceName);
  if (_monitor->instanceName == NULL) { free(_monitor); return NULL; }
  _monitor->current_loc = 1; /* initial location */
  return (fmi3Instance)_monitor;
}

fmi3Instance fmi3InstantiateModelExchange (
             fmi3String                 instanceName,
             fmi3String                 instantiationToken,
             fmi3String                 resourcePath,
             fmi3Boolean                visible,
             fmi3Boolean                loggingOn,
             fmi3InstanceEnvironment    instanceEnvironment,
             fmi3LogMessageCallback     logMessage)
  { return NULL; }

fmi3Instance fmi3InstantiateScheduledExecution (
             fmi3String                     instanceName,
             fmi3String                     instantiationToken,
             fmi3String                     resourcePath,
             fmi3Boolean                    visible,
             fmi3Boolean                    loggingOn,
             fmi3InstanceEnvironment        instanceEnvironment,
             fmi3LogMessageCallback         logMessage,
             fmi3ClockUpdateCallback        clockUpdate,
             fmi3LockPreemptionCallback     lockPreemption,
             fmi3UnlockPreemptionCallback   unlockPreemption)
  { return NULL; }

void fmi3FreeInstance (fmi3Instance _instance)
{
  struct monitor_fmu *_mon = (struct monitor_fmu *)_instance;

  if (_mon == NULL) { return; }
  free(_mon->instanceName);
  free(_mon->str_values);
  free(_mon);
}

/* Enter and exit initialization mode, terminate and reset */
fmi3Status fmi3EnterInitializationMode (fmi3Instance _instance,
                                        fmi3Boolean toleranceDefined,
                                        fmi3Float64 tolerance,
                                        fmi3Float64 startTime,
                                        fmi3Boolean stopTimeDefined,
                                        fmi3Float64 stopTime)
  { return fmi3OK; }

fmi3Status fmi3ExitInitializationMode (fmi3Instance _instance)
  { return fmi3OK; }

fmi3Status fmi3EnterEventMode (fmi3Instance _instance)
  { return fmi3OK; }

fmi3Status fmi3Terminate (fmi3Instance _instance) { return fmi3OK; }

)";

// Getters for types that have no variable to read; they leave the output arrays untouched. The
// spelling of the fmi3GetFloat64 stub matters: write_with_float64 finds it by its first words and
// by the text `{ return fmi3Warning; }` with the blank line after it, and replaces it in a wrapper
// unit.
const char* const ALL_C_VALUE_STUBS = R"(fmi3Status fmi3GetFloat32 (fmi3Instance _instance,
                           const fmi3ValueReference vr[], size_t nvr,
                           fmi3Float32 value[], size_t nValues)
  { return fmi3Warning; }

fmi3Status fmi3GetFloat64 (fmi3Instance _instance,
                           const fmi3ValueReference vr[], size_t nvr,
                           fmi3Float64 value[], size_t nValues)
  { return fmi3Warning; }

fmi3Status fmi3GetBinary (fmi3Instance instance,
                          const fmi3ValueReference valueReferences[],
                          size_t nValueReferences,
                          size_t valueSizes[],
                          fmi3Binary values[],
                          size_t nValues)
  { return fmi3Warning; }

fmi3Status fmi3GetClock (fmi3Instance instance,
                         const fmi3ValueReference valueReferences[],
                         size_t nValueReferences,
                         fmi3Clock values[])
  { return fmi3Warning; }

)";

// Written between the typed setters and the state functions. The fmi3SetFloat64 stub is found and
// replaced by its text, like its getter, but ends with fmi3Discard. The dependency and derivative
// functions answer fmi3Warning, which fits the flags set to false in the XML.
const char* const ALL_C_MIDDLE = R"(fmi3Status fmi3SetFloat32 (fmi3Instance _instance,
                           const fmi3ValueReference vr[], size_t nvr,
                           const fmi3Float32 value[], size_t nValues)
  { return fmi3Discard; }

fmi3Status fmi3SetFloat64 (fmi3Instance _instance,
                           const fmi3ValueReference vr[], size_t nvr,
                           const fmi3Float64 value[], size_t nValues)
  { return fmi3Discard; }

fmi3Status fmi3SetBinary (fmi3Instance instance,
                          const fmi3ValueReference valueReferences[],
                          size_t nValueReferences,
                          const size_t valueSizes[],
                          const fmi3Binary values[],
                          size_t nValues)
  { return fmi3Discard; }

fmi3Status fmi3SetClock (fmi3Instance instance,
                         const fmi3ValueReference valueReferences[],
                         size_t nValueReferences,
                         const fmi3Clock values[])
  { return fmi3Discard; }

fmi3Status fmi3GetNumberOfVariableDependencies (fmi3Instance instance,
                                                fmi3ValueReference valueReference,
                                                size_t* nDependencies)
  { return fmi3Warning; }
fmi3Status fmi3GetVariableDependencies (fmi3Instance instance,
                                        fmi3ValueReference dependent,
                                        size_t elementIndicesOfDependent[],
                                        fmi3ValueReference independents[],
                                        size_t elementIndicesOfIndependents[],
                                        fmi3DependencyKind dependencyKinds[],
                                        size_t nDependencies)
  { return fmi3Warning; }
fmi3Status fmi3GetDirectionalDerivative (fmi3Instance instance,
                                         const fmi3ValueReference unknowns[],
                                         size_t nUnknowns,
                                         const fmi3ValueReference knowns[],
                                         size_t nKnowns,
                                         const fmi3Float64 seed[],
                                         size_t nSeed,
                                         fmi3Float64 sensitivity[],
                                         size_t nSensitivity)
  { return fmi3Warning; }
fmi3Status fmi3GetAdjointDerivative (fmi3Instance instance,
                                     const fmi3ValueReference unknowns[],
                                     size_t nUnknowns,
                                     const fmi3ValueReference knowns[],
                                     size_t nKnowns,
                                     const fmi3Float64 seed[],
                                     size_t nSeed,
                                     fmi3Float64 sensitivity[],
                                     size_t nSensitivity)
  { return fmi3Warning; }
fmi3Status fmi3EnterConfigurationMode (fmi3Instance instance)
  { return fmi3OK; }
fmi3Status fmi3ExitConfigurationMode (fmi3Instance instance)
  { return fmi3OK; }
)";

// Written after the functions that get and set the state in memory. Turning that state into bytes
// is not offered, so these report fmi3Warning and leave size and the arrays unwritten.
const char* const ALL_C_SERIALIZE =
    R"(fmi3Status fmi3SerializedFMUStateSize (fmi3Instance _instance,
                                       fmi3FMUState FMUState,
                                       size_t *size)
  { return fmi3Warning; }

fmi3Status fmi3SerializeFMUState (fmi3Instance _instance,
                                  fmi3FMUState FMUState,
                                  fmi3Byte serializedState[],
                                  size_t size)
  { return fmi3Warning; }

fmi3Status fmi3DeserializeFMUState (fmi3Instance _instance,
                                    const fmi3Byte serializedState[],
                                    size_t size,
                                    fmi3FMUState *FMUState)
  { return fmi3Warning; }

/* Simulating the FMU */
fmi3Status fmi3EnterStepMode (fmi3Instance _instance)
  { return fmi3OK; }

fmi3Status fmi3GetOutputDerivatives (fmi3Instance _instance,
                                     const fmi3ValueReference vr[], size_t nvr,
                                     const fmi3Int32 orders[],
                                     fmi3Float64 value[], size_t nValues)
  { return fmi3Warning; }

)";

// The last part of all.c: clocks, events and continuous states, which a discrete monitor does not
// have. The functions are defined so that a lookup of their names in the library succeeds, and
// they use none of their arguments. An importer must go by the returned status, because the output
// parameters are not filled in.
const char* const ALL_C_CLOCKS = R"(fmi3Status fmi3GetIntervalDecimal (fmi3Instance instance,
                                   const fmi3ValueReference valueReferences[],
                                   size_t nValueReferences,
                                   fmi3Float64 intervals[],
                                   fmi3IntervalQualifier qualifiers[])
  { return fmi3Warning; }

fmi3Status fmi3GetIntervalFraction (fmi3Instance instance,
                                    const fmi3ValueReference valueReferences[],
                                    size_t nValueReferences,
                                    fmi3UInt64 counters[],
                                    fmi3UInt64 resolutions[],
                                    fmi3IntervalQualifier qualifiers[])
  { return fmi3Warning; }

fmi3Status fmi3GetShiftDecimal (fmi3Instance instance,
                                const fmi3ValueReference valueReferences[],
                                size_t nValueReferences,
                                fmi3Float64 shifts[])
  { return fmi3Warning; }

fmi3Status fmi3GetShiftFraction (fmi3Instance instance,
                                 const fmi3ValueReference valueReferences[],
                                 size_t nValueReferences,
                                 fmi3UInt64 counters[],
                                 fmi3UInt64 resolutions[])
  { return fmi3Warning; }

fmi3Status fmi3SetIntervalDecimal (fmi3Instance instance,
                                   const fmi3ValueReference valueReferences[],
                                   size_t nValueReferences,
                                   const fmi3Float64 intervals[])
  { return fmi3Discard; }

fmi3Status fmi3SetIntervalFraction (fmi3Instance instance,
                                    const fmi3ValueReference valueReferences[],
                                    size_t nValueReferences,
                                    const fmi3UInt64 counters[],
                                    const fmi3UInt64 resolutions[])
  { return fmi3Discard; }

fmi3Status fmi3SetShiftDecimal (fmi3Instance instance,
                                const fmi3ValueReference valueReferences[],
                                size_t nValueReferences,
                                const fmi3Float64 shifts[])
  { return fmi3Discard; }

fmi3Status fmi3SetShiftFraction (fmi3Instance instance,
                                 const fmi3ValueReference valueReferences[],
                                 size_t nValueReferences,
                                 const fmi3UInt64 counters[],
                                 const fmi3UInt64 resolutions[])
  { return fmi3Discard; }

fmi3Status fmi3EvaluateDiscreteStates (fmi3Instance instance)
  { return fmi3OK; }

fmi3Status fmi3UpdateDiscreteStates (fmi3Instance instance,
                                     fmi3Boolean *discreteStatesNeedUpdate,
                                     fmi3Boolean *terminateSimulation,
                                     fmi3Boolean *nominalsOfContinuousStatesChanged,
                                     fmi3Boolean *valuesOfContinuousStatesChanged,
                                     fmi3Boolean *nextEventTimeDefined,
                                     fmi3Float64 *nextEventTime)
  { return fmi3Warning; }

fmi3Status fmi3EnterContinuousTimeMode (fmi3Instance instance)
  { return fmi3OK; }

fmi3Status fmi3CompletedIntegratorStep (fmi3Instance instance,
                                        fmi3Boolean noSetFMUStatePriorToCurrentPoint,
                                        fmi3Boolean *enterEventMode,
                                        fmi3Boolean *terminateSimulation)
  { return fmi3Warning; }

fmi3Status fmi3SetTime (fmi3Instance instance, fmi3Float64 time)
  { return fmi3Discard; }

fmi3Status fmi3GetEventIndicators (fmi3Instance instance,
                                   fmi3Float64 eventIndicators[],
                                   size_t nEventIndicators)
  { return fmi3Warning; }

fmi3Status fmi3GetContinuousStates (fmi3Instance instance,
                                    fmi3Float64 continuousStates[],
                                    size_t nContinuousStates)
  { return fmi3Warning; }

fmi3Status fmi3SetContinuousStates (fmi3Instance instance,
                                    const fmi3Float64 continuousStates[],
                                    size_t nContinuousStates)
  { return fmi3Error; }

fmi3Status fmi3GetContinuousStateDerivatives (fmi3Instance instance,
                                              fmi3Float64 derivatives[],
                                              size_t nContinuousStates)
  { return fmi3Error; }

fmi3Status fmi3GetNominalsOfContinuousStates (fmi3Instance instance,
                                              fmi3Float64 nominals[],
                                              size_t nContinuousStates)
  { return fmi3Error; }

fmi3Status fmi3GetNumberOfEventIndicators (fmi3Instance instance,
                                           size_t *nEventIndicators)
  { return fmi3Error; }

fmi3Status fmi3GetNumberOfContinuousStates (fmi3Instance instance,
                                            size_t *nContinuousStates)
  { return fmi3Error; }

fmi3Status fmi3ActivateModelPartition (fmi3Instance instance,
                                       fmi3ValueReference clockReference,
                                       fmi3Float64 activationTime)
  { return fmi3Error; }
)";

// One pair of functions, fmi3Get<type> and fmi3Set<type>. The bit numbers are the widths that
// serves compares with the width of an input; they differ between getter and setter just for
// String.
struct TypedFunction {
  const char* type;
  int getter_bits;
  int setter_bits;
  bool is_signed;
};

// Float32, Float64, Binary and Clock are absent because they come from the stub texts; a row for
// one of them would define the function twice. The String numbers are chosen to pass the
// enumeration tests in serves, at least 32 for the getter and at most 32 for the setter.
constexpr TypedFunction TYPED_FUNCTIONS[] = {
    {"Boolean", 1, 1, false},  {"Int8", 8, 8, true},      {"UInt8", 8, 8, false},
    {"Int16", 16, 16, true},   {"UInt16", 16, 16, false}, {"Int32", 32, 32, true},
    {"UInt32", 32, 32, false}, {"Int64", 64, 64, true},   {"UInt64", 64, 64, false},
    {"String", 64, 32, false},
};

} // namespace

namespace {

// The text with the stub of fmi3GetFloat64 or fmi3SetFloat64 replaced by
// its body over the wrapper's real inputs.
void write_with_float64(FILE* out, const FmuUnit& unit, const char* text, bool getter) {
  // Cuts the text in three: what precedes the stub, the stub, and what follows it. The new
  // function ends with a blank line just as the stub did, so the layout of the result does not
  // change.
  const std::string all = text;
  const std::string head = getter ? "fmi3Status fmi3GetFloat64 (" : "fmi3Status fmi3SetFloat64 (";
  const std::size_t at = all.find(head);
  const std::string stub_end =
      getter ? "{ return fmi3Warning; }\n\n" : "{ return fmi3Discard; }\n\n";
  // The search for the end starts at the head that was found, since an earlier stub, such as the
  // one for Float32, ends with the same words. When the head is missing, the position stays npos
  // and no second search is made.
  const std::size_t end = at == std::string::npos ? at : all.find(stub_end, at);
  // Without the wrapper there are no real inputs to serve, so the stub stays. If the stub cannot
  // be found, the text is also written unchanged.
  if (!unit.wrapper || end == std::string::npos) {
    std::fputs(text, out);
    return;
  }
  // Only the first at characters are wanted, so fwrite with a length is used; the rest runs to the
  // end of the text and can go through fputs.
  std::fwrite(all.data(), 1, at, out);
  write_float64_function(out, unit, getter);
  std::fputs(all.c_str() + end + stub_end.size(), out);
}

} // namespace

// Writes the parts in an order that C accepts: the tables come before the functions that use them.
// The getters and setters are generated between the fixed texts, and the two Float64 functions are
// spliced into those texts. FMI3_VERSION selects the FMI 3.0 form in the writers called for the
// head, the reset, the state functions and the step.
void fmu3_write_all_c(FILE* out, const FmuUnit& unit) {
  fmu_write_all_c_head(out, FMI3_VERSION, unit.uuid);
  // One length per input, in value-reference order. Inputs of lengths 1 and 3 give {1, 3, 0}. The
  // closing 0 keeps the initialiser from being empty when there are no inputs; the offset loop
  // does not read it, as it looks up only references below n.
  std::fputs("static int dimension_table[] = {", out);
  for (const FmuInput& in : unit.inputs)
    std::fprintf(out, "%d, ", in.dimension);
  std::fputs("0};\n\n", out);
  fmu_write_constant_array(out, unit.constants, "fmi3String");
  std::fputs(ALL_C_LIFECYCLE, out);
  fmu_write_reset(out, FMI3_VERSION);
  write_with_float64(out, unit, ALL_C_VALUE_STUBS, true);
  for (const TypedFunction& f : TYPED_FUNCTIONS)
    fmu3_write_getter(out, unit, f.type, f.getter_bits, f.is_signed);
  for (const TypedFunction& f : TYPED_FUNCTIONS)
    fmu3_write_setter(out, unit, f.type, f.setter_bits, f.is_signed);
  write_with_float64(out, unit, ALL_C_MIDDLE, false);
  fmu_write_state_functions(out, FMI3_VERSION);
  std::fputs(ALL_C_SERIALIZE, out);
  fmu_write_do_step(out, FMI3_VERSION);
  std::fputs(ALL_C_CLOCKS, out);
}

// Hands the shared Makefile writer one row per platform: its FMI 3.0 name, the command that links
// the shared library, and the file extension. Windows needs no -fPIC, and -static-libgcc spares
// the DLL a dependency on the compiler's runtime library.
void fmu3_write_makefile(FILE* out, const std::string& identifier) {
  static constexpr FmuMakeTarget targets[] = {
      {"x86_64-darwin", "cc -fPIC -shared", "dylib"},
      {"aarch64-darwin", "cc -fPIC -shared", "dylib"},
      {"x86-linux", "cc -fPIC -shared", "so"},
      {"x86_64-linux", "cc -fPIC -shared", "so"},
      {"aarch64-linux", "cc -fPIC -shared", "so"},
      {"x86_64-windows", "gcc -static-libgcc -shared", "dll"},
  };
  fmu_write_makefile_targets(out, targets, "FMI3_HOME", identifier);
}
