// Helpers for the tests: scratch directories and whole-file reads and writes.
#ifndef ITEMKEYS_TEST_UTIL_H_
#define ITEMKEYS_TEST_UTIL_H_

#include <filesystem>
#include <functional>
#include <map>
#include <string>

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct scratch_dir {
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir &) = delete;
  scratch_dir &operator=(const scratch_dir &) = delete;
  std::filesystem::path path;
};

// Makes the current directory DIR for the object's lifetime.
struct in_dir {
  explicit in_dir(const std::filesystem::path &dir);
  ~in_dir();
  in_dir(const in_dir &) = delete;
  in_dir &operator=(const in_dir &) = delete;
  std::filesystem::path saved;
};

// The executable that the end-to-end tests run: ITEMKEYS_EXE from the
// environment when set, else the one the build made.  ITEMKEYS_RUNNER names
// a program to start it with (valgrind, or an emulator), else "".  A
// non-empty ITEMKEYS_WINDOWS says that it is a Windows build.
std::string tool_path();
std::string tool_runner();
bool windows_build();

void write_file(const std::filesystem::path &path, const std::string &bytes);

// Writes the fourteen key files KEY.F ... KEY.L into DIR, each holding
// TEXT(scale index), or nothing when TEXT is empty.
void write_key_files(const std::filesystem::path &dir,
                     const std::function<std::string(int)> &text = nullptr);

// Writes into DIR fourteen key files that key every item, no two alike,
// and a TEST.TXT of 399 items of about 700 characters: TEST.TXT spans two
// input blocks and the listing, about 330 KB, several output buffers and
// pipe buffers.
void write_large_inputs(const std::filesystem::path &dir);
std::string read_file(const std::filesystem::path &path);

// What a run gave: its exit status, as a shell reports it (128 + the
// signal's number when a signal ended it), and its standard output and
// error as it wrote them.
struct run_outcome {
  int status;
  std::string out;
  std::string err;
};

// How run_tool starts a program: shell text, "" for none.
struct run_options {
  // After the program's name: arguments, then redirections that override.
  std::string args = "";
  // Commands run first in the directory, ending in "&& " or ";", or
  // variables set for the program ("NAME='value' ").
  std::string before = "";
  // A command that standard output goes to through a pipe.
  std::string reader = "";
  // The program; "": tool_path(), started with tool_runner().
  std::string exe = "";
};

// Runs a program in DIR through the shell, standard input /dev/null,
// standard output to a file (or to HOW.reader) and standard error to a
// file, both beside DIR, and returns what it gave.
run_outcome run_tool(const std::filesystem::path &dir, const run_options &how = {});

// Files by name.
using file_set = std::map<std::string, std::string>;

// Runs the tool with ARGS in a scratch directory holding FILES.
run_outcome run(const file_set &files, const std::string &args);

// TEXT with each LF made the line end of the system the tool was built
// for, as messages on standard error end.
std::string system_lines(const std::string &text);

#endif  // ITEMKEYS_TEST_UTIL_H_
