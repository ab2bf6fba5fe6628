"""The Nautilus extension in a Python with GLib, against a stand-in of Nautilus'
own module: the menu item it offers and the program it starts.
    test_nautilus_extension.py EXTENSION.py"""
import importlib.util
import os
import stat
import sys
import tempfile
import time
import types

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib, GObject  # noqa: E402


class MenuItem:
    def __init__(self, **props):
        self.props = props
        self.handlers = []

    def connect(self, signal, handler, *args):
        self.handlers.append((signal, handler, args))

    def activate(self):
        for signal, handler, args in self.handlers:
            if signal == "activate":
                handler(self, *args)


class FileInfo:
    def __init__(self, location):
        self._location = location

    def get_location(self):
        return self._location


def load_extension(path):
    nautilus = types.ModuleType("gi.repository.Nautilus")
    nautilus.MenuProvider = type("MenuProvider", (), {})
    nautilus.MenuItem = MenuItem
    sys.modules["gi.repository.Nautilus"] = nautilus
    real_require = gi.require_version
    gi.require_version = lambda name, version: None if name == "Nautilus" else real_require(name, version)
    try:
        spec = importlib.util.spec_from_file_location("abrinak_upload", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
    finally:
        gi.require_version = real_require
    return module


def main():
    module = load_extension(sys.argv[1])
    provider = module.AbrinakUploadMenu()
    assert isinstance(provider, GObject.GObject)

    work = tempfile.mkdtemp()
    # A stand-in program on PATH that writes down its arguments.
    record = os.path.join(work, "arguments")
    program = os.path.join(work, "abrinak")
    with open(program, "w") as f:
        f.write('#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a"; done > "' + record + '.tmp"\n'
                'mv "' + record + '.tmp" "' + record + '"\n')
    os.chmod(program, stat.S_IRWXU)
    os.environ["PATH"] = work + os.pathsep + os.environ.get("PATH", "")

    names = ["a file.txt", "--not-an-option", "پوشه"]
    paths = []
    for name in names:
        p = os.path.join(work, name)
        if name == "پوشه":
            os.mkdir(p)
        else:
            open(p, "w").close()
        paths.append(p)
    selection = [FileInfo(Gio.File.new_for_path(p)) for p in paths]

    # Nautilus 43 passes the files alone, older versions the window first.
    items = provider.get_file_items(selection)
    assert len(items) == 1, items
    assert provider.get_file_items(None, selection)[0].props["label"] == items[0].props["label"]
    item = items[0]
    assert item.props["icon"] == "abrinak", item.props
    os.environ["LANGUAGE"] = "en"
    assert module._label() == "Upload to Abrinak", module._label()
    os.environ["LANGUAGE"] = "fa"
    assert module._label() == "آپلود در ابرینک", module._label()

    # A selection with anything that is not on this computer offers nothing.
    remote = FileInfo(Gio.File.new_for_uri("sftp://example.invalid/file"))
    if remote.get_location().get_path() is None:
        assert provider.get_file_items([selection[0], remote]) == []

    item.activate()
    deadline = time.monotonic() + 10
    while not os.path.exists(record) and time.monotonic() < deadline:
        time.sleep(0.05)
    with open(record) as f:
        got = f.read().splitlines()
    assert got == ["--upload"] + paths, got
    print("nautilus extension: all checks passed")


if __name__ == "__main__":
    main()
