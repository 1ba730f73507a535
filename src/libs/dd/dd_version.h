// The name and version of the decision-diagram library, as the banners of the
// tools that link it show them.
#pragma once

#define DD_LIBRARY_NAME "Wardex DD"
#define DD_LIBRARY_VERSION "1.0.0"
