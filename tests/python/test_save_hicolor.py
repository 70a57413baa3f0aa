# save --format=hicolor: the sizes a group holds among the hicolor theme's, as PNGs with alpha
# that PIL reads, in the icon theme's layout.
import os
import pathlib

from PIL import Image

from conftest import run

HICOLOR = [16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512]


def written(folder):
    return sorted(str(p.relative_to(folder)) for p in pathlib.Path(folder).rglob("*") if p.is_file())


def test_first_icon_group_at_its_own_sizes(cli, fixtures, tmp_path):
    run(cli, "save", "--format=hicolor", f"--output={tmp_path}", fixtures / "groups.dll")
    # The first icon group in resource order is APP: 16, 32, 48 and 256 pixels, bitmap and PNG.
    assert written(tmp_path) == sorted(f"hicolor/{s}x{s}/apps/groups.png" for s in [16, 32, 48, 256])
    original = Image.open(fixtures / "modern.ico")
    for size in [16, 32, 48, 256]:
        with Image.open(tmp_path / f"hicolor/{size}x{size}/apps/groups.png") as png:
            assert png.mode == "RGBA" and png.size == (size, size)
            expected = original.ico.getimage((size, size)).convert("RGBA")
            ours = list(png.getdata())
            theirs = list(expected.getdata())
            assert [p[3] for p in ours] == [p[3] for p in theirs]
            assert [p for p in ours if p[3]] == [p for p in theirs if p[3]]


def test_deepest_square_hicolor_sizes_only(cli, tmp_path):
    # 32x32 at 4 and 32 bits, 20x20 (not a hicolor size) and 48x32 (not square).
    pictures = tmp_path / "pictures"
    pictures.mkdir()
    run("convert", "-size", "32x32", "xc:none", "-fill", "#ff000080", "-draw", "rectangle 4,4 27,27",
        f"png32:{pictures}/a32.png")
    run("convert", "-size", "20x20", "xc:blue", f"png32:{pictures}/b20.png")
    run("convert", "-size", "48x32", "xc:green", f"png32:{pictures}/c48.png")
    icon = tmp_path / "mixed.ico"
    run("icotool", "-c", "-o", icon, "-b", "4", pictures / "a32.png", "-b", "32", pictures / "a32.png",
        pictures / "b20.png", pictures / "c48.png")
    out = tmp_path / "out"
    run(cli, "save", "--format=hicolor", f"--output={out}", icon)
    assert written(out) == ["hicolor/32x32/apps/mixed.png"]
    with Image.open(out / "hicolor/32x32/apps/mixed.png") as png:
        assert png.mode == "RGBA"
        # The 32-bit image's half-transparent red, not the 4-bit image's opaque one.
        assert png.getpixel((16, 16)) == (255, 0, 0, 128)
        assert png.getpixel((0, 0))[3] == 0


def test_selected_groups_and_shared_stems(cli, fixtures, tmp_path):
    # Groups 2 (APP, the first icon group) and 3 (PROG) of one file, then the first icon group
    # of a second file with the same stem.
    other = tmp_path / "copy"
    other.mkdir()
    os.symlink(fixtures / "groups.dll", other / "groups.dll")
    out = tmp_path / "out"
    listed = run(cli, "list", "--groups", fixtures / "groups.dll", other / "groups.dll").decode().splitlines()
    app = [line.split("\t")[0] for line in listed if "\t'APP'\t" in line]
    prog = [line.split("\t")[0] for line in listed if "\t'PROG'\t" in line]
    run(cli, "save", "--format=hicolor", f"--output={out}", f"--select={app[0]},{prog[0]},{app[1]}",
        fixtures / "groups.dll", other / "groups.dll")
    names = written(out)
    assert "hicolor/32x32/apps/groups-PROG.png" in names
    assert {n for n in names if n.startswith("hicolor/16x16/")} == {"hicolor/16x16/apps/groups.png",
                                                                     "hicolor/16x16/apps/groups~1.png"}
    assert all(int(n.split("/")[1].split("x")[0]) in HICOLOR for n in names)


def test_a_file_without_icon_groups_writes_nothing(cli, fixtures, tmp_path):
    run(cli, "save", "--format=hicolor", f"--output={tmp_path}", fixtures / "arrow.cur")
    assert written(tmp_path) == []
