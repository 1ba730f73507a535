// The drivers of compositional checking over a proof graph: the report on
// the graph's well-formedness with the sub-goal of every node, every
// sub-goal written as a model, and the check of every proof obligation.
//
//   FILE* f = fopen("proof.pg", "r");
//   int r = Crmc_Mc_check_proof_objectives(env, f, CRMC_TECHNIQUE_BDD, Nil);
//   // the verdicts are the statuses of the nodes' properties
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct node;
typedef node* node_ptr;
class Prop;
typedef Prop* Prop_ptr;
class ProofGraph;
typedef ProofGraph* ProofGraph_ptr;

// 1 when the graph has a zero-delay loop, else 0.
int Crmc_Mc_check_proof_graph(TesselEnv_ptr env, ProofGraph_ptr graph);
// 1 when the graph is not well formed, else 0; the sub-goals go to the
// error stream, or with a base B to the files B_1.smv, B_2.smv, ...
int Crmc_Mc_print_proof_problems(TesselEnv_ptr env, ProofGraph_ptr graph, bool verbose,
                                 const char* output_base);
// Reads the proof graph from the stream and checks every obligation (only
// the node named, when node is not Nil) with the technique; 1 when the file
// does not parse or resolve, when the graph is not well formed or when the
// node named is not one of it, else 0.
int Crmc_Mc_check_proof_objectives(TesselEnv_ptr env, FILE* file, int technique, node_ptr node);
// Makes and destroys the record of the property, which logs its sub-goal.
void Crmc_BuildAndPrintProperty(TesselEnv_ptr env, Prop_ptr prop, ProofGraph_ptr graph);
