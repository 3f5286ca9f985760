#include "engine/services/Outbox.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace haul {

Outbox::Outbox(std::string path, std::uintmax_t maxBytes, Writer writer)
    : path_(std::move(path)), maxBytes_(maxBytes) {
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) {
        SetError("outbox: cannot open " + path_ + ": " + std::strerror(errno));
    } else {
        std::error_code ec;
        std::uintmax_t existing = std::filesystem::file_size(path_, ec);
        size_ = ec ? 0 : existing;
    }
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
    std::filesystem::rename(path_, path_ + ".1", ec);
    if (ec) SetError("outbox: cannot set " + path_ + " aside: " + ec.message());
    // If the rename failed the file starts over rather than growing for ever.
    file_ = std::fopen(path_.c_str(), ec ? "w" : "a");
    size_ = 0;
    if (!file_) SetError("outbox: cannot reopen " + path_ + ": " + std::strerror(errno));
}

}  // namespace haul
