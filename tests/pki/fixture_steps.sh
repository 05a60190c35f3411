# shellcheck shell=sh
# The steps the PKI fixture scripts share; sourced by each before it changes folder.

# A tool that fails stops the script with its command line and output.
run() {
    if ! out=$("$@" 2>&1); then
        printf '%s: %s failed:\n%s\n' "${0##*/}" "$*" "$out" >&2
        exit 1
    fi
}

# A file that only some builds of openssl make (the legacy provider's ciphers,
# `pkcs12 -legacy`, DSA): a failure is noted in unmade.txt and the script goes
# on. The tests ask openssl whether it can before they read such a file.
may() {
    if ! out=$("$@" 2>&1); then
        printf '%s: %s\n' "$*" "$(printf '%s\n' "$out" | head -n 1)" >> unmade.txt
    fi
}
