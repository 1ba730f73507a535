// Domains of expressions: an abstract evaluation over value domains. Sums,
// differences and shifts of intervals are computed on exact values and then
// fitted into the type: a result spanning every value of its width is the
// whole range of the type, a narrower one wraps around as the word does.
// Products, quotients, remainders and bit selections are evaluated value by
// value up to RANGE_MAX_ENUMERATED_VALUES; bitwise connectives and
// transcendental functions are not tracked (undef).
#include "caldra/core/simp/range_red/range.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/node/printers/NodeText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The type is wide enough for every unsigned 64-bit value, its negation, and the sum or difference
// of two such values, so bounds can be combined before any wrapping is applied.
typedef __int128 Exact;

// Deeper expressions than this are not evaluated (undef).
constexpr int kMaxDepth = 2000;

WordNumber_ptr word_of(node_ptr n) {
  return static_cast<WordNumber_ptr>(n->left.wntype);
}

// Only these three kinds can be the ends of an interval. Other constants, such as fractions or
// symbolic names, travel through the evaluator as literals, so callers test this before they ask
// for a width or an exact value.
bool is_bound(node_ptr n) {
  const int k = node_get_type(n);
  return k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD;
}

// The node must satisfy is_bound: for anything but NUMBER the left field is read as a word number.
// Integers report 32, matching the INT_MIN..INT_MAX check in add_exact.
int width_of(node_ptr n) {
  return node_get_type(n) == NUMBER ? 32 : WordNumber_get_width(word_of(n));
}

// The node must be a bound, since the default branch reads any other kind as a signed word.
// Signedness comes from the node kind: the 8-bit pattern of all ones reads as 255 when unsigned
// and as -1 when signed.
Exact exact_of(node_ptr n) {
  switch (node_get_type(n)) {
  case NUMBER:
    return node_get_int(n);
  case NUMBER_UNSIGNED_WORD:
    return static_cast<Exact>(WordNumber_get_unsigned_value(word_of(n)));
  default:
    return static_cast<Exact>(WordNumber_get_signed_value(word_of(n)));
  }
}

// The constant of the kind and width holding v modulo 2^width.
node_ptr constant_of(TesselEnv_ptr env, int kind, int width, Exact v) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // Integers are cast without masking and the width is ignored, so the caller must already have v
  // within 32 bits. add_exact checks this, and values_of only walks between bounds that are
  // integers already.
  if (kind == NUMBER) return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
  const unsigned __int128 mask = width >= 64 ? static_cast<unsigned __int128>(UINT64_MAX)
                                             : ((unsigned __int128)1 << width) - 1;
  // Converting a negative value to unsigned keeps it unchanged modulo 2^width, so the mask gives
  // its two's complement bits: -4 at width 8 becomes 252.
  const auto bits = static_cast<std::uint64_t>(static_cast<unsigned __int128>(v) & mask);
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(TesselEnv_words(env), bits, width);
  return NodeMgr_find_node(nm, kind, NODE_PTR(w), Nil);
}

// Meant for word kinds only: a kind other than NUMBER_SIGNED_WORD gets the word 0 as its minimum,
// so passing NUMBER would build an integer node around a word pointer. The same precondition holds
// for type_max.
node_ptr type_min(TesselEnv_ptr env, int kind, int width) {
  WordNumberMgr_ptr words = TesselEnv_words(env);
  WordNumber_ptr w = kind == NUMBER_SIGNED_WORD
                         ? WordNumberMgr_min_signed_value(words, width)
                         : WordNumberMgr_integer_to_word_number(words, 0, width);
  return NodeMgr_find_node(TesselEnv_nodes(env), kind, NODE_PTR(w), Nil);
}

node_ptr type_max(TesselEnv_ptr env, int kind, int width) {
  WordNumberMgr_ptr words = TesselEnv_words(env);
  WordNumber_ptr w = kind == NUMBER_SIGNED_WORD ? WordNumberMgr_max_signed_value(words, width)
                                                : WordNumberMgr_max_unsigned_value(words, width);
  return NodeMgr_find_node(TesselEnv_nodes(env), kind, NODE_PTR(w), Nil);
}

// Adds the exact interval lo..hi of the kind and width to q: integers
// outside 32 bits make q undef; words spanning 2^width values or more give
// the whole range of the type, narrower ones wrap around.
void add_exact(TesselEnv_ptr env, VarDomain_ptr q, int kind, int width, Exact lo, Exact hi) {
  if (lo > hi) std::swap(lo, hi);
  if (kind == NUMBER) {
    if (lo < INT_MIN || hi > INT_MAX) {
      VarDomain_set_undef(q);
      return;
    }
    VarDomain_add_interval(q, constant_of(env, kind, width, lo), constant_of(env, kind, width, hi));
    return;
  }
  // A narrow result may leave the type and still be exact after masking. For unsigned 8-bit words,
  // 250..260 becomes low 250 and high 4, which VarDomain_add_interval takes as an interval that
  // wraps around. At width 8 a span of 255 values still goes this way, while 256 values take the
  // whole range. Words of 64 bits get the whole range whatever the span.
  if (width < 64 && hi - lo + 1 < (static_cast<Exact>(1) << width)) {
    VarDomain_add_interval(q, constant_of(env, kind, width, lo), constant_of(env, kind, width, hi));
    return;
  }
  VarDomain_add_interval(q, type_min(env, kind, width), type_max(env, kind, width));
}

// The parts of a domain as (low, high) pairs, a literal as a point.
std::vector<std::pair<node_ptr, node_ptr>> parts_of(VarDomain_ptr d) {
  std::vector<std::pair<node_ptr, node_ptr>> out;
  VDIter it;
  for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    RRInterval_ptr i = nullptr;
    node_ptr v = Nil;
    VDIter_interval(&it, &i, &v);
    if (i != nullptr) {
      out.emplace_back(RRInterval_get_low_bound(i), RRInterval_get_high_bound(i));
    } else {
      out.emplace_back(v, v);
    }
  }
  return out;
}

// The number of values of lo..hi (2^64 - 1 when not countable).
std::uint64_t size_of(TesselEnv_ptr env, node_ptr lo, node_ptr hi) {
  // A literal counts as one value. It must be caught here because an interval can only be created
  // from bound constants.
  if (!is_bound(lo)) return 1;
  if (lo == hi) return 1;
  RRInterval_ptr i = RRInterval_create(env, lo, hi);
  const std::uint64_t n = var_domain_node_to_ull(RRInterval_compute_width(i));
  RRInterval_destroy(i);
  return n;
}

// The values of lo..hi, at most the enumeration limit of them.
std::vector<node_ptr> values_of(TesselEnv_ptr env, node_ptr lo, node_ptr hi) {
  std::vector<node_ptr> out;
  if (!is_bound(lo) || lo == hi) return {lo};
  const int kind = node_get_type(lo);
  const int width = width_of(lo);
  // Counting in Exact lets v step past the largest integer or word value, so the loop also ends
  // when hi is the maximum of its type.
  for (Exact v = exact_of(lo), h = exact_of(hi); v <= h; ++v)
    out.push_back(constant_of(env, kind, width, v));
  return out;
}

bool is_zero(node_ptr n) {
  switch (node_get_type(n)) {
  case NUMBER:
    return node_get_int(n) == 0;
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return WordNumber_is_zero(word_of(n));
  default:
    return false;
  }
}

bool is_transcendental(int kind) {
  // This relies on the node kinds from SIN_FUN to SQRT_FUN being numbered in one run. A kind
  // inserted between them would silently be treated as transcendental.
  return kind >= SIN_FUN && kind <= SQRT_FUN;
}

// Evaluates an expression by recursion over its nodes. Each evaluating method returns a new domain
// that its caller must destroy, and the ranges map is only read. Operands are treated as
// independent, so a result can be wider than the values really reached: with x in 0..3, x - x
// gives -3..3.
class RangeEvaluator {
public:
  RangeEvaluator(TesselEnv_ptr env, SymbTable_ptr st, hash_ptr ranges)
      : env_(env), st_(st), ranges_(ranges), em_(TesselEnv_exprs(env)) {}

  VarDomain_ptr eval(node_ptr e, int depth) {
    // The result is created before the kind is known, so each case that hands over to another
    // method destroys q first; otherwise it would leak.
    VarDomain_ptr q = VarDomain_create(env_);
    if (e == Nil) return q;
    // The limit bounds the recursion on the call stack. Giving undef here stays correct for the
    // enclosing expression, because undef stands for every value.
    if (depth > kMaxDepth) {
      VarDomain_set_undef(q);
      return q;
    }
    const int kind = node_get_type(e);
    switch (kind) {
    case FAILURE:
      // A failure node yields the empty domain, so as the last arm of a case it adds nothing to
      // the union of the branches.
      return q;
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      VarDomain_destroy(q);
      return name(e, depth);
    case NEXT:
      VarDomain_destroy(q);
      // Current and next state share one domain per variable, so next(e) takes exactly the values
      // of e.
      return eval(car(e), depth + 1);
    case FALSEEXP:
    case TRUEEXP:
    case NUMBER:
    case NUMBER_BIG:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      VarDomain_add_value(q, e);
      return q;
    case TWODOTS:
      VarDomain_add_interval(q, car(e), cdr(e));
      return q;
    case CASE:
    case IFTHENELSE:
      // The union of the branch values, conditions not evaluated; the spine
      // is walked without recursion.
      for (node_ptr c = e; c != Nil && !VarDomain_is_undef(q);) {
        const int ck = node_get_type(c);
        if (ck != CASE && ck != IFTHENELSE) {
          union_into(q, eval(c, depth + 1));
          break;
        }
        union_into(q, eval(cdr(car(c)), depth + 1));
        c = cdr(c);
      }
      return q;
    case OR:
    case AND:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
      VarDomain_destroy(q);
      return binary(e, depth);
    case NOT:
    case UMINUS:
    case FLOOR:
      VarDomain_destroy(q);
      return unary(e, depth);
    case BIT_SELECTION:
    case EXTEND:
      VarDomain_destroy(q);
      return const_right(e, depth);
    default:
      break;
    }
    VarDomain_set_undef(q);
    // Transcendental functions are expected here and give undef quietly. Any other kind gives the
    // same undef result but is also reported on the error stream; evaluation goes on after the
    // report.
    if (is_transcendental(kind)) return q;
    StreamMgr_ptr streams = TesselEnv_streams(env_);
    StreamMgr_print_error(streams, "range_compute_range: found unhandled case (TODO):\n");
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env_), "%N", e);
    StreamMgr_print_error(streams, "\nNode Type: %d\n", kind);
    debug_print_sexp(env_, e);
    return q;
  }

private:
  // Takes ownership of r: it is merged into q and destroyed, which lets callers pass the result of
  // eval directly.
  void union_into(VarDomain_ptr q, VarDomain_ptr r) {
    VarDomain_union(q, r);
    VarDomain_destroy(r);
  }

  // Parameters and defines are replaced by the expression they stand for, and each replacement
  // counts towards kMaxDepth, so a long chain of defines ends in undef instead of unbounded
  // recursion.
  VarDomain_ptr name(node_ptr e, int depth) {
    if (SymbTable_is_symbol_parameter(st_, e))
      return eval(SymbTable_get_flatten_actual_parameter(st_, e), depth + 1);
    if (SymbTable_is_symbol_define(st_, e))
      return eval(SymbTable_get_define_flatten_body(st_, e), depth + 1);
    VarDomain_ptr q = VarDomain_create(env_);
    if (SymbTable_is_symbol_var(st_, e)) {
      VarDomain_ptr d = Simp_RangeRed_get_var_range(ranges_, e);
      if (d == nullptr) {
        VarDomain_set_undef(q);
      } else {
        // The stored domain belongs to the map, so its contents are merged into a new domain.
        // Returning d itself would let the caller destroy it under the map.
        VarDomain_union(q, d);
      }
      return q;
    }
    if (SymbTable_is_symbol_constant(st_, e)) {
      VarDomain_add_value(q, e);
      return q;
    }
    // Array elements chosen by an expression and other names: any value.
    VarDomain_set_undef(q);
    return q;
  }

  VarDomain_ptr binary(node_ptr e, int depth) {
    const int op = node_get_type(e);
    VarDomain_ptr a = eval(car(e), depth + 1);
    VarDomain_ptr b = eval(cdr(e), depth + 1);
    VarDomain_ptr q = VarDomain_create(env_);
    // The connectives give undef whatever their operands are, but both operands have been
    // evaluated by then, so unhandled kinds inside them are still reported.
    if (VarDomain_is_undef(a) || VarDomain_is_undef(b) || op == AND || op == OR) {
      VarDomain_set_undef(q);
    } else {
      const auto pa = parts_of(a);
      const auto pb = parts_of(b);
      // Each part of one operand meets each part of the other and the results are united in q. If
      // either operand is empty, no pair is formed and q stays empty.
      for (std::size_t i = 0; i < pa.size() && !VarDomain_is_undef(q); ++i) {
        for (std::size_t j = 0; j < pb.size() && !VarDomain_is_undef(q); ++j)
          pair(q, op, pa[i], pb[j]);
      }
    }
    VarDomain_destroy(a);
    VarDomain_destroy(b);
    return q;
  }

  void pair(VarDomain_ptr q, int op, std::pair<node_ptr, node_ptr> x,
            std::pair<node_ptr, node_ptr> y) {
    // These operators go first because they also accept literals such as fractions, leaving it to
    // ExprMgr_resolve to fold them. The interval arithmetic below needs bound constants on both
    // sides.
    if (op == TIMES || op == DIVIDE || op == MOD) {
      enumerate(q, op, x, y);
      return;
    }
    if (!is_bound(x.first) || !is_bound(y.first)) {
      VarDomain_set_undef(q);
      return;
    }
    // The kind and width of the result come from the left operand alone, so a shift amount may be
    // of another kind or width. Testing only the low ends above is enough, as all bounds of a
    // domain share one kind.
    const int kind = node_get_type(x.first);
    const int width = width_of(x.first);
    const Exact la = exact_of(x.first), ha = exact_of(x.second);
    const Exact lb = exact_of(y.first), hb = exact_of(y.second);
    switch (op) {
    case PLUS:
      add_exact(env_, q, kind, width, la + lb, ha + hb);
      return;
    case MINUS:
      // The smallest difference takes the largest subtrahend: 1..3 minus 0..5 gives -4..3. As
      // unsigned 8-bit words this becomes 252..3, which wraps around through 255 and 0.
      add_exact(env_, q, kind, width, la - hb, ha - lb);
      return;
    default: {
      // Shifts: the extremes of x * 2^s and floor(x / 2^s) lie at the
      // corners; amounts beyond the width give every value.
      if (lb < 0 || hb >= 64) {
        // The span 0..2^66 is chosen for its effect in add_exact: it exceeds 32 bits, so integers
        // become undef, and it exceeds every word span, so words get the whole range of their
        // type.
        add_exact(env_, q, kind, width, 0, static_cast<Exact>(1) << 66);
        return;
      }
      Exact lo = 0, hi = 0;
      bool first = true;
      // All four corners are needed because a larger shift moves negative values down and positive
      // ones up. For -3..5 shifted left by 0..2 the corners are -3, -12, 5 and 20, giving -12..20.
      for (Exact v : {la, ha}) {
        for (Exact s : {lb, hb}) {
          Exact r = 0;
          if (op == LSHIFT) {
            // From 63 on the product is replaced by 2^66 with the sign of v, which keeps the
            // arithmetic within Exact. Zero stays zero. The substitute still lies outside 32 bits,
            // and for words narrower than 64 it is 0 modulo 2^width, just as the true product is.
            r = s >= 63 ? (v == 0 ? 0 : (v > 0 ? 1 : -1) * (static_cast<Exact>(1) << 66))
                        : v * (static_cast<Exact>(1) << s);
          } else {
            // Negative values round towards minus infinity without shifting a negative number. For
            // v = -5 and s = 1, 4 >> 1 is 2 and the result is -3, the floor of -2.5.
            r = v >= 0 ? v >> s : -((-v - 1) >> s) - 1;
          }
          lo = first ? r : std::min(lo, r);
          hi = first ? r : std::max(hi, r);
          first = false;
        }
      }
      add_exact(env_, q, kind, width, lo, hi);
      return;
    }
    }
  }

  // Products, quotients and remainders, value by value (zero divisors
  // passed over) within the enumeration limit.
  void enumerate(VarDomain_ptr q, int op, std::pair<node_ptr, node_ptr> x,
                 std::pair<node_ptr, node_ptr> y) {
    const std::uint64_t nx = size_of(env_, x.first, x.second);
    const std::uint64_t ny = size_of(env_, y.first, y.second);
    // Each size is tested alone first, so the product is formed only from factors of at most 1000
    // and cannot overflow, even though size_of can return 2^64 - 1. Operands of 100 and 10 values
    // are still enumerated; 101 and 10 give undef.
    if (nx > RANGE_MAX_ENUMERATED_VALUES || ny > RANGE_MAX_ENUMERATED_VALUES ||
        nx * ny > RANGE_MAX_ENUMERATED_VALUES) {
      VarDomain_set_undef(q);
      return;
    }
    const auto xs = values_of(env_, x.first, x.second);
    const auto ys = values_of(env_, y.first, y.second);
    for (node_ptr u : xs) {
      for (node_ptr v : ys) {
        // A zero divisor contributes no value. When zero is the only divisor, nothing is added for
        // this pair of parts.
        if ((op == DIVIDE || op == MOD) && is_zero(v)) continue;
        node_ptr r = ExprMgr_resolve(em_, st_, op, u, v);
        // The operator must fold to a numeric constant. Anything else is not a value that can be
        // recorded, so the whole result becomes undef and the values gathered so far no longer
        // matter.
        if (r == Nil ||
            !(is_bound(r) || node_get_type(r) == NUMBER_FRAC || node_get_type(r) == NUMBER_REAL)) {
          VarDomain_set_undef(q);
          return;
        }
        VarDomain_add_value(q, r);
      }
    }
  }

  VarDomain_ptr unary(node_ptr e, int depth) {
    const int op = node_get_type(e);
    VarDomain_ptr a = eval(car(e), depth + 1);
    VarDomain_ptr q = VarDomain_create(env_);
    if (op == FLOOR) {
      StreamMgr_ptr streams = TesselEnv_streams(env_);
      StreamMgr_print_error(streams,
                            "\nError in range_unary_op_on_range: unsupported expression :");
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env_), "%N",
                             NodeMgr_find_node(TesselEnv_nodes(env_), op, Nil, Nil));
      VarDomain_set_undef(q);
    } else if (VarDomain_is_undef(a)) {
      VarDomain_set_undef(q);
    } else {
      for (const auto& [lo, hi] : parts_of(a)) {
        if (VarDomain_is_undef(q)) break;
        const int kind = node_get_type(lo);
        const bool word = kind == NUMBER_UNSIGNED_WORD || kind == NUMBER_SIGNED_WORD;
        // This test has to come before width_of and exact_of, which would read a literal as a word
        // number. Complement is tracked for words only, so a boolean or integer operand of NOT
        // gives undef.
        if (!is_bound(lo) || (op == NOT && !word)) {
          VarDomain_set_undef(q);
          break;
        }
        const int width = width_of(lo);
        const Exact l = exact_of(lo), h = exact_of(hi);
        if (op == UMINUS) {
          // Negation reverses the order, so the ends change places: 1..3 becomes -3..-1, which for
          // unsigned 8-bit words is 253..255. Negating the integer INT_MIN leaves 32 bits, and
          // add_exact then gives undef.
          add_exact(env_, q, kind, width, -h, -l);
        } else if (kind == NUMBER_UNSIGNED_WORD) {
          // The complement of an unsigned word is the largest value minus the word: at width 8,
          // 1..3 becomes 252..254. For signed words it is -v - 1, so 1..3 becomes -4..-2.
          const Exact all =
              width >= 64 ? static_cast<Exact>(UINT64_MAX) : (static_cast<Exact>(1) << width) - 1;
          add_exact(env_, q, kind, width, all - h, all - l);
        } else {
          add_exact(env_, q, kind, width, -h - 1, -l - 1);
        }
      }
    }
    VarDomain_destroy(a);
    return q;
  }

  // The right operand is passed to ExprMgr_resolve as it stands and is never evaluated as a
  // domain, so it has to be something the resolver can fold.
  VarDomain_ptr const_right(node_ptr e, int depth) {
    const int op = node_get_type(e);
    VarDomain_ptr a = eval(car(e), depth + 1);
    VarDomain_ptr q = VarDomain_create(env_);
    if (VarDomain_is_undef(a)) {
      VarDomain_set_undef(q);
    } else {
      for (const auto& [lo, hi] : parts_of(a)) {
        if (VarDomain_is_undef(q)) break;
        if (op == EXTEND) {
          // Extension keeps the order of the values, so converting the two ends is enough and no
          // size limit applies, however wide the interval is.
          node_ptr l = ExprMgr_resolve(em_, st_, EXTEND, lo, cdr(e));
          node_ptr h = ExprMgr_resolve(em_, st_, EXTEND, hi, cdr(e));
          if (!is_bound(l) || !is_bound(h)) {
            VarDomain_set_undef(q);
          } else {
            VarDomain_add_interval(q, l, h);
          }
          continue;
        }
        // Selected bits do not follow the order of the values: the two lowest bits of 3..4 are 3
        // and 0. The ends therefore say nothing about the result, and each value is resolved on
        // its own. The limit applies to each part separately.
        if (size_of(env_, lo, hi) > RANGE_MAX_ENUMERATED_VALUES) {
          VarDomain_set_undef(q);
          break;
        }
        for (node_ptr v : values_of(env_, lo, hi)) {
          node_ptr r = ExprMgr_resolve(em_, st_, BIT_SELECTION, v, cdr(e));
          if (!is_bound(r)) {
            VarDomain_set_undef(q);
            // This leaves only the loop over the values; the undef test at the top of the outer
            // loop then ends the walk over the parts.
            break;
          }
          VarDomain_add_value(q, r);
        }
      }
    }
    VarDomain_destroy(a);
    return q;
  }

  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  hash_ptr ranges_;
  ExprMgr_ptr em_;
};

node_ptr strip_next(node_ptr var) {
  return var != Nil && node_get_type(var) == NEXT ? car(var) : var;
}

// The callers have no return after this call, so it depends on ErrorMgr_rpterr not coming back.
[[noreturn]] void unsupported_type(TesselEnv_ptr env, const char* fn, SymbType_ptr type) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  std::fprintf(err, "\nNot supported type in %s: \"", fn);
  SymbType_print(type, TesselEnv_wff_printer(env), err);
  std::fprintf(err, "\"\n");
  ErrorMgr_rpterr(TesselEnv_errors(env), "Error");
}

} // namespace

VarDomain_ptr Simp_RangeRed_get_var_range(hash_ptr ranges, node_ptr var) {
  // The map keeps ownership of the domain, so callers must not destroy it. The evaluator reads a
  // null result as a variable with no known range and gives undef.
  return reinterpret_cast<VarDomain_ptr>(find_assoc(ranges, strip_next(var)));
}

void Simp_range_set_var_range(hash_ptr ranges, node_ptr var, VarDomain_ptr domain) {
  // A variable and its next() share one entry. The map later destroys each stored domain, so a
  // domain must not be stored under two different variables.
  insert_assoc(ranges, strip_next(var), reinterpret_cast<node_ptr>(domain));
}

void Simp_RangeRed_free_var_ranges(hash_ptr ranges) {
  if (ranges == nullptr) return;
  st_generator* gen = nullptr;
  void* key = nullptr;
  void* value = nullptr;
  st_foreach_item(ranges, gen, &key, &value) {
    // The domains go before the table that holds their addresses. Pointers obtained earlier from
    // the map, including those in RangeEntry records, are dangling after this call.
    if (value != nullptr) VarDomain_destroy(static_cast<VarDomain_ptr>(value));
  }
  free_assoc(ranges);
}

std::vector<RangeEntry> range_sorted_entries(TesselEnv_ptr env, hash_ptr ranges) {
  std::vector<RangeEntry> entries;
  st_generator* gen = nullptr;
  void* key = nullptr;
  void* value = nullptr;
  st_foreach_item(ranges, gen, &key, &value) {
    node_ptr var = static_cast<node_ptr>(key);
    // The entry borrows the domain from the map and may carry a null one, as the values are passed
    // on unchecked.
    entries.push_back({Node_wff_text(env, var), var, static_cast<VarDomain_ptr>(value)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const RangeEntry& a, const RangeEntry& b) { return a.name < b.name; });
  return entries;
}

void range_print_var_ranges(TesselEnv_ptr env, FILE* out, hash_ptr ranges) {
  for (const RangeEntry& e : range_sorted_entries(env, ranges)) {
    std::fprintf(out, "Range of '%s': ", e.name.c_str());
    VarDomain_print(e.domain, out);
    std::fprintf(out, "\n");
  }
}

VarDomain_ptr range_create_type_range(TesselEnv_ptr env, SymbType_ptr type) {
  VarDomain_ptr d = VarDomain_create(env);
  if (SymbType_is_boolean(type)) {
    ExprMgr_ptr em = TesselEnv_exprs(env);
    VarDomain_add_value(d, ExprMgr_false(em));
    VarDomain_add_value(d, ExprMgr_true(em));
  } else if (SymbType_is_enum(type)) {
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l))
      VarDomain_add_interval(d, car(l), car(l));
  } else if (SymbType_is_word(type) || SymbType_is_infinite_precision(type)) {
    VarDomain_set_undef(d);
  } else {
    error_unreachable_code();
  }
  return d;
}

node_ptr range_get_min_value_of_type(TesselEnv_ptr env, SymbType_ptr type) {
  if (SymbType_is_signed_word(type))
    return type_min(env, NUMBER_SIGNED_WORD, SymbType_get_word_width(type));
  if (SymbType_is_unsigned_word(type))
    return type_min(env, NUMBER_UNSIGNED_WORD, SymbType_get_word_width(type));
  if (SymbType_is_boolean(type)) return ExprMgr_false(TesselEnv_exprs(env));
  // The extremes do not depend on the members of the enumeration, so the result need not be one of
  // its values. The width passed here has no effect for NUMBER.
  if (SymbType_is_enum(type)) return constant_of(env, NUMBER, 32, INT_MIN);
  unsupported_type(env, "_get_min_value_of_type", type);
}

node_ptr range_get_max_value_of_type(TesselEnv_ptr env, SymbType_ptr type) {
  if (SymbType_is_signed_word(type))
    return type_max(env, NUMBER_SIGNED_WORD, SymbType_get_word_width(type));
  if (SymbType_is_unsigned_word(type))
    return type_max(env, NUMBER_UNSIGNED_WORD, SymbType_get_word_width(type));
  if (SymbType_is_boolean(type)) return ExprMgr_true(TesselEnv_exprs(env));
  if (SymbType_is_enum(type)) return constant_of(env, NUMBER, 32, INT_MAX);
  unsupported_type(env, "_get_max_value_of_type", type);
}

VarDomain_ptr Simp_range_compute_range(TesselEnv_ptr env, SymbTable_ptr st, hash_ptr ranges,
                                       node_ptr expr) {
  // The evaluator keeps no results between calls, so a later change to the map is seen by the next
  // call.
  RangeEvaluator r(env, st, ranges);
  return r.eval(expr, 0);
}
