// Weapons: one entry of the weapon catalogue — a gun's name and its price in cash.
//
// `WeaponName` equals the name of the shooter core's weapon object for that gun and is also the
// preference key of its ownership ("NON" not owned, "Purchase" owned), so it must not collide with
// any other preference key. The record is plain scene data: { "WeaponName": "M191", "Price": 0 }.
#pragma once

#include <string>

#include "platform/core/registry.h"

struct Weapons {
  std::string WeaponName;
  int Price = 0;

  static void Describe(fl::TypeBuilder<Weapons>& t) {
    t.Field("WeaponName", &Weapons::WeaponName);
    t.Field("Price", &Weapons::Price);
  }
};
