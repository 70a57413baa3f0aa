# The Python package over libpictrove, installed into a scratch prefix (check_library.sh runs
# these tests with that prefix on PYTHONPATH): rows, groups and pictures equal what the
# command line and the thumbnailer give.
import concurrent.futures
import hashlib
import io
import os
import pathlib
import shutil
import subprocess

import pytest
from PIL import Image

import pictrove

FIXTURES = pathlib.Path(os.environ["PICTROVE_FIXTURE_DIR"])
CLI = os.environ["PICTROVE_CLI"]
THUMBNAILER = os.path.join(os.path.dirname(CLI), "pictrove-thumbnailer")
LAUNCHERS = sorted(pathlib.Path("/usr/lib/python3/dist-packages/distlib").glob("*.exe"))


def cli(*args, input=None):
    result = subprocess.run([CLI, *map(str, args)], input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def listed_rows(rows):
    return [f"{r.name}\t{r.width} x {r.height}\t{r.colors}\t{r.type.capitalize()}\t{r.source}" for r in rows]


def test_the_package_comes_from_the_install():
    assert "dist-packages" in pictrove.__file__ and pictrove.version().count(".") == 2


@pytest.mark.parametrize("name,method,modern", [("groups.dll", "pe", True), ("groups.dll", "header", False),
                                                ("three.ico", "header", False), ("arrow.cur", "none", False)])
def test_rows_equal_list(name, method, modern):
    path = FIXTURES / name
    args = ["list", f"--method={method}"] + (["--modern"] if modern else [])
    with pictrove.open(path, method=method, modern=modern) as f:
        assert listed_rows(f.rows) == cli(*args, path)[1].splitlines()
        for row in f.rows:
            assert (row.hotspot is not None) == (row.type == "cursor")
            assert row.record_bytes()[:4] == (b"\0\0\2\0" if row.type == "cursor" else b"\0\0\1\0")


def test_bytes_read_as_a_file_of_their_name():
    data = (FIXTURES / "three.ico").read_bytes()
    named = pictrove.open(data=data, name="three.ico")
    assert listed_rows(named.rows) == cli("list", FIXTURES / "three.ico")[1].replace(str(FIXTURES) + "/", "").splitlines()
    dll = (FIXTURES / "groups.dll").read_bytes()
    unnamed = pictrove.open(data=dll, method="pe", modern=True)
    assert listed_rows(unnamed.rows) == cli("list", "--method=pe", "--modern", "-", input=dll)[1].splitlines()


def test_archives_give_the_members_as_list_archives_does(tmp_path):
    archive = tmp_path / "icons.zip"
    subprocess.run(["zip", "-q", "-j", archive, FIXTURES / "groups.dll", FIXTURES / "three.ico"], check=True)
    with pictrove.open(archive, archives=True) as f:
        assert listed_rows(f.rows) == cli("list", "--archives", archive)[1].splitlines()
        listed = cli("list", "--groups", "--archives", archive)[1].splitlines()
        assert [(g.stem, g.source) for g in f.groups] == [(line.split("\t")[1], line.split("\t")[-1]) for line in listed]
        # A container's thumbnail is its first member's that has one.
        first_icon = next(g for g in f.groups if g.type == "icon")
        assert f.thumbnail(48).rgba == first_icon.best(48).rgba and f.warnings == []
    # Bytes in memory under the name of a cut copy: the warnings of the file itself.
    cut = tmp_path / "cut.zip"
    cut.write_bytes(archive.read_bytes()[:3000])
    f = pictrove.open(data=cut.read_bytes(), name=str(cut), archives=True)
    assert listed_rows(f.rows) == cli("list", "--archives", cut)[1].splitlines()
    warned = cli("list", "--archives", cut)[2].splitlines()
    assert ["pictrove-cli: warning: " + w for w in f.warnings] == warned and len(warned) == 1


def test_rows_then_groups_walk_the_container_once(tmp_path):
    inner = tmp_path / "inner.zip"
    subprocess.run(["zip", "-q", "-j", inner, FIXTURES / "quoted_number.dll"], check=True)
    archive = tmp_path / "icons.zip"
    subprocess.run(["zip", "-q", "-j", archive, FIXTURES / "groups.dll", inner, FIXTURES / "three.ico"], check=True)
    subprocess.run(["zip", "-q", "-j", "-P", "secret", archive, FIXTURES / "arrow.cur"], check=True)

    def listed(f):
        return [(g.stem, g.source, g.name, g.type, [(i.width, i.bits) for i in g.images]) for g in f.groups]

    with pictrove.open(archive, archives=True) as alone:
        expected, expected_files, expected_warnings = listed(alone), [g.ico_bytes() for g in alone.groups], alone.warnings
    assert any(g[1].endswith("inner.zip!/quoted_number.dll") for g in expected) and len(expected_warnings) == 1
    with pictrove.open(archive, archives=True) as f:
        assert len(f.rows) > 0
        kept = archive.read_bytes()
        archive.write_bytes(b"")  # the groups listed come from the rows' walk, not from a second one
        assert listed(f) == expected and f.warnings == expected_warnings
        # Their images are read again when asked for, from the container as it was.
        with pytest.raises(pictrove.Error, match="changed"):
            f.groups[0].ico_bytes()
        archive.write_bytes(kept)
        assert [g.ico_bytes() for g in f.groups] == expected_files


def test_group_files_equal_save_groups(tmp_path):
    for name in ["groups.dll", "groups64.dll", "quoted_number.dll", "arrow.cur"]:
        out = tmp_path / name
        cli("save", "--format=groups", f"--output={out}", FIXTURES / name)
        saved = sorted(hashlib.sha256(p.read_bytes()).hexdigest() for p in out.iterdir())
        with pictrove.open(FIXTURES / name) as f:
            ours = sorted(hashlib.sha256(g.ico_bytes()).hexdigest() for g in f.groups)
        assert ours == saved, name


def test_groups_as_list_groups_names_them():
    with pictrove.open(FIXTURES / "quoted_number.dll") as f:
        assert [(g.name, g.language, g.type) for g in f.groups] == [("101", 1033, "icon"), (101, 1033, "icon")]
    with pictrove.open(FIXTURES / "arrow.cur") as f:
        (group,) = f.groups
        assert (group.name, group.language, group.stem, group.type) == (None, None, "arrow", "cursor")
        assert [(i.width, i.bits, i.hotspot) for i in group.images] == [(32, 1, (3, 5))]


@pytest.mark.parametrize("path", [FIXTURES / "groups.dll", *LAUNCHERS[:3]], ids=lambda p: p.name)
def test_best_256_as_the_thumbnailer_draws_it(path, tmp_path):
    thumbnail = tmp_path / "thumbnail.png"
    subprocess.run([THUMBNAILER, "-s", "256", str(path), str(thumbnail)], check=True)
    with pictrove.open(path) as f:
        first_icon = next(g for g in f.groups if g.type == "icon")
        best = first_icon.best(256)
        whole = f.thumbnail(256)
    expected = Image.open(thumbnail)
    for picture in (best, whole):
        ours = Image.open(io.BytesIO(picture.png_bytes()))
        assert ours.mode == "RGBA" and ours.size == expected.size == (picture.width, picture.height)
        assert ours.tobytes() == expected.convert("RGBA").tobytes() == picture.rgba[2]


def test_row_picture_as_the_png_save_draws_it(tmp_path):
    cli("save", "--format=png", "--transparent", f"--output={tmp_path}", "--method=pe", "--modern", FIXTURES / "groups.dll")
    with pictrove.open(FIXTURES / "groups.dll", method="pe", modern=True) as f:
        for row in f.rows:
            width, height, pixels = row.picture().rgba
            with Image.open(tmp_path / f"{row.name}.png") as saved:
                assert (width, height) == saved.size
                assert pixels == saved.convert("RGBA").tobytes(), row.name


def test_errors_carry_the_command_lines_text(tmp_path):
    missing = tmp_path / "missing.exe"
    f = pictrove.open(missing)  # nothing is read yet
    with pytest.raises(pictrove.Error) as error:
        f.rows
    assert error.value.code == 2
    assert "pictrove-cli: warning: " + str(error.value) == cli("list", missing)[2].strip()
    damaged = tmp_path / "damaged.bmp"
    damaged.write_bytes(b"BM\0\0")
    with pytest.raises(pictrove.Error) as error:
        pictrove.open(damaged).rows
    # The command line names the file too, which the library's caller knows.
    assert f"pictrove-cli: {damaged}: {error.value}" == cli("list", damaged)[2].strip()
    with pytest.raises(pictrove.Error) as error:
        pictrove.open(FIXTURES / "arrow.cur").thumbnail(48)
    assert error.value.code == 4
    with pictrove.open(FIXTURES / "groups.dll") as f:
        with pytest.raises(pictrove.Error) as error:
            f._bytes(pictrove.lib.pictrove_group_file, len(f.groups))
        assert error.value.code == 1


def test_handles_on_several_threads(tmp_path):
    paths = [FIXTURES / n for n in ["groups.dll", "groups64.dll", "quoted_number.dll", "three.ico"]] + LAUNCHERS

    def work(path):
        with pictrove.open(path, method="pe", modern=True) as f:
            return ([g.ico_bytes() for g in f.groups], [r.picture().rgba for r in f.rows])

    alone = [work(p) for p in paths]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for _ in range(3):
            assert list(pool.map(work, paths)) == alone
    # One file shared by threads: its calls take turns.
    shared = pictrove.open(FIXTURES / "groups.dll")
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda i: shared.groups[i % 3].ico_bytes(), range(40)))
    assert results == [shared.groups[i % 3].ico_bytes() for i in range(40)]


def test_paths_as_str_bytes_and_path_like_and_content_as_data():
    path = FIXTURES / "three.ico"
    want = listed_rows(pictrove.open(str(path)).rows)
    for source in (path, os.fsencode(path)):
        assert listed_rows(pictrove.open(source).rows) == want
    from_data = listed_rows(pictrove.open(data=path.read_bytes(), name="three.ico").rows)
    assert from_data == [row.replace(str(path), "three.ico") for row in want]
    with pytest.raises(TypeError):
        pictrove.open(path, data=b"")
    with pytest.raises(TypeError):
        pictrove.open()


def test_an_empty_path_and_sizes_outside_1_to_1024_are_refused():
    with pytest.raises(pictrove.Error) as error:
        pictrove.open("")
    assert error.value.code == 2
    f = pictrove.open(FIXTURES / "three.ico")
    group = f.groups[0]
    for size in (-1, 0, 1025, 2**32 + 16, 16.0, True):
        with pytest.raises(ValueError):
            f.thumbnail(size)
        with pytest.raises(ValueError):
            group.best(size)
    assert (f.thumbnail(1).width, group.best(1024).width) == (1, max(i.width for i in group.images))
