/*
 * Reports changed files through one of two watchers chosen by CreateFileWatcher. The polling one
 * scans on its own thread, compares each scan with the previous one, and hands differences to Poll
 * through a list guarded by a mutex. The inotify one has no thread: Poll drains the kernel queue
 * on the caller's thread and turns each watch descriptor back into a folder path.
 */
#include "engine/platform/FileWatcher.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace haul {

namespace {

namespace fs = std::filesystem;

// Works on the text of the paths alone, so it also serves files that are already gone:
// /a/b/c/d.txt under /a/b gives c/d.txt.
std::string Relative(const fs::path& path, const fs::path& root) {
    return path.lexically_relative(root).generic_string();
}

// Every regular file's size and time, compared on a thread of its own.
class PollingWatcher final : public FileWatcher {
  public:
    PollingWatcher(fs::path dir, std::chrono::milliseconds interval)
        : dir_(std::move(dir)), interval_(interval) {
        std::error_code ec;
        if (!fs::is_directory(dir_, ec))
            throw std::runtime_error("cannot watch " + dir_.string() + ": not a folder");
        // The baseline is taken before the thread starts, so files already present are not
        // reported and last_ needs no lock afterwards.
        last_ = Scan();
        thread_ = std::thread([this] { Run(); });
    }
    ~PollingWatcher() override {
        {
            // Setting the flag under the mutex keeps the worker from checking it, missing the
            // notification and then sleeping a full interval.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // Waits for a scan in progress to finish, since the worker uses the members until it
        // returns.
        thread_.join();
    }

    bool Poll(std::vector<std::string>& changed) override {
        if (!pending_.load(std::memory_order_acquire)) return false;
        std::lock_guard lock(mutex_);
        // Flag and list are emptied under one lock, so changes found later raise the flag again
        // and are not lost. The mutex already orders this store, hence relaxed.
        pending_.store(false, std::memory_order_relaxed);
        changed.insert(changed.end(), found_.begin(), found_.end());
        found_.clear();
        return true;
    }
    const char* how() const override { return "polling"; }

  private:
    struct Stamp {
        uintmax_t size = 0;
        fs::file_time_type time{};
        bool operator==(const Stamp&) const = default;
    };
    using Stamps = std::map<std::string, Stamp>;

    Stamps Scan() const {
        Stamps stamps;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir_, ec), end; !ec && it != end;
             it.increment(ec)) {
            // With error codes, a file that vanishes between listing and reading yields error
            // values instead of an exception on the worker thread.
            std::error_code e;
            if (!it->is_regular_file(e)) continue;
            Stamp s{it->file_size(e), it->last_write_time(e)};
            stamps[Relative(it->path(), dir_)] = s;
        }
        return stamps;
    }

    void Run() {
        std::unique_lock lock(mutex_);
        // A timeout returns false and runs a scan; a stop request returns true at once and ends
        // the loop. The lock is released while scanning so that Poll does not wait on the disk.
        while (!wake_.wait_for(lock, interval_, [this] { return stop_; })) {
            lock.unlock();
            Stamps now = Scan();
            std::vector<std::string> changes;
            // New and altered files show up here, such as one grown from 10 to 12 bytes; removed
            // ones exist only in last_ and need the second loop.
            for (const auto& [path, stamp] : now) {
                auto it = last_.find(path);
                if (it == last_.end() || !(it->second == stamp)) changes.push_back(path);
            }
            for (const auto& [path, stamp] : last_)
                if (!now.count(path)) changes.push_back(path);
            last_ = std::move(now);
            lock.lock();
            if (!changes.empty()) {
                found_.insert(found_.end(), changes.begin(), changes.end());
                pending_.store(true, std::memory_order_release);
            }
        }
    }

    fs::path dir_;
    std::chrono::milliseconds interval_;
    Stamps last_;  // the thread's own
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<std::string> found_;
    std::atomic<bool> pending_{false};
    std::thread thread_;
};

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
class InotifyWatcher final : public FileWatcher {
  public:
    // IN_CLOSE_WRITE fires once the writer closes the file, not on each write. A file newly
    // created and written can be reported twice, for IN_CREATE and for the close.
    static constexpr uint32_t kMask =
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF;

    explicit InotifyWatcher(fs::path dir) : dir_(std::move(dir)) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("inotify is not available");
        if (!Add(dir_)) {
            // The destructor does not run when the constructor throws, so the descriptor is closed
            // by hand.
            close(fd_);
            throw std::runtime_error("cannot watch " + dir_.string());
        }
        std::error_code ec;
        // An inotify watch covers one folder and not its subfolders, so each needs its own.
        for (fs::recursive_directory_iterator it(dir_, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code e;
            if (it->is_directory(e)) Add(it->path());
        }
    }
    ~InotifyWatcher() override { close(fd_); }

    bool Poll(std::vector<std::string>& changed) override {
        bool any = false;
        for (;;) {
            ssize_t n = read(fd_, buffer_, sizeof buffer_);
            if (n <= 0) break;  // EAGAIN: the queue is empty
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer_ + at);
                // Events vary in length: a 16-byte header with a len of 16 advances by 32.
                // Advancing before the checks lets every continue below move on to the next event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                auto folder = folders_.find(e->wd);
                // Events about a watched folder itself carry no name, and a queue overflow has a
                // descriptor of -1 that matches no folder.
                if (folder == folders_.end() || e->len == 0) continue;
                fs::path path = folder->second / e->name;
                // A folder made later is watched too; what it already holds
                // (written before its watch began, or moved in whole) is new.
                if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) {
                    AddTree(path, changed);
                    any = true;
                }
                if (e->mask & IN_ISDIR) continue;
                changed.push_back(Relative(path, dir_));
                any = true;
            }
        }
        return any;
    }
    const char* how() const override { return "inotify"; }

  private:
    void AddTree(const fs::path& folder, std::vector<std::string>& changed) {
        // The watch starts before the listing, so a file made in between is caught by one or the
        // other, possibly both.
        Add(folder);
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code e;
            if (it->is_directory(e))
                Add(it->path());
            else
                changed.push_back(Relative(it->path(), dir_));
        }
    }
    bool Add(const fs::path& folder) {
        int wd = inotify_add_watch(fd_, folder.c_str(), kMask);
        if (wd < 0) return false;
        // Adding a folder that is already watched returns its existing descriptor, so after a move
        // inside the tree this replaces the old path.
        folders_[wd] = folder;
        return true;
    }

    fs::path dir_;
    int fd_ = -1;
    std::map<int, fs::path> folders_;
    // Aligned because events are read in place, and large enough for the longest file name, as
    // read fails when the next event does not fit.
    alignas(inotify_event) char buffer_[16 * 1024];
};
#endif

}  // namespace

std::unique_ptr<FileWatcher> CreateFileWatcher(const std::string& dir, FileWatcher::Kind kind,
                                               std::chrono::milliseconds pollInterval) {
    // An absolute path survives a later change of working directory.
    fs::path root = fs::absolute(dir).lexically_normal();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (kind == FileWatcher::Kind::Best) {
        try {
            // A missing folder fails here too, and then the polling constructor's exception
            // reaches the caller.
            return std::make_unique<InotifyWatcher>(root);
        } catch (const std::runtime_error&) {
            // Too many watches or no inotify: the thread that looks works everywhere.
        }
    }
#endif
    return std::make_unique<PollingWatcher>(root, pollInterval);
}

}  // namespace haul
