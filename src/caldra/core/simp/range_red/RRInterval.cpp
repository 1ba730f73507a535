// Intervals of constants: bound order, adjacency and sizes.
#include "caldra/core/simp/range_red/RRInterval.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <climits>

namespace {

// Arithmetic on closed intervals of constants, dispatched on the node kind of a bound: integers
// are handled as C++ integers, words through the environment's WordNumberMgr. The ordering
// predicates reduce to RRInterval_compare, so an order for a new kind belongs there. Sizes flow
// from RRInterval_compute_width, which returns a node wide enough for the count, to
// var_domain_node_to_ull, which turns it into a saturated 64-bit number. Two bounds handed to one
// operation must share kind and width, because the switches look at one of them only; other kinds
// end in error_unreachable_code.
WordNumber_ptr word_of(node_ptr n) {
  return static_cast<WordNumber_ptr>(n->left.wntype);
}

bool is_bound_kind(int kind) {
  return kind == NUMBER || kind == NUMBER_UNSIGNED_WORD || kind == NUMBER_SIGNED_WORD;
}

node_ptr make_word(TesselEnv_ptr env, int kind, WordNumber_ptr w) {
  return NodeMgr_find_node(TesselEnv_nodes(env), kind, NODE_PTR(w), Nil);
}

} // namespace

RRInterval_ptr RRInterval_create(TesselEnv_ptr env, node_ptr low, node_ptr high) {
  return new RRInterval(env, low, high);
}

// The copy shares the bound nodes but has its own low and high pointers, so a setter called on one
// interval leaves the other alone.
RRInterval_ptr RRInterval_copy(RRInterval_ptr self) {
  return new RRInterval(self->environment, self->low, self->high);
}

void RRInterval_destroy(RRInterval_ptr self) {
  delete self;
}

node_ptr RRInterval_get_low_bound(RRInterval_ptr self) {
  return self->low;
}
node_ptr RRInterval_get_high_bound(RRInterval_ptr self) {
  return self->high;
}
void RRInterval_set_low_bound(RRInterval_ptr self, node_ptr low) {
  self->low = low;
}
void RRInterval_set_high_bound(RRInterval_ptr self, node_ptr high) {
  self->high = high;
}
// Neither this nor the single setters check that low stays at or below high; the caller has to
// keep that order.
void RRInterval_set_values(RRInterval_ptr self, node_ptr low, node_ptr high) {
  self->low = low;
  self->high = high;
}

// The kind is read from a alone and b is then decoded the same way, so mixed kinds must not reach
// this point.
int RRInterval_compare(node_ptr a, node_ptr b) {
  switch (node_get_type(a)) {
  case NUMBER: {
    const int x = node_get_int(a);
    const int y = node_get_int(b);
    // Two comparisons instead of a subtraction, since x - y could overflow for bounds near the
    // ends of int.
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  case NUMBER_UNSIGNED_WORD:
    if (WordNumber_unsigned_less(word_of(a), word_of(b))) return -1;
    return WordNumber_unsigned_less(word_of(b), word_of(a)) ? 1 : 0;
  case NUMBER_SIGNED_WORD:
    if (WordNumber_signed_less(word_of(a), word_of(b))) return -1;
    return WordNumber_signed_less(word_of(b), word_of(a)) ? 1 : 0;
  default:
    error_unreachable_code();
  }
}

bool RRInterval_is_point(RRInterval_ptr self) {
  return RRInterval_compare(self->low, self->high) == 0;
}
// Strict, so [1,3] is before [4,6], although the two are mergeable, but not before [3,5], which
// shares the value 3.
bool RRInterval_is_taking_place_before(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->high, b->low) < 0;
}
bool RRInterval_is_low_bound_le(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->low, b->low) <= 0;
}
bool RRInterval_is_low_bound_lt(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->low, b->low) < 0;
}
bool RRInterval_is_low_bound_le_high_bound(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->low, b->high) <= 0;
}
bool RRInterval_is_high_bound_le(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->high, b->high) <= 0;
}
bool RRInterval_is_high_bound_lt(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->high, b->high) < 0;
}
// Containment of a in b with coinciding ends allowed: [2,5] is during [2,9], and an interval is
// during itself.
bool RRInterval_is_during(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(b->low, a->low) <= 0 && RRInterval_compare(a->high, b->high) <= 0;
}
bool RRInterval_is_equal_to(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->low, b->low) == 0 && RRInterval_compare(a->high, b->high) == 0;
}

// Looks the bound up again by its kind and children, so that equal constants end as one shared
// node and can be compared by pointer.
node_ptr rr_interval_canonical(TesselEnv_ptr env, node_ptr bound) {
  return NodeMgr_find_node(TesselEnv_nodes(env), node_get_type(bound), car(bound), cdr(bound));
}

node_ptr rr_interval_successor(TesselEnv_ptr env, node_ptr bound) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  WordNumberMgr_ptr words = TesselEnv_words(env);
  switch (node_get_type(bound)) {
  case NUMBER: {
    const int v = node_get_int(bound);
    // INT_MAX has no successor; Nil says so instead of letting the addition overflow.
    if (v == INT_MAX) return Nil;
    return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(v + 1), Nil);
  }
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    const int kind = node_get_type(bound);
    WordNumber_ptr w = word_of(bound);
    const int width = WordNumber_get_width(w);
    WordNumber_ptr max = kind == NUMBER_UNSIGNED_WORD
                             ? WordNumberMgr_max_unsigned_value(words, width)
                             : WordNumberMgr_max_signed_value(words, width);
    // Pointer comparison: it relies on the manager handing out one shared object per word value
    // and width. Without this test the addition would wrap, for example from 7 to 0 in three
    // unsigned bits.
    if (w == max) return Nil;
    WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, width);
    return make_word(env, kind, WordNumberMgr_plus(words, w, one));
  }
  default:
    error_unreachable_code();
  }
}

// One-sided test: only the low end of a is compared with the high end of b. With b = [1,4], a =
// [5,9] passes because 5 is the successor of 4, and a = [6,9] fails. An a lying far below b passes
// too, so callers should hand in intervals ordered by low bound.
bool RRInterval_is_mergeable(RRInterval_ptr a, RRInterval_ptr b) {
  if (!is_bound_kind(node_get_type(b->high))) error_unreachable_code();
  if (RRInterval_compare(a->low, b->high) <= 0) return true;
  node_ptr next = rr_interval_successor(a->environment, b->high);
  // A Nil successor means b already reaches the largest value; the comparison before would then
  // have succeeded for every a of that kind, so false is only a guard.
  return next != Nil && RRInterval_compare(a->low, next) == 0;
}

node_ptr RRInterval_increment_bound_by_2(TesselEnv_ptr env, node_ptr bound) {
  switch (node_get_type(bound)) {
  case NUMBER:
    // The addition is done in unsigned arithmetic because signed overflow is undefined in C++.
    return NodeMgr_find_node(
        TesselEnv_nodes(env), NUMBER,
        NODE_FROM_INT(static_cast<int>(static_cast<unsigned>(node_get_int(bound)) + 2u)), Nil);
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    WordNumberMgr_ptr words = TesselEnv_words(env);
    WordNumber_ptr w = word_of(bound);
    WordNumber_ptr two = WordNumberMgr_integer_to_word_number(words, 2, WordNumber_get_width(w));
    // The constant 2 needs two bits; when the manager gives null for it, a one-bit word is made by
    // the signed conversion instead.
    if (two == nullptr) two = WordNumberMgr_signed_integer_to_word_number(words, 2, 1);
    return make_word(env, node_get_type(bound), WordNumberMgr_plus(words, w, two));
  }
  default:
    error_unreachable_code();
  }
}

node_ptr RRInterval_compute_width(RRInterval_ptr self) {
  TesselEnv_ptr env = self->environment;
  WordNumberMgr_ptr words = TesselEnv_words(env);
  node_ptr lo = self->low;
  node_ptr hi = self->high;
  switch (node_get_type(lo)) {
  case NUMBER: {
    // Widened before subtracting, as the distance between two ints may not fit an int. [-3,4]
    // gives 4 + 3 + 1 = 8.
    const long long n = static_cast<long long>(node_get_int(hi)) - node_get_int(lo) + 1;
    return NodeMgr_find_node(TesselEnv_nodes(env), NUMBER, NODE_FROM_INT(static_cast<int>(n)), Nil);
  }
  case NUMBER_UNSIGNED_WORD: {
    const int width = WordNumber_get_width(word_of(lo));
    if (RRInterval_is_point(self)) {
      return make_word(env, NUMBER_UNSIGNED_WORD,
                       WordNumberMgr_integer_to_word_number(words, 1, width));
    }
    WordNumber_ptr d = WordNumberMgr_minus(words, word_of(hi), word_of(lo));
    WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, width);
    WordNumber_ptr n = WordNumberMgr_plus(words, d, one);
    // The sum is zero only when the distance has all bits set, which means the full range. In
    // three bits [2,5] gives 3 + 1 = 4, while [0,7] gives 7 + 1 = 0 and falls through to the wider
    // computation, 8 in four bits.
    if (!WordNumber_is_zero(n)) return make_word(env, NUMBER_UNSIGNED_WORD, n);
    WordNumber_ptr wide = WordNumberMgr_unsigned_extend(words, d, 1);
    WordNumber_ptr one_wide = WordNumberMgr_integer_to_word_number(words, 1, width + 1);
    return make_word(env, NUMBER_UNSIGNED_WORD, WordNumberMgr_plus(words, wide, one_wide));
  }
  case NUMBER_SIGNED_WORD: {
    const int width = WordNumber_get_width(word_of(lo));
    if (RRInterval_is_point(self)) {
      return make_word(env, NUMBER_SIGNED_WORD,
                       WordNumberMgr_integer_to_word_number(words, 1, width));
    }
    // Two extra bits are needed for the count to stay positive as a signed word. For three bits,
    // [-4,3] has 8 values: four signed bits end at 7, five reach 15.
    WordNumber_ptr l = WordNumberMgr_signed_extend(words, word_of(lo), 2);
    WordNumber_ptr h = WordNumberMgr_signed_extend(words, word_of(hi), 2);
    WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, width + 2);
    return make_word(env, NUMBER_SIGNED_WORD,
                     WordNumberMgr_plus(words, WordNumberMgr_minus(words, h, l), one));
  }
  default:
    error_unreachable_code();
  }
}

// Narrow signed words are read as signed and then converted, so a negative size would turn into a
// huge count; size nodes are expected to be positive.
std::uint64_t var_domain_node_to_ull(node_ptr size) {
  switch (node_get_type(size)) {
  case NUMBER:
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(node_get_int(size)));
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    WordNumber_ptr w = word_of(size);
    const int width = WordNumber_get_width(w);
    if (width < 64) {
      return node_get_type(size) == NUMBER_UNSIGNED_WORD
                 ? WordNumber_get_unsigned_value(w)
                 : static_cast<std::uint64_t>(WordNumber_get_signed_value(w));
    }
    // A count of 2^64 or more has a bit set at position 64 or above and is saturated. The full
    // signed 64-bit range has size 2^64, held in 66 bits, so bit 64 is set and the result is 2^64
    // - 1.
    for (int bit = 64; bit < width; ++bit) {
      if (WordNumber_get_bit(w, bit)) return UINT64_MAX;
    }
    return WordNumber_get_unsigned_value(w);
  }
  default:
    error_unreachable_code();
  }
}
