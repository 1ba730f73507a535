/* Loads a co-simulation unit built from the monitor of "G x" on the
   two-state model as an importer does: reads the GUID (instantiation token)
   from its model description, instantiates it with that and with another
   one, sets x = false, takes one step and prints the verdict as a number
   and as text. Built with FMI_VERSION 2 or 3.
   Usage: harness UNIT_DIR ID */
#include "fmu_loader.h"

int main(int argc, char** argv) {
  char token[128];
  if (argc != 3) return 2;
  void* lib = fmu_load(argv[1], argv[2], token, sizeof token);
  if (lib == NULL) return 1;
  const char* other = "{00000000-0000-1000-8000-000000000000}";
#if FMI_VERSION == 2
  fmi2InstantiateTYPE* inst = (fmi2InstantiateTYPE*)sym(lib, "fmi2Instantiate");
  printf("other GUID: %s\n",
         inst("i", fmi2CoSimulation, other, "", NULL, 0, 0) == NULL ? "NULL" : "instance");
  fmi2Component c = inst("i", fmi2CoSimulation, token, "", NULL, 0, 0);
  printf("own GUID: %s\n", c == NULL ? "NULL" : "instance");
  const fmi2ValueReference x = 0, out = 1;
  const fmi2Boolean no = fmi2False;
  fmi2Integer verdict = -1;
  fmi2String text = NULL;
  ((fmi2SetBooleanTYPE*)sym(lib, "fmi2SetBoolean"))(c, &x, 1, &no);
  fmi2Status s = ((fmi2DoStepTYPE*)sym(lib, "fmi2DoStep"))(c, 0.0, 1.0, fmi2True);
  ((fmi2GetIntegerTYPE*)sym(lib, "fmi2GetInteger"))(c, &out, 1, &verdict);
  ((fmi2GetStringTYPE*)sym(lib, "fmi2GetString"))(c, &out, 1, &text);
  ((fmi2FreeInstanceTYPE*)sym(lib, "fmi2FreeInstance"))(c);
#else
  fmi3InstantiateCoSimulationTYPE* inst =
      (fmi3InstantiateCoSimulationTYPE*)sym(lib, "fmi3InstantiateCoSimulation");
  printf("other token: %s\n",
         inst("i", other, "", false, false, false, false, NULL, 0, NULL, NULL, NULL) == NULL
             ? "NULL"
             : "instance");
  fmi3Instance c = inst("i", token, "", false, false, false, false, NULL, 0, NULL, NULL, NULL);
  printf("own token: %s\n", c == NULL ? "NULL" : "instance");
  const fmi3ValueReference x = 0, out = 1;
  const fmi3Boolean no = false;
  fmi3Int32 verdict = -1;
  fmi3String text = NULL;
  fmi3Boolean event, terminate, early;
  fmi3Float64 last;
  ((fmi3SetBooleanTYPE*)sym(lib, "fmi3SetBoolean"))(c, &x, 1, &no, 1);
  fmi3Status s = ((fmi3DoStepTYPE*)sym(lib, "fmi3DoStep"))(c, 0.0, 1.0, true, &event, &terminate,
                                                           &early, &last);
  ((fmi3GetInt32TYPE*)sym(lib, "fmi3GetInt32"))(c, &out, 1, &verdict, 1);
  ((fmi3GetStringTYPE*)sym(lib, "fmi3GetString"))(c, &out, 1, &text, 1);
  ((fmi3FreeInstanceTYPE*)sym(lib, "fmi3FreeInstance"))(c);
#endif
  printf("step: %d, output: %d / \"%s\"\n", (int)s, (int)verdict, text);
  dlclose(lib);
  return 0;
}
