// Shared by the IC3 tests of skipped pushes: after a proof, every push
// forward propagation would skip (a failed push with its kept witness)
// still fails, and its witness is still a state of its level.
#pragma once

#include "qrx/ic3/core/IC3Core.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace qrx_ic3_test {

// Checks every active cube of the core's frames with a failed push and
// answers how many there were.
inline int expect_kept_pushes_fail(qrx::ic3::IC3Core& core) {
  int skipped = 0;
  const auto& frames = core.state.frames;
  for (std::size_t i = 1; i + 1 < frames.size(); ++i)
    for (std::size_t j = 0; j < frames[i].size(); ++j) {
      const qrx::ic3::FrameCube& f = frames[i][j];
      if (!f.active || f.push_failed == 0) continue;
      ++skipped;
      const qrx::ic3::Cube c = f.cube;
      const qrx::ic3::Cube w = f.push_witness;
      EXPECT_FALSE(core.state.level_excludes(static_cast<int>(i), w))
          << "level " << i << ", cube " << j;
      qrx::ic3::Cube out;
      int level = 0;
      EXPECT_EQ(core.try_blocking(c, static_cast<int>(i) + 1, &out, &level, false, nullptr),
                qrx::ic3::IC3Core::BlockingOutcome::PREDECESSOR)
          << "level " << i << ", cube " << j;
    }
  return skipped;
}

} // namespace qrx_ic3_test
