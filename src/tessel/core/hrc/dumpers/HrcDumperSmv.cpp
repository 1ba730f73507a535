// The model-language dumper: each snippet of the dump walk becomes the text
// of the model language that declares it.
#include "tessel/core/hrc/dumpers/HrcDumperSmv.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

namespace {

// Gives the keyword without a trailing space, which the HDS_SPEC case adds. The default branch
// returns nothing, so it relies on the internal error not coming back.
const char* spec_keyword(HrcDumper_ptr self, unsigned kind) {
  switch (kind) {
  case HRC_SPEC_CTL:
    return "CTLSPEC";
  case HRC_SPEC_LTL:
    return "LTLSPEC";
  case HRC_SPEC_PSL:
    return "PSLSPEC";
  case HRC_SPEC_INVAR:
    return "INVARSPEC";
  case HRC_SPEC_COMPUTE:
    return "COMPUTE";
  default:
    ErrorMgr_internal_error(TesselEnv_errors(self->environment), "Invalid property type");
  }
}

} // namespace

namespace {

// One snippet of the dump walk written by an smv dumper, by what the snippet
// declares: each part writes the kinds it knows and answers false for the
// others.
struct SmvSnippet {
  // Both references are borrowed from the running dump_snippet call, so a SmvSnippet must not
  // outlive that call.
  HrcDumperSmv& d;
  const HrcSnippetInfo& info;
  ErrorMgr_ptr em;

  void nl() const { hrc_dumper_nl(&d); }
  // A constraint, fairness or property item: keyword and body, then ";"
  // and an empty line.
  void item(const char* keyword) const {
    // Begin and end are tested one after the other, not as alternatives, so a snippet that carries
    // both flags is written whole in one call: "INIT ", the expression, ";", a newline and an
    // empty line.
    if (info.begins()) {
      d.write(keyword);
      d.dump_node(info.n1);
    }
    if (info.ends()) {
      d.write(";");
      nl();
      nl();
    }
  }
  // The module, its parameters and its instances.
  bool module(int kind) const;
  // The lists of symbols and their declarations.
  bool symbols(int kind) const;
  // Assignments, constraints, fairness and properties.
  bool body(int kind) const;
  // Syntax errors of the model read.
  bool errors(int kind) const;
};

// Returning true means the kind belongs here even if nothing was written for it. False lets
// dump_snippet try the next part.
bool SmvSnippet::module(int kind) const {
  switch (kind) {
  case HDS_HRC_TOP:
    if (info.begins()) {
      // With an empty text the header is one rule of "=" without a title.
      d.dump_header("");
      d.dump_annotations();
    }
    break;
  case HDS_MOD:
    if (info.begins()) {
      d.dump_header("");
      // No newline follows, because the module name and the formal parameters continue this line
      // in later snippets.
      d.write("MODULE ");
    }
    if (info.ends()) d.dump_header("End of module");
    break;
  case HDS_MOD_NAME:
    if (info.begins()) {
      d.dump_node(info.n1);
      // The root keeps its plain name. The other modules get the suffix that the instance
      // declarations also write, so that the two names match.
      if (d.use_mod_suffix && !HrcNode_is_root(info.hrcNode)) d.write("_hrc");
    }
    break;
  case HDS_LIST_MOD_FORMAL_PARAMS:
    if (info.begins() && !info.list_is_empty) d.write("(");
    // The newline is written even for an empty list because it ends the MODULE line. Without
    // parameters the line is "MODULE m", with two it is "MODULE m(a, b)".
    if (info.ends()) {
      if (!info.list_is_empty) d.write(")");
      nl();
    }
    break;
  case HDS_MOD_FORMAL_PARAM:
  case HDS_MOD_INSTANCE_ACTUAL_PARAM:
    if (info.begins()) {
      d.dump_node(info.n1);
      // The separator follows each parameter but the last, so a list of one has no comma.
      if (!info.last) d.write(", ");
    }
    break;
  case HDS_LIST_MOD_INSTANCES:
    if (info.begins() && !info.list_is_empty) {
      // Instances are declared like variables, so the category picks the section keyword. Only
      // these three categories can hold instances, and others stop the dump.
      switch (info.symb_cat) {
      case HRC_SYMB_CAT_STATE_VAR:
        d.write("VAR");
        break;
      case HRC_SYMB_CAT_INPUT_VAR:
        d.write("IVAR");
        break;
      case HRC_SYMB_CAT_FROZEN_VAR:
        d.write("FROZENVAR");
        break;
      default:
        ErrorMgr_internal_error(em, "Unexpected type of list of mod instances");
      }
      nl();
    }
    break;
  case HDS_MOD_INSTANCE:
    // Nothing is written at the beginning: the name, the module name and the actual parameters
    // come from their own snippets, and together they give a line such as "x : m_hrc(a, b);".
    if (info.ends()) {
      d.write(";");
      nl();
    }
    break;
  case HDS_MOD_INSTANCE_VARNAME:
    if (info.begins()) d.dump_node(info.n1);
    break;
  case HDS_MOD_INSTANCE_MODNAME:
    if (info.begins()) {
      d.write(" : ");
      d.dump_node(info.n1);
      // There is no test for the root here, as every instance declaration takes the suffix. It
      // must stay the same text as in HDS_MOD_NAME.
      if (d.use_mod_suffix) d.write("_hrc");
    }
    break;
  case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
    // A call that is not a beginning writes the closing parenthesis. An instance without actual
    // parameters gets no parentheses.
    if (!info.list_is_empty) d.write(info.begins() ? "(" : ")");
    break;
  default:
    return false;
  }
  return true;
}

bool SmvSnippet::symbols(int kind) const {
  switch (kind) {
  case HDS_LIST_SYMBOLS:
    // The break leaves the outer switch, so an empty list counts as handled, and its category is
    // not even looked at.
    if (info.list_is_empty) break;
    if (info.begins()) {
      switch (info.symb_cat) {
      case HRC_SYMB_CAT_CONSTANT:
        // Constants share one line, "CONSTANTS a, b;", so no newline follows the keyword as it
        // does for the other categories.
        d.write("CONSTANTS ");
        break;
      case HRC_SYMB_CAT_FROZEN_VAR:
        d.write("FROZENVAR");
        nl();
        break;
      case HRC_SYMB_CAT_STATE_VAR:
        d.write("VAR");
        nl();
        break;
      case HRC_SYMB_CAT_INPUT_VAR:
        d.write("IVAR");
        nl();
        break;
      case HRC_SYMB_CAT_DEFINE:
        d.write("DEFINE");
        nl();
        break;
      case HRC_SYMB_CAT_FROZEN_FUN:
        // There is no break: should this call come back, control runs into the default branch and
        // its internal error.
        HrcDumper_refuse_functions(&d, info, "smv");
      default:
        ErrorMgr_internal_error(em, "Unexpected type of list of symbols");
      }
    }
    if (info.ends()) {
      // The constants write only commas between themselves, so the list has to close the line. The
      // other categories end each symbol with their own ";" and need just the empty line below.
      if (info.symb_cat == HRC_SYMB_CAT_CONSTANT) {
        d.write(";");
        nl();
      }
      nl();
    }
    break;
  case HDS_SYMBOL:
    if (info.begins()) {
      switch (info.symb_cat) {
      case HRC_SYMB_CAT_FROZEN_VAR:
      case HRC_SYMB_CAT_STATE_VAR:
      case HRC_SYMB_CAT_INPUT_VAR:
        d.dump_node(info.n1);
        d.write(" : ");
        // For a variable n2 is its type, which dump_var_type prints. For a define n2 is the body,
        // an ordinary expression.
        d.dump_var_type(info.n2);
        break;
      case HRC_SYMB_CAT_CONSTANT:
        d.dump_node(info.n1);
        break;
      case HRC_SYMB_CAT_DEFINE:
        d.dump_node(info.n1);
        d.write(" := ");
        d.dump_node(info.n2);
        break;
      default:
        ErrorMgr_internal_error(em, "Unexpected symbol type");
      }
    }
    if (info.ends()) {
      if (info.symb_cat == HRC_SYMB_CAT_CONSTANT) {
        // Constants are separated and not terminated here, since the end of the list writes the
        // ";".
        if (!info.last) d.write(", ");
      } else {
        d.write(";");
        nl();
      }
    }
    break;
  default:
    return false;
  }
  return true;
}

bool SmvSnippet::body(int kind) const {
  switch (kind) {
  case HDS_LIST_ASSIGNS:
    if (info.begins() && !info.list_is_empty) {
      d.write("ASSIGN");
      nl();
    }
    break;
  case HDS_ASSIGN_INIT:
  case HDS_ASSIGN_INVAR:
  case HDS_ASSIGN_NEXT:
    if (info.begins()) {
      if (kind == HDS_ASSIGN_INIT) d.write("init(");
      if (kind == HDS_ASSIGN_NEXT) d.write("next(");
      d.dump_node(info.n1);
      // INIT and NEXT have opened a parenthesis that must be closed, INVAR has not. The results
      // are "init(x) := e;", "next(x) := e;" and "x := e;".
      d.write(kind == HDS_ASSIGN_INVAR ? " := " : ") := ");
      d.dump_node(info.n2);
    }
    if (info.ends()) {
      d.write(";");
      nl();
      // Only the next assignment is followed by an empty line.
      if (kind == HDS_ASSIGN_NEXT) nl();
    }
    break;
  case HDS_CONSTRAINT_INIT:
    item("INIT ");
    break;
  case HDS_CONSTRAINT_INVAR:
    item("INVAR ");
    break;
  case HDS_CONSTRAINT_TRANS:
    item("TRANS ");
    break;
  case HDS_JUSTICE:
    item("JUSTICE ");
    break;
  case HDS_COMPASSION:
    // This cannot go through item, which writes a single expression. Compassion takes the pair n1
    // and n2 inside parentheses.
    if (info.begins()) {
      d.write("COMPASSION (");
      d.dump_node(info.n1);
      d.write(", ");
      d.dump_node(info.n2);
      d.write(")");
    }
    if (info.ends()) {
      d.write(";");
      nl();
      nl();
    }
    break;
  case HDS_SPEC:
    if (info.begins()) {
      d.write(spec_keyword(&d, info.spec_type));
      d.write(" ");
      // n1 is the optional property name and n2 the expression. A named property reads "LTLSPEC
      // NAME p := e;", an unnamed one "LTLSPEC e;".
      if (info.n1 != Nil) {
        d.write("NAME ");
        d.dump_node(info.n1);
        d.write(" := ");
      }
      d.dump_node(info.n2);
    }
    if (info.ends()) {
      d.write(";");
      nl();
      nl();
    }
    break;
  default:
    return false;
  }
  return true;
}

bool SmvSnippet::errors(int kind) const {
  switch (kind) {
  case HDS_LIST_SYNTAX_ERRORS:
    if (!info.list_is_empty)
      d.dump_header(info.begins() ? "Syntactic Errors" : "End of Syntactic Errors");
    break;
  case HDS_ERROR:
    if (info.begins()) {
      // The empty comment writes just "-- " and leaves the line open, so the writes that follow
      // stay inside a comment of the model language.
      d.dump_comment("");
      d.write("File ");
      // Null strings are replaced or skipped before they reach write. A missing file name is shown
      // as "stdin".
      d.write(info.error.filename != nullptr ? info.error.filename : "stdin");
      d.write(": line " + std::to_string(info.error.lineno) + ": ");
      if (info.error.token != nullptr) {
        d.write("at token \"");
        d.write(info.error.token);
        d.write("\"");
      }
      d.write(": ");
      d.write(info.error.message != nullptr ? info.error.message : "");
      nl();
    }
    break;
  default:
    return false;
  }
  return true;
}

} // namespace

void HrcDumperSmv::dump_snippet(int kind, const HrcSnippetInfo& info) {
  const SmvSnippet snippet{*this, info, TesselEnv_errors(environment)};
  // The parts know disjoint kinds, so their order does not change the output. The chain stops at
  // the first one that answers true.
  if (snippet.module(kind) || snippet.symbols(kind) || snippet.body(kind) || snippet.errors(kind))
    return;
  switch (kind) {
  case HDS_LIST_MODS:
  case HDS_LIST_CONSTRAINTS:
  case HDS_LIST_FAIRNESS:
  case HDS_LIST_SPECS:
  case HDS_COMPILER_INFO:
    // Lists with nothing of their own to write.
    break;
  default:
    // Kinds that no part claims end up here, HDS_ASSIGN_URGENT and HDS_CONSTRAINT_URGENT among
    // them, and the base dumper decides what becomes of them.
    HrcDumper::dump_snippet(kind, info);
  }
}

// The mark is written once, at the start, so the text has to be a single line. The caller ends
// that line.
void HrcDumperSmv::dump_comment(const char* text) {
  write("-- ");
  write(text);
}

void HrcDumperSmv::dump_header(const char* text) {
  // columns must not be negative, since the cast would turn it into a huge length.
  const std::string rule(static_cast<std::size_t>(columns), '=');
  hrc_dumper_nl(this);
  dump_comment(rule.c_str());
  hrc_dumper_nl(this);
  if (text[0] == '\0') return;
  const int length = static_cast<int>(std::string(text).size());
  // Centres the text. With 79 columns and the 13 characters of "End of module" this is (79 - 13 -
  // 3) / 2 - 1 = 30 spaces. A text wider than the columns gives a negative number, which the next
  // line turns into 0 before it becomes a string length.
  const int spaces = (columns - length - 3) / 2 - 1;
  dump_comment((std::string(spaces > 0 ? spaces : 0, ' ') + text).c_str());
  hrc_dumper_nl(this);
  dump_comment(rule.c_str());
  hrc_dumper_nl(this);
}

HrcDumper_ptr HrcDumperSmv_create(TesselEnv_ptr env, FILE* output) {
  return new HrcDumperSmv(env, output);
}

// The qualified call skips virtual dispatch, so an override in a derived class can use this
// function for the basic behaviour without calling itself. self must really be an HrcDumperSmv, as
// the cast does not check it.
void hrc_dumper_smv_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info) {
  static_cast<HrcDumperSmv*>(self)->HrcDumperSmv::dump_snippet(kind, *info);
}

void hrc_dumper_smv_dump_comment(HrcDumper_ptr self, const char* text) {
  static_cast<HrcDumperSmv*>(self)->HrcDumperSmv::dump_comment(text);
}

// Only the header itself is bound to this class. The lines inside it still go through the virtual
// dump_comment, so a derived comment style applies to them.
void hrc_dumper_smv_dump_header(HrcDumper_ptr self, const char* text) {
  static_cast<HrcDumperSmv*>(self)->HrcDumperSmv::dump_header(text);
}
