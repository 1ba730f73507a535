// The base label: expression storage, printing, and the stops of the
// operations a label kind does not provide.
#include "tessel/core/automata/labels/AutomataLabel.h"

#include "tessel/core/automata/automata.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

namespace {

[[noreturn]] void abstract_operation(int line, const char* name) {
  error_unreachable_code_at("core/automata/labels/AutomataLabel", line, name);
}

} // namespace

void AutomataLabel::finalize(void*) {
  automata_label_deinit(this);
  delete this;
}

void AutomataLabel::set_expr(node_ptr e) {
  expr = e;
}
node_ptr AutomataLabel::get_expr() {
  return expr;
}
int AutomataLabel::get_label_type() const {
  return label_type;
}
bool AutomataLabel::is_sat() {
  abstract_operation(__LINE__, "automata_label_is_sat");
}
bool AutomataLabel::is_model(node_ptr) {
  abstract_operation(__LINE__, "automata_label_is_model");
}
bool AutomataLabel::is_true() {
  abstract_operation(__LINE__, "automata_label_is_true");
}
bool AutomataLabel::is_equivalent(AutomataLabel_ptr) {
  abstract_operation(__LINE__, "automata_label_is_equivalent");
}
bool AutomataLabel::is_contained(AutomataLabel_ptr) {
  abstract_operation(__LINE__, "automata_label_is_contained");
}
AutomataLabel_ptr AutomataLabel::intersection(AutomataLabel_ptr) {
  abstract_operation(__LINE__, "automata_label_intersection");
}
AutomataLabel_ptr AutomataLabel::union_(AutomataLabel_ptr) {
  abstract_operation(__LINE__, "automata_label_union");
}
AutomataLabel_ptr AutomataLabel::complement() {
  abstract_operation(__LINE__, "automata_label_complement");
}
Set_t AutomataLabel::get_support() {
  abstract_operation(__LINE__, "automata_label_get_support");
}
AutomataLabel_ptr AutomataLabel::copy_label() {
  abstract_operation(__LINE__, "automata_label_copy");
}

void AutomataLabel::print_label(TesselEnv_ptr env, FILE* file) {
  if (file == nullptr) automata_error_null_output_file(TesselEnv_errors(env));
  print_node(TesselEnv_wff_printer(env), file, get_expr());
}

AutomataLabel_ptr AutomataLabel_create() {
  AutomataLabel_ptr self = new AutomataLabel();
  automata_label_init(self);
  return self;
}

AutomataLabel_ptr AutomataLabel_create_from_expr(node_ptr expr) {
  AutomataLabel_ptr self = AutomataLabel_create();
  self->expr = expr;
  return self;
}

void automata_label_init(AutomataLabel_ptr self) {
  self->label_type = -1;
  self->expr = Nil;
}

void automata_label_deinit(AutomataLabel_ptr self) {
  self->expr = Nil;
}

void AutomataLabel_destroy(AutomataLabel_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void AutomataLabel_set_expr(AutomataLabel_ptr self, node_ptr expr) {
  self->set_expr(expr);
}
node_ptr AutomataLabel_get_expr(AutomataLabel_ptr self) {
  return self->get_expr();
}
int AutomataLabel_get_label_type(const AutomataLabel* self) {
  return self->get_label_type();
}
bool AutomataLabel_is_sat(AutomataLabel_ptr self) {
  return self->is_sat();
}
bool AutomataLabel_is_model(AutomataLabel_ptr self, node_ptr expr) {
  return self->is_model(expr);
}
bool AutomataLabel_is_true(AutomataLabel_ptr self) {
  return self->is_true();
}
bool AutomataLabel_is_equivalent(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  return self->is_equivalent(other);
}
bool AutomataLabel_is_contained(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  return self->is_contained(other);
}
AutomataLabel_ptr AutomataLabel_intersection(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  return self->intersection(other);
}
AutomataLabel_ptr AutomataLabel_union(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  return self->union_(other);
}
AutomataLabel_ptr AutomataLabel_complement(AutomataLabel_ptr self) {
  return self->complement();
}
Set_t AutomataLabel_get_support(AutomataLabel_ptr self) {
  return self->get_support();
}
AutomataLabel_ptr AutomataLabel_copy(AutomataLabel_ptr self) {
  return self->copy_label();
}
void AutomataLabel_print_label(AutomataLabel_ptr self, TesselEnv_ptr env, FILE* file) {
  self->print_label(env, file);
}
