// The transcendental walkers: typing, dependencies, logic recognition,
// flattening, normalisation, predicates, printing and formula rewriting of
// the eleven function kinds, and their packages.
#include "caldra/core/quorix/wff/Transcendental.h"

#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/compile/CaldraNesting.h"
#include "caldra/core/compile/CaldraWalkers.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/wff/lr/LogicRecognizerBase.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/wff.h"

#include <cctype>
#include <string>

namespace {

// This relies on the numeric order of the node kinds: whatever lies between SIN_FUN and SQRT_FUN
// counts as a one-operand function, apart from POW_FUN. A kind inserted into that span is treated
// as unary by the walkers below.
bool is_unary(int kind) {
  return kind >= SIN_FUN && kind <= SQRT_FUN && kind != POW_FUN;
}

// The walkers below test this before they read operands. It must accept each kind they are
// registered for, since a rejected kind ends in an error or, in the flattener, in Nil.
bool is_known(int kind) {
  return is_unary(kind) || kind == POW_FUN || kind == PI_CONST;
}

// The operator name in messages and formulas ("" for pi).
const char* operator_name(int kind) {
  // Pi is answered here without a keyword lookup. The printer and the violation handler deal with
  // pi before they ask for a name, so the empty string does not reach their output.
  return kind == PI_CONST ? "" : NodeType_transcendental_keyword(kind);
}

// The kind's name in s-expressions: "SIN_FUN" for sin, and so on.
std::string sexp_name(int kind) {
  std::string name = operator_name(kind);
  // The cast to unsigned char is required because std::toupper is undefined for negative values,
  // which a plain char may hold.
  for (char& ch : name)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return name + "_FUN";
}

// The flattener and the checker package both take pi from here, so the constant declared in the
// symbol layer and the one in flattened expressions are built from the same arguments.
node_ptr pi_node(TesselEnv_ptr env) {
  return NodeMgr_find_node(TesselEnv_nodes(env), PI_CONST, Nil, Nil);
}

// Takes a walker out of its master by name and destroys it, since unregistering hands it back to
// the caller. A missing master or a name that is not registered is passed over, so a quit function
// can run without its matching init.
void remove_walker(MasterNodeWalker_ptr master, const char* name) {
  if (master == nullptr) return;
  NodeWalker_ptr w = MasterNodeWalker_unregister_walker(master, name);
  if (w != nullptr) NodeWalker_destroy(w);
}

// The logic of a transcendental expression: that of its operands (pi is
// propositional), as for any other arithmetic operator.
class TranscendentalLogicRecognizer : public LogicRecognizerBase {
public:
  using LogicRecognizerBase::LogicRecognizerBase;
  // Folds the operands' logics into one, starting from propositional. Pi has two Nil children, so
  // the loop merges nothing and the start value is returned; for pow both the base and the
  // exponent contribute.
  LogicType recognize(node_ptr e, node_ptr context) override {
    // The local name hides the inherited member, hence the explicit this-> on the right-hand side.
    auto* master = MASTER_LOGIC_RECOGNIZER(this->master);
    LogicType kind = LOGIC_PROPOSITIONAL;
    for (node_ptr operand : {car(e), cdr(e)})
      if (operand != Nil)
        kind = master_logic_recognizer_merge(
            master, kind, MasterLogicRecognizer_recognize(master, operand, context));
    return kind;
  }
  Object_ptr copy() const override {
    // The pointer constructor sets up the base from the source, and the aux call then copies the
    // walker's remaining state. A field added to this class would have to be copied here as well.
    auto* c = new TranscendentalLogicRecognizer(this);
    node_walker_copy_aux(this, c);
    return c;
  }

private:
  // Private because only copy() uses it; other code goes through the inherited constructors.
  explicit TranscendentalLogicRecognizer(const TranscendentalLogicRecognizer* source)
      : LogicRecognizerBase(source) {}
};

constexpr const char* kLogicRecognizerName = "Transcendental Logic Recognizer";

// Prints only at verbosity 5 and above. The text is passed as an argument to "%s", so a percent
// sign in it is not read as a format.
void log_verbose(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 4))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

} // namespace

// ---- Checker ---------------------------------------------------------------

TranscendentalChecker::TranscendentalChecker(TesselEnv_ptr env, const char* name, int low,
                                             std::size_t num)
    : CheckerBase(env, name, low, num) {}

Object_ptr TranscendentalChecker::copy() const {
  return caldra_walker_copy(this, new TranscendentalChecker(this));
}

// Computes the type from those of the operands. A one-operand function takes an integer or a real
// and gives a real, so sin(3) is real. Pow needs an integer exponent and keeps the type of its
// base: pow(2, 3) is integer, pow(2.5, 3) is real, and pow(2, 0.5) is a violation. Pi matches
// neither branch and keeps the initial real.
SymbType_ptr TranscendentalChecker::check_expression(node_ptr expr, node_ptr context) {
  CaldraTyping typing(this, expr, context);
  // A type that is already known is returned before the nesting guard is set up, so repeated
  // subexpressions are not walked again.
  if (SymbType_ptr memo = typing.memo()) return memo;
  node_ptr key = typing.key();
  const int kind = node_get_type(expr);
  if (!is_known(kind))
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "transcendental_checker_check_expr: not supported type");
  CaldraNestingGuard guard(environment, expr);
  auto child = [&](node_ptr n) { return typing.operand(n); };
  SymbType_ptr error = SymbTablePkg_error_type(environment);
  SymbType_ptr real = SymbTablePkg_real_type(environment);
  // A null type is treated like the error type, so the predicates below are not called on null.
  auto bad = [](SymbType_ptr t) { return t == nullptr || SymbType_is_error(t); };
  SymbType_ptr result = real;
  if (is_unary(kind)) {
    SymbType_ptr t = child(car(expr));
    if (bad(t)) {
      // The operand has no usable type, so the error is passed upwards without raising another
      // violation for this operator.
      result = error;
    } else if (!SymbType_is_integer(t) && !SymbType_is_real(t)) {
      (void)checker_base_manage_violation(this, TC_VIOLATION_PARAMS_TYPE_ERROR, key);
      // The result of the violation call is discarded on purpose of typing: the expression gets
      // the error type whichever way the violation is classified.
      result = error;
    }
  } else if (kind == POW_FUN) {
    SymbType_ptr base = child(car(expr));
    SymbType_ptr exponent = child(cdr(expr));
    if (bad(base) || bad(exponent)) {
      result = error;
    } else if (SymbType_is_integer(exponent) &&
               (SymbType_is_integer(base) || SymbType_is_real(base))) {
      // Only the base decides here, because the condition above has already required the exponent
      // to be an integer.
      result = SymbType_is_integer(base) ? SymbTablePkg_integer_type(environment) : real;
    } else {
      (void)checker_base_manage_violation(this, TC_VIOLATION_PARAMS_TYPE_ERROR, key);
      result = error;
    }
  }
  // Each outcome after the memo check leaves through done(), including the error type. A new early
  // return would bypass it.
  return typing.done(result);
}

// Writes the message for a violation raised by check_expression and returns whether it counts as
// an error. When the start call returns false, nothing is printed and the result is false.
bool TranscendentalChecker::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  CheckerViolation v;
  if (!checker_base_violation_start(this, violation, expr, &v)) return false;
  TypeChecker_ptr tc = checker_base_get_type_checker(this);
  FILE* err = type_checker_message_file(tc);
  type_checker_message(tc, "%s", v.is_error ? "illegal " : "potentially incorrect ");
  // From here on the expression and its context are read from v, which the start call filled in,
  // and not from the raw argument, which is the key that check_expression passed.
  const int kind = node_get_type(v.expr);
  // Pi has no operands whose types could be listed, so the line is closed straight after the
  // prefix.
  if (kind == PI_CONST) {
    type_checker_message(tc, "%s", "\n");
    return v.is_error;
  }
  type_checker_message(tc, "%s", "operand types of: ");
  print_operator(err, v.expr);
  type_checker_message(tc, "%s", "\" : ");
  checker_base_print_type(this, err, car(v.expr), v.context);
  // Pow is the one kind with a second operand; for the others cdr is not an expression to print.
  if (kind == POW_FUN) {
    type_checker_message(tc, "%s", ",");
    checker_base_print_type(this, err, cdr(v.expr), v.context);
  }
  type_checker_message(tc, "%s", "\n");
  return v.is_error;
}

// Writes just the keyword, without parentheses or operands; for pi it writes nothing.
void TranscendentalChecker::print_operator(FILE* file, node_ptr expr) {
  std::fputs(operator_name(node_get_type(expr)), file);
}

// The first kind and the count define the range this walker serves. The other factories in the
// file use the same pair, so a change to the range affects them all.
CheckerBase_ptr TranscendentalChecker_create(TesselEnv_ptr env) {
  return new TranscendentalChecker(env, TRANSCENDENTAL_CHECKER_NAME, TRANSCENDENTAL_FIRST,
                                   TRANSCENDENTAL_COUNT);
}

// ---- Dependencies ----------------------------------------------------------

TranscendentalDependency::TranscendentalDependency(TesselEnv_ptr env, const char* name, int low,
                                                   std::size_t num)
    : DependencyBase(env, name, low, num, true) {}

// Collects the dependencies of the operand; for pow, those of the base alone. With n defined as 3,
// pow(x, n) gives the dependencies of x, and n is only checked to be a number. The result is
// stored in the memo, but this method does not look there first.
Set_t TranscendentalDependency::get_dependencies(SymbTable_ptr st, node_ptr e, node_ptr context,
                                                 int filter, bool preserve_time, int time,
                                                 hash_ptr memo) {
  // A filter of 0 selects no kind of variable, so the answer is empty without a walk.
  if (e == Nil || filter == 0) return Set_MakeEmpty();
  const int kind = node_get_type(e);
  if (!is_known(kind)) {
    StreamMgr_print_error(TesselEnv_streams(environment),
                          "\ntranscendental_dependency_get_dependencies: Reached undefined "
                          "connective (%d)\n",
                          kind);
    ErrorMgr_tessel_exit(TesselEnv_errors(environment), 1);
  }
  CaldraNestingGuard guard(environment, e);
  Set_t result = Set_MakeEmpty();
  // The exponent must resolve to a NUMBER node, directly or through the symbol table in the given
  // context. This check is what justifies leaving cdr(e) out of the dependencies computed below.
  if (kind == POW_FUN) {
    node_ptr n = CompileFlatten_resolve_number(st, cdr(e), context);
    if (n == Nil || node_get_type(n) != NUMBER) {
      // Ties the error message to the line of the pow expression while this scope lasts.
      ParserLineScope line(node_get_lineno(e));
      ErrorMgr_error_not_constant_number_expression(TesselEnv_errors(environment), cdr(e));
    }
  }
  if (kind != PI_CONST)
    result = dependency_base_throw_get_dependencies(this, st, car(e), context, filter,
                                                    preserve_time, time, memo);
  // The key holds each argument that can change the answer: expression, context, filter and both
  // time arguments. Leaving one out would let a result for one query be taken for another. Pi is
  // stored too, with an empty set.
  Tuple5 key;
  formula_dependency_mk_hash_key(e, context, filter, preserve_time, time, &key);
  formula_dependency_insert_hash(memo, &key, result);
  return result;
}

DependencyBase_ptr TranscendentalDependency_create(TesselEnv_ptr env, const char* name) {
  return new TranscendentalDependency(env, name, TRANSCENDENTAL_FIRST, TRANSCENDENTAL_COUNT);
}

// ---- Flattener -------------------------------------------------------------

TranscendentalFlattener::TranscendentalFlattener(TesselEnv_ptr env, const char* name, int low,
                                                 std::size_t num)
    : FlattenerBase(env, name, low, num, true) {}

// Rebuilds the expression over flattened operands, handing context and mode down unchanged. Nil
// gives Nil, and so does a kind outside the family, where most of the other walkers stop with an
// error.
node_ptr TranscendentalFlattener::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                          node_ptr context, int mode) {
  if (expr == Nil) return Nil;
  const int kind = node_get_type(expr);
  NodeMgr_ptr nodes = TesselEnv_nodes(environment);
  if (kind == PI_CONST) return pi_node(environment);
  if (!is_known(kind)) return Nil;
  // Set before the operands are flattened, so that an error raised during their flattening can be
  // reported against the line of this expression.
  ParserLineScope line(node_get_lineno(expr));
  CaldraNestingGuard guard(environment, expr);
  node_ptr l = flattener_base_throw_flatten(this, st, def_hash, car(expr), context, mode);
  // Only pow has a right operand to flatten; the one-operand kinds are given Nil explicitly.
  node_ptr r = kind == POW_FUN
                   ? flattener_base_throw_flatten(this, st, def_hash, cdr(expr), context, mode)
                   : Nil;
  // This uses new_node, whereas the normaliser uses find_node, so do not rely on two flattenings
  // of one expression giving the same pointer.
  return NodeMgr_new_node(nodes, kind, l, r);
}

Object_ptr TranscendentalFlattener::copy() const {
  // The copy is first constructed from the environment, name and kind range instead of from the
  // source pointer; the helper then transfers the rest.
  return caldra_walker_copy(this, new TranscendentalFlattener(environment, name, low, num));
}

FlattenerBase_ptr TranscendentalFlattener_create(TesselEnv_ptr env, const char* name) {
  return new TranscendentalFlattener(env, name, TRANSCENDENTAL_FIRST, TRANSCENDENTAL_COUNT);
}

// ---- Normaliser ------------------------------------------------------------

TranscendentalNormalizer::TranscendentalNormalizer(TesselEnv_ptr env, const char* name, int low,
                                                   std::size_t num)
    : NormalizerBase(env, name, low, num, true) {}

// Works bottom-up: the children are normalised first and the parent is then looked up over the
// results, so its identity depends on children that are already normalised.
node_ptr TranscendentalNormalizer::normalize_node(node_ptr n) {
  if (n == Nil) return Nil;
  const int kind = node_get_type(n);
  if (!is_known(kind)) error_unreachable_code();
  CaldraNestingGuard guard(environment, n);
  node_ptr l = normalizer_base_throw_normalize_node(this, car(n));
  // The right child is dispatched for all kinds, so for a one-operand function or pi the base call
  // receives Nil here.
  node_ptr r = normalizer_base_throw_normalize_node(this, cdr(n));
  return NodeMgr_find_node(TesselEnv_nodes(environment), kind, l, r);
}

Object_ptr TranscendentalNormalizer::copy() const {
  return caldra_walker_copy(this, new TranscendentalNormalizer(this));
}

NormalizerBase_ptr TranscendentalNormalizer_create(TesselEnv_ptr env, const char* name) {
  return new TranscendentalNormalizer(env, name, TRANSCENDENTAL_FIRST, TRANSCENDENTAL_COUNT);
}

// ---- Predicate extractor ---------------------------------------------------

TranscendentalPredicateExtractor::TranscendentalPredicateExtractor(TesselEnv_ptr env,
                                                                   const char* name, int low,
                                                                   std::size_t num)
    : PredicateExtractorBase(env, name, low, num, true) {}

// Returns one of two marker sets instead of enumerated predicates: arbitrary for pi,
// over-approximated for a function. The operand is still visited, because predicates inside it,
// such as a comparison nested in the argument, have to reach the support object.
Set_t TranscendentalPredicateExtractor::compute_preds(PredicateExtractorSupport_ptr support,
                                                      node_ptr expr, node_ptr context) {
  if (expr == Nil) return Set_MakeEmpty();
  ParserLineScope line(-1);
  // The context is part of the key, since the same expression may resolve differently in another
  // context. The same key serves the lookup and the insertion at the end.
  node_ptr key = NodeMgr_find_node(TesselEnv_nodes(environment), CONTEXT, context, expr);
  // A null set means a miss. On a hit the operand is not visited again, its predicates having been
  // extracted when the entry was made.
  if (Set_t hit = PredicateExtractorSupport_memo_find(support, key)) return hit;
  const int kind = node_get_type(expr);
  if (!is_known(kind)) error_unreachable_code();
  Set_t result = PREDICATES_ARBITRARY;
  if (kind != PI_CONST) {
    CaldraNestingGuard guard(environment, expr);
    // The operand (for pow, the base) is extracted for its own predicates;
    // the values of the function cannot be enumerated.
    (void)predicate_extractor_base_throw_compute_preds(this, support, car(expr), context);
    result = PREDICATES_OVERAPPROX;
  }
  // Stored only after the operand has been processed, so an entry implies that the walk below it
  // has finished.
  PredicateExtractorSupport_memo_insert(support, key, result);
  return result;
}

NodeWalker_ptr TranscendentalPredicateExtractor_create(TesselEnv_ptr env, const char* name) {
  return new TranscendentalPredicateExtractor(env, name, TRANSCENDENTAL_FIRST,
                                              TRANSCENDENTAL_COUNT);
}

// ---- Predicate normaliser --------------------------------------------------

TranscendentalPredicateNormaliser::TranscendentalPredicateNormaliser(TesselEnv_ptr env,
                                                                     const char* name, int low,
                                                                     std::size_t num)
    : PredicateNormaliserBase(env, name, low, num, true) {}

// Normalises the operands and rebuilds the operator over them, with results memoised per context
// and per expand_defines setting. Pi is returned as it stands.
node_ptr TranscendentalPredicateNormaliser::normalise_expr(PredicateNormaliserSupport_ptr support,
                                                           node_ptr expr, node_ptr context,
                                                           bool expand_defines) {
  if (expr == Nil) return Nil;
  ParserLineScope line(-1);
  // The flag is encoded in the node kind of the key: CONTEXT + 1 when defines are expanded and
  // CONTEXT otherwise. Without the distinction, a result that still contains defines could be
  // returned to a caller that asked for them to be expanded.
  node_ptr key = NodeMgr_find_node(TesselEnv_nodes(environment),
                                   expand_defines ? CONTEXT + 1 : CONTEXT, context, expr);
  node_ptr hit = find_assoc(support->memo, key);
  // Nil doubles as "not found", so a stored result has to be something other than Nil.
  if (hit != Nil) return hit;
  const int kind = node_get_type(expr);
  if (!is_known(kind)) error_unreachable_code();
  node_ptr result = expr;
  if (kind != PI_CONST) {
    CaldraNestingGuard guard(environment, expr);
    node_ptr l = predicate_normaliser_base_throw_normalise_expr(this, support, car(expr), context,
                                                                expand_defines);
    node_ptr r = kind == POW_FUN ? predicate_normaliser_base_throw_normalise_expr(
                                       this, support, cdr(expr), context, expand_defines)
                                 : Nil;
    // The expression manager builds this node, with the symbol table at hand, so callers should
    // not assume that the result still has the original kind.
    result = ExprMgr_resolve(TesselEnv_exprs(environment), support->st, kind, l, r);
  }
  insert_assoc(support->memo, key, result);
  return result;
}

// Normalises a whole specification in the empty context with defines expanded, then runs the type
// checker over the outcome.
node_ptr
TranscendentalPredicateNormaliser::normalise_specification(PredicateNormaliserSupport_ptr support,
                                                           node_ptr expr) {
  ParserLineScope line(-1);
  node_ptr result = normalise_expr(support, expr, Nil, true);
  // The SPEC node is a wrapper for the checker only; the caller gets the bare expression. The
  // check runs on the normalised form because that is the expression used from here on.
  TypeChecker_is_specification_wellformed(
      support->checker, NodeMgr_find_node(TesselEnv_nodes(environment), SPEC, result, Nil));
  return result;
}

// Gathers predicates from an already normalised expression into *preds. A function adds none of
// its own and simply passes the set on to its operand; for pow the exponent is not visited.
void TranscendentalPredicateNormaliser::get_predicates_only(PredicateNormaliserSupport_ptr support,
                                                            Set_t* preds, node_ptr expr) {
  if (expr == Nil) return;
  const int kind = node_get_type(expr);
  if (!is_known(kind)) {
    // The node is printed before the error is raised, because the message refers the reader to the
    // text above it.
    print_node(TesselEnv_sexp_printer(environment),
               StreamMgr_get_error_stream(TesselEnv_streams(environment)), expr);
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "unknown kind of an expression (see above)");
  }
  // Pi contains no operand, so the set is left as it was.
  if (kind == PI_CONST) return;
  CaldraNestingGuard guard(environment, expr);
  predicate_normaliser_base_throw_get_predicates_only(this, support, preds, car(expr));
}

NodeWalker_ptr TranscendentalPredicateNormaliser_create(TesselEnv_ptr env, const char* name) {
  return new TranscendentalPredicateNormaliser(env, name, TRANSCENDENTAL_FIRST,
                                               TRANSCENDENTAL_COUNT);
}

// ---- Printers --------------------------------------------------------------

TranscendentalPrinter::TranscendentalPrinter(TesselEnv_ptr env, const char* name, int low,
                                             std::size_t num, bool sexp_forms)
    : PrinterBase(env, name, low, num, false), sexp(sexp_forms) {}

// Prints in one of two notations chosen by the sexp field. For sin applied to x, the plain form is
// sin(x) and the other is a new line followed by (SIN_FUN x). PrintRun drives the lambda, and
// operands go back through run.node, so the registered printers handle whatever is nested.
int TranscendentalPrinter::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  return run.run(n, priority, [&](node_ptr m, int) {
    const int kind = node_get_type(m);
    if (!is_known(kind))
      ErrorMgr_internal_error(TesselEnv_errors(environment),
                              "transcendental_printer_print_node: not supported type = %d", kind);
    if (kind == PI_CONST) return run.write(sexp ? "\nPI_CONST" : "PI");
    if (sexp) {
      // Pow has its s-expression name written out literally; the one-operand names are derived
      // from their keywords.
      run.text(kind == POW_FUN ? std::string("\n(POW_FUN ")
                               : std::string("\n(") + sexp_name(kind) + " ");
    } else {
      run.text(std::string(operator_name(kind)) + "(");
    }
    // Operands are printed with priority 0, since the enclosing parentheses and the comma already
    // delimit them. For the same reason the incoming priority is ignored.
    run.node(car(m), 0);
    if (kind == POW_FUN) {
      run.text(",");
      run.node(cdr(m), 0);
    }
    run.text(")");
    return 1;
  });
}

// The sexp choice belongs to the printer's state and must survive copying, or a copy would switch
// notation.
Object_ptr TranscendentalPrinter::copy() const {
  return caldra_walker_copy(this, new TranscendentalPrinter(this));
}

PrinterBase_ptr TranscendentalPrinter_create(TesselEnv_ptr env, const char* name) {
  return new TranscendentalPrinter(env, name, TRANSCENDENTAL_FIRST, TRANSCENDENTAL_COUNT, false);
}

PrinterBase_ptr TranscendentalPrinterSexp_create(TesselEnv_ptr env, const char* name) {
  return new TranscendentalPrinter(env, name, TRANSCENDENTAL_FIRST, TRANSCENDENTAL_COUNT, true);
}

// ---- Formula rewriter ------------------------------------------------------

TranscendentalWffRewriter::TranscendentalWffRewriter(TesselEnv_ptr env, const char* name, int low,
                                                     std::size_t num)
    : WffRewriterBase(env, name, low, num, true) {}

// Rewrites the operands, replaces *expr with a rebuilt node and returns the class of the result.
// Nil and pi are left unchanged and count as current-state. A one-operand function has the class
// of its operand, while pow must reconcile two classes.
int TranscendentalWffRewriter::rewrite_formula(int method, SymbLayer_ptr layer,
                                               FlatHierarchy_ptr hierarchy, node_ptr* expr,
                                               short spec_type, NodeList_ptr subst) {
  node_ptr e = *expr;
  if (e == Nil) return WFF_REWRITE_CURRENT;
  const int kind = node_get_type(e);
  if (!is_known(kind)) {
    StreamMgr_print_error(TesselEnv_streams(environment),
                          "Error: %s:%d:%s: unexpected operator of type %d\n", __FILE__, __LINE__,
                          __func__, kind);
    ErrorMgr_tessel_exit(TesselEnv_errors(environment), 1);
  }
  if (kind == PI_CONST) return WFF_REWRITE_CURRENT;
  CaldraNestingGuard guard(environment, e);
  NodeMgr_ptr nodes = TesselEnv_nodes(environment);
  // The child is taken by reference and may be replaced. The locals l and r are passed, so the
  // original node stays intact and the parent has to be rebuilt from them afterwards.
  auto rewrite = [&](node_ptr& child) {
    return wff_rewriter_base_throw_rewrite_formula(this, method, layer, hierarchy, &child,
                                                   spec_type, subst);
  };
  node_ptr l = car(e);
  if (kind != POW_FUN) {
    const int res = rewrite(l);
    *expr = NodeMgr_find_node(nodes, kind, l, Nil);
    // Applying a function to one operand mixes nothing, so no monitor is needed at this level.
    return res;
  }
  node_ptr r = cdr(e);
  int b = rewrite(l);
  int x = rewrite(r);
  // Substitutes an operand through the master rewriter. The callers below then reset its class to
  // current, which must be done together with the substitution or the combination at the end would
  // use the old class.
  auto monitor = [&](node_ptr child) {
    return master_wff_rewriter_create_substitution(MASTER_WFF_REWRITER(master), method, hierarchy,
                                                   child, spec_type, subst);
  };
  // An operand with a needs-monitor bit cannot stand beside a temporal one, so it is substituted
  // and the temporal one is kept. If b has such a bit and x is temporal, l is replaced, b becomes
  // current, and the final tests return temporal. The second branch is the mirror image.
  if ((b & WFF_REWRITE_NEEDS_MONITOR) != 0 && x == WFF_REWRITE_TEMPORAL) {
    l = monitor(l);
    b = WFF_REWRITE_CURRENT;
  } else if ((x & WFF_REWRITE_NEEDS_MONITOR) != 0 && b == WFF_REWRITE_TEMPORAL) {
    r = monitor(r);
    x = WFF_REWRITE_CURRENT;
  }
  *expr = NodeMgr_find_node(nodes, POW_FUN, l, r);
  // Equal classes need no merging; this also covers two current or two temporal operands.
  if (b == x) return b;
  // At this point the other operand carries no needs-monitor bit, because the substitution above
  // has removed it.
  if (b == WFF_REWRITE_TEMPORAL || x == WFF_REWRITE_TEMPORAL) return WFF_REWRITE_TEMPORAL;
  // Neither operand is temporal here, so the classes are joined as bit sets and cut down to the
  // needs-monitor bits. An operand next to a current one therefore keeps its own such bits.
  return (b | x) & WFF_REWRITE_NEEDS_MONITOR;
}

// Decides whether a property must be rewritten for the expected form. For LTL to invariant the
// answer is yes without inspection; for the input/next form it depends on the variables used.
// Other values end in an error.
bool TranscendentalWffRewriter::is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr,
                                                    node_ptr context) {
  if (expected == WFF_REWRITER_LTL_2_INVAR) return true;
  if (expected != WFF_REWRITER_REWRITE_INPUT_NEXT) {
    StreamMgr_print_error(TesselEnv_streams(environment), "%s",
                          "Unrecognized rewriting of expected input property");
    error_unreachable_code();
  }
  // Defines are expanded first, so that a next or an input variable reached only through a define
  // is found as well.
  node_ptr flat = Compile_FlattenSexpExpandDefine(st, expr, context);
  Set_t deps = Formula_GetDependenciesByType(st, flat, Nil, VFT_NEXT | VFT_INPUT, true);
  const bool needed = !Set_IsEmpty(deps);
  // The set is released here, so emptiness has to be read before this point.
  Set_ReleaseSet(deps);
  return needed;
}

// This copy goes through the rewriter's own aux function, unlike the other walkers, which use
// caldra_walker_copy.
Object_ptr TranscendentalWffRewriter::copy() const {
  auto* c = new TranscendentalWffRewriter(this);
  wff_rewriter_base_copy_aux(this, c);
  return c;
}

NodeWalker_ptr TranscendentalWffRewriter_create(TesselEnv_ptr env) {
  return new TranscendentalWffRewriter(env, TRANSCENDENTAL_WFF_REWRITER_NAME, TRANSCENDENTAL_FIRST,
                                       TRANSCENDENTAL_COUNT);
}

// ---- Packages --------------------------------------------------------------

void TranscendentalPrinterPkg_init(TesselEnv_ptr env) {
  // The first two masters get separate instances of the same plain printer under different names;
  // the third gets the s-expression variant. Quit finds each by name, so the names must match in
  // both functions.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                   TranscendentalPrinter_create(env, TRANSCENDENTAL_PRINTER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_iwff_printer(env)),
                                   TranscendentalPrinter_create(env, TRANSCENDENTAL_IPRINTER_NAME));
  MasterNodeWalker_register_walker(
      MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)),
      TranscendentalPrinterSexp_create(env, TRANSCENDENTAL_SEXP_PRINTER_NAME));
}

// Undoes the three registrations; each printer is also destroyed on removal.
void TranscendentalPrinterPkg_quit(TesselEnv_ptr env) {
  remove_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)), TRANSCENDENTAL_PRINTER_NAME);
  remove_walker(MASTER_NODE_WALKER(TesselEnv_iwff_printer(env)), TRANSCENDENTAL_IPRINTER_NAME);
  remove_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)), TRANSCENDENTAL_SEXP_PRINTER_NAME);
}

void TranscendentalFlattenerPkg_init(TesselEnv_ptr env) {
  MasterNodeWalker_register_walker(
      MASTER_NODE_WALKER(TesselEnv_flattener(env)),
      TranscendentalFlattener_create(env, TRANSCENDENTAL_FLATTENER_NAME));
}

void TranscendentalFlattenerPkg_quit(TesselEnv_ptr env) {
  remove_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)), TRANSCENDENTAL_FLATTENER_NAME);
}

// The dependencies of the functions and, walking their operands the same
// way, their logic.
void TranscendentalDependencyPkg_init(TesselEnv_ptr env) {
  MasterNodeWalker_register_walker(
      MASTER_NODE_WALKER(TesselEnv_dependency(env)),
      TranscendentalDependency_create(env, TRANSCENDENTAL_DEPENDENCY_NAME));
  // The logic recogniser goes into a different master from the dependency walker, so quit has to
  // visit both.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_logic_recognizer(env)),
                                   new TranscendentalLogicRecognizer(env, kLogicRecognizerName,
                                                                     TRANSCENDENTAL_FIRST,
                                                                     TRANSCENDENTAL_COUNT));
}

void TranscendentalDependencyPkg_quit(TesselEnv_ptr env) {
  remove_walker(MASTER_NODE_WALKER(TesselEnv_dependency(env)), TRANSCENDENTAL_DEPENDENCY_NAME);
  remove_walker(MASTER_NODE_WALKER(TesselEnv_logic_recognizer(env)), kLogicRecognizerName);
}

void TranscendentalNormalizerPkg_init(TesselEnv_ptr env) {
  MasterNodeWalker_register_walker(
      MASTER_NODE_WALKER(TesselEnv_normalizer(env)),
      TranscendentalNormalizer_create(env, TRANSCENDENTAL_NORMALIZER_NAME));
}

void TranscendentalNormalizerPkg_quit(TesselEnv_ptr env) {
  remove_walker(MASTER_NODE_WALKER(TesselEnv_normalizer(env)), TRANSCENDENTAL_NORMALIZER_NAME);
}

// Besides registering the checker, this declares pi as a constant in a symbol layer of its own.
// The layer has to be created before it can join the artifacts class or receive the constant.
void TranscendentalCheckerPkg_init(TesselEnv_ptr env) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, TRANSCENDENTAL_PI_LAYER, SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, TRANSCENDENTAL_PI_LAYER, ARTIFACTS_LAYERS_CLASS);
  SymbLayer_declare_constant(layer, pi_node(env));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                                   TranscendentalChecker_create(env));
}

// Takes the pi layer out of its users before deleting it: first the encoders, then the layer
// class, then the symbol table. Removing the layer from the table earlier would leave an encoder
// holding symbols that no longer exist.
void TranscendentalCheckerPkg_quit(TesselEnv_ptr env) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // Without a symbol table there is neither a layer nor a type checker to clean up.
  if (st == nullptr) return;
  SymbLayer_ptr layer = SymbTable_get_layer(st, TRANSCENDENTAL_PI_LAYER);
  if (layer != nullptr) {
    auto* bdd = static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER));
    if (bdd != nullptr) {
      if (BaseEnc_layer_occurs(BASE_ENC(bdd), TRANSCENDENTAL_PI_LAYER))
        BaseEnc_remove_layer(BASE_ENC(bdd), TRANSCENDENTAL_PI_LAYER);
      // The Boolean encoder is reached through the BDD encoder, which is its client, and so gives
      // up the layer after it. Each encoder is asked first, because the layer may not have been
      // added to it.
      BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd)));
      if (bool_enc != nullptr && BaseEnc_layer_occurs(bool_enc, TRANSCENDENTAL_PI_LAYER))
        BaseEnc_remove_layer(bool_enc, TRANSCENDENTAL_PI_LAYER);
    }
    if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
        SymbTable_is_layer_in_class(st, TRANSCENDENTAL_PI_LAYER, ARTIFACTS_LAYERS_CLASS))
      SymbTable_layer_remove_from_class(st, TRANSCENDENTAL_PI_LAYER, ARTIFACTS_LAYERS_CLASS);
    SymbTable_remove_layer(st, layer);
  }
  // Outside the layer block, so the checker is removed even when the layer is already gone.
  remove_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), TRANSCENDENTAL_CHECKER_NAME);
}

void TranscendentalPredicateExtractorPkg_init(TesselEnv_ptr env) {
  log_verbose(env, "Instantiating the Predicate Extractor Caldra instance within the given "
                   "environment...\n");
  // The list has to be set up before an entry is added. Unlike the packages above, this one
  // registers a name with a factory function, not a finished walker.
  PnePkg_init_predicate_extractor_walkers_list(env);
  PnePkg_register_predicate_extractor_walker(
      env, PnePkg_walker_entry_create(TRANSCENDENTAL_PREDICATE_EXTRACTOR_NAME,
                                      TranscendentalPredicateExtractor_create));
}

// Removes the factory entry by name from the list kept in the environment; no walker is destroyed
// here.
void TranscendentalPredicateExtractorPkg_quit(TesselEnv_ptr env) {
  log_verbose(env,
              "Clearing the Predicate Extractor Caldra instance in the given environment...\n");
  caldra_pne_remove_record(env, ENV_PREDICATE_EXTRACTOR_WALKERS,
                           TRANSCENDENTAL_PREDICATE_EXTRACTOR_NAME);
}

void TranscendentalPredicateNormaliserPkg_init(TesselEnv_ptr env) {
  log_verbose(env, "Instantiating the Predicate Normaliser Caldra instance within the given "
                   "environment...\n");
  // As for the extractor, the list is prepared first and then receives a name and factory pair.
  PnePkg_init_predicate_normaliser_walkers_list(env);
  PnePkg_register_predicate_normaliser_walker(
      env, PnePkg_walker_entry_create(TRANSCENDENTAL_PREDICATE_NORMALISER_NAME,
                                      TranscendentalPredicateNormaliser_create));
}

void TranscendentalPredicateNormaliserPkg_quit(TesselEnv_ptr env) {
  log_verbose(env,
              "Clearing the Predicate Normaliser Caldra instance in the given environment...\n");
  caldra_pne_remove_record(env, ENV_PREDICATE_NORMALISER_WALKERS,
                           TRANSCENDENTAL_PREDICATE_NORMALISER_NAME);
}

void TranscendentalWffRewriterPkg_init(TesselEnv_ptr env) {
  // The factory function itself identifies the registration: quit passes the same pointer to
  // remove it, so both calls must name the same function.
  WffPkg_register_rewriter(env, TranscendentalWffRewriter_create);
}

void TranscendentalWffRewriterPkg_quit(TesselEnv_ptr env) {
  WffPkg_unregister_rewriter(env, TranscendentalWffRewriter_create);
}
