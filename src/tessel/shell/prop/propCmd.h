// The property commands (show_property): registration and removal, and the
// checks of property indices given as text that the commands naming a
// property share.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class PropDbAccessor;
typedef PropDbAccessor* PropDbAccessor_ptr;

void PropPkg_init_cmd(TesselEnv_ptr env);
void PropPkg_quit_cmd(TesselEnv_ptr env);

// 0 when the index names a property of the database, else 1 after saying why
// (no property at all, out of range, an empty slot).
int PropShell_check_prop_index(PropDbAccessor_ptr dba, int index);
// The index written as a decimal integer in the text, when it is valid;
// -1 after an error message otherwise.
int PropShell_get_prop_index_from_string(PropDbAccessor_ptr dba, const char* text);
