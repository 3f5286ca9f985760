#pragma once
// Saved settings and progress: named 32-bit integers kept in one JSON file,
// {"Money": 120, "Upg": 1}. Every change is committed at once, and a crash at
// any instant leaves the previous or the new values on disk, never a mix.
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace haul {

class PrefsStore {
  public:
    // Reads the file now. A file that can't be read or parsed is moved aside
    // (never overwritten) and the backup generation, or empty values, are used.
    explicit PrefsStore(std::string path);
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    bool HasKey(std::string_view key) const;

    // Sets and commits. A failed write is logged; the value is still kept in memory.
    void SetInt(std::string_view key, int value);
    // Applies the entries in order, then commits them together in one write.
    void SetInts(std::initializer_list<std::pair<std::string_view, int>> entries);

    const std::string& path() const { return path_; }
    // The previous generation, kept beside the file at each commit.
    std::string backupPath() const { return path_ + ".bak"; }

  private:
    using Values = std::map<std::string, int, std::less<>>;

    void Load();
    void Assign(std::string_view key, int value);
    bool Commit();
    bool KeepBackup();
    // Moves an unusable file out of the way; false if it had to stay.
    bool MoveAside(const std::string& file, const std::string& problem);

    std::string path_;
    Values values_;
    // Off when an unusable file could not be moved aside: saving would destroy it.
    bool canSave_ = true;
};

// Parses the file's text: {"Key": int, ...}, every value a 32-bit integer. On
// failure `problem` ends a sentence that starts with the file's path
// ("is not valid JSON (...)").
std::optional<std::map<std::string, int, std::less<>>> ParsePrefsText(const std::string& text,
                                                                      std::string& problem);

// Why `path` cannot hold saved progress ("is a folder, not a file", "cannot be
// made: /x is not a folder"), or "" when it can (a regular file, or nothing
// yet under folders that exist or can be made).
std::string PrefsPathProblem(const std::string& path);

// $XDG_DATA_HOME/haul/prefs.json, else $HOME/.local/share/haul/prefs.json.
std::string DefaultPrefsPath();

// The process-wide store that game code reads and writes.
class Prefs {
  public:
    // Opens the store at `path`, replacing the current one.
    static void Open(const std::string& path);
    // The open store, or nullptr before Open.
    static PrefsStore* Current();

    // These throw std::logic_error before Open.
    static int GetInt(std::string_view key, int def = 0);
    static void SetInt(std::string_view key, int value);
    static void SetInts(std::initializer_list<std::pair<std::string_view, int>> entries);

    // Runs after each successful commit of any store. Where files reach lasting
    // storage only when told (the browser's IndexedDB), this tells it.
    static void SetCommittedHook(std::function<void()> hook);
};

}  // namespace haul
