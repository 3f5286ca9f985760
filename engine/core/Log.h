#pragma once
// The engine's log: information and error levels, written to stderr and to a
// log file, with a capture that tests read.
#include <string>
#include <string_view>
#include <vector>

namespace haul {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    static void Info(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Also append every line to this file (empty path: no file).
    static void SetFile(const std::string& path);
    // Off by default in tests that capture, on for the program.
    static void SetStderr(bool on);

    static int ErrorCount();
    static void ResetCounts();

    // Collects lines while alive; one at a time.
    class Capture {
      public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::vector<LogLine>& lines() const { return lines_; }
        bool Contains(std::string_view text) const;
        int Count(std::string_view text) const;
        int ErrorCount() const;
        void Clear() { lines_.clear(); }

      private:
        friend class Log;
        std::vector<LogLine> lines_;
    };
};

}  // namespace haul
