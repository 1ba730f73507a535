// Evaluation of expressions into ADD arrays and of ADDs back into
// expressions. Expressions of any depth (long operator spines, long case
// chains, chains of defines) are walked with an explicit stack of frames;
// whatever a frame holds (partial results, the parser line, the name being
// evaluated, the being-evaluated marker) is given back on every way out,
// an error unwinding through the evaluation included.
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEnc_private.h"
#include "tessel/core/set/Set.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/wff/operators.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/range.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <unordered_map>
#include <vector>

namespace {

ErrorMgr_ptr errors_of(const BddEnc* self) {
  return TesselEnv_errors(self->environment);
}

// The ADD variable of an encoded bit (or NEXT node), committing lazily.
add_ptr bool_var_add(BddEnc_ptr self, node_ptr name) {
  add_ptr v = BddEncCache_lookup_boolean_var(self->cache, name);
  if (v != nullptr) return v;
  bdd_enc_commit_lazily(self, name);
  return BddEncCache_lookup_boolean_var(self->cache, name);
}

// Whether the expression has a word type; its signedness through *is_signed.
bool is_bit_vector(BddEnc_ptr self, node_ptr expr, node_ptr ctx, bool* is_signed = nullptr) {
  SymbType_ptr t = TypeChecker_get_expression_type(BaseEnc_get_type_checker(self), expr, ctx);
  if (t == nullptr || SymbType_is_error(t)) {
    ErrorMgr_internal_error(errors_of(self), "bdd_enc_is_bit_vector: invalid or empty type");
  }
  const bool word = SymbType_is_word(t);
  if (word && is_signed != nullptr) *is_signed = SymbType_is_signed_word(t);
  return word;
}

AddArray_ptr leafwise(DDMgr_ptr dd, const AddArray* a, const AddArray* b, FP_A_DD op) {
  AddArray_ptr r = AddArray_create(AddArray_get_size(a));
  try {
    for (int i = 0; i < AddArray_get_size(a); ++i)
      AddArray_set_n(dd, r, i, add_apply(dd, op, AddArray_get_n(a, i), AddArray_get_n(b, i)));
  } catch (...) { // a leaf the operation refuses unwinds from here
    AddArray_destroy(dd, r);
    throw;
  }
  return r;
}

AddArray_ptr leafwise_unary(DDMgr_ptr dd, const AddArray* a, FP_A_DD op) {
  AddArray_ptr r = AddArray_create(AddArray_get_size(a));
  try {
    for (int i = 0; i < AddArray_get_size(a); ++i)
      AddArray_set_n(dd, r, i, add_monadic_apply(dd, op, AddArray_get_n(a, i)));
  } catch (...) {
    AddArray_destroy(dd, r);
    throw;
  }
  return r;
}

AddArray_ptr single(add_ptr a) {
  return AddArray_from_add(a);
}

// One step of an evaluation: a cached evaluation of an expression in a
// context, the evaluation proper of a node, or the evaluation of a symbol.
struct Frame {
  enum Kind { CACHED, RECUR, SYMBOL } kind;
  node_ptr expr;
  node_ptr ctx;
  int stage = 0;
  AddArray_ptr a = nullptr;
  AddArray_ptr b = nullptr;
  AddArray_ptr c = nullptr;
  std::vector<AddArray_ptr>* parts = nullptr; // the bits of a word encoding
  std::vector<node_ptr>* operands = nullptr;  // the operands of a union spine
  node_ptr aux = Nil;
  int saved_line = 0;
  bool line_set = false;
  bool atom_pushed = false;
  bool marker_set = false;
  bool indented = false;
};

// Stage of a frame that hands its child's result on unchanged.
const int RETURN_CHILD = 1000;

class Evaluator {
public:
  explicit Evaluator(BddEnc_ptr enc)
      : enc_(enc), dd_(enc->dd), st_(enc->symb_table), errors_(errors_of(enc)),
        nodes_(bdd_enc_nodes(enc)), exprs_(TesselEnv_exprs(enc->environment)) {}
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  ~Evaluator() {
    while (!stack_.empty())
      unwind_top();
    if (ret_ != nullptr) AddArray_destroy(dd_, ret_);
  }

  AddArray_ptr run(Frame::Kind kind, node_ptr expr, node_ptr ctx) {
    stack_.reserve(64);
    push(kind, expr, ctx);
    while (!stack_.empty())
      step();
    AddArray_ptr r = ret_;
    ret_ = nullptr;
    return r;
  }

private:
  void push(Frame::Kind kind, node_ptr expr, node_ptr ctx) {
    Frame f;
    f.kind = kind;
    f.expr = expr;
    f.ctx = ctx;
    stack_.push_back(std::move(f));
  }
  Frame& top() { return stack_.back(); }
  AddArray_ptr take() {
    AddArray_ptr r = ret_;
    ret_ = nullptr;
    return r;
  }
  // The frame calls a child; its result is in ret_ when the frame resumes.
  void call(int next_stage, Frame::Kind kind, node_ptr expr, node_ptr ctx) {
    top().stage = next_stage;
    push(kind, expr, ctx);
  }
  void tail(Frame::Kind kind, node_ptr expr, node_ptr ctx) { call(RETURN_CHILD, kind, expr, ctx); }

  // Gives back what the top frame holds and pops it.
  void unwind_top() {
    Frame& f = top();
    if (f.a != nullptr) AddArray_destroy(dd_, f.a);
    if (f.b != nullptr) AddArray_destroy(dd_, f.b);
    if (f.c != nullptr) AddArray_destroy(dd_, f.c);
    if (f.parts != nullptr) {
      for (AddArray_ptr p : *f.parts)
        AddArray_destroy(dd_, p);
      delete f.parts;
    }
    delete f.operands;
    // The names being defined stay on the error manager's stack for the
    // error's trail; the recovery point drops them.
    f.atom_pushed = false;
    release_frame(f);
    stack_.pop_back();
  }
  void release_frame(Frame& f) {
    if (f.line_set) tessel_yylineno = f.saved_line;
    if (f.atom_pushed) ErrorMgr_io_atom_pop(errors_);
    if (f.marker_set && holds_marker(f.expr)) BddEncCache_remove_evaluation(enc_->cache, f.expr);
    if (f.indented) Logger_dec_indent_size(bdd_enc_logger(enc_));
    f.line_set = f.atom_pushed = f.marker_set = f.indented = false;
  }
  bool holds_marker(node_ptr key) {
    AddArray_ptr v = BddEncCache_get_evaluation(enc_->cache, key);
    if (v == BDD_ENC_EVALUATING) return true;
    if (v != nullptr) AddArray_destroy(dd_, v);
    return false;
  }
  void finish(AddArray_ptr r) {
    ret_ = r;
    Frame& f = top();
    release_frame(f);
    stack_.pop_back();
  }

  void step() {
    Frame& f = top();
    if (f.stage == RETURN_CHILD) return finish(take());
    switch (f.kind) {
    case Frame::CACHED:
      return cached(f);
    case Frame::SYMBOL:
      return symbol(f);
    case Frame::RECUR:
      return recur(f);
    }
  }

  void cached(Frame& f) {
    node_ptr key = NodeMgr_find_node(nodes_, CONTEXT, f.ctx, f.expr);
    if (f.stage == 0) {
      if (f.expr == Nil) return finish(single(add_true(dd_)));
      AddArray_ptr hit = BddEncCache_get_evaluation(enc_->cache, key);
      if (hit == BDD_ENC_EVALUATING) {
        ErrorMgr_rpterr(errors_, "WARNING : THE SAME EXPR IS EVALUATED TWICE!\n");
      }
      if (hit != nullptr) return finish(hit);
      f.saved_line = tessel_yylineno;
      f.line_set = true;
      tessel_yylineno = node_get_lineno(f.expr);
      return call(1, Frame::RECUR, f.expr, f.ctx);
    }
    AddArray_ptr r = take();
    tessel_yylineno = f.saved_line;
    f.line_set = false;
    if (r != nullptr) BddEncCache_set_evaluation(enc_->cache, key, AddArray_duplicate(r));
    finish(r);
  }

  // ---- Symbols ----------------------------------------------------------------------

  void symbol(Frame& f) {
    node_ptr name = f.expr;
    if (f.stage == 1) {
      AddArray_ptr r = take();
      if (f.atom_pushed) {
        ErrorMgr_io_atom_pop(errors_);
        f.atom_pushed = false;
      }
      if (r != nullptr) {
        BddEncCache_set_evaluation(enc_->cache, name, AddArray_duplicate(r));
        f.marker_set = false;
        if (bdd_enc_verbose_above(enc_, 4)) {
          Logger_nlog(bdd_enc_logger(enc_), bdd_enc_printer(enc_), "size of %N = %lu ADD nodes\n",
                      name, static_cast<unsigned long>(AddArray_get_add_size(r, dd_)));
        }
      }
      return finish(r);
    }
    AddArray_ptr hit = BddEncCache_get_evaluation(enc_->cache, name);
    if (hit == BDD_ENC_EVALUATING) ErrorMgr_error_circular(errors_, name);
    if (hit != nullptr) return finish(hit);
    if (!SymbTable_is_symbol_declared(st_, name)) ErrorMgr_error_undefined(errors_, name);
    if (bdd_enc_verbose_above(enc_, 4)) {
      Logger_inc_indent_size(bdd_enc_logger(enc_));
      f.indented = true;
      Logger_nlog(bdd_enc_logger(enc_), bdd_enc_printer(enc_), "BddEnc: evaluating %N\n", name);
    }
    if (enc_->constant_required && !SymbTable_is_symbol_constant(st_, name)) {
      enc_->constant_required = false;
      ErrorMgr_rpterr(errors_, "constant required");
    }
    if (SymbTable_is_symbol_constant(st_, name)) {
      add_ptr leaf = BddEnc_constant_to_add(enc_, name);
      return store_and_finish(f, leaf == nullptr ? nullptr : single(leaf));
    }
    if (SymbTable_is_symbol_define(st_, name)) {
      return evaluate_for(f, SymbTable_get_define_body(st_, name),
                          SymbTable_get_define_context(st_, name));
    }
    if (SymbTable_is_symbol_var(st_, name)) {
      SymbType_ptr type = SymbTable_get_var_type(st_, name);
      if (SymbType_is_wordarray(type) || SymbType_is_array(type)) return finish(nullptr);
      if (SymbType_is_boolean(type)) {
        add_ptr v = bool_var_add(enc_, name);
        return store_and_finish(f, v == nullptr ? nullptr : single(v));
      }
      bdd_enc_commit_lazily(enc_, name);
      node_ptr encoding = BoolEnc_get_var_encoding(enc_->bool_enc, name);
      if (encoding == Nil) ErrorMgr_error_undefined(errors_, name);
      return evaluate_for(f, encoding, Nil);
    }
    if (SymbTable_is_symbol_parameter(st_, name)) {
      return evaluate_for(f, SymbTable_get_flatten_actual_parameter(st_, name), Nil);
    }
    finish(nullptr);
  }

  // Marks the symbol as being evaluated and evaluates what it stands for.
  void evaluate_for(Frame& f, node_ptr body, node_ptr ctx) {
    BddEncCache_set_evaluation(enc_->cache, f.expr, BDD_ENC_EVALUATING);
    f.marker_set = true;
    ErrorMgr_io_atom_push(errors_, f.expr);
    f.atom_pushed = true;
    call(1, Frame::CACHED, body, ctx);
  }
  void store_and_finish(Frame& f, AddArray_ptr r) {
    if (r != nullptr) BddEncCache_set_evaluation(enc_->cache, f.expr, AddArray_duplicate(r));
    finish(r);
  }

  // ---- Nodes ------------------------------------------------------------------------

  node_ptr resolve(node_ptr expr, node_ptr ctx, ResolveSymbol_ptr* rs_out = nullptr) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, expr, ctx);
    if (rs_out != nullptr) *rs_out = rs;
    return ResolveSymbol_get_resolved_name(rs);
  }

  void symbol_or_undefined(Frame& f, node_ptr name) {
    f.aux = name;
    call(2, Frame::SYMBOL, name, Nil);
  }

  void recur(Frame& f) {
    node_ptr e = f.expr;
    const int type = node_get_type(e);
    // Resumption after the symbol of a name: none is an undefined name.
    if (f.stage == 2 && (type == ATOM || type == DOT || type == ARRAY)) {
      AddArray_ptr r = take();
      if (r == nullptr) ErrorMgr_error_undefined(errors_, f.aux);
      return finish(r);
    }
    switch (type) {
    case FAILURE:
    case NUMBER:
    case NUMBER_BIG:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return finish(single(add_leaf(dd_, NodeMgr_find_atom(nodes_, e))));
    case TRUEEXP:
      return finish(single(add_true(dd_)));
    case FALSEEXP:
      return finish(single(add_false(dd_)));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return finish(AddArray_from_word_number(dd_, reinterpret_cast<WordNumber_ptr>(car(e))));
    case CONTEXT:
      return tail(Frame::CACHED, cdr(e), car(e));
    case ATOM: {
      ResolveSymbol_ptr rs = nullptr;
      node_ptr name = resolve(e, f.ctx, &rs);
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, enc_->environment);
      if (ResolveSymbol_is_constant(rs)) {
        add_ptr leaf = BddEnc_constant_to_add(enc_, name);
        if (leaf != nullptr) return finish(single(leaf));
      }
      if (ResolveSymbol_is_parameter(rs)) {
        node_ptr actual = SymbTable_get_flatten_actual_parameter(st_, name);
        if (actual != Nil) return tail(Frame::CACHED, actual, f.ctx);
      }
      return symbol_or_undefined(f, name);
    }
    case DOT:
      return symbol_or_undefined(f, resolve(e, f.ctx));
    case ARRAY: {
      ResolveSymbol_ptr rs = nullptr;
      node_ptr name = resolve(e, f.ctx, &rs);
      if (ResolveSymbol_is_undefined(rs)) {
        return tail(Frame::CACHED, Compile_FlattenSexp(st_, e, f.ctx), Nil);
      }
      return symbol_or_undefined(f, name);
    }
    case BIT: {
      node_ptr name = resolve(e, f.ctx);
      add_ptr v = bool_var_add(enc_, name);
      if (v == nullptr) ErrorMgr_error_undefined(errors_, name);
      return finish(single(v));
    }
    case NEXT:
      return next(f);
    case CONS:
      if (cdr(e) == Nil) return tail(Frame::CACHED, car(e), f.ctx);
      return short_cut(f, true);
    case AND:
      return short_cut(f, true);
    case OR:
      return short_cut(f, false);
    case CASE:
    case IFTHENELSE:
      return conditional(f);
    case TWODOTS:
      return range(f);
    case UNION:
      return set_union(f);
    case EQDEF:
      return assignment(f);
    case UNSIGNED_WORD:
      return word_encoding(f);
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    // The type checker lets only integers into floor, whose floor is the
    // value itself.
    case FLOOR:
      return tail(Frame::CACHED, car(e), f.ctx);
    case WAREAD: {
      node_ptr flat = Compile_FlattenSexp(st_, e, f.ctx);
      // A read that flattening keeps as a read is of an array kept whole.
      if (flat != Nil && node_get_type(flat) == WAREAD) no_array_encoding(e);
      return tail(Frame::CACHED, flat, Nil);
    }
    case WAWRITE:
    case CONST_ARRAY:
      no_array_encoding(e);
    case CAST_BOOL:
    case UWCONST:
    case SWCONST:
    case WSIZEOF:
    case COUNT:
      return tail(Frame::CACHED, Compile_FlattenSexp(st_, e, f.ctx), Nil);
    case CAST_TOINT: {
      node_ptr operand = Compile_FlattenSexp(st_, car(e), f.ctx);
      SymbType_ptr t =
          TypeChecker_get_expression_type(BaseEnc_get_type_checker(enc_), operand, Nil);
      node_ptr r = t != nullptr && SymbType_is_word(t)
                       ? compile_flatten_rewrite_word_toint_cast(enc_->environment, operand, t)
                       : Compile_FlattenSexp(st_, e, f.ctx);
      return tail(Frame::CACHED, r, Nil);
    }
    case ATTIME:
      ErrorMgr_internal_error(errors_, "unexpected attime node");
    case SIGNED_WORD:
      error_unreachable_code();
    case NOT:
    case UMINUS:
      return unary(f);
    case XOR:
    case XNOR:
    case IMPLIES:
    case IFF:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD:
    case SETIN:
    case COLON:
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case BIT_SELECTION:
    case CONCATENATION:
    case EXTEND:
    case WRESIZE:
      return binary(f);
    default:
      ErrorMgr_error_transcendental_not_supported(errors_, e);
      ErrorMgr_internal_error(errors_, "bdd_enc_eval_recur: type = %d\n", type);
    }
  }

  void next(Frame& f) {
    node_ptr e = f.expr;
    if (f.stage == 0) {
      add_ptr v = BddEncCache_lookup_boolean_var(enc_->cache, e);
      if (v != nullptr) return finish(single(v));
      return call(1, Frame::CACHED, car(e), f.ctx);
    }
    AddArray_ptr a = take();
    f.a = a;
    AddArray_ptr r = AddArray_create(AddArray_get_size(a));
    for (int i = 0; i < AddArray_get_size(a); ++i)
      AddArray_set_n(dd_, r, i, BddEnc_state_var_to_next_state_var_add(enc_, AddArray_get_n(a, i)));
    AddArray_destroy(dd_, a);
    f.a = nullptr;
    finish(r);
  }

  // AND (and CONS) and OR: a literal FALSE (TRUE) on the right, or a left
  // operand that evaluates to it, decides without the other operand.
  void short_cut(Frame& f, bool is_and) {
    node_ptr e = f.expr;
    switch (f.stage) {
    case 0:
      if (is_and ? ExprMgr_is_false(exprs_, cdr(e)) : ExprMgr_is_true(exprs_, cdr(e))) {
        return tail(Frame::CACHED, cdr(e), f.ctx);
      }
      return call(1, Frame::CACHED, car(e), f.ctx);
    case 1: {
      f.a = take();
      if (AddArray_get_size(f.a) == 1) {
        add_ptr l = AddArray_get_add(f.a);
        if (is_and ? add_is_false(dd_, l) : add_is_true(dd_, l)) {
          AddArray_ptr r = f.a;
          f.a = nullptr;
          return finish(r);
        }
      }
      return call(2, Frame::CACHED, cdr(e), f.ctx);
    }
    default: {
      f.b = take();
      ErrorMgr_set_the_node(errors_, e);
      same_widths(f, e);
      AddArray_ptr r = AddArray_word_apply_binary(dd_, f.a, f.b, is_and ? add_and : add_or);
      return finish_with(f, r);
    }
    }
  }

  // Destroys the operands the frame holds and finishes with the result.
  void finish_with(Frame& f, AddArray_ptr r) {
    for (AddArray_ptr* held : {&f.a, &f.b, &f.c}) {
      if (*held != nullptr) AddArray_destroy(dd_, *held);
      *held = nullptr;
    }
    finish(r);
  }

  void conditional(Frame& f) {
    node_ptr e = f.expr;
    node_ptr cond = car(car(e));
    node_ptr value = cdr(car(e));
    node_ptr rest = cdr(e);
    switch (f.stage) {
    case 0:
      return call(1, Frame::CACHED, cond, f.ctx);
    case 1: {
      f.a = take();
      add_ptr c = AddArray_get_add(f.a);
      if (add_is_true(dd_, c) || add_is_false(dd_, c)) {
        const bool holds = add_is_true(dd_, c);
        AddArray_destroy(dd_, f.a);
        f.a = nullptr;
        return tail(Frame::CACHED, holds ? value : rest, f.ctx);
      }
      return call(2, Frame::CACHED, value, f.ctx);
    }
    case 2:
      f.b = take();
      return call(3, Frame::CACHED, rest, f.ctx);
    default: {
      f.c = take();
      ErrorMgr_set_the_node(errors_, e);
      return finish_with(f, AddArray_word_ite(dd_, f.a, f.b, f.c));
    }
    }
  }

  void range(Frame& f) {
    node_ptr e = f.expr;
    const int lo = BddEnc_eval_num(enc_, car(e), f.ctx);
    const int hi = BddEnc_eval_num(enc_, cdr(e), f.ctx);
    if (hi < lo) ErrorMgr_rpterr(errors_, "empty range: %d..%d", lo, hi);
    node_ptr list = Nil;
    for (long long k = hi; k >= lo; --k) {
      list = NodeMgr_find_node(
          nodes_, CONS, NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(static_cast<int>(k)), Nil),
          list);
    }
    finish(single(add_leaf(dd_, list)));
  }

  void assignment(Frame& f) {
    node_ptr e = f.expr;
    node_ptr lhs = car(e);
    const int lt = node_get_type(lhs);
    node_ptr var_expr = (lt == NEXT || lt == SMALLINIT) ? car(lhs) : lhs;
    switch (f.stage) {
    case 0: {
      ResolveSymbol_ptr rs = nullptr;
      node_ptr name = resolve(var_expr, f.ctx, &rs);
      if (!SymbTable_is_symbol_declared(st_, name)) ErrorMgr_error_undefined(errors_, name);
      if (!SymbTable_is_symbol_var(st_, name)) ErrorMgr_error_redefining(errors_, name);
      f.aux = name;
      if (bdd_enc_verbose_above(enc_, 4)) {
        Logger_inc_indent_size(bdd_enc_logger(enc_));
        f.indented = true;
        Logger_nlog(bdd_enc_logger(enc_), bdd_enc_printer(enc_),
                    "evaluating operands of assignment of %N\n", name);
      }
      return call(1, Frame::CACHED, lt == NEXT ? lhs : var_expr, f.ctx);
    }
    case 1:
      f.a = take();
      return call(2, Frame::CACHED, cdr(e), f.ctx);
    default:
      break;
    }
    f.b = take();
    node_ptr name = f.aux;
    SymbType_ptr type = SymbTable_get_var_type(st_, name);
    switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_ENUM:
      if (!SymbType_is_boolean(type)) {
        Utils_set_data_for_range_check(enc_->environment, name,
                                       SymbType_get_enum_type_values(type));
        range_check_leaves(AddArray_get_add(f.b));
      }
      break;
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      break;
    default:
      error_unreachable_code();
    }
    const bool talk = bdd_enc_verbose_above(enc_, 4);
    if (talk) {
      Logger_inc_indent_size(bdd_enc_logger(enc_));
      Logger_nlog(bdd_enc_logger(enc_), bdd_enc_printer(enc_),
                  "construction of assignment of %N:\n", name);
    }
    ErrorMgr_set_the_node(errors_, e);
    // The bits' constraints conjoined pairwise, level by level: one
    // conjunction after another would walk the whole conjunction made so
    // far for each bit of a wide word, quadratic in its width.
    std::vector<add_ptr> bits;
    struct Held {
      DDMgr_ptr dd;
      std::vector<add_ptr>& v;
      ~Held() {
        for (add_ptr a : v)
          if (a != nullptr) add_free(dd, a);
      }
    } held{dd_, bits};
    for (int i = AddArray_get_size(f.a) - 1; i >= 0; --i)
      bits.push_back(add_apply(dd_, node_setin, AddArray_get_n(f.a, i), AddArray_get_n(f.b, i)));
    add_ptr r = AddArray_balanced(dd_, bits, true);
    if (talk) {
      Logger_nlog(bdd_enc_logger(enc_), bdd_enc_printer(enc_),
                  "size of assignment of %N = %d ADD nodes\n", name, add_size(dd_, r));
      Logger_dec_indent_size(bdd_enc_logger(enc_));
    }
    finish_with(f, single(r));
  }

  static void range_check_leaf(DDMgr_ptr dd, node_ptr leaf) {
    Utils_range_check(EnvObject_get_environment(dd), leaf);
  }
  void range_check_leaves(add_ptr a) { add_walkleaves(dd_, range_check_leaf, a); }

  // The Boolean encoding of a word: its bits, most significant first.
  void word_encoding(Frame& f) {
    node_ptr e = f.expr;
    // aux walks the bits still to evaluate.
    if (f.stage == 0) {
      f.parts = new std::vector<AddArray_ptr>;
      f.aux = car(e);
    } else {
      f.parts->push_back(take());
    }
    if (f.aux != Nil) {
      node_ptr bit = car(f.aux);
      f.aux = cdr(f.aux);
      return call(1, Frame::CACHED, bit, Nil);
    }
    const int w = NODE_TO_INT(car(cdr(e)));
    AddArray_ptr r = AddArray_create(w);
    std::vector<AddArray_ptr>& parts = *f.parts;
    const int n = static_cast<int>(parts.size());
    for (int k = 0; k < n; ++k)
      AddArray_set_n(dd_, r, n - 1 - k,
                     add_dup(AddArray_get_add(parts[static_cast<std::size_t>(k)])));
    for (AddArray_ptr p : parts)
      AddArray_destroy(dd_, p);
    delete f.parts;
    f.parts = nullptr;
    finish(r);
  }

  // A union and the unions nested in its operands (a set literal, a chain
  // a union b union ...): the operands are evaluated one after the other,
  // then their constant sets merged in one pass; a union per level would
  // build a new set per level, quadratic in the length of the chain.
  void set_union(Frame& f) {
    if (f.stage == 0) {
      f.operands = new std::vector<node_ptr>(Set_union_operands(f.expr));
      f.parts = new std::vector<AddArray_ptr>;
    } else {
      f.parts->push_back(take());
    }
    const std::size_t k = f.parts->size();
    if (k < f.operands->size()) {
      return call(1, Frame::CACHED, (*f.operands)[k], f.ctx);
    }
    ErrorMgr_set_the_node(errors_, f.expr);
    std::vector<AddArray_ptr>& parts = *f.parts;
    AddArray_ptr r = nullptr;
    bool scalar = true;
    for (AddArray_ptr p : parts)
      scalar = scalar && AddArray_get_size(p) == 1;
    if (scalar) {
      // Constant sets merged at once; the others (sets that depend on
      // variables) joined one by one, the constant part last.
      std::vector<node_ptr> constants;
      add_ptr varying = nullptr;
      for (AddArray_ptr p : parts) {
        add_ptr a = AddArray_get_add(p);
        if (add_isleaf(a) && !node_is_failure(add_get_leaf(dd_, a))) {
          constants.push_back(add_get_leaf(dd_, a));
        } else if (varying == nullptr) {
          varying = add_dup(a);
        } else {
          add_ptr u = add_apply(dd_, node_union, varying, a);
          add_free(dd_, varying);
          varying = u;
        }
      }
      if (constants.empty()) {
        r = single(varying);
      } else {
        add_ptr c = add_leaf(dd_, node_union_all(constants, enc_->environment));
        if (varying == nullptr) {
          r = single(c);
        } else {
          r = single(add_apply(dd_, node_union, varying, c));
          add_free(dd_, varying);
          add_free(dd_, c);
        }
      }
    } else {
      for (AddArray_ptr p : parts) {
        if (AddArray_get_size(p) == AddArray_get_size(parts[0])) continue;
        ParserLineScope line(node_get_lineno(f.expr));
        ErrorMgr_rpterr_node(errors_, f.expr, "operands of different widths in ");
      }
      f.a = AddArray_duplicate(parts[0]);
      for (std::size_t i = 1; i < parts.size(); ++i) {
        AddArray_ptr u = leafwise(dd_, f.a, parts[i], node_union);
        AddArray_destroy(dd_, f.a);
        f.a = u;
      }
      r = f.a;
      f.a = nullptr;
    }
    for (AddArray_ptr p : parts)
      AddArray_destroy(dd_, p);
    delete f.parts;
    f.parts = nullptr;
    delete f.operands;
    f.operands = nullptr;
    finish(r);
  }

  void unary(Frame& f) {
    node_ptr e = f.expr;
    if (f.stage == 0) return call(1, Frame::CACHED, car(e), f.ctx);
    f.a = take();
    ErrorMgr_set_the_node(errors_, e);
    AddArray_ptr r;
    if (node_get_type(e) == NOT) {
      r = AddArray_word_apply_unary(dd_, f.a, add_not);
    } else if (is_bit_vector(enc_, e, f.ctx)) {
      r = AddArray_word_unary_minus(dd_, f.a);
    } else {
      r = leafwise_unary(dd_, f.a, node_unary_minus);
    }
    finish_with(f, r);
  }

  void binary(Frame& f) {
    node_ptr e = f.expr;
    if (f.stage == 0) return call(1, Frame::CACHED, car(e), f.ctx);
    if (f.stage == 1) {
      f.a = take();
      return call(2, Frame::CACHED, cdr(e), f.ctx);
    }
    f.b = take();
    ErrorMgr_set_the_node(errors_, e);
    // The shifts, rotations and the other word operators from LSHIFT on
    // take operands of their own sizes; every operator before them works
    // bit by bit or leaf by leaf.
    if (node_get_type(e) < LSHIFT) same_widths(f, e);
    finish_with(f, combine(e, f.ctx, f.a, f.b));
  }

  // Operands of an operator applied bit by bit or leaf by leaf have as many
  // bits; anything else is an ill-typed expression that the type checker did
  // not see, refused at its line (the frames are released as the error
  // unwinds).
  void same_widths(const Frame& f, node_ptr e) {
    if (AddArray_get_size(f.a) == AddArray_get_size(f.b)) return;
    ParserLineScope line(node_get_lineno(e));
    ErrorMgr_rpterr_node(errors_, e, "operands of different widths in ");
  }

  // Arrays kept whole (not expanded into their elements) have no encoding
  // over the bits of the variables: refused at the expression's line.
  [[noreturn]] void no_array_encoding(node_ptr e) {
    ParserLineScope line(node_get_lineno(e));
    ErrorMgr_rpterr_node(errors_, e, "array expression without a decision-diagram encoding: ");
  }

  [[noreturn]] void not_word(const char* what) { ErrorMgr_internal_error(errors_, "%s", what); }

  AddArray_ptr combine(node_ptr e, node_ptr ctx, const AddArray* a, const AddArray* b) {
    bool is_signed = false;
    switch (node_get_type(e)) {
    case XOR:
      return AddArray_word_apply_binary(dd_, a, b, add_xor);
    case XNOR:
      return AddArray_word_apply_binary(dd_, a, b, add_xnor);
    case IMPLIES:
      return AddArray_word_apply_binary(dd_, a, b, add_implies);
    case IFF:
      return AddArray_word_apply_binary(dd_, a, b, add_iff);
    case EQUAL:
      return is_bit_vector(enc_, car(e), ctx) ? AddArray_word_equal(dd_, a, b)
                                              : leafwise(dd_, a, b, node_equal);
    case NOTEQUAL:
      return is_bit_vector(enc_, car(e), ctx) ? AddArray_word_not_equal(dd_, a, b)
                                              : leafwise(dd_, a, b, node_not_equal);
    case LT:
      if (!is_bit_vector(enc_, car(e), ctx, &is_signed)) return leafwise(dd_, a, b, node_lt);
      return is_signed ? AddArray_word_signed_less(dd_, a, b)
                       : AddArray_word_unsigned_less(dd_, a, b);
    case GT:
      if (!is_bit_vector(enc_, car(e), ctx, &is_signed)) return leafwise(dd_, a, b, node_gt);
      return is_signed ? AddArray_word_signed_greater(dd_, a, b)
                       : AddArray_word_unsigned_greater(dd_, a, b);
    case LE:
      if (!is_bit_vector(enc_, car(e), ctx, &is_signed)) return leafwise(dd_, a, b, node_le);
      return is_signed ? AddArray_word_signed_less_equal(dd_, a, b)
                       : AddArray_word_unsigned_less_equal(dd_, a, b);
    case GE:
      if (!is_bit_vector(enc_, car(e), ctx, &is_signed)) return leafwise(dd_, a, b, node_ge);
      return is_signed ? AddArray_word_signed_greater_equal(dd_, a, b)
                       : AddArray_word_unsigned_greater_equal(dd_, a, b);
    case PLUS:
      return is_bit_vector(enc_, e, ctx) ? AddArray_word_plus(dd_, a, b)
                                         : leafwise(dd_, a, b, node_plus);
    case MINUS:
      return is_bit_vector(enc_, e, ctx) ? AddArray_word_minus(dd_, a, b)
                                         : leafwise(dd_, a, b, node_minus);
    case TIMES:
      return is_bit_vector(enc_, e, ctx) ? AddArray_word_times(dd_, a, b)
                                         : leafwise(dd_, a, b, node_times);
    case DIVIDE:
      if (!is_bit_vector(enc_, e, ctx, &is_signed)) return leafwise(dd_, a, b, node_divide);
      return is_signed ? AddArray_word_signed_divide(dd_, a, b)
                       : AddArray_word_unsigned_divide(dd_, a, b);
    case MOD:
      if (!is_bit_vector(enc_, e, ctx, &is_signed)) return leafwise(dd_, a, b, node_mod);
      return is_signed ? AddArray_word_signed_mod(dd_, a, b)
                       : AddArray_word_unsigned_mod(dd_, a, b);
    case UNION:
      return leafwise(dd_, a, b, node_union);
    case SETIN:
      return leafwise(dd_, a, b, node_setin);
    case COLON:
      return leafwise(dd_, a, b, node_bit_range);
    case LSHIFT:
      if (!is_bit_vector(enc_, e, ctx)) not_word("l-shift has always to be a word exp");
      return AddArray_word_left_shift(dd_, a, b);
    case RSHIFT:
      if (!is_bit_vector(enc_, e, ctx, &is_signed)) not_word("r-shift has always to be a word exp");
      return is_signed ? AddArray_word_signed_right_shift(dd_, a, b)
                       : AddArray_word_unsigned_right_shift(dd_, a, b);
    case LROTATE:
      if (!is_bit_vector(enc_, e, ctx)) not_word("l-rotate has always to be a word exp");
      return AddArray_word_left_rotate(dd_, a, b);
    case RROTATE:
      if (!is_bit_vector(enc_, e, ctx)) not_word("r-rotate has always to be a word exp");
      return AddArray_word_right_rotate(dd_, a, b);
    case BIT_SELECTION:
      if (!is_bit_vector(enc_, e, ctx)) not_word("bit selection has always to be a word exp");
      return AddArray_word_bit_selection(dd_, a, b);
    case CONCATENATION:
      if (!is_bit_vector(enc_, e, ctx)) not_word("concatenation has always to be a word exp");
      return AddArray_word_concatenation(dd_, a, b);
    case EXTEND:
      is_bit_vector(enc_, car(e), ctx, &is_signed);
      return is_signed ? AddArray_word_signed_extend(dd_, a, b)
                       : AddArray_word_unsigned_extend(dd_, a, b);
    case WRESIZE:
      is_bit_vector(enc_, car(e), ctx, &is_signed);
      return is_signed ? AddArray_word_signed_resize(dd_, a, b)
                       : AddArray_word_unsigned_resize(dd_, a, b);
    default:
      error_unreachable_code();
    }
  }

  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  SymbTable_ptr st_;
  ErrorMgr_ptr errors_;
  NodeMgr_ptr nodes_;
  ExprMgr_ptr exprs_;
  std::vector<Frame> stack_;
  AddArray_ptr ret_ = nullptr;
};

void failure_leaf_check(DDMgr_ptr dd, node_ptr leaf) {
  Utils_failure_node_check(EnvObject_get_environment(dd), leaf);
}

// Sets constant_required for a scope and puts the old value back on every
// way out.
class ConstantRequired {
public:
  explicit ConstantRequired(BddEnc_ptr enc) : enc_(enc), saved_(enc->constant_required) {
    enc_->constant_required = true;
  }
  ~ConstantRequired() { enc_->constant_required = saved_; }
  ConstantRequired(const ConstantRequired&) = delete;
  ConstantRequired& operator=(const ConstantRequired&) = delete;

private:
  BddEnc_ptr enc_;
  bool saved_;
};

// ---- ADDs back into expressions ---------------------------------------------------------

node_ptr leaf_to_expr(BddEnc_ptr self, node_ptr leaf, SymbLayer_ptr layer, bool simplify) {
  if (leaf == Nil || node_get_type(leaf) != CONS) return leaf;
  if (cdr(leaf) == Nil) return car(leaf);
  NodeMgr_ptr nodes = bdd_enc_nodes(self);
  if (layer == nullptr) {
    node_ptr r = car(leaf);
    for (node_ptr l = cdr(leaf); l != Nil; l = cdr(l))
      r = NodeMgr_find_node(nodes, UNION, car(l), r);
    return r;
  }
  Set_t bits = Set_MakeEmpty();
  node_ptr r = BoolEnc_get_values_bool_encoding(self->bool_enc, leaf, &bits);
  if (simplify) r = ExprMgr_simplify(TesselEnv_exprs(self->environment), self->symb_table, r);
  for (Set_Iterator_t it = Set_GetFirstIter(bits); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr var = Set_GetMember(bits, it);
    if (!SymbTable_is_symbol_declared(self->symb_table, var)) {
      SymbLayer_declare_state_var(layer, var,
                                  SymbType_create(self->environment, SYMB_TYPE_BOOLEAN, Nil));
    }
  }
  Set_ReleaseSet(bits);
  return r;
}

node_ptr add_to_expr(BddEnc_ptr self, add_ptr root, SymbLayer_ptr layer, bool simplify) {
  BddEncReorderingLock lock(self);
  DDMgr_ptr dd = self->dd;
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  std::unordered_map<add_ptr, node_ptr> memo;
  std::vector<std::pair<add_ptr, bool>> todo{{root, false}};
  bool failed = false;
  while (!todo.empty() && !failed) {
    auto [f, expanded] = todo.back();
    todo.pop_back();
    if (memo.count(f) != 0) continue;
    if (add_isleaf(f)) {
      memo[f] = leaf_to_expr(self, add_get_leaf(dd, f), layer, simplify);
      continue;
    }
    add_ptr t = add_then(dd, f);
    add_ptr e = add_else(dd, f);
    if (!expanded) {
      todo.push_back({f, true});
      todo.push_back({e, false});
      todo.push_back({t, false});
      continue;
    }
    node_ptr te = memo[t];
    node_ptr ee = memo[e];
    if (te == Nil || ee == Nil) {
      failed = true;
      break;
    }
    const int index = add_index(dd, f);
    node_ptr name =
        BddEnc_has_var_at_index(self, index) ? BddEnc_get_var_name_from_index(self, index) : Nil;
    if (name == Nil) {
      StreamMgr_print_error(TesselEnv_streams(self->environment),
                            "bdd_enc_add2expr_recur: No variable associated to BDD variable %d\n",
                            index);
      failed = true;
      break;
    }
    memo[f] =
        ExprMgr_simplify(em, self->symb_table, ExprMgr_ite(em, name, te, ee, self->symb_table));
  }
  return failed ? Nil : memo[root];
}

} // namespace

AddArray_ptr BddEnc_expr_to_addarray(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  Evaluator ev(self);
  return ev.run(Frame::CACHED, expr, context);
}

AddArray_ptr BddEnc_get_symbol_add(BddEnc_ptr self, node_ptr name) {
  Evaluator ev(self);
  return ev.run(Frame::SYMBOL, name, Nil);
}

add_ptr BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  Logger_ptr log = bdd_enc_logger(self);
  const bool talk = bdd_enc_verbose_above(self, 4);
  if (talk) {
    Logger_inc_indent_size(log);
    Logger_nlog(log, bdd_enc_printer(self), "BddEnc: evaluating expression %N\n", expr);
  }
  AddArray_ptr array = BddEnc_expr_to_addarray(self, expr, context);
  add_ptr r = add_dup(AddArray_get_add(array));
  AddArray_destroy(self->dd, array);
  if (self->failure_checked.count(r) == 0) {
    struct Release {
      DDMgr_ptr dd;
      add_ptr a;
      ~Release() {
        if (a != nullptr) add_free(dd, a);
      }
    } guard{self->dd, r};
    add_walkleaves(self->dd, failure_leaf_check, r);
    guard.a = nullptr;
    self->failure_checked[add_dup(r)] = true;
    if (BddEncCache_in_transient(self->cache)) self->transient_failure_checked.push_back(r);
  }
  if (talk) {
    Logger_nlog(log, bdd_enc_printer(self), "size of %N = %d ADD nodes\n", expr,
                add_size(self->dd, r));
    Logger_dec_indent_size(log);
  }
  return r;
}

bdd_ptr BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  add_ptr a = BddEnc_expr_to_add(self, expr, context);
  bdd_ptr r = nullptr;
  ErrorMgr_ptr em = errors_of(self);
  const int failed = ErrorMgr_protect(em, [&] { r = add_to_bdd(self->dd, a); });
  add_free(self->dd, a);
  if (failed != 0) {
    ErrorMgr_internal_error(em,
                            "BddEnc_expr_to_bdd: cannot convert non-propositional expression\n");
  }
  return r;
}

add_ptr BddEnc_constant_to_add(BddEnc_ptr self, node_ptr constant) {
  bdd_enc_commit_lazily(self, constant);
  return BddEncCache_lookup_constant(self->cache, constant);
}

int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  ErrorMgr_ptr em = errors_of(self);
  AddArray_ptr array = nullptr;
  {
    ConstantRequired flag(self);
    if (ErrorMgr_protect(em, [&] { array = BddEnc_expr_to_addarray(self, expr, context); }) != 0) {
      self->constant_required = false;
      ErrorMgr_rpterr(em, "BddEnc_eval_num: an error occurred during evaluation.\n");
    }
  }
  add_ptr first = AddArray_get_add(array);
  node_ptr leaf = add_isleaf(first) ? add_get_leaf(self->dd, first) : Nil;
  AddArray_destroy(self->dd, array);
  if (leaf == Nil || node_get_type(leaf) != NUMBER) {
    ErrorMgr_rpterr(em, "BddEnc_eval_num: numeric constant required");
  }
  return NODE_TO_INT(car(leaf));
}

add_ptr BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  AddArray_ptr array = nullptr;
  {
    ConstantRequired flag(self);
    array = BddEnc_expr_to_addarray(self, expr, context);
  }
  add_ptr first = AddArray_get_add(array);
  if (AddArray_get_size(array) > 1 || !add_isleaf(first)) {
    AddArray_destroy(self->dd, array);
    ErrorMgr_internal_error(errors_of(self),
                            "BddEnc_eval_constant: Evaluating a non constant expression");
  }
  add_ptr r = add_dup(first);
  AddArray_destroy(self->dd, array);
  return r;
}

add_ptr BddEnc_eval_sign_add(BddEnc_ptr self, add_ptr a, int sign) {
  return sign == -1 ? add_not(self->dd, a) : add_dup(a);
}

bdd_ptr BddEnc_eval_sign_bdd(BddEnc_ptr self, bdd_ptr a, int sign) {
  return sign == -1 ? bdd_not(self->dd, a) : bdd_dup(a);
}

node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer) {
  return add_to_expr(self, add, det_layer, true);
}

node_ptr BddEnc_add_to_scalar_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer) {
  return add_to_expr(self, add, det_layer, false);
}

node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_ptr bdd) {
  add_ptr a = bdd_to_add(self->dd, bdd);
  struct Release {
    DDMgr_ptr dd;
    add_ptr a;
    ~Release() { add_free(dd, a); }
  } guard{self->dd, a};
  return BddEnc_add_to_expr(self, a, nullptr);
}

void BddEnc_clean_evaluation_cache(BddEnc_ptr self) {
  BddEncCache_clean_evaluation(self->cache);
}

void BddEnc_start_transient_evaluation(BddEnc_ptr self) {
  BddEncCache_start_transient(self->cache);
}

void BddEnc_end_transient_evaluation(BddEnc_ptr self, std::size_t keep) {
  BddEncCache_end_transient(self->cache, keep);
  // Each diagram first searched in a span is let go with the span's oldest
  // evaluations: held for good, every new observation would keep one.
  auto& noted = self->transient_failure_checked;
  while (noted.size() > keep) {
    auto it = self->failure_checked.find(noted.front());
    noted.pop_front();
    if (it == self->failure_checked.end()) continue;
    add_free(self->dd, it->first);
    self->failure_checked.erase(it);
  }
}
