"""The .deb that cpack makes of the build: lintian finds no error and no
warning but the known one, every program and the window module are stripped,
every program has its manual page, which man renders without a warning, the
desktop entry is valid and its icon is there in every size, and the
dependencies name the libraries and the fonts the programs open."""
import os
import re
import subprocess

import pytest

from harness.namespaces import tool
from harness.programs import build_dir


def run(*argv, **kwargs):
    return subprocess.run([tool(argv[0]), *map(str, argv[1:])], capture_output=True, text=True, **kwargs)


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    root = tmp_path_factory.mktemp("package")
    done = run("cpack", "--config", build_dir() / "CPackConfig.cmake", "-B", root / "out")
    assert done.returncode == 0, f"cpack failed: {done.stdout}{done.stderr}"
    debs = list((root / "out").glob("*.deb"))
    assert len(debs) == 1, f"cpack made no single .deb: {debs}"
    tree = root / "tree"
    assert run("dpkg-deb", "-x", debs[0], tree).returncode == 0
    return debs[0], tree


def test_lintian_finds_only_the_known_warning(package):
    deb, _ = package
    said = run("lintian", "--tag-display-limit", "0", deb).stdout.splitlines()
    assert not [line for line in said if line.startswith("E: ")]
    # CPack's DEB generator calls ldconfig from postinst and postrm for any
    # shared object one folder below /usr/lib, so also for the window module.
    known = re.compile(r": maintscript-calls-ldconfig \[post(inst|rm)\]$")
    assert not [line for line in said if line.startswith("W: ") and not known.search(line)]


def test_the_dependencies_name_the_libraries_and_fonts(package):
    depends = run("dpkg-deb", "-f", package[0], "Depends").stdout.strip()
    for name in ("unifont", "fonts-dejavu-core", "libsdl2-2.0-0", "libncursesw6", "libcairo2", "libc6", "libevdev2",
                 "libxtst6"):
        assert re.search(rf"(^|, ){re.escape(name)}[ ,]|(^|, ){re.escape(name)}$", depends), f"Depends lacks {name}: {depends}"


def test_the_programs_are_stripped_and_have_their_pages(package):
    _, tree = package
    programs = sorted((tree / "usr" / "bin").iterdir())
    assert [p.name for p in programs] == ["rundomat", "rundomat-auswertung", "rundomat-sensor", "rundomat2"]
    for binary in [*programs, tree / "usr" / "lib" / "rundomat" / "rundomat-window.so"]:
        kind = run("file", "-b", binary).stdout
        assert ", stripped" in kind, f"{binary.name} is not stripped: {kind}"
    for binary in programs:
        page = tree / "usr" / "share" / "man" / "man1" / f"{binary.name}.1.gz"
        assert page.is_file(), f"no manual page for {binary.name}"
        shown = run("man", "--warnings", "-E", "UTF-8", "-l", page,
                    env={**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"})
        assert shown.returncode == 0 and not shown.stderr, f"man on the page of {binary.name}: {shown.stderr}"
        assert re.search(rf"^       {re.escape(binary.name)} - ", shown.stdout, re.M), f"the page of {binary.name} does not name it"


def test_the_desktop_entry_is_valid_and_has_its_icons(package):
    _, tree = package
    entry = tree / "usr" / "share" / "applications" / "rundomat.desktop"
    done = run("desktop-file-validate", entry)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = entry.read_text().splitlines()
    assert "Exec=rundomat" in lines
    assert any(line.startswith("Comment[de]=") for line in lines), "no German comment"
    icon = next(line[5:] for line in lines if line.startswith("Icon="))
    icons = tree / "usr" / "share" / "icons" / "hicolor"
    assert (icons / "scalable" / "apps" / f"{icon}.svg").is_file()
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        kind = run("file", "-b", icons / f"{size}x{size}" / "apps" / f"{icon}.png").stdout
        assert kind.startswith(f"PNG image data, {size} x {size},"), f"icon {size}: {kind}"
