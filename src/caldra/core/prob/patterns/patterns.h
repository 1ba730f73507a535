// The property-pattern language extension: the pattern kinds (types 10001
// to 10007: the INITIALLY and ALWAYS templates and the delayed event),
// their keywords, and the package that registers their type checker,
// printers and flattener.
//
//   PatternPkg_init(env);   // "PATTERNS CHECKER", "Patterns Printer Wff",
//                           // "Patterns Printer Sexp", "Patterns Flattener"
//   PatternPkg_quit(env);
#pragma once

#include <cstddef>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The node-type range of the pattern walkers (10000 itself is never built).
constexpr int PATTERNS_FIRST = 10000;
constexpr std::size_t PATTERNS_COUNT = 8;

#define PATTERNS_CHECKER_NAME "PATTERNS CHECKER"
#define PATTERNS_PRINTER_WFF_NAME "Patterns Printer Wff"
#define PATTERNS_PRINTER_SEXP_NAME "Patterns Printer Sexp"
#define PATTERNS_FLATTENER_NAME "Patterns Flattener"

// The keyword of a pattern kind ("INITIALLY_HOLDS", ..., "DELAY_EVENT"), or
// null for any other node type.
const char* Pattern_keyword(int kind);

void PatternPkg_init(TesselEnv_ptr env);
// Unregisters and destroys the four walkers; a missing one is skipped.
void PatternPkg_quit(TesselEnv_ptr env);
