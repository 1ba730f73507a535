// What the table-driven generators of the further languages share beside
// the lower layer's tables (RV_MonitorTables): files, the property comment,
// the C family's header and filters, and the writers of rows and entries.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "wardex-lite/core/codegen/codegen.h"

#include <cstdio>
#include <memory>
#include <string>

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;

// The tool version that the generated files name.
constexpr const char* RV_LANGS_TOOL_VERSION = "2.1.0";

// A generated file, closed when it goes out of scope.
using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// The tables of the lower layer's preparation (codegen.h), synthesised
// without a hard reset, with the writing helpers of the further languages.
struct MonitorFrame : RV_MonitorTables {
  // Prepares the tables (RV_MonitorTables::prepare); false after a message
  // on the error stream.
  bool prepare(RV_monitor_ptr m, bdd_ptr vars_cube, int level, bool partial) {
    return RV_MonitorTables::prepare(m, vars_cube, level, false, partial);
  }
  // Opens a file for writing, or reports it and gives null.
  FilePtr open(const std::string& path) const;
  // The property on a comment line that starts with first; every further
  // line of its text starts with next.
  void property_comment(FILE* f, const char* first, const char* next) const;
  // The file header comment of the C family with these counts.
  void file_header(FILE* f) const;
  // The input filtering block of the C family, in braces at indent spaces,
  // its statements two spaces deeper.
  void c_family_filters(FILE* f, int indent) const;
};

// A monitor name "dir/base" as the path prefix of its files ("dir/", or
// empty) and the identifier it gives the generated code ("base").
struct MonitorName {
  std::string directory;
  std::string base;
  explicit MonitorName(const char* name);
  std::string file(const std::string& stem, const char* extension) const {
    return directory + stem + "." + extension;
  }
};

// Writes the items of ids 1 to count in rows of per_line items, the leading
// item (written by the caller) counting as the first of the first row: each
// item is followed by sep except the last; a full row ends with the comment
// made of open, the row number and close, and the next row starts with
// indent.
template <typename Item>
void frame_write_rows(FILE* f, int count, int per_line, const char* sep, const char* open,
                      const char* close, const char* indent, Item item) {
  for (int id = 1; id <= count; ++id) {
    item(id);
    if (id == count) break;
    std::fputs(sep, f);
    if ((id + 1) % per_line == 0)
      std::fprintf(f, "%s%d%s\n%s", open, (id + 1) / per_line, close, indent);
  }
}

// Writes the if-else chain that orders two keys of width words by < and >:
// -1, 1 or, when every word is equal, 0. word(side, k) names word k of key
// side (0 or 1). The chain stands at indent spaces, its returns two deeper.
template <typename Word>
void frame_write_key_compare(FILE* f, int indent, std::size_t width, Word word) {
  for (std::size_t k = 0; k < width; ++k) {
    const std::string l = word(0, k), r = word(1, k);
    std::fprintf(f, "%*s%sif (%s < %s) {\n%*sreturn -1;\n", indent, "", k == 0 ? "" : "} else ",
                 l.c_str(), r.c_str(), indent + 2, "");
    std::fprintf(f, "%*s} else if (%s > %s) {\n%*sreturn 1;\n", indent, "", l.c_str(), r.c_str(),
                 indent + 2, "");
  }
  std::fprintf(f, "%*s} else {\n%*sreturn 0;\n%*s}\n", indent, "", indent + 2, "", indent, "");
}

// How one language writes a table of transition entries, per_row to a row.
struct EntryStyle {
  const char* indent;     // starts every row after the first
  const char* first_word; // printf format of key word 0 (unsigned long)
  const char* next_word;  // of each further key word
  const char* tail;       // of the output and next location (two ints)
  const char* separator;  // after every entry but the last
  const char* open;       // a full row ends with open, the row number, close
  const char* close;
  bool break_after_last; // a line break after a last entry that ends no row
  std::size_t per_row = 4;
};

// Writes the entries after the caller's start of the first row; after the
// last one, with break_after_last, a line break unless it ended a full row or
// stood first on its row.
void frame_write_entries(FILE* f, const RV_trans_entry* table, std::size_t n,
                         const EntryStyle& style);
