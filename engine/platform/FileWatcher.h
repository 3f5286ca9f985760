#pragma once
// Tells which files under a folder were written, created, renamed or removed.
// Two ways, one interface: on Linux the kernel's inotify, whose queue is read
// without blocking once per Poll (no file is touched: with nothing new it
// costs one read of an empty queue and allocates nothing); elsewhere, or
// when inotify cannot start, a background thread that compares every file's
// size and modification time every `pollInterval` and hands the changes over
// (a Poll with nothing new reads one atomic flag).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace haul {

class FileWatcher {
  public:
    enum class Kind { Best, Polling };

    virtual ~FileWatcher() = default;

    // Appends the paths (relative to the folder, with '/') that changed since
    // the last call; true when there were any. A path may come more than once.
    virtual bool Poll(std::vector<std::string>& changed) = 0;
    // "inotify" or "polling".
    virtual const char* how() const = 0;
};

// Watches `dir` and every folder below it (folders made later too). Throws
// std::runtime_error when the folder cannot be watched at all.
std::unique_ptr<FileWatcher> CreateFileWatcher(
    const std::string& dir, FileWatcher::Kind kind = FileWatcher::Kind::Best,
    std::chrono::milliseconds pollInterval = std::chrono::milliseconds(200));

}  // namespace haul
