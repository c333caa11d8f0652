/*
 * Runs the child with posix_spawn and captures its output in files instead of pipes, so the child
 * cannot block on a full pipe while this process waits. The files are opened in the child by spawn
 * actions and read back once it has ended.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace hakarin::test {

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& stdoutTo) {
  const TempDir capture;
  const std::filesystem::path outPath = stdoutTo.empty() ? capture / "out" : stdoutTo;
  const std::filesystem::path errPath = capture / "err";

  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), args.begin(), args.end());
  // These pointers lead into the strings of `texts`, so that vector must stay unchanged until the
  // spawn; the null pointer ends the list.
  std::vector<char*> argv;
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, texts[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);

  ProgramRun run;
  if (spawned != 0) {
    run.err = "posix_spawn failed: error " + std::to_string(spawned);
    return run;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by a signal has no exit status and keeps -1, but what it wrote is still read.
  if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  if (stdoutTo.empty())
    run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

}  // namespace hakarin::test
