// RV_generate_FMU and RV_generate_FMU3: a monitor's co-simulation unit. The
// C generator writes the monitor with its scalar interface into the unit's
// sources directory and hands back the model's symbolic constants; the
// unit's inputs are read from the monitor's model variables (each named as
// the C printer names its field of monitor_input_t; with the booleanizer
// wrapper, a variable that stands for an atom gives the atom's integer and
// real variables instead); then the writers of
// codegen_fmu.cpp and codegen_fmu3.cpp write the model description, all.c
// and the Makefile.
#include "wardex/core/codegen/codegen_fmu.h"
#include "wardex/core/codegen/codegen_fmu3.h"

#include "wardex/core/booleanizer/MonitorBooleanizer.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex-lite/core/codegen/printers/CCodePrinter.h"
#include "wardex-lite/core/codegen/scalar-support.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

// Everything one generation holds, released on every way out.
class UnitGeneration {
public:
  // The printer made here is the C code printer, so every name taken through text() is spelled as
  // in generated C. The object serves a single run, since the collecting methods append to unit_.
  UnitGeneration(RV_monitor_ptr monitor, bool fmi3, bool wrapper,
                 RV_bool_wrapping_print_fn wrapping_print)
      : monitor_(monitor), env_(EnvObject_get_environment(monitor)),
        streams_(TesselEnv_streams(env_)), st_(monitor->scope().symb_table), fmi3_(fmi3),
        wrapping_print_(wrapping_print) {
    unit_.wrapper = wrapper;
    printer_ = MasterPrinter_create(env_);
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(printer_),
                                     NODE_WALKER(CCodePrinter_create(env_, "Codegen C Printer")));
  }
  // The constants table belongs to this object once the C generator has stored it, and is freed
  // here even if a later step fails. It stays null when the generator was not reached.
  ~UnitGeneration() {
    if (constants_ != nullptr) free_traverse_sym_t(constants_);
    MasterNodeWalker_destroy(MASTER_NODE_WALKER(printer_));
  }
  // A copy would hold the same printer and constants table, and both destructors would release
  // them.
  UnitGeneration(const UnitGeneration&) = delete;
  UnitGeneration& operator=(const UnitGeneration&) = delete;

  int run(const char* directory, int level, bdd_ptr cube);

private:
  // sprint_node returns a heap string that is copied and then freed; a null result becomes an
  // empty name.
  std::string text(node_ptr n) const {
    char* s = sprint_node(printer_, n);
    std::string r = s != nullptr ? s : "";
    std::free(s);
    return r;
  }
  bool collect_inputs();
  void collect_constants();
  bool write_files(const std::string& directory, const std::string& sources);
  FILE* error_stream() const { return StreamMgr_get_error_stream(streams_); }
  // A file opened for writing, or null after a message on the error stream.
  FILE* open_file(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
      StreamMgr_print_error(streams_, "Unable to open file \"%s\".\n", path.c_str());
    return f;
  }

  RV_monitor_ptr monitor_;
  // Declared after monitor_ and before streams_ because members are initialized in this order and
  // streams_ is obtained from env_.
  TesselEnv_ptr env_;
  StreamMgr_ptr streams_;
  SymbTable_ptr st_;
  bool fmi3_;
  RV_bool_wrapping_print_fn wrapping_print_; // writes the wrapper's declarations
  MasterPrinter_ptr printer_ = nullptr;
  traverse_sym_t* constants_ = nullptr; // from the C generator
  FmuUnit unit_;
};

// The kind of input a variable of the type gives, or false for a type a unit
// cannot offer (integers and reals only through the booleanizer wrapper).
bool input_kind(SymbType_ptr type, bool wrapper, FmuInputKind* kind) {
  // The order of the tests matters: the general enum test comes after the symbolic ones, so only
  // the remaining enums count as INTEGER_ENUM. When false is returned, kind is left unset.
  if (SymbType_is_boolean(type))
    *kind = FmuInputKind::BOOLEAN;
  else if (SymbType_is_pure_symbolic_enum(type) || SymbType_is_int_symbolic_enum(type))
    *kind = FmuInputKind::SYMBOLIC_ENUM;
  else if (SymbType_is_enum(type))
    *kind = FmuInputKind::INTEGER_ENUM;
  else if (SymbType_is_unsigned_word(type))
    *kind = FmuInputKind::UNSIGNED_WORD;
  else if (SymbType_is_signed_word(type))
    *kind = FmuInputKind::SIGNED_WORD;
  else if (wrapper && SymbType_get_tag(type) == SYMB_TYPE_INTEGER)
    *kind = FmuInputKind::INTEGER;
  else if (wrapper && SymbType_get_tag(type) == SYMB_TYPE_REAL)
    *kind = FmuInputKind::REAL;
  else
    return false;
  return true;
}

// Appends to unit_.inputs in the order of the model variables. It stops at the first variable
// whose type is not supported, after a message, and the caller then gives up the whole unit.
bool UnitGeneration::collect_inputs() {
  std::set<node_ptr> arrays_done;
  std::set<std::string> wrapped; // the names of the inputs the wrapped atoms gave
  MonitorBooleanizer_ptr booleanizer = unit_.wrapper ? MonitorBooleanizer_get(env_) : nullptr;
  NodeList_ptr model_vars = monitor_->scope().model_vars;
  for (ListIter_ptr it = NodeList_get_first_iter(model_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(model_vars, it);
    // The list may hold symbols that are not variables; these give no input.
    if (!SymbTable_is_symbol_var(st_, var)) continue;
    node_ptr mapped =
        booleanizer != nullptr ? MonitorBooleanizer_get_mapped_expr(booleanizer, var) : Nil;
    // The variable stands for an atom, so the atom's own variables are offered in its place. A
    // variable without a mapped expression falls through and is treated as an ordinary one.
    if (mapped != Nil) {
      const MonitorBooleanizer_IpVars* inputs = MonitorBooleanizer_get_ip_var(booleanizer, mapped);
      for (const auto& [input, input_type] :
           inputs != nullptr ? *inputs : MonitorBooleanizer_IpVars{}) {
        FmuInput in;
        in.name = text(input);
        // Several atoms may read the same variable, which must be offered once. If the atoms are x
        // > 3 and x < y, the first gives x and the second adds only y.
        if (!wrapped.insert(in.name).second) continue;
        if (!input_kind(input_type, true, &in.kind)) {
          StreamMgr_nprint_error(streams_, TesselEnv_wff_printer(env_),
                                 "Can't write the FMU input %N: its type is not supported\n",
                                 input);
          return false;
        }
        unit_.inputs.push_back(std::move(in));
      }
      continue;
    }
    SymbType_ptr type = SymbTable_get_var_type(st_, var);
    FmuInput in;
    if (!input_kind(type, unit_.wrapper, &in.kind)) {
      StreamMgr_nprint_error(streams_, TesselEnv_wff_printer(env_),
                             "Can't write the FMU input %N: its type is not supported\n", var);
      return false;
    }
    // Read from the variable's own type, so for an array taken as a whole this is the width of one
    // element.
    if (SymbType_is_word(type)) in.width = SymbType_get_word_width(type);
    const bool element = node_get_type(var) == ARRAY;
    // In the other cases, FMI 2.0 or the wrapper, each element becomes a scalar input of its own,
    // marked by array_element.
    if (element && fmi3_ && !unit_.wrapper) {
      // An FMI 3.0 array input stands for its whole array, named by it.
      node_ptr array = car(var);
      // The first element met creates the input for the whole array; the later ones are skipped.
      // Their types have still been checked above.
      if (!arrays_done.insert(array).second) continue;
      if (opt_verbose_level_gt(TesselEnv_options(env_), 1))
        StreamMgr_nprint_output(streams_, TesselEnv_wff_printer(env_),
                                "[write_fmu3_model_variables] found array element (%N) of %N.\n",
                                var, array);
      // For an element of a nested array, car gives another element and not a declared array
      // variable, so it is refused here.
      if (!SymbTable_is_symbol_variable_array(st_, array)) {
        StreamMgr_print_error(streams_, "Multi-dimensional SMV arrays encountered!\n");
        return false;
      }
      SymbType_ptr array_type = SymbTable_get_variable_array_type(st_, array);
      in.array = true;
      in.lower = SymbType_get_array_lower_bound(array_type);
      // Both bounds are inclusive: an array 2..5 has lower 2 and dimension 5 - 2 + 1 = 4.
      in.dimension = SymbType_get_array_upper_bound(array_type) - in.lower + 1;
      in.name = text(array);
    } else {
      in.array_element = element;
      in.name = text(var);
    }
    unit_.inputs.push_back(std::move(in));
  }
  return true;
}

// Must run after the C generator, which fills constants_; without a table the unit has no symbolic
// constants.
void UnitGeneration::collect_constants() {
  if (constants_ == nullptr) return;
  // An empty slot of the table is kept as nullopt, so that a position in by_value stays equal to
  // the position in the table.
  for (node_ptr c : constants_->table)
    unit_.constants.by_value.push_back(c != Nil ? std::optional<std::string>(text(c))
                                                : std::nullopt);
  // The table's numbers are one higher than the values stored here: a constant numbered 1 is
  // recorded with value 0. The lookup with at() expects every listed constant to have a number.
  for (node_ptr c : constants_->constants)
    unit_.constants.in_order.emplace_back(text(c), constants_->numbers.at(c) - 1);
}

bool UnitGeneration::write_files(const std::string& directory, const std::string& sources) {
  const std::string xml = directory + "/modelDescription.xml";
  const int written = fmi3_ ? fmu3_write_model_description(xml.c_str(), unit_, error_stream())
                            : fmu_write_model_description(xml.c_str(), unit_, error_stream());
  // The writer has already put its message on the error stream it was given, so none is added
  // here.
  if (written != 0) return false;

  const std::string all_c = sources + "/all.c";
  FILE* all = open_file(all_c);
  if (all == nullptr) return false;
  if (fmi3_)
    fmu3_write_all_c(all, unit_);
  else
    fmu_write_all_c(all, unit_);
  std::fclose(all);

  const std::string makefile = directory + "/Makefile";
  FILE* mk = open_file(makefile);
  if (mk == nullptr) return false;
  if (fmi3_)
    fmu3_write_makefile(mk, unit_.identifier);
  else
    fmu_write_makefile(mk, unit_.identifier);
  std::fclose(mk);
  return true;
}

// Returns 0 on success and 1 on failure. The identifier and the UUID come first, so a failure
// there leaves the disk untouched; after that, a failing step ends the run and what was already
// written stays.
int UnitGeneration::run(const char* directory, int level, bdd_ptr cube) {
  std::unique_ptr<char, decltype(&std::free)> id(fmu_model_identifier(directory), &std::free);
  if (id == nullptr) {
    StreamMgr_print_error(streams_, "Can't derive an FMU model identifier from %s\n", directory);
    return 1;
  }
  unit_.identifier = id.get();
  const std::string dir = directory;
  const std::string sources = dir + "/sources";

  // The text form of a UUID has 36 characters, and one more is needed for the terminating zero.
  char uuid[37];
  if (fmu_generate_uuid(uuid) != 0) {
    StreamMgr_print_error(streams_, "Can't generate the FMU UUID\n");
    return 1;
  }
  unit_.uuid = uuid;

  // The parent directory has to come first, and both must exist before the C generator writes into
  // sources.
  for (const std::string& d : {dir, sources})
    if (fmu_mkdir(d.c_str()) != 0) {
      StreamMgr_print_error(streams_, "Can't create FMU base directory %s\n", d.c_str());
      return 1;
    }

  RV_CodegenOptions options;
  // The options keep a pointer into the string sources, which has to outlive the call of the
  // generator.
  options.directory = sources.c_str();
  // This name is tied to the text of all.c, which includes "monitor.c"; changing one without the
  // other breaks the build of the unit.
  options.name = "monitor";
  options.level = level;
  options.vars_cube = cube;
  options.booleanize = unit_.wrapper;
  options.wrapping = wrapping_print_;
  RV_CCodeForm form;
  // The generator stores the table directly in the member, so the destructor can release it on the
  // early return below as well.
  form.constants_out = &constants_;
  if (RV_generate_c_code(monitor_, options, form) != 0) return 1;
  collect_constants();
  if (!collect_inputs()) return 1;
  return write_files(dir, sources) ? 0 : 1;
}

// The wrapper's precondition is tested before a UnitGeneration exists, so a refused call creates
// no directory or file. Without the wrapper no booleanizer is needed.
int generate_unit(RV_monitor_ptr monitor, const char* directory, int level, bdd_ptr cube,
                  bool wrapper, RV_bool_wrapping_print_fn wrapping_print, bool fmi3) {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  if (wrapper && MonitorBooleanizer_get(env) == nullptr) {
    // The wrapper reads the atoms of a booleanized model.
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: the -w booleanizer wrapper needs a monitor built with "
                          "build_monitor -w.\n");
    return 1;
  }
  UnitGeneration generation(monitor, fmi3, wrapper, wrapping_print);
  return generation.run(directory, level, cube);
}

} // namespace

int RV_generate_FMU(RV_monitor_ptr monitor, const char* directory, int level, bdd_ptr cube,
                    bool wrapper, RV_bool_wrapping_print_fn wrapping_print) {
  return generate_unit(monitor, directory, level, cube, wrapper, wrapping_print, false);
}

int RV_generate_FMU3(RV_monitor_ptr monitor, const char* directory, int level, bdd_ptr cube,
                     bool wrapper, RV_bool_wrapping_print_fn wrapping_print) {
  return generate_unit(monitor, directory, level, cube, wrapper, wrapping_print, true);
}
