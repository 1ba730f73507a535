/*
 * Creates a file exclusively and writes the whole text through POSIX calls, returning false with
 * the failure in why.
 */
#include "qrx/infrastructure/NewFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qrx {

bool write_new_file(const std::string& path, const std::string& text, std::string& why,
                    const std::string& what) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot create " + what + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    // One call may write only part of the text, so done tracks the progress.
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += static_cast<std::size_t>(w);
  }
  // Saved before close can overwrite it; a close error is reported only if writing succeeded.
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) why = "cannot write " + what + path + ": " + std::strerror(e);
  return ok;
}

} // namespace qrx
