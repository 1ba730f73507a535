// Co-simulation units of monitors, FMI 3.0: the sibling of the FMI 2.0 unit
// (codegen_fmu.h) with the same directory tree, identifier, UUID (here the
// instantiation token) and inputs, but typed value access: one getter and
// one setter per FMI 3.0 type (fmi3GetInt8, fmi3SetUInt32, fmi3GetString,
// ...), array variables offered as FMI 3.0 arrays, and a third special
// variable `time`.
//
//   int r = RV_generate_FMU3(monitor, "out/fm3", 3, cube, false, nullptr);  // 0 or 1
//
// With N inputs, `_output` has value reference N, `_soft_reset` N+1 and
// `time` N+2. The values of a call are placed one after another in its value
// array, an array input taking as many slots as it has elements (its entry
// of `dimension_table` in all.c).
#pragma once

#include "wardex/core/codegen/codegen_fmu.h"

#include <cstdio>
#include <string>

// modelDescription.xml of the FMI 3.0 unit. 0, or 1 after the failing
// step's message and "Error write FMU XML descriptions.\n" on err.
int fmu3_write_model_description(const char* path, const FmuUnit& unit, FILE* err);
// sources/all.c of the FMI 3.0 unit.
void fmu3_write_all_c(FILE* out, const FmuUnit& unit);
// The FMI 3.0 unit's Makefile.
void fmu3_write_makefile(FILE* out, const std::string& identifier);

// The typed value functions fmi3Get<type> and fmi3Set<type> of all.c, for
// the type's name ("Boolean", "Int8", ..., "String"), its bits and
// signedness: each serves the inputs whose values the type can hold (read)
// or that can hold the type's values (write).
void fmu3_write_getter(FILE* out, const FmuUnit& unit, const char* type, int bits, bool is_signed);
void fmu3_write_setter(FILE* out, const FmuUnit& unit, const char* type, int bits, bool is_signed);

// Writes the FMI 3.0 unit of the monitor under directory; as RV_generate_FMU.
int RV_generate_FMU3(RV_monitor_ptr monitor, const char* directory, int level, bdd_ptr cube,
                     bool wrapper, RV_bool_wrapping_print_fn wrapping_print);
