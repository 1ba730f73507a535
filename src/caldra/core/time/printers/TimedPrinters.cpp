// The formula and s-expression forms of the timed node types.
#include "caldra/core/time/printers/TimedPrinters.h"

#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <utility>

namespace {

// Both printers cover the node types from TESSEL_CORE_SYMBOL_FIRST up to and including AT_LAST,
// hence the + 1. A first type of 100 and a last of 149 would give a count of 50.
constexpr int kFirst = TESSEL_CORE_SYMBOL_FIRST;
constexpr std::size_t kCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

// Prefix operators are parenthesised from this priority on.
constexpr int kTemporalPriority = 8;

// The upper end of an unbounded interval: "+oo" as read, or the number -1.
bool is_unbounded_end(node_ptr u) {
  if (u == Nil) return false;
  if (node_get_type(u) == PLUS_INFINITY) return true;
  return node_get_type(u) == NUMBER && node_get_int(u) == -1;
}

// Both S-expression methods use this test to split the work with the base class. It must match the
// switch in TimedPrinterSexp::target_form, whose default arm prints "Y~": a kind added only here
// would come out as that operator.
bool is_sexp_kind(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
  case URGENT:
  case CLOCK:
  case TIME:
  case TIME_UNTIL:
  case TIME_SINCE:
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
    return true;
  default:
    return false;
  }
}

// The old printer leaves the master before the new one enters, so the two are not registered
// together. Once unregistered it belongs to this function and is destroyed; a null result means
// there was none, and the new one is registered all the same.
void swap_printer(MasterPrinter_ptr master, const char* old_name, NodeWalker_ptr walker) {
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(MASTER_NODE_WALKER(master), old_name);
  if (old != nullptr) NodeWalker_destroy(old);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master), walker);
}

} // namespace

// ---- Formula printer -------------------------------------------------------

TimedPrinterWff::TimedPrinterWff(TesselEnv_ptr env, const char* name)
    : CaldraPrinterWff(env, name, kFirst, kCount) {}

int TimedPrinterWff::target_form(PrintRun& run, node_ptr n, int priority) {
  // Nil and the no-value marker are handled before the node's type is read, as neither is to be
  // treated as an ordinary node.
  if (n == Nil) return 1;
  if (n == printer_base_no_value_node()) return run.write("*no value*");
  const int type = node_get_type(n);
  auto prefix = [&](const char* op) {
    // The operand is printed at priority 8, so a nested prefix operator gets brackets: X~ applied
    // to X~ p at priority 0 gives " X~ ( X~ p)". The outer one has none because 0 is below 8.
    const bool paren = priority >= kTemporalPriority;
    if (paren) run.text("(");
    run.text(op);
    run.node(car(n), kTemporalPriority);
    if (paren) run.text(")");
    return 1;
  };
  // The brackets already delimit the argument, so it starts again at priority 0 and gets no extra
  // pair from a prefix operator.
  auto call = [&](const char* open) {
    run.text(open);
    run.node(car(n), 0);
    run.text(")");
    return 1;
  };
  switch (type) {
  case CLOCK:
    return run.write("clock");
  case TIME:
    return run.write("time");
  case TIME_UNTIL:
    return call("time_until(");
  case TIME_SINCE:
    return call("time_since(");
  case OP_TIMED_NEXT:
    return prefix(" X~ ");
  case OP_TIMED_PREC:
    return prefix(" Y~ ");
  default:
    break;
  }
  const char* bounded = caldra_bounded_temporal_text(type);
  node_ptr bound = cdr(n);
  // Only a bounded operator with an interval whose end is unbounded is written here, and only when
  // the time domain is not 1; the rest goes to the base printer. A lower end of 3 with an upper
  // end of -1 prints the operator's text, then "3", ",+oo) " and the operand.
  if (bounded != nullptr && bound != Nil && node_get_type(bound) == TWODOTS &&
      is_unbounded_end(cdr(bound)) && Caldra_time_domain(environment) != 1) {
    run.text(bounded);
    run.node(car(bound), 0);
    run.text(",+oo) ");
    run.node(car(n), 0);
    return 1;
  }
  return CaldraPrinterWff::target_form(run, n, priority);
}

Object_ptr TimedPrinterWff::copy() const {
  auto* c = new TimedPrinterWff(this);
  node_walker_copy_aux(this, c);
  return c;
}

TimedPrinterWff_ptr TimedPrinterWff_create(TesselEnv_ptr env, const char* name) {
  return new TimedPrinterWff(env, name);
}

void TimedPrinterWff_destroy(TimedPrinterWff_ptr self) {
  NodeWalker_destroy(self);
}

int timed_printer_wff_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  return self->print_node(n, priority);
}

// ---- S-expression printer --------------------------------------------------

TimedPrinterSexp::TimedPrinterSexp(TesselEnv_ptr env, const char* name)
    : CaldraPrinterSexp(env, name, kFirst, kCount) {}

int TimedPrinterSexp::print_node(node_ptr n, int priority) {
  if (n == Nil) {
    (void)printer_base_print_string(this, " Nil ");
    return 1;
  }
  if (n == printer_base_no_value_node()) return printer_base_print_string(this, "*no value*");
  // The qualified call goes straight to PrinterSexpCore and passes over the print_node of
  // CaldraPrinterSexp for the timed kinds. Other nodes keep the behaviour of the direct base
  // class.
  if (is_sexp_kind(n)) return PrinterSexpCore::print_node(n, priority);
  return CaldraPrinterSexp::print_node(n, priority);
}

int TimedPrinterSexp::target_form(PrintRun& run, node_ptr n) {
  if (!is_sexp_kind(n)) return CaldraPrinterSexp::target_form(run, n);
  // The closing text must balance the opening one: "(TIME_UNTIL( " opens two brackets and so needs
  // "))", while "(X~ " needs only one.
  auto one = [&](const char* open, const char* close) {
    run.text(open);
    run.node(car(n), 0);
    run.text(close);
  };
  switch (node_get_type(n)) {
  case URGENT:
    one("\n(URGENT ", ")");
    break;
  case CLOCK:
    run.text("(CLOCK)");
    break;
  case TIME:
    run.text("(TIME)");
    break;
  case TIME_UNTIL:
    one("\n(TIME_UNTIL( ", "))");
    break;
  case TIME_SINCE:
    one("\n(TIME_SINCE( ", "))");
    break;
  case OP_TIMED_NEXT:
    one("\n(X~ ", ")");
    break;
  default: // OP_TIMED_PREC
    one("\n(Y~ ", ")");
    break;
  }
  run.close("\n");
  return 1;
}

Object_ptr TimedPrinterSexp::copy() const {
  auto* c = new TimedPrinterSexp(this);
  node_walker_copy_aux(this, c);
  return c;
}

TimedPrinterSexp_ptr TimedPrinterSexp_create(TesselEnv_ptr env, const char* name) {
  return new TimedPrinterSexp(env, name);
}

void TimedPrinterSexp_destroy(TimedPrinterSexp_ptr self) {
  NodeWalker_destroy(self);
}

int timed_printer_sexp_print_node(PrinterBase_ptr self, node_ptr n) {
  return self->print_node(n, 0);
}

// ---- Package ---------------------------------------------------------------

void TimedPrinterPkg_init(TesselEnv_ptr env) {
  // Registration hands the new printers to the masters, so no pointer is kept here.
  // TimedPrinterPkg_quit finds them again by name.
  swap_printer(TesselEnv_wff_printer(env), CALDRA_PRINTER_WFF_NAME,
               TimedPrinterWff_create(env, TIMED_PRINTER_WFF_NAME));
  swap_printer(TesselEnv_sexp_printer(env), CALDRA_PRINTER_SEXP_NAME,
               TimedPrinterSexp_create(env, TIMED_PRINTER_SEXP_NAME));
}

// Tolerates a missing master and a printer that is no longer registered, so it can run after a
// partial set-up. The printers replaced at init were destroyed then and are not put back.
void TimedPrinterPkg_quit(TesselEnv_ptr env) {
  for (auto [master, name] : {std::pair{TesselEnv_wff_printer(env), TIMED_PRINTER_WFF_NAME},
                              std::pair{TesselEnv_sexp_printer(env), TIMED_PRINTER_SEXP_NAME}}) {
    if (master == nullptr) continue;
    NodeWalker_ptr w = MasterNodeWalker_unregister_walker(MASTER_NODE_WALKER(master), name);
    if (w != nullptr) NodeWalker_destroy(w);
  }
}
