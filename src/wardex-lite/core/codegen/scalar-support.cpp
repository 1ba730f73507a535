// The scalar interface of generated monitors; see scalar-support.h.
#include "wardex-lite/core/codegen/scalar-support.h"

#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/codegen/printers/CCodePrinter.h"
#include "wardex-lite/core/codegen/printers/PythonCodePrinter.h"
#include "wardex-lite/core/codegen/symbolic-monitor.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <string>

namespace {

// Writes the C function or Python class method that steps a generated monitor from the values of
// the model's variables. ScalarWriter::write runs the steps in a fixed order: constants are
// numbered, value-to-bits maps are written, input positions are assigned, and then the function is
// opened, its variables bound and their bits packed into the input words. The maps and the
// constants come from walks over the boolean encoding, which call the RV_traverse_encoding
// functions at the end of the file. Packing relies on positions_ and map_sizes_, which earlier
// steps fill. RV_codegen_name_clash stands apart and reports model names that would share an
// identifier.
bool is_number(node_ptr n) {
  return n != Nil && node_get_type(n) == NUMBER;
}

// The variables of the model in order, each array taken once through its
// first element.
struct ModelVar {
  node_ptr var;   // the variable, or the first element of an array
  node_ptr array; // the array of an element, or Nil
};

// One object writes one interface. It owns printer_ and, until write ends, constants_; the two
// files are the caller's and are not closed here. A null header_ means that nothing goes to a
// header, as in the Python mode.
class ScalarWriter {
public:
  // Members are initialised in the order they are declared, whatever the order written here.
  // scope_ and env_ must stay declared above st_, enc_ and wff_, which read them.
  ScalarWriter(RV_monitor_ptr m, const char* name, FILE* main, FILE* header, std::size_t words,
               int mode, bool symbolic, bool infinite_state, bool booleanize,
               RV_bool_wrapping_print_fn wrap, bool partial)
      : infinite_(infinite_state), m_(m), scope_(m->scope()), view_(RV_fsm_view(m)),
        env_(EnvObject_get_environment(m)), name_(name), main_(main), header_(header),
        words_(words), python_(mode == RV_SCALAR_PYTHON), symbolic_(symbolic), partial_(partial),
        wrap_(booleanize ? wrap : nullptr), st_(scope_.symb_table),
        enc_(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(scope_.bdd_enc))),
        wff_(TesselEnv_wff_printer(env_)) {
    // A master printer of its own keeps the identifier spellings of the target apart from wff_,
    // the environment's printer, which writes names in model syntax.
    printer_ = MasterPrinter_create(env_);
    NodeWalker_ptr walker =
        python_ ? NODE_WALKER(PythonCodePrinter_create(env_, "Codegen Python Printer"))
                : NODE_WALKER(CCodePrinter_create(env_, "Codegen C Printer"));
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(printer_), walker);
    verbose_ = opt_verbose_level_gt(TesselEnv_options(env_), 1);
    for (ListIter_ptr it = NodeList_get_first_iter(scope_.model_vars); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(scope_.model_vars, it);
      vars_.push_back(v);
    }
  }
  // The registered language printer goes with its master printer, so it must not be destroyed
  // separately.
  ~ScalarWriter() { MasterNodeWalker_destroy(MASTER_NODE_WALKER(printer_)); }

  void write(traverse_sym_t** constants_out);

private:
  // Gives text for generated code, with names mangled to identifiers. wff gives the model's own
  // spelling, for comments, messages and the strings of constant_table.
  std::string code(node_ptr n) { return RV_codegen_node_text(printer_, n); }
  std::string wff(node_ptr n) { return RV_codegen_node_text(wff_, n); }
  SymbType_ptr type_of(node_ptr v) { return SymbTable_get_var_type(st_, v); }
  // In an ARRAY node car is the array and cdr the index, which the other methods rely on when they
  // take car(v) for the array's name.
  bool is_array_element(node_ptr v) { return node_get_type(v) == ARRAY; }
  bool is_symbolic_enum(SymbType_ptr t) {
    return SymbType_is_pure_symbolic_enum(t) || SymbType_is_int_symbolic_enum(t);
  }
  // These are the types whose values go through a value-to-bits map. Booleans are left out because
  // the packing methods write them directly as one bit.
  bool is_enumerative(SymbType_ptr t) { return SymbType_is_enum(t) && !SymbType_is_boolean(t); }
  void report(const char* round, node_ptr v) {
    if (!verbose_) return;
    StreamMgr_nprint_output(TesselEnv_streams(env_), wff_,
                            "[RV_generate_c_code, %s round] current var = %N\n", round, v);
  }
  // Call it only when wrap_ is not null. The kind tells the callback what to write: 1 a C local, 2
  // a field of the input structure, 3 a mask field, 4 a Python local.
  void wrap(NodeList_ptr pass, node_ptr v, const char* ctype, FILE* f, int kind) {
    wrap_(pass, env_, v, ctype, printer_, f, kind);
  }

  void number_constants();
  void publish_constants();
  void write_maps();
  void assign_positions();
  void write_input_ordering();
  void write_structures();
  void open_function();
  void bind_variables();
  void lookup_bits(const char* indent, node_ptr o, const std::string& n);
  // Whose map holds o's values: o itself, or its array for an element
  // (the elements of an array share one map).
  node_ptr map_owner(node_ptr o) { return is_array_element(o) ? car(o) : o; }
  std::vector<std::pair<int, int>> used_bits(node_ptr o);
  void clear_inputs();
  void pack_observables();
  void pack_partial();
  void close_function();

  std::vector<RV_scalar_map_entry> map_of(node_ptr v);
  // Gives -1 for a bit without a position, which the packing methods skip and the input ordering
  // lists as unused.
  int position_of_bit(node_ptr bit) const {
    auto it = positions_.find(bit);
    return it == positions_.end() ? -1 : it->second;
  }

  bool infinite_; // the symbolic monitor steps an SMT monitor
  RV_monitor_ptr m_;
  RV_Scope scope_;
  RV_FsmView view_; // empty for an SMT monitor
  TesselEnv_ptr env_;
  const char* name_;
  FILE* main_;
  FILE* header_;
  // The number of long words in the packed input. It sizes the inputs array in C and sets how many
  // inputN variables and ffi arguments Python gets.
  std::size_t words_;
  bool python_;
  bool symbolic_;
  bool partial_;
  // Null unless booleanize was asked for, so a null test is how the other methods choose between
  // plain and wrapped variables.
  RV_bool_wrapping_print_fn wrap_;
  SymbTable_ptr st_;
  BoolEnc_ptr enc_;
  // Borrowed from the environment, unlike printer_, so the destructor leaves it alone.
  MasterPrinter_ptr wff_;
  MasterPrinter_ptr printer_;
  bool verbose_;
  std::vector<node_ptr> vars_;
  traverse_sym_t* constants_ = nullptr;
  std::unordered_map<node_ptr, int> positions_;         // used observable bit -> input position
  std::unordered_map<node_ptr, std::size_t> map_sizes_; // enumerative variable -> entries
  std::vector<node_ptr> map_names_;                     // the maps written, in order
};

// Numbers start at 1 and the generated value is the number minus 1. Suppose a and b get numbers 1
// and 2, and their variable also takes the integer 1. The value of a is 0 and stays. The value of
// b would be 1, which is taken, so the search starts at count + 1 = 3, finds value 2 free and
// gives b number 3. The table then has three slots, with a null one at value 1.
void ScalarWriter::number_constants() {
  constants_ = new traverse_sym_t();
  for (node_ptr v : vars_) {
    SymbType_ptr t = type_of(v);
    if (!is_symbolic_enum(t)) continue;
    // Cleared for each variable so that a constant is compared with the integers of the variable
    // at hand. The numbers themselves carry on across variables, so a constant shared by two
    // variables has one number.
    constants_->var_ints.clear();
    constants_->var_constants.clear();
    BoolEnc_traverse_encoding(enc_, BoolEnc_get_var_encoding(enc_, v), RV_traverse_encoding_symbols,
                              constants_);
    // A constant whose value is one of the variable's own integers moves
    // to the first free number above those given out.
    for (node_ptr c : constants_->var_constants) {
      // A reference into the map, so that assigning it below renumbers the constant in place.
      int& number = constants_->numbers[c];
      if (constants_->var_ints.count(number - 1) == 0) continue;
      int candidate = constants_->count + 1;
      while (constants_->var_ints.count(candidate - 1) != 0)
        ++candidate;
      number = candidate;
      constants_->count = candidate;
    }
  }
  constants_->var_ints.clear();
  constants_->var_constants.clear();
  // The table is indexed by generated value. Slots start as null and stay null where a constant
  // has moved away from its first number.
  constants_->table.assign(static_cast<std::size_t>(constants_->count), nullptr);
  for (node_ptr c : constants_->constants)
    constants_->table[static_cast<std::size_t>(constants_->numbers[c] - 1)] = c;
}

// The values must match the sort values of RV_traverse_encoding_helper, since the maps are sorted
// by those but print the constants by name. Both use the number minus 1.
void ScalarWriter::publish_constants() {
  // A model without symbolic enumeration values gets no constants section and no constant_table.
  if (constants_->count == 0) return;
  if (python_) {
    std::fprintf(main_, "# constants used in the model\n");
    for (node_ptr c : constants_->constants)
      std::fprintf(main_, "%s = %d\n", code(c).c_str(), constants_->numbers[c] - 1);
    std::fprintf(main_, "\n");
  } else if (header_ != nullptr) {
    std::fprintf(header_, "/* constants used in the model */\n");
    for (node_ptr c : constants_->constants) {
      const std::string t = code(c);
      // The guard keeps a constant from being defined twice when a program includes the headers of
      // two monitors that share its name.
      std::fprintf(header_, "#ifndef _wardex_constant_%s\n", t.c_str());
      std::fprintf(header_, "#define _wardex_constant_%s\n", t.c_str());
      std::fprintf(header_, "#define %s %d\n", t.c_str(), constants_->numbers[c] - 1);
      std::fprintf(header_, "#endif\n");
    }
    std::fprintf(header_, "\n");
  }
  // The symbolic C monitor also gets the way back from a value to the model's name for it. The
  // array is indexed by value, so gaps in the numbering must be filled with NULL to keep later
  // names in their places.
  if (!python_ && symbolic_) {
    std::fprintf(main_, "static char *constant_table[] = {\n  ");
    for (int value = 0; value < constants_->count; ++value) {
      node_ptr c = constants_->table[static_cast<std::size_t>(value)];
      if (value > 0) std::fprintf(main_, ", ");
      if (c == nullptr)
        std::fprintf(main_, "NULL");
      else
        std::fprintf(main_, "\"%s\"", RV_codegen_c_string(wff(c)).c_str());
    }
    std::fprintf(main_, "\n};\n\n");
  }
}

// Walks the encoding twice: once to count the leaves, which only reserves room, and once to
// collect an entry for each leaf with its value and bits.
std::vector<RV_scalar_map_entry> ScalarWriter::map_of(node_ptr v) {
  node_ptr encoding = BoolEnc_get_var_encoding(enc_, v);
  int leaves = 0;
  BoolEnc_traverse_encoding(enc_, encoding, RV_traverse_encoding_counter, &leaves);
  RV_scalar_map_builder builder{constants_, {}, {}, {}};
  NodeList_ptr bits = BoolEnc_get_var_bits(enc_, v);
  for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    // bit_values is indexed by the bit's index within the variable, so it must reach the highest
    // index. New slots start at 1, the value given to a bit that a path doesn't test.
    const int i = BoolEnc_get_index_from_bit(enc_, NodeList_get_elem_at(bits, it));
    if (i >= static_cast<int>(builder.bit_values.size()))
      builder.bit_values.resize(static_cast<std::size_t>(i) + 1, 1);
  }
  NodeList_destroy(bits);
  builder.entries.reserve(static_cast<std::size_t>(leaves));
  BoolEnc_traverse_encoding(enc_, encoding, RV_traverse_encoding_helper, &builder);
  // Ascending order is a requirement of the C code: bsearch finds a key only in a map sorted the
  // way scalar_cmp compares.
  std::sort(builder.entries.begin(), builder.entries.end(), RV_traverse_map_comparator);
  return builder.entries;
}

// Words and booleans get no map. For an array, the first element met stands for the rest, and the
// map takes the array's name, which is also what map_owner returns when the packing code looks it
// up.
void ScalarWriter::write_maps() {
  std::set<node_ptr> arrays_done;
  for (node_ptr v : vars_) {
    report("4th", v);
    node_ptr named = v;
    if (is_array_element(v)) {
      if (verbose_)
        StreamMgr_nprint_output(TesselEnv_streams(env_), wff_,
                                "[RV_generate_c_code, 4th round] found array element (%N) of %N.\n",
                                v, car(v));
      // The insert reports false for an array that is already done, so its map is not defined a
      // second time.
      if (!arrays_done.insert(car(v)).second) continue;
      named = car(v);
    }
    if (!is_enumerative(type_of(v))) continue;
    const std::vector<RV_scalar_map_entry> entries = map_of(v);
    // lookup_bits later passes this size to bsearch, so it must be recorded under the same node
    // that map_owner gives.
    map_sizes_[named] = entries.size();
    map_names_.push_back(named);
    const std::string n = code(named);
    if (python_)
      std::fprintf(main_, "%s_map = {\n", n.c_str());
    else
      std::fprintf(main_, "static scalar_t %s_map[%zu] = {\n", n.c_str(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string value = code(entries[i].value);
      // Puts four entries on a line: entry 0 opens the first line, entries 4, 8 and so on start a
      // new one, and the others follow after a comma.
      const char* sep = i == 0 ? "  " : i % 4 == 0 ? ",\n  " : ", ";
      if (python_)
        std::fprintf(main_, "%s%s : 0x%x", sep, value.c_str(), entries[i].bits);
      else
        std::fprintf(main_, "%s{%s, 0x%x}", sep, value.c_str(), entries[i].bits);
    }
    std::fprintf(main_, python_ ? "\n}\n\n" : "\n};\n\n");
  }
}

// Whether the bit of obs_names takes part in the scalar input.
void ScalarWriter::assign_positions() {
  // A bit counts as used when the observables hold its variable, the bit itself or the expression
  // it stands for. Any one of the three is enough.
  NodeList_ptr obs = scope_.observables;
  std::vector<node_ptr> used;
  for (node_ptr bit : view_.names) {
    node_ptr var = BoolEnc_is_var_bit(enc_, bit) ? BoolEnc_get_scalar_var_from_bit(enc_, bit) : bit;
    auto expr = view_.bit_exprs.find(bit);
    const bool in = NodeList_belongs_to(obs, var) || NodeList_belongs_to(obs, bit) ||
                    (expr != view_.bit_exprs.end() && NodeList_belongs_to(obs, expr->second));
    if (in) used.push_back(bit);
  }
  // With a listed view the positions count the used bits alone, in the order of names, and leave
  // no gaps.
  if (view_.listed) {
    for (std::size_t p = 0; p < used.size(); ++p)
      positions_[used[p]] = static_cast<int>(p);
    return;
  }
  // The digits of the table keys follow the BDD indexes of the bits.
  std::vector<std::pair<int, node_ptr>> by_index;
  // Here unused bits keep their place in the count. If the bits have BDD indexes 7, 3 and 5 and
  // the one at 5 is unused, the order is 3, 5, 7 and the used bits get positions 0 and 2. Closing
  // the gap would shift the digits away from the table keys.
  for (node_ptr bit : view_.names)
    by_index.emplace_back(BddEnc_get_var_index_from_name(scope_.bdd_enc, bit), bit);
  std::sort(by_index.begin(), by_index.end());
  for (std::size_t p = 0; p < by_index.size(); ++p)
    if (std::find(used.begin(), used.end(), by_index[p].second) != used.end())
      positions_[by_index[p].second] = static_cast<int>(p);
}

// The comment in the header tells which position each bit has in the packed words. The symbolic
// monitor is not fed such words here, so it gets none. It must run after assign_positions, or each
// bit would be listed as unused.
void ScalarWriter::write_input_ordering() {
  if (header_ == nullptr || symbolic_) return;
  std::fprintf(header_, "/* INFO: input ordering:\n");
  for (node_ptr bit : view_.names) {
    const int p = position_of_bit(bit);
    auto expr = view_.bit_exprs.find(bit);
    if (p < 0)
      std::fprintf(header_, "   %s : unused\n", code(bit).c_str());
    else if (expr != view_.bit_exprs.end())
      std::fprintf(header_, "   %s (%s) : %d\n", code(bit).c_str(), wff(expr->second).c_str(), p);
    else
      std::fprintf(header_, "   %s (%s) : %d\n", code(bit).c_str(), wff(bit).c_str(), p);
  }
  std::fprintf(header_, "*/\n\n");
}

void ScalarWriter::write_structures() {
  // In Python the input is a dict and needs no structures.
  if (header_ == nullptr) return;
  std::fprintf(header_, "/* input data */\n");
  std::fprintf(header_, "typedef struct {\n");
  // One list serves the wrapper calls of one structure; the mask structure below starts with a new
  // one.
  NodeList_ptr pass = NodeList_create();
  std::set<node_ptr> arrays_done;
  for (node_ptr v : vars_) {
    SymbType_ptr t = type_of(v);
    if (is_array_element(v)) {
      node_ptr array = car(v);
      if (!arrays_done.insert(array).second) continue;
      node_ptr index = cdr(v);
      // An array of arrays is neither a variable array nor a word array.
      SymbType_ptr at = SymbTable_is_symbol_variable_array(st_, array)
                            ? SymbTable_get_variable_array_type(st_, array)
                        : SymbTable_is_symbol_var(st_, array) ? type_of(array)
                                                              : nullptr;
      if (at == nullptr) {
        StreamMgr_print_error(TesselEnv_streams(env_),
                              "Multi-dimensional SMV arrays encountered!\n");
        error_unreachable_code();
      }
      const char* ctype = codegen_var_type_to_c_type(t);
      const std::string a = code(array);
      const int type = node_get_type(index);
      if ((type == NUMBER_UNSIGNED_WORD || type == NUMBER_SIGNED_WORD) &&
          SymbType_is_wordarray(at) &&
          SymbType_get_wordarray_awidth(at) ==
              WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(index)))) {
        std::fprintf(header_, "  %s %s[%d];\n", ctype, a.c_str(),
                     2 << SymbType_get_wordarray_awidth(at));
      } else if (is_number(index) && SymbType_is_array(at) &&
                 NODE_TO_INT(car(index)) >= SymbType_get_array_lower_bound(at) &&
                 NODE_TO_INT(car(index)) <= SymbType_get_array_upper_bound(at)) {
        // The model's index is used directly as the C index. Bounds 2..5 give a[6] with two unused
        // slots in front, and bounds -2..3 give a_padding_[2] followed by a[4].
        const int lower = SymbType_get_array_lower_bound(at);
        const int upper = SymbType_get_array_upper_bound(at);
        if (lower < 0) std::fprintf(header_, "  %s %s_padding_[%d];\n", ctype, a.c_str(), -lower);
        // A range that ends below zero would give a length of zero or less, which standard C does
        // not allow, so the length is at least 1.
        std::fprintf(header_, "  %s %s[%d];\n", ctype, a.c_str(), upper < 1 ? 1 : upper + 1);
      } else {
        StreamMgr_print_error(TesselEnv_streams(env_),
                              "Invalid access of SMV arrays encountered!\n");
      }
      continue;
    }
    if (wrap_ != nullptr) {
      wrap(pass, v, codegen_var_type_to_c_type(t), header_, 2);
      continue;
    }
    std::fprintf(header_, "  %s %s;\n", codegen_var_type_to_c_type(t), code(v).c_str());
  }
  NodeList_destroy(pass);
  std::fprintf(header_, "} %s_input_t;\n\n", name_);

  std::fprintf(header_, "/* input masks (0: not observable, 1: observable) */\n");
  std::fprintf(header_, "typedef struct {\n");
  pass = NodeList_create();
  // Without this the arrays seen while writing the input structure would get no mask field.
  arrays_done.clear();
  for (node_ptr v : vars_) {
    SymbType_ptr t = type_of(v);
    if (is_array_element(v)) {
      // An array has one mask bit for all its elements, and pack_partial tests that bit for
      // whichever element it packs.
      if (arrays_done.insert(car(v)).second)
        std::fprintf(header_, "  unsigned int %s : 1;\n", code(car(v)).c_str());
      continue;
    }
    // Stops on a type the interface can't take. Types of infinite precision pass only for an
    // infinite-state monitor.
    if (!SymbType_is_boolean(t) && !SymbType_is_enum(t) && !SymbType_is_word(t) &&
        !(infinite_ && SymbType_is_infinite_precision(t)))
      error_unreachable_code();
    if (wrap_ != nullptr)
      wrap(pass, v, nullptr, header_, 3);
    else
      std::fprintf(header_, "  unsigned int %s : 1;\n", code(v).c_str());
  }
  NodeList_destroy(pass);
  std::fprintf(header_, "} %s_mask_t;\n\n", name_);
}

// Leaves the function open: bind_variables and the packing methods add to its body and
// close_function ends it. In C the prototype in the header and the definition in the main file are
// written separately and must be changed together.
void ScalarWriter::open_function() {
  if (python_) {
    RV_generate_python_class_def(main_, name_, words_);
    return;
  }
  if (header_ != nullptr) {
    std::fprintf(header_, "/* 3. scalar API */\n");
    std::fprintf(header_, "RV_value %s_scalar\n", name_);
    std::fprintf(header_, "  (%s_input_t *input,\n", name_);
    std::fprintf(header_, "   %s_mask_t *masks, /* NULL (no masks) means fully observable */\n",
                 name_);
    std::fprintf(header_, "   RV_reset reset,\n");
    std::fprintf(header_, "   int *current_loc);\n");
  }
  std::fprintf(main_, "/* 5. The scalar monitor interface */\n");
  if (symbolic_) {
    std::fprintf(main_, "static TesselEnv_ptr %s_env = NULL;\n", name_);
    std::fprintf(main_, "static RV_monitor_ptr %s_monitor = NULL;\n\n", name_);
  }
  std::fprintf(main_, "RV_value %s_scalar\n", name_);
  std::fprintf(main_, "  (%s_input_t *input,\n", name_);
  std::fprintf(main_, "   %s_mask_t *masks,\n", name_);
  std::fprintf(main_, "   RV_reset reset,\n");
  std::fprintf(main_, "   int *current_loc)\n");
  std::fprintf(main_, "{\n");
  // Not every monitor reads its masks or its location: quiet under -Wextra.
  std::fprintf(main_, "  (void)masks;\n  (void)current_loc;\n");
  // The symbolic body declares its own buffers, sized for its observables.
  if (!symbolic_) {
    // item and result are the variables that the lines of lookup_bits use, so their names must
    // match.
    std::fprintf(main_, "  long inputs[%zu];\n", words_);
    std::fprintf(main_, "  scalar_t item, *result = NULL;\n");
  }
}

// Each local has the identifier that code gives its variable. Observed expressions are printed by
// the same printer, so they can stand in the generated body as they are.
void ScalarWriter::bind_variables() {
  NodeList_ptr pass = NodeList_create();
  std::set<node_ptr> arrays_done;
  for (node_ptr v : vars_) {
    const char* ctype = codegen_var_type_to_c_type(type_of(v));
    if (is_array_element(v)) {
      if (!arrays_done.insert(car(v)).second) continue;
      const std::string a = code(car(v));
      if (python_)
        // The array is a list the elements are read from by index.
        std::fprintf(main_,
                     partial_ ? "        %s = input.get('%s')\n" : "        %s = input['%s']\n",
                     a.c_str(), a.c_str());
      else
        std::fprintf(main_, "  %s *%s = input->%s;\n", ctype, a.c_str(), a.c_str());
      continue;
    }
    if (wrap_ != nullptr) {
      // The kind changes with the language, 4 for Python and 1 for C, and Python passes no type
      // because its locals are not declared with one.
      wrap(pass, v, python_ ? nullptr : ctype, main_, python_ ? 4 : 1);
      continue;
    }
    const std::string n = code(v);
    // Under full observability the plain subscript raises KeyError when the dict lacks the
    // variable, so a forgotten value is not taken for an unobserved one.
    if (python_)
      // Under partial observability a variable the dict leaves out (or maps
      // to None) is not observed.
      std::fprintf(main_,
                   partial_ ? "        %s = input.get('%s')\n" : "        %s = input['%s']\n",
                   n.c_str(), n.c_str());
    else
      std::fprintf(main_, "  %s %s = input->%s;\n", ctype, n.c_str(), n.c_str());
  }
  NodeList_destroy(pass);
  if (python_) return;
  // Variables and maps that no observable reads stay quiet under -Wall
  // (the wrapper, too, binds each variable under its own name).
  for (node_ptr v : vars_)
    if (!is_array_element(v)) std::fprintf(main_, "  (void)%s;\n", code(v).c_str());
  // map_names_ is empty for the symbolic monitor, which has no maps, so no line here refers to a
  // map that was never written.
  for (node_ptr m : map_names_)
    std::fprintf(main_, "  (void)%s_map;\n", code(m).c_str());
}

// The C lines that look the value of enumerative o (named n) up in its map
// into bits, or return RV_INVALID_ARG when it has none.
void ScalarWriter::lookup_bits(const char* indent, node_ptr o, const std::string& n) {
  // write_maps must have run before: map_sizes_ is read with the subscript operator, which would
  // quietly add a size of 0 for an unknown map. The emitted lines also need the locals item,
  // result and bits to be declared already.
  node_ptr m = map_owner(o);
  std::fprintf(main_, "%sitem.key = %s;\n", indent, n.c_str());
  std::fprintf(main_,
               "%sresult = (scalar_t *)bsearch(&item, %s_map, %zu, sizeof(scalar_t), "
               "scalar_cmp);\n",
               indent, code(m).c_str(), map_sizes_[m]);
  std::fprintf(main_, "%sif ((scalar_t *)NULL == result) { return RV_INVALID_ARG; }\n", indent);
  std::fprintf(main_, "%sbits = result->value;\n", indent);
}

// The bits of o that take part in the input: (position, index in o).
std::vector<std::pair<int, int>> ScalarWriter::used_bits(node_ptr o) {
  // The position says where the bit goes in the input words, and the index says how far to shift
  // the value, or its map entry, to get it. For word variables and enumerations alike, bits
  // without a position are dropped.
  std::vector<std::pair<int, int>> used;
  NodeList_ptr bits = BoolEnc_get_var_bits(enc_, o);
  for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
       b = ListIter_get_next(b)) {
    node_ptr bit = NodeList_get_elem_at(bits, b);
    const int p = position_of_bit(bit);
    if (p >= 0) used.emplace_back(p, BoolEnc_get_index_from_bit(enc_, bit));
  }
  NodeList_destroy(bits);
  return used;
}

// The packing lines add to the words with +=, so the words must start at zero.
void ScalarWriter::clear_inputs() {
  if (python_) {
    for (std::size_t w = 0; w < words_; ++w)
      std::fprintf(main_, "        input%zu = 0\n", w);
  } else {
    // bit and bits serve as scratch variables for the lines written by lookup_bits and the packing
    // loops.
    std::fprintf(main_, "  int bit, bits;\n\n");
    // Quiet under -Wall when no observable needs them.
    std::fprintf(main_, "  (void)item; (void)result; (void)bit; (void)bits; (void)scalar_cmp;\n");
    std::fprintf(main_, "  memset((void *)inputs, 0, %zu * sizeof(long));\n", words_);
  }
}

// Under full observability each used bit is a base-2 digit: position p goes to word p /
// RV_CODEGEN_SEGMENT with weight 2 to the power p % RV_CODEGEN_SEGMENT. Position
// RV_CODEGEN_SEGMENT + 3, for example, adds 0x8 to word 1 when its bit is true. A false bit adds
// nothing.
void ScalarWriter::pack_observables() {
  clear_inputs();
  auto word = [](int p) { return p / RV_CODEGEN_SEGMENT; };
  auto weight = [](int p) { return 1UL << (p % RV_CODEGEN_SEGMENT); };
  auto exponent = [](int p) { return p % RV_CODEGEN_SEGMENT; };
  for (ListIter_ptr it = NodeList_get_first_iter(scope_.observables); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr o = NodeList_get_elem_at(scope_.observables, it);
    const std::string n = code(o);
    // An observed expression takes a single bit and is evaluated in the generated code itself,
    // over the locals that bind_variables wrote. It is handled before type_of, which looks up
    // variables.
    auto bit_of = view_.expr_bits.find(o);
    if (bit_of != view_.expr_bits.end()) {
      const int p = position_of_bit(bit_of->second);
      if (p < 0) continue;
      if (python_)
        std::fprintf(main_, "        input%d += 0x%lx if %s else 0 # 2^%d\n", word(p), weight(p),
                     n.c_str(), exponent(p));
      else
        std::fprintf(main_, "  inputs[%d] += (%s) ? 0x%lxL : 0L /* 2^%d */;\n", word(p), n.c_str(),
                     weight(p), exponent(p));
      continue;
    }
    SymbType_ptr t = type_of(o);
    if (SymbType_is_boolean(t)) {
      const int p = position_of_bit(o);
      if (p < 0) continue;
      if (python_)
        std::fprintf(main_, "        input%d += 0x%lx if %s else 0\n", word(p), weight(p),
                     n.c_str());
      else
        std::fprintf(main_, "  inputs[%d] += (%s) ? 0x%lxL : 0L;\n", word(p), n.c_str(), weight(p));
      continue;
    }
    const bool enumerative = is_enumerative(t);
    // Past the boolean case only enumerations and words can be split into bits; another type stops
    // here.
    if (!enumerative && !SymbType_is_word(t)) error_unreachable_code();
    // An enumeration is translated to its encoding once, before its bits are taken apart. A value
    // outside the map makes the C function return RV_INVALID_ARG and makes the Python lookup raise
    // KeyError.
    if (enumerative) {
      if (python_) {
        std::fprintf(main_, "        bits = %s_map[%s]\n", code(map_owner(o)).c_str(), n.c_str());
      } else {
        lookup_bits("  ", o, n);
      }
    }
    // Suppose indexes 0, 1 and 2 of a word variable have positions 4, 3 and 2 in the first input
    // word. The value 5 has bits 0 and 2 set, so the generated code adds 0x10 and 0x4. The order
    // of the bits in the value need not be that of the positions.
    for (const auto& [p, i] : used_bits(o)) {
      if (python_) {
        if (enumerative)
          std::fprintf(main_, "        input%d += ((bits >> %d) & 1) * 0x%lx\n", word(p), i,
                       weight(p));
        else
          std::fprintf(main_, "        input%d += ((%s >> %d) & 1) * 0x%lx # 2^%d\n", word(p),
                       n.c_str(), i, weight(p), exponent(p));
        continue;
      }
      // A word variable is shifted directly, while an enumeration is read from bits, which
      // lookup_bits has just set.
      if (!enumerative)
        std::fprintf(main_, "  bit = (%s >> %d) & 1;\n", n.c_str(), i);
      else if (i == 0)
        std::fprintf(main_, "  bit = bits & 1;\n");
      else
        std::fprintf(main_, "  bit = (bits >> %d) & 1;\n", i);
      std::fprintf(main_, "  inputs[%d] += (bit == 1) ? 0x%lxL /* 2^%d */ : 0L;\n", word(p),
                   weight(p), exponent(p));
    }
  }
}

// Partial observations: the tables key each observable bit by a base-3
// digit, 1 for true, 2 for false and 0 for unknown. A variable is observed
// when there are no masks or its mask is set (C), or when the dict gives
// it a value other than None (Python); its bits are then known.
void ScalarWriter::pack_partial() {
  clear_inputs();
  auto word = [](int p) { return p / RV_CODEGEN_SEGMENT; };
  // The weight is a power of 3: an exponent of 2 gives 9.
  auto weight = [](int p) {
    unsigned long w = 1;
    for (int i = 0; i < p % RV_CODEGEN_SEGMENT; ++i)
      w *= 3;
    return w;
  };
  auto exponent = [](int p) { return p % RV_CODEGEN_SEGMENT; };
  // One known bit: its digit added to its word; cond is the bit's truth.
  int digits = 0; // of the current variable
  // A known bit adds its weight when true and twice the weight when false, so with exponent 2 it
  // adds 0x9 or 0x12. False can't be left at zero as in pack_observables, because zero means
  // unknown here.
  auto digit = [&](const char* indent, int p, const std::string& cond) {
    ++digits;
    if (python_)
      std::fprintf(main_, "%sinput%d += 0x%lx if %s else 0x%lx # 3^%d\n", indent, word(p),
                   weight(p), cond.c_str(), 2 * weight(p), exponent(p));
    else
      std::fprintf(main_, "%sinputs[%d] += (%s) ? 0x%lxL : 0x%lxL /* 3^%d */;\n", indent, word(p),
                   cond.c_str(), weight(p), 2 * weight(p), exponent(p));
  };
  for (ListIter_ptr it = NodeList_get_first_iter(scope_.observables); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr o = NodeList_get_elem_at(scope_.observables, it);
    // Observed expressions have no mask; tables refuse them under -p.
    if (view_.expr_bits.count(o) != 0) error_unreachable_code();
    const std::string n = code(o);
    // The mask structure has a field for the whole array and none for its elements, so an element
    // is tested through its array.
    const std::string mask = code(is_array_element(o) ? car(o) : o);
    if (python_)
      std::fprintf(main_, "        if %s is not None:\n", n.c_str());
    else
      std::fprintf(main_, "  if (NULL == masks || masks->%s) {\n", mask.c_str());
    const char* indent = python_ ? "            " : "    ";
    // Counted afresh for each observable, to tell below whether digit wrote a line for this one.
    digits = 0;
    SymbType_ptr t = type_of(o);
    if (SymbType_is_boolean(t)) {
      const int p = position_of_bit(o);
      if (p >= 0) digit(indent, p, n);
    } else {
      const bool enumerative = is_enumerative(t);
      if (!enumerative && !SymbType_is_word(t)) error_unreachable_code();
      // The lookup stands inside the observed branch, so an unobserved enumeration is not checked
      // against its map.
      if (enumerative && python_) {
        std::fprintf(main_, "%sbits = %s_map[%s]\n", indent, code(map_owner(o)).c_str(), n.c_str());
      } else if (enumerative) {
        lookup_bits(indent, o, n);
      }
      for (const auto& [p, i] : used_bits(o)) {
        const std::string source = enumerative ? std::string("bits") : n;
        if (python_) {
          digit(indent, p, "(" + source + " >> " + std::to_string(i) + ") & 1");
        } else {
          std::fprintf(main_, "%sbit = (%s >> %d) & 1;\n", indent, source.c_str(), i);
          digit(indent, p, "bit == 1");
        }
      }
    }
    // Python needs a statement under the if, and a variable without used bits may have produced
    // none. In C an empty pair of braces is enough.
    if (python_ && digits == 0)
      std::fprintf(main_, "%spass\n", indent);
    else if (!python_)
      std::fprintf(main_, "  }\n");
  }
}

// The Python side gets verdict and location in one integer: the low three bits are the verdict and
// the rest is the location. A result of 17, binary 10001, gives verdict 1 and location 2. The
// location is kept in the object for the next call.
void ScalarWriter::close_function() {
  if (python_) {
    // The argument order, input words first, then the reset and the location, must agree with the
    // argtypes that RV_generate_python_class_def writes.
    std::fprintf(main_, "        results = self.c_lib.%s_ffi(", name_);
    for (std::size_t w = 0; w < words_; ++w)
      std::fprintf(main_, "input%zu, ", w);
    std::fprintf(main_, "reset.value, self.current_loc)\n");
    std::fprintf(main_, "        verdict = RV_value(results & 0b111)\n");
    std::fprintf(main_, "        next_loc = results >> 3\n");
    std::fprintf(main_, "        self.current_loc = next_loc\n");
    std::fprintf(main_, "        return verdict\n");
    std::fprintf(main_, "\n");
    return;
  }
  std::fprintf(main_, "\n  return %s_internal(inputs, %zu, reset, current_loc);\n", name_, words_);
  std::fprintf(main_, "}\n");
}

// The order of the calls matters. Constants must have their final numbers before they are
// published or used to sort a map, Python constants must be assigned before the maps that name
// them, and the maps and positions must exist before anything is packed.
void ScalarWriter::write(traverse_sym_t** constants_out) {
  // The type and the comparison function come first because the C maps and lookups below use them.
  // Comparing twice instead of subtracting the keys avoids overflow for keys far apart.
  if (!python_ && !symbolic_) {
    std::fprintf(main_, "/* scalar support */\n");
    std::fprintf(main_, "typedef struct {int key; int value;} scalar_t;\n\n");
    std::fprintf(main_, "static int scalar_cmp (const void *lhs, const void *rhs)\n");
    std::fprintf(main_, "{\n");
    std::fprintf(main_, "  const scalar_t *_lhs = (const scalar_t *)lhs;\n");
    std::fprintf(main_, "  const scalar_t *_rhs = (const scalar_t *)rhs;\n");
    std::fprintf(main_,
                 "\n  return (_lhs -> key > _rhs -> key) - (_lhs -> key < _rhs -> key);\n}\n\n");
  }
  for (node_ptr v : vars_)
    report("1st", v);
  number_constants();
  publish_constants();
  // The symbolic monitor leaves the maps out, and its C file gets no scalar_t for them either.
  if (!symbolic_) write_maps();
  assign_positions();
  write_input_ordering();
  write_structures();
  open_function();
  bind_variables();
  // For C the symbolic writer supplies the body between the opening of open_function and the brace
  // written here.
  if (symbolic_) {
    // The body of the symbolic monitor is written by its own writer.
    if (!python_) RV_generate_symbolic_interface(m_, name_, main_, header_, constants_, infinite_);
    std::fprintf(main_, python_ ? "\n" : "}\n");
  } else {
    if (partial_)
      pack_partial();
    else
      pack_observables();
    close_function();
  }
  // A caller that asks for the constants becomes their owner and frees them with
  // free_traverse_sym_t; otherwise they are freed here. The destructor does not free them.
  if (constants_out != nullptr)
    *constants_out = constants_;
  else
    free_traverse_sym_t(constants_);
  constants_ = nullptr;
}

} // namespace

// A null pointer is accepted, since delete does nothing with it.
void free_traverse_sym_t(traverse_sym_t* self) {
  delete self;
}

// The kind tells where the walk is: 0 is a leaf, 1 the then branch of a bit and 2 its else branch.
// Only leaves hold values, so the rest is passed over. Integers are recorded for the clash check
// of number_constants and get no number.
void RV_traverse_encoding_symbols(BoolEnc_ptr enc, int kind, node_ptr node, void* data) {
  if (kind != 0) return;
  auto* record = static_cast<traverse_sym_t*>(data);
  if (is_number(node)) {
    record->var_ints.insert(NODE_TO_INT(car(node)));
    return;
  }
  if (!SymbTable_is_symbol_constant(BaseEnc_get_symb_table(BASE_ENC(enc)), node))
    error_unreachable_code();
  // A constant gets its number the first time it is met and keeps it when another variable has it
  // too, so constants lists it once.
  if (record->numbers.find(node) == record->numbers.end()) {
    record->numbers[node] = ++record->count;
    record->constants.push_back(node);
  }
  // Recorded even when the constant was numbered earlier, because it must still be checked against
  // the integers of this variable.
  record->var_constants.push_back(node);
}

void RV_traverse_encoding_counter(BoolEnc_ptr, int kind, node_ptr, void* data) {
  if (kind == 0) ++*static_cast<int*>(data);
}

// Rebuilds the bits of each leaf from the order of the walk. Say bit 0 is tested first, bit 1 only
// in its then branch, and the leaves are a, b, c. At a both bits are 1, giving 3. The else of bit
// 1 clears it, giving 1 for b. The else of bit 0 first drops bit 1 from the path and sets it back
// to 1, then clears bit 0, giving 2 for c.
void RV_traverse_encoding_helper(BoolEnc_ptr enc, int kind, node_ptr node, void* data) {
  auto* b = static_cast<RV_scalar_map_builder*>(data);
  if (kind == 1 || kind == 2) {
    const int i = BoolEnc_get_index_from_bit(enc, node);
    if (i >= static_cast<int>(b->bit_values.size()))
      b->bit_values.resize(static_cast<std::size_t>(i) + 1, 1);
    if (kind == 1) {
      // The path remembers the order of the tests, so that an else branch can tell which bits were
      // tested below its own.
      b->path.push_back(i);
      b->bit_values[static_cast<std::size_t>(i)] = 1;
      return;
    }
    // The else branch: the bits tested below the then branch leave the path.
    while (!b->path.empty() && b->path.back() != i) {
      b->bit_values[static_cast<std::size_t>(b->path.back())] = 1;
      b->path.pop_back();
    }
    // The bit stays on the path, and the else branch of a bit further up removes it.
    b->bit_values[static_cast<std::size_t>(i)] = 0;
    return;
  }
  if (kind != 0) return;
  // The code is a single unsigned, with bit i of the variable at weight 2 to the power i, the same
  // index that used_bits hands to the packing code as a shift.
  unsigned bits = 0;
  for (std::size_t i = 0; i < b->bit_values.size(); ++i)
    if (b->bit_values[i] != 0) bits |= 1U << i;
  int sort_value = 0;
  if (is_number(node)) {
    sort_value = NODE_TO_INT(car(node));
  } else {
    // Must stay equal to the value that publish_constants prints, because the C map is searched by
    // that value.
    auto it = b->constants->numbers.find(node);
    sort_value = it != b->constants->numbers.end() ? it->second - 1 : 0;
  }
  b->entries.push_back({node, sort_value, bits});
}

// Orders by the generated value and not by the name or the bits, which is the order scalar_cmp
// expects of the keys.
bool RV_traverse_map_comparator(const RV_scalar_map_entry& a, const RV_scalar_map_entry& b) {
  return a.sort_value < b.sort_value;
}

// An unknown mode returns -1 before anything is written, and constants_out is then left untouched.
// A header given in Python mode is ignored. wrap is used only when booleanize is set.
int RV_generate_scalar_interface(RV_monitor_ptr monitor, const char* name, FILE* main, FILE* header,
                                 std::size_t input_words, int mode, bool symbolic,
                                 bool infinite_state, bool booleanize,
                                 RV_bool_wrapping_print_fn wrap, traverse_sym_t** constants_out,
                                 bool partial) {
  if (mode != RV_SCALAR_C && mode != RV_SCALAR_PYTHON) return -1;
  ScalarWriter writer(monitor, name, main, mode == RV_SCALAR_PYTHON ? nullptr : header, input_words,
                      mode, symbolic, infinite_state, booleanize, wrap, partial);
  writer.write(constants_out);
  return 0;
}

// Returns an empty text when there is no clash, or else the message for the first one found. Names
// that differ in the model can meet after printing: m.x becomes m_x, and so does a plain variable
// m_x.
std::string RV_codegen_name_clash(RV_monitor_ptr monitor, bool python) {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  MasterPrinter_ptr code = MasterPrinter_create(env);
  NodeWalker_ptr walker = python
                              ? NODE_WALKER(PythonCodePrinter_create(env, "Codegen Python Printer"))
                              : NODE_WALKER(CCodePrinter_create(env, "Codegen C Printer"));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(code), walker);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  // The variables (an array by its name) and the constants, by the
  // identifier each takes.
  std::vector<node_ptr> names;
  const RV_Scope scope = monitor->scope();
  for (ListIter_ptr it = NodeList_get_first_iter(scope.model_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(scope.model_vars, it);
    // Elements are replaced by their array, so an array enters the list once for each of its
    // elements.
    names.push_back(node_get_type(v) == ARRAY ? car(v) : v);
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(scope.symb_table, iter, STT_CONSTANT) {
    node_ptr c = SymbTable_iter_get_symbol(scope.symb_table, &iter);
    if (node_get_type(c) == ATOM) names.push_back(c);
  }
  std::unordered_map<std::string, node_ptr> taken;
  std::string clash;
  for (node_ptr n : names) {
    const std::string id = RV_codegen_node_text(code, n);
    // When the identifier is taken, emplace keeps the first holder and returns it. Meeting the
    // same node again, as with the elements of one array, is no clash.
    auto [it, fresh] = taken.emplace(id, n);
    if (fresh || it->second == n) continue;
    clash = "Error: \"" + RV_codegen_node_text(wff, it->second) + "\" and \"" +
            RV_codegen_node_text(wff, n) + "\" would both be named " + id + " in the generated " +
            (python ? "Python" : "C") + " code.\n";
    // Leaves the loop instead of returning, so that the printer below is still destroyed.
    break;
  }
  MasterNodeWalker_destroy(MASTER_NODE_WALKER(code));
  return clash;
}

// Ends with the header line of run, so the caller must go on with its body at eight spaces, as
// bind_variables and the packing methods do.
void RV_generate_python_class_def(FILE* file, const char* name, std::size_t input_words) {
  std::fprintf(file, "class %s:\n", "Monitor");
  std::fprintf(file, "    def __init__(self):\n");
  std::fprintf(file, "        self.current_loc = 1\n");
  std::fprintf(file, "        # Load the shared library into ctypes\n");
  // The library is looked for in the directory the Python program runs in, not next to the module.
  std::fprintf(file, "        libname = pathlib.Path().absolute() / \"lib%s.so\"\n", name);
  std::fprintf(file, "        self.c_lib = CDLL(libname)\n");
  std::fprintf(file, "        self.c_lib.%s_ffi.restype = c_int\n", name);
  // Each input word is passed as a c_long, and the two closing c_int are the reset and the current
  // location. The ffi call in close_function must pass the same number of words.
  std::fprintf(file, "        self.c_lib.%s_ffi.argtypes = [", name);
  for (std::size_t w = 0; w < input_words; ++w)
    std::fprintf(file, "c_long, ");
  std::fprintf(file, "c_int, c_int]\n");
  std::fprintf(file, "    \n");
  std::fprintf(file, "    # type: dict * RV_reset -> RV_value\n");
  std::fprintf(file, "    def run(self, input, reset):\n");
}
