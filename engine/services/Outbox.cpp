/*
 * Appends text lines to a file, on a thread of its own or directly in the caller, and sets the
 * file aside when it would pass a size limit. With the thread, Append queues a line and Run takes
 * it off for WriteLine, which calls Rotate first when needed. mutex_ guards the queue, counters,
 * stop flag and error; file_ and size_ have no lock, as only the writing side touches them while
 * the thread runs. File errors are kept for TakeError.
 */
#include "engine/services/Outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace haul {

namespace {
// Appends to (or, `truncate`, starts) a regular file; never blocks on a FIFO
// that has no reader, and writes into nothing but a regular file.
std::FILE* OpenForAppend(const std::string& path, bool truncate) {
    // O_NONBLOCK makes opening a FIFO without a reader fail with ENXIO instead of waiting; it is
    // cleared below once the file is known to be regular.
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno; the constructor words EINVAL as "not a regular
        // file".
        errno = EINVAL;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, truncate ? "w" : "a");
    if (!file) ::close(fd);
    return file;
}
}  // namespace

Outbox::Outbox(std::string path, std::uintmax_t maxBytes, Writer writer)
    : path_(std::move(path)), maxBytes_(maxBytes) {
    file_ = OpenForAppend(path_, false);
    if (!file_) {
        SetError("outbox: cannot open " + path_ + ": " +
                 (errno == EINVAL || errno == ENXIO ? std::string("not a regular file")
                                                    : std::string(std::strerror(errno))));
    } else {
        std::error_code ec;
        std::uintmax_t existing = std::filesystem::file_size(path_, ec);
        size_ = ec ? 0 : existing;
    }
    // Started last, so Run finds file_ and size_ already set.
    if (writer == Writer::Thread) writer_ = std::thread([this] { Run(); });
}

Outbox::~Outbox() {
    if (writer_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        writer_.join();
    }
    if (file_) std::fclose(file_);
}

void Outbox::Append(std::string line) {
    if (!writer_.joinable()) {
        WriteLine(line);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(line));
        ++queued_;
    }
    wake_.notify_one();
}

void Outbox::Flush() {
    if (!writer_.joinable()) return;  // written by the caller already
    std::unique_lock lock(mutex_);
    // Lines appended after this point do not raise the target. A line whose write failed counts as
    // written too, so Flush still returns.
    uint64_t target = queued_;
    drained_.wait(lock, [&] { return written_ >= target; });
}

std::optional<std::string> Outbox::TakeError() {
    std::lock_guard lock(mutex_);
    if (!error_ || errorReported_) return std::nullopt;
    errorReported_ = true;
    return error_;
}

void Outbox::SetError(std::string message) {
    std::lock_guard lock(mutex_);
    // Only the first error is kept, and TakeError hands it out once.
    if (!error_) error_ = std::move(message);
}

void Outbox::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Drain everything, even when stopping: the destructor waits for it.
        while (!queue_.empty()) {
            std::string line = std::move(queue_.front());
            queue_.pop_front();
            // Released so that Append need not wait for the disk, and because SetError, reached
            // from WriteLine, takes the same mutex.
            lock.unlock();
            WriteLine(line);
            lock.lock();
            ++written_;
        }
        drained_.notify_all();
        if (stopping_) return;
    }
}

void Outbox::WriteLine(const std::string& line) {
    if (!file_) return;
    std::uintmax_t bytes = line.size() + 1;
    // With a limit of 100 and 90 bytes in the file, a 9-character line just fits and a
    // 10-character one rotates. An empty file takes a line of any length, since rotating would not
    // make room.
    if (size_ > 0 && size_ + bytes > maxBytes_) Rotate();
    if (!file_) return;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
        std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) {
        SetError("outbox: cannot write " + path_ + ": " + std::strerror(errno));
        return;
    }
    size_ += bytes;
}

void Outbox::Rotate() {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    // Replaces an earlier ".1", so one older file is kept.
    std::filesystem::rename(path_, path_ + ".1", ec);
    if (ec) SetError("outbox: cannot set " + path_ + " aside: " + ec.message());
    // If the rename failed the file starts over rather than growing for ever.
    file_ = OpenForAppend(path_, static_cast<bool>(ec));
    size_ = 0;
    if (!file_) SetError("outbox: cannot reopen " + path_ + ": " + std::strerror(errno));
}

}  // namespace haul
