#!/usr/bin/env bash
# Stop latency of the encoder for every shipped profile; see README.md in this folder.
# usage: bench/encoder/run_stop_latency.sh BUILD_DIR [RUNS] [PROFILE_PART]
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
for tool in ffmpeg python3; do
  command -v "$tool" >/dev/null 2>&1 || apt-get install -y "$tool" >/dev/null
done
exec python3 "$(dirname "$0")/stop_latency.py" "$@"
