"""How long a test waits for something to happen before it takes it as not happening.

Every such limit of the process and desktop tests (a subprocess timeout, a wait_for limit)
is given as it suits an ordinary build on an ordinary machine and goes through `scaled`,
which multiplies it by HAKARIN_TEST_TIME_FACTOR (default 1): the sanitizer pass sets it,
and so may a slow machine, so that a limit never decides a result on a slow build.
Durations that make the behaviour under test (an away time given in seconds, how long a
lock lasts, a pause that lets something happen or shows that nothing does) are not
limits and are not scaled."""
import os

VARIABLE = "HAKARIN_TEST_TIME_FACTOR"


def time_factor():
    text = os.environ.get(VARIABLE, "").strip()
    if not text:
        return 1.0
    try:
        factor = float(text)
    except ValueError:
        factor = 0.0
    if not factor >= 1.0 or factor == float("inf"):
        raise ValueError("%s=%r: give a number of at least 1" % (VARIABLE, text))
    return factor


FACTOR = time_factor()


def scaled(seconds):
    """`seconds`, a limit for an ordinary build, made as long as this run needs."""
    return seconds * FACTOR
