#pragma once
// The FAT volume module's public operations.
#include "devvol/fat/FatDirOps.h"
#include "devvol/fat/FatDriver.h"
#include "devvol/fat/FatFile.h"
#include "devvol/fat/FatFormat.h"
#include "devvol/fat/FatResult.h"
#include "devvol/fat/FatTextIo.h"
#include "devvol/fat/FatVolume.h"
