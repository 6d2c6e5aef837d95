/*
 * Keeps weapon ownership and the equipped name as strings in the preference store, using the
 * weapon's own name as the key. Creation settles which catalogue stays for the run and then seeds
 * missing entries, so later reads find a status for each listed weapon. Purchases and equipping
 * write straight to the store.
 */
#include "game/store/gun_store_controller.h"

#include "game/progress/constant.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"

void GunStoreController::Describe(fl::TypeBuilder<GunStoreController>& t) {
  t.Field("AllWeapons", &GunStoreController::AllWeapons);
  t.Message("EquipWeapon", &GunStoreController::EquipWeapon);
  t.Message("PurchaseWeapon", &GunStoreController::PurchaseWeapon);
}
FL_REGISTER_COMPONENT(GunStoreController)

void GunStoreController::OnCreate() {
  if (ObjCreated) {
    engine().Destroy(&object());  // the catalogue kept earlier stays
  } else {
    engine().KeepAcrossScenes(&object());
    if (!_instacne) _instacne = this;
    ObjCreated = true;
  }
  // Runs for a surplus catalogue too, so weapons listed only in a later scene still get their
  // entry.
  SetInitialReference();
}

void GunStoreController::OnDestroy() {
  if (_instacne.get() == this) _instacne.reset();
}

GunStoreController* GunStoreController::Instacne() {
  if (_instacne) return _instacne.get();
  fl::Engine* engine = fl::Engine::Current();
  if (!engine) return nullptr;
  if (GunStoreController* found = engine->FindObjectOfType<GunStoreController>()) _instacne = found;
  return _instacne.get();
}

void GunStoreController::SetInitialReference() {
  fl::Prefs& prefs = engine().Get<fl::Prefs>();
  for (const Weapons& w : AllWeapons)
    if (!prefs.HasKey(w.WeaponName)) prefs.SetString(w.WeaponName, kNotOwned);
  // A separate marker from the weapon keys: a weapon added to the list later is seeded above
  // without resetting what the player has equipped.
  if (!prefs.HasKey(Constant::kSetWeaponsRef)) {
    prefs.SetString(Constant::kEquiped, kNotOwned);
    prefs.SetString(Constant::kSetWeaponsRef, "Set");
  }
}

// Stores the name as given, without checking that it is listed or owned.
void GunStoreController::EquipWeapon(std::string WeaponName) {
  engine().Get<fl::Prefs>().SetString(Constant::kEquiped, WeaponName);
}

std::string GunStoreController::GetEquipedWeapon() const {
  return engine().Get<fl::Prefs>().GetString(Constant::kEquiped, "");
}

void GunStoreController::PurchaseWeapon(std::string WeaponName) {
  engine().Get<fl::Prefs>().SetString(WeaponName, kOwned);
  EquipWeapon(std::move(WeaponName));
}

// A name that was never seeded reads as an empty string, not "NON".
std::string GunStoreController::GetWeaponStatus(const std::string& WeaponName) const {
  return engine().Get<fl::Prefs>().GetString(WeaponName, "");
}

// An unlisted name yields 0, the same as a free weapon.
int GunStoreController::GetWeaponPrice(const std::string& WeaponName) const {
  int price = 0;
  for (const Weapons& w : AllWeapons)
    if (w.WeaponName == WeaponName) price = w.Price;  // the last entry of that name wins
  return price;
}
