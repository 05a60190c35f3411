#include "devvol/rawvol/RawVolume.h"

#include "devvol/rawvol/RawVolume9x.h"
#include "devvol/rawvol/RawVolumeNt.h"
#include "platform/win32/Version.h"

RawVolume::RawVolume()
{
    if (isNtFamily(win32::GetVersion()))
        m_impl = std::make_unique<RawVolumeNt>();
    else
        m_impl = std::make_unique<RawVolume9x>();
}

// Destroying the volume closes an open handle (through the implementation's destructor).
RawVolume::~RawVolume() = default;

RawVolume &theRawVolume()
{
    static RawVolume volume;
    return volume;
}
