// The model-language dumper: each snippet of the dump walk becomes the text
// of the model language that declares it.
#include "tessel/core/hrc/dumpers/HrcDumperSmv.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

namespace {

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

void HrcDumperSmv::dump_snippet(int kind, const HrcSnippetInfo& info) {
  ErrorMgr_ptr em = TesselEnv_errors(environment);
  auto nl = [this] { hrc_dumper_nl(this); };
  // A constraint, fairness or property item: keyword and body, then ";" and
  // an empty line.
  auto section = [&](const char* keyword) {
    if (info.begins()) {
      write(keyword);
      dump_node(info.n1);
    }
    if (info.ends()) {
      write(";");
      nl();
      nl();
    }
  };
  switch (kind) {
  case HDS_HRC_TOP:
    if (info.begins()) {
      dump_header("");
      dump_annotations();
    }
    break;
  case HDS_MOD:
    if (info.begins()) {
      dump_header("");
      write("MODULE ");
    }
    if (info.ends()) dump_header("End of module");
    break;
  case HDS_MOD_NAME:
    if (info.begins()) {
      dump_node(info.n1);
      if (use_mod_suffix && !HrcNode_is_root(info.hrcNode)) write("_hrc");
    }
    break;
  case HDS_LIST_MOD_FORMAL_PARAMS:
    if (info.begins() && !info.list_is_empty) write("(");
    if (info.ends()) {
      if (!info.list_is_empty) write(")");
      nl();
    }
    break;
  case HDS_MOD_FORMAL_PARAM:
  case HDS_MOD_INSTANCE_ACTUAL_PARAM:
    if (info.begins()) {
      dump_node(info.n1);
      if (!info.last) write(", ");
    }
    break;
  case HDS_LIST_MOD_INSTANCES:
    if (info.begins() && !info.list_is_empty) {
      switch (info.symb_cat) {
      case HRC_SYMB_CAT_STATE_VAR:
        write("VAR");
        break;
      case HRC_SYMB_CAT_INPUT_VAR:
        write("IVAR");
        break;
      case HRC_SYMB_CAT_FROZEN_VAR:
        write("FROZENVAR");
        break;
      default:
        ErrorMgr_internal_error(em, "Unexpected type of list of mod instances");
      }
      nl();
    }
    break;
  case HDS_MOD_INSTANCE:
    if (info.ends()) {
      write(";");
      nl();
    }
    break;
  case HDS_MOD_INSTANCE_VARNAME:
    if (info.begins()) dump_node(info.n1);
    break;
  case HDS_MOD_INSTANCE_MODNAME:
    if (info.begins()) {
      write(" : ");
      dump_node(info.n1);
      if (use_mod_suffix) write("_hrc");
    }
    break;
  case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
    if (!info.list_is_empty) write(info.begins() ? "(" : ")");
    break;
  case HDS_LIST_SYMBOLS:
    if (info.list_is_empty) break;
    if (info.begins()) {
      switch (info.symb_cat) {
      case HRC_SYMB_CAT_CONSTANT:
        write("CONSTANTS ");
        break;
      case HRC_SYMB_CAT_FROZEN_VAR:
        write("FROZENVAR");
        nl();
        break;
      case HRC_SYMB_CAT_STATE_VAR:
        write("VAR");
        nl();
        break;
      case HRC_SYMB_CAT_INPUT_VAR:
        write("IVAR");
        nl();
        break;
      case HRC_SYMB_CAT_DEFINE:
        write("DEFINE");
        nl();
        break;
      case HRC_SYMB_CAT_FROZEN_FUN:
        HrcDumper_refuse_functions(this, info, "smv");
      default:
        ErrorMgr_internal_error(em, "Unexpected type of list of symbols");
      }
    }
    if (info.ends()) {
      if (info.symb_cat == HRC_SYMB_CAT_CONSTANT) {
        write(";");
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
        dump_node(info.n1);
        write(" : ");
        dump_var_type(info.n2);
        break;
      case HRC_SYMB_CAT_CONSTANT:
        dump_node(info.n1);
        break;
      case HRC_SYMB_CAT_DEFINE:
        dump_node(info.n1);
        write(" := ");
        dump_node(info.n2);
        break;
      default:
        ErrorMgr_internal_error(em, "Unexpected symbol type");
      }
    }
    if (info.ends()) {
      if (info.symb_cat == HRC_SYMB_CAT_CONSTANT) {
        if (!info.last) write(", ");
      } else {
        write(";");
        nl();
      }
    }
    break;
  case HDS_LIST_ASSIGNS:
    if (info.begins() && !info.list_is_empty) {
      write("ASSIGN");
      nl();
    }
    break;
  case HDS_ASSIGN_INIT:
  case HDS_ASSIGN_INVAR:
  case HDS_ASSIGN_NEXT:
    if (info.begins()) {
      if (kind == HDS_ASSIGN_INIT) write("init(");
      if (kind == HDS_ASSIGN_NEXT) write("next(");
      dump_node(info.n1);
      write(kind == HDS_ASSIGN_INVAR ? " := " : ") := ");
      dump_node(info.n2);
    }
    if (info.ends()) {
      write(";");
      nl();
      if (kind == HDS_ASSIGN_NEXT) nl();
    }
    break;
  case HDS_CONSTRAINT_INIT:
    section("INIT ");
    break;
  case HDS_CONSTRAINT_INVAR:
    section("INVAR ");
    break;
  case HDS_CONSTRAINT_TRANS:
    section("TRANS ");
    break;
  case HDS_JUSTICE:
    section("JUSTICE ");
    break;
  case HDS_COMPASSION:
    if (info.begins()) {
      write("COMPASSION (");
      dump_node(info.n1);
      write(", ");
      dump_node(info.n2);
      write(")");
    }
    if (info.ends()) {
      write(";");
      nl();
      nl();
    }
    break;
  case HDS_SPEC:
    if (info.begins()) {
      write(spec_keyword(this, info.spec_type));
      write(" ");
      if (info.n1 != Nil) {
        write("NAME ");
        dump_node(info.n1);
        write(" := ");
      }
      dump_node(info.n2);
    }
    if (info.ends()) {
      write(";");
      nl();
      nl();
    }
    break;
  case HDS_LIST_SYNTAX_ERRORS:
    if (!info.list_is_empty)
      dump_header(info.begins() ? "Syntactic Errors" : "End of Syntactic Errors");
    break;
  case HDS_ERROR:
    if (info.begins()) {
      dump_comment("");
      write("File ");
      write(info.error.filename != nullptr ? info.error.filename : "stdin");
      write(": line " + std::to_string(info.error.lineno) + ": ");
      if (info.error.token != nullptr) {
        write("at token \"");
        write(info.error.token);
        write("\"");
      }
      write(": ");
      write(info.error.message != nullptr ? info.error.message : "");
      nl();
    }
    break;
  case HDS_LIST_MODS:
  case HDS_LIST_CONSTRAINTS:
  case HDS_LIST_FAIRNESS:
  case HDS_LIST_SPECS:
  case HDS_COMPILER_INFO:
    break;
  default:
    HrcDumper::dump_snippet(kind, info);
  }
}

void HrcDumperSmv::dump_comment(const char* text) {
  write("-- ");
  write(text);
}

void HrcDumperSmv::dump_header(const char* text) {
  const std::string rule(static_cast<std::size_t>(columns), '=');
  hrc_dumper_nl(this);
  dump_comment(rule.c_str());
  hrc_dumper_nl(this);
  if (text[0] == '\0') return;
  const int length = static_cast<int>(std::string(text).size());
  const int spaces = (columns - length - 3) / 2 - 1;
  dump_comment((std::string(spaces > 0 ? spaces : 0, ' ') + text).c_str());
  hrc_dumper_nl(this);
  dump_comment(rule.c_str());
  hrc_dumper_nl(this);
}

HrcDumper_ptr HrcDumperSmv_create(TesselEnv_ptr env, FILE* output) {
  return new HrcDumperSmv(env, output);
}

void hrc_dumper_smv_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info) {
  static_cast<HrcDumperSmv*>(self)->HrcDumperSmv::dump_snippet(kind, *info);
}

void hrc_dumper_smv_dump_comment(HrcDumper_ptr self, const char* text) {
  static_cast<HrcDumperSmv*>(self)->HrcDumperSmv::dump_comment(text);
}

void hrc_dumper_smv_dump_header(HrcDumper_ptr self, const char* text) {
  static_cast<HrcDumperSmv*>(self)->HrcDumperSmv::dump_header(text);
}
