// BDDs shown as formulas and as graphs: the variables a cube mentions, a
// BDD printed as an equivalent formula, the count and models or formula of
// a predicate, the diagrams of an expression or of an ADD array in dot or
// daVinci form, and prime implicants as lists of assignments.
#include "tessel/core/enc/bdd/BddEncPrint.h"

#include "tessel/core/compile/compileDag.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TesselEnv_ptr env_of(BddEnc_ptr self) {
  return EnvObject_get_environment(ENV_OBJECT(self));
}

// Whether the symbol's evaluation depends on a variable of the BDD cube.
bool depends_on(BddEnc_ptr self, node_ptr symbol, bdd_ptr cube) {
  // The cube test takes an ADD, so each call converts the cube and frees the conversion again; the
  // cube itself stays the caller's.
  add_ptr c = bdd_to_add(self->dd, cube);
  const bool r = BddEnc_is_var_in_cube(self, symbol, c);
  add_free(self->dd, c);
  return r;
}

// Shared by the two public getters, which differ only in how they walk their symbols: each
// receives a callback and calls it once for every symbol. The result follows that walk, with a
// symbol directly before its NEXT, and a symbol met twice is listed twice. The caller owns the
// list.
template <typename Each>
NodeList_ptr vars_in_cube(BddEnc_ptr self, bdd_ptr cube, bool with_next, Each each) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env_of(self));
  NodeList_ptr out = NodeList_create();
  each([&](node_ptr v) {
    if (depends_on(self, v, cube)) NodeList_append(out, v);
    if (with_next) {
      node_ptr next = NodeMgr_find_node(nodes, NEXT, v, Nil);
      if (depends_on(self, next, cube)) NodeList_append(out, next);
    }
  });
  return out;
}

// The leaf the ADD takes where the BDD holds.
node_ptr value_where(DDMgr_ptr dd, bdd_ptr where, add_ptr a) {
  add_ptr w = bdd_to_add(dd, where);
  add_ptr v = add_if_then(dd, w, a);
  node_ptr leaf = add_value(dd, v);
  add_free(dd, v);
  add_free(dd, w);
  return leaf;
}

// The dump routines report success as 1; callers of the encoder get 0 for success and 1 for
// anything else.
int dump_result(int done) {
  return done == 1 ? 0 : 1;
}

// Writes the roots of the array through the given dump routine, which alone decides the format.
// The routine gets the input names by variable index and the output names by root, so onames needs
// one entry for each element of the array.
template <typename Dump>
int dump_addarray(BddEnc_ptr self, AddArray_ptr array, const char** onames, FILE* out, Dump dump) {
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env_of(self));
  const int size = dd_get_size(self->dd);
  std::vector<char*> inames(static_cast<std::size_t>(size), nullptr);
  for (int i = 0; i < size; ++i) {
    // The DD manager may hold more variables than index_to_name covers, and a covered index may
    // have no name. With 5 variables and 3 entries, slots 3 and 4 stay null.
    if (static_cast<std::size_t>(i) < self->index_to_name.size() &&
        self->index_to_name[static_cast<std::size_t>(i)] != Nil) {
      inames[static_cast<std::size_t>(i)] =
          sprint_node(wff, self->index_to_name[static_cast<std::size_t>(i)]);
    }
  }
  // The roots are borrowed by reference: the array and its ADDs still belong to the caller after
  // the dump.
  std::vector<add_ptr>& roots = AddArray_get_array(array);
  const int done = dump(self->dd, static_cast<int>(roots.size()), roots.data(),
                        const_cast<const char**>(inames.data()), onames, out);
  // The printed names are heap strings owned here; slots that stayed null are harmless to free.
  for (char* n : inames)
    std::free(n);
  return dump_result(done);
}

} // namespace

NodeList_ptr BddEnc_get_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, node_ptr symbols,
                                     bool with_next) {
  // The lambda supplies only the walk over the cons list; the test and the collecting happen in
  // vars_in_cube through take.
  return vars_in_cube(self, cube, with_next, [&](auto&& take) {
    for (node_ptr l = symbols; l != Nil; l = cdr(l))
      take(car(l));
  });
}

NodeList_ptr BddEnc_get_vars_in_cube_NodeList(BddEnc_ptr self, bdd_ptr cube, NodeList_ptr symbols,
                                              bool with_next) {
  return vars_in_cube(self, cube, with_next, [&](auto&& take) {
    for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      take(NodeList_get_elem_at(symbols, it));
  });
}

// Walks the symbols twice so that all current variables come before the next ones. A cube over x
// and the next of y lists x under the first heading and NEXT y under the second.
void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, node_ptr symbols, OStream_ptr out) {
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env_of(self));
  NodeMgr_ptr nodes = TesselEnv_nodes(env_of(self));
  OStream_printf(out, "Current VARS:\n");
  for (node_ptr l = symbols; l != Nil; l = cdr(l))
    if (depends_on(self, car(l), cube)) OStream_nprintf(out, wff, "%N ", car(l));
  OStream_printf(out, "\nNext VARS:\n");
  for (node_ptr l = symbols; l != Nil; l = cdr(l)) {
    node_ptr next = NodeMgr_find_node(nodes, NEXT, car(l), Nil);
    if (depends_on(self, next, cube)) OStream_nprintf(out, wff, "%N ", next);
  }
  OStream_printf(out, "\n");
}

// Prints the formula on one stream and, with as_dag, follows it with the definitions its shared
// parts refer to. start_at matters only when indented is set.
void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_ptr b, NodeList_ptr vars, bool as_dag, bool indented,
                          int start_at, OStream_ptr out) {
  TesselEnv_ptr env = env_of(self);
  node_ptr formula = BddEnc_bdd_to_wff(self, b, vars);
  hash_ptr occurrences = nullptr;
  hash_ptr defines = nullptr;
  if (as_dag) {
    occurrences = new_assoc();
    defines = new_assoc();
    // The occurrences must be gathered before the conversion, which reads them to choose what to
    // share and fills defines with the parts it takes out.
    Compile_make_dag_info(env, formula, occurrences);
    formula = Compile_convert_to_dag(env, BaseEnc_get_symb_table(BASE_ENC(self)), formula,
                                     occurrences, defines);
  }
  // print_node wants a FILE, so this is the stream beneath out; the newlines printed through out
  // land in the same place.
  FILE* file = OStream_get_stream(out);
  if (indented) {
    print_node_indent_at(TesselEnv_iwff_printer(env), file, formula, start_at);
  } else {
    print_node(TesselEnv_wff_printer(env), file, formula);
  }
  OStream_printf(out, "\n");
  if (as_dag) {
    OStream_printf(out, "\n");
    Compile_write_dag_defines(env, file, defines);
    // The contents of both tables are released first, then the tables; without as_dag they were
    // never created.
    Compile_destroy_dag_info(env, occurrences, defines);
    free_assoc(occurrences);
    free_assoc(defines);
  }
}

// Prints the model count, then at most one of the two details: when both flags are set, models
// wins and the formula is not printed.
void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr expr, bool models, bool formula,
                               OStream_ptr out) {
  TesselEnv_ptr env = env_of(self);
  DDMgr_ptr dd = self->dd;
  bdd_ptr b = BddEnc_expr_to_bdd(self, expr, Nil);
  const double m = BddEnc_get_minterms_of_bdd(self, b);
  // The second figure is the base 2 logarithm of the count: 8 models print as 8 (2^3). A predicate
  // without models has count 0, whose logarithm is minus infinity, and that is printed as the
  // exponent.
  OStream_printf(out, "formula models: %g (2^%g)\n", m, std::log(m) / std::log(2.0));
  if (models) {
    BddEnc_print_set_of_trans_models(self, b, out);
  } else if (formula) {
    StreamMgr_print_output(TesselEnv_streams(env), "\nFORMULA = \n");
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
    BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
    NodeList_ptr vars = NodeList_create();
    for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(self))) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name);
      SymbLayerIter iter;
      SymbLayer_gen_iter(layer, &iter, STT_STATE_FROZEN_VAR);
      for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
        node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
        // Bits that encode a scalar variable are left out, so that the formula is written over the
        // variables themselves.
        if (!BoolEnc_is_var_bit(be, v)) NodeList_append(vars, v);
      }
    }
    BddEnc_print_bdd_wff(self, b, vars, true, false, 0, out);
    NodeList_destroy(vars);
  }
  bdd_free(dd, b);
}

// The expression is the car of the parsed node. Its type is checked before anything is evaluated
// or printed, so a rejected expression leaves the output stream untouched and gives only an error
// message.
void BddEnc_print_formula(TesselEnv_ptr env, node_ptr parsed, bool models, bool formula) {
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  node_ptr expr = car(parsed);
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (!SymbType_is_boolean(type)) {
    StreamMgr_print_error(streams, "expression is not a predicate.\n");
    return;
  }
  const std::string rule(70, '#');
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "%s\n", rule.c_str());
  BddEnc_print_formula_info(enc, expr, models, formula, out);
  OStream_printf(out, "%s\n", rule.c_str());
}

// Flattens and type-checks the expression, evaluates it to an array of ADDs and dumps that to out.
// Returns 0 on success, and 1 for a type that is wrong or unsupported or for a failed dump.
int BddEnc_dump_expr(BddEnc_ptr self, node_ptr parsed, const char* base_name, int format,
                     FILE* out) {
  TesselEnv_ptr env = env_of(self);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr expr = Compile_FlattenSexp(st, car(parsed), Nil);
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
  if (SymbType_is_error(type)) {
    StreamMgr_print_error(streams, "Type of expression is not correct\n");
    return 1;
  }
  if (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_statement(type)) {
    StreamMgr_print_error(streams, "Type of expression is not supported\n");
    return 1;
  }
  // Checked while there is no array to release; the choice of dump routine below relies on it,
  // taking every format other than 1 as daVinci.
  if (format != 1 && format != 2) ErrorMgr_internal_error(TesselEnv_errors(env), "Unknown format");
  AddArray_ptr array = BddEnc_expr_to_addarray(self, expr, Nil);
  const int size = AddArray_get_size(array);
  // One output name per ADD: a single one takes the base name as it is, several get an index, so
  // an array of 4 with base e yields e[0] to e[3].
  std::vector<std::string> names;
  if (size == 1) {
    names.emplace_back(base_name);
  } else {
    const int width = static_cast<int>(std::log10(static_cast<double>(size)));
    for (int i = 0; i < size; ++i) {
      std::string digits = std::to_string(i);
      if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
      names.push_back(std::string(base_name) + "[" + digits + "]");
    }
  }
  // These pointers lead into the strings of names, so they are taken only once that vector is
  // complete: growing it could move the strings. It must also outlive the dump.
  std::vector<const char*> onames;
  for (const std::string& n : names)
    onames.push_back(n.c_str());
  const int r = format == 1 ? BddEnc_dump_addarray_dot(self, array, onames.data(), out)
                            : BddEnc_dump_addarray_davinci(self, array, onames.data(), out);
  AddArray_destroy(self->dd, array);
  return r;
}

int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr array, const char** onames, FILE* out) {
  return dump_addarray(self, array, onames, out, dd_dump_dot);
}

int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr array, const char** onames,
                                 FILE* out) {
  return dump_addarray(self, array, onames, out, dd_dump_davinci);
}

// Returns one entry per prime implicant: a list of COLON nodes pairing a symbol with its value
// under that prime. The caller owns the array, and b is left as it was.
array_t* BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const array_t* layer_names, bdd_ptr b) {
  TesselEnv_ptr env = env_of(self);
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // Variables of every kind, then state and frozen, then input ones (so a
  // variable stands twice); defines have no value to list here.
  std::vector<node_ptr> symbols;
  for (auto get : {SymbTable_get_layers_sf_i_symbols, SymbTable_get_layers_sf_symbols,
                   SymbTable_get_layers_i_symbols}) {
    NodeList_ptr l = get(st, layer_names);
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr s = NodeList_get_elem_at(l, it);
      if (SymbTable_is_symbol_var(st, s)) symbols.push_back(s);
    }
    NodeList_destroy(l);
  }
  // The primes are those of b conjoined with the mask of the state, frozen and input variables,
  // not of b alone.
  bdd_ptr mask = BddEnc_get_state_frozen_input_vars_mask_bdd(self);
  bdd_ptr masked = bdd_and(dd, b, mask);
  bdd_free(dd, mask);
  array_t* primes = bdd_compute_primes(dd, masked);
  bdd_free(dd, masked);
  array_t* result = array_alloc(node_ptr, 0);
  for (int i = 0; i < array_n(primes); ++i) {
    bdd_ptr prime = array_fetch(bdd_ptr, primes, i);
    bdd_ptr support = bdd_support(dd, prime);
    // Stays Nil when the prime mentions none of the symbols. Pairs are put in front, so the list
    // runs in the reverse of the order of symbols.
    node_ptr list = Nil;
    for (node_ptr s : symbols) {
      // This test comes before the one for words, so a word variable raises the error only when
      // the prime really mentions it.
      if (!depends_on(self, s, support)) continue;
      if (SymbType_is_word(SymbTable_get_var_type(st, s))) {
        ErrorMgr_internal_error(TesselEnv_errors(env),
                                "BddEnc_ComputePrimeImplicants: words not yet handled\n");
      }
      add_ptr a = BddEnc_expr_to_add(self, s, Nil);
      // The value is read off the symbol's ADD restricted to the prime, so the prime must stay
      // alive until the loop over the symbols ends.
      node_ptr value = value_where(dd, prime, a);
      add_free(dd, a);
      list = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, COLON, s, value), list);
    }
    bdd_free(dd, support);
    bdd_free(dd, prime);
    array_insert_last(node_ptr, result, list);
  }
  // Only the container is left to free: each prime was released in its own round.
  array_free(primes);
  return result;
}
