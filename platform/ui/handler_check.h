// Content check of the UI's handler calls, run by --check-content on every built scene and
// template (references already resolved).
//
// Contract:
// - For each Button.onClick and Slider.onValueChanged call it reports, naming the file, the
//   control's object path and the call's index: a component name that no registered type answers
//   to, a target object without a component of that name, and a method that the component's type
//   does not register as a message. A call whose target did not resolve (an absolute path of a
//   template, which names an object of the scene it is used in) is left to the scene check.
// - Problems are added to `problems`; nothing is changed.
#pragma once

#include <string>
#include <vector>

namespace fl {

class SceneObject;

void CheckHandlerCalls(const std::string& file, const std::vector<SceneObject*>& roots,
                       std::vector<std::string>& problems);

}  // namespace fl
