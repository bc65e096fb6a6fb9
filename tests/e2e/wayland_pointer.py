"""A pointer for a headless wlroots session, which has no input device of its own: a virtual pointer
(zwlr_virtual_pointer_v1) on the compositor's seat, so that clicks take the same path as a real mouse's,
through the compositor. Reads commands from standard input, one a line, and answers "ok" to each:

    move X Y      moves the pointer to (X, Y) of the output (its size given at start)
    press         presses the first button
    release       releases it

Run with the output's width and height: python3 wayland_pointer.py 1280 1024. Needs libwayland-client
(it comes with sway) and nothing else: the protocol's two interfaces are described here by hand."""

import ctypes
import sys
import time

wl = ctypes.CDLL("libwayland-client.so.0")


class Interface(ctypes.Structure):
    pass


class Message(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("signature", ctypes.c_char_p),
                ("types", ctypes.POINTER(ctypes.POINTER(Interface)))]


Interface._fields_ = [("name", ctypes.c_char_p), ("version", ctypes.c_int), ("method_count", ctypes.c_int),
                      ("methods", ctypes.POINTER(Message)), ("event_count", ctypes.c_int),
                      ("events", ctypes.POINTER(Message))]

registry_interface = Interface.in_dll(wl, "wl_registry_interface")
seat_interface = Interface.in_dll(wl, "wl_seat_interface")

NO_TYPES = (ctypes.POINTER(Interface) * 8)()


def messages(*pairs, types=None):
    array = (Message * len(pairs))()
    for i, (name, signature) in enumerate(pairs):
        array[i] = Message(name.encode(), signature.encode(), (types or {}).get(name, NO_TYPES))
    return array


pointer_interface = Interface()
pointer_requests = messages(("motion", "uff"), ("motion_absolute", "uuuuu"), ("button", "uuu"), ("axis", "uuf"),
                            ("frame", ""), ("axis_source", "u"), ("axis_stop", "uu"), ("axis_discrete", "uufi"),
                            ("destroy", ""))
pointer_interface.name = b"zwlr_virtual_pointer_v1"
pointer_interface.version = 1
pointer_interface.method_count = len(pointer_requests)
pointer_interface.methods = pointer_requests

create_types = (ctypes.POINTER(Interface) * 2)(ctypes.pointer(seat_interface), ctypes.pointer(pointer_interface))
manager_interface = Interface()
manager_requests = messages(("create_virtual_pointer", "?on"), ("destroy", ""),
                            types={"create_virtual_pointer": create_types})
manager_interface.name = b"zwlr_virtual_pointer_manager_v1"
manager_interface.version = 1
manager_interface.method_count = len(manager_requests)
manager_interface.methods = manager_requests

wl.wl_display_connect.restype = ctypes.c_void_p
wl.wl_display_connect.argtypes = [ctypes.c_char_p]
wl.wl_display_roundtrip.argtypes = [ctypes.c_void_p]
wl.wl_display_flush.argtypes = [ctypes.c_void_p]
wl.wl_proxy_add_listener.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
wl.wl_proxy_marshal_flags.restype = ctypes.c_void_p

GLOBAL = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32)
GLOBAL_REMOVE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32)

found = {}


@GLOBAL
def on_global(data, registry, name, interface, version):
    found[interface.decode()] = name


@GLOBAL_REMOVE
def on_global_remove(data, registry, name):
    pass


def request(proxy, opcode, interface, version, *args):
    """wl_proxy_marshal_flags: a request, creating a new object when interface is given."""
    return wl.wl_proxy_marshal_flags(ctypes.c_void_p(proxy), ctypes.c_uint32(opcode),
                                     ctypes.byref(interface) if interface is not None else None,
                                     ctypes.c_uint32(version), ctypes.c_uint32(0), *args)


def bind(registry, interface, version):
    name = found[interface.name.decode()]
    return request(registry, 0, interface, version, ctypes.c_uint32(name), ctypes.c_char_p(interface.name),
                   ctypes.c_uint32(version), None)


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    display = wl.wl_display_connect(None)
    if not display:
        sys.exit("no Wayland display")
    registry = request(display, 1, registry_interface, 1, None)  # wl_display.get_registry
    listener = (ctypes.c_void_p * 2)(ctypes.cast(on_global, ctypes.c_void_p),
                                     ctypes.cast(on_global_remove, ctypes.c_void_p))
    wl.wl_proxy_add_listener(ctypes.c_void_p(registry), listener, None)
    wl.wl_display_roundtrip(display)
    seat = bind(registry, seat_interface, 1)
    manager = bind(registry, manager_interface, 1)
    pointer = request(manager, 0, pointer_interface, 1, ctypes.c_void_p(seat), None)
    wl.wl_display_roundtrip(display)

    def now():
        return ctypes.c_uint32(int(time.monotonic() * 1000) & 0xFFFFFFFF)

    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "move":
            # XWayland was seen to move its pointer once more by the last motion's distance at the next
            # button press: the motion ends with a step of one pixel, which keeps the press in place.
            x, y = int(words[1]), int(words[2])
            for step in ((max(0, x - 1), max(0, y - 1)), (x, y)):
                request(pointer, 1, None, 1, now(), ctypes.c_uint32(step[0]), ctypes.c_uint32(step[1]),
                        ctypes.c_uint32(width), ctypes.c_uint32(height))
                request(pointer, 4, None, 1)  # frame
                wl.wl_display_roundtrip(display)
        elif words[0] in ("press", "release"):
            request(pointer, 2, None, 1, now(), ctypes.c_uint32(0x110), ctypes.c_uint32(words[0] == "press"))
        request(pointer, 4, None, 1)  # frame
        wl.wl_display_roundtrip(display)
        print("ok", flush=True)


if __name__ == "__main__":
    main()
