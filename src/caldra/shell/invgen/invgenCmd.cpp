// The command invgen_go: brings the model to the encoded stage, writes the
// flat model to "invgen_append.smv", sets up the invariant analysis
// (appending the fresh-variable declarations for the interval manager) and
// writes the analysis program to "my_tests/invgen_output.ml". Both files are
// written in full or the command fails.
#include "caldra/shell/invgen/invgenCmd.h"

#include "caldra/core/invgen/invgen.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The command turns its flags into the codes of an InvgenOptions, runs the model phases still
// missing and then produces two files in a fixed order. The flat model is written first, because
// Invgen_go is given that file's name and, for the box manager, an open stream that appends to it.
// The InvgenFPStruct it returns is then dumped as the analysis program. Files are held by
// FileOwner, which closes them on early returns, while close_checked is used where a lost write
// must turn into a failure.
constexpr const char* MODEL_COPY = "invgen_append.smv";
constexpr const char* PROGRAM = "my_tests/invgen_output.ml";

constexpr Cmd_CommandTexts INVGEN_GO_TEXTS = {
    .help = "Command invgen_go:\n\nusage: invgen_go -m \"box|oct|polka_l|polka_s|ppl_l|ppl_s\"\n"
            "[-h] | [-a \"std|guided|dyn\"] | [-b \"bdd|mtbdd\"] | [-s\nwidening_start] | [-d "
            "widening_descend]\n\nGenerates a new OCaml file that will use the libraries "
            "of\nFixPoint and [BDD]Apron to draw new sound invariants for the\ninput model. "
            "Option -m \"apron_man\" specifies which APRON\nmanager to use when dealing with "
            "integer and real typed\nvariables. It is mandatory to specify a manager. "
            "See\nInvgenFPStruct for an explanation of the other options.",
    .usage = "usage: invgen_go -m manager_name [-h] [-a analyis] [-b bddtype] [-s "
             "widening_start] [-d widening_descend]\n"
             "  -m manager_name\tuses the specified manager for the analysis,\n"
             "\t\t\tthat is one of [box, oct, polka_l, polka_s, ppl_l, ppl_s].\n"
             "\t\t\tUse ppl variants only if you have them installed and APRON configured.\n"
             "  -h \t\t\tPrints the command usage.\n"
             "  -a \t\t\tanalysis\tone of [std, guided, dyn], default std\n"
             "  -b \t\t\tbddtype\tone of [mtbdd, bdd], default mtbdd\n"
             "  -s widening_start\tthe first widening step in a strategy (default 1)\n"
             "  -d widening_descend\tthe maximum nb. of descending steps in a strategy (default "
             "2)\n",
};

// Registration and removal both walk this table, so a command added as a row is covered by both.
const Cmd_CommandRow INVGEN_COMMANDS[] = {
    {"invgen_go", CommandInvgenGo, &INVGEN_GO_TEXTS, true, 0},
};

struct Choice {
  const char* name;
  int value;
};
// The codes do not follow the order of the help text: polka_s is 2 and polka_l is 3. Code 0, box,
// is also tested by number in CommandInvgenGo, so it cannot be renumbered alone.
constexpr Choice MANAGERS[] = {{"box", 0},     {"oct", 1},   {"polka_s", 2},
                               {"polka_l", 3}, {"ppl_s", 4}, {"ppl_l", 5}};
constexpr Choice ANALYSES[] = {{"std", 0}, {"guided", 1}, {"dyn", 2}};
constexpr Choice FLAVOURS[] = {{"mtbdd", 0}, {"bdd", 1}};

// The table size is deduced from the array, so entries can be added without touching the callers.
// When the name is not found, the value is left as it was.
template <std::size_t N> bool choose(const Choice (&table)[N], const char* name, int* value) {
  for (const Choice& c : table) {
    if (std::strcmp(c.name, name) == 0) {
      *value = c.value;
      return true;
    }
  }
  return false;
}

// A decimal integer, blanks allowed after it; anything else leaves the
// value as it was.
void read_integer(const char* text, int* value) {
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The end pointer equals the start when there were no digits. The comparison with INT_MIN and
  // INT_MAX matters where long is wider than int, since the cast below would change the number.
  if (end == text || errno != 0 || v < INT_MIN || v > INT_MAX) return;
  // With "12  " the scan reaches the end and 12 is stored; with "12x" it stops at the x and the
  // old value stays. The cast is required because isspace is undefined for negative char values.
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end)))
    ++end;
  if (*end == '\0') *value = static_cast<int>(v);
}

// Serves the early returns, where the result of fclose is dropped. A file whose contents matter
// goes through close_checked.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
typedef std::unique_ptr<FILE, FileCloser> FileOwner;

// Closes the file; false after the write-error message when anything
// written did not reach it.
bool close_checked(StreamMgr_ptr streams, FileOwner& file, const char* name) {
  // Ownership is given up first, so that the deleter does not close the file a second time. The
  // owner must hold an open file, since the stream is used without a null test.
  FILE* f = file.release();
  const bool failed = std::ferror(f) != 0;
  // Buffered data may reach the disk only now, so a full disk can show up here with no earlier
  // error. The close is done even after a failed write, and ferror had to be asked before it,
  // while the stream was still valid.
  const bool closed = std::fclose(f) == 0;
  if (failed || !closed) {
    StreamMgr_print_error(streams, "Unable to write file \"%s\"", name);
    return false;
  }
  return true;
}

// Runs each phase of the model that is not done yet; a failing phase ends
// the command through the error manager.
void bring_model_forward(TesselEnv_ptr env) {
  struct Phase {
    int (*done)(cmp_struct_ptr);
    const char* command;
  };
  // The order is that of the model's stages, each building on the one before. If the model is
  // already read and flattened, only build_flat_model and encode_variables are run.
  const Phase phases[] = {{cmp_struct_get_read_model, "read_model"},
                          {cmp_struct_get_flatten_hrc, "flatten_hierarchy"},
                          {cmp_struct_get_build_flat_model, "build_flat_model"},
                          {cmp_struct_get_encode_variables, "encode_variables"}};
  for (const Phase& p : phases) {
    if (!p.done(Compile_phases(env)) && Cmd_CommandExecute(env, p.command) != 0)
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
}

} // namespace

void Invgen_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, INVGEN_COMMANDS);
}

void Invgen_quit_cmd(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : INVGEN_COMMANDS)
    Cmd_CommandRemove(env, row.name);
}

// Returns 0 only if both outputs were completed. A repeated flag is allowed and the last one wins,
// so "-m oct -m box" selects box.
int CommandInvgenGo(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  InvgenOptions options;
  bool has_manager = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hm:a:b:s:d:")) != -1) {
    switch (c) {
    case 'm':
      has_manager = true;
      if (!choose(MANAGERS, st.optarg, &options.manager)) {
        StreamMgr_print_error(streams, "Unknown manager: %s\n", st.optarg);
        return Cmd_CommandUsage(env, INVGEN_GO_TEXTS);
      }
      break;
    case 'a':
      if (!choose(ANALYSES, st.optarg, &options.strategy)) {
        StreamMgr_print_error(streams, "Unknown analysis: %s\n", st.optarg);
        return Cmd_CommandUsage(env, INVGEN_GO_TEXTS);
      }
      break;
    case 'b':
      if (!choose(FLAVOURS, st.optarg, &options.flavour)) {
        StreamMgr_print_error(streams, "Unknown bdd type: %s\n", st.optarg);
        return Cmd_CommandUsage(env, INVGEN_GO_TEXTS);
      }
      break;
    case 's':
      // A malformed number is not reported: the option keeps the value it had, here and for -d.
      read_integer(st.optarg, &options.widening_start);
      break;
    case 'd':
      read_integer(st.optarg, &options.widening_descend);
      break;
    default:
      return Cmd_CommandUsage(env, INVGEN_GO_TEXTS);
    }
  }
  if (st.optind < argc) {
    StreamMgr_print_error(streams, "You must specify a manager.\n");
    return Cmd_CommandUsage(env, INVGEN_GO_TEXTS);
  }
  // A separate marker is needed because code 0 is itself a manager, so the option's value cannot
  // show whether -m was given.
  if (!has_manager) return Cmd_CommandUsage(env, INVGEN_GO_TEXTS);

  bring_model_forward(env);
  // This has to come before the file is opened for appending, so that the declarations land after
  // the complete model.
  const std::string write = std::string("write_flat_model -o ") + MODEL_COPY;
  if (Cmd_CommandExecute(env, write.c_str()) != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);

  FileOwner copy;
  // Only the box manager appends to the model copy. For the others copy stays empty and Invgen_go
  // receives a null stream.
  if (options.manager == 0) {
    copy.reset(std::fopen(MODEL_COPY, "a"));
    if (copy == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\"", MODEL_COPY);
      return 1;
    }
  }
  std::unique_ptr<InvgenFPStruct> fp(Invgen_go(env, MODEL_COPY, copy.get(), options));
  if (fp == nullptr) return 1;
  int result = 0;
  // The appended text is flushed and checked before the program is written. A failure is
  // remembered but does not stop the dump, so the program file may exist although the command
  // returns 1.
  if (copy != nullptr && !close_checked(streams, copy, MODEL_COPY)) result = 1;
  // An existing program is overwritten. fopen creates no directories, so my_tests must already be
  // present in the working directory.
  FileOwner program(std::fopen(PROGRAM, "w"));
  if (program == nullptr) {
    StreamMgr_print_error(streams, "Unable to open file \"%s\"", PROGRAM);
    return 1;
  }
  if (Invgen_dump_analysis_setup(env, fp.get(), program.get()) != 0) result = 1;
  // The close runs even after a failed dump, so a write error is still reported, and either
  // failure is enough to make the result 1.
  if (!close_checked(streams, program, PROGRAM)) result = 1;
  return result;
}
