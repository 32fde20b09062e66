#!/usr/bin/python3
"""Reads and works an application's accessibility tree over AT-SPI (Debian's python3-gi and
gir1.2-atspi-2.0; run with /usr/bin/python3). The application is found by its process id.

  atspi-tool.py tree PID                 one line per element: role, name, description, states
  atspi-tool.py find PID NAME...         exit 0 once an element with one of the NAMEs is showing
  atspi-tool.py press PID NAME           presses the first button named NAME
  atspi-tool.py set-value PID NAME V     sets the value of the first element named NAME
  atspi-tool.py set-text PID NAME TEXT   replaces the text of the first field named NAME
  atspi-tool.py submit PID NAME          presses Return in the first field named NAME
  atspi-tool.py extents PID NAME [ROLE]  prints "X Y W H" of the element on screen
  atspi-tool.py checked PID NAME         exit 0 once the element named NAME is checked
  atspi-tool.py described PID TEXT       exit 0 once an element whose description is TEXT shows
  atspi-tool.py focus PID NAME [ROLE]    gives the first element named NAME the keyboard focus
  atspi-tool.py tab-order PID COUNT      presses Tab COUNT times in the focused window and prints
                                         "role|name" of the focused element after each press
  atspi-tool.py check-faceplate PID      finds and works every control of the faceplate
  atspi-tool.py check-panel PID URL TOKEN
                                         finds and works the tray panel's controls, reading
                                         the receiver's state from the local API at URL
  atspi-tool.py check-browser PID        in the open Spotify browser: searches "night", plays
                                         a song and an artist, opens an album, makes a playlist
                                         from the now-playing bar's menu and works the heart

NAME ending in "*" matches every name that begins with the rest.
Exit status 0 on success, 1 when a check failed (the failures go to stderr), 2 when the
application or the element is not there (after waiting up to 15 s)."""
import json
import sys
import time
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WAIT = 15.0
# The faceplate's buttons are checkable (their lit state is the checked state), except power
# and mute: plain buttons named after what a press does.
BUTTON = "check box"
PLAIN_BUTTON = "push button"


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for i in range(count):
        yield from walk(node.get_child_at_index(i), depth + 1)


def describe(node):
    states = node.get_state_set()
    flags = [name for name, state in (("checked", Atspi.StateType.CHECKED), ("checkable", Atspi.StateType.CHECKABLE),
                                      ("focusable", Atspi.StateType.FOCUSABLE), ("enabled", Atspi.StateType.ENABLED),
                                      ("showing", Atspi.StateType.SHOWING)) if states.contains(state)]
    return "%s|%s|%s|%s" % (node.get_role_name(), node.get_name(), node.get_description(), ",".join(flags))


def named(node, name):
    text = node.get_name() or ""
    return text.startswith(name[:-1]) if name.endswith("*") else text == name


def find(pid, name, role=None, wait=WAIT):
    """The first showing element of that name (and role)."""
    return find_any(pid, [name], role, wait)


def find_any(pid, names, role=None, wait=WAIT):
    """The first showing element with one of the names (and the role); a menu item counts
    while its menu is closed."""
    end = time.monotonic() + wait
    while True:
        app = application(pid)
        for node in walk(app):
            if any(named(node, name) for name in names) and (role is None or node.get_role_name() == role):
                if node.get_role_name() == "menu item" or node.get_state_set().contains(Atspi.StateType.SHOWING):
                    return node
        if time.monotonic() > end:
            return None
        time.sleep(0.2)


def press(node):
    """Runs the element's first action (a button's press, a checkable button's toggle)."""
    try:
        count = node.get_n_actions()
    except (AttributeError, gi.repository.GLib.Error):
        return False
    return count > 0 and node.do_action(0)


def wait_for(condition, wait=5.0):
    end = time.monotonic() + wait
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def focused(pid):
    """The showing element that has the keyboard focus, or None. Only showing elements are
    looked into (a hidden window or a closed menu holds no focus)."""
    def search(node, depth=0):
        if node is None or depth > 40:
            return None
        try:
            states = node.get_state_set()
            if not states.contains(Atspi.StateType.SHOWING) and depth > 0:
                return None
            if states.contains(Atspi.StateType.FOCUSED):
                return node
            count = node.get_child_count()
        except gi.repository.GLib.Error:
            return None
        for i in range(count):
            found = search(node.get_child_at_index(i), depth + 1)
            if found is not None:
                return found
        return None
    return search(application(pid))


def tab_order(pid, count):
    """Presses Tab count times (in the window that has the focus) and prints each stop."""
    node = focused(pid)
    for _ in range(count):
        before = node
        Atspi.generate_keyboard_event(0xFF09, None, Atspi.KeySynthType.SYM)
        end = time.monotonic() + 2.0
        while True:
            node = focused(pid)
            if (node is not None and node != before) or time.monotonic() > end:
                break
            time.sleep(0.05)
        print("%s|%s" % (node.get_role_name(), node.get_name()) if node is not None else "none|")
    return 0


def check_faceplate(pid):
    failures = []

    def need(name, role=None):
        node = find(pid, name, role)
        if node is None:
            failures.append("not found: %s (%s)" % (name, role or "any role"))
        return node

    def checked(node):
        return node.get_state_set().contains(Atspi.StateType.CHECKED)

    # The volume knob: a dial whose value a screen reader sets, held to the user's cap.
    knob = need("Volume", "dial")
    if knob is not None:
        value = knob
        if not hasattr(value, "get_current_value"):
            failures.append("the volume knob has no value interface")
        else:
            if value.get_minimum_increment() != 0.5:
                failures.append("volume step %s" % value.get_minimum_increment())
            value.set_current_value(16.5)
            if not wait_for(lambda: value.get_current_value() == -20.0):
                failures.append("volume after asking for 16.5: %s" % value.get_current_value())
            if not wait_for(lambda: knob.get_description() == "-20.0 decibels"):
                failures.append("volume text %r" % knob.get_description())
            value.set_current_value(-40.0)
            wait_for(lambda: value.get_current_value() == -40.0)
    for label in ("Bass", "Treble", "Subwoofer"):
        node = need(label, "dial")
        if node is not None and not node.get_description().endswith(" dB"):
            failures.append("%s reads %r" % (label, node.get_description()))
    bass = find(pid, "Bass", "dial")
    if bass is not None:
        # The tone knobs read and take decibels on a 0.5 dB grid, as the volume knob does.
        if bass.get_minimum_increment() != 0.5:
            failures.append("Bass step %s" % bass.get_minimum_increment())
        bass.set_current_value(-1.5)
        if not wait_for(lambda: bass.get_description() == "-1.5 dB" and bass.get_current_value() == -1.5):
            failures.append("Bass after asking for -1.5 reads %r, value %s"
                            % (bass.get_description(), bass.get_current_value()))
        bass.set_current_value(30)  # beyond the range: held to its top, +6.0 dB
        if not wait_for(lambda: bass.get_description() == "+6.0 dB" and bass.get_current_value() == 6.0):
            failures.append("Bass after asking for 30 reads %r, value %s"
                            % (bass.get_description(), bass.get_current_value()))

    # Round and hardware buttons: pressing them acts, and their state reads back.
    mute = need("Mute", PLAIN_BUTTON)
    if mute is not None:
        press(mute)
        if need("Unmute", PLAIN_BUTTON) is None:
            failures.append("Mute did not turn into Unmute")
        else:
            press(find(pid, "Unmute", PLAIN_BUTTON))
    power = need("Power off", PLAIN_BUTTON)
    for node in (mute, power):
        if node is not None and node.get_state_set().contains(Atspi.StateType.CHECKABLE):
            failures.append("%s reads as checkable" % node.get_name())
    spotify = need("Spotify", BUTTON)
    if spotify is not None and not checked(spotify):
        failures.append("the current input's favourite is not checked")
    tuner = need("Tuner", BUTTON)
    if tuner is not None:
        press(tuner)
        if not wait_for(lambda: checked(tuner)):
            failures.append("Tuner did not light")
        press(spotify)
    # The menus' items are reachable and chosen from the tree although the menus are popups.
    more = need("More inputs", "push button")
    hdmi3 = need("HDMI3", "menu item")
    if more is not None and hdmi3 is not None:
        press(hdmi3)
        if not wait_for(lambda: checked(more)):
            failures.append("choosing HDMI3 from the menu did not light More inputs")
        press(spotify)
    need("All sound programs", "push button")
    need("Hall in Munich", "menu item")
    need("Straight", BUTTON)
    scifi = need("Sci-Fi", BUTTON)
    if scifi is not None:
        press(scifi)
        if not wait_for(lambda: checked(scifi)):
            failures.append("Sci-Fi did not light")
    for lamp in ("Extra Bass",):
        node = need(lamp, BUTTON)
        if node is not None:
            before = checked(node)
            press(node)
            if not wait_for(lambda: checked(node) != before):
                failures.append("%s did not change" % lamp)
            elif node.get_description() != ("On" if not before else "Off"):
                failures.append("%s reads %r" % (lamp, node.get_description()))
            press(node)
    main = need("Main", BUTTON)
    zone2 = need("Zone 2", BUTTON)
    if main is not None and zone2 is not None and not checked(main):
        failures.append("Main is not checked")

    # The now-playing panel: one group holding the transport, the Spotify row and the position.
    need("Now playing")
    for name in ("Previous track", "Next track", "Browse Spotify", "Search Spotify"):
        need(name)
    pause = need("Pause")
    if pause is not None:
        press(pause)
        play = find(pid, "Play", wait=5.0)
        if play is None:
            failures.append("Pause did not turn into Play")
        else:
            press(play)
    position = need("Song position", "slider")
    if position is not None and " of " not in (position.get_description() or ""):
        failures.append("Song position reads %r" % position.get_description())

    # The strip and the status line are single elements with what they show as their name.
    app = application(pid)
    names = [node.get_name() for node in walk(app)]
    if not any(n.startswith("Signal, format ") for n in names):
        failures.append("no signal strip element")
    if not any("MOCK DATA" in n for n in names):
        failures.append("no status line element")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def api_status(url, token):
    request = urllib.request.Request(url + "/status", headers={"Authorization": "Bearer " + token})
    with urllib.request.urlopen(request, timeout=5) as reply:
        return json.load(reply)


def check_panel(pid, url, token):
    """The tray panel "Tonewick Panel": its controls are found by name and work the receiver."""
    failures = []

    def status(key):
        try:
            return api_status(url, token).get(key)
        except OSError as error:
            return "unreachable: %s" % error

    def need(name, role=None):
        node = find(pid, name, role)
        if node is None:
            failures.append("not found: %s (%s)" % (name, role or "any role"))
        return node

    power = need("Power")
    if power is not None:
        checked = power.get_state_set().contains(Atspi.StateType.CHECKED)
        if not checked:
            failures.append("Power is not checked while the receiver is on")
        press(power)
        if not wait_for(lambda: status("power") == "standby"):
            failures.append("the receiver did not go to standby: %s" % status("power"))
        if not wait_for(lambda: not power.get_state_set().contains(Atspi.StateType.CHECKED)):
            failures.append("Power still reads checked")
        press(power)
        if not wait_for(lambda: status("power") == "on"):
            failures.append("the receiver did not come back on: %s" % status("power"))
    need("Mute")
    volume = need("Volume", "slider")
    if volume is not None:
        if volume.get_minimum_increment() != 0.5:
            failures.append("volume step %s" % volume.get_minimum_increment())
        if volume.get_maximum_value() != -20.0:
            failures.append("volume bound %s" % volume.get_maximum_value())
        volume.set_current_value(-45.0)
        if not wait_for(lambda: status("volumeDb") == -45.0):
            failures.append("the receiver's volume is %s, not -45.0" % status("volumeDb"))
        if not wait_for(lambda: volume.get_description() == "-45.0 dB"):
            failures.append("volume reads %r" % volume.get_description())
    # Titled "Input", the picker says which input is on: as its description, and as the
    # selected item of its list.
    picker = need("Input", "combo box")
    if picker is not None:
        if not picker.get_description():
            failures.append("Input does not say which input is on")
        chosen = [node.get_name() for node in walk(picker) if node.get_state_set().contains(Atspi.StateType.SELECTED)]
        if chosen != [picker.get_description()]:
            failures.append("Input's list has %r selected, not %r" % (chosen, picker.get_description()))
    scene = need("Evening")
    if scene is not None:
        press(scene)
        if not wait_for(lambda: status("input") == "Tuner"):
            failures.append("the scene did not switch to the tuner: %s" % status("input"))
    need("API running at*")
    for name in ("Open Tonewick", "Settings…", "Quit"):
        need(name)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def set_text(node, text):
    """Replaces a text field's text as a screen reader does, not by typing."""
    return node.set_text_contents(text)


def submit(node):
    """Return in a text field: its window takes the focus, the field the keyboard focus."""
    node.grab_focus()
    time.sleep(0.2)
    return Atspi.generate_keyboard_event(0xFF0D, None, Atspi.KeySynthType.SYM)


def check_browser(pid):
    """The Spotify browser over the fixture service: every control found by its name works."""
    failures = []

    def need(name, role=None, wait=WAIT):
        node = find(pid, name, role, wait)
        if node is None:
            failures.append("not found: %s (%s)" % (name, role or "any role"))
        return node

    def described(text, role="filler"):
        return any(node.get_role_name() == role and node.get_description() == text for node in walk(application(pid)))

    field = need("Songs, playlists, albums, artists", "text")
    if field is None:
        return report(failures)
    set_text(field, "night")
    submit(field)
    for header in ("SONGS", "PLAYLISTS", "ALBUMS", "ARTISTS"):
        need(header, "label")
    # A song plays alone, and the now-playing bar names it.
    song = need("Play Late Train Home by The Night Owls")
    if song is not None:
        press(song)
        if not wait_for(lambda: described("Late Train Home")):
            failures.append("the now-playing bar does not name the song that was played")
    need("More for Late Train Home")
    # The bar's menu: its items are reached through the button once it opens; "New Playlist…"
    # asks for a name and "Create" makes the playlist with the playing song in it.
    add = need("Add to Playlist", "push button")
    if add is not None:
        press(add)
        item = need("New Playlist…", "menu item")
        if item is not None:
            press(item)
            name = need("Name", "text")
            create = need("Create")
            if name is not None and create is not None:
                set_text(name, "Road & Rain")
                press(create)
                if not wait_for(lambda: described("Added Late Train Home to Road & Rain.")):
                    failures.append("the status line does not tell that the song was added")
                need("Road & Rain")
    # The heart turns only once Spotify has answered; either way it reads what it will do.
    heart = find(pid, "Add to Liked Songs") or find(pid, "Remove from Liked Songs", wait=0)
    if heart is None:
        failures.append("no liked toggle")
    else:
        after = "Remove from Liked Songs" if heart.get_name() == "Add to Liked Songs" else "Add to Liked Songs"
        press(heart)
        if find(pid, after) is None:
            failures.append("the heart did not turn into %s" % after)
    artist = need("Play The Night Owls", "push button")
    if artist is not None and not press(artist):
        failures.append("Play The Night Owls did not press")
    # An album row opens its track list in place of the results.
    album = need("After Hours Club", "push button")
    if album is not None:
        press(album)
        if not wait_for(lambda: find(pid, "Songs, playlists, albums, artists", "text", wait=0) is None):
            failures.append("opening an album left the search view showing")
        need("Play Midnight Drive by The Night Owls")
    return report(failures)


def report(failures):
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    if not wait_for(lambda: application(pid) is not None, WAIT):
        print("no application with pid %d" % pid, file=sys.stderr)
        return 2
    if command == "tree":
        for node in walk(application(pid)):
            print(describe(node))
        return 0
    if command == "check-faceplate":
        return check_faceplate(pid)
    if command == "check-panel":
        return check_panel(pid, sys.argv[3], sys.argv[4])
    if command == "check-browser":
        return check_browser(pid)
    if command == "tab-order":
        return tab_order(pid, int(sys.argv[3]))
    if command == "described":
        end = time.monotonic() + WAIT
        while not any(node.get_description() == sys.argv[3] and node.get_state_set().contains(Atspi.StateType.SHOWING)
                      for node in walk(application(pid))):
            if time.monotonic() > end:
                print("nothing shows %s" % sys.argv[3], file=sys.stderr)
                return 2
            time.sleep(0.2)
        return 0
    if command == "find":
        if find_any(pid, sys.argv[3:]) is None:
            print("not found: %s" % " or ".join(sys.argv[3:]), file=sys.stderr)
            return 2
        return 0
    node = find(pid, sys.argv[3], sys.argv[4] if command in ("extents", "focus") and len(sys.argv) > 4 else None)
    if node is None:
        print("not found: %s" % sys.argv[3], file=sys.stderr)
        return 2
    if command == "press":
        return 0 if press(node) else 1
    if command == "extents":
        box = node.get_extents(Atspi.CoordType.SCREEN)
        print(box.x, box.y, box.width, box.height)
        return 0
    if command == "checked":
        return 0 if wait_for(lambda: node.get_state_set().contains(Atspi.StateType.CHECKED), WAIT) else 1
    if command == "focus":
        return 0 if node.grab_focus() else 1
    if command == "set-value":
        return 0 if node.set_current_value(float(sys.argv[4])) else 1
    if command == "set-text":
        return 0 if set_text(node, sys.argv[4]) else 1
    if command == "submit":
        return 0 if submit(node) else 1
    return 2


sys.exit(main())
