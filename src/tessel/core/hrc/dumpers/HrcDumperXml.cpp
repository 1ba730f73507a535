// The XML dumper: each snippet of the dump walk opens, closes or writes an
// element. Leaves hold escaped text; opening tags with a line attribute are
// formatted into a fixed buffer, checked.
#include "tessel/core/hrc/dumpers/HrcDumperXml.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence that starts text[i], 0 when none does.
std::size_t utf8_length(const std::string& text, std::size_t i) {
  // char may be signed, in which case bytes from 0x80 up would compare as negative numbers. All
  // the tests below need the unsigned value.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  unsigned min = 0;
  unsigned code = 0;
  // The first byte fixes the length and the smallest code that length may hold. 0x80 to 0xBF only
  // continue a sequence, 0xC0 and 0xC1 could only start overlong ones, and anything above 0xF4
  // would pass 0x10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, min = 0x80, code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, min = 0x800, code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, min = 0x10000, code = c & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is rejected before the loop reads its bytes.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC,
    // which is at least 0x800, so the result is 3.
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // Rejects overlong forms (E0 80 80 gives 0, below 0x800), surrogates, and the two codes 0xFFFE
  // and 0xFFFF that XML does not admit.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF)
    return 0;
  return n;
}

} // namespace

// Works on bytes and copies valid UTF-8 sequences whole. The result must not be escaped again,
// because the "&" of each entity would be escaped too.
std::string Hrc_xml_escape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_length(text, i);
      if (n == 0) {
        out += "&#65533;";
        // Only the bad byte is skipped, so the text after it is kept: C3 followed by "A" gives
        // "&#65533;A".
        ++i;
      } else {
        out.append(text, i, n);
        i += n;
      }
      continue;
    }
    // The index moves on before the switch because each case uses continue, which goes straight to
    // the next round of the loop.
    ++i;
    switch (c) {
    case '"':
      out += "&quot;";
      continue;
    case '&':
      out += "&amp;";
      continue;
    case '\'':
      out += "&apos;";
      continue;
    case '<':
      out += "&lt;";
      continue;
    case '>':
      out += "&gt;";
      continue;
    default:
      break;
    }
    if (c == '\t' || c == '\n' || c == '\r' || (c >= ' ' && c <= '!')) {
      char buf[8];
      // Pads to three digits: a tab becomes "&#009;" and "!" becomes "&#033;". That is six
      // characters and the terminator, within the eight of the buffer.
      std::snprintf(buf, sizeof(buf), "&#%03d;", c);
      out += buf;
    } else if (c < ' ') {
      out += "&#65533;"; // a control character XML cannot hold
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void HrcDumperXml::dump_escaped(const std::string& text) {
  write(Hrc_xml_escape(text));
}

void HrcDumperXml::dump_escaped_node(node_ptr n) {
  // The printer writes to the dumper's output, so its text is captured first and escaped as a
  // whole. The qualified call uses the base printer even if a derived class overrides dump_node.
  dump_escaped(capture([&] { HrcDumper::dump_node(n); }));
}

// The text is written unescaped, so it must not contain "--", which XML forbids inside a comment.
void HrcDumperXml::dump_comment(const char* text) {
  write("<!-- ");
  write(text);
  write(" -->");
  if (use_indentation) hrc_dumper_nl(this);
}

namespace {

// One snippet of the dump walk written by an XML dumper, by what the snippet
// declares: each part writes the kinds it knows and answers false for the
// others.
struct XmlSnippet {
  // Borrowed for one dump_snippet call, like info. The object is built there and dropped when the
  // call ends.
  HrcDumperXml& d;
  const HrcSnippetInfo& info;
  ErrorMgr_ptr em;

  void open(const char* tag) const { d.write(std::string("<") + tag + ">"); }
  // The line break comes only after closing tags, and only when indenting, so an opening tag and
  // its text stay together.
  void close(const char* tag) const {
    d.write(std::string("</") + tag + ">");
    if (d.use_indentation) hrc_dumper_nl(&d);
  }
  void open_lined(const char* tag, int line) const {
    char buf[150];
    const int chars = std::snprintf(buf, sizeof(buf), "<%s lineno=\"%d\">", tag, line);
    // The check has to stand before the write, because snprintf cuts a text that does not fit and
    // reports it only through its result.
    SNPRINTF_CHECK(chars, sizeof(buf));
    d.write(buf);
  }
  // Nil has no line to read, so an element without a node gets lineno 0.
  static int line_of(node_ptr n) { return n == Nil ? 0 : node_get_lineno(n); }
  // Takes raw text and escapes it here. Text that is already escaped would come out doubled,
  // "&lt;" as "&amp;lt;".
  void leaf_text(const char* tag, const std::string& text) const {
    open(tag);
    d.dump_escaped(text);
    close(tag);
  }
  void leaf(const char* tag, node_ptr n) const {
    open(tag);
    d.dump_escaped_node(n);
    close(tag);
  }
  // A list element, written when the list is not empty.
  void list(const char* tag) const {
    // The test covers both the beginning and the end, so an empty list leaves neither tag and the
    // tags stay paired.
    if (info.list_is_empty) return;
    if (info.begins()) open(tag);
    if (info.ends()) close(tag);
  }
  // An element with the line of its first node and the leaves given.
  template <class Leaves> void element(const char* tag, node_ptr lined, Leaves&& leaves) const {
    // The whole element, closing tag included, is written at the beginning, and the end writes
    // nothing. This suits only snippets that have no others nested in them.
    if (!info.begins()) return;
    open_lined(tag, line_of(lined));
    leaves();
    close(tag);
  }
  void expr_element(const char* tag) const {
    element(tag, info.n1, [&] { leaf("expr", info.n1); });
  }

  // The modules, their parameters and their instances.
  bool module(int kind) const;
  // The lists of symbols and their declarations.
  bool symbols(int kind) const;
  // Assignments, constraints, fairness and properties.
  bool body(int kind) const;
  // What the compiler reports: its information and the syntax errors.
  bool errors(int kind) const;
};

bool XmlSnippet::module(int kind) const {
  switch (kind) {
  case HDS_HRC_TOP:
    if (info.begins()) {
      char buf[150];
      const int chars =
          std::snprintf(buf, sizeof(buf), "<%s xmlns=\"%s\">", "SmvHRC", HRC_XML_NAMESPACE);
      SNPRINTF_CHECK(chars, sizeof(buf));
      d.write(buf);
    }
    if (info.ends()) close("SmvHRC");
    break;
  case HDS_LIST_MODS:
    list("Modules");
    break;
  case HDS_MOD:
    // For a module n2 is the line number itself stored in a node pointer, so it is converted with
    // NODE_TO_INT and not read through line_of.
    if (info.begins()) open_lined("Module", NODE_TO_INT(info.n2));
    if (info.ends()) close("Module");
    break;
  case HDS_MOD_NAME:
    if (info.begins()) {
      // The name is captured as text so that the suffix can be added inside the same element and
      // escaped with it.
      std::string name = d.capture([&] { d.dump_node(info.n1); });
      if (d.use_mod_suffix && !HrcNode_is_root(info.hrcNode)) name += "_hrc";
      leaf_text("name", name);
    }
    break;
  case HDS_LIST_MOD_FORMAL_PARAMS:
    list("FormalParameters");
    break;
  case HDS_MOD_FORMAL_PARAM:
    if (info.begins()) {
      open("FormalParameter");
      leaf("name", info.n1);
      leaf("type", info.n2);
      close("FormalParameter");
    }
    break;
  case HDS_LIST_MOD_INSTANCES:
    list("ModInstances");
    break;
  case HDS_MOD_INSTANCE:
    // Opened and closed in separate steps, because the name, type and actual parameters arrive as
    // snippets of their own in between.
    if (info.begins()) open_lined("ModInstance", line_of(info.n1));
    if (info.ends()) close("ModInstance");
    break;
  case HDS_MOD_INSTANCE_VARNAME:
    if (info.begins()) leaf("name", info.n1);
    break;
  case HDS_MOD_INSTANCE_MODNAME:
    if (info.begins()) {
      std::string name = d.capture([&] { d.dump_node(info.n1); });
      if (d.use_mod_suffix) name += "_hrc";
      leaf_text("type", name);
    }
    break;
  case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
    // This does not use list, so an instance without parameters still gets an empty
    // ActualParameters element.
    if (info.begins()) open("ActualParameters");
    if (info.ends()) close("ActualParameters");
    break;
  case HDS_MOD_INSTANCE_ACTUAL_PARAM:
    if (info.begins()) leaf("value", info.n1);
    break;
  default:
    return false;
  }
  return true;
}

bool XmlSnippet::symbols(int kind) const {
  switch (kind) {
  case HDS_LIST_SYMBOLS: {
    if (info.list_is_empty) break;
    const char* tag = nullptr;
    switch (info.symb_cat) {
    case HRC_SYMB_CAT_CONSTANT:
      tag = "Constants";
      break;
    case HRC_SYMB_CAT_FROZEN_VAR:
      tag = "FrozenVars";
      break;
    case HRC_SYMB_CAT_STATE_VAR:
      tag = "StateVars";
      break;
    case HRC_SYMB_CAT_INPUT_VAR:
      tag = "InputVars";
      break;
    case HRC_SYMB_CAT_DEFINE:
      tag = "Defines";
      break;
    case HRC_SYMB_CAT_FROZEN_FUN:
      // There is no break: if this call returned, the default branch would raise its internal
      // error, so list is not reached with a null tag.
      HrcDumper_refuse_functions(&d, info, "xml");
    default:
      ErrorMgr_internal_error(em, "Unexpected type of list of symbols");
    }
    list(tag);
    break;
  }
  case HDS_SYMBOL:
    // The category is examined at the end of a symbol as well as at its beginning, but element
    // writes only at the beginning.
    switch (info.symb_cat) {
    case HRC_SYMB_CAT_FROZEN_VAR:
    case HRC_SYMB_CAT_STATE_VAR:
    case HRC_SYMB_CAT_INPUT_VAR:
      element("Var", info.n1, [&] {
        leaf("name", info.n1);
        // dump_var_type writes directly to the dumper, so its output is captured to pass through
        // the escaping of leaf_text.
        leaf_text("type", d.capture([&] { d.dump_var_type(info.n2); }));
      });
      break;
    case HRC_SYMB_CAT_CONSTANT:
      element("Constant", info.n1, [&] { leaf("name", info.n1); });
      break;
    case HRC_SYMB_CAT_DEFINE:
      element("Define", info.n1, [&] {
        leaf("name", info.n1);
        leaf("body", info.n2);
      });
      break;
    default:
      ErrorMgr_internal_error(em, "Unexpected symbol type");
    }
    break;
  default:
    return false;
  }
  return true;
}

bool XmlSnippet::body(int kind) const {
  switch (kind) {
  case HDS_LIST_ASSIGNS:
    list("Assigns");
    break;
  case HDS_ASSIGN_INIT:
  case HDS_ASSIGN_INVAR:
  case HDS_ASSIGN_NEXT:
  case HDS_ASSIGN_URGENT: {
    const char* tag = kind == HDS_ASSIGN_INIT    ? "InitAssign"
                      : kind == HDS_ASSIGN_INVAR ? "InvarAssign"
                      : kind == HDS_ASSIGN_NEXT  ? "NextAssign"
                                                 : "UrgentAssign";
    // The four kinds differ only in the tag. Each holds the assigned name n1, which also gives the
    // line, and the value n2.
    element(tag, info.n1, [&] {
      leaf("name", info.n1);
      leaf("value", info.n2);
    });
    break;
  }
  case HDS_LIST_CONSTRAINTS:
    list("Constraints");
    break;
  case HDS_CONSTRAINT_INIT:
    expr_element("Init");
    break;
  case HDS_CONSTRAINT_INVAR:
    expr_element("Invar");
    break;
  case HDS_CONSTRAINT_TRANS:
    expr_element("Trans");
    break;
  case HDS_LIST_FAIRNESS:
    list("Fairness");
    break;
  case HDS_JUSTICE:
    expr_element("Justice");
    break;
  case HDS_COMPASSION:
    element("Compassion", info.n1, [&] {
      leaf("expr1", info.n1);
      leaf("expr2", info.n2);
    });
    break;
  case HDS_LIST_SPECS:
    list("Specs");
    break;
  case HDS_SPEC: {
    const char* type = nullptr;
    switch (info.spec_type) {
    case HRC_SPEC_CTL:
      type = "CTL";
      break;
    case HRC_SPEC_LTL:
      type = "LTL";
      break;
    case HRC_SPEC_PSL:
      type = "PSL";
      break;
    case HRC_SPEC_INVAR:
      type = "INVAR";
      break;
    case HRC_SPEC_COMPUTE:
      type = "COMPUTE";
      break;
    // This branch must not fall out of the switch, since leaf_text below would build a string from
    // a null type.
    default:
      ErrorMgr_internal_error(em, "Invalid property type");
    }
    // The line comes from the expression n2, unlike the elements above that take it from n1, which
    // is the property name here.
    element("Spec", info.n2, [&] {
      leaf("name", info.n1);
      leaf_text("proptype", type);
      leaf("expr", info.n2);
    });
    break;
  }
  default:
    return false;
  }
  return true;
}

bool XmlSnippet::errors(int kind) const {
  switch (kind) {
  case HDS_COMPILER_INFO:
    list("CompilerInfo");
    break;
  case HDS_LIST_SYNTAX_ERRORS:
    list("SyntaxErrors");
    break;
  case HDS_ERROR:
    if (info.begins()) {
      open("Error");
      // Null strings become empty elements, as a std::string cannot be built from null. All four
      // leaves are therefore present in each Error.
      leaf_text("filename", info.error.filename != nullptr ? info.error.filename : "");
      leaf_text("lineno", std::to_string(info.error.lineno));
      leaf_text("token", info.error.token != nullptr ? info.error.token : "");
      leaf_text("message", info.error.message != nullptr ? info.error.message : "");
      close("Error");
    }
    break;
  default:
    return false;
  }
  return true;
}

} // namespace

void HrcDumperXml::dump_snippet(int kind, const HrcSnippetInfo& info) {
  const XmlSnippet snippet{*this, info, TesselEnv_errors(environment)};
  // The first part that answers true ends the chain, and the base dumper sees only kinds that all
  // four refused, such as HDS_CONSTRAINT_URGENT.
  if (!snippet.module(kind) && !snippet.symbols(kind) && !snippet.body(kind) &&
      !snippet.errors(kind))
    HrcDumper::dump_snippet(kind, info);
}

HrcDumper_ptr HrcDumperXml_create(TesselEnv_ptr env, FILE* output) {
  return new HrcDumperXml(env, output);
}

// Calls this class's version without virtual dispatch, so a derived override can fall back on it
// without recursion. The cast is unchecked, so self must be an HrcDumperXml.
void hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info) {
  static_cast<HrcDumperXml*>(self)->HrcDumperXml::dump_snippet(kind, *info);
}

void hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text) {
  static_cast<HrcDumperXml*>(self)->HrcDumperXml::dump_comment(text);
}

void hrc_dumper_xml_dump_escaped_node(HrcDumper_ptr self, node_ptr n) {
  static_cast<HrcDumperXml*>(self)->dump_escaped_node(n);
}
