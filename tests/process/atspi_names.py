#!/usr/bin/python3
"""Prints what a screen reader learns of the application named in argv[1]
over AT-SPI, one accessible a line as "role: name", once its tree holds a
scroll bar (the dialog is up); exits 1 when it does not appear in time.

    atspi_names.py APP_NAME [SECONDS]
"""
import sys
import time

import pyatspi


def walk(acc, out):
    out.append((acc.getRoleName(), acc.name))
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, out)


def main():
    name = sys.argv[1]
    deadline = time.time() + float(sys.argv[2] if len(sys.argv) > 2 else 30)
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.name != name:
                continue
            out = []
            try:
                walk(app, out)
            except Exception:  # the tree is still being built
                break
            if any(role == 'scroll bar' for role, _ in out):
                for role, text in out:
                    print(f'{role}: {text}')
                return 0
        time.sleep(0.2)
    print(f'{name} did not appear over AT-SPI', file=sys.stderr)
    return 1


if __name__ == '__main__':
    sys.exit(main())
