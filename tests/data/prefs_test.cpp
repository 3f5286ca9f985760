/*
 * Tests a store of named integers kept in a JSON file: what it reads, what it leaves on disk and
 * what it logs. Most tests plant files at the fixture's path, open a store on them, and then check
 * its values, the neighbouring files and the captured log. The main file holds the newest commit
 * and the `.bak` beside it the one before, so many cases turn on which of the two was read. The
 * current store, the commit hook and the key ranges belong to the process rather than to a
 * fixture, so they can outlast a test. Checks that need another user, a killed writer or a process
 * with no open store run in a child process.
 */
#include "engine/data/Prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

// A failed ASSERT_TRUE returns from this helper only, so the calling test still runs on after it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadText(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a comparison with non-empty text
    // also shows that the file exists.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Logging to stderr is switched off for the length of each test and back on in TearDown, because
// the setting is static and would otherwise carry over to later tests.
class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "prefs.json";
        Log::SetStderr(false);
    }
    void TearDown() override { Log::SetStderr(true); }

    std::string Backup() const { return path_ + ".bak"; }

    // Files that an unusable `file` was moved to.
    std::vector<std::string> MovedAside(const std::string& file) const {
        const std::string prefix = fs::path(file).filename().string() + ".corrupt-";
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            // `rfind` from position 0 is a starts-with test. The prefix `prefs.json.corrupt-` does
            // not match `prefs.json.bak.corrupt-...`, so files set aside from the main path and
            // from the backup are counted apart.
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    // Opens a copy of one generation file on its own, so only its bytes count.
    std::unique_ptr<PrefsStore> OpenCopyOf(const std::string& file, const std::string& name) {
        // `/` binds before `+`, so the name "current" gives the folder `copy-current` inside the
        // test's directory. No `.bak` lies beside the copy, so a fallback cannot supply values
        // that the copied file lacks.
        const std::string copyDir = dir_ / "copy-" + name;
        fs::create_directories(copyDir);
        fs::copy_file(file, copyDir + "/prefs.json", fs::copy_options::overwrite_existing);
        return std::make_unique<PrefsStore>(copyDir + "/prefs.json");
    }

    testrun::TempDir dir_{"haul-prefs"};
    std::string path_;
};

TEST_F(PrefsTest, MissingFileGivesDefaultsWithoutCreatingIt) {
    // The capture has to begin before the store is built, since the constructor reads the file and
    // reports what is wrong with it.
    Log::Capture cap;
    PrefsStore store(path_);
    EXPECT_EQ(store.GetInt("Money"), 0);
    EXPECT_EQ(store.GetInt("Money", 7), 7);
    EXPECT_FALSE(store.HasKey("Money"));
    EXPECT_EQ(store.path(), path_);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(cap.ErrorCount(), 0);
}

TEST_F(PrefsTest, ReadsTheFileShapeAndRoundTripsThroughReopen) {
    WriteText(path_, R"({"Money": 120, "Upg": 1})");
    {
        PrefsStore store(path_);
        EXPECT_EQ(store.GetInt("Money"), 120);
        // The stored 1 wins over the default of 5, which counts only when the key is absent.
        EXPECT_EQ(store.GetInt("Upg", 5), 1);
        EXPECT_TRUE(store.HasKey("Upg"));
        store.SetInt("Money", 150);
        store.SetInt("Lo", INT_MIN);
        store.SetInt("Hi", INT_MAX);
        store.SetInt("Neg", -3);
    }
    Log::Capture cap;
    PrefsStore reopened(path_);
    EXPECT_EQ(reopened.GetInt("Money"), 150);
    EXPECT_EQ(reopened.GetInt("Upg"), 1);
    EXPECT_EQ(reopened.GetInt("Lo"), INT_MIN);
    EXPECT_EQ(reopened.GetInt("Hi"), INT_MAX);
    EXPECT_EQ(reopened.GetInt("Neg"), -3);
    EXPECT_EQ(cap.ErrorCount(), 0);
}

TEST_F(PrefsTest, CreatesMissingParentDirectories) {
    const std::string nested = dir_ / "a/b/prefs.json";
    // Each temporary store is gone at the end of its statement, so the second one can know the 9
    // only from the disk.
    PrefsStore(nested).SetInt("Money", 9);
    EXPECT_EQ(PrefsStore(nested).GetInt("Money"), 9);
}

TEST_F(PrefsTest, SetIntsCommitsAllKeysInOneGeneration) {
    PrefsStore store(path_);
    // This first commit gives the later one a generation to back up; if SetInts were the first
    // save there would be no backup to open.
    store.SetInt("X", 0);
    store.SetInts({{"A", 1}, {"B", 2}, {"A", 3}});
    EXPECT_EQ(store.GetInt("A"), 3);  // applied in the given order

    auto current = OpenCopyOf(path_, "current");
    EXPECT_EQ(current->GetInt("A"), 3);
    EXPECT_EQ(current->GetInt("B"), 2);
    // One commit: the generation before it holds neither key.
    auto previous = OpenCopyOf(Backup(), "previous");
    // A commit for each pair would have left A 1 and B 2 in the backup, from just before the final
    // A 3.
    EXPECT_TRUE(previous->HasKey("X"));
    EXPECT_FALSE(previous->HasKey("A"));
    EXPECT_FALSE(previous->HasKey("B"));
}

TEST_F(PrefsTest, BackupHoldsThePreviousGeneration) {
    PrefsStore store(path_);
    store.SetInt("A", 1);
    EXPECT_FALSE(fs::exists(Backup()));  // the first save has nothing before it
    store.SetInt("A", 2);
    store.SetInt("A", 3);
    // The second save puts 1 in the backup; the third replaces it with 2, and 1 is then in neither
    // file.
    EXPECT_EQ(OpenCopyOf(path_, "current")->GetInt("A"), 3);
    EXPECT_EQ(OpenCopyOf(Backup(), "previous")->GetInt("A"), 2);
}

TEST_F(PrefsTest, MissingMainFileFallsBackToTheBackup) {
    WriteText(Backup(), R"({"Money": 40})");
    Log::Capture cap;
    // An absent main file is not an error: the value comes from the backup and no error is logged.
    PrefsStore store(path_);
    EXPECT_EQ(store.GetInt("Money"), 40);
    EXPECT_EQ(cap.ErrorCount(), 0);
}

// `name` labels a failure in the trace and `text` is the whole content of the file. An empty file
// counts as bad, whereas a missing one does not.
struct BadFile {
    const char* name;
    const char* text;
};

// Files that are not a JSON object of named values at all: nothing in them
// can be read, so they are moved aside.
const BadFile kBadFiles[] = {
    {"malformed", R"({"Money": 12)"},
    {"empty", ""},
    {"trailing garbage", R"({"Money": 12} x)"},
    {"array", "[1, 2]"},
    {"bare number", "120"},
    {"string", R"("Money")"},
};

TEST_F(PrefsTest, Int32LimitsAreValid) {
    // These are the last values accepted at either end; one step beyond each, 2147483648 and
    // -2147483649, is among the ignored values tested further down.
    WriteText(path_, R"({"Lo": -2147483648, "Hi": 2147483647})");
    Log::Capture cap;
    PrefsStore store(path_);
    EXPECT_EQ(store.GetInt("Lo"), INT_MIN);
    EXPECT_EQ(store.GetInt("Hi"), INT_MAX);
    EXPECT_EQ(cap.ErrorCount(), 0);
    EXPECT_TRUE(MovedAside(path_).empty());
}

TEST_F(PrefsTest, BadMainFileIsMovedAsideAndTheBackupIsUsed) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        // The cases share one directory, so it is emptied first; otherwise files set aside by
        // earlier cases would spoil the count of exactly one.
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        WriteText(path_, bad.text);
        WriteText(Backup(), R"({"Money": 50})");

        Log::Capture cap;
        PrefsStore store(path_);
        EXPECT_EQ(store.GetInt("Money"), 50);
        // Opening does not write the backup's values to the main path. That path stays vacant
        // until the next save.
        EXPECT_FALSE(fs::exists(path_));
        const std::vector<std::string> aside = MovedAside(path_);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), bad.text);
        EXPECT_EQ(cap.ErrorCount(), 1);
        EXPECT_TRUE(cap.Contains(path_));
        EXPECT_TRUE(cap.Contains(aside[0]));

        // Saving afterwards leaves the bad file as it was.
        store.SetInt("Money", 60);
        EXPECT_EQ(ReadText(aside[0]), bad.text);
        EXPECT_EQ(PrefsStore(path_).GetInt("Money"), 60);
    }
}

TEST_F(PrefsTest, BadMainWithoutAGoodBackupGivesDefaults) {
    struct Case {
        const char* name;
        std::optional<std::string> backup;  // none: no backup file
    };
    // The bad backup is valid JSON but an array rather than an object, so it is refused in the
    // same way as the main file.
    const Case cases[] = {{"no backup", std::nullopt}, {"bad backup", std::string(R"(["lots"])")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        WriteText(path_, "{not json");
        if (c.backup) WriteText(Backup(), *c.backup);

        Log::Capture cap;
        PrefsStore store(path_);
        EXPECT_FALSE(store.HasKey("Money"));
        EXPECT_EQ(store.GetInt("Money", -1), -1);
        ASSERT_EQ(MovedAside(path_).size(), 1u);
        EXPECT_EQ(ReadText(MovedAside(path_)[0]), "{not json");
        // A missing backup adds no error, so the totals are one file aside and one error without a
        // backup, and two of each with a bad one.
        const int backupsAside = c.backup ? 1 : 0;
        ASSERT_EQ(MovedAside(Backup()).size(), static_cast<size_t>(backupsAside));
        if (c.backup) {
            EXPECT_EQ(ReadText(MovedAside(Backup())[0]), *c.backup);
            EXPECT_TRUE(cap.Contains(Backup()));
        }
        EXPECT_EQ(cap.ErrorCount(), 1 + backupsAside);
        EXPECT_FALSE(fs::exists(Backup()));
    }
}

TEST_F(PrefsTest, RepeatedBadFilesGetDistinctNamesAside) {
    for (int i = 0; i < 3; ++i) {
        WriteText(path_, "garbage " + std::to_string(i));
        // The file is moved aside while the store is being built, which frees the path for the
        // next round. A reused name would overwrite an earlier file and leave fewer than three
        // texts.
        PrefsStore store(path_);
    }
    std::vector<std::string> texts;
    for (const std::string& aside : MovedAside(path_)) texts.push_back(ReadText(aside));
    // Directory iteration has no set order, so the texts are sorted before they are compared.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

TEST_F(PrefsTest, UnreadableMainFileIsMovedAside) {
    fs::create_directories(path_);  // a directory where the file should be
    Log::Capture cap;
    PrefsStore store(path_);
    EXPECT_EQ(store.GetInt("Money"), 0);
    ASSERT_EQ(MovedAside(path_).size(), 1u);
    // The directory itself is renamed, not emptied or deleted, and that frees the path for the
    // save below.
    EXPECT_TRUE(fs::is_directory(MovedAside(path_)[0]));
    EXPECT_EQ(cap.ErrorCount(), 1);
    store.SetInt("Money", 3);
    EXPECT_EQ(PrefsStore(path_).GetInt("Money"), 3);
}

TEST_F(PrefsTest, AFifoAtThePathIsSetAsideWithoutBlocking) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    Log::Capture cap;
    PrefsStore store(path_);  // would wait for a writer for ever if opened blocking
    EXPECT_EQ(store.GetInt("Money"), 0);
    EXPECT_TRUE(cap.Contains("is a FIFO, not a regular file; it was moved to"));
    // With the FIFO out of the way the save can create a regular file, which the second store then
    // reads.
    store.SetInt("Money", 4);
    EXPECT_EQ(PrefsStore(path_).GetInt("Money"), 4);
}

TEST_F(PrefsTest, TempFilesOfAnInterruptedSaveAreRemovedUnread) {
    WriteText(path_, R"({"Money": 5})");
    WriteText(path_ + ".tmp", R"({"Money": 7})");
    WriteText(Backup() + ".tmp", R"({"Money": 6})");
    Log::Capture cap;
    PrefsStore store(path_);
    // The three files hold 5, 6 and 7, so the value read tells which one was used: neither
    // temporary file may count, even though both hold valid JSON.
    EXPECT_EQ(store.GetInt("Money"), 5);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    EXPECT_FALSE(fs::exists(Backup() + ".tmp"));
    EXPECT_TRUE(cap.Contains("removed " + path_ + ".tmp, left by an interrupted save"));
    EXPECT_EQ(cap.ErrorCount(), 0);
}

TEST(PrefsText, RefusalsSayWhyInASentenceAfterThePath) {
    // The bracketed details are the JSON library's own wording, so these strings depend on it.
    // 1e999 does not fit a double, which the parser refuses, so the whole text fails; a long
    // integer such as 99999999999999999999999 is parsed as a double and costs only its own key.
    struct Case {
        const char* text;
        const char* problem;
    } cases[] = {
        {"[1]", "is not a JSON object of named integers"},
        {"{",
         "is not valid JSON (parse error at line 1, column 2: syntax error while parsing "
         "object key - unexpected end of input; expected string literal)"},
        {R"({"Money": 1e999})", "is not valid JSON (number overflow parsing '1e999')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        EXPECT_FALSE(ParsePrefsText(c.text, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(PrefsPath, OnlyARegularFileOrAPlaceForOneWillDo) {
    const testrun::TempDir tmp("haul-prefs-path");
    const fs::path& dir = tmp.path();
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is checked.
    std::ofstream(dir / "file") << "{}";
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(PrefsPathProblem((dir / "file").string()), "");
    // An empty result means the path will do. Parent folders that do not exist yet are no
    // obstacle.
    EXPECT_EQ(PrefsPathProblem((dir / "new/deeper/prefs.json").string()), "");
    EXPECT_EQ(PrefsPathProblem((dir / "folder").string()), "is a folder, not a file");
    EXPECT_EQ(PrefsPathProblem((dir / "fifo").string()),
              "is not a regular file (a FIFO, socket or device)");
    // The message names the ancestor that is in the way, `file`, and not the direct parent
    // `file/x`.
    EXPECT_EQ(PrefsPathProblem((dir / "file/x/prefs.json").string()),
              "cannot be made: " + (dir / "file").string() + " is not a folder");
    fs::remove_all(dir);
}

TEST_F(PrefsTest, WriteFailureIsLoggedAndKeepsTheValue) {
    // A regular file in the place of a parent folder makes the save fail for every user, root
    // included, which permission bits would not do.
    WriteText(dir_ / "blocker", "a file, not a directory");
    const std::string unwritable = dir_ / "blocker/prefs.json";
    PrefsStore store(unwritable);
    // Started after the store is built, so it counts errors from the saves alone: two calls give
    // two errors, although the second call carries two keys.
    Log::Capture cap;
    store.SetInt("Money", 120);
    store.SetInts({{"Upg", 2}, {"Money", 130}});
    EXPECT_EQ(store.GetInt("Money"), 130);
    EXPECT_EQ(store.GetInt("Upg"), 2);
    EXPECT_EQ(cap.ErrorCount(), 2);
    EXPECT_TRUE(cap.Contains(unwritable));
    EXPECT_TRUE(cap.Contains(std::strerror(ENOTDIR)));
}

TEST_F(PrefsTest, FacadeUsesTheStoreLastOpened) {
    const std::string other = dir_ / "other/prefs.json";
    Prefs::Open(path_);
    // Fatal on failure, because the next line dereferences the pointer.
    ASSERT_NE(Prefs::Current(), nullptr);
    EXPECT_EQ(Prefs::Current()->path(), path_);
    Prefs::SetInt("Money", 120);
    Prefs::SetInts({{"Upg", 1}, {"Lvl", 4}});
    EXPECT_EQ(Prefs::GetInt("Money"), 120);
    // A separate store finds the value while the facade's own is still open, so a set through the
    // facade is on disk when it returns.
    EXPECT_EQ(PrefsStore(path_).GetInt("Lvl"), 4);

    Prefs::Open(other);
    EXPECT_EQ(Prefs::Current()->path(), other);
    // The other file does not exist, so the default comes back: values do not carry over from the
    // store opened before.
    EXPECT_EQ(Prefs::GetInt("Money", -1), -1);
    Prefs::Open(path_);
    EXPECT_EQ(Prefs::GetInt("Upg"), 1);
}

// The hook sees each commit that reached the file, after it is there, and
// none that failed.
TEST_F(PrefsTest, CommittedHookRunsAfterEachSuccessfulCommitOnly) {
    std::vector<int> seen;  // the saved Money as the hook finds it on disk
    // The hook is set for the process, not for one store, so it runs for stores that are built
    // directly. It opens a second store but only reads from it; a save in here would call the hook
    // again.
    Prefs::SetCommittedHook([this, &seen] { seen.push_back(PrefsStore(path_).GetInt("Money")); });
    PrefsStore store(path_);
    store.SetInt("Money", 10);
    store.SetInts({{"Money", 20}, {"Upg", 1}});
    EXPECT_EQ(seen, (std::vector<int>{10, 20}));

    WriteText(dir_ / "blocker", "a file, not a directory");
    PrefsStore unwritable(dir_ / "blocker/prefs.json");
    {
        Log::Capture cap;
        unwritable.SetInt("Money", 30);
        EXPECT_EQ(cap.ErrorCount(), 1);
    }
    EXPECT_EQ(seen.size(), 2u);
    // The hook refers to the local `seen` and to this fixture, so it must be cleared before the
    // test ends or a later commit would use dead objects.
    Prefs::SetCommittedHook(nullptr);
    store.SetInt("Money", 40);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(PrefsFacadeTest, ThrowsBeforeOpen) {
    // A fresh process, so no earlier test has opened a store.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The "threadsafe" style runs this test again in a newly started copy of the program. The exit
    // code carries the result: 0 when all three calls threw, 1 when one did not, 2 when a store
    // was already open.
    auto useBeforeOpen = [] {
        if (Prefs::Current() != nullptr) std::_Exit(2);
        int thrown = 0;
        try {
            Prefs::GetInt("Money");
        } catch (const std::logic_error& e) {
            // EXPECT_EXIT matches its pattern against the child's stderr, so the message has to be
            // printed there.
            std::cerr << e.what() << "\n";
            ++thrown;
        }
        try {
            Prefs::SetInt("Money", 1);
        } catch (const std::logic_error&) {
            ++thrown;
        }
        try {
            Prefs::SetInts({{"Money", 1}});
        } catch (const std::logic_error&) {
            ++thrown;
        }
        std::_Exit(thrown == 3 ? 0 : 1);
    };
    EXPECT_EXIT(useBeforeOpen(), ::testing::ExitedWithCode(0), "before Prefs::Open");
}

TEST(DefaultPrefsPathTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* expected;
    };
    // Only an absolute XDG_DATA_HOME is followed. Unset, empty and relative values all lead to
    // `.local/share` under HOME.
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/haul/prefs.json"},
        {nullptr, "/home/tester/.local/share/haul/prefs.json"},
        {"", "/home/tester/.local/share/haul/prefs.json"},
        {"relative/dir", "/home/tester/.local/share/haul/prefs.json"},
    };
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv and unsetenv may invalidate the pointers from getenv.
    // An empty optional means unset, which is restored differently from an empty string.
    const std::optional<std::string> savedXdg =
        oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    const std::optional<std::string> savedHome =
        oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

    ::setenv("HOME", "/home/tester", 1);
    for (const Case& c : cases) {
        if (c.xdg) {
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(DefaultPrefsPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }

    if (savedXdg) {
        ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    if (savedHome) {
        ::setenv("HOME", savedHome->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

// One value the store cannot use costs that key only: every other key reads,
// the file stays where it is, one warning names the key, and the value goes
// back into the file as it was until the game sets that key.
TEST_F(PrefsTest, AValueOfTheWrongKindIsIgnoredAndKeptNotTheWholeFile) {
    struct Case {
        const char* name;
        const char* value;  // the JSON of "Odd"'s value
    };
    // The notation decides, not the value: 2.0 and 9e2 are whole numbers but parse as floating
    // point, so they are ignored like 1.5. The last three are integers outside the int32 range.
    const Case cases[] = {
        {"string", R"("off")"},
        {"fraction", "1.5"},
        {"exponent", "9e2"},
        {"whole float", "2.0"},
        {"bool", "true"},
        {"null", "null"},
        {"object", R"({"a": [1]})"},
        {"above int32", "2147483648"},
        {"below int32", "-2147483649"},
        {"above int64", "99999999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        // For "fraction" this gives {"Money": 900, "Odd": 1.5, "Upg": 2}. Good keys on both sides
        // of the odd one show that reading goes on past it.
        const std::string text =
            std::string(R"({"Money": 900, "Odd": )") + c.value + R"(, "Upg": 2})";
        WriteText(path_, text);

        Log::Capture cap;
        PrefsStore store(path_);
        EXPECT_EQ(store.GetInt("Money"), 900);
        EXPECT_EQ(store.GetInt("Upg"), 2);
        EXPECT_FALSE(store.HasKey("Odd"));
        EXPECT_EQ(store.GetInt("Odd", -7), -7);
        EXPECT_TRUE(store.saving());
        EXPECT_TRUE(MovedAside(path_).empty());
        EXPECT_EQ(ReadText(path_), text) << "reading changes nothing";
        EXPECT_EQ(cap.ErrorCount(), 0);
        EXPECT_EQ(cap.Count("\"Odd\""), 1) << "one warning, naming the key";
        EXPECT_EQ(cap.Count("warning"), 1);

        // Another key's save writes the odd value back with its own.
        ASSERT_TRUE(store.SetInt("Upg", 3));
        // Parsed values are compared rather than text, since a save is free to change spacing and
        // key order.
        const nlohmann::json saved = nlohmann::json::parse(ReadText(path_));
        EXPECT_EQ(saved.at("Odd"), nlohmann::json::parse(c.value));
        EXPECT_EQ(saved.at("Money"), 900);
        EXPECT_EQ(saved.at("Upg"), 3);
        // The game's own value of the key replaces it.
        ASSERT_TRUE(store.SetInt("Odd", 4));
        EXPECT_EQ(nlohmann::json::parse(ReadText(path_)).at("Odd"), 4);
        PrefsStore reopened(path_);
        EXPECT_EQ(reopened.GetInt("Odd"), 4);
        EXPECT_EQ(reopened.GetInt("Upg"), 3);
    }
}

TEST_F(PrefsTest, EveryOddKeyIsWarnedAboutOnceAndTheBackupIsNotNeeded) {
    WriteText(path_, R"({"Money": 900, "Upg": 2, "Sound": "off", "Note": 1.5, "Wide": 9e2})");
    // The backup's 5 differs from the main file's 900, so a needless fallback would show in the
    // value.
    WriteText(Backup(), R"({"Money": 5})");
    Log::Capture cap;
    PrefsStore store(path_);
    EXPECT_EQ(store.GetInt("Money"), 900);
    EXPECT_EQ(store.GetInt("Upg"), 2);
    for (const char* key : {"\"Sound\"", "\"Note\"", "\"Wide\""})
        EXPECT_EQ(cap.Count(key), 1) << key;
    EXPECT_EQ(cap.Count("warning"), 3);
    EXPECT_FALSE(cap.Contains("backup"));
}

// A key with a declared range: a stored value outside it reads as the nearest
// bound with one warning, and the file keeps it until the key is set.
TEST_F(PrefsTest, AValueOutsideItsKeysRangeReadsAsTheBoundAndStaysUntilSet) {
    // Declared for the process rather than for a store, so it applies to both stores opened below.
    // Nothing here resets it, but no other test in this file uses the key.
    Prefs::SetKeyRange("Credit", {0, 1000});
    const std::string text = R"({"Credit": -5, "Other": -5, "Upg": 1})";
    WriteText(path_, text);
    Log::Capture cap;
    PrefsStore store(path_);
    // -5 lies below 0..1000 and reads as 0; further down, 5000 lies above it and reads as 1000.
    EXPECT_EQ(store.GetInt("Credit"), 0);
    EXPECT_EQ(store.GetInt("Other"), -5) << "a key without a range reads as stored";
    EXPECT_EQ(cap.Count("\"Credit\" -5, outside 0..1000; it is read as 0"), 1);
    EXPECT_EQ(cap.Count("warning"), 1);
    EXPECT_EQ(cap.ErrorCount(), 0);
    EXPECT_EQ(ReadText(path_), text);

    ASSERT_TRUE(store.SetInt("Upg", 2));
    // The store reads 0 for this key, yet saving another key writes back the original -5 and not
    // the bound.
    EXPECT_EQ(nlohmann::json::parse(ReadText(path_)).at("Credit"), -5) << "kept until set";
    ASSERT_TRUE(store.SetInt("Credit", 30));
    EXPECT_EQ(nlohmann::json::parse(ReadText(path_)).at("Credit"), 30);

    WriteText(path_, R"({"Credit": 5000})");
    EXPECT_EQ(PrefsStore(path_).GetInt("Credit"), 1000);
}

// A file the process may not read may hold good progress: it is neither
// renamed nor overwritten, the run plays on without saving, and says so.
// Root reads any file, so the check runs as an unprivileged user then.
TEST_F(PrefsTest, AFileThatMayNotBeReadIsLeftAloneAndNothingIsSaved) {
    const std::string text = R"({"Money": 700})";
    WriteText(path_, text);
    ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);  // so a rename or a write would succeed
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process may no longer change it.
        // Exit code 3 tells a failed switch of user apart from a failed check.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        Log::Capture cap;
        PrefsStore store(path_);
        int fails = 0;
        // Expectations recorded in a forked child are lost to the parent, so failures are counted
        // here and reported through the exit code.
        auto check = [&fails](bool ok, const char* what) {
            if (!ok) {
                std::fprintf(stderr, "failed: %s\n", what);
                ++fails;
            }
        };
        check(store.GetInt("Money", -1) == -1, "nothing read");
        check(!store.saving(), "not saving from the start");
        check(cap.Contains("cannot be opened: Permission denied; it is left as it is"),
              "the log says why");
        check(!store.SetInt("Money", 5), "a save fails");
        check(!store.SetInts({{"Money", 6}, {"Upg", 1}}), "every save fails");
        check(cap.Count("progress is not being saved") == 2, "each failure is said");
        check(store.GetInt("Money") == 6, "the run goes on with its values");
        // `_Exit` ends the child at once, without the fixture's teardown or the remaining tests,
        // which belong to the parent.
        std::_Exit(fails == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Restores read access first; without it ReadText would return an empty string for an
    // unprivileged user.
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    EXPECT_EQ(ReadText(path_), text);
    EXPECT_TRUE(MovedAside(path_).empty());
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    EXPECT_FALSE(fs::exists(Backup()));
}

// A save that fails for good is reported each time, the store says it is
// not saving, and a later save that works ends that.
TEST_F(PrefsTest, EveryFailedSaveIsReportedAndSavingResumesWhenItCan) {
    PrefsStore store(path_);
    ASSERT_TRUE(store.SetInt("Money", 10));
    EXPECT_TRUE(store.saving());
    // A directory cannot be opened as a file for writing, so each save fails here whatever rights
    // the user has.
    fs::create_directories(path_ + ".tmp");  // where the temporary file goes
    {
        Log::Capture cap;
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(store.SetInt("Money", 20 + i));
        EXPECT_FALSE(store.saving());
        EXPECT_NE(store.notSavingReason().find(path_ + ".tmp"), std::string::npos);
        EXPECT_EQ(cap.ErrorCount(), 3);
        EXPECT_EQ(cap.Count("progress is not being saved"), 3);
    }
    // The store itself has moved on to 22 in memory, while the file still holds the 10 committed
    // before the obstacle.
    EXPECT_EQ(PrefsStore(path_).GetInt("Money"), 10) << "the file holds the last commit";
    fs::remove_all(path_ + ".tmp");
    EXPECT_TRUE(store.SetInt("Money", 30));
    EXPECT_TRUE(store.saving());
    EXPECT_EQ(PrefsStore(path_).GetInt("Money"), 30);
}

// A child saves a counter in two keys as fast as it can and is killed at an
// arbitrary moment; whatever it leaves must read back whole.
TEST_F(PrefsTest, KilledMidCommitLeavesAWholeGeneration) {
    // The fixed seed repeats the sequence of pauses, though the point in a commit where the kill
    // lands still varies.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> pauseMs(20, 80);
    int lastSeen = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Created before the fork so that both processes share it; the child uses it to say that
        // its first commit is done.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            PrefsStore store(path_);
            bool told = false;
            // Counting resumes from the file left by the round before, or from 1 in the first
            // round. The loop has no exit, so the child ends only by the kill and does not return
            // into the test framework.
            for (int i = store.GetInt("A") + 1;; ++i) {
                // Both keys get the same number in one commit, so unequal values on reading back
                // would mean a torn or mixed state.
                store.SetInts({{"A", i}, {"B", i}});
                if (!told) {
                    // The parent's timer starts once one commit is known to be on disk.
                    told = ::write(ready[1], "x", 1) == 1;
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own write end, so if the child dies before committing, the
        // read returns 0 instead of waiting for ever.
        const bool committed = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (committed) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(rng)));
        // Killed whatever happened, so a failing round never leaves it running.
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(committed) << "the child never committed";
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(WTERMSIG(status), SIGKILL);

        Log::Capture cap;
        const std::string tag = std::to_string(round);
        // Copies are taken before a store opens the real path, because opening can remove or move
        // files. `copy_file` throws if the main file is absent, so the test also demands that it
        // exists wherever the kill fell.
        auto current = OpenCopyOf(path_, "main-" + tag);
        EXPECT_EQ(current->GetInt("A"), current->GetInt("B"));
        if (fs::exists(Backup())) {
            auto previous = OpenCopyOf(Backup(), "bak-" + tag);
            EXPECT_EQ(previous->GetInt("A"), previous->GetInt("B"));
            // The backup may be level with the main file but must not be ahead of it.
            EXPECT_LE(previous->GetInt("A"), current->GetInt("A"));
        }
        PrefsStore reopened(path_);
        EXPECT_EQ(reopened.GetInt("A"), reopened.GetInt("B"));
        // The round's first commit finished before the timer started.
        EXPECT_GT(reopened.GetInt("A"), lastSeen);
        lastSeen = reopened.GetInt("A");
        EXPECT_EQ(cap.ErrorCount(), 0);
        EXPECT_TRUE(MovedAside(path_).empty());
    }
}

}  // namespace
}  // namespace haul
