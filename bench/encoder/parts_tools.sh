# shellcheck shell=bash
# Installs what the benchmarks of conversions in parts need (sourced by their run_*.sh), and
# checks that the encoder and the batch converter are built.
export DEBIAN_FRONTEND=noninteractive
for tool in ffmpeg:ffmpeg ffprobe:ffmpeg python3:python3; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || apt-get install -y "${tool##*:}" >/dev/null
done
for program in roza9d.exe corvane-batch; do
  [ -x "${1:-}/bin/$program" ] || {
    echo "no $program in ${1:-BUILD_DIR}/bin; build the roza9d.exe, corvane-batch and corvane_resources targets" >&2
    exit 1
  }
done
