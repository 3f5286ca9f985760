/*
 * Splices a template into the prototype being read and applies what the instance changes.
 * ReadInstance picks the template, appends copies of its objects with parents, paths and reference
 * scopes shifted to their new place, then reads placement, overrides, added components and added
 * children in that order. ReadOverrides finds each target among the copied objects by path and
 * hands the value to ReadComponentFields or ReadObjectOverride. The messages depend on objectPath_
 * and fieldPath_, which are switched to the overridden object and put back afterwards.
 */
#include "engine/data/PrototypeReading.h"

namespace haul::prototype_reading {

// {"template": "templates/x.json", "name", "id", "tag", "layer", "active",
//  "position", "rotation", "scale", "overrides": {"Child/Path:Type": {...}}}
int Reader::ReadInstance(const Json& j, int parent, const std::string& parentPath) {
    static const std::set<std::string> kKeys = {
        "template", "slot",     "name",  "id",        "tag",        "layer",   "active",
        "position", "rotation", "scale", "overrides", "components", "children"};
    // Named first, so that a message about the template names the instance.
    std::string name;
    // Without a "name" the path stays as the caller set it until the template's root supplies one
    // below.
    if (j.contains("name")) {
        name = ReadName(j);
        objectPath_ = (parentPath.empty() ? "" : parentPath + "/") + name;
    }
    std::shared_ptr<const Prototype> templ;
    Field("template", [&] {
        if (!j["template"].is_string())
            Fail("expected a template path, found " + DataValue(&j["template"]).Describe());
        if (!assets_) Fail("templates cannot be loaded here");
        std::string path = j["template"].get<std::string>();
        if (j.contains("slot")) {
            if (!j["slot"].is_string() || j["slot"].get<std::string>().empty())
                Fail("\"slot\" names the slot the program fills, found " +
                     DataValue(&j["slot"]).Describe());
            std::string chosen = assets_->SlotTemplate(j["slot"].get<std::string>());
            // An empty answer for the slot keeps the path written in "template", which serves as
            // the slot's default.
            if (!chosen.empty()) path = std::move(chosen);
        }
        try {
            templ = assets_->InstanceTemplate(path);
        } catch (const DataError& e) {
            // Reported again through Fail, so that the template's own error appears under this
            // instance's "template" field.
            Fail(e.what());
        }
    });
    // The root is objects[0], since each parent stands before its children. front() needs a
    // template that still holds its objects.
    const ProtoObject& templateRoot = templ->objects.front();
    if (name.empty()) name = templateRoot.name;
    objectPath_ = (parentPath.empty() ? "" : parentPath + "/") + name;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kKeys.count(it.key()))
            Try([&] {
                Field(it.key().c_str(), [&] {
                    Fail("unknown key '" + it.key() +
                         "' of a template instance (change the template, or override a field in "
                         "\"overrides\")");
                });
            });

    // The template's objects, renamed under this instance's path, its
    // references kept pointing into the copy.
    const int root = static_cast<int>(p_.objects.size());
    // Both bases are taken before anything is appended; they are the distances by which the
    // template's indices move.
    const int scopeBase = static_cast<int>(p_.scopes.size());
    // The reference tables are shared and just the offset moves. With root 12, a scope at offset 0
    // lands at 12 and a nested one at 3 lands at 15, so a reference to object 2 of the first finds
    // object 14.
    for (const RefScope& s : templ->scopes) p_.scopes.push_back({s.refs, s.offset + root});
    const size_t rootNameLength = templateRoot.path.size();
    for (const ProtoObject& o : templ->objects) {
        ProtoObject copy = o;
        // The template's root hangs under the instance's parent, and the others move along: parent
        // 2 with root 12 becomes 14.
        copy.parent = o.parent < 0 ? parent : o.parent + root;
        // Swaps the root part of the path: with a template root "Tree" and an instance
        // "Yard/Tree1", "Tree/Crown" becomes "Yard/Tree1/Crown". The root itself has nothing left
        // after the cut and gets the instance path alone.
        copy.path = objectPath_ + o.path.substr(rootNameLength);
        for (ProtoComponent& c : copy.components)
            for (ProtoField& f : c.fields) f.scope += scopeBase;
        // Makes the copied objects reachable for this file's references, such as "@Tree1/Crown".
        // Equal paths are kept side by side and matter only when one is looked up.
        byPath_.emplace(copy.path, static_cast<int>(p_.objects.size()));
        p_.objects.push_back(std::move(copy));
    }
    // Marks the end of the template's objects. Children the instance adds come after it, out of
    // reach of its overrides.
    const int end = static_cast<int>(p_.objects.size());
    Obj(root).name = name;

    // A key the instance leaves out keeps the template's value, because the readers don't touch
    // their target when the key is absent.
    ReadPlacement(j, root);
    // Overrides go before the instance's own "components", so ":Type" is matched before those are
    // added to the root.
    if (j.contains("overrides"))
        Try([&] { ReadOverrides(j["overrides"], root, end, templ->path()); });
    // What the instance adds to its template: components on its root and
    // children after the template's (a variant: the driving truck is the
    // truck's looks with its body and colliders added).
    if (j.contains("components")) ReadComponents(j["components"], root);
    if (j.contains("children")) {
        const Json& ch = j["children"];
        if (!ch.is_array()) Field("children", [&] { Fail("expected an array"); });
        for (size_t i = 0; i < ch.size(); ++i) Try([&] { ReadObject(ch[i], root, i); });
    }
    return root;
}

// "Child/Path": {"active", "tag", "layer", "position", "rotation", "scale"}
// "Child/Path:Type" (":Type" for the instance's root): {"field": value, "enabled": bool}
void Reader::ReadOverrides(const Json& overrides, int root, int end,
                           const std::string& templatePath) {
    EnterField("overrides");
    if (!overrides.is_object())
        Fail("expected {\"Child/Path:Component\": {\"field\": value}, ...}");
    // Kept aside because objectPath_ is changed for each override, while child paths are relative
    // to the instance.
    const std::string instancePath = objectPath_;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        Try([&] {
            const std::string& key = it.key();
            std::string keyField = "[";
            keyField += Quote(key);
            keyField += ']';
            EnterField(keyField);
            // "Crown:MeshRenderer" splits into path and type, ":MeshRenderer" has an empty path
            // and means the root, and "Crown" has no colon and addresses the object itself.
            size_t colon = key.find(':');
            std::string childPath = key.substr(0, colon);
            std::string typeName = colon == std::string::npos ? "" : key.substr(colon + 1);
            int target = root;
            if (!childPath.empty()) {
                std::string full = instancePath + "/" + childPath;
                target = -1;
                // Searches the copied range instead of byPath_, so an object elsewhere in the file
                // with the same path is not picked up. The scan goes on after a match to notice a
                // second one.
                for (int i = root + 1; i < end; ++i) {
                    if (Obj(i).path != full) continue;
                    if (target >= 0)
                        Fail("the override path '" + childPath +
                             "' is ambiguous: several objects of " + templatePath +
                             " have that path");
                    target = i;
                }
                if (target < 0)
                    Fail("no object '" + childPath + "' in " + templatePath +
                         " (an override path is relative to the instance, e.g. \"Child/Part\")");
            }
            // Without this "Crown:" would be taken for "Crown" and read as an object override.
            if (colon != std::string::npos && typeName.empty())
                Fail("expected \"Child/Path:Component\", the component type after ':'");
            if (!it->is_object())
                Fail("expected {\"field\": value, ...}, found " + DataValue(&*it).Describe());
            ProtoComponent* component = nullptr;
            if (!typeName.empty()) {
                // The first component of the type wins when the object has several.
                for (ProtoComponent& c : Obj(target).components)
                    if (c.type->name == typeName) {
                        component = &c;
                        break;
                    }
                if (!component)
                    Fail("'" + Obj(target).path + "' has no " + typeName + " to override (see " +
                         templatePath + ")");
            }
            LeaveField();

            // Messages now name the overridden object and its field.
            std::vector<std::string> savedFields = fieldPath_;
            fieldPath_.clear();
            objectPath_ = Obj(target).path;
            if (component) {
                // The new fields are appended behind the template's, and fields are applied in
                // order, so the override has the last word. Nothing is skipped here: a "type" key
                // is checked like a field.
                ReadComponentFields(*component, *it, {});
            } else {
                ReadObjectOverride(*it, target);
            }
            objectPath_ = instancePath;
            fieldPath_ = std::move(savedFields);
        });
    LeaveField();
}

// Changes the copied object in place; keys that are absent leave the template's values. The
// readers have no Try of their own here, so a failure leaves the rest of this override unread.
void Reader::ReadObjectOverride(const Json& j, int target) {
    static const std::set<std::string> kKeys = {"active",   "tag",   "layer",     "position",
                                                "rotation", "scale", "components"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kKeys.count(it.key()))
            Field(it.key().c_str(), [&] {
                Fail("unknown override key '" + it.key() +
                     "' of an object (active, tag, layer, position, rotation, scale, "
                     "components to add; a component's fields are overridden under "
                     "\"Path:Component\")");
            });
    ReadTag(j, Obj(target).tag);
    ReadLayer(j, Obj(target).layer);
    ReadVec3(j, "position", Obj(target).position);
    ReadVec3(j, "rotation", Obj(target).rotation);
    // A copy is turned by `turn`, not by `rotation`, so the two must change together. With no
    // "rotation" key this works out the same turn again.
    Obj(target).turn = QuatFromEuler(Obj(target).rotation);
    ReadScale(j, Obj(target).scale);
    ReadActive(j, Obj(target).active);
    // Components the instance adds to this object, after the template's.
    if (j.contains("components")) ReadComponents(j["components"], target);
}

}  // namespace haul::prototype_reading
