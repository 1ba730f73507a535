// The front end of quantifier elimination: the options record of every
// engine, the dispatch by `qe.engine`, problems read from abstraction-problem
// files (`qe_go`), the writer of those files and of numbered quantified
// formulas, and the package's start and stop.
//
//   QeOpts o;
//   Qe_get_opts(&o, TesselEnv_options(env));
//   node_ptr r = Qe_quantifier_elimination(env, exist_formula, o);   // quantifier free
//   qe_output_qformula(env, exist_formula);   // <qe.output_dir>/qe001.aprob, ...
//
// The engines: "hybrid" (BDD/SMT, caldra/core/qe/hybrid), "qrx"
// (solver-based, caldra/core/qe/qrx) and "structural"
// (caldra/core/qe/structural). Errors leave through the error manager and
// end the running command.
#pragma once

#include "caldra/core/qe/hybrid/QeHybrid.h"
#include "caldra/core/qe/qrx/qrxExistElim.h"
#include "caldra/core/qe/structural/QeStructural.h"
#include "caldra/core/qe/utils/QeLanguage.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

#include <cstdio>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
struct DdNode;
typedef DdNode* bdd_ptr;

#define OPT_QE_ENGINE "qe.engine"
#define OPT_QE_OUTPUT_DIR "qe.output_dir"
// The environment key of the number of the next numbered output file.
#define QE_OUTPUT_IDX "qe.output_idx"

enum QeEngine : int { QE_ENGINE_HYBRID = 0, QE_ENGINE_QRX = 1, QE_ENGINE_STRUCTURAL = 2 };

struct QeOpts {
  QeEngine engine;             // "qe.engine"
  QeQrxOpts qrx;               // solver-based elimination
  QeHybridOpts hybrid;         // hybrid elimination
  QeStructuralOpts structural; // structural elimination
};

// The quantifier-free expression equal to the EXIST formula.
node_ptr Qe_quantifier_elimination(TesselEnv_ptr env, node_ptr formula, QeOpts opts);
// The projection of the formula onto the kept variables, as a BDD of the
// global BDD encoding (the caller frees it).
bdd_ptr Qe_allsmt(TesselEnv_ptr env, Set_t keep, node_ptr formula, QeOpts opts);
// Fill the record from the current options, or with every engine's
// defaults and the hybrid engine. Both return the record.
QeOpts* Qe_get_opts(QeOpts* opts, OptsHandler_ptr handler);
QeOpts* Qe_get_default(QeOpts* opts, OptsHandler_ptr handler);

// Solves the problem of an abstraction-problem file: declares its variables
// in "qe_layer" and eliminates the quantifiers of its formula. Null (after a
// message on the error stream) when the problem cannot be solved. The
// reader's messages name the file with `name` ("stdin" when null).
node_ptr Qe_go(TesselEnv_ptr env, FILE* file, QeOpts opts, const char* name = nullptr);

// The EXIST formula of the variables of the formula that are not kept.
node_ptr qe_allsmt_to_qformula(TesselEnv_ptr env, Set_t keep, node_ptr formula);
// Write the problem into the next numbered file of the user option
// `qe.output_dir` (nothing when the option does not exist).
void qe_output_allsmt(TesselEnv_ptr env, Set_t keep, node_ptr formula);
void qe_output_qformula(TesselEnv_ptr env, node_ptr qformula);
// Writes the formula as an abstraction-problem file: a VAR line for each
// current-state variable, then "ABSTRACT" and the formula.
void qe_write_aprob_file(TesselEnv_ptr env, node_ptr formula, FILE* file);

// Package start and stop (Caldra_Init's order): the walkers of the
// abstraction-problem nodes, the cube timer, the options of every engine,
// "qe.output_idx" and the layer "qe_layer" in "qe_lclass". Quit undoes
// them in reverse; the layer stays.
void Qe_init(TesselEnv_ptr env);
void Qe_quit(TesselEnv_ptr env);
// Register (unregister) `qe.engine` and the engines' options.
void qe_init_opts(OptsHandler_ptr opts);
void qe_quit_opts(OptsHandler_ptr opts);
