// Problem dumps in DIMACS, da Vinci and GDL form.
#include "tessel/core/bmc/bmcDump.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselCoreIdentity.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/utils/utils_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// error is an errno value, turned into text by strerror; kind names the dump format in the last
// line of the box. Nothing is thrown, so a failed dump does not stop the solving that follows.
void warning_box(TesselEnv_ptr env, const std::string& name, int error, const char* kind) {
  StreamMgr_print_output(TesselEnv_streams(env),
                         "\n*************    WARNING    *************\n"
                         " An error has occurred when writing the file \"%s\".\n"
                         " (error was '%s')\n"
                         " %s dumping aborted.\n"
                         "*************  END WARNING  *************\n\n",
                         name.c_str(), std::strerror(error), kind);
}

// The file opened for writing, or null after the warning box.
FILE* open_dump(TesselEnv_ptr env, const std::string& name, const char* kind) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 1))
    Logger_log(TesselEnv_logger(env), "\nOpening file '%s' for writing...\n", name.c_str());
  // errno is cleared so that a failure does not report a stale value from an earlier call; if
  // fopen fails without setting it, EINVAL is reported. The caller closes the file.
  errno = 0;
  FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) warning_box(env, name, errno != 0 ? errno : EINVAL, kind);
  return file;
}

} // namespace

// The table keeps pointers into loop_ and stripped_, and to the input file name held by the
// options, so the record must outlive its use. A copy's table would point into the first object,
// which is why copying is deleted.
BmcDumpMacros::BmcDumpMacros(TesselEnv_ptr env, int k, int l, int prop_index) {
  Bmc_Utils_ConvertLoopFromInteger(l, loop_, sizeof loop_);
  const char* input = get_input_file(OptsHandler_get_instance(env));
  // The buffer has the length of the input name plus the terminator, enough because stripping
  // leaves no more than the name itself. Without an input file it is one terminator, so "@f"
  // expands to nothing.
  stripped_.assign(input != nullptr ? std::strlen(input) + 1 : 1, '\0');
  if (input != nullptr) Utils_StripPathNoExtension(input, stripped_.data());
  // A text macro, or a number macro when there is no text.
  const auto macro = [](const char* symbol, const char* text, int number) {
    SubstString s{};
    s.symbol = symbol;
    s.value.type = text != nullptr ? sv_string : sv_integer;
    if (text != nullptr)
      s.value.assign.string = text;
    else
      s.value.assign.integer = number;
    s.format = text != nullptr ? "%s" : "%d";
    return s;
  };
  // This entry must come first and the last one must come last. With k = 10, "@@k" becomes the
  // placeholder followed by "k", which "@k" no longer matches, and finally "@k"; expanding "@k"
  // first would give "@10".
  table_[0] = macro("@@", "\1", 0);
  table_[1] = macro("@F", input != nullptr ? input : "", 0);
  table_[2] = macro("@f", stripped_.data(), 0);
  table_[3] = macro("@k", nullptr, k);
  table_[4] = macro("@l", loop_, 0);
  // An index of -1 selects the text "undef"; other indexes leave the text null, so macro takes the
  // number branch.
  table_[5] = macro("@n", prop_index == -1 ? "undef" : nullptr, prop_index);
  table_[6] = macro("\1", "@", 0);
}

// Expands the template, adds the extension and writes the problem in the chosen form. With the
// template "@f_k@k", a model file "m.smv" and k = 3, the DIMACS dump goes to "m_k3.dimacs".
// Failures to expand or open are reported and end the dump, and the caller gets no status back.
void Bmc_Dump_WriteProblem(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, Prop_ptr prop, int k, int l,
                           Bmc_DumpType dump_type, const char* dump_fname_template) {
  if (dump_type == BMC_DUMP_NONE) return;
  TesselEnv_ptr env = be_enc->environment;
  const BmcDumpMacros macros(env, k, l, Prop_get_index(prop));
  std::string name;
  // The length test applies to the expanded name without its extension, which is appended further
  // down.
  if (!Bmc_Utils_ExpandMacrosInFilename(dump_fname_template, macros.table(), macros.size(),
                                        &name)) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: the dump file name made from \"%s\" is longer than %zu "
                          "characters; nothing was dumped.\n",
                          dump_fname_template, BMC_UTILS_MAX_FILENAME);
    return;
  }
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  switch (dump_type) {
  case BMC_DUMP_DIMACS: {
    name += ".dimacs";
    FILE* file = open_dump(env, name, "DIMACS");
    if (file == nullptr) return;
    // An invariant problem speaks of a state and its successor, so its variable table covers times
    // 0..1 whatever k is.
    Bmc_Dump_DimacsProblem(be_enc, cnf, Prop_get_type(prop) == Prop_Invar ? 1 : k, file);
    std::fclose(file);
    return;
  }
  case BMC_DUMP_DA_VINCI:
  case BMC_DUMP_GDL: {
    const bool davinci = dump_type == BMC_DUMP_DA_VINCI;
    name += davinci ? ".davinci" : ".gdl";
    FILE* file = open_dump(env, name, davinci ? "DA VINCI" : "GDL");
    if (file == nullptr) return;
    // The graph forms draw the circuit the CNF was made from, not its clauses.
    if (davinci)
      Be_DumpDavinci(mgr, Be_Cnf_GetOriginalProblem(cnf), file);
    else
      Be_DumpGdl(mgr, Be_Cnf_GetOriginalProblem(cnf), file);
    if (opt_verbose_level_gt(OptsHandler_get_instance(env), 1))
      Logger_log(TesselEnv_logger(env), "%s\n", name.c_str());
    std::fclose(file);
    return;
  }
  default:
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "Bmc_DumpProblem: Unexpected value in dump_type");
  }
}

// Writes comment lines that map CNF variables to model variables and times, then the header and
// the clauses. The file stays open for the caller. The formula literal, which the clauses merely
// define, is written as a unit clause so that the file states the problem itself.
void Bmc_Dump_DimacsProblem(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, int length, FILE* dimacsfile) {
  TesselEnv_ptr env = be_enc->environment;
  Logger_ptr logger = TesselEnv_logger(env);
  const bool verbose = opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
  if (verbose)
    Logger_log(logger, "Dumping problem to Dimacs file (problem length is %d)\n", length);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);

  std::fprintf(dimacsfile, "c BMC problem generated by %s\n", TesselCore_get_tool_name());
  std::fprintf(dimacsfile,
               "c Time steps from 0 to %d, %d State Variables, %d Frozen Variables and %d Input "
               "Variables\n",
               length, BeEnc_get_state_vars_num(be_enc), BeEnc_get_frozen_vars_num(be_enc),
               BeEnc_get_input_vars_num(be_enc));
  std::fprintf(dimacsfile, "c Model to Dimacs Conversion Table\n");
  // Next-state variables are left out of the table: the next value at time t is the current value
  // at t + 1, which is listed there.
  const int kinds = BE_VAR_TYPE_CURR | BE_VAR_TYPE_FROZEN | BE_VAR_TYPE_INPUT;
  for (int t = 0; t <= length; ++t) {
    std::fprintf(dimacsfile, "c \n");
    std::fprintf(dimacsfile, "c @@@@@ Time %d\n", t);
    for (int v = BeEnc_get_first_untimed_var_index(be_enc, kinds);
         BeEnc_is_var_index_valid(be_enc, v); v = BeEnc_get_next_var_index(be_enc, v, kinds)) {
      // A frozen variable has one value for the whole path, so it is listed at time 0 alone.
      if (t > 0 && BeEnc_is_index_untimed_frozen(be_enc, v)) continue;
      // Inputs label transitions and no transition leaves the last state, so the last time has
      // none; with length 0 no input is listed.
      if (t == length && BeEnc_is_index_untimed_input(be_enc, v)) continue;
      const int cnf_var =
          Be_BeIndex2CnfLiteral(mgr, Be_Var2Index(mgr, BeEnc_index_to_timed(be_enc, v, t)));
      // Zero means that this timed variable got no CNF variable, so there is nothing to map.
      if (cnf_var == 0) continue;
      std::fprintf(dimacsfile, "c CNF variable %d => Time %d, Model Variable ", cnf_var, t);
      print_node(printer, dimacsfile, BeEnc_index_to_name(be_enc, v));
      std::fprintf(dimacsfile, "\n");
    }
  }
  std::fprintf(dimacsfile, "c \n");
  std::fprintf(dimacsfile, "c Beginning of the DIMACS dumping\n");
  std::fprintf(dimacsfile, "c model %lu\n", static_cast<unsigned long>(Be_Cnf_GetVarsNumber(cnf)));
  std::fprintf(dimacsfile, "c ");
  // the variables met last first
  const std::vector<int>& vars = Be_Cnf_GetVarsList(cnf);
  // Walks the list backwards and ends it with 0, as a clause line would.
  for (auto v = vars.rbegin(); v != vars.rend(); ++v)
    std::fprintf(dimacsfile, "%ld ", static_cast<long>(*v));
  std::fprintf(dimacsfile, "0\n");

  const Rbc_Clauses& clauses = *Be_Cnf_GetClauses(cnf);
  const int formula = Be_Cnf_GetFormulaLiteral(cnf);
  // A formula literal of INT_MAX marks a constant problem: with clauses present it is the false
  // constant, without clauses the true one.
  if (formula == INT_MAX && !clauses.empty()) {
    // The two unit clauses name variable 1, which the header must cover.
    std::fprintf(dimacsfile, "p cnf %d 2\n", std::max(Be_Cnf_GetMaxVarIndex(cnf), 1));
    // An unsatisfiable pair, variable 1 and its negation, stands for falsity. With a largest
    // variable index of 0 the header reads "p cnf 1 2".
    std::fprintf(dimacsfile, "c Warning: the false constant is printed out\n");
    std::fprintf(dimacsfile, "1 0\n");
    std::fprintf(dimacsfile, "-1 0\n");
  } else if (formula == INT_MAX) {
    // No clauses at all is satisfiable by definition, which is how truth is written.
    std::fprintf(dimacsfile, "p cnf %d 0\n", Be_Cnf_GetMaxVarIndex(cnf));
    std::fprintf(dimacsfile, "c Warning: the true constant is printed out\n");
  } else {
    // The count includes the unit clause of the formula literal: 5 clauses in the CNF give 6 in
    // the header, matching the lines that follow.
    std::fprintf(dimacsfile, "p cnf %d %lu\n", Be_Cnf_GetMaxVarIndex(cnf),
                 static_cast<unsigned long>(Be_Cnf_GetClausesNumber(cnf) + 1));
    std::fprintf(dimacsfile, "%d 0\n", formula);
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      // Clauses are stored with a closing 0, which ends the loop and is then printed as the DIMACS
      // terminator.
      for (const int* clause = clauses.at(i); *clause != 0; ++clause)
        std::fprintf(dimacsfile, "%ld ", static_cast<long>(*clause));
      std::fprintf(dimacsfile, "0\n");
    }
  }
  std::fprintf(dimacsfile, "c End of dimacs dumping\n");
  if (verbose) Logger_log(logger, "End of dump.\n");
}

void Bmc_Dump_DimacsInvarProblem(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, FILE* dimacsfile) {
  Bmc_Dump_DimacsProblem(be_enc, cnf, 1, dimacsfile);
}

// The name is used as given, with no macros expanded and no extension added, unlike in
// Bmc_Dump_WriteProblem.
int Bmc_Dump_DimacsProblemFilename(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, const char* filename,
                                   int length) {
  FILE* file = open_dump(be_enc->environment, filename, "DIMACS");
  if (file == nullptr) return 1;
  Bmc_Dump_DimacsProblem(be_enc, cnf, length, file);
  std::fclose(file);
  return 0;
}

int Bmc_Dump_DimacsInvarProblemFilename(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, const char* filename) {
  return Bmc_Dump_DimacsProblemFilename(be_enc, cnf, filename, 1);
}
