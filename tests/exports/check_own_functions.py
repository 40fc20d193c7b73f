#!/usr/bin/env python3
"""Checks that a shared library calls its own functions: no dynamic relocation of the library
refers to a function it defines itself, so a copy of the same name in the program or another
library cannot take its place when the program loads. Data may still be bound across the process.
   check_own_functions.py LIBRARY"""
import re
import subprocess
import sys


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], capture_output=True, text=True,
                          check=True).stdout


def main(library):
    # "Num: Value Size Type Bind Vis Ndx Name[@version] [(n)]"
    defined = set()
    for line in readelf("--dyn-syms", library).splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[3] in ("FUNC", "IFUNC") and fields[6] != "UND":
            defined.add(re.sub(r"@.*$", "", fields[7]))
    # "Offset Info Type Sym.Value Sym.Name[@version] + Addend"
    preemptible = []
    for line in readelf("--relocs", library).splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[2].startswith("R_"):
            name = re.sub(r"@.*$", "", fields[4])
            if name in defined:
                preemptible.append(name)
    if preemptible:
        print(f"{library}: {len(preemptible)} calls or addresses of its own functions are bound "
              f"at load time, so another copy may take their place; the first: {preemptible[0]}")
        return 1
    print(f"{library} binds its {len(defined)} exported functions to its own copies")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
