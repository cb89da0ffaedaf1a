"""What the benchmarks of conversions in parts share (imported by parts_*.py in this folder).

The encoder commands are the converter's own: `corvane-batch --dry-run` builds them from a
shipped profile, asked for the source's size when the profile offers it, else at the
profile's default size. Runs of the variants being compared alternate their order from round
to round, so that load from other work on the machine falls on each side alike.
"""
import os
import resource
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager
from dataclasses import dataclass


def arguments(doc, seconds, size, rounds):
    """BUILD_DIR [SECONDS] [SIZE] [ROUNDS] [LAST] from the command line, with these defaults
    (LAST, the fifth, as given or None)."""
    if len(sys.argv) < 2:
        sys.exit(doc)
    given = sys.argv[2:] + [None] * 4
    return sys.argv[1], int(given[0] or seconds), given[1] or size, int(given[2] or rounds), given[3]


@contextmanager
def workspace(name, seconds, size):
    """A folder for a benchmark's files, removed at the end: (folder, its source, a parts folder)."""
    with tempfile.TemporaryDirectory(prefix=f"corvane-{name}-bench-") as work:
        yield work, make_source(work, seconds, size), os.path.join(work, "parts")


def make_source(folder, seconds, size, rate=25):
    """An H.264/AAC MP4 of moving test pictures and a tone, SIZE (WxH) at RATE pictures a second,
    with a key frame every 2 s as phones and cameras make them. (A part that starts more than
    2 s after the source's last key frame can fail now: the encoder's check against pictures
    repeated without end sees the pictures decoded before the start as video running ahead.)"""
    path = os.path.join(folder, f"source-{size}-{seconds}s.mp4")
    if os.path.exists(path):
        return path
    print(f"making a {seconds} s {size} H.264/AAC source...", flush=True)
    subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={seconds}",
                    "-c:v", "libx264", "-preset", "veryfast", "-g", str(2 * rate), "-pix_fmt", "yuv420p",
                    "-b:v", "4000k", "-c:a", "aac", "-b:a", "128k", path], check=True)
    return path


def command_of(build, profile_stem, source, size, output):
    """The encoder's argument list for PROFILE_STEM (e.g. "26-mp4-hevc"), writing to OUTPUT
    with the profile's extension added."""
    batch = os.path.join(build, "bin", "corvane-batch")
    profile = os.path.join(build, "bin", "profile", profile_stem + ".pf")
    with tempfile.TemporaryDirectory() as empty:  # an output folder where no name is taken
        base = [batch, "--dry-run", "--profile", profile, "-o", empty, source]
        done = subprocess.run(base[:2] + ["--size", size] + base[2:], capture_output=True, text=True)
        if done.returncode != 0:  # the profile does not offer the size: its default
            done = subprocess.run(base, capture_output=True, text=True, check=True)
    argv = shlex.split(done.stdout.splitlines()[0])
    argv[-1] = output + os.path.splitext(argv[-1])[1]
    return argv


def renamed(argv, name):
    """ARGV writing to NAME, with the same folder and extension."""
    folder, file = os.path.split(argv[-1])
    return argv[:-1] + [os.path.join(folder, name + os.path.splitext(file)[1])]


def output_size_of(argv):
    """The picture size the command asks for (its -s)."""
    return argv[argv.index("-s") + 1] if "-s" in argv else "source"


def in_parts(argv, folder, part_seconds=None, workers=None):
    """ARGV made in parts in FOLDER."""
    extra = ["-parts", folder]
    if part_seconds:
        extra += ["-part_seconds", str(part_seconds)]
    if workers:
        extra += ["-part_workers", str(workers)]
    return argv[:-1] + extra + argv[-1:]


@dataclass
class Run:
    wall: float   # seconds from start to exit
    cpu: float    # user + system seconds of the encoder and every process it waited for
    size: int     # bytes of the output


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def clear(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


def run(argv, parts_folder=None):
    """Runs a conversion from scratch (no output, no parts left over) and times it."""
    clear(argv[-1])
    if parts_folder:
        clear(parts_folder)
    cpu = children_cpu()
    started = time.monotonic()
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    wall = time.monotonic() - started
    if done.returncode != 0:
        raise RuntimeError(f"exit {done.returncode}: {shlex.join(argv)}\n" + "\n".join(done.stderr.splitlines()[-5:]))
    return Run(wall, children_cpu() - cpu, os.path.getsize(argv[-1]))


def rotated(names, round_number):
    """NAMES in the order of round ROUND_NUMBER: each round starts one further along."""
    shift = round_number % len(names)
    return names[shift:] + names[:shift]


def percent(value, reference):
    return 100.0 * (value - reference) / reference


def summary(values, digits=1, signed=True):
    """"median (min..max)" of VALUES."""
    form = ("+" if signed else "") + f".{digits}f"
    median = format(statistics.median(values), form)
    return f"{median} ({format(min(values), form)}..{format(max(values), form)})" if len(values) > 1 else median


def duration_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout.strip()
    return float(out)


def load_average():
    return os.getloadavg()[0]
