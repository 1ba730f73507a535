// The forms that generated code spells its own way; see CodegenPrinter.h.
#include "wardex-lite/core/codegen/printers/CodegenPrinter.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "wardex-lite/core/codegen/codegen_names.h"

namespace {

// Priorities of the model syntax, kept so that parentheses fall where the
// model-syntax printer puts them.
constexpr int kOr = 5, kAnd = 6, kEqual = 9, kMod = 14, kTimes = 15, kNot = 17;

void operands(PrintRun& run, node_ptr n, const char* op, int left, int right) {
  if (car(n) != Nil) {
    run.node(car(n), left);
    run.text(" ");
    run.text(op);
    run.text(" ");
  }
  run.node(cdr(n), right);
}

void parenthesised(PrintRun& run, node_ptr n, const char* op, int own) {
  run.text("(");
  operands(run, n, op, own, own);
  run.text(")");
}

} // namespace

CodegenPrinter::CodegenPrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                               const Syntax& syntax)
    : PrinterWffCore(env, name, low, num, true), syntax_(syntax) {}

int CodegenPrinter::target_form(PrintRun& run, node_ptr n, int priority) {
  switch (node_get_type(n)) {
  case AND:
    if (car(n) == Nil && cdr(n) == Nil) return run.write("TRUE");
    if (car(n) == Nil || cdr(n) == Nil)
      run.node(car(n) == Nil ? cdr(n) : car(n), 0);
    else
      parenthesised(run, n, syntax_.and_op, kAnd);
    return 1;
  case OR:
    parenthesised(run, n, syntax_.or_op, kOr);
    return 1;
  case EQUAL: {
    const bool paren = kEqual <= priority;
    if (paren) run.text("(");
    operands(run, n, "==", kEqual, kEqual);
    if (paren) run.text(")");
    return 1;
  }
  case MOD: {
    // The model's modulo binds weaker than multiplication, the target's
    // as strongly: a product operand keeps its parentheses.
    const bool paren = kMod <= priority;
    if (paren) run.text("(");
    operands(run, n, "%", kTimes, kTimes);
    if (paren) run.text(")");
    return 1;
  }
  case NOT: {
    // Parenthesised inside comparisons and arithmetic: a keyword negation
    // binds weaker than them, and a C negation there reads as a mistake.
    const bool paren = priority >= kEqual;
    if (paren) run.text("(");
    run.text(syntax_.not_op);
    run.node(car(n), kNot);
    if (paren) run.text(")");
    return 1;
  }
  case DOT:
    if (opt_verbose_level_gt(TesselEnv_options(environment), 1)) {
      StreamMgr_nprint_output(TesselEnv_streams(environment), TesselEnv_wff_printer(environment),
                              "[%s] emiting a dot: %N\n", syntax_.verbose_tag, n);
    }
    if (car(n) != Nil) {
      run.node(car(n), 0);
      run.text("_");
    }
    run.node(cdr(n), 0);
    return 1;
  case ATOM: {
    // A name of the model, spelt as an identifier the target takes.
    SymbTable_ptr st = TesselEnv_symb_table(environment);
    const bool constant = st != nullptr && SymbTable_is_symbol_constant(st, n);
    std::string id = RV_codegen_mangle(
        syntax_.language, UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))),
        constant);
    if (cdr(n) != Nil) id += "_" + std::to_string(NODE_TO_INT(cdr(n)));
    return run.write(id.c_str());
  }
  case NUMBER_UNSIGNED_WORD: {
    auto* w = reinterpret_cast<WordNumber_ptr>(car(n));
    return run.write(
        unsigned_word_text(WordNumber_get_unsigned_value(w), WordNumber_get_width(w)).c_str());
  }
  case NUMBER_SIGNED_WORD: {
    auto* w = reinterpret_cast<WordNumber_ptr>(car(n));
    return run.write(
        signed_word_text(WordNumber_get_signed_value(w), WordNumber_get_width(w)).c_str());
  }
  default:
    return -1;
  }
}
