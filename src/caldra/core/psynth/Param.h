// The parameter-synthesis language extension: the flattener and printer
// walkers of the PARSYNTH nodes (problem body, VALID and SAT quantifier
// nodes, monotonicity items, types 3600 to 3606) and the package that
// registers them.
//
//   Param_init(env);   // "PSynth Printer" in the wff and s-expression
//                      // printers, "PSynth Flattener" in the flattener
//   Param_reset(env);  // quit, then init: one walker of each in each master
//   Param_quit(env);
//
// A problem written without a quantifier is a VALID one: the parser builds
// the same node, so both flatten to the same shared node.
#pragma once

#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/node/printers/PrinterBase.h"

#include <cstddef>

#define PSYNTH_PRINTER_NAME "PSynth Printer"
#define PSYNTH_FLATTENER_NAME "PSynth Flattener"

// The node-type range of the parameter-synthesis walkers.
constexpr int PSYNTH_FIRST = 3600;
constexpr std::size_t PSYNTH_COUNT = 7;

class FlattenerPSynth : public FlattenerBase {
public:
  FlattenerPSynth(TesselEnv_ptr env, const char* name);
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  Object_ptr copy() const override;
};

class PrinterPSynth : public PrinterBase {
public:
  PrinterPSynth(TesselEnv_ptr env, const char* name, bool sexp);
  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

  bool mode; // the s-expression forms (true) or the model forms (false)

protected:
  explicit PrinterPSynth(const PrinterPSynth* source) : PrinterBase(source), mode(source->mode) {}
};

FlattenerBase_ptr FlattenerPSynth_create(TesselEnv_ptr env, const char* name);
PrinterBase_ptr PrinterPSynth_create(TesselEnv_ptr env, const char* name, bool mode);
PrinterBase_ptr PrinterPSynth_create_sexp(TesselEnv_ptr env, const char* name);
PrinterBase_ptr PrinterPSynth_create_wff(TesselEnv_ptr env, const char* name);

void Param_init(TesselEnv_ptr env);
// Unregisters and destroys the three walkers; a missing one is skipped.
void Param_quit(TesselEnv_ptr env);
void Param_reset(TesselEnv_ptr env);
