/* Loads the co-simulation unit of the booleanized monitor of m.smv as an
   importer does and feeds it the tool's heartbeats as integer, real and
   Boolean inputs (value references 0 b, 1 x, 2 y; 3 the verdict): one
   instance for the first three observations, a fresh one for the two after
   the hard reset. Prints each step's verdict. Built with FMI_VERSION 2 or 3.
   Usage: harness UNIT_DIR ID */
#include "fmu_loader.h"

static const struct {
  int b, x;
  double y;
  int fresh;
} steps[] = {{0, 3, 0.5, 1}, {1, 1, 0.5, 0}, {1, 0, 2.5, 0}, {0, 4, -3.5, 1}, {0, 0, 0.0, 0}};

int main(int argc, char** argv) {
  char token[128];
  if (argc != 3) return 2;
  void* lib = fmu_load(argv[1], argv[2], token, sizeof token);
  if (lib == NULL) return 1;
#if FMI_VERSION == 2
  fmi2InstantiateTYPE* inst = (fmi2InstantiateTYPE*)sym(lib, "fmi2Instantiate");
  fmi2FreeInstanceTYPE* done = (fmi2FreeInstanceTYPE*)sym(lib, "fmi2FreeInstance");
  fmi2Component c = NULL;
  const fmi2ValueReference rb = 0, rx = 1, ry = 2, out = 3;
  for (unsigned i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    if (steps[i].fresh) {
      if (c != NULL) done(c);
      c = inst("i", fmi2CoSimulation, token, "", NULL, 0, 0);
    }
    const fmi2Boolean b = steps[i].b;
    const fmi2Integer x = steps[i].x;
    const fmi2Real y = steps[i].y;
    fmi2String text = NULL;
    ((fmi2SetBooleanTYPE*)sym(lib, "fmi2SetBoolean"))(c, &rb, 1, &b);
    ((fmi2SetIntegerTYPE*)sym(lib, "fmi2SetInteger"))(c, &rx, 1, &x);
    ((fmi2SetRealTYPE*)sym(lib, "fmi2SetReal"))(c, &ry, 1, &y);
    ((fmi2DoStepTYPE*)sym(lib, "fmi2DoStep"))(c, i, 1.0, fmi2True);
    ((fmi2GetStringTYPE*)sym(lib, "fmi2GetString"))(c, &out, 1, &text);
    fmi2Real back = 0;
    ((fmi2GetRealTYPE*)sym(lib, "fmi2GetReal"))(c, &ry, 1, &back);
    printf("FMI 2.0: %s (y read back %g)\n", text, back);
  }
  done(c);
#else
  fmi3InstantiateCoSimulationTYPE* inst =
      (fmi3InstantiateCoSimulationTYPE*)sym(lib, "fmi3InstantiateCoSimulation");
  fmi3FreeInstanceTYPE* done = (fmi3FreeInstanceTYPE*)sym(lib, "fmi3FreeInstance");
  fmi3Instance c = NULL;
  const fmi3ValueReference rb = 0, rx = 1, ry = 2, out = 3;
  for (unsigned i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    if (steps[i].fresh) {
      if (c != NULL) done(c);
      c = inst("i", token, "", false, false, false, false, NULL, 0, NULL, NULL, NULL);
    }
    const fmi3Boolean b = steps[i].b;
    const fmi3Int32 x = steps[i].x;
    const fmi3Float64 y = steps[i].y;
    fmi3String text = NULL;
    fmi3Boolean event, terminate, early;
    fmi3Float64 last, back = 0;
    ((fmi3SetBooleanTYPE*)sym(lib, "fmi3SetBoolean"))(c, &rb, 1, &b, 1);
    ((fmi3SetInt32TYPE*)sym(lib, "fmi3SetInt32"))(c, &rx, 1, &x, 1);
    ((fmi3SetFloat64TYPE*)sym(lib, "fmi3SetFloat64"))(c, &ry, 1, &y, 1);
    ((fmi3DoStepTYPE*)sym(lib, "fmi3DoStep"))(c, i, 1.0, true, &event, &terminate, &early, &last);
    ((fmi3GetStringTYPE*)sym(lib, "fmi3GetString"))(c, &out, 1, &text, 1);
    ((fmi3GetFloat64TYPE*)sym(lib, "fmi3GetFloat64"))(c, &ry, 1, &back, 1);
    printf("FMI 3.0: %s (y read back %g)\n", text, back);
  }
  done(c);
#endif
  dlclose(lib);
  return 0;
}
