// bench_measure PROGRAM [ARG...] [:: PROGRAM [ARG...]]...
//
// Runs the programs one after another (each from its argument vector, no
// shell), stopping at the first that fails, and prints one line
// "<wall seconds> <peak resident KiB> <cpu seconds>" to stdout once they have
// ended (cpu: user and system time of the programs and their descendants); exits
// with the status of the last program run. The programs' own output goes to
// /dev/null so that terminal speed does not enter the figures.
//
// The peak is the most memory the program and all its descendants held at
// one time: their resident sizes are added up every 10 ms while it runs. A
// batch that runs four processes at once thus counts all four. It is never
// less than the peak of the largest single process (which the kernel keeps
// exactly), so a short spike between two samples still shows there.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

long page_kib() {
  static const long kib = sysconf(_SC_PAGESIZE) / 1024;
  return kib;
}

// Resident KiB of one process, 0 when it is gone.
long resident_kib(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/statm";
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f)
    return 0;
  long size = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * page_kib() : 0;
}

// The children of every thread of `pid`.
void add_children(pid_t pid, std::vector<pid_t> &out) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *dir = opendir(tasks.c_str());
  if (!dir)
    return;
  while (const dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    FILE *f = std::fopen((tasks + "/" + entry->d_name + "/children").c_str(), "r");
    if (!f)
      continue;
    long child = 0;
    while (std::fscanf(f, "%ld", &child) == 1)
      out.push_back(pid_t(child));
    std::fclose(f);
  }
  closedir(dir);
}

long tree_kib(pid_t root) {
  std::vector<pid_t> pending{root};
  long total = 0;
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    total += resident_kib(pid);
    add_children(pid, pending);
  }
  return total;
}

struct Outcome {
  int status = 0;
  long peak_kib = 0;
  double cpu_seconds = 0;
};

double seconds(const timeval &t) {
  return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

Outcome run(char **argv, const posix_spawn_file_actions_t &actions) {
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
    std::perror(argv[0]);
    return {127, 0, 0};
  }
  std::atomic<bool> running{true};
  std::atomic<long> sampled{0};
  std::thread sampler([&] {
    while (running.load()) {
      sampled.store(std::max(sampled.load(), tree_kib(pid)));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  // Wait without reaping, so the pid stays ours until the sampler stopped.
  siginfo_t info{};
  while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  running.store(false);
  sampler.join();
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return {127, 0, 0};
  }
  // The figures of a reaped child cover its own reaped descendants too.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, std::max(sampled.load(), usage.ru_maxrss),
          seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("usage: bench_measure PROGRAM [ARG...] [:: PROGRAM [ARG...]]...\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  const auto start = std::chrono::steady_clock::now();
  Outcome last;
  long peak = 0;
  double cpu = 0;
  for (int first = 1; first < argc && last.status == 0;) {
    int end = first;
    while (end < argc && std::string(argv[end]) != "::")
      ++end;
    if (end == first) {
      std::fputs("bench_measure: an empty command\n", stderr);
      return 2;
    }
    std::vector<char *> command(argv + first, argv + end);
    command.push_back(nullptr);
    last = run(command.data(), actions);
    peak = std::max(peak, last.peak_kib);
    cpu += last.cpu_seconds;
    first = end + 1;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  std::printf("%.4f %ld %.4f\n", wall.count(), peak, cpu);
  return last.status;
}
