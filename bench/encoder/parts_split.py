#!/usr/bin/env python3
"""One file converted by two part encoders at once against one encoder in one piece.

For HEVC, H.264 and AV1 the same source is converted with the profile's command as the
converter builds it: in one piece (one encoder with all the threads it takes by itself), and
with -parts and -part_workers 2 (two parts at once, each child given half the machine's
threads, the sound in a child of its own beside them). The two alternate in each round. Per
codec it prints the median wall times, the speed-up (one piece / two workers, per round, as
"median (min..max)"), the processor time's difference and the output size's difference.

usage: parts_split.py BUILD_DIR [SECONDS] [SIZE] [ROUNDS] [PROFILE_PART]
(defaults: 120 s, 1280x720, 3 rounds; PROFILE_PART: only profiles whose name holds it)
"""
import os
import statistics
import time

import parts_common as pc

CODECS = [("HEVC", "26-mp4-hevc"), ("H.264", "02-mp4-h264"), ("AV1", "28-mkv-av1")]


def main():
    build, seconds, size, rounds, only = pc.arguments(__doc__, 120, "1280x720", 3)
    only = only or ""
    began = time.monotonic()
    with pc.workspace("split", seconds, size) as (work, source, parts):
        print(f"\n{seconds} s {size} source, {rounds} rounds, {os.cpu_count()} cores; load average at the start "
              f"{pc.load_average():.1f}\n")
        print("| codec | profile | output | one piece s | 2 workers s | speed-up | CPU % | size % |")
        print("|---" * 8 + "|")
        for codec, profile in CODECS:
            if only not in profile:
                continue
            variants = {"one": pc.command_of(build, profile, source, size, os.path.join(work, "one"))}
            variants["split"] = pc.in_parts(pc.renamed(variants["one"], "split"), parts, workers=2)
            results = {name: [] for name in variants}
            for r in range(rounds):
                for name in pc.rotated(list(variants), r):
                    results[name].append(pc.run(variants[name], parts if name == "split" else None))
            pairs = list(zip(results["split"], results["one"]))
            print(f"| {codec} | {profile} | {pc.output_size_of(variants['one'])} "
                  f"| {statistics.median(o.wall for _, o in pairs):.2f} "
                  f"| {statistics.median(s.wall for s, _ in pairs):.2f} "
                  f"| {pc.summary([o.wall / s.wall for s, o in pairs], 2, signed=False)} "
                  f"| {pc.summary([pc.percent(s.cpu, o.cpu) for s, o in pairs])} "
                  f"| {pc.summary([pc.percent(s.size, o.size) for s, o in pairs], 2)} |", flush=True)
    print(f"\nload average at the end {pc.load_average():.1f}; {time.monotonic() - began:.0f} s in all")


if __name__ == "__main__":
    main()
