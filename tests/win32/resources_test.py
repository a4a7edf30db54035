#!/usr/bin/env python3
"""Reads vemu.scr's resources back from the built file, as Windows would find
them: the version in one language with the project's one version number, the
icon at every size the generator draws, and a manifest that asks for the
themed controls and per-monitor resolution. The committed icon must also be
what the generator draws now.

    resources_test.py path/to/vemu.scr path/to/CMakeLists.txt path/to/make_icon.py path/to/vemu.ico
"""
import re
import struct
import subprocess
import sys
import tempfile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
JAPANESE = 0x0411
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def resources(pe):
    """{(type, name, language): bytes} of a PE file's resource section."""
    pe_at = struct.unpack_from('<I', pe, 0x3C)[0]
    assert pe[pe_at:pe_at + 4] == b'PE\0\0', 'not a PE file'
    sections, optional_size = struct.unpack_from('<H12xH', pe, pe_at + 6)
    optional = pe_at + 24
    magic = struct.unpack_from('<H', pe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from('<I', pe, directories + 2 * 8)[0]
    table = optional + optional_size
    for i in range(sections):
        _, vsize, rva, raw_size, raw_at = struct.unpack_from('<8sIIII', pe, table + 40 * i)
        if rva <= rsrc_rva < rva + max(vsize, raw_size):
            base = raw_at + (rsrc_rva - rva)
            delta = raw_at - rva
            break
    else:
        raise AssertionError('no resource section')

    found = {}

    def walk(at, path):
        named, numbered = struct.unpack_from('<12xHH', pe, base + at)
        for k in range(named + numbered):
            ident, target = struct.unpack_from('<II', pe, base + at + 16 + 8 * k)
            key = path + (ident if not ident & 0x80000000 else ('named', ident),)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, key)
            else:
                data_rva, size = struct.unpack_from('<II', pe, base + target)
                found[key] = pe[data_rva + delta:data_rva + delta + size]

    walk(0, ())
    return found


def version_strings(block):
    """The StringFileInfo's (language block, {key: value}), the Translation
    pairs and the fixed part's file and product versions."""
    def node(at):
        length, value_length, kind = struct.unpack_from('<HHH', block, at)
        end = block.index(b'\0\0', at + 6)
        while (end - (at + 6)) % 2:
            end = block.index(b'\0\0', end + 1)
        key = block[at + 6:end].decode('utf-16-le')
        value_at = (end + 2 + 3) & ~3
        return at + length, key, value_length, kind, value_at

    strings, languages, translation, fixed = {}, [], [], None
    stop, key, value_length, _, value_at = node(0)
    assert key == 'VS_VERSION_INFO', key
    fixed = struct.unpack_from('<13I', block, value_at)
    child = (value_at + value_length + 3) & ~3
    while child < stop:
        child_end, key, _, _, at = node(child)
        if key == 'StringFileInfo':
            table_end, language, _, _, entry = node(at)
            languages.append(language)
            while entry < table_end:
                entry_end, name, length, _, value = node(entry)
                strings[name] = block[value:value + 2 * length].decode('utf-16-le').rstrip('\0')
                entry = (entry_end + 3) & ~3
        elif key == 'VarFileInfo':
            _, name, length, _, value = node(at)
            translation = [struct.unpack_from('<HH', block, value + 4 * i) for i in range(length // 4)]
        child = (child_end + 3) & ~3
    file_version = (fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF)
    product_version = (fixed[4] >> 16, fixed[4] & 0xFFFF, fixed[5] >> 16, fixed[5] & 0xFFFF)
    return languages, strings, translation, file_version, product_version


def icon_images(ico):
    """{(width, height): image bytes} of an .ico file."""
    count = struct.unpack_from('<HHH', ico, 0)[2]
    out = {}
    for i in range(count):
        w, h, _, _, _, _, size, at = struct.unpack_from('<BBBBHHII', ico, 6 + 16 * i)
        out[(w or 256, h or 256)] = ico[at:at + size]
    return out


def main(scr, cmake_lists, generator, committed_icon):
    version = re.search(r'project\(Vemu VERSION (\d+)\.(\d+)\.(\d+)', open(cmake_lists).read())
    assert version, 'no project version in ' + cmake_lists
    numbers = tuple(int(n) for n in version.groups())
    text = '.'.join(version.groups())

    found = resources(open(scr, 'rb').read())
    languages = {key[2] for key in found}
    check(languages == {JAPANESE}, f'resources in languages {sorted(map(hex, languages))}, not 0x411 alone')
    by_type = {}
    for (kind, name, _), data in found.items():
        by_type.setdefault(kind, {})[name] = data

    # The version: one language in the strings and the translation alike.
    check(RT_VERSION in by_type, 'no version resource')
    if RT_VERSION in by_type:
        langs, strings, translation, file_version, product_version = version_strings(
            by_type[RT_VERSION][1])
        check(langs == ['041104B0'], f'string blocks {langs}, not 041104B0 alone')
        check(translation == [(JAPANESE, 1200)], f'translation {translation}, not (0x411, 1200)')
        check(strings.get('ProductName') == 'Vemu', f'ProductName {strings.get("ProductName")!r}')
        check(bool(strings.get('FileDescription')), 'no FileDescription')
        copyright_text = strings.get('LegalCopyright', '')
        check('the Vemu developers' in copyright_text and 'MIT' in copyright_text,
              f'LegalCopyright {copyright_text!r}')
        for key in ('FileVersion', 'ProductVersion'):
            check(strings.get(key) == text, f'{key} {strings.get(key)!r}, not the project\'s {text}')
        check(file_version == numbers + (0,), f'fixed file version {file_version}')
        check(product_version == numbers + (0,), f'fixed product version {product_version}')

    # The icon: the group lists every size, each image is the committed one.
    icon = open(committed_icon, 'rb').read()
    wanted = icon_images(icon)
    check(sorted(wanted) == [(s, s) for s in (16, 24, 32, 48, 64, 128, 256)],
          f'the icon file has sizes {sorted(wanted)}')
    groups = by_type.get(RT_GROUP_ICON, {})
    check(len(groups) == 1, f'{len(groups)} icon groups')
    for group in groups.values():
        count = struct.unpack_from('<HHH', group, 0)[2]
        listed = {}
        for i in range(count):
            w, h, _, _, _, _, size, ident = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i)
            listed[(w or 256, h or 256)] = by_type.get(RT_ICON, {}).get(ident)
        check(sorted(listed) == sorted(wanted), f'the icon group lists {sorted(listed)}')
        for size, data in wanted.items():
            check(listed.get(size) == data, f'the {size[0]} pixel icon differs from the file')
        # The 256 pixel image is a PNG, the others are DIBs with alpha.
        big = listed.get((256, 256)) or b''
        check(big.startswith(b'\x89PNG'), 'the 256 pixel icon is not a PNG')

    # The manifest.
    manifests = by_type.get(RT_MANIFEST, {})
    check(1 in manifests, 'no process manifest (resource 1)')
    manifest = manifests.get(1, b'').decode('utf-8')
    check('Microsoft.Windows.Common-Controls' in manifest and 'version="6.0.0.0"' in manifest,
          'the manifest does not ask for the version 6 controls')
    check(re.search(r'<dpiAwareness[^>]*>\s*PerMonitorV2', manifest) is not None,
          'the manifest does not ask for per-monitor (v2) awareness')
    check(re.search(r'<dpiAware[^>]*>\s*true/pm\s*<', manifest) is not None,
          'the manifest has no per-monitor fallback for older systems')
    check(f'name="Kalodrin.Vemu" version="{text}.0"' in manifest,
          f'the manifest\'s assembly version is not {text}.0')

    # The committed icon is what the generator draws.
    with tempfile.NamedTemporaryFile(suffix='.ico') as fresh:
        subprocess.run([sys.executable, generator, fresh.name], check=True)
        check(open(fresh.name, 'rb').read() == icon,
              'the committed icon is not what tools/icon/make_icon.py draws')

    for f in failures:
        print('FAIL:', f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f'ok: version {text} in Japanese, icon at {len(wanted)} sizes, manifest as asked')


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
