#!/usr/bin/python3
"""Reads a CMS ContentInfo (DER file) with asn1crypto, strictly, and prints
one line per fact the tests check: per signer its digest and signature
algorithms and its signed attribute types in order, the SigningCertificate's
issuer form, the signature policy; per recipient its key-encryption algorithm."""
import sys

from asn1crypto import cms, core, tsp  # tsp: the SigningCertificate attribute

info = cms.ContentInfo.load(open(sys.argv[1], 'rb').read(), strict=True)
content = info['content']
# Every field parses; attributes asn1crypto has no type for stay raw.
for name, _, _ in content._fields:
    if name != 'signer_infos':
        content[name].native
for signer in content['signer_infos'] if info['content_type'].native == 'signed_data' else []:
    for name, _, _ in signer._fields:
        if name != 'signed_attrs':
            signer[name].native
    for a in signer['signed_attrs']:
        if a['type'].native != a['type'].dotted:
            a.native
if info['content_type'].native == 'signed_data':
    print('certs=%d' % len(content['certificates'] or []))
    for signer in content['signer_infos']:
        print('digest=%s' % signer['digest_algorithm']['algorithm'].native)
        print('sigalg=%s' % signer['signature_algorithm']['algorithm'].dotted)
        attrs = signer['signed_attrs']
        print('attrs=%s' % ','.join(a['type'].dotted for a in attrs))
        for a in attrs:
            if a['type'].native == 'signing_certificate':
                serial = a['values'][0]['certs'][0]['issuer_serial']
                print('issuer_serial=%s' % serial['issuer'][0].name)
            if a['type'].dotted == '1.2.840.113549.1.9.16.2.15':
                policy = core.Sequence.load(a['values'][0].dump())
                print('policy=%s' % core.load(policy.contents, strict=False).dotted)
elif info['content_type'].native == 'enveloped_data':
    for r in content['recipient_infos']:
        print('keyalg=%s' % r.chosen['key_encryption_algorithm']['algorithm'].native)
    print('cipher=%s' % content['encrypted_content_info']['content_encryption_algorithm']['algorithm'].native)
