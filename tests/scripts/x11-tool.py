#!/usr/bin/env python3
"""Small X11 helpers for the window tests under Xvfb, through libX11 only:

  x11-tool.py screenshot OUT.png      the whole root window as a PNG
  x11-tool.py close WINDOW            asks the window to close (WM_DELETE_WINDOW)
  x11-tool.py geometry WINDOW         prints "W H" of the window
  x11-tool.py origin WINDOW           prints "X Y" of the window's top-left corner on the screen
  x11-tool.py viewable WINDOW         exit 0 when the window is on screen, else 3
  x11-tool.py resize WINDOW W H       resizes the window to W x H ("min" for W: its minimum size)
  x11-tool.py click WINDOW [X Y]      a left click in the window, at X Y inside it (default: its middle)

WINDOW is a title, or class:NAME for a window whose WM_CLASS names NAME (the largest such
top-level window: an application's main window; an icon docked into a tray does not count).

Exit status 2 when the display or the window is not there."""
import ctypes
import ctypes.util
import struct
import sys
import zlib

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(Window)]
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]


x11.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XClassHint)]


class XSizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("min_width", ctypes.c_int), ("min_height", ctypes.c_int),
                ("max_width", ctypes.c_int), ("max_height", ctypes.c_int), ("width_inc", ctypes.c_int),
                ("height_inc", ctypes.c_int), ("min_aspect", ctypes.c_int * 2), ("max_aspect", ctypes.c_int * 2),
                ("base_width", ctypes.c_int), ("base_height", ctypes.c_int), ("win_gravity", ctypes.c_int)]


x11.XGetWMNormalHints.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XSizeHints), ctypes.POINTER(ctypes.c_long)]
x11.XResizeWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_uint, ctypes.c_uint]
P_MIN_SIZE = 1 << 4


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
IS_VIEWABLE = 2


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def query_tree(display, window):
    """(parent, children) of a window; (None, []) when the window is gone."""
    root, parent = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return None, []
    return parent.value, [children[i] for i in range(count.value)]


def windows(display, parent):
    for kid in query_tree(display, parent)[1]:
        yield kid
        yield from windows(display, kid)


def top_level(display, root):
    """The direct children of the root (without a window manager: the top-level windows)."""
    return query_tree(display, root)[1]


def matches(display, window, selector):
    if selector.startswith("class:"):
        hint = XClassHint()
        if not x11.XGetClassHint(display, window, ctypes.byref(hint)):
            return False
        wanted = selector[len("class:"):].encode()
        return wanted in (hint.res_name, hint.res_class)
    name = ctypes.c_char_p()
    return bool(x11.XFetchName(display, window, ctypes.byref(name))) and name.value == selector.encode()


def find(display, selector):
    """The largest matching window (toolkits keep small helper windows of the same name)."""
    best, best_area = None, -1
    root = x11.XDefaultRootWindow(display)
    candidates = top_level(display, root) if selector.startswith("class:") else windows(display, root)
    for window in candidates:
        if matches(display, window, selector):
            width, height = geometry(display, window)
            if width * height > best_area:
                best, best_area = window, width * height
    return best


def geometry(display, window):
    root = Window()
    x, y = ctypes.c_int(), ctypes.c_int()
    w, h, b, d = (ctypes.c_uint() for _ in range(4))
    x11.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(b), ctypes.byref(d))
    return w.value, h.value


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        return 2
    command = sys.argv[1]
    if command == "screenshot":
        root = x11.XDefaultRootWindow(display)
        width, height = geometry(display, root)
        image = x11.XGetImage(display, root, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        rows = []
        for y in range(height):
            row = bytearray()
            for x in range(width):
                p = x11.XGetPixel(image, x, y)
                row += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))
            rows.append(bytes(row))
        with open(sys.argv[2], "wb") as out:
            out.write(png(width, height, rows))
        return 0
    window = find(display, sys.argv[2])
    if window is None:
        return 2
    if command == "geometry":
        print(*geometry(display, window))
        return 0
    if command == "origin":
        root = x11.XDefaultRootWindow(display)
        ax, ay, child = ctypes.c_int(), ctypes.c_int(), Window()
        x11.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(ax), ctypes.byref(ay),
                                  ctypes.byref(child))
        print(ax.value, ay.value)
        return 0
    if command == "viewable":
        attributes = XWindowAttributes()
        x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
        return 0 if attributes.map_state == IS_VIEWABLE else 3
    if command == "resize":
        if sys.argv[3] == "min":
            hints, supplied = XSizeHints(), ctypes.c_long()
            if not x11.XGetWMNormalHints(display, window, ctypes.byref(hints), ctypes.byref(supplied)) \
                    or not hints.flags & P_MIN_SIZE:
                return 2
            width, height = hints.min_width, hints.min_height
        else:
            width, height = int(sys.argv[3]), int(sys.argv[4])
        x11.XResizeWindow(display, window, width, height)
        x11.XFlush(display)
        print(width, height)
        return 0
    if command == "click":
        width, height = geometry(display, window)
        x, y = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (width // 2, height // 2)
        root = x11.XDefaultRootWindow(display)
        ax, ay, child = ctypes.c_int(), ctypes.c_int(), Window()
        x11.XTranslateCoordinates(display, window, root, x, y, ctypes.byref(ax), ctypes.byref(ay),
                                  ctypes.byref(child))
        xtst.XTestFakeMotionEvent(display, -1, ax.value, ay.value, 0)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x11.XFlush(display)
        return 0
    if command == "close":
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        return 0
    return 1


sys.exit(main())
