/* Test-only helpers of the harnesses that load a generated co-simulation
   unit as an importer does: the unit's GUID (FMI 2.0) or instantiation token
   (FMI 3.0) read from its model description, and its shared library opened
   with dlopen. Include after defining FMI_VERSION as 2 or 3. */
#ifndef WARDEX_TESTS_FMU_LOADER_H
#define WARDEX_TESTS_FMU_LOADER_H

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if FMI_VERSION == 2
#include "fmi2Functions.h"
#define TOKEN_ATTR "guid=\""
#define PLATFORM "linux64"
#else
#include "fmi3Functions.h"
#define TOKEN_ATTR "instantiationToken=\""
#define PLATFORM "x86_64-linux"
#endif

/* The symbol, or exit after "missing NAME". */
static void* sym(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  if (p == NULL) {
    printf("missing %s\n", name);
    exit(1);
  }
  return p;
}

/* The unit DIR's library of model identifier ID, its token in token (size
   bytes); null when either cannot be read. */
static void* fmu_load(const char* dir, const char* id, char* token, size_t size) {
  char path[512], xml[16384];
  snprintf(path, sizeof path, "%s/modelDescription.xml", dir);
  FILE* f = fopen(path, "r");
  if (f == NULL) return NULL;
  size_t n = fread(xml, 1, sizeof xml - 1, f);
  xml[n] = 0;
  fclose(f);
  const char* t = strstr(xml, TOKEN_ATTR);
  if (t == NULL) return NULL;
  t += strlen(TOKEN_ATTR);
  snprintf(token, size, "%.*s", (int)(strchr(t, '"') - t), t);
  snprintf(path, sizeof path, "%s/binaries/" PLATFORM "/%s.so", dir, id);
  void* lib = dlopen(path, RTLD_NOW);
  if (lib == NULL) printf("%s\n", dlerror());
  return lib;
}

#endif
