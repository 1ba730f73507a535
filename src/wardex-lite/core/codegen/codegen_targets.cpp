// The table of target languages and this layer's rows.
#include "wardex-lite/core/codegen/codegen_targets.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex-lite/core/codegen/codegen_names.h"
#include "wardex-lite/core/codegen/codegen_python.h"
#include "wardex-lite/core/codegen/codegen_smv.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include <cctype>

namespace {

// The model-language and graph targets write the automaton the synthesis
// leaves in the monitor.
bool synthesised(RV_monitor_ptr monitor, const RV_CodegenOptions& o) {
  // A zero result from RV_synthesize is success. On any other result the message goes to the error
  // stream and the false that comes back makes generate_smv and generate_dot return 1, the failure
  // value of a Generator.
  if (RV_synthesize(monitor, o.level, o.hard_reset, o.partial) == 0) return true;
  StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(monitor)),
                        "Monitor synthesis failed.\n");
  return false;
}

// Unlike generate_smv and generate_dot, it hands over without calling synthesised first.
int generate_c(RV_monitor_ptr monitor, const RV_CodegenOptions& o) {
  return RV_generate_c_code(monitor, o);
}

int generate_smv(RV_monitor_ptr monitor, const RV_CodegenOptions& o) {
  if (!synthesised(monitor, o)) return 1;
  return RV_generate_smv_code(monitor, o.directory, o.name, o.level, o.partial, o.hard_reset,
                              o.vars_cube);
}

int generate_dot(RV_monitor_ptr monitor, const RV_CodegenOptions& o) {
  if (!synthesised(monitor, o)) return 1;
  return RV_generate_dot_code(monitor, o.directory, o.name, o.level);
}

// Fields a row leaves out take the defaults of RV_CodegenTarget. The python row sets neither
// symbolic nor infinite_refusal, so it ignores -S and refuses -x, while the c row must set
// infinite_refusal to null to accept -x.
const RV_CodegenTarget OWN_ROWS[] = {
    {.name = "c",
     .generate = generate_c,
     .files = "<name>.c <name>.h",
     .help = "C (filename.c and filename.h)",
     .naming = RV_TargetNaming::c_file,
     .reserved = RV_codegen_c_keyword,
     .spelling = RV_TargetSpelling::c,
     .booleanize = true,
     .symbolic = true,
     .infinite_refusal = nullptr,
     .tables = true},
    {.name = "python",
     .generate = RV_generate_python_code,
     .files = "<name>.py <name>.c <name>.h",
     .help = "Python (filename.py over the C code compiled as libfilename.so)",
     .naming = RV_TargetNaming::c_file,
     .reserved = RV_codegen_python_reserved,
     .spelling = RV_TargetSpelling::python,
     .booleanize = true,
     .tables = true},
    {.name = "smv",
     .generate = generate_smv,
     .files = "<name>.smv",
     .help = "SMV (filename.smv)",
     .naming = RV_TargetNaming::identifier,
     .reserved = RV_codegen_smv_reserved,
     .tables = true},
    {.name = "dot",
     .generate = generate_dot,
     .files = "<name>.dot",
     .help = "dot (filename.dot)",
     .naming = RV_TargetNaming::free,
     .reserved = RV_codegen_c_keyword,
     .tables = true},
};

// The table is built from OWN_ROWS on the first call, and later calls share and change that one
// vector.
std::vector<RV_CodegenTarget>& rows() {
  static std::vector<RV_CodegenTarget> table(std::begin(OWN_ROWS), std::end(OWN_ROWS));
  return table;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative char values
// other than EOF.
std::string lower_case(const std::string& text) {
  std::string out = text;
  for (char& ch : out)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

} // namespace

// Only the request is lower-cased, so a row is found only if its stored name is in lower case. The
// pointer leads into the shared vector: a later add or reset may move or overwrite the row, so
// don't keep it across those calls.
const RV_CodegenTarget* RV_codegen_find_target(const std::string& language) {
  const std::string name = lower_case(language);
  for (const RV_CodegenTarget& row : rows())
    if (name == row.name) return &row;
  return nullptr;
}

const std::vector<RV_CodegenTarget>& RV_codegen_targets() {
  return rows();
}

void RV_codegen_add_target(const RV_CodegenTarget& target) {
  const std::string name = lower_case(target.name);
  for (RV_CodegenTarget& row : rows())
    if (name == row.name) {
      // Replacing in place keeps the row's position, and so its place in the help. The copy takes
      // over the row's string pointers, not their text, so the strings must outlive the table.
      row = target;
      return;
    }
  rows().push_back(target);
}

void RV_codegen_reset_targets() {
  rows().assign(std::begin(OWN_ROWS), std::end(OWN_ROWS));
}

// Three listed targets A, B and C join as "A, B or C", since " or " is used only before the last
// one. The opening is taken as it stands and must bring its own trailing space.
std::string RV_codegen_targets_help(const char* opening, std::size_t width) {
  std::vector<std::string> listed;
  for (const RV_CodegenTarget& row : rows())
    if (row.help[0] != '\0') listed.emplace_back(row.help);
  std::string text = opening;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (i > 0) text += i + 1 == listed.size() ? " or " : ", ";
    text += listed[i];
  }
  // Greedy flow: a word goes on the line while the line stays within width.
  std::string out;
  std::string line;
  std::size_t start = 0;
  // With width 10, "aaaa bbbb cc" puts the first two words on one line (4 + 1 + 4 = 9) and breaks
  // before "cc" (9 + 1 + 2 = 12). A word longer than width is not split.
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
    } else {
      out += line + '\n';
      line = word;
    }
    start = end + 1;
  }
  return out + line;
}
