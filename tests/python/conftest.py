# The paths the tests take from ctest: the command line built here and the PE fixtures.
import os
import pathlib
import subprocess

import pytest


@pytest.fixture(scope="session")
def cli():
    return os.environ["PICTROVE_CLI"]


@pytest.fixture(scope="session")
def fixtures():
    return pathlib.Path(os.environ["PICTROVE_FIXTURE_DIR"])


@pytest.fixture(scope="session")
def testdata():
    return pathlib.Path(os.environ["PICTROVE_TESTDATA_DIR"])


def run(*args, cwd=None):
    """Runs a program and returns its standard output as bytes; fails the test when it fails."""
    result = subprocess.run([os.fsencode(a) if isinstance(a, pathlib.Path) else a for a in args],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    return result.stdout
