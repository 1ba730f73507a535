// Properties: creation from text, fields, printing (formula, truncated,
// index, name; listing rows in tabular and XML form), cones of influence,
// the model's machines taken from the environment, the dispatch of
// verification to the checkers registered by the packages above, and the
// conversion of G p / AG p to invariants.
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/parser_lineno.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/wff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The environment's table of registered checkers (kind -> function); it
// lives as long as the environment, so registrations survive a reset.
#define PROP_CHECKERS_KEY "prob_checkers"

// The body's text is cut to this many characters by the truncated print.
constexpr std::size_t kTruncatedLength = 40;

MasterPrinter_ptr wff_printer(const Prop* self) {
  return TesselEnv_wff_printer(self->env);
}

// CONTEXT(c, f) -> c and f; any other expression has no context.
void split_context(node_ptr expr, node_ptr* ctx, node_ptr* body) {
  // The Nil test has to come first, because an empty expression has no type to read.
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    *ctx = car(expr);
    *body = cdr(expr);
  } else {
    *ctx = Nil;
    *body = expr;
  }
}

// Returns a malloc'ed copy that the receiver releases with std::free, as
// Prop_print_db_tabular_status does with the number text.
char* copy_text(const char* s) {
  char* r = static_cast<char*>(std::malloc(std::strlen(s) + 1));
  std::strcpy(r, s);
  return r;
}

// The text of a node through the wff printer, as a std::string.
std::string node_text(const Prop* self, node_ptr n) {
  // The printer hands over a C string that is freed here once copied. A null result becomes an
  // empty text, so callers need no test of their own.
  char* s = sprint_node(wff_printer(self), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

// The tabular and the XML string of each status, by status.
struct StatusNames {
  const char* tabular;
  const char* xml;
};
// The status value itself is the index into this table, so the rows must stay in the order of
// Prop_Status. A new status needs a row here and a wider range check in status_names.
const StatusNames kStatusNames[] = {{"NoStatus", "UNKNOWN"},
                                    {"Unchecked", "UNCHECKED"},
                                    {"True", "TRUE"},
                                    {"False", "FALSE"},
                                    {"Number", "NUMBER"}};

const StatusNames& status_names(Prop_Status status) {
  // Checked before indexing, since a value outside the enum would read past the table.
  if (status < Prop_NoStatus || status > Prop_Number) error_unreachable_code();
  return kStatusNames[status];
}

// Text written with the XML escapes, after what the stream already holds.
void print_xml_escaped(OStream_ptr out, const char* text) {
  // The escaped text goes straight to the underlying FILE and bypasses the stream. Without the
  // flush, text still buffered in the stream could come out after it. A stream with no FILE gets
  // nothing.
  OStream_flush(out);
  if (FILE* f = OStream_get_stream(out)) Utils_str_escape_xml_file(text, f);
}

// Releases derived machines before the ones they can be built from: the cone functions below build
// be_fsm from bool_fsm and bdd_fsm from scalar_fsm. The fields are cleared afterwards, so a second
// call finds nothing to destroy.
void destroy_machines(Prop* self) {
  if (self->be_fsm != nullptr) BeFsm_destroy(self->be_fsm);
  if (self->bdd_fsm != nullptr) BddFsm_destroy(self->bdd_fsm);
  if (self->bool_fsm != nullptr) BoolSexpFsm_destroy(self->bool_fsm);
  if (self->scalar_fsm != nullptr) SexpFsm_destroy(self->scalar_fsm);
  self->be_fsm = nullptr;
  self->bdd_fsm = nullptr;
  self->bool_fsm = nullptr;
  self->scalar_fsm = nullptr;
}

Prop_checker registered_checker(TesselEnv_ptr env, Prop_CheckerKind kind) {
  // The table holds function pointers disguised as nodes. Prop_register_checker makes the opposite
  // cast, so key and value must be converted the same way in both places. A kind without an entry
  // is expected to come back as null, which run_checker tests.
  hash_ptr table = TesselEnv_get_handled_hash_ptr(env, PROP_CHECKERS_KEY);
  return reinterpret_cast<Prop_checker>(find_assoc(table, NODE_FROM_INT(kind)));
}

// Runs the checker of a kind; a kind nobody registered yet stops the
// command with a message instead of a verdict.
void run_checker(Prop_ptr self, Prop_CheckerKind kind) {
  Prop_checker checker = registered_checker(self->env, kind);
  if (checker == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(self->env),
                          "Checking of %s properties is not available.\n",
                          PropType_to_string(self->type));
    // Control must not come back from this call, because the line after the block calls through
    // the checker pointer.
    ErrorMgr_tessel_exit(TesselEnv_errors(self->env), 1);
  }
  checker(self->env, self);
}

void check_as_ctl(Prop_ptr self) {
  OptsHandler_ptr opts = OptsHandler_get_instance(self->env);
  // The AG-only checker needs the reachable states, so it is chosen only when forward search is on
  // as well. With the AG-only option alone, a warning is issued and the property still goes to the
  // general CTL checker.
  if (opt_ag_only(opts)) {
    if (opt_forward_search(opts)) {
      run_checker(self, PROP_CHECKER_AG_ONLY);
      return;
    }
    ErrorMgr_warning_ag_only_without_reachables(TesselEnv_errors(self->env));
  }
  run_checker(self, PROP_CHECKER_CTL);
}

} // namespace

// ---- The class -------------------------------------------------------------

Prop::Prop(const Prop& other)
    : Problem(other), index(other.index), expr(other.expr), name(other.name),
      cone(Set_Copy(other.cone)), type(other.type), status(other.status), number(other.number),
      trace(other.trace) {
  // The ownership count belongs to one object, so the copy starts at zero whatever the original
  // had.
  owners = 0;
  // Each machine is copied rather than shared, because the destructor of each property destroys
  // the machines it holds. The index is carried over unchanged, and with it the layer name that
  // determ_layer_name derives.
  if (other.scalar_fsm != nullptr) scalar_fsm = SexpFsm_copy(other.scalar_fsm);
  if (other.bool_fsm != nullptr) bool_fsm = BoolSexpFsm_copy(other.bool_fsm);
  if (other.bdd_fsm != nullptr) bdd_fsm = BddFsm_copy(other.bdd_fsm);
  if (other.be_fsm != nullptr) be_fsm = BeFsm_copy(other.be_fsm);
}

Prop::~Prop() {
  destroy_machines(this);
  Set_ReleaseSet(cone);
}

Prop* Prop::copy() const {
  return new Prop(*this);
}

node_ptr Prop::get_expr() {
  return expr;
}

const char* Prop::get_type_as_string() {
  return PropType_to_string(type);
}

void Prop::print_formula(OStream_ptr out) {
  node_ptr ctx = Nil;
  node_ptr body = Nil;
  split_context(Prop_get_expr(this), &ctx, &body);
  // The body is followed by a blank in either case. CONTEXT(m, p) comes out as "p IN m", and a
  // formula without context as "p ".
  OStream_nprintf(out, wff_printer(this), "%N ", body);
  if (ctx != Nil) OStream_nprintf(out, wff_printer(this), "IN %N", ctx);
}

void Prop::print_truncated(OStream_ptr out) {
  node_ptr ctx = Nil;
  node_ptr body = Nil;
  split_context(Prop_get_expr(this), &ctx, &body);
  const std::string text = node_text(this, body);
  // Only the body counts towards the limit, not the context. A text of exactly 40 characters is
  // printed whole; one of 41 is cut to its first 40, followed by " [...]".
  if (text.size() > kTruncatedLength) {
    OStream_printf(out, "%s [...]", text.substr(0, kTruncatedLength).c_str());
  } else {
    OStream_printf(out, "%s", text.c_str());
  }
  if (ctx != Nil) OStream_nprintf(out, wff_printer(this), "IN %N", ctx);
}

void Prop::print_db_tabular(OStream_ptr out) {
  // The precision pads with zeros, so index 7 is shown as "007 :".
  OStream_printf(out, "%.3d :", index);
  Prop_print(this, out, PROP_PRINT_FMT_FORMATTED);
  OStream_printf(out, "\n");
  Prop_print_db_tabular_status(this, out);
}

void Prop_print_db_tabular_status(Prop_ptr self, OStream_ptr out) {
  OStream_printf(out, "  [%-15s", Prop_get_type_as_string(self));
  // A quantitative property has a computed number instead of a truth value, so the number fills
  // the status column. Its text is allocated for this row and freed here.
  if (self->type == Prop_Compute) {
    char* n = Prop_get_number_as_string(self);
    OStream_printf(out, "%-15s", n);
    std::free(n);
  } else {
    OStream_printf(out, "%-15s", Prop_get_status_as_string(self));
  }
  // Trace 0 means that no trace is attached. The blanks after N/A bring it to seven characters,
  // the width of the number column in the other branch.
  if (self->trace == 0) {
    OStream_printf(out, "N/A    ");
  } else {
    OStream_printf(out, "%-7d", self->trace);
  }
  if (self->name != Nil) {
    OStream_nprintf(out, wff_printer(self), "%N", self->name);
  } else {
    OStream_printf(out, "N/A");
  }
  OStream_printf(out, "]\n");
}

void Prop::print_db_xml(OStream_ptr out) {
  OStream_printf(out, "  <property>\n");
  OStream_printf(out, "    <name>");
  // A property without a name gives an empty element rather than the N/A of the tabular row. Names
  // go through the escaping routine because they may hold characters such as "<" or "&".
  if (name != Nil) print_xml_escaped(out, node_text(this, name).c_str());
  OStream_printf(out, "</name>\n");
  OStream_printf(out, "    <index>%d</index>\n", index);
  // Inside the CDATA section the formula can be written by the ordinary printer, since operators
  // such as "<" and "&" need no escapes there.
  OStream_printf(out, "    <formula><![CDATA[\n");
  Prop_print(this, out, PROP_PRINT_FMT_FORMATTED);
  OStream_printf(out, "\n]]>\n");
  OStream_printf(out, "</formula>\n");
  OStream_printf(out, "    <type>");
  print_xml_escaped(out, Prop_get_type_as_string(this));
  OStream_printf(out, "</type>\n");
  // The status comes from the XML column of the table, so a false property reads FALSE here and
  // False in the tabular listing.
  OStream_printf(out, "    <status>%s</status>\n", status_names(status).xml);
  OStream_printf(out, "    <bound>-1</bound>\n");
  OStream_printf(out, "    <trace>%d</trace>\n", trace);
  OStream_printf(out, " </property>\n\n");
}

void Prop::verify() {
  // Only a property still marked Prop_Unchecked is sent to a checker. One that already has a
  // verdict returns at once, so verifying twice costs nothing and keeps the first result.
  if (status != Prop_Unchecked) return;
  switch (type) {
  case Prop_Ltl:
    run_checker(this, PROP_CHECKER_LTL);
    return;
  case Prop_Psl:
    // PSL has no checker of its own. A formula that can be handled as LTL goes to the LTL checker,
    // an OBE formula takes the CTL path, and one that is neither is reported as unsupported.
    if (Prop_is_psl_ltl(this)) {
      run_checker(this, PROP_CHECKER_LTL);
    } else if (Prop_is_psl_obe(this)) {
      check_as_ctl(this);
    } else {
      ErrorMgr_error_psl_not_supported_feature(TesselEnv_errors(env));
    }
    return;
  case Prop_Ctl:
    check_as_ctl(this);
    return;
  case Prop_Invar:
    run_checker(this, PROP_CHECKER_INVAR);
    return;
  case Prop_Compute:
    run_checker(this, PROP_CHECKER_COMPUTE);
    return;
  default:
    break;
  }
  error_unreachable_code();
}

// Returns a new property that the caller owns, or null when the formula does not have the required
// shape; the original is left alone. For example, an LTL property G p in context m gives an
// invariant holding CONTEXT(m, p). Name, cone and machines are not carried over.
Prop* Prop::convert_to_invar() {
  switch (type) {
  case Prop_Psl:
  case Prop_Invar:
  case Prop_Compute:
    return nullptr;
  case Prop_Ltl:
  case Prop_Ctl:
    break;
  default:
    error_unreachable_code();
  }
  node_ptr ctx = Nil;
  node_ptr body = Nil;
  split_context(Prop_get_expr(this), &ctx, &body);
  const int wanted = type == Prop_Ltl ? OP_GLOBAL : AG;
  // Only the outermost operator is looked at. A conjunction such as G p & G q is not converted,
  // although each half would be.
  if (body == Nil || node_get_type(body) != wanted) return nullptr;
  node_ptr operand = car(body);
  // The operand must be free of temporal operators, because an invariant is a condition on states.
  // G F p therefore stays as it is and yields null.
  if (!Wff_is_propositional(TesselEnv_symb_table(env), operand, ctx, true)) return nullptr;
  // The context node is built even when ctx is Nil, so the invariant has one shape in both cases
  // and split_context can take it apart again.
  node_ptr invar = NodeMgr_find_node(TesselEnv_nodes(env), CONTEXT, ctx, operand);
  return Prop_create_partial(env, invar, Prop_Invar);
}

void Prop::set_environment_fsms() {
  // Each machine is looked for before it is fetched, since the environment may hold only some of
  // them. A missing one leaves the property's field as it was; one that is present is copied by
  // the setter and replaces what the property held.
  if (TesselEnv_has_value(env, ENV_SEXP_FSM))
    Prop_set_scalar_sexp_fsm(this, TesselEnv_sexp_fsm(env));
  if (TesselEnv_has_value(env, ENV_BOOL_FSM)) Prop_set_bool_sexp_fsm(this, TesselEnv_bool_fsm(env));
  if (TesselEnv_has_value(env, ENV_BDD_FSM)) Prop_set_bdd_fsm(this, TesselEnv_bdd_fsm(env));
  if (TesselEnv_has_value(env, ENV_BE_FSM)) Prop_set_be_fsm(this, TesselEnv_be_fsm(env));
}

// ---- Construction ----------------------------------------------------------

Prop_ptr Prop_create(TesselEnv_ptr env) {
  return new Prop(env);
}

Prop_ptr Prop_create_partial(TesselEnv_ptr env, node_ptr expr, Prop_Type type) {
  Prop_ptr self = Prop_create(env);
  // Index -1 marks a property without a number of its own. Prop_print then shows the formula text
  // instead of "[index]".
  self->index = -1;
  self->status = Prop_Unchecked;
  self->type = type;
  self->expr = expr;
  return self;
}

node_ptr Prop_parse_formula(TesselEnv_ptr env, const char* text, Prop_Type type) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // A type that cannot be parsed is sorted out before the parser is called. Prop_NoType and
  // Prop_CompId count as errors in the calling code and stop there, while a value outside the enum
  // gives a message and Nil.
  switch (type) {
  case Prop_NoType:
    StreamMgr_print_error(streams, "Required to parse a property of unknonw type.\n");
    error_unreachable_code();
  case Prop_CompId:
    StreamMgr_print_error(streams, "Required to parse a property of Prop_CompId. Use "
                                   "PropDbAccessor_prop_parse_name instead\n");
    error_unreachable_code();
  case Prop_Ctl:
  case Prop_Ltl:
  case Prop_Psl:
  case Prop_Invar:
  case Prop_Compute:
    break;
  default:
    StreamMgr_print_error(streams, "Required to parse a property of unsupported type.\n");
    return Nil;
  }

  node_ptr parsed = Nil;
  if (type == Prop_Psl) {
    const char* words[] = {text};
    // PSL text goes through its own parser, which takes the text as its single word.
    const int status = Parser_read_psl_from_string(env, 1, words, &parsed);
    if (status != 0 || parsed == Nil) {
      StreamMgr_print_error(streams, "Parsing error: expected an \"%s\" expression.\n", "PSL");
      return Nil;
    }
    // The context node has no line either, as the formula it holds.
    ParserLineScope no_line(0);
    // Both ways out build a PSL context node, so the result has one even when the text named no
    // context. A context written in the text is first normalised against the empty outer context.
    if (node_get_type(parsed) == CONTEXT) {
      node_ptr ctx = CompileFlatten_concat_contexts(env, Nil, car(parsed));
      return PslNode_new_context(TesselEnv_nodes(env), ctx, cdr(parsed));
    }
    return PslNode_new_context(TesselEnv_nodes(env), Nil, parsed);
  }

  // The keyword for the type, for instance "CTLWFF " for Prop_Ctl, tells the parser which kind of
  // expression to expect, and ";\n" closes it.
  const char* words[] = {"", text};
  const int status =
      Parser_ReadCmdFromString(env, 2, words, PropType_to_parsing_string(type), ";\n", &parsed);
  if (status != 0 || parsed == Nil) {
    StreamMgr_print_error(streams, "Parsing error: expected an \"%s\" expression.\n",
                          PropType_to_string(type));
    return Nil;
  }
  // The parser wraps the formula in a node of its own; the formula is that node's first child.
  return car(parsed);
}

Prop_ptr Prop_create_from_string(TesselEnv_ptr env, const char* text, Prop_Type type) {
  node_ptr formula = Prop_parse_formula(env, text, type);
  // A text that does not parse gives null, and the message has already been printed by
  // Prop_parse_formula. Unlike Prop_create_partial, this function leaves index and status as the
  // constructor set them.
  if (formula == Nil) return nullptr;
  Prop_ptr self = Prop_create(env);
  self->type = type;
  self->expr = formula;
  return self;
}

Set_t Prop_set_from_formula_list(TesselEnv_ptr env, node_ptr list, Prop_Type type) {
  Set_t result = Set_MakeEmpty();
  // Each element becomes a newly allocated property, so a formula that occurs twice in the list
  // gives two members. A Nil list gives the empty set.
  for (node_ptr it = list; it != Nil; it = cdr(it))
    result = Set_AddMember(
        result, reinterpret_cast<Set_Element_t>(Prop_create_partial(env, car(it), type)));
  return result;
}

Prop_ptr Prop_copy(const Prop* self) {
  return self->copy();
}

void Prop_destroy(Prop_ptr self) {
  Problem_destroy(self);
}

// ---- Fields ----------------------------------------------------------------

TesselEnv_ptr Prop_get_env(const Prop* self) {
  return self->env;
}
node_ptr Prop_get_expr(Prop_ptr self) {
  return self->get_expr();
}
Prop_Type Prop_get_type(const Prop* self) {
  return self->type;
}
Prop_Status Prop_get_status(const Prop* self) {
  return self->status;
}
void Prop_set_status(Prop_ptr self, Prop_Status status) {
  self->status = status;
}
int Prop_get_number(const Prop* self) {
  return self->number;
}
void Prop_set_number(Prop_ptr self, int number) {
  self->number = number;
}
// The negative numbers are codes that Prop_get_number_as_string turns into words: -1 for infinite,
// -2 for unchecked and -3 for undefined. A change of code has to be made in both places.
void Prop_set_number_infinite(Prop_ptr self) {
  self->number = -1;
}
void Prop_set_number_undefined(Prop_ptr self) {
  self->number = -3;
}
int Prop_get_trace(const Prop* self) {
  return self->trace;
}
void Prop_set_trace(Prop_ptr self, int trace) {
  self->trace = trace;
}
int Prop_get_index(const Prop* self) {
  return self->index;
}
void Prop_set_index(Prop_ptr self, int index) {
  self->index = index;
}
node_ptr Prop_get_name(const Prop* self) {
  return self->name;
}
void Prop_set_name(Prop_ptr self, node_ptr name) {
  self->name = name;
}
// The set is lent, not handed over. A caller that keeps it beyond the next Prop_set_cone must take
// its own hold with Set_Copy.
Set_t Prop_get_cone(const Prop* self) {
  return self->cone;
}
// The new hold is taken before the old one is released, so passing the cone the property already
// has is harmless. The caller keeps its own hold and still has to release it.
void Prop_set_cone(Prop_ptr self, Set_t cone) {
  Set_t held = Set_Copy(Set_Freeze(cone));
  Set_ReleaseSet(self->cone);
  self->cone = held;
}

// This getter and the three below lend the property's own machine, or null if there is none. The
// pointer ends with the property or with the next replacement of the machine.
SexpFsm_ptr Prop_get_scalar_sexp_fsm(const Prop* self) {
  return self->scalar_fsm;
}
BoolSexpFsm_ptr Prop_get_bool_sexp_fsm(const Prop* self) {
  return self->bool_fsm;
}
BddFsm_ptr Prop_get_bdd_fsm(const Prop* self) {
  return self->bdd_fsm;
}
BeFsm_ptr Prop_get_be_fsm(const Prop* self) {
  return self->be_fsm;
}

// The copy is made before the old machine is destroyed, so the property's own machine may be
// passed in. Null clears the field. The caller keeps the machine it passed, and the three setters
// below follow the same order.
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm) {
  SexpFsm_ptr copy = fsm != nullptr ? SexpFsm_copy(fsm) : nullptr;
  if (self->scalar_fsm != nullptr) SexpFsm_destroy(self->scalar_fsm);
  self->scalar_fsm = copy;
}
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm) {
  BoolSexpFsm_ptr copy = fsm != nullptr ? BoolSexpFsm_copy(fsm) : nullptr;
  if (self->bool_fsm != nullptr) BoolSexpFsm_destroy(self->bool_fsm);
  self->bool_fsm = copy;
}
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm) {
  BddFsm_ptr copy = fsm != nullptr ? BddFsm_copy(fsm) : nullptr;
  if (self->bdd_fsm != nullptr) BddFsm_destroy(self->bdd_fsm);
  self->bdd_fsm = copy;
}
void Prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm) {
  BeFsm_ptr copy = fsm != nullptr ? BeFsm_copy(fsm) : nullptr;
  if (self->be_fsm != nullptr) BeFsm_destroy(self->be_fsm);
  self->be_fsm = copy;
}

// ---- Texts -----------------------------------------------------------------

char* Prop_get_name_as_string(const Prop* self) {
  // A property without a name gives an empty string, not null, and the caller frees the result in
  // both cases. The temporary text lives until the full expression ends, which is long enough for
  // the copy.
  return copy_text(self->name != Nil ? node_text(self, self->name).c_str() : "");
}

char* Prop_get_number_as_string(const Prop* self) {
  // Negative codes become words and other values are printed in decimal: -1 gives "Infinite", 12
  // gives "12". Each branch allocates, so the caller can free the result without knowing which one
  // ran.
  switch (self->number) {
  case -1:
    return copy_text("Infinite");
  case -2:
    return copy_text("Unchecked");
  case -3:
    return copy_text("Undefined");
  default:
    return copy_text(std::to_string(self->number).c_str());
  }
}

// The string belongs to the static table and must not be freed, unlike the number text above.
const char* Prop_get_status_as_string(const Prop* self) {
  return status_names(self->status).tabular;
}

const char* Prop_get_type_as_string(Prop_ptr self) {
  return self->get_type_as_string();
}

char* Prop_get_context_text(Prop_ptr self) {
  node_ptr ctx = Nil;
  node_ptr body = Nil;
  split_context(Prop_get_expr(self), &ctx, &body);
  // A formula without a context belongs to the top level, which is reported as "Main".
  return copy_text(ctx != Nil ? node_text(self, ctx).c_str() : "Main");
}

char* Prop_get_text(Prop_ptr self) {
  node_ptr ctx = Nil;
  node_ptr body = Nil;
  split_context(Prop_get_expr(self), &ctx, &body);
  return copy_text(node_text(self, body).c_str());
}

SymbTable_ptr Prop_get_symb_table(const Prop* self) {
  // The table is reached through the first machine found, in the order BDD, BE, scalar. The
  // Boolean machine is not consulted, and a property with none of these three gives null, which
  // the caller has to expect.
  if (self->bdd_fsm != nullptr)
    return BaseEnc_get_symb_table(BASE_ENC(BddFsm_get_bdd_encoding(self->bdd_fsm)));
  if (self->be_fsm != nullptr)
    return BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(self->be_fsm)));
  if (self->scalar_fsm != nullptr) return SexpFsm_get_symb_table(self->scalar_fsm);
  return nullptr;
}

// These names are for messages and listings. The parser needs the keywords of
// PropType_to_parsing_string instead, so the two sets are not interchangeable.
const char* PropType_to_string(Prop_Type type) {
  switch (type) {
  case Prop_NoType:
    return "NoType";
  case Prop_Ctl:
    return "CTL";
  case Prop_Ltl:
    return "LTL";
  case Prop_Psl:
    return "PSL";
  case Prop_Invar:
    return "Invar";
  case Prop_Compute:
    return "Quantitative";
  case Prop_CompId:
    std::printf("COMPID unhandled!\n");
    break;
  default:
    break;
  }
  error_unreachable_code();
}

// The trailing blank belongs to each keyword, as it separates the keyword from the formula text
// that follows. Invariants use the grammar that admits next, hence "NEXTWFF ".
const char* PropType_to_parsing_string(Prop_Type type) {
  switch (type) {
  case Prop_NoType:
    return "SIMPWFF ";
  case Prop_Ctl:
    return "CTLWFF ";
  case Prop_Ltl:
    return "LTLWFF ";
  case Prop_Psl:
    return "PSLWFF ";
  case Prop_Invar:
    return "NEXTWFF ";
  case Prop_Compute:
    return "COMPWFF ";
  case Prop_CompId:
    return "COMPID ";
  default:
    break;
  }
  error_unreachable_code();
}

// Gives the node type under which a property of this kind is declared in a model. Prop_NoType and
// Prop_CompId have none and end in the error stop.
int PropType_to_node_type(Prop_Type type) {
  switch (type) {
  case Prop_Ctl:
    return SPEC;
  case Prop_Ltl:
    return LTLSPEC;
  case Prop_Psl:
    return PSLSPEC;
  case Prop_Invar:
    return INVARSPEC;
  case Prop_Compute:
    return COMPUTE;
  case Prop_CompId:
    std::printf("COMPID unhandled!\n");
    break;
  default:
    break;
  }
  error_unreachable_code();
}

// ---- Expressions -----------------------------------------------------------

node_ptr Prop_get_expr_core_keep_ltl_bop(Prop_ptr self) {
  // Unlike Prop_get_expr_core, this variant leaves the bounded LTL operators in place, for callers
  // that treat them directly.
  node_ptr e = Prop_get_expr(self);
  if (self->type == Prop_Psl) e = PslNode_convert_psl_to_core(self->env, e);
  return Compile_pop_distrib_ops(self->env, e);
}

node_ptr Prop_get_expr_core(Prop_ptr self) {
  node_ptr e = Prop_get_expr(self);
  // PSL has to become core syntax first, because the two rewriting steps below work on ordinary
  // formulas. The bounded LTL operators are then removed before the distributive operators are
  // treated.
  if (self->type == Prop_Psl) e = PslNode_convert_psl_to_core(self->env, e);
  return Compile_pop_distrib_ops(self->env, Compile_remove_ltl_bop(self->env, e));
}

node_ptr Prop_get_expr_core_for_coi(Prop_ptr self) {
  node_ptr e = Prop_get_expr(self);
  // For the cone, a PSL formula is not converted to core syntax; only its forall replicators are
  // expanded away.
  if (self->type == Prop_Psl) e = PslNode_remove_forall_replicators(self->env, e);
  return Compile_pop_distrib_ops(self->env, e);
}

node_ptr Prop_get_flattened_expr(Prop_ptr self, SymbTable_ptr st) {
  node_ptr e = Prop_get_expr_core(self);
  // Flattening needs the context that the names are relative to, so the body is flattened within
  // it. An expression without a context node is returned without flattening.
  if (e != Nil && node_get_type(e) == CONTEXT) return Compile_FlattenSexp(st, cdr(e), car(e));
  return e;
}

bool Prop_is_psl_ltl(Prop_ptr self) {
  // The type test comes first so that the PSL routines see only PSL expressions. Replicators are
  // removed before the question is put, so a replicated formula is judged by its expanded form.
  return self->type == Prop_Psl &&
         PslNode_is_handled_psl(self->env,
                                PslNode_remove_forall_replicators(self->env, Prop_get_expr(self)));
}

bool Prop_is_psl_obe(Prop_ptr self) {
  return self->type == Prop_Psl && PslNode_is_obe(Prop_get_expr(self));
}

// Returns 0 when the types agree and 1 after printing a message, so the result can serve as an
// error code.
int Prop_check_type(Prop_ptr self, Prop_Type type) {
  if (self->type == type) return 0;
  StreamMgr_ptr streams = TesselEnv_streams(self->env);
  // A value outside the enum is printed as a number, because PropType_to_string would stop the
  // program on it.
  if (type >= Prop_NoType && type <= Prop_CompId) {
    StreamMgr_print_error(streams,
                          "Error: specified property type is %s, but type %s was expected.\n",
                          Prop_get_type_as_string(self), PropType_to_string(type));
  } else {
    StreamMgr_print_error(
        streams, "Error: specified property type is %s, but a different type (%d) was expected.\n",
        Prop_get_type_as_string(self), static_cast<int>(type));
  }
  return 1;
}

bool Prop_needs_rewriting(SymbTable_ptr st, Prop_ptr self) {
  if (self->type == Prop_Psl) return false;
  // The local struct destroys the rewriter on leaving the function, after the answer below has
  // been computed and also if an exception passes through.
  struct Rewriter {
    MasterWffRewriter_ptr mwr;
    ~Rewriter() { MasterWffRewriter_destroy(mwr); }
  } rewriter{MasterWffRewriter_create(self->env)};
  return MasterWffRewriter_is_rewriting_needed(rewriter.mwr, st, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                               Prop_get_expr(self), Nil);
}

// ---- Cones of influence and machines ---------------------------------------

Set_t Prop_compute_cone(Prop_ptr self, FlatHierarchy_ptr fh, SymbTable_ptr st) {
  node_ptr formula = Prop_get_expr_core_for_coi(self);
  node_ptr justice = FlatHierarchy_get_justice(fh);
  node_ptr compassion = FlatHierarchy_get_compassion(fh);
  // A circuit's property names defines over its whole cone: the rows its
  // maker left answer them without expanding the defines.
  Set_t deps = nullptr;
  // The recorded dependencies cover the formula alone, so they are tried only when the model has
  // no fairness constraints. Otherwise, or when nothing is recorded, the dependencies are
  // collected from the formula together with justice and compassion, whose variables must also be
  // in the cone.
  if (justice != Nil || compassion != Nil || !ComputeCOI_known_dependencies(st, fh, formula, &deps))
    deps =
        Formulae_GetDependenciesByType(st, formula, justice, compassion, VFT_ALL_VARS_FUNS, false);
  // ComputeCOI extends the direct dependencies to the whole cone. The dependency set is released
  // here, while the cone passes to the caller, who must release it.
  Set_t cone = ComputeCOI(st, fh, deps);
  Set_ReleaseSet(deps);
  return cone;
}

void Prop_set_environment_fsms(TesselEnv_ptr env, Prop_ptr self) {
  (void)env;
  // The machines come from the environment the property was created in; the env argument has no
  // effect.
  self->set_environment_fsms();
}

// ---- Machines under the cone of influence -----------------------------------

namespace {

FlatHierarchy_ptr env_flat_hierarchy(TesselEnv_ptr env) {
  return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
}

void log_above(TesselEnv_ptr env, int level, const char* text) {
  // The comparison is strict: a message logged with level 0 appears from verbosity 1 upwards.
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), level))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

// The layer of the variables that determinising the property's Boolean
// machine creates: "determ_" and the index.
std::string determ_layer_name(const Prop* self) {
  // Index 7 gives "determ_007". The longest int takes 11 characters, so the name needs at most 19
  // bytes with its terminator. Creation and removal of the layer both derive the name from the
  // index, which therefore must not change in between.
  char name[32];
  const int chars = std::snprintf(name, sizeof(name), "%s_%03d", "determ", self->index);
  SNPRINTF_CHECK(chars, sizeof(name));
  return name;
}

// A computed cone, released on every way out; the property takes its own
// hold.
struct ConeHold {
  Set_t cone;
  ~ConeHold() { Set_ReleaseSet(cone); }
};

} // namespace

void Prop_apply_coi_for_scalar(TesselEnv_ptr env, Prop_ptr self) {
  FlatHierarchy_ptr fh = env_flat_hierarchy(env);
  // The hold keeps the cone alive while the machine is built and releases it on return;
  // Prop_set_cone takes a separate hold for the property.
  ConeHold hold{Prop_compute_cone(self, fh, TesselEnv_symb_table(env))};
  log_above(env, 0, "Using cone of influence\n");
  SexpFsm_ptr scalar = FsmBuilder_create_scalar_sexp_fsm(TesselEnv_fsm_builder(env), fh, hold.cone);
  Prop_set_cone(self, hold.cone);
  // The new machine exists before the old one is destroyed. It is stored directly, without the
  // copy Prop_set_scalar_sexp_fsm would make, because it was built for this property.
  if (self->scalar_fsm != nullptr) SexpFsm_destroy(self->scalar_fsm);
  self->scalar_fsm = scalar;
}

void Prop_apply_coi_for_bdd(TesselEnv_ptr env, Prop_ptr self) {
  // The BDD machine is built from the scalar one, so that one must come first. A property that has
  // a BDD machine but no scalar one gets the scalar machine and keeps its BDD machine; with both
  // present nothing is rebuilt.
  if (self->scalar_fsm == nullptr) {
    const bool had_bdd = self->bdd_fsm != nullptr;
    Prop_apply_coi_for_scalar(env, self);
    if (had_bdd) return;
  } else if (self->bdd_fsm != nullptr) {
    log_above(env, 0, "Using previously built model for COI...\n");
    return;
  }
  // The partition method in the options decides how the transition relation is represented.
  const auto method = static_cast<TransType>(get_partition_method(OptsHandler_get_instance(env)));
  BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), TesselEnv_bdd_enc(env),
                                             self->scalar_fsm, method);
  if (self->bdd_fsm != nullptr) BddFsm_destroy(self->bdd_fsm);
  self->bdd_fsm = bdd;
}

void Prop_apply_coi_for_bmc(TesselEnv_ptr env, Prop_ptr self) {
  BeEnc_ptr be_enc = TesselEnv_be_enc(env);
  // A Boolean machine already present is used as it is. Going on would create the determinising
  // layer a second time under the same name. At most the BE machine is added, built from that
  // Boolean machine.
  if (self->bool_fsm != nullptr) {
    if (self->be_fsm == nullptr) {
      log_above(env, 0, "BeFsm was found unexpectedly to be constructed\n");
      self->be_fsm = BeFsm_create_from_sexp_fsm(be_enc, self->bool_fsm);
    } else {
      log_above(env, 0, "Using previously built model for COI...\n");
    }
    return;
  }
  FlatHierarchy_ptr fh = env_flat_hierarchy(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
  ConeHold hold{Prop_compute_cone(self, fh, st)};
  log_above(env, 0, "Using cone of influence\n");
  const std::string layer_name = determ_layer_name(self);
  // The layer must exist before the Boolean machine is built, because the variables created by
  // determinising are placed in it.
  SymbLayer_ptr layer = SymbTable_create_layer(st, layer_name.c_str(), SYMB_LAYER_POS_DEFAULT);
  BoolSexpFsm_ptr bool_fsm =
      FsmBuilder_create_boolean_sexp_fsm(TesselEnv_fsm_builder(env), fh, hold.cone, bdd_enc, layer);
  // The Boolean encoding comes first, as the BE encoding is a client of it. All three encodings
  // must know the new variables before the BE machine is created below, since its formulas may
  // mention them.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc))),
                       layer_name.c_str());
  BaseEnc_commit_layer(BASE_ENC(be_enc), layer_name.c_str());
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), layer_name.c_str());
  Prop_set_cone(self, hold.cone);
  if (self->bool_fsm != nullptr) BoolSexpFsm_destroy(self->bool_fsm);
  // The property takes over the machine just built, and the BE machine is then derived from that
  // same object.
  self->bool_fsm = bool_fsm;
  BeFsm_ptr be = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
  if (self->be_fsm != nullptr) BeFsm_destroy(self->be_fsm);
  self->be_fsm = be;
}

void Prop_destroy_coi_for_bmc(Prop_ptr self) {
  const std::string layer_name = determ_layer_name(self);
  // The encoding is taken from the BE machine, so the property must still have one when this is
  // called.
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(self->be_fsm);
  // The layer leaves the BE and BDD encodings before the Boolean encoding below them, the reverse
  // of the dependency at commit time. The symbol table gives it up last, when these encodings no
  // longer use it.
  BaseEnc_remove_layer(BASE_ENC(be_enc), layer_name.c_str());
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(self->env)), layer_name.c_str());
  BaseEnc_remove_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc))),
                       layer_name.c_str());
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  SymbTable_remove_layer(st, SymbTable_get_layer(st, layer_name.c_str()));
}

SexpFsm_ptr Prop_compute_ground_sexp_fsm(TesselEnv_ptr env, Prop_ptr self) {
  // With cone of influence on, the scalar machine is rebuilt on each call.
  if (opt_cone_of_influence(OptsHandler_get_instance(env))) Prop_apply_coi_for_scalar(env, self);
  // The fallback runs only if there is still no machine, but it then replaces all four kinds that
  // the environment has, not just the scalar one. The result is lent and stays null if the
  // environment has no scalar machine either.
  if (self->scalar_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->scalar_fsm;
}

BddFsm_ptr Prop_compute_ground_bdd_fsm(TesselEnv_ptr env, Prop_ptr self) {
  // Unlike the scalar case, a repeated call reuses the BDD machine built earlier, so the cost is
  // paid once per property.
  if (opt_cone_of_influence(OptsHandler_get_instance(env))) Prop_apply_coi_for_bdd(env, self);
  if (self->bdd_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->bdd_fsm;
}

BeFsm_ptr Prop_compute_ground_be_fsm(TesselEnv_ptr env, Prop_ptr self) {
  // With cone of influence on, this may commit a determinising layer to the encodings, which
  // Prop_destroy_coi_for_bmc takes out again.
  if (opt_cone_of_influence(OptsHandler_get_instance(env))) Prop_apply_coi_for_bmc(env, self);
  if (self->be_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->be_fsm;
}

// ---- Verification and conversion -------------------------------------------

void Prop_register_checker(TesselEnv_ptr env, Prop_CheckerKind kind, Prop_checker checker) {
  hash_ptr table = TesselEnv_get_handled_hash_ptr(env, PROP_CHECKERS_KEY);
  // The function pointer is stored as a node and cast back to Prop_checker before it is called, so
  // a checker must have exactly that signature.
  insert_assoc(table, NODE_FROM_INT(kind), reinterpret_cast<node_ptr>(checker));
}

void Prop_verify(Prop_ptr self) {
  self->verify();
}

Prop_ptr Prop_convert_to_invar(Prop_ptr self) {
  return self->convert_to_invar();
}

// ---- Printing --------------------------------------------------------------

void Prop_print(Prop_ptr self, OStream_ptr out, PropPrintMethod method) {
  // The methods fall back on one another: name, then index, then truncated formula. A nameless
  // property with index 4 prints "[4] " for the name method, and with index -1 its shortened
  // formula.
  switch (method) {
  case PROP_PRINT_FMT_FORMATTED:
    self->print_formula(out);
    return;
  case PROP_PRINT_FMT_TRUNCATED:
    self->print_truncated(out);
    return;
  case PROP_PRINT_FMT_INDEX:
    if (self->index == -1) {
      self->print_truncated(out);
    } else {
      OStream_printf(out, "[%d] ", self->index);
    }
    return;
  case PROP_PRINT_FMT_NAME:
    if (self->name == Nil) {
      Prop_print(self, out, PROP_PRINT_FMT_INDEX);
    } else {
      OStream_nprintf(out, wff_printer(self), "'%N'", self->name);
    }
    return;
  }
  error_unreachable_code();
}

void Prop_print_db(Prop_ptr self, OStream_ptr out, PropDb_PrintFmt format) {
  switch (format) {
  case PROPDB_PRINT_FMT_TABULAR:
    self->print_db_tabular(out);
    return;
  case PROPDB_PRINT_FMT_XML:
    self->print_db_xml(out);
    return;
  }
  // Reached only by a format other than the two above; nothing has been written to the stream by
  // then.
  ErrorMgr_internal_error(TesselEnv_errors(self->env), "Unsupported print format");
}

void Prop_set_printer(FILE* file, Prop_ptr self, PropPrintMethod method) {
  // Wraps the FILE in a stream just for this call, so that callers holding a plain FILE can use
  // the same printing methods.
  OStream_ptr out = OStream_create(file);
  Prop_print(self, out, method);
  OStream_destroy_safe(out);
}

namespace {

// What the error manager prints for a property: the listing row, or the
// property as the checkers name it ("specification ", the property in the
// method of prop_print_method, a blank).
void print_property_for_errors(OStream_ptr out, Prop* prop, ErrorMgr_PropertyForm form) {
  // The listing form is a complete tabular entry with its own line ends. The other form is a
  // fragment meant to stand inside a sentence, so it ends in a blank and no newline.
  if (form == ERRORMGR_PROPERTY_DB_ROW) {
    Prop_print_db(prop, out, PROPDB_PRINT_FMT_TABULAR);
    return;
  }
  OStream_printf(out, "specification ");
  // The method is read from the options at each call, so a change of the option affects the next
  // message.
  const int method = get_prop_print_method(OptsHandler_get_instance(prop->env));
  Prop_print(prop, out, static_cast<PropPrintMethod>(method));
  OStream_printf(out, " ");
}

} // namespace

void Prop_register_error_printers(TesselEnv_ptr env) {
  ErrorMgr_set_property_printer(TesselEnv_errors(env), print_property_for_errors);
}
