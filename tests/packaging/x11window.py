#!/usr/bin/python3
"""Finds a program's window on an X display and closes it the way a window manager does.

    x11window.py find PID SECONDS   waits for a mapped top-level window of process PID that
                                    accepts WM_DELETE_WINDOW; prints its id, title and class
    x11window.py close WINDOW       sends it WM_DELETE_WINDOW, as a click on its close button
    x11window.py check              exits 0 when libX11 loads

The display is $DISPLAY. Without a window manager top-level windows are children of the root.
It talks to libX11 (which every Qt program on X already needs) through ctypes, so it needs no
package of its own.
"""
import ctypes
import sys
import time

Window = Atom = ctypes.c_ulong
AnyPropertyType = 0
IsViewable = 2
ClientMessage = 33
CurrentTime = 0
Success = 0


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


# Xlib's default handler ends the process on an error; a window that vanishes between the
# listing and the look at it (Qt makes and drops helper windows while starting) is no error here.
XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = XErrorHandler(lambda display, event: 0)


def load_x11():
    x = ctypes.CDLL("libX11.so.6")
    x.XSetErrorHandler.argtypes = [XErrorHandler]
    x.XSetErrorHandler.restype = ctypes.c_void_p
    x.XSetErrorHandler(ignore_errors)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = Window
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = Atom
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                             ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
    x.XGetWMProtocols.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.POINTER(Atom)),
                                  ctypes.POINTER(ctypes.c_int)]
    x.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XClassHint)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


class Display:
    def __init__(self):
        self.x = load_x11()
        self.d = self.x.XOpenDisplay(None)
        if not self.d:
            raise SystemExit("cannot open the display $DISPLAY")

    def atom(self, name):
        return self.x.XInternAtom(self.d, name.encode(), 0)

    def property(self, window, name, kind=AnyPropertyType):
        """The property's items: bytes for format 8, a list of numbers for 16 and 32."""
        actual, fmt = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.d, window, self.atom(name), 0, 1 << 20, 0, kind,
                                     ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(count),
                                     ctypes.byref(after), ctypes.byref(data)) != Success or not data:
            return None
        try:
            if fmt.value == 8:
                return ctypes.string_at(data, count.value)
            # Format 32 comes as C longs, format 16 as C shorts.
            item = ctypes.c_long if fmt.value == 32 else ctypes.c_short
            return list(ctypes.cast(data, ctypes.POINTER(item))[:count.value])
        finally:
            self.x.XFree(data)

    def children(self):
        root, parent = Window(), Window()
        kids, n = ctypes.POINTER(Window)(), ctypes.c_uint()
        self.x.XQueryTree(self.d, self.x.XDefaultRootWindow(self.d), ctypes.byref(root),
                          ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n))
        result = [kids[i] for i in range(n.value)]
        if kids:
            self.x.XFree(kids)
        return result

    def viewable(self, window):
        attributes = XWindowAttributes()
        return self.x.XGetWindowAttributes(self.d, window, ctypes.byref(attributes)) and \
            attributes.map_state == IsViewable

    def protocols(self, window):
        atoms, n = ctypes.POINTER(Atom)(), ctypes.c_int()
        if not self.x.XGetWMProtocols(self.d, window, ctypes.byref(atoms), ctypes.byref(n)):
            return []
        result = [atoms[i] for i in range(n.value)]
        self.x.XFree(atoms)
        return result

    def wm_class(self, window):
        hint = XClassHint()
        if not self.x.XGetClassHint(self.d, window, ctypes.byref(hint)):
            return ""
        result = ctypes.string_at(hint.res_class).decode() if hint.res_class else ""
        for text in (hint.res_name, hint.res_class):
            if text:
                self.x.XFree(text)
        return result


def top_level_of(display, pid):
    delete = display.atom("WM_DELETE_WINDOW")
    for window in display.children():
        if display.property(window, "_NET_WM_PID") != [pid]:
            continue
        if display.viewable(window) and delete in display.protocols(window):
            return window
    return None


def find(pid, seconds):
    display = Display()
    deadline = time.monotonic() + seconds
    while (window := top_level_of(display, pid)) is None:
        if time.monotonic() > deadline:
            print(f"no window of process {pid} after {seconds} s", file=sys.stderr)
            return 1
        time.sleep(0.1)
    name = display.property(window, "_NET_WM_NAME", display.atom("UTF8_STRING")) or b""
    print(f"window {window:#x}")
    print(f"title {name.decode('utf-8')}")
    print(f"class {display.wm_class(window)}")
    return 0


def close(window):
    display = Display()
    event = XEvent()
    event.xclient.type = ClientMessage
    event.xclient.window = window
    event.xclient.message_type = display.atom("WM_PROTOCOLS")
    event.xclient.format = 32
    event.xclient.data[0] = display.atom("WM_DELETE_WINDOW")
    event.xclient.data[1] = CurrentTime
    if not display.x.XSendEvent(display.d, window, 0, 0, ctypes.byref(event)):
        print("XSendEvent failed", file=sys.stderr)
        return 1
    display.x.XFlush(display.d)
    display.x.XCloseDisplay(display.d)
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "check":
        load_x11()
        return 0
    if len(argv) == 4 and argv[1] == "find":
        return find(int(argv[2]), float(argv[3]))
    if len(argv) == 3 and argv[1] == "close":
        return close(int(argv[2], 0))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
