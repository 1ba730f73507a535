// The target languages of generate_monitor, one row each: its name, its
// generator, which of -p/-w/-S/-x it takes, which words it reserves and how
// -o names its files. The command, the name checks and the help read the
// rows; the command hands every request to the row's generator.
//
// This layer's rows (C, Python, SMV, dot) are always there; a higher layer
// adds the rows of the generators it holds when its commands start, and
// takes them out when they stop:
//
//   RV_codegen_add_target(cpp_row);          // the full layer, at start-up
//   const RV_CodegenTarget* t = RV_codegen_find_target("cpp");
//   if (t != nullptr) t->generate(monitor, options);
//   RV_codegen_reset_targets();              // this layer's rows only
#pragma once

#include "wardex-lite/core/codegen/codegen_options.h"

#include <cstddef>
#include <string>
#include <vector>

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;

// How -o names what a target writes. The monitor's name is what follows the
// last '/' of -o; the part before it is the directory.
enum class RV_TargetNaming {
  // The name is an identifier of the language that is not a reserved word.
  identifier,
  // As identifier, and no name the generated C code or its headers declare
  // (the C code and the Python module over it).
  c_file,
  // Any name (the dot graph).
  free,
  // -o is a directory that the target's files fill; the target names itself
  // (the co-simulation units).
  directory,
};

// Which names of the model the generated code spells as its identifiers,
// and so may clash after the spelling (RV_codegen_mangle).
enum class RV_TargetSpelling { none, c, python };

// Why a target other than C refuses -x.
constexpr const char* RV_CODEGEN_ONLY_C_INFINITE =
    "only the C target embeds an infinite-state monitor";

// A row names what sets its target apart; the fields it leaves out are
// those of a plain language target (not named in the help, no spelling of
// its own, -p taken, -w refused, -S ignored, -x refused, its tables checked
// by its own generator).
struct RV_CodegenTarget {
  // 0, or non-zero after a message on the error stream.
  using Generator = int (*)(RV_monitor_ptr monitor, const RV_CodegenOptions& options);

  // The lower-case name given to -L (compared without regard to case).
  const char* name;
  Generator generate;
  // The files written, for the reader of the table: "<name>" stands for the
  // monitor's name, "<module>" for the module's.
  const char* files;
  // How the target is named in the command's help ("" when the help does
  // not list it); the listed ones are joined in the table's order.
  const char* help = "";
  RV_TargetNaming naming;
  // Whether a word may not name a monitor or a part of a module name.
  bool (*reserved)(const std::string& word);
  RV_TargetSpelling spelling = RV_TargetSpelling::none;
  // -p: null when observations may be partial, else why not (the end of
  // "-p (partial observability) is not supported for target language ...").
  const char* partial_refusal = nullptr;
  // -w: whether the booleanizer's wrapper can front the monitor.
  bool booleanize = false;
  // -S: whether the target has a symbolic form (others ignore -S).
  bool symbolic = false;
  // -x: null when the target writes infinite-state monitors, else why not
  // (the end of "Error: -x (infinite-state monitors) is not supported for
  // target language ...").
  const char* infinite_refusal = RV_CODEGEN_ONLY_C_INFINITE;
  // Whether the command makes sure the monitor's tables can be written
  // before it hands over (the others check it themselves).
  bool tables = false;
};

// The row of a plain language target: files named by an identifier that
// the reserved words do not hold, -p taken, -w refused, -S ignored, -x
// refused, its tables checked by its own generator, not named in the help.
constexpr RV_CodegenTarget RV_codegen_language_row(const char* name,
                                                   RV_CodegenTarget::Generator generate,
                                                   const char* files,
                                                   bool (*reserved)(const std::string&)) {
  return {.name = name,
          .generate = generate,
          .files = files,
          .naming = RV_TargetNaming::identifier,
          .reserved = reserved};
}

// The row of the language (any case), or null.
const RV_CodegenTarget* RV_codegen_find_target(const std::string& language);
// Every row, this layer's first, then the added ones in their order.
const std::vector<RV_CodegenTarget>& RV_codegen_targets();
// Adds a row, or replaces the row of the same name (in any case).
void RV_codegen_add_target(const RV_CodegenTarget& target);
// Back to this layer's rows.
void RV_codegen_reset_targets();

// The list of the targets the help names, from their help columns: "A, B
// or C" after the given opening, flowed into lines of at most width
// characters; the last line is left open (no line end).
std::string RV_codegen_targets_help(const char* opening, std::size_t width);
