// A property: a CTL, LTL, PSL, invariant or COMPUTE formula over the
// flattened model, with its verification status, its name and index in the
// property database, the trace of its result, its cone of influence and the
// machines it is checked on. The expression is a CONTEXT node (context .
// formula) as the parsers and the flattener leave it.
//
//   Prop_ptr p = Prop_create_from_string(env, "AG x < 3", Prop_Ctl); // null on a parse error
//   Prop_print(p, out, PROP_PRINT_FMT_FORMATTED);      // "AG x < 3 "
//   Prop_print_db(p, out, PROPDB_PRINT_FMT_TABULAR);   // the listing row
//   Set_t cone = Prop_compute_cone(p, fh, st);         // the caller releases it
//   Prop_verify(p);                                    // the checker of its type
//   Prop_destroy(p);
//
// A property stored in the problem database is destroyed by the database
// (owner count). The machines stored in a property are its own: the setters
// store copies and destroying the property destroys them.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnvServices.h"

struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
struct OStream;
typedef OStream* OStream_ptr;

enum Prop_Type {
  Prop_Prop_Type_First = 100,
  Prop_NoType = 101,
  Prop_Ctl = 102,
  Prop_Ltl = 103,
  Prop_Psl = 104,
  Prop_Invar = 105,
  Prop_Compute = 106,
  Prop_CompId = 107,
};

enum Prop_Status {
  Prop_NoStatus = 0,
  Prop_Unchecked = 1,
  Prop_True = 2,
  Prop_False = 3,
  Prop_Number = 4,
};

// The values of the option prop_print_method.
enum PropPrintMethod {
  PROP_PRINT_FMT_FORMATTED = 0, // "formula"
  PROP_PRINT_FMT_TRUNCATED = 1, // "truncated"
  PROP_PRINT_FMT_INDEX = 2,     // "index"
  PROP_PRINT_FMT_NAME = 3,      // "name"
};

// Formats of the property database listing.
enum PropDb_PrintFmt {
  PROPDB_PRINT_FMT_TABULAR = 0,
  PROPDB_PRINT_FMT_XML = 1,
};

class Prop : public Problem {
public:
  explicit Prop(TesselEnv_ptr env) : Problem(env) {}
  Prop(const Prop& other);
  Prop& operator=(const Prop&) = delete;
  ~Prop() override;

  // A new property of the same class, equal to this one (machines copied,
  // cone shared, owner count 0).
  virtual Prop* copy() const;
  virtual node_ptr get_expr();
  virtual const char* get_type_as_string();
  // The formula: "%N " of the body, then "IN %N" of the context when there
  // is one.
  virtual void print_formula(OStream_ptr out);
  // The body's text cut to 40 characters (" [...]" after a cut), then
  // "IN %N" of the context when there is one.
  virtual void print_truncated(OStream_ptr out);
  virtual void print_db_tabular(OStream_ptr out);
  virtual void print_db_xml(OStream_ptr out);
  // The checker of the property's type, when the status is Prop_Unchecked.
  virtual void verify();
  // The invariant that G p / AG p states, or null.
  virtual Prop* convert_to_invar();
  // Takes copies of the model's machines that the environment holds.
  virtual void set_environment_fsms();

  int index = 0;
  node_ptr expr = nullptr;
  node_ptr name = nullptr;
  Set_t cone = nullptr; // one hold, shared with copies
  Prop_Type type = Prop_NoType;
  Prop_Status status = Prop_NoStatus;
  int number = -2; // -1 infinite, -2 unchecked, -3 undefined
  int trace = 0;   // 0: none
  SexpFsm_ptr scalar_fsm = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  BddFsm_ptr bdd_fsm = nullptr;
  BeFsm_ptr be_fsm = nullptr;
};
typedef Prop* Prop_ptr;

// ---- Construction ----------------------------------------------------------

// Index 0, no status, no type, no expression.
Prop_ptr Prop_create(TesselEnv_ptr env);
// A new unchecked property of a type over an expression, index -1.
Prop_ptr Prop_create_partial(TesselEnv_ptr env, node_ptr expr, Prop_Type type);
// Parses a formula of a type (PSL through the PSL parser); null after
// "Parsing error: expected an \"<type>\" expression.\n" on the error stream.
Prop_ptr Prop_create_from_string(TesselEnv_ptr env, const char* text, Prop_Type type);
// The formula of a property text of a type, as Prop_create_from_string
// parses it (same messages); null when it does not parse.
node_ptr Prop_parse_formula(TesselEnv_ptr env, const char* text, Prop_Type type);
// One new unchecked property per element of the node list, in list order.
Set_t Prop_set_from_formula_list(TesselEnv_ptr env, node_ptr list, Prop_Type type);
Prop_ptr Prop_copy(const Prop* self);
// Destroys the property unless a database still owns it.
void Prop_destroy(Prop_ptr self);

// ---- Fields ----------------------------------------------------------------

TesselEnv_ptr Prop_get_env(const Prop* self);
node_ptr Prop_get_expr(Prop_ptr self);
Prop_Type Prop_get_type(const Prop* self);
Prop_Status Prop_get_status(const Prop* self);
void Prop_set_status(Prop_ptr self, Prop_Status status);
int Prop_get_number(const Prop* self);
void Prop_set_number(Prop_ptr self, int number);
void Prop_set_number_infinite(Prop_ptr self);
void Prop_set_number_undefined(Prop_ptr self);
int Prop_get_trace(const Prop* self);
void Prop_set_trace(Prop_ptr self, int trace);
int Prop_get_index(const Prop* self);
void Prop_set_index(Prop_ptr self, int index);
node_ptr Prop_get_name(const Prop* self);
void Prop_set_name(Prop_ptr self, node_ptr name);
Set_t Prop_get_cone(const Prop* self);
// The property keeps a hold of the set; the caller keeps its own.
void Prop_set_cone(Prop_ptr self, Set_t cone);

// Machines: the getters answer the stored machine (not a copy); the setters
// destroy the stored one and store a copy of the argument (null: none).
SexpFsm_ptr Prop_get_scalar_sexp_fsm(const Prop* self);
BoolSexpFsm_ptr Prop_get_bool_sexp_fsm(const Prop* self);
BddFsm_ptr Prop_get_bdd_fsm(const Prop* self);
BeFsm_ptr Prop_get_be_fsm(const Prop* self);
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm);
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm);
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm);
void Prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm);

// ---- Texts (the caller frees the allocated ones) ---------------------------

// The name printed, "" when there is none. Allocated.
char* Prop_get_name_as_string(const Prop* self);
// "Infinite", "Unchecked", "Undefined" or the value. Allocated.
char* Prop_get_number_as_string(const Prop* self);
// "NoStatus", "Unchecked", "True", "False" or "Number".
const char* Prop_get_status_as_string(const Prop* self);
const char* Prop_get_type_as_string(Prop_ptr self);
// The context printed, "Main" without one. Allocated.
char* Prop_get_context_text(Prop_ptr self);
// The formula without its context. Allocated.
char* Prop_get_text(Prop_ptr self);
// The symbol table of the property's BDD, BE or scalar machine, or null.
SymbTable_ptr Prop_get_symb_table(const Prop* self);

// The display string: "NoType", "CTL", "LTL", "PSL", "Invar",
// "Quantitative"; Prop_CompId and other values are programming errors.
const char* PropType_to_string(Prop_Type type);
// The parse mode of the model parser: "CTLWFF ", "LTLWFF ", ...
const char* PropType_to_parsing_string(Prop_Type type);
// SPEC, LTLSPEC, PSLSPEC, INVARSPEC or COMPUTE.
int PropType_to_node_type(Prop_Type type);

// ---- Expressions -----------------------------------------------------------

// The formula in core syntax (PSL converted, bounded operators removed,
// distributive operators pushed up).
node_ptr Prop_get_expr_core(Prop_ptr self);
node_ptr Prop_get_expr_core_keep_ltl_bop(Prop_ptr self);
// What the cone of influence is computed on.
node_ptr Prop_get_expr_core_for_coi(Prop_ptr self);
// The core formula with its body flattened in its context.
node_ptr Prop_get_flattened_expr(Prop_ptr self, SymbTable_ptr st);
bool Prop_is_psl_ltl(Prop_ptr self);
bool Prop_is_psl_obe(Prop_ptr self);
// 0 when the property has the type; else an error on the error stream and 1.
int Prop_check_type(Prop_ptr self, Prop_Type type);
// Whether the formula holds input variables or next() that the checkers
// cannot take (never for PSL).
bool Prop_needs_rewriting(SymbTable_ptr st, Prop_ptr self);

// ---- Cones of influence and machines ---------------------------------------

// The variables of the formula and of the model's fairness conditions,
// closed under the model's dependencies. A new set.
Set_t Prop_compute_cone(Prop_ptr self, FlatHierarchy_ptr fh, SymbTable_ptr st);
void Prop_set_environment_fsms(TesselEnv_ptr env, Prop_ptr self);
// The scalar machine of the cone (recomputed at every call; the cone is
// stored in the property).
void Prop_apply_coi_for_scalar(TesselEnv_ptr env, Prop_ptr self);
// The BDD machine of the cone, from the scalar one (computed first when
// missing); a BDD machine already there is kept.
void Prop_apply_coi_for_bdd(TesselEnv_ptr env, Prop_ptr self);
// The Boolean and BE machines of the cone; the variables that making the
// Boolean machine creates go to the layer "determ_<index>", committed to the
// Boolean, BE and BDD encoders.
void Prop_apply_coi_for_bmc(TesselEnv_ptr env, Prop_ptr self);
// Removes that layer from the encoders and the symbol table.
void Prop_destroy_coi_for_bmc(Prop_ptr self);
// The machine the property is checked on at each level: the cone's when
// cone_of_influence is set, else the stored one, else the model's.
SexpFsm_ptr Prop_compute_ground_sexp_fsm(TesselEnv_ptr env, Prop_ptr self);
BddFsm_ptr Prop_compute_ground_bdd_fsm(TesselEnv_ptr env, Prop_ptr self);
BeFsm_ptr Prop_compute_ground_be_fsm(TesselEnv_ptr env, Prop_ptr self);

// ---- Verification and conversion -------------------------------------------

// The checkers that decide properties, brought by the packages above this
// one, which register them at their start.
enum Prop_CheckerKind {
  PROP_CHECKER_CTL = 1,
  PROP_CHECKER_AG_ONLY = 2,
  PROP_CHECKER_INVAR = 3,
  PROP_CHECKER_COMPUTE = 4,
  PROP_CHECKER_LTL = 5,
};
typedef void (*Prop_checker)(TesselEnv_ptr env, Prop_ptr prop);
// Registers (or, with null, withdraws) the checker of a kind.
void Prop_register_checker(TesselEnv_ptr env, Prop_CheckerKind kind, Prop_checker checker);
// Hands an unchecked property to the checker of its type; a type whose
// checker is not registered is an error through the error manager.
void Prop_verify(Prop_ptr self);
Prop_ptr Prop_convert_to_invar(Prop_ptr self);

// ---- Printing --------------------------------------------------------------

void Prop_print(Prop_ptr self, OStream_ptr out, PropPrintMethod method);
// The row of the database listing in the format.
void Prop_print_db(Prop_ptr self, OStream_ptr out, PropDb_PrintFmt format);
// The bracketed second line of the tabular row: type, status (the number of
// a Quantitative property), trace and name.
void Prop_print_db_tabular_status(Prop_ptr self, OStream_ptr out);
// Prop_print on a FILE (left open).
void Prop_set_printer(FILE* file, Prop_ptr self, PropPrintMethod method);

// Registers the property printers of the error manager's messages.
void Prop_register_error_printers(TesselEnv_ptr env);
