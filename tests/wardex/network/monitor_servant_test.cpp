// The CORBA verdicts of the monitor's verdicts: mapped by name (the IDL
// numbers true 0, false 1, unknown 2; the monitor unknown 0, true 1, false 2).
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/network/corba/MonitorServant.h"

#include <gtest/gtest.h>

namespace {

TEST(MonitorServant, MapsVerdictsByName) {
  const struct {
    RV_Verdict monitor;
    Monitor::Verdict corba;
  } cases[] = {{RV_Verdict::Unknown, Monitor::RV_Unknown},
               {RV_Verdict::True, Monitor::RV_True},
               {RV_Verdict::False, Monitor::RV_False},
               {RV_Verdict::Error, Monitor::RV_Error}};
  for (const auto& c : cases)
    EXPECT_EQ(MonitorServant_verdict(c.monitor), c.corba) << RV_verdict_word(c.monitor);
}

} // namespace
