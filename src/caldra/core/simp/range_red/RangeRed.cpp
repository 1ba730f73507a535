// The range-reduced model. Entry points RangeRed_build_language (domains,
// then every symbol of the input layer "model" carried over, recoded where
// its domain needs fewer bits) and RangeRed_build_hierarchy (assignments to
// recoded variables become INIT, TRANS and INVAR constraints, since a
// DEFINE cannot be assigned). Words are recoded by values (a case over the
// codes) or, when an interval spans 33 values or more, by offsets (the code
// plus a per-interval offset); integer enumerations by offsets over an
// enumeration of the codes; symbolic enumerations by a smaller enumeration.
#include "caldra/core/simp/range_red/RangeRed.h"

#include "caldra/core/compile/CaldraChecker.h"
#include "caldra/core/simp/range_red/simpVarRanges.h"
#include "caldra/core/simp/range_red/rangeInvariants.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/flattening/declarations.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/node/printers/NodeText.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds the reduced model in two passes that communicate through the RangeRed object. Reducer
// computes var_ranges, creates reduced_symb_table and enters in recoded_vars each variable it
// turned into a DEFINE. HierarchyBuilder then reads that table and set to decide which assignments
// can stay, and leaves its result in reduced_hierarchy. The language therefore has to be built
// before the hierarchy, and writing the model or building its machine needs both. Since a recoded
// variable keeps its name as a DEFINE over a new support variable, existing expressions and
// properties are carried over without substituting names.
WordNumber_ptr word_of(node_ptr n) {
  return static_cast<WordNumber_ptr>(n->left.wntype);
}

node_ptr word_node(TesselEnv_ptr env, int kind, std::uint64_t value, int width) {
  return NodeMgr_find_node(
      TesselEnv_nodes(env), kind,
      NODE_PTR(WordNumberMgr_integer_to_word_number(TesselEnv_words(env), value, width)), Nil);
}

node_ptr number_node(TesselEnv_ptr env, long long v) {
  return NodeMgr_find_node(TesselEnv_nodes(env), NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
}

// The parts of a domain in iteration order, a literal as a point.
struct Part {
  node_ptr low;
  node_ptr high;
  std::uint64_t size;
};
// A literal appears with the same node as low and high and size 1, so the recoding code can detect
// points by comparing the two pointers.
std::vector<Part> parts_of(VarDomain_ptr d) {
  std::vector<Part> out;
  VDIter it;
  for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    RRInterval_ptr i = nullptr;
    node_ptr v = Nil;
    VDIter_interval(&it, &i, &v);
    if (i != nullptr) {
      out.push_back(
          {RRInterval_get_low_bound(i), RRInterval_get_high_bound(i), VDIter_interval_size(&it)});
    } else {
      out.push_back({v, v, 1});
    }
  }
  return out;
}

// Every value of a domain in iteration order.
std::vector<node_ptr> values_of(VarDomain_ptr d) {
  std::vector<node_ptr> out;
  VDIter it;
  for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    // The value cursor is separate from the interval cursor and has to be restarted for each
    // interval.
    for (VDIter_restart_value(&it); VDIter_is_valid_value(&it); VDIter_next_value(&it))
      out.push_back(VDIter_interval_value(&it));
  }
  return out;
}

class Reducer {
public:
  explicit Reducer(RangeRed_ptr r)
      : r_(r), env_(r->env), st_(r->symb_table), em_(TesselEnv_exprs(r->env)),
        nm_(TesselEnv_nodes(r->env)) {}

  // The order matters: the domains must be final, counter cuts included, before the first symbol
  // is declared, because declare_var decides on the recoding from them.
  void build_language() {
    // With normal detection off an empty table is used, so that later lookups and counter cuts
    // still have a table to work on.
    r_->var_ranges = r_->detect_normal_ranges
                         ? Simp_RangeRed_extract_var_ranges(env_, r_->fsm, r_->fixpoint)
                         : new_assoc();
    if (r_->detect_counters) cut_with_counters();

    SymbTable_ptr nst = CaldraSymbTable_create(env_);
    layer_ = SymbTable_create_layer(nst, "model", SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(nst, "model", "Model Class");
    SymbTable_set_default_layers_class_name(nst, "Model Class");
    r_->reduced_symb_table = nst;
    SymbLayer_ptr input = SymbTable_get_layer(st_, "model");
    // Without an input layer "model" the result is a new table whose layer stays empty.
    if (input == nullptr) return;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(input, &it, STT_ALL); !SymbLayer_iter_is_end(input, &it);
         SymbLayer_iter_next(input, &it)) {
      declare_symbol(SymbLayer_iter_get_symbol(input, &it));
    }
  }

private:
  // Cuts the domains with the guessed counter invariants that SAT-based
  // induction proves; the unproved guesses are named and left out.
  void cut_with_counters() {
    Set_t guesses = Simp_RangeRed_detect_counter_invariants(env_, r_->hierarchy);
    if (Set_IsEmpty(guesses)) {
      Set_ReleaseSet(guesses);
      return;
    }
    // Induction needs the BMC model. If it is not there, the && below skips the proof and each
    // guess is reported as unproved.
    const bool bmc = Bmc_check_if_model_was_built(env_, nullptr, false) == 0;
    Set_t proved = Set_MakeEmpty();
    StreamMgr_ptr streams = TesselEnv_streams(env_);
    for (Set_Iterator_t it = Set_GetFirstIter(guesses); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr g = Set_GetMember(guesses, it);
      if (bmc && Simp_RangeRed_detect_cnt_check_invar(r_->fsm_builder, r_->hierarchy, nullptr,
                                                      TesselEnv_bdd_enc(env_),
                                                      TesselEnv_be_enc(env_), g)) {
        // Only proved guesses may cut a domain: a wrong one would remove reachable values and
        // change the behaviour of the model.
        proved = Set_AddMember(proved, g);
      } else {
        StreamMgr_nprint_error(
            streams, TesselEnv_wff_printer(env_),
            "\nWarning: the guessed counter invariant %N is not proved (%s) and is not used.\n", g,
            bmc ? "SAT-based induction failed" : "the BMC model is not built");
      }
    }
    Set_ReleaseSet(guesses);
    if (!Set_IsEmpty(proved)) {
      hash_ptr cuts = Simp_RangeRed_extract_var_ranges_from_preds(env_, st_, proved);
      st_generator* gen = nullptr;
      void* key = nullptr;
      void* value = nullptr;
      st_foreach_item(cuts, gen, &key, &value) {
        node_ptr v = static_cast<node_ptr>(key);
        VarDomain_ptr d = Simp_RangeRed_get_var_range(r_->var_ranges, v);
        if (d != nullptr) {
          // A variable that already has a domain is narrowed in place, so both sources of
          // information count: [0,20] cut with [5,30] leaves [5,20].
          VarDomain_intersection(d, static_cast<VarDomain_ptr>(value));
        } else {
          // A copy is stored because the table of cuts, with its domains, is freed right after the
          // loop.
          Simp_range_set_var_range(r_->var_ranges, v,
                                   VarDomain_copy(static_cast<VarDomain_ptr>(value)));
        }
      }
      Simp_RangeRed_free_var_ranges(cuts);
    }
    Set_ReleaseSet(proved);
  }

  void declare_enum_constants(SymbType_ptr type) {
    if (!SymbType_is_enum(type)) return;
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
      node_ptr c = car(l);
      // Qualified constants are resolved against the input table first, so that they are declared
      // under their full name; numbers and other values need no declaration and are skipped.
      if (node_get_type(c) == DOT)
        c = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st_, c, Nil));
      if (node_get_type(c) != ATOM && node_get_type(c) != DOT) continue;
      // Enumerations may share constants, and a constant may also come up as a symbol of its own,
      // so the layer is asked first to avoid a second declaration.
      if (SymbLayer_can_declare_constant(layer_, c)) SymbLayer_declare_constant(layer_, c);
    }
  }

  // The new symbol takes its kind (frozen, state or input) from the old variable, also when it is
  // a support variable under another name.
  void declare_variable(node_ptr old_name, node_ptr name, SymbType_ptr type) {
    if (SymbTable_is_symbol_frozen_var(st_, old_name)) {
      SymbLayer_declare_frozen_var(layer_, name, type);
    } else if (SymbTable_is_symbol_state_var(st_, old_name)) {
      SymbLayer_declare_state_var(layer_, name, type);
    } else if (SymbTable_is_symbol_input_var(st_, old_name)) {
      SymbLayer_declare_input_var(layer_, name, type);
    } else {
      error_unreachable_code();
    }
    // Uses the old type, not the new one: constants that dropped out of a reduced enumeration may
    // still occur in expressions and have to be known in the new table.
    declare_enum_constants(SymbTable_get_var_type(st_, old_name));
  }

  // Declaring the DEFINE and recording the variable belong together. If the set missed v,
  // HierarchyBuilder would keep an assignment to a name that is now a DEFINE.
  void define(node_ptr v, node_ptr body) {
    SymbLayer_declare_define(layer_, v, Nil, body);
    r_->recoded_vars = Set_AddMember(r_->recoded_vars, v);
  }

  // The support variable of v: the atom "_<v>" (double quotes included),
  // resolved in the input table.
  node_ptr support_of(node_ptr v, SymbType_ptr type) {
    std::string name = Node_wff_text(env_, v);
    std::string text = "\"_";
    for (char c : name) {
      // Inner quotes are dropped because the whole name is quoted again. Thus x becomes "_x", and
      // a."b" becomes "_a.b".
      if (c != '"') text += c;
    }
    text += '"';
    node_ptr atom = NodeMgr_find_node(
        nm_, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env_), text.c_str())), Nil);
    node_ptr s = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st_, atom, Nil));
    declare_variable(v, s, type);
    return s;
  }

  // Carries one symbol over by the first kind that matches. Bodies of defines and parameters are
  // passed on unchanged, since the names in them keep their meaning in the new table.
  void declare_symbol(node_ptr name) {
    if (SymbTable_is_symbol_var(st_, name)) {
      declare_var(name);
      return;
    }
    if (SymbTable_is_symbol_constant(st_, name)) {
      // The constant may already have been declared along with the type of an enumeration
      // variable.
      if (SymbLayer_can_declare_constant(layer_, name)) SymbLayer_declare_constant(layer_, name);
      return;
    }
    if (SymbTable_is_symbol_define(st_, name)) {
      SymbLayer_declare_define(layer_, name, SymbTable_get_define_context(st_, name),
                               SymbTable_get_define_body(st_, name));
      return;
    }
    if (SymbTable_is_symbol_array_define(st_, name)) {
      SymbLayer_declare_array_define(layer_, name, SymbTable_get_array_define_context(st_, name),
                                     SymbTable_get_array_define_body(st_, name));
      return;
    }
    if (SymbTable_is_symbol_parameter(st_, name)) {
      SymbLayer_declare_parameter(layer_, name, SymbTable_get_actual_parameter_context(st_, name),
                                  SymbTable_get_actual_parameter(st_, name));
      return;
    }
    if (SymbTable_is_symbol_variable_array(st_, name)) {
      SymbLayer_declare_variable_array(layer_, name,
                                       SymbType_copy(SymbTable_get_variable_array_type(st_, name)));
      return;
    }
    if (SymbTable_is_symbol_function(st_, name)) {
      SymbLayer_declare_function(layer_, name, SymbTable_get_function_context(st_, name),
                                 SymbType_copy(SymbTable_get_function_type(st_, name)));
      return;
    }
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_),
                           "Symbol %N not handled\n", name);
    error_unreachable_code();
  }

  void declare_var(node_ptr v) {
    SymbType_ptr type = SymbTable_get_var_type(st_, v);
    VarDomain_ptr d = Simp_RangeRed_get_var_range(r_->var_ranges, v);
    // No domain, or an undefined one, means nothing is known about the values, so the variable
    // keeps its type; booleans are left alone as well.
    if (d == nullptr || VarDomain_is_undef(d) || SymbType_is_boolean(type)) {
      declare_variable(v, v, SymbType_copy(type));
      return;
    }
    if (SymbType_is_word(type)) {
      // Purely integer enumerations are tested before enumerations in general, because offsets
      // need arithmetic on the values; an enumeration with symbols in it goes to recode_symbolic.
      recode_word(v, type, d);
    } else if (SymbType_is_pure_int_enum(type)) {
      recode_int(v, d);
    } else if (SymbType_is_enum(type)) {
      recode_symbolic(v, type, d);
    } else {
      StreamMgr_print_error(TesselEnv_streams(env_), "Unsupported variable type?\n");
      error_unreachable_code();
    }
  }

  // A case over the conditions, the last value as the default.
  node_ptr cases(const std::vector<node_ptr>& conds, const std::vector<node_ptr>& values) {
    node_ptr r = values.back();
    for (std::size_t j = conds.size(); j-- > 0;)
      r = ExprMgr_ite(em_, conds[j], values[j], r, st_);
    return r;
  }

  void recode_word(node_ptr v, SymbType_ptr type, VarDomain_ptr d) {
    const int width = SymbType_get_word_width(type);
    const bool is_signed = SymbType_is_signed_word(type);
    const int kind = is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD;
    const int n = VarDomain_compute_width(d);
    // Recoding pays only if the codes need fewer bits than the word has; a negative width counts
    // as no usable result.
    if (n < 0 || n >= width) {
      declare_variable(v, v, SymbType_copy(type));
      return;
    }
    if (opt_verbose_level_gt(TesselEnv_options(env_), 1)) {
      Logger_ptr logger = TesselEnv_logger(env_);
      Logger_log(logger, "Variable: %s of type ", Node_wff_text(env_, v).c_str());
      SymbType_print(type, TesselEnv_wff_printer(env_), Logger_get_stream(logger));
      Logger_log(logger, "\nRecoded as: ");
      VarDomain_print(d, Logger_get_stream(logger));
      Logger_log(logger, "\n");
    }
    // Empty and one-value domains are settled before a support variable is created, as a constant
    // DEFINE needs no code bits.
    if (VarDomain_is_empty(d)) {
      define(v, word_node(env_, kind, 0, width));
      return;
    }
    std::vector<Part> parts = parts_of(d);
    if (VarDomain_is_singleton(d)) {
      define(v, parts[0].low);
      return;
    }
    node_ptr s =
        support_of(v, SymbType_create(env_, SYMB_TYPE_UNSIGNED_WORD, number_node(env_, n)));
    bool by_offsets = false;
    for (const Part& p : parts) {
      // One large interval switches the whole variable to offsets, as listing its values would
      // make a case branch for each of them. A word of fewer than six bits holds at most 32
      // values, so it is always recoded by values.
      if (p.low != p.high && width >= 6 && p.size >= 33) by_offsets = true;
    }
    std::vector<node_ptr> conds;
    std::vector<node_ptr> values;
    if (by_offsets) {
      WordNumberMgr_ptr words = TesselEnv_words(env_);
      std::uint64_t count = 0;
      // Codes are dealt out part by part, and count - 1 is the last code of part j. The offset is
      // the part's high bound minus that code. For eight bits with parts [10,50] and 100, the
      // first part has last code 40 and offset 10, the second code 41 and offset 59, so 0 gives
      // 10, 40 gives 50 and 41 gives 100.
      for (std::size_t j = 0; j < parts.size(); ++j) {
        count += parts[j].size;
        node_ptr e = word_node(env_, NUMBER_UNSIGNED_WORD, count - 1, n);
        // The same number is needed in two widths: n bits to be compared with the support
        // variable, the full width to be subtracted from the bound.
        WordNumber_ptr ew = WordNumberMgr_integer_to_word_number(words, count - 1, width);
        node_ptr o = NodeMgr_find_node(
            nm_, kind, NODE_PTR(WordNumberMgr_minus(words, word_of(parts[j].high), ew)), Nil);
        if (j + 1 < parts.size())
          conds.push_back(NodeMgr_find_node(nm_, parts[j].low == parts[j].high ? EQUAL : LE, s, e));
        values.push_back(o);
      }
      node_ptr w =
          ExprMgr_word_concatenate(em_, word_node(env_, NUMBER_UNSIGNED_WORD, 0, width - n), s);
      // The offsets of a signed variable are signed words, so the padded code is cast to match
      // them before the addition.
      if (is_signed) w = NodeMgr_find_node(nm_, CAST_SIGNED, w, Nil);
      define(v, ExprMgr_plus(em_, w, cases(conds, values)));
      return;
    }
    // Code j stands for the j-th value. The domain 3, 7, 9 gives s = 0 ? 3 : (s = 1 ? 7 : 9); with
    // a two-bit s the spare code 3 also yields 9, so the DEFINE never leaves the domain.
    std::vector<node_ptr> all = values_of(d);
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (j + 1 < all.size())
        conds.push_back(
            NodeMgr_find_node(nm_, EQUAL, s, word_node(env_, NUMBER_UNSIGNED_WORD, j, n)));
      values.push_back(all[j]);
    }
    define(v, cases(conds, values));
  }

  // Same offset scheme as for words, but the support variable is an enumeration of exactly the
  // codes in use. Parts [5,7] and 20 give codes 0 to 3: codes up to 2 get offset 7 - 2 = 5, code 3
  // gets 20 - 3 = 17.
  void recode_int(node_ptr v, VarDomain_ptr d) {
    if (VarDomain_is_empty(d)) {
      define(v, number_node(env_, 0));
      return;
    }
    std::vector<Part> parts = parts_of(d);
    long long k = 0;
    for (const Part& p : parts)
      k += static_cast<long long>(p.size);
    node_ptr codes = Nil;
    // Consing puts elements at the front, so counting down produces the list in ascending order.
    for (long long c = k - 1; c >= 0; --c)
      codes = NodeMgr_cons(nm_, number_node(env_, c), codes);
    node_ptr s = support_of(v, SymbType_create(env_, SYMB_TYPE_ENUM, codes));
    std::vector<node_ptr> conds;
    std::vector<node_ptr> values;
    long long count = 0;
    for (std::size_t j = 0; j < parts.size(); ++j) {
      count += static_cast<long long>(parts[j].size);
      const long long e = count - 1;
      if (j + 1 < parts.size()) {
        conds.push_back(NodeMgr_find_node(nm_, parts[j].low == parts[j].high ? EQUAL : LE, s,
                                          number_node(env_, e)));
      }
      values.push_back(number_node(env_, node_get_int(parts[j].high) - e));
    }
    define(v, ExprMgr_plus(em_, s, cases(conds, values)));
  }

  void recode_symbolic(node_ptr v, SymbType_ptr type, VarDomain_ptr d) {
    if (VarDomain_is_empty(d) || VarDomain_is_singleton(d)) {
      // These branches declare no variable, and it is declare_variable that otherwise brings in
      // the constants of the type, so it is done here.
      declare_enum_constants(type);
      define(v,
             VarDomain_is_empty(d) ? car(SymbType_get_enum_type_values(type)) : parts_of(d)[0].low);
      return;
    }
    std::vector<node_ptr> all = values_of(d);
    node_ptr list = Nil;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      list = NodeMgr_cons(nm_, *it, list);
    // The variable keeps its own name with a smaller enumeration and does not enter recoded_vars,
    // so its assignments can remain assignments.
    declare_variable(v, v, SymbType_create(env_, SYMB_TYPE_ENUM, list));
  }

  RangeRed_ptr r_;
  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nm_;
  // Layer "model" of the new table, set by build_language before any declare function runs.
  SymbLayer_ptr layer_ = nullptr;
};

// The hierarchy builder: assignments to recoded variables set aside as
// constraints.
class HierarchyBuilder {
public:
  explicit HierarchyBuilder(RangeRed_ptr r)
      : r_(r), env_(r->env), em_(TesselEnv_exprs(r->env)), nm_(TesselEnv_nodes(r->env)),
        nst_(r->reduced_symb_table) {}

  // Rewrites the assignments first, since that fills init_, trans_ and invar_, and only then puts
  // the sections together from them.
  void build() {
    FlatHierarchy_ptr in = r_->hierarchy;
    FlatHierarchy_ptr out = FlatHierarchy_create(nst_);
    out_ = out;
    SymbLayer_ptr layer = SymbTable_get_layer(nst_, "model");
    SymbLayerIter it;
    // Walks the new layer, so support variables are included, while recoded variables, now
    // DEFINEs, are not.
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      FlatHierarchy_add_var(out, SymbLayer_iter_get_symbol(layer, &it));
    }

    node_ptr assigns = FlatHierarchy_get_assign(in);
    node_ptr new_assigns = Nil;
    if (assigns != Nil && car(assigns) != Nil) {
      // Each entry pairs a context with a body. A context other than Nil marks a model with
      // processes, and this must be known before the first body is rewritten because one() treats
      // next assignments differently then.
      for (node_ptr l = assigns; l != Nil; l = cdr(l))
        processes_ |= car(car(l)) != Nil;
      for (node_ptr l = assigns; l != Nil; l = cdr(l)) {
        node_ptr body = rewrite(car(car(l)), cdr(car(l)));
        new_assigns = NodeMgr_cons(nm_, NodeMgr_cons(nm_, car(car(l)), body), new_assigns);
      }
      // The chains are complete only after all entries have been seen, as several processes may
      // assign the same variable.
      for (node_ptr v : process_order_) {
        node_ptr c = process_cases_[v];
        node_ptr key = NodeMgr_find_node(nm_, NEXT, v, Nil);
        if (recoded(v)) {
          // A DEFINE cannot be the target of an assignment, so the combined chain goes to TRANS;
          // other variables get it as one assignment to next(v).
          trans_.push_back(constraint(v, key, c));
        } else {
          FlatHierarchy_insert_assign(out, key, c);
        }
      }
    }
    FlatHierarchy_set_assign(out, new_assigns);

    // Assignment conjuncts are taken out of the sections because they come back through the
    // rewritten assignments; left in, they would still assign to recoded variables.
    node_ptr init = with(strip(FlatHierarchy_get_init(in)), init_);
    node_ptr trans = with(strip(FlatHierarchy_get_trans(in)), trans_);
    node_ptr invar = with(strip(FlatHierarchy_get_invar(in)), invar_);
    FlatHierarchy_set_init(out, ExprMgr_simplify(em_, nst_, init));
    FlatHierarchy_set_trans(out, ExprMgr_simplify(em_, nst_, trans));
    FlatHierarchy_set_invar(out, ExprMgr_simplify(em_, nst_, invar));
    FlatHierarchy_set_input(out, FlatHierarchy_get_input(in));
    FlatHierarchy_set_justice(out, FlatHierarchy_get_justice(in));
    FlatHierarchy_set_compassion(out, FlatHierarchy_get_compassion(in));
    // Properties are handed over untouched: a recoded variable mentioned in them resolves to its
    // DEFINE.
    FlatHierarchy_set_spec(out, FlatHierarchy_get_spec(in));
    FlatHierarchy_set_ltlspec(out, FlatHierarchy_get_ltlspec(in));
    FlatHierarchy_set_invarspec(out, FlatHierarchy_get_invarspec(in));
    FlatHierarchy_set_pslspec(out, FlatHierarchy_get_pslspec(in));
    FlatHierarchy_set_compute(out, FlatHierarchy_get_compute(in));
    r_->reduced_hierarchy = out;
  }

private:
  bool recoded(node_ptr v) { return Set_IsMember(r_->recoded_vars, v); }

  // lhs = rhs over the new table (set membership for non-word variables).
  node_ptr constraint(node_ptr v, node_ptr lhs, node_ptr rhs) {
    // The type comes from the original table, since in the new one v is a DEFINE and no longer a
    // variable. Membership is used for other types because the right side may be a set of choices,
    // as in x := {1, 2}.
    const bool word = SymbType_is_word(SymbTable_get_var_type(r_->symb_table, v));
    return ExprMgr_resolve(em_, nst_, word ? EQUAL : SETIN, lhs, rhs);
  }

  node_ptr with(node_ptr section, const std::vector<node_ptr>& extra) {
    node_ptr r = section;
    for (node_ptr c : extra)
      r = ExprMgr_and_nil(em_, r, c);
    return r;
  }

  // The conjuncts of an AND spine, left to right, without recursion.
  static std::vector<node_ptr> conjuncts(node_ptr e) {
    std::vector<node_ptr> out;
    std::vector<node_ptr> stack{e};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n != Nil && node_get_type(n) == AND) {
        // The right operand is pushed first so that the left one is popped first: a & (b & c)
        // yields a, b, c.
        stack.push_back(cdr(n));
        stack.push_back(car(n));
      } else {
        out.push_back(n);
      }
    }
    return out;
  }

  // The section with its assignment conjuncts replaced by TRUE.
  node_ptr strip(node_ptr e) {
    if (e == Nil) return Nil;
    node_ptr r = Nil;
    for (node_ptr n : conjuncts(e))
      r = ExprMgr_and_nil(em_, r, n != Nil && node_get_type(n) == EQDEF ? ExprMgr_true(em_) : n);
    return r;
  }

  // Passes each conjunct through one(), which also has side effects: it collects constraints and
  // inserts assignments in the output hierarchy. A body must therefore be rewritten once only.
  node_ptr rewrite(node_ptr context, node_ptr body) {
    if (body == Nil || node_get_type(body) == TRUEEXP) return body;
    node_ptr r = Nil;
    for (node_ptr n : conjuncts(body))
      r = ExprMgr_and_nil(em_, r, one(context, n));
    return ExprMgr_simplify(em_, nst_, r);
  }

  node_ptr one(node_ptr context, node_ptr a) {
    if (a == Nil || node_get_type(a) != EQDEF) return a;
    node_ptr lhs = car(a);
    node_ptr rhs = cdr(a);
    const int k = node_get_type(lhs);
    // The left side may be next(v), init(v) or plain v; the variable is unwrapped because
    // recoded_vars and process_cases_ are keyed by it.
    node_ptr v = k == NEXT || k == SMALLINIT ? car(lhs) : lhs;
    if (processes_ && k == NEXT) {
      // "running" is resolved in the context of the entry, which gives the flag of the process
      // that owns this assignment.
      node_ptr running = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(
          r_->symb_table,
          NodeMgr_find_node(
              nm_, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env_), "running")), Nil),
          context));
      auto found = process_cases_.find(v);
      node_ptr previous = found == process_cases_.end() ? v : found->second;
      if (found == process_cases_.end()) process_order_.push_back(v);
      // Each assignment wraps the chain built so far, with v itself innermost. If p and then q
      // assign next(x), the result is q.running : rhs_q, else p.running : rhs_p, else x, so x
      // keeps its value when neither runs.
      process_cases_[v] =
          NodeMgr_find_node(nm_, CASE, NodeMgr_find_node(nm_, COLON, running, rhs), previous);
      // Nothing is inserted yet for a variable that is not recoded; build() does that once the
      // chain is complete.
      return recoded(v) ? ExprMgr_true(em_) : a;
    }
    if (recoded(v)) {
      if (k == SMALLINIT) {
        // The init() wrapper is dropped, since a plain name in INIT already speaks about the
        // initial state. In TRANS, by contrast, next(v) has to stay as the left side.
        init_.push_back(constraint(v, v, rhs));
      } else if (k == NEXT) {
        trans_.push_back(constraint(v, lhs, rhs));
      } else {
        invar_.push_back(constraint(v, v, rhs));
      }
      return ExprMgr_true(em_);
    }
    // Variables that were not recoded keep their assignment, which is entered under the normalised
    // left side and also stays in the body.
    FlatHierarchy_insert_assign(
        out_, MasterNormalizer_normalize_node(TesselEnv_normalizer(env_), lhs), rhs);
    return a;
  }

  RangeRed_ptr r_;
  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nm_;
  SymbTable_ptr nst_;
  FlatHierarchy_ptr out_ = nullptr;
  bool processes_ = false;
  // Chain of process cases per variable. The keys are pointers, so iterating over the map would
  // give an order that depends on addresses; process_order_ keeps the order of first appearance
  // instead.
  std::map<node_ptr, node_ptr> process_cases_;
  std::vector<node_ptr> process_order_;
  // Constraints that replace assignments to recoded variables, one list per target section, filled
  // by one() and, for process chains, by build().
  std::vector<node_ptr> init_;
  std::vector<node_ptr> trans_;
  std::vector<node_ptr> invar_;
};

} // namespace

// Only collects references to the machine and its parts and makes the empty set of recoded
// variables; no analysis runs until RangeRed_build_language.
RangeRed_ptr RangeRed_create(SexpFsm_ptr fsm) {
  auto* r = new RangeRed();
  r->env = FlatHierarchy_get_environment(SexpFsm_get_hierarchy(fsm));
  r->fsm = fsm;
  r->hierarchy = SexpFsm_get_hierarchy(fsm);
  r->symb_table = SexpFsm_get_symb_table(fsm);
  r->fsm_builder = TesselEnv_fsm_builder(r->env);
  r->recoded_vars = Set_MakeEmpty();
  return r;
}

// Frees the set, the reduced hierarchy and the domains. The machine passed in is not touched, and
// the new symbol table is not released here. The null tests allow destroying an object on which
// nothing was built.
void RangeRed_destroy(RangeRed_ptr self) {
  Set_ReleaseSet(self->recoded_vars);
  if (self->reduced_hierarchy != nullptr) FlatHierarchy_destroy(self->reduced_hierarchy);
  if (self->var_ranges != nullptr) Simp_RangeRed_free_var_ranges(self->var_ranges);
  delete self;
}

int RangeRed_get_fixpoint(RangeRed_ptr self) {
  return self->fixpoint;
}
void RangeRed_set_fixpoint(RangeRed_ptr self, int fixpoint) {
  self->fixpoint = fixpoint;
}
void RangeRed_enable_detect_normal_ranges(RangeRed_ptr self) {
  self->detect_normal_ranges = true;
}
void RangeRed_disable_detect_normal_ranges(RangeRed_ptr self) {
  self->detect_normal_ranges = false;
}
void RangeRed_enable_detect_counters(RangeRed_ptr self) {
  self->detect_counters = true;
}
void RangeRed_disable_detect_counters(RangeRed_ptr self) {
  self->detect_counters = false;
}
bool RangeRed_detect_counters_enabled(RangeRed_ptr self) {
  return self->detect_counters;
}

void RangeRed_build_language(RangeRed_ptr self) {
  Reducer r(self);
  r.build_language();
}

// Requires RangeRed_build_language to have run, because the builder takes the new symbol table in
// its constructor and looks up recoded_vars for each assignment.
void RangeRed_build_hierarchy(RangeRed_ptr self) {
  HierarchyBuilder b(self);
  b.build();
}

int RangeRed_write_reduced_model(RangeRed_ptr self, FILE* out) {
  SymbTable_ptr nst = self->reduced_symb_table;
  // The layers come from the default class, which build_language set to the class holding layer
  // "model".
  array_t* layers =
      SymbTable_get_class_layer_names(nst, SymbTable_get_default_layers_class_name(nst));
  Compile_WriteFlattenModel(self->env, out, nst, layers, "MODULE main", self->reduced_hierarchy,
                            true);
  // Flushed so that the text reaches the file even if the caller keeps the stream open.
  std::fflush(out);
  return 0;
}

SexpFsm_ptr RangeRed_build_reduced_fsm(RangeRed_ptr self) {
  return FsmBuilder_create_scalar_sexp_fsm(self->fsm_builder, self->reduced_hierarchy,
                                           FlatHierarchy_get_vars(self->reduced_hierarchy));
}

// Works with the input machine and the stored domains, not with the reduced hierarchy, so
// RangeRed_build_language has to come first.
int RangeRed_gen_and_add_invars(RangeRed_ptr self) {
  return simp_range_add_invariants(self->env, self->fsm, self->var_ranges, false);
}

RangeRed_ptr Simp_RangeRed_compute_reduced_model(TesselEnv_ptr, SexpFsm_ptr fsm, int fixpoint,
                                                 bool normal_ranges, bool counters,
                                                 bool invariants) {
  RangeRed_ptr r = RangeRed_create(fsm);
  // A fixpoint of -1 means that the setting of the new object is kept. The returned object belongs
  // to the caller, who ends it with RangeRed_destroy.
  if (fixpoint != -1) RangeRed_set_fixpoint(r, fixpoint);
  if (!normal_ranges) RangeRed_disable_detect_normal_ranges(r);
  if (counters) RangeRed_enable_detect_counters(r);
  RangeRed_build_language(r);
  RangeRed_build_hierarchy(r);
  if (invariants) RangeRed_gen_and_add_invars(r);
  return r;
}

SexpFsm_ptr Simp_RangeRed_reduce_ranges(SexpFsm_ptr fsm) {
  RangeRed_ptr r = RangeRed_create(fsm);
  RangeRed_build_language(r);
  RangeRed_build_hierarchy(r);
  // The machine has to be built before the destroy call, which frees the hierarchy it is made
  // from.
  SexpFsm_ptr reduced = RangeRed_build_reduced_fsm(r);
  RangeRed_destroy(r);
  return reduced;
}
