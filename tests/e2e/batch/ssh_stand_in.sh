#!/usr/bin/env bash
# Stands in for ssh when there is no sshd to log in to: `ssh [options] [user@]HOST COMMAND...`
# runs COMMAND as sshd would, the words joined with blanks and handed to the login shell's -c,
# in a fresh environment, with HOME and the working folder at $STAND_IN_HOSTS/HOST. Each host
# is a folder of its own, so files reach it and come back only through rsync, which GNU
# parallel runs with this same command (`rsync -e`) as it would with ssh.
set -u
# The options parallel and rsync give ssh; those that take a value take the next word.
while [ $# -gt 0 ]; do
  case $1 in
    -[bcDEeFIiJLlmOopQRSWw]) shift 2 ;;
    --) shift; break ;;
    -*) shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "ssh_stand_in: no host given" >&2; exit 255; }
host=${1#*@}
shift
# Like ssh: a "--" after the host ends its options and is not part of the command.
[ "${1-}" = "--" ] && shift
home=$STAND_IN_HOSTS/$host
mkdir -p "$home" && cd "$home" || exit 255
user=$(id -un)
shell=$(getent passwd "$user" | cut -d: -f7)
shell=${shell:-/bin/sh}
# What a login over ssh starts with; nothing of the caller's environment goes along.
exec env -i HOME="$home" PATH="$STAND_IN_PATH" SHELL="$shell" USER="$user" LOGNAME="$user" \
  LC_ALL="${LC_ALL:-C.UTF-8}" "$shell" -c "$*"
