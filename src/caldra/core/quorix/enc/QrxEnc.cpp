// The SMT encoder's record, layers, timed solver variables, determinisation
// layers, backtrack points, solving, the global encoding and the options.
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "caldra/core/quorix/enc/QrxEncInternal.h"
#include "caldra/core/quorix/enc/qrx_compat.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/Vector.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Turns the variables of committed symbol layers into solver variables, one for each time step,
// and runs the solver over them. commit_layer picks the encodable variables, declares them for
// steps 0 to max_time and adds them to encodable_vars; QrxEnc_allocates_vars_upto_time later
// declares further steps for that list. A one-based slot ties a timed name to its term and term
// id, and lookups in both directions go through it. Assertions, backtrack points and solving share
// the solver environment made in the constructor, whose search stops on an interrupt or a passed
// deadline.
const char* const OPT_NATIVE_WORD = "qrx_native_word_support";
const char* const OPT_DUMP_FORMAT = "qrx_dump_format";
const char* const OPT_FRAC_AS_FLOAT = "qrx_dump_frac_as_float";
// Registered last by Quorix_init_opt as a marker; its presence makes a second call skip the
// registrations.
const char* const OPT_INITIALIZED = "__qrx_options_initialized__";
// Environment key of a vector that QrxEnc_reset_assertions empties together with the solver's
// assertions.
const char* const LTL_LOOPS_KEY = "env_qrx_bmc_ltl_tableau_loops";
// The destructor takes this layer out of the encodings but leaves it in the symbol table, unlike
// the determinisation layers.
const char* const PI_LAYER = "____PI___LAYER___";
const char* const ARTIFACTS_CLASS = "Artifacts Class";

// The node types whose expressions the booleaniser must leave alone.
const int TRANSCENDENTAL_TYPES[] = {SIN_FUN,  COS_FUN,  TAN_FUN,  LN_FUN,   EXP_FUN, POW_FUN,
                                    ASIN_FUN, ACOS_FUN, ATAN_FUN, SQRT_FUN, PI_CONST};

OptsHandler_ptr opts_of(const QrxEnc* self) {
  return TesselEnv_options(self->environment);
}
bool verbose(const QrxEnc* self, int level) {
  return opt_verbose_level_ge(opts_of(self), level);
}
Logger_ptr logger_of(const QrxEnc* self) {
  return TesselEnv_logger(self->environment);
}

// The state, input and frozen variables of a layer, in declaration order.
NodeList_ptr layer_vars(SymbLayer_ptr layer) {
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  return SymbLayer_iter_to_list(layer, iter);
}

// The name of the solver variable of var at t.
std::string timed_name(QrxEnc_ptr self, node_ptr var, int t) {
  // A double quote inside the name becomes a colon, because the whole name may itself be put in
  // quotes. Anything but letters, digits, underscore and dot forces those quotes: x at 3 gives
  // x__AT3, while a[1] at 0 gives "a[1]__AT0" with the quotes as part of the name.
  std::string text = qrx_enc_print(self, var);
  bool quote = false;
  for (char& c : text) {
    if (c == '"') c = ':';
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '.')) quote = true;
  }
  std::string name = text + "__AT" + std::to_string(t);
  return quote ? "\"" + name + "\"" : name;
}

// Declares var at step t unless that pair is already known, which makes repeated commits and
// registrations harmless. A layer that was removed and comes back finds its old solver variables
// here, since removal never deletes from timed_var_index.
void add_timed_var(QrxEnc_ptr self, node_ptr var, int t) {
  SymbTable_ptr st = self->symb_table;
  // With the optimisation on, a frozen variable has one solver variable for all steps, kept under
  // step 0. QrxEnc_term_from_timed_var maps the step in the same way; the two must agree or its
  // lookups would miss.
  if (self->frozen_var_optimization && SymbTable_is_symbol_frozen_var(st, var)) t = 0;
  NodeMgr_ptr nm = TesselEnv_nodes(self->environment);
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  // The node manager returns the same node for the same variable and step, so the pointer can
  // serve as the map key.
  node_ptr key = NodeMgr_find_node(nm, ATTIME, var, ExprMgr_number(em, t));
  auto found = self->timed_var_index.find(key);
  if (found != self->timed_var_index.end()) {
    if (verbose(self, 5)) {
      Logger_nlog(logger_of(self), TesselEnv_wff_printer(self->environment),
                  "QrxEnc: reusing variable '%N' quorix id=%d\n", key,
                  static_cast<int>(qrx_term_id(self->terms[found->second - 1])));
    }
    return;
  }
  const std::string name = timed_name(self, var, t);
  SymbType_ptr var_type = SymbTable_get_var_type(st, var);
  // Clocks have a meaning only in the untimed model the time package builds.
  if (SymbType_get_tag(var_type) == SYMB_TYPE_CLOCK) {
    ParserLineScope no_line(0);
    ErrorMgr_rpterr_node(TesselEnv_errors(self->environment), var,
                         "The SMT encoding cannot encode a clock outside the untimed model (use "
                         "go_time and the timed commands): ");
  }
  qrx_type type = qrx_enc_symb_type_to_type(self, var_type);
  // A failed declaration is turned into the error term, so one test below covers both a refused
  // declaration and a refused constant.
  qrx_decl decl = qrx_declare_variable(self->env, name.c_str(), type);
  qrx_term term = decl == nullptr ? QRX_ERROR_TERM : qrx_make_constant(self->env, decl);
  if (term == QRX_ERROR_TERM) {
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "QrxEnc: cannot declare variable '%s'\nQuorix error: %s\n",
                            name.c_str(), qrx_last_error_message(self->env));
  }
  if (verbose(self, 5)) {
    Logger_log(logger_of(self), "QrxEnc: declaring variable '%s' (id = %d)\n", name.c_str(),
               static_cast<int>(qrx_term_id(term)));
  }
  // terms and timed_vars grow together and must stay parallel. The slot is the size after the
  // push, so the first variable gets slot 1 and sits at index 0; every reader subtracts 1.
  self->terms.push_back(term);
  self->timed_vars.push_back(key);
  const int slot = static_cast<int>(self->terms.size());
  self->timed_var_index[key] = slot;
  self->term_index[qrx_term_id(term)] = slot;
  if (verbose(self, 5)) {
    Logger_nlog(logger_of(self), TesselEnv_wff_printer(self->environment),
                "QrxEnc: added variable '%N' quorix id=%d\n", key,
                static_cast<int>(qrx_term_id(term)));
  }
}

void append_unique(NodeList_ptr list, node_ptr v) {
  if (!NodeList_belongs_to(list, v)) NodeList_append(list, v);
}

// Whether the layer name is one that qrx_enc_setup_det_layer makes.
bool is_det_layer_name(const char* name) {
  static constexpr char prefix[] = "QRX_determ_";
  return std::strncmp(name, prefix, sizeof prefix - 1) == 0;
}

// Removes from the encodable list every variable the test holds for.
template <typename Test> void drop_encodable(QrxEnc_ptr self, Test gone) {
  NodeList_ptr list = self->encodable_vars;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);) {
    // The successor is fetched before the removal, because the removed position can no longer be
    // used to move on.
    ListIter_ptr next = ListIter_get_next(it);
    if (gone(NodeList_get_elem_at(list, it))) NodeList_remove_elem_at(list, it);
    it = next;
  }
}

// The foreign determinisation variables whose layer has left the symbol
// table (its encoder is gone) get no further time steps; their solver
// variables stay, as every declared variable does.
void drop_vanished_foreign_vars(QrxEnc_ptr self) {
  auto& vars = self->foreign_det_vars;
  // The partition moves the variables still in the symbol table to the front. The rest are copied
  // before the erase, since the test below still needs them.
  auto kept = std::partition(vars.begin(), vars.end(), [&](node_ptr v) {
    return SymbTable_is_symbol_var(self->symb_table, v);
  });
  if (kept == vars.end()) return;
  const std::vector<node_ptr> vanished(kept, vars.end());
  vars.erase(kept, vars.end());
  // They must leave encodable_vars too, as the next allocation walks that list and would ask the
  // symbol table for the type of a symbol it no longer has.
  drop_encodable(self, [&](node_ptr v) {
    return std::find(vanished.begin(), vanished.end(), v) != vanished.end();
  });
}

// Appends the encodable variables among vars to out. A scalar variable goes
// in as its bits; one the Boolean encoding does not know (a determinisation
// variable of a layer only this encoding has) goes in as itself.
void collect_encodable(QrxEnc_ptr self, NodeList_ptr vars, NodeList_ptr out) {
  // The result depends on the native word flag and on what the Boolean encoding knows at the time
  // of the call, so commit and removal get the same list only while both are unchanged.
  SymbTable_ptr st = self->symb_table;
  BoolEnc_ptr benc = self->bool_enc;
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    // Entries already in out and symbols that are not variables are skipped, so out gains no
    // duplicate here.
    if (NodeList_belongs_to(out, v) || !SymbTable_is_symbol_var(st, v)) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (SymbType_is_array(type)) continue;
    // With native words the word itself stands for its bits. A bit variable of a word is therefore
    // dropped, or the same value would have two unrelated solver variables.
    if (self->native_word_support && BoolEnc_is_var_bit(benc, v)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(benc, v);
      if (SymbType_is_word(SymbTable_get_var_type(st, scalar))) continue;
    }
    // Bits go in one by one through append_unique, as some may already have been listed as
    // variables in their own right. The list of bits is this function's to destroy.
    auto add_bits = [&] {
      NodeList_ptr bits = BoolEnc_get_var_bits(benc, v);
      for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
           b = ListIter_get_next(b))
        append_unique(out, NodeList_get_elem_at(bits, b));
      NodeList_destroy(bits);
    };
    // A word of width 8 adds one entry with native word support and its bit variables without it.
    if (SymbType_is_word(type)) {
      if (self->native_word_support) {
        NodeList_append(out, v);
      } else {
        add_bits();
      }
    } else if (!SymbType_is_infinite_precision(type) && !SymbType_is_intarray(type) &&
               !SymbType_is_wordarray(type) && BoolEnc_get_var_encoding(benc, v) != Nil &&
               BoolEnc_is_var_scalar(benc, v)) {
      add_bits();
    } else {
      NodeList_append(out, v);
    }
  }
}

// Declares each function of the layer to the solver and records it both ways, name to declaration
// and declaration to name. The first function that is interpreted or that the solver refuses ends
// the work with an error.
void declare_functions(QrxEnc_ptr self, SymbLayer_ptr layer) {
  SymbTable_ptr st = self->symb_table;
  ErrorMgr_ptr em = TesselEnv_errors(self->environment);
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, STT_FUNCTION) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    NFunction_ptr f = SymbTable_get_function(st, name);
    if (!NFunction_is_uninterpreted(f))
      ErrorMgr_rpterr(em, "Interpreted functions not supported yet\n");
    const bool word_main = SymbType_is_word(NFunction_get_main_type(f));
    std::vector<qrx_type> args;
    NodeList_ptr arg_types = NFunction_get_args(f);
    for (ListIter_ptr it = NodeList_get_first_iter(arg_types); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      SymbType_ptr at = reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(arg_types, it));
      if (SymbType_is_boolean(at)) {
        args.push_back(word_main ? qrx_get_bv_type(self->env, 2) : qrx_get_integer_type(self->env));
      } else {
        args.push_back(qrx_enc_symb_type_to_type(self, at));
      }
    }
    const std::string fname = qrx_enc_print(self, name);
    if (verbose(self, 5))
      Logger_log(logger_of(self), "QrxEnc: declaring NFunction '%s'\n", fname.c_str());
    qrx_decl d = qrx_declare_uif(self->env, fname.c_str(),
                                 qrx_enc_symb_type_to_type(self, NFunction_get_return_type(f)),
                                 args.size(), args.data());
    if (d == nullptr) {
      ErrorMgr_rpterr(em, "Cannot declare function '%s'\nQuorix error: %s\n", fname.c_str(),
                      qrx_last_error_message(self->env));
    }
    // The two maps are filled side by side, so a declaration found in a solver term can be led
    // back to its symbol.
    self->function_decls[name] = d;
    self->function_names[d] = name;
  }
}

// Each encoding is asked first whether it has the layer, so a layer committed to only some of them
// is handled. The Boolean encoding is last because the SMT encoding reads the bits from it while
// removing.
void remove_from_encodings(QrxEnc_ptr self, const char* name) {
  if (BaseEnc_layer_occurs(BASE_ENC(self), name)) BaseEnc_remove_layer(BASE_ENC(self), name);
  if (BaseEnc_layer_occurs(BASE_ENC(self->bdd_enc), name))
    BaseEnc_remove_layer(BASE_ENC(self->bdd_enc), name);
  if (BaseEnc_layer_occurs(BASE_ENC(self->bool_enc), name))
    BaseEnc_remove_layer(BASE_ENC(self->bool_enc), name);
}

// The layer leaves its class before it leaves the table, so the class does not go on listing a
// name without a layer.
void remove_det_layer_from_table(QrxEnc_ptr self, SymbLayer_ptr layer) {
  const char* name = SymbLayer_get_name(layer);
  if (SymbTable_layer_class_exists(self->symb_table, ARTIFACTS_CLASS) &&
      SymbTable_is_layer_in_class(self->symb_table, name, ARTIFACTS_CLASS))
    SymbTable_layer_remove_from_class(self->symb_table, name, ARTIFACTS_CLASS);
  SymbTable_remove_layer(self->symb_table, layer);
}

// The BDD encoding must already be in the environment, since the new encoding is built over it.
// The frozen variable optimisation is switched on.
QrxEnc_ptr make_global(TesselEnv_ptr env, bool itp, const char* const* settings) {
  BddEnc_ptr bdd = static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER));
  return QrxEnc_create_over_model_layers(bdd, itp, true, settings);
}

} // namespace

// Expressions are hashed by address. For one expression the step and the flag do not collide: step
// 3 adds 6 or 7, step 4 adds 8 or 9.
std::size_t QrxEnc::ExprKeyHash::operator()(const ExprKey& k) const {
  return std::hash<const void*>()(k.expr) * 31u + static_cast<std::size_t>(k.time) * 2u +
         (k.numeric ? 1u : 0u);
}
// The factor 4 leaves room for the two flags, so the four variants of one term add 0, 1, 2 or 3 to
// its base.
std::size_t QrxEnc::TermKeyHash::operator()(const TermKey& k) const {
  return std::hash<const void*>()(k.term) * 4u + (k.sign ? 2u : 0u) + (k.timed ? 1u : 0u);
}

// em, nm and errors are initialised from tenv, so tenv has to be declared before them in the
// class: members are initialised in declaration order, not in the order written here.
QrxEncContext::QrxEncContext(QrxEnc_ptr s)
    : self(s), tenv(s->environment), env(s->env), st(s->symb_table), em(TesselEnv_exprs(tenv)),
      nm(TesselEnv_nodes(tenv)), errors(TesselEnv_errors(tenv)) {}

// Reports the expression and the solver's last message on the error stream, then ends the program
// with status 1.
void qrx_enc_translation_failure(const QrxEncContext& c, const std::string& what) {
  StreamMgr_ptr streams = TesselEnv_streams(c.tenv);
  StreamMgr_print_error(streams,
                        "\nQrxEnc: expr_to_term failure.\nMay be related to the linked quorix "
                        "version\nExpression was:\n%s\n",
                        what.c_str());
  StreamMgr_print_error(streams, "Quorix error: %s\n", qrx_last_error_message(c.env));
  ErrorMgr_tessel_exit(c.errors, 1);
}

// The printer hands over a C string that is released with free after being copied; a null result
// becomes an empty string.
std::string qrx_enc_print(QrxEnc_ptr self, node_ptr e) {
  char* text = sprint_node(TesselEnv_wff_printer(self->environment), e);
  std::string s = text == nullptr ? "" : text;
  std::free(text);
  return s;
}

SymbType_ptr qrx_enc_type_of(QrxEnc_ptr self, node_ptr e) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(self->symb_table), e, Nil);
}

// Maps a symbol type to the solver's type, calling itself for array elements. A tag without a
// case, such as an enumeration, ends in an internal error, so scalar variables have to arrive as
// their bits.
qrx_type qrx_enc_symb_type_to_type(QrxEnc_ptr self, SymbType_ptr type) {
  qrx_env env = self->env;
  // A Boolean array element becomes a bit vector of width 1, not the solver's Boolean type. An
  // array from 4-bit words to Booleans is thus an array from 4-bit vectors to 1-bit vectors.
  auto element = [&](SymbType_ptr sub) {
    return SymbType_is_boolean(sub) ? qrx_enum_to_type(env, 1 + QRX_TYPE_CODE_BV_BASE)
                                    : qrx_enc_symb_type_to_type(self, sub);
  };
  switch (SymbType_get_tag(type)) {
  case SYMB_TYPE_BOOLEAN:
    return qrx_enum_to_type(env, QRX_TYPE_CODE_BOOL);
  case SYMB_TYPE_INTEGER:
    return qrx_enum_to_type(env, QRX_TYPE_CODE_INTEGER);
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
    return qrx_enum_to_type(env, QRX_TYPE_CODE_RATIONAL);
  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD:
    // Signed and unsigned words of one width share a solver type, so the sign has to be taken from
    // the symbol type when an operator depends on it.
    return qrx_enum_to_type(env, SymbType_get_word_width(type) + QRX_TYPE_CODE_BV_BASE);
  case SYMB_TYPE_WORDARRAY:
    return qrx_get_array_type(
        env, qrx_enum_to_type(env, SymbType_get_wordarray_awidth(type) + QRX_TYPE_CODE_BV_BASE),
        element(SymbType_get_wordarray_subtype(type)));
  case SYMB_TYPE_INTARRAY:
    return qrx_get_array_type(env, qrx_enum_to_type(env, QRX_TYPE_CODE_INTEGER),
                              element(SymbType_get_intarray_subtype(type)));
  default:
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "Wrong type, or not supported type");
  }
}

namespace {

// The encoder's termination test: a pending interrupt or a passed
// deadline stops the solver's search.
int qrx_enc_stop_requested(void* data) {
  // Called by the solver during its search, with the encoder that the constructor passed in as
  // data. A nonzero answer asks the solver to give up, and decided() then deals with the undecided
  // result.
  if (ErrorMgr_interrupt_pending()) return 1;
  return QrxEnc_deadline_passed(static_cast<const QrxEnc*>(data)) ? 1 : 0;
}

} // namespace

// Configures and creates the solver environment. The options have to be in the configuration
// before qrx_create_env reads it, and the theories and the stop test are attached to the finished
// environment. No layer is committed here.
QrxEnc::QrxEnc(BddEnc_ptr bdd, bool interpolation, bool frozen_opt, const char* const* settings)
    : BoolEncClient(BaseEnc_get_symb_table(BASE_ENC(bdd)),
                    BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd))),
      bdd_enc(bdd), encodable_vars(NodeList_create()), frozen_var_optimization(frozen_opt) {
  config = qrx_create_config();
  qrx_set_option(config, "theory.bv.enabled", "true");
  qrx_set_option(config, "model_generation", "true");
  if (const char* trace = qrx_get_tracing_filename(environment)) {
    qrx_set_option(config, "debug.api_call_trace", "1");
    qrx_set_option(config, "debug.api_call_trace_filename", trace);
    qrx_set_tracing_filename(environment, nullptr); // only the next encoder traces its calls
  }
  qrx_set_option(config, "theory.la.pure_equality_filtering", "true");
  qrx_set_option(config, "preprocessor.simplification", "1");
  if (interpolation) {
    qrx_set_option(config, "interpolation", "true");
    qrx_set_option(config, "theory.bv.eager", "false");
  }
  // settings is a flat list of name and value pairs closed by a null name; a null pointer means no
  // settings. They come last, after the values set above.
  for (const char* const* s = settings; s != nullptr && s[0] != nullptr; s += 2)
    qrx_set_option(config, s[0], s[1]);
  env = qrx_create_env(config);
  if (env == nullptr) {
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "QrxEnc: the solver refused its configuration");
  }
  // QrxEnc_reset_assertions repeats this list after it resets the environment, so a change here
  // has to be made there too.
  for (int theory : {0, 5, 3})
    qrx_add_theory(env, theory);
  // The solver keeps a raw pointer to this object, which therefore must not go away before the
  // environment does; the destructor destroys both together.
  qrx_set_termination_test(env, qrx_enc_stop_requested, this);
  hash_ptr excluded = static_cast<hash_ptr>(TesselEnv_get_value(environment, ENV_BOOLEANIZE_HASH));
  if (excluded != nullptr) {
    // The environment's table is shared, so the entries stay there after this encoder is gone.
    // Without such a table the step is skipped.
    for (int type : TRANSCENDENTAL_TYPES)
      insert_assoc(excluded, NODE_FROM_INT(type), NODE_FROM_INT(1));
  }
  // The option is read once, at creation. A later change of the option does not reach this
  // encoder; QrxEnc_set_native_word_support does.
  native_word_support = opt_qrx_native_word_support(opts_of(this));
  if (verbose(this, 5)) {
    Logger_log(logger_of(this), "Native word support is %s\n",
               native_word_support ? "enabled" : "disabled");
  }
}

QrxEnc::~QrxEnc() {
  // The layers are removed while the object is still whole: remove_from_encodings leads back to
  // this class's remove_layer, which needs encodable_vars and the Boolean encoding.
  if (SymbTable_has_layer(symb_table, PI_LAYER)) remove_from_encodings(this, PI_LAYER);
  // Committed determinisation layers go from the newest to the oldest, each first out of the
  // encodings and then out of the symbol table.
  while (!det_layers.empty()) {
    SymbLayer_ptr layer = det_layers.back();
    det_layers.pop_back();
    remove_from_encodings(this, SymbLayer_get_name(layer));
    remove_det_layer_from_table(this, layer);
  }
  // The open layer was never committed, as committing moves it to det_layers, so only the symbol
  // table has it.
  if (det_layer != nullptr) remove_det_layer_from_table(this, det_layer);
  if (normaliser != nullptr) MasterCompilePredicateNormaliser_destroy(normaliser);
  NodeList_destroy(encodable_vars);
  // The environment was created from the configuration, so it is destroyed first.
  qrx_destroy_env(env);
  qrx_destroy_config(config);
}

// Declares the layer's encodable variables at every step known so far, then its functions. Later
// steps are covered because the variables also enter encodable_vars.
void QrxEnc::commit_layer(const char* layer_name) {
  if (verbose(this, 5)) Logger_log(logger_of(this), "QrxEnc committing layer '%s'\n", layer_name);
  // The base class records the layer first; the layer must already be in the symbol table, where
  // it is looked up next.
  BoolEncClient::commit_layer(layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  // The lists go also when a variable is refused (an error unwinds).
  struct Lists {
    NodeList_ptr vars, enc_vars;
    ~Lists() {
      NodeList_destroy(vars);
      NodeList_destroy(enc_vars);
    }
  } lists{layer_vars(layer), NodeList_create()};
  NodeList_ptr enc_vars = lists.enc_vars;
  collect_encodable(this, lists.vars, enc_vars);
  if (verbose(this, 5)) {
    Logger_log(logger_of(this), "QrxEnc Encodable vars: ");
    for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      Logger_nlog(logger_of(this), TesselEnv_wff_printer(environment), "%N ",
                  NodeList_get_elem_at(enc_vars, it));
    Logger_log(logger_of(this), "\n");
  }
  // At least steps 0 and 1 exist after a commit, enough for a state and its successor. If max_time
  // is already 4, the new variables are declared for steps 0 to 4, level with the older ones.
  if (max_time < 1) max_time = 1;
  for (int t = 0; t <= max_time; ++t) {
    for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      add_timed_var(this, NodeList_get_elem_at(enc_vars, it), t);
  }
  // The shared list grows only after all declarations have succeeded. If one is refused,
  // encodable_vars is as it was, though the solver variables declared until then remain.
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    append_unique(encodable_vars, NodeList_get_elem_at(enc_vars, it));
  declare_functions(this, layer);
}

// Only the encodable list shrinks: the layer's variables get no further steps, while their terms
// and index entries stay valid for formulae already built.
void QrxEnc::remove_layer(const char* layer_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  // A layer that has already left the symbol table has no variables to collect, and then only the
  // base class's record is removed.
  if (layer != nullptr) {
    NodeList_ptr vars = layer_vars(layer);
    NodeList_ptr enc_vars = NodeList_create();
    collect_encodable(this, vars, enc_vars);
    drop_encodable(this, [&](node_ptr v) { return NodeList_belongs_to(enc_vars, v); });
    NodeList_destroy(enc_vars);
    NodeList_destroy(vars);
  }
  BoolEncClient::remove_layer(layer_name);
}

// ---- creation, destruction, the global encoding ---------------------------

QrxEnc_ptr QrxEnc_create(BddEnc_ptr bdd_enc, bool frozen_var_optimization) {
  return new QrxEnc(bdd_enc, false, frozen_var_optimization, nullptr);
}

// settings has the form the constructor expects: pairs of strings closed by a null, or a null
// pointer for none.
QrxEnc_ptr QrxEnc_create_ext(BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                             const char* const* settings) {
  return new QrxEnc(bdd_enc, interpolation, frozen_var_optimization, settings);
}

QrxEnc_ptr QrxEnc_create_over_model_layers(BddEnc_ptr bdd_enc, bool interpolation,
                                           bool frozen_var_optimization,
                                           const char* const* settings) {
  QrxEnc_ptr enc = QrxEnc_create_ext(bdd_enc, interpolation, frozen_var_optimization, settings);
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc));
  // The layers are taken from the Boolean encoding under the BDD encoding. Its own bit layers are
  // skipped below, since the bits come in through the scalar variables they encode.
  const std::vector<const char*> names = BaseEnc_get_committed_layer_names(BASE_ENC(benc));
  try {
    for (const char* name : names)
      if (!BoolEnc_is_bool_layer(name)) BaseEnc_commit_layer(BASE_ENC(enc), name);
  } catch (...) {
    // A layer the encoding refuses ends the creation with nothing left of it.
    QrxEnc_destroy(enc);
    throw;
  }
  return enc;
}

// The deadline is a point in time, not a duration, and holds for every later search until it is
// cleared or replaced. The steady clock keeps it unaffected by changes of the wall clock.
void QrxEnc_set_deadline(QrxEnc_ptr self, std::chrono::steady_clock::time_point deadline) {
  self->has_deadline = true;
  self->deadline = deadline;
}

void QrxEnc_clear_deadline(QrxEnc_ptr self) {
  self->has_deadline = false;
}

// Without a deadline the clock is not read. The exact moment of the deadline already counts as
// passed.
bool QrxEnc_deadline_passed(const QrxEnc* self) {
  return self->has_deadline && std::chrono::steady_clock::now() >= self->deadline;
}

void QrxEnc_destroy(QrxEnc_ptr self) {
  BaseEnc_destroy(BASE_ENC(self));
}

void Qrx_init_qrx_encoding(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (opt_verbose_level_gt(opts, 1))
    Logger_log(TesselEnv_logger(env), "\nInitializing global quorix encoding...\n");
  // Stored as its BaseEnc, which is how the framework's layer owners see it.
  TesselEnv_set_value(env, ENV_QRX_ENCODER, BASE_ENC(make_global(env, false, nullptr)));
  if (opt_verbose_level_gt(opts, 1))
    Logger_log(TesselEnv_logger(env), "Global quorix encoding initialized.\n");
}

// Replaces the global encoding. The old one is destroyed first, so terms and pointers taken from
// it are invalid after this call.
QrxEnc_ptr Qrx_init_qrx_encoding_with_itp_modelgen_proofgen(TesselEnv_ptr env) {
  Qrx_quit_encodings(env);
  // Interpolation appears here and as the flag of make_global: the flag also turns off the eager
  // bit-vector option in the constructor, which this list alone would not do.
  static const char* const settings[] = {"model_generation", "true", "interpolation", "true",
                                         "proof_generation", "true", nullptr};
  QrxEnc_ptr enc = make_global(env, true, settings);
  TesselEnv_set_value(env, ENV_QRX_ENCODER, BASE_ENC(enc));
  return enc;
}

// The stored pointer is a BaseEnc, so it is cast back to that type before going down to QrxEnc. A
// direct cast from the untyped value could give a wrong address if the base does not lie at the
// start of the object. With no encoding stored the result is null.
QrxEnc_ptr Qrx_get_qrx_encoding(TesselEnv_ptr env) {
  return static_cast<QrxEnc_ptr>(
      static_cast<BaseEnc_ptr>(TesselEnv_get_value(env, ENV_QRX_ENCODER)));
}

// The value is taken out of the environment before the destruction starts, so nobody can fetch the
// half-destroyed encoding. Without a global encoding the call does nothing.
void Qrx_quit_encodings(TesselEnv_ptr env) {
  if (TesselEnv_get_value(env, ENV_QRX_ENCODER) != nullptr)
    BaseEnc_destroy(static_cast<BaseEnc_ptr>(TesselEnv_remove_value(env, ENV_QRX_ENCODER)));
}

// The stored number is one above the next layer number, so 1 makes the next candidate
// QRX_determ_000. Names still in use are skipped by qrx_enc_setup_det_layer.
void qrx_enc_reset_det_layers_counter(TesselEnv_ptr env) {
  TesselEnv_set_or_replace_value(env, ENV_QRX_ENC_DET_LAYER_NUM, NODE_FROM_INT(1));
}

// ---- accessors --------------------------------------------------------------

qrx_env QrxEnc_get_environment(const QrxEnc* self) {
  return self->env;
}
BddEnc_ptr QrxEnc_get_bdd_enc(const QrxEnc* self) {
  return self->bdd_enc;
}
bool QrxEnc_get_native_word_support(const QrxEnc* self) {
  return self->native_word_support;
}
// Counts for later commits and registrations only; variables already declared keep the form they
// were given, so the flag should be settled before the first layer is committed.
void QrxEnc_set_native_word_support(QrxEnc_ptr self, bool on) {
  self->native_word_support = on;
}
bool QrxEnc_get_frozen_var_optimization(const QrxEnc* self) {
  return self->frozen_var_optimization;
}
int QrxEnc_get_max_time(const QrxEnc* self) {
  return self->max_time;
}
int QrxEnc_get_backtrack_count(const QrxEnc* self) {
  return static_cast<int>(self->backtrack_count);
}

// ---- timed variables ------------------------------------------------------

void QrxEnc_allocates_vars_upto_time(QrxEnc_ptr self, int t) {
  // Variables whose layer has gone are dropped before any new step is declared, since declaring
  // reads their type from the symbol table.
  if (t > self->max_time) drop_vanished_foreign_vars(self);
  // Only the missing steps are added: with max_time 1 and t 3, steps 2 and 3 are declared. A t at
  // or below max_time changes nothing, and the horizon never shrinks.
  for (int i = self->max_time + 1; i <= t; ++i) {
    for (ListIter_ptr it = NodeList_get_first_iter(self->encodable_vars); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      add_timed_var(self, NodeList_get_elem_at(self->encodable_vars, it), i);
  }
  if (t > self->max_time) self->max_time = t;
}

// Brings a single variable level with the committed ones: declared for all steps so far, then
// listed so that further steps follow. Registering it again adds nothing.
void qrx_enc_register_var(QrxEnc_ptr self, node_ptr var) {
  for (int t = 0; t <= self->max_time; ++t)
    add_timed_var(self, var, t);
  append_unique(self->encodable_vars, var);
}

// Takes in a determinisation variable that another encoder made. The answer is false, with nothing
// changed, for a symbol that is no variable, one of this encoder's own layers, or a layer whose
// name lacks the determinisation prefix.
bool qrx_enc_register_foreign_det_var(QrxEnc_ptr self, node_ptr var) {
  SymbTable_ptr st = self->symb_table;
  if (!SymbTable_is_symbol_var(st, var)) return false;
  SymbLayer_ptr layer = SymbTable_variable_get_layer(st, var);
  if (layer == nullptr || layer == self->det_layer ||
      std::find(self->det_layers.begin(), self->det_layers.end(), layer) !=
          self->det_layers.end() ||
      !is_det_layer_name(SymbLayer_get_name(layer)))
    return false;
  qrx_enc_register_var(self, var);
  // The variable is remembered as foreign because its layer can vanish without this encoder's
  // remove_layer being called; drop_vanished_foreign_vars checks for that.
  self->foreign_det_vars.push_back(var);
  return true;
}

// Only looks up and declares nothing: a step beyond max_time, or a variable never registered,
// gives the error term. Callers have to allocate the steps first.
qrx_term QrxEnc_term_from_timed_var(QrxEnc_ptr self, node_ptr var, int t) {
  if (self->frozen_var_optimization && SymbTable_is_symbol_frozen_var(self->symb_table, var)) t = 0;
  node_ptr key = NodeMgr_find_node(TesselEnv_nodes(self->environment), ATTIME, var,
                                   ExprMgr_number(TesselEnv_exprs(self->environment), t));
  auto found = self->timed_var_index.find(key);
  return found == self->timed_var_index.end() ? QRX_ERROR_TERM : self->terms[found->second - 1];
}

// The inverse of QrxEnc_term_from_timed_var. It returns the step, or -1 with var set to Nil when
// the term is no timed variable, so callers can test for a result of at least 0. A frozen variable
// under the optimisation reports step 0.
int QrxEnc_timed_var_from_term(QrxEnc_ptr self, qrx_term term, node_ptr* var, int* t) {
  auto found =
      term == QRX_ERROR_TERM ? self->term_index.end() : self->term_index.find(qrx_term_id(term));
  // The index is keyed by the id, so the stored term is compared as well before the slot is
  // believed.
  if (found == self->term_index.end() || self->terms[found->second - 1] != term) {
    *var = Nil;
    *t = -1;
    return -1;
  }
  node_ptr timed = self->timed_vars[found->second - 1];
  *var = car(timed);
  *t = node_get_int(cdr(timed));
  return *t;
}

// The array has max_time + 1 entries, indexed by step, and belongs to the caller, who frees it
// with delete[]. An entry without a solver variable holds the error term; before any step exists
// the result is null.
qrx_term* QrxEnc_terms_from_untimed_var(QrxEnc_ptr self, node_ptr var) {
  if (self->max_time < 0) return nullptr;
  NodeMgr_ptr nm = TesselEnv_nodes(self->environment);
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  qrx_term* res = new qrx_term[self->max_time + 1];
  for (int t = 0; t <= self->max_time; ++t) {
    auto found =
        self->timed_var_index.find(NodeMgr_find_node(nm, ATTIME, var, ExprMgr_number(em, t)));
    res[t] = found == self->timed_var_index.end() ? QRX_ERROR_TERM : self->terms[found->second - 1];
  }
  return res;
}

node_ptr QrxEnc_expr_to_timed_expr(QrxEnc_ptr self, node_ptr e, int t) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), ATTIME, e,
                           ExprMgr_number(TesselEnv_exprs(self->environment), t));
}
node_ptr QrxEnc_expr_to_untimed_expr(QrxEnc_ptr self, node_ptr e) {
  return ExprMgr_untimed(TesselEnv_exprs(self->environment), self->symb_table, e);
}
node_ptr QrxEnc_expr_to_untimed_expr_explicit_time(QrxEnc_ptr self, node_ptr e, int t) {
  return ExprMgr_untimed_explicit_time(TesselEnv_exprs(self->environment), self->symb_table, e, t);
}

// The caller owns the returned list; vars is only read.
NodeList_ptr QrxEnc_get_encodable_vars(QrxEnc_ptr self, NodeList_ptr vars) {
  NodeList_ptr out = NodeList_create();
  collect_encodable(self, vars, out);
  return out;
}

// Runs the iterator to its end, so the caller cannot use it for a second pass without setting it
// up anew.
NodeList_ptr QrxEnc_get_encodable_vars_st_iter(QrxEnc_ptr self, SymbTableIter* iter) {
  NodeList_ptr vars = NodeList_create();
  for (; !SymbTable_iter_is_end(self->symb_table, iter);
       SymbTable_iter_next(self->symb_table, iter))
    NodeList_append(vars, SymbTable_iter_get_symbol(self->symb_table, iter));
  NodeList_ptr out = QrxEnc_get_encodable_vars(self, vars);
  NodeList_destroy(vars);
  return out;
}

// ---- determinisation layers -----------------------------------------------

bool QrxEnc_is_determinization_var(QrxEnc_ptr self, node_ptr var) {
  SymbTable_ptr st = self->symb_table;
  if (var == Nil || !SymbTable_is_symbol_var(st, var)) return false;
  SymbLayer_ptr layer = SymbTable_variable_get_layer(st, var);
  return layer != nullptr && is_det_layer_name(SymbLayer_get_name(layer));
}

std::vector<qrx_term> QrxEnc_determinization_terms(QrxEnc_ptr self, qrx_term term) {
  struct Visit {
    QrxEnc_ptr enc;
    std::vector<qrx_term> found;
  } visit{self, {}};
  if (term == QRX_ERROR_TERM) return {};
  // The callback captures nothing, as the solver takes a plain function pointer; the encoder and
  // the result travel through data.
  auto collect = [](qrx_env env, qrx_term t, int preorder, void* data) -> int {
    // The solver reports a term on the way in and on the way out. Only the first visit counts, or
    // each variable would be collected twice.
    if (preorder == 0 || qrx_term_is_constant(env, t) == 0) return 0;
    auto v = static_cast<Visit*>(data);
    node_ptr var = Nil;
    int time = -1;
    if (QrxEnc_timed_var_from_term(v->enc, t, &var, &time) >= 0 &&
        QrxEnc_is_determinization_var(v->enc, var))
      v->found.push_back(t);
    return 0;
  };
  qrx_visit_term(self->env, term, collect, &visit);
  return visit.found;
}

// Makes sure an open determinisation layer exists. One that is already open is kept, so variables
// gather in it until qrx_enc_commit_det_layer closes it.
void qrx_enc_setup_det_layer(QrxEnc_ptr self) {
  if (self->det_layer != nullptr) return;
  TesselEnv_ptr env = self->environment;
  // The counter lives in the environment and is shared by its encoders. It holds the next number
  // plus 1. With no counter yet the first name is QRX_determ_001, 3 is stored, and the next call
  // reads 3 - 1 = 2.
  int n = TesselEnv_has_value(env, ENV_QRX_ENC_DET_LAYER_NUM)
              ? NODE_TO_INT(
                    static_cast<node_ptr>(TesselEnv_get_value(env, ENV_QRX_ENC_DET_LAYER_NUM))) -
                    1
              : 1;
  std::string name;
  // The counter may point at a name that is still taken, for instance after a reset, so the search
  // goes on to the first free one.
  for (;; ++n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "QRX_%s_%03d", "determ", n);
    name = buf;
    if (!SymbTable_has_layer(self->symb_table, name.c_str())) break;
  }
  self->det_layer = SymbTable_create_layer(self->symb_table, name.c_str(), SYMB_LAYER_POS_DEFAULT);
  if (SymbTable_layer_class_exists(self->symb_table, ARTIFACTS_CLASS))
    SymbTable_layer_add_to_class(self->symb_table, name.c_str(), ARTIFACTS_CLASS);
  // n is the number just used, so n + 2 is the next number in the stored form.
  TesselEnv_set_or_replace_value(env, ENV_QRX_ENC_DET_LAYER_NUM, NODE_FROM_INT(n + 2));
}

// Closes the open layer and makes its variables usable in the solver. An empty layer stays open
// for later variables.
void qrx_enc_commit_det_layer(QrxEnc_ptr self) {
  SymbLayer_ptr layer = self->det_layer;
  if (layer == nullptr || SymbLayer_get_vars_num(layer) == 0) return;
  const char* name = SymbLayer_get_name(layer);
  // The Boolean encoding comes first, so that the SMT commit finds the bits of any scalar variable
  // of the layer.
  BaseEnc_commit_layer(BASE_ENC(self->bool_enc), name);
  BaseEnc_commit_layer(BASE_ENC(self), name);
  // From here the destructor removes the layer as a committed one, and the next
  // qrx_enc_setup_det_layer starts a fresh layer.
  self->det_layers.push_back(layer);
  self->det_layer = nullptr;
}

// ---- backtrack points, asserting, solving -----------------------------------

int QrxEnc_push_backtrack_point(QrxEnc_ptr self) {
  if (verbose(self, 5)) {
    Logger_log(logger_of(self), "QrxEnc: saving backtrack point (depth = %d)\n",
               static_cast<int>(self->backtrack_count));
  }
  // The depth is logged before the increment here and after the decrement in the pop, so a
  // matching pair prints the same number: a push at count 2 logs 2, and its pop goes from 3 to 2
  // and logs 2.
  const int res = qrx_push_backtrack_point(self->env);
  ++self->backtrack_count;
  return res;
}

void QrxEnc_pop_backtrack_point(QrxEnc_ptr self) {
  // The count guards the solver's stack: a pop without a push ends in an internal error before the
  // solver is called.
  if (self->backtrack_count == 0) {
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "%s:%d:%s: no backtrack point to restore", QRX_ENC_SOURCE, __LINE__,
                            __func__);
  }
  --self->backtrack_count;
  qrx_pop_backtrack_point(self->env);
  if (verbose(self, 5)) {
    Logger_log(logger_of(self), "QrxEnc: restoring backtrack point (depth = %d)\n",
               static_cast<int>(self->backtrack_count));
  }
}

// Converts the expression to a term and asserts it at the current backtrack level, so a pop takes
// it back. The result is the solver's own return code.
int QrxEnc_assert_expr(QrxEnc_ptr self, node_ptr e) {
  qrx_term t = QrxEnc_expr_to_term(self, e);
  if (verbose(self, 6)) {
    char* text = qrx_term_repr(t);
    Logger_log(logger_of(self), "Asserted term:\n%s\n\n", text == nullptr ? "" : text);
    // The text was allocated by the solver library, so it goes back through that library's own
    // release function.
    qrx_free(text);
  }
  return qrx_assert_formula(self->env, t);
}

namespace {

// An answer of the encoder's solver: satisfiable or unsatisfiable, or the
// end of the command with the solver's message.
int decided(QrxEnc_ptr self, qrx_result r) {
  // Callers see only these two answers. Anything else, including a search stopped by the deadline,
  // does not return from here.
  if (r == QRX_SAT || r == QRX_UNSAT) return r;
  ErrorMgr_ptr em = TesselEnv_errors(self->environment);
  // A search stopped by an interrupt ends the command, not with an answer.
  if (ErrorMgr_interrupt_pending()) ErrorMgr_poll(em);
  ErrorMgr_error_msg(em, "The SMT Solver replied UNKNOWN\nThe SMT solver message is: \"%s\"\n",
                     qrx_last_error_message(self->env));
  ErrorMgr_tessel_exit(em, 1);
}

} // namespace

int QrxEnc_solve(QrxEnc_ptr self) {
  return decided(self, qrx_solve(self->env));
}

// The assumptions hold for this one search and are not added to the asserted formulae, so a later
// QrxEnc_solve is not bound by them.
int QrxEnc_solve_with_assumptions(QrxEnc_ptr self, qrx_term* assumptions, size_t count) {
  return decided(self, qrx_solve_with_assumptions(self->env, assumptions, count));
}

// Empties the solver but keeps terms, timed_vars and the indexes, so variables declared earlier
// are still found by the lookups. Backtrack points taken before must not be popped afterwards, as
// the count starts again at 0.
void QrxEnc_reset_assertions(QrxEnc_ptr self) {
  qrx_reset_env(self->env);
  for (int theory : {0, 5, 3})
    qrx_add_theory(self->env, theory);
  self->backtrack_count = 0;
  // The vector itself stays in the environment; only its entries go, since they belong to the
  // assertions just dropped.
  if (TesselEnv_has_value(self->environment, LTL_LOOPS_KEY))
    Vector_clear(static_cast<Vector_ptr>(TesselEnv_get_value(self->environment, LTL_LOOPS_KEY)));
}

// ---- options --------------------------------------------------------------

void Quorix_init_opt(TesselEnv_ptr env) {
  // May be called repeatedly: the marker option keeps the registrations to one run, while
  // Bmc_init_opt is called each time.
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (!OptsHandler_is_option_registered(opts, OPT_INITIALIZED)) {
    OptsHandler_register_bool_option(opts, OPT_NATIVE_WORD, true, true);
    static const Opts_EnumRec formats[] = {{"smtlib1", 1}, {"smtlib2", 2}};
    OptsHandler_register_enum_option(opts, OPT_DUMP_FORMAT, "smtlib2", formats, 2, true);
    OptsHandler_register_bool_option(opts, OPT_FRAC_AS_FLOAT, false, true);
    OptsHandler_register_bool_option(opts, OPT_INITIALIZED, true, false);
  }
  Bmc_init_opt(env);
}

bool set_qrx_native_word_support(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_NATIVE_WORD, true);
}
bool unset_qrx_native_word_support(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_NATIVE_WORD, false);
}
bool opt_qrx_native_word_support(OptsHandler_ptr opts) {
  // Before the options are registered (an encoder made outside the tool's
  // start-up) words are native, as the option's default says.
  if (!OptsHandler_is_option_registered(opts, OPT_NATIVE_WORD)) return true;
  return OptsHandler_get_bool_option_value(opts, OPT_NATIVE_WORD);
}
// Returns 1 for smtlib1 and 2 for smtlib2, the numbers set_qrx_dump_format takes. Unlike the
// Boolean getters it has no answer of its own for an unregistered option, so Quorix_init_opt has
// to run first.
int get_qrx_dump_format(OptsHandler_ptr opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_DUMP_FORMAT);
}
// The number is translated to the registered name; only 1 and 2 are allowed, and any other value
// is a programming error.
bool set_qrx_dump_format(OptsHandler_ptr opts, int format) {
  switch (format) {
  case 1:
    return OptsHandler_set_enum_option_value(opts, OPT_DUMP_FORMAT, "smtlib1");
  case 2:
    return OptsHandler_set_enum_option_value(opts, OPT_DUMP_FORMAT, "smtlib2");
  default:
    error_unreachable_code();
  }
}
bool reset_qrx_dump_format(OptsHandler_ptr opts) {
  return OptsHandler_reset_option_value(opts, OPT_DUMP_FORMAT);
}
bool set_qrx_dump_frac_as_float(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_FRAC_AS_FLOAT, true);
}
bool unset_qrx_dump_frac_as_float(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_FRAC_AS_FLOAT, false);
}
bool opt_qrx_dump_frac_as_float(OptsHandler_ptr opts) {
  // Before registration the answer is false, the same as the option's default.
  if (!OptsHandler_is_option_registered(opts, OPT_FRAC_AS_FLOAT)) return false;
  return OptsHandler_get_bool_option_value(opts, OPT_FRAC_AS_FLOAT);
}
