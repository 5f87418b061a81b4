#!/usr/bin/python3
"""Our thumbnail cache beside GNOME's reader and writer (GdkPixbuf through python3-gi).

    bench/thumbnail-cache-interop.py write FOLDER CACHE_HOME
        makes a large thumbnail of every file in FOLDER as GNOME's thumbnail factory does
        (gdk-pixbuf-thumbnailer -s 256, then saved by GdkPixbuf with Thumb::URI, Thumb::MTime,
        Thumb::Size and Software) under CACHE_HOME/thumbnails/large; a visit by Lorvane with
        XDG_CACHE_HOME=CACHE_HOME should then take every thumbnail from the cache.
    bench/thumbnail-cache-interop.py check FOLDER CACHE_HOME
        reads every large thumbnail of a file in FOLDER with GdkPixbuf (as left by a visit by
        Lorvane) and checks its name (MD5 of the URI GLib makes), its keys against the file, its
        size (at most 256) and the modes (0600 files, 0700 folders). Exit status 1 on a mismatch.

Needs python3-gi, gir1.2-gdkpixbuf-2.0 and libgdk-pixbuf2.0-bin; not run by ctest.
"""
import hashlib
import os
import re
import stat
import subprocess
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

KEYS = ("Thumb::URI", "Thumb::MTime", "Thumb::Size", "Software")


def thumbnail_path(large: str, path: str) -> tuple[str, str]:
    uri = GLib.filename_to_uri(os.path.abspath(path))
    return uri, os.path.join(large, hashlib.md5(uri.encode()).hexdigest() + ".png")


def write(files: list[str], large: str) -> int:
    os.makedirs(large, exist_ok=True)
    for folder in (os.path.dirname(large), large):
        os.chmod(folder, 0o700)
    for path in files:
        uri, target = thumbnail_path(large, path)
        made = target + ".made.png"
        subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "256", path, made], check=True)
        picture = GdkPixbuf.Pixbuf.new_from_file(made)
        os.remove(made)
        status = os.stat(path)
        picture.savev(target, "png", ["tEXt::" + key for key in KEYS],
                      [uri, str(int(status.st_mtime)), str(status.st_size),
                       "GNOME::ThumbnailFactory"])
        os.chmod(target, 0o600)
    print(f"wrote {len(files)} thumbnails")
    return 0


def check(files: list[str], home: str, large: str) -> int:
    bad = 0
    for folder in (os.path.join(home, "thumbnails"), large):
        mode = stat.S_IMODE(os.stat(folder).st_mode)
        if mode != 0o700:
            print(f"{folder}: mode {mode:o}, not 700")
            bad += 1
    found = 0
    for path in files:
        uri, target = thumbnail_path(large, path)
        if not os.path.exists(target):
            continue
        found += 1
        status = os.stat(path)
        picture = GdkPixbuf.Pixbuf.new_from_file(target)
        keys = {key: picture.get_option("tEXt::" + key) for key in KEYS}
        mode = stat.S_IMODE(os.stat(target).st_mode)
        if (keys["Thumb::URI"] != uri or keys["Thumb::MTime"] != str(int(status.st_mtime))
                or keys["Thumb::Size"] not in (None, str(status.st_size)) or not keys["Software"]
                or max(picture.get_width(), picture.get_height()) > 256 or mode != 0o600):
            print(f"{path}: {keys} {picture.get_width()}x{picture.get_height()} mode {mode:o}")
            bad += 1
    # Anything but an MD5 name is left over, a temporary file for one.
    strays = [name for name in os.listdir(large) if not re.fullmatch(r"[0-9a-f]{32}\.png", name)]
    if strays:
        print(f"left in the cache: {strays}")
        bad += 1
    print(f"{found} of {len(files)} files have a large thumbnail; {bad} faults")
    return 1 if bad else 0


def main() -> int:
    if len(sys.argv) != 4 or sys.argv[1] not in ("write", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, folder, home = sys.argv[1:]
    large = os.path.join(home, "thumbnails", "large")
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                   if os.path.isfile(os.path.join(folder, name)))
    return write(files, large) if mode == "write" else check(files, home, large)


if __name__ == "__main__":
    sys.exit(main())
