# list --json read back with Python's json module: line for line what list prints, and
# names that are not UTF-8 kept as bytes.
import base64
import json
import os
import re
import shutil
import subprocess

import pytest

from conftest import run


def text_bytes(obj, key):
    """A text field's bytes: its _bytes twin when the text is not UTF-8."""
    twin = key + "_bytes"
    if twin in obj:
        return base64.b64decode(obj[twin])
    return obj[key].encode()


def json_lines(out):
    return [json.loads(line) for line in out.decode().splitlines()]


@pytest.fixture
def shift_jis_icon(tmp_path, fixtures):
    """A copy of an icon file under a Shift-JIS name (アイコン.ico)."""
    folder = os.fsencode(tmp_path)
    path = os.path.join(folder, "アイコン".encode("shift_jis") + b".ico")
    shutil.copyfile(fixtures / "three.ico", path)
    return path


def test_rows_equal_list(cli, fixtures, shift_jis_icon):
    paths = [str(fixtures / "groups.dll"), str(fixtures / "arrow.cur"), shift_jis_icon]
    args = ["list", "--modern", "--method=pe", "--"]
    plain = run(cli, *args, *paths).splitlines()
    rows = json_lines(run(cli, "list", "--json", *args[1:], *paths))
    assert len(rows) == len(plain) > 0
    for index, (line, row) in enumerate(zip(plain, rows)):
        name, size, colors, kind, source = line.split(b"\t")
        assert row["index"] == index
        assert text_bytes(row, "name") == name
        assert f'{row["width"]} x {row["height"]}'.encode() == size
        assert str(row["colors"]).encode() == colors
        assert row["type"].encode() == kind.lower()
        assert text_bytes(row, "source") == source
        assert (row["hotspot"] is not None) == (row["type"] == "cursor")
        assert isinstance(row["png"], bool)
    assert any(row["png"] for row in rows)


def test_shift_jis_name_round_trips(cli, shift_jis_icon):
    rows = json_lines(run(cli, "list", "--json", shift_jis_icon))
    assert rows
    for row in rows:
        assert base64.b64decode(row["source_bytes"]) == shift_jis_icon
        assert "\ufffd" in row["source"]
        assert row["source"].endswith(".ico")
        assert "\ufffd" in row["name"] and "name_bytes" in row
    groups = json_lines(run(cli, "list", "--json", "--groups", shift_jis_icon))
    assert [base64.b64decode(g["source_bytes"]) for g in groups] == [shift_jis_icon]


def test_cursor_hot_spots_as_icotool_reads_them(cli, fixtures):
    for name in ["arrow.cur", "small.cur"]:
        listed = run("icotool", "-l", fixtures / name).decode()
        expected = [[int(x), int(y)] for x, y in re.findall(r"--hotspot-x=(\d+) --hotspot-y=(\d+)", listed)]
        rows = json_lines(run(cli, "list", "--json", fixtures / name))
        assert [row["hotspot"] for row in rows] == expected


def test_groups_equal_list_groups(cli, fixtures):
    paths = [fixtures / "groups.dll", fixtures / "quoted_number.dll", fixtures / "arrow.cur"]
    plain = run(cli, "list", "--groups", *paths).splitlines()
    groups = json_lines(run(cli, "list", "--groups", "--json", *paths))
    assert len(groups) == len(plain) > 0
    for line, group in zip(plain, groups):
        index, stem, name, language, kind, images, source = line.decode().split("\t")
        assert group["index"] == int(index)
        assert group["stem"] == stem
        if group["name"] is None:
            assert name == "-"
        elif isinstance(group["name"], int):
            assert name == str(group["name"])
        else:
            assert name == "'" + group["name"] + "'"
        assert language == ("-" if group["language"] is None else str(group["language"]))
        assert group["type"] == kind.lower()
        assert images == " ".join(f'{i["width"]}x{i["height"]}/{i["bits"]}' for i in group["images"])
        assert group["source"] == source
    # The string name "101" and the number 101 stay apart.
    assert {"101", 101} <= {g["name"] for g in groups}


def test_standard_input(cli, fixtures):
    data = (fixtures / "groups.dll").read_bytes()
    args = [cli, "list", "--json", "--modern", "--method=pe", "-"]
    out = subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout
    rows = json_lines(out)
    assert rows and {row["source"] for row in rows} == {"stdin"}


def test_bad_utf8_replaced_as_python_replaces_it(cli, fixtures, tmp_path):
    # Overlong forms, surrogates, values past U+10FFFF, cut sequences, stray continuations.
    names = [b"\xc0\x80", b"\xed\xa0\x80x", b"\xf4\x90\x80\x80", b"\xe3\x81", b"\xe3\x81\x82\x80",
             b"\xf0\x9f\x98", b"\xff\xfe", "\u00e9\U0001f600".encode(), b"a\x1fb\"c\\"]
    paths = []
    for name in names:
        path = os.path.join(os.fsencode(tmp_path), name + b".ico")
        shutil.copyfile(fixtures / "red32_4bit.ico", path)
        paths.append(path)
    rows = json_lines(run(cli, "list", "--json", "--jobs=1", *paths))
    assert [text_bytes(row, "source") for row in rows] == paths
    for row in rows:
        assert row["source"] == text_bytes(row, "source").decode("utf-8", "replace")
        assert row["name"] == text_bytes(row, "name").decode("utf-8", "replace")
