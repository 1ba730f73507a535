// Co-simulation units of monitors, FMI 2.0: a directory that an FMI importer
// builds and loads. RV_generate_FMU writes, under the unit's directory,
//
//   modelDescription.xml    the unit's inputs, its verdict output and soft reset
//   sources/monitor.c, .h   the C monitor with its scalar interface
//   sources/all.c           the FMI 2.0 functions over the monitor
//   Makefile                "make linux64" builds binaries/linux64/<id>.so and
//                           zips the directory into ../<id>.fmu
//
//   int r = RV_generate_FMU(monitor, "out/fm", 3, cube, false, nullptr);  // 0 or 1
//
// The inputs are the model's variables in the monitor's order, with value
// references 0 to N-1; the verdict output `_output` has N and the soft-reset
// input `_soft_reset` N+1. A master sets the inputs, calls fmi2DoStep once
// per observation and reads the verdict (0 unknown, 1 true, 2 false, 3
// out-of-model).
//
// The writers below work on a unit description (FmuUnit) so that they can
// be driven without a monitor; the FMI 3.0 unit (codegen_fmu3.h) shares the
// description, the identifier, the UUID and the directory helpers, and the
// parts of all.c both versions have (codegen_fmu_private.h).
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;

// The unit's identifier from its directory path: the last component (after
// trailing slashes), a leading underscore when it starts with a digit, every
// character other than a letter, digit or underscore turned into an
// underscore. "out/my-monitor/" gives "my_monitor", "3way" gives "_3way".
// Null for an empty last component, "." or "..", or when allocation fails; the
// caller frees the result with free().
char* fmu_model_identifier(const char* path);
// Writes the text form of a new time-based (version 1) UUID, 36 characters
// and the terminating zero, into buffer (at least 37 characters); 0.
int fmu_generate_uuid(char* buffer);
// Creates the directory with permissions 0775; 0 on success or when it
// exists already, -1 otherwise.
int fmu_mkdir(const char* path);

// The kinds of input a unit offers.
enum class FmuInputKind {
  BOOLEAN,
  SYMBOLIC_ENUM, // pure symbolic, or mixed integers and symbolic constants
  INTEGER_ENUM,
  UNSIGNED_WORD,
  SIGNED_WORD,
  INTEGER, // booleanizer wrapper only: an integer the wrapped atoms read
  REAL,    // booleanizer wrapper only: a real the wrapped atoms read
};

struct FmuInput {
  std::string name;           // the C text of the variable (of the array for an array input)
  FmuInputKind kind;          // of the variable (of the array's elements)
  int width = 0;              // words: their width in bits
  bool array_element = false; // FMI 2.0: an element of an array variable
  bool array = false;         // FMI 3.0: the input stands for a whole array
  int dimension = 1;          // FMI 3.0: the array's length, 1 for a scalar input
  int lower = 0;              // FMI 3.0: the array's lower bound
};

// The symbolic constants of the model with the integers the generated monitor
// stores for them.
struct FmuConstants {
  std::vector<std::optional<std::string>> by_value;  // K slots: value -> constant, or a hole
  std::vector<std::pair<std::string, int>> in_order; // in order of first appearance
};

struct FmuUnit {
  std::string identifier; // modelIdentifier: names the library and the archive
  std::string uuid;       // 36 characters, written in braces
  std::vector<FmuInput> inputs;
  FmuConstants constants;
  bool wrapper = false; // the booleanizer wrapper: integer and real inputs
};

// "<vendor>.wardex.<identifier>", the verdict type's and the enumeration
// type's names.
std::string fmu_model_name(const std::string& identifier);
extern const char* const FMU_VERDICT_TYPE_NAME;
extern const char* const FMU_ENUMERATION_TYPE_NAME;

// modelDescription.xml of the FMI 2.0 unit. 0, or 1 after the failing
// step's message and "Error write FMU XML descriptions.\n" on err.
int fmu_write_model_description(const char* path, const FmuUnit& unit, FILE* err);
// sources/all.c of the FMI 2.0 unit.
void fmu_write_all_c(FILE* out, const FmuUnit& unit);
// The FMI 2.0 unit's Makefile.
void fmu_write_makefile(FILE* out, const std::string& identifier);

// Shared by both units' all.c: the constant array (of the given string type)
// and the tests that turn a string into a constant's value in v_int.
void fmu_write_constant_array(FILE* out, const FmuConstants& constants, const char* string_type);
void fmu_write_constant_tests(FILE* out, const FmuConstants& constants, const char* indent);

// Writes the FMI 2.0 unit of the monitor (whose automaton is synthesised by
// the C generator) under directory. 0, or 1 after a message on the error
// stream. With the booleanizer wrapper (the model was booleanized) the unit's
// inputs are the integer and real variables the booleanizer's atoms read,
// which the generated monitor turns into its Boolean observables.
int RV_generate_FMU(RV_monitor_ptr monitor, const char* directory, int level, bdd_ptr cube,
                    bool wrapper, RV_bool_wrapping_print_fn wrapping_print);
