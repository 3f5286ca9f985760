/*
 * Renders the component registry as text, either as Markdown tables or as JSON. Both forms walk
 * the types in name order, take each field's default from a freshly created component and pair
 * fields with defaults by index. Nothing is cached here, so each call reads the registry as it
 * stands and creates the components anew.
 */
#include "engine/data/Describe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/LiveEdit.h"
#include "engine/data/Registry.h"

namespace haul {

namespace {

using Json = nlohmann::ordered_json;

// Keeps six significant digits, so 1234567 shows as 1.23457e+06; the JSON form does not round its
// limits this way.
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// "0..10000", "above 0", "above 0, at most 1e+06"; empty without limits.
std::string RangeText(const FieldLimits& l) {
    if (!l.set) return "";
    if (!l.minExclusive) return Number(l.min) + ".." + Number(l.max);
    std::string s = "above " + Number(l.min);
    // A maximum of 1e30 or more counts as no upper limit here, so min 0 with max 1e30 gives just
    // "above 0".
    if (l.max < 1e30) s += ", at most " + Number(l.max);
    return s;
}

// The types by name, so the list reads the same whatever the registration order.
std::vector<const ComponentType*> SortedTypes() {
    // The pointers are borrowed; the registry keeps ownership of the types.
    std::vector<const ComponentType*> types;
    for (const auto& t : ComponentRegistry::Instance().types()) types.push_back(t.get());
    std::sort(types.begin(), types.end(),
              [](const ComponentType* a, const ComponentType* b) { return a->name < b->name; });
    return types;
}

// Each field's value on a component made with no data: what a scene gets
// when it leaves the field out.
std::vector<std::string> Defaults(const ComponentType& type) {
    std::vector<std::string> out;
    // A type without a create function leaves `fresh` null. Its fields then get empty strings, so
    // the result still has one entry per field and callers can index it alongside type.fields.
    std::unique_ptr<Component> fresh = type.create ? type.create() : nullptr;
    for (const FieldInfo& f : type.fields) {
        std::string value;
        if (fresh) f.write(*fresh, value);
        out.push_back(std::move(value));
    }
    return out;
}

// Escapes the pipe, which would otherwise end a Markdown table cell: a|b becomes a\|b.
std::string Cell(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string DescribeComponentsMarkdown() {
    std::string md;
    for (const ComponentType* type : SortedTypes()) {
        md += "### " + type->name + "\n\n";
        if (type->fields.empty()) {
            md += "No fields.\n";
        } else {
            md += "| field | type | set by | range | default |\n";
            md += "|---|---|---|---|---|\n";
            std::vector<std::string> defaults = Defaults(*type);
            for (size_t i = 0; i < type->fields.size(); ++i) {
                const FieldInfo& f = type->fields[i];
                std::string range = RangeText(f.limits);
                md += "| `" + f.name + "` | " + Cell(f.typeName) + " | " +
                      (f.designerSet ? "designer" : "game (working state)") + " | " +
                      (range.empty() ? "" : Cell(range)) + " | `" +
                      Cell(CompactJsonText(defaults[i])) + "` |\n";
            }
        }
        if (!type->methods.empty()) {
            md += "\nMethods a button may call:";
            for (size_t i = 0; i < type->methods.size(); ++i)
                md += std::string(i ? ", " : " ") + "`" + type->methods[i].name + "`";
            md += ".\n";
        }
        md += "\n";
    }
    return md;
}

std::string DescribeComponentsJson() {
    // Starting from Json::array() makes an empty list print as [], where a default Json would
    // print null.
    Json components = Json::array();
    for (const ComponentType* type : SortedTypes()) {
        Json fields = Json::array();
        std::vector<std::string> defaults = Defaults(*type);
        for (size_t i = 0; i < type->fields.size(); ++i) {
            const FieldInfo& f = type->fields[i];
            Json field = {{"name", f.name},
                          {"type", f.typeName},
                          {"setBy", f.designerSet ? "designer" : "game"}};
            // Absent keys tell a reader that a bound does not exist: without limits there is no
            // min, and max is written only below 1e30.
            if (f.limits.set) {
                field["min"] = f.limits.min;
                if (f.limits.minExclusive) field["minExclusive"] = true;
                if (f.limits.max < 1e30) field["max"] = f.limits.max;
            }
            // A default the codec writes is JSON; keep it as such when it parses.
            Json value = Json::parse(CompactJsonText(defaults[i]), nullptr, false);
            // With exceptions turned off, text that fails to parse comes back as a discarded
            // value; the default is then stored as a JSON string, uncompacted.
            field["default"] = value.is_discarded() ? Json(defaults[i]) : value;
            fields.push_back(std::move(field));
        }
        Json methods = Json::array();
        for (const MethodInfo& m : type->methods) methods.push_back(m.name);
        components.push_back({{"type", type->name}, {"fields", fields}, {"methods", methods}});
    }
    return Json{{"components", components}}.dump(2) + "\n";
}

}  // namespace haul
