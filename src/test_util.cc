/*
 * Gives the tests their files and runs the tool on them through the shell. A run gets a scratch
 * directory with a subdirectory for its inputs, and run_tool puts the captured output and the
 * status beside that subdirectory, then reads them back. Helpers that cannot read or write a file
 * throw, so a test stops there rather than going on with missing data.
 */
#include "test_util.h"

#include "tables.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset and gives FALLBACK.
std::string env_or(const char *name, const std::string &fallback) {
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::string tool_path() { return env_or("ITEMKEYS_EXE", ITEMKEYS_EXE); }

std::string tool_runner() { return env_or("ITEMKEYS_RUNNER", ""); }

bool windows_build() { return !env_or("ITEMKEYS_WINDOWS", "").empty(); }

scratch_dir::scratch_dir() {
  static std::atomic<unsigned> serial{0};
  std::random_device seed;
  for (;;) {
    path = fs::temp_directory_path() /
           ("itemkeys-test-" + std::to_string(seed()) + "-" + std::to_string(serial++));
    // create_directory returns false when the name is already taken, so the loop tries the next
    // serial; other failures throw.
    if (fs::create_directory(path)) return;
  }
}

scratch_dir::~scratch_dir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path, ec);
}

in_dir::in_dir(const fs::path &dir) : saved(fs::current_path()) { fs::current_path(dir); }

in_dir::~in_dir() { fs::current_path(saved); }

void write_file(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_key_files(const fs::path &dir, const std::function<std::string(int)> &text) {
  for (int s = 1; s < scale_count; ++s)
    write_file(dir / ("KEY." + std::string(scale_names[s])), text ? text(s) : "");
}

void write_large_inputs(const fs::path &dir) {
  write_key_files(dir, [](int s) {
    // Scale 1 has F at items 2, 4, 6 and so on, scale 14 at 15, 30, 45.
    std::string keys = "Scale " + std::string(scale_names[s]) + "\r\n";
    // F for the multiples of s + 1: no two scales key alike.
    for (int k = 1; k <= 399; ++k)
      keys += std::to_string(k) + ". " + "TF"[k % (s + 1) == 0] + "\r\n";
    return keys;
  });
  std::string test = "Title\r\n";
  for (int k = 1; k <= 399; ++k) {
    // Each step adds 5 bytes, so an item ends at 702 to 704: "1." takes 140 words and gives 702.
    std::string item = std::to_string(k) + ".";
    while (item.size() < 700) item += " word";
    test += item + "\r\n";
  }
  write_file(dir / "TEST.TXT", test);
}

run_outcome run_tool(const fs::path &dir, const run_options &how) {
  fs::path out = dir.parent_path() / "stdout", err = dir.parent_path() / "stderr",
           status_file = dir.parent_path() / "status";
  // With a reader nothing is redirected here, so the file must exist, and be empty, for the read
  // at the end.
  write_file(out, "");
  std::string program =
      how.exe.empty() ? tool_runner() + " '" + tool_path() + "'" : "'" + how.exe + "'";
  // These redirections precede the arguments because the shell applies them left to right and the
  // last one wins.
  std::string run = how.before + program + " </dev/null 2>'" + err.string() + "'";
  std::string command = "cd '" + dir.string() + "' && ";
  // Piped, the status is the program's own, not the reader's.
  if (how.reader.empty())
    command += run + " >'" + out.string() + "' " + how.args;
  else
    command += "{ " + run + " " + how.args + "; echo $? >'" + status_file.string() + "'; } | " +
               how.reader;
  int status = std::system(command.c_str());
#ifndef _WIN32
  // On POSIX, system gives a wait status, which has to be decoded first.
  status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  if (!how.reader.empty()) status = std::stoi(read_file(status_file));
  return {status, read_file(out), read_file(err)};
}

run_outcome run(const file_set &files, const std::string &args) {
  scratch_dir dir;
  // A subdirectory keeps the captured files out of the tool's current directory.
  fs::path work = dir.path / "run";
  fs::create_directory(work);
  for (const auto &[name, bytes] : files) write_file(work / name, bytes);
  return run_tool(work, {args});
}

std::string system_lines(const std::string &text) {
  std::string with_cr;
  for (char c : text) {
    if (c == '\n' && windows_build()) with_cr += '\r';
    with_cr += c;
  }
  return with_cr;
}
