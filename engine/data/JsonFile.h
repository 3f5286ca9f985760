#pragma once
// Reading data files as JSON (inside engine/data only; other code sees
// DataValue). A malformed file is reported with its line and column.
#include <nlohmann/json.hpp>

#include <string>

namespace haul {

using Json = nlohmann::json;

// Deeper nesting than this is refused as "nested too deeply": values are
// walked recursively, and a scene tree a person edits never comes close.
constexpr int kMaxJsonDepth = 128;
// Larger data files are refused unread.
constexpr size_t kMaxDataFileBytes = size_t{64} << 20;

// Throws DataError "<shown>: cannot open the file ..." (missing, a folder, a
// FIFO: only regular files are read, without ever blocking), "<shown>: nested
// too deeply at line L, column C", "<shown>: number out of range at ..." or
// "<shown>: malformed JSON at line L, column C: <what the parser says>".
Json ReadJsonFile(const std::string& fullPath, const std::string& shownPath);
// The same for text already in memory.
Json ParseJsonText(const std::string& text, const std::string& shownPath);

// A JSON text that survives any bytes a name or label holds at run time.
std::string Quote(const std::string& s);

}  // namespace haul
