#!/usr/bin/env bash
# A throwaway database server for trying the office set-up on one machine.
#
#   scripts/office-server.sh start DIR   starts a server whose data and socket are in DIR (created),
#                                       makes the database "ze80office" with the roles "ze_admin"
#                                       (creates locations), "ze_estimators" (the group that reads
#                                       and writes rows) and "ze_clerk" (one estimator's login, a
#                                       member of it), and prints the addresses to enter in ze80
#   scripts/office-server.sh stop DIR    stops it (the data stay; start again to go on)
#   scripts/office-server.sh remove DIR  stops it and deletes DIR
#
# The server listens on a Unix socket in DIR only (no network port) and trusts the users of this
# machine who can reach that socket; it is for trying things, not for an office (see the README).
# Run as root, the server runs as the user "postgres" (or "nobody"), who then owns DIR.
set -euo pipefail

usage() {
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

[[ $# -eq 2 ]] || usage
command=$1
dir=$(realpath -m "$2")
data="$dir/data"
database=ze80office

bin=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [[ -x "$candidate/pg_ctl" ]]; then
        bin=$candidate
        break
    fi
done
if [[ -z "$bin" ]]; then
    bin=$(dirname "$(command -v pg_ctl || true)")
fi
if [[ ! -x "$bin/pg_ctl" ]]; then
    echo "The database server is not installed: run scripts/deps.sh (it installs the package postgresql)." >&2
    exit 1
fi

owner=""
if [[ $(id -u) -eq 0 ]]; then
    owner=postgres
    id "$owner" >/dev/null 2>&1 || owner=nobody
fi

as_owner() {
    if [[ -n "$owner" ]]; then
        runuser -u "$owner" -- "$@"
    else
        "$@"
    fi
}

sql() {
    as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -d "$1" -c "$2"
}

case "$command" in
start)
    mkdir -p "$dir"
    chmod 0755 "$dir"
    if [[ -n "$owner" ]]; then
        chown "$owner" "$dir"
    fi
    fresh=0
    if [[ ! -f "$data/PG_VERSION" ]]; then
        as_owner "$bin/initdb" -D "$data" -U postgres --auth=trust -E UTF8 --locale=C >"$dir/initdb.log"
        fresh=1
    fi
    as_owner "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c unix_socket_permissions=0777" start \
        >/dev/null
    if [[ $fresh -eq 1 ]]; then
        # An empty, private public schema; ze_admin creates the locations' schemas, and every table it
        # makes there is readable and writable, but not alterable, by the estimators (ze80 keeps the
        # table of definitions read-only to them, and narrows their INSERT and UPDATE to every column
        # but rowid when it creates a table).
        # The statements of the README: the estimators reach this database only and read and write
        # rows; each has a login of their own (ze_clerk is one), so that what a login changes of
        # itself (its password, its settings) reaches no one else.
        sql postgres "CREATE ROLE ze_admin LOGIN"
        sql postgres "CREATE ROLE ze_estimators NOLOGIN"
        sql postgres "CREATE ROLE ze_clerk LOGIN IN ROLE ze_estimators"
        sql postgres "REVOKE CONNECT ON DATABASE postgres, template1 FROM PUBLIC"
        sql postgres "CREATE DATABASE $database OWNER ze_admin"
        sql postgres "REVOKE ALL ON DATABASE $database FROM PUBLIC"
        sql postgres "GRANT CONNECT ON DATABASE $database TO ze_estimators"
        sql $database "REVOKE CREATE ON SCHEMA public FROM PUBLIC"
        sql $database "ALTER DEFAULT PRIVILEGES FOR ROLE ze_admin GRANT USAGE ON SCHEMAS TO ze_estimators"
        sql $database "ALTER DEFAULT PRIVILEGES FOR ROLE ze_admin GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO ze_estimators"
    fi
    socket=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$dir")
    echo "The server runs; its socket is in $dir."
    echo "Target for putting the office on the server (ﾏｽﾀ登録 › 初期設定 › ﾄﾞﾗｲﾌﾞ › ﾏｽﾀのｺﾋﾟｰ (ｻｰﾊﾞｰ/ﾌｫﾙﾀﾞ)...),"
    echo "as the role that creates tables (no schema: the copy names one per location):"
    echo "  postgresql://ze_admin@/$database?host=$socket"
    echo "Master location for day-to-day work on every workstation, the administrator's too, as each"
    echo "estimator's own login (ze_clerk is one; add more with"
    echo "  $bin/psql -h $dir -U postgres -c 'CREATE ROLE name LOGIN IN ROLE ze_estimators')"
    echo "(ﾏｽﾀ登録 › 初期設定 › ﾄﾞﾗｲﾌﾞ › ﾏｽﾀ; item masters in 品名管理 › 品名ﾏｽﾀ管理 with schema=hin1, hin2, ...):"
    echo "  postgresql://ze_clerk@/$database?host=$socket&schema=master"
    echo "Stop it with: $0 stop $dir"
    ;;
stop)
    if [[ -f "$data/postmaster.pid" ]]; then
        as_owner "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null
    fi
    echo "Stopped."
    ;;
remove)
    if [[ -f "$data/postmaster.pid" ]]; then
        as_owner "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null || true
    fi
    rm -rf "$dir"
    echo "Removed $dir."
    ;;
*)
    usage
    ;;
esac
