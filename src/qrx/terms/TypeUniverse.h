// Types and the universe that makes and owns them. The universe hash-conses
// its types, so types are compared by identity everywhere:
//
//   qrx::TypeUniverse u;
//   const qrx::Type* real = u.make_type("Real");
//   const qrx::Type* integer = u.make_type("Int");
//   u.set_subtype(real, integer);                        // Int below Real
//   const qrx::Type* f = u.make_type({u.get_application_type(), integer, real});
//   u.is_subtype(integer, real);                         // true
//
// A simple type has a name and no components; a compound type has
// components and an empty name (a function type: the application type, the
// argument types, the result type). Types taken out by remove_type or by a
// gc sweep stay readable until the next gc releases them. All failures
// throw TypeUniverse::error and leave the universe unchanged.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

namespace qrx {

class Type {
public:
  std::uint64_t get_id() const { return id_; }
  // The name, or "T(<identifier>)" for a type with an empty name.
  std::string to_str() const;
  // The name of a simple type; throws "Not a simple type!" for a compound one.
  const std::string& get_name() const;
  // The component at index; throws "<type> is a simple type" or
  // "<type> has not enough components".
  const Type* get_component(std::size_t index) const;
  std::size_t get_num_components() const { return components_.size(); }
  const std::vector<const Type*>& get_components() const { return components_; }
  bool is_simple() const { return components_.empty(); }

private:
  friend class TypeUniverse;
  Type(std::uint64_t id, std::string name, std::vector<const Type*> components)
      : id_(id), name_(std::move(name)), components_(std::move(components)) {}

  std::uint64_t id_;                    // unique among the live types of the universe
  std::string name_;                    // empty for a compound type
  std::vector<const Type*> components_; // empty for a simple type
};

std::ostream& operator<<(std::ostream& out, const Type& t);

class TypeUniverse {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  TypeUniverse();
  ~TypeUniverse();
  TypeUniverse(const TypeUniverse&) = delete;
  TypeUniverse& operator=(const TypeUniverse&) = delete;

  // The type with identifier 1 and name "->", first component of every
  // function type; not an entry of the type table.
  const Type* get_application_type() const { return &application_; }
  // The simple type of that name, made on first request.
  const Type* make_type(const std::string& name);
  // The compound type of these components (an empty list: the simple type
  // with the empty name), made on first request.
  const Type* make_type(const std::vector<const Type*>& components);
  const Type* make_type(std::initializer_list<const Type*> components) {
    return make_type(std::vector<const Type*>(components));
  }
  // Records super as the direct supertype of sub.
  void set_subtype(const Type* super, const Type* sub);
  // a is b, above a through recorded supertypes, or compound with the same
  // number of components, each a subtype of its counterpart.
  bool is_subtype(const Type* a, const Type* b) const;
  // Takes a type out now; the next gc releases it. The application type
  // is never taken out.
  void remove_type(const Type* t);
  // Sweeps every type not in keep and releases every type taken out;
  // answers how many were released.
  std::uint64_t gc(const hsh::HashSet<const Type*>& keep);

private:
  struct ContentHash {
    std::uint64_t operator()(const Type* t) const;
  };
  struct ContentEq {
    bool operator()(const Type* a, const Type* b) const;
  };
  const Type* find_or_make(std::string name, std::vector<const Type*> components);

  hsh::HashSet<const Type*, ContentHash, ContentEq> types_; // live types, by content
  hsh::HashMap<const Type*, const Type*> supertypes_;       // type -> its direct supertype
  std::uint64_t next_id_ = 2;                               // identifier of the next new type
  Type application_;                                        // the application type
  hsh::HashSet<const Type*> removed_;                       // taken out, not yet released
};

} // namespace qrx
