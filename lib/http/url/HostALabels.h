// A host name in the form the DNS carries it: each label lower-cased as IDNA
// maps case (Unicode lower-casing of the U-label), an ASCII label as it then
// stands, any other "xn--" and its Punycode. Punycode costs time in the
// square of a label's length, so the DNS limits are checked on the shortest
// form each label can take before any label is encoded: a hostile name costs
// a scan of its bytes, no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class HostALabels {
public:
    static constexpr size_t kMaxLabelOctets = 63;
    // Without the trailing dot of an absolute name.
    static constexpr size_t kMaxNameOctets = 253;

    enum class Outcome : uint8_t { Converted, EmptyLabel, LabelTooLong, NameTooLong, NotEncodable };

    // The A-label form of the name in out and its number of labels; out is
    // empty unless Converted. NotEncodable: not UTF-8, or Punycode overflows.
    static Outcome convert(std::string_view name, std::string &out, size_t &labels);
    static bool isTooLong(Outcome outcome)
    {
        return outcome == Outcome::LabelTooLong || outcome == Outcome::NameTooLong;
    }
    // The name without its one trailing dot, the root of an absolute name.
    static std::string_view withoutRootDot(std::string_view name);
};
