// The LLVM IR target: one module with the tables as internal constants, a
// binary search, the key comparison and two external entry functions; the
// caller keeps the location. Words are i32, which hold 30 base-2 digits;
// under partial observations they are i64, which hold 30 base-3 digits.
#include "wardex/core/codegen/codegen_frame.h"
#include "wardex/core/codegen/codegen_langs.h"

namespace {

const char* const kVerdicts = "; [out] (0 = unknown, 1 = true, 2 = false, 3 = error)";
const char* const kResets = "; [in] reset (0 = none, 1 = hard, 2 = soft)";

// The type of key words, states and their weights.
const char* word(const MonitorFrame& fr) {
  return fr.base == 3 ? "i64" : "i32";
}

// The field order of trans_t is relied on by index elsewhere: the key words are fields 0 to
// width_obs - 1, the output is field width_obs and the next location is field width_obs + 1. With
// two key words these are fields 0, 1, 2 and 3. The comparison and the new entry function both
// address fields this way.
void write_types(const MonitorFrame& fr, FILE* f) {
  const char* w = word(fr);
  std::fprintf(f, "; types\n%%trans_t     = type { %s, ", w);
  for (size_t k = 1; k < fr.width_obs; ++k)
    std::fprintf(f, "%s, ", w);
  std::fprintf(f, "i32, i32 } ; input(s), output and next_loc\n");
  std::fprintf(f, "%%compar_fn_t = type i32 (%%trans_t*, %%trans_t*)\n");
  std::fprintf(f, "%%monitor     = type i32    %s\n", kVerdicts);
  std::fprintf(f, "              (%s,        ; [in] state\n", w);
  std::fprintf(f, "               i32,        %s\n", kResets);
  std::fprintf(f, "               i32*)       ; [in/out] current_loc\n");
  std::fprintf(f, "%%monitor_ex  = type i32    %s\n", kVerdicts);
  std::fprintf(f, "              ([%zu x %s]*, ; [in] states\n", fr.width_all, w);
  std::fprintf(f, "               i32,        ; [in] width (min: %zu)\n", fr.width_all);
  std::fprintf(f, "               i32,        %s\n", kResets);
  std::fprintf(f, "               i32*)       ; [in/out] current_loc\n\n");
}

void write_tables(const MonitorFrame& fr, FILE* f) {
  if (fr.reset_table) {
    std::fprintf(f, "; maximum number of elements in each line: %d\n", 10);
    // The array has N + 1 elements, the first a filler, so that a location id is the index. Row
    // comments come after the comma, because a semicolon hides the rest of its line from the IR
    // parser.
    std::fprintf(f, "@reset_table = internal constant [%d x i32] [\n  i32 0, ", fr.N + 1);
    frame_write_rows(f, fr.N, 10, ", ", "; L", "", "  ",
                     [&](int id) { std::fprintf(f, "i32 %d", fr.resets[id]); });
    std::fprintf(f, "\n]\n\n");
  }
  if (fr.N == 0) return;
  std::fprintf(f, "; maximum number of elements in each line: 2\n");
  // These strings serve as printf formats in frame_write_entries, hence the doubled percent sign,
  // which reaches the file as one. They live outside the loop because the style holds only
  // pointers into them.
  const std::string first = std::string("%%trans_t {") + word(fr) + " %ld";
  const std::string next = std::string(", ") + word(fr) + " %ld";
  for (int id : fr.ids) {
    std::fprintf(f, "@data_%d = internal constant [%zu x %%trans_t] [\n", id, fr.sizes[id]);
    if (fr.sizes[id] > 0) std::fprintf(f, "  ");
    frame_write_entries(
        f, fr.tables[id], fr.sizes[id],
        {"  ", first.c_str(), next.c_str(), ", i32 %d, i32 %d}", ",", " ; L", "", true, 2});
    std::fprintf(f, "]\n\n");
  }
  std::fprintf(f, "; number of elements in each line: 10\n");
  // The size table supplies the element count for the binary search, so its order by id must agree
  // with that of the data table below.
  std::fprintf(f, "@size_table = internal constant [%d x i32] [\n  i32 0, ", fr.N + 1);
  frame_write_rows(f, fr.N, 10, ", ", "; L", "", "  ",
                   [&](int id) { std::fprintf(f, "i32 %zu", fr.sizes[id]); });
  std::fprintf(f, "\n]\n\n");
  // Slot 0 is null and pairs with size 0 in the size table, so a search that starts from location
  // 0 ends at once without reading an entry.
  std::fprintf(f, "@data_table = internal global [%d x %%trans_t*] [\n  %%trans_t* null", fr.N + 1);
  // Each table is a global of its own array type; the two zero indices turn its address into a
  // pointer to the first entry, which gives all slots one type. Every id from 1 to N needs its
  // data global from the loop above.
  for (int id = 1; id <= fr.N; ++id)
    std::fprintf(f,
                 ",\n  %%trans_t* getelementptr inbounds ([%zu x %%trans_t], [%zu x %%trans_t]* "
                 "@data_%d, i32 0, i32 0)",
                 fr.sizes[id], fr.sizes[id], id);
  std::fprintf(f, "\n]\n\n");
}

// The search keeps the half-open range from lp to up. With n = 5 it first probes index 2; a larger
// key moves lp to 3 and the next probe is 4, a smaller one moves up to 2 and the next probe is 1.
// An empty range, including n = 0, returns null. The entries must be in ascending order under the
// comparison function passed in, or existing keys can be missed.
void write_search(FILE* f) {
  static const char* const lines[] = {
      "define internal %trans_t* @binary_search",
      "            (%trans_t* %key, %trans_t* %start, i32 %n, %compar_fn_t* %compar)",
      "{",
      "  %lp = alloca i32",
      "  %up = alloca i32",
      "  store i32 0, i32* %lp",
      "  store i32 %n, i32* %up",
      "  br label %loop",
      "loop:",
      "  %l = load i32, i32* %lp",
      "  %u = load i32, i32* %up",
      "  %b = icmp ult i32 %l, %u",
      "  br i1 %b, label %search, label %notfound",
      "search:",
      "  %add = add i32 %l, %u",
      "  %idx = udiv i32 %add, 2",
      "  %ptr = getelementptr inbounds %trans_t, %trans_t* %start, i32 %idx",
      "  %cmp = call i32 %compar(%trans_t* %key, %trans_t* %ptr)",
      "  %eql = icmp eq i32 %cmp, 0",
      "  br i1 %eql, label %found, label %check",
      "found:",
      "  br label %return",
      "check:",
      "  %glt = icmp slt i32 %cmp, 0",
      "  br i1 %glt, label %gt, label %lt",
      "gt:",
      "  store i32 %idx, i32* %up",
      "  br label %loop",
      "lt:",
      "  %id1 = add i32 %idx, 1",
      "  store i32 %id1, i32* %lp",
      "  br label %loop",
      "notfound:",
      "  br label %return",
      "return:",
      "  %retv = phi %trans_t* [null, %notfound], [%ptr, %found]",
      "  ret %trans_t* %retv",
      "}",
      "",
  };
  // The lines are printed as data through %s, so their percent signs stand single, unlike those in
  // the format strings of the other writers.
  for (const char* line : lines)
    std::fprintf(f, "%s\n", line);
}

void write_compare(const MonitorFrame& fr, FILE* f) {
  std::fprintf(f, "define internal i32 @data_cmp(%%trans_t* %%o1, %%trans_t* %%o2)\n{\n");
  const char* t = word(fr);
  for (size_t w = 0; w < fr.width_obs; ++w) {
    // Unnamed values must be numbered consecutively in LLVM IR, and the unnamed entry block
    // already takes %0. Each word uses six registers and two label pairs: word 0 has %1 to %6 with
    // labels 1 and 2, word 1 has %7 to %12 with labels 3 and 4. Adding an instruction means
    // changing the factor 6.
    const size_t c = 1 + 6 * w, b = 1 + 2 * w;
    std::fprintf(f, "  ; compare input field %zu\n", w);
    std::fprintf(f, "  %%%zu = getelementptr inbounds %%trans_t, %%trans_t* %%o1, i32 0, i32 %zu\n",
                 c, w);
    std::fprintf(f, "  %%%zu = getelementptr inbounds %%trans_t, %%trans_t* %%o2, i32 0, i32 %zu\n",
                 c + 1, w);
    std::fprintf(f, "  %%%zu = load %s, %s* %%%zu\n", c + 2, t, t, c);
    std::fprintf(f, "  %%%zu = load %s, %s* %%%zu\n", c + 3, t, t, c + 1);
    // The signed comparison gives the numeric order because the words stay non-negative: 30 base-2
    // digits reach at most 1073741823, which is below the sign bit of i32, and 30 base-3 digits
    // are far below that of i64.
    std::fprintf(f, "  %%%zu = icmp slt %s %%%zu, %%%zu\n", c + 4, t, c + 2, c + 3);
    std::fprintf(f, "  br i1 %%%zu, label %%then_%zu, label %%else_%zu\n", c + 4, b, b);
    std::fprintf(f, "then_%zu:\n  ret i32 -1\nelse_%zu:\n", b, b);
    // The operands are swapped, so the same less-than test now detects that the first key is
    // greater. If neither test holds, control falls into the else block, where the next word is
    // compared.
    std::fprintf(f, "  %%%zu = icmp slt %s %%%zu, %%%zu\n", c + 5, t, c + 3, c + 2);
    std::fprintf(f, "  br i1 %%%zu, label %%then_%zu, label %%else_%zu\n", c + 5, b + 1, b + 1);
    std::fprintf(f, "then_%zu:\n  ret i32 1\nelse_%zu:\n", b + 1, b + 1);
  }
  // Reached through the last else label, when all words were equal.
  std::fprintf(f, "  ret i32 0\n}\n\n");
}

// Memory from alloca starts out undefined, so each word is cleared explicitly. The address
// registers are %1 to %width, which means this must write the first unnamed values of its
// function, and the caller has to go on at width + 1.
void write_zeroed_words(FILE* f, const char* w, const char* array, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    std::fprintf(f,
                 "  %%%zu = getelementptr inbounds [%zu x %s], [%zu x %s]* %%%s, i32 0, i32 %zu\n",
                 i + 1, width, w, width, w, array, i);
    std::fprintf(f, "  store %s 0, %s* %%%zu\n", w, w, i + 1);
  }
}

// The syntax has to follow the same base test as word(), so that the filter and support code works
// on integers of the type the arrays were declared with.
int llvm_syntax(const MonitorFrame& fr) {
  return fr.base == 3 ? RV_SYNTAX_LLVM_IR_64 : RV_SYNTAX_LLVM_IR;
}

// The old entry takes the state as one word, spreads it over an array of width_all words and hands
// that to the _ex function together with the reset and the location pointer. Its verdict is
// returned unchanged. The callee is defined further down, which LLVM IR allows.
void write_old_entry(const MonitorFrame& fr, FILE* f, const char* name) {
  const size_t w = fr.width_all;
  const char* t = word(fr);
  std::fprintf(f, "; main function (old API)\ndefine external i32 @%s\n", name);
  std::fprintf(f, "   (%s  %%state_in,    ; [in]\n    i32  %%reset,       ; [in]\n", t);
  std::fprintf(f, "    i32* %%current_loc) ; [in/out]\n{\n  ; local variables\n");
  std::fprintf(f, "  %%states = alloca [%zu x %s]\n  %%state  = alloca %s\n", w, t, t);
  std::fprintf(f, "  %%base   = alloca %s\n  ; initializations\n", t);
  // The parameter is copied into a stack slot because the generated input code works on state and
  // base through memory.
  std::fprintf(f, "  store %s %%state_in, %s* %%state\n", t, t);
  write_zeroed_words(f, t, "states", w);
  std::fprintf(f, "  store %s 1, %s* %%base\n  ; old-format input support\n", t, t);
  // The last argument is the first free register after the cleared words. The result is the next
  // free one, which the call below takes, so nothing numbered may be written in between.
  const int r = RV_generate_input_supports(fr.monitor, f, nullptr, llvm_syntax(fr), fr.state_cube,
                                           fr.nbits_all, fr.base, static_cast<int>(w) + 1);
  std::fprintf(f, "  ; call %s_ex\n  %%%d = call %%monitor_ex @%s_ex\n", name, r, name);
  std::fprintf(f, "            ([%zu x %s]* %%states, i32 %zu, i32 %%reset, i32* %%current_loc)\n",
               w, t, w);
  std::fprintf(f, "  ret i32 %%%d\n}\n\n", r);
}

void write_new_entry(const MonitorFrame& fr, FILE* f, const char* name) {
  const size_t wo = fr.width_obs;
  const char* t = word(fr);
  std::fprintf(f, "; main function (new API)\ndefine external i32 @%s_ex\n", name);
  std::fprintf(f, "   ([%zu x %s]* %%states,      ; [in]\n", fr.width_all, t);
  std::fprintf(f, "    i32        %%width,       ; [in]\n    i32        %%reset,       ; [in]\n");
  std::fprintf(f, "    i32*       %%current_loc) ; [in/out]\n{\n  ; local variables\n");
  // d is the first free register. It is 1 because the entry block takes %0; with filtering, the
  // cleared input words use %1 to %wo and d becomes wo + 1. Named values such as %size do not
  // count. All later numbers are offsets from d, next, e, k or g, so an added unnamed instruction
  // shifts everything after it.
  int d = 1;
  if (fr.filter) {
    std::fprintf(f, "  %%inputs = alloca [%zu x %s] ; for input filtering\n", wo, t);
    write_zeroed_words(f, t, "inputs", wo);
    std::fprintf(f, "  %%state  = alloca %s       ; for input filtering\n", t);
    std::fprintf(f, "  %%base   = alloca %s       ; for input filtering\n", t);
    d = static_cast<int>(wo) + 1;
  }
  std::fprintf(f, "  %%size   = alloca i32       ; for bsearch\n");
  std::fprintf(f, "  %%table  = alloca %%trans_t* ; for bsearch\n");
  std::fprintf(f, "  %%result = alloca %%trans_t* ; for bsearch\n");
  std::fprintf(f, "  %%key    = alloca %%trans_t  ; for bsearch\n");
  std::fprintf(f, "  %%output = alloca i32\n");
  auto branch = [&](int reg, int label) {
    std::fprintf(f, "  br i1 %%%d, label %%then_%d, label %%else_%d\n", reg, label, label);
  };
  // A null location pointer returns 5 before anything is loaded through it; a search without a
  // match returns 3 instead.
  std::fprintf(f, "  ; validate inputs\n  %%%d = icmp eq i32* null, %%current_loc\n", d);
  branch(d, 1);
  std::fprintf(f, "then_1:\n  ret i32 5\nelse_1:\n");
  std::fprintf(f, "  ; process resets\n  %%%d = icmp eq i32 %%reset, 1 ; HARD_RESET\n", d + 1);
  branch(d + 1, 2);
  // The hard reset is done before the range check, so it also recovers a caller whose location was
  // never set. The then block stores the initial location and joins the normal path at else_2.
  std::fprintf(f, "then_2:\n  store i32 %d, i32* %%current_loc\n  br label %%else_2\nelse_2:\n",
               fr.I);
  // The location, possibly just reset, must name a table.
  std::fprintf(f, "  %%%d = load i32, i32* %%current_loc\n", d + 2);
  std::fprintf(f, "  %%%d = icmp slt i32 %%%d, 1\n", d + 3, d + 2);
  std::fprintf(f, "  %%%d = icmp sgt i32 %%%d, %d\n", d + 4, d + 2, fr.N);
  // Both range tests are merged into a single branch: with N = 7, locations 0 and 8 return 5,
  // while 1 to 7 go on. The table accesses below depend on this, since they index without a check
  // of their own.
  std::fprintf(f, "  %%%d = or i1 %%%d, %%%d\n", d + 5, d + 3, d + 4);
  std::fprintf(f, "  br i1 %%%d, label %%then_range, label %%else_range\n", d + 5);
  std::fprintf(f, "then_range:\n  ret i32 5\nelse_range:\n");
  // The null test, the reset test, the load, both range tests and their combination have used d to
  // d + 5.
  int next = d + 6;
  // This stands after the range check because the old location is the index into the reset table.
  // The block uses four registers, so next advances by 4 only when it is written; without a reset
  // table, reset value 2 changes nothing.
  if (fr.reset_table) {
    std::fprintf(f, "  %%%d = icmp eq i32 %%reset, 2 ; SOFT_RESET\n", next);
    branch(next, 3);
    std::fprintf(f, "then_3:\n  %%%d = load i32, i32* %%current_loc\n", next + 1);
    std::fprintf(f,
                 "  %%%d = getelementptr inbounds [%d x i32], [%d x i32]* @reset_table, i32 0, "
                 "i32 %%%d\n",
                 next + 2, fr.N + 1, fr.N + 1, next + 1);
    std::fprintf(f, "  %%%d = load i32, i32* %%%d\n", next + 3, next + 2);
    std::fprintf(f, "  store i32 %%%d, i32* %%current_loc\n  br label %%else_3\nelse_3:\n",
                 next + 3);
    next += 4;
  }
  if (fr.filter) {
    std::fprintf(f, "  ; input filtering\n");
    // The filter writer receives the first free register and returns the one after its own last,
    // so the numbering continues without a gap.
    next = RV_generate_input_filters(fr.monitor, f, nullptr, llvm_syntax(fr), fr.state_cube,
                                     fr.nbits_all, fr.obs_cube, fr.nbits_obs, fr.base, next);
  }
  const int e = next;
  // The location is loaded again because a reset may have changed it since the range check.
  std::fprintf(f, "  ; perform binary search\n  %%%d = load i32, i32* %%current_loc\n", e);
  std::fprintf(f, "  %%%d = getelementptr inbounds ; data_table[*current_loc]\n", e + 1);
  std::fprintf(f, "        [%d x %%trans_t*], [%d x %%trans_t*]* @data_table, i32 0, i32 %%%d\n",
               fr.N + 1, fr.N + 1, e);
  std::fprintf(f, "  %%%d = load %%trans_t*, %%trans_t** %%%d ; table\n", e + 2, e + 1);
  std::fprintf(f, "  store %%trans_t* %%%d, %%trans_t** %%table\n", e + 2);
  std::fprintf(f, "  %%%d = getelementptr inbounds ; size_table[*current_loc]\n", e + 3);
  std::fprintf(f, "        [%d x i32], [%d x i32]* @size_table, i32 0, i32 %%%d\n", fr.N + 1,
               fr.N + 1, e);
  std::fprintf(f, "  %%%d = load i32, i32* %%%d ; size\n", e + 4, e + 3);
  std::fprintf(f, "  store i32 %%%d, i32* %%size\n", e + 4);
  std::fprintf(f, "  ; transfer states/inputs to key.inputs\n");
  int k = e + 5;
  // Each word takes three registers: source address, value and key field address. With e = 10 and
  // two words, k runs 15, 18 and ends at 21, the first register of the call sequence. Without
  // filtering the states parameter is addressed as an array of wo words, so width_all must then
  // equal wo for the types to agree. The output and next location of the key stay unset, as
  // data_cmp reads only the key words.
  for (size_t i = 0; i < wo; ++i, k += 3) {
    std::fprintf(f,
                 "  %%%d = getelementptr inbounds [%zu x %s], [%zu x %s]* %%%s, i32 0, i32 %zu\n",
                 k, wo, t, wo, t, fr.filter ? "inputs" : "states", i);
    std::fprintf(f, "  %%%d = load %s, %s* %%%d\n", k + 1, t, t, k);
    std::fprintf(f, "  %%%d = getelementptr inbounds %%trans_t, %%trans_t* %%key, i32 0, i32 %zu\n",
                 k + 2, i);
    std::fprintf(f, "  store %s %%%d, %s* %%%d\n", t, k + 1, t, k + 2);
  }
  const int g = k;
  std::fprintf(f, "  ; calling binary_search()\n  %%%d = load %%trans_t*, %%trans_t** %%table\n",
               g);
  std::fprintf(f, "  %%%d = load i32, i32* %%size\n", g + 1);
  // The comparison passed here must be the order in which the tables are sorted. The result is a
  // pointer into the constant table, or null.
  std::fprintf(f, "  %%%d = call %%trans_t* @binary_search\n", g + 2);
  std::fprintf(f,
               "            (%%trans_t* %%key, %%trans_t* %%%d, i32 %%%d, %%compar_fn_t* "
               "@data_cmp)\n",
               g, g + 1);
  std::fprintf(f, "  store %%trans_t* %%%d, %%trans_t** %%result\n", g + 2);
  std::fprintf(f, "  %%%d = load %%trans_t*, %%trans_t** %%result\n", g + 3);
  std::fprintf(f, "  %%%d = icmp eq %%trans_t* %%%d, null\n", g + 4, g + 3);
  branch(g + 4, 4);
  // Without a match the verdict is 3 and the location is not written, so the monitor stays where
  // it was or where a reset put it.
  std::fprintf(f, "then_4:\n  store i32 3, i32* %%output\n  br label %%exit\nelse_4:\n");
  std::fprintf(f, "  ; extract non-void result\n");
  std::fprintf(f, "  %%%d = load %%trans_t*, %%trans_t** %%result\n", g + 5);
  // The output follows the wo key words and the next location comes after it, hence the field
  // indices wo and wo + 1.
  std::fprintf(f, "  %%%d = getelementptr inbounds %%trans_t, %%trans_t* %%%d, i32 0, i32 %zu\n",
               g + 6, g + 5, wo);
  std::fprintf(f, "  %%%d = load i32, i32* %%%d ; result->output\n", g + 7, g + 6);
  std::fprintf(f, "  store i32 %%%d, i32* %%output\n", g + 7);
  std::fprintf(f, "  %%%d = load %%trans_t*, %%trans_t** %%result\n", g + 8);
  std::fprintf(f, "  %%%d = getelementptr inbounds %%trans_t, %%trans_t* %%%d, i32 0, i32 %zu\n",
               g + 9, g + 8, wo + 1);
  std::fprintf(f, "  %%%d = load i32, i32* %%%d ; result->next_loc\n", g + 10, g + 9);
  std::fprintf(f, "  store i32 %%%d, i32* %%current_loc\n  br label %%exit\n", g + 10);
  // Both paths leave their verdict in the output slot, so the exit block needs no phi. The then_4
  // block has no unnamed values, which is why g + 11 directly follows the last register of else_4.
  std::fprintf(f, "exit:\n  ; end of function\n  %%%d = load i32, i32* %%output\n", g + 11);
  std::fprintf(f, "  ret i32 %%%d\n}\n", g + 11);
}

} // namespace

int RV_generate_llvm_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                          int level, bool partial, bdd_ptr vars_cube) {
  MonitorFrame fr;
  if (!fr.prepare(monitor, vars_cube, level, partial)) return 1;
  const MonitorName n(name);
  // The file is named after the module but placed in the directory of the monitor name: module
  // "rv" with name "out/mon" gives out/rv.ll, holding the functions mon and mon_ex.
  FilePtr f = fr.open(n.file(module_name, "ll"));
  if (!f) return 1;
  std::fprintf(f.get(), "; ModuleID = '%s'\n", module_name);
  std::fprintf(f.get(), "; Monitor code generated by Wardex (version: %s)\n",
               RV_LANGS_TOOL_VERSION);
  // Every further line of the property also starts with a semicolon, so a property of several
  // lines stays a comment.
  fr.property_comment(f.get(), "; LTL: ", ";   ");
  std::fprintf(f.get(), "; NOTE: this file requires LLVM 3.7 or later to compile.\n\n");
  write_types(fr, f.get());
  write_tables(fr, f.get());
  write_search(f.get());
  write_compare(fr, f.get());
  write_old_entry(fr, f.get(), n.base.c_str());
  write_new_entry(fr, f.get(), n.base.c_str());
  return 0;
}
