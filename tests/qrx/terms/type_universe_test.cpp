// Tests of the type universe: hash-consing by content, texts and errors,
// the subtype relation, removal and collection.
#include "qrx/terms/TypeUniverse.h"

#include "qrx/error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qrx::Type;
using qrx::TypeUniverse;

// Every failure here is a TypeUniverse::error.
std::string error_of(const std::function<void()>& f) {
  // f is run here and then passed on to message_of, so a refused call must leave the universe in a
  // state where it is refused again.
  EXPECT_THROW(f(), TypeUniverse::error);
  return qrx_test::message_of(f);
}

TEST(TypeUniverse, HashConsesByContent) {
  TypeUniverse u;
  const Type* a = u.make_type("A");
  const Type* b = u.make_type("B");
  EXPECT_EQ(u.make_type("A"), a);
  // The application type takes identifier 1 when the universe is made, so the first type of a user
  // gets 2.
  EXPECT_EQ(a->get_id(), 2u);
  EXPECT_EQ(b->get_id(), 3u);
  const Type* ab = u.make_type({a, b});
  EXPECT_NE(ab, u.make_type({b, a}));
  EXPECT_EQ(u.make_type({a, b}), ab);
  EXPECT_EQ(u.make_type(std::vector<const Type*>{}), u.make_type(""));
  const Type* arrow = u.make_type("->");
  // A simple type may have the text of the application type and still be a different type; the
  // text alone does not identify a type.
  EXPECT_NE(arrow, u.get_application_type());
  EXPECT_EQ(arrow->to_str(), "->");
  EXPECT_EQ(u.get_application_type()->to_str(), "->");
  EXPECT_EQ(u.get_application_type()->get_id(), 1u);
  EXPECT_EQ(ab->to_str(), "T(" + std::to_string(ab->get_id()) + ")");
  EXPECT_EQ(error_of([&] { ab->get_name(); }), "Not a simple type!");
  EXPECT_EQ(error_of([&] { ab->get_component(2); }), ab->to_str() + " has not enough components");
  EXPECT_EQ(error_of([&] { a->get_component(0); }), "A is a simple type");
  EXPECT_EQ(ab->get_component(1), b);
}

TEST(TypeUniverse, SubtypeRelation) {
  TypeUniverse u;
  const Type* real = u.make_type("Real");
  const Type* integer = u.make_type("Int");
  const Type* f = u.make_type("F");
  // The supertype is the first argument: this puts Int below Real.
  u.set_subtype(real, integer);
  EXPECT_TRUE(u.is_subtype(integer, real));
  EXPECT_FALSE(u.is_subtype(real, integer));
  // A type can have one direct supertype, so Int can't be put below F as well.
  EXPECT_EQ(error_of([&] { u.set_subtype(f, integer); }),
            "Int is already a subtype of another type");
  // Refused because it would close a cycle, with Int and Real each below the other.
  EXPECT_EQ(error_of([&] { u.set_subtype(integer, real); }), "Int is a subtype of Real");
  EXPECT_EQ(error_of([&] { u.set_subtype(u.get_application_type(), f); }),
            "the special application type can't occur in the subtype relation");
  // Compound types are compared component by component, and the number of components must agree.
  EXPECT_TRUE(u.is_subtype(u.make_type({f, integer}), u.make_type({f, real})));
  EXPECT_FALSE(u.is_subtype(u.make_type({f, real}), u.make_type({f, integer})));
  EXPECT_FALSE(u.is_subtype(u.make_type({f, integer}), u.make_type({f, real, real})));
  const Type* app = u.get_application_type();
  // Arguments of function types follow the same rule and are not reversed: Int to Int is below
  // Real to Real.
  EXPECT_TRUE(u.is_subtype(u.make_type({app, integer, integer}), u.make_type({app, real, real})));
}

TEST(TypeUniverse, RemovalAndCollection) {
  TypeUniverse u;
  const Type* a = u.make_type("A");
  const Type* b = u.make_type("B");
  const Type* ab = u.make_type({a, b});
  u.set_subtype(a, b);
  u.remove_type(ab);
  const Type* again = u.make_type({a, b});
  // A removed type is not revived. Equal content gives a new object with a higher identifier,
  // while the old one stays until gc.
  EXPECT_NE(again, ab);
  EXPECT_GT(again->get_id(), ab->get_id());
  u.remove_type(ab); // a second removal leaves the new type alone
  EXPECT_EQ(u.make_type({a, b}), again);
  qrx::hsh::HashSet<const Type*> keep;
  keep.insert(b);
  keep.insert(again);
  EXPECT_EQ(u.gc(keep), 2u); // ab and a
  EXPECT_EQ(u.gc(keep), 0u);
  // b was below the collected a. The link went with a, so the new type named A starts unrelated to
  // b.
  EXPECT_FALSE(u.is_subtype(b, u.make_type("A")));
  EXPECT_EQ(u.make_type("C")->get_id(), again->get_id() + 2); // A was made again just before
  // b, again, the new A and C are collected. The application type survives with identifier 1, so D
  // gets 2.
  EXPECT_EQ(u.gc({}), 4u);
  EXPECT_EQ(u.make_type("D")->get_id(), 2u);
}

} // namespace
