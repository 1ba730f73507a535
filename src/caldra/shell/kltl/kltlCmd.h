// The command of the KLTL package: show_kltl_problems, which lists the KLTL
// problems of the database once go_qrx (or go, go_bmc) has filled it.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Kltl_init_cmd(TesselEnv_ptr env);
// Leaves the command in place.
void Kltl_quit_cmd(TesselEnv_ptr env);

int CommandShowKltlProblems(TesselEnv_ptr env, int argc, char** argv);
