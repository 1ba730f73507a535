// The diagnostic lines of the IC3 core's own sources: section "IC3", the
// level, then "[function:line] " before the text. Included by the core's
// .cpp files only, inside a member function (it uses the member logger).
#pragma once

#include "qrx/infrastructure/Logger.h"

#define IC3_LOG(level)                                                                             \
  (*logger)("IC3") << ::qrx::loglevel(level) << "[" << __func__ << ":" << __LINE__ << "] "
