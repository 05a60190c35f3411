#!/bin/sh
# Chains for the critical-extension and name-constraint tables, made with
# OpenSSL into the folder given (EC P-256, 10000 days from now): one root; CAs
# below it constraining names; one leaf per row, named <leaf>.pem/.der, with
# its CA in <leaf>.ca.pem/.der; every certificate's key in <name>.key.
set -eu
. "$(dirname "$0")/../fixture_steps.sh"
cd "$1"
o() { run openssl "$@"; }

# cert <name> <subject> <issuer name> <extensions>: signs <name>.pem with the
# issuer's key, made by req in one run (openssl x509 costs several times more).
cert() {
    printf '[req]\ndistinguished_name=dn\n[dn]\n[x]\n%b\n' "$4" > "$1.cnf"
    o ecparam -name prime256v1 -genkey -noout -out "$1.key"
    if [ "$3" = self ]; then
        o req -new -x509 -key "$1.key" -subj "$2" -config "$1.cnf" -extensions x -days 10000 -out "$1.pem"
    else
        o req -new -x509 -key "$1.key" -subj "$2" -config "$1.cnf" -extensions x -days 10000 -out "$1.pem" \
            -CA "$3.pem" -CAkey "$3.key" -set_serial "0x$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
    fi
    # The DER is the PEM's base64: no second openssl run a certificate.
    sed '/^-----/d' "$1.pem" | base64 -d > "$1.der"
}
ca="basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign"
server="basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth"
cert root "/CN=Constraint Root" self "$ca"
# leaf <name> <CA> <subject> <extensions>
leaf() {
    cert "$1" "$3" "$2" "$server\n$4"
    cp "$2.pem" "$1.ca.pem"
    cp "$2.der" "$1.ca.der"
}
ca_with() { cert "$1" "/CN=$1" root "$ca\n$2"; }
ca_with plain_ca ""
ca_with dns_ca "nameConstraints=critical,permitted;DNS:allowed.test"
ca_with excl_ca "nameConstraints=critical,excluded;DNS:bad.test"
ca_with ip_ca "nameConstraints=critical,permitted;IP:10.0.0.0/255.0.0.0"
ca_with mail_ca "nameConstraints=critical,permitted;email:allowed.test"
ca_with dir_ca "nameConstraints=critical,permitted;dirName:dir_sect\n[dir_sect]\nO=Allowed Org"
ca_with uri_ca "nameConstraints=critical,permitted;URI:allowed.test"
ca_with dot_ca "nameConstraints=critical,permitted;DNS:.allowed.test"
ca_with both_ca "nameConstraints=critical,permitted;DNS:allowed.test,excluded;DNS:bad.allowed.test"

leaf good plain_ca "/CN=good.test" "subjectAltName=DNS:good.test"
leaf unknown_critical plain_ca "/CN=good.test" "subjectAltName=DNS:good.test\n1.3.6.1.4.1.55555.1=critical,DER:0500"
leaf unknown_noncritical plain_ca "/CN=good.test" "subjectAltName=DNS:good.test\n1.3.6.1.4.1.55555.1=DER:0500"
leaf dns_outside dns_ca "/CN=good.a.test" "subjectAltName=DNS:good.a.test"
leaf dns_within dns_ca "/CN=www.allowed.test" "subjectAltName=DNS:www.allowed.test,DNS:allowed.test"
leaf dns_second_outside dns_ca "/CN=www.allowed.test" "subjectAltName=DNS:www.allowed.test,DNS:evil.test"
leaf dns_cn_outside dns_ca "/CN=evil.test" "keyUsage=critical,digitalSignature"
leaf excl_hit excl_ca "/CN=x.bad.test" "subjectAltName=DNS:x.bad.test"
leaf excl_miss excl_ca "/CN=x.notbad.test" "subjectAltName=DNS:x.notbad.test"
leaf ip_within ip_ca "/CN=ip" "subjectAltName=IP:10.1.2.3"
leaf ip_outside ip_ca "/CN=ip" "subjectAltName=IP:192.0.2.1"
leaf mail_within mail_ca "/CN=mail" "subjectAltName=email:someone@allowed.test"
leaf mail_outside mail_ca "/CN=mail" "subjectAltName=email:someone@other.test"
leaf mail_subject_outside mail_ca "/CN=mail/emailAddress=someone@other.test" "keyUsage=critical,digitalSignature"
leaf dir_within dir_ca "/O=Allowed Org/CN=dir" "keyUsage=critical,digitalSignature"
leaf dir_outside dir_ca "/O=Other Org/CN=dir" "keyUsage=critical,digitalSignature"
leaf dns_case dns_ca "/CN=case" "subjectAltName=DNS:WWW.Allowed.TEST"
leaf dns_label_trick dns_ca "/CN=trick" "subjectAltName=DNS:evilallowed.test"
leaf dot_below dot_ca "/CN=below" "subjectAltName=DNS:www.allowed.test"
leaf dot_apex dot_ca "/CN=apex" "subjectAltName=DNS:allowed.test"
leaf ip6_under_v4 ip_ca "/CN=ip6" "subjectAltName=IP:::1"
leaf both_excluded both_ca "/CN=both" "subjectAltName=DNS:x.bad.allowed.test"
leaf both_permitted both_ca "/CN=both" "subjectAltName=DNS:y.allowed.test"
leaf uri_any uri_ca "/CN=uri" "subjectAltName=URI:https://allowed.test/"

# Names that do not decode: the DER written here, one element spoiled as a
# byte patch would spoil it. tlv <tag> <content>, in hex.
tlv() {
    n=$((${#2} / 2))
    if [ $n -lt 128 ]; then
        printf '%s%02x%s' "$1" $n "$2"
    elif [ $n -lt 256 ]; then
        printf '%s81%02x%s' "$1" $n "$2"
    else
        printf '%s82%04x%s' "$1" $n "$2"
    fi
}
hx() { printf %s "$1" | od -An -v -tx1 | tr -d ' \n'; }
unhex() { printf "$(printf '%s\n' "$1" | fold -w2 | while read -r b; do printf '\\%03o' "0x$b"; done)"; }
# nameConstraints with one subtree: nc <a0 permitted | a1 excluded> <base GeneralName>
nc() { printf 'nameConstraints=critical,DER:%s' "$(tlv 30 "$(tlv "$1" "$(tlv 30 "$2")")")"; }
san() { printf 'subjectAltName=DER:%s' "$(tlv 30 "$1")"; }
# directoryName C=XX, O=<the O value element>; C's attribute whole may be given as the second argument.
c_xx=$(tlv 30 "0603550406$(tlv 13 5858)")
dir_name() { tlv a4 "$(tlv 30 "$(tlv 31 "${2:-$c_xx}")$(tlv 31 "$(tlv 30 "060355040a$1")")")"; }
evil_utf8=$(tlv 0c "$(hx 'Evil Org')")
evil_octets=$(tlv 04 "$(hx 'Evil Org')")
# The C attribute with its OID length 03 -> 05: the OID swallows the value's header.
c_oid_len=$(tlv 30 "0605550406$(tlv 13 5858)")

ca_with dirx_ca "nameConstraints=critical,excluded;dirName:evil_sect\n[evil_sect]\nC=XX\nO=Evil Org"
ca_with dirx_vtag_ca "$(nc a1 "$(dir_name "$evil_octets")")"
ca_with dirx_oid_ca "$(nc a1 "$(dir_name "$evil_utf8" "$c_oid_len")")"
ca_with dirp_vtag_ca "$(nc a0 "$(tlv a4 "$(tlv 30 "$(tlv 31 "$(tlv 30 "060355040a$(tlv 04 "$(hx 'Allowed Org')")")")")")")"
ca_with mailp_tag_ca "$(nc a0 "$(tlv 80 "$(hx allowed.test)")")"
# The base one byte longer than its subtree holds.
ca_with mailx_len_ca "nameConstraints=critical,DER:$(tlv 30 "$(tlv a1 "300a8109$(hx bad.test)")")"
# The base one byte short: its last byte is left over in the subtree.
ca_with dnsp_len_ca "nameConstraints=critical,DER:$(tlv 30 "$(tlv a0 "$(tlv 30 "820b$(hx allowed.test)")")")"
ca_with dnsx_tag_ca "$(nc a1 "$(tlv 83 "$(hx bad.test)")")"
ca_with urip_tag_ca "$(nc a0 "$(tlv 89 "$(hx allowed.test)")")"
ca_with urix_len_ca "nameConstraints=critical,DER:$(tlv 30 "$(tlv a1 "$(tlv 30 "8607$(hx bad.test)")")")"
ca_with ipp_len_ca "$(nc a0 "$(tlv 87 0a000000ff0000)")"
ca_with ipx_len_ca "$(nc a1 "$(tlv 87 c0000200ffffff0000)")"

evil="/C=XX/O=Evil Org/OU=Sub"
leaf dirx_hit dirx_ca "$evil" "keyUsage=critical,digitalSignature"
leaf dirx_miss dirx_ca "/C=XX/O=Good Org/OU=Sub" "keyUsage=critical,digitalSignature"
leaf dirx_vtag dirx_vtag_ca "$evil" "keyUsage=critical,digitalSignature"
leaf dirx_oid dirx_oid_ca "$evil" "keyUsage=critical,digitalSignature"
leaf dirp_vtag dirp_vtag_ca "/O=Allowed Org/CN=dir" "keyUsage=critical,digitalSignature"
leaf dir_san_vtag dirx_ca "/C=XX/O=Good Org/CN=san" "$(san "$(dir_name "$evil_octets")")"
leaf mailp_tag mailp_tag_ca "/CN=mail" "subjectAltName=email:someone@allowed.test"
leaf mailx_len mailx_len_ca "/CN=mail" "subjectAltName=email:someone@other.test"
# rfc822Name 81 -> 80 in the leaf's SAN, beside a name its CA permits.
leaf mail_san_tag mail_ca "/CN=mail" "$(san "$(tlv 81 "$(hx someone@allowed.test)")$(tlv 80 "$(hx other@elsewhere.test)")")"
leaf dnsp_len dnsp_len_ca "/CN=www.allowed.test" "subjectAltName=DNS:www.allowed.test"
leaf dnsx_tag dnsx_tag_ca "/CN=www.good.test" "subjectAltName=DNS:www.good.test"
leaf dns_san_tag dns_ca "/CN=www.allowed.test" "$(san "$(tlv 82 "$(hx www.allowed.test)")$(tlv 84 "$(hx evil.test)")")"
leaf urip_tag urip_tag_ca "/CN=uri" "subjectAltName=DNS:www.allowed.test"
leaf urix_len urix_len_ca "/CN=uri" "subjectAltName=DNS:www.good.test"
leaf uri_san_tag dns_ca "/CN=www.allowed.test" "$(san "$(tlv 82 "$(hx www.allowed.test)")$(tlv 89 "$(hx https://evil.test/)")")"
leaf ipp_len ipp_len_ca "/CN=ip" "subjectAltName=IP:10.1.2.3"
leaf ipx_len ipx_len_ca "/CN=ip" "subjectAltName=IP:10.1.2.3"
leaf ip_san_len ip_ca "/CN=ip" "$(san "$(tlv 87 0a010203)$(tlv 87 0a01020304)")"
# A registeredID whose OID pads a subidentifier with a leading 0x80.
leaf oid_san_pad dns_ca "/CN=www.allowed.test" "$(san "$(tlv 82 "$(hx www.allowed.test)")$(tlv 88 2a808648)")"
# Well-formed names of every form openssl writes, under a dNSName constraint.
leaf names_wellformed dns_ca "/C=XX/O=Good Org/CN=www.allowed.test/emailAddress=someone@other.test" \
    "subjectAltName=DNS:www.allowed.test,email:someone@other.test,URI:https://www.allowed.test/,IP:10.1.2.3,RID:1.2.3.4,otherName:1.3.6.1.4.1.311.20.2.3;UTF8:someone@allowed.test,dirName:good_sect\n[good_sect]\nC=XX\nO=Good Org"

# Subjects holding values that are no strings. leaf_swapped <name> <CA>
# <subject> <element of it, hex> <element of the same size> <extensions>: the
# leaf made with that subject, the one element replaced by the other in the
# DER and the certificate signed again with its CA's key (ecdsa-with-SHA256,
# as openssl signs with these keys). The element must stand in the hex just
# once: a second place (in a random serial or key) would be swapped instead.
leaf_swapped() {
    leaf "$1" "$2" "$3" "$6"
    h=$(od -An -v -tx1 "$1.der" | tr -d ' \n')
    # certificate 30 82 <len>, then tbsCertificate 30 82 <len>
    tbs=$(printf %s "$h" | cut -c9-$((16 + 2 * 0x$(printf %s "$h" | cut -c13-16))))
    places=$(printf '%s\n' "$tbs" | grep -o "$4" | wc -l)
    if [ "$places" -ne 1 ]; then
        echo "make_constraint_chains.sh: the placeholder stands $places times in $1" >&2
        exit 1
    fi
    edited=$(printf %s "$tbs" | sed "s/$4/$5/")
    unhex "$edited" > "$1.tbs"
    o dgst -sha256 -sign "$2.key" -out "$1.sig" "$1.tbs"
    unhex "$(tlv 30 "$edited"300a06082a8648ce3d040302"$(tlv 03 "00$(od -An -v -tx1 "$1.sig" | tr -d ' \n')")")" > "$1.der"
    { echo '-----BEGIN CERTIFICATE-----'; base64 -w 64 "$1.der"; echo '-----END CERTIFICATE-----'; } > "$1.pem"
}
# leaf_valued <name> <CA> <subject, @ where the value stands> <value element>
# <extensions>: a string as long as the value at @, swapped for it; a value
# of fewer than five bytes takes leaf_rdns, as its placeholder would be too
# short to be the only one of its kind.
leaf_valued() {
    len=$((${#4} / 2 - 2))
    if [ "$len" -lt 3 ]; then
        echo "make_constraint_chains.sh: the value of $1 is too short for a placeholder" >&2
        exit 1
    fi
    ph=$(printf "%${len}s" '' | tr ' ' P)
    leaf_swapped "$1" "$2" "$(printf %s "$3" | sed "s/@/$ph/")" "..$(printf %02x $len)$(hx "$ph")" "$4" "$5"
}
# leaf_rdns <name> <CA> <the subject's RDN SETs, hex> <extensions>: for a
# short value, the subject written whole in place of one CN as long.
leaf_rdns() {
    ph=$(printf "%$((${#3} / 2 - 11))s" '' | tr ' ' P)
    leaf_swapped "$1" "$2" "/CN=$ph" "$(tlv 31 "$(tlv 30 "0603550403$(tlv 0c "$(hx "$ph")")")")" "$3" "$4"
}
# postalAddress: SEQUENCE OF DirectoryString.
postal_of() { tlv 30 "$(tlv 0c "$(hx '1 Main St')")$(tlv 0c "$(hx "$1")")"; }
postal=$(postal_of 'Allowed Town')
dns_leaf="subjectAltName=DNS:www.allowed.test"
plain_leaf="keyUsage=critical,digitalSignature"
ca_with dirp_postal_ca "$(nc a0 "$(tlv a4 "$(tlv 30 "$(tlv 31 "$(tlv 30 "060355040a$(tlv 0c "$(hx 'Allowed Org')")")")$(tlv 31 "$(tlv 30 "0603550410$postal")")")")")"
# The postalAddress attribute with an element after its value.
ca_with dirx_postal_trail_ca "$(nc a1 "$(tlv a4 "$(tlv 30 "$(tlv 31 "$c_xx")$(tlv 31 "$(tlv 30 "0603550410${postal}0500")")")")")"

leaf_valued postal_dns dns_ca "/CN=www.allowed.test/postalAddress=@" "$postal" "$dns_leaf"
leaf_valued registered_dns dns_ca "/CN=www.allowed.test/registeredAddress=@" "$postal" "$dns_leaf"
leaf_valued postal_dir dir_ca "/O=Allowed Org/postalAddress=@/CN=dir" "$postal" "$plain_leaf"
leaf_valued postal_dir_same dirp_postal_ca "/O=Allowed Org/postalAddress=@/CN=same" "$postal" "$plain_leaf"
leaf_valued postal_dir_case dirp_postal_ca "/O=Allowed Org/postalAddress=@/CN=case" "$(postal_of 'ALLOWED TOWN')" "$plain_leaf"
leaf_valued cn_seq_san dns_ca "/CN=@" "$(tlv 30 "$(tlv 0c "$(hx www.allowed.test)")")" "$dns_leaf"
leaf_valued cn_seq dns_ca "/CN=@" "$(tlv 30 "$(tlv 0c "$(hx www.allowed.test)")")" "$plain_leaf"
leaf_valued mail_seq dns_ca "/CN=www.allowed.test/emailAddress=@" "$(tlv 30 "$(tlv 16 "$(hx someone@allowed.test)")")" "$dns_leaf"
# A postalAddress whose SEQUENCE holds 11 bytes, the string in it claiming
# 12, in the leaf's directoryName and in an excluded subtree.
postal_truncated=$(tlv 31 "$(tlv 30 "0603550410300b0c0c$(hx '1 Main St')")")
ca_with dirx_postal_trunc_ca "$(nc a1 "$(tlv a4 "$(tlv 30 "$(tlv 31 "$c_xx")$postal_truncated")")")"
leaf dirx_postal_trunc dirx_postal_trunc_ca "/C=XX/O=Good Org/CN=trunc" "$plain_leaf"
leaf dir_san_postal_trunc dirx_ca "/C=XX/O=Good Org/CN=san" "$(san "$(tlv a4 "$(tlv 30 "$(tlv 31 "$c_xx")$postal_truncated")")")"
leaf dirx_postal_trail dirx_postal_trail_ca "/C=XX/O=Good Org/CN=trail" "$plain_leaf"
# A postalAddress nested deeper than a certificate is decoded, in an excluded subtree.
deep=$(tlv 0c 78)
for _ in $(seq 70); do deep=$(tlv 30 "$deep"); done
ca_with dirx_postal_deep_ca "$(nc a1 "$(tlv a4 "$(tlv 30 "$(tlv 31 "$c_xx")$(tlv 31 "$(tlv 30 "0603550410$deep")")")")")"
leaf dirx_postal_deep dirx_postal_deep_ca "/C=XX/O=Good Org/CN=deep" "$plain_leaf"
# An O value of a type no name is written in, or not DER: an INTEGER with no
# content, a NULL with some, an OBJECT IDENTIFIER left open, a well-formed
# INTEGER and OCTET STRING, a SEQUENCE holding an empty INTEGER; then a
# postalAddress holding well-formed elements of other types and classes.
cn_www=$(tlv 31 "$(tlv 30 "0603550403$(tlv 0c "$(hx www.allowed.test)")")")
leaf_rdns o_int_empty dns_ca "$cn_www$(tlv 31 "$(tlv 30 060355040a0200)")" "$dns_leaf"
leaf_rdns o_null_full dns_ca "$cn_www$(tlv 31 "$(tlv 30 060355040a050100)")" "$dns_leaf"
leaf_rdns o_oid_open dns_ca "$cn_www$(tlv 31 "$(tlv 30 060355040a06022a86)")" "$dns_leaf"
leaf_rdns o_int dns_ca "$cn_www$(tlv 31 "$(tlv 30 060355040a020105)")" "$dns_leaf"
leaf_valued o_octets dns_ca "/CN=www.allowed.test/O=@" "$(tlv 04 "$(hx 'Good Org')")" "$dns_leaf"
leaf_rdns o_seq_int_empty dns_ca "$cn_www$(tlv 31 "$(tlv 30 060355040a30020200)")" "$dns_leaf"
mixed="$(tlv 0c "$(hx '1 Main St')")0101ff02020080050006032a0304$(tlv 17 "$(hx 260101000000Z)")800101$(tlv a1 "$(tlv 13 5858)")4000"
leaf_valued postal_mixed_dns dns_ca "/CN=www.allowed.test/postalAddress=@" "$(tlv 30 "$mixed")" "$dns_leaf"

# Names written in the other string types: BMPString (UTF-16BE),
# UniversalString (UTF-32BE), TeletexString (Latin-1), VisibleString, under
# subtrees written in UTF8String or PrintableString, and the other way round.
# u16|u32 <ASCII text>: its UTF-16BE or UTF-32BE, in hex.
u16() { hx "$1" | sed 's/../00&/g'; }
u32() { hx "$1" | sed 's/../000000&/g'; }
ca_with dirx_print_ca "$(nc a1 "$(dir_name "$(tlv 13 "$(hx 'Evil Org')")")")"
ca_with dirx_latin_ca "$(nc a1 "$(dir_name "$(tlv 0c "c389$(hx 'vil Org')")")")"
ca_with dirp_bmp_ca "$(nc a0 "$(tlv a4 "$(tlv 30 "$(tlv 31 "$(tlv 30 "060355040a$(tlv 1e "$(u16 'Allowed Org')")")")")")")"
leaf_valued dirx_bmp dirx_ca "/C=XX/O=@/OU=Sub" "$(tlv 1e "$(u16 'Evil Org')")" "$plain_leaf"
leaf_valued dirx_univ dirx_print_ca "/C=XX/O=@/OU=Sub" "$(tlv 1c "$(u32 'EVIL  org')")" "$plain_leaf"
leaf_valued dirx_t61 dirx_latin_ca "/C=XX/O=@/OU=Sub" "$(tlv 14 "c9$(hx 'vil Org')")" "$plain_leaf"
leaf_valued dirx_visible dirx_ca "/C=XX/O=@/OU=Sub" "$(tlv 1a "$(hx 'Evil Org')")" "$plain_leaf"
leaf_valued dirp_bmp dir_ca "/O=@/CN=dir" "$(tlv 1e "$(u16 'Allowed Org')")" "$plain_leaf"
leaf dirp_base_bmp dirp_bmp_ca "/O=Allowed Org/CN=dir" "$plain_leaf"
# Values that are no characters of their type: a BMPString of odd length,
# one ending in a high surrogate, a UniversalString above U+10FFFF, an
# IA5String holding the UTF-8 of an E with an acute accent; in an excluded
# subtree, a UTF8String with an overlong E.
evil_units=$(u16 'Evil Org')
leaf_valued dirx_bmp_odd dirx_ca "/C=XX/O=@/OU=Sub" "$(tlv 1e "${evil_units%??}")" "$plain_leaf"
leaf_valued dirx_bmp_lone dirx_ca "/C=XX/O=@/OU=Sub" "$(tlv 1e "${evil_units}d800")" "$plain_leaf"
leaf_valued dirx_univ_big dirx_ca "/C=XX/O=@/OU=Sub" "$(tlv 1c "$(u32 'Evil Org')00110000")" "$plain_leaf"
leaf_valued dirx_ia5_high dirx_latin_ca "/C=XX/O=@/OU=Sub" "$(tlv 16 "c389$(hx 'vil Org')")" "$plain_leaf"
ca_with dirx_overlong_ca "$(nc a1 "$(dir_name "$(tlv 0c "c185$(hx 'vil Org')")")")"
leaf dirx_overlong dirx_overlong_ca "$evil" "$plain_leaf"
# Host names and emails of the subject in those types: a leaf's only host
# name in a BMPString or UniversalString CN is read as its text; a subject
# emailAddress that is no IA5String is refused, as OpenSSL refuses it.
ca_with mailx_ca "nameConstraints=critical,excluded;email:bad.test"
leaf_valued dnsx_cn_bmp excl_ca "/CN=@" "$(tlv 1e "$(u16 x.bad.test)")" "$plain_leaf"
leaf_valued dnsx_cn_univ excl_ca "/CN=@" "$(tlv 1c "$(u32 x.bad.test)")" "$plain_leaf"
# A CN with a NUL after its host name, and one with a NUL inside it.
leaf_valued dnsx_cn_nul excl_ca "/CN=@" "$(tlv 0c "$(hx x.bad.test)00")" "$plain_leaf"
leaf_valued dnsx_cn_nul_inner excl_ca "/CN=@" "$(tlv 0c "$(hx x.bad.test)00$(hx .ok)")" "$plain_leaf"
leaf_valued dnsp_cn_bmp dns_ca "/CN=@" "$(tlv 1e "$(u16 www.allowed.test)")" "$plain_leaf"
leaf_valued dnsp_cn_bmp_outside dns_ca "/CN=@" "$(tlv 1e "$(u16 www.evil.test)")" "$plain_leaf"
leaf_valued mailx_email_utf8 mailx_ca "/CN=mail/emailAddress=@" "$(tlv 0c "$(hx someone@bad.test)")" "$plain_leaf"
leaf_valued mailx_email_bmp mailx_ca "/CN=mail/emailAddress=@" "$(tlv 1e "$(u16 someone@bad.test)")" "$plain_leaf"
