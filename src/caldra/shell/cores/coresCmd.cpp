// The command extract_core_ltlspec: its options, the checks of the model's
// state, and the choice of the property (by index, as text, or all LTL
// properties of the database).
#include "caldra/shell/cores/coresCmd.h"

#include "caldra/core/cores/cores.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Registers one shell command and turns its arguments into an ExtractCoreLtlSpecOpts for the
// extraction driver. The option loop of CommandExtractCoreLtlspec records choices, with word and
// positive_integer converting arguments. Defaults and forbidden combinations are settled after the
// loop, so the order of the options does not matter to them. The model is checked before the
// property database is touched, and a formula given as text becomes a database property before the
// driver runs. The same table serves cores_cmd_init and cores_cmd_quit.
constexpr Cmd_CommandTexts EXTRACT_CORE_TEXTS = {
    .help = "Command extract_core_ltlspec: performs LTL core extraction\n\nusage: "
            "extract_core_ltlspec [-h] [-p prop] [-n prop_no] [-r\nrw_policy] [-P pick_policy] "
            "[-l] [-c] [-s] [-a] [-t type]\n[-m] [-d] [-A] [-i inc]\n\nExtracts the core of an "
            "LTL formula.\n\nA ltl-expr to be extracted can be specified at command line\nusing "
            "option -p. Alternatively, option -n can be used for\nextracting a particular "
            "formula in the property database. If\nneither -n nor -p are used, all the LTLSPEC "
            "formulas in the\ndatabase are extracted.\n\nCommand options:\n\n    -P "
            "picking-policy\n\n    Sets the picking policy used in the algorithm (FIRST |\nLAST "
            "| SMALL | BIG)\n\n    -t\n\n    Sets the algorithm type (WEAKENING | "
            "STRENGTHENING)\n\n    -d\n\n    Disable formula pre-check for satisfiability "
            "or\nunsatisfiability\n\n    -m\n\n    Perform model checking instead of "
            "satisfiability check\n\n    -l\n\n    Use pure literal opt.\n\n    -c\n\n    Use "
            "checks minimization\n\n    -s\n\n    Use formula simplification\n\n    -a\n\n    "
            "Use all optimizations\n\n    -p \"ltl-expr\"\n\n    An LTL formula to be "
            "extracted.\n\n    -r \"rw_policy\"\n\n    Sets the rewriting policy (NONE, IMPL, "
            "IFF, BOTH)\n\n    -A\n\n    Automatically select which algorithm will be used\n\n   "
            " -e\n\n    Check I/O formula entailement when done\n\n    -n number\n\n    "
            "Extracts the LTL property with index number in the\nproperty database.\n\n    -i "
            "inc\n\n    When printing the whole formula uses indented printing\nwith increment "
            "inc (must be > 0).\n\nSide Effects: None",
    .usage = "usage: extract_core_ltlspec [-h] [-p <ltl_property>] [-n <prop_no>]"
             " [-P <picking_policy>] [-r] [-c] [-l] [-s] [-a]\n"
             "   -h             Prints the command usage\n"
             "   -m             Perform model checking instead of satisfiability check\n"
             "   -p <ltl_prop>  Extract core of the given formula\n"
             "   -n <prop_num>  Extract core of the formula with index prop_num\n"
             "   -P <pick_pol>  Sets the picking policy [FIRST*, LAST, SMALL, BIG]\n"
             "   -t <alg_type>  Sets the algorithm type [WEAK*, STR]\n"
             "   -r <rw_pol>    Sets the rewrite policy [NONE*, IMPL, IFF, BOTH]\n"
             "   -c             Enable Check minimization optimization\n"
             "   -l             Enable pure Literal optimization\n"
             "   -s             Enable formula Simplification optimization\n"
             "   -a             Enable all optimizations\n"
             "   -d             Disable formula pre-check\n"
             "   -A             Enable automatic algorithm detection. Pre check must be enabled\n"
             "   -e             Check for I/O formulas entailment when done\n"
             "   -i inc         When printing the whole formula uses indented printing with\n"
             "                  increment inc (must be > 0).\n",
};

// The row keeps the address of the texts, so both need static storage, as they have here.
const Cmd_CommandRow CORES_COMMANDS[] = {
    {"extract_core_ltlspec", CommandExtractCoreLtlspec, &EXTRACT_CORE_TEXTS, true, 0},
};

// Pairs an option word with the number stored in the options structure.
struct Word {
  const char* name;
  int value;
};
// The values start at 1, which leaves 0 free to mean that no -P was read yet.
constexpr Word PICKING[] = {{"LAST", 1}, {"FIRST", 2}, {"SMALL", 3}, {"BIG", 4}};
// With 0 and 1 both taken, the value 2 marks an algorithm type that was not chosen.
constexpr Word ALGORITHMS[] = {{"WEAK", 1}, {"STR", 0}};
constexpr Word REWRITES[] = {{"NONE", 1}, {"IMPL", 2}, {"IFF", 3}, {"BOTH", 4}};

// Looks a word up by exact, case-sensitive comparison: "BIG" is found in PICKING, "big" is not.
// The table size N is deduced from the array, so a new row needs no other change.
template <std::size_t N> bool word(const Word (&table)[N], const char* text, int* value) {
  for (const Word& w : table) {
    if (std::strcmp(w.name, text) == 0) {
      *value = w.value;
      return true;
    }
  }
  // On a miss the value is left as it was, so the caller still holds its earlier setting.
  return false;
}

// Accepts a whole decimal number from 1 to INT_MAX and writes the value only on success. "12"
// gives 12, while "0", "-3", "12x" and the empty text are refused.
bool positive_integer(const char* text, int* value) {
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for this conversion's.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The tests cover, in turn: no digits at all, text after the digits, a value outside long, a
  // value below 1, and one that fits long but not int.
  if (end == text || *end != '\0' || errno != 0 || v <= 0 || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

} // namespace

void cores_cmd_init(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, CORES_COMMANDS);
}

// Walks the table that was registered, so a command added there is also removed here.
void cores_cmd_quit(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : CORES_COMMANDS)
    Cmd_CommandRemove(env, row.name);
}

// Returns 1 on a failed check, the result of Cmd_CommandUsage on a misused option, and otherwise
// the driver's result.
int CommandExtractCoreLtlspec(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  ExtractCoreLtlSpecOpts opts;
  ExtractCoreLtlSpecOpts_init(&opts);
  bool has_rewrite = false;
  const char* formula = nullptr;
  // -1 is what PropShell_get_prop_index_from_string gives for an unusable text; has_index, not
  // this value, tells whether -n was given.
  int index = -1;
  bool has_index = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // A colon marks a letter that takes an argument. The letter h has no case of its own and reaches
  // the default branch, which prints the usage.
  while ((c = Utils_getopt(&st, argc, argv, "P:clsaAmn:t:hp:r:dei:")) != -1) {
    switch (c) {
    case 'P':
      // A value other than 0 means an earlier -P was accepted, so a repeated option ends in the
      // usage text.
      if (opts.pick_policy != 0) return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      if (!word(PICKING, st.optarg, &opts.pick_policy)) {
        StreamMgr_print_error(streams, "Unknown picking policy '%s'\n", st.optarg);
        return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      }
      break;
    case 't':
      // This relies on ExtractCoreLtlSpecOpts_init leaving 2 here; either table value then makes a
      // second -t fail.
      if (opts.algorithm_type != 2) return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      if (!word(ALGORITHMS, st.optarg, &opts.algorithm_type)) {
        StreamMgr_print_error(streams, "Unknown algorithm type '%s'\n", st.optarg);
        return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      }
      break;
    case 'r':
      if (has_rewrite && opts.rewrite_policy != 1) return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      has_rewrite = true;
      if (!word(REWRITES, st.optarg, &opts.rewrite_policy)) {
        StreamMgr_print_error(streams, "Unknown rewrite policy\n");
        return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      }
      break;
    case 'i':
      // The increment doubles as the "already given" mark: 0 cannot come from positive_integer, so
      // it can only mean that no -i was read.
      if (opts.indent_increment != 0 || !positive_integer(st.optarg, &opts.indent_increment))
        return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      break;
    case 'p':
      // -p and -n exclude each other and themselves, so at most one property is selected.
      if (formula != nullptr || has_index) return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      // Only the pointer is kept, so the argument text must stay in place until it is parsed near
      // the end.
      formula = st.optarg;
      break;
    case 'n':
      if (formula != nullptr || has_index) return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
      has_index = true;
      index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      break;
    case 'l':
      opts.options |= 0x01;
      break;
    case 'c':
      opts.options |= 0x02;
      break;
    case 's':
      opts.options |= 0x04;
      break;
    case 'a':
      // 0x07 is 0x01, 0x02 and 0x04 together, the same bits that -l, -c and -s set one by one.
      opts.options |= 0x07;
      break;
    case 'A':
      opts.options |= 0x08;
      break;
    case 'd':
      opts.options |= 0x10;
      break;
    case 'e':
      opts.options |= 0x20;
      break;
    case 'm':
      opts.options |= 0x40;
      break;
    default:
      return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);
    }
  }
  const bool model_checking = (opts.options & 0x40) != 0;
  // Without -P the policy becomes 2, which is FIRST in PICKING.
  if (opts.pick_policy == 0) opts.pick_policy = 2;
  // The default type depends on -m: 0 (STR) for model checking, 1 (WEAK) otherwise. It has to wait
  // for the end of the loop, since -m may follow the other options.
  if (opts.algorithm_type == 2) opts.algorithm_type = model_checking ? 0 : 1;
  // -a also sets the pure literal bit, so "-a -m" gives 0x47 and is refused here just as "-l -m"
  // is.
  if ((opts.options & 0x01) != 0 && model_checking) {
    StreamMgr_print_error(
        streams, "It is not possible to use Pure Literal Optimization when using Model Checking\n");
    return 1;
  }
  // -A needs the pre-check that -d turns off, so the two bits cannot stand together.
  if ((opts.options & 0x08) != 0 && (opts.options & 0x10) != 0) {
    StreamMgr_print_error(streams, "Pre-check is necessary for automatic algorithm selection\n");
    return 1;
  }
  if (st.optind < argc) return Cmd_CommandUsage(env, EXTRACT_CORE_TEXTS);

  // Tested before a formula is added, so a missing model leaves the property database unchanged.
  if (Mc_check_bdd_model_built(env) != 0) return 1;

  // Stays null when neither -n nor -p was given, which is how the driver is told that no single
  // property was chosen.
  Prop_ptr prop = nullptr;
  if (has_index) {
    prop = PropDbAccessor_get_prop_at_index(dba, index);
    if (prop == nullptr) {
      StreamMgr_print_error(streams, "Property %d does not exists\n", index);
      return 1;
    }
    // An index can name a property of another type; a formula from -p is added as Prop_Ltl and
    // needs no such test.
    if (Prop_get_type(prop) != Prop_Ltl) {
      StreamMgr_print_error(streams, "The given formula is not LTL\n");
      return 1;
    }
  } else if (formula != nullptr) {
    // The formula is parsed with no context (Nil) and stored in the database; nothing in this
    // command takes it out again.
    const int added =
        PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula, Prop_Ltl, Nil);
    if (added == -1) {
      StreamMgr_print_error(streams, "Invalid property specified\n");
      return 1;
    }
    prop = PropDbAccessor_get_prop_at_index(dba, added);
  }
  return Cores_extract_core_ltlspec(env, prop, &opts);
}
