// The abstraction commands: `config_abstraction` (engine, outputs, hybrid
// settings), `add_abstraction_preds` (precision from the model's
// declarations or a file, written to a file, shown), `build_abstract_model`,
// `quit_abstraction` and `write_abstract_model`.
#pragma once

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Abstraction_init_cmd(TesselEnv_ptr env);
// Removes the commands, stopping at the first that is missing; whether all
// were there.
bool Abstraction_quit_cmd(TesselEnv_ptr env);

int Abstraction_cmd_config(TesselEnv_ptr env, int argc, char** argv);
int Abstraction_cmd_precision(TesselEnv_ptr env, int argc, char** argv);
int Abstraction_cmd_make(TesselEnv_ptr env, int argc, char** argv);
int Abstraction_cmd_unmake(TesselEnv_ptr env, int argc, char** argv);
int Abstraction_cmd_write_model(TesselEnv_ptr env, int argc, char** argv);
// `_abs_benchmark`, `_abs_qrx_benchmark`, `_abs_hybrid_benchmark`: the
// reports of the abstraction's timers (-w file, -a file).
int Abstraction_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv);
int Abstraction_Qrx_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv);
int Abstraction_Hybrid_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv);
