#!/usr/bin/env bash
# A conversion in parts killed five times and continued, against the same one uninterrupted;
# see README.md in this folder.
# usage: bench/encoder/run_resume.sh BUILD_DIR [SOURCE_SECONDS] [SIZE] [ROUNDS] [PART_SECONDS]
set -euo pipefail
. "$(dirname "$0")/parts_tools.sh"
exec python3 "$(dirname "$0")/parts_resume.py" "$@"
