// The model-writing commands: the flat model in the model language (plain or
// anonymised), the flat model as a uDraw term file, the Boolean model and
// the models cut down to the cones of influence of properties. Each command
// opens its output, checks the phase it needs and leaves the writing to the
// compilation package; a fatal error while writing answers 1 and the file is
// still flushed and closed.
#include "tessel/shell/compile/compileCmd.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/build/compileWriteBool.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/compileWriteUdg.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/utils/NodeList.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/anonymizers/NodeAnonymizerST.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <string>

namespace {

FILE* error_stream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
}

// The output of a writing command: the named file (opened at once for
// writing) or the output stream; flushed, and closed when it is a file, on
// every way out.
class CommandOutput {
public:
  CommandOutput(TesselEnv_ptr env, const char* file) : name_(file != nullptr ? file : "stdout") {
    if (file == nullptr) {
      out_ = StreamMgr_get_output_stream(TesselEnv_streams(env));
      return;
    }
    out_ = std::fopen(file, "w");
    owned_ = out_ != nullptr;
    if (out_ == nullptr)
      StreamMgr_print_error(TesselEnv_streams(env), "Unable to open file \"%s\".\n", file);
  }
  ~CommandOutput() {
    if (out_ == nullptr) return;
    std::fflush(out_);
    if (owned_) std::fclose(out_);
  }
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;
  FILE* get() const { return out_; }
  const char* name() const { return name_.c_str(); }

private:
  FILE* out_ = nullptr;
  bool owned_ = false;
  std::string name_;
};

FlatHierarchy_ptr flat_hierarchy(TesselEnv_ptr env) {
  return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
}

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

int CommandWriteFlatModel(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* file = get_output_flatten_model_file(opts);
  bool anonymize = false;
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
  if (out.get() == nullptr) return 1;
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;
  if (verbose(env))
    Logger_log(TesselEnv_logger(env), "Writing flat model into file \"%s\"..", out.name());

  SymbTable_ptr symbols = TesselEnv_symb_table(env);
  int result = 0;
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    array_t* layers = SymbTable_get_class_layer_names(symbols, nullptr);
    if (anonymize) {
      NodeAnonymizerST_ptr anonymizer = NodeAnonymizerST_create(env, nullptr, 1000, symbols);
      struct Release {
        NodeAnonymizerST_ptr a;
        ~Release() { NodeAnonymizerST_destroy(a); }
      } release{anonymizer};
      Compile_WriteObfuscatedFlattenModel(env, out.get(), symbols, layers, "MODULE main",
                                          flat_hierarchy(env), print_map, true,
                                          NODE_ANONYMIZER_BASE(anonymizer));
    } else {
      Compile_WriteFlattenModel(env, out.get(), symbols, layers, "MODULE main", flat_hierarchy(env),
                                true);
    }
    if (verbose(env)) Logger_log(TesselEnv_logger(env), ".. done.\n");
  });
  if (status != 0) result = 1;
  return result;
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

int CommandWriteFlatModelUdg(TesselEnv_ptr env, int argc, char** argv) {
  const char* file = get_output_flatten_model_file(OptsHandler_get_instance(env));
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:")) != -1) {
    if (c != 'o') return Cmd_CommandUsage(env, WRITE_FLAT_MODEL_UDG_TEXTS);
    file = st.optarg;
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, WRITE_FLAT_MODEL_UDG_TEXTS);

  CommandOutput out(env, file);
  if (out.get() == nullptr) return 1;
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;
  if (verbose(env))
    Logger_log(TesselEnv_logger(env), "Writing flat model udg into file \"%s\"..", out.name());
  SymbTable_ptr symbols = TesselEnv_symb_table(env);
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

// The layers a Boolean model is written over: each layer of the default
// class committed to the Boolean encoding, followed by its layer of bits.
NodeList_ptr boolean_layers(TesselEnv_ptr env, SymbTable_ptr st) {
  BoolEnc_ptr benc = TesselEnv_bool_enc(env);
  NodeList_ptr layers = NodeList_create();
  array_t* names = SymbTable_get_class_layer_names(st, nullptr);
  for (int i = 0; names != nullptr && i < array_n(names); ++i) {
    const char* name = array_fetch(const char*, names, i);
    if (!BaseEnc_layer_occurs(BASE_ENC(benc), name)) continue;
    for (const char* n : {name, BoolEnc_scalar_layer_to_bool_layer(benc, name)}) {
      if (n == nullptr || !BaseEnc_layer_occurs(BASE_ENC(benc), n)) continue;
      node_ptr layer = reinterpret_cast<node_ptr>(SymbTable_get_layer(st, n));
      if (layer != Nil && !NodeList_belongs_to(layers, layer)) NodeList_append(layers, layer);
    }
  }
  return layers;
}

// Writes the Boolean machine with the BDD encoding, then writes the
// variable order when reorderings happened and an order file is set.
int write_boolean_model(TesselEnv_ptr env, FILE* out, bool to_file) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    NodeList_ptr layers = boolean_layers(env, BaseEnc_get_symb_table(BASE_ENC(enc)));
    struct Release {
      NodeList_ptr l;
      ~Release() { NodeList_destroy(l); }
    } release{layers};
    Compile_WriteBoolModel(env, out, enc, layers, "MODULE main", TesselEnv_bool_fsm(env), true);
  });
  const char* order_file = get_output_order_file(opts);
  if (BddEnc_get_reordering_count(enc) > 0 && order_file != nullptr && to_file) {
    BddEnc_write_var_ordering(enc, order_file, opt_write_order_dumps_bits(opts));
    StreamMgr_print_error(TesselEnv_streams(env),
                          "%d reordering(s) occurred. Dumped variable ordering to '%s'\n",
                          BddEnc_get_reordering_count(enc), order_file);
    BddEnc_reset_reordering_count(enc);
  }
  return status != 0 ? 1 : 0;
}

int CommandWriteBooleanModel(TesselEnv_ptr env, int argc, char** argv) {
  const char* file = get_output_boolean_model_file(OptsHandler_get_instance(env));
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:")) != -1) {
    if (c != 'o') return Cmd_CommandUsage(env, WRITE_BOOLEAN_MODEL_TEXTS);
    file = st.optarg;
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, WRITE_BOOLEAN_MODEL_TEXTS);

  CommandOutput out(env, file);
  if (out.get() == nullptr) return 1;
  if (Compile_check_if_bool_model_was_built(env, error_stream(env), true) != 0) return 1;
  if (verbose(env))
    Logger_log(TesselEnv_logger(env), "Writing boolean model into file \"%s\"..", out.name());
  const int result = write_boolean_model(env, out.get(), file != nullptr);
  if (verbose(env)) Logger_log(TesselEnv_logger(env), ".. done.\n");
  return result;
}

} // namespace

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
  };
  Cmd_CommandAddTable(env, commands);
}
