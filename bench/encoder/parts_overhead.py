#!/usr/bin/env python3
"""What a conversion in parts costs against the same conversion in one piece.

For every video codec the shipped profiles use, the same source is converted with the
profile's command as the converter builds it, once in one piece and once with -parts (the
default 20 s parts; for H.264 also 10 s and 30 s, to choose the part length by figures). The
variants of a codec run in turn in each round, the order rotating from round to round. Per
codec and part length it prints the medians of the wall time and the output size of both, and
the differences of the parts against one piece in the same round: wall time, processor time
(user + system of all processes, less sensitive to other work on the machine) and size, as
"median (min..max)" over the rounds. Goal: at most 3 % larger and 5 % slower.

usage: parts_overhead.py BUILD_DIR [SECONDS] [SIZE] [ROUNDS] [PROFILE_PART]
(defaults: 120 s, 1280x720, 3 rounds; PROFILE_PART: only profiles whose name holds it)
"""
import os
import statistics
import time

import parts_common as pc

# codec, profile, part lengths in seconds (None: the encoder's default, 20 s)
CODECS = [
    ("H.264", "02-mp4-h264", [None, 10, 30]),
    ("HEVC", "26-mp4-hevc", [None]),
    ("VP9", "27-webm-vp9", [None]),
    ("AV1", "28-mkv-av1", [None]),
    ("MPEG-4 Xvid", "07-avi-xvid", [None]),
    ("MPEG-4", "08-avi-mpeg4", [None]),
]


def main():
    build, seconds, size, rounds, only = pc.arguments(__doc__, 120, "1280x720", 3)
    only = only or ""
    began = time.monotonic()
    with pc.workspace("parts", seconds, size) as (work, source, parts):
        print(f"\n{seconds} s {size} source, {rounds} rounds; load average at the start "
              f"{pc.load_average():.1f}\n")
        print("| codec | profile | output | parts | one piece s | in parts s | time % | CPU % "
              "| one piece kB | in parts kB | size % |")
        print("|---" * 11 + "|")
        for codec, profile, lengths in CODECS:
            if only not in profile:
                continue
            one = pc.command_of(build, profile, source, size, os.path.join(work, "one"))
            variants = {"one": one}
            for length in lengths:
                variants[length] = pc.in_parts(pc.renamed(one, f"parts-{length}"), parts, length)
            results = {name: [] for name in variants}
            for r in range(rounds):
                for name in pc.rotated(list(variants), r):
                    results[name].append(pc.run(variants[name], parts if name != "one" else None))
            base = results["one"]
            for length in lengths:
                runs = results[length]
                wall = [pc.percent(p.wall, o.wall) for p, o in zip(runs, base)]
                cpu = [pc.percent(p.cpu, o.cpu) for p, o in zip(runs, base)]
                size_pct = [pc.percent(p.size, o.size) for p, o in zip(runs, base)]
                print(f"| {codec} | {profile} | {pc.output_size_of(one)} | {length or 20} s "
                      f"| {statistics.median(o.wall for o in base):.2f} "
                      f"| {statistics.median(p.wall for p in runs):.2f} "
                      f"| {pc.summary(wall)} | {pc.summary(cpu)} "
                      f"| {statistics.median(o.size for o in base) / 1024:.0f} "
                      f"| {statistics.median(p.size for p in runs) / 1024:.0f} | {pc.summary(size_pct, 2)} |",
                      flush=True)
    print(f"\nload average at the end {pc.load_average():.1f}; {time.monotonic() - began:.0f} s in all")


if __name__ == "__main__":
    main()
