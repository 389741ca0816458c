#!/usr/bin/env bash
# A throwaway PostgreSQL server for tests, listening only on a Unix socket in its own folder.
#   postgres_test_server.sh start DIR   starts one in DIR (or finds it running there)
#   postgres_test_server.sh start-synced DIR   the same with the server's disk syncs on, as a
#                                       production server runs (for benchmarks)
#   postgres_test_server.sh pause DIR   stops it and keeps its data (start resumes it)
#   postgres_test_server.sh stop DIR    stops it and removes DIR
# Each test program starts its own in a folder of its own, so test runs never share a server.
# The first start makes a cluster template once (under a lock, in a folder of the user's own
# under /tmp) and each server starts from a copy of it. When DIR holds a file "owner.lock" that
# the test program keeps locked, a watcher stops the server as soon as the lock goes, so a test
# program that crashes leaves no server behind.
# Exits 77 when the server programs are not installed. PostgreSQL refuses to run as root, so a
# root caller runs it as the unprivileged "postgres" user of Debian's package, which owns DIR.
# The superuser "postgres" logs in without a password over the socket; every other role needs
# its password (SCRAM), which tests hand over in a password file only.
set -euo pipefail
command=$1
dir=$2

bindir=$(pg_config --bindir 2>/dev/null || true)
if [ ! -x "$bindir/initdb" ]; then
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
fi
if [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "PostgreSQL server programs (initdb, pg_ctl) are not installed; scripts/setup installs them"
  exit 77
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u postgres --); fi

# Makes DIR a folder only the server's user may enter.
own_folder() {
  mkdir -p "$1"
  chmod 700 "$1"
  if [ ${#as_owner[@]} -gt 0 ]; then chown postgres: "$1"; fi
}

# The cluster every server copies, made once per user and server version.
make_template() {
  local version template
  version=$("$bindir/pg_ctl" --version | awk '{print $3}')
  template=/tmp/korvane-pg-template-$(id -u)-$version
  (
    flock 9
    if [ ! -f "$template/data/PG_VERSION" ]; then
      rm -rf "$template.new"
      own_folder "$template.new"
      "${as_owner[@]}" "$bindir/initdb" -D "$template.new/data" -U postgres -E UTF8 --no-locale \
        -N --auth-local=scram-sha-256 --auth-host=reject >"$template.new/initdb.log" 2>&1 ||
        { cat "$template.new/initdb.log" >&2; exit 1; }
      # The superuser first: the tests make roles and databases over the socket without one.
      hba="$template.new/data/pg_hba.conf"
      { echo "local all postgres trust"; echo "local all all scram-sha-256"; } >"$hba.new"
      "${as_owner[@]}" cp "$hba.new" "$hba"
      rm -f "$hba.new"
      rm -rf "$template"
      mv "$template.new" "$template"
    fi
  ) 9>"$template.lock"
  echo "$template"
}

# Tests need no durability: without syncs a commit does not wait for the disk.
relaxed="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"

case $command in
  start|start-synced)
    if [ "$command" = start-synced ]; then relaxed=""; fi
    own_folder "$dir"
    if "${as_owner[@]}" "$bindir/pg_ctl" status -D "$dir/data" >/dev/null 2>&1; then exit 0; fi
    # No server runs on this folder, so a lock file left by one that was killed is stale, and the
    # process id in it may by now be another process's, which would stop the new server starting.
    rm -f "$dir/data/postmaster.pid"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      template=$(make_template)
      "${as_owner[@]}" cp -a "$template/data" "$dir/data"
    fi
    "${as_owner[@]}" "$bindir/pg_ctl" start -D "$dir/data" -w -t 60 -l "$dir/server.log" \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' $relaxed \
          -c max_connections=200" \
      >/dev/null || { cat "$dir/server.log"; exit 1; }
    if [ -f "$dir/owner.lock" ] && [ ! -f "$dir/watched" ]; then
      touch "$dir/watched"
      # Waits on the lock, not on a clock; detached, so that no test runner waits for it.
      setsid flock "$dir/owner.lock" "$0" stop "$dir" </dev/null >/dev/null 2>&1 &
    fi
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      "${as_owner[@]}" "$bindir/pg_ctl" stop -D "$dir/data" -m fast -w >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  pause)
    "${as_owner[@]}" "$bindir/pg_ctl" stop -D "$dir/data" -m fast -w >/dev/null
    ;;
  *)
    echo "usage: $0 start|start-synced|stop|pause DIR" >&2
    exit 2
    ;;
esac
