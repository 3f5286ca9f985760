#include "engine/data/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace haul {

namespace {

// Far more than any real prefs file; a bigger one is garbage, not settings.
constexpr size_t kMaxFileBytes = 1 << 20;

std::string ErrorText(int err) {
    return std::strerror(err);
}

// Unusable files hold nothing the store can read and are moved aside;
// unreadable ones may hold good progress the process is not allowed to see
// (permissions, a failing disk), so they stay exactly where they are.
enum class ReadStatus { Missing, Valid, Unusable, Unreadable };

struct Generation {
    ReadStatus status = ReadStatus::Missing;
    PrefsContent content;
    std::string problem;  // why an unusable or unreadable file cannot be used
};

// Reads a whole regular file without blocking; 0 or an errno value.
int ReadWholeFile(const std::string& path, std::string& out, std::string* problem = nullptr) {
    FileReadResult r = ReadRegularFile(path, out, kMaxFileBytes);
    if (problem) *problem = r.problem;
    return r.error;
}

}  // namespace

std::optional<PrefsContent> ParsePrefsText(const std::string& text, std::string& problem) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." loses its tag.
        std::string why = e.what();
        if (size_t tag = why.find("] "); tag != std::string::npos) why = why.substr(tag + 2);
        problem = "is not valid JSON (" + why + ")";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        problem = "is not a JSON object of named integers";
        return std::nullopt;
    }
    PrefsContent content;
    for (const auto& [key, value] : doc.items()) {
        bool fits = false;
        int64_t number = 0;
        if (value.is_number_unsigned()) {
            const uint64_t u = value.get<uint64_t>();
            fits = u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
            number = static_cast<int64_t>(u);
        } else if (value.is_number_integer()) {
            number = value.get<int64_t>();
            fits = number >= std::numeric_limits<int32_t>::min() &&
                   number <= std::numeric_limits<int32_t>::max();
        }
        if (fits)
            content.values.insert_or_assign(key, static_cast<int>(number));
        else
            content.unreadable.insert_or_assign(
                key, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return content;
}

std::string FormatPrefsText(const std::map<std::string, int, std::less<>>& values,
                            const std::map<std::string, std::string, std::less<>>& kept) {
    // Both maps are sorted by key; they are merged into one sorted object.
    auto quoted = [](const std::string& key) {
        // A key that isn't UTF-8 is stored mangled rather than blocking every later save.
        return nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string out = "{";
    auto value = values.begin();
    auto keptValue = kept.begin();
    auto add = [&out](const std::string& member) {
        if (out.size() > 1) out += ',';
        out += member;
    };
    while (value != values.end() || keptValue != kept.end()) {
        const bool takeKept =
            value == values.end() || (keptValue != kept.end() && keptValue->first <= value->first);
        if (takeKept) {
            if (value != values.end() && value->first == keptValue->first) ++value;
            add(quoted(keptValue->first) + ":" + keptValue->second);
            ++keptValue;
        } else {
            add(quoted(value->first) + ":" + std::to_string(value->second));
            ++value;
        }
    }
    return out + "}\n";
}

namespace {

Generation ReadGeneration(const std::string& path) {
    Generation gen;
    std::string text;
    const int err = ReadWholeFile(path, text, &gen.problem);
    if (err == ENOENT || err == ENOTDIR) return gen;
    if (err == EISDIR || err == EINVAL || err == EFBIG) {
        gen.status = ReadStatus::Unusable;  // a folder, a FIFO or device, a huge file
        return gen;
    }
    if (err != 0) {
        gen.status = ReadStatus::Unreadable;
        return gen;
    }
    if (auto content = ParsePrefsText(text, gen.problem)) {
        gen.status = ReadStatus::Valid;
        gen.content = std::move(*content);
    } else {
        gen.status = ReadStatus::Unusable;
    }
    return gen;
}

// Uses lstat so that a dangling symbolic link still counts as taking the name.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes a fresh file and flushes it to the disk; 0 or an errno value.
int WriteDurably(const std::string& path, const std::string& bytes) {
    // Unlink first so a stale hard link to a live generation is never truncated.
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if something took the name after the unlink, so existing content
    // is never written into.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        // write may store fewer bytes than asked, so the loop continues from the first unwritten
        // byte.
        done += static_cast<size_t>(n);
    }
    // The flush comes before the caller's rename; otherwise a crash could leave the final name
    // pointing at data that never reached the disk. The first error is the one reported, and the
    // descriptor is closed in either case.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// Makes renames in `dir` durable; 0 or an errno value.
int SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    // Some filesystems can't sync a directory at all; that is not a failed save.
    if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
    ::close(fd);
    return err;
}

// A bare file name has an empty parent, which becomes "." so that it can be created and opened:
// "prefs.json" gives ".", "a/prefs.json" gives "a".
std::string DirectoryOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Built on first use, so code running during static initialization can set the hook regardless of
// the order in which source files are initialized.
std::function<void()>& CommittedHook() {
    static std::function<void()> hook;
    return hook;
}

std::unique_ptr<PrefsStore>& CurrentStore() {
    static std::unique_ptr<PrefsStore> store;
    return store;
}

PrefsStore& RequireStore() {
    PrefsStore* store = CurrentStore().get();
    if (!store) throw std::logic_error("Prefs used before Prefs::Open(path) chose a file");
    return *store;
}

}  // namespace

PrefsStore::PrefsStore(std::string path) : path_(std::move(path)) {
    Load();
}

void PrefsStore::Load() {
    // A commit killed between writing and renaming leaves its temporary file;
    // the generation it held never became current, so it is not read.
    for (const std::string& leftover : {path_ + ".tmp", backupPath() + ".tmp"}) {
        if (!Exists(leftover)) continue;
        if (::unlink(leftover.c_str()) == 0)
            Log::Info("prefs: removed " + leftover + ", left by an interrupted save");
        else
            Log::Error("prefs: cannot remove " + leftover +
                       ", left by an interrupted save: " + ErrorText(errno));
    }
    Generation current = ReadGeneration(path_);
    if (current.status == ReadStatus::Valid) {
        Adopt(path_, std::move(current.content));
        return;
    }
    if (current.status == ReadStatus::Unreadable) {
        LeaveUnreadable(path_, current.problem);
        return;
    }
    if (current.status == ReadStatus::Unusable) {
        canSave_ = MoveAside(path_, current.problem) && canSave_;
    }

    const std::string backup = backupPath();
    Generation previous = ReadGeneration(backup);
    if (previous.status == ReadStatus::Valid) {
        Log::Info("prefs: using the backup " + backup + " for " + path_);
        Adopt(backup, std::move(previous.content));
        return;
    }
    if (previous.status == ReadStatus::Unusable) {
        canSave_ = MoveAside(backup, previous.problem) && canSave_;
    } else if (previous.status == ReadStatus::Unreadable) {
        LeaveUnreadable(backup, previous.problem);
    }
    if (!canSave_ && blocked_.empty()) {
        blocked_ = "an unusable file there could not be moved aside";
        notSaving_ = blocked_;
    }
    values_.clear();
}

void PrefsStore::LeaveUnreadable(const std::string& file, const std::string& problem) {
    // Saving would replace (or, for the backup, rotate away) progress that
    // may be perfectly good; the run plays on with nothing saved.
    canSave_ = false;
    blocked_ = file + " " + problem + "; it is left as it is";
    notSaving_ = blocked_;
    Log::Error("prefs: " + blocked_ + ", and progress is not saved this run");
}

void PrefsStore::Adopt(const std::string& file, PrefsContent content) {
    values_ = std::move(content.values);
    kept_ = std::move(content.unreadable);
    for (const auto& [key, text] : kept_)
        Log::Info("prefs: warning: " + file + " holds a value for \"" + key +
                  "\" that is not a 32-bit integer (" + text +
                  "); it is ignored, and kept in the file until the game sets \"" + key + "\"");
    for (auto& [key, value] : values_) {
        const std::optional<PrefsKeyRange> range = Prefs::KeyRange(key);
        if (!range || (value >= range->min && value <= range->max)) continue;
        const int used = std::clamp(value, range->min, range->max);
        Log::Info("prefs: warning: " + file + " holds \"" + key + "\" " + std::to_string(value) +
                  ", outside " + std::to_string(range->min) + ".." + std::to_string(range->max) +
                  "; it is read as " + std::to_string(used) +
                  ", and kept in the file until the game sets \"" + key + "\"");
        kept_.insert_or_assign(key, std::to_string(value));
        value = used;
    }
}

bool PrefsStore::MoveAside(const std::string& file, const std::string& problem) {
    const std::string stem = file + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string aside = stem;
    // rename silently replaces an existing target, so a free name is sought first: a second bad
    // file within the same second gets the suffix "-1", a third "-2".
    for (int n = 1; Exists(aside); ++n) aside = stem + "-" + std::to_string(n);
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        // errno is copied at once, because building the message and logging may change it.
        const int err = errno;
        Log::Error("prefs: " + file + " " + problem + ", and it cannot be moved to " + aside +
                   ": " + ErrorText(err) + "; changes will not be saved");
        return false;
    }
    Log::Error("prefs: " + file + " " + problem + "; it was moved to " + aside);
    return true;
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool PrefsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PrefsStore::Assign(std::string_view key, int value) {
    // The game's own value replaces whatever the file held for the key.
    if (auto kept = kept_.find(key); kept != kept_.end()) kept_.erase(kept);
    auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
}

bool PrefsStore::SetInt(std::string_view key, int value) {
    Assign(key, value);
    return Commit();
}

bool PrefsStore::SetInts(std::initializer_list<std::pair<std::string_view, int>> entries) {
    for (const auto& [key, value] : entries) Assign(key, value);
    return Commit();
}

// Keeps the file about to be replaced as the backup. The backup is swapped in
// by rename, so at every instant it is either the older or the newer generation.
bool PrefsStore::KeepBackup() {
    if (!Exists(path_)) return true;  // first save: nothing to keep
    const std::string backup = backupPath();
    const std::string staging = backup + ".tmp";
    ::unlink(staging.c_str());
    // The link gives the current file a second name without copying. When Commit later renames the
    // new file over path_, the old bytes live on under the backup name.
    if (::link(path_.c_str(), staging.c_str()) != 0) {
        // No hard links on this filesystem: copy the bytes instead.
        std::string bytes;
        int err = ReadWholeFile(path_, bytes);
        if (err == 0) err = WriteDurably(staging, bytes);
        if (err != 0) {
            ::unlink(staging.c_str());
            Log::Error("prefs: cannot keep a backup of " + path_ + " in " + staging + ": " +
                       ErrorText(err));
            return false;
        }
    }
    if (::rename(staging.c_str(), backup.c_str()) != 0) {
        const int err = errno;
        ::unlink(staging.c_str());
        Log::Error("prefs: cannot keep a backup of " + path_ + " as " + backup + ": " +
                   ErrorText(err));
        return false;
    }
    return true;
}

bool PrefsStore::CommitFailed(const std::string& why) {
    // Said on every failed save, not only the first: each one is progress lost.
    notSaving_ = why;
    Log::Error("prefs: " + why + "; progress is not being saved");
    return false;
}

bool PrefsStore::Commit() {
    if (!canSave_) return CommitFailed("not saving " + path_ + ": " + blocked_);
    const std::string dir = DirectoryOf(path_);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return CommitFailed("cannot save " + path_ + ": cannot create " + dir + ": " +
                            ec.message());

    const std::string text = FormatPrefsText(values_, kept_);
    const std::string temp = path_ + ".tmp";
    if (const int err = WriteDurably(temp, text); err != 0) {
        ::unlink(temp.c_str());
        return CommitFailed("cannot save " + path_ + ": writing " + temp + ": " + ErrorText(err));
    }
    // A missing backup only costs the older generation; the save itself still goes on.
    KeepBackup();
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return CommitFailed("cannot save " + path_ + ": renaming " + temp + ": " + ErrorText(err));
    }
    if (const int err = SyncDirectory(dir); err != 0)
        return CommitFailed("saved " + path_ + " but cannot flush " + dir + ": " + ErrorText(err));
    if (!notSaving_.empty()) Log::Info("prefs: saving " + path_ + " again");
    notSaving_.clear();
    if (CommittedHook()) CommittedHook()();
    return true;
}

std::string PrefsPathProblem(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link is judged by its target.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
        if (!S_ISREG(st.st_mode)) return "is not a regular file (a FIFO, socket or device)";
        return "";
    }
    // The nearest part of the path that exists must be a folder.
    for (std::filesystem::path p = std::filesystem::path(path).parent_path(); !p.empty();
         p = p.parent_path()) {
        // For /x/a/prefs.json where /x is a regular file, the walk tries /x/a, then finds /x and
        // names it as the obstacle.
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return "cannot be made: " + p.string() + " is not a folder";
            return "";
        }
        // The root is its own parent, so without this check the loop would never end there.
        if (p == p.parent_path()) break;
    }
    return "";
}

std::string DefaultPrefsPath() {
    // Relative values are ignored, as the XDG base directory rules ask.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/haul/prefs.json";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/haul/prefs.json";
    return "haul/prefs.json";
}

namespace {
std::map<std::string, PrefsKeyRange, std::less<>>& KeyRanges() {
    static std::map<std::string, PrefsKeyRange, std::less<>> ranges;
    return ranges;
}
}  // namespace

void Prefs::SetKeyRange(std::string_view key, PrefsKeyRange range) {
    KeyRanges().insert_or_assign(std::string(key), range);
}

std::optional<PrefsKeyRange> Prefs::KeyRange(std::string_view key) {
    auto it = KeyRanges().find(key);
    if (it == KeyRanges().end()) return std::nullopt;
    return it->second;
}

void Prefs::SetCommittedHook(std::function<void()> hook) {
    CommittedHook() = std::move(hook);
}

void Prefs::Open(const std::string& path) {
    // The new store is loaded before the old one is destroyed. Pointers obtained earlier from
    // Current() dangle afterwards.
    CurrentStore() = std::make_unique<PrefsStore>(path);
}

PrefsStore* Prefs::Current() {
    return CurrentStore().get();
}

int Prefs::GetInt(std::string_view key, int def) {
    return RequireStore().GetInt(key, def);
}

void Prefs::SetInt(std::string_view key, int value) {
    RequireStore().SetInt(key, value);
}

void Prefs::SetInts(std::initializer_list<std::pair<std::string_view, int>> entries) {
    RequireStore().SetInts(entries);
}

}  // namespace haul
