#!/usr/bin/env python3
"""Fails on an #include that goes up the layer order and is not one of the
named calls that must go up (ARCHITECTURE.md explains each).

Usage: tools/check_layers.py [repo root]
"""
import fnmatch
import os
import re
import sys

# Lowest first: a file may include its own layer and any layer before it.
LAYERS = [
    ('platform', 'platform/'),
    ('devvol', 'devvol/'),
    ('core', 'lib/core/'),
    ('os', 'lib/os/'),
    ('text', 'lib/text/'),
    ('compress', 'lib/compress/'),
    ('crypto', 'lib/crypto/'),
    ('xml', 'lib/xml/'),
    ('json', 'lib/json/'),
    ('pki', 'lib/pki/'),
    ('net', 'lib/net/'),
    # lib/http's folders stand in an order of their own.
    ('http/auth', 'lib/http/auth/'),
    ('http/mime', 'lib/http/mime/'),
    ('http/url', 'lib/http/url/'),
    ('http/cookies', 'lib/http/cookies/'),
    ('http/cache', 'lib/http/cache/'),
    ('http/engine', 'lib/http/engine/'),
    ('http/client', 'lib/http/client/'),
    ('http/cloud', 'lib/http/cloud/'),
    ('api', 'lib/api/'),
    ('app', 'app/'),
]

# The calls that must go up: (including files, included files, why).
EXCEPTIONS = [
    (['lib/core/strings/*', 'lib/core/buffers/*'],
     ['lib/text/EncodingConvert.h', 'lib/text/CharsetNaming.h', 'lib/text/ZdCharset.h', 'lib/text/UnicodeTransform.h'],
     'strings use the code-page converter'),
    (['lib/core/tasks/ClsTaskBase.cpp', 'lib/os/fs/FileSysTree.cpp'], ['lib/crypto/rng/ZandrelRand.h'],
     'task ids and temporary file names come from the one random source'),
    (['lib/text/CodePageTables.cpp'], ['lib/compress/ZandrelBzip2.h'], 'the stored code-page tables are bzip2 blocks'),
    (['lib/net/*'], ['lib/http/auth/*'], 'the proxy client logs on through HTTP authentication'),
    (['lib/pki/keys/*'], ['lib/net/ssh/*'], 'keys read and write SSH key blobs'),
    (['lib/http/client/ClsHttp.h'], ['lib/http/cloud/ZdAwsS3.h'], 'the client holds its S3 settings'),
    (['lib/pki/capi/RevocationHttp.cpp'], ['lib/http/client/ClsHttp.h', 'lib/http/client/ClsHttpResponse.h'],
     'the revocation check fetches CRLs and asks OCSP responders over HTTP'),
]

# Folders that stand on less than their place allows: (folder, what else they may include).
NARROW = [
    ('lib/http/auth/', ['lib/core/', 'lib/os/', 'lib/text/', 'lib/crypto/', 'platform/sspi/', 'platform/win32/']),
]

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.inc')
ROOT_PREFIXES = ('platform/', 'devvol/', 'app/', 'tests/')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    """Index of the layer that holds a repo path, or None."""
    for i, (_, prefix) in enumerate(LAYERS):
        if path.startswith(prefix):
            return i
    return None


def resolve(root, source, target):
    """The repo path an include names: beside the including file, else from the
    project root for the root folders, else from lib/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), target))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    if target.startswith(ROOT_PREFIXES):
        return os.path.normpath(target)
    return os.path.normpath(os.path.join('lib', target))


def excepted(source, target):
    return any(any(fnmatch.fnmatch(source, s) for s in sources) and any(fnmatch.fnmatch(target, t) for t in targets)
               for sources, targets, _ in EXCEPTIONS)


def problem(source, target):
    """Why source may not include target, or None."""
    if target.startswith('tests/'):
        return 'product code includes a test file'
    src, dst = layer_of(source), layer_of(target)
    if src is None:
        return 'is in no layer: add its folder to LAYERS in tools/check_layers.py'
    if dst is None:
        return 'names a file in no layer'
    for folder, allowed in NARROW:
        if source.startswith(folder) and not target.startswith(folder) and not target.startswith(tuple(allowed)):
            return '%s stands only on %s' % (folder, ', '.join(allowed))
    if dst > src and not excepted(source, target):
        return '%s is above %s' % (LAYERS[dst][0], LAYERS[src][0])
    return None


def sources(root):
    for top in sorted({prefix.split('/')[0] for _, prefix in LAYERS} | {'lib'}):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check(root):
    """Every offending include as 'file:line: text'."""
    found = []
    for source in sources(root):
        with open(os.path.join(root, source), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                why = problem(source, resolve(root, source, m.group(1)))
                if why:
                    found.append('%s:%d: includes "%s": %s' % (source, number, m.group(1), why))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    found = check(root)
    for line in found:
        print(line)
    if found:
        print('layer check: %d includes go up the layer order (see ARCHITECTURE.md)' % len(found))
        return 1
    print('layer check: no include goes up the layer order')
    return 0


if __name__ == '__main__':
    sys.exit(main())
