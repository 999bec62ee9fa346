#!/usr/bin/env python3
"""A real browser talks to an installed Vidlark through its registration.

  browser_round_trip.py --wine-run BUILD/wine-run.sh --prefix PREFIX --setup BUILD/VidlarkSetup.exe

Installs silently into a fresh folder of the Wine prefix, reads the Chrome
registration of the host the extension uses with "reg query", and mirrors
the manifest it names into a fresh Chromium profile, where the Linux browser
looks for hosts; the mirror's "path" is a shell script that starts the
registered Vidlark.exe under Wine in the same prefix. Then headless Chromium
loads the installed extension folder, and the extension's service worker
asks the host for a pong, once through chrome.runtime.sendNativeMessage and
once through the extension's own port. Uninstalls and ends the browser's
process group whatever happened. Exit code 0 when the pong came back both
times, 1 otherwise.
"""
import argparse
import ctypes
import hashlib
import json
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HOST_NAME = "com.orvanta.vidlark"
CHROME_KEY = "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\" + HOST_NAME
# Registered for the test the way the runtimes' installers register them, so
# that setup finds both present and downloads nothing.
RUNTIME_VALUES = [
    ("HKLM\\SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64\\sharedfx\\Microsoft.WindowsDesktop.App",
     "10.0.12", "REG_DWORD", "1"),
    ("HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
     "pv", "REG_SZ", "143.0.3650.80"),
]
WINE_TIMEOUT_S = 120
BROWSER_START_TIMEOUT_S = 90
ANSWER_TIMEOUT_MS = 20000
ATTEMPTS = 3


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


class Wine:
    def __init__(self, wine_run, prefix):
        self.wine_run = wine_run
        self.prefix = prefix

    def run(self, *arguments, check=True):
        result = subprocess.run([self.wine_run, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=WINE_TIMEOUT_S)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(arguments)}: exit code {result.returncode}\n"
                          f"{result.stderr.decode(errors='replace')}")
        return result

    def unix_path(self, windows_path):
        """The Unix path of a drive path, through the prefix's drive links."""
        match = re.fullmatch(r"([A-Za-z]):\\(.*)", windows_path)
        if not match:
            raise Failure(f"not a drive path: {windows_path!r}")
        drive = os.path.realpath(os.path.join(self.prefix, "dosdevices", match.group(1).lower() + ":"))
        return os.path.join(drive, *[part for part in match.group(2).split("\\") if part])

    def windows_path(self, unix_path):
        drive_c = os.path.realpath(os.path.join(self.prefix, "drive_c"))
        relative = os.path.relpath(os.path.realpath(unix_path), drive_c)
        if relative.startswith(".."):
            raise Failure(f"not inside drive C: {unix_path}")
        return "C:\\" + relative.replace("/", "\\")

    def default_value(self, key):
        result = self.run("reg", "query", key, "/ve", check=False)
        text = result.stdout.decode(errors="replace").replace("\r", "")
        match = re.search(r"^\s+\(Default\)\s+REG_SZ\s+(.*)$", text, re.MULTILINE)
        if result.returncode != 0 or not match:
            raise Failure(f"no default value at {key}:\n{text}")
        return match.group(1)


def register_runtimes(wine):
    """Adds the values that are missing; returns the "reg delete" arguments
    that put the registry back: the whole key where the key was missing."""
    undo = []
    for key, name, kind, data in RUNTIME_VALUES:
        if wine.run("reg", "query", key, "/v", name, check=False).returncode != 0:
            key_existed = wine.run("reg", "query", key, check=False).returncode == 0
            wine.run("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f")
            undo.append([key, "/v", name, "/f"] if key_existed else [key, "/f"])
    return undo


def error_log(wine):
    """The message a failed silent run left in the user's temporary folder."""
    for folder, _, files in os.walk(os.path.join(wine.prefix, "drive_c", "users")):
        if "Vidlark-bootstrapper-error.log" in files:
            with open(os.path.join(folder, "Vidlark-bootstrapper-error.log"), "rb") as source:
                return source.read().decode("utf-16", errors="replace")
    return "no error log"


def extension_id(folder):
    digest = hashlib.sha256(os.path.realpath(folder).encode()).hexdigest()[:32]
    return "".join(chr(ord("a") + int(digit, 16)) for digit in digest)


def write_mirror(profile, wine, host_path, origin, log_file):
    """The Linux browser's copy of the registered manifest; its program
    starts the registered executable under Wine."""
    launcher = os.path.join(profile, "vidlark-host.sh")
    with open(launcher, "w") as out:
        out.write("#!/bin/sh\n"
                  f"export WINEPREFIX={shlex.quote(wine.prefix)} WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'\n"
                  f"exec wine {shlex.quote(host_path)} \"$@\" 2>>{shlex.quote(log_file)}\n")
    os.chmod(launcher, 0o755)
    hosts = os.path.join(profile, "NativeMessagingHosts")
    os.makedirs(hosts)
    with open(os.path.join(hosts, HOST_NAME + ".json"), "w") as out:
        json.dump({"name": HOST_NAME, "description": "Vidlark", "path": launcher, "type": "stdio",
                   "allowed_origins": [origin]}, out, indent=2)


def end_with_parent():
    """Runs in the browser's process before it starts: should this driver be
    killed (a test time-out), the browser goes too instead of keeping its
    profile and the host it started."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Browser:
    """Headless Chromium driven through DevTools on fds 3 and 4."""

    def __init__(self, chromium, profile, extension, log_file):
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        arguments = [chromium, "--headless=new", "--no-sandbox", "--no-first-run", "--disable-gpu",
                     f"--user-data-dir={profile}", f"--load-extension={extension}",
                     f"--disable-extensions-except={extension}", "--remote-debugging-pipe",
                     "--enable-unsafe-extension-debugging", "about:blank"]
        with open(log_file, "ab") as errors:
            self.process = subprocess.Popen(
                ["sh", "-c", f'exec "$0" "$@" 3<&{commands_read} 4>&{answers_write}', *arguments],
                pass_fds=(commands_read, answers_write), stdin=subprocess.DEVNULL, stdout=errors, stderr=errors,
                start_new_session=True, preexec_fn=end_with_parent)
        os.close(commands_read)
        os.close(answers_write)
        self.buffer = b""
        self.next_id = 0

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        # The group's other processes die on their own time; wait for them.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                os.killpg(self.process.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        os.close(self.commands)
        os.close(self.answers)

    def call(self, method, params=None, session=None, timeout_s=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout_s
        while True:
            answer = self.read(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise Failure(f"{method}: {answer['error']}")
                return answer["result"]

    def read(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.answers], [], [], left)[0]:
                raise Failure("the browser did not answer in time")
            chunk = os.read(self.answers, 65536)
            if not chunk:
                raise Failure(f"the browser ended (exit code {self.process.poll()})")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def worker_session(self, origin):
        """Attaches to the extension's service worker once it runs."""
        deadline = time.monotonic() + BROWSER_START_TIMEOUT_S
        while True:
            targets = self.call("Target.getTargets")["targetInfos"]
            for target in targets:
                if target["type"] == "service_worker" and target["url"].startswith(origin):
                    return self.call("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                                     )["sessionId"]
            if time.monotonic() > deadline:
                urls = [target["url"] for target in targets]
                raise Failure(f"no service worker of {origin} after {BROWSER_START_TIMEOUT_S} s; targets: {urls}")
            time.sleep(1)

    def evaluate(self, session, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, session=session,
                           timeout_s=ANSWER_TIMEOUT_MS / 1000 + 15)
        if "exceptionDetails" in result:
            raise Failure(f"the worker threw: {result['exceptionDetails']}")
        return result["result"].get("value")


# Each settles within ANSWER_TIMEOUT_MS, whatever the host does.
SEND_NATIVE_MESSAGE = """new Promise((resolve) => {
  const timer = setTimeout(() => resolve({error: 'no answer in time'}), %d);
  chrome.runtime.sendNativeMessage(%s, {type: 'ping', id: 'browser-test'}, (reply) => {
    clearTimeout(timer);
    resolve({reply: reply ?? null, error: chrome.runtime.lastError ? chrome.runtime.lastError.message : null});
  });
})""" % (ANSWER_TIMEOUT_MS, json.dumps(HOST_NAME))
# The extension's own request path (a port through connectNative), as its
# toolbar button uses it; it has its own time-out.
EXTENSION_REQUEST = """Promise.race([
  requestHost({type: 'ping'}).then((reply) => ({reply}), (error) => ({error: error.message})),
  new Promise((resolve) => setTimeout(() => resolve({error: 'no answer in time'}), %d)),
])""" % ANSWER_TIMEOUT_MS


def ask(browser, session, name, expression, check):
    last = None
    for attempt in range(1, ATTEMPTS + 1):
        outcome = browser.evaluate(session, expression) or {}
        last = outcome
        problem = outcome.get("error") or check(outcome.get("reply"))
        if not problem:
            log(f"{name}: {json.dumps(outcome['reply'])}")
            return
        log(f"{name}, attempt {attempt}: {problem}")
        time.sleep(2)
    raise Failure(f"{name}: no pong after {ATTEMPTS} attempts; last outcome {json.dumps(last)}")


def pong_check(version, expected_id):
    def check(reply):
        expected = {"type": "pong", "version": version}
        if expected_id is not None:
            expected["id"] = expected_id
        if not isinstance(reply, dict) or any(reply.get(key) != value for key, value in expected.items()):
            return f"expected {json.dumps(expected)}, got {json.dumps(reply)}"
        return None
    return check


def round_trip(wine, setup, chromium, work):
    install_folder = os.path.join(work, "Vid lark")
    windows_folder = wine.windows_path(install_folder)
    log(f"installing into {windows_folder}")
    result = wine.run(setup, "--silent", "--dir", windows_folder, check=False)
    if result.returncode != 0:
        raise Failure(f"the silent install failed with exit code {result.returncode}: {error_log(wine)}")

    manifest_path = wine.default_value(CHROME_KEY)
    log(f"{CHROME_KEY} names {manifest_path}")
    with open(wine.unix_path(manifest_path), encoding="utf-8") as source:
        manifest = json.load(source)
    host_path = manifest["path"]
    if manifest.get("type") != "stdio" or manifest.get("name") != HOST_NAME:
        raise Failure(f"the registered manifest is not a stdio host of {HOST_NAME}: {manifest}")
    if not os.path.isfile(wine.unix_path(host_path)):
        raise Failure(f"the registered host does not exist: {host_path}")

    extension = os.path.join(os.path.realpath(install_folder), "extension")
    with open(os.path.join(extension, "manifest.json"), encoding="utf-8") as source:
        version = json.load(source)["version"]
    origin = f"chrome-extension://{extension_id(extension)}/"
    profile = os.path.join(work, "profile")
    os.makedirs(profile)
    host_log = os.path.join(work, "host-stderr.log")
    write_mirror(profile, wine, host_path, origin, host_log)

    log(f"starting {chromium} with the extension {extension} ({origin})")
    browser = Browser(chromium, profile, extension, os.path.join(work, "chromium.log"))
    try:
        session = browser.worker_session(origin)
        # A request sent the moment the worker appears can be lost.
        if browser.evaluate(session, "1 + 1") != 2:
            raise Failure("the worker does not evaluate")
        time.sleep(1)
        ask(browser, session, "chrome.runtime.sendNativeMessage", SEND_NATIVE_MESSAGE,
            pong_check(version, "browser-test"))
        ask(browser, session, "the extension's own request", EXTENSION_REQUEST, pong_check(version, None))
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine-run", required=True, help="runs a program in the test prefix")
    parser.add_argument("--prefix", required=True, help="the Wine prefix that wine-run uses")
    parser.add_argument("--setup", required=True, help="the built VidlarkSetup.exe")
    parser.add_argument("--chromium", default="chromium")
    arguments = parser.parse_args()

    # A polite stop (a test runner's time-out) still cleans up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: stopped from outside"))
    chromium = shutil.which(arguments.chromium)
    if not chromium:
        log(f"FAIL: {arguments.chromium} is not installed (scripts/setup.sh installs it)")
        return 1
    wine = Wine(arguments.wine_run, arguments.prefix)
    wine.run("cmd", "/c", "exit")  # creates the prefix when needed
    drive_c = os.path.join(arguments.prefix, "drive_c")
    work = tempfile.mkdtemp(prefix="vidlark-browser-", dir=drive_c)
    registry_undo = []
    status = 1
    try:
        registry_undo = register_runtimes(wine)
        round_trip(wine, arguments.setup, chromium, work)
        log("PASS: the installed extension got the pong from the registered host")
        status = 0
    except (Failure, subprocess.TimeoutExpired, OSError, ValueError, KeyError) as error:
        log(f"FAIL: {error}")
        for name in ("chromium.log", "host-stderr.log"):
            path = os.path.join(work, name)
            if os.path.exists(path):
                with open(path, errors="replace") as source:
                    tail = source.read()[-4000:]
                log(f"--- {name} (end)\n{tail}")
    finally:
        install_folder = wine.windows_path(os.path.join(work, "Vid lark"))
        try:
            # The build's program runs the uninstall itself, without the
            # relaunch from a temporary copy, so that it is over when it exits.
            uninstall = wine.run(arguments.setup, "--silent", "--uninstall", "--from-temp", "--dir",
                                 install_folder, check=False)
            if status == 0 and uninstall.returncode != 0:
                log(f"FAIL: the uninstall failed with exit code {uninstall.returncode}")
                status = 1
            for undo in registry_undo:
                wine.run("reg", "delete", *undo, check=False)
        except subprocess.TimeoutExpired as error:
            log(f"FAIL: clean-up: {error}")
            status = 1
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
