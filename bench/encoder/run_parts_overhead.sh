#!/usr/bin/env bash
# A conversion in parts against the same conversion in one piece, per video codec of the
# shipped profiles; see README.md in this folder.
# usage: bench/encoder/run_parts_overhead.sh BUILD_DIR [SECONDS] [SIZE] [ROUNDS] [PROFILE_PART]
set -euo pipefail
. "$(dirname "$0")/parts_tools.sh"
exec python3 "$(dirname "$0")/parts_overhead.py" "$@"
