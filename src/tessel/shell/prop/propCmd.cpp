// The property commands. `show_property` lists the property database, all of
// it or filtered by type, status, index or name, as a table or as XML, on the
// output stream, through the pager or into a file. Indices given as text are
// checked by `PropShell_get_prop_index_from_string`, which the other commands
// that name a property use too.
#include "tessel/shell/prop/propCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstring>

namespace {

constexpr Cmd_CommandTexts SHOW_PROPERTY_TEXTS = {
    .help = "Command show_property: shows the currently stored properties\n"
            "\n"
            "usage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P "
            "name] ] [-m | -o file] [-F format] [-s]\n"
            "\n"
            "Lists the properties of the property database with their index, type,\n"
            "status, name and the trace that shows their result. The list can be\n"
            "restricted to a type (-c, -l, -i, -q) and a status (-u, -t, -f), or to one\n"
            "property given by index (-n) or by name (-P).\n"
            "\n"
            "Command options:\n"
            "    -c, -l, -i, -q\n"
            "\n"
            "        Only CTL, LTL, invariant or quantitative (COMPUTE) properties.\n"
            "\n"
            "    -u, -t, -f\n"
            "\n"
            "        Only unchecked, true or false properties.\n"
            "\n"
            "    -n index\n"
            "\n"
            "        Only the property numbered index.\n"
            "\n"
            "    -P name\n"
            "\n"
            "        Only the property named name.\n"
            "\n"
            "    -m\n"
            "\n"
            "        Pipes the output through the program of the PAGER environment\n"
            "        variable, else through more.\n"
            "\n"
            "    -o file\n"
            "\n"
            "        Writes the output to file.\n"
            "\n"
            "    -F format\n"
            "\n"
            "        tabular (the default) or xml; -F help lists the formats.\n"
            "\n"
            "    -s\n"
            "\n"
            "        Prints only the number of stored properties.\n",
    .usage = "usage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P "
             "name] ] \n"
             "\t\t [-m | -o file] [-F format]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -c \t\tPrints only CTL properties.\n"
             "  -l \t\tPrints only LTL properties.\n"
             "  -i \t\tPrints only INVAR properties.\n"
             "  -q \t\tPrints only quantitative properties (COMPUTE).\n"
             "  -u \t\tPrints only unchecked properties.\n"
             "  -t \t\tPrints only those properties found to be true.\n"
             "  -f \t\tPrints only those properties found to be false.\n"
             "  -n index\tPrints out the property numbered \"index\".\n"
             "  -P name\tPrints out the property named \"name\".\n"
             "  -m \t\tPipes output through the program specified by the \"PAGER\"\n"
             "    \t\tenvironment variable if defined, else through UNIX \"more\".\n"
             "  -o file\tWrites the generated output to \"file\".\n"
             "  -F format\tPrints in given format. Use '-F help' to see available formats.\n"
             "  -s \t\tPrints the number of stored properties.\n",
};

int CommandShowProperty(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  Prop_Type type = Prop_NoType;
  Prop_Status status = Prop_NoStatus;
  int index = -1;
  bool use_pager = false;
  const char* out_file = nullptr;
  bool count_only = false;
  PropDb_PrintFmt fmt = PROPDB_PRINT_FMT_TABULAR;
  // Type and status filters exclude an index or a name, and the reverse.
  auto set_type = [&](Prop_Type t) {
    if (type != Prop_NoType || index != -1) return false;
    type = t;
    return true;
  };
  auto set_status = [&](Prop_Status s) {
    if (status != Prop_NoStatus || index != -1) return false;
    status = s;
    return true;
  };
  auto nothing_chosen = [&] {
    return type == Prop_NoType && status == Prop_NoStatus && index == -1;
  };

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hlciqutfn:vmo:F:sP:")) != -1;) {
    bool ok = true;
    switch (c) {
    case 'c':
      ok = set_type(Prop_Ctl);
      break;
    case 'l':
      ok = set_type(Prop_Ltl);
      break;
    case 'i':
      ok = set_type(Prop_Invar);
      break;
    case 'q':
      ok = set_type(Prop_Compute);
      break;
    case 'u':
      ok = set_status(Prop_Unchecked);
      break;
    case 't':
      ok = set_status(Prop_True);
      break;
    case 'f':
      ok = set_status(Prop_False);
      break;
    case 'n':
      if (!nothing_chosen()) {
        ok = false;
        break;
      }
      index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      break;
    case 'P':
      if (!nothing_chosen()) {
        ok = false;
        break;
      }
      index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named '%s'\n", st.optarg);
        return 1;
      }
      break;
    case 'm':
      if (out_file != nullptr) ok = false;
      use_pager = true;
      break;
    case 'o':
      if (use_pager || out_file != nullptr) ok = false;
      out_file = st.optarg;
      break;
    case 'F':
      if (std::strcmp(st.optarg, "help") == 0) {
        StreamMgr_print_error(streams, "Available formats are: ");
        StreamMgr_print_error(streams, "xml");
        StreamMgr_print_error(streams, ", ");
        StreamMgr_print_error(streams, "tabular");
        StreamMgr_print_error(streams, "\n");
        return 0;
      }
      if (std::strcmp(st.optarg, "tabular") == 0) {
        fmt = PROPDB_PRINT_FMT_TABULAR;
      } else if (std::strcmp(st.optarg, "xml") == 0) {
        fmt = PROPDB_PRINT_FMT_XML;
      } else {
        StreamMgr_print_error(streams,
                              "Format '%s' is not valid, use '-F help'to see the valid formats.\n",
                              st.optarg);
        return 1;
      }
      break;
    case 's':
      count_only = true;
      break;
    default:
      ok = false;
      break;
    }
    if (!ok) return Cmd_CommandUsage(env, SHOW_PROPERTY_TEXTS);
  }
  if (argc != st.optind) return Cmd_CommandUsage(env, SHOW_PROPERTY_TEXTS);

  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams)) != 0)
    return 1;

  FILE* prev = nullptr;
  const bool redirected = use_pager || out_file != nullptr;
  if (redirected && Cmd_Misc_set_global_out_stream(env, out_file, &prev) != 0) return 1;
  const int result = PropDbAccessor_show_property(dba, count_only, fmt, type, status, index,
                                                  StreamMgr_get_output_stream(streams));
  if (redirected) Cmd_Misc_restore_global_out_stream(env, out_file != nullptr, prev);
  return result;
}

} // namespace

int PropShell_check_prop_index(PropDbAccessor_ptr dba, int index) {
  TesselEnv_ptr env = dba->db->env;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  int first = -1;
  int last = -1;
  ProblemDbAccessor_get_indices_range(dba, &first, &last);
  if (first == -1 || last == -1) {
    if (cmp_struct_get_flatten_hrc(cmps))
      StreamMgr_print_error(streams, "Error: there isn't any property available.\n");
    else
      StreamMgr_print_error(
          streams,
          "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
    return 1;
  }
  if (index < first || index > last) {
    StreamMgr_print_output(
        streams, "Error: %d is not a valid property index, must be in the range [%d,%d].\n", index,
        first, last);
    return 1;
  }
  if (PropDbAccessor_get_prop_at_index(dba, index) == nullptr) {
    StreamMgr_print_output(
        streams, "Error: %d is not a valid property index, as it does not contain a property\n",
        index);
    return 1;
  }
  return 0;
}

int PropShell_get_prop_index_from_string(PropDbAccessor_ptr dba, const char* text) {
  int index = -1;
  if (*text == '\0' || util_str2int(text, &index) != 0) {
    StreamMgr_print_error(TesselEnv_streams(dba->db->env),
                          "Error: property index \"%s\" is not a valid value (must be integer).\n",
                          text);
    return -1;
  }
  return PropShell_check_prop_index(dba, index) == 0 ? index : -1;
}

void PropPkg_init_cmd(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "show_property", .fp = CommandShowProperty, .texts = &SHOW_PROPERTY_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}

void PropPkg_quit_cmd(TesselEnv_ptr env) {
  Cmd_CommandRemove(env, "show_property");
}
