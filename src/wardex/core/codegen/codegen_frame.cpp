// What the table-driven generators of the further languages share: opening
// a file with the user error when it cannot be, the file header, the C
// family's input filters, the monitor's name split into folder and base,
// the writer of transition entries in rows, and the property as a comment.
#include "wardex/core/codegen/codegen_frame.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <cstdlib>

// Mode "w" empties an existing file. A failed open is reported on the streams of the monitor's
// environment and comes back as null, which the caller has to test before writing.
FilePtr MonitorFrame::open(const std::string& path) const {
  FilePtr f(std::fopen(path.c_str(), "w"), &std::fclose);
  if (!f)
    StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(monitor)),
                          "Unable to open file \"%s\".\n", path.c_str());
  return f;
}

void MonitorFrame::file_header(FILE* f) const {
  RV_generate_file_header(monitor, f, nbits_all, nbits_obs, 1, 1, filter ? 1 : 0);
}

void MonitorFrame::c_family_filters(FILE* f, int indent) const {
  std::fprintf(f, "%*s// input filtering\n%*s{\n", indent, "", indent, "");
  RV_generate_input_filters(monitor, f, nullptr, RV_SYNTAX_C_FAMILY, state_cube, nbits_all,
                            obs_cube, nbits_obs, base, indent + 2);
  std::fprintf(f, "%*s}\n\n", indent, "");
}

MonitorName::MonitorName(const char* name) {
  const std::string path = name;
  // The last slash splits the name: "a/b/mon" gives directory "a/b/" and base "mon", while "mon"
  // alone gives an empty directory. The slash stays with the directory so that file() can simply
  // concatenate.
  const std::size_t slash = path.rfind('/');
  directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// With n = 6 and per_row = 4, entries 0 to 3 fill row 1, which ends with open, 1, close and a line
// break. Entry 4 starts with indent, and entry 5, the last, gets a line break only with
// break_after_last. A last entry that fills its row, as with n = 4, still gets the row comment and
// its break.
void frame_write_entries(FILE* f, const RV_trans_entry* table, std::size_t n,
                         const EntryStyle& style) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t row = style.per_row;
    if (i > 0 && i % row == 0) std::fputs(style.indent, f);
    const RV_trans_entry& e = table[i];
    std::fprintf(f, style.first_word, static_cast<unsigned long>(e.key[0]));
    for (std::size_t k = 1; k < e.width; ++k)
      std::fprintf(f, style.next_word, static_cast<unsigned long>(e.key[k]));
    std::fprintf(f, style.tail, static_cast<int>(e.output), e.next);
    const bool last = i + 1 == n;
    if (!last) std::fputs(style.separator, f);
    if ((i + 1) % row == 0)
      std::fprintf(f, "%s%zu%s\n", style.open, (i + 1) / row, style.close);
    else if (!last)
      std::fputc(' ', f);
    else if (i % row != 0 && style.break_after_last)
      std::fputc('\n', f);
  }
}

void MonitorFrame::property_comment(FILE* f, const char* first, const char* next) const {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  char* text = sprint_node(TesselEnv_wff_printer(env), Prop_get_expr(monitor->scope().property));
  std::fputs(first, f);
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    // A line break inside the property would end a line comment and leave the rest as code, so
    // each new line gets its own comment prefix.
    if (*p == '\n') {
      std::fputc('\n', f);
      std::fputs(next, f);
    } else {
      std::fputc(*p, f);
    }
  }
  std::fputc('\n', f);
  // The printed text is owned here and released once copied; a null text was written as an empty
  // property.
  std::free(text);
}
