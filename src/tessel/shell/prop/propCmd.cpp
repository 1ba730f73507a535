// The property commands. `show_property` lists the property database, all of
// it or filtered by type, status, index or name, as a table or as XML, on the
// output stream, through the pager or into a file; `add_property` adds a
// property of a type, optionally named; `check_property` verifies properties
// of any type (one by index or name, all of a type, or a new formula);
// `convert_property_to_invar` adds the invariants that G and AG properties
// state. Indices given as text are checked by
// `PropShell_get_prop_index_from_string`, which the other commands that name
// a property use too.
#include "tessel/shell/prop/propCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstring>
#include <vector>

namespace {

// Gives the shell its access to the property database: the command functions turn options into a
// type, a status, an index or a formula and hand these to the PropDbAccessor calls. A choice not
// made is held as Prop_NoType, Prop_NoStatus, null or -1, and conflicting choices end in the usage
// text. An index or name is resolved while the options are still being read, so a bad one is
// reported before the command tests whether the hierarchy is flattened or the model built. The
// PropShell functions at the end do that lookup and report failures themselves, which is why their
// callers just return 1.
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

// Collects the filters in one pass over the options, then checks the flattening, sets up the
// output and leaves the listing to PropDbAccessor_show_property. Misuse goes through the ok flag
// to a single usage return; errors that have printed their own message return 1 straight from the
// switch.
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
    // An earlier status is no obstacle, so "-c -f" and "-f -c" both select the false CTL
    // properties. A second type, or a type after -n or -P, is refused.
    if (type != Prop_NoType || index != -1) return false;
    type = t;
    return true;
  };
  auto set_status = [&](Prop_Status s) {
    if (status != Prop_NoStatus || index != -1) return false;
    status = s;
    return true;
  };
  // Guards -n and -P. Together with the index tests in the two setters it makes the exclusion hold
  // in both orders: "-c -n 2" fails here, "-n 2 -c" fails in set_type. It also refuses a second -n
  // or -P, because the first one has already set the index.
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
      // The helper has already printed the reason when it returns -1, so no usage text follows.
      index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      break;
    case 'P':
      if (!nothing_chosen()) {
        ok = false;
        break;
      }
      // The lookup itself prints no message for an unknown name here, so the command reports it.
      // The found index then takes the same path as one given with -n.
      index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named '%s'\n", st.optarg);
        return 1;
      }
      break;
    case 'm':
      // The pager and a file exclude each other whichever comes first: "-o f -m" is caught here,
      // "-m -o f" in the next case. Repeating -m is harmless, while a second -o counts as misuse.
      if (out_file != nullptr) ok = false;
      use_pager = true;
      break;
    case 'o':
      if (use_pager || out_file != nullptr) ok = false;
      out_file = st.optarg;
      break;
    case 'F':
      // Asking for the list of formats ends the command with success at once. Later options are
      // not looked at, and no flattened hierarchy is needed.
      if (std::strcmp(st.optarg, "help") == 0) {
        StreamMgr_print_error(streams, "Available formats are: ");
        StreamMgr_print_error(streams, "xml");
        StreamMgr_print_error(streams, ", ");
        StreamMgr_print_error(streams, "tabular");
        StreamMgr_print_error(streams, "\n");
        return 0;
      }
      // The comparison is exact and case-sensitive. If -F is repeated with valid names, the last
      // one decides.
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

  // Set up after all the option and flattening checks, so a rejected command line does not get as
  // far as the pager or the file. The object lives until the function returns and therefore spans
  // the listing below.
  Cmd_OutputRedirect redirect(env, use_pager, out_file);
  if (redirect.failed()) return 1;
  // The output stream is asked for after the redirect exists, so the order of these statements
  // matters. For "-c -f" the filters passed are Prop_Ctl, Prop_False and -1; for "-n 3" they are
  // Prop_NoType, Prop_NoStatus and 3.
  const int result = PropDbAccessor_show_property(dba, count_only, fmt, type, status, index,
                                                  StreamMgr_get_output_stream(streams));
  return result;
}

constexpr Cmd_CommandTexts ADD_PROPERTY_TEXTS = {
    .help = "Command add_property: adds a property to the property database\n"
            "\n"
            "usage: add_property [-h] [(-c | -l | -i | -s | -q) -p \"formula\" [IN context] ] [-n "
            "\"name\"]\n"
            "\n"
            "Adds a property of the given type to the property database, where the\n"
            "checking commands find it. The formula is given with -p or as the only\n"
            "argument; a name must not be taken by another property.\n"
            "\n"
            "Command options:\n"
            "    -c, -l, -i, -s, -q\n"
            "\n"
            "        A CTL, LTL, invariant, PSL or quantitative (COMPUTE) property.\n"
            "\n"
            "    -p \"formula\"\n"
            "\n"
            "        The property, of the type given before.\n"
            "\n"
            "    -n \"name\"\n"
            "\n"
            "        The name of the property.\n",
    .usage = "usage: add_property [-h] [(-c | -l | -i | -s | -q) -p \"formula\" [IN context] ] [-n "
             "\"name\"]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -c \t\tAdds a CTL property.\n"
             "  -l \t\tAdds an LTL property.\n"
             "  -i \t\tAdds an INVAR property.\n"
             "  -s \t\tAdds a PSL property.\n"
             "  -q \t\tAdds a quantitative (COMPUTE) property.\n"
             "  -p \"formula\"\tThe property to be added. It must be of the type specified.\n"
             "  -n \"name\"\tSets the name of the property to \"name\"\n",
};

// The property type of a type option, Prop_NoType for any other option.
Prop_Type type_of_option(int c, bool with_psl) {
  switch (c) {
  case 'c':
    return Prop_Ctl;
  case 'l':
    return Prop_Ltl;
  case 'i':
    return Prop_Invar;
  case 's':
    // PSL has to be allowed by the caller. The conversion command passes false, since it takes LTL
    // and CTL formulas; adding and checking pass true.
    return with_psl ? Prop_Psl : Prop_NoType;
  case 'q':
    return Prop_Compute;
  default:
    return Prop_NoType;
  }
}

// Reads the options first, then settles where the formula comes from, then resolves the name, and
// touches the database last. Because of this order a malformed or already used name is reported
// before a missing type is.
int CommandAddProperty(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  Prop_Type type = Prop_NoType;
  const char* formula = nullptr;
  const char* name_text = nullptr;

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hlcisqp:n:")) != -1;) {
    // Type letters are recognised first; Prop_NoType means the letter is some other option and the
    // branches below deal with it. This holds for -h too, which ends in the last branch and prints
    // the usage.
    const Prop_Type t = type_of_option(c, true);
    if (t != Prop_NoType) {
      if (type != Prop_NoType) return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
      type = t;
    } else if (c == 'p') {
      // The type must come before -p: "-c -p f" is accepted, "-p f -c" is not. A second formula is
      // refused as well.
      if (type == Prop_NoType || formula != nullptr)
        return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
      formula = st.optarg;
    } else if (c == 'n') {
      if (name_text != nullptr) return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
      name_text = st.optarg;
    } else {
      return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
    }
  }
  // Without -p exactly one argument must remain, and it is the formula. For add_property -c "AG p"
  // argc is 3 and optind is 2, so argv[2] is taken. With -p nothing may remain, which keeps a
  // formula from being given in both ways.
  if (formula == nullptr) {
    if (argc - st.optind != 1) return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
    formula = argv[st.optind];
  } else if (argc != st.optind) {
    return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
  }

  // Nil stands for a property without a name and is passed on as it is when -n is absent.
  node_ptr name = Nil;
  if (name_text != nullptr) {
    node_ptr parsed = Nil;
    // Both a parser error and an empty result count as a bad name. The message is followed by the
    // usage text, unlike the duplicate case below, where the command was well formed and the
    // database refuses it.
    if (Parser_ReadIdentifierExprFromString(env, name_text, &parsed) != 0 || parsed == Nil) {
      StreamMgr_print_error(streams, "Parsing error: expected a property name.\n");
      return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
    }
    // The parsed tree is handed to Parser_share_and_release, so the variable parsed must not be
    // used after this line. The resulting node serves both for the duplicate test and as the name
    // of the new property, so the two cannot differ.
    name = CompileFlatten_concat_contexts(env, Nil, Parser_share_and_release(env, parsed));
    if (PropDbAccessor_get_prop_name_index(dba, name) != -1) {
      StreamMgr_print_error(streams, "The property database already contains a property named \"");
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), "%N", name);
      StreamMgr_print_error(streams, "\"\n");
      return 1;
    }
  }
  // Catches a formula given as a plain argument without a type option. With -p the type is already
  // known to be set, because the option loop insists on it.
  if (type == Prop_NoType) return Cmd_CommandUsage(env, ADD_PROPERTY_TEXTS);
  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams)) != 0)
    return 1;
  // The database call answers -1 on failure and any other value on success, whereas a command
  // answers 0 for success. A result of 4 therefore becomes 0, and -1 becomes 1.
  return PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula, type, name) ==
                 -1
             ? 1
             : 0;
}

constexpr Cmd_CommandTexts CHECK_PROPERTY_TEXTS = {
    .help = "Command check_property: checks properties of the property database\n"
            "\n"
            "usage: check_property [-h] [-n number | -P \"name\"] | [-c | -l | -i | -s | -q [-p "
            "\"formula\"]]\n"
            "\n"
            "Checks properties with the checker of their type: the one with the given\n"
            "index or name, all those of a type, a new formula of a type (added to the\n"
            "database first), or, without options, every property. The BDD model must\n"
            "have been built.\n"
            "\n"
            "Command options:\n"
            "    -n number, -P \"name\"\n"
            "\n"
            "        The property with that index or name.\n"
            "\n"
            "    -c, -l, -i, -s, -q\n"
            "\n"
            "        The CTL, LTL, invariant, PSL or COMPUTE properties.\n"
            "\n"
            "    -p \"formula\"\n"
            "\n"
            "        A formula of the type given before.\n",
    .usage = "usage: check_property [-h]\n"
             "       [-n number |  -P \"name\"] | [-c | -l | -i | -s | -q [-p \"formula\"]]\n"
             "  -h \t\t Prints the command usage.\n"
             "  -n number \t Checks property number.\n"
             "  -P \"name\" \t Checks property name.\n"
             "  -c \t\t Checks CTL properties.\n"
             "  -l \t\t Checks LTL properties.\n"
             "  -i \t\t Checks INVAR properties.\n"
             "  -s \t\t Checks PSL properties.\n"
             "  -q \t\t Checks COMPUTE properties.\n"
             "  -p \"formula\"\t Checks the given formula.\n",
};

// Reduces the command line to a type, a formula and an index, of which the checker call receives
// all three. "-n 2" gives Prop_NoType, null and 2; "-l" gives Prop_Ltl, null and -1; no options at
// all give Prop_NoType, null and -1, the request to check everything.
int CommandCheckProperty(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  Prop_Type type = Prop_NoType;
  const char* formula = nullptr;
  int index = -1;

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hn:p:clisqP:")) != -1;) {
    const Prop_Type t = type_of_option(c, true);
    if (t != Prop_NoType) {
      // Once an index is known a type is refused, and the branch below refuses an index once a
      // type is known, so the two ways of choosing never reach the checker together.
      if (type != Prop_NoType || index != -1) return Cmd_CommandUsage(env, CHECK_PROPERTY_TEXTS);
      type = t;
    } else if (c == 'n' || c == 'P') {
      if (type != Prop_NoType || formula != nullptr || index != -1)
        return Cmd_CommandUsage(env, CHECK_PROPERTY_TEXTS);
      if (c == 'n') {
        index = PropShell_get_prop_index_from_string(dba, st.optarg);
        if (index == -1) return 1;
      } else {
        index = PropShell_get_prop_index_from_name(dba, st.optarg);
        if (index == -1) return 1;
      }
    } else if (c == 'p') {
      // A formula needs its type first, as in "-c -p f". Since a type and an index already exclude
      // each other, this also keeps a formula apart from -n and -P.
      if (type == Prop_NoType || index != -1 || formula != nullptr)
        return Cmd_CommandUsage(env, CHECK_PROPERTY_TEXTS);
      formula = st.optarg;
    } else {
      return Cmd_CommandUsage(env, CHECK_PROPERTY_TEXTS);
    }
  }
  if (argc != st.optind) return Cmd_CommandUsage(env, CHECK_PROPERTY_TEXTS);
  // Checking needs the built model and not just the flattened hierarchy that suffices for listing
  // and adding.
  if (Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0)
    return 1;
  return PropDbAccessor_check_property(dba, type, formula, index);
}

constexpr Cmd_CommandTexts CONVERT_PROPERTY_TO_INVAR_TEXTS = {
    .help = "Command convert_property_to_invar: adds the invariants that G and AG properties "
            "state\n"
            "\n"
            "usage: convert_property_to_invar [-h] [-n number | -P \"name\" | -l -p \"(G "
            "next-expression)\" | -c -p \"(AG next-expression)\"]\n"
            "\n"
            "For each LTL property G p and each CTL property AG p whose p has no temporal\n"
            "operator, adds the invariant p to the property database. Without options\n"
            "every property of the database is converted; -n and -P convert one of\n"
            "them, -p a formula whose type -l or -c gives.\n"
            "\n"
            "Command options:\n"
            "    -n number, -P \"name\"\n"
            "\n"
            "        The property with that index or name.\n"
            "\n"
            "    -p \"formula\"\n"
            "\n"
            "        A formula, LTL with -l or CTL with -c.\n",
    .usage = "For each model property that is convertible to an invarspec,\n"
             "convert it and add it to the property database.\n"
             "usage: convert_property_to_invar [-n number | -P \"name\" |\n"
             "       -l -p \"(G next expression)\" | -c -p \"(AG next-expression)\"]\n"
             "  -h \t\t Prints the command usage.\n"
             "  -n number \t Convert CTL or LTL property with index ``number''.\n"
             "  -P \"name\" \t Convert CTL or LTL property named ``name''.\n"
             "  -p \"formula\" \t Convert the given CTL or LTL formula.\n"
             "  -l \t\t Use with -p to specify that the formula is in LTL\n"
             "  -c \t\t Use with -p to specify that the formula is in CTL\n",
};

// Adds the invariant of each convertible property to the database.
void convert_props_to_invar(PropDbAccessor_ptr dba, const std::vector<Prop_ptr>& props) {
  // The list carries the property pointers cast to node_ptr, as NodeList elements are nodes. The
  // conversion returns a list of its own; both lists are destroyed here, while the properties
  // passed in stay with the caller. An empty vector simply yields an empty list.
  NodeList_ptr list = NodeList_create();
  for (Prop_ptr p : props)
    NodeList_append(list, reinterpret_cast<node_ptr>(p));
  NodeList_destroy(Prop_convert_props_to_invar(dba, list));
  NodeList_destroy(list);
}

// Works on one of three sources: a property picked by index or name, a formula given with -p, or
// the whole database if neither is chosen. The conversion itself runs under ErrorMgr_protect,
// after the options and the flattening have been checked.
int CommandConvertPropertyToInvar(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  int index = -1;
  const char* formula = nullptr;
  Prop_Type type = Prop_NoType;
  // Set by -n, -P and -p alike, so at most one of them is accepted. The type letters do not set
  // it, because they only qualify a formula.
  bool chosen = false;
  bool after_formula = false;

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hn:p:P:lc")) != -1;) {
    // Directly after -p the next option, if there is one, has to be -l or -c. The type may thus
    // stand on either side of the formula: "-l -p f" and "-p f -l" both work, unlike in
    // add_property, where it must come first.
    if (after_formula && c != 'l' && c != 'c')
      return Cmd_CommandUsage(env, CONVERT_PROPERTY_TO_INVAR_TEXTS);
    after_formula = false;
    switch (c) {
    case 'n':
    case 'P':
      if (chosen) return Cmd_CommandUsage(env, CONVERT_PROPERTY_TO_INVAR_TEXTS);
      chosen = true;
      if (c == 'n') {
        index = PropShell_get_prop_index_from_string(dba, st.optarg);
        if (index == -1) return 1;
      } else {
        index = PropShell_get_prop_index_from_name(dba, st.optarg);
        if (index == -1) return 1;
      }
      break;
    case 'p':
      if (chosen) return Cmd_CommandUsage(env, CONVERT_PROPERTY_TO_INVAR_TEXTS);
      chosen = true;
      after_formula = true;
      formula = st.optarg;
      break;
    case 'l':
    case 'c':
      if (type != Prop_NoType) return Cmd_CommandUsage(env, CONVERT_PROPERTY_TO_INVAR_TEXTS);
      // With -s excluded from the option string and PSL switched off, the result here is Prop_Ltl
      // or Prop_Ctl.
      type = type_of_option(c, false);
      break;
    default:
      return Cmd_CommandUsage(env, CONVERT_PROPERTY_TO_INVAR_TEXTS);
    }
  }
  if (argc != st.optind) return Cmd_CommandUsage(env, CONVERT_PROPERTY_TO_INVAR_TEXTS);
  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams)) != 0)
    return 1;
  // This test has to wait until all options are read, since the type may follow the formula.
  if (formula != nullptr && type == Prop_NoType)
    return Cmd_CommandUsage(env, CONVERT_PROPERTY_TO_INVAR_TEXTS);

  // The return inside the protected block leaves only the lambda, not the command. A formula that
  // cannot be parsed is therefore recorded in this variable, and an error raised during the block
  // shows up in status; either one makes the command return 1.
  int result = 0;
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (index != -1) {
      // For -n the index has passed PropShell_check_prop_index, so the slot is known to hold a
      // property.
      convert_props_to_invar(dba, {PropDbAccessor_get_prop_at_index(dba, index)});
    } else if (formula != nullptr) {
      // The property made from the text is a temporary that serves as input for the conversion.
      // This function owns it and destroys it once the invariant has been derived.
      Prop_ptr prop = Prop_create_from_string(env, formula, type);
      if (prop == nullptr) {
        StreamMgr_print_error(
            streams, "Error while parsing formula: %s\nHave you set the correct formula type?\n",
            formula);
        result = 1;
        return;
      }
      convert_props_to_invar(dba, {prop});
      Prop_destroy(prop);
    } else {
      // The properties are gathered before any conversion starts. Converting adds invariants to
      // the same database, so converting inside the loop would let its size grow while it is being
      // walked. Slots without a property are skipped.
      std::vector<Prop_ptr> all;
      for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
        if (Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i)) all.push_back(p);
      }
      convert_props_to_invar(dba, all);
    }
  });
  return status != 0 ? 1 : result;
}

} // namespace

// Returns 0 if the index names a stored property, and otherwise prints the reason and returns 1.
// Three things are tested in turn: that the database has a range at all, that the index lies in
// it, and that the slot is filled.
int PropShell_check_prop_index(PropDbAccessor_ptr dba, int index) {
  TesselEnv_ptr env = dba->db->env;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  int first = -1;
  int last = -1;
  ProblemDbAccessor_get_indices_range(dba, &first, &last);
  // A bound still at -1 means there is no property to choose. The flattening flag then picks the
  // message: after flattening the model simply has no properties, before it the user is told which
  // command to run first.
  if (first == -1 || last == -1) {
    if (cmp_struct_get_flatten_hrc(Compile_phases(env)))
      StreamMgr_print_error(streams, "Error: there isn't any property available.\n");
    else
      StreamMgr_print_error(
          streams,
          "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
    return 1;
  }
  // Both ends belong to the range. With a range of 0 to 3, index 3 passes and index 4 is refused.
  if (index < first || index > last) {
    StreamMgr_print_output(
        streams, "Error: %d is not a valid property index, must be in the range [%d,%d].\n", index,
        first, last);
    return 1;
  }
  // An index within the range can still be a gap, so the range test alone is not enough for
  // callers that go on to use the property.
  if (PropDbAccessor_get_prop_at_index(dba, index) == nullptr) {
    StreamMgr_print_output(
        streams, "Error: %d is not a valid property index, as it does not contain a property\n",
        index);
    return 1;
  }
  return 0;
}

// Converts the text and then validates the number against the database, so a result other than -1
// can be used for a lookup directly. Text such as "abc" fails in the conversion, while "99" in a
// database of four properties fails in the range check; both are reported and give -1.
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

// Reports an unknown name itself, so that callers need only test for -1. A name that is found
// needs no further range check, as the index comes from the database.
int PropShell_get_prop_index_from_name(PropDbAccessor_ptr dba, const char* name) {
  const int index = PropDbAccessor_prop_parse_name(dba, name);
  if (index == -1)
    StreamMgr_print_error(TesselEnv_streams(dba->db->env), "No property named \"%s\"\n", name);
  return index;
}

void PropPkg_init_cmd(TesselEnv_ptr env) {
  // The rows point to the text constants above, and the table has static storage, so both remain
  // valid after this function has returned.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "show_property", .fp = CommandShowProperty, .texts = &SHOW_PROPERTY_TEXTS},
      {.name = "add_property", .fp = CommandAddProperty, .texts = &ADD_PROPERTY_TEXTS},
      {.name = "check_property", .fp = CommandCheckProperty, .texts = &CHECK_PROPERTY_TEXTS},
      {.name = "convert_property_to_invar",
       .fp = CommandConvertPropertyToInvar,
       .texts = &CONVERT_PROPERTY_TO_INVAR_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}

void PropPkg_quit_cmd(TesselEnv_ptr env) {
  // The names must match those registered in PropPkg_init_cmd. Removal stops at the first name
  // that Cmd_CommandRemove does not accept, and the names after it are then left alone.
  for (const char* name :
       {"show_property", "add_property", "check_property", "convert_property_to_invar"}) {
    if (!Cmd_CommandRemove(env, name)) return;
  }
}

// Parses "hmo:n:p:P:": 0 with the selection, 1 for a bad index or name
// (reported), 2 for a misuse (the caller prints the usage).
int PropShell_parse_selection(TesselEnv_ptr env, int argc, char** argv, PropShell_Selection& sel) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // Shared by -n, -P and -p, so a second choice of property is a misuse even if it repeats the
  // first.
  bool picked = false;
  for (int c; (c = Utils_getopt(&st, argc, argv, "hmo:n:p:P:")) != -1;) {
    switch (c) {
    case 'm':
      // The tests read the fields of sel directly, so the caller must pass it in with no file and
      // the pager off. Fields are filled as the options come, which means that after a result of 1
      // or 2 some of them may already be set.
      if (sel.file != nullptr) return 2;
      sel.pager = true;
      break;
    case 'o':
      if (sel.pager) return 2;
      sel.file = st.optarg;
      // The file is only noted and announced here; opening it is left to the caller.
      StreamMgr_print_output(streams, "Output to file: %s\n", sel.file);
      break;
    case 'n':
      if (picked) return 2;
      picked = true;
      sel.index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (sel.index == -1) return 1;
      break;
    case 'P':
      if (picked) return 2;
      picked = true;
      sel.index = PropShell_get_prop_index_from_name(dba, st.optarg);
      if (sel.index == -1) return 1;
      break;
    case 'p':
      if (picked) return 2;
      picked = true;
      // The formula is kept as text and not parsed, so an error in it does not show in the result
      // of this function.
      sel.formula = st.optarg;
      break;
    default:
      return 2;
    }
  }
  // Leftover arguments count as misuse. An empty command line gives 0 and leaves sel as the caller
  // set it up.
  return argc != st.optind ? 2 : 0;
}
