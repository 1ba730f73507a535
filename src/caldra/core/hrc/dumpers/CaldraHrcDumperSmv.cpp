// The extended model-language dumper and the type writer of both extended
// dumpers.
#include "caldra/core/hrc/dumpers/CaldraHrcDumperSmv.h"

#include "tessel/core/node/NodeType.h"

namespace {

// Frozen functions arrive under the same kinds as ordinary symbols, so only symb_cat tells them
// apart. The other kinds listed here are extended whatever the info holds.
bool is_extended_kind(int kind, const HrcSnippetInfo& info) {
  switch (kind) {
  case HDS_LIST_SYMBOLS:
  case HDS_SYMBOL:
    return info.symb_cat == HRC_SYMB_CAT_FROZEN_FUN;
  case HDS_LIST_PRED_MIRROR:
  case HDS_PRED:
  case HDS_MIRROR:
  case HDS_KLTL_PROBLEM:
  case HDS_PSYNTH_PROBLEM:
  case HDS_PROPERTY_PATTERN:
    return true;
  default:
    return false;
  }
}

} // namespace

void CaldraHrcDumperSmv::dump_snippet(int kind, const HrcSnippetInfo& info) {
  // This filter must come before the first write. It also lets the default case of the switch
  // below stand for property patterns alone, so a kind added to the filter needs its own case
  // there.
  if (!is_extended_kind(kind, info)) {
    HrcDumperSmv::dump_snippet(kind, info);
    return;
  }
  auto nl = [&] { hrc_dumper_nl(this); };
  // A section may arrive as separate begin and end calls, so the closing semicolon and the empty
  // line wait for the end stage.
  auto end_section = [&] {
    if (!info.ends()) return;
    write(";");
    nl();
    nl();
  };
  switch (kind) {
  case HDS_LIST_SYMBOLS:
    if (info.list_is_empty) break;
    if (info.begins()) {
      write("FUN");
      nl();
    }
    if (info.ends()) nl();
    break;
  case HDS_SYMBOL:
    if (info.begins()) {
      dump_node(info.n1);
      write(" : ");
      dump_var_type(info.n2);
    }
    if (info.ends()) {
      write(";");
      nl();
    }
    break;
  // The list needs no heading, because each predicate and mirror writes its own keyword.
  case HDS_LIST_PRED_MIRROR:
    break;
  case HDS_PRED:
    if (info.begins()) {
      write("PRED [");
      dump_node(info.n2);
      write("] ");
      // The name is optional. With n2 = 2, name p and expression e the text is "PRED [2] <p> :=
      // e"; without a name it is "PRED [2] e".
      if (car(info.n1) != Nil) {
        write("<");
        dump_node(car(info.n1));
        write("> := ");
      }
      dump_node(cdr(info.n1));
    }
    end_section();
    break;
  case HDS_MIRROR:
    if (info.begins()) {
      write("MIRROR ");
      dump_node(info.n1);
    }
    end_section();
    break;
  case HDS_KLTL_PROBLEM:
  case HDS_PSYNTH_PROBLEM:
    write(kind == HDS_KLTL_PROBLEM ? "KLTLPROBLEM" : "PARSYNTH");
    if (info.begins()) {
      write(" ");
      dump_node(info.n2);
    }
    end_section();
    break;
  default: // HDS_PROPERTY_PATTERN
    write("DEFINE_PROPERTY");
    if (info.begins()) {
      write(" ");
      dump_node(info.n1);
      write(" := ");
      dump_node(info.n2);
    }
    end_section();
    break;
  }
}

void CaldraHrcDumperSmv::dump_var_type(node_ptr type) {
  caldra_hrc_dumper_smv_dump_var_type(this, type);
}

void caldra_hrc_dumper_smv_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  // Array prefixes nest to the right and are written in a loop; the
  // element and argument types go through the dumper's own writer.
  const node_ptr declared = type;
  // Each turn writes one prefix and steps to the element type. An array 0..2 of an integer-indexed
  // array of real gives "array 0..2 of ", then "array integer of ", and leaves REAL for the
  // switch.
  while (type != Nil &&
         (node_get_type(type) == ARRAY_TYPE || node_get_type(type) == WORDARRAY_TYPE ||
          node_get_type(type) == INTARRAY_TYPE)) {
    switch (node_get_type(type)) {
    case ARRAY_TYPE:
      self->write("array ");
      self->dump_node(car(type));
      self->write(" of ");
      break;
    case WORDARRAY_TYPE:
      self->write("array word[");
      self->dump_node(car(type));
      self->write("] of ");
      break;
    default:
      self->write("array integer of ");
      // The element type is the first child here.
      type = car(type);
      // Skips the step to cdr below, which fits only the two other array kinds.
      continue;
    }
    type = cdr(type);
  }
  // A Nil type is mapped to 0 so that its node type is never read; it ends in the default case.
  switch (type == Nil ? 0 : node_get_type(type)) {
  case INTEGER:
    self->write("integer");
    break;
  case REAL:
    self->write("real");
    break;
  case NFUNCTION_TYPE:
    for (node_ptr a = car(type); a != Nil; a = cdr(a)) {
      self->dump_var_type(car(a));
      if (cdr(a) != Nil) self->write(" * ");
    }
    self->write(" -> ");
    self->dump_var_type(cdr(type));
    break;
  // The comparison with declared prevents endless recursion: the dumper's dump_var_type calls this
  // function, so handing it the unchanged type would come straight back here.
  default:
    // An element type goes through the dumper's own writer (a derived
    // dumper's types), a plain type to the base.
    if (type != declared)
      self->dump_var_type(type);
    else
      hrc_dumper_dump_var_type(self, type);
  }
}

HrcDumper_ptr CaldraHrcDumperSmv_create(TesselEnv_ptr env, FILE* output) {
  return new CaldraHrcDumperSmv(env, output);
}

// The qualified call bypasses virtual dispatch, so a derived dumper can call this from its own
// dump_snippet without re-entering itself. The cast requires self to be a CaldraHrcDumperSmv.
void caldra_hrc_dumper_smv_dump_snippet(HrcDumper_ptr self, int kind, const HrcSnippetInfo* info) {
  static_cast<CaldraHrcDumperSmv*>(self)->CaldraHrcDumperSmv::dump_snippet(kind, *info);
}

void caldra_hrc_dumper_smv_dump_comment(HrcDumper_ptr self, const char* text) {
  hrc_dumper_smv_dump_comment(self, text);
}

void caldra_hrc_dumper_smv_dump_header(HrcDumper_ptr self, const char* text) {
  hrc_dumper_smv_dump_header(self, text);
}

void caldra_hrc_dumper_smv_dump_annotations(HrcDumper_ptr) {}
