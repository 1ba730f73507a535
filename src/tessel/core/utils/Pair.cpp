// Pair, Triple and Tuple5: records with free functions, member-wise
// comparison, and hashes that add the members with weights 1, 2, 4, 8, 16
// plus 31 in unsigned 64-bit arithmetic, modulo the bucket count.
#include "tessel/core/utils/Pair.h"

#include <cstdint>

namespace {

inline std::uint64_t word(void* p) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

} // namespace

Pair_ptr Pair_create(void* first, void* second) {
  Pair_ptr self = new Pair;
  Pair_init(self, first, second);
  return self;
}

void Pair_init(Pair_ptr self, void* first, void* second) {
  self->first = first;
  self->second = second;
  self->frozen = false;
}

void Pair_set_values(Pair_ptr self, void* first, void* second) {
  self->first = first;
  self->second = second;
}

void Pair_destroy(Pair_ptr self) {
  delete self;
}

void Pair_freeze(Pair_ptr self) {
  self->frozen = true;
}

bool Pair_is_freezed(Pair_ptr self) {
  return self->frozen;
}

void* Pair_get_first(Pair_ptr self) {
  return self->first;
}

void Pair_set_first(Pair_ptr self, void* first) {
  self->first = first;
}

void* Pair_get_second(Pair_ptr self) {
  return self->second;
}

void Pair_set_second(Pair_ptr self, void* second) {
  self->second = second;
}

int Pair_compare(const void* a, const void* b) {
  const Pair* x = static_cast<const Pair*>(a);
  const Pair* y = static_cast<const Pair*>(b);
  if (x == y) return 0;
  return x->first == y->first && x->second == y->second ? 0 : 1;
}

int Pair_hash(const void* tuple, int n) {
  const Pair* t = static_cast<const Pair*>(tuple);
  const std::uint64_t sum = word(t->first) + (word(t->second) << 1) + 31;
  return static_cast<int>(sum % static_cast<std::uint64_t>(n));
}

Triple_ptr Triple_create(void* first, void* second, void* third) {
  Triple_ptr self = new Triple;
  Triple_init(self, first, second, third);
  return self;
}

void Triple_init(Triple_ptr self, void* first, void* second, void* third) {
  self->first = first;
  self->second = second;
  self->third = third;
  self->frozen = false;
}

void Triple_set_values(Triple_ptr self, void* first, void* second, void* third) {
  self->first = first;
  self->second = second;
  self->third = third;
}

void Triple_destroy(Triple_ptr self) {
  delete self;
}

void Triple_freeze(Triple_ptr self) {
  self->frozen = true;
}

bool Triple_is_freezed(Triple_ptr self) {
  return self->frozen;
}

void* Triple_get_first(Triple_ptr self) {
  return self->first;
}

void Triple_set_first(Triple_ptr self, void* first) {
  self->first = first;
}

void* Triple_get_second(Triple_ptr self) {
  return self->second;
}

void Triple_set_second(Triple_ptr self, void* second) {
  self->second = second;
}

void* Triple_get_third(Triple_ptr self) {
  return self->third;
}

void Triple_set_third(Triple_ptr self, void* third) {
  self->third = third;
}

int Triple_compare(const void* a, const void* b) {
  const Triple* x = static_cast<const Triple*>(a);
  const Triple* y = static_cast<const Triple*>(b);
  if (x == y) return 0;
  return x->first == y->first && x->second == y->second && x->third == y->third ? 0 : 1;
}

int Triple_hash(const void* tuple, int n) {
  const Triple* t = static_cast<const Triple*>(tuple);
  const std::uint64_t sum = word(t->first) + (word(t->second) << 1) + (word(t->third) << 2) + 31;
  return static_cast<int>(sum % static_cast<std::uint64_t>(n));
}

Tuple5_ptr Tuple5_create(void* first, void* second, void* third, void* forth, void* fifth) {
  Tuple5_ptr self = new Tuple5;
  Tuple5_init(self, first, second, third, forth, fifth);
  return self;
}

void Tuple5_init(Tuple5_ptr self, void* first, void* second, void* third, void* forth,
                 void* fifth) {
  self->first = first;
  self->second = second;
  self->third = third;
  self->forth = forth;
  self->fifth = fifth;
  self->frozen = false;
}

void Tuple5_set_values(Tuple5_ptr self, void* first, void* second, void* third, void* forth,
                       void* fifth) {
  self->first = first;
  self->second = second;
  self->third = third;
  self->forth = forth;
  self->fifth = fifth;
}

void Tuple5_destroy(Tuple5_ptr self) {
  delete self;
}

void Tuple5_freeze(Tuple5_ptr self) {
  self->frozen = true;
}

bool Tuple5_is_freezed(Tuple5_ptr self) {
  return self->frozen;
}

void* Tuple5_get_first(Tuple5_ptr self) {
  return self->first;
}

void Tuple5_set_first(Tuple5_ptr self, void* first) {
  self->first = first;
}

void* Tuple5_get_second(Tuple5_ptr self) {
  return self->second;
}

void Tuple5_set_second(Tuple5_ptr self, void* second) {
  self->second = second;
}

void* Tuple5_get_third(Tuple5_ptr self) {
  return self->third;
}

void Tuple5_set_third(Tuple5_ptr self, void* third) {
  self->third = third;
}

void* Tuple5_get_forth(Tuple5_ptr self) {
  return self->forth;
}

void Tuple5_set_forth(Tuple5_ptr self, void* forth) {
  self->forth = forth;
}

void* Tuple5_get_fifth(Tuple5_ptr self) {
  return self->fifth;
}

void Tuple5_set_fifth(Tuple5_ptr self, void* fifth) {
  self->fifth = fifth;
}

int Tuple5_compare(const void* a, const void* b) {
  const Tuple5* x = static_cast<const Tuple5*>(a);
  const Tuple5* y = static_cast<const Tuple5*>(b);
  if (x == y) return 0;
  return x->first == y->first && x->second == y->second && x->third == y->third &&
                 x->forth == y->forth && x->fifth == y->fifth
             ? 0
             : 1;
}

int Tuple5_hash(const void* tuple, int n) {
  const Tuple5* t = static_cast<const Tuple5*>(tuple);
  const std::uint64_t sum = word(t->first) + (word(t->second) << 1) + (word(t->third) << 2) +
                            (word(t->forth) << 3) + (word(t->fifth) << 4) + 31;
  return static_cast<int>(sum % static_cast<std::uint64_t>(n));
}
