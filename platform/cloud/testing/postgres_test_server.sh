#!/usr/bin/env bash
# A throwaway PostgreSQL server for tests, listening only on a Unix socket in its own folder.
#   postgres_test_server.sh start DIR   starts one in DIR (or finds it running there)
#   postgres_test_server.sh stop DIR    stops it and removes DIR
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

case $command in
  start)
    mkdir -p "$dir"
    chmod 700 "$dir"
    if [ ${#as_owner[@]} -gt 0 ]; then chown postgres: "$dir"; fi
    if "${as_owner[@]}" "$bindir/pg_ctl" status -D "$dir/data" >/dev/null 2>&1; then exit 0; fi
    # No server runs on this folder, so a lock file left by one that was killed is stale, and the
    # process id in it may by now be another process's, which would stop the new server starting.
    rm -f "$dir/data/postmaster.pid"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -E UTF8 --no-locale -N \
        --auth-local=scram-sha-256 --auth-host=reject >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log"; exit 1; }
      # The superuser first: the fixture makes roles and databases over the socket without one.
      hba="$dir/data/pg_hba.conf"
      { echo "local all postgres trust"; echo "local all all scram-sha-256"; } >"$hba.new"
      "${as_owner[@]}" cp "$hba.new" "$hba"
      rm -f "$hba.new"
    fi
    "${as_owner[@]}" "$bindir/pg_ctl" start -D "$dir/data" -w -t 60 -l "$dir/server.log" \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off \
          -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      >/dev/null || { cat "$dir/server.log"; exit 1; }
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      "${as_owner[@]}" "$bindir/pg_ctl" stop -D "$dir/data" -m fast -w >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  pause)  # stops the server and keeps its data (start resumes it): an unreachable server
    "${as_owner[@]}" "$bindir/pg_ctl" stop -D "$dir/data" -m fast -w >/dev/null
    ;;
  *)
    echo "usage: $0 start|stop|pause DIR" >&2
    exit 2
    ;;
esac
