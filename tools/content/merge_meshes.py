#!/usr/bin/env python3
"""Folds the mesh-only children of each object in the given templates into one composite mesh on
the object itself (content/meshes/<name>.json, see platform/render/composite_mesh.h), so that a
soldier's body part is one renderer and one transform instead of several.

A mesh-only child has no children, tag, layer, activity or template of its own, one enabled
MeshRenderer with a primitive mesh and a "#rrggbb" colour material and default shadow settings,
and nothing in the template names its path. Its pose and colour are copied as they stand, so the
numbers of the merged mesh are exactly those of the children. The object gets a MeshRenderer
with the merged mesh and the white material "#ffffff" (an object that already draws a primitive
or a composite mesh keeps its parts in front of the new ones). Meshes with the same parts share
one file: "<Template><Object>" with a leading Left or Right dropped (SoldierArm), or "<Template>"
for the root. Objects without mesh-only children are left alone, so running the tool again
changes nothing.

Run from the repository root:
  tools/content/merge_meshes.py content/templates/Soldier.json content/templates/SoldierFriendly.json \\
      content/templates/DroppedRifle.json
"""
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from json_format import write  # noqa: E402

PRIMITIVES = {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"}
WHITE = "#ffffff"
CHILD_KEYS = {"name", "position", "rotation", "scale", "components"}
RENDERER_KEYS = {"type", "mesh", "material"}
COLOUR = re.compile(r"^#[0-9a-fA-F]{6}$")


def referenced_strings(node, out):
    """Every string value in the template but the objects' names (references by path among them)."""
    if isinstance(node, dict):
        for k, v in node.items():
            if k != "name":
                referenced_strings(v, out)
    elif isinstance(node, list):
        for v in node:
            referenced_strings(v, out)
    elif isinstance(node, str):
        out.add(node)
    return out


def is_named(path, strings):
    return any(s == path or s.startswith(path + "/") or s.startswith(path + ":") for s in strings)


def mesh_only_part(child, path, strings):
    """The composite part of a mesh-only child, or None."""
    if set(child) - CHILD_KEYS or is_named(path, strings):
        return None
    comps = child.get("components", [])
    if len(comps) != 1 or comps[0].get("type") != "MeshRenderer" or set(comps[0]) - RENDERER_KEYS:
        return None
    r = comps[0]
    if r.get("mesh") not in PRIMITIVES or not COLOUR.match(str(r.get("material", ""))):
        return None
    part = {"name": child["name"], "primitive": r["mesh"]}
    for key in ("position", "rotation", "scale"):
        if key in child:
            part[key] = child[key]
    part["color"] = r["material"].lower()
    return part


class Meshes:
    def __init__(self, folder):
        self.folder = folder
        self.made = {}  # name -> parts

    @staticmethod
    def shape(parts):
        return json.dumps([{k: v for k, v in p.items() if k != "name"} for p in parts], sort_keys=True)

    def existing(self, name):
        if name in self.made:
            return self.made[name]
        path = os.path.join(self.folder, name + ".json")
        if os.path.isfile(path):
            with open(path) as f:
                return json.load(f)["parts"]
        return None

    def add(self, wanted, fallback, parts):
        """Registers `parts` under a name and returns it: one with the same parts if there is one."""
        on_disk = sorted(f[:-5] for f in os.listdir(self.folder) if f.endswith(".json")) if os.path.isdir(self.folder) else []
        for name in list(self.made) + on_disk:
            if self.shape(self.existing(name)) == self.shape(parts):
                self.made[name] = self.existing(name)
                return name
        for candidate in [wanted, fallback] + [f"{fallback}{i}" for i in range(2, 100)]:
            have = self.existing(candidate)
            if have is None or self.shape(have) == self.shape(parts):
                self.made[candidate] = parts
                return candidate
        sys.exit(f"no free mesh name for {fallback}")

    def write_all(self):
        os.makedirs(self.folder, exist_ok=True)
        for name, parts in self.made.items():
            write(os.path.join(self.folder, name + ".json"), {"parts": parts})


def own_parts(obj, meshes):
    """The parts the object draws itself before folding, and the index of its renderer."""
    for i, c in enumerate(obj.get("components", [])):
        if c.get("type") != "MeshRenderer":
            continue
        if c.get("mesh") in PRIMITIVES and COLOUR.match(str(c.get("material", ""))):
            return [{"name": obj["name"], "primitive": c["mesh"], "color": c["material"].lower()}], i
        if c.get("material") == WHITE and meshes.existing(c.get("mesh", "")) is not None:
            return list(meshes.existing(c["mesh"])), i
        return None, i  # a renderer the tool cannot fold into: leave the object as it is
    return [], None


def fold(obj, path, template, strings, meshes):
    children = obj.get("children", [])
    for child in children:
        if "name" in child and "template" not in child:
            fold(child, (path + "/" if path else "") + child["name"], template, strings, meshes)
    found = [(c, mesh_only_part(c, (path + "/" if path else "") + c.get("name", ""), strings))
             for c in children if "template" not in c and "name" in c]
    parts = [p for _, p in found if p]
    if not parts:
        return
    before, index = own_parts(obj, meshes)
    if before is None:
        return
    base = re.sub(r"^(Left|Right)(?=[A-Z])", "", obj["name"])
    name = meshes.add(template + base if path else template, template + obj["name"] if path else template,
                      before + parts)
    merged = {id(c) for c, p in found if p}
    obj["children"] = [c for c in children if id(c) not in merged]
    if not obj["children"]:
        del obj["children"]
    renderer = {"type": "MeshRenderer", "mesh": name, "material": WHITE}
    if index is None:
        comps = obj.get("components", []) + [renderer]
        # Keep the usual key order: components before children.
        rest = {k: obj.pop(k) for k in list(obj) if k in ("components", "children")}
        obj["components"] = comps
        if "children" in rest:
            obj["children"] = rest["children"]
    else:
        obj["components"][index] = renderer


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("templates", nargs="+")
    ap.add_argument("--meshes", default="content/meshes", help="folder of the composite mesh files")
    args = ap.parse_args()
    meshes = Meshes(args.meshes)
    for path in args.templates:
        with open(path) as f:
            root = json.load(f)
        template = os.path.splitext(os.path.basename(path))[0]
        fold(root, "", template, referenced_strings(root, set()), meshes)
        write(path, root)
    meshes.write_all()


if __name__ == "__main__":
    main()
