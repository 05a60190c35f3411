#pragma once
// Python text for botocore peers: fixed_clock(when) holds botocore's idea of
// "now" at our own request date, in old and new botocore releases alike.

inline constexpr const char *kBotocoreFixedClock = R"(
import datetime
from unittest import mock
import botocore.auth as auth

def fixed_clock(when):
    class Fixed(datetime.datetime):
        @classmethod
        def utcnow(cls):
            return when
    if hasattr(auth, 'get_current_datetime'):
        return mock.patch.object(auth, 'get_current_datetime', return_value=when)
    return mock.patch.object(auth.datetime, 'datetime', Fixed)
)";
