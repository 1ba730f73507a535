// The forms of the extended kinds in the three printers, the normaliser of
// the sampling operators, and their packages.
#include "caldra/core/node/CaldraNode.h"

#include "caldra/core/compile/CaldraNesting.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Prints and normalises the expression kinds that the extended language adds to the core ones. The
// printers describe a node to a PrintRun as text pieces and child nodes in output order, and a
// kind they do not know is reported back so that the core form is used instead. The normaliser
// handles the two sampling operators and sends their operands back through the base class, since
// these can be of other kinds. The package functions register these walkers with the environment's
// master walkers; a core printer is removed and destroyed before its replacement is registered.
constexpr int kPrinterFirst = TESSEL_CORE_SYMBOL_FIRST;
// Both ends are included: types 100 to 274 give 274 - 100 + 1 = 175 entries.
constexpr std::size_t kPrinterCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;
constexpr int kNormalizerFirst = TESSEL_CORE_SYMBOL_LAST + 1;
// The range starts just after the last core type, so there is no + 1 here: 274 - 271 = 3 entries,
// for types 272 to 274.
constexpr std::size_t kNormalizerCount = AT_LAST - TESSEL_CORE_SYMBOL_LAST;

// Unary temporal operators print with this priority.
constexpr int kTemporalPriority = 8;

// The s-expression form of an extended kind before its final line break,
// described to the run; false for a kind it does not print.
bool sexp_form(PrintRun& run, node_ptr n) {
  // Nil has no type to read, so it must be turned away before the switch; the core printer deals
  // with both of these nodes.
  if (n == Nil || n == printer_base_no_value_node()) return false;
  auto pair = [&](const char* open, const char* close) {
    run.text(open);
    run.node(car(n), 0);
    run.node(cdr(n), 0);
    run.text(close);
  };
  // The closing text ends both the argument list and the form itself: operands f and x are laid
  // out as (NFUNCTION f(x)), apart from the line breaks.
  auto call = [&](const char* open) {
    run.text(open);
    run.node(car(n), 0);
    run.text("(");
    run.node(cdr(n), 0);
    run.text("))");
  };
  // For kinds whose second operand is not shown.
  auto one = [&](const char* open, const char* close) {
    run.text(open);
    run.node(car(n), 0);
    run.text(close);
  };
  switch (node_get_type(n)) {
  case PRED:
    pair("\n (PRED ", ")\n");
    return true;
  case DEFINE_PROPERTY:
    pair("\n (DEFINE_PROPERTY ", ")\n");
    return true;
  case PREDS_LIST:
    one("\n (PREDS_LIST ", ")\n");
    return true;
  case MIRROR:
    one("\n (MIRROR ", ")\n");
    return true;
  case PSYNTH_PROB:
    one("\n (PSYNTH_PROB ", ")\n");
    return true;
  case KLTL_PROB:
    one("\n (KLTL_PROB ", ")\n");
    return true;
  case PLUS_INFINITY:
    run.text("(PLUS_INFINITY)");
    return true;
  case INTEGER:
    run.text("(INT)");
    return true;
  case REAL:
    run.text("(REAL)");
    return true;
  case CONTINUOUS:
    run.text("(CONTINUOUS)");
    return true;
  case NFUNCTION:
    call("\n(NFUNCTION ");
    return true;
  case NFUNCTION_TYPE:
    call("\n(NFUNCTION_TYPE ");
    return true;
  case FUN:
    run.text("\n(FUN ");
    // With both operands set, the first is replaced by a fixed text and not visited; the second is
    // printed normally.
    if (car(n) != Nil && cdr(n) != Nil) {
      run.text("(CAR ");
      run.text("(BDD TO BE PRINTED)");
      run.text(")(CDR ");
      run.node(cdr(n), 0);
      run.text(")");
    } else if (cdr(n) != Nil) {
      run.text("(CDR ");
      run.node(cdr(n), 0);
      run.text(")");
    } else {
      // Reached when the second operand is Nil, so it also covers a node with both operands Nil.
      run.node(car(n), 0);
    }
    run.text(")\n");
    return true;
  case FLOOR:
    one("\n(FLOOR ", ")");
    return true;
  case INTARRAY:
    pair("\n(INTARRAY ", ")");
    return true;
  case INTARRAY_TYPE:
    pair("\n(INTARRAY_TYPE ", ")");
    return true;
  case AT_NEXT:
    pair("\n(AT_NEXT ", ")");
    return true;
  case AT_LAST:
    pair("\n(AT_LAST ", ")");
    return true;
  default:
    return false;
  }
}

// Must list the same kinds as the switch in sexp_form. A kind missing here but handled there would
// end with two line breaks, one from target_form and one from print_node; a kind listed only here
// would lose the break that print_node adds to core forms.
bool is_sexp_kind(node_ptr n) {
  if (n == Nil || n == printer_base_no_value_node()) return false;
  switch (node_get_type(n)) {
  case PRED:
  case DEFINE_PROPERTY:
  case PREDS_LIST:
  case MIRROR:
  case PSYNTH_PROB:
  case KLTL_PROB:
  case PLUS_INFINITY:
  case INTEGER:
  case REAL:
  case CONTINUOUS:
  case NFUNCTION:
  case NFUNCTION_TYPE:
  case FUN:
  case FLOOR:
  case INTARRAY:
  case INTARRAY_TYPE:
  case AT_NEXT:
  case AT_LAST:
    return true;
  default:
    return false;
  }
}

} // namespace

// The returned text leaves its bracket open; the caller writes the bounds and picks the closing
// bracket.
const char* caldra_bounded_temporal_text(int type) {
  switch (type) {
  case OP_GLOBAL:
    return " G [";
  case OP_FUTURE:
    return " F [";
  case OP_HISTORICAL:
    return " H [";
  case OP_ONCE:
    return " O [";
  default:
    return nullptr;
  }
}

// The flag is set at the start and cleared only at the end, so each early return counts as
// handled. Kinds without a case, such as INTARRAY, reach the end and go to the core printer.
int caldra_printer_wff_print_node_no_base_call(PrintRun& run, node_ptr n, int priority,
                                               bool* handled) {
  *handled = true;
  // Nil prints as nothing and still counts as written.
  if (n == Nil) return 1;
  if (n == printer_base_no_value_node()) return run.write("*no value*");
  const int type = node_get_type(n);
  switch (type) {
  case PLUS_INFINITY:
    return run.write("+oo");
  case INTEGER:
    return run.write("integer");
  case REAL:
    return run.write("real");
  case CONTINUOUS:
    return run.write("continuous");
  case NFUNCTION:
  case NFUNCTION_TYPE:
    run.node(car(n), 0);
    run.text("(");
    run.node(cdr(n), 0);
    run.text(")");
    return 1;
  case FUN: {
    // The operand is printed with priority 8, which itself asks for parentheses: a FUN inside a
    // FUN at priority 0 gives FUN (FUN x).
    const bool paren = priority >= kTemporalPriority;
    if (paren) run.text("(");
    run.text("FUN ");
    run.node(car(n), kTemporalPriority);
    if (paren) run.text(")");
    return 1;
  }
  case FLOOR:
    run.text("floor");
    run.text("(");
    run.node(car(n), 0);
    run.text(")");
    return 1;
  case INTARRAY_TYPE:
    run.text("array integer of ");
    run.node(car(n), 0);
    return 1;
  case AT_NEXT:
  case AT_LAST:
    // The parentheses do not depend on the priority, so the operands can be printed at priority 0
    // without becoming ambiguous.
    run.text("(");
    run.node(car(n), 0);
    run.text(type == AT_NEXT ? " @F~ " : " @O~ ");
    run.node(cdr(n), 0);
    run.text(")");
    return 1;
  default:
    break;
  }
  const char* bounded = caldra_bounded_temporal_text(type);
  // The operand is in car and the interval in cdr, as a pair of lower and upper bound. A Nil cdr
  // is the plain operator.
  if (bounded != nullptr && cdr(n) != Nil) {
    node_ptr upper = cdr(cdr(n));
    run.text(bounded);
    run.node(car(cdr(n)), 0);
    run.text(",");
    run.node(upper, 0);
    // An infinite upper bound makes the interval half open. Bounds 2 and 5 give G [2,5] p, while 2
    // and infinity give G [2,+oo) p. The Nil test must come first because Nil has no type.
    run.text(upper != Nil && node_get_type(upper) == PLUS_INFINITY ? ") " : "] ");
    run.node(car(n), 0);
    return 1;
  }
  // Without an interval the unary temporal operators print as the core
  // prints them.
  *handled = false;
  return -1;
}

// ---- Printers --------------------------------------------------------------

CaldraPrinterSexp::CaldraPrinterSexp(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : PrinterSexpCore(env, name, low, num, true) {}

int CaldraPrinterSexp::print_node(node_ptr n, int priority) {
  // These end without help from here: the extended forms get their line break in target_form, and
  // the two special nodes get none.
  if (is_sexp_kind(n) || n == Nil || n == printer_base_no_value_node())
    return PrinterSexpCore::print_node(n, priority);
  // A framework kind: its core text, whose result is not used, then the
  // line break every form of this printer ends with.
  (void)PrinterSexpCore::print_node(n, priority);
  (void)printer_base_print_string(this, "\n");
  return 1;
}

int CaldraPrinterSexp::target_form(PrintRun& run, node_ptr n) {
  // The result -1 tells the core printer that the node was not described and that its own form
  // applies.
  if (!sexp_form(run, n)) return -1;
  run.close("\n");
  return 1;
}

Object_ptr CaldraPrinterSexp::copy() const {
  auto* c = new CaldraPrinterSexp(this);
  node_walker_copy_aux(this, c);
  return c;
}

CaldraPrinterWff_ptr CaldraPrinterWff_create(TesselEnv_ptr env, const char* name) {
  return new CaldraPrinterWff(env, name, kPrinterFirst, kPrinterCount);
}

CaldraPrinterIWff_ptr CaldraPrinterIWff_create(TesselEnv_ptr env, const char* name) {
  return new CaldraPrinterIWff(env, name, kPrinterFirst, kPrinterCount);
}

CaldraPrinterSexp_ptr CaldraPrinterSexp_create(TesselEnv_ptr env, const char* name) {
  return new CaldraPrinterSexp(env, name, kPrinterFirst, kPrinterCount);
}

// The call is virtual, so flat or indented output depends on the printer passed in and not on
// which of these functions is called.
int caldra_printer_wff_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  return self->print_node(n, priority);
}

int caldra_printer_iwff_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  return self->print_node(n, priority);
}

int caldra_printer_sexp_print_node(PrinterBase_ptr self, node_ptr n) {
  return self->print_node(n, 0);
}

// ---- Normaliser ------------------------------------------------------------

CaldraNormalizer::CaldraNormalizer(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : NormalizerBase(env, name, low, num, true) {}

node_ptr CaldraNormalizer::normalize_node(node_ptr n) {
  return caldra_normalizer_normalize_node(this, n);
}

Object_ptr CaldraNormalizer::copy() const {
  auto* c = new CaldraNormalizer(this);
  node_walker_copy_aux(this, c);
  return c;
}

CaldraNormalizer_ptr CaldraNormalizer_create(TesselEnv_ptr env, const char* name) {
  return new CaldraNormalizer(env, name, kNormalizerFirst, kNormalizerCount);
}

void CaldraNormalizer_destroy(CaldraNormalizer_ptr self) {
  NodeWalker_destroy(self);
}

node_ptr caldra_normalizer_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  // Operands may be Nil, so the recursion ends here before a type is read.
  if (n == Nil) return Nil;
  const int type = node_get_type(n);
  // The registered range is wider than what is accepted: a type inside it other than these two
  // stops with an internal error.
  if (type != AT_NEXT && type != AT_LAST)
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "caldra_normalizer_normalize_node: not supported type = %d", type);
  // Held until the return, so it covers the normalisation of both operands.
  CaldraNestingGuard guard(self->environment, n);
  node_ptr l = normalizer_base_throw_normalize_node(self, car(n));
  node_ptr r = normalizer_base_throw_normalize_node(self, cdr(n));
  // Node lookup shares equal nodes, so two expressions with the same normalised operands yield the
  // same pointer and can be compared by address.
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), type, l, r);
}

// ---- Packages --------------------------------------------------------------

namespace {

void remove_walker(MasterNodeWalker_ptr master, const char* name) {
  if (master == nullptr) return;
  // Unregistering hands the walker back, and this function then destroys it. A missing master or
  // an unknown name is accepted, which lets the quit functions run after a partial setup.
  NodeWalker_ptr w = MasterNodeWalker_unregister_walker(master, name);
  if (w != nullptr) NodeWalker_destroy(w);
}

void swap_printer(MasterPrinter_ptr master, const char* core_name, NodeWalker_ptr walker) {
  // The two printers cover overlapping node types, so the core one has to leave before the new one
  // is registered.
  remove_walker(MASTER_NODE_WALKER(master), core_name);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master), walker);
}

} // namespace

void CaldraNormalizerPkg_init(TesselEnv_ptr env) {
  // Nothing is removed first, unlike for the printers, because this range does not overlap the
  // core types.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_normalizer(env)),
                                   CaldraNormalizer_create(env, CALDRA_NORMALIZER_NAME));
}

void CaldraNormalizerPkg_quit(TesselEnv_ptr env) {
  remove_walker(MASTER_NODE_WALKER(TesselEnv_normalizer(env)), CALDRA_NORMALIZER_NAME);
}

void CaldraPrintersPkg_init(TesselEnv_ptr env) {
  NodeWalker_ptr wff = CaldraPrinterWff_create(env, CALDRA_PRINTER_WFF_NAME);
  NodeWalker_ptr iwff = CaldraPrinterIWff_create(env, CALDRA_PRINTER_IWFF_NAME);
  NodeWalker_ptr sexp = CaldraPrinterSexp_create(env, CALDRA_PRINTER_SEXP_NAME);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const int status = ErrorMgr_protect(errors, [&] {
    swap_printer(TesselEnv_wff_printer(env), "Core Wff Printer", wff);
    swap_printer(TesselEnv_iwff_printer(env), "Core IWff Printer", iwff);
    swap_printer(TesselEnv_sexp_printer(env), "Core Sexp Printer", sexp);
  });
  if (status != 0) {
    // A failed swap can leave some printers replaced and others not, so the node package is shut
    // down and the program ends.
    node_pkg_quit(env);
    ErrorMgr_tessel_exit(errors, 1);
  }
}

void CaldraPrintersPkg_quit(TesselEnv_ptr env) {
  // Removal goes by the extended names. The core printers were destroyed at init, so afterwards
  // these masters hold neither version.
  remove_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)), CALDRA_PRINTER_WFF_NAME);
  remove_walker(MASTER_NODE_WALKER(TesselEnv_iwff_printer(env)), CALDRA_PRINTER_IWFF_NAME);
  remove_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)), CALDRA_PRINTER_SEXP_NAME);
}

void CaldraNodePkg_init(TesselEnv_ptr env) {
  CaldraPrintersPkg_init(env);
  CaldraNormalizerPkg_init(env);
}

void CaldraNodePkg_quit(TesselEnv_ptr env) {
  CaldraNormalizerPkg_quit(env);
  CaldraPrintersPkg_quit(env);
}
