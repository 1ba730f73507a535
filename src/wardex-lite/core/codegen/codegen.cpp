// The tables of a monitor automaton for generated code: bit counts, key
// packing, sorted transition tables, the reset table and the comment block
// of generated files; see codegen.h.
#include "wardex-lite/core/codegen/codegen.h"

#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"

#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/compile/symb_table/SymbType.h"

#include "libs/dd/cudd/cudd.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// CUDD itself writes 2 for a variable that a picked cube leaves open, so arrays filled by hand and
// arrays filled by CUDD pass the same test.
constexpr char kAbsent = 2;

// One cube of f into a new array of dd-size bytes.
char* pick_cube(DDMgr_ptr dd, bdd_ptr f) {
  const int size = dd_get_size(dd);
  // At least one byte is requested, so a manager without variables still yields an array that can
  // be freed.
  char* cube = static_cast<char*>(std::malloc(static_cast<std::size_t>(std::max(size, 1))));
  // Filling first gives a null f a defined result: every index absent.
  std::fill(cube, cube + std::max(size, 1), kAbsent);
  if (f != nullptr && size > 0) Cudd_bddPickOneCube(DDMgr_get_dd_manager(dd), f, cube);
  return cube;
}

// Adds digits to a key word by word: 30 to a word, weights growing by the
// base and starting again at 1 in each word.
class KeyPacker {
public:
  // The key is borrowed and must start zeroed, since add() accumulates into it, with a word for
  // every 30 digits that will be added.
  KeyPacker(std::int64_t* key, int base) : key_(key), base_(base) {}
  void add(int digit) {
    // A full word is left only when a further digit arrives. The 31st digit goes to word 1 with
    // weight 1, and count_ restarts at 1 because that digit is already counted.
    if (count_ == RV_CODEGEN_SEGMENT) {
      ++word_;
      weight_ = 1;
      count_ = 1;
    } else {
      ++count_;
    }
    key_[word_] += digit * weight_;
    // After the 30th digit the weight is base^30, about 2.06e14 in base 3, which still fits 64
    // bits; it is reset before its next use.
    weight_ *= base_;
  }

private:
  std::int64_t* key_;
  std::int64_t base_;
  std::size_t word_ = 0;
  std::int64_t weight_ = 1;
  int count_ = 0;
};

// Zeroed words are required by KeyPacker. 31 bits give two words, and 0 bits still give one, so
// the result can be read and freed like any other key.
std::int64_t* new_key(std::size_t nbits) {
  const std::size_t width = std::max<std::size_t>(RV_codegen_width(nbits), 1);
  return static_cast<std::int64_t*>(std::calloc(width, sizeof(std::int64_t)));
}

} // namespace

void RV_get_number_of_bits(RV_monitor_ptr monitor, bdd_ptr vars, char** state_cube,
                           std::size_t* nbits_all, char** obs_cube, std::size_t* nbits_obs) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(monitor->scope().bdd_enc);
  const int size = dd_get_size(dd);
  bdd_ptr observed = monitor->observables_cube();
  *state_cube = pick_cube(dd, vars != nullptr ? vars : observed);
  *obs_cube = pick_cube(dd, observed);
  // The observable cube is released only here because with null vars both arrays are picked from
  // it.
  bdd_free(dd, observed);
  *nbits_all = 0;
  *nbits_obs = 0;
  for (int i = 0; i < size; ++i) {
    if ((*state_cube)[i] == kAbsent) continue;
    ++*nbits_all;
    // An observable index outside the variables cube is not counted, so nbits_obs can be smaller
    // than the number of observables; RV_codegen_refusal looks for that case.
    if ((*obs_cube)[i] != kAbsent) ++*nbits_obs;
  }
}

std::string RV_codegen_refusal(RV_monitor_ptr monitor, const char* state_cube, const char* obs_cube,
                               std::size_t nbits_obs, int base) {
  // Both arrays are indexed up to the manager's present size, so they must have been picked since
  // its last variable was added.
  const int size = dd_get_size(BddEnc_get_dd_manager(monitor->scope().bdd_enc));
  std::size_t observable = 0, missing = 0;
  for (int i = 0; i < size; ++i) {
    if (obs_cube[i] == kAbsent) continue;
    ++observable;
    if (state_cube[i] == kAbsent) ++missing;
  }
  if (observable == 0)
    return "The monitor observes no variable: its transition tables would have no key.";
  if (missing > 0 || nbits_obs == 0) {
    return "The variables cube lacks " + std::to_string(missing) + " of the " +
           std::to_string(observable) + " observable bits of the monitor.";
  }
  const RV_FsmView view = RV_fsm_view(monitor);
  if (base == 3 && view.listed) {
    return "Partial observability is not supported for a monitor built with a list of "
           "observables.";
  }
  // The larger of the two counts decides. With k = 16 the monitor is accepted; with k = 17 it is
  // refused, as 3^17 is already 129,140,163 cubes.
  const std::size_t k = std::max(view.bits.size(), observable);
  if (base == 3 && k > RV_CODEGEN_MAX_PARTIAL_BITS) {
    return "Partial observability over " + std::to_string(k) +
           " observable bits would enumerate 3^" + std::to_string(k) +
           " observation cubes at every step of the synthesis; it is supported up to " +
           std::to_string(RV_CODEGEN_MAX_PARTIAL_BITS) + " observable bits.";
  }
  return {};
}

// Space is reserved for nbits_obs digits, but one digit is added for each index present in
// obs_cube, so the two must agree or the packer runs past the key. For true, false and absent in
// that order, base 3 gives 1 + 2*3 + 0*9 = 7, while base 2 gives 1, since it does not tell false
// from absent.
std::int64_t* RV_generate_labels_with_masks(DDMgr_ptr dd, bdd_ptr label, const char* obs_cube,
                                            std::size_t nbits_obs, int base) {
  std::int64_t* key = new_key(nbits_obs);
  char* cube = pick_cube(dd, label);
  const int size = dd_get_size(dd);
  KeyPacker packer(key, base);
  for (int i = 0; i < size; ++i) {
    if (obs_cube[i] == kAbsent) continue;
    if (base == 2)
      packer.add(cube[i] == 1 ? 1 : 0);
    else
      packer.add(cube[i] == 1 ? 1 : cube[i] == 0 ? 2 : 0);
  }
  std::free(cube);
  return key;
}

std::int64_t* RV_generate_labels_with_observables(TesselEnv_ptr env, DDMgr_ptr dd, bdd_ptr label,
                                                  const std::vector<bdd_ptr>& obs_bdds,
                                                  std::size_t nbits_obs, int base) {
  if (base == 3) {
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "[RV_generate_labels_with_observables] base 3L later is not "
                            "supported yet.");
  }
  std::int64_t* key = new_key(nbits_obs);
  KeyPacker packer(key, base);
  for (bdd_ptr obs : obs_bdds) {
    bdd_ptr both = bdd_and(dd, label, obs);
    // The digit is 0 only if the label rules the observable out; a label that leaves it open gives
    // 1, unlike the mask version, where an absent variable gives 0.
    packer.add(bdd_isnot_false(dd, both) ? 1 : 0);
    bdd_free(dd, both);
  }
  return key;
}

int RV_codegen_compare_keys(const std::int64_t* lhs, const std::int64_t* rhs, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    if (lhs[i] < rhs[i]) return -1;
    if (lhs[i] > rhs[i]) return 1;
  }
  return 0;
}

// The search keeps the half-open range [lo, hi) and relies on the order of
// RV_codegen_compare_keys. With 5 entries it probes index 2, then 4 or 1. The key must have as
// many words as the entries' width, and the result points into the table, so it lasts only as long
// as the table does.
const RV_trans_entry* RV_codegen_find_transition(const RV_trans_entry* table, std::size_t size,
                                                 const std::int64_t* key) {
  std::size_t lo = 0, hi = size;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const int c = RV_codegen_compare_keys(table[mid].key, key, table[mid].width);
    if (c == 0) return &table[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

void RV_codegen_free_trans_table(RV_trans_entry** tables, const std::size_t* sizes,
                                 std::size_t count) {
  for (std::size_t slot = 0; slot < count; ++slot) {
    if (tables[slot] == nullptr || sizes[slot] == 0) continue;
    for (std::size_t i = 0; i < sizes[slot]; ++i)
      std::free(tables[slot][i].key);
    std::free(tables[slot]);
    // Clearing the slot makes a second call skip it; sizes is left as it was.
    tables[slot] = nullptr;
  }
}

void RV_generate_file_header(RV_monitor_ptr monitor, FILE* file, std::size_t nbits_all,
                             std::size_t nbits_obs, int reset_table, int trans_table,
                             int input_filter) {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  const std::string stars(78, '*');
  std::fprintf(file, "/%s\n", stars.c_str());
  std::fprintf(file, " * monitor code generated by Wardex (Wardex_lite version: %s)\n", "1.0.0");
  std::fprintf(file, " *\n");
  // A property printed over several lines keeps every line inside the
  // comment, and no text of it can close the comment.
  std::string ltl;
  // The returned string is a temporary that the range-for keeps alive for the whole loop.
  for (char ch :
       RV_codegen_node_text(TesselEnv_wff_printer(env), Prop_get_expr(monitor->scope().property))) {
    if (ch == '\n') {
      ltl += "\n *   ";
    } else if (ch == '/' && !ltl.empty() && ltl.back() == '*') {
      ltl += " /";
    } else {
      ltl += ch;
    }
  }
  std::fprintf(file, " * LTL: %s\n", ltl.c_str());
  std::fprintf(file, " *\n");
  std::fprintf(file, " * nbits_obs: %zu (width: %zu), nbits_all: %zu (width: %zu)\n", nbits_obs,
               RV_codegen_width(nbits_obs), nbits_all, RV_codegen_width(nbits_all));
  std::fprintf(file, " * reset_table: %d, trans_table: %d, input_filter: %d\n", reset_table,
               trans_table, input_filter);
  std::fprintf(file, " %s/\n\n", stars.c_str());
}

const char* codegen_var_type_to_c_type(SymbType_ptr type) {
  switch (SymbType_get_tag(type)) {
  case SYMB_TYPE_BOOLEAN:
  case SYMB_TYPE_ENUM:
  case SYMB_TYPE_INTEGER:
    return "int";
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
  case SYMB_TYPE_CLOCK:
    return "double";
  case SYMB_TYPE_UNSIGNED_WORD: {
    const int w = SymbType_get_word_width(type);
    // The narrowest type that holds the word is taken, so a 9-bit word becomes uint16_t and its
    // spare high bits are left to the generated code.
    return w <= 8    ? "uint8_t"
           : w <= 16 ? "uint16_t"
           : w <= 32 ? "uint32_t"
           : w <= 64 ? "uint64_t"
                     : "unsigned long long";
  }
  case SYMB_TYPE_SIGNED_WORD: {
    const int w = SymbType_get_word_width(type);
    return w <= 8    ? "int8_t"
           : w <= 16 ? "int16_t"
           : w <= 32 ? "int32_t"
           : w <= 64 ? "int64_t"
                     : "long long";
  }
  default:
    error_unreachable_code();
  }
}

std::string RV_codegen_c_string(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Going through unsigned char keeps bytes from 0x80 up out of the control-character test where
    // char is signed; they are copied unchanged.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '?':
      out += "\\?";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      if (c < 0x20 || c == 0x7f) {
        char octal[5];
        // An octal escape ends after three digits, so a digit that follows in the text is not
        // absorbed: byte 1 before '2' becomes \0012. The buffer holds the backslash, three digits
        // and the terminator.
        std::snprintf(octal, sizeof(octal), "\\%03o", c);
        out += octal;
      } else {
        out += ch;
      }
    }
  }
  return out;
}

std::string RV_codegen_node_text(MasterPrinter_ptr printer, node_ptr n) {
  char* text = sprint_node(printer, n);
  std::string out = text != nullptr ? text : "";
  // The text is released after it has been copied; freeing null does nothing.
  std::free(text);
  return out;
}

std::string RV_codegen_file_name(const char* directory, const char* name, const char* ext) {
  std::string out = directory != nullptr ? std::string(directory) + "/" : std::string();
  return out + name + "." + ext;
}

FILE* RV_codegen_open_for_writing(StreamMgr_ptr streams, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  // Mode "w" empties an existing file. On success the caller owns the stream and closes it.
  if (f == nullptr) StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", path.c_str());
  return f;
}
