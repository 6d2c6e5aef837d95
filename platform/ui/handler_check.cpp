/*
 * Walks each object tree depth first and tests the calls stored on its buttons and sliders against
 * the type registry and the resolved targets. Both kinds of control feed the same check, which
 * stops at a call's first problem, so a call adds at most one line to the list.
 */
#include "platform/ui/handler_check.h"

#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"

namespace fl {
namespace {

bool AnyTypeAnswersTo(const std::string& name) {
  for (const TypeInfo* t : TypeRegistry::Get().All())
    if (t->IsA(name)) return true;
  return false;
}

// One call: its target, component and method as the scene wrote them.
void CheckCall(const std::string& place, SceneObject* target, const std::string& component,
               const std::string& method, std::vector<std::string>& problems) {
  // Tested before the target, since this needs only the registry: a misspelled component is
  // reported even when the target is null.
  if (!AnyTypeAnswersTo(component)) {
    problems.push_back(place + ": no component type \"" + component + "\" is registered");
    return;
  }
  if (!target) return;
  Component* c = target->GetComponentByName(component);
  // The message lookup below goes through the type, so a component without one is reported as if
  // it were absent.
  if (!c || !c->type()) {
    problems.push_back(place + ": " + target->Path() + " has no component \"" + component + "\"");
    return;
  }
  if (!c->type()->FindMessage(method))
    problems.push_back(place + ": " + component + " has no message \"" + method + "\"");
}

void CheckObject(const std::string& file, SceneObject& o, std::vector<std::string>& problems) {
  for (Button* b : o.GetComponents<Button>())
    for (size_t i = 0; i < b->onClick.size(); ++i) {
      const ButtonCall& call = b->onClick[i];
      CheckCall(file + ": " + o.Path() + " > Button.onClick[" + std::to_string(i) + "]", call.target.get(),
                call.component, call.method, problems);
    }
  for (Slider* s : o.GetComponents<Slider>())
    for (size_t i = 0; i < s->onValueChanged.size(); ++i) {
      const SliderCall& call = s->onValueChanged[i];
      CheckCall(file + ": " + o.Path() + " > Slider.onValueChanged[" + std::to_string(i) + "]", call.target.get(),
                call.component, call.method, problems);
    }
  // Children come after the object's own calls, so problems are listed parent first.
  for (Transform* child : o.transform().children()) CheckObject(file, child->object(), problems);
}

}  // namespace

void CheckHandlerCalls(const std::string& file, const std::vector<SceneObject*>& roots,
                       std::vector<std::string>& problems) {
  for (SceneObject* root : roots)
    if (root) CheckObject(file, *root, problems);
}

}  // namespace fl
