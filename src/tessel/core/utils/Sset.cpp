// The sorted set over the standard library's balanced ordered map.
#include "tessel/core/utils/Sset.h"

namespace {

// Wraps a std::map whose comparator carries an optional C comparison function, and hands out
// positions as a pair of set pointer and map iterator. A null set pointer marks the invalid
// position, so a map end iterator is turned into it before it reaches a caller. Searches and steps
// return such positions, and reading or writing through one requires a valid one.
Ssiter invalid() {
  return Ssiter{nullptr, {}};
}

Ssiter at(Sset_ptr self, std::map<std::uint64_t, void*, SsetOrder>::iterator it) {
  return it == self->entries.end() ? invalid() : Ssiter{self, it};
}

} // namespace

bool SsetOrder::operator()(std::uint64_t a, std::uint64_t b) const {
  // The map calls this with the searched key on either side, so compare must give a consistent
  // order both ways round. Two keys are the same when neither sorts before the other.
  if (compare != nullptr) return compare(a, b) < 0;
  // By default 0xFFFFFFFF counts as -1 and sorts before 0, while 0x100000005 is the same key as 5.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a)) <
         static_cast<std::int32_t>(static_cast<std::uint32_t>(b));
}

Sset_ptr Sset_create() {
  return Sset_create_with_param(nullptr);
}

Sset_ptr Sset_create_with_param(Sset_compare_fun compare) {
  return new Sset{std::map<std::uint64_t, void*, SsetOrder>(SsetOrder{compare})};
}

void Sset_destroy(Sset_ptr self) {
  delete self;
}

Sset_ptr Sset_copy(Sset_ptr self) {
  // Copying the map copies its comparator too, so the copy keeps the order. The element pointers
  // are shared by both sets.
  return new Sset{self->entries};
}

Sset_ptr Sset_copy_func(Sset_ptr self, void* (*func)(void*, void*), void* arg) {
  Sset_ptr copy = Sset_copy(self);
  for (auto& entry : copy->entries)
    entry.second = func(entry.second, arg);
  return copy;
}

bool Sset_insert(Sset_ptr self, std::uint64_t key, void* element) {
  return self->entries.emplace(key, element).second;
}

Ssiter Sset_find_insert(Sset_ptr self, std::uint64_t key, bool* is_found) {
  // For a present key, emplace leaves the stored element alone and returns its position, so one
  // call does both search and insertion.
  auto [it, added] = self->entries.emplace(key, nullptr);
  if (is_found != nullptr) *is_found = !added;
  return Ssiter{self, it};
}

Ssiter Sset_find(Sset_ptr self, std::uint64_t key) {
  return at(self, self->entries.find(key));
}

Ssiter Sset_find_le(Sset_ptr self, std::uint64_t key) {
  // upper_bound gives the first key above the wanted one, and the entry before it is the answer.
  // With keys 10, 20 and 30, searching 25 lands on 30 and steps back to 20; searching 5 lands on
  // the first entry, so nothing qualifies.
  auto it = self->entries.upper_bound(key);
  if (it == self->entries.begin()) return invalid();
  return Ssiter{self, std::prev(it)};
}

Ssiter Sset_find_ge(Sset_ptr self, std::uint64_t key) {
  return at(self, self->entries.lower_bound(key));
}

void* Sset_delete(Sset_ptr self, std::uint64_t key, bool* is_found) {
  auto it = self->entries.find(key);
  if (is_found != nullptr) *is_found = it != self->entries.end();
  if (it == self->entries.end()) return nullptr;
  // The element is saved first, since erase destroys the entry.
  void* element = it->second;
  self->entries.erase(it);
  return element;
}

void Sset_delete_iter(Sset_ptr self, Ssiter iter) {
  self->entries.erase(iter.at);
}

std::uint64_t Sset_get_size(Sset_ptr self) {
  return self->entries.size();
}

bool Sset_is_empty(Sset_ptr self) {
  return self->entries.empty();
}

Ssiter Sset_first(Sset_ptr self) {
  return at(self, self->entries.begin());
}

Ssiter Sset_last(Sset_ptr self) {
  if (self->entries.empty()) return invalid();
  return Ssiter{self, std::prev(self->entries.end())};
}

Ssiter Ssiter_next(Ssiter iter) {
  // The invalid position stays invalid in both directions; stepping back from it doesn't reach the
  // last entry.
  if (iter.set == nullptr) return iter;
  return at(iter.set, std::next(iter.at));
}

Ssiter Ssiter_prev(Ssiter iter) {
  if (iter.set == nullptr || iter.at == iter.set->entries.begin()) return invalid();
  return Ssiter{iter.set, std::prev(iter.at)};
}

bool Ssiter_is_valid(Ssiter iter) {
  return iter.set != nullptr;
}

std::uint64_t Ssiter_key(Ssiter iter) {
  return iter.at->first;
}

void* Ssiter_element(Ssiter iter) {
  return iter.at->second;
}

void Ssiter_set_element(Ssiter iter, void* element) {
  iter.at->second = element;
}
