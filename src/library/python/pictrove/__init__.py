"""Pictrove for Python: the icons and cursors stored inside files.

    import pictrove
    with pictrove.open("app.exe") as f:
        for group in f.groups:
            open(f"{group.stem}-{group.name}.ico", "wb").write(group.ico_bytes())
        png = f.groups[0].best(256).png_bytes()

Plain Python over libpictrove (ctypes). Errors are pictrove.Error, with the command line's
text. A File may be shared between threads (its calls take turns); different files are read
on several threads at once.
"""
import ctypes
import os
import threading

from . import _library
from ._library import lib

__all__ = ["open", "File", "Row", "Group", "GroupImage", "Picture", "Error", "version",
           "IconExtractor", "IconExtractorError", "NoIconsAvailableError", "InvalidIconDefinitionError",
           "PEFormatError"]


class Error(Exception):
    """An error of the library: `code` (one of the ERROR_ numbers) and the command line's text."""

    def __init__(self, code, text):
        super().__init__(text)
        self.code = code
        self.text = text


def version():
    return lib.pictrove_version().decode()


def _encode_path(path):
    return os.fsencode(path)


def _picture_size(size):
    """A picture's size as the library takes it: 1 to 1024 pixels, checked before the C call's
    32-bit argument could wrap it."""
    if isinstance(size, bool) or not isinstance(size, int) or not 1 <= size <= 1024:
        raise ValueError(f"size must be 1 to 1024, not {size!r}")
    return size


class Picture:
    """A picture: .width, .height, .rgba = (width, height, bytes) with R, G, B, A per pixel,
    rows top-down; .png_bytes() the same as a PNG file."""

    def __init__(self, width, height, pixels, png=None):
        self.width = width
        self.height = height
        self.rgba = (width, height, pixels)
        self._png = png

    def png_bytes(self):
        if self._png is None:
            data = ctypes.POINTER(ctypes.c_uint8)()
            size = ctypes.c_size_t()
            code = lib.pictrove_png_from_rgba(self.width, self.height, self.rgba[2], ctypes.byref(data),
                                              ctypes.byref(size))
            if code != _library.OK:
                raise Error(code, "the picture cannot be written as PNG")
            self._png = _library.take_bytes(data, size.value)
        return self._png

    def __repr__(self):
        return f"<pictrove.Picture {self.width}x{self.height}>"


class Row:
    """One image found: name, source (the file, or CONTAINER!/MEMBER for a container's member),
    width, height, colors, type ("icon", "cursor", "unknown"), hotspot ((x, y) for a cursor,
    else None), png."""

    def __init__(self, file, index, info):
        self._file = file
        self.index = index
        self.name = os.fsdecode(info.name)
        self.source = os.fsdecode(info.source)
        self.width = info.width
        self.height = info.height
        self.colors = info.colors
        self.type = _library.TYPES.get(info.type, "unknown")
        self.hotspot = (info.hotspot_x, info.hotspot_y) if info.has_hotspot else None
        self.png = bool(info.png)

    def record_bytes(self):
        """The single-image .ico or .cur file of the row, as save --format=ico writes it."""
        return self._file._bytes(lib.pictrove_row_record, self.index)

    def picture(self):
        """The row's picture at its own size."""
        return self._file._picture(lib.pictrove_row_rgba, self.index)

    def __repr__(self):
        return f"<pictrove.Row {self.name} {self.width}x{self.height} {self.type}>"


class GroupImage:
    """One image of a group: width, height, bits, colors, png, hotspot, size."""

    def __init__(self, info, cursor):
        self.width = info.width
        self.height = info.height
        self.bits = info.bits
        self.colors = info.colors
        self.png = bool(info.png)
        self.hotspot = (info.hotspot_x, info.hotspot_y) if cursor else None
        self.size = info.size

    def __repr__(self):
        return f"<pictrove.GroupImage {self.width}x{self.height}/{self.bits}>"


class Group:
    """An icon or cursor group: index, stem, name (a number, a string, or None for an icon or
    cursor file's own group), language (a number or None), type ("icon", "cursor"), images,
    source (the file it is read from: the path, or CONTAINER!/MEMBER)."""

    def __init__(self, file, index, info):
        self._file = file
        self.index = index
        self.stem = os.fsdecode(info.stem)
        self.source = os.fsdecode(info.source)
        if not info.has_name:
            self.name = None
        elif info.name_is_string:
            self.name = info.name_text.decode()
        else:
            self.name = info.name_id
        self.language = info.language if info.has_language else None
        self.type = _library.TYPES.get(info.type, "unknown")
        self.images = []
        image = _library.GroupImage()
        for i in range(info.image_count):
            file._call(lib.pictrove_group_image_info, index, i, ctypes.byref(image))
            self.images.append(GroupImage(image, self.type == "cursor"))

    def ico_bytes(self):
        """The group's .ico (or .cur) file, as save --format=groups writes it."""
        return self._file._bytes(lib.pictrove_group_file, self.index)

    def best(self, size):
        """The group's picture for `size` (1 to 1024), as the thumbnailer chooses and scales it."""
        return self._file._picture(lib.pictrove_group_best_rgba, self.index, _picture_size(size))

    def __repr__(self):
        return f"<pictrove.Group {self.stem} {self.name!r} {self.type} {len(self.images)} images>"


class File:
    """An opened file. Nothing is read until .rows or .groups is first asked for."""

    def __init__(self, source=None, method="header", modern=False, name=None, archives=False, data=None):
        if method not in _library.METHODS:
            raise ValueError(f"method must be one of {', '.join(_library.METHODS)}")
        if (source is None) == (data is None):
            raise TypeError("give a path (str, bytes or path-like) or data=, not both")
        options = _library.METHODS[method] | (_library.MODERN if modern else 0)
        options |= _library.ARCHIVES if archives else 0
        self._lock = threading.Lock()
        self._handle = ctypes.c_void_p()
        if data is not None:
            data = bytes(data)
            self.source = os.fsdecode(name) if name is not None else "stdin"
            encoded = _encode_path(name) if name is not None else None
            code = lib.pictrove_open_memory(data, len(data), encoded, options, ctypes.byref(self._handle))
        else:
            self.source = os.fsdecode(os.fspath(source))
            code = lib.pictrove_open(_encode_path(source), options, ctypes.byref(self._handle))
        if code != _library.OK:
            raise Error(code, "cannot open the file")
        self._rows = None
        self._groups = None

    def close(self):
        with self._lock:
            if self._handle:
                lib.pictrove_close(self._handle)
                self._handle = ctypes.c_void_p()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    # One call of the library at a time on this handle; its error raised as Error.
    def _call(self, function, *args):
        with self._lock:
            if not self._handle:
                raise ValueError("the file is closed")
            code = function(self._handle, *args)
            if code != _library.OK:
                raise Error(code, lib.pictrove_error_text(self._handle).decode(errors="replace"))

    def _bytes(self, function, *args):
        data = ctypes.POINTER(ctypes.c_uint8)()
        size = ctypes.c_size_t()
        self._call(function, *args, ctypes.byref(data), ctypes.byref(size))
        return _library.take_bytes(data, size.value)

    def _picture(self, function, *args):
        data = ctypes.POINTER(ctypes.c_uint8)()
        width = ctypes.c_uint32()
        height = ctypes.c_uint32()
        self._call(function, *args, ctypes.byref(width), ctypes.byref(height), ctypes.byref(data))
        pixels = _library.take_bytes(data, width.value * height.value * 4)
        return Picture(width.value, height.value, pixels)

    def _items(self, count_function, info_function, info, make):
        """Each item the library counts, its info read into `info` and made into an object."""
        count = ctypes.c_size_t()
        self._call(count_function, ctypes.byref(count))
        items = []
        for i in range(count.value):
            self._call(info_function, i, ctypes.byref(info))
            items.append(make(i, info))
        return items

    @property
    def rows(self):
        """The images found, as pictrove-cli list lists them."""
        if self._rows is None:
            self._rows = self._items(lib.pictrove_row_count, lib.pictrove_row_info, _library.Row(),
                                     lambda i, info: Row(self, i, info))
        return self._rows

    @property
    def groups(self):
        """The icon and cursor groups, as pictrove-cli list --groups lists them."""
        if self._groups is None:
            self._groups = self._items(lib.pictrove_group_count, lib.pictrove_group_info, _library.Group(),
                                       lambda i, info: Group(self, i, info))
        return self._groups

    @property
    def warnings(self):
        """What the container reader warned of while .rows or .groups were read (with
        archives=True), as the command line's warnings: "SOURCE: REASON"."""
        return self._items(lib.pictrove_warning_count, lib.pictrove_warning_text, ctypes.c_char_p(),
                           lambda i, text: os.fsdecode(text.value))

    def thumbnail(self, size):
        """The file's thumbnail for `size` (1 to 1024), as pictrove-thumbnailer makes it."""
        return self._picture(lib.pictrove_thumbnail_rgba, _picture_size(size))


def open(source=None, method="header", modern=False, name=None, archives=False, data=None):
    """Opens a file by path (str, bytes or path-like), or its content given as data= (`name`
    then chooses the reader by its extension, as a path's would). With archives=True a
    container (archive, disk image, compressed file, installer) gives its members' rows and
    groups, as pictrove-cli's --archives does."""
    return File(source, method=method, modern=modern, name=name, archives=archives, data=data)


from .extractor import (IconExtractor, IconExtractorError, InvalidIconDefinitionError,  # noqa: E402
                        NoIconsAvailableError, PEFormatError)
