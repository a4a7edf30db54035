"""Writes the folder to publish: the page's files alone, those of one build.

    publish.py SITE_FOLDER FILE...

The build is named by an id, the start of a SHA-256 over every file's name
and bytes, so the same files always give the same id and any change gives a
new one. The page's code and style (every .js, .css and .wasm file) are
published under names that carry the id (page.js becomes page-ID.js): a
browser or a cache that still holds the files of another build never hands
them out for this one, as no build asks for another's names. index.html and
sw.js.in (published as sw.js) get the id, and sw.js the list of files too,
where they say @VEMU_BUILD@ and @VEMU_CACHED_FILES@; every other file (the
manifest, the icons) keeps its name. The folder holds one build and
nothing else: it is made afresh each time.
"""

import hashlib
import json
import os
import shutil
import sys

RENAMED = (".js", ".css", ".wasm")


def build_id(files):
    digest = hashlib.sha256()
    for path in sorted(files, key=os.path.basename):
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.basename(path).encode()
        digest.update(len(name).to_bytes(4, "big") + name + len(data).to_bytes(8, "big") + data)
    return digest.hexdigest()[:16]


def published_name(name, build):
    stem, ext = os.path.splitext(name)
    return f"{stem}-{build}{ext}" if ext in RENAMED else name


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: publish.py SITE_FOLDER FILE...")
    site, files = sys.argv[1], sys.argv[2:]
    names = [os.path.basename(f) for f in files]
    if len(set(names)) != len(names):
        sys.exit("publish.py: two files of the same name")
    for needed in ("index.html", "sw.js.in"):
        if needed not in names:
            sys.exit(f"publish.py: no {needed} among the files")
    build = build_id(files)

    # Every file the service worker keeps, by its published name; "./"
    # stands for index.html, which is how the page is first asked for.
    cached = ["./"] + [published_name(n, build) for n in names
                       if n not in ("index.html", "sw.js.in")]

    # Written beside the folder and put in its place whole, so that a server
    # already serving it never finds half of one build and half of another.
    fresh = site + ".new"
    shutil.rmtree(fresh, ignore_errors=True)
    os.makedirs(fresh)
    for path, name in zip(files, names):
        if name in ("index.html", "sw.js.in"):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            text = text.replace("@VEMU_BUILD@", build)
            text = text.replace("@VEMU_CACHED_FILES@", ", ".join(json.dumps(c) for c in cached))
            out = "sw.js" if name == "sw.js.in" else name
            with open(os.path.join(fresh, out), "w", encoding="utf-8") as f:
                f.write(text)
        else:
            shutil.copyfile(path, os.path.join(fresh, published_name(name, build)))
    old = site + ".old"
    shutil.rmtree(old, ignore_errors=True)
    if os.path.isdir(site):
        os.rename(site, old)
    os.rename(fresh, site)
    shutil.rmtree(old, ignore_errors=True)


if __name__ == "__main__":
    main()
