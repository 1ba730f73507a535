// The user's hold on the package: dynamic reordering switched, forced and
// shown (the back end of dynamic_var_ordering), package parameters given as
// options named "BDD.<label>" (the labels the statistics print), and the
// statistics themselves.
#include "tessel/core/dd/dd.h"

#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns option text into settings of the CUDD manager and prints the outcome. dd_set_parameters
// gathers the options under this prefix, looks their labels up in a table, reads the text by the
// kind found there and hands the value to the row's function; a label or text it cannot use costs
// a warning and the loop goes on. A small state kept for one call lets a reordering method and its
// switch arrive in either order. Switching reordering at run time takes a separate path, which
// also updates the stored options so that they agree with the package.
constexpr const char* PARAM_PREFIX = "BDD.";

// ---- Parameters ----------------------------------------------------------------------

enum class ParamKind { UNSIGNED, INTEGER, REAL, SWITCH, METHOD };

// What one parameter's value became once read.
union ParamValue {
  // Written by read_value and read by the apply functions: UNSIGNED uses u, INTEGER and METHOD use
  // i, REAL uses d and SWITCH uses b. Only the member last written may be read, so a table row's
  // kind and its function must agree.
  unsigned int u;
  int i;
  double d;
  bool b;
};

// The methods remembered while the parameters of one call are applied.
struct ParamState {
  DdManager* dd;
  // REORDER_SAME leaves the package's current method in place, so a switch given without a method
  // keeps the one already set.
  int bdd_method = REORDER_SAME;
  int zdd_method = REORDER_SAME;
};

// One row of the table: label is the option name after the prefix, kind selects both the parser
// and the word used in the warning, and apply passes the parsed value on.
struct Param {
  const char* label;
  ParamKind kind;
  void (*apply)(ParamState& s, ParamValue v);
};

// The cast changes no number, so the method codes used here must have the same values as CUDD's
// enum.
Cudd_ReorderingType method_of(int code) {
  return static_cast<Cudd_ReorderingType>(code);
}

const Param kParams[] = {
    {"Hard limit for cache size", ParamKind::UNSIGNED,
     [](ParamState& s, ParamValue v) { Cudd_SetMaxCacheHard(s.dd, v.u); }},
    {"Cache hit threshold for resizing", ParamKind::UNSIGNED,
     [](ParamState& s, ParamValue v) { Cudd_SetMinHit(s.dd, v.u); }},
    {"Garbage collection enabled", ParamKind::SWITCH,
     [](ParamState& s, ParamValue v) {
       if (v.b)
         Cudd_EnableGarbageCollection(s.dd);
       else
         Cudd_DisableGarbageCollection(s.dd);
     }},
    {"Limit for fast unique table growth", ParamKind::UNSIGNED,
     [](ParamState& s, ParamValue v) { Cudd_SetLooseUpTo(s.dd, v.u); }},
    {"Maximum number of variables sifted per reordering", ParamKind::UNSIGNED,
     [](ParamState& s, ParamValue v) { Cudd_SetSiftMaxVar(s.dd, static_cast<int>(v.u)); }},
    {"Maximum number of variable swaps per reordering", ParamKind::UNSIGNED,
     [](ParamState& s, ParamValue v) { Cudd_SetSiftMaxSwap(s.dd, static_cast<int>(v.u)); }},
    {"Maximum growth while sifting a variable", ParamKind::REAL,
     [](ParamState& s, ParamValue v) { Cudd_SetMaxGrowth(s.dd, v.d); }},
    {"Dynamic reordering of BDDs enabled", ParamKind::SWITCH,
     [](ParamState& s, ParamValue v) {
       if (v.b)
         Cudd_AutodynEnable(s.dd, method_of(s.bdd_method));
       else
         Cudd_AutodynDisable(s.dd);
     }},
    {"Default BDD reordering method", ParamKind::METHOD,
     [](ParamState& s, ParamValue v) {
       // Remembered for a switch that comes later in the same call. If reordering is already on,
       // it is enabled again at once with the new method, so "enabled" before "method" ends the
       // same as "method" before "enabled".
       s.bdd_method = v.i;
       if (Cudd_ReorderingStatus(s.dd, nullptr)) Cudd_AutodynEnable(s.dd, method_of(v.i));
     }},
    {"Dynamic reordering of ZDDs enabled", ParamKind::SWITCH,
     [](ParamState& s, ParamValue v) {
       if (v.b)
         Cudd_AutodynEnableZdd(s.dd, method_of(s.zdd_method));
       else
         Cudd_AutodynDisableZdd(s.dd);
     }},
    {"Default ZDD reordering method", ParamKind::METHOD,
     [](ParamState& s, ParamValue v) {
       // Kept apart from the BDD method because ZDD reordering has its own switch and its own
       // method in the package.
       s.zdd_method = v.i;
       if (Cudd_ReorderingStatusZdd(s.dd, nullptr)) Cudd_AutodynEnableZdd(s.dd, method_of(v.i));
     }},
    {"Realignment of ZDDs to BDDs enabled", ParamKind::SWITCH,
     [](ParamState& s, ParamValue v) {
       if (v.b)
         Cudd_zddRealignEnable(s.dd);
       else
         Cudd_zddRealignDisable(s.dd);
     }},
    {"Realignment of BDDs to ZDDs enabled", ParamKind::SWITCH,
     [](ParamState& s, ParamValue v) {
       if (v.b)
         Cudd_bddRealignEnable(s.dd);
       else
         Cudd_bddRealignDisable(s.dd);
     }},
    {"Dead nodes counted in triggering reordering", ParamKind::SWITCH,
     [](ParamState& s, ParamValue v) {
       if (v.b)
         Cudd_TurnOnCountDead(s.dd);
       else
         Cudd_TurnOffCountDead(s.dd);
     }},
    {"Group checking criterion", ParamKind::INTEGER,
     [](ParamState& s, ParamValue v) { Cudd_SetGroupcheck(s.dd, v.i); }},
    {"Recombination threshold", ParamKind::INTEGER,
     [](ParamState& s, ParamValue v) { Cudd_SetRecomb(s.dd, v.i); }},
    {"Symmetry violation threshold", ParamKind::INTEGER,
     [](ParamState& s, ParamValue v) { Cudd_SetSymmviolation(s.dd, v.i); }},
    {"Arc violation threshold", ParamKind::INTEGER,
     [](ParamState& s, ParamValue v) { Cudd_SetArcviolation(s.dd, v.i); }},
    {"GA population size", ParamKind::INTEGER,
     [](ParamState& s, ParamValue v) { Cudd_SetPopulationSize(s.dd, v.i); }},
    {"Number of crossovers for GA", ParamKind::INTEGER,
     [](ParamState& s, ParamValue v) { Cudd_SetNumberXovers(s.dd, v.i); }},
};

const char* type_word(ParamKind kind) {
  switch (kind) {
  case ParamKind::UNSIGNED:
    return "unsigned integer";
  case ParamKind::REAL:
    return "real";
  case ParamKind::SWITCH:
    return "(yes,no)";
  // A refused method code is reported with the same word as a plain integer.
  case ParamKind::INTEGER:
  case ParamKind::METHOD:
    return "integer";
  }
  error_unreachable_code();
}

// A base-10 number using the whole text (leading blanks and a sign allowed)
// within [low, high].
bool read_integer(const char* text, long long low, long long high, long long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtoll does not clear errno on success, so a leftover ERANGE would reject a good number.
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  // "12" passes; "12x" and "12 " fail because end stops before the terminator, and a text without
  // digits leaves end at its start. An overflow is clamped by strtoll and shows only in errno. On
  // failure *out is left as it was.
  if (end == text || *end != '\0' || errno == ERANGE || v < low || v > high) return false;
  *out = v;
  return true;
}

// The value of a parameter's text, or false for a text of the wrong form.
// A reordering method is a code the package accepts as a method (0 keeps the
// current one); any other code is of the wrong form, so it is never recorded
// and never printed later.
bool read_value(ParamKind kind, const char* text, ParamValue* v) {
  long long n = 0;
  switch (kind) {
  case ParamKind::UNSIGNED:
    // A negative text is taken as the package's unsigned number.
    if (!read_integer(text, INT_MIN, UINT_MAX, &n)) return false;
    // The conversion wraps: with a 32-bit unsigned int, "-1" becomes 4294967295.
    v->u = static_cast<unsigned int>(n);
    return true;
  case ParamKind::INTEGER:
    if (!read_integer(text, INT_MIN, INT_MAX, &n)) return false;
    v->i = static_cast<int>(n);
    return true;
  case ParamKind::METHOD:
    // The range test runs first, so the code fits an int before it is narrowed and checked as a
    // method.
    if (!read_integer(text, 0, INT_MAX, &n) || !Dd_is_settable_method(static_cast<int>(n)))
      return false;
    v->i = static_cast<int>(n);
    return true;
  case ParamKind::REAL: {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE) return false;
    v->d = d;
    return true;
  }
  case ParamKind::SWITCH:
    if (text == nullptr) return false;
    // Only these exact lower-case words count; "Yes" or "1" is refused and gets the warning.
    if (std::strcmp(text, "yes") == 0) {
      v->b = true;
      return true;
    }
    if (std::strcmp(text, "no") == 0) {
      v->b = false;
      return true;
    }
    return false;
  }
  error_unreachable_code();
}

const Param* find_param(const char* label) {
  for (const Param& p : kParams)
    if (std::strcmp(p.label, label) == 0) return &p;
  return nullptr;
}

void print_stats_note(FILE* file) {
  std::fprintf(file, "\nMore detailed information about the semantics ");
  std::fprintf(file, "and values of these parameters\n");
  std::fprintf(file, "can be found in the documentation about the CU ");
  std::fprintf(file, "Decision Diagram Package.\n");
}

} // namespace

// The method must have been checked by the caller: for FORCE and ENABLE a code that is not
// settable stops as an internal error, as does an unknown action. DISABLE does not look at method.
int Dd_dynamic_var_ordering(TesselEnv_ptr env, DDMgr_ptr dd, int method, int action) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  switch (action) {
  case DD_ACTION_FORCE:
    if (!Dd_is_settable_method(method)) error_unreachable_code();
    StreamMgr_print_output(sm, "Dynamic variable ordering forced ");
    StreamMgr_print_output(sm, "with method %s....\n", DynOrderTypeConvertToString(method));
    // One reordering now; this branch leaves the stored options alone, unlike the other two.
    dd_reorder(dd, method, 10);
    break;
  case DD_ACTION_ENABLE:
    if (!Dd_is_settable_method(method)) error_unreachable_code();
    // The package and the options are set together, so the options keep describing what the
    // package does.
    dd_autodyn_enable(dd, method);
    set_reorder_method(opts, method);
    set_dynamic_reorder(opts);
    StreamMgr_print_output(sm, "Dynamic variable ordering is enabled ");
    StreamMgr_print_output(sm, "with method \"%s\".\n", DynOrderTypeConvertToString(method));
    break;
  case DD_ACTION_DISABLE:
    // REORDER_NONE is read as reordering being off; then neither the package nor the options are
    // touched.
    if (dd_get_ordering_method(dd) == REORDER_NONE) {
      StreamMgr_print_output(sm, "Dynamic variable ordering is already disabled.\n");
    } else {
      StreamMgr_print_output(sm, "Dynamic variable ordering is disabled.\n");
      dd_autodyn_disable(dd);
      unset_dynamic_reorder(opts);
    }
    break;
  default:
    error_unreachable_code();
  }
  return 0;
}

// Applies the parameters in the order in which the options are listed and returns 1 even when some
// were skipped with a warning.
int dd_set_parameters(DDMgr_ptr dd, OptsHandler_ptr opts, FILE* out) {
  // Collected first: applying a parameter may set options.
  std::vector<std::pair<std::string, std::string>> given;
  const std::size_t prefix = std::strlen(PARAM_PREFIX);
  Opts_Gen_init(opts);
  char* name = nullptr;
  char* value = nullptr;
  // Names and values are copied into strings, so nothing here depends on the generator once it is
  // closed. A null value is replaced because std::string cannot be built from a null pointer.
  while (Opts_Gen_next(opts, &name, &value))
    if (name != nullptr && std::strncmp(name, PARAM_PREFIX, prefix) == 0)
      given.emplace_back(name + prefix, value != nullptr ? value : "");
  Opts_Gen_deinit(opts);

  // One state serves the whole loop; a fresh one per parameter would lose a method before its
  // switch is reached.
  ParamState state{DDMgr_get_dd_manager(dd)};
  for (const auto& [label, text] : given) {
    const Param* param = find_param(label.c_str());
    if (param == nullptr) {
      std::fprintf(out, "Warning: Parameter %s not recognized.", label.c_str());
      std::fprintf(out, " Ignored.\n");
      continue;
    }
    ParamValue v{};
    if (!read_value(param->kind, text.c_str(), &v)) {
      std::fprintf(out, "Warning: In parameter \"%s\"\n", label.c_str());
      std::fprintf(out, "Illegal type detected. %s expected\n", type_word(param->kind));
      continue;
    }
    param->apply(state, v);
  }
  return 1;
}

// The statistics are printed after the parameters are applied, so they show the new values.
// Warnings go to the same output stream and do not change the result, 0.
int Dd_set_bdd_parameters(TesselEnv_ptr env, DDMgr_ptr dd, bool show_stats) {
  FILE* out = StreamMgr_get_output_stream(TesselEnv_streams(env));
  dd_set_parameters(dd, OptsHandler_get_instance(env), out);
  if (show_stats) dd_print_stats(env, dd, out);
  return 0;
}

int dd_print_stats(TesselEnv_ptr, DDMgr_ptr dd, FILE* file) {
  Cudd_PrintInfo(DDMgr_get_dd_manager(dd), file);
  print_stats_note(file);
  return 0;
}
