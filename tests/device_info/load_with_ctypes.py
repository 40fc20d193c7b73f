"""Loads the built device-information library the way a foreign caller would (Python's
ctypes) and checks its answer against this machine: os.UUID is an id derived from
/etc/machine-id (a version 4 UUID) and the raw machine id appears nowhere in the text, os.Caption
is the system's PRETTY_NAME, and two calls give equal text."""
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
assert re.fullmatch(r"[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}", uuid), uuid
with open("/etc/machine-id", encoding="ascii") as machine_id:
    raw = machine_id.read().strip().lower()
text = first.decode("utf-8").lower()
if len(raw) == 32:
    dashed = "-".join((raw[:8], raw[8:12], raw[12:16], raw[16:20], raw[20:]))
    assert raw not in text and dashed not in text, "the raw machine id is in the text"

expected_caption = platform.freedesktop_os_release().get("PRETTY_NAME", "Linux")
assert os_facts["Caption"] == expected_caption, (os_facts["Caption"], expected_caption)
assert os_facts["Version"] == platform.release(), (os_facts["Version"], platform.release())
print("ok:", os_facts["Caption"], uuid)
