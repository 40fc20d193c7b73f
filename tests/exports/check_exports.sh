#!/usr/bin/env bash
# Checks that a shared library's dynamic symbol table defines exactly the given symbols.
#   check_exports.sh library symbol...
set -euo pipefail
lib=$1; shift
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^$' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $lib differ"
  echo "expected:"; echo "$expected"
  echo "actual:"; echo "$actual"
  exit 1
fi
echo "$lib exports exactly: $*"
