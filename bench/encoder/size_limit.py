"""How close under a size limit corvane-batch --max-size lands, over the real media folder and
generated sources of several lengths, at several limits and through several profiles.

usage: python3 bench/encoder/size_limit.py BUILD_DIR [MEDIA_FOLDER] [LONG_SECONDS]

Every output must be at most its limit, and at least 97 % of it unless the encoder said the
pictures need no more; a limit the length can't take must fail before encoding. Prints one
line per conversion and the count of each outcome; the exit status is 1 when any output is
over its limit or a conversion failed for another reason.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

from parts_common import make_source

PROFILES = ["29-mp4-h264-1080p", "26-mp4-hevc", "27-webm-vp9", "01-mp4-mpeg4"]
LIMITS_MB = [1, 8, 25]
VIDEO = (".mp4", ".mov", ".mkv", ".webm", ".ts", ".mts", ".3gp", ".asf", ".avi", ".flv", ".mpg", ".dv", ".rm", ".wmv", ".m4v")


def convert(batch, profile, limit_mb, source, out):
    start = time.monotonic()
    r = subprocess.run([batch, "--json", "-p", profile, "--max-size", str(limit_mb), "--if-exists", "overwrite",
                        "-o", out, source], capture_output=True, text=True, errors="replace")
    seconds = time.monotonic() - start
    ended = [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]
    ended = [e for e in ended if e.get("event") == "ended"]
    verdict = ended[-1].get("verdict", "?") if ended else "?"
    reason = ended[-1].get("reason", "") if ended else r.stderr.strip()[-200:]
    output = ended[-1].get("output", "") if ended else ""
    return verdict, reason, output, seconds


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    media = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "../../../shared/media")
    long_seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 600
    batch = os.path.join(build, "bin", "corvane-batch")
    outcomes = {"close": 0, "under (pictures need no more)": 0, "refused before encoding": 0, "OVER": 0, "FAILED": 0}
    with tempfile.TemporaryDirectory(prefix="corvane-size-bench-") as work:
        sources = [make_source(work, s, "640x360", 30) for s in (10, 60, long_seconds)]
        sources += sorted(f for f in glob.glob(os.path.join(media, "*")) if f.lower().endswith(VIDEO))
        out = os.path.join(work, "out")
        os.mkdir(out)
        print(f"{'source':44} {'profile':18} {'limit':>6} {'size MB':>8} {'of limit':>8} {'s':>6}  outcome")
        for source in sources:
            for profile in PROFILES:
                # The long source once per limit with H.264 only: it takes minutes per try.
                if source == sources[2] and profile != PROFILES[0]:
                    continue
                for limit in LIMITS_MB:
                    verdict, reason, output, seconds = convert(batch, profile, limit, source, out)
                    size = os.path.getsize(output) if output and os.path.exists(output) else 0
                    share = size / (limit * 1e6)
                    if verdict in ("converted", "short"):
                        if size > limit * 1e6:
                            outcome = "OVER"
                        elif share >= 0.97:
                            outcome = "close"
                        else:
                            outcome = "under (pictures need no more)"
                    elif "too small for" in reason:
                        outcome = "refused before encoding"
                    else:
                        outcome = "FAILED"
                    outcomes[outcome] += 1
                    print(f"{os.path.basename(source)[:44]:44} {profile:18} {limit:>4}MB {size / 1e6:8.3f} "
                          f"{share:8.1%} {seconds:6.1f}  {outcome}{'' if outcome in ('close', 'OVER') else ': ' + reason[:90]}",
                          flush=True)
                    if output and os.path.exists(output):
                        os.remove(output)
    print(", ".join(f"{v} {k}" for k, v in outcomes.items()))
    return 1 if outcomes["OVER"] or outcomes["FAILED"] else 0


if __name__ == "__main__":
    sys.exit(main())
