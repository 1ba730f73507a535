// The debug format: a trace of the snippets the dump walk emits.
#include "tessel/core/hrc/dumpers/HrcDumperDebug.h"

namespace {

// Indexed by snippet kind; the kinds from HDS_LIST_PRED_MIRROR on have none.
constexpr const char* SNIPPET_NAMES[] = {
    nullptr,
    "HDS_HRC_TOP",
    "HDS_LIST_MODS",
    "HDS_MOD",
    "HDS_MOD_NAME",
    "HDS_LIST_MOD_FORMAL_PARAMS",
    "HDS_MOD_FORMAL_PARAM",
    "HDS_LIST_MOD_INSTANCES",
    "HDS_MOD_INSTANCE",
    "HDS_MOD_INSTANCE_VARNAME",
    "HDS_MOD_INSTANCE_MODNAME",
    "HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
    "HDS_MOD_INSTANCE_ACTUAL_PARAM",
    "HDS_LIST_SYMBOLS",
    "HDS_SYMBOL",
    "HDS_LIST_ASSIGNS",
    "HDS_ASSIGN_INIT",
    "HDS_ASSIGN_INVAR",
    "HDS_ASSIGN_NEXT",
    nullptr,
    "HDS_LIST_CONSTRAINTS",
    "HDS_CONSTRAINT_INIT",
    "HDS_CONSTRAINT_INVAR",
    "HDS_CONSTRAINT_TRANS",
    "HDS_CONSTRAINT_URGENT",
    "HDS_LIST_FAIRNESS",
    "HDS_JUSTICE",
    "HDS_COMPASSION",
    "HDS_LIST_SPECS",
    "HDS_SPEC",
    "HDS_COMPILER_INFO",
    "HDS_LIST_SYNTAX_ERRORS",
    "HDS_ERROR",
};

} // namespace

// The bound comes from the table itself, which holds 33 entries, so the table and the check stay
// in step. Kind 32 gives "HDS_ERROR", kind 33 and negative kinds give null, and so do 0 and 19,
// which are inside the table but hold null.
const char* HrcDumperDebug_snippet_name(int kind) {
  constexpr int count = sizeof(SNIPPET_NAMES) / sizeof(SNIPPET_NAMES[0]);
  return kind >= 0 && kind < count ? SNIPPET_NAMES[kind] : nullptr;
}

void HrcDumperDebug::dump_snippet(int kind, const HrcSnippetInfo& info) {
  const char* name = HrcDumperDebug_snippet_name(kind);
  // This test has to come before the writes, since a null name must not reach write.
  if (name == nullptr) {
    HrcDumper::dump_snippet(kind, info);
    return;
  }
  // The two flags are tested separately because one call may carry both. Such a call prints "Begin
  // End HDS_SYMBOL" on a single line.
  if (info.begins()) write("Begin ");
  if (info.ends()) write("End ");
  write(name);
  hrc_dumper_nl(this);
}

HrcDumper_ptr HrcDumperDebug_create(TesselEnv_ptr env, FILE* output) {
  return new HrcDumperDebug(env, output);
}
