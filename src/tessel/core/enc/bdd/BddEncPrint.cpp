// Printing of BDDs as assignments to the model's symbols, and dumps of ADD
// arrays as graphs.
#include "tessel/core/enc/bdd/BddEncPrint.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/array.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

// One printing scope.
struct BddEncPrintInfo {
  // Values are compared by node pointer in BddEnc_print_bdd, so an equal value counts as unchanged
  // when it is the same node. A symbol with no entry yet counts as changed.
  std::unordered_map<node_ptr, node_ptr> last; // symbol -> value last printed
  NodeList_ptr symbols;                        // not owned
  bool changes_only;
};

namespace {

// The limit is inclusive: exactly 65536 states are still listed. It is a double because the counts
// it is compared with are doubles, which can exceed an int.
constexpr double kMaxListed = 65536.0;

TesselEnv_ptr env_of(BddEnc_ptr self) {
  return EnvObject_get_environment(ENV_OBJECT(self));
}

// A NEXT node has the type of the variable below it, so the lookup goes through its left child. A
// variable's type is stored in the symbol table, while a define's type has to be computed from its
// expression. Other kinds of symbol are an internal error.
SymbType_ptr symbol_type(BddEnc_ptr self, node_ptr sym) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
  node_ptr base = node_get_type(sym) == NEXT ? car(sym) : sym;
  if (SymbTable_is_symbol_var(st, base)) return SymbTable_get_var_type(st, base);
  if (SymbTable_is_symbol_define(st, base)) {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), base, Nil);
  }
  ErrorMgr_internal_error(TesselEnv_errors(env_of(self)),
                          "BddEnc_assign_symbols: unexpected symbol");
}

// Whether the symbol's values can be read back from the BDD variables.
bool finite(SymbType_ptr t) {
  // The null test must stay first, since the other tests are made on the type itself.
  // BddEnc_assign_symbols passes over a symbol refused here without a message, so it produces no
  // equality.
  return t != nullptr && !SymbType_is_real(t) && !SymbType_is_continuous(t) &&
         !SymbType_is_infinite_precision(t) && !SymbType_is_error(t) && !SymbType_is_statement(t) &&
         !SymbType_is_set(t) && !SymbType_is_function(t) && !SymbType_is_array(t) &&
         !SymbType_is_clock(t);
}

// The leaf the ADD takes where the assignment r holds.
node_ptr value_under(DDMgr_ptr dd, add_ptr r, add_ptr a) {
  // Restricting the ADD to r leaves the value it has there. The leaf is a node rather than a
  // diagram, so it is read first and still used by the callers after the temporary ADD is freed.
  add_ptr v = add_if_then(dd, r, a);
  node_ptr leaf = add_value(dd, v);
  add_free(dd, v);
  return leaf;
}

} // namespace

// Scopes form a stack, and BddEnc_print_bdd works on the top one, so a scope must be open before
// it is called. The list is kept by pointer and must outlive the scope, which is why the callers
// here destroy it after BddEnc_print_bdd_end.
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only) {
  self->print_stack.push_back(new BddEncPrintInfo{{}, symbols, changes_only});
}

// Closes the innermost scope, so calls must pair with BddEnc_print_bdd_begin. The last recorded
// values are examined here: Nil and nodes shared through the node manager are left alone.
void BddEnc_print_bdd_end(BddEnc_ptr self) {
  BddEncPrintInfo* info = self->print_stack.back();
  self->print_stack.pop_back();
  NodeMgr_ptr nodes = TesselEnv_nodes(env_of(self));
  for (auto& kv : info->last) {
    if (kv.second != Nil && !NodeMgr_is_shared(nodes, kv.second))
      NodeMgr_free_node(nodes, kv.second);
  }
  delete info;
}

// Picks one satisfying cube of b, then evaluates each symbol's ADDs under that cube to recover its
// value. The caller keeps b, and owns both the returned cells and the BDD stored in assignment.
node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_ptr b, NodeList_ptr symbols, bool required_only,
                               bdd_ptr* assignment) {
  TesselEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
  // The cube may leave variables of b undecided. Its support therefore tells which symbols it
  // really constrains, and that is what required_only tests below.
  bdd_ptr sparse = bdd_get_one_sparse_sat(dd, b);
  add_ptr r = bdd_to_add(dd, sparse);
  add_ptr support = add_support(dd, r);
  // True is the neutral start for the conjunction built in the loop. It stays true when no symbol
  // yields an equality.
  if (assignment != nullptr) *assignment = bdd_true(dd);

  std::vector<node_ptr> eqs;
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr sym = NodeList_get_elem_at(symbols, it);
    SymbType_ptr type = symbol_type(self, sym);
    if (!finite(type)) continue;
    if (required_only && !BddEnc_is_var_in_cube(self, sym, support)) continue;
    AddArray_ptr arr = BddEnc_expr_to_addarray(self, sym, Nil);
    node_ptr value = Nil;
    if (SymbType_is_word(type)) {
      const int width = AddArray_get_size(arr);
      std::uint64_t v = 0;
      // Element 0 is the least significant bit, so the loop runs from the top element down,
      // shifting before each bit is added. With width 3 and elements TRUE, FALSE, TRUE at 0, 1, 2,
      // v goes 1, 2, 5. A one-bit word needs no shift.
      for (int i = width - 1; i >= 0; --i) {
        if (width > 1) v <<= 1;
        node_ptr bit = value_under(dd, r, AddArray_get_n(arr, i));
        if (node_get_type(bit) == TRUEEXP) v |= 1;
      }
      WordNumber_ptr w = WordNumberMgr_integer_to_word_number(TesselEnv_words(env), v, width);
      value = NodeMgr_find_node(
          nodes, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
          reinterpret_cast<node_ptr>(w), Nil);
    } else {
      value = value_under(dd, r, AddArray_get_n(arr, 0));
    }
    AddArray_destroy(dd, arr);
    node_ptr eq = NodeMgr_find_node(nodes, EQUAL, sym, value);
    TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), eq, Nil);
    eqs.push_back(eq);
    if (assignment != nullptr) {
      // The equality is encoded again instead of reusing the cube, so the result covers whole
      // values of the symbols, including bits the cube left undecided.
      bdd_ptr e = BddEnc_expr_to_bdd(self, eq, Nil);
      bdd_and_accumulate(dd, assignment, e);
      bdd_free(dd, e);
    }
  }
  add_free(dd, support);
  add_free(dd, r);
  bdd_free(dd, sparse);
  node_ptr list = Nil;
  // Cells are added at the front, so walking the equalities backwards gives a chain in symbol
  // order. The cells are new nodes that free_list can release, whereas the equalities come from
  // NodeMgr_find_node.
  for (auto i = eqs.rbegin(); i != eqs.rend(); ++i)
    list = NodeMgr_new_node(nodes, AND, *i, list);
  return list;
}

// A false BDD has no assignment to read, so it returns before the scope is touched and the
// remembered values stay as they were.
int BddEnc_print_bdd(BddEnc_ptr self, bdd_ptr b, BddEncPrintFn fn, OStream_ptr out, void* arg) {
  if (bdd_is_false(self->dd, b)) {
    OStream_printf(out, "FALSE\n");
    return 0;
  }
  TesselEnv_ptr env = env_of(self);
  BddEncPrintInfo* info = self->print_stack.back();
  // With required_only off, symbols the BDD does not constrain are printed too, with the value
  // found for the chosen cube.
  node_ptr list = BddEnc_assign_symbols(self, b, info->symbols, false, nullptr);
  int count = 0;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr sym = car(car(l)), value = cdr(car(l));
    if (info->changes_only) {
      // If the first state gave x = 1, y = 0 and the second gives x = 1, y = 1, the second call
      // prints y alone and returns 1.
      auto found = info->last.find(sym);
      if (found != info->last.end() && found->second == value) continue;
    }
    // Recorded in both modes and before the callback runs. The value stays in the scope after the
    // list is freed below, until BddEnc_print_bdd_end.
    info->last[sym] = value;
    if (fn != nullptr) {
      fn(self, out, sym, value, arg);
    } else {
      OStream_nprintf(out, TesselEnv_wff_printer(env), "%N = %N\n", sym, value);
    }
    ++count;
  }
  free_list(TesselEnv_nodes(env), list);
  return count;
}

namespace {

// The symbols of the kinds that the filter takes and that are declared in
// a committed layer: variables that are not bits and, with defines, defines.
NodeList_ptr listed_symbols(BddEnc_ptr self, unsigned mask, SymbTableIterFilterFun filter,
                            bool defines) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
  NodeList_ptr out = NodeList_create();
  // The class is looked up once, before the loop, so that membership is asked about only when the
  // class exists.
  const bool artifacts = SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, mask);
  if (filter != nullptr) SymbTable_iter_set_filter(st, &iter, filter, nullptr);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr sym = SymbTable_iter_get_symbol(st, &iter);
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, sym);
    if (layer == nullptr || !BaseEnc_layer_occurs(BASE_ENC(self), SymbLayer_get_name(layer))) {
      continue;
    }
    // The tool's own symbols (determinisation, tableaux, monitors) are no
    // part of a listed state.
    if (artifacts &&
        SymbTable_is_layer_in_class(st, SymbLayer_get_name(layer), ARTIFACTS_LAYERS_CLASS)) {
      continue;
    }
    // A variable is taken unless it is a bit of some scalar variable, because the scalar variable
    // stands for its bits in a listing. A symbol that is not a variable is taken when defines is
    // set.
    if (SymbTable_is_symbol_var(st, sym) ? !BoolEnc_is_var_bit(be, sym) : defines) {
      NodeList_append(out, sym);
    }
  }
  return out;
}

// More than 2^16 to list: a warning on the error stream instead.
bool too_many(BddEnc_ptr self, double n, const char* what) {
  // Returns true after warning, and the caller then has to stop before listing. Its callers ask
  // before they create lists or open a scope, so they can return without any cleanup.
  if (n <= kMaxListed) return false;
  OStream_printf(StreamMgr_get_error_ostream(TesselEnv_streams(env_of(self))),
                 "\nwarning: the %s are more than 2^16: they will not be printed\n", what);
  return true;
}

typedef bool (*PickAllFn)(BddEnc_ptr, bdd_ptr, bdd_ptr*, int);

// Every minterm of b (n of them), picked in the engine's cube order, numbered from 1.
template <typename Show>
void for_each_term(BddEnc_ptr self, bdd_ptr b, double n, PickAllFn pick, Show show) {
  // The array is sized from the count, so n must be the number of terms pick will deliver for the
  // same b. Zero terms skips the call to pick.
  std::vector<bdd_ptr> terms(static_cast<std::size_t>(n));
  if (!terms.empty()) pick(self, b, terms.data(), static_cast<int>(terms.size()));
  for (std::size_t i = 0; i < terms.size(); ++i) {
    show(static_cast<int>(i + 1), terms[i]);
    // Each term is released right after it is shown, so show must not keep it without taking its
    // own reference.
    bdd_free(self->dd, terms[i]);
  }
}

} // namespace

void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_ptr states, bool changes_only,
                                bool show_defines, BddEncPrintFn fn, OStream_ptr out, void* arg) {
  const double n = BddEnc_count_states_of_bdd(self, states);
  if (too_many(self, n, "states")) return;
  NodeList_ptr symbols =
      listed_symbols(self, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_DEFINE,
                     SymbTableIterFilterFun_take_sf_symbols, show_defines);
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  OStream_inc_indent_size(out);
  // All states are printed within one scope, so with changes_only each state is shown as the
  // difference from the one listed before it.
  for_each_term(self, states, n, BddEnc_pick_all_terms_states, [&](int i, bdd_ptr s) {
    OStream_printf(out, "------- State %4.d ------\n", i);
    BddEnc_print_bdd(self, s, fn, out, arg);
  });
  OStream_printf(out, "-------------------------\n");
  OStream_dec_indent_size(out);
  BddEnc_print_bdd_end(self);
  NodeList_destroy(symbols);
}

void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_ptr inputs, bool changes_only,
                                BddEncPrintFn fn, OStream_ptr out, void* arg) {
  const double n = BddEnc_count_inputs_of_bdd(self, inputs);
  NodeList_ptr symbols = listed_symbols(self, STT_INPUT_VAR, nullptr, false);
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  OStream_inc_indent_size(out);
  for_each_term(self, inputs, n, BddEnc_pick_all_terms_inputs, [&](int i, bdd_ptr s) {
    OStream_printf(out, "------- Input %4.d ------\n", i);
    BddEnc_print_bdd(self, s, fn, out, arg);
  });
  OStream_printf(out, "-------------------------\n");
  OStream_dec_indent_size(out);
  BddEnc_print_bdd_end(self);
  NodeList_destroy(symbols);
}

void BddEnc_print_set_of_state_input_pairs(BddEnc_ptr self, bdd_ptr pairs, bool changes_only,
                                           BddEncPrintFn fn, OStream_ptr out, void* arg) {
  const double n = BddEnc_count_states_inputs_of_bdd(self, pairs);
  if (too_many(self, n, "transitions")) return;
  NodeList_ptr states = listed_symbols(self, STT_STATE_VAR | STT_FROZEN_VAR, nullptr, false);
  NodeList_ptr inputs = listed_symbols(self, STT_INPUT_VAR, nullptr, false);
  OStream_inc_indent_size(out);
  BddEnc_print_bdd_begin(self, states, changes_only);
  // The same cube is printed twice, first for the state symbols and then for the inputs. The input
  // scope lies on top of the state scope, so BddEnc_print_bdd picks the right list each time, and
  // the state scope keeps its memory across pairs. The input scope is new for each pair, so inputs
  // are printed in full even with changes_only.
  for_each_term(self, pairs, n, BddEnc_pick_all_terms_states_inputs, [&](int i, bdd_ptr p) {
    OStream_printf(out, "------- State-Input Pair %4.d ------\n", i);
    BddEnc_print_bdd(self, p, fn, out, arg);
    OStream_inc_indent_size(out);
    BddEnc_print_bdd_begin(self, inputs, changes_only);
    BddEnc_print_bdd(self, p, fn, out, arg);
    BddEnc_print_bdd_end(self);
    OStream_dec_indent_size(out);
  });
  OStream_printf(out, "-------------------------\n");
  OStream_dec_indent_size(out);
  BddEnc_print_bdd_end(self);
  NodeList_destroy(inputs);
  NodeList_destroy(states);
}

void BddEnc_print_set_of_trans_models(BddEnc_ptr self, bdd_ptr b, OStream_ptr out) {
  DDMgr_ptr dd = self->dd;
  if (bdd_is_false(dd, b)) {
    OStream_printf(out, "-- The BDD is the constant 0\n");
    return;
  }
  TesselEnv_ptr env = env_of(self);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
  // The layers of the default class, or the committed ones without a class.
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  // Remains null when the symbol table supplied the names, so that only an array allocated here is
  // freed below.
  array_t* committed = nullptr;
  if (layers == nullptr) {
    committed = array_alloc(const char*, 0);
    for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(self)))
      array_insert_last(const char*, committed, name);
    layers = committed;
  }
  NodeList_ptr symbols = SymbTable_get_layers_sf_i_vars(st, layers);
  if (committed != nullptr) array_free(committed);
  NodeList_ptr nexts = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(symbols, it);
    // State variables alone get a NEXT entry. The entries are gathered in a second list because
    // the first is being iterated, and they end up after all the current variables.
    if (SymbTable_is_symbol_state_var(st, v)) {
      NodeList_append(nexts, NodeMgr_find_node(TesselEnv_nodes(env), NEXT, v, Nil));
    }
  }
  NodeList_concat(symbols, nexts);
  NodeList_destroy(nexts);
  bdd_ptr rest = bdd_dup(b);
  // Each round prints one partial assignment and removes everything it covers from rest, so one
  // line can stand for many models. If no listed symbol is constrained, one stays true: an empty
  // line is printed and the loop ends.
  while (bdd_isnot_false(dd, rest)) {
    bdd_ptr one = nullptr;
    node_ptr list = BddEnc_assign_symbols(self, rest, symbols, true, &one);
    for (node_ptr l = list; l != Nil; l = cdr(l))
      OStream_nprintf(out, TesselEnv_wff_printer(env), "%N = %N\t", car(car(l)), cdr(car(l)));
    OStream_printf(out, "\n");
    free_list(TesselEnv_nodes(env), list);
    bdd_ptr without = bdd_not(dd, one);
    bdd_and_accumulate(dd, &rest, without);
    bdd_free(dd, without);
    bdd_free(dd, one);
  }
  bdd_free(dd, rest);
  NodeList_destroy(symbols);
}

// ---- BDD to formula ------------------------------------------------------

namespace {

// Turns a BDD into a formula by recursion: literals that hold in every model are split off as
// conjuncts, then the rest is divided on its top variable. Results are memoised per BDD, so shared
// subgraphs are translated once.
class WffBuilder {
public:
  // Builds expanded_, where a word is replaced by its bits and each state variable is followed by
  // its NEXT node. For a state variable x and an input i the list is x, next(x), i. NEXT nodes and
  // bits are refused in the input because they are added here.
  WffBuilder(BddEnc_ptr enc, NodeList_ptr vars) : enc_(enc), dd_(enc->dd) {
    env_ = env_of(enc);
    nodes_ = TesselEnv_nodes(env_);
    exprs_ = TesselEnv_exprs(env_);
    st_ = BaseEnc_get_symb_table(BASE_ENC(enc));
    be_ = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
    expanded_ = NodeList_create();
    MasterPrinter_ptr wff = TesselEnv_wff_printer(env_);
    ErrorMgr_ptr errors = TesselEnv_errors(env_);
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(vars, it);
      if (node_get_type(v) == NEXT) {
        char* s = sprint_node(wff, v);
        ErrorMgr_internal_error(errors, "No NEXT variables allowed here (got %s)", s);
      }
      if (BoolEnc_is_var_bit(be_, v)) {
        char* s = sprint_node(wff, v);
        ErrorMgr_internal_error(errors, "No bit encoding variables allowed here (got %s)", s);
      }
      SymbType_ptr t = SymbTable_get_var_type(st_, v);
      if (t != nullptr && SymbType_is_word(t)) {
        NodeList_ptr bits = BoolEnc_get_var_bits(be_, v);
        for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
             b = ListIter_get_next(b)) {
          add_with_next(NodeList_get_elem_at(bits, b));
        }
        NodeList_destroy(bits);
      } else {
        add_with_next(v);
      }
    }
  }
  ~WffBuilder() {
    for (auto& kv : memo_)
      bdd_free(dd_, kv.first);
    NodeList_destroy(expanded_);
  }
  WffBuilder(const WffBuilder&) = delete;
  WffBuilder& operator=(const WffBuilder&) = delete;

  // Recursion depth follows the BDD's variable count, which the encoder
  // bounds by the model's bits.
  node_ptr translate(bdd_ptr p0) {
    if (bdd_is_true(dd_, p0)) return ExprMgr_true(exprs_);
    if (bdd_is_false(dd_, p0)) return ExprMgr_false(exprs_);
    auto found = memo_.find(p0);
    if (found != memo_.end()) return found->second;
    node_ptr result = ExprMgr_true(exprs_);
    bdd_ptr p = bdd_dup(p0);

    bdd_ptr e = bdd_compute_essentials(dd_, p);
    // simplify_essentials takes over e and returns a new BDD, which may be true if no whole
    // assignment could be formed. Hence the same test is repeated below.
    if (!bdd_is_true(dd_, e) && !bdd_is_false(dd_, e)) e = simplify_essentials(e);
    if (!bdd_is_true(dd_, e) && !bdd_is_false(dd_, e)) {
      node_ptr list = BddEnc_assign_symbols(enc_, e, expanded_, true, nullptr);
      for (node_ptr l = list; l != Nil; l = cdr(l))
        result = ExprMgr_and(exprs_, result, atom_of(car(car(l)), cdr(car(l))));
      free_list(nodes_, list);
      bdd_ptr sup = bdd_support(dd_, e);
      // p implies the cube e, so quantifying e's variables away leaves a q with p equal to e and
      // q. The literals are already in result and would otherwise be translated a second time.
      bdd_ptr q = bdd_forsome(dd_, p, sup);
      bdd_free(dd_, sup);
      bdd_free(dd_, p);
      p = q;
    }
    bdd_free(dd_, e);
    if (bdd_is_true(dd_, p)) {
      bdd_free(dd_, p);
      return remember(p0, result);
    }

    node_ptr name = BddEnc_get_var_name_from_index(enc_, bdd_index(dd_, p));
    const bool is_next = node_get_type(name) == NEXT;
    node_ptr var = is_next ? car(name) : name;
    node_ptr scalar =
        BoolEnc_is_var_bit(be_, var) ? BoolEnc_get_scalar_var_from_bit(be_, var) : Nil;
    SymbType_ptr stype = scalar != Nil ? SymbTable_get_var_type(st_, scalar) : nullptr;
    node_ptr b;
    // A bit of a non-word variable cannot be written as an atom, so the split is on the values of
    // the whole variable. Boolean variables and word bits take the two-way split below.
    if (scalar != Nil && !SymbType_is_word(stype)) {
      node_ptr w = is_next ? NodeMgr_find_node(nodes_, NEXT, scalar, Nil) : scalar;
      add_ptr a = BddEnc_expr_to_add(enc_, w, Nil);
      add_ptr sa = add_support(dd_, a);
      bdd_ptr c = add_to_bdd(dd_, sa);
      add_free(dd_, sa);
      add_free(dd_, a);
      b = ExprMgr_false(exprs_);
      // For values a, b, c where p excludes b, the chain grows to ite(x = a, A, false) and then
      // ite(x = c, C, that), with b skipped. The cube c abstracts all bits of the variable from r,
      // so each recursion works on fewer variables.
      for (node_ptr l = SymbType_get_enum_type_values(stype); l != Nil; l = cdr(l)) {
        node_ptr q = ExprMgr_equal(exprs_, w, car(l), st_);
        bdd_ptr qb = BddEnc_expr_to_bdd(enc_, q, Nil);
        bdd_ptr r = bdd_and_abstract(dd_, p, qb, c);
        if (bdd_isnot_false(dd_, r)) b = ExprMgr_ite(exprs_, q, translate(r), b, st_);
        bdd_free(dd_, r);
        bdd_free(dd_, qb);
      }
      bdd_free(dd_, c);
    } else {
      node_ptr atom = scalar != Nil ? word_bit_atom(var) : var;
      if (is_next) atom = NodeMgr_find_node(nodes_, NEXT, atom, Nil);
      bdd_ptr t = bdd_then(dd_, p), f = bdd_else(dd_, p);
      // A complemented p carries its negation on the edge, so the children must be negated to be
      // its real cofactors. For p = !x stored as the complement of x, the children true and false
      // become false and true. Both branches leave owned references for the frees below.
      if (bdd_iscomplement(dd_, p)) {
        t = bdd_not(dd_, t);
        f = bdd_not(dd_, f);
      } else {
        t = bdd_dup(t);
        f = bdd_dup(f);
      }
      b = ExprMgr_ite(exprs_, atom, translate(t), translate(f), st_);
      bdd_free(dd_, t);
      bdd_free(dd_, f);
    }
    bdd_free(dd_, p);
    return remember(p0, ExprMgr_and(exprs_, result, b));
  }

private:
  void add_with_next(node_ptr v) {
    NodeList_append(expanded_, v);
    // A bit is a state bit when its scalar variable is a state variable, so the test is made on
    // that variable.
    if (SymbTable_is_symbol_state_var(st_, v) ||
        (BoolEnc_is_var_bit(be_, v) &&
         SymbTable_is_symbol_state_var(st_, BoolEnc_get_scalar_var_from_bit(be_, v)))) {
      NodeList_append(expanded_, NodeMgr_find_node(nodes_, NEXT, v, Nil));
    }
  }

  // The essential literals regrouped into whole assignments of variables.
  bdd_ptr simplify_essentials(bdd_ptr e) {
    bdd_ptr a = bdd_true(dd_);
    bdd_ptr s = bdd_support(dd_, e);
    for (ListIter_ptr it = NodeList_get_first_iter(expanded_);
         !ListIter_is_end(it) && !bdd_is_true(dd_, e); it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(expanded_, it);
      add_ptr sa = bdd_to_add(dd_, s);
      const bool depends = BddEnc_is_var_in_cube(enc_, v, sa);
      add_free(dd_, sa);
      if (!depends) continue;
      NodeList_ptr one = NodeList_create_from_element(v);
      bdd_ptr o = nullptr;
      node_ptr l = BddEnc_assign_symbols(enc_, e, one, true, &o);
      free_list(nodes_, l);
      NodeList_destroy(one);
      bdd_ptr os = bdd_support(dd_, o);
      // Both are cubes, so entailment means every variable of the equality is among those e fixes.
      // If e fixes just the high bit of a two-bit variable whose equality needs both bits, the
      // test fails and the variable is skipped.
      if (bdd_entailed(dd_, s, os)) {
        bdd_and_accumulate(dd_, &a, o);
        bdd_ptr rest = bdd_forsome(dd_, e, os);
        bdd_free(dd_, e);
        e = rest;
        bdd_free(dd_, s);
        s = bdd_support(dd_, e);
      }
      bdd_free(dd_, os);
      bdd_free(dd_, o);
    }
    bdd_free(dd_, s);
    bdd_free(dd_, e);
    return a;
  }

  // The bit node holds the word on the left and the bit number on the right, so bit 3 of w becomes
  // bool(w[3:3]), a selection with equal bounds cast to Boolean.
  node_ptr word_bit_atom(node_ptr bit) {
    node_ptr i = NodeMgr_find_node(nodes_, NUMBER, cdr(bit), Nil);
    node_ptr sel =
        NodeMgr_find_node(nodes_, BIT_SELECTION, car(bit), NodeMgr_find_node(nodes_, COLON, i, i));
    return NodeMgr_find_node(nodes_, CAST_BOOL, sel, Nil);
  }

  // The atom of one assignment: a Boolean variable or word bit, negated
  // unless TRUE; an equality for any other variable.
  node_ptr atom_of(node_ptr sym, node_ptr value) {
    const bool is_next = node_get_type(sym) == NEXT;
    node_ptr var = is_next ? car(sym) : sym;
    node_ptr atom = Nil;
    if (BoolEnc_is_var_bit(be_, var) &&
        SymbType_is_word(SymbTable_get_var_type(st_, BoolEnc_get_scalar_var_from_bit(be_, var)))) {
      atom = word_bit_atom(var);
      if (is_next) atom = NodeMgr_find_node(nodes_, NEXT, atom, Nil);
    } else if (SymbTable_is_symbol_bool_var(st_, var)) {
      atom = sym;
    } else {
      return ExprMgr_equal(exprs_, sym, value, st_);
    }
    return node_get_type(value) == TRUEEXP ? atom : ExprMgr_not(exprs_, atom);
  }

  node_ptr remember(bdd_ptr p0, node_ptr r) {
    // The key holds its own reference, released in the destructor. Without it the BDD could be
    // freed and its address reused for a different function, which would then find the wrong
    // formula.
    memo_.emplace(bdd_dup(p0), r);
    return r;
  }

  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  ExprMgr_ptr exprs_;
  SymbTable_ptr st_;
  BoolEnc_ptr be_;
  NodeList_ptr expanded_;
  std::unordered_map<bdd_ptr, node_ptr> memo_;
};

} // namespace

// Constants are answered before a builder exists, so the checks on vars are not made for them. The
// builder's references end with this call, and b stays the caller's.
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_ptr b, NodeList_ptr vars) {
  ExprMgr_ptr exprs = TesselEnv_exprs(env_of(self));
  if (bdd_is_true(self->dd, b)) return ExprMgr_true(exprs);
  if (bdd_is_false(self->dd, b)) return ExprMgr_false(exprs);
  WffBuilder builder(self, vars);
  return builder.translate(b);
}
