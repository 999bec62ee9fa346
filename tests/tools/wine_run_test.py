#!/usr/bin/env python3
"""Host-side tests of the Wine runner's retry of failed starts, with a stand-in
`wine` on PATH that plays back one scripted result per start."""
import os
import subprocess
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "wine-run.sh")

# What Wine prints, with status 1, when a start meets the prefix's server as
# it leaves: its socket is gone but it still holds the lock, or it goes while
# the new process connects.
NO_SERVER = ("wine: a wine server seems to be running, but I cannot connect to it.\n"
             "   You probably need to kill that process (it might be pid 4242).\n")
SERVER_GONE = "wine client error:0: recvmsg: Connection reset by peer\n"

# Plays back start number N from the files N.status, N.out and N.err, and
# counts the starts; the last scripted start repeats once the script runs out.
FAKE_WINE = """#!/bin/sh
script="$FAKE_WINE_SCRIPT"
count=$(($(cat "$script/starts" 2>/dev/null || echo 0) + 1))
echo "$count" >"$script/starts"
n=$count
while [ ! -f "$script/$n.status" ]; do n=$((n - 1)); done
cat "$script/$n.out"
cat "$script/$n.err" >&2
exit "$(cat "$script/$n.status")"
"""


class WineRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        root = self.work.name
        self.bin = os.path.join(root, "bin")
        self.script = os.path.join(root, "script")
        self.prefix = os.path.join(root, "prefix")
        for folder in (self.bin, self.script, self.prefix):
            os.makedirs(folder)
        # An existing prefix: the runner goes straight to the program.
        open(os.path.join(self.prefix, "system.reg"), "w").close()
        self.write(os.path.join(self.bin, "wine"), FAKE_WINE)
        self.write(os.path.join(self.bin, "wineserver"), "#!/bin/sh\nexit 0\n")
        for name in ("wine", "wineserver"):
            os.chmod(os.path.join(self.bin, name), 0o755)

    def tearDown(self):
        self.work.cleanup()

    @staticmethod
    def write(path, text):
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)

    def run_starts(self, *starts):
        """Runs the runner once over scripted starts (status, stdout, stderr)."""
        for number, (status, out, err) in enumerate(starts, start=1):
            self.write(os.path.join(self.script, f"{number}.status"), str(status))
            self.write(os.path.join(self.script, f"{number}.out"), out)
            self.write(os.path.join(self.script, f"{number}.err"), err)
        environment = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"],
                           VIDLARK_WINEPREFIX=self.prefix, FAKE_WINE_SCRIPT=self.script)
        result = subprocess.run(["bash", RUNNER, "tests.exe", "--gtest_list_tests"], env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        with open(os.path.join(self.script, "starts")) as counted:
            return result, int(counted.read())

    def test_starts_again_only_when_wine_itself_failed_to_start(self):
        listed = "Suite.\n  Case\n"
        cases = {
            # name: (scripted starts, expected starts, expected status, expected stdout)
            "server unreachable once": ([(1, "", NO_SERVER), (0, listed, "")], 2, 0, listed),
            "server unreachable twice": ([(1, "", NO_SERVER), (1, "", NO_SERVER), (0, listed, "")], 3, 0, listed),
            "server gone while connecting": ([(1, "", SERVER_GONE), (0, listed, "")], 2, 0, listed),
            "server gone under a running program": (
                [(1, "", "wine client error:3c: write: Bad file descriptor\n"), (0, listed, "")], 1, 1, ""),
            "program failed": ([(1, "", "error: no such test\n"), (0, listed, "")], 1, 1, ""),
            "program printed, then Wine's words, status 1": (
                [(1, "partial\n", NO_SERVER), (0, listed, "")], 1, 1, "partial\n"),
            "Wine's words with the program's own status": ([(3, "", NO_SERVER), (0, listed, "")], 1, 3, ""),
            "program crashed": (
                [(5, "", "wine: Unhandled page fault on read access to 0000000000000000\n"), (0, listed, "")],
                1, 5, ""),
            "program missing": ([(53, "", 'wine: failed to open "tests.exe": c0000135\n'), (0, listed, "")],
                                1, 53, ""),
        }
        for name, (starts, expected_starts, expected_status, expected_out) in cases.items():
            with self.subTest(name):
                for entry in os.listdir(self.script):
                    os.remove(os.path.join(self.script, entry))
                result, count = self.run_starts(*starts)
                self.assertEqual(count, expected_starts)
                self.assertEqual(result.returncode, expected_status)
                self.assertEqual(result.stdout, expected_out)
                retries = [line for line in result.stderr.splitlines() if "starting it again" in line]
                self.assertEqual(len(retries), expected_starts - 1, result.stderr)

    def test_gives_up_after_three_starts_with_wines_own_report(self):
        result, count = self.run_starts((1, "", NO_SERVER))
        self.assertEqual(count, 3)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len([line for line in lines if "starting it again" in line]), 2)
        self.assertIn("tests.exe", lines[0])
        self.assertTrue(result.stderr.endswith(NO_SERVER), "the last start's own message ends the output")


if __name__ == "__main__":
    unittest.main()
