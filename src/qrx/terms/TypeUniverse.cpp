// The type universe: hash-consing of simple and compound types by content,
// the subtype relation, and deferred release of removed types.
#include "qrx/terms/TypeUniverse.h"

#include <algorithm>
#include <ostream>

namespace qrx {

// Compound types are stored with an empty name and print by identifier, for example T(7).
std::string Type::to_str() const {
  return name_.empty() ? "T(" + std::to_string(id_) + ")" : name_;
}

const std::string& Type::get_name() const {
  if (!components_.empty()) throw TypeUniverse::error("Not a simple type!");
  return name_;
}

const Type* Type::get_component(std::size_t index) const {
  if (components_.empty()) throw TypeUniverse::error(to_str() + " is a simple type");
  if (index >= components_.size())
    throw TypeUniverse::error(to_str() + " has not enough components");
  return components_[index];
}

std::ostream& operator<<(std::ostream& out, const Type& t) {
  return out << t.to_str();
}

// Components are hash-consed themselves, so their identifiers suffice and no recursion is needed.
// Order counts: identifiers 2, 3 hash to 2 ^ 131 = 129, but 3, 2 to 3 ^ 194 = 193.
std::uint64_t TypeUniverse::ContentHash::operator()(const Type* t) const {
  if (t->components_.empty()) return hsh::hash_chars(t->name_.data(), t->name_.size());
  std::uint64_t h = 0;
  for (const Type* c : t->components_)
    h ^= (h << 6) + (h >> 2) + c->id_;
  return h;
}

bool TypeUniverse::ContentEq::operator()(const Type* a, const Type* b) const {
  if (a->components_.empty() != b->components_.empty()) return false;
  if (a->components_.empty()) return a->name_ == b->name_;
  return a->components_ == b->components_;
}

// The application type is a member outside types_, so make_type("->") yields a different type, and
// gc never visits this one.
TypeUniverse::TypeUniverse() : application_(1, "->", {}) {}

// No type is deleted twice, because a type entering removed_ is unlinked from types_.
TypeUniverse::~TypeUniverse() {
  for (const Type* t : types_)
    delete t;
  for (const Type* t : removed_)
    delete t;
}

const Type* TypeUniverse::find_or_make(std::string name, std::vector<const Type*> components) {
  const Type probe(0, std::move(name), std::move(components));
  auto it = types_.find(&probe);
  if (it != types_.end()) return *it;
  auto* t = new Type(next_id_, probe.name_, probe.components_);
  try {
    types_.insert(t);
  } catch (...) {
    delete t;
    throw;
  }
  // The identifier is consumed only after the insertion succeeded.
  ++next_id_;
  return t;
}

const Type* TypeUniverse::make_type(const std::string& name) {
  return find_or_make(name, {});
}

const Type* TypeUniverse::make_type(const std::vector<const Type*>& components) {
  return find_or_make("", components);
}

void TypeUniverse::set_subtype(const Type* super, const Type* sub) {
  if (super == &application_ || sub == &application_)
    throw error("the special application type can't occur in the subtype relation");
  // One direct supertype per type makes the relation a set of chains, and the next test refuses
  // cycles, including a type above itself. The loop in is_subtype relies on this to end.
  if (supertypes_.find(sub) != supertypes_.end())
    throw error(sub->to_str() + " is already a subtype of another type");
  if (is_subtype(super, sub)) throw error(super->to_str() + " is a subtype of " + sub->to_str());
  supertypes_.insert({sub, super});
}

bool TypeUniverse::is_subtype(const Type* a, const Type* b) const {
  if (a == b) return true;
  const Type* t = a;
  for (auto it = supertypes_.find(t); t != b && it != supertypes_.end(); it = supertypes_.find(t))
    t = it->second;
  if (t == b) return true;
  // Here t is the top of a's chain. Compound types are then compared position by position, all in
  // the same direction, function arguments included.
  if (t->components_.empty() || b->components_.empty() ||
      t->components_.size() != b->components_.size())
    return false;
  for (std::size_t i = 0; i < t->components_.size(); ++i)
    if (!is_subtype(t->components_[i], b->components_[i])) return false;
  return true;
}

// The object stays readable until gc or the destructor deletes it, so pointers still held
// elsewhere do not dangle at once.
void TypeUniverse::remove_type(const Type* t) {
  if (t == &application_) return; // lives as long as the universe
  removed_.insert(t);
  // Unlink t itself only: a later type of the same content is another type.
  auto it = types_.find(t);
  if (it != types_.end() && *it == t) types_.erase(it);
  // Only t's own link upwards goes now; entries naming t as the supertype remain until gc drops
  // them.
  supertypes_.erase(t);
}

// Components are not followed, so keep must also contain the components of every compound type in
// it. Types already passed to remove_type are released whatever keep says.
std::uint64_t TypeUniverse::gc(const hsh::HashSet<const Type*>& keep) {
  std::uint64_t largest = 1;
  for (auto it = types_.begin(); it != types_.end();) {
    const Type* t = *it;
    if (keep.find(t) != keep.end()) {
      largest = std::max(largest, t->id_);
      ++it;
      continue;
    }
    it = types_.erase(it);
    supertypes_.erase(t);
    removed_.insert(t);
  }
  // Identifiers above the largest kept one are reused: with 4 and 9 kept, the next is 10; with
  // nothing kept it is 2, after the application type.
  next_id_ = largest + 1;
  // Links to a supertype about to be deleted must go first. They are not joined up: if a is below
  // b, b below c, and b is dropped, a is no longer below c.
  for (auto it = supertypes_.begin(); it != supertypes_.end();) {
    if (removed_.find(it->second) != removed_.end())
      it = supertypes_.erase(it);
    else
      ++it;
  }
  const std::uint64_t released = removed_.size();
  for (const Type* t : removed_)
    delete t;
  removed_.clear();
  return released;
}

} // namespace qrx
