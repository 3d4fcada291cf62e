/*
 * Feeds a file's lines one at a time to a callback, and runs single statements with the output
 * muted.
 */
#include "parser/file_translation.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/output.h"
#include "engine/line_reader.h"
#include "parser/statement_words.h"

int forEachLineOf(std::string_view path,
                  const std::function<void(std::size_t, std::string_view)>& each) {
  // A string_view need not end in a null byte, so open gets a copied string.
  int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  LineReader lines(fd);
  std::size_t number = 0;
  while (std::optional<std::string_view> line = lines.next()) each(++number, *line);
  int error = lines.error();
  ::close(fd);
  return error;
}

Outcome runMuted(Session& session, std::string_view line) {
  MutedOutput quiet;
  return runLine(session, line);
}
