#!/usr/bin/env python3
"""Cases for tools/peer_skips.sh, the closing report of tools/test.sh: a
script run as test.sh runs (set -euo pipefail, the report as its EXIT trap)
prints the closing line and keeps its own exit status, whatever became of
the record of skipped rows."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

SCRIPT = """set -euo pipefail
export ZD_PEER_SKIPS={record}
: >"$ZD_PEER_SKIPS"
source {helper}
trap report_peer_skips EXIT
{steps}
"""


class PeerSkipsTest(unittest.TestCase):
    def run_script(self, steps):
        work = tempfile.mkdtemp(prefix='peer_skips_')
        self.addCleanup(shutil.rmtree, work)
        record = os.path.join(work, 'peer-skips.txt')
        script = SCRIPT.format(record=record, helper=os.path.join(HERE, 'peer_skips.sh'),
                               steps=steps.replace('RECORD', record))
        done = subprocess.run(['bash', '-c', script], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout

    def test_rows_listed_once_each(self):
        status, out = self.run_script("echo 'T.a | row 1 | no cipher match' >>RECORD\n"
                                      "echo 'T.a | row 1 | no cipher match' >>RECORD\n"
                                      "echo 'T.b | row 2 | Syntax error at: +DHE-RSA' >>RECORD")
        self.assertEqual(status, 0)
        self.assertEqual(out, "Peer rows not checked on this machine: 2\n"
                              "  T.a | row 1 | no cipher match\n"
                              "  T.b | row 2 | Syntax error at: +DHE-RSA\n")

    def test_no_rows(self):
        self.assertEqual(self.run_script('true'), (0, "Peer rows not checked on this machine: 0\n"))

    def test_record_gone_or_unreadable(self):
        for spoil in ('rm RECORD', 'rm RECORD; mkdir RECORD'):
            for last, status in (('true', 0), ('false', 1), ('exit 3', 3)):
                with self.subTest(spoil=spoil, last=last):
                    got, out = self.run_script(spoil + '\n' + last)
                    self.assertEqual(got, status)
                    self.assertTrue(out.endswith("could not be read.\n"
                                                 "Peer rows not checked on this machine: 0\n"), out)

    def test_failed_step_keeps_its_status(self):
        status, out = self.run_script("echo 'T.a | row | words' >>RECORD\n(exit 7)\necho not reached")
        self.assertEqual(status, 7)
        self.assertEqual(out, "Peer rows not checked on this machine: 1\n  T.a | row | words\n")


if __name__ == '__main__':
    unittest.main()
