// The model-writing commands: the flat model in the model language (plain or
// anonymised), the flat model as a uDraw term file, the Boolean model and
// the models cut down to the cones of influence of properties. Each command
// opens its output, checks the phase it needs and leaves the writing to the
// compilation package; a fatal error while writing answers 1 and the file is
// still flushed and closed.
#include "tessel/shell/compile/compileCmd.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/build/compileReports.h"
#include "tessel/core/compile/build/compileWriteBool.h"
#include "tessel/core/compile/build/compileWriteCoi.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/compileWriteUdg.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/NodeAnonymizerST.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdio>
#include <string>

namespace {

FILE* error_stream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// True from verbosity 1 upwards. The writers below use it for the pair of progress messages around
// the writing.
bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
}

// The output of a writing command: the named file (opened at once for
// writing) or the output stream; flushed, and closed when it is a file, on
// every way out.
class CommandOutput {
public:
  // A null file selects the output stream, and the name then reads "stdout" for the progress
  // messages. The name is copied, so it does not depend on the lifetime of the caller's string.
  // The constructor cannot report failure by a result: callers must test get() for null before
  // they write.
  CommandOutput(TesselEnv_ptr env, const char* file) : name_(file != nullptr ? file : "stdout") {
    if (file == nullptr) {
      out_ = StreamMgr_get_output_stream(TesselEnv_streams(env));
      return;
    }
    // Mode "w" creates the file or empties an existing one right here, before a single line of the
    // model is produced.
    out_ = std::fopen(file, "w");
    // Ownership follows the successful open: it stays false for the shared output stream and after
    // a failed open, and those are the cases in which nothing may be closed.
    owned_ = out_ != nullptr;
    if (out_ == nullptr)
      StreamMgr_print_error(TesselEnv_streams(env), "Unable to open file \"%s\".\n", file);
  }
  // A failed open leaves nothing to do, and the null test is needed because fflush(nullptr) would
  // flush every open output stream. The shared output stream is flushed but left open, since the
  // shell goes on using it.
  ~CommandOutput() {
    if (out_ == nullptr) return;
    std::fflush(out_);
    if (owned_) std::fclose(out_);
  }
  // A copy would hold the same FILE*, and the second destructor would close it again, so copying
  // is ruled out.
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;
  // Null exactly when a named file could not be opened; the message has been printed by then, so
  // callers just return 1. The pointer stays owned by this object and must not be closed by the
  // caller.
  FILE* get() const { return out_; }
  const char* name() const { return name_.c_str(); }

private:
  FILE* out_ = nullptr;
  bool owned_ = false;
  std::string name_;
};

// Fetches the hierarchy from the environment on each call. Callers do so only after their
// flattening check has passed, since the value comes from that phase.
FlatHierarchy_ptr flat_hierarchy(TesselEnv_ptr env) {
  return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
}

// The -m described here acts only together with -A: the plain writer has no map to leave out.
constexpr Cmd_CommandTexts WRITE_FLAT_MODEL_TEXTS = {
    .help = "Command write_flat_model: writes the flattened model\n"
            "\n"
            "usage: write_flat_model [-h] [-A] [-m] [-o filename]\n"
            "\n"
            "Writes the flattened model in the model language: one module main holding\n"
            "every variable, define, assignment, constraint and specification, with\n"
            "every name fully qualified. The hierarchy must have been flattened.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes to the file instead of the option output_flatten_model_file\n"
            "        (or the output stream when that is unset).\n"
            "\n"
            "    -A\n"
            "\n"
            "        Replaces every identifier and property name by an anonymous one and\n"
            "        prints the map from the original names on the output stream.\n"
            "\n"
            "    -m\n"
            "\n"
            "        With -A, leaves out the map.\n",
    .usage = "usage: write_flat_model [-h] [-A] [-m] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\"\n"
             "  -A Write the model using variables and defines rewriting to make it "
             "anonimized.\n"
             "  -m Disable printing of key map when writing anonimized model\n",
};

// The target starts as the configured file and each -o replaces it, so the last one counts. The
// output object is created outside the protected block, so its destructor flushes and closes the
// file after the block has ended, whether the writing succeeded or stopped at a fatal error.
int CommandWriteFlatModel(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* file = get_output_flatten_model_file(opts);
  bool anonymize = false;
  // On by default and passed on only in the anonymising branch, so -m without -A is accepted and
  // changes nothing.
  bool print_map = true;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hAo:m")) != -1) {
    switch (c) {
    case 'A':
      anonymize = true;
      break;
    case 'm':
      print_map = false;
      break;
    case 'o':
      file = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, WRITE_FLAT_MODEL_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, WRITE_FLAT_MODEL_TEXTS);

  CommandOutput out(env, file);
  // The constructor has already reported the failed open, so no second message is needed.
  if (out.get() == nullptr) return 1;
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;
  if (verbose(env))
    Logger_log(TesselEnv_logger(env), "Writing flat model into file \"%s\"..", out.name());

  SymbTable_ptr symbols = TesselEnv_symb_table(env);
  int result = 0;
  // Fatal errors raised by the writers end up here as a nonzero status instead of leaving the
  // command. Everything that can raise one, the lookup of the layer names included, is therefore
  // done inside the block.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    array_t* layers = SymbTable_get_class_layer_names(symbols, nullptr);
    if (anonymize) {
      NodeAnonymizerST_ptr anonymizer = NodeAnonymizerST_create(env, nullptr, 1000, symbols);
      // A local guard that destroys the anonymiser at the end of this branch. It is declared right
      // after the creation and before the writer runs, so the anonymiser outlives the call that
      // uses it.
      struct Release {
        NodeAnonymizerST_ptr a;
        ~Release() { NodeAnonymizerST_destroy(a); }
      } release{anonymizer};
      // Takes the same model, layers and module header as the plain writer, plus the anonymiser
      // and the choice about the map. A change to what gets written usually has to be made in both
      // calls.
      Compile_WriteObfuscatedFlattenModel(env, out.get(), symbols, layers, "MODULE main",
                                          flat_hierarchy(env), print_map, true,
                                          NODE_ANONYMIZER_BASE(anonymizer));
    } else {
      Compile_WriteFlattenModel(env, out.get(), symbols, layers, "MODULE main", flat_hierarchy(env),
                                true);
    }
    // Stands inside the protected block so that it is reached only when the writer has returned
    // normally. After a fatal error the opening message remains without its ending.
    if (verbose(env)) Logger_log(TesselEnv_logger(env), ".. done.\n");
  });
  // Any nonzero status is folded into 1, so callers see just 0 or 1 from this command.
  if (status != 0) result = 1;
  return result;
}

// Options "ho:" of the writers that take only an output file: false on -h,
// an unknown option or words left over; file keeps its default without -o.
bool parse_output_file(int argc, char** argv, const char** file) {
  // The shared option reader insists on reporting whether the option was seen. The writers have no
  // use for that: an untouched default in file tells them all they need.
  bool given = false;
  return Compile_read_single_option(argc, argv, "o:", &given, file);
}

constexpr Cmd_CommandTexts WRITE_FLAT_MODEL_UDG_TEXTS = {
    .help = "Command write_flat_model_udg: draws the flattened model for uDraw(Graph)\n"
            "\n"
            "usage: write_flat_model_udg [-h] [-o filename]\n"
            "\n"
            "Writes the flattened model as a uDraw(Graph) term list: variables,\n"
            "defines, assignments, constraints and fairness conditions, with shared\n"
            "sub-expressions drawn once. The hierarchy must have been flattened.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes to the file instead of the option output_flatten_model_file\n"
            "        (or the output stream when that is unset).\n",
    .usage = "usage: write_flat_model_udg [-h] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\"\n",
};

// Takes its default from the same option as write_flat_model. When both commands run without -o
// and that option names a file, the later one replaces the output of the earlier one.
int CommandWriteFlatModelUdg(TesselEnv_ptr env, int argc, char** argv) {
  const char* file = get_output_flatten_model_file(OptsHandler_get_instance(env));
  if (!parse_output_file(argc, argv, &file))
    return Cmd_CommandUsage(env, WRITE_FLAT_MODEL_UDG_TEXTS);

  CommandOutput out(env, file);
  if (out.get() == nullptr) return 1;
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;
  if (verbose(env))
    Logger_log(TesselEnv_logger(env), "Writing flat model udg into file \"%s\"..", out.name());
  SymbTable_ptr symbols = TesselEnv_symb_table(env);
  // Status 0 means that the writer came back normally. The output object lies outside the block
  // here too, so the file is closed after a fatal error as well.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    Compile_WriteFlattenModel_udg(env, out.get(), symbols,
                                  SymbTable_get_class_layer_names(symbols, nullptr), "MODULE main",
                                  flat_hierarchy(env));
    if (verbose(env)) Logger_log(TesselEnv_logger(env), ".. done.\n");
  });
  return status != 0 ? 1 : 0;
}

constexpr Cmd_CommandTexts WRITE_BOOLEAN_MODEL_TEXTS = {
    .help = "Command write_boolean_model: writes the Boolean model\n"
            "\n"
            "usage: write_boolean_model [-h] [-o filename]\n"
            "\n"
            "Writes the Boolean machine of the model in the model language: the bits of\n"
            "the encoded variables, each scalar variable as a define of its encoding,\n"
            "the constraints over the bits and the booleanised specifications. The\n"
            "Boolean model is built first when missing.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes to the file instead of the option output_boolean_model_file\n"
            "        (or the output stream when that is unset).\n",
    .usage = "usage: write_boolean_model [-h] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\".\n",
};

// Needs the Boolean machine and not just the flattened model. Its check may first build that
// machine, which can take far longer than the writing and leaves the machine in place for later
// commands.
int CommandWriteBooleanModel(TesselEnv_ptr env, int argc, char** argv) {
  const char* file = get_output_boolean_model_file(OptsHandler_get_instance(env));
  if (!parse_output_file(argc, argv, &file))
    return Cmd_CommandUsage(env, WRITE_BOOLEAN_MODEL_TEXTS);

  CommandOutput out(env, file);
  if (out.get() == nullptr) return 1;
  if (Compile_check_if_bool_model_was_built(env, error_stream(env), true) != 0) return 1;
  // The writer gets the name as well as the open stream. The name is null when the output stream
  // is used, and the writer's own result is returned unchanged.
  return Compile_write_model_flat_bool(env, file, out.get());
}

constexpr Cmd_CommandTexts WRITE_COI_MODEL_TEXTS = {
    .help = "Command write_coi_model: writes the model cut down to cones of influence\n"
            "\n"
            "usage: write_coi_model [-h] [-o filename] [-n \"index\" | -p \"expr\"| -P "
            "\"name\"] [-c | -l | -i | -s | -q] [-C] [-g]\n"
            "\n"
            "Writes, for one property or for each group of properties that share a cone\n"
            "of influence, the model restricted to the cone with those properties as its\n"
            "only specifications, or only the cone's variables. Groups written to a file\n"
            "go to one file each, named after the file with the group's number.\n"
            "\n"
            "Command options:\n"
            "    -n idx, -P name, -p expr\n"
            "\n"
            "        The property of the index, of the name, or the given one (with its type).\n"
            "\n"
            "    -c, -l, -i, -s, -q\n"
            "\n"
            "        Only CTL, LTL, invariant, PSL or COMPUTE properties.\n"
            "\n"
            "    -C\n"
            "\n"
            "        Only the list of the cone's variables.\n"
            "\n"
            "    -g\n"
            "\n"
            "        One model for the union of the cones of the properties.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes to the file (one file per group: filename.0, filename.1, ...).\n",
    .usage = "usage: write_coi_model [-h] [-o filename] [-n \"index\" | -p \"expr\"| -P "
             "\"name\"] [-c | -l | -i | -s | -q] [-C] [-g]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -n idx\tWrites COI model for property with index \"idx\"\n"
             "  -p expr\tWrites COI model for the given property. The property type has to be "
             "specified\n"
             "  -P name\tWrites COI model for property named \"name\"\n"
             "  -C \t\tOnly print the list of variables in the COI\n"
             "  -g \t\tGroups properties COI and generates one model\n"
             "  -i \t\tWrite COI model only for INVAR properties\n"
             "  -l \t\tWrite COI model only for LTL properties\n"
             "  -s \t\tWrite COI model only for PSL properties\n"
             "  -q \t\tWrite COI model only for COMPUTE properties\n"
             "  -c \t\tWrite COI model only for CTL properties\n"
             "  -o filename\tWrites output to \"filename\".\n",
};

// An OStream over the named file (or the output stream); null after the
// message when the file cannot be created. Closed (a file) on destruction.
class CoiOutput {
public:
  // Starts from the output stream and replaces it only when a file is named. On a failed open the
  // constructor returns before it creates the wrapper, so get() stays null and the caller answers
  // 1.
  CoiOutput(TesselEnv_ptr env, const char* file) {
    FILE* f = StreamMgr_get_output_stream(TesselEnv_streams(env));
    if (file != nullptr) {
      f = std::fopen(file, "w");
      if (f == nullptr) {
        StreamMgr_print_error(TesselEnv_streams(env), "Cannot open file '%s' for writing\n", file);
        return;
      }
    }
    out_ = OStream_create(f);
  }
  ~CoiOutput() {
    // The wrapper exists only after a successful construction, so a failed open leaves nothing to
    // destroy.
    if (out_ != nullptr) OStream_destroy(out_);
  }
  // Copies would destroy the same wrapper twice.
  CoiOutput(const CoiOutput&) = delete;
  CoiOutput& operator=(const CoiOutput&) = delete;
  OStream_ptr get() const { return out_; }

private:
  OStream_ptr out_ = nullptr;
};

// Reads the options into one of three jobs. A single property, chosen by -n or -P or given by -p,
// is reduced to an index and written with its own cone; -g writes one model for the united cones;
// otherwise each group of properties gets its own model. The type narrows the last two jobs, while
// for -p it says how to read the expression.
int CommandWriteCoiModel(TesselEnv_ptr env, int argc, char** argv) {
  PropDbAccessor_ptr db = TesselEnv_prop_db(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The value -1 means that no single property is selected. It decides between the jobs after the
  // options are read, so every lookup that yields -1 must return at once, or a failed choice would
  // turn into writing all properties.
  int index = -1;
  const char* text = nullptr;
  const char* file = nullptr;
  Prop_Type type = Prop_NoType;
  bool by_property = false; // -n or -P
  bool only_list = false;
  bool grouped = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:p:P:n:qclisCg")) != -1) {
    switch (c) {
    case 'n':
    case 'P':
      // An indexed or named property already has a type, so -n and -P tolerate neither a type nor
      // -p, in either order: "-n 0 -l" is stopped by the type case, "-l -n 0" by this test.
      if (by_property || text != nullptr || type != Prop_NoType)
        return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
      by_property = true;
      if (c == 'n') {
        index = PropShell_get_prop_index_from_string(db, st.optarg);
        if (index == -1) return 1;
      } else {
        index = PropShell_get_prop_index_from_name(db, st.optarg);
        if (index == -1) return 1;
      }
      break;
    case 'p':
      // A type seen earlier is no obstacle here, because -p needs one: "-l -p expr" and "-p expr
      // -l" are both accepted.
      if (by_property || text != nullptr) return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
      text = st.optarg;
      break;
    case 'c':
    case 'l':
    case 'i':
    case 's':
    case 'q':
      // Only one type may be given, and even the same one twice is refused. The test leaves out
      // text on purpose, since -p must be combined with a type.
      if (by_property || type != Prop_NoType) return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
      type = c == 'c'   ? Prop_Ctl
             : c == 'l' ? Prop_Ltl
             : c == 'i' ? Prop_Invar
             : c == 's' ? Prop_Psl
                        : Prop_Compute;
      break;
    case 'C':
      // The variable list and the united model exclude each other, and repeating either is refused
      // as well. Later code can thus rely on only_list being false whenever grouped is true.
      if (only_list || grouped) return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
      only_list = true;
      break;
    case 'g':
      if (only_list || grouped) return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
      grouped = true;
      break;
    case 'o':
      // Unlike in write_flat_model, a second -o is an error here and does not replace the first.
      if (file != nullptr) return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
      file = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;

  FlatHierarchy_ptr fh = flat_hierarchy(env);
  SymbTable_ptr symbols = TesselEnv_symb_table(env);
  if (text != nullptr) {
    // Can be tested only after all options are read, because the type may follow the expression on
    // the command line.
    if (type == Prop_NoType) {
      StreamMgr_print_error(
          streams, "No property type specified. Use one of the -l, -i, -s, -c or -q options\n");
      return Cmd_CommandUsage(env, WRITE_COI_MODEL_TEXTS);
    }
    // The expression becomes a property in the database and is known by its index from here on, so
    // the branch below serves -p in the same way as -n and -P. The new property is still there
    // after the command ends.
    index = PropDbAccessor_prop_parse_and_add(db, symbols, text, type, Nil);
    if (index == -1) return 1;
  }
  // An index was found or created, so exactly one property is written. Neither the type nor -g is
  // consulted any more.
  if (index != -1) {
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(db, index);
    Set_t cone = Prop_compute_cone(prop, fh, symbols);
    // Releases the cone on each way out of this branch, including the return after a failed open.
    // The output object is declared later and is therefore destroyed first, while the cone still
    // exists.
    struct Release {
      Set_t s;
      ~Release() { Set_ReleaseSet(s); }
    } release{cone};
    CoiOutput out(env, file);
    if (out.get() == nullptr) return 1;
    // Both writers take a list of properties, here with a single element. The list form needs only
    // the cone, the full model also the hierarchy to cut down.
    if (only_list)
      Compile_write_coi_prop(env, cone, {prop}, out.get());
    else
      Compile_write_coi_prop_fsm(env, fh, cone, {prop}, out.get());
    OStream_flush(out.get());
    return 0;
  }
  // One model means one file, so it can be opened here. A type of Prop_NoType lets properties of
  // every type contribute to the union.
  if (grouped) {
    CoiOutput out(env, file);
    if (out.get() == nullptr) return 1;
    Compile_write_global_coi_fsm(env, fh, type, out.get());
    return 0;
  }
  // The name is handed over unopened, because the number of files is known only once the
  // properties are grouped: with "-o m.smv" and two groups the files are m.smv.0 and m.smv.1.
  // Opening it here would create an extra file under the bare name.
  return Compile_write_properties_coi(env, fh, type, only_list, file);
}

} // namespace

// Binds each command name to its function and its texts. The table has static storage, so its rows
// outlive this call, and it can be constexpr because the texts it points to are constants at file
// scope. A new writing command needs a row here, with the texts that its function passes to
// Cmd_CommandUsage.
void Compile_init_write_cmd(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "write_flat_model",
       .fp = CommandWriteFlatModel,
       .texts = &WRITE_FLAT_MODEL_TEXTS,
       .reentrant = true},
      {.name = "write_flat_model_udg",
       .fp = CommandWriteFlatModelUdg,
       .texts = &WRITE_FLAT_MODEL_UDG_TEXTS,
       .reentrant = true},
      {.name = "write_boolean_model",
       .fp = CommandWriteBooleanModel,
       .texts = &WRITE_BOOLEAN_MODEL_TEXTS,
       .reentrant = true},
      {.name = "write_coi_model",
       .fp = CommandWriteCoiModel,
       .texts = &WRITE_COI_MODEL_TEXTS,
       .reentrant = true},
  };
  Cmd_CommandAddTable(env, commands);
}
