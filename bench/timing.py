"""What bench/run and bench/compare share: the kinds of input, the build folder and its tools,
the build itself, and the timing of one run on the one processor that every timed run goes on."""
import os
import subprocess
import sys
import time

KINDS = ["unsigned10", "signed9", "signed10", "unsigned5", "signed5", "signed9crlf", "signed9tab",
         "mixed"]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "default")
TOOLS = os.path.join(BUILD, "bench")


def build(tools):
    """Installs what a fresh machine lacks (scripts/packages), valgrind among it, then builds
    dunmar, so that build/default/dunmar is the current source's, and the given tools."""
    subprocess.run([os.path.join(ROOT, "scripts", "setup"), "bench"], check=True)
    subprocess.run([os.path.join(ROOT, "scripts", "configure"), "default"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "default", "--target", "dunmar"] + tools,
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)

# The processor of every timed run: the last one the bench may use. No run is then moved from one
# processor to another, or runs on one that is slower or busier than the one its pair ran on.
PROCESSOR = max(os.sched_getaffinity(0))


def timed(argv, drive, env=None):
    """Wall time in seconds of one run, on PROCESSOR; a run that fails stops the bench."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=drive, stdout=subprocess.DEVNULL, env=env,
                             preexec_fn=lambda: os.sched_setaffinity(0, {PROCESSOR}))
    _, status, _ = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed with exit code {os.waitstatus_to_exitcode(status)}")
    return elapsed
