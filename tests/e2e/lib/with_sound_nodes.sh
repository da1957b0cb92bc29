#!/usr/bin/env bash
# with_sound_nodes.sh SCRATCH "NODES" COMMAND... : runs the command in a
# private mount namespace with a /dev of its own: this machine's null, zero,
# random and urandom, and a snd/ folder holding only the named (empty) files.
# SCRATCH is an empty folder that this machine's /dev is mounted on for a
# moment. As a plain user the namespace maps the user to root.
set -euo pipefail
scratch=$1 nodes=$2
shift 2
user=()
((EUID == 0)) || user=(--map-root-user)
exec unshare "${user[@]}" --mount --propagation private -- bash -c '
  set -e
  real=$1 nodes=$2
  shift 2
  mount --bind /dev "$real"
  mount -t tmpfs rundomat-dev /dev
  for node in null zero random urandom; do
    touch "/dev/$node"
    mount --bind "$real/$node" "/dev/$node"
  done
  umount "$real"
  mkdir /dev/snd
  for node in $nodes; do touch "/dev/snd/$node"; done
  exec "$@"' with-sound-nodes "$scratch" "$nodes" "$@"
