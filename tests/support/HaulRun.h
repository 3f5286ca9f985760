#pragma once
// Runs the real `haul` program (or any binary) with its output in files of a
// temp folder, and reads back what it printed; header-only, for the tests of
// whole runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace haul::testrun {

// A fresh folder under the system temp folder (or `base`), removed with
// everything in it when the test is done.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "haul-run",
                     const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // Writes `text` to `name` (folders made as needed); the file's path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file.string();
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The last line of `out` that is not empty: where the program puts its summary.
inline nlohmann::json LastLineJson(const std::string& out) {
    std::string last;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) last = line;
    return nlohmann::json::parse(last, nullptr, false);
}

struct Outcome {
    bool started = false;  // false: the binary could not be spawned
    bool exited = false;   // false: killed by a signal (or hung)
    bool hung = false;     // killed after RunOptions::timeoutSeconds
    int status = -1;       // the exit status, or minus the signal
    int signal = 0;        // the signal that ended it, if one did
    std::string out, err;
    bool Succeeded() const { return exited && status == 0; }
    // The summary line, when the run printed one (discarded JSON otherwise).
    nlohmann::json Summary() const { return LastLineJson(out); }
};

struct RunOptions {
    // The output files are `<tag>.out` and `<tag>.err` in the run's folder
    // (`stdout` and `stderr` when empty).
    std::string tag;
    // The child starts in the run's folder instead of the test's own.
    bool inDir = false;
    // Environment entries ("NAME=value") put in place of the inherited ones,
    // and names the program must not see at all.
    std::vector<std::string> setEnv, unsetEnv;
    // A run still going after this many seconds is killed and reported as
    // hung; 0 waits for ever.
    int timeoutSeconds = 0;
};

inline RunOptions Tagged(const std::string& tag) {
    RunOptions opts;
    opts.tag = tag;
    return opts;
}

struct Spawned {
    pid_t pid = 0;
    std::string outPath, errPath;
};

// Starts `binary` with `args`, stdin from /dev/null, stdout and stderr into
// files of `dir`. pid 0 when it cannot be started.
inline Spawned Start(const std::string& binary, const std::vector<std::string>& args,
                     const std::filesystem::path& dir, const RunOptions& opts = {}) {
    std::vector<std::string> store = {binary};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);

    auto named = [](const std::string& entry, const std::string& name) {
        return entry.rfind(name + "=", 0) == 0;
    };
    std::vector<std::string> envStore = opts.setEnv;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool keep = true;
        for (const std::string& set : opts.setEnv)
            keep = keep && !named(entry, set.substr(0, set.find('=')));
        for (const std::string& name : opts.unsetEnv) keep = keep && !named(entry, name);
        if (keep) envStore.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    Spawned s;
    s.outPath = (dir / (opts.tag.empty() ? "stdout" : opts.tag + ".out")).string();
    s.errPath = (dir / (opts.tag.empty() ? "stderr" : opts.tag + ".err")).string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (opts.inDir) posix_spawn_file_actions_addchdir_np(&files, dir.c_str());
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, s.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, s.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    int spawned = posix_spawn(&s.pid, binary.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) s.pid = 0;
    return s;
}

// Waits for a started run (killing it after `timeoutSeconds` when not 0) and
// reads what it printed.
inline Outcome Finish(const Spawned& s, int timeoutSeconds = 0) {
    Outcome run;
    if (s.pid == 0) return run;
    run.started = true;
    int wait = 0;
    if (timeoutSeconds <= 0) {
        waitpid(s.pid, &wait, 0);
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        while (waitpid(s.pid, &wait, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(s.pid, SIGKILL);
                waitpid(s.pid, &wait, 0);
                run.hung = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    run.exited = WIFEXITED(wait);
    run.signal = WIFSIGNALED(wait) ? WTERMSIG(wait) : 0;
    run.status = run.exited ? WEXITSTATUS(wait) : -run.signal;
    run.out = ReadFile(s.outPath);
    run.err = ReadFile(s.errPath);
    return run;
}

// `binary` with `args` to the end; its output in files of `dir`.
inline Outcome Run(const std::string& binary, const std::vector<std::string>& args,
                   const std::filesystem::path& dir, const RunOptions& opts = {}) {
    return Finish(Start(binary, args, dir, opts), opts.timeoutSeconds);
}
inline Outcome Run(const std::string& binary, const std::vector<std::string>& args,
                   const TempDir& dir, const RunOptions& opts = {}) {
    return Run(binary, args, dir.path(), opts);
}

#ifdef HAUL_TEST_ASSETS
// A headless run on the real assets at the fixed 0.02 s step from `seed`,
// `frames` long, its saved progress in `prefs`; then `extra`.
inline std::vector<std::string> HeadlessArgs(uint32_t seed, int frames, const std::string& prefs,
                                             const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {
        "--headless",         "--assets", HAUL_TEST_ASSETS,       "--dt",    "0.02", "--seed",
        std::to_string(seed), "--frames", std::to_string(frames), "--prefs", prefs};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}
#endif

#ifdef HAUL_BINARY
// The game's own binary; a run that cannot be started fails the test.
inline Outcome RunHaul(const std::vector<std::string>& args, const std::filesystem::path& dir,
                       const RunOptions& opts = {}) {
    Outcome run = Run(HAUL_BINARY, args, dir, opts);
    if (!run.started) ADD_FAILURE() << "cannot start " << HAUL_BINARY;
    return run;
}
inline Outcome RunHaul(const std::vector<std::string>& args, const TempDir& dir,
                       const RunOptions& opts = {}) {
    return RunHaul(args, dir.path(), opts);
}
#endif

}  // namespace haul::testrun
