// The pointer-keyed map from locations to locations.
#include "tessel/core/automata/utils/AutomataLocHash.h"

#include <cstdint>

namespace {

// Keeps the pairs in one array, probed linearly from a slot computed from the key's address.
// Insertion, lookup and growth share probe, which needs a non-empty array with a free slot or it
// would not end. Insertion grows the array before it passes half full, which keeps such a slot
// available. No function removes a single key, so a run of occupied slots is never broken.
std::size_t slot_of(AutomataLoc_ptr key, std::size_t mask) {
  const auto x = reinterpret_cast<std::uintptr_t>(key) >> 4;
  return static_cast<std::size_t>(x * 0x9E3779B97F4A7C15ull) & mask;
}

// The slot holding key, or the free slot where it goes.
std::size_t probe(const AutomataLocHash& h, AutomataLoc_ptr key) {
  const std::size_t mask = h.slots.size() - 1;
  std::size_t i = slot_of(key, mask);
  while (h.slots[i].first != nullptr && h.slots[i].first != key)
    i = (i + 1) & mask;
  return i;
}

void grow(AutomataLocHash& h) {
  std::vector<std::pair<AutomataLoc_ptr, AutomataLoc_ptr>> old;
  old.swap(h.slots);
  h.slots.assign(old.empty() ? 16 : 2 * old.size(), {nullptr, nullptr});
  for (const auto& kv : old)
    if (kv.first != nullptr) h.slots[probe(h, kv.first)] = kv;
}

} // namespace

AutomataLocHash_ptr AutomataLocHash_create() {
  return new AutomataLocHash;
}

void AutomataLocHash_destroy(AutomataLocHash_ptr self) {
  delete self;
}

void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value) {
  // The first insertion makes 16 slots. With 8 in use the next call sees 2 * 9 > 16 and doubles to
  // 32, even if it only replaces a value. Growing comes first because it would invalidate the slot
  // reference taken below.
  if (2 * (self->used + 1) > self->slots.size()) grow(*self);
  auto& slot = self->slots[probe(*self, key)];
  if (slot.first == nullptr) ++self->used;
  slot = {key, value};
}

AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key) {
  if (self->slots.empty()) return nullptr;
  // A missing key ends at a free slot, whose null value is the answer.
  return self->slots[probe(*self, key)].second;
}

bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key) {
  return AutomataLocHash_find(self, key) != nullptr;
}
