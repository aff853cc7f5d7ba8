#!/usr/bin/env bash
# Installs what is missing, builds kolvant-server (Release) and starts it on a SQLite file
# (default: server-data/kolvant-server.db, override with KOLVANT_SERVER_DB). Extra
# arguments go to the server, e.g. ./serve.sh --listen 127.0.0.1:9000
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANT_TESTS=OFF >/dev/null
cmake --build build --target kolvant-server
db="${KOLVANT_SERVER_DB:-server-data/kolvant-server.db}"
mkdir -p "$(dirname "$db")"
exec ./build/kolvant-server --db "sqlite:$db" "$@"
