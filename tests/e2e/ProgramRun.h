#pragma once
// Runs the real `haul` program in a temp folder of its own and reads its
// summary line, for the whole-run tests of replays and the bot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace haul::e2e {

namespace fs = std::filesystem;

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "haul-run-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ProgramRun {
    bool exited = false;  // false: killed by a signal
    int status = -1;
    std::string out, err;
    // The summary line, when the run printed one.
    nlohmann::json Summary() const {
        size_t start = out.rfind("\n{");
        std::string line = out.substr(start == std::string::npos ? 0 : start + 1);
        return nlohmann::json::parse(line, nullptr, false);
    }
};

// Runs haul with `args`; its output goes to files named after `tag` in `dir`.
inline ProgramRun RunProgram(const std::vector<std::string>& args, const ScratchDir& dir,
                             const std::string& tag = "run") {
    std::vector<std::string> store = {HAUL_BINARY};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string outPath = dir / (tag + ".out"), errPath = dir / (tag + ".err");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, HAUL_BINARY, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    ProgramRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << HAUL_BINARY;
        return run;
    }
    int wait = 0;
    waitpid(pid, &wait, 0);
    run.exited = WIFEXITED(wait);
    run.status = run.exited ? WEXITSTATUS(wait) : -WTERMSIG(wait);
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

}  // namespace haul::e2e
