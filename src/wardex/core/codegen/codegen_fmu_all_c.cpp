// The C text of all.c that the FMI 2.0 and FMI 3.0 units share: the head,
// the instance record, the reset, the saved state and the step, written for
// a version from its spellings (FmiVersion). Each unit's own functions are
// in codegen_fmu.cpp and codegen_fmu3.cpp.
#include "wardex/core/codegen/codegen_fmu_private.h"

// Writes the part of a generated all.c that does not depend on the unit's inputs, as C text sent
// to an open stream. The two tables hold the spellings and the few fragments in which the versions
// differ, and each writer takes one of them by reference. Most of the text goes through
// fmu_write_versioned, which replaces short marks by the table's spellings; whole fragments, such
// as the signature of the step, are copied as they stand. The functions written out share one
// instance record, whose layout the head fixes, so a field used by a later writer must be declared
// there.
const FmiVersion FMI2_VERSION = {
    2,
    "fmi2",
    "fmi2Component",
    "FMUstate",
    "  fmi2CallbackFunctions *functions;\n",
    true,
    "fmi2Status fmi2DoStep (fmi2Component _instance, fmi2Real currentCommunicationPoint,\n"
    "                       fmi2Real communicationStepSize,\n"
    "                       fmi2Boolean noSetFMUStatePriorToCurrentPoint)\n",
    "",
};

// The order of the values is that of the fields of FmiVersion. The false stands for
// importer_memory: this record has no functions field, so the state functions must not emit code
// that reads one.
const FmiVersion FMI3_VERSION = {
    3,
    "fmi3",
    "fmi3Instance",
    "FMUState",
    "  char (*str_values)[32]; /* strings returned by fmi3GetString() */\n"
    "  size_t n_str_values;\n",
    false,
    "fmi3Status fmi3DoStep (fmi3Instance _instance,\n"
    "                       fmi3Float64 currentCommunicationPoint,\n"
    "                       fmi3Float64 communicationStepSize,\n"
    "                       fmi3Boolean noSetFMUStatePriorToCurrentPoint,\n"
    "                       fmi3Boolean *eventHandlingNeeded,\n"
    "                       fmi3Boolean *terminateSimulation,\n"
    "                       fmi3Boolean *earlyReturn,\n"
    "                       fmi3Float64 *lastSuccessfulTime)\n",
    "  /* FMI 3.0: advance the clock */\n"
    "  *lastSuccessfulTime = currentCommunicationPoint + communicationStepSize;\n"
    "  *eventHandlingNeeded = false;\n"
    "  *terminateSimulation = false;\n"
    "  *earlyReturn = false;\n"
    "  /* final steps */\n",
};

void fmu_write_versioned(FILE* out, const FmiVersion& version, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const char* spelling = nullptr;
    if (*p == '$') {
      switch (p[1]) {
      case 'F':
        spelling = version.prefix;
        break;
      case 'I':
        spelling = version.instance;
        break;
      case 'S':
        spelling = version.state;
        break;
      // An unknown letter leaves spelling null, so the $ is printed itself. A $ at the very end
      // takes this path too, as p[1] is then the terminating zero, and the loop stops right after
      // it.
      default:
        break;
      }
    }
    if (spelling != nullptr) {
      std::fputs(spelling, out);
      // Skips the letter of the mark; the loop's own increment then passes on from it.
      ++p;
    } else {
      std::fputc(*p, out);
    }
  }
}

// monitor.c is included ahead of the record because the record uses its types monitor_input_t and
// RV_value. The UUID is wrapped in braces here, so the caller passes it bare.
void fmu_write_all_c_head(FILE* out, const FmiVersion& version, const std::string& uuid) {
  std::fprintf(out,
               "#define FMI_VERSION %d\n"
               "\n"
               "#include <%sFunctions.h>\n"
               "#include <stdlib.h>\n"
               "#include <string.h>\n"
               "#include \"monitor.c\"\n"
               "\n"
               "static const %sString monitor_uuid = \"{%s}\";\n"
               "\n",
               version.number, version.prefix, version.prefix, uuid.c_str());
  std::fputs("struct monitor_fmu {\n"
             "  char *instanceName;    /* const */\n"
             "  int current_loc;       /* in */\n"
             "  monitor_input_t input; /* in */\n"
             "  RV_value output;       /* out */\n"
             "  int soft_reset;        /* in */\n",
             out);
  // The version's own fields go in before the closing brace, so record_fields must be complete
  // member declarations, each with its semicolon.
  std::fputs(version.record_fields, out);
  std::fputs("};\n\n", out);
}

// The emitted reset leaves current_loc at 1, the inputs zeroed, the output at RV_UNKNOWN and no
// soft reset pending. It does not touch the instance name or the version's own fields, so the
// instance stays usable.
void fmu_write_reset(FILE* out, const FmiVersion& version) {
  fmu_write_versioned(out, version, R"($FStatus $FReset ($I _instance)
{
  struct monitor_fmu *_mon = (struct monitor_fmu *)_instance;
  if (_mon == NULL) { return $FError; }
  _mon->current_loc = 0;
  memset((void *)&(_mon->input), 0, sizeof(monitor_input_t));
  _mon->output = RV_UNKNOWN;
  _mon->soft_reset = 0;
  _mon->current_loc = 1;
  return $FOK;
}

)");
}

namespace {

// The head of <prefix>Get<state> or <prefix>Free<state> (the verb) up to the
// test of the state pointer; with the importer's memory, its allocator is
// read from the instance.
void write_state_head(FILE* out, const FmiVersion& version, const char* verb) {
  // For the verb Get and FMI 2.0 this gives "fmi2Status fmi2GetFMUstate (fmi2Component _instance,
  // fmi2FMUstate *FMUstate)": the state name serves as part of the function name, of the type and
  // as the parameter name.
  std::fprintf(out, "%sStatus %s%s%s (%s _instance, %s%s *%s)\n", version.prefix, version.prefix,
               verb, version.state, version.instance, version.prefix, version.state, version.state);
  std::fputs("{\n"
             "  struct monitor_fmu *_mon = (struct monitor_fmu *)_instance;\n",
             out);
  // The declaration is written before the null test of the instance and the assignment only after
  // it, so that the generated code does not read functions through a null instance.
  if (version.importer_memory)
    fmu_write_versioned(out, version, "  const $FCallbackFunctions *functions;\n");
  fmu_write_versioned(out, version,
                      "  int *current_loc;\n"
                      "  if (_mon == NULL) { return $FError; }\n");
  if (version.importer_memory) std::fputs("  functions = _mon->functions;\n", out);
  fmu_write_versioned(out, version, "  if ($S == NULL) { return $FError; }\n");
}

} // namespace

// A saved state is one heap int that holds current_loc. Get allocates it when the caller's pointer
// is null and otherwise overwrites the one it is given, Set copies it back into the instance, and
// Free releases it.
void fmu_write_state_functions(FILE* out, const FmiVersion& version) {
  write_state_head(out, version, "Get");
  fmu_write_versioned(out, version, "  if (*$S == NULL) {\n");
  if (version.importer_memory)
    fmu_write_versioned(out, version,
                        "    if (functions && functions->allocateMemory) {\n"
                        "      current_loc = (int *)functions->allocateMemory(1, sizeof(int));\n"
                        "      if (current_loc == NULL) { return $FError; }\n"
                        "      *$S = ($F$S)current_loc;\n"
                        "    } else {\n"
                        "      current_loc = (int *)malloc(sizeof(int));\n"
                        "      if (current_loc == NULL) { return $FError; }\n"
                        "      *$S = ($F$S)current_loc;\n"
                        "    }\n");
  else
    fmu_write_versioned(out, version,
                        "    current_loc = (int *)malloc(sizeof(int));\n"
                        "    if (current_loc == NULL) { return $FError; }\n"
                        "    *$S = ($F$S)current_loc;\n");
  fmu_write_versioned(out, version, R"(  } else {
    current_loc = (int *)(*$S);
  }
  *current_loc = _mon->current_loc;
  return $FOK;
}

$FStatus $FSet$S ($I _instance, $F$S $S)
{
  struct monitor_fmu *_mon = (struct monitor_fmu *)_instance;
  int *current_loc;
  if (_mon == NULL) { return $FError; }
  if ($S == NULL) { return $FError; }
  current_loc = (int *)$S;
  _mon->current_loc = *current_loc;
  return $FOK;
}

)");
  write_state_head(out, version, "Free");
  // The caller's pointer is cleared before the memory is released, so a second Free on the same
  // variable finds null and returns OK.
  fmu_write_versioned(out, version,
                      "  current_loc = (int *)(*$S);\n"
                      "  *$S = NULL;\n"
                      "  if (current_loc == NULL) { return $FOK; }\n");
  if (version.importer_memory)
    std::fputs("  if (functions && functions->freeMemory) {\n"
               "    functions->freeMemory(current_loc);\n"
               "  } else {\n"
               "    free(current_loc);\n"
               "  }\n",
               out);
  else
    std::fputs("  free(current_loc);\n", out);
  fmu_write_versioned(out, version,
                      "  return $FOK;\n"
                      "}\n"
                      "\n");
}

// The body refers to the instance as _instance, so each do_step_signature must use that parameter
// name. A pending soft reset is cleared as it is taken, and so acts on one step only;
// monitor_scalar gets current_loc by address.
void fmu_write_do_step(FILE* out, const FmiVersion& version) {
  std::fputs(version.do_step_signature, out);
  fmu_write_versioned(out, version, R"({
  struct monitor_fmu *_mon = (struct monitor_fmu *)_instance;
  monitor_input_t *input;
  int *current_loc;
  monitor_mask_t *mask = NULL;
  RV_reset reset = NO_RESET;
  RV_value output;

  if (_mon == NULL) { return $FError; }
  input = &(_mon->input);
  current_loc = &(_mon->current_loc);
  if (_mon->soft_reset) {
    reset = SOFT_RESET;
    _mon->soft_reset = 0;
  }
  output = monitor_scalar(input, mask, reset, current_loc);
)");
  // Placed between the monitor call and the test of its output, so these statements run whichever
  // status is returned. For FMI 3.0, a step of 0.5 from time 2.0 reports 2.5 as the last
  // successful time; for FMI 2.0 the text is empty.
  std::fputs(version.after_step, out);
  // A value above RV_ERROR is not stored: the record keeps the output of the previous step and the
  // call returns the error status.
  fmu_write_versioned(out, version, R"(  if (output <= RV_ERROR) {
    _mon->output = output;
    return $FOK;
  } else {
    return $FError;
  }
}

)");
}
