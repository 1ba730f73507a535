// The walkers of the transcendental functions of the extended model
// language (sin, cos, tan, ln, exp, asin, acos, atan, sqrt of one operand,
// pow of a base and a constant integer exponent, and the constant pi),
// node types 5240 to 5251, one in each walker master of the framework, and
// the pi layer "____PI___LAYER___" that declares pi as a constant.
//
//   TranscendentalPrinterPkg_init(env);     // the SMT package starts them in
//   TranscendentalFlattenerPkg_init(env);   // this order: printer, flattener,
//   TranscendentalCheckerPkg_init(env);     // checker, dependency, normaliser,
//   ...                                     // predicate normaliser and
//                                           // extractor, formula rewriter
//
// Each walker hands the operands to the framework's dispatch, so the
// framework's kinds inside a transcendental function go to their walkers.
#pragma once

#include "tessel/core/compile/dependency/DependencyBase.h"
#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/compile/pne/PredicateExtractor.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"
#include "tessel/core/node/normalizers/NormalizerBase.h"
#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include <cstddef>
#include <cstdio>

#define TRANSCENDENTAL_PI_LAYER "____PI___LAYER___"
#define TRANSCENDENTAL_CHECKER_NAME "Transcendental Checker"
#define TRANSCENDENTAL_DEPENDENCY_NAME "Transcendental Dependency Calculator"
#define TRANSCENDENTAL_FLATTENER_NAME "Transcendental Flattener"
#define TRANSCENDENTAL_NORMALIZER_NAME "Trascendental Normalizer"
#define TRANSCENDENTAL_PREDICATE_EXTRACTOR_NAME "Transcendental Predicate Extractor"
#define TRANSCENDENTAL_PREDICATE_NORMALISER_NAME "Transcendental Predicate Normaliser"
#define TRANSCENDENTAL_PRINTER_NAME "Transcendental Printer"
#define TRANSCENDENTAL_IPRINTER_NAME "Transcendental IPrinter"
#define TRANSCENDENTAL_SEXP_PRINTER_NAME "Transcendental Sexp Printer"
#define TRANSCENDENTAL_WFF_REWRITER_NAME "Wff rewriter transcendental"

// The node-type range of every walker here (5240 has no kind).
constexpr int TRANSCENDENTAL_FIRST = 5240;
constexpr std::size_t TRANSCENDENTAL_COUNT = 12;

class TranscendentalChecker : public CheckerBase {
public:
  // transcendental_checker_init.
  TranscendentalChecker(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  Object_ptr copy() const override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  // The operator name of the kind ("sin", ..., "pow"; nothing for pi).
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit TranscendentalChecker(const TranscendentalChecker* source) : CheckerBase(source) {}
};

class TranscendentalDependency : public DependencyBase {
public:
  // transcendental_dependency_init.
  TranscendentalDependency(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time, hash_ptr memo) override;
};

class TranscendentalFlattener : public FlattenerBase {
public:
  // transcendental_flattener_init.
  TranscendentalFlattener(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  Object_ptr copy() const override;
};

class TranscendentalNormalizer : public NormalizerBase {
public:
  // transcendental_normalizer_init.
  TranscendentalNormalizer(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  node_ptr normalize_node(node_ptr n) override;
  Object_ptr copy() const override;

protected:
  explicit TranscendentalNormalizer(const TranscendentalNormalizer* source)
      : NormalizerBase(source) {}
};

class TranscendentalPredicateExtractor : public PredicateExtractorBase {
public:
  // transcendental_predicate_extractor_init.
  TranscendentalPredicateExtractor(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  Set_t compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                      node_ptr context) override;
};

class TranscendentalPredicateNormaliser : public PredicateNormaliserBase {
public:
  // transcendental_predicate_normaliser_init.
  TranscendentalPredicateNormaliser(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  node_ptr normalise_expr(PredicateNormaliserSupport_ptr support, node_ptr expr, node_ptr context,
                          bool expand_defines) override;
  node_ptr normalise_specification(PredicateNormaliserSupport_ptr support, node_ptr expr) override;
  void get_predicates_only(PredicateNormaliserSupport_ptr support, Set_t* preds,
                           node_ptr expr) override;
};

// The formula printers ("sin(x)", "pow(x,2)", "PI") and the s-expression
// printer ("\n(SIN_FUN x)", "\n(POW_FUN b,e)", "\nPI_CONST").
class TranscendentalPrinter : public PrinterBase {
public:
  // transcendental_printer_init / transcendental_printersexp_init.
  TranscendentalPrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool sexp);
  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

  bool sexp; // the s-expression forms

protected:
  TranscendentalPrinter(const TranscendentalPrinter* source)
      : PrinterBase(source), sexp(source->sexp) {}
};

class TranscendentalWffRewriter : public WffRewriterBase {
public:
  // transcendental_wff_rewriter_init.
  TranscendentalWffRewriter(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  int rewrite_formula(int method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, node_ptr* expr,
                      short spec_type, NodeList_ptr subst) override;
  bool is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr,
                           node_ptr context) override;
  Object_ptr copy() const override;

protected:
  explicit TranscendentalWffRewriter(const TranscendentalWffRewriter* source)
      : WffRewriterBase(source) {}
};

CheckerBase_ptr TranscendentalChecker_create(TesselEnv_ptr env);
DependencyBase_ptr TranscendentalDependency_create(TesselEnv_ptr env, const char* name);
FlattenerBase_ptr TranscendentalFlattener_create(TesselEnv_ptr env, const char* name);
NormalizerBase_ptr TranscendentalNormalizer_create(TesselEnv_ptr env, const char* name);
// The registry's create functions.
NodeWalker_ptr TranscendentalPredicateExtractor_create(TesselEnv_ptr env, const char* name);
NodeWalker_ptr TranscendentalPredicateNormaliser_create(TesselEnv_ptr env, const char* name);
PrinterBase_ptr TranscendentalPrinter_create(TesselEnv_ptr env, const char* name);
PrinterBase_ptr TranscendentalPrinterSexp_create(TesselEnv_ptr env, const char* name);
// The master formula rewriter's creator.
NodeWalker_ptr TranscendentalWffRewriter_create(TesselEnv_ptr env);

void TranscendentalPrinterPkg_init(TesselEnv_ptr env);
void TranscendentalPrinterPkg_quit(TesselEnv_ptr env);
void TranscendentalFlattenerPkg_init(TesselEnv_ptr env);
void TranscendentalFlattenerPkg_quit(TesselEnv_ptr env);
void TranscendentalDependencyPkg_init(TesselEnv_ptr env);
void TranscendentalDependencyPkg_quit(TesselEnv_ptr env);
void TranscendentalNormalizerPkg_init(TesselEnv_ptr env);
void TranscendentalNormalizerPkg_quit(TesselEnv_ptr env);
// The pi layer in the environment's symbol table (in "Artifacts Class",
// pi declared in it) and the checker in its type checker; the quit takes
// the layer out of the BDD encoder, its boolean encoder, the class and the
// table.
void TranscendentalCheckerPkg_init(TesselEnv_ptr env);
void TranscendentalCheckerPkg_quit(TesselEnv_ptr env);
void TranscendentalPredicateExtractorPkg_init(TesselEnv_ptr env);
void TranscendentalPredicateExtractorPkg_quit(TesselEnv_ptr env);
void TranscendentalPredicateNormaliserPkg_init(TesselEnv_ptr env);
void TranscendentalPredicateNormaliserPkg_quit(TesselEnv_ptr env);
void TranscendentalWffRewriterPkg_init(TesselEnv_ptr env);
void TranscendentalWffRewriterPkg_quit(TesselEnv_ptr env);
