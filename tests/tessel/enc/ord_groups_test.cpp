// Ordering files read into ordering groups, the names of the variable-order
// kinds and heuristics, and the sorted insertion that interleaves bits.
#include "support/temp_dir.h"
#include "enc_fixture.h"

#include "tessel/core/enc/bdd/OrdGroups.h"
#include "tessel/core/enc/enc.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class OrdGroupsTest : public EncLayerTest {
protected:
  // The variables are declared before the layer is committed, so be encodes them: w as the bits 2,
  // 1 and 0, b as itself.
  OrdGroupsTest() {
    w = word_var("w", 3);
    b = bool_var("b");
    be = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(be), "model");
  }
  // Runs before the base destructors, so the encoder goes while the symbol table it was created on
  // is still there.
  ~OrdGroupsTest() override { BoolEnc_destroy(be); }

  node_ptr bit(node_ptr v, int i) { return NodeMgr_find_node(nodes, BIT, v, NODE_FROM_INT(i)); }
  // The groups read from the text, each as its names.
  std::vector<std::vector<node_ptr>> read(const std::string& text) {
    // Each call overwrites the same file, and closing it before the parse makes sure the text has
    // been written out.
    std::string path = test_support::process_temp_dir() + "order.ord";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    OrdGroups_ptr g = enc_utils_parse_ordering_file(env, path.c_str(), be);
    std::vector<std::vector<node_ptr>> r;
    for (int i = 0; i < OrdGroups_get_size(g); ++i) {
      // The members are copied into r because the groups are destroyed before returning.
      const OrdGroupMembers l = OrdGroups_get_vars_in_group(g, i);
      r.emplace_back(l.begin(), l.end());
    }
    OrdGroups_destroy(g);
    return r;
  }

  node_ptr w = nullptr;
  node_ptr b = nullptr;
  BoolEnc_ptr be = nullptr;
};

TEST_F(OrdGroupsTest, OrderingFilesBecomeGroups) {
  using G = std::vector<std::vector<node_ptr>>;
  struct Case {
    const char* text;
    G want;
    const char* warning; // expected in the error stream, or ""
  };
  // A whole word expands to its bits from the highest down, in one group. A bit named on its own
  // leaves that group: "w, w.0" gives {w.2, w.1} and {w.0}. When the bit comes first, as in "w.0,
  // w", the remaining bits get a group each and an empty group ends the list. An undeclared name
  // is reported and makes no group.
  const std::vector<Case> cases = {
      {"w\n", G{{bit(w, 2), bit(w, 1), bit(w, 0)}}, ""},
      {"w\nw.0\n", G{{bit(w, 2), bit(w, 1)}, {bit(w, 0)}}, ""},
      {"w.0\nw\n", G{{bit(w, 0)}, {bit(w, 2)}, {bit(w, 1)}, {}}, ""},
      {"b\nnope\nb\n", G{{b}}, "The variable: nope\nhas not been declared"},
      // The reader keeps a repeated name at its last place.
      {"b\nw\nb\n", G{{bit(w, 2), bit(w, 1), bit(w, 0)}, {b}}, "b"},
  };
  for (const auto& c : cases) {
    // Drops what earlier steps left in the error stream, so err belongs to this case alone.
    errors_text();
    EXPECT_EQ(read(c.text), c.want) << c.text;
    std::string err = errors_text();
    // An empty warning needs its own branch, since searching for "" would succeed in any text.
    if (c.warning[0] == '\0') {
      EXPECT_EQ(err, "") << c.text;
    } else {
      EXPECT_NE(err.find(c.warning), std::string::npos) << c.text << err;
    }
  }
  // The list is built by hand because the file reader would already have dropped the first b; this
  // way the duplicate reaches the group builder, which warns and keeps one group.
  NodeList_ptr twice = NodeList_create();
  NodeList_append(twice, b);
  NodeList_append(twice, b);
  OrdGroups_ptr g = enc_utils_create_vars_ord_groups(be, twice);
  EXPECT_EQ(OrdGroups_get_size(g), 1);
  EXPECT_NE(errors_text().find("variable appears twice in order file:b"), std::string::npos);
  OrdGroups_destroy(g);
  NodeList_destroy(twice);
  // An empty file name gives an object with no groups, not null, and it is destroyed like any
  // other.
  OrdGroups_ptr none = enc_utils_parse_ordering_file(env, "", be);
  EXPECT_EQ(OrdGroups_get_size(none), 0);
  OrdGroups_destroy(none);
}

TEST_F(OrdGroupsTest, OrderNamesConvertBothWays) {
  // The kinds 0 to 5 have names that convert back to the same number; 6 is the answer for an
  // unknown name.
  for (int k = 0; k <= 5; ++k)
    EXPECT_EQ(Enc_string_to_vars_ord(Enc_vars_ord_to_string(k), nullptr), k);
  EXPECT_EQ(Enc_string_to_vars_ord("sideways", streams()), 6);
  // The old name is still accepted as 2. With a null stream manager the conversion is silent, with
  // a real one it warns.
  EXPECT_EQ(Enc_string_to_vars_ord("lexicographic", nullptr), 2);
  EXPECT_EQ(errors_text(), "");
  EXPECT_EQ(Enc_string_to_vars_ord("lexicographic", streams()), 2);
  EXPECT_EQ(errors_text(), "Warning: value \"lexicographic\" is a deprecated feature. Use "
                           "\"topological\" instead.\n");
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("basic"), 1);
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("none"), 0);
  // An unknown heuristic gives 2, one past the known values 0 and 1.
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("fancy"), 2);
}

TEST_F(OrdGroupsTest, SortedInsertionInterleavesBitsOfEqualSignificance) {
  node_ptr x = word_var("x", 2);
  node_ptr y = word_var("y", 2);
  NodeList_ptr list = NodeList_create();
  node_ptr cache = Nil;
  // Traced: b, then x.0 behind it; y.1 has the higher index and goes before x.0; x.1 equals y.1 in
  // index, so it goes after y.1 but still before x.0. The cache is passed to every call and freed
  // here at the end.
  for (node_ptr v : {b, bit(x, 0), bit(y, 1), bit(x, 1)})
    Enc_append_bit_to_sorted_list(st, list, v, &cache);
  std::vector<node_ptr> got;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    got.push_back(NodeList_get_elem_at(list, it));
  EXPECT_EQ(got, (std::vector<node_ptr>{b, bit(y, 1), bit(x, 1), bit(x, 0)}));
  free_list(nodes, cache);
  NodeList_destroy(list);
}

} // namespace

TEST_F(OrdGroupsTest, NamesJoinAnyGroupInOrderAndCopiesKeepThem) {
  node_ptr a = bit(w, 0), c = bit(w, 1), d = bit(w, 2);
  OrdGroups_ptr g = OrdGroups_create();
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(OrdGroups_create_group(g), k);
  OrdGroups_add_variable(g, a, 0);
  OrdGroups_add_variable(g, b, 1);
  OrdGroups_add_variable(g, c, 2);
  // Group 0 grows from {a} to {a, d} while groups 1 and 2 must keep their contents.
  OrdGroups_add_variable(g, d, 0); // an earlier group: the later ones move along
  OrdGroups_add_variable(g, a, 0); // already there
  OrdGroups_add_variable(g, a, 2); // its group changes, the first list keeps it
  auto names = [](const OrdGroups* groups, int k) {
    const OrdGroupMembers m = OrdGroups_get_vars_in_group(groups, k);
    return std::vector<node_ptr>(m.begin(), m.end());
  };
  OrdGroups_ptr copy = OrdGroups_copy(g);
  // The copy must answer exactly as the original does. The name a is listed in groups 0 and 2, but
  // its group is the last one it was added to, 2; w was never added and gives -1.
  for (const OrdGroups* groups : {g, copy}) {
    EXPECT_EQ(names(groups, 0), (std::vector<node_ptr>{a, d}));
    EXPECT_EQ(names(groups, 1), (std::vector<node_ptr>{b}));
    EXPECT_EQ(names(groups, 2), (std::vector<node_ptr>{c, a}));
    EXPECT_EQ(OrdGroups_get_var_group(groups, a), 2);
    EXPECT_EQ(OrdGroups_get_var_group(groups, d), 0);
    EXPECT_EQ(OrdGroups_get_var_group(groups, w), -1);
  }
  // Adding to the copy must leave the original unchanged, so the two share no lists.
  OrdGroups_add_variable(copy, w, 1);
  EXPECT_EQ(names(g, 1), (std::vector<node_ptr>{b}));
  EXPECT_EQ(names(copy, 1), (std::vector<node_ptr>{b, w}));
  // With three groups the valid indices are 0 to 2, so 3 is the first one refused.
  EXPECT_THROW(OrdGroups_add_variable(g, w, 3), std::out_of_range);
  OrdGroups_destroy(copy);
  OrdGroups_destroy(g);
}
