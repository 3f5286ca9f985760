#pragma once
// Reads the objects of one scene or template file into a prototype, checking
// every type, field, reference, instance and override on the way.
#include <memory>
#include <string>

#include "engine/data/JsonFile.h"
#include "engine/data/Prototype.h"

namespace haul {

class AssetDatabase;
struct ProjectSettings;

// `objects` is a scene's list of root objects; throws DataError
// "<file>: <object path>: <field>: <message>".
void ReadObjectList(const Json& objects, const std::string& file, AssetDatabase* assets,
                    const ProjectSettings& project, Prototype& into);
// `object` is a template's one root object.
void ReadSingleObject(const Json& object, const std::string& file, AssetDatabase* assets,
                      const ProjectSettings& project, Prototype& into);

}  // namespace haul
