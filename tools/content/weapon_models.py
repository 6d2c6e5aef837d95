#!/usr/bin/env python3
"""Writes the first-person weapon templates (content/templates/Weapon*.json) and the weapon part of
the player rig: every gun and the knife built from primitives with the weapon materials, their
animators, muzzle points and the WeaponBehavior values of each weapon. Run from the repository
root after changing a model or a value; the output is checked in."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from json_format import write  # noqa: E402

STEEL, POLY, WOOD, BRASS, BLADE, STRING = (
    "weapon_gun_steel", "weapon_polymer", "weapon_walnut", "weapon_brass", "weapon_blade", "weapon_string")


def box(name, pos, size, mat, rot=None):
    o = {"name": name, "position": list(pos), "scale": list(size),
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": mat, "castShadows": False}]}
    if rot:
        o["rotation"] = list(rot)
    return o


def tube(name, pos, diameter, length, mat, rot=(90, 0, 0)):
    """A cylinder lying along the weapon's forward axis (or turned by `rot`)."""
    o = box(name, pos, (diameter, length / 2, diameter), mat, rot)
    o["components"][0]["mesh"] = "Cylinder"
    return o


def rifle():
    return [
        box("Receiver", (0, 0, 0), (0.05, 0.065, 0.30), STEEL),
        box("Rail", (0, 0.042, 0.0), (0.022, 0.018, 0.24), STEEL),
        box("RearSight", (0, 0.062, -0.09), (0.026, 0.024, 0.02), STEEL),
        box("Handguard", (0, -0.002, 0.24), (0.056, 0.058, 0.18), POLY),
        tube("Barrel", (0, 0.01, 0.42), 0.018, 0.22, STEEL),
        box("FrontSight", (0, 0.052, 0.30), (0.008, 0.05, 0.012), STEEL),
        tube("FlashHider", (0, 0.01, 0.54), 0.026, 0.05, STEEL),
        box("Magazine", (0, -0.1, 0.06), (0.032, 0.14, 0.06), POLY, (-12, 0, 0)),
        box("Grip", (0, -0.08, -0.08), (0.03, 0.09, 0.038), POLY, (18, 0, 0)),
        box("TriggerGuard", (0, -0.045, -0.03), (0.012, 0.01, 0.06), STEEL),
        box("Stock", (0, -0.012, -0.25), (0.042, 0.075, 0.20), POLY),
        box("ButtPad", (0, -0.018, -0.355), (0.046, 0.095, 0.014), POLY),
    ], (0, 0.01, 0.57)


def pistol():
    return [
        box("Slide", (0, 0.022, 0.02), (0.03, 0.034, 0.18), STEEL),
        box("RearSight", (0, 0.043, -0.06), (0.024, 0.01, 0.01), STEEL),
        box("FrontSight", (0, 0.043, 0.10), (0.006, 0.01, 0.008), STEEL),
        box("Frame", (0, -0.006, 0.02), (0.027, 0.024, 0.16), POLY),
        tube("Barrel", (0, 0.02, 0.115), 0.014, 0.012, STEEL),
        box("Grip", (0, -0.065, -0.045), (0.03, 0.11, 0.05), POLY, (16, 0, 0)),
        box("TriggerGuard", (0, -0.03, 0.03), (0.01, 0.008, 0.05), POLY),
        box("Magazine", (0, -0.122, -0.06), (0.026, 0.012, 0.044), STEEL, (16, 0, 0)),
    ], (0, 0.02, 0.125)


def smg():
    return [
        box("Receiver", (0, 0, 0), (0.046, 0.062, 0.24), STEEL),
        box("Shroud", (0, 0.004, 0.16), (0.05, 0.05, 0.10), POLY),
        tube("Barrel", (0, 0.006, 0.25), 0.016, 0.08, STEEL),
        box("Sight", (0, 0.044, -0.02), (0.02, 0.026, 0.05), STEEL),
        box("Magazine", (0, -0.14, 0.06), (0.028, 0.21, 0.036), POLY, (-4, 0, 0)),
        box("Grip", (0, -0.075, -0.07), (0.03, 0.085, 0.036), POLY, (15, 0, 0)),
        box("StockArmLeft", (-0.02, 0.0, -0.22), (0.006, 0.012, 0.20), STEEL),
        box("StockArmRight", (0.02, 0.0, -0.22), (0.006, 0.012, 0.20), STEEL),
        box("StockPad", (0, -0.02, -0.325), (0.05, 0.07, 0.012), POLY),
    ], (0, 0.006, 0.30)


def shotgun():
    return [
        box("Receiver", (0, 0, -0.02), (0.05, 0.07, 0.22), STEEL),
        tube("Barrel", (0, 0.018, 0.33), 0.024, 0.50, STEEL),
        tube("Tube", (0, -0.014, 0.26), 0.022, 0.36, STEEL),
        box("Bead", (0, 0.034, 0.57), (0.006, 0.006, 0.006), BRASS),
        box("Pump", (0, -0.014, 0.22), (0.048, 0.044, 0.15), WOOD),
        box("TriggerGuard", (0, -0.045, -0.05), (0.012, 0.012, 0.07), STEEL),
        box("Stock", (0, -0.04, -0.25), (0.046, 0.085, 0.26), WOOD, (-6, 0, 0)),
        box("ButtPad", (0, -0.055, -0.38), (0.05, 0.11, 0.016), POLY, (-6, 0, 0)),
    ], (0, 0.018, 0.58)


def bow():
    return [
        box("Riser", (0, 0, 0), (0.032, 0.20, 0.042), WOOD),
        box("Grip", (0, -0.01, -0.005), (0.036, 0.07, 0.05), POLY),
        box("ArrowRest", (0.018, 0.03, 0.005), (0.012, 0.006, 0.03), STEEL),
        box("UpperLimb", (0, 0.26, -0.05), (0.02, 0.34, 0.026), WOOD, (-16, 0, 0)),
        box("LowerLimb", (0, -0.26, -0.05), (0.02, 0.34, 0.026), WOOD, (16, 0, 0)),
        box("UpperTip", (0, 0.425, -0.105), (0.024, 0.03, 0.03), POLY),
        box("LowerTip", (0, -0.425, -0.105), (0.024, 0.03, 0.03), POLY),
        box("String", (0, 0, -0.115), (0.004, 0.85, 0.004), STRING),
        tube("Arrow", (0.02, 0.03, 0.06), 0.008, 0.62, WOOD),
        box("Head", (0.02, 0.03, 0.38), (0.012, 0.012, 0.04), STEEL, (0, 0, 45)),
        box("Fletching", (0.02, 0.03, -0.22), (0.003, 0.03, 0.06), "#c0392b"),
    ], (0.02, 0.03, 0.4)


def machine_gun():
    return [
        box("Receiver", (0, 0, 0), (0.07, 0.09, 0.34), STEEL),
        box("FeedCover", (0, 0.052, 0.0), (0.066, 0.014, 0.20), STEEL),
        box("CarryHandle", (0, 0.09, 0.12), (0.016, 0.016, 0.14), POLY),
        box("HandlePostFront", (0, 0.072, 0.18), (0.012, 0.04, 0.012), STEEL),
        box("HandlePostRear", (0, 0.072, 0.06), (0.012, 0.04, 0.012), STEEL),
        tube("Shroud", (0, 0.012, 0.30), 0.045, 0.26, STEEL),
        tube("Barrel", (0, 0.012, 0.52), 0.022, 0.22, STEEL),
        tube("FlashHider", (0, 0.012, 0.65), 0.032, 0.06, STEEL),
        box("Drum", (-0.06, -0.07, 0.04), (0.07, 0.11, 0.11), POLY),
        box("BipodLeft", (-0.018, -0.02, 0.40), (0.008, 0.008, 0.22), STEEL),
        box("BipodRight", (0.018, -0.02, 0.40), (0.008, 0.008, 0.22), STEEL),
        box("Grip", (0, -0.09, -0.10), (0.034, 0.10, 0.04), POLY, (16, 0, 0)),
        box("Stock", (0, -0.01, -0.28), (0.05, 0.09, 0.22), POLY),
    ], (0, 0.012, 0.69)


def grenade():
    return [
        {"name": "Body", "position": [0, 0, 0], "scale": [0.055, 0.065, 0.055],
         "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "proj_grenade_body", "castShadows": False}]},
        tube("Fuse", (0, 0.038, 0), 0.018, 0.02, STEEL, rot=(0, 0, 0)),
        box("Lever", (0.011, 0.025, 0), (0.006, 0.035, 0.009), STEEL, rot=(0, 0, -20)),
    ], (0, 0.05, 0)


def knife():
    return [
        box("Handle", (0, 0, 0), (0.026, 0.032, 0.11), POLY),
        box("Pommel", (0, 0, -0.06), (0.03, 0.036, 0.012), STEEL),
        box("Guard", (0, 0, 0.06), (0.07, 0.014, 0.012), STEEL),
        box("Blade", (0, 0.004, 0.15), (0.006, 0.03, 0.17), BLADE),
        box("Tip", (0, 0.008, 0.235), (0.006, 0.02, 0.02), BLADE, (45, 0, 0)),
    ], (0, 0.004, 0.24)


# Pool entries of the projectiles (content/templates/ObjectPool.json).
ARROW_POOL, GRENADE_POOL = 12, 13

CLICK = "empty_click"
DRAW = "weapon_draw"
BULLET_MASK = 0xFFFFFFFF & ~((1 << 2) | (1 << 11) | (1 << 20))

# name, model, view-model placement (right, down, forward[, roll]), WeaponBehavior values
WEAPONS = [
    ("Knife", knife, (0.14, -0.16, 0.30), {
        "meleeSwingDelay": 0.18, "semiAuto": True, "doReload": False, "fireRate": 0.55, "damage": 50,
        "range": 1.8, "force": 60, "bulletsPerClip": 1, "bulletsLeft": 1, "ammo": 1, "maxAmmo": 1,
        "meleeSnd": "melee_swing_1", "readySnd": DRAW, "readyTime": 0.4}),
    ("M191", rifle, (0.15, -0.17, 0.26), {
        "fireRate": 0.1, "fireModeSelectable": True, "damage": 25, "force": 200, "range": 250,
        "shotSpread": 0.012, "bulletsPerClip": 30, "bulletsToReload": 30, "bulletsLeft": 30, "reloadTime": 1.75,
        "fireSnd": "gunshot_rifle", "reloadSnd": "reload_rifle", "offhandMeleeAttack": True,
        "meleeSnd": "melee_swing_2"}),
    ("Longbow-50", bow, (0.02, -0.05, 0.8, -14), {
        "fireOnRelease": True, "doReload": False, "projectilePoolIndex": ARROW_POOL, "fireRate": 0.6, "damage": 80,
        "pullTime": 0.5, "releaseTime": 0.15, "maxHoldTime": 1.5, "projectileForce": 5,
        "pullProjectileForce": True, "bulletsPerClip": 1, "bulletsLeft": 1, "ammo": 30, "maxAmmo": 60,
        "fireSnd": "melee_swing_1", "pullSnd": "melee_swing_2", "readyTime": 0.5}),
    ("P-45 Raptor", pistol, (0.13, -0.14, 0.3), {
        "semiAuto": True, "fireRate": 0.14, "damage": 20, "force": 120, "range": 120, "shotSpread": 0.01,
        "bulletsPerClip": 12, "bulletsToReload": 12, "bulletsLeft": 12, "reloadTime": 1.3,
        "PistolSprintAnim": True, "fireSnd": "gunshot_pistol", "reloadSnd": "reload_pistol",
        "readyTime": 0.4}),
    ("SMG-K7", smg, (0.14, -0.16, 0.28), {
        "fireRate": 0.07, "fireModeSelectable": True, "burstAndAuto": True, "burstShots": 3, "damage": 15,
        "force": 100, "range": 150, "shotSpread": 0.02, "bulletsPerClip": 32, "bulletsToReload": 32,
        "bulletsLeft": 32, "reloadTime": 1.6, "fireSnd": "gunshot_smg", "reloadSnd": "reload_smg"}),
    ("Breacher-12", shotgun, (0.15, -0.17, 0.24), {
        "semiAuto": True, "fireRate": 0.9, "projectileCount": 8, "damage": 12, "force": 120, "range": 60,
        "shotSpread": 0.06, "bulletsPerClip": 8, "bulletsToReload": 1, "bulletsLeft": 8, "reloadTime": 0.5,
        "fireSnd": "gunshot_shotgun", "reloadSnd": "reload_shell_insert",
        "reloadLastSnd": "reload_shotgun_last", "readyTime": 0.7}),
    ("Hammer-60", machine_gun, (0.16, -0.19, 0.24), {
        "fireRate": 0.085, "damage": 30, "force": 250, "range": 300, "shotSpread": 0.03,
        "useRecoilIncrease": True, "bulletsPerClip": 100, "bulletsToReload": 100, "bulletsLeft": 100,
        "reloadTime": 3, "fireSnd": "gunshot_lmg", "reloadSnd": "reload_lmg", "readyTime": 0.9}),
    ("Grenade", grenade, (0.16, -0.18, 0.34), {
        "fireOnRelease": True, "doReload": False, "projectilePoolIndex": GRENADE_POOL, "cycleSelect": False,
        "droppable": False, "addsToTotalWeaps": False, "fireRate": 1.0, "pullTime": 0.3, "releaseTime": 0.2,
        "maxHoldTime": 3, "projectileForce": 6, "pullProjectileForce": True, "minimumProjForce": 3,
        "fuseTime": 3, "projRotUp": 0.02, "projRotSide": 0.02, "bulletsPerClip": 1, "bulletsLeft": 1,
        "ammo": 4, "maxAmmo": 4, "fireSnd": "melee_swing_1", "pullSnd": "grenade_pin_pull", "readyTime": 0.3}),
]
GRENADES = ["Grenade"]  # the grenade types, each also a slot

# Where the guns' sights line up with the view's centre when aiming (right, up of the weapon object).
SIGHTS = {
    "M191": (-0.15, 0.083),
    "P-45 Raptor": (-0.13, 0.08),
    "SMG-K7": (-0.14, 0.091),
    "Breacher-12": (-0.15, 0.123),
    "Hammer-60": (-0.16, 0.133),
}

# The view-model chain below the weapon root (which follows the camera and keeps the inventory and
# its audio sources): the sway object lags and rolls the weapons, the pivot turns them in free aim
# (yaw on itself, pitch on its child), and the weapon objects hang below that child.
WEAPON_ROOT = "Look/Weapons"
SWAY, PIVOT, HANDS = "Sway", "Pivot", "Hands"
WEAPON_PARENT = "/".join((WEAPON_ROOT, SWAY, PIVOT, HANDS))


# Shot effects of the guns: kick (degrees), shell pool entry (9 rifle, 10 pistol, 11 shotgun), the
# ejection port on the model, and the flash size.
SHOT_EFFECTS = {
    "M191": {"kickUp": 3.5, "kickSide": 1.2, "kickRoll": 8, "climb": (0.35, 0.6, 0.05), "shellRBPoolIndex": 9,
             "port": (0.03, 0.025, 0.04),
             "flash": 0.34},
    "P-45 Raptor": {"kickUp": 5, "kickSide": 1.5, "kickRoll": 10, "shellRBPoolIndex": 10,
                    "port": (0.018, 0.035, 0.03), "flash": 0.24},
    "SMG-K7": {"kickUp": 2.5, "kickSide": 1.2, "kickRoll": 6, "shellRBPoolIndex": 10, "port": (0.025, 0.025, 0.03),
               "flash": 0.28},
    "Breacher-12": {"kickUp": 9, "kickSide": 2.5, "kickRoll": 14, "shellRBPoolIndex": 11,
                    "port": (0.03, 0.02, 0.02), "flash": 0.46},
    "Hammer-60": {"kickUp": 3, "kickSide": 1.5, "kickRoll": 6, "climb": (0.3, 0.8, 0.05), "shellRBPoolIndex": 9, "port": (0.04, 0.03, 0.04),
                  "flash": 0.38},
}


def smoke_emitter(name, rate, size, lifetime, alpha):
    """World-space puffs that the weapon moves to the muzzle and bursts per shot."""
    return {"name": name, "components": [{
        "type": "ParticleSystem", "material": "fx_smoke", "playOnAwake": False, "looping": False, "duration": 1,
        "emissionRate": rate, "maxParticles": 48, "startLifetime": lifetime, "startLifetimeRandom": 0.3,
        "startSpeed": 0.25, "startSpeedRandom": 0.5, "startSize": size, "startSizeRandom": 0.3, "shape": "Sphere",
        "shapeRadius": 0.01, "drag": 1.5, "gravityModifier": -0.03, "randomRotation": True, "angularVelocity": 40,
        "sizeOverLifeStart": 0.5, "sizeOverLifeEnd": 2.2, "colorOverLifeStart": [1, 1, 1, alpha],
        "colorOverLifeEnd": [1, 1, 1, 0]}]}


def shot_effects(name, place, muzzle):
    """The flash with its light, muzzle and barrel smoke, tracers and the shell port of a gun: the
    objects under the model and the WeaponBehavior values that link them."""
    fx = SHOT_EFFECTS[name]
    size = fx["flash"]
    # The muzzle seen from the camera: right, up and forward of the view-model placement.
    at = (place[0] + muzzle[0], place[1] + muzzle[1], place[2] + muzzle[2])
    offset = [round(at[0], 3), round(at[1], 3), round(at[2] - 0.15, 3)]
    flash = {"name": "Flash", "position": [0, 0, 0.03], "scale": [size, size, size], "components": [
        {"type": "MeshRenderer", "mesh": "Quad", "material": "fx_muzzle_flash", "castShadows": False}]}
    light = {"name": "Light", "position": [0, 0, 0.05], "components": [
        {"type": "Light", "color": [0.3, 0.2, 0.09, 1], "intensity": 8, "range": 5}]}
    model_children = [
        {"name": "Muzzle", "position": list(muzzle), "components": [], "children": [flash, light]},
        {"name": "ShellPort", "position": list(fx["port"]), "rotation": [0, 0, 0], "components": []},
    ]
    values = {
        "kickUp": fx["kickUp"], "kickSide": fx["kickSide"], "kickRoll": fx["kickRoll"],
        "muzzleFlash": "Model/Muzzle/Flash", "muzzleLightObj": "Model/Muzzle/Light",
        "muzzleSmokeParticles": "MuzzleSmoke", "muzzleSmokeOffset": offset, "muzzleSmokeAlpha": 0.3,
        "barrelSmokeParticles": "BarrelSmoke", "barrelSmokeOffset": offset, "barrelSmokeShots": 5,
        "barrelSmokeDuration": 1.6,
        "tracerOffset": offset, "tracerDist": 1.5, "tracerSwimDist": 1.5, "tracerDistTp": 1,
        "spawnShell": True, "shellRBPoolIndex": fx["shellRBPoolIndex"], "shellEjectPosition": "Model/ShellPort",
        "shellForce": 0.022, "shellUp": 0.6, "shellSide": 1, "shellForward": 0.15,
    }
    if "climb" in fx:  # the automatics climb: the aim itself moves with the kick
        up, side, right = fx["climb"]
        values.update({"useViewClimb": True, "viewClimbUp": up, "viewClimbSide": side, "viewClimbRight": right})
    emitters = [smoke_emitter("MuzzleSmoke", 2, 0.05, 0.6, 0.35), smoke_emitter("BarrelSmoke", 1, 0.03, 1.2, 0.25)]
    return model_children, values, emitters


def weapon_template(name, model, place, values):
    parts, muzzle = model()
    roll = place[3] if len(place) > 3 else 0  # a canted hold (the bow)
    behaviour = {"type": "WeaponBehavior"}
    if name in SIGHTS:
        behaviour["zoomXPosition"], behaviour["zoomYPosition"] = SIGHTS[name]
    behaviour.update({"weaponMesh": "Model", "bulletMask": BULLET_MASK, "noammoSnd": CLICK, "readySnd": DRAW})
    behaviour.update(values)
    model_children = [{"name": "Muzzle", "position": list(muzzle), "components": []}]
    emitters = []
    if name in SHOT_EFFECTS:
        model_children, effect_values, emitters = shot_effects(name, place, muzzle)
        behaviour.update(effect_values)
    return {
        "name": name,
        "components": [behaviour, {"type": "Animator", "controller": "weapon_object"}],
        "children": [{
            "name": "Model", "position": list(place[:3]), "rotation": [0, 0, roll],
            "components": [{"type": "Animator", "controller": "weapon_viewmodel"}],
            "children": parts + model_children,
        }] + emitters,
    }


def file_name(name):
    return "Weapon" + "".join(ch for ch in name if ch.isalnum())


def main():
    root = "content/templates"
    for name, model, place, values in WEAPONS:
        write(os.path.join(root, file_name(name) + ".json"), weapon_template(name, model, place, values))
    rig_path = os.path.join(root, "PlayerRig.json")
    rig = json.load(open(rig_path))
    look = next(c for c in rig["children"] if c["name"] == "Look")
    weapons = next(c for c in look["children"] if c["name"] == "Weapons")
    slots = ["Unarmed"] + [name for name, *_ in WEAPONS]
    weapons["components"] = (
        [{"type": "AudioSource", "playOnAwake": False, "spatialBlend": 0} for _ in range(3)] +
        [{"type": "PlayerWeapons", "weaponOrder": [WEAPON_PARENT + "/" + n for n in slots],
          "grenadeOrder": [WEAPON_PARENT + "/" + n for n in GRENADES], "firstWeapon": 2, "backupWeapon": 1,
          "changesnd": "weapon_switch"}])
    weapon_objects = [{"name": "Unarmed", "active": False, "components": [
        {"type": "WeaponBehavior", "unarmed": True, "doReload": False, "fireRate": 0.3}]}] + [
        {"template": file_name(name), "name": name, "active": False} for name, *_ in WEAPONS]
    hands = {"name": HANDS, "components": [], "children": weapon_objects}
    pivot = {"name": PIVOT, "components": [
        {"type": "WeaponPivot", "childTransform": "/".join((WEAPON_ROOT, SWAY, PIVOT, HANDS))},
        {"type": "Animator", "controller": "weapon_pivot"}], "children": [hands]}
    weapons["children"] = [{"name": SWAY, "components": [{"type": "GunSway"}], "children": [pivot]}]
    add_ammo_text(rig)
    write(rig_path, rig)


def ammo_text(name, offset, colour):
    return {"name": name, "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
         "anchoredPosition": [-30 + offset, -112 - offset], "sizeDelta": [320, 36]},
        {"type": "Text", "text": "", "fontSize": 26, "alignment": "UpperRight", "color": colour},
        {"type": "AmmoText", "textColor": colour}]}


def add_ammo_text(rig):
    """The ammunition display at the top right of the HUD, under the pause button and clear of the
    touch controls, with its shadow; the player state hands both to the weapons."""
    hud = next(c for c in rig["children"] if c["name"] == "HUD")
    hud["children"] = [c for c in hud["children"] if c["name"] not in ("Ammo", "AmmoShadow")]
    at = next(i for i, c in enumerate(hud["children"]) if c["name"] in ("Crosshair", "PainFade"))
    hud["children"][at:at] = [ammo_text("AmmoShadow", -2, [0, 0, 0, 0.7]), ammo_text("Ammo", 0, [1, 1, 1, 1])]
    player = next(c for c in rig["children"] if c["name"] == "Player")
    state = next(c for c in player["components"] if c["type"] == "FPSPlayer")
    state["ammoUiObj"] = "HUD/Ammo"
    state["ammoUiObjShadow"] = "HUD/AmmoShadow"


if __name__ == "__main__":
    main()
