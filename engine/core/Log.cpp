#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace haul {

namespace {
// 4 shifted left by 20 is 4,194,304 bytes.
constexpr std::uintmax_t kMaxLogBytes = 4u << 20;

struct LogState {
    bool toStderr = true;
    std::FILE* file = nullptr;
    int errors = 0;
    Log::Capture* capture = nullptr;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    const char* prefix = level == LogLevel::Error ? "[error] " : "[info] ";
    // Counted even when stderr, file and capture are all off.
    if (level == LogLevel::Error) ++s.errors;
    if (s.toStderr) {
        // A string_view need not end in a null byte, so the length is passed explicitly.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        // Flushed per line, so lines already logged survive if the process dies.
        std::fflush(s.file);
    }
    if (s.capture) s.capture->lines_.push_back({level, std::string(text)});
}

void Log::SetFile(const std::string& path) {
    LogState& s = State();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return;
    // The held-item lines come every frame: keep one older generation and
    // start afresh once the file passes a few megabytes.
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > kMaxLogBytes && !ec)
        std::filesystem::rename(path, path + ".1", ec);
    // Opened without blocking: a FIFO with no reader would hold the start-up
    // for ever. Only a regular file is written to; anything else is skipped.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Said once, on stderr: the file that would have said it is the problem.
        const int err = errno;
        if (err == ENXIO)
            Error(path + ": a FIFO, not a log file; logging to stderr only");
        else if (err == EISDIR)
            Error(path + ": a folder, not a log file; logging to stderr only");
        else
            Error(path + ": cannot be written (" + std::strerror(err) +
                  "); logging to stderr only");
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Error(path + ": not a regular file; logging to stderr only");
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    s.file = ::fdopen(fd, "a");
    if (!s.file) ::close(fd);
}

void Log::SetStderr(bool on) {
    State().toStderr = on;
}
int Log::ErrorCount() {
    return State().errors;
}
void Log::ResetCounts() {
    State().errors = 0;
}

Log::Capture::Capture() {
    State().capture = this;
}
Log::Capture::~Capture() {
    // If a newer capture has taken over, it stays registered.
    if (State().capture == this) State().capture = nullptr;
}

bool Log::Capture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

int Log::Capture::Count(std::string_view text) const {
    int n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (const LogLine& l : lines_)
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

int Log::Capture::ErrorCount() const {
    int n = 0;
    for (const LogLine& l : lines_)
        if (l.level == LogLevel::Error) ++n;
    return n;
}

}  // namespace haul
