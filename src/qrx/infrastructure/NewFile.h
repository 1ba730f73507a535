// Writing a diagnostic file that must not exist yet: the file is created
// anew (an existing file, or a link in its place, is never written
// through) and receives the whole text.
//
//   std::string why;
//   if (!qrx::write_new_file(dir + "/query.smt", text, why)) throw error(why);
#pragma once

#include <string>

namespace qrx {

// False, with the reason ("cannot create <path>: ..." or "cannot write
// <path>: ...") in why, when the file cannot be created or written.
bool write_new_file(const std::string& path, const std::string& text, std::string& why);

} // namespace qrx
