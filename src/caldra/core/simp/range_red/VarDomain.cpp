// Value domains as sorted interval sets plus literals.
#include "caldra/core/simp/range_red/VarDomain.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <vector>

namespace {

WordNumber_ptr word_of(node_ptr n) {
  return static_cast<WordNumber_ptr>(n->left.wntype);
}

node_ptr make_word(TesselEnv_ptr env, int kind, WordNumber_ptr w) {
  return NodeMgr_find_node(TesselEnv_nodes(env), kind, NODE_PTR(w), Nil);
}

bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

// The map holds owning raw pointers, so the interval is freed with its entry. Read whatever is
// needed from it before calling.
void erase_interval(VarDomain_ptr d, VarDomainIntervals::iterator it) {
  RRInterval_destroy(it->second);
  d->intervals.erase(it);
}

void clear_intervals(VarDomain_ptr d) {
  for (auto& entry : d->intervals)
    RRInterval_destroy(entry.second);
  d->intervals.clear();
}

// Inserts l..h keeping the intervals disjoint and non-adjacent; true when
// the domain changed.
bool insert_interval(VarDomain_ptr d, node_ptr l, node_ptr h) {
  TesselEnv_ptr env = d->environment;
  l = rr_interval_canonical(env, l);
  h = rr_interval_canonical(env, h);
  RRInterval probe(env, l, h);

  // The intervals lying inside l..h go.
  auto it = d->intervals.lower_bound(l);
  while (it != d->intervals.end()) {
    RRInterval_ptr i = it->second;
    if (RRInterval_compare(i->low, h) > 0) break;
    // An interval that already covers l..h stays; the containment test further down then returns
    // false with the domain untouched.
    if (RRInterval_is_during(&probe, i)) break;
    if (RRInterval_compare(i->high, h) <= 0) {
      auto dead = it++;
      erase_interval(d, dead);
    } else {
      // This interval starts inside l..h but ends beyond h, so it is kept for the upper merge:
      // adding 3..7 to 5..9 passes here and ends as 3..9.
      ++it;
    }
  }

  node_ptr new_low = l;
  node_ptr new_high = h;
  // p becomes the last interval starting at or before l, which may contain l..h or join its lower
  // end. With 1..3 and 7..9 stored, adding 4..6 takes new_low 1 from the first and new_high 9 from
  // the second, leaving the single interval 1..9.
  auto p = d->intervals.upper_bound(l);
  if (p != d->intervals.begin()) {
    --p;
    if (RRInterval_compare(h, p->second->high) <= 0) return false;
    if (RRInterval_is_mergeable(&probe, p->second)) {
      new_low = p->second->low;
      erase_interval(d, p);
    }
  }
  // The search is repeated because entries may have been erased above. At most one remaining
  // interval can touch the upper end, so one test is enough.
  auto q = d->intervals.lower_bound(l);
  if (q != d->intervals.end() && RRInterval_is_mergeable(q->second, &probe)) {
    new_high = q->second->high;
    erase_interval(d, q);
  }
  if (verbose_above(env, 10)) {
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                "VarDomain: adding interval '%N'\n",
                NodeMgr_find_node(TesselEnv_nodes(env), TWODOTS, new_low, new_high));
  }
  d->intervals.emplace(new_low, RRInterval_create(env, new_low, new_high));
  return true;
}

// The literal set as a new set keeping only members of `keep`.
Set_t literals_also_in(Set_t set, Set_t keep) {
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(set, it);
    if (Set_IsMember(keep, v)) result = Set_AddMember(result, v);
  }
  return result;
}

// Takes ownership of `literals` and releases the old set, so a replacement derived from the old
// set must be complete before the call.
void replace_literals(VarDomain_ptr d, Set_t literals) {
  Set_ReleaseSet(d->literals);
  d->literals = literals;
}

} // namespace

VarDomain_ptr VarDomain_create(TesselEnv_ptr env) {
  return new VarDomain(env);
}

void VarDomain_destroy(VarDomain_ptr self) {
  clear_intervals(self);
  Set_ReleaseSet(self->literals);
  delete self;
}

// Intervals are duplicated because each domain destroys its own; sharing them would free them
// twice.
VarDomain_ptr VarDomain_copy(VarDomain_ptr self) {
  VarDomain_ptr d = new VarDomain(self->environment);
  for (auto& entry : self->intervals)
    d->intervals.emplace(entry.first, RRInterval_copy(entry.second));
  replace_literals(d, Set_Copy(self->literals));
  d->undef = self->undef;
  return d;
}

// An undef domain stands for all values although its containers are empty, so the flag must be
// tested too.
bool VarDomain_is_empty(VarDomain_ptr self) {
  return !self->undef && self->intervals.empty() && Set_IsEmpty(self->literals);
}

bool VarDomain_is_singleton(VarDomain_ptr self) {
  if (self->undef) return false;
  if (self->intervals.size() == 1 && Set_IsEmpty(self->literals)) {
    return RRInterval_is_point(self->intervals.begin()->second);
  }
  return self->intervals.empty() && Set_GiveCardinality(self->literals) == 1;
}

bool VarDomain_is_undef(VarDomain_ptr self) {
  return self->undef;
}

// Widens the domain to all values; later additions change nothing and report false. The contents
// are dropped because copying, iteration and intersection rely on an undef domain holding no
// intervals or literals.
bool VarDomain_set_undef(VarDomain_ptr self) {
  if (self->undef) return false;
  clear_intervals(self);
  replace_literals(self, Set_MakeEmpty());
  self->undef = true;
  return true;
}

// Bits needed to number the values: -1 for undef, 0 for empty, 1 for a single value. The call can
// modify the domain, which becomes undef when an interval's size is UINT64_MAX or the running sum
// would pass it.
int VarDomain_compute_width(VarDomain_ptr self) {
  if (self->undef) return -1;
  if (VarDomain_is_empty(self)) return 0;
  std::uint64_t n = 0;
  VDIter it;
  for (VarDomain_first(self, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    const std::uint64_t size = VDIter_interval_size(&it);
    // Testing by subtraction avoids overflow in the check itself. VarDomain_set_undef empties the
    // containers being walked, hence the immediate return.
    if (size == UINT64_MAX || n > UINT64_MAX - size) {
      VarDomain_set_undef(self);
      return -1;
    }
    n += size;
  }
  if (n <= 1) return 1;
  // The highest code is n - 1, and its binary length is the width. Interval 0..4 plus one literal
  // gives n = 6; 5 is 101 in binary, so 3 bits. For n = 4 the highest code is 11, so 2 bits.
  int bits = 0;
  for (std::uint64_t m = n - 1; m != 0; m >>= 1)
    ++bits;
  return bits;
}

bool VarDomain_add_value(VarDomain_ptr self, node_ptr value) {
  if (node_get_type(value) == TWODOTS) return VarDomain_add_interval(self, car(value), cdr(value));
  return VarDomain_add_interval(self, value, value);
}

bool VarDomain_add_values(VarDomain_ptr self, Set_t values) {
  bool changed = false;
  for (Set_Iterator_t it = Set_GetFirstIter(values); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // The call stands left of || so that it still runs once `changed` is true; otherwise values
    // after the first change would be skipped.
    changed = VarDomain_add_value(self, Set_GetMember(values, it)) || changed;
  }
  return changed;
}

bool VarDomain_add_interval(VarDomain_ptr self, node_ptr low, node_ptr high) {
  // Every value is in an undef domain already.
  if (self->undef) return false;
  TesselEnv_ptr env = self->environment;
  WordNumberMgr_ptr words = TesselEnv_words(env);
  switch (node_get_type(low)) {
  case NUMBER:
    return insert_interval(self, low, high);
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    const int kind = node_get_type(low);
    if (RRInterval_compare(low, high) <= 0) return insert_interval(self, low, high);
    // A low bound above the high one means a range that wraps around, stored as two pieces. At
    // width 4, unsigned 14..1 becomes 14..15 and 0..1, and signed 6..-7 becomes 6..7 and -8..-7.
    const int width = WordNumber_get_width(word_of(low));
    node_ptr top =
        make_word(env, kind,
                  kind == NUMBER_UNSIGNED_WORD ? WordNumberMgr_max_unsigned_value(words, width)
                                               : WordNumberMgr_max_signed_value(words, width));
    node_ptr bottom = make_word(env, kind,
                                kind == NUMBER_UNSIGNED_WORD
                                    ? WordNumberMgr_integer_to_word_number(words, 0, width)
                                    : WordNumberMgr_min_signed_value(words, width));
    // Both inserts run before their results are combined; a direct || would lose the lower piece
    // whenever the upper one changed the domain.
    const bool upper = insert_interval(self, low, top);
    const bool lower = insert_interval(self, bottom, high);
    return upper || lower;
  }
  default:
    if (verbose_above(env, 10)) {
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                  "VarDomain: adding literal '%N'\n", low);
    }
    if (Set_IsMember(self->literals, low)) return false;
    self->literals = Set_AddMember(self->literals, low);
    return true;
  }
}

bool VarDomain_union(VarDomain_ptr a, VarDomain_ptr b) {
  // This also keeps the loops below from walking a's own containers while adding to them.
  if (a == b) return false;
  if (b->undef) return VarDomain_set_undef(a);
  bool changed = false;
  for (auto& entry : b->intervals) {
    changed = VarDomain_add_interval(a, entry.second->low, entry.second->high) || changed;
  }
  for (Set_Iterator_t it = Set_GetFirstIter(b->literals); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(b->literals, it);
    changed = VarDomain_add_interval(a, v, v) || changed;
  }
  return changed;
}

void VarDomain_intersection(VarDomain_ptr a, VarDomain_ptr b) {
  if (a == b || b->undef) return;
  TesselEnv_ptr env = a->environment;
  if (a->undef) {
    a->undef = false;
    for (auto& entry : b->intervals) {
      a->intervals.emplace(entry.first, RRInterval_copy(entry.second));
    }
    replace_literals(a, Set_Copy(b->literals));
    return;
  }
  replace_literals(a, literals_also_in(a->literals, b->literals));

  // Each overlap of an interval of a with one of b is a part of the result;
  // the parts inherit disjointness and the gaps of both sides.
  std::vector<std::pair<node_ptr, node_ptr>> parts;
  auto i = a->intervals.begin();
  auto j = b->intervals.begin();
  // Both sides are sorted, so one forward pass finds the overlaps. With a = {0..5, 8..12} and b =
  // {3..9}, 0..5 yields 3..5 and i advances, then 8..12 yields 8..9 and j reaches the end.
  while (i != a->intervals.end() && j != b->intervals.end()) {
    RRInterval_ptr x = i->second;
    RRInterval_ptr y = j->second;
    if (RRInterval_is_taking_place_before(x, y)) {
      ++i;
      continue;
    }
    if (RRInterval_is_taking_place_before(y, x)) {
      ++j;
      continue;
    }
    node_ptr lo = RRInterval_compare(x->low, y->low) >= 0 ? x->low : y->low;
    node_ptr hi = RRInterval_compare(x->high, y->high) <= 0 ? x->high : y->high;
    parts.emplace_back(lo, hi);
    // The interval that ends first cannot overlap anything later on the other side, so it is the
    // one to leave behind.
    if (RRInterval_is_high_bound_lt(x, y)) {
      ++i;
    } else {
      ++j;
    }
  }
  // The old intervals can go now, since `parts` holds bound nodes and no pointers to intervals.
  // The parts are sorted and separate, so they bypass insert_interval.
  clear_intervals(a);
  for (auto& part : parts)
    a->intervals.emplace(part.first, RRInterval_create(env, part.first, part.second));
}

bool VarDomain_contains(VarDomain_ptr a, VarDomain_ptr b) {
  if (a == b || a->undef) return true;
  if (b->undef) return false;
  for (Set_Iterator_t it = Set_GetFirstIter(b->literals); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    if (!Set_IsMember(a->literals, Set_GetMember(b->literals, it))) return false;
  }
  for (auto& entry : b->intervals) {
    RRInterval_ptr y = entry.second;
    // The candidate is the last interval of a starting at or before y->low. One test is enough
    // because touching intervals are merged on insertion: 2..6 cannot span 0..3 and 4..9, which
    // would be stored as 0..9.
    auto p = a->intervals.upper_bound(y->low);
    if (p == a->intervals.begin()) return false;
    --p;
    if (!RRInterval_is_during(y, p->second)) return false;
  }
  return true;
}

void VarDomain_print(VarDomain_ptr self, FILE* out) {
  TesselEnv_ptr env = self->environment;
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  // The width comes first because computing it may turn the domain undef, which the text printed
  // next must reflect. Printing can therefore change the domain.
  const int width = VarDomain_compute_width(self);
  std::fprintf(out, "VarDomain (width:%i", width);
  std::fprintf(out, "%s): { ", self->undef ? ", UNDEF" : "");
  bool first = true;
  VDIter it;
  for (VarDomain_first(self, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    if (!first) std::fputs(", ", out);
    first = false;
    RRInterval_ptr i = nullptr;
    node_ptr v = Nil;
    VDIter_interval(&it, &i, &v);
    if (i == nullptr) {
      print_node(printer, out, v);
      continue;
    }
    print_node(printer, out, i->low);
    if (i->low != i->high) {
      std::fputs("..", out);
      print_node(printer, out, i->high);
    }
  }
  std::fputs(" }", out);
}

// Gives nullptr for an undef domain or one with word intervals. One node is made per integer, so
// the cost grows with the number of values.
SymbType_ptr VarDomain_get_symb_type(VarDomain_ptr self) {
  if (self->undef) return nullptr;
  TesselEnv_ptr env = self->environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  std::vector<node_ptr> values;
  for (auto& entry : self->intervals) {
    if (node_get_type(entry.second->low) != NUMBER) return nullptr;
    // The exit test follows the push, so a high bound equal to the largest int ends the loop
    // without incrementing past it.
    for (int v = node_get_int(entry.second->low);; ++v) {
      values.push_back(NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(v), Nil));
      if (v == node_get_int(entry.second->high)) break;
    }
  }
  // Integers in decreasing order, then the literals in iteration order.
  std::vector<node_ptr> literals;
  for (Set_Iterator_t it = Set_GetFirstIter(self->literals); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    literals.push_back(Set_GetMember(self->literals, it));
  }
  // Cons adds at the front, so the list is built from its end: integers 1..3 with literals a, b
  // first give a, b and finally 3, 2, 1, a, b.
  node_ptr list = Nil;
  for (auto l = literals.rbegin(); l != literals.rend(); ++l)
    list = NodeMgr_cons(nm, *l, list);
  for (node_ptr v : values)
    list = NodeMgr_cons(nm, v, list);
  return SymbType_create(env, SYMB_TYPE_ENUM, list);
}

// Starts a walk in two phases, 0 for intervals and 1 for literals. An undef domain yields nothing,
// just like an empty one, so callers must test for undef themselves. The domain must not change
// during the walk.
void VarDomain_first(VarDomain_ptr self, VDIter* it) {
  it->domain = self;
  it->value_index = 0;
  it->interval = self->intervals.begin();
  it->literals = self->literals;
  it->literal = Set_GetFirstIter(self->literals);
  it->phase = it->interval == self->intervals.end() ? 1 : 0;
}

bool VDIter_is_valid_interval(VDIter* it) {
  switch (it->phase) {
  case 0:
    return it->interval != it->domain->intervals.end();
  case 1:
    return !Set_IsEndIter(it->literal);
  default:
    error_unreachable_code();
  }
}

void VDIter_interval(VDIter* it, RRInterval_ptr* interval, node_ptr* value) {
  switch (it->phase) {
  case 0:
    *interval = it->interval->second;
    *value = Nil;
    return;
  case 1:
    *interval = nullptr;
    *value = Set_GetMember(it->literals, it->literal);
    return;
  default:
    error_unreachable_code();
  }
}

void VDIter_next_interval(VDIter* it) {
  it->value_index = 0;
  switch (it->phase) {
  case 0:
    ++it->interval;
    // Switching phase here keeps later calls from dereferencing the end of the map.
    if (it->interval == it->domain->intervals.end()) it->phase = 1;
    return;
  case 1:
    it->literal = Set_GetNextIter(it->literal);
    return;
  default:
    error_unreachable_code();
  }
}

std::uint64_t VDIter_interval_size(VDIter* it) {
  switch (it->phase) {
  case 0:
    return var_domain_node_to_ull(RRInterval_compute_width(it->interval->second));
  case 1:
    return 1;
  default:
    error_unreachable_code();
  }
}

void VDIter_restart_value(VDIter* it) {
  it->value_index = 0;
}

// value_index counts within the current interval, and -1 marks it as finished. A literal is a
// single value at index 0.
bool VDIter_is_valid_value(VDIter* it) {
  if (!VDIter_is_valid_interval(it) || it->value_index == -1) return false;
  return it->phase != 0 || static_cast<std::uint64_t>(it->value_index) < VDIter_interval_size(it);
}

node_ptr VDIter_interval_value(VDIter* it) {
  switch (it->phase) {
  case 0: {
    RRInterval_ptr i = it->interval->second;
    if (it->value_index == 0 || RRInterval_is_point(i)) return i->low;
    return ExprMgr_plus_number(TesselEnv_exprs(it->domain->environment), i->low,
                               static_cast<int>(it->value_index));
  }
  case 1:
    return Set_GetMember(it->literals, it->literal);
  default:
    error_unreachable_code();
  }
}

// Stays inside the current interval: 5..7 has size 3, so index 3 becomes -1 and
// VDIter_next_interval must be called to go on. Check VDIter_is_valid_value before each step, as a
// step from -1 returns an interval to index 0.
void VDIter_next_value(VDIter* it) {
  switch (it->phase) {
  case 0:
    ++it->value_index;
    if (static_cast<std::uint64_t>(it->value_index) >= VDIter_interval_size(it)) {
      it->value_index = -1;
    }
    return;
  case 1:
    it->value_index = -1;
    return;
  default:
    error_unreachable_code();
  }
}
