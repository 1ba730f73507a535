// The elements of a node list, in order, for comparisons in tests.
//
//   EXPECT_EQ(test_support::elements(list), (std::vector<node_ptr>{a, b}));
#pragma once

#include "tessel/core/node/NodeList.h"

#include <vector>

namespace test_support {

// The list stays the caller's.
inline std::vector<node_ptr> elements(NodeList_ptr list) {
  std::vector<node_ptr> out;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    out.push_back(NodeList_get_elem_at(list, it));
  return out;
}

} // namespace test_support
