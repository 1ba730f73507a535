// The abstraction package's configuration and precision: the record behind
// `config_abstraction` and its printout, and the predicates and mirrors
// taken from the model's PRED and MIRROR declarations or from a precision
// file ("PREDICATES", then "PRED <expr>;" and "MIRROR <var>;" lines).
//
//   AbsConfigOpts c;
//   AbsConfigOpts_invalidate(&c);
//   c.type = AbsType_str_to_enum("qrx");
//   Abstraction_configure(env, &c);
//   Abstraction_compute_precision(env, true, -1, -1);   // every declaration
//   write_precision_to_file(env, "p.prec");
#pragma once

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The engine names of the configuration command: 0 "qrx", 1 "bool", 2 "bdd",
// 3 "bddarray", 4 "structural"; -1 for any other text.
int AbsType_str_to_enum(const char* text);
const char* AbsType_enum_to_str(int type);
// The outputs: 1 "sexp", 2 "boolsexp", 3 "bdd"; 0 for any other text.
int AbsOutput_str_to_enum(const char* text);
const char* AbsOutput_enum_to_str(int output);

// Settings of the configuration command; -1 leaves a setting unchanged.
struct AbsConfigOpts {
  int type;
  int dagostino;
  int threshold;
  int backjumping;
  int bdd_output;
  int sexp_output;
  int boolsexp_output;
};
void AbsConfigOpts_invalidate(AbsConfigOpts* opts);
// Applies the settings to the options and the manager's masks. 0.
int Abstraction_configure(TesselEnv_ptr env, const AbsConfigOpts* opts);
// Prints the configuration on the output stream. 0.
int Abstraction_print_config(TesselEnv_ptr env);

// Adds the declared predicates and mirrors: all of them, or the one at the
// predicate index and the one at the mirror index (-1: none). 0, or 1 after
// the message of what is wrong on the error stream.
int Abstraction_compute_precision(TesselEnv_ptr env, bool all, int pred_index, int mirror_index);
int Abstraction_print_precision(TesselEnv_ptr env);
// 0 success, 1 parse failure, 2 the file holds no predicate list.
int read_precision_from_file(TesselEnv_ptr env, const char* file);
// 0 success, 1 the file cannot be opened.
int write_precision_to_file(TesselEnv_ptr env, const char* file);
