/*
 * Lays the UI out twice a frame and works from the flat element list this gives. OnFrameBegin runs
 * replayed commands, then Layout, then RoutePointer; OnRender runs Layout again, builds the draw
 * list from the elements and submits it. Parents come before their children in the list, so
 * drawing walks it forwards and hit tests walk it backwards, while parent indices lead from a hit
 * graphic up to its handler. What a finger holds is kept in owners_ between frames, because each
 * Layout rewrites the elements.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

namespace fl {
namespace {

// The function-local static is built on first use, so a backend can register during static
// initialisation whatever order the source files run in.
UIRendererFactory& RendererFactory() {
  static UIRendererFactory factory;
  return factory;
}

// Sibling indices from the scene root down to `o`: the hierarchy order of two objects is the
// lexicographic order of their keys.
std::vector<int> HierarchyKey(SceneObject& o, const std::vector<SceneObject*>& roots) {
  std::vector<int> key;
  Transform* t = &o.transform();
  while (t->parent()) {
    key.push_back(t->GetSiblingIndex());
    t = t->parent();
  }
  auto it = std::find(roots.begin(), roots.end(), &t->object());
  // A root missing from the list sorts after the others. Indices are gathered from the leaf up, so
  // the third child of the second root gives {2, 1} here and {1, 2} once reversed.
  key.push_back(it == roots.end() ? static_cast<int>(roots.size()) : static_cast<int>(it - roots.begin()));
  std::reverse(key.begin(), key.end());
  return key;
}

// A file that cannot be opened gives the default border in silence; bad JSON or a list not of
// length four does so with a warning. An entry that is not a number counts as 0.
Vector4 ReadBorder(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  auto doc = ParseJson(ss.str(), error);
  const Value* border = doc ? doc->Find("border") : nullptr;
  if (!border || !border->IsArray() || border->AsArray().size() != 4) {
    LogWarning("UI: " + path + ": expected {\"border\": [left, bottom, right, top]}");
    return {};
  }
  float v[4];
  for (int i = 0; i < 4; ++i) {
    const Value& x = border->AsArray()[i];
    v[i] = x.IsNumber() ? static_cast<float>(x.AsNumber()) : 0.0f;
  }
  return {v[0], v[1], v[2], v[3]};
}

}  // namespace

// A later registration replaces the earlier one.
void RegisterUIRendererFactory(UIRendererFactory factory) { RendererFactory() = std::move(factory); }
const UIRendererFactory* FindUIRendererFactory() { return RendererFactory() ? &RendererFactory() : nullptr; }

UISystem::UISystem(Engine& engine) : engine_(engine) {}
UISystem::~UISystem() = default;

void UISystem::AddCanvas(Canvas* canvas) {
  // A canvas listed twice would be laid out and drawn twice.
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UISystem::RemoveCanvas(Canvas* canvas) { std::erase(canvases_, canvas); }

std::shared_ptr<Sprite> UISystem::LoadSprite(const std::string& name, std::string& error) const {
  namespace fs = std::filesystem;
  // With an error_code, is_regular_file answers false for a path it cannot check instead of
  // throwing.
  std::error_code ec;
  for (const std::string& dir : spriteDirectories) {
    std::string path = dir + "/" + name + ".png";
    if (!fs::is_regular_file(path, ec)) continue;
    auto sprite = Sprite::FromFile(name, path, error);
    // The first folder that has the picture decides: when that file fails to load, later folders
    // are not tried.
    if (!sprite) return nullptr;
    // The slicing borders may sit beside the picture or in any later sprite folder (generated
    // pictures take theirs from content/ui).
    for (const std::string& metaDir : spriteDirectories) {
      std::string meta = metaDir + "/" + name + ".sprite.json";
      if (fs::is_regular_file(meta, ec)) {
        sprite->border = ReadBorder(meta);
        break;
      }
    }
    return sprite;
  }
  std::string where;
  for (auto& d : spriteDirectories) where += (where.empty() ? "" : ", ") + d;
  error = "unknown sprite \"" + name + "\" (no " + name + ".png in " + (where.empty() ? "any sprite folder" : where) + ")";
  return nullptr;
}

// ---- Layout ------------------------------------------------------------------------------------

void UISystem::Layout() {
  if (Input* input = engine_.Find<Input>()) {
    screenWidth_ = input->screenWidth();
    screenHeight_ = input->screenHeight();
  }
  usedElements_ = 0;
  std::vector<Canvas*>& roots = rootCanvases_;
  roots.clear();
  for (Canvas* c : canvases_) {
    if (!c->isActiveAndEnabled()) continue;
    // A canvas below another enabled canvas is no root. Visit reaches it through its ancestor and
    // lays it out with the outer canvas's scale.
    bool nested = false;
    for (Transform* p = c->transform().parent(); p && !nested; p = p->parent())
      if (Canvas* outer = p->object().GetComponent<Canvas>(); outer && outer->enabled()) nested = true;
    if (!nested) roots.push_back(c);
  }
  if (roots.size() > 1) {
    std::vector<SceneObject*> sceneRoots = engine_.Roots();
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
    for (Canvas* c : roots) keyed.emplace_back(HierarchyKey(c->object(), sceneRoots), c);
    // sortOrder decides first and hierarchy breaks ties: order 0 with key {3} comes before order 1
    // with key {0}, and at equal order {0, 2} comes before {1}. Later canvases are drawn on top.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) {
      if (a.second->sortOrder != b.second->sortOrder) return a.second->sortOrder < b.second->sortOrder;
      return a.first < b.first;
    });
    for (size_t i = 0; i < roots.size(); ++i) roots[i] = keyed[i].second;
  }
  Vector2 screen{static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)};
  for (Canvas* c : roots) {
    float scale = CanvasScaleFactor(screen, c->referenceResolution, c->matchWidthOrHeight);
    // The canvas's size in its own units: a 1920 x 1080 screen at scale 1.5 gives 1280 x 720.
    Vector2 size = screen / scale;
    c->SetLayout(scale, size);
    Visit(c->object(), {0, 0, size.x, size.y}, c, scale, -1, true);
  }
  // Visit only grows the list, so elements left over from a larger earlier layout are cut off
  // here.
  elements_.resize(usedElements_);
}

namespace {
// SceneObject::Path written over `out`, which keeps its storage.
void WritePath(const SceneObject& o, std::string& out) {
  // The recursion reaches the scene root first, which clears `out`; each level then appends its
  // name on the way back, giving "/A/B" for B under A.
  if (const Transform* parent = o.transform().parent())
    WritePath(parent->object(), out);
  else
    out.clear();
  out += '/';
  out += o.name();
}
}  // namespace

void UISystem::Visit(SceneObject& o, const Rect& parentRect, Canvas* canvas, float scale, int parent, bool isRoot) {
  // Skipping an object skips its whole subtree.
  if (!o.activeInHierarchy() || o.IsDestroyed()) return;
  RectTransform* rt = o.GetComponent<RectTransform>();
  // A root canvas fills the rectangle it is given, whatever its RectTransform says. An object
  // without a RectTransform hands its parent's rectangle on to its children.
  Rect r = isRoot || !rt ? parentRect : rt->Place(parentRect);
  Rect sr{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
  if (rt) rt->SetLayout(r, sr);

  // Elements are rewritten in place from frame to frame, so that their lists keep their storage.
  size_t index = usedElements_++;
  if (index == elements_.size()) elements_.emplace_back();
  UIElement& e = elements_[index];
  e.object = &o;
  e.canvas = canvas;
  e.parent = parent;
  e.rect = r;
  e.screenRect = sr;
  e.scale = scale;
  e.graphics.clear();
  e.handler = nullptr;
  e.handlerComponent = nullptr;
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && !c->IsDestroyed() && g->enabled()) e.graphics.push_back(g);
  // The first enabled handler in component order gets the pointer; others on the same object are
  // ignored.
  for (auto& c : o.components()) {
    if (c->IsDestroyed() || !c->enabled()) continue;
    if (auto* h = dynamic_cast<PointerHandler*>(c.get())) {
      e.handler = h;
      e.handlerComponent = c.get();
      break;
    }
  }
  if (!e.graphics.empty() || e.handler)
    WritePath(o, e.path);
  else
    e.path.clear();
  // The recursion may grow elements_ and move its contents, so `e` must not be used from here on.
  // Children get the index, which stays valid.
  for (Transform* child : o.transform().children())
    Visit(child->object(), r, canvas, scale, static_cast<int>(index), false);
}

// Goes backwards because later elements are drawn on top. An element with no raycastTarget graphic
// lets the point through to what lies below.
int UISystem::HitElement(Vector2 p) const {
  for (int i = static_cast<int>(elements_.size()) - 1; i >= 0; --i) {
    const UIElement& e = elements_[static_cast<size_t>(i)];
    if (!e.screenRect.Contains(p)) continue;
    for (Graphic* g : e.graphics)
      if (g->raycastTarget) return i;
  }
  return -1;
}

// Climbs from the element itself to the nearest handler: a label at index 5 whose parent 3 is a
// button gives 3. The result is -1 when no ancestor has one.
int UISystem::HandlerElement(int element) const {
  for (int i = element; i >= 0; i = elements_[static_cast<size_t>(i)].parent)
    if (elements_[static_cast<size_t>(i)].handler) return i;
  return -1;
}

// Null when the component's object was not laid out this time, or when another handler on it came
// first. The pointer holds until the next Layout.
const UIElement* UISystem::FindElement(const Component* handlerComponent) const {
  for (auto& e : elements_)
    if (e.handlerComponent == handlerComponent) return &e;
  return nullptr;
}

SceneObject* UISystem::Raycast(Vector2 screenPoint, Component** handler) const {
  int hit = HitElement(screenPoint);
  if (handler) {
    int h = hit >= 0 ? HandlerElement(hit) : -1;
    *handler = h >= 0 ? elements_[static_cast<size_t>(h)].handlerComponent : nullptr;
  }
  return hit >= 0 ? elements_[static_cast<size_t>(hit)].object : nullptr;
}

// ---- Pointer -----------------------------------------------------------------------------------

void UISystem::RoutePointer(Input* input) {
  static const std::vector<PointerEvent> kNone;
  // Without an input service the list is empty, so the loop below never dereferences a null
  // `input`.
  const std::vector<PointerEvent>& events = input ? input->pointerEvents() : kNone;
  overlay_.BeginFrame(events, screenWidth_, screenHeight_);
  for (const PointerEvent& ev : events) {
    if (overlay_.ClaimsFinger(ev.fingerId)) continue;
    auto pointerFor = [&](const UIElement& e, Vector2 press, bool over) {
      UIPointer p;
      p.fingerId = ev.fingerId;
      p.position = ev.position;
      p.delta = ev.delta;
      p.pressPosition = press;
      p.rect = e.screenRect;
      p.scale = e.scale;
      p.over = over;
      return p;
    };
    auto handlerUnder = [&](Vector2 at) {
      int hit = HitElement(at);
      return hit >= 0 ? HandlerElement(hit) : -1;
    };

    if (ev.phase == TouchPhase::Began) {
      // Forgets a hold whose end never arrived; otherwise a new press on empty space would go on
      // dragging the old control.
      owners_.erase(ev.fingerId);
      int hit = HitElement(ev.position);
      int h = hit >= 0 ? HandlerElement(hit) : -1;
      // A graphic without a handler blocks the capture: there hit is 0 or more but h is -1.
      if (ev.fingerId == kMouseFinger && input->mouseLookScene() && !input->mouseCaptured() &&
          (hit < 0 || (h >= 0 && elements_[static_cast<size_t>(h)].handler->startsMouseLook())))
        input->RequestMouseCapture(true);
      if (h < 0) continue;
      const UIElement& e = elements_[static_cast<size_t>(h)];
      owners_[ev.fingerId] = {Ref<Component>(e.handlerComponent), e.handler, ev.position};
      e.handler->OnPointerDown(pointerFor(e, ev.position, true));
      continue;
    }

    auto it = owners_.find(ev.fingerId);
    if (it == owners_.end()) continue;
    // Copied because the erase below invalidates `it`, while the handler call still needs the
    // press position.
    Owner owner = it->second;
    bool ends = ev.phase == TouchPhase::Ended || ev.phase == TouchPhase::Canceled;
    if (ends) owners_.erase(it);
    Component* c = owner.component.get();
    // The Ref is checked before the raw handler pointer is used, as the component may have been
    // destroyed or disabled since the press.
    const UIElement* e = c && c->isActiveAndEnabled() ? FindElement(c) : nullptr;
    if (!e) {
      owners_.erase(ev.fingerId);  // the control went away while held
      continue;
    }
    int under = handlerUnder(ev.position);
    // True only while the owner is the topmost handler under the finger, so a release on a control
    // covering it counts as off.
    bool over = under >= 0 && elements_[static_cast<size_t>(under)].handlerComponent == c;
    // A cancelled touch ends like a release outside the control.
    if (ev.phase == TouchPhase::Canceled) over = false;
    if (ends) {
      owner.handler->OnPointerUp(pointerFor(*e, owner.pressPosition, over));
    } else {
      owner.handler->OnPointerDrag(pointerFor(*e, owner.pressPosition, over));
    }
  }
  for (auto& e : elements_)
    if (e.handler && e.handlerComponent->isActiveAndEnabled()) e.handler->OnPointerFrame();
}

void UISystem::RunReplayedCommands(Input& input) {
  for (const std::string& cmd : input.replayedCommands()) {
    // rfind from position 0 can match only at the start. Cutting 6 characters turns "click
    // /Menu/Play" into "/Menu/Play".
    if (cmd.rfind("click ", 0) == 0) {
      std::string path = cmd.substr(6);
      SceneObject* o = engine_.FindByPath(path);
      if (!o) {
        LogError("Input replay: click " + path + ": no object at that path");
        continue;
      }
      ClickButton(engine_, *o);
    } else if (cmd.rfind("press-overlay ", 0) == 0) {
      overlay_.PressButton(cmd.substr(14));
    } else {
      LogWarning("Input replay: unknown command \"" + cmd + "\"");
    }
  }
}

// ---- Frame -------------------------------------------------------------------------------------

void UISystem::OnFrameBegin(Engine&) {
  Input* input = engine_.Find<Input>();
  overlay_.SetInput(input);
  // Commands run before Layout, so whatever a click changes is already in the layout that this
  // frame's pointer events are tested against.
  if (input && !input->replayedCommands().empty()) RunReplayedCommands(*input);
  Layout();
  RoutePointer(input);
}

void UISystem::BuildDrawList() {
  drawList_.Clear();
  drawList_.screenWidth = screenWidth_;
  drawList_.screenHeight = screenHeight_;
  // Every handler updates its visuals before anything is emitted, so a change shows this frame
  // even on a graphic earlier in the list.
  for (auto& e : elements_)
    if (e.handler && e.handlerComponent->isActiveAndEnabled()) e.handler->UpdateVisual();
  for (auto& e : elements_) {
    if (e.graphics.empty()) continue;
    GraphicFrame f;
    // Flips from a bottom-left to a top-left origin: on a 720 pixel high screen, y 100 with height
    // 50 becomes 720 - 150 = 570.
    f.drawRect = {e.screenRect.x, static_cast<float>(screenHeight_) - (e.screenRect.y + e.screenRect.height),
                  e.screenRect.width, e.screenRect.height};
    f.scale = e.scale;
    // Borrowed from the element's path, so the pointer holds only until Layout rewrites that
    // string.
    f.source = e.path.c_str();
    // Checked again because UpdateVisual may have switched a graphic off since the layout.
    for (Graphic* g : e.graphics)
      if (g->enabled() && !g->IsDestroyed()) g->Emit(drawList_, f);
  }
  // Added last, so the overlay lies above the canvases.
  overlay_.EndFrame(drawList_);
}

void UISystem::OnRender(Engine&) {
  Layout();
  BuildDrawList();
  if (renderer_) renderer_->Submit(drawList_);
}

// A finger still down across a scene change reaches no control until it presses again.
void UISystem::OnSceneUnload(Engine&) { owners_.clear(); }

// ---- Installation ------------------------------------------------------------------------------

UISystem& InstallUI(Engine& engine, bool withRenderer, std::vector<std::string> spriteDirectories) {
  auto& ui = EngineLoop::Of(engine).AddService(std::make_unique<UISystem>(engine));
  EngineLoop::Of(engine).AddAlias<Overlay>(ui.overlay());
  ui.overlay().SetInput(engine.Find<Input>());
  if (spriteDirectories.empty())
    spriteDirectories = {DefaultGeneratedRoot() + "/textures", engine.scenes().contentRoot() + "/ui"};
  ui.spriteDirectories = std::move(spriteDirectories);
  // The sprite loader keeps this raw pointer, so it must not be called once the UI system is gone.
  // Folders are read at each load, so later changes to spriteDirectories count.
  UISystem* sys = &ui;
  engine.assets().SetLoader<Sprite>(
      [sys](const std::string& name, std::string& error) { return sys->LoadSprite(name, error); });
  engine.assets().SetLoader<Font>([](const std::string& name, std::string& error) {
    auto f = Font::Named(name);
    if (!f) error = "unknown font \"" + name + "\" (the faces are Default, Regular, Bold, DejaVuSans, DejaVuSans-Bold)";
    return f;
  });
  if (withRenderer) {
    if (const UIRendererFactory* factory = FindUIRendererFactory()) {
      // The factory may return null when drawing cannot start; OnRender then skips Submit.
      ui.SetRenderer((*factory)(engine));
    } else {
      Log("UI: no drawing backend is linked; the UI works but is not drawn");
    }
  }
  return ui;
}

}  // namespace fl
