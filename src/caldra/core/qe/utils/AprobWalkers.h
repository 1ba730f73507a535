// The walkers of the quantifier-elimination node kinds 3500 to 3503 (EXIST,
// MARK, BDD_LEAF): the type checker's, the flattener's, the normaliser's and
// the model printer's, registered by the package start under the names
// below.
//
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(printer),
//                                    PrinterAprob_create(dd, APROB_PRINTER_NAME));
//
// EXIST types as Boolean when its body is Boolean; it prints as
// "exists x, y : body" with a body looser than a comparison in parentheses,
// so that the abstraction-problem reader accepts what the printer writes.
#pragma once

#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"
#include "tessel/core/node/normalizers/NormalizerBase.h"
#include "tessel/core/node/printers/PrinterBase.h"

#include <cstddef>

class DDMgr;
typedef DDMgr* DDMgr_ptr;

#define APROB_CHECKER_NAME "APROB Checker"
#define APROB_PRINTER_NAME "APROB Printer"
#define APROB_NORMALIZER_NAME "APROB Normalizer"
#define APROB_FLATTENER_NAME "APROB Flattener"

constexpr int APROB_FIRST = 3500;
constexpr std::size_t APROB_COUNT = 4;

// The substitution mark and the BDD leaf of quantifier elimination.
constexpr int MARK = 3502;
constexpr int BDD_LEAF = 3503;

class CheckerAprob : public CheckerBase {
public:
  CheckerAprob(TesselEnv_ptr env, const char* name);
  Object_ptr copy() const override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit CheckerAprob(const CheckerAprob* source) : CheckerBase(source) {}
};

class FlattenerAprob : public FlattenerBase {
public:
  FlattenerAprob(TesselEnv_ptr env, const char* name);
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  Object_ptr copy() const override;
};

class NormalizerAprob : public NormalizerBase {
public:
  NormalizerAprob(TesselEnv_ptr env, const char* name);
  node_ptr normalize_node(node_ptr n) override;
  Object_ptr copy() const override;
};

class PrinterAprob : public PrinterBase {
public:
  PrinterAprob(TesselEnv_ptr env, DDMgr_ptr dd, const char* name);
  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

  DDMgr_ptr dd; // the manager of the BDD leaves

protected:
  explicit PrinterAprob(const PrinterAprob* source) : PrinterBase(source), dd(source->dd) {}
};

CheckerBase_ptr CheckerAprob_create(TesselEnv_ptr env, const char* name);
FlattenerBase_ptr FlattenerAprob_create(TesselEnv_ptr env, const char* name);
NormalizerBase_ptr NormalizerAprob_create(TesselEnv_ptr env, const char* name);
PrinterBase_ptr PrinterAprob_create(DDMgr_ptr dd, const char* name);
