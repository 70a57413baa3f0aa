"""IconExtractor: the interface of Python's icoextract (0.1.4), over libpictrove, so that a
program switches with one import:

    from pictrove import IconExtractor

`num` counts the names of the file's icon groups in resource directory order, each at its first
language, and indexes as a Python list does. The bytes are the group's .ico file as
`pictrove-cli save --format=groups` writes it.
"""
import ctypes
import errno
import io
import os
import stat

from . import _library
from ._library import lib

try:
    import pefile as _pefile
except ImportError:  # pefile is not needed, only followed when it is there
    _pefile = None


class IconExtractorError(Exception):
    pass


class NoIconsAvailableError(IconExtractorError):
    pass


class InvalidIconDefinitionError(IconExtractorError):
    pass


_PE_BASES = (IconExtractorError, _pefile.PEFormatError) if _pefile is not None else (IconExtractorError,)


class PEFormatError(*_PE_BASES):
    """A file that is not a PE file; also pefile's PEFormatError when pefile is installed, so
    that callers catching that keep working. Its str is the repr of its value, as pefile's."""

    def __init__(self, value):
        Exception.__init__(self, value)
        self.value = value

    def __str__(self):
        return repr(self.value)


def _raise_as_pefile(filename):
    """What pefile raises for a path the library could not read, found without opening it (a
    FIFO would wait for a writer): the system's error for a missing, unreadable or folder path,
    PEFormatError("The file is empty") for a file with no bytes or no regular file."""
    st = os.stat(filename)
    if stat.S_ISDIR(st.st_mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), os.fsdecode(filename))
    if not stat.S_ISREG(st.st_mode) or st.st_size == 0:
        raise PEFormatError("The file is empty")
    if not os.access(filename, os.R_OK):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), os.fsdecode(filename))


class IconExtractor:
    def __init__(self, filename=None, data=None):
        from . import Error, File  # the package imports this module first

        if filename is not None:
            self._file = File(filename)
        elif data is not None:
            self._file = File(data=bytes(data))
        else:
            raise PEFormatError("Must supply either name or data")
        # PE files, and 16-bit NE programs and icon libraries, which give their groups too.
        is_program = ctypes.c_int()
        try:
            self._file._call(lib.pictrove_is_program, ctypes.byref(is_program))
        except Error:
            if filename is not None:
                _raise_as_pefile(filename)
            raise
        if not is_program.value:
            raise PEFormatError("not a PE file")
        count = ctypes.c_size_t()
        self._file._call(lib.pictrove_icon_name_count, ctypes.byref(count))
        info = _library.IconName()
        self._names = []
        for i in range(count.value):
            self._file._call(lib.pictrove_icon_name_info, i, ctypes.byref(info))
            self._names.append((info.name_field, info.offset_field, info.group if info.readable else None))
        if not self._names:
            raise NoIconsAvailableError("File has no group icon resources")

    def list_group_icons(self):
        """Returns all group icon entries as a list of (name, offset) tuples: the name entry's
        stored Name and OffsetToData fields."""
        return [(name, offset) for name, offset, _ in self._names]

    def _ico_bytes(self, num):
        group = self._names[num][2]
        if group is None:
            raise InvalidIconDefinitionError("Invalid group icon definition")
        try:
            return self._file._bytes(lib.pictrove_group_file, group)
        except Exception as error:
            raise InvalidIconDefinitionError(f"Invalid group icon definition ({error})") from error

    def export_icon(self, fname, num=0):
        """Writes ICO data of the requested group icon to fname."""
        with open(fname, "wb") as f:
            f.write(self._ico_bytes(num))

    def get_icon(self, num=0):
        """Returns ICO data as a BytesIO() instance, containing the requested group icon."""
        f = io.BytesIO()
        f.write(self._ico_bytes(num))
        return f


__all__ = ["IconExtractor", "IconExtractorError", "NoIconsAvailableError", "InvalidIconDefinitionError",
           "PEFormatError"]
