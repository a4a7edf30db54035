#!/usr/bin/python3
"""Drives XScreenSaver's settings program over AT-SPI as a screen reader
would. "present": waits for its list of savers, finds the row named
SAVER_NAME, selects it, presses "Settings..." and prints what the panel that
opens holds, one accessible a line ("label: NAME", "slider: LOW VALUE HIGH").
"absent": waits for the list and checks that no row is named SAVER_NAME.
Exits 1 with a line on stderr when a step does not happen in time.

    xss_settings_atspi.py present|absent SAVER_NAME [SECONDS]
"""
import sys
import time

import pyatspi


def find_all(acc, pred, out, depth=0):
    try:
        if pred(acc):
            out.append(acc)
        n = acc.childCount
    except Exception:
        return out
    for i in range(n):
        child = acc.getChildAtIndex(i)
        if child is not None and depth < 40:
            find_all(child, pred, out, depth + 1)
    return out


def settings_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == 'xscreensaver-settings':
            return app
    return None


def wait_for(what, step, deadline):
    while time.time() < deadline:
        try:
            found = step()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.2)
    print(f'timed out waiting for {what}', file=sys.stderr)
    sys.exit(1)


def main():
    mode, name = sys.argv[1], sys.argv[2]
    deadline = time.time() + float(sys.argv[3] if len(sys.argv) > 3 else 60)

    if mode == 'absent':
        def listed():
            app = settings_app()
            cells = find_all(app, lambda a: a.getRoleName() == 'table cell' and a.name, [])
            return cells if len(cells) > 100 else None

        cells = wait_for('the list of savers', listed, deadline)
        if any(c.name == name for c in cells):
            print(f'{name} is still listed', file=sys.stderr)
            return 1
        print(f'absent: {name} ({len(cells)} savers listed)')
        return 0

    def cell():
        app = settings_app()
        if app is None:
            return None
        cells = find_all(app, lambda a: a.getRoleName() == 'table cell' and a.name == name, [])
        return cells[0] if cells else None

    row = wait_for(f'a row named {name} in the list of savers', cell, deadline)
    print(f'listed: {name}')
    table = row.parent
    table.querySelection().selectChild(row.getIndexInParent())

    def selected():
        app = settings_app()
        panels = find_all(app, lambda a: a.getRoleName() == 'panel' and a.name == name, [])
        return panels or None

    wait_for(f'{name} shown as the selected saver', selected, deadline)
    print(f'selected: {name}')
    app = settings_app()
    buttons = find_all(app, lambda a: a.getRoleName() == 'push button' and a.name == 'Settings...', [])
    if not buttons:
        print('no Settings... button', file=sys.stderr)
        return 1
    buttons[0].queryAction().doAction(0)

    def panel():
        app = settings_app()
        sliders = find_all(app, lambda a: a.getRoleName() == 'slider', [])
        return sliders or None

    sliders = wait_for('the panel with its sliders', panel, deadline)
    window = sliders[0]
    while window.parent is not None and window.parent.getRoleName() != 'application':
        window = window.parent
    for acc in find_all(window, lambda a: a.getRoleName() in ('slider', 'label', 'frame',
                                                              'dialog'), []):
        if acc.getRoleName() == 'slider':
            value = acc.queryValue()
            print(f'slider: {value.minimumValue:g} {value.currentValue:g} {value.maximumValue:g}')
        elif acc.name:
            print(f'{acc.getRoleName()}: {acc.name}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
