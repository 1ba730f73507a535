// Writing a diagnostic file that must not exist yet: the file is created
// anew (an existing file, or a link in its place, is never written
// through) and receives the whole text.
//
//   std::string why;
//   if (!qrx::write_new_file(dir + "/query.smt", text, why)) throw error(why);
#pragma once

#include <string>

namespace qrx {

// False, with the reason ("cannot create <what><path>: ..." or "cannot
// write <what><path>: ...") in why, when the file cannot be created or
// written; what names the kind of file ("" or a text ending in a blank).
bool write_new_file(const std::string& path, const std::string& text, std::string& why,
                    const std::string& what = "");

} // namespace qrx
