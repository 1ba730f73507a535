// The tableau module of a PSL formula through a temporary file: the output
// stream is lent to the file while the module is printed, the file is read
// back with the model parser and removed whatever happens.
#include "caldra/core/bapsl/BaPslPsl2Smv.h"

#include "caldra/core/sugar/sugarTesselSonf.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The temporary file, removed when the owner ends.
struct TempFile {
  std::string name;
  FILE* file = nullptr;
  ~TempFile() {
    // The stream is still open here only if control left before the explicit close below, which
    // nulls the pointer so that it is not closed twice.
    if (file != nullptr) std::fclose(file);
    // The name stays empty until mkstemp has succeeded, so a failed creation unlinks nothing.
    if (!name.empty()) unlink(name.c_str());
  }
};

// Because this never returns, the code after each check can rely on the checked step having
// succeeded.
[[noreturn]] void fail(TesselEnv_ptr env, const char* message) {
  StreamMgr_print_error(TesselEnv_streams(env), "bapsl_sugar_psl2smv: %s\n", message);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

} // namespace

node_ptr bapsl_sugar_psl2smv(TesselEnv_ptr env, unsigned number, node_ptr formula, bool tacas07,
                             bool not_monolithic, bool ltl2smv4psl, bool automata_library) {
  const char* dir = std::getenv("TEMPDIR");
  // An empty TEMPDIR counts as unset and gives "/tmp/psl2smvXXXXXX". The six X must stay last, as
  // mkstemp requires.
  std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/psl2smvXXXXXX";
  // mkstemp writes the chosen name over the X in place, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> templ(path.begin(), path.end());
  templ.push_back('\0');
  TempFile tmp;
  const int fd = mkstemp(templ.data());
  if (fd < 0) fail(env, "cannot create the temporary module file");
  // Recorded before fdopen, so the file is removed even if that call fails.
  tmp.name = templ.data();
  tmp.file = fdopen(fd, "w");
  if (tmp.file == nullptr) {
    // A failed fdopen leaves the descriptor open, and the destructor closes only a stream.
    close(fd);
    fail(env, "cannot open the temporary module file");
  }
  int refused = 0;
  {
    StreamMgr_ptr sm = TesselEnv_streams(env);
    // The inner block ends the loan before the file is closed.
    SugarOutputTo lent(sm, tmp.file);
    StreamMgr_print_output(sm, "MODULE %s%u\n", "ltl_spec_", number);
    // The first match wins: tacas07 leaves not_monolithic and ltl2smv4psl unread, and the
    // monolithic case does not consult automata_library.
    if (tacas07 && automata_library)
      refused = psl_print_SONF_DATE_automata_addon(TesselEnv_bool_enc(env), formula, 0, 0, 0, 0);
    else if (tacas07)
      refused = psl_print_SONF_DATE(TesselEnv_bool_enc(env), formula, 0, 0, 0, 0);
    else if (!not_monolithic)
      refused = psl_print_SONF(env, formula, 0, 0, 0, 1, 0, ltl2smv4psl ? 1 : 0);
    else if (automata_library)
      refused = psl_print_SONF_automata_addon(env, formula, 0, 0, 0, 0, 1, ltl2smv4psl ? 1 : 0);
    else
      refused = psl_print_SONF(env, formula, 0, 0, 0, 0, 1, ltl2smv4psl ? 1 : 0);
  }
  // Closing flushes the buffered text, which the parser then reads by name.
  std::fclose(tmp.file);
  tmp.file = nullptr;
  // Tested before parsing, so text left by a refused formula is never read back.
  if (refused != 0) fail(env, "the formula has no tableau module");
  // The parser leaves its tree in parsed_tree, so success needs both a zero status and a tree.
  if (Parser_ReadSMVFromFile(env, tmp.name.c_str()) != 0 || parsed_tree == Nil)
    fail(env, "the tableau module does not parse");
  return car(parsed_tree);
}

// A translator's signature has no room for the options, so each function fixes the four flags as
// constants and gets the environment from the symbol table.
#define BAPSL_TRANSLATOR(name, tacas07, not_monolithic, ltl2smv4psl, automata_library)             \
  node_ptr name(SymbTable_ptr st, unsigned number, node_ptr formula) {                             \
    return bapsl_sugar_psl2smv(SymbTable_get_environment(st), number, formula, tacas07,            \
                               not_monolithic, ltl2smv4psl, automata_library);                     \
  }
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_monolithic, false, false, false, false)
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_autlib_monolithic, false, false, false, true)
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_not_nol, false, true, false, false)
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_autlib_not_nol, false, true, false, true)
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_not_l, false, true, true, false)
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_autlib_not_l, false, true, true, true)
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_t_nol, true, true, false, false)
BAPSL_TRANSLATOR(bapsl_sugar_psl2smv_autlib_t_nol, true, true, false, true)
#undef BAPSL_TRANSLATOR

BaPslTranslators bapsl_psl2smv_translators(bool tacas07, bool not_monolithic, bool ltl2smv4psl,
                                           bool automata_library) {
  const bool a = automata_library;
  // tacas07 takes precedence: with ltl2smv4psl also set, the chosen observer still passes false
  // for it.
  if (tacas07) return {a ? bapsl_sugar_psl2smv_autlib_t_nol : bapsl_sugar_psl2smv_t_nol, ltl2smv};
  // The modular LTL is meant to leave no LTL specification, but the printers
  // leave some for formulas they do not translate: those go to ltl2smv.
  if (ltl2smv4psl)
    return {a ? bapsl_sugar_psl2smv_autlib_not_l : bapsl_sugar_psl2smv_not_l, ltl2smv};
  // ltl2smv4psl was tested first and overrides a monolithic request: flags false, false, true,
  // false have already returned bapsl_sugar_psl2smv_not_l.
  if (not_monolithic)
    return {a ? bapsl_sugar_psl2smv_autlib_not_nol : bapsl_sugar_psl2smv_not_nol, ltl2smv};
  return {a ? bapsl_sugar_psl2smv_autlib_monolithic : bapsl_sugar_psl2smv_monolithic, ltl2smv};
}
