#pragma once
// Saved settings and progress: named 32-bit integers kept in one JSON file,
// {"Money": 120, "Upg": 1}. Every change is committed at once, and a crash at
// any instant leaves the previous or the new values on disk, never a mix.
// A value the store cannot use is never the reason to lose the others: it is
// ignored for reading with a warning and written back as it was until the
// game sets that key.
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace haul {

// A saved-progress file's text as the store reads it.
struct PrefsContent {
    // The keys whose values are 32-bit integers.
    std::map<std::string, int, std::less<>> values;
    // The other keys, each with its value's JSON text.
    std::map<std::string, std::string, std::less<>> unreadable;
};

// Parses the file's text: {"Key": int, ...}. Only a text that is not a JSON
// object is refused; then `problem` ends a sentence that starts with the
// file's path ("is not valid JSON (...)").
std::optional<PrefsContent> ParsePrefsText(const std::string& text, std::string& problem);

// Writes {"Key": value, ...} from integers and kept JSON texts (a kept text
// wins over an integer of the same key: it is what the file held).
std::string FormatPrefsText(const std::map<std::string, int, std::less<>>& values,
                            const std::map<std::string, std::string, std::less<>>& kept);

// A stored key's usable values; one outside them reads as the nearest bound.
struct PrefsKeyRange {
    int min = 0;
    int max = 0;
};

class PrefsStore {
  public:
    // Reads the file now. A file that is not a JSON object (or not a regular
    // file) is moved aside, never overwritten, and the backup generation, or
    // empty values, are used. A file the process may not read stays where it
    // is, and nothing is saved this run.
    explicit PrefsStore(std::string path);
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    bool HasKey(std::string_view key) const;

    // Sets and commits; false when the commit failed. A failed write is logged
    // (every time); the value is still kept in memory.
    bool SetInt(std::string_view key, int value);
    // Applies the entries in order, then commits them together in one write.
    bool SetInts(std::initializer_list<std::pair<std::string_view, int>> entries);

    // False while progress is not reaching the disk: the last commit failed,
    // or the file could not be read and is left alone. A later commit that
    // succeeds makes it true again.
    bool saving() const { return notSaving_.empty(); }
    // Why not, as a sentence for the log ("" while saving).
    const std::string& notSavingReason() const { return notSaving_; }

    const std::string& path() const { return path_; }
    // The previous generation, kept beside the file at each commit.
    std::string backupPath() const { return path_ + ".bak"; }

  private:
    using Values = std::map<std::string, int, std::less<>>;

    void Load();
    // Takes a generation's values, warning once for each key it cannot use.
    void Adopt(const std::string& file, PrefsContent content);
    void Assign(std::string_view key, int value);
    bool Commit();
    bool CommitFailed(const std::string& why);
    void LeaveUnreadable(const std::string& file, const std::string& problem);
    bool KeepBackup();
    // Moves an unusable file out of the way; false if it had to stay.
    bool MoveAside(const std::string& file, const std::string& problem);

    std::string path_;
    Values values_;
    // Values written back as they were read until the game sets their key:
    // the JSON text of each, by key.
    std::map<std::string, std::string, std::less<>> kept_;
    // Off when the file must stay as it is: an unusable file that could not
    // be moved aside, or one the process may not read.
    bool canSave_ = true;
    std::string blocked_;    // why canSave_ is off
    std::string notSaving_;  // why the progress is not reaching the disk now
};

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

    // The values a key may take, for every store opened after this: a stored
    // value outside them reads as the nearest bound, with one warning when
    // the file is read, and stays in the file until the key is set.
    static void SetKeyRange(std::string_view key, PrefsKeyRange range);
    static std::optional<PrefsKeyRange> KeyRange(std::string_view key);

    // Runs after each successful commit of any store. Where files reach lasting
    // storage only when told (the browser's IndexedDB), this tells it.
    static void SetCommittedHook(std::function<void()> hook);
};

}  // namespace haul
