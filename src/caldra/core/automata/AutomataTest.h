// The automata test harness: SERE test files (templates over ~pattern~
// leaves), SERE lines, and the generator writing every instantiation of
// every template with the SEREs of a file.
//
//   node_ptr list = automata_sere_test_util_parse_test_sere(env, "~p~ ; ~q~, {~p~}[*]");
//   AutomataTestGenerator_ptr g = AutomataTestGenerator_create();
//   AutomataTestGenerator_generate(env, templates, seres, out, nullptr, false);
//   AutomataTestGenerator_destroy(g);
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>
#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The COMMA list of the templates of the file or text, or null after a
// parse error (reported as "automata sere test: <message>: <token>").
node_ptr automata_sere_test_util_parse_test_sere_file(TesselEnv_ptr env, FILE* file);
node_ptr automata_sere_test_util_parse_test_sere(TesselEnv_ptr env, const char* text);
// Parses the file and prints "Test: <value>\n" on the error stream: 0; 1 on
// a parse error, or "open input failed" and 1 for a null file.
int automata_sere_test_parse(TesselEnv_ptr env, FILE* file);
// The SERE of a SERE line (parsed as the left side of "<line> |-> {TRUE}");
// an unparsable line is reported and ends the command (status 1).
node_ptr automata_sere_test_util_parse_sere(TesselEnv_ptr env, const char* line);
// The next non-empty line (any length) without its newline, or false at the
// end of the file.
bool automata_sere_test_util_read_line(FILE* file, std::string* line);

class AutomataTestGenerator {
public:
  AutomataTestGenerator() = default;
};
typedef AutomataTestGenerator* AutomataTestGenerator_ptr;

AutomataTestGenerator_ptr AutomataTestGenerator_create();
void AutomataTestGenerator_destroy(AutomataTestGenerator_ptr self);
// Writes every instantiation (tests numbered from 0): to output_file, or
// with separate_files one template file dir/NNNN and one mapping file
// dir/formula_NNNN per test. 1 when the SERE file has no SERE or the
// template file no template; an unparsable file ends the command.
int AutomataTestGenerator_generate(TesselEnv_ptr env, FILE* template_file, FILE* sere_file,
                                   FILE* output_file, const char* output_dir, bool separate_files);

// ---- The test run ------------------------------------------------------------

struct SugarAutomaton;
typedef SugarAutomaton* SugarAutomaton_ptr;
class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class Automaton;
typedef Automaton* Automaton_ptr;

// The instantiated SEREs (a COMMA list; each rewritten when asked). An
// unparsable file, a mapping line without ";" or a pattern without mapping
// ends the command (status 1).
node_ptr AutomataTestRun_read_test_sere(TesselEnv_ptr env, FILE* template_file, FILE* mapping_file,
                                        bool rewrite);
// One result line per SERE on out by test type (0 framework emptiness, 1
// sugar emptiness, 2 both compared, 3 both languages compared); 1 when any
// SERE's result is 1.
int AutomataTestRun_check_correctness(TesselEnv_ptr env, FILE* template_file, FILE* mapping_file,
                                      FILE* out, bool rewrite, AutomataManager_ptr manager,
                                      int test_type);
// The sugar automaton of a SERE, built by structural recursion.
SugarAutomaton_ptr automata_sere_test_sugar_graz_from_sere(TesselEnv_ptr env, node_ptr sere,
                                                           bool minimize);
// The framework automaton of a sugar automaton whose initial conjunctions
// hold one node each.
Automaton_ptr automata_sere_test_convert_graz_automaton(TesselEnv_ptr env,
                                                        AutomataManager_ptr manager,
                                                        SugarAutomaton_ptr automaton);
bool automata_sere_test_is_graz_automaton_empty(SugarAutomaton_ptr automaton);
int automata_sere_test_sugar_util_get_number_of_locations(SugarAutomaton_ptr automaton);
int automata_sere_test_sugar_util_get_number_of_transitions(SugarAutomaton_ptr automaton);
// The framework automaton of a SERE by the framework's language operations.
Automaton_ptr automata_test_run_create_aut_from_sere(TesselEnv_ptr env, AutomataManager_ptr manager,
                                                     node_ptr sere);
// Both automata of the SERE text as dot graphs on dot_file, with their
// sizes on the output stream and their emptiness on the error stream.
void AutomataTestRun_print_automaton(TesselEnv_ptr env, const char* sere_text, bool minimize,
                                     FILE* dot_file);
