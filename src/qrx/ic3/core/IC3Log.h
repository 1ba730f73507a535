// The diagnostic lines of the IC3 core's own sources: section "IC3", the
// level, then "[function:line] " before the text. Included by the core's
// .cpp files only, inside a member function (it uses the member logger).
#pragma once

#include "qrx/infrastructure/Logger.h"

// The text is built only when the section and level are enabled.
#define IC3_LOG(level) QRX_LOG(*logger, "IC3", level) << "[" << __func__ << ":" << __LINE__ << "] "
