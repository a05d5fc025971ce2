// Helpers shared by the fuzz targets: checks, scratch files, standard
// output captured, and a plain reading of DOS text to compare with.
#ifndef ITEMKEYS_FUZZ_UTIL_H_
#define ITEMKEYS_FUZZ_UTIL_H_

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Stops the fuzzer with a message when an invariant does not hold.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// Writes SIZE bytes at DATA to PATH, replacing it.
inline void fuzz_write(const std::string &path, const void *data, std::size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(std::fclose(f) == 0);
}

// A fresh directory of this process's own, under TMPDIR (default /tmp),
// made once and removed when the process exits.
inline const std::string &fuzz_dir() {
  static std::string dir = [] {
    const char *tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/itemkeys-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(&name[0]) != nullptr);
    return name;
  }();
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code ec;
                                        std::filesystem::remove_all(dir, ec);
                                      }) == 0;
  FUZZ_CHECK(removed_at_exit);
  return dir;
}

// The fourteen scales' names, in the order of the listing's lines.
const char *const fuzz_scales[] = {"F",   "K",  "Hs", "D",  "Hy", "Pd", "MfM",
                                   "MfF", "Pa", "Pt", "Sc", "Ma", "Si", "L"};

// The name of input file FILE of a run: the fourteen key files in scale
// order (0 to 13), then TEST.TXT (14).
inline std::string fuzz_file_name(int file) {
  return file < 14 ? std::string("KEY.") + fuzz_scales[file] : "TEST.TXT";
}

// One fuzz input as the fifteen files of a run: split at 0xFE bytes into
// the fourteen key files and TEST.TXT, which takes the rest, 0xFE bytes and
// all.  Writes each into fuzz_dir() under fuzz_file_name and returns their
// bytes in that order.
inline std::vector<std::string> fuzz_input_files(const std::uint8_t *data, std::size_t size) {
  const char separator = '\xfe';
  const char *bytes = reinterpret_cast<const char *>(data);
  const char *end = bytes + size;
  std::vector<std::string> files;
  for (int file = 0; file < 15; ++file) {
    const char *cut = static_cast<const char *>(
        std::memchr(bytes, separator, static_cast<std::size_t>(end - bytes)));
    if (cut == nullptr || file == 14) cut = end;
    files.emplace_back(bytes, cut);
    fuzz_write(fuzz_dir() + "/" + fuzz_file_name(file), files.back().data(), files.back().size());
    bytes = cut < end ? cut + 1 : end;
  }
  return files;
}

// Sends standard output to a scratch file from the first call on, and
// returns (and forgets) what was written to it since the last call.
inline std::string fuzz_take_stdout() {
  static std::FILE *capture = [] {
    std::fflush(stdout);
    std::FILE *f = std::fopen((fuzz_dir() + "/stdout").c_str(), "w+b");
    FUZZ_CHECK(f != nullptr && dup2(fileno(f), 1) == 1);
    return f;
  }();
  int fd = fileno(capture);
  off_t size = lseek(fd, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  FUZZ_CHECK(pread(fd, &bytes[0], bytes.size(), 0) == size);
  FUZZ_CHECK(ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0);
  return bytes;
}

// Whether BYTES start as a file that is no plain text does, which the tool
// refuses: UTF-16 text (FF FE or FE FF), rich text, a ZIP or OLE file, a
// PDF or a web page (the letters in any case).
inline bool refused_mark(const std::string &bytes) {
  std::string start = bytes.substr(0, 5);
  for (char &c : start)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char *mark : {"\xff\xfe", "\xfe\xff", "{\\rtf", "pk\x03\x04", "\xd0\xcf\x11\xe0",
                           "%pdf", "<html", "<!doc"})
    if (start.rfind(mark, 0) == 0) return true;
  return false;
}

// The lines of a file holding BYTES, split plainly by the rules of DOS
// text but with their CRs kept: a byte order mark at the start is dropped,
// a Ctrl-Z ends the text, LF ends a line, and a last line needs no LF (one
// of CRs alone is no line).
inline std::vector<std::string> raw_lines(std::string bytes) {
  if (bytes.compare(0, 3, "\xef\xbb\xbf") == 0) bytes.erase(0, 3);
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines(1);
  for (char c : bytes) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  if (lines.back().find_first_not_of('\r') == std::string::npos) lines.pop_back();
  return lines;
}

// The same lines as DOS text reads them: every CR dropped.
inline std::vector<std::string> dos_lines(const std::string &bytes) {
  std::vector<std::string> lines = raw_lines(bytes);
  for (std::string &line : lines)
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  return lines;
}

// The reference wrapper: the whole text in hand, a window of 79 from each
// line's start; a window that does not reach the end is cut after its last
// whitespace at positions 1 to 78, or after 79 when there is none.  Every
// line ends with CR LF.
inline std::string wrap_whole(const std::string &text) {
  auto space = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
  std::string out;
  std::size_t p = 0;
  for (;;) {
    if (text.size() - p <= 79) return out + text.substr(p) + "\r\n";
    std::size_t n = 79;
    for (std::size_t b = 78; b >= 1; --b)
      if (space(text[p + b])) {
        n = b + 1;
        break;
      }
    out += text.substr(p, n) + "\r\n";
    p += n;
  }
}

#endif  // ITEMKEYS_FUZZ_UTIL_H_
