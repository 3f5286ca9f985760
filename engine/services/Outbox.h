#pragma once
// The outside services' outbox: one JSON object per line, appended to a file
// that a later uploader would send. Nothing is sent from here.
//
// The frame only hands a finished line to a writer thread, which appends and
// flushes it; a slow disk never holds up a frame. Where the program has no
// threads (a browser build without them) the line is written at once, to a
// file system that lives in memory there anyway. The file is bounded: when
// the next line would take it past its limit, it is set aside as
// `<path>.1` (replacing the generation before) and a new file begins.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace haul {

class Outbox {
  public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 1u << 20;
    enum class Writer { Thread, Caller };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr Writer kDefaultWriter = Writer::Caller;
#else
    static constexpr Writer kDefaultWriter = Writer::Thread;
#endif

    // Opens (or creates) the file for appending. A file that cannot be
    // opened leaves the outbox failed: lines are dropped and TakeError says why.
    explicit Outbox(std::string path, std::uintmax_t maxBytes = kDefaultMaxBytes,
                    Writer writer = kDefaultWriter);
    // Writes what is still queued, then stops the writer.
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Queues one line (without its newline). Returns at once.
    void Append(std::string line);
    // Waits until every line queued so far is written and flushed.
    void Flush();

    const std::string& path() const {
        return path_;
    }
    // The first write failure not yet taken, once; the writer goes on trying.
    std::optional<std::string> TakeError();

  private:
    void Run();
    void WriteLine(const std::string& line);
    void Rotate();
    void SetError(std::string message);

    std::string path_;
    std::uintmax_t maxBytes_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::string> queue_;
    uint64_t queued_ = 0;
    uint64_t written_ = 0;
    bool stopping_ = false;
    std::optional<std::string> error_;
    bool errorReported_ = false;
    std::thread writer_;
};

}  // namespace haul
