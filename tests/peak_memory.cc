// Runs a program and records its peak memory, from a process that is itself
// small.  Linux counts in a child's peak the memory it held before exec, a
// copy of its parent's, so a large test process cannot measure a small tool
// by starting it directly.
//
//   peak_memory RESULT PROGRAM [ARGUMENT...]
//
// Writes PROGRAM's peak resident set in KiB to the file RESULT and exits
// with its status, or 128 + the signal that ended it; 125 if it could not
// be run or measured.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc < 3) return 125;
  pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 125;
  std::FILE *result = std::fopen(argv[1], "w");
  if (result == nullptr) return 125;
  std::fprintf(result, "%ld\n", usage.ru_maxrss);
  if (std::fclose(result) != 0) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
