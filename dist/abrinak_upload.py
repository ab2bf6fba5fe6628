# "Upload to Abrinak" in the context menu of Nautilus (the python3-nautilus
# extension form): the selected local files and folders are handed to
# `abrinak --upload`, which gives them to the running program.
import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GLib, GObject, Nautilus  # noqa: E402

_LABELS = {"fa": "آپلود در ابرینک"}


def _label():
    for name in GLib.get_language_names():
        if name.split("_")[0] in _LABELS:
            return _LABELS[name.split("_")[0]]
    return "Upload to Abrinak"


def _local_paths(files):
    """The paths of the selection on this computer; none when any item is not local."""
    paths = []
    for item in files:
        location = item.get_location()
        path = location.get_path() if location is not None else None
        if not path:
            return []
        paths.append(path)
    return paths


class AbrinakUploadMenu(GObject.GObject, Nautilus.MenuProvider):
    # Nautilus 43 calls get_file_items(files); older ones get_file_items(window, files).
    def get_file_items(self, *args):
        paths = _local_paths(args[-1])
        if not paths:
            return []
        item = Nautilus.MenuItem(
            name="AbrinakUpload::upload",
            label=_label(),
            tip=_label(),
            icon="abrinak",
        )
        item.connect("activate", self._upload, paths)
        return [item]

    def _upload(self, _item, paths):
        # An argument list, no shell: names are passed as they are. Absolute paths
        # never begin with "--", so none ends the list of uploads.
        try:
            GLib.spawn_async(["abrinak", "--upload", *paths], flags=GLib.SpawnFlags.SEARCH_PATH)
        except GLib.Error as error:
            print("Abrinak could not be started:", error.message)

