#include "http/mime/BoundaryGen.h"

#include "crypto/rng/ZandrelRand.h"

void BoundaryGen::generate(StringBuffer &out)
{
    out.setString("------------");
    for (int i = 0; i < 12; ++i) {
        out.appendChar('0');
        out.appendChar(char('0' + ZandrelRand::randomIntInRange(0, 9)));
    }
}
