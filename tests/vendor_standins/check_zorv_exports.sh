#!/usr/bin/env bash
# Checks that the streaming-player SDK exports its own classes and log function and nothing
# else (no symbol of a library linked into it), and that the essential entry points are there.
#   check_zorv_exports.sh library
set -euo pipefail
lib=$1
symbols=$(nm -DC --defined-only "$lib" | cut -d' ' -f3-)
allowed='^(Zorv[A-Za-z]*::|VideoDisplayWinBase::|__zorv_log_write$|(vtable|typeinfo|typeinfo name) for (ZorvDataSourceListener|VideoDisplayWinBase)$)'
stray=$(grep -Ev "$allowed" <<<"$symbols" || true)
if [ -n "$stray" ]; then
  echo "unexpected exports of $lib:"; echo "$stray"; exit 1
fi
for required in '__zorv_log_write' 'ZorvRuntime::getInstance()' 'ZorvPlayer::start()' \
    'ZorvDataSource::screenCast(int)' 'VideoDisplayWinBase::lockFrameBuffer()' \
    'vtable for ZorvDataSourceListener' 'typeinfo for VideoDisplayWinBase'; do
  if ! grep -qxF "$required" <<<"$symbols"; then
    echo "$lib does not export $required"; exit 1
  fi
done
echo "$lib exports only the SDK's classes and __zorv_log_write"
