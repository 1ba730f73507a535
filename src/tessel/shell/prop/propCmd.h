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
// The index of the property with the name, when there is one; -1 after
// "No property named" otherwise.
int PropShell_get_prop_index_from_name(PropDbAccessor_ptr dba, const char* name);

// What the options of the checking commands chose: output to the pager
// (-m) or a file (-o), and the property by index (-n), name (-P) or text (-p).
struct PropShell_Selection {
  bool pager = false;
  const char* file = nullptr;
  int index = -1;                // -n or -P
  const char* formula = nullptr; // -p
  bool chosen() const { return index != -1 || formula != nullptr; }
};
// Parses "hmo:n:p:P:": 0 with the selection, 1 for a bad index or name
// (reported), 2 for a misuse (the caller prints the usage).
int PropShell_parse_selection(TesselEnv_ptr env, int argc, char** argv, PropShell_Selection& sel);
