// The writer of the invariant-analysis program (Invgen_dump_analysis_setup):
// the OCaml source that builds the analysis hypergraph over BddApron,
// computes its fixpoint with widening and appends the abstract value of
// each location to the model copy. The fixed pieces live in
// invgenProgramText.h; every text placed between double quotes is escaped as
// an OCaml string literal.
#include "caldra/core/invgen/invgen.h"
#include "caldra/core/invgen/invgenExpr.h"
#include "caldra/core/invgen/invgenProgramText.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <initializer_list>
#include <string>

namespace {

// The format with its "%s" and "%d" directives replaced, in order, by the
// arguments.
std::string sub(const char* format, std::initializer_list<std::string> args) {
  // Arguments are copied without being scanned again, so a "%s" inside a model text stays as it
  // is. Once the arguments run out, further directives are copied literally, and surplus arguments
  // are ignored.
  std::string out;
  auto arg = args.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && arg != args.end()) {
      out += *arg++;
      ++p;
      continue;
    }
    out += *p;
  }
  return out;
}

std::string quoted(string_ptr s) {
  return invgen_ocaml_escape(invgen_text(s).c_str());
}

// The parallel assignment of the left sides to the right sides, both read
// in the order given.
void assignment_block(std::string& out, const std::vector<std::string>& lhs,
                      const std::vector<std::string>& rhs) {
  // The emitted let rebinds bddabs, so consecutive blocks chain, each working on the result of the
  // one before. Left sides are written as OCaml identifiers and right sides as strings given to
  // linE; the two lists are matched by position and must have equal length.
  out += "        let bddabs = Domain1.assign_lexpr man cond bddabs\n          [";
  for (const std::string& l : lhs)
    out += l + "; ";
  out += "]\n          [";
  for (const std::string& r : rhs)
    out += "(linE \"" + invgen_ocaml_escape(r.c_str()) + "\"); ";
  out += "]\n          None\n";
  out += "        in\n";
}

// A stack of the structure read newest first.
std::vector<std::string> newest_first(const InvgenStack& stack) {
  // Paired stacks must both go through this, so that each left side still meets its own right
  // side.
  std::vector<std::string> r;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    r.push_back(invgen_text(*it));
  return r;
}

} // namespace

std::string invgen_ocaml_escape(const char* text) {
  // The characters OCaml string literals write with a backslash; other
  // control characters as decimal escapes.
  static constexpr std::pair<char, const char*> NAMED[] = {
      {'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}, {'\t', "\\t"}, {'\r', "\\r"}};
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // The named characters are looked up before the numeric rule; otherwise a newline would come
    // out as a decimal escape.
    const auto* named = std::find_if(std::begin(NAMED), std::end(NAMED),
                                     [&](const auto& e) { return e.first == *p; });
    // Going through unsigned char keeps the code within 0 to 255 where char is signed. Bytes from
    // 0x80 up are copied unchanged, so UTF-8 text passes through.
    const unsigned code = static_cast<unsigned char>(*p);
    if (named != std::end(NAMED))
      out += named->second;
    else if (code < 0x20 || code == 0x7f)
      out += "\\" + std::to_string(1000 + code).substr(1);
    else
      out += *p;
  }
  return out;
}

// The whole program is collected in one string and written at the end, so an unsupported option
// that ends the command midway leaves no partial program in the file. The sections are in
// dependency order, since OCaml needs a name bound before its use.
int Invgen_dump_analysis_setup(TesselEnv_ptr env, InvgenFPStruct_ptr fp, FILE* file) {
  using namespace invgen_program;
  OptsHandler_ptr opts = TesselEnv_options(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // The two PPL managers only cause a warning and the dump goes on.
  if (fp->apron_man == 4 || fp->apron_man == 5) {
    char warning[150];
    std::snprintf(warning, sizeof warning, PPL_WARNING_TEXT,
                  fp->apron_man == 4 ? "PPL strict" : "PPL loose");
    StreamMgr_print_error(TesselEnv_streams(env), PPL_WARNING_FORMAT, warning);
  }
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(TesselEnv_logger(env), "Dumping the invgen analysis setup to OCaml file \n");
  // Has to precede the lookup in MANAGER_LINES below, which uses the value as an index.
  if (fp->apron_man < 0 || fp->apron_man > 5)
    ErrorMgr_internal_error(errors, "APRON manager not supported: %d\n", fp->apron_man);

  std::string out = HEADER;
  out += sub(APPENDER, {invgen_ocaml_escape(InvgenFPStruct_get_smv_file_chars(fp))});
  out += MANAGER_LINES[fp->apron_man];
  out += "let ws = " + std::to_string(fp->widening_start) + "\n";
  out += "let wd = " + std::to_string(fp->widening_descend) + "\n";

  out += sub(LOCATIONS_ARRAY, {"estate_expr_", std::to_string(fp->original_size)});
  for (int i = 0; i < fp->original_size; ++i) {
    // original_size and the number of printed expressions are set by separate calls, so the index
    // is checked before it is used.
    string_ptr loc = i < static_cast<int>(fp->cfg.loc2expr.size()) ? fp->cfg.loc2expr[i] : nullptr;
    out += sub(LOCATION_ENTRY, {"estate_expr_", std::to_string(i), quoted(loc)});
  }
  out += "\n\n";
  out += CUDD;

  out += VARIABLES_TITLE;
  // The same text appears twice, as the OCaml identifier and, escaped, as the string it is bound
  // to. That is why the names must be usable as OCaml values.
  for (auto it = fp->environment.rbegin(); it != fp->environment.rend(); ++it)
    out += sub(VARIABLE_BINDING, {invgen_text(it->first), quoted(it->first)});
  out += "\n";

  std::string extravars = "[";
  for (const InvgenFreshVar& v : fp->pairs_newvardomain)
    extravars += invgen_text(v.name) + "; ";
  extravars += "]";
  out += sub(EXTRAVARS, {extravars});
  out += "\n\n";

  out += ADD_VARS_OPEN;
  for (auto it = fp->environment.rbegin(); it != fp->environment.rend(); ++it) {
    // Only the flags 0 and 1 have an OCaml type to be written as.
    if (it->second != 0 && it->second != 1)
      ErrorMgr_internal_error(errors, "APRON variable type not yet supported: %d\n", it->second);
    out += sub(ADD_VAR, {invgen_text(it->first), it->second == 0 ? "`Int" : "`Real"});
  }
  out += ADD_VARS_CLOSE;
  out += "\n";
  out += ALLVARS;
  out += COND;

  out += sub(HYPERGRAPH, {std::to_string(InvgenFPStruct_get_cfg_size(fp))});
  // The cached list serves both the hyperedges here and the cases of the apply function below, so
  // the identifiers agree in both.
  const std::vector<InvgenEdgeText>& edges = InvgenFPStruct_get_cfg_edges(fp, env);
  for (const InvgenEdgeText& e : edges)
    out += sub(ADD_HEDGE, {invgen_text(e.id), invgen_text(e.start), invgen_text(e.end)});
  out += ";;\n";
  out += LINE_UTILITY;
  out += CONSTRAIN_UTILITY;
  out += BELONGS_TO;

  out += DOMAINS_OPEN;
  for (const std::string& d : newest_first(fp->var_domains))
    out += sub(CONSTRAIN_LINE, {invgen_ocaml_escape(d.c_str())});
  out += FUNCTION_CLOSE;
  out += "\n\n";

  // Kept in variables because the invariant assignments are written once here and again after the
  // assignment of each edge.
  const std::vector<std::string> invar_lhs = newest_first(fp->invar_lhs);
  const std::vector<std::string> invar_rhs = newest_first(fp->invar_rhs);
  out += SMALLINIT_OPEN;
  assignment_block(out, newest_first(fp->init_lhs), newest_first(fp->init_rhs));
  out += BLOCK_CLOSE;
  out += INVAR_OPEN;
  assignment_block(out, invar_lhs, invar_rhs);
  out += BLOCK_CLOSE;
  // A depth of d gives d + 1 applications: 0 gives one and 2 gives three. The default of -1,
  // meaning no depth was computed, gives none.
  for (int i = 0; fp->init_dependency_depth >= 0 && i <= fp->init_dependency_depth; ++i)
    out += APPLY_SMALLINIT;
  for (int i = 0; fp->invar_dependency_depth >= 0 && i <= fp->invar_dependency_depth; ++i)
    out += APPLY_INVAR;
  out += RETURN_BDDABS;
  out += "\n\n";

  out += INIT_OPEN;
  for (const std::string& c : newest_first(fp->INIT_constraints))
    out += sub(CONSTRAIN_LINE, {invgen_ocaml_escape(c.c_str())});
  out += FUNCTION_CLOSE;
  out += "\n\n";
  out += SET_INITIAL_STATES;

  out += APPLY_OPEN;
  for (const InvgenEdgeText& e : edges) {
    out += sub(EDGE_CASE, {invgen_text(e.id)});
    std::vector<std::string> lhs;
    std::vector<std::string> rhs;
    // Edge assignments are stored in the order they were added, so they are reversed here to match
    // the newest-first order of the stacks. Filling both lists in one loop keeps the pairs
    // together.
    for (auto it = e.assigns.rbegin(); it != e.assigns.rend(); ++it) {
      // Drops the five characters of the next_ prefix, so next_x is assigned as x. A name shorter
      // than five characters would make substr throw.
      lhs.push_back(invgen_text(it->first).substr(5));
      rhs.push_back(invgen_text(it->second));
    }
    assignment_block(out, lhs, rhs);
    out += EDGE_CONSTRAIN;
    // The invariant assignments come after those of the edge, so they are evaluated on the values
    // the edge has just produced.
    assignment_block(out, invar_lhs, invar_rhs);
    out += EDGE_CONSTRAIN;
    out += EDGE_UNTIE;
    out += PSETTE_EMPTY;
    // The set gathers the variables assigned on this edge, by the invariants and by the edge
    // itself. Invariant names carry no prefix and are used whole, while the edge names are cut as
    // above.
    for (string_ptr l : fp->invar_lhs)
      out += sub(PSETTE_ADD, {invgen_text(l)});
    for (const auto& a : e.assigns)
      out += sub(PSETTE_ADD, {invgen_text(a.first).substr(5)});
    out += "\n";
    out += PSETTE_FORGET;
    out += EDGE_RETURN;
  }
  out += APPLY_CLOSE;
  out += "\n";

  out += DUMMIES;
  out += FIXPOINT_MANAGER;
  out += "\n\n";
  out += sub(DOMAIN1_PRINTER, {"~print_apron:", "Invgen_printer.print", "estate_expr_"});
  const char* analysis = nullptr;
  // Each case sets analysis, and the default reports an error, so the null pointer is not meant to
  // reach sub.
  switch (fp->iteration_strategy) {
  case 0:
    analysis = ANALYSIS_STD;
    break;
  case 1:
    analysis = ANALYSIS_GUIDED;
    break;
  case 2:
    analysis = ANALYSIS_DYN;
    break;
  default:
    ErrorMgr_internal_error(errors, "Kind of analysis not supported: %d\n", fp->iteration_strategy);
  }
  // The program counts locations from 0, so the last one is original_size - 1.
  out += sub(analysis, {std::to_string(fp->original_size - 1)});
  if (invgen_uses_relational_domain(env, fp->apron_man)) out += FORGET_EXTRAVARS;
  out += ANALYSIS_CLOSE;
  out += "\n";
  // Only the value 1 selects bdd; any other value is written as mtbdd.
  out += sub(MAIN, {fp->bddtype == 1 ? "bdd" : "mtbdd"});
  out += CLOSE_APPEND;

  std::fwrite(out.data(), 1, out.size(), file);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(TesselEnv_logger(env), "End of invgen analysis setup dump.\n");
  return 0;
}
