// The C++ target: a class that keeps its location and finds each
// observation by binary search in the table of that location.
#include "wardex/core/codegen/codegen_frame.h"
#include "wardex/core/codegen/codegen_langs.h"

namespace {

// Writes the .hpp: the verdict and reset enums, the base class, and the monitor class whose static
// tables write_source defines. The conditions here (fr.reset_table, fr.N > 0) and the table sizes
// must stay in step with write_source, or a static member is declared without a matching
// definition.
void write_header(const MonitorFrame& fr, FILE* h, const char* module, const char* name) {
  fr.file_header(h);
  std::fprintf(h, "#ifndef WARDEX_CODEGEN_CPP_%s\n#define WARDEX_CODEGEN_CPP_%s\n\n", name, name);
  std::fprintf(h, "#include <vector>\n\n");
  std::fprintf(h, "namespace %s {\nusing namespace std;\n\n", module);
  // The enums have a guard of their own, whose name does not contain the monitor's, so a
  // translation unit that includes several generated headers defines them once. The base class
  // below is guarded the same way.
  std::fprintf(h, "#ifndef WARDEX_CODEGEN_TYPES\n#define WARDEX_CODEGEN_TYPES 1\ntypedef enum {\n");
  std::fprintf(h, "  RV_UNKNOWN = %d, RV_TRUE = %d, RV_FALSE = %d, RV_ERROR = %d,\n", 0, 1, 2, 3);
  std::fprintf(h, "  RV_INVALID_ARG = %d, RV_INVALID_LOC = %d\n} RV_value;\n\n", 4, 5);
  std::fprintf(h, "typedef enum {\n  NO_RESET = %d, HARD_RESET = %d, SOFT_RESET = %d\n", 0, 1, 2);
  std::fprintf(h, "} RV_reset;\n#endif /* WARDEX_CODEGEN_TYPES */\n\n");
  std::fprintf(h,
               "#ifndef _WARDEX_CODEGEN_CPP_BASE_CLASS\n#define _WARDEX_CODEGEN_CPP_BASE_CLASS\n");
  std::fprintf(h, "class base_monitor {\nprotected:\n  int current_loc;\npublic:\n");
  // The signature must match the new-API run of the derived class exactly, or that run would hide
  // this one instead of overriding it.
  std::fprintf(h, "  virtual RV_value run(vector<long> &, RV_reset) {\n");
  std::fprintf(h, "    return RV_ERROR;\n  };\n};\n#endif // _WARDEX_CODEGEN_CPP_BASE_CLASS\n\n");
  std::fprintf(h, "class %s : base_monitor {\npublic:\n", name);
  std::fprintf(h, "  %s() { current_loc = %d; }\n", name, fr.I);
  std::fprintf(h, "  int run(long state, int reset); // old API\n");
  std::fprintf(h, "  RV_value run(vector<long> &states, RV_reset reset); // new API\n\n");
  std::fprintf(h, "private:\n  struct trans_t {\n    long input;\n");
  // The first observation word is named input without a number and the rest count from 1: a width
  // of 3 gives input, input1, input2. The comparison and the key set-up in write_source spell the
  // members the same way.
  for (size_t k = 1; k < fr.width_obs; ++k)
    std::fprintf(h, "    long input%zu;\n", k);
  std::fprintf(h, "    int output;\n    int next_loc;\n  };\n\n");
  // Locations run from 1 to N, so tables indexed by location have N + 1 slots and slot 0 is a
  // filler.
  if (fr.reset_table) std::fprintf(h, "  static int reset_table[%d];\n", fr.N + 1);
  if (fr.N > 0) {
    // C++ has no zero-length arrays, so a location without transitions is declared with one
    // element, which write_source fills with a dummy.
    for (int id : fr.ids)
      std::fprintf(h, "  static trans_t data_%d[%zu];\n", id, fr.sizes[id] > 0 ? fr.sizes[id] : 1);
    std::fprintf(h, "  static trans_t* data_table[%d];\n", fr.N + 1);
    std::fprintf(h, "  static size_t size_table[%d];\n", fr.N + 1);
    std::fprintf(h, "  static int data_cmp (const void *lhs, const void *rhs);\n");
  }
  std::fprintf(h, "};\n\n} // end of namespace\n\n#endif // WARDEX_CODEGEN_CPP_%s\n", name);
}

void write_source(const MonitorFrame& fr, FILE* c, const char* module, const char* name) {
  fr.file_header(c);
  std::fprintf(c, "#include <cstdlib>\n#include \"%s.hpp\"\n\n", name);
  std::fprintf(c, "namespace %s {\nusing namespace std;\n\n", module);
  if (fr.reset_table) {
    std::fprintf(c, "/* maximum number of elements in each line: %d */\n", 20);
    std::fprintf(c, "int %s::reset_table[%d] = {\n  0, ", name, fr.N + 1);
    frame_write_rows(c, fr.N, 20, ", ", "/* L", " */", "  ",
                     [&](int id) { std::fprintf(c, "%d", fr.resets[id]); });
    std::fprintf(c, "\n};\n\n");
  }
  if (fr.N > 0) {
    std::fprintf(c, "/* maximum number of elements in each line: 4 */\n");
    for (int id : fr.ids) {
      // The dummy fills every member with zero: with two words it is {0L, 0, 0, 0}, that is input,
      // input1, output and next_loc. The size table still says 0 for this location, so bsearch
      // never looks at it.
      if (fr.sizes[id] == 0) {
        std::fprintf(c, "%s::trans_t %s::data_%d[1] = {{0L, 0", name, name, id);
        for (size_t k = 1; k < fr.width_obs; ++k)
          std::fprintf(c, ", 0");
        std::fprintf(c, ", 0}}; // dummy node\n\n");
        continue;
      }
      std::fprintf(c, "%s::trans_t %s::data_%d[%zu] = {\n", name, name, id, fr.sizes[id]);
      std::fprintf(c, "  ");
      // The entries must come in the ascending order that data_cmp defines, since bsearch relies
      // on it. Each is written as its words in hexadecimal, then output, then next_loc.
      frame_write_entries(c, fr.tables[id], fr.sizes[id],
                          {"  ", "{0x%lxL", ", 0x%lxL", ", %d, %d}", ",", " /* L", " */", true});
      std::fprintf(c, "};\n\n");
    }
    std::fprintf(c, "int %s::data_cmp (const void *lhs, const void *rhs)\n{\n", name);
    std::fprintf(c, "  const trans_t *a = (const trans_t *)lhs;\n");
    std::fprintf(c, "  const trans_t *b = (const trans_t *)rhs;\n\n");
    // Words compared with < and >: a base-3 word does not fit an int.
    frame_write_key_compare(c, 2, fr.width_obs, [](int side, size_t k) {
      // Side 0 is the entry a and side 1 is b: side 1 with k = 2 gives b->input2.
      return std::string(side == 0 ? "a" : "b") + "->input" + (k > 0 ? std::to_string(k) : "");
    });
    std::fprintf(c, "}\n\n");
    std::fprintf(c, "%s::trans_t *%s::data_table[%d] = {\n  NULL, ", name, name, fr.N + 1);
    frame_write_rows(c, fr.N, 8, ", ", "/* L", " */", "  ",
                     [&](int id) { std::fprintf(c, "data_%d", id); });
    std::fprintf(c, "\n};\n\n");
    std::fprintf(c, "/* number of elements in each line: 20 */\n");
    std::fprintf(c, "size_t %s::size_table[%d] = {\n  0, ", name, fr.N + 1);
    frame_write_rows(c, fr.N, 20, ", ", "/* L", " */", "  ",
                     [&](int id) { std::fprintf(c, "%zu", fr.sizes[id]); });
    std::fprintf(c, "\n};\n\n");
  }
  std::fprintf(c, "int // [out] (%d = %s, %d = %s, %d = %s, %d = %s)\n", 0, "unknown", 1, "true", 2,
               "false", 3, "error");
  std::fprintf(c, "  %s::run\n    (long state,       // [in]\n", name);
  std::fprintf(c, "     int  reset)       // [in] (%d = none, %d = hard, %d = soft)\n{\n", 0, 1, 2);
  // The old API wraps the new one. The text from RV_generate_input_supports lands between these
  // declarations and the call of run, so it has state, states and base in scope.
  std::fprintf(c, "  vector<long> states(%zu);\n  RV_value result;\n  long base = 1L;\n\n",
               fr.width_all);
  RV_generate_input_supports(fr.monitor, c, nullptr, RV_SYNTAX_C_FAMILY, fr.state_cube,
                             fr.nbits_all, fr.base, 2);
  std::fprintf(c, "  result = run(states, (RV_reset)reset);\n\n  return (int)result;\n}\n\n");

  std::fprintf(c, "RV_value %s::run(vector<long> &states, RV_reset reset)\n{\n", name);
  std::fprintf(c, "  // local variables\n");
  if (fr.filter) std::fprintf(c, "  vector<long> inputs(%zu);\n", fr.width_obs);
  if (fr.N > 0) {
    std::fprintf(c, "  trans_t *table, key, *result; // for bsearch()\n");
    std::fprintf(c, "  size_t size;                  // for bsearch()\n");
  }
  std::fprintf(c, "  RV_value output = RV_ERROR;\n\n");
  // A hard reset comes before the location check, so it also recovers a monitor whose current_loc
  // is out of range. It has already taken effect when the call then returns RV_INVALID_ARG.
  std::fprintf(c, "  // handle resets\n  if (HARD_RESET == reset) {\n");
  std::fprintf(c, "    current_loc = %d; // initial location\n  }\n\n", fr.I);
  std::fprintf(c, "  // validate inputs\n  if (current_loc <= 0 || current_loc > %d) {\n", fr.N);
  std::fprintf(c, "    return RV_INVALID_LOC;\n  }\n");
  // A longer vector is accepted; a shorter one is refused before any element is read.
  std::fprintf(c, "  if (states.size() < %zu) return RV_INVALID_ARG;\n\n", fr.width_all);
  if (fr.reset_table) {
    // The soft reset indexes reset_table with current_loc, so it has to follow the range check.
    std::fprintf(c, "  if (SOFT_RESET == reset) {\n    int i = current_loc;\n");
    std::fprintf(c, "    current_loc = reset_table[i];\n  }\n\n");
  }
  if (fr.filter) fr.c_family_filters(c, 2);
  if (fr.N > 0) {
    // With a filter, the search key is taken from the local inputs, which has width_obs words,
    // instead of the caller's vector.
    const char* from = fr.filter ? "inputs" : "states";
    std::fprintf(c, "  // perform binary search\n  table = data_table[current_loc];\n");
    std::fprintf(c, "  size = size_table[current_loc];\n  key.input = %s[0];\n", from);
    for (size_t k = 1; k < fr.width_obs; ++k)
      std::fprintf(c, "  key.input%zu = %s[%zu];\n", k, from, k);
    std::fprintf(c, "  result = (trans_t *)bsearch(&key, table, size, sizeof(trans_t), "
                    "data_cmp);\n");
    // A miss returns RV_ERROR and leaves current_loc as it was, so the next call searches the same
    // location's table again.
    std::fprintf(c, "  if (result) {\n    output = (RV_value)result->output;\n");
    std::fprintf(c, "    current_loc = result->next_loc;\n  } else {\n");
    std::fprintf(c, "    output = RV_ERROR;\n  }\n");
  }
  std::fprintf(c, "  return output;\n}\n\n} // namespace %s\n", module);
}

} // namespace

// Returns 0 on success and 1 when the frame cannot be prepared or a file cannot be opened; the
// header may already be written when the source fails to open. Both file names, the class name and
// the source's #include come from the same n.base, so they agree.
int RV_generate_cpp_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                         int level, bool partial, bdd_ptr vars_cube) {
  MonitorFrame fr;
  if (!fr.prepare(monitor, vars_cube, level, partial)) return 1;
  const MonitorName n(name);
  FilePtr h = fr.open(n.file(n.base, "hpp"));
  if (!h) return 1;
  write_header(fr, h.get(), module_name, n.base.c_str());
  FilePtr c = fr.open(n.file(n.base, "cpp"));
  if (!c) return 1;
  write_source(fr, c.get(), module_name, n.base.c_str());
  return 0;
}
