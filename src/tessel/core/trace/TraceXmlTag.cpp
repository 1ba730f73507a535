// The element names of the XML trace format.
#include "tessel/core/trace/TraceXmlTag.h"

#include <cstring>

namespace {

// Maps tags to element names and back through one table, whose order must match the TraceXmlTag
// values because the index is the tag.
const char* const kTagNames[] = {"counter-example", "node",  "state", "combinatorial",
                                 "input",           "value", "loops", "rigid-functions"};
constexpr int kTagCount = static_cast<int>(sizeof(kTagNames) / sizeof(kTagNames[0]));

} // namespace

int TraceXmlTag_from_string(const char* name) {
  const std::size_t n = std::strlen(name);
  // Table order settles ambiguous prefixes: "co" gives counter-example, "com" gives combinatorial.
  for (int tag = 0; tag < kTagCount; ++tag)
    if (std::strncmp(name, kTagNames[tag], n) == 0) return tag;
  return TRACE_XML_TAG_INVALID;
}

const char* TraceXmlTag_to_string(int tag) {
  return tag >= 0 && tag < kTagCount ? kTagNames[tag] : "";
}
