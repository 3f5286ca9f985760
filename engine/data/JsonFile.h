#pragma once
// Reading data files as JSON (inside engine/data only; other code sees
// DataValue). A malformed file is reported with its line and column.
#include <nlohmann/json.hpp>

#include <string>

namespace haul {

using Json = nlohmann::json;

// Throws DataError "<shown>: cannot open the file" or
// "<shown>: malformed JSON at line L, column C: <what the parser says>".
Json ReadJsonFile(const std::string& fullPath, const std::string& shownPath);
// The same for text already in memory.
Json ParseJsonText(const std::string& text, const std::string& shownPath);

// A JSON text that survives any bytes a name or label holds at run time.
std::string Quote(const std::string& s);

}  // namespace haul
