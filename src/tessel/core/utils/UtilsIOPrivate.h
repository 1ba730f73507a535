// Shared by the node-aware printers (UtilsIO.cpp, OStream.cpp): printing one
// conversion specification with its argument. Not for other packages.
#pragma once

#include "tessel/core/utils/UtilsIO.h"

#include <cstdarg>
#include <string>

// Formats the conversion specification at the percent sign of fmt (whose
// length is spec_len, as UtilsIO_get_param_len found it) with the next
// argument of *args, appending the text to out; returns the number of
// characters the system's formatted print reported. Specifications longer
// than 31 characters and class/size pairings outside the accepted set end the
// process through the unreachable-code stop.
int utils_io_format_one(std::string& out, const char* fmt, int spec_len,
                        UtilsIOParamClass param_class, UtilsIOParamSize param_size, va_list* args);

// The text of a node through printer (null printer: unreachable-code stop);
// empty when the printer fails.
std::string utils_io_node_text(MasterPrinter_ptr printer, void* node);
