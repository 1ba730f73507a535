// Labels held as expressions and BDDs of a BDD encoder.
#include "tessel/core/automata/labels/AutomataBddLabel.h"

#include "tessel/core/automata/automata.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <vector>

namespace {

// Implements labels that pair an expression with a BDD, both read against one encoder. Tests such
// as satisfiability and containment work on the BDD, while the combining operations build both
// halves in parallel and return a new label on the same encoder. The expression may be missing and
// is then derived from the BDD on request. A label owns one reference to its BDD: made_of takes
// over the reference it is given, whereas the functions that accept a BDD from outside duplicate
// it.
DDMgr_ptr dd_of(const AutomataBddLabel* self) {
  return BddEnc_get_dd_manager(self->bdd_enc);
}

ExprMgr_ptr exprs_of(const AutomataBddLabel* self) {
  return TesselEnv_exprs(EnvObject_get_environment(ENV_OBJECT(self->bdd_enc)));
}

AutomataBddLabel_ptr bdd_label(AutomataLabel_ptr l) {
  return AUTOMATA_BDD_LABEL(l);
}

// A new label on self's encoder holding the expression and taking the BDD.
AutomataLabel_ptr made_of(AutomataBddLabel_ptr self, node_ptr expr, bdd_ptr bdd) {
  AutomataBddLabel_ptr r = AutomataBddLabel_create(self->bdd_enc);
  r->expr = expr;
  r->bdd = bdd;
  return r;
}

} // namespace

// Releases the BDD and the base part before the memory goes, since deinit still reads the fields.
void AutomataBddLabel::finalize(void*) {
  automata_bdd_label_deinit(this);
  delete this;
}

void AutomataBddLabel::set_expr(node_ptr e) {
  // Evaluated first: an expression the encoder refuses leaves the label as
  // it was.
  bdd_ptr b = BddEnc_expr_to_bdd(bdd_enc, e, Nil);
  expr = e;
  // The old BDD is released after the new one exists, and through the manager of the unchanged
  // encoder.
  if (bdd != nullptr) bdd_free(dd_of(this), bdd);
  bdd = b;
}

node_ptr AutomataBddLabel::get_expr() {
  // The derived expression is stored, so later calls return it without converting again.
  if (expr == Nil && bdd != nullptr) expr = BddEnc_bdd_to_expr(bdd_enc, bdd);
  return expr;
}

bool AutomataBddLabel::is_sat() {
  return !bdd_is_false(dd_of(this), bdd);
}

// Tests that the label and e can hold together, not that one implies the other: for a label x, the
// expression y passes and !x does not.
bool AutomataBddLabel::is_model(node_ptr e) {
  DDMgr_ptr dd = dd_of(this);
  bdd_ptr b = BddEnc_expr_to_bdd(bdd_enc, e, Nil);
  bdd_ptr both = bdd_and(dd, bdd, b);
  const bool model = !bdd_is_false(dd, both);
  bdd_free(dd, both);
  bdd_free(dd, b);
  return model;
}

bool AutomataBddLabel::is_true() {
  return bdd_is_true(dd_of(this), bdd);
}

bool AutomataBddLabel::is_equivalent(AutomataLabel_ptr other) {
  // BDDs of one manager are canonical, so equal functions share a node and comparing pointers is
  // enough. Both labels must use the same manager for this to mean anything.
  return bdd == bdd_label(other)->bdd;
}

bool AutomataBddLabel::is_contained(AutomataLabel_ptr other) {
  // The direction counts: x & y is contained in x, but x is not contained in x & y.
  return bdd_entailed(dd_of(this), bdd, bdd_label(other)->bdd);
}

AutomataLabel_ptr AutomataBddLabel::intersection(AutomataLabel_ptr other) {
  return made_of(this, ExprMgr_and(exprs_of(this), get_expr(), other->get_expr()),
                 bdd_and(dd_of(this), bdd, bdd_label(other)->bdd));
}

AutomataLabel_ptr AutomataBddLabel::union_(AutomataLabel_ptr other) {
  return made_of(this, ExprMgr_or(exprs_of(this), get_expr(), other->get_expr()),
                 bdd_or(dd_of(this), bdd, bdd_label(other)->bdd));
}

AutomataLabel_ptr AutomataBddLabel::complement() {
  return made_of(this, ExprMgr_not(exprs_of(this), get_expr()), bdd_not(dd_of(this), bdd));
}

AutomataLabel_ptr AutomataBddLabel::copy_label() {
  // Reads the field rather than get_expr(), so copying does not trigger a conversion. The
  // duplicate gives the copy its own reference to release.
  return made_of(this, expr, bdd != nullptr ? bdd_dup(bdd) : nullptr);
}

// The variables of the support cube's expression: both sides of every
// conjunction, names reduced to their last component.
Set_t AutomataBddLabel::get_support() {
  Set_t support = Set_MakeEmpty();
  if (bdd == nullptr) return support;
  DDMgr_ptr dd = dd_of(this);
  bdd_ptr cube = bdd_support(dd, bdd);
  node_ptr e = BddEnc_bdd_to_expr(bdd_enc, cube);
  bdd_free(dd, cube);
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    switch (node_get_type(n)) {
    case AND:
      // The right side is pushed first so that the left side is popped first, and variables are
      // added from left to right.
      stack.push_back(cdr(n));
      stack.push_back(car(n));
      break;
    case TRUEEXP:
    case FALSEEXP:
      break;
    default:
      // Strips nested qualifiers: a cube over a and m.b yields a and b, so variables that share a
      // last component become one member.
      while (node_get_type(n) == DOT)
        n = cdr(n);
      support = Set_AddMember(support, n);
    }
  }
  return support;
}

void AutomataBddLabel::print_label(TesselEnv_ptr env, FILE* file) {
  if (file == nullptr) automata_error_null_output_file(TesselEnv_errors(env));
  print_node(TesselEnv_wff_printer(env), file, get_expr());
}

AutomataBddLabel_ptr AutomataBddLabel_create(BddEnc_ptr enc) {
  AutomataBddLabel_ptr self = new AutomataBddLabel();
  automata_bdd_label_init(self, enc);
  return self;
}

AutomataBddLabel_ptr AutomataBddLabel_create_from_expr(BddEnc_ptr enc, node_ptr expr) {
  AutomataBddLabel_ptr self = AutomataBddLabel_create(enc);
  self->set_expr(expr);
  return self;
}

AutomataBddLabel_ptr AutomataBddLabel_create_from_bdd(BddEnc_ptr enc, bdd_ptr bdd) {
  AutomataBddLabel_ptr self = AutomataBddLabel_create(enc);
  // The caller keeps its own reference. No expression is set here; get_expr derives one when it is
  // asked for.
  self->bdd = bdd_dup(bdd);
  return self;
}

void automata_bdd_label_init(AutomataBddLabel_ptr self, BddEnc_ptr enc) {
  automata_label_init(self);
  self->label_type = AUTOMATA_LABEL_BDD;
  self->bdd_enc = enc;
  self->bdd = nullptr;
}

void automata_bdd_label_deinit(AutomataBddLabel_ptr self) {
  // Must run before the base part is torn down, as the manager is found through the label's
  // encoder. Clearing the pointer afterwards keeps a stale BDD from being released again.
  if (self->bdd != nullptr) bdd_free(dd_of(self), self->bdd);
  self->bdd = nullptr;
  automata_label_deinit(self);
}

void AutomataBddLabel_destroy(AutomataBddLabel_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void AutomataBddLabel_set_bdd(AutomataBddLabel_ptr self, bdd_ptr bdd) {
  if (self->bdd != nullptr) bdd_free(dd_of(self), self->bdd);
  self->bdd = bdd_dup(bdd);
}

bdd_ptr AutomataBddLabel_get_bdd(AutomataBddLabel_ptr self) {
  // Hands out a new reference, which the caller has to free.
  return bdd_dup(self->bdd);
}
