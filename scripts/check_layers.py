#!/usr/bin/env python3
"""Checks that each of the project's libraries includes only what it links.

Every library is one folder, made by vexa_folder_library(NAME DIR DEPS ...) in that folder's
CMakeLists.txt. A source of library L may include:
  - the project's headers ("folder/File.h") of L itself and of the libraries L links, directly or
    through their own links (CMake passes the links of a library on to those that link it);
  - Qt's headers (<QWidget>, <QtCore/...>) of the Qt modules in that same set of links.
So a playback header in the export, or a widget in the readers, fails here before it fails a link.
Prints each offending include with its file and line and exits 1; exits 0 when every include fits.
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What each Qt module brings with it, as its CMake target does.
QT_MODULE_LINKS = {
    "Qt5::Core": [],
    "Qt5::Gui": ["Qt5::Core"],
    "Qt5::Widgets": ["Qt5::Gui"],
    "Qt5::Xml": ["Qt5::Core"],
    "Qt5::Network": ["Qt5::Core"],
    "Qt5::WebChannel": ["Qt5::Core"],
    "Qt5::WebEngineCore": ["Qt5::Gui", "Qt5::Network", "Qt5::WebChannel"],
    "Qt5::WebEngineWidgets": ["Qt5::Widgets", "Qt5::WebEngineCore"],
}
# The header folder of each Qt module, under Qt's include directory.
QT_MODULE_FOLDERS = {
    "Qt5::Core": "QtCore",
    "Qt5::Gui": "QtGui",
    "Qt5::Widgets": "QtWidgets",
    "Qt5::Xml": "QtXml",
    "Qt5::Network": "QtNetwork",
    "Qt5::WebChannel": "QtWebChannel",
    "Qt5::WebEngineCore": "QtWebEngineCore",
    "Qt5::WebEngineWidgets": "QtWebEngineWidgets",
}

LIBRARY_CALL = re.compile(r"vexa_folder_library\(\s*(\w+)\s+\$\{CMAKE_CURRENT_SOURCE_DIR\}([^)]*)\)", re.S)
EXTRA_LINK = re.compile(r"target_link_libraries\(\s*(\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def qt_include_dir():
    try:
        out = subprocess.run(["pkg-config", "--variable=includedir", "Qt5Core"],
                             capture_output=True, text=True, check=True).stdout.strip()
        if out:
            return out
    except (OSError, subprocess.CalledProcessError):
        pass
    return "/usr/include/x86_64-linux-gnu/qt5"


def read_libraries():
    """Folder (relative to the root) -> (library name, its direct links)."""
    folders = {}
    names = {}
    for path in subprocess.run(["git", "ls-files", "*CMakeLists.txt"], cwd=ROOT,
                               capture_output=True, text=True, check=True).stdout.split():
        text = open(os.path.join(ROOT, path), encoding="utf-8").read()
        text = re.sub(r"#[^\n]*", "", text)
        folder = os.path.dirname(path)
        for match in LIBRARY_CALL.finditer(text):
            name, rest = match.group(1), match.group(2)
            links = rest.split()
            if links and links[0] == "DEPS":
                links = links[1:]
            for extra in EXTRA_LINK.finditer(text):
                if extra.group(1) == name:
                    links += extra.group(2).split()
            folders[folder] = name
            names[name] = links
    return folders, names


def closure(name, names):
    """Every target a library reaches through its links, Qt modules expanded."""
    seen = set()
    todo = [name]
    while todo:
        target = todo.pop()
        if target in seen:
            continue
        seen.add(target)
        todo += names.get(target, []) + QT_MODULE_LINKS.get(target, [])
    return seen


def qt_header_modules(include_dir):
    """Qt header name -> the module folder that holds it."""
    modules = {}
    for module, folder in QT_MODULE_FOLDERS.items():
        path = os.path.join(include_dir, folder)
        if os.path.isdir(path):
            for header in os.listdir(path):
                modules.setdefault(header, module)
    return modules


def owner_folder(include, folders):
    """The library folder a project include ("map/core/X.h") lives in, or None."""
    folder = os.path.dirname(include)
    return folder if folder in folders else None


def check():
    folders, names = read_libraries()
    header_modules = qt_header_modules(qt_include_dir())
    faults = []
    for folder, name in sorted(folders.items()):
        reach = closure(name, names)
        reach_folders = {f for f, n in folders.items() if n in reach}
        sources = subprocess.run(["git", "ls-files", folder + "/*.cpp", folder + "/*.h"], cwd=ROOT,
                                 capture_output=True, text=True, check=True).stdout.split()
        for source in sources:
            if os.path.dirname(source) != folder:
                continue
            with open(os.path.join(ROOT, source), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, include = match.groups()
                    if kind == '"':
                        owner = owner_folder(include, folders)
                        if owner is not None and owner not in reach_folders:
                            faults.append(f"{source}:{number}: {name} includes {include} "
                                          f"but does not link {folders[owner]}")
                    else:
                        head = include.split("/")[0]
                        module = None
                        if head in QT_MODULE_FOLDERS.values() and "/" in include:
                            module = next(m for m, d in QT_MODULE_FOLDERS.items() if d == head)
                        elif include.startswith("Q"):
                            module = header_modules.get(include)
                        if module is not None and module not in reach:
                            faults.append(f"{source}:{number}: {name} includes <{include}> "
                                          f"but does not link {module}")
    return faults


def main():
    faults = check()
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("Each library includes only what it links: link the library, or move the code.",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
