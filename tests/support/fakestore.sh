# shellcheck shell=bash
# Sourced by the scripts that run the fake store beside the program: the
# tests' sandbox, the launcher's test and start.sh --demo.

# fakestore_start CA_DIR STORE_DIR SECONDS [FAKESTORE ARGS...]: starts
# fakestore.py with CA_DIR's server certificate, serving from STORE_DIR, and
# waits SECONDS for its port. Sets fakestore_pid (the store is a child of the
# caller's shell, and ends by itself when that shell is gone) and
# fakestore_port. When the store does not start, it is
# ended, the reason goes to stderr and the status is 1.
fakestore_start() {
    local ca_dir=$1 dir=$2 seconds=$3 i
    local port_file=$dir/port
    shift 3
    rm -f "$port_file"
    python3 "$(dirname "${BASH_SOURCE[0]}")/fakestore.py" --cert "$ca_dir/server.pem" \
        --key "$ca_dir/server.key" --dir "$dir" --port-file "$port_file" "$@" &
    fakestore_pid=$!
    for ((i = 0; i < seconds * 10; i++)); do
        [[ -s $port_file ]] && break
        kill -0 "$fakestore_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -s $port_file ]]; then
        kill "$fakestore_pid" 2>/dev/null || true
        wait "$fakestore_pid" 2>/dev/null || true
        echo "the fake store did not start within $seconds s" >&2
        return 1
    fi
    fakestore_port=$(tr -d '[:space:]' <"$port_file")
}

# store_ini HOST CA_FILE: store.ini's text, every store host at HOST.
store_ini() {
    echo "[store]"
    for name in signin auth home order trial mobile; do
        echo "${name}_host=$1"
    done
    echo "ca_file=$2"
}
