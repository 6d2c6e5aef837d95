/*
 * Turns scene and template JSON files into trees of objects with components, and swaps a finished
 * scene in at the end of a frame. A request becomes the pending load, which EndOfFrame moves
 * through StartBuild (read and check), StepBuild (build roots, then resolve references) and
 * Activate (drop the old scene, adopt the new one). Until adoption the objects stay detached, so a
 * failed build can be destroyed while the old scene goes on. Builder does the recursive work and
 * puts references in a deferred list until every object exists. Template instances and CheckAll go
 * through the same builder.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

#ifndef FL_CONTENT_DIR
#define FL_CONTENT_DIR "content"
#endif

namespace fl {
namespace fs = std::filesystem;

// Names become part of a file path, so separators, a leading dot and any ".." are refused:
// "Level.02" passes, "a/b" and "a..b" do not. The length is 1 to 128 characters.
bool IsValidAssetName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == ' ' || c == '.';
    if (!ok) return false;
  }
  return name.find("..") == std::string_view::npos && name.front() != '.';
}

namespace {

// Every key an object may carry; anything else is an error, so that a misspelt key is reported
// instead of ignored. A new key has to be listed here and read in both Build and
// BuildTemplateRoot, or in the ApplyObjectProperties they share.
const std::vector<std::string>& ObjectKeys() {
  static const std::vector<std::string> keys = {"name",  "tag",        "layer",      "active",   "position",
                                                 "rotation", "scale",   "persistent", "components", "children",
                                                 "template", "overrides", "static"};
  return keys;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// A step put off until the whole tree exists, such as a reference to an object built later. It
// returns false and fills in the message when it fails.
struct Deferred {
  std::function<bool(std::string&)> fn;
  std::string where;  // file and place, for the message
  // Lets CheckAll pass over a failure of this step in a template checked by itself.
  bool absolutePath = false;
};

}  // namespace

struct Scenes::Impl {
  // A parsed file with the stamp it was read under; time and size must both still match for it to
  // be used again.
  struct CachedFile {
    fs::file_time_type modified;
    uintmax_t size = 0;
    Value doc;
  };
  std::unordered_map<std::string, CachedFile> files;
  std::vector<std::pair<std::string, SettingsHandler>> settings;
  std::vector<ContentCheck> contentChecks;
};

// The state of one scene build.
struct SceneLoad::Build {
  std::string file;
  // Points into the file cache, as objects does in turn, so the cached entry must stay in place
  // until the load is over.
  const Value* doc = nullptr;
  const Value::Array* objects = nullptr;
  size_t next = 0;
  bool parsed = false;
  bool resolved = false;
  // Do everything in one EndOfFrame and activate without waiting for allowSceneActivation.
  bool immediate = false;
  std::vector<SceneObject*> roots;
  std::vector<Deferred> deferred;
  // Kept here because each StepBuild makes a new Builder, while the limit holds for the whole
  // load.
  size_t objectsMade = 0;
};

namespace {

// Builds object trees from descriptions. On failure a method fills in error with the file and
// place and returns null or false. The failure travels up to the object without a parent, which is
// destroyed with its subtree, so a caller that gets null has nothing to clean up.
class Builder {
 public:
  Builder(Engine& engine, Scenes& scenes, std::vector<Deferred>& deferred,
          std::function<SceneObject*(std::string_view)> findAbsolute = {})
      : engine_(engine), scenes_(scenes), deferred_(deferred), findAbsolute_(std::move(findAbsolute)) {}

  // Builds one object (and its subtree) detached from the world.
  SceneObject* Build(const Value& desc, const std::string& file, const std::string& where, SceneObject* parent,
                     SceneObject* pathRoot, std::string& error) {
    if (!desc.IsObject()) {
      error = file + ": " + where + ": expected an object, got " + DescribeValue(desc);
      return nullptr;
    }
    for (auto& [key, v] : desc.AsObject()) {
      if (std::find(ObjectKeys().begin(), ObjectKeys().end(), key) == ObjectKeys().end()) {
        error = file + ": " + where + ": unknown key " + Quote(key);
        return nullptr;
      }
    }
    const Value* name = desc.Find("name");
    const Value* templ = desc.Find("template");
    if (name && !name->IsString()) {
      error = file + ": " + where + ": \"name\" must be a string";
      return nullptr;
    }
    if (!name && !templ) {
      error = file + ": " + where + ": an object needs a \"name\"";
      return nullptr;
    }
    // Grows with each level, giving messages such as objects[2] "Gate" > children[0] "Hinge".
    std::string here = where + (name ? " " + Quote(name->AsString()) : "");

    SceneObject* obj = nullptr;
    if (templ) {
      if (!templ->IsString()) {
        error = file + ": " + here + ": \"template\" must be a template name";
        return nullptr;
      }
      obj = BuildTemplate(templ->AsString(), file, here, parent, error);
      if (!obj) return nullptr;
      if (name) obj->SetName(name->AsString());
    } else {
      obj = NewObject(name->AsString(), parent, file, here, error);
      if (!obj) return nullptr;
    }
    if (!pathRoot && !parent) pathRoot = nullptr;

    // Applied after the template has been built, so values given on the instance replace the
    // template's and absent keys leave them alone.
    if (!ApplyObjectProperties(desc, *obj, file, here, error)) return Fail(obj, parent);

    // Components (a template instance may add more to its root).
    if (const Value* comps = desc.Find("components")) {
      if (!comps->IsArray()) {
        error = file + ": " + here + ": \"components\" must be an array";
        return Fail(obj, parent);
      }
      for (size_t i = 0; i < comps->AsArray().size(); ++i) {
        if (!BuildComponent(comps->AsArray()[i], *obj, file, here + " > components[" + std::to_string(i) + "]",
                            pathRoot, error))
          return Fail(obj, parent);
      }
    }
    if (const Value* children = desc.Find("children")) {
      if (!children->IsArray()) {
        error = file + ": " + here + ": \"children\" must be an array";
        return Fail(obj, parent);
      }
      for (size_t i = 0; i < children->AsArray().size(); ++i) {
        if (!Build(children->AsArray()[i], file, here + " > children[" + std::to_string(i) + "]", obj, pathRoot, error))
          return Fail(obj, parent);
      }
    }
    if (const Value* overrides = desc.Find("overrides")) {
      if (!templ) {
        error = file + ": " + here + ": \"overrides\" belongs to a template instance";
        return Fail(obj, parent);
      }
      // Comes last so that overrides can also reach the components and children added just above.
      if (!ApplyOverrides(*overrides, *obj, file, here, pathRoot, error)) return Fail(obj, parent);
    }
    return obj;
  }

  std::vector<std::string> templateStack;
  // Counts the objects made into `counter` (a scene load is built by several builders in turn).
  void CountInto(size_t& counter) { created_ = &counter; }

 private:
  // Every object of a build is made here, so that templates nesting templates cannot make an
  // unbounded number of them.
  SceneObject* NewObject(const std::string& name, SceneObject* parent, const std::string& file, const std::string& where,
                         std::string& error) {
    // Counted before the object is made, so the object that would pass the limit never exists.
    if (++*created_ > kMaxObjectsPerLoad) {
      error = file + ": " + where + ": more than " + std::to_string(kMaxObjectsPerLoad) +
              " objects in one load (templates nested too widely?)";
      return nullptr;
    }
    SceneObject* obj = EngineLoop::Of(engine_).CreateDetachedObject(name);
    // Hanging it under its parent at once is what lets Fail destroy a half-built tree from its
    // top.
    if (parent) obj->transform().SetParent(&parent->transform(), false);
    return obj;
  }

  // An object with a parent is left in the tree, since the same failure goes on to the topmost
  // object, whose destruction takes it along.
  SceneObject* Fail(SceneObject* obj, SceneObject* parent) {
    if (!parent) EngineLoop::Of(engine_).DestroyDetached(obj);
    return nullptr;
  }

  SceneObject* BuildTemplate(const std::string& templ, const std::string& file, const std::string& where,
                             SceneObject* parent, std::string& error) {
    if (!IsValidAssetName(templ)) {
      error = file + ": " + where + ": bad template name " + Quote(templ);
      return nullptr;
    }
    // With A using B and B using A, the stack holds A and B when A comes up again, and the build
    // stops here instead of recursing without end. Using one template twice side by side is
    // allowed, because each use is popped when finished.
    if (std::find(templateStack.begin(), templateStack.end(), templ) != templateStack.end()) {
      error = file + ": " + where + ": template " + Quote(templ) + " contains itself";
      return nullptr;
    }
    std::string path = scenes_.contentRoot() + "/templates/" + templ + ".json";
    std::string readError;
    // The pointer belongs to the file cache and stays good while nested templates are added to it,
    // since an unordered_map does not move its elements when it grows.
    const Value* doc = scenes_.ReadFile(path, readError);
    if (!doc) {
      error = file + ": " + where + ": missing template " + Quote(templ) + " (" + readError + ")";
      return nullptr;
    }
    templateStack.push_back(templ);
    // The template's own references resolve from its root.
    SceneObject* root = BuildTemplateRoot(*doc, path, parent, error);
    templateStack.pop_back();
    if (!root) error += " (in template " + Quote(templ) + " used at " + file + ": " + where + ")";
    return root;
  }

  SceneObject* BuildTemplateRoot(const Value& doc, const std::string& path, SceneObject* parent, std::string& error) {
    // Build the root with itself as the path root: create first, then fill.
    if (!doc.IsObject()) {
      error = path + ": a template file holds one object";
      return nullptr;
    }
    const Value* name = doc.Find("name");
    if (!name || !name->IsString()) {
      error = path + ": the template's object needs a \"name\"";
      return nullptr;
    }
    SceneObject* root = nullptr;
    if (const Value* inner = doc.Find("template")) {
      // A template built on another template.
      if (!inner->IsString()) {
        error = path + ": \"template\" must be a template name";
        return nullptr;
      }
      // The base template is built in full first, then renamed and filled further from this file,
      // so its root and this one are the same object.
      root = BuildTemplate(inner->AsString(), path, "root", parent, error);
      if (!root) return nullptr;
      root->SetName(name->AsString());
    } else {
      root = NewObject(name->AsString(), parent, path, "root " + Quote(name->AsString()), error);
      if (!root) return nullptr;
    }
    const std::string where = "root " + Quote(name->AsString());
    for (auto& [key, v] : doc.AsObject()) {
      if (std::find(ObjectKeys().begin(), ObjectKeys().end(), key) == ObjectKeys().end()) {
        error = path + ": " + where + ": unknown key " + Quote(key);
        return Fail(root, parent);
      }
    }
    if (!ApplyObjectProperties(doc, *root, path, where, error)) return Fail(root, parent);
    if (const Value* comps = doc.Find("components")) {
      if (!comps->IsArray()) {
        error = path + ": " + where + ": \"components\" must be an array";
        return Fail(root, parent);
      }
      for (size_t i = 0; i < comps->AsArray().size(); ++i)
        if (!BuildComponent(comps->AsArray()[i], *root, path, where + " > components[" + std::to_string(i) + "]", root,
                            error))
          return Fail(root, parent);
    }
    if (const Value* children = doc.Find("children")) {
      if (!children->IsArray()) {
        error = path + ": " + where + ": \"children\" must be an array";
        return Fail(root, parent);
      }
      for (size_t i = 0; i < children->AsArray().size(); ++i)
        if (!Build(children->AsArray()[i], path, where + " > children[" + std::to_string(i) + "]", root, root, error))
          return Fail(root, parent);
    }
    if (const Value* overrides = doc.Find("overrides")) {
      if (!ApplyOverrides(*overrides, *root, path, where, root, error)) return Fail(root, parent);
    }
    return root;
  }

  // Sets only what the description names, which lets the same method fill a fresh object and
  // adjust a template instance. The values are plain, so the context carries just the engine and
  // neither a path root nor a deferred list.
  bool ApplyObjectProperties(const Value& desc, SceneObject& obj, const std::string& file, const std::string& where,
                             std::string& error) {
    FieldContext ctx;
    ctx.engine = &engine_;
    auto fail = [&](const char* key) {
      error = file + ": " + where + ": " + Quote(key) + ": " + ctx.error;
      return false;
    };
    if (const Value* v = desc.Find("tag")) {
      std::string tag;
      if (!FieldCodec<std::string>::Read(*v, tag, ctx)) return fail("tag");
      obj.SetTag(tag);
    }
    if (const Value* v = desc.Find("layer")) {
      int layer = 0;
      if (!FieldCodec<int>::Read(*v, layer, ctx)) return fail("layer");
      if (layer < 0 || layer > 31) {
        ctx.error = "layer " + std::to_string(layer) + " is outside 0..31";
        return fail("layer");
      }
      obj.SetLayer(layer);
    }
    if (const Value* v = desc.Find("active")) {
      bool active = true;
      if (!FieldCodec<bool>::Read(*v, active, ctx)) return fail("active");
      obj.SetActive(active);
    }
    if (const Value* v = desc.Find("static")) {
      bool isStatic = false;
      if (!FieldCodec<bool>::Read(*v, isStatic, ctx)) return fail("static");
      obj.SetStatic(isStatic);
    }
    if (const Value* v = desc.Find("persistent")) {
      bool persistent = false;
      if (!FieldCodec<bool>::Read(*v, persistent, ctx)) return fail("persistent");
      // False does not take the flag away from an object whose template set it.
      if (persistent) obj.SetPersistentFlag();
    }
    Transform& t = obj.transform();
    if (const Value* v = desc.Find("position")) {
      Vector3 p;
      if (!FieldCodec<Vector3>::Read(*v, p, ctx)) return fail("position");
      t.SetLocalPosition(p);
    }
    if (const Value* v = desc.Find("rotation")) {
      Quaternion q;
      if (!FieldCodec<Quaternion>::Read(*v, q, ctx)) return fail("rotation");
      t.SetLocalRotation(q);
    }
    if (const Value* v = desc.Find("scale")) {
      Vector3 s;
      // A single number scales evenly: 2 becomes (2, 2, 2).
      if (v->IsNumber()) {
        float f = static_cast<float>(v->AsNumber());
        s = {f, f, f};
      } else if (!FieldCodec<Vector3>::Read(*v, s, ctx)) {
        return fail("scale");
      }
      t.SetLocalScale(s);
    }
    return true;
  }

  bool BuildComponent(const Value& desc, SceneObject& obj, const std::string& file, const std::string& where,
                      SceneObject* pathRoot, std::string& error) {
    if (!desc.IsObject()) {
      error = file + ": " + where + ": expected a component object, got " + DescribeValue(desc);
      return false;
    }
    const Value* typeName = desc.Find("type");
    if (!typeName || !typeName->IsString()) {
      error = file + ": " + where + ": a component needs a \"type\"";
      return false;
    }
    const TypeInfo* type = TypeRegistry::Get().Find(typeName->AsString());
    if (!type) {
      error = file + ": " + where + ": unknown component type " + Quote(typeName->AsString());
      return false;
    }
    if (!type->create) {
      error = file + ": " + where + ": component type " + Quote(type->name) + " is abstract";
      return false;
    }
    // Added before its fields are read; if one of them fails, the component goes when the object
    // is destroyed.
    Component* c = obj.AddComponentByType(*type);
    std::string here = where + " (" + type->name + ")";
    for (auto& [key, v] : desc.AsObject()) {
      if (key == "type") continue;
      if (key == "enabled") {
        if (!v.IsBool()) {
          error = file + ": " + here + ": \"enabled\" must be true or false";
          return false;
        }
        c->SetEnabled(v.AsBool());
        continue;
      }
      if (!ReadField(*c, *type, key, v, obj, pathRoot, file, here, error)) return false;
    }
    return true;
  }
  // (A field named "type" cannot be set in a component's own object, whose "type" names the
  // component: such types register the field under a second name, e.g. "lightType".)

  bool ReadField(Component& c, const TypeInfo& type, const std::string& field, const Value& v, SceneObject& obj,
                 SceneObject* pathRoot, const std::string& file, const std::string& where, std::string& error) {
    const FieldInfo* f = type.FindField(field);
    if (!f) {
      error = file + ": " + where + ": unknown field " + Quote(field) + " of " + type.name;
      return false;
    }
    std::vector<std::function<bool(std::string&)>> later;
    FieldContext ctx;
    ctx.engine = &engine_;
    ctx.self = &obj;
    ctx.pathRoot = pathRoot;
    ctx.deferred = &later;
    ctx.findAbsolute = findAbsolute_;
    if (!f->read(&c, v, ctx)) {
      error = file + ": " + where + ": field " + Quote(field) + ": " + ctx.error;
      return false;
    }
    // Judged once for the whole value: in ["Door", "/Level/Gate"] the second entry marks every
    // deferred step of the field as absolute.
    bool absolute = ReferencesAbsolute(v);
    for (auto& fn : later)
      deferred_.push_back({std::move(fn), file + ": " + where + ": field " + Quote(field), absolute});
    return true;
  }

  // Looks for a string that starts with a slash, going into arrays at any depth but not into
  // objects.
  static bool ReferencesAbsolute(const Value& v) {
    if (v.IsString()) return !v.AsString().empty() && v.AsString()[0] == '/';
    if (v.IsArray())
      for (auto& e : v.AsArray())
        if (ReferencesAbsolute(e)) return true;
    return false;
  }

  // Sets fields of objects already built. The key "Arm/Gun:Weapon.damage" splits into path
  // Arm/Gun, component Weapon and field damage; ":Weapon.damage" means the root itself. References
  // in the values resolve from pathRoot, which for a template used in a scene is not the
  // template's own root.
  bool ApplyOverrides(const Value& overrides, SceneObject& root, const std::string& file, const std::string& where,
                      SceneObject* pathRoot, std::string& error) {
    if (!overrides.IsObject()) {
      error = file + ": " + where + ": \"overrides\" must be an object of \"path:Type.field\": value";
      return false;
    }
    for (auto& [key, v] : overrides.AsObject()) {
      std::string here = where + " > overrides " + Quote(key);
      size_t colon = key.find(':');
      // The search starts at the colon, so dots in object names do no harm: in
      // "Gun.01:Weapon.damage" the dot found is the one after Weapon.
      size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
      if (colon == std::string::npos || dot == std::string::npos) {
        error = file + ": " + here + ": expected \"path:Type.field\"";
        return false;
      }
      std::string path = key.substr(0, colon);
      std::string typeName = key.substr(colon + 1, dot - colon - 1);
      std::string field = key.substr(dot + 1);
      Transform* t = path.empty() ? &root.transform() : root.transform().Find(path);
      if (!t) {
        error = file + ": " + here + ": no object " + Quote(path) + " in the instance";
        return false;
      }
      Component* c = t->object().GetComponentByName(typeName);
      if (!c || !c->type()) {
        error = file + ": " + here + ": object " + Quote(path) + " has no component " + Quote(typeName);
        return false;
      }
      if (!ReadField(*c, *c->type(), field, v, t->object(), pathRoot, file, here, error)) return false;
    }
    return true;
  }

  Engine& engine_;
  Scenes& scenes_;
  std::vector<Deferred>& deferred_;
  std::function<SceneObject*(std::string_view)> findAbsolute_;
  size_t ownCount_ = 0;
  // Points at the builder's own counter unless CountInto gives it one that lasts longer.
  size_t* created_ = &ownCount_;
};

// Absolute paths during a scene build name objects of the new scene, or objects that survive
// scene loads.
std::function<SceneObject*(std::string_view)> NewSceneFinder(Engine& engine, const std::vector<SceneObject*>& roots) {
  // Holds roots by reference, so it sees objects added after it was made, and the vector must
  // outlive it. The path "/Level/Door/Hinge" splits into the root name Level and the rest
  // Door/Hinge.
  return [&engine, &roots](std::string_view path) -> SceneObject* {
    std::string_view p = path;
    while (!p.empty() && p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view rootName = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
    auto look = [&](SceneObject* r) -> SceneObject* {
      if (r->name() != rootName) return nullptr;
      if (rest.empty()) return r;
      Transform* t = r->transform().Find(rest);
      return t ? &t->object() : nullptr;
    };
    for (SceneObject* r : roots)
      if (SceneObject* o = look(r)) return o;
    // Roots of the new scene were tried first, so they win over a persistent object of the same
    // name. Other roots of the old scene are passed over, as activation destroys them.
    for (SceneObject* r : engine.Roots())
      if (r->persistent())
        if (SceneObject* o = look(r)) return o;
    return nullptr;
  };
}

}  // namespace

Scenes::Scenes(Engine& engine) : engine_(engine), root_(DefaultContentRoot()), impl_(std::make_unique<Impl>()) {}
Scenes::~Scenes() = default;

std::string Scenes::DefaultContentRoot() {
  if (const char* env = std::getenv("FRONTLINE_CONTENT")) return env;
  return FL_CONTENT_DIR;
}

void Scenes::RegisterSettings(std::string key, SettingsHandler handler) {
  for (auto& [k, h] : impl_->settings)
    if (k == key) {
      h = std::move(handler);
      return;
    }
  impl_->settings.emplace_back(std::move(key), std::move(handler));
}

// Returns the parsed file, or null with error filled in. The result stays owned by the cache and
// ends when the file is read again after a change or the cache is cleared.
const Value* Scenes::ReadFile(const std::string& path, std::string& error) {
  // Parsed files are kept while they stay unchanged on disk: templates are read many times a load.
  std::error_code ec;
  auto modified = fs::last_write_time(path, ec);
  auto size = fs::file_size(path, ec);
  if (auto it = impl_->files.find(path); it != impl_->files.end()) {
    if (!ec && it->second.modified == modified && it->second.size == size) return &it->second.doc;
    impl_->files.erase(it);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the file";
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string parseError;
  auto v = ParseJson(ss.str(), parseError);
  if (!v) {
    error = path + ": " + parseError;
    return nullptr;
  }
  auto& entry = impl_->files[path];
  entry.modified = modified;
  entry.size = size;
  entry.doc = std::move(*v);
  return &entry.doc;
}

std::vector<std::string> Scenes::SceneNames() const {
  std::vector<std::string> names;
  // With an error code a missing directory gives an empty list instead of an exception.
  std::error_code ec;
  for (auto& e : fs::directory_iterator(root_ + "/scenes", ec))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Only marks the request; the work is done in one go at the next EndOfFrame, so the current frame
// finishes on the old scene.
std::shared_ptr<SceneLoad> Scenes::Load(std::string_view name) {
  auto load = LoadAsync(name);
  load->build_->immediate = true;
  return load;
}

std::shared_ptr<SceneLoad> Scenes::LoadAsync(std::string_view name) {
  if (pending_ && !pending_->done_) {
    // A newer request replaces one that has not been activated yet.
    for (SceneObject* r : pending_->build_ ? pending_->build_->roots : std::vector<SceneObject*>{})
      EngineLoop::Of(engine_).DestroyDetached(r);
    // Callers may still hold the old load, so it is marked failed with a reason instead of staying
    // unfinished for ever.
    pending_->failed_ = true;
    pending_->error_ = "replaced by a load of \"" + std::string(name) + "\"";
  }
  auto load = std::make_shared<SceneLoad>();
  load->name_ = std::string(name);
  load->build_ = std::make_shared<SceneLoad::Build>();
  pending_ = load;
  return load;
}

// Reads the file and checks its outline before a single object is made, leaving doc and objects
// set for StepBuild. On false, error_ holds the reason and objects may still be null.
bool Scenes::StartBuild(SceneLoad& load) {
  SceneLoad::Build& b = *load.build_;
  b.parsed = true;
  if (!IsValidAssetName(load.name_)) {
    load.error_ = "bad scene name \"" + load.name_ + "\"";
    return false;
  }
  b.file = root_ + "/scenes/" + load.name_ + ".json";
  if (!fs::exists(b.file)) {
    load.error_ = "no scene named \"" + load.name_ + "\" (" + b.file + " does not exist)";
    return false;
  }
  std::string error;
  b.doc = ReadFile(b.file, error);
  if (!b.doc) {
    load.error_ = error;
    return false;
  }
  if (!b.doc->IsObject()) {
    load.error_ = b.file + ": a scene file holds an object with \"objects\" and \"settings\"";
    return false;
  }
  for (auto& [key, v] : b.doc->AsObject()) {
    if (key != "objects" && key != "settings") {
      load.error_ = b.file + ": unknown key \"" + key + "\" (a scene has \"objects\" and \"settings\")";
      return false;
    }
  }
  const Value* objects = b.doc->Find("objects");
  if (!objects || !objects->IsArray()) {
    load.error_ = b.file + ": \"objects\" must be an array";
    return false;
  }
  b.objects = &objects->AsArray();
  if (const Value* settings = b.doc->Find("settings")) {
    if (!settings->IsObject()) {
      load.error_ = b.file + ": \"settings\" must be an object";
      return false;
    }
    for (auto& [key, v] : settings->AsObject()) {
      const std::string& name = key;  // a lambda may not capture a structured binding in clang 14
      auto it = std::find_if(impl_->settings.begin(), impl_->settings.end(), [&](auto& p) { return p.first == name; });
      if (it == impl_->settings.end()) {
        // Settings of a service this run does not have (a headless run has no renderer) are kept
        // for the services that exist; only a key no service knows is an error.
        static const std::vector<std::string> known = {"physics", "render", "nav", "audio", "input", "ui", "time"};
        if (std::find(known.begin(), known.end(), key) == known.end()) {
          load.error_ = b.file + ": settings: unknown key \"" + key + "\"";
          return false;
        }
        continue;
      }
      std::string err;
      Value copy = v;
      (void)copy;
      // The handler runs here, while the load can still be refused, and again in Activate. A false
      // result without a message is let through.
      if (!it->second(v, err) && !err.empty()) {
        load.error_ = b.file + ": settings > " + key + ": " + err;
        return false;
      }
    }
  }
  return true;
}

// Builds at most budget more root objects and resolves the references once the last is there. True
// means no error, not that the build is finished; resolved tells that.
bool Scenes::StepBuild(SceneLoad& load, size_t budget) {
  SceneLoad::Build& b = *load.build_;
  Builder builder(engine_, *this, b.deferred, NewSceneFinder(engine_, b.roots));
  builder.CountInto(b.objectsMade);
  size_t total = b.objects->size();
  size_t end = std::min(total, b.next + budget);
  for (; b.next < end; ++b.next) {
    std::string error;
    SceneObject* o =
        builder.Build((*b.objects)[b.next], b.file, "objects[" + std::to_string(b.next) + "]", nullptr, nullptr, error);
    if (!o) {
      load.error_ = error;
      return false;
    }
    // A root enters the list only when complete. A failed one has already been destroyed by the
    // builder, so the caller's cleanup of roots does not meet it a second time.
    b.roots.push_back(o);
  }
  if (b.next < total) {
    // Building fills the range below 0.9: 3 of 20 objects give 0.135. The cap keeps rounding from
    // showing 0.9 while objects are still due.
    load.progress_ = 0.9f * static_cast<float>(b.next) / static_cast<float>(total);
    if (load.progress_ >= 0.9f) load.progress_ = 0.89f;
    return true;
  }
  // Every object exists: resolve the references.
  for (auto& d : b.deferred) {
    std::string err;
    if (!d.fn(err)) {
      load.error_ = d.where + ": " + err;
      return false;
    }
  }
  b.resolved = true;
  load.progress_ = 0.9f;
  return true;
}

// Swaps the scenes; from here there is no way back. The order matters: the unload is announced
// while the old objects still exist, those that are not persistent go, the settings are applied,
// and only then do the new objects join the engine.
void Scenes::Activate(SceneLoad& load) {
  SceneLoad::Build& b = *load.build_;
  engine_.NotifySceneUnload();
  for (SceneObject* root : engine_.Roots())
    if (!root->persistent()) engine_.DestroyNow(root);
  if (const Value* settings = b.doc->Find("settings")) {
    for (auto& [key, v] : settings->AsObject())
      for (auto& [k, handler] : impl_->settings)
        if (k == key) {
          std::string err;
          // Only logged, since the old scene is already gone.
          if (!handler(v, err)) LogError(b.file + ": settings > " + key + ": " + err);
        }
  }
  engine_.AdoptObjects(b.roots);
  active_ = load.name_;
  // Stays false until a later OnFrameStart sees the new scene.
  running_ = false;
  engine_.ResetLevelTime();
  engine_.NotifySceneLoaded(load.name_);
  load.progress_ = 1.0f;
  load.done_ = true;
  // Ends b as well, so nothing after this line may use it.
  load.build_.reset();
  Log("Scene \"" + active_ + "\" loaded");
}

void Scenes::ClearCache() { impl_->files.clear(); }

void Scenes::OnFrameStart() {
  if (!active_.empty() && engine_.time().frameCount > 0) running_ = true;
}

// Moves the pending load on. Normally the file is parsed in one frame, the objects are built over
// at most eight more, and the finished scene waits until allowSceneActivation is set; an immediate
// load goes through all of it in one call.
void Scenes::EndOfFrame() {
  if (!pending_) return;
  // A second owner, because pending_ is reset below while the load and b are still in use.
  std::shared_ptr<SceneLoad> load = pending_;
  SceneLoad::Build& b = *load->build_;
  auto fail = [&] {
    for (SceneObject* r : b.roots) EngineLoop::Of(engine_).DestroyDetached(r);
    b.roots.clear();
    load->failed_ = true;
    LogError("Scene \"" + load->name_ + "\" failed to load: " + load->error_);
    pending_.reset();
  };
  if (!b.parsed) {
    if (!StartBuild(*load)) return fail();
    if (!b.immediate) return;  // parsing took this frame
  }
  if (!b.resolved) {
    size_t total = b.objects->size();
    // An eighth of the objects, rounded up: 20 give (20 + 7) / 8 = 3 a frame, so the seventh step
    // finishes them.
    size_t budget = b.immediate ? total + 1 : std::max<size_t>(1, (total + 7) / 8);
    if (!StepBuild(*load, budget)) return fail();
    if (!b.resolved && !b.immediate) return;
  }
  if (b.resolved && (load->allowSceneActivation || b.immediate)) {
    // Cleared first, so that a load requested while this scene is being activated becomes the new
    // pending one and does not cancel the load in progress.
    pending_.reset();
    Activate(*load);
  }
}

// Loads within the call, by running EndOfFrame itself on an immediate request; a load already
// pending is replaced.
bool Scenes::LoadNow(std::string_view name, std::string* error) {
  auto load = LoadAsync(name);
  load->build_->immediate = true;
  EndOfFrame();
  if (load->failed_ && error) *error = load->error_;
  return load->done_;
}

// Makes an instance by building a description that holds nothing but the "template" key. It is
// built without a parent, so a failure can destroy it whole, and it is placed under parent and
// adopted only after its references are resolved.
SceneObject* Scenes::InstantiateTemplate(std::string_view name, Transform* parent, std::string* error) {
  std::vector<Deferred> deferred;
  Builder builder(engine_, *this, deferred);
  Value desc = Value::Object{{"template", std::string(name)}};
  std::string err;
  SceneObject* root = builder.Build(desc, "template instance", Quote(std::string(name)), nullptr, nullptr, err);
  if (root) {
    for (auto& d : deferred) {
      std::string e;
      if (!d.fn(e)) {
        err = d.where + ": " + e;
        EngineLoop::Of(engine_).DestroyDetached(root);
        root = nullptr;
        break;
      }
    }
  }
  if (!root) {
    LogError(err);
    if (error) *error = err;
    return nullptr;
  }
  if (parent) root->transform().SetParent(parent, false);
  engine_.AdoptObjects({root});
  return root;
}

void Scenes::AddContentCheck(ContentCheck check) { impl_->contentChecks.push_back(std::move(check)); }

// Builds every scene and template without activating any of them, gathers what goes wrong and
// destroys the objects again.
std::vector<std::string> Scenes::CheckAll() {
  std::vector<std::string> problems;
  for (const std::string& name : SceneNames()) {
    auto load = std::make_shared<SceneLoad>();
    load->name_ = name;
    load->build_ = std::make_shared<SceneLoad::Build>();
    // The budget covers every object, so one call also resolves the references. StepBuild must not
    // run after a failed StartBuild, which may leave objects null.
    bool ok = StartBuild(*load) && StepBuild(*load, load->build_->objects->size() + 1);
    if (!ok) problems.push_back(load->error_);
    if (ok) {
      // Values that load but would fail in play, as each component judges its own.
      std::function<void(SceneObject&)> check = [&](SceneObject& o) {
        for (auto& c : o.components()) {
          std::vector<std::string> found;
          c->CheckContent(found);
          for (auto& f : found) problems.push_back(load->build_->file + ": " + o.Path() + ": " + f);
        }
        for (Transform* child : o.transform().children()) check(child->object());
      };
      for (SceneObject* r : load->build_->roots) check(*r);
      for (auto& contentCheck : impl_->contentChecks) contentCheck(load->build_->file, load->build_->roots, problems);
    }
    // Done for failed builds too, as they may have made some roots before stopping.
    for (SceneObject* r : load->build_->roots) EngineLoop::Of(engine_).DestroyDetached(r);
  }
  std::error_code ec;
  std::vector<fs::path> templates;
  for (auto& e : fs::directory_iterator(root_ + "/templates", ec))
    if (e.path().extension() == ".json") templates.push_back(e.path());
  std::sort(templates.begin(), templates.end());
  for (auto& p : templates) {
    std::vector<Deferred> deferred;
    Builder builder(engine_, *this, deferred);
    std::string err;
    Value desc = Value::Object{{"template", p.stem().string()}};
    SceneObject* root = builder.Build(desc, p.string(), "root", nullptr, nullptr, err);
    if (!root) {
      problems.push_back(err);
      continue;
    }
    bool resolved = true;
    for (auto& d : deferred) {
      std::string e;
      // Absolute paths in a template name objects of the scene it is used in.
      if (!d.fn(e) && !d.absolutePath) {
        problems.push_back(d.where + ": " + e);
        // One such failure is enough to skip the content checks below, but the root is still
        // destroyed.
        resolved = false;
        break;
      }
    }
    if (resolved)
      for (auto& check : impl_->contentChecks) check(p.string(), {root}, problems);
    EngineLoop::Of(engine_).DestroyDetached(root);
  }
  return problems;
}

}  // namespace fl
