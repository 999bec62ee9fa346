#!/usr/bin/env python3
"""Makes a delay-import library for one system DLL from mingw-w64's import library.

The setup program links such libraries for the system DLLs that are not on the
loader's known-DLL list, so that none of them is resolved at start, before the
program has restricted the DLL search to the system folder.

usage: make_delay_import_lib.py NM DLLTOOL IMPORT_LIBRARY DLL_NAME OUTPUT
"""
import re
import subprocess
import sys
from pathlib import Path


def main() -> int:
    nm, dlltool, import_library, dll_name, output = sys.argv[1:6]
    symbols = subprocess.run([nm, import_library], check=True, capture_output=True, text=True).stdout
    imports = set(re.findall(r" I __imp_(\S+)$", symbols, re.MULTILINE))
    code = set(re.findall(r" T (\S+)$", symbols, re.MULTILINE))
    if not imports:
        sys.exit(f"{import_library}: no imports found")
    # An import without a code thunk is data, which cannot be delay-loaded.
    lines = [f"LIBRARY {dll_name}", "EXPORTS"]
    lines += [name if name in code else f"{name} DATA" for name in sorted(imports)]
    output_path = Path(output)
    definition = output_path.with_suffix(".def")
    definition.write_text("\n".join(lines) + "\n")
    subprocess.run([dlltool, "--input-def", str(definition), "--dllname", dll_name, "--output-delaylib", output],
                   check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
