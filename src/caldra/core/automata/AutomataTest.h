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
