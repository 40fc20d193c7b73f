"""Loads the built device-information library the way a foreign caller would (Python's
ctypes) and checks its answer against this machine: os.UUID is /etc/machine-id as a UUID,
os.Caption the system's PRETTY_NAME, and two calls give equal text."""
import ctypes
import json
import platform
import re
import sys

library = ctypes.CDLL(sys.argv[1])
library.GetSystemInfoJson.restype = ctypes.c_char_p
library.GetSystemInfoJson.argtypes = []

first = library.GetSystemInfoJson()  # copied into Python bytes before the next call
second = library.GetSystemInfoJson()
assert first == second, "two calls differ"

facts = json.loads(first.decode("utf-8"))
assert list(facts) == ["cpu", "baseboard", "os"], list(facts)
os_facts = facts["os"]
assert list(os_facts)[-1] == "UUID", list(os_facts)

uuid = os_facts["UUID"]
assert re.fullmatch(r"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}", uuid), uuid
with open("/etc/machine-id", encoding="ascii") as machine_id:
    assert uuid.replace("-", "") == machine_id.read().strip().upper(), uuid

expected_caption = platform.freedesktop_os_release().get("PRETTY_NAME", "Linux")
assert os_facts["Caption"] == expected_caption, (os_facts["Caption"], expected_caption)
assert os_facts["Version"] == platform.release(), (os_facts["Version"], platform.release())
print("ok:", os_facts["Caption"], uuid)
