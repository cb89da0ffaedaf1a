#!/usr/bin/env python3
"""What it costs to have a conversion in parts killed five times and continued each time.

A source (by default 10 minutes of 1920x1080 H.264/AAC moving test pictures) is converted with
the HEVC profile's command as the converter builds it (at the source's size when the profile
offers it), with -parts: once uninterrupted, and once killed with SIGKILL five times and
started again with the same command after each kill, until it ends. The kills come when the
reported position reaches spread points of the source, each at another place inside its part
(a tenth, three tenths, ... nine tenths in), so that on average half a part is lost to each.
Only the conductor is killed; its part encoders die with it, and the next start waits until
none of them is left (they are adopted, so that their processor time counts too). The two
variants alternate in each round. Prints, per round, both total wall times (every start of the
killed one, from the first start to the last exit), their ratio (goal: at most 1.1), the ratio
of processor times (user + system of every process, the work lost to the kills included: less
sensitive to other work on the machine), the finished parts each start found, and the outputs'
sizes and durations.

usage: parts_resume.py BUILD_DIR [SOURCE_SECONDS] [SIZE] [ROUNDS] [PART_SECONDS]
(defaults: 600 s, 1920x1080, 2 rounds, the encoder's part length of 20 s)
"""
import ctypes
import math
import os
import re
import signal
import statistics
import subprocess
import sys
import time

import parts_common as pc

PROFILE = "26-mp4-hevc"
KILLS = 5
PLACES_IN_PART = [0.9, 0.1, 0.7, 0.3, 0.5]  # where in its part each kill falls
POSITION = re.compile(r"ffmpeg_release_time=([0-9.]+)=")
RESUMED = re.compile(r"resuming: (\d+) finished part")


def kill_points(duration, part_seconds):
    parts = math.ceil(duration / part_seconds)
    return [min((k * parts // (KILLS + 1) + PLACES_IN_PART[k - 1]) * part_seconds, duration * 0.98)
            for k in range(1, KILLS + 1)]


def adopt_orphans():
    """Makes the part encoders of a killed conductor our children, so that we can wait for them
    and count their processor time."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def wait_orphans():
    deadline = time.monotonic() + 30
    while True:
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                if time.monotonic() > deadline:
                    raise RuntimeError("a part encoder outlived its killed conductor by 30 s")
                time.sleep(0.01)
        except ChildProcessError:
            return


def killed_run(argv, parts_folder, points):
    """Total wall and processor seconds, the finished parts each start found, and how many
    kills were made."""
    pc.clear(argv[-1])
    pc.clear(parts_folder)
    found, kills = [], 0
    cpu = pc.children_cpu()
    started = time.monotonic()
    for point in points + [None]:
        start_cpu, start_wall = pc.children_cpu(), time.monotonic()
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, start_new_session=True)
        resumed = 0
        for line in process.stderr:
            if match := RESUMED.search(line):
                resumed = int(match.group(1))
            match = POSITION.search(line)
            if point is not None and match and float(match.group(1)) >= point:
                os.kill(process.pid, signal.SIGKILL)
                kills += 1
                break
        process.stderr.close()
        status = process.wait()
        found.append(resumed)
        wait_orphans()
        print(f"  start {len(found)}: {time.monotonic() - start_wall:.1f} s, {pc.children_cpu() - start_cpu:.1f} s of "
              f"processor", file=sys.stderr, flush=True)
        if point is None and status != 0:
            raise RuntimeError(f"the last start ended with exit {status}")
    return time.monotonic() - started, pc.children_cpu() - cpu, found, kills


def main():
    build, seconds, size, rounds, part_seconds = pc.arguments(__doc__, 600, "1920x1080", 2)
    part_seconds = int(part_seconds) if part_seconds else None
    began = time.monotonic()
    with pc.workspace("resume", seconds, size) as (work, source, parts):
        whole = pc.in_parts(pc.command_of(build, PROFILE, source, size, os.path.join(work, "whole")), parts,
                            part_seconds)
        killed = pc.renamed(whole, "killed")
        points = kill_points(pc.duration_of(source), part_seconds or 20)
        print(f"\n{seconds} s {size} source to {pc.output_size_of(whole)} HEVC in {part_seconds or 20} s parts, "
              f"{rounds} rounds; kills at {', '.join(f'{p:g}' for p in points)} s of output; load average at "
              f"the start {pc.load_average():.1f}\n")
        print("| round | uninterrupted s | killed 5 times s | ratio | CPU ratio | parts found at each start | kB "
              "| killed kB | s out | killed s out |")
        print("|---" * 10 + "|")
        ratios, cpu_ratios = [], []
        adopt_orphans()
        for r in range(rounds):
            for name in pc.rotated(["whole", "killed"], r):
                if name == "whole":
                    once = pc.run(whole, parts)
                else:
                    total, cpu, found, kills = killed_run(killed, parts, points)
            ratios.append(total / once.wall)
            cpu_ratios.append(cpu / once.cpu)
            note = "" if kills == KILLS else f" (only {kills} kills: the run ended first)"
            print(f"| {r + 1} | {once.wall:.1f} | {total:.1f} | {ratios[-1]:.3f} | {cpu_ratios[-1]:.3f} "
                  f"| {', '.join(map(str, found))}{note} "
                  f"| {once.size / 1024:.0f} | {os.path.getsize(killed[-1]) / 1024:.0f} "
                  f"| {pc.duration_of(whole[-1]):.2f} | {pc.duration_of(killed[-1]):.2f} |", flush=True)
        print(f"\nratio median {statistics.median(ratios):.3f}, processor time {statistics.median(cpu_ratios):.3f}; "
              f"load average at the end {pc.load_average():.1f}; "
              f"{time.monotonic() - began:.0f} s in all")


if __name__ == "__main__":
    main()
