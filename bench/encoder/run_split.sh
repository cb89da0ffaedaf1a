#!/usr/bin/env bash
# One file converted by two part encoders at once against one encoder in one piece; see
# README.md in this folder.
# usage: bench/encoder/run_split.sh BUILD_DIR [SECONDS] [SIZE] [ROUNDS] [PROFILE_PART]
set -euo pipefail
. "$(dirname "$0")/parts_tools.sh"
exec python3 "$(dirname "$0")/parts_split.py" "$@"
