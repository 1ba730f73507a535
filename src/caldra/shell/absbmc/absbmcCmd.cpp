// The shell commands of abstract BMC.
#include "caldra/shell/absbmc/absbmcCmd.h"

#include "caldra/core/absbmc/absbmc.h"
#include "caldra/core/absbmc/absbmcBmc.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <string>

namespace {

// Parses the options of four shell commands, settles the property and the bound, and calls the
// abstract BMC engines. The two invariant commands have parsers of their own, while the two lasso
// commands share check_fp. Usage requests and rejected input give 1; otherwise the engine's result
// is returned, except that a property already decided gives 0 at once in every command but the
// CEGAR one. The invariant commands keep the property as text until the model is known to be
// built, and look it up or parse it only then. One table at the end drives both registration and
// removal.
constexpr const char* IMPLABS_USAGE =
    "usage: qrx_check_invar_bmc_implabs [-h] [-k bound] [-a] (-n prop_index | -P prop_name | -p "
    "formula)\n"
    "   -h \t\t\t Prints the command usage.\n"
    "   -k bound \t\t Maximum bound for bmc and k-induction.\n"
    "   -n prop_index \t A number for an invariant property.\n"
    "   -P prop_name \t The name of an invariant property.\n"
    "   -p formula \t\t An invariant formula.\n"
    "   -a \t\t\t Does not perform abstraction.\n";

constexpr const char* CEGAR_USAGE =
    "usage: qrx_check_invar_bmc_cegar_implabs [-h] [-k bound] [-r meth] [-i meth] [-s] [-m] [-d] "
    "[-c][[-n prop] | [-p \"invar\"] | [-P name]]\n"
    "   -h \t\tPrints the command usage.\n"
    "   -k bound\tMaximum bound for bmc and k-induction.\n"
    "           \t Default to bmc_length.\n"
    "   -r meth\tRefinement method: (a:automatic (default), m:manual,h: hybrid).\n"
    "   -i meth\tk-induction method:(f:full(BW+FW) (default), b:backward only, n:none).\n"
    "   -s \t\tIncrementally add simulation condition.\n"
    "   -m \t\tTries to minimize the predicates added during the refinement steps.\n"
    "   -d \t\tEnables the discovering of invariants during the search.\n"
    "   -c \t\tEnables the fresh restart after each refinement step.\n"
    "   -n prop\t Id number corresponding to an invariant property.\n"
    "   -p \"invar\"\tInvariant property to verify.\n"
    "   -P name\tName of the invariant to verify.\n";

// check_fp puts the usage line with the command's own name in front of this shared text.
constexpr const char* FP_USAGE_TAIL = "   -h \t\tPrints the command usage.\n"
                                      "   -k num\t\tMaximum bound for bmc and k-induction.\n"
                                      "   -p num\t\tProperty number.\n"
                                      "   -a does not perform abstraction.\n";

constexpr const char* BAD_K = "Number expected as argument of -k\n ";
constexpr const char* BAD_INDEX = "Property number is not in the database\n ";

// Quorix reports a built model with 0, which is turned into true here. It gets the error stream
// for its message, so callers just return 1.
bool model_built(TesselEnv_ptr env) {
  return Quorix_check_if_model_was_built(env, StreamMgr_get_error_stream(TesselEnv_streams(env))) ==
         0;
}

// Reads -k into *bound (which starts at -1): false when the bound is still
// -1, after the invalid-number error when the text is not an integer.
bool read_bound(TesselEnv_ptr env, const char* text, int* bound) {
  // Parsing into a local leaves *bound untouched when the text is not an integer.
  int value = -1;
  if (util_str2int(text, &value) != 0) {
    ErrorMgr_error_invalid_number(TesselEnv_errors(env), BAD_K);
    return false;
  }
  *bound = value;
  // Since -1 marks a bound that was not given, an explicit -1 is refused as well, and without a
  // message from here.
  return value != -1;
}

// The index of the text through the shell's validation, or -1 after the
// invalid-number error.
int read_index(TesselEnv_ptr env, const char* text) {
  const int index = PropShell_get_prop_index_from_string(TesselEnv_prop_db(env), text);
  if (index == -1) ErrorMgr_error_invalid_number(TesselEnv_errors(env), BAD_INDEX);
  return index;
}

// The option letters of the two lasso commands share one parser.
int check_fp(TesselEnv_ptr env, int argc, char** argv, const char* name, bool usage_on_error) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Returning 1 lets callers print the usage and fail in a single return statement. The flag picks
  // the stream, which is the only difference between the two commands besides the name.
  auto usage = [&] {
    const std::string text =
        std::string("usage: ") + name + " [-h] [-k bound] [-p property] [-a]\n" + FP_USAGE_TAIL;
    if (usage_on_error)
      StreamMgr_print_error(streams, "%s", text.c_str());
    else
      StreamMgr_print_output(streams, "%s", text.c_str());
    return 1;
  };
  // Without -k the engine gets bound 0 here, whereas the invariant commands take their default
  // from the BMC length option.
  int bound = 0;
  bool have_k = false, have_p = false, no_abstraction = false;
  int index = -1;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hk:p:a")) != -1) {
    switch (c) {
    case 'k':
      if (have_k) return usage();
      have_k = true;
      bound = -1;
      if (!read_bound(env, st.optarg, &bound)) return 1;
      break;
    case 'p':
      if (have_p) return usage();
      have_p = true;
      // The index is resolved during parsing, so a bad property number is reported before the
      // model check is made.
      index = read_index(env, st.optarg);
      if (index == -1) return 1;
      break;
    case 'a':
      no_abstraction = true;
      break;
    default:
      // The letter h has no case of its own, so asking for help lands here together with unknown
      // options and also returns 1.
      return usage();
    }
  }
  if (!model_built(env)) return 1;
  // This is tested after the model check, so with no model built the user sees the model error
  // instead.
  if (no_abstraction) {
    StreamMgr_print_output(
        streams, "Looking for a lasso-shaped path without abstraction is not implemented yet\n");
    return 1;
  }
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // Without -p the last property of the database is taken. A negative last index is reported as a
  // number that is not in the database.
  if (!have_p) {
    int first = 0, last = -1;
    ProblemDbAccessor_get_indices_range(dba, &first, &last);
    index = last;
    if (index < 0) {
      ErrorMgr_error_invalid_number(TesselEnv_errors(env), BAD_INDEX);
      return 1;
    }
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
  // A property that is already proved or refuted is not checked again, and the command counts as
  // successful.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  return AbsBmc_CheckInvarBmcAbsLoop(env, prop, bound);
}

} // namespace

int Qrx_Cmd_check_invar_bmc_abs(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  auto usage = [&] {
    StreamMgr_print_output(streams, "%s", IMPLABS_USAGE);
    return 1;
  };
  // The value -1 means that no -k was given; the default is filled in just before the engine call.
  int bound = -1;
  bool have_k = false, concrete = false;
  int chosen = 0;
  char kind = 0;
  std::string text;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hk:p:n:P:a")) != -1) {
    switch (c) {
    case 'k':
      if (have_k) return usage();
      have_k = true;
      if (!read_bound(env, st.optarg, &bound)) return 1;
      break;
    case 'a':
      concrete = true;
      break;
    case 'n':
    case 'P':
    case 'p':
      // Choices are counted here and judged after the loop, so two of the same kind, as in -n 1 -n
      // 2, give 2 and are refused like a mixed pair. Up to then kind and text hold the latest
      // choice.
      ++chosen;
      kind = static_cast<char>(c);
      text = st.optarg;
      break;
    default:
      return usage();
    }
  }
  if (chosen > 1) {
    StreamMgr_print_error(streams, "Error: options -n, -P and -p are mutually exclusive and cannot "
                                   "be specified more than once.\n");
    return usage();
  }
  // The model check comes before the test for a missing property, so a call without either fails
  // on the model.
  if (!model_built(env)) return 1;
  if (chosen == 0) return usage();
  int index = -1;
  // All three ways of naming a property signal failure with -1, so one test after them is enough.
  // The error for -n is printed by read_index and the one for -P right here.
  if (kind == 'n') {
    index = read_index(env, text.c_str());
  } else if (kind == 'P') {
    index = PropDbAccessor_prop_parse_name(dba, text.c_str());
    if (index == -1) StreamMgr_print_error(streams, "No property named \"%s\"\n", text.c_str());
  } else {
    // The formula enters the property database as an invariant before it is checked, and this
    // command does not take it out again.
    index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), text.c_str(),
                                              Prop_Invar, Nil);
  }
  if (index == -1) return 1;
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
  // An index or a name can select a property of another type, so the type has to be tested before
  // the invariant engines see it.
  if (Prop_get_type(prop) != Prop_Invar) {
    StreamMgr_print_error(streams, "The selected property is not an INVARSPEC!\n");
    return usage();
  }
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  // With -k 10 the bound is 10; with no -k it is the BMC length option as it stands when the
  // command runs.
  if (bound == -1) bound = get_bmc_pb_length(TesselEnv_options(env));
  // The -a flag chooses the engine that works on the concrete model; both get the same property
  // and bound.
  return concrete ? AbsBmc_CheckInvarBmcConc(env, prop, bound)
                  : AbsBmc_CheckInvarBmcAbs(env, prop, bound);
}

int Qrx_Cmd_check_invar_bmc_cegarwa(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  auto usage = [&] {
    StreamMgr_print_error(streams, "%s", CEGAR_USAGE);
    return 1;
  };
  AbsBmcCheckInvarBmcCegarWaOpts opts;
  // This must run before the options are read: the defaults at the end are filled in only where
  // the bound is still -1 or a method is still the INVALID value.
  AbsBmcCheckInvarBmcCegarWaOpts_invalidate(&opts);
  bool have_k = false;
  // Besides naming the option used, kind tells whether a property was chosen at all, with 0
  // meaning none.
  char kind = 0;
  std::string text;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hk:n:P:p:r:i:smdc")) != -1) {
    switch (c) {
    case 'k':
      if (have_k) return usage();
      have_k = true;
      if (!read_bound(env, st.optarg, &opts.bound)) return 1;
      break;
    case 'n':
    case 'P':
    case 'p':
      // A second choice is refused on the spot, so text cannot be overwritten by a later option.
      if (kind != 0) {
        StreamMgr_print_error(streams, "A property to be checked has already been set!\n");
        return usage();
      }
      kind = static_cast<char>(c);
      text = st.optarg;
      break;
    case 'r':
      opts.ref_meth = AbsBmcRefMeth_str_to_enum(st.optarg);
      // An unknown name ends the command here, so an INVALID method found after the loop can only
      // mean that -r was not given.
      if (opts.ref_meth == ABSBMC_REF_INVALID) {
        StreamMgr_print_error(streams, "Specified refinement method '%s' does not exist.\n",
                              st.optarg);
        return usage();
      }
      break;
    case 'i':
      opts.kind_meth = AbsBmcKIndMeth_str_to_enum(st.optarg);
      // The same holds for -i: a bad name never reaches the defaults below, where it would
      // silently turn into the full method.
      if (opts.kind_meth == ABSBMC_KIND_INVALID) {
        StreamMgr_print_error(streams, "Specified k-induction method '%s' does not exist.\n",
                              st.optarg);
        return usage();
      }
      break;
    case 's':
      opts.incremental_simulation = true;
      break;
    case 'm':
      opts.minimize_preds = true;
      break;
    case 'd':
      opts.discover_invariants = true;
      break;
    case 'c':
      opts.restart = true;
      break;
    default:
      return usage();
    }
  }
  if (!model_built(env)) return 1;
  // A null property after this block means that none was chosen, and the command then covers every
  // invariant in the database.
  Prop_ptr prop = nullptr;
  if (kind != 0) {
    int index = -1;
    if (kind == 'n') {
      index = PropShell_get_prop_index_from_string(dba, text.c_str());
      if (index == -1)
        StreamMgr_print_error(streams, "No properties with the given index %s!\n", text.c_str());
    } else if (kind == 'P') {
      index = PropDbAccessor_prop_parse_name(dba, text.c_str());
      if (index == -1)
        StreamMgr_print_error(streams, "No properties with the given name %s exists!\n",
                              text.c_str());
    } else {
      index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), text.c_str(),
                                                Prop_Invar, Nil);
      if (index == -1)
        StreamMgr_print_error(streams, "Error parsing the property %s!\n", text.c_str());
    }
    // After its specific message a failed lookup also prints the usage, which the implabs command
    // does not do.
    if (index == -1) return usage();
    prop = PropDbAccessor_get_prop_at_index(dba, index);
    if (Prop_get_type(prop) != Prop_Invar) {
      StreamMgr_print_error(streams, "The selected property is not an INVARSPEC!\n");
      return usage();
    }
  }
  // Defaults replace only the values left unset: with just -i n given, the bound comes from the
  // BMC length option and refinement becomes automatic.
  if (opts.bound == -1) opts.bound = get_bmc_pb_length(TesselEnv_options(env));
  if (opts.ref_meth == ABSBMC_REF_INVALID) opts.ref_meth = ABSBMC_REF_AUTOMATIC;
  if (opts.kind_meth == ABSBMC_KIND_INVALID) opts.kind_meth = ABSBMC_KIND_FULL;
  // The engine takes a list even for a single property. The list carries the property pointers
  // cast to nodes, so readers of it must cast them back.
  NodeList_ptr props = NodeList_create();
  if (prop != nullptr) {
    NodeList_append(props, reinterpret_cast<node_ptr>(prop));
  } else {
    // Asking by type makes a type test unnecessary here. Status is not looked at, so decided
    // invariants are in the list too, and with no invariants the engine gets an empty list.
    for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, Prop_Invar))
      NodeList_append(props, reinterpret_cast<node_ptr>(p));
  }
  // The result is kept in a local so that the list can be destroyed after the engine has finished
  // with it and before returning.
  const int r = AbsBmc_check_invar_bmc_cegarwa(env, props, nullptr, &opts);
  NodeList_destroy(props);
  return r;
}

// True sends the usage text to the error stream.
int Qrx_Cmd_check_fp_bmc_abs(TesselEnv_ptr env, int argc, char** argv) {
  return check_fp(env, argc, argv, "_qrx_check_fp_bmc_abs", true);
}

// This runs the same lasso check as the command above; false sends the usage text to the output
// stream.
int Qrx_Cmd_check_fp_bmc_cegarwa(TesselEnv_ptr env, int argc, char** argv) {
  return check_fp(env, argc, argv, "_qrx_check_fp_bmc_cegarwa", false);
}

namespace {

struct AbsBmcCommand {
  const char* name;
  Cmd_CommandFunction fn;
};

// Both loops below walk this table, so a command entered here is registered and removed without
// further changes.
const AbsBmcCommand ABSBMC_COMMANDS[] = {
    {"qrx_check_invar_bmc_implabs", Qrx_Cmd_check_invar_bmc_abs},
    {"_qrx_check_fp_bmc_abs", Qrx_Cmd_check_fp_bmc_abs},
    {"qrx_check_invar_bmc_cegar_implabs", Qrx_Cmd_check_invar_bmc_cegarwa},
    {"_qrx_check_fp_bmc_cegarwa", Qrx_Cmd_check_fp_bmc_cegarwa},
};

} // namespace

void AbsBmc_init_cmd(TesselEnv_ptr env) {
  for (const AbsBmcCommand& c : ABSBMC_COMMANDS)
    Cmd_CommandAdd(env, c.name, c.fn, 0, false);
}

// Removal stops at the first command that cannot be removed and returns false; the entries after
// it in the table are then not attempted.
bool AbsBmc_quit_cmd(TesselEnv_ptr env) {
  bool ok = true;
  for (const AbsBmcCommand& c : ABSBMC_COMMANDS) {
    ok = Cmd_CommandRemove(env, c.name);
    if (!ok) break;
  }
  return ok;
}
