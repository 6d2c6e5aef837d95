/*
 * Detaches what became stuck to a destructible and switches its own meshes. The two release
 * functions search below the host, so they must run before it is destroyed. ShowRenderers works on
 * a list that OwnRenderers took earlier, so meshes attached since then are not touched.
 */
#include "npc/breakable_remains.h"

#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "weapons/fade_out_decals.h"
#include "weapons/orsk_object_pool.h"

void FreeStuckDecals(fl::SceneObject& host) {
  fl::OrskObjectPool* pool = fl::OrskObjectPool::instance;
  for (fl::FadeOutDecals* decal : host.GetComponentsInChildren<fl::FadeOutDecals>(true)) {
    fl::SceneObject* mark = decal->parentObj.get();
    // A decal without a parent object stands for itself: its own object is moved and deactivated.
    if (!mark) mark = &decal->object();
    if (pool && pool->myTransform) mark->transform().SetParent(pool->myTransform);
    mark->SetActive(false);
  }
}

void ReleaseStuckArrows(fl::SceneObject& host) {
  std::vector<fl::SceneObject*> stuck;
  for (fl::Rigidbody* body : host.GetComponentsInChildren<fl::Rigidbody>(true))
    if (&body->object() != &host && body->object().CompareTag("Usable")) stuck.push_back(&body->object());
  // Detaching waits until the search is over, so changing the hierarchy cannot disturb it.
  for (fl::SceneObject* arrow : stuck) {
    arrow->transform().SetParent(nullptr);
    if (auto* body = arrow->GetComponent<fl::Rigidbody>()) body->isKinematic = false;
    for (fl::Collider* c : arrow->GetComponents<fl::Collider>()) c->isTrigger = false;
  }
}

void ShowRenderers(const std::vector<fl::Ref<fl::MeshRenderer>>& renderers, bool visible) {
  for (const auto& r : renderers)
    if (r) r->SetEnabled(visible);
}

std::vector<fl::Ref<fl::MeshRenderer>> OwnRenderers(fl::SceneObject& host) {
  std::vector<fl::Ref<fl::MeshRenderer>> out;
  for (fl::MeshRenderer* r : host.GetComponentsInChildren<fl::MeshRenderer>(true)) out.emplace_back(r);
  return out;
}
