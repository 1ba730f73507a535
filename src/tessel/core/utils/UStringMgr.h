// Unique strings: every identifier and string constant that reaches an
// expression is interned, so two handles are equal exactly when their texts
// are equal and nodes holding strings can be compared by address.
//
//   UStringMgr_ptr m = UStringMgr_create();
//   string_ptr a = UStringMgr_find_string(m, "x");
//   assert(a == UStringMgr_find_string(m, std::string("x").c_str()));
//   puts(UStringMgr_get_string_text(a));
//   UStringMgr_destroy(m);   // every handle dies with its manager
//
// Handles are never moved and their texts are read-only. They live as long
// as their manager, but for the transient ones below.
//
// Transient strings: a text new to the table that UStringMgr_find_transient_string
// interns (the numeral of a value a monitor was shown once) is noted, so that
// UStringMgr_release_transient can free it once nothing holds it. A lookup
// by UStringMgr_find_string makes it a string like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// An interned string: the handle is the record's address.
struct string_ {
  string_* link;      // next record in the same hash chain
  char* text;         // the record's own NUL-terminated copy
  std::uint64_t hash; // of the text, kept for growing the table
};
typedef string_* string_ptr;

class UStringMgr;
typedef UStringMgr* UStringMgr_ptr;

UStringMgr_ptr UStringMgr_create();
void UStringMgr_destroy(UStringMgr_ptr self);

// The handle whose text equals the given text, created on first use. The
// given text is copied; the caller keeps its argument.
string_ptr UStringMgr_find_string(UStringMgr_ptr self, const char* text);
// The handle of the text as UStringMgr_find_string gives it, but a text
// new to the table makes a transient handle.
string_ptr UStringMgr_find_transient_string(UStringMgr_ptr self, const char* text);
// Frees every transient string that held does not keep: the handles of the
// freed ones are dangling afterwards, the kept ones stay transient.
void UStringMgr_release_transient(UStringMgr_ptr self, const std::function<bool(string_ptr)>& held);
// The transient strings in the table.
std::size_t UStringMgr_transient_count(const UStringMgr* self);
// Room for that many more strings without the table growing step by step.
void UStringMgr_reserve(UStringMgr_ptr self, std::size_t strings);
// For a caller interning many texts: the hash the table files the n bytes of
// a text under, a hint that starts loading that hash's bucket (it changes
// nothing; asked a few texts ahead, the memory waits overlap), and
// UStringMgr_find_string of the n bytes (no NUL among them) given their hash.
std::uint64_t UStringMgr_text_hash(const char* text, std::size_t n);
void UStringMgr_prefetch(const UStringMgr* self, std::uint64_t hash);
string_ptr UStringMgr_find_hashed(UStringMgr_ptr self, const char* text, std::size_t n,
                                  std::uint64_t hash);

// The handle's text (read-only).
const char* UStringMgr_get_string_text(string_ptr str);

// The interned form of a quoted text with its inner double quotes escaped:
// only the quotes strictly between the first quote and the last quote not
// preceded by a backslash are escaped, and those already escaped are left
// alone. A text without such a closing quote is interned unchanged.
string_ptr UStringMgr_escape_string_for_atom(UStringMgr_ptr self, const char* text);

// Number of interned strings.
std::uint64_t UStringMgr_get_count(const UStringMgr* self);

// Package start and stop: the manager lives under "+#_ustring_manager".
void init_string(TesselEnv_ptr env);
void quit_string(TesselEnv_ptr env);
