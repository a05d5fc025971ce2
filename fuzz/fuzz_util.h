// Helpers shared by the fuzz targets.
#ifndef ITEMKEYS_FUZZ_UTIL_H_
#define ITEMKEYS_FUZZ_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the fuzzer with a message when an invariant does not hold.
#define FUZZ_CHECK(cond)                                                       \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

// Writes SIZE bytes at DATA to PATH, replacing it.
inline void fuzz_write(const char *path, const std::uint8_t *data, std::size_t size) {
  std::FILE *f = std::fopen(path, "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(std::fclose(f) == 0);
}

// Reads the whole of F from its start.
inline std::string fuzz_slurp(std::FILE *f) {
  std::string bytes;
  std::rewind(f);
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  return bytes;
}

// A fresh directory of this process's own, made once.
inline const std::string &fuzz_dir() {
  static std::string dir = [] {
    char name[] = "/tmp/itemkeys-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(name) != nullptr);
    return std::string(name);
  }();
  return dir;
}

#endif  // ITEMKEYS_FUZZ_UTIL_H_
