// The C target of generated monitors: the header's types and entry points,
// the reset table and the transitions as a directly indexed step table or
// as sorted per-location tables searched without branches on the keys, the
// symbolic monitor (no automaton and no tables: the scalar function and its
// helpers), and the FFI entry point of the Python target.
#include "wardex-lite/core/codegen/codegen_c.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/codegen/scalar-support.h"
#include "wardex-lite/core/codegen/symbolic-monitor.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Makes the part of the include guard that differs between monitors, such as MON for mon. The cast
// to unsigned char is needed because toupper is undefined for negative char values.
std::string upper(const char* name) {
  std::string out = name;
  for (char& ch : out)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// The types sit under a guard of their own, apart from the guard of each monitor, so a program
// that includes the headers of several monitors defines them once. The numbers are part of the
// interface: the tables store verdicts as plain integers, and the FFI function packs them into
// three bits, which hold 0 to 7.
void write_types_block(FILE* h) {
  std::fprintf(h, "#ifndef WARDEX_CODEGEN_TYPES\n");
  std::fprintf(h, "#define WARDEX_CODEGEN_TYPES 1\n");
  std::fprintf(h, "typedef enum {\n");
  std::fprintf(h, "  RV_UNKNOWN     = %d,\n", 0);
  std::fprintf(h, "  RV_TRUE        = %d,\n", 1);
  std::fprintf(h, "  RV_FALSE       = %d,\n", 2);
  std::fprintf(h, "  RV_ERROR       = %d,\n", 3);
  std::fprintf(h, "  RV_INVALID_ARG = %d,\n", 4);
  std::fprintf(h, "  RV_INVALID_LOC = %d,\n", 5);
  std::fprintf(h, "  RV_INVALID_MON = %d,\n", 6);
  std::fprintf(h, "} RV_value;\n\n");
  // This part of the macro body is shared by both variants below, so both must call the tested
  // value x. Every line ends in a backslash because the macro goes on after it.
  const char* four = "       (x == RV_UNKNOWN     ? \"unknown\" : \\\n"
                     "        x == RV_TRUE        ? \"true\" : \\\n"
                     "        x == RV_FALSE       ? \"false\" : \\\n"
                     "        x == RV_ERROR       ? \"out-of-model\" : \\\n";
  // The GNU variant copies its argument into a local x and so evaluates it once. The portable
  // variant repeats the argument in each comparison, so there it should have no side effects.
  std::fprintf(h, "#ifdef __GNUC__\n");
  std::fprintf(h, "#define RV_value_string(z) \\\n");
  std::fprintf(h, "     ({__typeof__(z) x = z; \\\n");
  std::fprintf(h, "%s", four);
  std::fprintf(h, "        x == RV_INVALID_ARG ? \"invalid inputs\" : \\\n");
  std::fprintf(h, "        x == RV_INVALID_LOC ? \"invalid location\" : \"\");})\n");
  std::fprintf(h, "#else\n");
  std::fprintf(h, "#define RV_value_string(x) \\\n");
  std::fprintf(h, "%s", four);
  std::fprintf(h, "        x == RV_INVALID_ARG ? \"invalid inputs\" : \\\n");
  std::fprintf(h, "        x == RV_INVALID_LOC ? \"invalid location\" : \"\")\n");
  std::fprintf(h, "#endif\n\n");
  std::fprintf(h, "typedef enum {\n");
  std::fprintf(h, "  NO_RESET   = %d,\n", 0);
  std::fprintf(h, "  HARD_RESET = %d,\n", 1);
  std::fprintf(h, "  SOFT_RESET = %d \n", 2);
  std::fprintf(h, "} RV_reset;\n");
  std::fprintf(h, "#endif /* WARDEX_CODEGEN_TYPES */\n\n");
}

// Written by both the header and the source, which keeps the return type of the declaration and
// the definition in step.
void write_old_api_verdicts(FILE* f) {
  std::fprintf(f, "int /* [out] (%d = %s, %d = %s, %d = %s, %d = %s) */\n", 0, "unknown", 1, "true",
               2, "false", 3, "error");
}

// Declares the two entry points that take a packed state: one reads it through a pointer with soft
// and hard resets as plain integers, the other takes an array of long words and its width.
// Monitors whose inputs are listed do not get these, so the caller tests for that first.
void write_api_declarations(FILE* h, const char* name, size_t width_all) {
  std::fprintf(h, "/* 1. old API */\n");
  write_old_api_verdicts(h);
  std::fprintf(h, "  %s\n", name);
  std::fprintf(h, "    (long /* [in] state */,\n");
  std::fprintf(h, "     int  /* [in] reset (%d = none, %d = hard, %d = soft) */,\n", 0, 1, 2);
  std::fprintf(h, "     int* /* [in/out] current_loc */);\n\n");
  std::fprintf(h, "#define %s_segment %d /* number of 'bits' stored in each long state */\n", name,
               static_cast<int>(RV_CODEGEN_SEGMENT));
  std::fprintf(h, "#define %s_width   %zu /* minimal value of 'width' in the function call */\n",
               name, width_all);
  std::fprintf(h, "\n");
  std::fprintf(h, "/* 2. new API */\n");
  std::fprintf(h, "RV_value %s_ex\n", name);
  std::fprintf(h, "  (long    *states,       /* [in] */\n");
  std::fprintf(h, "   size_t   width,        /* [in] (min: %zu) */\n", width_all);
  std::fprintf(
      h, "   RV_reset reset,        /* [in] (HARD_RESET is necessary for the first call) */\n");
  std::fprintf(h, "   int     *current_loc); /* [in/out] (after HARD_RESET it is 1) */\n\n");
}

// "%d, " items of ids 1 to count - 1 after a leading "0, ", a line comment
// after every per_line items counting the leading 0, the last id closing.
template <typename Item>
void write_id_table(FILE* c, int count, int per_line, const char* item_fmt, const char* last_fmt,
                    Item item) {
  // The loop stops before count because the last item has its own format, which closes the array.
  // So count must be at least 1. With 8 items a line, the line comment L1 follows id 7, since the
  // leading 0 is the first of the eight. The formats must match the type that item returns, %d for
  // int and %zu for size_t.
  for (int id = 1; id < count; ++id) {
    std::fprintf(c, item_fmt, item(id));
    if ((id + 1) % per_line == 0) std::fprintf(c, "/* L%d */\n  ", (id + 1) / per_line);
  }
  std::fprintf(c, last_fmt, item(count));
}

// The order of the values must match the fields of the generated trans_t: the key words, then the
// verdict, then the next location. A key of 5 and 2 with verdict 1 and next location 3 becomes
// {0x5L, 0x2L, 1, 3}.
void write_entry(FILE* c, const RV_trans_entry& e) {
  std::fprintf(c, "{0x%lxL", static_cast<unsigned long>(e.key[0]));
  for (size_t k = 1; k < e.width; ++k)
    std::fprintf(c, ", 0x%lxL", static_cast<unsigned long>(e.key[k]));
  std::fprintf(c, ", %d, %d}", static_cast<int>(e.output), e.next);
}

void write_trans_table(FILE* c, int id, const RV_trans_entry* table, size_t n, size_t width) {
  // A location without transitions still needs an array, because data_table takes its address and
  // C has no arrays of length zero. Its size in size_table stays 0, which tells the generated step
  // to disregard the dummy.
  if (n == 0) {
    std::fprintf(c, "static trans_t data_%d[1] = {{0L, 0", id);
    for (size_t k = 1; k < width; ++k)
      std::fprintf(c, ", 0");
    std::fprintf(c, ", 0}}; /* dummy node */\n\n");
    return;
  }
  std::fprintf(c, "static trans_t data_%d[%zu] = {\n", id, n);
  // Four entries go on a line, and each full line ends in its number. With 6 entries, L1 follows
  // the fourth and the last two stand on a line without a number.
  for (size_t i = 0; i < n; ++i) {
    if (i % 4 == 0) std::fprintf(c, "  ");
    write_entry(c, table[i]);
    const bool last = i + 1 == n;
    if (!last) {
      std::fprintf(c, ",");
      if ((i + 1) % 4 == 0)
        std::fprintf(c, " /* L%zu */\n", (i + 1) / 4);
      else
        std::fprintf(c, " ");
    } else if (n % 4 == 0) {
      std::fprintf(c, " /* L%zu */\n", n / 4);
    } else if (i % 4 != 0) {
      std::fprintf(c, "\n");
    }
  }
  std::fprintf(c, "};\n\n");
}

// The search of the sorted tables, for keys of any width: a fixed number of
// halvings for the table's size, each a choice between two pointers that
// compilers make with a conditional move rather than a branch on the keys.
// Words are compared with > and ==, never by a difference: words of partial
// observations reach 3^30 - 1.
void write_search(FILE* c, size_t width) {
  // The comparison is nested word by word: a later word counts just when all earlier ones are
  // equal. The generated code joins the tests with | and & instead of || and &&, so every word is
  // compared and no test jumps over another.
  std::fprintf(c, "/* whether an entry's key orders after the observation */\n");
  std::fprintf(c, "static int data_after (const trans_t *entry, const long *inputs)\n");
  std::fprintf(c, "{\n");
  std::fprintf(c, "  return (entry -> input > inputs[0])");
  for (size_t k = 1; k < width; ++k)
    std::fprintf(c,
                 "\n    | ((entry -> input%s == inputs[%zu]) & ((entry -> input%zu > inputs[%zu])",
                 k == 1 ? "" : std::to_string(k - 1).c_str(), k - 1, k, k);
  // Each further word opened two parentheses that are still unclosed, so they are closed here, one
  // pair per word.
  for (size_t k = 1; k < width; ++k)
    std::fprintf(c, "))");
  std::fprintf(c, ";\n");
  std::fprintf(c, "}\n\n");
  std::fprintf(c, "/* whether an entry's key is the observation */\n");
  std::fprintf(c, "static int data_equal (const trans_t *entry, const long *inputs)\n");
  std::fprintf(c, "{\n");
  std::fprintf(c, "  return (entry -> input == inputs[0])");
  for (size_t k = 1; k < width; ++k)
    std::fprintf(c, " & (entry -> input%zu == inputs[%zu])", k, k);
  std::fprintf(c, ";\n");
  std::fprintf(c, "}\n\n");
  std::fprintf(c, "/* the last entry of a sorted table (size > 0) whose key does not order\n");
  std::fprintf(c, "   after the observation, or the first entry when all do */\n");
  std::fprintf(c, "static const trans_t *data_find (const trans_t *table, size_t size,\n");
  std::fprintf(c, "                                 const long *inputs)\n");
  std::fprintf(c, "{\n");
  // The size shrinks by half whichever side is chosen, so the number of rounds depends on the size
  // alone: 5 goes to 3, 2 and 1 in three rounds. The wanted entry stays inside the remaining
  // window. This relies on tables sorted in the order of data_after, and among equal keys it ends
  // at the last.
  std::fprintf(c, "  while (size > 1) {\n");
  std::fprintf(c, "    size_t half = size / 2;\n");
  std::fprintf(c, "    table = data_after(table + half, inputs) ? table : table + half;\n");
  std::fprintf(c, "    size -= half;\n");
  std::fprintf(c, "  }\n");
  std::fprintf(c, "  return table;\n");
  std::fprintf(c, "}\n\n");
}

// The cells of the directly indexed step table (its row 0 included) for
// keys of one word of nbits digits in base `base` over `count` locations,
// or 0 when they exceed max_cells.
size_t step_table_cells(int count, int base, size_t nbits, size_t max_cells) {
  // With 3 locations, base 2 and 4 digits, the range is 16, the rows are 4 and the result is 64.
  // In base 3 the same monitor needs 81 times 4, or 324. Leaving the loop as soon as the range
  // passes the limit keeps it from growing further.
  size_t range = 1;
  for (size_t i = 0; i < nbits; ++i) {
    range *= static_cast<size_t>(base);
    if (range > max_cells) return 0;
  }
  const size_t rows = static_cast<size_t>(count) + 1;
  const size_t cells = range * rows;
  // Dividing back detects a product that wrapped around. A limit of 0 turns the step table off,
  // since there is at least one cell.
  return cells <= max_cells && cells / range == rows ? cells : 0;
}

// The step table, as two tables of the same shape: row k for the packed
// observation k, column l for location l; step_next holds the next location
// and step_verdict the verdict, and a missing transition keeps the location
// with RV_ERROR (3). The observation picks its row without waiting for the
// location, so that from one step's location to the next there is one load
// and no decoding: the location indexes its column in the row and the cell
// is the next location. Column 0 (no location: the step refuses location 0
// before it looks) lets the location index its column with no subtraction.
// When two entries share a key, the last of the sorted table wins, as in
// the search.
void write_step_table(FILE* c, const std::vector<RV_trans_entry*>& tables,
                      const std::vector<size_t>& sizes, int count, size_t range) {
  // The cells hold location numbers up to count, so count picks the type: 255 locations still fit
  // uint8_t, while 256 need uint16_t.
  const char* type = count <= 0xff ? "uint8_t" : count <= 0xffff ? "uint16_t" : "uint32_t";
  const size_t columns = static_cast<size_t>(count) + 1;
  // Column 0 keeps these first values, location 0 and the error verdict. The loop below starts at
  // id 1 and fills the other columns.
  std::vector<unsigned> next(range * columns, 0u),
      verdict(range * columns, static_cast<unsigned>(RV_Verdict::Error));
  for (int id = 1; id <= count; ++id) {
    // Every cell first points back to its own location with the error verdict, and the transitions
    // then overwrite the cells they cover. What is left are the missing transitions.
    for (size_t k = 0; k < range; ++k)
      next[k * columns + static_cast<size_t>(id)] = static_cast<unsigned>(id);
    for (size_t i = 0; i < sizes[id]; ++i) {
      const RV_trans_entry& e = tables[id][i];
      // The cell of key k and location l is at k * columns + l: with 4 columns, key 5 and location
      // 2 it is 22. The key must be below range, which holds for a word of the digits that range
      // was computed from.
      const size_t at = static_cast<size_t>(e.key[0]) * columns + static_cast<size_t>(id);
      next[at] = static_cast<unsigned>(e.next);
      verdict[at] = static_cast<unsigned>(e.output);
    }
  }
  std::fprintf(c, "/* step table: row k for the packed observation k (0 to %zu), column l\n",
               range - 1);
  std::fprintf(c, "   for location l (column 0: none); step_next holds the next location\n");
  std::fprintf(c, "   and step_verdict the verdict, and a missing transition keeps the\n");
  std::fprintf(c, "   location with RV_ERROR */\n");
  std::fprintf(c, "/* maximum number of elements in each line: %d */\n", 16);
  // Writes either table with the same shape, so that one pair of indices reads both. Lines inside
  // a row are broken after every 16 cells.
  const auto write_cells = [&](const char* table_type, const char* table_name,
                               const std::vector<unsigned>& cells) {
    std::fprintf(c, "static const %s %s[%zu][%zu] = {\n", table_type, table_name, range, columns);
    for (size_t k = 0; k < range; ++k) {
      std::fprintf(c, "  {");
      for (size_t l = 0; l < columns; ++l) {
        if (l > 0) std::fprintf(c, l % 16 == 0 ? ",\n   " : ", ");
        std::fprintf(c, "%u", cells[k * columns + l]);
      }
      std::fprintf(c, "}%s /* observation %zu */\n", k + 1 < range ? "," : "", k);
    }
    std::fprintf(c, "};\n\n");
  };
  write_cells(type, "step_next", next);
  write_cells("uint8_t", "step_verdict", verdict);
}

// The opening of the header: the comment block, the include guard, the
// headers its declarations need and the verdict and reset types.
void write_header_start(FILE* h, RV_monitor_ptr monitor, const RV_CodegenBits& n, int tables,
                        bool filter, const std::string& NAME) {
  RV_generate_file_header(monitor, h, n.nbits_all, n.nbits_obs, tables, tables, filter ? 1 : 0);
  // The guard carries the monitor's name, so the headers of different monitors can be included
  // together. write_header_end closes this guard and the extern "C" block opened below.
  std::fprintf(h, "#ifndef WARDEX_CODEGEN_MONITOR_%s\n", NAME.c_str());
  std::fprintf(h, "#define WARDEX_CODEGEN_MONITOR_%s\n\n", NAME.c_str());
  // The header compiles on its own: its declarations use size_t and, in
  // the scalar front, the fixed-width integer types.
  std::fprintf(h, "#include <stddef.h> /* for size_t */\n");
  std::fprintf(h, "#include <stdint.h> /* for int8_t, etc. */\n\n");
  write_types_block(h);
  // A C++ program includes the header and links the C code.
  std::fprintf(h, "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n");
}

// The closing of the header: the end of the C linkage and of the guard.
void write_header_end(FILE* h, const std::string& NAME) {
  std::fprintf(h, "\n#ifdef __cplusplus\n} /* extern \"C\" */\n#endif\n");
  std::fprintf(h, "\n#endif /* WARDEX_CODEGEN_MONITOR_%s */\n", NAME.c_str());
}

void write_source_includes(FILE* c, const char* name) {
  std::fprintf(c, "#include <stdio.h>  /* for FILE, etc. */\n");
  std::fprintf(c, "#include <stddef.h> /* for size_t */\n");
  std::fprintf(c, "#include <stdlib.h> /* for bsearch() */\n");
  std::fprintf(c, "#include <stdint.h> /* for int8_t, etc. */\n");
  std::fprintf(c, "#include <string.h> /* for memset() */\n");
  std::fprintf(c, "#include <assert.h> /* for assert() */\n");
  std::fprintf(c, "\n");
  // The header is included by its bare name, without the output directory, so the two files have
  // to stay side by side.
  std::fprintf(c, "#include \"%s.h\"\n\n", name);
}

// The symbolic monitor: no automaton and no tables; the scalar function
// steps the tool's own monitor, embedded through libwardex.
int generate_symbolic_c(RV_monitor_ptr monitor, const char* directory, const char* name,
                        bool infinite_state, bool booleanize, RV_bool_wrapping_print_fn wrapping,
                        traverse_sym_t** constants_out) {
  StreamMgr_ptr streams = TesselEnv_streams(EnvObject_get_environment(monitor));
  RV_CodegenBits n;
  // No cube of variables is passed, as the symbolic form does not pack its inputs over one.
  n.count(monitor, nullptr);
  const std::string NAME = upper(name);
  FILE* h = RV_codegen_open_for_writing(streams, RV_codegen_file_name(directory, name, "h"));
  if (h == nullptr) return 1;
  FILE* c = RV_codegen_open_for_writing(streams, RV_codegen_file_name(directory, name, "c"));
  // When the second file cannot be opened, the first must be closed here, because the normal
  // closing is at the end.
  if (c == nullptr) {
    std::fclose(h);
    return 1;
  }
  write_header_start(h, monitor, n, 0, false, NAME);
  RV_generate_file_header(monitor, c, n.nbits_all, n.nbits_obs, 0, 0, 0);
  write_source_includes(c, name);
  RV_generate_scalar_interface(monitor, name, c, h, n.width_obs, RV_SCALAR_C, true, infinite_state,
                               booleanize, wrapping, constants_out);
  // The result is kept rather than returned at once, so that the header is still finished and both
  // files are closed when the helpers fail.
  const int helpers = RV_generate_symbolic_helpers(monitor, name, c, infinite_state);
  write_header_end(h, NAME);
  std::fclose(h);
  std::fclose(c);
  return helpers;
}

} // namespace

// Writes a function that takes and returns plain integers, so a foreign caller needs neither
// arrays nor pointers. It calls the static _internal function, so it has to follow that function
// in the same source. The caller keeps the location and passes it in again at each step.
void RV_generate_ffi_interface(RV_monitor_ptr, const char* name, FILE* source, FILE* header,
                               size_t input_words) {
  std::fprintf(header, "/* 3. simple API for FFI bindings */\n");
  std::fprintf(header, "#if defined(_WIN32)\n");
  std::fprintf(header, "#   define API __declspec(dllexport)\n");
  std::fprintf(header, "#else\n");
  std::fprintf(header, "#   define API\n");
  std::fprintf(header, "#endif\n\n");
  // One loop writes the signature to both files, so they agree for any number of words. The
  // header's copy ends in a semicolon, the source's goes on with the body.
  for (FILE* f : {header, source}) {
    if (f == source) std::fprintf(f, "/* 5. simple API for FFI bindings */\n");
    std::fprintf(f, "API int %s_ffi\n", name);
    std::fprintf(f, "  (long input0,\n");
    for (size_t k = 1; k < input_words; ++k)
      std::fprintf(f, "   long input%zu,\n", k);
    std::fprintf(f, "   int reset,\n");
    std::fprintf(f, f == header ? "   int current_loc);\n" : "   int current_loc)\n");
  }
  std::fprintf(source, "{\n");
  std::fprintf(source, "  long inputs[%zu];\n", input_words);
  std::fprintf(source, "  RV_value verdict;\n");
  std::fprintf(source, "  int location = current_loc, results;\n");
  std::fprintf(source, "\n");
  for (size_t k = 0; k < input_words; ++k)
    std::fprintf(source, "  inputs[%zu] = input%zu;\n", k, k);
  std::fprintf(source, "  verdict = %s_internal(inputs, %zu, (RV_reset)reset, &location);\n", name,
               input_words);
  // Verdict and new location share the returned int: the verdict is in the low three bits and the
  // location above it. With a shift of 3, location 5 and verdict 2 give 42. The caller has to
  // split them with the same shift.
  std::fprintf(source, "  results = (location << %d) | (verdict & 0x7);\n", RV_FFI_VERDICT_BITS);
  std::fprintf(source, "\n");
  std::fprintf(source, "  return results;\n");
  std::fprintf(source, "}\n");
}

// Prepares the tables, then writes header and source side by side: the tables, the packed-state
// entry points, the internal step and finally the scalar or FFI front. The order in the source
// matters, because each static part is defined before the code that uses it. Returns 0 on success
// and 1 when a request is refused or a file cannot be opened; the symbolic form returns its own
// result.
int RV_generate_c_code(RV_monitor_ptr monitor, const RV_CodegenOptions& options,
                       const RV_CCodeForm& form) {
  const char* directory = options.directory;
  const char* name = options.name;
  const int level = options.level;
  const bool partial = options.partial;
  bdd_ptr vars_cube = options.vars_cube;
  const bool booleanize = options.booleanize;
  const RV_bool_wrapping_print_fn wrapping = options.wrapping;
  const bool scalar = form.scalar;
  traverse_sym_t** constants_out = form.constants_out;
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Checked here as well as in the command, since this function can be called with options that
  // did not pass through it.
  if (partial && (booleanize || (scalar && options.symbolic))) {
    StreamMgr_print_error(streams, "%s", RV_PARTIAL_FRONT_REFUSAL);
    return 1;
  }
  // Without a cube from the caller the monitor's own is used. It is borrowed in both cases, so
  // nothing is freed here.
  if (vars_cube == nullptr) {
    if (opt_verbose_level_gt(TesselEnv_options(env), 0))
      StreamMgr_print_output(streams, "[RV_generate_c_code] encounter empty bdd_vars\n");
    vars_cube = RV_fsm_view(monitor).cube;
  }
  // The symbolic form branches off before any synthesis, as it needs neither the automaton nor its
  // tables.
  if (options.symbolic)
    return generate_symbolic_c(monitor, directory, name, options.infinite_state, booleanize,
                               wrapping, constants_out);
  RV_MonitorTables n;
  // Runs before the files are opened, so a failed synthesis leaves existing output files as they
  // were.
  if (!n.prepare(monitor, vars_cube, level, options.hard_reset, partial)) return 1;
  const int base = n.base;
  const size_t width_all = n.width_all;
  const size_t width_obs = n.width_obs;
  const bool filter = n.filter;
  const std::string NAME = upper(name);

  FILE* h = RV_codegen_open_for_writing(streams, RV_codegen_file_name(directory, name, "h"));
  if (h == nullptr) return 1;
  write_header_start(h, monitor, n, 1, filter, NAME);
  // Monitors with listed inputs have no packed state vector, so the old API and the _ex function
  // are left out of both files. The internal step and the front at the end are still written.
  const bool listed = RV_fsm_view(monitor).listed;
  if (!listed) write_api_declarations(h, name, width_all);

  const int initial_id = n.I;
  const int count = n.N;

  FILE* c = RV_codegen_open_for_writing(streams, RV_codegen_file_name(directory, name, "c"));
  if (c == nullptr) {
    std::fclose(h);
    return 1;
  }
  RV_generate_file_header(monitor, c, n.nbits_all, n.nbits_obs, 1, 1, filter ? 1 : 0);
  if (!scalar) {
    std::fprintf(c, "/*\n");
    std::fprintf(c, " * Sample command-line for compiling this file into DLL:\n");
    std::fprintf(c, " * cc -fPIC -shared -o lib%s.so %s.c\n", name, name);
    std::fprintf(c, " */\n");
  }
  write_source_includes(c, name);

  // The entry for each location is the one a soft reset moves to. Index 0 is filler, because
  // locations count from 1.
  if (n.reset_table) {
    std::fprintf(c, "/* maximum number of elements in each line: %d */\n", 20);
    std::fprintf(c, "static int reset_table[%d] = {\n  0, ", count + 1);
    write_id_table(c, count, 20, "%d, ", "%d\n};\n\n", [&](int id) { return n.resets[id]; });
  }

  const std::vector<RV_trans_entry*>& tables = n.tables;
  const std::vector<size_t>& sizes = n.sizes;
  // The direct table is used when an observation fits one word and the cells stay within the
  // form's limit. Otherwise the result is 0 and the sorted tables are written.
  const size_t step_cells = count > 0 && width_obs == 1
                                ? step_table_cells(count, base, n.nbits_obs, form.step_table_max)
                                : 0;
  // Recovers the number of observations from the cells: 64 cells with 3 locations give 64 / 4 =
  // 16. The divisor is at least 1 even without locations.
  const size_t range = step_cells / (static_cast<size_t>(count) + 1);
  if (step_cells != 0) {
    write_step_table(c, tables, sizes, count, range);
  } else if (count > 0) {
    std::fprintf(c, "/* for internal per-monitor use only */\n");
    std::fprintf(c, "typedef struct {\n");
    std::fprintf(c, "  long input;\n");
    for (size_t k = 1; k < width_obs; ++k)
      std::fprintf(c, "  long input%zu;\n", k);
    std::fprintf(c, "  int output;\n");
    std::fprintf(c, "  int next_loc;\n");
    std::fprintf(c, "} trans_t;\n\n");
    std::fprintf(c, "/* maximum number of elements in each line: 4 */\n");
    // The data arrays come first because data_table below refers to each of them by name, from
    // data_1 to data_count. The ids must therefore cover all locations, in whatever order.
    for (int id : n.ids)
      write_trans_table(c, id, tables[id], sizes[id], width_obs);
    write_search(c, width_obs);
    std::fprintf(c, "static trans_t* data_table[%d] = {\n  NULL, ", count + 1);
    write_id_table(c, count, 8, "data_%d, ", "data_%d\n};\n\n", [](int id) { return id; });
    std::fprintf(c, "/* number of elements in each line: %d */\n", 20);
    std::fprintf(c, "static size_t size_table[%d] = {\n  0, ", count + 1);
    write_id_table(c, count, 20, "%zu, ", "%zu\n};\n\n", [&](int id) { return sizes[id]; });
  }

  // The old entry point unpacks the state behind the long into an array of words and leaves the
  // rest to _ex. That function is defined further down, but the header has already declared it.
  if (!listed) {
    std::fprintf(c, "/* 3. main function (old API) */\n");
    write_old_api_verdicts(c);
    std::fprintf(c, "  %s\n", name);
    std::fprintf(c, "    (long state,       /* [in] */\n");
    std::fprintf(c, "     int  reset,       /* [in] (%d = none, %d = hard, %d = soft) */\n", 0, 1,
                 2);
    std::fprintf(c, "     int *current_loc) /* [in/out] */\n");
    std::fprintf(c, "{\n");
    std::fprintf(c, "  long states[%zu], base = 1L;\n\n", width_all);
    RV_generate_input_supports(monitor, c, nullptr, RV_SYNTAX_C_FAMILY, n.state_cube, n.nbits_all,
                               base, 2);
    std::fprintf(c, "\n  return %s_ex (states, %zu, reset, current_loc);\n", name, width_all);
    std::fprintf(c, "}\n\n");
  }

  // The core of a step, shared by the fronts. It expects observations that are already packed, and
  // is static so that callers go through one of the entry points.
  std::fprintf(c, "/* internal function (no input filtering) */\n");
  std::fprintf(c, "static RV_value %s_internal\n", name);
  std::fprintf(c, "  (long    *inputs,      /* [in] */\n");
  std::fprintf(c, "   size_t   width,       /* [in] (min: %zu) */\n", width_obs);
  std::fprintf(c, "   RV_reset reset,       /* [in] */\n");
  std::fprintf(c, "   int     *current_loc) /* [in/out] */\n");
  std::fprintf(c, "{\n");
  std::fprintf(c, "  /* local variables */\n");
  // The local variables follow the kind of table chosen above, so each variant declares just what
  // its lookup uses.
  if (step_cells != 0) {
    std::fprintf(c, "  unsigned loc; /* the column of the step table */\n");
  } else if (count > 0) {
    std::fprintf(c, "  const trans_t *entry; /* found by data_find() */\n");
    std::fprintf(c, "  size_t size;\n");
  }
  std::fprintf(c, "  RV_value output;\n\n");
  // The pointer is tested before anything else because both the resets and the range check go
  // through it.
  std::fprintf(c, "  /* validate inputs (part 1) */\n");
  std::fprintf(c, "  if (NULL == current_loc) {\n");
  std::fprintf(c, "    return RV_INVALID_LOC;\n");
  std::fprintf(c, "  }\n\n");
  // A hard reset comes before the range check, so the first call may pass a location that was
  // never set: it is overwritten before it is read.
  std::fprintf(c, "  /* handle resets */\n");
  std::fprintf(c, "  if (HARD_RESET == reset) {\n");
  std::fprintf(c, "    *current_loc = %d; /* initial location */\n", initial_id);
  std::fprintf(c, "  }\n\n");
  std::fprintf(c, "  /* validate inputs (part 2) */\n");
  // This keeps the later table lookups inside their bounds. Without any locations, count is 0 and
  // the test refuses every value, so the lookup that is then left out would not be reached.
  std::fprintf(c, "  if (*current_loc <= 0 || *current_loc > %d) {\n", count);
  std::fprintf(c, "    return RV_INVALID_LOC;\n");
  std::fprintf(c, "  }\n");
  std::fprintf(c, "  if (width < %zu) return RV_INVALID_ARG;\n", width_obs);
  // A soft reset has to follow the range check, since it uses the location as an index. When there
  // is no reset table, no code is written for it and SOFT_RESET acts like NO_RESET.
  if (n.reset_table) {
    std::fprintf(c, "\n  if (SOFT_RESET == reset) {\n");
    std::fprintf(c, "    int i = *current_loc;\n");
    std::fprintf(c, "    *current_loc = reset_table[i];\n");
    std::fprintf(c, "  }\n");
  }
  std::fprintf(c, "\n");
  // The cast to unsigned long turns a negative observation into a huge one, so a single comparison
  // refuses both ends. With a range of 16, the values 0 to 15 are looked up. Anything else yields
  // RV_ERROR and leaves the location as it is.
  if (step_cells != 0) {
    std::fprintf(c, "  /* one lookup: the observation picks the row, the location its cell */\n");
    std::fprintf(c, "  if ((unsigned long)inputs[0] >= %zuUL) {\n", range);
    std::fprintf(c, "    output = RV_ERROR;\n");
    std::fprintf(c, "  } else {\n");
    std::fprintf(c, "    loc = (unsigned)*current_loc;\n");
    std::fprintf(c, "    output = (RV_value)step_verdict[inputs[0]][loc];\n");
    std::fprintf(c, "    *current_loc = (int)step_next[inputs[0]][loc];\n");
    // data_find returns the nearest entry even when nothing matches, so data_equal must confirm
    // it. The size is tested as well, because the dummy of an empty table has key 0 and would
    // otherwise match observation 0. Without a match the location is unchanged.
    std::fprintf(c, "  }\n");
  } else if (count > 0) {
    std::fprintf(c, "  /* perform binary search */\n");
    std::fprintf(c, "  size = size_table[*current_loc];\n");
    std::fprintf(c, "  entry = data_find(data_table[*current_loc], size, inputs);\n");
    std::fprintf(c, "  if (0 != size && data_equal(entry, inputs)) {\n");
    std::fprintf(c, "    output = (RV_value)entry->output;\n");
    std::fprintf(c, "    *current_loc = entry->next_loc;\n");
    std::fprintf(c, "  } else {\n");
    std::fprintf(c, "    output = RV_ERROR;\n");
    std::fprintf(c, "  }\n");
  }
  std::fprintf(c, "\n  return output;\n");
  std::fprintf(c, "}\n\n");

  // Reduces a full state vector to the words the internal step reads. The header declares this
  // function under the same condition, so the two must change together.
  if (!listed) {
    std::fprintf(c, "/* 4. main function (new API) */\n");
    std::fprintf(c, "RV_value %s_ex\n", name);
    std::fprintf(c, "  (long    *states,      /* [in] */\n");
    std::fprintf(c, "   size_t   width,       /* [in] (min: %zu) */\n", width_all);
    std::fprintf(c, "   RV_reset reset,       /* [in] */\n");
    std::fprintf(c, "   int     *current_loc) /* [in/out] */\n");
    std::fprintf(c, "{\n");
    // A shorter state vector than the monitor reads is refused, not read past.
    std::fprintf(c, "  if (width < %zu) return RV_INVALID_ARG;\n", width_all);
    // With a filter, the observables are picked out of the states and packed anew into inputs.
    // Without one, the state words are already the observation and are passed on directly.
    if (filter) {
      std::fprintf(c, "  long inputs[%zu];\n", width_obs);
      RV_generate_input_filters(monitor, c, nullptr, RV_SYNTAX_C_FAMILY, n.state_cube, n.nbits_all,
                                n.obs_cube, n.nbits_obs, base, 2);
    }
    std::fprintf(c, "  return %s_internal(%s, %zu, reset, current_loc);\n", name,
                 filter ? "inputs" : "states", width_obs);
    std::fprintf(c, "}\n\n");
  }

  // The front comes last because it is built on the internal step above. One of the two is
  // written: the scalar functions, or the FFI function.
  if (scalar)
    RV_generate_scalar_interface(monitor, name, c, h, width_obs, 0, false, false, booleanize,
                                 wrapping, constants_out, partial);
  else
    RV_generate_ffi_interface(monitor, name, c, h, width_obs);

  write_header_end(h, NAME);
  std::fclose(h);
  std::fclose(c);
  // The width is reported just on success, so a caller should read it after a result of 0.
  if (form.input_words_out != nullptr) *form.input_words_out = width_obs;
  return 0;
}

// Counts the bits in the same way as the generators but writes no files, so a caller can ask
// before it starts. With partial observations each variable has three values instead of two, so
// partial matters to the answer.
bool RV_codegen_tables_possible(RV_monitor_ptr monitor, bdd_ptr vars_cube, bool partial) {
  RV_CodegenBits n;
  n.count(monitor, vars_cube);
  return n.tables_possible(monitor, partial);
}
