// The extended XML dumper, and the start-up that installs both extended
// dumpers.
#include "caldra/core/hrc/dumpers/CaldraHrcDumperXml.h"

#include "caldra/core/hrc/dumpers/CaldraHrcDumperSmv.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <string>

void CaldraHrcDumperXml::dump_snippet(int kind, const HrcSnippetInfo& info) {
  const bool functions =
      (kind == HDS_LIST_SYMBOLS || kind == HDS_SYMBOL) && info.symb_cat == HRC_SYMB_CAT_FROZEN_FUN;
  // The test relies on the order of the enumerators: a kind placed between these two bounds is
  // taken as extended and, without a case of its own, is written as a property pattern.
  if (!functions && (kind < HDS_LIST_PRED_MIRROR || kind > HDS_PROPERTY_PATTERN)) {
    HrcDumperXml::dump_snippet(kind, info);
    return;
  }
  auto open = [&](const char* tag) { write(std::string("<") + tag + ">"); };
  // The line break follows closing tags only, so the text of an element stays directly between its
  // tags.
  auto close = [&](const char* tag) {
    write(std::string("</") + tag + ">");
    if (use_indentation) hrc_dumper_nl(this);
  };
  auto open_lined = [&](const char* tag, node_ptr n) {
    char buf[150];
    // A Nil node has no line to read and is written with lineno 0. The check after the call guards
    // against a tag that does not fit the buffer.
    const int chars = std::snprintf(buf, sizeof(buf), "<%s lineno=\"%d\">", tag,
                                    n == Nil ? 0 : node_get_lineno(n));
    SNPRINTF_CHECK(chars, sizeof(buf));
    write(buf);
  };
  auto leaf = [&](const char* tag, node_ptr n) {
    open(tag);
    dump_escaped_node(n);
    close(tag);
  };
  // An element opened at the begin stage, closed at the end stage.
  auto element = [&](const char* tag, node_ptr lined, auto&& body) {
    // Both stages are tested on their own, so the element comes out whole whether begin and end
    // arrive in one call or in two.
    if (info.begins()) {
      open_lined(tag, lined);
      body();
    }
    if (info.ends()) close(tag);
  };
  switch (kind) {
  case HDS_LIST_SYMBOLS:
  case HDS_LIST_PRED_MIRROR:
    if (info.list_is_empty) break;
    if (info.begins()) open(kind == HDS_LIST_SYMBOLS ? "Functions" : "Predicates");
    if (info.ends()) close(kind == HDS_LIST_SYMBOLS ? "Functions" : "Predicates");
    break;
  case HDS_SYMBOL:
    // The whole element is written at the begin stage, so a call that carries only the end stage
    // must write nothing.
    if (!info.begins()) break;
    open_lined("Function", info.n1);
    leaf("name", info.n1);
    open("type");
    // The type writer emits plain text, and a function type contains "->". Its output is therefore
    // captured first and escaped as one string.
    dump_escaped(capture([&] { dump_var_type(info.n2); }));
    close("type");
    close("Function");
    break;
  case HDS_PRED:
    element("Pred", info.n1, [&] {
      leaf("time", info.n2);
      // The name element is left out for an unnamed predicate, while time and expr are present in
      // both cases.
      if (car(info.n1) != Nil) leaf("name", car(info.n1));
      leaf("expr", cdr(info.n1));
    });
    break;
  case HDS_MIRROR:
    element("Mirror", info.n1, [&] { leaf("expr", info.n1); });
    break;
  case HDS_KLTL_PROBLEM:
  case HDS_PSYNTH_PROBLEM:
    element(kind == HDS_KLTL_PROBLEM ? "KltlProblem" : "ParSynthProblem", info.n2,
            [&] { dump_escaped_node(info.n2); });
    break;
  default: // HDS_PROPERTY_PATTERN
    element("DefineProperty", info.n2, [&] {
      dump_escaped_node(info.n1);
      write(":=");
      dump_escaped_node(info.n2);
    });
    break;
  }
}

// Shares the type writer of the model-language dumper. Nested types come back through this
// override, since that function calls dump_var_type on the dumper it is given.
void CaldraHrcDumperXml::dump_var_type(node_ptr type) {
  caldra_hrc_dumper_smv_dump_var_type(this, type);
}

HrcDumper_ptr CaldraHrcDumperXml_create(TesselEnv_ptr env, FILE* output) {
  return new CaldraHrcDumperXml(env, output);
}

// Calls this class's version directly, so a derived dumper may use it as its fallback. The dumper
// passed in must be a CaldraHrcDumperXml.
void caldra_hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info) {
  static_cast<CaldraHrcDumperXml*>(self)->CaldraHrcDumperXml::dump_snippet(kind, *info);
}

void caldra_hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text) {
  hrc_dumper_xml_dump_comment(self, text);
}

void CaldraHrc_init(TesselEnv_ptr env) {
  // The factories object must already be stored in the environment when this runs. Dumpers created
  // through it afterwards for these two formats are the extended ones.
  auto* factories =
      static_cast<HrcDumperFactories_ptr>(TesselEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES));
  HrcDumperFactories_set_factory(factories, CaldraHrcDumperSmv_create, HRC_DUMP_FORMAT_SMV);
  HrcDumperFactories_set_factory(factories, CaldraHrcDumperXml_create, HRC_DUMP_FORMAT_XML);
}

void CaldraHrc_quit(TesselEnv_ptr) {}
