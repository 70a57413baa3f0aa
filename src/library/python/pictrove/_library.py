"""The C interface of libpictrove through ctypes."""
import ctypes
import os

OK = 0
ERROR_ARGUMENT = 1
ERROR_OPEN = 2
ERROR_DATA = 3
ERROR_NO_PICTURE = 4
ERROR_MEMORY = 5
ERROR_OTHER = 6

METHODS = {"header": 0, "pe": 1, "none": 2}
MODERN = 0x100
ARCHIVES = 0x200
TYPES = {0: "unknown", 1: "icon", 2: "cursor"}

_SONAME = "libpictrove.so.0"


class Row(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("source", ctypes.c_char_p), ("width", ctypes.c_int32),
                ("height", ctypes.c_int32), ("colors", ctypes.c_int32), ("type", ctypes.c_int),
                ("has_hotspot", ctypes.c_int), ("hotspot_x", ctypes.c_uint16), ("hotspot_y", ctypes.c_uint16),
                ("png", ctypes.c_int)]


class Group(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("has_name", ctypes.c_int), ("name_is_string", ctypes.c_int),
                ("name_id", ctypes.c_uint32), ("name_text", ctypes.c_char_p), ("has_language", ctypes.c_int),
                ("language", ctypes.c_uint32), ("image_count", ctypes.c_size_t), ("stem", ctypes.c_char_p),
                ("source", ctypes.c_char_p)]


class GroupImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_uint32), ("height", ctypes.c_uint32), ("bits", ctypes.c_uint16),
                ("colors", ctypes.c_uint8), ("png", ctypes.c_int), ("hotspot_x", ctypes.c_uint16),
                ("hotspot_y", ctypes.c_uint16), ("size", ctypes.c_uint32)]


class IconName(ctypes.Structure):
    _fields_ = [("name_field", ctypes.c_uint32), ("offset_field", ctypes.c_uint32), ("readable", ctypes.c_int),
                ("group", ctypes.c_size_t)]


def _candidates():
    """Where the library is looked for: PICTROVE_LIBRARY, beside this package as installed,
    then wherever the system's loader finds it."""
    named = os.environ.get("PICTROVE_LIBRARY")
    if named:
        yield named
    try:
        from ._location import LIBRARY_FOLDER
        yield os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY_FOLDER, _SONAME)
    except ImportError:
        pass
    yield _SONAME


def _load():
    error = None
    for path in _candidates():
        if os.sep in path and not os.path.exists(path):
            continue
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            error = e
    raise ImportError(f"pictrove: cannot load {_SONAME}: {error}")


lib = _load()

_P = ctypes.c_void_p
_BYTES = ctypes.POINTER(ctypes.POINTER(ctypes.c_uint8))
_SIZE = ctypes.POINTER(ctypes.c_size_t)
_U32 = ctypes.POINTER(ctypes.c_uint32)

_SIGNATURES = {
    "pictrove_version": ([], ctypes.c_char_p),
    "pictrove_open": ([ctypes.c_char_p, ctypes.c_uint, ctypes.POINTER(_P)], ctypes.c_int),
    "pictrove_open_memory": ([ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_uint,
                              ctypes.POINTER(_P)], ctypes.c_int),
    "pictrove_close": ([_P], None),
    "pictrove_error_text": ([_P], ctypes.c_char_p),
    "pictrove_free": ([_P], None),
    "pictrove_row_count": ([_P, _SIZE], ctypes.c_int),
    "pictrove_row_info": ([_P, ctypes.c_size_t, ctypes.POINTER(Row)], ctypes.c_int),
    "pictrove_row_record": ([_P, ctypes.c_size_t, _BYTES, _SIZE], ctypes.c_int),
    "pictrove_row_rgba": ([_P, ctypes.c_size_t, _U32, _U32, _BYTES], ctypes.c_int),
    "pictrove_group_count": ([_P, _SIZE], ctypes.c_int),
    "pictrove_group_info": ([_P, ctypes.c_size_t, ctypes.POINTER(Group)], ctypes.c_int),
    "pictrove_group_image_info": ([_P, ctypes.c_size_t, ctypes.c_size_t, ctypes.POINTER(GroupImage)], ctypes.c_int),
    "pictrove_group_file": ([_P, ctypes.c_size_t, _BYTES, _SIZE], ctypes.c_int),
    "pictrove_group_best_rgba": ([_P, ctypes.c_size_t, ctypes.c_uint32, _U32, _U32, _BYTES], ctypes.c_int),
    "pictrove_group_best_png": ([_P, ctypes.c_size_t, ctypes.c_uint32, _BYTES, _SIZE], ctypes.c_int),
    "pictrove_thumbnail_rgba": ([_P, ctypes.c_uint32, _U32, _U32, _BYTES], ctypes.c_int),
    "pictrove_thumbnail_png": ([_P, ctypes.c_uint32, _BYTES, _SIZE], ctypes.c_int),
    "pictrove_warning_count": ([_P, _SIZE], ctypes.c_int),
    "pictrove_warning_text": ([_P, ctypes.c_size_t, ctypes.POINTER(ctypes.c_char_p)], ctypes.c_int),
    "pictrove_is_program": ([_P, ctypes.POINTER(ctypes.c_int)], ctypes.c_int),
    "pictrove_icon_name_count": ([_P, _SIZE], ctypes.c_int),
    "pictrove_icon_name_info": ([_P, ctypes.c_size_t, ctypes.POINTER(IconName)], ctypes.c_int),
    "pictrove_png_from_rgba": ([ctypes.c_uint32, ctypes.c_uint32, ctypes.c_char_p, _BYTES, _SIZE], ctypes.c_int),
}
for _name, (_args, _result) in _SIGNATURES.items():
    _function = getattr(lib, _name)
    _function.argtypes = _args
    _function.restype = _result


def take_bytes(pointer, size):
    """The bytes the library handed out, copied, and its memory freed."""
    try:
        return ctypes.string_at(pointer, size) if size else b""
    finally:
        lib.pictrove_free(ctypes.cast(pointer, _P))
