#!/usr/bin/env python3
"""Host-side tests of the test-certificate script: it remakes the certificates
exactly when a build folder's copies can no longer be used."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "make_test_certificates.sh")
CERTIFICATES = ["ca.pem", "signer.pem", "server.pem", "untrusted.pem"]


def make(folder, days=None):
    env = dict(os.environ)
    if days is not None:
        env["VIDLARK_TEST_CERTIFICATE_DAYS"] = str(days)
    subprocess.run(["bash", SCRIPT, folder], check=True, env=env, capture_output=True)


def fingerprints(folder):
    result = {}
    for name in CERTIFICATES:
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = hashlib.sha256(f.read()).hexdigest()
    return result


class TestCertificates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Made once: key generation is slow on a busy machine.
        cls.pristine_work = tempfile.mkdtemp()
        cls.pristine = os.path.join(cls.pristine_work, "certs")
        make(cls.pristine)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.pristine_work)

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.folder = os.path.join(self.work, "certs")

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_remade_only_when_they_can_no_longer_be_used(self):
        # (what happens to a folder made with the normal validity, remade?)
        def expire_soon(folder):
            shutil.rmtree(folder)
            make(folder, days=1)

        def older_script(folder):
            with open(os.path.join(folder, "made-by"), "w") as f:
                f.write("digest of an older script\n")

        def one_missing(folder):
            os.remove(os.path.join(folder, "server.key"))

        def nothing(folder):
            pass

        cases = [(nothing, False), (expire_soon, True), (older_script, True), (one_missing, True)]
        for change, remade in cases:
            with self.subTest(change=change.__name__):
                shutil.rmtree(self.folder, ignore_errors=True)
                shutil.copytree(self.pristine, self.folder)
                change(self.folder)
                before = fingerprints(self.folder)
                make(self.folder)
                after = fingerprints(self.folder)
                if remade:
                    for name in CERTIFICATES:
                        self.assertNotEqual(before[name], after[name], name)
                else:
                    self.assertEqual(before, after)
                for name in CERTIFICATES:
                    checked = subprocess.run(
                        ["openssl", "x509", "-checkend", str(7 * 86400), "-noout", "-in",
                         os.path.join(self.folder, name)], capture_output=True)
                    self.assertEqual(checked.returncode, 0, f"{name} expires within a week")

    def test_the_untrusted_server_certificate_is_not_issued_by_the_authority(self):
        ca = os.path.join(self.pristine, "ca.pem")
        for name, trusted in [("server.pem", True), ("untrusted.pem", False)]:
            checked = subprocess.run(["openssl", "verify", "-CAfile", ca, os.path.join(self.pristine, name)],
                                     capture_output=True)
            self.assertEqual(checked.returncode == 0, trusted, name)


if __name__ == "__main__":
    unittest.main()
