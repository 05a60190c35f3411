#!/usr/bin/env python3
"""Cases for tools/check_layers.py, each on a small tree of its own."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


class CheckLayersTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp(prefix='check_layers_')
        self.addCleanup(shutil.rmtree, root)
        for path, includes in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.writelines('#include "%s"\n' % name for name in includes)
        return check_layers.check(root)

    def test_down_and_sideways_pass(self):
        self.assertEqual(self.tree({
            'lib/crypto/hash/Md5.cpp': ['crypto/hash/Md5.h', 'os/io/Output.h', 'core/strings/StringBuffer.h'],
            'lib/crypto/hash/Md5.h': [],
            'lib/xml/Xml.cpp': ['Xml.h', 'crypto/hash/Md5.h', 'platform/win32/LastError.h'],
            'lib/xml/Xml.h': [],
            'app/Dialog.cpp': ['xml/Xml.h', 'devvol/fat/Fat.h'],
        }), [])

    def test_up_fails_with_its_line(self):
        found = self.tree({
            'lib/os/io/Output.cpp': ['core/log/LogBase.h', 'crypto/hash/Md5.h'],
            'lib/net/socket/Socket.cpp': ['http/engine/Engine.h'],
            'platform/win32/Files.cpp': ['core/strings/StringBuffer.h'],
            'devvol/fat/Fat.cpp': ['app/Dialog.h'],
        })
        self.assertEqual(sorted(found), [
            'devvol/fat/Fat.cpp:1: includes "app/Dialog.h": app is above devvol',
            'lib/net/socket/Socket.cpp:1: includes "http/engine/Engine.h": http/engine is above net',
            'lib/os/io/Output.cpp:2: includes "crypto/hash/Md5.h": crypto is above os',
            'platform/win32/Files.cpp:1: includes "core/strings/StringBuffer.h": core is above platform',
        ])

    def test_named_calls_pass_only_where_named(self):
        found = self.tree({
            'lib/core/strings/XString.cpp': ['text/EncodingConvert.h'],
            'lib/core/log/Log.cpp': ['text/EncodingConvert.h'],
            'lib/net/socket/Socket.cpp': ['http/auth/Ntlm.h'],
            'lib/pki/keys/KeySsh.cpp': ['net/ssh/SshMessage.h'],
            'lib/pki/x509/Cert.cpp': ['net/ssh/SshMessage.h'],
        })
        self.assertEqual(sorted(found), [
            'lib/core/log/Log.cpp:1: includes "text/EncodingConvert.h": text is above core',
            'lib/pki/x509/Cert.cpp:1: includes "net/ssh/SshMessage.h": net is above pki',
        ])

    def test_http_auth_stands_on_little(self):
        found = self.tree({
            'lib/http/auth/Ntlm.cpp': ['http/auth/Ntlm.h', 'crypto/hash/Md5.h', 'platform/sspi/Sspi.h',
                                       'http/engine/Engine.h', 'xml/Xml.h'],
        })
        self.assertEqual(len(found), 2)
        self.assertTrue(all('lib/http/auth/ stands only on' in line for line in found), found)

    def test_http_folders_stand_in_one_order(self):
        found = self.tree({
            'lib/http/url/Url.cpp': ['http/url/Url.h', 'http/mime/Mime.h', 'http/cookies/Cookie.h'],
            'lib/http/cookies/Cookie.cpp': ['http/url/Url.h', 'http/engine/Engine.h'],
            'lib/http/engine/Engine.cpp': ['http/cookies/Cookie.h', 'http/cache/Cache.h', 'http/client/Client.h'],
            'lib/http/client/ClsHttp.h': ['http/cloud/ZdAwsS3.h', 'http/cloud/S3.h'],
            'lib/http/cloud/S3.cpp': ['http/client/ClsHttp.h', 'http/engine/Engine.h'],
        })
        self.assertEqual(sorted(found), [
            'lib/http/client/ClsHttp.h:2: includes "http/cloud/S3.h": http/cloud is above http/client',
            'lib/http/cookies/Cookie.cpp:2: includes "http/engine/Engine.h": http/engine is above http/cookies',
            'lib/http/engine/Engine.cpp:3: includes "http/client/Client.h": http/client is above http/engine',
            'lib/http/url/Url.cpp:3: includes "http/cookies/Cookie.h": http/cookies is above http/url',
        ])

    def test_unknown_folders_and_tests_fail(self):
        found = self.tree({
            'lib/media/Player.cpp': ['core/strings/StringBuffer.h'],
            'lib/core/strings/Probe.cpp': ['tests/core/Probe.h'],
        })
        self.assertEqual(len(found), 2)
        self.assertIn('is in no layer', found[1])
        self.assertIn('product code includes a test file', found[0])


if __name__ == '__main__':
    unittest.main()
