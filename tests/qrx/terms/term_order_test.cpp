// Terms sort by age; a null term sorts before every term.
#include "qrx/terms/TermOrder.h"
#include "qrx/terms/term_fixture.h"

#include <algorithm>

namespace {

using TermOrderTest = qrx_test::TermManagerTest;

TEST_F(TermOrderTest, SortsByAgeWithNullFirst) {
  const qrx::Term_* x = var("x", Int);
  const qrx::Term_* y = var("y", Int);
  const qrx::Term_* sum = tm.make_plus(y, x);
  std::vector<const qrx::Term_*> terms{sum, y, nullptr, x};
  std::sort(terms.begin(), terms.end(), qrx::term_lt);
  EXPECT_EQ(terms, (std::vector<const qrx::Term_*>{nullptr, x, y, sum}));
  EXPECT_FALSE(qrx::term_lt(x, x));
  EXPECT_FALSE(qrx::term_lt(nullptr, nullptr));
}

} // namespace
