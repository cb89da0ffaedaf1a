#!/usr/bin/env bash
# corvane-batch on "many machines": GNU parallel hands six files to two SSH logins, each runs
# corvane-batch on its share, and the outputs come back. Both logins reach one private sshd on
# 127.0.0.1 (a free port, a host key and a client key made for this run), so the recipe of the
# README is tested for real without other machines.
# Usage: parallel_ssh_test.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
BATCH="$BUILD/bin/corvane-batch"

skip() { echo "SKIPPED: $*"; exit 0; }
SSHD=$(command -v sshd || echo /usr/sbin/sshd)
[ -x "$SSHD" ] || skip "no sshd (Debian package openssh-server; scripts/setup.sh installs it)"
for p in parallel rsync ssh; do command -v $p >/dev/null || { echo "no $p (scripts/setup.sh installs it)" >&2; exit 1; }; done
[ -x "$BATCH" ] || { echo "no $BATCH: build the corvane-batch target" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/corvane-parallel-XXXXXX")
SSHD_PID=
cleanup() {
  [ -n "$SSHD_PID" ] && kill "$SSHD_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N '' -f "$WORK/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$WORK/client_key"
cp "$WORK/client_key.pub" "$WORK/authorized_keys"
chmod 600 "$WORK/authorized_keys"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$WORK/sshd_config" <<CONF
Port $PORT
ListenAddress 127.0.0.1
HostKey $WORK/host_key
AuthorizedKeysFile $WORK/authorized_keys
PidFile $WORK/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
CONF
# sshd wants its privilege-separation folder.
mkdir -p /run/sshd 2>/dev/null || true
"$SSHD" -f "$WORK/sshd_config" -D -e 2>"$WORK/sshd.log" &
SSHD_PID=$!
SSH="ssh -p $PORT -i $WORK/client_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -o BatchMode=yes"
for _ in $(seq 50); do
  $SSH "$(id -un)@127.0.0.1" true 2>/dev/null && break
  if ! kill -0 "$SSHD_PID" 2>/dev/null; then skip "sshd cannot start here: $(tail -3 "$WORK/sshd.log")"; fi
  sleep 0.2
done
$SSH "$(id -un)@127.0.0.1" true || skip "cannot log in to the private sshd: $(tail -3 "$WORK/sshd.log")"

mkdir -p "$WORK/in"
for i in 1 2 3 4 5 6; do
  ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -f lavfi -i "sine=frequency=$((300 + 100 * i)):duration=1" \
    -c:v mpeg4 -c:a mp3 "$WORK/in/clip$i.avi"
done

# Two "hosts": two logins to the same sshd, one job each at a time.
cd "$WORK/in"
USER_NAME=$(id -un)
ls clip*.avi | parallel --will-cite --ssh "$SSH" -S "1/$USER_NAME@127.0.0.1,1/$USER_NAME@localhost" \
  --transferfile {} --return {.}.mp4 --cleanup --workdir ... \
  "$BATCH" --profile 01-mp4-mpeg4 --json --output . {} >"$WORK/events.jsonl"

for i in 1 2 3 4 5 6; do
  out="$WORK/in/clip$i.mp4"
  [ -s "$out" ] || { echo "FAILED: clip$i.mp4 did not come back" >&2; exit 1; }
  codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$out")
  [ "$codec" = mpeg4 ] || { echo "FAILED: clip$i.mp4 holds '$codec', not mpeg4" >&2; exit 1; }
done
summaries=$(grep -c '"event":"summary"' "$WORK/events.jsonl")
converted=$(grep '"event":"summary"' "$WORK/events.jsonl" | grep -o '"converted":[0-9]*' | cut -d: -f2 | awk '{s += $1} END {print s + 0}')
[ "$summaries" -eq 6 ] && [ "$converted" -eq 6 ] || { echo "FAILED: summaries $summaries, converted $converted" >&2; cat "$WORK/events.jsonl" >&2; exit 1; }
echo "six files converted over two SSH logins and returned"
