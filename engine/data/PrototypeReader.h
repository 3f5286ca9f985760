#pragma once
// Reads the objects of one scene or template file into a prototype, checking
// every type, field, reference, instance and override on the way.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/JsonFile.h"
#include "engine/data/Prototype.h"

namespace haul {

class AssetDatabase;
struct ProjectSettings;

// `objects` is a scene's list of root objects; throws DataError
// "<file>: <object path>: <field>: <message>". With `problems`, every
// problem is added there instead and the reading steps past each (the value,
// component, object or instance left out); a prototype read so with
// problems is not to be copied.
void ReadObjectList(const Json& objects, const std::string& file, AssetDatabase* assets,
                    const ProjectSettings& project, Prototype& into,
                    std::vector<std::string>* problems = nullptr);
// `object` is a template's one root object.
void ReadSingleObject(const Json& object, const std::string& file, AssetDatabase* assets,
                      const ProjectSettings& project, Prototype& into,
                      std::vector<std::string>* problems = nullptr);

}  // namespace haul
