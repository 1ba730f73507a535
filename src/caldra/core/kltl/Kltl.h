// The KLTL language extension: the walkers of its node kinds (problem body,
// agent and the knowledge operator K, types 3700 to 3703) in the printers,
// the flattener and the type checker, and the package that registers them.
//
//   Kltl_init(env);    // at the start of the extended checker's packages
//   ...                // KLTLPROBLEM sections flatten, type-check and print
//   Kltl_quit(env);
//
// K[a] f types as Boolean when f is Boolean and as the error type (without a
// message of its own) otherwise; the agent's name is not typed.
#pragma once

#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"
#include "tessel/core/node/printers/PrinterBase.h"

#include <cstddef>

#define KLTL_PRINTER_NAME "KLTL Printer"
#define KLTL_FLATTENER_NAME "KLTL Flattener"
#define KLTL_CHECKER_NAME "KLTL Type-Checker"

// The node-type range of the KLTL walkers (3700 itself is never built).
constexpr int KLTL_FIRST = 3700;
constexpr std::size_t KLTL_COUNT = 4;

class CheckerKltl : public CheckerBase {
public:
  CheckerKltl(TesselEnv_ptr env, const char* name);
  Object_ptr copy() const override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit CheckerKltl(const CheckerKltl* source) : CheckerBase(source) {}
};

class FlattenerKltl : public FlattenerBase {
public:
  FlattenerKltl(TesselEnv_ptr env, const char* name);
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  Object_ptr copy() const override;
};

// The model form ("K[a]f", "AGENT a := x; ", "{ RECALL 2; ... SPEC f; }")
// or, with sexp set, the s-expression form.
class PrinterKltl : public PrinterBase {
public:
  PrinterKltl(TesselEnv_ptr env, const char* name, bool sexp);
  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

  bool sexp; // the s-expression forms

protected:
  explicit PrinterKltl(const PrinterKltl* source) : PrinterBase(source), sexp(source->sexp) {}
};

CheckerBase_ptr CheckerKltl_create(TesselEnv_ptr env, const char* name);
FlattenerBase_ptr FlattenerKltl_create(TesselEnv_ptr env, const char* name);
PrinterBase_ptr PrinterKltl_create_wff(TesselEnv_ptr env, const char* name);
PrinterBase_ptr PrinterKltl_create_sexp(TesselEnv_ptr env, const char* name);

// Registers the wff and s-expression printers, the flattener and the type
// checker walker, in this order.
void Kltl_init(TesselEnv_ptr env);
// Unregisters and destroys the flattener, the two printers and the type
// checker walker; a walker that is not registered is skipped.
void Kltl_quit(TesselEnv_ptr env);
void Kltl_reset(TesselEnv_ptr env);
