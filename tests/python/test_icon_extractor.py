# pictrove.IconExtractor against Debian's icoextract (0.1.4) on the same files: the same group
# list, the same bytes for every group, the same exceptions.
import os
import pathlib
import subprocess
import sys

import icoextract
import pefile
import pytest

import pictrove

FIXTURES = pathlib.Path(os.environ["PICTROVE_FIXTURE_DIR"])
LAUNCHERS = sorted(pathlib.Path("/usr/lib/python3/dist-packages/distlib").glob("*.exe"))
# Files whose groups' size fields are right and whose images have one language each.
PROGRAMS = [FIXTURES / n for n in ["groups.dll", "groups64.dll", "quoted_number.dll", "cursors_and_icons.dll",
                                   "modern.dll", "modern64.dll", "stored_entries.dll"]] + LAUNCHERS


@pytest.mark.parametrize("path", PROGRAMS, ids=lambda p: p.name)
def test_same_groups_and_bytes(path, tmp_path):
    theirs = icoextract.IconExtractor(str(path))
    ours = pictrove.IconExtractor(str(path))
    assert ours.list_group_icons() == theirs.list_group_icons()
    count = len(theirs.list_group_icons())
    for num in list(range(count)) + [-1, -count]:
        expected = theirs.get_icon(num).getvalue()
        assert ours.get_icon(num).getvalue() == expected, num
    ours.export_icon(tmp_path / "ours.ico", 0)
    theirs.export_icon(tmp_path / "theirs.ico", 0)
    assert (tmp_path / "ours.ico").read_bytes() == (tmp_path / "theirs.ico").read_bytes()
    data = path.read_bytes()
    assert pictrove.IconExtractor(data=data).get_icon().getvalue() == theirs.get_icon().getvalue()


def raised(make, *args):
    try:
        make(*args)
    except Exception as error:  # the test compares what each raises
        return error
    return None


def test_no_icons(tmp_path):
    # A DLL with a bitmap only, and one without resources at all.
    bare = tmp_path / "bare.dll"
    subprocess.run(["i686-w64-mingw32-objcopy", "--remove-section=.rsrc", str(FIXTURES / "groups.dll"), str(bare)],
                   check=True)
    for path in [str(FIXTURES / "bitmaps_only.dll"), str(bare)]:
        assert isinstance(raised(icoextract.IconExtractor, path), icoextract.NoIconsAvailableError)
        error = raised(pictrove.IconExtractor, path)
        assert isinstance(error, pictrove.NoIconsAvailableError) and isinstance(error, pictrove.IconExtractorError)


@pytest.mark.parametrize("name", ["three.ico", "arrow.cur", "red32.png"])
def test_not_pe(name, tmp_path):
    for path in [str(FIXTURES / name), str(tmp_path / "empty")]:
        open(tmp_path / "empty", "wb").close()
        theirs = raised(icoextract.IconExtractor, path)
        ours = raised(pictrove.IconExtractor, path)
        assert isinstance(theirs, pefile.PEFormatError)
        assert isinstance(ours, pefile.PEFormatError) and isinstance(ours, pictrove.PEFormatError)
        assert isinstance(ours, pictrove.IconExtractorError)
        assert str(ours) == repr(ours.value)


def test_a_16_bit_program_is_read_not_refused():
    # Wine's fonts are NE files: icoextract refuses them as not PE; their groups (none) are read.
    font = next(iter(sorted(pathlib.Path("/usr/share/wine/fonts").glob("*.fon"))))
    assert isinstance(raised(icoextract.IconExtractor, str(font)), pefile.PEFormatError)
    assert isinstance(raised(pictrove.IconExtractor, str(font)), pictrove.NoIconsAvailableError)


def test_missing_file(tmp_path):
    path = str(tmp_path / "missing.exe")
    assert type(raised(pictrove.IconExtractor, path)) is type(raised(icoextract.IconExtractor, path))


def test_a_fifo_raises_as_icoextract_does(tmp_path):
    # Opening a FIFO would wait for a writer for ever: the library is asked first, in a child
    # process that a hang would fail on its timeout.
    fifo = tmp_path / "fifo.exe"
    os.mkfifo(fifo)
    script = ("import sys, pictrove, icoextract\n"
              "def name(make):\n"
              "    try:\n"
              "        make(sys.argv[1])\n"
              "    except Exception as error:\n"
              "        return type(error).__name__, str(error)\n"
              "print(name(pictrove.IconExtractor) == name(icoextract.IconExtractor), name(pictrove.IconExtractor))\n")
    done = subprocess.run([sys.executable, "-c", script, str(fifo)], capture_output=True, text=True, timeout=60)
    assert done.stdout.startswith("True"), done.stdout + done.stderr
    # pefile raises a bare Exception for a folder; the system's error says more.
    assert isinstance(raised(pictrove.IconExtractor, str(tmp_path)), IsADirectoryError)


def test_paths_as_bytes_and_path_like():
    path = FIXTURES / "groups.dll"
    want = icoextract.IconExtractor(str(path)).get_icon(0).getvalue()
    for source in (path, os.fsencode(path)):
        assert pictrove.IconExtractor(source).get_icon(0).getvalue() == want


def test_bad_num():
    path = str(FIXTURES / "groups.dll")
    theirs = icoextract.IconExtractor(path)
    ours = pictrove.IconExtractor(path)
    count = len(theirs.list_group_icons())
    for num in [count, -count - 1, 1000]:
        expected = raised(theirs.get_icon, num)
        got = raised(ours.get_icon, num)
        assert isinstance(expected, IndexError) and type(got) is type(expected) and str(got) == str(expected)


def test_a_group_that_cannot_be_read(tmp_path):
    # The first icon group names an RT_ICON that is not there.
    data = bytearray((FIXTURES / "groups.dll").read_bytes())
    pe = pefile.PE(data=bytes(data))
    types = {t.id: t for t in pe.DIRECTORY_ENTRY_RESOURCE.entries}
    first = types[pefile.RESOURCE_TYPE["RT_GROUP_ICON"]].directory.entries[0].directory.entries[0]
    at = pe.get_offset_from_rva(first.data.struct.OffsetToData)
    data[at + 6 + 12:at + 6 + 14] = (0x7777).to_bytes(2, "little")
    path = tmp_path / "damaged.dll"
    path.write_bytes(data)
    theirs = icoextract.IconExtractor(str(path))
    ours = pictrove.IconExtractor(str(path))
    assert ours.list_group_icons() == theirs.list_group_icons()
    assert isinstance(raised(theirs.get_icon, 0), KeyError)
    assert isinstance(raised(ours.get_icon, 0), pictrove.InvalidIconDefinitionError)
    assert ours.get_icon(1).getvalue() == theirs.get_icon(1).getvalue()
