#!/usr/bin/env python3
"""How long the encoder takes to end after a stop, for every shipped profile.

For each profile the encoder command comes from `corvane-batch --dry-run` (the line a
conversion runs), on a 60 s 640x480 H.264/AAC source. Each run is stopped once, by "q" on
standard input or by SIGTERM, at 0.5, 2 and 5 s after its start; the time from the stop to the
encoder's exit is measured. A run that ends before its stop time is not counted (a fast profile
finishes short files before 5 s); the worst case over all profiles is the figure to keep at or
under 0.5 s.

usage: stop_latency.py BUILD_DIR [RUNS] [PROFILE_PART]
(PROFILE_PART: only the profiles whose file name holds it, e.g. "av1")
"""
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

STOPS = [("q", 0.5), ("q", 2.0), ("q", 5.0), ("TERM", 0.5), ("TERM", 2.0), ("TERM", 5.0)]


def make_source(folder):
    path = os.path.join(folder, "source.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=60",
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "veryfast",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", path], check=True)
    return path


def profiles(batch):
    out = subprocess.run([batch, "--list-profiles"], check=True, capture_output=True, text=True).stdout
    return [line.split("\t")[1] for line in out.splitlines() if "\t" in line]


def command_of(batch, profile, source, output_folder):
    out = subprocess.run([batch, "--dry-run", "--profile", profile, "-o", output_folder, source], check=True,
                         capture_output=True, text=True).stdout
    return shlex.split(out.splitlines()[0])


def stop_after(argv, how, seconds, folder):
    """Seconds from the stop to the exit, or None when the run ended before the stop."""
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        if process.poll() is not None:
            return None
        time.sleep(0.005)
    stopped = time.monotonic()
    if how == "q":
        try:
            process.stdin.write(b"q\n")
            process.stdin.flush()
        except BrokenPipeError:
            pass
    else:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return float("inf")
    return time.monotonic() - stopped


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    batch = os.path.join(build, "bin", "corvane-batch")
    with tempfile.TemporaryDirectory(prefix="corvane-stop-bench-") as work:
        source = make_source(work)
        out = os.path.join(work, "out")
        os.mkdir(out)
        header = "| profile | " + " | ".join(f"{how} {at:g} s" for how, at in STOPS) + " |"
        print(header)
        print("|---" * (len(STOPS) + 1) + "|")
        worst = (0.0, "")
        for profile in (p for p in profiles(batch) if only in os.path.basename(p)):
            argv = command_of(batch, profile, source, out)
            cells = []
            for how, at in STOPS:
                times = [t for t in (stop_after(argv, how, at, out) for _ in range(runs)) if t is not None]
                if not times:
                    cells.append("ended before")
                    continue
                slowest = max(times)
                cells.append(f"{slowest:.3f}")
                if slowest > worst[0]:
                    worst = (slowest, f"{os.path.basename(profile)} {how} at {at:g} s")
            print(f"| {os.path.basename(profile)} | " + " | ".join(cells) + " |", flush=True)
        print(f"\nworst: {worst[0]:.3f} s ({worst[1]})")


if __name__ == "__main__":
    main()
