#include "game/Check.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/core/DataError.h"
#include "engine/core/FileRead.h"
#include "engine/data/Assets.h"
#include "engine/data/BuildCheck.h"
#include "engine/services/GameAnalytics.h"
#include "game/Game.h"
#include "game/Startup.h"

#ifndef HAUL_DEFAULT_ASSETS
#define HAUL_DEFAULT_ASSETS "assets"
#endif

namespace haul {

namespace {

namespace fs = std::filesystem;

// Every .json file below `folder` of the assets, sorted.
std::vector<std::string> DataFilesUnder(const fs::path& root, const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root / folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e;
        if (it->is_regular_file(e) && it->path().extension() == ".json")
            files.push_back(it->path().lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// "<file>: rest" → rest; the message as it is when it starts otherwise.
std::string WithoutFile(const std::string& file, const std::string& message) {
    const std::string prefix = file + ": ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

// A message that only repeats, through an instance, a problem of a template
// that is listed in its own file.
bool RepeatsTemplate(const std::string& message, const std::set<std::string>& faulty,
                     const std::string& self = "") {
    for (const std::string& t : faulty)
        if (t != self && (message.find("template: " + t + ": ") != std::string::npos ||
                          message.find(": " + t + ": ") != std::string::npos))
            return true;
    return false;
}

int LineAt(const std::string& text, size_t offset) {
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// Where `"key"` followed by a colon first appears at or after `from`.
size_t FindKey(const std::string& text, const std::string& key, size_t from) {
    const std::string quoted = "\"" + key + "\"";
    for (size_t at = text.find(quoted, from); at != std::string::npos;
         at = text.find(quoted, at + 1)) {
        size_t next = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (next != std::string::npos && text[next] == ':') return at;
    }
    return std::string::npos;
}

// Where the object named `name` is written ("name": "<name>"), when exactly once.
size_t FindNamedOnce(const std::string& text, const std::string& name) {
    size_t found = std::string::npos;
    for (size_t at = FindKey(text, "name", 0); at != std::string::npos;
         at = FindKey(text, "name", at + 1)) {
        size_t colon = text.find(':', at + 6);
        size_t value = text.find_first_not_of(" \t\r\n", colon + 1);
        if (value == std::string::npos ||
            text.compare(value, name.size() + 2, "\"" + name + "\"") != 0)
            continue;
        if (found != std::string::npos) return std::string::npos;  // two: cannot tell
        found = at;
    }
    return found;
}

}  // namespace

int LineOfProblem(const std::string& text, const std::string& message) {
    // The JSON reader's own: "... at line L, column C".
    if (size_t at = message.find(" at line "); at != std::string::npos)
        return std::atoi(message.c_str() + at + 9);
    // "<object path>: <Component.field or key>: why", after the file.
    size_t first = message.find(": ");
    if (first == std::string::npos) return 0;
    size_t second = message.find(": ", first + 2);
    const std::string path = message.substr(0, first);
    const std::string field =
        second == std::string::npos ? std::string() : message.substr(first + 2, second - first - 2);
    // The last named part of the path that the text names once; an
    // instance's child is found by the instance's name.
    size_t object = std::string::npos;
    for (size_t end = path.size(); object == std::string::npos && end != 0;) {
        size_t slash = path.rfind('/', end - 1);
        size_t begin = slash == std::string::npos ? 0 : slash + 1;
        std::string part = path.substr(begin, end - begin);
        if (part.find('[') == std::string::npos) object = FindNamedOnce(text, part);
        if (slash == std::string::npos) break;
        end = slash;
    }
    if (object == std::string::npos) return 0;
    // The field's key ("MeshRenderer.mesh" → "mesh"; "overrides[...]" → "overrides")
    // before the next object's name.
    std::string key =
        field.substr(field.rfind('.') == std::string::npos ? 0 : field.rfind('.') + 1);
    key = key.substr(0, key.find('['));
    const size_t nextObject = FindKey(text, "name", object + 1);
    size_t at = key.empty() ? std::string::npos : FindKey(text, key, object);
    // A key before the object's name in its braces is missed; the object's line stands.
    if (at == std::string::npos || (nextObject != std::string::npos && at > nextObject))
        return LineAt(text, object);
    return LineAt(text, at);
}

std::vector<CheckedProblem> CheckAssets(const std::string& assetsDir) {
    RegisterAllComponents();
    std::vector<CheckedProblem> problems;
    std::set<std::string> seen;
    auto add = [&](const std::string& file, const std::string& message) {
        if (!seen.insert(message).second) return;  // the same problem found twice
        problems.push_back({file, 0, WithoutFile(file, message)});
    };
    std::unique_ptr<AssetDatabase> assets;
    try {
        assets = std::make_unique<AssetDatabase>(assetsDir);
    } catch (const DataError& e) {
        // project.json or build.json: nothing else can be read without them.
        std::string message = e.what();
        std::string file = message.substr(0, message.find(": "));
        add(file, message);
    }
    if (assets) {
        const fs::path root(assetsDir);
        std::vector<std::string> scenes;
        for (int i = 0; i < assets->sceneCount(); ++i) scenes.push_back(assets->scenePath(i));
        std::error_code ec;
        if (fs::exists(root / kStartupSetFile, ec)) scenes.push_back(kStartupSetFile);
        std::vector<std::string> templates = DataFilesUnder(root, "templates");
        for (const std::string& level : DataFilesUnder(root, "levels")) templates.push_back(level);

        // Every file on its own; a problem that only repeats, through an
        // instance, one of a template listed in its own right is left out,
        // so each is named once, where it is.
        std::vector<std::pair<std::string, std::vector<std::string>>> found;
        std::set<std::string> faulty;
        for (const std::string& t : templates) {
            found.emplace_back(t, assets->FileProblems(t));
            if (!found.back().second.empty()) faulty.insert(t);
        }
        for (const std::string& s : scenes) found.emplace_back(s, assets->FileProblems(s));
        for (const auto& [file, list] : found)
            for (const std::string& p : list)
                if (!RepeatsTemplate(WithoutFile(file, p), faulty, file)) add(file, p);
        // What the game needs of the build as a whole, and the rules of the
        // components as copied into each scene.
        for (const BuildProblem& p : CheckBuild(*assets, GameBuildNeeds({"", false})))
            if (!RepeatsTemplate(p.message, faulty)) add(p.file, p.message);
        try {
            GameAnalyticsConfig::Load(assets->Resolve("services/analytics.json"));
        } catch (const DataError& e) {
            add("services/analytics.json", e.what());
        }
    }
    // Lines, from each file's text.
    for (CheckedProblem& p : problems) {
        std::string text;
        if (ReadRegularFile((fs::path(assetsDir) / p.file).string(), text, size_t{64} << 20)
                .error == 0)
            p.line = LineOfProblem(text, p.text);
    }
    return problems;
}

int RunCheck(const std::string& assets, std::FILE* out) {
    const std::string assetsDir = assets.empty() ? HAUL_DEFAULT_ASSETS : assets;
    std::vector<CheckedProblem> problems = CheckAssets(assetsDir);
    std::set<std::string> files;
    for (const CheckedProblem& p : problems) {
        files.insert(p.file);
        if (p.line > 0)
            std::fprintf(out, "%s:%d: %s\n", p.file.c_str(), p.line, p.text.c_str());
        else
            std::fprintf(out, "%s: %s\n", p.file.c_str(), p.text.c_str());
    }
    if (problems.empty())
        std::fprintf(out, "%s: no problems\n", assetsDir.c_str());
    else
        std::fprintf(out, "%zu problem%s in %zu file%s\n", problems.size(),
                     problems.size() == 1 ? "" : "s", files.size(), files.size() == 1 ? "" : "s");
    std::fflush(out);
    return problems.empty() ? 0 : 2;
}

}  // namespace haul
