#!/usr/bin/env python3
"""Writes assets/THIRD_PARTY_NOTICES.txt from the Debian copyright files of the components
that Velmora is built with.

    python3 scripts/generate_notices.py [path/to/velmora]

Given a built executable, the components are the libraries it names itself (its NEEDED
entries, found through ldd and mapped to their Debian packages with dpkg -S), the parts of the
GTK stack that it loads through GTK, and the components compiled into it, which no listing
shows. Without one, the program's known direct dependencies are used. The full texts of the common
licences that the notices refer to are added once at the end, so the file stands on its own.
"""

import hashlib
import os
import re
import subprocess
import sys

DOC_ROOT = "/usr/share/doc"
COMMON_LICENSES = "/usr/share/common-licenses"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets",
                      "THIRD_PARTY_NOTICES.txt")

# Package -> the component's name as the notices show it.
COMPONENT_NAMES = {
    "libimgui-dev": "Dear ImGui",
    "libstb0": "stb",
    "libglfw3": "GLFW",
    "libgtk-3-0": "GTK 3",
    "libglib2.0-0": "GLib (GLib, GObject, GIO)",
    "libpango-1.0-0": "Pango",
    "libpangocairo-1.0-0": "Pango",
    "libpangoft2-1.0-0": "Pango",
    "libcairo2": "cairo",
    "libcairo-gobject2": "cairo",
    "libharfbuzz0b": "HarfBuzz",
    "libgdk-pixbuf-2.0-0": "GdkPixbuf",
    "libatk1.0-0": "ATK",
    "libatk-bridge2.0-0": "ATK bridge",
    "libatspi2.0-0": "AT-SPI",
    "libfribidi0": "GNU FriBidi",
    "libpixman-1-0": "pixman",
    "libpng16-16": "libpng",
    "zlib1g": "zlib",
    "libfmt9": "{fmt}",
    "libfontconfig1": "Fontconfig",
    "libfreetype6": "FreeType",
    "fonts-dejavu-core": "DejaVu fonts",
    "libopengl0": "libglvnd (OpenGL dispatch)",
    "libglvnd0": "libglvnd (OpenGL dispatch)",
}

# What the program links directly, and the font it ships with.
DIRECT_DEPENDENCIES = [
    "libimgui-dev", "libstb0", "libglfw3", "libgtk-3-0", "libglib2.0-0", "libpango-1.0-0",
    "libcairo2", "libharfbuzz0b", "libgdk-pixbuf-2.0-0", "libatk1.0-0", "libfribidi0",
    "libpixman-1-0", "libpng16-16", "zlib1g", "libfmt9", "libfontconfig1", "libfreetype6",
    "libopengl0", "fonts-dejavu-core",
]

# Loaded through GTK rather than named by the program; listed when the executable loads them.
GTK_STACK = [
    "libpango-1.0-0", "libpangocairo-1.0-0", "libpangoft2-1.0-0", "libcairo2",
    "libcairo-gobject2", "libharfbuzz0b", "libgdk-pixbuf-2.0-0", "libatk1.0-0", "libfribidi0",
    "libpixman-1-0", "libfreetype6", "zlib1g",
]

# Compiled into the executable, so ldd cannot see them.
BUILT_IN = ["libimgui-dev", "fonts-dejavu-core"]
# Dear ImGui is compiled from Debian's source package (scripts/fetch_imgui_source.sh keeps its
# copyright file with the sources), not installed.
COPYRIGHT_FILES = {
    "libimgui-dev": os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "third_party",
                                 "imgui-1.86", "debian", "copyright"),
}

# The C and C++ runtime of the system itself.
SYSTEM_RUNTIME = {"libc6", "libstdc++6", "libgcc-s1"}


def run(argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def package_of(library):
    candidates = [library, os.path.realpath(library)]
    for path in list(candidates):
        if path.startswith("/usr/"):
            candidates.append(path[len("/usr"):])
        else:
            candidates.append("/usr" + path)
    for path in candidates:
        result = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if result.returncode == 0 and result.stdout:
            return result.stdout.split(":", 1)[0].strip()
    return None


def linked_packages(executable):
    needed = set(re.findall(r"\(NEEDED\).*\[(.+)\]", run(["readelf", "-d", executable])))
    named = []
    loaded = set()
    for line in run(["ldd", executable]).splitlines():
        match = re.match(r"\s*(\S+)\s+=>\s+(/\S+)", line)
        if not match:
            continue
        package = package_of(match.group(2))
        if not package or package in SYSTEM_RUNTIME:
            continue
        loaded.add(package)
        if match.group(1) in needed and package not in named:
            named.append(package)
    packages = list(BUILT_IN)
    for package in named + [p for p in GTK_STACK if p in loaded]:
        if package not in packages:
            packages.append(package)
    return packages


def read(path):
    with open(path, encoding="utf-8", errors="replace") as handle:
        return handle.read()


def rule(title):
    line = "-" * 79
    return f"{line}\n{title}\n{line}\n\n"


def main(argv):
    packages = linked_packages(argv[1]) if len(argv) > 1 else DIRECT_DEPENDENCIES

    # Packages built from one source share one copyright file; show it once.
    sections = []  # [names, packages, text]
    by_digest = {}
    for package in packages:
        path = COPYRIGHT_FILES.get(package, os.path.join(DOC_ROOT, package, "copyright"))
        if not os.path.isfile(path):
            sys.exit(f"no copyright file for {package} ({path})")
        text = read(path).rstrip("\n") + "\n"
        digest = hashlib.sha256(text.encode()).hexdigest()
        name = COMPONENT_NAMES.get(package, package)
        if digest in by_digest:
            section = by_digest[digest]
            if name not in section[0]:
                section[0].append(name)
            section[1].append(package)
            continue
        section = [[name], [package], text]
        by_digest[digest] = section
        sections.append(section)

    referenced = []
    for _, _, text in sections:
        for match in re.finditer(re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9.+_-]+)", text):
            name = match.group(1).rstrip(".")
            path = os.path.realpath(os.path.join(COMMON_LICENSES, name))
            if os.path.isfile(path) and path not in referenced:
                referenced.append(path)

    out = []
    out.append("Third-party notices for Velmora\n\n")
    out.append("Velmora is built with the open-source components below. Each section holds the\n"
               "copyright and licence notice that the component's Debian package ships,\n"
               "unchanged. The full texts of the common licences those notices refer to\n"
               "follow at the end.\n\n")
    for names, package_names, text in sections:
        noun = "package" if len(package_names) == 1 else "packages"
        out.append(rule(f"{', '.join(names)} (Debian {noun} {', '.join(package_names)})"))
        out.append(text)
        out.append("\n")
    for path in referenced:
        out.append(rule(f"Common licence text: {os.path.basename(path)} "
                        f"({COMMON_LICENSES}/{os.path.basename(path)})"))
        out.append(read(path).rstrip("\n") + "\n")
        out.append("\n")

    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as handle:
        handle.write("".join(out).rstrip("\n") + "\n")


if __name__ == "__main__":
    main(sys.argv)
