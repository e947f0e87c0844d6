#!/usr/bin/env bash
# A private Firebird 3 server on loopback for the tests.
#
#   scripts/lib/fbserver.sh start STATEDIR
#   scripts/lib/fbserver.sh stop STATEDIR
#
# start makes a fresh server folder under /tmp (configuration, security
# database with a newly generated SYSDBA password, lock files, databases in
# its data/ folder), starts /usr/sbin/firebird there as the firebird user on a
# free port of 127.0.0.1, and writes into STATEDIR:
#   server.env       FBSRV_ROOT, FBSRV_DATA, FBSRV_PORT, FBSRV_PID (shell syntax)
#   sysdba.password  the SYSDBA password, readable by the caller only
# stop ends that server by its process id and removes its folder.
set -euo pipefail

fbhome=/usr/lib/x86_64-linux-gnu/firebird/3.0
server=/usr/sbin/firebird
isql=$(command -v isql-fb || command -v isql)

die() { echo "fbserver: $*" >&2; exit 1; }

alive() { # pid
    [[ -r /proc/$1/stat ]] || return 1
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ $state != Z && $state != X ]]
}

listening() { # port
    ss -Htln "sport = :$1" 2>/dev/null | grep -q .
}

runas=()
if ((EUID == 0)); then
    runas=(setpriv --reuid=firebird --regid=firebird --init-groups --)
fi

write_conf() { # root port
    cat >"$1/firebird.conf" <<EOF
ServerMode = Super
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $2
IpcName = fbsrv_$2
SecurityDatabase = $1/security3.fdb
DatabaseAccess = Restrict $1/data
UdfAccess = None
EOF
}

start() {
    local state=$1
    [[ -x $server ]] || die "$server is missing (package firebird3.0-server)"
    mkdir -p "$state"
    state=$(cd "$state" && pwd)
    if [[ -f $state/server.env ]]; then
        stop "$state" || true
    fi

    local root
    root=$(mktemp -d /tmp/fbsrv.XXXXXXXX)
    mkdir -p "$root/lock" "$root/tmp" "$root/data"
    ln -s "$fbhome/firebird.msg" "$root/firebird.msg"
    mkdir "$root/intl"
    cp "$fbhome/intl/libfbintl.so" "$root/intl/"
    ln -s "$fbhome/plugins" "$root/plugins"
    cp "$fbhome/plugins.conf" "$root/plugins.conf"
    : >"$root/databases.conf"
    write_conf "$root" 3050

    local pw
    pw=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
    (umask 077 && printf '%s\n' "$pw" >"$state/sysdba.password")
    printf "CREATE DATABASE '%s' USER 'SYSDBA';\nCREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" \
        "$root/security3.fdb" "$pw" |
        env -u ISC_USER -u ISC_PASSWORD FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp" \
            "$isql" -q -bail >/dev/null ||
        die "could not make the security database"
    pw=

    if ((EUID == 0)); then
        chown -R firebird:firebird "$root"
    fi
    chmod 0770 "$root"

    local port pid tries=0
    while :; do
        ((++tries <= 20)) || die "no free port found"
        port=$((20000 + RANDOM % 40000))
        listening "$port" && continue
        write_conf "$root" "$port"
        FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root/tmp \
            setsid "${runas[@]}" "$server" </dev/null >>"$root/server.log" 2>&1 &
        pid=$!
        local waited=0
        while alive "$pid" && ! listening "$port" && ((waited < 100)); do
            sleep 0.1
            ((++waited))
        done
        if alive "$pid" && listening "$port"; then
            break
        fi
        kill -KILL "$pid" 2>/dev/null || true
    done

    cat >"$state/server.env" <<EOF
FBSRV_ROOT=$root
FBSRV_DATA=$root/data
FBSRV_PORT=$port
FBSRV_PID=$pid
EOF
    echo "fbserver: pid $pid listening on 127.0.0.1:$port, folder $root"
}

stop() {
    local state=$1 FBSRV_ROOT= FBSRV_PID=
    [[ -f $state/server.env ]] || die "no server.env in $state"
    # shellcheck disable=SC1091
    source "$state/server.env"
    if [[ -n $FBSRV_PID ]] && alive "$FBSRV_PID"; then
        kill -TERM "$FBSRV_PID" 2>/dev/null || true
        local waited=0
        while alive "$FBSRV_PID" && ((waited < 100)); do
            sleep 0.1
            ((++waited))
        done
        if alive "$FBSRV_PID"; then
            kill -KILL "$FBSRV_PID" 2>/dev/null || true
        fi
    fi
    if [[ $FBSRV_ROOT == /tmp/fbsrv.* && -d $FBSRV_ROOT ]]; then
        rm -rf "$FBSRV_ROOT"
    fi
    rm -f "$state/server.env" "$state/sysdba.password"
    echo "fbserver: stopped"
}

case ${1:-} in
    start) (($# == 2)) || die "usage: $0 start STATEDIR"; start "$2" ;;
    stop) (($# == 2)) || die "usage: $0 stop STATEDIR"; stop "$2" ;;
    *) die "usage: $0 start|stop STATEDIR" ;;
esac
