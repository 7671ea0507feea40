// The programs a benchmark runs as processes of their own (orvane, simhost): a machine root made for the
// run, their start with the output into a file, the wait for a line of that output, and their end. Main
// thread only.
#pragma once

#include "bench/GoalReport.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// A machine root of its own (VELK_MACHINE_ROOT names it), a copy of `from` when one is given, removed at
// the end.
class TempRoot {
public:
    explicit TempRoot(const std::string& name, const std::filesystem::path& from = {})
    {
        std::string pattern = "/tmp/velk-bench-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
        setenv("VELK_MACHINE_ROOT", root_.c_str(), 1);
        if (!from.empty())
            std::filesystem::copy(from, root_,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
    }
    ~TempRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts a program with its output into outputFile; the process id, or -1.
inline pid_t Start(const std::vector<std::string>& args, const std::filesystem::path& outputFile)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child != 0) return child;
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits up to seconds for the text to appear in the file; false when it does not or the process ended.
inline bool WaitFor(const std::filesystem::path& file, const std::string& text, pid_t process, double seconds)
{
    const double start = WallSeconds();
    while (WallSeconds() - start < seconds) {
        if (ReadText(file).find(text) != std::string::npos) return true;
        if (waitpid(process, nullptr, WNOHANG) == process) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Ends a process we started: asked first, then told.
inline void Stop(pid_t process, int signal)
{
    if (process <= 0) return;
    kill(process, signal);
    const double start = WallSeconds();
    while (WallSeconds() - start < 10.0) {
        if (waitpid(process, nullptr, WNOHANG) == process) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(process, SIGKILL);
    waitpid(process, nullptr, 0);
}

}  // namespace bench
