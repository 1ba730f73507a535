// The environment's storage: 223 direct slots for the '+' keys, and two
// tables keyed by the key text interned in the environment's own string
// manager, so that an ordinary lookup is one interning plus one pointer-keyed
// probe. Flags are stored as value + 1 so that an unset flag differs from a
// false one.
#include "tessel/core/utils/TesselEnv.h"

#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <array>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFirstSlotChar = 33; // '!'
constexpr int kSlots = 256 - kFirstSlotChar;

enum HandledKind { kHandledAssoc = 0 };

struct HandledTable {
  int kind; // what the table is; only pointer hash tables exist
  hash_ptr table;
};

// A '+' key whose second character has no slot (such as "+" alone) is an
// ordinary key.
inline bool is_slot_key(const char* key) {
  return key[0] == '+' && static_cast<unsigned char>(key[1]) >= kFirstSlotChar;
}

inline int slot_index(const char* key) {
  return static_cast<unsigned char>(key[1]) - kFirstSlotChar;
}

} // namespace

struct TesselEnv {
  // Values under ordinary keys; created on first use.
  std::unique_ptr<std::unordered_map<string_ptr, void*>> values;
  // Flags, stored as value + 1; created on first use.
  std::unique_ptr<std::unordered_map<string_ptr, int>> flags;
  UStringMgr_ptr strings = UStringMgr_create(); // interns keys and flag names
  std::array<void*, kSlots> slots{};            // the '+' keys
  std::vector<HandledTable> handled;            // freed with the environment

  string_ptr intern(const char* key) { return UStringMgr_find_string(strings, key); }
};

TesselEnv_ptr TesselEnv_create() {
  return new TesselEnv();
}

void TesselEnv_destroy(TesselEnv_ptr self) {
  for (const HandledTable& h : self->handled) {
    if (h.kind != kHandledAssoc) {
      std::fprintf(stderr, "Unhandled structure type");
      error_unreachable_code();
    }
    free_assoc(h.table);
  }
  UStringMgr_destroy(self->strings);
  delete self;
}

void* TesselEnv_get_value(TesselEnv_ptr self, const char* key) {
  if (is_slot_key(key)) return self->slots[slot_index(key)];
  if (!self->values) return nullptr;
  auto it = self->values->find(self->intern(key));
  return it == self->values->end() ? nullptr : it->second;
}

bool TesselEnv_has_value(TesselEnv_ptr self, const char* key) {
  return TesselEnv_get_value(self, key) != nullptr;
}

void* TesselEnv_set_or_replace_value(TesselEnv_ptr self, const char* key, void* value) {
  void* old;
  if (is_slot_key(key)) {
    old = self->slots[slot_index(key)];
    self->slots[slot_index(key)] = value;
    return old;
  }
  if (!self->values) self->values = std::make_unique<std::unordered_map<string_ptr, void*>>();
  void*& slot = (*self->values)[self->intern(key)];
  old = slot;
  slot = value;
  return old;
}

void TesselEnv_set_value(TesselEnv_ptr self, const char* key, void* value) {
  TesselEnv_set_or_replace_value(self, key, value);
}

void* TesselEnv_remove_value(TesselEnv_ptr self, const char* key) {
  if (is_slot_key(key)) return TesselEnv_set_or_replace_value(self, key, nullptr);
  if (!self->values) return nullptr;
  auto it = self->values->find(self->intern(key));
  if (it == self->values->end()) return nullptr;
  void* old = it->second;
  self->values->erase(it);
  return old;
}

bool TesselEnv_get_flag(TesselEnv_ptr self, const char* name) {
  if (!self->flags) return false;
  auto it = self->flags->find(self->intern(name));
  return it != self->flags->end() && it->second == 2;
}

bool TesselEnv_has_flag(TesselEnv_ptr self, const char* name) {
  if (!self->flags) return false;
  return self->flags->count(self->intern(name)) != 0;
}

void TesselEnv_set_flag(TesselEnv_ptr self, const char* name, bool value) {
  if (!self->flags) self->flags = std::make_unique<std::unordered_map<string_ptr, int>>();
  (*self->flags)[self->intern(name)] = value ? 2 : 1;
}

bool TesselEnv_remove_flag(TesselEnv_ptr self, const char* name) {
  if (!self->flags) return false;
  auto it = self->flags->find(self->intern(name));
  if (it == self->flags->end()) return false;
  bool old = it->second == 2;
  self->flags->erase(it);
  return old;
}

hash_ptr TesselEnv_get_handled_hash_ptr(TesselEnv_ptr self, const char* key) {
  auto table = static_cast<hash_ptr>(TesselEnv_get_value(self, key));
  if (table == nullptr) {
    table = new_assoc();
    TesselEnv_set_value(self, key, table);
    self->handled.push_back({kHandledAssoc, table});
  }
  return table;
}
