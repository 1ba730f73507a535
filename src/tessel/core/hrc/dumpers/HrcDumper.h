// The base of the module-hierarchy dumpers. A dump is a fixed walk over the
// hierarchy (Hrc_DumpModel, hrc.h) that hands a sequence of snippets (begin
// and end of the dump, of the module list, of each module and section, and
// every declaration, assignment, constraint and property) to a dumper; the
// dumper decides what text each snippet writes. HrcDumperDebug,
// HrcDumperSmv and HrcDumperXml derive from it, and so may dumpers of other
// packages: they override dump_snippet for the kinds they change and hand
// the others to the class they derive from.
//
//   HrcDumper_ptr d = HrcDumperSmv_create(env, file);  // owns file from now on
//   HrcDumper_enable_mod_suffix(d, true);
//   Hrc_DumpModel(root, d);                          // errors unwind (ErrorMgr)
//   HrcDumper_destroy(d);                            // closes file
//
// The output is closed when the dumper is destroyed, unless it is null, the
// process's standard output or error, or the stream manager's output or
// error stream. Every piece of text a dumper writes is preceded by
// hrc_dumper_dump_indent, so indentation appears exactly at line starts.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <cstdio>
#include <functional>
#include <string>

class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;

// The snippet kinds of a dump walk; the numbers are fixed.
enum HrcDumperSnippet {
  HDS_HRC_TOP = 1,
  HDS_LIST_MODS = 2,
  HDS_MOD = 3,
  HDS_MOD_NAME = 4,
  HDS_LIST_MOD_FORMAL_PARAMS = 5,
  HDS_MOD_FORMAL_PARAM = 6,
  HDS_LIST_MOD_INSTANCES = 7,
  HDS_MOD_INSTANCE = 8,
  HDS_MOD_INSTANCE_VARNAME = 9,
  HDS_MOD_INSTANCE_MODNAME = 10,
  HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS = 11,
  HDS_MOD_INSTANCE_ACTUAL_PARAM = 12,
  HDS_LIST_SYMBOLS = 13,
  HDS_SYMBOL = 14,
  HDS_LIST_ASSIGNS = 15,
  HDS_ASSIGN_INIT = 16,
  HDS_ASSIGN_INVAR = 17,
  HDS_ASSIGN_NEXT = 18,
  HDS_ASSIGN_URGENT = 19, // accepted by no dumper of the framework but the XML one
  HDS_LIST_CONSTRAINTS = 20,
  HDS_CONSTRAINT_INIT = 21,
  HDS_CONSTRAINT_INVAR = 22,
  HDS_CONSTRAINT_TRANS = 23,
  HDS_CONSTRAINT_URGENT = 24,
  HDS_LIST_FAIRNESS = 25,
  HDS_JUSTICE = 26,
  HDS_COMPASSION = 27,
  HDS_LIST_SPECS = 28,
  HDS_SPEC = 29,
  HDS_COMPILER_INFO = 30,
  HDS_LIST_SYNTAX_ERRORS = 31,
  HDS_ERROR = 32,
  HDS_LIST_PRED_MIRROR = 33,
  HDS_PRED = 34,
  HDS_MIRROR = 35,
  HDS_KLTL_PROBLEM = 36,
  HDS_PSYNTH_PROBLEM = 37,
  HDS_PROPERTY_PATTERN = 38,
};

// Snippet stages: a list or a module begins, ends, or an item is both.
enum : unsigned {
  HRC_STAGE_BEGIN = 1,
  HRC_STAGE_END = 2,
  HRC_STAGE_BEGIN_END = 3,
};

// The symbol categories of HDS_LIST_SYMBOLS and HDS_SYMBOL; the list of
// module instances carries HRC_SYMB_CAT_STATE_VAR.
enum : unsigned {
  HRC_SYMB_CAT_CONSTANT = 1,
  HRC_SYMB_CAT_FROZEN_VAR = 2,
  HRC_SYMB_CAT_STATE_VAR = 3,
  HRC_SYMB_CAT_INPUT_VAR = 4,
  HRC_SYMB_CAT_DEFINE = 12, // defines and array defines
  HRC_SYMB_CAT_FROZEN_FUN = 13,
};

// The property kinds of HDS_SPEC: the property type codes of the properties.
enum : unsigned {
  HRC_SPEC_CTL = 102,
  HRC_SPEC_LTL = 103,
  HRC_SPEC_PSL = 104,
  HRC_SPEC_INVAR = 105,
  HRC_SPEC_COMPUTE = 106,
};

// One snippet, reused and overwritten for every snippet of a walk.
struct HrcSnippetInfo {
  bool begins() const { return (stage & HRC_STAGE_BEGIN) != 0; }
  bool ends() const { return (stage & HRC_STAGE_END) != 0; }

  unsigned stage = 0; // HRC_STAGE_*
  node_ptr n1 = Nil;
  node_ptr n2 = Nil; // for HDS_MOD the module's line (NODE_FROM_INT)
  struct {
    int lineno = 0;
    const char* filename = nullptr; // null for the standard input
    const char* message = nullptr;
    const char* token = nullptr; // null when none
  } error;
  unsigned symb_cat = 0;         // HRC_SYMB_CAT_*
  unsigned spec_type = 0;        // HRC_SPEC_*
  bool last = false;             // the last item of its list
  bool list_is_empty = false;    // on list snippets
  HrcNode_ptr hrcNode = nullptr; // the node being dumped
};
typedef HrcSnippetInfo* HrcDumperInfo_ptr;

class HrcDumper;
typedef HrcDumper* HrcDumper_ptr;

class HrcDumper : public EnvObject {
public:
  HrcDumper(TesselEnv_ptr env, FILE* output);
  HrcDumper(const HrcDumper&) = delete;
  HrcDumper& operator=(const HrcDumper&) = delete;
  ~HrcDumper() override;
  void finalize(void* arg) override;

  // Accepts the kinds 1-18 and 20-38 and writes nothing; any other kind is
  // the internal error "Unexpected node %d".
  virtual void dump_snippet(int kind, const HrcSnippetInfo& info);
  // Comments, headers and annotations exist only in formats that have them:
  // a dumper that uses them overrides them.
  virtual void dump_comment(const char* text);
  virtual void dump_header(const char* text);
  virtual void dump_annotations();
  // The expression printed by the dumper's printer.
  virtual void dump_node(node_ptr n);
  // A variable type in the model language; an unsupported type is the
  // internal error "Type %d not supported by hrc emitter.\n".
  virtual void dump_var_type(node_ptr type);

  // Writes text (at the indentation when it starts a line).
  void write(const char* text);
  void write(const std::string& text) { write(text.c_str()); }
  // What the body writes, captured (without indentation) instead of written.
  std::string capture(const std::function<void()>& body);

  MasterPrinter_ptr printer; // not owned
  FILE* output;              // see the header's opening comment
  bool use_indentation = true;
  int indent = 0;              // current level
  std::size_t indent_size = 4; // spaces per level
  bool indent_pending = false; // at a line start
  int columns = 79;            // width of the model-language header rules
  bool use_mod_suffix = false; // "_hrc" after the names of non-root modules
};

#define HRC_DUMPER(x) (static_cast<HrcDumper_ptr>(x))

HrcDumper_ptr HrcDumper_create(TesselEnv_ptr env, FILE* output);
void HrcDumper_destroy(HrcDumper_ptr self);

void HrcDumper_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info);
void HrcDumper_dump_var_type(HrcDumper_ptr self, node_ptr type);
void HrcDumper_dump_annotations(HrcDumper_ptr self);
void HrcDumper_enable_indentation(HrcDumper_ptr self, bool flag);
void HrcDumper_enable_mod_suffix(HrcDumper_ptr self, bool flag);
void HrcDumper_inc_indent(HrcDumper_ptr self);
void HrcDumper_dec_indent(HrcDumper_ptr self);

// For formats without a form for function declarations: refuses those of
// the module being dumped, at the line of the first one.
[[noreturn]] void HrcDumper_refuse_functions(HrcDumper_ptr self, const HrcSnippetInfo& info,
                                             const char* format);

// The base bindings, for derived dumpers that leave a case to the base.
void hrc_dumper_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info);
void hrc_dumper_dump_var_type(HrcDumper_ptr self, node_ptr type);
// At a line start with indentation enabled, writes the indentation.
void hrc_dumper_dump_indent(HrcDumper_ptr self);
// A newline; the next piece of text starts a line.
void hrc_dumper_nl(HrcDumper_ptr self);
